/*
 * Carries out Python's +, -, *, /, %, **, unary minus and += on boxed values, and manages the
 * operation budget that bounds the work of a thread. A binary operator offers its operands to a
 * chain of stages, one for each family of kinds. A stage that does not apply returns nullopt and
 * the next is tried; a stage that applies ends the chain with its value or its error. The order of
 * the stages therefore decides which rules a mixed pair follows, and a pair that no stage takes
 * ends as an unsupported operand. Addition, subtraction, multiplication and division check the
 * budget before any other work.
 */
#include "py/arith.h"

#include <cmath>
#include <new>

#include "py/bignum.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/hooks.h"
#include "py/pymath.h"
#include "pympf/mpf.h"
#include "text.h"

// ---------------------------------------------------------------------------------------------
// Operation budget

namespace py_detail {
// Each thread has its own budget, so arming, disarming or watching on one thread leaves the others
// alone. Constant initialization spares each access the check for a dynamic initializer.
thread_local constinit OpBudget t_op_budget;
}  // namespace py_detail

namespace {

// After the limit or the installed stop changed: without a stop the fast path ends at the limit;
// with one the next operation reads it (and starts a new run).
void reset_checkpoint(OpBudget& b) { b.checkpoint = b.stop == nullptr || b.counter > b.limit ? b.limit : b.counter; }

}  // namespace

// Allows n further operations from the present count; the counter itself is not reset. With the
// counter at 10, n = 5 sets the limit to 15, and n = 0 counts as 1 and sets it to 11.
void op_budget_arm(std::uint64_t n) {
  OpBudget& b = op_budget();
  std::uint64_t add = n < 1 ? 1 : n;
  // Saturates, since a wrapped sum would put the limit below the counter.
  b.limit = b.counter > UINT64_MAX - add ? UINT64_MAX : b.counter + add;
  b.limit_hit = false;
  reset_checkpoint(b);
}

// Lifts the limit but leaves the counter, limit_hit and any installed stop as they are. With a
// stop installed the checkpoint is still drawn in, so the stop goes on being read.
void op_budget_disarm() {
  OpBudget& b = op_budget();
  b.limit = UINT64_MAX;
  reset_checkpoint(b);
}

// Keeps the pointer and not a copy, so the stop object must outlive its installation; null removes
// it. Resetting the checkpoint makes the next operation read a new stop at once, not after the run
// already under way.
void op_budget_watch(const OpBudgetStop* stop) {
  OpBudget& b = op_budget();
  b.stop = stop;
  reset_checkpoint(b);
}

// Asks the stop directly, without counting an operation or moving the checkpoint.
bool op_budget_stop_requested() {
  const OpBudget& b = op_budget();
  return b.stop != nullptr && b.stop->requested();
}

PyErr op_budget_error() { return unsupported_error("work limit"); }

PyErrBox op_budget_failure() { return PyErrBox{py_err_box(op_budget_error())}; }

namespace {

// ---------------------------------------------------------------------------------------------
// Kind sets

constexpr std::uint32_t bit(ValueKind k) { return 1u << static_cast<unsigned>(k); }
// The kinds whose value as_int() yields directly, so a Bool takes part in arithmetic as 0 or 1.
constexpr std::uint32_t SMALL = bit(ValueKind::Bool) | bit(ValueKind::SmallInt);
constexpr std::uint32_t INTS = SMALL | bit(ValueKind::BigInt);
// The kinds that may fall back to double arithmetic. Fraction is left out, which is why
// fraction_float_stage exists.
constexpr std::uint32_t FLOATISH = INTS | bit(ValueKind::Float) | bit(ValueKind::Mpf);
// Both kinds are read through list() in difference_stage.
constexpr std::uint32_t LISTSET = bit(ValueKind::List) | bit(ValueKind::Set);

// Tests membership with one mask, so a set of kinds costs no more to test than a single kind.
bool in(const Value& v, std::uint32_t set) { return (bit(v.kind()) & set) != 0; }
bool either(const Value& a, const Value& b, ValueKind k) { return a.is(k) || b.is(k); }
bool is_sym(const Value& v) { return v.is(ValueKind::Expr) || v.is(ValueKind::Poly); }

using Opt = std::optional<PyResult>;

// Runs ahead of the other stages, so one Mpf operand is enough to send the pair to mpf_binop, even
// when the other is symbolic.
Opt mpf_stage(const Value& a, const Value& b, const char* op) {
  if (!either(a, b, ValueKind::Mpf)) return std::nullopt;
  return mpf_binop(a, b, op);
}

// One Expr or Poly operand is enough. It must precede the numeric stages, so that a number paired
// with a symbol is handled symbolically.
Opt sym_stage(const Value& a, const Value& b, const char* op) {
  if (!is_sym(a) && !is_sym(b)) return std::nullopt;
  return sym_binop(a, b, op);
}

// Only for the kinds in INTS: whatever is not a BigInt is read with as_int().
mpz_class to_mpz(const Value& v) { return v.is(ValueKind::BigInt) ? value_bigint(v) : mpz_from_i64(v.as_int()); }

// ---------------------------------------------------------------------------------------------
// Float stage

enum class Op { Add, Sub, Mul, Div, Mod };

PyResult float_op(double x, double y, Op op) {
  switch (op) {
    case Op::Add: return value_float(x + y);
    case Op::Sub: return value_float(x - y);
    case Op::Mul: return value_float(x * y);
    case Op::Div:
      // The comparison also holds for -0.0, so division by either zero is an error and not an
      // infinity.
      if (y == 0.0) return zero_division_error();
      return value_float(x / y);
    case Op::Mod: {
      PY_TRY(dm, float_divmod(x, y));
      return value_float(dm.second);
    }
  }
  return value_none();
}

// Both operands converted with value_to_f64 (the left first; for / the right first).
PyResult float_stage(const Value& a, const Value& b, Op op) {
  // The order decides which error is reported: a divisor that is zero or cannot be converted is
  // reported before a dividend that cannot be converted.
  if (op == Op::Div) {
    PY_TRY(y, value_to_f64(b));
    if (y == 0.0) return zero_division_error();
    PY_TRY(x, value_to_f64(a));
    return value_float(x / y);
  }
  PY_TRY(x, value_to_f64(a));
  PY_TRY(y, value_to_f64(b));
  return float_op(x, y, op);
}

// Takes just the pairs of one Fraction and one Float, which give a float result and not an exact
// one.
Opt fraction_float_stage(const Value& a, const Value& b, Op op) {
  bool fa = a.is(ValueKind::Fraction) && b.is(ValueKind::Float);
  bool fb = b.is(ValueKind::Fraction) && a.is(ValueKind::Float);
  if (!fa && !fb) return std::nullopt;
  return float_stage(a, b, op);
}

// ---------------------------------------------------------------------------------------------
// Integer stages

PyResult small_int_op(std::int64_t x, std::int64_t y, Op op) {
  // The overflow builtins report whether the exact result fits. When it does not, r holds the
  // wrapped value, so the operation is done again in big integers: INT64_MAX + 1 gives
  // 9223372036854775808.
  std::int64_t r = 0;
  switch (op) {
    case Op::Add:
      if (!__builtin_add_overflow(x, y, &r)) return value_int(r);
      return bigint_to_value(mpz_from_i64(x) + mpz_from_i64(y));
    case Op::Sub:
      if (!__builtin_sub_overflow(x, y, &r)) return value_int(r);
      return bigint_to_value(mpz_from_i64(x) - mpz_from_i64(y));
    case Op::Mul:
      if (!__builtin_mul_overflow(x, y, &r)) return value_int(r);
      return bigint_to_value(mpz_from_i64(x) * mpz_from_i64(y));
    case Op::Mod: {
      if (y == 0) return zero_division_error();
      // Every integer leaves remainder 0 on division by -1. Answering here also avoids INT64_MIN %
      // -1, whose quotient overflows and is undefined in C++.
      if (y == -1) return value_int(0);
      std::int64_t m = x % y;
      // C++ truncates toward zero, while Python's remainder takes the sign of the divisor. For -7
      // % 3, m is -1 and becomes 2; for 7 % -3, m is 1 and becomes -2.
      if (m != 0 && ((m < 0) != (y < 0))) m += y;
      return value_int(m);
    }
    // Division is not done here: value_truediv_general has no small integer stage, so 7 / 2 goes
    // to float_stage and gives 3.5.
    case Op::Div: break;
  }
  return value_none();
}

Opt small_int_stage(const Value& a, const Value& b, Op op) {
  if (!in(a, SMALL) || !in(b, SMALL)) return std::nullopt;
  return small_int_op(a.as_int(), b.as_int(), op);
}

Opt big_int_stage(const Value& a, const Value& b, Op op) {
  // Needs at least one BigInt and no operand outside the integers; a BigInt with a Float is left
  // to the float stage.
  if (!either(a, b, ValueKind::BigInt) || !in(a, INTS) || !in(b, INTS)) return std::nullopt;
  mpz_class x = to_mpz(a), y = to_mpz(b);
  switch (op) {
    case Op::Add: return PyResult(bigint_to_value(x + y));
    case Op::Sub: return PyResult(bigint_to_value(x - y));
    case Op::Mul: return bigint_result(x * y);
    case Op::Div: {
      if (sgn(y) == 0) return PyResult(zero_division_error());
      // Divides as an exact ratio and converts only the quotient, so operands too large for a
      // double can still have a float result: 10**400 / 10**399 gives 10.0. Overflow is reported
      // only when the quotient itself becomes infinite.
      double d = rational_to_f64(fraction_new(std::move(x), std::move(y)));
      if (std::isinf(d)) return PyResult(overflow_error());
      return PyResult(value_float(d));
    }
    case Op::Mod: {
      if (sgn(y) == 0) return PyResult(zero_division_error());
      mpz_class r;
      // The floor remainder has the sign of the divisor, in agreement with the correction in
      // small_int_op.
      mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
      return PyResult(bigint_to_value(std::move(r)));
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Complex and fraction stages

Opt complex_stage(const Value& a, const Value& b, Op op) {
  if (!either(a, b, ValueKind::Complex)) return std::nullopt;
  auto x = value_to_complex_opt(a);
  auto y = value_to_complex_opt(b);
  // An operand with no complex form is no error here; the later stages still get to see the pair.
  if (!x || !y) return std::nullopt;
  Complex2 p{x->re, x->im}, q{y->re, y->im};
  switch (op) {
    case Op::Add: return PyResult(value_complex(p.re + q.re, p.im + q.im));
    case Op::Sub: return PyResult(value_complex(p.re - q.re, p.im - q.im));
    case Op::Mul: {
      Complex2 r = complex_mul(p, q);
      return PyResult(value_complex(r.re, r.im));
    }
    case Op::Div: {
      auto r = complex_div(p, q);
      if (!r.ok()) return PyResult(std::move(r).error());
      return PyResult(value_complex(r.value().re, r.value().im));
    }
    // Complex has no remainder. value_mod does not run this stage and ends such a pair as an
    // unsupported operand.
    case Op::Mod: break;
  }
  return std::nullopt;
}

// Keeps the result exact when one operand is a Fraction and both have a rational form; otherwise
// the pair passes on.
Opt fraction_stage(const Value& a, const Value& b, Op op) {
  if (!either(a, b, ValueKind::Fraction)) return std::nullopt;
  auto x = value_to_rational_opt(a);
  auto y = value_to_rational_opt(b);
  if (!x || !y) return std::nullopt;
  switch (op) {
    case Op::Add: return PyResult(fraction_box(*x + *y));
    case Op::Sub: return PyResult(fraction_box(*x - *y));
    case Op::Mul: return PyResult(fraction_box(*x * *y));
    case Op::Div:
      if (sgn(*y) == 0) return PyResult(zero_division_error());
      return PyResult(fraction_box(*x / *y));
    case Op::Mod: {
      if (sgn(*y) == 0) return PyResult(zero_division_error());
      // Computes x - y * floor(x / y). For -7/2 % 3/2 the quotient is -7/3, its floor is -3, and
      // the result is -7/2 + 9/2 = 1, with the sign of the divisor.
      Rational q = *x / *y;
      mpz_class fl;
      mpz_fdiv_q(fl.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
      Rational r = *x - *y * Rational(fl);
      return PyResult(fraction_box(std::move(r)));
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Sequence stages

// Str * n and List * n. A text longer than the signed size range is kind Overflow (Python's
// "repeated string is too long"); any other result beyond SEQ_MAX_BYTES is memory_error().
Opt repetition_stage(const Value& a, const Value& b) {
  // Accepts the sequence on either side, but only a SmallInt as the count.
  const Value* seq = nullptr;
  std::int64_t n = 0;
  if ((a.is(ValueKind::Str) || a.is(ValueKind::List)) && b.is(ValueKind::SmallInt)) {
    seq = &a, n = b.as_int();
  } else if ((b.is(ValueKind::Str) || b.is(ValueKind::List)) && a.is(ValueKind::SmallInt)) {
    seq = &b, n = a.as_int();
  } else {
    return std::nullopt;
  }
  // A negative count acts as zero and gives an empty sequence.
  std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n);
  if (seq->is(ValueKind::Str)) {
    std::string_view s = seq->str();
    // Must come before the next test, which divides by the text's size.
    if (s.empty() || count == 0) return PyResult(value_new_str(""));
    // Dividing the limit avoids forming count * size, which could wrap around and pass as a small
    // number.
    if (count > static_cast<std::size_t>(PTRDIFF_MAX) / s.size()) return PyResult(overflow_error());
    if (!seq_fits(count, s.size())) return PyResult(memory_error());
    std::string out;
    if (s.size() == 1) {
      out.assign(count, s[0]);
    } else {
      out.reserve(count * s.size());
      for (std::size_t i = 0; i < count; ++i) out.append(s);
    }
    return PyResult(value_new_str_owned(std::move(out)));
  }
  const PyList& l = seq->list();
  // Held until the elements have been copied into the new list.
  ReadBorrow rb(l);
  std::size_t len = l.items.size();
  std::vector<Value> items;
  if (len != 0 && count != 0) {
    // The first test bounds count * len, so the product cannot wrap before seq_fits takes the
    // element size into account.
    if (count > SEQ_MAX_BYTES / len || !seq_fits(count * len, sizeof(Value))) return PyResult(memory_error());
    items.reserve(count * len);
    for (std::size_t i = 0; i < count; ++i) items.insert(items.end(), l.items.begin(), l.items.end());
  }
  return PyResult(value_new_list(std::move(items)));
}

// Joins only two sequences of the same kind; List + Tuple is left unsupported here, though
// value_iadd accepts it.
Opt concat_stage(const Value& a, const Value& b) {
  if (a.is(ValueKind::Str) && b.is(ValueKind::Str)) {
    if (!seq_fits(b.str().size(), 1, a.str().size())) return PyResult(memory_error());
    std::string s;
    s.reserve(a.str().size() + b.str().size());
    s.append(a.str());
    s.append(b.str());
    return PyResult(value_new_str_owned(std::move(s)));
  }
  if (a.is(ValueKind::List) && b.is(ValueKind::List)) {
    std::vector<Value> items;
    {
      // Each list is borrowed in a scope of its own, so the first borrow has ended before the
      // second begins, also when both operands are the same list.
      ReadBorrow ra(a.list());
      items = a.list().items;
    }
    {
      ReadBorrow rb(b.list());
      if (!seq_fits(items.size() + b.list().items.size(), sizeof(Value))) return PyResult(memory_error());
      items.insert(items.end(), b.list().items.begin(), b.list().items.end());
    }
    return PyResult(value_new_list(std::move(items)));
  }
  if (a.is(ValueKind::Tuple) && b.is(ValueKind::Tuple)) {
    if (!seq_fits(a.tuple().items.size() + b.tuple().items.size(), sizeof(Value))) return PyResult(memory_error());
    std::vector<Value> items = a.tuple().items;
    items.insert(items.end(), b.tuple().items.begin(), b.tuple().items.end());
    return PyResult(value_new_tuple(std::move(items)));
  }
  return std::nullopt;
}

// Left elements with no equal element on the right, as a set (first occurrences kept).
Opt difference_stage(const Value& a, const Value& b) {
  if (!in(a, LISTSET) || !in(b, LISTSET)) return std::nullopt;
  std::vector<Value> left, right;
  {
    // Both sides are copied out first, so no borrow is held while value_eq runs.
    ReadBorrow ra(a.list());
    left = a.list().items;
  }
  {
    ReadBorrow rb(b.list());
    right = b.list().items;
  }
  std::vector<Value> kept;
  // Compares pair by pair with value_eq, so the time grows with the product of the two lengths.
  // [1, 2, 3, 1] - [2] keeps 1, 3, 1, which the deduplication reduces to {1, 3}.
  for (const Value& x : left) {
    bool found = false;
    for (const Value& y : right) {
      if (value_eq(x, y)) {
        found = true;
        break;
      }
    }
    if (!found) kept.push_back(x);
  }
  return PyResult(value_new_set(dedupe_values(std::move(kept))));
}

// Returns from the enclosing function when the stage yields a result, errors included, so it
// belongs only in functions that return PyResult. The do/while makes it a single statement.
#define OL_STAGE(expr)          \
  do {                          \
    if (auto r_ = (expr)) return std::move(*r_); \
  } while (0)

}  // namespace

// ---------------------------------------------------------------------------------------------
// Operators

PyResult value_add_general(const Value& a, const Value& b) {
  // PY_TRY returns the budget's error from here, before an operand is looked at; the value of a
  // successful check is not needed.
  PY_TRY(ok, op_budget_check());
  (void)ok;
  // The commonest float case is answered before the chain of kind tests.
  if (a.is(ValueKind::Float) && b.is(ValueKind::Float)) return value_float(a.as_float() + b.as_float());
  OL_STAGE(mpf_stage(a, b, "+"));
  OL_STAGE(sym_stage(a, b, "+"));
  OL_STAGE(small_int_stage(a, b, Op::Add));
  OL_STAGE(big_int_stage(a, b, Op::Add));
  OL_STAGE(complex_stage(a, b, Op::Add));
  OL_STAGE(fraction_stage(a, b, Op::Add));
  OL_STAGE(fraction_float_stage(a, b, Op::Add));
  // By now the integer pairs have been taken, so what remains here has at least one operand that
  // is not an integer.
  if (in(a, FLOATISH) && in(b, FLOATISH)) return float_stage(a, b, Op::Add);
  OL_STAGE(concat_stage(a, b));
  return unsupported_operand("+");
}

PyResult value_sub_general(const Value& a, const Value& b) {
  PY_TRY(ok, op_budget_check());
  (void)ok;
  if (a.is(ValueKind::Float) && b.is(ValueKind::Float)) return value_float(a.as_float() - b.as_float());
  OL_STAGE(mpf_stage(a, b, "-"));
  OL_STAGE(sym_stage(a, b, "-"));
  // Applies to List and Set operands, which the numeric stages do not take.
  OL_STAGE(difference_stage(a, b));
  OL_STAGE(small_int_stage(a, b, Op::Sub));
  OL_STAGE(big_int_stage(a, b, Op::Sub));
  OL_STAGE(complex_stage(a, b, Op::Sub));
  OL_STAGE(fraction_stage(a, b, Op::Sub));
  OL_STAGE(fraction_float_stage(a, b, Op::Sub));
  if (in(a, FLOATISH) && in(b, FLOATISH)) return float_stage(a, b, Op::Sub);
  return unsupported_operand("-");
}

PyResult value_mul_general(const Value& a, const Value& b) {
  PY_TRY(ok, op_budget_check());
  (void)ok;
  if (a.is(ValueKind::Float) && b.is(ValueKind::Float)) return value_float(a.as_float() * b.as_float());
  OL_STAGE(mpf_stage(a, b, "*"));
  OL_STAGE(sym_stage(a, b, "*"));
  OL_STAGE(small_int_stage(a, b, Op::Mul));
  OL_STAGE(big_int_stage(a, b, Op::Mul));
  OL_STAGE(complex_stage(a, b, Op::Mul));
  OL_STAGE(fraction_stage(a, b, Op::Mul));
  OL_STAGE(fraction_float_stage(a, b, Op::Mul));
  // One operand must be a Str or a List, so this cannot take a pair meant for the float stage
  // below.
  OL_STAGE(repetition_stage(a, b));
  if (in(a, FLOATISH) && in(b, FLOATISH)) return float_stage(a, b, Op::Mul);
  return unsupported_operand("*");
}

PyResult value_truediv_general(const Value& a, const Value& b) {
  PY_TRY(ok, op_budget_check());
  (void)ok;
  if (a.is(ValueKind::Float) && b.is(ValueKind::Float)) {
    if (b.as_float() == 0.0) return zero_division_error();
    return value_float(a.as_float() / b.as_float());
  }
  OL_STAGE(mpf_stage(a, b, "/"));
  OL_STAGE(sym_stage(a, b, "/"));
  OL_STAGE(complex_stage(a, b, Op::Div));
  OL_STAGE(fraction_stage(a, b, Op::Div));
  OL_STAGE(fraction_float_stage(a, b, Op::Div));
  // Two integers with a BigInt among them must be caught before float_stage, which would convert
  // each to a double on its own and could fail although the quotient is representable.
  OL_STAGE(big_int_stage(a, b, Op::Div));
  if (in(a, FLOATISH) && in(b, FLOATISH)) return float_stage(a, b, Op::Div);
  return unsupported_operand("/");
}

// Has no Mpf, symbolic or complex stage: an Mpf operand is converted to a double by the float
// stage, and a symbolic one is unsupported.
PyResult value_mod(const Value& a, const Value& b) {
  OL_STAGE(small_int_stage(a, b, Op::Mod));
  OL_STAGE(big_int_stage(a, b, Op::Mod));
  OL_STAGE(fraction_stage(a, b, Op::Mod));
  OL_STAGE(fraction_float_stage(a, b, Op::Mod));
  if (in(a, FLOATISH) && in(b, FLOATISH)) return float_stage(a, b, Op::Mod);
  return unsupported_operand("%");
}

// ---------------------------------------------------------------------------------------------
// Powers

PyRes<Complex2> complex_pow(Complex2 a, Complex2 b) {
  // Turns an infinite or NaN component into an overflow error, but only if all inputs were finite;
  // inputs that are already infinite or NaN pass their result through.
  auto finish = [&](Complex2 r) -> PyRes<Complex2> {
    bool inputs_finite = std::isfinite(a.re) && std::isfinite(a.im) && std::isfinite(b.re) && std::isfinite(b.im);
    if (inputs_finite && (!std::isfinite(r.re) || !std::isfinite(r.im))) return overflow_error();
    return r;
  };
  // Whole real exponents up to 100 in size use multiplication, which avoids the rounding of the
  // polar form: i ** 2 gives exactly -1 as its real part.
  if (b.im == 0.0 && b.re == std::floor(b.re) && std::fabs(b.re) <= 100.0) {
    long n = static_cast<long>(b.re);
    if (n == 0) return finish({1.0, 0.0});
    // Squares x once for each bit of m and multiplies the set bits into r. For m = 5 (binary 101)
    // r takes x, then x^4, giving x^5.
    auto powu = [](Complex2 x, unsigned long m) {
      Complex2 r{1.0, 0.0};
      while (m) {
        if (m & 1u) r = complex_mul(r, x);
        m >>= 1;
        x = complex_mul(x, x);
      }
      return r;
    };
    if (n > 0) return finish(powu(a, static_cast<unsigned long>(n)));
    // A negative exponent is the reciprocal of the positive power, and an error of that division
    // is returned unchanged.
    Complex2 p = powu(a, static_cast<unsigned long>(-n));
    auto q = complex_div({1.0, 0.0}, p);
    if (!q.ok()) return q;
    return finish(q.value());
  }
  if (b.re == 0.0 && b.im == 0.0) return finish({1.0, 0.0});
  // A zero base has no logarithm, so it is settled before the polar form: an error for a negative
  // or non-real exponent, otherwise zero.
  if (a.re == 0.0 && a.im == 0.0) {
    if (b.re < 0.0 || b.im != 0.0) return zero_division_error();
    return finish({0.0, 0.0});
  }
  // Polar form: the length is v^re * e^(-at * im) and the angle is at * re + im * ln v. For -4 to
  // the power 0.5, v = 4 and at = pi, so the length is 2 and the angle pi/2, which is 2i up to
  // rounding.
  double v = std::hypot(a.re, a.im);
  double len = std::pow(v, b.re);
  double at = std::atan2(a.im, a.re);
  double phase = at * b.re;
  if (b.im != 0.0) {
    len = len / std::exp(at * b.im);
    phase = phase + b.im * std::log(v);
  }
  return finish({len * std::cos(phase), len * std::sin(phase)});
}

PyResult float_pow(double x, double y) {
  // Comes before the NaN tests because anything to the power 0 is 1, NaN included.
  if (y == 0.0) return value_float(1.0);
  if (std::isnan(x)) return value_float(x);
  // 1 to any power is 1, even when the exponent is NaN.
  if (std::isnan(y)) return value_float(x == 1.0 ? 1.0 : y);
  // Only finite exponents are an error; 0 ** -inf goes on to std::pow and gives infinity.
  if (x == 0.0 && y < 0.0 && std::isfinite(y)) return zero_division_error();
  // A negative base with a fractional exponent has no real result, where std::pow would give NaN,
  // so the answer is a Complex.
  if (x < 0.0 && std::isfinite(y) && y != std::floor(y)) {
    PY_TRY(c, complex_pow({x, 0.0}, {y, 0.0}));
    return value_complex(c.re, c.im);
  }
  double r = std::pow(x, y);
  // An infinity from finite operands means the result is out of range, as in 10.0 ** 400; the zero
  // base with a negative exponent has already been dealt with.
  if (std::isfinite(x) && std::isfinite(y) && std::isinf(r)) return overflow_error();
  return value_float(r);
}

namespace {

PyResult int_pow_big(const mpz_class& base, std::uint64_t e) {
  if (e == 0) return value_int(1);
  // With b1 one less than the bit length, the base is at least 2^b1 in size, so e * b1 is a lower
  // bound of the result's size in bits. For 1024, b1 is 10: an exponent of 419430 gives 4194300
  // and passes, while 419431 gives 4194310 and is refused before any power is computed.
  std::uint64_t b1 = mpz_bit_length(base);
  b1 = b1 == 0 ? 0 : b1 - 1;
  // The bound on e alone is tested first, which keeps the product e * b1 from wrapping. Bases 0
  // and ±1 have b1 = 0 and escape the limit, as their powers never grow.
  if (b1 != 0 && (e >= 4194305 || e * b1 >= 4194305)) return unsupported_error("an integer beyond 64 bits");
  if (sgn(base) == 0) return value_int(0);
  if (b1 == 0) return value_int(sgn(base) < 0 && (e & 1u) ? -1 : 1);  // base ±1
  mpz_class r;
  mpz_pow_ui(r.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(e));
  return bigint_to_value(std::move(r));
}

PyResult small_int_pow(std::int64_t base, std::int64_t e) {
  // A negative exponent gives a float, as in 2 ** -1 = 0.5, and is an error for base 0.
  if (e < 0) {
    if (base == 0) return zero_division_error();
    return float_pow(static_cast<double>(base), static_cast<double>(e));
  }
  // Bases -1, 0 and 1 are answered before the bound on the exponent, so they accept any exponent
  // that is not negative.
  if (base == -1) return value_int((e & 1) ? -1 : 1);
  if (base == 0) return value_int(e == 0 ? 1 : 0);
  if (base == 1) return value_int(1);
  if (e >= (std::int64_t{1} << 32)) return unsupported_error("an integer beyond 64 bits");
  std::int64_t r = 1, x = base;
  std::uint64_t m = static_cast<std::uint64_t>(e);
  while (m) {
    if (m & 1u) {
      // An overflow has already overwritten r, so the big integer path starts again from the
      // original base.
      if (__builtin_mul_overflow(r, x, &r)) return int_pow_big(mpz_from_i64(base), static_cast<std::uint64_t>(e));
    }
    m >>= 1;
    // The squaring is skipped after the last bit, since its result would not be used and its
    // overflow would needlessly force the big path: 2**40 to the power 1 stays here.
    if (m && __builtin_mul_overflow(x, x, &x)) return int_pow_big(mpz_from_i64(base), static_cast<std::uint64_t>(e));
  }
  return value_int(r);
}

// The integer power of steps for two integers (Bool, SmallInt or BigInt).
PyResult integer_pow(const Value& a, const Value& b) {
  if (in(a, SMALL) && in(b, SMALL)) return small_int_pow(a.as_int(), b.as_int());
  mpz_class base = to_mpz(a), ex = to_mpz(b);
  // A negative exponent goes through doubles, as it does for small integers.
  if (sgn(ex) < 0) {
    PY_TRY(x, value_to_f64(a));
    PY_TRY(y, value_to_f64(b));
    return float_pow(x, y);
  }
  // These three bases come before the limit on the exponent's size, because their powers stay
  // small however large it is.
  if (sgn(base) == 0) return value_int(0);
  if (base == 1) return value_int(1);
  if (base == -1) return value_int(mpz_odd_p(ex.get_mpz_t()) ? -1 : 1);
  if (mpz_sizeinbase(ex.get_mpz_t(), 2) > 64) return unsupported_error("an integer beyond 64 bits");
  std::uint64_t e = mpz_get_ui(ex.get_mpz_t());
  return int_pow_big(base, e);
}

PyResult pow_exact_limit(const Rational& q, std::int64_t e) {
  // Bounding both directions also makes the negation of e below free of overflow.
  if (e > EXACT_POW_MAX_EXPONENT || e < -EXACT_POW_MAX_EXPONENT) return unsupported_error("an exact power beyond 100000");
  if (e < 0 && sgn(q) == 0) return zero_division_error();
  // A negative exponent inverts the base: (2/3) ** -2 is computed as (3/2) ** 2 = 9/4. Inverting
  // -2/3 gives 3/-2, and canonicalize moves the sign to the numerator, as GMP requires.
  Rational base = e < 0 ? Rational(q.get_den(), q.get_num()) : q;
  base.canonicalize();
  unsigned long n = static_cast<unsigned long>(e < 0 ? -e : e);
  Rational r;
  mpz_pow_ui(r.get_num_mpz_t(), base.get_num_mpz_t(), n);
  mpz_pow_ui(r.get_den_mpz_t(), base.get_den_mpz_t(), n);
  return fraction_box(std::move(r));  // a power of a reduced ratio is reduced
}

PyResult floats_pow(const Value& a, const Value& b) {
  PY_TRY(x, value_to_f64(a));
  PY_TRY(y, value_to_f64(b));
  return float_pow(x, y);
}

}  // namespace

PyResult value_pow_general(const Value& a, const Value& b) {
  if (a.is(ValueKind::Float) && b.is(ValueKind::Float)) return float_pow(a.as_float(), b.as_float());
  OL_STAGE(mpf_stage(a, b, "**"));
  OL_STAGE(sym_stage(a, b, "**"));
  // If either operand has no complex form, control falls through to the cases below.
  if (either(a, b, ValueKind::Complex)) {
    auto x = value_to_complex_opt(a);
    auto y = value_to_complex_opt(b);
    if (x && y) {
      PY_TRY(c, complex_pow({x->re, x->im}, {y->re, y->im}));
      return value_complex(c.re, c.im);
    }
  }
  if (either(a, b, ValueKind::Fraction)) {
    // Set when the exponent is known to be a whole number, as a Bool, a SmallInt or a Fraction of
    // denominator 1; then the power can stay exact.
    std::optional<std::int64_t> e;
    if (in(b, SMALL)) {
      e = b.as_int();
    } else if (b.is(ValueKind::Fraction) && value_fraction(b).get_den() == 1) {
      const mpz_class& num = value_fraction(b).get_num();
      if (!mpz_fits_i64(num)) return unsupported_error("an integer beyond 64 bits");
      e = mpz_to_i64(num);
    }
    if (e) {
      if (in(a, INTS)) {
        // The base is an integer, so the exponent here is a whole Fraction: 2 ** Fraction(3) gives
        // the integer 8, and 2 ** Fraction(-3) gives exactly 1/8, whereas 2 ** -3 gives the float
        // 0.125.
        if (*e >= 0) return integer_pow(a, value_int(*e));
        return pow_exact_limit(*value_to_rational_opt(a), *e);
      }
      if (a.is(ValueKind::Fraction)) return pow_exact_limit(value_fraction(a), *e);
      if (a.is(ValueKind::Float) || a.is(ValueKind::Mpf)) return floats_pow(a, b);
      return unsupported_operand("**");
    }
    // No exact exponent was found, so the power is taken in doubles: Fraction(1, 4) ** Fraction(1,
    // 2) gives 0.5.
    if (in(a, FLOATISH) || a.is(ValueKind::Fraction)) return floats_pow(a, b);
    return unsupported_operand("**");
  }
  if (in(a, INTS) && in(b, INTS)) return integer_pow(a, b);
  if (in(a, FLOATISH) && in(b, FLOATISH)) return floats_pow(a, b);
  return unsupported_operand("**");
}

PyResult value_neg_general(const Value& a) {
  switch (a.kind()) {
    // The result is an integer and not a Bool: minus True is -1.
    case ValueKind::Bool: return value_int(-a.as_int());
    case ValueKind::SmallInt:
      // -INT64_MIN does not fit in 64 bits, so it is negated as a big integer.
      if (a.as_int() == INT64_MIN) return bigint_to_value(-mpz_from_i64(a.as_int()));
      return value_int(-a.as_int());
    case ValueKind::BigInt: return bigint_to_value(-value_bigint(a));
    case ValueKind::Float: return value_float(-a.as_float());
    case ValueKind::Complex: return value_complex(-a.complex_re(), -a.complex_im());
    case ValueKind::Fraction: return fraction_box(-value_fraction(a));
    case ValueKind::Expr:
    case ValueKind::Poly: return sym_neg(a);
    case ValueKind::Mpf: return mpf_finish(mpf_neg(value_mpf(a)));
    default: return unsupported_operand("unary -");
  }
}

// Extends a List in place and returns the same value, so other holders of the list see the change;
// other pairs go to value_add.
PyResult value_iadd(const Value& a, const Value& b) {
  if (a.is(ValueKind::List) && (b.is(ValueKind::List) || b.is(ValueKind::Tuple))) {
    // Reading b to the end before the write borrow begins lets a list be added to itself: [1, 2]
    // += itself gives [1, 2, 1, 2].
    PY_TRY(extra, value_iter(b));  // collected before the list is written
    PyList& l = a.list();
    WriteBorrow w(l);
    // Checked before the insertion, so a refused extension leaves the list as it was.
    if (!seq_fits(l.items.size() + extra.size(), sizeof(Value))) return memory_error();
    l.items.insert(l.items.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    return a;
  }
  return value_add(a, b);
}
