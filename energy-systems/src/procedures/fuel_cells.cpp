/*
 * Works out stack power, the gas and water flows of a hydrogen fuel cell stack, and the yield and
 * energy use of an electrolyser from current, cell count and cell voltage. Each calculation is one
 * template over a lane, so the same operations run on plain doubles or on boxed values. The
 * compute entry points go through cells_either, which tries the double lane and falls back to the
 * boxed one; the typed entry points go through cells_typed, which returns empty when the arguments
 * do not fit. The cell count travels with a flag saying whether it is an integer, because a double
 * cannot carry that.
 */
#include "procedures/fuel_cells.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/runtime.h"

namespace {

// Coulombs per mole of electrons; it turns a current in amperes into a molar rate.
struct FaradayDef {
  static constexpr const char* name = "FARADAY";
  static PyResult init() { return value_float(96485.33212); }
};
// The molar masses are in kg/mol, so a rate in mol/s times one of them is already kg/s.
struct MolarMassH2Def {
  static constexpr const char* name = "M_H2";
  static PyResult init() { return value_float(0.00201588); }
};
struct MolarMassO2Def {
  static constexpr const char* name = "M_O2";
  static PyResult init() { return value_float(0.0319988); }
};
// Equals M_H2 plus half of M_O2 (0.00201588 + 0.0159994), so the water flow balances the hydrogen
// and oxygen flows up to rounding. Changing one of the three masses alone breaks that balance.
struct MolarMassH2ODef {
  static constexpr const char* name = "M_H2O";
  static PyResult init() { return value_float(0.01801528); }
};
// Heating values are in J/mol. This one exceeds LHV_H2 by 44000 J/mol, the heat released when the
// product water condenses.
struct HigherHeatingValueDef {
  static constexpr const char* name = "HHV_H2";
  static PyResult init() { return value_float(285826.0); }
};
struct LowerHeatingValueDef {
  static constexpr const char* name = "LHV_H2";
  static PyResult init() { return value_float(241826.0); }
};

// The stack power's cell-count range, the largest cell voltage it admits (V).
constexpr std::int64_t STACK_CELLS_LEAST = 1, STACK_CELLS_MOST = 100000;
constexpr std::int64_t STACK_VOLTAGE_MOST = 5;
// A fuel cell's voltage stays below the thermoneutral voltage on the lower heating value (V).
constexpr double FUEL_CELL_VOLTAGE_BELOW = 1.25;
// An electrolysis cell's voltage range (V): the reversible voltage up to about 3 V.
constexpr double ELECTROLYSIS_VOLTAGE_LEAST = 1.23, ELECTROLYSIS_VOLTAGE_MOST = 3.0;
// Electrons per hydrogen molecule (also hydrogen molecules per oxygen molecule).
constexpr std::int64_t ELECTRONS_PER_H2 = 2;
constexpr double W_PER_KW = 1000.0;
// kg/s to g/h; joules per kWh; seconds per hour.
constexpr double KG_S_TO_G_H = 3600000.0;
// Same number as KG_S_TO_G_H but a different quantity: 1000 W times 3600 s here, 1000 g times 3600
// s there.
constexpr double J_PER_KWH = 3600000.0;
constexpr std::int64_t S_PER_H = 3600;

constexpr std::string_view STACK_CELLS_TEXT = "the number of cells must be a whole number from 1 to 100,000";
constexpr std::string_view CELLS_AT_LEAST_ONE_TEXT = "the number of cells must be a whole number >= 1";

template <class L>
using Num = LaneNum<L>;
template <class L, std::size_t K>
using Outputs = std::array<Num<L>, K>;

// N is an int (a bool too; `N_is_int`) and 1 <= N, the comparison made only for an int.
template <class L>
PyRes<bool> at_least_one_cell(L& l, const Num<L>& N, bool N_is_int) {
  if (!N_is_int) return false;
  return l.le(l.i(STACK_CELLS_LEAST), N);
}

// 0 < x <= 1, chained.
template <class L>
PyRes<bool> fraction_admitted(L& l, const Num<L>& x) {
  PY_TRY(above, l.lt(l.i(0), x));
  if (!above) return false;
  return l.le(x, l.i(1));
}

// lo <= x <= hi, chained.
template <class L>
PyRes<bool> between(L& l, const Num<L>& lo, const Num<L>& x, const Num<L>& hi) {
  PY_TRY(above, l.le(lo, x));
  if (!above) return false;
  return l.le(x, hi);
}

// Checks run in a fixed order, so the first failing one decides the message. With 100 A, 50 cells
// and 0.7 V the results are 3500 W, 3.5 kW and 35 V.
template <class L>
PyRes<Outputs<L, 3>> stack_power(L& l, const Num<L>& I, const Num<L>& N, bool N_is_int, const Num<L>& V_cell) {
  const Num<L> positive[] = {I, V_cell};
  PROC_CHECK(l.require_positive("the current and the cell voltage", positive));
  // The range is compared only once N is known to be an integer, so 50.0 is refused although its
  // value lies in range.
  bool cells_ok = N_is_int;
  if (cells_ok) {
    PY_TRY(in_range, between(l, l.i(STACK_CELLS_LEAST), N, l.i(STACK_CELLS_MOST)));
    cells_ok = in_range;
  }
  PROC_CHECK(proc_require(cells_ok, STACK_CELLS_TEXT));
  // Needs just the upper bound, since the voltage was already required to be positive.
  PY_TRY(voltage_ok, l.le(V_cell, l.i(STACK_VOLTAGE_MOST)));
  PROC_CHECK(proc_require(voltage_ok, "the cell voltage must be at most 5 V"));

  PY_TRY(NI, l.mul(N, I));
  PY_TRY(P, l.mul(NI, V_cell));
  PY_TRY(NI_kW, l.mul(N, I));
  PY_TRY(P_again, l.mul(NI_kW, V_cell));
  PY_TRY(P_kW, l.div(P_again, l.f(W_PER_KW)));
  PY_TRY(V_stack, l.mul(N, V_cell));
  // The array carries no names, so its order must match STACK_POWER_OUTPUTS.
  return Outputs<L, 3>{P, P_kW, V_stack};
}

// With 100 A, 50 cells, 0.7 V and utilization 0.8, n is 5000 / 192970.66, about 0.0259 mol/s, and
// P is 3500 W.
template <class L>
PyRes<Outputs<L, 8>> fuel_cell_stack(L& l, const Num<L>& I, const Num<L>& N, bool N_is_int, const Num<L>& V_cell,
                                     const Num<L>& utilization) {
  const Num<L> positive[] = {I, V_cell};
  PROC_CHECK(l.require_positive("the current and the cell voltage", positive));
  // Unlike stack_power, no upper limit is set on the cell count here.
  PY_TRY(cells_ok, at_least_one_cell(l, N, N_is_int));
  PROC_CHECK(proc_require(cells_ok, CELLS_AT_LEAST_ONE_TEXT));
  // LHV / (2 F) is about 1.2532 V, so a voltage strictly below 1.25 keeps the LHV efficiency under
  // 1 and the heat positive.
  PY_TRY(voltage_ok, l.lt(V_cell, l.f(FUEL_CELL_VOLTAGE_BELOW)));
  PROC_CHECK(proc_require(voltage_ok,
                          "a hydrogen fuel cell's voltage must stay below the thermoneutral (LHV) voltage of about 1.25 V"));
  PY_TRY(utilization_ok, fraction_admitted(l, utilization));
  PROC_CHECK(proc_require(utilization_ok, "the fuel utilization must lie in (0, 1]"));

  // n = (N I) / (2 F), the hydrogen consumed in mol/s; P = (N I) V_cell.
  PY_TRY(NI, l.mul(N, I));
  PY_TRY(F, l.number(faraday_get()));
  PY_TRY(two_F, l.mul(l.i(ELECTRONS_PER_H2), F));
  PY_TRY(n, l.div(NI, two_F));
  PY_TRY(NI_P, l.mul(N, I));
  PY_TRY(P, l.mul(NI_P, V_cell));

  PY_TRY(M_H2, l.number(m_h2_get()));
  // Hydrogen consumed by the reaction; the larger amount supplied to the stack is H2_fed_kg_s.
  PY_TRY(H2_kg_s, l.mul(n, M_H2));
  PY_TRY(M_H2_g, l.number(m_h2_get()));
  PY_TRY(H2_g, l.mul(n, M_H2_g));
  PY_TRY(H2_g_h, l.mul(H2_g, l.f(KG_S_TO_G_H)));
  PY_TRY(M_H2_fed, l.number(m_h2_get()));
  PY_TRY(H2_fed, l.mul(n, M_H2_fed));
  // A utilization of 0.8 means feeding 1.25 times what is consumed. The earlier (0, 1] check keeps
  // this divisor from being zero.
  PY_TRY(H2_fed_kg_s, l.div(H2_fed, utilization));
  PY_TRY(n_O2, l.div(n, l.i(ELECTRONS_PER_H2)));
  PY_TRY(M_O2, l.number(m_o2_get()));
  PY_TRY(O2_kg_s, l.mul(n_O2, M_O2));
  PY_TRY(M_H2O, l.number(m_h2o_get()));
  PY_TRY(H2O_kg_s, l.mul(n, M_H2O));
  PY_TRY(LHV, l.number(lhv_h2_get()));
  PY_TRY(n_LHV, l.mul(n, LHV));
  PY_TRY(efficiency_LHV, l.div(P, n_LHV));
  PY_TRY(HHV, l.number(hhv_h2_get()));
  PY_TRY(n_HHV, l.mul(n, HHV));
  PY_TRY(efficiency_HHV, l.div(P, n_HHV));
  PY_TRY(LHV_heat, l.number(lhv_h2_get()));
  PY_TRY(n_LHV_heat, l.mul(n, LHV_heat));
  // Energy of the consumed hydrogen not delivered as electricity, with the water leaving as
  // vapour. In the 3500 W example it is about 2766 W.
  PY_TRY(heat_LHV, l.sub(n_LHV_heat, P));
  return Outputs<L, 8>{H2_kg_s, H2_g_h, H2_fed_kg_s, O2_kg_s, H2O_kg_s, efficiency_LHV, efficiency_HHV, heat_LHV};
}

// The reverse of fuel_cell_stack: power is the input, so the efficiencies divide hydrogen energy
// by P.
template <class L>
PyRes<Outputs<L, 7>> electrolyser(L& l, const Num<L>& I, const Num<L>& N, bool N_is_int, const Num<L>& V_cell,
                                  const Num<L>& faradaic) {
  // Only the current needs this check, because the voltage range below starts at 1.23 V.
  PROC_CHECK(l.require_positive("the current", I));
  PY_TRY(cells_ok, at_least_one_cell(l, N, N_is_int));
  PROC_CHECK(proc_require(cells_ok, CELLS_AT_LEAST_ONE_TEXT));
  PY_TRY(voltage_ok, between(l, l.f(ELECTROLYSIS_VOLTAGE_LEAST), V_cell, l.f(ELECTROLYSIS_VOLTAGE_MOST)));
  PROC_CHECK(proc_require(voltage_ok, "an electrolysis cell operates between the reversible voltage 1.23 V and about 3 V"));
  PY_TRY(faradaic_ok, fraction_admitted(l, faradaic));
  PROC_CHECK(proc_require(faradaic_ok, "the Faradaic efficiency must lie in (0, 1]"));

  // n = ((eta_F N) I) / (2 F), the hydrogen produced in mol/s; P = (N I) V_cell.
  PY_TRY(fN, l.mul(faradaic, N));
  PY_TRY(fNI, l.mul(fN, I));
  PY_TRY(F, l.number(faraday_get()));
  PY_TRY(two_F, l.mul(l.i(ELECTRONS_PER_H2), F));
  PY_TRY(n, l.div(fNI, two_F));
  PY_TRY(NI, l.mul(N, I));
  // Power uses the full current, without the Faradaic factor: lost current lowers the hydrogen
  // yield but is still paid for.
  PY_TRY(P, l.mul(NI, V_cell));

  PY_TRY(M_H2, l.number(m_h2_get()));
  PY_TRY(H2_kg_s, l.mul(n, M_H2));
  PY_TRY(M_H2_h, l.number(m_h2_get()));
  PY_TRY(H2_h, l.mul(n, M_H2_h));
  // Kilograms per hour here, while the fuel cell kernel reports grams per hour.
  PY_TRY(H2_kg_h, l.mul(H2_h, l.i(S_PER_H)));
  PY_TRY(n_O2, l.div(n, l.i(ELECTRONS_PER_H2)));
  PY_TRY(M_O2, l.number(m_o2_get()));
  PY_TRY(O2_kg_s, l.mul(n_O2, M_O2));
  PY_TRY(M_H2O, l.number(m_h2o_get()));
  PY_TRY(H2O_kg_s, l.mul(n, M_H2O));
  // (P / (n M_H2)) / 3600000.0
  PY_TRY(M_H2_e, l.number(m_h2_get()));
  PY_TRY(mass_rate, l.mul(n, M_H2_e));
  PY_TRY(J_per_kg, l.div(P, mass_rate));
  // At 1.8 V and a Faradaic efficiency of 1 this is about 47.9 kWh/kg; halving the efficiency
  // doubles it.
  PY_TRY(specific_energy, l.div(J_per_kg, l.f(J_PER_KWH)));
  PY_TRY(HHV, l.number(hhv_h2_get()));
  PY_TRY(n_HHV, l.mul(n, HHV));
  // Can exceed 1: HHV / (2 F) is about 1.481 V, so 1.23 V at full Faradaic efficiency gives about
  // 1.2, the difference being heat taken up.
  PY_TRY(efficiency_HHV, l.div(n_HHV, P));
  PY_TRY(LHV, l.number(lhv_h2_get()));
  PY_TRY(n_LHV, l.mul(n, LHV));
  PY_TRY(efficiency_LHV, l.div(n_LHV, P));
  return Outputs<L, 7>{H2_kg_s, H2_kg_h, O2_kg_s, H2O_kg_s, specific_energy, efficiency_HHV, efficiency_LHV};
}

// The cell count N on the double lane: an int of at most 2^53 in size (which every product with a
// float meets as this exact double); a bool or any other value stays on the boxed lane.
std::optional<double> cells_for_lane(const Value& N) {
  // Beyond 2^53 a double skips integers: 2^53 + 1 would round to 2^53.
  constexpr std::int64_t EXACT = std::int64_t{1} << 53;
  if (!N.is(ValueKind::SmallInt) || N.as_int() < -EXACT || N.as_int() > EXACT) return std::nullopt;
  return static_cast<double>(N.as_int());
}

// kernel(lane, I, N, N_is_int, rest...) on the double lane when N is such an int and every other
// input a finite float (and where it does not hand back), else on the boxed lane; the outputs dict
// under `keys` from its result.
template <std::size_t K, class Kernel, class... Rest>
PyResult cells_either(const LaneOutputKeys<K>& keys, const Kernel& kernel, const Value& I, const Value& N,
                      const Rest&... rest) {
  const std::optional<double> cells = cells_for_lane(N);
  // These tests must precede the kernel call, which reads every input with as_float and
  // dereferences cells.
  if (cells && lane_float(I) && (lane_float(rest).has_value() && ...)) {
    // An empty result means the lane handed back, and the kernel then runs again from the start on
    // the boxed lane. A result holding an error is final and is returned without a retry.
    if (auto r = lane_run([&](DoubleLane& l) { return kernel(l, I.as_float(), *cells, true, rest.as_float()...); })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  // Receives the original values, so an integer too large for the double lane, or a bool, is still
  // handled here.
  PY_TRY(v, kernel(l, I, N, proc_is_int(N), rest...));
  return lane_rounded_outputs(keys, v);
}

// The typed form over the same kernel: I at position 0, the int N at 1, the numbers at 2 .. 1 + R.
template <std::size_t R, class Kernel>
std::optional<PyStatus> cells_typed(const TypedArgs& args, std::span<double> outputs, const Kernel& kernel) {
  const std::optional<double> I = args.number(0);
  const std::optional<TypedReal> N = args.real(1);
  // An N passed as a real is declined with an empty result, not an error, leaving the answer to
  // the caller.
  if (!I || !N || !N->is_int) return std::nullopt;
  std::array<double, R> rest{};
  for (std::size_t k = 0; k < R; ++k) {
    const std::optional<double> x = args.number(2 + k);
    if (!x) return std::nullopt;
    rest[k] = *x;
  }
  auto r = lane_run([&](DoubleLane& l) {
    // Spreads the array into separate kernel arguments, in position order.
    return std::apply([&](auto... x) { return kernel(l, *I, N->x, true, x...); }, rest);
  });
  return typed_answer(r, outputs);
}

}  // namespace

// The kernels call these getters again at each use and unwrap the result through l.number, so a
// failed read ends the calculation with its error.
PyResult faraday_get() { return ModuleConstant<FaradayDef>::get(); }
PyResult m_h2_get() { return ModuleConstant<MolarMassH2Def>::get(); }
PyResult m_o2_get() { return ModuleConstant<MolarMassO2Def>::get(); }
PyResult m_h2o_get() { return ModuleConstant<MolarMassH2ODef>::get(); }
PyResult hhv_h2_get() { return ModuleConstant<HigherHeatingValueDef>::get(); }
PyResult lhv_h2_get() { return ModuleConstant<LowerHeatingValueDef>::get(); }

PyResult energy_stack_electrical_power_compute(Value I, Value N, Value V_cell) {
  // Built on a thread's first call and reused by its later ones.
  thread_local const LaneOutputKeys<3> keys(STACK_POWER_OUTPUTS);
  // The generic lambda lets one kernel argument serve both lanes, as a function template cannot be
  // passed by itself.
  return cells_either(keys, [](auto& l, const auto&... a) { return stack_power(l, a...); }, I, N, V_cell);
}

PyResult energy_fuel_cell_stack_compute(Value I, Value N, Value V_cell, Value utilization) {
  thread_local const LaneOutputKeys<8> keys(FUEL_CELL_STACK_OUTPUTS);
  return cells_either(keys, [](auto& l, const auto&... a) { return fuel_cell_stack(l, a...); }, I, N, V_cell,
                      utilization);
}

PyResult energy_electrolyser_compute(Value I, Value N, Value V_cell, Value faradaic) {
  thread_local const LaneOutputKeys<7> keys(ELECTROLYSER_OUTPUTS);
  return cells_either(keys, [](auto& l, const auto&... a) { return electrolyser(l, a...); }, I, N, V_cell, faradaic);
}

std::optional<PyStatus> energy_stack_electrical_power_typed(const TypedArgs& args, std::span<double> outputs) {
  return cells_typed<1>(args, outputs, [](DoubleLane& l, auto... a) { return stack_power(l, a...); });
}

std::optional<PyStatus> energy_fuel_cell_stack_typed(const TypedArgs& args, std::span<double> outputs) {
  return cells_typed<2>(args, outputs, [](DoubleLane& l, auto... a) { return fuel_cell_stack(l, a...); });
}

std::optional<PyStatus> energy_electrolyser_typed(const TypedArgs& args, std::span<double> outputs) {
  return cells_typed<2>(args, outputs, [](DoubleLane& l, auto... a) { return electrolyser(l, a...); });
}
