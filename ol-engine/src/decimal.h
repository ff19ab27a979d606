// Correctly rounded reading of decimal floating-point text (ties to even).
#pragma once
#include <optional>
#include <string_view>

// Reads the whole text as [+|-] digits [. [digits]] | [+|-] . digits, then an optional exponent
// e|E [+|-] digits. Overflow gives a signed infinity, underflow a signed zero or subnormal.
// Anything else (including "inf", "nan", blanks, an empty text) gives none.
std::optional<double> decimal_to_f64(std::string_view text);

// The standard reader of floating-point text: the grammar above, or an optional sign followed
// by "inf", "infinity" or "nan" in any letter case; nothing else, no blanks. On failure `error`
// holds "cannot parse float from empty string" (an empty text) or "invalid float literal".
struct FloatLiteral {
  double value = 0.0;
  const char* error = nullptr;  // null on success
  bool ok() const { return error == nullptr; }
};
FloatLiteral read_float_literal(std::string_view text);
