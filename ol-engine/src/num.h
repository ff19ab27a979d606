// Number texts and floating-point kernels shared by the engine: significant-digit text, Python's
// float() reading of text, and the base-10, base-2 and log(1 + x) logarithms.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// x with max(digits, 1) significant digits, as Python's format(x, '.{digits}g') and C's %.*g:
// exactly rounded (ties to even), exponent form when the exponent is below -4 or at least the
// digit count, trailing zeros removed; "nan", "inf", "-inf", "0", "-0". digits <= 65536.
std::string format_sig(double x, std::size_t digits);
void format_sig_into(std::string& out, double x, std::size_t digits);
// The same always from the double's exactly rounded digits (format_sig takes them from the
// shortest round-trip digits where those decide them).
std::string format_sig_by_exact_digits(double x, std::size_t digits);

// Adds one unit in the last of the n decimal digits at `digits` (n >= 1): a carry through nines
// leaves "1" and zeros and raises `exponent` by one.
void increment_decimal_digits(char* digits, std::size_t n, int& exponent);

// float(format(x, '.12g')) for a finite x other than 0: x rounded to 12 significant digits (ties
// to even on the exact binary value), read back as the nearest double. Computed without text for
// 1e-11 <= |x| < 1e34 (exact integer arithmetic), through the text otherwise. The results for the
// last few values rounded on this thread are kept and given again for the same value.
double round_sig12(double x);
// The same through the text: format_sig(x, 12) read back by parse_float_text.
double round_sig12_by_text(double x);
// The route without text alone: NaN where it does not decide.
double round_sig12_exact(double x);
// When a (finite, above 0) is the double nearest to a decimal of at most 12 significant digits
// and lies where the route without text applies: the count of those digits (trailing zeros
// dropped), written to `digits`, and the decimal exponent of the first; these are a's shortest
// round-trip digits. 0 otherwise. A result of round_sig12 on this thread is mostly found among the
// last ones rounded, with the digits that rounding gave.
int short_decimal_digits(double a, char digits[12], int& exponent);

// Python's float() of a text: surrounding Unicode white space removed, optional sign, "inf",
// "infinity", "nan" in any case, "_" only between ASCII digits, a decimal literal correctly
// rounded. None for anything else.
std::optional<double> parse_float_text(std::string_view text);

// Base-10 logarithm (split exponent and mantissa; -inf at 0, NaN below).
double math_log10(double x);
// ln(1 + x), accurate for small x; -inf at -1, NaN below.
double math_log1p(double x);
// Base-2 logarithm by a 64-entry table; -inf at 0, NaN below 0 and for NaN.
double log2_f64(double x);
