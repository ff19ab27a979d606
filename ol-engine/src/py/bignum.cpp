/*
 * Converts between 64-bit integers, GMP integers, rationals, doubles and boxed values. Integer
 * results pass through bigint_to_value, which picks the machine form whenever the number fits, and
 * bigint_result puts a bit-length limit in front of it. The two conversions to double do their own
 * rounding, half to even, with integer arithmetic, and hand ldexp a significand that is already
 * rounded.
 */
#include "py/bignum.h"

#include <cmath>
#include <limits>

#include "py/repr.h"

bool mpz_fits_i64(const mpz_class& n) { return mpz_fits_slong_p(n.get_mpz_t()) != 0; }

// Needs a number that passed mpz_fits_i64; mpz_get_si otherwise keeps only low bits.
std::int64_t mpz_to_i64(const mpz_class& n) { return mpz_get_si(n.get_mpz_t()); }

mpz_class mpz_from_i64(std::int64_t i) {
  mpz_class n;
  mpz_set_si(n.get_mpz_t(), static_cast<long>(i));
  return n;
}

mpz_class mpz_from_u64(std::uint64_t u) {
  mpz_class n;
  mpz_set_ui(n.get_mpz_t(), static_cast<unsigned long>(u));
  return n;
}

// Counts the bits of the magnitude, ignoring the sign. Zero is handled apart because
// mpz_sizeinbase answers 1 for it.
std::uint64_t mpz_bit_length(const mpz_class& n) {
  if (sgn(n) == 0) return 0;
  return mpz_sizeinbase(n.get_mpz_t(), 2);
}

Value bigint_to_value(mpz_class n) {
  if (mpz_fits_i64(n)) return value_int(mpz_to_i64(n));
  return Value::adopt(ValueKind::BigInt, new PyBigInt(std::move(n)));
}

PyResult bigint_result(mpz_class n) {
  if (mpz_bit_length(n) > BIGINT_MAX_BITS) return unsupported_error("an integer beyond 64 bits");
  return bigint_to_value(std::move(n));
}

// Swaps the limbs in rather than copying them, then reduces: 6/-4 becomes -3/2. The denominator
// must not be zero.
Rational fraction_new(mpz_class num, mpz_class den) {
  Rational q;
  mpz_swap(q.get_num_mpz_t(), num.get_mpz_t());
  mpz_swap(q.get_den_mpz_t(), den.get_mpz_t());
  q.canonicalize();
  return q;
}

Value fraction_box(Rational q) { return Value::adopt(ValueKind::Fraction, new PyFraction(std::move(q))); }

std::optional<mpz_class> value_to_bigint(const Value& v) {
  if (v.is_small_int_like()) return mpz_from_i64(v.as_int());
  if (v.is(ValueKind::BigInt)) return value_bigint(v);
  return std::nullopt;
}

std::optional<Rational> value_to_rational_opt(const Value& v) {
  if (v.is_small_int_like()) return Rational(mpz_from_i64(v.as_int()));
  if (v.is(ValueKind::BigInt)) return Rational(value_bigint(v));
  if (v.is(ValueKind::Fraction)) return value_fraction(v);
  return std::nullopt;
}

// NaN and infinities are turned away first because mpq_set_d needs a finite number. 0.75 gives (3,
// 4).
PyRes<std::pair<mpz_class, mpz_class>> float_as_integer_ratio(double x) {
  if (std::isnan(x)) return value_error("cannot convert NaN to integer ratio");
  if (std::isinf(x)) return overflow_error();
  Rational q = rational_from_f64(x);
  return std::make_pair(mpz_class(q.get_num()), mpz_class(q.get_den()));
}

Rational rational_from_f64(double x) {
  Rational q;
  mpq_set_d(q.get_mpq_t(), x);  // exact, canonical
  return q;
}

double mpz_to_f64(const mpz_class& n) {
  std::uint64_t bits = mpz_bit_length(n);
  if (bits <= 53) return mpz_get_d(n.get_mpz_t());  // exact
  // Numbers of 1024 or 1025 bits go on: rounding may carry the former to infinity, and ldexp
  // overflows for the latter.
  if (bits > 1025) return sgn(n) < 0 ? -HUGE_VAL : HUGE_VAL;
  mpz_class a = abs(n);
  // q: the top 54 bits; the lowest of them is the round bit, the bits below decide ties.
  std::uint64_t shift = bits - 54;
  mpz_class q;
  mpz_fdiv_q_2exp(q.get_mpz_t(), a.get_mpz_t(), shift);
  // True when a set bit lies below the round bit, so the number is above the tie.
  bool sticky = mpz_scan1(a.get_mpz_t(), 0) < shift;
  std::uint64_t top = mpz_get_ui(q.get_mpz_t());
  std::uint64_t mant = top >> 1;
  // A tie goes to the even mantissa: 2^53+1 gives 2^53, while 2^53+3 gives 2^53+4.
  if ((top & 1u) && (sticky || (mant & 1u))) ++mant;
  double r = std::ldexp(static_cast<double>(mant), static_cast<int>(shift + 1));
  return sgn(n) < 0 ? -r : r;
}

double rational_to_f64(const Rational& q) {
  const mpz_class& num = q.get_num();
  const mpz_class& den = q.get_den();
  int s = sgn(num);
  if (s == 0) return 0.0;
  mpz_class a = abs(num);
  // E = floor(log2(a / den)).
  long e = static_cast<long>(mpz_bit_length(a)) - static_cast<long>(mpz_bit_length(den));
  {
    mpz_class l = a, r = den;
    if (e >= 0) {
      r <<= static_cast<mp_bitcnt_t>(e);
    } else {
      l <<= static_cast<mp_bitcnt_t>(-e);
    }
    // The difference of bit lengths can be one too high: 1/3 starts at -1, and 2 < 3 lowers it to
    // -2.
    if (l < r) --e;
  }
  if (e > 1024) return s < 0 ? -HUGE_VAL : HUGE_VAL;
  if (e < -1100) return s < 0 ? -0.0 : 0.0;
  // The unit in the last place of the result, and N = a / den / 2^ulp rounded half to even.
  long ulp = e - 52;
  // Subnormal results have a fixed last place, so clamping here makes the single rounding below
  // happen at the right bit.
  if (ulp < -1074) ulp = -1074;
  mpz_class n = a, d = den;
  if (ulp < 0) {
    n <<= static_cast<mp_bitcnt_t>(-ulp);
  } else {
    d <<= static_cast<mp_bitcnt_t>(ulp);
  }
  mpz_class quo, rem;
  mpz_fdiv_qr(quo.get_mpz_t(), rem.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  // Doubling the remainder compares it with half the divisor without a fraction.
  rem <<= 1;
  int c = cmp(rem, d);
  if (c > 0 || (c == 0 && mpz_odd_p(quo.get_mpz_t()))) ++quo;
  double r = std::ldexp(mpz_get_d(quo.get_mpz_t()), static_cast<int>(ulp));  // quo has <= 54 bits: exact
  return s < 0 ? -r : r;
}

PyRes<std::string> bigint_to_text(const mpz_class& n) {
  static const std::string limit_text =
      "Exceeds the limit (" + std::to_string(INT_MAX_STR_DIGITS) +
      " digits) for integer string conversion; use sys.set_int_max_str_digits() to increase the limit";
  std::uint64_t b = mpz_bit_length(n);
  // 14289 bits mean at least 4302 digits, so the costly conversion is skipped.
  if (b >= 14289) return value_error(limit_text);
  std::string s = n.get_str(10);
  // Below 14285 bits there are at most 4300 digits; from here up the digits must be counted. Both
  // bounds go with INT_MAX_STR_DIGITS.
  if (b >= 14285) {
    std::size_t digits = s.size() - (s[0] == '-' ? 1 : 0);
    if (digits > INT_MAX_STR_DIGITS) return value_error(limit_text);
  }
  return s;
}
