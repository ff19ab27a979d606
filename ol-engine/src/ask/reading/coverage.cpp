// Every word of the question accounted for: a reading is complete only when each token is covered
// by what it read or by words that cannot change a value. A token is covered by
//   - what a step read: a value's number and unit, an assignment, a list, a choice's words, the
//     words a step doubted itself (a part of another value, a bound), the asked phrase;
//   - a placed value's name (a word of its input's meaning or its symbol) with the words linking
//     it to the value ("of", "=", "is", "at", ":"; "and" after a value);
//   - the neutral words (neutral.h), anywhere;
//   - outside a value's own words only: the capability's words (its name, topic, keywords, its
//     inputs' and outputs' meanings and symbols, its choices), the words of the field the other
//     capabilities hold (the checks of the asked quantity judge those), the reader's word tables
//     and the marks between words.
// A value's own words are those written between it and its name, or between it and the nearest
// neutral word, covered word, mark or other value before it, and those after its unit up to its
// next name, a neutral word, a word of the capability's name, a listing word, a mark or the next
// value; a bracket written right after it is its own whole. There a word of the capability covers
// nothing ("a maximum of 240 V"). A token nothing covers makes the reading ask, with a doubt
// quoting it as written: where it stands among a placed value's own words, or in a clause that
// names a placed input ("if the current were halved"), that input holds the value and the words
// as the question writes them, so that a form filled from the reading refuses them, never the
// bare value; elsewhere the doubt alone says why the reading asks.
#include <unicode/uchar.h>

#include <algorithm>

#include "ask/neutral.h"
#include "ask/reading/steps.h"
#include "ask/accounting.h"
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

// A word linking a name to its value or values to one another: "=", ":", "of", "is", "at", "and",
// a hyphen joining a number to the word after it ("100-cell").
bool linking(std::span<const AskToken> t, std::size_t k) {
  if (links_name_to_value(t[k]) || is_word(t[k], "at") || is_word(t[k], "and")) return true;
  return t[k].text == "-" && k > 0 && k + 1 < t.size() && !t[k].space_before && !t[k + 1].space_before;
}

// A word that opens a condition on the values: "if", "when", "suppose", "assuming", "provided".
bool opens_condition(const AskToken& t) {
  return is_word(t, "if") || is_word(t, "when") || is_word(t, "suppose") || is_word(t, "assuming") || is_word(t, "provided");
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

struct Coverage {
  ReadingState& s;
  std::vector<bool> read;      // covered by what a step read
  std::vector<bool> own_zone;  // among a value's own words
  const WordSet& title;        // the words of the capability's name, topic and keywords
  std::vector<std::string> symbols;  // the inputs' symbols, lower case
  // The inputs each token names, a bit each, found on first asking.
  mutable std::vector<std::uint64_t> named;
  mutable std::vector<bool> named_known;

  explicit Coverage(ReadingState& st)
      : s(st), read(st.n, false), own_zone(st.n, false), title(st.words.title), named(st.n, 0), named_known(st.n, false) {
    for (const InputSpec& in : s.proc.inputs) symbols.push_back(str_change_case(in.symbol, false));
    for (std::size_t k = 0; k < s.n; ++k)
      read[k] = s.used[k] || s.unit[k] || s.accounted[k] || s.choice_read[k] || s.asked[k] || s.of_name[k];
    // The qualifier of the asked quantity names what the result belongs to by the field's words
    // ("of a single-diode pv module"); a word no capability knows is read by the other rules.
    for (std::size_t k = 0; k < s.n; ++k)
      if (s.asked_and_qualifier[k] && every_form(k, [&](std::size_t i) { return s.index.idf.contains(s.forms[k].index[i]); }))
        read[k] = true;
    for (std::size_t k : s.negations)
      if (k < s.n) read[k] = true;
    // "but" between a choice negated and the one that stands ("not leading but lagging").
    for (std::size_t k = 1; k + 1 < s.n; ++k)
      if (is_word(s.toks[k], "but") && s.choice_read[k - 1] && s.choice_read[k + 1]) read[k] = true;
    // The word and the sign of an assignment ("lat = 1 deg"): a name of the value, read as an
    // input's or counted among the values no input takes.
    for (std::size_t k = 0; k + 2 < s.n; ++k)
      if (s.toks[k].kind == AskTokenKind::Word && single(s.toks[k + 1], "=") &&
          (s.toks[k + 2].kind == AskTokenKind::Number || s.toks[k + 2].kind == AskTokenKind::Group))
        read[k] = read[k + 1] = true;
  }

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

  bool neutral_at(std::size_t k) const { return s.forms[k].neutral; }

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
  bool names_any_at(std::size_t k) const {
    if (named_inputs(k) != 0) return true;
    for (std::size_t i = 64; i < s.proc.inputs.size(); ++i)
      if (names(k, i)) return true;
    return false;
  }

  // Whether a word is one of the capability's name, topic or keywords, or a symbol of it: it says
  // what the value belongs to ("a 400 V induction motor", "the Faiman model at 800 W/m^2").
  bool capability_at(std::size_t k) const {
    return every_form(k, [&](std::size_t i) {
      const std::string& w = s.forms[k].index[i];
      return title.contains(w) || s.words.symbols.contains(w);
    });
  }

  // Whether the word at j after a value belongs to what comes next: a connector leading to the name
  // of an input, of the capability or a choice past neutral words ("from 1 bar to a final pressure
  // of 350 bar", "120 m when the wind is 7 m/s", "by the PV/CDROM formula"); a word right before a
  // number, which is that value's own ("10 A after 60 s"); "to" leading to another value past
  // neutral words ("from 1 bar to a 350 bar final pressure").
  bool leads_to_name(std::size_t j) const {
    if (j + 1 < s.n && s.toks[j + 1].kind == AskTokenKind::Number) return before_word_covered(j);
    if (s.toks[j].kind != AskTokenKind::Word || !is_connector_word(s.toks[j].lower)) return false;
    std::size_t k = j + 1;
    while (k < s.n && !boundary(k) && neutral_at(k)) ++k;
    if (k < s.n && s.toks[k].kind == AskTokenKind::Number && is_word(s.toks[j], "to")) return true;
    return k < s.n && (s.choice_read[k] || (!boundary(k) && (names_any_at(k) || capability_at(k))));
  }
  // Whether the word at j right before the value at j + 1 is covered as one of its words before
  // it: a linking word, "to" between values, a word of a period before a time, a name, a neutral
  // word, a listing word, a word of the capability's name.
  bool before_word_covered(std::size_t j) const {
    const AskToken& t = s.toks[j];
    std::size_t last = j + 1;
    while (last + 1 < s.n && s.unit[last + 1]) ++last;
    return linking(s.toks, j) || between_values(j) ||
           (t.kind == AskTokenKind::Word && over_time_word(t.lower) && time_value(s, j + 1, last)) || names_any_at(j) ||
           neutral_at(j) || is_listing_word(without_apostrophes(t.lower)) || capability_at(j);
  }
  // "to" between two values that are no range ("from 1 bar to 350 bar": a change from one to the
  // other; a range is read as no one value before).
  bool between_values(std::size_t j) const {
    return is_word(s.toks[j], "to") && j > 0 && j + 1 < s.n && (s.toks[j - 1].kind == AskTokenKind::Number || s.unit[j - 1]) &&
           s.toks[j + 1].kind == AskTokenKind::Number;
  }

  // Whether the token at k is covered outside a value's own words: a mark between words, or a word
  // of the tables, the neutral words, the capability's or the field's words, an abbreviation of a
  // word of the capability.
  bool outside_at(std::size_t k) const {
    if (s.toks[k].kind != AskTokenKind::Word) return !holds_other_script_digit(s.toks[k]);  // marks between words
    const TokenForms& f = s.forms[k];
    return every_form(k, [&](std::size_t i) {
      const std::string& p = f.text[i];
      const std::string& w = f.index[i];
      if (f.general[i] || s.words.own.contains(w) || s.words.own.contains(capability_word_form(w)) ||
          s.words.symbols.contains(w) || s.input_symbols.contains(p) || s.index.idf.contains(w))
        return true;
      const std::optional<std::string_view> full = abbreviated_word(p);
      return full && s.words.own.contains(normalize_word(*full));
    });
  }

  // A mark or token no value's own words reach past.
  bool boundary(std::size_t k) const {
    const AskToken& t = s.toks[k];
    return read[k] || t.kind == AskTokenKind::Number || t.kind == AskTokenKind::Group || sentence_end(t) ||
           single(t, ",;()");
  }

  // The uncovered own words of the value at tokens [first, last], placed on `in` (or on none);
  // the first and last token of the value with them.
  std::vector<std::size_t> own_words_of(std::size_t first, std::size_t last, const InputSpec* in, std::size_t& from,
                                        std::size_t& to) {
    std::vector<std::size_t> out;
    from = first, to = last;
    const bool period = time_value(s, first, last);
    // Before it, back to a name, a neutral word, a listing word or a boundary.
    for (std::size_t j = first; j-- > 0;) {
      const AskToken& t = s.toks[j];
      if (boundary(j)) break;
      if (linking(s.toks, j) || between_values(j) || (period && t.kind == AskTokenKind::Word && over_time_word(t.lower))) {
        own_zone[j] = true;
        continue;
      }
      if (names_any_at(j) || neutral_at(j) || is_listing_word(without_apostrophes(t.lower)) || capability_at(j)) break;
      own_zone[j] = true;
      out.push_back(j);
      from = j;
    }
    // After its unit: a bracket right after it is its own whole; else up to its name, another
    // input's, a neutral word, a word of the capability's name or a boundary.
    std::size_t j = last + 1;
    if (j < s.n && s.toks[j].text == "(") {
      std::size_t depth = 0, k = j;
      for (; k < s.n; ++k) {
        if (s.toks[k].text == "(") ++depth;
        if (s.toks[k].text == ")" && --depth == 0) break;
      }
      if (k < s.n) {
        std::vector<std::size_t> inside;
        for (std::size_t x = j + 1; x < k; ++x) {
          own_zone[x] = true;
          const AskToken& t = s.toks[x];
          if (!read[x] && !linking(s.toks, x) && !neutral_at(x) && !(in != nullptr && names_at(x, *in)) &&
              !(t.kind == AskTokenKind::Symbol && single(t, ",.:;'\"")))
            inside.push_back(x);
        }
        own_zone[j] = own_zone[k] = true;
        if (!inside.empty()) {
          out.insert(out.end(), inside.begin(), inside.end());
          to = k;
        }
        std::sort(out.begin(), out.end());
        return out;
      }
      // A bracket that does not close ("400 V (sorry, 415 V, …"): the words after it as any.
      own_zone[j++] = true;
    }
    for (; j < s.n; ++j) {
      const AskToken& t = s.toks[j];
      if (boundary(j)) break;
      // Linking words, and "per" before the word its input's value is taken per ("0.7 V per cell").
      if (linking(s.toks, j) || (is_word(t, "per") && in != nullptr && j + 1 < s.n && names_at(j + 1, *in))) {
        own_zone[j] = true;
        continue;
      }
      if (names_any_at(j) || neutral_at(j) || is_listing_word(without_apostrophes(t.lower)) || capability_at(j)) break;
      own_zone[j] = true;
      if (leads_to_name(j)) break;
      out.push_back(j);
      to = j;
      // A word right before the next value is its own as well ("415 V zebra 50 Hz").
      if (j + 1 < s.n && s.toks[j + 1].kind == AskTokenKind::Number) break;
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The doubts of words nothing covers, one for each stretch of them (with the linking words between
// them: "excess of"), quoted as the question writes them.
void doubt_uncovered(ReadingState& s, const std::vector<std::size_t>& words, const std::vector<bool>& own_zone,
                     const InputSpec* in) {
  for (std::size_t i = 0; i < words.size();) {
    std::size_t j = i;
    while (j + 1 < words.size() && std::all_of(s.toks.begin() + static_cast<std::ptrdiff_t>(words[j] + 1),
                                               s.toks.begin() + static_cast<std::ptrdiff_t>(words[j + 1]),
                                               [&](const AskToken& t) { return own_zone[static_cast<std::size_t>(&t - s.toks.data())]; }))
      ++j;
    s.reasons.push_back("the question writes " + text_in_quotes_for_message(written_span(s.toks, words[i], words[j])) +
                        (in != nullptr ? " with " + in->symbol : std::string()) + ", which this reader does not read");
    i = j + 1;
  }
}

// The value tokens of the question: each number no step read as a part of something else, to the
// last token of its unit or "%".
std::vector<std::pair<std::size_t, std::size_t>> stated_values(const ReadingState& s) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t k = 0; k < s.n; ++k) {
    if (s.toks[k].kind != AskTokenKind::Number || s.accounted[k] || s.asked[k] || (k > 0 && s.toks[k - 1].text == "^")) continue;
    std::size_t last = k;
    while (last + 1 < s.n && (s.unit[last + 1] || (last == k && single(s.toks[last + 1], "%")))) ++last;
    out.emplace_back(k, last);
    k = last;
  }
  return out;
}

}  // namespace

void cover_every_word(ReadingState& s) {
  Coverage c(s);
  // The values placed from stated numbers, by their first token.
  std::vector<const InputSpec*> placed_at(s.n, nullptr);
  for (const InputSpec& in : s.proc.inputs)
    if (auto it = s.placed_from.find(in.symbol); it != s.placed_from.end() && s.placed.contains(in.symbol) &&
                                                 it->second.first < s.n)
      placed_at[it->second.first] = &in;
  std::vector<bool> doubted(s.n, false);
  for (const auto& value : stated_values(s)) {
    const std::size_t first = value.first;
    std::size_t last = value.second;
    const InputSpec* in = placed_at[first];
    if (in != nullptr) last = std::max(last, std::min(s.n - 1, s.placed_from.find(in->symbol)->second.second));
    std::size_t from = first, to = last;
    std::vector<std::size_t> words = c.own_words_of(first, last, in, from, to);
    // A bare number no input takes, joined by "and" to a placed value written with a unit ("over 3
    // days and 12"): the value's words go on to it.
    if (in != nullptr && last > first && last + 2 < s.n && is_word(s.toks[last + 1], "and") &&
        s.toks[last + 2].kind == AskTokenKind::Number && !s.used[last + 2] && !s.accounted[last + 2] &&
        (last + 3 >= s.n || (!s.unit[last + 3] && !single(s.toks[last + 3], "%"))) &&
        std::none_of(s.placed_from.begin(), s.placed_from.end(), [&](const auto& p) {
          return s.placed.contains(p.first) && p.second.first <= last + 2 && last + 2 <= p.second.second;
        })) {
      words.push_back(last + 1);
      words.push_back(last + 2);
      std::sort(words.begin(), words.end());
      to = std::max(to, last + 2);
      if (s.unplaced > 0) --s.unplaced;
    }
    if (words.empty()) continue;
    for (std::size_t k : words) doubted[k] = true;
    // A value the quantity words hold as written already asks with their doubt.
    if (in != nullptr && s.held_by_words.contains(in->symbol)) continue;
    doubt_uncovered(s, words, c.own_zone, in);
    if (in != nullptr) s.place(in->symbol, InputValue(written_span(s.toks, from, to)));
  }
  // Words outside every value's own words: each run of them doubted.
  for (std::size_t k = 0; k < s.n; ++k) {
    if (doubted[k] || c.read[k] || c.own_zone[k] || c.outside_at(k)) continue;
    std::vector<std::size_t> run{k};
    while (k + 1 < s.n && !doubted[k + 1] && !c.read[k + 1] && !c.own_zone[k + 1] && !c.outside_at(k + 1))
      run.push_back(++k);
    doubt_uncovered(s, run, c.own_zone, nullptr);
    for (std::size_t j : run) doubted[j] = true;
  }
  // A condition on a placed input ("if the current were halved", "if the air density dropped by
  // 20 %", "if the current tripled"): the clause from the word that opens it to the mark that ends
  // it, where a word nothing covers or a word of a part or multiple stands, is held with the value
  // of the input it names by the most words (the later named on a tie: the head word of a name
  // comes last, "line current").
  for (std::size_t k = 0; k < s.n; ++k) {
    // A word of the asked quantity the capability does not hold ("… if the state were halved" of a
    // question without a question verb) is such a word too.
    if (!doubted[k] && !s.accounted[k] && !(s.asked[k] && !c.outside_at(k))) continue;
    std::size_t first = k, last = k;
    while (first > 0 && !sentence_end(s.toks[first - 1]) && !single(s.toks[first - 1], ",;") && !opens_condition(s.toks[first]))
      --first;
    while (last + 1 < s.n && !sentence_end(s.toks[last + 1]) && !single(s.toks[last + 1], ",;")) ++last;
    k = last;
    if (!opens_condition(s.toks[first])) continue;
    const InputSpec* named = nullptr;
    std::size_t most = 0, latest = 0;
    for (const InputSpec& in : s.proc.inputs) {
      const auto placed = s.placed.find(in.symbol);
      if (placed == s.placed.end() ||
          (!s.placed_from.contains(in.symbol) && !std::holds_alternative<std::string>(placed->second)))
        continue;
      std::size_t count = 0, at = 0;
      for (std::size_t j = first; j <= last; ++j)
        if (c.names_at(j, in)) ++count, at = j;
      if (count > 0 && (count > most || (count == most && at > latest))) named = &in, most = count, latest = at;
    }
    if (named != nullptr) {
      // The value as the question writes it, or the text the input holds already ("90%" where it
      // reads no percentage).
      const auto from = s.placed_from.find(named->symbol);
      const std::string value = from != s.placed_from.end()
                                    ? written_span(s.toks, from->second.first, std::min(from->second.second, s.n - 1))
                                    : std::get<std::string>(s.placed.find(named->symbol)->second);
      s.place(named->symbol, InputValue(value + ", " + written_span(s.toks, first, last)));
      // A number of the clause no input takes is held with it ("by 20 %").
      for (std::size_t j = first; j <= last; ++j)
        if (s.toks[j].kind == AskTokenKind::Number && !s.used[j] && !s.accounted[j] && s.unplaced > 0 &&
            std::none_of(s.placed_from.begin(), s.placed_from.end(),
                         [&](const auto& p) { return p.second.first <= j && j <= p.second.second; }))
          --s.unplaced;
    }
  }
}

}  // namespace ask
