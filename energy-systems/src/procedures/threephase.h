// Balanced three-phase power.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// Real, reactive and apparent power of a balanced three-phase load from its line-to-line voltage
// VL (V), line current IL (A) and power factor pf, with the phase voltage and current of a star
// or delta connection:
//   S = sqrt(3) VL IL,  P = S pf,  Q = S sin(phi), phi = acos(pf) (negative when leading);
//   star: V_phase = VL / sqrt(3), I_phase = IL;  delta: V_phase = VL, I_phase = IL / sqrt(3).
// Outputs P, Q, S, V_phase, I_phase.
PyResult energy_three_phase_power_compute(Value VL, Value IL, Value pf, Value connection, Value pf_type);

// Its outputs, in the order of its result dict.
inline constexpr std::array<std::string_view, 5> THREE_PHASE_OUTPUTS = {"P", "Q", "S", "V_phase", "I_phase"};
// The same on typed arguments (VL, IL and pf finite floats, connection and pf_type texts), the
// outputs in the order above.
std::optional<PyStatus> energy_three_phase_power_typed(const TypedArgs& args, std::span<double> outputs);
