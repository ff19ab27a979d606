/*
 * Checks cmath_call against a fixture table of expected results and against an inline list of odd
 * names, counts and argument kinds. Both tests turn an error into "!Kind:message", so a failed
 * call can be compared with its expected text just as a repr can. Numeric fixture results are
 * compared as doubles through fixture::same_f64, with no tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "py/cmath.h"
#include "py/repr.h"
#include "py/value.h"

namespace {

// Requires a failed result, since it reads error() without testing ok().
std::string error_text(const PyResult& r) {
  return std::string("!") + py_err_kind_name(r.error().kind) + ":" + r.error().message;
}

// "a,b" of two float.hex texts.
std::pair<double, double> two(const std::string& s) {
  auto comma = s.find(',');
  return {fixture::f64(s.substr(0, comma)), fixture::f64(s.substr(comma + 1))};
}

bool same_pair(double re, double im, const std::string& want) {
  auto [a, b] = two(want);
  return fixture::same_f64(re, a) && fixture::same_f64(im, b);
}

// Rows of fixtures/cmath.txt: CPython's cmath, or the engine's own rule where it departs.
TEST(Cmath, MatchesOracleTable) {
  auto rows = fixture::read("fixtures/cmath.txt");
  int n = 0;
  for (const auto& r : rows) {
    if (r[0] != "call") continue;
    ++n;
    std::vector<Value> args;
    // A row is "call", name, arguments, expected result, note. The bound leaves out the last two
    // fields: with five fields only i = 2 passes, giving one argument.
    for (std::size_t i = 2; i + 2 < r.size(); ++i) {
      if (r[i][0] == 'f') {
        args.push_back(value_float(fixture::f64(r[i].substr(1))));
      } else {
        auto [re, im] = two(r[i].substr(1));
        args.push_back(value_complex(re, im));
      }
    }
    const std::string& want = r[r.size() - 2];
    std::string where = r[1] + " " + r[2] + " (" + r.back() + ")";
    PyResult got = cmath_call(r[1], args);
    if (want[0] == '!') {
      // Comparing texts means that a call which wrongly succeeds shows its value in the failure
      // message.
      EXPECT_EQ(got.ok() ? value_repr(got.value()) : error_text(got), want) << where;
      continue;
    }
    ASSERT_TRUE(got.ok()) << where << ": " << error_text(got);
    const Value& v = got.value();
    // The tag fixes the kind as well as the value, so a float does not pass for a complex number.
    // The ASSERT on the kind comes first because the accessors after it rely on it.
    switch (want[0]) {
      case 'c':
        ASSERT_TRUE(v.is(ValueKind::Complex)) << where;
        EXPECT_TRUE(same_pair(v.complex_re(), v.complex_im(), want.substr(1))) << where << " got " << value_repr(v);
        break;
      case 'f':
        ASSERT_TRUE(v.is(ValueKind::Float)) << where;
        EXPECT_TRUE(fixture::same_f64(v.as_float(), fixture::f64(want.substr(1)))) << where << " got " << value_repr(v);
        break;
      case 't':
        ASSERT_TRUE(v.is(ValueKind::Tuple) && v.tuple().items.size() == 2) << where;
        EXPECT_TRUE(same_pair(v.tuple().items[0].as_float(), v.tuple().items[1].as_float(), want.substr(1)))
            << where << " got " << value_repr(v);
        break;
      case 'b': EXPECT_EQ(value_repr(v), want.substr(1)) << where; break;
      default: FAIL() << "bad row " << where;
    }
  }
  // Keeps an empty or shortened table from passing unnoticed.
  EXPECT_GT(n, 1500);
}

// Unknown names and wrong argument counts give the same Unsupported error, and names are
// case-sensitive. The log rows pin an order: with 0 as first argument the domain error comes
// before the bad base is noticed, and a third argument is ignored, so log(8, 2, ...) is still 3.
// For an infinite argument, sin reports its error under the name sinh.
TEST(Cmath, NamesCountsAndArgumentKinds) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    const char* want;  // repr of the result or !Kind:message
  };
  const Case cases[] = {
      {"isinf", {value_float(1.0)}, "!Unsupported:cmath.isinf"},
      {"exp", {value_int(1), value_int(2)}, "!Unsupported:cmath.exp"},
      {"exp", {}, "!Unsupported:cmath.exp"},
      {"rect", {value_int(1)}, "!Unsupported:cmath.rect"},
      {"log", {}, "!Unsupported:cmath.log"},
      {"Exp", {value_int(1)}, "!Unsupported:cmath.Exp"},
      {"exp", {value_new_str("a")}, "!Type:unsupported operand for exp"},
      {"log10", {value_none()}, "!Type:unsupported operand for log10"},
      {"log", {value_int(8), value_new_str("2")}, "!Type:unsupported operand for log"},
      {"log", {value_int(0), value_new_str("2")}, "!Value:math domain error"},
      {"log", {value_int(8), value_int(2), value_new_str("ignored")}, "(3+0j)"},
      {"rect", {value_new_str("a"), value_int(1)}, "!Type:a number is required"},
      {"rect", {value_int(1), value_complex(1, 0)}, "!Type:a number is required"},
      {"rect", {value_bool(true), value_int(0)}, "(1+0j)"},
      {"sqrt", {value_int(-4)}, "2j"},
      {"phase", {value_bool(false)}, "0.0"},
      {"isnan", {value_complex(1, NAN)}, "True"},
      {"isfinite", {value_complex(INFINITY, 0)}, "False"},
      {"sin", {value_complex(INFINITY, 0)}, "!Unsupported:cmath.sinh of an infinite or nan argument"},
      {"atan", {value_complex(0, 1)}, "!Value:math domain error"},
  };
  for (const Case& c : cases) {
    PyResult r = cmath_call(c.name, c.args);
    EXPECT_EQ(r.ok() ? value_repr(r.value()) : error_text(r), c.want) << c.name;
  }
}

}  // namespace
