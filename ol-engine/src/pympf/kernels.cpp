#include "pympf/kernels.h"

#include <cmath>
#include <cstring>
#include <gmpxx.h>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Fixed-point conversions

bool mpf_to_fixed(mpz_ptr out, const MpFloat& x, std::uint64_t w) {
  if (!x.is_finite()) return false;
  if (x.is_zero()) {
    mpz_set_ui(out, 0);
    return true;
  }
  // x = out x 2^e exactly; then out x 2^(e + w), the magnitude truncated.
  mpfr_exp_t e = mpfr_get_z_2exp(out, x.raw());
  std::int64_t sh = static_cast<std::int64_t>(e) + static_cast<std::int64_t>(w);
  if (sh >= 0) {
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(sh));
  } else {
    mpz_tdiv_q_2exp(out, out, static_cast<mp_bitcnt_t>(-sh));
  }
  return true;
}

std::optional<MpFloat> mpf_from_fixed(mpz_srcptr v, std::uint64_t w, std::int64_t k, std::uint64_t p) {
  if (mpz_sgn(v) == 0) return MpFloat::zero(p);
  std::int64_t shift = k - static_cast<std::int64_t>(w);
  std::int64_t e = static_cast<std::int64_t>(mpz_sizeinbase(v, 2)) + shift;
  if (e > (std::int64_t{1} << 28) || e < -(std::int64_t{1} << 28)) return std::nullopt;
  MpFloat r(p);
  mpfr_set_z_2exp(r.raw(), v, static_cast<mpfr_exp_t>(shift), MPFR_RNDN);
  return r;
}

// ---------------------------------------------------------------------------------------------
// MpFixedConstants

namespace {

struct FixedEntry {
  std::uint64_t w;
  MpFixedKind kind;
  mpz_class value;
};

std::vector<FixedEntry>& fixed_constants() {
  thread_local std::vector<FixedEntry> list;
  return list;
}

}  // namespace

std::size_t mp_fixed_constant_count() { return fixed_constants().size(); }

bool mp_fixed_constant(mpz_ptr out, MpFixedKind kind, std::uint64_t w, const MpConstants&) {
  auto& list = fixed_constants();
  for (const FixedEntry& e : list) {
    if (e.w == w && e.kind == kind) {
      mpz_set(out, e.value.get_mpz_t());
      return true;
    }
  }
  const std::uint64_t bits = w + (kind == MpFixedKind::HalfPiWide ? 96 : 32);
  MpFloat c(bits);
  if (kind == MpFixedKind::Ln2) {
    mpfr_const_log2(c.raw(), MPFR_RNDN);
  } else {
    mpfr_const_pi(c.raw(), MPFR_RNDN);
  }
  mpz_class v;
  if (!mpf_to_fixed(v.get_mpz_t(), c, bits)) return false;
  if (kind != MpFixedKind::Ln2) mpz_fdiv_q_2exp(v.get_mpz_t(), v.get_mpz_t(), 1);
  if (list.size() >= 64) list.clear();
  mpz_set(out, v.get_mpz_t());
  list.push_back(FixedEntry{w, kind, std::move(v)});
  return true;
}

// ---------------------------------------------------------------------------------------------
// Signed 256-bit fixed-point arithmetic for working widths below 251 bits: the same numbers as
// the arbitrary-size path, without allocation. An operation whose result does not fit sets
// `overflow`, and the caller redoes the work with arbitrary-size integers.

namespace {

using u128 = unsigned __int128;

struct I256 {
  std::uint64_t m[4] = {0, 0, 0, 0};  // magnitude, least significant first
  bool neg = false;
  bool is_zero() const { return (m[0] | m[1] | m[2] | m[3]) == 0; }
};

bool i256_from(I256& out, mpz_srcptr z) {
  std::size_t n = mpz_size(z);
  if (n > 4) return false;
  out = I256{};
  for (std::size_t i = 0; i < n; ++i) out.m[i] = mpz_getlimbn(z, static_cast<mp_size_t>(i));
  out.neg = mpz_sgn(z) < 0;
  return true;
}

void i256_to(mpz_ptr z, const I256& a) {
  mp_limb_t* d = mpz_limbs_write(z, 4);
  int n = 4;
  for (int i = 0; i < 4; ++i) d[i] = a.m[i];
  while (n > 0 && d[n - 1] == 0) --n;
  mpz_limbs_finish(z, a.neg ? -n : n);
}

int cmp_mag(const I256& a, const I256& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.m[i] != b.m[i]) return a.m[i] < b.m[i] ? -1 : 1;
  }
  return 0;
}

// floor(a x b / 2^sh), sh < 512.
I256 mul_shift_floor(const I256& a, const I256& b, unsigned sh, bool& overflow) {
  std::uint64_t p[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (a.m[i] == 0) continue;
    std::uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
      u128 t = static_cast<u128>(a.m[i]) * b.m[j] + p[i + j] + carry;
      p[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    p[i + 4] = carry;
  }
  const unsigned ws = sh / 64, bs = sh % 64;
  bool below = false;  // bits shifted out
  for (unsigned i = 0; i < ws && i < 8; ++i) below = below || p[i] != 0;
  if (bs != 0 && ws < 8) below = below || (p[ws] & ((std::uint64_t{1} << bs) - 1)) != 0;
  std::uint64_t q[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (unsigned i = 0; i + ws < 8; ++i) {
    std::uint64_t lo = p[i + ws] >> bs;
    std::uint64_t hi = (bs != 0 && i + ws + 1 < 8) ? p[i + ws + 1] << (64 - bs) : 0;
    q[i] = lo | hi;
  }
  I256 r;
  r.neg = a.neg != b.neg;
  // Towards minus infinity: a negative product with bits shifted out goes one further.
  if (r.neg && below) {
    for (int i = 0; i < 8; ++i) {
      if (++q[i] != 0) break;
    }
  }
  for (int i = 4; i < 8; ++i) overflow = overflow || q[i] != 0;
  for (int i = 0; i < 4; ++i) r.m[i] = q[i];
  if (r.is_zero()) r.neg = false;
  return r;
}

// The magnitude divided by d, truncated; the sign kept.
void div_trunc(I256& a, std::uint64_t d) {
  u128 rem = 0;
  for (int i = 3; i >= 0; --i) {
    u128 cur = (rem << 64) | a.m[i];
    a.m[i] = static_cast<std::uint64_t>(cur / d);
    rem = cur % d;
  }
  if (a.is_zero()) a.neg = false;
}

void add_to(I256& s, const I256& t, bool& overflow) {
  if (s.neg == t.neg) {
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
      u128 x = static_cast<u128>(s.m[i]) + t.m[i] + carry;
      s.m[i] = static_cast<std::uint64_t>(x);
      carry = static_cast<std::uint64_t>(x >> 64);
    }
    overflow = overflow || carry != 0;
    return;
  }
  const bool s_larger = cmp_mag(s, t) >= 0;
  const I256& big = s_larger ? s : t;
  const I256& small = s_larger ? t : s;
  I256 r;
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    u128 x = static_cast<u128>(big.m[i]) - small.m[i] - borrow;
    r.m[i] = static_cast<std::uint64_t>(x);
    borrow = static_cast<std::uint64_t>(x >> 64) & 1;
  }
  r.neg = big.neg;
  if (r.is_zero()) r.neg = false;
  s = r;
}

void negate(I256& a) {
  if (!a.is_zero()) a.neg = !a.neg;
}

I256 one_at(unsigned w) {
  I256 r;
  r.m[w / 64] = std::uint64_t{1} << (w % 64);
  return r;
}

// ---- the series, once over 256-bit integers and once over arbitrary-size integers --------

constexpr int SERIES_CAP = 400;

// e^(s/2^w) at w bits, then ten squarings; false when the series gives up.
bool exp_series_256(mpz_ptr out, mpz_srcptr s_z, unsigned w, bool& overflow) {
  I256 s;
  if (!i256_from(s, s_z)) return overflow = true, false;
  I256 sum = one_at(w), term = sum;
  for (int i = 1;; ++i) {
    if (i == SERIES_CAP) return false;
    term = mul_shift_floor(term, s, w, overflow);
    div_trunc(term, static_cast<std::uint64_t>(i));
    if (term.is_zero()) break;
    add_to(sum, term, overflow);
  }
  for (int k = 0; k < 10; ++k) sum = mul_shift_floor(sum, sum, w, overflow);
  if (overflow) return false;
  i256_to(out, sum);
  return true;
}

bool exp_series_mpz(mpz_ptr out, mpz_srcptr s, std::uint64_t w) {
  mpz_class term, t;
  mpz_set_ui(out, 1);
  mpz_mul_2exp(out, out, w);
  term = mpz_class(out);
  for (unsigned long i = 1;; ++i) {
    if (i == SERIES_CAP) return false;
    mpz_mul(t.get_mpz_t(), term.get_mpz_t(), s);
    mpz_fdiv_q_2exp(t.get_mpz_t(), t.get_mpz_t(), w);
    mpz_tdiv_q_ui(term.get_mpz_t(), t.get_mpz_t(), i);
    if (mpz_sgn(term.get_mpz_t()) == 0) break;
    mpz_add(out, out, term.get_mpz_t());
  }
  for (int k = 0; k < 10; ++k) {
    mpz_mul(t.get_mpz_t(), out, out);
    mpz_fdiv_q_2exp(out, t.get_mpz_t(), w);
  }
  return true;
}

// Sine (cosine = false) or cosine series of r/2^w at w bits; false when it gives up.
bool sin_cos_series_256(mpz_ptr out, mpz_srcptr r_z, unsigned w, bool cosine, bool& overflow) {
  I256 r;
  if (!i256_from(r, r_z)) return overflow = true, false;
  I256 r2 = mul_shift_floor(r, r, w, overflow);
  I256 term = cosine ? one_at(w) : r;
  I256 sum = term;
  for (std::uint64_t n = 1;; ++n) {
    if (n == SERIES_CAP) return false;
    std::uint64_t div = cosine ? (2 * n - 1) * (2 * n) : (2 * n) * (2 * n + 1);
    term = mul_shift_floor(term, r2, w, overflow);
    div_trunc(term, div);
    negate(term);
    if (term.is_zero()) break;
    add_to(sum, term, overflow);
  }
  if (overflow) return false;
  i256_to(out, sum);
  return true;
}

bool sin_cos_series_mpz(mpz_ptr out, mpz_srcptr r, std::uint64_t w, bool cosine) {
  mpz_class r2, term, t;
  mpz_mul(r2.get_mpz_t(), r, r);
  mpz_fdiv_q_2exp(r2.get_mpz_t(), r2.get_mpz_t(), w);
  if (cosine) {
    mpz_set_ui(term.get_mpz_t(), 1);
    mpz_mul_2exp(term.get_mpz_t(), term.get_mpz_t(), w);
  } else {
    mpz_set(term.get_mpz_t(), r);
  }
  mpz_set(out, term.get_mpz_t());
  for (unsigned long n = 1;; ++n) {
    if (n == SERIES_CAP) return false;
    unsigned long div = cosine ? (2 * n - 1) * (2 * n) : (2 * n) * (2 * n + 1);
    mpz_mul(t.get_mpz_t(), term.get_mpz_t(), r2.get_mpz_t());
    mpz_fdiv_q_2exp(t.get_mpz_t(), t.get_mpz_t(), w);
    mpz_tdiv_q_ui(term.get_mpz_t(), t.get_mpz_t(), div);
    mpz_neg(term.get_mpz_t(), term.get_mpz_t());
    if (mpz_sgn(term.get_mpz_t()) == 0) break;
    mpz_add(out, out, term.get_mpz_t());
  }
  return true;
}

constexpr std::uint64_t SMALL_WIDTH = 251;

// Half away from zero, to a signed 64-bit integer (|x| is far inside the range here).
std::int64_t round_away(double x) { return static_cast<std::int64_t>(std::round(x)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// exp

namespace {

// The own method; none when it gives up.
std::optional<MpFloat> exp_fixed(const MpFloat& x, std::uint64_t p, double f, const MpConstants& borrow) {
  const std::uint64_t w = p + 48;
  mpz_class X, L, r, s, sum;
  if (!mpf_to_fixed(X.get_mpz_t(), x, w)) return std::nullopt;
  const std::int64_t k = round_away(f / 0.6931471805599453);
  if (!mp_fixed_constant(L.get_mpz_t(), MpFixedKind::Ln2, w, borrow)) return std::nullopt;
  // r = X - floor(L k / 2^32): x = k ln 2 + r / 2^w.
  mpz_mul_si(r.get_mpz_t(), L.get_mpz_t(), static_cast<long>(k));
  mpz_fdiv_q_2exp(r.get_mpz_t(), r.get_mpz_t(), 32);
  mpz_sub(r.get_mpz_t(), X.get_mpz_t(), r.get_mpz_t());
  mpz_fdiv_q_2exp(s.get_mpz_t(), r.get_mpz_t(), 10);
  bool done = false;
  if (w < SMALL_WIDTH) {
    bool overflow = false;
    done = exp_series_256(sum.get_mpz_t(), s.get_mpz_t(), static_cast<unsigned>(w), overflow);
    if (!done && !overflow) return std::nullopt;  // the series gave up
  }
  if (!done && !exp_series_mpz(sum.get_mpz_t(), s.get_mpz_t(), w)) return std::nullopt;
  return mpf_from_fixed(sum.get_mpz_t(), w, k, p);
}

}  // namespace

MpFloat mpf_exp_with(const MpFloat& x, std::uint64_t p, const MpConstants& borrow) {
  if (p <= 1024 && x.is_finite() && !x.is_zero()) {
    double f = mpfr_get_d(x.raw(), MPFR_RNDN);
    if (std::fabs(f) < 1e6) {
      if (auto r = exp_fixed(x, p, f, borrow)) return std::move(*r);
    }
  }
  if (x.is_nan()) return MpFloat(p);
  if (x.is_inf()) return x.negative() ? MpFloat::zero(p) : MpFloat::inf(false, p);
  MpFloat r(p);
  mpfr_exp(r.raw(), x.raw(), MPFR_RNDN);
  return r;
}

MpFloat mpf_exp(const MpFloat& x, std::uint64_t p) {
  MpConstants borrow;
  return mpf_exp_with(x, p, borrow);
}

// ---------------------------------------------------------------------------------------------
// sine and cosine

namespace {

// r = X - floor(H q / 2^32) (or 2^96 with the wide constant): x - q pi/2 at w bits.
bool reduce(mpz_ptr r, const MpFloat& x, std::int64_t q, bool wide, std::uint64_t w, const MpConstants& borrow) {
  mpz_class X, H;
  if (!mpf_to_fixed(X.get_mpz_t(), x, w)) return false;
  if (!mp_fixed_constant(H.get_mpz_t(), wide ? MpFixedKind::HalfPiWide : MpFixedKind::HalfPi, w, borrow)) return false;
  mpz_mul_si(r, H.get_mpz_t(), static_cast<long>(q));
  mpz_fdiv_q_2exp(r, r, wide ? 96 : 32);
  mpz_sub(r, X.get_mpz_t(), r);
  return true;
}

std::uint64_t bit_length(mpz_srcptr z) { return mpz_sgn(z) == 0 ? 0 : mpz_sizeinbase(z, 2); }

}  // namespace

std::optional<MpFloat> mpf_sin_cos(const MpFloat& x, std::uint64_t p, int which, const MpConstants& borrow) {
  if (p > 1024 || !x.is_finite() || x.is_zero()) return std::nullopt;
  const double f = mpfr_get_d(x.raw(), MPFR_RNDN);
  if (!(std::fabs(f) < 1e15)) return std::nullopt;
  const std::int64_t q = round_away(f / 1.5707963267948966);
  const bool wide = q >= (std::int64_t{1} << 20) || q <= -(std::int64_t{1} << 20);
  const std::uint64_t w0 = p + 64;
  mpz_class r;
  if (!reduce(r.get_mpz_t(), x, q, wide, w0, borrow)) return std::nullopt;
  std::uint64_t w = w0;
  const std::uint64_t L = bit_length(r.get_mpz_t());
  if (L + 24 < w0) {
    // Too few significant bits left: reduce again at a width that keeps them.
    const std::uint64_t U = p + 72 - L;
    if (U > 2048) return std::nullopt;
    const std::uint64_t w1 = (p + U + 127) / 64 * 64;
    if (!reduce(r.get_mpz_t(), x, q, wide, w1, borrow)) return std::nullopt;
    const std::uint64_t L1 = bit_length(r.get_mpz_t());
    if (L1 == 0 || L1 + 24 < w0) return std::nullopt;
    w = w1;
  }
  const unsigned j = ((static_cast<std::uint64_t>(q) & 3u) + static_cast<unsigned>(which)) & 3u;
  const bool cosine = (j & 1u) != 0;
  mpz_class sum;
  bool done = false;
  if (w < SMALL_WIDTH) {
    bool overflow = false;
    done = sin_cos_series_256(sum.get_mpz_t(), r.get_mpz_t(), static_cast<unsigned>(w), cosine, overflow);
    if (!done && !overflow) return std::nullopt;
  }
  if (!done && !sin_cos_series_mpz(sum.get_mpz_t(), r.get_mpz_t(), w, cosine)) return std::nullopt;
  auto res = mpf_from_fixed(sum.get_mpz_t(), w, 0, p);
  if (res && j >= 2) mpfr_neg(res->raw(), res->raw(), MPFR_RNDN);
  return res;
}

namespace {
MpFloat sin_or_cos(const MpFloat& x, std::uint64_t p, int which) {
  MpConstants borrow;
  if (auto r = mpf_sin_cos(x, p, which, borrow)) return std::move(*r);
  MpFloat r(p);
  (which == 0 ? mpfr_sin : mpfr_cos)(r.raw(), x.raw(), MPFR_RNDN);
  return r;
}
}  // namespace

MpFloat mpf_sin(const MpFloat& x, std::uint64_t p) { return sin_or_cos(x, p, 0); }
MpFloat mpf_cos(const MpFloat& x, std::uint64_t p) { return sin_or_cos(x, p, 1); }

// ---------------------------------------------------------------------------------------------
// pi and e

namespace {
std::uint64_t whole_words(std::uint64_t p) { return p == 0 ? 64 : (p + 63) / 64 * 64; }
}  // namespace

MpFloat mpf_pi(std::uint64_t p) {
  MpConstants borrow;
  MpFloat r(whole_words(p));
  mpfr_const_pi(r.raw(), MPFR_RNDN);
  return r;
}

MpFloat mpf_e(std::uint64_t p) {
  MpConstants borrow;
  MpFloat r(whole_words(p));
  mpfr_set_ui(r.raw(), 1, MPFR_RNDN);
  mpfr_exp(r.raw(), r.raw(), MPFR_RNDN);
  return r;
}
