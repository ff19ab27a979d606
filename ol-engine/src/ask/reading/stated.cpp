// The numbers a question states, placed on the number inputs still open by the words around them
// (after the assignments, the lists and the choices read). This file finds the stated numbers
// with what is written after each and the counts they give; the placement is the parts that
// follow (names.cpp, scores.cpp, untold.cpp, placed.cpp). The choice words come next.
#include "ask/reading/stated.h"

#include <algorithm>
#include <optional>

#include "ask/accounting.h"
#include "ask/reading/dates.h"
#include "ask/reading/steps.h"
#include "text.h"

namespace ask {

namespace {

// The words around a value that may name it, not a value next to it ("1 on day 172": "day"
// names 172).
std::vector<ContextWord> naming_words(const std::vector<ContextWord>& context, const ContextSides& sides) {
  std::vector<ContextWord> out(context.begin(), context.begin() + static_cast<std::ptrdiff_t>(sides.before));
  const auto after = context.begin() + static_cast<std::ptrdiff_t>(sides.before_total);
  out.insert(out.end(), after, after + static_cast<std::ptrdiff_t>(sides.after));
  return out;
}

// Whether the word at j and the word after it are both words of one input's name ("hour angle").
bool names_with_next(const ReadingState& s, std::size_t j) {
  const std::span<const AskToken> toks = s.toks;
  if (toks[j + 1].kind != AskTokenKind::Word) return false;
  const std::string &a = s.forms[j].index[0], &b = s.forms[j + 1].index[0];
  for (const InputSpec& in : s.proc.inputs) {
    const std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
    for (std::size_t i = 0; i + 1 < phrase.size(); ++i)
      if (normalize_word(phrase[i]) == a && normalize_word(phrase[i + 1]) == b) return true;
  }
  return false;
}

// Whether a word (in index form) is the symbol of an input or the head word of its meaning's
// phrase ("load" of "load as a fraction of the rating"; not of "no-load current").
bool names_head(const InputSpec& in, const std::string& w) {
  const std::vector<std::string> phrase = phrase_words_of(in.meaning, true);
  return normalize_word(str_change_case(in.symbol, false)) == w || (!phrase.empty() && normalize_word(phrase.back()) == w);
}

// Whether an open input takes a clock time or a duration, so that one is read after a number;
// and the numbers read as part of an earlier value: the minutes of the clock times read, the
// second duration of a sum ("12" of "3 days and 12 hours").
struct NumberContext {
  bool clock_input = false, hours_input = false;
  std::vector<bool> minutes;
};

// What is written after the number at k: its unit, a unit word not read, and how many tokens
// they take.
void read_after_number(const ReadingState& s, Stated& st, NumberContext& c) {
  const std::span<const AskToken> toks = s.toks;
  const std::size_t k = st.token, n = s.n;
  std::size_t span = 0;
  if (c.clock_input && st.doubtful == NumberForms::Doubtful::No) st.clock = clock_text_at(toks, k);
  // A duration ("3 days"), one of a number no one value ("3-4 days", "not 3 days": held as
  // written) and a sum of two ("3 days and 12 hours").
  if (c.hours_input && !st.clock && !st.pct && duration_word_after(toks, k)) st.duration = duration_unit(toks[k + 1].lower);
  if (st.duration) {
    span = 1;
    if (toks[k].kind == AskTokenKind::Number && st.doubtful == NumberForms::Doubtful::No && k + 4 < n &&
        is_word(toks[k + 2], "and") &&
        toks[k + 3].kind == AskTokenKind::Number && s.doubtful_at(k + 3) == NumberForms::Doubtful::No &&
        duration_word_after(toks, k + 3)) {
      st.added = k + 3;
      c.minutes[k + 3] = true;
      span = 4;
    }
  } else if (st.clock) {
    c.minutes[k + 2] = true;
    span = 2;
  } else if (st.pct) {
    span = 1;
  } else {
    st.unit = read_unit_after(toks, n, k);
    if (st.unit) {
      st.run_on = unit_runs_on(toks, k, *st.unit);
      span = st.unit->tokens;
    } else {
      st.unread = unread_units_of_after(s, k);
      // A unit word that begins an input's name with the word after it is that name ("30 hour
      // angle").
      if (!st.unread.empty() && k + 2 < n && names_with_next(s, k + 1)) st.unread.clear();
      span = st.unread.empty() ? 0 : 1;
    }
  }
  st.span = span;
}

// The stated number at token k, with what is written after it and the words around it; a number
// that is no one value is doubted.
Stated stated_at(ReadingState& s, std::size_t k, NumberContext& c) {
  Stated st;
  st.token = k;
  st.pct = k + 1 < s.n && single(s.toks[k + 1], "%");
  st.doubtful = s.doubtful_at(k);
  read_after_number(s, st, c);
  ContextSides sides;
  st.context = context_words_around(s.toks, s.forms, k, st.span, &s.unit, &s.asked, &sides);
  st.naming = naming_words(st.context, sides);
  st.own = own_words(s.toks, s.forms, k, st.span, s.unit, s.asked, s.of_name, s.input_symbols);
  if (st.doubtful != NumberForms::Doubtful::No) s.reasons.push_back(doubtful_value_doubt(value_text(s, st), st.doubtful));
  return st;
}

// Whether the word at j says which thing a number after it labels, not of what quantity it is: a
// word that names no input of the capability, neither by its symbol nor by a word of its meaning
// or an abbreviation of one, is no other word of the capability ("exponent" of its result), and
// no stop word, connector, function word, unit or duration.
bool label_word(const ReadingState& s, std::size_t j) {
  const AskToken& t = s.toks[j];
  if (t.kind != AskTokenKind::Word || s.unit[j] || s.input_symbols.contains(t.lower)) return false;
  const std::string& p = s.forms[j].text[0];
  const std::string& w = s.forms[j].index[0];
  const std::optional<std::string_view> full = abbreviated_word(p);
  const auto names = [&](const std::string& x) {
    return std::any_of(s.input_sets.begin(), s.input_sets.end(), [&](const WordSet& set) { return set.contains(x); });
  };
  return !is_stop_word(w) && !is_stop_word(p) && !is_connector_word(t.lower) && s.classes[j].cls != TokenClass::Function &&
         !duration_unit(t.lower) && !names(w) && !(full && names(normalize_word(*full))) && !s.words.own.contains(w);
}

// Whether the number at k states no value: a whole number without a unit that a label word
// before it says is the number of a thing ("Site 7:", "Problem 4.", "ticket 4471:" where the
// label opens the question, a sentence or what follows a colon; "at bus 3" where the label is a
// word of the field and names no input of this capability), up to a mark, a dash between blanks,
// the end or a stop word or connector ("bus 3 has ..."); the number of a day a convention gives a
// date. No step reads the numbers of a date (set_dates_aside).
bool states_no_value(const ReadingState& s, std::size_t k) {
  const std::span<const AskToken> toks = s.toks;
  const AskToken& t = toks[k];
  // A percentage of what the words after it name ("at 75 % load") where no open input takes such
  // a part: the quantity words read it, as a part of another value.
  if (t.kind == AskTokenKind::Number && k + 2 < s.n && single(toks[k + 1], "%") && part_of_word(s.forms[k + 2])) {
    bool taken = false;
    for (const InputSpec& in : s.proc.inputs)
      for (const std::string& p : s.forms[k + 2].index_pieces())
        taken = taken || (!s.placed.contains(in.symbol) && takes_part_of(in, p));
    if (!taken) return true;
  }
  // The number of a day a convention gives a date ("1 January is day 1", "day 1 = 1 January")
  // numbers the days: it states no value.
  if (t.kind == AskTokenKind::Number && k > 0 && is_word(toks[k - 1], "day")) {
    const auto links = [&](std::size_t j) { return is_word(toks[j], "is") || is_word(toks[j], "as") || single(toks[j], "="); };
    if (k >= 3 && links(k - 2) && s.dated[k - 3]) return true;
    if (k + 2 < s.n && links(k + 1) && s.dated[k + 2]) return true;
  }
  if (t.kind != AskTokenKind::Number || !integral_ok(t.value) || t.value < 0 || (k + 1 < s.n && s.unit[k + 1])) return false;
  const std::size_t after = k + 1;
  if (k == 0 || !label_word(s, k - 1) || ordinal_after(toks, k)) return false;
  const bool opens = k == 1 || sentence_end(toks[k - 2]) || single(toks[k - 2], ":(");
  const bool of_field = k >= 2 && toks[k - 2].kind == AskTokenKind::Word && is_stop_word(toks[k - 2].lower) &&
                        s.index.idf.contains(s.forms[k - 1].index[0]);
  if (!opens && !of_field) return false;
  if (after == s.n || sentence_end(toks[after]) || single(toks[after], ",:;)")) return true;
  // A dash between blanks ("Case 2 - sunrise at ...").
  if (single(toks[after], "-") && toks[after].space_before && after + 1 < s.n && toks[after + 1].space_before) return true;
  return toks[after].kind == AskTokenKind::Word && (is_stop_word(toks[after].lower) || is_connector_word(toks[after].lower));
}

// The numbers no step before has read, in the order written, and the articles that count one
// duration ("in a week") where an open input counts hours. A whole number written after a word
// that the capability's meanings write with it ("transformer 1") is part of a name, not a stated
// value; a label's number states none either, and a date's numbers are read by no step.
std::vector<Stated> find_stated_numbers(ReadingState& s) {
  const std::span<const AskToken> toks = s.toks;
  std::vector<Stated> nums;
  const auto named = s.index.numbered_names.find(s.proc.key);
  NumberContext c;
  for (const InputSpec& in : s.proc.inputs)
    c.clock_input = c.clock_input || (is_number_type(in.type) && !s.placed.contains(in.symbol) && takes_clock_time(in));
  // A duration ("3 days", "in a week") is read when an input open counts hours.
  for (const InputSpec& in : s.proc.inputs) c.hours_input = c.hours_input || (!s.placed.contains(in.symbol) && s.hours_of(in));
  c.minutes.assign(s.n, false);
  for (std::size_t k = 0; k < s.n; ++k) {
    const bool article = c.hours_input && !s.used[k] && duration_article_at(toks, k);
    if ((toks[k].kind != AskTokenKind::Number && !article) || s.used[k] || c.minutes[k] || (k > 0 && toks[k - 1].text == "^"))
      continue;
    if (k > 0 && toks[k - 1].kind == AskTokenKind::Word && named != s.index.numbered_names.end()) {
      const std::pair<std::string, std::string> written(s.forms[k - 1].index[0], toks[k].text);
      if (std::find(named->second.begin(), named->second.end(), written) != named->second.end()) {
        s.no_value[k] = true;
        continue;
      }
    }
    if (states_no_value(s, k)) {
      s.no_value[k] = true;
      continue;
    }
    nums.push_back(stated_at(s, k, c));
  }
  return nums;
}

// The runs of values of one kind written one after the other ("1 ohm and 2 ohm"), not told apart
// by names of their own: a value in a run has no words of its own.
void mark_runs(const ReadingState& s, StatedNumbers& st) {
  std::vector<Stated>& nums = st.nums;
  for (std::size_t r = 0; r < nums.size(); ++r) nums[r].run_first = r;
  for (std::size_t r = 0; r + 1 < nums.size(); ++r)
    if (joined(s, nums[r], nums[r + 1]) && (kind_of(nums[r]) == kind_of(nums[r + 1]) || !nums[r].unit) &&
        !named_apart(s, nums[r], nums[r + 1], st.inputs)) {
      nums[r].in_run = nums[r + 1].in_run = true;
      nums[r + 1].run_first = nums[r].run_first;
    }
}

// The input among `inputs` that counts the things the word right after the stated number names
// ("60 cells": the number of cells in series), for a whole number without a unit; none else.
std::optional<std::size_t> counted_input(const ReadingState& s, const Stated& st, const std::vector<const InputSpec*>& inputs) {
  const std::span<const AskToken> toks = s.toks;
  const std::size_t k = st.token;
  if (st.unit || st.pct || st.clock || st.doubtful != NumberForms::Doubtful::No || !integral_ok(toks[k].value) ||
      k + 1 >= s.n || toks[k + 1].kind != AskTokenKind::Word)
    return std::nullopt;
  const std::string& things = s.forms[k + 1].index[0];
  std::optional<std::size_t> found;
  for (std::size_t c = 0; c < inputs.size(); ++c) {
    if (s.counted_things_of(*inputs[c]) != things) continue;
    if (found) return std::nullopt;
    found = c;
  }
  return found;
}

// A percentage right before a word of the one open input that takes a part of a rating ("at 75
// % load": the load as a fraction of the rating) is its value; "2 kW at 75 % load" says what
// another value is at.
std::optional<std::size_t> part_input(const ReadingState& s, const Stated& st, const std::vector<const InputSpec*>& inputs) {
  const std::span<const AskToken> toks = s.toks;
  const std::size_t k = st.token;
  if (st.counted || !st.pct || k + 2 >= s.n || toks[k + 2].kind != AskTokenKind::Word) return std::nullopt;
  if (k >= 2 && is_word(toks[k - 1], "at") && (s.unit[k - 2] || toks[k - 2].kind == AskTokenKind::Number)) return std::nullopt;
  const std::string& w = s.forms[k + 2].index[0];
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < inputs.size(); ++c)
    if (takes_part(*inputs[c]) && names_head(*inputs[c], w)) columns.push_back(c);
  if (columns.size() == 1) return columns[0];
  return std::nullopt;
}

// The counts the stated values are: a whole number written right before the word for the things
// an input counts ("60 cells"); one duration, when one open input counts hours; a percentage of
// the one input that takes a part of a rating.
void mark_counts(const ReadingState& s, StatedNumbers& st) {
  std::vector<Stated>& nums = st.nums;
  for (Stated& x : nums) x.counted = counted_input(s, x, st.inputs);
  std::vector<std::size_t> hour_columns, durations;
  for (std::size_t c = 0; c < st.inputs.size(); ++c)
    if (s.hours_of(*st.inputs[c])) hour_columns.push_back(c);
  for (std::size_t r = 0; r < nums.size(); ++r)
    if (nums[r].duration) durations.push_back(r);
  if (hour_columns.size() == 1 && durations.size() == 1) nums[durations[0]].counted = hour_columns[0];
  for (Stated& x : nums)
    if (const std::optional<std::size_t> c = part_input(s, x, st.inputs)) x.counted = c;
}

}  // namespace

bool named_apart(const ReadingState& s, const Stated& a, const Stated& b, const std::vector<const InputSpec*>& inputs) {
  std::vector<const WordSet*> sets;
  std::vector<std::size_t> all;
  for (std::size_t c = 0; c < inputs.size(); ++c) sets.push_back(&s.input_set(*inputs[c])), all.push_back(c);
  const std::optional<std::size_t> x = input_named_by(a.own.before, sets, all, s.index.idf);
  const std::optional<std::size_t> y = x ? input_named_by(b.own.further, sets, all, s.index.idf) : std::nullopt;
  return x && y && *x != *y;
}

void place_stated_numbers(ReadingState& s) {
  StatedNumbers st;
  st.nums = find_stated_numbers(s);
  for (const InputSpec& in : s.proc.inputs)
    if (is_number_type(in.type) && !s.placed.contains(in.symbol)) st.inputs.push_back(&in), st.sets.push_back(&s.input_set(in));
  mark_runs(s, st);
  mark_counts(s, st);
  // Values listed after the names they pair with in the order written ("R and X are 2 ohm and 7
  // ohm"): their pairs, and the values whose names do not pair with them one to one.
  st.lists_of_names = named_lists(s, st.nums, st.inputs);
  place_by_scores(s, st);
  doubt_untold_values(s, st);
  put_stated_values(s, st);
}

// A unit defined in the question ("1 hp = 746 W", "746 W = 1 hp", "1 kWh is 3.6 MJ"): one of a
// unit, "=" or "is", and a number with a unit. Neither number states a value: no step reads them,
// nor the words of the definition.
void set_unit_definitions_aside(ReadingState& s) {
  const auto one_of = [&](std::size_t k) {
    // (A per unit's base is a value: "1 pu = 100 MVA".)
    return k + 1 < s.n && s.toks[k].kind == AskTokenKind::Number && s.toks[k].text == "1" && !s.used[k] &&
           s.toks[k + 1].kind == AskTokenKind::Word && s.toks[k + 1].lower != "pu" && s.toks[k + 1].lower != "p.u." &&
           s.toks[k + 1].lower != "per";
  };
  const auto links = [&](std::size_t k) { return k < s.n && (single(s.toks[k], "=") || is_word(s.toks[k], "is") || is_word(s.toks[k], "equals")); };
  // The last token of a number with a unit written after it at k; none without one.
  const auto with_unit = [&](std::size_t k) -> std::optional<std::size_t> {
    if (k >= s.n || s.toks[k].kind != AskTokenKind::Number || s.used[k] || k + 1 >= s.n || !s.unit[k + 1]) return std::nullopt;
    std::size_t e = k + 1;
    while (e + 1 < s.n && s.unit[e + 1] && !s.toks[e + 1].space_before) ++e;
    return e;
  };
  const auto aside = [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k <= last; ++k) {
      s.used[k] = true;
      if (s.toks[k].kind == AskTokenKind::Number) s.no_value[k] = true;
    }
  };
  for (std::size_t k = 0; k + 3 < s.n; ++k) {
    if (one_of(k) && links(k + 2))
      if (const std::optional<std::size_t> e = with_unit(k + 3)) {
        aside(k, *e);
        k = *e;
        continue;
      }
    if (const std::optional<std::size_t> e = with_unit(k); e && links(*e + 1) && one_of(*e + 2)) {
      aside(k, *e + 3);
      k = *e + 3;
    }
  }
}

}  // namespace ask
