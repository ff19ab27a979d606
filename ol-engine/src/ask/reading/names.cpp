// The names written right before a run of values and the inputs they name one to one: values
// listed after as many names ("R and X are 2 ohm and 7 ohm") pair with them in the order written.
// The values such names do not pair one to one are left doubted for the placement of the stated
// numbers to hold as written.
#include "ask/reading/names.h"

#include <algorithm>

#include "ask/evidence.h"
#include "ask/reading/stated.h"
#include "text.h"

namespace ask {

namespace {

constexpr float kTellRatio = 1.5f;  // the margin by which words tell one input of a kind from the others

// Where the names before the stated number at k end: before "respectively" and a linking word
// ("are", "of", "="), and before what the last name is of: the words back to the nearest
// connector, after a name word ("of the line", "per phase").
std::size_t names_end(const ReadingState& s, std::size_t k) {
  const std::span<const AskToken> toks = s.toks;
  std::size_t p = k;
  if (p > 0 && is_word(toks[p - 1], "respectively")) --p;
  if (p > 0 && links_name_to_value(toks[p - 1])) --p;
  if (p > 0 && is_word(toks[p - 1], "respectively")) --p;
  for (std::size_t j = p; j-- > 0;) {
    const AskToken& t = toks[j];
    if (t.kind != AskTokenKind::Word || t.lower == "and" || s.unit[j] || p - j > 4) break;
    if (!is_connector_word(t.lower)) continue;
    if (j > 0 && toks[j - 1].kind == AskTokenKind::Word && !s.unit[j - 1] && toks[j - 1].lower != "and" &&
        !is_connector_word(toks[j - 1].lower) && !is_stop_word(s.forms[j - 1].index[0]))
      p = j;
    break;
  }
  return p;
}

}  // namespace

std::vector<std::vector<std::string>> names_before(const ReadingState& s, std::size_t k) {
  static constexpr std::string_view kArticles[] = {"the", "its", "a", "an", "their"};
  const std::span<const AskToken> toks = s.toks;
  std::size_t p = names_end(s, k);
  std::vector<std::vector<std::string>> names;
  std::vector<std::string> name;
  for (; p > 0; --p) {
    const AskToken& t = toks[p - 1];
    if (s.unit[p - 1]) break;
    if (t.kind == AskTokenKind::Word && t.lower != "and") {
      // An article between the names' "and" and a name is no part of it.
      if (!name.empty() && p >= 2 && (is_word(toks[p - 2], "and") || single(toks[p - 2], ",")) &&
          std::find(std::begin(kArticles), std::end(kArticles), t.lower) != std::end(kArticles))
        continue;
      std::string w = s.forms[p - 1].index[0];
      // An input's symbol is a name even where it is a stop word ("I and IL are 2 A and 5 A").
      if ((is_stop_word(w) && !s.input_symbols.contains(t.lower)) || is_connector_word(t.lower) ||
          t.lower == "respectively" || name.size() == 4)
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
  const bool after_value = p > 0 && (s.unit[p - 1] || toks[p - 1].kind == AskTokenKind::Number);
  if (!name.empty() && !(after_value && !(name.size() == 1 && s.input_symbols.contains(toks[p].lower))))
    names.push_back(std::move(name));
  std::reverse(names.begin(), names.end());
  return names;
}

InputNameWords input_name_words(const InputSpec& in) {
  InputNameWords w;
  const std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
  for (const std::string& x : phrase) w.words.insert(normalize_word(x)), w.phrase.push_back(normalize_word(x));
  if (!phrase.empty()) w.head = normalize_word(phrase.back());
  w.symbol = normalize_word(str_change_case(in.symbol, false));
  for (std::string& p : split_normalized_words(str_change_case(in.symbol, false), '_'))
    if (!p.empty()) w.words.insert(std::move(p));
  w.words.insert(w.symbol);
  return w;
}

std::optional<std::vector<std::size_t>> inputs_named(const std::vector<std::vector<std::string>>& names,
                                                     const std::vector<const InputSpec*>& inputs, std::size_t& naming) {
  std::vector<InputNameWords> words;
  for (const InputSpec* in : inputs) words.push_back(input_name_words(*in));
  const auto heads = [&](const std::string& w) {
    return std::any_of(words.begin(), words.end(), [&](const InputNameWords& x) { return w == x.head || w == x.symbol; });
  };
  const std::string& shared_head = names.back().back();
  std::vector<std::vector<float>> scores;
  naming = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::vector<std::string> name = names[i];
    if (i + 1 < names.size() && heads(shared_head) && std::none_of(name.begin(), name.end(), heads))
      name.push_back(shared_head);
    std::vector<float> row;
    for (const InputNameWords& x : words) {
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

namespace {

bool plain_value(const Stated& st) {
  return !st.clock && !st.duration && !st.run_on && st.unread.empty() && st.doubtful == NumberForms::Doubtful::No;
}

// The run of values that begins at the stated value r. A run goes on over values of its kind ("10
// mohm and 20 mohm, 1000 F": the two resistances), a value without a unit taking the next one's
// ("2 and 7 ohm"); percentages list with percentages only ("0% and 10%").
std::vector<std::size_t> run_from(const ReadingState& s, const std::vector<Stated>& nums,
                                  const std::vector<const InputSpec*>& inputs, std::size_t r) {
  const auto goes_on = [&](const Stated& a, const Stated& b) {
    return plain_value(a) && plain_value(b) && (kind_of(a) == kind_of(b) || !a.unit) && joined(s, a, b) &&
           !named_apart(s, a, b, inputs);
  };
  std::vector<std::size_t> run{r};
  while (run.back() + 1 < nums.size() && goes_on(nums[run.back()], nums[run.back() + 1])) run.push_back(run.back() + 1);
  return run;
}

// Values past as many as the names before the run, each named by its own words after it, are no
// values of the list ("S and P_core are 100 kVA and 500 W, 2000 W full-load copper loss").
void drop_values_past_the_names(const ReadingState& s, const std::vector<Stated>& nums,
                                const std::vector<const InputSpec*>& inputs, std::vector<std::size_t>& run) {
  const std::size_t listed = names_before(s, nums[run[0]].token).size();
  if (listed < 2 || listed >= run.size()) return;
  std::vector<const WordSet*> sets;
  std::vector<std::size_t> all;
  for (std::size_t c = 0; c < inputs.size(); ++c) sets.push_back(&s.input_set(*inputs[c])), all.push_back(c);
  bool named = true;
  for (std::size_t i = listed; i < run.size() && named; ++i)
    named = input_named_by(nums[run[i]].own.after, sets, all, s.index.idf).has_value();
  if (named) run.resize(listed);
}

// Whether the run is of one kind: the last value's; the values before it are of that kind, or
// written without a unit, which then is the last one's ("2 and 7 ohm").
bool of_one_kind(const std::vector<Stated>& nums, const std::vector<std::size_t>& run,
                 const std::optional<DimExponents>& kind) {
  bool one_kind = true;
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    const Stated& st = nums[run[i]];
    one_kind = one_kind && (kind_of(st) == kind || (kind && !st.unit));
  }
  return one_kind;
}

// The inputs of a kind (none: the pure numbers), as positions in `inputs`.
std::vector<std::size_t> columns_of_kind(const ReadingState& s, const std::vector<const InputSpec*>& inputs,
                                         const std::optional<DimExponents>& kind) {
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < inputs.size(); ++c) {
    const DimExponents* d = kind_dim(s.pack, inputs[c]->kind);
    const bool of_kind = kind ? d != nullptr && dims_equal(*d, *kind) : !dimensioned(s.pack, inputs[c]->kind);
    if (of_kind) columns.push_back(c);
  }
  return columns;
}

// Names before the ones the values pair with that write neither the symbol nor the head word of
// an input of their kind are words of what goes before ("for hydrogen, initial pressure and final
// pressure are ...", "with 3% slip, R1 and X1 are ...", "a single line-to-ground fault, X1 and X0
// are ...").
void drop_names_of_what_goes_before(std::vector<std::vector<std::string>>& names, std::size_t values,
                                    const std::vector<const InputSpec*>& of_kind) {
  if (names.size() <= values) return;
  const std::size_t extra = names.size() - values;
  bool none = true;
  for (const InputSpec* in : of_kind) {
    const InputNameWords x = input_name_words(*in);
    for (std::size_t i = 0; i < extra && none; ++i)
      none = std::none_of(names[i].begin(), names[i].end(), [&](const std::string& w) { return w == x.symbol || w == x.head; });
  }
  if (none) names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(extra));
}

// The pairs of the run's values with the inputs the names name, in the order written, when each
// value fits its input with the unit written after the last of them; the values then take that
// unit. False (nothing changed) where they do not fit.
bool pair_with_names(const ReadingState& s, std::vector<Stated>& nums, const std::vector<const InputSpec*>& inputs,
                     const std::vector<std::size_t>& run, const std::vector<std::size_t>& columns,
                     const std::vector<std::size_t>& named, const std::optional<DimExponents>& kind, NamedLists& out) {
  const Stated& last = nums[run.back()];
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < run.size(); ++i) pairs.emplace_back(run[i], columns[named[i]]);
  std::vector<Stated> shared;
  for (std::size_t r2 : run) {
    shared.push_back(nums[r2]);
    if (kind && !shared.back().unit) shared.back().unit = last.unit;
  }
  bool paired = true;
  for (const auto& [r2, c] : pairs)
    paired = paired && compatible(s, *inputs[c], shared[static_cast<std::size_t>(
                                                     std::find(run.begin(), run.end(), r2) - run.begin())]);
  if (!paired) return false;
  for (std::size_t i = 0; i < run.size(); ++i) nums[run[i]].unit = shared[i].unit;
  out.pairs.insert(out.pairs.end(), pairs.begin(), pairs.end());
  return true;
}

}  // namespace

NamedLists named_lists(const ReadingState& s, std::vector<Stated>& nums, const std::vector<const InputSpec*>& inputs) {
  NamedLists out;
  for (std::size_t r = 0; r < nums.size();) {
    std::vector<std::size_t> run = run_from(s, nums, inputs, r);
    r = run.back() + 1;
    if (run.size() < 2) continue;
    drop_values_past_the_names(s, nums, inputs, run);
    const std::optional<DimExponents> kind = kind_of(nums[run.back()]);
    if (!of_one_kind(nums, run, kind)) continue;
    std::vector<std::vector<std::string>> names = names_before(s, nums[run[0]].token);
    if (names.size() < 2) continue;
    const std::vector<std::size_t> columns = columns_of_kind(s, inputs, kind);
    if (columns.size() < 2) continue;
    std::vector<const InputSpec*> of_kind;
    for (std::size_t c : columns) of_kind.push_back(inputs[c]);
    drop_names_of_what_goes_before(names, run.size(), of_kind);
    std::size_t naming = 0;
    const std::optional<std::vector<std::size_t>> named = inputs_named(names, of_kind, naming);
    if (naming < 2) continue;  // words before a list that are no names of its values
    if (named && names.size() == run.size() && pair_with_names(s, nums, inputs, run, columns, *named, kind, out)) continue;
    out.doubted.push_back(run);
    out.doubted_columns.push_back(columns);
  }
  return out;
}

}  // namespace ask
