/*
 * Runs the solar geometry, input checks and air mass models on runtime values by handing each call
 * to its kernel template with a fresh BoxedLane. The formulas live in those templates, so a change
 * to the arithmetic there also reaches the double lane. The computing routines do not run the
 * checks; a caller that wants a refusal sentence calls the check first.
 */
#include "procedures/solar.h"

#include <span>
#include <string_view>

#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/solar_kernel.h"
#include "py/runtime.h"

namespace {

struct SolarConstantDef {
  static constexpr const char* name = "SOLAR_CONSTANT";
  static PyResult init() { return value_float(1366.1); }
};

}  // namespace

PyResult solar_constant_get() { return ModuleConstant<SolarConstantDef>::get(); }

PyResult solar_cosd(const Value& x) {
  BoxedLane l;
  return solar_cosd_in(l, x);
}

PyResult solar_sind(const Value& x) {
  BoxedLane l;
  return solar_sind_in(l, x);
}

PyResult solar_day_angle(const Value& n, const Value& offset) {
  BoxedLane l;
  return solar_day_angle_in(l, n, offset);
}

PyResult solar_declination_spencer(const Value& n) {
  BoxedLane l;
  return solar_declination_spencer_in(l, n);
}

PyResult solar_equation_of_time(const Value& n) {
  BoxedLane l;
  return solar_equation_of_time_in(l, n);
}

// Takes the day angle, not the day. Day 1 gives B = 0, so the factor is 1.00011 + 0.034221 +
// 0.000719 = 1.03505.
PyResult solar_distance_factor_spencer(const Value& B) {
  BoxedLane l;
  return solar_distance_factor_in(l, B);
}

PyResult solar_extraterrestrial(const Value& n) {
  BoxedLane l;
  return solar_extraterrestrial_in(l, n);
}

PyResult solar_pressure_from_altitude(const Value& h) {
  BoxedLane l;
  return solar_pressure_from_altitude_in(l, h);
}

PyResult solar_cos_aoi(const Value& tilt, const Value& surface_azimuth, const Value& zenith, const Value& sun_azimuth) {
  BoxedLane l;
  return solar_cos_aoi_in(l, tilt, surface_azimuth, zenith, sun_azimuth);
}

PyResult solar_sun_angles(const Value& latitude, const Value& declination, const Value& hour_angle) {
  BoxedLane l;
  // At hour angle 0 the sign factor is 0, so the azimuth is pi radians, returned as 180 degrees.
  PY_TRY(angles, solar_sun_angles_in(l, latitude, declination, hour_angle));
  return value_new_tuple({angles.zenith, angles.azimuth});
}

PyStatus solar_check_day(const Value& n) {
  BoxedLane l;
  return solar_check_day_in(l, n, proc_is_int(n));
}

PyStatus solar_check_location(const Value& latitude, const Value& longitude, const Value& utc_offset) {
  BoxedLane l;
  // Takes x by reference because the returned pointer must still point at the caller's value; null
  // makes the kernel skip that check.
  auto given = [](const Value& x) { return proc_is_none(x) ? nullptr : &x; };
  return solar_check_location_in(l, given(latitude), given(longitude), given(utc_offset));
}

PyStatus solar_check_surface(const Value& tilt, const Value& surface_azimuth) {
  BoxedLane l;
  return solar_check_surface_in(l, tilt, surface_azimuth);
}

// The match is exact and case-sensitive: "Simple" falls through to Gueymard2003 without an error.
SolarAirmass solar_airmass_model(std::string_view model) {
  if (model == "kastenyoung1989") return SolarAirmass::KastenYoung1989;
  if (model == "kasten1966") return SolarAirmass::Kasten1966;
  if (model == "simple") return SolarAirmass::Simple;
  if (model == "pickering2002") return SolarAirmass::Pickering2002;
  if (model == "youngirvine1967") return SolarAirmass::YoungIrvine1967;
  if (model == "young1994") return SolarAirmass::Young1994;
  if (model == "gueymard1993") return SolarAirmass::Gueymard1993;
  return SolarAirmass::Gueymard2003;
}

// The kind is tested before str() is read, so None or a number selects the fallback model.
SolarAirmass solar_airmass_model(const Value& model) {
  return model.is(ValueKind::Str) ? solar_airmass_model(model.str()) : SolarAirmass::Gueymard2003;
}

PyResult solar_relative_airmass(const Value& z, const Value& model) {
  BoxedLane l;
  return solar_relative_airmass_in(l, z, solar_airmass_model(model));
}
