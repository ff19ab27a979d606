/*
 * Evaluates formula trees in double precision together with a first-order bound on the error of
 * the result, and finds magnitude and sign when the value itself leaves the double range.
 * eval_expr works from the leaves up: each node turns its children's values and bounds into its
 * own and adds a rounding allowance, and the first failing child ends the evaluation. The
 * reliability tests judge a value by that bound, falling back on terms and factors where a whole
 * sum or product is out of range. Magnitudes are base-10 logarithms and say nothing of sign, which
 * formula_sign finds separately. No state is kept between calls; a result depends on the tree and
 * the bindings passed in.
 */
#include "expr/bounds.h"

#include <cmath>

#include "num.h"

namespace {

using R = OrError<BoundedValue>;

constexpr double kU = 2.220446049250313e-16;            // 2^-52, per node
constexpr double kFuncU = 4.440892098500626e-16;        // 2^-51, per function value
// The reciprocal of this floor, about 4.5e307, is still finite, so a zero argument error times the
// factor gives 0 and not NaN.
constexpr double kTiny = 2.2250738585072014e-308;       // floor of denominators
constexpr double kTwoE = 5.43656365691809;              // 2e, Lambert W cap
constexpr double kLn10 = 2.302585092994046;

R ok(ComplexF64 v, double bound) {
  R r;
  r.value = BoundedValue{v, bound};
  return r;
}

double modulus(ComplexF64 z) { return std::hypot(z.re, z.im); }

// Guards sign_of, which answers -1 for anything not above zero, so a zero or NaN must be turned
// away here first.
bool real_finite_nonzero(const OrError<ComplexF64>& v) {
  return v.ok() && v.value->im == 0 && std::isfinite(v.value->re) && v.value->re != 0;
}

std::optional<double> sign_of(double x) { return x > 0 ? 1.0 : -1.0; }

// Carries the argument's error through the function as |f'| times that error, then adds the
// rounding of the function itself. The argument is evaluated on its own for its bound, while the
// value comes from evaluating the whole node.
R bound_func(const FormulaExpr& e, const FormulaBindings& b) {
  const FormulaExpr* arg = e.arg();
  if (!arg) return R::fail("no argument for " + std::string(formula_func_name(e.func)));
  R ar = eval_expr(*arg, b);
  if (!ar.ok()) return ar;
  auto vr = eval_expr_complex(e, b);
  if (!vr.ok()) return R::fail(std::move(vr.error));
  ComplexF64 a = ar.value->value, v = *vr.value;
  double ea = ar.value->bound;
  // d is the size of the derivative at the argument; cap is an upper limit used only for functions
  // with a branch point, where d blows up.
  double d = 1, cap = HUGE_VAL;
  bool capped = false;
  switch (e.func) {
    case FormulaFuncKind::Sin:
    case FormulaFuncKind::Cos:
    case FormulaFuncKind::Tanh:
    case FormulaFuncKind::Abs: d = 1; break;
    case FormulaFuncKind::Tan: {
      double m = modulus(v);
      d = m * m + 1;
      break;
    }
    case FormulaFuncKind::Asin:
    case FormulaFuncKind::Acos:
      // For asin(1) with an argument error of 2.2e-16, the floored denominator makes d about
      // 4.5e307 and the product about 1e292, while the cap gives sqrt(4.4e-16), about 2.1e-8.
      d = 1 / std::fmax(std::sqrt(std::fabs(1 - a.re * a.re)), kTiny);
      cap = std::sqrt(2 * ea);
      capped = true;
      break;
    case FormulaFuncKind::Atan: d = 1 / (a.re * a.re + 1); break;
    case FormulaFuncKind::Exp: d = modulus(v); break;
    // The derivative exp(a) equals the value plus 1. Taking the larger of two forms keeps the
    // factor from falling too low: at a = -40 the value is about -1, so d is 2 although exp(a) is
    // about 4e-18.
    case FormulaFuncKind::Expm1: d = std::fmax(modulus(v) + 1, std::exp(a.re)); break;
    case FormulaFuncKind::Log: d = 1 / modulus(a); break;
    case FormulaFuncKind::Log1p: d = 1 / std::fmax(std::fabs(a.re + 1), kTiny); break;
    case FormulaFuncKind::Sinh:
    case FormulaFuncKind::Cosh: d = std::cosh(a.re); break;
    case FormulaFuncKind::LambertW:
    case FormulaFuncKind::LambertWLower:
      // The derivative of W is 1 / ((W + 1) e^W), which has no limit as W nears -1, where the two
      // branches meet; hence the floor and the cap.
      d = 1 / std::fmax(std::fabs((v.re + 1) * std::exp(v.re)), kTiny);
      cap = std::sqrt(kTwoE * ea);
      capped = true;
      break;
  }
  double prop = d * ea;
  // Next to a branch point the first-order factor grows without limit; the square-root cap holds.
  if (capped && cap < prop) prop = cap;
  return ok(v, prop + modulus(v) * kFuncU);
}

}  // namespace

OrError<BoundedValue> eval_expr(const FormulaExpr& e, const FormulaBindings& b) {
  switch (e.kind) {
    // Every literal is charged one rounding, even one that is exact in binary: 2 gets a bound of
    // about 4.4e-16.
    case FormulaKind::Number: return ok(ComplexF64{e.x, 0.0}, std::fabs(e.x) * kU);
    case FormulaKind::Ratio: {
      double v = e.p() / e.q();
      return ok(ComplexF64{v, 0.0}, std::fabs(v) * kU);
    }
    case FormulaKind::Complex: {
      ComplexF64 z{e.x, e.y};
      return ok(z, modulus(z) * kU);
    }
    case FormulaKind::Symbol: {
      // A bound value is charged for rounding only; any uncertainty in the quantity it stands for
      // is not part of the bound.
      auto it = b.find(e.name);
      if (it == b.end()) return R::fail("no value for " + e.name);
      return ok(ComplexF64{it->second, 0.0}, std::fabs(it->second) * kU);
    }
    case FormulaKind::Sum: {
      ComplexF64 acc{0.0, 0.0};
      double errors = 0, moduli = 0;
      for (const FormulaExpr& t : e.items) {
        R r = eval_expr(t, b);
        if (!r.ok()) return r;
        const BoundedValue& bv = *r.value;
        acc = ComplexF64{acc.re + bv.value.re, acc.im + bv.value.im};
        errors += bv.bound;
        moduli += modulus(bv.value);
      }
      // Rounding is charged on the sum of the moduli, not on the result, so cancellation shows.
      // For 1e16 + 1 - 1e16 the computed sum is 0, but the bound is about 4.4 from the terms plus
      // 4.4 from the additions, which covers the true answer 1.
      return ok(acc, errors + kU * moduli);
    }
    case FormulaKind::Product: {
      // The factors are kept because the error of a zero factor needs the moduli of all the
      // others, including those that come after it.
      std::vector<BoundedValue> fs;
      fs.reserve(e.items.size());
      ComplexF64 acc{1.0, 0.0};
      for (const FormulaExpr& f : e.items) {
        R r = eval_expr(f, b);
        if (!r.ok()) return r;
        ComplexF64 z = r.value->value;
        // Real factors are multiplied without the cross terms: once the product is infinite,
        // infinity times a zero imaginary part would give NaN.
        if (acc.is_real() && z.is_real()) {
          acc = ComplexF64{acc.re * z.re, 0.0};
        } else {
          acc = ComplexF64{acc.re * z.re - acc.im * z.im, acc.re * z.im + acc.im * z.re};
        }
        fs.push_back(*r.value);
      }
      // Relative errors of non-zero factors add; a zero (or NaN) factor's error is scaled by the
      // other factors' moduli.
      double rel = 0, abs_part = 0;
      for (std::size_t j = 0; j < fs.size(); ++j) {
        double m = modulus(fs[j].value);
        if (m > 0) {
          rel += fs[j].bound / m;
        } else {
          double others = 1;
          for (std::size_t k = 0; k < fs.size(); ++k)
            if (k != j) others *= modulus(fs[k].value);
          abs_part += fs[j].bound * others;
        }
      }
      // For 2 * 3 the relative errors are kU each, so the bound is 3 kU times 6, about 4e-15. When
      // a factor is zero the modulus is 0 and only abs_part counts.
      return ok(acc, abs_part + (rel + kU) * modulus(acc));
    }
    case FormulaKind::Power: {
      R br = eval_expr(e.base(), b);
      if (!br.ok()) return br;
      R xr = eval_expr(e.exponent(), b);
      if (!xr.ok()) return xr;
      ComplexF64 base = br.value->value, x = xr.value->value;
      double eb = br.value->bound, ex = xr.value->bound;
      ComplexF64 v = formula_complex_pow(base, x);
      double mb = modulus(base), mv = modulus(v);
      // The base may be zero under a negative exponent.
      if (x.re < 0 && eb >= mb) return ok(v, HUGE_VAL);
      // The first-order change of b^x is |v| (ex |ln|b|| + eb |x| / |b|). For 10^3 that is (6.9 +
      // 3) kU times 1000, and with the rounding of the power about 2.4e-12.
      double bound = mv * kU;
      if (mb > 0) bound += (ex * std::fabs(std::log(mb)) + eb * modulus(x) / mb) * mv;
      // The logarithm and the quotient above do not exist for a zero base, so the bound is what a
      // base as large as its error would give: exponent 0.5 and error 1e-16 add 1e-8.
      if (mb == 0 && eb > 0) bound += std::pow(eb, std::fmax(x.re, 0.0));
      return ok(v, bound);
    }
    case FormulaKind::Func: return bound_func(e, b);
  }
  return R::fail("no argument");
}

// True when the error is at most half the value's modulus. A computed zero passes only if its
// bound is 0 too, so 1 - 1 fails: its value is 0 and its bound about 8.9e-16.
bool formula_value_reliable(const FormulaExpr& e, const FormulaBindings& b) {
  auto r = eval_expr(e, b);
  if (!r.ok()) return false;
  const BoundedValue& v = *r.value;
  if (!std::isfinite(v.value.re) || !std::isfinite(v.value.im) || !std::isfinite(v.bound)) return false;
  return v.bound <= modulus(v.value) / 2;
}

// None for a zero, infinite or NaN value, so callers can take a missing result as a sign to work
// from the parts.
std::optional<double> formula_value_log10(const FormulaExpr& e, const FormulaBindings& b) {
  auto r = eval_expr_complex(e, b);
  if (!r.ok() || !std::isfinite(r.value->re) || !std::isfinite(r.value->im)) return std::nullopt;
  double m = modulus(*r.value);
  if (!(m > 0)) return std::nullopt;
  return math_log10(m);
}

// Works on logarithms so that values beyond the double range still have a magnitude: exp(1000)
// overflows, yet gives 1000 / ln 10, about 434.3. A zero factor or base has no logarithm and makes
// the result none.
std::optional<double> formula_log10_magnitude(const FormulaExpr& e, const FormulaBindings& b) {
  switch (e.kind) {
    case FormulaKind::Sum: {
      if (auto direct = formula_value_log10(e, b)) return direct;
      if (e.items.empty()) return std::nullopt;
      std::vector<double> mags;
      mags.reserve(e.items.size());
      for (const FormulaExpr& t : e.items) {
        auto m = formula_log10_magnitude(t, b);
        if (!m) return std::nullopt;
        mags.push_back(*m);
      }
      double top = -HUGE_VAL;
      for (double m : mags)
        if (m > top) top = m;
      double second = -HUGE_VAL;
      // Terms that tie for the largest may cancel, so a tie gives none. With a single term, second
      // stays at minus infinity and the gap test passes.
      int at_top = 0;
      for (double m : mags) {
        if (m == top) ++at_top;
        else if (m < top && m > second) second = m;
      }
      // One term dominates by more than 17 decades: the others cannot change its leading digits.
      if (at_top == 1 && top - second > 17) return top;
      return std::nullopt;
    }
    case FormulaKind::Product: {
      double total = 0;
      for (const FormulaExpr& f : e.items) {
        auto m = formula_log10_magnitude(f, b);
        if (!m) return std::nullopt;
        total += *m;
      }
      return total;
    }
    case FormulaKind::Power: {
      auto x = eval_expr_complex(e.exponent(), b);
      if (!x.ok() || !std::isfinite(x.value->re) || x.value->im != 0) return std::nullopt;
      auto m = formula_log10_magnitude(e.base(), b);
      if (!m) return std::nullopt;
      return x.value->re * *m;
    }
    case FormulaKind::Func:
      if (e.func == FormulaFuncKind::Exp) {
        if (!e.arg()) return std::nullopt;
        auto a = eval_expr_complex(*e.arg(), b);
        if (!a.ok() || !std::isfinite(a.value->re) || a.value->im != 0) return std::nullopt;
        return a.value->re / kLn10;
      }
      return formula_value_log10(e, b);
    default: return formula_value_log10(e, b);
  }
}

// Asks whether the logarithm can be relied on, which is weaker than asking it of the value: an
// overflowing product passes when each factor does.
bool formula_magnitude_reliable(const FormulaExpr& e, const FormulaBindings& b) {
  switch (e.kind) {
    case FormulaKind::Sum:
      if (formula_value_reliable(e, b)) return true;
      if (!formula_log10_magnitude(e, b)) return false;
      for (const FormulaExpr& t : e.items)
        if (!formula_magnitude_reliable(t, b)) return false;
      return true;
    case FormulaKind::Product:
      for (const FormulaExpr& f : e.items)
        if (!formula_magnitude_reliable(f, b)) return false;
      return true;
    case FormulaKind::Power: {
      auto x = eval_expr(e.exponent(), b);
      if (!x.ok() || x.value->value.im != 0 || !std::isfinite(x.value->value.re) || !std::isfinite(x.value->bound))
        return false;
      // Without a magnitude for the base, L = 0 makes the exponent test below pass, and the answer
      // rests on the check of the base itself.
      double L = formula_log10_magnitude(e.base(), b).value_or(0.0);
      if (!formula_magnitude_reliable(e.base(), b)) return false;
      double xr = x.value->value.re;
      // The error of the logarithm may reach half a decade, or one part in 1e9 once |x L| exceeds
      // 5e8.
      return x.value->bound * std::fabs(L) <= std::fmax(1e-9 * std::fabs(xr * L), 0.5);
    }
    case FormulaKind::Func:
      if (e.func == FormulaFuncKind::Exp) {
        if (!e.arg()) return false;
        auto a = eval_expr(*e.arg(), b);
        if (!a.ok() || a.value->value.im != 0 || !std::isfinite(a.value->value.re) || !std::isfinite(a.value->bound))
          return false;
        return a.value->bound / kLn10 <= std::fmax(1e-9 * std::fabs(a.value->value.re) / kLn10, 0.5);
      }
      return formula_value_reliable(e, b);
    default: return formula_value_reliable(e, b);
  }
}

std::optional<double> formula_sign(const FormulaExpr& e, const FormulaBindings& b) {
  switch (e.kind) {
    case FormulaKind::Sum: {
      auto v = eval_expr_complex(e, b);
      if (real_finite_nonzero(v)) return sign_of(v.value->re);
      // When the sum has no usable value, its sign is that of the dominating term.
      auto m = formula_log10_magnitude(e, b);
      if (!m) return std::nullopt;
      for (const FormulaExpr& t : e.items) {
        auto tm = formula_log10_magnitude(t, b);
        // Exact comparison works because the dominating term's logarithm is returned unchanged,
        // and computing it again gives the same double.
        if (tm && *tm == *m) return formula_sign(t, b);
      }
      return std::nullopt;
    }
    case FormulaKind::Product: {
      double s = 1;
      for (const FormulaExpr& f : e.items) {
        auto fs = formula_sign(f, b);
        if (!fs) return std::nullopt;
        s *= *fs;
      }
      return s;
    }
    case FormulaKind::Power: {
      auto bs = formula_sign(e.base(), b);
      if (!bs) return std::nullopt;
      // A positive base settles the sign without evaluating the exponent. A negative one needs a
      // real whole exponent, and its parity decides: (-2)^3 is negative, (-2)^-4 positive.
      if (*bs > 0) return 1.0;
      auto x = eval_expr_complex(e.exponent(), b);
      if (!x.ok() || x.value->im != 0 || x.value->re != std::trunc(x.value->re)) return std::nullopt;
      return std::fmod(x.value->re, 2.0) == 0 ? 1.0 : -1.0;
    }
    case FormulaKind::Func:
      // Answered without evaluation, so an exp that overflows or underflows still has a sign.
      if (e.func == FormulaFuncKind::Exp) return 1.0;
      [[fallthrough]];
    default: {
      auto v = eval_expr_complex(e, b);
      if (real_finite_nonzero(v)) return sign_of(v.value->re);
      return std::nullopt;
    }
  }
}

bool formula_has_log1p(const FormulaExpr& e) {
  if (e.kind == FormulaKind::Func && e.func == FormulaFuncKind::Log1p) return true;
  for (const FormulaExpr& c : e.items)
    if (formula_has_log1p(c)) return true;
  return false;
}

// Adds the trees' values, and separately their bounds, with the symbol set to x. A sum no larger
// than the second number cannot be told from zero. One tree that fails, is not finite or is not
// real makes the result none; the second number may be infinite.
std::optional<std::pair<double, double>> residual_at(const std::vector<FormulaExpr>& trees, const FormulaBindings& b,
                                                     std::string_view symbol, double x) {
  FormulaBindings local = b;
  // Replaces a value the bindings already hold for the symbol; the caller's bindings stay as they
  // were because this is a copy.
  local.insert_or_assign(std::string(symbol), x);
  double sum = 0, bounds = 0;
  for (const FormulaExpr& t : trees) {
    auto r = eval_expr(t, local);
    if (!r.ok() || !std::isfinite(r.value->value.re) || r.value->value.im != 0) return std::nullopt;
    sum += r.value->value.re;
    bounds += r.value->bound;
  }
  return std::make_pair(sum, bounds);
}
