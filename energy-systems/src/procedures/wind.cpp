#include "procedures/wind.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "py/runtime.h"

namespace {

struct BetzLimitDef {
  static constexpr const char* name = "BETZ_LIMIT";
  static PyResult init() { return value_float(16.0 / 27.0); }
};

std::span<const Value> one(const Value& x) { return std::span<const Value>(&x, 1); }

// The swept area ((pi D) D) / 4.
PyResult swept_area(const Value& D) {
  PY_TRY(piD, value_mul(value_float(PI), D));
  PY_TRY(piDD, value_mul(piD, D));
  return value_truediv(piDD, value_int(4));
}

}  // namespace

PyResult betz_limit_get() { return ModuleConstant<BetzLimitDef>::get(); }

PyResult energy_wind_shear_power_law_compute(Value v1, Value h1, Value h2, Value alpha) {
  const Value positive[] = {v1, h1, h2};
  PROC_CHECK(proc_require_positive("the wind speed and the heights", positive));
  PY_TRY(alpha_ok, proc_all_hold([&] { return value_le(value_int(0), alpha); },
                                 [&] { return value_le(alpha, value_int(1)); }));
  PROC_CHECK(proc_require(alpha_ok, "the shear exponent alpha must lie between 0 and 1"));
  PY_TRY(ratio, value_truediv(h2, h1));
  PY_TRY(factor, value_pow(ratio, alpha));
  PY_TRY(v2, value_mul(v1, factor));
  return proc_round_outputs(proc_dict({{"v2", v2}}));
}

PyResult energy_wind_shear_log_compute(Value v1, Value h1, Value h2, Value z0, Value d) {
  const Value positive[] = {v1, h1, h2, z0};
  PROC_CHECK(proc_require_positive("the wind speed, the heights and the roughness length", positive));
  PROC_CHECK(proc_require_nonnegative("the obstacle height", one(d)));
  // h - 0.7 d, the height above the displacement height.
  auto above_displacement = [&](const Value& h) -> PyResult {
    PY_TRY(displacement, value_mul(value_float(0.7), d));
    return value_sub(h, displacement);
  };
  PY_TRY(clear, proc_all_hold(
                    [&]() -> PyRes<bool> {
                      PY_TRY(z1, above_displacement(h1));
                      return value_lt(z0, z1);
                    },
                    [&]() -> PyRes<bool> {
                      PY_TRY(z2, above_displacement(h2));
                      return value_lt(z0, z2);
                    }));
  PROC_CHECK(proc_require(clear, "both heights must exceed the displacement height 0.7 d plus the roughness length"));
  // (v1 ln((h2 - 0.7 d)/z0)) / ln((h1 - 0.7 d)/z0)
  PY_TRY(z2, above_displacement(h2));
  PY_TRY(q2, value_truediv(z2, z0));
  PY_TRY(ln2, math_call("log", q2));
  PY_TRY(numerator, value_mul(v1, ln2));
  PY_TRY(z1, above_displacement(h1));
  PY_TRY(q1, value_truediv(z1, z0));
  PY_TRY(ln1, math_call("log", q1));
  PY_TRY(v2, value_truediv(numerator, ln1));
  return proc_round_outputs(proc_dict({{"v2", v2}}));
}

PyResult energy_hub_air_density_compute(Value p, Value h_p, Value T, Value h_T, Value hub, Value model) {
  const Value positive[] = {p, T};
  PROC_CHECK(proc_require_positive("the pressure and the temperature", positive));
  const Value heights[] = {h_p, h_T, hub};
  PROC_CHECK(proc_require_nonnegative("the heights", heights));
  // T_hub = T - 0.0065 (hub - h_T)
  PY_TRY(rise_T, value_sub(hub, h_T));
  PY_TRY(cooling, value_mul(value_float(0.0065), rise_T));
  PY_TRY(T_hub, value_sub(T, cooling));
  PY_TRY(warm, value_lt(value_int(150), T_hub));
  PROC_CHECK(proc_require(warm, "the temperature at hub height must stay above 150 K"));
  // In hPa: p/100 - ((hub - h_p) 1)/8
  PY_TRY(p_hPa, value_truediv(p, value_int(100)));
  PY_TRY(rise_p, value_sub(hub, h_p));
  PY_TRY(rise_p1, value_mul(rise_p, value_int(1)));
  PY_TRY(drop, value_truediv(rise_p1, value_int(8)));
  PY_TRY(p_hub_hPa, value_sub(p_hPa, drop));
  PY_TRY(positive_hub, value_lt(value_int(0), p_hub_hPa));
  PROC_CHECK(proc_require(positive_hub, "the pressure at hub height must stay positive"));
  Value rho;
  if (value_eq(model, proc_str("barometric"))) {
    // (((p_hub 1.225) 288.15) 100) / (101330 T_hub)
    PY_TRY(n1, value_mul(p_hub_hPa, value_float(1.225)));
    PY_TRY(n2, value_mul(n1, value_float(288.15)));
    PY_TRY(n3, value_mul(n2, value_int(100)));
    PY_TRY(den, value_mul(value_int(101330), T_hub));
    PY_TRY(r, value_truediv(n3, den));
    rho = r;
  } else {
    // (p_hub 100) / (287.058 T_hub)
    PY_TRY(num, value_mul(p_hub_hPa, value_int(100)));
    PY_TRY(den, value_mul(value_float(287.058), T_hub));
    PY_TRY(r, value_truediv(num, den));
    rho = r;
  }
  PY_TRY(p_hub, value_mul(p_hub_hPa, value_int(100)));
  return proc_round_outputs(proc_dict({{"T_hub", T_hub}, {"p_hub", p_hub}, {"rho", rho}}));
}

PyResult energy_wind_power_compute(Value rho, Value D, Value v, Value cp) {
  const Value positive[] = {rho, D, v};
  PROC_CHECK(proc_require_positive("the air density, rotor diameter and wind speed", positive));
  PY_TRY(area, swept_area(D));
  // P_wind = ((0.5 rho) area) v^3
  PY_TRY(half_rho, value_mul(value_float(0.5), rho));
  PY_TRY(half_rho_area, value_mul(half_rho, area));
  PY_TRY(v3, value_pow(v, value_int(3)));
  PY_TRY(P_wind, value_mul(half_rho_area, v3));
  PY_TRY(betz, betz_limit_get());
  PY_TRY(P_betz, value_mul(betz, P_wind));
  // power_density = (0.5 rho) v^3, formed afresh
  PY_TRY(half_rho_again, value_mul(value_float(0.5), rho));
  PY_TRY(v3_again, value_pow(v, value_int(3)));
  PY_TRY(power_density, value_mul(half_rho_again, v3_again));
  Value out = proc_dict({{"P_wind", P_wind}, {"P_betz", P_betz}, {"power_density", power_density}, {"area", area}});
  if (!value_is(cp, value_none())) {
    PY_TRY(cp_ok, proc_all_hold([&] { return value_lt(value_int(0), cp); },
                                [&]() -> PyRes<bool> {
                                  PY_TRY(limit, betz_limit_get());
                                  PY_TRY(bound, value_add(limit, value_float(1e-12)));
                                  return value_le(cp, bound);
                                }));
    PROC_CHECK(proc_require(cp_ok, "the power coefficient must lie between 0 and the Betz limit 16/27 = 0.593"));
    PY_TRY(P, value_mul(cp, P_wind));
    PROC_CHECK(value_setitem(out, proc_str("P"), P));
  }
  return proc_round_outputs(std::move(out));
}

PyResult energy_actuator_disc_compute(Value a, Value rho, Value D, Value v) {
  PY_TRY(a_ok, proc_all_hold([&]() -> PyRes<bool> { return proc_is_real(a); },
                             [&] { return value_le(value_int(0), a); },
                             [&] { return value_lt(a, value_float(0.5)); }));
  PROC_CHECK(proc_require(a_ok, "the axial induction factor a must lie in [0, 0.5) (momentum theory fails beyond 0.5)"));
  const Value positive[] = {rho, D, v};
  PROC_CHECK(proc_require_positive("the air density, rotor diameter and wind speed", positive));
  PY_TRY(A, swept_area(D));
  // Cp = (4 a) (1 - a)^2, Ct = (4 a) (1 - a)
  PY_TRY(four_a, value_mul(value_int(4), a));
  PY_TRY(one_minus_a, value_sub(value_int(1), a));
  PY_TRY(square, value_pow(one_minus_a, value_int(2)));
  PY_TRY(Cp, value_mul(four_a, square));
  PY_TRY(four_a_t, value_mul(value_int(4), a));
  PY_TRY(one_minus_a_t, value_sub(value_int(1), a));
  PY_TRY(Ct, value_mul(four_a_t, one_minus_a_t));
  // q = ((0.5 rho) A) v^2
  PY_TRY(half_rho, value_mul(value_float(0.5), rho));
  PY_TRY(half_rho_A, value_mul(half_rho, A));
  PY_TRY(v2, value_pow(v, value_int(2)));
  PY_TRY(q, value_mul(half_rho_A, v2));
  // v_disc = v (1 - a), v_wake = v (1 - 2 a)
  PY_TRY(slowed, value_sub(value_int(1), a));
  PY_TRY(v_disc, value_mul(v, slowed));
  PY_TRY(two_a, value_mul(value_int(2), a));
  PY_TRY(wake, value_sub(value_int(1), two_a));
  PY_TRY(v_wake, value_mul(v, wake));
  // P = (Cp q) v, T = Ct q
  PY_TRY(Cp_q, value_mul(Cp, q));
  PY_TRY(P, value_mul(Cp_q, v));
  PY_TRY(T, value_mul(Ct, q));
  return proc_round_outputs(
      proc_dict({{"Cp", Cp}, {"Ct", Ct}, {"v_disc", v_disc}, {"v_wake", v_wake}, {"P", P}, {"T", T}}));
}
