// exp, sine and cosine of multi-precision numbers by fixed-point Taylor series on GMP limbs (up
// to 1024 bits), pi and e, and the two per-thread caches they share: MpConstants (MPFR's own
// per-thread constant caches behind a borrow guard) and MpFixedConstants (fixed-point ln 2 and
// pi/2 by bit count).
#pragma once
#include <gmp.h>

#include <cstdint>
#include <optional>

#include "pympf/mpf.h"

// An exclusive borrow of the thread's constants (MPFR's caches of pi, ln 2 ... that its exp,
// sin, log, pow and decimal reading use). Held for the whole of one operation that needs them;
// a second borrow while one is active, or a borrow after the thread's locals are being
// destroyed, is a defect: fatal "mpmath constants". At thread exit MPFR's caches are freed.
class MpConstants {
 public:
  MpConstants();
  MpConstants(const MpConstants&) = delete;
  MpConstants& operator=(const MpConstants&) = delete;
  ~MpConstants();
};

// e^x rounded to p bits, ties to even. Up to 1024 bits and |x| < 1e6 by its own fixed-point
// series at p + 48 bits (reduction by ln 2 and 2^10, ten squarings); otherwise MPFR's exp
// (NaN, +inf kept, -inf gives 0, overflow the infinity).
MpFloat mpf_exp(const MpFloat& x, std::uint64_t p);
// sin x and cos x rounded to p bits, ties to even: the fixed-point kernel when it applies, else
// MPFR's sin and cos.
MpFloat mpf_sin(const MpFloat& x, std::uint64_t p);
MpFloat mpf_cos(const MpFloat& x, std::uint64_t p);
// pi and e rounded to p bits counted up to whole 64-bit words, ties to even.
MpFloat mpf_pi(std::uint64_t p);
MpFloat mpf_e(std::uint64_t p);

// The fixed-point kernel for sine (which = 0) or cosine (which = 1): none when it does not apply
// (p > 1024, x zero or not finite, |x| >= 1e15, a reduced argument too close to a multiple of
// pi/2). The caller holds the constants borrow.
std::optional<MpFloat> mpf_sin_cos(const MpFloat& x, std::uint64_t p, int which, const MpConstants& borrow);
// e^x with the borrow held by the caller.
MpFloat mpf_exp_with(const MpFloat& x, std::uint64_t p, const MpConstants& borrow);

// Fixed-point values: a real v at w bits is the integer v x 2^w.
// trunc(x x 2^w) with x's sign; 0 for zero; false (out untouched) for NaN and the infinities.
bool mpf_to_fixed(mpz_ptr out, const MpFloat& x, std::uint64_t w);
// V x 2^(k - w) rounded to p bits, ties to even (V = 0 gives zero); none when the binary
// exponent of the result exceeds 2^28 in magnitude.
std::optional<MpFloat> mpf_from_fixed(mpz_srcptr v, std::uint64_t w, std::int64_t k, std::uint64_t p);

// MpFixedConstants: kind 0 ln 2 at w + 32 bits, kind 1 pi/2 at w + 32 bits, kind 2 pi/2 at
// w + 96 bits, cached per (kind, w); at most 64 entries (the list is emptied before a 65th is
// added). Copies the constant into out; false when it cannot be made.
enum class MpFixedKind : std::uint8_t { Ln2 = 0, HalfPi = 1, HalfPiWide = 2 };
bool mp_fixed_constant(mpz_ptr out, MpFixedKind kind, std::uint64_t w, const MpConstants& borrow);
// Entries held by this thread's MpFixedConstants.
std::size_t mp_fixed_constant_count();
