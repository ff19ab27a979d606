// Batteries: the Peukert fit, coulomb counting, the one-RC discharge of a cell, pack sizing.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// Peukert's law t = C_p / I^k fitted by least squares to ln t = ln C_p - k ln I over two or more
// constant-current tests (currents in A, times in h), then at the new current I:
//   runtime_h = C_p I^-k,  capacity_Ah = I runtime_h.
// Outputs k, C_p, runtime_h, capacity_Ah.
PyResult energy_peukert_compute(Value currents, Value times, Value I);

// Coulomb counting over equal steps dt of the currents (positive on discharge) from SOC0 with the
// capacity Q (C): after step j, q_j = sum_{i<=j} I_i dt (a plain running total) and
//   SOC_j = SOC0 - q_j / Q,
// the lowest and highest SOC including SOC0, which must stay within 0 to 1 (1e-12 either side).
// Outputs SOC, SOC_min, SOC_max, charge_out, charge_out_Ah.
PyResult energy_coulomb_counting_compute(Value SOC0, Value Q, Value currents, Value dt);

// A cell as OCV behind R0 and one relaxed R1 || C1 branch, at a constant current I for a time t:
//   tau = R1 C1,  V_rc = I R1 (1 - e^(-t/tau)),  V_terminal = OCV - I R0 - V_rc (> 0),
//   E_delivered = I ((OCV - I R0 - I R1) t + I R1 tau (1 - e^(-t/tau))),
//   heat = I^2 R0 t + I^2 R1 (t - 2 tau (1 - e^(-t/tau)) + (tau/2)(1 - e^(-2t/tau))).
// Outputs V_terminal, V_rc, E_delivered, E_Wh, heat, tau.
PyResult energy_battery_rc_discharge_compute(Value OCV, Value R0, Value R1, Value C1, Value I, Value t);

// The ceiling of x, lowered by one when x exceeds that whole number (at least 1) by no more than
// 1e-9 max(1.0, x): an int (a big integer beyond 64 bits).
PyResult batt_ceil_tol(const Value& x);

// Cells in series and strings in parallel to reach a pack voltage and energy (fewest cells, at
// most ten million):
//   N_s = max(1, ceil(V_target / V_cell)),  N_p = max(1, ceil(E_target / (N_s V_cell Q_cell))),
// both by batt_ceil_tol; the pack's voltage N_s V_cell, energy in kWh and capacity in Ah.
// Outputs N_series, N_parallel, N_cells (ints), V_pack, E_pack_kWh, Q_pack_Ah.
PyResult energy_battery_pack_sizing_compute(Value V_target, Value E_target, Value V_cell, Value Q_cell);

// The outputs of energy_peukert and energy_coulomb_counting, in the order of their result dicts,
// and their typed forms (typed_kernel.h).
inline constexpr std::array<std::string_view, 4> PEUKERT_OUTPUTS = {"k", "C_p", "runtime_h", "capacity_Ah"};
inline constexpr std::array<std::string_view, 5> COULOMB_COUNTING_OUTPUTS = {"SOC", "SOC_min", "SOC_max", "charge_out",
                                                                           "charge_out_Ah"};
std::optional<PyStatus> energy_peukert_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_coulomb_counting_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_battery_rc_discharge, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 6> BATTERY_RC_OUTPUTS = {
    "V_terminal", "V_rc", "E_delivered", "E_Wh", "heat", "tau"};
std::optional<PyStatus> energy_battery_rc_discharge_typed(const TypedArgs& args, std::span<double> outputs);
