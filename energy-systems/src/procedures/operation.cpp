/*
 * Works out five power-system operating results: dispatch of generators at least cost, the
 * critical clearing angle of a fault, a two-bus load flow, the power angle of a line, and droop
 * sharing between generators. Each formula is a template over a lane, so the same steps run on
 * plain doubles or on boxed runtime values. The entry points at the end choose the lane: when the
 * inputs are floats they try doubles, and if that run yields no result they repeat the work in the
 * boxed lane. A refusal from the double lane counts as a result and is returned as it is. The
 * typed entry points take the double lane only and write their numbers to a span.
 */
#include "procedures/operation.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/root.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/runtime.h"

namespace {

constexpr std::int64_t DISPATCH_HALVINGS = 2000;

// The index is boxed and the lookup goes through the runtime, so a row need not be a list; a
// failed lookup comes back as the error result.
PyResult at(const Value& seq, std::int64_t i) { return value_getitem(seq, value_int(i)); }

// ---------------------------------------------------------------------------------------------
// Economic dispatch, written once for both lanes (procedures/kernel.h).

template <class L>
struct DispatchUnit {
  // One generator with cost a + b P + c P^2 and output limits. The formulas below rely on c > 0
  // and Pmin < Pmax, which energy_economic_dispatch_compute checks before it builds the units; a
  // zero c would make the division by 2 c impossible.
  LaneNum<L> a, b, c, Pmin, Pmax;
};

// The outputs of all units at the incremental cost lambda: min(max((lambda - b)/(2 c), Pmin), Pmax).
template <class L>
PyRes<std::vector<LaneNum<L>>> pf_dispatch_unit_outputs(L& l, const std::vector<DispatchUnit<L>>& units,
                                                        const LaneNum<L>& lambda) {
  std::vector<LaneNum<L>> out;
  out.reserve(units.size());
  for (const DispatchUnit<L>& u : units) {
    // With b = 8, c = 0.004 and lambda = 10 the unclamped output is 2 / 0.008 = 250; a unit with
    // Pmax = 200 is then held at 200.
    PY_TRY(num, l.sub(lambda, u.b));
    PY_TRY(den, l.mul(l.i(2), u.c));
    PY_TRY(x, l.div(num, den));
    PY_TRY(floor, l.max(x, u.Pmin));
    PY_TRY(p, l.min(floor, u.Pmax));
    out.push_back(std::move(p));
  }
  return out;
}

// Total output at lambda minus the demand.
template <class L>
PyRes<LaneNum<L>> pf_dispatch_balance(L& l, const std::vector<DispatchUnit<L>>& units, const LaneNum<L>& demand,
                                      const LaneNum<L>& lambda) {
  // Because c > 0, no unit's output falls as lambda rises, so this difference never decreases
  // either. The root search in economic_dispatch depends on that: one sign change separates too
  // little output from too much.
  PY_TRY(outputs, pf_dispatch_unit_outputs(l, units, lambda));
  PY_TRY(total, l.sum(std::move(outputs)));
  return l.sub(total, demand);
}

// What the dispatch reports, as runtime values.
struct DispatchResult {
  // The fields are runtime values whichever lane ran, so the entry point can keep the answer of
  // either lane in one variable.
  Value lambda, P, cost;
};

// From the checked units on: the demand against the total limits, the bracket of the incremental
// cost and its search, the outputs there, the incremental cost of the first free unit and the
// total cost.
template <class L>
PyRes<DispatchResult> economic_dispatch(L& l, const std::vector<DispatchUnit<L>>& units, const LaneNum<L>& demand) {
  using Num = LaneNum<L>;
  // Copies one field of every unit, chosen by member pointer, because the lane's sum takes its
  // terms as a vector.
  auto column = [&](Num DispatchUnit<L>::*field) {
    std::vector<Num> values;
    values.reserve(units.size());
    for (const DispatchUnit<L>& u : units) values.push_back(u.*field);
    return values;
  };
  PY_TRY(sum_min, l.sum(column(&DispatchUnit<L>::Pmin)));
  PY_TRY(above_min, l.le(sum_min, demand));
  bool in_range = above_min;
  // The upper limits are summed only when the lower check has passed. Both ends are inclusive
  // here, but a demand that leaves every unit at a limit is still refused further down.
  if (in_range) {
    PY_TRY(sum_max, l.sum(column(&DispatchUnit<L>::Pmax)));
    PY_TRY(below_max, l.le(demand, sum_max));
    in_range = below_max;
  }
  PROC_CHECK(proc_require(in_range, "the demand must lie between the total minimum and total maximum output"));

  // The incremental costs b + (2 c) P at every unit's lower and upper limit.
  auto incremental_costs = [&](Num DispatchUnit<L>::*limit) -> PyRes<std::vector<Num>> {
    std::vector<Num> out;
    out.reserve(units.size());
    for (const DispatchUnit<L>& u : units) {
      PY_TRY(c2, l.mul(l.i(2), u.c));
      PY_TRY(slope, l.mul(c2, u.*limit));
      PY_TRY(cost, l.add(u.b, slope));
      out.push_back(std::move(cost));
    }
    return out;
  };
  PY_TRY(at_min, incremental_costs(&DispatchUnit<L>::Pmin));
  PY_TRY(lowest, l.min_of(std::move(at_min)));
  // One below the lowest incremental cost every unit sits at Pmin, and one above the highest every
  // unit sits at Pmax, so the range check above guarantees a balance <= 0 at lo and >= 0 at hi.
  // For units (b 8, c 0.004, 100 to 500) and (b 9, c 0.005, 100 to 400) the costs run from 8.8 to
  // 12 and from 10 to 13, which gives the bracket 7.8 to 14.
  PY_TRY(lo, l.sub(lowest, l.i(1)));
  PY_TRY(at_max, incremental_costs(&DispatchUnit<L>::Pmax));
  PY_TRY(highest, l.max_of(std::move(at_max)));
  PY_TRY(hi, l.add(highest, l.i(1)));
  // With those two units and a demand of 500, the balance is zero at lambda = 2400/225, about
  // 10.667, where the outputs are about 333.3 and 166.7.
  PY_TRY(lambda0, proc_find_root_of(
                      l, [&units, &demand](auto& lane, const auto& x) { return pf_dispatch_balance(lane, units, demand, x); },
                      lo, hi, DISPATCH_HALVINGS));
  // The balance function keeps only the total, so the individual outputs are worked out again at
  // the root.
  PY_TRY(P, pf_dispatch_unit_outputs(l, units, lambda0));

  // Finds the first unit strictly between its limits. Only such a unit has an incremental cost
  // equal to the system's: a unit held at a limit would give a different figure, and if all are
  // held, a whole range of lambda gives the same outputs.
  std::optional<std::size_t> first_free;
  for (std::size_t i = 0; i < units.size() && !first_free; ++i) {
    PY_TRY(above, l.lt(units[i].Pmin, P[i]));
    if (!above) continue;
    PY_TRY(below, l.lt(P[i], units[i].Pmax));
    if (below) first_free = i;
  }
  PROC_CHECK(proc_require(first_free.has_value(), "every unit is at a limit: the incremental cost is not unique"));
  const DispatchUnit<L>& k = units[*first_free];
  PY_TRY(c2, l.mul(l.i(2), k.c));
  PY_TRY(slope, l.mul(c2, P[*first_free]));
  // The reported lambda comes from the free unit's output, not from the search's own lambda0. In
  // the example above it is 8 + 0.008 * 333.3, about 10.667.
  PY_TRY(lambda, l.add(k.b, slope));

  // cost = sum of (a + b p) + (c p) p over the units and their outputs
  std::vector<Num> terms;
  terms.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const DispatchUnit<L>& u = units[i];
    PY_TRY(bp, l.mul(u.b, P[i]));
    PY_TRY(linear, l.add(u.a, bp));
    PY_TRY(cp, l.mul(u.c, P[i]));
    PY_TRY(cpp, l.mul(cp, P[i]));
    PY_TRY(term, l.add(linear, cpp));
    terms.push_back(std::move(term));
  }
  PY_TRY(cost, l.sum(std::move(terms)));
  std::vector<Value> outputs;
  outputs.reserve(P.size());
  // Outputs keep the order of the generator rows, so a caller can match them by position.
  for (const Num& p : P) outputs.push_back(lane_value(p));
  return DispatchResult{lane_value(lambda), value_new_list(std::move(outputs)), lane_value(cost)};
}

// Shared by two checks in clearing_angles: the cosine lying outside (-1, 1), and the resulting
// angle not lying above the initial one.
constexpr std::string_view NO_STABLE_ANGLE = "no clearing angle keeps the system stable (the decelerating area is too small)";

// ---------------------------------------------------------------------------------------------
// The critical clearing angle by the equal-area criterion, in either lane.

template <class L>
struct ClearingAngles {
  // Stored in degrees; clearing_angles works in radians throughout and converts only for these
  // fields.
  LaneNum<L> d0_deg, dmax_deg, dcr_deg;
  // Empty when the caller gave neither H nor f, which also decides whether the output has a fourth
  // entry.
  std::optional<LaneNum<L>> t_cr;  // with H and f
};

// The angles before the fault, at the largest swing and at the critical clearing (degrees), and
// with the inertia constant H and the frequency f (both or neither given; null where not) the
// critical clearing time; after the checks.
template <class L>
PyRes<ClearingAngles<L>> clearing_angles(L& l, const LaneNum<L>& Pm, const LaneNum<L>& Pmax_pre,
                                         const LaneNum<L>& Pmax_fault, const LaneNum<L>& Pmax_post, const LaneNum<L>* H,
                                         const LaneNum<L>* f) {
  using N = LaneNum<L>;
  // The during-fault limit is left out of this list because zero is a valid value for it: a fault
  // that blocks all transfer.
  const N positive[] = {Pm, Pmax_pre, Pmax_post};
  PROC_CHECK(l.require_positive("the mechanical power and the pre- and post-fault limits", positive));
  PROC_CHECK(l.require_nonnegative("the during-fault limit", Pmax_fault));
  // Keeps both ratios passed to asin below strictly between 0 and 1.
  PY_TRY(below_limits, proc_all_hold([&] { return l.lt(Pm, Pmax_pre); }, [&] { return l.lt(Pm, Pmax_post); }));
  PROC_CHECK(proc_require(below_limits, "the mechanical power must be below the pre- and post-fault transfer limits"));
  // Together with the check before it this gives Pmax_fault < Pm < Pmax_post, so the divisor
  // Pmax_post - Pmax_fault further down is positive.
  PY_TRY(accelerates, l.lt(Pmax_fault, Pm));
  PROC_CHECK(proc_require(
      accelerates,
      "the during-fault transfer limit must be below the mechanical power (otherwise the rotor does not accelerate)"));

  const N pi = l.f(PI);
  // The rotor rests where the pre-fault curve meets Pm on its rising side, and may swing as far as
  // the post-fault curve's crossing on the falling side, hence pi minus the second arcsine. With
  // Pm = 0.8 and both limits 1.6 these are 30 and 150 degrees.
  PY_TRY(pre_ratio, l.div(Pm, Pmax_pre));
  PY_TRY(d0, l.asin(pre_ratio));
  PY_TRY(post_ratio, l.div(Pm, Pmax_post));
  PY_TRY(post_angle, l.asin(post_ratio));
  PY_TRY(dmax, l.sub(pi, post_angle));
  PY_TRY(holds, l.lt(d0, dmax));
  PROC_CHECK(proc_require(holds, "the post-fault network cannot hold the rotor"));

  // c = (Pm (dmax - d0) + Pmax_post cos dmax - Pmax_fault cos d0) / (Pmax_post - Pmax_fault)
  PY_TRY(swing, l.sub(dmax, d0));
  PY_TRY(work, l.mul(Pm, swing));
  PY_TRY(cos_max, l.cos(dmax));
  PY_TRY(post_term, l.mul(Pmax_post, cos_max));
  PY_TRY(partial, l.add(work, post_term));
  PY_TRY(cos_0, l.cos(d0));
  PY_TRY(fault_term, l.mul(Pmax_fault, cos_0));
  PY_TRY(num, l.sub(partial, fault_term));
  PY_TRY(den, l.sub(Pmax_post, Pmax_fault));
  PY_TRY(c, l.div(num, den));
  // Must come before acos, which has no real value outside [-1, 1]; the two end points are refused
  // as well.
  PY_TRY(c_ok, proc_all_hold([&] { return l.lt(l.i(-1), c); }, [&] { return l.lt(c, l.i(1)); }));
  PROC_CHECK(proc_require(c_ok, NO_STABLE_ANGLE));
  PY_TRY(dcr, l.acos(c));
  // A cosine between cos(delta0) and 1 gives an angle below delta0: the decelerating area falls
  // short even for an instant clearing, so no clearing angle exists.
  PY_TRY(above_initial, l.lt(d0, dcr));
  PROC_CHECK(proc_require(above_initial, NO_STABLE_ANGLE));

  PY_TRY(d0_deg, l.degrees(d0));
  PY_TRY(dmax_deg, l.degrees(dmax));
  PY_TRY(dcr_deg, l.degrees(dcr));
  ClearingAngles<L> out{d0_deg, dmax_deg, dcr_deg, std::nullopt};
  if (H || f) {
    // Either pointer may be null on its own, so this check has to come before both are
    // dereferenced on the next line.
    PROC_CHECK(proc_require(H && f, "the clearing time needs both H and f"));
    const N inertia[] = {*H, *f};
    PROC_CHECK(l.require_positive("H and f", inertia));
    // With no transfer during the fault the accelerating power is the constant Pm, so the angle
    // grows with the square of time and can be inverted directly. With some transfer the
    // acceleration changes with the angle and this formula does not hold.
    PROC_CHECK(proc_require(l.eq(Pmax_fault, l.i(0)),
                            "a closed-form clearing time exists only for a fault with zero transfer (Pmax_fault = 0)"));
    // t_cr = sqrt(((4 H) (dcr - d0)) / (((2 pi) f) Pm))
    PY_TRY(H4, l.mul(l.i(4), *H));
    // Uses the radian values, not the converted ones. For the example, with H = 5 and f = 50, it
    // is 0.8650, so t_cr = sqrt(17.30 / 251.3), about 0.262.
    PY_TRY(advance, l.sub(dcr, d0));
    PY_TRY(top, l.mul(H4, advance));
    PY_TRY(two_pi, l.mul(l.i(2), pi));
    PY_TRY(omega, l.mul(two_pi, *f));
    PY_TRY(bottom, l.mul(omega, Pm));
    PY_TRY(q, l.div(top, bottom));
    PY_TRY(t_cr, l.sqrt(q));
    out.t_cr = t_cr;
  }
  return out;
}

// The output dict, rounded.
PyResult clearing_outputs(const ClearingAngles<DoubleLane>& a) {
  // Built once per thread and reused. The key for t_cr must stay last in
  // CRITICAL_CLEARING_OUTPUTS, because the short form simply takes the first three keys.
  thread_local const LaneOutputKeys<4> keys(CRITICAL_CLEARING_OUTPUTS);
  if (!a.t_cr) return lane_float_outputs(std::span<const Value>(keys.keys).first(3), {a.d0_deg, a.dmax_deg, a.dcr_deg});
  return lane_float_outputs(keys, {a.d0_deg, a.dmax_deg, a.dcr_deg, *a.t_cr});
}
PyResult clearing_outputs(const ClearingAngles<BoxedLane>& a) {
  Value out = proc_dict({{"delta0_deg", a.d0_deg}, {"delta_max_deg", a.dmax_deg}, {"delta_cr_deg", a.dcr_deg}});
  // Added after the three angles, so the entry exists only when a time was computed.
  if (a.t_cr) PROC_CHECK(value_setitem(out, value_new_str("t_cr"), *a.t_cr));
  return proc_round_outputs(out);
}

// ---------------------------------------------------------------------------------------------
// The two-bus load flow (a load at the receiving end of one line), in either lane.

template <class L>
struct TwoBusFlow {
  // delta_deg is the receiving end's angle measured from the sending end, so it is negative when
  // the receiving end lags. drop_pct is relative to the sending-end voltage.
  LaneNum<L> Vr, delta_deg, I, P_loss, Q_loss, drop_pct;
};

// The receiving-end voltage, its angle behind the sending end, the current, the line losses and
// the voltage drop, after the checks.
template <class L>
PyRes<TwoBusFlow<L>> two_bus_flow(L& l, const LaneNum<L>& Vs, const LaneNum<L>& R, const LaneNum<L>& X,
                                  const LaneNum<L>& P, const LaneNum<L>& Q) {
  PROC_CHECK(l.require_positive("the sending-end voltage", Vs));
  const LaneNum<L> line[] = {R, X};
  PROC_CHECK(l.require_nonnegative("the line resistance and reactance", line));
  // Neither term is negative at this point, so the sum is zero only when both are; a purely
  // resistive or purely reactive line passes. Q has no sign check: a load may also supply reactive
  // power.
  PY_TRY(RX, l.add(R, X));
  PY_TRY(nonzero, l.lt(l.i(0), RX));
  PROC_CHECK(proc_require(nonzero, "the line impedance must not be zero"));
  PROC_CHECK(l.require_nonnegative("the load real power", P));

  // b = 2 (P R + Q X) - Vs Vs
  PY_TRY(PR, l.mul(P, R));
  PY_TRY(QX, l.mul(Q, X));
  PY_TRY(PR_QX, l.add(PR, QX));
  PY_TRY(twice, l.mul(l.i(2), PR_QX));
  PY_TRY(VsVs, l.mul(Vs, Vs));
  // b and the product below are the coefficients of a quadratic in Vr^2: Vr^4 + b Vr^2 + (P P + Q
  // Q)(R R + X X) = 0.
  PY_TRY(b, l.sub(twice, VsVs));
  // disc = b b - (4 (P P + Q Q)) (R R + X X)
  PY_TRY(bb, l.mul(b, b));
  PY_TRY(PP, l.mul(P, P));
  PY_TRY(QQ, l.mul(Q, Q));
  PY_TRY(S2, l.add(PP, QQ));
  PY_TRY(S2_4, l.mul(l.i(4), S2));
  PY_TRY(RR, l.mul(R, R));
  PY_TRY(XX, l.mul(X, X));
  PY_TRY(Z2, l.add(RR, XX));
  PY_TRY(product, l.mul(S2_4, Z2));
  PY_TRY(disc, l.sub(bb, product));
  // Zero is accepted: it is the largest load the line can carry at this power factor, where the
  // two roots meet. With Vs = 1, R = 0, X = 0.5, Q = 0, a load P = 1 gives disc = 0 and Vr^2 =
  // 0.5, while P = 1.1 gives -0.21 and is refused.
  PY_TRY(solvable, l.le(l.i(0), disc));
  PROC_CHECK(proc_require(solvable, "the load exceeds what the line can deliver: the load flow has no solution"));

  // Vr^2 = (-b + sqrt(disc)) / 2, the larger root
  PY_TRY(neg_b, l.neg(b));
  PY_TRY(root, l.sqrt(disc));
  // A non-negative disc also means b < 0, rounding aside. P R + Q X cannot exceed the product of
  // apparent power and impedance magnitude, so a positive b would be too small to make disc
  // non-negative. The sum is therefore positive, and Vr can serve as a divisor below. The smaller
  // root is the low-voltage solution and is dropped.
  PY_TRY(upper, l.add(neg_b, root));
  PY_TRY(Vr2, l.div(upper, l.i(2)));
  PY_TRY(Vr, l.sqrt(Vr2));
  // Vs as a phasor against Vr: Vr + (P R + Q X)/Vr + j (P X - Q R)/Vr
  PY_TRY(PR_re, l.mul(P, R));
  PY_TRY(QX_re, l.mul(Q, X));
  PY_TRY(along, l.add(PR_re, QX_re));
  PY_TRY(along_Vr, l.div(along, Vr));
  PY_TRY(Vs_re, l.add(Vr, along_Vr));
  PY_TRY(PX, l.mul(P, X));
  PY_TRY(QR, l.mul(Q, R));
  PY_TRY(across, l.sub(PX, QR));
  PY_TRY(Vs_im, l.div(across, Vr));
  // I = hypot(P, Q) / (SQRT3 Vr)
  PY_TRY(S, l.hypot(P, Q));
  // The factor treats P and Q as three-phase totals and the voltages as line-to-line values.
  PY_TRY(sqrt3, l.number(sqrt3_get()));
  PY_TRY(sqrt3_Vr, l.mul(sqrt3, Vr));
  PY_TRY(I, l.div(S, sqrt3_Vr));
  // k = (P P + Q Q) / Vr^2
  PY_TRY(PP_k, l.mul(P, P));
  PY_TRY(QQ_k, l.mul(Q, Q));
  PY_TRY(S2_k, l.add(PP_k, QQ_k));
  // Equals three times the current squared, because the square of sqrt(3) cancels the 3.
  // Multiplying by R or X therefore gives the loss of all three phases.
  PY_TRY(k, l.div(S2_k, Vr2));

  PY_TRY(angle, l.atan2(Vs_im, Vs_re));
  PY_TRY(angle_deg, l.degrees(angle));
  // The phasor above is Vs seen from Vr, so the sign is turned to report Vr seen from Vs. In the P
  // = 1, X = 0.5 example both components are 0.7071, the angle is 45 degrees and the result is
  // -45.
  PY_TRY(delta_deg, l.neg(angle_deg));
  PY_TRY(P_loss, l.mul(k, R));
  PY_TRY(Q_loss, l.mul(k, X));
  // A difference of magnitudes, not the length of the phasor drop; it is negative when the load
  // raises the receiving-end voltage above Vs.
  PY_TRY(drop, l.sub(Vs, Vr));
  PY_TRY(drop100, l.mul(l.i(100), drop));
  PY_TRY(drop_pct, l.div(drop100, Vs));
  return TwoBusFlow<L>{Vr, delta_deg, I, P_loss, Q_loss, drop_pct};
}

// The output dict, rounded.
PyResult two_bus_outputs(const TwoBusFlow<DoubleLane>& o) {
  // Names and values are paired by position, so both lists must change together.
  thread_local const LaneOutputKeys<6> keys({"Vr", "delta_deg", "I", "P_loss", "Q_loss", "voltage_drop_pct"});
  return lane_float_outputs(keys, {o.Vr, o.delta_deg, o.I, o.P_loss, o.Q_loss, o.drop_pct});
}
PyResult two_bus_outputs(const TwoBusFlow<BoxedLane>& o) {
  return proc_round_outputs(proc_dict({{"Vr", o.Vr},
                                       {"delta_deg", o.delta_deg},
                                       {"I", o.I},
                                       {"P_loss", o.P_loss},
                                       {"Q_loss", o.Q_loss},
                                       {"voltage_drop_pct", o.drop_pct}}));
}

// ---------------------------------------------------------------------------------------------
// The power angle of a line between two voltages, in either lane.

template <class L>
PyRes<std::array<LaneNum<L>, 5>> power_angle(L& l, const LaneNum<L>& V1, const LaneNum<L>& V2, const LaneNum<L>& X,
                                             const LaneNum<L>& P) {
  const LaneNum<L> positive[] = {V1, V2, X};
  PROC_CHECK(l.require_positive("the voltages and the reactance", positive));
  PY_TRY(V1V2, l.mul(V1, V2));
  PY_TRY(Pmax, l.div(V1V2, X));
  // The sign of P gives the direction of flow, so only its size is held against the limit. The
  // strict comparison keeps the angle short of 90 degrees either way. With V1 = V2 = 1, X = 0.5
  // and P = 1, Pmax is 2, the angle 30 degrees and the margin 50.
  PY_TRY(P_abs, l.abs(P));
  PY_TRY(below, l.lt(P_abs, Pmax));
  PROC_CHECK(proc_require(below, "the power exceeds the steady-state limit V1 V2/X"));
  PY_TRY(ratio, l.div(P, Pmax));
  PY_TRY(delta, l.asin(ratio));

  PY_TRY(delta_deg, l.degrees(delta));
  // Q_sent = (V2 V2 - (V1 V2) cos delta) / X
  PY_TRY(V2V2, l.mul(V2, V2));
  PY_TRY(V1V2_s, l.mul(V1, V2));
  PY_TRY(cos_s, l.cos(delta));
  PY_TRY(along_s, l.mul(V1V2_s, cos_s));
  PY_TRY(num_s, l.sub(V2V2, along_s));
  PY_TRY(Q_sent, l.div(num_s, X));
  // Q_received = ((V1 V2) cos delta - V1 V1) / X
  PY_TRY(V1V2_r, l.mul(V1, V2));
  PY_TRY(cos_r, l.cos(delta));
  PY_TRY(along_r, l.mul(V1V2_r, cos_r));
  PY_TRY(V1V1, l.mul(V1, V1));
  PY_TRY(num_r, l.sub(along_r, V1V1));
  PY_TRY(Q_received, l.div(num_r, X));
  // margin = (100 (Pmax - P)) / Pmax
  PY_TRY(headroom, l.sub(Pmax, P));
  PY_TRY(scaled, l.mul(l.i(100), headroom));
  PY_TRY(margin, l.div(scaled, Pmax));
  // The array has no names: its order has to match POWER_ANGLE_OUTPUTS, and the typed entry point
  // passes the same order on.
  return std::array<LaneNum<L>, 5>{delta_deg, Pmax, Q_sent, Q_received, margin};
}

// ---------------------------------------------------------------------------------------------
// Governor droop sharing, written once for both lanes.

// One generator: its droop r and rating S.
template <class L>
struct DroopUnit {
  LaneNum<L> r, S;
};

// zip(R, ratings) into `units` when len(R) == len(ratings) >= 1 (else false, the refusal); the
// double lane reads contiguous finite floats, the boxed lane the runtime's len and zip.
template <class L>
PyRes<bool> droop_units(L& l, const typename L::Seq& R, const typename L::Seq& ratings,
                        std::vector<DroopUnit<L>>& units) {
  // The two lanes have different sequence types, so each branch compiles only for its own lane. In
  // both, false stands for unequal or empty lists, which the caller turns into a refusal, while a
  // runtime error travels on as an error.
  if constexpr (L::doubles) {
    if (R.size() != ratings.size()) return false;
    PY_TRY(some, l.le(l.i(1), l.i(static_cast<std::int64_t>(R.size()))));
    if (!some) return false;
    units.reserve(R.size());
    for (std::size_t k = 0; k < R.size(); ++k) units.push_back({R[k], ratings[k]});
  } else {
    PY_TRY(n_R, builtin_len(R));
    PY_TRY(n_S, builtin_len(ratings));
    PY_TRY(paired, proc_all_hold([&]() -> PyRes<bool> { return value_eq(n_R, n_S); },
                                 [&] { return value_le(value_int(1), n_R); }));
    if (!paired) return false;
    PY_TRY(zipped, builtin_zip(std::vector<Value>{R, ratings}));
    PY_TRY(generators, value_iter(zipped));
    units.reserve(generators.size());
    // Each item from zip is a pair, with the droop first and the rating second.
    for (const Value& g : generators) units.push_back({g.tuple().items[0], g.tuple().items[1]});
  }
  return true;
}

template <class L>
struct DroopShares {
  // dP_gen follows the order of the generators. relief is the part of the load change that the
  // load itself absorbs through damping.
  LaneNum<L> df, f;
  std::vector<LaneNum<L>> dP_gen;
  LaneNum<L> relief;
};

template <class L>
PyRes<DroopShares<L>> droop_sharing(L& l, const typename L::Seq& R, const typename L::Seq& ratings,
                                    const LaneNum<L>& dP, const LaneNum<L>& f0, const LaneNum<L>& D) {
  std::vector<DroopUnit<L>> units;
  PY_TRY(paired, droop_units(l, R, ratings, units));
  PROC_CHECK(proc_require(paired, "give one droop and one rating per generator"));
  // All units are checked before any division. Positive r, S and f0 with D >= 0 make beta strictly
  // positive, so the division that gives df needs no check of its own.
  for (const DroopUnit<L>& u : units) {
    PY_TRY(r_positive, l.lt(l.i(0), u.r));
    bool ok = r_positive;
    if (ok) {
      PY_TRY(S_positive, l.lt(l.i(0), u.S));
      ok = S_positive;
    }
    PROC_CHECK(proc_require(ok, "droops and ratings must be positive"));
  }
  PROC_CHECK(l.require_positive("the frequency", f0));
  PROC_CHECK(l.require_nonnegative("the load damping D", D));

  // beta = sum of S / (r f0), plus D
  std::vector<LaneNum<L>> stiffness;
  stiffness.reserve(units.size());
  for (const DroopUnit<L>& u : units) {
    PY_TRY(rf, l.mul(u.r, f0));
    // Each unit adds its power change per unit of frequency. With f0 = 50, a droop of 0.05 on
    // rating 100 gives 40 and 0.04 on 200 gives 100; D = 10 makes beta 150, and dP = 30 then gives
    // df = -0.2 and f = 49.8.
    PY_TRY(s, l.div(u.S, rf));
    stiffness.push_back(std::move(s));
  }
  PY_TRY(total, l.sum(std::move(stiffness)));
  PY_TRY(beta, l.add(total, D));
  PY_TRY(neg_dP, l.neg(dP));
  PY_TRY(df, l.div(neg_dP, beta));
  PY_TRY(f, l.add(f0, df));
  // each generator: ((-df) S) / (r f0)
  DroopShares<L> out{df, f, {}, {}};
  out.dP_gen.reserve(units.size());
  for (const DroopUnit<L>& u : units) {
    PY_TRY(neg_df, l.neg(df));
    PY_TRY(num, l.mul(neg_df, u.S));
    PY_TRY(rf, l.mul(u.r, f0));
    PY_TRY(share, l.div(num, rf));
    out.dP_gen.push_back(std::move(share));
  }
  PY_TRY(neg_D, l.neg(D));
  // The generator shares and this term add up to dP, rounding aside: in the example 8 + 20 + 2 =
  // 30.
  PY_TRY(relief, l.mul(neg_D, df));
  out.relief = std::move(relief);
  return out;
}

// The outputs dict of either lane's shares, rounded as the outputs dict rounds them.
template <class L>
PyResult droop_outputs(const DroopShares<L>& o) {
  std::vector<Value> shares;
  shares.reserve(o.dP_gen.size());
  for (const LaneNum<L>& x : o.dP_gen) shares.push_back(lane_value(x));
  return proc_round_outputs(proc_dict({{"df", lane_value(o.df)},
                                       {"f", lane_value(o.f)},
                                       {"dP_gen", value_new_list(std::move(shares))},
                                       {"dP_load_damping", lane_value(o.relief)}}));
}

}  // namespace

PyResult energy_power_angle_compute(Value V1, Value V2, Value X, Value P) {
  thread_local const LaneOutputKeys<5> keys(POWER_ANGLE_OUTPUTS);
  // The generic lambda lets the one formula compile for both lanes.
  return lane_either([](auto& l, const auto&... a) { return power_angle(l, a...); }, lane_rounded_outputs_as(keys), V1,
                     V2, X, P);
}

std::optional<PyStatus> energy_power_angle_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) { return power_angle(l, a...); });
}

PyResult energy_economic_dispatch_compute(Value costs, Value demand) {
  PY_TRY(count, builtin_len(costs));
  PY_TRY(some, value_le(value_int(1), count));
  PROC_CHECK(proc_require(some, "give at least one generator"));

  std::vector<DispatchUnit<BoxedLane>> units;
  PY_TRY(rows, value_for_iter(costs));
  while (std::optional<Value> row = list_iter_next(rows)) {
    PY_TRY(len, builtin_len(*row));
    // Length is checked before indexing, so a longer row is refused instead of having its extra
    // entries ignored.
    PROC_CHECK(proc_require(value_eq(len, value_int(5)),
                            "each generator row is: a, b, c, Pmin, Pmax (cost a + b P + c P^2 in $/h, P in MW)"));
    std::vector<Value> u;
    for (std::int64_t i = 0; i < 5; ++i) {
      PY_TRY(e, at(*row, i));
      u.push_back(std::move(e));
    }
    // These checks run on the boxed values before a lane is chosen, so a bad row gets the same
    // refusal whichever lane would follow.
    PY_TRY(c_ok, value_lt(value_int(0), u[2]));
    PROC_CHECK(proc_require(c_ok, "the quadratic cost coefficient c must be positive"));
    PY_TRY(limits_ok, proc_all_hold([&] { return value_le(value_int(0), u[3]); }, [&] { return value_lt(u[3], u[4]); }));
    PROC_CHECK(proc_require(limits_ok, "each generator needs 0 <= Pmin < Pmax"));
    units.push_back({u[0], u[1], u[2], u[3], u[4]});
  }
  // Stays empty when the demand or any unit field is not a float, or when the double run yields
  // nothing; the boxed lane then does the work.
  std::optional<PyRes<DispatchResult>> plain;
  if (lane_float(demand)) {
    std::vector<DispatchUnit<DoubleLane>> doubles;
    doubles.reserve(units.size());
    for (const DispatchUnit<BoxedLane>& u : units) {
      // Stopping early leaves doubles shorter than units, and the size comparison after the loop
      // uses that to reject a partial conversion.
      if (!lane_floats({&u.a, &u.b, &u.c, &u.Pmin, &u.Pmax})) break;
      doubles.push_back({u.a.as_float(), u.b.as_float(), u.c.as_float(), u.Pmin.as_float(), u.Pmax.as_float()});
    }
    if (doubles.size() == units.size())
      plain = lane_run(LaneKernel::EconomicDispatch,
                       [&](DoubleLane& l) { return economic_dispatch(l, doubles, demand.as_float()); });
  }
  BoxedLane boxed;
  PyRes<DispatchResult> r = plain ? std::move(*plain) : economic_dispatch(boxed, units, demand);
  if (!r.ok()) return std::move(r).error();
  return proc_round_outputs(proc_dict({{"lambda_", r.value().lambda}, {"P", r.value().P}, {"cost", r.value().cost}}));
}

PyResult energy_droop_sharing_compute(Value R, Value ratings, Value dP, Value f0, Value D) {
  if (lane_floats({&dP, &f0, &D})) {
    LaneFloats r, S;
    // Both lists must read as floats as well; one that does not sends the whole calculation to the
    // boxed lane, so the lanes are never mixed.
    if (r.read(R) && S.read(ratings)) {
      if (auto o = lane_run([&](DoubleLane& l) {
            return droop_sharing(l, r.view(), S.view(), dP.as_float(), f0.as_float(), D.as_float());
          })) {
        if (!o->ok()) return PyErr(o->error());
        return droop_outputs(o->value());
      }
    }
  }
  BoxedLane l;
  PY_TRY(o, droop_sharing(l, R, ratings, dP, f0, D));
  return droop_outputs(o);
}

PyResult energy_critical_clearing_compute(Value Pm, Value Pmax_pre, Value Pmax_fault, Value Pmax_post, Value H,
                                          Value f) {
  const bool has_H = !value_is(H, value_none()), has_f = !value_is(f, value_none());
  // The double lane runs with both H and f or with neither. If only one is given, the boxed lane
  // takes over and clearing_angles refuses there.
  if ((!has_H && !has_f) || (lane_float(H) && lane_float(f))) {
    if (lane_floats({&Pm, &Pmax_pre, &Pmax_fault, &Pmax_post})) {
      // Named locals, because the lambda passes pointers to the numbers inside them; a null
      // pointer tells clearing_angles that the value was not given.
      const std::optional<double> H_f = lane_float(H), f_f = lane_float(f);
      if (auto r = lane_run([&](DoubleLane& l) {
            return clearing_angles(l, Pm.as_float(), Pmax_pre.as_float(), Pmax_fault.as_float(), Pmax_post.as_float(),
                                   H_f ? &*H_f : nullptr, f_f ? &*f_f : nullptr);
          })) {
        if (!r->ok()) return PyErr(r->error());
        return clearing_outputs(r->value());
      }
    }
  }
  BoxedLane l;
  PY_TRY(angles, clearing_angles(l, Pm, Pmax_pre, Pmax_fault, Pmax_post, has_H ? &H : nullptr, has_f ? &f : nullptr));
  return clearing_outputs(angles);
}

std::optional<PyStatus> energy_critical_clearing_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::array<double, 4>> x = typed_numbers<4>(args);
  if (!x) return std::nullopt;
  const std::optional<double> H = args.number(4), f = args.number(5);
  // A lone H or f gives no typed answer, just like a non-numeric argument among the first four.
  if (!(H && f) && !(args.none(4) && args.none(5))) return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) -> PyRes<std::array<double, 4>> {
    PY_TRY(a, clearing_angles(l, (*x)[0], (*x)[1], (*x)[2], (*x)[3], H ? &*H : nullptr, f ? &*f : nullptr));
    // The array has a fixed size, so a missing time is filled with 0.0.
    // energy_critical_clearing_output_count reports 3 in that case, which leaves the filler out of
    // the count.
    return std::array<double, 4>{a.d0_deg, a.dmax_deg, a.dcr_deg, a.t_cr.value_or(0.0)};
  });
  return typed_answer(r, outputs);
}

std::size_t energy_critical_clearing_output_count(const TypedArgs& args) { return args.none(4) && args.none(5) ? 3 : 4; }

PyResult energy_two_bus_load_flow_compute(Value Vs, Value R, Value X, Value P, Value Q) {
  return lane_either([](auto& l, const auto&... a) { return two_bus_flow(l, a...); },
                     [](const auto& o) { return two_bus_outputs(o); }, Vs, R, X, P, Q);
}

std::optional<PyStatus> energy_two_bus_load_flow_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<5>(args, outputs, [](DoubleLane& l, auto... a) -> PyRes<std::array<double, 6>> {
    PY_TRY(o, two_bus_flow(l, a...));
    // Flattens the struct in the same order as the keys in two_bus_outputs, so a position means
    // the same in both forms.
    return std::array<double, 6>{o.Vr, o.delta_deg, o.I, o.P_loss, o.Q_loss, o.drop_pct};
  });
}
