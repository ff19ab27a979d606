// Built-in functions and the subscript, call and attribute entry points.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "py/value.h"

// f(*args): the callee's result; a non-function fails with Type "object is not callable".
PyResult value_call(const Value& callee, std::span<const Value> args);
// f(x) for a function value f and a float x, converted with value_to_f64; any other value fails
// with Type "object is not callable"; the callee's and the conversion's errors pass unchanged.
PyRes<double> call_float_fn(const Value& f, double x);
// The general forms of the subscript and its assignment (every kind).
PyResult value_getitem_general(const Value& obj, const Value& index);
PyStatus value_setitem_general(const Value& obj, const Value& key, Value v);

// obj[index] (Str, List, Tuple by the integer index rule; Dict by key; Match by group). A list or
// tuple at a bool or 64-bit int position within its length is read here.
[[gnu::always_inline]] inline PyResult value_getitem(const Value& obj, const Value& index) {
  if (index.is_small_int_like()) {
    const std::vector<Value>* items = nullptr;
    if (obj.is(ValueKind::List) && obj.list().borrow >= 0) {
      items = &obj.list().items;
    } else if (obj.is(ValueKind::Tuple)) {
      items = &obj.tuple().items;
    }
    if (items != nullptr) {
      std::int64_t i = index.as_int();
      if (i < 0) i += static_cast<std::int64_t>(items->size());
      if (static_cast<std::uint64_t>(i) < items->size()) return (*items)[static_cast<std::size_t>(i)];
    }
  }
  return value_getitem_general(obj, index);
}
// obj[key] = v for a List (existing slot) or a Dict (replace or append). A list nobody is reading
// or changing, at a position within its length, is written here.
[[gnu::always_inline]] inline PyStatus value_setitem(const Value& obj, const Value& key, Value v) {
  if (obj.is(ValueKind::List) && key.is_small_int_like() && obj.list().borrow == 0) {
    std::vector<Value>& items = obj.list().items;
    std::int64_t i = key.as_int();
    if (i < 0) i += static_cast<std::int64_t>(items.size());
    if (static_cast<std::uint64_t>(i) < items.size()) {
      items[static_cast<std::size_t>(i)].swap(v);
      return PyOk{};  // the old element is dropped with `v`
    }
  }
  return value_setitem_general(obj, key, std::move(v));
}
PyResult builtin_len(const Value& v);
PyResult builtin_abs(const Value& v);
// abs() of the complex number re + j im: +inf when a part is infinite, NaN when a part is NaN,
// else the scaled Euclidean norm; Overflow when that is infinite.
PyRes<double> complex_abs(double re, double im);
// min(...) / max(...) with one iterable or (the first) two values.
PyResult builtin_minmax(std::span<const Value> args, bool is_max);
// max(iterable, key=f).
PyResult builtin_minmax_key(const Value& iterable, const Value& key);
// sum(iterable[, start]): exact for integers, Neumaier-compensated for floats.
PyResult builtin_sum(const Value& iterable, std::optional<Value> start = std::nullopt);
// The float phase of sum(): a running sum with its compensation, added to left to right; the
// result adds the compensation when it is finite and not zero.
struct CompensatedSum {
  double s = 0.0, c = 0.0;
  void add(double x) {
    const double t = s + x;
    if (std::fabs(s) >= std::fabs(x)) {
      c += (s - t) + x;
    } else {
      c += (x - t) + s;
    }
    s = t;
  }
  double result() const { return std::isfinite(c) && c != 0.0 ? s + c : s; }
};
PyResult set_from_iterable(const Value& iterable);
// Keeps the first occurrence of each value (by value_eq), in order.
std::vector<Value> dedupe_values(std::vector<Value> values);
PyResult builtin_zip(std::span<const Value> iterables);
PyResult builtin_enumerate(const Value& iterable);
PyResult builtin_reversed(const Value& iterable);
// dict(source, **pairs).
PyResult builtin_dict(const Value& source, std::vector<std::pair<Value, Value>> pairs = {});
// seq[a:].
PyResult value_slice_from(const Value& seq, std::int64_t start);
PyResult attr_real(const Value& v);
PyResult attr_imag(const Value& v);
// complex(re[, im]).
PyResult builtin_complex(std::span<const Value> args);

// The iterator behind [f(x) for x in values]: the next result, or nullopt at the end; the first
// failure is stored in `error` and ends the iteration.
class MapCall {
 public:
  MapCall(const Value& f, std::span<const Value> values) : f_(f), values_(values) {}
  std::optional<Value> next(std::optional<PyErr>& error);

 private:
  const Value& f_;
  std::span<const Value> values_;
  std::size_t pos_ = 0;
  bool done_ = false;
};
inline std::optional<Value> map_call_next(MapCall& it, std::optional<PyErr>& error) { return it.next(error); }
// Collects map_call_next into a List, or the stored error.
PyResult map_call(const Value& f, std::span<const Value> values);

// The text of a Str value, empty for any other value.
std::string_view str_value_text(const Value& v);
