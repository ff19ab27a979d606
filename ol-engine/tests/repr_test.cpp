/*
 * Compares the text the engine makes of its values with the text Python prints for them. A fixture
 * table covers floats, complex numbers and strings in bulk, and a hand-written table covers the
 * other kinds, checking repr and str side by side. The last two tests build what a table row
 * cannot hold: integers on either side of the digit limit, and containers that reach themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixture.h"
#include "py/bignum.h"
#include "py/repr.h"
#include "value_codec.h"

namespace {

Value str(const char* s) { return value_new_str(s); }

TEST(Repr, FloatsComplexAndTextsMatchPython) {
  auto rows = fixture::read("fixtures/repr.txt");
  int n = 0;
  // The first column picks the check and the meaning of the rest: bit patterns for numbers, hex
  // for both the text and its expected repr. A row of another kind is counted but not checked.
  for (const auto& r : rows) {
    ++n;
    if (r[0] == "float") {
      EXPECT_EQ(float_repr(codec::parse_bits(r[1])), r[2]) << r[1];
      EXPECT_EQ(value_repr(value_float(codec::parse_bits(r[1]))), r[2]);
    } else if (r[0] == "cplx") {
      EXPECT_EQ(value_repr(value_complex(codec::parse_bits(r[1]), codec::parse_bits(r[2]))), r[3]) << r[1] << " " << r[2];
    } else if (r[0] == "str") {
      std::string text = fixture::unhex(r[1]);
      EXPECT_EQ(str_repr(text), fixture::unhex(r[2])) << r[1];
      EXPECT_EQ(value_to_str(value_new_str(text)), text);
    }
  }
  // Without this, a fixture that yields no rows would pass with nothing compared.
  EXPECT_GT(n, 1000);
}

TEST(Repr, ByKind) {
  auto f = [](long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); };
  struct Case {
    Value v;
    const char* repr;
    const char* str;
  };
  // Only the two fractions differ between repr and str. The sign of a zero real part shows: 0.0
  // with 1.0 gives 1j, while -0.0 gives (-0+1j). Set items print in the order given, hence {2, 1}.
  const Case cases[] = {
      {value_none(), "None", "None"},
      {value_bool(false), "False", "False"},
      {value_int(INT64_MIN), "-9223372036854775808", "-9223372036854775808"},
      {bigint_to_value(mpz_class(1) << 64), "18446744073709551616", "18446744073709551616"},
      {f(3, 1), "Fraction(3, 1)", "3"},
      {f(-1, 2), "Fraction(-1, 2)", "-1/2"},
      {value_complex(0.0, 1.0), "1j", "1j"},
      {value_complex(-0.0, 1.0), "(-0+1j)", "(-0+1j)"},
      {value_complex(1, -1), "(1-1j)", "(1-1j)"},
      {value_complex(HUGE_VAL, 0), "(inf+0j)", "(inf+0j)"},
      {value_new_tuple({value_int(1)}), "(1,)", "(1,)"},
      {value_new_tuple({}), "()", "()"},
      {value_new_tuple({value_int(1), str("a")}), "(1, 'a')", "(1, 'a')"},
      {value_new_set({}), "set()", "set()"},
      {value_new_set({value_int(2), value_int(1)}), "{2, 1}", "{2, 1}"},
      {value_new_dict({}), "{}", "{}"},
      {value_new_dict({{str("k"), value_new_list({value_float(1.5), value_none()})}}), "{'k': [1.5, None]}", "{'k': [1.5, None]}"},
      {value_new_function([](std::span<const Value>) -> PyResult { return value_none(); }), "<function>", "<function>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_repr(c.v), c.repr);
    EXPECT_EQ(value_to_str(c.v), c.str);
  }
  std::vector<Value> two = {value_int(1), str("x")};
  auto parts = repr_join(two);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1], "'x'");
  EXPECT_EQ(int_to_text(0), "0");
}

TEST(Repr, IntegerDigitLimit) {
  // 2^14284 has 4300 digits; 10^4300 (14284 bits... 14286 bits) has 4301 and is refused after
  // counting; 2^20000 is refused by its bit length alone.
  mpz_class a = mpz_class(1) << 14284;
  EXPECT_EQ(value_repr(bigint_to_value(a)).size(), 4300u);
  mpz_class ten4300;
  mpz_ui_pow_ui(ten4300.get_mpz_t(), 10, 4300);
  // 2^14284 also has 14285 bits, yet it prints in full above, so at this length the bit count
  // cannot decide and the digits must be counted.
  EXPECT_EQ(mpz_bit_length(ten4300), 14285u);
  EXPECT_EQ(value_repr(bigint_to_value(ten4300)), "<int of 14285 bits>");
  EXPECT_EQ(value_repr(bigint_to_value(-(ten4300 - 1))).size(), 4301u);  // 4300 digits and the sign
  Value huge = bigint_to_value(mpz_class(1) << 20000);
  EXPECT_EQ(value_repr(huge), "<int of 20001 bits>");
  EXPECT_EQ(value_to_str(huge), "<int of 20001 bits>");
  // The same integer that repr and str replace with a placeholder comes back here as an error of
  // kind Value.
  auto t = bigint_value_to_text(huge);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().kind, PyErrKind::Value);
  EXPECT_EQ(t.error().message,
            "Exceeds the limit (4300 digits) for integer string conversion; use sys.set_int_max_str_digits() to increase the limit");
}

TEST(Repr, SelfContainingContainersPrintAnEllipsis) {
  Value l = value_new_list({value_int(1)});
  l.list().items.push_back(l);
  EXPECT_EQ(value_repr(l), "[1, [...]]");
  Value d = value_new_dict({});
  d.dict().items.emplace_back(str("me"), d);
  // Two cycles in one value: the ellipsis stands where each container meets itself, so l is still
  // opened once inside d.
  d.dict().items.emplace_back(str("l"), l);
  EXPECT_EQ(value_repr(d), "{'me': {...}, 'l': [1, [...]]}");
  // A cycle through a tuple, and a set inside a list inside the set.
  Value outer = value_new_list({});
  outer.list().items.push_back(value_new_tuple({outer}));
  EXPECT_EQ(value_repr(outer), "[([...],)]");
  Value s = value_new_set({});
  Value holder = value_new_list({s});
  s.set().items.push_back(holder);
  EXPECT_EQ(value_repr(s), "{[set(...)]}");
  // The same list twice (not a cycle) prints in full both times.
  Value inner = value_new_list({value_int(2)});
  // Only containers still being printed count as repeats, so a finished one may appear again.
  EXPECT_EQ(value_repr(value_new_list({inner, inner})), "[[2], [2]]");
  // Break the cycles so the payloads are freed.
  l.list().items.clear();
  d.dict().items.clear();
  outer.list().items.clear();
  s.set().items.clear();
}

}  // namespace
