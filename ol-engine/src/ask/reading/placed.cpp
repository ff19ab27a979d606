// The stated values placed, put on their inputs: as written where the question does not tell
// them apart, else as the input's kind takes them (a number with its unit, a fraction of a
// percentage, a clock time, a duration in hours); a value whose words describe a result more
// than its input leaves a required input empty. The values left go to an optional input they
// name, as written, or are counted unplaced; the choice words are the next step.
#include <algorithm>

#include "ask/lexicon.h"
#include "ask/reading/choices.h"
#include "ask/reading/owner.h"
#include "ask/reading/stated.h"
#include "text.h"

namespace ask {

namespace {

// The words that name something other than a value: those of a choice ("lagging") name a choice
// input's value; those of another input that takes a value name that value ("500 m site altitude
// on day 172"), a choice input whose choice the question writes among them, in its own words or
// in others ("connection of the load" for "in star" or "Y-connected"); those of the capability's
// name say what it is about, its inputs and results alike ("hydrogen" of a hydrogen tank).
WordSet words_named_elsewhere(const ReadingState& s, const StatedNumbers& st) {
  WordSet named_elsewhere;
  if (st.a.pairs.empty()) return named_elsewhere;
  named_elsewhere = choice_words_of(s.proc);
  for (const InputSpec& in : s.proc.inputs)
    if (s.placed.contains(in.symbol) ||
        (in.type == "choice" && (written_choices(in, s.pieces).size() == 1 || writes_one_choice(s, in))))
      named_elsewhere.insert(s.input_set(in).begin(), s.input_set(in).end());
  for (const auto& [r, c] : st.a.pairs) named_elsewhere.insert(st.sets[c]->begin(), st.sets[c]->end());
  for (std::string& w : text_words(s.proc.name)) named_elsewhere.insert(std::move(w));
  return named_elsewhere;
}

// Whether the words around the value placed at (r, c) describe a result instead: only the words
// that name no other value count (`named_elsewhere`), and those of the asked quantity and its
// qualifier name the result asked for and what it belongs to. A reason says so.
bool describes_result(ReadingState& s, const StatedNumbers& st, std::size_t r, std::size_t c,
                      const WordSet& named_elsewhere) {
  const InputSpec& in = *st.inputs[c];
  const Stated& x = st.nums[r];
  const float own = context_score(x.context, *st.sets[c], s.index.idf) + st.bonus(r, c);
  // (The words of the capability's name written apart, "three phase", say what it is, no result;
  // the label of an object, "load P", neither.)
  std::vector<bool> silent = s.asked_and_qualifier;
  for (std::size_t k = 0; k < s.n; ++k) silent[k] = silent[k] || s.of_name[k] || s.object_label[k];
  std::vector<ContextWord> around = context_words_around(s.toks, s.forms, x.token, x.span, &s.unit, &silent);
  const WordSet& own_words = *st.sets[c];
  std::erase_if(around, [&](const ContextWord& w) { return named_elsewhere.contains(w.word) && !own_words.contains(w.word); });
  if (s.output_sets.empty())
    for (const OutputSpec& o : s.proc.outputs) s.output_sets.push_back(output_set(o, true));
  if (st.told_by_names[r]) return false;
  const auto result_words = [&] {
    return std::any_of(s.output_sets.begin(), s.output_sets.end(),
                       [&](const WordSet& o) { return context_score(around, o, s.index.idf) > own; });
  };
  // (Fewer words score no more: where the words before them describe no result, none do.)
  if (!result_words()) return false;
  // A value an instrument reads is its reading, whatever words say where it stands ("a voltmeter
  // across the line reads 400 V").
  for (std::size_t k = x.token, steps = 0; k-- > 0 && steps < 8 && !sentence_end(s.toks[k]); ++steps)
    if (s.toks[k].kind == AskTokenKind::Word && in_reader_set(ReaderSet::Instrument, s.forms[k].index[0])) return false;
  // The capability's object and the verb of the value's clause say what the value is of and how
  // the question states it, not that it is a result ("a three phase load draws 40 A").
  TextSet plain;
  const auto verb_of_a_value = [&](std::size_t k) {
    if (!s.classes[k].verb()) return false;
    if (!s.classes[k].noun()) return true;
    // (A verb that is a noun as well, right before a value: "reads 400 V", "comes to 40 A".)
    std::size_t j = k + 1;
    if (j < s.n && (is_word(s.toks[j], "to") || is_word(s.toks[j], "at") || is_word(s.toks[j], "of"))) ++j;
    return j < s.n && s.toks[j].kind == AskTokenKind::Number;
  };
  for (std::size_t k = 0; k < s.n; ++k)
    if (s.toks[k].kind == AskTokenKind::Word && (own_object_at(s, k) || verb_of_a_value(k))) plain.insert(s.forms[k].index[0]);
  std::erase_if(around, [&](const ContextWord& w) { return plain.contains(w.word) && !own_words.contains(w.word); });
  if (!result_words()) return false;
  s.reasons.push_back("the words before " + text_for_message(s.toks[x.token].text, false) + " describe a result, not " + in.symbol);
  return true;
}

// The value placed at (r, c), put on its input as the input takes it.
void put_value(ReadingState& s, const StatedNumbers& st, std::size_t r, std::size_t c) {
  const InputSpec& in = *st.inputs[c];
  const Stated& x = st.nums[r];
  const AskToken& t = s.toks[x.token];
  s.placed_from.insert_or_assign(in.symbol, std::pair(x.token, x.token + x.span));
  const double v = t.value;
  if (!st.untold_text[r].empty()) {
    s.place(in.symbol, InputValue(st.untold_text[r]));
  } else if (x.doubtful != NumberForms::Doubtful::No) {
    s.place(in.symbol, InputValue(doubtful_value_held(value_text(s, x), x.doubtful)));
  } else if (x.clock) {
    s.place(in.symbol, InputValue(*x.clock));
  } else if (x.duration) {
    // A duration on an input that counts hours, converted exactly ("a week": 168); a sum of two
    // added ("3 days and 12 hours": 84).
    const double x1 = t.kind == AskTokenKind::Number ? v : 1.0;
    const double hours = x.added ? duration_sum_in_hours(x1, *x.duration, s.toks[*x.added].value,
                                                         *duration_unit(s.toks[*x.added + 1].lower))
                                 : duration_in_hours(x1, *x.duration);
    s.place(in.symbol, InputValue(hours));
    s.notes.push_back(text_for_message(value_text(s, x), false) + " is read as " + hours_text(hours) + " hours");
  } else if (!std::isfinite(v)) {
    s.place(in.symbol, not_finite(s, in, value_text(s, x)));
  } else if (dimensioned(s.pack, in.kind)) {
    s.place(in.symbol, InputValue(t.text + " " + x.unit->text));
  } else if (x.pct) {
    // A percentage of a pure number is the fraction the procedures take, where the number is
    // one ("as a fraction or a percentage"); a number in degrees, MW or hours takes no "%".
    const std::string unit_named = plain_number_unit(in.meaning);
    if (unit_named.empty()) {
      s.place(in.symbol, InputValue(v / 100));
    } else {
      s.reasons.push_back(in.symbol + " is a number in " + unit_named + ": '%' after its value is not read");
    }
  } else if (in.type == "integer") {
    s.place(in.symbol, InputValue(saturating_int(v)));
  } else {
    s.place(in.symbol, InputValue(v));
  }
}

// Whether a stated number is written with the word after it, a unit this reader may not read
// ("0.2 Ohm", "40 percent", "2 months").
bool takes_word_after(const ReadingState& s, const Stated& x) {
  if (x.unit || x.clock || x.pct) return false;
  const std::size_t k = x.token;
  return k + 1 < s.n && s.toks[k + 1].kind == AskTokenKind::Word && !is_stop_word(s.toks[k + 1].lower) &&
         !is_connector_word(s.toks[k + 1].lower);
}

// The value at a stated number as the question writes it, with the word after it that may be a
// unit this reader does not read.
std::string written_value(const ReadingState& s, const Stated& x) {
  if (x.unit || x.clock || x.pct) return value_text(s, x);
  const AskToken& t = s.toks[x.token];
  if (takes_word_after(s, x)) return t.text + (s.toks[x.token + 1].space_before ? " " : "") + s.toks[x.token + 1].text;
  return t.text;
}

// The inputs no value is placed on yet, by their position in st.inputs.
std::vector<std::size_t> open_inputs(const ReadingState& s, const StatedNumbers& st) {
  std::vector<std::size_t> open;
  for (std::size_t c = 0; c < st.inputs.size(); ++c)
    if (!s.placed.contains(st.inputs[c]->symbol)) open.push_back(c);
  return open;
}

// Of the open inputs, the one optional input of the kind of the value left at row r, where no
// other value left is of that kind: a value whose words name another quantity ("an age loss of
// 3%") or no input leaves that input's default in doubt.
std::optional<std::size_t> only_open_input_of_kind(const ReadingState& s, const StatedNumbers& st, std::size_t r,
                                                   const std::vector<std::size_t>& open) {
  // (A value named as an input another value took is a second value of that input: "4 pole,
  // correction: poles = 6".)
  for (const std::vector<ContextWord>* words : {&st.nums[r].own.before, &st.nums[r].own.after})
    for (const ContextWord& w : *words)
      if (std::any_of(s.input_sets.begin(), s.input_sets.end(), [&](const WordSet& set) { return set.contains(w.word); }))
        return std::nullopt;
  std::optional<std::size_t> only;
  for (std::size_t c : open) {
    if (!compatible(s, *st.inputs[c], st.nums[r])) continue;
    if (only || st.inputs[c]->required) return std::nullopt;
    only = c;
  }
  if (only && std::any_of(st.a.free_rows.begin(), st.a.free_rows.end(),
                          [&](std::size_t r2) { return r2 != r && compatible(s, *st.inputs[*only], st.nums[r2]); }))
    return std::nullopt;
  return only;
}

// A value no input takes whose words name an optional input still open ("armature resistance 0.2
// Ohm") goes to it as written: the input's default is never taken in its place.
void put_values_left_on_optional_inputs(ReadingState& s, StatedNumbers& st) {
  ScoreAssignment& a = st.a;
  for (auto it = a.free_rows.begin(); it != a.free_rows.end();) {
    const Stated& x = st.nums[*it];
    const std::vector<std::size_t> open = open_inputs(s, st);
    std::optional<std::size_t> c = input_named_by(x.naming, st.sets, open, s.index.idf);
    const std::string text = written_value(s, x);
    if (c && !st.inputs[*c]->required) {
      s.reasons.push_back(st.inputs[*c]->symbol + " is written as " + text_for_message(text, false) +
                          ", which this reader does not read");
    } else if ((c = only_open_input_of_kind(s, st, *it, open))) {
      // With the words of its places, which the coverage finds ("an age loss of 3%").
      s.reasons.push_back("the words of " + text_for_message(text, false) + " name no input: " + st.inputs[*c]->symbol +
                          " holds them as written");
      // (The word after the number it holds is of the value: "over 2 months".)
      s.placed_from.insert_or_assign(st.inputs[*c]->symbol,
                                     std::pair(x.token, takes_word_after(s, x) ? x.token + 1 : x.token + x.span));
      s.held_with_places.insert(st.inputs[*c]->symbol);
    } else {
      ++it;
      continue;
    }
    s.place(st.inputs[*c]->symbol, InputValue(text));
    it = a.free_rows.erase(it);
  }
}

// A number assigned to another capability's symbol ("p1 = 850 hPa") that is of the kind of one
// optional input still open, and of no value left: that input holds the assignment as written.
void put_values_assigned_elsewhere(ReadingState& s, StatedNumbers& st) {
  for (const auto& [i, v] : s.assigned_elsewhere) {
    Stated x;
    x.token = v;
    x.pct = v + 1 < s.n && single(s.toks[v + 1], "%");
    if (!x.pct) x.unit = read_unit_after(s.toks, s.n, v);
    const std::vector<std::size_t> open = open_inputs(s, st);
    st.nums.push_back(x);
    const std::optional<std::size_t> c = only_open_input_of_kind(s, st, st.nums.size() - 1, open);
    st.nums.pop_back();
    if (!c) continue;
    const std::string text = written_span(s.toks, i, v + (x.pct ? 1 : x.unit ? x.unit->tokens : 0));
    s.reasons.push_back("the words of " + text_for_message(text, false) + " name no input: " + st.inputs[*c]->symbol +
                        " holds them as written");
    s.place(st.inputs[*c]->symbol, InputValue(text));
    s.placed_from.insert_or_assign(st.inputs[*c]->symbol, std::pair(v, v));
    s.held_with_places.insert(st.inputs[*c]->symbol);
    if (s.unplaced > 0) --s.unplaced;
  }
}

}  // namespace

void put_stated_values(ReadingState& s, StatedNumbers& st) {
  const WordSet named_elsewhere = words_named_elsewhere(s, st);
  for (const auto& [c, text] : st.doubted_inputs) s.place(st.inputs[c]->symbol, InputValue(text));
  // A value that may belong to the result, not to this input: a required input is left for the
  // user to give (one Compute asks for it) rather than computed with it.
  for (const auto& [r, c] : st.a.pairs)
    if (!(describes_result(s, st, r, c, named_elsewhere) && st.inputs[c]->required)) put_value(s, st, r, c);
  put_values_left_on_optional_inputs(s, st);
  s.unplaced += st.a.free_rows.size();
  put_values_assigned_elsewhere(s, st);
}

}  // namespace ask
