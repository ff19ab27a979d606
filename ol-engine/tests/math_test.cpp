/*
 * Checks the engine's math functions against a table of recorded answers, then against
 * hand-written edge cases. The table test decodes the arguments of a row, makes the call and
 * compares the encoded result with the recorded text; errors are encoded too, as in "EOverflow",
 * so one string comparison covers values and failures alike. The complex abs test needs no
 * recorded answers, because it holds complex_abs against the general vector_norm over edge values
 * and random pairs. The remaining tests call the division and gamma kernels directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "fixture.h"
#include "py/builtins.h"
#include "py/pymath.h"
#include "py/repr.h"
#include "value_codec.h"

namespace {

TEST(MathModule, MatchesOracle) {
  auto rows = fixture::read("fixtures/math.txt");
  // An empty or cut-off fixture would otherwise pass, since the loop below would have little or
  // nothing to compare.
  ASSERT_GT(rows.size(), 2000u);
  std::map<std::string, int> failures;
  for (const auto& r : rows) {
    std::string got, want, what;
    if (r[0] == "call") {
      got = codec::encode(math_call(r[1], codec::decode(r[2])));
      want = r[3];
      what = r[1] + "(" + r[2] + ")";
    } else if (r[0] == "atan2" || r[0] == "hypot") {
      Value a = codec::decode(r[1]), b = codec::decode(r[2]);
      got = codec::encode(r[0] == "atan2" ? math_atan2(a, b) : math_hypot(a, b));
      want = r[3];
      what = r[0] + "(" + r[1] + ", " + r[2] + ")";
    } else if (r[0] == "abs") {
      // The two fields are the real and imaginary part; they are joined into one complex value
      // because abs takes a single argument.
      got = codec::encode(builtin_abs(value_complex(codec::decode(r[1]).as_float(), codec::decode(r[2]).as_float())));
      want = r[3];
      what = "abs(" + r[1] + ", " + r[2] + ")";
    } else if (r[0] == "fsum") {
      std::vector<Value> xs;
      // "-" stands for the empty list, so it must not reach parse_bits as if it were an item.
      if (r[1] != "-") {
        std::stringstream ss(r[1]);
        std::string item;
        while (std::getline(ss, item, ',')) xs.push_back(value_float(codec::parse_bits(item)));
      }
      got = codec::encode(math_fsum(value_new_list(xs)));
      want = r[2];
      what = "fsum(" + r[1] + ")";
    } else {
      continue;
    }
    std::string key = r[0] == "call" ? r[1] : r[0];
    // The count goes up only on a mismatch, because && stops at equal texts. Ten wrong sin rows
    // give three detailed failures here and one "sin: 10 mismatches" below.
    if (got != want && ++failures[key] <= 3) ADD_FAILURE() << what << " = " << got << ", want " << want;
  }
  for (const auto& [k, n] : failures) ADD_FAILURE() << k << ": " << n << " mismatches";
}

TEST(MathModule, NamesAndArgumentKinds) {
  struct Case {
    const char* what;
    PyResult got;
    std::string want;
  };
  // The calls run while the array is built. foo('a') wants the type error rather than the unknown
  // name, so a bad argument is reported ahead of a bad name.
  const Case cases[] = {
      {"foo(1.0)", math_call("foo", value_float(1.0)), "EUnsupported:math.foo"},
      // Names are found exactly: no other case, no extra byte, no NUL byte, nothing longer.
      {"Sin(1.0)", math_call("Sin", value_float(1.0)), "EUnsupported:math.Sin"},
      {"sin\\0(1.0)", math_call(std::string_view("sin\0", 4), value_float(1.0)), std::string("EUnsupported:math.sin") + '\0'},
      {"isfinitex(1.0)", math_call("isfinitex", value_float(1.0)), "EUnsupported:math.isfinitex"},
      {"(1.0)", math_call("", value_float(1.0)), "EUnsupported:math."},
      {"foo('a')", math_call("foo", value_new_str("a")), "EType:a number is required"},
      {"sqrt('a')", math_call("sqrt", value_new_str("a")), "EType:a number is required"},
      {"floor(Fraction(7,2))", math_call("floor", fraction_box(Rational(7, 2))), "i3"},
      {"ceil(Fraction(7,2))", math_call("ceil", fraction_box(Rational(7, 2))), "i4"},
      {"ceil(Fraction(-7,2))", math_call("ceil", fraction_box(Rational(-7, 2))), "i-3"},
      {"trunc(-1e20)", math_call("trunc", value_float(-1e20)), "i-100000000000000000000"},
      {"floor(inf)", math_call("floor", value_float(HUGE_VAL)), "EOverflow"},
      {"floor(nan)", math_call("floor", value_float(NAN)), "EValue:cannot convert float NaN to integer"},
      {"hypot('a', 1)", math_hypot(value_new_str("a"), value_int(1)), "EType:a number is required"},
      {"fsum([1, 'a'])", math_fsum(value_new_list({value_int(1), value_new_str("a")})), "EType:a number is required"},
      {"fsum(3)", math_fsum(value_int(3)), "EType:object is not iterable"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::encode(c.got), c.want) << c.what;
}

// The quotient is rounded down and the remainder takes the divisor's sign: 7.5 / -2 is -3.75,
// which gives -4 and 7.5 - 8 = -0.5.
TEST(MathModule, FloatDivmod) {
  struct Case {
    double v, w, q, r;
  };
  const Case cases[] = {{7.5, -2, -4.0, -0.5}, {-0.0, 5, -0.0, 0.0}, {7.0, 2.0, 3.0, 1.0}, {-7.0, 2.0, -4.0, 1.0}};
  for (const auto& c : cases) {
    auto r = float_divmod(c.v, c.w);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(fixture::same_f64(r.value().first, c.q)) << c.v << " " << c.w;
    EXPECT_TRUE(fixture::same_f64(r.value().second, c.r)) << c.v << " " << c.w;
  }
  EXPECT_EQ(float_divmod(1, 0).error().kind, PyErrKind::ZeroDivision);
}

// abs() of a complex number takes vector_norm's steps for two parts with the scale made from the
// exponent bits: the same bits as the general norm for parts across the whole exponent range,
// at the ends where the general norm takes over (zero, subnormals, 2^1022 and up) and between.
TEST(MathModule, ComplexAbsIsTheTwoPartNorm) {
  const double edges[] = {0.0, 0x1p-1074, 0x1p-1060, 0x1.fffffffffffffp-1023, 0x1p-1022, 0x1.0000000000001p-1022,
                          0x1p-600, 1e-300, 0.1, 0.5, 0x1.fffffffffffffp-1, 1.0, 1.5, 3.0, 4.0, 1e10, 1e154, 1e300,
                          0x1.fffffffffffffp1021, 0x1p1022, 0x1.0000000000001p1022, 0x1p1023, 0x1.fffffffffffffp1023};
  std::uint64_t seed = 0x9e3779b97f4a7c15ull;
  auto random_part = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    // Clearing the top bit drops the sign. Random bits rather than random values spread the parts
    // over the exponent range; patterns for infinity or NaN become 1.0 below.
    const std::uint64_t bits = seed & 0x7fffffffffffffffull;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return std::isfinite(x) ? x : 1.0;
  };
  auto check = [](double re, double im) {
    // re needs no such test: it is an edge value or comes from random_part, both finite, while im
    // may be a scaled by up to 1 + 96/13, about 8.4.
    if (!std::isfinite(im)) return;  // infinite parts are answered before the norm
    double parts[2] = {std::fabs(re), std::fabs(im)};
    const double general = vector_norm(parts, std::max(parts[0], parts[1]), false);
    const PyRes<double> fast = complex_abs(re, im);
    // Two finite parts can still have a norm beyond the largest double, and complex_abs must then
    // return an error instead of infinity.
    if (std::isinf(general)) {
      ASSERT_FALSE(fast.ok()) << re << " " << im;
      EXPECT_EQ(fast.error().kind, PyErrKind::Overflow);
    } else {
      ASSERT_TRUE(fast.ok()) << re << " " << im;
      EXPECT_TRUE(fixture::same_f64(fast.value(), general)) << std::hexfloat << re << " " << im;
    }
  };
  for (double a : edges)
    for (double b : edges) {
      check(a, b);
      check(-a, b);
      check(a, b * 0.75);
    }
  for (int k = 0; k < 200000; ++k) {
    const double a = random_part();
    // The second part within a few binades of the first as well as anywhere.
    check(a, k % 2 ? random_part() : a * (1.0 + static_cast<double>(k % 97) / 13.0));
  }
}

TEST(MathModule, GammaKernels) {
  EXPECT_EQ(gamma_f64(5).value, 24.0);
  EXPECT_EQ(gamma_f64(0.5).value, std::sqrt(M_PI));
  EXPECT_EQ(gamma_f64(0.0).error, GammaError::Domain);
  EXPECT_EQ(gamma_f64(-3).error, GammaError::Domain);
  EXPECT_EQ(gamma_f64(171.7).error, GammaError::Range);
  // Far below zero the result underflows, which is not an error; the sign survives as -0.0 because
  // gamma is negative between -201 and -200.
  GammaResult g = gamma_f64(-200.5);
  EXPECT_FALSE(g.error.has_value());
  EXPECT_TRUE(g.value == 0.0 && std::signbit(g.value));
  EXPECT_EQ(lgamma_f64(1).value, 0.0);
  EXPECT_EQ(lgamma_f64(0).error, GammaError::Domain);
  EXPECT_NEAR(lgamma_f64(-0.5).value, std::log(2 * std::sqrt(M_PI)), 1e-15);
}

}  // namespace
