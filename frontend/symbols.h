// The symbol table: one array holding the globals (entries 1 to 499) and
// the locals of the function being parsed (entries 501 to 599). Names are
// significant to their first 31 characters; each part is searched through
// a hash index of its names.
#pragma once

#include <array>
#include <cstdint>

#include "base/observer.h"
#include "base/report.h"

namespace compiler {

struct NameKey;

enum class SymbolKind : std::uint8_t { none, array, scalar, function, local };

constexpr int name_capacity = 32;  // 31 characters and the NUL
constexpr int symbol_capacity = 600;
constexpr int local_base = 500;
constexpr int global_limit = 500;  // the 500th global is refused
constexpr int local_limit = 100;   // the 100th local is refused

using Name = std::array<char, name_capacity>;

struct Symbol {
    Name name;
    SymbolKind kind;
    std::int32_t addr;   // data address, code position, or a local's frame index
    std::int32_t count;  // array length, or a function's parameters
};

// Copies the first 31 characters of `text` into `name`.
void cut_name(const char* text, Name& name);

class Symbols {
public:
    // Errors are reported at `place`.
    Symbols(base::Report& report, const base::ErrorPlace& place) : report_(report), place_(place) {}
    Symbols(const Symbols&) = delete;
    Symbols& operator=(const Symbols&) = delete;

    // Who is told each search and addition; nullptr for nobody.
    void set_observer(base::CompileObserver* observer) { observer_ = observer; }

    // Entry numbers, 0 for none.
    int find_local(const char* name) const;
    int find_global(const char* name) const;
    int add_local(const char* name);
    int add_global(const char* name, SymbolKind kind, int addr, int count);
    int find_or_add_local(const char* name, bool& found);
    int find_or_add_global(const char* name, SymbolKind kind, int addr, int count, bool& found);

    // find_global for a viewer's records: the observer is not told.
    int peek_global(const char* name) const;

    // A local or global of that name, or else a new local.
    int resolve_variable(const char* name);

    // The entry, or an empty one for a number out of range.
    const Symbol& get(int index) const;
    void set_addr(int index, int value);

    // Empties the local part for the next function.
    void clear_locals();

    int global_count() const { return global_count_; }
    int local_count() const { return local_count_; }

    // A new global; "redefine global name" when it exists.
    int declare_global(const char* name, SymbolKind kind, int addr, int count);
    // The function of that name called or defined with n parameters.
    int function_symbol(const char* name, int n);
    // The data address of the array of that name.
    int array_base(const char* name);

private:
    template <std::size_t N>
    using NameIndex = std::array<std::int16_t, N>;

    template <std::size_t N>
    int find_in(const NameIndex<N>& index, const char* text) const;
    template <std::size_t N>
    void enter(NameIndex<N>& index, int entry);
    template <std::size_t N>
    int probe(const NameIndex<N>& index, const NameKey& key, std::size_t& slot) const;
    void fill(int index, const char* text, SymbolKind kind, int addr, int count);
    void check_kind(SymbolKind kind, SymbolKind wanted) const;
    [[gnu::always_inline]] int search_local(const char* name) const;
    [[gnu::always_inline]] int search_global(const char* name) const;
    [[gnu::cold, gnu::noinline]] void tell(base::SymbolOp op, base::SymbolTable table, int index,
                                           const char* name) const;

    base::Report& report_;
    const base::ErrorPlace& place_;
    std::array<Symbol, symbol_capacity> entries_{};
    int global_count_ = 0;
    int local_count_ = 0;
    // Entry numbers by the hash of their names; 0 marks a free slot. The
    // sizes are powers of two, each over twice the entries its part holds.
    NameIndex<1024> global_index_{};
    NameIndex<256> local_index_{};
    base::CompileObserver* observer_ = nullptr;
};

}  // namespace compiler
