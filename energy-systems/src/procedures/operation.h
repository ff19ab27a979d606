// Operating a power system: power transfer over a reactance, economic dispatch, governor droop,
// critical clearing and the two-bus load flow.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// Power angle between a sending voltage V2 and a receiving voltage V1 (line values) over a
// lossless reactance X, for the three-phase power P:
//   Pmax = V1 V2/X, delta = asin(P/Pmax), Q_sent = (V2^2 - V1 V2 cos delta)/X,
//   Q_received = (V1 V2 cos delta - V1^2)/X, margin = 100 (Pmax - P)/Pmax.
// Outputs delta_deg, Pmax, Q_sent, Q_received, margin_pct.
PyResult energy_power_angle_compute(Value V1, Value V2, Value X, Value P);

// Least-cost dispatch of units with cost a + b P + c P^2 between Pmin and Pmax (rows of costs)
// meeting the demand: every unit strictly between its limits runs at one incremental cost
// lambda = b + 2 c P; lambda by bisection on sum P_i(lambda) = demand with
// P_i(lambda) = min(max((lambda - b_i)/(2 c_i), Pmin_i), Pmax_i).
// Outputs lambda_ (of the first free unit), P, cost.
PyResult energy_economic_dispatch_compute(Value costs, Value demand);

// Primary frequency control after a load step dP (MW): beta = sum S_i/(R_i f0) + D,
// df = -dP/beta, generator i takes -df S_i/(R_i f0), the load damping relieves -D df.
// Outputs df, f, dP_gen, dP_load_damping.
PyResult energy_droop_sharing_compute(Value R, Value ratings, Value dP, Value f0, Value D);

// Equal-area criterion for a machine against an infinite bus (classical model):
//   delta0 = asin(Pm/Pmax_pre), delta_max = pi - asin(Pm/Pmax_post),
//   cos delta_cr = (Pm (delta_max - delta0) + Pmax_post cos delta_max - Pmax_fault cos delta0)
//                  / (Pmax_post - Pmax_fault),
// and with H and f for a fault without transfer t_cr = sqrt(4 H (delta_cr - delta0)/(2 pi f Pm)).
// A clearing angle must lie above delta0. Outputs delta0_deg, delta_max_deg, delta_cr_deg and,
// when computed, t_cr (the key is absent otherwise).
PyResult energy_critical_clearing_compute(Value Pm, Value Pmax_pre, Value Pmax_fault, Value Pmax_post, Value H,
                                          Value f);
// Its outputs in the order of its result dict (t_cr only with H and f), its typed form
// (typed_kernel.h) and how many outputs it answers for the typed arguments.
inline constexpr std::array<std::string_view, 4> CRITICAL_CLEARING_OUTPUTS = {"delta0_deg", "delta_max_deg", "delta_cr_deg",
                                                                             "t_cr"};
std::optional<PyStatus> energy_critical_clearing_typed(const TypedArgs& args, std::span<double> outputs);
std::size_t energy_critical_clearing_output_count(const TypedArgs& args);

// Exact load flow of a line R + jX from a fixed sending voltage Vs into a constant load P + jQ
// (line-to-line voltages, three-phase powers): the larger root of
//   Vr^4 + [2(PR + QX) - Vs^2] Vr^2 + (P^2 + Q^2)(R^2 + X^2) = 0,
// the angle from Vs = Vr + (PR + QX)/Vr + j(PX - QR)/Vr, I = |S|/(sqrt3 Vr), losses |S|^2/Vr^2 (R, X).
// Outputs Vr, delta_deg, I, P_loss, Q_loss, voltage_drop_pct.
PyResult energy_two_bus_load_flow_compute(Value Vs, Value R, Value X, Value P, Value Q);

// The outputs of energy_two_bus_load_flow, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 6> TWO_BUS_OUTPUTS = {
    "Vr", "delta_deg", "I", "P_loss", "Q_loss", "voltage_drop_pct"};
std::optional<PyStatus> energy_two_bus_load_flow_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_power_angle, in the order of its result dict, and its typed form
// (typed_kernel.h).
inline constexpr std::array<std::string_view, 5> POWER_ANGLE_OUTPUTS = {"delta_deg", "Pmax", "Q_sent", "Q_received",
                                                                        "margin_pct"};
std::optional<PyStatus> energy_power_angle_typed(const TypedArgs& args, std::span<double> outputs);
