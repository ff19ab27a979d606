// Wind power: wind shear, air density at hub height, power in the wind and the actuator disc.
#pragma once
#include "py/value.h"

// The Betz limit 16/27, the largest fraction of the wind's power a rotor can extract; one slot
// per thread.
PyResult betz_limit_get();

// Power (Hellman) law: v2 = v1 (h2/h1)^alpha, with 0 <= alpha <= 1 (1/7 when not stated).
// Output v2.
PyResult energy_wind_shear_power_law_compute(Value v1, Value h1, Value h2, Value alpha);

// Logarithmic profile over a roughness length z0, above the displacement height 0.7 d of
// obstacles of height d: v2 = (v1 ln((h2 - 0.7 d)/z0)) / ln((h1 - 0.7 d)/z0), both heights more
// than z0 above the displacement height. Output v2.
PyResult energy_wind_shear_log_compute(Value v1, Value h1, Value h2, Value z0, Value d);

// Temperature, pressure and density at hub height from a pressure p measured at h_p and a
// temperature T measured at h_T:
//   T_hub = T - 0.0065 (hub - h_T),  p_hub = 100 (p/100 - (hub - h_p)/8)  (1/8 hPa per metre),
//   barometric: rho = 1.225 (p_hub/101330) (288.15/T_hub);  ideal gas: rho = p_hub/(287.058 T_hub).
// Outputs T_hub, p_hub, rho.
PyResult energy_hub_air_density_compute(Value p, Value h_p, Value T, Value h_T, Value hub, Value model);

// Power in the wind through the swept area A = pi D^2/4: P_wind = (1/2) rho A v^3, the Betz
// maximum P_betz = (16/27) P_wind, the power density (1/2) rho v^3 and, for a power coefficient
// 0 < cp <= 16/27, the rotor power P = cp P_wind. Outputs P_wind, P_betz, power_density, area
// and, when cp is given, P.
PyResult energy_wind_power_compute(Value rho, Value D, Value v, Value cp);

// Momentum theory of an ideal rotor with axial induction factor 0 <= a < 0.5:
//   Cp = 4a(1 - a)^2, Ct = 4a(1 - a), v_disc = v(1 - a), v_wake = v(1 - 2a),
//   P = Cp q v, T = Ct q with q = (1/2) rho A v^2. Outputs Cp, Ct, v_disc, v_wake, P, T.
PyResult energy_actuator_disc_compute(Value a, Value rho, Value D, Value v);
