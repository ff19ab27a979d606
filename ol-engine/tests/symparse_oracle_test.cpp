// The math-text reader against its oracles (fixtures/gen_symparse.py): CPython's grammar and
// number literals (with the reader's intended departures named in the table) and the meaning of
// typed formulas as sympy 1.14 reads them with implicit multiplication.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "fixture.h"
#include "sym/eval.h"
#include "symparse/mathtext.h"
#include "value_codec.h"

namespace {

using fixture::split;

// Columns of a row: r[1] is the text in hex, r[2] is "1" when it must parse, r[3] is the tree
// size, and r[4] names a departure or holds "-".
TEST(MathTextOracle, GrammarAgreesWithCPythonExceptTheNamedDepartures) {
  auto rows = fixture::read("fixtures/symparse_grammar.txt");
  ASSERT_GT(rows.size(), 2900u);
  int departures = 0;
  for (const auto& r : rows) {
    const std::string text = fixture::unhex(r[1]);
    auto toks = tokenize_math_text(text);
    // A tokeniser failure leaves the tree empty, so both stages are judged as one verdict of
    // accepted or refused.
    auto tree = toks ? parse_math_tokens(*toks) : std::nullopt;
    EXPECT_EQ(tree.has_value(), r[2] == "1") << text << (r[4] == "-" ? "" : " (departure: " + r[4] + ")");
    if (tree && r[2] == "1") { EXPECT_EQ(ast_size(*tree), std::stoull(r[3])) << text; }
    departures += r[4] != "-";
  }
  // Keeps the table honest: if the fixture lost its named departures, the loop above would still
  // pass.
  EXPECT_GT(departures, 20);
}

TEST(MathTextOracle, NumberLiteralsAgreeWithCPythonBitForBit) {
  for (const auto& r : fixture::read("fixtures/symparse_numbers.txt")) {
    auto n = parse_number_literal(r[1]);
    std::string got = "-";
    if (n && n->kind == ParseNode::Kind::Int) got = "i" + n->integer.get_str();
    // Comparing bit patterns exposes a rounding difference in the last place that a printed
    // decimal could hide.
    if (n && n->kind == ParseNode::Kind::Float) got = "f" + codec::f64_bits(n->number);
    if (n && n->kind == ParseNode::Kind::Literal) got = "L";
    EXPECT_EQ(got, r[2]) << r[1];
  }
}

TEST(MathTextOracle, FormulasMeanWhatSympyReads) {
  auto rows = fixture::read("fixtures/symparse_meaning.txt");
  ASSERT_GE(rows.size(), 150u);
  for (const auto& r : rows) {
    const std::string text = fixture::unhex(r[1]);
    auto e = sympify_text(text);
    // Alternative 1 holds the message. The assertion must stop the test here, since std::get<0>
    // below would throw.
    ASSERT_EQ(e.index(), 0u) << text << ": " << (e.index() ? std::get<1>(e) : "");
    // Points are separated by ";" and their x, y, z, t bit patterns by ","; r[3] lists the
    // expected values in the same order as the points.
    const auto pts = split(r[2], ';');
    const auto vals = split(r[3], ';');
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const auto c = split(pts[k], ',');
      std::map<std::string, double> env{{"x", codec::parse_bits(c[0])},
                                        {"y", codec::parse_bits(c[1])},
                                        {"z", codec::parse_bits(c[2])},
                                        {"t", codec::parse_bits(c[3])}};
      SymbolLookup lookup = [&env](std::string_view n) -> std::optional<double> {
        auto it = env.find(std::string(n));
        if (it == env.end()) return std::nullopt;
        return it->second;
      };
      auto v = sym_eval_numeric(std::get<0>(e), lookup);
      ASSERT_EQ(v.index(), 0u) << text << " -> " << expr_to_text(std::get<0>(e));
      const double want = codec::parse_bits(vals[k]);
      // The tolerance is absolute up to a magnitude of 1 and relative above it: a wanted 1000
      // allows an error of 1e-9. A NaN on either side fails, because the comparison is then false.
      EXPECT_LE(std::fabs(std::get<0>(v) - want), 1e-12 * std::max(1.0, std::fabs(want)))
          << text << " -> " << expr_to_text(std::get<0>(e)) << " at point " << k;
    }
  }
}

}  // namespace
