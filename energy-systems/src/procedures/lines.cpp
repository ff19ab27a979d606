#include "procedures/lines.h"

#include <utility>

#include "procedures/shared.h"
#include "py/cmath.h"
#include "py/methods.h"
#include "py/runtime.h"
#include "pympf/mpmath.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Load current and the two-port line solution

// The receiving-end load as seen by the line: the power-factor angle phi (positive lagging),
// the line current's magnitude and its phasor, lagging the reference phase voltage by phi.
struct LoadCurrent {
  Value phi, magnitude, phasor;
};

PyRes<LoadCurrent> pwr_load_current(const Value& V, const Value& P, const Value& pf, const Value& pf_type) {
  PY_TRY(phi, proc_pf_angle(pf, pf_type));
  PY_TRY(sqrt3, sqrt3_get());
  PY_TRY(sqrt3_V, value_mul(sqrt3, V));
  PY_TRY(denominator, value_mul(sqrt3_V, pf));
  PY_TRY(magnitude, value_truediv(P, denominator));
  PY_TRY(neg_phi, value_neg(phi));
  const Value polar[] = {magnitude, neg_phi};
  PY_TRY(phasor, cmath_call("rect", polar));
  return LoadCurrent{std::move(phi), std::move(magnitude), std::move(phasor)};
}

// hypot(z.real, z.imag).
PyResult pwr_complex_modulus(const Value& z) {
  PY_TRY(re, attr_real(z));
  PY_TRY(im, attr_imag(z));
  return math_hypot(re, im);
}

// degrees(phase(z)).
PyResult angle_deg(const Value& z) {
  const Value one[] = {z};
  PY_TRY(phase, cmath_call("phase", one));
  return math_call("degrees", phase);
}

// a * x + b * y, the two products first.
PyResult two_port_row(const Value& a, const Value& x, const Value& b, const Value& y) {
  PY_TRY(ax, value_mul(a, x));
  PY_TRY(by, value_mul(b, y));
  return value_add(ax, by);
}

// 100 (x - ref) / ref, the voltage regulation in percent.
PyResult percent_above(const Value& x, const Value& ref) {
  PY_TRY(rise, value_sub(x, ref));
  PY_TRY(rise100, value_mul(value_int(100), rise));
  return value_truediv(rise100, ref);
}

// 100 part / whole, the efficiency in percent.
PyResult percent_of(const Value& part, const Value& whole) {
  PY_TRY(part100, value_mul(value_int(100), part));
  return value_truediv(part100, whole);
}

// The sending end of a line given by its ABCD constants, from the receiving-end voltage and
// load; the eleven outputs of the medium and long lines, rounded.
PyResult pwr_line_solution(const Value& A, const Value& B, const Value& C, const Value& D, const Value& Vr,
                           const Value& P, const Value& pf, const Value& pf_type, const Value& R) {
  PY_TRY(load, pwr_load_current(Vr, P, pf, pf_type));
  const Value& Ir = load.phasor;
  PY_TRY(sqrt3, sqrt3_get());
  PY_TRY(Vr_ph, value_truediv(Vr, sqrt3));
  PY_TRY(Vs_ph, two_port_row(A, Vr_ph, B, Ir));
  PY_TRY(Is, two_port_row(C, Vr_ph, D, Ir));
  PY_TRY(three_Vs, value_mul(value_int(3), Vs_ph));
  PY_TRY(Is_conj, call_method(Is, "conjugate", {}));
  PY_TRY(Ss, value_mul(three_Vs, Is_conj));
  PY_TRY(Vs_ph_mag, pwr_complex_modulus(Vs_ph));
  PY_TRY(Vs, value_mul(sqrt3, Vs_ph_mag));
  // Without series resistance the line loses nothing: the sending-end power is the load itself,
  // free of the complex power's rounding noise.
  Value Ps;
  if (value_eq(R, value_int(0))) {
    Ps = P;
  } else {
    PY_TRY(re, attr_real(Ss));
    Ps = std::move(re);
  }

  PY_TRY(delta_deg, angle_deg(Vs_ph));
  PY_TRY(Is_mag, pwr_complex_modulus(Is));
  PY_TRY(losses, value_sub(Ps, P));
  PY_TRY(A_mag_r, pwr_complex_modulus(A));
  PY_TRY(Vs_A, value_truediv(Vs, A_mag_r));
  PY_TRY(regulation, percent_above(Vs_A, Vr));
  PY_TRY(efficiency, percent_of(P, Ps));
  PY_TRY(A_mag, pwr_complex_modulus(A));
  PY_TRY(A_angle, angle_deg(A));
  PY_TRY(B_mag, pwr_complex_modulus(B));
  PY_TRY(B_angle, angle_deg(B));
  return proc_round_outputs(proc_dict({{"Vs", Vs},
                                       {"delta_deg", delta_deg},
                                       {"Is", Is_mag},
                                       {"Ps", Ps},
                                       {"losses", losses},
                                       {"regulation_pct", regulation},
                                       {"efficiency_pct", efficiency},
                                       {"A_mag", A_mag},
                                       {"A_angle_deg", A_angle},
                                       {"B_mag", B_mag},
                                       {"B_angle_deg", B_angle}}));
}

// The checks of the medium and long lines, in their order.
PyStatus shunt_line_checks(const Value& Vr, const Value& P, const Value& R, const Value& X, const Value& B) {
  const Value load[] = {Vr, P};
  PROC_CHECK(proc_require_positive("the receiving-end voltage and the load power", load));
  const Value series[] = {R, X};
  PROC_CHECK(proc_require_nonnegative("the line resistance and reactance", series));
  const Value shunt[] = {B};
  PROC_CHECK(proc_require_positive("the shunt susceptance", shunt));
  PY_TRY(RX, value_add(R, X));
  PY_TRY(nonzero, value_lt(value_int(0), RX));
  return proc_require(nonzero, "the series impedance must not be zero");
}

PyResult make_complex(const Value& re, const Value& im) {
  const Value parts[] = {re, im};
  return builtin_complex(parts);
}

PyResult complex_of(const Value& z) {
  const Value one[] = {z};
  return builtin_complex(one);
}

PyResult mp1(const char* name, const Value& x) {
  const Value one[] = {x};
  return mpmath_call(name, one, {});
}

// The principal square root, turned to the root whose real part is not negative.
PyResult root_with_nonnegative_real(const Value& x) {
  PY_TRY(root, mp1("sqrt", x));
  PY_TRY(re, attr_real(root));
  PY_TRY(negative, value_lt(re, value_int(0)));
  if (negative) return value_neg(root);
  return root;
}

struct LongLineConstants {
  Value gamma_l, Zc, A, B, C;
};

// The distributed line's constants, computed at a working precision of 30 digits that the scope
// puts back on every way out.
PyRes<LongLineConstants> long_line_constants(const Value& R, const Value& X, const Value& B_shunt) {
  PrecisionScope scope;
  PROC_CHECK(scope.set("workdps", value_int(30)));
  const Value z_parts[] = {R, X};
  PY_TRY(Z, mpmath_call("mpc", z_parts, {}));
  const Value y_parts[] = {value_int(0), B_shunt};
  PY_TRY(Y, mpmath_call("mpc", y_parts, {}));
  PY_TRY(ZY, value_mul(Z, Y));
  PY_TRY(gamma_root, root_with_nonnegative_real(ZY));
  PY_TRY(Z_Y, value_truediv(Z, Y));
  PY_TRY(Zc_root, root_with_nonnegative_real(Z_Y));
  PY_TRY(gamma_l, complex_of(gamma_root));
  PY_TRY(Zc, complex_of(Zc_root));
  PY_TRY(cosh_gl, mp1("cosh", gamma_l));
  PY_TRY(A, complex_of(cosh_gl));
  PY_TRY(sinh_gl, mp1("sinh", gamma_l));
  PY_TRY(Zc_sinh, value_mul(Zc, sinh_gl));
  PY_TRY(B, complex_of(Zc_sinh));
  PY_TRY(sinh_gl2, mp1("sinh", gamma_l));
  PY_TRY(sinh_Zc, value_truediv(sinh_gl2, Zc));
  PY_TRY(C, complex_of(sinh_Zc));
  return LongLineConstants{std::move(gamma_l), std::move(Zc), std::move(A), std::move(B), std::move(C)};
}

}  // namespace

PyResult energy_short_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value pf_type) {
  const Value load[] = {Vr, P};
  PROC_CHECK(proc_require_positive("the receiving-end voltage and the load power", load));
  const Value series[] = {R, X};
  PROC_CHECK(proc_require_nonnegative("the line resistance and reactance", series));
  PY_TRY(current, pwr_load_current(Vr, P, pf, pf_type));
  const Value& I = current.magnitude;

  PY_TRY(sqrt3, sqrt3_get());
  PY_TRY(Vr_ph, value_truediv(Vr, sqrt3));
  PY_TRY(Z, make_complex(R, X));
  PY_TRY(drop, value_mul(current.phasor, Z));
  PY_TRY(Vs_ph, value_add(Vr_ph, drop));
  PY_TRY(Vs_ph_mag, builtin_abs(Vs_ph));
  PY_TRY(Vs, value_mul(sqrt3, Vs_ph_mag));
  PY_TRY(three_I, value_mul(value_int(3), I));
  PY_TRY(three_I2, value_mul(three_I, I));
  PY_TRY(losses, value_mul(three_I2, R));
  PY_TRY(Ps, value_add(P, losses));

  PY_TRY(delta_deg, angle_deg(Vs_ph));
  PY_TRY(regulation, percent_above(Vs, Vr));
  PY_TRY(efficiency, percent_of(P, Ps));
  return proc_round_outputs(proc_dict({{"Vs", Vs},
                                       {"delta_deg", delta_deg},
                                       {"I", I},
                                       {"losses", losses},
                                       {"Ps", Ps},
                                       {"regulation_pct", regulation},
                                       {"efficiency_pct", efficiency}}));
}

PyResult energy_medium_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type) {
  PROC_CHECK(shunt_line_checks(Vr, P, R, X, B));
  PY_TRY(Z, make_complex(R, X));
  PY_TRY(Y, make_complex(value_float(0.0), B));
  PY_TRY(ZY, value_mul(Z, Y));
  PY_TRY(ZY_2, value_truediv(ZY, value_int(2)));
  PY_TRY(A, value_add(value_int(1), ZY_2));
  PY_TRY(ZY_again, value_mul(Z, Y));
  PY_TRY(ZY_4, value_truediv(ZY_again, value_int(4)));
  PY_TRY(one_ZY_4, value_add(value_int(1), ZY_4));
  PY_TRY(C, value_mul(Y, one_ZY_4));
  return pwr_line_solution(A, Z, C, A, Vr, P, pf, pf_type, R);
}

PyResult energy_long_line_compute(Value Vr, Value P, Value pf, Value R, Value X, Value B, Value pf_type) {
  PROC_CHECK(shunt_line_checks(Vr, P, R, X, B));
  PY_TRY(k, long_line_constants(R, X, B));
  PY_TRY(out, pwr_line_solution(k.A, k.B, k.C, k.A, Vr, P, pf, pf_type, R));

  PY_TRY(Zc_mag, builtin_abs(k.Zc));
  PY_TRY(Zc_angle, angle_deg(k.Zc));
  PY_TRY(alpha_l, attr_real(k.gamma_l));
  PY_TRY(beta_l, attr_imag(k.gamma_l));
  PY_TRY(extra, proc_round_outputs(
                    proc_dict({{"Zc_mag", Zc_mag}, {"Zc_angle_deg", Zc_angle}, {"alpha_l", alpha_l}, {"beta_l", beta_l}})));
  const Value update_arg[] = {extra};
  PY_TRY(none, call_method(out, "update", update_arg));
  (void)none;
  return out;
}
