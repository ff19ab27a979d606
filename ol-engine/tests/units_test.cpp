#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "units.h"

namespace {

// "kg m^2 s^-3 A^-2", "m^1/2"; "1" when dimensionless.
std::string dim_text(const DimExponents& e) {
  static const char* const names[] = {"kg", "m", "s", "A", "K", "mol", "cd", "rad"};
  std::string out;
  for (int i = 0; i < kDimSlots; ++i) {
    if (e[i].num == 0) continue;
    if (!out.empty()) out += ' ';
    out += names[i];
    if (e[i].num != 1 || e[i].den != 1) {
      out += '^' + std::to_string(e[i].num);
      if (e[i].den != 1) out += '/' + std::to_string(e[i].den);
    }
  }
  return out.empty() ? "1" : out;
}

struct Parsed {
  const char* text;
  const char* dim;
  double factor;
  double offset;
};

// Factors are the values the rules give in double arithmetic (prefix times row, libm pow for a power).
const Parsed kParsed[] = {
    // whole names beat prefixes
    {"mm", "m", 0.001, 0},
    {"min", "s", 60, 0},
    {"mph", "m s^-1", 0.44704, 0},
    {"mol", "mol", 1, 0},
    {"mi", "m", 1609.344, 0},
    {"cd", "cd", 1, 0},
    {"Pa", "kg m^-1 s^-2", 1, 0},
    {"mmHg", "kg m^-1 s^-2", 133.322387415, 0},
    // prefixes
    {"Mg", "kg", 1000, 0},
    {"kWh", "kg m^2 s^-2", 3600000, 0},
    {"\xc2\xb5m", "m", 1e-6, 0},  // micro sign
    {"\xce\xbcm", "m", 1e-6, 0},  // Greek mu
    {"um", "m", 1e-6, 0},
    {"cm", "m", 0.01, 0},
    {"GW", "kg m^2 s^-3", 1e9, 0},
    {"kmol", "mol", 1000, 0},
    {"MVAr", "kg m^2 s^-3", 1e6, 0},
    {"M\xce\xa9", "kg m^2 s^-3 A^-2", 1e6, 0},
    {"pF", "kg^-1 m^-2 s^4 A^2", 1e-12, 0},
    {"fs", "s", 1e-15, 0},
    {"nH", "kg m^2 s^-2 A^-2", 1e-9, 0},
    {"kcal", "kg m^2 s^-2", 4184, 0},
    {"meV", "kg m^2 s^-2", 1.6021766339999998e-22, 0},
    // special names and offsets
    {"degC", "K", 1, 273.15},
    {"\xc2\xb0" "C", "K", 1, 273.15},
    {"(degC)", "K", 1, 273.15},
    {"K", "K", 1, 0},
    {"\xc2\xb0", "rad", 0.017453292519943295, 0},
    {"deg", "rad", 0.017453292519943295, 0},
    {"rev", "rad", 6.283185307179586, 0},
    {"rpm", "s^-1 rad", 0.10471975511965977, 0},
    {"%", "1", 0.01, 0},
    {"Ah", "s A", 3600, 0},
    {"mAh", "s A", 3.6, 0},
    {"hPa", "kg m^-1 s^-2", 100, 0},
    {"A*h", "s A", 3600, 0},
    {"mA*h", "s A", 3.6, 0},
    {"Ah/h", "A", 1, 0},
    {"hPa^2", "kg^2 m^-2 s^-4", 10000, 0},
    {"1", "1", 1, 0},
    {"1/s", "s^-1", 1, 0},
    {"1^2", "1", 1, 0},
    // products, quotients and powers
    {"m/s^2", "m s^-2", 1, 0},
    {"m**2", "m^2", 1, 0},
    {"m\xc2\xb2", "m^2", 1, 0},
    {"m\xc2\xb3", "m^3", 1, 0},
    {"kg\xc2\xb7m\xc2\xb2", "kg m^2", 1, 0},
    {"kg\xe2\x8b\x85m", "kg m", 1, 0},
    {"s^-1", "s^-1", 1, 0},
    {"m^\xe2\x88\x92" "1", "m^-1", 1, 0},  // minus sign in an exponent becomes "-"
    {"cm^2", "m^2", 0.0001, 0},
    {"km/h", "m s^-1", 0.2777777777777778, 0},
    {"kg/m*s", "kg m^-1 s", 1, 0},
    {"(m/s)^2", "m^2 s^-2", 1, 0},
    {"(m/s)^(1/2)", "m^1/2 s^-1/2", 1, 0},
    {"m^0.5", "m^1/2", 1, 0},
    {"m^(1/2)", "m^1/2", 1, 0},
    {"m^( 1 / 2 )", "m^1/2", 1, 0},
    {"m^(2/4)", "m^1/2", 1, 0},
    {"m^(-3)", "m^-3", 1, 0},
    {"m^-1.25", "m^-5/4", 1, 0},
    {"km^0.5", "m^1/2", 31.622776601683793, 0},
    {"ft^3", "m^3", 0.028316846592000004, 0},
    {"m^(1/2)*m^(1/2)", "m", 1, 0},
    {"m^(1/3)/m^(1/2)", "m^-1/6", 1, 0},
    {"W/(m^2*K)", "kg s^-3 K^-1", 1, 0},
    {"  kW  ", "kg m^2 s^-3", 1000, 0},
    {"\xe2\x80\x83kW\xe3\x80\x80", "kg m^2 s^-3", 1000, 0},  // em space, ideographic space
    {"( ( m ) )", "m", 1, 0},
    {"m^0", "1", 1, 0},
};

TEST(UnitsParse, ReadsDimensionFactorAndOffset) {
  for (const auto& c : kParsed) {
    auto r = units_parse(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
    EXPECT_EQ(dim_text(r.dim->exponents), c.dim) << c.text;
    EXPECT_EQ(r.dim->factor, c.factor) << c.text;
    EXPECT_EQ(r.dim->offset, c.offset) << c.text;
  }
}

struct Refused {
  const char* text;
  const char* error;
};

const Refused kRefused[] = {
    {"", "empty or oversized unit"},
    {"   ", "empty or oversized unit"},
    {"\t\xe2\x80\xa8", "empty or oversized unit"},  // tab, line separator
    {"degF", "unknown unit: degF"},
    {"kh", "unknown unit: kh"},
    {"kNm", "unknown unit: kNm"},
    {"krpm", "unknown unit: krpm"},
    {"mt", "unknown unit: mt"},
    // "Ah", "mAh" and "hPa" are whole symbols: no prefix goes in front of them and the prefix
    // rules are otherwise as they were (no hecto, no "Ah" with another prefix).
    {"kAh", "unknown unit: kAh"},
    {"MAh", "unknown unit: MAh"},
    {"uAh", "unknown unit: uAh"},
    {"AH", "unknown unit: AH"},
    {"mah", "unknown unit: mah"},
    {"hP", "unknown unit: hP"},
    {"HPa", "unknown unit: HPa"},
    {"khPa", "unknown unit: khPa"},
    {"hW", "unknown unit: hW"},
    {"hm", "unknown unit: hm"},
    {"TW", "unknown unit: TW"},   // no tera: "T" is the tesla
    {"dm", "unknown unit: dm"},   // no deci
    {"kdeg", "unknown unit: kdeg"},  // special names take no prefix
    {"k%", "unknown unit: k"},
    {"kCal", "unknown unit: kCal"},
    {"\xe2\x84\xa6", "not a unit: \xe2\x84\xa6"},  // the ohm sign U+2126 is no name character
    {"m/foo", "unknown unit: foo"},
    {"N m", "not a unit: N m"},
    {"m^2^3", "not a unit: m^2^3"},
    {"1m", "not a unit: 1m"},
    {"2 m", "not a unit: 2 m"},
    {"1.5", "not a unit: 1.5"},
    {"10", "not a unit: 10"},
    {"1_", "not a unit: 1_"},
    {"m2", "not a unit: m2"},
    {"s\xe2\x88\x92" "1", "not a unit: s\xe2\x88\x92" "1"},  // the minus sign becomes "-", which is no token
    {"m^+1", "not a unit: m^+1"},
    {"m^(1/-2)", "not a unit: m^(1/-2)"},
    {"m^(1/0)", "not a unit: m^(1/0)"},
    {"m^(1/)", "not a unit: m^(1/)"},
    {"m^(1", "not a unit: m^(1"},
    {"m^(0.5)", "not a unit: m^(0.5)"},
    {"m^ 2", "not a unit: m^ 2"},
    {"m^", "not a unit: m^"},
    {"m^2.", "not a unit: m^2."},
    {"m***2", "not a unit: m***2"},
    {"m^99999999999999999999", "not a unit: m^99999999999999999999"},
    {"m^0.0000000000000000001", "not a unit: m^0.0000000000000000001"},  // 19 fraction digits
    {"(m", "unbalanced parenthesis"},
    {"(m s)", "unbalanced parenthesis"},
    {"m)", "not a unit: m)"},
    {"()", "not a unit: ()"},
    {"m/", "not a unit: m/"},
    {"*m", "not a unit: *m"},
    {"^2", "not a unit: ^2"},
    {"m_s", "not a unit: m_s"},
    {"m\xff", "not a unit: m\xff"},  // a byte that is not UTF-8 is kept as given in the message
    {"degC/s", "an offset unit cannot be combined with another unit"},
    {"degC*m", "an offset unit cannot be combined with another unit"},
    {"m*\xc2\xb0" "C", "an offset unit cannot be combined with another unit"},
    {"degC^2", "an offset unit cannot be raised to a power"},
    {"(degC)^1", "an offset unit cannot be raised to a power"},
    {"degC^+2", "not a unit: degC^+2"},  // the tokeniser speaks first
    // the first failure left to right wins; the whole text is tokenised before any lookup
    {"foo*degC^2", "unknown unit: foo"},
    {"foo m_", "not a unit: foo m_"},
    {"(foo", "unknown unit: foo"},
    {"degC*foo", "unknown unit: foo"},
    {"m^(9223372036854775807)*m", "not a unit: m^(9223372036854775807)*m"},  // exponent overflow
};

TEST(UnitsParse, RefusalsCarryTheirText) {
  for (const auto& c : kRefused) {
    auto r = units_parse(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

TEST(UnitsParse, LengthIsCountedInCharactersAfterReplacement) {
  // Inner blanks count; blanks at the ends are trimmed first.
  std::string ok60 = "(" + std::string(57, ' ') + "m)";
  ASSERT_EQ(ok60.size(), 60u);
  EXPECT_TRUE(units_parse(ok60).ok());
  EXPECT_EQ(units_parse("(" + std::string(58, ' ') + "m)").error, "empty or oversized unit");
  EXPECT_TRUE(units_parse(std::string(100, ' ') + "kg" + std::string(100, ' ')).ok());
  // "²" counts as the two characters "^2".
  EXPECT_TRUE(units_parse("(" + std::string(55, ' ') + "m)\xc2\xb2").ok());
  EXPECT_EQ(units_parse("(" + std::string(56, ' ') + "m)\xc2\xb2").error, "empty or oversized unit");
  // "**" counts as the one character "^".
  EXPECT_TRUE(units_parse("(" + std::string(55, ' ') + "m**2)").ok());
  // "µ" is one character although two bytes.
  std::string micro;
  for (int i = 0; i < 59; ++i) micro += "\xc2\xb5";
  EXPECT_EQ(units_parse(micro + "m").error, "unknown unit: " + micro + "m");
  EXPECT_EQ(units_parse(micro + "mm").error, "empty or oversized unit");
}

TEST(UnitsParse, HugeAndOddTextsAreRefusedFast) {
  std::string mu, invalid, nested, stars;
  for (int i = 0; i < 100000; ++i) {
    mu += "\xce\xbc";
    invalid += "\xc3";
    nested += "(";
    stars += "**";
  }
  // A reader that looked at the whole text (or quadratically at it) would take minutes here; the
  // bound is loose so that a loaded machine or a sanitizer build never trips it.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(units_parse(std::string(100000, 'm')).error, "empty or oversized unit");
  EXPECT_EQ(units_parse(mu).error, "empty or oversized unit");
  EXPECT_EQ(units_parse(invalid).error, "empty or oversized unit");
  EXPECT_EQ(units_parse(nested).error, "empty or oversized unit");
  EXPECT_EQ(units_parse(stars).error, "empty or oversized unit");
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(secs, 10.0);
  // Deepest nesting that fits the limit.
  EXPECT_TRUE(units_parse(std::string(29, '(') + "m" + std::string(29, ')')).ok());
  EXPECT_EQ(units_parse(std::string(59, '(') + "m").error, "unbalanced parenthesis");
}

// Each symbol of the table with its dimension and factor, as a whole name.
const Parsed kTable[] = {
    {"%", "1", 0.01, 0},
    {"A", "A", 1, 0},
    {"C", "s A", 1, 0},
    {"F", "kg^-1 m^-2 s^4 A^2", 1, 0},
    {"H", "kg m^2 s^-2 A^-2", 1, 0},
    {"J", "kg m^2 s^-2", 1, 0},
    {"K", "K", 1, 0},
    {"L", "m^3", 0.001, 0},
    {"N", "kg m s^-2", 1, 0},
    {"S", "kg^-1 m^-2 s^3 A^2", 1, 0},
    {"T", "kg s^-2 A^-1", 1, 0},
    {"V", "kg m^2 s^-3 A^-1", 1, 0},
    {"W", "kg m^2 s^-3", 1, 0},
    {"g", "kg", 0.001, 0},
    {"h", "s", 3600, 0},
    {"m", "m", 1, 0},
    {"s", "s", 1, 0},
    {"t", "kg", 1000, 0},
    {"Ah", "s A", 3600, 0},
    {"Hz", "s^-1", 1, 0},
    {"Nm", "kg m^2 s^-2", 1, 0},
    {"Pa", "kg m^-1 s^-2", 1, 0},
    {"VA", "kg m^2 s^-3", 1, 0},
    {"Wb", "kg m^2 s^-2 A^-1", 1, 0},
    {"Wh", "kg m^2 s^-2", 3600, 0},
    {"cd", "cd", 1, 0},
    {"eV", "kg m^2 s^-2", 1.602176634e-19, 0},
    {"ft", "m", 0.3048, 0},
    {"hp", "kg m^2 s^-3", 745.6998715822702, 0},
    {"hr", "s", 3600, 0},
    {"kg", "kg", 1, 0},
    {"mi", "m", 1609.344, 0},
    {"yd", "m", 0.9144, 0},
    {"yr", "s", 31557600, 0},
    {"\xce\xa9", "kg m^2 s^-3 A^-2", 1, 0},
    {"Cal", "kg m^2 s^-2", 4184, 0},
    {"VAr", "kg m^2 s^-3", 1, 0},
    {"atm", "kg m^-1 s^-2", 101325, 0},
    {"bar", "kg m^-1 s^-2", 100000, 0},
    {"cal", "kg m^2 s^-2", 4.184, 0},
    {"day", "s", 86400, 0},
    {"hPa", "kg m^-1 s^-2", 100, 0},
    {"mAh", "s A", 3.6, 0},
    {"mho", "kg^-1 m^-2 s^3 A^2", 1, 0},
    {"min", "s", 60, 0},
    {"mol", "mol", 1, 0},
    {"mph", "m s^-1", 0.44704, 0},
    {"ohm", "kg m^2 s^-3 A^-2", 1, 0},
    {"rad", "rad", 1, 0},
    {"rpm", "s^-1 rad", 0.10471975511965977, 0},
    {"var", "kg m^2 s^-3", 1, 0},
    {"mmHg", "kg m^-1 s^-2", 133.322387415, 0},
};

// Symbols a prefix may stand in front of.
const char* const kPrefixable[] = {"A", "C", "F", "H", "J", "K", "L", "N", "S", "T", "V", "W", "g", "m",
                                   "s", "Hz", "Pa", "VA", "Wb", "Wh", "eV", "\xce\xa9", "VAr", "bar",
                                   "cal", "mol", "ohm", "rad", "var"};

TEST(UnitsParse, SymbolTable) {
  for (const auto& c : kTable) {
    auto sym = unit_by_name(c.text);
    ASSERT_TRUE(sym.has_value()) << c.text;
    DimExponents e;
    for (int i = 0; i < kDimSlots; ++i) e[i] = DimExponent{sym->exponents[i], 1};
    EXPECT_EQ(dim_text(e), c.dim) << c.text;
    EXPECT_EQ(sym->factor, c.factor) << c.text;
    bool prefixable = false;
    for (const char* p : kPrefixable) prefixable |= std::string(p) == c.text;
    EXPECT_EQ(sym->prefixable, prefixable) << c.text;
    // "G" is a prefix and no symbol begins with it, so "G"+symbol exercises the flag.
    if (std::string(c.text) == "%") continue;  // "%" is a token of its own
    auto r = units_parse(std::string("G") + c.text);
    EXPECT_EQ(r.ok(), prefixable) << c.text;
    if (r.ok()) {
      EXPECT_EQ(r.dim->factor, 1e9 * c.factor) << c.text;
    }
  }
  for (const char* absent : {"deg", "degC", "rev", "\xc2\xb0", "", "KG", "Ohm", "kW"})
    EXPECT_FALSE(unit_by_name(absent).has_value()) << absent;
}

struct Exponent {
  const char* text;
  bool ok;
  std::int64_t num, den;
};

const Exponent kExponents[] = {
    {"2", true, 2, 1},
    {" -1 ", true, -1, 1},
    {"+3", true, 3, 1},
    {"0", true, 0, 1},
    {"-0", true, 0, 1},
    {"1/2", true, 1, 2},
    {" 2 / 4 ", true, 1, 2},
    {"3/-6", true, -1, 2},
    {"-3/-6", true, 1, 2},
    {"0/5", true, 0, 1},
    {"0.5", true, 1, 2},
    {"-1.25", true, -5, 4},
    {".5", true, 1, 2},
    {"2.", true, 2, 1},
    {"-.5", true, -1, 2},
    {"0.000000000000000001", true, 1, 1000000000000000000},  // 18 fraction digits
    {"9223372036854775807", true, INT64_MAX, 1},
    {"-9223372036854775808", true, INT64_MIN, 1},
    {"1/0", false, 0, 0},
    {"1/", false, 0, 0},
    {"/2", false, 0, 0},
    {"1/2/3", false, 0, 0},
    {"1.5/2", false, 0, 0},
    {"0.0000000000000000001", false, 0, 0},  // 19 fraction digits
    {"9223372036854775808", false, 0, 0},
    {"1e3", false, 0, 0},
    {"++1", false, 0, 0},
    {"", false, 0, 0},
    {".", false, 0, 0},
    {"1.2.3", false, 0, 0},
    {"x", false, 0, 0},
    {"\xd9\xa3", false, 0, 0},  // Arabic-Indic three: only ASCII digits count
    {"1 2", false, 0, 0},
};

TEST(UnitsParse, DimensionExponentTexts) {
  for (const auto& c : kExponents) {
    auto r = parse_dim_exponent(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (r) {
      EXPECT_EQ(*r, (DimExponent{c.num, c.den})) << c.text;
    }
  }
}

TEST(UnitsParse, ScaleReducesAndMovesTheSign) {
  DimExponents e{};
  e[kDimM] = {3, 2};
  e[kDimS] = {-1, 1};
  auto r = unit_dim_scale(e, 2, -3);
  ASSERT_TRUE(r);
  EXPECT_EQ(dim_text(*r), "m^-1 s^2/3");
  e[kDimKg] = {INT64_MAX, 1};
  EXPECT_FALSE(unit_dim_scale(e, 2, 1).has_value());
}

}  // namespace
