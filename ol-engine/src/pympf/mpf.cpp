/*
 * Wraps MPFR numbers for the interpreter and keeps the thread's working precision, which decides
 * what form a result takes. Operands are converted to MPFR numbers, combined with 64 bits to spare
 * and passed to mpf_finish, which yields a plain float below 54 bits and an Mpf value rounded to
 * the working precision otherwise. Decimal text is reduced to an integer and a power of ten before
 * MPFR reads it. The exponent range, the precision and the constants borrow are all per-thread
 * state, and a borrow must end before the next one starts.
 */
#include "pympf/mpf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "py/bignum.h"
#include "py/repr.h"
#include "pympf/kernels.h"
#include "text.h"

// limbs() hands out MPFR's limbs as 64-bit integers and counts 64 bits to each, which holds only
// for this limb size.
static_assert(sizeof(mp_limb_t) == 8, "64-bit limbs");
static_assert(sizeof(mpfr_exp_t) == 8, "a 64-bit MPFR exponent holds the 32-bit range");

namespace {

// MPFR keeps its exponent range per thread; every number of this thread is made after this ran.
thread_local bool t_range_ready = false;

// Narrows MPFR's range to 32-bit exponents. Results past the top become infinities or the largest
// number, and those below the bottom zero or the smallest, as the rounding directs.
[[gnu::noinline]] void set_thread_range() {
  mpfr_set_emin(-(mpfr_exp_t{1} << 31));
  mpfr_set_emax((mpfr_exp_t{1} << 31) - 1);
  t_range_ready = true;
}

inline void thread_ready() {
  if (!t_range_ready) [[unlikely]]
    set_thread_range();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Working precision

std::uint64_t& working_precision() {
  // Callers get a reference, so they can assign through it. Each thread starts at 53, where
  // results are plain floats.
  thread_local std::uint64_t prec = 53;
  return prec;
}

std::uint64_t mp_unsigned_count(double x) {
  // Out-of-range doubles are caught before the cast, because converting them to an integer is
  // undefined. The negated test also catches NaN.
  if (!(x > 0)) return 0;                              // negative, zero, NaN
  if (x >= 18446744073709551616.0) return UINT64_MAX;  // 2^64
  return static_cast<std::uint64_t>(x);
}

namespace {
// Bits for a count of decimal digits: round((trunc(n) + 1) * log2(10)), made unsigned.
std::uint64_t dps_to_bits(double n) {
  // One extra digit is counted: 15 digits give 16 x 3.3219 = 53.15, so 53 bits, and 50 digits give
  // 169.
  double t = std::trunc(n) + 1.0;
  return mp_unsigned_count(std::round(t * 3.3219280948873626));
}
}  // namespace

// Sets the thread's precision and returns the previous one. The new value is stored only after the
// limit check, so a failed call changes nothing.
PyRes<std::uint64_t> mp_set_precision(std::string_view name, const Value& count) {
  PY_TRY(n, value_to_f64(count));
  const std::uint64_t prec = working_precision();
  // 128 bits wide because mp_unsigned_count can return the largest 64-bit value, and adding the
  // current precision to that would wrap.
  unsigned __int128 next;
  if (name == "workdps") {
    next = std::max<std::uint64_t>(1, dps_to_bits(n));
  } else if (name == "workprec") {
    next = std::max<std::uint64_t>(1, mp_unsigned_count(n));
  } else if (name == "extradps") {
    unsigned __int128 s = static_cast<unsigned __int128>(prec) + std::max<std::uint64_t>(1, dps_to_bits(n));
    // Takes back about the one extra digit that dps_to_bits counts. From 53 bits, 10 more digits
    // give 53 + 37 - 3 = 87.
    next = s > 3 ? s - 3 : 1;
  } else {
    // Any name other than the three above lands here and adds count as bits.
    next = static_cast<unsigned __int128>(prec) + mp_unsigned_count(n);
    if (next < 1) next = 1;
  }
  if (next > MP_PRECISION_LIMIT) return unsupported_error("working precision above 4194304 bits");
  working_precision() = static_cast<std::uint64_t>(next);
  return prec;
}

PyStatus PrecisionScope::set(std::string_view name, const Value& count) {
  PY_TRY(prev, mp_set_precision(name, count));
  (void)prev;
  return PyOk{};
}

// ---------------------------------------------------------------------------------------------
// Numbers

mpfr_prec_t mp_prec(std::uint64_t p) {
  // MPFR accepts only precisions within its own limits, so 0 is raised to the minimum and huge
  // requests are cut to the maximum.
  if (p < MPFR_PREC_MIN) return MPFR_PREC_MIN;
  if (p > static_cast<std::uint64_t>(MPFR_PREC_MAX)) return MPFR_PREC_MAX;
  return static_cast<mpfr_prec_t>(p);
}

// A moved-from number has no limbs (_mpfr_d is null); only destruction and assignment follow.
MpFloat::MpFloat(std::uint64_t prec_bits) {
  thread_ready();
  // mpfr_init2 leaves the value NaN. mpf_parse_decimal and mpf_exp_with return such an unset
  // number as their NaN result.
  mpfr_init2(m_, mp_prec(prec_bits));
}
MpFloat::MpFloat(const MpFloat& o) {
  thread_ready();
  // The copy takes the source's precision, so mpfr_set below is exact.
  mpfr_init2(m_, mpfr_get_prec(o.m_));
  mpfr_set(m_, o.m_, MPFR_RNDN);
}
MpFloat::MpFloat(MpFloat&& o) noexcept {
  m_[0] = o.m_[0];
  // The limbs now belong to the new number; the null pointer keeps the source's destructor from
  // freeing them a second time.
  o.m_->_mpfr_d = nullptr;
}
MpFloat& MpFloat::operator=(const MpFloat& o) {
  if (this != &o) {
    // A moved-from target has no limbs to resize and must be initialized afresh. Otherwise
    // mpfr_set_prec resizes it and discards the old value, which the set below replaces.
    if (m_->_mpfr_d == nullptr) {
      mpfr_init2(m_, mpfr_get_prec(o.m_));
    } else {
      mpfr_set_prec(m_, mpfr_get_prec(o.m_));
    }
    mpfr_set(m_, o.m_, MPFR_RNDN);
  }
  return *this;
}
MpFloat& MpFloat::operator=(MpFloat&& o) noexcept {
  // Swapping hands the old limbs to o, whose destructor frees them. It also works when the target
  // was moved from or is o itself.
  std::swap(m_[0], o.m_[0]);
  return *this;
}
MpFloat::~MpFloat() {
  if (m_->_mpfr_d != nullptr) mpfr_clear(m_);
}

MpFloat MpFloat::from_f64(double x, std::uint64_t prec_bits) {
  MpFloat m(prec_bits);
  mpfr_set_d(m.m_, x, MPFR_RNDN);
  return m;
}

MpFloat MpFloat::from_i64(std::int64_t x, std::uint64_t prec_bits) {
  MpFloat m(prec_bits);
  mpfr_set_si(m.m_, static_cast<long>(x), MPFR_RNDN);
  return m;
}

MpFloat MpFloat::zero(std::uint64_t prec_bits, bool negative) {
  MpFloat m(prec_bits);
  mpfr_set_zero(m.m_, negative ? -1 : 1);
  return m;
}

MpFloat MpFloat::inf(bool negative, std::uint64_t prec_bits) {
  MpFloat m(prec_bits);
  mpfr_set_inf(m.m_, negative ? -1 : 1);
  return m;
}

MpFloat::State MpFloat::state() const {
  if (mpfr_nan_p(m_)) return State::Nan;
  if (mpfr_inf_p(m_)) return State::Inf;
  return State::Number;
}
// Reads the sign bit, so it is true for -0 and -inf as well.
bool MpFloat::negative() const { return mpfr_signbit(m_) != 0; }
bool MpFloat::is_zero() const { return mpfr_zero_p(m_) != 0; }
// The span points into this number and is valid only while the number lives and keeps its limbs. A
// precision of 53 gives 1 limb, 65 gives 2.
std::span<const std::uint64_t> MpFloat::limbs() const {
  std::size_t k = (static_cast<std::size_t>(mpfr_get_prec(m_)) + 63) / 64;
  return {reinterpret_cast<const std::uint64_t*>(m_->_mpfr_d), k};
}
std::uint64_t MpFloat::bit_count() const {
  if (state() != State::Number || is_zero()) return 0;
  return static_cast<std::uint64_t>(mpfr_get_prec(m_));
}
std::int64_t MpFloat::exponent() const {
  if (state() != State::Number || is_zero()) return 0;
  // MPFR's convention: the value is a fraction in [1/2, 1) times 2 to this exponent, so 1.0 has
  // exponent 1. The 0 returned above for zero, NaN and infinity is therefore also a real exponent,
  // that of 0.5 for example.
  return static_cast<std::int64_t>(mpfr_get_exp(m_));
}

Value value_new_mpf(MpFloat x) { return Value::adopt(ValueKind::Mpf, new PyMpf(std::move(x))); }

MpFloat mpf_round(MpFloat x, std::uint64_t c) {
  // Rounding only ever narrows: a number already at c bits or fewer keeps its precision, and c = 0
  // means no rounding.
  if (!mpfr_number_p(x.raw()) || mpfr_zero_p(x.raw()) || c == 0 || c >= x.precision()) return x;
  // Ties to even; MPFR turns a carry past the largest exponent into the infinity of x's sign.
  mpfr_prec_round(x.raw(), mp_prec(c), MPFR_RNDN);
  return x;
}

Value mpf_finish(MpFloat x) {
  const std::uint64_t wp = working_precision();
  if (wp < 54) return value_float(mpf_to_f64(x));
  return value_new_mpf(mpf_round(std::move(x), wp));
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

// MPFR also answers 0 when either number is NaN, so 0 means equal only if neither is.
int mpf_cmp(const MpFloat& a, const MpFloat& b) {
  int c = mpfr_cmp(a.raw(), b.raw());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

// An operand as a number: an Mpf's payload borrowed, anything else converted into `own`.
struct BigArg {
  // num points either at a payload inside the caller's Value, which must outlive this object, or
  // at `own` right here. Copying or moving a BigArg would leave num aimed at the old object.
  const MpFloat* num = nullptr;
  std::optional<MpFloat> own;
};

// Bool, SmallInt, BigInt, Float and Fraction at f bits.
std::optional<MpFloat> plain_to_bigfloat(const Value& v, std::uint64_t f) {
  switch (v.kind()) {
    case ValueKind::Bool:
    case ValueKind::SmallInt: return MpFloat::from_i64(v.as_int(), f);
    case ValueKind::BigInt: {
      // Correctly rounded at f bits, as reading its decimal text would be.
      MpFloat m(f);
      mpfr_set_z(m.raw(), value_bigint(v).get_mpz_t(), MPFR_RNDN);
      return m;
    }
    case ValueKind::Float: return MpFloat::from_f64(v.as_float(), f);
    case ValueKind::Fraction: {
      // Numerator, denominator and quotient are each rounded at f bits. For 1/3 the two parts are
      // exact and only the division rounds.
      MpFloat n(f), d(f);
      mpfr_set_z(n.raw(), value_fraction(v).get_num_mpz_t(), MPFR_RNDN);
      mpfr_set_z(d.raw(), value_fraction(v).get_den_mpz_t(), MPFR_RNDN);
      mpfr_div(n.raw(), n.raw(), d.raw(), MPFR_RNDN);
      return n;
    }
    default: return std::nullopt;
  }
}

bool big_arg(const Value& v, BigArg& out) {
  if (v.is(ValueKind::Mpf)) {
    out.num = &value_mpf(v);
    return true;
  }
  // An Mpf keeps its own precision, while other kinds are converted at the working precision but
  // at no less than 64 bits, which holds every 64-bit integer and double exactly.
  out.own = plain_to_bigfloat(v, std::max<std::uint64_t>(64, working_precision()));
  out.num = out.own ? &*out.own : nullptr;
  return out.num != nullptr;
}

}  // namespace

std::optional<MpFloat> value_to_bigfloat(const Value& v) {
  if (v.is(ValueKind::Mpf)) return value_mpf(v);
  return plain_to_bigfloat(v, std::max<std::uint64_t>(64, working_precision()));
}

PyResult mpf_from_value(const Value& x) {
  const std::uint64_t wp = working_precision();
  // At 53 bits or less this returns before the kind is looked at, so text too goes through
  // value_to_f64.
  if (wp <= 53) {
    PY_TRY(d, value_to_f64(x));
    return value_float(d);
  }
  if (x.is(ValueKind::Str)) {
    MpFloat m = mpf_parse_decimal(trim_unicode_white_space(x.str()), wp);
    // NaN is how the parser reports unreadable text, so the text "nan" is an error here too.
    if (m.is_nan()) return value_error("cannot create mpf from " + text_for_message(x.str(), true));
    return mpf_finish(std::move(m));
  }
  auto b = value_to_bigfloat(x);
  if (!b) return type_error("cannot create mpf from this value");
  return mpf_finish(std::move(*b));
}

// ---------------------------------------------------------------------------------------------
// Decimal text

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// a + b saturating at +-2^62 (far beyond every bound it is compared with).
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t LIM = std::int64_t{1} << 62;
  std::int64_t s = a + b;  // both within +-2^62: no overflow
  return std::clamp(s, -LIM, LIM);
}

}  // namespace

// Reads a sign, then "inf" or digits with an optional point and exponent, and ignores whatever
// follows. For "12.50e3" the digits are 1250 with 2 before the point, so E = 5; dropping the last
// zero leaves 125 and exp10 = 5 - 3 = 2, and MPFR reads "125e2".
MpFloat mpf_parse_decimal(std::string_view t, std::uint64_t p) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (n - i >= 3 && lower(t[i]) == 'i' && lower(t[i + 1]) == 'n' && lower(t[i + 2]) == 'f') return MpFloat::inf(neg, p);
  std::string digits;
  std::int64_t before = 0;  // digits before the point
  while (i < n && is_digit(t[i])) digits.push_back(t[i++]);
  // Must be taken before the fraction digits are appended to the same string.
  before = static_cast<std::int64_t>(std::min<std::size_t>(digits.size(), std::size_t{1} << 62));
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) digits.push_back(t[i++]);
  }
  if (digits.empty()) return MpFloat(p);  // a lone point, or no digit before the exponent: NaN
  std::int64_t written = 0;
  if (i < n && lower(t[i]) == 'e') {
    std::size_t j = i + 1;
    bool eneg = false;
    if (j < n && (t[j] == '+' || t[j] == '-')) eneg = t[j++] == '-';
    // An "e" without a digit after it is ignored, so "1e" reads as 1.
    if (j < n && is_digit(t[j])) {
      // Saturating at 2^62 before the product could leave 64 bits.
      constexpr std::int64_t LIM = std::int64_t{1} << 62;
      while (j < n && is_digit(t[j])) {
        written = written > (LIM - 9) / 10 ? LIM : std::min<std::int64_t>(written * 10 + (t[j] - '0'), LIM);
        ++j;
      }
      if (eneg) written = -written;
    }
  }
  // Significant digits: without leading and trailing zeros.
  std::size_t lo = digits.find_first_not_of('0');
  if (lo == std::string::npos) return MpFloat::zero(p, neg);
  const std::int64_t E = sat_add(written, before);  // value = 0.digits x 10^E
  // An exponent outside 32 bits is settled here as infinity or zero with the written sign, without
  // calling MPFR.
  if (E > INT32_MAX) return MpFloat::inf(neg, p);
  if (E < INT32_MIN) return MpFloat::zero(p, neg);
  // hi counts from the start of digits, leading zeros included, because E does too. For "0.05" the
  // digits are 005, E = 1 and hi = 3, giving "5e-2".
  std::size_t hi = digits.find_last_not_of('0') + 1;
  // 0.digits x 10^E = int(digits[lo, hi)) x 10^(E - hi).
  std::int64_t exp10 = E - static_cast<std::int64_t>(hi);
  std::string text;
  text.reserve(hi - lo + 24);
  if (neg) text.push_back('-');
  text.append(digits, lo, hi - lo);
  text.push_back('e');
  text += std::to_string(exp10);
  MpFloat r(p);
  // Reading decimal text may use MPFR's caches. The borrow starts only here, as the early returns
  // above do not need it.
  MpConstants borrow;
  mpfr_set_str(r.raw(), text.c_str(), 10, MPFR_RNDN);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

namespace {

PyErr unsupported_operand_types(std::string_view op) {
  std::string m = "unsupported operand type(s) for ";
  m.append(op);
  return type_error(std::move(m));
}

// b ** y at w bits into r, or an error.
std::optional<PyErr> mpf_power(MpFloat& r, const MpFloat& b, const MpFloat& y, mpfr_prec_t w) {
  // Whole exponents below 1e9 in size go first, because this path also handles negative bases and
  // turns any base to the power 0 into 1. Such exponents are exact as doubles, so the cast to an
  // integer loses nothing.
  if (y.is_finite() && mpfr_integer_p(y.raw()) && std::fabs(mpfr_get_d(y.raw(), MPFR_RNDN)) < 1e9) {
    double yd = mpfr_get_d(y.raw(), MPFR_RNDN);
    if (b.is_finite() && b.is_zero() && yd < 0) return zero_division_error();
    auto k = static_cast<std::int64_t>(yd);
    if (k >= 0) {
      mpfr_pow_ui(r.raw(), b.raw(), static_cast<unsigned long>(k), MPFR_RNDN);
    } else {
      // A negative exponent takes the reciprocal of the positive power, with both steps rounded at
      // w bits.
      MpFloat pw(static_cast<std::uint64_t>(w));
      mpfr_pow_ui(pw.raw(), b.raw(), static_cast<unsigned long>(-k), MPFR_RNDN);
      mpfr_ui_div(r.raw(), 1, pw.raw(), MPFR_RNDN);
    }
    return std::nullopt;
  }
  // Whole exponents below 1e9 have already returned, so (-2) ** 3 never gets here but (-2) ** 0.5
  // does.
  if (!b.is_nan() && b.negative()) return unsupported_error("a complex power (mpc) of a negative mpf");
  if (b.is_finite() && b.is_zero()) {
    bool neg_y = !y.is_nan() && y.negative() && !y.is_zero();
    if (neg_y) return zero_division_error();
    // Here y is positive or NaN, since an exponent of zero was answered by the whole-number path.
    mpfr_set_zero(r.raw(), 1);
    return std::nullopt;
  }
  MpConstants borrow;
  mpfr_pow(r.raw(), b.raw(), y.raw(), MPFR_RNDN);
  return std::nullopt;
}

}  // namespace

// None means the operation does not belong here: neither side is an Mpf, or one is complex. An
// operand that cannot be converted is an error instead.
std::optional<PyResult> mpf_binop(const Value& a, const Value& b, std::string_view op) {
  if (!a.is(ValueKind::Mpf) && !b.is(ValueKind::Mpf)) return std::nullopt;
  if (a.is(ValueKind::Complex) || b.is(ValueKind::Complex)) return std::nullopt;
  BigArg x, y;
  if (!big_arg(a, x) || !big_arg(b, y)) return PyResult(unsupported_operand_types(op));
  // The 64 extra bits keep the first rounding far below the final one in mpf_finish: a working
  // precision of 100 computes at 164 bits.
  const std::uint64_t w = std::max<std::uint64_t>(53, working_precision()) + 64;
  MpFloat r(w);
  if (op == "+") {
    mpfr_add(r.raw(), x.num->raw(), y.num->raw(), MPFR_RNDN);
  } else if (op == "-") {
    mpfr_sub(r.raw(), x.num->raw(), y.num->raw(), MPFR_RNDN);
  } else if (op == "*") {
    mpfr_mul(r.raw(), x.num->raw(), y.num->raw(), MPFR_RNDN);
  } else if (op == "/") {
    // Tested by hand because MPFR would return an infinity or NaN instead of an error.
    if (y.num->is_finite() && y.num->is_zero()) return PyResult(zero_division_error());
    mpfr_div(r.raw(), x.num->raw(), y.num->raw(), MPFR_RNDN);
  } else {
    // Any operator other than the four above is taken as a power.
    if (auto err = mpf_power(r, *x.num, *y.num, mp_prec(w))) return PyResult(std::move(*err));
  }
  return PyResult(mpf_finish(std::move(r)));
}

// ---------------------------------------------------------------------------------------------
// The constants borrow (declared in pympf/kernels.h). MPFR's caches are freed when the thread
// ends; the state lives in trivially destructible thread-locals so that it can still be read
// while the thread's other locals are destroyed.

namespace {
// Moves one way per thread: Fresh until the first borrow, Alive until thread exit, then Destroyed.
enum class ConstantsState : std::uint8_t { Fresh, Alive, Destroyed };
thread_local ConstantsState t_constants = ConstantsState::Fresh;
thread_local bool t_constants_borrowed = false;

struct ConstantsLife {
  ConstantsLife() = default;
  ConstantsLife(const ConstantsLife&) = delete;
  ConstantsLife& operator=(const ConstantsLife&) = delete;
  ~ConstantsLife() {
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    t_constants = ConstantsState::Destroyed;
  }
};
}  // namespace

MpConstants::MpConstants() {
  if (t_constants != ConstantsState::Alive) {
    if (t_constants == ConstantsState::Destroyed) py_fatal("mpmath constants");
    // Built by the thread's first borrow, which also registers its destructor to run at thread
    // exit. A thread that never borrows sets up nothing to free.
    thread_local ConstantsLife life;
    t_constants = ConstantsState::Alive;
  }
  // The flag allows one borrow at a time, so a function holding one must pass it on rather than
  // call something that makes its own.
  if (t_constants_borrowed) py_fatal("mpmath constants");
  t_constants_borrowed = true;
}

MpConstants::~MpConstants() { t_constants_borrowed = false; }
