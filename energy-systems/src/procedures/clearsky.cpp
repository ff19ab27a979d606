/*
 * Computes sunlight above and below the atmosphere: extraterrestrial irradiance, air mass, the
 * split of measured irradiance into beam and diffuse, and two clear-sky models. Each formula is
 * written once as a template over a lane L, which supplies the arithmetic. The compute functions
 * hand runtime values to solar_either or lane_either, while the typed ones read TypedArgs and run
 * the same template on DoubleLane. A kernel checks its inputs before the formula, and the first
 * check that fails decides the error. Floating-point results depend on grouping, so reordering the
 * steps can change the last digits.
 */
#include "procedures/clearsky.h"

#include <array>
#include <span>
#include <string_view>

#include "procedures/kernel.h"
#include "procedures/shared.h"
#include "procedures/solar.h"
#include "procedures/solar_kernel.h"
#include "procedures/typed_kernel.h"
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
// The LOW sets serve disc up to and including a clearness index of 0.6, the HIGH sets above it.
constexpr std::array<double, 2> DISC_B_LOW = {0.37, 0.962};
constexpr std::array<double, 3> DISC_C_LOW = {-0.28, 0.932, -2.048};
constexpr std::array<double, 4> DISC_A_HIGH = {-5.743, 21.77, -27.49, 11.56};
constexpr std::array<double, 4> DISC_B_HIGH = {41.4, -118.5, 66.05, 31.9};
constexpr std::array<double, 4> DISC_C_HIGH = {-47.01, 184.2, -222.0, 73.81};
// The clear-sky normal transmittance Knc in the air mass.
constexpr std::array<double, 5> DISC_KNC = {0.866, -0.122, 0.0121, -0.000653, 1.4e-05};

template <class L>
using Num = LaneNum<L>;

// The nested polynomial, the innermost product formed first.
template <class L>
PyRes<Num<L>> nested(L& l, std::span<const double> p, const Num<L>& x) {
  // The list must not be empty, as its last entry is read here. For {0.37, 0.962} at x = 0.5, acc
  // starts at 0.962, the product is 0.481 and the sum 0.851.
  Num<L> acc = l.f(p.back());
  // The test looks at k before lowering it, so the body sees size - 2 down to 0; a single
  // coefficient skips the loop.
  for (std::size_t k = p.size() - 1; k-- > 0;) {
    PY_TRY(prod, l.mul(x, acc));
    PY_TRY(sum, l.add(l.f(p[k]), prod));
    acc = sum;
  }
  return acc;
}

// 0 <= zenith <= 85 for a real number.
template <class L>
PyStatus check_zenith_85(L& l, const Num<L>& zenith) {
  PY_TRY(ok, solar_between_in(l, l.i(0), true, zenith, l.i(85), true, true));
  return proc_require(ok, ZENITH_85_REFUSAL);
}

// min(max(ghi / (I0 max(cos z, 0.065)), 0.0), 1.0).
template <class L>
PyRes<Num<L>> clearness_index(L& l, const Num<L>& ghi, const Num<L>& I0, const Num<L>& cos_z) {
  // The floor keeps the divisor away from zero. The cosine of 85 degrees is about 0.087, so it
  // does not act for callers that have passed check_zenith_85.
  PY_TRY(cos_floor, solar_max_in(l, cos_z, l.f(0.065)));
  PY_TRY(horizontal, l.mul(I0, cos_floor));
  PY_TRY(kt, l.div(ghi, horizontal));
  // With ghi 350, I0 1400 and cos z 0.5 the ratio is 350 / 700 = 0.5; a ghi of 900 would give 1.29
  // and is cut to 1.0.
  PY_TRY(kt_low, solar_max_in(l, kt, l.f(0.0)));
  return solar_min_in(l, kt_low, l.f(1.0));
}

// The outputs of a kernel, in the order of their keys.
template <class L, std::size_t K>
using Outputs = std::array<Num<L>, K>;

// Scales the solar constant by a factor for the sun's distance on day n and returns both the
// product and the factor. Under asce, n = 365 makes a full turn, so the cosine is 1, the factor
// 1.033, and a constant of 1000 becomes 1033.
template <class L>
PyRes<Outputs<L, 2>> extraterrestrial(L& l, const Num<L>& n, bool n_is_int, bool asce, const Num<L>& solar_constant) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  PROC_CHECK(l.require_positive(SOLAR_CONSTANT_NAMES, solar_constant));
  Num<L> factor;
  if (asce) {
    // 1 + 0.033 cos(2 pi n/365)
    PY_TRY(B, solar_day_angle_in(l, n, l.i(0)));
    PY_TRY(cos_B, l.cos(B));
    PY_TRY(term, l.mul(l.f(0.033), cos_B));
    PY_TRY(fa, l.add(l.i(1), term));
    factor = fa;
  } else {
    // The day angle takes 1 here but 0 under asce. disc pairs the same 1 with
    // solar_distance_factor_in, so keep the two together.
    PY_TRY(B, solar_day_angle_in(l, n, l.i(1)));
    PY_TRY(fs, solar_distance_factor_in(l, B));
    factor = fs;
  }
  PY_TRY(G_on, l.mul(solar_constant, factor));
  return Outputs<L, 2>{G_on, factor};
}

// Gets the relative air mass from the chosen model, then scales it by pressure over P0,
// multiplying first. A relative air mass of 2 at 90000 Pa gives 180000 / 101325, about 1.776.
template <class L>
PyRes<Outputs<L, 2>> air_mass(L& l, const Num<L>& zenith, SolarAirmass model, const Num<L>& pressure) {
  PY_TRY(zenith_ok, solar_between_in(l, l.i(0), true, zenith, l.i(90), false, true));
  PROC_CHECK(proc_require(zenith_ok, AIR_MASS_ZENITH_REFUSAL));
  PROC_CHECK(l.require_positive(PRESSURE_NAMES, pressure));
  PY_TRY(am_rel, solar_relative_airmass_in(l, zenith, model));
  PY_TRY(scaled, l.mul(am_rel, pressure));
  PY_TRY(am_abs, l.div(scaled, l.f(P0)));
  return Outputs<L, 2>{am_rel, am_abs};
}

// Finds the diffuse share df of ghi from the clearness index kt, then turns the remaining beam
// into dni. The day is checked first, then the zenith, then ghi, and the outputs are kt, df, dhi
// and dni.
template <class L>
PyRes<Outputs<L, 4>> erbs(L& l, const Num<L>& n, bool n_is_int, const Num<L>& ghi, const Num<L>& zenith) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  PROC_CHECK(check_zenith_85(l, zenith));
  PROC_CHECK(l.require_positive(ERBS_GHI_NAMES, ghi));
  PY_TRY(G_on, solar_extraterrestrial_in(l, n));
  PY_TRY(c, solar_cosd_in(l, zenith));
  PY_TRY(kt, clearness_index(l, ghi, G_on, c));
  Num<L> df;
  // Three ranges choose df, and each limit belongs to the lower one. At kt = 0.2 df is 1 - 0.018 =
  // 0.982, at 0.5 the quartic gives about 0.659, and above 0.8 it is fixed at 0.165, close to the
  // quartic's 0.1653 at that limit.
  PY_TRY(overcast, l.le(kt, l.f(0.22)));
  if (overcast) {
    PY_TRY(slope, l.mul(l.f(0.09), kt));
    PY_TRY(d, l.sub(l.i(1), slope));
    df = d;
  } else {
    PY_TRY(partly, l.le(kt, l.f(0.8)));
    if (partly) {
      // (((0.9511 - 0.1604 kt) + 4.388 kt^2) - 16.638 kt^3) + 12.336 kt^4
      PY_TRY(t1, l.mul(l.f(0.1604), kt));
      PY_TRY(s1, l.sub(l.f(0.9511), t1));
      PY_TRY(kt2, l.pow(kt, l.i(2)));
      PY_TRY(t2, l.mul(l.f(4.388), kt2));
      PY_TRY(s2, l.add(s1, t2));
      PY_TRY(kt3, l.pow(kt, l.i(3)));
      PY_TRY(t3, l.mul(l.f(16.638), kt3));
      PY_TRY(s3, l.sub(s2, t3));
      PY_TRY(kt4, l.pow(kt, l.i(4)));
      PY_TRY(t4, l.mul(l.f(12.336), kt4));
      PY_TRY(d, l.add(s3, t4));
      df = d;
    } else {
      df = l.f(0.165);
    }
  }
  PY_TRY(dhi, l.mul(df, ghi));
  PY_TRY(beam, l.sub(ghi, dhi));
  // This cosine has no floor, unlike the one in clearness_index; the 85 degree limit is what keeps
  // the division away from zero. With ghi 400, df 0.165 and a zenith of 60 degrees, dhi is 66, the
  // beam 334 and dni 668.
  PY_TRY(cos_z, solar_cosd_in(l, zenith));
  PY_TRY(dni, l.div(beam, cos_z));
  return Outputs<L, 4>{kt, df, dhi, dni};
}

// Estimates dni from the clearness index and the air mass, without forming a diffuse part. One
// check covers ghi and pressure together, so both share one refusal text.
template <class L>
PyRes<Outputs<L, 3>> disc(L& l, const Num<L>& n, bool n_is_int, const Num<L>& ghi, const Num<L>& zenith,
                          const Num<L>& pressure) {
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));
  PROC_CHECK(check_zenith_85(l, zenith));
  const Num<L> positive[] = {ghi, pressure};
  PROC_CHECK(l.require_positive(DISC_NAMES, positive));
  PY_TRY(B, solar_day_angle_in(l, n, l.i(1)));
  PY_TRY(s, solar_distance_factor_in(l, B));
  // I0 rests on this literal and does not follow the solar constant that extraterrestrial takes as
  // an input.
  PY_TRY(I0, l.mul(l.f(1370.0), s));
  PY_TRY(cz, solar_cosd_in(l, zenith));
  PY_TRY(kt, clearness_index(l, ghi, I0, cz));
  PY_TRY(m, solar_relative_airmass_in(l, zenith, SolarAirmass::Kasten1966));
  PY_TRY(mp, l.mul(m, pressure));
  PY_TRY(am_raw, l.div(mp, l.f(P0)));
  // The cap bounds the argument of the fourth-degree Knc polynomial, and the capped value is also
  // the AM that is returned.
  PY_TRY(AM, solar_min_in(l, am_raw, l.f(12.0)));
  // One flag picks a, b and c together; mixing a LOW set with a HIGH one would break the fit.
  PY_TRY(low, l.le(kt, l.f(0.6)));
  PY_TRY(a, nested(l, low ? std::span<const double>(DISC_A_LOW) : std::span<const double>(DISC_A_HIGH), kt));
  PY_TRY(b, nested(l, low ? std::span<const double>(DISC_B_LOW) : std::span<const double>(DISC_B_HIGH), kt));
  PY_TRY(c, nested(l, low ? std::span<const double>(DISC_C_LOW) : std::span<const double>(DISC_C_HIGH), kt));
  // For kt = 0.5 and AM = 1: a = 0.02575, b = 0.851, c = -0.326 and Knc is about 0.7555, so Kn is
  // about 0.1155 and an I0 of 1370 gives a dni near 158.
  PY_TRY(Knc, nested(l, DISC_KNC, AM));
  // Kn = Knc - (a + b exp(c AM))
  PY_TRY(cAM, l.mul(c, AM));
  PY_TRY(e, l.exp(cAM));
  PY_TRY(be, l.mul(b, e));
  PY_TRY(loss, l.add(a, be));
  PY_TRY(Kn, l.sub(Knc, loss));
  PY_TRY(beam, l.mul(Kn, I0));
  // Kn turns negative when the loss exceeds Knc, and dni is then reported as 0.
  PY_TRY(dni, solar_max_in(l, beam, l.f(0.0)));
  return Outputs<L, 3>{dni, kt, AM};
}

// Forms ghi first, takes dni as the smaller of two beam estimates, and leaves dhi as the
// remainder. The day is checked last here, while the other kernels that take a day check it first.
template <class L>
PyRes<Outputs<L, 4>> ineichen(L& l, const Num<L>& n, bool n_is_int, const Num<L>& zenith, const Num<L>& TL,
                              const Num<L>& h) {
  PY_TRY(sun_up, solar_between_in(l, l.i(0), true, zenith, l.i(90), false, true));
  PROC_CHECK(proc_require(sun_up, SUN_BELOW_REFUSAL));
  PY_TRY(tl_ok, solar_between_in(l, l.i(1), true, TL, l.i(10), true, false));
  PROC_CHECK(proc_require(tl_ok, TURBIDITY_REFUSAL));
  PY_TRY(h_lo, l.neg(l.i(500)));
  PY_TRY(h_ok, solar_between_in(l, h_lo, true, h, l.i(9000), true, false));
  PROC_CHECK(proc_require(h_ok, ALTITUDE_REFUSAL));
  PROC_CHECK(solar_check_day_in(l, n, n_is_int));

  PY_TRY(am_rel, solar_airmass_kastenyoung_in(l, zenith));
  PY_TRY(p, solar_pressure_from_altitude_in(l, h));
  PY_TRY(am_p, l.mul(am_rel, p));
  PY_TRY(AM, l.div(am_p, l.f(P0)));
  PY_TRY(G_on, solar_extraterrestrial_in(l, n));
  PY_TRY(cos_z, solar_cosd_in(l, zenith));
  // c later divides in the second beam estimate, which relies on the first check having refused 90
  // degrees.
  PY_TRY(c, solar_max_in(l, cos_z, l.f(0.0)));
  // fh1 = exp((-h)/8000.0), fh2 = exp((-h)/1250.0)
  PY_TRY(minus_h, l.neg(h));
  PY_TRY(x1, l.div(minus_h, l.f(8000.0)));
  // Both height factors are 1 at sea level and exceed 1 below it; at 8000 m fh1 has fallen to
  // about 0.368.
  PY_TRY(fh1, l.exp(x1));
  PY_TRY(minus_h2, l.neg(h));
  PY_TRY(x2, l.div(minus_h2, l.f(1250.0)));
  PY_TRY(fh2, l.exp(x2));
  // cg1 = 5.09e-05 h + 0.868, cg2 = 3.92e-05 h + 0.0387
  PY_TRY(g1, l.mul(l.f(5.09e-05), h));
  PY_TRY(cg1, l.add(g1, l.f(0.868)));
  PY_TRY(g2, l.mul(l.f(3.92e-05), h));
  PY_TRY(cg2, l.add(g2, l.f(0.0387)));
  // ghi = ((cg1 G_on) c) max(exp(((-cg2) AM) (fh1 + fh2 (TL - 1))), 0.0)
  PY_TRY(cg1_G, l.mul(cg1, G_on));
  PY_TRY(top, l.mul(cg1_G, c));
  PY_TRY(minus_cg2, l.neg(cg2));
  PY_TRY(path, l.mul(minus_cg2, AM));
  PY_TRY(TL1, l.sub(TL, l.i(1)));
  PY_TRY(haze, l.mul(fh2, TL1));
  PY_TRY(depth, l.add(fh1, haze));
  // At sea level this reduces to -cg2 AM TL. For TL = 3 and AM = 1 it is -0.1161, so with c = 1
  // ghi is about 0.868 * 0.890 = 0.773 of G_on.
  PY_TRY(exponent, l.mul(path, depth));
  PY_TRY(transmit, l.exp(exponent));
  PY_TRY(transmit_clipped, solar_max_in(l, transmit, l.f(0.0)));
  PY_TRY(ghi, l.mul(top, transmit_clipped));
  // D1 = G_on max(b exp(((-0.09) AM) (TL - 1)), 0.0), b = 0.664 + 0.163/fh1
  PY_TRY(b_ratio, l.div(l.f(0.163), fh1));
  // At sea level b is 0.827; TL = 3 and AM = 1 then give D1 = 0.827 exp(-0.18), about 0.691 of
  // G_on.
  PY_TRY(b, l.add(l.f(0.664), b_ratio));
  PY_TRY(minus_009, l.neg(l.f(0.09)));
  PY_TRY(beam_path, l.mul(minus_009, AM));
  PY_TRY(TL1_b, l.sub(TL, l.i(1)));
  PY_TRY(beam_exponent, l.mul(beam_path, TL1_b));
  PY_TRY(beam_transmit, l.exp(beam_exponent));
  PY_TRY(b_transmit, l.mul(b, beam_transmit));
  PY_TRY(b_clipped, solar_max_in(l, b_transmit, l.f(0.0)));
  PY_TRY(D1, l.mul(G_on, b_clipped));
  // D2 = ghi min(max((1 - k)/c, 0.0), 1e20), k = (0.1 - 0.2 exp(-TL))/(0.1 + 0.882/fh1)
  PY_TRY(minus_TL, l.neg(TL));
  PY_TRY(e_TL, l.exp(minus_TL));
  PY_TRY(k_t, l.mul(l.f(0.2), e_TL));
  PY_TRY(k_num, l.sub(l.f(0.1), k_t));
  PY_TRY(k_r, l.div(l.f(0.882), fh1));
  PY_TRY(k_den, l.add(l.f(0.1), k_r));
  PY_TRY(k, l.div(k_num, k_den));
  PY_TRY(one_minus_k, l.sub(l.i(1), k));
  PY_TRY(ratio, l.div(one_minus_k, c));
  PY_TRY(ratio_low, solar_max_in(l, ratio, l.f(0.0)));
  // The ratio grows without bound as c nears 0, hence the upper limit.
  PY_TRY(ratio_clipped, solar_min_in(l, ratio_low, l.f(1e20)));
  PY_TRY(D2, l.mul(ghi, ratio_clipped));
  // In the same example k is about 0.092 and D2 about 0.702 of G_on, so D1 is chosen and dhi is
  // about 0.082. Keeping dni at or below D2 leaves dhi at least k ghi, apart from rounding, and k
  // is positive for TL from 1 up.
  PY_TRY(dni, solar_min_in(l, D1, D2));
  PY_TRY(dni_c, l.mul(dni, c));
  PY_TRY(dhi, l.sub(ghi, dni_c));
  return Outputs<L, 4>{ghi, dni, dhi, AM};
}

// Gives clear-sky ghi from the zenith alone. At 60 degrees c is 0.5, so ghi is 549 exp(-0.118),
// about 488.
template <class L>
PyRes<Outputs<L, 1>> haurwitz(L& l, const Num<L>& zenith) {
  PY_TRY(zenith_ok, solar_between_in(l, l.i(0), true, zenith, l.i(180), true, true));
  PROC_CHECK(proc_require(zenith_ok, ZENITH_180_REFUSAL));
  PY_TRY(c, solar_cosd_in(l, zenith));
  Num<L> ghi = l.f(0.0);
  // The strict test protects the division by c; with the sun at or below the horizon ghi keeps its
  // 0.0.
  PY_TRY(sun_up, l.lt(l.i(0), c));
  if (sun_up) {
    PY_TRY(scaled, l.mul(l.f(1098.0), c));
    PY_TRY(minus_k, l.neg(l.f(0.059)));
    PY_TRY(x, l.div(minus_k, c));
    PY_TRY(e, l.exp(x));
    PY_TRY(g, l.mul(scaled, e));
    ghi = g;
  }
  return Outputs<L, 1>{ghi};
}

}  // namespace

// Settles the method before a lane is chosen: a method other than "asce" takes the second branch
// without an error. The keys are built once per thread, and their order has to match the kernel's
// output array.
PyResult energy_extraterrestrial_irradiance_compute(Value n, Value method, Value solar_constant) {
  thread_local const LaneOutputKeys<2> keys(EXTRATERRESTRIAL_OUTPUTS);
  const bool asce = value_eq(method, value_new_str("asce"));
  return solar_either([asce](auto& l, const auto& n_, bool n_is_int,
                             const auto& G_sc) { return extraterrestrial(l, n_, n_is_int, asce, G_sc); },
                      lane_rounded_outputs_as(keys), n, solar_constant);
}

// Positions 0 and 2 of the row are n and the solar constant; position 1 has to be a text,
// otherwise the call is left to the compute function.
std::optional<PyStatus> energy_extraterrestrial_irradiance_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::string_view> method = args.text(1);
  if (!method) return std::nullopt;
  const bool asce = *method == "asce";
  return typed_day_run<0, 2>(args, outputs, [asce](DoubleLane& l, double n, bool n_is_int, double G_sc) {
    return extraterrestrial(l, n, n_is_int, asce, G_sc);
  });
}

PyResult energy_air_mass_compute(Value zenith, Value model, Value pressure) {
  thread_local const LaneOutputKeys<2> keys(AIR_MASS_OUTPUTS);
  const SolarAirmass m = solar_airmass_model(model);
  return lane_either([m](auto& l, const auto& z, const auto& p) { return air_mass(l, z, m, p); },
                     lane_rounded_outputs_as(keys), zenith, pressure);
}

// Reads its inputs by position because a text sits between the two numbers. number() takes floats
// only, so a zenith given as an int 30 goes to the compute function.
std::optional<PyStatus> energy_air_mass_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<double> zenith = args.number(0), pressure = args.number(2);
  const std::optional<std::string_view> model = args.text(1);
  if (!zenith || !pressure || !model) return std::nullopt;
  const SolarAirmass m = solar_airmass_model(*model);
  return typed_answer(lane_run([&](DoubleLane& l) { return air_mass(l, *zenith, m, *pressure); }), outputs);
}

// The kernel wants n first, followed by its int flag, so the arguments are passed in a different
// order from the parameters.
PyResult energy_erbs_decomposition_compute(Value ghi, Value zenith, Value n) {
  thread_local const LaneOutputKeys<4> keys(ERBS_OUTPUTS);
  return solar_either([](auto& l, const auto&... a) { return erbs(l, a...); }, lane_rounded_outputs_as(keys), n, ghi,
                      zenith);
}

// The template list maps row positions to kernel order: n at 2, ghi at 0, zenith at 1. Swapping
// the last two would still compile, as both are doubles.
std::optional<PyStatus> energy_erbs_decomposition_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_day_run<2, 0, 1>(args, outputs, [](DoubleLane& l, auto... a) { return erbs(l, a...); });
}

PyResult energy_disc_dni_compute(Value ghi, Value zenith, Value n, Value pressure) {
  thread_local const LaneOutputKeys<3> keys(DISC_OUTPUTS);
  return solar_either([](auto& l, const auto&... a) { return disc(l, a...); }, lane_rounded_outputs_as(keys), n, ghi,
                      zenith, pressure);
}

// Has to name the same order as the compute function above: n, ghi, zenith, pressure.
std::optional<PyStatus> energy_disc_dni_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_day_run<2, 0, 1, 3>(args, outputs, [](DoubleLane& l, auto... a) { return disc(l, a...); });
}

PyResult energy_clear_sky_ineichen_compute(Value zenith, Value linke_turbidity, Value altitude, Value n) {
  thread_local const LaneOutputKeys<4> keys(CLEAR_SKY_INEICHEN_OUTPUTS);
  return solar_either([](auto& l, const auto&... a) { return ineichen(l, a...); }, lane_rounded_outputs_as(keys), n,
                      zenith, linke_turbidity, altitude);
}

// Here n stands last in the row, at position 3, and is still handed to the kernel first.
std::optional<PyStatus> energy_clear_sky_ineichen_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_day_run<3, 0, 1, 2>(args, outputs, [](DoubleLane& l, auto... a) { return ineichen(l, a...); });
}

PyResult energy_clear_sky_haurwitz_compute(Value zenith) {
  thread_local const LaneOutputKeys<1> keys(CLEAR_SKY_HAURWITZ_OUTPUTS);
  return lane_either([](auto& l, const auto& z) { return haurwitz(l, z); }, lane_rounded_outputs_as(keys), zenith);
}

// There is no day input, so this uses the plain lane run with one number.
std::optional<PyStatus> energy_clear_sky_haurwitz_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<1>(args, outputs, [](DoubleLane& l, auto... a) { return haurwitz(l, a...); });
}
