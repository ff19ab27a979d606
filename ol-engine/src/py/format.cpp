/*
 * Renders runtime values as text under a format spec. builtin_format chooses by kind: integers try
 * format_int first and fall back to format_float when it refuses the spec, and fractions try an
 * exact decimal rendering before they too become doubles. format_float lets plain_float produce
 * the number and, when the spec has a width, an alignment or a space sign, pads the result with
 * format_pad. Integers and floats share the parsed FormatSpec and the padding, but plain_float
 * reads spec text by itself and tolerates forms that the parser rejects.
 */
#include "py/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <vector>

#include "num.h"
#include "py/repr.h"
#include "text.h"

namespace {

bool is_align(char32_t c) { return c == U'<' || c == U'=' || c == U'>' || c == U'^'; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

PyErr precision_too_big() { return value_error("precision too big"); }

// Reads the run of ASCII digits at s[i] as an unsigned 64-bit number; false on overflow.
template <class Seq>
bool read_u64(const Seq& s, std::size_t& i, std::uint64_t& out) {
  // Finding no digit also succeeds, with out = 0 and i unmoved, so a caller that needs a digit
  // must look for one itself, as parse_chars does after the point.
  std::uint64_t v = 0;
  for (; i < s.size() && is_digit(static_cast<char32_t>(s[i])); ++i) {
    std::uint64_t d = static_cast<std::uint64_t>(s[i]) - '0';
    // v * 10 + d fits exactly when this test is false: with v = 1844674407370955161, d = 5 is the
    // last digit accepted.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// Every field is optional but their order is fixed, so a single index moves forward and never
// backs up. For ">8,.2f" it reads alignment ">", width 8, grouping ",", precision 2 and type "f".
std::optional<FormatSpec> parse_chars(std::span<const char32_t> s) {
  FormatSpec f;
  std::size_t i = 0, n = s.size();
  // The second character is tested first so that an alignment character can itself be the fill:
  // "<>5" means fill "<", align right, width 5.
  if (n >= 2 && is_align(s[1])) {
    f.fill = s[0];
    f.align = s[1];
    i = 2;
  } else if (n >= 1 && is_align(s[0])) {
    f.align = s[0];
    i = 1;
  }
  if (i < n && (s[i] == U' ' || s[i] == U'+' || s[i] == U'-')) f.sign = s[i++];
  if (i < n && s[i] == U'z') ++i;
  if (i < n && s[i] == U'#') f.alternate = true, ++i;
  if (i < n && s[i] == U'0') f.zero = true, ++i;
  // A missing width reads as 0, which means no padding. The upper bound also limits how much fill
  // format_pad can be asked to write.
  if (!read_u64(s, i, f.width) || f.width > FORMAT_WIDTH_MAX) return std::nullopt;
  if (i < n && (s[i] == U',' || s[i] == U'_')) f.grouping = s[i++];
  if (i < n && s[i] == U'.') {
    ++i;
    if (i >= n || !is_digit(s[i])) return std::nullopt;
    std::uint64_t p = 0;
    if (!read_u64(s, i, p)) return std::nullopt;
    f.precision = p;
  }
  // At most one character may remain, and it is the type. i never passes n, so the unsigned
  // subtraction cannot wrap.
  if (n - i > 1) return std::nullopt;
  if (n - i == 1) f.type = s[i];
  // A written alignment wins over the zero flag: "<05" pads on the right with spaces.
  if (f.zero && !f.align) {
    f.fill = U'0';
    f.align = U'=';
  }
  return f;
}

// ---------------------------------------------------------------------------------------------
// Integers

// A magnitude as an unsigned 64-bit number or an arbitrary-size one, behind the same few
// operations.
struct SmallMag {
  std::uint64_t m;
  std::optional<char32_t> as_char() const {
    // Surrogates (D800 to DFFF) are not characters that UTF-8 can encode, so they are refused like
    // numbers past 10FFFF.
    if (m >= 0x110000 || (m >= 0xD800 && m <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(m);
  }
  PyRes<std::string> digits(int base) const {
    // Base 2 is the longest case, with 64 digits for a full 64-bit number, so the buffer always
    // suffices.
    char buf[72];
    auto r = std::to_chars(buf, buf + sizeof buf, m, base);
    return std::string(buf, r.ptr);
  }
};

struct BigMag {
  // A reference, not a copy: the number must outlive this wrapper, as the argument of format_int
  // does.
  const mpz_class& m;
  std::optional<char32_t> as_char() const {
    // mpz_get_ui keeps only the low bits, so without this test 2^64 + 65 would come out as "A".
    if (!mpz_fits_ulong_p(m.get_mpz_t())) return std::nullopt;
    return SmallMag{mpz_get_ui(m.get_mpz_t())}.as_char();
  }
  // Decimal digits are refused beyond 4300 of them (decided by bit length before converting).
  PyRes<std::string> digits(int base) const {
    if (base == 10) return bigint_to_text(m);
    return m.get_str(base);
  }
};

IntFormat int_text(std::string t) { return IntFormat{IntFormat::Outcome::Text, std::move(t)}; }
IntFormat int_error(std::string t) { return IntFormat{IntFormat::Outcome::Error, std::move(t)}; }

// Inserts `sep` between groups of `group` digits counted from the right.
std::string group_digits(std::string_view digits, char sep, std::size_t group) {
  std::string out;
  out.reserve(digits.size() + digits.size() / group);
  // lead is the size of the leftmost group: 7 digits in threes give 1, hence 1,234,567. When the
  // digits divide evenly it must become a full group, or a separator would be written before the
  // first digit.
  std::size_t lead = digits.size() % group;
  if (lead == 0) lead = group;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i == lead || (i > lead && (i - lead) % group == 0)) out.push_back(sep);
    out.push_back(digits[i]);
  }
  return out;
}

// Returning an empty IntFormat means Refused. Both an invalid spec and a type with no integer
// form, such as "f" or "%", end that way, and builtin_format then renders the number as a float.
template <class Mag>
IntFormat format_int_impl(bool negative, const Mag& mag, std::string_view spec_text) {
  auto parsed = parse_format_spec(spec_text);
  if (!parsed) return {};
  const FormatSpec& spec = *parsed;
  int base = 10;
  bool upper = false;
  char32_t t = spec.type.value_or(U'd');
  switch (t) {
    case U'd':
    case U'n': base = 10; break;
    case U'b': base = 2; break;
    case U'o': base = 8; break;
    case U'x': base = 16; break;
    case U'X': base = 16, upper = true; break;
    // Returns before the precision and grouping checks, so neither affects a character. It is
    // aligned left by default, like text, where numbers go right.
    case U'c': {
      std::optional<char32_t> c = negative ? std::nullopt : mag.as_char();
      if (!c) return int_error("%c arg not in range(0x110000)");
      std::string body;
      append_utf8(body, *c);
      return int_text(format_pad(spec, "", "", body, U'<'));
    }
    default: return {};
  }
  // This must follow the type switch: ".2f" has already been refused there and goes on to the
  // float renderer, while ".2d" is a real error.
  if (spec.precision) return int_error("Precision not allowed in integer format specifier");
  if (spec.grouping == U',' && base != 10) {
    std::string m = "Cannot specify ',' with '";
    append_utf8(m, t);
    m += "'.";
    return int_error(std::move(m));
  }
  PyRes<std::string> text = mag.digits(base);
  if (!text.ok()) return int_error(std::move(text.error().message));
  std::string digits = std::move(text).value();
  if (upper) {
    for (char& c : digits) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  // Grouping comes before padding, so fill zeros get no separators: 1234 under "010," gives
  // 000001,234. Bases other than ten group by four: 65536 under "_x" gives 1_0000.
  if (spec.grouping) digits = group_digits(digits, static_cast<char>(*spec.grouping), base == 10 ? 3 : 4);
  std::string_view sign = negative ? "-" : spec.sign == U' ' ? " " : spec.sign == U'+' ? "+" : "";
  std::string_view prefix;
  // The prefix stays apart from the digits so that "=" alignment can put the fill between them:
  // 255 under "#06x" gives 0x00ff.
  if (spec.alternate && spec.type) {
    switch (*spec.type) {
      case U'b': prefix = "0b"; break;
      case U'o': prefix = "0o"; break;
      case U'x': prefix = "0x"; break;
      case U'X': prefix = "0X"; break;
      default: break;
    }
  }
  return int_text(format_pad(spec, sign, prefix, digits, U'>'));
}

// ---------------------------------------------------------------------------------------------
// Floats

// x in exponent notation with p digits after the point, exactly rounded; "e", the exponent's
// sign and at least two exponent digits.
std::string exponent_text(double x, std::uint64_t p) {
  // x must be finite and p at most FORMAT_PRECISION_MAX, which the caller checks. Sign, first
  // digit, point and an exponent such as e-308 take at most 8 characters besides the p digits, so
  // both buffers below are large enough.
  int prec = static_cast<int>(p);
  if (p <= 40) {
    char buf[80];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, prec);
    return std::string(buf, r.ptr);
  }
  std::string buf(p + 16, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific, prec);
  buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
  return buf;
}

// The rendering that reads the spec text itself (no width, alignment or space sign).
PyRes<std::string> plain_float(double x, std::string_view s) {
  bool plus = false, grouping = false;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '+') plus = true, ++i;
  if (i < s.size() && s[i] == ',') grouping = true, ++i;
  // Everything from the first letter or "%" onward is the type: "+,.2f" splits into plus,
  // grouping, ".2" and "f".
  std::size_t cut = i;
  while (cut < s.size() && !is_ascii_letter(s[cut]) && s[cut] != '%') ++cut;
  std::string_view prec_part = s.substr(i, cut - i), type_part = s.substr(cut);

  std::optional<std::uint64_t> precision;
  // Accepts ".N" and ".+N". Anything else, even a number past 64 bits, leaves precision unset, so
  // the type's default applies instead of an error.
  if (prec_part.size() >= 2 && prec_part[0] == '.') {
    std::size_t j = prec_part[1] == '+' ? 2 : 1;
    std::uint64_t p = 0;
    if (j < prec_part.size() && read_u64(prec_part, j, p) && j == prec_part.size()) precision = p;
  }

  std::string out;
  if (type_part.empty()) {
    std::uint64_t p = precision.value_or(12);
    if (p > FORMAT_PRECISION_MAX + 1) return precision_too_big();
    format_sig_into(out, x, p);
    if (grouping) out = group_thousands(out);
  } else if (type_part.size() == 1) {
    std::uint64_t p = precision.value_or(6);
    switch (type_part[0]) {
      case '%': {
        PY_TRY(t, format_fixed(100.0 * x, p, grouping));
        out = std::move(t);
        out.push_back('%');
        break;
      }
      case 'e':
      case 'E':
        // Infinities and NaN skip the precision check, so they render even under a precision that
        // a finite number would be refused. format_fixed keeps the same order.
        if (!std::isfinite(x)) {
          format_sig_into(out, x, 6);
        } else {
          if (p > FORMAT_PRECISION_MAX) return precision_too_big();
          out = exponent_text(x, p);
        }
        break;
      case 'f':
      case 'F': {
        PY_TRY(t, format_fixed(x, p, grouping));
        out = std::move(t);
        break;
      }
      case 'g':
      case 'G':
        if (p > FORMAT_PRECISION_MAX + 1) return precision_too_big();
        format_sig_into(out, x, p);
        if (grouping) out = group_thousands(out);
        break;
      // An unknown type drops precision and grouping and keeps only the plus sign.
      default: float_repr_into(out, x); break;
    }
  } else {
    float_repr_into(out, x);
  }
  // Added last because group_thousands does not step over a leading "+". The test looks at the
  // text, not at x, so -0.0 keeps its minus and NaN gets a plus.
  if (plus && (out.empty() || out[0] != '-')) out.insert(out.begin(), '+');
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<FormatSpec> parse_format_spec(std::string_view spec) {
  // Specs are short and almost always ASCII: read those without a heap buffer.
  std::array<char32_t, 64> small;
  if (spec.size() <= small.size()) {
    bool ascii = true;
    for (std::size_t i = 0; i < spec.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(spec[i]);
      if (b >= 0x80) {
        ascii = false;
        break;
      }
      small[i] = b;
    }
    // Only the first spec.size() entries of small have been written, so the span must end there.
    if (ascii) return parse_chars(std::span<const char32_t>(small.data(), spec.size()));
  }
  // Decoding makes a multi-byte fill count as one character, which the alignment test at the
  // second position depends on.
  std::vector<char32_t> chars = str_to_chars(spec);
  return parse_chars(chars);
}

std::string format_pad(const FormatSpec& spec, std::string_view sign, std::string_view prefix, std::string_view body,
                       char32_t default_align) {
  // Width is measured in characters, so the body is counted as UTF-8 rather than in bytes. The
  // sign is at most one character and the prefix is ASCII.
  std::uint64_t len = utf8_char_count(body) + (sign.empty() ? 0 : 1) + prefix.size();
  std::string out;
  // Text wider than the field is never cut. Returning here also keeps the subtraction below from
  // wrapping.
  if (len >= spec.width) {
    out.reserve(sign.size() + prefix.size() + body.size());
    out.append(sign).append(prefix).append(body);
    return out;
  }
  std::uint64_t pad = spec.width - len;
  std::string fill;
  append_utf8(fill, spec.fill);
  auto put_fill = [&](std::uint64_t k) {
    for (std::uint64_t i = 0; i < k; ++i) out += fill;
  };
  out.reserve(sign.size() + prefix.size() + body.size() + pad * fill.size());
  switch (spec.align.value_or(default_align)) {
    case U'<':
      out.append(sign).append(prefix).append(body);
      put_fill(pad);
      break;
    case U'=':
      out.append(sign).append(prefix);
      put_fill(pad);
      out.append(body);
      break;
    case U'^':
      put_fill(pad / 2);
      out.append(sign).append(prefix).append(body);
      // An odd amount of padding puts the extra fill on the right: 5 splits into 2 and 3.
      put_fill(pad - pad / 2);
      break;
    default:
      put_fill(pad);
      out.append(sign).append(prefix).append(body);
      break;
  }
  return out;
}

std::string group_thousands(std::string_view text) {
  std::size_t i = 0;
  if (!text.empty() && text[0] == '-') i = 1;
  std::size_t j = i;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
  std::string out(text.substr(0, i));
  // Text without leading digits, such as "inf", has j == i and passes through unchanged; in
  // -1234567.891 only the integer part is grouped.
  if (j > i) out += group_digits(text.substr(i, j - i), ',', 3);
  out.append(text.substr(j));
  return out;
}

// The magnitude must not be negative, since the sign travels separately and BigMag would print a
// second one.
IntFormat format_int(bool negative, const mpz_class& magnitude, std::string_view spec) {
  return format_int_impl(negative, BigMag{magnitude}, spec);
}

IntFormat format_int(bool negative, std::uint64_t magnitude, std::string_view spec) {
  return format_int_impl(negative, SmallMag{magnitude}, spec);
}

PyRes<std::string> format_fixed(double x, std::uint64_t p, bool grouping) {
  if (!std::isfinite(x)) return format_sig(x, 6);
  if (p > FORMAT_PRECISION_MAX) return precision_too_big();
  int prec = static_cast<int>(p);
  std::string out;
  if (p <= 40) {
    // The largest double has 309 digits before the point; with a sign, the point and 40 decimals
    // that makes 351. The larger branch leaves the same kind of margin, p + 330.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, prec);
    out.assign(buf, r.ptr);
  } else {
    out.resize(p + 330);
    auto r = std::to_chars(out.data(), out.data() + out.size(), x, std::chars_format::fixed, prec);
    out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  }
  if (grouping) out = group_thousands(out);
  return out;
}

PyRes<std::string> format_float(double x, std::string_view spec) {
  if (spec.empty()) return float_repr(x);
  auto parsed = parse_format_spec(spec);
  // plain_float cannot read width, alignment or a space sign, so the rest is rebuilt as a shorter
  // spec and the result padded: "+10.2f" becomes "+.2f", and 3.14159 gives +3.14 behind five
  // spaces. Other specs, including invalid ones like ".+2f", go to plain_float as written.
  if (parsed && (parsed->width != 0 || parsed->align || parsed->sign == U' ')) {
    const FormatSpec& f = *parsed;
    std::string reduced;
    if (f.sign == U'+') reduced.push_back('+');
    if (f.grouping) append_utf8(reduced, *f.grouping);
    if (f.precision) {
      reduced.push_back('.');
      reduced += std::to_string(*f.precision);
    }
    if (f.type) append_utf8(reduced, *f.type);
    std::string text;
    // An empty spec would make plain_float round to 12 significant digits; a spec that only pads
    // keeps the full repr.
    if (reduced.empty()) {
      text = float_repr(x);
    } else {
      PY_TRY(t, plain_float(x, reduced));
      text = std::move(t);
    }
    // The sign is split off so that zero fill lands after it: -3.5 under "08.2f" gives -0003.50.
    // Both views point into text, which must stay unchanged until format_pad returns.
    std::string_view body = text, sign;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
      sign = body.substr(0, 1);
      body.remove_prefix(1);
    } else if (f.sign == U' ') {
      sign = " ";
    }
    return format_pad(f, sign, "", body, U'>');
  }
  return plain_float(x, spec);
}

std::optional<std::string> format_fraction_fixed(const Rational& q, std::string_view spec) {
  if (spec.size() < 3 || spec[0] != '.' || spec.back() != 'f') return std::nullopt;
  std::string_view digits = spec.substr(1, spec.size() - 2);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  // Sixteen digits at most keep n far below the 64-bit limit, so the loop needs no overflow test.
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Beyond the fixed-point precision limit the float renderer refuses the spec.
  if (n > FORMAT_PRECISION_MAX) return std::nullopt;

  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(n));
  mpz_class num = q.get_num() * scale;
  const mpz_class& den = q.get_den();
  mpz_class t, r;
  mpz_fdiv_qr(t.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());  // y = t + r/den, 0 <= r < den
  // Taken before rounding, so a negative value that rounds to zero keeps its sign: -1/1000 under
  // ".2f" gives -0.00.
  bool negative = sgn(t) < 0;
  mpz_class twice = r * 2;
  int c = cmp(twice, den);
  // Floor division leaves r non-negative, so one rule rounds both signs. For -1/8 under ".2f",
  // -100/8 gives t = -13 and r = 4, a tie; t is odd, so it becomes -12 and the text is -0.12.
  if (c > 0 || (c == 0 && mpz_odd_p(t.get_mpz_t()))) t += 1;
  mpz_class mag = abs(t);
  std::string d = mag.get_str(10);
  // Guarantees a digit before the point: 1/20 under ".2f" gives "5", padded to "005" and written
  // 0.05.
  if (d.size() < n + 1) d.insert(0, n + 1 - d.size(), '0');
  std::string out;
  if (negative) out.push_back('-');
  if (n == 0) {
    out += d;
  } else {
    out.append(d, 0, d.size() - n);
    out.push_back('.');
    out.append(d, d.size() - n, n);
  }
  return out;
}

PyResult builtin_format(const Value& v, std::string_view spec) {
  // nullopt stands for Refused and tells the caller to go on to the float renderer.
  auto text_or_error = [](IntFormat r) -> std::optional<PyResult> {
    if (r.outcome == IntFormat::Outcome::Text) return PyResult(value_new_str_owned(std::move(r.text)));
    if (r.outcome == IntFormat::Outcome::Error) return PyResult(value_error(std::move(r.text)));
    return std::nullopt;
  };
  auto from_float = [](PyRes<std::string> r) -> PyResult {
    if (!r.ok()) return std::move(r).error();
    return value_new_str_owned(std::move(r).value());
  };
  switch (v.kind()) {
    case ValueKind::Bool:
      if (spec.empty()) return value_new_str(v.as_bool() ? "True" : "False");
      // With a spec a Bool is formatted as the integer 0 or 1, so True under "d" gives 1.
      [[fallthrough]];
    case ValueKind::SmallInt: {
      std::int64_t i = v.as_int();
      if (spec.empty()) return value_new_str_owned(int_to_text(i));
      // Negating in unsigned arithmetic gives the right magnitude even for the smallest 64-bit
      // integer, whose signed negation would overflow.
      std::uint64_t mag = i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
      if (auto r = text_or_error(format_int(i < 0, mag, spec))) return std::move(*r);
      return from_float(format_float(static_cast<double>(i), spec));
    }
    case ValueKind::BigInt: {
      const mpz_class& n = value_bigint(v);
      // Plain decimal specs skip the parser, and a failed conversion to digits is returned as it
      // is.
      if (spec.empty() || spec == "d" || spec == "," || spec == ",d") {
        PY_TRY(text, bigint_to_text(n));
        if (spec.size() >= 1 && spec[0] == ',') text = group_thousands(text);
        return value_new_str_owned(std::move(text));
      }
      mpz_class mag = abs(n);
      if (auto r = text_or_error(format_int(sgn(n) < 0, mag, spec))) return std::move(*r);
      double x = mpz_to_f64(n);
      if (std::isinf(x)) return overflow_error();
      return from_float(format_float(x, spec));
    }
    case ValueKind::Float:
      if (spec.empty()) return value_new_str_owned(float_repr(v.as_float()));
      return from_float(format_float(v.as_float(), spec));
    case ValueKind::Complex: {
      if (spec.empty()) return value_new_str_owned(value_to_str(v));
      PY_TRY(re, format_float(v.complex_re(), spec));
      PY_TRY(im, format_float(v.complex_im(), spec));
      std::string out = std::move(re);
      if (im.empty() || im[0] != '-') out.push_back('+');
      out += im;
      out.push_back('j');
      return value_new_str_owned(std::move(out));
    }
    case ValueKind::Fraction: {
      if (spec.empty()) return value_new_str_owned(value_to_str(v));
      const Rational& q = value_fraction(v);
      // The exact route comes first because converting to a double could already round the value
      // before its decimals are chosen.
      if (auto t = format_fraction_fixed(q, spec)) return value_new_str_owned(std::move(*t));
      return from_float(format_float(rational_to_f64(q), spec));
    }
    case ValueKind::Str:
      if (spec.empty()) return v;
      break;
    default:
      if (spec.empty()) {
        PY_TRY(text, value_to_str_checked(v));
        return value_new_str_owned(std::move(text));
      }
      break;
  }
  std::string m = "format spec ";
  m.append(spec);
  m += " for this value";
  return unsupported_error(std::move(m));
}
