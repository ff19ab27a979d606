/*
 * Validates input values, converts arguments to runtime values and rounds results on behalf of the
 * compute functions. Checks hand back a status or an error value that the caller must test and
 * return, so a failed check stops nothing by itself. Compute functions typically check first,
 * calculate, collect results with proc_dict and pass that dict to proc_round_outputs, which
 * applies proc_round12 to its values. Dict keys and text arguments both go through proc_str, whose
 * slow path fills a table and a slot array kept per thread, so neither needs a lock.
 */
#include "procedures/shared.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "procedures/module_constant.h"
#include "num.h"
#include "py/boundary.h"
#include "py/format.h"
#include "py/methods.h"
#include "py/runtime.h"

PyErr proc_refusal(std::string_view text) { return value_error(std::string(text)); }

// The message is turned into text only on failure, so a message whose str is costly adds nothing
// to a passing check.
PyStatus proc_require(const Value& condition, const Value& message) {
  if (value_truthy(condition)) return PyOk{};
  return value_error(value_to_str(message));
}

PyStatus proc_require(bool condition, std::string_view message) {
  if (condition) return PyOk{};
  return proc_refusal(message);
}

PyErr proc_check_refusal(std::string_view names, bool zero_allowed) {
  return proc_refusal(std::string(names) + (zero_allowed ? " must be zero or positive" : " must be a positive number"));
}

namespace {

// One element of a positivity check: a real kind, math.isfinite(x), then 0 < x (or 0 <= x),
// stopping at the first test that fails.
[[gnu::always_inline]] inline PyRes<bool> element_passes(const Value& x, bool zero_allowed) {
  // The kind test comes first so that None or a str is refused with the sentence for the user
  // instead of reaching math.isfinite, which would raise a type error.
  if (!proc_is_real(x)) return false;
  if (x.is(ValueKind::Float)) {
    if (!std::isfinite(x.as_float())) return false;
  } else {
    PY_TRY(finite, math_call("isfinite", x));
    if (!value_truthy(finite)) return false;
  }
  // For -0.0 the two modes differ: 0 <= -0.0 holds, so the nonnegative check accepts it, while 0 <
  // -0.0 fails and the positive check refuses it.
  return zero_allowed ? value_le(value_int(0), x) : value_lt(value_int(0), x);
}


// An empty span passes, since there is no element to refuse.
PyStatus require_each(std::string_view names, std::span<const Value> values, bool zero_allowed) {
  for (const Value& x : values) {
    PY_TRY(ok, element_passes(x, zero_allowed));
    if (!ok) return proc_check_refusal(names, zero_allowed);
  }
  return PyOk{};
}

PyStatus require_each(std::string_view names, const Value& values, bool zero_allowed) {
  if (!values.is(ValueKind::List)) {
    // Any other iterable is read to its end before the first element is tested, so an error while
    // iterating wins over a refusal of an earlier element.
    PY_TRY(items, value_iter(values));
    return require_each(names, std::span<const Value>(items), zero_allowed);
  }
  // A list is read in place, element by element.
  PY_TRY(it, value_for_iter(values));
  while (std::optional<Value> x = list_iter_next(it)) {
    PY_TRY(ok, element_passes(*x, zero_allowed));
    if (!ok) return proc_check_refusal(names, zero_allowed);
  }
  return PyOk{};
}

}  // namespace

PyStatus proc_require_positive(std::string_view names, const Value& values) { return require_each(names, values, false); }
PyStatus proc_require_positive(std::string_view names, std::span<const Value> values) {
  return require_each(names, values, false);
}
PyStatus proc_require_nonnegative(std::string_view names, const Value& values) { return require_each(names, values, true); }
PyStatus proc_require_nonnegative(std::string_view names, std::span<const Value> values) {
  return require_each(names, values, true);
}

// Unlike the positivity checks, this one refuses a bool: True is turned away here but passes
// proc_require_positive as 1.
PyResult proc_require_finite(std::string_view names, const Value& value) {
  bool ok = proc_is_number(value);
  if (ok) {
    PY_TRY(finite, math_call("isfinite", value));
    ok = value_truthy(finite);
  }
  if (!ok) return proc_refusal(std::string(names) + " must be a finite number");
  return builtin_float(value);
}

// The range is settled before acos is called, so acos never sees a number outside its domain, and
// NaN is refused because 0 < NaN is false. A pf of 0.5 gives about 1.0472, or -1.0472 for
// "leading"; every other pf_type, known or not, leaves the angle positive.
PyResult proc_pf_angle(const Value& pf, const Value& pf_type) {
  bool ok = proc_is_real(pf);
  if (ok) {
    PY_TRY(above_zero, value_lt(value_int(0), pf));
    ok = above_zero;
  }
  if (ok) {
    PY_TRY(at_most_one, value_le(pf, value_int(1)));
    ok = at_most_one;
  }
  if (!ok) return proc_refusal("the power factor must lie in (0, 1]");
  PY_TRY(angle, math_call("acos", pf));
  if (value_is_str(pf_type, "leading")) return value_neg(angle);
  return angle;
}

namespace {

// The is_transparent mark, together with std::equal_to<>, lets the table be searched by a
// string_view without first building a std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Nothing is ever removed from the table, so these two limits, bytes per text and number of texts,
// are what bounds its memory.
constexpr std::size_t SHARED_STR_LONGEST = 64, SHARED_STR_MOST = 1024;

}  // namespace

namespace proc_detail {

thread_local constinit RecentStr t_recent_strs[RECENT_STRS] = {};

// Most texts come from the same places every time (literals, the dispatcher's table). The strs
// made are kept per thread by their text; a slot per place (the text's address) remembers the
// last one found for it (proc_str), so that finding it again takes no guarded thread-local state.
Value proc_str_slow(std::string_view text) {
  if (text.size() > SHARED_STR_LONGEST) return value_new_str(text);
  thread_local std::unordered_map<std::string, Value, TextHash, std::equal_to<>> shared;
  auto it = shared.find(text);
  if (it == shared.end()) {
    // With the table full the new str has no entry that could keep it alive, so it is returned
    // without being noted in a slot.
    if (shared.size() >= SHARED_STR_MOST) return value_new_str(text);
    it = shared.emplace(std::string(text), value_new_str(text)).first;
  }
  // The slot may keep a pointer into the table because an unordered_map does not move its elements
  // when it grows and no entry is erased. Texts whose addresses share a slot overwrite each other,
  // which costs only another table lookup.
  recent_str(text) = RecentStr{text.data(), text.size(), &it->second};
  return it->second;
}

}  // namespace proc_detail

Value proc_arg_value_boxed(const ProcArg& arg) {
  if (const std::string* text = std::get_if<std::string>(&arg)) return proc_str(*text);
  if (const std::vector<Edge>* edges = std::get_if<std::vector<Edge>>(&arg)) {
    // The list of (from, to) or (from, to, weight) tuples, the node names (which recur from
    // edge to edge and solve to solve) made by proc_str.
    std::vector<Value> items;
    items.reserve(edges->size());
    for (const Edge& e : *edges) {
      std::vector<Value> t;
      t.reserve(e.weight ? 3 : 2);
      t.push_back(proc_str(e.from));
      t.push_back(proc_str(e.to));
      if (e.weight) t.push_back(value_float(*e.weight));
      items.push_back(value_new_tuple(std::move(t)));
    }
    return value_new_list(std::move(items));
  }
  return value_from_proc_arg(arg);
}

PyRes<bool> proc_between(const Value& lo, bool lo_inclusive, const Value& x, const Value& hi, bool hi_inclusive) {
  return proc_all_hold([&] { return lo_inclusive ? value_le(lo, x) : value_lt(lo, x); },
                       [&] { return hi_inclusive ? value_le(x, hi) : value_lt(x, hi); });
}

PyRes<bool> proc_real_between(const Value& lo, bool lo_inclusive, const Value& x, const Value& hi, bool hi_inclusive) {
  if (!proc_is_real(x)) return false;
  return proc_between(lo, lo_inclusive, x, hi, hi_inclusive);
}

// On a tie the first argument is returned with its own kind: proc_max(1, 1.0) gives the int 1.
PyResult proc_max(const Value& a, const Value& b) {
  PY_TRY(greater, value_lt(a, b));
  return greater ? b : a;
}

PyResult proc_min(const Value& a, const Value& b) {
  PY_TRY(smaller, value_lt(b, a));
  return smaller ? b : a;
}

// Pairs are appended without looking for an equal key, so the caller must pass distinct keys.
Value proc_dict(std::initializer_list<std::pair<std::string_view, Value>> pairs) {
  Value d = value_new_dict_with_room(pairs.size());
  for (const auto& [key, value] : pairs) d.dict().items.emplace_back(proc_str(key), value);
  return d;
}

PyResult proc_dict_items(const Value& d) { return call_method(d, "items", {}); }

PyResult proc_round_outputs(const Value& d) {
  // The pairs of d.items(), read straight from the dict (a value that is not a dict fails there).
  if (!d.is(ValueKind::Dict)) return proc_dict_items(d);
  std::vector<std::pair<Value, Value>> pairs;
  {
    // The borrow covers only the copying of the pairs; rounding then works on the copy, and the
    // source dict keeps its unrounded values.
    ReadBorrow borrow(d.dict());
    pairs = d.dict().items;
  }
  for (auto& [key, value] : pairs) {
    PY_TRY(rounded, proc_round12(value));
    value = std::move(rounded);
  }
  return value_new_dict(std::move(pairs));
}

// round_sig12 has its digit count built in, so changing OUTPUT_SIG_DIGITS alone must fail to
// compile.
static_assert(OUTPUT_SIG_DIGITS == 12, "round_sig12 rounds to 12 significant digits");

PyResult proc_round_outputs(Value&& d) {
  // In-place rounding needs a reference count of exactly 1; with another holder, that holder would
  // see its values change, so the copying form takes over.
  if (!d.is(ValueKind::Dict) || d.payload()->refs != 1) return proc_round_outputs(static_cast<const Value&>(d));
  {
    PyDict& dict = d.dict();
    // The inner block ends the write borrow before the dict is moved out to the caller.
    WriteBorrow borrow(dict.borrow);
    for (auto& [key, value] : dict.items) {
      if (value.is(ValueKind::Float)) {
        // proc_round12 of a float, in place.
        const double v = value.as_float();
        if (v == 0.0) {
          value = value_float(0.0);
        } else if (std::isfinite(v)) {
          value = value_float(round_sig12(v));
        }
        continue;
      }
      PY_TRY(rounded, proc_round12(value));
      value = std::move(rounded);
    }
  }
  return std::move(d);
}

PyResult proc_round12(const Value& x) {
  switch (x.kind()) {
    case ValueKind::None:
    case ValueKind::Bool:
    case ValueKind::Str:
    case ValueKind::SmallInt:
    case ValueKind::BigInt:
      return x;
    case ValueKind::Complex: {
      PY_TRY(re, proc_round12(value_float(x.complex_re())));
      PY_TRY(im, proc_round12(value_float(x.complex_im())));
      return proc_complex(re, im);
    }
    case ValueKind::List:
    // A tuple comes back as a list, at every depth: (0.5, (2, -0.0)) becomes [0.5, [2, 0.0]]. The
    // items are rounded in a separate vector, so x itself is not changed.
    case ValueKind::Tuple: {
      PY_TRY(items, value_iter(x));
      for (Value& item : items) {
        PY_TRY(rounded, proc_round12(item));
        item = std::move(rounded);
      }
      return value_new_list(std::move(items));
    }
    case ValueKind::Float: {
      // The rules below for a float: 0 (either sign) gives 0.0, a non-finite value stays, any
      // other value is float(format(x, ".12g")).
      const double v = x.as_float();
      if (v == 0.0) return value_float(0.0);
      if (!std::isfinite(v)) return x;
      // For example 0.1 + 0.2, held as 0.30000000000000004, becomes 0.3.
      return value_float(round_sig12(v));
    }
    default:
      break;
  }
  // Kinds without a case above are handled by runtime operations alone. Zero is tested first, and
  // a value that math.isfinite does not accept ends here with that error.
  if (value_eq(x, value_int(0))) return value_float(0.0);
  PY_TRY(finite, math_call("isfinite", x));
  if (!value_truthy(finite)) return x;
  PY_TRY(text, builtin_format(x, ".12g"));
  return builtin_float(text);
}

namespace {

struct Sqrt3Def {
  static constexpr const char* name = "SQRT3";
  static PyResult init() { return value_float(1.7320508075688772); }
};

}  // namespace

PyResult sqrt3_get() { return ModuleConstant<Sqrt3Def>::get(); }

PyResult proc_complex(const Value& re, const Value& im) {
  const Value parts[] = {re, im};
  return builtin_complex(parts);
}
