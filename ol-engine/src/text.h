// Small text and buffer helpers: UTF-8 to code points and back, Unicode white space, joining,
// checked allocation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A name of one to eight bytes, none of them 0, as one integer (its bytes, the first lowest), and
// 0 for any other text: a name's id, so that finding a name among fixed ones is one integer
// switch (case short_name_id("sin"): ...) instead of text comparisons.
constexpr std::uint64_t short_name_id(std::string_view n) {
  std::uint64_t k = 0;
  if (n.size() > 8) return 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (n[i] == 0) return 0;
    k |= static_cast<std::uint64_t>(static_cast<unsigned char>(n[i])) << (8 * i);
  }
  return k;
}

// a == b, the last bytes compared first: names that share a long prefix (every capability key
// starts alike) and a length mostly differ at their end, so most unequal pairs cost one compare.
inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || a.back() == b.back()) && a == b;
}

// An ASCII letter in lower case; every other byte as it is.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// a == b with ASCII letters compared without regard to their case.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}
// Whether a character is one of the letters A-Z and a-z.
constexpr bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Whether a text is one or more of the digits 0-9 and nothing else.
constexpr bool all_ascii_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The Unicode scalar values of a UTF-8 text, in order (a malformed byte gives U+FFFD).
std::vector<char32_t> str_to_chars(std::string_view text);
std::string chars_to_string(std::span<const char32_t> chars);
// Decodes the character at byte `i` (i < s.size()) and moves `i` past it; a malformed or truncated
// sequence reads as U+FFFD and consumes one byte.
inline char32_t utf8_next(std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return ++i, c;
  const int n = (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2 : (c >= 0xF0 && c < 0xF5) ? 3 : 0;
  if (n == 0 || s.size() - i <= static_cast<std::size_t>(n)) return ++i, U'\uFFFD';
  char32_t cp = c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return ++i, U'\uFFFD';
    cp = (cp << 6) | (t & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return ++i, U'\uFFFD';
  i += static_cast<std::size_t>(n) + 1;
  return cp;
}
void append_utf8(std::string& out, char32_t c);
// True for the Unicode White_Space characters.
bool is_unicode_white_space(char32_t c);
// The text without leading and trailing Unicode white space.
std::string_view trim_unicode_white_space(std::string_view text);
// Number of code points (bytes that are not UTF-8 continuation bytes).
std::size_t utf8_char_count(std::string_view text);
// Python's white space (str.isspace): ASCII 9-13 and 28-32, U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool py_space_beyond_ascii(char32_t c);
inline bool py_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x1f);
  return py_space_beyond_ascii(c);
}
// The text without leading and trailing Python white space (str.strip()).
std::string_view py_strip(std::string_view text);
// The texts in order with the separator between each two.
std::string str_join(std::span<const std::string> texts, std::string_view sep);
// The full upper- or lower-case mapping of a text (ß upper-cases to SS; a capital sigma ending a
// word lower-cases to ς); ASCII texts take a fast path.
std::string str_change_case(std::string_view text, bool upper);
// Sorts texts into byte order in place (a text that begins another comes first), by insertion.
void strings_insertion_sort(std::vector<std::string>& texts);
// Removes every text of a sorted list that equals its predecessor.
void strings_dedup(std::vector<std::string>& texts);
// A copy of the text with every occurrence of `pattern` replaced, left to right, without overlaps
// (an empty pattern replaces nothing).
std::string str_replace_all(std::string_view text, std::string_view pattern, std::string_view replacement);

// start, start + 1, ..., end; empty when start > end.
std::vector<std::size_t> range_to_vec(std::size_t start, std::size_t end);

// A buffer for `count` elements of `size` bytes aligned to `align`, or nullptr on a size overflow
// or an allocation failure (the caller treats that as a fatal allocation error). Free it with
// vec_free(p, align).
void* vec_try_alloc(std::size_t count, std::size_t size, std::size_t align);
void vec_free(void* p, std::size_t align);
// Ends the program with a fatal allocation error.
[[noreturn]] void fatal_alloc(std::size_t bytes);
