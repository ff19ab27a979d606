// Tokens of a rewritten math text, with the lexical rules of Python expressions.
#include <unicode/uchar.h>

#include <array>

#include "symparse/mathtext.h"
#include "text.h"

namespace {

using Chars = std::vector<char32_t>;

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ICU decides beyond ASCII, so a name may contain letters such as é.
bool alphabetic(char32_t c) {
  if (c < 0x80) return ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
// Used for the characters of a name after its first, so x2 is one name while 2x can't start one.
bool alphanumeric(char32_t c) {
  if (c < 0x80) return ascii_letter(c) || ascii_digit(c);
  if (alphabetic(c)) return true;
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// Every line of the rest, trimmed, is empty or a comment.
bool only_comments_follow(const Chars& c, std::size_t i) {
  // The text begins at the line end itself, so with LF the first line is empty. "\n# note\n"
  // splits into "", "# note" and "" and passes; "\ny" fails on "y".
  std::string rest = chars_to_string(std::span<const char32_t>(c).subspan(i));
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = rest.find('\n', start);
    std::string_view line(rest.data() + start, (lf == std::string::npos ? rest.size() : lf) - start);
    if (!line.empty() && line.back() == '\r' && lf != std::string::npos) line.remove_suffix(1);
    line = trim_unicode_white_space(line);
    if (!line.empty() && line[0] != '#') return false;
    if (lf == std::string::npos) return true;
    start = lf + 1;
  }
}

// The end of a string literal whose quote is at k, or none.
std::optional<std::size_t> scan_string(const Chars& c, std::size_t k) {
  const char32_t q = c[k];
  const std::size_t n = c.size();
  // Tested first, or three quotes would read as an empty string followed by a new opening quote.
  if (k + 2 < n && c[k + 1] == q && c[k + 2] == q) {
    if (k + 5 >= n) return std::nullopt;
    for (std::size_t i = k + 3;;) {
      // The subtraction is unsigned and relies on i never exceeding n, which the test after an
      // escape ensures. It also guarantees the three characters compared below.
      if (n - i < 3) return std::nullopt;
      if (c[i] == '\\') {
        i += 2;
        if (i > n) return std::nullopt;
        continue;
      }
      if (c[i] == q && c[i + 1] == q && c[i + 2] == q) return i + 3;
      ++i;
    }
  }
  for (std::size_t i = k + 1;;) {
    // An escape can carry i past the end, so this test must precede the reads of c[i].
    if (i >= n) return std::nullopt;
    if (c[i] == '\\') {
      i += 2;
      continue;
    }
    // A bare line end breaks a single-quoted or double-quoted string; one after a backslash was
    // already skipped with the escape.
    if (c[i] == '\n') return std::nullopt;
    if (c[i] == q) return i + 1;
    ++i;
  }
}

// Tokens such as += and -> are recognised here but have no rule in the parser, which refuses them.
constexpr std::array<std::string_view, 5> kOps3 = {"**=", "//=", ">>=", "<<=", "..."};
constexpr std::array<std::string_view, 19> kOps2 = {"**", "//", "<<", ">>", "<=", ">=", "==", "!=", "->", ":=",
                                                    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "@="};
// "!" is absent, so it is valid only within "!=".
constexpr std::string_view kOps1 = "+-*/%@&|^~<>()[]{},:.;=";

// The longest operator at i (0 when there is none).
std::size_t operator_length(const Chars& c, std::size_t i) {
  auto matches = [&](std::string_view op) {
    if (i + op.size() > c.size()) return false;
    for (std::size_t k = 0; k < op.size(); ++k) {
      if (c[i + k] != static_cast<unsigned char>(op[k])) return false;
    }
    return true;
  };
  // Trying lengths 3, 2 and 1 in that order keeps "**" from being cut into two "*".
  for (auto op : kOps3) {
    if (matches(op)) return 3;
  }
  for (auto op : kOps2) {
    if (matches(op)) return 2;
  }
  // The range test must come before the cast: U+012B would otherwise be narrowed to 0x2B and pass
  // for "+".
  if (c[i] < 0x80 && kOps1.find(static_cast<char>(c[i])) != std::string_view::npos) return 1;
  return 0;
}

// Called once a quote follows the name, so a lone f or r remains a name.
bool string_prefix(const Chars& c, std::size_t b, std::size_t e) {
  if (e - b > 2) return false;  // every prefix letter is one byte
  for (std::size_t i = b; i < e; ++i) {
    switch (c[i]) {
      case 'r': case 'R': case 'b': case 'B': case 'u': case 'U': case 'f': case 'F': break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

// Works on code points, so an index is a character and not a byte. Brackets are counted without
// matching their kinds: "(]" passes here and fails in the parser.
std::optional<std::vector<MathToken>> tokenize_math_text(std::string_view text) {
  const Chars c = str_to_chars(text);
  const std::size_t n = c.size();
  std::vector<MathToken> out;
  auto text_of = [&](std::size_t b, std::size_t e) { return chars_to_string(std::span<const char32_t>(c).subspan(b, e - b)); };
  long depth = 0;
  std::size_t i = 0;
  while (i < n) {
    const char32_t ch = c[i];
    if (ch == ' ' || ch == '\t' || ch == '\f') {
      ++i;
    } else if (ch == '\n' || ch == '\r') {
      // Inside brackets a line end is mere white space.
      if (depth > 0) {
        ++i;
        continue;
      }
      // Outside brackets the first line end closes the expression. Depth is zero at this point, so
      // End can be added without the balance test made at the bottom.
      if (!only_comments_follow(c, i)) return std::nullopt;
      out.push_back({MathTokenKind::End, {}});
      return out;
    } else if (ch == '#') {
      while (i < n && c[i] != '\n') ++i;
    } else if (ch == '\\') {
      if (i + 1 < n && (c[i + 1] == '\n' || c[i + 1] == '\r')) {
        i += 2;
      } else {
        return std::nullopt;
      }
    } else if (ascii_digit(ch) || (ch == '.' && i + 1 < n && ascii_digit(c[i + 1]))) {
      const std::size_t b = i;
      // In hexadecimal "e" is a digit, so 0xe+1 must be three tokens, whereas 2e+3 is one number
      // with a signed exponent.
      const bool hex = ch == '0' && i + 1 < n && (c[i + 1] == 'x' || c[i + 1] == 'X');
      ++i;
      while (i < n) {
        const char32_t d = c[i];
        // Takes letters without judging them: 2x would be one Number token that
        // parse_number_literal() refuses, which is why the normalisation puts a "*" between them.
        if (ascii_letter(d) || ascii_digit(d) || d == '.' || d == '_') {
          ++i;
        } else if ((d == '+' || d == '-') && (c[i - 1] == 'e' || c[i - 1] == 'E') && !hex) {
          ++i;
        } else {
          break;
        }
      }
      out.push_back({MathTokenKind::Number, text_of(b, i)});
    } else if (alphabetic(ch) || ch == '_') {
      const std::size_t b = i;
      while (i < n && (alphanumeric(c[i]) || c[i] == '_')) ++i;
      if (i < n && (c[i] == '\'' || c[i] == '"') && string_prefix(c, b, i)) {
        auto end = scan_string(c, i);
        if (!end) return std::nullopt;
        i = *end;
        out.push_back({MathTokenKind::String, {}});
      } else {
        out.push_back({MathTokenKind::Name, text_of(b, i)});
      }
    } else if (ch == '\'' || ch == '"') {
      auto end = scan_string(c, i);
      if (!end) return std::nullopt;
      i = *end;
      out.push_back({MathTokenKind::String, {}});
    } else {
      const std::size_t len = operator_length(c, i);
      if (len == 0) return std::nullopt;
      if (len == 1) {
        if (ch == '(' || ch == '[' || ch == '{') ++depth;
        // The decrement runs just for closing brackets; a negative count means one closed before
        // it was opened.
        if ((ch == ')' || ch == ']' || ch == '}') && --depth < 0) return std::nullopt;
      }
      out.push_back({MathTokenKind::Op, text_of(i, i + len)});
      i += len;
    }
  }
  // A bracket is still open at the end of the text.
  if (depth != 0) return std::nullopt;
  out.push_back({MathTokenKind::End, {}});
  return out;
}
