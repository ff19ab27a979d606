// Correctly rounded reading of decimal floating-point text (ties to even).
#pragma once
#include <optional>
#include <string_view>

// Reads the whole text as [+|-] digits [. [digits]] | [+|-] . digits, then an optional exponent
// e|E [+|-] digits. Overflow gives a signed infinity, underflow a signed zero or subnormal.
// Anything else (including "inf", "nan", blanks, an empty text) gives none.
std::optional<double> decimal_to_f64(std::string_view text);
