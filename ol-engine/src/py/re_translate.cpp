// Python's pattern syntax rewritten where PCRE2 reads the same text differently. The scan works
// on bytes: every construct it rewrites is ASCII, and the bytes of other code points (an escaped
// one included) are copied unchanged, so a valid UTF-8 source stays valid and an invalid one
// reaches the engine, which refuses it.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "py/re.h"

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

}  // namespace

PyRes<std::string> re_translate(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  bool in_class = false;
  std::size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    if (c == '\\') {
      if (i + 1 == n) return py_err(PyErrKind::Other, "re.error: bad escape (end of pattern)");
      if (!in_class && s[i + 1] == 'Z') {
        out += "\\z";  // Python's \Z is the very end of the text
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
        out.push_back(c);
        if (c == ']') in_class = false;
      }
      ++i;
      continue;
    }
    switch (c) {
      case '$':
        // End of text, or just before a newline that ends the text (whatever the inline flags).
        out += "(?:\\z|(?=\\n\\z))";
        ++i;
        break;
      case '[':
        // A "]" first in the class (after an optional "^") is a member, not the end.
        out.push_back('[');
        ++i;
        if (i < n && s[i] == '^') out.push_back(s[i++]);
        if (i < n && s[i] == ']') {
          out += "\\]";
          ++i;
        }
        in_class = true;
        break;
      case '{': {
        std::size_t close = s.find('}', i + 1);
        std::string_view between =
            close == std::string_view::npos ? std::string_view() : s.substr(i + 1, close - i - 1);
        if (close != std::string_view::npos && is_repetition(between)) {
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
        out.push_back(c);
        ++i;
    }
  }
  return out;
}
