#include "ask/reading.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ask/accounting.h"
#include "ask/agree.h"
#include "ask/evidence.h"
#include "ask/lists.h"
#include "ask/words.h"
#include "num.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

std::string written_span(std::span<const AskToken> t, std::size_t first, std::size_t last) {
  std::string s;
  for (std::size_t k = first; k <= last; ++k) s += (k > first && t[k].space_before ? " " : "") + t[k].text;
  return s;
}

namespace {

constexpr std::size_t kRunNumbers = 2000;
constexpr std::size_t kSiblings = 64;
constexpr float kUniqueDimensionBonus = 1.0f;
constexpr float kUniqueUnitBonus = 1.0f;
constexpr float kTellRatio = 1.5f;  // the margin by which words tell one input of a kind from the others


bool single(const AskToken& t, std::string_view chars) {
  return t.text.size() == 1 && chars.find(t.text[0]) != std::string_view::npos;
}

const DimExponents* kind_dim(const Pack& pack, const std::string& kind) {
  auto it = pack.kinds.find(kind);
  return it == pack.kinds.end() ? nullptr : &it->second.dim;
}
bool dimensioned(const Pack& pack, const std::string& kind) {
  const DimExponents* d = kind_dim(pack, kind);
  return d != nullptr && !is_dimensionless(*d);
}
bool unit_fits(const Pack& pack, const std::string& kind, const std::optional<UnitReading>& u) {
  const DimExponents* d = kind_dim(pack, kind);
  return u && d != nullptr && dims_equal(u->unit.exponents, *d);
}
bool no_unit_or_dimensionless(const std::optional<UnitReading>& u) { return !u || is_dimensionless(u->unit.exponents); }

bool is_number_type(const std::string& t) { return t.empty() || t == "number" || t == "integer"; }
bool is_structured(const std::string& t) { return t == "vector" || t == "matrix" || t == "edges"; }

// A whole number an integer input can take: any finite one. It is placed saturated to the 64-bit
// range, so a number too large for the input is refused by the input's own range check.
bool integral_ok(double x) { return std::isfinite(x) && x == std::trunc(x); }

std::int64_t saturating_int(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

std::size_t value_depth(const Json& v) {
  std::size_t d = 0;
  for (const Json* p = &v; p->is_array(); p = &p->items()[0]) {
    ++d;
    if (p->items().empty()) break;
  }
  return d;
}
bool fits(const InputSpec& in, std::size_t depth) {
  return (in.type == "vector" && depth == 1) || ((in.type == "matrix" || in.type == "edges") && depth == 2);
}

bool is_abbreviation(const AskToken& t) {
  if (t.kind != AskTokenKind::Word) return false;
  const std::vector<char32_t> chars = str_to_chars(t.text);
  if (chars.size() < 2) return false;
  bool letter = false;
  for (char32_t c : chars) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !ask_is_uppercase(c)) return false;
    letter = letter || !digit;
  }
  return letter;
}

WordSet union_of(std::initializer_list<std::vector<std::string>> lists) {
  WordSet s;
  for (const auto& l : lists) s.insert(l.begin(), l.end());
  return s;
}

// The words of the choices of the procedure's choice inputs ("open rack glass glass") and of the
// other ways they are written ("capacitive", "wye").
WordSet choice_words_of(const ProcedureSpec& proc) {
  WordSet out;
  for (const InputSpec& in : proc.inputs)
    if (in.type == "choice")
      for (const std::string& w : choice_writing_words(in)) out.insert(normalize_word(w));
  return out;
}

// The choices of a choice input whose words stand in the question's word pieces, in order.
std::vector<const std::string*> written_choices(const InputSpec& in, const std::vector<std::string>& pieces) {
  std::vector<const std::string*> matches;
  for (const std::string& choice : in.choices) {
    const std::vector<std::string> words = symbol_phrase_words(choice);
    if (words.empty() || words.size() > pieces.size()) continue;
    for (std::size_t s = 0; s + words.size() <= pieces.size(); ++s)
      if (std::equal(words.begin(), words.end(), pieces.begin() + static_cast<std::ptrdiff_t>(s))) {
        matches.push_back(&choice);
        break;
      }
  }
  return matches;
}

// Whether the unit read after the number at k runs on into more that it does not read ("W" of
// "W/m2", "kg" of "kg/m3"): a unit sign, a word or a number written right after it.
bool unit_runs_on(std::span<const AskToken> t, std::size_t k, const UnitReading& u) {
  const std::size_t j = k + u.tokens + 1;
  if (j >= t.size() || t[j].space_before) return false;
  return t[j].kind == AskTokenKind::Word || t[j].kind == AskTokenKind::Number ||
         (t[j].kind == AskTokenKind::Symbol && std::string_view("/^*").find(t[j].text) != std::string_view::npos);
}

// The tokens of the units written after numbers ("m", "/", "s" of "10 m/s") and after the word
// "in" (the unit an answer is asked in: "in kWh/kg").
std::vector<bool> unit_tokens(std::span<const AskToken> toks) {
  const std::size_t n = toks.size();
  std::vector<bool> unit(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    const bool after_in = is_word(toks[k], "in");
    if (!after_in && (toks[k].kind != AskTokenKind::Number || (k > 0 && toks[k - 1].text == "^"))) continue;
    const std::optional<UnitReading> u = read_unit_after(toks, n, k);
    if (!u) continue;
    std::size_t end = k + u->tokens;  // the last token of the unit
    // A unit that runs on into more ("W/m2") takes what is written on with it, and "in kWh per kg"
    // the unit after "per".
    if (unit_runs_on(toks, k, *u)) {
      while (end + 1 < n && !toks[end + 1].space_before && !single(toks[end + 1], ".?!;,")) ++end;
    } else if (after_in && end + 2 < n && is_word(toks[end + 1], "per")) {
      if (const std::optional<UnitReading> d = read_unit_after(toks, n, end + 1)) end += 1 + d->tokens;
    }
    for (std::size_t j = k + 1; j <= end && j < n; ++j) unit[j] = true;
  }
  // The word of a duration ("days" of "3 days", "week" of "in a week") is its unit; "hours" is a
  // unit word of its own (unread_units_of).
  for (std::size_t k = 0; k < n; ++k)
    if (k == 0 || toks[k - 1].text != "^")
      if (const std::optional<std::size_t> d = duration_word_after(toks, k)) {
        if (toks[*d].lower != "hour" && toks[*d].lower != "hours") unit[*d] = true;
        if (toks[k].kind == AskTokenKind::Word) unit[k] = true;  // "one" of "for one day"
      }
  return unit;
}

// The tokens that name the asked quantity: the asked phrase, and the words of its qualifier that
// the capability's name holds ("efficiency of a fuel-cell stack": the thing the result belongs
// to); with `qualifier`, the whole qualifier ("of a delta load").
std::vector<bool> asked_tokens(const QuestionMarks& marks, const ProcedureSpec& proc, bool qualifier) {
  std::vector<bool> asked = marks.asked_words;
  if (qualifier) {
    for (std::size_t k : marks.asked.qualifier_positions) asked[k] = true;
    return asked;
  }
  const WordSet name = word_set_from_words(text_words(proc.name));
  for (std::size_t k = 0; k < marks.asked.qualifier_positions.size(); ++k) {
    const std::vector<std::string> pieces = split_hyphen_words({marks.asked.qualifier[k]});
    asked[marks.asked.qualifier_positions[k]] = std::all_of(
        pieces.begin() + (pieces.size() > 1 ? 1 : 0), pieces.end(), [&](const std::string& w) { return name.contains(w); });
  }
  return asked;
}

// The clock time "hh:mm" that the number at k begins ("14", ":", "30" without blanks), or none.
std::optional<std::string> clock_text_at(std::span<const AskToken> t, std::size_t k) {
  if (k + 2 >= t.size()) return std::nullopt;
  const AskToken &h = t[k], &colon = t[k + 1], &m = t[k + 2];
  if (h.kind != AskTokenKind::Number || !all_ascii_digits(h.text) || colon.text != ":" || colon.space_before ||
      m.kind != AskTokenKind::Number || m.space_before || m.text.size() != 2 || !all_ascii_digits(m.text))
    return std::nullopt;
  return h.text + ":" + m.text;
}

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

// The units a word stands for that the unit reader does not read as it is written: a unit written
// as a word ("volts"), a unit symbol of up to four letters in other letter case ("kw", "hz"), a
// symbol with its power written as a digit ("m3"). Empty for any other word, for a stop word ("a",
// "in") and for a symbol of an input ("pf").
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

// The text written right after the number at k up to a blank or a mark ("W/m2" of "800 W/m2").
std::string written_after(std::span<const AskToken> t, std::size_t k) {
  std::string s;
  for (std::size_t j = k + 1; j < t.size() && j <= k + 8; ++j) {
    if (j > k + 1 && t[j].space_before) break;
    if (t[j].kind == AskTokenKind::Symbol && std::string_view(",.;?!").find(t[j].text) != std::string_view::npos) break;
    s += t[j].text;
  }
  return s;
}

// A number stated in the question, with what the reader reads after it.
struct Stated {
  std::size_t token = 0;
  bool pct = false;                   // a "%" right after it
  std::optional<UnitReading> unit;    // the unit read after it
  std::vector<ContextWord> context;   // the words around it
  std::vector<ContextWord> naming;    // those that may name it: not those before another value
  OwnWords own;                       // its own: the names written right before and after it
  bool in_run = false;                // written in a run of values of its kind ("1 ohm and 2 ohm")
  std::size_t run_first = 0;          // the first stated value of its run (itself when in none)
  std::optional<std::size_t> counted;  // the number input whose things it counts ("60 cells")
  std::optional<std::string> clock;   // a clock time "hh:mm" that it begins
  std::optional<DurationUnit> duration;  // the unit of a duration written after it ("3 days")
  bool run_on = false;                // its unit runs on into more that is not read ("W/m2")
  std::vector<std::string> unread;    // the units of a unit word after it that is not read ("volts")
  std::size_t span = 0;               // the tokens after it that belong to its value
  NumberForms::Doubtful doubtful = NumberForms::Doubtful::No;  // no one value ("2 000", "18 to 22")
};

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

// The doubt of a number that is no one value, written `text` with its unit.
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

// What the input given a number that is no one value holds, written `text` with its unit: the
// text as written, which its row does not read as one value; for a point that may group
// thousands both readings joined by "or" ("5 W or 5000 W"), which its row refuses too, where
// the text "5.000 W" would be read as 5 W.
std::string doubtful_value_held(const std::string& text, NumberForms::Doubtful why) {
  if (why != NumberForms::Doubtful::ThousandsPoint) return text;
  const auto [decimal, thousands] = thousands_point_readings(text);
  return decimal + " or " + thousands;
}

struct Reader {
  const QuestionIndex& index;
  const Pack& pack;
  const ProcedureSpec& proc;
  std::span<const AskToken> toks;
  std::size_t n;
  std::vector<bool> used;
  const std::vector<bool>& unit;  // tokens of the units written after numbers and "in"
  const std::vector<std::string>& pieces;  // the question's word pieces
  const NumberForms& numbers;
  // Tokens that name the asked quantity: they describe the result asked for, not a stated value,
  // so they give no context words to the values around them.
  const std::vector<bool> asked;
  const std::vector<bool> asked_and_qualifier;
  // Tokens of the hyphenated words of the capability's name: they say which capability it is.
  const std::vector<bool> of_name;
  TextMapOf<InputValue> placed;
  std::vector<std::string> reasons;
  std::vector<std::size_t> negations;  // the contrary words read with what they negate
  std::vector<std::string> notes;      // what the reading chose where the words left a choice
  // Of each input placed from a stated value, the tokens of that value (the number to its unit).
  TextMapOf<std::pair<std::size_t, std::size_t>> placed_from;
  std::size_t unplaced = 0;
  const QuestionIndex::CapabilityWords& words;  // the words a question may write of the capability
  const std::vector<WordSet>& input_sets;        // input_word_set of each declared input
  std::vector<WordSet> output_sets;  // output_set with the symbol's pieces, of each output
  WordSet input_symbols;             // the declared inputs' symbols, lower case
  // Of each declared input, the things it counts (counted_things) and whether it counts hours.
  const std::string& counted_things_of(const InputSpec& in) const {
    return words.counts[static_cast<std::size_t>(&in - proc.inputs.data())];
  }
  bool hours_of(const InputSpec& in) const { return words.hours[static_cast<std::size_t>(&in - proc.inputs.data())]; }
  bool has_structured = false;

  const WordSet& input_set(const InputSpec& in) const {
    return input_sets[static_cast<std::size_t>(&in - proc.inputs.data())];
  }

  Reader(const QuestionIndex& ix, const Pack& p, const ProcedureSpec& pr, std::span<const AskToken> t,
         const QuestionMarks& m, const QuestionIndex::CapabilityWords& w)
      : index(ix), pack(p), proc(pr), toks(t), n(t.size()), used(t.size(), false), unit(m.unit), pieces(m.pieces),
        numbers(m.numbers), asked(asked_tokens(m, pr, false)), asked_and_qualifier(asked_tokens(m, pr, true)),
        of_name(hyphenated_name_words_written(t, pr.name)), words(w), input_sets(w.input_sets),
        choice_read(t.size(), false), asked_phrase(t.size(), false) {
    for (std::size_t k : m.asked.positions) asked_phrase[k] = true;
    for (const InputSpec& in : proc.inputs) {
      input_symbols.insert(str_change_case(in.symbol, false));
      has_structured = has_structured || is_structured(in.type);
    }
  }

  void place(const std::string& symbol, InputValue v) { placed.insert_or_assign(symbol, std::move(v)); }

  NumberForms::Doubtful doubtful_at(std::size_t k) const {
    return k < numbers.doubtful.size() ? numbers.doubtful[k] : NumberForms::Doubtful::No;
  }

  // Numbers joined by commas without blanks that are no digit groups ("1,74") are read as a list
  // by a capability that takes lists, when they are at least three; else they are not read.
  void glued_numbers(bool after_lists) {
    for (const auto& [first, last] : numbers.glued) {
      if (used[first]) continue;
      const bool list = has_structured && last - first >= 4;
      if (list && !after_lists) continue;
      std::string text;
      for (std::size_t k = first; k <= last; ++k) text += toks[k].text, used[k] = true;
      reasons.push_back(text_for_message(text, false) + " is written in a form this reader does not read");
    }
    // A number with digit groups that could be read as a list of three or more is one number
    // here: a capability that takes lists says so.
    if (after_lists || !has_structured) return;
    for (std::size_t k = 0; k < n && k < numbers.written.size(); ++k)
      if (toks[k].kind == AskTokenKind::Number &&
          std::count(numbers.written[k].begin(), numbers.written[k].end(), ',') >= 2)
        reasons.push_back(text_for_message(numbers.written[k], false) + " is read as the number " +
                          text_for_message(toks[k].text, false) +
                          "; a list is read when written in brackets");
  }

  // A number too large to be one (1e309): the text as written is kept for the input, and the
  // reading says why it is not computed.
  InputValue not_finite(const InputSpec& x, std::string text) {
    reasons.push_back("the value " + text_for_message(text, false) + " of " + x.symbol + " is not a finite number");
    return InputValue(std::move(text));
  }

  // The value of input x written at the number token v (after "=" or ":", or after x's symbol
  // when `implicit`); the tokens it takes are marked used. With `implicit`, a value x cannot take
  // is left for the stated numbers, with no reason.
  std::optional<InputValue> number_value(const InputSpec& x, std::size_t v, bool implicit) {
    const AskToken& tv = toks[v];
    // A number that is no one value goes to the input as written, with its unit, and is doubted.
    if (const NumberForms::Doubtful why = doubtful_at(v); why != NumberForms::Doubtful::No) {
      std::string text = tv.text;
      if (const std::optional<UnitReading> u = read_unit_after(toks, n, v)) {
        text += " " + u->text;
        for (std::size_t k = v + 1; k < std::min(n, v + 1 + u->tokens); ++k) used[k] = true;
      }
      reasons.push_back(doubtful_value_doubt(text, why));
      return InputValue(doubtful_value_held(text, why));
    }
    if (takes_clock_time(x) && !dimensioned(pack, x.kind))
      if (std::optional<std::string> clock = clock_text_at(toks, v)) {
        used[v + 1] = used[v + 2] = true;
        return InputValue(std::move(*clock));
      }
    const std::optional<UnitReading> u = read_unit_after(toks, n, v);
    if (dimensioned(pack, x.kind)) {
      const bool fits = unit_fits(pack, x.kind, u);
      if (fits && !unit_runs_on(toks, v, *u)) {
        for (std::size_t k = v + 1; k < std::min(n, v + 1 + u->tokens); ++k) used[k] = true;
        std::string text = std::string(tv.text) + " " + u->text;
        if (!std::isfinite(tv.value)) return not_finite(x, std::move(text));
        return InputValue(std::move(text));
      }
      // A unit that fits only as far as it is read ("kg" of "kg/m3" for a mass) is not taken.
      if (!implicit)
        reasons.push_back(fits ? text_for_message(tv.text + " " + written_after(toks, v), false) +
                                     " is written in a unit this reader does not read"
                               : x.symbol + " needs a unit of its kind");
      return std::nullopt;
    }
    const bool pct = v + 1 < n && single(toks[v + 1], "%");
    const std::vector<std::string> unread = u ? std::vector<std::string>{} : unread_units_of_after(v);
    if (!no_unit_or_dimensionless(u) || (!unread.empty() && !names_unit_of(x, unread))) {
      if (!implicit) reasons.push_back(x.symbol + " is a pure number, but a unit is written after it");
      return std::nullopt;
    }
    if (pct) {
      const std::string named = plain_number_unit(x.meaning);
      if (!named.empty()) {
        if (implicit) return std::nullopt;
        reasons.push_back(x.symbol + " is a number in " + named + ": '%' after its value is not read");
        used[v] = used[v + 1] = true;
        return std::nullopt;
      }
      used[v + 1] = true;
    }
    if (!std::isfinite(tv.value)) return not_finite(x, tv.text + (pct ? "%" : ""));
    return InputValue(pct ? tv.value / 100 : tv.value);
  }

  // The units of an unread unit word right after the number at k.
  std::vector<std::string> unread_units_of_after(std::size_t k) const {
    return k + 1 < n ? unread_units_of(toks[k + 1], index) : std::vector<std::string>{};
  }

  // Whether a word (in index form) is the symbol of an input or the head word of its meaning's
  // phrase ("load" of "load as a fraction of the rating"; not of "no-load current").
  static bool names_head(const InputSpec& in, const std::string& w) {
    const std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
    return normalize_word(str_change_case(in.symbol, false)) == w || (!phrase.empty() && normalize_word(phrase.back()) == w);
  }

  // Whether the word at j and the word after it are both words of one input's name ("hour angle").
  bool names_with_next(std::size_t j) const {
    if (toks[j + 1].kind != AskTokenKind::Word) return false;
    const std::string a = normalize_word(without_apostrophes(toks[j].lower)), b = normalize_word(without_apostrophes(toks[j + 1].lower));
    for (const InputSpec& in : proc.inputs) {
      const std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
      for (std::size_t i = 0; i + 1 < phrase.size(); ++i)
        if (normalize_word(phrase[i]) == a && normalize_word(phrase[i + 1]) == b) return true;
    }
    return false;
  }

  // Whether a plain-number input is in one of these units ("aoi" of "70 degrees").
  static bool names_unit_of(const InputSpec& in, const std::vector<std::string>& units) {
    const std::string named = plain_number_unit(in.meaning);
    return !named.empty() && std::find(units.begin(), units.end(), named) != units.end();
  }

  const InputSpec* input_of_symbol(std::string_view lower) const {
    for (const InputSpec& in : proc.inputs)
      if (str_change_case(in.symbol, false) == lower) return &in;
    return nullptr;
  }

  // Step 1: symbol, "=" or ":", value. An input given two values that differ holds both as
  // written ("400 V or 415 V"), which its row refuses: the reader cannot tell which one is meant.
  void assignments() {
    if (n < 3) return;
    TextMapOf<std::string> written;  // what each input was given, as the question writes it
    for (std::size_t i = 0; i + 2 < n; ++i) {
      if (toks[i].kind != AskTokenKind::Word || !single(toks[i + 1], "=:")) continue;
      const InputSpec* x = input_of_symbol(toks[i].lower);
      const std::size_t v = i + 2;
      const AskToken& tv = toks[v];
      if (used[v] || symbols_listed_before_values(toks, i, input_symbols)) continue;
      if (x == nullptr) {
        if (index.symbols.contains(toks[i].lower) && (tv.kind == AskTokenKind::Number || tv.kind == AskTokenKind::Group)) {
          used[v] = true;
          ++unplaced;
        }
        continue;
      }
      std::optional<InputValue> value;
      if (tv.kind == AskTokenKind::Word) {
        if (x->type == "choice" || x->type == "text") {
          if (v == n - 1 || single(toks[v + 1], "!,.;?") || is_word(toks[v + 1], "and")) {
            value = InputValue(tv.text);
          } else {
            reasons.push_back(x->symbol + " is written as an expression this reader does not read");
          }
        }
      } else if (tv.kind == AskTokenKind::Number) {
        if (is_number_type(x->type)) value = number_value(*x, v, false);
      } else if (tv.kind == AskTokenKind::Group) {
        if (!is_number_type(x->type))
          if (std::optional<Json> list = read_list_value(tv.text)) value = InputValue(std::move(*list));
      }
      if (!value) continue;
      std::string text = std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : tv.text;
      if (tv.kind == AskTokenKind::Number && v + 1 < n && used[v + 1] && single(toks[v + 1], "%")) text += "%";
      // "VL = 400 V or 415 V", "Vr = 11 kV, well, 33 kV": the input holds both as written, which
      // its row refuses.
      if (tv.kind == AskTokenKind::Number)
        if (std::optional<std::string> other = or_value_after(toks, used, v); other || (other = restated_after(v))) {
          reasons.push_back(untold_values_doubt({text, *other}, {x->symbol}));
          text += " or " + *other;
          value = InputValue(text);
        }
      if (const auto earlier = written.find(x->symbol); earlier != written.end()) {
        reasons.push_back(x->symbol + " is given twice");
        if (earlier->second != text) {
          text = earlier->second + " or " + text;
          value = InputValue(text);
        }
      }
      written.insert_or_assign(x->symbol, text);
      place(x->symbol, std::move(*value));
      used[i] = used[i + 1] = used[v] = true;
      placed_from.insert_or_assign(x->symbol, std::pair(v, value_end(v)));
    }
    // An input's symbol right before a number names it, as "=" does, when another input's symbol
    // follows the number and its unit ("R 1 ohm X 2 ohm"): the words after a value would give it to
    // the next symbol.
    for (std::size_t i = 0; i + 2 < n; ++i) {
      if (used[i] || used[i + 1] || toks[i].kind != AskTokenKind::Word || toks[i + 1].kind != AskTokenKind::Number) continue;
      const InputSpec* x = input_of_symbol(toks[i].lower);
      if (x == nullptr || !is_number_type(x->type) || placed.contains(x->symbol)) continue;
      const std::optional<UnitReading> u = read_unit_after(toks, n, i + 1);
      const std::size_t after = i + 2 + (u ? u->tokens : 0);
      if (after >= n || toks[after].kind != AskTokenKind::Word) continue;
      const InputSpec* next = input_of_symbol(toks[after].lower);
      if (next == nullptr || next == x) continue;
      std::optional<InputValue> value = number_value(*x, i + 1, true);
      if (!value) continue;
      place(x->symbol, std::move(*value));
      used[i] = used[i + 1] = true;
      placed_from.insert_or_assign(x->symbol, std::pair(i + 1, value_end(i + 1)));
    }
  }

  // Whether a word names one of the inputs: its symbol, or a word of its word set.
  bool names_an_input(const AskToken& t) const {
    if (t.kind != AskTokenKind::Word) return false;
    if (input_symbols.contains(t.lower)) return true;
    const std::string w = normalize_word(without_apostrophes(t.lower));
    return !is_stop_word(w) && std::any_of(input_sets.begin(), input_sets.end(), [&](const WordSet& s) { return s.contains(w); });
  }

  // A value of the quantity of the value at v written after it in other words than a correction
  // ("Vr = 11 kV, well, 33 kV"): after a comma and one or two words that name no input, with no
  // name of its own after it; as written, its tokens marked used. None for any other text.
  std::optional<std::string> restated_after(std::size_t v) {
    std::size_t k = value_end(v) + 1;
    if (k >= n || !single(toks[k], ",")) return std::nullopt;
    std::size_t words = 0;
    for (++k; k < n && toks[k].kind == AskTokenKind::Word && words < 2; ++k, ++words)
      if (names_an_input(toks[k])) return std::nullopt;
    if (words == 0) return std::nullopt;
    if (k < n && single(toks[k], ",")) ++k;
    if (k >= n || toks[k].kind != AskTokenKind::Number || used[k] || doubtful_at(k) != NumberForms::Doubtful::No)
      return std::nullopt;
    const std::optional<UnitReading> a = read_unit_after(toks, n, v), b = read_unit_after(toks, n, k);
    if (a.has_value() != b.has_value() || (a && !dims_equal(a->unit.exponents, b->unit.exponents))) return std::nullopt;
    const std::size_t end = k + 1 + (b ? b->tokens : 0);
    if (end < n && names_an_input(toks[end])) return std::nullopt;
    for (std::size_t j = k; j < end; ++j) used[j] = true;
    return written_span(toks, k, end - 1);
  }

  // The last token of the value at the number token v: its unit's, as far as it was taken.
  std::size_t value_end(std::size_t v) const {
    std::size_t last = v;
    while (last + 1 < n && used[last + 1] && (unit[last + 1] || single(toks[last + 1], "%"))) ++last;
    return last;
  }

  bool number_at(std::size_t k) const {
    return k < n && toks[k].kind == AskTokenKind::Number && !used[k] && std::isfinite(toks[k].value) &&
           doubtful_at(k) == NumberForms::Doubtful::No;
  }

  // The words around a value that may name it, not a value next to it ("1 on day 172": "day"
  // names 172).
  static std::vector<ContextWord> naming_words(const std::vector<ContextWord>& context, const ContextSides& sides) {
    std::vector<ContextWord> out(context.begin(), context.begin() + static_cast<std::ptrdiff_t>(sides.before));
    const auto after = context.begin() + static_cast<std::ptrdiff_t>(sides.before_total);
    out.insert(out.end(), after, after + static_cast<std::ptrdiff_t>(sides.after));
    return out;
  }

  float naming_score(const std::vector<ContextWord>& naming, const WordSet& set) const {
    return ask::naming_score(naming, set, index.idf);
  }
  std::optional<std::size_t> named_input(const std::vector<ContextWord>& naming, const std::vector<const WordSet*>& sets,
                                         const std::vector<std::size_t>& columns) const {
    return input_named_by(naming, sets, columns, index.idf);
  }

  // Step 2: bracketed lists and runs of numbers, placed on the vector, matrix and edges inputs.
  void lists() {
    std::size_t paren_groups = 0;
    for (const AskToken& t : toks) paren_groups += t.kind == AskTokenKind::Group && t.text.starts_with("(");
    std::vector<std::pair<std::size_t, Json>> cands;
    std::vector<std::string> cand_texts;  // each list as the question writes it
    std::vector<std::size_t> cand_last;   // the last token of each
    for (std::size_t i = 0; i < n; ++i) {
      const AskToken& t = toks[i];
      if (t.kind == AskTokenKind::Group && !used[i]) {
        if (t.text.starts_with("(") && paren_groups >= 2)
          reasons.push_back("points written as pairs are read only by a documented form");
        if (std::optional<Json> list = read_list_value(t.text)) {
          cands.emplace_back(i, std::move(*list));
          cand_texts.push_back(t.text);
          cand_last.push_back(i);
        } else {
          reasons.push_back("a list that is not a list of numbers");
        }
        used[i] = true;
      } else if (has_structured && number_at(i)) {
        std::vector<std::size_t> run{i};
        for (std::size_t j = i; run.size() < kRunNumbers;) {
          if (j + 2 < n && single(toks[j + 1], ",") && number_at(j + 2)) {
            run.push_back(j + 2);
            j += 2;
            continue;
          }
          std::optional<std::size_t> after_and;
          if (j + 2 < n && is_word(toks[j + 1], "and") && number_at(j + 2)) {
            after_and = j + 2;
          } else if (j + 3 < n && single(toks[j + 1], ",") && is_word(toks[j + 2], "and") && number_at(j + 3)) {
            after_and = j + 3;
          }
          if (after_and && !(*after_and + 1 < n && single(toks[*after_and + 1], ","))) run.push_back(*after_and);
          break;
        }
        if (run.size() >= 3) {
          Json list = Json::array();
          for (std::size_t k : run) {
            list.push(Json::number(float_repr(toks[k].value)));
            used[k] = true;
          }
          cands.emplace_back(i, std::move(list));
          cand_texts.push_back(written_span(toks, run.front(), run.back()));
          cand_last.push_back(run.back());
        }
      }
    }
    if (cands.empty()) return;
    std::vector<const InputSpec*> structured;
    for (const InputSpec& in : proc.inputs)
      if (is_structured(in.type) && !placed.contains(in.symbol)) structured.push_back(&in);
    // Lists written one after the other after as many names ("currents and times of [1, 10] and
    // [100, 10]") pair with the names in the order written.
    // Whether list r + 1 is written right after list r, after "," or "and" or both.
    const auto next_follows = [&](std::size_t r) {
      std::size_t j = cand_last[r] + 1;
      if (j < n && single(toks[j], ",")) ++j;
      if (j < n && is_word(toks[j], "and")) ++j;
      return j == cands[r + 1].first && j > cand_last[r] + 1;
    };
    if (cands.size() >= 2 && structured.size() >= 2) {
      bool one_after_the_other = true;
      for (std::size_t r = 0; r + 1 < cands.size(); ++r) one_after_the_other = one_after_the_other && next_follows(r);
      const std::vector<std::vector<std::string>> names =
          one_after_the_other ? names_before(cands[0].first) : std::vector<std::vector<std::string>>{};
      std::size_t naming = 0;
      if (names.size() == cands.size())
        if (const std::optional<std::vector<std::size_t>> named = inputs_named(names, structured, naming)) {
          bool fit = true;
          for (std::size_t r = 0; r < cands.size(); ++r)
            fit = fit && fits(*structured[(*named)[r]], value_depth(cands[r].second));
          if (fit) {
            for (std::size_t r = 0; r < cands.size(); ++r) place(structured[(*named)[r]]->symbol, InputValue(cands[r].second));
            return;
          }
        }
    }
    std::vector<std::vector<ContextWord>> contexts;
    std::vector<OwnWords> own;
    for (std::size_t r = 0; r < cands.size(); ++r) {
      contexts.push_back(context_words_around(toks, cands[r].first, 0, &unit, &asked));
      own.push_back(own_words(toks, cands[r].first, cand_last[r] - cands[r].first, unit, asked, of_name, input_symbols));
    }
    // Lists written one right after the other ("[1, 10] and [100, 10]"): the words before the
    // first and after the last are the run's, no one list's.
    std::vector<bool> in_run(cands.size(), false);
    for (std::size_t r = 0; r + 1 < cands.size(); ++r)
      if (next_follows(r)) in_run[r] = in_run[r + 1] = true;
    std::vector<const WordSet*> sets;
    for (const InputSpec* in : structured) sets.push_back(&input_set(*in));
    // The inputs of these (candidate, input) pairs take the lists as the question writes them, all
    // of them joined by "or": none is taken for one of them.
    const auto place_untold = [&](const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
      std::vector<std::string> texts;
      for (const auto& [r, c] : pairs) texts.push_back(cand_texts[r]);
      for (const auto& [r, c] : pairs) place(structured[c]->symbol, InputValue(str_join(texts, " or ")));
    };
    // The lists placed on inputs of one shape, (candidate, input) in candidate order: their words
    // must tell them apart when there are two or more; those they do not are placed as written.
    const auto check_told = [&](const std::vector<std::pair<std::size_t, std::size_t>>& placed_pairs) {
      for (std::size_t depth : {std::size_t{1}, std::size_t{2}}) {
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        std::vector<std::size_t> columns;
        for (std::size_t c = 0; c < structured.size(); ++c)
          if (fits(*structured[c], depth)) columns.push_back(c);
        for (const auto& pr : placed_pairs)
          if (fits(*structured[pr.second], depth)) pairs.push_back(pr);
        if (pairs.size() < 2) continue;
        std::vector<TiedValue> tied;
        for (const auto& [r, c] : pairs)
          tied.push_back(TiedValue{r, c, in_run[r] ? Tie::None : tie_by_words(input_named_by(own[r], sets, columns, index.idf), c)});
        if (told_apart(tied)) continue;
        std::vector<std::string> values, inputs;
        for (const auto& [r, c] : pairs) values.push_back(json_to_text(cands[r].second));
        for (std::size_t c = 0; c < structured.size(); ++c)
          if (std::any_of(pairs.begin(), pairs.end(), [&](const auto& pr) { return pr.second == c; }))
            inputs.push_back(structured[c]->symbol);
        reasons.push_back(untold_values_doubt(values, inputs));
        place_untold(pairs);
      }
    };
    bool in_order = true, unclear = false;
    if (cands.size() >= 2 && structured.size() >= 2) {
      std::vector<std::vector<float>> m;
      bool positive = false;
      for (std::size_t r = 0; r < cands.size(); ++r) {
        std::vector<float> row;
        for (const InputSpec* in : structured) {
          row.push_back(fits(*in, value_depth(cands[r].second)) ? context_score(contexts[r], input_set(*in), index.idf) : 0.0f);
          positive = positive || row.back() > 0.0f;
        }
        m.push_back(std::move(row));
      }
      const ScoreAssignment a = assign_by_score(m, m.size(), 1.25f);
      if (a.pairs.size() == cands.size()) {
        std::vector<std::pair<std::size_t, std::size_t>> pairs(a.pairs.begin(), a.pairs.end());
        std::sort(pairs.begin(), pairs.end());
        for (const auto& [r, c] : a.pairs) place(structured[c]->symbol, InputValue(cands[r].second));
        check_told(pairs);
        in_order = false;
      } else if (positive) {
        reasons.push_back("which list is which is not clear from the words before them");
        unclear = true;
      }
    }
    if (!in_order) return;
    std::vector<std::pair<std::size_t, std::size_t>> in_order_pairs;
    std::size_t cursor = 0;
    for (std::size_t r = 0; r < cands.size(); ++r) {
      const std::size_t d = value_depth(cands[r].second);
      std::optional<std::size_t> taken;
      for (std::size_t k = cursor; k < structured.size(); ++k) {
        if (fits(*structured[k], d)) {
          taken = k;
          break;
        }
        if (structured[k]->required) break;
        cursor = k + 1;
      }
      if (taken) {
        place(structured[*taken]->symbol, InputValue(cands[r].second));
        in_order_pairs.emplace_back(r, *taken);
        cursor = *taken + 1;
      } else {
        ++unplaced;
      }
    }
    // Lists placed in order whose words did not tell which is which.
    if (unclear) {
      if (in_order_pairs.size() >= 2) place_untold(in_order_pairs);
    } else {
      check_told(in_order_pairs);
    }
  }

  bool compatible(const InputSpec& in, const Stated& s) const {
    const double x = toks[s.token].value;
    if (s.clock) return !dimensioned(pack, in.kind) && takes_clock_time(in) && in.type != "integer";
    if (s.duration) return hours_of(in);
    if (s.run_on) return false;
    if (!s.unread.empty()) return !dimensioned(pack, in.kind) && in.type != "integer" && names_unit_of(in, s.unread);
    bool ok = dimensioned(pack, in.kind) ? unit_fits(pack, in.kind, s.unit) : no_unit_or_dimensionless(s.unit);
    if (ok && in.type == "integer") ok = integral_ok(x) && !s.pct;
    return ok;
  }

  static WordSet output_set(const OutputSpec& o, bool with_symbol) {
    WordSet s = word_set_from_words(text_words(o.meaning));
    if (with_symbol)
      for (std::string& p : split_normalized_words(str_change_case(o.symbol, false), '_')) s.insert(std::move(p));
    return s;
  }

  // The value as the question writes it ("48 V", "2%", "14:30").
  std::string value_text(const Stated& s) const {
    const AskToken& t = toks[s.token];
    if (s.clock) return *s.clock;
    if (s.pct) return t.text + "%";
    if (s.duration) return t.text + " " + toks[s.token + 1].text;
    return s.unit ? t.text + " " + s.unit->text : t.text;
  }

  // Step 3: single numbers placed by the words around them.
  void stated_numbers() {
    std::vector<Stated> nums;
    const auto named = index.numbered_names.find(proc.key);
    bool clock_input = false;
    for (const InputSpec& in : proc.inputs)
      clock_input = clock_input || (is_number_type(in.type) && !placed.contains(in.symbol) && takes_clock_time(in));
    // A duration ("3 days", "in a week") is read when an input open counts hours.
    bool hours_input = false;
    for (const InputSpec& in : proc.inputs) hours_input = hours_input || (!placed.contains(in.symbol) && hours_of(in));
    std::vector<bool> minutes(n, false);  // the minutes of a clock time: part of its value
    for (std::size_t k = 0; k < n; ++k) {
      const bool article = hours_input && !used[k] && duration_article_at(toks, k);
      if ((toks[k].kind != AskTokenKind::Number && !article) || used[k] || minutes[k] || (k > 0 && toks[k - 1].text == "^"))
        continue;
      // A whole number written after a word that the capability's meanings write with it
      // ("transformer 1") is part of a name, not a stated value.
      if (k > 0 && toks[k - 1].kind == AskTokenKind::Word && named != index.numbered_names.end()) {
        const std::pair<std::string, std::string> written(normalize_word(without_apostrophes(toks[k - 1].lower)), toks[k].text);
        if (std::find(named->second.begin(), named->second.end(), written) != named->second.end()) continue;
      }
      Stated s;
      s.token = k;
      s.pct = k + 1 < n && single(toks[k + 1], "%");
      s.doubtful = doubtful_at(k);
      std::size_t span = 0;
      if (clock_input && s.doubtful == NumberForms::Doubtful::No) s.clock = clock_text_at(toks, k);
      if (hours_input && !s.clock && !s.pct && s.doubtful == NumberForms::Doubtful::No && duration_word_after(toks, k))
        s.duration = duration_unit(toks[k + 1].lower);
      if (s.duration) {
        span = 1;
      } else if (s.clock) {
        minutes[k + 2] = true;
        span = 2;
      } else if (s.pct) {
        span = 1;
      } else {
        s.unit = read_unit_after(toks, n, k);
        if (s.unit) {
          s.run_on = unit_runs_on(toks, k, *s.unit);
          span = s.unit->tokens;
        } else {
          s.unread = unread_units_of_after(k);
          // A unit word that begins an input's name with the word after it is that name ("30 hour
          // angle").
          if (!s.unread.empty() && k + 2 < n && names_with_next(k + 1)) s.unread.clear();
          span = s.unread.empty() ? 0 : 1;
        }
      }
      ContextSides sides;
      s.context = context_words_around(toks, k, span, &unit, &asked, &sides);
      s.naming = naming_words(s.context, sides);
      s.own = own_words(toks, k, span, unit, asked, of_name, input_symbols);
      s.span = span;
      if (s.doubtful != NumberForms::Doubtful::No) reasons.push_back(doubtful_value_doubt(value_text(s), s.doubtful));
      nums.push_back(std::move(s));
    }
    std::vector<const InputSpec*> inputs;
    std::vector<const WordSet*> sets;
    for (const InputSpec& in : proc.inputs)
      if (is_number_type(in.type) && !placed.contains(in.symbol)) inputs.push_back(&in), sets.push_back(&input_set(in));
    for (std::size_t r = 0; r < nums.size(); ++r) nums[r].run_first = r;
    for (std::size_t r = 0; r + 1 < nums.size(); ++r)
      if (joined(nums[r], nums[r + 1]) && (kind_of(nums[r]) == kind_of(nums[r + 1]) || !nums[r].unit) &&
          !named_apart(nums[r], nums[r + 1], inputs)) {
        nums[r].in_run = nums[r + 1].in_run = true;
        nums[r + 1].run_first = nums[r].run_first;
      }
    // A whole number written right before the word for the things an input counts ("60 cells")
    // is that count.
    for (Stated& st : nums) st.counted = counted_input(st, inputs);
    // One duration and one open input that counts hours: the duration is its value.
    std::vector<std::size_t> hour_columns, durations;
    for (std::size_t c = 0; c < inputs.size(); ++c)
      if (hours_of(*inputs[c])) hour_columns.push_back(c);
    for (std::size_t r = 0; r < nums.size(); ++r)
      if (nums[r].duration) durations.push_back(r);
    if (hour_columns.size() == 1 && durations.size() == 1) nums[durations[0]].counted = hour_columns[0];
    // A percentage right before a word of the one open input that takes a part of a rating ("at 75
    // % load": the load as a fraction of the rating) is its value.
    for (Stated& st : nums) {
      const std::size_t k = st.token;
      if (st.counted || !st.pct || k + 2 >= n || toks[k + 2].kind != AskTokenKind::Word) continue;
      // "2 kW at 75 % load" says what another value is at.
      if (k >= 2 && is_word(toks[k - 1], "at") && (unit[k - 2] || toks[k - 2].kind == AskTokenKind::Number)) continue;
      const std::string w = normalize_word(without_apostrophes(toks[k + 2].lower));
      std::vector<std::size_t> columns;
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (takes_part(*inputs[c]) && names_head(*inputs[c], w)) columns.push_back(c);
      if (columns.size() == 1) st.counted = columns[0];
    }
    // Values listed after the names they pair with in the order written ("R and X are 2 ohm and 7
    // ohm"): their pairs, and the values whose names do not pair with them one to one.
    const NamedLists lists_of_names = named_lists(nums, inputs);
    // An input that is the only open one of its dimension takes a value written in a unit of
    // that dimension even without a context word for it (the formula readings' bonus of 1).
    std::vector<float> unique_bonus(inputs.size(), 0.0f);
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      const DimExponents* d = kind_dim(pack, inputs[c]->kind);
      if (d == nullptr || is_dimensionless(*d)) continue;
      const auto same = std::count_if(inputs.begin(), inputs.end(), [&](const InputSpec* in) {
        const DimExponents* e = kind_dim(pack, in->kind);
        return e != nullptr && dims_equal(*e, *d);
      });
      if (same == 1) unique_bonus[c] = kUniqueDimensionBonus;
    }
    // A unit that one of the open inputs of its dimension alone is in tells that input as well
    // ("Mvar" of the reactive power among powers in W and var, "kVA" of a rating among losses).
    std::vector<std::optional<std::size_t>> unit_named(nums.size());
    for (std::size_t r = 0; r < nums.size(); ++r) {
      const std::optional<DimExponents> kind = kind_of(nums[r]);
      if (!kind || nums[r].run_on) continue;
      std::vector<std::size_t> columns;
      std::vector<std::string> units;
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (const DimExponents* d = kind_dim(pack, inputs[c]->kind); d != nullptr && dims_equal(*d, *kind)) {
          columns.push_back(c);
          units.push_back(pack.kinds.find(inputs[c]->kind)->second.unit);
        }
      if (columns.size() < 2) continue;
      if (const std::optional<std::size_t> u = unit_without_prefix(nums[r].unit->text, units)) unit_named[r] = columns[*u];
    }
    const auto bonus = [&](std::size_t r, std::size_t c) {
      return unique_bonus[c] + (unit_named[r] == c ? kUniqueUnitBonus : 0.0f);
    };
    std::vector<std::vector<float>> m(nums.size(), std::vector<float>(inputs.size(), 0.0f));
    for (std::size_t r = 0; r < nums.size(); ++r)
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (compatible(*inputs[c], nums[r])) m[r][c] = context_score(nums[r].context, *sets[c], index.idf) + bonus(r, c);
    // The pairs the names give, and the counts of what an input counts, are made; their values and
    // inputs take no part in the placement.
    std::vector<bool> told_by_names(nums.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> forced = lists_of_names.pairs;
    for (std::size_t r = 0; r < nums.size(); ++r)
      if (nums[r].counted && compatible(*inputs[*nums[r].counted], nums[r]) &&
          std::none_of(forced.begin(), forced.end(), [&](const auto& pr) { return pr.first == r || pr.second == *nums[r].counted; }))
        forced.emplace_back(r, *nums[r].counted);
    for (const auto& [r, c] : forced) {
      told_by_names[r] = true;
      std::fill(m[r].begin(), m[r].end(), 0.0f);
      for (std::vector<float>& row : m) row[c] = 0.0f;
    }
    ScoreAssignment a = assign_by_score(m, nums.size(), 1.5f);
    for (const auto& [r, c] : forced) {
      a.pairs.emplace_back(r, c);
      std::erase(a.free_rows, r);
      std::erase(a.free_columns, c);
    }
    std::vector<std::size_t> required_free;
    for (std::size_t c : a.free_columns)
      if (inputs[c]->required) required_free.push_back(c);
    if (a.free_rows.size() == 1 && required_free.size() == 1) {
      const std::size_t r = a.free_rows[0], c = required_free[0];
      if (std::all_of(m[r].begin(), m[r].end(), [](float x) { return x == 0.0f; }) && !told_by_names[r] &&
          lone_number_fits(*inputs[c], nums[r])) {
        a.pairs.emplace_back(r, c);
        a.free_rows.clear();
      }
    }
    // A value left unplaced whose own words name one input of its kind that no value takes
    // ("180 surface azimuth", "surface tilt 30" beside it) goes to it: the words around it named
    // another input as well, but its own name only this one.
    for (auto it = a.free_rows.begin(); it != a.free_rows.end();) {
      if (nums[*it].pct) {  // a percentage is of something ("at 75 % load") as often as it is a value
        ++it;
        continue;
      }
      std::vector<std::size_t> of_kind;
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (compatible(*inputs[c], nums[*it])) of_kind.push_back(c);
      const std::optional<std::size_t> c = input_named_by(nums[*it].own, sets, of_kind, index.idf);
      if (!c || std::any_of(a.pairs.begin(), a.pairs.end(), [&](const auto& pr) { return pr.second == *c; })) {
        ++it;
        continue;
      }
      a.pairs.emplace_back(*it, *c);
      it = a.free_rows.erase(it);
    }
    // A value left unplaced whose unit's dimension is that of exactly one input still open, and of
    // no other value left unplaced, goes to that input: the only open one of its dimension now
    // ("50 kVA" once the losses in W are placed).
    std::vector<std::pair<std::size_t, std::size_t>> late;
    const auto dimension_of = [&](std::size_t r) -> const DimExponents* {
      const Stated& s = nums[r];
      return s.pct || s.clock || s.run_on || !s.unit || is_dimensionless(s.unit->unit.exponents) ? nullptr
                                                                                                 : &s.unit->unit.exponents;
    };
    for (std::size_t r : a.free_rows) {
      const DimExponents* d = dimension_of(r);
      if (d == nullptr) continue;
      if (std::count_if(a.free_rows.begin(), a.free_rows.end(), [&](std::size_t r2) {
            const DimExponents* e = dimension_of(r2);
            return e != nullptr && dims_equal(*e, *d);
          }) != 1)
        continue;
      std::optional<std::size_t> col;
      std::size_t cols = 0;
      for (std::size_t c : a.free_columns) {
        if (std::any_of(a.pairs.begin(), a.pairs.end(), [&](const auto& pr) { return pr.second == c; })) continue;
        const DimExponents* e = kind_dim(pack, inputs[c]->kind);
        if (e != nullptr && dims_equal(*e, *d)) col = c, ++cols;
      }
      if (cols == 1 && compatible(*inputs[*col], nums[r])) late.emplace_back(r, *col);
    }
    for (const auto& [r, c] : late) {
      a.pairs.emplace_back(r, c);
      unique_bonus[c] = kUniqueDimensionBonus;
      std::erase(a.free_rows, r);
    }
    // Values whose inputs the question does not tell: each of those inputs takes the values as
    // written, joined by "or", so that no number is taken for one of them.
    std::vector<std::string> untold_text(nums.size());
    const auto untold = [&](const std::vector<std::size_t>& rows, const std::vector<std::pair<std::size_t, std::size_t>>& group) {
      std::vector<std::string> values;
      for (std::size_t r : rows) values.push_back(value_text(nums[r]));
      for (const auto& [r, c] : group) untold_text[r] = str_join(values, " or ");
    };
    // Values listed after names that do not pair with them: the inputs the placement gave them,
    // or, with fewer than two of those, the inputs of their kind, each take all of them as written.
    std::vector<std::pair<std::size_t, std::string>> doubted_inputs;  // (input, text)
    for (std::size_t d = 0; d < lists_of_names.doubted.size(); ++d) {
      const std::vector<std::size_t>& rows = lists_of_names.doubted[d];
      const auto in_run = [&](std::size_t r) { return std::find(rows.begin(), rows.end(), r) != rows.end(); };
      std::vector<std::size_t> columns;
      for (const auto& pr : a.pairs)
        if (in_run(pr.first)) columns.push_back(pr.second);
      if (columns.size() < 2) {
        columns.clear();
        for (std::size_t c : lists_of_names.doubted_columns[d])
          if (std::none_of(a.pairs.begin(), a.pairs.end(), [&](const auto& pr) { return pr.second == c && !in_run(pr.first); }))
            columns.push_back(c);
      }
      std::sort(columns.begin(), columns.end());
      std::erase_if(a.pairs, [&](const auto& pr) { return in_run(pr.first); });
      std::erase_if(a.free_rows, in_run);
      std::vector<std::string> values, names;
      for (std::size_t r : rows) values.push_back(value_text(nums[r]));
      for (std::size_t c : columns) {
        names.push_back(inputs[c]->symbol);
        doubted_inputs.emplace_back(c, str_join(values, " or "));
      }
      reasons.push_back(untold_values_doubt(values, names));
    }
    // A value in a unit left to no input, whose words name no other input of its kind, while an
    // input that takes it holds another value of its kind ("air from 18 degC to 22 degC"): which of
    // them the input takes is not told.
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    std::vector<bool> contested(nums.size(), false);  // a value left to no input, given with another
    for (const std::pair<std::size_t, std::size_t>& pair : a.pairs) {
      const std::size_t r2 = pair.first, c = pair.second;
      const std::optional<DimExponents> kind = kind_of(nums[r2]);
      std::vector<std::size_t> rows{r2};
      std::vector<std::size_t> of_kind;
      for (std::size_t c2 = 0; c2 < inputs.size(); ++c2)
        if (const DimExponents* d = kind_dim(pack, inputs[c2]->kind); kind && d != nullptr && dims_equal(*d, *kind))
          of_kind.push_back(c2);
      if (kind && !told_by_names[r2])
        for (std::size_t r : a.free_rows)
          if (kind_of(nums[r]) == kind && compatible(*inputs[c], nums[r]) &&
              std::none_of(of_kind.begin(), of_kind.end(),
                           [&](std::size_t c2) { return c2 != c && naming_score(nums[r].naming, *sets[c2]) > 0.0f; }))
            rows.push_back(r);
      // A pure number written in a run with values left to no input ("0% and 10%"): which of them
      // the input takes is not told either.
      if (!kind && !told_by_names[r2] && nums[r2].in_run)
        for (std::size_t r : a.free_rows)
          if (nums[r].run_first == nums[r2].run_first && compatible(*inputs[c], nums[r])) rows.push_back(r);
      if (rows.size() == 1) {
        kept.emplace_back(r2, c);
        continue;
      }
      std::sort(rows.begin(), rows.end());
      std::vector<std::string> values;
      for (std::size_t r : rows) values.push_back(value_text(nums[r])), contested[r] = true;
      reasons.push_back(untold_values_doubt(values, {inputs[c]->symbol}));
      untold(rows, {{r2, c}});
    }
    std::erase_if(a.free_rows, [&](std::size_t r) { return contested[r]; });
    for (const auto& group : told_values(nums, inputs, sets, kept, told_by_names)) {
      std::vector<std::size_t> rows;
      for (const auto& pr : group) rows.push_back(pr.first);
      untold(rows, group);
    }
    // Whether the words around a value describe a result instead: only the words that name no
    // other value count. Those of the asked quantity and its qualifier name the result asked for
    // and what it belongs to; those of a choice ("lagging") name a choice input's value; those of
    // another input that takes a value name that value ("500 m site altitude on day 172"), a
    // choice input whose choice the question writes among them, in its own words or in others
    // ("connection of the load" for "in star" or "Y-connected"); those of the capability's name say what it is about, its inputs and results alike
    // ("hydrogen" of a hydrogen tank).
    WordSet named_elsewhere;
    if (!a.pairs.empty()) {
      named_elsewhere = choice_words_of(proc);
      for (const InputSpec& in : proc.inputs)
        if (placed.contains(in.symbol) ||
            (in.type == "choice" && (written_choices(in, pieces).size() == 1 || writes_one_choice(in))))
          named_elsewhere.insert(input_set(in).begin(), input_set(in).end());
      for (const auto& [r, c] : a.pairs) named_elsewhere.insert(sets[c]->begin(), sets[c]->end());
      for (std::string& w : text_words(proc.name)) named_elsewhere.insert(std::move(w));
    }
    for (const auto& [c, text] : doubted_inputs) place(inputs[c]->symbol, InputValue(text));
    for (const auto& [r, c] : a.pairs) {
      const InputSpec& in = *inputs[c];
      const Stated& s = nums[r];
      const AskToken& t = toks[s.token];
      const float own = context_score(s.context, *sets[c], index.idf) + bonus(r, c);
      std::vector<ContextWord> around = context_words_around(toks, s.token, s.span, &unit, &asked_and_qualifier);
      const WordSet& own_words = *sets[c];
      std::erase_if(around, [&](const ContextWord& w) { return named_elsewhere.contains(w.word) && !own_words.contains(w.word); });
      if (output_sets.empty())
        for (const OutputSpec& o : proc.outputs) output_sets.push_back(output_set(o, true));
      // Such a value may belong to the result, not to this input: a required input is left for
      // the user to give (one Compute asks for it) rather than computed with it.
      bool result_words = false;
      if (!told_by_names[r])
        for (const WordSet& o : output_sets)
          if (context_score(around, o, index.idf) > own) {
            reasons.push_back("the words before " + text_for_message(t.text, false) + " describe a result, not " +
                              in.symbol);
            result_words = true;
            break;
          }
      if (result_words && in.required) continue;
      placed_from.insert_or_assign(in.symbol, std::pair(s.token, s.token + s.span));
      const double x = t.value;
      if (!untold_text[r].empty()) {
        place(in.symbol, InputValue(untold_text[r]));
      } else if (s.doubtful != NumberForms::Doubtful::No) {
        place(in.symbol, InputValue(doubtful_value_held(value_text(s), s.doubtful)));
      } else if (s.clock) {
        place(in.symbol, InputValue(*s.clock));
      } else if (s.duration) {
        // A duration on an input that counts hours, converted exactly ("a week": 168).
        const double hours = duration_in_hours(t.kind == AskTokenKind::Number ? x : 1.0, *s.duration);
        place(in.symbol, InputValue(hours));
        notes.push_back(text_for_message(value_text(s), false) + " is read as " + hours_text(hours) + " hours");
      } else if (!std::isfinite(x)) {
        place(in.symbol, not_finite(in, value_text(s)));
      } else if (dimensioned(pack, in.kind)) {
        place(in.symbol, InputValue(t.text + " " + s.unit->text));
      } else if (s.pct) {
        // A percentage of a pure number is the fraction the procedures take, where the number is
        // one ("as a fraction or a percentage"); a number in degrees, MW or hours takes no "%".
        const std::string unit_named = plain_number_unit(in.meaning);
        if (unit_named.empty()) {
          place(in.symbol, InputValue(x / 100));
        } else {
          reasons.push_back(in.symbol + " is a number in " + unit_named + ": '%' after its value is not read");
        }
      } else if (in.type == "integer") {
        place(in.symbol, InputValue(saturating_int(x)));
      } else {
        place(in.symbol, InputValue(x));
      }
    }
    // A value no input takes whose words name an optional input still open ("armature resistance
    // 0.2 Ohm") goes to it as written: the input's default is never taken in its place.
    for (auto it = a.free_rows.begin(); it != a.free_rows.end();) {
      const Stated& s = nums[*it];
      std::vector<std::size_t> open;
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (!placed.contains(inputs[c]->symbol)) open.push_back(c);
      const std::optional<std::size_t> c = named_input(s.naming, sets, open);
      if (!c || inputs[*c]->required) {
        ++it;
        continue;
      }
      const std::string text = written_value(s);
      reasons.push_back(inputs[*c]->symbol + " is written as " + text_for_message(text, false) +
                        ", which this reader does not read");
      place(inputs[*c]->symbol, InputValue(text));
      it = a.free_rows.erase(it);
    }
    unplaced += a.free_rows.size();
  }

  // The value at a stated number as the question writes it, with the word after it that may be a
  // unit this reader does not read ("0.2 Ohm", "40 percent").
  std::string written_value(const Stated& s) const {
    if (s.unit || s.clock || s.pct) return value_text(s);
    const std::size_t k = s.token;
    const AskToken& t = toks[k];
    if (k + 1 < n && toks[k + 1].kind == AskTokenKind::Word && !is_stop_word(toks[k + 1].lower) &&
        !is_connector_word(toks[k + 1].lower))
      return t.text + (toks[k + 1].space_before ? " " : "") + toks[k + 1].text;
    return t.text;
  }

  // Of the stated numbers, the values written as a list after as many names ("R and X are 2 ohm
  // and 7 ohm", "stator and rotor resistances of 0.5 ohm and 0.4 ohm", "... respectively"): the
  // (value, input) pairs, in the order written, where each name names one input of the values'
  // kind; and the values whose names do not pair with them one to one.
  struct NamedLists {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<std::vector<std::size_t>> doubted;
    std::vector<std::vector<std::size_t>> doubted_columns;  // of each, the inputs of its kind
  };

  // A stated value's kind: its unit's dimension; none for a pure number.
  static std::optional<DimExponents> kind_of(const Stated& s) {
    if (s.unit && !s.pct && !is_dimensionless(s.unit->unit.exponents)) return s.unit->unit.exponents;
    return std::nullopt;
  }

  // The names written right before the stated number at k, in the order written, each as its
  // words in index form: phrases joined by "and" or commas, each perhaps after an article ("the
  // core loss and the copper loss"), after a linking word ("are", "of", "=") and "respectively"
  // and after what the last name is of ("of the line", "per phase"), back to a word or mark that
  // names nothing (a stop word, a connector, a number, a unit).
  std::vector<std::vector<std::string>> names_before(std::size_t k) const {
    static constexpr std::string_view kArticles[] = {"the", "its", "a", "an", "their"};
    std::size_t p = k;
    if (p > 0 && is_word(toks[p - 1], "respectively")) --p;
    if (p > 0 && links_name_to_value(toks[p - 1])) --p;
    if (p > 0 && is_word(toks[p - 1], "respectively")) --p;
    // What the last name is of: the words back to the nearest connector, after a name word.
    for (std::size_t j = p; j-- > 0;) {
      const AskToken& t = toks[j];
      if (t.kind != AskTokenKind::Word || t.lower == "and" || unit[j] || p - j > 4) break;
      if (!is_connector_word(t.lower)) continue;
      if (j > 0 && toks[j - 1].kind == AskTokenKind::Word && !unit[j - 1] && toks[j - 1].lower != "and" &&
          !is_connector_word(toks[j - 1].lower) && !is_stop_word(normalize_word(without_apostrophes(toks[j - 1].lower))))
        p = j;
      break;
    }
    std::vector<std::vector<std::string>> names;
    std::vector<std::string> name;
    for (; p > 0; --p) {
      const AskToken& t = toks[p - 1];
      if (unit[p - 1]) break;
      if (t.kind == AskTokenKind::Word && t.lower != "and") {
        // An article between the names' "and" and a name is no part of it.
        if (!name.empty() && p >= 2 && (is_word(toks[p - 2], "and") || single(toks[p - 2], ",")) &&
            std::find(std::begin(kArticles), std::end(kArticles), t.lower) != std::end(kArticles))
          continue;
        std::string w = normalize_word(without_apostrophes(t.lower));
        // An input's symbol is a name even where it is a stop word ("I and IL are 2 A and 5 A").
        if ((is_stop_word(w) && !input_symbols.contains(t.lower)) || is_connector_word(t.lower) || t.lower == "respectively" ||
            name.size() == 4)
          break;
        name.insert(name.begin(), std::move(w));
        continue;
      }
      if (!(is_word(t, "and") || single(t, ",")) || name.empty()) break;
      names.push_back(std::move(name));
      name.clear();
    }
    // A name right after another value is that value's ("4 V open-circuit voltage, series and
    // polarization resistances of ..."), but for an input's symbol.
    const bool after_value = p > 0 && (unit[p - 1] || toks[p - 1].kind == AskTokenKind::Number);
    if (!name.empty() && !(after_value && !(name.size() == 1 && input_symbols.contains(toks[p].lower))))
      names.push_back(std::move(name));
    std::reverse(names.begin(), names.end());
    return names;
  }

  // The words that may name an input in a list of names: its symbol, the pieces of its symbol and
  // the words of its meaning's phrase (before its first connector, without asides: "rotor
  // resistance" of "rotor resistance per phase referred to the stator"); and its head word.
  struct NameWords {
    WordSet words;
    std::string symbol, head;
    std::vector<std::string> phrase;  // the words of its meaning's phrase, in index form
  };
  static NameWords name_words(const InputSpec& in) {
    NameWords w;
    const std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
    for (const std::string& x : phrase) w.words.insert(normalize_word(x)), w.phrase.push_back(normalize_word(x));
    if (!phrase.empty()) w.head = normalize_word(phrase.back());
    w.symbol = normalize_word(str_change_case(in.symbol, false));
    for (std::string& p : split_normalized_words(str_change_case(in.symbol, false), '_'))
      if (!p.empty()) w.words.insert(std::move(p));
    w.words.insert(w.symbol);
    return w;
  }

  // The input each of the names names among `inputs` (by their name words, with the placement's
  // margin), in the order of the names, when they name them one to one; `naming` receives how
  // many of the names name some input. A name without a word that heads an input's name takes the
  // head of the last name ("stator and rotor resistances": the stator resistance).
  static std::optional<std::vector<std::size_t>> inputs_named(const std::vector<std::vector<std::string>>& names,
                                                              const std::vector<const InputSpec*>& inputs,
                                                              std::size_t& naming) {
    std::vector<NameWords> words;
    for (const InputSpec* in : inputs) words.push_back(name_words(*in));
    const auto heads = [&](const std::string& w) {
      return std::any_of(words.begin(), words.end(), [&](const NameWords& x) { return w == x.head || w == x.symbol; });
    };
    const std::string& shared_head = names.back().back();
    std::vector<std::vector<float>> scores;
    naming = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::vector<std::string> name = names[i];
      if (i + 1 < names.size() && heads(shared_head) && std::none_of(name.begin(), name.end(), heads))
        name.push_back(shared_head);
      std::vector<float> row;
      for (const NameWords& x : words) {
        float score = 0.0f;
        for (const std::string& w : name) score += w == x.symbol ? 2.0f : x.words.contains(w) ? 1.0f : 0.0f;
        // A name that is the whole phrase of an input's meaning ("surface azimuth") names it more
        // than a word of it that is another input's symbol ("azimuth").
        if (name.size() >= 2 && name == x.phrase) score += 2.0f;
        row.push_back(score);
      }
      naming += std::any_of(row.begin(), row.end(), [](float x) { return x > 0.0f; });
      scores.push_back(std::move(row));
    }
    const ScoreAssignment a = assign_by_score(scores, scores.size(), kTellRatio);
    if (a.pairs.size() != names.size()) return std::nullopt;
    std::vector<std::size_t> out(names.size());
    for (const auto& [name, c] : a.pairs) out[name] = c;
    return out;
  }

  // Whether two values written one after the other are told apart by names of their own: the
  // name written right before the first and the words right after the second name two inputs
  // ("solar zenith 50 and 120 solar azimuth", "initial pressure 1 bar, 700 bar final pressure").
  bool named_apart(const Stated& a, const Stated& b, const std::vector<const InputSpec*>& inputs) const {
    std::vector<const WordSet*> sets;
    std::vector<std::size_t> all;
    for (std::size_t c = 0; c < inputs.size(); ++c) sets.push_back(&input_set(*inputs[c])), all.push_back(c);
    const std::optional<std::size_t> x = input_named_by(a.own.before, sets, all, index.idf);
    const std::optional<std::size_t> y = x ? input_named_by(b.own.further, sets, all, index.idf) : std::nullopt;
    return x && y && *x != *y;
  }

  // Two stated values written one after the other, joined by "and", "," or ", and".
  bool joined(const Stated& a, const Stated& b) const {
    std::size_t j = a.token + a.span + 1;
    if (j < b.token && single(toks[j], ",")) ++j;
    if (j < b.token && is_word(toks[j], "and")) ++j;
    return j == b.token && j > a.token + a.span + 1;
  }

  // The input among `inputs` that counts the things the word right after the stated number names
  // ("60 cells": the number of cells in series), for a whole number without a unit; none else.
  std::optional<std::size_t> counted_input(const Stated& s, const std::vector<const InputSpec*>& inputs) const {
    const std::size_t k = s.token;
    if (s.unit || s.pct || s.clock || s.doubtful != NumberForms::Doubtful::No || !integral_ok(toks[k].value) ||
        k + 1 >= n || toks[k + 1].kind != AskTokenKind::Word)
      return std::nullopt;
    const std::string things = normalize_word(without_apostrophes(toks[k + 1].lower));
    std::optional<std::size_t> found;
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      if (counted_things_of(*inputs[c]) != things) continue;
      if (found) return std::nullopt;
      found = c;
    }
    return found;
  }

  NamedLists named_lists(std::vector<Stated>& nums, const std::vector<const InputSpec*>& inputs) const {
    NamedLists out;
    const auto plain = [](const Stated& s) {
      return !s.clock && !s.duration && !s.run_on && s.unread.empty() && s.doubtful == NumberForms::Doubtful::No;
    };
    // A run goes on over values of its kind ("10 mohm and 20 mohm, 1000 F": the two resistances),
    // a value without a unit taking the next one's ("2 and 7 ohm"); percentages list with
    // percentages only ("0% and 10%").
    const auto goes_on = [&](const Stated& a, const Stated& b) {
      return plain(a) && plain(b) && (kind_of(a) == kind_of(b) || !a.unit) && joined(a, b) &&
             !named_apart(a, b, inputs);
    };
    for (std::size_t r = 0; r < nums.size();) {
      std::vector<std::size_t> run{r};
      while (run.back() + 1 < nums.size() && goes_on(nums[run.back()], nums[run.back() + 1])) run.push_back(run.back() + 1);
      r = run.back() + 1;
      if (run.size() < 2) continue;
      // Values past as many as the names before the run, each named by its own words after it, are
      // no values of the list ("S and P_core are 100 kVA and 500 W, 2000 W full-load copper loss").
      if (const std::size_t listed = names_before(nums[run[0]].token).size(); listed >= 2 && listed < run.size()) {
        std::vector<const WordSet*> sets;
        std::vector<std::size_t> all;
        for (std::size_t c = 0; c < inputs.size(); ++c) sets.push_back(&input_set(*inputs[c])), all.push_back(c);
        bool named = true;
        for (std::size_t i = listed; i < run.size() && named; ++i)
          named = input_named_by(nums[run[i]].own.after, sets, all, index.idf).has_value();
        if (named) run.resize(listed);
      }
      // One kind: the last value's; the values before it are of that kind, or written without a
      // unit, which then is the last one's ("2 and 7 ohm").
      const Stated& last = nums[run.back()];
      const std::optional<DimExponents> kind = kind_of(last);
      bool one_kind = true;
      for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        const Stated& s = nums[run[i]];
        one_kind = one_kind && (kind_of(s) == kind || (kind && !s.unit));
      }
      if (!one_kind) continue;
      std::vector<std::vector<std::string>> names = names_before(nums[run[0]].token);
      if (names.size() < 2) continue;
      std::vector<std::size_t> columns;
      for (std::size_t c = 0; c < inputs.size(); ++c) {
        const DimExponents* d = kind_dim(pack, inputs[c]->kind);
        const bool of_kind = kind ? d != nullptr && dims_equal(*d, *kind) : !dimensioned(pack, inputs[c]->kind);
        if (of_kind) columns.push_back(c);
      }
      if (columns.size() < 2) continue;
      std::vector<const InputSpec*> of_kind;
      for (std::size_t c : columns) of_kind.push_back(inputs[c]);
      // Names before the ones the values pair with that write neither the symbol nor the head word
      // of an input of their kind are words of what goes before ("for hydrogen, initial pressure
      // and final pressure are ...", "with 3% slip, R1 and X1 are ...", "a single line-to-ground
      // fault, X1 and X0 are ...").
      if (names.size() > run.size()) {
        const std::size_t extra = names.size() - run.size();
        bool none = true;
        for (const InputSpec* in : of_kind) {
          const NameWords x = name_words(*in);
          for (std::size_t i = 0; i < extra && none; ++i)
            none = std::none_of(names[i].begin(), names[i].end(), [&](const std::string& w) { return w == x.symbol || w == x.head; });
        }
        if (none) names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(extra));
      }
      std::size_t naming = 0;
      const std::optional<std::vector<std::size_t>> named = inputs_named(names, of_kind, naming);
      if (naming < 2) continue;  // words before a list that are no names of its values
      bool paired = named && names.size() == run.size();
      std::vector<std::pair<std::size_t, std::size_t>> pairs;
      if (paired)
        for (std::size_t i = 0; i < run.size(); ++i) pairs.emplace_back(run[i], columns[(*named)[i]]);
      if (paired) {
        // The values take the unit written after the last of them, and must fit their inputs.
        std::vector<Stated> shared;
        for (std::size_t r2 : run) {
          shared.push_back(nums[r2]);
          if (kind && !shared.back().unit) shared.back().unit = last.unit;
        }
        for (const auto& [r2, c] : pairs)
          paired = paired && compatible(*inputs[c], shared[static_cast<std::size_t>(
                                                        std::find(run.begin(), run.end(), r2) - run.begin())]);
        if (paired) {
          for (std::size_t i = 0; i < run.size(); ++i) nums[run[i]].unit = shared[i].unit;
          out.pairs.insert(out.pairs.end(), pairs.begin(), pairs.end());
          continue;
        }
      }
      out.doubted.push_back(run);
      out.doubted_columns.push_back(columns);
    }
    return out;
  }

  // Values of one kind given to two or more inputs of that kind keep the inputs the placement
  // gave them only when the question tells them apart (untold_placements); else the reading doubts
  // them, naming the values and the inputs: the groups of such pairs.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> told_values(
      const std::vector<Stated>& nums, const std::vector<const InputSpec*>& inputs, const std::vector<const WordSet*>& sets,
      const std::vector<std::pair<std::size_t, std::size_t>>& all_pairs, const std::vector<bool>& told_by_names) {
    std::vector<GatedValue> values;
    for (std::size_t r = 0; r < nums.size(); ++r) {
      const Stated& s = nums[r];
      values.push_back(GatedValue{kind_of(s), s.unit ? s.unit->text : std::string(), &s.own, told_by_names[r], s.in_run,
                                  s.counted, value_text(s)});
    }
    std::vector<GatedInput> open;
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      const DimExponents* d = kind_dim(pack, inputs[c]->kind);
      const bool pure = d == nullptr || is_dimensionless(*d);
      open.push_back(GatedInput{pure ? std::nullopt : std::optional(*d), pure ? std::string() : pack.kinds.find(inputs[c]->kind)->second.unit,
                                sets[c], inputs[c]->symbol});
    }
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> untold;
    for (UntoldGroup& g : untold_placements(values, open, all_pairs, index.idf)) {
      reasons.push_back(std::move(g.doubt));
      untold.push_back(std::move(g.placements));
    }
    return untold;
  }

  bool lone_number_fits(const InputSpec& in, const Stated& s) const {
    if (dimensioned(pack, in.kind) || !no_unit_or_dimensionless(s.unit) || s.clock || !s.unread.empty()) return false;
    if (in.type == "integer" && !integral_ok(toks[s.token].value)) return false;
    for (const std::string& w : content_words(in.meaning))
      if (!is_listing_word(w) && utf8_char_count(w) != 1) return false;
    for (const OutputSpec& o : proc.outputs)
      if (context_score(s.context, output_set(o, false), index.idf) > 0.0f) return false;
    return true;
  }

  // Words that state a quantity no step read ("half its rated current", "three days"): a doubt
  // each, and the input they concern holds them as written; an input that took a number of them
  // by mistake loses it.
  void unread_quantity_words() {
    const WordSet& own = words.own;
    std::vector<QuantityInput> inputs;
    for (const InputSpec& in : proc.inputs) {
      if (!is_number_type(in.type)) continue;
      QuantityInput q;
      q.spec = &in;
      q.words = &input_set(in);
      if (const DimExponents* d = kind_dim(pack, in.kind); d != nullptr && !is_dimensionless(*d)) q.kind = *d;
      if (auto it = placed_from.find(in.symbol); it != placed_from.end() && placed.contains(in.symbol)) {
        q.placed = it->second;
        q.placed_text = written_span(toks, it->second.first, it->second.second);
      }
      q.counts = counted_things_of(in);
      q.hours = hours_of(in);
      inputs.push_back(std::move(q));
    }
    for (const UnreadQuantity& q : unread_quantities(toks, inputs, own, unit, asked_phrase, index.idf)) {
      reasons.push_back(q.doubt);
      if (q.withdrawn && placed.erase(inputs[*q.withdrawn].spec->symbol) > 0) ++unplaced;
      if (q.input) place(inputs[*q.input].spec->symbol, InputValue(q.held));
    }
  }

  // The choices written, read before the stated numbers: a number a choice is written with
  // ("Young 1994") is no stated value; the tokens of the writings read ("open-rack glass/glass")
  // are the choice's, no words the question asks with.
  std::vector<std::pair<const InputSpec*, ChoiceWritten>> choices_written;
  std::vector<bool> choice_read;
  std::vector<bool> asked_phrase;  // the words of the asked phrase alone
  // Whether the question writes one choice of the input in any of its writings ("Y-connected").
  bool writes_one_choice(const InputSpec& in) const {
    for (const auto& [x, w] : choices_written)
      if (x == &in) return w.value && !w.doubt;
    return false;
  }
  void read_choices() {
    for (const InputSpec& in : proc.inputs) {
      if (in.type != "choice" || placed.contains(in.symbol)) continue;
      ChoiceWritten w = read_choice(in, toks, index.idf);
      for (std::size_t k : w.numbers) used[k] = true;
      for (std::size_t k : w.tokens) choice_read[k] = true;
      choices_written.emplace_back(&in, std::move(w));
    }
  }

  // Step 4: a choice written as its words, in another word for it or in a short form next to the
  // quantity it qualifies; where the words do not say one choice, the input holds what they write.
  void choice_words() {
    for (auto& [in, w] : choices_written) {
      if (placed.contains(in->symbol)) continue;
      if (w.value) place(in->symbol, InputValue(std::move(*w.value)));
      if (w.doubt) reasons.push_back(std::move(*w.doubt));
      negations.insert(negations.end(), w.negations.begin(), w.negations.end());
    }
  }
};

// A word and the other form a capability's words may write it in ("rated": "rating").
std::vector<std::string> forms_of(const std::string& w) {
  if (w == "rated") return {w, "rating"};
  return {w};
}

// Step 6: the asked output and the checks of the capability's fit.
void fit_checks(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& proc, std::span<const AskToken> toks,
                const QuestionMarks& marks, const std::vector<bool>& choice_read, const QuestionIndex::CapabilityWords& capability,
                const std::vector<WordSet>& input_sets,
                const WordSet& q, AskReading& rd, std::vector<std::string>& reasons) {
  const std::vector<bool>& unit = marks.unit;
  // The words of all its inputs' and results' meanings, and their symbols (with their pieces):
  // none of them is foreign to it ("real" of "real power" asked of a capability whose target is
  // another output).
  const WordSet& meaning_words = capability.meanings;
  const WordSet& symbol_words = capability.symbols;
  // A unit written as a word ("kilogram") for a unit its words write ("kg" of "kWh/kg").
  const auto names_own_unit = [&](std::string_view lower, const WordSet& words) {
    for (const auto& [word, named] : kUnitNameWords)
      if (word == lower) return words.contains(normalize_word(str_change_case(named, false)));
    return false;
  };
  // A word the question writes that is a stop word as written or in index form ("does": "doe").
  const auto stop_word = [](std::string_view lower, const std::string& word) { return is_stop_word(lower) || is_stop_word(word); };
  const float threshold = significant_weight(index);
  const auto significant = [&](const std::string& w) {
    auto it = index.idf.find(w);
    return it != index.idf.end() && it->second >= threshold;
  };
  AskedOutputChoice choice = named_output_choice(index, pack, proc, toks, marks.asked, q);
  // Outputs that the asked words fit equally well: the one named by the unit it is asked in, else
  // the first in the declared order, is the asked one (the answer shows every output); a note
  // names the others.
  bool tied = !choice.target && choice.tied.size() >= 2, flow_untold = false;
  // Of those, the ones the asked clause says by what happens to the quantity ("is fed"); where
  // the words of the flow tell none of them, or several quantities, the reading asks.
  if (tied)
    if (const std::optional<std::vector<std::string>> flowed = outputs_of_asked_flow(proc, choice.tied, toks, marks.asked)) {
      if (flowed->empty()) {
        reasons.push_back("the question does not say which of " + joined_with_and(choice.tied) + " it asks for");
        choice.tied.clear();
        tied = false;
        flow_untold = true;
      } else if (flowed->size() == 1) {
        choice.target = (*flowed)[0];
        choice.tied.clear();
        tied = false;
      } else {
        choice.tied = *flowed;
      }
    }
  if (tied) {
    choice.target = first_of_tied_outputs(proc, choice.tied, marks.asked);
    std::vector<std::string> others;
    for (const std::string& t : choice.tied)
      if (t != *choice.target) others.push_back(t);
    rd.notes.push_back(*choice.target + " is taken; the asked words fit " + str_join(others, ", ") + " as well");
  }
  rd.target = choice.target;
  const OutputSpec* tout = nullptr;
  if (!rd.target) {
    if (!flow_untold) reasons.push_back("the question does not name a result this capability gives");
  } else {
    for (const OutputSpec& o : proc.outputs)
      if (o.symbol == *rd.target) {
        tout = &o;
        break;
      }
    // The words before the head of the target's meaning ("real" of "real power") tell it from
    // other outputs of the same head word; with no such output they tell nothing.
    const auto has_rival = [&](const std::vector<std::string>& p) {
      for (std::size_t k : find_output_by_head_word(proc.outputs, normalize_word(p.back()), true))
        if (proc.outputs[k].symbol != tout->symbol) return true;
      return false;
    };
    // An asked phrase that writes the target's symbol ("ghi") names it exactly.
    const auto names_symbol = [&] {
      const std::string symbol = normalize_word(str_change_case(tout->symbol, false));
      for (const std::string& w : marks.asked.words)
        if (normalize_word(w) == symbol) return true;
      return false;
    };
    if (tout != nullptr && !tied && !choice.asked_as) {
      const std::vector<std::string> p = phrase_words_of(tout->meaning, true);
      if (p.size() >= 2 && has_rival(p) && !names_symbol()) {
        std::vector<std::string> pieces;
        for (std::size_t k = 0; k + 1 < p.size(); ++k)
          for (std::string& piece : split_normalized_words(p[k], '-')) pieces.push_back(std::move(piece));
        if (std::optional<std::string> w = next_significant_word(pieces, q))
          reasons.push_back("the result is the '" + *w + "' one, which the question does not say");
      }
    }
  }
  // The capabilities that take the same inputs (this one among them).
  std::vector<std::string> keys;
  InputSignature all = input_signature(proc.inputs, false);
  all.emplace_back("*", "all");
  for (const InputSignature& sig : {input_signature(proc.inputs, true), all})
    if (auto it = index.by_inputs.find(sig); it != index.by_inputs.end())
      for (const std::string& k : it->second)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  // Words of the names of the capabilities of its topic are the subject's words ("motor" for the
  // speed of an AC machine), except those of the names of capabilities that take the same inputs:
  // they tell this one from them.
  const TextSet* topic_words = nullptr;
  if (auto it = index.topic_name_words.find(main_topic(proc.topic)); it != index.topic_name_words.end())
    topic_words = &it->second;
  std::optional<WordSet> sibling_name_words;
  const auto topic_word = [&](const std::string& w) {
    if (topic_words == nullptr || !topic_words->contains(w)) return false;
    if (!sibling_name_words) {
      sibling_name_words.emplace();
      for (const std::string& k : keys)
        if (k != proc.key)
          if (const ProcedureSpec* sib = find_procedure(pack.procedures, k))
            for (std::string& x : text_words(sib->name)) sibling_name_words->insert(std::move(x));
    }
    return !sibling_name_words->contains(w);
  };
  const std::size_t n = toks.size();
  const IndexEntry* entry = nullptr;
  for (const IndexEntry& e : index.entries)
    if (e.key == proc.key) {
      entry = &e;
      break;
    }
  if (entry != nullptr) {
    // The words of its choices and the symbols of its labels ("SOC", "T_air" and its pieces) are
    // words the capability mentions too ("open rack glass glass"); gathered when first needed.
    std::optional<WordSet> choice_words;
    const auto own = [&](const std::string& w) {
      if (symbol_words.contains(w) || meaning_words.contains(w)) return true;
      if (!choice_words) choice_words = choice_words_of(proc);
      return choice_words->contains(w);
    };
    const auto names_own_unit_of = [&](std::string_view lower) {
      for (const auto& [word, named] : kUnitNameWords)
        if (word == lower) return own(normalize_word(str_change_case(named, false)));
      return false;
    };
    const auto in_capability = [&](const std::string& word) {
      const std::vector<std::string> forms = forms_of(word);
      return std::any_of(forms.begin(), forms.end(), [&](const std::string& w) {
        return std::any_of(entry->groups.begin(), entry->groups.end(), [&](const TermGroup& g) { return g.terms.contains(w); }) ||
               own(w);
      });
    };
    const auto not_mentioned = [&](const std::string& written) {
      reasons.push_back("the question asks about " + text_in_quotes_for_message(written) +
                        ", which this capability does not mention");
    };
    // A unit written after a number is part of a stated value, and the words of a choice read are
    // its value ("open-rack glass/glass"): not words the question asks with.
    bool done = false;
    for (std::size_t i = 0; i < n; ++i) {
      const AskToken& t = toks[i];
      if (unit[i] || choice_read[i] || !is_abbreviation(t)) continue;
      const std::string w = normalize_word(t.lower);
      if (index.idf.contains(w) && !in_capability(w)) {
        not_mentioned(t.text);
        done = true;
        break;
      }
    }
    const auto [v, end] = question_verb_span(toks);
    for (std::size_t i = v; i < end && !done; ++i) {
      const AskToken& t = toks[i];
      if (unit[i] || choice_read[i]) continue;
      if (t.kind == AskTokenKind::Word) {
        for (const auto& [lower, written] : written_pieces(t)) {
          const std::string piece = normalize_word(lower);
          if (stop_word(lower, piece) || utf8_char_count(piece) < 2) continue;
          const bool bad = (is_abbreviation(t) || is_arithmetic_word(piece))
                               ? !in_capability(piece)
                               : significant(piece) && !in_capability(piece) && !topic_word(piece) &&
                                     !names_own_unit_of(lower);
          if (bad) {
            not_mentioned(written);
            done = true;
            break;
          }
        }
      } else if (t.kind == AskTokenKind::Symbol && !t.text.empty() &&
                 std::string_view("/+*|").find(t.text) != std::string_view::npos) {
        not_mentioned(t.text);
        done = true;
      }
    }
  }
  // Capabilities that take the same inputs, told apart by a word of the name; one that gives no
  // result the question asks for is told apart by what it asks ("swept area": not the disc).
  if (keys.size() >= 2) {
    const WordSet s = significant_word_set(proc.name);
    std::size_t taken = 0;
    for (const std::string& k : keys) {
      if (k == proc.key) continue;
      if (taken++ == kSiblings) break;
      const ProcedureSpec* sib = find_procedure(pack.procedures, k);
      if (sib == nullptr) continue;
      if (rd.target) {
        const AskedOutputChoice asked = asked_output_choice(*sib, toks, true);
        if (!asked.target && asked.tied.empty()) continue;
      }
      const WordSet other = significant_word_set(sib->name);
      std::vector<std::string> d;
      for (const std::string& w : s)
        if (!other.contains(w)) d.push_back(w);
      std::sort(d.begin(), d.end());
      if (d.empty() || std::any_of(d.begin(), d.end(), [&](const std::string& w) { return q.contains(w); })) continue;
      reasons.push_back("the question does not say '" + d[0] + "', which tells this capability from " + sib->name);
      break;
    }
  }
  // The asked quantity.
  const auto [v, end] = question_verb_span(toks);
  const std::size_t start = question_verb_at(toks, v) ? v + 1 : v;
  QuantityPhrase pr;
  if (!marks.asked.words.empty()) pr = quantity_phrase_words(toks, start, end);
  if (pr.words.empty()) reasons.push_back("the question does not say which quantity it asks for");
  WordSet aw;
  for (const std::string& w : pr.words) insert_significant_word(aw, w);
  for (const std::string& w : pr.qualifier) insert_significant_word(aw, w);
  // The output whose words the asked phrase names: the target, or the one it stands in for.
  const OutputSpec* wout = tout;
  if (choice.asked_as)
    for (const OutputSpec& o : proc.outputs)
      if (o.symbol == *choice.asked_as) wout = &o;
  if (tout != nullptr) {
    WordSet t = word_set_from_words(text_words(tout->meaning));
    for (std::string& w : text_words(wout->meaning)) t.insert(std::move(w));
    t.insert(normalize_word(str_change_case(tout->symbol, false)));
    const std::size_t shared = shared_word_count(aw, t);
    float bonus = static_cast<float>(shared);
    if (tout->symbol == proc.primary) bonus += 1.5f;
    rd.bonus = bonus;
    for (const InputSpec& in : proc.inputs)
      if (shared_word_count(aw, input_sets[static_cast<std::size_t>(&in - proc.inputs.data())]) > shared) {
        reasons.push_back("the asked quantity is the input " + in.symbol);
        break;
      }
  }
  // Words of the asked quantity.
  WordSet cw = union_of({text_words(proc.name), text_words(proc.topic)});
  for (const std::string& k : proc.keywords)
    for (std::string& w : text_words(k)) cw.insert(std::move(w));
  if (tout != nullptr) {
    for (std::string& w : text_words(tout->meaning)) cw.insert(std::move(w));
    for (std::string& w : text_words(wout->meaning)) cw.insert(std::move(w));
  }
  cw.insert(meaning_words.begin(), meaning_words.end());
  const WordSet cw_words = cw;  // without the symbols
  if (tout != nullptr) {
    const std::string lower = str_change_case(tout->symbol, false);
    for (std::string& p : split_normalized_words(lower, '_')) cw.insert(std::move(p));
    cw.insert(normalize_word(lower));
  }
  cw.insert(symbol_words.begin(), symbol_words.end());
  for (std::size_t i = 0; i < pr.words.size(); ++i) {
    const std::string& w = pr.words[i];
    const std::string x = normalize_word(w);
    const std::string& written = toks[pr.positions[i]].text;
    if (stop_word(w, x) || is_listing_word(x)) continue;
    // Words the choice of the output read as its name ("phase c").
    if (std::find(choice.read_words.begin(), choice.read_words.end(), x) != choice.read_words.end()) continue;
    // A short word is a symbol unless the capability's own words use it ("dc" of "DC output").
    if (utf8_char_count(x) < 3 && !(utf8_char_count(x) == 2 && cw_words.contains(x))) {
      reasons.push_back("the asked quantity is written as the symbol " + text_in_quotes_for_message(written));
      break;
    }
    const std::vector<std::string> forms = forms_of(x);
    bool ok = std::any_of(forms.begin(), forms.end(), [&](const std::string& f) { return cw.contains(f); }) || names_own_unit(w, cw);
    if (!ok && w.find('-') != std::string::npos) {
      ok = true;
      for (const std::string& p : split_normalized_words(w, '-'))
        ok = ok && (utf8_char_count(p) < 3 || is_stop_word(p) || is_listing_word(p) || cw.contains(p));
    }
    if (!ok) {
      reasons.push_back("the asked " + text_in_quotes_for_message(written) + " is not a word of this capability");
      break;
    }
  }
  // Words of the qualifiers.
  if (!pr.qualifier.empty()) {
    WordSet cw2 = word_set_from_words(text_words(proc.name));
    for (const OutputSpec& o : proc.outputs) {
      for (std::string& w : text_words(o.meaning)) cw2.insert(std::move(w));
      cw2.insert(normalize_word(str_change_case(o.symbol, false)));
    }
    for (const InputSpec& in : proc.inputs)
      for (std::string& w : text_words(in.meaning)) cw2.insert(std::move(w));
    for (const std::string& k : proc.keywords)
      for (std::string& w : text_words(k)) cw2.insert(std::move(w));
    // A qualifier may name an input by its symbol ("for X 20 ohm") or a value of a choice input
    // ("of a delta load").
    for (const InputSpec& in : proc.inputs) cw2.insert(normalize_word(str_change_case(in.symbol, false)));
    cw2.merge(choice_words_of(proc));
    bool done = false;
    for (std::size_t k = 0; k < pr.qualifier.size(); ++k) {
      // A unit that the answer is asked in ("in W") names no result.
      if (unit[pr.qualifier_positions[k]]) continue;
      for (const auto& [lower, written] : written_pieces(toks[pr.qualifier_positions[k]])) {
        const std::string p = normalize_word(lower);
        // A word no capability knows tells nothing about this one ("star-connected").
        if (is_stop_word(p) || is_listing_word(p) || !index.idf.contains(p)) continue;
        const std::vector<std::string> forms = forms_of(p);
        if (std::none_of(forms.begin(), forms.end(), [&](const std::string& f) { return cw2.contains(f); }) && !topic_word(p) &&
            !names_own_unit(lower, cw2)) {
          reasons.push_back("the question asks about a result of '" + written + "', which this capability does not name");
          done = true;
          break;
        }
      }
      if (done) break;
    }
  }
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string quoted_list(const std::vector<std::string>& xs) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) out += (i ? ", " : "") + quoted(xs[i]);
  return out + "]";
}

}  // namespace

namespace {

// A whole number of one to three digits with its sign, the first part of a number with digit
// groups; exactly three digits, the last part possibly with a fraction, the later ones.
bool leading_group(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return s.size() >= 1 && s.size() <= 3 && all_ascii_digits(s);
}
bool later_group(std::string_view s, bool last) {
  if (s.size() == 3) return all_ascii_digits(s);
  return last && s.size() >= 5 && s[3] == '.' && all_ascii_digits(s.substr(0, 3)) && all_ascii_digits(s.substr(4));
}

// Whether the token is one character glued to a number that no number holds: not ASCII, no
// letter and no digit (white space makes no token): a combining or enclosing mark, U+2800, a
// symbol or punctuation mark the character map leaves as it is ("4\u030115", "4\u280015").
bool foreign_in_number(const AskToken& t) {
  // A sign of an expression between two numbers ("4*15 V", "4/15 V") makes no one value either.
  if (t.kind == AskTokenKind::Symbol && (t.text == "*" || t.text == "/")) return true;
  if (t.kind != AskTokenKind::Symbol || t.text.size() < 2) return false;
  std::size_t k = 0;
  const char32_t c = utf8_next(t.text, k);
  return k == t.text.size() && !ask_is_letter(c) && u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER;
}

// Whether a number's text may be written with a point that groups thousands: one to three digits
// with no leading "0", with or without a sign, a point and three digits ending in "00" ("5.000",
// "1.500", "-12.000"); "1.225" and "0.500" are decimals whatever the point.
bool point_may_group_thousands(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos || point < 1 || point > 3 || s[0] == '0' || s.size() != point + 4) return false;
  return all_ascii_digits(s.substr(0, point)) && all_ascii_digits(s.substr(point + 1)) && s.ends_with("00");
}

// Whether a number's text has a point followed by other than three digits ("0.8", "12.5",
// "1.2345", "2.5e3"): a decimal point whatever the convention.
bool point_before_other_than_three_digits(std::string_view s) {
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos) return false;
  std::size_t d = point + 1;
  while (d < s.size() && s[d] >= '0' && s[d] <= '9') ++d;
  return d - point - 1 != 3;
}

AskToken number_token(std::string text, bool space_before) {
  const double v = parse_float_text(text).value_or(std::nan(""));
  std::string lower = str_change_case(text, false);
  return AskToken{std::move(lower), std::move(text), v, space_before, AskTokenKind::Number};
}

bool is_sign(const AskToken& t) { return t.kind == AskTokenKind::Symbol && (t.text == "-" || t.text == "+"); }
bool unsigned_number(const AskToken& t) {
  return t.kind == AskTokenKind::Number && !t.text.empty() && t.text[0] != '-' && t.text[0] != '+';
}

// The tokens with a sign written against a number right after a name made the number's sign
// ("UTC-5": "UTC", "-5"; "UTC+5.5"), as the tokenizer does after "=": the name is a word of its
// own that ends in a letter and is no unit, the sign and the number follow it without blanks.
std::vector<AskToken> with_signs_after_names(std::span<const AskToken> t) {
  std::vector<AskToken> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const AskToken& a = t[i];
    if (i > 0 && i + 1 < t.size() && is_sign(a) && !a.space_before && unsigned_number(t[i + 1]) &&
        !t[i + 1].space_before && !t[i + 1].text.starts_with(".")) {
      const AskToken& name = t[i - 1];
      const bool word = name.kind == AskTokenKind::Word && (name.space_before || i == 1) && !name.text.empty() &&
                        is_ascii_letter(name.text.back()) && !units_parse(name.text).ok();
      if (word) {
        out.push_back(number_token(a.text + t[i + 1].text, false));
        ++i;
        continue;
      }
    }
    out.push_back(a);
  }
  return out;
}

// The last token of a power of ten written out after the number at i ("x10^-9", "* 10^3", "x 10^6"),
// and its exponent as a text with its sign; none when none is written there.
std::optional<std::pair<std::size_t, std::string>> written_power_of_ten(std::span<const AskToken> t, std::size_t i) {
  const std::size_t n = t.size();
  std::size_t j = i + 1;  // the "10"
  if (j < n && t[j].kind == AskTokenKind::Word && t[j].lower == "x10" && !t[j].space_before) {
  } else if (j + 1 < n && ((t[j].kind == AskTokenKind::Symbol && t[j].text == "*") || (t[j].kind == AskTokenKind::Word && t[j].lower == "x")) &&
             t[j + 1].kind == AskTokenKind::Number && t[j + 1].text == "10") {
    ++j;
  } else {
    return std::nullopt;
  }
  std::size_t k = j + 1;  // the "^"
  if (k >= n || t[k].text != "^" || t[k].space_before) return std::nullopt;
  std::string sign;
  if (k + 1 < n && is_sign(t[k + 1]) && !t[k + 1].space_before) sign = t[++k].text;
  if (k + 1 >= n || t[k + 1].kind != AskTokenKind::Number || t[k + 1].space_before) return std::nullopt;
  std::string digits = t[k + 1].text;
  if (sign.empty() && (digits[0] == '-' || digits[0] == '+')) sign = digits.substr(0, 1), digits.erase(0, 1);
  if (!all_ascii_digits(digits)) return std::nullopt;
  return std::pair(k + 1, sign + digits);
}

// The last token of the digits grouped by blanks that the number at i begins ("2 000", "1 500
// 000", "2 000.5"), or none: one to three digits, then groups of exactly three, the last possibly
// with a fraction.
std::optional<std::size_t> blank_digit_groups(std::span<const AskToken> t, std::size_t i) {
  if (!leading_group(t[i].text)) return std::nullopt;
  std::size_t j = i;
  while (j + 1 < t.size() && t[j + 1].kind == AskTokenKind::Number && t[j + 1].space_before &&
         unsigned_number(t[j + 1]) && later_group(t[j + 1].text, true)) {
    ++j;
    if (t[j].text.size() != 3) break;  // a fraction ends the number
  }
  if (j == i) return std::nullopt;
  return j;
}

// Two numbers with only a blank between them before one unit ("4 15 V": a blank pasted into
// "415 V", or two values run together): the second, when the number at i begins them; none else.
std::optional<std::size_t> numbers_before_one_unit(std::span<const AskToken> t, std::size_t i) {
  const std::size_t n = t.size();
  if (i + 1 >= n || t[i + 1].kind != AskTokenKind::Number || !t[i + 1].space_before || !unsigned_number(t[i + 1]))
    return std::nullopt;
  if (i + 2 < n && t[i + 2].text == "^") return std::nullopt;
  if (!read_unit_after(t, n, i + 1)) return std::nullopt;
  return i + 1;
}

// The last token of a range that the number at i begins: "18 to 22", "6-9 m/s", "0.8-0.9", "6 - 9
// m/s", "18 degC to 22 degC" (both ends in units of one kind, not after "from": a change from one
// to the other), and "between 18 and 22" (with or without units); none for any other text.
std::optional<std::size_t> range_end(std::span<const AskToken> t, std::size_t i) {
  const std::size_t n = t.size();
  const bool between = i > 0 && is_word(t[i - 1], "between");
  const std::optional<UnitReading> first_unit = read_unit_after(t, n, i);
  std::size_t j = i + (first_unit ? first_unit->tokens : 0) + 1;  // the word or sign between the ends
  if (j + 1 >= n || t[j + 1].kind != AskTokenKind::Number) return std::nullopt;
  if (between) {
    if (!is_word(t[j], "and")) return std::nullopt;
  } else if (is_word(t[j], "to")) {
    if (first_unit && i > 0 && is_word(t[i - 1], "from")) return std::nullopt;
  } else if (first_unit || !is_sign(t[j]) || !unsigned_number(t[j + 1]) || t[j].space_before != t[j + 1].space_before) {
    return std::nullopt;
  }
  const std::optional<UnitReading> second_unit = read_unit_after(t, n, j + 1);
  if (first_unit && (!second_unit || !dims_equal(second_unit->unit.exponents, first_unit->unit.exponents)))
    return std::nullopt;
  // Whole numbers joined by "-" with no unit after them name a pair ("1-2 0.15": the line from bus
  // 1 to bus 2), not a range.
  if (is_sign(t[j]) && !second_unit && all_ascii_digits(t[i].text) && all_ascii_digits(t[j + 1].text)) return std::nullopt;
  return j + 1;
}

}  // namespace

std::vector<AskToken> read_whole_numbers(std::span<const AskToken> tokens, NumberForms& forms) {
  forms = NumberForms{};
  const std::vector<AskToken> signed_tokens = with_signs_after_names(tokens);
  const std::span<const AskToken> t(signed_tokens);
  std::vector<AskToken> out;
  out.reserve(t.size());
  const auto glued = [&](std::size_t k) { return k < t.size() && !t[k].space_before; };
  const auto push = [&](AskToken tok, std::string written, NumberForms::Doubtful doubtful = NumberForms::Doubtful::No) {
    out.push_back(std::move(tok));
    forms.written.push_back(std::move(written));
    forms.doubtful.push_back(doubtful);
  };
  // A number of several tokens that is no one value: one token of the text as written.
  const auto push_doubtful = [&](std::size_t first, std::size_t last, double value, NumberForms::Doubtful why) {
    std::string text = written_span(t, first, last);
    std::string lower = str_change_case(text, false);
    push(AskToken{std::move(lower), std::move(text), value, t[first].space_before, AskTokenKind::Number}, "", why);
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const AskToken& a = t[i];
    if (a.kind != AskTokenKind::Number || (i > 0 && t[i - 1].text == "^")) {
      push(a, "");
      continue;
    }
    // Numbers joined by commas with no blank on either side.
    std::size_t j = i;
    while (j + 2 < t.size() && t[j + 1].kind == AskTokenKind::Symbol && t[j + 1].text == "," && glued(j + 1) &&
           t[j + 2].kind == AskTokenKind::Number && glued(j + 2))
      j += 2;
    if (j > i) {
      bool group = leading_group(a.text);
      for (std::size_t k = i + 2; k <= j && group; k += 2) group = later_group(t[k].text, k == j);
      if (group) {
        std::string digits, written;
        for (std::size_t k = i; k <= j; ++k) {
          written += t[k].text;
          if (k % 2 == i % 2) digits += t[k].text;
        }
        push(number_token(std::move(digits), a.space_before), std::move(written));
      } else {
        forms.glued.emplace_back(out.size(), out.size() + (j - i));
        for (std::size_t k = i; k <= j; ++k) push(t[k], "");
      }
      i = j;
      continue;
    }
    // Digits grouped by apostrophes ("1'500", "1'500'000", "1'500.5"): one number when the groups
    // are those of digits grouped by commas; any other ("1'50", "12'0000") one token of the text as
    // written, doubted, never its last group alone.
    j = i;
    while (j + 2 < t.size() && t[j + 1].kind == AskTokenKind::Symbol && t[j + 1].text == "'" && glued(j + 1) &&
           t[j + 2].kind == AskTokenKind::Number && glued(j + 2))
      j += 2;
    if (j > i) {
      bool group = leading_group(a.text);
      for (std::size_t k = i + 2; k <= j && group; k += 2) group = later_group(t[k].text, k == j);
      std::string digits, written;
      for (std::size_t k = i; k <= j; ++k) {
        written += t[k].text;
        if (k % 2 == i % 2) digits += t[k].text;
      }
      if (group) {
        push(number_token(std::move(digits), a.space_before), std::move(written));
      } else {
        push_doubtful(i, j, parse_float_text(digits).value_or(std::nan("")), NumberForms::Doubtful::Form);
      }
      i = j;
      continue;
    }
    // A character between digits that no number holds ("4\u030115 V": a combining mark pasted
    // into "415 V"; U+2800): the numbers it joins are one token of the text as written, doubted,
    // never the last alone ("15 V").
    std::size_t end = i;
    for (;;) {
      std::size_t k = end + 1;
      while (glued(k) && foreign_in_number(t[k])) ++k;
      if (k == end + 1 || !glued(k) || t[k].kind != AskTokenKind::Number) break;
      if (k + 1 < t.size() && t[k].text == "10" && t[k + 1].text == "^") break;  // "3*10^-9": a power of ten
      end = k;
    }
    if (end > i) {
      std::string digits;
      for (std::size_t k = i; k <= end; ++k)
        if (t[k].kind == AskTokenKind::Number) digits += t[k].text;
      push_doubtful(i, end, parse_float_text(digits).value_or(std::nan("")), NumberForms::Doubtful::Form);
      i = end;
      continue;
    }
    // A number glued to the next ("1.5.3", "2e-1.5A": "2e-1" and ".5") is no number the reader can
    // read; nor is the unit glued after it.
    if (glued(i + 1) && t[i + 1].kind == AskTokenKind::Number) {
      std::size_t end = i + 1;
      while (glued(end + 1) && t[end + 1].kind == AskTokenKind::Number) ++end;
      if (glued(end + 1) && t[end + 1].kind == AskTokenKind::Word) ++end;
      std::string typed;
      for (std::size_t k = i; k <= end; ++k) typed += t[k].text;
      forms.doubts.push_back(text_for_message(typed, false) + " is written in a form this reader does not read");
      push(AskToken{typed, typed, std::nan(""), a.space_before, AskTokenKind::Symbol}, "");
      i = end;
      continue;
    }
    // An exponent form that the tokenizer left apart because a unit is glued to it: "3e8m" is
    // "3" and "e8m", "2e-10A" is "2", "e", "-", "10" and "A".
    const bool plain = a.text.find_first_of("eE") == std::string::npos;
    if (plain && glued(i + 1) && t[i + 1].kind == AskTokenKind::Word) {
      const std::string& w = t[i + 1].text;
      if (w.size() >= 2 && (w[0] == 'e' || w[0] == 'E') && w[1] >= '0' && w[1] <= '9') {
        std::size_t d = 1;
        while (d < w.size() && w[d] >= '0' && w[d] <= '9') ++d;
        push(number_token(a.text + w.substr(0, d), a.space_before), a.text + w.substr(0, d));
        if (d < w.size()) {
          std::string rest = w.substr(d);
          std::string lower = str_change_case(rest, false);
          push(AskToken{std::move(lower), std::move(rest), std::nan(""), false, AskTokenKind::Word}, "");
        }
        i += 1;
        continue;
      }
      if ((w == "e" || w == "E") && i + 3 < t.size() && (t[i + 2].text == "-" || t[i + 2].text == "+") && glued(i + 2) &&
          t[i + 3].kind == AskTokenKind::Number && glued(i + 3)) {
        const std::string exponent = a.text + w + t[i + 2].text + t[i + 3].text;
        if (all_ascii_digits(t[i + 3].text)) {
          push(number_token(exponent, a.space_before), exponent);
          i += 3;
          continue;
        }
        // An exponent that is no whole number: the number and its unit are not read.
        std::size_t end = i + 3;
        std::string typed = exponent;
        if (glued(end + 1) && t[end + 1].kind == AskTokenKind::Word) typed += t[++end].text;
        forms.doubts.push_back(text_for_message(typed, false) + " is written in a form this reader does not read");
        push(AskToken{typed, typed, std::nan(""), a.space_before, AskTokenKind::Symbol}, "");
        i = end;
        continue;
      }
    }
    if (const std::optional<std::pair<std::size_t, std::string>> power = written_power_of_ten(t, i)) {
      const double v = parse_float_text(a.text + "e" + power->second).value_or(std::nan(""));
      push_doubtful(i, power->first, v, NumberForms::Doubtful::Form);
      i = power->first;
      continue;
    }
    if (const std::optional<std::size_t> last = range_end(t, i)) {
      push_doubtful(i, *last, a.value, NumberForms::Doubtful::Range);
      i = *last;
      continue;
    }
    if (const std::optional<std::size_t> last = blank_digit_groups(t, i)) {
      std::string digits;
      for (std::size_t k = i; k <= *last; ++k) digits += t[k].text;
      push_doubtful(i, *last, parse_float_text(digits).value_or(std::nan("")), NumberForms::Doubtful::Form);
      i = *last;
      continue;
    }
    if (const std::optional<std::size_t> last = numbers_before_one_unit(t, i)) {
      push_doubtful(i, *last, a.value, NumberForms::Doubtful::Form);
      i = *last;
      continue;
    }
    push(a, "");
  }
  // A point after one to three digits and before three ending in "00" ("5.000 W", "1.200 A") is a
  // decimal point in English and groups thousands where much of the world writes so: the number
  // is 5 W, or 5000 W. Another number of the question tells the point a decimal one: a point
  // followed by other than three digits ("pf 0.8") or digits grouped by commas ("1,500 kVA").
  // Else the number is doubtful; numbers in lists are left to the lists' reader.
  bool decimal_point = false;
  for (const AskToken& a : t)
    decimal_point = decimal_point || (a.kind == AskTokenKind::Number && point_before_other_than_three_digits(a.text));
  for (std::size_t k = 0; k < out.size(); ++k)
    decimal_point = decimal_point ||
                    (out[k].kind == AskTokenKind::Number && forms.written[k].find(',') != std::string::npos);
  if (!decimal_point) {
    std::vector<bool> listed(out.size(), false);
    for (const auto& [first, last] : forms.glued)
      for (std::size_t k = first; k <= last; ++k) listed[k] = true;
    for (std::size_t k = 0; k < out.size(); ++k)
      if (out[k].kind == AskTokenKind::Number && forms.doubtful[k] == NumberForms::Doubtful::No &&
          forms.written[k].empty() && !listed[k] && !(k > 0 && out[k - 1].text == "^") &&
          point_may_group_thousands(out[k].text))
        forms.doubtful[k] = NumberForms::Doubtful::ThousandsPoint;
  }
  return out;
}

bool writes_thousands_point(std::span<const AskToken> tokens) {
  NumberForms forms;
  read_whole_numbers(tokens, forms);
  return std::find(forms.doubtful.begin(), forms.doubtful.end(), NumberForms::Doubtful::ThousandsPoint) != forms.doubtful.end();
}

QuestionMarks question_marks(std::span<const AskToken> tokens) {
  QuestionMarks m;
  m.unit = unit_tokens(tokens);
  m.asked = asked_phrase(tokens);
  m.asked_words.assign(tokens.size(), false);
  // The asked phrase's words, the fillers before them ("the total real loss") and the words of
  // what the answer is asked in or per ("in seconds").
  for (std::size_t k : m.asked.positions) m.asked_words[k] = true;
  if (!m.asked.words.empty())
    for (std::size_t k : m.asked.filler_positions) m.asked_words[k] = true;
  for (std::size_t k : m.asked.tail_positions) m.asked_words[k] = true;
  m.pieces = collect_word_pieces(tokens);
  return m;
}

CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens) {
  return choose_target(index, pack, procedure, tokens, question_marks(tokens));
}

CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens, const QuestionMarks& marks) {
  std::optional<QuestionIndex::CapabilityWords> made;
  Reader r(index, pack, procedure, tokens, marks, capability_words(index, procedure, made));
  r.reasons = marks.numbers.doubts;
  r.glued_numbers(false);
  r.assignments();
  r.lists();
  r.glued_numbers(true);
  r.read_choices();
  r.stated_numbers();
  r.choice_words();
  r.unread_quantity_words();
  WordSet q;
  for (const std::string& p : marks.pieces) q.insert(normalize_word(p));
  CapabilityReading rd;
  rd.key = procedure.key;
  const float threshold = significant_weight(index);
  // What an optional input left empty may be mentioned by: the question's words outside the
  // asked phrase (that names a result), the units of stated values and the hyphenated words of the
  // capability's name ("fuel cell" of a fuel-cell stack: not its fuel utilization), except the
  // words of the inputs that were read.
  TextMapOf<std::string> mentioned;  // each word in index form, as the question first writes it
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (!r.asked[k] && !r.unit[k] && !r.of_name[k])
      for (const auto& [lower, written] : written_pieces(tokens[k])) mentioned.try_emplace(normalize_word(lower), written);
  for (const InputSpec& in : procedure.inputs)
    if (r.placed.contains(in.symbol))
      for (const std::string& w : r.input_set(in)) mentioned.erase(w);
  for (const InputSpec& in : procedure.inputs) {
    if (auto it = r.placed.find(in.symbol); it != r.placed.end()) {
      rd.inputs.push_back(NamedInput{in.symbol, std::move(it->second)});
      r.placed.erase(it);
    } else if (in.required) {
      rd.needs.push_back(in.symbol);
    } else if (in.type != "choice") {
      for (const std::string& w : content_words(in.meaning)) {
        if (is_listing_word(w)) continue;
        auto weight = index.idf.find(w);
        if (auto said = mentioned.find(w); said != mentioned.end() && weight != index.idf.end() && weight->second >= threshold) {
          r.reasons.push_back("the question mentions '" + said->second + "' of the optional input " + in.symbol +
                              ", which is not read");
          break;
        }
      }
    }
  }
  fit_checks(index, pack, procedure, tokens, marks, r.choice_read, r.words, r.input_sets, q, rd, r.reasons);
  rd.notes.insert(rd.notes.begin(), r.notes.begin(), r.notes.end());
  rd.doubts = std::move(r.reasons);
  rd.unread = r.unplaced;
  rd.read_negations = std::move(r.negations);
  return rd;
}

void sort_readings(std::vector<AskReading>& readings) {
  std::stable_sort(readings.begin(), readings.end(), [](const AskReading& a, const AskReading& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
  });
}

void retain_readings_of(std::vector<AskReading>& readings, const std::vector<RelationSpec>& relations) {
  std::erase_if(readings, [&](const AskReading& r) { return find_relation(relations, r.key) == nullptr; });
}

std::optional<std::vector<std::string>> target_phrase_words(const Pack& pack, const AskReading& reading) {
  const ProcedureSpec* p = find_procedure(pack.procedures, reading.key);
  if (p == nullptr || p->outputs.empty() || !reading.target) return std::nullopt;
  for (const OutputSpec& o : p->outputs) {
    if (o.symbol != *reading.target) continue;
    std::vector<std::string> words;
    for (const std::string& w : phrase_words_of(o.meaning)) words.push_back(normalize_word(w));
    if (words.empty()) return std::nullopt;
    return words;
  }
  return std::nullopt;
}

std::vector<const AskReading*> alternative_readings(const Pack& pack, const AskReading& best,
                                                    std::span<const AskReading* const> rest) {
  std::vector<const AskReading*> out;
  for (const AskReading* r : rest) {
    const float near = 1.2f * r->score, far = 2.0f * r->score;
    if (best.score <= near) {
      out.push_back(r);
    } else if (best.score <= far) {
      if (r->target && best.target && *r->target == *best.target) {
        out.push_back(r);
      } else {
        const auto a = target_phrase_words(pack, *r), b = target_phrase_words(pack, best);
        if (a && b && *a == *b) out.push_back(r);
      }
    }
  }
  return out;
}

Json decide_answer(const Pack& pack, const QuestionIndex& index, const std::vector<AskReading>& readings,
                   const std::vector<ScoredEntry>& candidates, const std::vector<std::string>& notes) {
  if (readings.empty()) {
    const std::string placed = notes.empty() ? "" : " (" + str_join(notes, "; ") + ")";
    Json a = notice_answer("OUT_OF_SCOPE", "No capability of this model reads this question" + placed +
                                               ". Search the capabilities, or use a documented example.");
    a.set("alternatives", Json::array(alternatives_list(pack, scored_capability_keys(candidates, index, 4))));
    return a;
  }
  std::vector<const AskReading*> complete;
  for (const AskReading& r : readings)
    if (r.complete()) complete.push_back(&r);
  const AskReading& top = readings[0];
  if (complete.empty()) {
    // The reading shown: the best one, or a later one that needs nothing, places every stated
    // value where the best leaves one unplaced, and has no doubt the best has not ("slip 0̧.022":
    // the motor's reading holds it, the breakdown torque's leaves it out).
    const AskReading* shown = &top;
    if (top.unread > 0)
      for (const AskReading& r : readings)
        if (r.needs.empty() && r.unread == 0 && std::all_of(r.doubts.begin(), r.doubts.end(), [&](const std::string& d) {
              return std::find(top.doubts.begin(), top.doubts.end(), d) != top.doubts.end();
            })) {
          shown = &r;
          break;
        }
    std::vector<std::string> keys;
    for (const AskReading& r : readings)
      if (r.key != shown->key) keys.push_back(r.key);
    return build_answer(pack, *shown, "reader", alternatives_list(pack, keys));
  }
  const AskReading& c0 = *complete[0];
  const std::vector<const AskReading*> rivals =
      alternative_readings(pack, c0, std::span<const AskReading* const>(complete).subspan(1));
  if (rivals.empty()) {
    const float lead = 1.5f * c0.score;
    if (top.key == c0.key || lead > top.score) return build_answer(pack, c0, "reader", {});
    Json a = build_answer(pack, top, "reader", alternatives_list(pack, {c0.key}));
    a.set("outcome", Json::string("AMBIGUOUS"));
    take_answer_entry(a);
    a.set("message", Json::string("This could be " + capability_name_kind(pack, top.key).first + " or " +
                                  capability_name_kind(pack, c0.key).first + ": choose one."));
    return a;
  }
  std::vector<std::string> keys{c0.key};
  for (const AskReading* r : rivals) keys.push_back(r->key);
  Json a = build_answer(pack, c0, "reader", alternatives_list(pack, std::vector<std::string>(keys.begin() + 1, keys.end())));
  a.set("outcome", Json::string("AMBIGUOUS"));
  take_answer_entry(a);
  a.set("message", Json::string("This question can be read by several capabilities (" + str_join(keys, ", ") +
                                "): choose one."));
  return a;
}

std::string reading_trace_line(const AskReading& r) {
  std::string key = r.key;
  const std::size_t chars = utf8_char_count(key);
  if (chars < 40) key.append(40 - chars, ' ');
  char score[64];
  std::snprintf(score, sizeof score, "%7.3f", static_cast<double>(r.score));
  return key + " score " + score + " complete " + (r.complete() ? "true" : "false") + " needs " + quoted_list(r.needs) +
         " unread " + std::to_string(r.unread) + " doubt " + quoted_list(r.doubts) + " target " +
         (r.target ? "Some(" + quoted(*r.target) + ")" : std::string("None"));
}

}  // namespace ask
