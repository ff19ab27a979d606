/*
 * Checks the built-in functions of the interpreter against exact texts. A test builds values with
 * the short helpers, calls the built-ins directly and passes the results to check, which turns
 * each into its repr or, for a failure, the debug form of its error, and compares that with the
 * expected text. Values that would be tedious to inspect by hand, and the precise error kind, are
 * thus covered by one string comparison. Mutation, cycles and call counts are tested outside these
 * tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "py/arith.h"
#include "py/bignum.h"
#include "py/builtins.h"
#include "py/repr.h"
#include "value_codec.h"

namespace {

Value str(const char* s) { return value_new_str(s); }
Value list(std::vector<Value> v) { return value_new_list(std::move(v)); }
Value tup(std::vector<Value> v) { return value_new_tuple(std::move(v)); }
Value i(std::int64_t n) { return value_int(n); }
Value f(double x) { return value_float(x); }

// repr of a success, or the diagnostic form of the error.
std::string show(const PyResult& r) { return r.ok() ? value_repr(r.value()) : error_kind_debug(r.error()); }

// got holds a finished result: all calls of a table run while the table is being built, before the
// first comparison, so cases must not depend on one another's side effects.
struct Case {
  const char* what;
  PyResult got;
  const char* want;
};

void check(std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(show(c.got), c.want) << c.what;
}

TEST(Builtins, CallAndSubscript) {
  // Five characters in six bytes, as é takes two. Indexing counts characters: -4 becomes 1 and
  // gives the whole é, while 5 and -6 are just out of range.
  Value hello = str("h\xc3\xa9llo");
  Value d = value_new_dict({{i(1), str("one")}, {str("a"), i(2)}});
  // Reads a[0] without looking at the count, so it has to be called with at least one argument.
  Value add1 = value_new_function([](std::span<const Value> a) -> PyResult { return value_add(a[0], value_int(1)); });
  Value args[] = {i(41)};
  // A bool works as an index (True is 1), a float doesn't, and an integer beyond 64 bits gets an
  // error of its own instead of Index. Dict lookup goes by equality, so 1.0 finds the key 1.
  check({
      {"f(41)", value_call(add1, args), "42"},
      {"5(41)", value_call(i(5), args), "Type(\"object is not callable\")"},
      {"hello[-4]", value_getitem(hello, i(-4)), "'\xc3\xa9'"},
      {"hello[5]", value_getitem(hello, i(5)), "Index"},
      {"hello[-6]", value_getitem(hello, i(-6)), "Index"},
      {"[1,2][True]", value_getitem(list({i(1), i(2)}), value_bool(true)), "2"},
      {"[1,2][1.0]", value_getitem(list({i(1), i(2)}), f(1.0)), "Type(\"an integer is required\")"},
      {"[1,2][2^70]", value_getitem(list({i(1), i(2)}), bigint_to_value(mpz_class(1) << 70)),
       "Unsupported(\"an integer beyond 64 bits\")"},
      {"(1,2)[-1]", value_getitem(tup({i(1), i(2)}), i(-1)), "2"},
      {"d['a']", value_getitem(d, str("a")), "2"},
      {"d[1.0]", value_getitem(d, f(1.0)), "'one'"},
      {"d['b']", value_getitem(d, str("b")), "Key(\"'b'\")"},
      {"5[0]", value_getitem(i(5), i(0)), "Type(\"object is not subscriptable\")"},
  });
}

TEST(Builtins, ItemAssignment) {
  Value d = value_new_dict({{i(1), str("one")}, {str("a"), i(2)}});
  ASSERT_TRUE(value_setitem(d, f(1.0), str("uno")).ok());  // equal key: value replaced, key and position kept
  ASSERT_TRUE(value_setitem(d, str("z"), i(26)).ok());
  EXPECT_EQ(value_repr(d), "{1: 'uno', 'a': 2, 'z': 26}");
  Value l = list({i(1), i(2)});
  ASSERT_TRUE(value_setitem(l, i(-1), str("x")).ok());
  EXPECT_EQ(value_repr(l), "[1, 'x']");
  // An index equal to the length is an error: assignment never grows a list, and the failed call
  // leaves it as it was.
  EXPECT_EQ(value_setitem(l, i(2), i(0)).error().kind, PyErrKind::Index);
  EXPECT_EQ(value_repr(l), "[1, 'x']");
  EXPECT_EQ(value_setitem(tup({i(1)}), i(0), i(0)).error().message, "object does not support item assignment");
  EXPECT_EQ(value_setitem(str("a"), i(0), i(0)).error().message, "object does not support item assignment");
  // A dict used as a key of itself: the keys are compared before the dict is written.
  Value self = value_new_dict({});
  ASSERT_TRUE(value_setitem(self, self, i(1)).ok());
  ASSERT_TRUE(value_setitem(self, self, i(2)).ok());
  EXPECT_EQ(value_repr(self), "{{...}: 2}");
  // Removes the dict's reference to itself before the test ends.
  self.dict().items.clear();
}

TEST(Builtins, LenAbsAttributesComplex) {
  // The absolute value of INT64_MIN doesn't fit in 64 bits and has to become a big integer. A
  // complex value with an infinite part gives inf even beside a NaN, while 1.5e308 in both parts
  // gives about 2.1e308, above the largest double, and is reported as overflow.
  check({
      {"len('h\xc3\xa9')", builtin_len(str("h\xc3\xa9")), "2"},
      {"len({})", builtin_len(value_new_dict({})), "0"},
      {"len(5)", builtin_len(i(5)), "Type(\"object has no len()\")"},
      {"abs(-2^63)", builtin_abs(i(INT64_MIN)), "9223372036854775808"},
      {"abs(-2^70)", builtin_abs(bigint_to_value(-(mpz_class(1) << 70))), "1180591620717411303424"},
      {"abs(True)", builtin_abs(value_bool(true)), "1"},
      {"abs(-0.0)", builtin_abs(f(-0.0)), "0.0"},
      {"abs(3+4j)", builtin_abs(value_complex(3, 4)), "5.0"},
      {"abs(inf+nanj)", builtin_abs(value_complex(HUGE_VAL, NAN)), "inf"},
      {"abs(1.5e308+1.5e308j)", builtin_abs(value_complex(1.5e308, 1.5e308)), "Overflow"},
      {"abs(Fraction(-1,2))", builtin_abs(fraction_box(Rational(-1, 2))), "Fraction(1, 2)"},
      {"abs('a')", builtin_abs(str("a")), "Type(\"unsupported operand for abs\")"},
      {"True.real", attr_real(value_bool(true)), "1"},
      {"(1+2j).real", attr_real(value_complex(1, 2)), "1.0"},
      {"Fraction.real", attr_real(fraction_box(Rational(1, 2))), "Type(\"object has no attribute 'real'\")"},
      {"3.5.imag", attr_imag(f(3.5)), "0.0"},
      {"7.imag", attr_imag(i(7)), "0"},
      {"'a'.imag", attr_imag(str("a")), "Type(\"object has no attribute 'imag'\")"},
  });
  // The second argument is multiplied by j even when it is complex itself: 1 + 2j*j is -1.
  Value c2[] = {i(1), value_complex(0, 2)};
  // The sign of the zero has to survive into the imaginary part.
  Value c_neg0[] = {f(1.0), f(-0.0)};
  Value c1[] = {str("1")};
  // C++ has no arrays of length zero, so one unused element stands behind the empty span.
  Value c0[1];
  check({
      {"complex(1, 2j)", builtin_complex(c2), "(-1+0j)"},
      {"complex(1.0, -0.0)", builtin_complex(c_neg0), "(1-0j)"},
      {"complex('1')", builtin_complex(c1), "Type(\"unsupported operand for complex\")"},
      {"complex()", builtin_complex(std::span<const Value>(c0, 0)), "Type(\"unsupported operand for complex\")"},
  });
}

TEST(Builtins, MinMax) {
  // 1 and 1.0 are equal, and on a tie the first one stays, for max as well as for min.
  Value mixed = list({i(1), f(1.0)});
  Value empty = list({});
  Value two[] = {i(3), f(2.5)};
  Value bad[] = {i(1), str("a")};
  // The last argument selects max. A single argument is iterated over, so a lone 5 fails, while
  // two or more are compared with each other. The messages are shared, which is why max also
  // speaks of min() and of '<'.
  check({
      {"max([1, 1.0])", builtin_minmax(std::span<const Value>(&mixed, 1), true), "1"},
      {"min([1, 1.0])", builtin_minmax(std::span<const Value>(&mixed, 1), false), "1"},
      {"max([])", builtin_minmax(std::span<const Value>(&empty, 1), true), "Value(\"min() arg is an empty sequence\")"},
      {"min(3, 2.5)", builtin_minmax(two, false), "2.5"},
      {"max(1, 'a')", builtin_minmax(bad, true), "Type(\"'<' not supported\")"},
      {"max(5)", builtin_minmax(std::span<const Value>(&two[0], 1), true), "Type(\"object is not iterable\")"},
  });
  Value neg = value_new_function([](std::span<const Value> a) -> PyResult { return value_neg(a[0]); });
  // The key decides but the element is returned: with negated keys -3, -1 and -2 the maximum is
  // the element 1. An empty list is reported before the key is looked at, so key=5 only fails once
  // there is an element to call it on.
  check({
      {"max([3, 1, 2], key=neg)", builtin_minmax_key(list({i(3), i(1), i(2)}), neg), "1"},
      {"max([], key=5)", builtin_minmax_key(empty, i(5)), "Value(\"min() arg is an empty sequence\")"},
      {"max([1], key=5)", builtin_minmax_key(list({i(1)}), i(5)), "Type(\"object is not callable\")"},
      {"max(['a'], key=neg)", builtin_minmax_key(list({str("a")}), neg), "Type(\"unsupported operand for unary -\")"},
  });
}

TEST(Builtins, Sum) {
  // Float sums carry the part that rounding loses: ten times 0.1 gives exactly 1.0 where plain
  // addition ends at 0.9999999999999999, and the 1.0 between 1e100 and -1e100 isn't lost. The
  // infinite case guards that correction, since inf - inf would turn the result into nan. Integer
  // sums pass INT64_MAX without wrapping.
  check({
      {"sum([])", builtin_sum(list({})), "0"},
      {"sum([1, 2])", builtin_sum(list({i(1), i(2)})), "3"},
      {"sum([1, 2.5, 3])", builtin_sum(list({i(1), f(2.5), i(3)})), "6.5"},
      {"sum([0.1] * 10)", builtin_sum(list(std::vector<Value>(10, f(0.1)))), "1.0"},
      {"sum([1e100, 1.0, -1e100])", builtin_sum(list({f(1e100), f(1.0), f(-1e100)})), "1.0"},
      {"sum([[1], [2]], [])", builtin_sum(list({list({i(1)}), list({i(2)})}), list({})), "[1, 2]"},
      {"sum(['a'], '')", builtin_sum(list({str("a")}), str("")), "'a'"},
      {"sum([1, 2], True)", builtin_sum(list({i(1), i(2)}), value_bool(true)), "4.0"},
      {"sum([Fraction(1,2)] * 2)", builtin_sum(list({fraction_box(Rational(1, 2)), fraction_box(Rational(1, 2))})), "Fraction(1, 1)"},
      {"sum([2^63, 1])", builtin_sum(list({i(INT64_MAX), i(1)})), "9223372036854775808"},
      {"sum([1, 'a'])", builtin_sum(list({i(1), str("a")})), "Type(\"unsupported operand for +\")"},
      {"sum([1.5, 'a'])", builtin_sum(list({f(1.5), str("a")})), "Type(\"unsupported operand for +\")"},
      {"sum(5)", builtin_sum(i(5)), "Type(\"object is not iterable\")"},
      {"sum([inf, 1.0])", builtin_sum(list({f(HUGE_VAL), f(1.0)})), "inf"},
  });
}

TEST(Builtins, CollectionsFromIterables) {
  Value ab = str("ab");
  // Of unequal length on purpose: zip stops at the shorter one, so the 3 is dropped.
  Value zargs[] = {list({i(1), i(2), i(3)}), ab};
  // Among equal elements or keys the first one stays, though a dict takes the later value: (1, 2)
  // and then (1.0, 3) give 1: 3. Any iterable of two items is a pair, even the text 'ab'. Slice
  // starts are clamped, so -5 on three characters means 0 and 5 on two items gives an empty list;
  // a sliced set comes back as a list.
  check({
      {"set([1, 1.0, 2, 1])", set_from_iterable(list({i(1), f(1.0), i(2), i(1)})), "{1, 2}"},
      {"zip([1,2,3], 'ab')", builtin_zip(zargs), "[(1, 'a'), (2, 'b')]"},
      {"zip()", builtin_zip({}), "[]"},
      {"zip(1)", builtin_zip(std::span<const Value>(&zargs[0], 1)), "[(1,), (2,), (3,)]"},
      {"enumerate('ab')", builtin_enumerate(ab), "[(0, 'a'), (1, 'b')]"},
      {"reversed((1, 2))", builtin_reversed(tup({i(1), i(2)})), "[2, 1]"},
      {"reversed('ab')", builtin_reversed(ab), "['b', 'a']"},
      {"dict([(1, 2), (3,)])", builtin_dict(list({tup({i(1), i(2)}), tup({i(3)})})),
       "Value(\"dictionary update sequence element has the wrong length\")"},
      {"dict([1])", builtin_dict(list({i(1)})), "Type(\"object is not iterable\")"},
      {"dict(['ab', (1, 2), (1.0, 3)])", builtin_dict(list({str("ab"), tup({i(1), i(2)}), tup({f(1.0), i(3)})})), "{'a': 'b', 1: 3}"},
      {"dict({}, x=1)", builtin_dict(value_new_dict({}), {{str("x"), i(1)}}), "{'x': 1}"},
      {"'abc'[-5:]", value_slice_from(str("abc"), -5), "'abc'"},
      {"'h\xc3\xa9llo'[1:]", value_slice_from(str("h\xc3\xa9llo"), 1), "'\xc3\xa9llo'"},
      {"(1, 2, 3)[1:]", value_slice_from(tup({i(1), i(2), i(3)}), 1), "(2, 3)"},
      {"[1, 2][5:]", value_slice_from(list({i(1), i(2)}), 5), "[]"},
      {"{1, 2}[1:]", value_slice_from(value_new_set({i(1), i(2)}), 1), "[2]"},
      {"5[1:]", value_slice_from(i(5), 1), "Type(\"object is not iterable\")"},
  });
  // dict() copies: changing the copy leaves the source alone.
  Value src = value_new_dict({{str("k"), i(1)}});
  auto copy = builtin_dict(src);
  // Writes through the value inside the result, which must be a dict of its own for the source to
  // stay unchanged.
  ASSERT_TRUE(value_setitem(copy.value(), str("k"), i(2)).ok());
  EXPECT_EQ(value_repr(src), "{'k': 1}");
}

// The second item divides by zero, so the function runs for 2 and 0 but not for 4, which makes two
// calls.
TEST(Builtins, MapStopsAtTheFirstFailure) {
  int calls = 0;
  Value inv = value_new_function([&calls](std::span<const Value> a) -> PyResult {
    ++calls;
    return value_truediv(value_int(1), a[0]);
  });
  Value xs[] = {i(2), i(0), i(4)};
  EXPECT_EQ(show(map_call(inv, xs)), "ZeroDivision");
  // Has to stand before the next map_call, which raises the counter again.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(show(map_call(inv, std::span<const Value>(xs, 1))), "[0.5]");
  EXPECT_EQ(show(map_call(i(1), {})), "[]");  // an empty slice never fails
  // The callee is only found not callable when the first item is passed to it, which is why the
  // empty slice above succeeds with the same value.
  EXPECT_EQ(show(map_call(i(1), xs)), "Type(\"object is not callable\")");
}

}  // namespace
