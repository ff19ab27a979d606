/*
 * Turns an expression into a callable value and evaluates it when called. Construction checks the
 * expression, notes the current working precision and files an entry in a list kept per thread. A
 * call converts its arguments through a cursor, then evaluates either in multi-precision or in
 * doubles, and evaluation failures come back as Python-style errors. Looking an expression up
 * again goes by the address of the callable, guarded by a small flag box that the callable and its
 * entry share.
 */
#include "sym/function.h"

#include <algorithm>

#include "pympf/eval.h"
#include "sym/eval.h"

namespace {

// Whether a function value is still alive: shared by the function and its registry entry, so the
// entry never keeps the function alive and never reads it after it is gone (the equivalent of a
// weak count on the function's box).
struct Liveness {
  // Starts at 1 for the share of the ExprFunction that allocates the box; a RegistryEntry adds its
  // own.
  std::uint32_t refs = 1;
  bool alive = true;
};

void release(Liveness* l) {
  if (--l->refs == 0) delete l;
}

struct ExprFunction final : PyCallable {
  std::vector<std::string> names;
  Expr expression;
  std::uint64_t precision;
  Liveness* liveness;

  ExprFunction(Expr e, std::vector<std::string> n, std::uint64_t p)
      : names(std::move(n)), expression(std::move(e)), precision(p), liveness(new Liveness) {}
  // The flag is cleared before the share is given up: a registry entry may still hold the box and
  // must see that the function is gone.
  ~ExprFunction() override {
    liveness->alive = false;
    release(liveness);
  }
  PyResult call(std::span<const Value> args) override;
};

struct RegistryEntry {
  Expr expression;
  std::vector<std::string> names;
  const PyCallable* function;  // identifies the function; read only while liveness says alive
  Liveness* liveness;

  RegistryEntry(Expr e, std::vector<std::string> n, const PyCallable* f, Liveness* l)
      : expression(std::move(e)), names(std::move(n)), function(f), liveness(l) {
    ++liveness->refs;
  }
  // Takes over the share of o without counting it again; the null pointer keeps the destructor of
  // o from releasing it a second time.
  RegistryEntry(RegistryEntry&& o) noexcept
      : expression(std::move(o.expression)), names(std::move(o.names)), function(o.function), liveness(o.liveness) {
    o.liveness = nullptr;
  }
  // Swapping leaves the old share in o, whose destructor releases it. std::erase_if moves entries
  // this way when it closes gaps.
  RegistryEntry& operator=(RegistryEntry&& o) noexcept {
    std::swap(expression, o.expression);
    std::swap(names, o.names);
    std::swap(function, o.function);
    std::swap(liveness, o.liveness);
    return *this;
  }
  RegistryEntry(const RegistryEntry&) = delete;
  RegistryEntry& operator=(const RegistryEntry&) = delete;
  ~RegistryEntry() {
    if (liveness) release(liveness);
  }
  bool live() const { return liveness && liveness->alive; }
};

std::vector<RegistryEntry>& registry() {
  // One list per thread, which also suits the plain, unsynchronized counts of Expr and Liveness.
  thread_local std::vector<RegistryEntry> entries;
  return entries;
}

// The errors of a function made from an expression: like eval_error_to_pyerr, but a pole is a
// Value error too.
PyErr function_error(EvalFailure f) {
  if (f == EvalFailure::ZeroDivision) return value_error("the expression is not defined there (ZeroDivisionError)");
  return eval_error_to_pyerr(f);
}

// sym_eval_driver: multi-precision arithmetic above 53 bits of working precision, floats below.
PyResult ExprFunction::call(std::span<const Value> args) {
  ArgCursor cur{args, 0, std::nullopt};
  // The precision in force at the call picks the branch, while mpf_eval_expr is handed the
  // precision stored at construction.
  if (working_precision() > 53) {
    std::vector<MpFloat> xs;
    xs.reserve(args.size());
    while (auto x = next_arg_bigfloat(cur)) xs.push_back(std::move(*x));
    // An empty result ends the loop both at the end of the arguments and on a failed conversion;
    // only the cursor's error tells them apart.
    if (cur.error) return std::move(*cur.error);
    auto r = mpf_eval_expr(expression, names, xs, precision);
    if (r.index() == 1) return function_error(std::get<1>(r));
    return mpf_finish(std::get<0>(std::move(r)));
  }
  // Up to four arguments stay on the stack, so common calls need no heap block for them. The
  // cursor yields at most args.size() values, so neither buffer overruns.
  double inline_xs[4];
  std::vector<double> heap;
  double* xs = inline_xs;
  if (args.size() > 4) {
    heap.resize(args.size());
    xs = heap.data();
  }
  std::size_t count = 0;
  while (auto x = next_arg_f64(cur)) xs[count++] = *x;
  if (cur.error) return std::move(*cur.error);
  // The argument at the first equal name, when there are that many arguments.
  struct Binding {
    const std::vector<std::string>& names;
    const double* xs;
    std::size_t count;
  } bound{names, xs, count};
  // With names x, y and the single argument 2, x gives 2 and y gives nothing, which leaves the
  // evaluator to report the failure. Surplus arguments are converted, so a bad one still fails the
  // call, but no name reaches them.
  const SymbolLookup lookup = [&bound](std::string_view name) -> std::optional<double> {
    for (std::size_t i = 0; i < bound.names.size(); ++i) {
      if (bound.names[i] == name) {
        if (i < bound.count) return bound.xs[i];
        return std::nullopt;
      }
    }
    return std::nullopt;
  };
  auto r = sym_eval_numeric(expression, lookup);
  if (r.index() == 1) return function_error(std::get<1>(r));
  return value_float(std::get<0>(r));
}

}  // namespace

std::optional<std::string> expr_special_value(const Expr& e) {
  switch (e.kind()) {
    case ExprKind::ComplexInfinity: return std::string("ComplexInfinity");
    case ExprKind::NaN: return std::string("NaN");
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& x : e.items()) {
        if (auto s = expr_special_value(x)) return s;
      }
      return std::nullopt;
    case ExprKind::Pow:
      if (auto s = expr_special_value(e.base())) return s;
      return expr_special_value(e.exponent());
    case ExprKind::Func: return expr_special_value(e.arg());
    default: return std::nullopt;
  }
}

// Unknown variables are reported before special values, so an expression with both faults gives
// the "unexpected variable" error.
PyResult sym_make_function(const Expr& e, std::span<const std::string> names) {
  std::vector<std::string> free;
  expr_free_symbols(e, free);
  for (const std::string& s : free) {
    if (std::find(names.begin(), names.end(), s) == names.end()) return value_error("unexpected variable " + s);
  }
  if (auto special = expr_special_value(e)) return value_error("cannot evaluate " + *special);
  std::vector<std::string> copy(names.begin(), names.end());
  auto* fn = new ExprFunction(e, copy, working_precision());
  Value v = value_new_callable(fn);
  auto& entries = registry();
  // Dead entries are swept before the size is compared with the limit, so they don't take places
  // from live functions. The sweep makes each construction linear in the registry size.
  std::erase_if(entries, [](const RegistryEntry& x) { return !x.live(); });
  if (entries.size() < EXPR_FUNCTION_REGISTRY_LIMIT) entries.emplace_back(e, std::move(copy), fn, fn->liveness);
  return v;
}

std::optional<std::pair<Expr, std::vector<std::string>>> sym_function_expr(const Value& f) {
  if (!f.is(ValueKind::Function)) return std::nullopt;
  const PyCallable* target = &f.callable();
  for (const RegistryEntry& x : registry()) {
    // Liveness is tested along with the address because a new callable may be allocated where a
    // dead one stood; the address alone could then return the wrong expression.
    if (x.live() && x.function == target) return std::make_pair(x.expression, x.names);
  }
  return std::nullopt;
}

std::size_t expr_function_registry_size() { return registry().size(); }

std::optional<double> next_arg_f64(ArgCursor& c) {
  if (c.next >= c.args.size()) return std::nullopt;
  // The cursor moves on even when the conversion fails, so a caller has to stop at the first empty
  // result and look at the error.
  PyRes<double> x = value_to_f64(c.args[c.next++]);
  if (!x.ok()) {
    c.error = std::move(x).error();
    return std::nullopt;
  }
  return x.value();
}

std::optional<MpFloat> next_arg_bigfloat(ArgCursor& c) {
  if (c.next >= c.args.size()) return std::nullopt;
  auto x = value_to_bigfloat(c.args[c.next++]);
  if (!x) {
    c.error = type_error("a number is required");
    return std::nullopt;
  }
  return x;
}
