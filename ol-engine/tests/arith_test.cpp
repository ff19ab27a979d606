/*
 * Checks the arithmetic and comparison operators on dynamic values against recorded answers,
 * hand-written edge cases and a second, general form of the same operators. Operands come from the
 * small builders below or are decoded from fixture text, and most results are compared as encoded
 * text, so that type, value and error are checked in one string. The operation budget (counter,
 * limit, hit flag and watched stop) outlives a single call and is seen by later operations. A test
 * that arms it or installs a stop therefore has to undo that before it returns, or the tests after
 * it would fail with "work limit".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "fixture.h"
#include "py/arith.h"
#include "py/bignum.h"
#include "py/compare.h"
#include "py/repr.h"
#include "value_codec.h"

namespace {

// The shift is done on a GMP integer, so e may go far past 63; the tests use exponents up to
// 3000000.
Value big_pow2(unsigned e) { return bigint_to_value(mpz_class(1) << e); }
Value frac(long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); }
Value str(const char* s) { return value_new_str(s); }
Value list(std::vector<Value> v) { return value_new_list(std::move(v)); }

// Equality yields a plain bool and cannot fail, so its text is written here by hand, while the
// other operators give a result or an error that the codec encodes. An operator missing from this
// chain gives "?", which then shows up as a mismatch in the grid test instead of being passed
// over.
std::string run(const std::string& op, const Value& a, const Value& b) {
  if (op == "+") return codec::encode(value_add(a, b));
  if (op == "-") return codec::encode(value_sub(a, b));
  if (op == "*") return codec::encode(value_mul(a, b));
  if (op == "/") return codec::encode(value_truediv(a, b));
  if (op == "%") return codec::encode(value_mod(a, b));
  if (op == "**") return codec::encode(value_pow(a, b));
  if (op == "==") return value_eq(a, b) ? "b1" : "b0";
  if (op == "<") return codec::encode(value_lt(a, b));
  if (op == "<=") return codec::encode(value_le(a, b));
  return "?";
}

TEST(Operators, GridOfEdgeValuesMatchesOracle) {
  // A row is operator, left operand, right operand and expected text. The size check keeps an
  // empty or cut-off fixture from passing because there was nothing to compare.
  auto rows = fixture::read("fixtures/arith.txt");
  ASSERT_GT(rows.size(), 3000u);
  std::map<std::string, int> failures;
  for (const auto& r : rows) {
    std::string got = run(r[0], codec::decode(r[1]), codec::decode(r[2]));
    if (got != r[3]) {
      // Failures are counted per operator and the first five of each are shown in full, so one
      // broken operator cannot bury the log. The totals follow after the loop.
      if (++failures[r[0]] <= 5) ADD_FAILURE() << r[1] << " " << r[0] << " " << r[2] << " = " << got << ", want " << r[3];
    }
  }
  for (const auto& [op, n] : failures) ADD_FAILURE() << op << ": " << n << " mismatches";
}

TEST(Operators, BudgetCountsPlusMinusTimesDivideAndOrderings) {
  // Three additions use up the limit, so the fourth budgeted operation is the first to fail, and
  // the ones after it keep failing until the budget is disarmed or armed anew.
  op_budget_arm(3);
  Value one = value_int(1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(value_add(one, one).ok());
  auto r = value_add(one, one);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PyErrKind::Unsupported);
  EXPECT_EQ(r.error().message, "work limit");
  EXPECT_TRUE(op_budget().limit_hit);
  EXPECT_EQ(value_truediv(one, one).error().message, "work limit");
  EXPECT_EQ(value_lt(one, one).error().message, "work limit");
  EXPECT_EQ(value_le(one, one).error().message, "work limit");
  // A string times a list would otherwise be a type error; getting "work limit" shows that the
  // budget is looked at before the operand types.
  EXPECT_EQ(value_mul(str("a"), list({})).error().message, "work limit");  // counted before any stage
  // Negation, modulo, power and equality are not held to the limit: they still succeed although
  // the budget is spent.
  EXPECT_TRUE(value_neg(one).ok());
  EXPECT_TRUE(value_mod(one, one).ok());
  EXPECT_TRUE(value_pow(one, one).ok());
  EXPECT_TRUE(value_eq(one, one));
  // Disarming lifts the limit but does not stop the counting: the subtraction below moves the
  // counter on by exactly one.
  std::uint64_t before = op_budget().counter;
  op_budget_disarm();
  EXPECT_TRUE(value_sub(one, one).ok());
  EXPECT_EQ(op_budget().counter, before + 1);
  // A limit of 0 acts like 1: the first addition passes and the second fails. Arming also clears
  // the flag left by the earlier overrun.
  op_budget_arm(0);  // at least one operation
  EXPECT_FALSE(op_budget().limit_hit);
  EXPECT_TRUE(value_add(one, one).ok());
  EXPECT_FALSE(value_add(one, one).ok());
  op_budget_disarm();
}

// A stop requested from another thread ends the work within one run of operations: from then on
// every budgeted operation of the watching thread fails as past the limit, whatever its owner
// arms, until the stop is removed. Until the request the count goes on as before, inline forms and
// general forms alike, and the limit still holds where it is armed.
TEST(Operators, StopRequestEndsTheWorkWithinOneRun) {
  // The operands are picked to reach different paths: a pair of small ints, a float with an int,
  // and 2^70, which does not fit the 64-bit form.
  const Value one = value_int(1), half = value_float(0.5), big = big_pow2(70);
  OpBudgetStop stop;
  // The flag may still be set from an earlier overrun, and the check after the loop expects it to
  // be clear.
  op_budget().limit_hit = false;
  op_budget_watch(&stop);
  const std::uint64_t before = op_budget().counter;
  // Each round does three budgeted operations, so the loop passes through three whole runs with a
  // stop installed but not requested. None may fail, and the counter must have grown by exactly 3
  // * OP_BUDGET_STOP_RUN.
  for (std::uint64_t i = 0; i < OP_BUDGET_STOP_RUN; ++i) {
    ASSERT_TRUE(value_add(one, one).ok()) << i;
    ASSERT_TRUE(value_lt(half, one).ok()) << i;
    ASSERT_TRUE(value_mul(big, one).ok()) << i;
  }
  EXPECT_EQ(op_budget().counter, before + 3 * OP_BUDGET_STOP_RUN);
  EXPECT_FALSE(op_budget().limit_hit);
  op_budget_arm(3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(value_add(one, one).ok());
  EXPECT_FALSE(value_add(one, one).ok());
  op_budget_disarm();
  EXPECT_FALSE(op_budget_stop_requested());

  // The join makes sure the request has been made before the checks below, and that the other
  // thread is done with the local stop it holds by reference.
  std::thread([&stop] { stop.request(); }).join();
  EXPECT_TRUE(stop.requested());
  EXPECT_TRUE(op_budget_stop_requested());
  // The request need not be noticed at once: up to OP_BUDGET_STOP_RUN further additions may still
  // succeed. One more than that fails the assertion, which also ends a loop that would otherwise
  // not finish.
  std::uint64_t done = 0;
  while (value_add(one, one).ok()) ASSERT_LE(++done, OP_BUDGET_STOP_RUN);
  EXPECT_TRUE(op_budget().limit_hit);
  const PyResult r = value_truediv(half, one);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PyErrKind::Unsupported);
  EXPECT_EQ(r.error().message, "work limit");
  EXPECT_EQ(value_le(one, half).error().message, "work limit");
  EXPECT_EQ(value_sub(big, one).error().message, "work limit");
  op_budget_arm(1000);  // re-arming does not lift the request
  EXPECT_EQ(value_mul(one, one).error().message, "work limit");
  op_budget_disarm();
  EXPECT_EQ(value_sub(one, one).error().message, "work limit");

  // The stop is a local of this test, so the watch on it has to be withdrawn before the function
  // ends.
  op_budget_watch(nullptr);  // the stop removed: the work goes on
  EXPECT_FALSE(op_budget_stop_requested());
  EXPECT_TRUE(value_add(one, one).ok());

  // A stop already requested when it is installed ends the very next operation.
  {
    // The scoped form installs the stop for this block and removes it at the closing brace, which
    // is why the addition after the block succeeds again.
    OpBudgetWatch watched(&stop);
    EXPECT_FALSE(value_add(one, one).ok());
  }
  EXPECT_TRUE(value_add(one, one).ok());
  // The failed addition in the block set the flag; it is cleared so that later tests do not start
  // with it.
  op_budget().limit_hit = false;
}

// The operators take pairs of bools, 64-bit ints and floats inline; every such pair (overflow,
// zero divisors, signed zeros, nan, infinities, ints beyond 2^53) gives the general form's result
// and counts the same, also when the budget is spent.
TEST(Operators, InlineFormsAgreeWithTheGeneralForms) {
  // The values sit where a shortcut could go astray. INT64_MAX + 1 overflows, and 2^53 + 1 has no
  // exact double: turned into one it becomes 9007199254740992.0, which is also in the list, so a
  // comparison made in doubles would wrongly call the two equal. With 15 values, 9 operators and 2
  // budget states the loops make 4050 comparisons.
  const std::vector<Value> vals = {value_bool(false), value_bool(true), value_int(0), value_int(-1), value_int(3),
                                   value_int(INT64_MAX), value_int(INT64_MIN), value_int((1LL << 53) + 1),
                                   value_float(0.0), value_float(-0.0), value_float(2.5), value_float(-7.0),
                                   value_float(9007199254740992.0), value_float(NAN), value_float(INFINITY)};
  // The result of one form (inline or general) and the operations it counted.
  auto one = [](const std::string& o, const Value& a, const Value& b, bool g) -> std::pair<std::string, std::uint64_t> {
    const std::uint64_t c0 = op_budget().counter;
    std::string r;
    if (o == "+") r = codec::encode(g ? value_add_general(a, b) : value_add(a, b));
    if (o == "-") r = codec::encode(g ? value_sub_general(a, b) : value_sub(a, b));
    if (o == "*") r = codec::encode(g ? value_mul_general(a, b) : value_mul(a, b));
    if (o == "/") r = codec::encode(g ? value_truediv_general(a, b) : value_truediv(a, b));
    if (o == "**") r = codec::encode(g ? value_pow_general(a, b) : value_pow(a, b));
    if (o == "neg") r = codec::encode(g ? value_neg_general(a) : value_neg(a));
    if (o == "==") r = (g ? value_eq_general(a, b) : value_eq(a, b)) ? "b1" : "b0";
    if (o == "<") r = codec::encode(g ? value_lt_general(a, b) : value_lt(a, b));
    if (o == "<=") r = codec::encode(g ? value_le_general(a, b) : value_le(a, b));
    // The counter is never reset, so the cost of the call is the difference from its value at the
    // start.
    return {r, op_budget().counter - c0};
  };
  for (bool spent : {false, true}) {
    for (const char* op : {"+", "-", "*", "/", "**", "neg", "==", "<", "<="}) {
      for (const Value& a : vals) {
        for (const Value& b : vals) {
          std::pair<std::string, std::uint64_t> r[2];
          for (bool g : {false, true}) {
            if (spent) {
              // The budget is armed and used up again for each form, so that the inline and the
              // general call meet the same state; a single arming would leave them with different
              // histories.
              op_budget_arm(1);
              ASSERT_TRUE(value_add_general(value_int(1), value_int(1)).ok());  // the one allowed operation
            }
            // The bool serves as the index: r[0] is the inline form and r[1] the general one.
            r[g] = one(op, a, b, g);
            if (spent) op_budget_disarm();
          }
          // Comparing text and count together has two uses: a nan result equals itself as text,
          // which it would not as a double, and 0.0 differs from -0.0, which compare equal as
          // doubles.
          EXPECT_EQ(r[0], r[1]) << op << " " << codec::encode(a) << " " << codec::encode(b) << (spent ? " spent" : "");
        }
      }
    }
  }
}

TEST(Operators, IntegerEdges) {
  // The operations run while the table is being built, not in the loop. The expected text is a
  // std::string here because some rows are put together from p63.
  struct Case {
    const char* what;
    PyResult got;
    std::string want;
  };
  mpz_class p63 = mpz_class(1) << 63;
  // In the expected texts i marks an int, q a fraction, f the bits of a double in hex and E an
  // error. Modulo takes the sign of the divisor: 2^70 leaves 1 when divided by 3, so 2^70 % -3 is
  // 1 - 3 = -2. A quotient of huge ints must not go through doubles first: 10^400 and 10^399 are
  // both beyond a double, yet their quotient is 10.0. A fraction stays a fraction even when whole,
  // as in q1/1, but an int raised to a whole fraction gives an int for a positive exponent.
  const Case cases[] = {
      {"2^62 + 2^62", value_add(value_int(1ll << 62), value_int(1ll << 62)), "i" + p63.get_str()},
      {"2^63 - 1", value_sub(big_pow2(63), value_int(1)), "i9223372036854775807"},
      {"-(-2^63)", value_neg(value_int(INT64_MIN)), "i" + p63.get_str()},
      {"-(2^63)", value_neg(big_pow2(63)), "i-9223372036854775808"},
      {"-True", value_neg(value_bool(true)), "i-1"},
      {"-2^63 % -1", value_mod(value_int(INT64_MIN), value_int(-1)), "i0"},
      {"7 % -2", value_mod(value_int(7), value_int(-2)), "i-1"},
      {"-7 % 2", value_mod(value_int(-7), value_int(2)), "i1"},
      {"2^70 % -3", value_mod(big_pow2(70), value_int(-3)), "i-2"},
      {"2^1100 / 1", value_truediv(big_pow2(1100), value_int(1)), "EOverflow"},
      {"10^400 / 10^399", value_truediv(bigint_to_value(mpz_class("1" + std::string(400, '0'))),
                                        bigint_to_value(mpz_class("1" + std::string(399, '0')))),
       "f4024000000000000"},
      {"2 ** 10", value_pow(value_int(2), value_int(10)), "i1024"},
      {"(-1) ** 2^40", value_pow(value_int(-1), value_int(1ll << 40)), "i1"},
      {"2 ** 2^32", value_pow(value_int(2), value_int(1ll << 32)), "EUnsupported:an integer beyond 64 bits"},
      {"2 ** 4194305", value_pow(value_int(2), value_int(4194305)), "EUnsupported:an integer beyond 64 bits"},
      {"3 ** 2^64", value_pow(value_int(3), big_pow2(64)), "EUnsupported:an integer beyond 64 bits"},
      {"2^70 ** 2^70", value_pow(big_pow2(70), big_pow2(70)), "EUnsupported:an integer beyond 64 bits"},
      {"(-1) ** 2^70", value_pow(value_int(-1), big_pow2(70)), "i1"},
      {"2 ** Fraction(-2)", value_pow(value_int(2), frac(-2, 1)), "q1/4"},
      {"2 ** Fraction(3)", value_pow(value_int(2), frac(3, 1)), "i8"},
      {"Fraction(1,2) ** 100001", value_pow(frac(1, 2), value_int(100001)), "EUnsupported:an exact power beyond 100000"},
      {"Fraction(2) ** Fraction(2^70)", value_pow(frac(2, 1), fraction_box(Rational(mpz_class(1) << 70))),
       "EUnsupported:an integer beyond 64 bits"},
      {"Fraction(0) ** -1", value_pow(frac(0, 1), value_int(-1)), "EZeroDivision"},
      {"Fraction(1,2) ** 2^70 is a float power", value_pow(frac(1, 2), big_pow2(70)), "f0000000000000000"},
      {"Fraction(1,3) % Fraction(1,2)", value_mod(frac(1, 3), frac(1, 2)), "q1/3"},
      {"Fraction(-1,3) % Fraction(1,2)", value_mod(frac(-1, 3), frac(1, 2)), "q1/6"},
      {"Fraction(1,2) + Fraction(1,2)", value_add(frac(1, 2), frac(1, 2)), "q1/1"},
      {"'a' ** 2", value_pow(str("a"), value_int(2)), "EType:unsupported operand for **"},
      {"Fraction ** 'a'", value_pow(frac(1, 2), str("a")), "EType:a number is required"},
      {"'a' % 2", value_mod(str("a"), value_int(2)), "EType:unsupported operand for %"},
      {"-'a'", value_neg(str("a")), "EType:unsupported operand for unary -"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::encode(c.got), c.want) << c.what;
  // 2 ** 4194304 succeeds with a result of 4,194,305 bits.
  auto p = value_pow(value_int(2), value_int(4194304));
  ASSERT_TRUE(p.ok());
  // This is the largest power of two accepted here: the table above has 2 ** 4194305 refused.
  EXPECT_EQ(mpz_bit_length(value_bigint(p.value())), 4194305u);
  // A product beyond 2^22 bits is refused.
  EXPECT_EQ(value_mul(big_pow2(3000000), big_pow2(3000000)).error().message, "an integer beyond 64 bits");
}

TEST(Operators, FloatAndComplexEdges) {
  struct Case {
    const char* what;
    PyResult got;
    const char* want;
  };
  // -7.5 % 2 is 0.5 because -7.5 = -4 * 2 + 0.5, and a zero remainder takes the divisor's sign,
  // hence -0.0 for 0.0 % -3.0. 1j ** 2 must have an imaginary part of exactly 0; going through the
  // sine of pi would leave about 1.2e-16.
  const Case cases[] = {
      {"-7.5 % 2", value_mod(value_float(-7.5), value_int(2)), "f3fe0000000000000"},
      {"7.0 % -0.0", value_mod(value_float(7.0), value_float(-0.0)), "EZeroDivision"},
      {"0.0 % -3.0", value_mod(value_float(0.0), value_float(-3.0)), "f8000000000000000"},
      {"1.0 / 0.0", value_truediv(value_float(1.0), value_float(0.0)), "EZeroDivision"},
      {"0.0 ** -1.5", value_pow(value_float(0.0), value_float(-1.5)), "EZeroDivision"},
      {"10.0 ** 400", value_pow(value_float(10.0), value_int(400)), "EOverflow"},
      {"nan ** 0", value_pow(value_float(NAN), value_int(0)), "f3ff0000000000000"},
      {"1.0 ** nan", value_pow(value_float(1.0), value_float(NAN)), "f3ff0000000000000"},
      {"complex(1,1) / 0j", value_truediv(value_complex(1, 1), value_complex(0, 0)), "EZeroDivision"},
      {"(1+2j) * (3+4j)", value_mul(value_complex(1, 2), value_complex(3, 4)), "cc014000000000000,4024000000000000"},
      {"1j ** 2", value_pow(value_complex(0, 1), value_int(2)), "cbff0000000000000,0000000000000000"},
      {"0j ** (-1+0j)", value_pow(value_complex(0, 0), value_complex(-1, 0)), "EZeroDivision"},
      {"0j ** 1j", value_pow(value_complex(0, 0), value_complex(0, 1)), "EZeroDivision"},
      {"(nan+0j) / (nan+0j)", value_truediv(value_complex(NAN, 0), value_complex(NAN, 0)), "cnan,nan"},
      {"(1e200+1e200j) ** 2", value_pow(value_complex(1e200, 1e200), value_int(2)), "EOverflow"},
      {"complex + 'a'", value_add(value_complex(1, 0), str("a")), "EType:unsupported operand for +"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec::encode(c.got), c.want) << c.what;
  // (-8.0) ** (1/3) is the principal complex root.
  auto r = value_pow(value_float(-8.0), value_float(1.0 / 3.0));
  ASSERT_TRUE(r.ok());
  // The kind is settled before the parts are read, since a real result would have no such parts.
  ASSERT_TRUE(r.value().is(ValueKind::Complex));
  // The modulus is 2 and the angle pi/3, so the root is 2 * (cos 60°, sin 60°) = (1, 1.732...).
  // Rounding in the polar form calls for a tolerance.
  EXPECT_NEAR(r.value().complex_re(), 1.0, 1e-15);
  EXPECT_NEAR(r.value().complex_im(), std::sqrt(3.0), 1e-15);
  // complex(2, 0) ** 101 takes the polar form and gives the float power's value.
  auto p = value_pow(value_complex(2, 0), value_int(101));
  ASSERT_TRUE(p.ok());
  // 2^101 is exactly representable, so here the real part is compared without a tolerance.
  EXPECT_EQ(p.value().complex_re(), std::ldexp(1.0, 101));
}

TEST(Operators, Sequences) {
  struct Case {
    const char* what;
    PyResult got;
    const char* want;  // repr, or the error's diagnostic form
  };
  Value l2 = list({value_int(1), value_int(2)});
  // Repetition takes a string or list and a 64-bit int on either side; zero and negative counts
  // give an empty sequence, while a bool, a tuple or 2^70 is refused. Subtraction gives a set, so
  // duplicates vanish, and since 1 equals 1.0 the first one met is kept: [1, 1.0, 2] - [] is {1,
  // 2}.
  const Case cases[] = {
      {"'ab' * 3", value_mul(str("ab"), value_int(3)), "'ababab'"},
      {"3 * 'ab'", value_mul(value_int(3), str("ab")), "'ababab'"},
      {"'ab' * -1", value_mul(str("ab"), value_int(-1)), "''"},
      {"[1] * 0", value_mul(list({value_int(1)}), value_int(0)), "[]"},
      {"[1, 2] * 2", value_mul(l2, value_int(2)), "[1, 2, 1, 2]"},
      {"True * 'ab'", value_mul(value_bool(true), str("ab")), "Type(\"unsupported operand for *\")"},
      {"(1,) * 2", value_mul(value_new_tuple({value_int(1)}), value_int(2)), "Type(\"unsupported operand for *\")"},
      {"'ab' * 2^70", value_mul(str("ab"), big_pow2(70)), "Type(\"unsupported operand for *\")"},
      {"[1, 2] + (3,)", value_add(l2, value_new_tuple({value_int(3)})), "Type(\"unsupported operand for +\")"},
      {"'a' + 'b'", value_add(str("a"), str("b")), "'ab'"},
      {"(1,) + (2,)", value_add(value_new_tuple({value_int(1)}), value_new_tuple({value_int(2)})), "(1, 2)"},
      {"[1, 2, 2, 3] - [2]", value_sub(list({value_int(1), value_int(2), value_int(2), value_int(3)}), list({value_int(2)})), "{1, 3}"},
      {"{1, 2} - [1]", value_sub(value_new_set({value_int(1), value_int(2)}), list({value_int(1)})), "{2}"},
      {"[1, 1.0, 2] - []", value_sub(list({value_int(1), value_float(1.0), value_int(2)}), list({})), "{1, 2}"},
      {"{} - {}", value_sub(value_new_dict({}), value_new_dict({})), "Type(\"unsupported operand for -\")"},
  };
  for (const auto& c : cases) {
    std::string got = c.got.ok() ? value_repr(c.got.value()) : error_kind_debug(c.got.error());
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(Operators, InPlaceAddExtendsTheSharedList) {
  Value l = list({value_int(1), value_int(2)});
  Value other = l;
  // The right operand is the very list being extended. The items must be taken as they were at the
  // start: reading on while the list grows would not end at [1, 2, 1, 2].
  auto r = value_iadd(l, l);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().payload(), l.payload());
  EXPECT_EQ(value_repr(other), "[1, 2, 1, 2]");
  // Unlike +, which refuses a list and a tuple, += takes the tuple's items: four items become
  // five, seen through the other handle too.
  ASSERT_TRUE(value_iadd(l, value_new_tuple({value_int(9)})).ok());
  EXPECT_EQ(other.list().items.size(), 5u);
  // A failing += leaves the list as it was.
  EXPECT_FALSE(value_iadd(l, value_int(1)).ok());
  EXPECT_EQ(other.list().items.size(), 5u);
  // Anything else is a new value.
  Value t = value_new_tuple({value_int(1)});
  auto t2 = value_iadd(t, t);
  EXPECT_NE(t2.value().payload(), t.payload());
}

}  // namespace
