// The math module (one-argument functions by name, atan2, hypot, fsum) and the floating-point
// kernels of our own behind it: the scaled Euclidean norm, gamma and lgamma, float divmod.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "py/value.h"
#include "text.h"

// math.NAME(v) with the name's short_name_id (0 for a name that has none): what math_call does.
PyResult math_call_named(std::uint64_t id, std::string_view name, const Value& v);
// math.NAME(v) for the 32 one-argument names; an unknown name: Unsupported "math.{}". The name's
// id is made where the call is written, so a literal name costs nothing at run time.
[[gnu::always_inline]] inline PyResult math_call(std::string_view name, const Value& v) {
  return math_call_named(short_name_id(name), name, v);
}
PyResult math_atan2(const Value& y, const Value& x);
PyResult math_hypot(const Value& x, const Value& y);
PyResult math_fsum(const Value& iterable);

// Euclidean norm of non-negative magnitudes (the vector is scratch and may be rescaled), given
// their maximum and whether a NaN was seen.
double vector_norm(std::span<double> v, double max, bool nan_seen);

// A failure of gamma or lgamma: a domain error (a pole) or a range error (overflow).
enum class GammaError { Domain, Range };
struct GammaResult {
  double value = 0.0;
  std::optional<GammaError> error;
};
GammaResult gamma_f64(double x);
GammaResult lgamma_f64(double x);
double lanczos_sum(double x);
double sinpi(double x);

// (floor quotient, remainder) of v and w, the remainder with the sign of w; ZeroDivision for
// w = 0.
PyRes<std::pair<double, double>> float_divmod(double v, double w);
// The natural, base-10 or base-2 logarithm by the name log, log10 or log2.
double log_by_name(std::string_view name, double m);
// After exp, expm1, sinh and cosh: NaN from a finite argument is a domain error, an infinity an
// Overflow.
PyResult check_float_result(double r, bool arg_finite);
