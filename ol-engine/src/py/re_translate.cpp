// Python's pattern syntax rewritten where PCRE2 reads the same text differently. The scan works
// on bytes: every construct it rewrites is ASCII (but the few blanks of verbose mode that only the
// engine skips), and the bytes of other code points (an escaped one included) are copied
// unchanged, so a valid UTF-8 source stays valid and an invalid one reaches the engine, which
// refuses it.
//
// The scan follows the groups as far as verbose mode needs: whether it is on (the flag x at the
// start of the pattern, or scoped to a group), so that a verbose comment is read as Python reads
// it. Comments of both kinds reach the engine as empty comments "(?#)", which match nothing and
// part the items around them as the comment did, whatever the comment held.
//
// A group repeated no times ({0}, {0,0}, {,0}, lazy or possessive) is wrapped in a group of one
// alternative: the engine passes over a group it repeats no times by the length of the group's
// first alternative only, so it took what follows that alternative for the start of the pattern
// (an anchor there made the whole pattern anchored: (?:a|^){0}z found nothing in "bz"). Wrapped,
// the group is nothing, as Python reads it; its groups keep their numbers and never take part.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/re.h"
#include "text.h"

namespace {

bool all_digits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// {m}, {m,}, {,n} and {m,n} are repetitions; anything else between braces is literal text.
bool is_repetition(std::string_view between) {
  std::size_t comma = between.find(',');
  if (comma == std::string_view::npos) return all_digits(between);
  std::string_view lo = between.substr(0, comma), hi = between.substr(comma + 1);
  if (hi.find(',') != std::string_view::npos) return false;
  if (lo.empty()) return all_digits(hi);
  if (hi.empty()) return all_digits(lo);
  return all_digits(lo) && all_digits(hi);
}

// A repetition (as is_repetition reads it) whose upper bound is zero.
bool repeats_no_times(std::string_view between) {
  const std::string_view hi = between.substr(between.find(',') + 1);  // the whole of {m}
  return hi.find_first_not_of('0') == std::string_view::npos;
}

// Python's blanks of verbose mode.
bool is_verbose_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The character of \N{name} at byte i of s and the offset after its "}", for a name that names
// one.
std::optional<std::pair<char32_t, std::size_t>> named_escape(std::string_view s, std::size_t i) {
  if (i + 2 >= s.size() || s[i + 2] != '{') return std::nullopt;
  const std::size_t close = s.find('}', i + 3);
  if (close == std::string_view::npos) return std::nullopt;
  const auto c = re_named_character(s.substr(i + 3, close - i - 3));
  if (!c) return std::nullopt;
  return std::make_pair(*c, close + 1);
}

bool is_flag(char c) { return c == 'i' || c == 'L' || c == 'm' || c == 's' || c == 'x' || c == 'a' || c == 't' || c == 'u'; }

// The end of the inline flags "(?flags)" or "(?flags-flags:" whose letters start at i (after
// "(?"): the offset of its ")" or ":", or none where the text there is not one.
std::optional<std::size_t> flags_end(std::string_view s, std::size_t i) {
  std::size_t k = i;
  while (k < s.size() && (is_flag(s[k]) || s[k] == '-')) ++k;
  if (k == i || k == s.size() || (s[k] != ')' && s[k] != ':')) return std::nullopt;
  return k;
}

// The flags from i to end, each letter once: Python reads a letter given twice as given once, the
// engine reads "xx" as a flag of its own.
std::string flags_once(std::string_view s, std::size_t i, std::size_t end) {
  std::string out, part;
  for (std::size_t k = i; k <= end; ++k) {
    if (k == end || s[k] == '-') {
      out += part;
      if (k < end) out.push_back('-');
      part.clear();
    } else if (part.find(s[k]) == std::string::npos) {
      part.push_back(s[k]);
    }
  }
  return out;
}

// Under (?i) Python takes i, I, İ (U+0130) and ı (U+0131) for one another; the engine pairs only
// i with I. A letter of the four outside a class becomes a class of all four, and a class that
// holds one of them (as a member or in a range) gets the others.
bool is_folded_i(char32_t c) { return c == 'i' || c == 'I' || c == 0x130 || c == 0x131; }
constexpr std::string_view FOLDED_I = "[iI\\x{130}\\x{131}]";
constexpr std::string_view FOLDED_I_MEMBERS = "iI\\x{130}\\x{131}";

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

// The code point an escape at byte i stands for where it stands for one (\x, \u, \U, \N{name},
// octal, any escaped character that is no ASCII letter or digit, and inside a class the escapes of
// control characters), and the offset after it. Outside a class octal is "\0" and up to two more
// digits, or three digits (one or two are a group reference).
std::optional<std::pair<char32_t, std::size_t>> escaped_code(std::string_view s, std::size_t i, bool in_class) {
  if (i + 1 >= s.size()) return std::nullopt;
  const char e = s[i + 1];
  const auto digits = [&](std::size_t from, std::size_t most, bool (*accept)(char)) {
    std::size_t k = from;
    while (k < s.size() && k - from < most && accept(s[k])) ++k;
    return k;
  };
  const auto value = [&](std::size_t from, std::size_t to, unsigned base) {
    char32_t v = 0;
    for (std::size_t k = from; k < to; ++k) {
      const char d = s[k];
      v = v * base + static_cast<char32_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
    }
    return v;
  };
  if (e == 'x' || e == 'u' || e == 'U') {
    const std::size_t want = e == 'x' ? 2 : e == 'u' ? 4 : 8, end = digits(i + 2, want, is_hex_digit);
    if (end - (i + 2) != want) return std::nullopt;
    return std::make_pair(value(i + 2, end, 16), end);
  }
  if (e == 'N') return named_escape(s, i);
  if (is_octal_digit(e)) {
    std::size_t end = digits(i + 1, 3, is_octal_digit);
    if (!in_class && e != '0' && end - (i + 1) != 3) return std::nullopt;  // a group reference
    return std::make_pair(value(i + 1, end, 8), end);
  }
  if (in_class) {
    switch (e) {
      case 'a': return std::make_pair(char32_t{7}, i + 2);
      case 'b': return std::make_pair(char32_t{8}, i + 2);
      case 'f': return std::make_pair(char32_t{12}, i + 2);
      case 'n': return std::make_pair(char32_t{10}, i + 2);
      case 'r': return std::make_pair(char32_t{13}, i + 2);
      case 't': return std::make_pair(char32_t{9}, i + 2);
      case 'v': return std::make_pair(char32_t{11}, i + 2);
      default: break;
    }
  }
  // \d, \w, \s and the like; outside a class \8 and \9 are group references.
  if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9')) return std::nullopt;
  std::size_t end = i + 1;
  const char32_t c = utf8_next(s, end);
  return std::make_pair(c, end);
}

// What the translation needs to know of a class's members (its source between "[" or "[^" and
// the closing "]"): whether they hold one of the four letters, singly or in a range, and whether
// the last member is a "-" of its own (as in [i-], where it follows the item before it and ends
// the class: a literal, not a range).
struct ClassMembers {
  bool folded_i = false, dash_last = false;
};

ClassMembers read_class_members(std::string_view m) {
  // One member at k: its code point, if it is a single character, and the offset after it.
  const auto member = [&](std::size_t k) -> std::pair<std::optional<char32_t>, std::size_t> {
    if (m[k] == '\\') {
      if (const auto e = escaped_code(m, k, true)) return {e->first, e->second};
      return {std::nullopt, std::min(k + 2, m.size())};
    }
    std::size_t end = k;
    const char32_t c = utf8_next(m, end);
    return {c, end};
  };
  ClassMembers out;
  for (std::size_t k = 0; k < m.size();) {
    const auto [a, after] = member(k);
    out.dash_last = m[k] == '-' && after == m.size();
    k = after;
    if (k + 1 < m.size() && m[k] == '-') {
      const auto [b, end] = member(k + 1);
      k = end;
      if (a && b) {
        for (char32_t f : {U'I', U'i', U'\u0130', U'\u0131'})
          out.folded_i = out.folded_i || (*a <= f && f <= *b);
        continue;
      }
      out.folded_i = out.folded_i || (b && is_folded_i(*b));
    }
    out.folded_i = out.folded_i || (a && is_folded_i(*a));
  }
  return out;
}

// The length in bytes of a blank that the engine skips in verbose mode and Python does not
// (U+0085, U+200E, U+200F, U+2028, U+2029) at byte i, or 0.
std::size_t engine_only_blank(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  if (at(0) == 0xC2 && at(1) == 0x85) return 2;
  if (at(0) == 0xE2 && at(1) == 0x80 && (at(2) == 0x8E || at(2) == 0x8F || at(2) == 0xA8 || at(2) == 0xA9)) return 3;
  return 0;
}

}  // namespace

PyRes<std::string> re_translate(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  bool in_class = false;
  std::size_t class_members = 0;  // where the members of the open class begin in the source
  // By open group, the pattern itself first: whether verbose mode (x) and case folding (i) are on.
  struct Mode {
    bool verbose = false, caseless = false;
  };
  std::vector<Mode> mode{Mode{}};
  // Where each open group begins in the output, and the group just closed while nothing but
  // comments and verbose blanks has followed it (its beginning and the end of its ")").
  std::vector<std::size_t> opened_at;
  struct Span {
    std::size_t begin, end;
  };
  std::optional<Span> closed;
  std::size_t i = 0, n = s.size();
  const auto lone_backslash = [] { return py_err(PyErrKind::Other, "re.error: bad escape (end of pattern)"); };
  // Escapes pair up from the left: an odd run of backslashes at the end leaves a lone one, which is
  // refused wherever it stands (in a group's name or a reference too, which are copied whole).
  std::size_t backslashes = 0;
  while (backslashes < n && s[n - 1 - backslashes] == '\\') ++backslashes;
  if (backslashes % 2 == 1) return lone_backslash();
  while (i < n) {
    char c = s[i];
    // Any item but a comment or a blank of verbose mode stands between the group and what follows.
    const std::optional<Span> after_group = std::exchange(closed, std::nullopt);
    if (c == '\\') {
      if (i + 1 == n) return lone_backslash();
      if (!in_class && mode.back().caseless) {
        if (const auto e = escaped_code(s, i, false); e && is_folded_i(e->first)) {
          out += FOLDED_I;
          i = e->second;
          continue;
        }
      }
      if (!in_class && s[i + 1] == 'Z') {
        out += "\\z";  // Python's \Z is the very end of the text
      } else if (!in_class && s[i + 1] == 'B') {
        out += "(?:\\B(?!\\A\\z))";  // Python's \B does not match in an empty text
      } else if (s[i + 1] == 'v') {
        out += "\\x{b}";  // Python's \v is the vertical tab alone, the engine's any vertical space
      } else if (const auto named = s[i + 1] == 'N' ? named_escape(s, i) : std::nullopt) {
        // \N{name} is the named character; the engine would read any character but a newline and
        // then the braces.
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\x{%x}", static_cast<unsigned>(named->first));
        out += hex;
        i = named->second;
        continue;
      } else {
        out.push_back('\\');
        out.push_back(s[i + 1]);  // an escaped bracket neither opens nor closes a class
      }
      i += 2;
      continue;
    }
    if (in_class) {
      if (c == '[') {
        out += "\\[";
      } else {
        if (c == ']') {
          in_class = false;
          if (mode.back().caseless) {
            const ClassMembers members = read_class_members(s.substr(class_members, i - class_members));
            // The letters go before a last "-" of its own, which would otherwise begin a range.
            if (members.folded_i) out.insert(members.dash_last ? out.size() - 1 : out.size(), FOLDED_I_MEMBERS);
          }
        }
        out.push_back(c);
      }
      ++i;
      continue;
    }
    if (mode.back().caseless && (c == 'i' || c == 'I' || s.substr(i, 2) == "\u0130" || s.substr(i, 2) == "\u0131")) {
      out += FOLDED_I;
      i += c == 'i' || c == 'I' ? 1 : 2;
      continue;
    }
    if (engine_only_blank(s, i) != 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\x{%x}", static_cast<unsigned>(utf8_next(s, i)));
      out += hex;
      continue;
    }
    if (c == '#' && mode.back().verbose) {
      // A verbose comment runs to the next newline that is not escaped.
      for (++i; i < n && s[i] != '\n'; ++i) {
        if (s[i] == '\\' && ++i == n) return lone_backslash();
      }
      if (i < n) ++i;
      out += "(?#)";
      closed = after_group;
      continue;
    }
    if (c == '(' && s.substr(i, 3) == "(?#") {
      // A comment runs to the first ")" that is not escaped.
      for (i += 3; i < n && s[i] != ')'; ++i) {
        if (s[i] == '\\' && ++i == n) return lone_backslash();
      }
      if (i < n) ++i;
      out += "(?#)";
      closed = after_group;
      continue;
    }
    if (c == '(') {
      Mode inner = mode.back();
      const std::size_t begin = out.size();
      out.push_back('(');
      ++i;
      if (i < n && s[i] == '?') {
        out.push_back('?');
        ++i;
        if (const auto end = flags_end(s, i)) {
          const std::string f = flags_once(s, i, *end);
          const std::size_t dash = f.find('-');
          const auto turned = [&](char flag, bool was) {
            const bool on = f.substr(0, dash).find(flag) != std::string::npos;
            const bool off = dash != std::string::npos && f.find(flag, dash) != std::string::npos;
            return (was || on) && !off;
          };
          inner = Mode{turned('x', inner.verbose), turned('i', inner.caseless)};
          out += f;
          out.push_back(s[*end]);
          i = *end + 1;
          if (s[*end] == ')') {
            mode.back() = inner;  // flags for the rest of the pattern (Python takes them only at its start)
            continue;
          }
        } else if (i + 1 < n && s[i] == 'P' && (s[i + 1] == '<' || s[i + 1] == '=')) {
          // A group's name is copied as it stands (its letters are no pattern).
          const std::size_t close = s.find(s[i + 1] == '<' ? '>' : ')', i + 2);
          const std::size_t end = close == std::string_view::npos ? n : close + 1;
          out.append(s.substr(i, end - i));
          i = end;
          if (s[end - 1] == ')') continue;  // (?P=name) is closed
        } else if (i < n && s[i] == '(') {
          // A condition on a group: by name, or by number as int() reads it.
          const std::size_t close = s.find(')', i + 1);
          if (close != std::string_view::npos) {
            const std::string_view cond = s.substr(i + 1, close - i - 1);
            // The engine would read some names (R, R1, DEFINE) as conditions of its own.
            const auto number = re_condition_number(cond);
            out += number ? "(" + *number + ")" : "(<" + std::string(cond) + ">)";
            i = close + 1;
          }
        }
      }
      mode.push_back(inner);
      opened_at.push_back(begin);
      continue;
    }
    if (c == ')') {
      out.push_back(')');
      ++i;
      if (mode.size() > 1) {
        mode.pop_back();
        closed = Span{opened_at.back(), out.size()};
        opened_at.pop_back();
      }
      continue;
    }
    switch (c) {
      case '$':
        // End of text, or just before a newline that ends the text (whatever the inline flags).
        out += "(?:\\z|(?=\\n\\z))";
        ++i;
        break;
      case '[':
        // A "]" first in the class (after an optional "^") is a member, not the end. A ":", "." or
        // "=" first is a member too, where the engine would begin a POSIX class (as in
        // [:alpha:]), which it takes only inside a class.
        out.push_back('[');
        ++i;
        if (i < n && s[i] == '^') out.push_back(s[i++]);
        class_members = i;
        if (i < n && s[i] == ']') {
          out += "\\]";
          ++i;
        } else if (i < n && (s[i] == ':' || s[i] == '.' || s[i] == '=')) {
          out.push_back('\\');
          out.push_back(s[i++]);
        }
        in_class = true;
        break;
      case '{': {
        std::size_t close = s.find('}', i + 1);
        std::string_view between =
            close == std::string_view::npos ? std::string_view() : s.substr(i + 1, close - i - 1);
        if (close != std::string_view::npos && is_repetition(between)) {
          if (after_group && repeats_no_times(between)) {
            out.insert(after_group->end, ")");
            out.insert(after_group->begin, "(?:");
          }
          out.push_back('{');
          if (between.front() == ',') out.push_back('0');  // {,n} is {0,n}
          out.append(between);
          out.push_back('}');
          i = close + 1;
        } else {
          out += "\\{";
          ++i;
        }
        break;
      }
      case '}':
        out += "\\}";
        ++i;
        break;
      default:
        if (mode.back().verbose && is_verbose_blank(c)) closed = after_group;
        out.push_back(c);
        ++i;
    }
  }
  return out;
}
