// All complex roots of a polynomial by the Durand-Kerner (Weierstrass) iteration from the
// starting points (0.4 + 0.9i)^k: in double precision, and with multi-precision numbers at the
// working precision plus extra bits. Coefficients are highest power first.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "pympf/mpf.h"

// The double-precision routine: at most 4 max(maxsteps, 50) sweeps, three Newton polishes per
// root, cleanup of tiny parts, real roots (floats) first in increasing order, then complex ones
// by increasing |im|. With `error` and degree 1 or more, the tuple (roots, error estimate).
PyResult mpmath_polyroots(std::span<const Value> coefficients, std::int64_t maxsteps, bool error);

// The multi-precision routine at w = p + extraprec bits; real roots as mpf values. Declines
// (none) above 4096 extra bits, 100000 sweeps or 1000 bits of working precision (degree 1 or
// more), and for coefficients that are not real or complex numbers.
std::optional<PyResult> polyroots_mp(std::span<const Value> coefficients, std::uint64_t maxsteps,
                                     std::uint64_t extraprec, bool error);

// A pair of multi-precision numbers.
struct MpComplex {
  MpFloat re, im;
};
// a / b at q bits: exact products, the sums at q + 10 bits towards zero, the quotients ties to
// even; ZeroDivision when b is zero.
PyRes<MpComplex> mpf_complex_div(const MpComplex& a, const MpComplex& b, std::uint64_t q);
// |z| at q bits: a part that is a finite zero gives the other's magnitude; otherwise the exact
// squares summed at q + 4 bits towards zero and the square root ties to even.
MpFloat mpf_complex_abs(const MpComplex& z, std::uint64_t q);
