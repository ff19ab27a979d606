/*
 * Exercises the engine's value layer and its conversion of mpf numbers to double. The tests build
 * values through the small helpers below or the engine's constructors, then check conversions,
 * rounding, shared ownership, iteration, error texts and borrow conflicts at the edges where
 * behaviour changes, such as 63, 64 and 1024 bits. The tests stand alone, except that the mpf test
 * changes the working precision and has to put it back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "py/bignum.h"
#include "py/repr.h"
#include "py/value.h"
#include "pympf/mpf.h"

namespace {

Value big(const char* decimal) { return bigint_to_value(mpz_class(decimal)); }
// Shifting gives an exact integer of e + 1 bits; from e = 63 on it no longer fits a signed 64-bit
// integer and becomes a BigInt.
Value pow2(unsigned e) {
  mpz_class n = 1;
  n <<= e;
  return bigint_to_value(n);
}
Value frac(long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); }
Value str(const char* s) { return value_new_str(s); }

TEST(Value, ScalarsAreInlineAndSmall) {
  // 24 bytes leave room for the two doubles of a complex number and eight bytes more, so a complex
  // needs no payload of its own.
  EXPECT_LE(sizeof(Value), 24u);
  Value c = value_complex(1.5, -2.0);
  Value d = c;  // copy of an inline scalar
  EXPECT_EQ(d.complex_re(), 1.5);
  EXPECT_EQ(d.complex_im(), -2.0);
  EXPECT_EQ(value_kind_name(ValueKind::BigInt), std::string("int"));
  EXPECT_EQ(value_kind_name(ValueKind::Pattern), std::string("re.Pattern"));
  EXPECT_EQ(value_kind_name(ValueKind::Mpf), std::string("mpf"));
}

TEST(Value, SharedPayloadsAreCountedAndSeenByEveryHolder) {
  // A copy shares the payload: while `other` lives the count is 2, and its push is seen through
  // `l`. Leaving the inner block drops the count to 1, but the pushed item stays.
  Value l = value_new_list({value_int(1)});
  {
    Value other = l;
    EXPECT_EQ(l.payload()->refs, 2u);
    other.list().items.push_back(value_int(2));
  }
  EXPECT_EQ(l.payload()->refs, 1u);
  EXPECT_EQ(l.list().items.size(), 2u);
}

TEST(Value, Truthiness) {
  struct Case {
    Value v;
    bool want;
  };
  // NaN is true because it is not equal to zero, while -0.0 is false because it is. A complex
  // number is true when either part is, and a container goes by its length, so a tuple holding
  // just None is true.
  const Case cases[] = {
      {value_none(), false},
      {value_bool(true), true},
      {value_int(0), false},
      {value_int(-3), true},
      {pow2(70), true},
      {value_float(0.0), false},
      {value_float(-0.0), false},
      {value_float(NAN), true},
      {value_complex(0, 0), false},
      {value_complex(0, NAN), true},
      {value_complex(-0.0, 1), true},
      {frac(0, 1), false},
      {frac(1, 3), true},
      {str(""), false},
      {str("a"), true},
      {value_new_list({}), false},
      {value_new_tuple({value_none()}), true},
      {value_new_dict({}), false},
      {value_new_set({}), false},
      {value_new_function([](std::span<const Value>) -> PyResult { return value_none(); }), true},
  };
  for (const auto& c : cases) EXPECT_EQ(value_truthy(c.v), c.want) << value_repr(c.v);
}

TEST(Value, ToF64) {
  EXPECT_EQ(value_to_f64(value_bool(true)).value(), 1.0);
  // 2^1023 is the largest power of two a double holds; the next one has to be reported as an
  // error, not returned as infinity.
  EXPECT_EQ(value_to_f64(pow2(1023)).value(), 8.98846567431158e307);
  EXPECT_EQ(value_to_f64(pow2(1024)).error().kind, PyErrKind::Overflow);
  // 2^60 + 2^7 is a tie between two doubles: ties to even; one more unit rounds up.
  EXPECT_EQ(value_to_f64(big("1152921504606847104")).value(), 1152921504606846976.0);
  // Doubles just above 2^60 lie 256 apart, so 2^60 + 129 is past the midpoint and goes up to 2^60
  // + 256.
  EXPECT_EQ(value_to_f64(big("1152921504606847105")).value(), 1152921504606847232.0);
  // The magnitude is 2^60 + 384, halfway between + 256 and + 512; the even neighbour is + 512, so
  // here the tie moves away from zero.
  EXPECT_EQ(value_to_f64(big("-1152921504606847360")).value(), -1152921504606847488.0);
  // Just below 2^1024 rounds up to 2^1024: overflow.
  mpz_class near = 1;
  near <<= 1024;
  // The largest double is 2^1024 - 2^971, so 2^1024 - 2^970 is exactly halfway to 2^1024. The tie
  // goes up and overflows, while one less rounds down to the largest double.
  near -= mpz_class(1) << 970;
  EXPECT_EQ(value_to_f64(bigint_to_value(near)).error().kind, PyErrKind::Overflow);
  EXPECT_EQ(value_to_f64(bigint_to_value(near - 1)).value(), 1.7976931348623157e308);
  EXPECT_EQ(value_to_f64(frac(1, 3)).value(), 1.0 / 3.0);
  EXPECT_EQ(value_to_f64(str("1")).error().message, "a number is required");
  // A complex number is refused by its kind, even with a zero imaginary part.
  EXPECT_EQ(value_to_f64(value_complex(1, 0)).error().kind, PyErrKind::Type);
}

TEST(Value, RationalToF64RoundsOnceIncludingSubnormals) {
  auto q = [](mpz_class n, mpz_class d) { return rational_to_f64(fraction_new(std::move(n), std::move(d))); };
  mpz_class two1076 = mpz_class(1) << 1076;
  EXPECT_EQ(q(3, two1076), 0x1p-1074);  // 0.75 ulp rounds to 1 ulp
  EXPECT_EQ(q(1, mpz_class(1) << 1075), 0.0);  // exactly half the smallest subnormal: ties to even
  EXPECT_EQ(q(3, mpz_class(1) << 1075), 0x1p-1073);  // 1.5 ulp: ties to even (2 ulp)
  EXPECT_EQ(q(1, 3), 1.0 / 3.0);
  EXPECT_EQ(q(-2, 3), -2.0 / 3.0);
  // rational_to_f64 returns a plain double, so a value too large gives infinity here where
  // value_to_f64 gives an Overflow error.
  EXPECT_EQ(q(mpz_class(1) << 1024, 1), HUGE_VAL);
  // 7 / 2^1080 is 7/64 of the smallest subnormal, 2^-1074, and so less than half of it.
  EXPECT_EQ(q(mpz_class("1") * 7, mpz_class(1) << 1080), 0.0);
}

TEST(Value, ToI64AndOptionals) {
  EXPECT_EQ(value_to_i64(value_bool(true)).value(), 1);
  // 2^63 is one more than the largest signed 64-bit integer. The error is Unsupported, not
  // Overflow.
  auto e = value_to_i64(pow2(63));
  EXPECT_EQ(e.error().kind, PyErrKind::Unsupported);
  EXPECT_EQ(e.error().message, "an integer beyond 64 bits");
  EXPECT_EQ(value_to_i64(value_float(3.0)).error().message, "an integer is required");
  EXPECT_FALSE(value_to_complex_opt(str("1")).has_value());
  auto c = value_to_complex_opt(value_bool(true));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->re, 1.0);
  EXPECT_EQ(c->im, 0.0);
  EXPECT_FALSE(value_to_complex_opt(pow2(2000)).has_value());  // the Overflow is discarded
  EXPECT_FALSE(value_to_bigint(value_float(1.0)).has_value());
  // 0.5 is exactly 1/2, yet a float is not taken as a rational; the kind decides, not the value.
  EXPECT_FALSE(value_to_rational_opt(value_float(0.5)).has_value());
  EXPECT_EQ(*value_to_rational_opt(value_int(-4)), Rational(-4));
}

TEST(Value, FloatAsIntegerRatio) {
  struct Case {
    double x;
    mpz_class n, d;
  };
  // -0.0 loses its sign, as integers have no negative zero, and 5e-324 is the smallest subnormal,
  // 2^-1074, which needs the largest denominator a double can ask for.
  const Case cases[] = {{0.5, 1, 2}, {3.0, 3, 1}, {-0.0, 0, 1}, {-0.75, -3, 4}, {5e-324, 1, mpz_class(1) << 1074}};
  for (const auto& c : cases) {
    auto r = float_as_integer_ratio(c.x);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().first, c.n) << c.x;
    EXPECT_EQ(r.value().second, c.d) << c.x;
  }
  EXPECT_EQ(float_as_integer_ratio(NAN).error().message, "cannot convert NaN to integer ratio");
  EXPECT_EQ(float_as_integer_ratio(-HUGE_VAL).error().kind, PyErrKind::Overflow);
}

TEST(Value, BigIntNormalisationAndLimit) {
  // The signed range is uneven: -2^63 still fits 64 bits and stays small, while +2^63 does not.
  mpz_class m63 = -(mpz_class(1) << 63);
  EXPECT_TRUE(bigint_to_value(m63).is(ValueKind::SmallInt));
  EXPECT_TRUE(bigint_to_value(mpz_class(1) << 63).is(ValueKind::BigInt));
  // 1 shifted by n has n + 1 bits, so a shift by BIGINT_MAX_BITS - 1 just reaches the limit and
  // one more exceeds it.
  EXPECT_TRUE(bigint_result(mpz_class(1) << (BIGINT_MAX_BITS - 1)).ok());  // exactly 2^22 bits
  auto r = bigint_result(mpz_class(1) << BIGINT_MAX_BITS);
  EXPECT_EQ(r.error().message, "an integer beyond 64 bits");
  // A Fraction stays a Fraction even with denominator 1; it is reduced with a positive denominator.
  Value f = fraction_box(fraction_new(6, -4));
  EXPECT_TRUE(f.is(ValueKind::Fraction));
  EXPECT_EQ(value_fraction(f), Rational(-3, 2));
  EXPECT_EQ(value_fraction(f).get_den(), 2);
}

TEST(Value, IterationByKind) {
  // The string has three bytes but two characters, so iteration has to step by code point and not
  // by byte.
  auto s = value_iter(str("a\xc3\xa9"));
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.value().size(), 2u);
  EXPECT_EQ(s.value()[1].str(), "\xc3\xa9");
  // The keys come in insertion order; sorted order would put "a" first.
  Value d = value_new_dict({{str("b"), value_int(1)}, {str("a"), value_int(2)}});
  auto k = value_iter(d);
  ASSERT_EQ(k.value().size(), 2u);
  EXPECT_EQ(k.value()[0].str(), "b");
  EXPECT_EQ(value_iter(value_int(5)).error().message, "object is not iterable");
}

// Dicts dropped on a thread are made again from the thread's pool: empty, held once, whatever
// they held before (also dicts that held dicts).
TEST(Value, DictsMadeAgainStartEmpty) {
  // Several rounds are needed, since a later round can meet dicts that an earlier one filled and
  // dropped. At the end of the inner block `outer` goes first and releases its hold on `inner`,
  // whose own handle then frees it.
  for (int round = 0; round < 3; ++round) {
    {
      Value inner = value_new_dict({{str("x"), value_int(1)}});
      Value outer = value_new_dict({{str("inner"), inner}, {str("y"), value_float(2.0)}});
    }
    Value a = value_new_dict_with_room(3);
    Value b = value_new_dict({});
    for (const Value* d : {&a, &b}) {
      EXPECT_TRUE(d->dict().items.empty());
      EXPECT_EQ(d->payload()->refs, 1u);
      EXPECT_EQ(d->dict().borrow, 0);
      EXPECT_EQ(value_repr(*d), "{}");
    }
    // Leaves an entry in the dict for the next round to find if clearing failed; the round number
    // tells an old value from a new one.
    a.dict().items.emplace_back(str("k"), value_int(round));
    EXPECT_EQ(value_repr(a), "{'k': " + std::to_string(round) + "}");
  }
}

TEST(Value, LiveListLoopSeesAppendsButTupleLoopIsASnapshot) {
  Value l = value_new_list({value_int(0), value_int(1)});
  auto it = value_for_iter(l);
  ASSERT_TRUE(it.ok());
  int seen = 0;
  // Starting from [0, 1], the values 0, 1 and 2 append 2, 3 and 4; 3 and 4 append nothing, so the
  // loop ends after five steps.
  while (auto v = list_iter_next(it.value())) {
    ++seen;
    if (v->as_int() < 3) l.list().items.push_back(value_int(v->as_int() + 2));
  }
  EXPECT_EQ(seen, 5);  // 0 1 2 3 4

  Value inner = value_new_list({value_int(7)});
  Value t = value_new_tuple({value_int(1), value_int(2)});
  auto ti = value_for_iter(t);
  int count = 0;
  while (list_iter_next(ti.value())) ++count;
  EXPECT_EQ(count, 2);
  // An iterator that has run out stays so when asked again.
  EXPECT_FALSE(list_iter_next(ti.value()).has_value());
}

TEST(Value, DiagnosticForm) {
  struct Case {
    PyErr e;
    const char* want;
  };
  // Errors without a message print no parentheses. The text with an embedded zero byte needs its
  // length of 8 given, or it would end after "a". The last case keeps a printable non-ASCII letter
  // as it is but escapes the invisible U+200B.
  const Case cases[] = {
      {type_error("object is not callable"), "Type(\"object is not callable\")"},
      {zero_division_error(), "ZeroDivision"},
      {overflow_error(), "Overflow"},
      {index_error(), "Index"},
      {unsupported_error("work limit"), "Unsupported(\"work limit\")"},
      {py_err(PyErrKind::Key, "'a\"b\\'"), "Key(\"'a\\\"b\\\\'\")"},
      {value_error(std::string("a\0b\t\r\n\x01\x7f", 8)), "Value(\"a\\0b\\t\\r\\n\\u{1}\\u{7f}\")"},
      {py_err(PyErrKind::Other, "\xc3\xa9\xe2\x80\x8b"), "Other(\"\xc3\xa9\\u{200b}\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_kind_debug(c.e), c.want);
}

TEST(Value, ConflictingBorrowIsFatal) {
  Value l = value_new_list({});
  // The block runs in a child process, so the abort it causes does not end the test run; the text
  // is matched against what the child writes to stderr.
  EXPECT_DEATH(
      {
        ReadBorrow r(l.list());
        WriteBorrow w(l.list());
      },
      "internal error");
}

TEST(Mpf, ToF64RoundsHalfEvenThenScales) {
  // This setting outlives the test, so the last line puts 53 back for whatever runs after it.
  working_precision() = 200;
  // 1 + 2^-53 is a tie: to even (1.0); a hair above rounds up.
  MpFloat a(200);
  // At 200 bits the sum 1 + 2^-53, which needs 54, is exact; the one rounding is then the one made
  // by mpf_to_f64.
  mpfr_set_ui_2exp(a.raw(), 1, -53, MPFR_RNDN);
  mpfr_add_ui(a.raw(), a.raw(), 1, MPFR_RNDN);
  EXPECT_EQ(mpf_to_f64(a), 1.0);
  MpFloat b(a);
  mpfr_nextabove(b.raw());
  EXPECT_EQ(mpf_to_f64(b), 1.0 + 0x1p-52);
  MpFloat nz(64);
  // A negative zero goes in, and the result has to come out without its sign.
  mpfr_set_zero(nz.raw(), -1);
  EXPECT_FALSE(std::signbit(mpf_to_f64(nz)));
  MpFloat big(64);
  mpfr_set_ui_2exp(big.raw(), 1, 5000, MPFR_RNDN);
  mpfr_neg(big.raw(), big.raw(), MPFR_RNDN);
  EXPECT_EQ(mpf_to_f64(big), -HUGE_VAL);
  MpFloat tiny(64);
  mpfr_set_ui_2exp(tiny.raw(), 3, -1076, MPFR_RNDN);  // 0.75 of the smallest subnormal
  EXPECT_EQ(mpf_to_f64(tiny), 0x1p-1074);
  working_precision() = 53;
}

}  // namespace
