/*
 * Checks the error bounds that eval_expr attaches to formula values, and the judgements built on
 * them: reliability, magnitude, sign and the presence of log1p. Trees and bindings are read from
 * text by formula_fixture, then compared bit for bit with a fixture table or with figures worked
 * out by hand. The last test covers residual_at, which adds up several trees with one symbol
 * replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "expr/bounds.h"
#include "fixture.h"
#include "formula_fixture.h"

namespace {

// 2^-52, the spacing of doubles just above 1, used as the unit u of the hand-written bounds.
constexpr double kU = 2.220446049250313e-16;

using fixture::f64;
using fixture::same_f64;

using formula_fixture::bindings;
using formula_fixture::tree;

// Absent ("-") or the same number.
bool same_opt(const std::optional<double>& got, const std::string& want) {
  return want == "-" ? !got : got && same_f64(*got, f64(want));
}

// Bounded values and every judgement, against a literal transcription of the rules (gen_formula.py).
TEST(FormulaBounds, MatchTranscription) {
  auto rows = fixture::read("fixtures/formula_bounds.txt");
  ASSERT_GT(rows.size(), 400u);
  for (const auto& c : rows) {
    // Columns: tree, bindings, value or error, then the six judgements in the order checked below.
    ASSERT_EQ(c.size(), 9u) << c[0];
    FormulaExpr e = tree(c[0]);
    FormulaBindings b = bindings(c[1]);
    auto r = eval_expr(e, b);
    if (c[2][0] == '!') {
      EXPECT_EQ(r.error, c[2].substr(1)) << c[0];
    } else {
      ASSERT_TRUE(r.ok()) << c[0] << ": " << r.error;
      std::stringstream parts(c[2]);
      std::string re, im, bound;
      // The parts are taken as words and converted by f64, because strtod reads the hexadecimal
      // float form.
      parts >> re >> im >> bound;
      EXPECT_TRUE(same_f64(r.value->value.re, f64(re)) && same_f64(r.value->value.im, f64(im))) << c[0];
      EXPECT_TRUE(same_f64(r.value->bound, f64(bound))) << c[0] << " bound " << r.value->bound << " want " << bound;
    }
    // The judgements are checked for refused formulas too: a tree whose value cannot be had may
    // still have a sign or a magnitude.
    EXPECT_EQ(formula_value_reliable(e, b), c[3] == "1") << c[0];
    EXPECT_TRUE(same_opt(formula_value_log10(e, b), c[4])) << c[0];
    EXPECT_TRUE(same_opt(formula_log10_magnitude(e, b), c[5])) << c[0];
    EXPECT_EQ(formula_magnitude_reliable(e, b), c[6] == "1") << c[0];
    auto s = formula_sign(e, b);
    EXPECT_EQ(!s ? "-" : *s > 0 ? "+1" : "-1", c[7]) << c[0];
    EXPECT_EQ(formula_has_log1p(e), c[8] == "1") << c[0];
  }
}

// Figures stated for these rules, written out independently of the transcription.
TEST(FormulaBounds, StatedBounds) {
  auto bound = [](const char* json, const FormulaBindings& b = {}) {
    auto r = eval_expr(tree(json), b);
    EXPECT_TRUE(r.ok()) << json;
    // NaN equals nothing, so a failed evaluation also fails the comparison made by the caller.
    return r.ok() ? r.value->bound : NAN;
  };
  EXPECT_EQ(bound(R"({"n":0.1})"), 0.1 * kU);
  // Each term brings u times its size and this two-term sum adds as much again. By the same count
  // 1 and -1 reach 4u, although their sum is 0.
  EXPECT_EQ(bound(R"({"+":[{"n":1},{"n":1e-20}]})"), 2 * kU * (1 + 1e-20));
  EXPECT_EQ(bound(R"({"*":[]})"), kU);
  // (1 - 1) * y: the zero factor's bound 4u is scaled by |y|; then u * |0| adds nothing.
  EXPECT_EQ(bound(R"({"*":[{"+":[{"n":1},{"n":-1}]},{"s":"y"}]})", {{"y", 3.0}}), 4 * kU * 3.0);
  // The bound of z is u * |0| and the bound of y is scaled by |z| = 0, so nothing remains.
  EXPECT_EQ(bound(R"({"*":[{"s":"z"},{"s":"y"}]})", {{"y", 3.0}, {"z", 0.0}}), 0.0);
  EXPECT_EQ(bound(R"({"^":[{"s":"z"},{"n":-1}]})", {{"z", 0.0}}), HUGE_VAL);
  EXPECT_TRUE(std::isfinite(bound(R"({"^":[{"n":2},{"n":-1}]})")));
  // The slope of asin is infinite at 1, so an input error of u moves the result by about sqrt(2u);
  // the second term is 2u times the value pi/2.
  EXPECT_EQ(bound(R"({"f":"asin","a":[{"n":1}]})"), std::sqrt(2 * kU) + 1.5707963267948966 * 4.440892098500626e-16);
}

TEST(FormulaBounds, StatedJudgements) {
  FormulaBindings none;
  auto mag = [&](const char* json) { return formula_log10_magnitude(tree(json), none); };
  auto sign = [&](const char* json, const FormulaBindings& b = {}) { return formula_sign(tree(json), b); };
  const char* exp1000 = R"({"f":"exp","a":[{"n":1000}]})";
  ASSERT_TRUE(mag(exp1000));
  // exp(1000) overflows a double, but its logarithm is simply 1000 / ln 10, so the magnitude is
  // reliable while the value is not.
  EXPECT_NEAR(*mag(exp1000), 434.29448190325176, 1e-12);
  EXPECT_TRUE(formula_magnitude_reliable(tree(exp1000), none));
  EXPECT_FALSE(formula_value_reliable(tree(exp1000), none));
  auto big = mag(R"({"+":[{"*":[{"n":1e300},{"n":1e300}]},{"n":-1}]})");
  ASSERT_TRUE(big);
  // The product overflows as a value, yet its logarithms add up to 300 + 300, and the -1 is too
  // small to change that.
  EXPECT_EQ(*big, 600);
  EXPECT_FALSE(mag(R"({"+":[{"n":1},{"n":-1}]})"));
  EXPECT_EQ(sign(R"({"^":[{"n":-2},{"n":3}]})"), -1.0);
  // A negative base with a fractional exponent gives a complex result, which has no sign.
  EXPECT_FALSE(sign(R"({"^":[{"n":-2},{"n":2.5}]})"));
  EXPECT_EQ(sign(R"({"f":"exp","a":[{"s":"x"}]})"), 1.0);  // without evaluating: x is unbound
  EXPECT_FALSE(sign(R"({"+":[{"n":1},{"n":-1}]})"));
  EXPECT_FALSE(formula_value_reliable(tree(R"({"+":[{"n":1},{"n":-1}]})"), none));
  // The log1p sits inside a sin argument inside an exponent, so the search has to descend through
  // the whole tree.
  EXPECT_TRUE(formula_has_log1p(tree(R"({"^":[{"n":2},{"f":"sin","a":[{"n":1},{"f":"log1p","a":[{"n":1}]}]}]})")));
  EXPECT_FALSE(formula_has_log1p(tree(R"({"f":"log","a":[{"n":1}]})")));
}

TEST(FormulaBounds, ResidualAt) {
  FormulaBindings b{{"x", 5.0}, {"y", 2.0}};
  auto empty = residual_at({}, b, "x", 1.0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, std::make_pair(0.0, 0.0));
  // The symbol's value is replaced in a copy; the caller's bindings stay as they were.
  std::vector<FormulaExpr> trees{tree(R"({"*":[{"s":"x"},{"s":"y"}]})"), tree(R"({"n":-1})")};
  auto r = residual_at(trees, b, "x", 3.0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, 5.0);
  // Relative errors of x, y and the product's rounding, scaled by the product 6, plus u for the
  // constant -1. The value is 3 * 2 - 1 = 5.
  EXPECT_EQ(r->second, (3.0 * kU / 3.0 + 2.0 * kU / 2.0 + kU) * 6.0 + kU);
  EXPECT_EQ(b.at("x"), 5.0);
  // Even an imaginary part of 1e-30 is refused; the next two cases are an unbound symbol and a
  // value that overflows.
  EXPECT_FALSE(residual_at({tree(R"({"c":[1,1e-30]})")}, b, "x", 1.0));
  EXPECT_FALSE(residual_at({tree(R"({"s":"nope"})")}, b, "x", 1.0));
  EXPECT_FALSE(residual_at({tree(R"({"f":"exp","a":[{"n":1000}]})")}, b, "x", 1.0));
}

}  // namespace
