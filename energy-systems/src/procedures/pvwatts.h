// Photovoltaic system output: the PVWatts models, cell temperature and incidence-angle losses.
// Temperatures arrive in kelvin; an output whose symbol ends in _C is degrees Celsius.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "procedures/kernel.h"
#include "py/value.h"

// A temperature in kelvin as degrees Celsius: T - 273.15, in either lane (kernel.h).
template <class L>
PyRes<LaneNum<L>> pv_kelvin_to_celsius_in(L& l, const LaneNum<L>& T) {
  return l.sub(T, l.f(273.15));
}
PyResult pv_kelvin_to_celsius(Value T);

// Admits a temperature T (K) with 150 <= T <= 400 (a bool, int or float); else refuses with
// "the " + names + " must lie between 150 K and 400 K".
PyStatus pv_check_cell_temperature(std::string_view names, const Value& T);

// The Sandia parameter sets, mount text -> (a, b, dT), one slot per thread.
PyResult sapm_mounts_get();

// Sandia Array Performance Model (King et al. 2004), for the mount's parameter set (a, b, dT):
//   T_m = G exp(a + b v) + T_a,  T_c = T_m + (G/1000) dT  (degC).
// Outputs T_module_C, T_cell_C, T_cell (K).
PyResult energy_cell_temperature_sapm_compute(Value poa, Value T_air, Value wind, Value mount);

// Ross model with the NOCT coefficient: T_c = T_a + (NOCT - 20)/800 G (degC, G in W/m^2).
// Outputs T_cell (K), T_cell_C.
PyResult energy_cell_temperature_noct_compute(Value poa, Value T_air, Value noct);

// Faiman (2008) heat-loss model: T = T_a + G/(u0 + u1 v) (degC).
// Outputs T_cell (K), T_cell_C.
PyResult energy_cell_temperature_faiman_compute(Value poa, Value T_air, Value wind, Value u0, Value u1);

// PVWatts DC power: P = (G/1000) P_dc0 [1 + gamma (T_c - 25)], gamma a fraction per K in
// [-0.02, 0.01]; not clamped. Outputs pdc (W), pdc_kW.
PyResult energy_pvwatts_dc_compute(Value G_eff, Value T_cell, Value pdc0, Value gamma);

// PVWatts inverter: zeta = P_dc/P_dc0,
//   eta = (eta_nom/eta_ref)(-0.0162 zeta - 0.0059/zeta + 0.9858),
//   P_ac = max(0, min(eta_nom P_dc0, eta P_dc)), clipped when P_ac is the rating.
// Outputs pac (W), efficiency = P_ac/P_dc, clipped.
PyResult energy_pvwatts_inverter_compute(Value pdc, Value pdc0, Value eta_nom, Value eta_ref);

// An array's NOCT cell temperature and its PVWatts DC output with the plane-of-array irradiance as
// the effective irradiance; derate = pdc/((G/1000) P_dc0). Outputs T_cell (K), T_cell_C, pdc (W),
// derate.
PyResult energy_pv_array_output_compute(Value poa, Value T_air, Value noct, Value pdc0, Value gamma);

// ASHRAE incidence angle modifier: IAM = max(0, 1 - b0 (1/cos(aoi) - 1)), 0 from 90 degrees on;
// aoi in degrees, 0 <= aoi <= 180, 0 < b0 < 1. Output iam.
PyResult energy_iam_ashrae_compute(Value aoi, Value b0);

// Physical incidence angle modifier of a glass cover (De Soto 2006): Snell's law
// sin(theta_r) = sin(aoi)/n, Fresnel reflectances r_s, r_p, absorption exp(-K L/cos(theta_r)),
//   IAM = ((1 - r_s) + (1 - r_p))/2 exp(-K L/cos(theta_r)) / ((1 - r_0) exp(-K L)),
// r_0 = ((1 - n)/(1 + n))^2; 0 <= aoi < 90 degrees, 1 < n < 3, K (1/m) and L (m) >= 0. Output iam.
PyResult energy_iam_physical_compute(Value aoi, Value n, Value K, Value L);

// The PVWatts default losses, a list of (name, percent) tuples in their order, one slot per thread.
PyResult pvwatts_default_losses_get();

// Combined PVWatts losses: L = 1 - prod(1 - L_i) over the ten named losses (fractions in [0, 1)),
// a loss not in `losses` (a dict, name -> fraction) taking its default percent / 100.0.
// Outputs total_loss, performance_factor, total_loss_pct.
PyResult energy_pvwatts_losses_compute(Value losses);

// The outputs of energy_iam_ashrae, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 1> IAM_ASHRAE_OUTPUTS = {"iam"};
std::optional<PyStatus> energy_iam_ashrae_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_iam_physical, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 1> IAM_PHYSICAL_OUTPUTS = {"iam"};
std::optional<PyStatus> energy_iam_physical_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_cell_temperature_noct, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> CELL_TEMPERATURE_NOCT_OUTPUTS = {"T_cell", "T_cell_C"};
std::optional<PyStatus> energy_cell_temperature_noct_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_cell_temperature_faiman, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> CELL_TEMPERATURE_FAIMAN_OUTPUTS = {"T_cell", "T_cell_C"};
std::optional<PyStatus> energy_cell_temperature_faiman_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_pvwatts_dc, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> PVWATTS_DC_OUTPUTS = {"pdc", "pdc_kW"};
std::optional<PyStatus> energy_pvwatts_dc_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_pv_array_output, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 4> PV_ARRAY_OUTPUTS = {"T_cell", "T_cell_C", "pdc", "derate"};
std::optional<PyStatus> energy_pv_array_output_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_cell_temperature_sapm, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 3> CELL_TEMPERATURE_SAPM_OUTPUTS = {"T_module_C", "T_cell_C", "T_cell"};
std::optional<PyStatus> energy_cell_temperature_sapm_typed(const TypedArgs& args, std::span<double> outputs);
