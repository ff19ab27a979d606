/*
 * Computes the irradiance on a tilted plane from the sun's position and the beam, global and
 * diffuse irradiances, under one of five sky models, and separately the angle of incidence alone.
 * Each formula is written once as a template over a lane, so the same steps run on plain doubles
 * or on boxed runtime values. The compute entries try doubles first and repeat the whole kernel on
 * boxed values when an input does not fit or the lane hands back; the typed entries run the double
 * kernel on a row and fill an output span. Inside a kernel the checks come before the arithmetic,
 * and the first one that fails decides the refusal. The Perez tables exist both as arrays for the
 * double lane and as runtime lists for the boxed lane, built from the same numbers.
 */
#include "procedures/irradiance.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/solar.h"
#include "procedures/solar_kernel.h"
#include "procedures/typed_kernel.h"
#include "py/runtime.h"

namespace {

// The three zenith texts belong to three ranges: poa refuses 90 and above, perez refuses 87 and
// above, and incidence takes everything up to and including 180.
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

// What ModuleConstant needs to build the list: a name and an init that makes the value. The list
// comes from the same array the double lane reads, so an edit to the array reaches both lanes.
struct PerezEpsilonBinsDef {
  static constexpr const char* name = "PEREZ_EPSILON_BINS";
  static PyResult init() { return float_list(PEREZ_EPSILON_EDGES); }
};

// Rows keep the order of the edges, because the bin index found among the edges is used directly
// as the row index here.
struct PerezCoefficientsDef {
  static constexpr const char* name = "PEREZ_COEFFICIENTS";
  static PyResult init() {
    std::vector<Value> rows;
    for (const auto& row : PEREZ_BIN_COEFFICIENTS) rows.push_back(float_list(row));
    return value_new_list(std::move(rows));
  }
};

template <class L>
using Num = LaneNum<L>;

// x ** 3 with the int exponent.
template <class L>
PyRes<Num<L>> cube(L& l, const Num<L>& x) {
  return l.pow(x, l.i(3));
}

// The view factor of the sky 0.5 (1 + cos tilt).
template <class L>
PyRes<Num<L>> sky_view(L& l, const Num<L>& tilt) {
  // A flat plane sees the whole sky (1.0), a tilt of 60 degrees gives 0.5 * (1 + 0.5) = 0.75, and
  // a vertical plane gives 0.5.
  PY_TRY(cos_tilt, solar_cosd_in(l, tilt));
  PY_TRY(one_plus, l.add(l.i(1), cos_tilt));
  return l.mul(l.f(0.5), one_plus);
}

// ((ghi albedo) (1 - cos(radians(tilt)))) 0.5.
template <class L>
PyRes<Num<L>> ground_reflected(L& l, const Num<L>& ghi, const Num<L>& albedo, const Num<L>& tilt) {
  // With ghi 800, albedo 0.2 and tilt 60: 160, then 160 * 0.5 = 80, then 40. A flat plane gets 0.
  // Keep the grouping, since regrouped floating-point products can differ in the last bits.
  PY_TRY(ga, l.mul(ghi, albedo));
  PY_TRY(tilt_rad, l.radians(tilt));
  PY_TRY(cos_tilt, l.cos(tilt_rad));
  PY_TRY(one_minus, l.sub(l.i(1), cos_tilt));
  PY_TRY(gac, l.mul(ga, one_minus));
  return l.mul(gac, l.f(0.5));
}

// degrees(acos(cos_aoi)).
template <class L>
PyRes<Num<L>> aoi_degrees(L& l, const Num<L>& cos_aoi) {
  PY_TRY(angle, l.acos(cos_aoi));
  return l.degrees(angle);
}

// max(dni cos(radians(aoi_deg)), 0.0): the beam through the angle in degrees and back.
template <class L>
PyRes<Num<L>> beam_on_plane(L& l, const Num<L>& dni, const Num<L>& aoi_deg) {
  // Past 90 degrees the cosine is negative and the clip gives 0: a dni of 800 yields 400 at 60
  // degrees, and at 120 degrees -400 becomes 0.0.
  PY_TRY(aoi_rad, l.radians(aoi_deg));
  PY_TRY(cos_aoi, l.cos(aoi_rad));
  PY_TRY(beam, l.mul(dni, cos_aoi));
  return solar_max_in(l, beam, l.f(0.0));
}

// 0 <= albedo <= 1.
template <class L>
PyStatus check_albedo(L& l, const Num<L>& albedo) {
  PY_TRY(ok, solar_between_in(l, l.i(0), true, albedo, l.i(1), true, false));
  return proc_require(ok, ALBEDO_REFUSAL);
}

// 0 <= azimuth <= 360, with or without the kind test.
template <class L>
PyStatus check_solar_azimuth(L& l, const Num<L>& azimuth, bool real_only) {
  // Both ends are accepted, so north may be given as 0 or as 360. The tilted-plane kernels pass
  // false for real_only and incidence passes true.
  PY_TRY(ok, solar_between_in(l, l.i(0), true, azimuth, l.i(360), true, real_only));
  return proc_require(ok, SOLAR_AZIMUTH_REFUSAL);
}

// Signs are tested first, so a negative value gets that refusal even when dhi also exceeds ghi.
// The 1e-09 allowance lets a dhi that equals ghi up to rounding pass: with ghi 100, a dhi of
// 100.0000000005 is accepted and 100.00001 is refused. The beam dni is tested for sign only.
template <class L>
PyStatus check_dhi(L& l, const Num<L>& dni, const Num<L>& ghi, const Num<L>& dhi) {
  const Num<L> irradiances[] = {dni, ghi, dhi};
  PROC_CHECK(l.require_nonnegative("the irradiances", irradiances));
  PY_TRY(limit, l.add(ghi, l.f(1e-09)));
  PY_TRY(ok, l.le(dhi, limit));
  return proc_require(ok, DHI_ABOVE_GHI_REFUSAL);
}

// The outputs of a tilted plane: the beam, the sky and ground diffuse parts, their sum and the
// angle of incidence.
template <class L>
struct PoaParts {
  // These structs are filled by position, so a change of the field order must be carried into
  // poa_parts.
  Num<L> global, beam, sky, ground, aoi_deg;
};

// The sum is taken as (beam + sky) + ground, for example (400 + 75) + 40 = 515; the parts
// themselves are passed on unchanged.
template <class L>
PyRes<PoaParts<L>> poa_parts(L& l, const Num<L>& beam, const Num<L>& sky, const Num<L>& ground, const Num<L>& aoi_deg) {
  PY_TRY(beam_sky, l.add(beam, sky));
  PY_TRY(global, l.add(beam_sky, ground));
  return PoaParts<L>{global, beam, sky, ground, aoi_deg};
}

// The output dict of a tilted plane, rounded.
PyResult poa_outputs(const PoaParts<DoubleLane>& o) {
  // The keys are built on a thread's first call and reused afterwards. Values meet keys by
  // position, so this list must stay in the order of POA_OUTPUTS.
  thread_local const LaneOutputKeys<5> keys(POA_OUTPUTS);
  return lane_float_outputs(keys, {o.global, o.beam, o.sky, o.ground, o.aoi_deg});
}
// Overload resolution on the lane of PoaParts picks this form, which names each key beside its
// value instead of relying on position.
PyResult poa_outputs(const PoaParts<BoxedLane>& o) {
  return proc_round_outputs(proc_dict({{"poa_global", o.global},
                                       {"poa_direct", o.beam},
                                       {"poa_sky_diffuse", o.sky},
                                       {"poa_ground_diffuse", o.ground},
                                       {"aoi_deg", o.aoi_deg}}));
}

// Klucher: ((dhi iso) (1 + F sin^3(0.5 tilt))) (1 + (F c^2) sin^3 z), F = 1 - (dhi/ghi)^2 (0.0
// without a global irradiance).
template <class L>
PyRes<Num<L>> klucher_sky(L& l, const Num<L>& tilt, const Num<L>& zenith, const Num<L>& ghi, const Num<L>& dhi,
                          const Num<L>& iso, const Num<L>& c) {
  // F stays 0.0 when ghi is 0, which avoids the division and turns both brightening factors into
  // 1, leaving dhi * iso. With dhi 100 and ghi 500, F = 1 - 0.2^2 = 0.96; with dhi equal to ghi F
  // is 0 and the sky is isotropic again.
  Num<L> F = l.f(0.0);
  PY_TRY(has_ghi, l.lt(l.i(0), ghi));
  if (has_ghi) {
    PY_TRY(ratio, l.div(dhi, ghi));
    PY_TRY(ratio2, l.pow(ratio, l.i(2)));
    PY_TRY(one_minus, l.sub(l.i(1), ratio2));
    F = one_minus;
  }
  PY_TRY(dhi_iso, l.mul(dhi, iso));
  PY_TRY(half_tilt, l.mul(l.f(0.5), tilt));
  PY_TRY(sin_half, solar_sind_in(l, half_tilt));
  PY_TRY(sin_half3, cube(l, sin_half));
  PY_TRY(horizon, l.mul(F, sin_half3));
  PY_TRY(horizon1, l.add(l.i(1), horizon));
  PY_TRY(brightened, l.mul(dhi_iso, horizon1));
  // The caller passes c already clipped at 0, so a sun behind the plane makes this factor 1.
  // Without the clip, squaring would turn a negative cosine into extra brightness.
  PY_TRY(c2, l.pow(c, l.i(2)));
  PY_TRY(Fc2, l.mul(F, c2));
  PY_TRY(sin_z, solar_sind_in(l, zenith));
  PY_TRY(sin_z3, cube(l, sin_z));
  PY_TRY(circumsolar, l.mul(Fc2, sin_z3));
  PY_TRY(circumsolar1, l.add(l.i(1), circumsolar));
  return l.mul(brightened, circumsolar1);
}

// Hay-Davies and Reindl.
template <class L>
PyRes<Num<L>> anisotropic_sky(L& l, bool hay_davies, const Num<L>& tilt, const Num<L>& zenith, const Num<L>& dni,
                              const Num<L>& ghi, const Num<L>& dhi, const Num<L>& n, bool n_is_int, const Num<L>& iso,
                              const Num<L>& c) {
  // The day is checked here and not in poa, so only the two models that read it can refuse it, and
  // only after all of poa's own checks have passed.
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  PY_TRY(G_on, solar_extraterrestrial_in(l, n));
  PY_TRY(cos_z, solar_cosd_in(l, zenith));
  // The floor bounds the division near the horizon, where cos_z tends to 0: with c at most 1, R_b
  // cannot exceed 1 / 0.01745, about 57.3.
  PY_TRY(cos_z_floor, solar_max_in(l, cos_z, l.f(0.01745)));
  PY_TRY(R_b, l.div(c, cos_z_floor));
  // The share of the extraterrestrial irradiance that arrives as beam: dni 700 against a G_on of
  // 1400 gives 0.5. It has no upper cap, so 1 - A turns negative when dni exceeds G_on.
  PY_TRY(A, l.div(dni, G_on));
  if (hay_davies) {
    // max((dhi (1 - A)) iso, 0.0) + max(dhi (A R_b), 0.0)
    PY_TRY(one_minus_A, l.sub(l.i(1), A));
    // With dhi 100, A 0.5, iso 0.75 and R_b 1.2, the isotropic part is 37.5 and the circumsolar
    // part 60, together 97.5. Each part is clipped on its own, so a negative one cannot reduce the
    // other.
    PY_TRY(d1, l.mul(dhi, one_minus_A));
    PY_TRY(iso_part, l.mul(d1, iso));
    PY_TRY(iso_clipped, solar_max_in(l, iso_part, l.f(0.0)));
    PY_TRY(A_Rb, l.mul(A, R_b));
    PY_TRY(circ, l.mul(dhi, A_Rb));
    PY_TRY(circ_clipped, solar_max_in(l, circ, l.f(0.0)));
    return l.add(iso_clipped, circ_clipped);
  }
  // dhi ((((1 - A) iso) + A R_b) + ((1 - A) iso) h), h = sqrt(r) sin^3(tilt / 2), r = BHI/ghi
  PY_TRY(cos_z_b, solar_cosd_in(l, zenith));
  // The beam on the horizontal uses the plain cosine, not the floored one used for R_b.
  PY_TRY(dni_cos, l.mul(dni, cos_z_b));
  PY_TRY(BHI, solar_max_in(l, dni_cos, l.f(0.0)));
  Num<L> r = l.f(0.0);
  // Without global irradiance r stays 0.0, so h is 0 and the horizon term vanishes instead of
  // dividing by zero. With BHI 350 and ghi 500, r is 0.7.
  if (!l.eq(ghi, l.i(0))) {
    PY_TRY(ratio, l.div(BHI, ghi));
    r = ratio;
  }
  PY_TRY(root_r, l.sqrt(r));
  PY_TRY(half_tilt, l.div(tilt, l.i(2)));
  PY_TRY(sin_half, solar_sind_in(l, half_tilt));
  PY_TRY(sin_half3, cube(l, sin_half));
  PY_TRY(h, l.mul(root_r, sin_half3));
  PY_TRY(one_minus_A, l.sub(l.i(1), A));
  PY_TRY(iso_part, l.mul(one_minus_A, iso));
  PY_TRY(A_Rb, l.mul(A, R_b));
  // With A 0.5, iso 0.75, R_b 1.2, r 0.7 and tilt 60: s1 = 0.375 + 0.6 = 0.975, h = 0.837 * 0.125
  // = 0.105, and the brightening adds 0.039. A dhi of 100 then gives about 101.4.
  PY_TRY(s1, l.add(iso_part, A_Rb));
  PY_TRY(one_minus_A2, l.sub(l.i(1), A));
  PY_TRY(iso_part2, l.mul(one_minus_A2, iso));
  PY_TRY(brightening, l.mul(iso_part2, h));
  PY_TRY(s2, l.add(s1, brightening));
  return l.mul(dhi, s2);
}

// The models that poa serves; HayDavies and Reindl share anisotropic_sky and need the day. Perez
// is absent because it has its own kernel with a narrower zenith range.
enum class Sky { Isotropic, Klucher, HayDavies, Reindl };

// The inputs of a tilted plane: the geometry, the irradiances, the albedo and the day n (read by
// Hay-Davies, Reindl and Perez; `n_is_int` whether it is an int).
template <class L>
struct PoaInputs {
  // Callers fill this by position from the argument order of the compute entries, then the day and
  // its flag, so the order of the fields is part of the contract.
  Num<L> tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo, n;
  bool n_is_int;
};

// The kernel behind every model except Perez. It validates the surface, the zenith, the azimuth,
// the irradiances and the albedo in that order, works out the sky part by model, then adds the
// ground and beam parts, which are the same for all of them.
template <class L>
PyRes<PoaParts<L>> poa(L& l, Sky model, const PoaInputs<L>& a) {
  PROC_CHECK(solar_check_surface_in(l, a.tilt, a.surface_azimuth));
  PY_TRY(sun_up, solar_between_in(l, l.i(0), true, a.zenith, l.i(90), false, true));
  PROC_CHECK(proc_require(sun_up, SUN_BELOW_REFUSAL));
  PROC_CHECK(check_solar_azimuth(l, a.azimuth, false));
  PROC_CHECK(check_dhi(l, a.dni, a.ghi, a.dhi));
  PROC_CHECK(check_albedo(l, a.albedo));

  // The unclipped cosine is kept for the reported angle, while the sky models get the clipped c. A
  // cosine of -0.5 gives c = 0.0 but still an angle of 120 degrees.
  PY_TRY(cos_aoi, solar_cos_aoi_in(l, a.tilt, a.surface_azimuth, a.zenith, a.azimuth));
  PY_TRY(c, solar_max_in(l, cos_aoi, l.f(0.0)));
  PY_TRY(iso, sky_view(l, a.tilt));
  Num<L> sky;
  if (model == Sky::Isotropic) {
    // (dhi (1 + cos tilt)) 0.5
    PY_TRY(cos_tilt, solar_cosd_in(l, a.tilt));
    PY_TRY(one_plus, l.add(l.i(1), cos_tilt));
    PY_TRY(d, l.mul(a.dhi, one_plus));
    PY_TRY(s, l.mul(d, l.f(0.5)));
    sky = s;
  } else if (model == Sky::Klucher) {
    PY_TRY(s, klucher_sky(l, a.tilt, a.zenith, a.ghi, a.dhi, iso, c));
    sky = s;
  } else {
    // Serves both remaining models; the flag selects Hay-Davies, and false means Reindl.
    PY_TRY(s,
           anisotropic_sky(l, model == Sky::HayDavies, a.tilt, a.zenith, a.dni, a.ghi, a.dhi, a.n, a.n_is_int, iso, c));
    sky = s;
  }
  PY_TRY(ground, ground_reflected(l, a.ghi, a.albedo, a.tilt));
  PY_TRY(aoi_deg, aoi_degrees(l, cos_aoi));
  PY_TRY(beam, beam_on_plane(l, a.dni, aoi_deg));
  PY_TRY(aoi_again, aoi_degrees(l, cos_aoi));
  return poa_parts(l, beam, sky, ground, aoi_again);
}

// The Perez sky-clearness bin of eps: the largest index whose lower edge is at most eps, every
// edge compared; on the boxed lane through the runtime's lists, as max() over the indices reached.
template <class L>
PyRes<std::array<Num<L>, 6>> perez_bin_coefficients(L& l, const Num<L>& eps) {
  std::array<Num<L>, 6> coef;
  if constexpr (L::doubles) {
    std::size_t reached = 0, bin = 0;
    // The edges ascend, so the last one reached is the largest index. For eps 1.3 the edges 0.0,
    // 1.065 and 1.23 are reached, giving reached = 3 and bin = 2. New edges must keep the
    // ascending order.
    for (std::size_t k = 0; k < PEREZ_EPSILON_EDGES.size(); ++k) {
      PY_TRY(below, l.le(PEREZ_EPSILON_EDGES[k], eps));
      if (below) ++reached, bin = k;
    }
    // Reached when no edge compares at or below eps, as with a negative or NaN eps. The boxed lane
    // then decides the outcome of a max() over an empty list.
    if (reached == 0) return DoubleLane::hand_back();  // max() of no index
    // At least one index was reached, so the unsigned subtraction cannot wrap. It equals the
    // comparisons a max() over that many items makes: 2 for three indices.
    l.count(reached - 1);
    for (std::size_t k = 0; k < 6; ++k) coef[k] = PEREZ_BIN_COEFFICIENTS[bin][k];
  } else {
    PY_TRY(bins, perez_epsilon_bins_get());
    PY_TRY(indexed, builtin_enumerate(bins));
    PY_TRY(pairs, value_for_iter(indexed));
    std::vector<Value> reached;
    // Each pair is (index, edge): parts[1] is compared with eps, and parts[0] is kept as the
    // candidate bin.
    while (std::optional<Value> pair = list_iter_next(pairs)) {
      PY_TRY(parts, value_iter(*pair));
      PY_TRY(below, value_le(parts[1], eps));
      if (below) reached.push_back(parts[0]);
    }
    const Value reached_list[] = {value_new_list(std::move(reached))};
    PY_TRY(bin, builtin_minmax(reached_list, true));
    PY_TRY(table, perez_coefficients_get());
    PY_TRY(row, value_getitem(table, bin));
    for (std::int64_t k = 0; k < 6; ++k) {
      PY_TRY(ck, value_getitem(row, value_int(k)));
      coef[static_cast<std::size_t>(k)] = ck;
    }
  }
  return coef;
}

// The Perez kernel, which repeats poa's surface, azimuth, irradiance and albedo checks but stops
// the zenith below 87 and also requires diffuse light and a valid day. From clearness and
// brightness it derives the weights F1 and F2, which split the diffuse light into dome,
// circumsolar and horizon parts.
template <class L>
PyRes<PoaParts<L>> perez(L& l, const PoaInputs<L>& a) {
  PROC_CHECK(solar_check_surface_in(l, a.tilt, a.surface_azimuth));
  PY_TRY(zenith_ok, solar_between_in(l, l.i(0), true, a.zenith, l.i(87), false, true));
  PROC_CHECK(proc_require(zenith_ok, PEREZ_ZENITH_REFUSAL));
  PROC_CHECK(check_solar_azimuth(l, a.azimuth, false));
  PROC_CHECK(check_dhi(l, a.dni, a.ghi, a.dhi));
  // The clearness ratio divides by dhi, so zero must be refused. Negative values never get this
  // far, because check_dhi has already refused them.
  PY_TRY(has_diffuse, l.lt(l.i(0), a.dhi));
  PROC_CHECK(proc_require(has_diffuse, PEREZ_DHI_REFUSAL));
  PROC_CHECK(check_albedo(l, a.albedo));
  PROC_CHECK(solar_check_day_in(l, a.n, a.n_is_int));

  PY_TRY(AM, solar_airmass_kastenyoung_in(l, a.zenith));
  // The air mass takes the zenith in degrees, but the clearness formula and the coefficients f13
  // and f23 take z in radians.
  PY_TRY(z, l.radians(a.zenith));
  // Delta = (dhi AM) / G_on
  PY_TRY(dhi_AM, l.mul(a.dhi, AM));
  PY_TRY(G_on, solar_extraterrestrial_in(l, a.n));
  PY_TRY(delta, l.div(dhi_AM, G_on));
  // eps = ((dhi + dni)/dhi + 1.041 z^3) / (1 + 1.041 z^3)
  PY_TRY(total, l.add(a.dhi, a.dni));
  // Without beam the ratio is 1, so eps is 1 and falls in the first bin. With dhi 100, dni 700 and
  // z = 1, the ratio is 8 and eps = 9.041 / 2.041 = 4.43, which lies between 2.8 and 4.5 and
  // selects bin 5.
  PY_TRY(ratio, l.div(total, a.dhi));
  PY_TRY(z3, cube(l, z));
  PY_TRY(kz3, l.mul(l.f(1.041), z3));
  PY_TRY(num, l.add(ratio, kz3));
  PY_TRY(z3_d, cube(l, z));
  PY_TRY(kz3_d, l.mul(l.f(1.041), z3_d));
  PY_TRY(den, l.add(l.i(1), kz3_d));
  PY_TRY(eps, l.div(num, den));
  PY_TRY(coef, perez_bin_coefficients(l, eps));
  // F1 = max((f11 + f12 Delta) + f13 z, 0.0); F2 = (f21 + f22 Delta) + f23 z
  PY_TRY(a12, l.mul(coef[1], delta));
  PY_TRY(a1, l.add(coef[0], a12));
  PY_TRY(a13, l.mul(coef[2], z));
  PY_TRY(F1_raw, l.add(a1, a13));
  PY_TRY(F1, solar_max_in(l, F1_raw, l.f(0.0)));
  PY_TRY(b22, l.mul(coef[4], delta));
  PY_TRY(b1, l.add(coef[3], b22));
  PY_TRY(b23, l.mul(coef[5], z));
  PY_TRY(F2, l.add(b1, b23));

  PY_TRY(c, solar_cos_aoi_in(l, a.tilt, a.surface_azimuth, a.zenith, a.azimuth));
  PY_TRY(a_, solar_max_in(l, c, l.f(0.0)));
  PY_TRY(cos_z, solar_cosd_in(l, a.zenith));
  // Keeps the circumsolar denominator from shrinking as the sun sinks: at a zenith of 86 the
  // cosine 0.0698 is replaced by cos 85, about 0.0872.
  PY_TRY(cos_85, solar_cosd_in(l, l.i(85)));
  PY_TRY(b, solar_max_in(l, cos_z, cos_85));
  // sky = max(dhi (((0.5 (1 - F1)) (1 + cos tilt) + (F1 a)/b) + F2 sin tilt), 0.0)
  PY_TRY(one_minus_F1, l.sub(l.i(1), F1));
  PY_TRY(half, l.mul(l.f(0.5), one_minus_F1));
  PY_TRY(cos_tilt, solar_cosd_in(l, a.tilt));
  PY_TRY(one_plus, l.add(l.i(1), cos_tilt));
  PY_TRY(t1, l.mul(half, one_plus));
  PY_TRY(F1a, l.mul(F1, a_));
  PY_TRY(t2, l.div(F1a, b));
  PY_TRY(t12, l.add(t1, t2));
  PY_TRY(sin_tilt, solar_sind_in(l, a.tilt));
  PY_TRY(t3, l.mul(F2, sin_tilt));
  PY_TRY(s, l.add(t12, t3));
  PY_TRY(dhi_s, l.mul(a.dhi, s));
  // A negative F2 on a steep plane can push the sum below zero, hence the clip.
  PY_TRY(sky, solar_max_in(l, dhi_s, l.f(0.0)));
  PY_TRY(ground, ground_reflected(l, a.ghi, a.albedo, a.tilt));
  PY_TRY(aoi_deg, aoi_degrees(l, c));
  PY_TRY(beam, beam_on_plane(l, a.dni, aoi_deg));
  return poa_parts(l, beam, sky, ground, aoi_deg);
}

// The angle of incidence and its cosine.
template <class L>
struct Incidence {
  Num<L> aoi_deg, cos_aoi;
};

// Works for a sun below the horizon too, since it accepts zeniths up to 180. The cosine is
// returned without clipping, so a sun behind the plane shows as a negative cosine and an angle
// above 90.
template <class L>
PyRes<Incidence<L>> incidence(L& l, const Num<L>& tilt, const Num<L>& surface_azimuth, const Num<L>& zenith,
                              const Num<L>& azimuth) {
  PROC_CHECK(solar_check_surface_in(l, tilt, surface_azimuth));
  PY_TRY(zenith_ok, solar_between_in(l, l.i(0), true, zenith, l.i(180), true, true));
  PROC_CHECK(proc_require(zenith_ok, AOI_ZENITH_REFUSAL));
  PROC_CHECK(check_solar_azimuth(l, azimuth, true));
  PY_TRY(c, solar_cos_aoi_in(l, tilt, surface_azimuth, zenith, azimuth));
  PY_TRY(aoi_deg, aoi_degrees(l, c));
  return Incidence<L>{aoi_deg, c};
}

// As with the tilted plane, the two names and the two values are matched by position.
PyResult incidence_outputs(const Incidence<DoubleLane>& o) {
  thread_local const LaneOutputKeys<2> keys({"aoi_deg", "cos_aoi"});
  return lane_float_outputs(keys, {o.aoi_deg, o.cos_aoi});
}
PyResult incidence_outputs(const Incidence<BoxedLane>& o) {
  return proc_round_outputs(proc_dict({{"aoi_deg", o.aoi_deg}, {"cos_aoi", o.cos_aoi}}));
}

// A tilted-plane kernel over the eight numbers of `a` and the day n (None where the model reads
// none): on the double lane when the eight are finite floats and n is an int within 2^53, a
// finite float or None, else (or where the lane hands back) on the boxed lane.
template <class Kernel>
PyResult poa_either(const Kernel& kernel, std::span<const Value> a, const Value& n) {
  // Stays empty when the day cannot be carried as a double, which sends the whole call to the
  // boxed lane.
  std::optional<double> n_double;
  bool n_is_int = false;
  // Every integer within 2^53 has an exact double, while 2^53 + 1 would be rounded. The flag
  // remembers that the day was an int, a fact the conversion to double loses.
  if (n.is(ValueKind::SmallInt) && n.as_int() >= -(std::int64_t{1} << 53) && n.as_int() <= (std::int64_t{1} << 53)) {
    n_double = static_cast<double>(n.as_int());
    n_is_int = true;
  } else if (n.is(ValueKind::None)) {
    n_double = 0.0;  // not read
  } else {
    n_double = lane_float(n);
  }
  bool floats = n_double.has_value();
  // One argument that is not a finite float is enough to rule out the double lane, for instance a
  // tilt given as the int 30.
  for (const Value& x : a) floats = floats && lane_float(x).has_value();
  if (floats) {
    if (auto r = lane_run([&](DoubleLane& l) {
          const PoaInputs<DoubleLane> in{a[0].as_float(), a[1].as_float(), a[2].as_float(), a[3].as_float(),
                                         a[4].as_float(), a[5].as_float(), a[6].as_float(), a[7].as_float(),
                                         *n_double, n_is_int};
          return kernel(l, in);
        })) {
      // A refusal on the double lane is final and is returned at once; only an empty result, a
      // hand-back, falls through to the boxed lane below.
      if (!r->ok()) return PyErr(r->error());
      return poa_outputs(r->value());
    }
  }
  // Here the arguments keep their own kinds, and the day is passed as it came, so ints beyond 2^53
  // are handled without loss.
  BoxedLane l;
  const PoaInputs<BoxedLane> in{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], n, proc_is_int(n)};
  PY_TRY(parts, kernel(l, in));
  return poa_outputs(parts);
}

// The typed form of a tilted plane whose sky reads no day: the eight numbers of the row.
std::optional<PyStatus> poa_typed(Sky model, const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<8>(args, outputs, [model](DoubleLane& l, auto... x) -> PyRes<std::array<double, 5>> {
    const std::array<double, 8> a = {x...};
    PY_TRY(o, poa(l, model, PoaInputs<DoubleLane>{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], 0.0, false}));
    return std::array<double, 5>{o.global, o.beam, o.sky, o.ground, o.aoi_deg};
  });
}

// The typed form of a tilted plane whose sky reads the day n: the eight numbers and n of the row.
template <class Kernel>
std::optional<PyStatus> poa_day_typed(const Kernel& kernel, const TypedArgs& args, std::span<double> outputs) {
  return typed_day_run<8, 0, 1, 2, 3, 4, 5, 6, 7>(
      args, outputs, [&kernel](DoubleLane& l, double n, bool n_is_int, auto... x) -> PyRes<std::array<double, 5>> {
        const std::array<double, 8> a = {x...};
        PY_TRY(o, kernel(l, PoaInputs<DoubleLane>{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], n, n_is_int}));
        return std::array<double, 5>{o.global, o.beam, o.sky, o.ground, o.aoi_deg};
      });
}

// The generic lambda lets poa_either instantiate the same kernel for either lane.
PyResult poa_of(Sky model, std::span<const Value> a, const Value& n) {
  return poa_either([model](auto& l, const auto& in) { return poa(l, model, in); }, a, n);
}

}  // namespace

PyResult perez_epsilon_bins_get() { return ModuleConstant<PerezEpsilonBinsDef>::get(); }
PyResult perez_coefficients_get() { return ModuleConstant<PerezCoefficientsDef>::get(); }

// Gives callers outside this file the same irradiance rule that the kernels apply, always on boxed
// values.
PyStatus solar_check_dhi(const Value& dni, const Value& ghi, const Value& dhi) {
  BoxedLane l;
  return check_dhi(l, dni, ghi, dhi);
}

PyResult solar_poa(const Value& model, const Value& tilt, const Value& surface_azimuth, const Value& zenith,
                   const Value& azimuth, const Value& dni, const Value& ghi, const Value& dhi, const Value& albedo,
                   const Value& n) {
  // The model is compared with three names in turn, and any other value selects Reindl, so a
  // caller must settle beforehand which names it accepts.
  auto is = [&model](std::string_view name) { return value_eq(model, value_new_str(name)); };
  const Sky sky = is("isotropic")   ? Sky::Isotropic
                  : is("klucher")   ? Sky::Klucher
                  : is("haydavies") ? Sky::HayDavies
                                    : Sky::Reindl;
  // Goes straight to the boxed lane without trying doubles, unlike the compute entries.
  BoxedLane l;
  const PoaInputs<BoxedLane> in{tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo, n, proc_is_int(n)};
  PY_TRY(parts, poa(l, sky, in));
  return poa_outputs(parts);
}

// The first lambda is the kernel for either lane; the second formats its result, with the overload
// of incidence_outputs chosen by the lane that finished.
PyResult energy_angle_of_incidence_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth) {
  return lane_either([](auto& l, const auto&... a) { return incidence(l, a...); },
                     [](const auto& o) { return incidence_outputs(o); }, tilt, surface_azimuth, zenith, azimuth);
}

std::optional<PyStatus> energy_angle_of_incidence_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) -> PyRes<std::array<double, 2>> {
    PY_TRY(o, incidence(l, a...));
    return std::array<double, 2>{o.aoi_deg, o.cos_aoi};
  });
}

PyResult energy_poa_isotropic_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                      Value ghi, Value dhi, Value albedo) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  // This model has no day argument, so None is passed, which still allows the double lane.
  return poa_of(Sky::Isotropic, a, value_none());
}

std::optional<PyStatus> energy_poa_isotropic_typed(const TypedArgs& args, std::span<double> outputs) {
  return poa_typed(Sky::Isotropic, args, outputs);
}

PyResult energy_poa_klucher_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                    Value ghi, Value dhi, Value albedo) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  return poa_of(Sky::Klucher, a, value_none());
}

std::optional<PyStatus> energy_poa_klucher_typed(const TypedArgs& args, std::span<double> outputs) {
  return poa_typed(Sky::Klucher, args, outputs);
}

PyResult energy_poa_haydavies_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                      Value ghi, Value dhi, Value albedo, Value n) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  // The day is handed over as a value, not a number, so that poa_either can see whether it is an
  // int.
  return poa_of(Sky::HayDavies, a, n);
}

std::optional<PyStatus> energy_poa_haydavies_typed(const TypedArgs& args, std::span<double> outputs) {
  return poa_day_typed([](DoubleLane& l, const PoaInputs<DoubleLane>& in) { return poa(l, Sky::HayDavies, in); }, args,
                       outputs);
}

PyResult energy_poa_reindl_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                   Value ghi, Value dhi, Value albedo, Value n) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  return poa_of(Sky::Reindl, a, n);
}

std::optional<PyStatus> energy_poa_reindl_typed(const TypedArgs& args, std::span<double> outputs) {
  return poa_day_typed([](DoubleLane& l, const PoaInputs<DoubleLane>& in) { return poa(l, Sky::Reindl, in); }, args,
                       outputs);
}

// Takes the same arguments as the Hay-Davies and Reindl entries but runs perez, so a zenith of 88
// that those accept is refused here, as is a dhi of 0.
PyResult energy_poa_perez_compute(Value tilt, Value surface_azimuth, Value zenith, Value azimuth, Value dni,
                                  Value ghi, Value dhi, Value albedo, Value n) {
  const Value a[] = {tilt, surface_azimuth, zenith, azimuth, dni, ghi, dhi, albedo};
  return poa_either([](auto& l, const auto& in) { return perez(l, in); }, a, n);
}

std::optional<PyStatus> energy_poa_perez_typed(const TypedArgs& args, std::span<double> outputs) {
  return poa_day_typed([](DoubleLane& l, const PoaInputs<DoubleLane>& in) { return perez(l, in); }, args, outputs);
}
