#include "procedures/single_diode.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/module_constant.h"
#include "procedures/pvwatts.h"
#include "procedures/root.h"
#include "procedures/shared.h"
#include "py/runtime.h"

namespace {

// Halvings of every bisection.
constexpr std::int64_t SD_HALVINGS = 400;
// Beyond this diode exponent the residual is taken as -inf (expm1 would overflow past ~709).
constexpr std::int64_t SD_EXPONENT_GUARD = 700;
// The bracket searches double their end until it passes these bounds.
constexpr double SD_LOWER_LIMIT = -1e12;
constexpr double SD_UPPER_LIMIT = 1e9;

constexpr std::string_view NO_CURRENT = "no solution for the current at this voltage";
constexpr std::string_view NO_VOLTAGE = "no solution for the voltage at this current";
constexpr std::string_view NOT_FIRST_QUADRANT = "the maximum power point is not in the first quadrant for these parameters";

Value first_arg(std::span<const Value> args) { return args.empty() ? value_none() : args[0]; }

PyResult call1(const Value& f, const Value& x) { return value_call(f, std::span<const Value>(&x, 1)); }

// IL, I0, Rsh, a > 0 (finite), then Rs >= 0 (finite).
PyStatus pv_check_sd_params(const Value& IL, const Value& I0, const Value& Rs, const Value& Rsh, const Value& a) {
  const Value positive[] = {IL, I0, Rsh, a};
  PROC_CHECK(proc_require_positive("the photocurrent, saturation current, shunt resistance and nNsVth", positive));
  const Value nonnegative[] = {Rs};
  return proc_require_nonnegative("the series resistance", nonnegative);
}

// IL - I0 expm1((V + I Rs)/a) - (V + I Rs)/Rsh - I; -inf once the exponent passes 700.
PyResult pv_sd_residual(const Value& I, const Value& V, const Value& IL, const Value& I0, const Value& Rs,
                        const Value& Rsh, const Value& a) {
  PY_TRY(IRs, value_mul(I, Rs));
  PY_TRY(Vd, value_add(V, IRs));
  PY_TRY(x, value_truediv(Vd, a));
  PY_TRY(too_large, value_lt(value_int(SD_EXPONENT_GUARD), x));
  if (too_large) return value_neg(value_float(std::numeric_limits<double>::infinity()));
  PY_TRY(e, math_call("expm1", x));
  PY_TRY(diode, value_mul(I0, e));
  PY_TRY(after_diode, value_sub(IL, diode));
  PY_TRY(IRs_again, value_mul(I, Rs));
  PY_TRY(Vd_again, value_add(V, IRs_again));
  PY_TRY(shunt, value_truediv(Vd_again, Rsh));
  PY_TRY(after_shunt, value_sub(after_diode, shunt));
  return value_sub(after_shunt, I);
}

// The residual as a function of the current at a fixed voltage.
Value pv_sd_current_fn(const Value& V, const Value& IL, const Value& I0, const Value& Rs, const Value& Rsh,
                       const Value& a) {
  return value_new_function([V, IL, I0, Rs, Rsh, a](std::span<const Value> args) -> PyResult {
    return pv_sd_residual(first_arg(args), V, IL, I0, Rs, Rsh, a);
  });
}

// The residual as a function of the voltage at a fixed current.
Value pv_sd_voltage_fn(const Value& I, const Value& IL, const Value& I0, const Value& Rs, const Value& Rsh,
                       const Value& a) {
  return value_new_function([I, IL, I0, Rs, Rsh, a](std::span<const Value> args) -> PyResult {
    return pv_sd_residual(I, first_arg(args), IL, I0, Rs, Rsh, a);
  });
}

// The lower end of a bracket: from -1.0, doubled while the residual there is below 0; refuses with
// `message` once it is no longer above -1e12.
template <class Residual>
PyResult lower_end(const Residual& residual_at, std::string_view message) {
  Value lo = value_float(-1.0);
  for (;;) {
    PY_TRY(r, residual_at(lo));
    PY_TRY(negative, value_lt(r, value_int(0)));
    if (!negative) return lo;
    PY_TRY(doubled, value_mul(lo, value_int(2)));
    lo = std::move(doubled);
    PY_TRY(in_range, value_lt(value_float(SD_LOWER_LIMIT), lo));
    PROC_CHECK(proc_require(in_range, message));
  }
}

// The current at a voltage: the lower end doubles from -1 A while the residual there is negative;
// the upper end is IL + I0 + 1 A.
PyResult pv_sd_current(const Value& V, const Value& IL, const Value& I0, const Value& Rs, const Value& Rsh,
                       const Value& a) {
  PY_TRY(IL_I0, value_add(IL, I0));
  PY_TRY(hi, value_add(IL_I0, value_float(1.0)));
  PY_TRY(lo, lower_end([&](const Value& x) { return pv_sd_residual(x, V, IL, I0, Rs, Rsh, a); }, NO_CURRENT));
  return proc_find_root(pv_sd_current_fn(V, IL, I0, Rs, Rsh, a), lo, hi, value_int(SD_HALVINGS));
}

// The voltage at a current: the upper end doubles from 1 V while the residual there is positive,
// then the lower end from -1 V while it is negative.
PyResult pv_sd_voltage(const Value& I, const Value& IL, const Value& I0, const Value& Rs, const Value& Rsh,
                       const Value& a) {
  Value hi = value_float(1.0);
  for (;;) {
    PY_TRY(r, pv_sd_residual(I, hi, IL, I0, Rs, Rsh, a));
    PY_TRY(positive, value_lt(value_int(0), r));
    if (!positive) break;
    PY_TRY(doubled, value_mul(hi, value_int(2)));
    hi = std::move(doubled);
    PY_TRY(in_range, value_lt(hi, value_float(SD_UPPER_LIMIT)));
    PROC_CHECK(proc_require(in_range, NO_VOLTAGE));
  }
  PY_TRY(lo, lower_end([&](const Value& x) { return pv_sd_residual(I, x, IL, I0, Rs, Rsh, a); }, NO_VOLTAGE));
  return proc_find_root(pv_sd_voltage_fn(I, IL, I0, Rs, Rsh, a), lo, hi, value_int(SD_HALVINGS));
}

// The terminal current at the diode voltage Vd: (IL - I0 expm1(Vd/a)) - Vd/Rsh.
Value pv_mpp_current_fn(const Value& IL, const Value& I0, const Value& a, const Value& Rsh) {
  return value_new_function([IL, I0, a, Rsh](std::span<const Value> args) -> PyResult {
    const Value Vd = first_arg(args);
    PY_TRY(x, value_truediv(Vd, a));
    PY_TRY(e, math_call("expm1", x));
    PY_TRY(diode, value_mul(I0, e));
    PY_TRY(after_diode, value_sub(IL, diode));
    PY_TRY(shunt, value_truediv(Vd, Rsh));
    return value_sub(after_diode, shunt);
  });
}

// dP/dVd along the curve, P = V I with V = Vd - I Rs:
//   dI = (-I0) exp(Vd/a)/a - 1/Rsh,  dV = 1 - Rs dI,  dP/dVd = I dV + (Vd - I Rs) dI.
Value pv_mpp_condition_fn(const Value& current_fn, const Value& I0, const Value& a, const Value& Rsh,
                          const Value& Rs) {
  return value_new_function([current_fn, I0, a, Rsh, Rs](std::span<const Value> args) -> PyResult {
    const Value Vd = first_arg(args);
    PY_TRY(I, call1(current_fn, Vd));
    PY_TRY(minus_I0, value_neg(I0));
    PY_TRY(x, value_truediv(Vd, a));
    PY_TRY(e, math_call("exp", x));
    PY_TRY(slope, value_mul(minus_I0, e));
    PY_TRY(diode_dI, value_truediv(slope, a));
    PY_TRY(shunt_dI, value_truediv(value_int(1), Rsh));
    PY_TRY(dI, value_sub(diode_dI, shunt_dI));
    PY_TRY(Rs_dI, value_mul(Rs, dI));
    PY_TRY(dV, value_sub(value_int(1), Rs_dI));
    PY_TRY(I_dV, value_mul(I, dV));
    PY_TRY(IRs, value_mul(I, Rs));
    PY_TRY(V, value_sub(Vd, IRs));
    PY_TRY(V_dI, value_mul(V, dI));
    return value_add(I_dV, V_dI);
  });
}

// The routine's name keeps its leading underscore, so it lives in a named namespace.
namespace sd {

// (Isc, Voc, Imp, Vmp) of the five parameters, unchecked.
PyResult _sd_mpp(Value IL, Value I0, Value Rs, Value Rsh, Value a) {
  PY_TRY(Isc, pv_sd_current(value_float(0.0), IL, I0, Rs, Rsh, a));
  PY_TRY(Voc, pv_sd_voltage(value_float(0.0), IL, I0, Rs, Rsh, a));
  Value current_fn = pv_mpp_current_fn(IL, I0, a, Rsh);
  Value condition_fn = pv_mpp_condition_fn(current_fn, I0, a, Rsh, Rs);
  PY_TRY(Vd_star, proc_find_root(condition_fn, value_float(0.0), Voc, value_int(SD_HALVINGS)));
  PY_TRY(Imp, call1(current_fn, Vd_star));
  PY_TRY(ImpRs, value_mul(Imp, Rs));
  PY_TRY(Vmp, value_sub(Vd_star, ImpRs));
  return value_new_tuple({Isc, Voc, Imp, Vmp});
}

}  // namespace sd

// _sd_mpp called with the values of a sequence spread over its five parameters.
PyResult sd_mpp_spread(const Value& args) {
  static constexpr const char* PARAMETERS[] = {"IL", "I0", "Rs", "Rsh", "a"};
  PY_TRY(items, value_iter(args));
  if (items.size() > 5) return type_error("_sd_mpp() takes fewer positional arguments");
  if (items.size() < 5) return type_error(std::string("_sd_mpp() missing argument ") + PARAMETERS[items.size()]);
  return sd::_sd_mpp(items[0], items[1], items[2], items[3], items[4]);
}

// Unpacks the four values of _sd_mpp's tuple.
PyRes<std::vector<Value>> unpack4(const Value& t) {
  PY_TRY(items, value_iter(t));
  if (items.size() != 4) return value_error("unpack");
  return items;
}

// 0 < Vmp, then 0 < Imp.
PyStatus require_first_quadrant(const Value& Imp, const Value& Vmp) {
  PY_TRY(c, proc_all_hold([&] { return value_lt(value_int(0), Vmp); }, [&] { return value_lt(value_int(0), Imp); }));
  return proc_require(c, NOT_FIRST_QUADRANT);
}

// The outputs of a maximum power point: Isc, Voc, Imp, Vmp, Pmp = Imp Vmp, FF = (Imp Vmp)/(Isc Voc).
PyResult mpp_outputs(const Value& Isc, const Value& Voc, const Value& Imp, const Value& Vmp) {
  PY_TRY(Pmp, value_mul(Imp, Vmp));
  PY_TRY(P_again, value_mul(Imp, Vmp));
  PY_TRY(IscVoc, value_mul(Isc, Voc));
  PY_TRY(FF, value_truediv(P_again, IscVoc));
  return proc_round_outputs(proc_dict({{"Isc", Isc}, {"Voc", Voc}, {"Imp", Imp}, {"Vmp", Vmp}, {"Pmp", Pmp}, {"FF", FF}}));
}

struct BoltzmannEvDef {
  static constexpr const char* name = "BOLTZMANN_EV";
  static PyResult init() { return value_float(8.617333262145179e-05); }
};

// The five parameters at the operating conditions, as the tuple (IL, I0, Rs, Rsh, a).
PyResult pv_desoto(Value G, Value T_cell, Value alpha_sc, Value a_ref, Value IL_ref, Value I0_ref, Value Rsh_ref,
                   Value Rs, Value EgRef, Value dEgdT) {
  const Value irradiance[] = {G};
  PROC_CHECK(proc_require_positive("the effective irradiance", irradiance));
  PY_TRY(in_range, proc_all_hold([&] { return value_le(value_int(200), T_cell); },
                                 [&] { return value_le(T_cell, value_int(400)); }));
  PROC_CHECK(proc_require(in_range, "the cell temperature must lie between 200 K and 400 K"));
  const Value reference[] = {a_ref, IL_ref, I0_ref, Rsh_ref, EgRef};
  PROC_CHECK(proc_require_positive("a_ref, IL_ref, I0_ref, Rsh_ref and EgRef", reference));
  const Value series[] = {Rs};
  PROC_CHECK(proc_require_nonnegative("Rs", series));

  PY_TRY(T_ref, value_add(value_int(25), value_float(273.15)));
  PY_TRY(T_C, pv_kelvin_to_celsius(T_cell));
  PY_TRY(T, value_add(T_C, value_float(273.15)));
  // Eg = EgRef (1 + dEgdT (T - T_ref))
  PY_TRY(dT_gap, value_sub(T, T_ref));
  PY_TRY(gap_shift, value_mul(dEgdT, dT_gap));
  PY_TRY(gap_factor, value_add(value_int(1), gap_shift));
  PY_TRY(Eg, value_mul(EgRef, gap_factor));
  // a = a_ref (T / T_ref)
  PY_TRY(ratio_a, value_truediv(T, T_ref));
  PY_TRY(a, value_mul(a_ref, ratio_a));
  // IL = (G / 1000) (IL_ref + alpha_sc (T - T_ref))
  PY_TRY(suns, value_truediv(G, value_int(1000)));
  PY_TRY(dT_IL, value_sub(T, T_ref));
  PY_TRY(IL_shift, value_mul(alpha_sc, dT_IL));
  PY_TRY(IL_T, value_add(IL_ref, IL_shift));
  PY_TRY(IL, value_mul(suns, IL_T));
  // I0 = (I0_ref (T / T_ref)^3) exp(EgRef / (k T_ref) - Eg / (k T))
  PY_TRY(ratio_I0, value_truediv(T, T_ref));
  PY_TRY(cube, value_pow(ratio_I0, value_int(3)));
  PY_TRY(I0_scaled, value_mul(I0_ref, cube));
  PY_TRY(k_ref, boltzmann_ev_get());
  PY_TRY(kT_ref, value_mul(k_ref, T_ref));
  PY_TRY(gap_ref, value_truediv(EgRef, kT_ref));
  PY_TRY(k_T, boltzmann_ev_get());
  PY_TRY(kT, value_mul(k_T, T));
  PY_TRY(gap_T, value_truediv(Eg, kT));
  PY_TRY(exponent, value_sub(gap_ref, gap_T));
  PY_TRY(e, math_call("exp", exponent));
  PY_TRY(I0, value_mul(I0_scaled, e));
  // Rsh = Rsh_ref (1000 / G)
  PY_TRY(inverse_suns, value_truediv(value_int(1000), G));
  PY_TRY(Rsh, value_mul(Rsh_ref, inverse_suns));
  return value_new_tuple({IL, I0, Rs, Rsh, a});
}

}  // namespace

PyResult boltzmann_ev_get() { return ModuleConstant<BoltzmannEvDef>::get(); }

PyResult energy_single_diode_current_compute(Value V, Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth) {
  PROC_CHECK(pv_check_sd_params(IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(I, pv_sd_current(V, IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(P, value_mul(V, I));
  return proc_round_outputs(proc_dict({{"I", I}, {"P", P}}));
}

PyResult energy_single_diode_voltage_compute(Value I, Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth) {
  PROC_CHECK(pv_check_sd_params(IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(V, pv_sd_voltage(I, IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(P, value_mul(V, I));
  return proc_round_outputs(proc_dict({{"V", V}, {"P", P}}));
}

PyResult energy_single_diode_mpp_compute(Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth) {
  PROC_CHECK(pv_check_sd_params(IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(point, sd::_sd_mpp(IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(p, unpack4(point));
  PROC_CHECK(require_first_quadrant(p[2], p[3]));
  return mpp_outputs(p[0], p[1], p[2], p[3]);
}

PyResult energy_desoto_parameters_compute(Value G, Value T_cell, Value alpha_sc, Value a_ref, Value IL_ref,
                                          Value I0_ref, Value Rsh_ref, Value Rs, Value EgRef, Value dEgdT) {
  PY_TRY(translated, pv_desoto(G, T_cell, alpha_sc, a_ref, IL_ref, I0_ref, Rsh_ref, Rs, EgRef, dEgdT));
  PY_TRY(p, value_iter(translated));
  if (p.size() != 5) return value_error("unpack");
  return proc_round_outputs(proc_dict({{"IL", p[0]}, {"I0", p[1]}, {"Rs", p[2]}, {"Rsh", p[3]}, {"nNsVth", p[4]}}));
}

PyResult energy_pv_module_at_conditions_compute(Value G, Value T_cell, Value alpha_sc, Value a_ref, Value IL_ref,
                                                Value I0_ref, Value Rsh_ref, Value Rs, Value EgRef, Value dEgdT) {
  PY_TRY(translated, pv_desoto(G, T_cell, alpha_sc, a_ref, IL_ref, I0_ref, Rsh_ref, Rs, EgRef, dEgdT));
  PY_TRY(point, sd_mpp_spread(translated));
  PY_TRY(p, unpack4(point));
  PROC_CHECK(require_first_quadrant(p[2], p[3]));
  return mpp_outputs(p[0], p[1], p[2], p[3]);
}
