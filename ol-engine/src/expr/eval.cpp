/*
 * Evaluates a formula tree by recursion and returns a complex double or the first error met.
 * eval_expr_complex handles each kind of node itself but passes function nodes to eval_func, which
 * calls back for the argument and then picks a kernel. Powers, and the square root inside asin and
 * acos, go through formula_complex_pow. Values with a zero imaginary part mostly take real library
 * routines, so real formulas stay exactly real. Nothing is stored between calls; the bindings are
 * only read.
 */
#include "expr/eval.h"

#include <cmath>

#include "num.h"

namespace {

using R = OrError<ComplexF64>;

R ok(ComplexF64 z) {
  R r;
  r.value = z;
  return r;
}

ComplexF64 real(double x) { return ComplexF64{x, 0.0}; }

// s / c by the textbook formula; used for tan and tanh, real arguments included.
ComplexF64 divide(ComplexF64 s, ComplexF64 c) {
  // For real operands this works out as s*c/(c*c), so the last bits can differ from a plain s/c.
  double d = c.re * c.re + c.im * c.im;
  return ComplexF64{(s.re * c.re + s.im * c.im) / d, (s.im * c.re - s.re * c.im) / d};
}

// (l1, l2) = log(i*z + sqrt(1 - z^2)), shared by asin and acos.
ComplexF64 asin_log(ComplexF64 z) {
  double x = z.re, y = z.im;
  ComplexF64 one_minus_sq;
  if (z.is_real()) {
    // For z = 2 this is -3, whose root is about 1.732i; the sum is then 3.732i and the logarithm
    // (1.317, pi/2).
    one_minus_sq = real(1.0 - x * x);
  } else {
    double t = 2.0 * x * y;
    // A zero product must give +0.0: atan2 takes -0.0 as the lower side of the cut and turns a
    // negative real part into angle -pi instead of pi.
    one_minus_sq = ComplexF64{1.0 - (x * x - y * y), t == 0 ? 0.0 : -t};
  }
  ComplexF64 s = formula_complex_pow(one_minus_sq, real(0.5));
  // i*z is (-y, x), hence the minus on the real part and the plus on the imaginary one.
  return complex_log(ComplexF64{s.re - y, s.im + x});
}

ComplexF64 complex_sinh(ComplexF64 z) {
  return ComplexF64{std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im)};
}

ComplexF64 complex_cosh(ComplexF64 z) {
  return ComplexF64{std::cosh(z.re) * std::cos(z.im), std::sinh(z.re) * std::sin(z.im)};
}

// Only the first argument is evaluated. The branch node of a two-argument LambertW is not looked
// at, because the function kind already carries the branch.
R eval_func(const FormulaExpr& e, const FormulaBindings& b) {
  const FormulaExpr* a = e.arg();
  if (!a) return R::fail("no argument for " + std::string(formula_func_name(e.func)));
  // log(a^b) with a positive real base is b*log(a): no huge or tiny power is formed.
  if (e.func == FormulaFuncKind::Log && a->kind == FormulaKind::Power) {
    R base = eval_expr_complex(a->base(), b);
    if (!base.ok()) return base;
    R exp = eval_expr_complex(a->exponent(), b);
    if (!exp.ok()) return exp;
    // 10^400 would overflow to infinity, but its logarithm comes out here as 400 * 2.302585 =
    // 921.03.
    if (base.value->is_real() && base.value->re > 0 && exp.value->is_real())
      return ok(real(exp.value->re * std::log(base.value->re)));
    // Other bases need the power formed first: log((-1)^2) is 0, while 2*log(-1) would be 2*pi*i.
    return ok(complex_log(formula_complex_pow(*base.value, *exp.value)));
  }
  R arg = eval_expr_complex(*a, b);
  if (!arg.ok()) return arg;
  ComplexF64 z = *arg.value;
  double x = z.re, y = z.im;
  switch (e.func) {
    case FormulaFuncKind::Sin: return ok(complex_sin(z));
    case FormulaFuncKind::Cos: return ok(complex_cos(z));
    case FormulaFuncKind::Tan: return ok(divide(complex_sin(z), complex_cos(z)));
    case FormulaFuncKind::Asin: return ok(complex_asin(z));
    case FormulaFuncKind::Acos: return ok(complex_acos(z));
    case FormulaFuncKind::Atan:
      if (!z.is_real()) return R::fail("complex atan");
      return ok(real(std::atan(x)));
    case FormulaFuncKind::Exp: return ok(complex_exp(z));
    case FormulaFuncKind::Expm1: {
      // expm1 keeps the digits of a small argument: 1e-20 stays 1e-20, where exp(x) - 1 would
      // round to 0.
      if (z.is_real()) return ok(real(std::expm1(x)));
      ComplexF64 w = complex_exp(z);
      return ok(ComplexF64{w.re - 1.0, w.im});
    }
    case FormulaFuncKind::Log: return ok(complex_log(z));
    case FormulaFuncKind::Log1p:
      // At or below -1 the complex logarithm takes over, so x = -3 gives log(-2) = (0.693, pi) and
      // x = -1 gives minus infinity.
      if (z.is_real() && x > -1.0) return ok(real(math_log1p(x)));
      return ok(complex_log(ComplexF64{1.0 + x, y}));
    case FormulaFuncKind::Abs: return ok(real(std::hypot(x, y)));
    // A complex argument is evaluated in complex arithmetic, as for sin and cos.
    case FormulaFuncKind::Sinh: return ok(z.is_real() ? real(std::sinh(x)) : complex_sinh(z));
    case FormulaFuncKind::Cosh: return ok(z.is_real() ? real(std::cosh(x)) : complex_cosh(z));
    case FormulaFuncKind::Tanh: return ok(z.is_real() ? real(std::tanh(x)) : divide(complex_sinh(z), complex_cosh(z)));
    case FormulaFuncKind::LambertW:
    case FormulaFuncKind::LambertWLower: {
      // A small imaginary part is dropped as rounding residue: up to 1e-12, or 1e-12 times |x|
      // once |x| exceeds 1.
      if (std::fabs(y) > std::fmax(std::fabs(x), 1.0) * 1e-12) return R::fail("LambertW of a complex number");
      auto w = lambert_w(x, e.func == FormulaFuncKind::LambertWLower);
      if (!w.ok()) return R::fail(std::move(w.error));
      return ok(real(*w.value));
    }
  }
  return R::fail("no argument for " + std::string(formula_func_name(e.func)));
}

}  // namespace

ComplexF64 complex_exp(ComplexF64 z) {
  double e = std::exp(z.re);
  // Beyond saving work, this avoids infinity times sin(0), which would make the imaginary part NaN
  // once exp overflows.
  if (z.is_real()) return real(e);
  return ComplexF64{e * std::cos(z.im), e * std::sin(z.im)};
}

// Principal value: log(-1) is (0, pi), and zero gives a real part of minus infinity rather than an
// error.
ComplexF64 complex_log(ComplexF64 z) {
  if (z.re > 0 && z.is_real()) return real(std::log(z.re));
  return ComplexF64{std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re)};
}

ComplexF64 complex_sin(ComplexF64 z) {
  if (z.is_real()) return real(std::sin(z.re));
  return ComplexF64{std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
}

ComplexF64 complex_cos(ComplexF64 z) {
  // For z = 2 the general formula would give an imaginary part of -0.0, and a later complex_log of
  // that negative cosine would answer -pi instead of pi.
  if (z.is_real()) return real(std::cos(z.re));
  return ComplexF64{std::cos(z.re) * std::cosh(z.im), -(std::sin(z.re) * std::sinh(z.im))};
}

ComplexF64 formula_complex_pow(ComplexF64 base, ComplexF64 exponent) {
  double a = base.re, b = base.im, c = exponent.re, d = exponent.im;
  const double inf = HUGE_VAL;
  if (b == 0 && d == 0) {
    // A negative base stays real only with a whole exponent, as in (-2)^3 = -8; 0^0 also lands
    // here and gives 1.
    if (a > 0 || c == std::trunc(c)) return real(std::pow(a, c));
    if (a == 0) return real(c > 0 ? 0.0 : inf);
  } else if (b == 0) {
    // A zero base must be settled before the logarithm below, which would be minus infinity.
    if (a == 0) return real(c > 0 ? 0.0 : std::nan(""));
  }
  // General case exp(exponent * log(base)): for (-4)^0.5 the logarithm is (1.386, pi), half of it
  // (0.693, pi/2), and the result about 2i.
  ComplexF64 l = complex_log(base);
  if (d == 0 && l.im == 0) return real(std::exp(c * l.re));
  return complex_exp(ComplexF64{c * l.re - d * l.im, d * l.re + c * l.im});
}

ComplexF64 complex_asin(ComplexF64 z) {
  if (z.is_real() && std::fabs(z.re) <= 1) return real(std::asin(z.re));
  ComplexF64 l = asin_log(z);
  // This is -i times the logarithm; for z = 2 it gives (pi/2, -1.317).
  return ComplexF64{l.im, -l.re};
}

ComplexF64 complex_acos(ComplexF64 z) {
  if (z.is_real() && std::fabs(z.re) <= 1) return real(std::acos(z.re));
  ComplexF64 l = asin_log(z);
  // pi/2 minus the asin value, so both functions stay on matching branches.
  return ComplexF64{1.5707963267948966 - l.im, l.re};
}

// Picks a starting value by region, then refines it with Halley's iteration. The range checks come
// first because the logarithms and the square root below rely on them.
OrError<double> lambert_w(double x, bool lower) {
  using W = OrError<double>;
  auto value = [](double w) {
    W r;
    r.value = w;
    return r;
  };
  if (std::isnan(x)) return W::fail("LambertW of NaN");
  // h = 1 + e*x with e split into a high and a low part, accurate next to x = -1/e.
  double h = 1.4456468917292502e-16 * x + (2.718281828459045 * x + 1.0);
  if (h < 0) {
    // A slightly negative h is rounding at the branch point itself, where both branches equal -1.
    if (h >= -1.7763568394002505e-15) return value(-1.0);
    return W::fail("LambertW below -1/e has no real value");
  }
  if (lower && x >= 0) return W::fail("the lower branch of LambertW is real only for -1/e <= x < 0");
  if (x == 0) return value(0.0);
  // Only plus infinity gets here; minus infinity has already failed the h test.
  if (std::isinf(x)) return value(x);
  double p = std::sqrt(2.0 * h);
  double sp = lower ? -p : p;
  double w;
  if (p < 0.5) {
    // Series about the branch point, in p = sqrt(2(1 + e x)).
    w = -1.0 + sp - sp * sp / 3.0 + 0.1527777777777778 * (sp * sp * sp) - 0.07962962962962963 * (sp * sp * sp * sp);
    // The next series term is of order p^5, below 1e-15 here, and stopping now avoids dividing by
    // a w + 1 close to zero.
    if (p < 0.001) return value(w);
  } else if (lower) {
    // For x = -0.1, L1 = -2.303 and L2 = 0.834 give a start of -3.499; the root is near -3.577.
    double L1 = std::log(-x), L2 = std::log(-L1);
    w = (L1 - L2) + L2 / L1;
  } else if (x < 3) {
    w = std::log(1.0 + x);
  } else {
    double L1 = std::log(x), L2 = std::log(L1);
    w = (L1 - L2) + L2 / L1;
  }
  // Halley's iteration on w*exp(w) - x.
  for (int i = 0; i < 64; ++i) {
    double ew = std::exp(w);
    double f = w * ew - x;
    double d = ew * (w + 1.0) - (w + 2.0) * f / (2.0 * (w + 1.0));
    // Leaving the loop is not yet a failure: the residual test after it can still accept w.
    if (d == 0 || !std::isfinite(d)) break;
    double step = f / d;
    w = w - step;
    if (std::fabs(step) <= (std::fabs(w) + 1.0) * 8.881784197001252e-16) return value(w);
  }
  if (std::isfinite(w) && std::fabs(std::exp(w) * w - x) <= std::fmax(std::fabs(x), 1e-300) * 1e-13) return value(w);
  return W::fail("LambertW did not converge");
}

// Children are evaluated left to right, so the leftmost failing one decides the error. An empty
// sum is 0 and an empty product 1.
OrError<ComplexF64> eval_expr_complex(const FormulaExpr& e, const FormulaBindings& b) {
  switch (e.kind) {
    case FormulaKind::Number: return ok(real(e.x));
    case FormulaKind::Ratio: return ok(real(e.p() / e.q()));
    case FormulaKind::Complex: return ok(ComplexF64{e.x, e.y});
    case FormulaKind::Symbol: {
      auto it = b.find(e.name);
      if (it == b.end()) return R::fail("no value for " + e.name);
      return ok(real(it->second));
    }
    case FormulaKind::Sum: {
      ComplexF64 acc{0.0, 0.0};
      for (const FormulaExpr& t : e.items) {
        R v = eval_expr_complex(t, b);
        if (!v.ok()) return v;
        acc = ComplexF64{acc.re + v.value->re, acc.im + v.value->im};
      }
      return ok(acc);
    }
    case FormulaKind::Product: {
      ComplexF64 acc{1.0, 0.0};
      for (const FormulaExpr& f : e.items) {
        R v = eval_expr_complex(f, b);
        if (!v.ok()) return v;
        ComplexF64 z = *v.value;
        // The real shortcut keeps an infinite factor from meeting a zero imaginary part, which
        // would yield NaN.
        if (acc.is_real() && z.is_real()) {
          acc = real(acc.re * z.re);
        } else {
          acc = ComplexF64{acc.re * z.re - acc.im * z.im, acc.re * z.im + acc.im * z.re};
        }
      }
      return ok(acc);
    }
    case FormulaKind::Power: {
      const FormulaExpr& ex = e.exponent();
      // Only a literal ratio of 1/3 or -1/3 counts. One third is not exact in binary, so pow(64,
      // 1/3) can fall just short of 4 where cbrt gives 4.
      bool cube_root = ex.kind == FormulaKind::Ratio && ex.q() == 3 && (ex.p() == 1 || ex.p() == -1);
      R base = eval_expr_complex(e.base(), b);
      if (!base.ok()) return base;
      if (cube_root) {
        ComplexF64 z = *base.value;
        if (z.is_real() && z.re >= 0) return ok(real(ex.p() == 1 ? std::cbrt(z.re) : 1.0 / std::cbrt(z.re)));
        // A negative base gets the principal root: -8 gives (1, 1.732), not -2.
        return ok(formula_complex_pow(z, real(ex.p() / ex.q())));
      }
      R exp = eval_expr_complex(ex, b);
      if (!exp.ok()) return exp;
      return ok(formula_complex_pow(*base.value, *exp.value));
    }
    case FormulaKind::Func: return eval_func(e, b);
  }
  return R::fail("no argument");
}
