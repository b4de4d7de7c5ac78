// Symbol table operations. Every addition follows a failed search of its
// part, so a name stands at most once in each part. Each part has an index
// beside it, a hash table of entry numbers by name with linear probing, so
// a search costs the same however many names the part holds.
#include "frontend/symbols.h"

#include <cstring>

namespace compiler {

// A name as it is searched for: its cut form, length and hash, made in one
// pass over the text.
struct NameKey {
    Name name;
    std::size_t length;
    std::uint32_t hash;
};

namespace {

NameKey make_key(const char* text) {
    NameKey key;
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
bool same_name(const Name& name, const NameKey& key) {
    for (std::size_t i = 0; i <= key.length; ++i)
        if (name[i] != key.name[i]) return false;
    return true;
}

}  // namespace

// The entry named `key` in `index`, or 0; `slot` is left at it or at the
// free slot where it would go.
template <std::size_t N>
int Symbols::probe(const NameIndex<N>& index, const NameKey& key, std::size_t& slot) const {
    for (slot = key.hash & (N - 1);; slot = (slot + 1) & (N - 1)) {
        int entry = index[slot];
        if (entry == 0) return 0;
        if (same_name(entries_[static_cast<std::size_t>(entry)].name, key)) return entry;
    }
}

template <std::size_t N>
int Symbols::find_in(const NameIndex<N>& index, const char* text) const {
    std::size_t slot = 0;
    return probe(index, make_key(text), slot);
}

template <std::size_t N>
void Symbols::enter(NameIndex<N>& index, int entry) {
    std::size_t slot = 0;
    if (probe(index, make_key(entries_[static_cast<std::size_t>(entry)].name.data()), slot) == 0)
        index[slot] = static_cast<std::int16_t>(entry);
}

void cut_name(const char* text, Name& name) {
    std::size_t length = strnlen(text, name_capacity - 1);
    std::memcpy(name.data(), text, length);
    name[length] = '\0';
}

void Symbols::fill(int index, const char* text, SymbolKind kind, int addr, int count) {
    Symbol& s = entries_[static_cast<std::size_t>(index)];
    cut_name(text, s.name);
    s.kind = kind;
    s.addr = addr;
    s.count = count;
}

void Symbols::check_kind(SymbolKind kind, SymbolKind wanted) const {
    if (kind != wanted) report_.fail_at(place_, "identifier type mismatch");
}

// Reports entry `index` (0 for a search that found none of `name`).
void Symbols::tell(base::SymbolOp op, base::SymbolTable table, int index, const char* name) const {
    const Symbol& s = get(index);
    const char* shown = index != 0 ? s.name.data() : name;
    observer_->symbol(op, table, base::SymbolFacts{index, shown, static_cast<int>(s.kind), s.addr, s.count});
}

// The searches as the operations below make them, each inlined where it
// is made, as a plain search would be.
inline int Symbols::search_local(const char* name) const {
    int index = find_in(local_index_, name);
    if (observer_ != nullptr) [[unlikely]]
        tell(base::SymbolOp::lookup, base::SymbolTable::local, index, name);
    return index;
}

inline int Symbols::search_global(const char* name) const {
    int index = find_in(global_index_, name);
    if (observer_ != nullptr) [[unlikely]]
        tell(base::SymbolOp::lookup, base::SymbolTable::global, index, name);
    return index;
}

int Symbols::find_local(const char* name) const { return search_local(name); }

int Symbols::find_global(const char* name) const { return search_global(name); }

int Symbols::peek_global(const char* name) const { return find_in(global_index_, name); }

int Symbols::add_local(const char* name) {
    ++local_count_;
    if (local_count_ >= local_limit) report_.fail_at(place_, "local symbol table full");
    fill(local_base + local_count_, name, SymbolKind::local, local_count_, 0);
    enter(local_index_, local_base + local_count_);
    if (observer_ != nullptr) [[unlikely]]
        tell(base::SymbolOp::add, base::SymbolTable::local, local_base + local_count_, name);
    return local_base + local_count_;
}

int Symbols::add_global(const char* name, SymbolKind kind, int addr, int count) {
    ++global_count_;
    if (global_count_ >= global_limit) report_.fail_at(place_, "global symbol table full");
    fill(global_count_, name, kind, addr, count);
    enter(global_index_, global_count_);
    if (observer_ != nullptr) [[unlikely]]
        tell(base::SymbolOp::add, base::SymbolTable::global, global_count_, name);
    return global_count_;
}

int Symbols::find_or_add_local(const char* name, bool& found) {
    int index = search_local(name);
    found = index != 0;
    return found ? index : add_local(name);
}

int Symbols::find_or_add_global(const char* name, SymbolKind kind, int addr, int count, bool& found) {
    int index = search_global(name);
    found = index != 0;
    return found ? index : add_global(name, kind, addr, count);
}

int Symbols::resolve_variable(const char* name) {
    int index = search_local(name);
    if (index == 0) index = search_global(name);
    if (index == 0) index = add_local(name);
    return index;
}

const Symbol& Symbols::get(int index) const {
    static const Symbol none{};
    return index > 0 && index < symbol_capacity ? entries_[static_cast<std::size_t>(index)] : none;
}

void Symbols::set_addr(int index, int value) {
    if (index > 0 && index < symbol_capacity) entries_[static_cast<std::size_t>(index)].addr = value;
}

void Symbols::clear_locals() {
    local_count_ = 0;
    local_index_.fill(0);
}

int Symbols::declare_global(const char* name, SymbolKind kind, int addr, int count) {
    bool found = false;
    int index = find_or_add_global(name, kind, addr, count, found);
    if (found) report_.fail_at(place_, "redefine global name");
    return index;
}

int Symbols::function_symbol(const char* name, int n) {
    bool found = false;
    int index = find_or_add_global(name, SymbolKind::function, 0, n, found);
    if (found) {
        const Symbol& s = entries_[static_cast<std::size_t>(index)];
        check_kind(s.kind, SymbolKind::function);
        if (s.count != n) report_.fail_at(place_, "incorrect number of arguments");
    }
    return index;
}

int Symbols::array_base(const char* name) {
    bool found = false;
    int index = find_or_add_global(name, SymbolKind::none, 0, 0, found);
    if (!found) report_.fail_at(place_, "undefine array");
    const Symbol& s = entries_[static_cast<std::size_t>(index)];
    check_kind(s.kind, SymbolKind::array);
    return s.addr;
}

}  // namespace compiler
