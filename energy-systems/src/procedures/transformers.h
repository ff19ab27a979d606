// Single transformers: parameters from the open- and short-circuit tests, the load of maximum
// efficiency.
#pragma once
#include "py/value.h"

// Equivalent-circuit parameters from the open-circuit test (Voc, Ioc, Poc) and the short-circuit
// test (Vsc, Isc, Psc), each on the side where its test was made:
//   G_c = Poc / Voc^2, Y_oc = Ioc / Voc, B_m = sqrt(Y_oc^2 - G_c^2), Rc = 1/G_c, Xm = 1/B_m;
//   Zeq = Vsc / Isc, Req = Psc / Isc^2, Xeq = sqrt(Zeq^2 - Req^2); pf = P / (V I) of each test.
// Outputs Rc, Xm, Req, Xeq, Zeq, pf_oc, pf_sc.
PyResult energy_transformer_tests_compute(Value Voc, Value Ioc, Value Poc, Value Vsc, Value Isc, Value Psc);

// The load at which copper loss equals core loss, for a rating S (VA), core loss P_core and
// full-load copper loss P_cu_fl (W) at the power factor pf:
//   x = sqrt(P_core / P_cu_fl),  eta_max = 100 x S pf / (x S pf + 2 P_core),
//   eta_full = 100 S pf / (S pf + P_core + P_cu_fl).
// Outputs load_fraction, S_at_max, efficiency_max_pct, efficiency_full_load_pct.
PyResult energy_transformer_max_efficiency_compute(Value S, Value P_core, Value P_cu_fl, Value pf);
