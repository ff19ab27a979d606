// INTERIM (see pympf.h): the runtime's multi-precision contract held on MPFR.
#include "pympf.h"

#include <algorithm>
#include <cmath>

#include "py/bignum.h"
#include "py/builtins.h"

// Keeps multi-precision numbers in MPFR and gives the runtime its mixed mpf arithmetic. An
// operator call converts both operands to MpFloat, computes with 64 guard bits, then passes the
// result to mpf_finish, which either rounds it to the working precision and boxes it or falls back
// to a plain Float. The per-thread working precision is the shared state: conversion, arithmetic
// and finishing each read it afresh, so it must not change in the middle of an operation.
static_assert(sizeof(mp_limb_t) == 8, "64-bit limbs");

std::uint64_t& working_precision() {
  thread_local std::uint64_t prec = 53;
  return prec;
}

namespace {
// MPFR accepts only precisions within its own limits, so a request of 0 bits becomes MPFR_PREC_MIN
// and an oversized one MPFR_PREC_MAX.
mpfr_prec_t clamp_prec(std::uint64_t p) {
  if (p < MPFR_PREC_MIN) return MPFR_PREC_MIN;
  if (p > static_cast<std::uint64_t>(MPFR_PREC_MAX)) return MPFR_PREC_MAX;
  return static_cast<mpfr_prec_t>(p);
}
}  // namespace

MpFloat::MpFloat(std::uint64_t prec_bits) { mpfr_init2(m_, clamp_prec(prec_bits)); }
MpFloat::MpFloat(const MpFloat& o) {
  mpfr_init2(m_, mpfr_get_prec(o.m_));
  mpfr_set(m_, o.m_, MPFR_RNDN);
}
// The source is left with the freshly initialised minimal number, so its destructor still has
// something valid to clear.
MpFloat::MpFloat(MpFloat&& o) noexcept {
  mpfr_init2(m_, MPFR_PREC_MIN);
  mpfr_swap(m_, o.m_);
}
MpFloat& MpFloat::operator=(const MpFloat& o) {
  // mpfr_set_prec discards the held value, so self-assignment would lose the number. Taking over
  // the source's precision first makes the copy exact.
  if (this != &o) {
    mpfr_set_prec(m_, mpfr_get_prec(o.m_));
    mpfr_set(m_, o.m_, MPFR_RNDN);
  }
  return *this;
}
MpFloat& MpFloat::operator=(MpFloat&& o) noexcept {
  mpfr_swap(m_, o.m_);
  return *this;
}
MpFloat::~MpFloat() { mpfr_clear(m_); }

MpFloat MpFloat::from_f64(double x, std::uint64_t prec_bits) {
  MpFloat m(prec_bits);
  mpfr_set_d(m.m_, x, MPFR_RNDN);
  return m;
}

MpFloat::State MpFloat::state() const {
  if (mpfr_nan_p(m_)) return State::Nan;
  if (mpfr_inf_p(m_)) return State::Inf;
  return State::Number;
}
bool MpFloat::negative() const { return mpfr_signbit(m_) != 0; }
bool MpFloat::is_zero() const { return mpfr_zero_p(m_) != 0; }
std::span<const std::uint64_t> MpFloat::limbs() const {
  // Rounds up to whole limbs: 64 bits need one, 65 need two. The span points into the number and
  // holds only until it is changed or destroyed.
  std::size_t k = (static_cast<std::size_t>(mpfr_get_prec(m_)) + 63) / 64;
  return {reinterpret_cast<const std::uint64_t*>(m_->_mpfr_d), k};
}
std::uint64_t MpFloat::bit_count() const {
  if (state() != State::Number || is_zero()) return 0;
  return static_cast<std::uint64_t>(mpfr_get_prec(m_));
}
std::int64_t MpFloat::exponent() const {
  if (state() != State::Number || is_zero()) return 0;
  // MPFR keeps the mantissa in [1/2, 1), so 1.0 has exponent 1.
  return static_cast<std::int64_t>(mpfr_get_exp(m_));
}

std::optional<MpFloat> value_to_bigfloat(const Value& v) {
  // At least 64 bits, so 64-bit integers and doubles convert exactly even at the default 53. An
  // Mpf operand is copied at its own precision instead.
  std::uint64_t f = std::max<std::uint64_t>(64, working_precision());
  switch (v.kind()) {
    case ValueKind::Bool:
    case ValueKind::SmallInt: {
      MpFloat m(std::max<std::uint64_t>(f, 64));
      mpfr_set_si(m.raw(), static_cast<long>(v.as_int()), MPFR_RNDN);
      return m;
    }
    case ValueKind::BigInt: {
      MpFloat m(f);
      mpfr_set_z(m.raw(), value_bigint(v).get_mpz_t(), MPFR_RNDN);
      return m;
    }
    case ValueKind::Float: return MpFloat::from_f64(v.as_float(), f);
    case ValueKind::Fraction: {
      MpFloat n(f), d(f);
      mpfr_set_z(n.raw(), value_fraction(v).get_num_mpz_t(), MPFR_RNDN);
      mpfr_set_z(d.raw(), value_fraction(v).get_den_mpz_t(), MPFR_RNDN);
      MpFloat q(f);
      mpfr_div(q.raw(), n.raw(), d.raw(), MPFR_RNDN);
      return q;
    }
    case ValueKind::Mpf: return value_mpf(v);
    default: return std::nullopt;
  }
}

Value mpf_finish(MpFloat x) {
  std::uint64_t wp = working_precision();
  // 53 bits or fewer fit a double, so no box is made.
  if (wp < 54) return value_float(mpf_to_f64(x));
  mpfr_prec_round(x.raw(), clamp_prec(wp), MPFR_RNDN);
  return Value::adopt(ValueKind::Mpf, new PyMpf(std::move(x)));
}

MpFloat mpf_neg(const MpFloat& x) {
  MpFloat r(x);
  mpfr_neg(r.raw(), r.raw(), MPFR_RNDN);
  return r;
}

MpFloat mpf_abs(const MpFloat& x) {
  MpFloat r(x);
  mpfr_abs(r.raw(), r.raw(), MPFR_RNDN);
  return r;
}

int mpf_cmp(const MpFloat& a, const MpFloat& b) {
  int c = mpfr_cmp(a.raw(), b.raw());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::optional<PyResult> mpf_binop(const Value& a, const Value& b, std::string_view op) {
  // An empty optional hands the operation on to another stage; an error inside the optional ends
  // it here.
  if (!a.is(ValueKind::Mpf) && !b.is(ValueKind::Mpf)) return std::nullopt;
  if (a.is(ValueKind::Complex) || b.is(ValueKind::Complex)) return std::nullopt;
  auto x = value_to_bigfloat(a);
  auto y = value_to_bigfloat(b);
  if (!x || !y) {
    std::string m = "unsupported operand type(s) for ";
    m.append(op);
    return PyResult(type_error(std::move(m)));
  }
  // Guard bits: at 53 the result is computed with 117 bits before mpf_finish rounds it.
  std::uint64_t w = std::max<std::uint64_t>(53, working_precision()) + 64;
  MpFloat r(w);
  if (op == "+") {
    mpfr_add(r.raw(), x->raw(), y->raw(), MPFR_RNDN);
  } else if (op == "-") {
    mpfr_sub(r.raw(), x->raw(), y->raw(), MPFR_RNDN);
  } else if (op == "*") {
    mpfr_mul(r.raw(), x->raw(), y->raw(), MPFR_RNDN);
  } else if (op == "/") {
    if (mpfr_zero_p(y->raw())) return PyResult(zero_division_error());
    mpfr_div(r.raw(), x->raw(), y->raw(), MPFR_RNDN);
  } else {
    const MpFloat& base = *x;
    const MpFloat& ex = *y;
    bool integral = mpfr_number_p(ex.raw()) && mpfr_integer_p(ex.raw());
    double ed = mpfr_get_d(ex.raw(), MPFR_RNDN);
    // Under this bound the exponent is exact as a double and fits a long.
    if (integral && std::fabs(ed) < 1e9) {
      if (mpfr_zero_p(base.raw()) && ed < 0) return PyResult(zero_division_error());
      long k = static_cast<long>(ed);
      if (k >= 0) {
        mpfr_pow_ui(r.raw(), base.raw(), static_cast<unsigned long>(k), MPFR_RNDN);
      } else {
        MpFloat p(w);
        mpfr_pow_ui(p.raw(), base.raw(), static_cast<unsigned long>(-k), MPFR_RNDN);
        // 2 ** -3 computes 8 first, then 1/8.
        mpfr_ui_div(r.raw(), 1, p.raw(), MPFR_RNDN);
      }
    } else {
      bool neg_base = !mpfr_nan_p(base.raw()) && mpfr_signbit(base.raw()) && !mpfr_zero_p(base.raw());
      if (neg_base) return PyResult(unsupported_error("a complex power (mpc) of a negative mpf"));
      // Exponents reaching this point are fractional, huge, infinite or NaN. A zero base fails for
      // negative ones, minus infinity included, and otherwise gives +0.
      if (mpfr_zero_p(base.raw())) {
        bool negexp = !mpfr_nan_p(ex.raw()) && mpfr_sgn(ex.raw()) < 0;
        if (negexp) return PyResult(zero_division_error());
        mpfr_set_zero(r.raw(), 1);
      } else {
        mpfr_pow(r.raw(), base.raw(), ex.raw(), MPFR_RNDN);
      }
    }
  }
  return PyResult(mpf_finish(std::move(r)));
}

PyRes<double> call_float_fn(const Value& f, double x) {
  if (!f.is(ValueKind::Function)) return type_error("object is not callable");
  // The span only borrows the argument, so it needs a named variable that outlives the call.
  Value arg = value_float(x);
  PY_TRY(r, value_call(f, std::span<const Value>(&arg, 1)));
  return value_to_f64(r);
}
