// The placement of the stated numbers by score: each value against each open number input, by
// the context words around it and the bonus of a dimension or a unit only that input is in; the
// pairs a list of names or a count makes are placed first, and the values left find an input in
// later rounds (a lone number, their own words, the only open input of their dimension). Whether
// the question tells the values placed apart is the next part's (untold.cpp).
#include <algorithm>

#include "ask/reading/stated.h"
#include "text.h"

namespace ask {

WordSet output_set(const OutputSpec& o, bool with_symbol) {
  WordSet s = word_set_from_words(text_words(o.meaning));
  if (with_symbol)
    for (std::string& p : split_normalized_words(str_change_case(o.symbol, false), '_')) s.insert(std::move(p));
  return s;
}

namespace {

// An input that is the only open one of its dimension takes a value written in a unit of that
// dimension even without a context word for it.
std::vector<float> unique_dimension_bonus(const ReadingState& s, const std::vector<const InputSpec*>& inputs) {
  std::vector<float> unique_bonus(inputs.size(), 0.0f);
  for (std::size_t c = 0; c < inputs.size(); ++c) {
    const DimExponents* d = kind_dim(s.pack, inputs[c]->kind);
    if (d == nullptr || is_dimensionless(*d)) continue;
    const auto same = std::count_if(inputs.begin(), inputs.end(), [&](const InputSpec* in) {
      const DimExponents* e = kind_dim(s.pack, in->kind);
      return e != nullptr && dims_equal(*e, *d);
    });
    if (same == 1) unique_bonus[c] = kUniqueDimensionBonus;
  }
  return unique_bonus;
}

// A unit that one of the open inputs of its dimension alone is in tells that input as well
// ("Mvar" of the reactive power among powers in W and var, "kVA" of a rating among losses).
std::vector<std::optional<std::size_t>> inputs_told_by_units(const ReadingState& s, const StatedNumbers& st) {
  const std::vector<Stated>& nums = st.nums;
  const std::vector<const InputSpec*>& inputs = st.inputs;
  std::vector<std::optional<std::size_t>> unit_named(nums.size());
  for (std::size_t r = 0; r < nums.size(); ++r) {
    const std::optional<DimExponents> kind = kind_of(nums[r]);
    if (!kind || nums[r].run_on) continue;
    std::vector<std::size_t> columns;
    std::vector<std::string> units;
    for (std::size_t c = 0; c < inputs.size(); ++c)
      if (const DimExponents* d = kind_dim(s.pack, inputs[c]->kind); d != nullptr && dims_equal(*d, *kind)) {
        columns.push_back(c);
        units.push_back(s.pack.kinds.find(inputs[c]->kind)->second.unit);
      }
    if (columns.size() < 2) continue;
    if (const std::optional<std::size_t> u = unit_without_prefix(nums[r].unit->text, units)) unit_named[r] = columns[*u];
  }
  return unit_named;
}

// The score of each value against each input it fits: its context score and the bonus.
void score_values(const ReadingState& s, StatedNumbers& st) {
  const std::vector<Stated>& nums = st.nums;
  st.m.assign(nums.size(), std::vector<float>(st.inputs.size(), 0.0f));
  for (std::size_t r = 0; r < nums.size(); ++r)
    for (std::size_t c = 0; c < st.inputs.size(); ++c)
      if (compatible(s, *st.inputs[c], nums[r]))
        st.m[r][c] = context_score(nums[r].context, *st.sets[c], s.index.idf) + st.bonus(r, c);
}

// The pairs the names give, and the counts of what an input counts: their values and inputs take
// no part in the placement by score.
std::vector<std::pair<std::size_t, std::size_t>> told_pairs(const ReadingState& s, StatedNumbers& st) {
  const std::vector<Stated>& nums = st.nums;
  st.told_by_names.assign(nums.size(), false);
  std::vector<std::pair<std::size_t, std::size_t>> forced = st.lists_of_names.pairs;
  for (std::size_t r = 0; r < nums.size(); ++r)
    if (nums[r].counted && compatible(s, *st.inputs[*nums[r].counted], nums[r]) &&
        std::none_of(forced.begin(), forced.end(), [&](const auto& pr) { return pr.first == r || pr.second == *nums[r].counted; }))
      forced.emplace_back(r, *nums[r].counted);
  for (const auto& [r, c] : forced) {
    st.told_by_names[r] = true;
    std::fill(st.m[r].begin(), st.m[r].end(), 0.0f);
    for (std::vector<float>& row : st.m) row[c] = 0.0f;
  }
  return forced;
}

// Whether a number alone, with no word for any input, may be the one required input left: a pure
// number for an input whose meaning has no word of its own and no output's words around it.
bool lone_number_fits(const ReadingState& s, const InputSpec& in, const Stated& st) {
  if (dimensioned(s.pack, in.kind) || !no_unit_or_dimensionless(st.unit) || st.clock || !st.unread.empty()) return false;
  if (in.type == "integer" && !integral_ok(s.toks[st.token].value)) return false;
  for (const std::string& w : content_words(in.meaning))
    if (!is_listing_word(w) && utf8_char_count(w) != 1) return false;
  for (const OutputSpec& o : s.proc.outputs)
    if (context_score(st.context, output_set(o, false), s.index.idf) > 0.0f) return false;
  return true;
}

// One value left and one required input left, where no word scores the value for any input.
void place_lone_number(const ReadingState& s, StatedNumbers& st) {
  ScoreAssignment& a = st.a;
  std::vector<std::size_t> required_free;
  for (std::size_t c : a.free_columns)
    if (st.inputs[c]->required) required_free.push_back(c);
  if (a.free_rows.size() != 1 || required_free.size() != 1) return;
  const std::size_t r = a.free_rows[0], c = required_free[0];
  if (std::all_of(st.m[r].begin(), st.m[r].end(), [](float x) { return x == 0.0f; }) && !st.told_by_names[r] &&
      lone_number_fits(s, *st.inputs[c], st.nums[r])) {
    a.pairs.emplace_back(r, c);
    a.free_rows.clear();
  }
}

// A value left unplaced whose own words name one input of its kind that no value takes ("180
// surface azimuth", "surface tilt 30" beside it) goes to it: the words around it named another
// input as well, but its own name only this one. A percentage is of something ("at 75 % load")
// as often as it is a value: it stays.
void place_by_own_words(const ReadingState& s, StatedNumbers& st) {
  ScoreAssignment& a = st.a;
  for (auto it = a.free_rows.begin(); it != a.free_rows.end();) {
    if (st.nums[*it].pct) {
      ++it;
      continue;
    }
    std::vector<std::size_t> of_kind;
    for (std::size_t c = 0; c < st.inputs.size(); ++c)
      if (compatible(s, *st.inputs[c], st.nums[*it])) of_kind.push_back(c);
    const std::optional<std::size_t> c = input_named_by(st.nums[*it].own, st.sets, of_kind, s.index.idf);
    if (!c || std::any_of(a.pairs.begin(), a.pairs.end(), [&](const auto& pr) { return pr.second == *c; })) {
      ++it;
      continue;
    }
    a.pairs.emplace_back(*it, *c);
    it = a.free_rows.erase(it);
  }
}

// The dimension of a stated value's unit, for a value that may take the only open input of it.
const DimExponents* dimension_of(const Stated& x) {
  return x.pct || x.clock || x.run_on || !x.unit || is_dimensionless(x.unit->unit.exponents) ? nullptr
                                                                                             : &x.unit->unit.exponents;
}

// A value left unplaced whose unit's dimension is that of exactly one input still open, and of
// no other value left unplaced, goes to that input: the only open one of its dimension now ("50
// kVA" once the losses in W are placed), with that input's bonus.
void place_by_dimension_left(const ReadingState& s, StatedNumbers& st) {
  ScoreAssignment& a = st.a;
  std::vector<std::pair<std::size_t, std::size_t>> late;
  for (std::size_t r : a.free_rows) {
    const DimExponents* d = dimension_of(st.nums[r]);
    if (d == nullptr) continue;
    if (std::count_if(a.free_rows.begin(), a.free_rows.end(), [&](std::size_t r2) {
          const DimExponents* e = dimension_of(st.nums[r2]);
          return e != nullptr && dims_equal(*e, *d);
        }) != 1)
      continue;
    std::optional<std::size_t> col;
    std::size_t cols = 0;
    for (std::size_t c : a.free_columns) {
      if (std::any_of(a.pairs.begin(), a.pairs.end(), [&](const auto& pr) { return pr.second == c; })) continue;
      const DimExponents* e = kind_dim(s.pack, st.inputs[c]->kind);
      if (e != nullptr && dims_equal(*e, *d)) col = c, ++cols;
    }
    if (cols == 1 && compatible(s, *st.inputs[*col], st.nums[r])) late.emplace_back(r, *col);
  }
  for (const auto& [r, c] : late) {
    a.pairs.emplace_back(r, c);
    st.unique_bonus[c] = kUniqueDimensionBonus;
    std::erase(a.free_rows, r);
  }
}

}  // namespace

void place_by_scores(const ReadingState& s, StatedNumbers& st) {
  st.unique_bonus = unique_dimension_bonus(s, st.inputs);
  st.unit_named = inputs_told_by_units(s, st);
  score_values(s, st);
  const std::vector<std::pair<std::size_t, std::size_t>> forced = told_pairs(s, st);
  st.a = assign_by_score(st.m, st.nums.size(), 1.5f);
  for (const auto& [r, c] : forced) {
    st.a.pairs.emplace_back(r, c);
    std::erase(st.a.free_rows, r);
    std::erase(st.a.free_columns, c);
  }
  place_lone_number(s, st);
  place_by_own_words(s, st);
  place_by_dimension_left(s, st);
}

}  // namespace ask
