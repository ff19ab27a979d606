#include "procedures/wind.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/module_constant.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/runtime.h"
#include "pympf/mpmath.h"

namespace {

struct BetzLimitDef {
  static constexpr const char* name = "BETZ_LIMIT";
  static PyResult init() { return value_float(16.0 / 27.0); }
};

PyResult at(const Value& seq, std::int64_t i) { return value_getitem(seq, value_int(i)); }

// len(speeds) - 1, the number of segments of a curve.
PyRes<std::int64_t> segment_count(const Value& speeds) {
  PY_TRY(count, builtin_len(speeds));
  PY_TRY(points, value_to_i64(count));
  return points - 1;
}

std::span<const Value> one(const Value& x) { return std::span<const Value>(&x, 1); }

// mpmath.gammainc(a, xa, xb, regularized=True).
PyResult regularized_gammainc(const Value& a, const Value& xa, const Value& xb) {
  const Value args[] = {a, xa, xb};
  const std::pair<std::string, Value> kw[] = {{"regularized", value_bool(true)}};
  return mpmath_call("gammainc", args, kw);
}

// The power curves, in either lane (kernel.h): a curve is a pair of sequences, runtime lists on
// the boxed lane and contiguous floats on the double lane.
template <class L>
using Seq = typename L::Seq;

// all([a < b for a, b in zip(xs, xs[1:])]): the list of truths built whole, then tested.
template <class L>
PyRes<bool> increases_strictly(L& l, const Seq<L>& xs) {
  return l.all_increasing(xs);
}

template <class L>
PyStatus check_power_curve(L& l, const Seq<L>& speeds, const Seq<L>& powers) {
  PY_TRY(n_speeds, l.len(speeds));
  PY_TRY(n_powers, l.len(powers));
  PROC_CHECK(proc_require(l.eq(n_speeds, n_powers), "give one power for every wind speed of the curve"));
  PY_TRY(two_points, l.le(l.i(2), n_speeds));
  PROC_CHECK(proc_require(two_points, "the power curve needs at least two points"));
  PY_TRY(rising, increases_strictly(l, speeds));
  PROC_CHECK(proc_require(rising, "the wind speeds of the curve must increase strictly"));
  // (0 <= speeds[0]) and all([0 <= p for p in powers])
  PY_TRY(first, l.at(speeds, 0));
  PY_TRY(not_negative, l.le(l.i(0), first));
  if (not_negative) {
    PY_TRY(powers_not_negative, l.all_at_least(l.i(0), powers));
    not_negative = powers_not_negative;
  }
  return proc_require(not_negative, "speeds and powers must not be negative");
}

// The output at v in kW: 0.0 outside the listed speeds, else linear between the points of the
// first segment [speeds[i], speeds[i+1]] that holds v (a listed speed gives its power exactly).
template <class L>
PyRes<LaneNum<L>> power_curve_interp(L& l, const LaneNum<L>& v, const Seq<L>& speeds, const Seq<L>& powers) {
  PY_TRY(first, l.at(speeds, 0));
  PY_TRY(below, l.lt(v, first));
  if (below) return l.f(0.0);
  PY_TRY(last, l.at(speeds, -1));
  PY_TRY(above, l.lt(last, v));
  if (above) return l.f(0.0);
  PY_TRY(points, l.count(speeds));
  for (std::int64_t i = 0; i < points - 1; ++i) {
    PY_TRY(va, l.at(speeds, i));
    PY_TRY(vb, l.at(speeds, i + 1));
    PY_TRY(from_left, l.le(va, v));
    if (!from_left) continue;
    PY_TRY(to_right, l.le(v, vb));
    if (!to_right) continue;
    PY_TRY(pb, l.at(powers, i + 1));
    if (l.eq(v, vb)) return l.to_float(pb);
    // powers[i] + ((powers[i+1] - powers[i]) (v - speeds[i])) / (speeds[i+1] - speeds[i])
    PY_TRY(pa, l.at(powers, i));
    PY_TRY(rise, l.sub(pb, pa));
    PY_TRY(run, l.sub(v, va));
    PY_TRY(scaled, l.mul(rise, run));
    PY_TRY(width, l.sub(vb, va));
    PY_TRY(share, l.div(scaled, width));
    return l.add(pa, share);
  }
  PY_TRY(p_last, l.at(powers, -1));
  return l.to_float(p_last);
}

// The last power (1.225/rho)^e of a density correction on the double lane. The speeds up to
// 7.5 m/s share the factor (1.225/rho)^(1/3), those from 12.5 m/s the factor (1.225/rho)^(2/3):
// the library's pow of the same two floats each time, so a run of them takes it once.
struct CorrectionPower {
  std::uint64_t base = 0, exponent = 0;  // bits of the floats
  double power = 0.0;
  bool known = false;
};

template <class L>
PyRes<LaneNum<L>> correction_factor(L& l, CorrectionPower& last, const LaneNum<L>& ratio, const LaneNum<L>& e) {
  if constexpr (L::doubles) {
    const std::uint64_t base = std::bit_cast<std::uint64_t>(ratio), exponent = std::bit_cast<std::uint64_t>(e);
    if (last.known && last.base == base && last.exponent == exponent) return last.power;
    PY_TRY(power, l.pow(ratio, e));
    last = CorrectionPower{base, exponent, power, true};
    return power;
  } else {
    return l.pow(ratio, e);
  }
}

// The rescaled speed ((1.225/rho)^e) s of a listed speed s, e rising from 1/3 to 2/3 between 7.5
// and 12.5 m/s.
template <class L>
PyRes<LaneNum<L>> density_corrected_speed(L& l, CorrectionPower& last, const LaneNum<L>& s, const LaneNum<L>& rho) {
  LaneNum<L> e;
  PY_TRY(low, l.le(s, l.f(7.5)));
  if (low) {
    PY_TRY(third, l.div(l.i(1), l.i(3)));
    e = third;
  } else {
    PY_TRY(high, l.le(l.f(12.5), s));
    if (high) {
      PY_TRY(two_thirds, l.div(l.i(2), l.i(3)));
      e = two_thirds;
    } else {
      // 1/3 + ((s - 7.5) (2/3 - 1/3)) / (12.5 - 7.5)
      PY_TRY(third, l.div(l.i(1), l.i(3)));
      PY_TRY(above, l.sub(s, l.f(7.5)));
      PY_TRY(two_thirds, l.div(l.i(2), l.i(3)));
      PY_TRY(third_again, l.div(l.i(1), l.i(3)));
      PY_TRY(spread, l.sub(two_thirds, third_again));
      PY_TRY(rise, l.mul(above, spread));
      PY_TRY(width, l.sub(l.f(12.5), l.f(7.5)));
      PY_TRY(share, l.div(rise, width));
      PY_TRY(mixed, l.add(third, share));
      e = mixed;
    }
  }
  PY_TRY(ratio, l.div(l.f(1.225), rho));
  PY_TRY(factor, correction_factor(l, last, ratio, e));
  return l.mul(factor, s);
}

// The output in kW of the curve unchanged: its checks, the wind speed's, the interpolation.
template <class L>
PyRes<LaneNum<L>> power_curve_output(L& l, const Seq<L>& speeds, const Seq<L>& powers, const LaneNum<L>& v) {
  PROC_CHECK(check_power_curve(l, speeds, powers));
  PROC_CHECK(l.require_nonnegative("the wind speed", v));
  return power_curve_interp(l, v, speeds, powers);
}

// The output in kW of the curve with its speeds rescaled to the air density rho.
template <class L>
PyRes<LaneNum<L>> power_curve_density_corrected(L& l, const Seq<L>& speeds, const Seq<L>& powers,
                                                const LaneNum<L>& v, const LaneNum<L>& rho) {
  PROC_CHECK(check_power_curve(l, speeds, powers));
  PROC_CHECK(l.require_nonnegative("the wind speed", v));
  PY_TRY(above_least, l.lt(l.f(0.5), rho));
  bool rho_ok = above_least;
  if (rho_ok) {
    PY_TRY(below_most, l.lt(rho, l.f(1.6)));
    rho_ok = below_most;
  }
  PROC_CHECK(proc_require(rho_ok, "the air density must lie between 0.5 and 1.6 kg/m^3"));
  CorrectionPower last;
  PY_TRY(corrected,
         l.map(speeds, [&](const LaneNum<L>& s) { return density_corrected_speed(l, last, s, rho); }));
  PY_TRY(rising, increases_strictly(l, Seq<L>(corrected)));
  PROC_CHECK(proc_require(rising, "the density-corrected curve is not increasing; the correction does not apply"));
  return power_curve_interp(l, v, Seq<L>(corrected), powers);
}

// A curve's two lists as contiguous floats, when each of their items is a finite float.
struct CurveDoubles {
  LaneFloats speeds_read, powers_read;
  Seq<DoubleLane> speeds, powers;
  bool read(const Value& s, const Value& p) {
    if (!speeds_read.read(s) || !powers_read.read(p)) return false;
    speeds = speeds_read.view();
    powers = powers_read.view();
    return true;
  }
};

// P_kW and P = 1000 P_kW.
template <class N>
struct CurveOutputs {
  N P_kW, P;
};

template <class L>
PyRes<CurveOutputs<LaneNum<L>>> curve_outputs(L& l, const LaneNum<L>& P_kW) {
  PY_TRY(P, l.mul(l.i(1000), P_kW));
  return CurveOutputs<LaneNum<L>>{P_kW, P};
}

// The two outputs, rounded.
PyResult rounded_outputs(const CurveOutputs<double>& o) {
  thread_local const LaneOutputKeys<2> keys(POWER_CURVE_OUTPUTS);
  return lane_float_outputs(keys, {o.P_kW, o.P});
}
PyResult rounded_outputs(const CurveOutputs<Value>& o) {
  return proc_round_outputs(proc_dict({{"P_kW", o.P_kW}, {"P", o.P}}));
}

// The outputs of a curve kernel's result on the double lane, or its error.
PyResult lane_curve_result(const PyRes<CurveOutputs<double>>& r) {
  if (!r.ok()) return PyErr(r.error());
  return rounded_outputs(r.value());
}

// The air at hub height, in either lane: the temperature, the pressure and the density
// (`barometric` or the ideal gas), after the checks.
template <class L>
PyRes<std::array<LaneNum<L>, 3>> hub_air(L& l, const LaneNum<L>& p, const LaneNum<L>& h_p, const LaneNum<L>& T,
                                         const LaneNum<L>& h_T, const LaneNum<L>& hub, bool barometric) {
  using N = LaneNum<L>;
  const N positive[] = {p, T};
  PROC_CHECK(l.require_positive("the pressure and the temperature", positive));
  const N heights[] = {h_p, h_T, hub};
  PROC_CHECK(l.require_nonnegative("the heights", heights));
  // T_hub = T - 0.0065 (hub - h_T)
  PY_TRY(rise_T, l.sub(hub, h_T));
  PY_TRY(cooling, l.mul(l.f(0.0065), rise_T));
  PY_TRY(T_hub, l.sub(T, cooling));
  PY_TRY(warm, l.lt(l.i(150), T_hub));
  PROC_CHECK(proc_require(warm, "the temperature at hub height must stay above 150 K"));
  // In hPa: p/100 - ((hub - h_p) 1)/8
  PY_TRY(p_hPa, l.div(p, l.i(100)));
  PY_TRY(rise_p, l.sub(hub, h_p));
  PY_TRY(rise_p1, l.mul(rise_p, l.i(1)));
  PY_TRY(drop, l.div(rise_p1, l.i(8)));
  PY_TRY(p_hub_hPa, l.sub(p_hPa, drop));
  PY_TRY(positive_hub, l.lt(l.i(0), p_hub_hPa));
  PROC_CHECK(proc_require(positive_hub, "the pressure at hub height must stay positive"));
  N rho;
  if (barometric) {
    // (((p_hub 1.225) 288.15) 100) / (101330 T_hub)
    PY_TRY(n1, l.mul(p_hub_hPa, l.f(1.225)));
    PY_TRY(n2, l.mul(n1, l.f(288.15)));
    PY_TRY(n3, l.mul(n2, l.i(100)));
    PY_TRY(den, l.mul(l.i(101330), T_hub));
    PY_TRY(r, l.div(n3, den));
    rho = r;
  } else {
    // (p_hub 100) / (287.058 T_hub)
    PY_TRY(num, l.mul(p_hub_hPa, l.i(100)));
    PY_TRY(den, l.mul(l.f(287.058), T_hub));
    PY_TRY(r, l.div(num, den));
    rho = r;
  }
  PY_TRY(p_hub, l.mul(p_hub_hPa, l.i(100)));
  return std::array<N, 3>{T_hub, p_hub, rho};
}

// The swept area ((pi D) D) / 4.
template <class L>
PyRes<LaneNum<L>> swept_area_in(L& l, const LaneNum<L>& D) {
  PY_TRY(piD, l.mul(l.f(PI), D));
  PY_TRY(piDD, l.mul(piD, D));
  return l.div(piDD, l.i(4));
}

// The power in the wind through a rotor, the Betz limit of it, the power density and the swept
// area, and with a power coefficient cp (null where not given) the rotor's power; after the checks.
template <class L>
PyRes<std::array<LaneNum<L>, 5>> wind_power_of(L& l, const LaneNum<L>& rho, const LaneNum<L>& D, const LaneNum<L>& v,
                                               const LaneNum<L>* cp) {
  using N = LaneNum<L>;
  const N positive[] = {rho, D, v};
  PROC_CHECK(l.require_positive("the air density, rotor diameter and wind speed", positive));
  PY_TRY(area, swept_area_in(l, D));
  // P_wind = ((0.5 rho) area) v^3
  PY_TRY(half_rho, l.mul(l.f(0.5), rho));
  PY_TRY(half_rho_area, l.mul(half_rho, area));
  PY_TRY(v3, l.pow(v, l.i(3)));
  PY_TRY(P_wind, l.mul(half_rho_area, v3));
  PY_TRY(betz, l.number(betz_limit_get()));
  PY_TRY(P_betz, l.mul(betz, P_wind));
  // power_density = (0.5 rho) v^3, formed afresh
  PY_TRY(half_rho_again, l.mul(l.f(0.5), rho));
  PY_TRY(v3_again, l.pow(v, l.i(3)));
  PY_TRY(power_density, l.mul(half_rho_again, v3_again));
  N P = P_wind;  // not an output without cp
  if (cp) {
    PY_TRY(cp_ok, proc_all_hold([&] { return l.lt(l.i(0), *cp); },
                                [&]() -> PyRes<bool> {
                                  PY_TRY(limit, l.number(betz_limit_get()));
                                  PY_TRY(bound, l.add(limit, l.f(1e-12)));
                                  return l.le(*cp, bound);
                                }));
    PROC_CHECK(proc_require(cp_ok, "the power coefficient must lie between 0 and the Betz limit 16/27 = 0.593"));
    PY_TRY(P_cp, l.mul(*cp, P_wind));
    P = P_cp;
  }
  return std::array<N, 5>{P_wind, P_betz, power_density, area, P};
}

// The actuator disc of axial induction a: the power and thrust coefficients, the speeds at the
// disc and in the wake, the power and the thrust; after the checks.
template <class L>
PyRes<std::array<LaneNum<L>, 6>> actuator_disc(L& l, const LaneNum<L>& a, const LaneNum<L>& rho, const LaneNum<L>& D,
                                               const LaneNum<L>& v) {
  using N = LaneNum<L>;
  PY_TRY(a_ok, proc_all_hold(
                   [&]() -> PyRes<bool> {
                     if constexpr (L::doubles) {
                       return true;
                     } else {
                       return proc_is_real(a);
                     }
                   },
                   [&] { return l.le(l.i(0), a); }, [&] { return l.lt(a, l.f(0.5)); }));
  PROC_CHECK(
      proc_require(a_ok, "the axial induction factor a must lie in [0, 0.5) (momentum theory fails beyond 0.5)"));
  const N positive[] = {rho, D, v};
  PROC_CHECK(l.require_positive("the air density, rotor diameter and wind speed", positive));
  PY_TRY(A, swept_area_in(l, D));
  // Cp = (4 a) (1 - a)^2, Ct = (4 a) (1 - a)
  PY_TRY(four_a, l.mul(l.i(4), a));
  PY_TRY(one_minus_a, l.sub(l.i(1), a));
  PY_TRY(square, l.pow(one_minus_a, l.i(2)));
  PY_TRY(Cp, l.mul(four_a, square));
  PY_TRY(four_a_t, l.mul(l.i(4), a));
  PY_TRY(one_minus_a_t, l.sub(l.i(1), a));
  PY_TRY(Ct, l.mul(four_a_t, one_minus_a_t));
  // q = ((0.5 rho) A) v^2
  PY_TRY(half_rho, l.mul(l.f(0.5), rho));
  PY_TRY(half_rho_A, l.mul(half_rho, A));
  PY_TRY(v2, l.pow(v, l.i(2)));
  PY_TRY(q, l.mul(half_rho_A, v2));
  // v_disc = v (1 - a), v_wake = v (1 - 2 a)
  PY_TRY(slowed, l.sub(l.i(1), a));
  PY_TRY(v_disc, l.mul(v, slowed));
  PY_TRY(two_a, l.mul(l.i(2), a));
  PY_TRY(wake, l.sub(l.i(1), two_a));
  PY_TRY(v_wake, l.mul(v, wake));
  // P = (Cp q) v, T = Ct q
  PY_TRY(Cp_q, l.mul(Cp, q));
  PY_TRY(P, l.mul(Cp_q, v));
  PY_TRY(T, l.mul(Ct, q));
  return std::array<N, 6>{Cp, Ct, v_disc, v_wake, P, T};
}

// The wind speed at another height by the power law, after the checks: v1 (h2/h1)^alpha.
template <class L>
PyRes<LaneNum<L>> shear_power_law(L& l, const LaneNum<L>& v1, const LaneNum<L>& h1, const LaneNum<L>& h2,
                                  const LaneNum<L>& alpha) {
  const LaneNum<L> positive[] = {v1, h1, h2};
  PROC_CHECK(l.require_positive("the wind speed and the heights", positive));
  PY_TRY(alpha_ok, proc_all_hold([&] { return l.le(l.i(0), alpha); }, [&] { return l.le(alpha, l.i(1)); }));
  PROC_CHECK(proc_require(alpha_ok, "the shear exponent alpha must lie between 0 and 1"));
  PY_TRY(ratio, l.div(h2, h1));
  PY_TRY(factor, l.pow(ratio, alpha));
  return l.mul(v1, factor);
}

// The wind speed at another height by the log law over a roughness length z0 and an obstacle
// height d, after the checks: (v1 ln((h2 - 0.7 d)/z0)) / ln((h1 - 0.7 d)/z0).
template <class L>
PyRes<LaneNum<L>> shear_log(L& l, const LaneNum<L>& v1, const LaneNum<L>& h1, const LaneNum<L>& h2,
                            const LaneNum<L>& z0, const LaneNum<L>& d) {
  using N = LaneNum<L>;
  const N positive[] = {v1, h1, h2, z0};
  PROC_CHECK(l.require_positive("the wind speed, the heights and the roughness length", positive));
  PROC_CHECK(l.require_nonnegative("the obstacle height", d));
  // h - 0.7 d, the height above the displacement height.
  auto above_displacement = [&](const N& h) -> PyRes<N> {
    PY_TRY(displacement, l.mul(l.f(0.7), d));
    return l.sub(h, displacement);
  };
  PY_TRY(clear, proc_all_hold(
                    [&]() -> PyRes<bool> {
                      PY_TRY(z1, above_displacement(h1));
                      return l.lt(z0, z1);
                    },
                    [&]() -> PyRes<bool> {
                      PY_TRY(z2, above_displacement(h2));
                      return l.lt(z0, z2);
                    }));
  PROC_CHECK(proc_require(clear, "both heights must exceed the displacement height 0.7 d plus the roughness length"));
  PY_TRY(z2, above_displacement(h2));
  PY_TRY(q2, l.div(z2, z0));
  PY_TRY(ln2, l.log(q2));
  PY_TRY(numerator, l.mul(v1, ln2));
  PY_TRY(z1, above_displacement(h1));
  PY_TRY(q1, l.div(z1, z0));
  PY_TRY(ln1, l.log(q1));
  return l.div(numerator, ln1);
}

// The output dict {"v2": v2}, rounded.
PyResult shear_outputs(double v2) {
  thread_local const LaneOutputKeys<1> keys(WIND_SHEAR_LOG_OUTPUTS);
  return lane_float_outputs(keys, {v2});
}
PyResult shear_outputs(const Value& v2) { return proc_round_outputs(proc_dict({{"v2", v2}})); }

// ---------------------------------------------------------------------------------------------
// The Weibull wind statistics, in either lane.

// 1 < k <= 5 for a real k (`k_is_real`), chained, then 0 < c.
template <class L>
PyStatus weibull_check(L& l, const LaneNum<L>& k, bool k_is_real, const LaneNum<L>& c) {
  bool k_ok = k_is_real;
  if (k_ok) {
    PY_TRY(above, l.lt(l.f(1.0), k));
    k_ok = above;
    if (k_ok) {
      PY_TRY(below, l.le(k, l.f(5.0)));
      k_ok = below;
    }
  }
  PROC_CHECK(proc_require(k_ok, "the Weibull shape k must lie in (1, 5]"));
  return l.require_positive("the Weibull scale c", c);
}

template <class L>
PyRes<std::array<LaneNum<L>, 5>> weibull_wind(L& l, const LaneNum<L>& k, bool k_is_real, const LaneNum<L>& c,
                                               const LaneNum<L>& rho) {
  PROC_CHECK(weibull_check(l, k, k_is_real, c));
  PROC_CHECK(l.require_positive("the air density", rho));
  // g1 = gamma(1 + 1/k), g3 = gamma(1 + 3/k)
  PY_TRY(inv_k, l.div(l.i(1), k));
  PY_TRY(arg1, l.add(l.i(1), inv_k));
  PY_TRY(g1, l.gamma(arg1));
  PY_TRY(three_k, l.div(l.i(3), k));
  PY_TRY(arg3, l.add(l.i(1), three_k));
  PY_TRY(g3, l.gamma(arg3));

  PY_TRY(v_mean, l.mul(c, g1));
  // ((0.5 rho) c^3) g3
  PY_TRY(half_rho, l.mul(l.f(0.5), rho));
  PY_TRY(c3, l.pow(c, l.i(3)));
  PY_TRY(half_rho_c3, l.mul(half_rho, c3));
  PY_TRY(power_density, l.mul(half_rho_c3, g3));
  // g3 / g1^3
  PY_TRY(g1_cubed, l.pow(g1, l.i(3)));
  PY_TRY(epf, l.div(g3, g1_cubed));
  // c ((k - 1)/k)^(1/k)
  PY_TRY(k_minus, l.sub(k, l.i(1)));
  PY_TRY(base_mp, l.div(k_minus, k));
  PY_TRY(exp_mp, l.div(l.i(1), k));
  PY_TRY(pow_mp, l.pow(base_mp, exp_mp));
  PY_TRY(v_mp, l.mul(c, pow_mp));
  // c ((k + 2)/k)^(1/k)
  PY_TRY(k_plus, l.add(k, l.i(2)));
  PY_TRY(base_me, l.div(k_plus, k));
  PY_TRY(exp_me, l.div(l.i(1), k));
  PY_TRY(pow_me, l.pow(base_me, exp_me));
  PY_TRY(v_me, l.mul(c, pow_me));
  return std::array<LaneNum<L>, 5>{v_mean, power_density, epf, v_mp, v_me};
}

}  // namespace

PyResult betz_limit_get() { return ModuleConstant<BetzLimitDef>::get(); }

PyResult energy_wind_shear_power_law_compute(Value v1, Value h1, Value h2, Value alpha) {
  return lane_either([](auto& l, const auto&... a) { return shear_power_law(l, a...); },
                     [](const auto& v2) { return shear_outputs(v2); }, v1, h1, h2, alpha);
}

std::optional<PyStatus> energy_wind_shear_power_law_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) { return shear_power_law(l, a...); });
}

PyResult energy_wind_shear_log_compute(Value v1, Value h1, Value h2, Value z0, Value d) {
  return lane_either([](auto& l, const auto&... a) { return shear_log(l, a...); },
                     [](const auto& v2) { return shear_outputs(v2); }, v1, h1, h2, z0, d);
}

std::optional<PyStatus> energy_wind_shear_log_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<5>(args, outputs, [](DoubleLane& l, auto... a) { return shear_log(l, a...); });
}

PyResult energy_hub_air_density_compute(Value p, Value h_p, Value T, Value h_T, Value hub, Value model) {
  thread_local const LaneOutputKeys<3> keys(HUB_AIR_DENSITY_OUTPUTS);
  const bool barometric = value_eq(model, proc_str("barometric"));
  return lane_either([barometric](auto& l, const auto&... a) { return hub_air(l, a..., barometric); },
                     [](const auto& v) { return lane_rounded_outputs(keys, v); }, p, h_p, T, h_T, hub);
}

std::optional<PyStatus> energy_hub_air_density_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::string_view> model = args.text(5);
  if (!model) return std::nullopt;
  const bool barometric = *model == "barometric";
  return typed_lane_run<5>(args, outputs,
                           [barometric](DoubleLane& l, auto... a) { return hub_air(l, a..., barometric); });
}

PyResult energy_wind_power_compute(Value rho, Value D, Value v, Value cp) {
  thread_local const LaneOutputKeys<5> keys(WIND_POWER_OUTPUTS);
  const bool has_cp = !value_is(cp, value_none());
  const std::size_t count = has_cp ? 5 : 4;
  if (lane_floats({&rho, &D, &v}) && (!has_cp || lane_float(cp))) {
    const double cp_f = has_cp ? cp.as_float() : 0.0;
    if (auto r = lane_run([&](DoubleLane& l) {
          return wind_power_of(l, rho.as_float(), D.as_float(), v.as_float(), has_cp ? &cp_f : nullptr);
        })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value(), count);
    }
  }
  BoxedLane l;
  PY_TRY(out, wind_power_of(l, rho, D, v, has_cp ? &cp : nullptr));
  return lane_rounded_outputs(keys, out, count);
}

std::optional<PyStatus> energy_wind_power_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::array<double, 3>> x = typed_numbers<3>(args);
  if (!x) return std::nullopt;
  const std::optional<double> cp = args.number(3);
  if (!cp && !args.none(3)) return std::nullopt;
  const double cp_f = cp.value_or(0.0);
  return typed_answer(
      lane_run([&](DoubleLane& l) { return wind_power_of(l, (*x)[0], (*x)[1], (*x)[2], cp ? &cp_f : nullptr); }), outputs);
}

std::size_t energy_wind_power_output_count(const TypedArgs& args) { return args.none(3) ? 4 : 5; }

PyResult energy_actuator_disc_compute(Value a, Value rho, Value D, Value v) {
  thread_local const LaneOutputKeys<6> keys(ACTUATOR_DISC_OUTPUTS);
  return lane_either([](auto& l, const auto&... x) { return actuator_disc(l, x...); },
                     [](const auto& out) { return lane_rounded_outputs(keys, out); }, a, rho, D, v);
}

std::optional<PyStatus> energy_actuator_disc_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<4>(args, outputs, [](DoubleLane& l, auto... a) { return actuator_disc(l, a...); });
}

PyStatus wind_check_weibull(const Value& k, const Value& c) {
  BoxedLane l;
  return weibull_check(l, k, proc_is_real(k), c);
}

PyResult energy_weibull_wind_compute(Value k, Value c, Value rho) {
  thread_local const LaneOutputKeys<5> keys(WEIBULL_WIND_OUTPUTS);
  if (lane_floats({&k, &c, &rho})) {
    if (auto r = lane_run([&](DoubleLane& l) { return weibull_wind(l, k.as_float(), true, c.as_float(), rho.as_float()); })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, weibull_wind(l, k, proc_is_real(k), c, rho));
  return lane_rounded_outputs(keys, v);
}

std::optional<PyStatus> energy_weibull_wind_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<3>(args, outputs,
                           [](DoubleLane& l, double k, double c, double rho) { return weibull_wind(l, k, true, c, rho); });
}

PyStatus wind_check_power_curve(const Value& speeds, const Value& powers) {
  if (CurveDoubles c; c.read(speeds, powers)) {
    if (auto r = lane_run([&](DoubleLane& l) { return check_power_curve(l, c.speeds, c.powers); }))
      return std::move(*r);
  }
  BoxedLane l;
  return check_power_curve(l, speeds, powers);
}

PyResult wind_power_curve_interp(const Value& v, const Value& speeds, const Value& powers) {
  BoxedLane l;
  return power_curve_interp(l, v, speeds, powers);
}

PyResult energy_power_curve_output_compute(Value speeds, Value powers, Value v) {
  if (CurveDoubles c; lane_float(v) && c.read(speeds, powers)) {
    if (auto r = lane_run([&](DoubleLane& l) -> PyRes<CurveOutputs<double>> {
          PY_TRY(P_kW, power_curve_output(l, c.speeds, c.powers, v.as_float()));
          return curve_outputs(l, P_kW);
        }))
      return lane_curve_result(*r);
  }
  BoxedLane l;
  PY_TRY(P_kW, power_curve_output(l, speeds, powers, v));
  PY_TRY(outputs, curve_outputs(l, P_kW));
  return rounded_outputs(outputs);
}

PyResult energy_power_curve_density_corrected_compute(Value speeds, Value powers, Value v, Value rho) {
  if (CurveDoubles c; lane_floats({&v, &rho}) && c.read(speeds, powers)) {
    if (auto r = lane_run([&](DoubleLane& l) -> PyRes<CurveOutputs<double>> {
          PY_TRY(P_kW, power_curve_density_corrected(l, c.speeds, c.powers, v.as_float(), rho.as_float()));
          return curve_outputs(l, P_kW);
        }))
      return lane_curve_result(*r);
  }
  BoxedLane l;
  PY_TRY(P_kW, power_curve_density_corrected(l, speeds, powers, v, rho));
  PY_TRY(outputs, curve_outputs(l, P_kW));
  return rounded_outputs(outputs);
}

// A curve kernel's result on the double lane for a typed form: P_kW and P in their dict's order.
template <class Kernel>
std::optional<PyStatus> curve_typed(std::span<double> outputs, const Kernel& kernel) {
  return typed_answer(lane_run([&](DoubleLane& l) -> PyRes<std::array<double, 2>> {
                        PY_TRY(P_kW, kernel(l));
                        PY_TRY(o, curve_outputs(l, P_kW));
                        return std::array<double, 2>{o.P_kW, o.P};
                      }),
                      outputs);
}

std::optional<PyStatus> energy_power_curve_output_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::span<const double>> speeds = args.doubles(0), powers = args.doubles(1);
  const std::optional<double> v = args.number(2);
  if (!speeds || !powers || !v) return std::nullopt;
  return curve_typed(outputs, [&](DoubleLane& l) { return power_curve_output(l, *speeds, *powers, *v); });
}

std::optional<PyStatus> energy_power_curve_density_corrected_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::span<const double>> speeds = args.doubles(0), powers = args.doubles(1);
  const std::optional<double> v = args.number(2), rho = args.number(3);
  if (!speeds || !powers || !v || !rho) return std::nullopt;
  return curve_typed(outputs,
                     [&](DoubleLane& l) { return power_curve_density_corrected(l, *speeds, *powers, *v, *rho); });
}

Value wind_weibull_cdf_fn(const Value& c, const Value& k) {
  return value_new_function([c, k](std::span<const Value> args) -> PyResult {
    const Value v = args.empty() ? value_none() : args[0];
    PY_TRY(x, value_truediv(v, c));
    PY_TRY(y, value_pow(x, k));
    PY_TRY(minus_y, value_neg(y));
    PY_TRY(m, math_call("expm1", minus_y));
    return value_neg(m);
  });
}

PyResult energy_weibull_aep_compute(Value speeds, Value powers, Value k, Value c, Value hours) {
  PROC_CHECK(wind_check_power_curve(speeds, powers));
  PROC_CHECK(wind_check_weibull(k, c));
  PROC_CHECK(proc_require_positive("the hours per year", one(hours)));
  Value F = wind_weibull_cdf_fn(c, k);
  const Value zero[] = {value_int(0)};
  PY_TRY(acc0, mpmath_call("mpf", zero, {}));
  Value acc = acc0;
  PY_TRY(inv_k, value_truediv(value_int(1), k));
  PY_TRY(a, value_add(value_int(1), inv_k));

  PY_TRY(n, segment_count(speeds));
  for (std::int64_t i = 0; i < n; ++i) {
    PY_TRY(va, at(speeds, i));
    PY_TRY(vb, at(speeds, i + 1));
    // s = (powers[i+1] - powers[i]) / (vb - va), b0 = powers[i] - s va
    PY_TRY(pb, at(powers, i + 1));
    PY_TRY(pa, at(powers, i));
    PY_TRY(rise, value_sub(pb, pa));
    PY_TRY(width, value_sub(vb, va));
    PY_TRY(s, value_truediv(rise, width));
    PY_TRY(pa_again, at(powers, i));
    PY_TRY(s_va, value_mul(s, va));
    PY_TRY(b0, value_sub(pa_again, s_va));
    // dF = F(vb) - F(va)
    PY_TRY(Fb, value_call(F, one(vb)));
    PY_TRY(Fa, value_call(F, one(va)));
    PY_TRY(dF, value_sub(Fb, Fa));
    // M1 = (c Gamma(a)) gammainc(a, (va/c)^k, (vb/c)^k, regularized=True)
    PY_TRY(G, math_call("gamma", a));
    PY_TRY(cG, value_mul(c, G));
    PY_TRY(ra, value_truediv(va, c));
    PY_TRY(xa, value_pow(ra, k));
    PY_TRY(rb, value_truediv(vb, c));
    PY_TRY(xb, value_pow(rb, k));
    PY_TRY(inc, regularized_gammainc(a, xa, xb));
    PY_TRY(M1, value_mul(cG, inc));
    // acc += b0 dF + s M1
    PY_TRY(t0, value_mul(b0, dF));
    PY_TRY(t1, value_mul(s, M1));
    PY_TRY(term, value_add(t0, t1));
    PY_TRY(sum, value_iadd(acc, term));
    acc = std::move(sum);
  }
  PY_TRY(mean, builtin_float(acc));
  const Value curve[] = {powers};
  PY_TRY(pmax, builtin_minmax(curve, true));
  PY_TRY(kWh, value_mul(mean, hours));
  PY_TRY(AEP, value_truediv(kWh, value_float(1000.0)));
  Value capacity_factor = value_float(0.0);
  PY_TRY(producing, value_lt(value_int(0), pmax));
  if (producing) {
    PY_TRY(cf, value_truediv(mean, pmax));
    capacity_factor = cf;
  }
  return proc_round_outputs(
      proc_dict({{"mean_power_kW", mean}, {"AEP_MWh", AEP}, {"capacity_factor", capacity_factor}}));
}
