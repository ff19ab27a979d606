// Transmission lines and per-unit quantities.
#pragma once
#include "py/value.h"

// Short three-phase line as its series impedance Z = R + jX per phase (no shunt admittance)
// feeding a balanced load P at the receiving-end line voltage Vr with power factor pf:
//   I = P / (sqrt(3) Vr pf) at the angle -acos(pf) (positive when leading),
//   Vs = sqrt(3) |Vr/sqrt(3) + I Z|,  losses = 3 |I|^2 R,  Ps = P + losses,
//   regulation = 100 (Vs - Vr)/Vr,  efficiency = 100 P/Ps.
// Outputs Vs, delta_deg, I, losses, Ps, regulation_pct, efficiency_pct.
PyResult energy_short_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value pf_type);

// Medium line by the nominal-pi model, Z = R + jX and Y = jB:
//   A = D = 1 + ZY/2,  B = Z,  C = Y (1 + ZY/4);
//   Vs_ph = A Vr_ph + B Ir,  Is = C Vr_ph + D Ir,  Ss = 3 Vs_ph conj(Is),
//   regulation = 100 (Vs/|A| - Vr)/Vr,  efficiency = 100 P/Ps (Ps = P without resistance).
// Outputs Vs, delta_deg, Is, Ps, losses, regulation_pct, efficiency_pct, A_mag, A_angle_deg,
// B_mag, B_angle_deg.
PyResult energy_medium_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type);

// Long line with uniformly distributed parameters, Z = R + jX and Y = jB for the whole line:
//   gamma l = sqrt(ZY),  Zc = sqrt(Z/Y)  (both with a real part that is not negative),
//   A = D = cosh(gamma l),  B = Zc sinh(gamma l),  C = sinh(gamma l)/Zc,
// then the two-port solution of the medium line. Outputs those eleven, then Zc_mag,
// Zc_angle_deg, alpha_l (Re gamma l, nepers) and beta_l (Im gamma l, radians).
PyResult energy_long_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type);
