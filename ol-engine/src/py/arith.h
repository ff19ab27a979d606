// Arithmetic operators over the numeric tower (+ - * / % ** unary - and +=) and the per-thread
// operation budget. Each binary operator tries its stages in a fixed order: mpf, symbolic, then
// the exact integer, complex, fraction and float stages and the sequence stages; the first stage
// that accepts the operands computes the result.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>

#include "py/value.h"

inline constexpr std::int64_t EXACT_POW_MAX_EXPONENT = 100000;

// The operation budget of the calling thread: + - * / < and <= count one operation each.
//
// Another thread may ask a computation to stop: the computation's thread installs an
// `OpBudgetStop` (op_budget_watch), and once the stop is requested every budgeted operation there
// fails as it does past the limit. The request is read only where the count leaves its fast path:
// at the limit, and while a stop is installed at the end of every run of OP_BUDGET_STOP_RUN
// operations, so the count itself stays one increment and one comparison.
struct OpBudgetStop;
struct OpBudget {
  std::uint64_t counter = 0;       // budgeted operations performed so far on this thread
  std::uint64_t limit = UINT64_MAX;  // counter value above which budgeted operations fail
  bool limit_hit = false;          // set when an operation failed because of the limit or a stop
  // The counter value above which the next operation leaves the fast path: the limit, or with a
  // stop installed the end of the current run of operations (never beyond the limit).
  std::uint64_t checkpoint = UINT64_MAX;
  const OpBudgetStop* stop = nullptr;  // the installed stop, when there is one
};
// How many operations run between two readings of an installed stop: well under a millisecond of
// work.
inline constexpr std::uint64_t OP_BUDGET_STOP_RUN = 1u << 14;
namespace py_detail {
extern thread_local constinit OpBudget t_op_budget;
}  // namespace py_detail
inline OpBudget& op_budget() { return py_detail::t_op_budget; }
// limit = counter + max(n, 1) (saturating); limit_hit cleared.
void op_budget_arm(std::uint64_t n);
// limit = unbounded.
void op_budget_disarm();

// A request to stop one computation, made from any thread; it stays requested once made.
struct OpBudgetStop {
  void request() { requested_.store(true, std::memory_order_relaxed); }
  bool requested() const { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};
// Installs `stop` on the calling thread (nullptr removes the installed one); the stop must stay
// alive until it is removed. A stop already requested takes effect at the next budgeted operation.
void op_budget_watch(const OpBudgetStop* stop);
// Whether the calling thread watches a stop that has been requested.
bool op_budget_stop_requested();
// Installs a stop for the life of the scope (nothing for nullptr).
class OpBudgetWatch {
 public:
  explicit OpBudgetWatch(const OpBudgetStop* stop) : on_(stop != nullptr) {
    if (on_) op_budget_watch(stop);
  }
  ~OpBudgetWatch() {
    if (on_) op_budget_watch(nullptr);
  }
  OpBudgetWatch(const OpBudgetWatch&) = delete;
  OpBudgetWatch& operator=(const OpBudgetWatch&) = delete;

 private:
  bool on_;
};

// Counts one operation; false (and limit_hit set) once the counter passes the limit or a stop
// was requested.
[[gnu::always_inline]] inline bool op_budget_step() {
  OpBudget& b = op_budget();
  if (b.counter != UINT64_MAX) ++b.counter;
  if (b.counter > b.checkpoint) [[unlikely]] {
    if (b.counter > b.limit || (b.stop != nullptr && b.stop->requested())) {
      // checkpoint stays below the counter: every later operation comes here and fails again.
      b.limit_hit = true;
      return false;
    }
    const std::uint64_t room = b.limit - b.counter;
    b.checkpoint = b.counter + (room < OP_BUDGET_STOP_RUN ? room : OP_BUDGET_STOP_RUN);
  }
  return true;
}
// The count of the operators' inline forms: counts one operation and answers true while the
// counter stays within the current run; otherwise counts nothing and answers false, and the
// operator hands the operands to its general form, whose count (op_budget_step) takes the slow
// path. The inline forms thus never come back from the slow path, and their code around the
// count stays what it is without a stop.
[[gnu::always_inline]] inline bool op_budget_fast_step() {
  OpBudget& b = op_budget();
  if (b.counter >= b.checkpoint) [[unlikely]] return false;
  ++b.counter;
  return true;
}
// Unsupported "work limit": the failure of an operation past the limit (also boxed).
PyErr op_budget_error();
[[gnu::cold]] PyErrBox op_budget_failure();
// Counts one operation; fails with Unsupported "work limit" once the counter passes the limit.
inline PyStatus op_budget_check() {
  if (op_budget_step()) [[likely]] return PyOk{};
  return op_budget_failure();
}

// The operators' general forms: every kind pair, each counting its operation where the operator
// counts. The inline operators below take the common pairs of machine numbers straight away
// (with exactly the results and the counting of the general forms) and hand the rest over.
PyResult value_add_general(const Value& a, const Value& b);
PyResult value_sub_general(const Value& a, const Value& b);
PyResult value_mul_general(const Value& a, const Value& b);
PyResult value_truediv_general(const Value& a, const Value& b);
PyResult value_pow_general(const Value& a, const Value& b);
PyResult value_neg_general(const Value& a);

namespace py_detail {
// Bool, SmallInt or Float: the kinds whose arithmetic is machine arithmetic.
inline constexpr std::uint32_t MACHINE_REAL_KINDS =
    (1u << static_cast<unsigned>(ValueKind::Bool)) | (1u << static_cast<unsigned>(ValueKind::SmallInt)) |
    (1u << static_cast<unsigned>(ValueKind::Float));
inline bool machine_real(const Value& v) { return (MACHINE_REAL_KINDS >> static_cast<unsigned>(v.kind())) & 1u; }
inline bool machine_int(const Value& v) { return v.is_small_int_like(); }
// The float of a machine real (an int converted as float() converts it).
inline double machine_f64(const Value& v) { return v.is(ValueKind::Float) ? v.as_float() : static_cast<double>(v.as_int()); }

// a OP b for +, - and * (each counts one operation): two machine reals of which one is a float
// compute in floats, two machine ints in 64 bits unless that overflows (`int_op` reports the
// overflow as __builtin_add_overflow does); everything else in `general`.
template <class FloatOp, class IntOp>
[[gnu::always_inline]] inline PyResult machine_binop(const Value& a, const Value& b, FloatOp float_op, IntOp int_op,
                                                     PyResult (*general)(const Value&, const Value&)) {
  if (machine_real(a) && machine_real(b)) {
    if (!machine_int(a) || !machine_int(b)) {
      if (!op_budget_fast_step()) [[unlikely]] return general(a, b);
      return value_float(float_op(machine_f64(a), machine_f64(b)));
    }
    std::int64_t r;
    if (!int_op(a.as_int(), b.as_int(), &r)) {
      if (!op_budget_fast_step()) [[unlikely]] return general(a, b);
      return value_int(r);
    }
  }
  return general(a, b);
}
}  // namespace py_detail

[[gnu::always_inline]] inline PyResult value_add(const Value& a, const Value& b) {
  return py_detail::machine_binop(
      a, b, [](double x, double y) { return x + y; },
      [](std::int64_t x, std::int64_t y, std::int64_t* r) { return __builtin_add_overflow(x, y, r); }, value_add_general);
}
[[gnu::always_inline]] inline PyResult value_sub(const Value& a, const Value& b) {
  return py_detail::machine_binop(
      a, b, [](double x, double y) { return x - y; },
      [](std::int64_t x, std::int64_t y, std::int64_t* r) { return __builtin_sub_overflow(x, y, r); }, value_sub_general);
}
[[gnu::always_inline]] inline PyResult value_mul(const Value& a, const Value& b) {
  return py_detail::machine_binop(
      a, b, [](double x, double y) { return x * y; },
      [](std::int64_t x, std::int64_t y, std::int64_t* r) { return __builtin_mul_overflow(x, y, r); }, value_mul_general);
}
// Two machine reals divide as floats (ints too), ZeroDivision for a zero divisor.
[[gnu::always_inline]] inline PyResult value_truediv(const Value& a, const Value& b) {
  using namespace py_detail;
  if (machine_real(a) && machine_real(b)) {
    if (!op_budget_fast_step()) [[unlikely]] return value_truediv_general(a, b);
    const double y = machine_f64(b);
    if (y == 0.0) [[unlikely]] return zero_division_failure();
    return value_float(machine_f64(a) / y);
  }
  return value_truediv_general(a, b);
}
PyResult value_mod(const Value& a, const Value& b);
// x ** y on floats: a Float, a Complex (negative base, non-integral exponent), or ZeroDivision /
// Overflow.
PyResult float_pow(double x, double y);
// a ** b (not counted): two machine reals of which one is a float by float_pow.
[[gnu::always_inline]] inline PyResult value_pow(const Value& a, const Value& b) {
  using namespace py_detail;
  if (machine_real(a) && machine_real(b) && (!machine_int(a) || !machine_int(b))) {
    return float_pow(machine_f64(a), machine_f64(b));
  }
  return value_pow_general(a, b);
}
// -a (not counted).
[[gnu::always_inline]] inline PyResult value_neg(const Value& a) {
  if (a.is(ValueKind::Float)) return value_float(-a.as_float());
  return value_neg_general(a);
}
// a += b: a List extended in place by a List or Tuple (every holder sees it); else value_add.
PyResult value_iadd(const Value& a, const Value& b);

struct Complex2 {
  double re = 0.0, im = 0.0;
};
// Complex products, Smith's division (ZeroDivision for a zero divisor) and the complex power
// (repeated squaring for integral exponents up to 100 in magnitude, else the polar form).
inline Complex2 complex_mul(Complex2 a, Complex2 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline PyRes<Complex2> complex_div(Complex2 a, Complex2 b) {
  double abs_r = std::fabs(b.re), abs_s = std::fabs(b.im);
  if (abs_r >= abs_s) {
    if (b.re == 0.0) return zero_division_failure();  // both parts are zero
    double t = b.im / b.re;
    double den = b.re + b.im * t;
    return Complex2{(a.re + a.im * t) / den, (a.im - a.re * t) / den};
  }
  if (abs_s > abs_r) {
    double t = b.re / b.im;
    double den = b.re * t + b.im;
    return Complex2{(a.re * t + a.im) / den, (a.im * t - a.re) / den};
  }
  return Complex2{__builtin_nan(""), __builtin_nan("")};
}
PyRes<Complex2> complex_pow(Complex2 a, Complex2 b);
