/*
 * Answers mpmath-style calls by looking a function name up at run time. mpmath_call takes one of
 * two routes. With one positional argument, a listed name and 54 bits or more of precision, the
 * argument becomes an MpFloat, extended computes on it and mpf_finish makes the result a value.
 * Otherwise the name picks a row of kRows, whose handler receives a Call holding the arguments and
 * the precision read at entry. Many handlers reduce their arguments to doubles and pass complex
 * operands, or real ones outside the real domain, to the complex kernels.
 */
#include "pympf/mpmath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "num.h"
#include "py/arith.h"
#include "py/bignum.h"
#include "py/builtins.h"
#include "py/cmath.h"
#include "py/convert.h"
#include "py/pymath.h"
#include "pympf/kernels.h"
#include "pympf/mpf.h"
#include "pympf/polyroots.h"
#include "pympf/quad.h"
#include "pympf/special.h"
#include "sym/eval.h"
#include "sym/function.h"
#include "sym/series.h"

std::optional<Value> mpmath_kwarg(std::span<const std::pair<std::string, Value>> kwargs, std::string_view key) {
  for (const auto& kv : kwargs)
    if (kv.first == key) return kv.second;
  return std::nullopt;
}

namespace {

using Kwargs = std::span<const std::pair<std::string, Value>>;

// What a handler sees of one call. The views borrow the caller's storage, so a Call must not
// outlive mpmath_call. x() indexes args without a check, which holds because mpmath_call refuses
// an empty argument list before it builds a Call.
struct Call {
  std::string_view name;
  std::span<const Value> args;
  Kwargs kwargs;
  std::uint64_t prec;
  const Value& x() const { return args[0]; }
};

PyErr missing_argument(std::string_view name) { return type_error(std::string(name) + "() missing an argument"); }
PyErr unsupported_named(std::string_view what) { return unsupported_error("mpmath." + std::string(what)); }

// ---------------------------------------------------------------------------------------------
// Extended-precision path: 18 one-argument functions at the working precision p >= 54.

constexpr std::array<std::string_view, 18> kExtendedNames = {
    "exp",  "log",  "sin",  "cos",  "tan",  "sec",  "csc",  "cot",   "sqrt",
    "asin", "acos", "atan", "sinh", "cosh", "tanh", "fabs", "expm1", "log1p",
};

// The refusal for results that would be complex. It leaves mpmath_call as the final answer, with
// no retry in double precision: sqrt(-1) fails here at 54 bits, while at 53 bits log_sqrt sends it
// to the complex kernels.
PyErr mpc_needed() { return unsupported_error("mpc"); }

// ln y at q bits: -inf at zero, Unsupported "mpc" below zero.
PyRes<MpFloat> log_at(const MpFloat& y, std::uint64_t q) {
  // Zero must be tested before the sign, because a zero carries a sign too and -0 would otherwise
  // be refused as negative.
  if (y.is_zero()) return MpFloat::inf(true, q);
  if (!y.is_nan() && y.negative()) return mpc_needed();
  MpFloat r(q);
  MpConstants borrow;
  mpfr_log(r.raw(), y.raw(), MPFR_RNDN);
  return r;
}

// One of the facility's functions at p bits, with the constants borrowed.
MpFloat mpfr_fn(int (*fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const MpFloat& x, std::uint64_t p) {
  MpFloat r(p);
  MpConstants borrow;
  fn(r.raw(), x.raw(), MPFR_RNDN);
  return r;
}

// Computes one of the names in kExtendedNames at p bits. The name must come from that list:
// whatever matches no branch is treated as expm1 or log1p at the end.
PyRes<MpFloat> extended(std::string_view name, const MpFloat& x, std::uint64_t p) {
  if (name == "exp") return mpf_exp(x, p);
  if (name == "log") return log_at(x, p);
  if (name == "sin") return mpf_sin(x, p);
  if (name == "cos") return mpf_cos(x, p);
  if (name == "tan") return mpfr_fn(mpfr_tan, x, p);
  if (name == "atan") return mpfr_fn(mpfr_atan, x, p);
  if (name == "sinh") return mpfr_fn(mpfr_sinh, x, p);
  if (name == "cosh") return mpfr_fn(mpfr_cosh, x, p);
  if (name == "tanh") return mpfr_fn(mpfr_tanh, x, p);
  if (name == "sqrt") {
    if (!x.is_nan() && !x.is_zero() && x.negative()) return mpc_needed();
    return mpfr_fn(mpfr_sqrt, x, p);
  }
  if (name == "asin" || name == "acos") {
    // The range is judged on the nearest double. NaN compares false and goes on to MPFR, which
    // returns NaN.
    if (std::fabs(mpf_to_f64(x)) > 1.0) return mpc_needed();
    return mpfr_fn(name == "asin" ? mpfr_asin : mpfr_acos, x, p);
  }
  // mpf_abs keeps the number's own precision, which may exceed p; mpf_finish in the caller does
  // the rounding.
  if (name == "fabs") return mpf_abs(x);
  if (name == "sec" || name == "csc" || name == "cot") {
    MpFloat s = mpf_sin(x, p), c = mpf_cos(x, p);
    const MpFloat& divisor = name == "sec" ? c : s;
    // Tested before dividing, since MPFR would answer a zero divisor with an infinity or NaN
    // instead of an error. csc and cot of 0 end here because sin 0 is 0.
    if (divisor.is_zero()) return zero_division_error();
    MpFloat r(p);
    if (name == "cot") {
      mpfr_div(r.raw(), c.raw(), s.raw(), MPFR_RNDN);
    } else {
      mpfr_ui_div(r.raw(), 1, divisor.raw(), MPFR_RNDN);
    }
    return r;
  }
  // expm1, log1p with guard bits for small arguments.
  if (x.is_zero()) return x;
  const double e = mpf_to_f64(x);
  std::uint64_t g = 16;
  // Near zero, exp(x) and 1 + x agree with 1 in about -log2|x| leading bits, which cancel, so that
  // many bits are added. For x = 2^-20 and p = 100, g is 16 + 20 = 36 and q is 200. The test
  // against 0.0 covers an x too small for a double: its logarithm would be an infinity that the
  // cast cannot hold.
  if (std::fabs(e) > 0.0 && std::fabs(e) < 1.0) g += static_cast<std::uint64_t>(std::ceil(-log2_f64(std::fabs(e))));
  const std::uint64_t q = p + g + 64;
  if (name == "expm1") {
    MpFloat r = mpf_exp(x, q);
    // The cancellation happens at q bits, so the guard bits absorb the loss before the result is
    // rounded to p.
    mpfr_sub_ui(r.raw(), r.raw(), 1, MPFR_RNDN);
    return mpf_round(std::move(r), p);
  }
  MpFloat y(q);
  // Forming 1 + x at q bits keeps low bits of a small x that p bits would drop. log_at then gives
  // -inf for x = -1 and the "mpc" refusal below it.
  mpfr_add_ui(y.raw(), x.raw(), 1, MPFR_RNDN);
  PY_TRY(l, log_at(y, q));
  return mpf_round(std::move(l), p);
}

// ---------------------------------------------------------------------------------------------
// Double-precision rules

PyRes<double> first_f64(const Call& c) { return value_to_f64(c.x()); }

bool is_complex(const Value& v) { return v.is(ValueKind::Complex); }

PyResult cmath_of(std::string_view name, const Value& v) { return cmath_call(name, std::span<const Value>(&v, 1)); }

// exp, sin, cos, tan, sinh, cosh, tanh, atan, asin, acos, fabs, ceil, floor, expm1, log1p, log10.
PyResult elementary(const Call& c) {
  if (is_complex(c.x())) return cmath_of(c.name, c.x());
  PY_TRY(d, first_f64(c));
  if (c.name == "fabs") return value_float(std::fabs(d));
  // ceil and floor answer a float, not an integer.
  if (c.name == "ceil") return value_float(std::ceil(d));
  if (c.name == "floor") return value_float(std::floor(d));
  // Real arguments outside [-1, 1] have complex results, so they change to the complex kernel. NaN
  // fails the comparison and stays with math_call.
  if ((c.name == "asin" || c.name == "acos") && std::fabs(d) > 1.0) return cmath_of(c.name, value_float(d));
  return math_call(c.name, value_float(d));
}

// log, ln and sqrt; a second argument (a base) is ignored.
PyResult log_sqrt(const Call& c, std::string_view name) {
  if (is_complex(c.x())) return cmath_of(name, c.x());
  PY_TRY(d, first_f64(c));
  // -0.0 is not below 0.0, so it stays on the real side, and its logarithm is the -inf of the next
  // line, like that of +0.0.
  if (d < 0.0) return cmath_of(name, value_float(d));
  if (name == "log" && d == 0.0) return value_float(-HUGE_VAL);
  return math_call(name, value_float(d));
}

// The double-precision counterpart of the sec, csc and cot branch in extended, with the same rule:
// an exactly zero divisor is an error rather than an infinity.
PyResult reciprocal(const Call& c) {
  PY_TRY(d, first_f64(c));
  const double s = std::sin(d), co = std::cos(d);
  const double divisor = c.name == "sec" ? co : s;
  if (divisor == 0.0) return zero_division_error();
  if (c.name == "sec") return value_float(1.0 / co);
  if (c.name == "csc") return value_float(1.0 / s);
  return value_float(co / s);
}

// Serves both names through n! = gamma(n + 1), so factorial(5) evaluates gamma at 6 and gives 120.
// The error text follows the name that was called.
PyResult gamma_fn(const Call& c) {
  PY_TRY(d, first_f64(c));
  const bool factorial = c.name == "factorial";
  GammaResult g = gamma_f64(factorial ? d + 1.0 : d);
  if (g.error) return value_error(factorial ? "factorial" : "gamma");
  return value_float(g.value);
}

// Computes gamma(a) gamma(b) / gamma(a + b) as the exponential of a sum of logarithms, so large
// arguments do not overflow on the way. An exponential is never negative, so the sign is collected
// separately in sigma. For a = -0.5, b = 2 the signs are -, + and +, giving -4.
PyResult beta(const Call& c) {
  PY_TRY(a, first_f64(c));
  if (c.args.size() < 2) return missing_argument(c.name);
  PY_TRY(b, value_to_f64(c.args[1]));
  double sigma = 1.0;
  for (double t : {a, b, a + b}) {
    GammaResult g = gamma_f64(t);
    // An error here only leaves the sign factor out; the lgamma loop below decides whether the
    // call fails. A NaN gamma makes sigma, and so the result, NaN.
    if (g.error) continue;
    sigma *= std::isnan(g.value) ? g.value : std::copysign(1.0, g.value);
  }
  double L[3];
  const double at[3] = {a, b, a + b};
  for (int i = 0; i < 3; ++i) {
    GammaResult lg = lgamma_f64(at[i]);
    if (lg.error) return value_error("beta");
    L[i] = lg.value;
  }
  return value_float(sigma * std::exp(L[0] + L[1] - L[2]));
}

PyResult besselj(const Call& c) {
  PY_TRY(n, first_f64(c));
  if (c.args.size() < 2) return missing_argument(c.name);
  PY_TRY(x, value_to_f64(c.args[1]));
  // NaN differs from itself and fails the first test; infinities pass it and fail the second. The
  // bound also keeps the cast to int in range.
  if (!(n == std::trunc(n)) || std::fabs(n) > 1000000.0) return unsupported_named("besselj of a non-integer order");
  return value_float(jn(static_cast<int>(n), x));
}

PyResult orthogonal(const Call& c) {
  PY_TRY(n, first_f64(c));
  // The condition is written as a negated range so that NaN is refused too. The upper bound limits
  // the work and makes the later cast to an unsigned count exact.
  if (!(n >= 0.0 && n <= 5000.0 && n == std::trunc(n))) return unsupported_named("orthogonal polynomial of this degree");
  if (c.args.size() < 2) return missing_argument(c.name);
  PY_TRY(x, value_to_f64(c.args[1]));
  // x enters the kernels as an exact numerator and denominator, so the conversion adds no
  // rounding: 0.5 is passed as 1 and 2.
  PY_TRY(ratio, float_as_integer_ratio(x));
  const auto k = static_cast<std::uint64_t>(n);
  return value_float(c.name == "chebyt" ? chebyt_exact(k, ratio.first, ratio.second)
                                        : legendre_exact(k, ratio.first, ratio.second));
}

// Horner's rule with the highest power first. Coefficients 1, 2, 3 at x = 2 give 1, then 4, then
// 11. An empty sequence gives 0.0.
PyResult polyval(const Call& c) {
  if (c.args.size() < 2) return missing_argument(c.name);
  PY_TRY(x, value_to_f64(c.args[1]));
  PY_TRY(coefficients, value_iter(c.x()));
  double acc = 0.0;
  for (const Value& v : coefficients) {
    PY_TRY(k, value_to_f64(v));
    acc = acc * x + k;
  }
  return value_float(acc);
}

PyResult linspace(const Call& c) {
  PY_TRY(a, first_f64(c));
  if (c.args.size() < 2) return missing_argument(c.name);
  PY_TRY(b, value_to_f64(c.args[1]));
  if (c.args.size() != 3) return missing_argument(c.name);
  PY_TRY(nf, value_to_f64(c.args[2]));
  const std::uint64_t n = mp_unsigned_count(nf);
  // A list like any other result of one operation: at most 16 MiB of values.
  if (!seq_fits(n, sizeof(Value))) return memory_error();
  std::vector<double> xs;
  // One point would divide by n - 1 = 0, so it is just the start. A count of 0 takes the other
  // branch, whose loop does not run, and gives an empty list.
  if (n == 1) {
    xs.push_back(a);
  } else {
    xs.reserve(n);
    const double last = static_cast<double>(n - 1);
    for (std::uint64_t i = 0; i < n; ++i) xs.push_back(static_cast<double>(i) * (b - a) / last + a);
  }
  return value_new_float_list(xs);
}

PyResult fsum(const Call& c) {
  // At 53 bits or less the sum is left to math_fsum. Above that, terms are added in order at 64
  // bits beyond the working precision, each addition rounding, and the total is rounded once more
  // at the end.
  if (c.prec < 54) return math_fsum(c.x());
  PY_TRY(items, value_iter(c.x()));
  const std::uint64_t w = c.prec + 64;
  MpFloat acc = MpFloat::zero(w);
  for (const Value& v : items) {
    auto t = value_to_bigfloat(v);
    if (!t) return type_error("fsum of a non-number");
    mpfr_add(acc.raw(), acc.raw(), t->raw(), MPFR_RNDN);
  }
  return mpf_finish(mpf_round(std::move(acc), c.prec));
}

PyResult gammainc(const Call& c) {
  PY_TRY(s, first_f64(c));
  // The default limits make a call with s alone cover the range from 0 to infinity.
  double a = 0.0, b = HUGE_VAL;
  if (c.args.size() >= 2) {
    PY_TRY(av, value_to_f64(c.args[1]));
    a = av;
  }
  if (c.args.size() == 3) {
    PY_TRY(bv, value_to_f64(c.args[2]));
    b = bv;
  }
  auto flag = mpmath_kwarg(c.kwargs, "regularized");
  PY_TRY(v, mpmath_gammainc(flag && value_truthy(*flag), s, a, b));
  return value_float(v);
}

PyResult mpf_fn(const Call& c) {
  if (c.prec >= 54) return mpf_from_value(c.x());
  // Text is read by the runtime's own float conversion here, while from 54 bits up mpf_from_value
  // parses it.
  if (c.x().is(ValueKind::Str)) return builtin_float(c.x());
  PY_TRY(d, first_f64(c));
  return value_float(d);
}

PyResult float_of(PyRes<double> r) {
  if (!r.ok()) return std::move(r).error();
  return value_float(r.value());
}

PyResult unary_f64(const Call& c, double (*fn)(double)) {
  PY_TRY(d, first_f64(c));
  return value_float(fn(d));
}

PyResult needs_two(const Call& c, PyResult (*fn)(const Value&, const Value&, Kwargs)) {
  if (c.args.size() < 2) return missing_argument(c.name);
  return fn(c.args[0], c.args[1], c.kwargs);
}

// Chooses between the two root finders. The multi-precision one needs 54 bits or more and no
// keyword besides maxsteps, extraprec and error; any other keyword selects the double version.
PyResult polyroots(const Call& c) {
  auto maxsteps_kw = mpmath_kwarg(c.kwargs, "maxsteps");
  auto error_kw = mpmath_kwarg(c.kwargs, "error");
  const bool error = error_kw && value_truthy(*error_kw);
  bool known_keywords = true;
  for (const auto& kv : c.kwargs)
    known_keywords = known_keywords && (kv.first == "maxsteps" || kv.first == "extraprec" || kv.first == "error");
  if (c.prec >= 54 && known_keywords) {
    std::int64_t maxsteps = 50;
    if (maxsteps_kw) {
      PY_TRY(m, value_to_i64(*maxsteps_kw));
      // A negative count becomes 0 before the cast below, which would otherwise turn -1 into 2^64
      // - 1.
      maxsteps = std::max<std::int64_t>(m, 0);
    }
    std::uint64_t extraprec = 10;
    if (auto e = mpmath_kwarg(c.kwargs, "extraprec")) {
      PY_TRY(x, value_to_f64(*e));
      extraprec = mp_unsigned_count(x);
    }
    PY_TRY(coefficients, value_iter(c.x()));
    // An empty answer means the multi-precision finder declined the input. The double version then
    // takes the same coefficient list, so the argument is iterated once.
    if (auto r = polyroots_mp(coefficients, static_cast<std::uint64_t>(maxsteps), extraprec, error)) return std::move(*r);
    return mpmath_polyroots(coefficients, maxsteps, error);
  }
  PY_TRY(coefficients, value_iter(c.x()));
  std::int64_t maxsteps = 50;
  if (maxsteps_kw) {
    PY_TRY(m, value_to_i64(*maxsteps_kw));
    maxsteps = m;
  }
  return mpmath_polyroots(coefficients, maxsteps, error);
}

PyResult taylor(const Call& c) {
  if (c.args.size() < 2) return type_error("taylor() needs a point");
  PY_TRY(x0, value_to_f64(c.args[1]));
  if (c.args.size() != 3) return type_error("taylor() needs an order");
  PY_TRY(nf, value_to_f64(c.args[2]));
  // A negative or NaN order becomes 0, and an infinite one saturates and is refused by the limit
  // below.
  const std::uint64_t n = mp_unsigned_count(nf);
  // Each series kernel costs O(n^2).
  if (n > MPMATH_MAX_SERIES_ORDER) return unsupported_error("mpmath.taylor of order above 10000");
  // Needs a function backed by an expression, with exactly one variable; its series about x0 is
  // expanded in doubles whatever the working precision.
  auto fe = sym_function_expr(c.x());
  if (!fe) return unsupported_error("mpmath.taylor of a function with no expression");
  if (fe->second.size() != 1) return unsupported_error("mpmath.taylor of several variables");
  auto r = expr_taylor_f64(fe->first, series_single_variable(fe->second[0], x0), n);
  if (auto* failure = std::get_if<EvalFailure>(&r)) return eval_error_to_pyerr(*failure);
  return value_new_float_list(std::get<std::vector<double>>(r));
}

// ---------------------------------------------------------------------------------------------
// The name table.

using Handler = PyResult (*)(const Call&);

struct Row {
  std::string_view name;
  Handler fn;
};

// Handlers shared by several rows choose their behaviour from c.name, so a row's name has to match
// the strings they compare. The names in kExtendedNames need rows here as well, for low precision,
// extra arguments and operands that are not real numbers. The lambdas capture nothing, which lets
// them convert to Handler.
const Row kRows[] = {
    {"ln", [](const Call& c) { return log_sqrt(c, "log"); }},
    {"re", [](const Call& c) { return attr_real(c.x()); }},
    {"im", [](const Call& c) { return attr_imag(c.x()); }},
    {"e1", [](const Call& c) { return mpmath_e1(c.x()); }},
    {"mpf", mpf_fn},
    {"mpc", [](const Call& c) { return builtin_complex(c.args); }},
    {"log", [](const Call& c) { return log_sqrt(c, "log"); }},
    {"exp", elementary},
    {"sin", elementary},
    {"cos", elementary},
    {"tan", elementary},
    {"erf", [](const Call& c) { return unary_f64(c, [](double d) { return std::erf(d); }); }},
    {"sec", reciprocal},
    {"csc", reciprocal},
    {"cot", reciprocal},
    {"sqrt", [](const Call& c) { return log_sqrt(c, "sqrt"); }},
    {"sinh", elementary},
    {"cosh", elementary},
    {"tanh", elementary},
    {"atan", elementary},
    {"asin", elementary},
    {"acos", elementary},
    {"fabs", elementary},
    {"ceil", elementary},
    {"fsum", fsum},
    {"quad", [](const Call& c) { return needs_two(c, mpmath_quad); }},
    {"diff", [](const Call& c) { return mpmath_diff(c.args, c.kwargs); }},
    {"erfc", [](const Call& c) { return unary_f64(c, [](double d) { return std::erfc(d); }); }},
    {"beta", beta},
    {"zeta",
     [](const Call& c) -> PyResult {
       PY_TRY(s, first_f64(c));
       return float_of(mpmath_zeta(s));
     }},
    {"expm1", elementary},
    {"log1p", elementary},
    {"log10", elementary},
    {"floor", elementary},
    {"atan2",
     [](const Call& c) -> PyResult {
       if (c.args.size() < 2) return missing_argument(c.name);
       return math_atan2(c.args[0], c.args[1]);
     }},
    {"power",
     [](const Call& c) -> PyResult {
       PY_TRY(d, first_f64(c));
       if (c.args.size() < 2) return missing_argument(c.name);
       // The base is already a double, but the exponent keeps its own type, so value_pow decides
       // the kind of the result.
       return value_pow(value_float(d), c.args[1]);
     }},
    {"gamma", gamma_fn},
    {"taylor", taylor},
    {"chebyt", orthogonal},
    {"besselj", besselj},
    {"polyval", polyval},
    {"gammainc", gammainc},
    {"legendre", orthogonal},
    {"linspace", linspace},
    {"findroot",
     [](const Call& c) -> PyResult {
       if (c.args.size() < 2) return missing_argument(c.name);
       return mpmath_findroot(c.args[0], c.args[1]);
     }},
    {"factorial", gamma_fn},
    {"polyroots", polyroots},
};

}  // namespace

PyResult mpmath_call(std::string_view name, std::span<const Value> args, Kwargs kwargs) {
  const std::uint64_t p = working_precision();
  if (args.size() == 1 && p >= 54 && std::find(kExtendedNames.begin(), kExtendedNames.end(), name) != kExtendedNames.end()) {
    const Value& x = args[0];
    // Owns a converted number for as long as num points at it; an Mpf argument is used in place
    // without a copy.
    std::optional<MpFloat> own;
    const MpFloat* num = nullptr;
    if (x.is(ValueKind::Mpf)) {
      num = &value_mpf(x);
    } else if ((own = value_to_bigfloat(x))) {
      num = &*own;
    }
    // An argument with no real number behind it, such as a Complex, falls through to the table,
    // where elementary handles it.
    if (num) {
      PY_TRY(r, extended(name, *num, p));
      return mpf_finish(std::move(r));
    }
  }
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.name == name) row = &r;
  // The name is checked before the arguments, so an unknown name called with nothing reports the
  // name.
  if (!row) return unsupported_named(name);
  if (args.empty()) return missing_argument(name);
  return row->fn(Call{name, args, kwargs, p});
}
