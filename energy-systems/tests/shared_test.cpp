// The procedures' shared input checks, power-factor angle and 12-digit rounding. Expected values
// are CPython 3.11's for the same expressions (format(x, ".12g"), math.acos).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "procedures/shared.h"
#include "py/bignum.h"
#include "py/runtime.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

Value f(double x) { return value_float(x); }
Value i(std::int64_t n) { return value_int(n); }
Value s(const char* t) { return value_new_str(t); }
Value frac(long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); }

// "ok", "refused: <text>" or "error <debug form>".
template <class R>
std::string outcome(const R& r) {
  // A success drops its value, so a test that cares about the result reads r.value() itself after
  // checking ok().
  if (r.ok()) return "ok";
  // The Value kind alone counts as a refusal. Another kind, such as Type, keeps its debug form, so
  // a row expecting a refusal cannot pass on a different failure.
  if (r.error().kind == PyErrKind::Value) return "refused: " + r.error().message;
  return "error " + error_kind_debug(r.error());
}

// Each row goes through both checks, whose verdicts differ just on zero: {8, 10, 0} fails the
// positive check because of its last element and passes the nonnegative one.
TEST(Checks, PositiveAndNonnegative) {
  const std::string names = "the wind speed and the heights";
  struct Case {
    std::vector<Value> values;
    bool positive_ok, nonnegative_ok;
  };
  // An empty list passes both checks. Bools count as 1 and 0, -0.0 counts as zero, and 5e-324, the
  // smallest double above zero, is still positive. The integer of 24 digits does not fit 64 bits
  // and is accepted, while the fraction 1/2 is refused although it is positive.
  const std::vector<Case> cases = {
      {{i(8), i(10), i(0)}, false, true},
      {{value_bool(true)}, true, true},
      {{}, true, true},
      {{value_bool(false)}, false, true},
      {{f(-0.0)}, false, true},
      {{f(-1e-300)}, false, false},
      {{f(5e-324)}, true, true},
      {{f(INF)}, false, false},
      {{f(NaN)}, false, false},
      {{s("5")}, false, false},
      {{frac(1, 2)}, false, false},
      {{value_complex(1.0, 0.0)}, false, false},
      {{bigint_to_value(mpz_class("100000000000000000000000"))}, true, true},
      {{f(1.0), value_none()}, false, false},
  };
  for (const Case& c : cases) {
    const std::string where = value_repr(value_new_list(c.values));
    // The refusal is the names text followed by a fixed ending, and it does not say which element
    // failed.
    EXPECT_EQ(outcome(proc_require_positive(names, c.values)),
              c.positive_ok ? "ok" : "refused: the wind speed and the heights must be a positive number")
        << where;
    EXPECT_EQ(outcome(proc_require_nonnegative(names, c.values)),
              c.nonnegative_ok ? "ok" : "refused: the wind speed and the heights must be zero or positive")
        << where;
    // A list value, read in place, and a tuple value, iterated, answer the same.
    EXPECT_EQ(outcome(proc_require_positive(names, value_new_list(c.values))),
              outcome(proc_require_positive(names, c.values)))
        << where;
    EXPECT_EQ(outcome(proc_require_nonnegative(names, value_new_tuple(c.values))),
              outcome(proc_require_nonnegative(names, c.values)))
        << where;
  }
  // The first failing element ends the walk: a later element that would fail otherwise is not
  // looked at (a dict makes math.isfinite fail).
  const Value stop_early[] = {i(0), value_new_dict({})};
  EXPECT_EQ(outcome(proc_require_positive("x", stop_early)), "refused: x must be a positive number");
  const Value dict_first[] = {value_new_dict({})};
  EXPECT_EQ(outcome(proc_require_positive("x", dict_first)), "refused: x must be a positive number");
  // A str names text iterates as characters; a value that is not iterable fails with the
  // iteration error.
  EXPECT_EQ(outcome(proc_require_positive("x", s("12"))), "refused: x must be a positive number");
  // A bare 3.0 is not taken as a list of one element. The failure is of the Type kind, so outcome
  // gives its debug form instead of a refusal.
  EXPECT_EQ(outcome(proc_require_positive("x", f(3.0))), "error Type(\"object is not iterable\")");
}

TEST(Checks, FiniteAndRequire) {
  // The check hands back a converted value, not just a verdict: the int 3 comes out as the float
  // 3.0.
  PyResult three = proc_require_finite("the slip", i(3));
  ASSERT_TRUE(three.ok());
  EXPECT_TRUE(three.value().is(ValueKind::Float));
  EXPECT_EQ(three.value().as_float(), 3.0);
  // True is refused here, although the positive and nonnegative checks above accept it as a
  // number.
  for (const Value& bad : {value_bool(true), f(INF), f(-INF), f(NaN), s("3"), value_none(), value_complex(1, 0)}) {
    EXPECT_EQ(outcome(proc_require_finite("the slip", bad)), "refused: the slip must be a finite number") << value_repr(bad);
  }
  EXPECT_EQ(outcome(proc_require(value_bool(true), s("m"))), "ok");
  // The condition is judged by Python truth, where NaN is true because it is not zero.
  EXPECT_EQ(outcome(proc_require(f(NaN), s("m"))), "ok");
  // An empty list is false, and a message that is not a str is turned into text, so the int 42
  // reads "42".
  EXPECT_EQ(outcome(proc_require(value_new_list({}), i(42))), "refused: 42");
  EXPECT_EQ(outcome(proc_require(false, "no root in the interval")), "refused: no root in the interval");
}

// The angle is acos(pf), negated for "leading": 0.8 gives 0.6435011087932843 or its negative. The
// match is exact, so "Leading" and "" count as lagging. The range excludes 0 and includes 1, and a
// text, a complex or a fraction is refused even when its number would lie inside.
TEST(Checks, PowerFactorAngle) {
  struct Case {
    Value pf;
    const char* type;
    double angle;  // NaN: refused
  };
  const std::vector<Case> cases = {
      {f(0.8), "lagging", 0.6435011087932843},   {f(0.8), "leading", -0.6435011087932843},
      {f(0.8), "Leading", 0.6435011087932843},   {f(0.8), "", 0.6435011087932843},
      {i(1), "leading", -0.0},                   {value_bool(true), "lagging", 0.0},
      {f(5e-324), "lagging", 1.5707963267948966}, {f(0.0), "lagging", NaN},
      {f(1.0000001), "lagging", NaN},            {f(NaN), "lagging", NaN},
      {f(-0.5), "leading", NaN},                 {s("0.8"), "lagging", NaN},
      {value_complex(0.5, 0), "lagging", NaN},   {frac(1, 2), "lagging", NaN},
  };
  for (const Case& c : cases) {
    PyResult r = proc_pf_angle(c.pf, s(c.type));
    const std::string where = value_repr(c.pf) + " " + c.type;
    // NaN equals nothing, itself included, so the marker for a refused row has to be found with
    // isnan.
    if (std::isnan(c.angle)) {
      EXPECT_EQ(outcome(r), "refused: the power factor must lie in (0, 1]") << where;
      continue;
    }
    ASSERT_TRUE(r.ok()) << where;
    // Bits are compared because == holds 0.0 and -0.0 equal: a leading power factor of 1 must give
    // -0.0, the negated acos(1).
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value().as_float()), std::bit_cast<std::uint64_t>(c.angle)) << where;
  }
  // A pf_type that is not a text at all counts as lagging.
  PyResult none_type = proc_pf_angle(f(0.8), value_none());
  ASSERT_TRUE(none_type.ok());
  EXPECT_EQ(none_type.value().as_float(), 0.6435011087932843);
}

// Twelve significant digits are kept, not twelve decimals: 123456789012345.0 loses its last three
// digits, while 3.3333333333333334e-08 keeps twelve threes. -0.0 loses its sign, also inside a
// complex, whose parts are rounded separately. Ints, bools, None and texts pass unchanged, a
// fraction becomes a float, and tuples come back as lists at each depth.
TEST(Rounding, TwelveSignificantDigits) {
  struct Case {
    Value in;
    std::string out;  // repr of the result, or the error's debug form
  };
  const std::vector<Case> cases = {
      {f(0.30000000000000004), "0.3"},
      {f(1.0 / 3.0), "0.333333333333"},
      {f(3.3333333333333334e-08), "3.33333333333e-08"},
      {f(-0.0), "0.0"},
      {f(123456789012345.0), "123456789012000.0"},
      {f(-2.5e-310), "-2.5e-310"},
      {f(1.7976931348623157e308), "1.79769313486e+308"},
      {f(9.9999999999995e-5), "0.0001"},
      {f(NaN), "nan"},
      {f(-INF), "-inf"},
      {i(7), "7"},
      {bigint_to_value(mpz_class("123456789012345678901234567890")), "123456789012345678901234567890"},
      {value_bool(true), "True"},
      {value_none(), "None"},
      {s("1.23456789012345"), "'1.23456789012345'"},
      {value_new_tuple({f(1.0 / 3.0), i(2)}), "[0.333333333333, 2]"},
      {value_new_list({value_new_list({f(2.0 / 3.0)}), value_new_tuple({})}), "[[0.666666666667], []]"},
      {value_complex(2.0 / 3.0, -0.0), "(0.666666666667+0j)"},
      {value_complex(-0.0, INF), "infj"},
      {frac(1, 3), "0.333333333333"},
      {frac(0, 1), "0.0"},
      {value_new_dict({}), "Type(\"a number is required\")"},
  };
  for (const Case& c : cases) {
    PyResult r = proc_round12(c.in);
    // A result and an error end up in the same kind of string, so the dict row, which must fail,
    // can share the table with the others.
    const std::string got = r.ok() ? value_repr(r.value()) : error_kind_debug(r.error());
    EXPECT_EQ(got, c.out) << value_repr(c.in);
  }
}

TEST(Rounding, OutputDictIsANewDict) {
  Value d = value_new_dict({{s("P"), f(27712.812921102035)}, {s("n"), i(3)}, {s("none"), value_none()}});
  PyResult r = proc_round_outputs(d);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(value_repr(r.value()), "{'P': 27712.8129211, 'n': 3, 'none': None}");
  // The argument still holds its full digits after the call, so the rounding did not write into
  // the caller's dict.
  EXPECT_EQ(value_repr(d), "{'P': 27712.812921102035, 'n': 3, 'none': None}");
  PyResult empty = proc_round_outputs(value_new_dict({}));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(value_repr(empty.value()), "{}");
  PyResult not_dict = proc_round_outputs(value_new_list({}));
  EXPECT_FALSE(not_dict.ok());
}

TEST(Constants, SquareRootOfThree) {
  PyResult a = sqrt3_get();
  PyResult b = sqrt3_get();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.value().as_float(), 1.7320508075688772);
  EXPECT_EQ(b.value().as_float(), std::sqrt(3.0));
}

}  // namespace
