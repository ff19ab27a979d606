/*
 * Evaluates one-argument math functions on dynamic values, plus atan2, hypot and an exact-style
 * sum, using its own kernels for gamma, norms and division. A named call first handles big
 * integers and fractions that a double would spoil, then converts the argument to a double and
 * dispatches through an enum. The kernels work on plain doubles and return failures as data or not
 * at all. The wrappers around them turn those failures, and NaN or infinite results, into domain
 * or overflow errors. Nothing is kept between calls.
 */
#include "py/pymath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "num.h"
#include "py/bignum.h"
#include "py/convert.h"
#include "text.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLogPi = 1.1447298858494002;
constexpr double kLanczosG = 6.02468004077673;
// Exactly kLanczosG minus one half. gamma_f64 adds this single constant so that the rounding error
// of that one addition can be recovered.
constexpr double kLanczosGMinusHalf = 5.52468004077673;
constexpr int kLanczosN = 13;
constexpr double kLanczosNum[kLanczosN] = {
    23531376880.41076, 42919803642.6491,   35711959237.35567,  17921034426.03721, 6039542586.352028,
    1439720407.3117216, 248874557.86205417, 31426415.585400194, 2876370.6289353725, 186056.26539522348,
    8071.672002365816,  210.82427775157936, 2.5066282746310002};
// Coefficients run from the constant term upwards, as in kLanczosNum. They are the expansion of
// x(x+1)...(x+11), so the constant term is 0 and the lanczos_sum quotient has a pole at x = 0.
constexpr double kLanczosDen[kLanczosN] = {0.0,      39916800.0, 120543840.0, 150917976.0, 105258076.0,
                                           45995730.0, 13339535.0, 2637558.0,  357423.0,    32670.0,
                                           1925.0,   66.0,       1.0};
// Entry i is i!, so gamma of a whole x is entry x - 1. The table stops at 22!, the last factorial
// a double holds exactly.
constexpr double kFactorials[23] = {1.0,
                                    1.0,
                                    2.0,
                                    6.0,
                                    24.0,
                                    120.0,
                                    720.0,
                                    5040.0,
                                    40320.0,
                                    362880.0,
                                    3628800.0,
                                    39916800.0,
                                    479001600.0,
                                    6227020800.0,
                                    87178291200.0,
                                    1307674368000.0,
                                    20922789888000.0,
                                    355687428096000.0,
                                    6402373705728000.0,
                                    121645100408832000.0,
                                    2432902008176640000.0,
                                    51090942171709440000.0,
                                    1124000727777607680000.0};

PyErr domain_error() { return value_error("math domain error"); }

}  // namespace

// Ratio of two degree-12 polynomials by Horner's rule. Below 5 it runs from the highest
// coefficient down in powers of x. From 5 on it runs from the lowest coefficient up in powers of
// 1/x, which divides both polynomials by x^12; that factor cancels in the quotient, and large x
// cannot overflow the sums.
double lanczos_sum(double x) {
  double num = 0.0, den = 0.0;
  if (x < 5.0) {
    for (int i = kLanczosN - 1; i >= 0; --i) {
      num = num * x + kLanczosNum[i];
      den = den * x + kLanczosDen[i];
    }
  } else {
    for (int i = 0; i < kLanczosN; ++i) {
      num = num / x + kLanczosNum[i];
      den = den / x + kLanczosDen[i];
    }
  }
  return num / den;
}

// Sine of pi times x, reduced before pi is multiplied in, so large arguments lose no accuracy. x
// must be finite: a NaN from fmod has no valid conversion to int.
double sinpi(double x) {
  double y = std::fmod(std::fabs(x), 2.0);
  // n is the nearest multiple of one half, 0 to 4, which leaves sin or cos an angle of at most
  // pi/4. For x = 1.25, 2y = 2.5 rounds to 3, and -cos(-pi/4) gives about -0.707.
  int n = static_cast<int>(std::round(2.0 * y));
  double r = 0.0;
  switch (n) {
    case 0: r = std::sin(kPi * y); break;
    case 1: r = std::cos(kPi * (y - 0.5)); break;
    case 2: r = std::sin(kPi * (1.0 - y)); break;
    case 3: r = -std::cos(kPi * (y - 1.5)); break;
    case 4: r = std::sin(kPi * (y - 2.0)); break;
  }
  // Sine is odd, and the reduction above used the absolute value.
  return x < 0 ? -r : r;
}

GammaResult gamma_f64(double x) {
  if (std::isnan(x) || x == HUGE_VAL) return {x, {}};
  if (x == -HUGE_VAL) return {NAN, GammaError::Domain};
  if (x == 0.0) return {NAN, GammaError::Domain};
  // Whole numbers: negative ones are poles, those up to 23 come exact from the table, and larger
  // ones go on to the approximation.
  if (x == std::trunc(x)) {
    if (x < 0.0) return {NAN, GammaError::Domain};
    if (x <= 23.0) return {kFactorials[static_cast<int>(x) - 1], {}};
  }
  double a = std::fabs(x);
  // Near zero gamma(x) equals 1/x to double precision. The reciprocal itself overflows for the
  // smallest subnormals, which gives a Range error.
  if (a < 1e-20) {
    double r = 1.0 / x;
    if (std::isinf(r)) return {r, GammaError::Range};
    return {r, {}};
  }
  // Beyond 200 the result is out of range either way. A negative non-integer underflows to a zero
  // that takes its sign from the sine; a positive argument overflows.
  if (a > 200.0) {
    if (x < 0.0) return {0.0 / sinpi(x), {}};
    return {HUGE_VAL, GammaError::Range};
  }
  // z recovers what rounding added to y, subtracting the larger term first so the difference is
  // exact. Since the result varies as y^(a-0.5) / exp(y), an error z in y is cancelled to first
  // order by a relative correction of z * g / y.
  double y = a + kLanczosGMinusHalf;
  double z;
  if (a > kLanczosGMinusHalf) {
    z = (y - a) - kLanczosGMinusHalf;
  } else {
    z = (y - kLanczosGMinusHalf) - a;
  }
  z = z * kLanczosG / y;
  double r;
  if (x < 0.0) {
    // Reflection: gamma(-a) = -pi / (a * sin(pi a) * gamma(a)). Gamma stands in the denominator,
    // so the correction is subtracted and the power divides.
    r = -kPi / sinpi(a) / a * std::exp(y) / lanczos_sum(a);
    r -= z * r;
    if (a < 140.0) {
      r /= std::pow(y, a - 0.5);
    } else {
      double s = std::pow(y, a / 2.0 - 0.25);
      r /= s;
      r /= s;
    }
  } else {
    r = lanczos_sum(a) / std::exp(y);
    r += z * r;
    if (a < 140.0) {
      r *= std::pow(y, a - 0.5);
    } else {
      // The power alone can overflow while the result still fits: at a = 170 it is about 1e380.
      // Applying its square root twice, about 1e190 each time, keeps the intermediate values in
      // range.
      double s = std::pow(y, a / 2.0 - 0.25);
      r *= s;
      r *= s;
    }
  }
  if (std::isinf(r)) return {r, GammaError::Range};
  return {r, {}};
}

// Natural logarithm of the absolute value of gamma, so the sign of gamma is lost. Both infinities
// give plus infinity without an error.
GammaResult lgamma_f64(double x) {
  if (std::isnan(x)) return {x, {}};
  if (std::isinf(x)) return {HUGE_VAL, {}};
  // Poles at zero and the negative integers are Domain errors; 1 and 2 return an exact 0 instead
  // of a rounding residue.
  if (x == std::trunc(x) && x <= 2.0) {
    if (x <= 0.0) return {HUGE_VAL, GammaError::Domain};
    return {0.0, {}};
  }
  double a = std::fabs(x);
  if (a < 1e-20) return {-std::log(a), {}};
  double r = std::log(lanczos_sum(a)) - kLanczosG;
  // The logarithm of the Lanczos formula, with the -y term split between this factor's -1 and the
  // -kLanczosG above. No power is formed, so it works far beyond the range of gamma_f64.
  r += (a - 0.5) * (std::log(a + kLanczosG - 0.5) - 1);
  // The logarithm of the reflection formula; r still holds lgamma(a) on the right-hand side.
  if (x < 0.0) r = kLogPi - std::log(std::fabs(sinpi(a))) - std::log(a) - r;
  if (std::isinf(r)) return {r, GammaError::Range};
  return {r, {}};
}

double vector_norm(std::span<double> v, double max, bool nan_seen) {
  // The order matters: an infinite component makes the norm infinite even when another one is NaN.
  if (std::isinf(max)) return max;
  if (nan_seen) return NAN;
  if (max == 0.0 || v.size() <= 1) return max;
  int e = 0;
  std::frexp(max, &e);
  // Here 2^-e would overflow a double. Multiplying by 2^1022 is exact and brings even the smallest
  // subnormal to 2^-52, so the recursion goes one level deep. It overwrites the caller's values.
  if (e < -1023) {
    for (double& x : v) x *= 0x1p1022;
    return 0x1p-1022 * vector_norm(v, max * 0x1p1022, false);
  }
  // A power of two scales without rounding and puts every magnitude below 1. For 3 and 4, e = 3
  // and the scale is 1/8: 0.375 and 0.5 have squares summing to 0.390625, the root is 0.625, and
  // dividing by 1/8 gives 5.
  double scale = std::ldexp(1.0, -e);
  // Starting at 1.0 keeps csum at least as large as each square, which the error term t needs to
  // be exact. The 1.0 is taken off again before the root. frac1 collects the rounding errors of
  // the squares, frac2 those of the additions.
  double csum = 1.0, frac1 = 0.0, frac2 = 0.0;
  for (double xi : v) {
    double x = xi * scale;
    double hi = x * x;
    double lo = std::fma(x, x, -hi);
    double s = csum + hi;
    double t = (csum - s) + hi;
    csum = s;
    frac1 += lo;
    frac2 += t;
  }
  double h = std::sqrt(csum - 1.0 + (frac1 + frac2));
  // Subtracts h squared from the sum with the same error tracking. The residual x then drives one
  // Newton step, h + x / (2h), which corrects the rounding of the root.
  double hi = -h * h;
  double lo = std::fma(-h, h, -hi);
  double s = csum + hi;
  double t = (csum - s) + hi;
  csum = s;
  frac1 += lo;
  frac2 += t;
  double x = csum - 1.0 + (frac1 + frac2);
  h += x / (2.0 * h);
  return h / scale;
}

// fmod gives a remainder with the sign of v, so a nonzero one of the wrong sign is moved by one w.
// For -7 and 3: mod = -1 and div = -2 become mod = 2 and div = -3.
PyRes<std::pair<double, double>> float_divmod(double v, double w) {
  if (w == 0.0) return zero_division_error();
  double mod = std::fmod(v, w);
  double div = (v - mod) / w;
  if (mod != 0.0) {
    if ((w < 0) != (mod < 0)) {
      mod += w;
      div -= 1.0;
    }
  } else {
    // A zero remainder still carries the sign of w.
    mod = std::copysign(0.0, w);
  }
  double floordiv;
  if (div != 0.0) {
    floordiv = std::floor(div);
    // div should already be whole, but rounding can leave it just under an integer, where floor
    // would be one too low.
    if (div - floordiv > 0.5) floordiv += 1.0;
  } else {
    floordiv = std::copysign(0.0, v / w);
  }
  return std::make_pair(floordiv, mod);
}

// Does no domain check, and any name other than log10 and log gets base 2, so callers must check
// both first.
double log_by_name(std::string_view name, double m) {
  if (name == "log10") return math_log10(m);
  if (name == "log") return std::log(m);
  return log2_f64(m);
}

// A result from a non-finite argument passes unchanged: exp of infinity is infinity, not an error.
PyResult check_float_result(double r, bool arg_finite) {
  if (std::isnan(r) && arg_finite) [[unlikely]] return domain_error();
  if (std::isinf(r) && arg_finite) [[unlikely]] return overflow_error();
  return value_float(r);
}

namespace {

enum class Fn {
  Floor, Ceil, Trunc, Fabs, Sqrt, Exp, Expm1, Log, Log2, Log10, Log1p, Sin, Cos, Tan, Asin, Acos, Atan,
  Sinh, Cosh, Tanh, Asinh, Acosh, Atanh, Erf, Erfc, Gamma, Lgamma, Radians, Degrees, Isnan, Isinf, Isfinite
};

// The ids serve as case labels, so two names with the same id would fail to compile. A new
// function needs an entry here, in Fn and in float_fn.
std::optional<Fn> lookup(std::uint64_t id) {
  switch (id) {
    case short_name_id("floor"): return Fn::Floor;
    case short_name_id("ceil"): return Fn::Ceil;
    case short_name_id("trunc"): return Fn::Trunc;
    case short_name_id("fabs"): return Fn::Fabs;
    case short_name_id("sqrt"): return Fn::Sqrt;
    case short_name_id("exp"): return Fn::Exp;
    case short_name_id("expm1"): return Fn::Expm1;
    case short_name_id("log"): return Fn::Log;
    case short_name_id("log2"): return Fn::Log2;
    case short_name_id("log10"): return Fn::Log10;
    case short_name_id("log1p"): return Fn::Log1p;
    case short_name_id("sin"): return Fn::Sin;
    case short_name_id("cos"): return Fn::Cos;
    case short_name_id("tan"): return Fn::Tan;
    case short_name_id("asin"): return Fn::Asin;
    case short_name_id("acos"): return Fn::Acos;
    case short_name_id("atan"): return Fn::Atan;
    case short_name_id("sinh"): return Fn::Sinh;
    case short_name_id("cosh"): return Fn::Cosh;
    case short_name_id("tanh"): return Fn::Tanh;
    case short_name_id("asinh"): return Fn::Asinh;
    case short_name_id("acosh"): return Fn::Acosh;
    case short_name_id("atanh"): return Fn::Atanh;
    case short_name_id("erf"): return Fn::Erf;
    case short_name_id("erfc"): return Fn::Erfc;
    case short_name_id("gamma"): return Fn::Gamma;
    case short_name_id("lgamma"): return Fn::Lgamma;
    case short_name_id("radians"): return Fn::Radians;
    case short_name_id("degrees"): return Fn::Degrees;
    case short_name_id("isnan"): return Fn::Isnan;
    case short_name_id("isinf"): return Fn::Isinf;
    case short_name_id("isfinite"): return Fn::Isfinite;
    default: return std::nullopt;
  }
}

PyResult rounded_to_int(double x, Fn fn) {
  if (std::isnan(x)) return value_error("cannot convert float NaN to integer");
  if (std::isinf(x)) return overflow_error();
  double r = fn == Fn::Floor ? std::floor(x) : fn == Fn::Ceil ? std::ceil(x) : std::trunc(x);
  return float_to_int(r);
}

PyResult gamma_value(GammaResult g) {
  if (!g.error) return value_float(g.value);
  if (*g.error == GammaError::Domain) return domain_error();
  return overflow_error();
}

// log, log2 or log10 of an integer too large for a double.
PyResult bigint_log(std::string_view name, const mpz_class& n) {
  if (sgn(n) < 0) return domain_error();
  // Writes n as m * 2^u with m from 0.5 up to 1, so that log(n) = log(m) + u * log(2). For 2^2000,
  // u is 2001 and m is 0.5, and base 2 gives -1 + 2001 = 2000.
  std::uint64_t u = mpz_bit_length(n);
  Rational ratio(n, mpz_class(1) << u);
  ratio.canonicalize();
  double m = rational_to_f64(ratio);
  // Rounding to a double can lift m to 1.0; 0.5 with one more power of two is the same number,
  // back in the usual range.
  if (m == 1.0) {
    m = 0.5;
    u += 1;
  }
  // The logarithm of 2 in the base asked for.
  double k = name == "log" ? std::log(2.0) : name == "log10" ? 0.3010299956639812 : 1.0;
  return value_float(log_by_name(name, m) + static_cast<double>(u) * k);
}

// x is the argument as a double; arg is the original value, needed only so that rounding a small
// int hands back that int.
PyResult float_fn(Fn fn, double x, const Value& arg) {
  switch (fn) {
    case Fn::Floor:
    case Fn::Ceil:
    case Fn::Trunc:
      if (arg.is(ValueKind::SmallInt)) return arg;
      return rounded_to_int(x, fn);
    case Fn::Fabs: return value_float(std::fabs(x));
    case Fn::Sqrt:
      // A comparison with NaN is false, so NaN passes this check, and those of the logarithms
      // below, and comes out as NaN.
      if (x < 0) return domain_error();
      return value_float(std::sqrt(x));
    case Fn::Exp: return check_float_result(std::exp(x), std::isfinite(x));
    case Fn::Expm1: return check_float_result(std::expm1(x), std::isfinite(x));
    case Fn::Sinh: return check_float_result(std::sinh(x), std::isfinite(x));
    case Fn::Cosh: return check_float_result(std::cosh(x), std::isfinite(x));
    case Fn::Tanh: return value_float(std::tanh(x));
    case Fn::Atan: return value_float(std::atan(x));
    case Fn::Asinh: return value_float(std::asinh(x));
    case Fn::Erf: return value_float(std::erf(x));
    case Fn::Erfc: return value_float(std::erfc(x));
    case Fn::Log:
      if (x <= 0) return domain_error();
      return value_float(std::log(x));
    case Fn::Log2:
      if (x <= 0) return domain_error();
      return value_float(log2_f64(x));
    case Fn::Log10:
      if (x <= 0) return domain_error();
      return value_float(math_log10(x));
    case Fn::Log1p:
      if (x <= -1) return domain_error();
      return value_float(math_log1p(x));
    case Fn::Sin:
    case Fn::Cos:
    case Fn::Tan:
      // Sine, cosine and tangent have no value at infinity.
      if (std::isinf(x)) return domain_error();
      return value_float(fn == Fn::Sin ? std::sin(x) : fn == Fn::Cos ? std::cos(x) : std::tan(x));
    case Fn::Asin:
    case Fn::Acos:
      if (!(std::fabs(x) <= 1)) return domain_error();
      return value_float(fn == Fn::Asin ? std::asin(x) : std::acos(x));
    case Fn::Acosh:
      if (x < 1) return domain_error();
      return value_float(std::acosh(x));
    case Fn::Atanh:
      if (std::fabs(x) >= 1) return domain_error();
      return value_float(std::atanh(x));
    case Fn::Gamma: return gamma_value(gamma_f64(x));
    case Fn::Lgamma: return gamma_value(lgamma_f64(x));
    case Fn::Radians: return value_float(x * 0.017453292519943295);
    case Fn::Degrees: return value_float(x * 57.29577951308232);
    case Fn::Isnan: return value_bool(std::isnan(x));
    case Fn::Isinf: return value_bool(std::isinf(x));
    case Fn::Isfinite: return value_bool(std::isfinite(x));
  }
  return value_none();
}

bool is_rounding(std::string_view n) { return n == "floor" || n == "ceil" || n == "trunc"; }
bool is_log(std::string_view n) { return n == "log" || n == "log2" || n == "log10"; }

}  // namespace

PyResult math_call_named(std::uint64_t id, std::string_view name, const Value& v) {
  // A float argument (the usual one) goes straight to its function.
  if (v.is(ValueKind::Float)) {
    if (auto fn = lookup(id)) return float_fn(*fn, v.as_float(), v);
  }
  if (v.is(ValueKind::BigInt)) {
    // An integer is its own floor, ceil and trunc, and going through a double would lose digits.
    if (is_rounding(name)) return v;
    if (is_log(name)) {
      double d = mpz_to_f64(value_bigint(v));
      // Only an integer beyond the double range needs the split logarithm; smaller ones take the
      // ordinary path below.
      if (std::isinf(d)) return bigint_log(name, value_bigint(v));
    }
  }
  // Rounds fractions with exact integer division, since a double could land on the wrong side of a
  // whole number.
  if (v.is(ValueKind::Fraction) && is_rounding(name)) {
    const Rational& q = value_fraction(v);
    mpz_class r;
    if (name == "floor") {
      mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    } else if (name == "ceil") {
      // Ceil is minus the floor of the negated fraction: 7/2 becomes -7/2, whose floor is -4,
      // giving 4.
      mpz_class neg = -q.get_num();
      mpz_fdiv_q(r.get_mpz_t(), neg.get_mpz_t(), q.get_den_mpz_t());
      r = -r;
    } else {
      mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    }
    return bigint_to_value(std::move(r));
  }
  // Conversion comes before the name check, so an argument that cannot be converted is reported
  // even when the name is unknown.
  PY_TRY(x, value_to_f64(v));
  auto fn = lookup(id);
  if (!fn) {
    std::string m = "math.";
    m.append(name);
    return unsupported_error(std::move(m));
  }
  return float_fn(*fn, x, v);
}

PyResult math_atan2(const Value& y, const Value& x) {
  PY_TRY(a, value_to_f64(y));
  PY_TRY(b, value_to_f64(x));
  return value_float(std::atan2(a, b));
}

PyResult math_hypot(const Value& x, const Value& y) {
  PY_TRY(a, value_to_f64(x));
  PY_TRY(b, value_to_f64(y));
  double v[2] = {std::fabs(a), std::fabs(b)};
  bool nan_seen = std::isnan(a) || std::isnan(b);
  double max = 0.0;
  for (double m : v) {
    // NaN is left out of the maximum and flagged separately, so vector_norm can still see an
    // infinity beside it.
    if (!std::isnan(m) && m > max) max = m;
  }
  return value_float(vector_norm(v, max, nan_seen));
}

// Keeps the running sum of finite items as partials, in increasing magnitude, that together lose
// nothing to rounding. They are rounded to one double only at the end, so the order of the items
// does not build up error.
PyResult math_fsum(const Value& iterable) {
  PY_TRY(items, value_iter(iterable));
  std::vector<double> p;
  for (const Value& item : items) {
    PY_TRY(xv, value_to_f64(item));
    double x = xv;
    std::size_t i = 0;
    for (double y : p) {
      // The rounding error lo is exact only when x is the larger of the two.
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      double hi = x + y;
      double lo = y - (hi - x);
      // Nonzero errors are written back into p during the loop over it. i never passes the partial
      // being read, so unread ones stay intact.
      if (lo != 0.0 || std::isnan(lo)) p[i++] = lo;
      x = hi;
    }
    p.resize(i);
    p.push_back(x);
  }
  if (p.empty()) return value_float(0.0);
  std::size_t n = p.size();
  double hi = p[--n];
  double lo = 0.0;
  // Adds from the largest partial down and stops at the first inexact addition; what remains below
  // can matter only for a tie.
  while (n > 0) {
    double x = hi;
    double y = p[--n];
    hi = x + y;
    lo = y - (hi - x);
    if (lo != 0.0 || std::isnan(lo)) break;
  }
  // If lo is exactly half a unit in the last place, hi was rounded to even without regard to the
  // partials below. When the next one has the same sign, the true sum lies past the tie. For 1e16,
  // 1 and 1e-16: hi = 1e16, lo = 1, and adding 2 is exact, so the result is 1e16 + 2.
  if ((lo != 0.0 || std::isnan(lo)) && n > 0 && ((lo < 0.0 && p[n - 1] < 0.0) || (lo > 0.0 && p[n - 1] > 0.0))) {
    double y = lo * 2.0;
    double x = hi + y;
    if (x - hi == y) hi = x;
  }
  return value_float(hi);
}
