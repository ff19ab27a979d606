// Numbers from text and number conversions: int(x), float(x), float to integer, and the exact
// rational that a float's shortest decimal text denotes.
#pragma once
#include <optional>
#include <string_view>

#include "py/bignum.h"
#include "py/value.h"

// Rationals read from text never have an effective decimal exponent beyond this magnitude.
inline constexpr long DECIMAL_EXPONENT_MAX = 100000;

PyResult builtin_int(const Value& v);
PyResult builtin_float(const Value& v);
// The integer value of a finite float, truncated toward zero (SmallInt or exact BigInt).
PyResult float_to_int(double x);
// The exact rational of float_repr(x); none for an infinity or NaN.
std::optional<Rational> fraction_from_text(double x);
// The reader behind it: [sign] digits[.digits][e[sign]digits] or [sign]digits/digits, white
// space trimmed; none for anything else or an effective exponent beyond DECIMAL_EXPONENT_MAX.
std::optional<Rational> rational_from_text(std::string_view text);
