// A text taken a word at a time, for a pass over all its bytes (a test of them, a hash).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Gives `take` words that together hold every byte of a text: its bytes eight at a time and its
// last eight (which may overlap the ones before); of a text of four to seven bytes its first and
// last four in one word; of a shorter one its first, middle and last byte (which cover it) as the
// low bytes of a word of `fill` (the whole word `fill` for an empty text).
template <class Take>
inline void for_each_text_word(std::string_view s, std::uint64_t fill, Take take) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::uint64_t word;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&word, p + i, 8);
      take(word);
    }
    std::memcpy(&word, p + n - 8, 8);
  } else if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    word = first | static_cast<std::uint64_t>(last) << 32;
  } else {
    word = fill;
    if (n > 0)
      word = fill << 24 | static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
             static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  take(word);
}
