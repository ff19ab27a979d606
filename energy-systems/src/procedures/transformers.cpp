#include "procedures/transformers.h"

#include "procedures/shared.h"
#include "py/runtime.h"

PyResult energy_transformer_tests_compute(Value Voc, Value Ioc, Value Poc, Value Vsc, Value Isc, Value Psc) {
  const Value open_circuit[] = {Voc, Ioc, Poc};
  PROC_CHECK(proc_require_positive("the open-circuit readings", open_circuit));
  const Value short_circuit[] = {Vsc, Isc, Psc};
  PROC_CHECK(proc_require_positive("the short-circuit readings", short_circuit));
  PY_TRY(VI_oc, value_mul(Voc, Ioc));
  PY_TRY(oc_below, value_lt(Poc, VI_oc));
  PROC_CHECK(proc_require(oc_below, "the open-circuit power must be below V I (power factor below 1)"));
  PY_TRY(VI_sc, value_mul(Vsc, Isc));
  PY_TRY(sc_below, value_lt(Psc, VI_sc));
  PROC_CHECK(proc_require(sc_below, "the short-circuit power must be below V I (power factor below 1)"));

  PY_TRY(Voc2, value_pow(Voc, value_int(2)));
  PY_TRY(G_c, value_truediv(Poc, Voc2));
  PY_TRY(Y_oc, value_truediv(Ioc, Voc));
  PY_TRY(Y2, value_mul(Y_oc, Y_oc));
  PY_TRY(G2, value_mul(G_c, G_c));
  PY_TRY(B2, value_sub(Y2, G2));
  PY_TRY(B_m, math_call("sqrt", B2));
  PY_TRY(Zeq, value_truediv(Vsc, Isc));
  PY_TRY(Isc2, value_pow(Isc, value_int(2)));
  PY_TRY(Req, value_truediv(Psc, Isc2));
  PY_TRY(Z2, value_mul(Zeq, Zeq));
  PY_TRY(R2, value_mul(Req, Req));
  PY_TRY(X2, value_sub(Z2, R2));
  PY_TRY(Xeq, math_call("sqrt", X2));

  PY_TRY(Rc, value_truediv(value_int(1), G_c));
  PY_TRY(Xm, value_truediv(value_int(1), B_m));
  PY_TRY(VI_oc_pf, value_mul(Voc, Ioc));
  PY_TRY(pf_oc, value_truediv(Poc, VI_oc_pf));
  PY_TRY(VI_sc_pf, value_mul(Vsc, Isc));
  PY_TRY(pf_sc, value_truediv(Psc, VI_sc_pf));
  return proc_round_outputs(proc_dict(
      {{"Rc", Rc}, {"Xm", Xm}, {"Req", Req}, {"Xeq", Xeq}, {"Zeq", Zeq}, {"pf_oc", pf_oc}, {"pf_sc", pf_sc}}));
}

PyResult energy_transformer_max_efficiency_compute(Value S, Value P_core, Value P_cu_fl, Value pf) {
  const Value positive[] = {S, P_core, P_cu_fl};
  PROC_CHECK(proc_require_positive("the rating and the losses", positive));
  PY_TRY(above_zero, value_lt(value_int(0), pf));
  bool pf_ok = above_zero;
  if (pf_ok) {
    PY_TRY(at_most_one, value_le(pf, value_int(1)));
    pf_ok = at_most_one;
  }
  PROC_CHECK(proc_require(pf_ok, "the power factor must lie in (0, 1]"));

  PY_TRY(ratio, value_truediv(P_core, P_cu_fl));
  PY_TRY(x, math_call("sqrt", ratio));
  PY_TRY(S_at_max, value_mul(x, S));
  // eta_max = (((100 x) S) pf) / (((x S) pf) + (2 P_core))
  PY_TRY(a1, value_mul(value_int(100), x));
  PY_TRY(a2, value_mul(a1, S));
  PY_TRY(num_max, value_mul(a2, pf));
  PY_TRY(b1, value_mul(x, S));
  PY_TRY(b2, value_mul(b1, pf));
  PY_TRY(core2, value_mul(value_int(2), P_core));
  PY_TRY(den_max, value_add(b2, core2));
  PY_TRY(eta_max, value_truediv(num_max, den_max));
  // eta_full = ((100 S) pf) / (((S pf) + P_core) + P_cu_fl)
  PY_TRY(c1, value_mul(value_int(100), S));
  PY_TRY(num_full, value_mul(c1, pf));
  PY_TRY(d1, value_mul(S, pf));
  PY_TRY(d2, value_add(d1, P_core));
  PY_TRY(den_full, value_add(d2, P_cu_fl));
  PY_TRY(eta_full, value_truediv(num_full, den_full));
  return proc_round_outputs(proc_dict({{"load_fraction", x},
                                       {"S_at_max", S_at_max},
                                       {"efficiency_max_pct", eta_max},
                                       {"efficiency_full_load_pct", eta_full}}));
}
