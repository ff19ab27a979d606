/*
 * Turns runtime values into the text Python gives them: numbers, quoted strings, containers and
 * the library objects. The append-style functions write at the end of a caller's string, so a
 * nested value goes straight into one growing buffer. Values pass through one recursive writer
 * that carries a byte limit; the unchecked entry points hand it the largest possible limit, the
 * checked ones turn an overrun into a memory error. A per-thread stack of the containers being
 * written lets that recursion stop on a structure that contains itself. Error messages use
 * separate helpers that shorten text by characters before quoting it.
 */
#include "py/repr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "num.h"
#include "py/bignum.h"
#include "py/hooks.h"
#include "pympf/mpf.h"
#include "text.h"

std::string int_to_text(std::int64_t n) {
  // The longest value, the minimum of int64, takes 20 characters with its sign, so the conversion
  // cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

PyRes<std::string> bigint_value_to_text(const Value& big) { return bigint_to_text(value_bigint(big)); }

// ---------------------------------------------------------------------------------------------
// Floats

char* float_repr_to(char* p, double x) {
  // Writes the text at p and returns the position just after it. No terminating zero is added, so
  // a caller must take the length from the two pointers, and must supply a buffer large enough for
  // the longest form.
  const auto put = [&p](const char* from, int count) {
    std::memcpy(p, from, static_cast<std::size_t>(count));
    p += count;
  };
  if (std::isnan(x)) return put("nan", 3), p;
  if (std::isinf(x)) return x < 0 ? put("-inf", 4) : put("inf", 3), p;
  if (x == 0.0) return std::signbit(x) ? put("-0.0", 4) : put("0.0", 3), p;
  // At most a sign, 17 digits, a point and four leading zeros or an exponent.
  if (x < 0) *p++ = '-';
  if (const double ax = std::fabs(x); ax < 1e16 && ax == std::trunc(ax)) {
    // A whole number below 10^16: its shortest round-trip digits are its own. A decimal with
    // fewer digits is another whole number (a multiple of ten from 10^15 on), which is itself a
    // double there (every integer below 2^53, every even one up to 10^16), so it does not read
    // back as this one. Written in the fixed form with ".0".
    p = std::to_chars(p, p + 20, static_cast<std::uint64_t>(ax)).ptr;
    *p++ = '.';
    *p++ = '0';
    return p;
  }
  // Shortest round-trip digits and the exponent of the first: directly for a value of at most 12
  // significant digits (every rounded output), else from the scientific form d[.ddd]e(+|-)XX.
  char digits[20];
  int e = 0;
  int n = short_decimal_digits(std::fabs(x), digits, e);
  // Zero digits means the short route did not apply. For 0.1 + 0.2 the scientific form is
  // 3.0000000000000004e-01, which leaves the 17 digits 30000000000000004 and e = -1.
  if (n == 0) {
    char sci[32];
    auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific);
    const char* q = sci;
    digits[n++] = *q++;
    if (*q == '.') {
      ++q;
      while (*q != 'e') digits[n++] = *q++;
    }
    ++q;
    // The scientific form has a sign after the "e" even for positive exponents, so one character
    // is consumed either way. Leading zeros of the exponent add nothing: "-05" gives 5, then -5.
    bool eneg = *q++ == '-';
    while (q < r.ptr) e = e * 10 + (*q++ - '0');
    if (eneg) e = -e;
  }

  const auto zeros = [&p](int count) {
    std::memset(p, '0', static_cast<std::size_t>(count));
    p += count;
  };
  // Python's switch to exponent form: 0.0001 (e = -4) stays fixed while 0.00001 becomes 1e-05, and
  // 1e16 becomes 1e+16.
  if (e < -4 || e >= 16) {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      put(digits + 1, n - 1);
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    const int ae = e < 0 ? -e : e;
    // The exponent has at least two digits, as in 1e-05; three-digit ones such as 1e+100 are
    // written as they are.
    if (ae < 10) *p++ = '0';
    p = std::to_chars(p, p + 4, ae).ptr;
  } else if (e < 0) {
    *p++ = '0';
    *p++ = '.';
    // For 0.00125 the digits are 125 and e = -3, so two zeros go between the point and the digits.
    zeros(-e - 1);
    put(digits, n);
  } else if (n > e + 1) {
    // The first e + 1 digits are the whole part: 123.45 has digits 12345 and e = 2, giving "123",
    // the point and "45".
    put(digits, e + 1);
    *p++ = '.';
    put(digits + e + 1, n - e - 1);
  } else {
    put(digits, n);
    zeros(e + 1 - n);
    *p++ = '.';
    *p++ = '0';
  }
  return p;
}

void float_repr_into(std::string& out, double x) {
  // The text is made in a buffer and appended once.
  char buf[FLOAT_REPR_MAX];
  out.append(buf, static_cast<std::size_t>(float_repr_to(buf, x) - buf));
}

std::string float_repr(double x) {
  std::string s;
  float_repr_into(s, x);
  return s;
}

// One part of a complex number, written like a float but without a trailing ".0": 2.0 gives "2"
// and -0.0 gives "-0", while 1.5 and 1e+16 keep their float text.
std::string complex_repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  std::string s = float_repr(x);
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

namespace {

void complex_repr_into(std::string& out, double re, double im) {
  std::string i = complex_repr(im);
  // Only a positive zero real part is dropped, giving 2j. A negative zero has to stay visible, so
  // it prints as (-0+2j).
  if (re == 0.0 && !std::signbit(re)) {
    out += i;
    out.push_back('j');
    return;
  }
  out.push_back('(');
  out += complex_repr(re);
  // A negative imaginary part brings its own sign. Anything else, nan included, needs the plus:
  // (1+nanj).
  if (i[0] != '-') out.push_back('+');
  out += i;
  out += "j)";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts

void str_repr_into(std::string& out, std::string_view text) {
  bool has_single = text.find('\'') != std::string_view::npos;
  bool has_double = text.find('"') != std::string_view::npos;
  // Double quotes are chosen only when they avoid escaping, that is when the text holds a single
  // quote and no double one. With both present, single quotes are used and the inner single ones
  // are escaped.
  char q = (has_single && !has_double) ? '"' : '\'';
  out.push_back(q);
  // Runs of characters that stand for themselves are copied whole.
  auto plain = [q](unsigned char c) { return c >= 0x20 && c != 0x7F && c != '\\' && c != static_cast<unsigned char>(q); };
  // Bytes from 0x80 up count as plain, so multi-byte UTF-8 characters are copied unescaped. After
  // an escape, at stands on the escaped byte and the loop's increment steps past it.
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::size_t end = at;
    while (end < text.size() && plain(static_cast<unsigned char>(text[end]))) ++end;
    out.append(text, at, end - at);
    if (end == text.size()) break;
    at = end;
    const char ch = text[at];
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c == static_cast<unsigned char>(q)) {
          out.push_back('\\');
          out.push_back(ch);
        } else {  // below 0x20, or 0x7F
          static const char hex[] = "0123456789abcdef";
          out += "\\x";
          // The high half of the byte comes first: 0x1B is written as \x1b.
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        }
    }
  }
  out.push_back(q);
}

std::string str_repr(std::string_view text) {
  std::string s;
  str_repr_into(s, text);
  return s;
}

namespace {

// The byte length of the first max_chars characters of the text (all of it when shorter).
std::size_t message_cut(std::string_view text, std::size_t max_chars) {
  // utf8_next moves cut past a whole character, so the cut does not split a multi-byte one.
  std::size_t cut = 0, chars = 0;
  while (cut < text.size() && chars < max_chars) utf8_next(text, cut), ++chars;
  return cut;
}

// The count is of the whole text, not of the part that was kept.
std::string length_note(std::string_view text) { return "\u2026 (" + std::to_string(utf8_char_count(text)) + " characters)"; }

}  // namespace

// max_chars limits the source characters, not the output: quotes, escapes and the length note come
// on top. The note stands outside the closing quote, so it cannot be taken for part of the text.
std::string text_for_message(std::string_view text, bool quote, std::size_t max_chars) {
  const std::size_t cut = message_cut(text, max_chars);
  if (cut == text.size()) return quote ? str_repr(text) : std::string(text);
  const std::string_view head = text.substr(0, cut);
  return (quote ? str_repr(head) : std::string(head)) + length_note(text);
}

// Unlike str_repr, this puts single quotes around the text as it is, with no escaping of quotes or
// control characters inside.
std::string text_in_quotes_for_message(std::string_view text) {
  const std::size_t cut = message_cut(text, MESSAGE_QUOTE_MAX_CHARS);
  std::string out = "'" + std::string(text.substr(0, cut)) + "'";
  return cut == text.size() ? out : out + length_note(text);
}

// ---------------------------------------------------------------------------------------------
// Values

namespace {

// The lists, dicts and sets whose repr is being written on this thread, innermost last: one met
// again inside itself prints as [...], {...} or set(...) instead of recursing without end.
thread_local std::vector<const Payload*> t_repr_active;

bool repr_within(std::string& out, const Value& v, std::size_t limit);

// Separators are not checked by themselves; the check after the next element counts them too.
// Returning false leaves out partly written, and each caller passes the failure straight up.
bool items_repr_within(std::string& out, const std::vector<Value>& items, std::size_t limit) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    if (!repr_within(out, items[i], limit)) return false;
  }
  return true;
}

void append_decimal(std::string& out, const mpz_class& n) { out += n.get_str(10); }

// Appends repr(v) to out; false, with out left part written, as soon as out would grow beyond
// `limit` bytes. Containers are checked after each element and a text before its repr is
// written, so out never grows much past the limit, whatever a container repeats.
bool repr_within(std::string& out, const Value& v, std::size_t limit) {
  switch (v.kind()) {
    case ValueKind::None: out += "None"; return out.size() <= limit;
    case ValueKind::Bool: out += v.as_bool() ? "True" : "False"; return out.size() <= limit;
    case ValueKind::SmallInt: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
      out.append(buf, r.ptr);
      return out.size() <= limit;
    }
    case ValueKind::BigInt: {
      auto t = bigint_to_text(value_bigint(v));
      if (t.ok()) {
        out += t.value();
      } else {
        // A number whose decimal conversion is refused is described by its bit length, because
        // this function's false means only that the limit was passed.
        out += "<int of " + std::to_string(mpz_bit_length(value_bigint(v))) + " bits>";
      }
      return out.size() <= limit;
    }
    case ValueKind::Float: float_repr_into(out, v.as_float()); return out.size() <= limit;
    case ValueKind::Complex: complex_repr_into(out, v.complex_re(), v.complex_im()); return out.size() <= limit;
    case ValueKind::Fraction: {
      const Rational& q = value_fraction(v);
      out += "Fraction(";
      append_decimal(out, q.get_num());
      out += ", ";
      append_decimal(out, q.get_den());
      out += ")";
      return out.size() <= limit;
    }
    case ValueKind::Str:
      // The subtraction is clamped so that it cannot wrap when out is already past the limit. With
      // limit 100 and 98 bytes written, 2 remain, and a 3-byte text is refused before any copying.
      // A repr is never shorter than its text, so this refuses nothing that would have fitted.
      if (v.str().size() > limit - std::min(limit, out.size())) return false;
      str_repr_into(out, v.str());
      return out.size() <= limit;
    case ValueKind::List: {
      VisitGuard guard(t_repr_active, v.payload());
      // A list whose only item is itself prints as [[...]]: the outer call writes the brackets,
      // the inner one finds the list already active.
      if (guard.again) {
        out += "[...]";
        return out.size() <= limit;
      }
      ReadBorrow b(v.list());
      out.push_back('[');
      if (!items_repr_within(out, v.list().items, limit)) return false;
      out.push_back(']');
      return out.size() <= limit;
    }
    // Tuples have no guard of their own; a cycle that passes through a list, dict or set inside
    // one ends at that container's guard.
    case ValueKind::Tuple: {
      const auto& items = v.tuple().items;
      out.push_back('(');
      if (!items_repr_within(out, items, limit)) return false;
      // The comma tells a one-item tuple, (1,), from a parenthesized value.
      if (items.size() == 1) out.push_back(',');
      out.push_back(')');
      return out.size() <= limit;
    }
    case ValueKind::Dict: {
      VisitGuard guard(t_repr_active, v.payload());
      if (guard.again) {
        out += "{...}";
        return out.size() <= limit;
      }
      ReadBorrow b(v.dict());
      out.push_back('{');
      const auto& items = v.dict().items;
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        if (!repr_within(out, items[i].first, limit)) return false;
        out += ": ";
        if (!repr_within(out, items[i].second, limit)) return false;
      }
      out.push_back('}');
      return out.size() <= limit;
    }
    case ValueKind::Set: {
      VisitGuard guard(t_repr_active, v.payload());
      if (guard.again) {
        out += "set(...)";
        return out.size() <= limit;
      }
      ReadBorrow b(v.set());
      // Empty braces would read as an empty dict, so the empty set has its own spelling.
      if (v.set().items.empty()) {
        out += "set()";
        return out.size() <= limit;
      }
      out.push_back('{');
      if (!items_repr_within(out, v.set().items, limit)) return false;
      out.push_back('}');
      return out.size() <= limit;
    }
    case ValueKind::Function: out += "<function>"; return out.size() <= limit;
    case ValueKind::Pattern:
      out += "re.compile(";
      str_repr_into(out, pattern_source_text(v));
      out += ")";
      return out.size() <= limit;
    case ValueKind::Match: {
      MatchSpan s = match_span0(v);
      out += "<re.Match object; span=(" + std::to_string(s.start) + ", " + std::to_string(s.end) + "), match=";
      str_repr_into(out, s.text);
      out += ">";
      return out.size() <= limit;
    }
    case ValueKind::Expr:
    case ValueKind::Poly: out += sym_repr(v); return out.size() <= limit;
    case ValueKind::Mpf:
      out += "mpf('";
      // The value goes through a double, so precision beyond a double's does not show in the text.
      float_repr_into(out, mpf_to_f64(value_mpf(v)));
      out += "')";
      return out.size() <= limit;
  }
  return out.size() <= limit;
}

}  // namespace

// No size can exceed SIZE_MAX, so the result is always true and can be ignored.
void value_repr_into(std::string& out, const Value& v) { repr_within(out, v, SIZE_MAX); }

PyRes<std::string> value_repr_checked(const Value& v) {
  std::string s;
  // The partly written text is dropped on failure; callers get either the complete repr or the
  // error.
  if (!repr_within(s, v, SEQ_MAX_BYTES)) return memory_error();
  return s;
}

std::string value_repr(const Value& v) {
  std::string s;
  value_repr_into(s, v);
  return s;
}

// Differs from repr only for an outermost string, returned without quotes, and a fraction, written
// as 3/4 or just 3 when the denominator is 1. Inside a container both keep their repr form, since
// the container goes to value_repr.
std::string value_to_str(const Value& v) {
  if (v.is(ValueKind::Str)) return v.str_string();
  if (v.is(ValueKind::Fraction)) {
    const Rational& q = value_fraction(v);
    std::string s = q.get_num().get_str(10);
    if (q.get_den() != 1) {
      s.push_back('/');
      s += q.get_den().get_str(10);
    }
    return s;
  }
  return value_repr(v);
}

PyRes<std::string> value_to_str_checked(const Value& v) {
  // These two kinds skip the size limit; the other kinds have the same text as their repr and
  // share its check.
  if (v.is(ValueKind::Str) || v.is(ValueKind::Fraction)) return value_to_str(v);
  return value_repr_checked(v);
}

// Returns one repr per value, in order, without joining them; no size limit applies.
std::vector<std::string> repr_join(std::span<const Value> values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const Value& v : values) out.push_back(value_repr(v));
  return out;
}
