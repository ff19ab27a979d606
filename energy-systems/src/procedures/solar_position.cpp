/*
 * Computes the sun's declination, the equation of time, the hour angle, the sun's angles, and
 * sunrise and sunset from a day number, a place and a clock time. Each kernel in the unnamed
 * namespace is a template over a lane `l` that does the arithmetic, so one formula serves both the
 * `_compute` entries on Python values and the `_typed` entries on doubles. A kernel first refuses
 * bad input, then calculates, and returns an array whose order must match the output key list in
 * the header. The hour-angle and clock-time helpers are inverses of each other and must change
 * together.
 */
#include "procedures/solar_position.h"

#include <array>
#include <span>
#include <string_view>

#include "procedures/kernel.h"
#include "procedures/shared.h"
#include "procedures/solar.h"
#include "procedures/solar_kernel.h"
#include "procedures/typed_kernel.h"
#include "py/runtime.h"

namespace {

constexpr std::string_view CLOCK_REFUSAL = "the clock time must be from 0 to 24 hours (decimal hours or hh:mm)";
constexpr std::string_view DECLINATION_REFUSAL = "the declination must lie between -23.5 and 23.5 degrees";
constexpr std::string_view HOUR_ANGLE_REFUSAL = "the hour angle must lie between -180 and 180 degrees";
constexpr std::string_view POLAR_REFUSAL =
    "the sun does not rise or does not set on this day at this latitude (polar day or night)";

template <class L>
using Num = LaneNum<L>;

// omega = ((15.0 ((clock - utc_offset) - 12.0)) + longitude) + E/4.0.
template <class L>
PyRes<Num<L>> hour_angle_of_clock(L& l, const Num<L>& clock, const Num<L>& utc_offset, const Num<L>& longitude,
                                  const Num<L>& E) {
  // With clock 13, offset 1, longitude 7.5 and E = -4 minutes: 13 - 1 - 12 = 0 hours gives 0
  // degrees, plus 7.5, plus -4/4 = -1, so omega is 6.5 degrees. The division by 4 turns minutes
  // into degrees, as the earth turns 15 degrees in 60 minutes.
  PY_TRY(a, l.sub(clock, utc_offset));
  PY_TRY(b, l.sub(a, l.f(12.0)));
  PY_TRY(c, l.mul(l.f(15.0), b));
  PY_TRY(d, l.add(c, longitude));
  PY_TRY(e, l.div(E, l.f(4.0)));
  return l.add(d, e);
}

// 0 <= clock < 24.
template <class L>
PyStatus check_clock(L& l, const Num<L>& clock) {
  PY_TRY(ok, solar_between_in(l, l.i(0), true, clock, l.i(24), false, false));
  return proc_require(ok, CLOCK_REFUSAL);
}

// An hour angle beyond +-180 degrees is taken as omega - 360 floor((omega + 180)/360), within
// [-180, 180): the azimuth's side follows the sign of the angle handed to the sun's angles, and the
// sun stands where the reduced angle puts it.
template <class L>
PyRes<Num<L>> hour_angle_for_sun(L& l, const Num<L>& omega) {
  // For omega = 190, floor(370/360) = 1 and the result is -170; for -200, floor(-20/360) = -1 and
  // the result is 160. Angles from -180 to 180, both ends included, return untouched and so pick
  // up no rounding.
  PY_TRY(size, l.abs(omega));
  PY_TRY(beyond, l.lt(l.i(180), size));
  if (!beyond) return omega;
  PY_TRY(shifted, l.add(omega, l.f(180.0)));
  PY_TRY(turns, l.div(shifted, l.f(360.0)));
  PY_TRY(whole, l.floor(turns));
  PY_TRY(back, l.mul(l.f(360.0), whole));
  return l.sub(omega, back);
}

// The clock time at which the sun has the hour angle w, for the longitude, equation of time E
// and UTC offset: (((w - longitude) - E/4)/15 + 12) + utc_offset.
template <class L>
PyRes<Num<L>> solar_clock_time(L& l, const Num<L>& w, const Num<L>& longitude, const Num<L>& E,
                               const Num<L>& utc_offset) {
  // Undoes `hour_angle_of_clock`: w = 6.5, longitude 7.5, E = -4 and offset 1 give (6.5 - 7.5 +
  // 1)/15 + 12 + 1 = 13. The result is not wrapped into one day, so it can fall below 0 or reach
  // 24 and more.
  PY_TRY(a, l.sub(w, longitude));
  PY_TRY(b, l.div(E, l.f(4.0)));
  PY_TRY(c, l.sub(a, b));
  PY_TRY(d, l.div(c, l.f(15.0)));
  PY_TRY(e, l.add(d, l.f(12.0)));
  return l.add(e, utc_offset);
}

// The outputs of a kernel, in the order of their keys.
template <class L, std::size_t K>
using Outputs = std::array<Num<L>, K>;

// Both methods leave delta in radians, and the shared tail derives the degrees from it.
template <class L>
PyRes<Outputs<L, 2>> declination(L& l, const Num<L>& n, bool n_is_int, bool cooper) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  // Declared ahead of the branches because the names bound by PY_TRY inside them end with their
  // block.
  Num<L> delta;
  if (cooper) {
    // x = B + (2 pi / 365) 285, so 2 pi (284 + n)/365; delta = radians(23.45 sin x)
    PY_TRY(B, solar_day_angle_in(l, n, l.i(1)));
    PY_TRY(two_pi, l.mul(l.f(2.0), l.f(PI)));
    PY_TRY(k, l.div(two_pi, l.f(365.0)));
    PY_TRY(step, l.mul(k, l.f(285.0)));
    // On day 81 the two parts are 80 and 285 parts of 365, so x is a full turn and the declination
    // is about zero.
    PY_TRY(x, l.add(B, step));
    PY_TRY(sin_x, l.sin(x));
    PY_TRY(delta_c, l.mul(l.f(23.45), sin_x));
    PY_TRY(d, l.radians(delta_c));
    delta = d;
  } else {
    PY_TRY(d, solar_declination_spencer_in(l, n));
    delta = d;
  }
  // Cooper's formula yields degrees first, but the reported degrees are converted back from the
  // radians, so the two outputs describe the same stored angle.
  PY_TRY(delta_deg, l.degrees(delta));
  return Outputs<L, 2>{delta_deg, delta};
}

// E is in minutes under either method; only the second output is in seconds.
template <class L>
PyRes<Outputs<L, 2>> equation_of_time(L& l, const Num<L>& n, bool n_is_int, bool spencer) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  Num<L> E;
  if (spencer) {
    PY_TRY(e, solar_equation_of_time_in(l, n));
    E = e;
  } else {
    // B = day angle - (2 pi / 365) 80, so 2 pi (n - 81)/365;
    // E = (9.87 sin 2B - 7.53 cos B) - 1.5 sin B
    PY_TRY(day_angle, solar_day_angle_in(l, n, l.i(1)));
    PY_TRY(two_pi, l.mul(l.f(2.0), l.f(PI)));
    PY_TRY(k, l.div(two_pi, l.f(365.0)));
    PY_TRY(shift, l.mul(k, l.f(80.0)));
    // B is zero on day 81, where the sines vanish and the cosine is 1, so E is about -7.53 minutes
    // and E_s about -451.8 seconds.
    PY_TRY(B, l.sub(day_angle, shift));
    PY_TRY(B2, l.mul(l.f(2.0), B));
    PY_TRY(sin_2B, l.sin(B2));
    PY_TRY(t1, l.mul(l.f(9.87), sin_2B));
    PY_TRY(cos_B, l.cos(B));
    PY_TRY(t2, l.mul(l.f(7.53), cos_B));
    PY_TRY(t12, l.sub(t1, t2));
    PY_TRY(sin_B, l.sin(B));
    PY_TRY(t3, l.mul(l.f(1.5), sin_B));
    PY_TRY(e, l.sub(t12, t3));
    E = e;
  }
  PY_TRY(E_s, l.mul(l.f(60.0), E));
  return Outputs<L, 2>{E, E_s};
}

// Uses the Spencer equation of time, with no choice of method, and reports the hour angle exactly
// as the clock gives it.
template <class L>
PyRes<Outputs<L, 3>> time_hour_angle(L& l, const Num<L>& n, bool n_is_int, const Num<L>& clock, const Num<L>& longitude,
                                     const Num<L>& utc_offset) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  // The null pointer fills the latitude's place, as neither the hour angle nor the solar time
  // depends on latitude.
  PROC_CHECK(solar_check_location_in(l, static_cast<const Num<L>*>(nullptr), &longitude, &utc_offset));
  PROC_CHECK(check_clock(l, clock));
  PY_TRY(E, solar_equation_of_time_in(l, n));
  PY_TRY(omega, hour_angle_of_clock(l, clock, utc_offset, longitude, E));
  // Fifteen degrees make one hour. At clock 0 with offset 0, longitude -30 and E = 0, omega is
  // -210 and the solar time is 12 - 14 = -2, which belongs to the evening before.
  PY_TRY(hours, l.div(omega, l.f(15.0)));
  PY_TRY(t_s, l.add(l.f(12.0), hours));
  return Outputs<L, 3>{E, omega, t_s};
}

// Takes the declination and hour angle directly, so it needs no day number. Both ends of both
// ranges are accepted, and an hour angle outside them is refused here rather than reduced as in
// `position`.
template <class L>
PyRes<Outputs<L, 3>> sun_angles(L& l, const Num<L>& latitude, const Num<L>& declination, const Num<L>& hour_angle) {
  PROC_CHECK(
      solar_check_location_in(l, &latitude, static_cast<const Num<L>*>(nullptr), static_cast<const Num<L>*>(nullptr)));
  PY_TRY(dec_lo, l.neg(l.f(23.5)));
  PY_TRY(dec_ok, solar_between_in(l, dec_lo, true, declination, l.f(23.5), true, false));
  PROC_CHECK(proc_require(dec_ok, DECLINATION_REFUSAL));
  PY_TRY(ha_lo, l.neg(l.i(180)));
  PY_TRY(ha_ok, solar_between_in(l, ha_lo, true, hour_angle, l.i(180), true, false));
  PROC_CHECK(proc_require(ha_ok, HOUR_ANGLE_REFUSAL));
  // `solar_sun_angles_in` is handed the declination in radians but the latitude and hour angle in
  // degrees; mixing these up would still compile, as they share one type.
  PY_TRY(delta, l.radians(declination));
  PY_TRY(sun, solar_sun_angles_in(l, latitude, delta, hour_angle));
  PY_TRY(elevation, l.sub(l.f(90.0), sun.zenith));
  return Outputs<L, 3>{sun.zenith, elevation, sun.azimuth};
}

// Chains the day formulas, the hour angle and the sun's angles, all for the same day n.
template <class L>
PyRes<Outputs<L, 6>> position(L& l, const Num<L>& n, bool n_is_int, const Num<L>& latitude, const Num<L>& longitude,
                              const Num<L>& clock, const Num<L>& utc_offset) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  PROC_CHECK(solar_check_location_in(l, &latitude, &longitude, &utc_offset));
  PROC_CHECK(check_clock(l, clock));
  PY_TRY(delta, solar_declination_spencer_in(l, n));
  PY_TRY(E, solar_equation_of_time_in(l, n));
  PY_TRY(omega, hour_angle_of_clock(l, clock, utc_offset, longitude, E));
  // Only the sun's angles use the reduced value. With omega = 195 the output still reports 195,
  // while the angles are taken at -165.
  PY_TRY(omega_sun, hour_angle_for_sun(l, omega));
  PY_TRY(sun, solar_sun_angles_in(l, latitude, delta, omega_sun));
  PY_TRY(delta_deg, l.degrees(delta));
  PY_TRY(elevation, l.sub(l.f(90.0), sun.zenith));
  return Outputs<L, 6>{delta_deg, E, omega, sun.zenith, elevation, sun.azimuth};
}

// One declination and one equation of time stand for the whole day, so sunrise and sunset lie
// symmetrically about solar noon.
template <class L>
PyRes<Outputs<L, 5>> sunrise_sunset(L& l, const Num<L>& n, bool n_is_int, const Num<L>& latitude,
                                    const Num<L>& longitude, const Num<L>& utc_offset) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  PROC_CHECK(solar_check_location_in(l, &latitude, &longitude, &utc_offset));
  PY_TRY(delta, solar_declination_spencer_in(l, n));
  PY_TRY(E, solar_equation_of_time_in(l, n));
  // x = (-tan delta) tan(radians(latitude)), the cosine of the sunset hour angle
  PY_TRY(tan_d, l.tan(delta));
  PY_TRY(minus_tan_d, l.neg(tan_d));
  PY_TRY(phi, l.radians(latitude));
  PY_TRY(tan_phi, l.tan(phi));
  PY_TRY(x, l.mul(minus_tan_d, tan_phi));
  PY_TRY(lo, l.neg(l.i(1)));
  // Both ends are excluded: x = 1 would be a day of zero length and x = -1 one of 24 hours. At
  // latitude 70 with a declination of 23 degrees, x is about -1.17 and the day is refused. The
  // test must come before `acos`, which has no real value beyond -1 and 1.
  PY_TRY(rises_and_sets, solar_between_in(l, lo, false, x, l.i(1), false, false));
  PROC_CHECK(proc_require(rises_and_sets, POLAR_REFUSAL));
  PY_TRY(w_s_rad, l.acos(x));
  PY_TRY(w_s, l.degrees(w_s_rad));
  PY_TRY(minus_w_s, l.neg(w_s));
  // Sunrise is the sunset angle with its sign turned, since hour angles are negative before noon.
  PY_TRY(sunrise, solar_clock_time(l, minus_w_s, longitude, E, utc_offset));
  PY_TRY(sunset, solar_clock_time(l, w_s, longitude, E, utc_offset));
  PY_TRY(noon, solar_clock_time(l, l.f(0.0), longitude, E, utc_offset));
  // Longitude, E and offset cancel in the difference, leaving 2 w_s/15 hours up to rounding: w_s =
  // 90 gives 12 hours.
  PY_TRY(day_length, l.sub(sunset, sunrise));
  return Outputs<L, 5>{sunrise, sunset, noon, day_length, w_s};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Capabilities

PyResult energy_solar_declination_compute(Value n, Value method) {
  // Built on a thread's first call and reused by its later ones; the other `_compute` entries do
  // the same.
  thread_local const LaneOutputKeys<2> keys(SOLAR_DECLINATION_OUTPUTS);
  const bool cooper = value_eq(method, value_new_str("cooper"));
  return solar_either([cooper](auto& l, const auto& n_, bool n_is_int) { return declination(l, n_, n_is_int, cooper); },
                      lane_rounded_outputs_as(keys), n);
}

std::optional<PyStatus> energy_solar_declination_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::string_view> method = args.text(1);
  // An empty optional means no typed answer was produced, which is distinct from a status carrying
  // a refusal.
  if (!method) return std::nullopt;
  const bool cooper = *method == "cooper";
  return typed_day_run<0>(args, outputs,
                          [cooper](DoubleLane& l, double n, bool n_is_int) { return declination(l, n, n_is_int, cooper); });
}

PyResult energy_equation_of_time_compute(Value n, Value method) {
  thread_local const LaneOutputKeys<2> keys(EQUATION_OF_TIME_OUTPUTS);
  const bool spencer = value_eq(method, value_new_str("spencer"));
  return solar_either(
      [spencer](auto& l, const auto& n_, bool n_is_int) { return equation_of_time(l, n_, n_is_int, spencer); },
      lane_rounded_outputs_as(keys), n);
}

std::optional<PyStatus> energy_equation_of_time_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::string_view> method = args.text(1);
  if (!method) return std::nullopt;
  const bool spencer = *method == "spencer";
  return typed_day_run<0>(
      args, outputs, [spencer](DoubleLane& l, double n, bool n_is_int) { return equation_of_time(l, n, n_is_int, spencer); });
}

PyResult energy_solar_time_hour_angle_compute(Value n, Value clock, Value longitude, Value utc_offset) {
  thread_local const LaneOutputKeys<3> keys(SOLAR_TIME_HOUR_ANGLE_OUTPUTS);
  // The pack `a` holds the day, then the flag telling whether it is an integer, then the remaining
  // arguments, in the order of the kernel's parameters.
  return solar_either([](auto& l, const auto&... a) { return time_hour_angle(l, a...); }, lane_rounded_outputs_as(keys),
                      n, clock, longitude, utc_offset);
}

std::optional<PyStatus> energy_solar_time_hour_angle_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_day_run<0, 1, 2, 3>(args, outputs, [](DoubleLane& l, auto... a) { return time_hour_angle(l, a...); });
}

PyResult energy_sun_angles_compute(Value latitude, Value declination, Value hour_angle) {
  thread_local const LaneOutputKeys<3> keys(SUN_ANGLES_OUTPUTS);
  // There is no day among these arguments, hence `lane_either` and not `solar_either`, which adds
  // the integer flag.
  return lane_either([](auto& l, const auto&... a) { return sun_angles(l, a...); }, lane_rounded_outputs_as(keys),
                     latitude, declination, hour_angle);
}

std::optional<PyStatus> energy_sun_angles_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<3>(args, outputs, [](DoubleLane& l, auto... a) { return sun_angles(l, a...); });
}

PyResult energy_solar_position_compute(Value latitude, Value longitude, Value n, Value clock, Value utc_offset) {
  thread_local const LaneOutputKeys<6> keys(SOLAR_POSITION_OUTPUTS);
  // The day moves to the front here, although callers pass the latitude and longitude first.
  return solar_either([](auto& l, const auto&... a) { return position(l, a...); }, lane_rounded_outputs_as(keys), n,
                      latitude, longitude, clock, utc_offset);
}

std::optional<PyStatus> energy_solar_position_typed(const TypedArgs& args, std::span<double> outputs) {
  // The indices are argument places in the order of the `_compute` signature: the day is at 2,
  // followed by latitude 0, longitude 1, clock 3 and offset 4. Changing that signature means
  // changing this list.
  return typed_day_run<2, 0, 1, 3, 4>(args, outputs, [](DoubleLane& l, auto... a) { return position(l, a...); });
}

PyResult energy_sunrise_sunset_compute(Value latitude, Value longitude, Value n, Value utc_offset) {
  thread_local const LaneOutputKeys<5> keys(SUNRISE_SUNSET_OUTPUTS);
  return solar_either([](auto& l, const auto&... a) { return sunrise_sunset(l, a...); }, lane_rounded_outputs_as(keys),
                      n, latitude, longitude, utc_offset);
}

std::optional<PyStatus> energy_sunrise_sunset_typed(const TypedArgs& args, std::span<double> outputs) {
  // Without a clock argument the UTC offset sits at place 3, not 4 as for the solar position.
  return typed_day_run<2, 0, 1, 3>(args, outputs, [](DoubleLane& l, auto... a) { return sunrise_sunset(l, a...); });
}
