#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "decimal.h"

namespace {

struct Literal {
  const char* text;
  double value;  // ignored when an error is expected
  const char* error;
};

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
      EXPECT_EQ(std::signbit(r.value), std::signbit(c.value)) << c.text;
    }
  }
}

TEST(FloatLiteral, ReadsNanInAnyCase) {
  for (const char* t : {"nan", "NaN", "-nan", "+NAN"}) {
    FloatLiteral r = read_float_literal(t);
    ASSERT_TRUE(r.ok()) << t;
    EXPECT_TRUE(std::isnan(r.value)) << t;
  }
}

}  // namespace
