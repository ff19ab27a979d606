/*
 * Turns MPFR numbers into scaled integers, sums Taylor series on them with GMP limb arithmetic,
 * and rounds the result back to MPFR once at the end. Each kernel runs the same path: reduce the
 * argument with a cached constant, sum the series until a term becomes zero, then convert back
 * with the sign or power of two that the reduction took out. A step that cannot deliver returns
 * false or none, and the public functions then use MPFR's own routine. The constants borrow must
 * be held throughout, because making a constant and the fallback both use MPFR's per-thread
 * caches.
 */
#include "pympf/kernels.h"

#include <cmath>
#include <algorithm>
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
  // The shift is the exponent plus the fraction bits. For 1.5 stored as 3 x 2^-1 and w = 4 it is
  // 3, giving 24 = 1.5 x 2^4. A negative shift drops low bits of the magnitude, so negative values
  // move towards zero.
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
  // Bit length plus shift is the exponent the result will have, so the range is checked before any
  // number is made. The conversion below is the single rounding to p bits.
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

// Looks for the pair (w, kind) in this thread's list and computes it on a miss. The unnamed borrow
// parameter only makes the caller show that it holds MPFR's caches, which the mpfr_const calls
// below fill.
bool mp_fixed_constant(mpz_ptr out, MpFixedKind kind, std::uint64_t w, const MpConstants&) {
  auto& list = fixed_constants();
  for (const FixedEntry& e : list) {
    if (e.w == w && e.kind == kind) {
      mpz_set(out, e.value.get_mpz_t());
      return true;
    }
  }
  // The bits beyond w absorb the later multiplication by k or q: an error of one unit here grows
  // to about |q| units and is then shifted down by 32 or 96 bits.
  const std::uint64_t bits = w + (kind == MpFixedKind::HalfPiWide ? 96 : 32);
  MpFloat c(bits);
  if (kind == MpFixedKind::Ln2) {
    mpfr_const_log2(c.raw(), MPFR_RNDN);
  } else {
    mpfr_const_pi(c.raw(), MPFR_RNDN);
  }
  mpz_class v;
  if (!mpf_to_fixed(v.get_mpz_t(), c, bits)) return false;
  // The list holds pi/2, so pi is halved by one shift while its scale stays at `bits` fraction
  // bits.
  if (kind != MpFixedKind::Ln2) mpz_fdiv_q_2exp(v.get_mpz_t(), v.get_mpz_t(), 1);
  if (list.size() >= 64) list.clear();
  // The copy for the caller must come before v is moved into the list.
  mpz_set(out, v.get_mpz_t());
  list.push_back(FixedEntry{w, kind, std::move(v)});
  return true;
}

// ---------------------------------------------------------------------------------------------
// Fixed-point series

namespace {

// Reaching this index makes a series give up, and its caller then falls back to MPFR.
constexpr int SERIES_CAP = 400;

// ---- the series over GMP's limb arithmetic ---------------------------------------------------
// A signed number is a magnitude (limbs, least significant first, no high zero limbs) and a sign.

struct Fix {
  // The storage is sized once and never grows; the operations check no bounds, so the
  // constructor's cap must cover the largest value held. Limbs at n and above are leftovers and
  // must not be read.
  std::vector<mp_limb_t> d;
  mp_size_t n = 0;
  bool neg = false;
  explicit Fix(std::size_t cap) : d(cap + 1, 0) {}
  bool is_zero() const { return n == 0; }
  void normalize() {
    while (n > 0 && d[static_cast<std::size_t>(n - 1)] == 0) --n;
    // Zero is never negative; the sign tests in the functions below rely on it.
    if (n == 0) neg = false;
  }
  // Sets the value 1.0 at w fraction bits. For w = 112 that is bit 48 of limb 1, with n = 2.
  void set_power_of_two(std::uint64_t w) {
    n = static_cast<mp_size_t>(w / 64 + 1);
    std::fill(d.begin(), d.begin() + n, 0);
    d[w / 64] = mp_limb_t{1} << (w % 64);
    neg = false;
  }
  void set(mpz_srcptr z) {
    n = static_cast<mp_size_t>(mpz_size(z));
    std::copy_n(mpz_limbs_read(z), n, d.begin());
    neg = mpz_sgn(z) < 0;
  }
  void get(mpz_ptr z) const {
    // At least one limb is requested even for zero; the signed count passed to mpz_limbs_finish
    // carries the sign.
    mp_limb_t* out = mpz_limbs_write(z, std::max<mp_size_t>(n, 1));
    std::copy_n(d.begin(), n, out);
    mpz_limbs_finish(z, neg ? -n : n);
  }
};

// out = floor(a x b / 2^w) with the product's sign; out must not alias a or b. `prod` is scratch.
void fix_mul_shift_floor(Fix& out, const Fix& a, const Fix& b, std::uint64_t w, std::vector<mp_limb_t>& prod) {
  out.neg = a.neg != b.neg;
  if (a.is_zero() || b.is_zero()) {
    out.n = 0;
    out.neg = false;
    return;
  }
  const mp_size_t pn = a.n + b.n;
  if (&a == &b) {
    mpn_sqr(prod.data(), a.d.data(), a.n);
  } else if (a.n >= b.n) {
    // mpn_mul wants the longer operand first, hence the two orders. The product fills a.n + b.n
    // limbs of prod, which the callers size as 2 x cap + 2.
    mpn_mul(prod.data(), a.d.data(), a.n, b.d.data(), b.n);
  } else {
    mpn_mul(prod.data(), b.d.data(), b.n, a.d.data(), a.n);
  }
  const auto ws = static_cast<mp_size_t>(w / 64);
  const unsigned bs = static_cast<unsigned>(w % 64);
  bool below = false;
  // Records whether a nonzero bit is lost in the whole limbs being dropped; the part-limb shift
  // below adds its own lost bits. Only a negative product needs to know.
  for (mp_size_t i = 0; i < ws && i < pn && !below; ++i) below = prod[static_cast<std::size_t>(i)] != 0;
  if (ws >= pn) {
    out.n = 0;
  } else {
    out.n = pn - ws;
    // mpn_rshift accepts shifts of 1 to 63 bits only, so a whole-limb shift is a plain copy.
    if (bs != 0) {
      below = (mpn_rshift(out.d.data(), prod.data() + ws, out.n, bs) != 0) || below;
    } else {
      std::copy_n(prod.begin() + ws, out.n, out.d.begin());
    }
  }
  // Towards minus infinity: a negative product with bits shifted out goes one further.
  if (out.neg && below) {
    // Flooring a negative value adds one to its magnitude: -5 shifted by one bit gives 2 with a
    // lost bit, so 3, meaning -3. If every bit was shifted out, the result is -1 rather than 0.
    if (out.n == 0) {
      out.d[0] = 1;
      out.n = 1;
    } else {
      mp_limb_t carry = mpn_add_1(out.d.data(), out.d.data(), out.n, 1);
      if (carry) out.d[static_cast<std::size_t>(out.n++)] = carry;
    }
  }
  const bool neg = out.neg;
  out.normalize();
  out.neg = neg && out.n != 0;
}

// The magnitude divided by d, truncated; the sign kept.
void fix_div_trunc(Fix& a, std::uint64_t d) {
  // Truncating here is what lets a series end: flooring can hold a negative term at -1 for good,
  // but -1 divided by 2 or more becomes 0.
  if (a.n == 0) return;
  mpn_divrem_1(a.d.data(), 0, a.d.data(), a.n, d);
  a.normalize();
}

// s += t.
void fix_add(Fix& s, const Fix& t) {
  if (t.is_zero()) return;
  if (s.is_zero()) {
    s.n = t.n;
    std::copy_n(t.d.begin(), t.n, s.d.begin());
    s.neg = t.neg;
    return;
  }
  if (s.neg == t.neg) {
    mp_limb_t carry = s.n >= t.n ? mpn_add(s.d.data(), s.d.data(), s.n, t.d.data(), t.n)
                                 : mpn_add(s.d.data(), t.d.data(), t.n, s.d.data(), s.n);
    s.n = std::max(s.n, t.n);
    if (carry) s.d[static_cast<std::size_t>(s.n++)] = carry;
    return;
  }
  // Opposite signs: the smaller magnitude is subtracted from the larger, whose sign wins.
  // Comparing limb counts first is valid only because both numbers are normalized.
  int c = s.n != t.n ? (s.n > t.n ? 1 : -1) : mpn_cmp(s.d.data(), t.d.data(), s.n);
  if (c >= 0) {
    mpn_sub(s.d.data(), s.d.data(), s.n, t.d.data(), t.n);
  } else {
    mpn_sub(s.d.data(), t.d.data(), t.n, s.d.data(), s.n);
    s.n = t.n;
    s.neg = t.neg;
  }
  s.normalize();
}

std::size_t limbs_for(std::uint64_t w, mpz_srcptr x) {
  // Room for 1.0 at w bits, which takes w / 64 + 1 limbs, plus a spare limb, or for x itself plus
  // one.
  return std::max<std::size_t>(w / 64 + 2, mpz_size(x) + 1);
}

// Computes e^(1024 s) at w bits, where s is the already divided argument. Each term is the
// previous one times s / i, so no factorial is formed, and the loop ends at the first term that
// becomes zero.
bool exp_series(mpz_ptr out, mpz_srcptr s_z, std::uint64_t w) {
  const std::size_t cap = limbs_for(w, s_z) + 1;
  Fix s(cap), sum(cap), term(cap), next(cap);
  std::vector<mp_limb_t> prod(2 * cap + 2);
  s.set(s_z);
  sum.set_power_of_two(w);
  term.set_power_of_two(w);
  for (unsigned long i = 1;; ++i) {
    if (i == SERIES_CAP) return false;
    fix_mul_shift_floor(next, term, s, w, prod);
    fix_div_trunc(next, i);
    std::swap(term, next);
    if (term.is_zero()) break;
    fix_add(sum, term);
  }
  // Ten squarings raise e^s to the power 2^10, undoing the shift by 10 bits in exp_fixed. The two
  // counts must stay equal.
  for (int k = 0; k < 10; ++k) {
    fix_mul_shift_floor(next, sum, sum, w, prod);
    std::swap(sum, next);
  }
  sum.get(out);
  return true;
}

// Sine (cosine = false) or cosine series of r/2^w at w bits; false when it gives up.
bool sin_cos_series(mpz_ptr out, mpz_srcptr r_z, std::uint64_t w, bool cosine) {
  const std::size_t cap = limbs_for(w, r_z) + 1;
  Fix r(cap), r2(cap), sum(cap), term(cap), next(cap);
  std::vector<mp_limb_t> prod(2 * cap + 2);
  r.set(r_z);
  // A square is never negative, so the alternating signs of the series come only from the flip in
  // the loop.
  fix_mul_shift_floor(r2, r, r, w, prod);
  if (cosine) {
    term.set_power_of_two(w);
  } else {
    term.set(r_z);
  }
  sum.set(r_z);
  if (cosine) sum.set_power_of_two(w);
  for (unsigned long n = 1;; ++n) {
    if (n == SERIES_CAP) return false;
    // The divisors are the two new factorial factors: 2, 12, 30 for cosine and 6, 20, 42 for sine.
    unsigned long div = cosine ? (2 * n - 1) * (2 * n) : (2 * n) * (2 * n + 1);
    fix_mul_shift_floor(next, term, r2, w, prod);
    fix_div_trunc(next, div);
    if (!next.is_zero()) next.neg = !next.neg;
    std::swap(term, next);
    if (term.is_zero()) break;
    fix_add(sum, term);
  }
  sum.get(out);
  return true;
}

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
  // k is the nearest count of ln 2 in x, so r stays within about ln 2 / 2. For x = 10, k = 14 and
  // r is about 0.2959; e^r is about 1.3444, and 1.3444 x 2^14 gives 22026 (k is applied as an
  // exponent in mpf_from_fixed).
  const std::int64_t k = round_away(f / 0.6931471805599453);
  if (!mp_fixed_constant(L.get_mpz_t(), MpFixedKind::Ln2, w, borrow)) return std::nullopt;
  // r = X - floor(L k / 2^32): x = k ln 2 + r / 2^w.
  mpz_mul_si(r.get_mpz_t(), L.get_mpz_t(), static_cast<long>(k));
  mpz_fdiv_q_2exp(r.get_mpz_t(), r.get_mpz_t(), 32);
  mpz_sub(r.get_mpz_t(), X.get_mpz_t(), r.get_mpz_t());
  // Dividing by 1024 makes the argument tiny, so few terms are needed. The 48 bits above p take up
  // the error that the squarings multiply.
  mpz_fdiv_q_2exp(s.get_mpz_t(), r.get_mpz_t(), 10);
  if (!exp_series(sum.get_mpz_t(), s.get_mpz_t(), w)) return std::nullopt;  // the series gave up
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
  // A new MpFloat holds NaN, so returning it unset is the NaN result.
  if (x.is_nan()) return MpFloat(p);
  if (x.is_inf()) return x.negative() ? MpFloat::zero(p) : MpFloat::inf(false, p);
  MpFloat r(p);
  mpfr_exp(r.raw(), x.raw(), MPFR_RNDN);
  return r;
}

// Takes the borrow itself, so code that already holds one must call mpf_exp_with; a nested borrow
// is fatal.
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

// mpz_sizeinbase reports 1 for zero, so zero needs its own case.
std::uint64_t bit_length(mpz_srcptr z) { return mpz_sgn(z) == 0 ? 0 : mpz_sizeinbase(z, 2); }

}  // namespace

std::optional<MpFloat> mpf_sin_cos(const MpFloat& x, std::uint64_t p, int which, const MpConstants& borrow) {
  if (p > 1024 || !x.is_finite() || x.is_zero()) return std::nullopt;
  const double f = mpfr_get_d(x.raw(), MPFR_RNDN);
  // Written as a negated comparison. The bound also keeps |q| below 2^50, well inside the 96 extra
  // bits of the wide constant.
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
    // Whole multiples of 64 let nearby values of U share one cached constant.
    const std::uint64_t w1 = (p + U + 127) / 64 * 64;
    if (!reduce(r.get_mpz_t(), x, q, wide, w1, borrow)) return std::nullopt;
    const std::uint64_t L1 = bit_length(r.get_mpz_t());
    if (L1 == 0 || L1 + 24 < w0) return std::nullopt;
    w = w1;
  }
  // j is the quadrant: 0 is sin r, 1 cos r, 2 -sin r and 3 -cos r. Casting a negative q to
  // unsigned keeps its value modulo 4, so q = -1 counts as 3.
  const unsigned j = ((static_cast<std::uint64_t>(q) & 3u) + static_cast<unsigned>(which)) & 3u;
  const bool cosine = (j & 1u) != 0;
  mpz_class sum;
  if (!sin_cos_series(sum.get_mpz_t(), r.get_mpz_t(), w, cosine)) return std::nullopt;
  auto res = mpf_from_fixed(sum.get_mpz_t(), w, 0, p);
  if (res && j >= 2) mpfr_neg(res->raw(), res->raw(), MPFR_RNDN);
  return res;
}

namespace {
MpFloat sin_or_cos(const MpFloat& x, std::uint64_t p, int which) {
  MpConstants borrow;
  // The borrow above covers both attempts, since MPFR's sine and cosine use the same caches.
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
// Rounds up to a multiple of 64, with 0 counted as one word: 53 gives 64 and 100 gives 128.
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
  // 1 is exact at this precision, so the exponential is the only rounding.
  mpfr_set_ui(r.raw(), 1, MPFR_RNDN);
  mpfr_exp(r.raw(), r.raw(), MPFR_RNDN);
  return r;
}
