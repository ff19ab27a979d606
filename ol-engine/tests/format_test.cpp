/*
 * Checks how builtin_format turns an engine value and a Python format spec into text, and how
 * parse_format_spec splits the spec. Literal cases cover the value kinds and error messages, rows
 * of fixtures/format.txt add floats and integers, and a digest covers a large pseudo-random sample
 * of floats. The formatting tests go through fmt, which folds text and error into one string,
 * except for the sample test, which calls builtin_format directly. The fixture path is relative,
 * so the tests depend on the working directory.
 */
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "fixture.h"
#include "py/bignum.h"
#include "py/format.h"
#include "py/value.h"

namespace {

// The result text, or "!Kind:message" for an error.
std::string fmt(const Value& v, std::string_view spec) {
  PyResult r = builtin_format(v, spec);
  // The leading "!" lets one expected string stand for either outcome: a refused precision reads
  // "!Value:precision too big".
  if (!r.ok()) {
    return std::string("!") + py_err_kind_name(r.error().kind) + ":" + r.error().message;
  }
  EXPECT_TRUE(r.value().is(ValueKind::Str));
  return std::string(r.value().str());
}

// Going through a decimal string allows integers wider than 64 bits, such as
// -18446744073709551616, which is -2^64.
Value big(const char* decimal) { return bigint_to_value(mpz_class(decimal)); }
Value pow2(unsigned long e) {
  mpz_class n;
  mpz_ui_pow_ui(n.get_mpz_t(), 2, e);
  return bigint_to_value(n);
}
// The sign is carried by the numerator, as in frac(-5, 2).
Value frac(long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); }

struct Case {
  // The three members are filled in this order by the brace lists below; want follows the
  // "!Kind:message" form of fmt for refusals.
  Value v;
  const char* spec;
  const char* want;
};

TEST(Format, CasesByKind) {
  // Exact ties go to the even digit: with ".0f", 5/2 gives 2, 7/2 gives 4 and the float 2.5 gives
  // 2.
  const Case cases[] = {
      {value_bool(true), "", "True"},
      {value_bool(true), "d", "1"},
      {value_bool(true), ".2f", "1.00"},
      {value_int(255), "#x", "0xff"},
      {value_int(255), "#X", "0XFF"},
      {value_int(-255), "#010x", "-0x00000ff"},
      {value_int(1234567), ",", "1,234,567"},
      {value_int(255), "_b", "1111_1111"},
      {value_int(1234), "010,", "000001,234"},
      {value_int(65), "c", "A"},
      {value_int(65), "^5c", "  A  "},
      {value_int(0), "c", std::string_view("\0", 1).data()},
      {value_int(0xE9), "*>3c", "**\xC3\xA9"},
      {value_int(-1), "c", "!Value:%c arg not in range(0x110000)"},
      {value_int(0xD800), "c", "!Value:%c arg not in range(0x110000)"},
      {value_int(0x110000), "c", "!Value:%c arg not in range(0x110000)"},
      {value_int(5), ".2", "!Value:Precision not allowed in integer format specifier"},
      {value_int(5), ".2f", "5.00"},
      {value_int(5), "%", "500.000000%"},
      {value_int(5), "abc", "5.0"},
      {value_int(255), ",x", "!Value:Cannot specify ',' with 'x'."},
      {value_int(255), "_x", "ff"},
      {value_int(0x12345), "_X", "1_2345"},
      {value_int(INT64_MIN), "", "-9223372036854775808"},
      {value_int(INT64_MIN), "x", "-8000000000000000"},
      {value_int(5), "1048577", "5"},
      {value_int(5), "\xC3\xA9>4", "\xC3\xA9\xC3\xA9\xC3\xA9" "5"},
      {value_float(1.5), "", "1.5"},
      {value_float(1.5), ".3", "1.5"},
      {value_float(0.1), "+", "+0.1"},
      {value_float(1e-5), ".3", "1e-05"},
      {value_float(12345.678), ".3e", "1.235e+04"},
      {value_float(12345.678), ".3E", "1.235e+04"},
      {value_float(INFINITY), "e", "inf"},
      {value_float(NAN), "+.2f", "+nan"},
      {value_float(1234.5), ",.2f", "1,234.50"},
      {value_float(1.5), "08.2f", "00001.50"},
      {value_float(-1.5), "08.2f", "-0001.50"},
      {value_float(1.5), " .1f", " 1.5"},
      {value_float(1.5), "-.2f", "1.500000"},
      {value_float(1.5), "#.2f", "1.500000"},
      {value_float(1.5), "z.2f", "1.5"},
      {value_float(0.1 + 0.2), "", "0.30000000000000004"},
      {value_float(0.1 + 0.2), "10", "0.30000000000000004"},
      {value_float(2.5), ".0f", "2"},
      {value_float(1.5), ".1000000f", "!Value:precision too big"},
      {value_complex(1, 2), ".1f", "1.0+2.0j"},
      {value_complex(1, -2), ".1f", "1.0-2.0j"},
      {value_complex(1, 2), "6.1f", "   1.0+   2.0j"},
      {value_complex(1, -2), "6.1f", "   1.0+  -2.0j"},
      {value_complex(0, 1), "", "1j"},
      {frac(1, 3), ".5f", "0.33333"},
      {frac(5, 2), ".0f", "2"},
      {frac(7, 2), ".0f", "4"},
      {frac(-5, 2), ".0f", "-2"},
      {frac(-1, 1000), ".2f", "-0.00"},
      {frac(1, 8), ".+2f", "0.12"},
      {frac(123, 1), ".3f", "123.000"},
      {frac(1, 3), "10.2f", "      0.33"},
      {frac(1, 3), ".17f", "0.33333333333333333"},
      {frac(1, 3), ".00000000000000017f", "0.33333333333333331"},  // 17 digit characters: the float
      {frac(-1, 2), "", "-1/2"},
      {pow2(1000), ".3e", "1.072e+301"},
      {pow2(1100), "e", "!Overflow:"},
      {pow2(70), "", "1180591620717411303424"},
      {pow2(70), ",", "1,180,591,620,717,411,303,424"},
      {pow2(70), ",d", "1,180,591,620,717,411,303,424"},
      {pow2(70), "d", "1180591620717411303424"},
      {pow2(70), "#x", "0x400000000000000000"},
      {pow2(70), "_", "1_180_591_620_717_411_303_424"},
      {big("-18446744073709551616"), "+30", "         -18446744073709551616"},
      {value_new_str("abc"), "", "abc"},
      {value_new_str("abc"), "<5", "!Unsupported:format spec <5 for this value"},
      {value_none(), "", "None"},
      {value_none(), "d", "!Unsupported:format spec d for this value"},
      {value_new_list({value_int(1)}), "", "[1]"},
  };
  for (const Case& c : cases) {
    std::string want = c.want;
    // A C string ends at its first NUL, so the expected text of character 0 arrives here empty and
    // is rebuilt as one NUL byte. The kind is tested before as_int is called, since other kinds
    // also pass through this loop.
    if (std::string_view(c.spec) == "c" && c.v.is(ValueKind::SmallInt) && c.v.as_int() == 0) want = std::string(1, '\0');
    EXPECT_EQ(fmt(c.v, c.spec), want) << value_kind_name(c.v.kind()) << " spec '" << c.spec << "'";
  }
}

TEST(Format, DecimalDigitLimitOfIntegers) {
  // 2^14284 has 4300 digits, 10^4300 has 4301 (14284 < bits < 14289: counted), 2^14289 is refused
  // by its bit length.
  EXPECT_EQ(fmt(pow2(14284), "d").size(), 4300u);
  // 10^4300 is the smallest integer with 4301 digits, so it is one digit over the limit.
  mpz_class ten;
  mpz_ui_pow_ui(ten.get_mpz_t(), 10, 4300);
  // The limit applies to the bare, signed and grouped decimal forms alike, so one message serves
  // the three checks.
  std::string limit = "!Value:Exceeds the limit (4300 digits) for integer string conversion; use "
                      "sys.set_int_max_str_digits() to increase the limit";
  EXPECT_EQ(fmt(bigint_to_value(ten), "+"), limit);
  EXPECT_EQ(fmt(bigint_to_value(ten), ""), limit);
  EXPECT_EQ(fmt(pow2(14289), "_"), limit);
  // Other bases are not limited.
  EXPECT_EQ(fmt(pow2(20000), "x").size(), 5001u);
}

TEST(Format, SpecParsing) {
  // Each optional part is present once, in grammar order: fill, align, sign, "#", "0", width,
  // grouping, precision, type. The explicit "*^" wins over the fill and alignment that the "0"
  // flag would otherwise imply.
  auto f = parse_format_spec("*^+#012_.3e");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->fill, U'*');
  EXPECT_EQ(f->align, U'^');
  EXPECT_EQ(f->sign, U'+');
  EXPECT_TRUE(f->alternate && f->zero);
  EXPECT_EQ(f->width, 12u);
  EXPECT_EQ(f->grouping, U'_');
  EXPECT_EQ(f->precision, 3u);
  EXPECT_EQ(f->type, U'e');
  // Without an explicit alignment, the leading 0 sets fill "0" and align "=", which puts the
  // padding between sign and digits; the width is then 10.
  auto z = parse_format_spec("010");
  ASSERT_TRUE(z);
  EXPECT_EQ(z->fill, U'0');
  EXPECT_EQ(z->align, U'=');
  // The twenty-digit numbers exceed 64 bits, so the parser must refuse them rather than wrap round
  // to a small width or precision.
  for (const char* bad : {".", ".f", "ab", "1048577", "99999999999999999999", ".99999999999999999999", "10.2ff"}) {
    EXPECT_FALSE(parse_format_spec(bad)) << bad;
  }
  // 1048576 is 2^20, the largest width accepted; 1048577 is among the refused specs above.
  EXPECT_TRUE(parse_format_spec("1048576"));
  EXPECT_TRUE(parse_format_spec("z.2f"));
  EXPECT_TRUE(parse_format_spec("\xC3\xA9"));  // one non-ASCII type character
}

// Rows of fixtures/format.txt: CPython's format(), or the engine's own rule where it departs.
TEST(Format, MatchesOracleTable) {
  // Float and int rows need five fields: kind, value, spec, expected text, and a note that appears
  // only in failure messages.
  auto rows = fixture::read("fixtures/format.txt");
  int floats = 0, ints = 0;
  for (const auto& r : rows) {
    if (r[0] == "float") {
      ++floats;
      EXPECT_EQ(fmt(value_float(fixture::f64(r[1])), r[2]), r[3]) << r[1] << " spec '" << r[2] << "' (" << r[4] << ")";
    } else if (r[0] == "int") {
      ++ints;
      EXPECT_EQ(fmt(big(r[1].c_str()), r[2]), r[3]) << r[1] << " spec '" << r[2] << "' (" << r[4] << ")";
    }
  }
  // A fixture that cannot be opened yields no rows and the loop would pass without checking
  // anything; these minimum counts turn that into a failure.
  EXPECT_GT(floats, 1500);
  EXPECT_GT(ints, 800);
}

// The generator's sample: splitmix64 draws, even ones as bit patterns, odd ones with a moderate
// exponent.
struct SplitMix64 {
  // The whole generator state; the additions and multiplications rely on unsigned wrap-around
  // modulo 2^64.
  std::uint64_t s;
  std::uint64_t next() {
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

// Even indexes reinterpret the raw bits, so NaNs, infinities and subnormals can occur.
double sample(std::uint64_t i, std::uint64_t r) {
  if (i % 2 == 0) return std::bit_cast<double>(r);
  // The exponent field falls in 983 to 1063; less the bias of 1023 that is -40 to 40, so
  // magnitudes run from 2^-40 to just under 2^41.
  std::uint64_t e = 983 + (r >> 53) % 81;
  // The mask keeps the sign bit and the 52 fraction bits of the draw and clears its exponent for
  // the new one.
  return std::bit_cast<double>((r & 0x800FFFFFFFFFFFFFull) | (e << 52));
}

#if defined(__SANITIZE_ADDRESS__)
// The fixture must hold a digest row for each count used here, because the row is looked up by
// SAMPLE_COUNT.
constexpr std::uint64_t SAMPLE_COUNT = 100000;
#else
constexpr std::uint64_t SAMPLE_COUNT = 1000000;
#endif

TEST(Format, TwelveDigitsAgreeWithPythonOnALargeSample) {
  auto rows = fixture::read("fixtures/format.txt");
  std::string want_digest;
  std::size_t clear = 0;
  // The seed and the order of draws must match those behind the fixture, or both the clear rows
  // and the digest disagree.
  SplitMix64 gen{0x5EED};
  // The 64-bit FNV-1a starting value; each byte below is xored in first and then multiplied by the
  // FNV prime.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const auto& r : rows) {
    if (r[0] == "digest" && std::stoull(r[1]) == SAMPLE_COUNT) want_digest = r[2];
  }
  // Stops before the long loop when no digest exists for this sample count.
  ASSERT_FALSE(want_digest.empty());
  // Holds pointers into rows, so rows must not be changed or moved while they are in use.
  std::vector<const std::vector<std::string>*> g12;
  for (const auto& r : rows) {
    if (r[0] == "g12") g12.push_back(&r);
  }
  for (std::uint64_t i = 0; i < SAMPLE_COUNT; ++i) {
    double x = sample(i, gen.next());
    PyResult v = builtin_format(value_float(x), ".12g");
    ASSERT_TRUE(v.ok());
    std::string_view t = v.value().str();
    // The first samples are also compared in clear, which names the failing value; a digest
    // mismatch alone only tells that some text differs.
    if (clear < g12.size()) {
      const auto& row = *g12[clear++];
      // Confirms that the generator produced the same double before its text is judged.
      ASSERT_TRUE(fixture::same_f64(x, fixture::f64(row[1]))) << "sample " << i;
      EXPECT_EQ(t, row[2]) << row[1];
    }
    // Reading bytes as unsigned char keeps those above 127 from being sign-extended into the hash.
    for (unsigned char c : t) h = (h ^ c) * 0x100000001B3ull;
    // The newline marks where a text ends; without it "1" then "23" would hash like "12" then "3".
    h = (h ^ '\n') * 0x100000001B3ull;
  }
  // Sixteen hex digits and the terminating NUL; the format pads with leading zeros to keep that
  // width.
  char got[17];
  std::snprintf(got, sizeof got, "%016llx", static_cast<unsigned long long>(h));
  EXPECT_EQ(got, want_digest);
}

}  // namespace
