// Irradiance through the atmosphere: the extraterrestrial normal irradiance, the optical air mass,
// the splitting of global horizontal irradiance into diffuse and direct parts (Erbs, DISC) and the
// clear-sky irradiance (Ineichen-Perez, Haurwitz).
//
// Zenith angles in degrees, irradiances in W/m^2, pressures in Pa, altitudes in metres, the day n
// an int.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// G_on = solar_constant f on day n: Spencer's distance factor f at B = 2 pi (n - 1)/365, or with
// method "asce" f = 1 + 0.033 cos(2 pi n/365). Outputs G_on, distance_factor.
PyResult energy_extraterrestrial_irradiance_compute(Value n, Value method, Value solar_constant);

// The relative air mass of the named model (solar_relative_airmass) and the absolute one,
// AM_rel pressure/101325. Outputs AM_relative, AM_absolute.
PyResult energy_air_mass_compute(Value zenith, Value model, Value pressure);

// Erbs (1982): kt = ghi/(G_on max(cos z, 0.065)) within [0, 1];
//   DHI/GHI = 1 - 0.09 kt (kt <= 0.22),
//             0.9511 - 0.1604 kt + 4.388 kt^2 - 16.638 kt^3 + 12.336 kt^4 (kt <= 0.8), else 0.165;
//   dni = (ghi - dhi)/cos z. Outputs kt, diffuse_fraction, dhi, dni.
PyResult energy_erbs_decomposition_compute(Value ghi, Value zenith, Value n);

// Maxwell's DISC (1987): I0 = 1370 times Spencer's distance factor, kt = ghi/(I0 max(cos z, 0.065))
// within [0, 1], AM = min(Kasten 1966 air mass pressure/101325, 12),
//   Kn = Knc(AM) - (a(kt) + b(kt) exp(c(kt) AM)), dni = max(Kn I0, 0).
// Outputs dni, kt, airmass.
PyResult energy_disc_dni_compute(Value ghi, Value zenith, Value n, Value pressure);

// Ineichen and Perez (2002) with the Linke turbidity TL at the altitude h:
//   ghi = cg1 G_on cos z exp(-cg2 AM (fh1 + fh2 (TL - 1))), fh1 = e^(-h/8000), fh2 = e^(-h/1250),
//   dni = min(b G_on exp(-0.09 AM (TL - 1)), ghi (1 - k)/cos z), dhi = ghi - dni cos z,
//   AM the Kasten-Young air mass at the standard pressure of the altitude.
// Outputs ghi, dni, dhi, AM_absolute.
PyResult energy_clear_sky_ineichen_compute(Value zenith, Value linke_turbidity, Value altitude, Value n);

// Haurwitz (1945): ghi = 1098 cos z exp(-0.059/cos z) while cos z > 0, else 0. Output ghi.
PyResult energy_clear_sky_haurwitz_compute(Value zenith);

// The outputs of energy_clear_sky_haurwitz, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 1> CLEAR_SKY_HAURWITZ_OUTPUTS = {"ghi"};
std::optional<PyStatus> energy_clear_sky_haurwitz_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_air_mass, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> AIR_MASS_OUTPUTS = {"AM_relative", "AM_absolute"};
std::optional<PyStatus> energy_air_mass_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of the capabilities with the day n, in the order of each result dict, and their
// typed forms (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> EXTRATERRESTRIAL_OUTPUTS = {"G_on", "distance_factor"};
std::optional<PyStatus> energy_extraterrestrial_irradiance_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 4> ERBS_OUTPUTS = {"kt", "diffuse_fraction", "dhi", "dni"};
std::optional<PyStatus> energy_erbs_decomposition_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 3> DISC_OUTPUTS = {"dni", "kt", "airmass"};
std::optional<PyStatus> energy_disc_dni_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 4> CLEAR_SKY_INEICHEN_OUTPUTS = {"ghi", "dni", "dhi", "AM_absolute"};
std::optional<PyStatus> energy_clear_sky_ineichen_typed(const TypedArgs& args, std::span<double> outputs);
