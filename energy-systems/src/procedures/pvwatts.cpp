#include "procedures/pvwatts.h"

#include <optional>
#include <string>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/solar.h"
#include "py/format.h"
#include "py/methods.h"
#include "py/runtime.h"

namespace {

// The Sandia module/mounting parameter sets: exponential wind law coefficients a, b (s/m) and the
// cell-to-back difference dT (K at 1000 W/m^2).
struct SapmMount {
  const char* name;
  double a;
  double b;
  double dT;
};
constexpr SapmMount SAPM_MOUNT_TABLE[] = {
    {"open_rack_glass_glass", -3.47, -0.0594, 3.0},
    {"close_mount_glass_glass", -2.98, -0.0471, 1.0},
    {"open_rack_glass_polymer", -3.56, -0.075, 3.0},
    {"insulated_back_glass_polymer", -2.81, -0.0455, 0.0},
};

struct SapmMountsDef {
  static constexpr const char* name = "SAPM_MOUNTS";
  static PyResult init() {
    std::vector<std::pair<Value, Value>> pairs;
    for (const SapmMount& m : SAPM_MOUNT_TABLE)
      pairs.emplace_back(value_new_str(m.name), value_new_tuple({value_float(m.a), value_float(m.b), value_float(m.dT)}));
    return value_new_dict(std::move(pairs));
  }
};

// The PVWatts default losses in percent, in the order they are tested and multiplied.
struct DefaultLoss {
  const char* name;
  double percent;
};
constexpr DefaultLoss PVWATTS_DEFAULT_LOSS_TABLE[] = {
    {"soiling", 2.0},  {"shading", 3.0},          {"snow", 0.0}, {"mismatch", 2.0},     {"wiring", 2.0},
    {"connections", 0.5}, {"lid", 1.5}, {"nameplate_rating", 1.0}, {"age", 0.0}, {"availability", 3.0},
};

struct PvwattsDefaultLossesDef {
  static constexpr const char* name = "PVWATTS_DEFAULT_LOSSES";
  static PyResult init() {
    std::vector<Value> items;
    for (const DefaultLoss& d : PVWATTS_DEFAULT_LOSS_TABLE)
      items.push_back(value_new_tuple({value_new_str(d.name), value_float(d.percent)}));
    return value_new_list(std::move(items));
  }
};

// lo <= x < hi (or with `lo_strict` lo < x), x a bool, int or float when `real_only`; the upper bound
// is compared only when the lower one holds. In either lane (kernel.h); a number of the double
// lane is a float.
template <class L>
PyRes<bool> within(L& l, const LaneNum<L>& lo, const LaneNum<L>& x, const LaneNum<L>& hi, bool lo_strict,
                   bool hi_strict, bool real_only) {
  return proc_all_hold(
      [&]() -> PyRes<bool> {
        if constexpr (L::doubles) {
          return true;
        } else {
          return !real_only || proc_is_real(x);
        }
      },
      [&] { return lo_strict ? l.lt(lo, x) : l.le(lo, x); }, [&] { return hi_strict ? l.lt(x, hi) : l.le(x, hi); });
}
PyRes<bool> within(const Value& lo, const Value& x, const Value& hi, bool lo_strict, bool hi_strict, bool real_only) {
  BoxedLane l;
  return within(l, lo, x, hi, lo_strict, hi_strict, real_only);
}

// Fresnel reflectance ((a - n x) / (a + n x)) ** 2, the product n x formed for each side.
template <class L>
PyRes<LaneNum<L>> fresnel(L& l, const LaneNum<L>& a, const LaneNum<L>& n, const LaneNum<L>& x) {
  PY_TRY(nx, l.mul(n, x));
  PY_TRY(difference, l.sub(a, nx));
  PY_TRY(nx_again, l.mul(n, x));
  PY_TRY(sum, l.add(a, nx_again));
  PY_TRY(ratio, l.div(difference, sum));
  return l.pow(ratio, l.i(2));
}

// (1 - r) exp(exponent)
template <class L>
PyRes<LaneNum<L>> transmitted(L& l, const LaneNum<L>& r, const LaneNum<L>& exponent) {
  PY_TRY(kept, l.sub(l.i(1), r));
  PY_TRY(absorbed, l.exp(exponent));
  return l.mul(kept, absorbed);
}

// The incidence angle modifier of a glazing of refractive index n, extinction coefficient K and
// thickness L at the angle of incidence aoi (degrees), after the checks: the mean of the two
// polarisations' transmittances through Snell's and Fresnel's laws, relative to normal incidence.
template <class L>
PyRes<LaneNum<L>> iam_physical(L& l, const LaneNum<L>& aoi, const LaneNum<L>& n, const LaneNum<L>& K,
                               const LaneNum<L>& L_glazing) {
  using N = LaneNum<L>;
  PY_TRY(angle_ok, within(l, l.i(0), aoi, l.i(90), false, true, true));
  PROC_CHECK(proc_require(angle_ok, "the angle of incidence must lie between 0 and 90 degrees"));
  PY_TRY(n_ok, within(l, l.f(1.0), n, l.f(3.0), true, true, false));
  PROC_CHECK(proc_require(n_ok, "the refractive index must lie between 1 and 3"));
  const N absorption[] = {K, L_glazing};
  PROC_CHECK(l.require_nonnegative("the extinction coefficient K and the thickness L", absorption));
  PY_TRY(aoi_radians, l.radians(aoi));
  PY_TRY(cos_aoi, l.cos(aoi_radians));
  PY_TRY(c, l.max(l.f(0.0), cos_aoi));
  // Snell: sin(theta) = sqrt(1 - c^2), sin(theta_r) = sin(theta) / n, cos(theta_r) = sqrt(1 - sin(theta_r)^2)
  PY_TRY(c2, l.pow(c, l.i(2)));
  PY_TRY(one_minus_c2, l.sub(l.i(1), c2));
  PY_TRY(sin_t, l.sqrt(one_minus_c2));
  PY_TRY(sin_r, l.div(sin_t, n));
  PY_TRY(sin_r2, l.pow(sin_r, l.i(2)));
  PY_TRY(one_minus_sin_r2, l.sub(l.i(1), sin_r2));
  PY_TRY(cos_r, l.sqrt(one_minus_sin_r2));
  // Fresnel: r_s = ((c - n cos_r)/(c + n cos_r))^2, r_p = ((cos_r - n c)/(cos_r + n c))^2
  PY_TRY(r_s, fresnel(l, c, n, cos_r));
  PY_TRY(r_p, fresnel(l, cos_r, n, c));
  // r_0 = ((1 - n)/(1 + n))^2
  PY_TRY(one_minus_n, l.sub(l.i(1), n));
  PY_TRY(one_plus_n, l.add(l.i(1), n));
  PY_TRY(normal_ratio, l.div(one_minus_n, one_plus_n));
  PY_TRY(r_0, l.pow(normal_ratio, l.i(2)));
  // tau = (1 - r) exp(((-K) L) / cos_r), tau_0 = (1 - r_0) exp((-K) L)
  auto oblique_exponent = [&]() -> PyRes<N> {
    PY_TRY(minus_K, l.neg(K));
    PY_TRY(KL, l.mul(minus_K, L_glazing));
    return l.div(KL, cos_r);
  };
  PY_TRY(exponent_s, oblique_exponent());
  PY_TRY(tau_s, transmitted(l, r_s, exponent_s));
  PY_TRY(exponent_p, oblique_exponent());
  PY_TRY(tau_p, transmitted(l, r_p, exponent_p));
  PY_TRY(minus_K, l.neg(K));
  PY_TRY(exponent_0, l.mul(minus_K, L_glazing));
  PY_TRY(tau_0, transmitted(l, r_0, exponent_0));
  // iam = ((tau_s + tau_p) / 2) / tau_0
  PY_TRY(tau_sum, l.add(tau_s, tau_p));
  PY_TRY(tau_mean, l.div(tau_sum, l.i(2)));
  return l.div(tau_mean, tau_0);
}

// The incidence angle modifier of the ASHRAE model at the angle of incidence aoi (degrees) with
// the coefficient b0, after the checks: max(0.0, 1 - b0 (1 / cos(aoi) - 1)), 0.0 from 90 degrees.
template <class L>
PyRes<LaneNum<L>> iam_ashrae(L& l, const LaneNum<L>& aoi, const LaneNum<L>& b0) {
  PY_TRY(angle_ok, within(l, l.i(0), aoi, l.i(180), false, false, true));
  PROC_CHECK(proc_require(angle_ok, "the angle of incidence must lie between 0 and 180 degrees"));
  PY_TRY(b0_ok, within(l, l.i(0), b0, l.i(1), true, true, false));
  PROC_CHECK(proc_require(b0_ok, "b0 must lie between 0 and 1"));
  PY_TRY(grazing, l.le(l.i(90), aoi));
  if (grazing) return l.f(0.0);
  PY_TRY(aoi_radians, l.radians(aoi));
  PY_TRY(c, l.cos(aoi_radians));
  PY_TRY(s, l.div(l.i(1), c));
  PY_TRY(t, l.sub(s, l.i(1)));
  PY_TRY(u, l.mul(b0, t));
  PY_TRY(v, l.sub(l.i(1), u));
  return l.max(l.f(0.0), v);
}

// The output dict {"iam": iam}, rounded.
PyResult iam_outputs(double iam) {
  thread_local const LaneOutputKeys<1> keys({"iam"});
  return lane_float_outputs(keys, {iam});
}
PyResult iam_outputs(const Value& iam) { return proc_round_outputs(proc_dict({{"iam", iam}})); }

PyResult at_key(const Value& d, std::string_view key) { return value_getitem(d, value_new_str(key)); }

// T_cell_C + 273.15 and the dict {T_cell, T_cell_C}, rounded.
PyResult kelvin_and_celsius(const Value& T_cell_C) {
  PY_TRY(T_cell, value_add(T_cell_C, value_float(273.15)));
  return proc_round_outputs(proc_dict({{"T_cell", T_cell}, {"T_cell_C", T_cell_C}}));
}

PyStatus require_nonnegative(std::string_view names, const Value& x) {
  return proc_require_nonnegative(names, std::span<const Value>(&x, 1));
}

PyStatus require_positive(std::string_view names, const Value& x) {
  return proc_require_positive(names, std::span<const Value>(&x, 1));
}

}  // namespace

PyResult pv_kelvin_to_celsius(Value T) {
  BoxedLane l;
  return pv_kelvin_to_celsius_in(l, T);
}

PyStatus pv_check_cell_temperature(std::string_view names, const Value& T) {
  std::string text = "the " + std::string(names) + " must lie between 150 K and 400 K";
  PY_TRY(c, proc_all_hold([&]() -> PyRes<bool> { return proc_is_real(T); },
                          [&] { return value_le(value_int(150), T); }, [&] { return value_le(T, value_int(400)); }));
  return proc_require(c, text);
}

PyResult sapm_mounts_get() { return ModuleConstant<SapmMountsDef>::get(); }

PyResult energy_cell_temperature_sapm_compute(Value poa, Value T_air, Value wind, Value mount) {
  PROC_CHECK(require_nonnegative("the plane-of-array irradiance", poa));
  PROC_CHECK(pv_check_cell_temperature("air temperature", T_air));
  PROC_CHECK(require_nonnegative("the wind speed", wind));
  PY_TRY(mounts, sapm_mounts_get());
  PY_TRY(set, value_getitem(mounts, mount));
  PY_TRY(abdT, value_iter(set));
  if (abdT.size() != 3) return value_error("unpack");
  const Value& a = abdT[0];
  const Value& b = abdT[1];
  const Value& dT = abdT[2];
  // E = poa exp(a + b wind)
  PY_TRY(b_wind, value_mul(b, wind));
  PY_TRY(x, value_add(a, b_wind));
  PY_TRY(e, math_call("exp", x));
  PY_TRY(E, value_mul(poa, e));
  PY_TRY(Ta, pv_kelvin_to_celsius(T_air));
  PY_TRY(T_module_C, value_add(E, Ta));
  // T_cell_C = T_module_C + (poa / 1000.0) dT
  PY_TRY(suns, value_truediv(poa, value_float(1000.0)));
  PY_TRY(conduction, value_mul(suns, dT));
  PY_TRY(T_cell_C, value_add(T_module_C, conduction));
  PY_TRY(T_cell, value_add(T_cell_C, value_float(273.15)));
  return proc_round_outputs(proc_dict({{"T_module_C", T_module_C}, {"T_cell_C", T_cell_C}, {"T_cell", T_cell}}));
}

PyResult energy_cell_temperature_noct_compute(Value poa, Value T_air, Value noct) {
  PROC_CHECK(require_nonnegative("the plane-of-array irradiance", poa));
  PROC_CHECK(pv_check_cell_temperature("air temperature", T_air));
  PROC_CHECK(pv_check_cell_temperature("NOCT", noct));
  PY_TRY(Ta, pv_kelvin_to_celsius(T_air));
  PY_TRY(Tn, pv_kelvin_to_celsius(noct));
  // h = ((Tn - 20.0) / 80.0) poa 0.1, left to right
  PY_TRY(rise, value_sub(Tn, value_float(20.0)));
  PY_TRY(per_80, value_truediv(rise, value_float(80.0)));
  PY_TRY(scaled, value_mul(per_80, poa));
  PY_TRY(h, value_mul(scaled, value_float(0.1)));
  PY_TRY(T_cell_C, value_add(Ta, h));
  return kelvin_and_celsius(T_cell_C);
}

PyResult energy_cell_temperature_faiman_compute(Value poa, Value T_air, Value wind, Value u0, Value u1) {
  PROC_CHECK(require_nonnegative("the plane-of-array irradiance", poa));
  PROC_CHECK(pv_check_cell_temperature("air temperature", T_air));
  PROC_CHECK(require_nonnegative("the wind speed", wind));
  PROC_CHECK(require_positive("u0", u0));
  PROC_CHECK(require_nonnegative("u1", u1));
  PY_TRY(Ta, pv_kelvin_to_celsius(T_air));
  PY_TRY(u1_wind, value_mul(u1, wind));
  PY_TRY(d, value_add(u0, u1_wind));
  PY_TRY(q, value_truediv(poa, d));
  PY_TRY(T_cell_C, value_add(Ta, q));
  return kelvin_and_celsius(T_cell_C);
}

PyResult energy_pvwatts_dc_compute(Value G_eff, Value T_cell, Value pdc0, Value gamma) {
  PROC_CHECK(require_nonnegative("the effective irradiance", G_eff));
  PROC_CHECK(pv_check_cell_temperature("cell temperature", T_cell));
  PROC_CHECK(require_positive("the DC rating pdc0", pdc0));
  PY_TRY(gamma_low, value_neg(value_float(0.02)));
  PY_TRY(in_range, proc_all_hold([&] { return value_le(gamma_low, gamma); },
                                 [&] { return value_le(gamma, value_float(0.01)); }));
  PROC_CHECK(proc_require(in_range, "the temperature coefficient gamma must lie between -0.02 and 0.01 per K (e.g. -0.004 or -0.4%)"));
  // P = ((G_eff 0.001) pdc0) (1 + gamma (T_c - 25.0))
  PY_TRY(T_c, pv_kelvin_to_celsius(T_cell));
  PY_TRY(suns, value_mul(G_eff, value_float(0.001)));
  PY_TRY(rated, value_mul(suns, pdc0));
  PY_TRY(above_25, value_sub(T_c, value_float(25.0)));
  PY_TRY(change, value_mul(gamma, above_25));
  PY_TRY(derate, value_add(value_int(1), change));
  PY_TRY(P, value_mul(rated, derate));
  PY_TRY(P_kW, value_truediv(P, value_int(1000)));
  return proc_round_outputs(proc_dict({{"pdc", P}, {"pdc_kW", P_kW}}));
}

PyResult energy_pvwatts_inverter_compute(Value pdc, Value pdc0, Value eta_nom, Value eta_ref) {
  PROC_CHECK(require_positive("the DC input power", pdc));
  PROC_CHECK(require_positive("the inverter DC rating pdc0", pdc0));
  PY_TRY(in_range, proc_all_hold([&] { return value_lt(value_float(0.5), eta_nom); },
                                 [&] { return value_le(eta_nom, value_int(1)); },
                                 [&] { return value_lt(value_float(0.5), eta_ref); },
                                 [&] { return value_le(eta_ref, value_int(1)); }));
  PROC_CHECK(proc_require(in_range, "the efficiencies must lie between 0.5 and 1"));
  PY_TRY(zeta, value_truediv(pdc, pdc0));
  PY_TRY(ratio, value_truediv(eta_nom, eta_ref));
  // eta = ratio (((-0.0162) zeta - 0.0059 / zeta) + 0.9858)
  PY_TRY(slope, value_neg(value_float(0.0162)));
  PY_TRY(linear, value_mul(slope, zeta));
  PY_TRY(hyperbolic, value_truediv(value_float(0.0059), zeta));
  PY_TRY(curve_part, value_sub(linear, hyperbolic));
  PY_TRY(curve, value_add(curve_part, value_float(0.9858)));
  PY_TRY(eta, value_mul(ratio, curve));
  // pac = max(0.0, min(eta_nom pdc0, eta pdc))
  PY_TRY(rating, value_mul(eta_nom, pdc0));
  PY_TRY(converted, value_mul(eta, pdc));
  const Value smaller[] = {rating, converted};
  PY_TRY(m, builtin_minmax(smaller, false));
  const Value larger[] = {value_float(0.0), m};
  PY_TRY(pac, builtin_minmax(larger, true));
  PY_TRY(efficiency, value_truediv(pac, pdc));
  PY_TRY(rating_again, value_mul(eta_nom, pdc0));
  Value clipped = value_bool(value_eq(pac, rating_again));
  return proc_round_outputs(proc_dict({{"pac", pac}, {"efficiency", efficiency}, {"clipped", clipped}}));
}

PyResult energy_pv_array_output_compute(Value poa, Value T_air, Value noct, Value pdc0, Value gamma) {
  PROC_CHECK(require_positive("the plane-of-array irradiance", poa));
  PY_TRY(tc, energy_cell_temperature_noct_compute(poa, T_air, noct));
  PY_TRY(T_cell, at_key(tc, "T_cell"));
  PY_TRY(dc, energy_pvwatts_dc_compute(poa, T_cell, pdc0, gamma));
  PY_TRY(T_cell_out, at_key(tc, "T_cell"));
  PY_TRY(T_cell_C, at_key(tc, "T_cell_C"));
  PY_TRY(pdc, at_key(dc, "pdc"));
  // derate = pdc / ((poa 0.001) pdc0)
  PY_TRY(pdc_again, at_key(dc, "pdc"));
  PY_TRY(suns, value_mul(poa, value_float(0.001)));
  PY_TRY(rated, value_mul(suns, pdc0));
  PY_TRY(derate, value_truediv(pdc_again, rated));
  return proc_round_outputs(
      proc_dict({{"T_cell", T_cell_out}, {"T_cell_C", T_cell_C}, {"pdc", pdc}, {"derate", derate}}));
}

PyResult energy_iam_ashrae_compute(Value aoi, Value b0) {
  return lane_either([](auto& l, const auto& a, const auto& b) { return iam_ashrae(l, a, b); },
                     [](const auto& iam) { return iam_outputs(iam); }, aoi, b0);
}

PyResult energy_iam_physical_compute(Value aoi, Value n, Value K, Value L) {
  return lane_either([](auto& l, const auto& a, const auto& n_, const auto& K_,
                        const auto& L_) { return iam_physical(l, a, n_, K_, L_); },
                     [](const auto& iam) { return iam_outputs(iam); }, aoi, n, K, L);
}

PyResult pvwatts_default_losses_get() { return ModuleConstant<PvwattsDefaultLossesDef>::get(); }

PyResult energy_pvwatts_losses_compute(Value losses) {
  Value pf = value_float(1.0);
  PY_TRY(defaults, pvwatts_default_losses_get());
  PY_TRY(it, value_for_iter(defaults));
  while (std::optional<Value> entry = list_iter_next(it)) {
    PY_TRY(pair, value_iter(*entry));
    if (pair.size() != 2) return value_error("unpack");
    const Value& name = pair[0];
    PY_TRY(fallback, value_truediv(pair[1], value_float(100.0)));
    const Value get_args[] = {name, fallback};
    PY_TRY(L, call_method(losses, "get", get_args));
    PY_TRY(ok, within(value_int(0), L, value_int(1), false, true, true));
    if (!ok) {
      PY_TRY(name_text, builtin_format(name, ""));
      return proc_refusal("the " + value_to_str(name_text) + " loss must lie between 0 and 100%");
    }
    PY_TRY(kept, value_sub(value_int(1), L));
    PY_TRY(product, value_mul(pf, kept));
    pf = std::move(product);
  }
  PY_TRY(total_loss, value_sub(value_int(1), pf));
  PY_TRY(lost, value_sub(value_int(1), pf));
  PY_TRY(total_loss_pct, value_mul(lost, value_int(100)));
  return proc_round_outputs(
      proc_dict({{"total_loss", total_loss}, {"performance_factor", pf}, {"total_loss_pct", total_loss_pct}}));
}
