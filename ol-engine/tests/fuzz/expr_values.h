// Whether an expression and another made from its printed text have one value: told exactly where
// it can be (canonical forms, exact values at points), by doubles only where they carry digits.
// Used by the fuzz targets' expression checks (expr_checks.h) and tested on its own.
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "num.h"
#include "sym/eval.h"
#include "sym/expr.h"

// Values of x, y, z and t at which an expression and its read-back text are compared (each double
// is also an exact rational, its binary value).
inline constexpr double kExprCheckPoints[2][4] = {{0.5, 1.25, -0.75, 2.0}, {-1.5, 0.3, 2.2, -0.4}};

inline SymbolLookup expr_check_point(int k) {
  return [k](std::string_view n) -> std::optional<double> {
    return kExprCheckPoints[k][n == "x" ? 0 : n == "y" ? 1 : n == "z" ? 2 : 3];
  };
}

// The expression at check point k, exactly: x, y, z and t replaced by the point's values as
// rationals, which the canonical construction reduces to a number, or to functions and powers of
// numbers.
inline Expr expr_at_check_point(const Expr& e, int k) {
  SubstPairs at;
  const char* names[] = {"x", "y", "z", "t"};
  for (int s = 0; s < 4; ++s) at.emplace_back(names[s], expr_number(Rational(kExprCheckPoints[k][s])));
  return expr_substitute(e, at);
}

// Whether every argument of a periodic function (sin, cos, tan, sec, csc, cot) in e has a value
// of at most 2^53 at check point k. Beyond it a double has no digit after the point, and a sine of
// it no significant digit: two forms of one value may give any two results there.
inline bool periodic_arguments_carry_digits(const Expr& e, int k) {
  switch (e.kind()) {
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& x : e.items())
        if (!periodic_arguments_carry_digits(x, k)) return false;
      return true;
    case ExprKind::Pow:
      return periodic_arguments_carry_digits(e.base(), k) && periodic_arguments_carry_digits(e.exponent(), k);
    case ExprKind::Func: {
      if (!periodic_arguments_carry_digits(e.arg(), k)) return false;
      const ExprFuncKind f = e.func();
      if (f != ExprFuncKind::Sin && f != ExprFuncKind::Cos && f != ExprFuncKind::Tan && f != ExprFuncKind::Sec &&
          f != ExprFuncKind::Csc && f != ExprFuncKind::Cot)
        return true;
      const std::optional<double> a = expr_eval_f64(e.arg(), expr_check_point(k));
      return !a || std::fabs(*a) <= 9007199254740992.0;  // 2^53
    }
    default: return true;
  }
}

// How an expression and another made from its printed text differ in value, or none where they
// do not, or where that cannot be told. Equal where it can be told exactly: the same canonical
// form, or the same exact value at a check point (where the canonical construction reduces both
// to one form; or to two rational numbers, which then differ). Elsewhere the doubles are compared
// (relative 1e-6), at a point where they carry digits.
inline std::optional<std::string> read_back_difference(const Expr& e, const Expr& back) {
  if (expr_eq(back, e)) return std::nullopt;
  for (int k = 0; k < 2; ++k) {
    const Expr exact_a = expr_at_check_point(e, k), exact_b = expr_at_check_point(back, k);
    if (expr_eq(exact_a, exact_b)) continue;
    if (exact_a.is(ExprKind::Number) && exact_b.is(ExprKind::Number))
      return expr_to_text(exact_a) + " and " + expr_to_text(exact_b);
    if (!periodic_arguments_carry_digits(e, k) || !periodic_arguments_carry_digits(back, k)) continue;
    const std::optional<double> a = expr_eval_f64(e, expr_check_point(k)), b = expr_eval_f64(back, expr_check_point(k));
    if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) continue;
    const double scale = std::max({1.0, std::fabs(*a), std::fabs(*b)});
    if (std::fabs(*a - *b) > 1e-6 * scale) return format_sig(*a, 17) + " and " + format_sig(*b, 17);
  }
  return std::nullopt;
}
