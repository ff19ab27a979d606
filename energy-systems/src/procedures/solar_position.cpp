#include "procedures/solar_position.h"

#include <span>
#include <string_view>

#include "procedures/shared.h"
#include "procedures/solar.h"
#include "py/runtime.h"

namespace {

constexpr std::string_view CLOCK_REFUSAL = "the clock time must be from 0 to 24 hours (decimal hours or hh:mm)";
constexpr std::string_view DECLINATION_REFUSAL = "the declination must lie between -23.5 and 23.5 degrees";
constexpr std::string_view HOUR_ANGLE_REFUSAL = "the hour angle must lie between -180 and 180 degrees";
constexpr std::string_view POLAR_REFUSAL =
    "the sun does not rise or does not set on this day at this latitude (polar day or night)";

Value f(double x) { return value_float(x); }
Value i(std::int64_t x) { return value_int(x); }

// -b as the runtime forms it (the int or float bound negated).
PyResult neg(const Value& b) { return value_neg(b); }

// omega = ((15.0 ((clock - utc_offset) - 12.0)) + longitude) + E/4.0.
PyResult hour_angle_of_clock(const Value& clock, const Value& utc_offset, const Value& longitude, const Value& E) {
  PY_TRY(a, value_sub(clock, utc_offset));
  PY_TRY(b, value_sub(a, f(12.0)));
  PY_TRY(c, value_mul(f(15.0), b));
  PY_TRY(d, value_add(c, longitude));
  PY_TRY(e, value_truediv(E, f(4.0)));
  return value_add(d, e);
}

// 0 <= clock < 24.
PyStatus check_clock(const Value& clock) {
  PY_TRY(ok, proc_between(i(0), true, clock, i(24), false));
  return proc_require(ok, CLOCK_REFUSAL);
}

// The zenith and azimuth of the tuple solar_sun_angles returns.
struct SunAngles {
  Value zenith, azimuth;
};
PyRes<SunAngles> unpack_sun_angles(const Value& pair) {
  PY_TRY(items, value_iter(pair));
  return SunAngles{items[0], items[1]};
}

// An hour angle beyond +-180 degrees is taken as omega - 360 floor((omega + 180)/360), within
// [-180, 180): the azimuth's side follows the sign of the angle handed to solar_sun_angles, and the
// sun stands where the reduced angle puts it.
PyResult hour_angle_for_sun(const Value& omega) {
  PY_TRY(size, builtin_abs(omega));
  PY_TRY(beyond, value_lt(i(180), size));
  if (!beyond) return omega;
  PY_TRY(shifted, value_add(omega, f(180.0)));
  PY_TRY(turns, value_truediv(shifted, f(360.0)));
  PY_TRY(whole, math_call("floor", turns));
  PY_TRY(back, value_mul(f(360.0), whole));
  return value_sub(omega, back);
}

// The clock time at which the sun has the hour angle w (its one argument), for the captured
// longitude, equation of time E and UTC offset: (((w - longitude) - E/4)/15 + 12) + utc_offset.
Value solar_clock_time_fn(const Value& longitude, const Value& E, const Value& utc_offset) {
  return value_new_function([longitude, E, utc_offset](std::span<const Value> args) -> PyResult {
    const Value w = args.empty() ? value_none() : args[0];
    PY_TRY(a, value_sub(w, longitude));
    PY_TRY(b, value_truediv(E, f(4.0)));
    PY_TRY(c, value_sub(a, b));
    PY_TRY(d, value_truediv(c, f(15.0)));
    PY_TRY(e, value_add(d, f(12.0)));
    return value_add(e, utc_offset);
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Capabilities

PyResult energy_solar_declination_compute(Value n, Value method) {
  PROC_CHECK(solar_check_day(n));
  Value delta;
  if (value_eq(method, value_new_str("cooper"))) {
    // x = B + (2 pi / 365) 285, so 2 pi (284 + n)/365; delta = radians(23.45 sin x)
    PY_TRY(B, solar_day_angle(n, i(1)));
    PY_TRY(two_pi, value_mul(f(2.0), f(PI)));
    PY_TRY(k, value_truediv(two_pi, f(365.0)));
    PY_TRY(step, value_mul(k, f(285.0)));
    PY_TRY(x, value_add(B, step));
    PY_TRY(sin_x, math_call("sin", x));
    PY_TRY(delta_c, value_mul(f(23.45), sin_x));
    PY_TRY(d, math_call("radians", delta_c));
    delta = d;
  } else {
    PY_TRY(d, solar_declination_spencer(n));
    delta = d;
  }
  PY_TRY(delta_deg, math_call("degrees", delta));
  return proc_round_outputs(proc_dict({{"declination_deg", delta_deg}, {"declination_rad", delta}}));
}

PyResult energy_equation_of_time_compute(Value n, Value method) {
  PROC_CHECK(solar_check_day(n));
  Value E;
  if (value_eq(method, value_new_str("spencer"))) {
    PY_TRY(e, solar_equation_of_time(n));
    E = e;
  } else {
    // B = day angle - (2 pi / 365) 80, so 2 pi (n - 81)/365;
    // E = (9.87 sin 2B - 7.53 cos B) - 1.5 sin B
    PY_TRY(day_angle, solar_day_angle(n, i(1)));
    PY_TRY(two_pi, value_mul(f(2.0), f(PI)));
    PY_TRY(k, value_truediv(two_pi, f(365.0)));
    PY_TRY(shift, value_mul(k, f(80.0)));
    PY_TRY(B, value_sub(day_angle, shift));
    PY_TRY(B2, value_mul(f(2.0), B));
    PY_TRY(sin_2B, math_call("sin", B2));
    PY_TRY(t1, value_mul(f(9.87), sin_2B));
    PY_TRY(cos_B, math_call("cos", B));
    PY_TRY(t2, value_mul(f(7.53), cos_B));
    PY_TRY(t12, value_sub(t1, t2));
    PY_TRY(sin_B, math_call("sin", B));
    PY_TRY(t3, value_mul(f(1.5), sin_B));
    PY_TRY(e, value_sub(t12, t3));
    E = e;
  }
  PY_TRY(E_s, value_mul(f(60.0), E));
  return proc_round_outputs(proc_dict({{"eot_min", E}, {"eot_s", E_s}}));
}

PyResult energy_solar_time_hour_angle_compute(Value n, Value clock, Value longitude, Value utc_offset) {
  PROC_CHECK(solar_check_day(n));
  PROC_CHECK(solar_check_location(value_none(), longitude, utc_offset));
  PROC_CHECK(check_clock(clock));
  PY_TRY(E, solar_equation_of_time(n));
  PY_TRY(omega, hour_angle_of_clock(clock, utc_offset, longitude, E));
  PY_TRY(hours, value_truediv(omega, f(15.0)));
  PY_TRY(t_s, value_add(f(12.0), hours));
  return proc_round_outputs(proc_dict({{"eot_min", E}, {"hour_angle_deg", omega}, {"solar_time_h", t_s}}));
}

PyResult energy_sun_angles_compute(Value latitude, Value declination, Value hour_angle) {
  PROC_CHECK(solar_check_location(latitude, value_none(), value_none()));
  PY_TRY(dec_lo, neg(f(23.5)));
  PY_TRY(dec_ok, proc_between(dec_lo, true, declination, f(23.5), true));
  PROC_CHECK(proc_require(dec_ok, DECLINATION_REFUSAL));
  PY_TRY(ha_lo, neg(i(180)));
  PY_TRY(ha_ok, proc_between(ha_lo, true, hour_angle, i(180), true));
  PROC_CHECK(proc_require(ha_ok, HOUR_ANGLE_REFUSAL));
  PY_TRY(delta, math_call("radians", declination));
  PY_TRY(angles, solar_sun_angles(latitude, delta, hour_angle));
  PY_TRY(sun, unpack_sun_angles(angles));
  PY_TRY(elevation, value_sub(f(90.0), sun.zenith));
  return proc_round_outputs(
      proc_dict({{"zenith_deg", sun.zenith}, {"elevation_deg", elevation}, {"azimuth_deg", sun.azimuth}}));
}

PyResult energy_solar_position_compute(Value latitude, Value longitude, Value n, Value clock, Value utc_offset) {
  PROC_CHECK(solar_check_day(n));
  PROC_CHECK(solar_check_location(latitude, longitude, utc_offset));
  PROC_CHECK(check_clock(clock));
  PY_TRY(delta, solar_declination_spencer(n));
  PY_TRY(E, solar_equation_of_time(n));
  PY_TRY(omega, hour_angle_of_clock(clock, utc_offset, longitude, E));
  PY_TRY(omega_sun, hour_angle_for_sun(omega));
  PY_TRY(angles, solar_sun_angles(latitude, delta, omega_sun));
  PY_TRY(sun, unpack_sun_angles(angles));
  PY_TRY(delta_deg, math_call("degrees", delta));
  PY_TRY(elevation, value_sub(f(90.0), sun.zenith));
  return proc_round_outputs(proc_dict({{"declination_deg", delta_deg},
                                       {"eot_min", E},
                                       {"hour_angle_deg", omega},
                                       {"zenith_deg", sun.zenith},
                                       {"elevation_deg", elevation},
                                       {"azimuth_deg", sun.azimuth}}));
}

PyResult energy_sunrise_sunset_compute(Value latitude, Value longitude, Value n, Value utc_offset) {
  PROC_CHECK(solar_check_day(n));
  PROC_CHECK(solar_check_location(latitude, longitude, utc_offset));
  PY_TRY(delta, solar_declination_spencer(n));
  PY_TRY(E, solar_equation_of_time(n));
  // x = (-tan delta) tan(radians(latitude)), the cosine of the sunset hour angle
  PY_TRY(tan_d, math_call("tan", delta));
  PY_TRY(minus_tan_d, value_neg(tan_d));
  PY_TRY(phi, math_call("radians", latitude));
  PY_TRY(tan_phi, math_call("tan", phi));
  PY_TRY(x, value_mul(minus_tan_d, tan_phi));
  PY_TRY(lo, neg(i(1)));
  PY_TRY(rises_and_sets, proc_between(lo, false, x, i(1), false));
  PROC_CHECK(proc_require(rises_and_sets, POLAR_REFUSAL));
  PY_TRY(w_s_rad, math_call("acos", x));
  PY_TRY(w_s, math_call("degrees", w_s_rad));
  Value clock_time = solar_clock_time_fn(longitude, E, utc_offset);
  PY_TRY(minus_w_s, value_neg(w_s));
  PY_TRY(sunrise, value_call(clock_time, std::span<const Value>(&minus_w_s, 1)));
  PY_TRY(sunset, value_call(clock_time, std::span<const Value>(&w_s, 1)));
  const Value noon_angle = f(0.0);
  PY_TRY(noon, value_call(clock_time, std::span<const Value>(&noon_angle, 1)));
  PY_TRY(day_length, value_sub(sunset, sunrise));
  return proc_round_outputs(proc_dict({{"sunrise_h", sunrise},
                                       {"sunset_h", sunset},
                                       {"solar_noon_h", noon},
                                       {"day_length_h", day_length},
                                       {"sunset_hour_angle_deg", w_s}}));
}
