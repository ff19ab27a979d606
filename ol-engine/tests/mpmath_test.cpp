/*
 * Checks the mpmath dispatcher in two ways: against a fixture table of recorded answers, and
 * against hand-written edge cases whose expected repr or error is spelled out. Fixture rows are
 * decoded into Values, called at the row's precision and judged by matches(), which compares
 * errors and mpf answers as text and doubles numerically. The edge cases go through run(), which
 * also checks that a call leaves the working precision as it was. That precision is shared state
 * read by the dispatcher, so it has to be set before each call. Many cases come in pairs at 53
 * bits and above, because that is where answers change from floats to mpf values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "mpmath_table.h"
#include "mpf_codec.h"
#include "py/bignum.h"
#include "py/repr.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"
#include "pympf/special.h"

namespace {

using mpmath_table::Case;
using mpmath_table::decode;
using mpmath_table::Kw;
using mpmath_table::run;



// NaN is spelled out by hand because printf may add a sign to it. The layout of "%a" differs from
// Python's: 1.0 can print as 0x1p+0 where Python writes 0x1.0000000000000p+0, so this text serves
// messages and is not used to compare floats.
std::string f64_hex(double x) {
  if (std::isnan(x)) return "nan";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", x);
  return buf;
}

// The answer in the table's encoding, for messages.
std::string encode(const PyResult& r) {
  if (!r.ok()) {
    // ZeroDivision and Overflow are written with an empty message, so a table row for them holds
    // just the kind, as in "!kind:". Other kinds keep their message, and matches() then requires
    // it to be equal.
    std::string m = r.error().kind == PyErrKind::ZeroDivision || r.error().kind == PyErrKind::Overflow ? "" : r.error().message;
    return std::string("!") + py_err_kind_name(r.error().kind) + ":" + m;
  }
  const Value& v = r.value();
  if (v.is(ValueKind::Mpf)) return "m:" + mpfcodec::text(value_mpf(v));
  if (v.is(ValueKind::Float)) return "f:" + f64_hex(v.as_float());
  if (v.is(ValueKind::Complex)) return "c:" + f64_hex(v.complex_re()) + "," + f64_hex(v.complex_im());
  // Other kinds, such as lists and integers, have no encoding here and fall back to their repr.
  // That is enough for a message, since matches() does not compare them through this text.
  return value_repr(v);
}

// Expected floats are written by Python's float.hex; compare numerically.
bool matches(const PyResult& got, const std::string& want, const std::string& check) {
  // Errors and mpf answers must agree character for character, and the tolerance column plays no
  // part. Any other expectation needs a successful call, which the next line checks before the
  // value is read.
  if (want[0] == '!' || want[0] == 'm') return encode(got) == want;
  if (!got.ok()) return false;
  // Compares one double under the row's check column: "exact", or a relative tolerance written as
  // a number. With 1e-15 and values near 2, a difference of about 2e-15 still passes.
  auto close = [&](double g, double w) {
    if (check == "exact") return fixture::same_f64(g, w);
    double tol = std::stod(check);
    // The equality test comes first because equal infinities would otherwise fail: inf - inf is
    // NaN, and NaN <= anything is false. For the same reason a NaN on either side fails here, so a
    // row expecting NaN needs "exact".
    return g == w || std::fabs(g - w) <= tol * std::max(std::fabs(g), std::fabs(w));
  };
  const Value& v = got.value();
  // Drops the type letter and its colon, so "f:0x1p+0" leaves "0x1p+0".
  std::string body = want.substr(2);
  if (want[0] == 'f') return v.is(ValueKind::Float) && close(v.as_float(), fixture::f64(body));
  if (want[0] == 'c') {
    auto parts = fixture::split(body, ',');
    return v.is(ValueKind::Complex) && close(v.complex_re(), fixture::f64(parts[0])) &&
           close(v.complex_im(), fixture::f64(parts[1]));
  }
  if (want[0] == 'l') {
    if (!v.is(ValueKind::List)) return false;
    // The empty list is written "l:" with nothing after it. It is handled apart from split so that
    // it gives zero parts, not one empty part that would be parsed as a float.
    auto parts = body.empty() ? std::vector<std::string>{} : fixture::split(body, '/');
    const auto& items = v.list().items;
    if (items.size() != parts.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!items[i].is(ValueKind::Float) || !close(items[i].as_float(), fixture::f64(parts[i]))) return false;
    return true;
  }
  // An expectation with an unknown type letter counts as a mismatch, so the row is reported and
  // not skipped.
  return false;
}

TEST(Mpmath, CallsAgainstTranscriptionsAndMpmath) {
  PrecisionScope scope;
  int rows = 0;
  // Columns used: 1 is the function name, 2 the precision in bits, 3 the arguments, 4 the
  // keywords, 5 the expected answer and 6 the check for close(). Column 0 is not read.
  for (const auto& r : fixture::read("fixtures/mpmath.txt")) {
    std::vector<Value> args;
    // "-" stands for no arguments. Arguments are separated by ';' and list items by '/', so a flat
    // list stays whole when the row is split.
    if (r[3] != "-")
      for (const auto& a : fixture::split(r[3], ';')) args.push_back(decode(a));
    std::vector<Kw> kwargs = mpmath_table::decode_kwargs(r[4]);
    working_precision() = std::stoull(r[2]);
    PyResult got = mpmath_call(r[1], args, kwargs);
    EXPECT_TRUE(matches(got, r[5], r[6])) << r[1] << " at " << r[2] << " bits (" << r[3] << "): got " << encode(got)
                                          << ", want " << r[5] << " (" << r[6] << ")";
    ++rows;
  }
  // Without this floor, an empty or truncated table would run no comparisons and still pass.
  EXPECT_GT(rows, 1000);
}

// ---- edge cases -----------------------------------------------------------------------------


Value f(double x) { return value_float(x); }
Value i(std::int64_t n) { return value_int(n); }
Value s(const char* t) { return value_new_str(t); }
Value list(std::vector<Value> v) { return value_new_list(std::move(v)); }

// Names are case-sensitive, so LOG is refused where log works. linspace answers both too few and
// too many arguments with the same message. For the size limit, 1048577 values of 16 bytes take
// 16,777,232 bytes, 16 more than 16 MiB; one value fewer would fit exactly.
TEST(Mpmath, NamesArgumentsAndRefusals) {
  run({
      {53, "nosuch", {f(1)}, "Unsupported(\"mpmath.nosuch\")"},
      {53, "LOG", {f(1)}, "Unsupported(\"mpmath.LOG\")"},
      {53, "sin", {}, "Type(\"sin() missing an argument\")"},
      {53, "atan2", {f(1)}, "Type(\"atan2() missing an argument\")"},
      {53, "power", {f(2)}, "Type(\"power() missing an argument\")"},
      {53, "beta", {f(2)}, "Type(\"beta() missing an argument\")"},
      {53, "besselj", {f(2)}, "Type(\"besselj() missing an argument\")"},
      {53, "polyval", {list({})}, "Type(\"polyval() missing an argument\")"},
      {53, "linspace", {f(0), f(1)}, "Type(\"linspace() missing an argument\")"},
      {53, "linspace", {f(0), f(1), i(3), i(4)}, "Type(\"linspace() missing an argument\")"},
      {53, "linspace", {f(0)}, "Type(\"linspace() missing an argument\")"},
      // A list of at most 16 MiB, as every result of one operation: 1,048,576 values of 16 bytes.
      {53, "linspace", {f(0), f(1), f(1048577)}, "Other(\"MemoryError\")"},
      {53, "linspace", {f(0), f(1), f(16777216)}, "Other(\"MemoryError\")"},
      {53, "sin", {s("x")}, "Type(\"a number is required\")"},
      {53, "erf", {value_complex(1, 1)}, "Type(\"a number is required\")"},
  });
}

// The switch lies between 53 and 54 bits. At 53 a negative logarithm or root becomes a complex
// double; above it the same call is refused as mpc, although an argument that is already complex
// still gets a double answer at 103 bits. log1p(-1) also changes, from a domain error to -inf. ln
// stays a float at 100 bits while log gives an mpf.
TEST(Mpmath, LogarithmAndSquareRoot) {
  run({
      {53, "log", {f(0)}, "-inf"},
      {54, "log", {f(0)}, "mpf('-inf')"},
      {100, "log", {f(-0.0)}, "mpf('-inf')"},
      {53, "log", {f(-1)}, "3.141592653589793j"},
      {54, "log", {f(-1)}, "Unsupported(\"mpc\")"},
      {53, "log", {f(8), f(2)}, "2.0794415416798357"},
      {100, "ln", {f(2)}, "0.6931471805599453"},
      {100, "log", {f(2)}, "mpf('0.6931471805599453')"},
      {100, "log", {f(8), f(2)}, "2.0794415416798357"},  // two arguments: not the extended path
      {53, "sqrt", {f(-4)}, "2j"},
      {103, "sqrt", {f(-4)}, "Unsupported(\"mpc\")"},
      {103, "sqrt", {value_complex(-4, 0)}, "2j"},
      {53, "asin", {f(2)}, "(1.5707963267948966+1.3169578969248166j)"},
      {54, "asin", {f(2)}, "Unsupported(\"mpc\")"},
      {54, "acos", {f(-1.5)}, "Unsupported(\"mpc\")"},
      {53, "log1p", {f(-1)}, "Value(\"math domain error\")"},
      {100, "log1p", {f(-1)}, "mpf('-inf')"},
      {100, "log1p", {f(-2)}, "Unsupported(\"mpc\")"},
      {100, "log1p", {f(0)}, "mpf('0.0')"},
      {100, "expm1", {f(0)}, "mpf('0.0')"},
  });
}

// csc and cot divide by a sine of 0 and raise, while sec(0) is 1/cos(0) = 1. Not every function
// has an extended form: floor and log10 still return floats at 100 bits, and complex arguments
// give complex doubles. Integer arguments of power also come back as a float, 8.0 for 2 and 3.
TEST(Mpmath, ElementaryAndReciprocal) {
  run({
      {53, "csc", {f(0)}, "ZeroDivision"},
      {53, "cot", {f(0)}, "ZeroDivision"},
      {100, "csc", {f(0)}, "ZeroDivision"},
      {100, "cot", {i(0)}, "ZeroDivision"},
      {53, "sec", {f(0)}, "1.0"},
      {100, "sec", {f(0)}, "mpf('1.0')"},
      {53, "ceil", {f(2.5)}, "3.0"},
      {53, "floor", {f(-2.5)}, "-3.0"},
      {100, "floor", {f(-2.5)}, "-3.0"},
      {53, "fabs", {value_complex(1, 1)}, "Unsupported(\"cmath.fabs\")"},
      {53, "fabs", {f(-2)}, "2.0"},
      {100, "fabs", {f(-2)}, "mpf('2.0')"},
      {53, "exp", {f(1)}, "2.718281828459045"},
      {100, "exp", {f(1)}, "mpf('2.718281828459045')"},
      {100, "exp", {value_complex(0, 1)}, "(0.5403023058681398+0.8414709848078965j)"},
      {100, "cosh", {value_complex(1, 2)}, "(-0.64214812471552+1.0686074213827783j)"},
      {100, "sinh", {value_complex(1, 2)}, "(-0.4890562590412937+1.4031192506220405j)"},
      {100, "log10", {f(1000)}, "3.0"},
      {53, "expm1", {value_complex(1, 0)}, "Unsupported(\"cmath.expm1\")"},
      {100, "exp", {s("1")}, "Type(\"a number is required\")"},
      {53, "re", {value_complex(1, 2)}, "1.0"},
      {53, "im", {value_complex(1, 2)}, "2.0"},
      {53, "im", {s("x")}, "Type(\"object has no attribute 'imag'\")"},
      {53, "atan2", {f(1), f(1)}, "0.7853981633974483"},
      {53, "power", {f(2), f(0.5)}, "1.4142135623730951"},
      {53, "power", {i(2), i(3)}, "8.0"},
      {53, "power", {f(-8), value_complex(0, 1)}, "(-0.021044936972886612+0.03774325581498262j)"},
      {53, "power", {value_complex(1, 1), f(2)}, "Type(\"a number is required\")"},
      {53, "erf", {f(0.5)}, "0.5204998778130465"},
      {53, "erfc", {f(0.5)}, "0.4795001221869535"},
  });
}

// fsum rounds once at the end: adding 0.1, 0.2 and 0.3 from left to right in doubles gives
// 0.6000000000000001, where the expected answer is 0.6. Text for mpf may have blanks around it.
// mpc gives a complex double even at 103 bits.
TEST(Mpmath, MpfMpcAndSum) {
  run({
      {53, "mpf", {s("1.5")}, "1.5"},
      {53, "mpf", {s(" 1e3 ")}, "1000.0"},
      {53, "mpf", {s("x")}, "Value(\"could not convert string to float: 'x'\")"},
      {53, "mpf", {i(0)}, "0.0"},
      {103, "mpf", {i(0)}, "mpf('0.0')"},
      {103, "mpf", {s("0.1")}, "mpf('0.1')"},
      {53, "mpc", {f(1), f(2)}, "(1+2j)"},
      {103, "mpc", {f(1)}, "(1+0j)"},
      {53, "mpc", {s("x"), f(2)}, "Type(\"unsupported operand for complex\")"},
      {53, "fsum", {list({f(0.1), f(0.2), f(0.3)})}, "0.6"},
      {54, "fsum", {list({f(0.1), f(0.2), f(0.3)})}, "mpf('0.6')"},
      {53, "fsum", {list({})}, "0.0"},
      {54, "fsum", {list({})}, "mpf('0.0')"},
      {54, "fsum", {list({f(1), s("a")})}, "Type(\"fsum of a non-number\")"},
      {54, "fsum", {i(3)}, "Type(\"object is not iterable\")"},
  });
}

// Small cases can be checked by hand: chebyt of degree 3 at 0.5 is 4*0.125 - 1.5 = -1, legendre of
// degree 2 is (3*0.25 - 1)/2 = -0.125, and polyval of 1, 2, 3 at 2 is 4 + 4 + 3 = 11, highest
// power first. The degree is checked before the argument count, so chebyt(5001) alone reports the
// degree while chebyt(3) alone reports the missing argument. A linspace count of zero or less
// gives an empty list.
TEST(Mpmath, GammaBesselPolynomials) {
  run({
      {53, "gamma", {f(0)}, "Value(\"gamma\")"},
      {53, "gamma", {f(200)}, "Value(\"gamma\")"},
      {53, "gamma", {f(-2)}, "Value(\"gamma\")"},
      {53, "factorial", {f(3)}, "6.0"},
      {53, "factorial", {f(-1)}, "Value(\"factorial\")"},
      {53, "beta", {f(0), f(1)}, "Value(\"beta\")"},
      {53, "beta", {s("a")}, "Type(\"a number is required\")"},
      {53, "besselj", {f(0.5), f(1)}, "Unsupported(\"mpmath.besselj of a non-integer order\")"},
      {53, "besselj", {f(2000000), f(1)}, "Unsupported(\"mpmath.besselj of a non-integer order\")"},
      {53, "besselj", {f(NAN), f(1)}, "Unsupported(\"mpmath.besselj of a non-integer order\")"},
      {53, "besselj", {f(1000000), f(1)}, "0.0"},
      {53, "chebyt", {i(3), f(0.5)}, "-1.0"},
      {53, "legendre", {i(2), f(0.5)}, "-0.125"},
      {53, "chebyt", {i(0), f(0.5)}, "1.0"},
      {53, "chebyt", {i(5001)}, "Unsupported(\"mpmath.orthogonal polynomial of this degree\")"},
      {53, "legendre", {f(2.5)}, "Unsupported(\"mpmath.orthogonal polynomial of this degree\")"},
      {53, "chebyt", {i(-1)}, "Unsupported(\"mpmath.orthogonal polynomial of this degree\")"},
      {53, "chebyt", {f(NAN), f(1)}, "Unsupported(\"mpmath.orthogonal polynomial of this degree\")"},
      {53, "chebyt", {i(3)}, "Type(\"chebyt() missing an argument\")"},
      {53, "chebyt", {i(3), f(NAN)}, "Value(\"cannot convert NaN to integer ratio\")"},
      {53, "legendre", {i(3), f(INFINITY)}, "Overflow"},
      {53, "chebyt", {i(5000), f(3)}, "inf"},
      {53, "polyval", {list({i(1), i(2), i(3)}), f(2)}, "11.0"},
      {53, "polyval", {list({}), f(2)}, "0.0"},
      {53, "polyval", {list({i(1), s("a")}), f(2)}, "Type(\"a number is required\")"},
      {53, "polyval", {i(1), s("a")}, "Type(\"a number is required\")"},  // x before the items
      {53, "linspace", {f(0), f(1), i(5)}, "[0.0, 0.25, 0.5, 0.75, 1.0]"},
      {53, "linspace", {f(0), f(1), i(1)}, "[0.0]"},
      {53, "linspace", {f(0), f(1), i(0)}, "[]"},
      {53, "linspace", {f(0), f(1), i(-3)}, "[]"},
  });
}

// zeta(61) exceeds 1 by about 2^-61, too little to change a double. The e1 limit of 300 bits is
// not applied to an argument of 0, which still gives inf at 301. gammainc of order 1 from 0 to 1
// is 1 - 1/e = 0.632..., and order 2 from 1 to infinity is 2/e = 0.7357.... With the upper limit
// below the lower one, the integral turns negative.
TEST(Mpmath, ZetaE1Gammainc) {
  Kw reg{"regularized", value_bool(true)};
  // The flag is given as the integer 0, not as a bool, so this case also covers a false value of
  // another type.
  Kw unreg{"regularized", value_int(0)};
  run({
      {53, "zeta", {f(61)}, "1.0"},
      {53, "zeta", {f(1)}, "Value(\"zeta(1) is a pole\")"},
      {53, "zeta", {f(0.5)}, "Unsupported(\"mpmath.zeta for s <= 1\")"},
      {53, "zeta", {f(NAN)}, "nan"},
      {103, "zeta", {f(2)}, "1.6449340668482264"},
      {53, "e1", {f(1)}, "0.21938393439552029"},
      {100, "e1", {f(1)}, "mpf('0.21938393439552029')"},
      {53, "e1", {f(0)}, "inf"},
      {100, "e1", {f(-0.0)}, "mpf('inf')"},
      {53, "e1", {f(INFINITY)}, "0.0"},
      {53, "e1", {f(NAN)}, "nan"},
      {53, "e1", {f(-1)}, "Unsupported(\"mpmath.e1 of a negative argument (complex)\")"},
      {53, "e1", {f(-INFINITY)}, "Unsupported(\"mpmath.e1 of a negative argument (complex)\")"},
      {301, "e1", {f(1)}, "Unsupported(\"mpmath.e1 above 300 bits\")"},
      {301, "e1", {f(0)}, "mpf('inf')"},
      {300, "e1", {f(1)}, "mpf('0.21938393439552029')"},
      {53, "e1", {s("1")}, "Type(\"e1 of a non-number\")"},
      {53, "gammainc", {f(1), f(0), f(1)}, "0.6321205588285578"},
      {53, "gammainc", {f(2), f(1), f(INFINITY)}, "0.7357588823428847", {reg}},
      {53, "gammainc", {f(2), f(1)}, "0.7357588823428847", {reg}},
      {53, "gammainc", {f(0), f(1)}, "Unsupported(\"mpmath.gammainc of an order <= 0\")"},
      {53, "gammainc", {f(-1), f(1)}, "Unsupported(\"mpmath.gammainc of an order <= 0\")"},
      {53, "gammainc", {f(NAN), f(1)}, "Unsupported(\"mpmath.gammainc of an order <= 0\")"},
      {53, "gammainc", {f(200), f(0), f(1)}, "Overflow"},
      {53, "gammainc", {f(200), f(0), f(1)}, "Overflow", {unreg}},
      {53, "gammainc", {f(1.5), f(2), f(1)}, "-0.3109425745217693", {reg}},
      // A fourth positional argument: the upper limit stays +infinity.
      {53, "gammainc", {f(2), f(1), f(3), f(4)}, "0.7357588823428847", {reg}},
      // The first pair counts; a keyword given twice.
      {53, "gammainc", {f(2), f(1)}, "0.7357588823428847", {reg, unreg}},
      {53, "gammainc", {f(2), f(1)}, "0.7357588823428847", {{"other", value_int(1)}, reg}},
  });
}

// The first of two equal names wins, the match is case-sensitive, and a name that is absent gives
// an empty result, not an error.
TEST(Mpmath, KeywordLookup) {
  std::vector<Kw> kw = {{"n", value_int(1)}, {"n", value_int(2)}, {"m", value_int(3)}};
  EXPECT_EQ(mpmath_kwarg(kw, "n")->as_int(), 1);
  EXPECT_EQ(mpmath_kwarg(kw, "m")->as_int(), 3);
  EXPECT_FALSE(mpmath_kwarg(kw, "N"));
}

TEST(Mpmath, ExtendedPathKeepsThePrecisionAndBitCount) {
  PrecisionScope scope;
  working_precision() = 100;
  Value args[] = {value_float(1.0)};
  PyResult r = mpmath_call("exp", args, {});
  // These two stop the test on failure, because the next line reads the value as an mpf and must
  // not do so on an error or a float.
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.value().is(ValueKind::Mpf));
  // The answer carries the full 100 bits of the working precision, even though the argument was a
  // 53-bit float.
  EXPECT_EQ(value_mpf(r.value()).bit_count(), 100u);
  EXPECT_EQ(working_precision(), 100u);
}

}  // namespace
