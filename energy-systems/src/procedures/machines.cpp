/*
 * Computes steady-state figures for AC machines: synchronous speed and slip, a generator's
 * internal EMF, an induction motor at a slip, and its breakdown torque. Each calculation is one
 * template over a lane, so the same checks and arithmetic, in the same order, serve plain doubles
 * and boxed runtime values. The compute entry points use the double lane when the inputs qualify
 * and start again on the boxed lane when they do not or when lane_run gives no result. The typed
 * entry points have only the double lane and answer nullopt for arguments they cannot take.
 */
#include "procedures/machines.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/cmath.h"
#include "py/methods.h"
#include "py/runtime.h"

namespace {

bool is_star(const Value& connection) { return value_eq(connection, proc_str("star")); }

// ---------------------------------------------------------------------------------------------
// Synchronous speed and slip, in either lane (kernel.h). The pole count is an int: on the double
// lane its exact double (within 2^53), on the boxed lane the runtime value (`poles_is_int` its
// kind).

template <class L>
using Num = LaneNum<L>;

// poles % 2 == 0 (not a budgeted operation).
template <class L>
PyRes<bool> even_count(const Num<L>& poles) {
  // The remainder is exact for a whole number held in a double. A negative even count leaves -0.0,
  // which still compares equal to 0.0.
  if constexpr (L::doubles) {
    return std::fmod(poles, 2.0) == 0.0;
  } else {
    PY_TRY(rest, value_mod(poles, value_int(2)));
    return value_eq(rest, value_int(0));
  }
}

// poles is an int and 2 <= poles and poles % 2 == 0 and poles <= 200, left to right.
template <class L>
PyRes<bool> poles_admitted_in(L& l, const Num<L>& poles, bool poles_is_int) {
  // The kind is tested before the value, so a float such as 4.0 is refused although it is even.
  if (!poles_is_int) return false;
  PY_TRY(from_two, l.le(l.i(2), poles));
  if (!from_two) return false;
  PY_TRY(even, even_count<L>(poles));
  if (!even) return false;
  // Reached only by even counts from 2 up: 3 stops at the evenness test, while 202 gets this far
  // and fails here.
  return l.le(poles, l.i(200));
}

// n_sync_rpm, omega_sync and, with the slip or the rotor speed, n_rotor_rpm, slip, slip_frequency.
template <class L>
struct SynchronousSpeed {
  std::array<Num<L>, 5> v{};
  // How many leading entries of v are valid: 2 without slip or rotor speed, 5 with either. Entries
  // past it are only value-initialised and must not be reported.
  std::size_t count = 2;
};

template <class L>
PyRes<SynchronousSpeed<L>> synchronous_speed(L& l, const Num<L>& f, const Num<L>& poles, bool poles_is_int,
                                             const Num<L>* s, const Num<L>* n_r) {
  // The checks run before any arithmetic, and the first to fail decides the message. Positive f
  // and poles also keep the divisions below away from a zero n_sync or pole count.
  PROC_CHECK(l.require_positive("the frequency", f));
  PY_TRY(poles_ok, poles_admitted_in(l, poles, poles_is_int));
  PROC_CHECK(proc_require(poles_ok, "the number of poles must be an even whole number from 2 to 200"));
  // A null pointer means "not given"; both may be null, which leaves just the two synchronous
  // outputs.
  PROC_CHECK(proc_require(s == nullptr || n_r == nullptr, "give the slip or the rotor speed, not both"));

  SynchronousSpeed<L> out;
  // For f = 50 and 4 poles: 6000 / 4 = 1500 rpm, and omega is 4 pi 50 / 4, about 157.08 rad/s.
  PY_TRY(f120, l.mul(l.f(120.0), f));
  PY_TRY(n_sync, l.div(f120, poles));
  // ((4 pi) f) / poles
  PY_TRY(four_pi, l.mul(l.i(4), l.f(PI)));
  PY_TRY(four_pi_f, l.mul(four_pi, f));
  PY_TRY(omega, l.div(four_pi_f, poles));
  out.v[0] = n_sync;
  out.v[1] = omega;

  if (s != nullptr) {
    // Only boxed values need this test here: the compute entry point sends a slip to the double
    // lane only after lane_float has accepted it.
    if constexpr (!L::doubles) PROC_CHECK(proc_require_finite("the slip", *s));
    PY_TRY(minus_one, l.neg(l.i(1)));
    PY_TRY(above, l.lt(minus_one, *s));
    // The upper bound is compared only when the lower one holds. Both bounds are strict, so -1 and
    // 2 themselves are refused.
    bool inside = above;
    if (inside) {
      PY_TRY(below, l.lt(*s, l.i(2)));
      inside = below;
    }
    PROC_CHECK(proc_require(inside, "the slip must lie between -1 and 2"));
    // With n_sync = 1500, f = 50 and s = 0.04 this gives n = 1440 rpm and f_r = 2 Hz. A slip above
    // 1 makes n negative (turning against the field), and a negative slip puts n above n_sync.
    PY_TRY(one_minus_s, l.sub(l.i(1), *s));
    PY_TRY(n, l.mul(n_sync, one_minus_s));
    PY_TRY(f_r, l.mul(*s, f));
    out.v[2] = n;
    out.v[3] = *s;
    out.v[4] = f_r;
    out.count = 5;
  }
  if (n_r != nullptr) {
    if constexpr (!L::doubles) PROC_CHECK(proc_require_finite("the rotor speed", *n_r));
    // Converts rad/s to rpm before comparing with n_sync: 150.8 rad/s is about 1440 rpm, so the
    // rotor is 60 rpm behind 1500 and the slip is 0.04.
    PY_TRY(n_r60, l.mul(*n_r, l.i(60)));
    PY_TRY(two_pi, l.mul(l.i(2), l.f(PI)));
    PY_TRY(n, l.div(n_r60, two_pi));
    PY_TRY(behind, l.sub(n_sync, n));
    PY_TRY(slip, l.div(behind, n_sync));
    PY_TRY(f_r, l.mul(slip, f));
    out.v[2] = n;
    out.v[3] = slip;
    out.v[4] = f_r;
    out.count = 5;
  }
  return out;
}

// The pole count on the double lane: an int within 2^53 (a bool or any other value stays boxed).
std::optional<double> poles_for_lane(const Value& poles) {
  // Beyond 2^53 neighbouring integers can share one double, so the evenness test and the quotients
  // could differ from those on the exact integer.
  constexpr std::int64_t EXACT = std::int64_t{1} << 53;
  if (!poles.is(ValueKind::SmallInt) || poles.as_int() < -EXACT || poles.as_int() > EXACT) return std::nullopt;
  return static_cast<double>(poles.as_int());
}

// ---------------------------------------------------------------------------------------------
// The synchronous generator's internal EMF, in either lane.

template <class L>
PyRes<std::array<Num<L>, 6>> synchronous_generator(L& l, const Num<L>& VL, const Num<L>& IL, const Num<L>& pf,
                                                   const Num<L>& Xs, const Num<L>& Ra, bool leading) {
  const Num<L> positive[] = {VL, IL, Xs};
  PROC_CHECK(l.require_positive("the terminal voltage, the current and the synchronous reactance", positive));
  PROC_CHECK(l.require_nonnegative("the armature resistance", Ra));
  PY_TRY(phi, lane_pf_angle(l, pf, leading));

  PY_TRY(sqrt3, l.number(sqrt3_get()));
  // V stays a real number and so fixes the zero angle; the phase of E taken below is therefore the
  // load angle itself, with no subtraction.
  PY_TRY(V, l.div(VL, sqrt3));
  PY_TRY(minus_phi, l.neg(phi));
  PY_TRY(I, l.rect(IL, minus_phi));
  PY_TRY(Z, l.make_complex(Ra, Xs));
  PY_TRY(ZI, l.mul(Z, I));
  // Example: VL = 400, IL = 10 at unity power factor, Ra = 0, Xs = 5 gives E = 230.94 + j50, so
  // |E| is about 236.29, E_line 409.27 and the angle 12.2 degrees.
  PY_TRY(E, l.add(V, ZI));

  PY_TRY(sqrt3_again, l.number(sqrt3_get()));
  PY_TRY(abs_E, l.abs(E));
  PY_TRY(E_line, l.mul(sqrt3_again, abs_E));
  PY_TRY(E_phase, l.abs(E));
  PY_TRY(angle, l.phase(E));
  PY_TRY(delta_deg, l.degrees(angle));
  PY_TRY(abs_E_reg, l.abs(E));
  // Goes negative when |E| is below V, which a leading load can cause. In the example above the
  // rise is 5.35 V, a regulation of about 2.3 %.
  PY_TRY(rise, l.sub(abs_E_reg, V));
  PY_TRY(rise100, l.mul(l.i(100), rise));
  PY_TRY(regulation, l.div(rise100, V));
  PY_TRY(three_V, l.mul(l.i(3), V));
  PY_TRY(three_V_IL, l.mul(three_V, IL));
  PY_TRY(P, l.mul(three_V_IL, pf));
  Num<L> Q = l.f(0.0);
  // At unity power factor the reactive power is exactly zero, also for a leading load.
  if (!l.eq(pf, l.i(1))) {
    PY_TRY(three_V_q, l.mul(l.i(3), V));
    PY_TRY(three_V_IL_q, l.mul(three_V_q, IL));
    // Q takes its sign from phi, whereas P uses pf directly and does not depend on leading or
    // lagging.
    PY_TRY(sin_phi, l.sin(phi));
    PY_TRY(q, l.mul(three_V_IL_q, sin_phi));
    Q = q;
  }
  return std::array<Num<L>, 6>{E_line, E_phase, delta_deg, regulation, P, Q};
}

// ---------------------------------------------------------------------------------------------
// The induction machine's equivalent circuit, in either lane. The pole count as for the
// synchronous speed; `star` is the connection's comparison with "star".

template <class L>
struct InductionMachine {
  // The machine is built by position in several places, and these fields share one type:
  // reordering them would compile and silently swap resistances with reactances.
  Num<L> VL, f, poles, R1, X1, R2, X2, Xm;
  bool poles_is_int = false, star = false;
};

// The input checks of an induction machine, in order.
template <class L>
PyStatus induction_checks(L& l, const InductionMachine<L>& m) {
  const Num<L> supply[] = {m.VL, m.f};
  PROC_CHECK(l.require_positive("the line voltage and frequency", supply));
  // Narrowed step by step so that a failed test skips the later ones. Unlike poles_admitted_in
  // there is no upper limit: 202 poles pass here.
  bool even = m.poles_is_int;
  if (even) {
    PY_TRY(from_two, l.le(l.i(2), m.poles));
    even = from_two;
  }
  if (even) {
    PY_TRY(rest_zero, even_count<L>(m.poles));
    even = rest_zero;
  }
  PROC_CHECK(proc_require(even, "the number of poles must be an even whole number (2, 4, 6, ...)"));
  const Num<L> stator[] = {m.R1, m.X1};
  PROC_CHECK(l.require_nonnegative("the stator resistance and reactance", stator));
  // These three must be strictly positive, while R1 and X1 may be zero. A positive Xm keeps Z1 +
  // Zm away from zero, and a positive R2 does the same for Z2 and for Zm + Z2.
  const Num<L> rotor[] = {m.R2, m.X2, m.Xm};
  return l.require_positive("the rotor resistance and reactance and the magnetizing reactance", rotor);
}

// ((4 pi) f) / poles: the synchronous angular speed in rad/s.
template <class L>
PyRes<Num<L>> induction_omega(L& l, const InductionMachine<L>& m) {
  PY_TRY(four_pi, l.mul(l.i(4), l.f(PI)));
  PY_TRY(four_pi_f, l.mul(four_pi, m.f));
  return l.div(four_pi_f, m.poles);
}

// The phase voltage of the stator winding: VL / sqrt(3) in star, VL otherwise.
template <class L>
PyRes<Num<L>> induction_phase_voltage(L& l, const InductionMachine<L>& m) {
  // A delta winding lies directly across the line voltage; in star, 400 V between lines leaves
  // about 230.94 V on each winding.
  if (!m.star) return m.VL;
  PY_TRY(sqrt3, l.number(sqrt3_get()));
  return l.div(m.VL, sqrt3);
}

// I_line, I2, pf, P_in, P_ag, P_conv, T, P_out, efficiency_pct at the slip s.
template <class L>
PyRes<std::array<Num<L>, 9>> induction_motor(L& l, const InductionMachine<L>& m, const Num<L>& slip,
                                             const Num<L>& P_rot) {
  PROC_CHECK(induction_checks(l, m));
  // Zero is excluded because R2 and the air-gap power are divided by the slip. One is included
  // because induction_max_torque calls this function at standstill.
  PY_TRY(above_zero, l.lt(l.i(0), slip));
  bool slip_ok = above_zero;
  if (slip_ok) {
    PY_TRY(at_most_one, l.le(slip, l.i(1)));
    slip_ok = at_most_one;
  }
  PROC_CHECK(proc_require(slip_ok, "the slip must lie in (0, 1] (motoring)"));
  PROC_CHECK(l.require_nonnegative("the rotational loss", P_rot));

  PY_TRY(omega_s, induction_omega(l, m));
  PY_TRY(V, induction_phase_voltage(l, m));
  PY_TRY(Z1, l.make_complex(m.R1, m.X1));
  PY_TRY(Zm, l.make_complex(l.i(0), m.Xm));
  // R2/s stands for rotor heating and converted power together: R2 = 0.2 at s = 0.04 gives 5 ohms,
  // of which 0.2 accounts for heat and 4.8 for mechanical power.
  PY_TRY(R2_over_s, l.div(m.R2, slip));
  PY_TRY(Z2, l.make_complex(R2_over_s, m.X2));
  // Zp = (Zm Z2) / (Zm + Z2), Z = Z1 + Zp
  PY_TRY(product, l.mul(Zm, Z2));
  PY_TRY(sum, l.add(Zm, Z2));
  PY_TRY(Zp, l.div(product, sum));
  PY_TRY(Z, l.add(Z1, Zp));
  PY_TRY(I1, l.div(V, Z));
  // Subtracting the stator drop leaves the voltage across the parallel branches, so I2 follows
  // from Z2 alone and the magnetizing current is never needed.
  PY_TRY(drop, l.mul(I1, Z1));
  PY_TRY(E, l.sub(V, drop));
  PY_TRY(I2, l.div(E, Z2));
  PY_TRY(I1_conj, l.conjugate(I1));
  PY_TRY(S, l.mul(V, I1_conj));
  PY_TRY(S_real, l.re(S));
  PY_TRY(P_in, l.mul(l.i(3), S_real));
  // P_ag = ((3 |I2|^2) R2) / slip
  PY_TRY(abs_I2, l.abs(I2));
  PY_TRY(I2_squared, l.pow(abs_I2, l.i(2)));
  PY_TRY(three_I2_squared, l.mul(l.i(3), I2_squared));
  PY_TRY(loss_term, l.mul(three_I2_squared, m.R2));
  PY_TRY(P_ag, l.div(loss_term, slip));
  // An air-gap power of 1000 W at s = 0.04 converts 960 W; the other 40 W heats the rotor. P_out,
  // and the efficiency with it, turns negative when P_rot exceeds P_conv.
  PY_TRY(one_minus_s, l.sub(l.i(1), slip));
  PY_TRY(P_conv, l.mul(one_minus_s, P_ag));
  PY_TRY(P_out, l.sub(P_conv, P_rot));
  // The line current: the phase current in star, sqrt(3) times the winding current in delta.
  PY_TRY(I_line, l.abs(I1));
  // I1 is the winding current. I_line changes only after it has been read from I1, and I1 itself
  // stays per phase for the power factor.
  if (!m.star) {
    PY_TRY(sqrt3, l.number(sqrt3_get()));
    PY_TRY(delta_line, l.mul(sqrt3, I_line));
    I_line = delta_line;
  }

  PY_TRY(I2_out, l.abs(I2));
  // V is real, so the angle of I1 is the whole phase displacement. The cosine drops its sign, so
  // pf does not tell lagging from leading.
  PY_TRY(angle, l.phase(I1));
  PY_TRY(pf, l.cos(angle));
  // Equals P_conv over the rotor speed, since both carry the factor 1 - s, but this form also
  // works at slip 1, where the rotor speed is zero.
  PY_TRY(T, l.div(P_ag, omega_s));
  PY_TRY(P_out100, l.mul(l.i(100), P_out));
  PY_TRY(efficiency, l.div(P_out100, P_in));
  return std::array<Num<L>, 9>{I_line, I2_out, pf, P_in, P_ag, P_conv, T, P_out, efficiency};
}

// s_maxT, T_max, T_start, I_start, V_th, R_th, X_th.
template <class L>
PyRes<std::array<Num<L>, 7>> induction_max_torque(L& l, const InductionMachine<L>& m) {
  PROC_CHECK(induction_checks(l, m));

  PY_TRY(V, induction_phase_voltage(l, m));
  PY_TRY(omega_s, induction_omega(l, m));
  PY_TRY(Z1, l.make_complex(m.R1, m.X1));
  PY_TRY(Zm, l.make_complex(l.i(0), m.Xm));
  // V_th = (V Zm) / (Z1 + Zm), Z_th = (Z1 Zm) / (Z1 + Zm)
  PY_TRY(V_Zm, l.mul(V, Zm));
  PY_TRY(sum_v, l.add(Z1, Zm));
  PY_TRY(V_th, l.div(V_Zm, sum_v));
  PY_TRY(V_th_mag, l.abs(V_th));
  PY_TRY(Z1_Zm, l.mul(Z1, Zm));
  PY_TRY(sum_z, l.add(Z1, Zm));
  PY_TRY(Z_th, l.div(Z1_Zm, sum_z));
  PY_TRY(R_th, l.re(Z_th));
  PY_TRY(X_th, l.im(Z_th));
  // root = sqrt(R_th^2 + (X_th + X2)^2)
  PY_TRY(R_th_squared, l.pow(R_th, l.i(2)));
  PY_TRY(X_loop, l.add(X_th, m.X2));
  PY_TRY(X_loop_squared, l.pow(X_loop, l.i(2)));
  PY_TRY(radicand, l.add(R_th_squared, X_loop_squared));
  // This is the impedance magnitude that R2/s must match for maximum torque. With R_th = 3, X_loop
  // = 4 and R2 = 0.5 the root is 5 and s_maxT is 0.1; an R2 above the root gives a slip above 1.
  PY_TRY(root, l.sqrt(radicand));
  PY_TRY(s_maxT, l.div(m.R2, root));
  // T_max = ((3 |V_th|) |V_th|) / ((2 omega_s) (R_th + root))
  PY_TRY(three_V, l.mul(l.i(3), V_th_mag));
  PY_TRY(numerator, l.mul(three_V, V_th_mag));
  // R2 does not appear in T_max: changing the rotor resistance moves the slip of the peak, not its
  // height.
  PY_TRY(two_omega, l.mul(l.i(2), omega_s));
  PY_TRY(R_root, l.add(R_th, root));
  PY_TRY(denominator, l.mul(two_omega, R_root));
  PY_TRY(T_max, l.div(numerator, denominator));
  // The locked rotor: the motor at slip 1 without rotational loss, its outputs rounded.
  PY_TRY(locked, induction_motor(l, m, l.f(1.0), l.f(0.0)));
  // Index 6 is T and index 0 is I_line in the array induction_motor returns; these indices must
  // follow any change to its order.
  PY_TRY(T_start, l.round12(locked[6]));
  PY_TRY(I_start, l.round12(locked[0]));
  return std::array<Num<L>, 7>{s_maxT, T_max, T_start, I_start, V_th_mag, R_th, X_th};
}

// The machine's numbers on the double lane: every resistance, reactance, VL and f a finite float
// and the pole count an int within 2^53; none otherwise.
std::optional<InductionMachine<DoubleLane>> induction_for_lane(const Value& VL, const Value& f, const Value& poles,
                                                               const Value& R1, const Value& X1, const Value& R2,
                                                               const Value& X2, const Value& Xm, bool star) {
  const std::optional<double> poles_d = poles_for_lane(poles);
  if (!poles_d || !lane_floats({&VL, &f, &R1, &X1, &R2, &X2, &Xm})) return std::nullopt;
  return InductionMachine<DoubleLane>{VL.as_float(), f.as_float(), *poles_d,   R1.as_float(), X1.as_float(),
                                      R2.as_float(), X2.as_float(), Xm.as_float(), true,        star};
}

}  // namespace

PyResult energy_synchronous_speed_compute(Value f, Value poles, Value s, Value n_r) {
  thread_local const LaneOutputKeys<5> keys(SYNCHRONOUS_SPEED_OUTPUTS);
  const bool has_s = !proc_is_none(s), has_n_r = !proc_is_none(n_r);
  const std::optional<double> poles_d = poles_for_lane(poles);
  if (poles_d && lane_float(f) && (!has_s || lane_float(s)) && (!has_n_r || lane_float(n_r))) {
    const double s_d = has_s ? s.as_float() : 0.0, n_r_d = has_n_r ? n_r.as_float() : 0.0;
    if (auto r = lane_run([&](DoubleLane& l) {
          return synchronous_speed(l, f.as_float(), *poles_d, true, has_s ? &s_d : nullptr, has_n_r ? &n_r_d : nullptr);
        })) {
      // An error produced on the double lane, such as a refused input, is the final answer; only
      // an empty lane_run result leads to the boxed lane.
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value().v, r->value().count);
    }
  }
  BoxedLane l;
  PY_TRY(o, synchronous_speed(l, f, poles, proc_is_int(poles), has_s ? &s : nullptr, has_n_r ? &n_r : nullptr));
  return lane_rounded_outputs(keys, o.v, o.count);
}

std::optional<PyStatus> energy_synchronous_speed_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<double> f = args.number(0), s = args.number(2), n_r = args.number(3);
  const std::optional<TypedReal> poles = args.real(1);
  // A missing number is accepted for s and n_r only when the argument is None; any other kind
  // hands the call back with nullopt.
  if (!f || !poles || !poles->is_int || (!s && !args.none(2)) || (!n_r && !args.none(3))) return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) -> PyRes<std::array<double, 5>> {
    PY_TRY(o, synchronous_speed(l, *f, poles->x, true, s ? &*s : nullptr, n_r ? &*n_r : nullptr));
    return o.v;
  });
  return typed_answer(r, outputs);
}

// Must agree with the count synchronous_speed sets, since the typed form passes on all five slots,
// including the unset ones.
std::size_t energy_synchronous_speed_output_count(const TypedArgs& args) { return args.none(2) && args.none(3) ? 2 : 5; }

PyResult energy_synchronous_generator_compute(Value VL, Value IL, Value pf, Value Xs, Value Ra, Value pf_type) {
  thread_local const LaneOutputKeys<6> keys(SYNCHRONOUS_GENERATOR_OUTPUTS);
  const bool leading = value_is_str(pf_type, "leading");
  if (lane_floats({&VL, &IL, &pf, &Xs, &Ra})) {
    if (auto r = lane_run([&](DoubleLane& l) {
          return synchronous_generator(l, VL.as_float(), IL.as_float(), pf.as_float(), Xs.as_float(), Ra.as_float(),
                                       leading);
        })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, synchronous_generator(l, VL, IL, pf, Xs, Ra, leading));
  return lane_rounded_outputs(keys, v);
}

std::optional<PyStatus> energy_synchronous_generator_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::array<double, 5>> x = typed_numbers<5>(args);
  const std::optional<std::string_view> pf_type = args.text(5);
  if (!x || !pf_type) return std::nullopt;
  // Only the exact text "leading" selects a leading load; other texts are computed as lagging.
  const bool leading = *pf_type == "leading";
  auto r = lane_run([&](DoubleLane& l) {
    const auto& [VL, IL, pf, Xs, Ra] = *x;
    return synchronous_generator(l, VL, IL, pf, Xs, Ra, leading);
  });
  return typed_answer(r, outputs);
}

PyResult energy_induction_motor_compute(Value VL, Value f, Value poles, Value R1, Value X1, Value R2, Value X2, Value Xm,
                                        Value slip, Value connection, Value P_rot) {
  thread_local const LaneOutputKeys<9> keys(INDUCTION_MOTOR_OUTPUTS);
  // Compared once, before a lane is chosen, so both lanes use the same connection. Whatever does
  // not equal "star" is treated as delta.
  const bool star = is_star(connection);
  if (lane_floats({&slip, &P_rot})) {
    if (const auto m = induction_for_lane(VL, f, poles, R1, X1, R2, X2, Xm, star)) {
      if (auto r = lane_run([&](DoubleLane& l) { return induction_motor(l, *m, slip.as_float(), P_rot.as_float()); })) {
        if (!r->ok()) return PyErr(r->error());
        return lane_rounded_outputs(keys, r->value());
      }
    }
  }
  BoxedLane l;
  // The boxed machine is built from the original arguments, so nothing from an abandoned
  // double-lane run carries over.
  const InductionMachine<BoxedLane> m{VL, f, poles, R1, X1, R2, X2, Xm, proc_is_int(poles), star};
  PY_TRY(v, induction_motor(l, m, slip, P_rot));
  return lane_rounded_outputs(keys, v);
}

PyResult energy_induction_max_torque_compute(Value VL, Value f, Value poles, Value R1, Value X1, Value R2, Value X2,
                                             Value Xm, Value connection) {
  thread_local const LaneOutputKeys<7> keys(INDUCTION_MAX_TORQUE_OUTPUTS);
  const bool star = is_star(connection);
  if (const auto m = induction_for_lane(VL, f, poles, R1, X1, R2, X2, Xm, star)) {
    if (auto r = lane_run([&](DoubleLane& l) { return induction_max_torque(l, *m); })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  const InductionMachine<BoxedLane> m{VL, f, poles, R1, X1, R2, X2, Xm, proc_is_int(poles), star};
  PY_TRY(v, induction_max_torque(l, m));
  return lane_rounded_outputs(keys, v);
}

namespace {

// The machine from the row's first eight typed arguments: floats, the pole count an int; none
// otherwise. `connection` at position `at`.
std::optional<InductionMachine<DoubleLane>> typed_induction(const TypedArgs& args, std::size_t at) {
  const std::optional<std::array<double, 2>> supply = typed_numbers<2>(args);
  const std::optional<TypedReal> poles = args.real(2);
  const std::optional<std::string_view> connection = args.text(at);
  if (!supply || !poles || !poles->is_int || !connection) return std::nullopt;
  std::array<double, 5> circuit{};
  // Arguments 3 to 7 are R1, X1, R2, X2 and Xm, in the order of the destructuring below.
  for (std::size_t i = 0; i < circuit.size(); ++i) {
    const std::optional<double> x = args.number(3 + i);
    if (!x) return std::nullopt;
    circuit[i] = *x;
  }
  const auto& [R1, X1, R2, X2, Xm] = circuit;
  return InductionMachine<DoubleLane>{(*supply)[0], (*supply)[1], poles->x, R1, X1, R2, X2, Xm, true,
                                      *connection == "star"};
}

}  // namespace

std::optional<PyStatus> energy_induction_motor_typed(const TypedArgs& args, std::span<double> outputs) {
  // The connection is at 9 because the slip takes position 8; the rotational loss follows at 10.
  const std::optional<InductionMachine<DoubleLane>> m = typed_induction(args, 9);
  const std::optional<double> slip = args.number(8), P_rot = args.number(10);
  if (!m || !slip || !P_rot) return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) { return induction_motor(l, *m, *slip, *P_rot); });
  return typed_answer(r, outputs);
}

std::optional<PyStatus> energy_induction_max_torque_typed(const TypedArgs& args, std::span<double> outputs) {
  // No slip comes before the connection here, so it directly follows the eight machine numbers.
  const std::optional<InductionMachine<DoubleLane>> m = typed_induction(args, 8);
  if (!m) return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) { return induction_max_torque(l, *m); });
  return typed_answer(r, outputs);
}
