// Short-circuit faults.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// A balanced three-phase fault at bus fault_bus of a reactance network in per unit: branches
// "i-j x" between numbered nodes, node 0 the reference behind every source. The faulted bus's
// column z of Z_bus solves Y_bus z = e_f; with the prefault voltage Vf everywhere and the fault
// reactance Xf:
//   I_f = Vf / (Z_ff + jXf),  V_i = |Vf - Z_if I_f|,  X_th = Im Z_ff,
// and, when both bases are given, If_A = |I_f| S_base / (sqrt(3) V_base).
// Outputs If, X_th, V (buses 1..n) and If_A.
PyResult energy_symmetrical_fault_compute(Value network, Value fault_bus, Value Vf, Value Xf, Value S_base,
                                          Value V_base);

// Unsymmetrical faults by symmetrical components from the sequence reactances X1, X2, X0 at the
// fault, the fault impedance Zf = Rf + jXf and the prefault voltage Vf (per unit):
//   single line-to-ground (phase a): I1 = I2 = I0 = Vf / (Z1 + Z2 + Z0 + 3 Zf);
//   line-to-line (b to c): I1 = -I2 = Vf / (Z1 + Z2 + Zf), I0 = 0;
//   double line-to-ground (b and c): I1 = Vf / (Z1 + Z2 || (Z0 + 3 Zf)),
//     I2 = -I1 (Z0 + 3 Zf) / (Z2 + Z0 + 3 Zf), I0 = -I1 Z2 / (Z2 + Z0 + 3 Zf);
// V1 = Vf - Z1 I1, V2 = -Z2 I2, V0 = -Z0 I0, phases by the operator a. Outputs the magnitudes
// Ia, Ib, Ic, In = |3 I0|, I1, I2, I0, Va, Vb, Vc, rounding noise set to 0.
PyResult energy_slg_fault_compute(Value X1, Value X2, Value X0, Value Rf, Value Xf, Value Vf);
PyResult energy_ll_fault_compute(Value X1, Value X2, Value X0, Value Rf, Value Xf, Value Vf);
PyResult energy_dlg_fault_compute(Value X1, Value X2, Value X0, Value Rf, Value Xf, Value Vf);
// Their outputs, in the order of their result dicts, and their typed forms (typed_kernel.h).
inline constexpr std::array<std::string_view, 10> UNSYMMETRICAL_FAULT_OUTPUTS = {"Ia", "Ib", "Ic", "In", "I1",
                                                                               "I2", "I0", "Va", "Vb", "Vc"};
std::optional<PyStatus> energy_slg_fault_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_ll_fault_typed(const TypedArgs& args, std::span<double> outputs);
std::optional<PyStatus> energy_dlg_fault_typed(const TypedArgs& args, std::span<double> outputs);

// The operator a = exp(j 2 pi / 3) as double cos and sin give it, -0.4999999999999998 +
// 0.8660254037844387j, one slot per thread.
PyResult op_a_get();
