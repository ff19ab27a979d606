/*
 * Splits short texts into tokens and reports the byte spans a caller can replace in the same text.
 * One scanner walks an expression, noting each variable and counting operators, then derives the
 * sorted set of names; the other walks a list of name and value pairs and notes where each value
 * lies. Both give up with no result at the first piece they cannot read, so a result covers the
 * whole text.
 */
#include "figures/logic.h"

#include <algorithm>

#include "num.h"
#include "text.h"

namespace {

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }
bool letter_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool one_char_operator(char32_t c) {
  switch (c) {
    case U'!': case U'&': case U'^': case U'|': case U'~': case U'\u00AC': case U'\u2192': case U'\u2194':
    case U'\u21D2': case U'\u21D4': case U'\u2227': case U'\u2228': case U'\u2295': return true;
    default: return false;
  }
}

}  // namespace

// Checks tokens, not grammar. In "(a and not b) -> c" it counts three operators and records a at
// bytes 1 to 2, b at 11 to 12 and c at 17 to 18.
std::optional<LogicScan> scan_logic_expr(std::string_view text) {
  if (text.size() > LOGIC_TEXT_LIMIT) return std::nullopt;
  static constexpr std::string_view operators[] = {"or", "and", "not", "xor", "nor", "iff", "nand", "xnor", "implies"};
  std::size_t ops = 0;
  LogicScan scan;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    const char c = text[i];
    if (name_start(c)) {
      while (i < text.size() && name_char(text[i])) ++i;
      const std::string_view word = text.substr(at, i - at);
      const std::string lower = ascii_lower(word);
      // Whole words are compared without regard to case, so "OR" is an operator and "order" a
      // variable. Variables keep their case: A and a are different names.
      if (std::find(std::begin(operators), std::end(operators), lower) != std::end(operators)) {
        ++ops;
      } else if (lower != "true" && lower != "false") {
        scan.occurrences.push_back(LogicOccurrence{at, i, std::string(word)});
      }
      continue;
    }
    // Only a lone 0 or 1 is a constant; "10", "1.5" and "1a" reject the text.
    if (c == '0' || c == '1') {
      ++i;
      if (i < text.size() && (text[i] == '.' || letter_or_digit(text[i]))) return std::nullopt;
      continue;
    }
    if (c == '-' || c == '=') {
      if (i + 1 >= text.size() || text[i + 1] != '>') return std::nullopt;
      ++ops, i += 2;
      continue;
    }
    if (c == '<') {
      if (text.substr(i, 3) != "<->" && text.substr(i, 3) != "<=>") return std::nullopt;
      ++ops, i += 3;
      continue;
    }
    const char32_t cp = utf8_next(text, i);
    if (cp == U'(' || cp == U')' || is_unicode_white_space(cp)) continue;
    if (one_char_operator(cp)) {
      ++ops;
      continue;
    }
    return std::nullopt;
  }
  // Occurrences keep the repeats that variables drops: "a or a" has two occurrences and one
  // variable. Six variables mean at most 64 combinations.
  for (const LogicOccurrence& o : scan.occurrences) scan.variables.push_back(o.name);
  strings_insertion_sort(scan.variables);
  strings_dedup(scan.variables);
  if (ops == 0 || scan.variables.empty() || scan.variables.size() > 6) return std::nullopt;
  return scan;
}

// For "a = 1, b: false" the value spans are 4 to 5 and 10 to 15. Separators may be plain spaces,
// as in "a=1 b=0", but "a=1b=0" fails because the value reads as "1b". A repeated name or a
// seventh one rejects the list.
std::optional<std::vector<BoolAssignment>> parse_bool_assignments(std::string_view text) {
  if (text.empty() || text.size() > LOGIC_TEXT_LIMIT) return std::nullopt;
  const auto space = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  std::vector<BoolAssignment> out;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && (space(text[i]) || text[i] == ',' || text[i] == ';')) ++i;
    if (i >= text.size()) {
      if (out.empty()) return std::nullopt;
      return out;
    }
    if (!name_start(text[i])) return std::nullopt;
    const std::size_t n0 = i;
    while (i < text.size() && name_char(text[i])) ++i;
    const std::string name(text.substr(n0, i - n0));
    while (i < text.size() && space(text[i])) ++i;
    if (i >= text.size() || (text[i] != '=' && text[i] != ':')) return std::nullopt;
    ++i;
    while (i < text.size() && space(text[i])) ++i;
    const std::size_t v0 = i;
    while (i < text.size() && letter_or_digit(text[i])) ++i;
    const std::string value = ascii_lower(text.substr(v0, i - v0));
    if (value != "true" && value != "false" && value != "t" && value != "f" && value != "1" && value != "0")
      return std::nullopt;
    for (const BoolAssignment& a : out)
      if (a.name == name) return std::nullopt;
    if (out.size() >= 6) return std::nullopt;
    out.push_back(BoolAssignment{name, v0, i});
  }
}
