// Reading a question as a call of one procedure capability: choose_target runs the steps of the
// reading (reading/steps.h) in their order over one working state (reading/state.h); what the
// question states the readings share (question_marks) is made once. Then the readings of a
// question are ordered and the answer chosen among them.
#include "ask/reading.h"

#include <algorithm>
#include <cstdio>

#include "ask/accounting.h"
#include "ask/agree.h"
#include "ask/evidence.h"
#include "ask/lists.h"
#include "ask/reading/state.h"
#include "ask/reading/steps.h"
#include "ask/reading/values.h"
#include "ask/words.h"
#include "text.h"

namespace ask {

std::string written_span(std::span<const AskToken> t, std::size_t first, std::size_t last) {
  std::string s;
  for (std::size_t k = first; k <= last; ++k) s += (k > first && t[k].space_before ? " " : "") + t[k].text;
  return s;
}

namespace {

// The tokens of the units written after numbers ("m", "/", "s" of "10 m/s") and after the word
// "in" (the unit an answer is asked in: "in kWh/kg").
std::vector<bool> unit_tokens(std::span<const AskToken> toks) {
  const std::size_t n = toks.size();
  std::vector<bool> unit(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    const bool after_in = is_word(toks[k], "in");
    if (!after_in && (toks[k].kind != AskTokenKind::Number || (k > 0 && toks[k - 1].text == "^"))) continue;
    const std::optional<UnitReading> u = read_unit_after(toks, n, k);
    if (!u) continue;
    std::size_t end = k + u->tokens;  // the last token of the unit
    // A unit that runs on into more ("W/m2") takes what is written on with it, and "in kWh per kg"
    // the unit after "per".
    if (unit_runs_on(toks, k, *u)) {
      while (end + 1 < n && !toks[end + 1].space_before && !single(toks[end + 1], ".?!;,")) ++end;
    } else if (after_in && end + 2 < n && is_word(toks[end + 1], "per")) {
      if (const std::optional<UnitReading> d = read_unit_after(toks, n, end + 1)) end += 1 + d->tokens;
    }
    for (std::size_t j = k + 1; j <= end && j < n; ++j) unit[j] = true;
  }
  // The word of a duration ("days" of "3 days", "week" of "in a week") is its unit; "hours" is a
  // unit word of its own (unread_units_of).
  for (std::size_t k = 0; k < n; ++k)
    if (k == 0 || toks[k - 1].text != "^")
      if (const std::optional<std::size_t> d = duration_word_after(toks, k)) {
        if (toks[*d].lower != "hour" && toks[*d].lower != "hours") unit[*d] = true;
        if (toks[k].kind == AskTokenKind::Word) unit[k] = true;  // "one" of "for one day"
      }
  return unit;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string quoted_list(const std::vector<std::string>& xs) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) out += (i ? ", " : "") + quoted(xs[i]);
  return out + "]";
}

}  // namespace

QuestionMarks question_marks(std::span<const AskToken> tokens, const QuestionIndex& index) {
  QuestionMarks m;
  m.forms = token_forms(tokens);
  m.unit = unit_tokens(tokens);
  m.asked = asked_phrase(tokens, m.forms);
  m.asked_words.assign(tokens.size(), false);
  // The asked phrase's words, the fillers before them ("the total real loss") and the words of
  // what the answer is asked in or per ("in seconds").
  for (std::size_t k : m.asked.positions) m.asked_words[k] = true;
  if (!m.asked.words.empty())
    for (std::size_t k : m.asked.filler_positions) m.asked_words[k] = true;
  for (std::size_t k : m.asked.tail_positions) m.asked_words[k] = true;
  // And the word that opens them ("in", "per"), with the words passed over after it.
  if (!m.asked.tail_positions.empty())
    for (std::size_t k = m.asked.tail_positions[0]; k-- > 0 && !m.asked_words[k];) {
      m.asked_words[k] = true;
      if (is_word(tokens[k], "in") || is_word(tokens[k], "per")) break;
    }
  // What the answer is asked per after what it is asked in ("in kWh per kilogram").
  if (m.asked.preposition == "in" && !m.asked.qualifier_positions.empty()) {
    std::size_t k = m.asked.qualifier_positions.back() + 1;
    if (k < tokens.size() && is_word(tokens[k], "per"))
      for (m.asked_words[k++] = true; k < tokens.size() && tokens[k].kind == AskTokenKind::Word &&
                                      !is_connector_word(tokens[k].lower);
           ++k)
        m.asked_words[k] = true;
  }
  m.pieces = collect_word_pieces(m.forms);
  for (const TokenForms& f : m.forms) m.words.insert(f.index_pieces().begin(), f.index_pieces().end());
  m.classes = classify_tokens(tokens, m.forms, m.unit, index);
  return m;
}

CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens) {
  return choose_target(index, pack, procedure, tokens, question_marks(tokens, index));
}

CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens, const QuestionMarks& marks) {
  std::optional<QuestionIndex::CapabilityWords> made;
  ReadingState s(index, pack, procedure, tokens, marks, capability_words(index, procedure, made));
  s.reasons = marks.numbers.doubts;
  set_dates_aside(s);
  set_unit_definitions_aside(s);
  set_other_objects_aside(s);
  read_glued_numbers(s, false);
  read_assignments(s);
  read_lists(s);
  read_glued_numbers(s, true);
  read_choices(s);
  place_stated_numbers(s);
  place_choice_words(s);
  unread_quantity_words(s);
  cover_every_word(s);
  CapabilityReading rd = assemble_reading(s);
  fit_checks(s, marks, marks.words, rd);
  rd.notes.insert(rd.notes.begin(), s.notes.begin(), s.notes.end());
  rd.doubts = std::move(s.reasons);
  rd.unread = s.unplaced;
  rd.read_negations = std::move(s.negations);
  return rd;
}

void sort_readings(std::vector<AskReading>& readings) {
  std::stable_sort(readings.begin(), readings.end(), [](const AskReading& a, const AskReading& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
  });
}

void retain_readings_of(std::vector<AskReading>& readings, const std::vector<RelationSpec>& relations) {
  std::erase_if(readings, [&](const AskReading& r) { return find_relation(relations, r.key) == nullptr; });
}

std::optional<std::vector<std::string>> target_phrase_words(const Pack& pack, const AskReading& reading) {
  const ProcedureSpec* p = find_procedure(pack.procedures, reading.key);
  if (p == nullptr || p->outputs.empty() || !reading.target) return std::nullopt;
  for (const OutputSpec& o : p->outputs) {
    if (o.symbol != *reading.target) continue;
    std::vector<std::string> words;
    for (const std::string& w : phrase_words_of(o.meaning)) words.push_back(normalize_word(w));
    if (words.empty()) return std::nullopt;
    return words;
  }
  return std::nullopt;
}

std::vector<const AskReading*> alternative_readings(const Pack& pack, const AskReading& best,
                                                    std::span<const AskReading* const> rest) {
  std::vector<const AskReading*> out;
  for (const AskReading* r : rest) {
    const float near = 1.2f * r->score, far = 2.0f * r->score;
    if (best.score <= near) {
      out.push_back(r);
    } else if (best.score <= far) {
      if (r->target && best.target && *r->target == *best.target) {
        out.push_back(r);
      } else {
        const auto a = target_phrase_words(pack, *r), b = target_phrase_words(pack, best);
        if (a && b && *a == *b) out.push_back(r);
      }
    }
  }
  return out;
}

Json decide_answer(const Pack& pack, const QuestionIndex& index, const std::vector<AskReading>& readings,
                   const std::vector<ScoredEntry>& candidates, const std::vector<std::string>& notes) {
  if (readings.empty()) {
    const std::string placed = notes.empty() ? "" : " (" + said_notes(notes) + ")";
    Json a = notice_answer("OUT_OF_SCOPE", "No capability of this model reads this question" + placed +
                                               ". Search the capabilities, or use a documented example.");
    a.set("alternatives", Json::array(alternatives_list(pack, scored_capability_keys(candidates, index, 4))));
    return a;
  }
  std::vector<const AskReading*> complete;
  for (const AskReading& r : readings)
    if (r.complete()) complete.push_back(&r);
  const AskReading& top = readings[0];
  if (complete.empty()) {
    // The reading shown: the best one, or a later one that needs nothing, places every stated
    // value where the best leaves one unplaced, and has no doubt the best has not ("slip 0̧.022":
    // the motor's reading holds it, the breakdown torque's leaves it out); the words nothing
    // covers each reading quotes as it reads them, so their doubts do not count.
    const AskReading* shown = &top;
    if (top.unread > 0)
      for (const AskReading& r : readings)
        if (r.needs.empty() && r.unread == 0 && std::all_of(r.doubts.begin(), r.doubts.end(), [&](const std::string& d) {
              return d.starts_with("the question writes ") || std::find(top.doubts.begin(), top.doubts.end(), d) != top.doubts.end();
            })) {
          shown = &r;
          break;
        }
    std::vector<std::string> keys;
    for (const AskReading& r : readings)
      if (r.key != shown->key) keys.push_back(r.key);
    return build_answer(pack, *shown, "reader", alternatives_list(pack, keys));
  }
  const AskReading& c0 = *complete[0];
  const std::vector<const AskReading*> rivals =
      alternative_readings(pack, c0, std::span<const AskReading* const>(complete).subspan(1));
  if (rivals.empty()) {
    const float lead = 1.5f * c0.score;
    if (top.key == c0.key || lead > top.score) return build_answer(pack, c0, "reader", {});
    Json a = build_answer(pack, top, "reader", alternatives_list(pack, {c0.key}));
    a.set("outcome", Json::string("AMBIGUOUS"));
    take_answer_entry(a);
    a.set("message", Json::string("This could be " + capability_name_kind(pack, top.key).first + " or " +
                                  capability_name_kind(pack, c0.key).first + ": choose one."));
    return a;
  }
  std::vector<std::string> keys{c0.key};
  for (const AskReading* r : rivals) keys.push_back(r->key);
  Json a = build_answer(pack, c0, "reader", alternatives_list(pack, std::vector<std::string>(keys.begin() + 1, keys.end())));
  a.set("outcome", Json::string("AMBIGUOUS"));
  take_answer_entry(a);
  a.set("message", Json::string("This question can be read by several capabilities (" + str_join(keys, ", ") +
                                "): choose one."));
  return a;
}

std::string reading_trace_line(const AskReading& r) {
  std::string key = r.key;
  const std::size_t chars = utf8_char_count(key);
  if (chars < 40) key.append(40 - chars, ' ');
  char score[64];
  std::snprintf(score, sizeof score, "%7.3f", static_cast<double>(r.score));
  return key + " score " + score + " complete " + (r.complete() ? "true" : "false") + " needs " + quoted_list(r.needs) +
         " unread " + std::to_string(r.unread) + " doubt " + quoted_list(r.doubts) + " target " +
         (r.target ? "Some(" + quoted(*r.target) + ")" : std::string("None"));
}

}  // namespace ask
