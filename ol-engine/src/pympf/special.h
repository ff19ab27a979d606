// The special functions behind the mpmath-like dispatcher: zeta, the exponential integral E1,
// the incomplete gamma integral and the orthogonal polynomials evaluated exactly.
#pragma once
#include <cstdint>
#include <utility>

#include "py/bignum.h"
#include "py/value.h"

// The Riemann zeta function for s > 1 by Euler-Maclaurin with N = 12 and ten Bernoulli terms
// (s > 60: 1 + 2^-s + 3^-s). s = 1: Value "zeta(1) is a pole"; s < 1: Unsupported
// "mpmath.zeta for s <= 1"; NaN gives NaN.
PyRes<double> mpmath_zeta(double s);

// E1(x) for real x >= 0: the series below 20, the continued fraction (modified Lentz) from 20,
// at max(64, p) bits plus guard bits; an mpf at 54 bits or more, a float below. Refusals: Type
// "e1 of a non-number", Unsupported "mpmath.e1 of a negative argument (complex)", "mpmath.e1
// above 300 bits" (a finite positive x), "mpmath.e1 series did not converge", "mpmath.e1
// continued fraction did not converge".
PyResult mpmath_e1(const Value& x);

// (P, Q): the regularized lower and upper incomplete gamma functions, P + Q = 1, by the series
// when s + 1 > x and the continued fraction otherwise; the value reached at the step limit when
// they do not converge.
std::pair<double, double> gammainc_pq(double s, double x);

// The incomplete gamma integral of order s from a to b, regularized or not. s not above 0:
// Unsupported "mpmath.gammainc of an order <= 0"; Gamma(s) overflowing: Overflow.
PyRes<double> mpmath_gammainc(bool regularized, double s, double a, double b);

// T_n(m / 2^e) and P_n(m / 2^e) exactly over the rationals, as the nearest double (an infinity
// beyond the float range). x = num / den with den a power of two (a float's integer ratio).
double chebyt_exact(std::uint64_t n, const mpz_class& num, const mpz_class& den);
double legendre_exact(std::uint64_t n, const mpz_class& num, const mpz_class& den);
