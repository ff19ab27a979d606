/*
 * Exercises quad, polyroots, findroot, diff and taylor through mpmath_call, together with complex
 * division and modulus. Two tests walk fixture rows, decode the text into runtime values and
 * compare the answers; others hand inline tables of precision, name, arguments, expected text and
 * optional keywords to run. The precision is shared state reached through working_precision(), so
 * code that calls mpmath_call directly with numeric work sets it first. Callables come from two
 * sources that diff and taylor treat differently: functions() wraps plain C++ code with no
 * expression behind it, while make builds a function from math text that can be differentiated
 * symbolically.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "fixture.h"
#include "mpmath_table.h"
#include "mpf_codec.h"
#include "py/arith.h"
#include "py/bignum.h"
#include "py/repr.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"
#include "pympf/polyroots.h"
#include "sym/function.h"
#include "symparse/mathtext.h"

namespace {

using mpmath_table::Case;
using mpmath_table::decode;
using mpmath_table::decode_kwargs;
using mpmath_table::Kw;
using mpmath_table::run;

// The named functions of gen_calculus.py on the runtime's floats.
Value real_fn(double (*f)(double)) {
  // The argument is narrowed to a double and the result is a double whatever the working
  // precision, so extra bits in the input are lost before f sees them. The wrapper reads a[0]
  // without checking the count, so a caller has to pass at least one argument.
  return value_new_function([f](std::span<const Value> a) -> PyResult {
    PY_TRY(x, value_to_f64(a[0]));
    return value_float(f(x));
  });
}

const std::map<std::string, Value>& functions() {
  // Built on the first call and kept through a pointer that is not deleted, so the values stay
  // valid for the whole run and are not torn down during static destruction. Lookups use at(), so
  // a fixture row with an unknown function name throws instead of inserting an empty entry.
  static const std::map<std::string, Value>* fns = [] {
    auto* m = new std::map<std::string, Value>;
    (*m)["sq"] = real_fn([](double x) { return x * x; });
    (*m)["inv_sqrt"] = value_new_function([](std::span<const Value> a) -> PyResult {
      PY_TRY(x, value_to_f64(a[0]));
      // The two failures are kept apart because the quad tests tell them from each other: x = -1
      // is a domain error, while x = 0 passes this check and is caught by the test on s. Negative
      // zero also passes, since -0.0 < 0 is false, and ends as a division by zero.
      if (x < 0) return value_error("math domain error");
      double s = std::sqrt(x);
      if (s == 0) return zero_division_error();
      return value_float(1.0 / s);
    });
    (*m)["exp_neg"] = real_fn([](double x) { return std::exp(-x); });
    (*m)["gauss"] = real_fn([](double x) { return std::exp(-(x * x)); });
    (*m)["cis"] = value_new_function([](std::span<const Value> a) -> PyResult {
      PY_TRY(x, value_to_f64(a[0]));
      return value_complex(std::cos(x), std::sin(x));
    });
    (*m)["sin"] = real_fn([](double x) { return std::sin(x); });
    (*m)["runge"] = real_fn([](double x) { return 1.0 / (1.0 + 25.0 * x * x); });
    (*m)["abs"] = real_fn([](double x) { return std::fabs(x); });
    (*m)["f2"] = real_fn([](double x) { return x * x - 2.0; });
    (*m)["cubic"] = real_fn([](double x) { return x * x * x - x - 1.0; });
    (*m)["nan_at_0"] = real_fn([](double x) { return x == 0 ? NAN : x - 3.0; });
    return m;
  }();
  return *fns;
}


// A lone "-" stands for the empty list, so an empty list can still fill a column of a fixture row.
// Otherwise each piece between slashes is decoded on its own, and the order is kept.
std::vector<Value> decode_list(const std::string& s) {
  std::vector<Value> out;
  if (s == "-" || s.empty()) return out;
  for (const auto& item : fixture::split(s, '/')) out.push_back(decode(item));
  return out;
}


// The %a form shows a double exactly, so two values that differ in the last bit print differently
// in a failure message. NaN is handled first because printf may spell it with a sign or a payload.
std::string hex(double x) {
  if (std::isnan(x)) return "nan";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", x);
  return buf;
}

// Values compared exactly (floats by bits) or within a relative tolerance.
bool same_value(const Value& got, const Value& want, double tol) {
  // A tolerance of zero selects the exact comparison. Otherwise g == w has to come first: for two
  // equal infinities the difference is NaN, and the second test would fail. The tolerance is
  // purely relative, so with tol = 1e-10 an expected 0 is not met by 1e-20, because the allowance
  // is only 1e-30.
  auto close = [tol](double g, double w) {
    if (tol == 0) return fixture::same_f64(g, w);
    return g == w || std::fabs(g - w) <= tol * std::max(std::fabs(g), std::fabs(w));
  };
  // The kind has to agree as well as the number: a Float does not satisfy an expected Mpf of equal
  // value. Mpf values are compared by their codec text and ignore tol, so a loose check column
  // does not loosen them.
  if (want.is(ValueKind::Mpf))
    return got.is(ValueKind::Mpf) && mpfcodec::text(value_mpf(got)) == mpfcodec::text(value_mpf(want));
  if (want.is(ValueKind::Float)) return got.is(ValueKind::Float) && close(got.as_float(), want.as_float());
  if (want.is(ValueKind::Complex))
    return got.is(ValueKind::Complex) && close(got.complex_re(), want.complex_re()) &&
           close(got.complex_im(), want.complex_im());
  // An expected value of any other kind, such as an integer or a string, cannot match.
  return false;
}

// Items are compared by position, so the same roots in another order fail. The size check comes
// first because the loop indexes got by the length of want.
bool same_list(const Value& got, const std::vector<Value>& want, double tol) {
  if (!got.is(ValueKind::List) || got.list().items.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (!same_value(got.list().items[i], want[i], tol)) return false;
  return true;
}

// The first character of want picks the comparison: '!' for an error, 'l' for a list, 't' for a
// pair, and anything else for a single value. The text must not be empty, since want[0] is read at
// once.
bool matches(const PyResult& got, const std::string& want, const std::string& check) {
  if (want[0] == '!') {
    if (got.ok()) return false;
    const PyErr& e = got.error();
    // Kind and message must both match to the letter; the check column plays no part for errors.
    return want == std::string("!") + py_err_kind_name(e.kind) + ":" + e.message;
  }
  if (!got.ok()) return false;
  const double tol = check == "exact" ? 0.0 : std::stod(check);
  // Drops the tag and the character after it. Only the list and pair branches use this body; a
  // single value passes the whole of want to decode, tag included.
  std::string body = want.substr(2);
  if (want[0] == 'l') return same_list(got.value(), decode_list(body), tol);
  if (want[0] == 't') {
    const Value& v = got.value();
    if (!v.is(ValueKind::Tuple) || v.tuple().items.size() != 2) return false;
    // A pair is written as head, bar, tail. The head may itself be a slash-separated list, and the
    // kind of the actual result decides which way it is decoded. With a body of "a/b|c" and a list
    // as head, "a/b" is compared item by item and "c" as a single value.
    std::size_t bar = body.find('|');
    const std::string first = body.substr(0, bar);
    const Value& head = v.tuple().items[0];
    bool head_ok = head.is(ValueKind::List) ? same_list(head, decode_list(first), tol)
                                            : same_value(head, decode(first), tol);
    return head_ok && same_value(v.tuple().items[1], decode(body.substr(bar + 1)), tol);
  }
  return same_value(got.value(), decode(want), tol);
}

// Used only for failure messages. Floats and complex numbers are printed in hex because a decimal
// text could hide the small difference that made the row fail.
std::string show(const PyResult& r) {
  if (!r.ok()) return error_kind_debug(r.error());
  const Value& v = r.value();
  if (v.is(ValueKind::Float)) return hex(v.as_float());
  if (v.is(ValueKind::Complex)) return hex(v.complex_re()) + "," + hex(v.complex_im());
  return value_repr(v);
}

TEST(Calculus, QuadPolyrootsFindrootAgainstTranscriptions) {
  PrecisionScope scope;
  int rows = 0;
  // Each branch sets the precision before its call, so a row does not depend on the one before it.
  // Mismatches are reported with EXPECT, which lets the remaining rows run.
  for (const auto& r : fixture::read("fixtures/calculus.txt")) {
    PyResult got = value_none();
    std::string want, check = "exact", what;
    if (r[0] == "quad") {
      // Columns after the tag: function name, bits, points, keywords, expected value, check.
      working_precision() = std::stoull(r[2]);
      Value args[] = {functions().at(r[1]), value_new_list(decode_list(r[3]))};
      auto kw = decode_kwargs(r[4]);
      got = mpmath_call("quad", args, kw);
      want = r[5];
      check = r[6];
      what = "quad " + r[1] + " " + r[3] + " " + r[4] + " at " + r[2];
    } else if (r[0] == "roots") {
      // Columns after the tag: bits, coefficients, keywords, expected value, check. There is no
      // function name, so the indices are one lower than in a quad row.
      working_precision() = std::stoull(r[1]);
      Value args[] = {value_new_list(decode_list(r[2]))};
      auto kw = decode_kwargs(r[3]);
      got = mpmath_call("polyroots", args, kw);
      want = r[4];
      check = r[5];
      what = "polyroots " + r[2] + " " + r[3] + " at " + r[1];
    } else {
      // A findroot row carries neither precision nor check: it runs at 53 bits and check keeps its
      // initial "exact". Its two end points are separate columns and are joined into a tuple here.
      working_precision() = 53;
      Value args[] = {functions().at(r[1]), value_new_tuple({decode(r[2]), decode(r[3])})};
      got = mpmath_call("findroot", args, {});
      want = r[4];
      what = "findroot " + r[1] + " " + r[2] + " " + r[3];
    }
    EXPECT_TRUE(matches(got, want, check)) << what << ": got " << show(got) << ", want " << want;
    ++rows;
  }
  // A loop over no rows would pass, so this floor makes an empty or truncated fixture fail.
  EXPECT_GT(rows, 700);
}

// ---- edge cases -----------------------------------------------------------------------------


Value fn(const char* name) { return functions().at(name); }
Value f(double x) { return value_float(x); }
Value list(std::vector<Value> v) { return value_new_list(std::move(v)); }

// The last two rows show the order of evaluation. Over [-1, 1] the centre is 0, where inv_sqrt
// divides by zero, and that error wins over the domain error of the negative points. Over [-1, 2]
// the centre is 0.5, which evaluates normally, so the domain error from a negative point is the
// one reported. An interval of zero width, [1, 1], gives 0.0.
TEST(Calculus, QuadArgumentsAndRefusals) {
  run({
      {53, "quad", {fn("sq")}, "Type(\"quad() missing an argument\")"},
      {53, "quad", {fn("sq"), f(1)}, "Type(\"object is not iterable\")"},
      {53, "quad", {fn("sq"), list({f(1)})}, "Type(\"quad needs at least two points\")"},
      {53, "quad", {fn("sq"), list({f(0), value_new_str("a")})}, "Type(\"a number is required\")"},
      {53, "quad", {value_int(3), list({f(0), f(1)})}, "Type(\"object is not callable\")"},
      {53, "quad", {fn("sq"), list({f(1), f(1)})}, "0.0"},
      {53, "quad", {fn("sq"), list({f(0), f(1)})}, "Type(\"a number is required\")", {{"maxdegree", value_new_str("x")}}},
      {53, "quad", {fn("inv_sqrt"), list({f(-1), f(1)})}, "ZeroDivision"},  // the centre is not guarded
      {53, "quad", {fn("inv_sqrt"), list({f(-1), f(2)})}, "Value(\"math domain error\")"},
  });
}

// Coefficients run from the highest power down: {2, 4} is 2x + 4 with root -2, and {1, -3, 2} has
// roots 1 and 2. Rows are paired across precisions because the two routes answer differently: an
// empty list gives [] at 53 bits but a ValueError at 100, and {0, 1}, whose leading coefficient is
// zero, gives a ValueError at 53 and a ZeroDivision at 100. The result text also reveals the
// route, as mpf('-2.0') or a plain -2.0.
TEST(Calculus, PolyrootsRoutes) {
  run({
      {53, "polyroots", {list({})}, "[]", {{"error", value_bool(true)}}},
      {53, "polyroots", {list({value_int(0)})}, "[]"},
      {100, "polyroots", {list({})}, "Value(\"Input to polyroots must not be the zero polynomial\")"},
      {100, "polyroots", {list({value_int(0)})}, "Value(\"Input to polyroots must not be the zero polynomial\")"},
      {100, "polyroots", {list({value_int(7)})}, "[]", {{"error", value_bool(true)}}},
      {53, "polyroots", {list({value_int(0), value_int(1)})}, "Value(\"Input to polyroots must not be the zero polynomial\")"},
      {100, "polyroots", {list({value_int(0), value_int(1)})}, "ZeroDivision"},
      {53, "polyroots", {list({value_new_str("a"), value_int(1)})}, "Type(\"a number is required\")"},
      {100, "polyroots", {list({value_new_str("a"), value_int(1)})}, "Type(\"a number is required\")"},
      {100, "polyroots", {list({value_int(2), value_int(4)})}, "[mpf('-2.0')]"},
      {100, "polyroots", {list({value_int(2), value_int(4)})}, "[mpf('-2.0')]", {{"extraprec", f(-3)}}},
      {100, "polyroots", {list({value_int(1), value_int(1)})}, "Other(\"NoConvergence\")", {{"maxsteps", value_int(0)}}},
      {100, "polyroots", {list({value_int(1), value_int(1)})}, "Other(\"NoConvergence\")", {{"maxsteps", value_int(-3)}}},
      // Declined: the double-precision route answers floats.
      {1001, "polyroots", {list({value_int(2), value_int(4)})}, "[-2.0]"},
      {100, "polyroots", {list({value_int(2), value_int(4)})}, "[-2.0]", {{"extraprec", f(5000)}}},
      {100, "polyroots", {list({value_int(2), value_int(4)})}, "[-2.0]", {{"maxsteps", value_int(200000)}}},
      {100, "polyroots", {list({value_int(2), value_int(4)})}, "[-2.0]", {{"tol", value_int(1)}}},
      {100, "polyroots", {list({value_int(2), value_int(4)})}, "Type(\"an integer is required\")", {{"maxsteps", f(3)}}},
      {53, "polyroots", {list({value_int(2), value_int(4)})}, "Type(\"an integer is required\")", {{"maxsteps", f(3)}}},
      {53, "polyroots", {list({f(INFINITY), value_int(1)})}, "Unsupported(\"polyroots did not converge\")"},
      // A NaN coefficient: the estimate is NaN, which is no convergence.
      {100, "polyroots", {list({value_int(1), f(NAN)})}, "Other(\"NoConvergence\")"},
      {100, "polyroots", {list({f(NAN), value_int(1)})}, "Other(\"NoConvergence\")"},
      {100, "polyroots", {list({value_complex(1, 0), value_int(-3), value_int(2)})}, "[mpf('1.0'), mpf('2.0')]"},
  });
}

// A bracket is exactly two points whose function values differ in sign: f2 gives 2 and 7 at 2 and
// 3, so that bracket is refused. An end point that is already a root is accepted without a sign
// change, as with sq on [0, 2], where sq(0) = 0. The row at 100 bits still expects a plain float.
TEST(Calculus, FindrootArguments) {
  run({
      {53, "findroot", {fn("f2")}, "Type(\"findroot() missing an argument\")"},
      {53, "findroot", {fn("f2"), f(1)}, "Type(\"object is not iterable\")"},
      {53, "findroot", {fn("f2"), list({f(0), f(1), f(2)})}, "Unsupported(\"mpmath.findroot without a bracket\")"},
      {53, "findroot", {fn("f2"), list({f(2), f(3)})}, "Unsupported(\"mpmath.findroot: no sign change in the bracket\")"},
      {53, "findroot", {value_int(1), list({f(0), f(2)})}, "Type(\"object is not callable\")"},
      {53, "findroot", {fn("sq"), list({f(0), f(2)})}, "0.0"},
      {100, "findroot", {fn("f2"), list({f(0), f(2)})}, "1.414213562373095"},  // one unit below sqrt(2)
  });
}

TEST(Calculus, ComplexDivisionAndModulus) {
  // 64 bits hold any double exactly, so the inputs bring no rounding of their own and only the
  // 100-bit result is under test.
  auto c = [](double re, double im) { return MpComplex{MpFloat::from_f64(re, 64), MpFloat::from_f64(im, 64)}; };
  auto q = mpf_complex_div(c(1, 2), c(3, -4), 100);
  ASSERT_TRUE(q.ok());
  // (1 + 2i) / (3 - 4i) = (-5 + 10i) / 25: -1/5 and 2/5 rounded to 100 bits.
  MpFloat fifth(100);
  // Starts from the integer -1, which is exact, so the division by 5 is the only rounding.
  // Starting from the double -0.2 would carry a 53-bit error into the expected value.
  mpfr_set_si(fifth.raw(), -1, MPFR_RNDN);
  mpfr_div_ui(fifth.raw(), fifth.raw(), 5, MPFR_RNDN);
  EXPECT_EQ(mpfcodec::text(q.value().re), mpfcodec::text(fifth));
  // Turns -1/5 into 2/5. Multiplying by -2 changes only sign and exponent, so the earlier rounding
  // is also the correct rounding of 2/5.
  mpfr_mul_si(fifth.raw(), fifth.raw(), -2, MPFR_RNDN);
  EXPECT_EQ(mpfcodec::text(q.value().im), mpfcodec::text(fifth));
  // A zero divisor has to come back as an error result, not as infinities or NaN.
  EXPECT_FALSE(mpf_complex_div(c(1, 2), c(0, 0), 100).ok());
  EXPECT_EQ(mpfcodec::text(mpf_complex_abs(c(3, 4), 100)), "5p0");
  EXPECT_EQ(mpfcodec::text(mpf_complex_abs(c(-3, 0), 100)), "3p0");
  EXPECT_EQ(mpfcodec::text(mpf_complex_abs(c(0, -INFINITY), 100)), "inf");
  EXPECT_EQ(mpfcodec::text(mpf_complex_abs(c(NAN, 0), 100)), "nan");
}


// ---- diff and taylor --------------------------------------------------------------------------

namespace diffs {

// A function value made from math text in the names.
Value make(const std::string& text, const std::vector<std::string>& names) {
  // EXPECT is used because ASSERT returns from the enclosing function without a value, which
  // cannot compile in a function returning Value. If the text does not parse, std::get then throws
  // and the test still fails. The order of names fixes the order in which points and derivative
  // orders are given.
  auto e = sympify_text(text);
  EXPECT_TRUE(std::holds_alternative<Expr>(e)) << text;
  PyResult f = sym_make_function(std::get<Expr>(e), names);
  EXPECT_TRUE(f.ok()) << text;
  return f.value();
}

// One number yields a bare float and several yield a tuple: "2" becomes 2.0 and "1,2" becomes
// (1.0, 2.0). Derivative orders read from the fixture pass through here too, so they reach diff as
// floats, not integers.
Value numbers(const std::string& csv) {
  std::vector<Value> items;
  for (const auto& x : fixture::split(csv, ',')) items.push_back(value_float(std::stod(x)));
  return items.size() == 1 ? items[0] : value_new_tuple(std::move(items));
}

TEST(Calculus, DiffAgainstSympyAndTaylorAgainstMpmath) {
  PrecisionScope scope;
  int rows = 0;
  for (const auto& r : fixture::read("fixtures/diff.txt")) {
    if (r[0] == "diff") {
      // Columns after the tag: expression, variable names, point, orders, bits, expected decimal,
      // tolerance.
      const std::uint64_t prec = std::stoull(r[5]);
      working_precision() = prec;
      Value f = make(r[1], fixture::split(r[2], ','));
      std::vector<Value> args = {f, numbers(r[3])};
      // With "-" the orders argument is left out altogether, so the row tests the default order of
      // diff.
      if (r[4] != "-") args.push_back(numbers(r[4]));
      PyResult got = mpmath_call("diff", args, {});
      ASSERT_TRUE(got.ok()) << r[1] << ": " << error_kind_debug(got.error());
      // Up to 53 bits the answer must be a Float, above that an Mpf. This is also what makes the
      // as_float or value_mpf access below valid. diff may raise the precision while it works, but
      // has to hand it back unchanged.
      EXPECT_TRUE(got.value().is(prec <= 53 ? ValueKind::Float : ValueKind::Mpf)) << r[1] << " at " << prec;
      EXPECT_EQ(working_precision(), prec);
      // The expected decimal is parsed and subtracted at 256 bits. Converting both sides to double
      // first would hide errors smaller than a double can show, which is what the rows above 53
      // bits are there to check.
      MpFloat want = mpf_parse_decimal(r[6], 256);
      MpFloat have = prec <= 53 ? MpFloat::from_f64(got.value().as_float(), 64) : value_mpf(got.value());
      MpFloat d(256);
      mpfr_sub(d.raw(), have.raw(), want.raw(), MPFR_RNDN);
      // The floor of 1e-300 avoids dividing by zero when the expected value is 0, but then rel
      // becomes huge: a difference of 1e-20 gives 1e280. The second half of the check therefore
      // reads tol as an absolute bound in that case.
      const double rel = std::fabs(mpf_to_f64(d)) / std::max(std::fabs(mpf_to_f64(want)), 1e-300);
      const double tol = std::stod(r[7]);
      EXPECT_TRUE(rel <= tol || (want.is_zero() && std::fabs(mpf_to_f64(d)) <= tol))
          << "diff " << r[1] << " at " << r[3] << " orders " << r[4] << ", " << prec << " bits: relative error " << rel;
    } else {
      working_precision() = 53;
      // Columns after the tag: expression, variable, point, order, then the expected coefficients
      // separated by slashes.
      Value args[] = {make(r[1], {r[2]}), value_float(std::stod(r[3])), value_int(std::stoll(r[4]))};
      PyResult got = mpmath_call("taylor", args, {});
      ASSERT_TRUE(got.ok()) << r[1];
      auto want = fixture::split(r[5], '/');
      const auto& items = got.value().list().items;
      ASSERT_EQ(items.size(), want.size()) << r[1];
      // The largest expected coefficient sets the absolute part of the tolerance. A coefficient
      // that should be 0 has no relative allowance, so with a largest coefficient of 1 it may
      // still be off by 1e-14.
      double scale = 0;
      for (const auto& w : want) scale = std::max(scale, std::fabs(std::stod(w)));
      for (std::size_t k = 0; k < want.size(); ++k) {
        const double g = items[k].as_float(), w = std::stod(want[k]);
        EXPECT_LE(std::fabs(g - w), 1e-12 * std::fabs(w) + 1e-14 * scale) << "taylor " << r[1] << " c" << k;
      }
    }
    ++rows;
  }
  EXPECT_GT(rows, 60);
}

// Separates functions with an expression (cube, xy2) from opaque ones (sq, runtime_sq, failing).
// At 53 bits the opaque sq is refused for order 2 and for a two-variable point, while order 0
// simply evaluates it. Expected values follow by hand: for x**3 at 2 both 3*4 and 6*2 are 12, and
// for x*y**2 at (1, 2) the partials y**2 and 2xy are both 4.
TEST(Calculus, DiffPathsAndPrecision) {
  Value cube = make("x**3", {"x"});
  Value xy2 = make("x*y**2", {"x", "y"});
  Value sq = functions().at("sq");
  Value failing = value_new_function([](std::span<const Value>) -> PyResult { return value_error("no"); });
  // Multiplies with value_mul and so keeps the raised precision, unlike sq. With h = 2^-110, (3 +
  // h)^2 is 9 + 6h + h^2, whose last bit is 2^-220; that fits in 240 bits, so the difference
  // quotient is exactly 6.
  Value runtime_sq = value_new_function([](std::span<const Value> a) -> PyResult { return value_mul(a[0], a[0]); });
  auto tuple = [](std::vector<Value> v) { return value_new_tuple(std::move(v)); };
  run({
      {53, "diff", {cube, f(2)}, "12.0"},
      {53, "diff", {cube, f(2), value_int(2)}, "12.0"},
      {100, "diff", {cube, f(2)}, "mpf('12.0')"},
      {53, "diff", {xy2, tuple({f(1), f(2)})}, "4.0"},
      {53, "diff", {xy2, tuple({f(1), f(2)}), tuple({value_int(0), value_int(1)})}, "4.0"},
      {53, "diff", {xy2, tuple({f(1), f(2)}), tuple({value_int(1)})}, "Type(\"diff(): the orders do not match the point\")"},
      {53, "diff", {xy2, tuple({f(1), f(2)})}, "4.0", {{"m", value_int(3)}, {"n", tuple({value_int(1), value_int(0)})}}},
      {53, "diff", {cube}, "Type(\"diff() needs a point\")"},
      {53, "diff", {sq, f(3), value_int(0)}, "9.0"},
      {53, "diff", {sq, f(3), value_int(2)}, "Unsupported(\"mpmath.diff of higher order of a function with no expression\")"},
      {53, "diff", {sq, tuple({f(1), f(2)})}, "Unsupported(\"mpmath.diff of higher order of a function with no expression\")"},
      {53, "diff", {cube, tuple({f(1), f(2)})}, "Unsupported(\"mpmath.diff of higher order of a function with no expression\")"},
      {53, "diff", {value_int(1), f(3)}, "Type(\"object is not callable\")"},
      {53, "diff", {sq, value_new_str("a")}, "Type(\"a number is required\")"},
      {53, "diff", {sq, f(3), value_new_str("a")}, "Type(\"a number is required\")"},
      {100, "diff", {sq, f(3)}, "mpf('0.0')"},  // sq computes in floats: x +- 2^-110 is 3.0
      {100, "diff", {runtime_sq, f(3)}, "mpf('6.0')"},
      {100, "diff", {failing, f(3)}, "Value(\"no\")"},
      {100, "diff", {cube, tuple({value_new_str("a")})}, "Type(\"a number is required\")"},
      // An empty point is no point; the total order is bounded as taylor's order is, before any work.
      {53, "diff", {cube, value_new_list({})}, "Type(\"diff() needs a point\")"},
      {53, "diff", {sq, tuple({})}, "Type(\"diff() needs a point\")"},
      {53, "diff", {cube, f(2), value_int(10001)}, "Unsupported(\"mpmath.diff of order above 10000\")"},
      {100, "diff", {cube, f(2), value_int(10001)}, "Unsupported(\"mpmath.diff of order above 10000\")"},
      {53, "diff", {xy2, tuple({f(1), f(2)}), tuple({value_int(5000), value_int(5001)})},
       "Unsupported(\"mpmath.diff of order above 10000\")"},
      {53, "diff", {xy2, tuple({f(1), f(2)}), tuple({f(1e300), value_int(0)})}, "Unsupported(\"mpmath.diff of order above 10000\")"},
      // In two variables 10 directions serve at most 10 partials, up to a total order of 9; the
      // symbolic road above 53 bits has no fit: x*y**2 differentiated (5, 5) times is 0.
      {53, "diff", {xy2, tuple({f(1), f(2)}), tuple({value_int(5), value_int(5)})},
       "Unsupported(\"mpmath.diff of a mixed derivative of this order\")"},
      {100, "diff", {xy2, tuple({f(1), f(2)}), tuple({value_int(5), value_int(5)})}, "mpf('0.0')"},
      {53, "diff", {sq, f(3), value_int(10001)}, "Unsupported(\"mpmath.diff of higher order of a function with no expression\")"},
  });
  // The central difference: f is evaluated at 240 bits with the step 2^-110; afterwards, and
  // after a failure, the precision is 100 again.
  PrecisionScope scope;
  // An uncommon precision, so the checks below can tell a restored value from a default of 53.
  working_precision() = 100;
  std::vector<std::uint64_t> seen;
  Value probe = value_new_function([&seen](std::span<const Value> a) -> PyResult {
    seen.push_back(working_precision());
    return value_mul(a[0], a[0]);
  });
  Value args[] = {probe, value_float(3.0)};
  PyResult r = mpmath_call("diff", args, {});
  ASSERT_TRUE(r.ok());
  // Two entries mean that f was called exactly twice, and both times at the raised precision.
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{240, 240}));
  EXPECT_EQ(working_precision(), 100u);
  // The quotient is formed with more bits, but the result must be cut back to the caller's 100.
  EXPECT_EQ(value_mpf(r.value()).bit_count(), 100u);
  Value failing_args[] = {failing, value_float(3.0)};
  EXPECT_FALSE(mpmath_call("diff", failing_args, {}).ok());
  EXPECT_EQ(working_precision(), 100u);
  Value bad_args[] = {cube, value_float(-1.0), value_int(1)};
  // Replaces cube in the first slot. sqrt(x) has no real value at -1, so this covers a failure
  // inside the symbolic route, after which the precision must again be 100.
  bad_args[0] = make("sqrt(x)", {"x"});
  EXPECT_EQ(error_kind_debug(mpmath_call("diff", bad_args, {}).error()), "Value(\"the expression is not real there\")");
  EXPECT_EQ(working_precision(), 100u);
}

// An order of n yields n + 1 coefficients, constant term first: sin at 0 with order 3 gives 0, 1,
// 0, -1/6. A negative order is not an error and leaves just the constant term. A fourth argument
// is refused with the same message as an absent order, and log at 0 fails by division by zero.
TEST(Calculus, TaylorArguments) {
  Value sin_fn = make("sin(x)", {"x"});
  Value xy = make("x*y", {"x", "y"});
  run({
      {53, "taylor", {sin_fn, f(0), value_int(3)}, "[0.0, 1.0, 0.0, -0.16666666666666666]"},
      {53, "taylor", {sin_fn}, "Type(\"taylor() needs a point\")"},
      {53, "taylor", {sin_fn, f(0)}, "Type(\"taylor() needs an order\")"},
      {53, "taylor", {sin_fn, f(0), value_int(3), value_int(4)}, "Type(\"taylor() needs an order\")"},
      {53, "taylor", {sin_fn, f(0), value_int(-2)}, "[0.0]"},
      {53, "taylor", {sin_fn, f(0), value_int(10001)}, "Unsupported(\"mpmath.taylor of order above 10000\")"},
      {53, "taylor", {functions().at("sq"), f(0), value_int(2)}, "Unsupported(\"mpmath.taylor of a function with no expression\")"},
      {53, "taylor", {xy, f(0), value_int(2)}, "Unsupported(\"mpmath.taylor of several variables\")"},
      {53, "taylor", {make("log(x)", {"x"}), f(0), value_int(2)}, "ZeroDivision"},
  });
}

// Calls each name with no arguments and expects the error to carry that same name, which shows
// both that the dispatcher knows it and that the argument count is checked before a[0] is read.
TEST(Calculus, EveryNameAnswers) {
  const char* names[] = {"ln",    "re",    "im",       "e1",      "mpf",     "mpc",      "log",      "exp",
                         "sin",   "cos",   "tan",      "erf",     "sec",     "csc",      "cot",      "sqrt",
                         "sinh",  "cosh",  "tanh",     "atan",    "asin",    "acos",     "fabs",     "ceil",
                         "fsum",  "quad",  "diff",     "erfc",    "beta",    "zeta",     "expm1",    "log1p",
                         "log10", "floor", "atan2",    "power",   "gamma",   "taylor",   "chebyt",   "besselj",
                         "polyval", "gammainc", "legendre", "linspace", "findroot", "factorial", "polyroots"};
  // Pins the length of the list, so adding or dropping a name above needs a matching change here.
  static_assert(sizeof(names) / sizeof(names[0]) == 47);
  for (const char* n : names) {
    PyResult r = mpmath_call(n, {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(error_kind_debug(r.error()), std::string("Type(\"") + n + "() missing an argument\")") << n;
  }
}

}  // namespace diffs

}  // namespace
