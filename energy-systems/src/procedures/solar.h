// The solar constant and what every solar capability shares: the solar-geometry routines, the
// input checks and the relative optical air mass (used by the sun-position, irradiance, clear-sky
// and PVWatts groups).
//
// Angles are in degrees at every boundary except the day angle and the declination handed to
// solar_sun_angles, which are in radians. Azimuths are clockwise from north; the hour angle is
// negative before solar noon. The checks refuse with a sentence (an error of kind Value); every
// other routine returns the runtime's first error unchanged.
#pragma once
#include "py/value.h"

// The solar constant in W/m^2 (1366.1), one slot per thread; the default of the extraterrestrial
// irradiance's solar_constant input.
PyResult solar_constant_get();

// cos and sin of an angle in degrees (cos 90 is about 6.1e-17, not 0).
PyResult solar_cosd(const Value& x);
PyResult solar_sind(const Value& x);
// The day angle B = (2 pi / 365) (n - offset) in radians; offset 1 for Spencer's series.
PyResult solar_day_angle(const Value& n, const Value& offset);
// Spencer (1971), radians: delta = 0.006918 - 0.399912 cos B + 0.070257 sin B - 0.006758 cos 2B
//   + 0.000907 sin 2B - 0.002697 cos 3B + 0.00148 sin 3B, B = 2 pi (n - 1)/365.
PyResult solar_declination_spencer(const Value& n);
// Spencer (1971), minutes: E = (1440/2/pi) (0.000075 + 0.001868 cos B - 0.032077 sin B
//   - 0.014615 cos 2B - 0.040849 sin 2B).
PyResult solar_equation_of_time(const Value& n);
// Spencer's Earth-Sun distance factor (R0/R)^2 at the day angle B (radians):
//   1.00011 + 0.034221 cos B + 0.00128 sin B + 0.000719 cos 2B + 7.7e-05 sin 2B.
PyResult solar_distance_factor_spencer(const Value& B);
// G_on = G_sc times the distance factor at B = 2 pi (n - 1)/365, G_sc the thread's SOLAR_CONSTANT.
PyResult solar_extraterrestrial(const Value& n);
// Standard atmosphere: p = 100 ((44331.514 - h)/11880.516)^(1/0.1902632) Pa at h metres.
PyResult solar_pressure_from_altitude(const Value& h);
// cos(aoi) = cos(tilt) cos(zenith) + sin(tilt) sin(zenith) cos(sun azimuth - surface azimuth),
// clipped to [-1, 1].
PyResult solar_cos_aoi(const Value& tilt, const Value& surface_azimuth, const Value& zenith, const Value& sun_azimuth);
// (zenith, azimuth) in degrees for a latitude (degrees), declination (radians) and hour angle
// (degrees): cos z = cos delta cos phi cos omega + sin delta sin phi,
// cos(az - 180) = (cos z sin phi - sin delta)/(sin z cos phi), az on the hour angle's side.
PyResult solar_sun_angles(const Value& latitude, const Value& declination, const Value& hour_angle);

// n must be an int from 1 to 366.
PyStatus solar_check_day(const Value& n);
// Each argument that is not None: -90 < latitude < 90, -180 <= longitude <= 180,
// -12 <= UTC offset <= 14, in this order.
PyStatus solar_check_location(const Value& latitude, const Value& longitude, const Value& utc_offset);
// 0 <= tilt <= 180, then 0 <= surface azimuth <= 360.
PyStatus solar_check_surface(const Value& tilt, const Value& surface_azimuth);

// Relative optical air mass at the zenith z (degrees) by the model named: kastenyoung1989,
// kasten1966, simple, pickering2002, youngirvine1967, young1994, gueymard1993; any other name
// Gueymard (2003).
PyResult solar_relative_airmass(const Value& zenith, const Value& model);
