// The 12-digit rounding without text against its text route (format_sig, then parse_float_text,
// both checked against CPython elsewhere), bit for bit: a seeded sample of a million doubles, and
// every power of ten and two with their neighbours and the exact halfway cases near them.
#include <bit>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "num.h"
#include "round_sample.h"

namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Checks x and -x; counts the values the route without text decided.
void expect_same(double x, int& decided) {
  for (double v : {x, -x}) {
    const double fast = round_sig12(v), text = round_sig12_by_text(v);
    ASSERT_EQ(bits(fast), bits(text)) << format_sig(v, 17) << ": " << format_sig(fast, 17) << " against "
                                      << format_sig(text, 17);
    decided += !std::isnan(round_sig12_exact(v));
  }
}

TEST(RoundSig12, SameAsTheTextRouteOnAMillionSampledDoubles) {
  int decided = 0;
  for (std::uint64_t i = 0; i < 1000000; ++i) {
    const double x = round_sample(i);
    const double fast = round_sig12(x), text = round_sig12_by_text(x);
    ASSERT_EQ(bits(fast), bits(text)) << i << ": " << format_sig(x, 17);
    decided += !std::isnan(round_sig12_exact(x));
  }
  // About two thirds of the sample lie where the route without text applies.
  EXPECT_GT(decided, 600000);
}

// Rounding values again (the second compute run rounds its outputs anew) gives the same bits as
// the text route whether the result was kept from before or made again: groups of neighbouring
// doubles on both sides of a halfway case of the rounding (next to the 13-digit decimal that
// ends in 5 after a sampled value's 12 digits) and their negatives, more than the results kept,
// rounded in one order and then in the other.
TEST(RoundSig12, RoundedAgainAfterOthers) {
  std::vector<double> group;
  for (std::uint64_t i = 0; i < 2000; ++i) {
    char text[40];
    std::snprintf(text, sizeof text, "%.11e", std::fabs(round_sample(i)));
    std::string halfway(text);
    halfway.insert(halfway.find('e'), "5");
    double x = *parse_float_text(halfway);
    if (!std::isfinite(x) || x == 0.0) continue;
    for (int k = 0; k < 12; ++k) x = std::nextafter(x, 0.0);
    group.clear();
    for (int k = 0; k < 24; ++k, x = std::nextafter(x, INFINITY)) group.insert(group.end(), {x, -x});
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t k = 0; k < group.size(); ++k) {
        const double v = pass == 0 ? group[k] : group[group.size() - 1 - k];
        ASSERT_EQ(bits(round_sig12(v)), bits(round_sig12_by_text(v))) << pass << ": " << format_sig(v, 17);
      }
    }
  }
}

TEST(RoundSig12, PowersOfTenAndTwoTheirNeighboursAndTheHalfwayCases) {
  int decided = 0, ties = 0;
  for (int j = -323; j <= 308; ++j) {
    double x = *parse_float_text("1e" + std::to_string(j));
    for (int k = 0; k < 4; ++k) x = std::nextafter(x, 0.0);
    for (int k = 0; k < 9; ++k, x = std::nextafter(x, INFINITY)) expect_same(x, decided);
  }
  for (int j = -1074; j <= 1023; ++j) expect_same(std::ldexp(1.0, j), decided);
  // 13-digit decimals ending in 5 next to each power of ten (1000000000005, 9999999999995 ...):
  // those that are doubles exactly are ties, which go to the even neighbour.
  for (int e = -30; e <= 40; ++e) {
    for (std::uint64_t i = 0; i < 40; ++i) {
      for (std::uint64_t d : {1000000000005ull + 10 * i, 9999999999995ull - 10 * i}) {
        const double x = *parse_float_text(std::to_string(d) + "e" + std::to_string(e - 12));
        ties += format_sig(x, 40) == format_sig(x, 13);
        expect_same(x, decided);
      }
    }
  }
  // Halfway cases n + 0.5 at both ends of the 12-digit range.
  for (double n : {1e11, 1e12}) {
    for (int i = -200; i <= 200; ++i) expect_same(n + i + 0.5, decided);
  }
  EXPECT_GT(ties, 100);
  EXPECT_GT(decided, 5000);
}

// The shortest digits of a value of at most 12 significant digits, without text, are those of
// the shortest round-trip form (std::to_chars): on the rounded sample and on values with fewer
// digits, each right after it was rounded (the digits then come from the rounding), and on the
// rounded neighbours of every power of ten where rounding carries into the next decade.
TEST(RoundSig12, ShortDecimalDigitsAreTheShortestRoundTripDigits) {
  int decided = 0;
  auto check = [&decided](double x) {
    char digits[12];
    int e = 0;
    const int n = short_decimal_digits(x, digits, e);
    if (n == 0) return;
    ++decided;
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string expected(buf, r.ptr);  // d.ddde+XX
    std::string got(1, digits[0]);
    if (n > 1) got += "." + std::string(digits + 1, static_cast<std::size_t>(n - 1));
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    ASSERT_EQ(got + exp, expected) << format_sig(x, 17);
  };
  for (std::uint64_t i = 0; i < 300000; ++i) {
    for (double x : {std::fabs(round_sig12(round_sample(i))), std::fabs(round_sample(i))}) check(x);
  }
  EXPECT_GT(decided, 150000);
  const int sampled = decided;
  for (int j = -12; j <= 35; ++j) {
    double x = *parse_float_text("1e" + std::to_string(j));
    for (int k = 0; k < 4; ++k) x = std::nextafter(x, 0.0);
    for (int k = 0; k < 9; ++k, x = std::nextafter(x, INFINITY)) {
      for (double y : {x, x * (1 - 4e-13), x * (1 + 4e-13)}) check(std::fabs(round_sig12(y)));
    }
  }
  EXPECT_GT(decided - sampled, 1000);
}

}  // namespace
