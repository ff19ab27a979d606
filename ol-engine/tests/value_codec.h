// The value encoding of the oracle tables under fixtures/ (see fixtures/gen_arith.py):
//   n | b0 b1 | i<decimal> | f<16 hex bits> or fnan | c<re>,<im> | q<num>/<den> | E<kind>[:<text>]
#pragma once
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "py/bignum.h"
#include "py/value.h"

namespace codec {

// Any NaN becomes "nan" whatever its sign or payload, so two NaN results compare equal as text.
// Other doubles keep each bit: 0.0 gives 0000000000000000 and -0.0 gives 8000000000000000.
inline std::string f64_bits(double x) {
  if (x != x) return "nan";
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, std::bit_cast<std::uint64_t>(x));
  return buf;
}

inline double parse_bits(const std::string& s) {
  if (s == "nan") return NAN;
  return std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(s, nullptr, 16)));
}

inline Value decode(const std::string& s) {
  switch (s[0]) {
    case 'n': return value_none();
    case 'b': return value_bool(s[1] == '1');
    case 'i': return bigint_to_value(mpz_class(s.substr(1), 10));
    case 'f': return value_float(parse_bits(s.substr(1)));
    case 'c': {
      // The real part has comma - 1 characters, since the tag takes position 0.
      std::size_t comma = s.find(',');
      return value_complex(parse_bits(s.substr(1, comma - 1)), parse_bits(s.substr(comma + 1)));
    }
    case 'q': {
      std::size_t slash = s.find('/');
      return fraction_box(fraction_new(mpz_class(s.substr(1, slash - 1), 10), mpz_class(s.substr(slash + 1), 10)));
    }
    // An unknown tag decodes to None, and so do an E text and an empty string; an expected error
    // is therefore compared as text, not decoded.
    default: return value_none();
  }
}

inline std::string encode(const Value& v) {
  switch (v.kind()) {
    case ValueKind::None: return "n";
    case ValueKind::Bool: return v.as_bool() ? "b1" : "b0";
    case ValueKind::SmallInt: return "i" + std::to_string(v.as_int());
    case ValueKind::BigInt:
      // A BigInt that fits 64 bits should have been a SmallInt; this text equals no table entry,
      // so the comparison fails even when the number is right.
      if (mpz_fits_i64(value_bigint(v))) return "i(not normalised)";
      return "i" + value_bigint(v).get_str(10);
    case ValueKind::Float: return "f" + f64_bits(v.as_float());
    case ValueKind::Complex: return "c" + f64_bits(v.complex_re()) + "," + f64_bits(v.complex_im());
    case ValueKind::Fraction:
      return "q" + value_fraction(v).get_num().get_str(10) + "/" + value_fraction(v).get_den().get_str(10);
    default: return std::string("?") + value_kind_name(v.kind());
  }
}

inline std::string encode(const PyErr& e) {
  std::string s = std::string("E") + py_err_kind_name(e.kind);
  if (!e.message.empty()) s += ":" + e.message;
  return s;
}

template <class T>
std::string encode(const PyRes<T>& r) {
  if (!r.ok()) return encode(r.error());
  // A bare bool is written here in the form of a Bool value, the choice being made at compile
  // time.
  if constexpr (std::is_same_v<T, bool>) {
    return r.value() ? "b1" : "b0";
  } else {
    return encode(r.value());
  }
}

}  // namespace codec
