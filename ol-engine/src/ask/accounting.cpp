#include "ask/accounting.h"

#include <algorithm>
#include <array>

#include "ask/evidence.h"
#include "ask/lexicon.h"
#include "ask/reading.h"
#include "ask/reading/values.h"
#include "py/repr.h"
#include "text.h"
#include "units.h"

namespace ask {

namespace {

// A word that writes a part or multiple of a value ("half", "two-thirds", "twice"), by its forms
// (none for a token that is no word).
bool part_word(const TokenForms& f) {
  for (const std::string& p : f.text_pieces())
    if (const ReaderWord* r = reader_word(p); r != nullptr && (r->in(ReaderSet::Part) || r->in(ReaderSet::Multiple)))
      return true;
  return false;
}

// A number written in words ("three", "twenty-five").
bool number_word(const TokenForms& f) {
  const std::span<const std::string> pieces = f.text_pieces();
  return !pieces.empty() &&
         std::all_of(pieces.begin(), pieces.end(),
                     [](const std::string& p) { return in_reader_set(ReaderSet::Number, p); });
}

bool percent_after(std::span<const AskToken> t, std::size_t k) {
  return k + 1 < t.size() && (t[k + 1].text == "%" || is_word(t[k + 1], "percent"));
}

// Whether a word is the capability's own (of its name, topic, keywords, inputs' and outputs'
// meanings and symbols): "double" of a double line-to-ground fault. `f` are the word's forms.
bool own_word(const TokenForms& f, const WordSet& own) {
  if (own.contains(f.index[0])) return true;
  const std::span<const std::string> pieces = f.index_pieces();
  return pieces.size() > 1 &&
         std::all_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return own.contains(p); });
}

// A unit written as a word ("volts", "days"): one the unit reader does not read, or a duration.
bool unit_word(const AskToken& t) {
  return t.kind == AskTokenKind::Word && (unit_of_unit_word(t.lower) || duration_unit(t.lower));
}

// The dimension of a unit written right after k, as a symbol or a word; none for a plain number's.
std::optional<DimExponents> unit_dimension(std::span<const AskToken> t, std::size_t k) {
  if (k >= t.size()) return std::nullopt;
  const UnitParseResult u = units_parse(t[k].text);
  if (!u.ok() || is_dimensionless(u.dim->exponents)) return std::nullopt;
  return u.dim->exponents;
}

// Whether the word at j calls a value a rating: "rated", "nominal", "full-load", "full load".
bool calls_rating(std::span<const AskToken> t, std::size_t j) {
  if (t[j].kind != AskTokenKind::Word) return false;
  if (in_reader_set(ReaderSet::Rating, t[j].lower)) return true;
  return (is_word(t[j], "full") && j + 1 < t.size() && is_word(t[j + 1], "load")) ||
         (is_word(t[j], "load") && j > 0 && is_word(t[j - 1], "full"));
}

// Whether a token ends a stretch of words that name one thing: a mark, a number, a connector,
// "and".
bool ends_name(const AskToken& t) {
  return t.kind != AskTokenKind::Word || is_word(t, "and") || is_connector_word(t.lower);
}

}  // namespace

bool in_quantity_tables(std::string_view w) {
  const ReaderWord* r = reader_word(w);
  if (r == nullptr) return false;
  for (ReaderSet s : {ReaderSet::Part, ReaderSet::Multiple, ReaderSet::Number, ReaderSet::Rating, ReaderSet::PartOf,
                      ReaderSet::Period, ReaderSet::Duration})
    if (r->in(s)) return true;
  return false;
}

bool period_word(std::string_view w) { return in_reader_set(ReaderSet::Period, w); }

bool of_time(const DimExponents& d) {
  DimExponents time{};
  time[kDimS] = DimExponent{1, 1};
  return dims_equal(d, time);
}

bool takes_part(const InputSpec& in) {
  return in.meaning.find("fraction") != std::string::npos || in.meaning.find("percent") != std::string::npos;
}

bool takes_part_of(const InputSpec& in, std::string_view word) {
  if (!takes_part(in)) return false;
  for (const AskToken& m : tokenize(in.meaning))
    if (m.kind == AskTokenKind::Word && normalize_word(without_apostrophes(m.lower)) == word) return true;
  return false;
}

bool part_of_word(const TokenForms& f) {
  for (const std::string& piece : f.text_pieces())
    if (in_reader_set(ReaderSet::PartOf, piece)) return true;
  return false;
}

std::optional<DurationUnit> duration_unit(std::string_view lower) {
  const ReaderWord* r = reader_word(lower);
  if (r == nullptr || !r->in(ReaderSet::Duration)) return std::nullopt;
  return DurationUnit{r->hours, r->per_hour};
}

double duration_in_hours(double x, DurationUnit unit) { return unit.per_hour == 1 ? x * unit.hours : x / unit.per_hour; }

double duration_sum_in_hours(double x, DurationUnit a, double y, DurationUnit b) {
  // Counted in the finer of the two units, then over the number of them per hour: one rounding
  // ("1 hour and 10 minutes": 70 / 60).
  const double per_hour = std::max(a.per_hour, b.per_hour);
  const double count = x * a.hours * (per_hour / a.per_hour) + y * b.hours * (per_hour / b.per_hour);
  return per_hour == 1 ? count : count / per_hour;
}

bool counts_hours(const InputSpec& in) {
  if (!(in.type.empty() || in.type == "number") || in.kind != "number") return false;
  const std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
  return !phrase.empty() && (phrase.back() == "hours" || phrase.back() == "hour");
}

bool duration_article_at(std::span<const AskToken> t, std::size_t k) {
  if (k == 0 || k + 1 >= t.size() || !(is_word(t[k], "a") || is_word(t[k], "an") || is_word(t[k], "one"))) return false;
  return t[k - 1].kind == AskTokenKind::Word && period_word(t[k - 1].lower) && duration_unit(t[k + 1].lower) &&
         t[k + 1].kind == AskTokenKind::Word;
}

std::optional<std::size_t> duration_word_after(std::span<const AskToken> t, std::size_t k) {
  if (k + 1 >= t.size() || t[k + 1].kind != AskTokenKind::Word || !duration_unit(t[k + 1].lower)) return std::nullopt;
  if (t[k].kind == AskTokenKind::Number || duration_article_at(t, k)) return k + 1;
  return std::nullopt;
}

std::string hours_text(double hours) {
  std::string s = float_repr(hours);
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

namespace {

// Whether the input's meaning says what it is a fraction of ("load as a fraction of the rating");
// "fraction or %" alone says only that it may be written as a percentage.
bool says_part_of_what(const InputSpec& in) {
  for (std::string_view w : {std::string_view("fraction"), std::string_view("percent")})
    if (const std::size_t at = in.meaning.find(w); at != std::string::npos && in.meaning.find(" of ", at) != std::string::npos) return true;
  return false;
}


// The question's words as the quantity words read them, with the tokens the passes have taken.
struct QuantityWords {
  std::span<const AskToken> t;
  std::span<const TokenForms> forms;
  const std::vector<QuantityInput>& inputs;
  const WordSet& own;
  const std::vector<bool>& unit;
  const std::vector<bool>& asked;
  const TextMapOf<float>& weights;
  std::size_t n;
  std::vector<bool> taken;
  std::vector<UnreadQuantity> out;

  // The input whose placed value the token k is part of.
  std::optional<std::size_t> placed_at(std::size_t k) const {
    for (std::size_t c = 0; c < inputs.size(); ++c)
      if (inputs[c].placed && inputs[c].placed->first <= k && k <= inputs[c].placed->second) return c;
    return std::nullopt;
  }
  bool in_sentence(std::size_t a, std::size_t b) const {
    for (std::size_t j = std::min(a, b); j < std::max(a, b); ++j)
      if (sentence_end(t[j])) return false;
    return true;
  }
  bool skipped(std::size_t k) const { return taken[k] || asked[k]; }

  std::optional<std::size_t> rated_input(std::size_t k) const;
  std::optional<std::size_t> named_input(const std::vector<std::size_t>& words, bool parts) const;
  std::optional<std::size_t> nearest_before(std::size_t k) const;

  void parts_and_multiples();
  void numbers_in_words();
  void bounds_and_peaks();
};

// The input whose placed value's words call it a rating ("rated 250 A", "full-load current 180
// A"), nearest before the words at k (else after), in their sentence.
std::optional<std::size_t> QuantityWords::rated_input(std::size_t k) const {
  std::optional<std::size_t> best;
  std::size_t best_distance = n + 1;
  for (std::size_t c = 0; c < inputs.size(); ++c) {
    if (!inputs[c].placed || !in_sentence(inputs[c].placed->first, k)) continue;
    const auto [first, last] = *inputs[c].placed;
    // The name words right before the value, after a word linking them to it, and right after it.
    bool rated = false;
    std::size_t j = first;
    if (j > 0 && links_name_to_value(t[j - 1])) --j;
    for (std::size_t words = 0; j-- > 0 && words < 4 && !rated && !ends_name(t[j]) && !is_stop_word(t[j].lower); ++words)
      rated = calls_rating(t, j);
    for (j = last + 1; j < n && j <= last + 2 && !rated && !ends_name(t[j]) && !is_stop_word(t[j].lower); ++j)
      rated = calls_rating(t, j);
    if (!rated) continue;
    // Before the words first, then after.
    const std::size_t distance = first < k ? k - first : n + (first - k);
    if (distance < best_distance) best = c, best_distance = distance;
  }
  return best;
}

// The input a stretch of name words names among the number inputs (only those that take a part
// of a rating, "load as a fraction of the rating", with `parts`).
std::optional<std::size_t> QuantityWords::named_input(const std::vector<std::size_t>& words, bool parts) const {
  std::vector<ContextWord> cw;
  for (std::size_t j : words) {
    const std::span<const std::string> pieces = forms[j].text_pieces(), index = forms[j].index_pieces();
    for (std::size_t p = 0; p < pieces.size(); ++p)
      if (!is_stop_word(pieces[p])) cw.push_back(ContextWord{index[p], 1.0f});
  }
  if (cw.empty()) return std::nullopt;
  std::vector<const WordSet*> sets;
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < inputs.size(); ++c) {
    sets.push_back(inputs[c].words);
    if (!parts) {
      columns.push_back(c);
      continue;
    }
    if (std::any_of(cw.begin(), cw.end(), [&](const ContextWord& w) { return takes_part_of(*inputs[c].spec, w.word); }))
      columns.push_back(c);
  }
  return input_named_by(cw, sets, columns, weights);
}

// The placed value nearest before k in its sentence, of a physical kind.
std::optional<std::size_t> QuantityWords::nearest_before(std::size_t k) const {
  std::optional<std::size_t> best;
  for (std::size_t c = 0; c < inputs.size(); ++c)
    if (inputs[c].placed && inputs[c].kind && inputs[c].placed->second < k && in_sentence(inputs[c].placed->second, k) &&
        (!best || inputs[c].placed->second > inputs[*best].placed->second))
      best = c;
  return best;
}

// Words that write a part or multiple of a value, found at the token i: their first token, the
// token after the part word itself (`after`), and whether they are a percentage ("75 %").
struct PartWords {
  std::size_t first = 0, after = 0;
  bool percent = false;
};

// The part or multiple written at i: "half", "a quarter", "two thirds", "one and a half", "twice",
// "3 times", "one and a half times", "75 % of 180 A", "at 75 % load", "75 % of its rating"; none else.
std::optional<PartWords> part_words_at(std::span<const AskToken> t, std::span<const TokenForms> forms, std::size_t i,
                                       const std::vector<bool>& taken, const WordSet& own) {
  const std::size_t n = t.size();
  const auto number_word_at = [&](std::size_t k) { return number_word(forms[k]); };
  PartWords p{i, i + 1, false};
  if (part_word(forms[i]) && !own_word(forms[i], own)) {
    if (i > 0 && !taken[i - 1] && (is_word(t[i - 1], "a") || is_word(t[i - 1], "an") || number_word_at(i - 1) ||
                                   t[i - 1].kind == AskTokenKind::Number))
      p.first = i - 1;
    // A whole number and a part ("one and a half", "2 and a half"); not a part of what follows
    // ("zenith 60 and a quarter of 3400 hPa").
    if (p.first == i - 1 && i >= 3 && (is_word(t[i - 1], "a") || is_word(t[i - 1], "an")) && is_word(t[i - 2], "and") &&
        !taken[i - 2] && !taken[i - 3] && (number_word_at(i - 3) || t[i - 3].kind == AskTokenKind::Number) &&
        !(i + 1 < n && is_word(t[i + 1], "of")))
      p.first = i - 3;
    // A multiple of a part of it ("one and a half times 20 A"): of the value after "times".
    if (i + 1 < n && is_word(t[i + 1], "times")) p.after = i + 2;
  } else if ((is_word(t[i], "times") || is_word(t[i], "fold")) && i > 0 && !taken[i - 1] &&
             (t[i - 1].kind == AskTokenKind::Number || number_word_at(i - 1)) && !own_word(forms[i], own)) {
    p.first = i - 1;
  } else if (t[i].kind == AskTokenKind::Number && percent_after(t, i)) {
    p.after = i + 2;
    const std::size_t j = p.after;
    if (j < n && is_word(t[j], "of")) {
    } else if (j < n && t[j].kind == AskTokenKind::Word) {
      if (!part_of_word(forms[j])) return std::nullopt;
    } else {
      return std::nullopt;
    }
    p.percent = true;
  } else {
    return std::nullopt;
  }
  return p;
}

// What a part or multiple is of, written from the token j: a value ("half of 300 A"), with its
// unit, or the words naming one ("its rated current"); and the last token of the words.
struct PartOf {
  std::optional<std::size_t> reference;
  std::vector<std::size_t> names;
  std::size_t last = 0;
};
PartOf part_of(std::span<const AskToken> t, std::size_t j, const std::vector<bool>& unit) {
  const std::size_t n = t.size();
  PartOf p;
  std::size_t k = j;
  if (k < n && is_word(t[k], "of")) ++k;
  while (k < n && t[k].kind == AskTokenKind::Word && in_reader_set(ReaderSet::Possessive, t[k].lower)) ++k;
  p.last = j - 1;
  if (k < n && t[k].kind == AskTokenKind::Number && !percent_after(t, k)) {
    p.reference = k;
    p.last = k;
    while (p.last + 1 < n && unit[p.last + 1]) ++p.last;
  } else {
    for (; k < n && p.names.size() < 4 && !ends_name(t[k]) && !is_stop_word(t[k].lower); ++k) {
      p.names.push_back(k);
      p.last = k;
    }
  }
  return p;
}

// Parts and multiples of values, outside the asked phrase and the capability's own words. The
// input the words concern: the one whose symbol is written right before them ("R twice 0.5
// ohm"), the one their value is placed on ("half of 300 A"), the one named right before them ("a
// resistance of twice 0.5 ohm"), the one they name ("half its rated current"), the one whose
// value is called a rating, the one their own number went to, the value before them.
void QuantityWords::parts_and_multiples() {
  for (std::size_t i = 0; i < n; ++i) {
    if (skipped(i)) continue;
    const std::optional<PartWords> part = part_words_at(t, forms, i, taken, own);
    if (!part) continue;
    std::size_t first = part->first;
    // A part of a duration ("a week and a half", "half a day"): of the input that counts hours,
    // with the duration it is a part of.
    std::optional<std::size_t> hours;
    for (std::size_t c = 0; c < inputs.size(); ++c)
      if (inputs[c].hours) hours = c;
    bool of_duration = false;
    if (hours && first + 1 == i && first >= 2 && is_word(t[first - 1], "and") && duration_unit(t[first - 2].lower)) {
      of_duration = true;
      first -= 2;
      if (first > 0 && (t[first - 1].kind == AskTokenKind::Number || is_word(t[first - 1], "a") || is_word(t[first - 1], "an") ||
                        is_word(t[first - 1], "one")))
        --first;
    }
    const bool percent = part->percent;
    const PartOf of = part_of(t, part->after, unit);
    const std::optional<std::size_t> reference = of.reference;
    const std::size_t last = of.last;
    // A part word right before a noun that names nothing the capability reads ("Third question:",
    // "a fifth attempt") counts that noun in the setting: it is no part of a value.
    if (!percent && !reference && !of.names.empty() && !(part->after < n && is_word(t[part->after], "of")) &&
        std::none_of(of.names.begin(), of.names.end(),
                     [&](std::size_t x) { return own_word(forms[x], own) || unit[x] || duration_unit(t[x].lower); }) &&
        !named_input(of.names, false))
      continue;
    // A percentage an input takes as a part of the rating ("load as a fraction of the rating",
    // "short-circuit voltage as a fraction or percentage of rated voltage") is read there.
    // ("2 kW at 75 % load" is a part of the value before it all the same.)
    const bool after_value = percent && first >= 2 && is_word(t[first - 1], "at") && placed_at(first - 2);
    // (A percentage of a value, "50 % of 1200 A", is that value's part where the input the
    // percentage went to says no more than that it may be written as one.)
    if (percent && !after_value)
      if (const std::optional<std::size_t> c = placed_at(i);
          c && takes_part(*inputs[*c].spec) && (!reference || says_part_of_what(*inputs[*c].spec)))
        continue;
    // The input a number of the words themselves was placed on ("ratio = 0.5 times two", the
    // "75 %" of "at 75 % load" taken for a power factor).
    std::optional<std::size_t> own_number;
    for (std::size_t x = first; x <= last && !own_number; ++x)
      if (t[x].kind == AskTokenKind::Number && x != reference) own_number = placed_at(x);
    // The name words right before them, after a word linking them ("r = twice 0.75 cm").
    std::vector<std::size_t> before;
    {
      std::size_t b = first;
      if (b > 0 && links_name_to_value(t[b - 1])) --b;
      while (b-- > 0 && before.size() < 4 && !taken[b] && !ends_name(t[b]) && !is_stop_word(t[b].lower)) before.push_back(b);
    }
    std::optional<std::size_t> input;
    if (of_duration || (hours && of.names.size() == 1 && duration_unit(t[of.names[0]].lower))) input = hours;
    if (!input && !before.empty())
      for (std::size_t c = 0; c < inputs.size() && !input; ++c)
        if (str_change_case(inputs[c].spec->symbol, false) == t[before[0]].lower) input = c;
    // A percentage of no value written right after a value and "at" is a part of that value
    // ("1.6 kW at 75 % load").
    if (!input && percent && !reference && first >= 2 && is_word(t[first - 1], "at")) input = placed_at(first - 2);
    if (!input && reference) input = placed_at(*reference);
    if (!input && !before.empty()) input = named_input(before, false);
    if (!input && !of.names.empty()) input = named_input(of.names, true);
    if (!input && !of.names.empty()) input = named_input(of.names, false);
    if (!input) input = rated_input(first);
    if (!input) input = own_number;
    if (!input) input = nearest_before(first);
    // A number of the words placed on another input is no value of that input.
    std::optional<std::size_t> withdrawn;
    if (own_number && own_number != input) withdrawn = own_number;
    for (std::size_t x = first; x <= last; ++x) taken[x] = true;
    UnreadQuantity q;
    q.first = first, q.last = last, q.input = input, q.withdrawn = withdrawn;
    const std::string text = written_span(t, first, last);
    if (input) {
      const QuantityInput& in = inputs[*input];
      const bool inside = in.placed && in.placed->first >= first && in.placed->second <= last;
      q.held = in.placed && !inside ? in.placed_text + ", " + text : text;
      q.doubt = text_for_message(text, false) + " states " + in.spec->symbol +
                " as a part or multiple of another value, which this reader does not read";
    } else {
      q.doubt = text_for_message(text, false) + " states a part or multiple of another value, which this reader does not read";
    }
    out.push_back(std::move(q));
  }
}

// Numbers in words before a unit, a count, a percentage: "three days", "eleven kV", "five cells".
// The input they concern is the one of the unit's kind, the one that counts hours or the things
// they count.
void QuantityWords::numbers_in_words() {
  for (std::size_t i = 0; i < n; ++i) {
    if (skipped(i) || !number_word(forms[i]) || placed_at(i) || own_word(forms[i], own)) continue;
    std::size_t last = i;
    while (last + 1 < n && !taken[last + 1] && (number_word(forms[last + 1]) || is_word(t[last + 1], "and")) &&
           !(is_word(t[last + 1], "and") && (last + 2 >= n || !number_word(forms[last + 2]))))
      ++last;
    while (last > i && is_word(t[last], "and")) --last;
    const std::size_t after = last + 1;
    if (after >= n || (t[after].kind != AskTokenKind::Word && t[after].text != "%")) continue;
    std::optional<std::size_t> input;
    bool quantity = false;
    if (const std::optional<DimExponents> d = unit_dimension(t, after)) {
      quantity = true;
      std::vector<std::size_t> of_kind;
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (inputs[c].kind && dims_equal(*inputs[c].kind, *d)) of_kind.push_back(c);
      if (of_kind.size() == 1) input = of_kind[0];
    } else if (duration_unit(t[after].lower)) {
      quantity = true;
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (inputs[c].hours) input = c;
    } else if (unit_word(t[after]) || t[after].text == "%" || is_word(t[after], "percent")) {
      quantity = true;
    } else {
      const std::string& thing = forms[after].index[0];  // a word: "%" is read above
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (!inputs[c].counts.empty() && inputs[c].counts == thing) quantity = true, input = c;
    }
    if (!quantity) continue;
    for (std::size_t x = i; x <= after; ++x) taken[x] = true;
    UnreadQuantity q;
    q.first = i, q.last = after, q.input = input;
    const std::string text = written_span(t, i, after);
    if (input) q.held = text;
    q.doubt = text_for_message(text, false) + " is a number in words, which this reader does not read";
    out.push_back(std::move(q));
  }
}

// A bound or a peak in place of the value ("at least 300 A", "up to 5 kW", "100 A peak"): the
// value is not the one the input takes.
void QuantityWords::bounds_and_peaks() {
  for (std::size_t c = 0; c < inputs.size(); ++c) {
    if (!inputs[c].placed) continue;
    const auto [first, last] = *inputs[c].placed;
    std::size_t from = first, to = last;
    std::vector<std::size_t> words;  // the words that make it a bound or a peak
    if (first >= 2 && t[first - 2].kind == AskTokenKind::Word && t[first - 1].kind == AskTokenKind::Word &&
        in_reader_set(ReaderSet::Bound, t[first - 2].lower + " " + t[first - 1].lower)) {
      from = first - 2;
      words = {first - 2, first - 1};
    } else if (first >= 1 && is_word(t[first - 1], "exceeding")) {
      from = first - 1;
      words = {first - 1};
    } else {
      // "peak" among the name words right before the value ("a peak current of 100 A").
      std::size_t j = first;
      // (A colon after a heading ends it: "Peak figures: 690 V, 120 A" is every value's, which the
      // attachment holds.)
      if (j > 0 && links_name_to_value(t[j - 1]) && t[j - 1].text != ":") --j;
      for (std::size_t taken_words = 0; j-- > 0 && taken_words < 4 && !ends_name(t[j]) && !is_stop_word(t[j].lower); ++taken_words)
        if (is_word(t[j], "peak")) from = j, words = {j};
    }
    if (last + 1 < n && is_word(t[last + 1], "peak")) to = last + 1, words.push_back(last + 1);
    if (words.empty()) continue;
    bool read = false;
    for (std::size_t x = from; x <= to; ++x) read = read || taken[x] || asked[x];
    for (std::size_t x : words) read = read || own_word(forms[x], own);
    if (read) continue;
    for (std::size_t x = from; x <= to; ++x) taken[x] = true;
    UnreadQuantity q;
    q.first = from, q.last = to, q.input = c;
    q.held = written_span(t, from, to);
    q.doubt = inputs[c].spec->symbol + " is written as " + text_for_message(q.held, false) + ", which this reader does not read";
    out.push_back(std::move(q));
  }
}

}  // namespace

std::vector<UnreadQuantity> unread_quantities(std::span<const AskToken> t, std::span<const TokenForms> forms,
                                              const std::vector<QuantityInput>& inputs, const WordSet& own,
                                              const std::vector<bool>& unit, const std::vector<bool>& asked,
                                              const TextMapOf<float>& weights) {
  QuantityWords w{t, forms, inputs, own, unit, asked, weights, t.size(), std::vector<bool>(t.size(), false), {}};
  w.parts_and_multiples();
  w.numbers_in_words();
  w.bounds_and_peaks();
  std::sort(w.out.begin(), w.out.end(), [](const UnreadQuantity& a, const UnreadQuantity& b) { return a.first < b.first; });
  return std::move(w.out);
}

}  // namespace ask
