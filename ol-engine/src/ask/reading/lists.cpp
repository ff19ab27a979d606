// The lists a question writes, placed on the vector, matrix and edges inputs: bracketed lists
// ("[1, 2, 3]", "[[0, 1], [1, 0]]") and runs of three or more numbers ("1, 2 and 3"), by the names
// written before them, by the words around each, or in the order written; and the numbers glued
// by commas that no list reads. The single numbers left are the stated numbers' to place.
#include <algorithm>

#include "ask/evidence.h"
#include "ask/lists.h"
#include "ask/reading/names.h"
#include "ask/reading/steps.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

void read_glued_numbers(ReadingState& s, bool after_lists) {
  const std::span<const AskToken> toks = s.toks;
  const NumberForms& numbers = s.numbers;
  for (const auto& [first, last] : numbers.glued) {
    if (s.used[first]) continue;
    const bool list = s.has_structured && last - first >= 4;
    if (list && !after_lists) continue;
    std::string text;
    for (std::size_t k = first; k <= last; ++k) text += toks[k].text, s.used[k] = true;
    s.reasons.push_back(text_for_message(text, false) + " is written in a form this reader does not read");
  }
  // A number with digit groups that could be read as a list of three or more is one number
  // here: a capability that takes lists says so.
  if (after_lists || !s.has_structured) return;
  for (std::size_t k = 0; k < s.n && k < numbers.written.size(); ++k)
    if (toks[k].kind == AskTokenKind::Number && std::count(numbers.written[k].begin(), numbers.written[k].end(), ',') >= 2)
      s.reasons.push_back(text_for_message(numbers.written[k], false) + " is read as the number " +
                          text_for_message(toks[k].text, false) + "; a list is read when written in brackets");
}

namespace {

constexpr std::size_t kRunNumbers = 2000;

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

// The lists of the question, in the order written, and the open inputs that take lists.
struct Lists {
  std::vector<std::pair<std::size_t, Json>> cands;  // (first token, list)
  std::vector<std::string> texts;                   // each list as the question writes it
  std::vector<std::size_t> last;                    // the last token of each
  std::vector<const InputSpec*> structured;
  // The words around each list and its own, whether it is written in a run of lists, and the
  // word set of each input.
  std::vector<std::vector<ContextWord>> contexts;
  std::vector<OwnWords> own;
  std::vector<bool> in_run;
  std::vector<const WordSet*> sets;
};

// The numbers of a run that the number at i begins: numbers joined by commas, the last perhaps
// after "and" or ", and" ("1, 2 and 3"), up to kRunNumbers.
std::vector<std::size_t> number_run_at(const ReadingState& s, std::size_t i) {
  const std::span<const AskToken> toks = s.toks;
  const std::size_t n = s.n;
  std::vector<std::size_t> run{i};
  for (std::size_t j = i; run.size() < kRunNumbers;) {
    if (j + 2 < n && single(toks[j + 1], ",") && s.number_at(j + 2)) {
      run.push_back(j + 2);
      j += 2;
      continue;
    }
    std::optional<std::size_t> after_and;
    if (j + 2 < n && is_word(toks[j + 1], "and") && s.number_at(j + 2)) {
      after_and = j + 2;
    } else if (j + 3 < n && single(toks[j + 1], ",") && is_word(toks[j + 2], "and") && s.number_at(j + 3)) {
      after_and = j + 3;
    }
    if (after_and && !(*after_and + 1 < n && single(toks[*after_and + 1], ","))) run.push_back(*after_and);
    break;
  }
  return run;
}

// The bracketed lists no step read (a group that is no list of numbers is a reason) and, for a
// capability that takes lists, the runs of three or more numbers; their tokens marked used.
void find_lists(ReadingState& s, Lists& l) {
  const std::span<const AskToken> toks = s.toks;
  std::size_t paren_groups = 0;
  for (const AskToken& t : toks) paren_groups += t.kind == AskTokenKind::Group && t.text.starts_with("(");
  for (std::size_t i = 0; i < s.n; ++i) {
    const AskToken& t = toks[i];
    if (t.kind == AskTokenKind::Group && !s.used[i]) {
      if (t.text.starts_with("(") && paren_groups >= 2)
        s.reasons.push_back("points written as pairs are read only by a documented form");
      if (std::optional<Json> list = read_list_value(t.text)) {
        l.cands.emplace_back(i, std::move(*list));
        l.texts.push_back(t.text);
        l.last.push_back(i);
      } else {
        s.reasons.push_back("a list that is not a list of numbers");
      }
      s.used[i] = true;
    } else if (s.has_structured && s.number_at(i)) {
      const std::vector<std::size_t> run = number_run_at(s, i);
      if (run.size() >= 3) {
        Json list = Json::array();
        for (std::size_t k : run) {
          list.push(Json::number(float_repr(toks[k].value)));
          s.used[k] = true;
        }
        l.cands.emplace_back(i, std::move(list));
        l.texts.push_back(written_span(toks, run.front(), run.back()));
        l.last.push_back(run.back());
      }
    }
  }
}

// Whether list r + 1 is written right after list r, after "," or "and" or both.
bool next_follows(const ReadingState& s, const Lists& l, std::size_t r) {
  std::size_t j = l.last[r] + 1;
  if (j < s.n && single(s.toks[j], ",")) ++j;
  if (j < s.n && is_word(s.toks[j], "and")) ++j;
  return j == l.cands[r + 1].first && j > l.last[r] + 1;
}

// The list r placed on the input c, with the tokens it is written in.
void place_list(ReadingState& s, const Lists& l, std::size_t r, std::size_t c) {
  s.place(l.structured[c]->symbol, InputValue(l.cands[r].second));
  s.placed_from.insert_or_assign(l.structured[c]->symbol, std::pair(l.cands[r].first, l.last[r]));
}

// Lists written one after the other after as many names ("currents and times of [1, 10] and
// [100, 10]") pair with the names in the order written: true when they are placed so.
bool place_by_names_before(ReadingState& s, const Lists& l) {
  if (l.cands.size() < 2 || l.structured.size() < 2) return false;
  bool one_after_the_other = true;
  for (std::size_t r = 0; r + 1 < l.cands.size(); ++r) one_after_the_other = one_after_the_other && next_follows(s, l, r);
  const std::vector<std::vector<std::string>> names =
      one_after_the_other ? names_before(s, l.cands[0].first) : std::vector<std::vector<std::string>>{};
  std::size_t naming = 0;
  if (names.size() != l.cands.size()) return false;
  const std::optional<std::vector<std::size_t>> named = inputs_named(names, l.structured, naming);
  if (!named) return false;
  bool fit = true;
  for (std::size_t r = 0; r < l.cands.size(); ++r) fit = fit && fits(*l.structured[(*named)[r]], value_depth(l.cands[r].second));
  if (!fit) return false;
  for (std::size_t r = 0; r < l.cands.size(); ++r) place_list(s, l, r, (*named)[r]);
  return true;
}

// The words of each list: those around it, its own, and whether it is written right before or
// after another list ("[1, 10] and [100, 10]": the words before the first and after the last are
// the run's, no one list's).
void gather_words(const ReadingState& s, Lists& l) {
  for (std::size_t r = 0; r < l.cands.size(); ++r) {
    l.contexts.push_back(context_words_around(s.toks, s.forms, l.cands[r].first, 0, &s.unit, &s.asked));
    l.own.push_back(own_words(s.toks, s.forms, l.cands[r].first, l.last[r] - l.cands[r].first, s.unit, s.asked,
                              s.of_name, s.input_symbols));
  }
  l.in_run.assign(l.cands.size(), false);
  for (std::size_t r = 0; r + 1 < l.cands.size(); ++r)
    if (next_follows(s, l, r)) l.in_run[r] = l.in_run[r + 1] = true;
  for (const InputSpec* in : l.structured) l.sets.push_back(&s.input_set(*in));
}

// The inputs of these (list, input) pairs take the lists as the question writes them, all of
// them joined by "or": none is taken for one of them.
void place_untold(ReadingState& s, const Lists& l, const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  std::vector<std::string> texts;
  for (const auto& [r, c] : pairs) texts.push_back(l.texts[r]);
  for (const auto& [r, c] : pairs) s.place(l.structured[c]->symbol, InputValue(str_join(texts, " or ")));
}

// The lists placed on inputs of one shape, (list, input) in list order: their words must tell
// them apart when there are two or more; those they do not are placed as written.
void check_told(ReadingState& s, const Lists& l, const std::vector<std::pair<std::size_t, std::size_t>>& placed_pairs) {
  for (std::size_t depth : {std::size_t{1}, std::size_t{2}}) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < l.structured.size(); ++c)
      if (fits(*l.structured[c], depth)) columns.push_back(c);
    for (const auto& pr : placed_pairs)
      if (fits(*l.structured[pr.second], depth)) pairs.push_back(pr);
    if (pairs.size() < 2) continue;
    std::vector<TiedValue> tied;
    for (const auto& [r, c] : pairs)
      tied.push_back(
          TiedValue{r, c, l.in_run[r] ? Tie::None : tie_by_words(input_named_by(l.own[r], l.sets, columns, s.index.idf), c)});
    if (told_apart(tied)) continue;
    std::vector<std::string> values, inputs;
    for (const auto& [r, c] : pairs) values.push_back(json_to_text(l.cands[r].second));
    for (std::size_t c = 0; c < l.structured.size(); ++c)
      if (std::any_of(pairs.begin(), pairs.end(), [&](const auto& pr) { return pr.second == c; }))
        inputs.push_back(l.structured[c]->symbol);
    s.reasons.push_back(untold_values_doubt(values, inputs));
    place_untold(s, l, pairs);
  }
}

// Two or more lists for two or more inputs, placed by the context score of their words: true
// when each list found its input. Where the words score some list but do not tell which is
// which, `unclear` is set and the lists are left to be placed in order.
bool place_by_words_around(ReadingState& s, const Lists& l, bool& unclear) {
  if (l.cands.size() < 2 || l.structured.size() < 2) return false;
  std::vector<std::vector<float>> m;
  bool positive = false;
  for (std::size_t r = 0; r < l.cands.size(); ++r) {
    std::vector<float> row;
    for (const InputSpec* in : l.structured) {
      row.push_back(fits(*in, value_depth(l.cands[r].second)) ? context_score(l.contexts[r], s.input_set(*in), s.index.idf)
                                                              : 0.0f);
      positive = positive || row.back() > 0.0f;
    }
    m.push_back(std::move(row));
  }
  const ScoreAssignment a = assign_by_score(m, m.size(), 1.25f);
  if (a.pairs.size() == l.cands.size()) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs(a.pairs.begin(), a.pairs.end());
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [r, c] : a.pairs) place_list(s, l, r, c);
    check_told(s, l, pairs);
    return true;
  }
  if (positive) {
    s.reasons.push_back("which list is which is not clear from the words before them");
    unclear = true;
  }
  return false;
}

// The lists placed in the order written, each on the next input of its shape, past optional
// inputs of another shape; a list with no such input left is counted unplaced. Lists whose words
// did not tell which is which are placed as written.
void place_in_order(ReadingState& s, const Lists& l, bool unclear) {
  std::vector<std::pair<std::size_t, std::size_t>> in_order_pairs;
  std::size_t cursor = 0;
  for (std::size_t r = 0; r < l.cands.size(); ++r) {
    const std::size_t d = value_depth(l.cands[r].second);
    std::optional<std::size_t> taken;
    for (std::size_t k = cursor; k < l.structured.size(); ++k) {
      if (fits(*l.structured[k], d)) {
        taken = k;
        break;
      }
      if (l.structured[k]->required) break;
      cursor = k + 1;
    }
    if (taken) {
      place_list(s, l, r, *taken);
      in_order_pairs.emplace_back(r, *taken);
      cursor = *taken + 1;
    } else {
      ++s.unplaced;
    }
  }
  if (unclear) {
    if (in_order_pairs.size() >= 2) place_untold(s, l, in_order_pairs);
  } else {
    check_told(s, l, in_order_pairs);
  }
}

}  // namespace

void read_lists(ReadingState& s) {
  Lists l;
  find_lists(s, l);
  if (l.cands.empty()) return;
  for (const InputSpec& in : s.proc.inputs)
    if (is_structured(in.type) && !s.placed.contains(in.symbol)) l.structured.push_back(&in);
  if (place_by_names_before(s, l)) return;
  gather_words(s, l);
  bool unclear = false;
  if (place_by_words_around(s, l, unclear)) return;
  place_in_order(s, l, unclear);
}

}  // namespace ask
