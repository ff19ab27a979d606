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
  // Fuzz inputs whose print and read-back are equal as rationals; as doubles a sine's argument
  // has no significant digit: near 10^24 (2.83 and 1.67), near 10^15 (1.01631 and 1.01633).
  for (const char* text : {"sec(sin(2-arctan(t))sec(sin(2(3x^3)((4x^3)((4x-3)y+13./2)141582653580^2) \u2212 "
                           "758/9((4x-3)y+13./2)14158265371104232-arctan(t))))",
                           "sec(sin(y-arctan(t))sec(sin(3(3x^3)((4^(3)x(4x-3)y+02./2)141582653582^0) \u2212 "
                           "758/9((4-3y^x)+13./2)14158267(353x^4)^2arctan(t))))"}) {
    const Expr found = read(text);
    EXPECT_EQ(read_back_difference(found, read(expr_to_text(found))), std::nullopt) << expr_to_text(found);
  }
  struct Case {
    const char* a;
    const char* b;
    bool differ;
  } cases[] = {
      {"sin(10^30*(x + 1/3))", "sin(10^30*x + 10^30/3)", false},  // one value exactly, no digit as doubles
      {"x*(y + 1/2)*3", "(3y + 3/2)*x", false},
      {"x", "x + 10^-40", true},                                   // exactly, where doubles are equal
      {"x^64*y", "x^64*y + 1", true},
      {"sin(x)", "cos(x)", true},                                  // by the values
      {"sqrt(x) + atan(y)", "sqrt(x) + atan(y) + 1/1000", true},
      {"sin(x + y)", "sin(x + y + 10^-11)", true},                 // in the 12th digit
      {"exp(sin(x)/3)", "exp(sin(x)/3)*(1 + 10^-12)", true},
      // One value by the multi-precision values; doubles keep no digit of the argument near 10^15.
      {"sin(10^15*(sin(x) + 1)*(sin(y) + 1))", "sin(10^15*(sin(x)*sin(y) + sin(x) + sin(y) + 1))", false},
      {"sin(10^30*x)", "sin(10^30*x + 1)", true},                  // the argument keeps its digits
      {"sin(10^40*sin(10^30*x))", "sin(10^40*sin(10^30*x) + 1)", true},
      {"tan(10^20*x)", "tan(10^20*x + 10^-12)", true},
      {"sin((10^60)^30*x)", "sin((10^60)^30*x + 1)", false},       // cannot be told: beyond 2^4096
  };
  for (const Case& c : cases) {
    const std::optional<std::string> d = read_back_difference(read(c.a), read(c.b));
    EXPECT_EQ(d.has_value(), c.differ) << c.a << " and " << c.b << ": " << d.value_or("");
  }
}

}  // namespace
