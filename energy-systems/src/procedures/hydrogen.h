// Hydrogen as a real gas: the Helmholtz-energy equation of state of normal hydrogen (Leachman et
// al., 2009) with its density solver, and the tank and compression capabilities built on it.
#pragma once
#include "py/value.h"

// The state range of the equation: 1000.0 <= p <= 150000000.0 Pa (pressure tested first), then
// 200 <= T <= 700 K. None, or a refusal.
PyResult h2_check_state(Value p, Value T);
// The ideal part alpha_0(delta, tau) = ln delta + a1 + a2 tau + 1.5 ln tau
//   + sum_k v_k ln(1 - exp(-u_k tau / T_c)), and d alpha_0 / d tau: a tuple of two floats.
PyResult h2_alpha_ideal(Value delta, Value tau);
// The residual part alpha_r(delta, tau) = sum_{i=1..7} N_i delta^d_i tau^t_i
//   + sum_{i=8,9} N_i delta^d_i tau^t_i exp(-delta^p_i)
//   + sum_{i=10..14} N_i delta^d_i tau^t_i exp(-phi_i (delta - D_i)^2 - beta_i (tau - gamma_i)^2),
// and its derivatives by delta and by tau: a tuple of three floats.
PyResult h2_alpha_residual(Value delta, Value tau);
// Specific entropy and enthalpy at (p, T) from the density of h2_density:
//   s / R = tau (alpha_0,tau + alpha_r,tau) - alpha_0 - alpha_r,
//   h / (R T) = 1 + tau (alpha_0,tau + alpha_r,tau) + delta alpha_r,delta,
// per kilogram: a tuple (s in J/(kg K), h in J/kg).
PyResult h2_properties(Value p, Value T);

// The molar density (mol/m^3) at which p = rho R T (1 + delta alpha_r,delta), searched between a
// thousandth of the ideal-gas density p / (R T) and that density.
PyResult h2_density(Value p, Value T);
// The function rho -> p_eos(rho, T) / p - 1 (a function value capturing T and p).
Value h2_pressure_fn(Value T, Value p);
// A zero of the function value f between lo and hi (either order) by false position with the
// Illinois halving and a midpoint fallback, at most n iterations; stops when f is exactly 0 or the
// bracket is within 4e-16 of its larger end. Refuses "no root in the interval" unless f(lo) and
// f(hi) lie on opposite sides of zero; after n iterations the last iterate (None when n <= 0).
PyResult h2_find_root(const Value& f, Value lo, Value hi, const Value& n);

// Hydrogen in a tank of volume V at (p, T): rho = n M_H2 with n = h2_density(p, T),
//   Z = p / (n R T), mass = rho V, rho_ideal = p M_H2 / (R T), mass_ideal = rho_ideal V,
//   ideal_over_real = rho_ideal / rho, energy_LHV_kWh = (mass / M_H2) LHV / 3.6e6.
PyResult energy_hydrogen_tank_compute(Value V, Value p, Value T);

// Reversible isothermal compression from p1 to p2 at T, the rise of the Gibbs energy
//   g / (R T) = ln delta + alpha_r + delta alpha_r,delta (+ terms of T alone),
//   w = (g(p2) - g(p1)) / M_H2,  w_ideal = R T ln(p2 / p1) / M_H2.
// Outputs w, w_kWh_per_kg, w_ideal, real_over_ideal.
PyResult energy_hydrogen_isothermal_compression_compute(Value p1, Value p2, Value T);

// Reversible adiabatic compression from (p1, T1) to p2: the outlet temperature T2 in
// [T1, 20 T1] where s(p2, T2) = s(p1, T1) (at most 1000 K), and w = h(p2, T2) - h(p1, T1).
// Outputs T2, w, w_kWh_per_kg.
PyResult energy_hydrogen_isentropic_compression_compute(Value p1, Value T1, Value p2);
