#include "ask/tokens.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "num.h"
#include "text.h"

namespace ask {

namespace {

constexpr std::size_t kCharsRead = 2000;
constexpr std::size_t kMaxTokens = 400;
constexpr std::size_t kLookAhead = 4000;
constexpr std::size_t kMaxListPieces = 2000;

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Whether a character is one that shows nothing: a format character (general category Cf: the
// zero-width space and joiners, the word joiner, the soft hyphen, the byte-order mark, the
// direction marks) or any other Default_Ignorable_Code_Point (the variation selectors, the
// combining grapheme joiner, the Mongolian free variation selectors, the Hangul fillers, the
// tags). Pasted inside a number ("4\u200b15", "4\ufe0f15") it would cut it in two where the
// question box shows one number.
bool shows_nothing(char32_t c) {
  if (c < 0xAD) return false;
  const auto u = static_cast<UChar32>(c);
  return u_charType(u) == U_FORMAT_CHAR || u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

// Appends the character with the typographic forms people paste mapped onto ASCII, and nothing
// for a character that shows nothing.
void append_mapped(std::vector<char32_t>& out, char32_t c) {
  if (shows_nothing(c)) return;
  switch (c) {
    case 0x00A0: out.push_back(' '); return;
    case 0x00B7:
    case 0x00D7:
    case 0x22C5: out.push_back('*'); return;
    case 0x2212:
    case 0x2013:
    case 0x2014: out.push_back('-'); return;
    case 0x2018:
    case 0x2019: out.push_back('\''); return;
    case 0x201C:
    case 0x201D: out.push_back('"'); return;
    case 0x2264: out.push_back('<'), out.push_back('='); return;
    case 0x2265: out.push_back('>'), out.push_back('='); return;
    default: out.push_back(c);
  }
}

std::vector<char32_t> mapped_chars(std::string_view text) {
  std::vector<char32_t> s;
  s.reserve(std::min<std::size_t>(text.size(), 2 * kCharsRead));
  std::size_t i = 0;
  for (std::size_t read = 0; i < text.size() && read < kCharsRead; ++read) append_mapped(s, utf8_next(text, i));
  return s;
}

std::string utf8_of(const std::vector<char32_t>& s, std::size_t from, std::size_t to) {
  return chars_to_string(std::span<const char32_t>(s.data() + from, to - from));
}

bool is_ws(char32_t c) { return is_unicode_white_space(c); }

// A piece of a parenthesised list: digits and "+-.eE" only, at least one digit, reads as a float.
bool list_piece_ok(std::string_view p) {
  if (p.empty()) return false;
  bool digit = false;
  for (char c : p) {
    if (is_digit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  return digit && parse_float_text(p).has_value();
}

// The parenthesised number list that starts at s[i] == '(', rebuilt as "(a, b, ...)", and the
// position after its ")"; none when the text there is no such list.
bool read_paren_list(const std::vector<char32_t>& s, std::size_t i, std::string& text, std::size_t& next) {
  const std::size_t n = s.size();
  std::size_t close = 0;
  bool found = false;
  for (std::size_t j = i + 1; j < n && j <= i + kLookAhead; ++j) {
    if (s[j] == '(') return false;
    if (s[j] == ')') {
      close = j, found = true;
      break;
    }
  }
  if (!found) return false;
  std::vector<std::string> pieces;
  std::size_t start = i + 1;
  for (std::size_t j = i + 1; j <= close; ++j) {
    if (j < close && s[j] != ',') continue;
    if (pieces.size() == kMaxListPieces) return false;
    std::string piece(trim_unicode_white_space(utf8_of(s, start, j)));
    if (!list_piece_ok(piece)) return false;
    pieces.push_back(std::move(piece));
    start = j + 1;
  }
  if (pieces.size() < 2) return false;
  // Two numbers with a comma and no blank between them ("(0,8)") may be one number written with a
  // decimal comma: no list; the numbers' reader holds them as written.
  if (pieces.size() == 2) {
    const std::size_t comma = static_cast<std::size_t>(std::find(s.begin() + i + 1, s.begin() + close, U',') - s.begin());
    if (comma > i + 1 && comma + 1 < close && !is_ws(s[comma - 1]) && !is_ws(s[comma + 1])) return false;
  }
  text = "(" + str_join(pieces, ", ") + ")";
  next = close + 1;
  return true;
}

}  // namespace

bool ask_is_letter(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool ask_is_numeric(char32_t c) {
  if (c < 0x80) return is_digit(c);
  const std::int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool ask_is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

bool is_stop_word(std::string_view word) {
  for (std::string_view s : STOP_WORDS)
    if (s == word) return true;
  return false;
}

namespace {

// The end of the bracketed group that the "[" at i opens, its brackets matched within the look-
// ahead; none for a "[" that no "]" closes there.
std::optional<std::size_t> bracket_group_end(const std::vector<char32_t>& s, std::size_t i) {
  const std::size_t n = s.size();
  std::size_t depth = 0;
  for (std::size_t j = i; j < n && j < i + kLookAhead + 1; ++j) {
    if (s[j] == '[') {
      ++depth;
    } else if (s[j] == ']' && --depth == 0) {
      return j + 1;
    }
  }
  return std::nullopt;
}

// Whether a number begins at i: a digit, a point before a digit, or a sign before either where a
// number may be signed (at the start, after a blank, a bracket, a comma, "=", ":", ";", "<", ">").
bool number_starts_at(const std::vector<char32_t>& s, std::size_t i) {
  const std::size_t n = s.size();
  const char32_t c = s[i];
  if (c == '+' || c == '-') {
    const bool digit_next = i + 1 < n && (is_digit(s[i + 1]) || (s[i + 1] == '.' && i + 2 < n && is_digit(s[i + 2])));
    const bool after_ok =
        i == 0 || is_ws(s[i - 1]) || std::u32string_view(U"([{,=:;<>").find(s[i - 1]) != std::u32string_view::npos;
    return digit_next && after_ok;
  }
  return is_digit(c) || (c == '.' && i + 1 < n && is_digit(s[i + 1]));
}

// The end of the number that begins at i: its sign, digits, a point and digits, and an exponent
// with digits that no letter follows.
std::size_t number_end(const std::vector<char32_t>& s, std::size_t i) {
  const std::size_t n = s.size();
  std::size_t j = i;
  if (s[j] == '+' || s[j] == '-') ++j;
  while (j < n && is_digit(s[j])) ++j;
  if (j + 1 < n && s[j] == '.' && is_digit(s[j + 1])) {
    ++j;
    while (j < n && is_digit(s[j])) ++j;
  }
  if (j < n && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
    const std::size_t digits = k;
    while (k < n && is_digit(s[k])) ++k;
    if (k > digits && !(k < n && ask_is_letter(s[k]))) j = k;
  }
  return j;
}

// The end of the word that begins at i: letters, digits and "_", and "-" or "'" before a letter.
std::size_t word_end(const std::vector<char32_t>& s, std::size_t i) {
  const std::size_t n = s.size();
  std::size_t j = i + 1;
  while (j < n) {
    const char32_t d = s[j];
    if (ask_is_letter(d) || ask_is_numeric(d) || d == '_') {
      ++j;
    } else if ((d == '-' || d == '\'') && j + 1 < n && ask_is_letter(s[j + 1])) {
      ++j;
    } else {
      break;
    }
  }
  return j;
}

}  // namespace

std::vector<AskToken> tokenize(std::string_view text) {
  const std::vector<char32_t> s = mapped_chars(text);
  const std::size_t n = s.size();
  std::vector<AskToken> toks;
  // A token is a word, a number or a mark with a blank or another token after it, mostly: room
  // for one every other character spares most texts the vector's regrowth.
  toks.reserve(std::min(kMaxTokens, n / 2 + 1));
  const double nan = std::nan("");
  auto push = [&](std::string t, std::string lower, double value, bool space, AskTokenKind kind) {
    toks.push_back(AskToken{std::move(lower), std::move(t), value, space, kind});
  };
  std::size_t i = 0;
  while (i < n) {
    if (toks.size() >= kMaxTokens) break;
    const char32_t c = s[i];
    if (is_ws(c)) {
      ++i;
      continue;
    }
    const bool space = i == 0 || is_ws(s[i - 1]);
    if (c == '(') {
      std::string t;
      std::size_t next = 0;
      if (read_paren_list(s, i, t, next)) {
        std::string lower = t;
        push(std::move(t), std::move(lower), nan, space, AskTokenKind::Group);
        i = next;
        continue;
      }
    }
    if (c == '[') {
      const std::optional<std::size_t> end = bracket_group_end(s, i);
      std::string t = utf8_of(s, i, end ? *end : i + 1);
      std::string lower = str_change_case(t, false);
      push(std::move(t), std::move(lower), nan, space, end ? AskTokenKind::Group : AskTokenKind::Symbol);
      i = end ? *end : i + 1;
      continue;
    }
    if (number_starts_at(s, i)) {
      const std::size_t j = number_end(s, i);
      std::string t = utf8_of(s, i, j);
      const double v = parse_float_text(t).value_or(nan);
      std::string lower = str_change_case(t, false);
      push(std::move(t), std::move(lower), v, space, AskTokenKind::Number);
      i = j;
      continue;
    }
    if (ask_is_letter(c) || c == '_') {
      const std::size_t j = word_end(s, i);
      std::string t = utf8_of(s, i, j);
      std::string lower = str_change_case(t, false);
      push(std::move(t), std::move(lower), nan, space, AskTokenKind::Word);
      i = j;
      continue;
    }
    std::string t = utf8_of(s, i, i + 1);
    std::string lower = str_change_case(t, false);
    push(std::move(t), std::move(lower), nan, space, AskTokenKind::Symbol);
    ++i;
  }
  return toks;
}

std::string_view capability_word_form(std::string_view w) { return w == "rated" ? std::string_view("rating") : w; }

std::string normalize_word(std::string_view w) {
  static constexpr std::pair<std::string_view, std::string_view> kGreek[] = {
      {"σ", "sigma"}, {"μ", "mu"}, {"µ", "mu"},     {"λ", "lambda"}, {"α", "alpha"}, {"β", "beta"},
      {"ρ", "rho"},   {"θ", "theta"}, {"ω", "omega"}, {"δ", "delta"}, {"Δ", "delta"}, {"π", "pi"},
  };
  for (const auto& [letter, name] : kGreek)
    if (w == letter) {
      w = name;
      break;
    }
  const std::size_t n = utf8_char_count(w);
  if (n == 1 || w == "times" || n < 4) return std::string(w);
  if (n > 4 && w.ends_with("ies")) return std::string(w.substr(0, w.size() - 3)) + "y";
  if (w.ends_with("s") && !w.ends_with("ss") && !w.ends_with("us") && !w.ends_with("is"))
    return std::string(w.substr(0, w.size() - 1));
  return std::string(w);
}

std::string without_apostrophes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\'') out.push_back(c);
  return out;
}

std::vector<TokenForms> token_forms(std::span<const AskToken> tokens) {
  std::vector<TokenForms> out(tokens.size());
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].kind != AskTokenKind::Word) continue;
    const std::string& lower = tokens[k].lower;
    TokenForms& f = out[k];
    f.text.push_back(without_apostrophes(lower));
    if (lower.find('-') != std::string::npos)
      for (std::size_t start = 0, end = 0; start <= lower.size(); start = end + 1) {
        end = std::min(lower.find('-', start), lower.size());
        if (end > start) f.text.push_back(without_apostrophes(std::string_view(lower).substr(start, end - start)));
      }
    for (const std::string& t : f.text) f.index.push_back(normalize_word(t));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> numbered_names_in(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::vector<AskToken> t = tokenize(text);
  for (std::size_t j = 1; j < t.size(); ++j)
    if (t[j].kind == AskTokenKind::Number && t[j - 1].kind == AskTokenKind::Word && all_ascii_digits(t[j].text))
      out.emplace_back(normalize_word(without_apostrophes(t[j - 1].lower)), t[j].text);
  return out;
}

namespace {

// The content words of a text, and with `pieces` also the pieces of its hyphenated words; with
// `run`, every word of the text besides, in index form and in order.
std::vector<std::string> word_forms(std::string_view text, bool pieces, std::vector<std::string>* run) {
  std::vector<std::string> out;
  for (const AskToken& t : tokenize(text)) {
    if (t.kind != AskTokenKind::Word) continue;
    const std::string w = without_apostrophes(t.lower);
    std::string nw = normalize_word(w);
    if (run) run->push_back(nw);
    if (!is_stop_word(w) && !is_stop_word(nw)) out.push_back(std::move(nw));
    if (!pieces || w.find('-') == std::string::npos) continue;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= w.size(); ++k) {
      if (k < w.size() && w[k] != '-') continue;
      std::string_view piece(w.data() + start, k - start);
      if (!piece.empty() && !is_stop_word(piece)) out.push_back(normalize_word(piece));
      start = k + 1;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> text_words(std::string_view text, std::vector<std::string>* run) {
  return word_forms(text, true, run);
}
std::vector<std::string> content_words(std::string_view text) { return word_forms(text, false, nullptr); }

}  // namespace ask
