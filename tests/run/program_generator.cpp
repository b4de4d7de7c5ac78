// The program generator. A program is a few global scalars and arrays, a
// global pointer, some functions and main. Function k may call only the
// functions before it and, when it is recursive, itself with its depth
// parameter d lowered by one behind a guard `if (d < 1) return ...;`, so
// the call graph has no cycle but these bounded ones. Every loop counts a
// fresh counter up or down a few steps and changes it only in its last
// statement. Main gives some globals values, then calls every function.
//
// While a function is written the generator keeps:
// - the scopes of locals that hold a value: a local becomes readable only
//   in the scope where it was assigned and the scopes inside it;
// - an estimate of the work one call of the function does, so that loops
//   and calls stay within a budget: every expression node costs about 1, a
//   loop multiplies the cost of its condition and body by its trip count
//   plus one, a call adds the callee's cost (a recursive callee's cost for
//   the depth argument it is given);
// - which variables a callee could change: every global, and every local
//   marked addressable when it is made (only those are ever given to &).
//   Such a variable read plainly as the left operand of an operator, as an
//   argument, or as the pointer of `*p = e`, is loaded by the target code
//   only when the operator, the call or the store is translated, so what
//   comes after it in the same expression contains no call;
// - the registers each expression needs at its peak, counted the way the
//   code generator hands them out, and the results of value calls made as
//   statements since the last assignment, which stay in registers until the
//   next one; together they stay below register 28, which is also retv;
// - the exact size of the icode written so far. A statement that would
//   take the program past its share of the 4999 code bytes is taken back,
//   and the parts every function needs fall back to their smallest form.
#include "program_generator.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace rungen {

namespace {

const std::array<const char*, static_cast<std::size_t>(Feature::count)> feature_names = {
    "parameters",       "recursion",       "while_loop",
    "if_else",          "global_scalar",   "global_array",
    "pointer_to_local", "pointer_to_global", "pointer_parameter",
    "store_through_pointer", "nested_call", "three_or_more_arguments",
    "print_number",     "print_string",    "op_add",
    "op_sub",           "op_mul",          "op_div",
    "op_negate",        "op_not",          "op_and",
    "op_or",            "cmp_lt",          "cmp_le",
    "cmp_eq",           "cmp_ne",          "cmp_ge",
    "cmp_gt",           "value_call",      "void_call",
    "value_call_as_statement", "early_return",
};

// splitmix64: small, fast and the same on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; n > 0.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

private:
    std::uint64_t state_;
};

// Binding levels of the grammar, loosest first.
constexpr int level_or = 1;
constexpr int level_and = 2;
constexpr int level_compare = 3;
constexpr int level_sum = 4;
constexpr int level_product = 5;
constexpr int level_unary = 6;
constexpr int level_primary = 7;

struct Expr {
    std::string text;
    int level = level_primary;
    bool has_call = false;
    bool bare_vulnerable = false;  // a plain read of a variable that a callee may change
    bool leaf = true;              // a literal, variable or address: no code until it is used
    int need = 1;                  // registers in use at the peak of its evaluation
    int bytes = 3;                 // size of its icode
};

// A name made of a letter and a number: "x3". (Appending, rather than
// adding a literal to a string, keeps g++ 12 from a false -Wrestrict.)
std::string numbered(const char* prefix, int k) {
    std::string name(prefix);
    name += std::to_string(k);
    return name;
}

std::string wrap(const Expr& e, int min_level) {
    return e.level >= min_level ? e.text : "(" + e.text + ")";
}

enum class VarKind { integer, pointer, counter, depth };

struct Var {
    std::string name;
    VarKind kind = VarKind::integer;
    bool vulnerable = false;   // a callee may change it
    bool addressable = false;  // & may be applied to it
    bool global = false;
    int lo = 0, hi = -1;       // a counter inside its loop: the range of its values
};

struct Array {
    std::string name;
    int size = 8;  // a power of two, so that `e && size - 1` is an index
};

enum class ParamKind { depth, integer, pointer };

struct Function {
    std::string name;
    bool is_main = false;
    bool returns = false;
    bool recursive = false;
    std::vector<ParamKind> params;
    std::vector<bool> addressable;
    int max_depth = 0;        // recursive: the largest depth argument a caller passes
    std::vector<long> cost;   // the work of one call, per depth argument 0 to max_depth
    std::string text;
};

constexpr int max_stale = 3;
constexpr int highest_register = 27;  // 28 is also retv
constexpr long function_budget = 6000;
constexpr long main_budget = 60000;
constexpr int max_depth_argument = 4;
// Icode bytes: statements stop at the first, the parts every function needs
// stay within the second; the code buffer holds 4999.
constexpr int statement_bytes = 3600;
constexpr int program_bytes = 4800;

class Generator {
public:
    explicit Generator(std::uint64_t seed) : seed_(seed), rng_(seed * 2654435761u + 12345u) {}
    GeneratedProgram run();

private:
    // What a statement changes, so that it can be taken back.
    struct Mark {
        std::size_t body = 0;
        long cost = 0;
        int bytes = 0, stale = 0, self_calls = 0, next_local = 0;
        std::vector<std::vector<Var>> scopes;
        decltype(GeneratedProgram::features) features;
    };
    Mark mark() const {
        return Mark{body_.size(), cost_, bytes_, stale_, self_calls_, next_local_, scopes_, out_.features};
    }
    void restore(const Mark& m) {
        body_.resize(m.body);
        cost_ = m.cost;
        bytes_ = m.bytes;
        stale_ = m.stale;
        self_calls_ = m.self_calls;
        next_local_ = m.next_local;
        scopes_ = m.scopes;
        out_.features = m.features;
    }
    // Room the functions written after the current one need at least.
    int reserve() const;
    // Runs `full`; if the program then takes more than `limit` bytes, takes
    // it back and runs `smallest` instead. Returns whether `full` stayed.
    template <typename Full, typename Smallest>
    bool within(int limit, Full full, Smallest smallest) {
        Mark m = mark();
        full();
        if (bytes_ + reserve() <= limit) return true;
        restore(m);
        smallest();
        return false;
    }

    void note(Feature f) { out_.features.set(static_cast<std::size_t>(f)); }
    void line(const std::string& s) {
        body_ += std::string(static_cast<std::size_t>(indent_) * 2, ' ') + s + "\n";
    }
    bool affordable(long units) const { return cost_ + units * multiplier_ <= budget_; }
    void charge(long units) { cost_ += units * multiplier_; }
    Function& current() { return functions_[static_cast<std::size_t>(current_)]; }

    template <typename Pred>
    std::vector<Var> visible(Pred pred) const {
        std::vector<Var> found;
        for (const auto& scope : scopes_)
            for (const auto& v : scope)
                if (pred(v)) found.push_back(v);
        for (const auto& v : globals_)
            if (pred(v)) found.push_back(v);
        return found;
    }
    std::vector<Var> readable_integers() const {
        return visible([](const Var& v) { return v.kind != VarKind::pointer; });
    }
    std::vector<Var> pointers(bool globals_only) const {
        return visible([globals_only](const Var& v) {
            return v.kind == VarKind::pointer && (v.global || !globals_only);
        });
    }

    void declare_globals();
    void plan_functions();
    void write_function(int index);

    Expr literal();
    Expr number(int v);
    Expr variable(const Var& v);
    Expr leaf(bool allow_call);
    Expr value(int depth, bool allow_call);
    Expr combine(const std::string& op, int level, const Expr& l, const Expr& r);
    Expr arithmetic(int depth, bool allow_call);
    Expr comparison(int depth, bool allow_call);
    Expr logic(int depth, bool allow_call);
    Expr unary(int depth, bool allow_call);
    Expr divisor();
    Expr computed_term(bool allow_call);
    Expr pressure(int terms, int registers, bool allow_call);
    Expr statement_value(int extra_registers);
    Expr index(int size, int depth, bool allow_call);
    Expr element(int depth, bool allow_call);
    std::optional<Expr> address(bool globals_only, bool allow_call);
    Expr pointer_value(bool globals_only, bool allow_call);
    // A call of a function before this one, or of this one when it is
    // recursive. `must_return`: only a function that returns a value;
    // `may_return`: a function that returns a value is allowed at all.
    std::optional<Expr> call(bool must_return, bool may_return, int depth, bool allow_call,
                             bool self_only, bool* returns);
    // `smallest`: literal arguments, no call in them, no cost check.
    std::optional<Expr> call_of(int callee, int depth, bool allow_call, bool smallest = false);
    Expr condition();
    Expr loop_condition(int form, const std::string& i, int n);
    Expr string_literal();

    void statements(int count, bool allow_compound);
    void statement(bool allow_compound);
    void assign(const std::string& target, int target_bytes, const Expr& e);
    void assign_local();
    void assign_global();
    void assign_element();
    void assign_pointer();
    void store_through_pointer();
    void print_statement();
    void call_statement();
    void if_statement(bool with_else);
    void while_statement();
    void body();
    void return_statement();
    void smallest_return();
    void main_statements();
    void final_print(bool whole);

    std::uint64_t seed_;
    Rng rng_;
    GeneratedProgram out_;
    std::vector<Var> globals_;
    std::vector<Array> arrays_;
    bool has_global_pointer_ = false;
    std::string declarations_;
    std::vector<Function> functions_;  // the last one is main
    int bytes_ = 4;                    // icode so far: the start-up Call and Stop

    // the function being written
    int current_ = 0;
    std::vector<std::vector<Var>> scopes_;
    long cost_ = 0;
    long budget_ = 0;
    long multiplier_ = 1;
    int loop_depth_ = 0;
    int if_depth_ = 0;
    int stale_ = 0;
    int self_calls_ = 0;
    bool after_guard_ = false;
    int next_local_ = 0;
    std::string body_;
    int indent_ = 1;
};

// The smallest forms: Func, the guard with `return 0;`, a self call with
// literal arguments, a final `return 0;`; main's few fixed lines.
int Generator::reserve() const {
    int room = 0;
    for (std::size_t k = static_cast<std::size_t>(current_) + 1; k < functions_.size(); ++k) {
        const Function& f = functions_[k];
        room += f.is_main ? 120 : 40 + 7 * static_cast<int>(f.params.size());
    }
    return room;
}

// ---- expressions ----

Expr Generator::number(int v) {
    charge(1);
    if (v >= 0) return Expr{std::to_string(v), level_primary, false, false, true, 1, 3};
    // a negative number is a unary minus before its magnitude: Lit 0, Lit, Sub
    return Expr{"-" + std::to_string(-v), level_unary, false, false, false, 1, 7};
}

Expr Generator::literal() {
    int k = rng_.below(100);
    int v = k < 15 ? 0 : k < 75 ? rng_.range(1, 20) : k < 90 ? rng_.range(21, 1000) : rng_.range(1001, 65535);
    return number(v);
}

Expr Generator::variable(const Var& v) {
    charge(1);
    if (v.global && v.kind == VarKind::integer) note(Feature::global_scalar);
    return Expr{v.name, level_primary, false, v.vulnerable, true, 1, 3};
}

Expr Generator::leaf(bool allow_call) {
    int k = rng_.below(100);
    if (k < 35) return literal();
    if (k < 75) {
        auto vars = readable_integers();
        if (!vars.empty()) return variable(rng_.pick(vars));
        return literal();
    }
    if (k < 83) {
        auto ptrs = pointers(false);
        if (!ptrs.empty()) {
            charge(2);
            return Expr{"*" + rng_.pick(ptrs).name, level_unary, false, false, false, 1, 4};
        }
        return literal();
    }
    if (k < 92 && !arrays_.empty()) return element(0, allow_call);
    if (k < 94) {
        if (auto a = address(false, allow_call)) return *a;
    }
    return literal();
}

Expr Generator::combine(const std::string& op, int level, const Expr& l, const Expr& r) {
    Expr e;
    e.text = wrap(l, level) + " " + op + " " + wrap(r, level + 1);
    e.level = level;
    e.has_call = l.has_call || r.has_call;
    e.leaf = false;
    // a pending left operand is loaded after the right one is computed; a
    // computed one holds its register meanwhile
    e.need = l.leaf ? std::max(r.need, 2) : std::max({l.need, 1 + r.need, 2});
    e.bytes = l.bytes + r.bytes + 1;
    charge(1);
    return e;
}

Expr Generator::arithmetic(int depth, bool allow_call) {
    static const char* const ops[] = {"+", "-", "*", "/"};
    int k = rng_.below(4);
    Expr l = value(depth - 1, allow_call);
    if (k == 3) {
        note(Feature::op_div);
        return combine("/", level_product, l, divisor());
    }
    Expr r = value(depth - 1, allow_call && !l.bare_vulnerable);
    note(k == 0 ? Feature::op_add : k == 1 ? Feature::op_sub : Feature::op_mul);
    return combine(ops[k], k < 2 ? level_sum : level_product, l, r);
}

Expr Generator::comparison(int depth, bool allow_call) {
    static const char* const ops[] = {"<", "<=", "==", "!=", ">=", ">"};
    static const Feature features[] = {Feature::cmp_lt, Feature::cmp_le, Feature::cmp_eq,
                                       Feature::cmp_ne, Feature::cmp_ge, Feature::cmp_gt};
    int k = rng_.below(6);
    Expr l = value(depth - 1, allow_call);
    Expr r = value(depth - 1, allow_call && !l.bare_vulnerable);
    note(features[k]);
    return combine(ops[k], level_compare, l, r);
}

Expr Generator::logic(int depth, bool allow_call) {
    bool is_and = rng_.percent(50);
    Expr l = value(depth - 1, allow_call);
    Expr r = value(depth - 1, allow_call && !l.bare_vulnerable);
    note(is_and ? Feature::op_and : Feature::op_or);
    return combine(is_and ? "&&" : "||", is_and ? level_and : level_or, l, r);
}

Expr Generator::unary(int depth, bool allow_call) {
    bool negate = rng_.percent(55);
    Expr x = value(depth - 1, allow_call);
    note(negate ? Feature::op_negate : Feature::op_not);
    charge(1);
    Expr e;
    e.text = (negate ? "-" : "!") + wrap(x, level_primary);
    e.level = level_unary;
    e.has_call = x.has_call;
    e.leaf = false;
    e.need = x.need;
    e.bytes = x.bytes + (negate ? 4 : 1);
    return e;
}

// Never 0 and never -1: a literal, a negated literal from 2, or v * v + 1,
// which is 1 or 2 modulo 4 for every 32-bit v.
Expr Generator::divisor() {
    int k = rng_.below(10);
    charge(2);
    if (k < 5) return number(rng_.range(1, 12));
    if (k < 7) return number(-rng_.range(2, 9));
    auto vars = readable_integers();
    if (vars.empty()) return number(7);
    const std::string& v = rng_.pick(vars).name;
    return Expr{"(" + v + " * " + v + " + 1)", level_primary, false, false, false, 2, 11};
}

// A term whose value is computed into a register as soon as it is read.
Expr Generator::computed_term(bool allow_call) {
    Expr x = value(rng_.range(0, 1), allow_call);
    if (!x.leaf) return x;
    note(Feature::op_negate);
    charge(1);
    return Expr{"-" + wrap(x, level_primary), level_unary, x.has_call, false, false, x.need, x.bytes + 4};
}

// t1 op (t2 op (t3 op ...)): every term stays in its register while the
// terms to its right are computed, so the chain uses one register per term
// and what its last term needs. It uses at most `registers` registers.
Expr Generator::pressure(int terms, int registers, bool allow_call) {
    static const char* const ops[] = {"+", "-", "*", "||"};
    static const int levels[] = {level_sum, level_sum, level_product, level_or};
    static const Feature features[] = {Feature::op_add, Feature::op_sub, Feature::op_mul, Feature::op_or};
    Expr t = computed_term(allow_call);
    if (t.need > registers) t = number(-rng_.range(1, 99));
    if (terms <= 1 || registers < 3) return t;
    Expr rest = pressure(terms - 1, registers - 1, allow_call);
    int k = rng_.below(4);
    note(features[k]);
    Expr e = combine(ops[k], levels[k], t, rest);
    e.text = wrap(t, levels[k]) + " " + ops[k] + " (" + rest.text + ")";
    return e;
}

// The value of an assignment or a print item: mostly a random expression,
// now and then a chain that keeps many registers busy, up to the highest
// register counting the `extra_registers` the statement already holds and
// the results of value calls made as statements that are still in
// registers.
Expr Generator::statement_value(int extra_registers) {
    if (rng_.percent(8)) {
        int registers = highest_register - extra_registers - stale_;
        return pressure(rng_.range(4, registers), registers, true);
    }
    return value(rng_.range(0, 3), true);
}

// An index from 0 to size - 1: a literal, a counter whose range fits, or
// any value masked with the bitwise && of the language.
Expr Generator::index(int size, int depth, bool allow_call) {
    int k = rng_.below(10);
    if (k < 3) {
        auto counters = visible([size](const Var& v) {
            return v.kind == VarKind::counter && v.lo >= 0 && v.hi >= v.lo && v.hi < size;
        });
        if (!counters.empty()) return variable(rng_.pick(counters));
    }
    if (k < 6 || depth <= 0) return number(rng_.below(size));
    Expr e = value(depth - 1, allow_call);
    note(Feature::op_and);
    charge(2);
    Expr m;
    m.text = wrap(e, level_and) + " && " + std::to_string(size - 1);
    m.level = level_and;
    m.has_call = e.has_call;
    m.leaf = false;
    m.need = e.need;
    m.bytes = e.bytes + 4;
    return m;
}

Expr Generator::element(int depth, bool allow_call) {
    const Array& a = rng_.pick(arrays_);
    Expr i = index(a.size, depth, allow_call);
    note(Feature::global_array);
    charge(3);
    return Expr{a.name + "[" + i.text + "]", level_primary, i.has_call, false, false,
                std::max(i.need, 2), i.bytes + 5};
}

// &x of an addressable local, &g of a global scalar, &t[i] of an element.
std::optional<Expr> Generator::address(bool globals_only, bool allow_call) {
    int k = rng_.below(3);
    if (k == 0 && !globals_only) {
        auto locals = visible([](const Var& v) { return v.addressable && !v.global; });
        if (!locals.empty()) {
            note(Feature::pointer_to_local);
            charge(1);
            return Expr{"&" + rng_.pick(locals).name, level_unary, false, false, true, 1, 3};
        }
    }
    if (k == 2 && !arrays_.empty()) {
        const Array& a = rng_.pick(arrays_);
        Expr i = index(a.size, 1, allow_call);
        note(Feature::pointer_to_global);
        note(Feature::global_array);
        charge(2);
        return Expr{"&" + a.name + "[" + i.text + "]", level_unary, i.has_call, false, false,
                    std::max(i.need, 2), i.bytes + 4};
    }
    auto scalars = visible([](const Var& v) { return v.global && v.kind == VarKind::integer; });
    if (scalars.empty()) return std::nullopt;
    note(Feature::pointer_to_global);
    charge(1);
    return Expr{"&" + rng_.pick(scalars).name, level_unary, false, false, true, 1, 3};
}

// The address of a word: one of address(), or the value of a pointer.
Expr Generator::pointer_value(bool globals_only, bool allow_call) {
    if (rng_.percent(30)) {
        auto ptrs = pointers(globals_only);
        if (!ptrs.empty()) return variable(rng_.pick(ptrs));
    }
    for (int tries = 0; tries < 4; ++tries)
        if (auto a = address(globals_only, allow_call)) return *a;
    return Expr{"&" + globals_.front().name, level_unary, false, false, true, 1, 3};
}

std::optional<Expr> Generator::call(bool must_return, bool may_return, int depth, bool allow_call,
                                    bool self_only, bool* returns) {
    if (!allow_call || depth <= 0) return std::nullopt;
    auto fits = [&](const Function& f) { return f.returns ? may_return : !must_return; };
    std::vector<int> candidates;
    const Function& me = current();
    bool self_ok = me.recursive && after_guard_ && loop_depth_ == 0 && self_calls_ < 2 && fits(me);
    if (self_only) {
        if (self_ok) candidates.push_back(current_);
    } else {
        for (int j = 0; j < current_; ++j)
            if (fits(functions_[static_cast<std::size_t>(j)])) candidates.push_back(j);
        if (self_ok && rng_.percent(40)) candidates.push_back(current_);
    }
    for (int tries = 0; tries < 3 && !candidates.empty(); ++tries) {
        int callee = rng_.pick(candidates);
        if (auto e = call_of(callee, depth, allow_call)) {
            if (returns != nullptr) *returns = functions_[static_cast<std::size_t>(callee)].returns;
            return e;
        }
    }
    return std::nullopt;
}

std::optional<Expr> Generator::call_of(int callee, int depth, bool allow_call, bool smallest) {
    const Function& f = functions_[static_cast<std::size_t>(callee)];
    bool self = callee == current_;
    int depth_argument = 0;
    long cost = static_cast<long>(f.params.size()) + 3;
    if (!self) {
        depth_argument = f.recursive && !smallest ? rng_.range(0, f.max_depth) : 0;
        while (depth_argument > 0 && !affordable(cost + f.cost[static_cast<std::size_t>(depth_argument)]))
            --depth_argument;
        cost += f.cost[static_cast<std::size_t>(depth_argument)];
        if (!affordable(cost) && !smallest) return std::nullopt;
    }
    charge(cost);
    if (self) ++self_calls_;

    std::vector<Expr> args;
    bool later_calls = allow_call && !smallest;
    int in_registers = 0, peak = 1, bytes = 3;
    bool any_leaf = false;
    for (ParamKind kind : f.params) {
        Expr a;
        if (kind == ParamKind::depth) {
            if (self) {
                charge(3);
                a = Expr{"d - 1", level_sum, false, false, false, 1, 7};
            } else {
                a = number(depth_argument);
            }
        } else if (kind == ParamKind::pointer) {
            a = smallest ? Expr{"&" + globals_.front().name, level_unary, false, false, true, 1, 3}
                         : pointer_value(false, later_calls);
            note(Feature::pointer_parameter);
        } else {
            a = smallest ? number(0) : value(depth - 1, later_calls);
        }
        if (a.bare_vulnerable) later_calls = false;
        if (a.leaf) {
            any_leaf = true;
        } else {
            peak = std::max(peak, in_registers + a.need);
            ++in_registers;
        }
        bytes += a.bytes;
        args.push_back(a);
    }
    // the arguments are stored last to first, a pending one loaded just
    // before its store
    if (any_leaf) peak = std::max(peak, in_registers + 1);

    Expr e;
    e.text = f.name + "(";
    bool nested = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (k > 0) {
            // commas are optional; leave one out now and then where the next
            // argument cannot join the previous one
            char c = args[k].text[0];
            bool may_omit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            e.text += may_omit && rng_.percent(6) ? " " : ", ";
        }
        e.text += args[k].text;
        nested = nested || args[k].has_call;
    }
    if (!args.empty() && rng_.percent(3)) e.text += ",";
    e.text += ")";
    e.level = level_primary;
    e.has_call = true;
    e.leaf = false;
    e.need = peak;
    e.bytes = bytes;
    if (!args.empty()) note(Feature::parameters);
    if (args.size() >= 3) note(Feature::three_or_more_arguments);
    if (nested) note(Feature::nested_call);
    note(f.returns ? Feature::value_call : Feature::void_call);
    return e;
}

Expr Generator::value(int depth, bool allow_call) {
    if (depth <= 0) return leaf(allow_call);
    int k = rng_.below(100);
    if (k < 28) return arithmetic(depth, allow_call);
    if (k < 40) return comparison(depth, allow_call);
    if (k < 47) return logic(depth, allow_call);
    if (k < 55) return unary(depth, allow_call);
    if (k < 67) {
        if (auto c = call(true, true, depth, allow_call, false, nullptr)) return *c;
    }
    if (k < 73 && !arrays_.empty()) return element(depth, allow_call);
    return leaf(allow_call);
}

Expr Generator::condition() {
    int k = rng_.below(100);
    if (k < 55) return comparison(rng_.range(1, 3), true);
    if (k < 75) return value(rng_.range(1, 3), true);
    if (k < 88) {
        Expr l = comparison(rng_.range(1, 2), true);
        Expr r = comparison(rng_.range(1, 2), true);
        bool is_and = rng_.percent(50);
        note(is_and ? Feature::op_and : Feature::op_or);
        return combine(is_and ? "&&" : "||", is_and ? level_and : level_or, l, r);
    }
    return number(k < 94 ? 0 : rng_.range(1, 9));
}

// Letters, digits and signs; the escape \n (a CR LF), a backslash before
// another letter (printed as it stands) and a byte above 127.
Expr Generator::string_literal() {
    static const char pieces[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 =+-*<>!&|(),.:;[]{}#%'?_";
    std::string s;
    int n = rng_.range(1, 6);
    for (int k = 0; k < n; ++k) {
        int c = rng_.below(100);
        if (c < 12) {
            s += "\\n";
        } else if (c < 14) {
            s += "\\t";
        } else if (c < 15) {
            s += '\xE9';
        } else {
            s += pieces[rng_.below(static_cast<int>(sizeof pieces) - 1)];
        }
    }
    charge(static_cast<long>(s.size()) * 2);
    note(Feature::print_string);
    // Lit and Printch for each character; \n is two pairs, as are its two characters
    return Expr{"\"" + s + "\"", level_primary, false, false, false, 1, 4 * static_cast<int>(s.size())};
}

// ---- statements ----

void Generator::statements(int count, bool allow_compound) {
    for (int k = 0; k < count; ++k)
        if (!within(statement_bytes, [&] { statement(allow_compound); }, [] {})) return;
}

void Generator::statement(bool allow_compound) {
    for (;;) {
        int k = rng_.below(100);
        if (k < 20) return assign_local();
        if (k < 27) return assign_global();
        if (k < 34 && !arrays_.empty()) return assign_element();
        if (k < 39) return assign_pointer();
        if (k < 45 && !pointers(false).empty()) return store_through_pointer();
        if (k < 58) return print_statement();
        if (k < 68) return call_statement();
        if (!allow_compound) continue;
        if (k < 77 && if_depth_ < 2) return if_statement(false);
        if (k < 85 && if_depth_ < 2) return if_statement(true);
        if (k < 93 && loop_depth_ < 2 && affordable(40)) return while_statement();
        if (k < 95) {
            line(";");
            return;
        }
        if (k < 97 && has_global_pointer_) return assign("gp", 3, pointer_value(true, true));
    }
}

// target = e; with Lval or Lvalg (or the element's address), then Set.
void Generator::assign(const std::string& target, int target_bytes, const Expr& e) {
    charge(2);
    bytes_ += target_bytes + e.bytes + 1;
    stale_ = 0;
    line(target + " = " + e.text + ";");
}

void Generator::assign_local() {
    auto targets = visible([](const Var& v) { return v.kind == VarKind::integer && !v.global; });
    bool fresh = targets.empty() || rng_.percent(45);
    Expr e = statement_value(0);
    if (!fresh) return assign(rng_.pick(targets).name, 3, e);
    Var v;
    v.name = numbered("x", ++next_local_);
    v.addressable = v.vulnerable = rng_.percent(30);
    assign(v.name, 3, e);
    scopes_.back().push_back(v);
}

void Generator::assign_global() {
    auto targets = visible([](const Var& v) { return v.global && v.kind == VarKind::integer; });
    Expr e = statement_value(0);
    note(Feature::global_scalar);
    assign(rng_.pick(targets).name, 3, e);
}

void Generator::assign_element() {
    const Array& a = rng_.pick(arrays_);
    Expr i = index(a.size, 2, true);
    Expr e = statement_value(1);  // the element's address holds a register meanwhile
    note(Feature::global_array);
    assign(a.name + "[" + i.text + "]", 3 + i.bytes + 1, e);
}

void Generator::assign_pointer() {
    auto targets = visible([](const Var& v) { return v.kind == VarKind::pointer && !v.global; });
    Expr e = pointer_value(false, true);
    if (!targets.empty() && rng_.percent(40)) return assign(rng_.pick(targets).name, 3, e);
    Var v;
    v.name = numbered("p", ++next_local_);
    v.kind = VarKind::pointer;
    assign(v.name, 3, e);
    scopes_.back().push_back(v);
}

void Generator::store_through_pointer() {
    const Var p = rng_.pick(pointers(false));
    // the pointer's own value is loaded only at the store: a global pointer
    // must not be changed by a call on the way
    Expr e = value(rng_.range(0, 3), !p.vulnerable);
    note(Feature::store_through_pointer);
    assign("*" + p.name, 3, e);
}

void Generator::print_statement() {
    int n = rng_.percent(4) ? 0 : rng_.range(1, 4);
    std::string text = "print(";
    if (n > 0 && rng_.percent(3)) text += ", ";  // the first item may be absent
    for (int k = 0; k < n; ++k) {
        if (k > 0) text += ", ";
        Expr item;
        if (rng_.percent(35)) {
            item = string_literal();
        } else {
            item = statement_value(0);
            item.bytes += 1;  // Print
            charge(1);
            note(Feature::print_number);
        }
        text += item.text;
        bytes_ += item.bytes;
    }
    line(text + ");");
}

void Generator::call_statement() {
    // a value call made as a statement keeps its result in a register until
    // the next assignment; only a few may pile up
    bool returns = false;
    auto c = call(false, stale_ < max_stale, rng_.range(1, 3), true, false, &returns);
    if (!c) return print_statement();
    if (returns) {
        ++stale_;
        note(Feature::value_call_as_statement);
    }
    bytes_ += c->bytes;
    line(c->text + ";");
}

void Generator::return_statement() {
    note(Feature::early_return);
    // a value function may also return without a value: its caller then
    // gets the value of the last return with a value, on both machines
    if (current().returns && !rng_.percent(10)) {
        Expr e = value(rng_.range(0, 3), true);
        charge(2);
        bytes_ += e.bytes + 1;
        line("return " + e.text + ";");
    } else {
        charge(1);
        bytes_ += 1;
        line("return;");
    }
}

void Generator::smallest_return() {
    charge(2);
    bytes_ += current().returns ? 4 : 1;
    line(current().returns ? "return 0;" : "return;");
}

// The body of an if: one simple statement, or a block that may end in a
// return. A new local assigned in it is readable only inside it.
void Generator::body() {
    scopes_.emplace_back();
    int returns = current().is_main ? 4 : 20;
    if (rng_.percent(30)) {
        ++indent_;
        if (rng_.percent(returns))
            return_statement();
        else
            statement(false);
        --indent_;
    } else {
        line("{");
        ++indent_;
        statements(rng_.range(1, 3), true);
        if (rng_.percent(returns)) return_statement();
        --indent_;
        line("}");
    }
    scopes_.pop_back();
}

void Generator::if_statement(bool with_else) {
    ++if_depth_;
    Expr cond = condition();
    bytes_ += cond.bytes + 3;  // Jz
    line("if (" + cond.text + ")");
    body();
    if (with_else) {
        note(Feature::if_else);
        bytes_ += 3;  // Jmp
        line("else");
        body();
    }
    --if_depth_;
}

Expr Generator::loop_condition(int form, const std::string& i, int n) {
    Expr counter{i, level_primary, false, false, true, 1, 3};
    auto compare = [&](const Expr& l, const char* op, const Expr& r) {
        return combine(op, level_compare, l, r);
    };
    switch (form) {
        case 0: note(Feature::cmp_lt); return compare(counter, "<", number(n));
        case 1: note(Feature::cmp_gt); return compare(number(n), ">", counter);
        case 2: note(Feature::cmp_ne); return compare(counter, "!=", number(n));
        case 3: note(Feature::cmp_le); return compare(counter, "<=", number(n - 1));
        case 4: note(Feature::cmp_gt); return compare(counter, ">", number(0));
        case 5: return counter;
        case 6: note(Feature::cmp_ge); return compare(counter, ">=", number(1));
        default: note(Feature::op_sub); return combine("-", level_sum, number(n), counter);
    }
}

void Generator::while_statement() {
    int n = rng_.range(0, 5);
    int form = rng_.below(8);
    bool down = form >= 4 && form <= 6;
    Var counter;
    counter.name = numbered("i", ++next_local_);
    counter.kind = VarKind::counter;
    assign(counter.name, 3, number(down ? n : 0));
    scopes_.back().push_back(counter);  // readable after the loop, with no known range

    long saved = multiplier_;
    multiplier_ *= n + 1;  // the condition runs once more than the body
    charge(6);
    ++loop_depth_;
    note(Feature::while_loop);
    Expr cond = loop_condition(form, counter.name, n);
    if (rng_.percent(15)) {
        // the bitwise && of a value that is 0 when the loop is over stays 0
        // then, so the loop still ends in time; it may end sooner
        Expr e = value(rng_.range(1, 2), true);
        note(Feature::op_and);
        Expr both = combine("&&", level_and, cond, e);
        both.text = "(" + cond.text + ") && " + wrap(e, level_compare);
        cond = both;
    }
    bytes_ += cond.bytes + 3 + 3;  // Jz, and the Jmp back
    line("while (" + cond.text + ") {");
    ++indent_;
    scopes_.emplace_back();
    counter.lo = down ? 1 : 0;
    counter.hi = down ? n : n - 1;
    scopes_.back().push_back(counter);
    statements(rng_.range(1, 3), true);
    Expr step = down ? combine("-", level_sum, variable(counter), number(1))
                : rng_.percent(50) ? combine("+", level_sum, variable(counter), number(1))
                                   : combine("+", level_sum, number(1), variable(counter));
    assign(counter.name, 3, step);
    scopes_.pop_back();
    --indent_;
    line("}");
    --loop_depth_;
    multiplier_ = saved;
}

// The values of the globals, to show what the calls did to them.
void Generator::final_print(bool whole) {
    std::string text = "print(\"\\n\"";
    int bytes = 8;
    for (const auto& g : globals_)
        if (g.kind == VarKind::integer) {
            text += ", " + g.name + ", \" \"";
            bytes += 3 + 1 + 4;
        }
    if (whole)
        for (const auto& a : arrays_)
            for (int k = 0; k < a.size; k += rng_.range(2, 4)) {
                text += ", " + a.name + "[" + std::to_string(k) + "], \" \"";
                bytes += 3 + 3 + 2 + 1 + 4;
            }
    bytes_ += bytes;
    line(text + ");");
}

// Main gives the globals values, then calls every function once from its
// top level, among other statements.
void Generator::main_statements() {
    for (const auto& g : globals_)
        if (g.kind == VarKind::integer && rng_.percent(60)) {
            note(Feature::global_scalar);
            assign(g.name, 3, literal());
        }
    std::vector<int> plan(static_cast<std::size_t>(rng_.range(3, 7)), -1);
    for (int j = 0; j < current_; ++j) plan.push_back(j);
    for (std::size_t k = plan.size(); k > 1; --k)
        std::swap(plan[k - 1], plan[static_cast<std::size_t>(rng_.below(static_cast<int>(k)))]);
    for (int j : plan) {
        if (j < 0) {
            statements(1, true);
            continue;
        }
        within(statement_bytes, [&] {
            std::optional<Expr> c = call_of(j, rng_.range(1, 3), true);
            if (!c) return;
            if (!functions_[static_cast<std::size_t>(j)].returns) {
                bytes_ += c->bytes;
                line(c->text + ";");
            } else if (rng_.percent(40)) {
                note(Feature::print_number);
                bytes_ += c->bytes + 1 + 4;
                line("print(" + c->text + ", \" \");");
            } else if (stale_ < max_stale && rng_.percent(30)) {
                note(Feature::value_call_as_statement);
                ++stale_;
                bytes_ += c->bytes;
                line(c->text + ";");
            } else {
                Var v;
                v.name = numbered("x", ++next_local_);
                v.addressable = v.vulnerable = rng_.percent(30);
                assign(v.name, 3, *c);
                scopes_.back().push_back(v);
            }
        }, [] {});
    }
}

// ---- program ----

void Generator::declare_globals() {
    int scalars = rng_.range(1, 4);
    int arrays = rng_.range(0, 2);
    has_global_pointer_ = rng_.percent(60);
    std::vector<std::string> names;
    for (int k = 1; k <= scalars; ++k) {
        Var g;
        g.name = numbered("g", k);
        g.global = g.vulnerable = g.addressable = true;
        globals_.push_back(g);
        names.push_back(g.name);
    }
    for (int k = 1; k <= arrays; ++k) {
        Array a{numbered("t", k), rng_.percent(50) ? 8 : 16};
        arrays_.push_back(a);
        names.push_back(a.name + "[" + std::to_string(a.size) + "]");
    }
    if (has_global_pointer_) {
        Var g;
        g.name = "gp";
        g.kind = VarKind::pointer;
        g.global = g.vulnerable = true;
        globals_.push_back(g);
        names.push_back("gp");
    }
    // one declaration list or several, in a shuffled order
    for (std::size_t k = names.size(); k > 1; --k)
        std::swap(names[k - 1], names[static_cast<std::size_t>(rng_.below(static_cast<int>(k)))]);
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k) {
        list += names[k];
        if (k + 1 == names.size() || rng_.percent(50)) {
            declarations_ += list + ";\n";
            list.clear();
        } else {
            list += ", ";
        }
    }
}

void Generator::plan_functions() {
    int count = rng_.range(2, 6);
    for (int k = 1; k <= count; ++k) {
        Function f;
        f.name = numbered("f", k);
        f.returns = rng_.percent(60);
        f.recursive = rng_.percent(35);
        if (f.recursive) {
            f.params.push_back(ParamKind::depth);
            f.addressable.push_back(false);
        }
        int n = rng_.range(0, 4);
        for (int j = 0; j < n; ++j) {
            f.params.push_back(rng_.percent(25) ? ParamKind::pointer : ParamKind::integer);
            f.addressable.push_back(f.params.back() == ParamKind::integer && rng_.percent(30));
        }
        functions_.push_back(f);
    }
    Function m;
    m.name = "main";
    m.is_main = true;
    m.returns = rng_.percent(15);
    functions_.push_back(m);
}

void Generator::write_function(int index) {
    current_ = index;
    Function& f = current();
    scopes_.assign(1, {});
    cost_ = 0;
    budget_ = f.is_main ? main_budget : function_budget;
    multiplier_ = 1;
    loop_depth_ = if_depth_ = stale_ = self_calls_ = 0;
    after_guard_ = false;
    next_local_ = 0;
    body_.clear();
    indent_ = 1;
    bytes_ += 5 + 1;  // Func, and the Ret0 or Ret1 that ends the body

    std::string header = f.name + "(";
    int ints = 0, ptrs = 0;
    for (std::size_t k = 0; k < f.params.size(); ++k) {
        Var v;
        if (f.params[k] == ParamKind::depth) {
            v.name = "d";
            v.kind = VarKind::depth;
        } else if (f.params[k] == ParamKind::pointer) {
            v.name = numbered("q", ++ptrs);
            v.kind = VarKind::pointer;
        } else {
            v.name = numbered("a", ++ints);
            v.addressable = v.vulnerable = f.addressable[k];
        }
        if (k > 0) header += rng_.percent(8) ? " " : ", ";  // two names without a comma are two parameters
        header += v.name;
        scopes_.back().push_back(v);
    }
    header += ") {\n";

    if (f.is_main && has_global_pointer_) {
        std::optional<Expr> a;
        while (!a) a = address(true, false);
        assign("gp", 3, *a);
    }
    if (f.recursive) {
        static const char* const guards[] = {"d < 1", "d <= 0", "0 >= d", "1 > d", "d == 0"};
        bytes_ += 3 + 3 + 1 + 3;  // d, a literal, the comparison, Jz
        line(std::string("if (") + guards[rng_.below(5)] + ")");
        ++indent_;
        within(program_bytes, [&] { return_statement(); }, [&] { smallest_return(); });
        --indent_;
        after_guard_ = true;
        note(Feature::recursion);
        // one self call for certain; statements below may add a second
        auto self_call = [&](bool smallest) {
            // a self call is always possible right after the guard
            Expr self = (smallest ? call_of(current_, 2, true, true)
                                  : call(f.returns, true, 2, true, true, nullptr)).value();
            if (f.returns) {
                Var v;
                v.name = numbered("x", ++next_local_);
                assign(v.name, 3, self);
                scopes_.back().push_back(v);
            } else {
                bytes_ += self.bytes;
                line(self.text + ";");
            }
        };
        within(program_bytes, [&] { self_call(false); }, [&] { self_call(true); });
    }
    if (f.is_main)
        main_statements();
    else if (!f.returns && !f.recursive && rng_.percent(8))
        ;  // an empty body
    else
        statements(rng_.range(2, 6), true);
    if (f.is_main) within(program_bytes, [&] { final_print(true); }, [&] { final_print(false); });
    if (f.returns) {
        within(program_bytes, [&] {
            Expr e = value(rng_.range(0, 3), true);
            bytes_ += e.bytes;
            line("return " + e.text + ";");
        }, [&] {
            bytes_ += 3;
            line("return 0;");
        });
    } else if (body_.empty() || rng_.percent(50)) {
        if (!body_.empty()) line("return;");
    } else {
        // a body that ends in an if whose last instruction is a return gets
        // no closing Ret0; a print keeps the end simple
        bytes_ += 4;
        line("print(\".\");");
    }

    f.text = header + body_ + "}\n";
    f.cost.assign(1, cost_);
    if (f.recursive) {
        for (int k = 1; k <= max_depth_argument; ++k) {
            long c = cost_ + self_calls_ * f.cost.back();
            if (c > 4 * function_budget) break;
            f.cost.push_back(c);
        }
        f.max_depth = static_cast<int>(f.cost.size()) - 1;
    }
}

GeneratedProgram Generator::run() {
    declare_globals();
    plan_functions();
    for (std::size_t k = 0; k < functions_.size(); ++k) write_function(static_cast<int>(k));

    // the definitions come in any order: a call may come before its callee
    std::vector<std::size_t> order(functions_.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    for (std::size_t k = order.size(); k > 1; --k)
        std::swap(order[k - 1], order[static_cast<std::size_t>(rng_.below(static_cast<int>(k)))]);

    out_.source = "// generated program, seed " + std::to_string(seed_) + "\n" + declarations_;
    for (std::size_t k : order) out_.source += "\n" + functions_[k].text;
    out_.code_bytes = bytes_;
    return out_;
}

}  // namespace

const char* feature_name(Feature feature) {
    return feature_names[static_cast<std::size_t>(feature)];
}

GeneratedProgram generate_program(std::uint64_t seed) {
    return Generator(seed).run();
}

}  // namespace rungen
