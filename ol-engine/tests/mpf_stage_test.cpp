/*
 * Checks how the runtime's operators, comparisons and printing treat mpf values. Operands are made
 * by mpf_of under a chosen working precision, and results are compared as text through show. The
 * precision decides the kind of a finished number, Float at 53 bits and Mpf at 64 or 100, so it
 * has to be set before the operands are made.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "py/arith.h"
#include "py/builtins.h"
#include "py/compare.h"
#include "py/repr.h"
#include "pympf/mpf.h"
#include "pysym/pysym.h"

namespace {

// Sets the working precision for one test and puts 53 back.
struct Precision {
  explicit Precision(std::uint64_t bits) { working_precision() = bits; }
  // Puts back 53 and not the earlier value, so these objects must not be nested.
  ~Precision() { working_precision() = 53; }
};

// The kind of the answer depends on the working precision at the time of the call.
Value mpf_of(double x) { return mpf_finish(MpFloat::from_f64(x, 64)); }
std::string show(const PyResult& r) { return r.ok() ? value_repr(r.value()) : error_kind_debug(r.error()); }

TEST(MpfStage, DefaultPrecisionFinishesToFloats) {
  // Also notices a test before this one that left another precision behind.
  EXPECT_EQ(working_precision(), 53u);
  Value m = mpf_of(2.0);  // below 54 bits a finished number is a Float
  EXPECT_TRUE(m.is(ValueKind::Float));
}

TEST(MpfStage, OperatorsTryTheMpfStageFirst) {
  Precision p(64);
  Value two = mpf_of(2.0);
  ASSERT_TRUE(two.is(ValueKind::Mpf));
  Value zero = mpf_of(0.0);
  struct Case {
    const char* what;
    PyResult got;
    const char* want;
  };
  // The results are computed while this array is built, so all run at 64 bits. A negative base
  // takes the int exponent 3, giving -512, but the float 1e9 is refused just like 0.5, although it
  // is whole.
  const Case cases[] = {
      {"mpf(2) + 1", value_add(two, value_int(1)), "mpf('3.0')"},
      {"mpf(2) + 1j", value_add(two, value_complex(0, 1)), "(2+1j)"},  // complex stage
      {"mpf(2) + 'a'", value_add(two, value_new_str("a")), "Type(\"unsupported operand type(s) for +\")"},
      {"mpf(2) ** []", value_pow(two, value_new_list({})), "Type(\"unsupported operand type(s) for **\")"},
      {"1 / mpf(0)", value_truediv(value_int(1), zero), "ZeroDivision"},
      {"mpf(2) / False", value_truediv(two, value_bool(false)), "ZeroDivision"},
      {"mpf(-8) ** 3", value_pow(mpf_of(-8.0), value_int(3)), "mpf('-512.0')"},
      {"mpf(2) ** -2", value_pow(two, value_int(-2)), "mpf('0.25')"},
      {"mpf(0) ** -1", value_pow(zero, value_int(-1)), "ZeroDivision"},
      {"mpf(0) ** 2.5", value_pow(zero, value_float(2.5)), "mpf('0.0')"},
      {"mpf(0) ** -2.5", value_pow(zero, value_float(-2.5)), "ZeroDivision"},
      {"mpf(-2) ** 0.5", value_pow(mpf_of(-2.0), value_float(0.5)), "Unsupported(\"a complex power (mpc) of a negative mpf\")"},
      {"mpf(-2) ** 1e9", value_pow(mpf_of(-2.0), value_float(1e9)), "Unsupported(\"a complex power (mpc) of a negative mpf\")"},
      {"mpf(7) % 2 (float stage)", value_mod(mpf_of(7.0), value_int(2)), "1.0"},
      {"-mpf(2)", value_neg(two), "mpf('-2.0')"},
      {"abs(mpf(-2))", builtin_abs(mpf_of(-2.0)), "mpf('2.0')"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.got), c.want) << c.what;
  EXPECT_TRUE(value_eq(two, value_float(2.0)));
  EXPECT_TRUE(value_lt(value_int(1), two).value());
  EXPECT_FALSE(value_lt(two, value_float(NAN)).value());  // unordered gives false
  // Ordering against text is an error, unlike ordering against NaN.
  EXPECT_EQ(value_le(two, value_new_str("a")).error().message, "nan or not a number");
  EXPECT_FALSE(value_truthy(zero));
  EXPECT_TRUE(value_truthy(two));
}

TEST(MpfStage, HigherPrecisionShowsOnlyFloatDigits) {
  Value third;
  {
    Precision p(100);
    auto r = value_truediv(mpf_of(1.0), mpf_of(3.0));
    ASSERT_TRUE(r.ok());
    // Carries the 100-bit value out of the block, past the return to 53 bits.
    third = r.value();
    EXPECT_EQ(value_repr(third), "mpf('0.3333333333333333')");
    EXPECT_EQ(value_to_str(third), "mpf('0.3333333333333333')");
  }
  // Made at 100 bits and combined at 53: a Float.
  auto back = value_add(third, value_int(0));
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back.value().is(ValueKind::Float));
  // Negation finishes its result at the current precision too, so even a mere change of sign turns
  // the 100-bit value into a Float.
  EXPECT_TRUE(value_neg(third).value().is(ValueKind::Float));
}

TEST(MpfStage, CallFloatFn) {
  // The callback squares its argument, 3.0 to 9.0. A value that cannot be called and a callback
  // that answers with text fail with different messages.
  Value sq = value_new_function([](std::span<const Value> a) -> PyResult { return value_mul(a[0], a[0]); });
  EXPECT_EQ(call_float_fn(sq, 3.0).value(), 9.0);
  EXPECT_EQ(call_float_fn(value_int(1), 3.0).error().message, "object is not callable");
  Value text = value_new_function([](std::span<const Value>) -> PyResult { return value_new_str("x"); });
  EXPECT_EQ(call_float_fn(text, 1.0).error().message, "a number is required");
}

}  // namespace
