#include "procedures/machines.h"

#include <utility>
#include <vector>

#include "procedures/shared.h"
#include "py/cmath.h"
#include "py/runtime.h"

namespace {

// poles is an int and 2 <= poles and poles % 2 == 0 and poles <= 200, left to right.
PyRes<bool> poles_admitted(const Value& poles) {
  if (!proc_is_int(poles)) return false;
  PY_TRY(from_two, value_le(value_int(2), poles));
  if (!from_two) return false;
  PY_TRY(rest, value_mod(poles, value_int(2)));
  if (!value_eq(rest, value_int(0))) return false;
  return value_le(poles, value_int(200));
}

}  // namespace

PyResult energy_synchronous_speed_compute(Value f, Value poles, Value s, Value n_r) {
  PROC_CHECK(proc_require_positive("the frequency", std::span<const Value>(&f, 1)));
  PY_TRY(poles_ok, poles_admitted(poles));
  PROC_CHECK(proc_require(poles_ok, "the number of poles must be an even whole number from 2 to 200"));
  PROC_CHECK(proc_require(proc_is_none(s) || proc_is_none(n_r), "give the slip or the rotor speed, not both"));

  PY_TRY(f120, value_mul(value_float(120.0), f));
  PY_TRY(n_sync, value_truediv(f120, poles));
  PY_TRY(four_pi, value_mul(value_int(4), value_float(PI)));
  PY_TRY(four_pi_f, value_mul(four_pi, f));
  PY_TRY(omega, value_truediv(four_pi_f, poles));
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
  const Value parts[] = {Ra, Xs};
  PY_TRY(Z, builtin_complex(parts));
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
