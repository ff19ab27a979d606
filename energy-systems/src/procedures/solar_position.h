// Sun position and solar time: the declination, equation of time, solar time, sun angles, sun
// position and sunrise capabilities, on the shared routines of procedures/solar.h.
//
// Angles are in degrees, azimuths clockwise from north; the hour angle is negative before solar
// noon.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// Declination on day n, Cooper (1969) delta = 23.45 sin(360 (284 + n)/365) degrees, or any other
// method Spencer's series. Outputs declination_deg, declination_rad.
PyResult energy_solar_declination_compute(Value n, Value method);

// Equation of time on day n, Spencer's series, or any other method the PVCDROM formula
// E = 9.87 sin 2B - 7.53 cos B - 1.5 sin B with B = 360 (n - 81)/365. Outputs eot_min, eot_s.
PyResult energy_equation_of_time_compute(Value n, Value method);

// omega = 15 (clock - utc_offset - 12) + longitude + E/4 degrees, solar time 12 + omega/15 hours,
// neither reduced to a range. Outputs eot_min, hour_angle_deg, solar_time_h.
PyResult energy_solar_time_hour_angle_compute(Value n, Value clock, Value longitude, Value utc_offset);

// The sun's angles for a latitude, a declination and an hour angle in degrees.
// Outputs zenith_deg, elevation_deg = 90 - zenith, azimuth_deg.
PyResult energy_sun_angles_compute(Value latitude, Value declination, Value hour_angle);

// Spencer declination and equation of time on day n, the hour angle of the clock time as in
// energy_solar_time_hour_angle_compute, then the sun's angles; the angles are taken at the hour
// angle reduced into [-180, 180) when it lies beyond +-180. Outputs declination_deg, eot_min,
// hour_angle_deg (unreduced), zenith_deg, elevation_deg, azimuth_deg.
PyResult energy_solar_position_compute(Value latitude, Value longitude, Value n, Value clock, Value utc_offset);

// cos omega_s = -tan delta tan phi; a clock time t = (omega - longitude - E/4)/15 + 12 + utc_offset
// for omega = -omega_s, omega_s and 0. Outputs sunrise_h, sunset_h, solar_noon_h, day_length_h,
// sunset_hour_angle_deg.
PyResult energy_sunrise_sunset_compute(Value latitude, Value longitude, Value n, Value utc_offset);

// The outputs of each capability above, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> SOLAR_DECLINATION_OUTPUTS = {"declination_deg", "declination_rad"};
std::optional<PyStatus> energy_solar_declination_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 2> EQUATION_OF_TIME_OUTPUTS = {"eot_min", "eot_s"};
std::optional<PyStatus> energy_equation_of_time_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 3> SOLAR_TIME_HOUR_ANGLE_OUTPUTS = {"eot_min", "hour_angle_deg", "solar_time_h"};
std::optional<PyStatus> energy_solar_time_hour_angle_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 3> SUN_ANGLES_OUTPUTS = {"zenith_deg", "elevation_deg", "azimuth_deg"};
std::optional<PyStatus> energy_sun_angles_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 6> SOLAR_POSITION_OUTPUTS = {
    "declination_deg", "eot_min", "hour_angle_deg", "zenith_deg", "elevation_deg", "azimuth_deg"};
std::optional<PyStatus> energy_solar_position_typed(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::array<std::string_view, 5> SUNRISE_SUNSET_OUTPUTS = {
    "sunrise_h", "sunset_h", "solar_noon_h", "day_length_h", "sunset_hour_angle_deg"};
std::optional<PyStatus> energy_sunrise_sunset_typed(const TypedArgs& args, std::span<double> outputs);
