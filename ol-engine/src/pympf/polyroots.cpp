/*
 * Finds the roots of a polynomial, coefficients given from the highest power down, by improving
 * all root estimates together (the Durand-Kerner method). The double and MPFR versions share a
 * plan: divide by the leading coefficient, start from powers of 0.4 + 0.9i, sweep until the
 * largest correction is below a tolerance, set negligible parts to zero, sort, and return the
 * list, paired with an error estimate on request. polyroots_mp screens and converts its input for
 * polyroots_core and returns nothing when the caller should use mpmath_polyroots. The double
 * version also polishes its roots with Newton steps.
 */
#include "pympf/polyroots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "py/arith.h"

namespace {

PyErr zero_polynomial() { return value_error("Input to polyroots must not be the zero polynomial"); }

// ---------------------------------------------------------------------------------------------
// Double precision

struct C {
  double re = 0.0, im = 0.0;
};

C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
C operator*(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
double modulus(C z) { return std::hypot(z.re, z.im); }
bool finite(C z) { return std::isfinite(z.re) && std::isfinite(z.im); }

// Smith's division; none for a zero divisor; (NaN, NaN) when the magnitudes do not compare.
std::optional<C> smith_div(C a, C b) {
  const double c = b.re, d = b.im;
  // Dividing by the larger part keeps the ratio at most 1 and avoids squaring c and d, which could
  // overflow. For 1 / 2i the second branch has s = 0 and t = 2, giving -0.5i.
  if (std::fabs(c) >= std::fabs(d)) {
    // With |c| >= |d|, a zero c means d is zero as well.
    if (c == 0.0) return std::nullopt;
    const double r = d / c, t = c + d * r;
    return C{(a.re + a.im * r) / t, (a.im - a.re * r) / t};
  }
  if (std::fabs(d) > std::fabs(c)) {
    const double s = c / d, t = c * s + d;
    return C{(a.re * s + a.im) / t, (a.im * s - a.re) / t};
  }
  return C{NAN, NAN};
}

// The largest of the values, NaN ones skipped, starting from `start`.
double max_skip_nan(double start, std::span<const double> xs) {
  double m = start;
  for (double x : xs)
    if (!std::isnan(x) && x > m) m = x;
  return m;
}

// Evaluates the polynomial with the highest power first. For 1, -3, 2 at z = 2 the steps are 1,
// -1, 0, so 2 is a root.
C horner(std::span<const C> b, C z) {
  C x{0.0, 0.0};
  for (const C& bk : b) x = x * z + bk;
  return x;
}

}  // namespace

PyResult mpmath_polyroots(std::span<const Value> coefficients, std::int64_t maxsteps, bool error) {
  std::vector<C> a;
  a.reserve(coefficients.size());
  for (const Value& v : coefficients) {
    if (v.is(ValueKind::Complex)) {
      a.push_back({v.complex_re(), v.complex_im()});
    } else {
      PY_TRY(d, value_to_f64(v));
      a.push_back({d, 0.0});
    }
  }
  if (a.empty()) return value_new_list({});
  // A zero leading coefficient cannot be divided out, so it is refused even if later ones are
  // nonzero. A single zero coefficient gives an empty list here, whereas polyroots_mp reports the
  // zero polynomial.
  if (a[0].re == 0.0 && a[0].im == 0.0) {
    if (a.size() == 1) return value_new_list({});
    return zero_polynomial();
  }
  if (a.size() == 1) return value_new_list({});
  const std::size_t n = a.size() - 1;
  std::vector<C> b(n + 1);
  for (std::size_t k = 0; k <= n; ++k) b[k] = *smith_div(a[k], a[0]);  // a[0] is not zero
  // The tolerance grows with the largest monic coefficient, and M is at least 1. For x^2 - 3x + 2,
  // M is 3 and tol 3e-15.
  double M = 1.0;
  for (const C& bk : b) {
    double m = modulus(bk);
    if (!std::isnan(m) && m > M) M = m;
  }
  const double tol = 1e-15 * M;
  std::vector<C> z(n);
  std::vector<double> e(n, 1.0);
  C power{1.0, 0.0};
  for (std::size_t k = 0; k < n; ++k) {
    // The starts 1, 0.4 + 0.9i, -0.65 + 0.72i and so on are distinct, so the differences divided
    // by below are not zero at the outset. They also leave the real axis: real starts with real
    // coefficients would stay on it and could not reach complex pairs.
    z[k] = power;
    power = power * C{0.4, 0.9};
  }
  // 4 x max(maxsteps, 50) sweeps, saturating for counts beyond 2^61.
  const std::int64_t steps = std::max<std::int64_t>(maxsteps, 50);
  const std::int64_t sweeps = steps > (INT64_MAX / 4) ? INT64_MAX : 4 * steps;
  for (std::int64_t sweep = 0; sweep < sweeps; ++sweep) {
    // NaN corrections are skipped, so they cannot keep the loop running; if every one is NaN the
    // maximum is 0 and the loop ends. The finiteness check further down then deals with such
    // roots.
    if (max_skip_nan(0.0, e) < tol) break;
    for (std::size_t i = 0; i < n; ++i) {
      const C p = z[i];
      // The correction is p(z_i) divided by the product of z_i - z_j, one factor at a time, using
      // the estimates already updated in this sweep. For x^2 - 3x + 2 the start 1 is a root and
      // stays; for the other, p(z) / (z - 1) = z - 2, so z becomes 2 in one sweep, up to rounding.
      C x = horner(b, p);
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        // When two estimates coincide the factor is zero, and it is left out rather than making x
        // infinite.
        if (auto q = smith_div(x, p - z[j])) x = *q;
      }
      z[i] = p - x;
      e[i] = modulus(x);
    }
  }
  // Three Newton steps per root.
  for (C& r : z) {
    for (int step = 0; step < 3; ++step) {
      C d{0.0, 0.0};
      for (std::size_t k = 0; k < n; ++k) {
        // Horner's rule on the derivative, whose coefficients are (n - k) b_k: 2 and -3 for x^2 -
        // 3x + 2.
        const double f = static_cast<double>(n - k);
        d = d * r + C{f * b[k].re, f * b[k].im};
      }
      // A zero derivative, as at a repeated root, gives no step, so the root stays as the sweeps
      // left it.
      if (d.re == 0.0 && d.im == 0.0) continue;
      auto s = smith_div(horner(b, r), d);
      // A step that is not finite is dropped, which keeps the last finite estimate.
      if (!s || !finite(*s)) break;
      r = r - *s;
    }
  }
  for (const C& r : z)
    if (!finite(r)) return unsupported_error("polyroots did not converge");
  for (C& r : z) {
    // The threshold is relative to the root's size but absolute below modulus 1. For 2 + 1e-12i it
    // is 2e-10, so the root becomes real and is returned as a float.
    const double m = modulus(r), t = 1e-10 * std::max(m, 1.0);
    if (m < 1e-14) {
      r = C{0.0, 0.0};
    } else if (std::fabs(r.im) < t) {
      r.im = 0.0;
    } else if (std::fabs(r.re) < t) {
      r.re = 0.0;
    }
  }
  // Increasing |im|, then increasing re with -0.0 before +0.0 (no NaN is left).
  std::stable_sort(z.begin(), z.end(), [](const C& x, const C& y) {
    // Conjugates with the same re compare equal here, so the stable sort leaves them in the order
    // they were found.
    const double ax = std::fabs(x.im), ay = std::fabs(y.im);
    if (ax != ay) return ax < ay;
    if (x.re != y.re) return x.re < y.re;
    return std::signbit(x.re) && !std::signbit(y.re);
  });
  std::vector<Value> roots;
  roots.reserve(n);
  for (const C& r : z) roots.push_back(r.im == 0.0 ? value_float(r.re) : value_complex(r.re, r.im));
  Value list = value_new_list(std::move(roots));
  if (!error) return list;
  // The estimate is the largest correction of each root's last sweep, before the Newton steps, and
  // at least 2^-52.
  return value_new_tuple({list, value_float(max_skip_nan(0x1p-52, e))});
}

// ---------------------------------------------------------------------------------------------
// Multi-precision

PyRes<MpComplex> mpf_complex_div(const MpComplex& a, const MpComplex& b, std::uint64_t q) {
  // Computes (ac + bd)/(c^2 + d^2) and (bc - ad)/(c^2 + d^2) for (a + bi)/(c + di). Each sum of
  // two products is rounded once, with 10 bits to spare, before the divisions round to q bits. The
  // result is a new number, so callers may assign it over an operand.
  MpFloat den(q + 10), re(q + 10), im(q + 10);
  mpfr_fmma(den.raw(), b.re.raw(), b.re.raw(), b.im.raw(), b.im.raw(), MPFR_RNDZ);
  if (den.is_finite() && den.is_zero()) return zero_division_error();
  mpfr_fmma(re.raw(), a.re.raw(), b.re.raw(), a.im.raw(), b.im.raw(), MPFR_RNDZ);
  mpfr_fmms(im.raw(), a.im.raw(), b.re.raw(), a.re.raw(), b.im.raw(), MPFR_RNDZ);
  MpComplex r{MpFloat(q), MpFloat(q)};
  mpfr_div(r.re.raw(), re.raw(), den.raw(), MPFR_RNDN);
  mpfr_div(r.im.raw(), im.raw(), den.raw(), MPFR_RNDN);
  return r;
}

MpFloat mpf_complex_abs(const MpComplex& z, std::uint64_t q) {
  auto magnitude = [q](const MpFloat& x) {
    MpFloat r(q);
    mpfr_abs(r.raw(), x.raw(), MPFR_RNDN);
    return r;
  };
  // With one part zero the modulus is the other part's absolute value, which needs no squaring or
  // root.
  if (z.im.is_finite() && z.im.is_zero()) return magnitude(z.re);
  if (z.re.is_finite() && z.re.is_zero()) return magnitude(z.im);
  MpFloat s(q + 4), r(q);
  mpfr_fmma(s.raw(), z.re.raw(), z.re.raw(), z.im.raw(), z.im.raw(), MPFR_RNDZ);
  mpfr_sqrt(r.raw(), s.raw(), MPFR_RNDN);
  return r;
}

namespace {

// `complex` records the kind of the input value, not whether its imaginary part is nonzero. Real
// coefficients carry an exact zero there and skip its division.
struct Coefficient {
  MpComplex c;
  bool complex;
};

bool mp_less(const MpFloat& a, const MpFloat& b) { return mpfr_less_p(a.raw(), b.raw()) != 0; }

// |x| < eps.
bool below(const MpFloat& x, const MpFloat& eps) { return !x.is_nan() && mpfr_cmpabs(x.raw(), eps.raw()) < 0; }

// The largest step: the first value, replaced only by a strictly greater one (NaN never is).
const MpFloat& largest(const std::vector<MpFloat>& e) {
  // The list must not be empty. A NaN in first place stays the answer, since nothing compares
  // greater, and so prevents convergence from being declared.
  const MpFloat* m = &e[0];
  for (const MpFloat& x : e)
    if (mp_less(*m, x)) m = &x;
  return *m;
}

MpFloat at(const MpFloat& x, mpfr_prec_t w, int (*op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t),
           const MpFloat& y) {
  MpFloat r(static_cast<std::uint64_t>(w));
  op(r.raw(), x.raw(), y.raw(), MPFR_RNDN);
  return r;
}

// `real` is fixed when negligible parts are cleared and later decides whether the root is returned
// as a real number or as a Complex.
struct Root {
  MpComplex z;
  bool real;
};

// Increasing |im|, then increasing re; numbers that do not compare count as equal. Insertion
// keeps equal keys in their order (a sort that needs a strict weak order cannot take NaN).
void sort_roots(std::vector<Root>& roots) {
  auto before = [](const Root& x, const Root& y) {
    MpFloat ax = mpf_abs(x.z.im), ay = mpf_abs(y.z.im);
    if (mp_less(ax, ay)) return true;
    if (mpfr_equal_p(ax.raw(), ay.raw()) || mpfr_unordered_p(ax.raw(), ay.raw())) return mp_less(x.z.re, y.z.re);
    return false;
  };
  for (std::size_t i = 1; i < roots.size(); ++i) {
    Root r = std::move(roots[i]);
    std::size_t j = i;
    while (j > 0 && before(r, roots[j - 1])) {
      roots[j] = std::move(roots[j - 1]);
      --j;
    }
    roots[j] = std::move(r);
  }
}

// Expects at least two coefficients. p is the precision of the answer and sets the tolerance,
// while w is the larger precision the sweeps run at.
PyResult polyroots_core(std::uint64_t p, std::vector<Coefficient>& a, std::uint64_t w, std::uint64_t maxsteps,
                        bool error) {
  const std::size_t n = a.size() - 1;
  const mpfr_prec_t wp = mp_prec(w);
  MpFloat eps(64);
  // The tolerance is 2^(1 - p), for example 2^-99 at 100 bits. Unlike the double version's, it
  // does not scale with the coefficients.
  mpfr_set_ui_2exp(eps.raw(), 1, static_cast<mpfr_exp_t>(1) - static_cast<mpfr_exp_t>(p), MPFR_RNDN);
  // Monic form.
  std::vector<MpComplex> b;
  b.reserve(n + 1);
  const Coefficient& lead = a[0];
  // A leading 1 lets the coefficients be copied without another rounding. NaN must be excluded
  // first, because mpfr_cmp_ui returns 0 for it, which would read as equal to 1.
  if (!lead.c.re.is_nan() && mpfr_cmp_ui(lead.c.re.raw(), 1) == 0 && lead.c.im.is_zero()) {
    for (auto& c : a) b.push_back(c.c);
  } else if (lead.complex) {
    for (auto& c : a) {
      PY_TRY(q, mpf_complex_div(c.c, lead.c, w));
      b.push_back(std::move(q));
    }
  } else {
    if (lead.c.re.is_zero()) return zero_division_error();
    for (auto& c : a) {
      MpComplex q{at(c.c.re, wp, mpfr_div, lead.c.re), MpFloat::zero(64)};
      if (c.complex) q.im = at(c.c.im, wp, mpfr_div, lead.c.re);
      b.push_back(std::move(q));
    }
  }
  // Start at (0.4 + 0.9i)^k in double precision.
  std::vector<MpComplex> z;
  std::vector<MpFloat> e;
  z.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    PY_TRY(s, complex_pow(Complex2{0.4, 0.9}, Complex2{static_cast<double>(k), 0.0}));
    z.push_back({MpFloat::from_f64(s.re, 64), MpFloat::from_f64(s.im, 64)});
    e.push_back(MpFloat::from_i64(1, 64));
  }
  // Scratch numbers at w bits, reused through the sweeps instead of being allocated for each
  // operation.
  MpComplex x{MpFloat(w), MpFloat(w)}, t{MpFloat(w), MpFloat(w)}, d{MpFloat(w), MpFloat(w)};
  for (std::uint64_t sweep = 0; sweep < maxsteps; ++sweep) {
    // The steps start at 1, above eps at the precisions used here, so the first sweep runs unless
    // maxsteps is 0; in that case the check after the loop reports no convergence.
    if (mp_less(largest(e), eps)) break;
    for (std::size_t i = 0; i < n; ++i) {
      const MpComplex u = z[i];
      mpfr_set(x.re.raw(), b[0].re.raw(), MPFR_RNDN);
      mpfr_set(x.im.raw(), b[0].im.raw(), MPFR_RNDN);
      for (std::size_t k = 1; k <= n; ++k) {
        // x = x u + b_k: the part products exact, each part rounded once, then b_k added.
        mpfr_fmms(t.re.raw(), x.re.raw(), u.re.raw(), x.im.raw(), u.im.raw(), MPFR_RNDN);
        // Both parts go to t first, because this product still needs the old real part of x.
        mpfr_fmma(t.im.raw(), x.re.raw(), u.im.raw(), x.im.raw(), u.re.raw(), MPFR_RNDN);
        mpfr_add(x.re.raw(), t.re.raw(), b[k].re.raw(), MPFR_RNDN);
        mpfr_add(x.im.raw(), t.im.raw(), b[k].im.raw(), MPFR_RNDN);
      }
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i) continue;
        mpfr_sub(d.re.raw(), u.re.raw(), z[j].re.raw(), MPFR_RNDN);
        mpfr_sub(d.im.raw(), u.im.raw(), z[j].im.raw(), MPFR_RNDN);
        auto q = mpf_complex_div(x, d, w);
        // A failed division means two estimates coincide; as in the double version, that factor is
        // left out.
        if (q.ok()) x = std::move(q).value();
      }
      z[i] = MpComplex{at(u.re, wp, mpfr_sub, x.re), at(u.im, wp, mpfr_sub, x.im)};
      e[i] = mpf_complex_abs(x, w);
    }
  }
  // Checked again after the loop, because the loop also ends when the sweeps run out, and the last
  // permitted one may have converged.
  const MpFloat E = largest(e);
  // A NaN estimate is no convergence either.
  if (!mp_less(E, eps)) return py_err(PyErrKind::Other, "NoConvergence");
  std::vector<Root> roots;
  roots.reserve(n);
  for (MpComplex& r : z) {
    MpFloat m = mpf_complex_abs(r, w);
    if (mp_less(m, eps)) {
      roots.push_back({{MpFloat::zero(64), MpFloat::zero(64)}, true});
    } else if (below(r.im, eps)) {
      roots.push_back({{std::move(r.re), MpFloat::zero(64)}, true});
    } else if (below(r.re, eps)) {
      roots.push_back({{MpFloat::zero(64), std::move(r.im)}, false});
    } else {
      roots.push_back({std::move(r), false});
    }
  }
  sort_roots(roots);
  std::vector<Value> values;
  values.reserve(n);
  for (Root& r : roots) {
    if (r.real) {
      values.push_back(mpf_finish(mpf_round(std::move(r.z.re), p)));
    } else {
      // A Complex value holds doubles, so non-real roots come back in double precision whatever p
      // is, while real roots keep p bits.
      values.push_back(value_complex(mpf_to_f64(mpf_round(std::move(r.z.re), p)), mpf_to_f64(mpf_round(std::move(r.z.im), p))));
    }
  }
  Value list = value_new_list(std::move(values));
  if (!error) return list;
  // The estimate E, raised to eps (after the verdict E is below eps, so this is eps).
  MpFloat err = mp_less(E, eps) ? eps : E;
  return value_new_tuple({list, mpf_finish(mpf_round(std::move(err), p))});
}

}  // namespace

// An empty result tells the caller to use the double version; an error inside the result is final.
std::optional<PyResult> polyroots_mp(std::span<const Value> coefficients, std::uint64_t maxsteps,
                                     std::uint64_t extraprec, bool error) {
  const std::uint64_t p = working_precision();
  // The last test keeps p + extraprec from wrapping around.
  if (extraprec > 4096 || maxsteps > 100000 || p > UINT64_MAX - extraprec) return std::nullopt;
  if (coefficients.empty()) return PyResult(zero_polynomial());
  std::vector<Coefficient> a;
  a.reserve(coefficients.size());
  for (const Value& v : coefficients) {
    if (v.is(ValueKind::Complex)) {
      a.push_back({{MpFloat::from_f64(v.complex_re(), 64), MpFloat::from_f64(v.complex_im(), 64)}, true});
      continue;
    }
    switch (v.kind()) {
      case ValueKind::Bool:
      case ValueKind::SmallInt:
      case ValueKind::BigInt:
      case ValueKind::Float:
      case ValueKind::Fraction:
      // Each kind listed here is one value_to_bigfloat converts, so the dereference always finds a
      // number. Other kinds go back to the double version, whose own conversion accepts or refuses
      // them.
      case ValueKind::Mpf: a.push_back({{*value_to_bigfloat(v), MpFloat::zero(64)}, false}); break;
      default: return std::nullopt;
    }
  }
  if (a.size() == 1) {
    if (a[0].c.re.is_zero() && a[0].c.im.is_zero()) return PyResult(zero_polynomial());
    return PyResult(value_new_list({}));
  }
  // Tested after the constant case, so a single coefficient is answered at any precision; longer
  // inputs above 1000 bits go to the double version.
  if (p > 1000) return std::nullopt;
  return polyroots_core(p, a, p + extraprec, maxsteps, error);
}
