// Power series, derivatives at a point and the multi-precision call path against their oracles
// (fixtures/gen_sym_series.py): a transcription in CPython floats bit for bit, mpmath at 200 bits
// and sympy for meaning, and mpmath node by node at 100 bits for the function call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "mpf_codec.h"
#include "sym/function.h"
#include "sym/series.h"
#include "sym_build.h"
#include "value_codec.h"

namespace {

using fixture::split;

// Each ';' separated piece is the bit pattern of one double, so expected values reach the
// comparisons without any rounding from decimal text.
std::vector<double> floats(const std::string& s) {
  std::vector<double> out;
  for (const std::string& t : split(s, ';')) out.push_back(codec::parse_bits(t));
  return out;
}

// The engine's error for a transcription code: E0..E3 by eval_error_to_pyerr, S the refusal.
std::string expected_error(const std::string& code) {
  // The refusal must be caught first: "S" has no second character, so code[1] below would read the
  // terminator instead of a digit.
  if (code == "S") return "Unsupported:mpmath.diff of a mixed derivative of this order";
  // The digit is the numeric value of the EvalFailure enumerator, so "E2" means enumerator 2.
  // Reordering that enum would change what the fixture rows expect.
  const PyErr e = eval_error_to_pyerr(static_cast<EvalFailure>(code[1] - '0'));
  return std::string(py_err_kind_name(e.kind)) + ":" + e.message;
}
std::string error_text(const PyErr& e) { return std::string(py_err_kind_name(e.kind)) + ":" + e.message; }

// Keeps the parsed vectors in the same object as the lookup built from them, so they live as long
// as it does.
struct LookupData {
  std::vector<std::string> names;
  std::vector<double> p, u;
  SeriesLookup lookup;
};

// Reads "kind:name=p,u;name=p,u", where p is the point and u the direction component of that name.
// The kind picks the constructor of the lookup once all items are collected.
void read_lookup(const std::string& text, LookupData& d) {
  const std::size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  for (const std::string& item : split(text.substr(colon + 1), ';')) {
    const std::size_t eq = item.find('=');
    d.names.push_back(item.substr(0, eq));
    auto vals = split(item.substr(eq + 1), ',');
    d.p.push_back(codec::parse_bits(vals[0]));
    // An item without a direction still pushes 0.0, which keeps names, p and u the same length.
    d.u.push_back(vals.size() > 1 ? codec::parse_bits(vals[1]) : 0.0);
  }
  // A "single" lookup takes just the first item; a kind that is neither "single" nor "dir" becomes
  // a point-only lookup.
  if (kind == "single") {
    d.lookup = series_single_variable(d.names[0], d.p[0]);
  } else if (kind == "dir") {
    d.lookup = series_point_direction(d.names, d.p, d.u);
  } else {
    d.lookup = series_point_only(d.names, d.p);
  }
}

TEST(SymSeriesOracle, KernelsLeastSquaresAndRiddersMatchTheTranscriptionBitForBit) {
  auto rows = fixture::read("fixtures/sym_series.txt");
  // With no rows the loop below would pass without checking anything, so a floor on the row count
  // catches an empty or truncated fixture.
  ASSERT_GT(rows.size(), 1900u);
  for (const auto& r : rows) {
    const Expr e = symtest::raw(r[1]);
    if (r[0] == "taylor") {
      LookupData d;
      read_lookup(r[2], d);
      auto got = expr_taylor_f64(e, d.lookup, std::stoull(r[3]));
      if (r[4][0] == 'E') {
        ASSERT_EQ(got.index(), 1u) << r[1] << " " << r[2];
        // The failure is compared by enumerator number with the digit after 'E'. The continue is
        // needed because std::get<0> would throw on a result that holds the failure.
        EXPECT_EQ(static_cast<int>(std::get<1>(got)), r[4][1] - '0') << r[1] << " " << r[2];
        continue;
      }
      ASSERT_EQ(got.index(), 0u) << r[1] << " " << r[2];
      const auto want = floats(r[4]);
      const auto& c = std::get<0>(got);
      ASSERT_EQ(c.size(), want.size()) << r[1];
      for (std::size_t k = 0; k < c.size(); ++k) {
        EXPECT_TRUE(fixture::same_f64(c[k], want[k])) << r[1] << " " << r[2] << " n=" << r[3] << " k=" << k;
      }
    } else if (r[0] == "partial") {
      const auto names = split(r[2], ',');
      const auto point = floats(r[3]);
      std::vector<std::uint64_t> orders;
      for (const std::string& o : split(r[4], ';')) orders.push_back(std::stoull(o));
      auto got = expr_diff_at_point(e, names, point, orders);
      // Both kinds of refusal are compared as "kind:message", so a right message under a wrong
      // error kind still fails.
      if (r[5][0] == 'E' || r[5] == "S") {
        ASSERT_FALSE(got.ok()) << r[1] << " " << r[4];
        EXPECT_EQ(error_text(got.error()), expected_error(r[5])) << r[1] << " " << r[4];
      } else {
        // The streamed got.error() is evaluated just when the assertion fails, so it is never
        // asked of a successful result.
        ASSERT_TRUE(got.ok()) << r[1] << " " << r[4] << ": " << got.error().message;
        EXPECT_TRUE(fixture::same_f64(got.value(), codec::parse_bits(r[5]))) << r[1] << " " << r[3] << " " << r[4];
      }
    } else if (r[0] == "ridders") {
      const std::string x[] = {"x"};
      // These rows go through a callable made from the expression, not the expression itself,
      // which also changes how one of the errors below is reported.
      PyResult f = sym_make_function(e, x);
      ASSERT_TRUE(f.ok());
      auto got = diff_ridders(f.value(), codec::parse_bits(r[2]));
      if (r[3][0] == 'E') {
        ASSERT_FALSE(got.ok()) << r[1];
        PyErr want = eval_error_to_pyerr(static_cast<EvalFailure>(r[3][1] - '0'));
        // Inside a made function a division by zero surfaces as a Value error with this text,
        // whereas a "partial" row with E0 expects what eval_error_to_pyerr gives. The other codes
        // are the same on both paths.
        if (r[3] == "E0") want = value_error("the expression is not defined there (ZeroDivisionError)");
        EXPECT_EQ(error_text(got.error()), error_text(want)) << r[1] << " at " << r[2];
      } else {
        ASSERT_TRUE(got.ok()) << r[1] << " at " << r[2];
        EXPECT_TRUE(fixture::same_f64(got.value(), codec::parse_bits(r[3]))) << r[1] << " at " << r[2];
      }
    }
  }
}

TEST(SymSeriesOracle, TaylorCoefficientsAndPartialsMeanWhatMpmathComputes) {
  auto rows = fixture::read("fixtures/sym_series_meaning.txt");
  ASSERT_GT(rows.size(), 70u);
  for (const auto& r : rows) {
    const Expr e = symtest::canonical(r[1]);
    if (r[0] == "mtaylor") {
      auto got = expr_taylor_f64(e, series_single_variable("x", codec::parse_bits(r[2])), std::stoull(r[3]));
      ASSERT_EQ(got.index(), 0u) << r[1];
      const auto want = floats(r[4]);
      // Relative to each coefficient; a coefficient that is 0 exactly (odd or even functions at 0)
      // comes from mpmath's numerical differentiation as noise near 1e-60, so it is compared
      // against 1e-20 of the largest one instead.
      double scale = 0.0;
      for (double w : want) scale = std::max(scale, std::fabs(w));
      for (std::size_t k = 0; k < want.size(); ++k) {
        // With a largest coefficient of 1, a wanted 0.5 allows an error of 5e-14, while a wanted
        // 1e-60 allows 1e-33, so an exact 0 passes.
        EXPECT_LE(std::fabs(std::get<0>(got)[k] - want[k]), 1e-13 * std::max(std::fabs(want[k]), 1e-20 * scale))
            << r[1] << " at " << r[2] << " k=" << k;
      }
    } else {
      const auto names = split(r[2], ',');
      const auto point = floats(r[3]);
      std::vector<std::uint64_t> orders;
      for (const std::string& o : split(r[4], ';')) orders.push_back(std::stoull(o));
      auto got = expr_diff_at_point(e, names, point, orders);
      ASSERT_TRUE(got.ok()) << r[1] << " " << r[4];
      const double want = codec::parse_bits(r[5]);
      // Relative above 1 and absolute below: a wanted 200 allows 2e-7, a wanted 0.01 allows 1e-9.
      EXPECT_LE(std::fabs(got.value() - want), 1e-9 * std::max(std::fabs(want), 1.0)) << r[1] << " " << r[4];
    }
  }
}

TEST(SymSeriesOracle, CallAbove53BitsMatchesMpmathNodeByNode) {
  auto rows = fixture::read("fixtures/sym_series_call.txt");
  ASSERT_GT(rows.size(), 60u);
  for (const auto& r : rows) {
    // Declared inside the loop and before the precision is written, so its destructor runs after
    // each row, including on the continue and on an ASSERT that returns.
    PrecisionScope scope;
    working_precision() = std::stoull(r[1]);
    const auto names = split(r[3], ',');
    PyResult f = sym_make_function(symtest::raw(r[2]), names);
    ASSERT_TRUE(f.ok()) << r[2];
    // The precision changes between making and calling: the row's own precision applies while the
    // function is built, and 100 bits applies while it is evaluated.
    working_precision() = 100;
    std::vector<Value> args;
    for (double x : floats(r[4])) args.push_back(value_float(x));
    PyResult got = f.value().callable().call(args);
    if (r[5][0] == '!') {
      ASSERT_FALSE(got.ok()) << r[2] << " " << r[4];
      const std::string code = r[5].substr(1);
      // A code that matches none of the three names is taken as NotReal.
      const EvalFailure fail = code == "ZeroDivision" ? EvalFailure::ZeroDivision
                               : code == "Overflow"   ? EvalFailure::Overflow
                               : code == "Undefined"  ? EvalFailure::Undefined
                                                      : EvalFailure::NotReal;
      PyErr want = fail == EvalFailure::ZeroDivision ? value_error("the expression is not defined there (ZeroDivisionError)")
                                                     : eval_error_to_pyerr(fail);
      EXPECT_EQ(error_text(got.error()), error_text(want)) << r[2] << " " << r[4];
      continue;
    }
    ASSERT_TRUE(got.ok()) << r[2] << " " << r[4] << ": " << got.error().message;
    ASSERT_TRUE(got.value().is(ValueKind::Mpf)) << r[2];
    // The wanted text is parsed and written again by the same codec, so a difference in spelling
    // alone cannot fail the row.
    EXPECT_EQ(mpfcodec::text(value_mpf(got.value())), mpfcodec::text(mpfcodec::parse(r[5]))) << r[1] << " " << r[2] << " " << r[4];
    // The result must fit the 100 bits of the call, whatever precision the function was made
    // under.
    EXPECT_EQ(value_mpf(got.value()).bit_count() <= 100, true);
  }
}

}  // namespace
