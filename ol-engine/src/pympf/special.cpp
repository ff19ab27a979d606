/*
 * Evaluates zeta, the exponential integral, the incomplete gamma function and two orthogonal
 * polynomial families, in independent sections. Zeta and the incomplete gamma work in doubles, the
 * exponential integral in MPFR numbers with guard bits, and the polynomials in exact integers with
 * one final conversion. The exponential integral and the incomplete gamma each pick a power series
 * or a continued fraction by the size of the argument, and cap the number of steps. Arguments
 * outside the supported range come back as error results.
 */
#include "pympf/special.h"

#include <cmath>

#include "py/pymath.h"
#include "pympf/kernels.h"
#include "pympf/mpf.h"

// ---------------------------------------------------------------------------------------------
// zeta

namespace {
// B_2k / (2k)! for k = 1 .. 10, each the nearest double of the exact fraction.
constexpr double kBernoulliOverFactorial[10] = {
    0x1.5555555555555p-4,  -0x1.6c16c16c16c17p-10, 0x1.1566abc011567p-15, -0x1.bbd779334ef0bp-21,
    0x1.66a8f2bf70ebep-26, -0x1.22805d644267fp-31, 0x1.d6db2c4e09162p-37, -0x1.7da4e1f79955cp-42,
    0x1.355871d652e9ep-47, -0x1.f57d968caacf1p-53,
};
}  // namespace

PyRes<double> mpmath_zeta(double s) {
  if (s == 1.0) return value_error("zeta(1) is a pole");
  if (s <= 1.0) return unsupported_error("mpmath.zeta for s <= 1");
  // Beyond 60 the term 2^-s is below 8.7e-19, far under half an ulp of 1, so further terms of the
  // sum cannot matter.
  if (s > 60.0) return (std::pow(2.0, -s) + 1.0) + std::pow(3.0, -s);
  // Euler-Maclaurin with N = 12: the first eleven terms, the tail integral, half the 12th term
  // and ten Bernoulli corrections.
  double S = 0.0;
  // Adds the smallest terms first, so that they are not lost against the leading 1.
  for (int n = 11; n >= 1; --n) S += std::pow(static_cast<double>(n), -s);
  const double A = std::pow(12.0, 1.0 - s);
  const double B = std::pow(12.0, -s) * 0.5;
  const double C = std::pow(12.0, -1.0 - s);
  double R = ((B + A / (s - 1.0)) + S) + kBernoulliOverFactorial[0] * s * C;
  // For correction k, P is s(s+1)...(s+2k-2) and D is 12^(-s-2k+1). At k = 2 that makes
  // s(s+1)(s+2) and 12^(-s-3), the division by 144 lowering the exponent by two.
  double P = s, D = C;
  for (int k = 2; k <= 10; ++k) {
    P = P * (s + static_cast<double>(2 * k - 3)) * (s + static_cast<double>(2 * k - 2));
    D = D / 144.0;
    R = kBernoulliOverFactorial[k - 1] * P * D + R;
  }
  return R;
}

// ---------------------------------------------------------------------------------------------
// e1

namespace {

constexpr const char* kEulerGamma =
    "0.5772156649015328606065120900824024310421593359399235988057672348848677267776646709369470632917467495";
constexpr unsigned long kE1StepLimit = 100000;

double as_double(const MpFloat& x) { return mpf_to_f64(x); }

// The series -gamma - ln x - sum_k (-x)^k / (k k!) at r bits, rounded to q; none when it does
// not converge.
std::optional<MpFloat> e1_series(const MpFloat& x, double d, std::uint64_t q) {
  // The alternating terms grow to about e^x while the result is near e^-x, which cancels about
  // 2.89 bits per unit of x. Three bits per unit cover that: d = 10 and q = 64 give r = 64 + 30 +
  // 64 = 158.
  const auto extra = static_cast<std::uint64_t>(std::trunc(3.0 * std::min(d, 20.0)));
  const std::uint64_t r = q + extra + 64;
  MpFloat gamma = mpf_parse_decimal(kEulerGamma, r);
  MpFloat t(r), S(r), u(r), negx = mpf_neg(x);
  // t holds (-x)^k / k! and starts at its k = 0 value; u is t / k, the term that is summed.
  mpfr_set_ui(t.raw(), 1, MPFR_RNDN);
  mpfr_set_zero(S.raw(), 1);
  const double scale = std::ldexp(1.0, -static_cast<int>(r) - 4);
  for (unsigned long k = 1;; ++k) {
    if (k == kE1StepLimit) return std::nullopt;
    mpfr_mul(t.raw(), t.raw(), negx.raw(), MPFR_RNDN);
    mpfr_div_ui(t.raw(), t.raw(), k, MPFR_RNDN);
    mpfr_div_ui(u.raw(), t.raw(), k, MPFR_RNDN);
    mpfr_add(S.raw(), S.raw(), u.raw(), MPFR_RNDN);
    // Terms grow until k is about x, so a small term before that point says nothing about
    // convergence. After it, the loop stops once a term falls below 2^-(r+4) of the sum.
    if (static_cast<double>(k) > d &&
        (std::fabs(as_double(S)) * scale >= std::fabs(as_double(u)) || mpfr_zero_p(u.raw())))
      break;
  }
  MpFloat lx(r), v(r);
  {
    MpConstants borrow;
    mpfr_log(lx.raw(), x.raw(), MPFR_RNDN);
  }
  mpfr_neg(gamma.raw(), gamma.raw(), MPFR_RNDN);
  mpfr_sub(v.raw(), gamma.raw(), lx.raw(), MPFR_RNDN);
  mpfr_sub(v.raw(), v.raw(), S.raw(), MPFR_RNDN);
  return mpf_round(std::move(v), q);
}

// e^-x times the continued fraction 1/(x+1- 1/(x+3- 4/(x+5- ...))) by the modified Lentz method
// at q + 32 bits, rounded to q; none when it does not converge.
std::optional<MpFloat> e1_continued_fraction(const MpFloat& x, std::uint64_t q) {
  const std::uint64_t c = q + 32;
  MpFloat b(c), C(c), D(c), H(c), t(c), delta(c);
  mpfr_add_ui(b.raw(), x.raw(), 1, MPFR_RNDN);
  // The huge start value makes a / C negligible in the first step, so C begins as b in effect.
  mpfr_set_d(C.raw(), 1e300, MPFR_RNDN);
  mpfr_ui_div(D.raw(), 1, b.raw(), MPFR_RNDN);
  mpfr_set(H.raw(), D.raw(), MPFR_RNDN);
  const double tol = std::ldexp(1.0, -static_cast<int>(c));
  for (unsigned long i = 1;; ++i) {
    if (i == kE1StepLimit) return std::nullopt;
    // The cast comes before the minus sign because i is unsigned and negating it directly would
    // wrap. Step 1 uses -1 over x + 3, step 2 uses -4 over x + 5.
    const long a = -static_cast<long>(i * i);
    mpfr_add_ui(b.raw(), b.raw(), 2, MPFR_RNDN);
    mpfr_mul_si(t.raw(), D.raw(), a, MPFR_RNDN);
    mpfr_add(t.raw(), t.raw(), b.raw(), MPFR_RNDN);
    mpfr_ui_div(D.raw(), 1, t.raw(), MPFR_RNDN);
    mpfr_si_div(t.raw(), a, C.raw(), MPFR_RNDN);
    mpfr_add(C.raw(), b.raw(), t.raw(), MPFR_RNDN);
    mpfr_mul(delta.raw(), C.raw(), D.raw(), MPFR_RNDN);
    mpfr_mul(H.raw(), H.raw(), delta.raw(), MPFR_RNDN);
    mpfr_sub_ui(t.raw(), delta.raw(), 1, MPFR_RNDN);
    // H is multiplied by delta at each step, so a delta within 2^-c of 1 means H has settled at c
    // bits.
    if (std::fabs(as_double(t)) < tol) break;
  }
  MpFloat ex = mpf_exp(mpf_neg(x), c);
  mpfr_mul(H.raw(), H.raw(), ex.raw(), MPFR_RNDN);
  return mpf_round(std::move(H), q);
}

}  // namespace

// Zero is tested before the sign, so a negative zero gives infinity too. The 300-bit limit comes
// after the special values, which are therefore answered at any precision.
PyResult mpmath_e1(const Value& xv) {
  const std::uint64_t p = working_precision();
  auto xo = value_to_bigfloat(xv);
  if (!xo) return type_error("e1 of a non-number");
  const MpFloat& x = *xo;
  const std::uint64_t q = std::max<std::uint64_t>(64, p);
  if (x.is_nan()) return mpf_finish(MpFloat(q));
  if (x.is_zero()) return mpf_finish(MpFloat::inf(false, q));
  if (x.negative()) return unsupported_error("mpmath.e1 of a negative argument (complex)");
  if (x.is_inf()) return mpf_finish(MpFloat::zero(q));
  if (p > 300) return unsupported_error("mpmath.e1 above 300 bits");
  // The double only selects the method and steers the series' precision and stopping test; both
  // methods compute with the full x.
  const double d = mpfr_get_d(x.raw(), MPFR_RNDN);
  // The series loses more bits to cancellation as x grows, while the continued fraction converges
  // faster, hence the switch at 20.
  if (d < 20.0) {
    auto v = e1_series(x, d, q);
    if (!v) return unsupported_error("mpmath.e1 series did not converge");
    return mpf_finish(std::move(*v));
  }
  auto v = e1_continued_fraction(x, q);
  if (!v) return unsupported_error("mpmath.e1 continued fraction did not converge");
  return mpf_finish(std::move(*v));
}

// ---------------------------------------------------------------------------------------------
// Incomplete gamma

std::pair<double, double> gammainc_pq(double s, double x) {
  // The pair is (P, Q), the regularized lower and upper parts, with P + Q = 1. Both are returned
  // so that a caller can subtract whichever is small.
  if (x <= 0.0) return {0.0, 1.0};
  if (x == HUGE_VAL) return {1.0, 0.0};
  GammaResult lg = lgamma_f64(s);
  const double L = lg.error ? HUGE_VAL : lg.value;
  // x^s e^-x / Gamma(s) is formed through logarithms because the factors overflow on their own, as
  // 200^200 does. If lgamma reports an error, L is infinite and F becomes 0.
  const double F = std::exp(s * std::log(x) - x - L);
  // Below s + 1 the series for P converges well. For s = 1, x = 0.5 the terms 1, 0.25, 0.0417, ...
  // sum to about 1.2974, and F = 0.30327 gives P = 0.39347, which is 1 - e^-0.5.
  if (s + 1.0 > x) {
    double u = 1.0 / s, S = u, a = s;
    for (int added = 0;;) {
      a = a + 1.0;
      u = (x / a) * u;
      S = S + u;
      ++added;
      if (std::fabs(u) < std::fabs(S) * 1e-17 || added >= 100000) break;
    }
    const double P = F * S;
    return {P, 1.0 - P};
  }
  double b = x + 1.0 - s, C = 1e300, D = 1.0 / b, H = D;
  for (int i = 1; i <= 99999; ++i) {
    const double a = -static_cast<double>(i) * (static_cast<double>(i) - s);
    b = b + 2.0;
    D = a * D + b;
    // Keeps a vanishing denominator from turning into a division by zero; C gets the same
    // treatment below.
    if (std::fabs(D) < 1e-300) D = 1e-300;
    D = 1.0 / D;
    C = b + a / C;
    if (std::fabs(C) < 1e-300) C = 1e-300;
    const double delta = D * C;
    H = H * delta;
    // Doubles next to 1 are at least 1.1e-16 away, so this holds only when delta is exactly 1.
    if (std::fabs(delta - 1.0) < 1e-17) break;
  }
  const double Q = F * H;
  return {1.0 - Q, Q};
}

PyRes<double> mpmath_gammainc(bool regularized, double s, double a, double b) {
  // Written as a negation so that a NaN order is rejected too.
  if (!(s > 0.0)) return unsupported_error("mpmath.gammainc of an order <= 0");
  auto [Pa, Qa] = gammainc_pq(s, a);
  auto [Pb, Qb] = gammainc_pq(s, b);
  // Subtracting the smaller tails preserves digits. For s = 1, a = 40, b = 41 both P values round
  // to 1 and would give 0, while Qa - Qb gives about 2.7e-18. With a > b the result is negative.
  const double v = Pa < 0.5 ? Pb - Pa : Qa - Qb;
  if (regularized) return v;
  // Only the unregularized form needs Gamma(s), so a large order whose gamma overflows still works
  // when regularized.
  GammaResult g = gamma_f64(s);
  if (g.error) return overflow_error();
  return v * g.value;
}

// ---------------------------------------------------------------------------------------------
// Orthogonal polynomials, exactly: x = m / 2^e, and the numerators are kept as integers over a
// known denominator (Chebyshev 2^(e k), Legendre 2^(e k) k!), divided once at the end.

namespace {

// The denominator must be a power of two: 8 has four binary digits, giving 3. Another value would
// be rounded down to a power without notice.
std::uint64_t log2_of_power(const mpz_class& den) { return mpz_sizeinbase(den.get_mpz_t(), 2) - 1; }

double ratio_to_f64(mpz_class& num, mpz_class& den) {
  Rational q;
  // Swapping moves the large integers without copying them, so the caller's num and den lose their
  // values.
  mpz_swap(q.get_num_mpz_t(), num.get_mpz_t());
  mpz_swap(q.get_den_mpz_t(), den.get_mpz_t());
  return rational_to_f64(q);
}

}  // namespace

// For x = 1/2 and n = 2: m = 1, e = 1, N_2 = 2*1*1 - 4*1 = -2 over 2^2, which is -1/2. n = 0
// returns early because cur starts at N_1.
double chebyt_exact(std::uint64_t n, const mpz_class& m, const mpz_class& den) {
  if (n == 0) return 1.0;
  const std::uint64_t e = log2_of_power(den);
  // T_(k+1) = 2 x T_k - T_(k-1): N_(k+1) = 2 m N_k - 2^(2e) N_(k-1).
  const mpz_class two_m = 2 * m;
  mpz_class prev = 1, cur = m, next, t;
  for (std::uint64_t k = 1; k < n; ++k) {
    mpz_mul(next.get_mpz_t(), cur.get_mpz_t(), two_m.get_mpz_t());
    // N_(k-1) has a denominator smaller by 2^(2e) than N_(k+1), so it is shifted up before the
    // subtraction.
    mpz_mul_2exp(t.get_mpz_t(), prev.get_mpz_t(), 2 * e);
    mpz_sub(next.get_mpz_t(), next.get_mpz_t(), t.get_mpz_t());
    // Two swaps rotate the values without copying: prev becomes N_k, cur becomes N_(k+1), and next
    // keeps a stale buffer for reuse.
    mpz_swap(prev.get_mpz_t(), cur.get_mpz_t());
    mpz_swap(cur.get_mpz_t(), next.get_mpz_t());
  }
  mpz_class d;
  mpz_setbit(d.get_mpz_t(), e * n);
  return ratio_to_f64(cur, d);
}

// Here the denominator also holds k!, which removes the division by k + 1 from each step. For x =
// 1/2 and n = 2: N_2 = 3*1*1 - 1*4*1 = -1 over 2! * 2^2 = 8, which is -1/8.
double legendre_exact(std::uint64_t n, const mpz_class& m, const mpz_class& den) {
  if (n == 0) return 1.0;
  const std::uint64_t e = log2_of_power(den);
  // (k+1) P_(k+1) = (2k+1) x P_k - k P_(k-1): N_(k+1) = (2k+1) m N_k - k^2 2^(2e) N_(k-1).
  mpz_class prev = 1, cur = m, next, t, f;
  for (std::uint64_t k = 1; k < n; ++k) {
    mpz_mul_ui(f.get_mpz_t(), m.get_mpz_t(), 2 * k + 1);
    mpz_mul(next.get_mpz_t(), cur.get_mpz_t(), f.get_mpz_t());
    mpz_mul_2exp(t.get_mpz_t(), prev.get_mpz_t(), 2 * e);
    // One factor k comes from the recurrence, the other from raising (k-1)! to k! in the
    // denominator.
    mpz_submul_ui(next.get_mpz_t(), t.get_mpz_t(), k * k);
    mpz_swap(prev.get_mpz_t(), cur.get_mpz_t());
    mpz_swap(cur.get_mpz_t(), next.get_mpz_t());
  }
  mpz_class d;
  mpz_fac_ui(d.get_mpz_t(), n);
  mpz_mul_2exp(d.get_mpz_t(), d.get_mpz_t(), e * n);
  return ratio_to_f64(cur, d);
}
