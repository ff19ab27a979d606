// The 24 methods of str values. Positions, widths and counts are in characters (code points);
// substring search is byte-wise on the UTF-8 text, left to right, without overlap. Case
// mappings and character properties come from ICU.
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "py/compare.h"
#include "py/methods.h"
#include "text.h"

namespace {

using Args = std::span<const Value>;

// True for a UTF-8 continuation byte (10xxxxxx). The code below finds character boundaries by
// skipping these bytes, so a character begins wherever this is false.
bool is_cont(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the character with index k (the end of the text when k is the character count).
std::size_t byte_offset(std::string_view s, std::size_t k) {
  // Counts k down at the first byte of a character. For "éa" and k = 1, byte 0 takes k to 0, byte
  // 1 is a continuation, and byte 2 is returned. A k beyond the character count also gives the
  // end, so a caller that must tell the two apart checks the range first.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (is_cont(s[i])) continue;
    if (k == 0) return i;
    --k;
  }
  return s.size();
}

bool all_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

Value str_value(std::string text) { return value_new_str_owned(std::move(text)); }

// Appends `piece` to `out` unless the text would grow beyond SEQ_MAX_BYTES.
bool append_within(std::string& out, std::string_view piece) {
  // Tested before appending, so on false `out` is unchanged and the caller can report the memory
  // error.
  if (!seq_fits(piece.size(), 1, out.size())) return false;
  out.append(piece);
  return true;
}

// k copies of the UTF-8 character `f`.
void append_fill(std::string& out, std::string_view f, std::uint64_t k) {
  // k counts characters, not bytes: a one-byte fill can use the string's own repeat, while a
  // longer one must be appended whole k times.
  if (f.size() == 1) {
    out.append(static_cast<std::size_t>(k), f[0]);
    return;
  }
  for (std::uint64_t i = 0; i < k; ++i) out.append(f);
}

// The optional start argument (args[1]; None counts as absent): the byte offset where the
// searched suffix begins, or none when the start lies beyond the end.
PyRes<std::optional<std::size_t>> suffix_from(std::string_view s, Args args) {
  // For a text of 5 characters, start -2 becomes 3, -9 becomes -4 and is raised to 0, 5 gives the
  // empty suffix at the end, and 6 gives none.
  if (args.size() < 2 || args[1].is(ValueKind::None)) return std::optional<std::size_t>(0);
  PY_TRY(start, value_to_i64(args[1]));
  auto n = static_cast<std::int64_t>(utf8_char_count(s));
  if (start < 0) start = std::max<std::int64_t>(start + n, 0);
  // A start equal to n still passes, which lets an empty substring be found at the very end.
  if (start > n) return std::optional<std::size_t>();
  return std::optional<std::size_t>(byte_offset(s, static_cast<std::size_t>(start)));
}

// ---- search ------------------------------------------------------------------------------------

enum class Search { Find, Index, Count };

// Shared body of find, index and count. They differ in what a miss yields: -1, a Value error, or
// 0.
PyResult search(std::string_view s, Args args, Search what) {
  PY_TRY(sub, str_arg(args, 0));
  PY_TRY(from, suffix_from(s, args));
  auto not_found = [&]() -> PyResult {
    if (what == Search::Index) return value_error("substring not found");
    return value_int(what == Search::Count ? 0 : -1);
  };
  // A start beyond the end is a miss even for an empty substring, unlike a start exactly at the
  // end.
  if (!from) return not_found();
  std::string_view suffix = s.substr(*from);
  if (what == Search::Count) {
    // An empty substring matches at each character boundary, so "abc" gives 4. It has to be
    // handled apart, because the loop below would advance by zero bytes and not end.
    if (sub.empty()) return value_int(static_cast<std::int64_t>(utf8_char_count(suffix) + 1));
    std::int64_t count = 0;
    // Resuming after the whole match is what rules out overlap: "aa" is counted twice in "aaaa".
    for (std::size_t p = suffix.find(sub); p != std::string_view::npos; p = suffix.find(sub, p + sub.size())) ++count;
    return value_int(count);
  }
  std::size_t p = suffix.find(sub);
  if (p == std::string_view::npos) return not_found();
  // Turns the byte position into a character index measured from the start of the whole text, not
  // of the suffix. In "éa" the "a" lies at byte 2, and the two bytes before it hold one character,
  // so the result is 1.
  return value_int(static_cast<std::int64_t>(utf8_char_count(s.substr(0, *from + p))));
}

PyResult endswith(std::string_view s, Args args) {
  if (args.empty()) return type_error("missing argument");
  // The common call, one plain suffix and no start, is answered without building a candidate list.
  if (args.size() == 1 && !args[0].is(ValueKind::Tuple)) {
    PY_TRY(suffix, str_arg(args, 0));
    return value_bool(s.ends_with(suffix));
  }
  PY_TRY(from, suffix_from(s, args));
  if (!from) return value_bool(false);
  std::string_view tail = s.substr(*from);
  std::vector<Value> candidates;
  if (args[0].is(ValueKind::Tuple)) {
    PY_TRY(items, value_iter(args[0]));
    candidates = std::move(items);
  } else {
    candidates.push_back(args[0]);
  }
  // Candidates are tried in order and the first match ends the loop, so a non-str item raises the
  // type error only when no earlier item matched. An empty tuple gives false.
  for (const Value& c : candidates) {
    if (!c.is(ValueKind::Str)) return type_error("a str is required");
    if (tail.ends_with(c.str())) return value_bool(true);
  }
  return value_bool(false);
}

// ---- building texts ----------------------------------------------------------------------------

PyResult translate(const Value& self, Args args) {
  PY_TRY(table, method_arg(args, 0, "translate"));
  std::string_view s = self.str();
  // An empty text returns before the table's kind is looked at, so here a table that is not a dict
  // raises no error.
  if (s.empty()) return value_new_str("");
  if (!table.is(ValueKind::Dict)) return unsupported_operand("translate");
  const PyDict& d = table.dict();
  std::string out;
  out.reserve(s.size());
  for (char32_t c : str_to_chars(s)) {
    // Table keys are compared as integer code points, so "a" is looked up as 97. The lookup walks
    // the dict's items, making the cost the text's characters times the table's entries.
    Value key = value_int(c);
    std::optional<Value> mapped;
    {
      // The read borrow lasts for the lookup alone. The mapped value is copied into `mapped`, so
      // nothing below still points into the dict.
      ReadBorrow r(d);
      for (const auto& [k, v] : d.items) {
        if (value_eq(k, key)) {
          mapped = v;
          break;
        }
      }
    }
    if (!mapped) {
      // 4 bytes is the longest UTF-8 encoding of a character, so the room is tested without
      // working out the length of this one.
      if (!seq_fits(4, 1, out.size())) return memory_error();
      append_utf8(out, c);
      continue;
    }
    switch (mapped->kind()) {
      // None deletes the character: nothing is appended for it.
      case ValueKind::None: break;
      case ValueKind::SmallInt: {
        std::int64_t k = mapped->as_int();
        // Rejects numbers that are no Unicode scalar value: negatives, those above 0x10FFFF and
        // the surrogates, which UTF-8 cannot encode. The cast to char32_t below relies on this.
        if (k < 0 || k > 0x10FFFF || (k >= 0xD800 && k <= 0xDFFF)) return value_error("chr() arg not in range");
        if (!seq_fits(4, 1, out.size())) return memory_error();
        append_utf8(out, static_cast<char32_t>(k));
        break;
      }
      case ValueKind::Str:
        if (!append_within(out, mapped->str())) return memory_error();
        break;
      default: return type_error("character mapping must return integer, None or str");
    }
  }
  return str_value(std::move(out));
}

PyResult join(std::string_view sep, Args args) {
  if (args.empty()) return type_error("join");
  PY_TRY(items, value_iter(args[0]));
  // The length is summed first (a type error of a later item still wins over the size).
  std::size_t total = 0;
  // Once false it stays false and `total` stops growing, so the sum cannot overflow while the loop
  // goes on checking the types of the remaining items.
  bool fits = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is(ValueKind::Str)) return type_error("a str is required");
    // The separator is charged to the items after the first: three one-byte items joined by ", "
    // need 1 + 3 + 3 = 7 bytes.
    std::size_t piece = items[i].str().size() + (i > 0 ? sep.size() : 0);
    fits = fits && seq_fits(piece, 1, total);
    if (fits) total += piece;
  }
  if (!fits) return memory_error();
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i].str();
  }
  return str_value(std::move(out));
}

enum class Ends { Both, Start, End };

// Works on decoded characters, so that a multi-byte character in the argument is matched as a
// whole. The argument is a set of characters, not a prefix or suffix: stripping "xy" from "xyabcx"
// leaves "abc".
PyResult strip(const Value& self, Args args, Ends ends) {
  std::vector<char32_t> chars = str_to_chars(self.str());
  std::vector<char32_t> set;
  bool white = args.empty();
  if (!white) {
    PY_TRY(cs, str_arg(args, 0));
    set = str_to_chars(cs);
  }
  auto strip_it = [&](char32_t c) {
    return white ? is_unicode_white_space(c) : std::find(set.begin(), set.end(), c) != set.end();
  };
  // The kept range is [lo, hi). If everything is stripped from the left, lo reaches hi and the
  // right-hand loop stops at once, leaving an empty text.
  std::size_t lo = 0, hi = chars.size();
  if (ends != Ends::End) {
    while (lo < hi && strip_it(chars[lo])) ++lo;
  }
  if (ends != Ends::Start) {
    while (hi > lo && strip_it(chars[hi - 1])) --hi;
  }
  // Nothing was stripped, so the same value is returned instead of a new copy of its text.
  if (lo == 0 && hi == chars.size()) return self;
  return str_value(chars_to_string(std::span<const char32_t>(chars).subspan(lo, hi - lo)));
}

enum class Justify { Center, Left, Right };

PyResult justify(const Value& self, Args args, Justify how) {
  if (args.empty()) return type_error("width");
  PY_TRY(width, value_to_i64(args[0]));
  char32_t fill = U' ';
  if (args.size() >= 2) {
    PY_TRY(f, str_arg(args, 1));
    std::vector<char32_t> fc = str_to_chars(f);
    // Only the first character of the fill argument is used; an empty one leaves the blank in
    // place.
    if (!fc.empty()) fill = fc[0];
  }
  std::string_view s = self.str();
  auto n = static_cast<std::int64_t>(utf8_char_count(s));
  if (width <= n) return self;
  std::int64_t m = width - n;
  // For centring, an odd padding puts its extra character on the left only when the width is odd
  // too. "ab" in width 5 has m = 3 and gets 2 left and 1 right; "abc" in width 6 also has m = 3
  // but gets 1 left and 2 right.
  std::int64_t left = how == Justify::Left ? 0 : how == Justify::Right ? m : m / 2 + (m & width & 1);
  std::string f;
  append_utf8(f, fill);
  // Padding is counted in characters but limited in bytes, hence f.size(). The test comes before
  // the reserve, so a huge width ends as a memory error rather than a huge allocation.
  if (!seq_fits(static_cast<std::uint64_t>(m), f.size(), s.size())) return memory_error();
  std::string out;
  out.reserve(s.size() + static_cast<std::size_t>(m) * f.size());
  append_fill(out, f, static_cast<std::uint64_t>(left));
  out += s;
  append_fill(out, f, static_cast<std::uint64_t>(m - left));
  return str_value(std::move(out));
}

PyResult zfill(const Value& self, Args args) {
  if (args.empty()) return type_error("zfill");
  PY_TRY(width, value_to_i64(args[0]));
  std::string_view s = self.str();
  auto n = static_cast<std::int64_t>(utf8_char_count(s));
  if (width <= n) return self;
  if (!seq_fits(static_cast<std::uint64_t>(width - n), 1, s.size())) return memory_error();
  // A leading sign stays in front of the zeros: "-7" in width 4 becomes "-", then "00", then "7".
  // The sign counts towards the width.
  std::size_t sign = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  std::string out(s.substr(0, sign));
  out.reserve(s.size() + static_cast<std::size_t>(width - n));
  out.append(static_cast<std::size_t>(width - n), '0');
  out += s.substr(sign);
  return str_value(std::move(out));
}

PyResult replace(std::string_view s, Args args) {
  PY_TRY(old, str_arg(args, 0));
  PY_TRY(repl, str_arg(args, 1));
  std::string out;
  // An empty `old` needs its own path, since the search loop below would match at the same place
  // without end. Replacing "" by "-" in "ab" uses 3 places and gives "-a-b-".
  if (old.empty()) {
    // Before every character and at the end.
    std::size_t places = utf8_char_count(s) + 1;
    if (!seq_fits(places, repl.size(), s.size())) return memory_error();
    out.reserve(s.size() + places * repl.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Inserting only before first bytes keeps multi-byte characters in one piece.
      if (!is_cont(s[i])) out += repl;
      out.push_back(s[i]);
    }
    out += repl;
    return str_value(std::move(out));
  }
  std::size_t at = 0;
  // `at` is the end of the last match in the source text, so inserted replacements are not
  // searched again: "aa" replaced by "b" in "aaa" gives "ba". The number of matches is not known
  // beforehand, so the size is checked piece by piece.
  for (std::size_t p = s.find(old); p != std::string_view::npos; p = s.find(old, at)) {
    if (!append_within(out, s.substr(at, p - at)) || !append_within(out, repl)) return memory_error();
    at = p + old.size();
  }
  if (!append_within(out, s.substr(at))) return memory_error();
  return str_value(std::move(out));
}

PyResult split(std::string_view s, Args args) {
  std::vector<Value> pieces;
  // Without a separator, runs of white space separate and no empty pieces arise: " a  b " gives
  // "a" and "b", and a blank text gives an empty list.
  if (args.empty()) {
    std::vector<char32_t> chars = str_to_chars(s);
    std::size_t i = 0;
    while (i < chars.size()) {
      while (i < chars.size() && is_unicode_white_space(chars[i])) ++i;
      std::size_t j = i;
      while (j < chars.size() && !is_unicode_white_space(chars[j])) ++j;
      // i == j happens after trailing white space, when no word is left; nothing is added then.
      if (j > i && !seq_fits(pieces.size() + 1, sizeof(Value))) return memory_error();
      if (j > i) pieces.push_back(str_value(chars_to_string(std::span<const char32_t>(chars).subspan(i, j - i))));
      i = j;
    }
    return value_new_list(std::move(pieces));
  }
  PY_TRY(sep, str_arg(args, 0));
  if (sep.empty()) {
    // A boundary before every character and at the end: "", each character, "".
    std::size_t count = utf8_char_count(s) + 2;
    if (!seq_fits(count, sizeof(Value))) return memory_error();
    pieces.reserve(count);
    pieces.push_back(value_new_str(""));
    for (std::size_t i = 0; i < s.size();) {
      std::size_t j = i + 1;
      while (j < s.size() && is_cont(s[j])) ++j;
      pieces.push_back(value_new_str(s.substr(i, j - i)));
      i = j;
    }
    pieces.push_back(value_new_str(""));
    return value_new_list(std::move(pieces));
  }
  std::size_t at = 0;
  for (std::size_t p = s.find(sep); p != std::string_view::npos; p = s.find(sep, at)) {
    // The 2 covers this piece and the last one, which is pushed after the loop without a check.
    if (!seq_fits(pieces.size() + 2, sizeof(Value))) return memory_error();
    pieces.push_back(value_new_str(s.substr(at, p - at)));
    at = p + sep.size();
  }
  // The remainder is added even when empty, so splitting "a," at "," gives "a" and "", and
  // splitting an empty text gives one empty piece.
  pieces.push_back(value_new_str(s.substr(at)));
  return value_new_list(std::move(pieces));
}

// ---- case --------------------------------------------------------------------------------------

std::string change_case(std::string_view s, bool upper) { return str_change_case(s, upper); }

// Every piece between spaces: its first character upper-cased, the rest lower-cased (in the
// context of the whole piece, so that a final capital sigma becomes ς).
std::string title(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t at = 0;
  for (;;) {
    // Only the blank U+0020 starts a new piece, so "a-b" becomes "A-b". Runs of blanks are kept,
    // because an empty piece still gets its blank appended.
    std::size_t sp = s.find(' ', at);
    std::string_view piece = s.substr(at, sp == std::string_view::npos ? std::string_view::npos : sp - at);
    if (!piece.empty()) {
      std::size_t first = 1;
      while (first < piece.size() && is_cont(piece[first])) ++first;
      out += change_case(piece.substr(0, first), true);
      std::string lowered = change_case(piece, false);
      // Skips the first character in the lower-cased piece. Its lower-case form is measured afresh
      // because its byte length can differ from that of the original character.
      out.append(lowered, change_case(piece.substr(0, first), false).size());
    }
    if (sp == std::string_view::npos) break;
    out.push_back(' ');
    at = sp + 1;
  }
  return out;
}

// A case mapping can make a text up to three times longer.
PyResult cased(std::string text) {
  if (text.size() > SEQ_MAX_BYTES) return memory_error();
  return str_value(std::move(text));
}

// ---- tests -------------------------------------------------------------------------------------

enum class Test { Digit, Ascii, Alpha, Upper, Lower, Space };

bool test(std::string_view s, Test t) {
  // Tested before the empty check: an empty text counts as ASCII but fails the other tests.
  if (t == Test::Ascii) return all_ascii(s);
  if (s.empty()) return false;
  // Only the ASCII digits 0 to 9 count, so a superscript two or a digit of another script gives
  // false.
  if (t == Test::Digit) return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  std::vector<char32_t> chars = str_to_chars(s);
  auto all = [&](auto pred) { return std::all_of(chars.begin(), chars.end(), pred); };
  auto any = [&](auto pred) { return std::any_of(chars.begin(), chars.end(), pred); };
  auto alpha = [](char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; };
  switch (t) {
    case Test::Alpha: return all(alpha);
    case Test::Upper:
      // Needs one alphabetic character and no lower-case one, so "A1" passes while "1" and "Ab"
      // fail. The Lower test mirrors this.
      return any(alpha) && !any([](char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0; });
    case Test::Lower:
      return any(alpha) && !any([](char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0; });
    case Test::Space: return all(is_unicode_white_space);
    default: return false;
  }
}

}  // namespace

PyResult str_method(const Value& self, std::string_view name, std::span<const Value> args) {
  std::string_view s = self.str();
  // Names are grouped by length to keep the comparisons few. A new method must go under the case
  // of its own name's length, or it is not found and ends in the unsupported error.
  switch (name.size()) {
    case 4:
      if (name == "find") return search(s, args, Search::Find);
      if (name == "join") return join(s, args);
      break;
    case 5:
      if (name == "index") return search(s, args, Search::Index);
      if (name == "count") return search(s, args, Search::Count);
      // The methods that can leave the text unchanged and hand back the same value receive `self`;
      // most others need only the view `s`.
      if (name == "strip") return strip(self, args, Ends::Both);
      if (name == "ljust") return justify(self, args, Justify::Left);
      if (name == "rjust") return justify(self, args, Justify::Right);
      if (name == "zfill") return zfill(self, args);
      if (name == "split") return split(s, args);
      if (name == "upper") return cased(change_case(s, true));
      if (name == "lower") return cased(change_case(s, false));
      if (name == "title") return cased(title(s));
      break;
    case 6:
      if (name == "lstrip") return strip(self, args, Ends::Start);
      if (name == "rstrip") return strip(self, args, Ends::End);
      if (name == "center") return justify(self, args, Justify::Center);
      break;
    case 7:
      if (name == "replace") return replace(s, args);
      if (name.starts_with("is")) {
        std::string_view t = name.substr(2);
        if (t == "digit") return value_bool(test(s, Test::Digit));
        if (t == "ascii") return value_bool(test(s, Test::Ascii));
        if (t == "alpha") return value_bool(test(s, Test::Alpha));
        if (t == "upper") return value_bool(test(s, Test::Upper));
        if (t == "lower") return value_bool(test(s, Test::Lower));
        if (t == "space") return value_bool(test(s, Test::Space));
      }
      break;
    case 8:
      if (name == "endswith") return endswith(s, args);
      break;
    case 9:
      if (name == "translate") return translate(self, args);
      break;
    default: break;
  }
  return unsupported_error("str." + std::string(name));
}
