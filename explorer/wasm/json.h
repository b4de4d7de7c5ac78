// A JSON text written piece by piece, for the modules' small results; its
// strings are byte strings, one JSON character per byte (base/json_bytes.h).
#pragma once

#include <string>
#include <string_view>

#include "base/json_bytes.h"

namespace explorer {

class JsonWriter {
public:
    std::string text;

    void bytes(std::string_view value) {
        fresh = false;
        base::append_json_bytes(text, value);
    }
    void number(long long value) {
        fresh = false;
        text += std::to_string(value);
    }
    void boolean(bool value) {
        fresh = false;
        text += value ? "true" : "false";
    }
    void null() {
        fresh = false;
        text += "null";
    }
    void key(const char* name) {
        separate();
        text.push_back('"');
        text += name;
        text += "\":";
        fresh = true;
    }
    // Before each value of an array.
    void item() { separate(); }
    void open(char bracket) {
        separate();
        text.push_back(bracket);
        fresh = true;
    }
    void close(char bracket) {
        text.push_back(bracket);
        fresh = false;
    }

private:
    bool fresh = true;

    void separate() {
        if (!fresh) text.push_back(',');
        fresh = false;
    }
};

}  // namespace explorer
