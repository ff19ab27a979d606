#include "procedures/threephase.h"

#include "procedures/shared.h"
#include "py/runtime.h"

PyResult energy_three_phase_power_compute(Value VL, Value IL, Value pf, Value connection, Value pf_type) {
  const Value line[] = {VL, IL};
  PROC_CHECK(proc_require_positive("the line voltage and line current", line));
  PY_TRY(phi, proc_pf_angle(pf, pf_type));

  PY_TRY(sqrt3, sqrt3_get());
  PY_TRY(sqrt3_VL, value_mul(sqrt3, VL));
  PY_TRY(S, value_mul(sqrt3_VL, IL));

  Value V_phase, I_phase;
  if (value_is_str(connection, "star")) {
    PY_TRY(v, value_truediv(VL, sqrt3));
    V_phase = v;
    I_phase = IL;
  } else {
    PY_TRY(i, value_truediv(IL, sqrt3));
    V_phase = VL;
    I_phase = i;
  }

  PY_TRY(sin_phi, math_call("sin", phi));
  PY_TRY(Q, value_mul(S, sin_phi));
  PY_TRY(P, value_mul(S, pf));
  // At unity power factor the reactive power is exactly zero, also for a leading load.
  if (value_eq(pf, value_int(1))) Q = value_float(0.0);

  return proc_round_outputs(proc_dict({{"P", P}, {"Q", Q}, {"S", S}, {"V_phase", V_phase}, {"I_phase", I_phase}}));
}
