// Arbitrary-size integers (the BigInt payload) and exact rationals (the Fraction payload), on GMP.
// A BigInt value never holds a number that fits in a signed 64-bit integer; every integer made by
// arbitrary-size arithmetic goes through bigint_to_value (or bigint_result, which also bounds the
// size). A Rational is always reduced with a positive denominator.
#pragma once
#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "py/value.h"

// Integers beyond this many bits are refused ("an integer beyond 64 bits").
inline constexpr std::uint64_t BIGINT_MAX_BITS = 4194304;  // 2^22

using Rational = mpq_class;

struct PyBigInt final : Payload {
  mpz_class n;
  explicit PyBigInt(mpz_class v) : n(std::move(v)) {}
};

struct PyFraction final : Payload {
  Rational q;
  explicit PyFraction(Rational v) : q(std::move(v)) {}
};

inline const mpz_class& value_bigint(const Value& v) { return v.payload_as<PyBigInt>().n; }
inline const Rational& value_fraction(const Value& v) { return v.payload_as<PyFraction>().q; }

// mpz <-> signed 64-bit integer.
bool mpz_fits_i64(const mpz_class& n);
std::int64_t mpz_to_i64(const mpz_class& n);  // n must fit
mpz_class mpz_from_i64(std::int64_t i);
mpz_class mpz_from_u64(std::uint64_t u);
// Bit length of |n| (0 for 0).
std::uint64_t mpz_bit_length(const mpz_class& n);

// SmallInt when n fits in a signed 64-bit integer (-2^63 included), else BigInt.
Value bigint_to_value(mpz_class n);
// Unsupported "an integer beyond 64 bits" when |n| has more than BIGINT_MAX_BITS bits.
PyResult bigint_result(mpz_class n);

// Reduced rational num/den (den must not be 0), denominator made positive.
Rational fraction_new(mpz_class num, mpz_class den);
// A Fraction value (never turned into an int, even with denominator 1).
Value fraction_box(Rational q);

// Bool, SmallInt, BigInt give their value; other kinds absent.
std::optional<mpz_class> value_to_bigint(const Value& v);
// Bool, SmallInt, BigInt give n/1; Fraction its value; other kinds (Float included) absent.
std::optional<Rational> value_to_rational_opt(const Value& v);

// The exact ratio of a float, reduced, denominator positive: NaN fails with kind Value "cannot
// convert NaN to integer ratio", an infinity with kind Overflow; zero gives (0, 1).
PyRes<std::pair<mpz_class, mpz_class>> float_as_integer_ratio(double x);
// The same as a Rational, for finite x.
Rational rational_from_f64(double x);

// Correctly rounded conversions to double (round to nearest, ties to even, every bit counted).
// The integer conversion gives an infinity beyond the float range; the rational conversion
// rounds gradually into the subnormal range and gives an infinity beyond the float range.
double mpz_to_f64(const mpz_class& n);
double rational_to_f64(const Rational& q);

// Decimal text of n, or Value "Exceeds the limit (4300 digits) for integer string conversion; use
// sys.set_int_max_str_digits() to increase the limit" when |n| has more than 4300 digits (decided
// by bit length before converting).
PyRes<std::string> bigint_to_text(const mpz_class& n);
