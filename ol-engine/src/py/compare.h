// Comparison, identity and membership: ==, <, <=, is, in.
#pragma once
#include <cstdint>
#include <optional>

#include "py/arith.h"
#include "py/value.h"

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

// The general forms of ==, < and <= over every kind pair (the inline ones below take the pairs of
// machine numbers straight away, with the same results and counting).
bool value_eq_general(const Value& a, const Value& b);
PyRes<bool> value_lt_general(const Value& a, const Value& b);
PyRes<bool> value_le_general(const Value& a, const Value& b);

// a == b; never fails. Also the equality of dict lookups, set insertion, membership and list
// search. A pair of containers already being compared further up counts as equal. Two machine
// reals (bool, 64-bit int, float) compare as ints when both are ints, else as floats.
[[gnu::always_inline]] inline bool value_eq(const Value& a, const Value& b) {
  using namespace py_detail;
  if (machine_real(a) && machine_real(b)) {
    if (machine_int(a) && machine_int(b)) return a.as_int() == b.as_int();
    return machine_f64(a) == machine_f64(b);
  }
  return value_eq_general(a, b);
}
// a < b and a <= b; both count against the operation budget.
[[gnu::always_inline]] inline PyRes<bool> value_lt(const Value& a, const Value& b) {
  using namespace py_detail;
  if (machine_real(a) && machine_real(b)) {
    if (!op_budget_fast_step()) [[unlikely]] return value_lt_general(a, b);
    if (machine_int(a) && machine_int(b)) return a.as_int() < b.as_int();
    return machine_f64(a) < machine_f64(b);
  }
  return value_lt_general(a, b);
}
[[gnu::always_inline]] inline PyRes<bool> value_le(const Value& a, const Value& b) {
  using namespace py_detail;
  if (machine_real(a) && machine_real(b)) {
    if (!op_budget_fast_step()) [[unlikely]] return value_le_general(a, b);
    if (machine_int(a) && machine_int(b)) return a.as_int() <= b.as_int();
    return machine_f64(a) <= machine_f64(b);
  }
  return value_le_general(a, b);
}
// a is b.
bool value_is(const Value& a, const Value& b);
// item in container (note the order).
PyRes<bool> value_contains(const Value& container, const Value& item);

// The ordering used by < and <= and by sorting-like callers.
PyRes<Ordering> value_compare(const Value& a, const Value& b);
// Exact comparison of two real numbers of which one is a BigInt or a Fraction; nullopt inside
// the result means unordered (a NaN).
PyRes<std::optional<Ordering>> exact_compare(const Value& x, const Value& y);
// Comparison as multi-precision floats; nullopt: unordered (not convertible, or a NaN).
std::optional<Ordering> mpf_compare(const Value& a, const Value& b);
// Every element of the set s equals some element of the set t.
bool set_is_subset(const Value& s, const Value& t);
