/*
 * Supports both lanes with the hand-back marker, per-thread tallies, conversion of lists to
 * doubles and of doubles to a rounded dict, and the boxed list checks. A double-lane kernel
 * returns the marker as an ordinary error, which lane_run tests for before it refunds the lane's
 * charges. The tallies and the marker text are the only state shared between calls.
 */
#include "procedures/kernel.h"

#include "num.h"
#include "py/methods.h"
#include "py/runtime.h"

namespace {
constexpr std::string_view HAND_BACK = "the double lane hands this call back";
}  // namespace

PyErr lane_hand_back_error() { return py_err(PyErrKind::Other, std::string(HAND_BACK)); }

// Kind and text must both match, so no real kernel error may use this text with kind Other.
bool lane_is_hand_back(const PyErr& e) { return e.kind == PyErrKind::Other && e.message == HAND_BACK; }

LaneTally& lane_tally() {
  thread_local LaneTally tally;
  return tally;
}

LaneTally& lane_tally(LaneKernel kernel) {
  thread_local LaneTally tallies[static_cast<int>(LaneKernel::Count)];
  return tallies[static_cast<int>(kernel)];
}

PyRes<double> DoubleLane::round12(double x) { return x == 0.0 ? 0.0 : std::isfinite(x) ? round_sig12(x) : x; }

Value lane_float_outputs(std::span<const Value> keys, std::initializer_list<double> values) {
  Value d = value_new_dict_with_room(keys.size());
  PyDict& dict = d.dict();
  const double* x = values.begin();
  // Keys set the length: values may hold more entries but never fewer. Items are appended without
  // a lookup, so keys must be distinct.
  for (const Value& key : keys) {
    // proc_round12 of a float: 0.0 for a zero of either sign, a non-finite value unchanged, any
    // other value rounded to 12 significant digits.
    const double v = *x++;
    const double rounded = v == 0.0 ? 0.0 : std::isfinite(v) ? round_sig12(v) : v;
    dict.items.emplace_back(key, value_float(rounded));
  }
  return d;
}

bool LaneFloats::read(const Value& list) {
  // Stays 0 until every item has passed, so a failed read leaves an empty view.
  n_ = 0;
  // view() picks its buffer by whether big_ is empty; without this, a short list read after a long
  // one would show stale numbers.
  big_.clear();
  if (!list.is(ValueKind::List)) return false;
  const PyList& l = list.list();
  ReadBorrow borrow(l);
  const std::size_t n = l.items.size();
  if (n > IN_PLACE) big_.resize(n);
  double* out = n > IN_PLACE ? big_.data() : small_.data();
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<double> x = lane_float(l.items[i]);
    if (!x) return false;
    out[i] = *x;
  }
  n_ = n;
  return true;
}

PyRes<std::int64_t> BoxedLane::count(const Value& xs) {
  PY_TRY(n, builtin_len(xs));
  return value_to_i64(n);
}

PyRes<bool> BoxedLane::all_increasing(const Value& xs) {
  PY_TRY(rest, value_slice_from(xs, 1));
  const Value both[] = {xs, rest};
  PY_TRY(pairs, builtin_zip(both));
  PY_TRY(items, value_iter(pairs));
  std::vector<bool> truths;
  truths.reserve(items.size());
  // No early exit at a false pair: [3, 1, 2] still compares 1 < 2, keeping the operation count
  // equal to the double lane's.
  for (const Value& pair : items) {
    const std::vector<Value>& ab = pair.tuple().items;
    PY_TRY(lt, value_lt(ab[0], ab[1]));
    truths.push_back(lt);
  }
  for (bool t : truths)
    if (!t) return false;
  return true;
}

PyRes<bool> BoxedLane::all_at_least(const Value& a, const Value& xs) {
  PY_TRY(items, value_iter(xs));
  std::vector<bool> truths;
  truths.reserve(items.size());
  for (const Value& x : items) {
    PY_TRY(le, value_le(a, x));
    truths.push_back(le);
  }
  for (bool t : truths)
    if (!t) return false;
  return true;
}
