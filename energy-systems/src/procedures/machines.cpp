#include "procedures/machines.h"

#include <utility>
#include <vector>

#include "procedures/shared.h"
#include "py/cmath.h"
#include "py/methods.h"
#include "py/runtime.h"

namespace {

// poles is an int and 2 <= poles and poles % 2 == 0, left to right.
PyRes<bool> poles_even(const Value& poles) {
  if (!proc_is_int(poles)) return false;
  PY_TRY(from_two, value_le(value_int(2), poles));
  if (!from_two) return false;
  PY_TRY(rest, value_mod(poles, value_int(2)));
  return value_eq(rest, value_int(0));
}

// The same and poles <= 200.
PyRes<bool> poles_admitted(const Value& poles) {
  PY_TRY(even, poles_even(poles));
  if (!even) return false;
  return value_le(poles, value_int(200));
}

// ((4 pi) f) / poles: the synchronous angular speed in rad/s.
PyResult synchronous_omega(const Value& f, const Value& poles) {
  PY_TRY(four_pi, value_mul(value_int(4), value_float(PI)));
  PY_TRY(four_pi_f, value_mul(four_pi, f));
  return value_truediv(four_pi_f, poles);
}

// The input checks of an induction machine, in order.
PyStatus mach_check_induction(const Value& VL, const Value& f, const Value& poles, const Value& R1, const Value& X1,
                              const Value& R2, const Value& X2, const Value& Xm) {
  const Value supply[] = {VL, f};
  PROC_CHECK(proc_require_positive("the line voltage and frequency", supply));
  PY_TRY(even, poles_even(poles));
  PROC_CHECK(proc_require(even, "the number of poles must be an even whole number (2, 4, 6, ...)"));
  const Value stator[] = {R1, X1};
  PROC_CHECK(proc_require_nonnegative("the stator resistance and reactance", stator));
  const Value rotor[] = {R2, X2, Xm};
  return proc_require_positive("the rotor resistance and reactance and the magnetizing reactance", rotor);
}

bool is_star(const Value& connection) { return value_eq(connection, proc_str("star")); }

// The phase voltage of the stator winding: VL / sqrt(3) in star, VL otherwise.
PyResult mach_phase_voltage(const Value& VL, const Value& connection) {
  if (!is_star(connection)) return VL;
  PY_TRY(sqrt3, sqrt3_get());
  return value_truediv(VL, sqrt3);
}


}  // namespace

PyResult energy_synchronous_speed_compute(Value f, Value poles, Value s, Value n_r) {
  PROC_CHECK(proc_require_positive("the frequency", std::span<const Value>(&f, 1)));
  PY_TRY(poles_ok, poles_admitted(poles));
  PROC_CHECK(proc_require(poles_ok, "the number of poles must be an even whole number from 2 to 200"));
  PROC_CHECK(proc_require(proc_is_none(s) || proc_is_none(n_r), "give the slip or the rotor speed, not both"));

  PY_TRY(f120, value_mul(value_float(120.0), f));
  PY_TRY(n_sync, value_truediv(f120, poles));
  PY_TRY(omega, synchronous_omega(f, poles));
  std::vector<std::pair<Value, Value>> out;
  out.emplace_back(value_new_str("n_sync_rpm"), n_sync);
  out.emplace_back(value_new_str("omega_sync"), omega);

  if (!proc_is_none(s)) {
    PROC_CHECK(proc_require_finite("the slip", s));
    PY_TRY(minus_one, value_neg(value_int(1)));
    PY_TRY(above, value_lt(minus_one, s));
    bool inside = above;
    if (inside) {
      PY_TRY(below, value_lt(s, value_int(2)));
      inside = below;
    }
    PROC_CHECK(proc_require(inside, "the slip must lie between -1 and 2"));
    PY_TRY(one_minus_s, value_sub(value_int(1), s));
    PY_TRY(n, value_mul(n_sync, one_minus_s));
    PY_TRY(f_r, value_mul(s, f));
    out.emplace_back(value_new_str("n_rotor_rpm"), n);
    out.emplace_back(value_new_str("slip"), s);
    out.emplace_back(value_new_str("slip_frequency"), f_r);
  }
  if (!proc_is_none(n_r)) {
    PROC_CHECK(proc_require_finite("the rotor speed", n_r));
    PY_TRY(n_r60, value_mul(n_r, value_int(60)));
    PY_TRY(two_pi, value_mul(value_int(2), value_float(PI)));
    PY_TRY(n, value_truediv(n_r60, two_pi));
    PY_TRY(behind, value_sub(n_sync, n));
    PY_TRY(slip, value_truediv(behind, n_sync));
    PY_TRY(f_r, value_mul(slip, f));
    out.emplace_back(value_new_str("n_rotor_rpm"), n);
    out.emplace_back(value_new_str("slip"), slip);
    out.emplace_back(value_new_str("slip_frequency"), f_r);
  }
  return proc_round_outputs(value_new_dict(std::move(out)));
}

PyResult energy_synchronous_generator_compute(Value VL, Value IL, Value pf, Value Xs, Value Ra, Value pf_type) {
  const Value positive[] = {VL, IL, Xs};
  PROC_CHECK(proc_require_positive("the terminal voltage, the current and the synchronous reactance", positive));
  PROC_CHECK(proc_require_nonnegative("the armature resistance", std::span<const Value>(&Ra, 1)));
  PY_TRY(phi, proc_pf_angle(pf, pf_type));

  PY_TRY(sqrt3, sqrt3_get());
  PY_TRY(V, value_truediv(VL, sqrt3));
  PY_TRY(minus_phi, value_neg(phi));
  const Value polar[] = {IL, minus_phi};
  PY_TRY(I, cmath_call("rect", polar));
  PY_TRY(Z, proc_complex(Ra, Xs));
  PY_TRY(ZI, value_mul(Z, I));
  PY_TRY(E, value_add(V, ZI));

  PY_TRY(sqrt3_again, sqrt3_get());
  PY_TRY(abs_E, builtin_abs(E));
  PY_TRY(E_line, value_mul(sqrt3_again, abs_E));
  PY_TRY(E_phase, builtin_abs(E));
  PY_TRY(angle, cmath_call("phase", std::span<const Value>(&E, 1)));
  PY_TRY(delta_deg, math_call("degrees", angle));
  PY_TRY(abs_E_reg, builtin_abs(E));
  PY_TRY(rise, value_sub(abs_E_reg, V));
  PY_TRY(rise100, value_mul(value_int(100), rise));
  PY_TRY(regulation, value_truediv(rise100, V));
  PY_TRY(three_V, value_mul(value_int(3), V));
  PY_TRY(three_V_IL, value_mul(three_V, IL));
  PY_TRY(P, value_mul(three_V_IL, pf));
  Value Q = value_float(0.0);
  // At unity power factor the reactive power is exactly zero, also for a leading load.
  if (!value_eq(pf, value_int(1))) {
    PY_TRY(three_V_q, value_mul(value_int(3), V));
    PY_TRY(three_V_IL_q, value_mul(three_V_q, IL));
    PY_TRY(sin_phi, math_call("sin", phi));
    PY_TRY(q, value_mul(three_V_IL_q, sin_phi));
    Q = q;
  }
  return proc_round_outputs(proc_dict({{"E_line", E_line},
                                       {"E_phase", E_phase},
                                       {"delta_deg", delta_deg},
                                       {"regulation_pct", regulation},
                                       {"P", P},
                                       {"Q", Q}}));
}

PyResult energy_induction_motor_compute(Value VL, Value f, Value poles, Value R1, Value X1, Value R2, Value X2, Value Xm,
                                        Value slip, Value connection, Value P_rot) {
  PROC_CHECK(mach_check_induction(VL, f, poles, R1, X1, R2, X2, Xm));
  PY_TRY(slip_ok, proc_between(value_int(0), false, slip, value_int(1), true));
  PROC_CHECK(proc_require(slip_ok, "the slip must lie in (0, 1] (motoring)"));
  PROC_CHECK(proc_require_nonnegative("the rotational loss", std::span<const Value>(&P_rot, 1)));

  PY_TRY(omega_s, synchronous_omega(f, poles));
  PY_TRY(V, mach_phase_voltage(VL, connection));
  PY_TRY(Z1, proc_complex(R1, X1));
  PY_TRY(Zm, proc_complex(value_int(0), Xm));
  PY_TRY(R2_over_s, value_truediv(R2, slip));
  PY_TRY(Z2, proc_complex(R2_over_s, X2));
  // Zp = (Zm Z2) / (Zm + Z2), Z = Z1 + Zp
  PY_TRY(product, value_mul(Zm, Z2));
  PY_TRY(sum, value_add(Zm, Z2));
  PY_TRY(Zp, value_truediv(product, sum));
  PY_TRY(Z, value_add(Z1, Zp));
  PY_TRY(I1, value_truediv(V, Z));
  PY_TRY(drop, value_mul(I1, Z1));
  PY_TRY(E, value_sub(V, drop));
  PY_TRY(I2, value_truediv(E, Z2));
  PY_TRY(I1_conj, call_method(I1, "conjugate", {}));
  PY_TRY(S, value_mul(V, I1_conj));
  PY_TRY(S_real, attr_real(S));
  PY_TRY(P_in, value_mul(value_int(3), S_real));
  // P_ag = ((3 |I2|^2) R2) / slip
  PY_TRY(abs_I2, builtin_abs(I2));
  PY_TRY(I2_squared, value_pow(abs_I2, value_int(2)));
  PY_TRY(three_I2_squared, value_mul(value_int(3), I2_squared));
  PY_TRY(loss_term, value_mul(three_I2_squared, R2));
  PY_TRY(P_ag, value_truediv(loss_term, slip));
  PY_TRY(one_minus_s, value_sub(value_int(1), slip));
  PY_TRY(P_conv, value_mul(one_minus_s, P_ag));
  PY_TRY(P_out, value_sub(P_conv, P_rot));
  // The line current: the phase current in star, sqrt(3) times the winding current in delta.
  PY_TRY(I_line, builtin_abs(I1));
  if (!is_star(connection)) {
    PY_TRY(sqrt3, sqrt3_get());
    PY_TRY(delta_line, value_mul(sqrt3, I_line));
    I_line = std::move(delta_line);
  }

  PY_TRY(I2_out, builtin_abs(I2));
  PY_TRY(angle, cmath_call("phase", std::span<const Value>(&I1, 1)));
  PY_TRY(pf, math_call("cos", angle));
  PY_TRY(T, value_truediv(P_ag, omega_s));
  PY_TRY(P_out100, value_mul(value_int(100), P_out));
  PY_TRY(efficiency, value_truediv(P_out100, P_in));
  return proc_round_outputs(proc_dict({{"I_line", I_line},
                                       {"I2", I2_out},
                                       {"pf", pf},
                                       {"P_in", P_in},
                                       {"P_ag", P_ag},
                                       {"P_conv", P_conv},
                                       {"T", T},
                                       {"P_out", P_out},
                                       {"efficiency_pct", efficiency}}));
}

PyResult energy_induction_max_torque_compute(Value VL, Value f, Value poles, Value R1, Value X1, Value R2, Value X2,
                                             Value Xm, Value connection) {
  PROC_CHECK(mach_check_induction(VL, f, poles, R1, X1, R2, X2, Xm));

  PY_TRY(V, mach_phase_voltage(VL, connection));
  PY_TRY(omega_s, synchronous_omega(f, poles));
  PY_TRY(Z1, proc_complex(R1, X1));
  PY_TRY(Zm, proc_complex(value_int(0), Xm));
  // V_th = (V Zm) / (Z1 + Zm), Z_th = (Z1 Zm) / (Z1 + Zm)
  PY_TRY(V_Zm, value_mul(V, Zm));
  PY_TRY(sum_v, value_add(Z1, Zm));
  PY_TRY(V_th, value_truediv(V_Zm, sum_v));
  PY_TRY(V_th_mag, builtin_abs(V_th));
  PY_TRY(Z1_Zm, value_mul(Z1, Zm));
  PY_TRY(sum_z, value_add(Z1, Zm));
  PY_TRY(Z_th, value_truediv(Z1_Zm, sum_z));
  PY_TRY(R_th, attr_real(Z_th));
  PY_TRY(X_th, attr_imag(Z_th));
  // root = sqrt(R_th^2 + (X_th + X2)^2)
  PY_TRY(R_th_squared, value_pow(R_th, value_int(2)));
  PY_TRY(X_loop, value_add(X_th, X2));
  PY_TRY(X_loop_squared, value_pow(X_loop, value_int(2)));
  PY_TRY(radicand, value_add(R_th_squared, X_loop_squared));
  PY_TRY(root, math_call("sqrt", radicand));
  PY_TRY(s_maxT, value_truediv(R2, root));
  // T_max = ((3 |V_th|) |V_th|) / ((2 omega_s) (R_th + root))
  PY_TRY(three_V, value_mul(value_int(3), V_th_mag));
  PY_TRY(numerator, value_mul(three_V, V_th_mag));
  PY_TRY(two_omega, value_mul(value_int(2), omega_s));
  PY_TRY(R_root, value_add(R_th, root));
  PY_TRY(denominator, value_mul(two_omega, R_root));
  PY_TRY(T_max, value_truediv(numerator, denominator));
  // The locked rotor: the motor at slip 1 without rotational loss, already rounded.
  PY_TRY(locked, energy_induction_motor_compute(VL, f, poles, R1, X1, R2, X2, Xm, value_float(1.0), connection,
                                                value_float(0.0)));
  PY_TRY(T_start, value_getitem(locked, proc_str("T")));
  PY_TRY(I_start, value_getitem(locked, proc_str("I_line")));
  return proc_round_outputs(proc_dict({{"s_maxT", s_maxT},
                                       {"T_max", T_max},
                                       {"T_start", T_start},
                                       {"I_start", I_start},
                                       {"V_th", V_th_mag},
                                       {"R_th", R_th},
                                       {"X_th", X_th}}));
}
