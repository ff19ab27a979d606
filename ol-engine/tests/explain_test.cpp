#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "explain/explain.h"
#include "num.h"
#include "py/repr.h"

namespace {

Json parse(const char* text) {
  auto r = json_parse(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r.value : Json();
}

const char* kNone = nullptr;

TEST(ValueText, WritesEachJsonValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"null", kNone},
      {"true", "yes"},
      {"false", "no"},
      {"\"as typed\"", "as typed"},
      {"100000000", "100000000"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"1e8", "1e+08"},
      {"2.50", "2.5"},
      {"0.3333333333333333", "0.333333"},
      {"1234.5678", "1234.57"},
      {"1E6", "1e+06"},
      {"-0", "0"},
      {"-0.0", "-0"},
      {"1e999", "inf"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1, 2.0, \"a\", [true]]", "[1, 2, a, [yes]]"},
      {"[1, null]", kNone},
      {"{\"re\": 1, \"im\": 2}", "1 + 2i"},
      {"{\"im\": -0.25, \"re\": 3.5}", "3.5 - 0.25i"},
      {"{\"re\": 1, \"im\": -0.0}", "1 - 0i"},
      {"{\"re\": 1, \"im\": 0}", "1 + 0i"},
      {"{\"re\": \"1\", \"im\": 2}", kNone},
      {"{\"re\": 1, \"im\": 2, \"x\": 3}", "{re: 1, im: 2, x: 3}"},
      {"{\"re\": 1, \"re\": 2}", "{re: 1, re: 2}"},
      {"{\"a\": \"x\", \"b\": [1]}", "{a: x, b: [1]}"},
      {"{\"a\": null}", kNone},
  };
  for (const auto& [json, text] : cases) {
    std::optional<std::string> t = value_text(parse(json));
    if (text) {
      EXPECT_EQ(t.value_or("(none)"), text) << json;
    } else {
      EXPECT_FALSE(t) << json << " gave " << *t;
    }
  }
}

// Float texts as six significant digits of the float they read as: half-way texts on both sides
// of their float, carries into a new digit, the bounds of the exponent form, texts of 15, 16 and
// 17 digits, the ends of the float range, and two long texts that differ only inside. Each text
// is shown three times in a row and the whole table again in reverse, so that what a thread keeps
// of earlier texts is read too. Expected: Python's '%.6g' % float(text).
TEST(ValueText, FloatTextsShowSixDigitsOfTheirFloat) {
  const std::pair<const char*, const char*> cases[] = {
      {"27712.8129211", "27712.8"},
      {"34641.0161514", "34641"},
      {"50.0", "50"},
      {"-230.940107676", "-230.94"},
      {"1.000005", "1.00001"},
      {"1.0000050000001", "1.00001"},
      {"99999.95", "99999.9"},
      {"999999.5", "1e+06"},
      {"999999.4", "999999"},
      {"9999995.0", "1e+07"},
      {"0.000012345678", "1.23457e-05"},
      {"0.0001234565", "0.000123457"},
      {"0.0001", "0.0001"},
      {"1e-05", "1e-05"},
      {"0.000099999951", "0.0001"},
      {"123456.0", "123456"},
      {"1234567.0", "1.23457e+06"},
      {"123456789012345.0", "1.23457e+14"},
      {"1234567890123456.0", "1.23457e+15"},
      {"0.30000000000000004", "0.3"},
      {"1E5", "100000"},
      {"1e+100", "1e+100"},
      {"-1.5e-300", "-1.5e-300"},
      {"1e-307", "1e-307"},
      {"2.2250738585072014e-308", "2.22507e-308"},
      {"5e-324", "4.94066e-324"},
      {"1.7976931348623157e+308", "1.79769e+308"},
      {"0.0", "0"},
      {"-0.0", "-0"},
      {"0.0000012345650000000001", "1.23457e-06"},
      {"0.0000012345640000000001", "1.23456e-06"},
  };
  auto show = [](const char* text) {
    const Json number = Json::number(text);
    return value_text(number).value_or("(none)");
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const auto& [text, shown] = cases[pass == 0 ? k : std::size(cases) - 1 - k];
      for (int again = 0; again < 3; ++again) EXPECT_EQ(show(text), shown) << text << " pass " << pass;
    }
  }
}

// The six-digit form of a float text agrees with the float's own exactly rounded digits over
// many texts: the shortest texts of random doubles of every exponent, random decimals of 1 to 17
// digits, and decimals built on a sixth-digit boundary (exactly on it, and one unit of the last
// digit to either side), each in point and exponent form.
TEST(ValueText, FloatTextsAgreeWithTheirFloatsDigits) {
  std::mt19937_64 rng(20261216);
  auto check = [](const std::string& text) {
    const std::optional<double> x = parse_float_text(text);
    ASSERT_TRUE(x.has_value()) << text;
    if (!std::isfinite(*x)) return;
    const std::optional<std::string> shown = value_text(Json::number(text));
    ASSERT_TRUE(shown.has_value()) << text;
    EXPECT_EQ(*shown, format_sig_by_exact_digits(*x, 6)) << text;
  };
  auto digits_of = [&rng](int n) {
    std::string d(static_cast<std::size_t>(n), '0');
    for (char& c : d) c = static_cast<char>('0' + rng() % 10);
    if (d[0] == '0') d[0] = static_cast<char>('1' + rng() % 9);
    return d;
  };
  // "d.ddd…e±E" and, where short enough, the same decimal with its point placed in the digits.
  auto both_forms = [&check](const std::string& sign, const std::string& d, int exponent) {
    check(sign + d.substr(0, 1) + (d.size() > 1 ? "." + d.substr(1) : ".0") + "e" + std::to_string(exponent));
    if (exponent >= 0 && exponent < 20) {
      const std::size_t point = static_cast<std::size_t>(exponent) + 1;
      std::string whole = d.size() > point ? d.substr(0, point) : d + std::string(point - d.size(), '0');
      std::string frac = d.size() > point ? d.substr(point) : "0";
      check(sign + whole + "." + frac);
    } else if (exponent < 0 && exponent > -20) {
      check(sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + d);
    }
  };
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) check(float_repr(x));
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string sign = rng() % 2 ? "-" : "";
    both_forms(sign, digits_of(1 + static_cast<int>(rng() % 17)), static_cast<int>(rng() % 640) - 325);
  }
  for (int i = 0; i < 5000; ++i) {
    const std::string sign = rng() % 2 ? "-" : "";
    const int exponent = static_cast<int>(rng() % 640) - 325;
    // Six digits, all nines now and then (a carry into a new digit), then "5" and zeros to a
    // random length (up to 17 digits); then the same one unit of the last digit below and above.
    std::string d = rng() % 4 == 0 ? std::string("999999") : digits_of(6);
    d += '5';
    d += std::string(rng() % 11, '0');
    both_forms(sign, d, exponent);
    std::string below = d, above = d;
    std::size_t k = below.size() - 1;
    while (below[k] == '0') below[k--] = '9';
    --below[k];
    above.back() = '1';
    both_forms(sign, below, exponent);
    both_forms(sign, above, exponent);
  }
}

TEST(FillExplanation, FillsPlaceholdersOrNothing) {
  const Json result = parse(
      "{\"inputs\": {\"a\": {\"value\": 0.3333333333333333, \"unit\": \"1\"}, \"d\": {\"value\": 12, \"unit\": \"m\"},"
      "              \"P\": {\"value\": 5, \"unit\": \"W\"}, \"n\": {\"value\": 3}, \"bad\": 7,"
      "              \"u\": {\"value\": 1, \"unit\": {\"x\": 1}}, \"z\": {\"value\": null, \"unit\": \"m\"}},"
      " \"outputs\": {\"T\": {\"value\": 1234.5678, \"unit\": \"kN\"}, \"c\": {\"value\": {\"re\": 1, \"im\": 2}, \"unit\": null}}}");
  const std::pair<const char*, const char*> cases[] = {
      {"{in:a}", "0.333333"},
      {"{in:d}", "12 m"},
      {"thrust {out:T} at {in:a}.", "thrust 1234.57 kN at 0.333333."},
      {"{out:P}", kNone},
      {"{val:P}", "5 W"},
      {"{val:T}", "1234.57 kN"},
      {"{unit:T}", "kN"},
      {"{unit:n}", kNone},
      {"{unit:a}", kNone},
      {"{in:n} turns", "3 turns"},
      {"{out:c}", "1 + 2i"},
      {"{in:bad}", kNone},
      {"{in:z}", kNone},
      {"{in:u}", "1 {\"x\":1}"},
      {"Set {x} and {in:}", "Set {x} and {in:}"},
      {"{in:a b}", "{in:a b}"},
      {"{in:1a}", "{in:1a}"},
      {"{x:y} {in:d}", "{x:y} 12 m"},
      {"{{in:d}}", "{12 m}"},
      {"{in:d", "{in:d"},
      {"no placeholders", "no placeholders"},
      {"", ""},
      {"{in:d} and {in:missing}", kNone},
  };
  for (const auto& [tmpl, text] : cases) {
    std::optional<std::string> t = fill_explanation(tmpl, result);
    if (text) {
      EXPECT_EQ(t.value_or("(none)"), text) << tmpl;
    } else {
      EXPECT_FALSE(t) << tmpl << " gave " << *t;
    }
  }
  // Inputs or outputs missing or not objects count as empty.
  EXPECT_FALSE(fill_explanation("{in:a}", parse("{\"inputs\": [1]}")));
  EXPECT_EQ(fill_explanation("plain", parse("5")).value_or("(none)"), "plain");
}

// A value is written with its unit once. Expected texts written by hand from the templates.
TEST(FillExplanation, WritesEachUnitOnce) {
  const Json result = parse(
      "{\"inputs\": {\"v\": {\"value\": 36, \"unit\": \"km/h\"}, \"v2\": {\"value\": 10, \"unit\": \"m/s\"},"
      "              \"Ta\": {\"value\": 25, \"unit\": \"degC\"}, \"K\": {\"value\": 4, \"unit\": \"\"},"
      "              \"S\": {\"value\": 5, \"unit\": \"kVA\"}},"
      " \"outputs\": {\"Pmp\": {\"value\": 246.98712, \"unit\": \"W\"}, \"Voc\": {\"value\": 44.27958, \"unit\": \"V\"},"
      "              \"Isc\": {\"value\": 7.259641, \"unit\": \"A\"}, \"E\": {\"value\": 14.4, \"unit\": \"kWh\"},"
      "              \"day\": {\"value\": 12.0, \"unit\": \"h\"}, \"pd\": {\"value\": 416.881, \"unit\": \"W/m^2\"},"
      "              \"T\": {\"value\": 310.5, \"unit\": \"K\"}, \"Tc\": {\"value\": 45.2, \"unit\": \"\u00b0C\"},"
      "              \"ang\": {\"value\": [1.5, -2], \"unit\": \"degrees\"}, \"F\": {\"value\": 3.5, \"unit\": \"kN\"},"
      "              \"w\": {\"value\": 1.25, \"unit\": \"kWh/kg\"}, \"cost\": {\"value\": 1234, \"unit\": \"$/h\"},"
      "              \"Ia\": {\"value\": 2.1, \"unit\": \"pu\"}, \"reg\": {\"value\": 3.2, \"unit\": \"%\"}}}");
  const std::pair<const char*, const char*> cases[] = {
      // The template names the value's unit: the number alone.
      {"The final result, {out:Pmp} watts, represents", "The final result, 246.987 watts, represents"},
      {"{out:Isc} amperes and {out:Voc} volts.", "7.25964 amperes and 44.2796 volts."},
      {"{out:Pmp} Watts", "246.987 Watts"},
      {"{out:Pmp} W", "246.987 W"},
      {"{out:E} kWh", "14.4 kWh"},
      {"{out:E} kilowatt-hours", "14.4 kilowatt-hours"},
      {"{out:day} hours", "12 hours"},
      {"{out:T} K", "310.5 K"},
      {"{out:T} Kelvin", "310.5 Kelvin"},
      {"{out:Tc} degrees Celsius", "45.2 degrees Celsius"},
      {"{out:Tc} in degrees Celsius", "45.2 in degrees Celsius"},
      {"{out:ang} degrees", "[1.5, -2] degrees"},
      {"{out:Ia} pu and", "2.1 pu and"},
      {"{out:Ia} per unit", "2.1 per unit"},
      {"{out:reg} percent", "3.2 percent"},
      {"{out:F} kN", "3.5 kN"},
      {"{in:v2} m/s and", "10 m/s and"},
      {"{in:Ta} degC", "25 degC"},
      // The template names no unit: the unit is written after the number.
      {"stores {out:E} of energy", "stores 14.4 kWh of energy"},
      {"a day length of {out:day}.", "a day length of 12 h."},
      {"power density as {out:pd}.", "power density as 416.881 W/m^2."},
      {"{out:Pmp} wattless", "246.987 W wattless"},
      {"{out:T} K2", "310.5 K K2"},
      {"{in:K} per meter", "4 per meter"},
      {"{out:reg}", "3.2 %"},
      // The template names another unit than the value's (an input given in another unit): the
      // value's own unit stands instead of that name.
      {"a speed of {in:v} m/s and", "a speed of 36 km/h and"},
      {"{in:Ta} K and", "25 degC and"},
      {"{in:S} VA", "5 kVA"},
      {"{out:Pmp} kilowatts", "246.987 W"},
      {"{out:Pmp} Wh", "246.987 W"},
      // A unit "X/Y" before "per" and a name of Y: X, then the template's own words.
      {"which equals {out:w} per kilogram.", "which equals 1.25 kWh per kilogram."},
      {"a cost of {out:cost} per hour", "a cost of 1234 $ per hour"},
      {"a cost of {out:cost} per day", "a cost of 1234 $/h per day"},
      {"a cost of {out:cost}.", "a cost of 1234 $/h."},
  };
  for (const auto& [tmpl, text] : cases) EXPECT_EQ(fill_explanation(tmpl, result).value_or("(none)"), text) << tmpl;
}

TEST(FillExplanation, UnitNamedByAMeaning) {
  const std::pair<const char*, const char*> cases[] = {
      {"pack energy in kWh", "kWh"},
      {"stored chemical energy (LHV) in kWh", "kWh"},
      {"day length in hours", "h"},
      {"sunrise, local clock time in decimal hours", "h"},
      {"mean wind power density in W/m^2", "W/m^2"},
      {"electricity per kg of hydrogen in kWh/kg", "kWh/kg"},
      {"hydrogen produced in kg/h", "kg/h"},
      {"series reactance in ohm/km", "ohm/km"},
      {"cell temperature in degC", "\u00b0C"},
      {"hour angle in degrees (negative before solar noon)", "degrees"},
      {"voltage angles in degrees, buses 1..n", "degrees"},
      {"angle of the sending voltage ahead of the receiving voltage, degrees", "degrees"},
      {"transformer 1 output over its rating, percent", "%"},
      {"voltage regulation (V_s/|A| - V_r)/V_r in percent", "%"},
      {"|I_a| (pu)", "pu"},
      {"reactive power of each PV generator (pu), in the order given", "pu"},
      {"line flows from the first to the second named bus, per unit, in the order given", "pu"},
      {"fault current in per unit", "pu"},
      {"unit outputs in MW, in the order given", "MW"},
      {"system incremental cost in $/MWh", "$/MWh"},
      {"synchronous speed in rpm", "rpm"},
      {"attenuation alpha l in nepers", "Np"},
      {"Peukert capacity C_p in A^k h", "A^k h"},
      // No unit named.
      {"cells in series", ""},
      {"fill factor Pmp/(Isc Voc)", ""},
      {"clearness index (solar constant 1370 W/m^2)", ""},
      {"absolute air mass AM_rel p/101325 Pa", ""},
      {"mean output over the largest output of the curve", ""},
      {"hours in the period", ""},
      {"", ""},
  };
  for (const auto& [meaning, unit] : cases) EXPECT_EQ(unit_named_in(meaning), unit) << meaning;
  // Asked again, each of the last meanings as kept on the thread, the others again from the table;
  // then each meaning twice in a row, in reverse.
  for (const auto& [meaning, unit] : cases) EXPECT_EQ(unit_named_in(meaning), unit) << meaning << " again";
  for (std::size_t k = std::size(cases); k-- > 0;)
    for (int again = 0; again < 2; ++again) EXPECT_EQ(unit_named_in(cases[k].first), cases[k].second) << cases[k].first;
}

}  // namespace
