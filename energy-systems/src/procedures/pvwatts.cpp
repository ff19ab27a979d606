/*
 * Computes the steps of a photovoltaic yield estimate: glazing transmittance by angle, cell
 * temperature by three models, DC power, inverter output and system losses. The models are
 * templates over a lane, so one body runs on plain doubles or on boxed Python values, with the
 * same checks and the same order of operations. The `_compute` entry points take boxed values and
 * build a result dict, while the `_typed` ones take unboxed arguments and fill a span of doubles.
 * The array model chains the NOCT temperature into the DC model. The two constant tables feed both
 * the C++ loops and the Python objects built from them, so both lanes read the same parameters.
 */
#include "procedures/pvwatts.h"

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/solar.h"
#include "procedures/typed_kernel.h"
#include "py/format.h"
#include "py/methods.h"
#include "py/runtime.h"

namespace {

// The Sandia module/mounting parameter sets: exponential wind law coefficients a, b (s/m) and the
// cell-to-back difference dT (K at 1000 W/m^2).
struct SapmMount {
  const char* name;
  // Sets the heating in still air: exp(-3.47) is about 0.031, so 1000 W/m^2 lifts the back of an
  // open glass/glass module about 31 K above the air.
  double a;
  // Negative in every row, so wind shrinks the exponential: for the open glass/glass rack, 5 m/s
  // takes exp(a + b wind) from about 0.031 to 0.023.
  double b;
  // Scaled by poa / 1000 before it is added; the insulated row has 0.0, which makes cell and back
  // temperature equal.
  double dT;
};
// Rows are found by exact name, so their order does not matter to the lookup, but a renamed row
// changes which `mount` strings are accepted.
constexpr SapmMount SAPM_MOUNT_TABLE[] = {
    {"open_rack_glass_glass", -3.47, -0.0594, 3.0},
    {"close_mount_glass_glass", -2.98, -0.0471, 1.0},
    {"open_rack_glass_polymer", -3.56, -0.075, 3.0},
    {"insulated_back_glass_polymer", -2.81, -0.0455, 0.0},
};

// Maps each mount name to the tuple (a, b, dT). The boxed path of the Sandia entry point unpacks
// that tuple by position, so the order here must stay in step with it.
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
  // Doubles as the key looked up in the caller's `losses` and as the word used in the refusal
  // message.
  const char* name;
  // A percentage, whereas a loss given by the caller is a fraction: the default 2.0 becomes 0.02
  // before use.
  double percent;
};
// The order decides which bad loss is reported first and how the product rounds. The length is
// tied to the array of 10 pointers that `performance_factor` takes, so adding a row without
// changing that parameter does not compile.
constexpr DefaultLoss PVWATTS_DEFAULT_LOSS_TABLE[] = {
    {"soiling", 2.0},  {"shading", 3.0},          {"snow", 0.0}, {"mismatch", 2.0},     {"wiring", 2.0},
    {"connections", 0.5}, {"lid", 1.5}, {"nameplate_rating", 1.0}, {"age", 0.0}, {"availability", 3.0},
};

// A list of (name, percent) tuples rather than a dict; the boxed loss loop walks it in table order
// and unpacks each pair.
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
        // Numbers of the double lane are floats already, so only the boxed lane has a type to
        // test. That test comes first, which turns a wrongly typed argument into the caller's
        // refusal instead of a failed comparison.
        if constexpr (L::doubles) {
          return true;
        } else {
          return !real_only || proc_is_real(x);
        }
      },
      [&] { return lo_strict ? l.lt(lo, x) : l.le(lo, x); }, [&] { return hi_strict ? l.lt(x, hi) : l.le(x, hi); });
}
// Boxed form for code that holds plain Values and no lane, as the loss loop does.
PyRes<bool> within(const Value& lo, const Value& x, const Value& hi, bool lo_strict, bool hi_strict, bool real_only) {
  BoxedLane l;
  return within(l, lo, x, hi, lo_strict, hi_strict, real_only);
}

// Fresnel reflectance ((a - n x) / (a + n x)) ** 2, the product n x formed for each side.
template <class L>
PyRes<LaneNum<L>> fresnel(L& l, const LaneNum<L>& a, const LaneNum<L>& n, const LaneNum<L>& x) {
  // The squaring drops the sign of the difference. With a = 1, n = 1.5, x = 1 the ratio is -0.5 /
  // 2.5 = -0.2, giving a reflectance of 0.04.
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
  // 0 is admitted and 90 refused, which keeps the cosine of the incidence angle above zero.
  PY_TRY(angle_ok, within(l, l.i(0), aoi, l.i(90), false, true, true));
  PROC_CHECK(proc_require(angle_ok, "the angle of incidence must lie between 0 and 90 degrees"));
  // Both ends are excluded. With n above 1 the refracted sine stays below 1, so cos_r is positive
  // and can be divided by; with n below 3 the normal reflectance r_0 stays below 0.25.
  PY_TRY(n_ok, within(l, l.f(1.0), n, l.f(3.0), true, true, false));
  PROC_CHECK(proc_require(n_ok, "the refractive index must lie between 1 and 3"));
  const N absorption[] = {K, L_glazing};
  PROC_CHECK(l.require_nonnegative("the extinction coefficient K and the thickness L", absorption));
  PY_TRY(aoi_radians, l.radians(aoi));
  PY_TRY(cos_aoi, l.cos(aoi_radians));
  // With c between 0 and 1, 1 - c^2 cannot go negative under the square root that follows.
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
  // The second polarisation uses the same formula with the two cosines swapped; r_s and r_p
  // coincide at normal incidence and part as the angle grows.
  PY_TRY(r_p, fresnel(l, cos_r, n, c));
  // r_0 = ((1 - n)/(1 + n))^2
  PY_TRY(one_minus_n, l.sub(l.i(1), n));
  PY_TRY(one_plus_n, l.add(l.i(1), n));
  PY_TRY(normal_ratio, l.div(one_minus_n, one_plus_n));
  PY_TRY(r_0, l.pow(normal_ratio, l.i(2)));
  // tau = (1 - r) exp(((-K) L) / cos_r), tau_0 = (1 - r_0) exp((-K) L)
  auto oblique_exponent = [&]() -> PyRes<N> {
    // The path through the glazing is L / cos_r, longer than the L used for tau_0. It does not
    // depend on polarisation, so tau_s and tau_p differ only by their reflectances.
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
  // Dividing by the normal transmittance makes the modifier 1 at aoi = 0: there cos_r = 1 and, for
  // n = 1.5, r_s = r_p = r_0 = 0.04, so all three transmittances are equal.
  return l.div(tau_mean, tau_0);
}

// The incidence angle modifier of the ASHRAE model at the angle of incidence aoi (degrees) with
// the coefficient b0, after the checks: max(0.0, 1 - b0 (1 / cos(aoi) - 1)), 0.0 from 90 degrees.
template <class L>
PyRes<LaneNum<L>> iam_ashrae(L& l, const LaneNum<L>& aoi, const LaneNum<L>& b0) {
  // Unlike the physical model, this one admits angles up to and including 180, the ones from 90 up
  // being answered by the early return below.
  PY_TRY(angle_ok, within(l, l.i(0), aoi, l.i(180), false, false, true));
  PROC_CHECK(proc_require(angle_ok, "the angle of incidence must lie between 0 and 180 degrees"));
  PY_TRY(b0_ok, within(l, l.i(0), b0, l.i(1), true, true, false));
  PROC_CHECK(proc_require(b0_ok, "b0 must lie between 0 and 1"));
  // This must come before the formula: the reciprocal of the cosine blows up at 90, and beyond it
  // the sign flips. At 120 degrees with b0 = 0.05 the formula would give 1 - 0.05 (-2 - 1) = 1.15,
  // a gain for light from behind.
  PY_TRY(grazing, l.le(l.i(90), aoi));
  if (grazing) return l.f(0.0);
  PY_TRY(aoi_radians, l.radians(aoi));
  PY_TRY(c, l.cos(aoi_radians));
  PY_TRY(s, l.div(l.i(1), c));
  PY_TRY(t, l.sub(s, l.i(1)));
  PY_TRY(u, l.mul(b0, t));
  PY_TRY(v, l.sub(l.i(1), u));
  // At 60 degrees with b0 = 0.05 the value is 1 - 0.05 (2 - 1) = 0.95. Close to 90 the reciprocal
  // grows without such a limit and the expression turns negative, hence the floor at 0.0.
  return l.max(l.f(0.0), v);
}

// The performance factor of the PVWatts losses, each loss L the given fraction or its default
// (percent / 100, the division made for every loss), in the order of the defaults: the product of
// (1 - L), every L first checked to lie in [0, 1). `given[k]` null where the k-th loss is not given.
template <class L>
struct LossOutputs {
  LaneNum<L> total_loss, performance_factor, total_loss_pct;
};

// Returned as a PyResult, so a function with another result type takes its error out and wraps it
// again.
PyResult loss_refusal(std::string_view name) {
  return proc_refusal("the " + std::string(name) + " loss must lie between 0 and 100%");
}

// The double-lane twin of the loop in `energy_pvwatts_losses_compute`; a change to the checks or
// to the order of operations belongs in both. With no loss given, the defaults multiply to about
// 0.859, a total loss of about 14.08%.
PyRes<LossOutputs<DoubleLane>> performance_factor(DoubleLane& l, const std::array<const double*, 10>& given) {
  double pf = 1.0;
  for (std::size_t k = 0; k < given.size(); ++k) {
    const DefaultLoss& d = PVWATTS_DEFAULT_LOSS_TABLE[k];
    PY_TRY(fallback, l.div(d.percent, 100.0));
    const double L = given[k] ? *given[k] : fallback;
    // 0 is admitted and 1 refused, so each factor 1 - L is above zero and the product cannot be
    // wiped out by a single loss. A loss of 5% is given as 0.05; 5.0 is refused.
    PY_TRY(ok, within(l, 0.0, L, 1.0, false, true, true));
    if (!ok) return PyErr(loss_refusal(d.name).error());
    PY_TRY(kept, l.sub(1.0, L));
    PY_TRY(product, l.mul(pf, kept));
    pf = product;
  }
  PY_TRY(total_loss, l.sub(1.0, pf));
  PY_TRY(lost, l.sub(1.0, pf));
  PY_TRY(total_loss_pct, l.mul(lost, 100.0));
  return LossOutputs<DoubleLane>{total_loss, pf, total_loss_pct};
}

// Admits a temperature T (K) with 150 <= T <= 400 (a bool, int or float on the boxed lane); else
// refuses with "the " + names + " must lie between 150 K and 400 K".
template <class L>
PyStatus check_cell_temperature(L& l, std::string_view names, const LaneNum<L>& T) {
  // Both limits are admitted. The range also catches a Celsius figure passed as kelvin: 25 is
  // refused, 298.15 passes.
  PY_TRY(c, proc_all_hold(
                [&]() -> PyRes<bool> {
                  if constexpr (L::doubles) {
                    return true;
                  } else {
                    return proc_is_real(T);
                  }
                },
                [&] { return l.le(l.i(150), T); }, [&] { return l.le(T, l.i(400)); }));
  // The message is put together only once the check has failed.
  if (c) return PyOk{};
  return proc_require(false, "the " + std::string(names) + " must lie between 150 K and 400 K");
}

// Models answer by position, in the order of the key list their wrappers pair them with;
// reordering an array here relabels the outputs.
template <class L, std::size_t K>
using Outputs = std::array<LaneNum<L>, K>;

// T_cell_C + 273.15 and T_cell_C.
template <class L>
PyRes<Outputs<L, 2>> kelvin_and_celsius(L& l, const LaneNum<L>& T_cell_C) {
  // Kelvin comes first and Celsius second, and `pv_array_output` relies on those positions.
  PY_TRY(T_cell, l.add(T_cell_C, l.f(273.15)));
  return Outputs<L, 2>{T_cell, T_cell_C};
}

// The Sandia model for the mount's parameters (a, b, dT), after the checks.
template <class L>
PyRes<Outputs<L, 3>> cell_temperature_sapm(L& l, const LaneNum<L>& poa, const LaneNum<L>& T_air, const LaneNum<L>& wind,
                                           const LaneNum<L>& a, const LaneNum<L>& b, const LaneNum<L>& dT) {
  // E = poa exp(a + b wind)
  PY_TRY(b_wind, l.mul(b, wind));
  // In still air at 20 degrees C and 1000 W/m^2, the open glass/glass rack gives a module at about
  // 51.1 degrees C, and dT = 3 puts the cell at about 54.1.
  PY_TRY(x, l.add(a, b_wind));
  PY_TRY(e, l.exp(x));
  PY_TRY(E, l.mul(poa, e));
  PY_TRY(Ta, pv_kelvin_to_celsius_in(l, T_air));
  PY_TRY(T_module_C, l.add(E, Ta));
  // T_cell_C = T_module_C + (poa / 1000.0) dT
  PY_TRY(suns, l.div(poa, l.f(1000.0)));
  PY_TRY(conduction, l.mul(suns, dT));
  PY_TRY(T_cell_C, l.add(T_module_C, conduction));
  PY_TRY(T_cell, l.add(T_cell_C, l.f(273.15)));
  // Here the Celsius values precede the kelvin one, the reverse of `kelvin_and_celsius`.
  return Outputs<L, 3>{T_module_C, T_cell_C, T_cell};
}

template <class L>
PyRes<LaneNum<L>> cell_temperature_noct_C(L& l, const LaneNum<L>& poa, const LaneNum<L>& T_air,
                                          const LaneNum<L>& noct) {
  // Zero irradiance is admitted and simply returns the air temperature.
  PROC_CHECK(l.require_nonnegative("the plane-of-array irradiance", poa));
  PROC_CHECK(check_cell_temperature(l, "air temperature", T_air));
  PROC_CHECK(check_cell_temperature(l, "NOCT", noct));
  PY_TRY(Ta, pv_kelvin_to_celsius_in(l, T_air));
  PY_TRY(Tn, pv_kelvin_to_celsius_in(l, noct));
  // h = ((Tn - 20.0) / 80.0) poa 0.1, left to right
  PY_TRY(rise, l.sub(Tn, l.f(20.0)));
  PY_TRY(per_80, l.div(rise, l.f(80.0)));
  PY_TRY(scaled, l.mul(per_80, poa));
  // The factor 0.1 turns W/m^2 into mW/cm^2, the unit the 80 refers to. A NOCT of 45 degrees C at
  // 800 W/m^2 gives (25 / 80) 800 0.1 = 25 K of heating, so air at 20 degrees C returns the NOCT
  // itself.
  PY_TRY(h, l.mul(scaled, l.f(0.1)));
  return l.add(Ta, h);
}

template <class L>
PyRes<Outputs<L, 2>> cell_temperature_noct(L& l, const LaneNum<L>& poa, const LaneNum<L>& T_air,
                                           const LaneNum<L>& noct) {
  PY_TRY(T_cell_C, cell_temperature_noct_C(l, poa, T_air, noct));
  return kelvin_and_celsius(l, T_cell_C);
}

template <class L>
PyRes<Outputs<L, 2>> cell_temperature_faiman(L& l, const LaneNum<L>& poa, const LaneNum<L>& T_air,
                                             const LaneNum<L>& wind, const LaneNum<L>& u0, const LaneNum<L>& u1) {
  PROC_CHECK(l.require_nonnegative("the plane-of-array irradiance", poa));
  PROC_CHECK(check_cell_temperature(l, "air temperature", T_air));
  PROC_CHECK(l.require_nonnegative("the wind speed", wind));
  // u0 must be strictly positive while u1 and the wind may be zero, so the divisor u0 + u1 wind is
  // never zero. With u0 = 25, u1 = 5, wind 1 m/s and 900 W/m^2 the rise is 900 / 30 = 30 K.
  PROC_CHECK(l.require_positive("u0", u0));
  PROC_CHECK(l.require_nonnegative("u1", u1));
  PY_TRY(Ta, pv_kelvin_to_celsius_in(l, T_air));
  PY_TRY(u1_wind, l.mul(u1, wind));
  PY_TRY(d, l.add(u0, u1_wind));
  PY_TRY(q, l.div(poa, d));
  PY_TRY(T_cell_C, l.add(Ta, q));
  return kelvin_and_celsius(l, T_cell_C);
}

template <class L>
PyRes<Outputs<L, 2>> pvwatts_dc(L& l, const LaneNum<L>& G_eff, const LaneNum<L>& T_cell, const LaneNum<L>& pdc0,
                                const LaneNum<L>& gamma) {
  PROC_CHECK(l.require_nonnegative("the effective irradiance", G_eff));
  PROC_CHECK(check_cell_temperature(l, "cell temperature", T_cell));
  PROC_CHECK(l.require_positive("the DC rating pdc0", pdc0));
  PY_TRY(gamma_low, l.neg(l.f(0.02)));
  // Both limits are admitted. gamma is a fraction per kelvin, so a percentage such as -0.4 falls
  // outside and is refused.
  PY_TRY(in_range, proc_all_hold([&] { return l.le(gamma_low, gamma); }, [&] { return l.le(gamma, l.f(0.01)); }));
  PROC_CHECK(proc_require(
      in_range, "the temperature coefficient gamma must lie between -0.02 and 0.01 per K (e.g. -0.004 or -0.4%)"));
  // P = ((G_eff 0.001) pdc0) (1 + gamma (T_c - 25.0))
  PY_TRY(T_c, pv_kelvin_to_celsius_in(l, T_cell));
  PY_TRY(suns, l.mul(G_eff, l.f(0.001)));
  PY_TRY(rated, l.mul(suns, pdc0));
  PY_TRY(above_25, l.sub(T_c, l.f(25.0)));
  PY_TRY(change, l.mul(gamma, above_25));
  // For 1000 W/m^2, pdc0 = 5000, gamma = -0.004 and a cell at 45 degrees C, the derate is 1 -
  // 0.004 * 20 = 0.92 and the power 4600, or 4.6 in the second output.
  PY_TRY(derate, l.add(l.i(1), change));
  PY_TRY(P, l.mul(rated, derate));
  PY_TRY(P_kW, l.div(P, l.i(1000)));
  return Outputs<L, 2>{P, P_kW};
}

template <class L>
PyRes<Outputs<L, 4>> pv_array_output(L& l, const LaneNum<L>& poa, const LaneNum<L>& T_air, const LaneNum<L>& noct,
                                     const LaneNum<L>& pdc0, const LaneNum<L>& gamma) {
  // Stricter than the two models it calls, which accept zero: the irradiance is part of the
  // divisor of `derate`. The other factor, pdc0, is checked inside `pvwatts_dc` before that
  // division is reached.
  PROC_CHECK(l.require_positive("the plane-of-array irradiance", poa));
  // The cell temperature and the DC power as their capabilities answer them, rounded.
  PY_TRY(tc, cell_temperature_noct(l, poa, T_air, noct));
  PY_TRY(T_cell, l.round12(tc[0]));
  PY_TRY(T_cell_C, l.round12(tc[1]));
  // Takes the rounded kelvin temperature, so the power equals the one found by feeding the
  // temperature procedure's answer into the DC procedure. Passing the unrounded value could change
  // the last digits.
  PY_TRY(dc, pvwatts_dc(l, poa, T_cell, pdc0, gamma));
  PY_TRY(pdc, l.round12(dc[0]));
  // derate = pdc / ((poa 0.001) pdc0)
  PY_TRY(suns, l.mul(poa, l.f(0.001)));
  PY_TRY(rated, l.mul(suns, pdc0));
  PY_TRY(derate, l.div(pdc, rated));
  return Outputs<L, 4>{T_cell, T_cell_C, pdc, derate};
}

// The Sandia model on the double lane for the irradiance, air temperature and wind speed x and
// a mount of the table: the checks, then the model.
PyRes<Outputs<DoubleLane, 3>> sapm_lane(DoubleLane& l, const std::array<double, 3>& x, const SapmMount& m) {
  // The model itself checks nothing. These three checks repeat those on the boxed path, in the
  // same order, so the first refusal is the same on either lane.
  PROC_CHECK(l.require_nonnegative("the plane-of-array irradiance", x[0]));
  PROC_CHECK(check_cell_temperature(l, "air temperature", x[1]));
  PROC_CHECK(l.require_nonnegative("the wind speed", x[2]));
  return cell_temperature_sapm(l, x[0], x[1], x[2], m.a, m.b, m.dT);
}

// The output dict {"iam": iam}, rounded.
PyResult iam_outputs(double iam) {
  // Serves both incidence models, as each has the single output "iam". The overload on double is
  // chosen for the double lane, the one on Value for the boxed lane.
  thread_local const LaneOutputKeys<1> keys(IAM_PHYSICAL_OUTPUTS);
  return lane_float_outputs(keys, {iam});
}
PyResult iam_outputs(const Value& iam) { return proc_round_outputs(proc_dict({{"iam", iam}})); }

// The PVWatts inverter, in either lane: pac, efficiency, and whether pac is the clipped rating.
template <class L>
struct InverterOutput {
  LaneNum<L> pac, efficiency;
  bool clipped;
};

template <class L>
PyRes<InverterOutput<L>> pvwatts_inverter(L& l, const LaneNum<L>& pdc, const LaneNum<L>& pdc0,
                                          const LaneNum<L>& eta_nom, const LaneNum<L>& eta_ref) {
  PROC_CHECK(l.require_positive("the DC input power", pdc));
  PROC_CHECK(l.require_positive("the inverter DC rating pdc0", pdc0));
  // 0.5 < eta_nom <= 1 and 0.5 < eta_ref <= 1, chained
  bool in_range = true;
  // Tests eta_nom fully before eta_ref and stops at the first comparison that fails; both share
  // one refusal message.
  for (const LaneNum<L>* eta : {&eta_nom, &eta_ref}) {
    PY_TRY(above, l.lt(l.f(0.5), *eta));
    if (!above) {
      in_range = false;
      break;
    }
    PY_TRY(below, l.le(*eta, l.i(1)));
    if (!below) {
      in_range = false;
      break;
    }
  }
  PROC_CHECK(proc_require(in_range, "the efficiencies must lie between 0.5 and 1"));
  // Both powers were checked to be positive, so the load fraction zeta is positive and can divide
  // 0.0059.
  PY_TRY(zeta, l.div(pdc, pdc0));
  PY_TRY(ratio, l.div(eta_nom, eta_ref));
  // eta = ratio (((-0.0162) zeta - 0.0059 / zeta) + 0.9858)
  PY_TRY(slope, l.neg(l.f(0.0162)));
  PY_TRY(linear, l.mul(slope, zeta));
  PY_TRY(hyperbolic, l.div(l.f(0.0059), zeta));
  PY_TRY(curve_part, l.sub(linear, hyperbolic));
  PY_TRY(curve, l.add(curve_part, l.f(0.9858)));
  // At full load the curve is -0.0162 - 0.0059 + 0.9858 = 0.9637, so with eta_ref = 0.9637 the
  // efficiency there is just eta_nom.
  PY_TRY(eta, l.mul(ratio, curve));
  // pac = max(0.0, min(eta_nom pdc0, eta pdc))
  PY_TRY(rating, l.mul(eta_nom, pdc0));
  PY_TRY(converted, l.mul(eta, pdc));
  PY_TRY(m, l.min(rating, converted));
  // At very light load the 0.0059 / zeta term dominates: zeta = 0.005 makes it 1.18 and the
  // efficiency negative, and the floor turns that into zero output.
  PY_TRY(pac, l.max(l.f(0.0), m));
  PY_TRY(efficiency, l.div(pac, pdc));
  PY_TRY(rating_again, l.mul(eta_nom, pdc0));
  // Exact equality works because the rating is formed again from the same operands, and `min`
  // hands it through unchanged. With eta_nom = 0.96, eta_ref = 0.9637 and zeta = 1.2, the
  // converted power of about 1.149 pdc0 is cut to 0.96 pdc0, and the efficiency falls to 0.8.
  const bool clipped = l.eq(pac, rating_again);
  return InverterOutput<L>{pac, efficiency, clipped};
}

template <class L>
PyResult inverter_outputs(const InverterOutput<L>& o) {
  return proc_round_outputs(proc_dict(
      {{"pac", lane_value(o.pac)}, {"efficiency", lane_value(o.efficiency)}, {"clipped", value_bool(o.clipped)}}));
}

}  // namespace

PyResult pv_kelvin_to_celsius(Value T) {
  BoxedLane l;
  return pv_kelvin_to_celsius_in(l, T);
}

PyStatus pv_check_cell_temperature(std::string_view names, const Value& T) {
  BoxedLane l;
  return check_cell_temperature(l, names, T);
}

PyResult sapm_mounts_get() { return ModuleConstant<SapmMountsDef>::get(); }

PyResult energy_cell_temperature_sapm_compute(Value poa, Value T_air, Value wind, Value mount) {
  thread_local const LaneOutputKeys<3> keys(CELL_TEMPERATURE_SAPM_OUTPUTS);
  // On the double lane for finite floats and a mount of the table (whose parameters the lookup gives).
  if (lane_floats({&poa, &T_air, &wind}) && mount.is(ValueKind::Str)) {
    for (const SapmMount& m : SAPM_MOUNT_TABLE) {
      if (mount.str() != m.name) continue;
      // An empty result means the double lane gave no answer, and the boxed path recomputes from
      // the start. A result holding an error is final and is returned as it is.
      if (auto r = lane_run([&](DoubleLane& l) {
            return sapm_lane(l, {poa.as_float(), T_air.as_float(), wind.as_float()}, m);
          })) {
        if (!r->ok()) return PyErr(r->error());
        return lane_rounded_outputs(keys, r->value());
      }
      break;
    }
  }
  BoxedLane l;
  PROC_CHECK(l.require_nonnegative("the plane-of-array irradiance", poa));
  PROC_CHECK(check_cell_temperature(l, "air temperature", T_air));
  PROC_CHECK(l.require_nonnegative("the wind speed", wind));
  PY_TRY(mounts, sapm_mounts_get());
  // An unknown mount name also ends up here, after the three number checks, so a bad irradiance is
  // reported before a bad mount.
  PY_TRY(set, value_getitem(mounts, mount));
  PY_TRY(abdT, value_iter(set));
  // Guards the indexing of the three parameters that follows.
  if (abdT.size() != 3) return value_error("unpack");
  PY_TRY(out, cell_temperature_sapm(l, poa, T_air, wind, abdT[0], abdT[1], abdT[2]));
  return lane_rounded_outputs(keys, out);
}

// The mount is the argument at index 3, after the three numbers. A missing number, missing text or
// unknown mount yields nullopt rather than a refusal, so no error about the mount is raised here.
std::optional<PyStatus> energy_cell_temperature_sapm_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::array<double, 3>> x = typed_numbers<3>(args);
  const std::optional<std::string_view> mount = args.text(3);
  if (!x || !mount) return std::nullopt;
  for (const SapmMount& m : SAPM_MOUNT_TABLE)
    if (*mount == m.name) return typed_answer(lane_run([&](DoubleLane& l) { return sapm_lane(l, *x, m); }), outputs);
  return std::nullopt;
}

PyResult energy_cell_temperature_noct_compute(Value poa, Value T_air, Value noct) {
  thread_local const LaneOutputKeys<2> keys(CELL_TEMPERATURE_NOCT_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return cell_temperature_noct(l, a...); },
                     lane_rounded_outputs_as(keys), poa, T_air, noct);
}

std::optional<PyStatus> energy_cell_temperature_noct_typed(const TypedArgs& args, std::span<double> outputs) {
  // The template count is the number of numeric arguments and must match the parameters the model
  // takes after the lane; the same holds for the other typed wrappers.
  return typed_lane_run<3>(args, outputs, [](DoubleLane& l, auto... a) { return cell_temperature_noct(l, a...); });
}

PyResult energy_cell_temperature_faiman_compute(Value poa, Value T_air, Value wind, Value u0, Value u1) {
  thread_local const LaneOutputKeys<2> keys(CELL_TEMPERATURE_FAIMAN_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return cell_temperature_faiman(l, a...); },
                     lane_rounded_outputs_as(keys), poa, T_air, wind, u0, u1);
}

std::optional<PyStatus> energy_cell_temperature_faiman_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<5>(args, outputs, [](DoubleLane& l, auto... a) { return cell_temperature_faiman(l, a...); });
}

PyResult energy_pvwatts_dc_compute(Value G_eff, Value T_cell, Value pdc0, Value gamma) {
  thread_local const LaneOutputKeys<2> keys(PVWATTS_DC_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return pvwatts_dc(l, a...); }, lane_rounded_outputs_as(keys),
                     G_eff, T_cell, pdc0, gamma);
}

std::optional<PyStatus> energy_pvwatts_dc_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) { return pvwatts_dc(l, a...); });
}

// The answer is a struct with a bool in it, not an array of lane numbers, so it has its own dict
// builder in place of the shared rounding one.
PyResult energy_pvwatts_inverter_compute(Value pdc, Value pdc0, Value eta_nom, Value eta_ref) {
  return lane_either([](auto& l, const auto&... a) { return pvwatts_inverter(l, a...); },
                     [](const auto& o) { return inverter_outputs(o); }, pdc, pdc0, eta_nom, eta_ref);
}

PyResult energy_pv_array_output_compute(Value poa, Value T_air, Value noct, Value pdc0, Value gamma) {
  thread_local const LaneOutputKeys<4> keys(PV_ARRAY_OUTPUTS);
  return lane_either([](auto& l, const auto&... a) { return pv_array_output(l, a...); }, lane_rounded_outputs_as(keys),
                     poa, T_air, noct, pdc0, gamma);
}

std::optional<PyStatus> energy_pv_array_output_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<5>(args, outputs, [](DoubleLane& l, auto... a) { return pv_array_output(l, a...); });
}

PyResult energy_iam_ashrae_compute(Value aoi, Value b0) {
  return lane_either([](auto& l, const auto& a, const auto& b) { return iam_ashrae(l, a, b); },
                     [](const auto& iam) { return iam_outputs(iam); }, aoi, b0);
}

std::optional<PyStatus> energy_iam_ashrae_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<2>(args, outputs, [](DoubleLane& l, auto... a) { return iam_ashrae(l, a...); });
}

PyResult energy_iam_physical_compute(Value aoi, Value n, Value K, Value L) {
  return lane_either([](auto& l, const auto& a, const auto& n_, const auto& K_,
                        const auto& L_) { return iam_physical(l, a, n_, K_, L_); },
                     [](const auto& iam) { return iam_outputs(iam); }, aoi, n, K, L);
}

std::optional<PyStatus> energy_iam_physical_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) { return iam_physical(l, a...); });
}

PyResult pvwatts_default_losses_get() { return ModuleConstant<PvwattsDefaultLossesDef>::get(); }

PyResult energy_pvwatts_losses_compute(Value losses) {
  // On the double lane when `losses` is a dict whose value of every default's name, where it has
  // one, is a finite float.
  if (losses.is(ValueKind::Dict)) {
    std::array<double, std::size(PVWATTS_DEFAULT_LOSS_TABLE)> values;
    // A null entry means the loss was not given and the default applies. The set entries point
    // into `values`, which must therefore outlive the lane run below.
    std::array<const double*, std::size(PVWATTS_DEFAULT_LOSS_TABLE)> given{};
    bool floats = true;
    {
      // The inner block limits the borrow to the scan; it is released before either lane computes.
      ReadBorrow borrow(losses.dict());
      for (std::size_t k = 0; k < given.size() && floats; ++k) {
        for (const auto& [key, value] : losses.dict().items) {
          if (!value_is_str(key, PVWATTS_DEFAULT_LOSS_TABLE[k].name)) continue;
          const std::optional<double> x = lane_float(value);
          // A single value that is not a finite float, such as the int 0, ends the scan and sends
          // the whole call to the boxed path. Keys that match no default are passed over.
          floats = x.has_value();
          if (floats) values[k] = *x, given[k] = &values[k];
          break;
        }
      }
    }
    if (floats) {
      if (auto r = lane_run([&](DoubleLane& l) { return performance_factor(l, given); })) {
        if (!r->ok()) return PyErr(r->error());
        thread_local const LaneOutputKeys<3> keys({"total_loss", "performance_factor", "total_loss_pct"});
        return lane_float_outputs(keys,
                                  {r->value().total_loss, r->value().performance_factor, r->value().total_loss_pct});
      }
    }
  }
  // Starting from a float keeps the product a float even when a loss is an int or a bool.
  Value pf = value_float(1.0);
  PY_TRY(defaults, pvwatts_default_losses_get());
  PY_TRY(it, value_for_iter(defaults));
  while (std::optional<Value> entry = list_iter_next(it)) {
    PY_TRY(pair, value_iter(*entry));
    if (pair.size() != 2) return value_error("unpack");
    const Value& name = pair[0];
    PY_TRY(fallback, value_truediv(pair[1], value_float(100.0)));
    const Value get_args[] = {name, fallback};
    // Goes through the object's own `get` method, so this path is not restricted to dicts.
    PY_TRY(L, call_method(losses, "get", get_args));
    // A loss that is not a bool, int or float fails this test before any comparison and gets the
    // same refusal as one out of range.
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
