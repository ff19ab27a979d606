/*
 * Decides ==, <, <=, "is" and "in" for dynamically typed values. Each operator picks a route from
 * the two kinds: machine numbers directly, big integers and fractions through exact rationals,
 * multi-precision floats through mpf_cmp, containers element by element. Equality turns a failed
 * exact conversion into false, while value_compare returns an error for it. Both recurse through
 * nested containers, and two per-thread stacks of payload pairs end that recursion when containers
 * hold themselves. The kind tests run in a fixed order, because one pair of operands can satisfy
 * several of them.
 */
#include "py/compare.h"

#include <algorithm>
#include <cmath>

#include "py/arith.h"
#include "py/bignum.h"
#include "py/hooks.h"
#include "pympf/mpf.h"

namespace {

// One bit per kind, so testing a value against a group of kinds is a single AND. Kind numbers must
// stay below 32.
constexpr std::uint32_t bit(ValueKind k) { return 1u << static_cast<unsigned>(k); }
constexpr std::uint32_t SMALL = bit(ValueKind::Bool) | bit(ValueKind::SmallInt);
constexpr std::uint32_t INTS_FLOAT = SMALL | bit(ValueKind::BigInt) | bit(ValueKind::Float);
constexpr std::uint32_t NUM_MPF = INTS_FLOAT | bit(ValueKind::Mpf);

bool in(const Value& v, std::uint32_t set) { return (bit(v.kind()) & set) != 0; }
bool either(const Value& a, const Value& b, ValueKind k) { return a.is(k) || b.is(k); }

// Pairs of containers being compared further up on this thread. Meeting a pair again means the
// containers hold themselves: == counts the pair as equal, the orderings refuse.
using PayloadPair = std::pair<const Payload*, const Payload*>;
// Equality and ordering need separate stacks: value_compare calls value_eq on elements, and with a
// shared stack a pair still being ordered would count as equal without a look at its contents.
thread_local std::vector<PayloadPair> t_eq_active;
thread_local std::vector<PayloadPair> t_cmp_active;

// Registers a pair of containers for the lifetime of a scope. Pairs are matched by payload address
// and in order, so (a, b) and (b, a) are different entries. Only the guard that pushed a pair pops
// it, and pop_back removes the right one because guards are locals that end in reverse order of
// creation.
struct PairGuard {
  std::vector<PayloadPair>& stack;
  bool again;
  PairGuard(std::vector<PayloadPair>& s, const Value& a, const Value& b) : stack(s) {
    PayloadPair p{a.payload(), b.payload()};
    again = std::find(stack.begin(), stack.end(), p) != stack.end();
    if (!again) stack.push_back(p);
  }
  ~PairGuard() {
    if (!again) stack.pop_back();
  }
};

bool items_eq(const std::vector<Value>& x, const std::vector<Value>& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!value_eq(x[i], y[i])) return false;
  }
  return true;
}

bool contains_eq(const std::vector<Value>& xs, const Value& item) {
  for (const Value& x : xs) {
    if (value_eq(x, item)) return true;
  }
  return false;
}

// NaN equals nothing, itself included, so a failed conversion makes the == in value_eq_general
// false.
double f64_or_nan(const Value& v) {
  auto r = value_to_f64(v);
  return r.ok() ? r.value() : NAN;
}

// A NaN on either side would fall through to Equal, so callers must rule it out first.
Ordering order_of(double x, double y) { return x < y ? Ordering::Less : x > y ? Ordering::Greater : Ordering::Equal; }

// One side of exact_compare: a rational, a NaN, or an error.
struct ExactSide {
  std::optional<Rational> q;
  bool nan = false;
};

// Floats are handled apart because NaN has no rational form and is only flagged. Infinities have
// none either; exact_compare answers for them before calling this.
PyRes<ExactSide> exact_side(const Value& v) {
  ExactSide s;
  if (v.is(ValueKind::Float)) {
    double x = v.as_float();
    if (std::isnan(x)) {
      s.nan = true;
      return s;
    }
    s.q = rational_from_f64(x);
    return s;
  }
  s.q = value_to_rational_opt(v);
  if (!s.q) return unsupported_operand("<");
  return s;
}

bool is_float_inf(const Value& v, bool positive) {
  return v.is(ValueKind::Float) && std::isinf(v.as_float()) && (v.as_float() > 0) == positive;
}

}  // namespace

// Scans t once for each element of s, so the cost grows with the product of the sizes. An empty s
// is a subset of any t.
bool set_is_subset(const Value& s, const Value& t) {
  const PyList& a = s.list();
  const PyList& b = t.list();
  ReadBorrow ra(a);
  ReadBorrow rb(b);
  for (const Value& x : a.items) {
    if (!contains_eq(b.items, x)) return false;
  }
  return true;
}

std::optional<Ordering> mpf_compare(const Value& a, const Value& b) {
  auto x = value_to_bigfloat(a);
  auto y = value_to_bigfloat(b);
  if (!x || !y) return std::nullopt;
  if (x->state() == MpFloat::State::Nan || y->state() == MpFloat::State::Nan) return std::nullopt;
  // The cast takes the number over unchanged, so it relies on mpf_cmp returning exactly -1, 0 or
  // 1.
  return static_cast<Ordering>(mpf_cmp(*x, *y));
}

PyRes<std::optional<Ordering>> exact_compare(const Value& x, const Value& y) {
  using R = std::optional<Ordering>;
  // An infinity is decided by its sign alone, without converting the other side: 10**400 against
  // inf is Less. Testing y before x is sound because one operand is a BigInt or a Fraction, so at
  // most one is infinite.
  if (is_float_inf(y, true)) return R(Ordering::Less);
  if (is_float_inf(y, false)) return R(Ordering::Greater);
  if (is_float_inf(x, true)) return R(Ordering::Greater);
  if (is_float_inf(x, false)) return R(Ordering::Less);
  PY_TRY(sx, exact_side(x));
  PY_TRY(sy, exact_side(y));
  if (sx.nan || sy.nan) return R();
  int c = cmp(*sx.q, *sy.q);
  return R(c < 0 ? Ordering::Less : c > 0 ? Ordering::Greater : Ordering::Equal);
}

bool value_eq_general(const Value& a, const Value& b) {
  ValueKind ka = a.kind(), kb = b.kind();
  // Common cases first.
  if (ka == ValueKind::Float && kb == ValueKind::Float) return a.as_float() == b.as_float();
  if (in(a, SMALL) && in(b, SMALL)) return a.as_int() == b.as_int();

  if (ka == ValueKind::None && kb == ValueKind::None) return true;
  if (ka == ValueKind::Str && kb == ValueKind::Str) return a.payload() == b.payload() || a.str() == b.str();
  if ((ka == ValueKind::List && kb == ValueKind::List) || (ka == ValueKind::Tuple && kb == ValueKind::Tuple)) {
    // Tuples are compared without a PairGuard, unlike the lists, sets and dicts below.
    if (ka == ValueKind::Tuple) return items_eq(a.tuple().items, b.tuple().items);
    PairGuard g(t_eq_active, a, b);
    if (g.again) return true;
    ReadBorrow ra(a.list());
    ReadBorrow rb(b.list());
    return items_eq(a.list().items, b.list().items);
  }
  if (ka == ValueKind::Set && kb == ValueKind::Set) {
    PairGuard g(t_eq_active, a, b);
    if (g.again) return true;
    ReadBorrow ra(a.set());
    ReadBorrow rb(b.set());
    const auto& x = a.set().items;
    const auto& y = b.set().items;
    // Members are distinct, so equal sizes plus every member of x found in y make the sets equal,
    // whatever the order of storage.
    if (x.size() != y.size()) return false;
    for (const Value& e : x) {
      if (!contains_eq(y, e)) return false;
    }
    return true;
  }
  if (ka == ValueKind::Poly && kb == ValueKind::Poly) return sym_eq(a, b);
  // An empty optional never equals Ordering::Equal, so a NaN or an operand that does not convert
  // gives false.
  if (either(a, b, ValueKind::Mpf)) return mpf_compare(a, b) == Ordering::Equal;
  // Must follow the test for two Polys: from here on a Poly meets another kind, and that is
  // unequal even if the other is an Expr.
  if (either(a, b, ValueKind::Poly)) return false;
  if (either(a, b, ValueKind::Expr)) return sym_eq(a, b);
  if (ka == ValueKind::Dict && kb == ValueKind::Dict) {
    PairGuard g(t_eq_active, a, b);
    if (g.again) return true;
    ReadBorrow ra(a.dict());
    ReadBorrow rb(b.dict());
    const auto& x = a.dict().items;
    const auto& y = b.dict().items;
    if (x.size() != y.size()) return false;
    // Pair order does not matter. Key and value must match in the same entry of y, so {1: 2}
    // differs from {2: 1}.
    for (const auto& p : x) {
      bool found = false;
      for (const auto& q : y) {
        if (value_eq(p.first, q.first) && value_eq(p.second, q.second)) {
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    return true;
  }
  if (either(a, b, ValueKind::Complex)) {
    auto x = value_to_complex_opt(a);
    auto y = value_to_complex_opt(b);
    // A real operand converts too, so 1 == 1+0j holds. If either side does not convert, the later
    // tests decide.
    if (x && y) return x->re == y->re && x->im == y->im;
  }
  if (either(a, b, ValueKind::BigInt) || either(a, b, ValueKind::Fraction)) {
    auto r = exact_compare(a, b);
    // An operand without a rational form, such as a string, makes exact_compare fail, which here
    // just means unequal.
    return r.ok() && r.value() == Ordering::Equal;
  }
  // Only a float paired with a bool or small int gets this far with both tests true; the other
  // number pairs returned above.
  if (in(a, NUM_MPF) && in(b, INTS_FLOAT)) return f64_or_nan(a) == f64_or_nan(b);
  return false;
}

PyRes<Ordering> value_compare(const Value& a, const Value& b) {
  if (in(a, SMALL) && in(b, SMALL)) {
    return a.as_int() < b.as_int() ? Ordering::Less : a.as_int() > b.as_int() ? Ordering::Greater : Ordering::Equal;
  }
  if (either(a, b, ValueKind::Mpf)) {
    auto o = mpf_compare(a, b);
    if (!o) return unsupported_error("nan or not a number");
    return *o;
  }
  // Orders through doubles and refuses NaN before order_of could report it as Equal.
  auto float_order = [&]() -> PyRes<Ordering> {
    PY_TRY(x, value_to_f64(a));
    PY_TRY(y, value_to_f64(b));
    if (std::isnan(x) || std::isnan(y)) return unsupported_error("nan");
    return order_of(x, y);
  };
  // Comes before the BigInt and Fraction test, so an Expr against either of them is ordered as
  // doubles, not exactly.
  if (either(a, b, ValueKind::Expr)) return float_order();
  if (either(a, b, ValueKind::BigInt) || either(a, b, ValueKind::Fraction)) {
    PY_TRY(o, exact_compare(a, b));
    if (!o) return unsupported_error("nan");
    return *o;
  }
  if (in(a, INTS_FLOAT) && in(b, INTS_FLOAT)) return float_order();
  if (a.is(ValueKind::Str) && b.is(ValueKind::Str)) {
    int c = a.str().compare(b.str());
    return c < 0 ? Ordering::Less : c > 0 ? Ordering::Greater : Ordering::Equal;
  }
  if ((a.is(ValueKind::List) && b.is(ValueKind::List)) || (a.is(ValueKind::Tuple) && b.is(ValueKind::Tuple))) {
    PairGuard g(t_cmp_active, a, b);
    // Reached by a = [a, 1] and b = [b, 2]: value_eq finds the first elements different because of
    // 1 and 2, so ordering them leads back to the pair (a, b).
    if (g.again) return unsupported_error("maximum recursion depth exceeded in comparison");
    PY_TRY(x, value_iter(a));
    PY_TRY(y, value_iter(b));
    std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      // The first unequal pair decides: [1, 2] is Less than [1, 3, 0] because 2 < 3. If the
      // shorter one runs out first, length decides, so [1] is Less than [1, 0].
      if (!value_eq(x[i], y[i])) return value_compare(x[i], y[i]);
    }
    return x.size() < y.size() ? Ordering::Less : x.size() > y.size() ? Ordering::Greater : Ordering::Equal;
  }
  return type_error("'<' not supported");
}

PyRes<bool> value_lt_general(const Value& a, const Value& b) {
  // Machine numbers arrive from value_lt only when its fast budget step declined, so the budget
  // check comes before any comparison.
  PY_TRY(ok, op_budget_check());
  (void)ok;
  // Answered here because value_compare refuses NaN, while the plain < gives false for it.
  if (a.is(ValueKind::Float) && b.is(ValueKind::Float)) return a.as_float() < b.as_float();
  // A proper subset. {1} and {2} are not ordered either way, so sets cannot go through
  // value_compare, which has to name one of three outcomes.
  if (a.is(ValueKind::Set) && b.is(ValueKind::Set)) return set_is_subset(a, b) && !set_is_subset(b, a);
  if (either(a, b, ValueKind::Set)) return unsupported_operand("<");
  if (either(a, b, ValueKind::Mpf)) return mpf_compare(a, b) == Ordering::Less;
  // Mixed int and float pairs also avoid the NaN error this way. A BigInt is left to
  // value_compare, which compares it exactly.
  if (in(a, INTS_FLOAT) && in(b, INTS_FLOAT) && either(a, b, ValueKind::Float) && !either(a, b, ValueKind::BigInt)) {
    return value_to_f64(a).value() < value_to_f64(b).value();
  }
  PY_TRY(o, value_compare(a, b));
  return o == Ordering::Less;
}

// Follows the steps of value_lt_general, but for sets one subset test is enough, since equal sets
// satisfy <=.
PyRes<bool> value_le_general(const Value& a, const Value& b) {
  PY_TRY(ok, op_budget_check());
  (void)ok;
  if (a.is(ValueKind::Float) && b.is(ValueKind::Float)) return a.as_float() <= b.as_float();
  if (a.is(ValueKind::Set) && b.is(ValueKind::Set)) return set_is_subset(a, b);
  if (either(a, b, ValueKind::Set)) return unsupported_operand("<=");
  if (in(a, NUM_MPF) && in(b, NUM_MPF) && (either(a, b, ValueKind::Float) || either(a, b, ValueKind::Mpf)) &&
      !either(a, b, ValueKind::BigInt)) {
    return value_to_f64(a).value() <= value_to_f64(b).value();
  }
  PY_TRY(o, value_compare(a, b));
  return o != Ordering::Greater;
}

bool value_is(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::None: return true;
    case ValueKind::Bool: return a.as_int() == b.as_int();
    // Follows CPython's cache of small integers: 256 is 256 holds, while two values of 257 are not
    // identical.
    case ValueKind::SmallInt: return a.as_int() == b.as_int() && a.as_int() >= -5 && a.as_int() <= 256;
    case ValueKind::Str:
    case ValueKind::List:
    case ValueKind::Tuple:
    case ValueKind::Dict:
    case ValueKind::Set: return a.payload() == b.payload();
    default: return false;
  }
}

PyRes<bool> value_contains(const Value& container, const Value& item) {
  if (container.is(ValueKind::Dict)) {
    const PyDict& d = container.dict();
    ReadBorrow r(d);
    for (const auto& kv : d.items) {
      if (value_eq(kv.first, item)) return true;
    }
    return false;
  }
  if (container.is(ValueKind::Str)) {
    if (!item.is(ValueKind::Str)) return type_error("a str is required");
    // Looks for a substring, not a single character, so the empty string is found in every string.
    return container.str().find(item.str()) != std::string_view::npos;
  }
  // Other kinds are searched by iterating them; an error from value_iter goes to the caller.
  PY_TRY(items, value_iter(container));
  return contains_eq(items, item);
}
