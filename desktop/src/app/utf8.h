// Reading UTF-8 text one character at a time.
#pragma once
#include <cstddef>
#include <string_view>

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
