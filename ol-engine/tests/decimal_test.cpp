/*
 * Checks two readers of decimal text. read_float_literal runs over a fixed table that gives either
 * a value or an error message for each text, with NaN tried apart. decimal_to_f64 is compared bit
 * for bit with std::from_chars, over random texts from a fixed seed and then over a short list of
 * boundary cases.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "decimal.h"

namespace {

struct Literal {
  const char* text;
  double value;  // ignored when an error is expected
  const char* error;
};

// A null error means the text must be read. Overflow counts as success: 1e999 gives infinity.
const Literal kLiterals[] = {
    {"1", 1.0, nullptr},
    {"+2.5", 2.5, nullptr},
    {"-0", -0.0, nullptr},
    {"1.", 1.0, nullptr},
    {".5", 0.5, nullptr},
    {"1e3", 1000.0, nullptr},
    {"-2.5E-3", -0.0025, nullptr},
    {"1e999", HUGE_VAL, nullptr},
    {"inf", HUGE_VAL, nullptr},
    {"-Infinity", -HUGE_VAL, nullptr},
    {"+INF", HUGE_VAL, nullptr},
    {"", 0, "cannot parse float from empty string"},
    {" 1", 0, "invalid float literal"},
    {"1 ", 0, "invalid float literal"},
    {"+", 0, "invalid float literal"},
    {".", 0, "invalid float literal"},
    {"1e", 0, "invalid float literal"},
    {"e5", 0, "invalid float literal"},
    {"abc", 0, "invalid float literal"},
    {"infinit", 0, "invalid float literal"},
    {"1_000", 0, "invalid float literal"},
    {"0x10", 0, "invalid float literal"},
    {"--1", 0, "invalid float literal"},
};

TEST(FloatLiteral, ReadsTheStandardGrammarAndNamesEachFailure) {
  for (const auto& c : kLiterals) {
    FloatLiteral r = read_float_literal(c.text);
    if (c.error) {
      EXPECT_FALSE(r.ok()) << c.text;
      EXPECT_STREQ(r.error ? r.error : "", c.error) << c.text;
    } else {
      ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
      EXPECT_EQ(r.value, c.value) << c.text;
      // -0.0 and 0.0 compare equal, so the sign needs its own check.
      EXPECT_EQ(std::signbit(r.value), std::signbit(c.value)) << c.text;
    }
  }
}

// NaN equals nothing, itself included, so it cannot stand in the table above.
TEST(FloatLiteral, ReadsNanInAnyCase) {
  for (const char* t : {"nan", "NaN", "-nan", "+NAN"}) {
    FloatLiteral r = read_float_literal(t);
    ASSERT_TRUE(r.ok()) << t;
    EXPECT_TRUE(std::isnan(r.value)) << t;
  }
}

// Short literals are read by one exact product or quotient, the rest by the library's reader:
// both give the library's correctly rounded double, bit for bit (the sign of zero included), over
// texts of every length around the 15-digit and 10^22 bounds of the short form.
TEST(FloatLiteral, ShortLiteralsReadAsTheLibraryReadsThem) {
  std::mt19937_64 rng(20240611);
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
    return s;
  };
  int compared = 0;
  for (int k = 0; k < 200000; ++k) {
    std::string t = (rng() % 4 == 0) ? "-" : "";
    const int whole = static_cast<int>(rng() % 18), fraction = static_cast<int>(rng() % 18);
    t += digits(whole);
    // There is always at least one digit: with no whole part, a fraction length of 0 is raised to
    // 1, giving a text like ".7".
    if (fraction > 0 || whole == 0) t += "." + digits(std::max(fraction, whole == 0 ? 1 : 0));
    if (rng() % 2 == 0) t += "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
    double expected = 0.0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), expected);
    // Nonzero values lie between about 1e-47 and 1e46, well inside the range of a double, so only
    // an unread tail could go wrong here.
    ASSERT_EQ(r.ptr, t.data() + t.size()) << t;
    std::optional<double> got = decimal_to_f64(t);
    ASSERT_TRUE(got) << t;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(expected)) << t;
    ++compared;
  }
  // 10^22 is the largest power of ten a double holds exactly, hence the pairs on either side of
  // it.
  for (const char* t : {"-0", "-0.0e5", "0.000000000000001", "999999999999999", "9999999999999999", "1e22", "1e23",
                        "123456789012345e-22", "123456789012345e-23", "4.9e-324", "1.7976931348623157e308", "+7.25"}) {
    double expected = 0.0;
    // std::from_chars accepts no leading plus, so it is skipped for the expected value only.
    const char* first = t[0] == '+' ? t + 1 : t;
    std::from_chars(first, t + std::char_traits<char>::length(t), expected);
    std::optional<double> got = decimal_to_f64(t);
    ASSERT_TRUE(got) << t;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(expected)) << t;
  }
  EXPECT_EQ(compared, 200000);
}

}  // namespace
