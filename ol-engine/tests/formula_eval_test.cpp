/*
 * Checks eval_expr_complex and lambert_w, both the numbers they return and the texts of their
 * refusals. Fixture tables are compared bit for bit, while the stated values allow a small
 * tolerance. Each formula starts as JSON text, becomes a tree through formula_fixture and is
 * evaluated with a set of bindings that may be empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr/eval.h"
#include "fixture.h"
#include "formula_fixture.h"
#include "num.h"

namespace {

using fixture::f64;
using fixture::same_f64;

using formula_fixture::bindings;
using formula_fixture::tree;

// Values and refusals of a literal transcription of the evaluation rules (gen_formula.py).
TEST(FormulaEval, MatchesTranscriptionBitForBit) {
  auto rows = fixture::read("fixtures/formula_eval.txt");
  // Guards against a missing or truncated fixture, which would otherwise leave the loop with
  // little or nothing to check.
  ASSERT_GT(rows.size(), 400u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    auto r = eval_expr_complex(tree(row[0]), bindings(row[1]));
    if (row[2][0] == '!') {
      EXPECT_FALSE(r.ok()) << row[0];
      EXPECT_EQ(r.error, row[2].substr(1)) << row[0];
      // A refusal has no value to read, so the comparisons below must be skipped.
      continue;
    }
    ASSERT_TRUE(r.ok()) << row[0] << ": " << r.error;
    // The expected value is written as "re im" with one space between the parts.
    auto space = row[2].find(' ');
    double re = f64(row[2].substr(0, space)), im = f64(row[2].substr(space + 1));
    // Comparing bits tells 0.0 from -0.0, which plain equality would not; any two NaNs count as
    // equal.
    EXPECT_TRUE(same_f64(r.value->re, re) && same_f64(r.value->im, im))
        << row[0] << " " << row[1] << ": got " << r.value->re << " " << r.value->im << ", want " << row[2];
  }
}

TEST(FormulaEval, LambertWBothBranchesMatchTranscription) {
  auto rows = fixture::read("fixtures/lambert_w.txt");
  ASSERT_GT(rows.size(), 800u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    double x = f64(row[0]);
    // The second argument selects the lower branch, written "-1" in the table; other entries mean
    // the principal branch.
    auto r = lambert_w(x, row[1] == "-1");
    if (row[2][0] == '!') {
      EXPECT_EQ(r.error, row[2].substr(1)) << row[0] << " branch " << row[1];
      continue;
    }
    ASSERT_TRUE(r.ok()) << row[0] << " branch " << row[1] << ": " << r.error;
    EXPECT_TRUE(same_f64(*r.value, f64(row[2]))) << row[0] << " branch " << row[1] << ": got " << *r.value;
  }
}

// A formula with the real and imaginary parts expected of it; real results state an imaginary part
// of 0.
struct Approx {
  const char* json;
  double re, im;
};

// Values stated for these rules, independent of the transcription.
const Approx kStated[] = {
    {R"({"^":[{"n":-8},{"q":[1,3]}]})", 1.0, 1.7320508075688772},
    {R"({"^":[{"n":8},{"q":[-1,3]}]})", 0.5, 0},
    {R"({"^":[{"n":-2},{"n":3}]})", -8, 0},
    {R"({"^":[{"n":-2},{"n":0.5}]})", 0, 1.4142135623730951},
    {R"({"^":[{"n":0},{"n":-1}]})", HUGE_VAL, 0},
    {R"({"^":[{"n":0},{"n":0}]})", 1, 0},
    {R"({"f":"log","a":[{"^":[{"n":10},{"n":400}]}]})", 921.0340371976183, 0},
    {R"({"f":"asin","a":[{"n":2}]})", 1.5707963267948966, -1.3169578969248166},
    {R"({"f":"asin","a":[{"n":0.5}]})", 0.5235987755982989, 0},
    {R"({"f":"atan","a":[{"n":1}]})", 0.7853981633974483, 0},
    {R"({"f":"log1p","a":[{"n":-1}]})", -HUGE_VAL, 0},
    {R"({"f":"log1p","a":[{"n":-2}]})", 0, 3.141592653589793},
    {R"({"f":"log","a":[{"n":0}]})", -HUGE_VAL, 0},
    {R"({"f":"LambertW","a":[{"n":0}]})", 0, 0},
    {R"({"f":"LambertW","a":[{"n":1}]})", 0.5671432904097838, 0},
    {R"({"f":"LambertW","a":[{"n":-0.1},{"n":-1}]})", -3.577152063957297, 0},
    {R"({"f":"LambertW","a":[{"n":-0.36787944117144233}]})", -1, 0},
    {R"({"f":"LambertW","a":[{"n":-0.36787944117144233},{"n":-1}]})", -1, 0},
    {R"({"+":[]})", 0, 0},
    {R"({"*":[]})", 1, 0},
};

// Powers take the principal root: (-8)^(1/3) is 1 + 1.732i, not -2. The logarithm of 10^400 is
// expected as 400 * ln 10 = 921.03, although 10^400 itself overflows a double.
TEST(FormulaEval, StatedValues) {
  for (const auto& c : kStated) {
    auto r = eval_expr_complex(tree(c.json), {});
    ASSERT_TRUE(r.ok()) << c.json << ": " << r.error;
    for (auto [got, want] : {std::pair{r.value->re, c.re}, std::pair{r.value->im, c.im}}) {
      // The distance between two equal infinities is NaN, so infinite parts are compared exactly.
      if (std::isinf(want)) {
        EXPECT_EQ(got, want) << c.json;
      } else {
        // The tolerance is absolute up to 1 and relative beyond it: for 921.03 it is about
        // 3.7e-13.
        EXPECT_NEAR(got, want, 4e-16 * std::fmax(1.0, std::fabs(want))) << c.json;
      }
    }
  }
  // Lambert W at +inf, where no tree can reach (numbers must be finite).
  EXPECT_EQ(*lambert_w(HUGE_VAL, false).value, HUGE_VAL);
}

// The error is compared as a whole text, so rewording a message in the evaluator breaks these
// cases.
struct Refusal {
  const char* json;
  const char* error;
};

// A zero factor does not hide an unbound symbol, as 0 * q still asks for q. In the last sum the
// complex atan is reported rather than the later unbound zz, so the first failing term decides.
// 1e308 * 10 * 0 becomes infinity times 0, which is how a NaN reaches LambertW.
const Refusal kRefusals[] = {
    {R"({"*":[{"n":0},{"s":"q"}]})", "no value for q"},
    {R"({"f":"atan","a":[{"c":[1,1]}]})", "complex atan"},
    {R"({"f":"LambertW","a":[{"c":[1,1]}]})", "LambertW of a complex number"},
    {R"({"f":"LambertW","a":[{"*":[{"n":1e308},{"n":10},{"n":0}]}]})", "LambertW of NaN"},
    {R"({"f":"LambertW","a":[{"n":-1}]})", "LambertW below -1/e has no real value"},
    {R"({"f":"LambertW","a":[{"n":0},{"n":-1}]})", "the lower branch of LambertW is real only for -1/e <= x < 0"},
    {R"({"f":"sin","a":[]})", "no argument for sin"},
    {R"({"+":[{"n":1},{"f":"atan","a":[{"c":[0,1]}]},{"s":"zz"}]})", "complex atan"},
};

TEST(FormulaEval, Refusals) {
  for (const auto& c : kRefusals) {
    auto r = eval_expr_complex(tree(c.json), {});
    EXPECT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error, c.error) << c.json;
  }
}

TEST(FormulaEval, RealLog1pUsesTheEngineKernel) {
  // The values stay above -1, where log1p is real. For 1e-300 the sum 1 + x rounds to 1, so
  // computing log(1 + x) directly would give 0.
  for (double x : {1e-300, 1e-10, -0.25, 0.3, 1.0, 1e10, -0.9999999999}) {
    FormulaBindings b{{"x", x}};
    auto r = eval_expr_complex(tree(R"({"f":"log1p","a":[{"s":"x"}]})"), b);
    ASSERT_TRUE(r.ok());
    // Bit equality with math_log1p ties the evaluator to that function; another log1p that differs
    // in the last digit would fail here.
    EXPECT_TRUE(same_f64(r.value->re, math_log1p(x))) << x;
    EXPECT_EQ(r.value->im, 0);
  }
}

}  // namespace
