// The symbol table: one array holding the globals (entries 1 to 499) and
// the locals of the function being parsed (entries 501 to 599). Names are
// significant to their first 31 characters; each part is searched through
// a hash index of its names.
#pragma once

#include <array>
#include <cstdint>

enum SymbolKind : std::int32_t { skNONE = 0, skARRAY = 3, skSCALAR = 4, skFUNCTION = 6, skLOCAL = 7 };

constexpr int name_capacity = 32;  // 31 characters and the NUL
constexpr int symbol_capacity = 600;
constexpr int local_base = 500;
constexpr int global_limit = 500;  // the 500th global is refused
constexpr int local_limit = 100;   // the 100th local is refused

using Name = std::array<char, name_capacity>;

struct Symbol {
    Name name;
    std::int32_t kind;
    std::int32_t addr;
    std::int32_t count;
};

struct SymbolTable {
    std::array<Symbol, symbol_capacity> entries;
    int global_count;
    int local_count;
};

extern SymbolTable symbols;

// Empties the table.
void reset_symbols();

// Copies the first 31 characters of `text` into `name`.
void cut_name(const char* text, Name& name);

int find_local(const char* name);
int find_global(const char* name);
int add_local(const char* name);
int add_global(const char* name, int kind, int addr, int count);
int find_or_add_local(const char* name, int& found);
int find_or_add_global(const char* name, int kind, int addr, int count, int& found);
int resolve_variable(const char* name);
const Symbol& get_symbol(int index);
void set_symbol_addr(int index, int value);
void clear_locals();

int declare_global(const char* name, int kind, int addr, int count);
int function_symbol(const char* name, int n);
int array_base(const char* name);
