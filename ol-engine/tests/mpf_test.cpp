/*
 * Checks the mpf layer bottom up: precision setters, conversion and arithmetic of values, decimal
 * parsing, rounding, and the exp, sin, cos and constant kernels. Table rows are picked by their
 * kind in the first column, their operands decoded and the results compared as exact text, so one
 * differing bit fails. Tests that change the working precision do so under a PrecisionScope, which
 * restores it. The borrowed constants are the other shared state, and only one borrow may be alive
 * at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "fixture.h"
#include "mpf_codec.h"
#include "py/bignum.h"
#include "py/repr.h"
#include "pympf/kernels.h"
#include "pympf/mpf.h"

namespace {

using mpfcodec::parse;
using mpfcodec::text;

std::string show(const PyResult& r) { return r.ok() ? value_repr(r.value()) : error_kind_debug(r.error()); }

// The exact text of an Mpf result, the kind of an error ("!ZeroDivision", "!Unsupported:msg").
std::string exact(const PyResult& r) {
  // A division by zero is reported by its kind alone; other errors carry their message along if
  // they have one.
  if (!r.ok()) {
    std::string s = std::string("!") + py_err_kind_name(r.error().kind);
    if (!r.error().message.empty() && r.error().kind != PyErrKind::ZeroDivision) s += ":" + r.error().message;
    return s;
  }
  // Without this a Float result could not be told from a missing conversion; the text names the
  // value that came instead.
  if (!r.value().is(ValueKind::Mpf)) return "not an mpf: " + value_repr(r.value());
  return text(value_mpf(r.value()));
}

// The first character is the type tag and the second a separator that is skipped: 'm' exact mpf
// text, 'i' a decimal integer, 'f' a double, 'b' a bool, 'q' a fraction such as 1/3.
Value operand(const std::string& s) {
  std::string body = s.substr(2);
  switch (s[0]) {
    case 'm': return value_new_mpf(parse(body));
    case 'i': return bigint_to_value(mpz_class(body));
    case 'f': return value_float(fixture::f64(body));
    case 'b': return value_bool(body == "1");
    case 'q': {
      std::size_t slash = body.find('/');
      return fraction_box(fraction_new(mpz_class(body.substr(0, slash)), mpz_class(body.substr(slash + 1))));
    }
  }
  // An unknown tag fails the test but does not stop it; None stands in as the operand.
  ADD_FAILURE() << "bad operand " << s;
  return value_none();
}

std::vector<std::vector<std::string>> rows_of(const char* kind) {
  std::vector<std::vector<std::string>> out;
  for (auto& r : fixture::read("fixtures/mpf.txt"))
    if (r[0] == kind) out.push_back(r);
  // A misspelt kind would otherwise give no rows, and the calling test would pass without checking
  // a thing.
  EXPECT_FALSE(out.empty()) << kind;
  return out;
}

// Columns: 1 is the setter, 2 the precision before the call, 3 the count as a double, 4 the
// precision afterwards or "!Unsupported".
TEST(MpfPrecision, SettersFollowTheTable) {
  for (const auto& r : rows_of("set")) {
    PrecisionScope scope;
    working_precision() = std::stoull(r[2]);
    auto got = mp_set_precision(r[1], value_float(fixture::f64(r[3])));
    if (r[4] == "!Unsupported") {
      ASSERT_FALSE(got.ok()) << r[1] << " " << r[3];
      EXPECT_EQ(got.error().message, "working precision above 4194304 bits");
      // The setter has to refuse before it writes, so the starting precision of the row must still
      // be there.
      EXPECT_EQ(working_precision(), std::stoull(r[2])) << "a failure leaves the precision";
    } else {
      ASSERT_TRUE(got.ok()) << r[1] << " " << r[3];
      EXPECT_EQ(got.value(), std::stoull(r[2])) << "answers the previous precision";
      EXPECT_EQ(working_precision(), std::stoull(r[4])) << r[1] << " " << r[3];
    }
  }
  EXPECT_EQ(working_precision(), 53u);
}

TEST(MpfPrecision, CountThatIsNoNumberAndTheScope) {
  {
    PrecisionScope scope;
    auto bad = mp_set_precision("workdps", value_new_str("30"));
    // show takes a PyResult, so the error is moved into one first.
    EXPECT_EQ(show(bad.ok() ? PyResult(value_none()) : PyResult(bad.error())), "Type(\"a number is required\")");
    EXPECT_EQ(working_precision(), 53u);
    ASSERT_TRUE(scope.set("workdps", value_int(30)).ok());
    EXPECT_EQ(working_precision(), 103u);
    // extraprec adds to the precision in force, here 103 + 10 = 113, and does not start again from
    // 53.
    ASSERT_TRUE(scope.set("extraprec", value_int(10)).ok());
    EXPECT_EQ(working_precision(), 113u);
  }
  EXPECT_EQ(working_precision(), 53u);
  // Raises the precision to 300 and then leaves with an error, so only the scope's destructor can
  // bring 53 back.
  auto fails = []() -> PyStatus {
    PrecisionScope scope;
    PY_TRY(ok, scope.set("workprec", value_int(300)));
    (void)ok;
    return value_error("stop");
  };
  EXPECT_FALSE(fails().ok());
  EXPECT_EQ(working_precision(), 53u) << "restored on the failing way out";
}

TEST(MpfValue, MpfOfValues) {
  PrecisionScope scope;
  struct Case {
    std::uint64_t prec;
    Value x;
    const char* want;
  };
  Value at200;
  {
    working_precision() = 200;
    // Read at 200 bits, so it holds more of 0.1 than the 64-bit reading further down can.
    at200 = mpf_from_value(value_new_str("0.1")).value();
  }
  const Case cases[] = {
      {53, value_int(2), "2.0"},
      {53, value_new_str("0.1"), "Type(\"a number is required\")"},
      {64, value_new_str("0.1"), "mpf('0.1')"},
      {64, value_new_str(" 0.1 \u3000"), "mpf('0.1')"},
      {64, value_new_str("nan"), "Value(\"cannot create mpf from 'nan'\")"},
      {64, value_new_str("abc"), "Value(\"cannot create mpf from 'abc'\")"},
      {64, value_new_str("-Infinity"), "mpf('-inf')"},
      {64, value_new_str("1.5xyz"), "mpf('1.5')"},
      {64, value_complex(1, 2), "Type(\"cannot create mpf from this value\")"},
      {64, value_new_list({}), "Type(\"cannot create mpf from this value\")"},
      {64, value_float(NAN), "mpf('nan')"},
      {64, value_bool(true), "mpf('1.0')"},
  };
  for (const auto& c : cases) {
    // Has to be set anew for each case, since mpf_from_value reads it during the call.
    working_precision() = c.prec;
    EXPECT_EQ(show(mpf_from_value(c.x)), c.want) << c.prec << " " << value_repr(c.x);
  }
  // An mpf made at 200 bits, read at 64: rounded to 64 bits.
  working_precision() = 64;
  PyResult r = mpf_from_value(at200);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(value_mpf(r.value()).bit_count(), 64u);
  MpFloat want = mpf_parse_decimal("0.1", 64);
  EXPECT_TRUE(mpfr_equal_p(value_mpf(r.value()).raw(), want.raw()));
  // Shows that the conversion really rounded: 0.1 has no finite binary form, so the 200-bit and
  // 64-bit values differ.
  EXPECT_FALSE(mpfr_equal_p(value_mpf(at200).raw(), want.raw()));
}

// Columns: 1 is the precision, 2 the operator, 3 and 4 the tagged operands, 5 the wanted exact
// text or error.
TEST(MpfValue, ArithmeticAgainstMpmath) {
  PrecisionScope scope;
  for (const auto& r : rows_of("bin")) {
    working_precision() = std::stoull(r[1]);
    Value a = operand(r[3]), b = operand(r[4]);
    auto got = mpf_binop(a, b, r[2]);
    // The result sits inside an optional, which must be filled before the next line dereferences
    // it.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(exact(*got), r[5]) << r[1] << " bits: " << r[3] << " " << r[2] << " " << r[4];
  }
}

TEST(MpfValue, DecimalTextAgainstMpmath) {
  for (const auto& r : rows_of("parse")) {
    std::uint64_t p = std::stoull(r[1]);
    // The decimal text is stored hex-encoded in the table and decoded before parsing.
    MpFloat got = mpf_parse_decimal(fixture::unhex(r[2]), p);
    EXPECT_EQ(text(got), r[3]) << p << " bits: " << fixture::unhex(r[2]);
    EXPECT_LE(got.precision(), p);
  }
}

TEST(MpfValue, DecimalTextGrammar) {
  struct Case {
    const char* text;
    const char* want;
  };
  // The longest valid prefix counts: "1e+" is 1, and "2E3" is 2000 = 125 x 2^4, written 7dp4. A
  // leading blank gives NaN here. A zero mantissa stays zero whatever its exponent, and -0 keeps
  // its sign, also when a negative number underflows.
  const Case cases[] = {
      {"inf", "inf"}, {"-INFINITY", "-inf"}, {"+InFxyz", "inf"}, {"in", "nan"}, {"", "nan"},
      {"nan", "nan"}, {"abc", "nan"}, {"+", "nan"}, {".", "nan"}, {"e5", "nan"}, {".e5", "nan"},
      {" 1", "nan"}, {"1.5xyz", "3p-1"}, {"1e", "1p0"}, {"1e+", "1p0"}, {"2E3", "7dp4"},
      {".5", "1p-1"}, {"5.", "5p0"}, {"-0", "-0"}, {"0.000", "0"}, {"0e3000000000", "0"},
      {"1e2147483647", "inf"}, {"1e2147483646", "inf"}, {"-1e3000000000", "-inf"},
      {"1e-2147483649", "0"}, {"-1e-3000000000", "-0"}, {"00012.5e-1", "5p-2"},
      // Exponents of twenty digits and more (beyond 64 bits) saturate.
      {"1e33333333333333333333", "inf"}, {"-2.5e99999999999999999999999999", "-inf"},
      {"1e-33333333333333333333", "0"}, {"0.0033e9223372036854775808", "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(mpf_parse_decimal(c.text, 64)), c.want) << c.text;
}

TEST(MpfValue, RoundingAndTheLargestExponent) {
  // 0.111...1 (70 ones) x 2^e rounded to 64 bits carries into the exponent.
  auto ones = [](std::int64_t e) {
    MpFloat x(128);
    mpz_class m = (mpz_class(1) << 70) - 1;
    mpfr_set_z_2exp(x.raw(), m.get_mpz_t(), static_cast<mpfr_exp_t>(e - 70), MPFR_RNDN);
    return x;
  };
  MpFloat r = mpf_round(ones(10), 64);
  EXPECT_EQ(text(r), "1p10");
  // MPFR takes the significand from [1/2, 1), so 2^10 is 1/2 x 2^11 and has exponent 11.
  EXPECT_EQ(r.exponent(), 11);
  MpFloat top = ones(2147483647);
  EXPECT_TRUE(top.is_finite());
  EXPECT_EQ(top.exponent(), 2147483647);
  // The carry would need exponent 2^31, one above the largest, so the rounded value becomes
  // infinite; the negative twin below keeps its sign.
  MpFloat over = mpf_round(top, 64);
  EXPECT_TRUE(over.is_inf() && !over.negative());
  MpFloat neg_over = mpf_round(mpf_neg(ones(2147483647)), 64);
  EXPECT_TRUE(neg_over.is_inf() && neg_over.negative());
  // Ties to even: 1 + 2^-64 at 64 bits is 1; 1 + 3 x 2^-65 rounds up.
  MpFloat tie(128);
  // At 64 bits the numbers just above 1 are 2^-63 apart, so 2^-64 is exactly half a step.
  mpfr_set_ui_2exp(tie.raw(), 1, -64, MPFR_RNDN);
  mpfr_add_ui(tie.raw(), tie.raw(), 1, MPFR_RNDN);
  EXPECT_EQ(text(mpf_round(tie, 64)), "1p0");
  // Left alone: c = 0, c at or above the precision, NaN and infinities, zero.
  EXPECT_EQ(mpf_round(ones(3), 0).precision(), 128u);
  EXPECT_EQ(mpf_round(ones(3), 500).precision(), 128u);
  EXPECT_TRUE(mpf_round(MpFloat(100), 10).is_nan());
  EXPECT_EQ(text(mpf_round(MpFloat::zero(100, true), 10)), "-0");
  // The smallest exponent is -2^31.
  MpFloat tiny(64);
  // 2^(-2^31 - 1) is 1/2 x 2^(-2^31), which puts its exponent right at the lower limit.
  mpfr_set_ui_2exp(tiny.raw(), 1, -(mpfr_exp_t{1} << 31) - 1, MPFR_RNDN);
  EXPECT_EQ(tiny.exponent(), -(std::int64_t{1} << 31));
}

// MPFR keeps the exponent range per thread, and its default maximum is 2^30 - 1. Unless the range
// is widened in the new thread as well, the number below overflows to infinity there.
TEST(MpfValue, EveryThreadGetsTheFullExponentRange) {
  std::int64_t e = 0;
  std::thread t([&] {
    MpFloat x(64);
    mpfr_set_ui_2exp(x.raw(), 1, (mpfr_exp_t{1} << 31) - 2, MPFR_RNDN);
    // Zero marks an overflow, so the comparison after the join fails with a plain number.
    e = x.is_finite() ? x.exponent() : 0;
  });
  t.join();
  EXPECT_EQ(e, (std::int64_t{1} << 31) - 1);
}

// ---- kernels --------------------------------------------------------------------------------

TEST(MpfKernels, ExpSinCosAgainstTheTranscriptionAndMpmath) {
  int own = 0;
  for (const char* name : {"exp", "sin", "cos"}) {
    for (const auto& r : rows_of(name)) {
      std::uint64_t p = std::stoull(r[1]);
      MpFloat x = parse(r[2]);
      MpFloat got = r[0] == "exp" ? mpf_exp(x, p) : r[0] == "sin" ? mpf_sin(x, p) : mpf_cos(x, p);
      EXPECT_EQ(text(got), r[3]) << name << " at " << p << " bits of " << r[2] << " (" << r[4] << ")";
      EXPECT_LE(got.precision(), p);
      if (r[0] != "exp") {
        // A second live borrow is fatal, so this one is confined to the block and released before
        // the next row.
        MpConstants borrow;
        // An empty optional means that the own kernel declines; the third argument picks cosine
        // when it is 1 and sine when it is 0.
        bool applies = mpf_sin_cos(x, p, r[0] == "cos", borrow).has_value();
        EXPECT_EQ(applies, r[4] == "own") << name << " at " << p << " bits of " << r[2];
        own += applies;
      }
    }
  }
  // Makes sure that the table exercises the own kernel often enough, not just the rows it
  // declines.
  EXPECT_GT(own, 100);
}

TEST(MpfKernels, SpecialArguments) {
  EXPECT_EQ(text(mpf_exp(MpFloat::zero(64), 100)), "1p0");
  EXPECT_EQ(text(mpf_exp(MpFloat::inf(true), 100)), "0");
  EXPECT_EQ(text(mpf_exp(MpFloat::inf(false), 100)), "inf");
  EXPECT_EQ(text(mpf_exp(MpFloat(64), 100)), "nan");
  // e^2e9 is about 2^(2.89e9), beyond the largest exponent of about 2.15e9.
  EXPECT_EQ(text(mpf_exp(MpFloat::from_f64(2e9, 64), 100)), "inf");
  EXPECT_EQ(text(mpf_sin(MpFloat::zero(64), 100)), "0");
  EXPECT_EQ(text(mpf_cos(MpFloat::zero(64), 100)), "1p0");
  EXPECT_EQ(text(mpf_sin(MpFloat::inf(false), 100)), "nan");
  MpConstants borrow;
  // The own kernel turns down an argument as large as 1e15, and 1025 bits even for the argument 1;
  // 1024 bits are still accepted.
  EXPECT_FALSE(mpf_sin_cos(MpFloat::from_f64(1e15, 64), 100, 0, borrow));
  EXPECT_FALSE(mpf_sin_cos(MpFloat::from_f64(1.0, 64), 1025, 0, borrow));
  EXPECT_TRUE(mpf_sin_cos(MpFloat::from_f64(1.0, 64), 1024, 0, borrow));
}

TEST(MpfKernels, PiAndEAtWholeWords) {
  for (const auto& r : rows_of("pi")) EXPECT_EQ(text(mpf_pi(std::stoull(r[1]))), r[2]) << r[1];
  for (const auto& r : rows_of("e")) EXPECT_EQ(text(mpf_e(std::stoull(r[1]))), r[2]) << r[1];
}

TEST(MpfKernels, FixedPointConversions) {
  mpz_class v;
  // The fixed-point form is x times 2^w: -2.75 x 8 = -22 is exact, while -2.75 x 2 = -5.5 loses
  // its half below.
  ASSERT_TRUE(mpf_to_fixed(v.get_mpz_t(), MpFloat::from_f64(-2.75, 64), 3));
  EXPECT_EQ(v, -22);
  ASSERT_TRUE(mpf_to_fixed(v.get_mpz_t(), MpFloat::from_f64(-2.75, 64), 1));
  EXPECT_EQ(v, -5) << "truncated towards zero";
  EXPECT_FALSE(mpf_to_fixed(v.get_mpz_t(), MpFloat::inf(false), 10));
  ASSERT_TRUE(mpf_to_fixed(v.get_mpz_t(), MpFloat::zero(64), 10));
  EXPECT_EQ(v, 0);
  v = 3;
  // The value is v x 2^(shift - w), here 3 x 2^(1-4) = 3p-3.
  EXPECT_EQ(text(*mpf_from_fixed(v.get_mpz_t(), 4, 1, 64)), "3p-3");
  v = 7;  // 7 x 2^-1 to 2 bits: 3.5 is a tie between 3 and 4, to even
  EXPECT_EQ(text(*mpf_from_fixed(v.get_mpz_t(), 1, 0, 2)), "1p2");
  // A shift this far above 2^28 is refused with an empty optional.
  EXPECT_FALSE(mpf_from_fixed(v.get_mpz_t(), 0, (std::int64_t{1} << 28) + 5, 64));
}

TEST(MpfKernels, FixedConstantsHoldAtMost64Entries) {
  // The counts below need a list that starts empty, which a fresh thread provides whatever other
  // tests have cached.
  std::thread t([] {
    MpConstants borrow;
    mpz_class c;
    // Widths 100 to 163 are 64 different entries, which fills the list exactly.
    for (std::uint64_t w = 100; w < 164; ++w) ASSERT_TRUE(mp_fixed_constant(c.get_mpz_t(), MpFixedKind::Ln2, w, borrow));
    EXPECT_EQ(mp_fixed_constant_count(), 64u);
    ASSERT_TRUE(mp_fixed_constant(c.get_mpz_t(), MpFixedKind::Ln2, 100, borrow));
    EXPECT_EQ(mp_fixed_constant_count(), 64u) << "a cached entry adds nothing";
    ASSERT_TRUE(mp_fixed_constant(c.get_mpz_t(), MpFixedKind::HalfPi, 100, borrow));
    EXPECT_EQ(mp_fixed_constant_count(), 1u) << "the 65th entry empties the list first";
    // pi/2 x 2^132, truncated.
    MpFloat half_pi(300);
    mpfr_const_pi(half_pi.raw(), MPFR_RNDN);
    // pi x 2^131 equals pi/2 x 2^132, so the constant asked for at width 100 carries 32 further
    // bits. At 300 bits the reference has plenty left after the point.
    mpfr_mul_2si(half_pi.raw(), half_pi.raw(), 131, MPFR_RNDN);
    mpz_class want;
    mpfr_get_z(want.get_mpz_t(), half_pi.raw(), MPFR_RNDZ);
    // A difference of one unit in the last place is allowed.
    EXPECT_LE(abs(c - want), 1);
  });
  t.join();
}

TEST(MpfKernelsDeathTest, SecondBorrowIsFatal) {
  // The statement runs in a child process, so the abort does not end the test run. Both borrows
  // must be alive together, and the pattern is matched against what the child writes to stderr.
  EXPECT_DEATH(
      {
        MpConstants a;
        MpConstants b;
      },
      "mpmath constants");
}

}  // namespace
