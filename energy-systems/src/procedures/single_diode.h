// The single-diode model of a photovoltaic module: the operating point at a voltage or a current,
// the maximum power point, and the De Soto translation of the five parameters to an irradiance
// and a cell temperature.
//
// The five parameters: IL (photocurrent, A), I0 (diode saturation current, A), Rs (series
// resistance, ohm), Rsh (shunt resistance, ohm) and nNsVth = a (modified ideality factor
// n Ns k T/q, V), with IL, I0, Rsh, a > 0 and Rs >= 0. The operating points solve
//   I = IL - I0 [exp((V + I Rs)/a) - 1] - (V + I Rs)/Rsh
// implicitly, by bisection inside a bracket found by doubling.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// The terminal current I at the terminal voltage V. Outputs I, P = V I.
PyResult energy_single_diode_current_compute(Value V, Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth);

// The terminal voltage V at the terminal current I (I = 0: the open-circuit voltage).
// Outputs V, P = V I.
PyResult energy_single_diode_voltage_compute(Value I, Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth);

// Short-circuit current Isc = I(V = 0), open-circuit voltage Voc = V(I = 0), and the maximum power
// point where dP/dVd = 0 along the curve parametrised by the diode voltage Vd = V + I Rs:
//   I(Vd) = IL - I0 (exp(Vd/a) - 1) - Vd/Rsh,  V = Vd - I Rs,  FF = Imp Vmp / (Isc Voc).
// Outputs Isc, Voc, Imp, Vmp, Pmp, FF.
PyResult energy_single_diode_mpp_compute(Value IL, Value I0, Value Rs, Value Rsh, Value nNsVth);

// De Soto (2006): the five parameters at the effective irradiance G (W/m^2) and the cell
// temperature T (K) from their values at 1000 W/m^2 and T_ref = 25 degC:
//   a = a_ref T/T_ref,  IL = (G/1000)(IL_ref + alpha_sc (T - T_ref)),
//   I0 = I0_ref (T/T_ref)^3 exp(EgRef/(k T_ref) - Eg/(k T)),  Eg = EgRef (1 + dEgdT (T - T_ref)),
//   Rsh = Rsh_ref 1000/G,  Rs unchanged  (k in eV/K).
// Outputs IL, I0, Rs, Rsh, nNsVth.
PyResult energy_desoto_parameters_compute(Value G, Value T_cell, Value alpha_sc, Value a_ref, Value IL_ref,
                                          Value I0_ref, Value Rsh_ref, Value Rs, Value EgRef, Value dEgdT);
// Its outputs in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 5> DESOTO_OUTPUTS = {"IL", "I0", "Rs", "Rsh", "nNsVth"};
std::optional<PyStatus> energy_desoto_parameters_typed(const TypedArgs& args, std::span<double> outputs);

// A module's maximum power point at an irradiance and a cell temperature: the De Soto parameters,
// then Isc, Voc and the maximum power point of the single-diode equation, FF = Pmp/(Isc Voc).
// Outputs Isc, Voc, Imp, Vmp, Pmp, FF.
PyResult energy_pv_module_at_conditions_compute(Value G, Value T_cell, Value alpha_sc, Value a_ref, Value IL_ref,
                                                Value I0_ref, Value Rsh_ref, Value Rs, Value EgRef, Value dEgdT);

// The Boltzmann constant in eV/K (1.380649e-23 / 1.602176634e-19), one slot per thread.
PyResult boltzmann_ev_get();
