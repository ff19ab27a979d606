// The stated values placed whose inputs the question does not tell: values listed after names
// that do not pair with them, a value left to no input beside one of its kind that an input took,
// and the groups the evidence gate does not tell apart. Each such input holds the values as
// written, joined by "or", with a doubt naming them; putting the values on the inputs is next.
#include <algorithm>

#include "ask/evidence.h"
#include "ask/reading/stated.h"
#include "text.h"

namespace ask {

namespace {

// The inputs of these (value, input) pairs take the values of `rows` as written, joined by "or".
void hold_as_written(const ReadingState& s, StatedNumbers& st, const std::vector<std::size_t>& rows,
                     const std::vector<std::pair<std::size_t, std::size_t>>& group) {
  std::vector<std::string> values;
  for (std::size_t r : rows) values.push_back(value_text(s, st.nums[r]));
  for (const auto& [r, c] : group) st.untold_text[r] = str_join(values, " or ");
}

// Values listed after names that do not pair with them: the inputs the placement gave them, or,
// with fewer than two of those, the inputs of their kind, each take all of them as written.
void doubt_lists_of_names(ReadingState& s, StatedNumbers& st) {
  ScoreAssignment& a = st.a;
  for (std::size_t d = 0; d < st.lists_of_names.doubted.size(); ++d) {
    const std::vector<std::size_t>& rows = st.lists_of_names.doubted[d];
    const auto in_run = [&](std::size_t r) { return std::find(rows.begin(), rows.end(), r) != rows.end(); };
    std::vector<std::size_t> columns;
    for (const auto& pr : a.pairs)
      if (in_run(pr.first)) columns.push_back(pr.second);
    if (columns.size() < 2) {
      columns.clear();
      for (std::size_t c : st.lists_of_names.doubted_columns[d])
        if (std::none_of(a.pairs.begin(), a.pairs.end(), [&](const auto& pr) { return pr.second == c && !in_run(pr.first); }))
          columns.push_back(c);
    }
    std::sort(columns.begin(), columns.end());
    std::erase_if(a.pairs, [&](const auto& pr) { return in_run(pr.first); });
    std::erase_if(a.free_rows, in_run);
    std::vector<std::string> values, names;
    for (std::size_t r : rows) values.push_back(value_text(s, st.nums[r]));
    for (std::size_t c : columns) {
      names.push_back(st.inputs[c]->symbol);
      st.doubted_inputs.emplace_back(c, str_join(values, " or "));
    }
    s.reasons.push_back(untold_values_doubt(values, names));
  }
}

// The values left to no input that contest the value placed at (r2, c): of its kind, in a unit,
// whose words name no other input of the kind ("air from 18 degC to 22 degC"); or, for a pure
// number written in a run, the values of its run left to no input ("0% and 10%"). The value
// placed comes first.
std::vector<std::size_t> values_contesting(const ReadingState& s, const StatedNumbers& st, std::size_t r2, std::size_t c) {
  const std::vector<Stated>& nums = st.nums;
  const std::optional<DimExponents> kind = kind_of(nums[r2]);
  std::vector<std::size_t> rows{r2};
  std::vector<std::size_t> of_kind;
  for (std::size_t c2 = 0; c2 < st.inputs.size(); ++c2)
    if (const DimExponents* d = kind_dim(s.pack, st.inputs[c2]->kind); kind && d != nullptr && dims_equal(*d, *kind))
      of_kind.push_back(c2);
  if (kind && !st.told_by_names[r2])
    for (std::size_t r : st.a.free_rows)
      if (kind_of(nums[r]) == kind && compatible(s, *st.inputs[c], nums[r]) &&
          std::none_of(of_kind.begin(), of_kind.end(), [&](std::size_t c2) {
            return c2 != c && naming_score(nums[r].naming, *st.sets[c2], s.index.idf) > 0.0f;
          }))
        rows.push_back(r);
  // A value whose own name names its input ("roughness length 0.05 m") is contested by none where
  // the values left are two or more and as many other inputs of the kind are open for them ("at 80
  // m from 6 m/s at 10 m"): they are theirs, not a restatement of this one.
  if (rows.size() >= 3 && input_named_by(nums[r2].own, st.sets, of_kind, s.index.idf) == c) {
    const auto open = static_cast<std::size_t>(std::count_if(of_kind.begin(), of_kind.end(), [&](std::size_t c2) {
      return c2 != c && std::none_of(st.a.pairs.begin(), st.a.pairs.end(), [&](const auto& pr) { return pr.second == c2; });
    }));
    if (open >= rows.size() - 1) rows.resize(1);
  }
  if (!kind && !st.told_by_names[r2] && nums[r2].in_run)
    for (std::size_t r : st.a.free_rows)
      if (nums[r].run_first == nums[r2].run_first && compatible(s, *st.inputs[c], nums[r])) rows.push_back(r);
  return rows;
}

// A value in a unit left to no input, whose words name no other input of its kind, while an
// input that takes it holds another value of its kind: which of them the input takes is not
// told. The pairs no value contests are kept, for the gate; the values contested are left to no
// input no more.
std::vector<std::pair<std::size_t, std::size_t>> doubt_contested_values(ReadingState& s, StatedNumbers& st) {
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  std::vector<bool> contested(st.nums.size(), false);  // a value left to no input, given with another
  for (const std::pair<std::size_t, std::size_t>& pair : st.a.pairs) {
    const std::size_t r2 = pair.first, c = pair.second;
    std::vector<std::size_t> rows = values_contesting(s, st, r2, c);
    if (rows.size() == 1) {
      kept.emplace_back(r2, c);
      continue;
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> values;
    for (std::size_t r : rows) values.push_back(value_text(s, st.nums[r])), contested[r] = true;
    s.reasons.push_back(untold_values_doubt(values, {st.inputs[c]->symbol}));
    hold_as_written(s, st, rows, {{r2, c}});
  }
  std::erase_if(st.a.free_rows, [&](std::size_t r) { return contested[r]; });
  return kept;
}

// Values of one kind given to two or more inputs of that kind keep the inputs the placement gave
// them only when the question tells them apart (untold_placements); else the reading doubts
// them, naming the values and the inputs: the groups of such pairs.
std::vector<std::vector<std::pair<std::size_t, std::size_t>>> untold_groups(
    ReadingState& s, const StatedNumbers& st, const std::vector<std::pair<std::size_t, std::size_t>>& all_pairs) {
  std::vector<GatedValue> values;
  for (std::size_t r = 0; r < st.nums.size(); ++r) {
    const Stated& x = st.nums[r];
    values.push_back(GatedValue{kind_of(x), x.unit ? x.unit->text : std::string(), &x.own, st.told_by_names[r], x.in_run,
                                x.counted, value_text(s, x)});
  }
  std::vector<GatedInput> open;
  for (std::size_t c = 0; c < st.inputs.size(); ++c) {
    const DimExponents* d = kind_dim(s.pack, st.inputs[c]->kind);
    const bool pure = d == nullptr || is_dimensionless(*d);
    open.push_back(GatedInput{pure ? std::nullopt : std::optional(*d),
                              pure ? std::string() : s.pack.kinds.find(st.inputs[c]->kind)->second.unit, st.sets[c],
                              st.inputs[c]->symbol});
  }
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> untold;
  for (UntoldGroup& g : untold_placements(values, open, all_pairs, s.index.idf)) {
    s.reasons.push_back(std::move(g.doubt));
    untold.push_back(std::move(g.placements));
  }
  return untold;
}

// Two or more durations and one open input that counts hours ("over 3 days or 4 days"): which of
// them it takes is not told. It holds them all as written, joined by "or", never its default.
void doubt_durations(ReadingState& s, StatedNumbers& st) {
  std::vector<std::size_t> hour_columns, rows;
  for (std::size_t c = 0; c < st.inputs.size(); ++c)
    if (s.hours_of(*st.inputs[c])) hour_columns.push_back(c);
  for (std::size_t r = 0; r < st.nums.size(); ++r)
    if (st.nums[r].duration) rows.push_back(r);
  if (hour_columns.size() != 1 || rows.size() < 2) return;
  const std::size_t c = hour_columns[0];
  const auto duration = [&](std::size_t r) { return st.nums[r].duration.has_value(); };
  if (std::any_of(st.a.pairs.begin(), st.a.pairs.end(), [&](const auto& pr) { return pr.second == c && !duration(pr.first); }))
    return;
  std::erase_if(st.a.pairs, [&](const auto& pr) { return duration(pr.first); });
  std::erase_if(st.a.free_rows, duration);
  std::vector<std::string> values;
  for (std::size_t r : rows) values.push_back(value_text(s, st.nums[r]));
  s.reasons.push_back(untold_values_doubt(values, {st.inputs[c]->symbol}));
  st.doubted_inputs.emplace_back(c, str_join(values, " or "));
}

}  // namespace

void doubt_untold_values(ReadingState& s, StatedNumbers& st) {
  st.untold_text.assign(st.nums.size(), std::string());
  doubt_lists_of_names(s, st);
  const std::vector<std::pair<std::size_t, std::size_t>> kept = doubt_contested_values(s, st);
  for (const auto& group : untold_groups(s, st, kept)) {
    std::vector<std::size_t> rows;
    for (const auto& pr : group) rows.push_back(pr.first);
    hold_as_written(s, st, rows, group);
  }
  doubt_durations(s, st);
}

}  // namespace ask
