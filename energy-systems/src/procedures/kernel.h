// One numeric kernel, two lanes. A kernel is written once, as a template over a lane; the lane
// supplies its numbers and performs its operations, in the order and grouping the kernel writes
// them:
//
//   BoxedLane: the steps over runtime values. Each operation is the runtime's own and counts on
//   the thread's operation budget as the runtime counts it.
//   DoubleLane: the same operations on plain doubles, taken when every number that enters is a
//   finite float. + - * and the comparisons are the IEEE operations the runtime performs on two
//   floats, so their results are the runtime's bit for bit; where the runtime would raise or give
//   another kind (a zero divisor, a power or exponential that is not a finite float, a value read
//   from a list that is not a float) the lane hands the call back. It counts the budgeted
//   operations (+ - * / < <=) as it performs them and charges them at its checkpoints, which a
//   kernel places once in every pass of an outer loop: charged only when they stay within the
//   thread's budget, else the call is handed back.
//
// A call handed back gives back what the lane charged for it and runs again on the boxed lane from
// its start, which then answers exactly as the runtime does (its error, or the "work limit" at
// the operation where the budget runs out). `lane_run` drives this.
//
// Results are PyRes in both lanes, so PY_TRY, PROC_CHECK and the shared checks serve both; a
// hand-back travels as an error of its own that `lane_run` takes out of the result.
//
// Complex numbers (Cplx) are runtime values on the boxed lane and pairs of doubles (Complex2) on
// the double lane, with the runtime's complex arithmetic (a real operand taken as (x, 0.0)).
// Kernels over matrices use the lane's row elimination and its sums and maxima of lists.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "procedures/lane.h"
#include "procedures/shared.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/cmath.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "py/pymath.h"
#include "py/value.h"

// x, as a value the compiler cannot see through: a library call on it is made as written (pow
// with an exponent of 2 is not turned into a product, sin and cos of one argument are not merged
// into one sincos call), as the runtime makes it.
inline double lane_opaque(double x) {
#if defined(__x86_64__)
  __asm__("" : "+x"(x));
#else
  __asm__("" : "+r"(x));
#endif
  return x;
}

// The error that carries a hand-back out of a DoubleLane kernel (never shown: lane_run takes it).
PyErr lane_hand_back_error();
bool lane_is_hand_back(const PyErr& e);

// The steps over runtime values.
struct BoxedLane {
  using Num = Value;
  static constexpr bool doubles = false;

  static Value f(double x) { return value_float(x); }      // a float literal
  static Value i(std::int64_t n) { return value_int(n); }  // an int literal

  static PyResult add(const Value& a, const Value& b) { return value_add(a, b); }
  static PyResult sub(const Value& a, const Value& b) { return value_sub(a, b); }
  static PyResult mul(const Value& a, const Value& b) { return value_mul(a, b); }
  static PyResult div(const Value& a, const Value& b) { return value_truediv(a, b); }
  static PyResult neg(const Value& a) { return value_neg(a); }
  static PyResult pow(const Value& a, const Value& b) { return value_pow(a, b); }
  static PyRes<bool> lt(const Value& a, const Value& b) { return value_lt(a, b); }
  static PyRes<bool> le(const Value& a, const Value& b) { return value_le(a, b); }
  static bool eq(const Value& a, const Value& b) { return value_eq(a, b); }
  static bool truthy(const Value& a) { return value_truthy(a); }
  static PyResult abs(const Value& a) { return builtin_abs(a); }
  // max(a, b) and min(a, b) of two values: the first unless the second is strictly larger
  // (smaller), one comparison.
  static PyResult max(const Value& a, const Value& b) {
    const Value two[] = {a, b};
    return builtin_minmax(two, true);
  }
  static PyResult min(const Value& a, const Value& b) {
    const Value two[] = {a, b};
    return builtin_minmax(two, false);
  }
  static PyResult exp(const Value& x) { return math_call("exp", x); }
  static PyResult expm1(const Value& x) { return math_call("expm1", x); }
  static PyResult log(const Value& x) { return math_call("log", x); }
  static PyRes<std::int64_t> to_i64(const Value& n) { return value_to_i64(n); }
  static PyRes<std::int64_t> to_i64(std::int64_t n) { return n; }
  // A number read from a runtime value (a list element, a module constant).
  static PyResult number(const Value& v) { return v; }
  static PyResult number(PyResult v) { return v; }
  static PyResult to_float(const Value& v) { return builtin_float(v); }
  // The None a kernel returns where it has no number.
  static PyResult none() { return value_none(); }
  static PyStatus checkpoint() { return PyOk{}; }
  // Operations a double-lane step counts without performing them: nothing here (the runtime's
  // operations count themselves).
  static void count(std::uint64_t) {}

  // Complex numbers: the same runtime operations on complex values.
  using Cplx = Value;
  static Value c(double re, double im) { return value_complex(re, im); }  // a complex literal
  // complex(re, im) as the built-in makes it.
  static PyResult make_complex(const Value& re, const Value& im) {
    const Value parts[] = {re, im};
    return builtin_complex(parts);
  }
  static PyResult conjugate(const Value& z) { return call_method(z, "conjugate", {}); }
  // A complex number read from a runtime value (a module constant).
  static PyResult complex_number(PyResult z) { return z; }
  static PyResult re(const Value& z) { return attr_real(z); }
  static PyResult im(const Value& z) { return attr_imag(z); }
  static PyResult sin(const Value& x) { return math_call("sin", x); }
  static PyResult cos(const Value& x) { return math_call("cos", x); }
  static PyResult degrees(const Value& x) { return math_call("degrees", x); }
  static PyResult radians(const Value& x) { return math_call("radians", x); }
  static PyResult sqrt(const Value& x) { return math_call("sqrt", x); }
  static PyResult asin(const Value& x) { return math_call("asin", x); }
  static PyResult acos(const Value& x) { return math_call("acos", x); }
  static PyResult tan(const Value& x) { return math_call("tan", x); }
  // An output value rounded to 12 significant digits as the outputs dict rounds it.
  static PyResult round12(const Value& x) { return proc_round12(x); }
  // math.floor: an int.
  static PyResult floor(const Value& x) { return math_call("floor", x); }
  static PyResult hypot(const Value& x, const Value& y) { return math_hypot(x, y); }
  static PyResult atan2(const Value& y, const Value& x) { return math_atan2(y, x); }
  static PyResult gamma(const Value& x) { return math_call("gamma", x); }
  static PyResult phase(const Value& z) { return cmath_call("phase", std::span<const Value>(&z, 1)); }
  static PyResult rect(const Value& r, const Value& phi) {
    const Value polar[] = {r, phi};
    return cmath_call("rect", polar);
  }
  // sum(terms) from the int 0, max(items) and min(items), over a list of the items.
  static PyResult sum(std::vector<Value> terms) { return builtin_sum(value_new_list(std::move(terms))); }
  static PyResult max_of(std::vector<Value> items) {
    const Value one[] = {value_new_list(std::move(items))};
    return builtin_minmax(one, true);
  }
  static PyResult min_of(std::vector<Value> items) {
    const Value one[] = {value_new_list(std::move(items))};
    return builtin_minmax(one, false);
  }
  // [x] * n: a list repetition, which counts one operation; only that count matters to a kernel.
  static PyStatus repeat_list(std::int64_t n) {
    PY_TRY(list, value_mul(value_new_list({value_float(0.0)}), value_int(n)));
    (void)list;
    return PyOk{};
  }
  // row[j] = row[j] - f * pivot[j] for j = from .. to (both included), in order.
  template <class Row, class PivotRow>
  static PyStatus eliminate(Row& row, const PivotRow& pivot, const Value& f, std::int64_t from, std::int64_t to) {
    for (std::int64_t j = from; j <= to; ++j) {
      PY_TRY(f_pivot, value_mul(f, pivot[j]));
      PY_TRY(updated, value_sub(row[j], f_pivot));
      row[j] = std::move(updated);
    }
    return PyOk{};
  }

  // The shared checks of numbers, in order, the first that fails refusing.
  static PyStatus require_positive(std::string_view names, std::span<const Value> xs) {
    return proc_require_positive(names, xs);
  }
  static PyStatus require_nonnegative(std::string_view names, std::span<const Value> xs) {
    return proc_require_nonnegative(names, xs);
  }
  static PyStatus require_positive(std::string_view names, const Value& x) { return require_positive(names, {&x, 1}); }
  static PyStatus require_nonnegative(std::string_view names, const Value& x) { return require_nonnegative(names, {&x, 1}); }

  // Sequences: a runtime value read by the runtime's len, subscript and iteration; a list made
  // by a kernel is a list value.
  using Seq = Value;
  using List = Value;
  static PyResult len(const Value& xs) { return builtin_len(xs); }
  static PyRes<std::int64_t> count(const Value& xs);
  static PyResult at(const Value& xs, std::int64_t i) { return value_getitem(xs, value_int(i)); }
  // all([a < b for a, b in zip(xs, xs[1:])]): the list of truths built whole, every comparison
  // made, then tested.
  static PyRes<bool> all_increasing(const Value& xs);
  // all([a <= x for x in xs]) likewise.
  static PyRes<bool> all_at_least(const Value& a, const Value& xs);
  // [fn(x) for x in xs] (a list read live, as a for loop reads it).
  template <class F>
  static PyResult map(const Value& xs, F fn) {
    std::vector<Value> out;
    PY_TRY(it, value_for_iter(xs));
    while (std::optional<Value> x = list_iter_next(it)) {
      PY_TRY(y, fn(*x));
      out.push_back(std::move(y));
    }
    return value_new_list(std::move(out));
  }
};

// The same operations on plain doubles.
class DoubleLane {
 public:
  using Num = double;
  static constexpr bool doubles = true;

  static double f(double x) { return x; }
  static double i(std::int64_t n) { return static_cast<double>(n); }

  [[gnu::always_inline]] PyRes<double> add(double a, double b) { return ++pending_, a + b; }
  [[gnu::always_inline]] PyRes<double> sub(double a, double b) { return ++pending_, a - b; }
  [[gnu::always_inline]] PyRes<double> mul(double a, double b) { return ++pending_, a * b; }
  [[gnu::always_inline]] PyRes<double> div(double a, double b) {
    ++pending_;
    if (b == 0.0) [[unlikely]] return hand_back();
    return a / b;
  }
  static PyRes<double> neg(double a) { return -a; }
  // x ** y as the runtime's float power computes it, when that is a finite float. For finite
  // operands with a positive base or an integral exponent (no zero base under a negative
  // exponent) the runtime's power is the library's pow itself.
  static PyRes<double> pow(double x, double y) {
    if (std::isfinite(x) && std::isfinite(y) && (x > 0.0 || (y == std::floor(y) && (x != 0.0 || y > 0.0)))) {
      const double r = std::pow(x, lane_opaque(y));
      if (!std::isfinite(r)) return hand_back();
      return r;
    }
    PyResult r = float_pow(x, y);
    if (!r.ok() || !r.value().is(ValueKind::Float) || !std::isfinite(r.value().as_float())) return hand_back();
    return r.value().as_float();
  }
  [[gnu::always_inline]] PyRes<bool> lt(double a, double b) { return ++pending_, a < b; }
  [[gnu::always_inline]] PyRes<bool> le(double a, double b) { return ++pending_, a <= b; }
  static bool eq(double a, double b) { return a == b; }
  static bool truthy(double a) { return a != 0.0; }
  static PyRes<double> abs(double a) { return std::fabs(a); }
  PyRes<double> max(double a, double b) { return ++pending_, a < b ? b : a; }
  PyRes<double> min(double a, double b) { return ++pending_, b < a ? b : a; }
  // math.exp, math.expm1 and math.log of a finite float, when the result is a finite float (the
  // runtime raises for an overflow and for a NaN of a finite argument, and log refuses x <= 0).
  static PyRes<double> exp(double x) { return finite_of(x, std::exp(x)); }
  static PyRes<double> expm1(double x) { return finite_of(x, std::expm1(x)); }
  static PyRes<double> log(double x) {
    if (!(x > 0.0)) return hand_back();
    return finite_of(x, std::log(x));
  }
  static PyRes<std::int64_t> to_i64(std::int64_t n) { return n; }
  // A number read from a runtime value: a finite float, or an int that converts exactly (every
  // operation a kernel applies to it then meets a float); anything else hands the call back.
  static PyRes<double> number(const Value& v) {
    if (v.is(ValueKind::Float) && std::isfinite(v.as_float())) return v.as_float();
    if (v.is(ValueKind::SmallInt) && v.as_int() >= -EXACT_INT && v.as_int() <= EXACT_INT)
      return static_cast<double>(v.as_int());
    return hand_back();
  }
  static PyRes<double> number(const PyResult& v) {
    if (!v.ok()) return PyErr(v.error());
    return number(v.value());
  }
  static PyRes<double> to_float(double x) { return x; }
  static PyRes<double> number(double x) { return x; }
  // The lane has no None: the call is handed back.
  static PyRes<double> none() { return hand_back(); }

  // The shared checks of finite floats, in order: 0 < x (0 <= x), one comparison each, the first
  // that fails refusing.
  PyStatus require_positive(std::string_view names, std::span<const double> xs) {
    for (double x : xs) {
      PY_TRY(ok, lt(0.0, x));
      if (!ok) return proc_check_refusal(names, false);
    }
    return PyOk{};
  }
  PyStatus require_nonnegative(std::string_view names, std::span<const double> xs) {
    for (double x : xs) {
      PY_TRY(ok, le(0.0, x));
      if (!ok) return proc_check_refusal(names, true);
    }
    return PyOk{};
  }
  PyStatus require_positive(std::string_view names, double x) { return require_positive(names, {&x, 1}); }
  PyStatus require_nonnegative(std::string_view names, double x) { return require_nonnegative(names, {&x, 1}); }

  // Sequences: contiguous finite floats.
  using Seq = std::span<const double>;
  using List = std::vector<double>;
  static PyRes<double> len(Seq xs) { return static_cast<double>(xs.size()); }
  static PyRes<std::int64_t> count(Seq xs) { return static_cast<std::int64_t>(xs.size()); }
  static PyRes<double> at(Seq xs, std::int64_t i) {
    const std::int64_t n = static_cast<std::int64_t>(xs.size());
    if (i < 0) i += n;
    if (i < 0 || i >= n) return hand_back();
    return xs[static_cast<std::size_t>(i)];
  }
  PyRes<bool> all_increasing(Seq xs) {
    bool all = true;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) all = (++pending_, xs[k] < xs[k + 1]) && all;
    return all;
  }
  PyRes<bool> all_at_least(double a, Seq xs) {
    bool all = true;
    for (double x : xs) all = (++pending_, a <= x) && all;
    return all;
  }
  template <class F>
  static PyRes<std::vector<double>> map(Seq xs, F fn) {
    std::vector<double> out;
    out.reserve(xs.size());
    for (double x : xs) {
      PY_TRY(y, fn(x));
      out.push_back(y);
    }
    return out;
  }
  // Operations counted without being performed here (a step whose count the kernel knows).
  void count(std::uint64_t n) { pending_ += n; }

  // Complex numbers as pairs of doubles, with the runtime's complex arithmetic; a real operand is
  // taken as (x, 0.0).
  using Cplx = Complex2;
  static Complex2 c(double re, double im) { return {re, im}; }
  static PyRes<Complex2> make_complex(double re, double im) { return Complex2{re, im}; }
  [[gnu::always_inline]] PyRes<Complex2> add(Complex2 a, Complex2 b) { return ++pending_, Complex2{a.re + b.re, a.im + b.im}; }
  [[gnu::always_inline]] PyRes<Complex2> sub(Complex2 a, Complex2 b) { return ++pending_, Complex2{a.re - b.re, a.im - b.im}; }
  [[gnu::always_inline]] PyRes<Complex2> mul(Complex2 a, Complex2 b) { return ++pending_, complex_mul(a, b); }
  PyRes<Complex2> div(Complex2 a, Complex2 b) {
    ++pending_;
    PyRes<Complex2> q = complex_div(a, b);
    if (!q.ok()) return hand_back();
    return q;
  }
  PyRes<Complex2> add(double a, Complex2 b) { return add(Complex2{a, 0.0}, b); }
  PyRes<Complex2> add(Complex2 a, double b) { return add(a, Complex2{b, 0.0}); }
  PyRes<Complex2> sub(Complex2 a, double b) { return sub(a, Complex2{b, 0.0}); }
  PyRes<Complex2> sub(double a, Complex2 b) { return sub(Complex2{a, 0.0}, b); }
  PyRes<Complex2> div(double a, Complex2 b) { return div(Complex2{a, 0.0}, b); }
  PyRes<Complex2> mul(double a, Complex2 b) { return mul(Complex2{a, 0.0}, b); }
  PyRes<Complex2> mul(Complex2 a, double b) { return mul(a, Complex2{b, 0.0}); }
  PyRes<Complex2> div(Complex2 a, double b) { return div(a, Complex2{b, 0.0}); }
  // a == b against a real: both parts equal (NaN parts never are).
  static bool eq(Complex2 a, double b) { return a.re == b && a.im == 0.0; }
  // abs() of a complex number; an infinite magnitude of finite parts (an Overflow of the runtime)
  // hands the call back.
  static PyRes<double> abs(Complex2 z) {
    if (z.re == 0.0 && z.im == 0.0) return 0.0;  // the norm of two zeros is +0.0
    PyRes<double> r = complex_abs(z.re, z.im);
    if (!r.ok()) return hand_back();
    return r;
  }
  static PyRes<Complex2> conjugate(Complex2 z) { return Complex2{z.re, -z.im}; }
  // -z: both parts negated (not a budgeted operation).
  static PyRes<Complex2> neg(Complex2 z) { return Complex2{-z.re, -z.im}; }
  // A complex number read from a runtime value: a complex of finite parts; anything else hands the
  // call back.
  static PyRes<Complex2> complex_number(const PyResult& z) {
    if (!z.ok()) return PyErr(z.error());
    const Value& v = z.value();
    if (!v.is(ValueKind::Complex) || !std::isfinite(v.complex_re()) || !std::isfinite(v.complex_im())) return hand_back();
    return Complex2{v.complex_re(), v.complex_im()};
  }
  static PyRes<double> re(Complex2 z) { return z.re; }
  static PyRes<double> im(Complex2 z) { return z.im; }
  // math.sin and math.cos: the library's functions, each called on its own; an infinity (a domain
  // error of the runtime) hands the call back.
  static PyRes<double> sin(double x) {
    if (std::isinf(x)) return hand_back();
    return std::sin(lane_opaque(x));
  }
  static PyRes<double> cos(double x) {
    if (std::isinf(x)) return hand_back();
    return std::cos(lane_opaque(x));
  }
  static PyRes<double> degrees(double x) { return x * 57.29577951308232; }
  static PyRes<double> radians(double x) { return x * 0.017453292519943295; }
  // math.sqrt: the library's square root; a value below 0 (a domain error of the runtime) or NaN
  // hands the call back.
  static PyRes<double> sqrt(double x) {
    if (!(x >= 0.0)) return hand_back();
    return std::sqrt(x);
  }
  // math.asin and math.acos: the library's functions; outside [-1, 1] or NaN (a domain error of
  // the runtime) hands the call back.
  static PyRes<double> asin(double x) {
    if (!(std::fabs(x) <= 1.0)) return hand_back();
    return std::asin(x);
  }
  static PyRes<double> acos(double x) {
    if (!(std::fabs(x) <= 1.0)) return hand_back();
    return std::acos(x);
  }
  // A float rounded as proc_round12 rounds it: 0.0 for a zero of either sign, a value that is not
  // finite unchanged, any other to 12 significant digits.
  static PyRes<double> round12(double x);
  // math.tan: the library's tangent; an infinity (a domain error of the runtime) hands back.
  static PyRes<double> tan(double x) {
    if (std::isinf(x)) return hand_back();
    return std::tan(lane_opaque(x));
  }
  // math.floor as the double of the int it gives; a value that is not finite (refused by the
  // runtime) or whose floor lies beyond 2^53 (an int a kernel would not meet as this double) hands
  // back.
  static PyRes<double> floor(double x) {
    if (!(std::fabs(x) < 9007199254740992.0)) return hand_back();
    return std::floor(x);
  }
  // math.hypot of two finite floats (the runtime's norm; an infinity where it overflows, as
  // there; a NaN or infinite part hands back) and math.atan2.
  static PyRes<double> hypot(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return hand_back();
    double v[2] = {std::fabs(x), std::fabs(y)};
    return vector_norm(v, v[0] < v[1] ? v[1] : v[0], false);
  }
  static PyRes<double> atan2(double y, double x) { return std::atan2(y, x); }
  // cmath.phase: the runtime's atan2 of the parts.
  static PyRes<double> phase(Complex2 z) { return std::atan2(z.im, z.re); }
  // math.gamma: the runtime's own gamma of a float; a pole or an overflow (the runtime's domain and
  // range errors), or a result that is not a finite float, hands the call back.
  static PyRes<double> gamma(double x) {
    const GammaResult g = gamma_f64(x);
    if (g.error || !std::isfinite(g.value)) return hand_back();
    return g.value;
  }
  // cmath.rect; a part that is not finite (refused by the runtime) hands the call back.
  static PyRes<Complex2> rect(double r, double phi) {
    std::optional<ComplexParts> z = cmath_rect(r, phi);
    if (!z) return hand_back();
    return Complex2{z->re, z->im};
  }
  // sum() of floats: the compensated float phase, which counts nothing (an empty sum, the int 0
  // there, only ever meets a subtraction in a kernel, where 0.0 gives the same bits).
  static PyRes<double> sum(std::span<const double> terms) {
    CompensatedSum s;
    for (double x : terms) s.add(x);
    return s.result();
  }
  // sum() of complex numbers: one counted addition per term, the first onto the int 0, that is
  // onto (0.0, 0.0).
  PyRes<Complex2> sum(std::span<const Complex2> terms) {
    Complex2 acc{0.0, 0.0};
    for (const Complex2& t : terms) acc = Complex2{acc.re + t.re, acc.im + t.im};
    pending_ += terms.size();
    return acc;
  }
  // max(items): the first largest (an item replaces it only when the current one compares less,
  // so a NaN stays where it is met first); an empty list (the runtime's refusal) hands back.
  PyRes<double> max_of(std::span<const double> items) {
    if (items.empty()) return hand_back();
    pending_ += items.size() - 1;
    return first_largest(items);
  }
  // min(items): the first smallest (an item replaces it only when it compares less).
  PyRes<double> min_of(std::span<const double> items) {
    if (items.empty()) return hand_back();
    pending_ += items.size() - 1;
    return first_smallest(items);
  }
  PyStatus repeat_list(std::int64_t) { return ++pending_, PyOk{}; }
  // row[j] = row[j] - f * pivot[j] for j = from .. to, two counted operations each; the real rows
  // four entries at a time as vectors, each lane the same product and difference as one entry.
  PyStatus eliminate(double* __restrict row, const double* __restrict pivot, double f, std::int64_t from,
                     std::int64_t to) {
    using Four = double __attribute__((vector_size(32)));
    const Four f4 = {f, f, f, f};
    std::int64_t j = from;
    for (; j + 3 <= to; j += 4) {
      Four r, p;
      std::memcpy(&r, row + j, sizeof r);
      std::memcpy(&p, pivot + j, sizeof p);
      r = r - f4 * p;
      std::memcpy(row + j, &r, sizeof r);
    }
    for (; j <= to; ++j) row[j] = row[j] - f * pivot[j];
    pending_ += 2 * static_cast<std::uint64_t>(to - from + 1);
    return PyOk{};
  }
  PyStatus eliminate(Complex2* __restrict row, const Complex2* __restrict pivot, Complex2 f, std::int64_t from,
                     std::int64_t to) {
    for (std::int64_t j = from; j <= to; ++j) {
      const Complex2 f_pivot = complex_mul(f, pivot[j]);
      row[j] = Complex2{row[j].re - f_pivot.re, row[j].im - f_pivot.im};
    }
    pending_ += 2 * static_cast<std::uint64_t>(to - from + 1);
    return PyOk{};
  }

  // Charges the operations counted since the last checkpoint when they stay within the budget;
  // hands the call back otherwise.
  PyStatus checkpoint() {
    if (!lane_budget_allows(pending_)) return hand_back();
    lane_budget_charge(pending_);
    charged_ += pending_;
    pending_ = 0;
    return PyOk{};
  }
  // Gives back everything this lane charged (its call is handed back).
  void refund() {
    lane_budget_refund(charged_);
    charged_ = pending_ = 0;
  }
  std::uint64_t counted() const { return charged_ + pending_; }

  static PyErr hand_back() { return lane_hand_back_error(); }

 private:
  static constexpr std::int64_t EXACT_INT = std::int64_t{1} << 53;
  // The loops of max_of and min_of on their own, so that the running value stays in a register.
  [[gnu::noinline]] static double first_largest(std::span<const double> items) {
    double best = items[0];
    for (std::size_t k = 1; k < items.size(); ++k)
      if (best < items[k]) best = items[k];
    return best;
  }
  [[gnu::noinline]] static double first_smallest(std::span<const double> items) {
    double best = items[0];
    for (std::size_t k = 1; k < items.size(); ++k)
      if (items[k] < best) best = items[k];
    return best;
  }
  static PyRes<double> finite_of(double x, double r) {
    if (!std::isfinite(x) || !std::isfinite(r)) return hand_back();
    return r;
  }
  std::uint64_t pending_ = 0;  // counted, not yet charged
  std::uint64_t charged_ = 0;
};

template <class L>
using LaneNum = typename L::Num;

// The doubles of a runtime value for the DoubleLane: a finite float (no int, bool or other kind).
inline std::optional<double> lane_float(const Value& v) {
  if (v.is(ValueKind::Float) && std::isfinite(v.as_float())) return v.as_float();
  return std::nullopt;
}
// True when every value is a finite float.
inline bool lane_floats(std::initializer_list<const Value*> values) {
  for (const Value* v : values)
    if (!lane_float(*v)) return false;
  return true;
}
// The items of a list of finite floats, contiguous for the double lane (up to 64 in place).
class LaneFloats {
 public:
  // False unless `list` is a list whose every item is a finite float.
  bool read(const Value& list);
  std::span<const double> view() const { return {big_.empty() ? small_.data() : big_.data(), n_}; }

 private:
  static constexpr std::size_t IN_PLACE = 64;
  std::array<double, IN_PLACE> small_;
  std::vector<double> big_;
  std::size_t n_ = 0;
};

// How many calls this thread's kernels ran on the double lane and how many of them it handed
// back: what the tests that hold both lanes alike look at. The network and operation kernels,
// which call one another (the linear solver inside the load flow and the fault), also keep a
// tally of their own.
struct LaneTally {
  std::uint64_t runs = 0, hand_backs = 0;
};
LaneTally& lane_tally();
enum class LaneKernel { LinearSolver, LoadFlow, FaultColumn, EconomicDispatch, Count };
LaneTally& lane_tally(LaneKernel kernel);

// A number of either lane as a runtime value.
inline Value lane_value(const Value& v) { return v; }
inline Value lane_value(double x) { return value_float(x); }
inline Value lane_value(Complex2 z) { return value_complex(z.re, z.im); }

// The output keys of a kernel, in their order: the strs of proc_str, taken once by a holder that
// lives as long as its thread (a function's thread_local), so that each call only copies them.
template <std::size_t N>
struct LaneOutputKeys {
  explicit LaneOutputKeys(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) keys[i] = proc_str(names[i]);
  }
  std::array<Value, N> keys;
};

// The outputs dict of a kernel whose results are floats of the double lane: what
// proc_round_outputs(proc_dict(...)) gives for these keys and floats (in the order given, each
// value rounded as proc_round12 rounds a float), made in one pass.
Value lane_float_outputs(std::span<const Value> keys, std::initializer_list<double> values);
template <std::size_t N>
Value lane_float_outputs(const LaneOutputKeys<N>& keys, std::initializer_list<double> values) {
  return lane_float_outputs(std::span<const Value>(keys.keys), values);
}

// The outputs dict of a kernel's results of either lane under the first `count` of `keys` (all of
// them by default), in order, each rounded as proc_round_outputs rounds it.
template <std::size_t K>
Value lane_rounded_outputs(const LaneOutputKeys<K>& keys, const std::array<double, K>& v, std::size_t count = K) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return lane_float_outputs(std::span<const Value>(keys.keys).first(count), {v[I]...});
  }(std::make_index_sequence<K>{});
}
template <std::size_t K>
PyResult lane_rounded_outputs(const LaneOutputKeys<K>& keys, const std::array<Value, K>& v, std::size_t count = K) {
  Value d = value_new_dict_with_room(count);
  for (std::size_t k = 0; k < count; ++k) d.dict().items.emplace_back(keys.keys[k], v[k]);
  return proc_round_outputs(std::move(d));
}
// The function of a kernel's result (of either lane) that makes its outputs dict under `keys`.
template <std::size_t K>
auto lane_rounded_outputs_as(const LaneOutputKeys<K>& keys) {
  return [&keys](const auto& v) -> PyResult { return lane_rounded_outputs(keys, v); };
}

// Runs kernel(DoubleLane&) -> PyRes<T> when the lane is on: its result (a value or the runtime's
// error), its last operations charged; none where it hands the call back (nothing then stays
// charged, and the caller runs the boxed lane).
template <class Kernel>
auto lane_run(Kernel&& kernel) -> std::optional<decltype(kernel(std::declval<DoubleLane&>()))> {
  if (!lane_enabled()) return std::nullopt;
  LaneTally& tally = lane_tally();
  ++tally.runs;
  DoubleLane l;
  auto r = kernel(l);
  if (r.ok() || !lane_is_hand_back(r.error())) {
    // The operations up to the result (or the error) count like those of the boxed lane.
    if (l.checkpoint().ok()) return r;
  }
  l.refund();
  ++tally.hand_backs;
  return std::nullopt;
}
// The same for one of the named kernels, whose own tally counts it too.
template <class Kernel>
auto lane_run(LaneKernel name, Kernel&& kernel) -> std::optional<decltype(kernel(std::declval<DoubleLane&>()))> {
  if (!lane_enabled()) return std::nullopt;
  LaneTally& own = lane_tally(name);
  ++own.runs;
  auto r = lane_run(std::forward<Kernel>(kernel));
  if (!r) ++own.hand_backs;
  return r;
}

// kernel(lane, args...) -> PyRes<T> on the double lane when every argument is a finite float (and
// where it does not hand back), else on the boxed lane; `out` makes the runtime value of its result
// (a result of either lane), an error passes through.
template <class Kernel, class Out, class... Args>
PyResult lane_either(const Kernel& kernel, const Out& out, const Args&... args) {
  static_assert((std::is_same_v<Args, Value> && ...), "the arguments are runtime values");
  if ((lane_float(args).has_value() && ...)) {
    if (auto r = lane_run([&](DoubleLane& l) { return kernel(l, args.as_float()...); })) {
      if (!r->ok()) return PyErr(r->error());
      return out(r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, kernel(l, args...));
  return out(v);
}
// The same for a kernel whose result is one number.
template <class Kernel, class... Args>
PyResult lane_either_number(const Kernel& kernel, const Args&... args) {
  return lane_either(kernel, [](const auto& x) -> PyResult { return lane_value(x); }, args...);
}

// The angle of a power factor pf in (0, 1] on either lane, negative for a leading load: the checks
// of proc_pf_angle (an int or float pf, 0 < pf, pf <= 1, in order), then acos(pf).
template <class L>
PyRes<LaneNum<L>> lane_pf_angle(L& l, const LaneNum<L>& pf, bool leading) {
  bool ok = true;
  if constexpr (!L::doubles) ok = proc_is_real(pf);
  if (ok) {
    PY_TRY(above_zero, l.lt(l.i(0), pf));
    ok = above_zero;
  }
  if (ok) {
    PY_TRY(at_most_one, l.le(pf, l.i(1)));
    ok = at_most_one;
  }
  if (!ok) return proc_refusal("the power factor must lie in (0, 1]");
  PY_TRY(angle, l.acos(pf));
  if (leading) return l.neg(angle);
  return angle;
}
