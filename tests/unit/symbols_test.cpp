// Symbol table: the limits of its two parts (498 globals of the program's
// own after `main`, 99 locals per function), reached through every
// procedure that adds a name, and names being significant to 31
// characters: the stored name is cut, and every lookup compares the cut
// form, so names that differ only after character 31 are one symbol.
#include <functional>
#include <string>

#include "fixture.h"

namespace {

using SymbolTest = ModuleTest;

// The stem is a C string, so it is the std::string from to_string that makes this a concatenation:
// numbered("g", 7) gives "g7".
std::string numbered(const char* stem, int i) { return stem + std::to_string(i); }

// `main` and then 498 scalars g1 .. g498 at data addresses 1 .. 498.
void fill_globals() {
    // `main` has to take index 1, since the expected indices below and in the tests count from it.
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(symbols().declare_global("main", SymbolKind::function, 0, 0), 1);
    // Index and address differ by one because `main` holds the first index but no scalar address:
    // g1 gets index 2 at address 1, g498 index 499 at address 498.
    for (int i = 1; i <= 498; ++i) ASSERT_EQ(symbols().declare_global(numbered("g", i).c_str(), SymbolKind::scalar, i, 1), i + 1);
}

void fill_locals() {
    // resolve_variable adds a local only when the name is neither a local nor a global, so the "v"
    // names must not clash with `main` or the "g" names.
    for (int i = 1; i <= 99; ++i) ASSERT_EQ(symbols().resolve_variable(numbered("v", i).c_str()), local_base + i);
}

TEST_F(SymbolTest, The498thGlobalOfTheProgramsOwnFitsAndEveryOneIsFound) {
    fill_globals();
    // 499 is `main` plus the 498 scalars.
    EXPECT_EQ(symbols().global_count(), 499);
    for (int i = 1; i <= 498; ++i) {
        std::string name = numbered("g", i);
        ASSERT_EQ(symbols().find_global(name.c_str()), i + 1) << name;
        const Symbol& s = symbols().get(i + 1);
        EXPECT_STREQ(s.name.data(), name.c_str());
        EXPECT_EQ(s.kind, SymbolKind::scalar);
        EXPECT_EQ(s.addr, i);
        EXPECT_EQ(s.count, 1);
    }
    // Names already present are still found in a full table.
    EXPECT_EQ(symbols().resolve_variable("g498"), 499);
    // The argument count must be the 0 that `main` was declared with; another count would abort
    // instead of returning the index.
    EXPECT_EQ(symbols().function_symbol("main", 0), 1);
}

TEST_F(SymbolTest, OneGlobalMoreIsRefusedWhicheverProcedureAddsIt) {
    // Every route uses a name not in the table, so a lookup cannot satisfy it and it has to try to
    // add an entry. The lambdas call symbols() when they run, which is after the table has been
    // refilled.
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"declare_global", [] { symbols().declare_global("extra", SymbolKind::scalar, 499, 1); }},
        {"declare_global of an array", [] { symbols().declare_global("extra", SymbolKind::array, 499, 10); }},
        {"function_symbol", [] { symbols().function_symbol("extra", 2); }},
        {"array_base", [] { symbols().array_base("extra"); }},  // not "undefine array"
        {"add_global", [] { symbols().add_global("extra", SymbolKind::scalar, 499, 1); }},
    };
    for (const auto& [route, add] : routes) {
        SCOPED_TRACE(route);
        // Each route needs an empty table again, because fill_globals expects `main` to land on
        // index 1.
        restart();
        fill_globals();
        EXPECT_EQ(aborted_with(add), "line 1 near '' : global symbol table full\n");
        // The limit has to be checked before anything is stored: the slot at local_base divides
        // globals from locals and must stay blank after the refused add.
        const Symbol& separator = symbols().get(local_base);
        EXPECT_STREQ(separator.name.data(), "") << "no entry is written";
        EXPECT_EQ(separator.kind, SymbolKind::none);
        // 0 means not found, which is unambiguous because the first global has index 1.
        EXPECT_EQ(symbols().find_global("extra"), 0);
    }
}

TEST_F(SymbolTest, NinetyNineLocalsFitAndTheHundredthIsRefused) {
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"resolve_variable", [] { symbols().resolve_variable("extra"); }},
        {"find_or_add_local", [] {
             bool found = false;
             symbols().find_or_add_local("extra", found);
         }},
        {"add_local", [] { symbols().add_local("extra"); }},
    };
    for (const auto& [route, add] : routes) {
        SCOPED_TRACE(route);
        restart();
        symbols().declare_global("main", SymbolKind::function, 0, 0);
        fill_locals();
        EXPECT_EQ(symbols().local_count(), 99);
        for (int i = 1; i <= 99; ++i) {
            const Symbol& s = symbols().get(local_base + i);
            ASSERT_EQ(s.kind, SymbolKind::local);
            // Frame indices run from 1 in the order the locals were added, so v1 has 1 and v99 has
            // 99.
            ASSERT_EQ(s.addr, i) << "frame index";
            ASSERT_EQ(s.count, 0);
        }
        // The lookup must come before the check for a full table; otherwise a function with 99
        // locals could no longer use any of them.
        EXPECT_EQ(symbols().resolve_variable("v99"), local_base + 99) << "found, not added";
        bool found = false;
        EXPECT_EQ(symbols().find_or_add_local("v1", found), local_base + 1);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(aborted_with(add), "line 1 near '' : local symbol table full\n");
    }
}

TEST_F(SymbolTest, AfterAFunctionTheNextOneHas99LocalsOfItsOwn) {
    symbols().declare_global("main", SymbolKind::function, 0, 0);
    fill_locals();
    // Clearing restarts the numbering as well as hiding the names, so `w` gets the first slot and
    // frame index 1 again.
    symbols().clear_locals();
    EXPECT_EQ(symbols().find_local("v1"), 0) << "the old locals are out of reach";
    EXPECT_EQ(symbols().resolve_variable("w"), local_base + 1);
    EXPECT_EQ(symbols().get(local_base + 1).addr, 1);
    EXPECT_EQ(symbols().resolve_variable("v2"), local_base + 2) << "a new local, not the old one";
    // `w` and `v2` hold two slots and u3 .. u99 take the other 97, which makes 99 and leaves no
    // room for one_more.
    for (int i = 3; i <= 99; ++i) ASSERT_EQ(symbols().resolve_variable(numbered("u", i).c_str()), local_base + i);
    EXPECT_EQ(aborted_with([] { symbols().resolve_variable("one_more"); }), "line 1 near '' : local symbol table full\n");
}

const std::string k31 = "abcdefghijklmnopqrstuvwxyz_0123";  // 31 characters

TEST_F(SymbolTest, GlobalNamesDifferingOnlyAfterCharacter31AreOneSymbol) {
    // The tests build names around the cut from this string: 26 letters, an underscore and 4
    // digits. Another length would move their differences to the wrong side of character 31.
    ASSERT_EQ(k31.size(), 31u);
    symbols().declare_global("main", SymbolKind::function, 0, 0);
    const std::string first = k31 + "_first";
    const std::string second = k31 + "_second";
    ASSERT_EQ(symbols().declare_global(first.c_str(), SymbolKind::scalar, 1, 1), 2);
    EXPECT_STREQ(symbols().get(2).name.data(), k31.c_str()) << "stored cut";
    EXPECT_EQ(symbols().find_global(second.c_str()), 2);
    EXPECT_EQ(symbols().find_global(k31.c_str()), 2);
    EXPECT_EQ(symbols().resolve_variable(second.c_str()), 2) << "the global, not a new local";
    // Cut names must be equal over their whole length; a shorter name that is merely a prefix does
    // not match.
    EXPECT_EQ(symbols().find_global(k31.substr(0, 30).c_str()), 0) << "30 characters are another name";
    // The clash is decided by the cut name alone: a different kind, address and size do not make
    // it a new symbol.
    EXPECT_EQ(aborted_with([&] { symbols().declare_global(second.c_str(), SymbolKind::array, 2, 4); }),
              "line 1 near '' : redefine global name\n");
}

TEST_F(SymbolTest, ADifferenceAtCharacter31StillCounts) {
    symbols().declare_global("main", SymbolKind::function, 0, 0);
    // The 30 shared characters put x or y exactly at position 31, the last one kept. The common
    // tail is cut away, so only that character separates the two names.
    const std::string x = k31.substr(0, 30) + "x" + "same_tail";
    const std::string y = k31.substr(0, 30) + "y" + "same_tail";
    EXPECT_EQ(symbols().declare_global(x.c_str(), SymbolKind::scalar, 1, 1), 2);
    EXPECT_EQ(symbols().declare_global(y.c_str(), SymbolKind::scalar, 2, 1), 3);
    EXPECT_EQ(symbols().find_global(x.c_str()), 2);
    EXPECT_EQ(symbols().find_global(y.c_str()), 3);
}

TEST_F(SymbolTest, FunctionsArraysAndLocalsAreComparedInTheirCutForm) {
    symbols().declare_global("main", SymbolKind::function, 0, 0);
    const std::string call_name = k31 + "_called";
    const std::string header_name = k31 + "_defined";
    int f = symbols().function_symbol(call_name.c_str(), 2);
    // The first call adds the function with 2 arguments. The second finds it under the same cut
    // name, and the third shows that the argument count is compared against that same entry.
    EXPECT_EQ(symbols().function_symbol(header_name.c_str(), 2), f);
    EXPECT_EQ(aborted_with([&] { symbols().function_symbol(header_name.c_str(), 3); }),
              "line 1 near '' : incorrect number of arguments\n");

    restart();
    symbols().declare_global("main", SymbolKind::function, 0, 0);
    // The leading "A" makes this 32 characters, so the stored name is "A" and the first 30 of k31.
    // The lookup below has the same 31 characters and then "zzz", and gets the array's address 7,
    // not its symbol index.
    const std::string array_name = "A" + k31;
    symbols().declare_global(array_name.c_str(), SymbolKind::array, 7, 10);
    EXPECT_EQ(symbols().array_base(("A" + k31.substr(0, 30) + "zzz").c_str()), 7);

    const std::string local = k31 + "_a";
    EXPECT_EQ(symbols().resolve_variable(local.c_str()), local_base + 1);
    EXPECT_EQ(symbols().resolve_variable((k31 + "_b").c_str()), local_base + 1);
    bool found = false;
    EXPECT_EQ(symbols().find_or_add_local((k31 + "_c").c_str(), found), local_base + 1);
    EXPECT_EQ(found, 1) << "a parameter named so would be a duplicate";
    EXPECT_EQ(symbols().local_count(), 1);
    EXPECT_STREQ(symbols().get(local_base + 1).name.data(), k31.c_str());
}

TEST_F(SymbolTest, TheLongestTokenIsCutIntoTheNameField) {
    const std::string longest(255, 'q');
    symbols().declare_global(longest.c_str(), SymbolKind::scalar, 1, 1);
    // Building a std::string reads up to the terminator, so this also checks that the cut name is
    // terminated right after its 31 characters.
    EXPECT_EQ(std::string(symbols().get(1).name.data()), std::string(31, 'q'));
    EXPECT_EQ(symbols().find_global(std::string(31, 'q').c_str()), 1);
    EXPECT_EQ(symbols().find_global(std::string(100, 'q').c_str()), 1);
    EXPECT_EQ(symbols().get(1).kind, SymbolKind::scalar) << "the fields after the name are intact";
    EXPECT_EQ(symbols().get(1).addr, 1);
}

TEST_F(SymbolTest, LocalsHideGlobalsUntilTheFunctionEnds) {
    symbols().declare_global("main", SymbolKind::function, 0, 0);
    symbols().declare_global("g", SymbolKind::scalar, 1, 1);
    bool found = false;
    // find_or_add_local searches the locals only, so the global `g` neither counts as found nor
    // prevents the new entry.
    EXPECT_EQ(symbols().find_or_add_local("g", found), local_base + 1) << "a parameter named like the global";
    EXPECT_EQ(found, 0);
    EXPECT_EQ(symbols().resolve_variable("g"), local_base + 1);
    EXPECT_EQ(symbols().resolve_variable("G"), local_base + 2) << "case matters";
    symbols().clear_locals();
    // With the locals cleared, the search falls through to the global `g` at index 2, which was
    // hidden but never changed.
    EXPECT_EQ(symbols().resolve_variable("g"), 2);
    EXPECT_EQ(symbols().resolve_variable("t"), local_base + 1);
}

}  // namespace
