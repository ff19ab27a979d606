#include "engine/quantity.h"

#include "decimal.h"
#include "text.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<StatedQuantityView> from_text(std::string_view text, std::string_view default_unit) {
  // Trimming the whole text first is the same as skipping leading blanks now and trimming the
  // unit text later: the number itself holds no blanks.
  std::string_view s = trim_unicode_white_space(text);
  if (s.empty()) return std::nullopt;
  std::size_t i = 0, n = s.size();
  auto digits = [&](std::size_t k) {
    while (k < n && is_digit(s[k])) ++k;
    return k;
  };
  if (s[i] == '-' || s[i] == '+') ++i;
  if (i < n && is_digit(s[i])) {
    i = digits(i);
    if (i < n && s[i] == '.') i = digits(i + 1);
  } else if (i + 1 < n && s[i] == '.' && is_digit(s[i + 1])) {
    i = digits(i + 1);
  } else {
    return std::nullopt;
  }
  // An "e" belongs to the number only with exponent digits after it: "5eV" is 5 in "eV".
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < n && is_digit(s[k])) i = digits(k);
  }
  auto number = decimal_to_f64(s.substr(0, i));
  if (!number) return std::nullopt;
  std::string_view unit = trim_unicode_white_space(s.substr(i));
  return StatedQuantityView{*number, unit.empty() ? default_unit : unit};
}

}  // namespace

std::optional<StatedQuantityView> quantity_parts_of_text(std::string_view text, std::string_view default_unit) {
  return from_text(text, default_unit);
}

std::optional<StatedQuantityView> quantity_parts(const InputValue& input, std::string_view default_unit) {
  switch (input_kind(input)) {
    case InputKind::Int: return StatedQuantityView{static_cast<double>(std::get<std::int64_t>(input)), default_unit};
    case InputKind::Float: return StatedQuantityView{std::get<double>(input), default_unit};
    case InputKind::Text: return from_text(std::get<std::string>(input), default_unit);
    case InputKind::Json: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<StatedQuantity> quantity_from_input(const InputValue& input, std::string_view default_unit) {
  const std::optional<StatedQuantityView> q = quantity_parts(input, default_unit);
  if (!q) return std::nullopt;
  return StatedQuantity{q->number, std::string(q->unit)};
}
