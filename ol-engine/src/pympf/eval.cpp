/*
 * Evaluates a symbolic expression tree to a multi-precision number, or to a failure code that
 * passes up unchanged from the first subexpression that fails. The evaluator walks the tree
 * recursively, taking symbols from the parallel names and args spans and sending function nodes
 * through mpf_func_eval. Two precisions are in play: p governs numeric literals, while operations
 * and constants use the thread's working precision, read once when the evaluator is built. A
 * caller must therefore set the working precision before calling mpf_eval_expr.
 */
#include "pympf/eval.h"

#include <climits>
#include <cmath>

#include "pympf/kernels.h"

MpFloat mpf_from_integer(const mpz_class& n, std::uint64_t bits) {
  // Taking at least 64 bits leaves no 64-bit integer in need of rounding, so the result can be
  // wider than asked: 53 requested bits still give 64.
  if (mpz_fits_i64(n)) return MpFloat::from_i64(mpz_to_i64(n), std::max<std::uint64_t>(64, bits));
  // Correctly rounded, as reading its decimal text would be.
  MpFloat r(bits);
  mpfr_set_z(r.raw(), n.get_mpz_t(), MPFR_RNDN);
  return r;
}

MpFloat mpf_pow_cached(const MpFloat& b, const MpFloat& y, std::uint64_t bits) {
  MpFloat r(bits);
  // Never read; it is held for its lifetime, which spans the MPFR call below.
  MpConstants borrow;
  mpfr_pow(r.raw(), b.raw(), y.raw(), MPFR_RNDN);
  return r;
}

namespace {

using Result = std::variant<MpFloat, EvalFailure>;

// The facility's function at `bits`, with the constants borrowed.
MpFloat apply(int (*fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const MpFloat& x, std::uint64_t bits) {
  MpFloat r(bits);
  MpConstants borrow;
  fn(r.raw(), x.raw(), MPFR_RNDN);
  return r;
}

MpFloat reciprocal(const MpFloat& x, std::uint64_t bits) {
  MpFloat r(bits);
  mpfr_ui_div(r.raw(), 1, x.raw(), MPFR_RNDN);
  return r;
}

// A NaN may carry a sign bit that means nothing, so it never counts as negative.
bool negative_sign(const MpFloat& x) { return !x.is_nan() && x.negative(); }

}  // namespace

Result mpf_func_eval(ExprFuncKind kind, const MpFloat& x, std::uint64_t bits) {
  switch (kind) {
    case ExprFuncKind::Sin: return mpf_sin(x, bits);
    case ExprFuncKind::Cos: return mpf_cos(x, bits);
    case ExprFuncKind::Tan: return apply(mpfr_tan, x, bits);
    case ExprFuncKind::Atan: return apply(mpfr_atan, x, bits);
    case ExprFuncKind::Sinh: return apply(mpfr_sinh, x, bits);
    case ExprFuncKind::Cosh: return apply(mpfr_cosh, x, bits);
    case ExprFuncKind::Tanh: return apply(mpfr_tanh, x, bits);
    case ExprFuncKind::Sec: return reciprocal(mpf_cos(x, bits), bits);
    case ExprFuncKind::Csc:
    case ExprFuncKind::Cot: {
      MpFloat s = mpf_sin(x, bits);
      // Both functions divide by the sine, so x = 0 fails here before any division.
      if (s.is_finite() && s.is_zero()) return EvalFailure::ZeroDivision;
      if (kind == ExprFuncKind::Csc) return reciprocal(s, bits);
      MpFloat c = mpf_cos(x, bits);
      mpfr_div(c.raw(), c.raw(), s.raw(), MPFR_RNDN);
      return c;
    }
    case ExprFuncKind::Asin:
    case ExprFuncKind::Acos:
      // Rejects infinities as well. A NaN compares false and goes on to the next test.
      if (std::fabs(mpf_to_f64(x)) > 1.0) return EvalFailure::NotReal;
      if (x.is_nan()) return MpFloat(bits);
      return apply(kind == ExprFuncKind::Asin ? mpfr_asin : mpfr_acos, x, bits);
    case ExprFuncKind::Exp: return mpf_exp(x, bits);
    case ExprFuncKind::Log:
      // The order matters: NaN is taken out first, then the sign test turns minus infinity into
      // NotReal, so the infinity test below sees only the positive one. Zero gives minus infinity,
      // not a failure.
      if (x.is_nan()) return MpFloat(bits);
      if (negative_sign(x)) return EvalFailure::NotReal;
      if (x.is_inf()) return MpFloat::inf(false, bits);
      if (x.is_zero()) return MpFloat::inf(true, bits);
      return apply(mpfr_log, x, bits);
    case ExprFuncKind::Abs:
      if (x.is_nan()) return MpFloat(bits);
      if (x.is_inf()) return MpFloat::inf(false, bits);
      // Keeps x's own precision rather than `bits`; the evaluator rounds the result afterwards.
      return mpf_abs(x);
  }
  return EvalFailure::Undefined;
}

namespace {

class Evaluator {
 public:
  Evaluator(std::span<const std::string> names, std::span<const MpFloat> args, std::uint64_t p)
      : names_(names), args_(args), p_(std::max<std::uint64_t>(1, p)), z_(working_precision()) {}

  Result eval(const Expr& e) {
    switch (e.kind()) {
      case ExprKind::Number: return number(e.number());
      case ExprKind::Pi: return mpf_round(mpf_pi(z_), z_);
      case ExprKind::E: return mpf_round(mpf_e(z_), z_);
      case ExprKind::Symbol: return symbol(e.name());
      case ExprKind::Add:
      case ExprKind::Mul: return fold(e.items(), e.is(ExprKind::Add));
      case ExprKind::Pow: return power(e.base(), e.exponent());
      case ExprKind::Func: {
        Result x = eval(e.arg());
        if (failed(x)) return x;
        Result r = mpf_func_eval(e.func(), num(x), z_);
        if (failed(r)) return r;
        return mpf_round(std::move(std::get<MpFloat>(r)), z_);
      }
      case ExprKind::ComplexInfinity:
      case ExprKind::NaN: return EvalFailure::Undefined;
    }
    return EvalFailure::Undefined;
  }

 private:
  static bool failed(const Result& r) { return std::holds_alternative<EvalFailure>(r); }
  static const MpFloat& num(const Result& r) { return std::get<MpFloat>(r); }

  MpFloat number(const Rational& q) {
    // The numerator is rounded to p_ before the division, and the quotient gets 64 guard bits
    // before its own rounding. With p_ = 53, 1/3 is divided at 117 bits and then cut to 53.
    MpFloat n = mpf_round(mpf_from_integer(q.get_num(), z_), p_);
    if (q.get_den() == 1) return n;
    MpFloat d = mpf_from_integer(q.get_den(), z_);
    MpFloat r(p_ + 64);
    mpfr_div(r.raw(), n.raw(), d.raw(), MPFR_RNDN);
    return mpf_round(std::move(r), p_);
  }

  Result symbol(const std::string& name) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      // The first matching name wins. A name without an argument fails like an unknown one, and a
      // found value is returned at the precision it came with.
      if (names_[i] == name) {
        if (i >= args_.size()) return EvalFailure::Undefined;
        return args_[i];
      }
    }
    return EvalFailure::Undefined;
  }

  // Works left to right and rounds after every step, so the order of items can affect the last
  // bits. The list must not be empty, since items[0] is read unconditionally. No term is skipped:
  // a zero factor does not hide a later failure.
  Result fold(const std::vector<Expr>& items, bool add) {
    Result acc = eval(items[0]);
    if (failed(acc)) return acc;
    MpFloat sum = std::move(std::get<MpFloat>(acc));
    for (std::size_t i = 1; i < items.size(); ++i) {
      Result t = eval(items[i]);
      if (failed(t)) return t;
      MpFloat r(z_);
      (add ? mpfr_add : mpfr_mul)(r.raw(), sum.raw(), num(t).raw(), MPFR_RNDN);
      sum = mpf_round(std::move(r), z_);
    }
    return sum;
  }

  // base^k for a 64-bit integer k.
  Result integer_power(const MpFloat& base, std::int64_t k) {
    if (base.is_finite() && base.is_zero() && k < 0) return EvalFailure::ZeroDivision;
    // Negating in unsigned arithmetic keeps INT64_MIN defined, giving 2^63.
    const std::uint64_t mag = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
    MpFloat P(z_);
    mpfr_pow_ui(P.raw(), base.raw(), mag, MPFR_RNDN);
    P = mpf_round(std::move(P), z_);
    if (k >= 0) return P;
    // Negative powers invert the rounded positive one: 2^-3 becomes 8, then 1/8.
    return mpf_round(reciprocal(P, z_), z_);
  }

  Result power(const Expr& be, const Expr& ee) {
    Result b = eval(be);
    if (failed(b)) return b;
    const MpFloat& base = num(b);
    // Literal exponents are examined as exact rationals, before any rounding. Integers go to
    // integer_power, or fail with Overflow beyond 64 bits whatever the base; 1/2 becomes a square
    // root. Others, such as 1/3, are evaluated to a rounded number below.
    if (ee.is(ExprKind::Number)) {
      const Rational& q = ee.number();
      if (q.get_den() == 1) {
        if (!mpz_fits_i64(q.get_num())) return EvalFailure::Overflow;
        return integer_power(base, mpz_to_i64(q.get_num()));
      }
      if (q.get_num() == 1 && q.get_den() == 2) {
        if (negative_sign(base)) return EvalFailure::NotReal;
        MpFloat r(z_);
        mpfr_sqrt(r.raw(), base.raw(), MPFR_RNDN);
        return mpf_round(std::move(r), z_);
      }
    }
    Result yr = eval(ee);
    if (failed(yr)) return yr;
    const MpFloat& y = num(yr);
    // Zero to a negative power fails, zero to the zero is 1, and the remaining exponents, NaN
    // included, give zero.
    if (base.is_finite() && base.is_zero()) {
      if (y.is_inf() && y.negative()) return EvalFailure::ZeroDivision;
      if (y.is_finite() && !y.is_zero() && y.negative()) return EvalFailure::ZeroDivision;
      if (y.is_finite() && y.is_zero()) return MpFloat::from_i64(1, z_);
      return MpFloat::zero(z_);
    }
    if (negative_sign(base)) {
      // A negative base has a real power only for an integral exponent, so (-8)^(1/3) is NotReal.
      if (!y.is_finite() || !mpfr_integer_p(y.raw())) return EvalFailure::NotReal;
      const double yd = mpf_to_f64(y);
      std::int64_t k;
      // Converting a double outside the int64 range is undefined, hence the limits. 2^63 is
      // already too large, while -2^63 still fits, so the lower test is strict.
      if (yd >= 9223372036854775808.0) {
        k = INT64_MAX;
      } else if (yd < -9223372036854775808.0) {
        k = INT64_MIN;
      } else {
        k = static_cast<std::int64_t>(yd);
      }
      return integer_power(base, k);
    }
    return mpf_round(mpf_pow_cached(base, y, z_), z_);
  }

  std::span<const std::string> names_;
  std::span<const MpFloat> args_;
  std::uint64_t p_;
  std::uint64_t z_;
};

}  // namespace

// The spans are only borrowed for the duration of the call, and args[i] belongs to names[i].
std::variant<MpFloat, EvalFailure> mpf_eval_expr(const Expr& e, std::span<const std::string> names,
                                                 std::span<const MpFloat> args, std::uint64_t p) {
  return Evaluator(names, args, p).eval(e);
}
