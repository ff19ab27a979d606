// Irradiance at the top of the atmosphere and on surfaces: the solar constant, the angle of
// incidence, and the beam, sky-diffuse and ground-reflected irradiance on a tilted plane by the
// isotropic, Klucher, Hay-Davies, Reindl and Perez sky models.
//
// Angles in degrees (tilt from the horizontal, azimuths clockwise from north), irradiances in
// W/m^2, the day n an int.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// The lower edges of the eight Perez sky-clearness bins (the first stored as 0.0), and the
// all-sites composite coefficients f11 f12 f13 f21 f22 f23 of each bin (Perez et al. 1990); list
// values of floats, one slot per thread.
PyResult perez_epsilon_bins_get();
PyResult perez_coefficients_get();

// dni, ghi and dhi finite and zero or positive, and dhi <= ghi + 1e-9 (absolute).
PyStatus solar_check_dhi(const Value& dni, const Value& ghi, const Value& dhi);

// Plane-of-array irradiance with the sky-diffuse term of `model` ("isotropic", "klucher",
// "haydavies"; any other text Reindl), the day n read by Hay-Davies and Reindl only:
//   poa_direct = max(dni cos(aoi), 0), poa_ground_diffuse = ghi albedo (1 - cos tilt)/2,
//   isotropic sky = dhi (1 + cos tilt)/2,
//   Klucher: sky = dhi (1 + cos tilt)/2 (1 + F sin^3(tilt/2)) (1 + F cos^2(aoi) sin^3 z),
//            F = 1 - (dhi/ghi)^2,
//   Hay-Davies: sky = max(dhi (1 - A) (1 + cos tilt)/2, 0) + max(dhi A R_b, 0),
//   Reindl: sky = dhi [(1 - A) (1 + cos tilt)/2 (1 + sqrt(BHI/ghi) sin^3(tilt/2)) + A R_b],
//            A = dni/G_on, R_b = max(cos aoi, 0)/max(cos z, 0.01745), BHI = max(dni cos z, 0).
// Outputs poa_global, poa_direct, poa_sky_diffuse, poa_ground_diffuse, aoi_deg.
PyResult solar_poa(const Value& model, const Value& tilt, const Value& surface_azimuth, const Value& zenith,
                   const Value& azimuth, const Value& dni, const Value& ghi, const Value& dhi, const Value& albedo,
                   const Value& n);

// The angle between the sun's rays and the normal of a plane:
//   cos(aoi) = cos(tilt) cos(zenith) + sin(tilt) sin(zenith) cos(azimuth - surface_azimuth).
// Outputs aoi_deg, cos_aoi (not clipped at 0: a sun behind the plane gives aoi above 90).
PyResult energy_angle_of_incidence_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth);

// solar_poa with the isotropic, Klucher, Hay-Davies and Reindl skies.
PyResult energy_poa_isotropic_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                      Value ghi, Value dhi, Value albedo);
PyResult energy_poa_klucher_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                    Value ghi, Value dhi, Value albedo);
PyResult energy_poa_haydavies_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                      Value ghi, Value dhi, Value albedo, Value n);
PyResult energy_poa_reindl_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                   Value ghi, Value dhi, Value albedo, Value n);

// Perez (1990) sky: clearness eps = ((dhi + dni)/dhi + 1.041 z^3)/(1 + 1.041 z^3) (z in radians)
// picks the bin, brightness Delta = dhi AM/G_on (Kasten-Young air mass);
//   F1 = max(f11 + f12 Delta + f13 z, 0), F2 = f21 + f22 Delta + f23 z,
//   sky = max(dhi [(1 - F1)(1 + cos tilt)/2 + F1 a/b + F2 sin tilt], 0),
//   a = max(cos aoi, 0), b = max(cos z, cos 85).
// Outputs poa_global, poa_direct, poa_sky_diffuse, poa_ground_diffuse, aoi_deg.
PyResult energy_poa_perez_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                  Value ghi, Value dhi, Value albedo, Value n);

// The outputs of energy_angle_of_incidence, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> ANGLE_OF_INCIDENCE_OUTPUTS = {"aoi_deg", "cos_aoi"};
std::optional<PyStatus> energy_angle_of_incidence_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of a tilted plane, in the order of its result dict, and the typed forms
// (typed_kernel.h) of every sky.
inline constexpr std::array<std::string_view, 5> POA_OUTPUTS = {
    "poa_global", "poa_direct", "poa_sky_diffuse", "poa_ground_diffuse", "aoi_deg"};
std::optional<PyStatus> energy_poa_isotropic_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_poa_klucher_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_poa_haydavies_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_poa_reindl_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_poa_perez_typed(const TypedArgs& args, std::span<double> outputs);
