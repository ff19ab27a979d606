// Electrical machines: synchronous speed and slip, the synchronous generator, the induction motor at a
// slip and its breakdown torque.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// Synchronous speed of an AC machine from the supply frequency f (Hz) and the pole count:
//   n_s = 120 f / poles (rpm),  omega_s = 4 pi f / poles (rad/s);
// with the slip s: n = n_s (1 - s), f_r = s f; with the rotor speed n_r (rad/s, shown in rpm):
//   s = (n_s - n) / n_s. s and n_r are None when not given (at most one of them may be given).
// Outputs n_sync_rpm, omega_sync and, with s or n_r, n_rotor_rpm, slip, slip_frequency.
PyResult energy_synchronous_speed_compute(Value f, Value poles, Value s, Value n_r);
// Its outputs, in the order of its result dict.
inline constexpr std::array<std::string_view, 5> SYNCHRONOUS_SPEED_OUTPUTS = {"n_sync_rpm", "omega_sync", "n_rotor_rpm",
                                                                            "slip", "slip_frequency"};
// Its typed form (typed_kernel.h), and how many outputs it answers for the typed arguments
// (three more with the slip or the rotor speed).
std::optional<PyStatus> energy_synchronous_speed_typed(const TypedArgs& args, std::span<double> outputs);
std::size_t energy_synchronous_speed_output_count(const TypedArgs& args);

// Internal EMF of a star-connected cylindrical-rotor synchronous generator, per phase with the
// terminal phase voltage V = VL / sqrt(3) as the reference phasor:
//   I = IL at angle -phi,  E = V + (Ra + j Xs) I,
//   E_line = sqrt(3) |E|,  delta = arg E,  regulation = 100 (|E| - V) / V,
//   P = 3 V IL pf,  Q = 3 V IL sin(phi) (0 at unity power factor).
// Outputs E_line, E_phase, delta_deg, regulation_pct, P, Q.
PyResult energy_synchronous_generator_compute(Value VL, Value IL, Value pf, Value Xs, Value Ra, Value pf_type);
// Its outputs, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 6> SYNCHRONOUS_GENERATOR_OUTPUTS = {"E_line", "E_phase",        "delta_deg",
                                                                                "regulation_pct", "P", "Q"};
std::optional<PyStatus> energy_synchronous_generator_typed(const TypedArgs& args, std::span<double> outputs);

// A three-phase induction motor at the slip s from its per-phase equivalent circuit: the phase
// voltage V (VL/sqrt(3) in star, VL in delta) across Z1 = R1 + jX1 in series with jXm || Z2,
// Z2 = R2/s + jX2:
//   I1 = V/Z,  I2 = (V - I1 Z1)/Z2,  P_in = 3 Re(V conj(I1)),  P_ag = 3 |I2|^2 R2/s,
//   P_conv = (1 - s) P_ag,  P_out = P_conv - P_rot,  T = P_ag/omega_s,  omega_s = 4 pi f/poles.
// Outputs I_line, I2, pf, P_in, P_ag, P_conv, T, P_out, efficiency_pct.
PyResult energy_induction_motor_compute(Value VL, Value f, Value poles, Value R1, Value X1, Value R2, Value X2, Value Xm,
                                        Value slip, Value connection, Value P_rot);
// Its outputs, in the order of its result dict.
inline constexpr std::array<std::string_view, 9> INDUCTION_MOTOR_OUTPUTS = {
    "I_line", "I2", "pf", "P_in", "P_ag", "P_conv", "T", "P_out", "efficiency_pct"};
// Its typed form (typed_kernel.h).
std::optional<PyStatus> energy_induction_motor_typed(const TypedArgs& args, std::span<double> outputs);

// The breakdown (maximum) torque of the same motor through the Thevenin equivalent seen from the
// rotor: V_th = V jXm/(Z1 + jXm), Z_th = Z1 jXm/(Z1 + jXm) = R_th + jX_th,
//   s_maxT = R2/sqrt(R_th^2 + (X_th + X2)^2),
//   T_max = 3 |V_th|^2 / (2 omega_s (R_th + sqrt(R_th^2 + (X_th + X2)^2)));
// the starting torque and line current are the motor's at slip 1 without rotational loss.
// Outputs s_maxT, T_max, T_start, I_start, V_th, R_th, X_th.
PyResult energy_induction_max_torque_compute(Value VL, Value f, Value poles, Value R1, Value X1, Value R2, Value X2,
                                             Value Xm, Value connection);
// Its outputs, in the order of its result dict.
inline constexpr std::array<std::string_view, 7> INDUCTION_MAX_TORQUE_OUTPUTS = {"s_maxT", "T_max", "T_start", "I_start",
                                                                               "V_th",   "R_th",  "X_th"};
// Its typed form (typed_kernel.h).
std::optional<PyStatus> energy_induction_max_torque_typed(const TypedArgs& args, std::span<double> outputs);
