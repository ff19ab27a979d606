// Multi-precision binary floats as the value runtime sees them: the per-thread working precision,
// the mpf payload, the conversion of runtime values to multi-precision numbers, the finishing
// rule and the arithmetic stage that the runtime's operators try first.
//
// INTERIM: this is the runtime's contract with the multi-precision subsystem, held on MPFR so the
// operators' stage order stands; the multi-precision module replaces pympf.{h,cpp} with its own.
// What the runtime reads of a number (state, sign, 64-bit limbs with the most significant last,
// bit count, exponent with value = 0.mantissa x 2^exponent) must stay as declared here.
#pragma once
#include <mpfr.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "py/value.h"

// The thread's working precision in bits (WorkingPrecision): 53 when the thread starts.
std::uint64_t& working_precision();

class MpFloat {
 public:
  enum class State : std::uint8_t { Nan, Inf, Number };

  explicit MpFloat(std::uint64_t prec_bits);  // NaN
  MpFloat(const MpFloat& o);
  MpFloat(MpFloat&& o) noexcept;
  MpFloat& operator=(const MpFloat& o);
  MpFloat& operator=(MpFloat&& o) noexcept;
  ~MpFloat();

  static MpFloat from_f64(double x, std::uint64_t prec_bits);  // exact when prec_bits >= 53

  State state() const;
  bool negative() const;  // the sign (of an infinity too)
  bool is_zero() const;
  // The mantissa words, most significant last; the value is 0.mantissa x 2^exponent().
  std::span<const std::uint64_t> limbs() const;
  // Significant mantissa bits (the precision); 0 for zero.
  std::uint64_t bit_count() const;
  std::int64_t exponent() const;

  mpfr_ptr raw() { return m_; }
  mpfr_srcptr raw() const { return m_; }

 private:
  mpfr_t m_;
};

struct PyMpf final : Payload {
  MpFloat num;
  explicit PyMpf(MpFloat x) : num(std::move(x)) {}
};

inline const MpFloat& value_mpf(const Value& v) { return v.payload_as<PyMpf>().num; }

// The number a value stands for at max(64, working precision) bits: Bool, SmallInt, BigInt,
// Float, Fraction and Mpf convert; every other kind gives none.
std::optional<MpFloat> value_to_bigfloat(const Value& v);

// Below 54 bits of working precision the nearest Float; otherwise an Mpf value rounded to the
// working precision (ties to even).
Value mpf_finish(MpFloat x);

// The mpf stage of + - * / **: not mine (nullopt) unless an operand is an Mpf and neither is a
// Complex.
std::optional<PyResult> mpf_binop(const Value& a, const Value& b, std::string_view op);

// Sign flipped / made positive, at the number's own precision (the caller finishes it).
MpFloat mpf_neg(const MpFloat& x);
MpFloat mpf_abs(const MpFloat& x);
// -1, 0, 1; both must be numbers or infinities (not NaN).
int mpf_cmp(const MpFloat& a, const MpFloat& b);

// Calls a function value with the single Float argument x and converts its result with
// value_to_f64; a value that is not a function fails with Type "object is not callable".
PyRes<double> call_float_fn(const Value& f, double x);

// The nearest double (ties to even; NaN, infinities kept; zero as +0.0). Part of the runtime: it
// reads only the number's state, sign, limbs and exponent.
double mpf_to_f64(const MpFloat& m);
