// Symbol table operations. Every addition follows a failed search of its
// part, so a name stands at most once in each part.
#include "frontend/symbols.h"

#include <cstring>

#include "driver/diagnostics.h"

SymbolTable symbols;

void reset_symbols() {
    // Entries past the counts are out of reach of every search.
    symbols.global_count = 0;
    symbols.local_count = 0;
}

void cut_name(const char* text, Name& name) {
    std::size_t length = strnlen(text, name_capacity - 1);
    std::memcpy(name.data(), text, length);
    name[length] = '\0';
}

// Linear search of entries first .. last for the cut form of `text`.
static int find_in(int first, int last, const char* text) {
    Name key;
    cut_name(text, key);
    for (int i = first; i <= last; ++i) {
        const Name& name = symbols.entries[i].name;
        if (name[0] == key[0] && std::strcmp(name.data(), key.data()) == 0) return i;
    }
    return 0;
}

static void fill(int index, const char* text, int kind, int addr, int count) {
    Symbol& s = symbols.entries[index];
    cut_name(text, s.name);
    s.kind = kind;
    s.addr = addr;
    s.count = count;
}

int find_local(const char* name) { return find_in(local_base + 1, local_base + symbols.local_count, name); }

int find_global(const char* name) { return find_in(1, symbols.global_count, name); }

int add_local(const char* name) {
    ++symbols.local_count;
    if (symbols.local_count >= local_limit) fatal_error("local symbol table full");
    fill(local_base + symbols.local_count, name, skLOCAL, symbols.local_count, 0);
    return local_base + symbols.local_count;
}

int add_global(const char* name, int kind, int addr, int count) {
    ++symbols.global_count;
    if (symbols.global_count >= global_limit) fatal_error("global symbol table full");
    fill(symbols.global_count, name, kind, addr, count);
    return symbols.global_count;
}

int find_or_add_local(const char* name, int& found) {
    int index = find_local(name);
    found = index != 0 ? 1 : 0;
    return index != 0 ? index : add_local(name);
}

int find_or_add_global(const char* name, int kind, int addr, int count, int& found) {
    int index = find_global(name);
    found = index != 0 ? 1 : 0;
    return index != 0 ? index : add_global(name, kind, addr, count);
}

int resolve_variable(const char* name) {
    int index = find_local(name);
    if (index == 0) index = find_global(name);
    if (index == 0) index = add_local(name);
    return index;
}

const Symbol& get_symbol(int index) {
    static const Symbol none{};
    return index > 0 && index < symbol_capacity ? symbols.entries[index] : none;
}

void set_symbol_addr(int index, int value) {
    if (index > 0 && index < symbol_capacity) symbols.entries[index].addr = value;
}

void clear_locals() { symbols.local_count = 0; }

int declare_global(const char* name, int kind, int addr, int count) {
    int found = 0;
    int index = find_or_add_global(name, kind, addr, count, found);
    if (found) fatal_error("redefine global name");
    return index;
}

int function_symbol(const char* name, int n) {
    int found = 0;
    int index = find_or_add_global(name, skFUNCTION, 0, n, found);
    if (found) {
        check_kind(symbols.entries[index].kind, skFUNCTION);
        if (symbols.entries[index].count != n) fatal_error("incorrect number of arguments");
    }
    return index;
}

int array_base(const char* name) {
    int found = 0;
    int index = find_or_add_global(name, skNONE, 0, 0, found);
    if (!found) fatal_error("undefine array");
    check_kind(symbols.entries[index].kind, skARRAY);
    return symbols.entries[index].addr;
}
