/*
 * Turns a unit expression such as "kg*m^2/s^2" into exponents of the base dimensions, a factor and
 * an offset. units_parse rewrites typographic characters to plain ones, tokenise splits the text,
 * and two mutually recursive functions consume the tokens: units_parse_product handles * and /,
 * units_parse_factor a single operand with its power. A name is looked up in a fixed table, then
 * among the special names, then as a prefix plus a table row. Exponents are exact reduced
 * fractions, factors are doubles. The first failure stops the parse and supplies the error
 * message.
 */
#include "units.h"

#include <unicode/uchar.h>

#include <cmath>
#include <span>
#include <vector>

#include "text.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Text helpers over code points.

std::u32string_view view(const std::vector<char32_t>& cps) { return {cps.data(), cps.size()}; }

std::string to_utf8(std::u32string_view s) { return chars_to_string(std::span<const char32_t>(s.data(), s.size())); }

bool is_space(char32_t c) { return is_unicode_white_space(c); }

std::u32string_view trim_space(std::u32string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Unicode Alphabetic or Numeric (general categories Nd, Nl, No).
bool is_alnum(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || is_ascii_digit(c);
  UChar32 u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  int8_t t = u_charType(u);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// Digits are not name characters, so "m2" is rejected by tokenise instead of being read as a
// power.
bool is_name_char(char32_t c) {
  return is_ascii_letter(c) || c == U'\u00B0' || c == U'\u00B5' || c == U'\u03BC' || c == U'\u03A9';
}

// ---------------------------------------------------------------------------------------------
// Rationals in signed 64-bit parts; intermediate results are formed in 128 bits and reduced
// before they are narrowed, so a result that cannot be held is reported instead of wrapped.

using i128 = __int128;

i128 gcd128(i128 a, i128 b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    i128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Brings a fraction to its one normal form: positive denominator, lowest terms, zero as 0/1. So
// 2/-4 becomes -1/2. Gives nothing for a zero denominator or when the reduced parts do not fit in
// 64 bits.
std::optional<DimExponent> make_exponent(i128 n, i128 d) {
  if (d == 0) return std::nullopt;
  if (d < 0) n = -n, d = -d;
  if (n == 0) return DimExponent{0, 1};
  i128 g = gcd128(n, d);
  n /= g;
  d /= g;
  if (n < INT64_MIN || n > INT64_MAX || d > INT64_MAX) return std::nullopt;
  return DimExponent{static_cast<std::int64_t>(n), static_cast<std::int64_t>(d)};
}

// Adds or subtracts slot by slot over the product of both denominators: 1/2 + 1/3 forms 3 + 2 over
// 6, giving 5/6. Products of two 64-bit parts fit in 128 bits, and one slot that cannot be held
// fails the whole result.
std::optional<DimExponents> combine(const DimExponents& a, const DimExponents& b, bool subtract) {
  DimExponents out;
  for (int i = 0; i < kDimSlots; ++i) {
    i128 right = static_cast<i128>(b[i].num) * a[i].den;
    i128 left = static_cast<i128>(a[i].num) * b[i].den;
    auto r = make_exponent(subtract ? left - right : left + right, static_cast<i128>(a[i].den) * b[i].den);
    if (!r) return std::nullopt;
    out[i] = *r;
  }
  return out;
}

// Reads an optional single sign and one or more ASCII digits, nothing else.
std::optional<std::int64_t> read_i64(std::u32string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  i128 acc = 0;
  for (char32_t c : s) {
    if (!is_ascii_digit(c)) return std::nullopt;
    acc = acc * 10 + (c - '0');
    // One more than INT64_MAX is let through so that "-9223372036854775808" can be read; without a
    // minus sign the check after the negation rejects it. Stopping here also keeps acc from
    // overflowing on long digit strings.
    if (acc > static_cast<i128>(INT64_MAX) + 1) return std::nullopt;
  }
  if (neg) acc = -acc;
  if (acc > INT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>(acc);
}

std::optional<DimExponent> parse_exponent_points(std::u32string_view text) {
  text = trim_space(text);
  if (auto slash = text.find(U'/'); slash != std::u32string_view::npos) {
    auto n = read_i64(trim_space(text.substr(0, slash)));
    auto d = read_i64(trim_space(text.substr(slash + 1)));
    if (!n || !d || *d == 0) return std::nullopt;
    return make_exponent(*n, *d);
  }
  if (auto dot = text.find(U'.'); dot != std::u32string_view::npos) {
    std::u32string_view int_part = text.substr(0, dot);
    while (!int_part.empty() && (int_part.front() == '+' || int_part.front() == '-')) int_part.remove_prefix(1);
    std::u32string_view frac = text.substr(dot + 1);
    bool negative = text.front() == '-';
    std::u32string joined(int_part);
    joined += frac;
    // The digits on both sides of the point are read as one integer over a power of ten: "-1.25"
    // gives 125 over 100, and with the sign applied afterwards -5/4.
    auto v = read_i64(joined);
    if (!v || frac.size() > 18) return std::nullopt;
    i128 den = 1;
    for (std::size_t i = 0; i < frac.size(); ++i) den *= 10;
    i128 num = *v;
    return make_exponent(negative ? -num : num, den);
  }
  auto v = read_i64(text);
  if (!v) return std::nullopt;
  return DimExponent{*v, 1};
}

// ---------------------------------------------------------------------------------------------
// The symbol table. Exponents in the slot order kg, m, s, A, K, mol, cd, rad.

struct SymbolRow {
  std::u32string_view name;
  // What one of this unit amounts to in the base units of its exponents, so 3600 for "h" and, with
  // mass in kg, 0.001 for "g".
  double factor;
  std::array<std::int8_t, kDimSlots> exps;
  bool prefixable;
};

// Names are matched whole, so the order of the rows does not affect a lookup as long as each name
// appears once. "kg" has its own row and takes no prefix, while "g" does.
constexpr SymbolRow kSymbols[] = {
    {U"%", 0.01, {0, 0, 0, 0, 0, 0, 0, 0}, false},
    {U"A", 1, {0, 0, 0, 1, 0, 0, 0, 0}, true},
    {U"C", 1, {0, 0, 1, 1, 0, 0, 0, 0}, true},
    {U"F", 1, {-1, -2, 4, 2, 0, 0, 0, 0}, true},
    {U"H", 1, {1, 2, -2, -2, 0, 0, 0, 0}, true},
    {U"J", 1, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {U"K", 1, {0, 0, 0, 0, 1, 0, 0, 0}, true},
    {U"L", 0.001, {0, 3, 0, 0, 0, 0, 0, 0}, true},
    {U"N", 1, {1, 1, -2, 0, 0, 0, 0, 0}, true},
    {U"S", 1, {-1, -2, 3, 2, 0, 0, 0, 0}, true},
    {U"T", 1, {1, 0, -2, -1, 0, 0, 0, 0}, true},
    {U"V", 1, {1, 2, -3, -1, 0, 0, 0, 0}, true},
    {U"W", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {U"g", 0.001, {1, 0, 0, 0, 0, 0, 0, 0}, true},
    {U"h", 3600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {U"m", 1, {0, 1, 0, 0, 0, 0, 0, 0}, true},
    {U"s", 1, {0, 0, 1, 0, 0, 0, 0, 0}, true},
    {U"t", 1000, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    // The ampere-hour, its thousandth and the hectopascal are whole symbols: "Ah" takes no prefix
    // and there is no hecto prefix.
    {U"Ah", 3600, {0, 0, 1, 1, 0, 0, 0, 0}, false},
    {U"Hz", 1, {0, 0, -1, 0, 0, 0, 0, 0}, true},
    {U"Nm", 1, {1, 2, -2, 0, 0, 0, 0, 0}, false},
    {U"Pa", 1, {1, -1, -2, 0, 0, 0, 0, 0}, true},
    {U"VA", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {U"Wb", 1, {1, 2, -2, -1, 0, 0, 0, 0}, true},
    {U"Wh", 3600, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {U"cd", 1, {0, 0, 0, 0, 0, 0, 1, 0}, false},
    {U"eV", 1.602176634e-19, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {U"ft", 0.3048, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {U"hp", 745.6998715822702, {1, 2, -3, 0, 0, 0, 0, 0}, false},
    {U"hr", 3600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {U"kg", 1, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    {U"mi", 1609.344, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {U"yd", 0.9144, {0, 1, 0, 0, 0, 0, 0, 0}, false},
    {U"yr", 31557600, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {U"\u03A9", 1, {1, 2, -3, -2, 0, 0, 0, 0}, true},
    {U"Cal", 4184, {1, 2, -2, 0, 0, 0, 0, 0}, false},
    {U"VAr", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {U"atm", 101325, {1, -1, -2, 0, 0, 0, 0, 0}, false},
    {U"bar", 100000, {1, -1, -2, 0, 0, 0, 0, 0}, true},
    {U"cal", 4.184, {1, 2, -2, 0, 0, 0, 0, 0}, true},
    {U"day", 86400, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {U"hPa", 100, {1, -1, -2, 0, 0, 0, 0, 0}, false},
    {U"mAh", 3.6, {0, 0, 1, 1, 0, 0, 0, 0}, false},
    {U"mho", 1, {-1, -2, 3, 2, 0, 0, 0, 0}, false},
    {U"min", 60, {0, 0, 1, 0, 0, 0, 0, 0}, false},
    {U"mol", 1, {0, 0, 0, 0, 0, 1, 0, 0}, true},
    {U"mph", 0.44704, {0, 1, -1, 0, 0, 0, 0, 0}, false},
    {U"ohm", 1, {1, 2, -3, -2, 0, 0, 0, 0}, true},
    {U"rad", 1, {0, 0, 0, 0, 0, 0, 0, 1}, true},
    {U"rpm", 0.10471975511965977, {0, 0, -1, 0, 0, 0, 0, 1}, false},
    {U"var", 1, {1, 2, -3, 0, 0, 0, 0, 0}, true},
    {U"mmHg", 133.322387415, {1, -1, -2, 0, 0, 0, 0, 0}, false},
};

// The comparison is case-sensitive: "Cal" and "cal" are different rows. The pointer refers to the
// static table, so it stays valid after the text behind name is gone.
const SymbolRow* find_symbol(std::u32string_view name) {
  for (const auto& row : kSymbols)
    if (row.name == name) return &row;
  return nullptr;
}

UnitDim dim_of_row(const SymbolRow& row, double factor) {
  UnitDim d;
  for (int i = 0; i < kDimSlots; ++i) d.exponents[i] = DimExponent{row.exps[i], 1};
  d.factor = factor;
  return d;
}

constexpr double kDegree = 0.017453292519943295;  // pi/180

// Names that are tried after the table and take no prefix: the prefix path searches kSymbols
// alone, so "mdeg" is an unknown unit.
std::optional<UnitDim> special_name(std::u32string_view name) {
  UnitDim d;
  if (name == U"\u00B0" || name == U"deg" || name == U"rev") {
    d.exponents[kDimRad] = DimExponent{1, 1};
    d.factor = name == U"rev" ? 6.283185307179586 : kDegree;
    return d;
  }
  if (name == U"degC" || name == U"\u00B0C") {
    d.exponents[kDimK] = DimExponent{1, 1};
    // 0 °C is 273.15 K. A nonzero offset is also what the parser tests to refuse powers, products
    // and quotients of this unit.
    d.offset = 273.15;
    return d;
  }
  return std::nullopt;
}

std::optional<double> prefix_factor(char32_t c) {
  switch (c) {
    case U'G': return 1e9;
    case U'M': return 1e6;
    case U'k': return 1000;
    case U'c': return 0.01;
    case U'm': return 0.001;
    case U'u':
    case U'\u00B5':
    case U'\u03BC': return 1e-6;
    case U'n': return 1e-9;
    case U'p': return 1e-12;
    case U'f': return 1e-15;
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// Tokens and the two parser levels.

enum class Tok : std::uint8_t { One, Open, Close, Star, Slash, Percent, Power, Name };

// The text is a view into the string given to tokenise, which must outlive the tokens.
struct Token {
  Tok kind;
  std::u32string_view text;  // "^..." for a power, the name for a name
};

std::optional<Tok> single_char_token(char32_t c) {
  switch (c) {
    case U'(': return Tok::Open;
    case U')': return Tok::Close;
    case U'*': return Tok::Star;
    case U'/': return Tok::Slash;
    case U'%': return Tok::Percent;
    default: return std::nullopt;
  }
}

// Appends the tokens of `s`; false when a character or form is not part of the unit grammar.
bool tokenise(std::u32string_view s, std::vector<Token>& out) {
  std::size_t i = 0, n = s.size();
  // Reads 0 past the end, so the lookaheads below need no bounds check of their own.
  auto at = [&](std::size_t k) -> char32_t { return k < n ? s[k] : 0; };
  // Returns the index after a run of digits; getting k back means there was none, which the
  // exponent code treats as an error.
  auto digits = [&](std::size_t k) {
    while (k < n && is_ascii_digit(s[k])) ++k;
    return k;
  };
  auto spaces = [&](std::size_t k) {
    while (k < n && is_space(s[k])) ++k;
    return k;
  };
  while (i < n) {
    char32_t c = s[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    std::size_t start = i;
    if (auto single = single_char_token(c)) {
      out.push_back({*single, s.substr(i, 1)});
      ++i;
      continue;
    }
    if (c == U'1') {
      // "1" stands alone: "1m", "1.5" and "10" are not units.
      char32_t next = at(i + 1);
      if (is_alnum(next) || next == U'.' || next == U'_') return false;
      out.push_back({Tok::One, s.substr(i, 1)});
      ++i;
      continue;
    }
    if (c == U'^') {
      std::size_t k = i + 1;
      // The parenthesised form takes spaces and a fraction, as in "^( -1 / 2 )", but no decimal
      // point; the bare form takes a decimal, as in "^0.5", but no spaces or fraction.
      if (at(k) == U'(') {
        k = spaces(k + 1);
        if (at(k) == U'-') ++k;
        std::size_t d = digits(k);
        if (d == k) return false;
        k = spaces(d);
        if (at(k) == U'/') {
          k = spaces(k + 1);
          d = digits(k);
          if (d == k) return false;
          k = spaces(d);
        }
        if (at(k) != U')') return false;
        ++k;
      } else {
        if (at(k) == U'-') ++k;
        std::size_t d = digits(k);
        if (d == k) return false;
        k = d;
        if (at(k) == U'.' && is_ascii_digit(at(k + 1))) k = digits(k + 1);
      }
      out.push_back({Tok::Power, s.substr(start, k - start)});
      i = k;
      continue;
    }
    if (is_name_char(c)) {
      while (i < n && is_name_char(s[i])) ++i;
      out.push_back({Tok::Name, s.substr(start, i - start)});
      continue;
    }
    return false;
  }
  return true;
}

struct Parser {
  const std::vector<Token>& toks;
  std::size_t pos;
  std::string_view caller_text;  // quoted in "not a unit: {}"
  std::string error;

  bool fail(std::string msg) {
    error = std::move(msg);
    return false;
  }
  bool not_a_unit() { return fail("not a unit: " + std::string(caller_text)); }
};

// Declared ahead because a parenthesis inside a factor contains a whole product. The length limit
// in units_parse bounds how deep this recursion can go.
bool units_parse_product(Parser& p, UnitDim& out);

// Reads one operand and at most one power after it. For "m^2^3" the second power stays unread, and
// units_parse then rejects the text for its leftover token.
bool units_parse_factor(Parser& p, UnitDim& out) {
  if (p.pos >= p.toks.size()) return p.not_a_unit();
  const Token& t = p.toks[p.pos++];
  switch (t.kind) {
    case Tok::One: out = UnitDim{}; break;
    case Tok::Open:
      if (!units_parse_product(p, out)) return false;
      if (p.pos >= p.toks.size() || p.toks[p.pos].kind != Tok::Close) return p.fail("unbalanced parenthesis");
      ++p.pos;
      break;
    case Tok::Close:
    case Tok::Star:
    case Tok::Slash:
    case Tok::Power: return p.not_a_unit();
    case Tok::Percent:
    case Tok::Name: {
      std::u32string_view name = t.text;
      // A whole name wins over a split one, so "min" is the minute before any prefix is
      // considered.
      if (const SymbolRow* row = find_symbol(name)) {
        out = dim_of_row(*row, row->factor);
      } else if (auto special = special_name(name)) {
        out = *special;
      } else {
        const SymbolRow* base = nullptr;
        std::optional<double> pf;
        // The prefix is a single character, and the rest must be a prefixable row: "kWh" gives
        // 1000 * 3600, whereas "kft" fails because "ft" takes no prefix.
        if (name.size() >= 2 && (pf = prefix_factor(name[0]))) base = find_symbol(name.substr(1));
        if (!base || !base->prefixable) return p.fail("unknown unit: " + to_utf8(name));
        out = dim_of_row(*base, *pf * base->factor);
      }
      break;
    }
  }
  if (p.pos < p.toks.size() && p.toks[p.pos].kind == Tok::Power) {
    // Drops the leading ^; the brackets and spaces go next, so "^( -1 / 2 )" reaches
    // parse_exponent_points as "-1/2".
    std::u32string_view e = p.toks[p.pos++].text.substr(1);
    auto strip = [](char32_t c) { return c == U' ' || c == U'(' || c == U')'; };
    while (!e.empty() && strip(e.front())) e.remove_prefix(1);
    while (!e.empty() && strip(e.back())) e.remove_suffix(1);
    std::u32string inner;
    for (char32_t c : e)
      if (c != U' ') inner.push_back(c);
    auto r = parse_exponent_points(inner);
    if (!r) return p.not_a_unit();
    if (out.offset != 0) return p.fail("an offset unit cannot be raised to a power");
    auto scaled = unit_dim_scale(out.exponents, r->num, r->den);
    if (!scaled) return p.not_a_unit();
    out.exponents = *scaled;
    // The factor is raised along with the exponents: "km^2" has m at 2 and a factor of 1000^2 =
    // 1e6.
    out.factor = std::pow(out.factor, static_cast<double>(r->num) / static_cast<double>(r->den));
  }
  return true;
}

// Works from left to right with * and / at equal rank, so "J/kg/K" divides by kg and then by K.
// "km/h" gives m^1 s^-1 and a factor of 1000 / 3600.
bool units_parse_product(Parser& p, UnitDim& out) {
  if (!units_parse_factor(p, out)) return false;
  while (p.pos < p.toks.size() && (p.toks[p.pos].kind == Tok::Star || p.toks[p.pos].kind == Tok::Slash)) {
    bool divide = p.toks[p.pos++].kind == Tok::Slash;
    UnitDim rhs;
    if (!units_parse_factor(p, rhs)) return false;
    // A unit with an offset is accepted only on its own; even "1*degC" fails.
    if (out.offset != 0 || rhs.offset != 0) return p.fail("an offset unit cannot be combined with another unit");
    auto exps = combine(out.exponents, rhs.exponents, divide);
    if (!exps) return p.not_a_unit();
    out.exponents = *exps;
    out.factor = divide ? out.factor / rhs.factor : out.factor * rhs.factor;
    out.offset = 0;
  }
  return true;
}

}  // namespace

UnitParseResult units_parse(std::string_view text) {
  UnitParseResult result;
  std::vector<char32_t> raw = str_to_chars(text);
  // Character replacements, then "**" as "^", in one pass each.
  std::u32string mapped;
  mapped.reserve(raw.size());
  // Brings typographic forms to the grammar's characters: "kg·m²" becomes "kg*m^2".
  for (char32_t c : raw) {
    switch (c) {
      case U'\u00B2': mapped += U"^2"; break;
      case U'\u00B3': mapped += U"^3"; break;
      case U'\u00B7':
      case U'\u22C5': mapped.push_back(U'*'); break;
      case U'\u2212': mapped.push_back(U'-'); break;
      default: mapped.push_back(c);
    }
  }
  // tokenise reads * one character at a time, so "m**2" has to reach it as "m^2".
  std::u32string powered;
  powered.reserve(mapped.size());
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    if (mapped[i] == U'*' && i + 1 < mapped.size() && mapped[i + 1] == U'*') {
      powered.push_back(U'^');
      ++i;
    } else {
      powered.push_back(mapped[i]);
    }
  }
  // The tokens hold views into powered through s, so powered must stay unchanged until parsing
  // ends.
  std::u32string_view s = trim_space(powered);
  // The length is counted after the replacements, so "m²" counts as three.
  if (s.empty() || s.size() > 60) {
    result.error = "empty or oversized unit";
    return result;
  }
  std::vector<Token> toks;
  if (!tokenise(s, toks)) {
    result.error = "not a unit: " + std::string(text);
    return result;
  }
  Parser p{toks, 0, text, {}};
  UnitDim dim;
  if (!units_parse_product(p, dim)) {
    result.error = std::move(p.error);
    return result;
  }
  // The product stops at the first token it cannot use. Tokens left over, as in "N m" or "m)",
  // mean the text as a whole is no unit.
  if (p.pos != toks.size()) {
    result.error = "not a unit: " + std::string(text);
    return result;
  }
  result.dim = dim;
  return result;
}

std::optional<DimExponent> parse_dim_exponent(std::string_view text) {
  // The temporary vector lives until the end of the statement and the result holds numbers, so no
  // view outlives its text.
  return parse_exponent_points(view(str_to_chars(text)));
}

// Looks at the table alone: prefixed names such as "km" and special names such as "degC" give
// nothing.
std::optional<UnitSymbol> unit_by_name(std::string_view symbol) {
  const SymbolRow* row = find_symbol(view(str_to_chars(symbol)));
  if (!row) return std::nullopt;
  UnitSymbol u;
  for (int i = 0; i < kDimSlots; ++i) u.exponents[i] = row->exps[i];
  u.factor = row->factor;
  u.prefixable = row->prefixable;
  return u;
}

// Multiplies each exponent by p/q, as raising a unit to that power requires: with p = 1 and q = 2,
// m^2 s^-2 becomes m^1 s^-1. A zero q, or a slot that does not fit after reduction, fails the
// whole result.
std::optional<DimExponents> unit_dim_scale(const DimExponents& exps, std::int64_t p, std::int64_t q) {
  DimExponents out;
  for (int i = 0; i < kDimSlots; ++i) {
    auto r = make_exponent(static_cast<i128>(p) * exps[i].num, static_cast<i128>(q) * exps[i].den);
    if (!r) return std::nullopt;
    out[i] = *r;
  }
  return out;
}
