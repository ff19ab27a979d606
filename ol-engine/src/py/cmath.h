// The cmath module: complex elementary functions on pairs of doubles with careful kernels
// (rescaling near overflow and underflow, log1p near the unit circle). There are no special-value
// tables: an infinite or NaN part is refused, except by phase, polar, isnan and isfinite.
#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "py/value.h"

// cmath.NAME(args...) for exp, log (one or two arguments), log10, sqrt, sin, cos, tan, asin,
// acos, atan, sinh, cosh, tanh, asinh, acosh, atanh, phase, polar, rect, isnan and isfinite; an
// unknown name or a wrong number of arguments: Unsupported "cmath.{}".
PyResult cmath_call(std::string_view name, std::span<const Value> args);

// cmath.rect on doubles: (r cos phi, r sin phi), (r, r phi) for phi = 0; empty for a part that is
// not finite (which cmath.rect refuses).
std::optional<ComplexParts> cmath_rect(double r, double phi);
