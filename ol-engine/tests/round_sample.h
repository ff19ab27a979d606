// Doubles for checking the 12-digit rounding against its text route: the i-th of a seeded
// sample, a quarter of it any finite bit pattern, half of it any mantissa at magnitudes from
// 1e-15 to 1e38, and a quarter decimals of 12 to 14 significant digits (halfway cases among
// them, near every magnitude from 1e-12 to 1e35), each with either sign.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "num.h"

inline std::uint64_t round_sample_bits(std::uint64_t i) {
  std::uint64_t z = i * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;  // splitmix64
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

inline double round_sample(std::uint64_t i) {
  const std::uint64_t r = round_sample_bits(i);
  const std::uint64_t sign = (r >> 63) << 63;
  switch (i % 4) {
    case 0: {
      const double x = std::bit_cast<double>(r);
      return std::isfinite(x) && x != 0 ? x : 1.5;
    }
    case 1:
    case 2: {
      const std::uint64_t exponent = 1023 - 50 + (r >> 52) % 177;  // 2^-50 .. 2^126
      return std::bit_cast<double>(sign | (exponent << 52) | (r & ((1ull << 52) - 1)));
    }
    default: {
      // d (12, 13 or 14 digits, often ending in 5) times a power of ten, nearest double.
      const int digits = 12 + static_cast<int>((r >> 8) % 3);
      std::uint64_t d = 1;
      for (int k = 1; k < digits; ++k) d *= 10;
      d += (r >> 16) % (9 * d);
      if ((r >> 4) % 2) d = d / 10 * 10 + 5;
      const int e = -24 + static_cast<int>((r >> 10) % 48);
      const double x = *parse_float_text(std::to_string(d) + "e" + std::to_string(e));
      return sign ? -x : x;
    }
  }
}
