#include "procedures/hydrogen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "procedures/fuel_cells.h"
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
// The root finder's relative bracket width.
constexpr double H2_BRACKET_WIDTH = 4e-16;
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

// The isentropic search's function T -> s(p2, T) - s1.
Value h2_isentropic_fn(const Value& p2, const Value& s1) {
  return value_new_function([p2, s1](std::span<const Value> args) -> PyResult {
    Value T = first_arg(args);
    PY_TRY(props, h2_properties(p2, T));
    PY_TRY(s, value_getitem(props, value_int(0)));
    return value_sub(s, s1);
  });
}

// The budgeted operations (additions, subtractions, products, quotients) of one residual term:
// 12 of a power term, 23 of a Gaussian term.
constexpr std::uint64_t POWER_TERM_OPS = 12, GAUSS_TERM_OPS = 23;

// A list element as the double the runtime's arithmetic turns it into: a float, or an int of at
// most 2^53 in magnitude (converted exactly).
std::optional<double> element_double(const Value& v) {
  if (v.is(ValueKind::Float)) return v.as_float();
  if (v.is(ValueKind::SmallInt) && v.as_int() >= -(std::int64_t{1} << 53) && v.as_int() <= (std::int64_t{1} << 53))
    return static_cast<double>(v.as_int());
  return std::nullopt;
}

// x ** y and math.exp(x) where they give a finite float; empty where the runtime would fail
// (an infinite result of finite operands) or give anything but a float.
std::optional<double> finite_pow(double x, double y) {
  if (!(x > 0.0) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const double r = std::pow(x, y);
  return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}
std::optional<double> finite_square(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const double r = std::pow(x, 2.0);
  return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}
std::optional<double> finite_exp(double x) {
  const double r = std::exp(x);
  return std::isfinite(x) && std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}

struct ResidualSums {
  double a, a_delta, a_tau;
};

// h2_alpha_residual for a finite positive float delta and tau, in plain doubles: the same
// operations on the same operands in the same order as the steps over runtime values (each of
// which, for floats and small ints, is the IEEE operation on their doubles), and the budgeted
// operations those steps perform added to the thread's count at the end. Empty, having counted
// nothing, where a coefficient is of another kind, a power or exponential would not be a finite
// float, or the budget could run out on the way (the steps over values then fail where they must).
std::optional<ResidualSums> residual_in_doubles(double delta, double tau, const Columns& power, const Columns& gauss) {
  if (!(delta > 0.0) || !(tau > 0.0) || !std::isfinite(delta) || !std::isfinite(tau)) return std::nullopt;
  const std::uint64_t ops = POWER_TERM_OPS * power.rows + GAUSS_TERM_OPS * gauss.rows;
  OpBudget& budget = op_budget();
  if (budget.limit != UINT64_MAX && (budget.counter > budget.limit || budget.limit - budget.counter < ops))
    return std::nullopt;
  double a = 0.0, a_delta = 0.0, a_tau = 0.0;
  for (std::size_t k = 0; k < power.rows; ++k) {
    const std::optional<double> N = element_double(power.at(0, k)), t = element_double(power.at(1, k));
    if (!N || !t || !power.at(2, k).is(ValueKind::SmallInt) || !power.at(3, k).is(ValueKind::SmallInt)) return std::nullopt;
    const double d = *element_double(power.at(2, k)), p = *element_double(power.at(3, k));
    double e = 1.0;
    if (p != 0.0) {
      const std::optional<double> delta_p = finite_pow(delta, p);
      if (!delta_p) return std::nullopt;
      const std::optional<double> ex = finite_exp(-*delta_p);
      if (!ex) return std::nullopt;
      e = *ex;
    }
    const std::optional<double> delta_d = finite_pow(delta, d), tau_t = finite_pow(tau, *t), delta_p = finite_pow(delta, p);
    if (!delta_d || !tau_t || !delta_p) return std::nullopt;
    const double term = ((*N * *delta_d) * *tau_t) * e;
    a = a + term;
    a_delta = a_delta + (term * (d - p * *delta_p)) / delta;
    a_tau = a_tau + (term * *t) / tau;
  }
  for (std::size_t k = 0; k < gauss.rows; ++k) {
    std::optional<double> c[7];
    for (std::size_t col = 0; col < 7; ++col) {
      c[col] = element_double(gauss.at(col, k));
      if (!c[col]) return std::nullopt;
    }
    if (!gauss.at(2, k).is(ValueKind::SmallInt)) return std::nullopt;
    const double N = *c[0], t = *c[1], d = *c[2], phi = *c[3], D = *c[4], beta = *c[5], gamma = *c[6];
    const std::optional<double> delta_D2 = finite_square(delta - D), tau_gamma2 = finite_square(tau - gamma);
    if (!delta_D2 || !tau_gamma2) return std::nullopt;
    const double g = (-phi) * *delta_D2 - beta * *tau_gamma2;
    const std::optional<double> delta_d = finite_pow(delta, d), tau_t = finite_pow(tau, t), exp_g = finite_exp(g);
    if (!delta_d || !tau_t || !exp_g) return std::nullopt;
    const double term = ((N * *delta_d) * *tau_t) * *exp_g;
    a = a + term;
    a_delta = a_delta + term * (d / delta - (2.0 * phi) * (delta - D));
    a_tau = a_tau + term * (t / tau - (2.0 * beta) * (tau - gamma));
  }
  budget.counter = UINT64_MAX - budget.counter < ops ? UINT64_MAX : budget.counter + ops;
  return ResidualSums{a, a_delta, a_tau};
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
  // a = ((ln delta + a1) + a2 tau) + c ln tau;  a_tau = a2 + c / tau
  PY_TRY(ln_delta, math_call("log", delta));
  PY_TRY(a1, h2_ideal_a1_get());
  PY_TRY(s1, value_add(ln_delta, a1));
  PY_TRY(a2, h2_ideal_a2_get());
  PY_TRY(a2_tau, value_mul(a2, tau));
  PY_TRY(s2, value_add(s1, a2_tau));
  PY_TRY(c, h2_ideal_c_get());
  PY_TRY(ln_tau, math_call("log", tau));
  PY_TRY(c_ln_tau, value_mul(c, ln_tau));
  PY_TRY(a_start, value_add(s2, c_ln_tau));
  Value a = std::move(a_start);
  PY_TRY(a2_again, h2_ideal_a2_get());
  PY_TRY(c_again, h2_ideal_c_get());
  PY_TRY(c_over_tau, value_truediv(c_again, tau));
  PY_TRY(a_tau_start, value_add(a2_again, c_over_tau));
  Value a_tau = std::move(a_tau_start);

  PY_TRY(cols, zipped(h2_ideal_v_get, h2_ideal_u_get));
  for (std::size_t k = 0; k < cols.rows; ++k) {
    const Value& v = cols.at(0, k);
    const Value& u = cols.at(1, k);
    // x = (u tau) / T_c;  a += v ln(1 - exp(-x));  a_tau += (v (u / T_c)) / (exp(x) - 1)
    PY_TRY(u_tau, value_mul(u, tau));
    PY_TRY(T_c, t_c_h2_get());
    PY_TRY(x, value_truediv(u_tau, T_c));
    PY_TRY(minus_x, value_neg(x));
    PY_TRY(e_minus, math_call("exp", minus_x));
    PY_TRY(one_minus, value_sub(value_int(1), e_minus));
    PY_TRY(ln_term, math_call("log", one_minus));
    PY_TRY(v_ln, value_mul(v, ln_term));
    PY_TRY(a_next, value_add(a, v_ln));
    a = std::move(a_next);
    PY_TRY(T_c_again, t_c_h2_get());
    PY_TRY(u_over, value_truediv(u, T_c_again));
    PY_TRY(v_u, value_mul(v, u_over));
    PY_TRY(e_plus, math_call("exp", x));
    PY_TRY(e_minus_one, value_sub(e_plus, value_int(1)));
    PY_TRY(d_tau, value_truediv(v_u, e_minus_one));
    PY_TRY(a_tau_next, value_add(a_tau, d_tau));
    a_tau = std::move(a_tau_next);
  }
  return value_new_tuple({a, a_tau});
}

PyResult h2_alpha_residual(Value delta, Value tau) {
  PY_TRY(power, zipped(h2_res_n_get, h2_res_t_get, h2_res_d_get, h2_res_p_get));
  PY_TRY(gauss, zipped(h2_gauss_n_get, h2_gauss_t_get, h2_gauss_d_get, h2_gauss_phi_get, h2_gauss_dd_get,
                       h2_gauss_beta_get, h2_gauss_gamma_get));
  if (delta.is(ValueKind::Float) && tau.is(ValueKind::Float)) {
    if (std::optional<ResidualSums> r = residual_in_doubles(delta.as_float(), tau.as_float(), power, gauss))
      return value_new_tuple({value_float(r->a), value_float(r->a_delta), value_float(r->a_tau)});
  }

  Value a = value_float(0.0), a_delta = value_float(0.0), a_tau = value_float(0.0);
  for (std::size_t k = 0; k < power.rows; ++k) {
    const Value& N = power.at(0, k);
    const Value& t = power.at(1, k);
    const Value& d = power.at(2, k);
    const Value& p = power.at(3, k);
    // e = exp(-(delta ** p)) when p is not zero, else 1.0
    Value e = value_float(1.0);
    if (value_truthy(p)) {
      PY_TRY(delta_p, value_pow(delta, p));
      PY_TRY(minus, value_neg(delta_p));
      PY_TRY(ex, math_call("exp", minus));
      e = std::move(ex);
    }
    // term = ((N delta^d) tau^t) e
    PY_TRY(delta_d, value_pow(delta, d));
    PY_TRY(N_delta, value_mul(N, delta_d));
    PY_TRY(tau_t, value_pow(tau, t));
    PY_TRY(N_delta_tau, value_mul(N_delta, tau_t));
    PY_TRY(term, value_mul(N_delta_tau, e));
    PY_TRY(a_next, value_add(a, term));
    a = std::move(a_next);
    // a_delta += (term (d - p delta^p)) / delta
    PY_TRY(delta_p, value_pow(delta, p));
    PY_TRY(p_delta_p, value_mul(p, delta_p));
    PY_TRY(d_minus, value_sub(d, p_delta_p));
    PY_TRY(term_d, value_mul(term, d_minus));
    PY_TRY(by_delta, value_truediv(term_d, delta));
    PY_TRY(a_delta_next, value_add(a_delta, by_delta));
    a_delta = std::move(a_delta_next);
    // a_tau += (term t) / tau
    PY_TRY(term_t, value_mul(term, t));
    PY_TRY(by_tau, value_truediv(term_t, tau));
    PY_TRY(a_tau_next, value_add(a_tau, by_tau));
    a_tau = std::move(a_tau_next);
  }

  for (std::size_t k = 0; k < gauss.rows; ++k) {
    const Value& N = gauss.at(0, k);
    const Value& t = gauss.at(1, k);
    const Value& d = gauss.at(2, k);
    const Value& phi = gauss.at(3, k);
    const Value& D = gauss.at(4, k);
    const Value& beta = gauss.at(5, k);
    const Value& gamma = gauss.at(6, k);
    // g = (-phi) (delta - D)^2 - beta (tau - gamma)^2
    PY_TRY(minus_phi, value_neg(phi));
    PY_TRY(delta_D, value_sub(delta, D));
    PY_TRY(delta_D2, value_pow(delta_D, value_int(2)));
    PY_TRY(phi_part, value_mul(minus_phi, delta_D2));
    PY_TRY(tau_gamma, value_sub(tau, gamma));
    PY_TRY(tau_gamma2, value_pow(tau_gamma, value_int(2)));
    PY_TRY(beta_part, value_mul(beta, tau_gamma2));
    PY_TRY(g, value_sub(phi_part, beta_part));
    // term = ((N delta^d) tau^t) exp(g)
    PY_TRY(delta_d, value_pow(delta, d));
    PY_TRY(N_delta, value_mul(N, delta_d));
    PY_TRY(tau_t, value_pow(tau, t));
    PY_TRY(N_delta_tau, value_mul(N_delta, tau_t));
    PY_TRY(exp_g, math_call("exp", g));
    PY_TRY(term, value_mul(N_delta_tau, exp_g));
    PY_TRY(a_next, value_add(a, term));
    a = std::move(a_next);
    // a_delta += term (d / delta - (2 phi)(delta - D))
    PY_TRY(d_over, value_truediv(d, delta));
    PY_TRY(two_phi, value_mul(value_int(2), phi));
    PY_TRY(delta_D_again, value_sub(delta, D));
    PY_TRY(phi_slope, value_mul(two_phi, delta_D_again));
    PY_TRY(delta_factor, value_sub(d_over, phi_slope));
    PY_TRY(delta_step, value_mul(term, delta_factor));
    PY_TRY(a_delta_next, value_add(a_delta, delta_step));
    a_delta = std::move(a_delta_next);
    // a_tau += term (t / tau - (2 beta)(tau - gamma))
    PY_TRY(t_over, value_truediv(t, tau));
    PY_TRY(two_beta, value_mul(value_int(2), beta));
    PY_TRY(tau_gamma_again, value_sub(tau, gamma));
    PY_TRY(beta_slope, value_mul(two_beta, tau_gamma_again));
    PY_TRY(tau_factor, value_sub(t_over, beta_slope));
    PY_TRY(tau_step, value_mul(term, tau_factor));
    PY_TRY(a_tau_next, value_add(a_tau, tau_step));
    a_tau = std::move(a_tau_next);
  }
  return value_new_tuple({a, a_delta, a_tau});
}

PyResult h2_properties(Value p, Value T) {
  PY_TRY(rho, h2_density(p, T));
  PY_TRY(rho_c, rho_c_h2_get());
  PY_TRY(delta, value_truediv(rho, rho_c));
  PY_TRY(T_c, t_c_h2_get());
  PY_TRY(tau, value_truediv(T_c, T));
  PY_TRY(residual, h2_alpha_residual(delta, tau));
  PY_TRY(r, unpack(residual, 3));
  const Value &ar = r[0], &ar_delta = r[1], &ar_tau = r[2];
  PY_TRY(ideal, h2_alpha_ideal(delta, tau));
  PY_TRY(i0, unpack(ideal, 2));
  const Value &a0 = i0[0], &a0_tau = i0[1];
  // s = R (((tau (a0_tau + ar_tau)) - a0) - ar)
  PY_TRY(R, r_h2_get());
  PY_TRY(tau_sum, value_add(a0_tau, ar_tau));
  PY_TRY(tau_term, value_mul(tau, tau_sum));
  PY_TRY(less_a0, value_sub(tau_term, a0));
  PY_TRY(less_ar, value_sub(less_a0, ar));
  PY_TRY(s_molar, value_mul(R, less_ar));
  // h = (R T) ((1 + tau (a0_tau + ar_tau)) + delta ar_delta)
  PY_TRY(R_h, r_h2_get());
  PY_TRY(RT, value_mul(R_h, T));
  PY_TRY(tau_sum_h, value_add(a0_tau, ar_tau));
  PY_TRY(tau_term_h, value_mul(tau, tau_sum_h));
  PY_TRY(one_plus, value_add(value_int(1), tau_term_h));
  PY_TRY(delta_term, value_mul(delta, ar_delta));
  PY_TRY(bracket, value_add(one_plus, delta_term));
  PY_TRY(h_molar, value_mul(RT, bracket));
  PY_TRY(M, m_h2_get());
  PY_TRY(s, value_truediv(s_molar, M));
  PY_TRY(M_h, m_h2_get());
  PY_TRY(h, value_truediv(h_molar, M_h));
  return value_new_tuple({s, h});
}

Value h2_pressure_fn(Value T, Value p) {
  return value_new_function([T, p](std::span<const Value> args) -> PyResult {
    Value rho = first_arg(args);
    PY_TRY(rho_c, rho_c_h2_get());
    PY_TRY(delta, value_truediv(rho, rho_c));
    PY_TRY(T_c, t_c_h2_get());
    PY_TRY(tau, value_truediv(T_c, T));
    PY_TRY(residual, h2_alpha_residual(delta, tau));
    PY_TRY(ar_delta, value_getitem(residual, value_int(1)));
    // ((((rho R) T) (1 + delta ar_delta)) / p) - 1.0
    PY_TRY(R, r_h2_get());
    PY_TRY(rho_R, value_mul(rho, R));
    PY_TRY(rho_R_T, value_mul(rho_R, T));
    PY_TRY(delta_ar, value_mul(delta, ar_delta));
    PY_TRY(factor, value_add(value_int(1), delta_ar));
    PY_TRY(p_eos, value_mul(rho_R_T, factor));
    PY_TRY(relative, value_truediv(p_eos, p));
    return value_sub(relative, value_float(1.0));
  });
}

PyResult h2_density(Value p, Value T) {
  PY_TRY(R, r_h2_get());
  PY_TRY(RT, value_mul(R, T));
  PY_TRY(rho_ideal, value_truediv(p, RT));
  Value f = h2_pressure_fn(T, p);
  PY_TRY(lo, value_mul(rho_ideal, value_float(H2_DENSITY_LOWER_FRACTION)));
  return h2_find_root(f, lo, rho_ideal, value_int(H2_SEARCH_ITERATIONS));
}

PyResult h2_find_root(const Value& f, Value lo, Value hi, const Value& n) {
  PY_TRY(flo_first, call1(f, lo));
  PY_TRY(fhi_first, call1(f, hi));
  Value flo = std::move(flo_first), fhi = std::move(fhi_first);
  if (value_eq(flo, value_int(0))) return lo;
  if (value_eq(fhi, value_int(0))) return hi;
  PY_TRY(lo_positive, value_lt(value_int(0), flo));
  PY_TRY(hi_positive, value_lt(value_int(0), fhi));
  PROC_CHECK(proc_require(lo_positive != hi_positive, "no root in the interval"));

  int side = 0;  // -1: the last iteration replaced hi, 1: it replaced lo
  Value x = value_none();
  PY_TRY(iterations, value_to_i64(n));
  for (std::int64_t k = 0; k < iterations; ++k) {
    // x = ((lo fhi) - (hi flo)) / (fhi - flo), the midpoint unless strictly inside the bracket.
    PY_TRY(lo_fhi, value_mul(lo, fhi));
    PY_TRY(hi_flo, value_mul(hi, flo));
    PY_TRY(num, value_sub(lo_fhi, hi_flo));
    PY_TRY(den, value_sub(fhi, flo));
    PY_TRY(false_position, value_truediv(num, den));
    x = std::move(false_position);
    PY_TRY(low_end, proc_min(lo, hi));
    PY_TRY(above, value_lt(low_end, x));
    bool inside = above;
    if (inside) {
      PY_TRY(high_end, proc_max(lo, hi));
      PY_TRY(below, value_lt(x, high_end));
      inside = below;
    }
    if (!inside) {
      PY_TRY(sum, value_add(lo, hi));
      PY_TRY(mid, value_mul(value_float(0.5), sum));
      x = std::move(mid);
    }
    PY_TRY(fx, call1(f, x));
    if (value_eq(fx, value_int(0))) return x;
    // abs(hi - lo) <= 4e-16 max(abs(lo), abs(hi)), on the bracket before this update
    PY_TRY(width_signed, value_sub(hi, lo));
    PY_TRY(width, builtin_abs(width_signed));
    PY_TRY(abs_lo, builtin_abs(lo));
    PY_TRY(abs_hi, builtin_abs(hi));
    PY_TRY(larger, proc_max(abs_lo, abs_hi));
    PY_TRY(tolerance, value_mul(value_float(H2_BRACKET_WIDTH), larger));
    PY_TRY(narrow, value_le(width, tolerance));
    if (narrow) return x;
    PY_TRY(x_positive, value_lt(value_int(0), fx));
    PY_TRY(fhi_positive, value_lt(value_int(0), fhi));
    if (x_positive == fhi_positive) {
      hi = x;
      fhi = fx;
      if (side == -1) {
        PY_TRY(halved, value_mul(flo, value_float(0.5)));
        flo = std::move(halved);
      }
      side = -1;
    } else {
      lo = x;
      flo = fx;
      if (side == 1) {
        PY_TRY(halved, value_mul(fhi, value_float(0.5)));
        fhi = std::move(halved);
      }
      side = 1;
    }
  }
  return x;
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

  PY_TRY(inlet, h2_properties(p1, T1));
  PY_TRY(sh, unpack(inlet, 2));
  const Value &s1 = sh[0], &h1 = sh[1];
  Value f = h2_isentropic_fn(p2, s1);
  PY_TRY(hot_end, value_mul(value_int(H2_OUTLET_BRACKET_FACTOR), T1));
  PY_TRY(T2, h2_find_root(f, T1, hot_end, value_int(H2_SEARCH_ITERATIONS)));
  PY_TRY(in_range, value_le(T2, value_int(H2_OUTLET_TEMPERATURE_MOST)));
  PROC_CHECK(proc_require(in_range, "the outlet temperature leaves the range of the equation of state (1000 K)"));
  PY_TRY(outlet, h2_properties(p2, T2));
  PY_TRY(h2, value_getitem(outlet, value_int(1)));
  PY_TRY(w, value_sub(h2, h1));
  PY_TRY(w_again, value_sub(h2, h1));
  PY_TRY(w_kWh, value_truediv(w_again, value_float(J_PER_KWH)));
  return proc_round_outputs(proc_dict({{"T2", T2}, {"w", w}, {"w_kWh_per_kg", w_kWh}}));
}
