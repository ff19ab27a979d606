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
  std::vector<bool> verbose{false};  // by open group, the pattern itself first
  std::size_t i = 0, n = s.size();
  const auto lone_backslash = [] { return py_err(PyErrKind::Other, "re.error: bad escape (end of pattern)"); };
  while (i < n) {
    char c = s[i];
    if (c == '\\') {
      if (i + 1 == n) return lone_backslash();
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
        out.push_back(c);
        if (c == ']') in_class = false;
      }
      ++i;
      continue;
    }
    if (const std::size_t blank = engine_only_blank(s, i)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\x{%x}", static_cast<unsigned>(str_to_chars(s.substr(i, blank)).front()));
      out += hex;
      i += blank;
      continue;
    }
    if (c == '#' && verbose.back()) {
      // A verbose comment runs to the next newline that is not escaped.
      for (++i; i < n && s[i] != '\n'; ++i) {
        if (s[i] == '\\' && ++i == n) return lone_backslash();
      }
      if (i < n) ++i;
      out += "(?#)";
      continue;
    }
    if (c == '(' && s.substr(i, 3) == "(?#") {
      // A comment runs to the first ")" that is not escaped.
      for (i += 3; i < n && s[i] != ')'; ++i) {
        if (s[i] == '\\' && ++i == n) return lone_backslash();
      }
      if (i < n) ++i;
      out += "(?#)";
      continue;
    }
    if (c == '(') {
      bool inner = verbose.back();
      out.push_back('(');
      ++i;
      if (i < n && s[i] == '?') {
        out.push_back('?');
        ++i;
        if (const auto end = flags_end(s, i)) {
          const std::string f = flags_once(s, i, *end);
          const std::size_t dash = f.find('-');
          const bool on = f.substr(0, dash).find('x') != std::string::npos;
          const bool off = dash != std::string::npos && f.find('x', dash) != std::string::npos;
          inner = (inner || on) && !off;
          out += f;
          out.push_back(s[*end]);
          i = *end + 1;
          if (s[*end] == ')') {
            verbose.back() = inner;  // flags for the rest of the pattern (Python takes them only at its start)
            continue;
          }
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
      verbose.push_back(inner);
      continue;
    }
    if (c == ')') {
      if (verbose.size() > 1) verbose.pop_back();
      out.push_back(')');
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
        // A "]" first in the class (after an optional "^") is a member, not the end. A ":", "." or
        // "=" first is a member too, where the engine would begin a POSIX class (as in
        // [:alpha:]), which it takes only inside a class.
        out.push_back('[');
        ++i;
        if (i < n && s[i] == '^') out.push_back(s[i++]);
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
