/*
 * Carries out calls, subscripts, attribute reads and the built-in functions on values. Errors are
 * returned, not thrown: PY_TRY hands a failure to the caller at once and otherwise binds the
 * result. Functions that take an iterable first collect it into a vector with value_iter and then
 * work on that copy. Direct access to a list, set or dict happens under a read or write borrow
 * held in a narrow scope. The subscript functions here are the fallback for the inline versions in
 * the header, which handle plain list and tuple positions.
 */
#include "py/builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "py/arith.h"
#include "py/bignum.h"
#include "py/compare.h"
#include "py/hooks.h"
#include "py/pymath.h"
#include "py/repr.h"
#include "pympf/mpf.h"
#include "text.h"

PyResult value_call(const Value& callee, std::span<const Value> args) {
  if (!callee.is(ValueKind::Function)) return type_error("object is not callable");
  return callee.callable().call(args);
}

PyRes<double> call_float_fn(const Value& f, double x) {
  if (!f.is(ValueKind::Function)) return type_error("object is not callable");
  Value arg = value_float(x);
  // The span views the local `arg`, so a single argument needs no vector.
  PY_TRY(r, value_call(f, std::span<const Value>(&arg, 1)));
  return value_to_f64(r);
}

std::string_view str_value_text(const Value& v) { return v.is(ValueKind::Str) ? v.str() : std::string_view(); }

namespace {

// The integer index rule: a position below `len`, or the error.
PyRes<std::size_t> index_position(const Value& index, std::size_t len) {
  std::int64_t i;
  if (index.is_small_int_like()) {
    i = index.as_int();
  } else if (index.is(ValueKind::BigInt)) {
    // A BigInt lies outside the 64-bit range by its own invariant, so it could not be a position
    // in any sequence.
    return unsupported_error("an integer beyond 64 bits");
  } else {
    return type_error("an integer is required");
  }
  // Negative positions count from the end: with length 3, -1 becomes 2. With -4 the sum is -1,
  // which turns into a huge unsigned number, so the one comparison below rejects both ends of the
  // range.
  if (i < 0) i += static_cast<std::int64_t>(len);
  if (static_cast<std::uint64_t>(i) >= len) return index_error();
  return static_cast<std::size_t>(i);
}

// Position of the first stored key equal to `key`, scanned under a read borrow.
std::optional<std::size_t> dict_find(const PyDict& d, const Value& key) {
  ReadBorrow r(d);
  for (std::size_t i = 0; i < d.items.size(); ++i) {
    // A linear scan with value_eq, without hashing: the cost of a lookup grows with the number of
    // keys.
    if (value_eq(d.items[i].first, key)) return i;
  }
  return std::nullopt;
}

}  // namespace

PyResult value_getitem_general(const Value& obj, const Value& index) {
  switch (obj.kind()) {
    case ValueKind::Str: {
      // Positions count characters, not UTF-8 bytes, so the whole string is decoded first; a
      // two-byte character takes up one position.
      std::vector<char32_t> chars = str_to_chars(obj.str());
      PY_TRY(pos, index_position(index, chars.size()));
      std::string s;
      append_utf8(s, chars[pos]);
      return value_new_str_owned(std::move(s));
    }
    case ValueKind::List: {
      const PyList& l = obj.list();
      ReadBorrow r(l);
      PY_TRY(pos, index_position(index, l.items.size()));
      return l.items[pos];
    }
    case ValueKind::Tuple: {
      const PyTuple& t = obj.tuple();
      PY_TRY(pos, index_position(index, t.items.size()));
      return t.items[pos];
    }
    case ValueKind::Dict: {
      const PyDict& d = obj.dict();
      auto pos = dict_find(d, index);
      if (!pos) return py_err(PyErrKind::Key, value_repr(index));
      // dict_find has already given up its borrow. Nothing between the two borrows can change the
      // dict, so the position is still right.
      ReadBorrow r(d);
      return d.items[*pos].second;
    }
    case ValueKind::Match: return match_getitem(obj, index);
    default: return type_error("object is not subscriptable");
  }
}

PyStatus value_setitem_general(const Value& obj, const Value& key, Value v) {
  if (obj.is(ValueKind::List)) {
    PyList& l = obj.list();
    // The length is read in a scope of its own, because the read borrow must end before the write
    // borrow below begins.
    std::size_t len;
    {
      ReadBorrow r(l);
      len = l.items.size();
    }
    PY_TRY(pos, index_position(key, len));
    Value old;
    {
      WriteBorrow w(l);
      old = std::move(l.items[pos]);
      l.items[pos] = std::move(v);
    }
    return PyOk{};  // `old` is dropped after the borrow ends
  }
  if (obj.is(ValueKind::Dict)) {
    // The keys are compared under a read borrow (a key may be a container holding this dict),
    // then the pair is written.
    PyDict& d = obj.dict();
    auto pos = dict_find(d, key);
    // Holds the replaced value until the write borrow has ended, since dropping it may destroy a
    // whole nest of other values.
    Value old;
    {
      WriteBorrow w(d);
      // Replacing keeps the stored key and its position; a new key goes to the end, so the dict
      // stays in insertion order.
      if (pos) {
        old = std::move(d.items[*pos].second);
        d.items[*pos].second = std::move(v);
      } else {
        d.items.emplace_back(key, std::move(v));
      }
    }
    return PyOk{};
  }
  return type_error("object does not support item assignment");
}

PyResult builtin_len(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Str: return value_int(static_cast<std::int64_t>(utf8_char_count(v.str())));
    case ValueKind::List:
    // A set is read through the same list payload as a list.
    case ValueKind::Set: {
      ReadBorrow r(v.list());
      return value_int(static_cast<std::int64_t>(v.list().items.size()));
    }
    case ValueKind::Tuple: return value_int(static_cast<std::int64_t>(v.tuple().items.size()));
    case ValueKind::Dict: {
      ReadBorrow r(v.dict());
      return value_int(static_cast<std::int64_t>(v.dict().items.size()));
    }
    default: return type_error("object has no len()");
  }
}

PyResult builtin_abs(const Value& v) {
  switch (v.kind()) {
    // Goes through value_int so that the result is an integer: abs(True) is 1.
    case ValueKind::Bool: return value_int(v.as_int());
    case ValueKind::SmallInt:
      // 2^63 is one more than the largest signed 64-bit integer, so negating INT64_MIN in place
      // would overflow; the result has to be a BigInt.
      if (v.as_int() == INT64_MIN) return bigint_to_value(-mpz_from_i64(INT64_MIN));
      return value_int(v.as_int() < 0 ? -v.as_int() : v.as_int());
    case ValueKind::BigInt: return bigint_to_value(abs(value_bigint(v)));
    case ValueKind::Float: return value_float(std::fabs(v.as_float()));
    case ValueKind::Complex: {
      PY_TRY(r, complex_abs(v.complex_re(), v.complex_im()));
      return value_float(r);
    }
    case ValueKind::Fraction: return fraction_box(abs(value_fraction(v)));
    case ValueKind::Mpf: return mpf_finish(mpf_abs(value_mpf(v)));
    default: return unsupported_operand("abs");
  }
}

PyRes<double> complex_abs(double re, double im) {
  // Tested before NaN, so an infinite part wins: the modulus of inf + nan j is inf.
  if (std::isinf(re) || std::isinf(im)) return HUGE_VAL;
  if (std::isnan(re) || std::isnan(im)) return static_cast<double>(NAN);
  double m[2] = {std::fabs(re), std::fabs(im)};
  const double max = std::max(m[0], m[1]);
  std::uint64_t bits;
  std::memcpy(&bits, &max, sizeof bits);
  const std::uint64_t biased = bits >> 52;  // max is not negative: no sign bit
  if (biased == 0 || biased >= 2045) {
    // Zero, subnormal, or at least 2^1022 (where the scale would be subnormal): the general norm.
    double r = vector_norm(m, max, false);
    if (std::isinf(r)) return overflow_error();
    return r;
  }
  // vector_norm's steps for two parts, its frexp and ldexp done on the exponent bits: max lies in
  // [2^(biased-1023), 2^(biased-1022)), so frexp gives e = biased - 1022, and the scale 2^-e is the
  // normal double with exponent field 2045 - biased.
  const std::uint64_t scale_bits = (2045 - biased) << 52;
  double scale;
  std::memcpy(&scale, &scale_bits, sizeof scale);
  // Starting at 1.0 keeps csum at least as large as each square added, which makes (csum - s) + hi
  // the exact rounding error of that addition. frac1 gathers what the squares lose, frac2 what the
  // additions lose, and the 1.0 is taken off again before the root.
  double csum = 1.0, frac1 = 0.0, frac2 = 0.0;
  for (double xi : m) {
    const double x = xi * scale;
    const double hi = x * x;
    // The fused multiply-add yields the part of x * x that rounding cut off from hi.
    const double lo = std::fma(x, x, -hi);
    const double s = csum + hi;
    const double t = (csum - s) + hi;
    csum = s;
    frac1 += lo;
    frac2 += t;
  }
  double h = std::sqrt(csum - 1.0 + (frac1 + frac2));
  // One correction step: h * h is subtracted from the sum with the same error tracking, and what
  // remains, divided by 2h, is added to h.
  const double hi = -h * h;
  const double lo = std::fma(-h, h, -hi);
  const double s = csum + hi;
  const double t = (csum - s) + hi;
  csum = s;
  frac1 += lo;
  frac2 += t;
  const double x = csum - 1.0 + (frac1 + frac2);
  h += x / (2.0 * h);
  // Dividing by a power of two brings the size back. max is below 2^1022 here, so the norm is
  // below 2^1022.5 and cannot overflow; that is why only the other branch tests for infinity.
  return h / scale;
}

// Both directions use value_lt with the operands exchanged. A candidate replaces the current best
// only when strictly better, so the first of several equal values is returned.
PyResult builtin_minmax(std::span<const Value> args, bool is_max) {
  if (args.size() == 2) {
    // Two candidates (the usual call): the steps of the loop below without a list of them.
    PY_TRY(better, is_max ? value_lt(args[0], args[1]) : value_lt(args[1], args[0]));
    return better ? args[1] : args[0];
  }
  std::vector<Value> cands;
  if (args.size() == 1) {
    PY_TRY(items, value_iter(args[0]));
    cands = std::move(items);
  } else if (args.size() >= 2) {
    cands = {args[0], args[1]};
  }
  if (cands.empty()) return value_error("min() arg is an empty sequence");
  std::size_t best = 0;
  for (std::size_t i = 1; i < cands.size(); ++i) {
    PY_TRY(better, is_max ? value_lt(cands[best], cands[i]) : value_lt(cands[i], cands[best]));
    if (better) best = i;
  }
  return std::move(cands[best]);
}

// The key function runs once per candidate, in order, and the best key so far is kept beside its
// index. Ties keep the earlier candidate: by length, "a", "bb", "cc" gives "bb". An empty iterable
// is reported before a key that is not callable.
PyResult builtin_minmax_key(const Value& iterable, const Value& key) {
  PY_TRY(cands, value_iter(iterable));
  if (cands.empty()) return value_error("min() arg is an empty sequence");
  if (!key.is(ValueKind::Function)) return type_error("object is not callable");
  std::size_t best = 0;
  PY_TRY(best_key, value_call(key, std::span<const Value>(&cands[0], 1)));
  for (std::size_t i = 1; i < cands.size(); ++i) {
    PY_TRY(k, value_call(key, std::span<const Value>(&cands[i], 1)));
    PY_TRY(better, value_lt(best_key, k));
    if (better) {
      best = i;
      best_key = std::move(k);
    }
  }
  return std::move(cands[best]);
}

namespace {

// One bit per kind makes a set of kinds a single word; this needs every enumerator value to be
// below 32.
constexpr std::uint32_t bit(ValueKind k) { return 1u << static_cast<unsigned>(k); }
constexpr std::uint32_t INTS = bit(ValueKind::Bool) | bit(ValueKind::SmallInt) | bit(ValueKind::BigInt);
// Kinds that sum() may add up as doubles. Fraction and Complex are left out, as a double would
// lose exactness or the imaginary part.
constexpr std::uint32_t FLOAT_PHASE = INTS | bit(ValueKind::Float) | bit(ValueKind::Mpf);
bool in(const Value& v, std::uint32_t set) { return (bit(v.kind()) & set) != 0; }

}  // namespace

// Works in up to three phases. Leading integers are added exactly; if everything left can be
// treated as a float, the rest goes through a compensated sum; otherwise value_add is applied from
// left to right. For [1, 2, 0.5, 0.25] the integers give 3, which then starts the float phase and
// ends at 3.75.
PyResult builtin_sum(const Value& iterable, std::optional<Value> start) {
  Value acc = start ? std::move(*start) : value_int(0);
  PY_TRY(items, value_iter(iterable));
  std::size_t i = 0;
  while (i < items.size() && (acc.is(ValueKind::SmallInt) || acc.is(ValueKind::BigInt)) && in(items[i], INTS)) {
    PY_TRY(r, value_add(acc, items[i]));
    acc = std::move(r);
    ++i;
  }
  // Nothing is left to add, so an integer total stays an integer; an empty iterable returns the
  // start value as it came.
  if (i == items.size()) return acc;
  // Decided once for the whole remainder: a single Fraction anywhere in it sends every remaining
  // item through value_add.
  bool float_phase = in(acc, FLOAT_PHASE) &&
                     std::all_of(items.begin() + static_cast<std::ptrdiff_t>(i), items.end(),
                                 [](const Value& v) { return in(v, FLOAT_PHASE); });
  if (float_phase) {
    PY_TRY(s0, value_to_f64(acc));
    // The compensation recovers low digits that plain addition drops: 1e16, 1.0, -1e16 gives 1.0,
    // where a plain running sum gives 0.0.
    CompensatedSum sum{s0, 0.0};
    for (; i < items.size(); ++i) {
      PY_TRY(x, value_to_f64(items[i]));
      sum.add(x);
    }
    return value_float(sum.result());
  }
  for (; i < items.size(); ++i) {
    PY_TRY(r, value_add(acc, items[i]));
    acc = std::move(r);
  }
  return acc;
}

// Compares each value with those already kept, so it needs equality but no hash. With n distinct
// values that is about n²/2 comparisons.
std::vector<Value> dedupe_values(std::vector<Value> values) {
  std::vector<Value> kept;
  kept.reserve(values.size());
  for (Value& v : values) {
    bool dup = false;
    for (const Value& k : kept) {
      if (value_eq(k, v)) {
        dup = true;
        break;
      }
    }
    if (!dup) kept.push_back(std::move(v));
  }
  return kept;
}

PyResult set_from_iterable(const Value& iterable) {
  PY_TRY(items, value_iter(iterable));
  return value_new_set(dedupe_values(std::move(items)));
}

// Every iterable is read to its end before any row is built, so an error in a later one fails the
// call even if an earlier one is empty. The rows stop at the shortest.
PyResult builtin_zip(std::span<const Value> iterables) {
  std::vector<std::vector<Value>> cols;
  cols.reserve(iterables.size());
  std::size_t n = SIZE_MAX;
  for (const Value& it : iterables) {
    PY_TRY(items, value_iter(it));
    n = std::min(n, items.size());
    cols.push_back(std::move(items));
  }
  // With no iterables n would still be SIZE_MAX, and the reserve below would ask for that many
  // elements.
  if (cols.empty()) n = 0;
  std::vector<Value> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Value> row;
    row.reserve(cols.size());
    for (auto& c : cols) row.push_back(c[i]);
    out.push_back(value_new_tuple(std::move(row)));
  }
  return value_new_list(std::move(out));
}

PyResult builtin_enumerate(const Value& iterable) {
  PY_TRY(items, value_iter(iterable));
  std::vector<Value> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    out.push_back(value_new_tuple({value_int(static_cast<std::int64_t>(i)), std::move(items[i])}));
  }
  return value_new_list(std::move(out));
}

// Like zip and enumerate here, returns a finished list rather than a lazy iterator.
PyResult builtin_reversed(const Value& iterable) {
  PY_TRY(items, value_iter(iterable));
  std::reverse(items.begin(), items.end());
  return value_new_list(std::move(items));
}

// Entries are applied in order, first the source and then `pairs`, so a later value for an equal
// key wins while the key keeps its first position. Any failure drops the partly built dict.
PyResult builtin_dict(const Value& source, std::vector<std::pair<Value, Value>> pairs) {
  Value d = value_new_dict({});
  if (source.is(ValueKind::Dict)) {
    // The pairs are copied out so that the source is no longer borrowed while the new dict is
    // filled.
    std::vector<std::pair<Value, Value>> src;
    {
      ReadBorrow r(source.dict());
      src = source.dict().items;
    }
    for (auto& kv : src) {
      PY_TRY(ok, value_setitem(d, kv.first, std::move(kv.second)));
      (void)ok;
    }
  } else {
    PY_TRY(items, value_iter(source));
    for (const Value& item : items) {
      PY_TRY(kv, value_iter(item));
      // An item may be any iterable of exactly two elements, so the string "ab" supplies key "a"
      // and value "b".
      if (kv.size() != 2) return value_error("dictionary update sequence element has the wrong length");
      PY_TRY(ok, value_setitem(d, kv[0], std::move(kv[1])));
      (void)ok;
    }
  }
  for (auto& kv : pairs) {
    PY_TRY(ok, value_setitem(d, kv.first, std::move(kv.second)));
    (void)ok;
  }
  return d;
}

PyResult value_slice_from(const Value& seq, std::int64_t start) {
  PY_TRY(items, value_iter(seq));
  std::int64_t n = static_cast<std::int64_t>(items.size());
  std::int64_t a = start;
  // Out-of-range starts are clamped, not refused. With n = 5, -2 becomes 3, -9 becomes -4 and then
  // 0, and 8 becomes 5, which leaves an empty tail.
  if (a < 0) a += n;
  if (a < 0) a = 0;
  if (a > n) a = n;
  std::vector<Value> tail(std::make_move_iterator(items.begin() + a), std::make_move_iterator(items.end()));
  // Iterating a string gives one-character strings, so the tail is joined again into one.
  if (seq.is(ValueKind::Str)) {
    std::string s;
    for (const Value& c : tail) s.append(str_value_text(c));
    return value_new_str_owned(std::move(s));
  }
  if (seq.is(ValueKind::Tuple)) return value_new_tuple(std::move(tail));
  return value_new_list(std::move(tail));
}

// A Bool gives an integer, so True.real is 1; the other real kinds accepted here are returned
// unchanged.
PyResult attr_real(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Bool: return value_int(v.as_int());
    case ValueKind::SmallInt:
    case ValueKind::BigInt:
    case ValueKind::Float: return v;
    case ValueKind::Complex: return value_float(v.complex_re());
    default: return type_error("object has no attribute 'real'");
  }
}

PyResult attr_imag(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Bool:
    case ValueKind::SmallInt:
    case ValueKind::BigInt: return value_int(0);
    case ValueKind::Float: return value_float(0.0);
    case ValueKind::Complex: return value_float(v.complex_im());
    default: return type_error("object has no attribute 'imag'");
  }
}

PyResult builtin_complex(std::span<const Value> args) {
  if (args.size() == 1) {
    auto c = value_to_complex_opt(args[0]);
    if (!c) return unsupported_operand("complex");
    return value_complex(c->re, c->im);
  }
  if (args.size() != 2) return unsupported_operand("complex");
  auto re = value_to_complex_opt(args[0]);
  auto im = value_to_complex_opt(args[1]);
  if (!re || !im) return unsupported_operand("complex");
  double r = re->re, i = im->re;
  // The result is a + b·j. For a = 1+2j and b = 3+4j that is (1 - 4) + (2 + 3)j = -3+5j. The cross
  // terms are applied only for Complex arguments, because adding a 0.0 would turn an imaginary
  // part of -0.0 into 0.0.
  if (args[1].is(ValueKind::Complex)) r = r - im->im;
  if (args[0].is(ValueKind::Complex)) i = i + re->im;
  return value_complex(r, i);
}

// Callability is tested only once there is an element to map, so a non-function over an empty
// sequence gives no error. The callee is held by reference and must outlive the iterator.
std::optional<Value> MapCall::next(std::optional<PyErr>& error) {
  if (done_ || pos_ >= values_.size()) return std::nullopt;
  if (!f_.is(ValueKind::Function)) {
    error = type_error("object is not callable");
    done_ = true;
    return std::nullopt;
  }
  // The position advances before the call; the one-element span views the caller's storage without
  // a copy.
  PyResult r = value_call(f_, values_.subspan(pos_++, 1));
  if (!r.ok()) {
    error = std::move(r).error();
    done_ = true;
    return std::nullopt;
  }
  return std::move(r).value();
}

PyResult map_call(const Value& f, std::span<const Value> values) {
  MapCall it(f, values);
  std::optional<PyErr> error;
  std::vector<Value> out;
  while (auto v = it.next(error)) out.push_back(std::move(*v));
  // One failed call discards the results gathered before it.
  if (error) return std::move(*error);
  return value_new_list(std::move(out));
}
