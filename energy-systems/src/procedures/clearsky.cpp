#include "procedures/clearsky.h"

#include <array>
#include <span>
#include <string_view>

#include "procedures/shared.h"
#include "procedures/solar.h"
#include "py/runtime.h"

namespace {

constexpr std::string_view SOLAR_CONSTANT_NAMES = "the solar constant";
constexpr std::string_view AIR_MASS_ZENITH_REFUSAL = "the zenith angle must be from 0 up to (not including) 90 degrees";
constexpr std::string_view PRESSURE_NAMES = "the pressure";
constexpr std::string_view ZENITH_85_REFUSAL = "the zenith angle must lie between 0 and 85 degrees";
constexpr std::string_view ERBS_GHI_NAMES = "the global horizontal irradiance";
constexpr std::string_view DISC_NAMES = "the global horizontal irradiance and the pressure";
constexpr std::string_view SUN_BELOW_REFUSAL = "the sun must be above the horizon (apparent zenith below 90 degrees)";
constexpr std::string_view TURBIDITY_REFUSAL = "the Linke turbidity must lie between 1 and 10";
constexpr std::string_view ALTITUDE_REFUSAL = "the altitude must lie between -500 m and 9000 m";
constexpr std::string_view ZENITH_180_REFUSAL = "the zenith angle must lie between 0 and 180 degrees";

// The standard pressure that turns a relative air mass into an absolute one, in Pa.
constexpr double P0 = 101325.0;

// DISC's polynomials in nested form, coefficients from the constant term up:
// p0 + x (p1 + x (p2 + ... + pn x)).
constexpr std::array<double, 4> DISC_A_LOW = {0.512, -1.56, 2.286, -2.222};
constexpr std::array<double, 2> DISC_B_LOW = {0.37, 0.962};
constexpr std::array<double, 3> DISC_C_LOW = {-0.28, 0.932, -2.048};
constexpr std::array<double, 4> DISC_A_HIGH = {-5.743, 21.77, -27.49, 11.56};
constexpr std::array<double, 4> DISC_B_HIGH = {41.4, -118.5, 66.05, 31.9};
constexpr std::array<double, 4> DISC_C_HIGH = {-47.01, 184.2, -222.0, 73.81};
// The clear-sky normal transmittance Knc in the air mass.
constexpr std::array<double, 5> DISC_KNC = {0.866, -0.122, 0.0121, -0.000653, 1.4e-05};

Value f(double x) { return value_float(x); }
Value i(std::int64_t x) { return value_int(x); }

// The nested polynomial, the innermost product formed first.
PyResult nested(std::span<const double> p, const Value& x) {
  Value acc = f(p.back());
  for (std::size_t k = p.size() - 1; k-- > 0;) {
    PY_TRY(prod, value_mul(x, acc));
    PY_TRY(sum, value_add(f(p[k]), prod));
    acc = sum;
  }
  return acc;
}

// A one-element positivity check.
PyStatus require_positive(std::string_view names, const Value& x) {
  return proc_require_positive(names, std::span<const Value>(&x, 1));
}

// 0 <= zenith <= 85 for a real number.
PyStatus check_zenith_85(const Value& zenith) {
  PY_TRY(ok, proc_real_between(i(0), true, zenith, i(85), true));
  return proc_require(ok, ZENITH_85_REFUSAL);
}

// min(max(ghi / (I0 max(cos z, 0.065)), 0.0), 1.0).
PyResult clearness_index(const Value& ghi, const Value& I0, const Value& cos_z) {
  PY_TRY(cos_floor, proc_max(cos_z, f(0.065)));
  PY_TRY(horizontal, value_mul(I0, cos_floor));
  PY_TRY(kt, value_truediv(ghi, horizontal));
  PY_TRY(kt_low, proc_max(kt, f(0.0)));
  return proc_min(kt_low, f(1.0));
}

}  // namespace

PyResult energy_extraterrestrial_irradiance_compute(Value n, Value method, Value solar_constant) {
  PROC_CHECK(solar_check_day(n));
  PROC_CHECK(require_positive(SOLAR_CONSTANT_NAMES, solar_constant));
  Value factor;
  if (value_eq(method, value_new_str("asce"))) {
    // 1 + 0.033 cos(2 pi n/365)
    PY_TRY(B, solar_day_angle(n, i(0)));
    PY_TRY(cos_B, math_call("cos", B));
    PY_TRY(term, value_mul(f(0.033), cos_B));
    PY_TRY(fa, value_add(i(1), term));
    factor = fa;
  } else {
    PY_TRY(B, solar_day_angle(n, i(1)));
    PY_TRY(fs, solar_distance_factor_spencer(B));
    factor = fs;
  }
  PY_TRY(G_on, value_mul(solar_constant, factor));
  return proc_round_outputs(proc_dict({{"G_on", G_on}, {"distance_factor", factor}}));
}

PyResult energy_air_mass_compute(Value zenith, Value model, Value pressure) {
  PY_TRY(zenith_ok, proc_real_between(i(0), true, zenith, i(90), false));
  PROC_CHECK(proc_require(zenith_ok, AIR_MASS_ZENITH_REFUSAL));
  PROC_CHECK(require_positive(PRESSURE_NAMES, pressure));
  PY_TRY(am_rel, solar_relative_airmass(zenith, model));
  PY_TRY(scaled, value_mul(am_rel, pressure));
  PY_TRY(am_abs, value_truediv(scaled, f(P0)));
  return proc_round_outputs(proc_dict({{"AM_relative", am_rel}, {"AM_absolute", am_abs}}));
}

PyResult energy_erbs_decomposition_compute(Value ghi, Value zenith, Value n) {
  PROC_CHECK(solar_check_day(n));
  PROC_CHECK(check_zenith_85(zenith));
  PROC_CHECK(require_positive(ERBS_GHI_NAMES, ghi));
  PY_TRY(G_on, solar_extraterrestrial(n));
  PY_TRY(c, solar_cosd(zenith));
  PY_TRY(kt, clearness_index(ghi, G_on, c));
  Value df;
  PY_TRY(overcast, value_le(kt, f(0.22)));
  if (overcast) {
    PY_TRY(slope, value_mul(f(0.09), kt));
    PY_TRY(d, value_sub(i(1), slope));
    df = d;
  } else {
    PY_TRY(partly, value_le(kt, f(0.8)));
    if (partly) {
      // (((0.9511 - 0.1604 kt) + 4.388 kt^2) - 16.638 kt^3) + 12.336 kt^4
      PY_TRY(t1, value_mul(f(0.1604), kt));
      PY_TRY(s1, value_sub(f(0.9511), t1));
      PY_TRY(kt2, value_pow(kt, i(2)));
      PY_TRY(t2, value_mul(f(4.388), kt2));
      PY_TRY(s2, value_add(s1, t2));
      PY_TRY(kt3, value_pow(kt, i(3)));
      PY_TRY(t3, value_mul(f(16.638), kt3));
      PY_TRY(s3, value_sub(s2, t3));
      PY_TRY(kt4, value_pow(kt, i(4)));
      PY_TRY(t4, value_mul(f(12.336), kt4));
      PY_TRY(d, value_add(s3, t4));
      df = d;
    } else {
      df = f(0.165);
    }
  }
  PY_TRY(dhi, value_mul(df, ghi));
  PY_TRY(beam, value_sub(ghi, dhi));
  PY_TRY(cos_z, solar_cosd(zenith));
  PY_TRY(dni, value_truediv(beam, cos_z));
  return proc_round_outputs(proc_dict({{"kt", kt}, {"diffuse_fraction", df}, {"dhi", dhi}, {"dni", dni}}));
}

PyResult energy_disc_dni_compute(Value ghi, Value zenith, Value n, Value pressure) {
  PROC_CHECK(solar_check_day(n));
  PROC_CHECK(check_zenith_85(zenith));
  const Value positive[] = {ghi, pressure};
  PROC_CHECK(proc_require_positive(DISC_NAMES, positive));
  PY_TRY(B, solar_day_angle(n, i(1)));
  PY_TRY(s, solar_distance_factor_spencer(B));
  PY_TRY(I0, value_mul(f(1370.0), s));
  PY_TRY(cz, solar_cosd(zenith));
  PY_TRY(kt, clearness_index(ghi, I0, cz));
  PY_TRY(m, solar_relative_airmass(zenith, value_new_str("kasten1966")));
  PY_TRY(mp, value_mul(m, pressure));
  PY_TRY(am_raw, value_truediv(mp, f(P0)));
  PY_TRY(AM, proc_min(am_raw, f(12.0)));
  PY_TRY(low, value_le(kt, f(0.6)));
  PY_TRY(a, nested(low ? std::span<const double>(DISC_A_LOW) : std::span<const double>(DISC_A_HIGH), kt));
  PY_TRY(b, nested(low ? std::span<const double>(DISC_B_LOW) : std::span<const double>(DISC_B_HIGH), kt));
  PY_TRY(c, nested(low ? std::span<const double>(DISC_C_LOW) : std::span<const double>(DISC_C_HIGH), kt));
  PY_TRY(Knc, nested(DISC_KNC, AM));
  // Kn = Knc - (a + b exp(c AM))
  PY_TRY(cAM, value_mul(c, AM));
  PY_TRY(e, math_call("exp", cAM));
  PY_TRY(be, value_mul(b, e));
  PY_TRY(loss, value_add(a, be));
  PY_TRY(Kn, value_sub(Knc, loss));
  PY_TRY(beam, value_mul(Kn, I0));
  PY_TRY(dni, proc_max(beam, f(0.0)));
  return proc_round_outputs(proc_dict({{"dni", dni}, {"kt", kt}, {"airmass", AM}}));
}

PyResult energy_clear_sky_ineichen_compute(Value zenith, Value linke_turbidity, Value altitude, Value n) {
  const Value& TL = linke_turbidity;
  const Value& h = altitude;
  PY_TRY(sun_up, proc_real_between(i(0), true, zenith, i(90), false));
  PROC_CHECK(proc_require(sun_up, SUN_BELOW_REFUSAL));
  PY_TRY(tl_ok, proc_between(i(1), true, TL, i(10), true));
  PROC_CHECK(proc_require(tl_ok, TURBIDITY_REFUSAL));
  PY_TRY(h_lo, value_neg(i(500)));
  PY_TRY(h_ok, proc_between(h_lo, true, h, i(9000), true));
  PROC_CHECK(proc_require(h_ok, ALTITUDE_REFUSAL));
  PROC_CHECK(solar_check_day(n));

  PY_TRY(am_rel, solar_relative_airmass(zenith, value_new_str("kastenyoung1989")));
  PY_TRY(p, solar_pressure_from_altitude(h));
  PY_TRY(am_p, value_mul(am_rel, p));
  PY_TRY(AM, value_truediv(am_p, f(P0)));
  PY_TRY(G_on, solar_extraterrestrial(n));
  PY_TRY(cos_z, solar_cosd(zenith));
  PY_TRY(c, proc_max(cos_z, f(0.0)));
  // fh1 = exp((-h)/8000.0), fh2 = exp((-h)/1250.0)
  PY_TRY(minus_h, value_neg(h));
  PY_TRY(x1, value_truediv(minus_h, f(8000.0)));
  PY_TRY(fh1, math_call("exp", x1));
  PY_TRY(minus_h2, value_neg(h));
  PY_TRY(x2, value_truediv(minus_h2, f(1250.0)));
  PY_TRY(fh2, math_call("exp", x2));
  // cg1 = 5.09e-05 h + 0.868, cg2 = 3.92e-05 h + 0.0387
  PY_TRY(g1, value_mul(f(5.09e-05), h));
  PY_TRY(cg1, value_add(g1, f(0.868)));
  PY_TRY(g2, value_mul(f(3.92e-05), h));
  PY_TRY(cg2, value_add(g2, f(0.0387)));
  // ghi = ((cg1 G_on) c) max(exp(((-cg2) AM) (fh1 + fh2 (TL - 1))), 0.0)
  PY_TRY(cg1_G, value_mul(cg1, G_on));
  PY_TRY(top, value_mul(cg1_G, c));
  PY_TRY(minus_cg2, value_neg(cg2));
  PY_TRY(path, value_mul(minus_cg2, AM));
  PY_TRY(TL1, value_sub(TL, i(1)));
  PY_TRY(haze, value_mul(fh2, TL1));
  PY_TRY(depth, value_add(fh1, haze));
  PY_TRY(exponent, value_mul(path, depth));
  PY_TRY(transmit, math_call("exp", exponent));
  PY_TRY(transmit_clipped, proc_max(transmit, f(0.0)));
  PY_TRY(ghi, value_mul(top, transmit_clipped));
  // D1 = G_on max(b exp(((-0.09) AM) (TL - 1)), 0.0), b = 0.664 + 0.163/fh1
  PY_TRY(b_ratio, value_truediv(f(0.163), fh1));
  PY_TRY(b, value_add(f(0.664), b_ratio));
  PY_TRY(minus_009, value_neg(f(0.09)));
  PY_TRY(beam_path, value_mul(minus_009, AM));
  PY_TRY(TL1_b, value_sub(TL, i(1)));
  PY_TRY(beam_exponent, value_mul(beam_path, TL1_b));
  PY_TRY(beam_transmit, math_call("exp", beam_exponent));
  PY_TRY(b_transmit, value_mul(b, beam_transmit));
  PY_TRY(b_clipped, proc_max(b_transmit, f(0.0)));
  PY_TRY(D1, value_mul(G_on, b_clipped));
  // D2 = ghi min(max((1 - k)/c, 0.0), 1e20), k = (0.1 - 0.2 exp(-TL))/(0.1 + 0.882/fh1)
  PY_TRY(minus_TL, value_neg(TL));
  PY_TRY(e_TL, math_call("exp", minus_TL));
  PY_TRY(k_t, value_mul(f(0.2), e_TL));
  PY_TRY(k_num, value_sub(f(0.1), k_t));
  PY_TRY(k_r, value_truediv(f(0.882), fh1));
  PY_TRY(k_den, value_add(f(0.1), k_r));
  PY_TRY(k, value_truediv(k_num, k_den));
  PY_TRY(one_minus_k, value_sub(i(1), k));
  PY_TRY(ratio, value_truediv(one_minus_k, c));
  PY_TRY(ratio_low, proc_max(ratio, f(0.0)));
  PY_TRY(ratio_clipped, proc_min(ratio_low, f(1e20)));
  PY_TRY(D2, value_mul(ghi, ratio_clipped));
  PY_TRY(dni, proc_min(D1, D2));
  PY_TRY(dni_c, value_mul(dni, c));
  PY_TRY(dhi, value_sub(ghi, dni_c));
  return proc_round_outputs(proc_dict({{"ghi", ghi}, {"dni", dni}, {"dhi", dhi}, {"AM_absolute", AM}}));
}

PyResult energy_clear_sky_haurwitz_compute(Value zenith) {
  PY_TRY(zenith_ok, proc_real_between(i(0), true, zenith, i(180), true));
  PROC_CHECK(proc_require(zenith_ok, ZENITH_180_REFUSAL));
  PY_TRY(c, solar_cosd(zenith));
  Value ghi = f(0.0);
  PY_TRY(sun_up, value_lt(i(0), c));
  if (sun_up) {
    PY_TRY(scaled, value_mul(f(1098.0), c));
    PY_TRY(minus_k, value_neg(f(0.059)));
    PY_TRY(x, value_truediv(minus_k, c));
    PY_TRY(e, math_call("exp", x));
    PY_TRY(g, value_mul(scaled, e));
    ghi = g;
  }
  return proc_round_outputs(proc_dict({{"ghi", ghi}}));
}
