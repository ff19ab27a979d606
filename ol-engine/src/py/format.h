// format(value, spec): Python's format mini-language over the runtime's values, with this
// runtime's own rules where they differ from Python's (a float with an empty presentation type
// gets 12 significant digits, "E" and "G" write lower case, zero padding is never grouped, an
// invalid spec for a number falls back to a plain rendering instead of failing, a complex number
// renders both parts with the whole spec).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "py/bignum.h"
#include "py/value.h"

// Widths above this make a spec invalid.
inline constexpr std::uint64_t FORMAT_WIDTH_MAX = 1048576;
// The largest precision of exponent and fixed-point texts (significant-digit texts take one
// more); a larger one fails with Value "precision too big".
inline constexpr std::uint64_t FORMAT_PRECISION_MAX = 65535;

struct FormatSpec {
  std::optional<std::uint64_t> precision;  // digits after "."
  std::optional<char32_t> type;            // the presentation type letter
  std::uint64_t width = 0;                 // minimum width in characters
  char32_t fill = U' ';
  char32_t sign = U'-';                    // '-', '+' or ' '
  std::optional<char32_t> align;           // '<', '=', '>' or '^'
  std::optional<char32_t> grouping;        // ',' or '_'
  bool alternate = false;                  // '#'
  bool zero = false;                       // '0' before the width
};

// format(v, spec) as a Str value.
PyResult builtin_format(const Value& v, std::string_view spec);

// The parsed spec, or none when it is invalid. A "0" before the width without a written
// alignment makes the fill "0" and the alignment "=".
std::optional<FormatSpec> parse_format_spec(std::string_view spec);

// An integer rendered under a spec: the text, an error text (kind Value), or a refusal of the
// presentation type (the caller renders the number as a float instead).
struct IntFormat {
  enum class Outcome { Text, Error, Refused };
  Outcome outcome = Outcome::Refused;
  std::string text;
};
IntFormat format_int(bool negative, const mpz_class& magnitude, std::string_view spec);
IntFormat format_int(bool negative, std::uint64_t magnitude, std::string_view spec);

// A float rendered under a spec. Fails only for a precision beyond FORMAT_PRECISION_MAX.
PyRes<std::string> format_float(double x, std::string_view spec);
// x in positional notation, correctly rounded to p digits after the point ("nan", "inf", "-inf"
// for the non-finite), grouped by thousands when asked.
PyRes<std::string> format_fixed(double x, std::uint64_t p, bool grouping);
// A Fraction exactly rounded (half to even) for the specs ".Nf" and ".+Nf" with 1 to 16 digits N;
// none for every other spec.
std::optional<std::string> format_fraction_fixed(const Rational& q, std::string_view spec);
// "," between groups of three digits of the leading digit run (a leading "-" kept in front, the
// rest after the run unchanged).
std::string group_thousands(std::string_view text);
// sign, prefix and body padded to the spec's width with its fill and alignment (the default
// alignment when the spec has none).
std::string format_pad(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view body,
                       char32_t default_align);
