/*
 * Creates, frees, converts and iterates over the runtime's values, and builds the texts of its
 * errors. The constructors put a payload on the heap and hand it to a Value; when the last
 * reference goes, Value::release deletes it, or keeps a small dict in a per-thread pool from which
 * the dict constructors draw first. Conversions and iteration switch on the value's kind and
 * report failure through their result type. Lists, sets and dicts are read under a ReadBorrow,
 * held just long enough to test or copy what is needed.
 */
#include "py/value.h"

#include <unicode/uchar.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "py/bignum.h"
#include "py/hooks.h"
#include "pympf/mpf.h"
#include "text.h"

// Value::release deletes payloads of the various kinds through this base type.
Payload::~Payload() = default;

namespace {

// Dicts dropped on this thread, emptied but keeping their room, for the next dicts made here:
// every solve makes and drops a few. Bounded in number and in the room each keeps.
constexpr std::size_t POOLED_DICTS = 64, POOLED_DICT_ROOM = 32;

// Owns the dicts in `free`: those still there when the thread ends are deleted by the destructor.
struct DictPool {
  std::vector<PyDict*> free;
  ~DictPool();
};
thread_local bool dict_pool_gone = false;  // set once the thread's pool is destroyed
thread_local DictPool dict_pool;

DictPool::~DictPool() {
  // Set before the deletes, so that recycle_dict refuses from here on and cannot push into the
  // vector being walked or use it after its destruction.
  dict_pool_gone = true;
  for (PyDict* d : free) delete d;
}

// Keeps a dict whose last holder is gone; false when it is to be deleted instead.
bool recycle_dict(PyDict* d) noexcept {
  // Capacity is tested, not size, because a dict that was once large keeps its room after
  // clearing. The flag comes first, so a destroyed pool is not touched.
  if (dict_pool_gone || d->items.capacity() > POOLED_DICT_ROOM || dict_pool.free.size() >= POOLED_DICTS) return false;
  d->items.clear();  // may drop further dicts, which come back here
  // Dropping the items may have put nested dicts into the pool and filled it, so the bound is
  // tested again. On false the dict is already empty and the caller deletes it.
  if (dict_pool.free.size() >= POOLED_DICTS) return false;
  dict_pool.free.push_back(d);
  return true;
}

PyDict* fresh_dict() {
  if (dict_pool_gone || dict_pool.free.empty()) return new PyDict;
  PyDict* d = dict_pool.free.back();
  dict_pool.free.pop_back();
  // A pooled dict arrives with its count at 0, so the count is set to 1 for the Value about to
  // adopt it, and the borrow state is cleared.
  d->refs = 1;
  d->borrow = 0;
  return d;
}

}  // namespace

void Value::release() noexcept {
  if (--u_.p->refs != 0) return;
  // Dicts are offered to the pool first; once it accepts one, the pool owns it and the delete
  // below must not run.
  if (kind_ == ValueKind::Dict && recycle_dict(static_cast<PyDict*>(u_.p))) return;
  delete u_.p;
}

[[noreturn]] void py_fatal(const char* what) {
  std::fprintf(stderr, "internal error: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

const char* value_kind_name(ValueKind k) {
  // Indexed by the numeric value of ValueKind, so the order must follow the enum. "int" stands
  // twice, since small and big integers share one Python type name.
  static const char* const names[VALUE_KIND_COUNT] = {
      "NoneType", "bool", "int",      "int",        "float",    "complex", "Fraction", "str",  "list",
      "tuple",    "dict", "set",      "function",   "re.Pattern", "re.Match", "Expr",  "Poly", "mpf"};
  return names[static_cast<unsigned>(k)];
}

// ---------------------------------------------------------------------------------------------
// Errors

PyErr* py_err_box(PyErr&& e) { return new PyErr(std::move(e)); }

// Counterpart of py_err_box: a boxed error must be released here exactly once.
void py_err_unbox(PyErr* e) noexcept { delete e; }

PyErrBox zero_division_failure() { return PyErrBox{py_err_box(zero_division_error())}; }

PyErr unsupported_operand(std::string_view op) {
  std::string m = "unsupported operand for ";
  m.append(op);
  return PyErr{PyErrKind::Type, std::move(m)};
}

const char* py_err_kind_name(PyErrKind k) {
  switch (k) {
    case PyErrKind::Value: return "Value";
    case PyErrKind::ZeroDivision: return "ZeroDivision";
    case PyErrKind::Overflow: return "Overflow";
    case PyErrKind::Type: return "Type";
    case PyErrKind::Key: return "Key";
    case PyErrKind::Index: return "Index";
    case PyErrKind::Unsupported: return "Unsupported";
    case PyErrKind::Other: return "Other";
  }
  return "Other";
}

namespace {

// The three kinds excluded here are printed by error_kind_debug as a bare name, without a quoted
// message.
bool err_has_text(PyErrKind k) {
  return k != PyErrKind::ZeroDivision && k != PyErrKind::Overflow && k != PyErrKind::Index;
}

// Characters written as \u{hex} in the diagnostic literal: controls, format characters,
// separators other than the blank, surrogates, private-use and unassigned code points.
bool debug_escaped(char32_t c) {
  // ASCII is settled without asking ICU. This also lets the ordinary blank through, although its
  // category, U_SPACE_SEPARATOR, is escaped for other characters such as U+00A0.
  if (c < 0x20 || c == 0x7F) return true;
  if (c < 0x7F) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string error_kind_debug(const PyErr& err) {
  std::string out = py_err_kind_name(err.kind);
  if (!err_has_text(err.kind)) return out;
  out += "(\"";
  const std::string& m = err.message;
  std::size_t i = 0;
  while (i < m.size()) {
    unsigned char b = static_cast<unsigned char>(m[i]);
    // The length is read from the lead byte's high bits. A stray continuation byte counts as 1, so
    // the loop moves on even over malformed text.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the message is taken as a single byte, which keeps the
    // reads of m[i + 1] to m[i + 3] in bounds.
    if (i + len > m.size()) len = 1;
    char32_t c = b;
    // Joins the payload bits: "é" is C3 A9, so (0x03 << 6) | 0x29 = 0xE9. Masking with 0x3F also
    // removes the sign extension where char is signed.
    if (len == 2) c = ((b & 0x1Fu) << 6) | (m[i + 1] & 0x3F);
    if (len == 3) c = ((b & 0x0Fu) << 12) | ((m[i + 1] & 0x3Fu) << 6) | (m[i + 2] & 0x3F);
    if (len == 4) c = ((b & 0x07u) << 18) | ((m[i + 1] & 0x3Fu) << 12) | ((m[i + 2] & 0x3Fu) << 6) | (m[i + 3] & 0x3F);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (debug_escaped(c)) {
          char buf[16];
          // Four bytes carry 21 bits at most, so there are up to six hex digits and the ten
          // characters of the longest form fit in buf.
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.append(m, i, len);
        }
    }
    i += len;
  }
  out += "\")";
  return out;
}

// ---------------------------------------------------------------------------------------------
// Constructors

Value value_new_str(std::string_view bytes) { return Value::adopt(ValueKind::Str, new PyStr(std::string(bytes))); }
Value value_new_str_owned(std::string&& text) { return Value::adopt(ValueKind::Str, new PyStr(std::move(text))); }

Value value_new_list(std::vector<Value> items) {
  auto* p = new PyList;
  p->items = std::move(items);
  return Value::adopt(ValueKind::List, p);
}

Value value_new_tuple(std::vector<Value> items) {
  auto* p = new PyTuple;
  p->items = std::move(items);
  return Value::adopt(ValueKind::Tuple, p);
}

// Takes the pairs over in their order without looking for equal keys, so distinct keys are up to
// the caller.
Value value_new_dict(std::vector<std::pair<Value, Value>> pairs) {
  PyDict* p = fresh_dict();
  p->items = std::move(pairs);
  return Value::adopt(ValueKind::Dict, p);
}

Value value_new_dict_with_room(std::size_t n) {
  PyDict* p = fresh_dict();
  // Does nothing when a pooled dict already has enough room, which is what the pool saves.
  p->items.reserve(n);
  return Value::adopt(ValueKind::Dict, p);
}

// As the parameter's name says, the items must already be distinct; they are stored unchecked.
Value value_new_set(std::vector<Value> unique_items) {
  auto* p = new PySet;
  p->items = std::move(unique_items);
  return Value::adopt(ValueKind::Set, p);
}

Value value_new_float_list(std::span<const double> xs) {
  std::vector<Value> items;
  items.reserve(xs.size());
  for (double x : xs) items.push_back(value_float(x));
  return value_new_list(std::move(items));
}

Value value_new_callable(PyCallable* adopted) { return Value::adopt(ValueKind::Function, adopted); }

// ---------------------------------------------------------------------------------------------
// Truth value and conversions

bool value_truthy(const Value& v) {
  switch (v.kind()) {
    case ValueKind::None: return false;
    case ValueKind::Bool:
    case ValueKind::SmallInt: return v.as_int() != 0;
    // Relies on zero being held as a SmallInt; value_to_i64 likewise takes a BigInt to lie beyond
    // 64 bits.
    case ValueKind::BigInt: return true;
    // NaN compares unequal to zero and is therefore true.
    case ValueKind::Float: return v.as_float() != 0.0;
    case ValueKind::Complex: return v.complex_re() != 0.0 || v.complex_im() != 0.0;
    case ValueKind::Fraction: return value_fraction(v).get_num() != 0;
    case ValueKind::Str: return !v.str().empty();
    case ValueKind::List:
    case ValueKind::Set: {
      // Sets are read through list() too, here and in value_iter, so the two payloads must stay
      // interchangeable for this access.
      ReadBorrow b(v.list());
      return !v.list().items.empty();
    }
    case ValueKind::Tuple: return !v.tuple().items.empty();
    case ValueKind::Dict: {
      ReadBorrow b(v.dict());
      return !v.dict().items.empty();
    }
    case ValueKind::Expr:
    case ValueKind::Poly: return sym_truthy(v);
    case ValueKind::Mpf: {
      const MpFloat& m = value_mpf(v);
      // NaN and the infinities are true; is_zero decides only for ordinary numbers.
      return m.state() != MpFloat::State::Number || !m.is_zero();
    }
    case ValueKind::Function:
    case ValueKind::Pattern:
    case ValueKind::Match: return true;
  }
  return true;
}

PyRes<double> value_to_f64(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Bool:
    case ValueKind::SmallInt: return static_cast<double>(v.as_int());
    case ValueKind::Float: return v.as_float();
    case ValueKind::BigInt: {
      double d = mpz_to_f64(value_bigint(v));
      // An integer too large for a double, such as 10**400, comes back infinite and becomes an
      // Overflow error. A Float that is itself infinite passes through unchanged above.
      if (std::isinf(d)) return overflow_error();
      return d;
    }
    case ValueKind::Fraction: return rational_to_f64(value_fraction(v));
    case ValueKind::Mpf: return mpf_to_f64(value_mpf(v));
    case ValueKind::Expr: return sym_to_f64(v);
    default: return type_error("a number is required");
  }
}

PyRes<std::int64_t> value_to_i64(const Value& v) {
  if (v.is_small_int_like()) return v.as_int();
  if (v.is(ValueKind::BigInt)) return unsupported_error("an integer beyond 64 bits");
  return type_error("an integer is required");
}

std::optional<ComplexParts> value_to_complex_opt(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Complex: return ComplexParts{v.complex_re(), v.complex_im()};
    case ValueKind::Bool:
    case ValueKind::SmallInt:
    case ValueKind::BigInt:
    case ValueKind::Float:
    case ValueKind::Fraction:
    case ValueKind::Mpf:
    case ValueKind::Expr: {
      auto r = value_to_f64(v);
      // The reason for the failure is dropped: an integer too large for a double gives nullopt,
      // just like a value that is no number.
      if (!r.ok()) return std::nullopt;
      return ComplexParts{r.value(), 0.0};
    }
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// Iteration

namespace {

std::size_t utf8_len(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b >> 5) == 6) return 2;
  if ((b >> 4) == 14) return 3;
  if ((b >> 3) == 30) return 4;
  return 1;
}

}  // namespace

// Returns a snapshot: the items are copied into a new vector, so later changes to the container do
// not affect it. A dict yields its keys, a str its characters.
PyRes<std::vector<Value>> value_iter(const Value& v) {
  std::vector<Value> out;
  switch (v.kind()) {
    case ValueKind::Str: {
      std::string_view s = v.str();
      // The byte count is at least the character count and costs nothing to get, so characters are
      // counted only when the byte count does not fit.
      if (!seq_fits(s.size(), sizeof(Value)) && !seq_fits(utf8_char_count(s), sizeof(Value))) return memory_error();
      for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_len(static_cast<unsigned char>(s[i]));
        if (i + n > s.size()) n = s.size() - i;
        out.push_back(value_new_str(s.substr(i, n)));
        i += n;
      }
      return out;
    }
    case ValueKind::List:
    case ValueKind::Set: {
      ReadBorrow b(v.list());
      out = v.list().items;
      return out;
    }
    case ValueKind::Tuple: out = v.tuple().items; return out;
    case ValueKind::Dict: {
      ReadBorrow b(v.dict());
      out.reserve(v.dict().items.size());
      for (const auto& kv : v.dict().items) out.push_back(kv.first);
      return out;
    }
    default: return type_error("object is not iterable");
  }
}

ValueIter ValueIter::owned(std::vector<Value> items) {
  ValueIter it;
  it.items_ = std::move(items);
  return it;
}

ValueIter ValueIter::live_list(Value list) {
  ValueIter it;
  it.live_ = true;
  it.list_ = std::move(list);
  return it;
}

std::optional<Value> ValueIter::next() {
  if (!live_) {
    if (pos_ >= items_.size()) return std::nullopt;
    // Moves the item out, which is fine because pos_ only advances and no item is handed out
    // twice.
    return std::move(items_[pos_++]);
  }
  const PyList& l = list_.list();
  std::optional<Value> out;
  {
    // The borrow ends before the item is returned, so the loop body is free to change the list.
    ReadBorrow b(l);
    // The size is read anew on each call, so items appended during a loop are visited too, and a
    // list that shrinks ends the loop early.
    if (pos_ < l.items.size()) out = l.items[pos_];
  }
  ++pos_;
  return out;
}

PyRes<ValueIter> value_for_iter(const Value& v) {
  // Only lists are followed live. Other iterables are copied up front, so a dict changed inside
  // the loop still yields the keys it had at the start.
  if (v.is(ValueKind::List)) return ValueIter::live_list(v);
  PY_TRY(items, value_iter(v));
  return ValueIter::owned(std::move(items));
}

// ---------------------------------------------------------------------------------------------
// mpf to double: the top 53 mantissa bits rounded half to even (every discarded bit counted),
// then scaled by 2^(exponent - 53), which rounds once more in the subnormal range as a
// multiplication by a power of two does.

double mpf_to_f64(const MpFloat& m) {
  switch (m.state()) {
    case MpFloat::State::Nan: return std::nan("");
    case MpFloat::State::Inf: return m.negative() ? -HUGE_VAL : HUGE_VAL;
    case MpFloat::State::Number: break;
  }
  // Must come before the words are read: the top word below is taken to exist and to have its top
  // bit set, which zero cannot satisfy.
  if (m.is_zero()) return 0.0;
  std::span<const std::uint64_t> w = m.limbs();
  std::size_t k = w.size();
  // The top 64 bits (normalised: the top bit of the top word is set) and whether anything below
  // them is non-zero.
  std::uint64_t top = w[k - 1];
  // The lower words matter only for whether they hold a set bit, which tells an exact half from
  // slightly more.
  bool below = false;
  for (std::size_t i = 0; i + 1 < k; ++i) below = below || w[i] != 0;
  std::uint64_t mant = top >> 11;        // 53 bits
  std::uint64_t rest = top & 0x7FFu;     // 11 discarded bits of the top word
  bool round = (rest >> 10) & 1u;
  bool sticky = (rest & 0x3FFu) != 0 || below;
  // With rest = 0x400 and nothing below, the value lies exactly halfway: an odd mant goes up and
  // an even one stays. With rest = 0x401 it goes up either way.
  if (round && (sticky || (mant & 1u))) ++mant;  // may become 2^53: still exact in a double
  // The mantissa is read as a fraction in [1/2, 1), but mant is an integer 2^53 times larger. For
  // 1.0, mant is 2^52 and the exponent 1, giving 2^52 * 2^-52 = 1.
  std::int64_t e = m.exponent() - 53;
  // Keeps the exponent within int for ldexp without changing the result: at 4000 it is already
  // infinite and at -4000 already zero.
  if (e > 4000) e = 4000;
  if (e < -4000) e = -4000;
  double r = std::ldexp(static_cast<double>(mant), static_cast<int>(e));
  return m.negative() ? -r : r;
}
