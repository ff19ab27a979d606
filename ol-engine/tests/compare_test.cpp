/*
 * Checks how two Values compare: equality, identity, ordering, membership, and the exact
 * comparison of big integers and fractions with floats. Most tests make their calls while a table
 * is being built and check the results in a loop afterwards. Equality and identity answer with a
 * plain bool, but ordering and membership can fail, so their results are encoded as short texts:
 * b1, b0, or E with the kind of error and its message. Two tests set up something that they must
 * also undo: an armed work budget, and containers that hold themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "py/arith.h"
#include "py/bignum.h"
#include "py/compare.h"
#include "py/repr.h"
#include "value_codec.h"

namespace {

Value str(const char* s) { return value_new_str(s); }
Value list(std::vector<Value> v) { return value_new_list(std::move(v)); }
Value set(std::vector<Value> v) { return value_new_set(std::move(v)); }
Value frac(long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); }
// Shifts an mpz_class and not a built-in integer, so exponents such as 64 and 70 do not overflow.
Value big_pow2(unsigned e) { return bigint_to_value(mpz_class(1) << e); }
Value fn() {
  return value_new_function([](std::span<const Value>) -> PyResult { return value_none(); });
}

TEST(Compare, Equality) {
  struct Case {
    Value a, b;
    bool want;
  };
  // Numbers are equal across kinds, and sets and dicts regardless of their order, but a list does
  // not equal a tuple. Fraction 1/3 differs from the double 1.0 / 3.0, which is only the double
  // nearest to a third. An integer within 64 bits is rounded to a double first, so 2^53 + 1 equals
  // 2^53, while the big 2^64 + 1 is compared exactly and differs from 2^64.
  const Case cases[] = {
      {value_int(1), value_float(1.0), true},
      {value_bool(true), value_int(1), true},
      {value_int(1), str("1"), false},
      {value_float(NAN), value_float(NAN), false},
      {value_complex(1, 0), value_int(1), true},
      {frac(1, 2), value_float(0.5), true},
      {frac(1, 3), value_float(1.0 / 3.0), false},
      {value_int((1ll << 53) + 1), value_float(9007199254740992.0), true},  // the int is rounded first
      {big_pow2(64), value_float(18446744073709551616.0), true},
      {bigint_to_value((mpz_class(1) << 64) + 1), value_float(18446744073709551616.0), false},
      {list({value_int(1), value_int(2)}), value_new_tuple({value_int(1), value_int(2)}), false},
      {set({value_int(1), value_int(2)}), set({value_int(2), value_int(1)}), true},
      {value_new_dict({{str("a"), value_int(1)}, {str("b"), value_int(2)}}),
       value_new_dict({{str("b"), value_int(2)}, {str("a"), value_int(1)}}), true},
      {value_new_dict({{str("a"), value_int(1)}}), value_new_dict({{str("a"), value_int(2)}}), false},
      {value_none(), value_none(), true},
      {value_none(), value_int(0), false},
      {str("abc"), str("abc"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(value_eq(c.a, c.b), c.want) << value_repr(c.a) << " == " << value_repr(c.b);
  Value f = fn();
  // Both sides are the same Value, and still a function is neither equal nor identical to itself.
  EXPECT_FALSE(value_eq(f, f));
  EXPECT_FALSE(value_is(f, f));
}

TEST(Compare, Identity) {
  Value l = list({});
  // The copy refers to the same list, so the two are identical, whereas two separate calls of
  // list({}) make two lists.
  Value l2 = l;
  struct Case {
    Value a, b;
    bool want;
  };
  // Integers from -5 to 256 count as identical when equal, as with CPython's cached small
  // integers. 256 and -5 sit on the edges of that range, 257 and -6 just outside it.
  const Case cases[] = {
      {value_int(256), value_int(256), true},  {value_int(257), value_int(257), false},
      {value_int(-5), value_int(-5), true},    {value_int(-6), value_int(-6), false},
      {value_float(1.0), value_float(1.0), false}, {l, l2, true},
      {list({}), list({}), false},             {value_none(), value_none(), true},
      {value_bool(true), value_bool(true), true}, {value_bool(true), value_int(1), false},
      {big_pow2(70), big_pow2(70), false},
  };
  for (const auto& c : cases) EXPECT_EQ(value_is(c.a, c.b), c.want) << value_repr(c.a);
}

TEST(Compare, Orderings) {
  struct Case {
    const char* what;
    PyRes<bool> got;
    const char* want;
  };
  // Sequences are decided by the first unequal pair: in [1, 'a'] < [1, 2] the ones are equal, so
  // 'a' meets 2 and the error comes from there. If one list is the start of the other, the shorter
  // is less. For sets, < asks for a proper subset, so {1} < {1} is false and {1} <= {1} true. The
  // double 1.0 / 3.0 is 6004799503160661 / 2^54; three times its numerator is 2^54 - 1, so it lies
  // just below a third.
  const Case cases[] = {
      {"1 < 2.5", value_lt(value_int(1), value_float(2.5)), "b1"},
      {"nan < 1", value_lt(value_float(NAN), value_int(1)), "b0"},
      {"2^70 < nan", value_lt(big_pow2(70), value_float(NAN)), "EUnsupported:nan"},
      {"'a' < 'b'", value_lt(str("a"), str("b")), "b1"},
      {"'ab' < 'a'", value_lt(str("ab"), str("a")), "b0"},
      {"[1, 2] < [1, 3]", value_lt(list({value_int(1), value_int(2)}), list({value_int(1), value_int(3)})), "b1"},
      {"[1] < [1, 0]", value_lt(list({value_int(1)}), list({value_int(1), value_int(0)})), "b1"},
      {"[1, 'a'] < [1, 2]", value_lt(list({value_int(1), str("a")}), list({value_int(1), value_int(2)})), "EType:'<' not supported"},
      {"(1,) < [1]", value_lt(value_new_tuple({value_int(1)}), list({value_int(1)})), "EType:'<' not supported"},
      {"complex < 2", value_lt(value_complex(1, 0), value_int(2)), "EType:'<' not supported"},
      {"None <= None", value_le(value_none(), value_none()), "EType:'<' not supported"},
      {"{1} < {1, 2}", value_lt(set({value_int(1)}), set({value_int(1), value_int(2)})), "b1"},
      {"{1} < {1}", value_lt(set({value_int(1)}), set({value_int(1)})), "b0"},
      {"{1} <= {1}", value_le(set({value_int(1)}), set({value_int(1)})), "b1"},
      {"{1} < [1]", value_lt(set({value_int(1)}), list({value_int(1)})), "EType:unsupported operand for <"},
      {"[1] <= {1}", value_le(list({value_int(1)}), set({value_int(1)})), "EType:unsupported operand for <="},
      {"Fraction(1,2) <= 'a'", value_le(frac(1, 2), str("a")), "EType:unsupported operand for <"},
      {"1/3 < Fraction(1,3)", value_lt(value_float(1.0 / 3.0), frac(1, 3)), "b1"},
      {"2^53+1 <= 2.0^53", value_le(value_int((1ll << 53) + 1), value_float(9007199254740992.0)), "b1"},
      {"2^64+1 <= 2.0^64", value_le(bigint_to_value((mpz_class(1) << 64) + 1), value_float(18446744073709551616.0)), "b0"},
      {"-inf < Fraction", value_lt(value_float(-HUGE_VAL), frac(1, 2)), "b1"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::encode(c.got), c.want) << c.what;
}

TEST(Compare, Membership) {
  struct Case {
    const char* what;
    PyRes<bool> got;
    const char* want;
  };
  Value d = value_new_dict({{str("a"), value_int(1)}});
  // A str looks for a substring and accepts nothing but a str, a dict looks among its keys, and a
  // list or tuple compares by equality, so 1.0 is found in [1].
  const Case cases[] = {
      {"'bc' in 'abc'", value_contains(str("abc"), str("bc")), "b1"},
      {"'' in 'abc'", value_contains(str("abc"), str("")), "b1"},
      {"1 in 'abc'", value_contains(str("abc"), value_int(1)), "EType:a str is required"},
      {"'a' in dict", value_contains(d, str("a")), "b1"},
      {"1 in dict", value_contains(d, value_int(1)), "b0"},
      {"1 in 5", value_contains(value_int(5), value_int(1)), "EType:object is not iterable"},
      {"1.0 in [1]", value_contains(list({value_int(1)}), value_float(1.0)), "b1"},
      {"2 in (1,)", value_contains(value_new_tuple({value_int(1)}), value_int(2)), "b0"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::encode(c.got), c.want) << c.what;
}

TEST(Compare, EqualityAnswersWhenTheBudgetIsSpent) {
  // One unit is enough for the first ordering; the two that follow find the budget spent. value_eq
  // returns a bool and has no way to report an error, so it has to answer all the same.
  op_budget_arm(1);
  ASSERT_TRUE(value_lt(value_int(1), value_int(2)).ok());
  EXPECT_EQ(value_lt(value_int(1), value_int(2)).error().message, "work limit");
  EXPECT_EQ(value_le(value_int(1), value_int(2)).error().message, "work limit");
  EXPECT_TRUE(value_eq(value_int(1), value_int(1)));
  // The budget is not tied to this scope. Left armed, it would still be in force for comparisons
  // made after this test.
  op_budget_disarm();
}

TEST(Compare, SelfContainingContainersCompareWithoutRecursingForever) {
  Value a = list({value_int(1)});
  // The list now holds 1 and then itself, since the copied Value refers to the same list and is
  // not a snapshot.
  a.list().items.push_back(a);
  Value b = list({value_int(1)});
  b.list().items.push_back(b);
  EXPECT_TRUE(value_eq(a, b));   // the inner pair is already being compared: equal
  EXPECT_TRUE(value_eq(a, a));
  Value c = list({value_int(2)});
  c.list().items.push_back(c);
  // Decided by the first elements, 1 against 2, before the inner lists are reached.
  EXPECT_FALSE(value_eq(a, c));
  Value d1 = value_new_dict({});
  d1.dict().items.emplace_back(str("k"), d1);
  Value d2 = value_new_dict({});
  d2.dict().items.emplace_back(str("k"), d2);
  EXPECT_TRUE(value_eq(d1, d2));
  // Ordering two such lists cannot decide and says so instead of recursing.
  Value x = list({});
  // Here the list comes first and the number second, so the comparison meets the inner pair before
  // 1 and 2 could decide it.
  x.list().items = {x, value_int(1)};
  Value y = list({});
  y.list().items = {y, value_int(2)};
  auto r = value_lt(x, y);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PyErrKind::Unsupported);
  EXPECT_EQ(r.error().message, "maximum recursion depth exceeded in comparison");
  // A list inside itself is found by membership.
  EXPECT_TRUE(value_contains(a, a).value());
  // Takes away the references by which the containers hold themselves, which reference counting
  // alone could not release.
  for (Value* v : {&a, &b, &c, &x, &y}) v->list().items.clear();
  d1.dict().items.clear();
  d2.dict().items.clear();
}

TEST(Compare, BigIntAndFractionAgainstFloatsAreExact) {
  struct Case {
    Value x, y;
    // An empty optional means that there is no order, as with a NaN. That is a successful answer
    // and not an error, so r.ok() holds for it as well.
    std::optional<Ordering> want;
  };
  // 0x1p70 is 2^70 exactly, so the big integer and the double are equal without rounding. Infinity
  // lies beyond every finite big integer.
  const Case cases[] = {
      {big_pow2(70), value_float(HUGE_VAL), Ordering::Less},
      {value_float(-HUGE_VAL), big_pow2(70), Ordering::Less},
      {frac(1, 2), value_float(0.5), Ordering::Equal},
      {frac(1, 3), value_float(NAN), std::nullopt},
      {big_pow2(70), value_float(0x1p70), Ordering::Equal},
  };
  for (const auto& c : cases) {
    auto r = exact_compare(c.x, c.y);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), c.want) << value_repr(c.x) << " vs " << value_repr(c.y);
  }
  EXPECT_EQ(exact_compare(str("a"), big_pow2(70)).error().message, "unsupported operand for <");
  // A NaN on the left: the right side is still checked for an error first.
  EXPECT_EQ(exact_compare(value_float(NAN), str("a")).error().message, "unsupported operand for <");
}

}  // namespace
