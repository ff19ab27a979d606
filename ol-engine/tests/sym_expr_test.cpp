// Canonical construction, powers and functions, and the printed texts of expressions.
#include <gtest/gtest.h>

#include <algorithm>

#include "sym/expr.h"
#include "sym_build.h"

namespace {

using namespace symtest;
using K = ExprFuncKind;

// Pins down what the canonical constructors return, mostly through printed text, and through node
// kinds and item order where text cannot show the structure. The file-wide constants are shared by
// the tests and never modified. Table rows are written with the operators of sym_build.h, so a row
// with several operators shows the outcome of a chain of constructor calls, each working on the
// already canonical result of the one before.
const Expr x = sym("x"), y = sym("y"), z = sym("z");
// The trailing underscore matters: plain NAN is a macro of <cmath> and would be replaced by a
// floating constant.
const Expr PI = expr_pi(), EE = expr_e(), ZOO = expr_zoo(), NAN_ = expr_nan();

struct TextCase {
  Expr e;
  const char* text;
};

// Uses EXPECT so that one mismatch does not hide later ones; the zero-based row number locates the
// failing entry in its table.
void expect_texts(const std::vector<TextCase>& cases) {
  int row = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.e), c.text) << "row " << row;
    ++row;
  }
}

TEST(SymExpr, SumsAndProductsCollect) {
  // Like terms and like bases merge as operands arrive: x*y*x becomes x*y and then y*x**2, with
  // the plain symbol sorted before the power. Radicals of different numbers stay apart, as in
  // sqrt(2)*sqrt(3). A nan operand wins over everything, zoo + zoo and 0*zoo are nan, yet zoo*x
  // stays zoo.
  expect_texts({
      {expr_sum({}), "0"},
      {expr_product({}), "1"},
      {num(1, 2) + num(1, 3), "5/6"},
      {x + 2 * x, "3*x"},
      {x - x, "0"},
      {2 + x + 3, "x + 5"},
      {x * y, "x*y"},
      {y * x, "x*y"},
      {x * x, "x**2"},
      {x * pow(x, -1), "1"},
      {x * y * x, "y*x**2"},
      {2 * (x + 1), "2*x + 2"},
      {-(x + y), "-x - y"},
      {expr_product({num(2), x + 1, y}), "2*y*(x + 1)"},
      {f(K::Exp, x) * f(K::Exp, -x), "1"},
      {f(K::Exp, x) * EE, "exp(x + 1)"},
      {EE * EE, "exp(2)"},
      {sqrt(num(2)) * sqrt(num(2)), "2"},
      {sqrt(num(2)) * sqrt(num(3)), "sqrt(2)*sqrt(3)"},
      {2 * sqrt(num(2)), "2*sqrt(2)"},
      {x * pow(x * y, num(1, 2)) * pow(x * y, num(3, 2)), "x*x**2*y**2"},
      {NAN_ + x, "nan"},
      {NAN_ * x, "nan"},
      {ZOO + ZOO, "nan"},
      {ZOO + 1, "zoo"},
      {num(0) * ZOO, "nan"},
      {ZOO * x, "zoo"},
      {ZOO * ZOO, "zoo"},
      {num(0) * x, "0"},
  });
  // A one-element list comes back unchanged; the structure of the distributed and kept forms.
  EXPECT_TRUE(expr_eq(expr_sum({x}), x));
  // A number times a lone sum is distributed, giving a sum node 2*x + 2. With a further factor, as
  // in the next case, the sum is kept whole.
  EXPECT_TRUE((2 * (x + 1)).is(ExprKind::Add));
  const Expr kept = expr_product({num(2), x + 1, y});
  ASSERT_TRUE(kept.is(ExprKind::Mul));
  EXPECT_EQ(kept.items().size(), 3u);
  EXPECT_TRUE(kept.items()[2].is(ExprKind::Add));
  // The two powers of x*y merge first, 1/2 + 3/2 = 2, and (x*y)**2 then opens into x**2*y**2,
  // which leaves the separate x beside x**2.
  const Expr xyx = x * pow(x * y, num(1, 2)) * pow(x * y, num(3, 2));
  ASSERT_EQ(xyx.items().size(), 3u);  // [x, x**2, y**2]: not collected again
}

TEST(SymExpr, OneTreeFromEveryPermutation) {
  // Sums draw on the first six entries and products on the last six, so 3/4, sin(z) and x + y take
  // part in both. Six operands give 720 orders for each pass.
  const std::vector<Expr> operands = {x, 2 * y, pow(x, 2), num(3, 4), f(K::Sin, z), x + y, PI, -x, sqrt(num(2))};
  std::vector<int> idx(6);
  for (int i = 0; i < 6; ++i) idx[i] = i;
  // The second pass needs no reset of idx: when next_permutation returns false it has put the
  // sequence back in ascending order, which is also the start it needs to visit every order.
  for (bool product : {false, true}) {
    std::optional<Expr> first;
    do {
      std::vector<Expr> v;
      for (int i : idx) v.push_back(operands[i + (product ? 3 : 0)]);
      Expr r = product ? expr_product(v) : expr_sum(v);
      if (!first) {
        first = r;
      } else {
        // Compares the trees and not only their texts; the first order tried serves as the
        // reference.
        EXPECT_TRUE(expr_eq(*first, r)) << text(*first) << " vs " << text(r);
      }
    } while (std::next_permutation(idx.begin(), idx.end()));
  }
}

TEST(SymExpr, OrderAndEquality) {
  // Numbers come first by value, then pi before E, then symbols by character code, so X precedes x
  // and x precedes its extension x1, and a sum comes last. Only neighbours are compared, each pair
  // in both directions to show that the sign flips.
  const std::vector<Expr> ascending = {num(-1), num(1, 2), num(2), PI, EE, sym("X"), x, sym("x1"), x + 1};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(expr_cmp(ascending[i], ascending[i + 1]), 0) << i;
    EXPECT_GT(expr_cmp(ascending[i + 1], ascending[i]), 0) << i;
  }
  // Unlike a floating NaN, the nan node equals itself.
  EXPECT_TRUE(expr_eq(NAN_, NAN_));
  EXPECT_FALSE(expr_eq(x, y));
}

TEST(SymExpr, ZooAndNanThroughEveryConstructor) {
  // The exponent 0 does not rescue nan, but zoo**0 is 1, so nan has to be recognised before the
  // zero-exponent rule applies. Sin and Exp turn zoo into nan, while Log and Abs keep it.
  expect_texts({
      {expr_sum({x, NAN_}), "nan"},
      {expr_product({ZOO, x}), "zoo"},
      {pow(NAN_, num(0)), "nan"},
      {pow(x, NAN_), "nan"},
      {pow(ZOO, num(0)), "1"},
      {pow(ZOO, 2), "zoo"},
      {pow(ZOO, -1), "0"},
      {pow(ZOO, x), "nan"},
      {f(K::Sin, ZOO), "nan"},
      {f(K::Exp, ZOO), "nan"},
      {f(K::Sin, NAN_), "nan"},
      {f(K::Log, ZOO), "zoo"},
      {f(K::Abs, ZOO), "zoo"},
      {f(K::Log, NAN_), "nan"},
      {x / num(0), "zoo"},
  });
  // Even without an x inside, the derivative of zoo is nan and not the 0 of an ordinary constant.
  EXPECT_TRUE(sym_diff(ZOO, "x").is(ExprKind::NaN));
}

TEST(SymExpr, Powers) {
  // Perfect powers leave the radical: 12 = 2**2 * 3 gives 2*sqrt(3), and 2**(3/2) is the root of
  // 8, hence 2*sqrt(2). A negative base under a fractional exponent stays as written, so
  // (-8)**(1/3) does not become -2. The root of x**2 is Abs(x), whereas the root of x**4 needs no
  // Abs because x**2 cannot be negative for real x.
  expect_texts({
      {pow(num(0), num(0)), "1"},
      {pow(x, 0), "1"},
      {pow(num(1), x), "1"},
      {pow(x, 1), "x"},
      {pow(EE, x), "exp(x)"},
      {pow(EE, 1), "E"},
      {pow(EE, 2), "exp(2)"},
      {pow(num(0), 2), "0"},
      {pow(num(0), -1), "zoo"},
      {pow(num(0), num(-1, 2)), "zoo"},
      {pow(num(0), num(1, 2)), "0"},
      {pow(num(0), x), "0**x"},
      {pow(num(8), num(1, 3)), "2"},
      {pow(num(4), num(-1, 2)), "1/2"},
      {pow(num(1, 4), num(1, 2)), "1/2"},
      {pow(num(8), num(1, 2)), "2*sqrt(2)"},
      {pow(num(12), num(1, 2)), "2*sqrt(3)"},
      {pow(num(2), num(3, 2)), "2*sqrt(2)"},
      {pow(num(2), num(-1, 2)), "sqrt(2)/2"},
      {pow(num(2), num(1, 2)), "sqrt(2)"},
      {pow(num(3, 2), num(1, 2)), "sqrt(3)/sqrt(2)"},
      {pow(num(2), -3), "1/8"},
      {pow(num(-1), num(1, 2)), "sqrt(-1)"},
      {pow(num(-8), num(1, 3)), "(-8)**(1/3)"},
      {pow(num(-2), x), "(-2)**x"},
      {pow(num(-2), 3), "-8"},
      {pow(num(-1, 2), -2), "4"},
      {pow(pow(x, 2), num(1, 2)), "Abs(x)"},
      {pow(pow(x, 4), num(1, 2)), "x**2"},
      {pow(pow(PI, 2), num(1, 2)), "sqrt(pi**2)"},
      {pow(pow(x, 2), num(1, 3)), "(x**2)**(1/3)"},
      {pow(pow(x, num(1, 2)), 2), "x"},
      {pow(f(K::Abs, x), 2), "x**2"},
      {pow(f(K::Abs, x), 3), "Abs(x)**3"},
      {pow(x * y, 2), "x**2*y**2"},
      {pow(x * y, num(1, 2)), "sqrt(x*y)"},
      {pow(x + 1, 2), "(x + 1)**2"},
      {pow(f(K::Exp, x), 3), "exp(3*x)"},
      {pow(2 * x, 2), "4*x**2"},
      {pow(-x, 2), "x**2"},
  });
  // (3/2)**(1/2) keeps its radicals in the order numerator, denominator.
  const Expr r = pow(num(3, 2), num(1, 2));
  ASSERT_TRUE(r.is(ExprKind::Mul));
  EXPECT_EQ(text(r.items()[0]), "sqrt(3)");
  EXPECT_EQ(text(r.items()[1]), "1/sqrt(2)");
}

TEST(SymExpr, PerfectPowerSplit) {
  // Each row satisfies n = outside**q * inside. For 72 and q = 2 that is 6**2 * 2, and for 248832
  // it is 288**2 * 3. With q = 1 everything moves outside; with 1024 and q = 11 nothing does,
  // since 2**10 falls one factor short.
  struct Case {
    long n, q, outside, inside;
  } cases[] = {{8, 3, 2, 1}, {12, 2, 2, 3}, {72, 2, 6, 2}, {1024, 3, 8, 2}, {248832, 2, 288, 3}, {1, 5, 1, 1}, {7, 1, 7, 1}, {1024, 10, 2, 1}, {1024, 11, 1, 1024}};
  for (const auto& c : cases) {
    auto [o, i] = perfect_power_split(mpz_class(c.n), static_cast<std::uint64_t>(c.q));
    EXPECT_EQ(o, c.outside) << c.n << " " << c.q;
    EXPECT_EQ(i, c.inside) << c.n << " " << c.q;
  }
  // A square of a prime above 99999 is found by the root test; times 2 it stays inside.
  const mpz_class p = 100003;
  EXPECT_EQ(perfect_power_split(p * p, 2).first, p);
  // The split is therefore not always maximal, and callers must not assume that the inside part is
  // free of q-th powers.
  EXPECT_EQ(perfect_power_split(2 * p * p, 2).first, 1);
  // A huge root order is answered at once.
  EXPECT_EQ(perfect_power_split(mpz_class(12345), 4294967295u).second, 12345);
}

TEST(SymExpr, ExactPowerSizeCap) {
  // Powers whose exact value would exceed the integer size limit stay nodes, estimated before
  // anything is computed, so none of these exhausts memory.
  const Expr big = pow(num(10), pow(num(10), 18));
  ASSERT_TRUE(big.is(ExprKind::Pow));
  EXPECT_EQ(text(big), "10**1000000000000000000");
  // The first three steps reach 10**262144, about 871 thousand bits. The fourth would need some 56
  // million bits, so from there on the exponents are kept symbolic over an exact base.
  const Expr nested = pow(pow(pow(pow(pow(num(10), 64), 64), 64), 64), 64);
  ASSERT_TRUE(nested.is(ExprKind::Pow));
  EXPECT_LE(mpz_bit_length(nested.base().number().get_num()), BIGINT_MAX_BITS);
  // The negative exponent inverts the base, so the size to estimate is that of 3**4000000, about
  // 6.3 million bits.
  EXPECT_TRUE(pow(num(1, 3), -4000000).is(ExprKind::Pow));
  EXPECT_TRUE(pow(num(2), num(-10000001, 2)).is(ExprKind::Pow));
  // Just inside the cap the power is exact.
  const Expr inside = pow(num(2), 4194303);
  ASSERT_TRUE(inside.is(ExprKind::Number));
  // 2**4194303 is a one followed by 4194303 zero bits, hence one bit more than its exponent.
  EXPECT_EQ(mpz_bit_length(inside.number().get_num()), 4194304u);
  // The size of the result matters, not that of the exponent: a power of -1 never grows, so it is
  // evaluated exactly.
  EXPECT_TRUE(pow(num(-1), pow(num(10), 18)).is(ExprKind::Number));
}

TEST(SymExpr, FunctionsSpecialValuesAndSigns) {
  const Expr pi6 = PI / 6, pi4 = PI / 4, pi3 = PI / 3, pi2 = PI / 2;
  // Odd functions pull a leading minus out and even ones drop it, which is how sin(1 - x) becomes
  // -sin(x - 1) and cos(1 - x) becomes cos(x - 1). Exp and Acos keep the sign inside. Multiples of
  // pi without a listed value, such as pi/5, stay unevaluated, and so does asin(1/2) after its
  // sign has moved out.
  expect_texts({
      {f(K::Sin, num(0)), "0"},
      {f(K::Cos, num(0)), "1"},
      {f(K::Tan, num(0)), "0"},
      {f(K::Sec, num(0)), "1"},
      {f(K::Csc, num(0)), "zoo"},
      {f(K::Cot, num(0)), "zoo"},
      {f(K::Sin, pi6), "1/2"},
      {f(K::Cos, pi6), "sqrt(3)/2"},
      {f(K::Sin, pi4), "sqrt(2)/2"},
      {f(K::Tan, pi4), "1"},
      {f(K::Tan, pi3), "sqrt(3)"},
      {f(K::Tan, pi6), "sqrt(3)/3"},
      {f(K::Tan, pi2), "zoo"},
      {f(K::Sin, PI), "0"},
      {f(K::Sin, 3 * PI / 2), "-1"},
      {f(K::Cos, 2 * PI), "1"},
      {f(K::Sin, -pi6), "-1/2"},
      {f(K::Sin, PI / 5), "sin(pi/5)"},
      {f(K::Sin, x + PI), "sin(x + pi)"},
      {f(K::Sin, num(2)), "sin(2)"},
      {f(K::Sin, -x), "-sin(x)"},
      {f(K::Cos, -x), "cos(x)"},
      {f(K::Tan, num(-2)), "-tan(2)"},
      {f(K::Sin, 1 - x), "-sin(x - 1)"},
      {f(K::Cos, 1 - x), "cos(x - 1)"},
      {f(K::Sinh, -x), "-sinh(x)"},
      {f(K::Cosh, -x), "cosh(x)"},
      {f(K::Exp, -x), "exp(-x)"},
      {f(K::Acos, -x), "acos(-x)"},
      {f(K::Asin, num(1)), "pi/2"},
      {f(K::Asin, num(-1)), "-pi/2"},
      {f(K::Atan, num(-1)), "-pi/4"},
      {f(K::Asin, num(-1, 2)), "-asin(1/2)"},
      {f(K::Acos, num(0)), "pi/2"},
      {f(K::Acos, num(-1)), "pi"},
      {f(K::Acos, num(1)), "0"},
      {f(K::Exp, num(0)), "1"},
      {f(K::Exp, num(1)), "E"},
      {f(K::Exp, f(K::Log, x)), "x"},
      {f(K::Log, f(K::Exp, x)), "x"},
      {f(K::Log, EE), "1"},
      {f(K::Log, num(1)), "0"},
      {f(K::Log, num(0)), "zoo"},
      {f(K::Log, num(-1)), "log(-1)"},
      {f(K::Abs, num(-3, 4)), "3/4"},
      {f(K::Abs, -x), "Abs(x)"},
      {f(K::Abs, f(K::Abs, x)), "Abs(x)"},
      {f(K::Abs, pow(x, 2)), "x**2"},
      {f(K::Abs, pow(x, 3)), "Abs(x**3)"},
      {f(K::Cosh, num(0)), "1"},
      {f(K::Tanh, num(0)), "0"},
  });
  EXPECT_TRUE(expr_looks_negative(-x));
  EXPECT_TRUE(expr_looks_negative(-2 * x * y));
  EXPECT_FALSE(expr_looks_negative(y - x));
  // A sum is negative here when its printed form starts with a minus: 1 - x prints as -x + 1,
  // while y - x starts with y.
  EXPECT_TRUE(expr_looks_negative(1 - x));
}

TEST(SymExpr, PrintedTexts) {
  // The plain number of a sum is printed last. Negative powers inside a product move below the
  // line, in parentheses when several factors share it, as in 3/(4*x). Standing alone, x**-1
  // prints as 1/x but x**-2 as x**(-2), so the text of a power depends on its surroundings.
  expect_texts({
      {x - 1, "x - 1"},
      {1 - x, "-x + 1"},
      {2 * pow(x, 2) + 3 * x, "2*x**2 + 3*x"},
      {pow(x, 2) + x + 1, "x**2 + x + 1"},
      {x + 1 / x, "x + 1/x"},
      {x * y + x, "x*y + x"},
      {2 * f(K::Sin, x) + 1, "2*sin(x) + 1"},
      {x + PI + 1, "x + pi + 1"},
      {pow(x, 2) - 2 * x * y + pow(y, 2), "-2*x*y + x**2 + y**2"},
      {-(x + y), "-x - y"},
      {-x, "-x"},
      {-pow(x, 2), "-x**2"},
      {x / 2, "x/2"},
      {-x / 2, "-x/2"},
      {3 * x / (4 * y), "3*x/(4*y)"},
      {3 / (4 * x), "3/(4*x)"},
      {2 / pow(x, 2), "2/x**2"},
      {-1 / x, "-1/x"},
      {1 / (x * y), "1/(x*y)"},
      {x / (y * z), "x/(y*z)"},
      {x / pow(y + 1, 2), "x/(y + 1)**2"},
      {pow(x, 2) * y, "y*x**2"},
      {(x + 1) * y, "y*(x + 1)"},
      {sqrt(num(2)) * x, "x*sqrt(2)"},
      {PI * x, "pi*x"},
      {EE * x, "E*x"},
      {sqrt(num(2)) / 2, "sqrt(2)/2"},
      {PI / 2, "pi/2"},
      {-PI / 4, "-pi/4"},
      {1 / x, "1/x"},
      {1 / (x + 1), "1/(x + 1)"},
      {1 / pow(x, 2), "x**(-2)"},
      {pow(x, num(1, 2)), "sqrt(x)"},
      {pow(x, num(-1, 2)), "1/sqrt(x)"},
      {pow(x + 1, num(1, 2)), "sqrt(x + 1)"},
      {pow(x + 1, num(-1, 2)), "1/sqrt(x + 1)"},
      {pow(x, num(1, 3)), "x**(1/3)"},
      {pow(x, num(-3, 2)), "x**(-3/2)"},
      {pow(x + 1, 2), "(x + 1)**2"},
      {pow(x * y, num(1, 3)), "(x*y)**(1/3)"},
      {pow(num(2), x), "2**x"},
      {pow(num(-2), x), "(-2)**x"},
      {pow(num(1, 2), x), "(1/2)**x"},
      {pow(x, y), "x**y"},
      {pow(x, PI), "x**pi"},
      {pow(x, y + 1), "x**(y + 1)"},
      {pow(x, f(K::Sin, y)), "x**(sin(y))"},
      {pow(x, -y), "x**(-y)"},
      {pow(f(K::Sin, x), 2), "sin(x)**2"},
      {pow(num(3, 2), num(1, 2)), "sqrt(3)/sqrt(2)"},
      {num(-3, 4), "-3/4"},
      {num(10), "10"},
      {ZOO, "zoo"},
      {NAN_, "nan"},
      {pow(num(-2), x) + x, "x + (-2)**x"},
  });
}

TEST(SymExpr, HelpersOfTheDataModel) {
  std::vector<std::string> names;
  expr_free_symbols(x * f(K::Sin, y) + y, names);
  // Names appear in the order they are first met in the canonical tree, without repeats. The lone
  // y sorts before the product x*sin(y), so y precedes x.
  EXPECT_EQ(names, (std::vector<std::string>{"y", "x"}));
  EXPECT_TRUE(expr_is_constant(PI * 2 + sqrt(num(2))));
  EXPECT_FALSE(expr_is_constant(f(K::Sin, x)));
  auto [c, rest] = expr_split_coefficient(-3 * x * y);
  EXPECT_EQ(c, -3);
  EXPECT_EQ(text(rest), "x*y");
  // Scaling a sum multiplies each term, in line with the distribution of a number over a lone sum.
  EXPECT_EQ(text(expr_scaled_term(Rational(2), x + 1)), "2*x + 2");
}

}  // namespace
