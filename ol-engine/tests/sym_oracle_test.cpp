// The symbolic algebra against its oracles (fixtures/gen_sym.py): sympy 1.14 for the meaning of
// constructions, derivatives, integrals, expansion and substitution (values at five points),
// sympy's exact polynomial operations, and a transcription of the float evaluators, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "py/methods.h"
#include "pysym/pysym.h"
#include "sym/eval.h"
#include "sym/poly.h"
#include "sym_build.h"
#include "value_codec.h"

namespace {

using fixture::split;

// Replays fixture rows that carry an operation or expression, its inputs and the expected answer.
// Three degrees of strictness apply: a tolerance for values of rewritten expressions, exact
// equality for rational coefficients, and identical bits for the float evaluators. Meaning is
// checked on canonical trees, but the evaluators get raw trees so that they walk exactly the shape
// in the row. Each test first demands a minimum row count, so a truncated fixture cannot pass by
// checking nothing.
Rational rat(const std::string& t) {
  Rational q(t, 10);
  // Equality of rationals compares numerator and denominator, so 2/4 must be reduced before it can
  // match 1/2.
  q.canonicalize();
  return q;
}

SymbolLookup bind(std::map<std::string, double> env) {
  // The map is moved into the closure, so the lookup owns its bindings and may outlive the
  // caller's copy.
  return [env = std::move(env)](std::string_view name) -> std::optional<double> {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// The meaning of extra depends on op: a variable name for diff, "x,0,1" style name and bounds for
// integrate, and "x=...;y=..." for substitution, which also takes any op not listed before it.
Expr apply(const std::string& op, const Expr& e, const std::string& extra) {
  if (op == "build") return e;
  if (op == "diff") return sym_diff(e, extra);
  if (op == "expand") return expr_expand(e);
  if (op == "integrate") {
    auto b = split(extra, ',');
    // Boxing the bounds as expressions keeps them exact rationals.
    Value spec = value_new_tuple({value_new_str(b[0]), expr_box(expr_number(rat(b[1]))), expr_box(expr_number(rat(b[2])))});
    PyResult r = sym_integrate(e, std::span<const Value>(&spec, 1));
    if (!r.ok()) {
      ADD_FAILURE() << "integrate refused: " << r.error().message;
      return expr_nan();
    }
    return value_expr(r.value());
  }
  SubstPairs pairs;
  for (const std::string& p : split(extra, ';')) {
    std::size_t eq = p.find('=');
    pairs.emplace_back(p.substr(0, eq), symtest::canonical(p.substr(eq + 1)));
  }
  return expr_substitute(e, pairs);
}

TEST(SymOracle, MeaningAgreesWithSympy) {
  auto rows = fixture::read("fixtures/sym_meaning.txt");
  ASSERT_GT(rows.size(), 400u);
  for (const auto& r : rows) {
    const Expr result = apply(r[0], symtest::canonical(r[1]), r[2]);
    const auto pts = split(r[3], ';');
    const auto vals = split(r[4], ';');
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const auto c = split(pts[k], ',');
      const auto v = sym_eval_numeric(result, bind({{"x", codec::parse_bits(c[0])},
                                                    {"y", codec::parse_bits(c[1])},
                                                    {"z", codec::parse_bits(c[2])}}));
      const double want = codec::parse_bits(vals[k]);
      // Alternative 0 holds the value; stopping here keeps the get below from throwing on a
      // failure.
      ASSERT_EQ(v.index(), 0u) << r[0] << " " << r[1] << " -> " << expr_to_text(result);
      const double got = std::get<0>(v);
      // The tolerance is relative above magnitude 1 and absolute below it: 500 allows 5e-10, 0.001
      // allows 1e-12. A NaN result fails the comparison.
      EXPECT_LE(std::fabs(got - want), 1e-12 * std::max(1.0, std::fabs(want)))
          << r[0] << " " << r[1] << " " << r[2] << " -> " << expr_to_text(result) << " at point " << k;
    }
  }
}

std::vector<Rational> coeffs(const std::string& t) {
  std::vector<Rational> c;
  // A dash stands for the empty list, the zero polynomial. Otherwise the constant term comes
  // first, so "3,0,1" is x**2 + 3.
  if (t == "-") return c;
  for (const std::string& q : split(t, ',')) c.push_back(rat(q));
  return c;
}

TEST(SymOracle, PolynomialsAgreeWithSympyExactly) {
  auto rows = fixture::read("fixtures/sym_poly.txt");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& r : rows) {
    const Poly a = poly_from_coeffs("x", coeffs(r[1]));
    const std::string what = r[0] + " " + r[1] + " " + r[2];
    if (r[0] == "divmod") {
      auto [q, rem] = poly_divmod(a, coeffs(r[2]));
      EXPECT_EQ(q.coefficients, coeffs(r[3])) << what;
      EXPECT_EQ(rem.coefficients, coeffs(r[4])) << what;
    } else if (r[0] == "gcd") {
      EXPECT_EQ(poly_gcd(a, poly_from_coeffs("x", coeffs(r[2]))).coefficients, coeffs(r[3])) << what;
    } else if (r[0] == "monic") {
      EXPECT_EQ(poly_monic(a).coefficients, coeffs(r[3])) << what;
    } else if (r[0] == "sqf_part") {
      EXPECT_EQ(poly_sqf_part(a).coefficients, coeffs(r[3])) << what;
    } else if (r[0] == "sqf_list") {
      PolyFactorList f = poly_sqf_list(a);
      EXPECT_EQ(f.leading, rat(r[3])) << what;
      // Factors are joined by '|', each as coefficients, a colon and the multiplicity:
      // "-2,1:1|1,1:2" is (x - 2)*(x + 1)**2. Their order is checked too.
      std::vector<std::string> want = r[4] == "-" ? std::vector<std::string>{} : split(r[4], '|');
      ASSERT_EQ(f.factors.size(), want.size()) << what;
      for (std::size_t k = 0; k < want.size(); ++k) {
        auto fm = split(want[k], ':');
        EXPECT_EQ(f.factors[k].first.coefficients, coeffs(fm[0])) << what;
        EXPECT_EQ(f.factors[k].second, std::stoul(fm[1])) << what;
      }
    }
  }
}

TEST(SymOracle, FloatEvaluatorsMatchTheTranscriptionBitForBit) {
  auto rows = fixture::read("fixtures/sym_eval.txt");
  ASSERT_GT(rows.size(), 3000u);
  for (const auto& r : rows) {
    if (r[0] == "peval") {
      const Value p = poly_box(poly_from_coeffs("x", coeffs(r[1])));
      const Value x = value_float(codec::parse_bits(r[2]));
      PyResult got = call_method(p, "eval", std::span<const Value>(&x, 1));
      ASSERT_TRUE(got.ok()) << r[1];
      EXPECT_TRUE(fixture::same_f64(got.value().as_float(), codec::parse_bits(r[3]))) << r[1] << " at " << r[2];
      continue;
    }
    const Expr e = symtest::raw(r[1]);
    std::map<std::string, double> env;
    // Bindings rely on one-letter names: character 0 is the name, character 1 the separator, and
    // the bits follow.
    for (const std::string& b : split(r[2], ';')) env[b.substr(0, 1)] = codec::parse_bits(b.substr(2));
    const SymbolLookup lookup = bind(env);
    const auto closed = expr_eval_f64(e, lookup);
    if (r[3] == "F") {
      EXPECT_FALSE(closed.has_value()) << r[1] << " " << r[2];
    } else {
      ASSERT_TRUE(closed.has_value()) << r[1] << " " << r[2];
      EXPECT_TRUE(fixture::same_f64(*closed, codec::parse_bits(r[3]))) << r[1] << " " << r[2];
    }
    const auto numeric = sym_eval_numeric(e, lookup);
    if (r[4][0] == 'E') {
      ASSERT_EQ(numeric.index(), 1u) << r[1] << " " << r[2];
      // The digit after E is the numeric value of the EvalFailure enumerator, so reordering that
      // enum breaks these rows.
      EXPECT_EQ(static_cast<int>(std::get<1>(numeric)), r[4][1] - '0') << r[1] << " " << r[2];
    } else {
      ASSERT_EQ(numeric.index(), 0u) << r[1] << " " << r[2];
      EXPECT_TRUE(fixture::same_f64(std::get<0>(numeric), codec::parse_bits(r[4]))) << r[1] << " " << r[2];
    }
  }
}

}  // namespace
