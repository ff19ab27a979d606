// What every procedure shares: the kind tests, pi, the input checks that refuse unusable inputs
// with a sentence for the user, the power-factor angle, the rounding of every output to 12
// significant digits and the square root of 3.
//
// A failed check is a refusal: an error of kind Value whose text reaches the user after the
// capability's name. Errors of the runtime operations the checks call pass through unchanged.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "num.h"
#include "procarg.h"
#include "py/value.h"

// Evaluates a check (any PyRes); on failure returns its error from the enclosing function.
#define PROC_CHECK(expr)                                   \
  do {                                                     \
    auto proc_check_ = (expr);                             \
    if (!proc_check_.ok()) return std::move(proc_check_).error(); \
  } while (0)

// Kind tests, as isinstance answers them: a bool is an int (True is 1), an int is not a float.
inline bool proc_is_none(const Value& x) { return x.is(ValueKind::None); }
inline bool proc_is_int(const Value& x) {
  return x.is(ValueKind::Bool) || x.is(ValueKind::SmallInt) || x.is(ValueKind::BigInt);
}
inline bool proc_is_float(const Value& x) { return x.is(ValueKind::Float); }
// A bool, an int or a float.
inline bool proc_is_real(const Value& x) { return proc_is_int(x) || proc_is_float(x); }
// An int or a float that is not a bool (isinstance(x, (int, float)) and not isinstance(x, bool)).
inline bool proc_is_number(const Value& x) {
  return x.is(ValueKind::SmallInt) || x.is(ValueKind::BigInt) || x.is(ValueKind::Float);
}
inline bool proc_is_complex(const Value& x) { return x.is(ValueKind::Complex); }
inline bool proc_is_str(const Value& x) { return x.is(ValueKind::Str); }
inline bool proc_is_list(const Value& x) { return x.is(ValueKind::List); }
inline bool proc_is_tuple(const Value& x) { return x.is(ValueKind::Tuple); }
// A list or a tuple.
inline bool proc_is_sequence(const Value& x) { return proc_is_list(x) || proc_is_tuple(x); }
inline bool proc_is_dict(const Value& x) { return x.is(ValueKind::Dict); }

// The double nearest to pi, a plain constant (math.pi).
inline constexpr double PI = 3.141592653589793;

// Every output is rounded to this many significant digits.
inline constexpr int OUTPUT_SIG_DIGITS = 12;

// A refusal (kind Value) with the text.
PyErr proc_refusal(std::string_view text);

// Refuses with str(message) unless the condition is truthy.
PyStatus proc_require(const Value& condition, const Value& message);
PyStatus proc_require(bool condition, std::string_view message);

// The refusal of proc_require_positive (zero_allowed false) or proc_require_nonnegative.
PyErr proc_check_refusal(std::string_view names, bool zero_allowed);

// Each value, in order, must be a bool, int or float that is finite and above 0; the first that
// is not refuses with `names` + " must be a positive number". `values` may be any iterable (a
// list is read element by element in place); the span form serves a tuple of inputs.
PyStatus proc_require_positive(std::string_view names, const Value& values);
PyStatus proc_require_positive(std::string_view names, std::span<const Value> values);
// The same with 0 <= x; `names` + " must be zero or positive".
PyStatus proc_require_nonnegative(std::string_view names, const Value& values);
PyStatus proc_require_nonnegative(std::string_view names, std::span<const Value> values);
// An int or float (not a bool) that is finite: gives float(value); else refuses with `names` +
// " must be a finite number".
PyResult proc_require_finite(std::string_view names, const Value& value);

// The power-factor angle acos(pf) in radians, negated when pf_type is "leading"; refuses with
// "the power factor must lie in (0, 1]" unless pf is a bool, int or float with 0 < pf <= 1.
PyResult proc_pf_angle(const Value& pf, const Value& pf_type);

// complex(re, im), as the built-in makes it (an int part becomes a float).
PyResult proc_complex(const Value& re, const Value& im);

// Tests chained as Python's `and` chains them: each a callable giving PyRes<bool>, in order; the
// first false one, or the first error, ends the chain and the tests after it are not evaluated.
template <class... Tests>
PyRes<bool> proc_all_hold(Tests&&... tests) {
  bool holds = true;
  std::optional<PyErr> error;
  auto step = [&](auto& test) {
    if (!holds || error) return;
    PyRes<bool> r = test();
    if (r.ok()) {
      holds = r.value();
    } else {
      error = std::move(r).error();
    }
  };
  (step(tests), ...);
  if (error) return std::move(*error);
  return holds;
}

// A str for a short text that recurs on every solve (output symbols, input names, choice words):
// made once per text and thread and shared from then on (a str is never changed in place).
// Longer texts, and texts beyond the table's size, are made afresh.
namespace proc_detail {
// The str last found for a text at this address (checked against the text before it is used).
struct RecentStr {
  const char* data;
  std::size_t size;
  const Value* str;  // kept alive by the thread's table of strs
};
inline constexpr std::size_t RECENT_STRS = 128;
extern thread_local constinit RecentStr t_recent_strs[RECENT_STRS];
inline RecentStr& recent_str(std::string_view text) {
  return t_recent_strs[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % RECENT_STRS];
}
Value proc_str_slow(std::string_view text);
}  // namespace proc_detail
inline Value proc_str(std::string_view text) {
  const proc_detail::RecentStr& r = proc_detail::recent_str(text);
  if (r.data == text.data() && r.size == text.size() && r.str->str() == text) return *r.str;
  return proc_detail::proc_str_slow(text);
}
// value_from_proc_arg, with a text argument made by proc_str.
Value proc_arg_value_boxed(const ProcArg& arg);
inline Value proc_arg_value(const ProcArg& arg) {
  if (const double* x = std::get_if<double>(&arg)) return value_float(*x);
  return proc_arg_value_boxed(arg);
}

// Python's chained range test lo < x < hi (each bound inclusive as asked): the upper comparison is
// made only when the lower one holds, so NaN fails it.
PyRes<bool> proc_between(const Value& lo, bool lo_inclusive, const Value& x, const Value& hi, bool hi_inclusive);
// The same for a real number (bool, int or float) only; any other kind fails without a comparison.
PyRes<bool> proc_real_between(const Value& lo, bool lo_inclusive, const Value& x, const Value& hi, bool hi_inclusive);

// max(a, b) and min(a, b) of the runtime: the first wins unless the second is strictly greater
// (smaller), so max(x, 0.0) is x for a NaN x.
PyResult proc_max(const Value& a, const Value& b);
PyResult proc_min(const Value& a, const Value& b);

// A dict of outputs keyed by their symbols, in the order given.
Value proc_dict(std::initializer_list<std::pair<std::string_view, Value>> pairs);

// d.items(): a new list of (key, value) tuples in insertion order.
PyResult proc_dict_items(const Value& d);

// A new dict with the same keys in the same order and every value rounded by proc_round12.
PyResult proc_round_outputs(const Value& d);
// The same for a dict handed over: when nothing else holds it, its values are rounded in place
// and the dict itself is the result (no holder could tell it from a new one).
PyResult proc_round_outputs(Value&& d);
// None, bools, strs and ints unchanged; complex numbers part by part; lists and tuples element by
// element into a new list; anything equal to 0 gives 0.0; non-finite numbers unchanged; every
// other number float(format(x, ".12g")).
PyResult proc_round12(const Value& x);
// proc_round12 of a float: 0.0 for a zero of either sign, a non-finite value unchanged, any other
// value rounded to 12 significant digits.
inline double proc_round12_float(double v) { return v == 0.0 ? 0.0 : std::isfinite(v) ? round_sig12(v) : v; }

// The double nearest to the square root of 3, one slot per thread.
PyResult sqrt3_get();
