// Transformers: parameters from the open- and short-circuit tests, the load of maximum
// efficiency, regulation and efficiency under load, the loaded transformer from its nameplate by
// its load flow, two transformers sharing a load in parallel.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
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

// Regulation and efficiency of a single-phase transformer from its approximate equivalent circuit
// referred to the primary (series Req + jXeq, the shunt Rc || jXm at the primary terminals), at
// rated secondary voltage V2 (the reference) and a load `load` S at the power factor pf:
//   a = V1/V2,  I2' = (load S / V2)/a at angle -acos(pf),  V1r = a V2 + I2' (Req + jXeq),
//   I1 = I2' + V1r (1/Rc + 1/(jXm)),  P_cu = |I2'|^2 Req,  P_core = |V1r|^2/Rc,
//   regulation = 100 (|V1r|/a - V2)/V2,  eta = 100 P_out/(P_out + P_cu + P_core).
// Outputs V1_required, regulation_pct, I1, pf_in, P_out, P_cu, P_core, efficiency_pct.
PyResult energy_transformer_performance_compute(Value S, Value V1, Value V2, Value Req, Value Xeq, Value Rc, Value Xm,
                                                Value load, Value pf, Value pf_type);
// Its outputs, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 8> TRANSFORMER_PERFORMANCE_OUTPUTS = {
    "V1_required", "regulation_pct", "I1", "pf_in", "P_out", "P_cu", "P_core", "efficiency_pct"};
std::optional<PyStatus> energy_transformer_performance_typed(const TypedArgs& args, std::span<double> outputs);

// A two-winding transformer under a load P + jQ on its low-voltage side, rated voltage applied to
// the high-voltage side; per unit on the rating sn:
//   z = vkr + j sqrt(vk^2 - vkr^2),  y_m = P0/sn - j sqrt(max(i0^2 - (P0/sn)^2, 0)),
//   s = (P + jQ)/sn, and the T circuit (z/2, y_m, z/2) solved by Newton steps for the low-voltage
//   side voltage V2; S_in = conj(I1) sn, losses S_in - (P + jQ), loading 100 max(|I1|, |I2|).
// Outputs V_lv_actual, V_lv_pu, delta_deg, P_loss, Q_loss, efficiency_pct, loading_pct.
PyResult energy_transformer_loading_compute(Value sn, Value V_hv, Value V_lv, Value vk, Value vkr, Value P0, Value i0,
                                            Value P, Value Q);
// Its outputs, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 7> TRANSFORMER_LOADING_OUTPUTS = {
    "V_lv_actual", "V_lv_pu", "delta_deg", "P_loss", "Q_loss", "efficiency_pct", "loading_pct"};
std::optional<PyStatus> energy_transformer_loading_typed(const TypedArgs& args, std::span<double> outputs);

// Two transformers with equal voltage ratios in parallel on a common secondary at V_lv, sharing
// the load S_L = P + jQ; each series impedance in ohms on that secondary:
//   Z_i = (vkr_i + j sqrt(vk_i^2 - vkr_i^2)) V_lv^2 / S_i,
//   S_1 = S_L conj(Z_2/(Z_1 + Z_2)),  S_2 = S_L conj(Z_1/(Z_1 + Z_2)).
// Outputs S1_share, S2_share, P1, Q1, P2, Q2, share1_pct_of_rating, share2_pct_of_rating.
PyResult energy_parallel_transformers_compute(Value S1, Value vk1, Value vkr1, Value S2, Value vk2, Value vkr2,
                                              Value V_lv, Value P, Value Q);
// Its outputs, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 8> PARALLEL_TRANSFORMERS_OUTPUTS = {
    "S1_share", "S2_share", "P1", "Q1", "P2", "Q2", "share1_pct_of_rating", "share2_pct_of_rating"};
std::optional<PyStatus> energy_parallel_transformers_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_transformer_tests, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 7> TRANSFORMER_TESTS_OUTPUTS = {
    "Rc", "Xm", "Req", "Xeq", "Zeq", "pf_oc", "pf_sc"};
std::optional<PyStatus> energy_transformer_tests_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_transformer_max_efficiency, in the order of its result dict, and its typed
// form (typed_kernel.h).
inline constexpr std::array<std::string_view, 4> TRANSFORMER_MAX_EFFICIENCY_OUTPUTS = {
    "load_fraction", "S_at_max", "efficiency_max_pct", "efficiency_full_load_pct"};
std::optional<PyStatus> energy_transformer_max_efficiency_typed(const TypedArgs& args, std::span<double> outputs);
