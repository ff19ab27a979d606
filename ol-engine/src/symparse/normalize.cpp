// Math-text normalisation: length test, character replacements, powers of functions, the word
// pass over runs of letters, and the two implicit-product rewrites.
#include <array>

#include "py/re.h"
#include "symparse/mathtext.h"
#include "text.h"

namespace {

// The function names of math text, longest first (a stable order by length).
constexpr std::array<const char*, 19> kFunctionNames = {"arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "asin",
                                                        "acos",   "atan",   "sqrt",   "sin",  "cos",  "tan",  "sec",
                                                        "csc",    "cot",    "exp",    "log",  "ln"};

// The white space these rewrites drop, [^\S\r\n], is white space other than a line end: a line
// end (LF or CR) ends the expression for the tokenizer, so no rewrite may join two lines.
constexpr const char* kFunctionPower =
    R"(\b(arcsin|arccos|arctan|sinh|cosh|tanh|asin|acos|atan|sqrt|sin|cos|tan|sec|csc|cot|exp|log|ln)[^\S\r\n]*\*\*[^\S\r\n]*(\d+)[^\S\r\n]*\()";
constexpr const char* kWord = "[A-Za-z_]+";
constexpr const char* kDigitThenLetter = R"((\d)[^\S\r\n]*(?![eE][-+]?\d)([A-Za-z(]))";
constexpr const char* kCloseThenOperand = R"(\)[^\S\r\n]*([A-Za-z0-9(]))";

bool is_function_name(std::string_view w) {
  for (const char* n : kFunctionNames) {
    if (w == n) return true;
  }
  return false;
}

// sin**2(x) becomes (sin(x))**2, at most four times.
std::string rewrite_function_powers(std::string s) {
  auto pattern = re_compile(kFunctionPower);
  if (!pattern.ok()) return s;
  for (int round = 0; round < 4; ++round) {
    const Value subject = value_new_str(s);
    PyResult m = re_match(*pattern.value(), "search", subject, 0);
    if (!m.ok() || !m.value().is(ValueKind::Match)) break;
    const Captures& c = value_match(m.value()).spans;
    const std::size_t open = c[0].end - 1;
    std::size_t close = open;
    int depth = 0;
    for (; close < s.size(); ++close) {
      if (s[close] == '(') ++depth;
      if (s[close] == ')' && --depth == 0) break;
    }
    if (close >= s.size()) break;
    std::string out;
    out.reserve(s.size() + 4);
    out.append(s, 0, c[0].start);
    out += '(';
    out.append(s, c[1].start, c[1].end - c[1].start);
    out.append(s, open, close - open + 1);
    out += ")**";
    out.append(s, c[2].start, c[2].end - c[2].start);
    out.append(s, close + 1, std::string::npos);
    s = std::move(out);
  }
  return s;
}

bool only_xyzte(std::string_view w) {
  for (char c : w) {
    if (c != 'x' && c != 'y' && c != 'z' && c != 't' && c != 'e') return false;
  }
  return true;
}

// Runs of letters: single symbols and pi get a "*" before a "(", runs of symbol letters are
// split into a product, other words stay.
std::string word_pass(const std::string& s) {
  auto pattern = re_compile(kWord);
  if (!pattern.ok()) return s;
  auto words = re_captures_all(*pattern.value(), s);
  if (!words.ok()) return s;
  std::string out;
  out.reserve(s.size() * 2);
  std::size_t copied = 0;
  for (const Captures& c : words.value()) {
    const std::size_t b = c[0].start, e = c[0].end;
    out.append(s, copied, b - copied);
    copied = e;
    const std::string_view w(s.data() + b, e - b);
    const bool paren = e < s.size() && s[e] == '(';
    if (w == "e" || w == "x" || w == "y" || w == "z" || w == "t" || w == "pi") {
      out += w;
      if (paren) out += '*';
    } else if (is_function_name(w)) {
      out += w;
    } else if (only_xyzte(w)) {
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (i) out += '*';
        out += w[i];
      }
      if (paren) out += '*';
    } else {
      out += w;
    }
  }
  out.append(s, copied, std::string::npos);
  return out;
}

}  // namespace

std::string mathtext_rewrite(std::string_view pattern, std::string_view replacement, std::string_view text) {
  auto p = re_compile(pattern);
  if (!p.ok()) return std::string(text);
  PyResult r = re_sub(*p.value(), value_new_str(replacement), value_new_str(text));
  if (!r.ok() || !r.value().is(ValueKind::Str)) return std::string(text);
  return r.value().str_string();
}

std::optional<std::string> normalize_math_text(std::string_view text) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  if (trimmed.empty() || utf8_char_count(text) > MATH_TEXT_MAX_CHARS) return std::nullopt;
  static constexpr std::array<std::pair<const char*, const char*>, 12> kReplacements = {{
      {"^", "**"},
      {"\u2212", "-"},
      {"\u00B7", "*"},
      {"\u00D7", "*"},
      {"\u03C0", "pi"},
      {"\u00B2", "**2"},
      {"\u00B3", "**3"},
      {"\u03B8", "theta"},
      {"{", "("},
      {"}", ")"},
      {"[", "("},
      {"]", ")"},
  }};
  std::string s(trimmed);
  for (const auto& [from, to] : kReplacements) {
    if (s.find(from) != std::string::npos) s = str_replace_all(s, from, to);
  }
  s = rewrite_function_powers(std::move(s));
  s = word_pass(s);
  s = mathtext_rewrite(kDigitThenLetter, R"(\1*\2)", s);
  return mathtext_rewrite(kCloseThenOperand, R"()*\1)", s);
}
