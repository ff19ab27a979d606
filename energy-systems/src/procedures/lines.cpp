/*
 * Solves three-phase line and per-unit problems, with each formula written once as a template over
 * a lane L, so the same steps run on plain doubles or on runtime values. The medium and long lines
 * reduce to ABCD constants that feed one shared two-port solution, while the short line works
 * directly from its series impedance. The line compute functions try the double lane when their
 * arguments qualify and repeat the work in the boxed lane if lane_run gives no result; an error
 * raised inside the lane is final. The typed functions have no boxed fallback and answer nullopt
 * for arguments they cannot take. Each kernel returns its results by position, so an array and its
 * list of output names must change together.
 */
#include "procedures/lines.h"

#include <array>
#include <utility>

#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/cmath.h"
#include "py/methods.h"
#include "py/runtime.h"
#include "pympf/mpmath.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Load current and the two-port line solution

// The receiving-end load as seen by the line: the power-factor angle phi (positive lagging),
// the line current's magnitude and its phasor, lagging the reference phase voltage by phi; in
// either lane (kernel.h).
template <class L>
struct LoadCurrentOf {
  LaneNum<L> phi, magnitude;
  typename L::Cplx phasor;
};

template <class L>
PyRes<LoadCurrentOf<L>> load_current(L& l, const LaneNum<L>& V, const LaneNum<L>& P, const LaneNum<L>& pf,
                                     bool leading) {
  // The angle comes before the division by pf, so an error that lane_pf_angle reports for pf is
  // the one the caller sees.
  PY_TRY(phi, lane_pf_angle(l, pf, leading));
  PY_TRY(sqrt3, l.number(sqrt3_get()));
  PY_TRY(sqrt3_V, l.mul(sqrt3, V));
  PY_TRY(denominator, l.mul(sqrt3_V, pf));
  PY_TRY(magnitude, l.div(P, denominator));
  PY_TRY(neg_phi, l.neg(phi));
  PY_TRY(phasor, l.rect(magnitude, neg_phi));
  return LoadCurrentOf<L>{std::move(phi), std::move(magnitude), std::move(phasor)};
}

// degrees(phase(z)).
template <class L>
PyRes<LaneNum<L>> angle_deg_in(L& l, const typename L::Cplx& z) {
  PY_TRY(phase, l.phase(z));
  return l.degrees(phase);
}

// 100 (x - ref) / ref, the voltage regulation in percent.
template <class L>
PyRes<LaneNum<L>> percent_above_in(L& l, const LaneNum<L>& x, const LaneNum<L>& ref) {
  // The factor 100 goes in before the division; moving it changes the floating-point rounding.
  // With x = 110 and ref = 100 this is 100 * 10 / 100 = 10, and the result is negative when x lies
  // below ref.
  PY_TRY(rise, l.sub(x, ref));
  PY_TRY(rise100, l.mul(l.i(100), rise));
  return l.div(rise100, ref);
}

// 100 part / whole, the efficiency in percent.
template <class L>
PyRes<LaneNum<L>> percent_of_in(L& l, const LaneNum<L>& part, const LaneNum<L>& whole) {
  PY_TRY(part100, l.mul(l.i(100), part));
  return l.div(part100, whole);
}

// hypot(z.real, z.imag), in either lane.
template <class L>
PyRes<LaneNum<L>> modulus_in(L& l, const typename L::Cplx& z) {
  PY_TRY(re, l.re(z));
  PY_TRY(im, l.im(z));
  return l.hypot(re, im);
}

// a * x + b * y, the two products first, in either lane.
template <class L, class X, class Y>
auto two_port_row_in(L& l, const typename L::Cplx& a, const X& x, const typename L::Cplx& b, const Y& y)
    -> decltype(l.add(l.mul(a, x).value(), l.mul(b, y).value())) {
  PY_TRY(ax, l.mul(a, x));
  PY_TRY(by, l.mul(b, y));
  return l.add(ax, by);
}

// The order must match the array that line_solution_in returns, because the keys are paired with
// the values by position.
inline constexpr std::array<std::string_view, 11> LINE_SOLUTION_OUTPUTS = {
    "Vs", "delta_deg", "Is", "Ps", "losses", "regulation_pct", "efficiency_pct", "A_mag", "A_angle_deg", "B_mag",
    "B_angle_deg"};
// The long line's: the line solution's, then its propagation figures.
inline constexpr std::array<std::string_view, 15> LONG_LINE_OUTPUTS = {
    "Vs",    "delta_deg",   "Is",          "Ps",     "losses",       "regulation_pct", "efficiency_pct", "A_mag",
    "A_angle_deg", "B_mag", "B_angle_deg", "Zc_mag", "Zc_angle_deg", "alpha_l",        "beta_l"};

// The sending end of a line given by its ABCD constants, from the receiving-end voltage and
// load: the eleven outputs of the medium and long lines, in their order; in either lane.
template <class L>
PyRes<std::array<LaneNum<L>, 11>> line_solution_in(L& l, const typename L::Cplx& A, const typename L::Cplx& B,
                                                   const typename L::Cplx& C, const typename L::Cplx& D,
                                                   const LaneNum<L>& Vr, const LaneNum<L>& P, const LaneNum<L>& pf,
                                                   bool leading, const LaneNum<L>& R) {
  // The receiving-end phase voltage is the real reference, so the phasors below are measured from
  // it. V and P are line voltage and total power, hence the division by sqrt(3) here and the
  // factor 3 in the complex power.
  PY_TRY(load, load_current(l, Vr, P, pf, leading));
  const auto& Ir = load.phasor;
  PY_TRY(sqrt3, l.number(sqrt3_get()));
  PY_TRY(Vr_ph, l.div(Vr, sqrt3));
  PY_TRY(Vs_ph, two_port_row_in(l, A, Vr_ph, B, Ir));
  PY_TRY(Is, two_port_row_in(l, C, Vr_ph, D, Ir));
  PY_TRY(three_Vs, l.mul(l.i(3), Vs_ph));
  // Conjugating the current makes the real part of the product the active power, since the angle
  // that counts is the one between voltage and current.
  PY_TRY(Is_conj, l.conjugate(Is));
  PY_TRY(Ss, l.mul(three_Vs, Is_conj));
  PY_TRY(Vs_ph_mag, modulus_in(l, Vs_ph));
  PY_TRY(Vs, l.mul(sqrt3, Vs_ph_mag));
  // Without series resistance the line loses nothing: the sending-end power is the load itself,
  // free of the complex power's rounding noise.
  LaneNum<L> Ps = P;
  // The test is on R itself, not on a small computed loss. With R = 0, Ps stays P, so losses
  // become P - P = 0 instead of a tiny residue of either sign.
  if (!l.eq(R, l.i(0))) {
    PY_TRY(re, l.re(Ss));
    Ps = std::move(re);
  }

  PY_TRY(delta_deg, angle_deg_in(l, Vs_ph));
  PY_TRY(Is_mag, modulus_in(l, Is));
  PY_TRY(losses, l.sub(Ps, P));
  // Regulation compares against the no-load receiving voltage: with Ir = 0 the two-port row gives
  // Vs = A Vr, so the open end sits at Vs / |A|. For Vs = 107.8, |A| = 0.98 and Vr = 100 that is
  // 110, a regulation of 10 percent. With shunt admittance, comparing Vs with Vr directly would
  // give a different figure.
  PY_TRY(A_mag_r, modulus_in(l, A));
  PY_TRY(Vs_A, l.div(Vs, A_mag_r));
  PY_TRY(regulation, percent_above_in(l, Vs_A, Vr));
  PY_TRY(efficiency, percent_of_in(l, P, Ps));
  PY_TRY(A_mag, modulus_in(l, A));
  PY_TRY(A_angle, angle_deg_in(l, A));
  PY_TRY(B_mag, modulus_in(l, B));
  PY_TRY(B_angle, angle_deg_in(l, B));
  return std::array<LaneNum<L>, 11>{Vs,         delta_deg, Is_mag, Ps,    losses, regulation,
                                    efficiency, A_mag,     A_angle, B_mag, B_angle};
}

// The checks of the medium and long lines, in their order, in either lane.
template <class L>
PyStatus shunt_checks_in(L& l, const LaneNum<L>& Vr, const LaneNum<L>& P, const LaneNum<L>& R, const LaneNum<L>& X,
                         const LaneNum<L>& B) {
  // The first check that fails decides the error, so the order of these checks is visible to
  // callers.
  const LaneNum<L> load[] = {Vr, P};
  PROC_CHECK(l.require_positive("the receiving-end voltage and the load power", load));
  const LaneNum<L> series[] = {R, X};
  PROC_CHECK(l.require_nonnegative("the line resistance and reactance", series));
  PROC_CHECK(l.require_positive("the shunt susceptance", B));
  // R and X are known to be non-negative here, so their sum is zero only when both are. One of
  // them may be zero: R = 0 with X = 0.4 passes.
  PY_TRY(RX, l.add(R, X));
  PY_TRY(nonzero, l.lt(l.i(0), RX));
  return proc_require(nonzero, "the series impedance must not be zero");
}

// Runs the shared checks on runtime values for the long line, whose constants are computed before
// any lane is chosen. The constants divide by Y and by Zc, so a zero susceptance or a zero series
// impedance has to be turned away first.
PyStatus shunt_line_checks(const Value& Vr, const Value& P, const Value& R, const Value& X, const Value& B) {
  BoxedLane l;
  return shunt_checks_in(l, Vr, P, R, X, B);
}

// The medium line (nominal pi): A = D = 1 + ZY/2, B = Z, C = Y (1 + ZY/4); in either lane.
template <class L>
PyRes<std::array<LaneNum<L>, 11>> medium_line(L& l, const LaneNum<L>& Vr, const LaneNum<L>& P, const LaneNum<L>& pf,
                                              const LaneNum<L>& R, const LaneNum<L>& X, const LaneNum<L>& B,
                                              bool leading) {
  PROC_CHECK(shunt_checks_in(l, Vr, P, R, X, B));
  PY_TRY(Z, l.make_complex(R, X));
  // The shunt branch is a pure susceptance with no conductance. For R = 10, X = 100 and B = 0.001,
  // ZY = -0.1 + 0.01j, which gives A = 0.95 + 0.005j and C = -0.0000025 + 0.000975j.
  PY_TRY(Y, l.make_complex(l.f(0.0), B));
  PY_TRY(ZY, l.mul(Z, Y));
  PY_TRY(ZY_2, l.div(ZY, l.i(2)));
  PY_TRY(A, l.add(l.i(1), ZY_2));
  PY_TRY(ZY_again, l.mul(Z, Y));
  PY_TRY(ZY_4, l.div(ZY_again, l.i(4)));
  PY_TRY(one_ZY_4, l.add(l.i(1), ZY_4));
  PY_TRY(C, l.mul(Y, one_ZY_4));
  // Z serves as B, and A is passed a second time as D because the pi circuit is symmetric. The
  // constants satisfy A D - B C = 1 apart from rounding, a useful check when changing these
  // formulas.
  return line_solution_in(l, A, Z, C, A, Vr, P, pf, leading, R);
}

// Brings an mpmath number back to a runtime complex, which holds double-precision parts; digits
// beyond that are dropped here.
PyResult complex_of(const Value& z) {
  const Value one[] = {z};
  return builtin_complex(one);
}

PyResult mp1(const char* name, const Value& x) {
  const Value one[] = {x};
  return mpmath_call(name, one, {});
}

// The principal square root, turned to the root whose real part is not negative.
PyResult root_with_nonnegative_real(const Value& x) {
  // The test is strict, so a purely imaginary root is returned as it is. For a lossless line with
  // X = 100 and B = 0.001, ZY is -0.1 and the root is about 0.3162j with real part 0.
  PY_TRY(root, mp1("sqrt", x));
  PY_TRY(re, attr_real(root));
  PY_TRY(negative, value_lt(re, value_int(0)));
  if (negative) return value_neg(root);
  return root;
}

// Holds complex numbers already rounded to the runtime's precision. D has no field because it
// equals A.
struct LongLineConstants {
  Value gamma_l, Zc, A, B, C;
};

// The distributed line's constants, computed at a working precision of 30 digits that the scope
// puts back on every way out.
PyRes<LongLineConstants> long_line_constants(const Value& R, const Value& X, const Value& B_shunt) {
  PrecisionScope scope;
  // The precision must be set before the first mpmath value is built, since the products,
  // quotients and roots below are rounded to the precision in force when they run.
  PROC_CHECK(scope.set("workdps", value_int(30)));
  const Value z_parts[] = {R, X};
  PY_TRY(Z, mpmath_call("mpc", z_parts, {}));
  const Value y_parts[] = {value_int(0), B_shunt};
  PY_TRY(Y, mpmath_call("mpc", y_parts, {}));
  PY_TRY(ZY, value_mul(Z, Y));
  PY_TRY(gamma_root, root_with_nonnegative_real(ZY));
  PY_TRY(Z_Y, value_truediv(Z, Y));
  PY_TRY(Zc_root, root_with_nonnegative_real(Z_Y));
  // gamma_l and Zc are rounded to runtime complex before the hyperbolic functions use them. A, B
  // and C therefore follow from the same gamma_l and Zc that the caller gets as outputs;
  // converting later would change their last digits.
  PY_TRY(gamma_l, complex_of(gamma_root));
  PY_TRY(Zc, complex_of(Zc_root));
  PY_TRY(cosh_gl, mp1("cosh", gamma_l));
  PY_TRY(A, complex_of(cosh_gl));
  PY_TRY(sinh_gl, mp1("sinh", gamma_l));
  PY_TRY(Zc_sinh, value_mul(Zc, sinh_gl));
  PY_TRY(B, complex_of(Zc_sinh));
  PY_TRY(sinh_gl2, mp1("sinh", gamma_l));
  // The division by Zc needs a nonzero series impedance, which shunt_line_checks has established
  // before this function is called.
  PY_TRY(sinh_Zc, value_truediv(sinh_gl2, Zc));
  PY_TRY(C, complex_of(sinh_Zc));
  return LongLineConstants{std::move(gamma_l), std::move(Zc), std::move(A), std::move(B), std::move(C)};
}

// The long line's sending end from its constants (complex numbers of the runtime) in either lane:
// the eleven outputs of the line solution, then Zc_mag, Zc_angle_deg, alpha_l and beta_l.
template <class L>
PyRes<std::array<LaneNum<L>, 15>> long_line_solution(L& l, const LongLineConstants& k, const LaneNum<L>& Vr,
                                                     const LaneNum<L>& P, const LaneNum<L>& pf, bool leading,
                                                     const LaneNum<L>& R) {
  // Each constant is converted into the lane's own complex type. This function makes no checks of
  // its own, so the caller must already have run shunt_line_checks.
  PY_TRY(A, l.complex_number(k.A));
  PY_TRY(B, l.complex_number(k.B));
  PY_TRY(C, l.complex_number(k.C));
  PY_TRY(v, line_solution_in(l, A, B, C, A, Vr, P, pf, leading, R));
  PY_TRY(Zc, l.complex_number(k.Zc));
  PY_TRY(gamma_l, l.complex_number(k.gamma_l));
  PY_TRY(Zc_mag, l.abs(Zc));
  PY_TRY(Zc_angle, angle_deg_in(l, Zc));
  // gamma_l covers the whole line, not a unit length: its real part is the total attenuation in
  // nepers and its imaginary part the total phase shift in radians. The attenuation is 0 for a
  // line without resistance.
  PY_TRY(alpha_l, l.re(gamma_l));
  PY_TRY(beta_l, l.im(gamma_l));
  // The first eleven places keep the order of line_solution_in, and the four propagation figures
  // follow as in LONG_LINE_OUTPUTS.
  return std::array<LaneNum<L>, 15>{v[0], v[1], v[2], v[3],  v[4],  v[5],   v[6],    v[7],
                                    v[8], v[9], v[10], Zc_mag, Zc_angle, alpha_l, beta_l};
}

// ---------------------------------------------------------------------------------------------
// Overhead-line parameters

struct Mu0Def {
  static constexpr const char* name = "MU0";
  static PyResult init() { return value_float(1.2566370614359173e-06); }
};

struct Eps0Def {
  static constexpr const char* name = "EPS0";
  static PyResult init() { return value_float(8.8541878188e-12); }
};

// ---------------------------------------------------------------------------------------------
// The geometric mean distance and the per-unit conversions, in either lane (kernel.h).

template <class L, std::size_t K>
using LaneOutputs = std::array<LaneNum<L>, K>;

// ((a b) c) ** (num / den), evaluated left to right.
template <class L>
PyRes<LaneNum<L>> product_root_in(L& l, const LaneNum<L>& a, const LaneNum<L>& b, const LaneNum<L>& c,
                                  const LaneNum<L>& num, const LaneNum<L>& den) {
  // The exponent is itself a rounded quotient, so a perfect cube need not give a whole number: in
  // doubles 2 * 4 * 8 = 64 raised to 1/3 gives 3.9999999999999996.
  PY_TRY(ab, l.mul(a, b));
  PY_TRY(abc, l.mul(ab, c));
  PY_TRY(exponent, l.div(num, den));
  return l.pow(abc, exponent);
}

// 2 pi, made afresh from the int 2 and the float pi.
template <class L>
PyRes<LaneNum<L>> two_pi_in(L& l) {
  return l.mul(l.i(2), l.f(PI));
}

// The radius of a bundle of n subconductors on a regular polygon of side d, each of radius g.
template <class L>
PyRes<LaneNum<L>> bundle_gmr_in(L& l, const LaneNum<L>& g, const LaneNum<L>& n, const LaneNum<L>& d) {
  // A single conductor keeps its own radius and d is not read, which lets the caller pass 0 for a
  // missing spacing.
  if (l.eq(n, l.i(1))) return g;
  if (l.eq(n, l.i(2))) {
    PY_TRY(gd, l.mul(g, d));
    return l.sqrt(gd);
  }
  if (l.eq(n, l.i(3))) return product_root_in(l, g, d, d, l.i(1), l.i(3));
  // What remains is n = 4, so callers must have limited n to 1 through 4. On a square the other
  // three subconductors lie at d, d and sqrt(2) d; the fourth root of g d^3 sqrt(2) yields the
  // factor 2^(1/8). For g = 0.01 and d = 0.4 the result is about 0.1735, against 0.0632 for n = 2.
  PY_TRY(factor, l.pow(l.i(2), l.f(0.125)));
  PY_TRY(d3, l.pow(d, l.i(3)));
  PY_TRY(gd3, l.mul(g, d3));
  PY_TRY(root, l.pow(gd3, l.f(0.25)));
  return l.mul(factor, root);
}

// sqrt(L / C).
template <class L>
PyRes<LaneNum<L>> surge_impedance_in(L& l, const LaneNum<L>& Lp, const LaneNum<L>& C) {
  PY_TRY(ratio, l.div(Lp, C));
  return l.sqrt(ratio);
}

// (a b) * scale.
template <class L>
PyRes<LaneNum<L>> scaled_product_in(L& l, const LaneNum<L>& a, const LaneNum<L>& b, double scale) {
  PY_TRY(ab, l.mul(a, b));
  return l.mul(ab, l.f(scale));
}

// GMR, L_mH_per_km, C_nF_per_km, X_ohm_per_km, B_uS_per_km, Zc and, with a line voltage, SIL_MW.
// gmr, spacing and V are null where not given; `n_is_int` is the bundle count's kind.
template <class L>
struct LineParameters {
  // The seventh place is meaningful only when count is 7; otherwise it holds a filler zero that
  // must not be reported.
  std::array<LaneNum<L>, 7> v{};
  std::size_t count = 6;
};

// Checks the inputs, reduces the bundle to two equivalent radii, then derives L and C per metre
// and the other outputs from those two. Three equal spacings of 5, r = 0.01, no gmr, one conductor
// and f = 50 give about 1.293 mH/km, 8.952 nF/km, 0.406 ohm/km, 2.812 uS/km and Zc = 380.
template <class L>
PyRes<LineParameters<L>> line_parameters(L& l, const LaneNum<L>& D_ab, const LaneNum<L>& D_bc,
                                         const LaneNum<L>& D_ca, const LaneNum<L>& r, const LaneNum<L>& f,
                                         const LaneNum<L>* gmr_given, const LaneNum<L>& n_bundle, bool n_is_int,
                                         const LaneNum<L>* spacing, const LaneNum<L>* V) {
  const LaneNum<L> geometry[] = {D_ab, D_bc, D_ca, r, f};
  PROC_CHECK(l.require_positive("the phase spacings, the conductor radius and the frequency", geometry));
  // The kind is passed in separately because in the double lane the count has already become a
  // double. A count of another kind skips both comparisons and fails with the same message as one
  // out of range.
  bool n_ok = n_is_int;
  if (n_ok) {
    PY_TRY(from_one, l.le(l.i(1), n_bundle));
    n_ok = from_one;
  }
  if (n_ok) {
    PY_TRY(to_four, l.le(n_bundle, l.i(4)));
    n_ok = to_four;
  }
  PROC_CHECK(proc_require(n_ok, "the bundle has 1 to 4 subconductors"));
  // The zero only gives the variable a starting value; without a given gmr it is replaced by r
  // e^(-1/4), the value for a solid round conductor. For r = 0.01 that is about 0.007788.
  LaneNum<L> gmr = gmr_given != nullptr ? *gmr_given : l.f(0.0);
  if (gmr_given == nullptr) {
    PY_TRY(neg_quarter, l.neg(l.f(0.25)));
    PY_TRY(e, l.exp(neg_quarter));
    PY_TRY(solid, l.mul(r, e));
    gmr = solid;
  }
  PROC_CHECK(l.require_positive("the geometric mean radius", gmr));
  // Equality is allowed, so gmr = r passes. The bound also keeps GMR_b from exceeding r_b, which
  // the inductance logarithm below relies on.
  PY_TRY(gmr_within, l.le(gmr, r));
  PROC_CHECK(proc_require(gmr_within, "the geometric mean radius cannot exceed the conductor radius"));
  PY_TRY(bundled, l.lt(l.i(1), n_bundle));
  if (bundled) {
    // A missing spacing and one that is too small end in the same error. The comparison is strict:
    // with r = 0.01, a spacing of exactly 0.02 is refused because the subconductors would touch.
    bool spaced = spacing != nullptr;
    if (spaced) {
      PY_TRY(diameter, l.mul(l.i(2), r));
      PY_TRY(wider, l.lt(diameter, *spacing));
      spaced = wider;
    }
    PROC_CHECK(proc_require(spaced, "a bundle needs a subconductor spacing larger than the conductor diameter"));
  }

  // Zero can stand in for the spacing only when n is 1, where bundle_gmr_in ignores it. For larger
  // n the check above has already required a spacing greater than 2 r.
  const LaneNum<L> d = spacing != nullptr && l.truthy(*spacing) ? *spacing : l.f(0.0);
  PY_TRY(GMD, product_root_in(l, D_ab, D_bc, D_ca, l.i(1), l.i(3)));
  // Two radii are needed: the one built from gmr enters the inductance and the one built from the
  // physical radius enters the capacitance. Swapping them would still run but give wrong
  // constants.
  PY_TRY(GMR_b, bundle_gmr_in(l, gmr, n_bundle, d));
  PY_TRY(r_b, bundle_gmr_in(l, r, n_bundle, d));
  PY_TRY(ten_r_b, l.mul(l.i(10), r_b));
  // Beyond keeping the formulas valid, this bounds the logarithms: GMD / r_b is above 10, so
  // ln(GMD / r_b) exceeds about 2.3 and the division for C cannot meet zero.
  PY_TRY(clear, l.lt(ten_r_b, GMD));
  PROC_CHECK(proc_require(clear, "the phase spacing must be much larger than the conductor (bundle) size"));

  PY_TRY(mu0, l.number(mu0_get()));
  PY_TRY(two_pi_L, two_pi_in(l));
  PY_TRY(mu0_2pi, l.div(mu0, two_pi_L));
  PY_TRY(GMD_GMR, l.div(GMD, GMR_b));
  PY_TRY(log_GMR, l.log(GMD_GMR));
  PY_TRY(Lp, l.mul(mu0_2pi, log_GMR));
  PY_TRY(eps0, l.number(eps0_get()));
  PY_TRY(two_pi_C, two_pi_in(l));
  PY_TRY(two_pi_eps0, l.mul(two_pi_C, eps0));
  PY_TRY(GMD_r, l.div(GMD, r_b));
  PY_TRY(log_r, l.log(GMD_r));
  PY_TRY(C, l.div(two_pi_eps0, log_r));
  PY_TRY(two_pi_f, two_pi_in(l));
  PY_TRY(omega, l.mul(two_pi_f, f));

  LineParameters<L> out;
  // Lp and C are per metre, and each factor joins the step to a kilometre with the unit prefix:
  // 1e3 * 1e3 for mH, 1e3 * 1e9 for nF, 1e3 alone for ohms and 1e3 * 1e6 for uS.
  PY_TRY(L_mH, l.mul(Lp, l.f(1e6)));
  PY_TRY(C_nF, l.mul(C, l.f(1e12)));
  PY_TRY(X_km, scaled_product_in(l, omega, Lp, 1000.0));
  PY_TRY(B_uS, scaled_product_in(l, omega, C, 1e9));
  PY_TRY(Zc, surge_impedance_in(l, Lp, C));
  out.v = {GMR_b, L_mH, C_nF, X_km, B_uS, Zc, l.f(0.0)};
  // The voltage is checked last, so a bad geometry is reported before a bad voltage. With V =
  // 220000 and Zc = 380 the surge impedance loading is about 127.4 MW.
  if (V != nullptr) {
    PROC_CHECK(l.require_positive("the line voltage", *V));
    PY_TRY(V2, l.mul(*V, *V));
    PY_TRY(Zc_again, surge_impedance_in(l, Lp, C));
    PY_TRY(SIL_W, l.div(V2, Zc_again));
    PY_TRY(SIL, l.div(SIL_W, l.f(1e6)));
    out.v[6] = SIL;
    // Raising the count is what makes the seventh value part of the answer.
    out.count = 7;
  }
  return out;
}

template <class L>
PyRes<LaneOutputs<L, 2>> geometric_mean_distance(L& l, const LaneNum<L>& D_ab, const LaneNum<L>& D_bc,
                                                 const LaneNum<L>& D_ca) {
  const LaneNum<L> spacings[] = {D_ab, D_bc, D_ca};
  PROC_CHECK(l.require_positive("the phase spacings", spacings));
  // Each spacing at most the sum of the other two; three phases on a line pass.
  auto at_most_sum = [&l](const LaneNum<L>& x, const LaneNum<L>& a, const LaneNum<L>& b) -> PyRes<bool> {
    PY_TRY(sum, l.add(a, b));
    return l.le(x, sum);
  };
  // All three inequalities are needed, as the longest side may be any of them. Spacings 3, 4 and 7
  // pass because 7 equals 3 + 4, while 3, 4 and 8 fail.
  PY_TRY(triangle, proc_all_hold([&] { return at_most_sum(D_ca, D_ab, D_bc); },
                                 [&] { return at_most_sum(D_ab, D_bc, D_ca); },
                                 [&] { return at_most_sum(D_bc, D_ca, D_ab); }));
  PROC_CHECK(proc_require(triangle, "the three spacings must form a triangle (or a line)"));
  PY_TRY(GMD, product_root_in(l, D_ab, D_bc, D_ca, l.f(1.0), l.f(3.0)));
  PY_TRY(GMD_again, product_root_in(l, D_ab, D_bc, D_ca, l.f(1.0), l.f(3.0)));
  PY_TRY(ab, l.add(D_ab, D_bc));
  PY_TRY(abc, l.add(ab, D_ca));
  PY_TRY(mean, l.div(abc, l.i(3)));
  // A geometric mean does not exceed the arithmetic mean, so apart from rounding the ratio is at
  // most 1, reached with equal spacings. For 5, 5 and 10 it is 6.300 / 6.667, about 0.945.
  PY_TRY(ratio, l.div(GMD_again, mean));
  return LaneOutputs<L, 2>{GMD, ratio};
}

template <class L>
PyRes<LaneOutputs<L, 5>> per_unit_impedance(L& l, const LaneNum<L>& R, const LaneNum<L>& X, const LaneNum<L>& S_base,
                                            const LaneNum<L>& V_base) {
  PROC_CHECK(l.require_nonnegative("the resistance", R));
  PROC_CHECK(l.require_nonnegative("the reactance", X));
  // Both values are known to be non-negative, so one positive value is enough; X is compared only
  // when R is zero.
  PY_TRY(R_positive, l.lt(l.i(0), R));
  bool nonzero = R_positive;
  if (!nonzero) {
    PY_TRY(X_positive, l.lt(l.i(0), X));
    nonzero = X_positive;
  }
  PROC_CHECK(proc_require(nonzero, "the impedance must not be zero"));
  const LaneNum<L> bases[] = {S_base, V_base};
  PROC_CHECK(l.require_positive("the base power and base voltage", bases));
  // V_base is a line voltage and S_base the three-phase power, so sqrt(3) cancels in Z_base and
  // appears only in I_base. For V_base = 100000 and S_base = 1e8, Z_base is 100 and I_base about
  // 577.35; R = 3 and X = 4 become 0.03 and 0.04, with Z_pu = 0.05.
  PY_TRY(V2, l.mul(V_base, V_base));
  PY_TRY(Z_base, l.div(V2, S_base));
  PY_TRY(root3, l.sqrt(l.i(3)));
  PY_TRY(root3_V, l.mul(root3, V_base));
  PY_TRY(I_base, l.div(S_base, root3_V));
  PY_TRY(R_pu, l.div(R, Z_base));
  PY_TRY(X_pu, l.div(X, Z_base));
  PY_TRY(Z, l.hypot(R, X));
  PY_TRY(Z_pu, l.div(Z, Z_base));
  return LaneOutputs<L, 5>{Z_base, I_base, R_pu, X_pu, Z_pu};
}

template <class L>
PyRes<LaneOutputs<L, 3>> per_unit_change_of_base(L& l, const LaneNum<L>& R_pu, const LaneNum<L>& X_pu,
                                                 const LaneNum<L>& S_old, const LaneNum<L>& V_old,
                                                 const LaneNum<L>& S_new, const LaneNum<L>& V_new) {
  PROC_CHECK(l.require_nonnegative("the per-unit resistance", R_pu));
  // The reactance must be strictly positive here although the resistance may be zero, unlike in
  // per_unit_impedance, where either one may be zero.
  const LaneNum<L> rest[] = {X_pu, S_old, V_old, S_new, V_new};
  PROC_CHECK(l.require_positive("the per-unit reactance and the bases", rest));
  PY_TRY(v_ratio, l.div(V_old, V_new));
  PY_TRY(v_ratio2, l.pow(v_ratio, l.i(2)));
  PY_TRY(s_ratio, l.div(S_new, S_old));
  // The voltage ratio is old over new and the power ratio new over old. Going from 50 at 110 to
  // 100 at 220 gives 0.5^2 * 2 = 0.5, so a reactance of 0.1 becomes 0.05. One positive factor
  // scales R, X and the magnitude, so the impedance angle is kept.
  PY_TRY(k, l.mul(v_ratio2, s_ratio));
  PY_TRY(R_new, l.mul(R_pu, k));
  PY_TRY(X_new, l.mul(X_pu, k));
  PY_TRY(Z_old, l.hypot(R_pu, X_pu));
  PY_TRY(Z_new, l.mul(Z_old, k));
  return LaneOutputs<L, 3>{R_new, X_new, Z_new};
}

// ---------------------------------------------------------------------------------------------
// The short line (a series impedance), in either lane.

template <class L>
PyRes<std::array<LaneNum<L>, 7>> short_line(L& l, const LaneNum<L>& Vr, const LaneNum<L>& P, const LaneNum<L>& pf,
                                            const LaneNum<L>& R, const LaneNum<L>& X, bool leading) {
  const LaneNum<L> load[] = {Vr, P};
  PROC_CHECK(l.require_positive("the receiving-end voltage and the load power", load));
  const LaneNum<L> series[] = {R, X};
  // Unlike the shunt lines, R = X = 0 is accepted: nothing here divides by the impedance, and the
  // sending voltage then equals the receiving one apart from rounding.
  PROC_CHECK(l.require_nonnegative("the line resistance and reactance", series));
  PY_TRY(current, load_current(l, Vr, P, pf, leading));
  const LaneNum<L>& I = current.magnitude;

  PY_TRY(sqrt3, l.number(sqrt3_get()));
  PY_TRY(Vr_ph, l.div(Vr, sqrt3));
  PY_TRY(Z, l.make_complex(R, X));
  PY_TRY(drop, l.mul(current.phasor, Z));
  // The real Vr_ph sets the zero angle, so the phase of the sum is how far the sending end leads
  // the receiving end. With the load of 1e6 at 10000 and pf 0.8 lagging, R = 1 and X = 2, the drop
  // is about 144.3 + 72.2j and Vs about 10250.8. A leading current can make Vs smaller than Vr and
  // the regulation negative.
  PY_TRY(Vs_ph, l.add(Vr_ph, drop));
  PY_TRY(Vs_ph_mag, l.abs(Vs_ph));
  PY_TRY(Vs, l.mul(sqrt3, Vs_ph_mag));
  PY_TRY(three_I, l.mul(l.i(3), I));
  PY_TRY(three_I2, l.mul(three_I, I));
  // Losses come from the current magnitude instead of a difference of powers, so they are exactly
  // zero when R is. In the same example they are 3 * 72.17^2 * 1 = 15625, giving an efficiency of
  // about 98.46 percent.
  PY_TRY(losses, l.mul(three_I2, R));
  PY_TRY(Ps, l.add(P, losses));

  PY_TRY(delta_deg, angle_deg_in(l, Vs_ph));
  PY_TRY(regulation, percent_above_in(l, Vs, Vr));
  PY_TRY(efficiency, percent_of_in(l, P, Ps));
  return std::array<LaneNum<L>, 7>{Vs, delta_deg, I, losses, Ps, regulation, efficiency};
}

}  // namespace

PyResult mu0_get() { return ModuleConstant<Mu0Def>::get(); }
PyResult eps0_get() { return ModuleConstant<Eps0Def>::get(); }

PyResult energy_short_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value pf_type) {
  // The key set is built on a thread's first call and reused by its later ones; its size must
  // equal the number of values short_line returns.
  thread_local const LaneOutputKeys<7> keys(SHORT_LINE_OUTPUTS);
  // Any value other than "leading" is treated as lagging here, without an error.
  const bool leading = value_is_str(pf_type, "leading");
  if (lane_floats({&Vr, &P, &pf, &R, &X})) {
    if (auto r = lane_run([&](DoubleLane& l) {
          return short_line(l, Vr.as_float(), P.as_float(), pf.as_float(), R.as_float(), X.as_float(), leading);
        })) {
      // An error found in the double lane is returned at once. The boxed lane below is reached
      // only if the arguments do not qualify or lane_run gives no result.
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, short_line(l, Vr, P, pf, R, X, leading));
  return lane_rounded_outputs(keys, v);
}

std::optional<PyStatus> energy_short_line_typed(const TypedArgs& args, std::span<double> outputs) {
  // The first five positions are Vr, P, pf, R and X, and position 5 is the power-factor type. A
  // missing or unsuitable argument gives nullopt before anything is computed, which is distinct
  // from an error status.
  const std::optional<std::array<double, 5>> x = typed_numbers<5>(args);
  const std::optional<std::string_view> pf_type = args.text(5);
  if (!x || !pf_type) return std::nullopt;
  const bool leading = *pf_type == "leading";
  auto r = lane_run([&](DoubleLane& l) {
    const auto& [Vr, P, pf, R, X] = *x;
    return short_line(l, Vr, P, pf, R, X, leading);
  });
  return typed_answer(r, outputs);
}

PyResult energy_medium_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type) {
  thread_local const LaneOutputKeys<11> keys(LINE_SOLUTION_OUTPUTS);
  const bool leading = value_is_str(pf_type, "leading");
  // B has to qualify along with the rest, because medium_line forms its ABCD constants inside the
  // lane.
  if (lane_floats({&Vr, &P, &pf, &R, &X, &B})) {
    if (auto r = lane_run([&](DoubleLane& l) {
          return medium_line(l, Vr.as_float(), P.as_float(), pf.as_float(), R.as_float(), X.as_float(), B.as_float(),
                             leading);
        })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, medium_line(l, Vr, P, pf, R, X, B, leading));
  return lane_rounded_outputs(keys, v);
}

PyResult energy_long_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type) {
  thread_local const LaneOutputKeys<15> keys(LONG_LINE_OUTPUTS);
  // These checks come first because the constants divide by values they test. The power factor is
  // examined only later, in the line solution, so an error in the constants is reported ahead of
  // one in pf.
  PROC_CHECK(shunt_line_checks(Vr, P, R, X, B));
  // The constants at 30 digits stay on the runtime's steps; the line solution from them takes the
  // double lane where it can.
  PY_TRY(k, long_line_constants(R, X, B));
  const bool leading = value_is_str(pf_type, "leading");
  // X and B are left out because they have already been absorbed into the constants. R is still
  // needed for the zero-resistance test in line_solution_in.
  if (lane_floats({&Vr, &P, &pf, &R})) {
    if (auto r = lane_run([&](DoubleLane& l) {
          return long_line_solution(l, k, Vr.as_float(), P.as_float(), pf.as_float(), leading, R.as_float());
        })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, long_line_solution(l, k, Vr, P, pf, leading, R));
  return lane_rounded_outputs(keys, v);
}

PyResult energy_line_parameters_compute(Value D_ab, Value D_bc, Value D_ca, Value r, Value f, Value gmr,
                                        Value n_bundle, Value spacing, Value V) {
  thread_local const LaneOutputKeys<7> keys(LINE_PARAMETERS_OUTPUTS);
  const bool has_gmr = !proc_is_none(gmr), has_spacing = !proc_is_none(spacing), has_V = !proc_is_none(V);
  constexpr std::int64_t EXACT = std::int64_t{1} << 53;
  // Integers of magnitude up to 2^53 convert to double without rounding, so the range test in
  // line_parameters sees the true count. The kind is tested first because as_int is meant for a
  // small int; other counts go to the boxed lane.
  const bool n_exact = n_bundle.is(ValueKind::SmallInt) && n_bundle.as_int() >= -EXACT && n_bundle.as_int() <= EXACT;
  if (n_exact && lane_floats({&D_ab, &D_bc, &D_ca, &r, &f}) && (!has_gmr || lane_float(gmr)) &&
      (!has_spacing || lane_float(spacing)) && (!has_V || lane_float(V))) {
    // The zeros for absent arguments are never read: the calls below pass a null pointer in those
    // cases, and that is how line_parameters recognises an argument that was not given.
    const double gmr_d = has_gmr ? gmr.as_float() : 0.0, spacing_d = has_spacing ? spacing.as_float() : 0.0,
                 V_d = has_V ? V.as_float() : 0.0, n_d = static_cast<double>(n_bundle.as_int());
    if (auto r_lane = lane_run([&](DoubleLane& l) {
          return line_parameters(l, D_ab.as_float(), D_bc.as_float(), D_ca.as_float(), r.as_float(), f.as_float(),
                                 has_gmr ? &gmr_d : nullptr, n_d, true, has_spacing ? &spacing_d : nullptr,
                                 has_V ? &V_d : nullptr);
        })) {
      if (!r_lane->ok()) return PyErr(r_lane->error());
      return lane_rounded_outputs(keys, r_lane->value().v, r_lane->value().count);
    }
  }
  BoxedLane l;
  // Here the count keeps its runtime form, so its kind is tested now; the double lane could pass
  // true because n_exact had settled it.
  PY_TRY(o, line_parameters(l, D_ab, D_bc, D_ca, r, f, has_gmr ? &gmr : nullptr, n_bundle, proc_is_int(n_bundle),
                            has_spacing ? &spacing : nullptr, has_V ? &V : nullptr));
  return lane_rounded_outputs(keys, o.v, o.count);
}

std::optional<PyStatus> energy_line_parameters_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::array<double, 5>> x = typed_numbers<5>(args);
  const std::optional<double> gmr = args.number(5), spacing = args.number(7), V = args.number(8);
  const std::optional<TypedReal> n_bundle = args.real(6);
  // Positions 5, 7 and 8 are gmr, spacing and V, each of which must be a number or none; anything
  // else gives nullopt. The bundle count at position 6 must be an integer.
  if (!x || !n_bundle || !n_bundle->is_int || (!gmr && !args.none(5)) || (!spacing && !args.none(7)) ||
      (!V && !args.none(8)))
    return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) -> PyRes<std::array<double, 7>> {
    const auto& [D_ab, D_bc, D_ca, radius, f] = *x;
    PY_TRY(o, line_parameters(l, D_ab, D_bc, D_ca, radius, f, gmr ? &*gmr : nullptr, n_bundle->x, true,
                              spacing ? &*spacing : nullptr, V ? &*V : nullptr));
    // All seven places are returned even without V, when the last is filler.
    // energy_line_parameters_output_count must therefore stay in step with the count set in
    // line_parameters.
    return o.v;
  });
  return typed_answer(r, outputs);
}

std::size_t energy_line_parameters_output_count(const TypedArgs& args) { return args.none(8) ? 6 : 7; }

PyResult energy_geometric_mean_distance_compute(Value D_ab, Value D_bc, Value D_ca) {
  thread_local const LaneOutputKeys<2> keys(GEOMETRIC_MEAN_DISTANCE_OUTPUTS);
  // The generic lambda lets one call serve both lanes. The arguments are forwarded by position, so
  // their order must match the kernel's parameters.
  return lane_either([](auto& l, const auto&... a) { return geometric_mean_distance(l, a...); },
                     lane_rounded_outputs_as(keys), D_ab, D_bc, D_ca);
}

std::optional<PyStatus> energy_geometric_mean_distance_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<3>(args, outputs, [](DoubleLane& l, auto... a) { return geometric_mean_distance(l, a...); });
}

PyResult energy_per_unit_impedance_compute(Value R, Value X, Value S_base, Value V_base) {
  thread_local const LaneOutputKeys<5> keys(PER_UNIT_IMPEDANCE_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return per_unit_impedance(l, a...); },
                     lane_rounded_outputs_as(keys), R, X, S_base, V_base);
}

std::optional<PyStatus> energy_per_unit_impedance_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) { return per_unit_impedance(l, a...); });
}

PyResult energy_per_unit_change_of_base_compute(Value R_pu, Value X_pu, Value S_old, Value V_old, Value S_new,
                                                Value V_new) {
  thread_local const LaneOutputKeys<3> keys(PER_UNIT_CHANGE_OF_BASE_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return per_unit_change_of_base(l, a...); },
                     lane_rounded_outputs_as(keys), R_pu, X_pu, S_old, V_old, S_new, V_new);
}

std::optional<PyStatus> energy_per_unit_change_of_base_typed(const TypedArgs& args, std::span<double> outputs) {
  // The six numbers are taken in the order R_pu, X_pu, S_old, V_old, S_new, V_new; exchanging an
  // old and a new base would invert its ratio without raising an error.
  return typed_lane_run<6>(args, outputs, [](DoubleLane& l, auto... a) { return per_unit_change_of_base(l, a...); });
}
