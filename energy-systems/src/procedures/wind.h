// Wind power: wind shear, air density at hub height, power in the wind, the actuator disc,
// Weibull wind statistics, power curves and annual energy production.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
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

// Refuses a Weibull shape k outside (1, 5] or a scale c that is not a positive number.
PyStatus wind_check_weibull(const Value& k, const Value& c);

// Weibull wind of shape k and scale c in air of density rho:
//   v_mean = c Gamma(1 + 1/k),  P/A = (1/2) rho c^3 Gamma(1 + 3/k),
//   energy pattern factor Gamma(1 + 3/k)/Gamma(1 + 1/k)^3,
//   v_mp = c ((k - 1)/k)^(1/k),  v_maxE = c ((k + 2)/k)^(1/k).
// Outputs v_mean, power_density, energy_pattern_factor, v_most_probable, v_max_energy.
PyResult energy_weibull_wind_compute(Value k, Value c, Value rho);

// Refuses a power curve (speeds in m/s, powers in kW) without one power per speed, with fewer
// than two points, with speeds that do not increase strictly, or with a negative first speed or
// power.
PyStatus wind_check_power_curve(const Value& speeds, const Value& powers);

// The curve's output at v in kW: linear between the points, 0.0 below the first and above the
// last listed speed. The curve is taken as checked.
PyResult wind_power_curve_interp(const Value& v, const Value& speeds, const Value& powers);

// Turbine output at the wind speed v from its power curve. Outputs P_kW, P (W).
PyResult energy_power_curve_output_compute(Value speeds, Value powers, Value v);

// Turbine output at v and air density 0.5 < rho < 1.6 from a curve measured at 1.225 kg/m^3,
// its speeds moved to v_i' = v_i (1.225/rho)^e(v_i), e = 1/3 up to 7.5 m/s, 2/3 from 12.5 m/s and
// linear between. Outputs P_kW, P (W).
PyResult energy_power_curve_density_corrected_compute(Value speeds, Value powers, Value v, Value rho);

// The outputs of the two power curves, in the order of their result dicts, and their typed forms
// (typed_kernel.h): the curve's lists read as floats in place.
inline constexpr std::array<std::string_view, 2> POWER_CURVE_OUTPUTS = {"P_kW", "P"};
std::optional<PyStatus> energy_power_curve_output_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_power_curve_density_corrected_typed(const TypedArgs& args, std::span<double> outputs);

// The Weibull distribution function F(v) = 1 - exp(-(v/c)^k), computed as -expm1(-(v/c)^k), as
// a function value of one argument.
Value wind_weibull_cdf_fn(const Value& c, const Value& k);

// Mean output of a power curve in a Weibull wind, each segment's b0 + s v integrated in closed
// form: b0 (F(v_b) - F(v_a)) + s c Gamma(1 + 1/k) (P(1 + 1/k, (v_b/c)^k) - P(1 + 1/k, (v_a/c)^k))
// with P the regularized lower incomplete gamma function; the energy over `hours` in MWh and the
// capacity factor against the curve's largest power. Summed in mpf when the thread's working
// precision is above 53 bits. Outputs mean_power_kW, AEP_MWh, capacity_factor.
PyResult energy_weibull_aep_compute(Value speeds, Value powers, Value k, Value c, Value hours);

// The outputs of energy_wind_shear_log, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 1> WIND_SHEAR_LOG_OUTPUTS = {"v2"};
std::optional<PyStatus> energy_wind_shear_log_typed(const TypedArgs& args, std::span<double> outputs);

// energy_wind_shear_power_law answers the same output as the log law; its typed form (typed_kernel.h).
inline constexpr const std::array<std::string_view, 1>& WIND_SHEAR_POWER_LAW_OUTPUTS = WIND_SHEAR_LOG_OUTPUTS;
std::optional<PyStatus> energy_wind_shear_power_law_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_wind_power, in the order of its result dict (P only with cp given), its
// typed form (typed_kernel.h) and how many outputs it answers for the typed arguments.
inline constexpr std::array<std::string_view, 5> WIND_POWER_OUTPUTS = {"P_wind", "P_betz", "power_density", "area", "P"};
std::optional<PyStatus> energy_wind_power_typed(const TypedArgs& args, std::span<double> outputs);
std::size_t energy_wind_power_output_count(const TypedArgs& args);

// The outputs of energy_actuator_disc, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 6> ACTUATOR_DISC_OUTPUTS = {"Cp", "Ct", "v_disc", "v_wake", "P", "T"};
std::optional<PyStatus> energy_actuator_disc_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_weibull_wind, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 5> WEIBULL_WIND_OUTPUTS = {
    "v_mean", "power_density", "energy_pattern_factor", "v_most_probable", "v_max_energy"};
std::optional<PyStatus> energy_weibull_wind_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_hub_air_density, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 3> HUB_AIR_DENSITY_OUTPUTS = {"T_hub", "p_hub", "rho"};
std::optional<PyStatus> energy_hub_air_density_typed(const TypedArgs& args, std::span<double> outputs);
