#include "num.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "decimal.h"
#include "text.h"

// ---------------------------------------------------------------------------------------------
// Significant-digit text

void increment_decimal_digits(char* digits, std::size_t n, int& exponent) {
  std::size_t i = n;
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits[0] = '1';
    ++exponent;
  } else {
    ++digits[i - 1];
  }
}

namespace {

// Lays out the n exactly rounded digits `d` with decimal exponent e in the %g style.
void layout_g(std::string& out, const char* d, std::size_t n, int e) {
  std::size_t keep = n;  // digits without trailing zeros
  while (keep > 1 && d[keep - 1] == '0') --keep;
  if (e < -4 || e >= static_cast<long long>(n)) {
    out.push_back(d[0]);
    if (keep > 1) {
      out.push_back('.');
      out.append(d + 1, keep - 1);
    }
    out.push_back('e');
    out.push_back(e < 0 ? '-' : '+');
    unsigned ae = static_cast<unsigned>(e < 0 ? -e : e);
    if (ae < 10) out.push_back('0');
    char eb[8];
    auto r = std::to_chars(eb, eb + sizeof eb, ae);
    out.append(eb, r.ptr);
  } else if (e < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(d, keep);
  } else {
    std::size_t int_digits = static_cast<std::size_t>(e) + 1;
    out.append(d, int_digits);
    if (keep > int_digits) {
      out.push_back('.');
      out.append(d + int_digits, keep - int_digits);
    }
  }
}

// Writes |x| (finite, non-zero) in scientific form with n - 1 digits after the point into buf and
// collects the n digits and the exponent. Returns false when buf is too small.
bool sci_digits(double a, std::size_t n, char* buf, std::size_t cap, char* digits, int& e) {
  auto r = std::to_chars(buf, buf + cap, a, std::chars_format::scientific, static_cast<int>(n - 1));
  if (r.ec != std::errc()) return false;
  const char* p = buf;
  std::size_t k = 0;
  digits[k++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') digits[k++] = *p++;
  }
  ++p;  // 'e'
  bool neg = *p == '-';
  ++p;
  int v = 0;
  while (p < r.ptr) v = v * 10 + (*p++ - '0');
  e = neg ? -v : v;
  return k == n;
}

// The n (at most 14) exactly rounded digits of a normal double and their exponent, taken from its
// shortest round-trip digits: those digits rounded to n places are the digits of the double itself
// unless they end in a 5 exactly at place n + 1 (the one case left to the exact route, which is
// told by false). Between the double and its shortest digits no decimal of n + 1 digits can lie:
// such a decimal would read back as the same double, so with more shortest digits than n + 1 it
// would be shorter, and otherwise there would be two decimals of at most 15 digits within one
// unit in the last place.
bool short_sci_digits(double a, std::size_t n, char* digits, int& e) {
  if (n > 14 || !(a >= std::numeric_limits<double>::min())) return false;
  char sd[20];
  std::size_t k = 0;
  // A value of at most 12 digits (every rounded output) has them at hand.
  if (const int short_count = short_decimal_digits(a, sd, e); short_count > 0) {
    k = static_cast<std::size_t>(short_count);
  } else {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    if (r.ec != std::errc()) return false;
    const char* p = buf;
    sd[k++] = *p++;
    if (*p == '.') {
      ++p;
      while (*p != 'e' && k < sizeof sd) sd[k++] = *p++;
    }
    if (*p != 'e') return false;
    ++p;
    const bool neg = *p == '-';
    ++p;
    int v = 0;
    while (p < r.ptr) v = v * 10 + (*p++ - '0');
    e = neg ? -v : v;
  }
  if (k <= n) {
    std::memcpy(digits, sd, k);
    std::memset(digits + k, '0', n - k);
    return true;
  }
  if (sd[n] == '5' && k == n + 1) return false;  // a tie in the decimal digits
  std::memcpy(digits, sd, n);
  if (sd[n] >= '5') increment_decimal_digits(digits, n, e);
  return true;
}

void format_sig_exact_into(std::string& out, double a, std::size_t n) {
  int e = 0;
  if (n <= 40) {
    char buf[64], d[48];
    sci_digits(a, n, buf, sizeof buf, d, e);
    layout_g(out, d, n, e);
  } else {
    std::vector<char> buf(n + 32), d(n + 1);
    sci_digits(a, n, buf.data(), buf.size(), d.data(), e);
    layout_g(out, d.data(), n, e);
  }
}

// The sign, nan, inf and zero of format_sig; false for any other value, which is left to `digits`.
bool format_sig_special(std::string& out, double x) {
  if (std::isnan(x)) {
    out.append("nan");
    return true;
  }
  if (std::isinf(x)) {
    out.append(x < 0 ? "-inf" : "inf");
    return true;
  }
  if (std::signbit(x)) out.push_back('-');
  if (x == 0.0) {
    out.push_back('0');
    return true;
  }
  return false;
}

}  // namespace

std::string format_sig_by_exact_digits(double x, std::size_t digits) {
  std::string out;
  if (!format_sig_special(out, x)) format_sig_exact_into(out, std::fabs(x), digits < 1 ? 1 : digits);
  return out;
}

void format_sig_into(std::string& out, double x, std::size_t digits) {
  const std::size_t n = digits < 1 ? 1 : digits;
  if (format_sig_special(out, x)) return;
  const double a = std::fabs(x);
  char d[16];
  int e = 0;
  if (short_sci_digits(a, n, d, e)) return layout_g(out, d, n, e);
  format_sig_exact_into(out, a, n);
}

// ---------------------------------------------------------------------------------------------
// Rounding to 12 significant digits

namespace {

constexpr std::uint64_t POW5[23] = {1ull,
                                    5ull,
                                    25ull,
                                    125ull,
                                    625ull,
                                    3125ull,
                                    15625ull,
                                    78125ull,
                                    390625ull,
                                    1953125ull,
                                    9765625ull,
                                    48828125ull,
                                    244140625ull,
                                    1220703125ull,
                                    6103515625ull,
                                    30517578125ull,
                                    152587890625ull,
                                    762939453125ull,
                                    3814697265625ull,
                                    19073486328125ull,
                                    95367431640625ull,
                                    476837158203125ull,
                                    2384185791015625ull};
// The powers of ten that are doubles exactly.
constexpr double POW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t LOW = 100000000000ull;    // 10^11, the least 12-digit mantissa
constexpr std::uint64_t HIGH = 1000000000000ull;  // 10^12

using u128 = unsigned __int128;

// |x| = m 2^q (m < 2^53) scaled to y = |x| 10^p, p = 11 - E, as the integer part of y and the
// comparison of its fraction with one half (-1 below, 0 exactly, 1 above). False when the
// integers would not hold the exact value.
bool scaled(std::uint64_t m, int q, int p, std::uint64_t& whole, int& half) {
  if (p >= 0) {
    // y = m 5^p 2^(q+p); below 10^12 with m >= 2^52, so the shift is to the right.
    const u128 n = static_cast<u128>(m) * POW5[p];
    const int shift = -(q + p);
    if (shift <= 0 || shift >= 128) return false;
    const u128 w = n >> shift;
    if (w >> 64) return false;
    const u128 rest = n - (w << shift), mid = static_cast<u128>(1) << (shift - 1);
    whole = static_cast<std::uint64_t>(w);
    half = rest < mid ? -1 : rest == mid ? 0 : 1;
    return true;
  }
  // y = m 2^q / 10^-p.
  u128 num = m, den = 1;
  for (int i = 0; i < -p; ++i) den *= 10;
  if (q >= 0) {
    if (q > 60) return false;
    num <<= q;
  } else {
    if (q < -40) return false;
    den <<= -q;
  }
  const u128 w = num / den, rest = num - w * den;
  if (w >> 64) return false;
  whole = static_cast<std::uint64_t>(w);
  const u128 other = den - rest;  // rest compared with den / 2
  half = rest < other ? -1 : rest == other ? 0 : 1;
  return true;
}

}  // namespace

namespace {

// The exact route for a = |x| (finite): the 12-digit mantissa M (10^11 <= M < 10^12), the decimal
// exponent E of its first digit, and the double nearest to M 10^(E-11). False where it does not
// decide.
bool round_sig12_parts(double a, std::uint64_t& M, int& E, double& r) {
  if (!(a >= 1e-11 && a < 1e34)) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
  const int q = biased - 1075;
  // E = floor(log10 a) from 2^e2 <= a < 2^(e2+1), within one of the estimate; then y = a 10^(11-E)
  // has 12 digits before the point.
  const int e2 = biased - 1023;
  E = (e2 * 78913) >> 18;
  std::uint64_t whole = 0;
  int half = 0;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 3) return false;
    const int p = 11 - E;
    if (p < -22 || p > 22 || !scaled(m, q, p, whole, half)) return false;
    if (whole >= HIGH) {
      ++E;
    } else if (whole < LOW) {
      --E;
    } else {
      break;
    }
  }
  M = whole + (half > 0 || (half == 0 && (whole & 1)));
  if (M == HIGH) M = LOW, ++E;
  const int k = E - 11;
  if (k < -22 || k > 22) return false;
  // M and 10^|k| are doubles exactly: one correctly rounded operation gives the nearest double.
  r = k >= 0 ? static_cast<double>(M) * POW10[k] : static_cast<double>(M) / POW10[-k];
  return true;
}

// The mantissas and exponents of the last rounded magnitudes on this thread, by the bits of the
// result: a rounded value is written out soon after, and its shortest digits are its mantissa
// without trailing zeros (the double nearest to M 10^(E-11) rounds back to exactly M and E).
struct RoundedDigits {
  std::uint64_t result_bits = 0;
  std::uint64_t M = 0;  // 0: empty
  int E = 0;
};
constexpr std::size_t ROUNDED_SLOTS = 16;
thread_local constinit RoundedDigits t_rounded[ROUNDED_SLOTS] = {};

std::size_t rounded_slot(std::uint64_t bits) {
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 60) & (ROUNDED_SLOTS - 1);
}

}  // namespace

double round_sig12_exact(double x) {
  std::uint64_t M = 0;
  int E = 0;
  double r = 0.0;
  if (!round_sig12_parts(std::fabs(x), M, E, r)) return NAN;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(r);
  if (r < 1e34) t_rounded[rounded_slot(bits)] = RoundedDigits{bits, M, E};
  return std::copysign(r, x);
}

int short_decimal_digits(double a, char digits[12], int& exponent) {
  std::uint64_t M = 0;
  int E = 0;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  if (const RoundedDigits& known = t_rounded[rounded_slot(bits)]; known.M != 0 && known.result_bits == bits) {
    M = known.M;
    E = known.E;
  } else {
    double r = 0.0;
    if (!round_sig12_parts(a, M, E, r) || r != a) return 0;
  }
  exponent = E;
  // Distinct decimals of at most 15 digits are distinct doubles, so no shorter decimal reads back
  // to a: these digits are its shortest.
  int n = 12;
  while (M % 10 == 0) M /= 10, --n;
  // Two digits at a time from the last.
  static constexpr char PAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int i = n;
  for (; i >= 2; i -= 2, M /= 100) std::memcpy(digits + i - 2, PAIRS + 2 * (M % 100), 2);
  if (i == 1) digits[0] = static_cast<char>('0' + M);
  return n;
}

double round_sig12_by_text(double x) { return *parse_float_text(format_sig(x, 12)); }

namespace {

// The last roundings on this thread, by the bits of the value rounded: a capability's outputs are
// rounded by each of its two compute runs, the second time the same floats.
struct RoundedFrom {
  std::uint64_t from_bits = 0, result_bits = 0;
  bool known = false;
};
thread_local constinit RoundedFrom t_rounded_from[ROUNDED_SLOTS] = {};

}  // namespace

double round_sig12(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  RoundedFrom& last = t_rounded_from[rounded_slot(bits)];
  if (last.known && last.from_bits == bits) return std::bit_cast<double>(last.result_bits);
  double r = round_sig12_exact(x);
  if (std::isnan(r)) r = round_sig12_by_text(x);
  last = RoundedFrom{bits, std::bit_cast<std::uint64_t>(r), true};
  return r;
}

std::string format_sig(double x, std::size_t digits) {
  std::string out;
  format_sig_into(out, x, digits);
  return out;
}

// ---------------------------------------------------------------------------------------------
// float() text

std::optional<double> parse_float_text(std::string_view text) {
  {
    // The usual text: an optional sign, then a digit or a point, then only digits, points, signs
    // and exponent letters. Nothing to trim, no word, no separator: the steps below come to the
    // decimal reading of the text itself (the sign kept by the reading is the one negated below).
    const std::size_t lead = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (lead < text.size() && ((text[lead] >= '0' && text[lead] <= '9') || text[lead] == '.')) {
      bool literal = true;
      for (std::size_t i = lead + 1; i < text.size() && literal; ++i) {
        const char c = text[i];
        literal = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
      }
      if (literal) return decimal_to_f64(text);
    }
  }
  std::string_view s = trim_unicode_white_space(text);
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  if (s.size() <= 8) {
    char low[8];
    for (std::size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      low[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view l(low, s.size());
    if (l == "inf" || l == "infinity") return neg ? -HUGE_VAL : HUGE_VAL;
    if (l == "nan") return std::numeric_limits<double>::quiet_NaN();
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The literal without its "_" separators; the text itself when it has none.
  std::string without_separators;
  const bool separated = s.find('_') != std::string_view::npos;
  if (separated) without_separators.reserve(s.size());
  bool any_digit = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') {
      if (i == 0 || i + 1 == s.size() || !digit(s[i - 1]) || !digit(s[i + 1])) return std::nullopt;
      continue;
    }
    if (digit(c)) {
      any_digit = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return std::nullopt;
    }
    if (separated) without_separators.push_back(c);
  }
  if (!any_digit) return std::nullopt;
  const std::string_view body = separated ? std::string_view(without_separators) : s;
  char f = body[0];
  if (f == 'e' || f == 'E' || f == '+' || f == '-') return std::nullopt;
  std::optional<double> v = decimal_to_f64(body);
  if (!v) return std::nullopt;
  return neg ? -*v : *v;
}

// ---------------------------------------------------------------------------------------------
// Logarithms

namespace {

std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
std::uint32_t high_word(double x) { return static_cast<std::uint32_t>(bits_of(x) >> 32); }
double with_high_word(double x, std::uint32_t hi) {
  return from_bits((static_cast<std::uint64_t>(hi) << 32) | (bits_of(x) & 0xffffffffu));
}

}  // namespace

double math_log10(double x) {
  constexpr double ivln10 = 0.4342944819032518;
  constexpr double log10_2hi = 0.30102999566361177;
  constexpr double log10_2lo = 3.694239077158931e-13;
  if (x == 0.0) return -HUGE_VAL;
  if (std::isnan(x)) return x + x;
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(x)) return x + x;
  int k = 0;
  if (bits_of(x) < (1ull << 52)) {  // subnormal
    x *= 0x1p54;
    k = -54;
  }
  std::uint64_t b = bits_of(x);
  k += static_cast<int>(b >> 52) - 1023;
  std::uint64_t frac = b & ((1ull << 52) - 1);
  double m;
  if (k < 0) {
    m = from_bits(frac | (1022ull << 52));  // in [0.5, 1)
    k += 1;
  } else {
    m = from_bits(frac | (1023ull << 52));  // in [1, 2)
  }
  double y = static_cast<double>(k);
  double z = y * log10_2lo + ivln10 * std::log(m);
  return y * log10_2hi + z;
}

double math_log1p(double x) {
  constexpr double ln2_hi = 6.93147180369123816490e-01;
  constexpr double ln2_lo = 1.90821492927058770002e-10;
  constexpr double two54 = 1.80143985094819840000e+16;
  constexpr double Lp1 = 6.666666666666735130e-01;
  constexpr double Lp2 = 3.999999999940941908e-01;
  constexpr double Lp3 = 2.857142874366239149e-01;
  constexpr double Lp4 = 2.222219843214978396e-01;
  constexpr double Lp5 = 1.818357216161805012e-01;
  constexpr double Lp6 = 1.531383769920937332e-01;
  constexpr double Lp7 = 1.479819860511658591e-01;

  std::int32_t hx = static_cast<std::int32_t>(high_word(x));
  std::int32_t ax = hx & 0x7fffffff;
  double f = 0.0, c = 0.0, u;
  std::int32_t k = 1, hu = 0;
  if (hx < 0x3FDA827A) {  // x < 0.41422
    if (ax >= 0x3ff00000) {  // x <= -1.0 (or NaN with the sign bit set)
      if (x == -1.0) return -HUGE_VAL;
      if (std::isnan(x)) return x + x;
      return std::numeric_limits<double>::quiet_NaN();
    }
    if (ax < 0x3e200000) {  // |x| < 2^-29
      if (two54 + x > 0.0 && ax < 0x3c900000) return x;  // |x| < 2^-54
      return x - x * x * 0.5;
    }
    if (hx > 0 || hx <= static_cast<std::int32_t>(0xbfd2bec3)) {  // -0.2929 < x < 0.41422
      k = 0;
      f = x;
      hu = 1;
    }
  }
  if (hx >= 0x7ff00000) return x + x;
  if (k != 0) {
    if (hx < 0x43400000) {
      u = 1.0 + x;
      hu = static_cast<std::int32_t>(high_word(u));
      k = (hu >> 20) - 1023;
      c = (k > 0) ? 1.0 - (u - x) : x - (u - 1.0);  // correction term
      c /= u;
    } else {
      u = x;
      hu = static_cast<std::int32_t>(high_word(u));
      k = (hu >> 20) - 1023;
      c = 0;
    }
    hu &= 0x000fffff;
    if (hu < 0x6a09e) {
      u = with_high_word(u, static_cast<std::uint32_t>(hu | 0x3ff00000));  // normalise u
    } else {
      k += 1;
      u = with_high_word(u, static_cast<std::uint32_t>(hu | 0x3fe00000));  // normalise u/2
      hu = (0x00100000 - hu) >> 2;
    }
    f = u - 1.0;
  }
  double hfsq = 0.5 * f * f;
  double dk = static_cast<double>(k);
  if (hu == 0) {  // |f| < 2^-20
    if (f == 0.0) {
      if (k == 0) return 0.0;
      c += dk * ln2_lo;
      return dk * ln2_hi + c;
    }
    double R = hfsq * (1.0 - 0.66666666666666666 * f);
    if (k == 0) return f - R;
    return dk * ln2_hi - ((R - (dk * ln2_lo + c)) - f);
  }
  double s = f / (2.0 + f);
  double z = s * s;
  double z2 = z * z;
  double z4 = z2 * z2;
  double z6 = z4 * z2;
  double R = z6 * (Lp6 + Lp7 * z) + (z4 * (Lp4 + Lp5 * z) + (Lp1 * z + z2 * (Lp2 + Lp3 * z)));
  if (k == 0) return f - (hfsq - s * (hfsq + R));
  return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + (dk * ln2_lo + c))) - f);
}

namespace {

// log2(x) = k + log2(c) + log2(z/c) with x = 2^k z, z in [0x1.6p-1, 0x1.6p0) split into 64
// subintervals; c near the centre of z's subinterval; log2(1 + r) by a polynomial.
constexpr double kInvLn2Hi = 0x1.7154765200000p+0;  // 1.4426950407214463
constexpr double kInvLn2Lo = 0x1.705fc2eefa200p-33;
// Polynomial of log2(1 + r) - r/ln2 for |r| < 1/128.
constexpr double kA[6] = {-0x1.71547652b8339p-1, 0x1.ec709dc3a04bep-2, -0x1.7154764702ffbp-2,
                          0x1.2776c50034c48p-2,  -0x1.ec7b328ea92bcp-3, 0x1.a6225e117f92ep-3};
// Polynomial for inputs close to 1.
constexpr double kB[10] = {-0x1.71547652b82fep-1, 0x1.ec709dc3a03f7p-2, -0x1.71547652b7c3fp-2,
                           0x1.2776c50f05be4p-2,  -0x1.ec709dd768fe5p-3, 0x1.a61761ec4e736p-3,
                           -0x1.7153fbc64a79bp-3, 0x1.484d154f01b4ap-3,  -0x1.289e4a72c383cp-3,
                           0x1.0b32f285aee66p-3};
struct Log2Entry {
  double invc, logc;
};
constexpr Log2Entry kLog2Table[64] = {
    {0x1.724286bb1acf8p+0, -0x1.1095feecdb000p-1},
    {0x1.6e1f766d2cca1p+0, -0x1.08494bd76d000p-1},
    {0x1.6a13d0e30d48ap+0, -0x1.00143aee8f800p-1},
    {0x1.661ec32d06c85p+0, -0x1.efec5360b4000p-2},
    {0x1.623fa951198f8p+0, -0x1.dfdd91ab7e000p-2},
    {0x1.5e75ba4cf026cp+0, -0x1.cffae0cc79000p-2},
    {0x1.5ac055a214fb8p+0, -0x1.c043811fda000p-2},
    {0x1.571ed0f166e1ep+0, -0x1.b0b67323ae000p-2},
    {0x1.53909590bf835p+0, -0x1.a152f5a2db000p-2},
    {0x1.5014fed61adddp+0, -0x1.9217f5af86000p-2},
    {0x1.4cab88e487bd0p+0, -0x1.8304db0719000p-2},
    {0x1.49539b4334feep+0, -0x1.74189f9a9e000p-2},
    {0x1.460cbdfafd569p+0, -0x1.6552bb5199000p-2},
    {0x1.42d664ee4b953p+0, -0x1.56b23a29b1000p-2},
    {0x1.3fb01111dd8a6p+0, -0x1.483650f5fa000p-2},
    {0x1.3c995b70c5836p+0, -0x1.39de937f6a000p-2},
    {0x1.3991c4ab6fd4ap+0, -0x1.2baa1538d6000p-2},
    {0x1.3698e0ce099b5p+0, -0x1.1d98340ca4000p-2},
    {0x1.33ae48213e7b2p+0, -0x1.0fa853a40e000p-2},
    {0x1.30d191985bdb1p+0, -0x1.01d9c32e73000p-2},
    {0x1.2e025cab271d7p+0, -0x1.e857da2fa6000p-3},
    {0x1.2b404cf13cd82p+0, -0x1.cd3c8633d8000p-3},
    {0x1.288b02c7ccb50p+0, -0x1.b26034c14a000p-3},
    {0x1.25e2263944de5p+0, -0x1.97c1c2f4fe000p-3},
    {0x1.234563d8615b1p+0, -0x1.7d6023f800000p-3},
    {0x1.20b46e33eaf38p+0, -0x1.633a71a05e000p-3},
    {0x1.1e2eefdcda3ddp+0, -0x1.494f5e9570000p-3},
    {0x1.1bb4a580b3930p+0, -0x1.2f9e424e0a000p-3},
    {0x1.19453847f2200p+0, -0x1.162595afdc000p-3},
    {0x1.16e06c0d5d73cp+0, -0x1.f9c9a75bd8000p-4},
    {0x1.1485f47b7e4c2p+0, -0x1.c7b575bf9c000p-4},
    {0x1.12358ad0085d1p+0, -0x1.960c60ff48000p-4},
    {0x1.0fef00f532227p+0, -0x1.64ce247b60000p-4},
    {0x1.0db2077d03a8fp+0, -0x1.33f78b2014000p-4},
    {0x1.0b7e6d65980d9p+0, -0x1.0387d1a42c000p-4},
    {0x1.0953efe7b408dp+0, -0x1.a6f9208b50000p-5},
    {0x1.07325cac53b83p+0, -0x1.47a954f770000p-5},
    {0x1.05197e40d1b5cp+0, -0x1.d23a8c50c0000p-6},
    {0x1.03091c1208ea2p+0, -0x1.16a2629780000p-6},
    {0x1.0101025b37e21p+0, -0x1.720f8d8e80000p-8},
    {0x1.fc07ef9caa76bp-1, 0x1.6fe53b1500000p-7},
    {0x1.f4465d3f6f184p-1, 0x1.11ccce10f8000p-5},
    {0x1.ecc079f84107fp-1, 0x1.c4dfc8c8b8000p-5},
    {0x1.e573a99975ae8p-1, 0x1.3aa321e574000p-4},
    {0x1.de5d6f0bd3de6p-1, 0x1.918a0d08b8000p-4},
    {0x1.d77b681ff38b3p-1, 0x1.e72e9da044000p-4},
    {0x1.d0cb5724de943p-1, 0x1.1dcd2507f6000p-3},
    {0x1.ca4b2dc0e7563p-1, 0x1.476ab03dea000p-3},
    {0x1.c3f8ee8d6cb51p-1, 0x1.7074377e22000p-3},
    {0x1.bdd2b4f020c4cp-1, 0x1.98ede8ba94000p-3},
    {0x1.b7d6c006015cap-1, 0x1.c0db86ad2e000p-3},
    {0x1.b20366e2e338fp-1, 0x1.e840aafcee000p-3},
    {0x1.ac57026295039p-1, 0x1.0790ab4678000p-2},
    {0x1.a6d01bc2731ddp-1, 0x1.1ac056801c000p-2},
    {0x1.a16d3bc3ff18bp-1, 0x1.2db11d4fee000p-2},
    {0x1.9c2d14967feadp-1, 0x1.406464ec58000p-2},
    {0x1.970e4f47c9902p-1, 0x1.52dbe093af000p-2},
    {0x1.920fb3982bcf2p-1, 0x1.651902050d000p-2},
    {0x1.8d30187f759f1p-1, 0x1.771d2cdeaf000p-2},
    {0x1.886e5ebb9f66dp-1, 0x1.88e9c857d9000p-2},
    {0x1.83c97b658b994p-1, 0x1.9a80155e16000p-2},
    {0x1.7f405ffc61022p-1, 0x1.abe186ed3d000p-2},
    {0x1.7ad22181415cap-1, 0x1.bd0f2aea0e000p-2},
    {0x1.767dcf99eff8cp-1, 0x1.ce0a43dbf4000p-2},
};

}  // namespace

double log2_f64(double x) {
  std::uint64_t ix = bits_of(x);
  const std::uint64_t lo = bits_of(1.0 - 0x1.5b51p-5);
  const std::uint64_t hi = bits_of(1.0 + 0x1.6ab2p-5);
  if (ix - lo < hi - lo) {  // close to 1
    if (ix == bits_of(1.0)) return 0.0;
    double r = x - 1.0;
    double h = r * kInvLn2Hi;
    double l = r * kInvLn2Lo + std::fma(r, kInvLn2Hi, -h);
    double r2 = r * r;
    double r4 = r2 * r2;
    double p = r2 * (kB[0] + r * kB[1]);
    double y = h + p;
    l += h - y + p;
    l += r4 * (kB[2] + r * kB[3] + r2 * (kB[4] + r * kB[5]) + r4 * (kB[6] + r * kB[7] + r2 * (kB[8] + r * kB[9])));
    y += l;
    return y;
  }
  std::uint32_t top = static_cast<std::uint32_t>(ix >> 48);
  if (top - 0x0010 >= 0x7ff0 - 0x0010) {  // below the normal range, infinity or NaN
    if (ix * 2 == 0) return -HUGE_VAL;
    if (ix == bits_of(HUGE_VAL)) return x;
    if ((top & 0x8000) || (top & 0x7ff0) == 0x7ff0) return std::numeric_limits<double>::quiet_NaN();
    ix = bits_of(x * 0x1p52);  // subnormal: normalise
    ix -= 52ull << 52;
  }
  constexpr std::uint64_t OFF = 0x3fe6000000000000ull;
  std::uint64_t tmp = ix - OFF;
  int i = static_cast<int>((tmp >> 46) % 64);
  int k = static_cast<int>(static_cast<std::int64_t>(tmp) >> 52);
  std::uint64_t iz = ix - (tmp & (0xfffull << 52));
  double invc = kLog2Table[i].invc;
  double logc = kLog2Table[i].logc;
  double z = from_bits(iz);
  double kd = static_cast<double>(k);
  double r = std::fma(z, invc, -1.0);
  double t1 = r * kInvLn2Hi;
  double t2 = r * kInvLn2Lo + std::fma(r, kInvLn2Hi, -t1);
  double t3 = kd + logc;
  double h = t3 + t1;
  double l = t3 - h + t1 + t2;
  double r2 = r * r;
  double r4 = r2 * r2;
  double p = kA[0] + r * kA[1] + r2 * (kA[2] + r * kA[3]) + r4 * (kA[4] + r * kA[5]);
  return l + r2 * p + h;
}
