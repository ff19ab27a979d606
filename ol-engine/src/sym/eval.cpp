/*
 * Walks an expression tree recursively and computes it as a double in two ways. The strict walk
 * (closed and its helpers) gives an empty optional at the first failure and rejects non-finite
 * results, apart from powers with an integer or one-half exponent. The IEEE walk (numeric and its
 * helpers) lets infinities and NaN flow on and names the cause through EvalFailure when it stops.
 * Both take children in stored order, which fixes the rounding, read symbols through the caller's
 * lookup, and share plain_func and powi_f64.
 */
#include "sym/eval.h"

#include <cmath>

#include "sym/expr.h"

namespace {

using Failure = EvalFailure;
using Num = std::variant<double, EvalFailure>;

bool finite(double x) { return std::isfinite(x); }

// The functions both evaluators compute without a test of their own.
std::optional<double> plain_func(ExprFuncKind k, double a) {
  switch (k) {
    case ExprFuncKind::Sin: return std::sin(a);
    case ExprFuncKind::Cos: return std::cos(a);
    case ExprFuncKind::Tan: return std::tan(a);
    case ExprFuncKind::Sec: return 1.0 / std::cos(a);
    case ExprFuncKind::Atan: return std::atan(a);
    case ExprFuncKind::Sinh: return std::sinh(a);
    case ExprFuncKind::Cosh: return std::cosh(a);
    case ExprFuncKind::Tanh: return std::tanh(a);
    case ExprFuncKind::Exp: return std::exp(a);
    case ExprFuncKind::Abs: return std::fabs(a);
    // Csc, cot, asin, acos and log end up here. Empty means that the caller's own switch must
    // handle the kind, not that evaluation failed.
    default: return std::nullopt;
  }
}

// ---- closed evaluation: every node finite ----------------------------------------------------

std::optional<double> closed(const Expr& e, const SymbolLookup& lookup);

std::optional<double> closed_pow(const Expr& e, const SymbolLookup& lookup) {
  auto b = closed(e.base(), lookup);
  if (!b) return std::nullopt;
  const Expr& x = e.exponent();
  if (expr_is_integer(x)) {
    const mpz_class& n = x.number().get_num();
    // Must come before get_si, which would silently cut a larger integer down to its low bits.
    if (!mpz_fits_sint_p(n.get_mpz_t())) return std::nullopt;
    const long k = n.get_si();
    // A zero base would give 1/0, and the infinity would leave through the path in closed that
    // skips the finiteness test.
    if (*b == 0.0 && k < 0) return std::nullopt;
    // The positive power is computed first and then inverted: 2**-3 becomes 1/8 = 0.125. If that
    // power overflows to infinity, the result is 0.
    if (k < 0) return 1.0 / powi_f64(*b, static_cast<std::uint64_t>(-k));
    return powi_f64(*b, static_cast<std::uint64_t>(k));  // taken as it comes, even infinite
  }
  if (x.is(ExprKind::Number) && x.number() == Rational(1, 2)) {
    // The base can still be infinite here when it is itself an integer power that overflowed; sqrt
    // passes the infinity on.
    if (*b < 0) return std::nullopt;
    return std::sqrt(*b);
  }
  auto y = closed(x, lookup);
  if (!y) return std::nullopt;
  // A negative base is accepted when the exponent's value is whole: with a symbol bound to 2.0,
  // (-3)**2.0 gives 9, while 2.5 fails.
  if (*b < 0 && !(*y == std::trunc(*y))) return std::nullopt;  // a NaN exponent is not an integer
  if (*b == 0.0 && *y < 0) return std::nullopt;
  return std::pow(*b, *y);
}

std::optional<double> closed_func(const Expr& e, const SymbolLookup& lookup) {
  auto a0 = closed(e.arg(), lookup);
  if (!a0) return std::nullopt;
  const double a = *a0;
  if (auto v = plain_func(e.func(), a)) return v;
  switch (e.func()) {
    // Poles need no test here: csc(0) and cot(0) divide by zero, and the finiteness test at the
    // end of closed rejects the infinity.
    case ExprFuncKind::Csc: return 1.0 / std::sin(a);
    case ExprFuncKind::Cot: return std::cos(a) / std::sin(a);
    case ExprFuncKind::Asin:
    case ExprFuncKind::Acos:
      if (std::fabs(a) > 1) return std::nullopt;
      return e.func() == ExprFuncKind::Asin ? std::asin(a) : std::acos(a);
    default:  // log
      if (a <= 0) return std::nullopt;
      return std::log(a);
  }
}

std::optional<double> closed(const Expr& e, const SymbolLookup& lookup) {
  std::optional<double> v;
  switch (e.kind()) {
    case ExprKind::Number: v = rational_to_f64(e.number()); break;
    case ExprKind::Pi: return 3.141592653589793;
    case ExprKind::E: return 2.718281828459045;
    case ExprKind::Symbol: v = lookup(e.name()); break;
    case ExprKind::Add: {
      double s = 0.0;
      for (const Expr& t : e.items()) {
        auto x = closed(t, lookup);
        if (!x) return std::nullopt;
        s = s + *x;
      }
      v = s;
      break;
    }
    case ExprKind::Mul: {
      double p = 1.0;
      for (const Expr& f : e.items()) {
        auto x = closed(f, lookup);
        if (!x) return std::nullopt;
        p = p * *x;
      }
      v = p;
      break;
    }
    case ExprKind::Pow:
      // An infinite power returned here still fails inside an enclosing sum, but atan of it is
      // finite and goes through.
      if (expr_is_integer(e.exponent()) || (e.exponent().is(ExprKind::Number) && e.exponent().number() == Rational(1, 2))) {
        return closed_pow(e, lookup);  // the two nodes exempt from the finiteness test
      }
      v = closed_pow(e, lookup);
      break;
    case ExprKind::Func: v = closed_func(e, lookup); break;
    case ExprKind::ComplexInfinity:
    case ExprKind::NaN: return std::nullopt;
  }
  // Cases that break out of the switch are tested here; cases that return directly bypass the
  // test.
  if (!v || !finite(*v)) return std::nullopt;
  return v;
}

// ---- numeric evaluation: IEEE values pass -----------------------------------------------------

Num numeric(const Expr& e, const SymbolLookup& lookup);

Num numeric_pow(const Expr& e, const SymbolLookup& lookup) {
  Num bv = numeric(e.base(), lookup);
  // Index 1 is the EvalFailure alternative. It is handed up unchanged, so the first failing child
  // in evaluation order decides the code.
  if (bv.index() == 1) return bv;
  const double b = std::get<0>(bv);
  const Expr& x = e.exponent();
  if (expr_is_integer(x) && mpz_fits_sint_p(x.number().get_num().get_mpz_t())) {
    const long k = x.number().get_num().get_si();
    // Also catches -0.0, which compares equal to 0.0.
    if (b == 0.0 && k < 0) return Failure::ZeroDivision;
    if (k < 0) return 1.0 / powi_f64(b, static_cast<std::uint64_t>(-k));
    return powi_f64(b, static_cast<std::uint64_t>(k));
  }
  if (x.is(ExprKind::Number) && x.number() == Rational(1, 2)) {
    if (b < 0) return Failure::NotReal;
    return std::sqrt(b);
  }
  // Any other exponent (an integer beyond 32 bits included) as a float.
  Num yv = numeric(x, lookup);
  if (yv.index() == 1) return yv;
  const double y = std::get<0>(yv);
  if (b == 0.0 && y < 0) return Failure::ZeroDivision;
  // NaN differs from its own trunc, so without the finite(y) test a NaN exponent on a negative
  // base would be reported as NotReal instead of reaching pow.
  if (finite(y) && std::trunc(y) != y && b < 0) return Failure::NotReal;
  return std::pow(b, y);
}

Num numeric_func(const Expr& e, const SymbolLookup& lookup) {
  Num av = numeric(e.arg(), lookup);
  if (av.index() == 1) return av;
  const double a = std::get<0>(av);
  if (auto v = plain_func(e.func(), a)) return *v;
  switch (e.func()) {
    case ExprFuncKind::Csc:
    case ExprFuncKind::Cot: {
      const double s = std::sin(a);
      // Only an exact zero counts as a pole. The sine of the double nearest pi is about 1.2e-16,
      // so csc there gives a value near 8.2e15, not a failure.
      if (s == 0.0) return Failure::ZeroDivision;
      return e.func() == ExprFuncKind::Csc ? 1.0 / s : std::cos(a) / s;
    }
    case ExprFuncKind::Asin:
    case ExprFuncKind::Acos:
      if (std::fabs(a) > 1) return Failure::NotReal;
      return e.func() == ExprFuncKind::Asin ? std::asin(a) : std::acos(a);
    default:  // log
      if (a < 0) return Failure::NotReal;
      // Unlike closed_func, which fails at zero, this keeps the IEEE limit of minus infinity.
      if (a == 0.0) return -HUGE_VAL;
      return std::log(a);
  }
}

Num numeric(const Expr& e, const SymbolLookup& lookup) {
  switch (e.kind()) {
    case ExprKind::Number: {
      const double x = rational_to_f64(e.number());
      return finite(x) ? x : NAN;  // beyond the float range the conversion has no result
    }
    case ExprKind::Pi: return 3.141592653589793;
    case ExprKind::E: return 2.718281828459045;
    case ExprKind::Symbol: {
      auto v = lookup(e.name());
      if (!v) return Failure::Undefined;
      return *v;
    }
    case ExprKind::Add: {
      double s = 0.0;
      bool first = true;
      for (const Expr& t : e.items()) {
        Num x = numeric(t, lookup);
        if (x.index() == 1) return x;
        // Starting from the first term keeps a negative zero: 0.0 + -0.0 is 0.0, while -0.0 taken
        // alone stays -0.0.
        s = first ? std::get<0>(x) : s + std::get<0>(x);
        first = false;
      }
      return s;
    }
    case ExprKind::Mul: {
      double p = 1.0;
      bool first = true;
      for (const Expr& f : e.items()) {
        Num x = numeric(f, lookup);
        if (x.index() == 1) return x;
        p = first ? std::get<0>(x) : p * std::get<0>(x);
        first = false;
      }
      return p;
    }
    case ExprKind::Pow: return numeric_pow(e, lookup);
    case ExprKind::Func: return numeric_func(e, lookup);
    case ExprKind::ComplexInfinity:
    case ExprKind::NaN: return Failure::Undefined;
  }
  return Failure::Undefined;
}

}  // namespace

// Reads n bit by bit from the low end. For b = 3, n = 5 (binary 101): r = 3, b = 9; then b = 81;
// then r = 3 * 81 = 243. With n = 0 the result is 1 for every base, NaN included.
double powi_f64(double b, std::uint64_t n) {
  double r = 1.0;
  while (n) {
    if (n & 1) r = r * b;
    n >>= 1;
    if (n) b = b * b;
  }
  return r;
}

const SymbolLookup& no_symbols() {
  // Each thread has its own function object, so the returned reference must not be used after the
  // calling thread ends.
  thread_local const SymbolLookup none = [](std::string_view) -> std::optional<double> { return std::nullopt; };
  return none;
}

std::optional<double> expr_eval_f64(const Expr& e, const SymbolLookup& lookup) { return closed(e, lookup); }

std::variant<double, EvalFailure> sym_eval_numeric(const Expr& e, const SymbolLookup& lookup) { return numeric(e, lookup); }

PyErr eval_error_to_pyerr(EvalFailure f) {
  switch (f) {
    case EvalFailure::ZeroDivision: return zero_division_error();
    case EvalFailure::Overflow: return value_error("the expression is not defined there (OverflowError)");
    case EvalFailure::Undefined: return value_error("the expression is not defined there (ValueError)");
    case EvalFailure::NotReal: return value_error("the expression is not real there");
  }
  return value_error("the expression is not defined there (ValueError)");
}

std::vector<Value> floats_to_values(std::vector<double> v) {
  std::vector<Value> out;
  out.reserve(v.size());
  for (double x : v) out.push_back(value_float(x));
  return out;
}
