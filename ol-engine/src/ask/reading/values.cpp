// What the reader reads at a number token: the unit after it and whether it runs on into more,
// a unit written as a word, a clock time, a number that is no one value; and the value an input
// takes from it. Which input that is, the steps decide.
#include "ask/reading/values.h"

#include <algorithm>

#include "py/repr.h"
#include "text.h"
#include "units.h"

namespace ask {

namespace {

// Units written as words, which the unit reader does not read, with the unit each names.
constexpr std::pair<std::string_view, std::string_view> kUnitNameWords[] = {
    {"volt", "V"},         {"volts", "V"},        {"kilovolt", "kV"},     {"kilovolts", "kV"},   {"amp", "A"},
    {"amps", "A"},         {"ampere", "A"},       {"amperes", "A"},       {"watt", "W"},         {"watts", "W"},
    {"kilowatt", "kW"},    {"kilowatts", "kW"},   {"megawatt", "MW"},     {"megawatts", "MW"},   {"hertz", "Hz"},
    {"ohms", "ohm"},       {"degree", "degrees"}, {"degrees", "degrees"}, {"radian", "rad"},     {"radians", "rad"},
    {"kelvin", "K"},       {"kelvins", "K"},      {"celsius", "degC"},    {"meter", "m"},        {"meters", "m"},
    {"metre", "m"},        {"metres", "m"},       {"second", "s"},        {"seconds", "s"},      {"minute", "min"},
    {"minutes", "min"},    {"hour", "hours"},     {"hours", "hours"},     {"percent", "%"},      {"kilogram", "kg"},
    {"kilograms", "kg"},   {"gram", "g"},         {"grams", "g"},         {"joule", "J"},        {"joules", "J"},
    {"pascal", "Pa"},      {"pascals", "Pa"},     {"liter", "L"},         {"liters", "L"},       {"litre", "L"},
    {"litres", "L"},
};

bool reads_as_unit(std::string_view text) { return units_parse(text).ok(); }

// The two readings of a number whose point may group thousands, written with what follows it
// ("5.000 W"): with a decimal point ("5 W", "1.5 W" of "1.500 W") and with the point grouping
// thousands ("5000 W").
std::pair<std::string, std::string> thousands_point_readings(std::string_view written) {
  const std::size_t point = written.find('.');
  const std::string_view whole = written.substr(0, point), fraction = written.substr(point + 1, 3);
  const std::string_view rest = written.substr(point + 4);
  std::string decimal(whole);
  if (fraction[0] != '0') decimal += "." + std::string(fraction.substr(0, 1));
  return {decimal + std::string(rest), std::string(whole) + std::string(fraction) + std::string(rest)};
}

}  // namespace

bool unit_runs_on(std::span<const AskToken> t, std::size_t k, const UnitReading& u) {
  const std::size_t j = k + u.tokens + 1;
  if (j >= t.size() || t[j].space_before) return false;
  return t[j].kind == AskTokenKind::Word || t[j].kind == AskTokenKind::Number ||
         (t[j].kind == AskTokenKind::Symbol && std::string_view("/^*").find(t[j].text) != std::string_view::npos);
}

std::optional<std::string> clock_text_at(std::span<const AskToken> t, std::size_t k) {
  if (k + 2 >= t.size()) return std::nullopt;
  const AskToken &h = t[k], &colon = t[k + 1], &m = t[k + 2];
  if (h.kind != AskTokenKind::Number || !all_ascii_digits(h.text) || colon.text != ":" || colon.space_before ||
      m.kind != AskTokenKind::Number || m.space_before || m.text.size() != 2 || !all_ascii_digits(m.text))
    return std::nullopt;
  return h.text + ":" + m.text;
}

std::vector<std::string> unread_units_of(const AskToken& t, const QuestionIndex& index) {
  std::vector<std::string> out;
  if (t.kind != AskTokenKind::Word || index.symbols.contains(t.lower) || reads_as_unit(t.text)) return out;
  for (const auto& [word, unit] : kUnitNameWords)
    if (t.lower == word) return {std::string(unit)};
  const std::string& w = t.lower;
  bool letters = !w.empty();
  for (char c : w) letters = letters && c >= 'a' && c <= 'z';
  if (letters && !is_stop_word(w) && w.size() <= 4) {
    // Unit symbols are short: the whole word in capitals, its first letter in capitals, and a
    // prefix letter before a symbol in capitals ("kw": "kW", "kva": "kVA") or before one capital
    // ("kwh": "kWh").
    const std::string upper = str_change_case(w, true);
    std::vector<std::string> variants{upper, upper.substr(0, 1) + w.substr(1)};
    if (w.size() >= 2) {
      variants.push_back(w.substr(0, 1) + upper.substr(1));
      variants.push_back(w.substr(0, 1) + upper.substr(1, 1) + w.substr(2));
    }
    for (const std::string& v : variants)
      if (reads_as_unit(v) && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    return out;
  }
  // A symbol followed by the digit of its power ("m3": "m^3").
  if (w.size() >= 2 && w.back() >= '2' && w.back() <= '9') {
    const std::string power = t.text.substr(0, t.text.size() - 1) + "^" + t.text.back();
    if (reads_as_unit(power)) out.push_back(power);
  }
  return out;
}

std::string written_after(std::span<const AskToken> t, std::size_t k) {
  std::string s;
  for (std::size_t j = k + 1; j < t.size() && j <= k + 8; ++j) {
    if (j > k + 1 && t[j].space_before) break;
    if (t[j].kind == AskTokenKind::Symbol && std::string_view(",.;?!").find(t[j].text) != std::string_view::npos) break;
    s += t[j].text;
  }
  return s;
}

std::string doubtful_value_doubt(const std::string& text, NumberForms::Doubtful why) {
  switch (why) {
    case NumberForms::Doubtful::Range: return text_for_message(text, false) + " is a range, not one value";
    case NumberForms::Doubtful::Negated: return text_for_message(text, false) + " says only what the value is not";
    case NumberForms::Doubtful::ThousandsPoint: {
      const auto [decimal, thousands] = thousands_point_readings(text);
      return text_for_message(text, false) + " reads as " + decimal + ", or as " + thousands +
             " where a point groups thousands";
    }
    default: return text_for_message(text, false) + " is written in a form this reader does not read";
  }
}

std::string doubtful_value_held(const std::string& text, NumberForms::Doubtful why) {
  if (why != NumberForms::Doubtful::ThousandsPoint) return text;
  const auto [decimal, thousands] = thousands_point_readings(text);
  return decimal + " or " + thousands;
}

std::optional<std::string_view> unit_of_unit_word(std::string_view lower) {
  for (const auto& [word, unit] : kUnitNameWords)
    if (word == lower) return unit;
  return std::nullopt;
}

bool names_unit_of(const InputSpec& in, const std::vector<std::string>& units) {
  const std::string named = plain_number_unit(in.meaning);
  return !named.empty() && std::find(units.begin(), units.end(), named) != units.end();
}

InputValue not_finite(ReadingState& s, const InputSpec& x, std::string text) {
  s.reasons.push_back("the value " + text_for_message(text, false) + " of " + x.symbol + " is not a finite number");
  return InputValue(std::move(text));
}

namespace {

// A number that is no one value goes to the input as written, with its unit, and is doubted.
InputValue doubtful_number_value(ReadingState& s, std::size_t v, NumberForms::Doubtful why) {
  std::string text = s.toks[v].text;
  if (const std::optional<UnitReading> u = read_unit_after(s.toks, s.n, v)) {
    text += " " + u->text;
    for (std::size_t k = v + 1; k < std::min(s.n, v + 1 + u->tokens); ++k) s.used[k] = true;
  }
  s.reasons.push_back(doubtful_value_doubt(text, why));
  return InputValue(doubtful_value_held(text, why));
}

// The value of an input of a dimensioned kind: the number with a unit of its kind, read whole.
std::optional<InputValue> dimensioned_value(ReadingState& s, const InputSpec& x, std::size_t v,
                                            const std::optional<UnitReading>& u, bool implicit) {
  const AskToken& tv = s.toks[v];
  const bool fits = unit_fits(s.pack, x.kind, u);
  if (fits && !unit_runs_on(s.toks, v, *u)) {
    for (std::size_t k = v + 1; k < std::min(s.n, v + 1 + u->tokens); ++k) s.used[k] = true;
    std::string text = std::string(tv.text) + " " + u->text;
    if (!std::isfinite(tv.value)) return not_finite(s, x, std::move(text));
    return InputValue(std::move(text));
  }
  // A unit that fits only as far as it is read ("kg" of "kg/m3" for a mass) is not taken; a word
  // written after the number in place of a unit of the kind ("400 v") is the unit the doubt names.
  if (!implicit && !fits && v + 1 < s.n && s.toks[v + 1].kind == AskTokenKind::Word) s.accounted[v + 1] = true;
  if (!implicit)
    s.reasons.push_back(fits ? text_for_message(tv.text + " " + written_after(s.toks, v), false) +
                                   " is written in a unit this reader does not read"
                             : x.symbol + " needs a unit of its kind");
  return std::nullopt;
}

// The value of a pure-number input: the number, or its percentage as a fraction.
std::optional<InputValue> pure_number_value(ReadingState& s, const InputSpec& x, std::size_t v,
                                            const std::optional<UnitReading>& u, bool implicit) {
  const AskToken& tv = s.toks[v];
  const bool pct = v + 1 < s.n && single(s.toks[v + 1], "%");
  const std::vector<std::string> unread = u ? std::vector<std::string>{} : unread_units_of_after(s, v);
  if (!no_unit_or_dimensionless(u) || (!unread.empty() && !names_unit_of(x, unread))) {
    if (!implicit) s.reasons.push_back(x.symbol + " is a pure number, but a unit is written after it");
    return std::nullopt;
  }
  if (pct) {
    const std::string named = plain_number_unit(x.meaning);
    if (!named.empty()) {
      if (implicit) return std::nullopt;
      s.reasons.push_back(x.symbol + " is a number in " + named + ": '%' after its value is not read");
      s.used[v] = s.used[v + 1] = true;
      return std::nullopt;
    }
    s.used[v + 1] = true;
  }
  if (!std::isfinite(tv.value)) return not_finite(s, x, tv.text + (pct ? "%" : ""));
  return InputValue(pct ? tv.value / 100 : tv.value);
}

}  // namespace

std::optional<InputValue> number_value(ReadingState& s, const InputSpec& x, std::size_t v, bool implicit) {
  if (const NumberForms::Doubtful why = s.doubtful_at(v); why != NumberForms::Doubtful::No)
    return doubtful_number_value(s, v, why);
  if (takes_clock_time(x) && !dimensioned(s.pack, x.kind))
    if (std::optional<std::string> clock = clock_text_at(s.toks, v)) {
      s.used[v + 1] = s.used[v + 2] = true;
      return InputValue(std::move(*clock));
    }
  const std::optional<UnitReading> u = read_unit_after(s.toks, s.n, v);
  if (dimensioned(s.pack, x.kind)) return dimensioned_value(s, x, v, u, implicit);
  return pure_number_value(s, x, v, u, implicit);
}

}  // namespace ask
