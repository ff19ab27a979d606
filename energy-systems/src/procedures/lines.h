// Transmission lines and per-unit quantities.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "procedures/capability_row.h"
#include "py/value.h"

// Short three-phase line as its series impedance Z = R + jX per phase (no shunt admittance)
// feeding a balanced load P at the receiving-end line voltage Vr with power factor pf:
//   I = P / (sqrt(3) Vr pf) at the angle -acos(pf) (positive when leading),
//   Vs = sqrt(3) |Vr/sqrt(3) + I Z|,  losses = 3 |I|^2 R,  Ps = P + losses,
//   regulation = 100 (Vs - Vr)/Vr,  efficiency = 100 P/Ps.
// Outputs Vs, delta_deg, I, losses, Ps, regulation_pct, efficiency_pct.
PyResult energy_short_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value pf_type);
// Its outputs, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 7> SHORT_LINE_OUTPUTS = {"Vs", "delta_deg", "I", "losses", "Ps",
                                                                     "regulation_pct", "efficiency_pct"};
std::optional<PyStatus> energy_short_line_typed(const TypedArgs& args, std::span<double> outputs);

// Medium line by the nominal-pi model, Z = R + jX and Y = jB:
//   A = D = 1 + ZY/2,  B = Z,  C = Y (1 + ZY/4);
//   Vs_ph = A Vr_ph + B Ir,  Is = C Vr_ph + D Ir,  Ss = 3 Vs_ph conj(Is),
//   regulation = 100 (Vs/|A| - Vr)/Vr,  efficiency = 100 P/Ps (Ps = P without resistance).
// Outputs Vs, delta_deg, Is, Ps, losses, regulation_pct, efficiency_pct, A_mag, A_angle_deg,
// B_mag, B_angle_deg.
PyResult energy_medium_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type);

// Long line with uniformly distributed parameters, Z = R + jX and Y = jB for the whole line:
//   gamma l = sqrt(ZY),  Zc = sqrt(Z/Y)  (both with a real part that is not negative),
//   A = D = cosh(gamma l),  B = Zc sinh(gamma l),  C = sinh(gamma l)/Zc,
// then the two-port solution of the medium line. Outputs those eleven, then Zc_mag,
// Zc_angle_deg, alpha_l (Re gamma l, nepers) and beta_l (Im gamma l, radians).
PyResult energy_long_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type);

// Per-phase constants of a fully transposed three-phase overhead line from its phase spacings
// D_ab, D_bc, D_ca, conductor radius r, frequency f, optional geometric mean radius gmr (default
// r e^(-1/4)), n_bundle subconductors (1 to 4) on a regular polygon of side `spacing`, and an
// optional line voltage V:
//   GMD = (D_ab D_bc D_ca)^(1/3),  L = (mu0 / 2 pi) ln(GMD / GMR_b),  C = 2 pi eps0 / ln(GMD / r_b),
// GMR_b and r_b the bundle's radii from gmr and r (n = 2: sqrt(g d), 3: (g d^2)^(1/3),
// 4: 2^(1/8) (g d^3)^(1/4)). Outputs GMR, L_mH_per_km, C_nF_per_km, X_ohm_per_km, B_uS_per_km,
// Zc = sqrt(L/C) and, when V is given, SIL_MW = V^2 / Zc / 1e6.
PyResult energy_line_parameters_compute(Value D_ab, Value D_bc, Value D_ca, Value r, Value f, Value gmr,
                                        Value n_bundle, Value spacing, Value V);
// Its outputs, in the order of its result dict (SIL_MW only with V).
inline constexpr std::array<std::string_view, 7> LINE_PARAMETERS_OUTPUTS = {
    "GMR", "L_mH_per_km", "C_nF_per_km", "X_ohm_per_km", "B_uS_per_km", "Zc", "SIL_MW"};
// Its typed form (typed_kernel.h) and how many outputs that answers (SIL_MW only with V).
std::optional<PyStatus> energy_line_parameters_typed(const TypedArgs& args, std::span<double> outputs);
std::size_t energy_line_parameters_output_count(const TypedArgs& args);

// The vacuum permeability 1.2566370614359173e-06 H/m and permittivity 8.8541878188e-12 F/m, one
// slot per thread.
PyResult mu0_get();
PyResult eps0_get();

// GMD = (D_ab D_bc D_ca)^(1/3) of three spacings that form a triangle (or a line), and its ratio
// to the arithmetic mean (D_ab + D_bc + D_ca)/3. Outputs GMD, ratio_to_mean.
PyResult energy_geometric_mean_distance_compute(Value D_ab, Value D_bc, Value D_ca);

// Three-phase per-unit base: Z_base = V_base^2 / S_base, I_base = S_base / (sqrt(3) V_base), and
// R + jX ohms in per unit: R_pu = R / Z_base, X_pu = X / Z_base, Z_pu = |R + jX| / Z_base.
PyResult energy_per_unit_impedance_compute(Value R, Value X, Value S_base, Value V_base);

// A per-unit impedance moved from the base (S_old, V_old) to (S_new, V_new):
//   k = (V_old / V_new)^2 (S_new / S_old);  R_pu_new = R_pu k, X_pu_new = X_pu k,
//   Z_pu_new = |R_pu + j X_pu| k.
PyResult energy_per_unit_change_of_base_compute(Value R_pu, Value X_pu, Value S_old, Value V_old, Value S_new,
                                                Value V_new);

// The outputs of energy_geometric_mean_distance, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 2> GEOMETRIC_MEAN_DISTANCE_OUTPUTS = {"GMD", "ratio_to_mean"};
std::optional<PyStatus> energy_geometric_mean_distance_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_per_unit_impedance, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 5> PER_UNIT_IMPEDANCE_OUTPUTS = {
    "Z_base", "I_base", "R_pu", "X_pu", "Z_pu"};
std::optional<PyStatus> energy_per_unit_impedance_typed(const TypedArgs& args, std::span<double> outputs);

// The outputs of energy_per_unit_change_of_base, in the order of its result dict, and its typed form (typed_kernel.h).
inline constexpr std::array<std::string_view, 3> PER_UNIT_CHANGE_OF_BASE_OUTPUTS = {"R_pu_new", "X_pu_new", "Z_pu_new"};
std::optional<PyStatus> energy_per_unit_change_of_base_typed(const TypedArgs& args, std::span<double> outputs);
