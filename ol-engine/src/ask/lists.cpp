/*
 * Reads the values that span several tokens: number lists and units. A bracketed text goes to the
 * JSON parser first and to read_number_list only when that fails, and both results then pass the
 * same size and numeric_item_ok checks. A unit is found by growing a text token by token and
 * keeping the longest that units_parse accepts. Nothing is kept between calls.
 */
#include "ask/lists.h"

#include <cmath>

#include "num.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

constexpr std::size_t kListItems = 2000;
constexpr std::size_t kUnitTokens = 7;

bool is_list_number_char(char32_t c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

void skip_white_space(const std::vector<char32_t>& chars, std::size_t& pos) {
  while (pos < chars.size() && is_unicode_white_space(chars[pos])) ++pos;
}

}  // namespace

// Each nested array uses up one depth. Called with 0 on a list's elements, it passes [[[1]]] and
// refuses [[[[1]]]], whose fourth array is met at depth 2. An empty array passes.
bool numeric_item_ok(const Json& item, std::size_t depth) {
  if (item.is_number()) return true;
  if (!item.is_array() || depth + 1 > 2 || item.items().size() > kListItems) return false;
  for (const Json& e : item.items())
    if (!numeric_item_ok(e, depth + 1)) return false;
  return true;
}

// On failure `pos` stays where reading stopped, so a caller must not go on from it.
std::optional<Json> read_number_list(const std::vector<char32_t>& chars, std::size_t& pos, std::size_t depth) {
  if (depth > 3 || pos >= chars.size() || chars[pos] != '[') return std::nullopt;
  ++pos;
  Json arr = Json::array();
  for (;;) {
    skip_white_space(chars, pos);
    if (pos >= chars.size()) return std::nullopt;
    if (chars[pos] == '[') {
      std::optional<Json> inner = read_number_list(chars, pos, depth + 1);
      if (!inner) return std::nullopt;
      arr.push(std::move(*inner));
    } else if (chars[pos] == ']') {
      ++pos;
      return arr;
    } else {
      const std::size_t start = pos;
      while (pos < chars.size() && is_list_number_char(chars[pos])) ++pos;
      if (pos == start) return std::nullopt;
      std::string run;
      for (std::size_t k = start; k < pos; ++k) run.push_back(static_cast<char>(chars[k]));
      const std::optional<double> x = parse_float_text(run);
      if (!x || !std::isfinite(*x)) return std::nullopt;
      arr.push(Json::number(float_repr(*x)));
    }
    if (arr.items().size() > kListItems) return std::nullopt;
    skip_white_space(chars, pos);
    if (pos >= chars.size()) return std::nullopt;
    // The "]" is left for the next turn, which also lets a comma stand before it; "[1 2]" and
    // "[,]" fail.
    if (chars[pos] == ',') {
      ++pos;
    } else if (chars[pos] != ']') {
      return std::nullopt;
    }
  }
}

std::optional<Json> read_list_value(std::string_view text) {
  std::string t(trim_unicode_white_space(text));
  // Only the outer pair is swapped: "((1, 2))" becomes "[(1, 2)]", which neither reader takes.
  if (utf8_char_count(t) > 1 && t.front() == '(' && t.back() == ')') t = "[" + t.substr(1, t.size() - 2) + "]";
  // Deeper lists than a list value allows are refused either way; the limit only bounds the work.
  JsonParseResult parsed = json_parse(t, 8);
  std::optional<Json> v;
  if (parsed.ok()) {
    v = std::move(parsed.value);
  } else {
    const std::vector<char32_t> chars = str_to_chars(trim_unicode_white_space(t));
    std::size_t pos = 0;
    v = read_number_list(chars, pos, 0);
    // Text after the closing bracket, as in "[1,] 2", refuses the whole value.
    if (!v || pos != chars.size()) return std::nullopt;
  }
  if (!v->is_array() || v->items().size() > kListItems) return std::nullopt;
  for (const Json& e : v->items())
    if (!numeric_item_ok(e, 0)) return std::nullopt;
  return v;
}

std::size_t list_depth(const Json& list) {
  std::size_t d = 1;
  for (const Json* v = &list; v->is_array() && !v->items().empty() && v->items()[0].is_array(); v = &v->items()[0]) ++d;
  return d;
}

// `n` bounds the scan and must not exceed tokens.size().
std::optional<UnitReading> read_unit_after(std::span<const AskToken> tokens, std::size_t n, std::size_t i) {
  static constexpr std::string_view kUnitSymbols = "/^*()\u00b0%-";
  std::string text;
  std::optional<UnitReading> best;
  for (std::size_t j = 1; j <= kUnitTokens && i + j < n; ++j) {
    const AskToken& t = tokens[i + j];
    if (j >= 2 && t.space_before) break;
    if (t.kind == AskTokenKind::Group) break;
    if (t.kind == AskTokenKind::Symbol && (utf8_char_count(t.text) != 1 || kUnitSymbols.find(t.text) == std::string_view::npos))
      break;
    if (j == 1 && (t.kind == AskTokenKind::Symbol || t.kind == AskTokenKind::Number) && t.text != "%" && t.text != "\u00b0")
      break;
    text += t.text;
    const char last = text.back();
    // A text with an open end is not tried, but the scan goes on: "10 m/s" keeps "m", passes over
    // "m/", then keeps "m/s" with tokens = 3.
    if (last == '(' || last == '*' || last == '-' || last == '/' || last == '^') continue;
    UnitParseResult u = units_parse(text);
    if (u.ok()) best = UnitReading{text, j, *u.dim};
  }
  return best;
}

bool dims_equal(const DimExponents& a, const DimExponents& b) { return a == b; }

bool is_dimensionless(const DimExponents& d) {
  for (const DimExponent& e : d)
    if (e.num != 0 || e.den != 1) return false;
  return true;
}

}  // namespace ask
