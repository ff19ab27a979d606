// Hydrogen as a real gas: the Helmholtz-energy equation of state of normal hydrogen (Leachman et
// al., 2009) with its density solver, and the tank and compression capabilities built on it.
#pragma once
#include <cstdint>

#include "procedures/kernel.h"
#include "procedures/shared.h"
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

// The root finder's relative bracket width.
inline constexpr double H2_BRACKET_WIDTH = 4e-16;

// The false-position steps of h2_find_root in either lane (kernel.h): f(x) gives PyRes<Num>; n is
// the limit as the caller has it (a value, converted after the side test, or a machine integer).
// h2_find_root is these steps on the boxed lane with f called as a function value. On the double
// lane, a limit of 0 or less (whose answer is None) hands the call back. A checkpoint in every
// iteration.
template <class L, class F, class Count>
PyRes<LaneNum<L>> h2_find_root_steps(L& l, F&& f, LaneNum<L> lo, LaneNum<L> hi, const Count& n) {
  PY_TRY(flo_first, f(lo));
  PY_TRY(fhi_first, f(hi));
  LaneNum<L> flo = std::move(flo_first), fhi = std::move(fhi_first);
  if (l.eq(flo, l.i(0))) return lo;
  if (l.eq(fhi, l.i(0))) return hi;
  PY_TRY(lo_positive, l.lt(l.i(0), flo));
  PY_TRY(hi_positive, l.lt(l.i(0), fhi));
  PROC_CHECK(proc_require(lo_positive != hi_positive, "no root in the interval"));

  int side = 0;  // -1: the last iteration replaced hi, 1: it replaced lo
  PY_TRY(iterations, l.to_i64(n));
  if (iterations <= 0) return l.none();
  LaneNum<L> x{};
  for (std::int64_t k = 0; k < iterations; ++k) {
    PROC_CHECK(l.checkpoint());
    // x = ((lo fhi) - (hi flo)) / (fhi - flo), the midpoint unless strictly inside the bracket.
    PY_TRY(lo_fhi, l.mul(lo, fhi));
    PY_TRY(hi_flo, l.mul(hi, flo));
    PY_TRY(num, l.sub(lo_fhi, hi_flo));
    PY_TRY(den, l.sub(fhi, flo));
    PY_TRY(false_position, l.div(num, den));
    x = std::move(false_position);
    PY_TRY(low_end, l.min(lo, hi));
    PY_TRY(above, l.lt(low_end, x));
    bool inside = above;
    if (inside) {
      PY_TRY(high_end, l.max(lo, hi));
      PY_TRY(below, l.lt(x, high_end));
      inside = below;
    }
    if (!inside) {
      PY_TRY(sum, l.add(lo, hi));
      PY_TRY(mid, l.mul(l.f(0.5), sum));
      x = std::move(mid);
    }
    PY_TRY(fx, f(x));
    if (l.eq(fx, l.i(0))) return x;
    // abs(hi - lo) <= 4e-16 max(abs(lo), abs(hi)), on the bracket before this update
    PY_TRY(width_signed, l.sub(hi, lo));
    PY_TRY(width, l.abs(width_signed));
    PY_TRY(abs_lo, l.abs(lo));
    PY_TRY(abs_hi, l.abs(hi));
    PY_TRY(larger, l.max(abs_lo, abs_hi));
    PY_TRY(tolerance, l.mul(l.f(H2_BRACKET_WIDTH), larger));
    PY_TRY(narrow, l.le(width, tolerance));
    if (narrow) return x;
    PY_TRY(x_positive, l.lt(l.i(0), fx));
    PY_TRY(fhi_positive, l.lt(l.i(0), fhi));
    if (x_positive == fhi_positive) {
      hi = x;
      fhi = fx;
      if (side == -1) {
        PY_TRY(halved, l.mul(flo, l.f(0.5)));
        flo = std::move(halved);
      }
      side = -1;
    } else {
      lo = x;
      flo = fx;
      if (side == 1) {
        PY_TRY(halved, l.mul(fhi, l.f(0.5)));
        fhi = std::move(halved);
      }
      side = 1;
    }
  }
  return x;
}

// A kernel's call of the root finder with its own closure fn(lane, x): on the boxed lane the
// closure becomes a function value handed to h2_find_root, on the double lane the steps call it
// directly.
template <class F>
PyResult h2_find_root_of(BoxedLane&, F fn, const Value& lo, const Value& hi, std::int64_t n) {
  Value f = value_new_function([fn](std::span<const Value> args) -> PyResult {
    BoxedLane boxed;
    return fn(boxed, args.empty() ? value_none() : args[0]);
  });
  return h2_find_root(f, lo, hi, value_int(n));
}
template <class F>
PyRes<double> h2_find_root_of(DoubleLane& l, F fn, double lo, double hi, std::int64_t n) {
  return h2_find_root_steps(l, [&](double x) { return fn(l, x); }, lo, hi, n);
}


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
