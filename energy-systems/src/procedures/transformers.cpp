/*
 * Computes transformer circuit parameters from tests, maximum efficiency, performance at a load,
 * load sharing between two parallel units, and the loading of a unit by a load flow. The kernels
 * are templates over a lane, so the same steps run on doubles or on boxed Python values; each
 * refuses bad input before the arithmetic that relies on it. The load flow builds on itself in
 * layers: `sweep` walks the T circuit from load to source, `mismatch` compares the outcome with
 * the fixed source voltage, and `load_flow` adjusts the low-voltage side by Newton steps until
 * they agree. Output arrays follow the key lists used by the entries at the end.
 */
#include "procedures/transformers.h"

#include <array>
#include <utility>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/linear.h"
#include "procedures/linear_kernel.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/cmath.h"
#include "py/methods.h"
#include "py/runtime.h"

namespace {

constexpr const char* CANNOT_SUPPLY = "the transformer cannot supply this load (no load-flow solution)";
constexpr const char* NOT_CONVERGED = "the transformer load flow did not converge";

// The Newton iteration's bounds: at most this many steps, stopping early below the first
// mismatch; the final mismatch must be below the second; the forward-difference step.
constexpr int LOAD_FLOW_STEPS = 100;
// Far tighter than the acceptance bound that follows. A solution whose mismatch rounding keeps
// above this value uses up the remaining steps and is still accepted if it meets that bound.
constexpr double EARLY_STOP = 1e-15;
constexpr double CONVERGED = 1e-12;
// A smaller step loses digits in the subtraction, a larger one blurs the derivative. The
// derivative only steers the iteration; acceptance rests on the mismatch itself.
constexpr double DIFFERENCE_STEP = 1e-7;

// complex(vkr, sqrt(vk*vk - vkr*vkr)): the short-circuit impedance in per unit, in either lane.
template <class L>
PyRes<typename L::Cplx> short_circuit_impedance_in(L& l, const LaneNum<L>& vk, const LaneNum<L>& vkr) {
  // Callers must have checked vkr < vk, or the square root would get a negative number. For vk =
  // 0.05 and vkr = 0.03 the reactance is 0.04, so the impedance is 0.03 + 0.04j.
  PY_TRY(vk2, l.mul(vk, vk));
  PY_TRY(vkr2, l.mul(vkr, vkr));
  PY_TRY(x2, l.sub(vk2, vkr2));
  PY_TRY(x, l.sqrt(x2));
  return l.make_complex(vkr, x);
}

// ---------------------------------------------------------------------------------------------
// The open- and short-circuit tests and the maximum efficiency, in either lane (kernel.h).

template <class L, std::size_t K>
using LaneOutputs = std::array<LaneNum<L>, K>;

// The open-circuit readings give the shunt branch and the short-circuit readings the series
// branch. In each, the power gives the real part, the ratio of voltage and current the magnitude,
// and Pythagoras the reactive part. No turns ratio is applied, so each pair of results belongs to
// the side on which its test was measured.
template <class L>
PyRes<LaneOutputs<L, 7>> transformer_tests(L& l, const LaneNum<L>& Voc, const LaneNum<L>& Ioc, const LaneNum<L>& Poc,
                                           const LaneNum<L>& Vsc, const LaneNum<L>& Isc, const LaneNum<L>& Psc) {
  const LaneNum<L> open_circuit[] = {Voc, Ioc, Poc};
  PROC_CHECK(l.require_positive("the open-circuit readings", open_circuit));
  const LaneNum<L> short_circuit[] = {Vsc, Isc, Psc};
  PROC_CHECK(l.require_positive("the short-circuit readings", short_circuit));
  PY_TRY(VI_oc, l.mul(Voc, Ioc));
  PY_TRY(oc_below, l.lt(Poc, VI_oc));
  PROC_CHECK(proc_require(oc_below, "the open-circuit power must be below V I (power factor below 1)"));
  PY_TRY(VI_sc, l.mul(Vsc, Isc));
  PY_TRY(sc_below, l.lt(Psc, VI_sc));
  PROC_CHECK(proc_require(sc_below, "the short-circuit power must be below V I (power factor below 1)"));

  PY_TRY(Voc2, l.pow(Voc, l.i(2)));
  // Readings of 200 V, 1 A and 120 W give G_c = 0.003 and Y_oc = 0.005, hence B_m = 0.004, Rc of
  // about 333.3 ohms, Xm = 250 ohms and a power factor of 0.6.
  PY_TRY(G_c, l.div(Poc, Voc2));
  PY_TRY(Y_oc, l.div(Ioc, Voc));
  PY_TRY(Y2, l.mul(Y_oc, Y_oc));
  PY_TRY(G2, l.mul(G_c, G_c));
  PY_TRY(B2, l.sub(Y2, G2));
  PY_TRY(B_m, l.sqrt(B2));
  // Readings of 10 V, 2 A and 16 W give Zeq = 5, Req = 4 and Xeq = 3 ohms, with a power factor of
  // 0.8.
  PY_TRY(Zeq, l.div(Vsc, Isc));
  PY_TRY(Isc2, l.pow(Isc, l.i(2)));
  PY_TRY(Req, l.div(Psc, Isc2));
  PY_TRY(Z2, l.mul(Zeq, Zeq));
  PY_TRY(R2, l.mul(Req, Req));
  PY_TRY(X2, l.sub(Z2, R2));
  PY_TRY(Xeq, l.sqrt(X2));

  PY_TRY(Rc, l.div(l.i(1), G_c));
  PY_TRY(Xm, l.div(l.i(1), B_m));
  PY_TRY(VI_oc_pf, l.mul(Voc, Ioc));
  PY_TRY(pf_oc, l.div(Poc, VI_oc_pf));
  PY_TRY(VI_sc_pf, l.mul(Vsc, Isc));
  PY_TRY(pf_sc, l.div(Psc, VI_sc_pf));
  return LaneOutputs<L, 7>{Rc, Xm, Req, Xeq, Zeq, pf_oc, pf_sc};
}

// Copper loss grows with the square of the load while core loss stays fixed, and efficiency peaks
// where the two are equal: x^2 P_cu_fl = P_core.
template <class L>
PyRes<LaneOutputs<L, 4>> transformer_max_efficiency(L& l, const LaneNum<L>& S, const LaneNum<L>& P_core,
                                                    const LaneNum<L>& P_cu_fl, const LaneNum<L>& pf) {
  const LaneNum<L> positive[] = {S, P_core, P_cu_fl};
  PROC_CHECK(l.require_positive("the rating and the losses", positive));
  PY_TRY(above_zero, l.lt(l.i(0), pf));
  bool pf_ok = above_zero;
  // The upper bound is compared only once the lower one holds, as in a chained comparison; the
  // other range checks in these kernels follow the same pattern.
  if (pf_ok) {
    PY_TRY(at_most_one, l.le(pf, l.i(1)));
    pf_ok = at_most_one;
  }
  PROC_CHECK(proc_require(pf_ok, "the power factor must lie in (0, 1]"));

  PY_TRY(ratio, l.div(P_core, P_cu_fl));
  // With S = 10000, losses of 100 in the core and 400 in the copper and a power factor of 0.8, x
  // is 0.5, the best load is 5000 and eta_max is 400000/4200, about 95.24; eta_full is
  // 800000/8500, about 94.12. x is not capped at 1: a core loss four times the copper loss gives
  // 2.
  PY_TRY(x, l.sqrt(ratio));
  PY_TRY(S_at_max, l.mul(x, S));
  // eta_max = (((100 x) S) pf) / (((x S) pf) + (2 P_core))
  PY_TRY(a1, l.mul(l.i(100), x));
  PY_TRY(a2, l.mul(a1, S));
  PY_TRY(num_max, l.mul(a2, pf));
  PY_TRY(b1, l.mul(x, S));
  PY_TRY(b2, l.mul(b1, pf));
  // At the best load the copper loss equals the core loss, so the total loss is twice the latter.
  PY_TRY(core2, l.mul(l.i(2), P_core));
  PY_TRY(den_max, l.add(b2, core2));
  PY_TRY(eta_max, l.div(num_max, den_max));
  // eta_full = ((100 S) pf) / (((S pf) + P_core) + P_cu_fl)
  PY_TRY(c1, l.mul(l.i(100), S));
  PY_TRY(num_full, l.mul(c1, pf));
  PY_TRY(d1, l.mul(S, pf));
  PY_TRY(d2, l.add(d1, P_core));
  PY_TRY(den_full, l.add(d2, P_cu_fl));
  PY_TRY(eta_full, l.div(num_full, den_full));
  return LaneOutputs<L, 4>{x, S_at_max, eta_max, eta_full};
}

// ---------------------------------------------------------------------------------------------
// A transformer's performance at a load, in either lane (complex steps).

template <class L>
PyRes<std::array<LaneNum<L>, 8>> transformer_performance(L& l, const LaneNum<L>& S, const LaneNum<L>& V1,
                                                         const LaneNum<L>& V2, const LaneNum<L>& Req,
                                                         const LaneNum<L>& Xeq, const LaneNum<L>& Rc,
                                                         const LaneNum<L>& Xm, const LaneNum<L>& load,
                                                         const LaneNum<L>& pf, bool leading) {
  using N = LaneNum<L>;
  const N ratings[] = {S, V1, V2};
  PROC_CHECK(l.require_positive("the rating and the rated voltages", ratings));
  // Zero is allowed here, for a transformer without series drop, but not for the shunt values,
  // which are divisors further on.
  const N series[] = {Req, Xeq};
  PROC_CHECK(l.require_nonnegative("the series resistance and reactance", series));
  const N shunt[] = {Rc, Xm};
  PROC_CHECK(l.require_positive("the core-loss resistance and the magnetizing reactance", shunt));
  // The load multiplies S, so 0.5 is half the rating. Zero is refused and exactly 2 is accepted.
  bool load_ok = true;
  {
    PY_TRY(above, l.lt(l.i(0), load));
    load_ok = above;
    if (load_ok) {
      PY_TRY(below, l.le(load, l.i(2)));
      load_ok = below;
    }
  }
  PROC_CHECK(proc_require(load_ok, "the load must lie between 0 and 2 times the rating (a fraction, or a percentage)"));
  PY_TRY(theta, lane_pf_angle(l, pf, leading));

  // V1 matters only through this ratio; the primary voltage reported is the one needed to hold V2
  // at its rated value under the load. With S = 10000, V1 = 2000, V2 = 200 and full load, a is 10,
  // I2 is 50 and the current referred to the primary is 5.
  PY_TRY(a, l.div(V1, V2));
  PY_TRY(load_S, l.mul(load, S));
  PY_TRY(I2, l.div(load_S, V2));
  PY_TRY(I2_referred, l.div(I2, a));
  PY_TRY(minus_theta, l.neg(theta));
  // The secondary voltage is the angle reference. A lagging load has a positive theta, so its
  // current is turned backwards by the minus sign; a leading one is turned forwards.
  PY_TRY(I2p, l.rect(I2_referred, minus_theta));
  // V1r = a V2 + I2' (Req + jXeq)
  PY_TRY(aV2, l.mul(a, V2));
  PY_TRY(Zeq, l.make_complex(Req, Xeq));
  PY_TRY(drop, l.mul(I2p, Zeq));
  PY_TRY(V1r, l.add(aV2, drop));
  // Ym = 1/Rc + 1/(jXm); the shunt branch sees the required primary voltage.
  PY_TRY(G, l.div(l.i(1), Rc));
  PY_TRY(jXm, l.make_complex(l.i(0), Xm));
  // 1/(jXm) equals -j/Xm, so the magnetizing current lags the voltage.
  PY_TRY(B, l.div(l.i(1), jXm));
  PY_TRY(Ym, l.add(G, B));
  PY_TRY(I0, l.mul(V1r, Ym));
  // The source current is the load current plus the shunt current, while the copper loss further
  // on uses the load current alone, because the shunt branch sits ahead of the series impedance.
  PY_TRY(I1, l.add(I2p, I0));
  PY_TRY(load_S_out, l.mul(load, S));
  PY_TRY(P_out, l.mul(load_S_out, pf));
  PY_TRY(abs_I2p, l.abs(I2p));
  PY_TRY(I2p_squared, l.pow(abs_I2p, l.i(2)));
  PY_TRY(P_cu, l.mul(I2p_squared, Req));
  PY_TRY(abs_V1r_core, l.abs(V1r));
  PY_TRY(V1r_squared, l.pow(abs_V1r_core, l.i(2)));
  // Taken at the required primary voltage, not at the rated V1, so the core loss changes with the
  // load.
  PY_TRY(P_core, l.div(V1r_squared, Rc));

  PY_TRY(V1_required, l.abs(V1r));
  // regulation = (100 (|V1r|/a - V2)) / V2
  PY_TRY(abs_V1r_reg, l.abs(V1r));
  // This is the secondary voltage that would appear if the load were removed with the primary
  // voltage kept. Required 2020 V at a = 10 gives 202 V against 200 V, a regulation of 1 percent.
  // A leading load can make it negative.
  PY_TRY(no_load_V2, l.div(abs_V1r_reg, a));
  PY_TRY(rise, l.sub(no_load_V2, V2));
  PY_TRY(rise100, l.mul(l.i(100), rise));
  PY_TRY(regulation, l.div(rise100, V2));
  PY_TRY(abs_I1, l.abs(I1));
  PY_TRY(angle_V, l.phase(V1r));
  PY_TRY(angle_I, l.phase(I1));
  PY_TRY(angle, l.sub(angle_V, angle_I));
  // The cosine is even and repeats each full turn, so the sign of the angle is lost: the input
  // power factor does not tell leading from lagging, and no wrapping of the difference is needed.
  PY_TRY(pf_in, l.cos(angle));
  // efficiency = (100 P_out) / ((P_out + P_cu) + P_core)
  PY_TRY(out100, l.mul(l.i(100), P_out));
  PY_TRY(out_cu, l.add(P_out, P_cu));
  // Input power is built up as output plus losses rather than from V1r and I1.
  PY_TRY(input, l.add(out_cu, P_core));
  PY_TRY(efficiency, l.div(out100, input));
  return std::array<N, 8>{V1_required, regulation, abs_I1, pf_in, P_out, P_cu, P_core, efficiency};
}

// ---------------------------------------------------------------------------------------------
// Two transformers in parallel sharing a load, in either lane.

// ((z V_lv) V_lv) / S with z the short-circuit impedance: a transformer's series impedance in
// ohms on the common secondary.
template <class L>
PyRes<typename L::Cplx> series_impedance_in(L& l, const LaneNum<L>& vk, const LaneNum<L>& vkr, const LaneNum<L>& S,
                                            const LaneNum<L>& V_lv) {
  // Per-unit impedance times V_lv squared over S gives ohms. For 400 V, 100000 VA and 0.03 +
  // 0.04j, the base is 1.6 ohms and the result is 0.048 + 0.064j. Both transformers must use the
  // same voltage for the results to be comparable.
  PY_TRY(z, short_circuit_impedance_in(l, vk, vkr));
  PY_TRY(zV, l.mul(z, V_lv));
  PY_TRY(zVV, l.mul(zV, V_lv));
  return l.div(zVV, S);
}

// S1_share, S2_share, P1, Q1, P2, Q2, share1_pct_of_rating, share2_pct_of_rating.
template <class L>
PyRes<LaneOutputs<L, 8>> parallel_transformers(L& l, const LaneNum<L>& S1, const LaneNum<L>& vk1,
                                               const LaneNum<L>& vkr1, const LaneNum<L>& S2, const LaneNum<L>& vk2,
                                               const LaneNum<L>& vkr2, const LaneNum<L>& V_lv, const LaneNum<L>& P,
                                               const LaneNum<L>& Q) {
  const LaneNum<L> ratings[] = {S1, S2, V_lv};
  PROC_CHECK(l.require_positive("the ratings and the voltage", ratings));
  const std::pair<const LaneNum<L>*, const LaneNum<L>*> pairs[] = {{&vk1, &vkr1}, {&vk2, &vkr2}};
  for (const auto& [vk, vkr] : pairs) {
    // vkr may be zero here, unlike in `transformer_loading`. The strict vkr < vk gives each
    // impedance a positive reactance, so the sum used as divisor below cannot cancel to zero.
    PY_TRY(from_zero, l.le(l.i(0), *vkr));
    bool ok = from_zero;
    if (ok) {
      PY_TRY(below_vk, l.lt(*vkr, *vk));
      ok = below_vk;
    }
    if (ok) {
      PY_TRY(below_half, l.lt(*vk, l.f(0.5)));
      ok = below_half;
    }
    PROC_CHECK(proc_require(ok, "need 0 <= vkr < vk below 50% for each transformer"));
  }

  PY_TRY(Z1, series_impedance_in(l, vk1, vkr1, S1, V_lv));
  PY_TRY(Z2, series_impedance_in(l, vk2, vkr2, S2, V_lv));
  PY_TRY(S_L, l.make_complex(P, Q));
  // S_1 = S_L conj(Z_2/(Z_1 + Z_2)), S_2 = S_L conj(Z_1/(Z_1 + Z_2)), the sum formed for each.
  PY_TRY(sum1, l.add(Z1, Z2));
  // A current divider: each unit carries the share set by the other's impedance. With equal
  // ratings, no resistance and vk of 0.04 and 0.06, the first takes 60 percent and the second 40.
  // The conjugate is needed because power uses the conjugate of the current.
  PY_TRY(ratio1, l.div(Z2, sum1));
  PY_TRY(ratio1_conj, l.conjugate(ratio1));
  PY_TRY(S_1, l.mul(S_L, ratio1_conj));
  PY_TRY(sum2, l.add(Z1, Z2));
  PY_TRY(ratio2, l.div(Z1, sum2));
  PY_TRY(ratio2_conj, l.conjugate(ratio2));
  PY_TRY(S_2, l.mul(S_L, ratio2_conj));

  // The complex shares add up to the load, but their magnitudes can add up to more than its
  // magnitude when the two impedances have different angles.
  PY_TRY(S1_share, l.abs(S_1));
  PY_TRY(S2_share, l.abs(S_2));
  PY_TRY(P1, l.re(S_1));
  PY_TRY(Q1, l.im(S_1));
  PY_TRY(P2, l.re(S_2));
  PY_TRY(Q2, l.im(S_2));
  PY_TRY(abs1, l.abs(S_1));
  // S1 must be in the same unit as P and Q. A share above 100 percent is reported, not refused.
  PY_TRY(pct1_num, l.mul(l.i(100), abs1));
  PY_TRY(pct1, l.div(pct1_num, S1));
  PY_TRY(abs2, l.abs(S_2));
  PY_TRY(pct2_num, l.mul(l.i(100), abs2));
  PY_TRY(pct2, l.div(pct2_num, S2));
  return LaneOutputs<L, 8>{S1_share, S2_share, P1, Q1, P2, Q2, pct1, pct2};
}

// ---------------------------------------------------------------------------------------------
// A transformer's T circuit under a load, solved by its load flow, in either lane.

template <class L>
using Cx = typename L::Cplx;

// The backward sweep of the T circuit over the load s, from a low-voltage side voltage V to
// (V1, I1, I2):
//   I2 = conj(s / V),  Vm = V + (I2 z)/2,  I1 = I2 + Vm ym,  V1 = Vm + (I1 z)/2.
template <class L>
struct Sweep {
  // These are the high-voltage terminal voltage and current and the load-side current, except that
  // `load_flow` puts another voltage in the first place.
  Cx<L> V1, I1, I2;
};

// Half of z lies on each side of the shunt ym. V must not be zero, as it divides the load. With s
// = 1, z = 0.04j, ym = 0 and V = 1, both currents are 1, Vm is 1 + 0.02j and V1 is 1 + 0.04j.
template <class L>
PyRes<Sweep<L>> sweep(L& l, const Cx<L>& s, const Cx<L>& z, const Cx<L>& ym, const Cx<L>& V) {
  PY_TRY(load_over_V, l.div(s, V));
  PY_TRY(I2, l.conjugate(load_over_V));
  PY_TRY(I2z, l.mul(I2, z));
  PY_TRY(half_drop2, l.div(I2z, l.i(2)));
  PY_TRY(Vm, l.add(V, half_drop2));
  PY_TRY(shunt, l.mul(Vm, ym));
  PY_TRY(I1, l.add(I2, shunt));
  PY_TRY(I1z, l.mul(I1, z));
  PY_TRY(half_drop1, l.div(I1z, l.i(2)));
  PY_TRY(V1, l.add(Vm, half_drop1));
  return Sweep<L>{V1, I1, I2};
}

// V1(V) - 1: the mismatch of the high-voltage terminal voltage, from a fresh sweep.
template <class L>
PyRes<Cx<L>> mismatch(L& l, const Cx<L>& s, const Cx<L>& z, const Cx<L>& ym, const Cx<L>& V) {
  PY_TRY(point, sweep(l, s, z, ym, V));
  return l.sub(point.V1, l.i(1));
}

// ((V1(V + step) - 1) - g) / h: the mismatch's forward difference along `step`.
template <class L, class Step>
PyRes<Cx<L>> forward_difference(L& l, const Cx<L>& s, const Cx<L>& z, const Cx<L>& ym, const Cx<L>& V,
                                const Step& step, const Cx<L>& g, const LaneNum<L>& h) {
  // `step` may be h or jh, but the divisor is the real h in both cases, so the result is the
  // change per unit of the real or of the imaginary part of V.
  PY_TRY(moved, l.add(V, step));
  PY_TRY(g_moved, mismatch(l, s, z, ym, moved));
  PY_TRY(dg, l.sub(g_moved, g));
  return l.div(dg, h);
}

// The 2 x 2 real system [[a11, a12], [a21, a22]] x = [b1, b2] by the linear solver.
template <class L>
PyRes<std::vector<LaneNum<L>>> solve_two(L& l, const LaneNum<L>& a11, const LaneNum<L>& a12, const LaneNum<L>& a21,
                                         const LaneNum<L>& a22, const LaneNum<L>& b1, const LaneNum<L>& b2) {
  // The two lanes need different matrix types, and `if constexpr` compiles only the branch that
  // suits the lane.
  if constexpr (L::doubles) {
    DenseRows<double> A(2, 3);
    A[0][0] = a11, A[0][1] = a12, A[1][0] = a21, A[1][1] = a22;
    return linear_solve_rows(l, A, std::vector<double>{b1, b2});
  } else {
    std::vector<std::vector<Value>> A{{a11, a12}, {a21, a22}};
    return linear_solve_rows(l, A, std::vector<Value>{b1, b2});
  }
}

// The T circuit's load flow in per unit: (V2, I1, I2) for the series impedance z, the
// magnetizing admittance ym and the load s, the high-voltage terminal held at 1 + 0j (V2 in the
// first place of the result).
template <class L>
PyRes<Sweep<L>> load_flow(L& l, const Cx<L>& z, const Cx<L>& ym, const Cx<L>& s) {
  // The iteration starts at the source voltage; adding a complex zero turns the integer 1 into a
  // complex number.
  PY_TRY(V_start, l.add(l.i(1), l.c(0.0, 0.0)));
  Cx<L> V = V_start;
  for (int step = 0; step < LOAD_FLOW_STEPS; ++step) {
    // Without load and shunt, V1 equals V, so the first mismatch is zero and the loop ends before
    // any derivative is taken.
    PY_TRY(g, mismatch(l, s, z, ym, V));
    PY_TRY(abs_g, l.abs(g));
    PY_TRY(small, l.lt(abs_g, l.f(EARLY_STOP)));
    if (small) break;
    const LaneNum<L> h = l.f(DIFFERENCE_STEP);
    // The load current contains the conjugate of V, so the mismatch has no single complex
    // derivative; the real and imaginary parts of V are varied separately.
    PY_TRY(d_re, forward_difference(l, s, z, ym, V, h, g, h));
    PY_TRY(jh, l.mul(l.c(0.0, 1.0), h));
    PY_TRY(d_im, forward_difference(l, s, z, ym, V, jh, g, h));
    // The 2 x 2 real system of the two derivatives against -g.
    PY_TRY(a11, l.re(d_re));
    PY_TRY(a12, l.re(d_im));
    PY_TRY(a21, l.im(d_re));
    PY_TRY(a22, l.im(d_im));
    PY_TRY(g_re, l.re(g));
    PY_TRY(b1, l.neg(g_re));
    PY_TRY(g_im, l.im(g));
    PY_TRY(b2, l.neg(g_im));
    PY_TRY(x, solve_two(l, a11, a12, a21, a22, b1, b2));
    PY_TRY(update, l.make_complex(x[0], x[1]));
    PY_TRY(next, l.add(V, update));
    V = next;
    PY_TRY(abs_V, l.abs(V));
    // Each new iterate must have a magnitude strictly between 0.3 and 2. A step that leaves this
    // band ends the solve at once, even if later steps might have returned, and the lower bound
    // also keeps the next sweep from dividing by a voltage near zero.
    PY_TRY(above, l.lt(l.f(0.3), abs_V));
    bool in_band = above;
    if (in_band) {
      PY_TRY(below, l.lt(abs_V, l.i(2)));
      in_band = below;
    }
    PROC_CHECK(proc_require(in_band, CANNOT_SUPPLY));
    PROC_CHECK(l.checkpoint());
  }
  // Evaluated anew because the loop can also end by running out of steps, when the last update has
  // not been tested yet.
  PY_TRY(g_final, mismatch(l, s, z, ym, V));
  PY_TRY(abs_final, l.abs(g_final));
  PY_TRY(converged, l.lt(abs_final, l.f(CONVERGED)));
  PROC_CHECK(proc_require(converged, NOT_CONVERGED));
  // `mismatch` keeps only the voltage, so one more sweep recovers the currents that belong to the
  // final V.
  PY_TRY(point, sweep(l, s, z, ym, V));
  return Sweep<L>{V, point.I1, point.I2};
}

// The larger of a and b as max(a, b) of two gives it: b only when a < b.
template <class L>
PyRes<LaneNum<L>> larger_of(L& l, const LaneNum<L>& a, const LaneNum<L>& b) {
  PY_TRY(greater, l.lt(a, b));
  return greater ? b : a;
}

// V_lv_actual, V_lv_pu, delta_deg, P_loss, Q_loss, efficiency_pct, loading_pct.
template <class L>
PyRes<LaneOutputs<L, 7>> transformer_loading(L& l, const LaneNum<L>& sn, const LaneNum<L>& V_hv,
                                             const LaneNum<L>& V_lv, const LaneNum<L>& vk, const LaneNum<L>& vkr,
                                             const LaneNum<L>& P0, const LaneNum<L>& i0, const LaneNum<L>& P,
                                             const LaneNum<L>& Q) {
  const LaneNum<L> ratings[] = {sn, V_hv, V_lv};
  PROC_CHECK(l.require_positive("the rating and the voltages", ratings));
  // V_hv takes part only in the checks; the solution is in per unit and is scaled back with sn and
  // V_lv.
  PY_TRY(hv_higher, l.lt(V_lv, V_hv));
  PROC_CHECK(proc_require(hv_higher, "the high-voltage side must have the higher rated voltage"));
  // Zero resistance is refused, so z has a positive real part as well as a positive reactance.
  PY_TRY(above_zero, l.lt(l.i(0), vkr));
  bool vk_ok = above_zero;
  if (vk_ok) {
    PY_TRY(below_vk, l.lt(vkr, vk));
    vk_ok = below_vk;
  }
  if (vk_ok) {
    PY_TRY(below_half, l.lt(vk, l.f(0.5)));
    vk_ok = below_half;
  }
  PROC_CHECK(proc_require(vk_ok, "need 0 < vkr < vk (short-circuit voltages as fractions or percentages, vk below 50%)"));
  const LaneNum<L> no_load[] = {P0, i0};
  PROC_CHECK(l.require_nonnegative("the no-load loss and current", no_load));
  // P0/sn is the real part of the shunt admittance and i0 its magnitude, so i0 cannot be the
  // smaller. Equality is accepted and leaves a purely resistive shunt.
  PY_TRY(p0_check, l.div(P0, sn));
  PY_TRY(covered, l.le(p0_check, i0));
  PROC_CHECK(proc_require(covered, "the no-load current must cover the no-load loss (i0 >= P0/sn)"));
  // Q carries no such limit, so a load may also supply reactive power.
  PROC_CHECK(l.require_nonnegative("the load real power", P));

  PY_TRY(z, short_circuit_impedance_in(l, vk, vkr));
  // ym = complex(p0, -sqrt(max(i0 i0 - p0 p0, 0.0)))
  PY_TRY(p0, l.div(P0, sn));
  PY_TRY(i0_2, l.mul(i0, i0));
  PY_TRY(p0_2, l.mul(p0, p0));
  // With sn = 100, P0 = 0.3 and i0 = 0.005, p0 is 0.003 and b is 0.004, so ym is 0.003 - 0.004j.
  // The floor at zero keeps a negative difference out of the square root.
  PY_TRY(b2, l.sub(i0_2, p0_2));
  PY_TRY(b2_floored, larger_of(l, b2, l.f(0.0)));
  PY_TRY(b, l.sqrt(b2_floored));
  PY_TRY(minus_b, l.neg(b));
  PY_TRY(ym, l.make_complex(p0, minus_b));
  PY_TRY(S_load, l.make_complex(P, Q));
  PY_TRY(s, l.div(S_load, sn));
  PY_TRY(flow, load_flow(l, z, ym, s));
  // The first place of `flow` holds the low-voltage side voltage, not the source voltage its field
  // name suggests in `sweep`.
  const Cx<L>&V2 = flow.V1, &I1 = flow.I1, &I2 = flow.I2;

  PY_TRY(I1_conj, l.conjugate(I1));
  // The factor 1 is the fixed source voltage, so the input power is just the conjugate of the
  // source current, scaled by sn afterwards.
  PY_TRY(S_in_pu, l.mul(l.i(1), I1_conj));
  PY_TRY(S_in, l.mul(S_in_pu, sn));
  PY_TRY(S_load_again, l.make_complex(P, Q));
  // Input minus load leaves the series and shunt losses together, and in the imaginary part the
  // reactive power both take up.
  PY_TRY(S_loss, l.sub(S_in, S_load_again));

  PY_TRY(abs_V2, l.abs(V2));
  PY_TRY(V_lv_actual, l.mul(abs_V2, V_lv));
  PY_TRY(V_lv_pu, l.abs(V2));
  // The source voltage has angle zero, so this is the angle of the low-voltage side against it,
  // negative when it lags.
  PY_TRY(angle, l.phase(V2));
  PY_TRY(delta_deg, l.degrees(angle));
  PY_TRY(P_loss, l.re(S_loss));
  PY_TRY(Q_loss, l.im(S_loss));
  // Stays at zero when no real power enters, for example with neither load nor no-load loss, where
  // the division would have a zero divisor.
  LaneNum<L> efficiency = l.f(0.0);
  PY_TRY(P_in, l.re(S_in));
  PY_TRY(receiving, l.lt(l.i(0), P_in));
  if (receiving) {
    PY_TRY(P100, l.mul(l.i(100), P));
    PY_TRY(P_in_again, l.re(S_in));
    PY_TRY(eta, l.div(P100, P_in_again));
    efficiency = eta;
  }
  PY_TRY(abs_I1, l.abs(I1));
  PY_TRY(abs_I2, l.abs(I2));
  // Loading goes by the larger per-unit current, not by power, so a low voltage raises it. The
  // source side includes the shunt current and often, though not necessarily, decides.
  PY_TRY(larger, larger_of(l, abs_I1, abs_I2));
  PY_TRY(loading, l.mul(l.i(100), larger));
  return LaneOutputs<L, 7>{V_lv_actual, V_lv_pu, delta_deg, P_loss, Q_loss, efficiency, loading};
}

}  // namespace

PyResult energy_transformer_tests_compute(Value Voc, Value Ioc, Value Poc, Value Vsc, Value Isc, Value Psc) {
  thread_local const LaneOutputKeys<7> keys(TRANSFORMER_TESTS_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return transformer_tests(l, a...); },
                     lane_rounded_outputs_as(keys), Voc, Ioc, Poc, Vsc, Isc, Psc);
}

std::optional<PyStatus> energy_transformer_tests_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<6>(args, outputs, [](DoubleLane& l, auto... a) { return transformer_tests(l, a...); });
}

PyResult energy_transformer_max_efficiency_compute(Value S, Value P_core, Value P_cu_fl, Value pf) {
  thread_local const LaneOutputKeys<4> keys(TRANSFORMER_MAX_EFFICIENCY_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return transformer_max_efficiency(l, a...); },
                     lane_rounded_outputs_as(keys), S, P_core, P_cu_fl, pf);
}

std::optional<PyStatus> energy_transformer_max_efficiency_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) { return transformer_max_efficiency(l, a...); });
}

PyResult energy_transformer_performance_compute(Value S, Value V1, Value V2, Value Req, Value Xeq, Value Rc, Value Xm,
                                                Value load, Value pf, Value pf_type) {
  thread_local const LaneOutputKeys<8> keys(TRANSFORMER_PERFORMANCE_OUTPUTS);
  const bool leading = value_is_str(pf_type, "leading");
  // The text argument is turned into a flag first, and only the nine numbers decide whether the
  // double lane can be tried. If it yields no result, the boxed lane repeats the calculation on
  // the original values.
  if (lane_floats({&S, &V1, &V2, &Req, &Xeq, &Rc, &Xm, &load, &pf})) {
    if (auto r = lane_run([&](DoubleLane& l) {
          return transformer_performance(l, S.as_float(), V1.as_float(), V2.as_float(), Req.as_float(), Xeq.as_float(),
                                         Rc.as_float(), Xm.as_float(), load.as_float(), pf.as_float(), leading);
        })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, transformer_performance(l, S, V1, V2, Req, Xeq, Rc, Xm, load, pf, leading));
  return lane_rounded_outputs(keys, v);
}

std::optional<PyStatus> energy_transformer_performance_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::array<double, 9>> x = typed_numbers<9>(args);
  const std::optional<std::string_view> pf_type = args.text(9);
  if (!x || !pf_type) return std::nullopt;
  const bool leading = *pf_type == "leading";
  auto r = lane_run([&](DoubleLane& l) {
    // The names bind to places 0 to 8, so their order must stay that of the `_compute` signature,
    // with the text at place 9.
    const auto& [S, V1, V2, Req, Xeq, Rc, Xm, load, pf] = *x;
    return transformer_performance(l, S, V1, V2, Req, Xeq, Rc, Xm, load, pf, leading);
  });
  return typed_answer(r, outputs);
}

PyResult energy_transformer_loading_compute(Value sn, Value V_hv, Value V_lv, Value vk, Value vkr, Value P0, Value i0,
                                            Value P, Value Q) {
  thread_local const LaneOutputKeys<7> keys(TRANSFORMER_LOADING_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return transformer_loading(l, a...); },
                     lane_rounded_outputs_as(keys), sn, V_hv, V_lv, vk, vkr, P0, i0, P, Q);
}

std::optional<PyStatus> energy_transformer_loading_typed(const TypedArgs& args, std::span<double> outputs) {
  // The nine arguments reach the kernel in their given order, so its parameters and the `_compute`
  // signature must keep the same sequence.
  return typed_lane_run<9>(args, outputs, [](DoubleLane& l, auto... x) { return transformer_loading(l, x...); });
}

PyResult energy_parallel_transformers_compute(Value S1, Value vk1, Value vkr1, Value S2, Value vk2, Value vkr2,
                                              Value V_lv, Value P, Value Q) {
  thread_local const LaneOutputKeys<8> keys(PARALLEL_TRANSFORMERS_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return parallel_transformers(l, a...); },
                     lane_rounded_outputs_as(keys), S1, vk1, vkr1, S2, vk2, vkr2, V_lv, P, Q);
}

std::optional<PyStatus> energy_parallel_transformers_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<9>(args, outputs, [](DoubleLane& l, auto... x) { return parallel_transformers(l, x...); });
}
