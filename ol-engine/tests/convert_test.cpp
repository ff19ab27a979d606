/*
 * Checks the conversions of texts and other values to int, to float and to exact fractions. The
 * first test replays rows from a fixture: the first field picks the conversion, the second holds
 * the input and the third the expected result. The other tests spell out their cases by hand.
 * Where a result may be an error it is mostly compared in encoded form, with i, f or E in front.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "py/convert.h"
#include "py/repr.h"
#include "value_codec.h"

namespace {

Value str(const std::string& s) { return value_new_str(s); }

TEST(NumbersFromText, IntOfTextsAndFloatsAndExactFractionsMatchPython) {
  auto rows = fixture::read("fixtures/convert.txt");
  int n = 0;
  for (const auto& r : rows) {
    ++n;
    if (r[0] == "int") {
      // The text is stored in hex, so spaces or line breaks in it cannot disturb the fields of the
      // row.
      std::string text = fixture::unhex(r[1]);
      EXPECT_EQ(codec::encode(builtin_int(str(text))), r[2]) << "int('" << text << "')";
    } else if (r[0] == "fint") {
      // The float is stored as its bit pattern, which rules out any rounding while the fixture is
      // read.
      EXPECT_EQ(codec::encode(builtin_int(value_float(codec::parse_bits(r[1])))), r[2]) << r[1];
    } else if (r[0] == "frac") {
      auto q = fraction_from_text(codec::parse_bits(r[1]));
      std::string got = q ? q->get_num().get_str() + "/" + q->get_den().get_str() : "none";
      EXPECT_EQ(got, r[2]) << r[1];
    }
  }
  // A fixture that came back empty or cut short would leave the loop little to check and the test
  // would pass, so the number of rows is checked too.
  EXPECT_GT(n, 300);
}

TEST(NumbersFromText, DigitLimit) {
  std::string d4300(4300, '7');
  auto ok = builtin_int(str(d4300));
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(ok.value().is(ValueKind::BigInt));
  EXPECT_TRUE(builtin_int(str("-" + d4300)).ok());
  // The underscore replaces no digit: 1 and the remaining 4299 sevens make 4300 digits, just at
  // the limit, in 4301 characters.
  EXPECT_TRUE(builtin_int(str("1_" + d4300.substr(1))).ok());  // underscores are not digits
  auto bad = builtin_int(str(std::string(4301, '0')));  // leading zeros count
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message,
            "Exceeds the limit (4300 digits) for integer string conversion: value has 4301 digits; use "
            "sys.set_int_max_str_digits() to increase the limit");
}

TEST(NumbersFromText, IntAndFloatByKind) {
  auto f = [](long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); };
  struct Case {
    const char* what;
    PyResult got;
    const char* want;
  };
  // int cuts towards zero, so -7/2 = -3.5 gives -3 and not -4. The digits after f are the bits of
  // the double in hex: 408f440000000000 is 1000.5 and fff0000000000000 is negative infinity.
  // 2^1024 lies just above the largest double and overflows.
  const Case cases[] = {
      {"int(True)", builtin_int(value_bool(true)), "i1"},
      {"int(Fraction(-7, 2))", builtin_int(f(-7, 2)), "i-3"},
      {"int(2.5+0j)", builtin_int(value_complex(2.5, 0)), "EType:unsupported operand for int"},
      {"int(None)", builtin_int(value_none()), "EType:unsupported operand for int"},
      {"int(2^70)", builtin_int(bigint_to_value(mpz_class(1) << 70)), "i1180591620717411303424"},
      {"float('1_000.5')", builtin_float(str("1_000.5")), "f408f440000000000"},
      {"float(' -InFiNiTy ')", builtin_float(str(" -InFiNiTy ")), "ffff0000000000000"},
      {"float('1__0')", builtin_float(str("1__0")), "EValue:could not convert string to float: '1__0'"},
      {"float('abc')", builtin_float(str("abc")), "EValue:could not convert string to float: 'abc'"},
      {"float(Fraction(1, 3))", builtin_float(f(1, 3)), "f3fd5555555555555"},
      {"float(2^1024)", builtin_float(bigint_to_value(mpz_class(1) << 1024)), "EOverflow"},
      {"float([])", builtin_float(value_new_list({})), "EType:a number is required"},
      {"float_to_int(inf)", float_to_int(HUGE_VAL), "EUnsupported:an integer beyond 64 bits"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::encode(c.got), c.want) << c.what;
  auto t = builtin_int(str(" 1_0"));
  EXPECT_EQ(t.value().as_int(), 10);
  auto inv = builtin_int(str(" 1.0 "));
  EXPECT_EQ(inv.error().message, "invalid literal for int() with base 10: ' 1.0 '");  // quoted as passed
  // A long text is quoted by its first 200 characters and its length.
  const std::string digits_of_another_script = [] {
    std::string t;
    for (int i = 0; i < 300; ++i) t += "\u0663";
    return t;
  }();
  for (const std::string& text : {std::string(300, 'x'), digits_of_another_script}) {
    // The size divided by 300 is the number of bytes per character, 1 for x and 2 for U+0663, so
    // the head is 200 characters in either case.
    const std::string head = text.substr(0, text.size() / 300 * 200);
    EXPECT_EQ(builtin_float(str(text)).error().message,
              "could not convert string to float: '" + head + "'\u2026 (300 characters)");
  }
}

TEST(NumbersFromText, RationalReader) {
  struct Case {
    const char* text;
    const char* want;  // num/den or none
  };
  // Decimals are read exactly and reduced: 2.5e-05 is 25/1000000, which gives 1/40000. A zero
  // denominator gives no value, and neither does an exponent of 100001.
  const Case cases[] = {
      {"0.1", "1/10"},      {"2.5e-05", "1/40000"}, {"123.0", "123/1"},     {"-0.0", "0/1"},
      {"1e+22", "10000000000000000000000/1"}, {" -3/6 ", "-1/2"}, {"1/0", "none"}, {"1.2.3", "none"},
      {"e5", "none"},       {".5", "1/2"},          {"5.", "5/1"},          {"1e100001", "none"},
      {"1e-100000", "1/1" "0"}, {"", "none"},      {"1e", "none"},         {"+7", "7/1"},
  };
  for (const auto& c : cases) {
    auto q = rational_from_text(c.text);
    std::string got = q ? q->get_num().get_str() + "/" + q->get_den().get_str() : "none";
    // The denominator is 1 followed by 100000 zeros, so its length is checked, 100001 digits, and
    // the want of this row is not read.
    if (std::string(c.text) == "1e-100000") {
      ASSERT_TRUE(q);
      EXPECT_EQ(q->get_den().get_str().size(), 100001u);
      continue;
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
  EXPECT_FALSE(fraction_from_text(NAN).has_value());
}

}  // namespace
