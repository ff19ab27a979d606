// Every word of the question accounted for: a reading is complete only when no token counts that
// it did not read. What counts is decided by the class of each token (classes.h):
//   - a plain word (a function word, a content word or a word of the model without a qualifier
//     class) never counts, wherever it stands;
//   - a qualifier (a word that bounds, changes, compares, dates, negates, conditions or multiplies
//     a value, or corrects one in other words) always counts, unless a step read it (a value's
//     unit, an assignment, a list, a choice, the asked phrase, the words a step doubted itself) or
//     it is a word of a name it stands in: the name of the input whose value it stands beside, or
//     the name of the capability written whole ("double line-to-ground fault"); a per-item word
//     ("each", "per", "apiece") is a name's word too where the value's input is itself per item
//     (its meaning says "per phase", or the word after it is one of its meaning's: "0.7 V per
//     cell"), and "pu", "p.u." and "per unit" after a per-unit value are its unit;
//   - an unknown token (no word of English, of the model or of the function words: an
//     abbreviation, a name, a misspelling) counts only among a value's own words;
//   - a mark counts only where it writes an operation between a value and a number ("50 A * 1.1")
//     or compares a value with a bound ("< 400 V").
// A value's own words are its clause: from the previous value, mark or clause boundary to the
// next, with its name and the words before its name ("maximum VL = 415 V"); a plain word between
// them does not end it, a word of the capability's name, topic or keywords does ("a 400 V
// induction motor"). Between two values with no mark between them, the words from the last
// preposition or conjunction before the later value are the later value's ("400 V and a maximum
// current of 50 A"), the words before it the earlier value's; where no such word stands between
// them the words are both values'. A bracket written right after a value is its own whole.
// Where a counted token stands among a value's own words, the value's input holds the value with
// its words as the question writes them, so that a form filled from the reading refuses them,
// never the bare value, and the reading asks with a doubt quoting them. A counted qualifier
// elsewhere is held with the value of the input its clause names (by the most words; the later
// named on a tie: "if the current were halved"), or that a pronoun of the clause points back to
// (the value nearest before it: "Next year it doubles"), else with an input its sentence names;
// elsewhere the doubt alone says why the reading asks.
#include <unicode/uchar.h>

#include <algorithm>

#include "ask/accounting.h"
#include "ask/reading/steps.h"
#include "ask/reading/values.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

// Whether a token that is no word holds a digit of another script than ASCII: a number the
// reader did not read ("4.5.\u0663 V"), never a mark between words.
bool holds_other_script_digit(const AskToken& t) {
  for (std::size_t k = 0; k < t.text.size();) {
    const char32_t c = utf8_next(t.text, k);
    if (c >= 0x80 && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) return true;
  }
  return false;
}

// Words that say over what time a duration or a time is taken ("over 3 days", "after 60 s").
bool over_time_word(std::string_view w) { return period_word(w) || w == "after"; }

// Whether the value at [first, last] is a time or a duration: its unit a duration word or of
// the dimension of time.
bool time_value(const ReadingState& s, std::size_t first, std::size_t last) {
  if (last == first) return false;
  if (duration_unit(s.toks[first + 1].lower)) return true;
  const std::optional<UnitReading> u = read_unit_after(s.toks, s.n, first);
  return u && of_time(u->unit.exponents);
}

// The conjunctions that join words or phrases rather than open a clause of their own.
bool coordinating(const AskToken& t) {
  static constexpr std::string_view kWords[] = {"and", "or", "but", "nor", "yet", "plus", "either", "neither"};
  return t.kind == AskTokenKind::Word && std::find(std::begin(kWords), std::end(kWords), t.lower) != std::end(kWords);
}

// The words that take a value per item ("0.7 V per cell", "3.2 V each").
bool per_item_word(const AskToken& t) {
  static constexpr std::string_view kWords[] = {"per", "each", "every", "apiece"};
  return t.kind == AskTokenKind::Word && std::find(std::begin(kWords), std::end(kWords), t.lower) != std::end(kWords);
}

// A word that opens a condition on the values: "if", "when", "suppose", "assuming", "provided".
bool opens_condition(const AskToken& t) {
  return is_word(t, "if") || is_word(t, "when") || is_word(t, "suppose") || is_word(t, "assuming") || is_word(t, "provided");
}

// Words that point back to a value said before ("Next year it doubles").
bool points_back(const AskToken& t) {
  static constexpr std::string_view kWords[] = {"it", "its", "this", "that", "they", "them", "their", "these", "those"};
  return t.kind == AskTokenKind::Word && std::find(std::begin(kWords), std::end(kWords), t.lower) != std::end(kWords);
}

// The value tokens of the question: each number or list in brackets no step read as a part of
// something else, to the last token of its unit or "%".
std::vector<std::pair<std::size_t, std::size_t>> stated_values(const ReadingState& s) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t k = 0; k < s.n; ++k) {
    if ((s.toks[k].kind != AskTokenKind::Number && s.toks[k].kind != AskTokenKind::Group) || s.accounted[k] || s.asked[k] ||
        s.no_value[k] || s.dated[k] || (k > 0 && s.toks[k - 1].text == "^"))
      continue;
    std::size_t last = k;
    while (last + 1 < s.n && (s.unit[last + 1] || (last == k && single(s.toks[last + 1], "%")))) ++last;
    out.emplace_back(k, last);
    k = last;
  }
  return out;
}

// One stated value: its tokens, the input it is placed on (or none) and its own words.
struct Value {
  std::size_t first = 0, last = 0;
  const InputSpec* in = nullptr;
  std::size_t from = 0, to = 0;  // its own words: [from, first) before it, (last, to] after it
};

struct Coverage {
  ReadingState& s;
  std::vector<bool> read;  // covered by what a step read
  std::vector<bool> own;   // among some value's own words
  std::vector<bool> name_of_capability;  // a word of the capability's name written whole
  // The runs of words of an output's meaning written whole ("at maximum efficiency"), first to last.
  std::vector<std::pair<std::size_t, std::size_t>> output_runs;
  std::vector<bool> asked_qualifier;     // a qualifier of the asked words that no name of the capability holds
  std::vector<std::string> symbols;      // the inputs' symbols, lower case
  // The inputs each token names, a bit each, found on first asking.
  mutable std::vector<std::uint64_t> named;
  mutable std::vector<bool> named_known;

  explicit Coverage(ReadingState& st)
      : s(st), read(st.n, false), own(st.n, false), name_of_capability(st.n, false), named(st.n, 0),
        named_known(st.n, false) {
    for (const InputSpec& in : s.proc.inputs) symbols.push_back(str_change_case(in.symbol, false));
    for (std::size_t k = 0; k < s.n; ++k)
      read[k] = s.used[k] || s.unit[k] || s.accounted[k] || s.choice_read[k] || s.asked[k] || s.of_name[k] || s.dated[k];
    for (std::size_t k = 0; k < s.n; ++k)
      if (s.asked_and_qualifier[k]) read[k] = true;
    // A qualifier of the asked phrase's qualifier or of what it is asked in, that is no word of the
    // capability's name, topic, keywords or outputs ("the power of a quaternate 100-cell stack"),
    // is not read there: it counts, among a value's own words as any, and elsewhere with a doubt of
    // its own. (The asked phrase's own words are the fit checks'.)
    const std::vector<TextSet>* outputs = nullptr;
    if (auto it = s.index.output_plain_words.find(s.proc.key); it != s.index.output_plain_words.end()) outputs = &it->second;
    asked_qualifier.assign(s.n, false);
    for (std::size_t k = 0; k < s.n; ++k) {
      if (!read[k] || !(s.asked[k] || s.asked_and_qualifier[k]) || s.asked_phrase[k] || s.used[k] || s.unit[k] ||
          s.accounted[k] || s.choice_read[k] || s.of_name[k] || !cls(k).qualifies() || cls(k).cls == TokenClass::Mark)
        continue;
      const bool named = every_form(k, [&](std::size_t i) {
        const std::string& w = s.forms[k].index[i];
        if (s.words.title.contains(w)) return true;
        return outputs != nullptr && std::any_of(outputs->begin(), outputs->end(), [&](const TextSet& o) { return o.contains(w); });
      });
      if (!named) read[k] = false, asked_qualifier[k] = true;
    }
    for (std::size_t k : s.negations)
      if (k < s.n) read[k] = true;
    // "but" between a choice negated and the one that stands ("not leading but lagging").
    for (std::size_t k = 1; k + 1 < s.n; ++k)
      if (is_word(s.toks[k], "but") && s.choice_read[k - 1] && s.choice_read[k + 1]) read[k] = true;
    // The symbol and the sign of an assignment ("lat = 1 deg"): a name of the value, read as an
    // input's or counted among the values no input takes. A word that is no symbol ("VLmax",
    // "Imin") is one of the value's own words.
    for (std::size_t k = 0; k + 2 < s.n; ++k)
      if (s.toks[k].kind == AskTokenKind::Word && single(s.toks[k + 1], "=") &&
          (s.toks[k + 2].kind == AskTokenKind::Number || s.toks[k + 2].kind == AskTokenKind::Group) &&
          (s.input_symbols.contains(s.toks[k].lower) || s.index.symbols.contains(s.toks[k].lower)))
        read[k] = read[k + 1] = true;
    mark_capability_name();
  }

  // The runs of two or more words of the capability's name, or of an output's meaning, written as
  // the name or the meaning writes them ("double line-to-ground fault", "at maximum efficiency").
  void mark_capability_name() {
    const std::vector<std::vector<std::string>>& names = s.words.name_runs;
    for (std::size_t n = 0; n < names.size(); ++n)
      for (std::size_t k = 0; k < s.n; ++k) {
        if (s.toks[k].kind != AskTokenKind::Word) continue;
        for (std::size_t a = 0; a < names[n].size(); ++a) {
          if (s.forms[k].index[0] != names[n][a]) continue;
          std::size_t len = 0;
          while (k + len < s.n && a + len < names[n].size() && s.toks[k + len].kind == AskTokenKind::Word &&
                 s.forms[k + len].index[0] == names[n][a + len])
            ++len;
          if (len < 2) continue;
          for (std::size_t i = 0; i < len; ++i) name_of_capability[k + i] = true;
          if (n > 0) output_runs.emplace_back(k, k + len - 1);
        }
      }
  }

  const WordClass& cls(std::size_t k) const { return s.classes[k]; }

  // Whether the forms of the word at k pass `test` (the form's position): the whole word, or each
  // of its pieces at "-".
  template <class Test>
  bool every_form(std::size_t k, Test test) const {
    const std::size_t forms = s.forms[k].text.size();
    if (forms == 0) return false;
    if (test(std::size_t{0})) return true;
    if (forms == 1) return false;
    for (std::size_t i = 1; i < forms; ++i)
      if (!test(i)) return false;
    return true;
  }

  // Whether the word at k names the input `in`: its symbol, or a word of its meaning in index form
  // (a plural in "es" as its singular: "losses", "buses").
  bool names(std::size_t k, std::size_t input) const {
    if (s.toks[k].kind != AskTokenKind::Word) return false;
    if (s.toks[k].lower == symbols[input]) return true;
    const TokenForms& f = s.forms[k];
    const WordSet& set = s.input_sets[input];
    return every_form(k, [&](std::size_t i) {
      const std::string& p = f.text[i];
      const std::string& w = f.index[i];
      if (set.contains(w) || set.contains(capability_word_form(w)) || is_stop_word(p)) return true;
      return p.size() > 4 && p.ends_with("es") && set.contains(normalize_word(p.substr(0, p.size() - 2)));
    }) && !is_stop_word(f.text[0]);
  }
  std::uint64_t named_inputs(std::size_t k) const {
    if (!named_known[k]) {
      for (std::size_t i = 0; i < s.proc.inputs.size() && i < 64; ++i)
        if (names(k, i)) named[k] |= std::uint64_t{1} << i;
      named_known[k] = true;
    }
    return named[k];
  }
  bool names_at(std::size_t k, const InputSpec& in) const {
    const std::size_t i = s.input_position(in);
    return i < 64 ? (named_inputs(k) >> i) & 1 : names(k, i);
  }

  // A conjunction that opens a clause of its own ("if", "when", "unless"), not one that joins
  // words ("and", "or").
  bool opens_clause(std::size_t k) const {
    return cls(k).cls == TokenClass::Function && cls(k).grammar == "conjunction" && !coordinating(s.toks[k]);
  }

  // Whether the word at k names the input `in` and no step read it as something else (the words
  // of the asked phrase's qualifier that name it right before its value are its name: "for
  // surface tilt 30").
  bool its_name(std::size_t k, const InputSpec* in) const {
    const bool asked_only = (s.asked[k] || s.asked_and_qualifier[k]) && !s.used[k] && !s.unit[k] && !s.accounted[k] &&
                            !s.choice_read[k];
    return in != nullptr && (!read[k] || asked_only) && s.toks[k].kind == AskTokenKind::Word && names_at(k, *in);
  }

  // Whether a word is one of the capability's name, topic or keywords, or a symbol of it: it says
  // what the value belongs to ("a 400 V induction motor", "the Faiman model at 800 W/m^2").
  bool capability_at(std::size_t k) const {
    return every_form(k, [&](std::size_t i) {
      const std::string& w = s.forms[k].index[i];
      return s.words.title.contains(w) || s.words.symbols.contains(w);
    });
  }

  // Whether a word is one of the capability's name, topic or keywords.
  bool title_at(std::size_t k) const {
    return every_form(k, [&](std::size_t i) { return s.words.title.contains(s.forms[k].index[i]); });
  }

  bool per_item_input(const InputSpec& in) const { return s.words.per_item[s.input_position(in)]; }
  bool per_unit_input(const InputSpec& in) const { return s.words.per_unit[s.input_position(in)]; }

  // Whether the word at k is a per-item word where the input is per item: "per cell", "each phase"
  // (the word after it names the input), "0.3 ohm per phase" (its meaning takes it per phase).
  bool per_item_name(std::size_t k, const InputSpec& in) const {
    return per_item_word(s.toks[k]) && ((k + 1 < s.n && names_at(k + 1, in)) || per_item_input(in));
  }

  // Whether the qualifier at k is a word of a name it stands in: of the input `in` its value is
  // placed on, or of the capability's name written whole; a per-item word where the input is per
  // item ("0.7 V per cell"); the unit of a per-unit value ("0.2 pu").
  bool name_word(std::size_t k, const InputSpec* in) const {
    if (name_of_capability[k]) return true;
    if (in == nullptr || s.toks[k].kind != AskTokenKind::Word) return false;
    if (names_at(k, *in) || per_item_name(k, *in)) return true;
    if (per_unit_input(*in)) {
      const std::string& w = s.forms[k].text[0];
      if (w == "pu" || w == "per-unit" || (w == "per" && k + 1 < s.n && is_word(s.toks[k + 1], "unit"))) return true;
      if (w == "unit" && k > 0 && is_word(s.toks[k - 1], "per")) return true;
    }
    return false;
  }

  // A word of a value's name that makes it name another quantity than its input's: in the words
  // right before the value (or the word linking them to it) or right after its unit, a word of
  // the model before a word of the input's name (its head), that the input's name does not hold,
  // where another input or an output of the capability is named by the two ("a phase current of
  // 50 A" for a line current, "a sending-end voltage" for a receiving-end one), or that is the head
  // of a quantity of the field and no word of this capability ("a sun elevation angle" for a zenith
  // angle).
  std::optional<std::size_t> names_another_quantity(std::size_t first, std::size_t last, const InputSpec* in) const {
    if (in == nullptr) return std::nullopt;
    // A word of the capability's name written hyphenated ("sending-end") is read as the name's,
    // and is one of a value's name as well.
    const auto name_word_at = [&](std::size_t k) {
      return s.toks[k].kind == AskTokenKind::Word && (!read[k] || s.of_name[k]) &&
             (cls(k).cls == TokenClass::Model || cls(k).cls == TokenClass::Content || cls(k).cls == TokenClass::Unknown);
    };
    const std::vector<TextSet>* outputs = nullptr;
    if (auto it = s.index.output_plain_words.find(s.proc.key); it != s.index.output_plain_words.end()) outputs = &it->second;
    const auto another = [&](const std::string& m, const std::string& h) {
      for (std::size_t i = 0; i < s.proc.inputs.size(); ++i)
        if (&s.proc.inputs[i] != in && s.input_sets[i].contains(m) && s.input_sets[i].contains(h)) return true;
      if (outputs != nullptr)
        for (const TextSet& o : *outputs)
          if (o.contains(m) && o.contains(h)) return true;
      if (s.index.quantity_heads.contains(m) && !s.words.own.contains(m)) return true;
      // Words the field tells apart for this head, one of them the input's ("phase" beside the
      // "line" of a line voltage).
      return std::any_of(s.input_set(*in).begin(), s.input_set(*in).end(), [&](const std::string& x) {
        return x != h && s.index.contrasts.contains(h + " " + m + " " + x);
      });
    };
    const auto in_stretch = [&](std::size_t a, std::size_t b) -> std::optional<std::size_t> {
      std::optional<std::size_t> head;
      for (std::size_t k = a; k <= b; ++k)
        if (names_at(k, *in)) head = k;
      if (!head) return std::nullopt;
      const std::string& h = s.forms[*head].index[0];
      // The last of names listed before their values ("stator and rotor resistances of 0.5 ohm and
      // 0.4 ohm") names the last value, not this one: the word before "and" or "," names an input
      // with the head. After a value or another name ("400 V and a phase current of", "induction
      // motor, a phase voltage of") the words are this value's name.
      std::size_t before = a;
      while (before > 0 && cls(before - 1).cls == TokenClass::Function && cls(before - 1).grammar == "article") --before;
      if (before > 1 && (is_word(s.toks[before - 1], "and") || single(s.toks[before - 1], ",")) &&
          s.toks[before - 2].kind == AskTokenKind::Word && !s.unit[before - 2]) {
        const std::uint64_t listed = named_inputs(before - 2);
        for (std::size_t i = 0; i < s.proc.inputs.size() && i < 64; ++i)
          if (((listed >> i) & 1) && s.input_sets[i].contains(h)) return std::nullopt;
      }
      for (std::size_t k = a; k < *head; ++k)
        if (!names_at(k, *in) && cls(k).model && another(s.forms[k].index[0], h)) return k;
      return std::nullopt;
    };
    std::size_t b = first;
    if (b > 0 && links_name_to_value(s.toks[b - 1])) --b;
    std::size_t a = b;
    while (a > 0 && name_word_at(a - 1)) --a;
    if (a < b)
      if (const std::optional<std::size_t> k = in_stretch(a, b - 1)) return k;
    std::size_t e = last + 1;
    while (e < s.n && name_word_at(e)) ++e;
    if (e > last + 1) return in_stretch(last + 1, e - 1);
    return std::nullopt;
  }

  // Whether a number stands before the token at k and another after it, in its clause ("3 stacks *
  // 40 cells"; not "1 m/s for glass/polymer modules").
  bool between_numbers(std::size_t k) const {
    const auto number_towards = [&](std::size_t j, bool forward) {
      while (forward ? j + 1 < s.n : j > 0) {
        j = forward ? j + 1 : j - 1;
        const AskToken& t = s.toks[j];
        if (t.kind == AskTokenKind::Number) return true;
        if (sentence_end(t) || single(t, ",;()")) return false;
      }
      return false;
    };
    return number_towards(k, false) && number_towards(k, true);
  }

  // Whether the token at k counts among the own words of a value placed on `in` (or on none);
  // `run` are the inputs of the values written in a run with it ("20 bar and 700 bar"), whose
  // names, listed before the run, are its own words too ("initial and final pressure are ...").
  bool counts_own(std::size_t k, const InputSpec* in, const std::vector<const InputSpec*>& run) const {
    if (read[k]) return false;
    const WordClass& c = cls(k);
    if (c.cls == TokenClass::Number || c.cls == TokenClass::Unit || c.cls == TokenClass::List) return false;
    if (c.cls == TokenClass::Mark) return c.qualifies() || (c.operation && s.toks[k].text != "-" && between_numbers(k));
    if (c.cls != TokenClass::Unknown && !c.qualifies()) return false;
    if (in != nullptr && name_word(k, in)) return false;
    // A value no input takes asks for itself; a word of an input's name among its words is that
    // name's ("transfer limit during the fault 0", "a load increase of 100 MW").
    if (in == nullptr && s.toks[k].kind == AskTokenKind::Word && named_inputs(k) != 0) return false;
    return std::none_of(run.begin(), run.end(), [&](const InputSpec* r) { return r != nullptr && names_at(k, *r); });
  }

  // Whether the token at k counts outside every value's own words: a qualifier no name holds.
  bool counts_outside(std::size_t k) const {
    if (read[k] || own[k]) return false;
    const WordClass& c = cls(k);
    if (c.cls == TokenClass::Mark) return holds_other_script_digit(s.toks[k]);
    return c.word() && c.qualifies() && !name_of_capability[k] && !(c.model && capability_at(k));
  }

  // A token no value's own words reach past: a mark that is no link between a name and its value,
  // a number, a list, a token a step read as something else.
  bool boundary(std::size_t k) const {
    const AskToken& t = s.toks[k];
    if (t.kind == AskTokenKind::Number || t.kind == AskTokenKind::Group || cls(k).cls == TokenClass::Number) return true;
    if (t.kind == AskTokenKind::Symbol) {
      if (t.text == "=") return false;
      if (t.text == ":" && k + 1 < s.n && s.toks[k + 1].kind == AskTokenKind::Number && k > 0 &&
          s.toks[k - 1].kind == AskTokenKind::Word && !read[k - 1])
        return false;
      // A hyphen joining two words or a number to a word ("100-cell").
      if (t.text == "-" && !t.space_before && k + 1 < s.n && !s.toks[k + 1].space_before) return false;
      // A mark of comparison, or of an operation other than the dash, is a value's own ("< 400 V",
      // "3 stacks * 40 cells").
      return !cls(k).qualifies() && !(cls(k).operation && t.text != "-");
    }
    if (read[k]) return true;
    if (opens_clause(k)) return true;
    // A word of the capability's name, topic or keywords says what a value belongs to.
    return t.kind == AskTokenKind::Word && title_at(k) && !cls(k).qualifies();
  }
};

// The doubts of counted tokens, one for each stretch of them (with the tokens between them: "excess
// of"), quoted as the question writes them.
void doubt_counted(ReadingState& s, const std::vector<std::size_t>& tokens, const std::vector<bool>& joined,
                   const InputSpec* in) {
  for (std::size_t i = 0; i < tokens.size();) {
    std::size_t j = i;
    while (j + 1 < tokens.size() &&
           std::all_of(s.toks.begin() + static_cast<std::ptrdiff_t>(tokens[j] + 1),
                       s.toks.begin() + static_cast<std::ptrdiff_t>(tokens[j + 1]),
                       [&](const AskToken& t) { return joined[static_cast<std::size_t>(&t - s.toks.data())]; }))
      ++j;
    s.reasons.push_back("the question writes " + text_in_quotes_for_message(written_span(s.toks, tokens[i], tokens[j])) +
                        (in != nullptr ? " with " + in->symbol : std::string()) + ", which this reader does not read");
    i = j + 1;
  }
}

// Each value's own words: its clause, split between two values of one clause at the last
// preposition or conjunction before the later one (the words linking it to its name and the
// words of a period before a time excepted).
void find_own_words(const Coverage& c, std::vector<Value>& values) {
  const ReadingState& s = c.s;
  for (std::size_t v = 0; v < values.size(); ++v) {
    Value& x = values[v];
    // Before it: back to a boundary; the word and the sign of its own assignment ("VL = 415 V")
    // and its input's name are passed over.
    std::size_t j = x.first;
    while (j > 0) {
      const std::size_t p = j - 1;
      const AskToken& t = s.toks[p];
      // The sign of its assignment and the symbol before it, or its symbol right before it ("R 1
      // ohm X 2 ohm").
      const bool own_assignment = (p + 1 == x.first && single(t, "=:")) ||
                                  (p + 2 == x.first && single(s.toks[p + 1], "=:") && t.kind == AskTokenKind::Word) ||
                                  (p + 1 == x.first && x.in != nullptr && t.lower == str_change_case(x.in->symbol, false));
      if (!own_assignment && !c.its_name(p, x.in) && c.boundary(p)) break;
      j = p;
    }
    x.from = j;
    // After it: a bracket written right after it is its own whole; else up to a boundary.
    std::size_t k = x.last + 1;
    if (k < s.n && s.toks[k].text == "(") {
      std::size_t depth = 0, e = k;
      for (; e < s.n; ++e) {
        if (s.toks[e].text == "(") ++depth;
        if (s.toks[e].text == ")" && --depth == 0) break;
      }
      if (e < s.n) {
        x.to = e;
        continue;
      }
      ++k;  // a bracket that does not close ("400 V (sorry, 415 V, …"): the words after it as any
    }
    while (k < s.n && (c.its_name(k, x.in) || !c.boundary(k))) ++k;
    x.to = k - 1;
  }
  // Two values of one clause: the words between them from the last preposition or conjunction
  // before the later one (past the words linking it to its name) are the later one's.
  for (std::size_t v = 0; v + 1 < values.size(); ++v) {
    Value& a = values[v];
    Value& b = values[v + 1];
    if (a.to + 1 < b.first || b.from > a.last + 1) continue;  // a boundary stands between them
    std::size_t end = b.first;
    while (end > a.last + 1 && links_name_to_value(s.toks[end - 1])) --end;
    std::size_t split = end;
    while (split > a.last + 1 && !c.cls(split - 1).opener) --split;
    if (split == a.last + 1) continue;  // no such word: the words between them are both values'
    a.to = split - 2;
    b.from = split - 1;
  }
}

}  // namespace

void cover_every_word(ReadingState& s) {
  Coverage c(s);
  std::vector<const InputSpec*> placed_at(s.n, nullptr);
  for (const InputSpec& in : s.proc.inputs)
    if (auto it = s.placed_from.find(in.symbol); it != s.placed_from.end() && s.placed.contains(in.symbol) &&
                                                 it->second.first < s.n)
      placed_at[it->second.first] = &in;
  std::vector<Value> values;
  for (const auto& [first, last] : stated_values(s)) {
    Value x;
    x.first = first;
    x.last = last;
    x.in = placed_at[first];
    if (x.in != nullptr) x.last = std::max(last, std::min(s.n - 1, s.placed_from.find(x.in->symbol)->second.second));
    values.push_back(x);
  }
  find_own_words(c, values);
  for (const Value& x : values) {
    for (std::size_t k = x.from; k < x.first; ++k) c.own[k] = true;
    for (std::size_t k = x.last + 1; k <= x.to && k < s.n; ++k) c.own[k] = true;
  }
  // The values written in a run ("20 bar and 700 bar"): only "and" or a comma between them.
  std::vector<std::vector<const InputSpec*>> runs(values.size());
  for (std::size_t v = 0; v < values.size(); ++v) {
    std::size_t a = v, b = v;
    const auto joined = [&](std::size_t i) {
      for (std::size_t k = values[i].last + 1; k < values[i + 1].first; ++k)
        if (!is_word(s.toks[k], "and") && !single(s.toks[k], ",")) return false;
      return values[i].last + 1 < values[i + 1].first;
    };
    while (a > 0 && joined(a - 1)) --a;
    while (b + 1 < values.size() && joined(b)) ++b;
    for (std::size_t i = a; i <= b; ++i)
      if (i != v) runs[v].push_back(values[i].in);
  }
  std::vector<bool> doubted(s.n, false);
  TextSet held_here;  // the inputs that hold their value with its own words
  // Qualifiers no value's input holds: those outside every value's own words, and those of a
  // value no input takes ("if the air density dropped by 20 %"); what their clause names holds them.
  std::vector<bool> outside(s.n, false);
  for (std::size_t v = 0; v < values.size(); ++v) {
    const Value& x = values[v];
    std::vector<std::size_t> counted;
    std::size_t from = x.first, to = x.last;
    // A word of a period right before a time or a duration says over what time it is taken
    // ("over 3 days", "after 60 s").
    const bool period = time_value(s, x.first, x.last);
    for (std::size_t k = x.from; k < x.first; ++k)
      if (!(period && k + 1 == x.first && s.toks[k].kind == AskTokenKind::Word && over_time_word(s.toks[k].lower)) &&
          c.counts_own(k, x.in, runs[v])) {
        counted.push_back(k);
        from = std::min(from, k);
      }
    for (std::size_t k = x.last + 1; k <= x.to && k < s.n; ++k)
      if (c.counts_own(k, x.in, runs[v])) {
        counted.push_back(k);
        to = std::max(to, k);
      }
    // An operation between the value and a number written after it ("50 A * 1.1", "x 1.1" where
    // "x" is no symbol of the capability).
    if (const std::size_t k = x.last + 1; k + 1 < s.n && !c.read[k] && s.toks[k + 1].kind == AskTokenKind::Number &&
                                          (c.cls(k).operation || (is_word(s.toks[k], "x") && !c.capability_at(k)))) {
      counted.push_back(k);
      counted.push_back(k + 1);
      to = std::max(to, k + 1);
      c.own[k] = c.own[k + 1] = true;
    }
    // An operation between a number written before it and the value ("2 * 50 A").
    if (x.first >= 2 && c.cls(x.first - 1).operation && s.toks[x.first - 2].kind == AskTokenKind::Number) {
      counted.push_back(x.first - 2);
      counted.push_back(x.first - 1);
      from = std::min(from, x.first - 2);
      c.own[x.first - 2] = c.own[x.first - 1] = true;
    }
    // An output's name written right before or right after it names it as that output ("12 A in
    // each phase": the phase current).
    for (const auto& [a, b] : c.output_runs) {
      const bool before = b + 1 == x.first || (b + 2 == x.first && links_name_to_value(s.toks[x.first - 1]));
      if (a != x.last + 1 && !before) continue;
      for (std::size_t k = a; k <= b; ++k)
        if (c.cls(k).qualifies() && !c.read[k] && !(x.in != nullptr && (c.names_at(k, *x.in) || c.per_item_name(k, *x.in))) &&
            !(period && k + 1 == x.first && s.toks[k].kind == AskTokenKind::Word && over_time_word(s.toks[k].lower))) {
          counted.push_back(k);
          from = std::min(from, k);
          if (k > x.last) to = std::max(to, k);
          c.own[k] = true;
        }
    }
    // A word of its name that names another quantity.
    if (const std::optional<std::size_t> k = c.names_another_quantity(x.first, x.last, x.in)) {
      counted.push_back(*k);
      if (*k < x.first) from = std::min(from, *k);
      if (*k > x.last) to = std::max(to, *k);
      c.own[*k] = true;
    }
    // A bracket right after it that holds a counted word is its own whole.
    if (to > x.last && x.last + 1 < s.n && s.toks[x.last + 1].text == "(" && s.toks[x.to].text == ")") to = x.to;
    // A bare number no input takes, joined by "and" to a placed value written with a unit ("over 3
    // days and 12"): the value's words go on to it.
    const std::size_t last = x.last;
    if (x.in != nullptr && last > x.first && last + 2 < s.n && is_word(s.toks[last + 1], "and") &&
        s.toks[last + 2].kind == AskTokenKind::Number && !s.used[last + 2] && !s.accounted[last + 2] &&
        (last + 3 >= s.n || (!s.unit[last + 3] && !single(s.toks[last + 3], "%"))) &&
        std::none_of(s.placed_from.begin(), s.placed_from.end(), [&](const auto& p) {
          return s.placed.contains(p.first) && p.second.first <= last + 2 && last + 2 <= p.second.second;
        })) {
      counted.push_back(last + 1);
      counted.push_back(last + 2);
      to = std::max(to, last + 2);
      if (s.unplaced > 0) --s.unplaced;
    }
    if (counted.empty()) continue;
    // The plain adverbs right before the first counted word are its own ("just under 400 V"); an
    // operation before it takes the number it works on ("3 stacks * 40 cells"); a preposition
    // counted last takes its object ("24 cells per module").
    while (from > x.from && from < x.first && c.cls(from - 1).grammar == "adverb" && !c.cls(from - 1).qualifies()) --from;
    if (from < x.first && c.cls(from).operation && from >= x.from) {
      std::size_t j = from;
      while (j > 0 && s.toks[j - 1].kind == AskTokenKind::Word) --j;
      if (j > 0 && s.toks[j - 1].kind == AskTokenKind::Number) from = j - 1;
    }
    if (to > x.last && to < x.to && c.cls(to).opener && c.cls(to + 1).word()) ++to;
    std::sort(counted.begin(), counted.end());
    counted.erase(std::unique(counted.begin(), counted.end()), counted.end());
    for (std::size_t k : counted) {
      doubted[k] = true;
      if (x.in == nullptr && c.cls(k).word() && c.cls(k).qualifies()) outside[k] = true;
    }
    // A value the quantity words hold as written already asks with their doubt.
    if (x.in != nullptr && s.held_by_words.contains(x.in->symbol)) continue;
    doubt_counted(s, counted, c.own, x.in);
    if (x.in != nullptr) {
      s.place(x.in->symbol, InputValue(written_span(s.toks, from, to)));
      held_here.insert(x.in->symbol);
    }
  }
  // Qualifiers outside every value's own words: a doubt for each run of them.
  for (std::size_t k = 0; k < s.n; ++k) {
    if (doubted[k] || !c.counts_outside(k)) continue;
    std::vector<std::size_t> run{k};
    while (k + 1 < s.n && !doubted[k + 1] && c.counts_outside(k + 1)) run.push_back(++k);
    doubt_counted(s, run, std::vector<bool>(s.n, false), nullptr);
    // One of the asked words says what is asked, no value's: only its doubt.
    for (std::size_t j : run) doubted[j] = true, outside[j] = !c.asked_qualifier[j];
  }
  // Such a qualifier, and words a step doubted itself (a part or multiple of a value), in a clause
  // that names a placed input or points back to one: that input holds its value with the clause
  // ("if the current were halved", "Next year it doubles"); else with an input its sentence names.
  const auto held_value = [&](const InputSpec& in) {
    const auto from = s.placed_from.find(in.symbol);
    return from != s.placed_from.end() ? written_span(s.toks, from->second.first, std::min(from->second.second, s.n - 1))
                                       : std::get<std::string>(s.placed.find(in.symbol)->second);
  };
  // What an input holds with the clause: its value as written, or the values the words do not tell
  // apart, which every input of them holds joined by "or" ("45 degC or 25 degC"); the clause
  // follows them. (A value corrected in other words, "11 kV or 33 kV", is one input's own.)
  const auto alternatives = [&](const InputSpec& in) -> const std::string* {
    const auto placed = s.placed.find(in.symbol);
    const auto* text = placed == s.placed.end() ? nullptr : std::get_if<std::string>(&placed->second);
    if (text == nullptr || text->find(" or ") == std::string::npos) return nullptr;
    for (const InputSpec& other : s.proc.inputs)
      if (&other != &in)
        if (auto o = s.placed.find(other.symbol); o != s.placed.end())
          if (const auto* t = std::get_if<std::string>(&o->second); t != nullptr && *t == *text) return text;
    return nullptr;
  };
  // An input whose value the question states, not one that holds words already (its own, or what
  // a step held as written: "400 V (sorry"); the words of a part or multiple give way to the
  // clause ("if the current tripled").
  const auto holdable = [&](const InputSpec& in) {
    const auto placed = s.placed.find(in.symbol);
    if (placed == s.placed.end() || held_here.contains(in.symbol)) return false;
    if (s.held_by_words.contains(in.symbol)) return true;
    const auto* text = std::get_if<std::string>(&placed->second);
    const auto from = s.placed_from.find(in.symbol);
    if (from == s.placed_from.end()) return text != nullptr;
    if (text == nullptr) return true;
    const auto [first, last] = from->second;
    const std::size_t end = std::min(last, s.n - 1);
    const std::string value = s.toks[first].text + (end > first ? " " + written_span(s.toks, first + 1, end) : "");
    return *text == value || *text == held_value(in) || alternatives(in) != nullptr;
  };
  const auto most_named = [&](std::size_t first, std::size_t last) -> const InputSpec* {
    const InputSpec* best = nullptr;
    std::size_t most = 0, latest = 0;
    for (const InputSpec& in : s.proc.inputs) {
      if (!holdable(in)) continue;
      std::size_t count = 0, at = 0;
      for (std::size_t j = first; j <= last; ++j)
        if (c.names_at(j, in)) ++count, at = j;
      if (count > 0 && (count > most || (count == most && at > latest))) best = &in, most = count, latest = at;
    }
    return best;
  };
  for (std::size_t k = 0; k < s.n; ++k) {
    if (!outside[k] && !s.accounted[k]) continue;
    std::size_t first = k, last = k;
    while (first > 0 && !sentence_end(s.toks[first - 1]) && !single(s.toks[first - 1], ",;") && !c.opens_clause(first))
      --first;
    while (last + 1 < s.n && !sentence_end(s.toks[last + 1]) && !single(s.toks[last + 1], ",;")) ++last;
    const bool qualifier = std::any_of(outside.begin() + static_cast<std::ptrdiff_t>(first),
                                       outside.begin() + static_cast<std::ptrdiff_t>(last + 1), [](bool b) { return b; });
    k = last;
    // Words a step doubted itself are held so only in a condition ("if the current tripled").
    if (!qualifier && !opens_condition(s.toks[first])) continue;
    const InputSpec* named = most_named(first, last);
    // A correction in other words, or a clause that opens by taking a value back ("400 V, sorry,
    // max 415 V", "11 kV, no wait, I think it was 33 kV").
    bool correction = outside[first] && c.cls(first).qualifier == Qualifier::Negation;
    for (std::size_t j = first; j <= last; ++j) correction = correction || (outside[j] && c.cls(j).qualifier == Qualifier::Correction);
    if (named == nullptr && qualifier) {
      // A pronoun pointing back, or a correction: the value placed nearest before the clause.
      bool back = correction;
      for (std::size_t j = first; j <= last; ++j) back = back || points_back(s.toks[j]);
      bool held_already = false;  // the value a correction takes back holds both already ("11 kV or 33 kV")
      if (back) {
        std::size_t nearest = 0, latest = 0;
        const InputSpec* before = nullptr;
        for (const InputSpec& in : s.proc.inputs)
          if (auto it = s.placed_from.find(in.symbol); it != s.placed_from.end() && it->second.second < first) {
            if (holdable(in) && (named == nullptr || it->second.second >= nearest)) named = &in, nearest = it->second.second;
            if (before == nullptr || it->second.second >= latest) before = &in, latest = it->second.second;
          }
        held_already = correction && before != nullptr && !holdable(*before) &&
                       std::none_of(s.toks.begin() + static_cast<std::ptrdiff_t>(latest), s.toks.begin() + static_cast<std::ptrdiff_t>(first),
                                    [](const AskToken& t) { return sentence_end(t); });
        if (held_already) named = nullptr;
      }
      // Else an input the sentence names.
      if (named == nullptr && !held_already) {
        std::size_t a = first, b = last;
        while (a > 0 && !sentence_end(s.toks[a - 1])) --a;
        while (b + 1 < s.n && !sentence_end(s.toks[b + 1])) ++b;
        named = most_named(a, b);
      }
    }
    if (named == nullptr) continue;
    // A correction in other words is held with the value it brings ("400 V, sorry, max 415 V").
    if (std::any_of(s.toks.begin() + static_cast<std::ptrdiff_t>(first), s.toks.begin() + static_cast<std::ptrdiff_t>(last + 1),
                    [&](const AskToken& t) { return t.kind == AskTokenKind::Number; }) == false) {
      std::size_t j = last + 1;
      while (correction && j < s.n && !sentence_end(s.toks[j]) && s.toks[j].kind != AskTokenKind::Number) ++j;
      if (correction && j < s.n && s.toks[j].kind == AskTokenKind::Number) {
        last = j;
        while (last + 1 < s.n && (s.unit[last + 1] || single(s.toks[last + 1], "%"))) ++last;
        k = last;
      }
    }
    const std::string* either = alternatives(*named);
    s.place(named->symbol, InputValue((either != nullptr ? *either : held_value(*named)) + ", " + written_span(s.toks, first, last)));
    // A number of the clause no input takes is held with it ("by 20 %").
    for (std::size_t j = first; j <= last; ++j)
      if (s.toks[j].kind == AskTokenKind::Number && !s.used[j] && !s.accounted[j] && s.unplaced > 0 &&
          std::none_of(s.placed_from.begin(), s.placed_from.end(),
                       [&](const auto& p) { return p.second.first <= j && j <= p.second.second; }))
        --s.unplaced;
  }
  // A period of time no step read as a duration ("over a decade", "over the summer", "daily
  // energy"), where an input counts hours: that input holds the words with what it holds, never
  // its default nor a part of them. A word of the capability's own ("annual") is its name's.
  const InputSpec* hours = nullptr;
  for (const InputSpec& in : s.proc.inputs)
    if (s.hours_of(in)) hours = &in;
  if (hours == nullptr || s.held_by_words.contains(hours->symbol)) return;
  for (std::size_t k = 0; k < s.n; ++k) {
    if (!c.cls(k).period || s.unit[k] || s.used[k] || s.accounted[k] || s.choice_read[k] || c.title_at(k) ||
        s.words.own.contains(s.forms[k].index[0]))
      continue;
    std::size_t first = k;
    while (first > 0 && c.cls(first - 1).cls == TokenClass::Function &&
           (c.cls(first - 1).grammar == "article" || c.cls(first - 1).grammar == "determiner" ||
            c.cls(first - 1).grammar == "quantifier" || c.cls(first - 1).grammar == "numeral"))
      --first;
    if (first > 0 && c.cls(first - 1).cls == TokenClass::Function && c.cls(first - 1).grammar == "preposition") --first;
    const std::string words = written_span(s.toks, first, k);
    s.reasons.push_back("the question writes " + text_in_quotes_for_message(words) + " with " + hours->symbol +
                        ", which this reader does not read");
    std::string held = words;
    if (auto placed = s.placed.find(hours->symbol); placed != s.placed.end()) {
      if (s.placed_from.contains(hours->symbol) && !std::holds_alternative<std::string>(placed->second))
        held = held_value(*hours) + ", " + words;
      else if (const auto* text = std::get_if<std::string>(&placed->second))
        held = *text + ", " + words;
    }
    s.place(hours->symbol, InputValue(held));
  }
}

}  // namespace ask
