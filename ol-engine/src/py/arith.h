// Arithmetic operators over the numeric tower (+ - * / % ** unary - and +=) and the per-thread
// operation budget. Each binary operator tries its stages in a fixed order: mpf, symbolic, then
// the exact integer, complex, fraction and float stages and the sequence stages; the first stage
// that accepts the operands computes the result.
#pragma once
#include <cstdint>
#include <optional>

#include "py/value.h"

inline constexpr std::int64_t EXACT_POW_MAX_EXPONENT = 100000;

// The operation budget of the calling thread: + - * / < and <= count one operation each.
struct OpBudget {
  std::uint64_t counter = 0;       // budgeted operations performed so far on this thread
  std::uint64_t limit = UINT64_MAX;  // counter value above which budgeted operations fail
  bool limit_hit = false;          // set when an operation failed because of the limit
};
OpBudget& op_budget();
// limit = counter + max(n, 1) (saturating); limit_hit cleared.
void op_budget_arm(std::uint64_t n);
// limit = unbounded.
void op_budget_disarm();
// Counts one operation; fails with Unsupported "work limit" once the counter passes the limit.
PyStatus op_budget_check();

PyResult value_add(const Value& a, const Value& b);
PyResult value_sub(const Value& a, const Value& b);
PyResult value_mul(const Value& a, const Value& b);
PyResult value_truediv(const Value& a, const Value& b);
PyResult value_mod(const Value& a, const Value& b);
PyResult value_pow(const Value& a, const Value& b);
PyResult value_neg(const Value& a);
// a += b: a List extended in place by a List or Tuple (every holder sees it); else value_add.
PyResult value_iadd(const Value& a, const Value& b);

// x ** y on floats: a Float, a Complex (negative base, non-integral exponent), or ZeroDivision /
// Overflow.
PyResult float_pow(double x, double y);
struct Complex2 {
  double re = 0.0, im = 0.0;
};
// Complex products, Smith's division (ZeroDivision for a zero divisor) and the complex power
// (repeated squaring for integral exponents up to 100 in magnitude, else the polar form).
Complex2 complex_mul(Complex2 a, Complex2 b);
PyRes<Complex2> complex_div(Complex2 a, Complex2 b);
PyRes<Complex2> complex_pow(Complex2 a, Complex2 b);
