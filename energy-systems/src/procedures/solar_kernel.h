// The solar-geometry steps of solar.h written once for both lanes (kernel.h): the Value routines
// of solar.h run these on the boxed lane; the tilted-plane kernels run them on either.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/kernel.h"
#include "procedures/shared.h"
#include "procedures/solar.h"

// lo <= x <= hi (each bound inclusive or strict as asked), the upper bound tested only when the
// lower one holds; with `real_only` a value that is not a bool, int or float is not between (a
// number of the double lane always is).
template <class L>
PyRes<bool> solar_between_in(L& l, const LaneNum<L>& lo, bool lo_inclusive, const LaneNum<L>& x, const LaneNum<L>& hi,
                             bool hi_inclusive, bool real_only) {
  if constexpr (!L::doubles) {
    if (real_only && !proc_is_real(x)) return false;
  }
  return proc_all_hold([&] { return lo_inclusive ? l.le(lo, x) : l.lt(lo, x); },
                       [&] { return hi_inclusive ? l.le(x, hi) : l.lt(x, hi); });
}

// proc_max and proc_min: the second when it compares larger (smaller), one comparison.
template <class L>
PyRes<LaneNum<L>> solar_max_in(L& l, const LaneNum<L>& a, const LaneNum<L>& b) {
  PY_TRY(greater, l.lt(a, b));
  return greater ? b : a;
}
template <class L>
PyRes<LaneNum<L>> solar_min_in(L& l, const LaneNum<L>& a, const LaneNum<L>& b) {
  PY_TRY(smaller, l.lt(b, a));
  return smaller ? b : a;
}

template <class L>
PyRes<LaneNum<L>> solar_cosd_in(L& l, const LaneNum<L>& x) {
  PY_TRY(r, l.radians(x));
  return l.cos(r);
}
template <class L>
PyRes<LaneNum<L>> solar_sind_in(L& l, const LaneNum<L>& x) {
  PY_TRY(r, l.radians(x));
  return l.sin(r);
}

// max(-1.0, min(1.0, c)): -1.0 is the negation of 1.0, formed first.
template <class L>
PyRes<LaneNum<L>> solar_clip_unit_in(L& l, const LaneNum<L>& c) {
  PY_TRY(lo, l.neg(l.f(1.0)));
  PY_TRY(m, solar_min_in(l, l.f(1.0), c));
  return solar_max_in(l, lo, m);
}

template <class L>
PyRes<LaneNum<L>> solar_cos_aoi_in(L& l, const LaneNum<L>& tilt, const LaneNum<L>& surface_azimuth,
                                   const LaneNum<L>& zenith, const LaneNum<L>& sun_azimuth) {
  PY_TRY(cos_tilt, solar_cosd_in(l, tilt));
  PY_TRY(cos_z, solar_cosd_in(l, zenith));
  PY_TRY(t1, l.mul(cos_tilt, cos_z));
  PY_TRY(sin_tilt, solar_sind_in(l, tilt));
  PY_TRY(sin_z, solar_sind_in(l, zenith));
  PY_TRY(t2, l.mul(sin_tilt, sin_z));
  PY_TRY(d, l.sub(sun_azimuth, surface_azimuth));
  PY_TRY(cos_d, solar_cosd_in(l, d));
  PY_TRY(t3, l.mul(t2, cos_d));
  PY_TRY(c, l.add(t1, t3));
  return solar_clip_unit_in(l, c);
}

inline constexpr std::string_view SOLAR_DAY_REFUSAL = "the day of the year n must be a whole number from 1 to 366";
inline constexpr std::string_view SOLAR_TILT_REFUSAL = "the tilt must lie between 0 and 180 degrees";
inline constexpr std::string_view SOLAR_SURFACE_AZIMUTH_REFUSAL =
    "the surface azimuth must lie between 0 and 360 degrees (clockwise from north)";

// n must be an int (`n_is_int`) from 1 to 366.
template <class L>
PyStatus solar_check_day_in(L& l, const LaneNum<L>& n, bool n_is_int) {
  bool t = n_is_int;
  if (t) {
    PY_TRY(in_year, solar_between_in(l, l.i(1), true, n, l.i(366), true, false));
    t = in_year;
  }
  return proc_require(t, SOLAR_DAY_REFUSAL);
}

template <class L>
PyStatus solar_check_surface_in(L& l, const LaneNum<L>& tilt, const LaneNum<L>& surface_azimuth) {
  PY_TRY(tilt_ok, solar_between_in(l, l.i(0), true, tilt, l.i(180), true, true));
  PROC_CHECK(proc_require(tilt_ok, SOLAR_TILT_REFUSAL));
  PY_TRY(azimuth_ok, solar_between_in(l, l.i(0), true, surface_azimuth, l.i(360), true, true));
  return proc_require(azimuth_ok, SOLAR_SURFACE_AZIMUTH_REFUSAL);
}

template <class L>
PyRes<LaneNum<L>> solar_day_angle_in(L& l, const LaneNum<L>& n, const LaneNum<L>& offset) {
  PY_TRY(two_pi, l.mul(l.f(2.0), l.f(PI)));
  PY_TRY(k, l.div(two_pi, l.f(365.0)));
  PY_TRY(d, l.sub(n, offset));
  return l.mul(k, d);
}

template <class L>
PyRes<LaneNum<L>> solar_distance_factor_in(L& l, const LaneNum<L>& B) {
  PY_TRY(cos_B, l.cos(B));
  PY_TRY(t1, l.mul(l.f(0.034221), cos_B));
  PY_TRY(s1, l.add(l.f(1.00011), t1));
  PY_TRY(sin_B, l.sin(B));
  PY_TRY(t2, l.mul(l.f(0.00128), sin_B));
  PY_TRY(s2, l.add(s1, t2));
  PY_TRY(B2, l.mul(l.i(2), B));
  PY_TRY(cos_2B, l.cos(B2));
  PY_TRY(t3, l.mul(l.f(0.000719), cos_2B));
  PY_TRY(s3, l.add(s2, t3));
  PY_TRY(B2s, l.mul(l.i(2), B));
  PY_TRY(sin_2B, l.sin(B2s));
  PY_TRY(t4, l.mul(l.f(7.7e-05), sin_2B));
  return l.add(s3, t4);
}

template <class L>
PyRes<LaneNum<L>> solar_extraterrestrial_in(L& l, const LaneNum<L>& n) {
  PY_TRY(B, solar_day_angle_in(l, n, l.i(1)));
  PY_TRY(G_sc, l.number(solar_constant_get()));
  PY_TRY(s, solar_distance_factor_in(l, B));
  return l.mul(G_sc, s);
}

// Kasten and Young (1989): 1.0 / (cos z + 0.50572 (6.07995 + (90 - z))^-1.6364), z in degrees.
template <class L>
PyRes<LaneNum<L>> solar_airmass_kastenyoung_in(L& l, const LaneNum<L>& z) {
  PY_TRY(zr, l.radians(z));
  PY_TRY(c, l.cos(zr));
  PY_TRY(t1, l.sub(l.i(90), z));
  PY_TRY(t2, l.add(l.f(6.07995), t1));
  PY_TRY(p, l.neg(l.f(1.6364)));
  PY_TRY(t3, l.pow(t2, p));
  PY_TRY(t4, l.mul(l.f(0.50572), t3));
  PY_TRY(t5, l.add(c, t4));
  return l.div(l.f(1.0), t5);
}

// The relative optical air mass models of solar_relative_airmass.
enum class SolarAirmass {
  KastenYoung1989,
  Kasten1966,
  Simple,
  Pickering2002,
  YoungIrvine1967,
  Young1994,
  Gueymard1993,
  Gueymard2003
};

// The model named (any other name, or a value that is not a text, Gueymard (2003)).
SolarAirmass solar_airmass_model(std::string_view model);
SolarAirmass solar_airmass_model(const Value& model);

template <class L>
PyRes<LaneNum<L>> solar_relative_airmass_in(L& l, const LaneNum<L>& z, SolarAirmass model) {
  if (model == SolarAirmass::KastenYoung1989) return solar_airmass_kastenyoung_in(l, z);
  PY_TRY(zr, l.radians(z));
  PY_TRY(c, l.cos(zr));
  switch (model) {
    case SolarAirmass::KastenYoung1989:
      break;
    case SolarAirmass::Kasten1966: {
      // 1.0 / (c + 0.15 (93.885 - z)^-1.253)
      PY_TRY(t1, l.sub(l.f(93.885), z));
      PY_TRY(p, l.neg(l.f(1.253)));
      PY_TRY(t2, l.pow(t1, p));
      PY_TRY(t3, l.mul(l.f(0.15), t2));
      PY_TRY(t4, l.add(c, t3));
      return l.div(l.f(1.0), t4);
    }
    case SolarAirmass::Simple:
      return l.div(l.f(1.0), c);
    case SolarAirmass::Pickering2002: {
      // 1.0 / sin(h + 244.0 / (165 + 47.0 h^1.1)), h = 90 - z, the sine of degrees
      PY_TRY(h, l.sub(l.i(90), z));
      PY_TRY(t1, l.pow(h, l.f(1.1)));
      PY_TRY(t2, l.mul(l.f(47.0), t1));
      PY_TRY(t3, l.add(l.i(165), t2));
      PY_TRY(t4, l.div(l.f(244.0), t3));
      PY_TRY(t5, l.add(h, t4));
      PY_TRY(t6, l.radians(t5));
      PY_TRY(t7, l.sin(t6));
      return l.div(l.f(1.0), t7);
    }
    case SolarAirmass::YoungIrvine1967: {
      // s (1 - 0.0012 (s s - 1)), s = 1.0 / c
      PY_TRY(s, l.div(l.f(1.0), c));
      PY_TRY(t1, l.mul(s, s));
      PY_TRY(t2, l.sub(t1, l.i(1)));
      PY_TRY(t3, l.mul(l.f(0.0012), t2));
      PY_TRY(t4, l.sub(l.i(1), t3));
      return l.mul(s, t4);
    }
    case SolarAirmass::Young1994: {
      // ((1.002432 c^2 + 0.148386 c) + 0.0096467) / (((c^3 + 0.149864 c^2) + 0.0102963 c) + 0.000303978)
      PY_TRY(c2, l.pow(c, l.i(2)));
      PY_TRY(n1, l.mul(l.f(1.002432), c2));
      PY_TRY(n2, l.mul(l.f(0.148386), c));
      PY_TRY(n3, l.add(n1, n2));
      PY_TRY(num, l.add(n3, l.f(0.0096467)));
      PY_TRY(c3, l.pow(c, l.i(3)));
      PY_TRY(c2d, l.pow(c, l.i(2)));
      PY_TRY(d1, l.mul(l.f(0.149864), c2d));
      PY_TRY(d2, l.add(c3, d1));
      PY_TRY(d3, l.mul(l.f(0.0102963), c));
      PY_TRY(d4, l.add(d2, d3));
      PY_TRY(den, l.add(d4, l.f(0.000303978)));
      return l.div(num, den);
    }
    case SolarAirmass::Gueymard1993: {
      // 1.0 / (c + 0.00176759 z (94.37515 - z)^-1.21563)
      PY_TRY(a1, l.mul(l.f(0.00176759), z));
      PY_TRY(b1, l.sub(l.f(94.37515), z));
      PY_TRY(p, l.neg(l.f(1.21563)));
      PY_TRY(b2, l.pow(b1, p));
      PY_TRY(a2, l.mul(a1, b2));
      PY_TRY(a3, l.add(c, a2));
      return l.div(l.f(1.0), a3);
    }
    case SolarAirmass::Gueymard2003:
      break;
  }
  // Gueymard (2003): 1.0 / (c + 0.48353 z^0.095846 / (96.741 - z)^1.754)
  PY_TRY(a1, l.pow(z, l.f(0.095846)));
  PY_TRY(a2, l.mul(l.f(0.48353), a1));
  PY_TRY(b1, l.sub(l.f(96.741), z));
  PY_TRY(b2, l.pow(b1, l.f(1.754)));
  PY_TRY(a3, l.div(a2, b2));
  PY_TRY(a4, l.add(c, a3));
  return l.div(l.f(1.0), a4);
}

// Standard atmosphere: p = 100 ((44331.514 - h)/11880.516)^(1/0.1902632) Pa at h metres.
template <class L>
PyRes<LaneNum<L>> solar_pressure_from_altitude_in(L& l, const LaneNum<L>& h) {
  PY_TRY(above, l.sub(l.f(44331.514), h));
  PY_TRY(a, l.div(above, l.f(11880.516)));
  PY_TRY(e, l.div(l.i(1), l.f(0.1902632)));
  PY_TRY(p, l.pow(a, e));
  return l.mul(l.i(100), p);
}

// The day n as the double lane takes it: an int within 2^53 as its double (`is_int`), a finite
// float as itself; none for any other value.
struct SolarDay {
  double n;
  bool is_int;
};
inline std::optional<SolarDay> solar_day_for_lane(const Value& n) {
  constexpr std::int64_t EXACT = std::int64_t{1} << 53;
  if (n.is(ValueKind::SmallInt) && n.as_int() >= -EXACT && n.as_int() <= EXACT)
    return SolarDay{static_cast<double>(n.as_int()), true};
  if (const std::optional<double> x = lane_float(n)) return SolarDay{*x, false};
  return std::nullopt;
}

// kernel(lane, n, n_is_int, args...) on the double lane when the day n can enter it and every other
// argument is a finite float (and where it does not hand back), else on the boxed lane; `out`
// makes the runtime value of its result, an error passes through.
template <class Kernel, class Out, class... Args>
PyResult solar_either(const Kernel& kernel, const Out& out, const Value& n, const Args&... args) {
  static_assert((std::is_same_v<Args, Value> && ...), "the arguments are runtime values");
  const std::optional<SolarDay> day = solar_day_for_lane(n);
  if (day && (lane_float(args).has_value() && ...)) {
    if (auto r = lane_run([&](DoubleLane& l) { return kernel(l, day->n, day->is_int, args.as_float()...); })) {
      if (!r->ok()) return PyErr(r->error());
      return out(r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, kernel(l, n, proc_is_int(n), args...));
  return out(v);
}

// One term of Spencer's series: coefficient x cos or sin (harmonic x B), added or subtracted.
struct SolarSeriesTerm {
  double coefficient;
  bool add;
  double harmonic;  // 0: the day angle B itself
  bool sine;
};
inline constexpr double SPENCER_DECLINATION_CONSTANT = 0.006918;
inline constexpr SolarSeriesTerm SPENCER_DECLINATION[] = {
    {0.399912, false, 0.0, false}, {0.070257, true, 0.0, true},   {0.006758, false, 2.0, false},
    {0.000907, true, 2.0, true},   {0.002697, false, 3.0, false}, {0.00148, true, 3.0, true},
};
inline constexpr double SPENCER_EOT_CONSTANT = 0.000075;
inline constexpr SolarSeriesTerm SPENCER_EOT[] = {
    {0.001868, true, 0.0, false},
    {0.032077, false, 0.0, true},
    {0.014615, false, 2.0, false},
    {0.040849, false, 2.0, true},
};

// The constant, then each term in order.
template <class L>
PyRes<LaneNum<L>> solar_spencer_series_in(L& l, double constant, std::span<const SolarSeriesTerm> terms,
                                          const LaneNum<L>& B) {
  LaneNum<L> acc = l.f(constant);
  for (const SolarSeriesTerm& t : terms) {
    LaneNum<L> angle = B;
    if (t.harmonic != 0.0) {
      PY_TRY(hB, l.mul(l.f(t.harmonic), B));
      angle = hB;
    }
    PY_TRY(trig, t.sine ? l.sin(angle) : l.cos(angle));
    PY_TRY(term, l.mul(l.f(t.coefficient), trig));
    PY_TRY(next, t.add ? l.add(acc, term) : l.sub(acc, term));
    acc = next;
  }
  return acc;
}

template <class L>
PyRes<LaneNum<L>> solar_declination_spencer_in(L& l, const LaneNum<L>& n) {
  PY_TRY(B, solar_day_angle_in(l, n, l.i(1)));
  return solar_spencer_series_in(l, SPENCER_DECLINATION_CONSTANT, SPENCER_DECLINATION, B);
}

template <class L>
PyRes<LaneNum<L>> solar_equation_of_time_in(L& l, const LaneNum<L>& n) {
  PY_TRY(B, solar_day_angle_in(l, n, l.i(1)));
  PY_TRY(half_day, l.div(l.f(1440.0), l.i(2)));
  PY_TRY(F, l.div(half_day, l.f(PI)));
  PY_TRY(s, solar_spencer_series_in(l, SPENCER_EOT_CONSTANT, SPENCER_EOT, B));
  return l.mul(F, s);
}

inline constexpr std::string_view SOLAR_LATITUDE_REFUSAL = "the latitude must lie between -90 and 90 degrees";
inline constexpr std::string_view SOLAR_LONGITUDE_REFUSAL =
    "the longitude must lie between -180 and 180 degrees (east positive)";
inline constexpr std::string_view SOLAR_UTC_REFUSAL = "the UTC offset must lie between -12 and +14 hours";

// Each argument given (not null): -90 < latitude < 90, -180 <= longitude <= 180,
// -12 <= UTC offset <= 14, in this order.
template <class L>
PyStatus solar_check_location_in(L& l, const LaneNum<L>* latitude, const LaneNum<L>* longitude,
                                 const LaneNum<L>* utc_offset) {
  if (latitude) {
    PY_TRY(lo, l.neg(l.i(90)));
    PY_TRY(ok, solar_between_in(l, lo, false, *latitude, l.i(90), false, true));
    PROC_CHECK(proc_require(ok, SOLAR_LATITUDE_REFUSAL));
  }
  if (longitude) {
    PY_TRY(lo, l.neg(l.i(180)));
    PY_TRY(ok, solar_between_in(l, lo, true, *longitude, l.i(180), true, true));
    PROC_CHECK(proc_require(ok, SOLAR_LONGITUDE_REFUSAL));
  }
  if (utc_offset) {
    PY_TRY(lo, l.neg(l.i(12)));
    PY_TRY(ok, solar_between_in(l, lo, true, *utc_offset, l.i(14), true, true));
    PROC_CHECK(proc_require(ok, SOLAR_UTC_REFUSAL));
  }
  return PyOk{};
}

template <class L>
struct SolarSunAngles {
  LaneNum<L> zenith, azimuth;  // degrees
};

// The zenith and azimuth for a latitude (degrees), declination (radians) and hour angle
// (degrees), as solar_sun_angles.
template <class L>
PyRes<SolarSunAngles<L>> solar_sun_angles_in(L& l, const LaneNum<L>& latitude, const LaneNum<L>& declination,
                                             const LaneNum<L>& hour_angle) {
  using N = LaneNum<L>;
  PY_TRY(phi, l.radians(latitude));
  PY_TRY(omega, l.radians(hour_angle));
  // cz = (cos delta cos phi) cos omega + sin delta sin phi
  PY_TRY(cos_d, l.cos(declination));
  PY_TRY(cos_phi, l.cos(phi));
  PY_TRY(cc, l.mul(cos_d, cos_phi));
  PY_TRY(cos_w, l.cos(omega));
  PY_TRY(ccc, l.mul(cc, cos_w));
  PY_TRY(sin_d, l.sin(declination));
  PY_TRY(sin_phi, l.sin(phi));
  PY_TRY(ss, l.mul(sin_d, sin_phi));
  PY_TRY(cz, l.add(ccc, ss));
  PY_TRY(cz_clipped, solar_clip_unit_in(l, cz));
  PY_TRY(z, l.acos(cz_clipped));
  // num = cos z sin phi - sin delta; den = sin z cos phi
  PY_TRY(cos_z, l.cos(z));
  PY_TRY(sin_phi_n, l.sin(phi));
  PY_TRY(prod, l.mul(cos_z, sin_phi_n));
  PY_TRY(sin_d_n, l.sin(declination));
  PY_TRY(num, l.sub(prod, sin_d_n));
  PY_TRY(sin_z, l.sin(z));
  PY_TRY(cos_phi_d, l.cos(phi));
  PY_TRY(den, l.mul(sin_z, cos_phi_d));
  PY_TRY(den_size, l.abs(den));
  PY_TRY(flat, l.le(den_size, l.f(1e-08)));
  N c = l.f(1.0);
  if (!flat) {
    PY_TRY(ratio, l.div(num, den));
    c = ratio;
  }
  PY_TRY(c_minus, l.sub(c, l.f(1.0)));
  PY_TRY(c_minus_size, l.abs(c_minus));
  PY_TRY(near_one, l.le(c_minus_size, l.f(1e-08)));
  if (near_one) {
    c = l.f(1.0);
  } else {
    PY_TRY(c_plus, l.add(c, l.f(1.0)));
    PY_TRY(c_plus_size, l.abs(c_plus));
    PY_TRY(near_minus_one, l.le(c_plus_size, l.f(1e-08)));
    if (near_minus_one) {
      PY_TRY(minus_one, l.neg(l.f(1.0)));
      c = minus_one;
    }
  }
  // sgn = (0 < ha) - (ha < 0), the truth values of the hour angle as given.
  PY_TRY(after_noon, l.lt(l.i(0), hour_angle));
  PY_TRY(before_noon, l.lt(hour_angle, l.i(0)));
  N sgn;
  if constexpr (L::doubles) {
    PY_TRY(s, l.sub(after_noon ? 1.0 : 0.0, before_noon ? 1.0 : 0.0));
    sgn = s;
  } else {
    PY_TRY(s, value_sub(value_bool(after_noon), value_bool(before_noon)));
    sgn = s;
  }
  PY_TRY(c_clipped, solar_clip_unit_in(l, c));
  PY_TRY(from_south, l.acos(c_clipped));
  PY_TRY(signed_az, l.mul(sgn, from_south));
  PY_TRY(az, l.add(signed_az, l.f(PI)));
  PY_TRY(z_deg, l.degrees(z));
  PY_TRY(az_deg, l.degrees(az));
  return SolarSunAngles<L>{z_deg, az_deg};
}
