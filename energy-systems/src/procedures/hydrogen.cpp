#include "procedures/hydrogen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "procedures/fuel_cells.h"
#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "py/arith.h"
#include "py/runtime.h"

namespace {

// Coefficients of the equation of state of normal hydrogen (Leachman et al. 2009), in this
// program's form: the Gaussian widths phi and beta as positive magnitudes (subtracted by the
// formula), the Planck-Einstein terms as characteristic temperatures u_k in kelvin.
struct Coefficient {
  double x;
  bool integer = false;  // stored as an int
};

constexpr double H2_IDEAL_V_TABLE[] = {1.616, -0.4117, -0.792, 0.758, 1.217};
constexpr std::int64_t H2_IDEAL_U_TABLE[] = {531, 751, 1989, 2484, 6859};

// Terms 1 to 9 of alpha_r.
constexpr double H2_RES_N_TABLE[] = {-6.93643, 0.01, 2.1101, 4.52059, 0.732564, -1.34086, 0.130985, -0.777414, 0.351944};
constexpr Coefficient H2_RES_T_TABLE[] = {{0.6844}, {1, true}, {0.989}, {0.489}, {0.803},
                                          {1.1444}, {1.409},   {1.754}, {1.311}};
constexpr std::int64_t H2_RES_D_TABLE[] = {1, 4, 1, 1, 2, 2, 3, 1, 3};
constexpr std::int64_t H2_RES_P_TABLE[] = {0, 0, 0, 0, 0, 0, 0, 1, 1};

// Terms 10 to 14 of alpha_r, the Gaussian terms.
constexpr double H2_GAUSS_N_TABLE[] = {-0.0211716, 0.0226312, 0.032187, -0.0231752, 0.0557346};
constexpr double H2_GAUSS_T_TABLE[] = {4.187, 5.646, 0.791, 7.249, 2.986};
constexpr std::int64_t H2_GAUSS_D_TABLE[] = {2, 1, 3, 1, 1};
constexpr double H2_GAUSS_PHI_TABLE[] = {1.685, 0.489, 0.103, 2.506, 1.607};
constexpr double H2_GAUSS_DD_TABLE[] = {1.506, 0.156, 1.736, 0.67, 1.662};
constexpr double H2_GAUSS_BETA_TABLE[] = {0.171, 0.2245, 0.1304, 0.2785, 0.3967};
constexpr double H2_GAUSS_GAMMA_TABLE[] = {0.7164, 1.3444, 1.4517, 0.7204, 1.5445};

PyResult float_list(std::span<const double> xs) {
  std::vector<Value> items;
  for (double x : xs) items.push_back(value_float(x));
  return value_new_list(std::move(items));
}

PyResult int_list(std::span<const std::int64_t> xs) {
  std::vector<Value> items;
  for (std::int64_t x : xs) items.push_back(value_int(x));
  return value_new_list(std::move(items));
}

PyResult coefficient_list(std::span<const Coefficient> xs) {
  std::vector<Value> items;
  for (const Coefficient& c : xs) items.push_back(c.integer ? value_int(static_cast<std::int64_t>(c.x)) : value_float(c.x));
  return value_new_list(std::move(items));
}

// A per-thread constant `NAME` read by `getter()`.
#define H2_CONSTANT(getter, NAME, made)                       \
  struct getter##_def {                                      \
    static constexpr const char* name = NAME;                \
    static PyResult init() { return made; }                  \
  };                                                         \
  PyResult getter() { return ModuleConstant<getter##_def>::get(); }

H2_CONSTANT(rho_c_h2_get, "RHO_C_H2", value_float(15508.0))
H2_CONSTANT(t_c_h2_get, "T_C_H2", value_float(33.145))
H2_CONSTANT(r_h2_get, "R_H2", value_float(8.314472))
H2_CONSTANT(h2_ideal_a1_get, "H2_IDEAL_A1", value_float(-1.4579856475))
H2_CONSTANT(h2_ideal_a2_get, "H2_IDEAL_A2", value_float(1.888076782))
H2_CONSTANT(h2_ideal_c_get, "H2_IDEAL_C", value_float(1.5))
H2_CONSTANT(h2_ideal_v_get, "H2_IDEAL_V", float_list(H2_IDEAL_V_TABLE))
H2_CONSTANT(h2_ideal_u_get, "H2_IDEAL_U", int_list(H2_IDEAL_U_TABLE))
H2_CONSTANT(h2_res_n_get, "H2_RES_N", float_list(H2_RES_N_TABLE))
H2_CONSTANT(h2_res_t_get, "H2_RES_T", coefficient_list(H2_RES_T_TABLE))
H2_CONSTANT(h2_res_d_get, "H2_RES_D", int_list(H2_RES_D_TABLE))
H2_CONSTANT(h2_res_p_get, "H2_RES_P", int_list(H2_RES_P_TABLE))
H2_CONSTANT(h2_gauss_n_get, "H2_GAUSS_N", float_list(H2_GAUSS_N_TABLE))
H2_CONSTANT(h2_gauss_t_get, "H2_GAUSS_T", float_list(H2_GAUSS_T_TABLE))
H2_CONSTANT(h2_gauss_d_get, "H2_GAUSS_D", int_list(H2_GAUSS_D_TABLE))
H2_CONSTANT(h2_gauss_phi_get, "H2_GAUSS_PHI", float_list(H2_GAUSS_PHI_TABLE))
H2_CONSTANT(h2_gauss_dd_get, "H2_GAUSS_DD", float_list(H2_GAUSS_DD_TABLE))
H2_CONSTANT(h2_gauss_beta_get, "H2_GAUSS_BETA", float_list(H2_GAUSS_BETA_TABLE))
H2_CONSTANT(h2_gauss_gamma_get, "H2_GAUSS_GAMMA", float_list(H2_GAUSS_GAMMA_TABLE))

#undef H2_CONSTANT

// The state range (Pa, K).
constexpr double H2_PRESSURE_LEAST = 1000.0, H2_PRESSURE_MOST = 150000000.0;
constexpr std::int64_t H2_TEMPERATURE_LEAST = 200, H2_TEMPERATURE_MOST = 700;
// The density search starts a thousandth below the ideal-gas density; every search's iterations.
constexpr double H2_DENSITY_LOWER_FRACTION = 0.001;
constexpr std::int64_t H2_SEARCH_ITERATIONS = 200;
// The outlet-temperature search runs from T1 to 20 T1; the equation holds up to 1000 K.
constexpr std::int64_t H2_OUTLET_BRACKET_FACTOR = 20, H2_OUTLET_TEMPERATURE_MOST = 1000;
constexpr double J_PER_KWH = 3600000.0;

constexpr std::string_view FINAL_ABOVE_INITIAL = "the final pressure must exceed the initial pressure";

Value first_arg(std::span<const Value> args) { return args.empty() ? value_none() : args[0]; }

PyResult call1(const Value& f, const Value& x) { return value_call(f, std::span<const Value>(&x, 1)); }

// The n items of a tuple result (its unpacking).
PyRes<std::vector<Value>> unpack(const Value& v, std::size_t n) {
  PY_TRY(items, value_iter(v));
  if (items.size() != n) return value_error("unpack");
  return items;
}

// The element lists of zip(lists...): each list's items, walked up to the shortest.
struct Columns {
  std::vector<Value> lists;
  std::size_t rows = 0;
  const Value& at(std::size_t column, std::size_t row) const { return lists[column].list().items[row]; }
};

template <class... Getters>
PyRes<Columns> zipped(Getters... getters) {
  Columns c;
  bool first = true;
  for (PyResult (*get)() : {getters...}) {
    PY_TRY(list, get());
    const std::size_t n = list.list().items.size();
    c.rows = first ? n : std::min(c.rows, n);
    first = false;
    c.lists.push_back(std::move(list));
  }
  return c;
}

// The coefficient tables as the double lane reads them, straight from the tables the per-thread
// lists are made of (the lists are never changed, so these are their numbers).
template <std::size_t N>
constexpr std::array<double, N> as_doubles(const std::int64_t (&xs)[N]) {
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<double>(xs[i]);
  return out;
}
template <std::size_t N>
constexpr std::array<double, N> as_doubles(const Coefficient (&xs)[N]) {
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = xs[i].x;
  return out;
}
constexpr auto H2_IDEAL_U_DOUBLES = as_doubles(H2_IDEAL_U_TABLE);
constexpr auto H2_RES_T_DOUBLES = as_doubles(H2_RES_T_TABLE);
constexpr auto H2_RES_D_DOUBLES = as_doubles(H2_RES_D_TABLE);
constexpr auto H2_RES_P_DOUBLES = as_doubles(H2_RES_P_TABLE);
constexpr auto H2_GAUSS_D_DOUBLES = as_doubles(H2_GAUSS_D_TABLE);

// Columns of doubles, zipped like the lists: as long as the shortest.
struct DoubleColumns {
  std::array<std::span<const double>, 7> lists;
  std::size_t rows = 0;
  double at(std::size_t column, std::size_t row) const { return lists[column][row]; }
};
DoubleColumns zipped_doubles(std::initializer_list<std::span<const double>> lists) {
  DoubleColumns c;
  c.rows = lists.begin()->size();
  std::size_t k = 0;
  for (std::span<const double> l : lists) {
    c.lists[k++] = l;
    c.rows = std::min(c.rows, l.size());
  }
  return c;
}

// The terms of each part of the equation, as each lane reads them.
PyRes<Columns> ideal_terms(BoxedLane&) { return zipped(h2_ideal_v_get, h2_ideal_u_get); }
PyRes<Columns> power_terms(BoxedLane&) { return zipped(h2_res_n_get, h2_res_t_get, h2_res_d_get, h2_res_p_get); }
PyRes<Columns> gauss_terms(BoxedLane&) {
  return zipped(h2_gauss_n_get, h2_gauss_t_get, h2_gauss_d_get, h2_gauss_phi_get, h2_gauss_dd_get, h2_gauss_beta_get,
                h2_gauss_gamma_get);
}
PyRes<DoubleColumns> ideal_terms(DoubleLane&) { return zipped_doubles({H2_IDEAL_V_TABLE, H2_IDEAL_U_DOUBLES}); }
PyRes<DoubleColumns> power_terms(DoubleLane&) {
  return zipped_doubles({H2_RES_N_TABLE, H2_RES_T_DOUBLES, H2_RES_D_DOUBLES, H2_RES_P_DOUBLES});
}
PyRes<DoubleColumns> gauss_terms(DoubleLane&) {
  return zipped_doubles({H2_GAUSS_N_TABLE, H2_GAUSS_T_TABLE, H2_GAUSS_D_DOUBLES, H2_GAUSS_PHI_TABLE, H2_GAUSS_DD_TABLE,
                         H2_GAUSS_BETA_TABLE, H2_GAUSS_GAMMA_TABLE});
}

template <class N>
struct IdealParts {
  N a, a_tau;
};
template <class N>
struct ResidualParts {
  N a, a_delta, a_tau;
};
// (s, h) per kilogram.
template <class N>
struct EntropyEnthalpy {
  N s, h;
};

// The ideal part and its tau derivative:
//   a = ((ln delta + a1) + a2 tau) + c ln tau + sum_k v_k ln(1 - exp(-(u_k tau) / T_c)),
//   a_tau = (a2 + c / tau) + sum_k (v_k (u_k / T_c)) / (exp((u_k tau) / T_c) - 1).
template <class L>
PyRes<IdealParts<LaneNum<L>>> alpha_ideal(L& l, const LaneNum<L>& delta, const LaneNum<L>& tau) {
  PY_TRY(ln_delta, l.log(delta));
  PY_TRY(a1, l.number(h2_ideal_a1_get()));
  PY_TRY(s1, l.add(ln_delta, a1));
  PY_TRY(a2, l.number(h2_ideal_a2_get()));
  PY_TRY(a2_tau, l.mul(a2, tau));
  PY_TRY(s2, l.add(s1, a2_tau));
  PY_TRY(c, l.number(h2_ideal_c_get()));
  PY_TRY(ln_tau, l.log(tau));
  PY_TRY(c_ln_tau, l.mul(c, ln_tau));
  PY_TRY(a_start, l.add(s2, c_ln_tau));
  LaneNum<L> a = std::move(a_start);
  PY_TRY(a2_again, l.number(h2_ideal_a2_get()));
  PY_TRY(c_again, l.number(h2_ideal_c_get()));
  PY_TRY(c_over_tau, l.div(c_again, tau));
  PY_TRY(a_tau_start, l.add(a2_again, c_over_tau));
  LaneNum<L> a_tau = std::move(a_tau_start);

  PY_TRY(cols, ideal_terms(l));
  for (std::size_t k = 0; k < cols.rows; ++k) {
    PY_TRY(v, l.number(cols.at(0, k)));
    PY_TRY(u, l.number(cols.at(1, k)));
    PY_TRY(u_tau, l.mul(u, tau));
    PY_TRY(T_c, l.number(t_c_h2_get()));
    PY_TRY(x, l.div(u_tau, T_c));
    PY_TRY(minus_x, l.neg(x));
    PY_TRY(e_minus, l.exp(minus_x));
    PY_TRY(one_minus, l.sub(l.i(1), e_minus));
    PY_TRY(ln_term, l.log(one_minus));
    PY_TRY(v_ln, l.mul(v, ln_term));
    PY_TRY(a_next, l.add(a, v_ln));
    a = std::move(a_next);
    PY_TRY(T_c_again, l.number(t_c_h2_get()));
    PY_TRY(u_over, l.div(u, T_c_again));
    PY_TRY(v_u, l.mul(v, u_over));
    PY_TRY(e_plus, l.exp(x));
    PY_TRY(e_minus_one, l.sub(e_plus, l.i(1)));
    PY_TRY(d_tau, l.div(v_u, e_minus_one));
    PY_TRY(a_tau_next, l.add(a_tau, d_tau));
    a_tau = std::move(a_tau_next);
  }
  return IdealParts<LaneNum<L>>{a, a_tau};
}

// The powers of tau a residual pass takes on the double lane: tau^t of each term and
// (tau - gamma)^2 of each Gaussian term. A density search passes the same tau at every density it
// tries, and the library's pow of the same two floats gives the same float, so the thread keeps
// those of the last tau whose pass went through (pow is no budgeted operation: nothing is
// counted differently).
struct TauPowers {
  static constexpr std::size_t POWER = std::size(H2_RES_N_TABLE), GAUSS = std::size(H2_GAUSS_N_TABLE);
  std::uint64_t tau = 0;
  bool known = false;
  std::array<double, POWER + GAUSS> tau_t{};
  std::array<double, GAUSS> tau_gamma2{};
};

// pow(x, y), or on the double lane the value kept in `slot` when `kept` says it holds it, the
// value computed being put there otherwise.
template <class L>
PyRes<LaneNum<L>> kept_pow(L& l, bool kept, double& slot, const LaneNum<L>& x, const LaneNum<L>& y) {
  if constexpr (L::doubles) {
    if (kept) return slot;
    PY_TRY(r, l.pow(x, y));
    slot = r;
    return r;
  } else {
    return l.pow(x, y);
  }
}

// The powers delta ** y one residual pass has taken on the double lane, by exponent: its terms
// share a few exponents (0 to 4), and the library's pow of the same two floats gives the same
// float, so each is taken once a pass.
struct DeltaPowers {
  std::array<double, 8> exponents{}, powers{};
  std::size_t count = 0;
};

// delta ** y, on the double lane from `taken` where it holds it (the value computed being put
// there otherwise).
template <class L>
PyRes<LaneNum<L>> delta_pow(L& l, DeltaPowers& taken, const LaneNum<L>& delta, const LaneNum<L>& y) {
  if constexpr (L::doubles) {
    for (std::size_t i = 0; i < taken.count; ++i)
      if (std::bit_cast<std::uint64_t>(taken.exponents[i]) == std::bit_cast<std::uint64_t>(y)) return taken.powers[i];
    PY_TRY(r, l.pow(delta, y));
    if (taken.count < taken.exponents.size()) {
      taken.exponents[taken.count] = y;
      taken.powers[taken.count++] = r;
    }
    return r;
  } else {
    return l.pow(delta, y);
  }
}

// The residual part and its derivatives by delta and by tau; an int coefficient meets a float in
// each of its operations, so the double lane reads it as its double.
template <class L>
PyRes<ResidualParts<LaneNum<L>>> alpha_residual(L& l, const LaneNum<L>& delta, const LaneNum<L>& tau) {
  PY_TRY(power, power_terms(l));
  PY_TRY(gauss, gauss_terms(l));
  thread_local TauPowers tau_powers;
  bool kept = false;
  if constexpr (L::doubles) {
    kept = tau_powers.known && tau_powers.tau == std::bit_cast<std::uint64_t>(tau) &&
           power.rows <= TauPowers::POWER && gauss.rows <= TauPowers::GAUSS;
    if (!kept) tau_powers.known = false;  // filled again by this pass
  }
  DeltaPowers delta_powers;
  LaneNum<L> a = l.f(0.0), a_delta = l.f(0.0), a_tau = l.f(0.0);
  for (std::size_t k = 0; k < power.rows; ++k) {
    PY_TRY(N, l.number(power.at(0, k)));
    PY_TRY(t, l.number(power.at(1, k)));
    PY_TRY(d, l.number(power.at(2, k)));
    PY_TRY(p, l.number(power.at(3, k)));
    // e = exp(-(delta ** p)) when p is not zero, else 1.0
    LaneNum<L> e = l.f(1.0);
    if (l.truthy(p)) {
      PY_TRY(delta_p, delta_pow(l, delta_powers, delta, p));
      PY_TRY(minus, l.neg(delta_p));
      PY_TRY(ex, l.exp(minus));
      e = std::move(ex);
    }
    // term = ((N delta^d) tau^t) e
    PY_TRY(delta_d, delta_pow(l, delta_powers, delta, d));
    PY_TRY(N_delta, l.mul(N, delta_d));
    PY_TRY(tau_t, kept_pow(l, kept, tau_powers.tau_t[k < TauPowers::POWER ? k : 0], tau, t));
    PY_TRY(N_delta_tau, l.mul(N_delta, tau_t));
    PY_TRY(term, l.mul(N_delta_tau, e));
    PY_TRY(a_next, l.add(a, term));
    a = std::move(a_next);
    // a_delta += (term (d - p delta^p)) / delta
    PY_TRY(delta_p, delta_pow(l, delta_powers, delta, p));
    PY_TRY(p_delta_p, l.mul(p, delta_p));
    PY_TRY(d_minus, l.sub(d, p_delta_p));
    PY_TRY(term_d, l.mul(term, d_minus));
    PY_TRY(by_delta, l.div(term_d, delta));
    PY_TRY(a_delta_next, l.add(a_delta, by_delta));
    a_delta = std::move(a_delta_next);
    // a_tau += (term t) / tau
    PY_TRY(term_t, l.mul(term, t));
    PY_TRY(by_tau, l.div(term_t, tau));
    PY_TRY(a_tau_next, l.add(a_tau, by_tau));
    a_tau = std::move(a_tau_next);
  }

  for (std::size_t k = 0; k < gauss.rows; ++k) {
    PY_TRY(N, l.number(gauss.at(0, k)));
    PY_TRY(t, l.number(gauss.at(1, k)));
    PY_TRY(d, l.number(gauss.at(2, k)));
    PY_TRY(phi, l.number(gauss.at(3, k)));
    PY_TRY(D, l.number(gauss.at(4, k)));
    PY_TRY(beta, l.number(gauss.at(5, k)));
    PY_TRY(gamma, l.number(gauss.at(6, k)));
    // g = (-phi) (delta - D)^2 - beta (tau - gamma)^2
    PY_TRY(minus_phi, l.neg(phi));
    PY_TRY(delta_D, l.sub(delta, D));
    PY_TRY(delta_D2, l.pow(delta_D, l.i(2)));
    PY_TRY(phi_part, l.mul(minus_phi, delta_D2));
    PY_TRY(tau_gamma, l.sub(tau, gamma));
    PY_TRY(tau_gamma2, kept_pow(l, kept, tau_powers.tau_gamma2[k < TauPowers::GAUSS ? k : 0], tau_gamma, l.i(2)));
    PY_TRY(beta_part, l.mul(beta, tau_gamma2));
    PY_TRY(g, l.sub(phi_part, beta_part));
    // term = ((N delta^d) tau^t) exp(g)
    PY_TRY(delta_d, delta_pow(l, delta_powers, delta, d));
    PY_TRY(N_delta, l.mul(N, delta_d));
    PY_TRY(tau_t, kept_pow(l, kept, tau_powers.tau_t[TauPowers::POWER + (k < TauPowers::GAUSS ? k : 0)], tau, t));
    PY_TRY(N_delta_tau, l.mul(N_delta, tau_t));
    PY_TRY(exp_g, l.exp(g));
    PY_TRY(term, l.mul(N_delta_tau, exp_g));
    PY_TRY(a_next, l.add(a, term));
    a = std::move(a_next);
    // a_delta += term (d / delta - (2 phi)(delta - D))
    PY_TRY(d_over, l.div(d, delta));
    PY_TRY(two_phi, l.mul(l.i(2), phi));
    PY_TRY(delta_D_again, l.sub(delta, D));
    PY_TRY(phi_slope, l.mul(two_phi, delta_D_again));
    PY_TRY(delta_factor, l.sub(d_over, phi_slope));
    PY_TRY(delta_step, l.mul(term, delta_factor));
    PY_TRY(a_delta_next, l.add(a_delta, delta_step));
    a_delta = std::move(a_delta_next);
    // a_tau += term (t / tau - (2 beta)(tau - gamma))
    PY_TRY(t_over, l.div(t, tau));
    PY_TRY(two_beta, l.mul(l.i(2), beta));
    PY_TRY(tau_gamma_again, l.sub(tau, gamma));
    PY_TRY(beta_slope, l.mul(two_beta, tau_gamma_again));
    PY_TRY(tau_factor, l.sub(t_over, beta_slope));
    PY_TRY(tau_step, l.mul(term, tau_factor));
    PY_TRY(a_tau_next, l.add(a_tau, tau_step));
    a_tau = std::move(a_tau_next);
  }
  if constexpr (L::doubles) {
    if (!kept && power.rows <= TauPowers::POWER && gauss.rows <= TauPowers::GAUSS) {
      tau_powers.tau = std::bit_cast<std::uint64_t>(tau);
      tau_powers.known = true;
    }
  }
  return ResidualParts<LaneNum<L>>{a, a_delta, a_tau};
}

// The pressure residual at the molar density rho: ((((rho R) T) (1 + delta ar_delta)) / p) - 1.0.
template <class L>
PyRes<LaneNum<L>> pressure_residual(L& l, const LaneNum<L>& rho, const LaneNum<L>& T, const LaneNum<L>& p) {
  PY_TRY(rho_c, l.number(rho_c_h2_get()));
  PY_TRY(delta, l.div(rho, rho_c));
  PY_TRY(T_c, l.number(t_c_h2_get()));
  PY_TRY(tau, l.div(T_c, T));
  PY_TRY(residual, alpha_residual(l, delta, tau));
  PY_TRY(R, l.number(r_h2_get()));
  PY_TRY(rho_R, l.mul(rho, R));
  PY_TRY(rho_R_T, l.mul(rho_R, T));
  PY_TRY(delta_ar, l.mul(delta, residual.a_delta));
  PY_TRY(factor, l.add(l.i(1), delta_ar));
  PY_TRY(p_eos, l.mul(rho_R_T, factor));
  PY_TRY(relative, l.div(p_eos, p));
  return l.sub(relative, l.f(1.0));
}

// The molar density at (p, T), searched between a thousandth of the ideal-gas density and that
// density.
template <class L>
PyRes<LaneNum<L>> density(L& l, const LaneNum<L>& p, const LaneNum<L>& T) {
  PY_TRY(R, l.number(r_h2_get()));
  PY_TRY(RT, l.mul(R, T));
  PY_TRY(rho_ideal, l.div(p, RT));
  PY_TRY(lo, l.mul(rho_ideal, l.f(H2_DENSITY_LOWER_FRACTION)));
  return h2_find_root_of(
      l, [&T, &p](auto& lane, const auto& rho) { return pressure_residual(lane, rho, T, p); }, lo, rho_ideal,
      H2_SEARCH_ITERATIONS);
}

// Specific entropy and enthalpy at (p, T):
//   s = R (((tau (a0_tau + ar_tau)) - a0) - ar) / M_H2,
//   h = (R T) ((1 + tau (a0_tau + ar_tau)) + delta ar_delta) / M_H2.
template <class L>
PyRes<EntropyEnthalpy<LaneNum<L>>> properties(L& l, const LaneNum<L>& p, const LaneNum<L>& T) {
  PY_TRY(rho, density(l, p, T));
  PY_TRY(rho_c, l.number(rho_c_h2_get()));
  PY_TRY(delta, l.div(rho, rho_c));
  PY_TRY(T_c, l.number(t_c_h2_get()));
  PY_TRY(tau, l.div(T_c, T));
  PY_TRY(r, alpha_residual(l, delta, tau));
  PY_TRY(i0, alpha_ideal(l, delta, tau));
  PY_TRY(R, l.number(r_h2_get()));
  PY_TRY(tau_sum, l.add(i0.a_tau, r.a_tau));
  PY_TRY(tau_term, l.mul(tau, tau_sum));
  PY_TRY(less_a0, l.sub(tau_term, i0.a));
  PY_TRY(less_ar, l.sub(less_a0, r.a));
  PY_TRY(s_molar, l.mul(R, less_ar));
  PY_TRY(R_h, l.number(r_h2_get()));
  PY_TRY(RT, l.mul(R_h, T));
  PY_TRY(tau_sum_h, l.add(i0.a_tau, r.a_tau));
  PY_TRY(tau_term_h, l.mul(tau, tau_sum_h));
  PY_TRY(one_plus, l.add(l.i(1), tau_term_h));
  PY_TRY(delta_term, l.mul(delta, r.a_delta));
  PY_TRY(bracket, l.add(one_plus, delta_term));
  PY_TRY(h_molar, l.mul(RT, bracket));
  PY_TRY(M, l.number(m_h2_get()));
  PY_TRY(s, l.div(s_molar, M));
  PY_TRY(M_h, l.number(m_h2_get()));
  PY_TRY(h, l.div(h_molar, M_h));
  return EntropyEnthalpy<LaneNum<L>>{s, h};
}

// The outlet of the isentropic compression: T2 in [T1, 20 T1] with s(p2, T2) = s(p1, T1), at most
// 1000 K, and the work h(p2, T2) - h(p1, T1) in J/kg and kWh/kg.
template <class N>
struct Outlet {
  N T2, w, w_kWh;
};
template <class L>
PyRes<Outlet<LaneNum<L>>> isentropic_outlet(L& l, const LaneNum<L>& p1, const LaneNum<L>& T1, const LaneNum<L>& p2) {
  PY_TRY(inlet, properties(l, p1, T1));
  const LaneNum<L> s1 = inlet.s, h1 = inlet.h;
  PY_TRY(hot_end, l.mul(l.i(H2_OUTLET_BRACKET_FACTOR), T1));
  PY_TRY(T2, h2_find_root_of(
                 l,
                 [&p2, &s1](auto& lane, const auto& T) -> PyRes<LaneNum<std::remove_cvref_t<decltype(lane)>>> {
                   PY_TRY(props, properties(lane, p2, T));
                   return lane.sub(props.s, s1);
                 },
                 T1, hot_end, H2_SEARCH_ITERATIONS));
  PY_TRY(in_range, l.le(T2, l.i(H2_OUTLET_TEMPERATURE_MOST)));
  PROC_CHECK(proc_require(in_range, "the outlet temperature leaves the range of the equation of state (1000 K)"));
  PY_TRY(outlet, properties(l, p2, T2));
  PY_TRY(w, l.sub(outlet.h, h1));
  PY_TRY(w_again, l.sub(outlet.h, h1));
  PY_TRY(w_kWh, l.div(w_again, l.f(J_PER_KWH)));
  return Outlet<LaneNum<L>>{T2, w, w_kWh};
}

}  // namespace

PyResult h2_check_state(Value p, Value T) {
  PY_TRY(p_ok, proc_between(value_float(H2_PRESSURE_LEAST), true, p, value_float(H2_PRESSURE_MOST), true));
  PROC_CHECK(proc_require(p_ok, "the pressure must lie between 1 kPa and 1500 bar"));
  PY_TRY(T_ok, proc_between(value_int(H2_TEMPERATURE_LEAST), true, T, value_int(H2_TEMPERATURE_MOST), true));
  PROC_CHECK(proc_require(T_ok, "the temperature must lie between 200 K and 700 K (gaseous hydrogen)"));
  return value_none();
}

PyResult h2_alpha_ideal(Value delta, Value tau) {
  return lane_either([](auto& l, const auto& d, const auto& t) { return alpha_ideal(l, d, t); },
                     [](const auto& r) -> PyResult { return value_new_tuple({lane_value(r.a), lane_value(r.a_tau)}); },
                     delta, tau);
}

PyResult h2_alpha_residual(Value delta, Value tau) {
  return lane_either([](auto& l, const auto& d, const auto& t) { return alpha_residual(l, d, t); },
                     [](const auto& r) -> PyResult {
                       return value_new_tuple({lane_value(r.a), lane_value(r.a_delta), lane_value(r.a_tau)});
                     },
                     delta, tau);
}

PyResult h2_properties(Value p, Value T) {
  return lane_either([](auto& l, const auto& pv, const auto& Tv) { return properties(l, pv, Tv); },
                     [](const auto& r) -> PyResult { return value_new_tuple({lane_value(r.s), lane_value(r.h)}); }, p,
                     T);
}

Value h2_pressure_fn(Value T, Value p) {
  return value_new_function([T, p](std::span<const Value> args) -> PyResult {
    BoxedLane l;
    return pressure_residual(l, first_arg(args), T, p);
  });
}

PyResult h2_density(Value p, Value T) {
  return lane_either_number([](auto& l, const auto& pv, const auto& Tv) { return density(l, pv, Tv); }, p, T);
}

PyResult h2_find_root(const Value& f, Value lo, Value hi, const Value& n) {
  BoxedLane l;
  return h2_find_root_steps(l, [&f](const Value& x) { return call1(f, x); }, lo, hi, n);
}

PyResult energy_hydrogen_tank_compute(Value V, Value p, Value T) {
  PROC_CHECK(proc_require_positive("the tank volume", std::span<const Value>(&V, 1)));
  PROC_CHECK(h2_check_state(p, T));

  PY_TRY(n, h2_density(p, T));
  PY_TRY(M, m_h2_get());
  PY_TRY(rho, value_mul(n, M));
  PY_TRY(R, r_h2_get());
  PY_TRY(RT, value_mul(R, T));
  PY_TRY(n_ideal, value_truediv(p, RT));
  PY_TRY(M_ideal, m_h2_get());
  PY_TRY(rho_ideal, value_mul(n_ideal, M_ideal));
  PY_TRY(mass, value_mul(rho, V));
  // Z = p / ((n R) T)
  PY_TRY(R_Z, r_h2_get());
  PY_TRY(nR, value_mul(n, R_Z));
  PY_TRY(nRT, value_mul(nR, T));
  PY_TRY(Z, value_truediv(p, nRT));
  PY_TRY(mass_ideal, value_mul(rho_ideal, V));
  PY_TRY(ideal_over_real, value_truediv(rho_ideal, rho));
  // ((mass / M_H2) LHV) / 3600000.0
  PY_TRY(M_e, m_h2_get());
  PY_TRY(moles, value_truediv(mass, M_e));
  PY_TRY(LHV, lhv_h2_get());
  PY_TRY(joules, value_mul(moles, LHV));
  PY_TRY(energy, value_truediv(joules, value_float(J_PER_KWH)));
  return proc_round_outputs(proc_dict({{"rho", rho},
                                       {"Z", Z},
                                       {"mass", mass},
                                       {"rho_ideal", rho_ideal},
                                       {"mass_ideal", mass_ideal},
                                       {"ideal_over_real", ideal_over_real},
                                       {"energy_LHV_kWh", energy}}));
}

PyResult energy_hydrogen_isothermal_compression_compute(Value p1, Value p2, Value T) {
  PROC_CHECK(h2_check_state(p1, T));
  PROC_CHECK(h2_check_state(p2, T));
  PY_TRY(rising, value_lt(p1, p2));
  PROC_CHECK(proc_require(rising, FINAL_ABOVE_INITIAL));

  PY_TRY(T_c, t_c_h2_get());
  PY_TRY(tau, value_truediv(T_c, T));
  // The molar Gibbs energy without the terms of T alone, at p1 and then p2:
  //   g = (((ln delta + alpha_r) + delta alpha_r,delta) R) T
  Value gs[2];
  const Value* pressures[] = {&p1, &p2};
  for (int k = 0; k < 2; ++k) {
    PY_TRY(n, h2_density(*pressures[k], T));
    PY_TRY(rho_c, rho_c_h2_get());
    PY_TRY(delta, value_truediv(n, rho_c));
    PY_TRY(residual, h2_alpha_residual(delta, tau));
    PY_TRY(r, unpack(residual, 3));
    const Value &alpha_r = r[0], &alpha_r_delta = r[1];
    PY_TRY(ln_delta, math_call("log", delta));
    PY_TRY(sum, value_add(ln_delta, alpha_r));
    PY_TRY(delta_term, value_mul(delta, alpha_r_delta));
    PY_TRY(reduced, value_add(sum, delta_term));
    PY_TRY(R, r_h2_get());
    PY_TRY(per_T, value_mul(reduced, R));
    PY_TRY(g, value_mul(per_T, T));
    gs[k] = std::move(g);
  }
  PY_TRY(rise, value_sub(gs[1], gs[0]));
  PY_TRY(M, m_h2_get());
  PY_TRY(w, value_truediv(rise, M));
  // w_ideal = ((R T) ln(p2 / p1)) / M_H2
  PY_TRY(R, r_h2_get());
  PY_TRY(RT, value_mul(R, T));
  PY_TRY(ratio, value_truediv(p2, p1));
  PY_TRY(ln_ratio, math_call("log", ratio));
  PY_TRY(RT_ln, value_mul(RT, ln_ratio));
  PY_TRY(M_ideal, m_h2_get());
  PY_TRY(w_ideal, value_truediv(RT_ln, M_ideal));
  PY_TRY(w_kWh, value_truediv(w, value_float(J_PER_KWH)));
  PY_TRY(real_over_ideal, value_truediv(w, w_ideal));
  return proc_round_outputs(
      proc_dict({{"w", w}, {"w_kWh_per_kg", w_kWh}, {"w_ideal", w_ideal}, {"real_over_ideal", real_over_ideal}}));
}

PyResult energy_hydrogen_isentropic_compression_compute(Value p1, Value T1, Value p2) {
  PROC_CHECK(h2_check_state(p1, T1));
  PY_TRY(rising, value_lt(p1, p2));
  PROC_CHECK(proc_require(rising, FINAL_ABOVE_INITIAL));
  PY_TRY(p2_ok, value_le(p2, value_float(H2_PRESSURE_MOST)));
  PROC_CHECK(proc_require(p2_ok, "the final pressure must not exceed 1500 bar"));

  PY_TRY(outlet, lane_either([](auto& l, const auto& a, const auto& b,
                                const auto& c) { return isentropic_outlet(l, a, b, c); },
                             [](const auto& o) -> PyResult {
                               return value_new_tuple({lane_value(o.T2), lane_value(o.w), lane_value(o.w_kWh)});
                             },
                             p1, T1, p2));
  const std::vector<Value>& out = outlet.tuple().items;
  return proc_round_outputs(proc_dict({{"T2", out[0]}, {"w", out[1]}, {"w_kWh_per_kg", out[2]}}));
}
