// The fuzz targets' check that an expression reads back from its printed text with its value:
// equal expressions never stop a run, whatever their doubles give, and a real difference does.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/expr_values.h"
#include "symparse/mathtext.h"

namespace {

Expr read(const std::string& text) {
  const auto r = sympify_text(text);
  EXPECT_EQ(r.index(), 0u) << text << ": " << (r.index() == 1 ? std::get<1>(r) : "");
  return r.index() == 0 ? std::get<0>(r) : Expr();
}

TEST(FuzzChecks, ReadBackValuesAreComparedExactlyWhereTheyCanBe) {
  // A fuzz input whose print and read-back are equal as rationals; as doubles the argument of
  // the outer sine, near 10^24, has no significant digit, and the two gave 2.83 and 1.67.
  const Expr found = read("sec(sin(2-arctan(t))sec(sin(2(3x^3)((4x^3)((4x-3)y+13./2)141582653580^2) \u2212 "
                          "758/9((4x-3)y+13./2)14158265371104232-arctan(t))))");
  EXPECT_EQ(read_back_difference(found, read(expr_to_text(found))), std::nullopt) << expr_to_text(found);
  struct Case {
    const char* a;
    const char* b;
    bool differ;
  } cases[] = {
      {"sin(10^30*(x + 1/3))", "sin(10^30*x + 10^30/3)", false},  // one value exactly, no digit as doubles
      {"x*(y + 1/2)*3", "(3y + 3/2)*x", false},
      {"x", "x + 10^-40", true},                                   // exactly, where doubles are equal
      {"x^64*y", "x^64*y + 1", true},
      {"sin(x)", "cos(x)", true},                                  // by the doubles
      {"sqrt(x) + atan(y)", "sqrt(x) + atan(y) + 1/1000", true},
      {"sin(10^30*x)", "sin(10^30*x + 1)", false},                 // cannot be told: no digit
  };
  for (const Case& c : cases) {
    const std::optional<std::string> d = read_back_difference(read(c.a), read(c.b));
    EXPECT_EQ(d.has_value(), c.differ) << c.a << " and " << c.b << ": " << d.value_or("");
  }
}

}  // namespace
