// Electrical machines: synchronous speed and slip, the synchronous generator.
#pragma once
#include "py/value.h"

// Synchronous speed of an AC machine from the supply frequency f (Hz) and the pole count:
//   n_s = 120 f / poles (rpm),  omega_s = 4 pi f / poles (rad/s);
// with the slip s: n = n_s (1 - s), f_r = s f; with the rotor speed n_r (rad/s, shown in rpm):
//   s = (n_s - n) / n_s. s and n_r are None when not given (at most one of them may be given).
// Outputs n_sync_rpm, omega_sync and, with s or n_r, n_rotor_rpm, slip, slip_frequency.
PyResult energy_synchronous_speed_compute(Value f, Value poles, Value s, Value n_r);

// Internal EMF of a star-connected cylindrical-rotor synchronous generator, per phase with the
// terminal phase voltage V = VL / sqrt(3) as the reference phasor:
//   I = IL at angle -phi,  E = V + (Ra + j Xs) I,
//   E_line = sqrt(3) |E|,  delta = arg E,  regulation = 100 (|E| - V) / V,
//   P = 3 V IL pf,  Q = 3 V IL sin(phi) (0 at unity power factor).
// Outputs E_line, E_phase, delta_deg, regulation_pct, P, Q.
PyResult energy_synchronous_generator_compute(Value VL, Value IL, Value pf, Value Xs, Value Ra, Value pf_type);
