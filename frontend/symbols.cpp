// Symbol table operations. Every addition follows a failed search of its
// part, so a name stands at most once in each part. Each part has an index
// beside it, a hash table of entry numbers by name with linear probing, so
// a search costs the same however many names the part holds.
#include "frontend/symbols.h"

#include <cstdint>
#include <cstring>

#include "driver/diagnostics.h"

SymbolTable symbols;

namespace {

// Entry numbers by the hash of their names; 0 marks a free slot. The sizes
// are powers of two, each over twice the entries its part can hold.
template <std::size_t N>
using NameIndex = std::array<std::int16_t, N>;

NameIndex<1024> global_index;
NameIndex<256> local_index;

// A name as it is searched for: its cut form, length and hash, made in one
// pass over the text.
struct Key {
    Name name;
    std::size_t length;
    std::uint32_t hash;
};

Key make_key(const char* text) {
    Key key;
    std::uint32_t h = 2166136261u;
    std::size_t n = 0;
    for (; n < name_capacity - 1 && text[n] != '\0'; ++n) {
        key.name[n] = text[n];
        h = (h ^ static_cast<unsigned char>(text[n])) * 16777619u;
    }
    key.name[n] = '\0';
    key.length = n;
    key.hash = h;
    return key;
}

// The stored name is the key when they agree up to the key's NUL.
bool same_name(const Name& name, const Key& key) {
    for (std::size_t i = 0; i <= key.length; ++i)
        if (name[i] != key.name[i]) return false;
    return true;
}

// The entry named `key` in `index`, or 0; `slot` is left at it or at the
// free slot where it would go.
template <std::size_t N>
int probe(const NameIndex<N>& index, const Key& key, std::size_t& slot) {
    for (slot = key.hash & (N - 1);; slot = (slot + 1) & (N - 1)) {
        int entry = index[slot];
        if (entry == 0) return 0;
        if (same_name(symbols.entries[static_cast<std::size_t>(entry)].name, key)) return entry;
    }
}

template <std::size_t N>
int find_in(const NameIndex<N>& index, const char* text) {
    std::size_t slot = 0;
    return probe(index, make_key(text), slot);
}

template <std::size_t N>
void enter(NameIndex<N>& index, int entry) {
    std::size_t slot = 0;
    if (probe(index, make_key(symbols.entries[static_cast<std::size_t>(entry)].name.data()), slot) == 0)
        index[slot] = static_cast<std::int16_t>(entry);
}

}  // namespace

void reset_symbols() {
    // Entries past the counts are out of reach of every search.
    symbols.global_count = 0;
    symbols.local_count = 0;
    global_index.fill(0);
    local_index.fill(0);
}

void cut_name(const char* text, Name& name) {
    std::size_t length = strnlen(text, name_capacity - 1);
    std::memcpy(name.data(), text, length);
    name[length] = '\0';
}

static void fill(int index, const char* text, int kind, int addr, int count) {
    Symbol& s = symbols.entries[index];
    cut_name(text, s.name);
    s.kind = kind;
    s.addr = addr;
    s.count = count;
}

int find_local(const char* name) { return find_in(local_index, name); }

int find_global(const char* name) { return find_in(global_index, name); }

int add_local(const char* name) {
    ++symbols.local_count;
    if (symbols.local_count >= local_limit) fatal_error("local symbol table full");
    fill(local_base + symbols.local_count, name, skLOCAL, symbols.local_count, 0);
    enter(local_index, local_base + symbols.local_count);
    return local_base + symbols.local_count;
}

int add_global(const char* name, int kind, int addr, int count) {
    ++symbols.global_count;
    if (symbols.global_count >= global_limit) fatal_error("global symbol table full");
    fill(symbols.global_count, name, kind, addr, count);
    enter(global_index, symbols.global_count);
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

void clear_locals() {
    symbols.local_count = 0;
    local_index.fill(0);
}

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
