#include "procedures/solar.h"

#include <span>
#include <string_view>

#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/solar_kernel.h"
#include "py/runtime.h"

namespace {

constexpr std::string_view LATITUDE_REFUSAL = "the latitude must lie between -90 and 90 degrees";
constexpr std::string_view LONGITUDE_REFUSAL = "the longitude must lie between -180 and 180 degrees (east positive)";
constexpr std::string_view UTC_REFUSAL = "the UTC offset must lie between -12 and +14 hours";

// One term of Spencer's series: coefficient x cos or sin (harmonic x B), added or subtracted.
struct SeriesTerm {
  double coefficient;
  bool add;
  double harmonic;  // 0: the day angle B itself
  bool sine;
};
constexpr double SPENCER_DECLINATION_CONSTANT = 0.006918;
constexpr SeriesTerm SPENCER_DECLINATION[] = {
    {0.399912, false, 0.0, false}, {0.070257, true, 0.0, true}, {0.006758, false, 2.0, false},
    {0.000907, true, 2.0, true},   {0.002697, false, 3.0, false}, {0.00148, true, 3.0, true},
};
constexpr double SPENCER_EOT_CONSTANT = 0.000075;
constexpr SeriesTerm SPENCER_EOT[] = {
    {0.001868, true, 0.0, false}, {0.032077, false, 0.0, true},
    {0.014615, false, 2.0, false}, {0.040849, false, 2.0, true},
};

struct SolarConstantDef {
  static constexpr const char* name = "SOLAR_CONSTANT";
  static PyResult init() { return value_float(1366.1); }
};

Value f(double x) { return value_float(x); }
Value i(std::int64_t x) { return value_int(x); }

// max(-1.0, min(1.0, c)): -1.0 is the negation of 1.0, formed first.
PyResult clip_unit(const Value& c) {
  BoxedLane l;
  return solar_clip_unit_in(l, c);
}

// -b as the runtime forms it (the int or float bound negated).
PyResult neg(const Value& b) { return value_neg(b); }

// The constant, then each term in order.
PyResult spencer_series(double constant, std::span<const SeriesTerm> terms, const Value& B) {
  Value acc = f(constant);
  for (const SeriesTerm& t : terms) {
    Value angle = B;
    if (t.harmonic != 0.0) {
      PY_TRY(hB, value_mul(f(t.harmonic), B));
      angle = hB;
    }
    PY_TRY(trig, math_call(t.sine ? "sin" : "cos", angle));
    PY_TRY(term, value_mul(f(t.coefficient), trig));
    PY_TRY(next, t.add ? value_add(acc, term) : value_sub(acc, term));
    acc = next;
  }
  return acc;
}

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
  PY_TRY(B, solar_day_angle(n, i(1)));
  return spencer_series(SPENCER_DECLINATION_CONSTANT, SPENCER_DECLINATION, B);
}

PyResult solar_equation_of_time(const Value& n) {
  PY_TRY(B, solar_day_angle(n, i(1)));
  PY_TRY(half_day, value_truediv(f(1440.0), i(2)));
  PY_TRY(F, value_truediv(half_day, f(PI)));
  PY_TRY(s, spencer_series(SPENCER_EOT_CONSTANT, SPENCER_EOT, B));
  return value_mul(F, s);
}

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
  PY_TRY(phi, math_call("radians", latitude));
  PY_TRY(omega, math_call("radians", hour_angle));
  // cz = (cos delta cos phi) cos omega + sin delta sin phi
  PY_TRY(cos_d, math_call("cos", declination));
  PY_TRY(cos_phi, math_call("cos", phi));
  PY_TRY(cc, value_mul(cos_d, cos_phi));
  PY_TRY(cos_w, math_call("cos", omega));
  PY_TRY(ccc, value_mul(cc, cos_w));
  PY_TRY(sin_d, math_call("sin", declination));
  PY_TRY(sin_phi, math_call("sin", phi));
  PY_TRY(ss, value_mul(sin_d, sin_phi));
  PY_TRY(cz, value_add(ccc, ss));
  PY_TRY(cz_clipped, clip_unit(cz));
  PY_TRY(z, math_call("acos", cz_clipped));
  // num = cos z sin phi - sin delta; den = sin z cos phi
  PY_TRY(cos_z, math_call("cos", z));
  PY_TRY(sin_phi_n, math_call("sin", phi));
  PY_TRY(prod, value_mul(cos_z, sin_phi_n));
  PY_TRY(sin_d_n, math_call("sin", declination));
  PY_TRY(num, value_sub(prod, sin_d_n));
  PY_TRY(sin_z, math_call("sin", z));
  PY_TRY(cos_phi_d, math_call("cos", phi));
  PY_TRY(den, value_mul(sin_z, cos_phi_d));
  PY_TRY(den_size, builtin_abs(den));
  PY_TRY(flat, value_le(den_size, f(1e-08)));
  Value c = f(1.0);
  if (!flat) {
    PY_TRY(ratio, value_truediv(num, den));
    c = ratio;
  }
  PY_TRY(c_minus, value_sub(c, f(1.0)));
  PY_TRY(c_minus_size, builtin_abs(c_minus));
  PY_TRY(near_one, value_le(c_minus_size, f(1e-08)));
  if (near_one) {
    c = f(1.0);
  } else {
    PY_TRY(c_plus, value_add(c, f(1.0)));
    PY_TRY(c_plus_size, builtin_abs(c_plus));
    PY_TRY(near_minus_one, value_le(c_plus_size, f(1e-08)));
    if (near_minus_one) {
      PY_TRY(minus_one, value_neg(f(1.0)));
      c = minus_one;
    }
  }
  // sgn = (0 < ha) - (ha < 0), the truth values of the hour angle as given.
  PY_TRY(after_noon, value_lt(i(0), hour_angle));
  PY_TRY(before_noon, value_lt(hour_angle, i(0)));
  PY_TRY(sgn, value_sub(value_bool(after_noon), value_bool(before_noon)));
  PY_TRY(c_clipped, clip_unit(c));
  PY_TRY(from_south, math_call("acos", c_clipped));
  PY_TRY(signed_az, value_mul(sgn, from_south));
  PY_TRY(az, value_add(signed_az, f(PI)));
  PY_TRY(z_deg, math_call("degrees", z));
  PY_TRY(az_deg, math_call("degrees", az));
  return value_new_tuple({z_deg, az_deg});
}

PyStatus solar_check_day(const Value& n) {
  BoxedLane l;
  return solar_check_day_in(l, n, proc_is_int(n));
}

PyStatus solar_check_location(const Value& latitude, const Value& longitude, const Value& utc_offset) {
  if (!proc_is_none(latitude)) {
    PY_TRY(lo, neg(i(90)));
    PY_TRY(ok, proc_real_between(lo, false, latitude, i(90), false));
    PROC_CHECK(proc_require(ok, LATITUDE_REFUSAL));
  }
  if (!proc_is_none(longitude)) {
    PY_TRY(lo, neg(i(180)));
    PY_TRY(ok, proc_real_between(lo, true, longitude, i(180), true));
    PROC_CHECK(proc_require(ok, LONGITUDE_REFUSAL));
  }
  if (!proc_is_none(utc_offset)) {
    PY_TRY(lo, neg(i(12)));
    PY_TRY(ok, proc_real_between(lo, true, utc_offset, i(14), true));
    PROC_CHECK(proc_require(ok, UTC_REFUSAL));
  }
  return PyOk{};
}

PyStatus solar_check_surface(const Value& tilt, const Value& surface_azimuth) {
  BoxedLane l;
  return solar_check_surface_in(l, tilt, surface_azimuth);
}

SolarAirmass solar_airmass_model(const Value& model) {
  auto is = [&model](std::string_view name) { return value_eq(model, value_new_str(name)); };
  if (is("kastenyoung1989")) return SolarAirmass::KastenYoung1989;
  if (is("kasten1966")) return SolarAirmass::Kasten1966;
  if (is("simple")) return SolarAirmass::Simple;
  if (is("pickering2002")) return SolarAirmass::Pickering2002;
  if (is("youngirvine1967")) return SolarAirmass::YoungIrvine1967;
  if (is("young1994")) return SolarAirmass::Young1994;
  if (is("gueymard1993")) return SolarAirmass::Gueymard1993;
  return SolarAirmass::Gueymard2003;
}

PyResult solar_relative_airmass(const Value& z, const Value& model) {
  BoxedLane l;
  return solar_relative_airmass_in(l, z, solar_airmass_model(model));
}
