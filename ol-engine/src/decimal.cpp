#include "decimal.h"

#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when the text is a complete decimal literal in the accepted grammar.
bool well_formed(std::string_view s) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++int_digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

}  // namespace

std::optional<double> decimal_to_f64(std::string_view text) {
  if (!well_formed(text)) return std::nullopt;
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
