// The two sets of arithmetic a numeric kernel is written against, so that one text of the kernel
// serves both roads: `BoxedOps` computes on runtime values through the runtime's entry points
// (each budgeted one counting itself), `PlainOps` on doubles and complex pairs of doubles with the
// same IEEE operations on the same operands, counting the operations the boxed road would count.
//
// A kernel is a template over the ops; every step is written as
//     PY_TRY(t, ops.mul(a, b));
// The plain ops of + - * and < cannot fail (their results are `Sure`, whose ok() is known when
// compiling); those whose runtime counterpart can answer otherwise (a zero divisor, an overflow, a
// non-finite argument of sin or rect, an empty max) give a `LaneRes`, whose failure is the
// hand-back error: the kernel stops and its caller takes the boxed road from a point where both
// roads stand in the same state. The plain ops never produce a refusal of their own; refusals come
// from the kernel's checks, which are the same for both roads.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "procedures/lane.h"
#include "py/arith.h"
#include "py/builtins.h"
#include "py/cmath.h"
#include "py/compare.h"
#include "py/methods.h"
#include "py/pymath.h"
#include "py/value.h"

// The error a plain step gives where the runtime would not answer with a plain double: the
// kernel's caller takes the boxed road instead. It never reaches a user.
PyErr lane_hand_back();
bool is_lane_hand_back(const PyErr& e);

// How often each kernel ran on plain doubles on this thread, and how often such a run handed the
// call (or the rest of it) to the steps over values: what the tests that hold both roads alike
// read.
enum class PlainKernel { LinearSolver, LoadFlow, FaultColumn, Count };
struct PlainLaneTally {
  std::uint64_t runs = 0, hand_backs = 0;
};
PlainLaneTally& plain_lane_tally(PlainKernel kernel);

// A result that cannot fail; PY_TRY takes it like a PyRes.
template <class T>
struct Sure {
  T v;
  static constexpr bool ok() { return true; }
  T&& value() && { return std::move(v); }
  PyErr error() && { __builtin_unreachable(); }
};

// A plain result, or the hand-back.
template <class T>
struct LaneRes {
  T v{};
  bool good = true;
  bool ok() const { return good; }
  T&& value() && { return std::move(v); }
  PyErr error() && { return lane_hand_back(); }
};
template <class T>
LaneRes<T> lane_ok(T v) {
  return LaneRes<T>{std::move(v), true};
}
template <class T>
LaneRes<T> lane_fail() {
  return LaneRes<T>{T{}, false};
}

// x, as a value the compiler cannot see through: a library call on it is made as written.
inline double opaque(double x) {
#if defined(__x86_64__)
  __asm__("" : "+x"(x));
#else
  __asm__("" : "+r"(x));
#endif
  return x;
}

// The runtime's arithmetic on values.
struct BoxedOps {
  using Real = Value;
  using Cplx = Value;
  static constexpr bool plain = false;

  PyResult add(const Value& a, const Value& b) const { return value_add(a, b); }
  PyResult sub(const Value& a, const Value& b) const { return value_sub(a, b); }
  PyResult mul(const Value& a, const Value& b) const { return value_mul(a, b); }
  PyResult div(const Value& a, const Value& b) const { return value_truediv(a, b); }
  PyResult neg(const Value& a) const { return value_neg(a); }
  // a ** 2 with the int exponent.
  PyResult square(const Value& a) const { return value_pow(a, value_int(2)); }
  PyRes<bool> lt(const Value& a, const Value& b) const { return value_lt(a, b); }
  PyResult abs(const Value& a) const { return builtin_abs(a); }
  // a == 0 (the int 0).
  bool is_zero(const Value& a) const { return value_eq(a, value_int(0)); }
  bool truthy(const Value& a) const { return value_truthy(a); }
  PyResult sin(const Value& a) const { return math_call("sin", a); }
  PyResult cos(const Value& a) const { return math_call("cos", a); }
  PyResult degrees(const Value& a) const { return math_call("degrees", a); }
  PyResult rect(const Value& r, const Value& phi) const {
    const Value polar[] = {r, phi};
    return cmath_call("rect", polar);
  }
  PyResult conjugate(const Value& z) const { return call_method(z, "conjugate", {}); }
  PyResult re(const Value& z) const { return attr_real(z); }
  PyResult im(const Value& z) const { return attr_imag(z); }
  // sum(terms) from the int 0.
  PyResult sum(std::vector<Value> terms) const { return builtin_sum(value_new_list(std::move(terms))); }
  // max(items).
  PyResult max_of(std::vector<Value> items) const {
    const Value one[] = {value_new_list(std::move(items))};
    return builtin_minmax(one, true);
  }
  // [x] * n: a list repetition, which counts one operation; only the count matters here.
  PyStatus repeat_list(std::int64_t n) const {
    PY_TRY(list, value_mul(value_new_list({value_float(0.0)}), value_int(n)));
    (void)list;
    return PyOk{};
  }
  // row[j] = row[j] - f * pivot[j] for j = from .. to (both included), in order.
  template <class Row, class PivotRow>
  PyStatus eliminate(Row& row, const PivotRow& pivot, const Value& f, std::int64_t from, std::int64_t to) const {
    for (std::int64_t j = from; j <= to; ++j) {
      PY_TRY(f_pivot, value_mul(f, pivot[j]));
      PY_TRY(updated, value_sub(row[j], f_pivot));
      row[j] = std::move(updated);
    }
    return PyOk{};
  }
  // complex(re, im) as the built-in makes it.
  PyResult make_complex(const Value& re, const Value& im) const {
    const Value parts[] = {re, im};
    return builtin_complex(parts);
  }
  // A complex constant of the kernel's text.
  Value complex(double re, double im) const { return value_complex(re, im); }
  // A float or int constant of the kernel's text.
  Value real(double x) const { return value_float(x); }
  Value integer(std::int64_t i) const { return value_int(i); }
  // The steps over values count as they go: there is always room.
  bool room_for(std::uint64_t) const { return true; }
  // A number as the value the kernel hands out.
  const Value& box(const Value& v) const { return v; }
};

// The same steps on doubles and complex pairs; `ops` counts what the runtime would count.
struct PlainOps {
  using Real = double;
  using Cplx = Complex2;
  static constexpr bool plain = true;
  std::uint64_t ops = 0;

  Sure<double> add(double a, double b) { return ++ops, Sure<double>{a + b}; }
  Sure<double> sub(double a, double b) { return ++ops, Sure<double>{a - b}; }
  Sure<double> mul(double a, double b) { return ++ops, Sure<double>{a * b}; }
  LaneRes<double> div(double a, double b) {
    ++ops;
    if (b == 0.0) return lane_fail<double>();
    return lane_ok(a / b);
  }
  Sure<Complex2> add(Complex2 a, Complex2 b) { return ++ops, Sure<Complex2>{{a.re + b.re, a.im + b.im}}; }
  Sure<Complex2> sub(Complex2 a, Complex2 b) { return ++ops, Sure<Complex2>{{a.re - b.re, a.im - b.im}}; }
  Sure<Complex2> mul(Complex2 a, Complex2 b) { return ++ops, Sure<Complex2>{complex_mul(a, b)}; }
  LaneRes<Complex2> div(Complex2 a, Complex2 b) {
    ++ops;
    PyRes<Complex2> q = complex_div(a, b);
    if (!q.ok()) return lane_fail<Complex2>();
    return lane_ok(q.value());
  }
  // A real and a complex operand: the real one taken as (x, 0.0), as the runtime's complex
  // arithmetic takes it.
  Sure<Complex2> add(double a, Complex2 b) { return add(Complex2{a, 0.0}, b); }
  Sure<Complex2> sub(double a, Complex2 b) { return sub(Complex2{a, 0.0}, b); }
  LaneRes<Complex2> div(double a, Complex2 b) { return div(Complex2{a, 0.0}, b); }
  // Two ints of 64 bits whose difference fits (bus numbers).
  Sure<std::int64_t> sub(std::int64_t a, std::int64_t b) { return ++ops, Sure<std::int64_t>{a - b}; }
  Sure<double> neg(double a) const { return {-a}; }
  // a ** 2 by the runtime's float power, where that gives a float.
  LaneRes<double> square(double a) const {
    PyResult r = float_pow(a, 2.0);
    if (!r.ok() || !r.value().is(ValueKind::Float)) return lane_fail<double>();
    return lane_ok(r.value().as_float());
  }
  Sure<bool> lt(double a, double b) { return ++ops, Sure<bool>{a < b}; }
  Sure<double> abs(double a) const { return {std::fabs(a)}; }
  LaneRes<double> abs(Complex2 z) const {
    if (z.re == 0.0 && z.im == 0.0) return lane_ok(0.0);  // the norm of two zeros is +0.0
    PyRes<double> r = complex_abs(z.re, z.im);
    if (!r.ok()) return lane_fail<double>();
    return lane_ok(r.value());
  }
  bool is_zero(double a) const { return a == 0.0; }
  bool is_zero(Complex2 z) const { return z.re == 0.0 && z.im == 0.0; }
  bool truthy(double a) const { return a != 0.0; }
  // math.sin and math.cos: the library's sin and cos, each called on its own (never merged into
  // one sincos call, which the runtime does not make).
  LaneRes<double> sin(double a) const {
    if (std::isinf(a)) return lane_fail<double>();
    return lane_ok(std::sin(opaque(a)));
  }
  LaneRes<double> cos(double a) const {
    if (std::isinf(a)) return lane_fail<double>();
    return lane_ok(std::cos(opaque(a)));
  }
  Sure<double> degrees(double a) const { return {a * 57.29577951308232}; }
  LaneRes<Complex2> rect(double r, double phi) const {
    std::optional<ComplexParts> z = cmath_rect(r, phi);
    if (!z) return lane_fail<Complex2>();
    return lane_ok(Complex2{z->re, z->im});
  }
  Sure<Complex2> conjugate(Complex2 z) const { return {{z.re, -z.im}}; }
  Sure<double> re(Complex2 z) const { return {z.re}; }
  Sure<double> im(Complex2 z) const { return {z.im}; }
  // sum() of floats: the compensated float phase, which counts nothing (an empty sum, the int 0
  // there, only ever meets a subtraction, where 0.0 gives the same bits).
  Sure<double> sum(std::span<const double> terms) const {
    CompensatedSum s;
    for (double x : terms) s.add(x);
    return {s.result()};
  }
  // sum() of complex numbers: one counted addition per term, the first onto the int 0, that is
  // onto (0.0, 0.0).
  Sure<Complex2> sum(std::span<const Complex2> terms) {
    Complex2 acc{0.0, 0.0};
    for (const Complex2& t : terms) acc = Complex2{acc.re + t.re, acc.im + t.im};
    ops += terms.size();
    return {acc};
  }
  // max(items): the first largest; an element replaces it only when the current one compares
  // less (so a NaN stays where it is met first). Empty: the runtime's refusal, by the boxed road.
  LaneRes<double> max_of(std::span<const double> items) {
    if (items.empty()) return lane_fail<double>();
    double best = items[0];
    for (std::size_t i = 1; i < items.size(); ++i)
      if (best < items[i]) best = items[i];
    ops += items.size() - 1;
    return lane_ok(best);
  }
  Sure<bool> repeat_list(std::int64_t) { return ++ops, Sure<bool>{true}; }
  // row[j] = row[j] - f * pivot[j] for j = from .. to, two counted operations each.
  // Four entries at a time as vectors, each lane the same product and difference as one entry.
  Sure<bool> eliminate(double* __restrict row, const double* __restrict pivot, double f, std::int64_t from,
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
    ops += 2 * static_cast<std::uint64_t>(to - from + 1);
    return {true};
  }
  Sure<bool> eliminate(Complex2* __restrict row, const Complex2* __restrict pivot, Complex2 f, std::int64_t from,
                       std::int64_t to) {
    for (std::int64_t j = from; j <= to; ++j) {
      const Complex2 f_pivot = complex_mul(f, pivot[j]);
      row[j] = Complex2{row[j].re - f_pivot.re, row[j].im - f_pivot.im};
    }
    ops += 2 * static_cast<std::uint64_t>(to - from + 1);
    return {true};
  }
  // complex(re, im) of two reals.
  Sure<Complex2> make_complex(double re, double im) const { return {{re, im}}; }
  Complex2 complex(double re, double im) const { return {re, im}; }
  double real(double x) const { return x; }
  double integer(std::int64_t i) const { return static_cast<double>(i); }
  // At a point where a kernel may hand over to the steps over values: charges what was counted so
  // far and tells whether the budget has room for `worst` more operations.
  bool room_for(std::uint64_t worst) {
    lane_budget_charge(ops);
    ops = 0;
    return lane_budget_allows(worst);
  }
  Value box(double x) const { return value_float(x); }
  Value box(Complex2 z) const { return value_complex(z.re, z.im); }
};
