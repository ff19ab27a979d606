#include "decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal literal of at most 15 digits: its digits as an integer (below 10^15 < 2^53, so an
// exact double) and the power of ten that scales them.
struct ShortDecimal {
  bool negative = false;
  bool short_enough = true;  // false: more digits, or an exponent of more than four digits
  std::uint64_t digits = 0;
  int exponent = 0;
};

constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// True when the text is a complete decimal literal in the accepted grammar; `d` then holds it as
// a short decimal when it is one.
bool well_formed(std::string_view s, ShortDecimal& d) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  std::size_t int_digits = 0, frac_digits = 0;
  auto digit = [&](char c) {
    d.digits = d.digits * 10 + static_cast<std::uint64_t>(c - '0');
  };
  while (i < n && is_digit(s[i])) digit(s[i++]), ++int_digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) digit(s[i++]), ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  d.short_enough = int_digits + frac_digits <= 15;
  int exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative_exponent = s[i++] == '-';
    std::size_t exp_digits = 0;
    while (i < n && is_digit(s[i])) {
      if (exp_digits < 4) exponent = exponent * 10 + (s[i] - '0');
      ++i, ++exp_digits;
    }
    if (exp_digits == 0) return false;
    d.short_enough = d.short_enough && exp_digits <= 4;
    if (negative_exponent) exponent = -exponent;
  }
  d.exponent = exponent - static_cast<int>(frac_digits);
  return i == n;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

}  // namespace

std::optional<double> decimal_to_f64(std::string_view text) {
  ShortDecimal sd;
  if (!well_formed(text, sd)) return std::nullopt;
  // Digits that are an exact double scaled by an exact power of ten: one correctly rounded product
  // or quotient is the correctly rounded value of the text.
  if (sd.short_enough && sd.exponent >= -22 && sd.exponent <= 22) {
    const double m = static_cast<double>(sd.digits);
    const double x = sd.exponent >= 0 ? m * POWERS_OF_TEN[sd.exponent] : m / POWERS_OF_TEN[-sd.exponent];
    return sd.negative ? -x : x;
  }
  const char* first = text.data();
  const char* last = first + text.size();
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double d = 0.0;
  auto r = std::from_chars(first, last, d, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == last) return d;
  // Out of range: strtod in the C locale rounds to the nearest (infinity, zero or a subnormal).
  std::string copy(first, last);
  return strtod_l(copy.c_str(), nullptr, c_locale());
}

namespace {

bool equals_ignoring_case(std::string_view s, std::string_view lower_word) {
  if (s.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

}  // namespace

FloatLiteral read_float_literal(std::string_view text) {
  if (text.empty()) return {0.0, "cannot parse float from empty string"};
  if (auto d = decimal_to_f64(text)) return {*d, nullptr};
  std::string_view word = text;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity"))
    return {negative ? -HUGE_VAL : HUGE_VAL, nullptr};
  if (equals_ignoring_case(word, "nan")) return {negative ? -NAN : NAN, nullptr};
  return {0.0, "invalid float literal"};
}
