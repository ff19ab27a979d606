/*
 * Evaluates complex functions chosen by name. cmath_call looks up the name, checks the argument
 * count, splits the argument into real and imaginary parts and passes them to a kernel, whose pair
 * or error complex_value turns into the final result. The kernels refuse non-finite input and
 * switch to rescaled formulas where the plain one would overflow, underflow or lose digits. sin,
 * cos, tan, asin and atan have no kernel of their own and use the hyperbolic ones on a rotated
 * argument. Phase, polar, isnan and isfinite bypass the kernels and accept infinities and NaN.
 */
#include "py/cmath.h"

#include <cmath>
#include <string>

#include "num.h"
#include "py/arith.h"
#include "py/pymath.h"
#include "text.h"

namespace {

using C = Complex2;
using CRes = PyRes<Complex2>;

constexpr double LARGE = 4.4942328371557893e307;        // a quarter of the largest double
// SQRT_LARGE and LOG_LARGE are the square root and natural logarithm of LARGE, so the three
// thresholds belong together.
constexpr double SQRT_LARGE = 6.703903964971298e153;
constexpr double LOG_LARGE = 708.3964185322641;
constexpr double TINY = 2.2250738585072014e-308;        // the smallest normal double
constexpr double SQRT_TINY = 1.4916681462400413e-154;
constexpr double LN2 = 0.6931471805599453;
constexpr double TWO_LN2 = 1.3862943611198906;
constexpr double MANT_LN2 = 36.7368005696771;           // 53 ln 2
constexpr double E = 2.718281828459045;
constexpr double LN10 = 2.302585092994046;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double TWO_53 = 9007199254740992.0;
constexpr double TWO_M27 = 7.450580596923828e-9;

PyErr domain_error() { return value_error("math domain error"); }

bool finite(C z) { return std::isfinite(z.re) && std::isfinite(z.im); }

PyErr non_finite(const char* kernel) {
  return unsupported_error(std::string("cmath.") + kernel + " of an infinite or nan argument");
}

// Contains a return statement, so it can stand only in a function whose result type can be made
// from a PyErr.
#define REFUSE_NON_FINITE(z, kernel) \
  if (!finite(z)) return non_finite(kernel)

CRes c_exp(C z) {
  REFUSE_NON_FINITE(z, "exp");
  C r;
  // exp(x) alone may overflow although both parts fit. At 710 + 0.785j, exp(710) is infinite, but
  // exp(709) times the cosine or sine, and only then times e, gives about 1.6e308.
  if (z.re > LOG_LARGE) {
    double l = std::exp(z.re - 1.0);
    r = {l * std::cos(z.im) * E, l * std::sin(z.im) * E};
  } else {
    double l = std::exp(z.re);
    r = {l * std::cos(z.im), l * std::sin(z.im)};
  }
  if (std::isinf(r.re) || std::isinf(r.im)) return overflow_error();
  return r;
}

CRes c_log(C z) {
  REFUSE_NON_FINITE(z, "log");
  double ax = std::fabs(z.re), ay = std::fabs(z.im);
  double re;
  // hypot could overflow at this size, so both parts are halved and ln 2 is added back.
  if (ax > LARGE || ay > LARGE) {
    re = std::log(std::hypot(ax / 2.0, ay / 2.0)) + LN2;
  } else if (ax < TINY && ay < TINY) {
    // Only an exact zero has no logarithm. Other tiny parts are scaled up by 2^53, which brings
    // subnormals into the normal range, and 53 ln 2 is subtracted afterwards.
    if (ax == 0.0 && ay == 0.0) return domain_error();
    re = std::log(std::hypot(ax * TWO_53, ay * TWO_53)) - MANT_LN2;
  } else {
    double h = std::hypot(ax, ay);
    // Near modulus 1 the rounding of h destroys the logarithm: for 1 + 1e-10j h rounds to 1 and
    // log gives 0. Half of log1p(|z|² - 1) gives 5e-21, with am² - 1 factored to avoid
    // cancellation.
    if (0.71 <= h && h <= 1.73) {
      double am = ax > ay ? ax : ay, an = ax > ay ? ay : ax;
      re = math_log1p(an * an + (am + 1.0) * (am - 1.0)) * 0.5;
    } else {
      re = std::log(h);
    }
  }
  return C{re, std::atan2(z.im, z.re)};
}

// Also the kernel of acos, asinh and acosh, which call it on finite arguments.
CRes c_sqrt(C z) {
  REFUSE_NON_FINITE(z, "sqrt");
  // s would be 0 and the division for d below would fail; the sign of a zero imaginary part is
  // kept.
  if (z.re == 0.0 && z.im == 0.0) return C{0.0, z.im};
  double ax = std::fabs(z.re), ay = std::fabs(z.im);
  double s;
  // Both branches compute s = sqrt((|x| + |z|) / 2), scaled differently: 2^53 under the root and
  // 2^-27 outside leave exactly the factor 1/2. For 3 + 4j, s = 2 and d = 4 / 4 = 1, giving 2 +
  // 1j.
  if (ax < TINY && ay < TINY) {
    s = std::sqrt(ax * TWO_53 + std::hypot(ax * TWO_53, ay * TWO_53)) * TWO_M27;
  } else {
    s = 2.0 * std::sqrt(ax / 8.0 + std::hypot(ax / 8.0, ay / 8.0));
  }
  double d = ay / (2.0 * s);
  // s is the larger part in size; it becomes the real part for x >= 0 and otherwise the imaginary
  // part, so no subtraction is needed: -3 + 4j gives 1 + 2j.
  if (z.re >= 0.0) return C{s, std::copysign(d, z.im)};
  return C{d, std::copysign(s, z.im)};
}

// Takes the value without testing for an error, so both parts must be finite. Callers ensure this
// by handling anything beyond LARGE first.
C sqrt_finite(double re, double im) { return c_sqrt(C{re, im}).value(); }

// cosh: (cos y · cosh x, sin y · sinh x); sinh: the same with cosh and sinh exchanged. Beyond
// ln L, x moves one unit toward 0 and e multiplies back.
CRes hyperbolic(C z, bool is_sinh) {
  REFUSE_NON_FINITE(z, is_sinh ? "sinh" : "cosh");
  double x = z.re;
  bool large = std::fabs(x) > LOG_LARGE;
  if (large) x -= std::copysign(1.0, x);
  double ch = std::cosh(x), sh = std::sinh(x);
  double a = is_sinh ? sh : ch, b = is_sinh ? ch : sh;
  C r = large ? C{std::cos(z.im) * a * E, std::sin(z.im) * b * E} : C{std::cos(z.im) * a, std::sin(z.im) * b};
  if (std::isinf(r.re) || std::isinf(r.im)) return overflow_error();
  return r;
}

CRes c_cosh(C z) { return hyperbolic(z, false); }
CRes c_sinh(C z) { return hyperbolic(z, true); }

CRes c_tanh(C z) {
  REFUSE_NON_FINITE(z, "tanh");
  // cosh may overflow out here. The real part is already ±1 in double precision, and the
  // exponential underflows, leaving a zero with the sign of sin y · cos y.
  if (std::fabs(z.re) > LOG_LARGE) {
    return C{std::copysign(1.0, z.re), 4.0 * std::sin(z.im) * std::cos(z.im) * std::exp(-2.0 * std::fabs(z.re))};
  }
  double tx = std::tanh(z.re), ty = std::tan(z.im), cx = 1.0 / std::cosh(z.re);
  double txty = tx * ty;
  double den = 1.0 + txty * txty;
  // Multiplying by cx twice avoids forming cx * cx, which could underflow by itself.
  return C{tx * (1.0 + ty * ty) / den, ((ty / den) * cx) * cx};
}

CRes c_acos(C z) {
  REFUSE_NON_FINITE(z, "acos");
  // At this size adding or subtracting 1 changes nothing, so the logarithm of 2|z| is used, taken
  // as ln|z/2| + 2 ln 2 to keep hypot from overflowing.
  if (std::fabs(z.re) > LARGE || std::fabs(z.im) > LARGE) {
    return C{std::atan2(std::fabs(z.im), z.re),
             std::copysign(std::log(std::hypot(z.re / 2.0, z.im / 2.0)) + TWO_LN2, -z.im)};
  }
  // s1 and s2 are the roots of 1 - z and 1 + z. At z = 0 both are 1, and 2·atan2(1, 1) gives pi/2.
  C s1 = sqrt_finite(1.0 - z.re, -z.im), s2 = sqrt_finite(1.0 + z.re, z.im);
  return C{2.0 * std::atan2(s1.re, s2.re), std::asinh(s2.re * s1.im - s2.im * s1.re)};
}

CRes c_asinh(C z) {
  REFUSE_NON_FINITE(z, "asinh");
  if (std::fabs(z.re) > LARGE || std::fabs(z.im) > LARGE) {
    return C{std::copysign(std::log(std::hypot(z.re / 2.0, z.im / 2.0)) + TWO_LN2, z.re),
             std::atan2(z.im, std::fabs(z.re))};
  }
  // The roots of 1 - iz and 1 + iz, with the products by i written out on the parts.
  C s1 = sqrt_finite(1.0 + z.im, -z.re), s2 = sqrt_finite(1.0 - z.im, z.re);
  return C{std::asinh(s1.re * s2.im - s2.re * s1.im), std::atan2(z.im, s1.re * s2.re - s1.im * s2.im)};
}

CRes c_acosh(C z) {
  REFUSE_NON_FINITE(z, "acosh");
  if (std::fabs(z.re) > LARGE || std::fabs(z.im) > LARGE) {
    return C{std::log(std::hypot(z.re / 2.0, z.im / 2.0)) + TWO_LN2, std::atan2(z.im, z.re)};
  }
  // The roots of z - 1 and z + 1, taken separately. For z = 2 they are 1 and sqrt(3), and
  // asinh(sqrt(3)) is about 1.317.
  C s1 = sqrt_finite(z.re - 1.0, z.im), s2 = sqrt_finite(z.re + 1.0, z.im);
  return C{std::asinh(s1.re * s2.re + s1.im * s2.im), 2.0 * std::atan2(s1.im, s2.re)};
}

CRes c_atanh(C z) {
  REFUSE_NON_FINITE(z, "atanh");
  // atanh is odd, so the left half-plane is mirrored to the right. The recursion goes one level
  // deep, and -1 reaches the domain error of 1 this way.
  if (z.re < 0.0) {
    CRes r = c_atanh(C{-z.re, -z.im});
    if (!r.ok()) return r;
    return C{-r.value().re, -r.value().im};
  }
  double x = z.re, y = z.im, ay = std::fabs(y);
  if (x > SQRT_LARGE || ay > SQRT_LARGE) {
    // The real part is close to x / |z|². With h = |z| / 2 that equals x / 4 / h / h, and dividing
    // twice avoids a square that could overflow.
    double h = std::hypot(x / 2.0, y / 2.0);
    return C{x / 4.0 / h / h, std::copysign(HALF_PI, y)};
  }
  // Here 1 - x is 0 and y * y may underflow to 0, so the general formula below could divide by
  // zero.
  if (x == 1.0 && ay < SQRT_TINY) {
    if (ay == 0.0) return domain_error();
    return C{-std::log(std::sqrt(ay) / std::sqrt(std::hypot(ay, 2.0))), std::copysign(std::atan2(2.0, -ay) / 2.0, y)};
  }
  // For z = 0.5 the argument of log1p is 2 / 0.25 = 8, and ln(9) / 4 is about 0.549.
  return C{math_log1p(4.0 * x / ((1.0 - x) * (1.0 - x) + y * y)) / 4.0,
           -std::atan2(-2.0 * y, (1.0 - x) * (1.0 + x) - y * y) / 2.0};
}

// The circular functions through the hyperbolic kernels at iz = (-y, x): (u, v) -> (v, -u).
CRes turned(CRes (*kernel)(C), C z) {
  CRes r = kernel(C{-z.im, z.re});
  if (!r.ok()) return r;
  return C{r.value().im, -r.value().re};
}

enum class Fn { Exp, Log, Log10, Sqrt, Sin, Cos, Tan, Asin, Acos, Atan, Sinh, Cosh, Tanh, Asinh, Acosh, Atanh, Phase, Polar, Rect, Isnan, Isfinite };

std::optional<Fn> lookup(std::string_view n) {
  // The case labels are evaluated at compile time, so two listed names with the same id would not
  // compile.
  switch (short_name_id(n)) {
    case short_name_id("exp"): return Fn::Exp;
    case short_name_id("log"): return Fn::Log;
    case short_name_id("sin"): return Fn::Sin;
    case short_name_id("cos"): return Fn::Cos;
    case short_name_id("tan"): return Fn::Tan;
    case short_name_id("sqrt"): return Fn::Sqrt;
    case short_name_id("asin"): return Fn::Asin;
    case short_name_id("acos"): return Fn::Acos;
    case short_name_id("atan"): return Fn::Atan;
    case short_name_id("sinh"): return Fn::Sinh;
    case short_name_id("cosh"): return Fn::Cosh;
    case short_name_id("tanh"): return Fn::Tanh;
    case short_name_id("rect"): return Fn::Rect;
    case short_name_id("log10"): return Fn::Log10;
    case short_name_id("asinh"): return Fn::Asinh;
    case short_name_id("acosh"): return Fn::Acosh;
    case short_name_id("atanh"): return Fn::Atanh;
    case short_name_id("phase"): return Fn::Phase;
    case short_name_id("polar"): return Fn::Polar;
    case short_name_id("isnan"): return Fn::Isnan;
    case short_name_id("isfinite"): return Fn::Isfinite;
    default: return std::nullopt;
  }
}

PyResult complex_value(CRes r) {
  if (!r.ok()) return std::move(r).error();
  return value_complex(r.value().re, r.value().im);
}

}  // namespace

// Leaves reporting a non-finite argument to the caller through nullopt. With finite input neither
// part can exceed |r|, so no overflow test is needed.
std::optional<ComplexParts> cmath_rect(double r, double phi) {
  if (!std::isfinite(r) || !std::isfinite(phi)) return std::nullopt;
  if (phi == 0.0) return ComplexParts{r, r * phi};
  return ComplexParts{r * std::cos(phi), r * std::sin(phi)};
}

PyResult cmath_call(std::string_view name, std::span<const Value> args) {
  std::optional<Fn> fn = lookup(name);
  // An empty fn equals no enumerator, so an unknown name passes through these two lines to the
  // same error as a wrong count.
  std::size_t want = fn == Fn::Rect ? 2 : 1;
  bool count_ok = fn == Fn::Log ? !args.empty() : args.size() == want;
  if (!fn || !count_ok) return unsupported_error("cmath." + std::string(name));

  if (*fn == Fn::Rect) {
    PY_TRY(r, value_to_f64(args[0]));
    PY_TRY(phi, value_to_f64(args[1]));
    std::optional<ComplexParts> z = cmath_rect(r, phi);
    if (!z) return non_finite("rect");
    return value_complex(z->re, z->im);
  }

  std::optional<ComplexParts> p = value_to_complex_opt(args[0]);
  if (!p) return unsupported_operand(name);
  C z{p->re, p->im};
  switch (*fn) {
    case Fn::Exp: return complex_value(c_exp(z));
    case Fn::Log: {
      CRes w = c_log(z);
      // With a base the result is ln z / ln b, so log(8, 2) is about 3. An error in z is returned
      // before the base is looked at.
      if (!w.ok() || args.size() == 1) return complex_value(std::move(w));
      std::optional<ComplexParts> b = value_to_complex_opt(args[1]);
      if (!b) return unsupported_operand("log");
      CRes v = c_log(C{b->re, b->im});
      if (!v.ok()) return std::move(v).error();
      return complex_value(complex_div(w.value(), v.value()));
    }
    case Fn::Log10: {
      CRes w = c_log(z);
      if (!w.ok()) return std::move(w).error();
      return value_complex(w.value().re / LN10, w.value().im / LN10);
    }
    case Fn::Sqrt: return complex_value(c_sqrt(z));
    case Fn::Sin: return complex_value(turned(c_sinh, z));
    // cos z is cosh(iz) directly, so unlike sin and tan the result is not rotated back.
    case Fn::Cos: return complex_value(c_cosh(C{-z.im, z.re}));
    case Fn::Tan: return complex_value(turned(c_tanh, z));
    case Fn::Asin: return complex_value(turned(c_asinh, z));
    case Fn::Acos: return complex_value(c_acos(z));
    case Fn::Atan: return complex_value(turned(c_atanh, z));
    case Fn::Sinh: return complex_value(c_sinh(z));
    case Fn::Cosh: return complex_value(c_cosh(z));
    case Fn::Tanh: return complex_value(c_tanh(z));
    case Fn::Asinh: return complex_value(c_asinh(z));
    case Fn::Acosh: return complex_value(c_acosh(z));
    case Fn::Atanh: return complex_value(c_atanh(z));
    case Fn::Phase: return value_float(std::atan2(z.im, z.re));
    case Fn::Polar: {
      double modulus;
      // An infinite part outweighs a NaN in the modulus, while the angle from atan2 is still NaN.
      if (std::isnan(z.re)) {
        modulus = std::isinf(z.im) ? INFINITY : NAN;
      } else if (std::isnan(z.im)) {
        modulus = std::isinf(z.re) ? INFINITY : NAN;
      } else {
        double v[2] = {std::fabs(z.re), std::fabs(z.im)};
        modulus = vector_norm(v, std::fmax(v[0], v[1]), false);
        // An infinite modulus is an error only when both parts were finite; for an infinite
        // argument it is the right answer.
        if (finite(z) && std::isinf(modulus)) return overflow_error();
      }
      return value_new_tuple({value_float(modulus), value_float(std::atan2(z.im, z.re))});
    }
    case Fn::Isnan: return value_bool(std::isnan(z.re) || std::isnan(z.im));
    case Fn::Isfinite: return value_bool(finite(z));
    // Already returned above; listed so that the switch names each enumerator.
    case Fn::Rect: break;
  }
  return unsupported_error("cmath." + std::string(name));
}
