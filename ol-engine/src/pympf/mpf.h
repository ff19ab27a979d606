// Multi-precision binary floats: the per-thread working precision and its setters, the mpf
// payload, conversions of runtime values to multi-precision numbers, decimal text, the finishing
// and rounding rules and the arithmetic stage that the runtime's operators try first.
//
// Numbers are MPFR numbers with a signed 32-bit binary exponent: every thread sets MPFR's
// exponent range to [-2^31, 2^31 - 1] before its first number (MPFR keeps the range per thread).
// What the runtime reads of a number: its state, sign, 64-bit limbs with the most significant
// last, bit count and exponent, the value being 0.mantissa x 2^exponent.
#pragma once
#include <mpfr.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "py/value.h"

// ---------------------------------------------------------------------------------------------
// Working precision

// The thread's working precision in bits (WorkingPrecision): 53 when the thread starts.
std::uint64_t& working_precision();

// The largest precision a setter accepts: MPFR aborts when it cannot allocate a number.
inline constexpr std::uint64_t MP_PRECISION_LIMIT = 4194304;

// Sets the working precision by context name and count and answers the precision in force
// before the call:
//   "workdps"   max(1, round((trunc(n) + 1) * 3.3219280948873626))
//   "workprec"  max(1, n)
//   "extradps"  max(1, prec + max(1, round((trunc(n) + 1) * 3.3219280948873626)) - 3)
//   otherwise   max(1, prec + n)                          ("extraprec" and any other name)
// n is value_to_f64 of the count; round is half away from zero; a count is made unsigned by
// truncation with saturation (negative and NaN give 0). A count that is not a number fails as
// value_to_f64 does; a result above MP_PRECISION_LIMIT fails with Unsupported "working precision
// above 4194304 bits". A failure leaves the precision unchanged. The caller writes the answer
// back on every way out (PrecisionScope does that).
PyRes<std::uint64_t> mp_set_precision(std::string_view name, const Value& count);

// Saves the working precision and puts it back when the scope ends, on every way out.
class PrecisionScope {
 public:
  PrecisionScope() : saved_(working_precision()) {}
  PrecisionScope(const PrecisionScope&) = delete;
  PrecisionScope& operator=(const PrecisionScope&) = delete;
  ~PrecisionScope() { working_precision() = saved_; }
  // mp_set_precision inside the scope; the scope restores what was in force when it began.
  PyStatus set(std::string_view name, const Value& count);
  std::uint64_t saved() const { return saved_; }

 private:
  std::uint64_t saved_;
};

// Unsigned count of a float: truncation towards zero, 0 for negative numbers and NaN, 2^64 - 1
// at or above 2^64.
std::uint64_t mp_unsigned_count(double x);

// ---------------------------------------------------------------------------------------------
// Numbers

class MpFloat {
 public:
  enum class State : std::uint8_t { Nan, Inf, Number };

  explicit MpFloat(std::uint64_t prec_bits);  // NaN
  MpFloat(const MpFloat& o);
  MpFloat(MpFloat&& o) noexcept;
  MpFloat& operator=(const MpFloat& o);
  MpFloat& operator=(MpFloat&& o) noexcept;
  ~MpFloat();

  static MpFloat from_f64(double x, std::uint64_t prec_bits);         // exact at 53 bits or more
  static MpFloat from_i64(std::int64_t x, std::uint64_t prec_bits);   // exact at 64 bits or more
  static MpFloat zero(std::uint64_t prec_bits, bool negative = false);
  static MpFloat inf(bool negative, std::uint64_t prec_bits = 64);

  State state() const;
  bool is_nan() const { return mpfr_nan_p(m_) != 0; }
  bool is_inf() const { return mpfr_inf_p(m_) != 0; }
  bool is_finite() const { return mpfr_number_p(m_) != 0; }
  bool negative() const;  // the sign (of an infinity and a zero too)
  bool is_zero() const;
  // The mantissa words, most significant last; the value is 0.mantissa x 2^exponent().
  std::span<const std::uint64_t> limbs() const;
  // Significant mantissa bits (the precision); 0 for zero.
  std::uint64_t bit_count() const;
  std::int64_t exponent() const;
  // The precision the number is held at (zero and NaN included).
  std::uint64_t precision() const { return static_cast<std::uint64_t>(mpfr_get_prec(m_)); }

  mpfr_ptr raw() { return m_; }
  mpfr_srcptr raw() const { return m_; }

 private:
  mpfr_t m_;
};

// An MPFR precision for a bit count (clamped into MPFR's range).
mpfr_prec_t mp_prec(std::uint64_t bits);

struct PyMpf final : Payload {
  MpFloat num;
  explicit PyMpf(MpFloat x) : num(std::move(x)) {}
};

inline const MpFloat& value_mpf(const Value& v) { return v.payload_as<PyMpf>().num; }
// An Mpf value holding x as it is (no rounding).
Value value_new_mpf(MpFloat x);

// The number a value stands for at max(64, working precision) bits: Bool, SmallInt and Float
// exactly, BigInt and the two parts of a Fraction rounded to that precision (ties to even, the
// Fraction divided at that precision), Mpf as its payload; every other kind gives none.
std::optional<MpFloat> value_to_bigfloat(const Value& v);

// mpmath's mpf(x): at 53 bits or less the float value_to_f64 gives; above, a str read as decimal
// text at the working precision (Value "cannot create mpf from {}" with the repr of the argument
// when it reads as NaN), any other value through value_to_bigfloat (Type "cannot create mpf from
// this value" when it gives none); the number is finished by mpf_finish.
PyResult mpf_from_value(const Value& x);

// Decimal text to a number at p bits, ties to even. Letters in any case: an optional sign, then
// "inf" (anything after it ignored) or digits with an optional point and more digits (at least
// one digit in all), an optional exponent "e" with an optional sign and digits; characters after
// the number are ignored. With the number written 0.ddd x 10^E, E above 2^31 - 1 gives infinity
// and E below -2^31 gives zero, as do digits that are all zero; any other text gives NaN.
MpFloat mpf_parse_decimal(std::string_view text, std::uint64_t p);

// Below 54 bits of working precision the nearest Float; otherwise an Mpf value rounded to the
// working precision (ties to even). Consumes x.
Value mpf_finish(MpFloat x);

// x rounded to c significant bits, ties to even; x itself when it is not a finite nonzero number,
// when c is 0 or when c is at least its precision. A carry past the largest exponent (2^31 - 1)
// gives the infinity of x's sign.
MpFloat mpf_round(MpFloat x, std::uint64_t c);

// The mpf stage of + - * / **: not mine (nullopt) unless an operand is an Mpf and neither is a
// Complex. The operation runs at max(53, working precision) + 64 bits and is finished by
// mpf_finish.
std::optional<PyResult> mpf_binop(const Value& a, const Value& b, std::string_view op);

// Sign flipped / made positive, at the number's own precision (the caller finishes it).
MpFloat mpf_neg(const MpFloat& x);
MpFloat mpf_abs(const MpFloat& x);
// -1, 0, 1; both must be numbers or infinities (not NaN).
int mpf_cmp(const MpFloat& a, const MpFloat& b);

// The nearest double (ties to even; NaN, infinities kept; zero as +0.0). Part of the runtime: it
// reads only the number's state, sign, limbs and exponent.
double mpf_to_f64(const MpFloat& m);
