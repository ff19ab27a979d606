/*
 * Checks how an input value becomes a number with a unit. A table of texts goes through
 * quantity_from_input with "m/s" as the default unit, and each result is compared with its row.
 * Integers, floats and JSON values are then passed directly: the numbers take the default unit,
 * the JSON values give no quantity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/quantity.h"

namespace {

struct Case {
  const char* text;
  // When false, number and unit are fillers: the loop moves on before comparing them.
  bool present;
  double number;
  const char* unit;
};

// An "e" counts as an exponent only if digits follow, after an optional sign: "5e-3" is 0.005 with
// the default unit, but "1e+" is 1 with unit "e+".
const Case kTexts[] = {
    {"  3.5 kg ", true, 3.5, "kg"},
    {"3.5kg", true, 3.5, "kg"},
    {"-2e3W", true, -2000, "W"},
    {"5eV", true, 5, "eV"},
    {"5e-3", true, 0.005, "m/s"},
    {"5E+2 Pa", true, 500, "Pa"},
    {"1e", true, 1, "e"},
    {"1e+", true, 1, "e+"},
    {"2e-x", true, 2, "e-x"},
    {"7", true, 7, "m/s"},
    {".5 m", true, 0.5, "m"},
    {"5.", true, 5, "m/s"},
    {"5.e3", true, 5000, "m/s"},
    {"+5 km", true, 5, "km"},
    {"-0", true, -0.0, "m/s"},
    {"0.1", true, 0.1, "m/s"},
    {"1e999 m", true, HUGE_VAL, "m"},
    {"-1e999", true, -HUGE_VAL, "m/s"},
    {"1e-999", true, 0, "m/s"},
    {"3 m/s^2", true, 3, "m/s^2"},
    {"3\xc2\xa0kg\xe3\x80\x80", true, 3, "kg"},  // no-break space, ideographic space
    {"\xe2\x80\x83 12 \xc2\xb0" "C", true, 12, "\xc2\xb0" "C"},
    {"1.2.3", true, 1.2, ".3"},  // the unit text is not judged here
    {"12,5 m", true, 12, ",5 m"},
    {"", false, 0, ""},
    {"   ", false, 0, ""},
    {"kg", false, 0, ""},
    {"-kg", false, 0, ""},
    {"e5", false, 0, ""},
    {".", false, 0, ""},
    {"+.", false, 0, ""},
    {"+-1", false, 0, ""},
    {"\xe2\x88\x92" "3 m", false, 0, ""},  // the minus sign is not a sign here
    {"\xd9\xa3", false, 0, ""},            // only ASCII digits are read
    {"inf", false, 0, ""},
    {"nan", false, 0, ""},
};

TEST(QuantityFromInput, Texts) {
  for (const auto& c : kTexts) {
    auto q = quantity_from_input(InputValue(std::string(c.text)), "m/s");
    // A mismatch ends the whole test, so later rows do not run.
    ASSERT_EQ(q.has_value(), c.present) << c.text;
    if (!q) continue;
    EXPECT_EQ(q->number, c.number) << c.text;
    // -0.0 == 0.0 holds, so only the sign bit tells "-0" from "0".
    EXPECT_EQ(std::signbit(q->number), std::signbit(c.number)) << c.text;
    EXPECT_EQ(q->unit, c.unit) << c.text;
  }
}

TEST(QuantityFromInput, NumbersAndJson) {
  auto i = quantity_from_input(InputValue(std::int64_t{3}), "m/s");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->number, 3.0);
  EXPECT_EQ(i->unit, "m/s");
  // Nearest float, ties to even.
  auto big = quantity_from_input(InputValue(std::int64_t{9007199254740993}), "");
  // 2^53 + 1 lies midway between the doubles ending in 992 and 994.
  EXPECT_EQ(big->number, 9007199254740992.0);
  auto nan = quantity_from_input(InputValue(std::numeric_limits<double>::quiet_NaN()), "K");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(nan->number));
  EXPECT_EQ(nan->unit, "K");
  EXPECT_EQ(quantity_from_input(InputValue(-HUGE_VAL), "K")->number, -HUGE_VAL);
  for (const char* json : {"null", "true", "[1]", "{\"a\":1}"})
    EXPECT_FALSE(quantity_from_input(InputValue(*json_parse(json).value), "m")) << json;
  // A JSON string or number held as Json states no quantity either.
  EXPECT_FALSE(quantity_from_input(InputValue(std::in_place_index<0>, Json::string("3 kg")), "m"));
  // Index 0 selects the Json alternative explicitly, so this 3 differs from the std::int64_t 3
  // above.
  EXPECT_FALSE(quantity_from_input(InputValue(std::in_place_index<0>, Json::number("3")), "m"));
}

}  // namespace
