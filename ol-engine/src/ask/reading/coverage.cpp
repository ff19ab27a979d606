// Every word of the question accounted for: a reading is complete only when no token counts that
// it did not read. What counts, and where, is the attachment's (attach.h): each word that may
// qualify a value has one head by its place in the sentence, and the head says what the word does:
//   - a stated value: the words that hold it in its own places ("VL = nearly 415 V", "415 V tops",
//     "a floor of 415 V", "50 A (peak)", "50 A, surging") make its input hold the value with the
//     words as the question writes them, so that a form filled from the reading refuses them, never
//     the bare value, and the reading asks with a doubt quoting them;
//   - an input's name, or a clause that names an input or points back to one ("the maximum
//     current", "if the line current were halved", "Next year it doubles"): that input holds its
//     value with the clause; a correction in other words ("11 kV, well, 33 kV") is held with the
//     value it takes back and the one it brings;
//   - the stated values together, or the asked output ("Peak values.", "All figures are maxima."):
//     the doubt alone says why the reading asks;
//   - the setting ("the new substation", "quick one"): nothing; the word is plain.
// A mark counts where it writes an operation between a value and a number ("50 A * 1.1") or
// compares a value with a bound ("< 400 V"), and a token that holds a digit of another script that
// no step read ("4.5.\u0663 V") makes the reading ask. A period of time no step read ("over a
// decade") is held by the input that counts hours.
#include <unicode/uchar.h>

#include <algorithm>

#include "ask/accounting.h"
#include "ask/lexicon.h"
#include "ask/reading/attach.h"
#include "ask/reading/owner.h"
#include "ask/reading/steps.h"
#include "ask/reading/values.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

// Whether a token that is no word holds a digit of another script or form than ASCII, or any
// character Unicode gives a numeric value: a number the reader did not read ("4.5.\u0663 V",
// "\u2463 poles"), never a mark between words.
bool holds_other_script_digit(const AskToken& t) {
  for (std::size_t k = 0; k < t.text.size();) {
    const char32_t c = utf8_next(t.text, k);
    if (c >= 0x80 && (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER ||
                      u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE))
      return true;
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

// Whether the word at k, right before the value x, says over what time a time or a duration is
// taken ("over 3 days", "after 60 s"): it leaves the value as stated.
bool over_time_of(const ReadingState& s, const PlacedValue& x, std::size_t k) {
  return k + 1 == x.first && s.toks[k].kind == AskTokenKind::Word && over_time_word(s.toks[k].lower) &&
         time_value(s, x.first, x.last);
}

// Whether the token at k is one of a value a step placed on an input.
bool in_placed_value(const ReadingState& s, std::size_t k) {
  return std::any_of(s.placed_from.begin(), s.placed_from.end(), [&](const auto& p) { return p.second.first <= k && k <= p.second.second; });
}

// The doubts of counted tokens, one for each stretch of them (with the tokens between them: "excess
// of"), quoted as the question writes them: whole where the stretch is glued to more marks (">=")
// or, by a hyphen, to the value x ("sub-400 V").
void doubt_counted(ReadingState& s, const std::vector<std::size_t>& tokens, const std::vector<bool>& joined,
                   const InputSpec* in, const PlacedValue* x = nullptr) {
  for (std::size_t i = 0; i < tokens.size();) {
    std::size_t j = i;
    while (j + 1 < tokens.size() &&
           std::all_of(s.toks.begin() + static_cast<std::ptrdiff_t>(tokens[j] + 1),
                       s.toks.begin() + static_cast<std::ptrdiff_t>(tokens[j + 1]),
                       [&](const AskToken& t) {
                         const auto k = static_cast<std::size_t>(&t - s.toks.data());
                         return joined[k] || (x != nullptr && x->first <= k && k <= x->last);  // "(400 V) x 2" is one
                       }))
      ++j;
    std::size_t last = tokens[j], first = tokens[i];
    // (With the other words of a bound phrase before it: "at most".)
    while (first > 0 && s.toks[first - 1].kind == AskTokenKind::Word && s.classes[first - 1].qualifier == Qualifier::Bound &&
           s.classes[first - 1].cls == TokenClass::Function && (i == 0 || tokens[i - 1] < first - 1))
      --first;
    const auto glued = [&](std::size_t k) { return k < s.n && !s.toks[k].space_before; };
    while (s.toks[last].kind == AskTokenKind::Symbol && glued(last + 1) && s.toks[last + 1].kind == AskTokenKind::Symbol &&
           (x == nullptr || last + 1 < x->first))
      ++last;
    if (x != nullptr && last + 2 == x->first && s.toks[last + 1].text == "-" && glued(last + 1) && glued(x->first)) last = x->last;
    s.reasons.push_back("the question writes " + text_in_quotes_for_message(written_span(s.toks, first, last)) +
                        (in != nullptr ? " with " + in->symbol : std::string()) + ", which this reader does not read");
    i = j + 1;
  }
}

// The coverage of one reading: what each head makes the inputs hold.
struct Holding {
  ReadingState& s;
  const Wording& w;
  const Attachment& a;
  const std::vector<Whose>& whose;  // of each value, whose it is
  std::vector<bool> in_place;  // a word of some value's places
  std::vector<bool> doubted;   // a token a doubt quotes already
  std::vector<bool> outside;   // a qualifier no value's input holds: what its clause names holds it
  TextSet held_here;           // the inputs that hold their value with its own words

  Holding(ReadingState& st, const Wording& wd, const Attachment& at, const std::vector<Whose>& wh)
      : s(st), w(wd), a(at), whose(wh), in_place(st.n, false), doubted(st.n, false), outside(st.n, false) {
    for (std::size_t k = 0; k < s.n; ++k) in_place[k] = a.at[k].head == Head::Value;
  }

  void count_extras(const PlacedValue& x, std::vector<std::size_t>& counted, std::size_t& from, std::size_t& to);
  void count_whose(std::size_t v, std::vector<std::size_t>& owned, std::size_t& from, std::size_t& to);
  void hold_value(const PlacedValue& x, std::size_t v);
  void doubt_outside();
  std::string held_value(const InputSpec& in) const;
  const std::string* alternatives(const InputSpec& in) const;
  bool holdable(const InputSpec& in) const;
  const InputSpec* most_named(std::size_t first, std::size_t last) const;
  const InputSpec* back_to(std::size_t first, bool correction, bool& held_already) const;
  void hold_clause(std::size_t& k);
  void hold_periods();
};

// The words a value's places do not give but that are its all the same: an output's name right
// before or after it ("12 A in each phase": the phase current), a bare number no input takes
// joined to it by "and" ("over 3 days and 12").
void Holding::count_extras(const PlacedValue& x, std::vector<std::size_t>& counted, std::size_t& from, std::size_t& to) {
  for (const auto& [b0, b1] : w.output_runs) {
    const bool before = b1 + 1 == x.first || (b1 + 2 == x.first && links_name_to_value(s.toks[x.first - 1]));
    if (b0 != x.last + 1 && !before) continue;
    for (std::size_t k = b0; k <= b1; ++k)
      if (w.cls(k).qualifies() && !w.read[k] && !(x.in != nullptr && (w.names_at(k, *x.in) || w.per_item_name(k, *x.in))) &&
          !over_time_of(s, x, k)) {
        counted.push_back(k);
        from = std::min(from, k);
        if (k > x.last) to = std::max(to, k);
        in_place[k] = true;
      }
  }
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
}

// The words that hold the value v: its input holds the value with them as written, and a doubt
// quotes them. A value no input takes asks for itself; its qualifiers go to what their clause
// names.
// The words that say whose the value v is, where it is another quantity's or another thing's:
// they are held with it.
void Holding::count_whose(std::size_t v, std::vector<std::size_t>& owned, std::size_t& from, std::size_t& to) {
  const PlacedValue& x = a.values[v];
  if (x.in == nullptr || v >= whose.size() || whose[v].kind == Whose::Kind::Own) return;
  const Whose& o = whose[v];
  for (std::size_t k = o.first; k <= o.last && k < s.n; ++k)
    if (k < x.first || k > x.last) owned.push_back(k), in_place[k] = true;
  from = std::min(from, o.first);
  to = std::max(to, o.last);
  // (A value in brackets after its owner is held with the closing one: "a fuse (32 A)".)
  if (o.last < x.first && x.first > 0 && s.toks[x.first - 1].text == "(" && x.last + 1 < s.n && s.toks[x.last + 1].text == ")")
    to = std::max(to, x.last + 1);
}

void Holding::hold_value(const PlacedValue& x, std::size_t v) {
  if (x.merged && x.in == nullptr && s.unplaced > 0) --s.unplaced;
  std::vector<std::size_t> counted;
  std::size_t from = x.first, to = x.last;
  for (std::size_t k = 0; k < s.n; ++k) {
    if (a.at[k].head != Head::Value || a.at[k].of != v || !a.holds[k] || over_time_of(s, x, k)) continue;
    counted.push_back(k);
    from = std::min(from, k);
    to = std::max(to, k);
  }
  count_extras(x, counted, from, to);
  std::vector<std::size_t> owned;
  count_whose(v, owned, from, to);
  // A heading's qualifiers over the value: its input holds them before it ("peak 690 V"); their
  // doubt is the heading's own.
  if (v < a.labels.size() && !a.labels[v].empty() && x.in != nullptr && !s.held_by_words.contains(x.in->symbol)) {
    std::string held;
    for (std::size_t k : a.labels[v]) held += s.toks[k].text + " ";
    s.place(x.in->symbol, InputValue(held + written_span(s.toks, std::min(from, x.first), std::max(to, x.last))));
    held_here.insert(x.in->symbol);
    return;
  }
  if (x.in != nullptr && s.held_with_places.contains(x.in->symbol)) {
    s.place(x.in->symbol, InputValue(written_span(s.toks, std::min(from, x.from), std::max({to, x.to, x.end}))));
    held_here.insert(x.in->symbol);
    return;
  }
  if (counted.empty() && owned.empty()) return;
  // (The other words of a bound written before the value are held with it: "at most, 400 V".)
  for (std::size_t steps = 0; steps < 3 && from > 0 && from < x.first && w.word_at(from - 1) &&
                              w.cls(from - 1).qualifier == Qualifier::Bound && w.cls(from - 1).cls == TokenClass::Function;
       ++steps)
    --from;
  // The plain adverbs right before the first counted word are its own ("just under 400 V"); an
  // operation before it takes the number it works on ("3 stacks * 40 cells"); a preposition
  // counted last takes its object ("24 cells per module"); a bracket right after it that holds a
  // counted word is held whole.
  while (from > x.from && from < x.first && w.cls(from - 1).grammar == "adverb" && !w.cls(from - 1).qualifies()) --from;
  // (A bracket before the number that holds a counted word is held whole: "VL (max) = 415 V".)
  if (from > x.from && from < x.first && s.toks[from - 1].text == "(") --from;
  if (from < x.first && w.cls(from).operation && from >= x.from) {
    std::size_t j = from;
    while (j > 0 && s.toks[j - 1].kind == AskTokenKind::Word) --j;
    if (j > 0 && s.toks[j - 1].kind == AskTokenKind::Number) from = j - 1;
  }
  if (to > x.last && to + 1 < s.n && w.cls(to).opener && w.cls(to + 1).word() &&
      !(a.at[to + 1].head == Head::Value && a.at[to + 1].of != v))
    ++to;
  if (to > x.last && x.last + 1 < s.n && s.toks[x.last + 1].text == "(" && s.toks[x.to].text == ")") to = std::max(to, x.to);
  std::sort(counted.begin(), counted.end());
  counted.erase(std::unique(counted.begin(), counted.end()), counted.end());
  // (The words that say whose it is are quoted by its own doubt.)
  std::erase_if(counted, [&](std::size_t k) { return std::find(owned.begin(), owned.end(), k) != owned.end(); });
  for (std::size_t k : counted) {
    doubted[k] = true;
    if (x.in == nullptr && w.cls(k).word() && w.cls(k).qualifies()) outside[k] = true;
  }
  for (std::size_t k : owned) doubted[k] = true;
  // A value the quantity words hold as written already asks with their doubt.
  if (x.in != nullptr && s.held_by_words.contains(x.in->symbol)) return;
  if (!owned.empty()) s.reasons.push_back(whose[v].doubt);
  doubt_counted(s, counted, in_place, x.in, &x);
  if (x.in != nullptr) {
    s.place(x.in->symbol, InputValue(written_span(s.toks, from, to)));
    held_here.insert(x.in->symbol);
  }
}

// The words whose head is an input, the stated values together or the asked output: a doubt for
// each run of them. Those of an input go on to what their clause names.
void Holding::doubt_outside() {
  const auto counts = [&](std::size_t k) {
    if (doubted[k] || w.read[k]) return false;
    const Head h = a.at[k].head;
    if (!w.cls(k).word()) return holds_other_script_digit(s.toks[k]) || (h == Head::Values && w.cls(k).qualifies());
    return h == Head::Input || h == Head::Values || h == Head::Asked;
  };
  for (std::size_t k = 0; k < s.n; ++k) {
    if (!counts(k)) continue;
    std::vector<std::size_t> run{k};
    while (k + 1 < s.n && counts(k + 1)) run.push_back(++k);
    doubt_counted(s, run, std::vector<bool>(s.n, false), nullptr);
    for (std::size_t j : run) doubted[j] = true, outside[j] = a.at[j].head == Head::Input;
  }
}

std::string Holding::held_value(const InputSpec& in) const {
  const auto from = s.placed_from.find(in.symbol);
  return from != s.placed_from.end() ? written_span(s.toks, from->second.first, std::min(from->second.second, s.n - 1))
                                     : std::get<std::string>(s.placed.find(in.symbol)->second);
}

// What an input holds with a clause: its value as written, or the values the words do not tell
// apart, which every input of them holds joined by "or" ("45 degC or 25 degC"); the clause
// follows them. (A value corrected in other words, "11 kV or 33 kV", is one input's own.)
const std::string* Holding::alternatives(const InputSpec& in) const {
  const auto placed = s.placed.find(in.symbol);
  const auto* text = placed == s.placed.end() ? nullptr : std::get_if<std::string>(&placed->second);
  if (text == nullptr || text->find(" or ") == std::string::npos) return nullptr;
  for (const InputSpec& other : s.proc.inputs)
    if (&other != &in)
      if (auto o = s.placed.find(other.symbol); o != s.placed.end())
        if (const auto* t = std::get_if<std::string>(&o->second); t != nullptr && *t == *text) return text;
  return nullptr;
}

// An input whose value the question states, not one that holds words already (its own, or what
// a step held as written: "400 V (sorry"); the words of a part or multiple give way to the clause
// ("if the current tripled").
bool Holding::holdable(const InputSpec& in) const {
  // (A choice input holds at most the words of its choices.)
  if (in.type == "choice") return false;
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
}

// The holdable input the words first..last name most (the later named on a tie).
const InputSpec* Holding::most_named(std::size_t first, std::size_t last) const {
  const InputSpec* best = nullptr;
  std::size_t most = 0, latest = 0;
  for (const InputSpec& in : s.proc.inputs) {
    if (!holdable(in)) continue;
    std::size_t count = 0, at = 0;
    for (std::size_t j = first; j <= last; ++j)
      if (w.names_at(j, in)) ++count, at = j;
    if (count > 0 && (count > most || (count == most && at > latest))) best = &in, most = count, latest = at;
  }
  return best;
}

// The input of the value placed nearest before a clause at `first` that points back to it or
// takes it back; none where a correction's value holds both already ("11 kV or 33 kV").
const InputSpec* Holding::back_to(std::size_t first, bool correction, bool& held_already) const {
  const InputSpec* named = nullptr;
  const InputSpec* before = nullptr;
  std::size_t nearest = 0, latest = 0;
  for (const InputSpec& in : s.proc.inputs)
    if (auto it = s.placed_from.find(in.symbol); it != s.placed_from.end() && it->second.second < first) {
      if (holdable(in) && (named == nullptr || it->second.second >= nearest)) named = &in, nearest = it->second.second;
      if (before == nullptr || it->second.second >= latest) before = &in, latest = it->second.second;
    }
  held_already = correction && before != nullptr && !holdable(*before) &&
                 std::none_of(s.toks.begin() + static_cast<std::ptrdiff_t>(latest), s.toks.begin() + static_cast<std::ptrdiff_t>(first),
                              [](const AskToken& t) { return sentence_end(t); });
  return held_already ? nullptr : named;
}

// A qualifier whose head is an input, and words a step doubted itself (a part or multiple of a
// value) in a condition: the input the clause names, points back to or takes back holds its value
// with the clause ("if the current were halved", "Next year it doubles"); a correction in other
// words with the value it brings ("400 V, sorry, max 415 V"). `k` moves past the clause.
void Holding::hold_clause(std::size_t& k) {
  std::size_t first = k, last = k;
  while (first > 0 && !sentence_end(s.toks[first - 1]) && !single(s.toks[first - 1], ",;") && !w.opens_clause(first)) --first;
  while (last + 1 < s.n && !sentence_end(s.toks[last + 1]) && !single(s.toks[last + 1], ",;")) ++last;
  const bool qualifier = std::any_of(outside.begin() + static_cast<std::ptrdiff_t>(first),
                                     outside.begin() + static_cast<std::ptrdiff_t>(last + 1), [](bool b) { return b; });
  const std::size_t at = k;
  k = last;
  // Words a step doubted itself are held so only in a condition ("if the current tripled").
  if (!qualifier && !opens_condition(s.toks[first])) return;
  // What the question asks and the capability's name frame the clause; they are none of it ("real
  // power of a star load with a voltage per phase of 240 V").
  // (A condition or a clause a conjunction opens is held whole: "if the line current tripled".)
  if (!opens_condition(s.toks[first]) && !w.opens_clause(first))
    for (std::size_t j = first; j < at; ++j)
      if (s.asked[j] || s.asked_and_qualifier[j] || s.of_name[j] || w.title_at(j)) first = j + 1;
  const InputSpec* named = most_named(first, last);
  bool correction = outside[first] && w.cls(first).qualifier == Qualifier::Negation;
  for (std::size_t j = first; j <= last; ++j) correction = correction || (outside[j] && w.cls(j).qualifier == Qualifier::Correction);
  if (named == nullptr && qualifier) {
    // A pronoun pointing back, or a correction: the value placed nearest before the clause; else
    // the input the attachment found.
    bool back = correction, held_already = false;
    for (std::size_t j = first; j <= last; ++j) back = back || points_back(s.toks[j]);
    if (back) named = back_to(first, correction, held_already);
    if (named == nullptr && !held_already)
      for (std::size_t j = first; j <= last && named == nullptr; ++j)
        if (outside[j] && a.at[j].head == Head::Input && a.at[j].of < s.proc.inputs.size() && holdable(s.proc.inputs[a.at[j].of]))
          named = &s.proc.inputs[a.at[j].of];
  }
  if (named == nullptr) return;
  // A correction that brings the value the input holds, read whole ("correction: poles = 6"),
  // leaves that value.
  if (const auto from = s.placed_from.find(named->symbol); from != s.placed_from.end() && correction &&
      from->second.first >= first && from->second.second <= last) {
    bool only_corrections = true;
    for (std::size_t j = first; j <= last; ++j)
      only_corrections = only_corrections && (!outside[j] || w.cls(j).qualifier == Qualifier::Correction);
    if (only_corrections) return;
  }
  // A correction in other words is held with the value it brings ("400 V, sorry, max 415 V"); one
  // whose value is written in a character the reader does not read as a digit ("correction: \u2463
  // poles") holds its own words.
  if (std::none_of(s.toks.begin() + static_cast<std::ptrdiff_t>(first), s.toks.begin() + static_cast<std::ptrdiff_t>(last + 1),
                   [&](const AskToken& t) { return t.kind == AskTokenKind::Number || holds_other_script_digit(t); })) {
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
    if (s.toks[j].kind == AskTokenKind::Number && !s.used[j] && !s.accounted[j] && s.unplaced > 0 && !in_placed_value(s, j))
      --s.unplaced;
}

// A period of time no step read as a duration ("over a decade", "over the summer", "daily
// energy"), where an input counts hours: that input holds the words with what it holds, never its
// default nor a part of them. A word of the capability's own ("annual") is its name's.
void Holding::hold_periods() {
  const InputSpec* hours = nullptr;
  for (const InputSpec& in : s.proc.inputs)
    if (s.hours_of(in)) hours = &in;
  if (hours == nullptr || s.held_by_words.contains(hours->symbol)) return;
  for (std::size_t k = 0; k < s.n; ++k) {
    if (!w.cls(k).period || a.at[k].head == Head::Setting || s.unit[k] || s.used[k] || s.accounted[k] || s.choice_read[k] || w.title_at(k) ||
        s.words.own.contains(s.forms[k].index[0]))
      continue;
    // A word of a value placed as written is that value's ("over 2 months").
    if (in_placed_value(s, k)) continue;
    std::size_t first = k;
    while (first > 0 && w.cls(first - 1).cls == TokenClass::Function &&
           (w.cls(first - 1).grammar == "article" || w.cls(first - 1).grammar == "determiner" ||
            w.cls(first - 1).grammar == "quantifier" || w.cls(first - 1).grammar == "numeral"))
      --first;
    if (first > 0 && w.cls(first - 1).cls == TokenClass::Function && w.cls(first - 1).grammar == "preposition") --first;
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

}  // namespace

void cover_every_word(ReadingState& s) {
  const Wording w(s);
  const Attachment a = attach_words(w);
  const std::vector<Whose> whose = whose_values(w, a);
  Holding h(s, w, a, whose);
  for (std::size_t v = 0; v < a.values.size(); ++v) h.hold_value(a.values[v], v);
  h.doubt_outside();
  for (std::size_t k = 0; k < s.n; ++k)
    if (h.outside[k] || s.accounted[k]) h.hold_clause(k);
  h.hold_periods();
  // The words of the values' places and of the setting say nothing the asked words ask with.
  for (std::size_t k = 0; k < s.n; ++k)
    s.stated_or_setting[k] = a.at[k].head == Head::Value || a.at[k].head == Head::Setting;
  // Nor do the words that name a value's owner as the capability's object ("the motor draws 20 A").
  for (const Whose& o : whose)
    for (std::size_t k : o.own_words) s.stated_or_setting[k] = true;
}

}  // namespace ask
