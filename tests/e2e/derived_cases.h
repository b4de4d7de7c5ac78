// Expected files that a case's test builds instead of storing them: the
// cases whose outputs repeat one pattern hundreds of times (499 functions,
// code past position 5000) are written here by loops from the rules of the
// three outputs, with the source they assume.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct ExpectedFile {
    std::string content;
    bool binary = false;  // given in hexadecimal, or bytes that are no text
};

struct DerivedCase {
    std::string source;                           // what prog.c must hold
    std::map<std::string, ExpectedFile> files;    // the expected outputs by name
};

// The derived expectations of the case folder `name`, or nothing when its
// expectations are all stored in the folder.
const DerivedCase* derived_case(const std::string& name);

// The names of the case folders that have derived expectations.
std::vector<std::string> derived_case_names();

}  // namespace e2e
