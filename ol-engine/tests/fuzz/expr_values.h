// Whether an expression and another made from its printed text have one value: told exactly where
// it can be (canonical forms, exact values at points), elsewhere by multi-precision values that are
// known to carry their digits. Used by the fuzz targets' expression checks (expr_checks.h) and
// tested on its own.
#pragma once
#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pympf/eval.h"
#include "pympf/mpf.h"
#include "sym/expr.h"

// Values of x, y, z and t at which an expression and its read-back text are compared (each double
// is also an exact rational, its binary value).
inline constexpr double kExprCheckPoints[2][4] = {{0.5, 1.25, -0.75, 2.0}, {-1.5, 0.3, 2.2, -0.4}};

// The expression at check point k, exactly: x, y, z and t replaced by the point's values as
// rationals, which the canonical construction reduces to a number, or to functions and powers of
// numbers.
inline Expr expr_at_check_point(const Expr& e, int k) {
  SubstPairs at;
  const char* names[] = {"x", "y", "z", "t"};
  for (int s = 0; s < 4; ++s) at.emplace_back(names[s], expr_number(Rational(kExprCheckPoints[k][s])));
  return expr_substitute(e, at);
}

// The largest periodic argument an expression may have for its value to be told (2^4096), and the
// most bits an evaluation runs at.
inline constexpr std::int64_t kMostPeriodicArgumentBits = 4096;
inline constexpr std::uint64_t kMostValueBits = 16384;

// e at check point k, evaluated with every operation at `bits` bits; none where it has no finite
// value.
inline std::optional<MpFloat> expr_value_at_bits(const Expr& e, int k, std::uint64_t bits) {
  static const std::string names[] = {"x", "y", "z", "t"};
  std::vector<MpFloat> at;
  for (double v : kExprCheckPoints[k]) at.push_back(MpFloat::from_f64(v, bits));
  PrecisionScope scope;
  working_precision() = bits;
  auto r = mpf_eval_expr(e, names, at, bits);
  if (r.index() != 0 || !std::get<0>(r).is_finite()) return std::nullopt;
  return std::get<0>(std::move(r));
}

// Raises `largest` to the binary exponent of every argument of a periodic function (sin, cos, tan,
// sec, csc, cot) in e at check point k, the nested ones included, as 64-bit values give it: a sine
// of 2^n needs n bits before the point and as many after it as the sine is to have. False once one
// is beyond 2^kMostPeriodicArgumentBits, where no evaluation runs, or has no value: the arguments
// are looked at from the inside out, so that no sine of a larger one is ever computed.
inline bool periodic_arguments_bounded(const Expr& e, int k, std::int64_t& largest) {
  switch (e.kind()) {
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& x : e.items())
        if (!periodic_arguments_bounded(x, k, largest)) return false;
      return true;
    case ExprKind::Pow:
      return periodic_arguments_bounded(e.base(), k, largest) && periodic_arguments_bounded(e.exponent(), k, largest);
    case ExprKind::Func: {
      if (!periodic_arguments_bounded(e.arg(), k, largest)) return false;
      const ExprFuncKind f = e.func();
      if (f != ExprFuncKind::Sin && f != ExprFuncKind::Cos && f != ExprFuncKind::Tan && f != ExprFuncKind::Sec &&
          f != ExprFuncKind::Csc && f != ExprFuncKind::Cot)
        return true;
      // An argument without a finite value at 64 bits tells nothing of its size (and the whole
      // then has none either, but for a value that only rounding takes out of a domain).
      const std::optional<MpFloat> a = expr_value_at_bits(e.arg(), k, 64);
      if (!a) return false;
      largest = std::max(largest, a->exponent());
      return largest <= kMostPeriodicArgumentBits;
    }
    default: return true;
  }
}

// Whether |a - b| <= 2^-bits * max(1, |a|, |b|).
inline bool mp_values_agree(const MpFloat& a, const MpFloat& b, long bits) {
  MpFloat d(std::max(a.precision(), b.precision()) + 1);
  mpfr_sub(d.raw(), a.raw(), b.raw(), MPFR_RNDN);
  MpFloat scale = MpFloat::from_i64(1, 64);
  for (const MpFloat* v : {&a, &b})
    if (mpfr_cmpabs(v->raw(), scale.raw()) > 0) scale = mpf_abs(*v);
  mpfr_mul_2si(scale.raw(), scale.raw(), -bits, MPFR_RNDN);
  return mpfr_cmpabs(d.raw(), scale.raw()) <= 0;
}

// The value of e at check point k, correct to about 2^-100 of max(1, |value|); none where that
// cannot be had. The first evaluation gives the largest periodic argument 128 bits after its point;
// the precision then doubles until two evaluations in a row agree to 2^-100 (which also covers a
// value that a pole or a cancellation makes sensitive), at most kMostValueBits.
inline std::optional<MpFloat> expr_value_to_digits(const Expr& e, int k) {
  std::int64_t largest = 0;
  if (!periodic_arguments_bounded(e, k, largest)) return std::nullopt;
  std::uint64_t bits = 128 + static_cast<std::uint64_t>(largest);
  std::optional<MpFloat> before = expr_value_at_bits(e, k, bits);
  for (bits *= 2; before && bits <= kMostValueBits; bits *= 2) {
    std::optional<MpFloat> now = expr_value_at_bits(e, k, bits);
    if (!now) return std::nullopt;
    if (mp_values_agree(*before, *now, 100)) return now;
    before = std::move(now);
  }
  return std::nullopt;
}

inline std::string mp_value_text(const MpFloat& v) {
  char buf[64];
  mpfr_snprintf(buf, sizeof buf, "%.20Rg", v.raw());
  return buf;
}

// How an expression and another made from its printed text differ in value, or none where they
// do not, or where that cannot be told. Equal where it can be told exactly: the same canonical
// form, or the same exact value at a check point (where the canonical construction reduces both
// to one form; or to two rational numbers, which then differ). Elsewhere their multi-precision
// values at the point are compared, each correct to about 2^-100 (expr_value_to_digits), and
// differ beyond 2^-80 of max(1, |value|): a sine's argument of 10^15 or 10^24 keeps its digits
// there, and a difference in the 12th digit is far above the margin. A point where either has
// no such value tells nothing.
inline std::optional<std::string> read_back_difference(const Expr& e, const Expr& back) {
  if (expr_eq(back, e)) return std::nullopt;
  for (int k = 0; k < 2; ++k) {
    const Expr exact_a = expr_at_check_point(e, k), exact_b = expr_at_check_point(back, k);
    if (expr_eq(exact_a, exact_b)) continue;
    if (exact_a.is(ExprKind::Number) && exact_b.is(ExprKind::Number))
      return expr_to_text(exact_a) + " and " + expr_to_text(exact_b);
    const std::optional<MpFloat> a = expr_value_to_digits(e, k);
    if (!a) continue;
    const std::optional<MpFloat> b = expr_value_to_digits(back, k);
    if (b && !mp_values_agree(*a, *b, 80)) return mp_value_text(*a) + " and " + mp_value_text(*b);
  }
  return std::nullopt;
}
