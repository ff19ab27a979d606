// Exact text of multi-precision numbers in the oracle tables: <hex mantissa>p<binary exponent>
// with an odd mantissa, "0", "nan", "inf", "-inf"; a minus sign in front of a negative number.
#pragma once
#include <gmpxx.h>

#include <string>

#include "pympf/mpf.h"

namespace mpfcodec {

inline MpFloat parse(const std::string& s) {
  if (s == "nan") return MpFloat(64);
  if (s == "inf" || s == "-inf") return MpFloat::inf(s[0] == '-');
  if (s == "0") return MpFloat::zero(64);
  bool neg = s[0] == '-';
  std::string body = neg ? s.substr(1) : s;
  std::size_t p = body.find('p');
  mpz_class m(body.substr(0, p), 16);
  long e = std::stol(body.substr(p + 1));
  std::uint64_t bits = mpz_sizeinbase(m.get_mpz_t(), 2);
  MpFloat r(bits < 64 ? 64 : bits);
  mpfr_set_z_2exp(r.raw(), m.get_mpz_t(), e, MPFR_RNDN);
  if (neg) mpfr_neg(r.raw(), r.raw(), MPFR_RNDN);
  return r;
}

inline std::string text(const MpFloat& x) {
  if (x.is_nan()) return "nan";
  if (x.is_inf()) return x.negative() ? "-inf" : "inf";
  if (x.is_zero()) return x.negative() ? "-0" : "0";
  mpz_class m;
  mpfr_exp_t e = mpfr_get_z_2exp(m.get_mpz_t(), x.raw());
  mp_bitcnt_t tz = mpz_scan1(m.get_mpz_t(), 0);
  mpz_tdiv_q_2exp(m.get_mpz_t(), m.get_mpz_t(), tz);
  e += static_cast<mpfr_exp_t>(tz);
  std::string out = mpz_class(abs(m)).get_str(16);
  return (mpz_sgn(m.get_mpz_t()) < 0 ? "-" : "") + out + "p" + std::to_string(e);
}

}  // namespace mpfcodec
