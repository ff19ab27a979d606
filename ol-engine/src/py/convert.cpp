/*
 * Converts runtime values to integers and floats, and decimal text to exact rationals. builtin_int
 * picks a route by kind: floats go through int_from_float, which turns away NaN and infinity
 * before float_to_int, while rationals and text go straight to big integers without passing
 * through a double. fraction_from_text prints a float and hands that text to rational_from_text.
 * Failures come back as error results or as nullopt.
 */
#include "py/convert.h"

#include <cmath>
#include <string>

#include "num.h"
#include "text.h"
#include "py/hooks.h"
#include "py/repr.h"

PyResult float_to_int(double x) {
  if (!std::isfinite(x)) return unsupported_error("an integer beyond 64 bits");
  // 9.2e18 lies just under 2^63 (about 9.223e18), so the cast cannot overflow; anything larger
  // takes the big-integer path.
  if (std::fabs(x) < 9.2e18) return value_int(static_cast<std::int64_t>(x));
  mpz_class n;
  mpz_set_d(n.get_mpz_t(), x);  // exact: a float this large is an integer
  return bigint_to_value(std::move(n));
}

namespace {

PyResult int_from_float(double x) {
  if (std::isnan(x)) return value_error("cannot convert float NaN to integer");
  if (std::isinf(x)) return overflow_error();
  return float_to_int(std::trunc(x));
}

PyResult int_from_rational(const Rational& q) {
  mpz_class r;
  // Division truncates toward zero, as int() does for floats: -7/2 gives -3, where floor division
  // would give -4.
  mpz_tdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return bigint_to_value(std::move(r));
}

PyResult int_from_text(const Value& arg) {
  std::string_view s = trim_unicode_white_space(arg.str());
  // The text is quoted as refusals quote what was typed: cut to its first 200 characters.
  auto invalid = [&]() { return value_error("invalid literal for int() with base 10: " + text_for_message(arg.str(), true)); };
  std::string_view rest = s;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.remove_prefix(1);
  // An underscore may only stand between two digits: "1_000" passes, while "_1", "+_1", "1_" and
  // "1__0" are refused.
  if (rest.empty() || rest.front() == '_' || rest.back() == '_' || rest.find("__") != std::string_view::npos) {
    return invalid();
  }
  for (char c : rest) {
    if (!(c >= '0' && c <= '9') && c != '_') return invalid();
  }
  std::string digits;
  digits.reserve(s.size());
  for (char c : s) {
    if (c != '_') digits.push_back(c);
  }
  // The sign and the underscores are not counted, but leading zeros are. The limit is tested
  // before the conversion, so an overlong text is never converted.
  std::size_t count = digits.size() - ((digits[0] == '+' || digits[0] == '-') ? 1 : 0);
  if (count > INT_MAX_STR_DIGITS) {
    return value_error("Exceeds the limit (" + std::to_string(INT_MAX_STR_DIGITS) +
                       " digits) for integer string conversion: value has " + std::to_string(count) +
                       " digits; use sys.set_int_max_str_digits() to increase the limit");
  }
  // GMP's text reader takes a leading "-" but not a "+", and mpz_class throws on text it cannot
  // read.
  if (digits[0] == '+') digits.erase(0, 1);
  mpz_class n(digits, 10);
  return bigint_to_value(std::move(n));
}

}  // namespace

PyResult builtin_int(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Bool:
    case ValueKind::SmallInt: return value_int(v.as_int());
    case ValueKind::BigInt: return v;
    case ValueKind::Float: return int_from_float(v.as_float());
    case ValueKind::Fraction: return int_from_rational(value_fraction(v));
    case ValueKind::Expr: {
      // An exact rational is tried first, so a large value does not lose digits by passing through
      // a double.
      if (auto q = expr_rational_opt(v)) return int_from_rational(*q);
      PY_TRY(x, value_to_f64(v));
      return int_from_float(x);
    }
    case ValueKind::Mpf: {
      PY_TRY(x, value_to_f64(v));
      return int_from_float(x);
    }
    case ValueKind::Str: return int_from_text(v);
    default: return unsupported_operand("int");
  }
}

PyResult builtin_float(const Value& v) {
  if (v.is(ValueKind::Str)) {
    auto x = parse_float_text(v.str());
    if (!x) return value_error("could not convert string to float: " + text_for_message(v.str(), true));
    return value_float(*x);
  }
  PY_TRY(x, value_to_f64(v));
  return value_float(x);
}

std::optional<Rational> rational_from_text(std::string_view text) {
  std::string_view s = trim_unicode_white_space(text);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t slash = s.find('/');
  if (slash != std::string_view::npos) {
    std::string_view n = s.substr(0, slash), d = s.substr(slash + 1);
    // mpz_class throws on an empty string, so "/2" and "1/" must stop here. The sign is already
    // gone, so "1/-2" fails the digit test.
    if (n.empty() || d.empty()) return std::nullopt;
    for (char c : n) {
      if (!is_digit(c)) return std::nullopt;
    }
    for (char c : d) {
      if (!is_digit(c)) return std::nullopt;
    }
    mpz_class num(std::string(n), 10), den(std::string(d), 10);
    if (sgn(den) == 0) return std::nullopt;
    if (neg) num = -num;
    return fraction_new(std::move(num), std::move(den));
  }
  std::string digits;
  std::size_t i = 0, frac = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (is_digit(c)) {
      digits.push_back(c);
      if (point) ++frac;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // "5." and ".5" both pass; "." and "e5" have no digit and do not.
  if (digits.empty()) return std::nullopt;
  long long exp = 0;
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::nullopt;
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return std::nullopt;
      // Keeps exp * 10 + 9 within 64 bits.
      if (exp > (INT64_MAX - 9) / 10) return std::nullopt;
      exp = exp * 10 + (s[i] - '0');
    }
    if (eneg) exp = -exp;
  }
  // The point is dropped from digits and paid for here: "1.25e3" gives digits 125, frac 2 and eff
  // 1, so 125 * 10 = 1250.
  long long eff = exp - static_cast<long long>(frac);
  // Tested before the power is built, so 10^|eff| never has more than 100001 digits.
  if (eff > DECIMAL_EXPONENT_MAX || eff < -DECIMAL_EXPONENT_MAX) return std::nullopt;
  mpz_class n(digits, 10);
  if (neg) n = -n;
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(eff < 0 ? -eff : eff));
  if (eff >= 0) return Rational(n * p);
  return fraction_new(std::move(n), std::move(p));
}

std::optional<Rational> fraction_from_text(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  // Going through the text makes 0.1 become 1/10 rather than the binary fraction that the double
  // holds.
  return rational_from_text(float_repr(x));
}
