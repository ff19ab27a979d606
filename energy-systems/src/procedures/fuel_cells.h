// Fuel-cell and electrolyser stacks, and the physical constants the fuel-cell, electrolyser and
// hydrogen procedures share.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// The shared constants, one slot per thread, each a float (SI units, per mole of the substance):
// the Faraday constant 96485.33212 C/mol, the molar masses of hydrogen 0.00201588, oxygen
// 0.0319988 and water 0.01801528 kg/mol, the higher 285826.0 and lower 241826.0 heating values of
// hydrogen in J/mol. A read never fails; the first read on a thread creates the thread's slot.
PyResult faraday_get();
PyResult m_h2_get();
PyResult m_o2_get();
PyResult m_h2o_get();
PyResult hhv_h2_get();
PyResult lhv_h2_get();

// Electrical power of a stack of N cells in series (1 <= N <= 100000, an int) at the current I
// and the average cell voltage V_cell (0 < V_cell <= 5 V):
//   P = N I V_cell,  P_kW = P / 1000,  V_stack = N V_cell.
// Outputs P, P_kW, V_stack.
PyResult energy_stack_electrical_power_compute(Value I, Value N, Value V_cell);

// A hydrogen fuel-cell stack of N cells at the current I and cell voltage V_cell < 1.25 V, fed
// with the fuel utilization 0 < u <= 1; Faraday's law with two electrons per hydrogen molecule:
//   n = N I / (2 F),  P = N I V_cell,
//   H2 = n M_H2 (consumed), H2_fed = n M_H2 / u, O2 = (n/2) M_O2, H2O = n M_H2O,
//   eta_LHV = P / (n LHV),  eta_HHV = P / (n HHV),  heat = n LHV - P.
// Outputs H2_kg_s, H2_g_h, H2_fed_kg_s, O2_kg_s, H2O_kg_s, efficiency_LHV, efficiency_HHV,
// heat_LHV.
PyResult energy_fuel_cell_stack_compute(Value I, Value N, Value V_cell, Value utilization);

// A water electrolyser of N cells at the current I and cell voltage 1.23 V <= V_cell <= 3 V with
// the Faradaic efficiency 0 < eta_F <= 1:
//   n = eta_F N I / (2 F),  P = N I V_cell,
//   H2 = n M_H2, O2 = (n/2) M_O2, H2O = n M_H2O (consumed),
//   E/m = P / (n M_H2) in kWh/kg,  eta_HHV = n HHV / P,  eta_LHV = n LHV / P.
// Outputs H2_kg_s, H2_kg_h, O2_kg_s, H2O_kg_s, specific_energy_kWh_per_kg, efficiency_HHV,
// efficiency_LHV.
PyResult energy_electrolyser_compute(Value I, Value N, Value V_cell, Value faradaic);

// The outputs of the three stacks, in the order of their result dicts, and their typed forms (typed_kernel.h).
inline constexpr std::array<std::string_view, 3> STACK_POWER_OUTPUTS = {"P", "P_kW", "V_stack"};
inline constexpr std::array<std::string_view, 8> FUEL_CELL_STACK_OUTPUTS = {
    "H2_kg_s", "H2_g_h", "H2_fed_kg_s", "O2_kg_s", "H2O_kg_s", "efficiency_LHV", "efficiency_HHV", "heat_LHV"};
inline constexpr std::array<std::string_view, 7> ELECTROLYSER_OUTPUTS = {
    "H2_kg_s", "H2_kg_h", "O2_kg_s", "H2O_kg_s", "specific_energy_kWh_per_kg", "efficiency_HHV", "efficiency_LHV"};
std::optional<PyStatus> energy_stack_electrical_power_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_fuel_cell_stack_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_electrolyser_typed(const TypedArgs& args, std::span<double> outputs);
