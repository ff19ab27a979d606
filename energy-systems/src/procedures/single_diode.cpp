#include "procedures/single_diode.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/pvwatts.h"
#include "procedures/root.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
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

// The five parameters, in their fixed order, as numbers of a lane (kernel.h).
template <class N>
struct SdParams {
  N IL, I0, Rs, Rsh, a;
};

// IL, I0, Rsh, a > 0 (finite), then Rs >= 0 (finite).
template <class L>
PyStatus pv_check_sd_params(L& l, const SdParams<LaneNum<L>>& p) {
  const LaneNum<L> positive[] = {p.IL, p.I0, p.Rsh, p.a};
  PROC_CHECK(l.require_positive("the photocurrent, saturation current, shunt resistance and nNsVth", positive));
  return l.require_nonnegative("the series resistance", p.Rs);
}

// (Isc, Voc, Imp, Vmp).
template <class N>
struct SdPoint {
  N Isc, Voc, Imp, Vmp;
};

// IL - I0 expm1((V + I Rs)/a) - (V + I Rs)/Rsh - I; -inf once the exponent passes 700.
template <class L>
PyRes<LaneNum<L>> pv_sd_residual(L& l, const LaneNum<L>& I, const LaneNum<L>& V, const SdParams<LaneNum<L>>& p) {
  PY_TRY(IRs, l.mul(I, p.Rs));
  PY_TRY(Vd, l.add(V, IRs));
  PY_TRY(x, l.div(Vd, p.a));
  PY_TRY(too_large, l.lt(l.i(SD_EXPONENT_GUARD), x));
  if (too_large) return l.neg(l.f(std::numeric_limits<double>::infinity()));
  PY_TRY(e, l.expm1(x));
  PY_TRY(diode, l.mul(p.I0, e));
  PY_TRY(after_diode, l.sub(p.IL, diode));
  PY_TRY(IRs_again, l.mul(I, p.Rs));
  PY_TRY(Vd_again, l.add(V, IRs_again));
  PY_TRY(shunt, l.div(Vd_again, p.Rsh));
  PY_TRY(after_shunt, l.sub(after_diode, shunt));
  return l.sub(after_shunt, I);
}

// The lower end of a bracket: from -1.0, doubled while the residual there is below 0; refuses with
// `message` once it is no longer above -1e12.
template <class L, class Residual>
PyRes<LaneNum<L>> lower_end(L& l, const Residual& residual_at, std::string_view message) {
  LaneNum<L> lo = l.f(-1.0);
  for (;;) {
    PROC_CHECK(l.checkpoint());
    PY_TRY(r, residual_at(lo));
    PY_TRY(negative, l.lt(r, l.i(0)));
    if (!negative) return lo;
    PY_TRY(doubled, l.mul(lo, l.i(2)));
    lo = std::move(doubled);
    PY_TRY(in_range, l.lt(l.f(SD_LOWER_LIMIT), lo));
    PROC_CHECK(proc_require(in_range, message));
  }
}

// The current at a voltage: the lower end doubles from -1 A while the residual there is negative;
// the upper end is IL + I0 + 1 A. The bisection's function is the residual as a function of the
// current at the fixed voltage.
template <class L>
PyRes<LaneNum<L>> pv_sd_current(L& l, const LaneNum<L>& V, const SdParams<LaneNum<L>>& p) {
  PY_TRY(IL_I0, l.add(p.IL, p.I0));
  PY_TRY(hi, l.add(IL_I0, l.f(1.0)));
  PY_TRY(lo, lower_end(l, [&](const LaneNum<L>& x) { return pv_sd_residual(l, x, V, p); }, NO_CURRENT));
  return proc_find_root_of(
      l, [&V, &p](auto& lane, const auto& x) { return pv_sd_residual(lane, x, V, p); }, lo, hi, SD_HALVINGS);
}

// The voltage at a current: the upper end doubles from 1 V while the residual there is positive,
// then the lower end from -1 V while it is negative. The bisection's function is the residual as a
// function of the voltage at the fixed current.
template <class L>
PyRes<LaneNum<L>> pv_sd_voltage(L& l, const LaneNum<L>& I, const SdParams<LaneNum<L>>& p) {
  LaneNum<L> hi = l.f(1.0);
  for (;;) {
    PROC_CHECK(l.checkpoint());
    PY_TRY(r, pv_sd_residual(l, I, hi, p));
    PY_TRY(positive, l.lt(l.i(0), r));
    if (!positive) break;
    PY_TRY(doubled, l.mul(hi, l.i(2)));
    hi = std::move(doubled);
    PY_TRY(in_range, l.lt(hi, l.f(SD_UPPER_LIMIT)));
    PROC_CHECK(proc_require(in_range, NO_VOLTAGE));
  }
  PY_TRY(lo, lower_end(l, [&](const LaneNum<L>& x) { return pv_sd_residual(l, I, x, p); }, NO_VOLTAGE));
  return proc_find_root_of(
      l, [&I, &p](auto& lane, const auto& x) { return pv_sd_residual(lane, I, x, p); }, lo, hi, SD_HALVINGS);
}

// The terminal current at the diode voltage Vd: (IL - I0 expm1(Vd/a)) - Vd/Rsh.
template <class L>
PyRes<LaneNum<L>> pv_mpp_current(L& l, const LaneNum<L>& Vd, const SdParams<LaneNum<L>>& p) {
  PY_TRY(x, l.div(Vd, p.a));
  PY_TRY(e, l.expm1(x));
  PY_TRY(diode, l.mul(p.I0, e));
  PY_TRY(after_diode, l.sub(p.IL, diode));
  PY_TRY(shunt, l.div(Vd, p.Rsh));
  return l.sub(after_diode, shunt);
}

// dP/dVd along the curve, P = V I with V = Vd - I Rs:
//   dI = (-I0) exp(Vd/a)/a - 1/Rsh,  dV = 1 - Rs dI,  dP/dVd = I dV + (Vd - I Rs) dI.
template <class L>
PyRes<LaneNum<L>> pv_mpp_condition(L& l, const LaneNum<L>& Vd, const SdParams<LaneNum<L>>& p) {
  PY_TRY(I, pv_mpp_current(l, Vd, p));
  PY_TRY(minus_I0, l.neg(p.I0));
  PY_TRY(x, l.div(Vd, p.a));
  PY_TRY(e, l.exp(x));
  PY_TRY(slope, l.mul(minus_I0, e));
  PY_TRY(diode_dI, l.div(slope, p.a));
  PY_TRY(shunt_dI, l.div(l.i(1), p.Rsh));
  PY_TRY(dI, l.sub(diode_dI, shunt_dI));
  PY_TRY(Rs_dI, l.mul(p.Rs, dI));
  PY_TRY(dV, l.sub(l.i(1), Rs_dI));
  PY_TRY(I_dV, l.mul(I, dV));
  PY_TRY(IRs, l.mul(I, p.Rs));
  PY_TRY(V, l.sub(Vd, IRs));
  PY_TRY(V_dI, l.mul(V, dI));
  return l.add(I_dV, V_dI);
}

// (Isc, Voc, Imp, Vmp) of the five parameters, unchecked: the maximum power point by bisection on
// the diode voltage between 0 and Voc, with the condition as the bisection's function.
template <class L>
PyRes<SdPoint<LaneNum<L>>> sd_mpp(L& l, const SdParams<LaneNum<L>>& p) {
  PY_TRY(Isc, pv_sd_current(l, l.f(0.0), p));
  PY_TRY(Voc, pv_sd_voltage(l, l.f(0.0), p));
  PY_TRY(Vd_star, proc_find_root_of(
                      l, [&p](auto& lane, const auto& Vd) { return pv_mpp_condition(lane, Vd, p); }, l.f(0.0), Voc,
                      SD_HALVINGS));
  PY_TRY(Imp, pv_mpp_current(l, Vd_star, p));
  PY_TRY(ImpRs, l.mul(Imp, p.Rs));
  PY_TRY(Vmp, l.sub(Vd_star, ImpRs));
  return SdPoint<LaneNum<L>>{Isc, Voc, Imp, Vmp};
}

PyResult point_tuple(const auto& q) {
  return value_new_tuple({lane_value(q.Isc), lane_value(q.Voc), lane_value(q.Imp), lane_value(q.Vmp)});
}
PyResult params_tuple(const auto& p) {
  return value_new_tuple({lane_value(p.IL), lane_value(p.I0), lane_value(p.Rs), lane_value(p.Rsh), lane_value(p.a)});
}

// The checks and the operating point.
template <class L>
PyRes<LaneNum<L>> checked_current(L& l, const LaneNum<L>& V, const SdParams<LaneNum<L>>& p) {
  PROC_CHECK(pv_check_sd_params(l, p));
  return pv_sd_current(l, V, p);
}
template <class L>
PyRes<LaneNum<L>> checked_voltage(L& l, const LaneNum<L>& I, const SdParams<LaneNum<L>>& p) {
  PROC_CHECK(pv_check_sd_params(l, p));
  return pv_sd_voltage(l, I, p);
}

// The parameters of a kernel's arguments.
template <class N>
SdParams<N> params_of(const N& IL, const N& I0, const N& Rs, const N& Rsh, const N& a) {
  return SdParams<N>{IL, I0, Rs, Rsh, a};
}

// (Isc, Voc, Imp, Vmp) of the five parameters as a tuple, after the checks when `checked`.
PyResult sd_mpp_tuple(const SdParams<Value>& p, bool checked) {
  return lane_either(
      [checked](auto& l, const auto& IL, const auto& I0, const auto& Rs, const auto& Rsh,
                const auto& a) -> PyRes<SdPoint<LaneNum<std::remove_cvref_t<decltype(l)>>>> {
        const auto q = params_of(IL, I0, Rs, Rsh, a);
        if (checked) PROC_CHECK(pv_check_sd_params(l, q));
        return sd_mpp(l, q);
      },
      [](const auto& point) { return point_tuple(point); }, p.IL, p.I0, p.Rs, p.Rsh, p.a);
}

// The routine's name keeps its leading underscore, so it lives in a named namespace.
namespace sd {

// (Isc, Voc, Imp, Vmp) of the five parameters, unchecked, as a tuple.
PyResult _sd_mpp(Value IL, Value I0, Value Rs, Value Rsh, Value a) { return sd_mpp_tuple({IL, I0, Rs, Rsh, a}, false); }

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

// The ten inputs of the De Soto translation, in the capability's order.
template <class N>
struct DesotoInputs {
  N G, T_cell, alpha_sc, a_ref, IL_ref, I0_ref, Rsh_ref, Rs, EgRef, dEgdT;
};

// The checks of the translation, in order: the irradiance, the cell temperature (200 K to 400 K),
// the reference values, the series resistance.
template <class L>
PyStatus desoto_checks(L& l, const DesotoInputs<LaneNum<L>>& in) {
  PROC_CHECK(l.require_positive("the effective irradiance", in.G));
  PY_TRY(warm_enough, l.le(l.i(200), in.T_cell));
  bool in_range = warm_enough;
  if (in_range) {
    PY_TRY(cool_enough, l.le(in.T_cell, l.i(400)));
    in_range = cool_enough;
  }
  PROC_CHECK(proc_require(in_range, "the cell temperature must lie between 200 K and 400 K"));
  const LaneNum<L> reference[] = {in.a_ref, in.IL_ref, in.I0_ref, in.Rsh_ref, in.EgRef};
  PROC_CHECK(l.require_positive("a_ref, IL_ref, I0_ref, Rsh_ref and EgRef", reference));
  return l.require_nonnegative("Rs", in.Rs);
}

// The five parameters at the operating conditions (IL, I0, Rs, Rsh, a), after the checks.
template <class L>
PyRes<SdParams<LaneNum<L>>> desoto_translate(L& l, const DesotoInputs<LaneNum<L>>& in) {
  PY_TRY(T_ref, l.add(l.i(25), l.f(273.15)));
  PY_TRY(T_C, pv_kelvin_to_celsius_in(l, in.T_cell));
  PY_TRY(T, l.add(T_C, l.f(273.15)));
  // Eg = EgRef (1 + dEgdT (T - T_ref))
  PY_TRY(dT_gap, l.sub(T, T_ref));
  PY_TRY(gap_shift, l.mul(in.dEgdT, dT_gap));
  PY_TRY(gap_factor, l.add(l.i(1), gap_shift));
  PY_TRY(Eg, l.mul(in.EgRef, gap_factor));
  // a = a_ref (T / T_ref)
  PY_TRY(ratio_a, l.div(T, T_ref));
  PY_TRY(a, l.mul(in.a_ref, ratio_a));
  // IL = (G / 1000) (IL_ref + alpha_sc (T - T_ref))
  PY_TRY(suns, l.div(in.G, l.i(1000)));
  PY_TRY(dT_IL, l.sub(T, T_ref));
  PY_TRY(IL_shift, l.mul(in.alpha_sc, dT_IL));
  PY_TRY(IL_T, l.add(in.IL_ref, IL_shift));
  PY_TRY(IL, l.mul(suns, IL_T));
  // I0 = (I0_ref (T / T_ref)^3) exp(EgRef / (k T_ref) - Eg / (k T))
  PY_TRY(ratio_I0, l.div(T, T_ref));
  PY_TRY(cube, l.pow(ratio_I0, l.i(3)));
  PY_TRY(I0_scaled, l.mul(in.I0_ref, cube));
  PY_TRY(k_ref, l.number(boltzmann_ev_get()));
  PY_TRY(kT_ref, l.mul(k_ref, T_ref));
  PY_TRY(gap_ref, l.div(in.EgRef, kT_ref));
  PY_TRY(k_T, l.number(boltzmann_ev_get()));
  PY_TRY(kT, l.mul(k_T, T));
  PY_TRY(gap_T, l.div(Eg, kT));
  PY_TRY(exponent, l.sub(gap_ref, gap_T));
  PY_TRY(e, l.exp(exponent));
  PY_TRY(I0, l.mul(I0_scaled, e));
  // Rsh = Rsh_ref (1000 / G)
  PY_TRY(inverse_suns, l.div(l.i(1000), in.G));
  PY_TRY(Rsh, l.mul(in.Rsh_ref, inverse_suns));
  return SdParams<LaneNum<L>>{IL, I0, in.Rs, Rsh, a};
}

// The checks, then the five parameters at the operating conditions.
template <class L>
PyRes<SdParams<LaneNum<L>>> desoto(L& l, const DesotoInputs<LaneNum<L>>& in) {
  PROC_CHECK(desoto_checks(l, in));
  return desoto_translate(l, in);
}

// The kernel of a capability over the ten inputs of the translation, in either lane.
template <class Kernel>
PyResult over_desoto_inputs(const DesotoInputs<Value>& in, const Kernel& kernel, const auto& out) {
  return lane_either(
      [&kernel](auto& l, const auto& G, const auto& T_cell, const auto& alpha_sc, const auto& a_ref,
                const auto& IL_ref, const auto& I0_ref, const auto& Rsh_ref, const auto& Rs, const auto& EgRef,
                const auto& dEgdT) {
        using N = std::remove_cvref_t<decltype(G)>;
        return kernel(l, DesotoInputs<N>{G, T_cell, alpha_sc, a_ref, IL_ref, I0_ref, Rsh_ref, Rs, EgRef, dEgdT});
      },
      out, in.G, in.T_cell, in.alpha_sc, in.a_ref, in.IL_ref, in.I0_ref, in.Rsh_ref, in.Rs, in.EgRef, in.dEgdT);
}

// The five parameters at the operating conditions (IL, I0, Rs, Rsh, a), handed to `out` as the
// lane gives them.
template <class Out>
PyResult pv_desoto(const DesotoInputs<Value>& in, const Out& out) {
  return over_desoto_inputs(in, [](auto& l, const auto& d) { return desoto(l, d); }, out);
}

// The outputs of the translation: "IL", "I0", "Rs", "Rsh", "nNsVth", rounded. From the double
// lane's five floats directly; from the boxed lane's through the tuple (IL, I0, Rs, Rsh, a) and
// its unpacking.
PyResult desoto_outputs(const SdParams<double>& p) {
  thread_local const LaneOutputKeys<5> keys(DESOTO_OUTPUTS);
  return lane_float_outputs(keys, {p.IL, p.I0, p.Rs, p.Rsh, p.a});
}
PyResult desoto_outputs(const SdParams<Value>& params) {
  PY_TRY(translated, params_tuple(params));
  PY_TRY(p, value_iter(translated));
  if (p.size() != 5) return value_error("unpack");
  return proc_round_outputs(proc_dict({{"IL", p[0]}, {"I0", p[1]}, {"Rs", p[2]}, {"Rsh", p[3]}, {"nNsVth", p[4]}}));
}

}  // namespace

PyResult boltzmann_ev_get() { return ModuleConstant<BoltzmannEvDef>::get(); }

PyResult energy_single_diode_current_compute(Value V, Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth) {
  PY_TRY(I, lane_either_number(
                [](auto& l, const auto& Vv, const auto& IL_, const auto& I0_, const auto& Rs_, const auto& Rsh_,
                   const auto& a) { return checked_current(l, Vv, params_of(IL_, I0_, Rs_, Rsh_, a)); },
                V, IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(P, value_mul(V, I));
  return proc_round_outputs(proc_dict({{"I", I}, {"P", P}}));
}

PyResult energy_single_diode_voltage_compute(Value I, Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth) {
  PY_TRY(V, lane_either_number(
                [](auto& l, const auto& Iv, const auto& IL_, const auto& I0_, const auto& Rs_, const auto& Rsh_,
                   const auto& a) { return checked_voltage(l, Iv, params_of(IL_, I0_, Rs_, Rsh_, a)); },
                I, IL, I0, Rs, Rsh, nNsVth));
  PY_TRY(P, value_mul(V, I));
  return proc_round_outputs(proc_dict({{"V", V}, {"P", P}}));
}

PyResult energy_single_diode_mpp_compute(Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth) {
  PY_TRY(point, sd_mpp_tuple({IL, I0, Rs, Rsh, nNsVth}, true));
  PY_TRY(p, unpack4(point));
  PROC_CHECK(require_first_quadrant(p[2], p[3]));
  return mpp_outputs(p[0], p[1], p[2], p[3]);
}

PyResult energy_desoto_parameters_compute(Value G, Value T_cell, Value alpha_sc, Value a_ref, Value IL_ref,
                                          Value I0_ref, Value Rsh_ref, Value Rs, Value EgRef, Value dEgdT) {
  return pv_desoto({G, T_cell, alpha_sc, a_ref, IL_ref, I0_ref, Rsh_ref, Rs, EgRef, dEgdT},
                   [](const auto& p) { return desoto_outputs(p); });
}

std::optional<PyStatus> energy_desoto_parameters_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<10>(args, outputs, [](DoubleLane& l, auto... x) -> PyRes<std::array<double, 5>> {
    PY_TRY(p, desoto(l, DesotoInputs<double>{x...}));
    return std::array<double, 5>{p.IL, p.I0, p.Rs, p.Rsh, p.a};
  });
}

// The translation and the maximum power point on the double lane at once when every input is a
// finite float: the same steps as the boxed lane's translation, tuple and spread call of _sd_mpp.
PyResult energy_pv_module_at_conditions_compute(Value G, Value T_cell, Value alpha_sc, Value a_ref, Value IL_ref,
                                                Value I0_ref, Value Rsh_ref, Value Rs, Value EgRef, Value dEgdT) {
  const DesotoInputs<Value> in{G, T_cell, alpha_sc, a_ref, IL_ref, I0_ref, Rsh_ref, Rs, EgRef, dEgdT};
  PY_TRY(point, over_desoto_inputs(
                    in,
                    [](auto& l, const auto& d) -> PyResult {
                      if constexpr (std::remove_cvref_t<decltype(l)>::doubles) {
                        PY_TRY(p, desoto(l, d));
                        PY_TRY(q, sd_mpp(l, p));
                        return value_new_tuple({value_float(q.Isc), value_float(q.Voc), value_float(q.Imp),
                                                value_float(q.Vmp)});
                      } else {
                        PY_TRY(p, desoto(l, d));
                        PY_TRY(translated, params_tuple(p));
                        return sd_mpp_spread(translated);
                      }
                    },
                    [](const Value& q) -> PyResult { return q; }));
  PY_TRY(p, unpack4(point));
  PROC_CHECK(require_first_quadrant(p[2], p[3]));
  return mpp_outputs(p[0], p[1], p[2], p[3]);
}
