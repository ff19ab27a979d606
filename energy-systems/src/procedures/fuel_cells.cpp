#include "procedures/fuel_cells.h"

#include <string_view>

#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "py/runtime.h"

namespace {

struct FaradayDef {
  static constexpr const char* name = "FARADAY";
  static PyResult init() { return value_float(96485.33212); }
};
struct MolarMassH2Def {
  static constexpr const char* name = "M_H2";
  static PyResult init() { return value_float(0.00201588); }
};
struct MolarMassO2Def {
  static constexpr const char* name = "M_O2";
  static PyResult init() { return value_float(0.0319988); }
};
struct MolarMassH2ODef {
  static constexpr const char* name = "M_H2O";
  static PyResult init() { return value_float(0.01801528); }
};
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
constexpr double J_PER_KWH = 3600000.0;
constexpr std::int64_t S_PER_H = 3600;

constexpr std::string_view STACK_CELLS_TEXT = "the number of cells must be a whole number from 1 to 100,000";
constexpr std::string_view CELLS_AT_LEAST_ONE_TEXT = "the number of cells must be a whole number >= 1";

// N is an int (a bool too) and 1 <= N, the comparison made only for an int.
PyRes<bool> at_least_one_cell(const Value& N) {
  if (!proc_is_int(N)) return false;
  return value_le(value_int(STACK_CELLS_LEAST), N);
}

// 0 < x <= 1, chained.
PyRes<bool> fraction_admitted(const Value& x) { return proc_between(value_int(0), false, x, value_int(1), true); }

}  // namespace

PyResult faraday_get() { return ModuleConstant<FaradayDef>::get(); }
PyResult m_h2_get() { return ModuleConstant<MolarMassH2Def>::get(); }
PyResult m_o2_get() { return ModuleConstant<MolarMassO2Def>::get(); }
PyResult m_h2o_get() { return ModuleConstant<MolarMassH2ODef>::get(); }
PyResult hhv_h2_get() { return ModuleConstant<HigherHeatingValueDef>::get(); }
PyResult lhv_h2_get() { return ModuleConstant<LowerHeatingValueDef>::get(); }

PyResult energy_stack_electrical_power_compute(Value I, Value N, Value V_cell) {
  const Value positive[] = {I, V_cell};
  PROC_CHECK(proc_require_positive("the current and the cell voltage", positive));
  bool cells_ok = proc_is_int(N);
  if (cells_ok) {
    PY_TRY(in_range, proc_between(value_int(STACK_CELLS_LEAST), true, N, value_int(STACK_CELLS_MOST), true));
    cells_ok = in_range;
  }
  PROC_CHECK(proc_require(cells_ok, STACK_CELLS_TEXT));
  PY_TRY(voltage_ok, value_le(V_cell, value_int(STACK_VOLTAGE_MOST)));
  PROC_CHECK(proc_require(voltage_ok, "the cell voltage must be at most 5 V"));

  PY_TRY(NI, value_mul(N, I));
  PY_TRY(P, value_mul(NI, V_cell));
  PY_TRY(NI_kW, value_mul(N, I));
  PY_TRY(P_again, value_mul(NI_kW, V_cell));
  PY_TRY(P_kW, value_truediv(P_again, value_float(W_PER_KW)));
  PY_TRY(V_stack, value_mul(N, V_cell));
  return proc_round_outputs(proc_dict({{"P", P}, {"P_kW", P_kW}, {"V_stack", V_stack}}));
}

PyResult energy_fuel_cell_stack_compute(Value I, Value N, Value V_cell, Value utilization) {
  const Value positive[] = {I, V_cell};
  PROC_CHECK(proc_require_positive("the current and the cell voltage", positive));
  PY_TRY(cells_ok, at_least_one_cell(N));
  PROC_CHECK(proc_require(cells_ok, CELLS_AT_LEAST_ONE_TEXT));
  PY_TRY(voltage_ok, value_lt(V_cell, value_float(FUEL_CELL_VOLTAGE_BELOW)));
  PROC_CHECK(proc_require(voltage_ok,
                          "a hydrogen fuel cell's voltage must stay below the thermoneutral (LHV) voltage of about 1.25 V"));
  PY_TRY(utilization_ok, fraction_admitted(utilization));
  PROC_CHECK(proc_require(utilization_ok, "the fuel utilization must lie in (0, 1]"));

  // n = (N I) / (2 F), the hydrogen consumed in mol/s; P = (N I) V_cell.
  PY_TRY(NI, value_mul(N, I));
  PY_TRY(F, faraday_get());
  PY_TRY(two_F, value_mul(value_int(ELECTRONS_PER_H2), F));
  PY_TRY(n, value_truediv(NI, two_F));
  PY_TRY(NI_P, value_mul(N, I));
  PY_TRY(P, value_mul(NI_P, V_cell));

  PY_TRY(M_H2, m_h2_get());
  PY_TRY(H2_kg_s, value_mul(n, M_H2));
  PY_TRY(M_H2_g, m_h2_get());
  PY_TRY(H2_g, value_mul(n, M_H2_g));
  PY_TRY(H2_g_h, value_mul(H2_g, value_float(KG_S_TO_G_H)));
  PY_TRY(M_H2_fed, m_h2_get());
  PY_TRY(H2_fed, value_mul(n, M_H2_fed));
  PY_TRY(H2_fed_kg_s, value_truediv(H2_fed, utilization));
  PY_TRY(n_O2, value_truediv(n, value_int(ELECTRONS_PER_H2)));
  PY_TRY(M_O2, m_o2_get());
  PY_TRY(O2_kg_s, value_mul(n_O2, M_O2));
  PY_TRY(M_H2O, m_h2o_get());
  PY_TRY(H2O_kg_s, value_mul(n, M_H2O));
  PY_TRY(LHV, lhv_h2_get());
  PY_TRY(n_LHV, value_mul(n, LHV));
  PY_TRY(efficiency_LHV, value_truediv(P, n_LHV));
  PY_TRY(HHV, hhv_h2_get());
  PY_TRY(n_HHV, value_mul(n, HHV));
  PY_TRY(efficiency_HHV, value_truediv(P, n_HHV));
  PY_TRY(LHV_heat, lhv_h2_get());
  PY_TRY(n_LHV_heat, value_mul(n, LHV_heat));
  PY_TRY(heat_LHV, value_sub(n_LHV_heat, P));
  return proc_round_outputs(proc_dict({{"H2_kg_s", H2_kg_s},
                                       {"H2_g_h", H2_g_h},
                                       {"H2_fed_kg_s", H2_fed_kg_s},
                                       {"O2_kg_s", O2_kg_s},
                                       {"H2O_kg_s", H2O_kg_s},
                                       {"efficiency_LHV", efficiency_LHV},
                                       {"efficiency_HHV", efficiency_HHV},
                                       {"heat_LHV", heat_LHV}}));
}

PyResult energy_electrolyser_compute(Value I, Value N, Value V_cell, Value faradaic) {
  PROC_CHECK(proc_require_positive("the current", std::span<const Value>(&I, 1)));
  PY_TRY(cells_ok, at_least_one_cell(N));
  PROC_CHECK(proc_require(cells_ok, CELLS_AT_LEAST_ONE_TEXT));
  PY_TRY(voltage_ok, proc_between(value_float(ELECTROLYSIS_VOLTAGE_LEAST), true, V_cell,
                                  value_float(ELECTROLYSIS_VOLTAGE_MOST), true));
  PROC_CHECK(proc_require(voltage_ok, "an electrolysis cell operates between the reversible voltage 1.23 V and about 3 V"));
  PY_TRY(faradaic_ok, fraction_admitted(faradaic));
  PROC_CHECK(proc_require(faradaic_ok, "the Faradaic efficiency must lie in (0, 1]"));

  // n = ((eta_F N) I) / (2 F), the hydrogen produced in mol/s; P = (N I) V_cell.
  PY_TRY(fN, value_mul(faradaic, N));
  PY_TRY(fNI, value_mul(fN, I));
  PY_TRY(F, faraday_get());
  PY_TRY(two_F, value_mul(value_int(ELECTRONS_PER_H2), F));
  PY_TRY(n, value_truediv(fNI, two_F));
  PY_TRY(NI, value_mul(N, I));
  PY_TRY(P, value_mul(NI, V_cell));

  PY_TRY(M_H2, m_h2_get());
  PY_TRY(H2_kg_s, value_mul(n, M_H2));
  PY_TRY(M_H2_h, m_h2_get());
  PY_TRY(H2_h, value_mul(n, M_H2_h));
  PY_TRY(H2_kg_h, value_mul(H2_h, value_int(S_PER_H)));
  PY_TRY(n_O2, value_truediv(n, value_int(ELECTRONS_PER_H2)));
  PY_TRY(M_O2, m_o2_get());
  PY_TRY(O2_kg_s, value_mul(n_O2, M_O2));
  PY_TRY(M_H2O, m_h2o_get());
  PY_TRY(H2O_kg_s, value_mul(n, M_H2O));
  // (P / (n M_H2)) / 3600000.0
  PY_TRY(M_H2_e, m_h2_get());
  PY_TRY(mass_rate, value_mul(n, M_H2_e));
  PY_TRY(J_per_kg, value_truediv(P, mass_rate));
  PY_TRY(specific_energy, value_truediv(J_per_kg, value_float(J_PER_KWH)));
  PY_TRY(HHV, hhv_h2_get());
  PY_TRY(n_HHV, value_mul(n, HHV));
  PY_TRY(efficiency_HHV, value_truediv(n_HHV, P));
  PY_TRY(LHV, lhv_h2_get());
  PY_TRY(n_LHV, value_mul(n, LHV));
  PY_TRY(efficiency_LHV, value_truediv(n_LHV, P));
  return proc_round_outputs(proc_dict({{"H2_kg_s", H2_kg_s},
                                       {"H2_kg_h", H2_kg_h},
                                       {"O2_kg_s", O2_kg_s},
                                       {"H2O_kg_s", H2O_kg_s},
                                       {"specific_energy_kWh_per_kg", specific_energy},
                                       {"efficiency_HHV", efficiency_HHV},
                                       {"efficiency_LHV", efficiency_LHV}}));
}
