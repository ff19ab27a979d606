/*
 * Converts text between UTF-8 and code points, trims white space, changes case, sorts, joins and
 * replaces strings, and wraps aligned allocation. Two decoders are in use: decode_at checks just
 * the lead and continuation bits and serves str_to_chars and trim_unicode_white_space, while
 * py_strip goes through the stricter utf8_next. Both trimmers return views into the caller's text,
 * so that text must outlive the result.
 */
#include "text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Decodes the code point starting at s[i], its length in `len`: a lead byte followed by enough
// continuation bytes is read without further checks; any other byte reads as U+FFFD, one byte
// long.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  // The bounds test comes first, so a sequence cut off at the end of the text is never read past
  // it.
  auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  auto cb = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  if (b < 0x80) {
    len = 1;
    return b;
  }
  if ((b & 0xE0) == 0xC0 && cont(1)) {
    len = 2;
    return (static_cast<char32_t>(b & 0x1F) << 6) | cb(1);
  }
  if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    len = 3;
    return (static_cast<char32_t>(b & 0x0F) << 12) | (cb(1) << 6) | cb(2);
  }
  if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    len = 4;
    return (static_cast<char32_t>(b & 0x07) << 18) | (cb(1) << 12) | (cb(2) << 6) | cb(3);
  }
  len = 1;
  return 0xFFFD;
}

}  // namespace

std::vector<char32_t> str_to_chars(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t len = 1;
  for (std::size_t i = 0; i < s.size(); i += len) out.push_back(decode_at(s, i, len));
  return out;
}

// The ranges pick the shortest form. U+20AC falls in the three-byte range: 0x20AC >> 12 gives E2,
// the middle six bits give 82 and the low six give AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string chars_to_string(std::span<const char32_t> chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) append_utf8(out, c);
  return out;
}

std::size_t utf8_char_count(std::string_view s) {
  std::size_t n = 0;
  // A stray continuation byte adds nothing here, though str_to_chars yields a U+FFFD for it, so
  // the two can disagree on malformed text.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string str_change_case(std::string_view s, bool upper) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) {
    // ICU is needed because a mapping can depend on context or change the length; the root locale
    // keeps language-specific rules, such as the Turkish dotted i, out of the result.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    if (upper) {
      u.toUpper(icu::Locale::getRoot());
    } else {
      u.toLower(icu::Locale::getRoot());
    }
    std::string out;
    u.toUTF8String(out);
    return out;
  }
  std::string out(s);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void strings_insertion_sort(std::vector<std::string>& texts) {
  for (std::size_t i = 1; i < texts.size(); ++i) {
    std::string t = std::move(texts[i]);
    std::size_t j = i;
    // t is held outside the vector while larger texts shift up one place; the strict comparison
    // stops at an equal one. A list already in order costs one comparison per text.
    for (; j > 0 && t < texts[j - 1]; --j) texts[j] = std::move(texts[j - 1]);
    texts[j] = std::move(t);
  }
}

void strings_dedup(std::vector<std::string>& texts) {
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

std::string str_replace_all(std::string_view text, std::string_view pattern, std::string_view replacement) {
  // An empty pattern would match without moving `at` forward, and the loop would not end.
  if (pattern.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  // The search resumes after the match in the source text, so inserted text is not searched again:
  // replacing "aa" by "b" in "aaa" gives "ba".
  for (std::size_t hit; (hit = text.find(pattern, at)) != std::string_view::npos; at = hit + pattern.size()) {
    out.append(text, at, hit - at);
    out.append(replacement);
  }
  out.append(text, at);
  return out;
}

std::string str_join(std::span<const std::string> texts, std::string_view sep) {
  std::size_t total = 0;
  for (const auto& t : texts) total += t.size();
  if (!texts.empty()) total += sep.size() * (texts.size() - 1);
  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out.append(sep);
    out.append(texts[i]);
  }
  return out;
}

void* vec_try_alloc(std::size_t count, std::size_t size, std::size_t align) {
  // The division detects an overflow before the product is formed; a wrapped product would yield a
  // buffer far too small.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  std::size_t bytes = count * size;
  if (bytes > static_cast<std::size_t>(PTRDIFF_MAX)) return nullptr;
  // A zero-sized request still gets a real address, so nullptr can mean failure and nothing else.
  if (bytes == 0) bytes = 1;
  return ::operator new(bytes, std::align_val_t(align < alignof(void*) ? alignof(void*) : align), std::nothrow);
}

// p must come from vec_try_alloc with the same align: the alignment is raised to alignof(void*)
// here exactly as it was there, because aligned delete has to receive the value that new got.
void vec_free(void* p, std::size_t align) {
  ::operator delete(p, std::align_val_t(align < alignof(void*) ? alignof(void*) : align));
}

[[noreturn]] void fatal_alloc(std::size_t bytes) {
  std::fprintf(stderr, "memory allocation of %zu bytes failed\n", bytes);
  std::fflush(stderr);
  std::abort();
}

// ---------------------------------------------------------------------------------------------
// White space

bool is_unicode_white_space(char32_t c) {
  // U+001C to U+001F are not white space here, unlike in py_space.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view s) {
  // ASCII white space at the ends first, byte by byte; the rest only when an end is not ASCII.
  {
    std::size_t i = 0, j = s.size();
    while (i < j && static_cast<unsigned char>(s[i]) < 0x80 && is_unicode_white_space(static_cast<unsigned char>(s[i]))) ++i;
    while (j > i && static_cast<unsigned char>(s[j - 1]) < 0x80 && is_unicode_white_space(static_cast<unsigned char>(s[j - 1]))) --j;
    s = s.substr(i, j - i);
    if (s.empty() || (static_cast<unsigned char>(s.front()) < 0x80 && static_cast<unsigned char>(s.back()) < 0x80)) return s;
  }
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 1;
    if (!is_unicode_white_space(decode_at(s, i, len))) break;
    i += len;
  }
  std::size_t j = s.size();
  // Steps back over at most three continuation bytes to a possible lead byte. For a final U+3000
  // (E3 80 80) k lands on E3, len is 3 and k + len equals j, so j drops by three.
  while (j > i) {
    std::size_t k = j - 1;  // start of the last code point
    while (k > i && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && j - k < 4) --k;
    std::size_t len = 1;
    char32_t c = decode_at(s, k, len);
    // If the decoded length does not end exactly at j, the tail is malformed and stays.
    if (k + len != j || !is_unicode_white_space(c)) break;
    j = k;
  }
  return s.substr(i, j - i);
}

bool py_space_beyond_ascii(char32_t c) {
  switch (c) {
    case 0x85: case 0xa0: case 0x1680: case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000:
      return true;
    default: return c >= 0x2000 && c <= 0x200a;
  }
}

std::string_view py_strip(std::string_view s) {
  // ASCII white space at the ends first, byte by byte; the rest only when an end is not ASCII.
  {
    std::size_t i = 0, j = s.size();
    while (i < j && static_cast<unsigned char>(s[i]) < 0x80 && py_space(static_cast<unsigned char>(s[i]))) ++i;
    while (j > i && static_cast<unsigned char>(s[j - 1]) < 0x80 && py_space(static_cast<unsigned char>(s[j - 1]))) --j;
    s = s.substr(i, j - i);
    if (s.empty() || (static_cast<unsigned char>(s.front()) < 0x80 && static_cast<unsigned char>(s.back()) < 0x80)) return s;
  }
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    std::size_t j = i;
    if (!py_space(utf8_next(s, j))) break;
    start = i = j;
  }
  // utf8_next reads forward, so the end is found by scanning the rest and noting the position
  // after each character that is not white space; inner spaces are thereby kept.
  std::size_t end = start;
  while (i < s.size()) {
    char32_t c = utf8_next(s, i);
    if (!py_space(c)) end = i;
  }
  return s.substr(start, end - start);
}

std::vector<std::size_t> range_to_vec(std::size_t start, std::size_t end) {
  std::vector<std::size_t> out;
  if (start > end) return out;
  out.reserve(end - start + 1);
  for (std::size_t i = start;; ++i) {
    out.push_back(i);
    // Testing after the push ends the loop even when end is SIZE_MAX, where a condition of i <=
    // end would always hold.
    if (i == end) break;
  }
  return out;
}
