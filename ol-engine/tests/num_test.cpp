/*
 * Tests number formatting, float parsing and logarithms against rows recorded in one fixture file
 * and against hand-picked extremes. The first column of a row names the function it belongs to, so
 * each fixture test reads the whole file, skips the rows of the others and counts its own. The
 * formatter is also compared with a second routine that works from exact digits, over about a
 * hundred thousand generated doubles. Logarithm results are compared as exact doubles, with no
 * tolerance.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "num.h"

namespace {

TEST(FormatSig, MatchesPythonGeneralFormat) {
  auto rows = fixture::read("fixtures/num.txt");
  int n = 0;
  for (const auto& r : rows) {
    if (r[0] != "sig") continue;
    ++n;
    double x = fixture::f64(r[1]);
    std::size_t d = std::stoul(r[2]);
    EXPECT_EQ(format_sig(x, d), r[3]) << r[1] << " digits " << d;
  }
  // Guards against a fixture whose "sig" rows are missing or renamed, which would otherwise pass
  // with nothing compared.
  EXPECT_GT(n, 400);
}

TEST(FormatSig, ManyDigitsAreTheExactBinaryValue) {
  // 2^-1074 has 751 significant digits; asking for 760 shows them all without trailing zeros.
  std::string s = format_sig(5e-324, 760);
  EXPECT_EQ(s.substr(0, 22), "4.94065645841246544176");
  EXPECT_EQ(s.substr(s.size() - 20), "265533447265625e-324");
  // 751 digits, one decimal point and the five characters of "e-324" make 757.
  EXPECT_EQ(s.size(), 757u);
  // A large digit count does not pad the result with zeros, and a count of 0 acts as 1, so 0.5
  // keeps its digit.
  EXPECT_EQ(format_sig(1.0, 65536), "1");
  EXPECT_EQ(format_sig(0.5, 0), "0.5");
}

// format_sig takes the digits of most doubles from their shortest round-trip digits; the result is
// the one from the exactly rounded digits for every count of digits, on random bit patterns, on
// short decimals, on the doubles next to decimal midpoints of 1 to 15 digits (where a shortest
// digit string ending in 5 is left to the exact digits) and next to powers of ten.
TEST(FormatSig, ShortestDigitsRoundAsTheExactValue) {
  // The fixed seed gives the same bit patterns on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  std::vector<double> xs;
  for (int i = 0; i < 40000; ++i) {
    double x = std::bit_cast<double>(rng());
    // Random bits give an infinity or NaN when the exponent field is all ones, about once in 2048
    // draws; those are dropped.
    if (std::isfinite(x)) xs.push_back(x);
  }
  std::uniform_int_distribution<int> exp10(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 15);
    std::uint64_t m = rng() % 1000000000000000ull;
    // Cuts the number to its leading digits. For example "123" with a "5" added and exponent -7 is
    // 1235e-7, halfway between 1.23e-4 and 1.24e-4 when three digits are asked for. The
    // neighbouring doubles pushed below then lie on either side of such a point.
    std::string text = std::to_string(m).substr(0, static_cast<std::size_t>(digits));
    if (rng() % 2) text += "5";  // a midpoint of the digits before it
    text += "e" + std::to_string(exp10(rng));
    const double x = std::strtod(text.c_str(), nullptr);
    xs.push_back(x);
    xs.push_back(std::nextafter(x, 0.0));
    xs.push_back(std::nextafter(x, INFINITY));
  }
  // The range starts among the subnormals and ends at 308, the last power of ten a double can
  // hold.
  for (int p = -320; p <= 308; ++p) {
    const double x = std::pow(10.0, p);
    xs.push_back(x);
    xs.push_back(std::nextafter(x, 0.0));
    xs.push_back(std::nextafter(x, INFINITY));
  }
  // The smallest normal double, the largest subnormal and the largest finite value.
  xs.push_back(std::numeric_limits<double>::min());
  xs.push_back(std::nextafter(std::numeric_limits<double>::min(), 0.0));
  xs.push_back(std::numeric_limits<double>::max());
  int compared = 0;
  for (double x : xs)
    for (std::size_t d : {1u, 2u, 3u, 5u, 6u, 7u, 10u, 12u, 13u, 14u, 15u, 17u}) {
      // ASSERT stops at the first mismatch, since one rounding mistake could otherwise print a
      // very large number of failures.
      ASSERT_EQ(format_sig(x, d), format_sig_by_exact_digits(x, d)) << std::hexfloat << x << " digits " << d;
      ASSERT_EQ(format_sig(-x, d), format_sig_by_exact_digits(-x, d)) << std::hexfloat << -x << " digits " << d;
      ++compared;
    }
  // About 101,800 doubles times 12 digit counts give some 1.2 million comparisons, so this floor
  // notices a lost group of inputs.
  EXPECT_GT(compared, 1000000);
}

TEST(ParseFloatText, MatchesPythonFloat) {
  auto rows = fixture::read("fixtures/num.txt");
  int n = 0;
  for (const auto& r : rows) {
    if (r[0] != "pft") continue;
    ++n;
    // The text is stored as hex, so blanks and unusual bytes survive the column format of the
    // fixture.
    std::string text = fixture::unhex(r[1]);
    auto got = parse_float_text(text);
    if (r[2] == "none") {
      EXPECT_FALSE(got.has_value()) << "'" << text << "' gave " << (got ? *got : 0.0);
    } else {
      ASSERT_TRUE(got.has_value()) << "'" << text << "'";
      EXPECT_TRUE(fixture::same_f64(*got, fixture::f64(r[2]))) << "'" << text << "'";
    }
  }
  EXPECT_GT(n, 150);
}

TEST(ParseFloatText, NanHasNoSignAndMinusZeroKeepsIt) {
  auto nan = parse_float_text("-nan");
  ASSERT_TRUE(nan && std::isnan(*nan));
  // The sign bit is read directly, because NaN compares unequal to everything and -0.0 == 0.0 is
  // true.
  EXPECT_FALSE(std::signbit(*nan));
  auto mz = parse_float_text("-0");
  ASSERT_TRUE(mz);
  EXPECT_TRUE(std::signbit(*mz));
}

TEST(Logarithms, MatchTheirMethodsBitForBit) {
  auto rows = fixture::read("fixtures/num.txt");
  int n = 0;
  for (const auto& r : rows) {
    // The tag in column 0 picks the function; rows with another tag leave the pointer null and are
    // skipped.
    double (*fn)(double) = nullptr;
    if (r[0] == "log10") fn = math_log10;
    if (r[0] == "log1p") fn = math_log1p;
    if (r[0] == "log2") fn = log2_f64;
    if (!fn) continue;
    ++n;
    double x = fixture::f64(r[1]);
    EXPECT_TRUE(fixture::same_f64(fn(x), fixture::f64(r[2]))) << r[0] << "(" << r[1] << ") = " << fn(x) << " want " << r[2];
  }
  EXPECT_GT(n, 900);
}

TEST(Logarithms, SpecialValues) {
  struct Case {
    double (*fn)(double);
    double x, want;
  };
  const double inf = HUGE_VAL;
  // log1p(1e-300) must return its argument, which computing 1 + x first would round away to 0. The
  // last entry is the smallest subnormal, whose base-2 logarithm is exactly -1074.
  const Case cases[] = {
      {math_log10, 1000.0, 3.0},   {math_log10, 0.0, -inf},  {math_log10, -0.0, -inf}, {math_log10, inf, inf},
      {math_log1p, -1.0, -inf},    {math_log1p, 1e-300, 1e-300}, {math_log1p, inf, inf},
      {log2_f64, 1.0, 0.0},        {log2_f64, 0.0, -inf},    {log2_f64, -0.0, -inf},   {log2_f64, inf, inf},
      {log2_f64, 0x1p-1074, -1074.0},
  };
  for (const auto& c : cases) EXPECT_TRUE(fixture::same_f64(c.fn(c.x), c.want)) << c.x;
  // Arguments below the domain give NaN from these functions, not an error.
  EXPECT_TRUE(std::isnan(math_log10(-1.0)));
  EXPECT_TRUE(std::isnan(math_log1p(-1.5)));
  EXPECT_TRUE(std::isnan(log2_f64(-1.0)));
  EXPECT_TRUE(std::isnan(log2_f64(std::nan(""))));
}

}  // namespace
