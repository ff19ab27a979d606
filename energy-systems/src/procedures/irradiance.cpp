#include "procedures/irradiance.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/solar.h"
#include "py/runtime.h"

namespace {

constexpr std::string_view SUN_BELOW_REFUSAL = "the sun must be above the horizon (zenith below 90 degrees)";
constexpr std::string_view SOLAR_AZIMUTH_REFUSAL = "the solar azimuth must lie between 0 and 360 degrees";
constexpr std::string_view DHI_ABOVE_GHI_REFUSAL =
    "the diffuse horizontal irradiance cannot exceed the global horizontal irradiance";
constexpr std::string_view ALBEDO_REFUSAL = "the albedo must lie between 0 and 1";
constexpr std::string_view AOI_ZENITH_REFUSAL = "the solar zenith must lie between 0 and 180 degrees";
constexpr std::string_view PEREZ_ZENITH_REFUSAL = "the zenith angle must lie between 0 and 87 degrees";
constexpr std::string_view PEREZ_DHI_REFUSAL = "the Perez model needs a positive diffuse irradiance";

// The lower edge of each sky-clearness bin; the published first edge is 1, stored as 0.0 so that
// the first bin takes every clearness below 1.065.
constexpr std::array<double, 8> PEREZ_EPSILON_EDGES = {0.0, 1.065, 1.23, 1.5, 1.95, 2.8, 4.5, 6.2};
// f11, f12, f13 (circumsolar F1) and f21, f22, f23 (horizon F2) per bin: the all-sites composite
// set of Perez et al. (1990).
constexpr std::array<std::array<double, 6>, 8> PEREZ_BIN_COEFFICIENTS = {{
    {-0.008, 0.588, -0.062, -0.06, 0.072, -0.022},
    {0.130, 0.683, -0.151, -0.019, 0.066, -0.029},
    {0.330, 0.487, -0.221, 0.055, -0.064, -0.026},
    {0.568, 0.187, -0.295, 0.109, -0.152, -0.014},
    {0.873, -0.392, -0.362, 0.226, -0.462, 0.001},
    {1.132, -1.237, -0.412, 0.288, -0.823, 0.056},
    {1.060, -1.600, -0.359, 0.264, -1.127, 0.131},
    {0.678, -0.327, -0.25, 0.156, -1.377, 0.251},
}};

template <std::size_t N>
Value float_list(const std::array<double, N>& xs) {
  std::vector<Value> items;
  items.reserve(N);
  for (double x : xs) items.push_back(value_float(x));
  return value_new_list(std::move(items));
}

struct PerezEpsilonBinsDef {
  static constexpr const char* name = "PEREZ_EPSILON_BINS";
  static PyResult init() { return float_list(PEREZ_EPSILON_EDGES); }
};

struct PerezCoefficientsDef {
  static constexpr const char* name = "PEREZ_COEFFICIENTS";
  static PyResult init() {
    std::vector<Value> rows;
    for (const auto& row : PEREZ_BIN_COEFFICIENTS) rows.push_back(float_list(row));
    return value_new_list(std::move(rows));
  }
};

Value f(double x) { return value_float(x); }
Value i(std::int64_t x) { return value_int(x); }

// x ** 3 with the int exponent.
PyResult cube(const Value& x) { return value_pow(x, i(3)); }

// The view factor of the sky 0.5 (1 + cos tilt).
PyResult sky_view(const Value& tilt) {
  PY_TRY(cos_tilt, solar_cosd(tilt));
  PY_TRY(one_plus, value_add(i(1), cos_tilt));
  return value_mul(f(0.5), one_plus);
}

// ((ghi albedo) (1 - cos(radians(tilt)))) 0.5.
PyResult ground_reflected(const Value& ghi, const Value& albedo, const Value& tilt) {
  PY_TRY(ga, value_mul(ghi, albedo));
  PY_TRY(tilt_rad, math_call("radians", tilt));
  PY_TRY(cos_tilt, math_call("cos", tilt_rad));
  PY_TRY(one_minus, value_sub(i(1), cos_tilt));
  PY_TRY(gac, value_mul(ga, one_minus));
  return value_mul(gac, f(0.5));
}

// degrees(acos(cos_aoi)).
PyResult aoi_degrees(const Value& cos_aoi) {
  PY_TRY(angle, math_call("acos", cos_aoi));
  return math_call("degrees", angle);
}

// max(dni cos(radians(aoi_deg)), 0.0): the beam through the angle in degrees and back.
PyResult beam_on_plane(const Value& dni, const Value& aoi_deg) {
  PY_TRY(aoi_rad, math_call("radians", aoi_deg));
  PY_TRY(cos_aoi, math_call("cos", aoi_rad));
  PY_TRY(beam, value_mul(dni, cos_aoi));
  return proc_max(beam, f(0.0));
}

// 0 <= albedo <= 1.
PyStatus check_albedo(const Value& albedo) {
  PY_TRY(ok, proc_between(i(0), true, albedo, i(1), true));
  return proc_require(ok, ALBEDO_REFUSAL);
}

// 0 <= azimuth <= 360, with or without the kind test.
PyStatus check_solar_azimuth(const Value& azimuth, bool real_only) {
  PY_TRY(ok, real_only ? proc_real_between(i(0), true, azimuth, i(360), true)
                       : proc_between(i(0), true, azimuth, i(360), true));
  return proc_require(ok, SOLAR_AZIMUTH_REFUSAL);
}

// The output dict of a tilted plane, rounded.
PyResult poa_outputs(const Value& beam, const Value& sky, const Value& ground, const Value& aoi_deg) {
  PY_TRY(beam_sky, value_add(beam, sky));
  PY_TRY(global, value_add(beam_sky, ground));
  return proc_round_outputs(proc_dict({{"poa_global", global},
                                       {"poa_direct", beam},
                                       {"poa_sky_diffuse", sky},
                                       {"poa_ground_diffuse", ground},
                                       {"aoi_deg", aoi_deg}}));
}

// Klucher: ((dhi iso) (1 + F sin^3(0.5 tilt))) (1 + (F c^2) sin^3 z), F = 1 - (dhi/ghi)^2 (0.0
// without a global irradiance).
PyResult klucher_sky(const Value& tilt, const Value& zenith, const Value& ghi, const Value& dhi, const Value& iso,
                     const Value& c) {
  Value F = f(0.0);
  PY_TRY(has_ghi, value_lt(i(0), ghi));
  if (has_ghi) {
    PY_TRY(ratio, value_truediv(dhi, ghi));
    PY_TRY(ratio2, value_pow(ratio, i(2)));
    PY_TRY(one_minus, value_sub(i(1), ratio2));
    F = one_minus;
  }
  PY_TRY(dhi_iso, value_mul(dhi, iso));
  PY_TRY(half_tilt, value_mul(f(0.5), tilt));
  PY_TRY(sin_half, solar_sind(half_tilt));
  PY_TRY(sin_half3, cube(sin_half));
  PY_TRY(horizon, value_mul(F, sin_half3));
  PY_TRY(horizon1, value_add(i(1), horizon));
  PY_TRY(brightened, value_mul(dhi_iso, horizon1));
  PY_TRY(c2, value_pow(c, i(2)));
  PY_TRY(Fc2, value_mul(F, c2));
  PY_TRY(sin_z, solar_sind(zenith));
  PY_TRY(sin_z3, cube(sin_z));
  PY_TRY(circumsolar, value_mul(Fc2, sin_z3));
  PY_TRY(circumsolar1, value_add(i(1), circumsolar));
  return value_mul(brightened, circumsolar1);
}

// Hay-Davies and Reindl (any model text but "haydavies" is Reindl).
PyResult anisotropic_sky(bool hay_davies, const Value& tilt, const Value& zenith, const Value& dni, const Value& ghi,
                         const Value& dhi, const Value& n, const Value& iso, const Value& c) {
  PROC_CHECK(solar_check_day(n));
  PY_TRY(G_on, solar_extraterrestrial(n));
  PY_TRY(cos_z, solar_cosd(zenith));
  PY_TRY(cos_z_floor, proc_max(cos_z, f(0.01745)));
  PY_TRY(R_b, value_truediv(c, cos_z_floor));
  PY_TRY(A, value_truediv(dni, G_on));
  if (hay_davies) {
    // max((dhi (1 - A)) iso, 0.0) + max(dhi (A R_b), 0.0)
    PY_TRY(one_minus_A, value_sub(i(1), A));
    PY_TRY(d1, value_mul(dhi, one_minus_A));
    PY_TRY(iso_part, value_mul(d1, iso));
    PY_TRY(iso_clipped, proc_max(iso_part, f(0.0)));
    PY_TRY(A_Rb, value_mul(A, R_b));
    PY_TRY(circ, value_mul(dhi, A_Rb));
    PY_TRY(circ_clipped, proc_max(circ, f(0.0)));
    return value_add(iso_clipped, circ_clipped);
  }
  // dhi ((((1 - A) iso) + A R_b) + ((1 - A) iso) h), h = sqrt(r) sin^3(tilt / 2), r = BHI/ghi
  PY_TRY(cos_z_b, solar_cosd(zenith));
  PY_TRY(dni_cos, value_mul(dni, cos_z_b));
  PY_TRY(BHI, proc_max(dni_cos, f(0.0)));
  Value r = f(0.0);
  if (!value_eq(ghi, i(0))) {
    PY_TRY(ratio, value_truediv(BHI, ghi));
    r = ratio;
  }
  PY_TRY(root_r, math_call("sqrt", r));
  PY_TRY(half_tilt, value_truediv(tilt, i(2)));
  PY_TRY(sin_half, solar_sind(half_tilt));
  PY_TRY(sin_half3, cube(sin_half));
  PY_TRY(h, value_mul(root_r, sin_half3));
  PY_TRY(one_minus_A, value_sub(i(1), A));
  PY_TRY(iso_part, value_mul(one_minus_A, iso));
  PY_TRY(A_Rb, value_mul(A, R_b));
  PY_TRY(s1, value_add(iso_part, A_Rb));
  PY_TRY(one_minus_A2, value_sub(i(1), A));
  PY_TRY(iso_part2, value_mul(one_minus_A2, iso));
  PY_TRY(brightening, value_mul(iso_part2, h));
  PY_TRY(s2, value_add(s1, brightening));
  return value_mul(dhi, s2);
}

PyResult poa_of(std::string_view model, std::span<const Value> a, const Value& n) {
  return solar_poa(value_new_str(model), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], n);
}

}  // namespace

PyResult perez_epsilon_bins_get() { return ModuleConstant<PerezEpsilonBinsDef>::get(); }
PyResult perez_coefficients_get() { return ModuleConstant<PerezCoefficientsDef>::get(); }

PyStatus solar_check_dhi(const Value& dni, const Value& ghi, const Value& dhi) {
  const Value irradiances[] = {dni, ghi, dhi};
  PROC_CHECK(proc_require_nonnegative("the irradiances", irradiances));
  PY_TRY(limit, value_add(ghi, f(1e-09)));
  PY_TRY(ok, value_le(dhi, limit));
  return proc_require(ok, DHI_ABOVE_GHI_REFUSAL);
}

PyResult solar_poa(const Value& model, const Value& tilt, const Value& surface_azimuth, const Value& zenith,
                   const Value& azimuth, const Value& dni, const Value& ghi, const Value& dhi, const Value& albedo,
                   const Value& n) {
  PROC_CHECK(solar_check_surface(tilt, surface_azimuth));
  PY_TRY(sun_up, proc_real_between(i(0), true, zenith, i(90), false));
  PROC_CHECK(proc_require(sun_up, SUN_BELOW_REFUSAL));
  PROC_CHECK(check_solar_azimuth(azimuth, false));
  PROC_CHECK(solar_check_dhi(dni, ghi, dhi));
  PROC_CHECK(check_albedo(albedo));

  PY_TRY(cos_aoi, solar_cos_aoi(tilt, surface_azimuth, zenith, azimuth));
  PY_TRY(c, proc_max(cos_aoi, f(0.0)));
  PY_TRY(iso, sky_view(tilt));
  Value sky;
  if (value_eq(model, value_new_str("isotropic"))) {
    // (dhi (1 + cos tilt)) 0.5
    PY_TRY(cos_tilt, solar_cosd(tilt));
    PY_TRY(one_plus, value_add(i(1), cos_tilt));
    PY_TRY(d, value_mul(dhi, one_plus));
    PY_TRY(s, value_mul(d, f(0.5)));
    sky = s;
  } else if (value_eq(model, value_new_str("klucher"))) {
    PY_TRY(s, klucher_sky(tilt, zenith, ghi, dhi, iso, c));
    sky = s;
  } else {
    PY_TRY(s, anisotropic_sky(value_eq(model, value_new_str("haydavies")), tilt, zenith, dni, ghi, dhi, n, iso, c));
    sky = s;
  }
  PY_TRY(ground, ground_reflected(ghi, albedo, tilt));
  PY_TRY(aoi_deg, aoi_degrees(cos_aoi));
  PY_TRY(beam, beam_on_plane(dni, aoi_deg));
  PY_TRY(aoi_again, aoi_degrees(cos_aoi));
  return poa_outputs(beam, sky, ground, aoi_again);
}

PyResult energy_angle_of_incidence_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth) {
  PROC_CHECK(solar_check_surface(tilt, surface_azimuth));
  PY_TRY(zenith_ok, proc_real_between(i(0), true, zenith, i(180), true));
  PROC_CHECK(proc_require(zenith_ok, AOI_ZENITH_REFUSAL));
  PROC_CHECK(check_solar_azimuth(azimuth, true));
  PY_TRY(c, solar_cos_aoi(tilt, surface_azimuth, zenith, azimuth));
  PY_TRY(aoi_deg, aoi_degrees(c));
  return proc_round_outputs(proc_dict({{"aoi_deg", aoi_deg}, {"cos_aoi", c}}));
}

PyResult energy_poa_isotropic_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                      Value ghi, Value dhi, Value albedo) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  return poa_of("isotropic", a, value_none());
}

PyResult energy_poa_klucher_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                    Value ghi, Value dhi, Value albedo) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  return poa_of("klucher", a, value_none());
}

PyResult energy_poa_haydavies_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                      Value ghi, Value dhi, Value albedo, Value n) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  return poa_of("haydavies", a, n);
}

PyResult energy_poa_reindl_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                   Value ghi, Value dhi, Value albedo, Value n) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  return poa_of("reindl", a, n);
}

PyResult energy_poa_perez_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                  Value ghi, Value dhi, Value albedo, Value n) {
  PROC_CHECK(solar_check_surface(tilt, surface_azimuth));
  PY_TRY(zenith_ok, proc_real_between(i(0), true, zenith, i(87), false));
  PROC_CHECK(proc_require(zenith_ok, PEREZ_ZENITH_REFUSAL));
  PROC_CHECK(check_solar_azimuth(azimuth, false));
  PROC_CHECK(solar_check_dhi(dni, ghi, dhi));
  PY_TRY(has_diffuse, value_lt(i(0), dhi));
  PROC_CHECK(proc_require(has_diffuse, PEREZ_DHI_REFUSAL));
  PROC_CHECK(check_albedo(albedo));
  PROC_CHECK(solar_check_day(n));

  PY_TRY(AM, solar_relative_airmass(zenith, value_new_str("kastenyoung1989")));
  PY_TRY(z, math_call("radians", zenith));
  // Delta = (dhi AM) / G_on
  PY_TRY(dhi_AM, value_mul(dhi, AM));
  PY_TRY(G_on, solar_extraterrestrial(n));
  PY_TRY(delta, value_truediv(dhi_AM, G_on));
  // eps = ((dhi + dni)/dhi + 1.041 z^3) / (1 + 1.041 z^3)
  PY_TRY(total, value_add(dhi, dni));
  PY_TRY(ratio, value_truediv(total, dhi));
  PY_TRY(z3, cube(z));
  PY_TRY(kz3, value_mul(f(1.041), z3));
  PY_TRY(num, value_add(ratio, kz3));
  PY_TRY(z3_d, cube(z));
  PY_TRY(kz3_d, value_mul(f(1.041), z3_d));
  PY_TRY(den, value_add(i(1), kz3_d));
  PY_TRY(eps, value_truediv(num, den));
  // The bin: the largest index whose lower edge is at most eps.
  PY_TRY(bins, perez_epsilon_bins_get());
  PY_TRY(indexed, builtin_enumerate(bins));
  PY_TRY(pairs, value_for_iter(indexed));
  std::vector<Value> reached;
  while (std::optional<Value> pair = list_iter_next(pairs)) {
    PY_TRY(parts, value_iter(*pair));
    PY_TRY(below, value_le(parts[1], eps));
    if (below) reached.push_back(parts[0]);
  }
  const Value reached_list[] = {value_new_list(std::move(reached))};
  PY_TRY(bin, builtin_minmax(reached_list, true));
  PY_TRY(table, perez_coefficients_get());
  PY_TRY(row, value_getitem(table, bin));
  Value coef[6];
  for (std::int64_t k = 0; k < 6; ++k) {
    PY_TRY(ck, value_getitem(row, i(k)));
    coef[k] = ck;
  }
  // F1 = max((f11 + f12 Delta) + f13 z, 0.0); F2 = (f21 + f22 Delta) + f23 z
  PY_TRY(a12, value_mul(coef[1], delta));
  PY_TRY(a1, value_add(coef[0], a12));
  PY_TRY(a13, value_mul(coef[2], z));
  PY_TRY(F1_raw, value_add(a1, a13));
  PY_TRY(F1, proc_max(F1_raw, f(0.0)));
  PY_TRY(b22, value_mul(coef[4], delta));
  PY_TRY(b1, value_add(coef[3], b22));
  PY_TRY(b23, value_mul(coef[5], z));
  PY_TRY(F2, value_add(b1, b23));

  PY_TRY(c, solar_cos_aoi(tilt, surface_azimuth, zenith, azimuth));
  PY_TRY(a, proc_max(c, f(0.0)));
  PY_TRY(cos_z, solar_cosd(zenith));
  PY_TRY(cos_85, solar_cosd(i(85)));
  PY_TRY(b, proc_max(cos_z, cos_85));
  // sky = max(dhi (((0.5 (1 - F1)) (1 + cos tilt) + (F1 a)/b) + F2 sin tilt), 0.0)
  PY_TRY(one_minus_F1, value_sub(i(1), F1));
  PY_TRY(half, value_mul(f(0.5), one_minus_F1));
  PY_TRY(cos_tilt, solar_cosd(tilt));
  PY_TRY(one_plus, value_add(i(1), cos_tilt));
  PY_TRY(t1, value_mul(half, one_plus));
  PY_TRY(F1a, value_mul(F1, a));
  PY_TRY(t2, value_truediv(F1a, b));
  PY_TRY(t12, value_add(t1, t2));
  PY_TRY(sin_tilt, solar_sind(tilt));
  PY_TRY(t3, value_mul(F2, sin_tilt));
  PY_TRY(s, value_add(t12, t3));
  PY_TRY(dhi_s, value_mul(dhi, s));
  PY_TRY(sky, proc_max(dhi_s, f(0.0)));
  PY_TRY(ground, ground_reflected(ghi, albedo, tilt));
  PY_TRY(aoi_deg, aoi_degrees(c));
  PY_TRY(beam, beam_on_plane(dni, aoi_deg));
  return poa_outputs(beam, sky, ground, aoi_deg);
}
