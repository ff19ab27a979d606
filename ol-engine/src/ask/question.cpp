// Answering a question in words: documented forms first (a question worded like a documented one
// is read by position), then the free reading of the best-scored capabilities. The forms of the
// question's words (token_forms) are made once for its tokens as written, which the search terms,
// the documented forms' asked output and the formula reading read; the free reading makes them
// once more for the tokens it reads (counts joined to their words, numbers read whole,
// restatements settled), in its question marks.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <tuple>
#include <cstdio>
#include <cstdlib>

#include "ask/answer.h"
#include "ask/ask.h"
#include "ask/forms.h"
#include "ask/index.h"
#include "ask/tokens.h"
#include "ask/agree.h"
#include "ask/evidence.h"
#include "ask/formula.h"
#include "ask/reading.h"
#include "ask/words.h"
#include "text.h"

namespace ask {

namespace {

constexpr std::size_t kQuestionChars = 2000;
constexpr std::size_t kQuestionTokens = 400;
constexpr std::size_t kFormMatches = 17;
constexpr std::size_t kQueryWords = 60;
constexpr std::size_t kCandidatesRead = 12;
constexpr float kCandidateShare = 0.3f;
constexpr std::size_t kTracedReadings = 8;

constexpr std::array<std::string_view, 10> kSpelledCounts = {"one", "two", "three", "four", "five",
                                                              "six", "seven", "eight", "nine", "ten"};

// The tokens with every whole number from 1 to 10 written in digits before a word, with or
// without a blank or a hyphen between ("3 phase", "3-phase"), made that one word when the spelled
// count joined to it is a word of the capabilities ("three-phase"): a part of a word, not a
// stated value.
std::vector<AskToken> with_count_words(std::span<const AskToken> t, const QuestionIndex& ix) {
  std::vector<AskToken> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const AskToken& a = t[i];
    const bool digits = !a.text.empty() && a.text.size() <= 2 &&
                        std::all_of(a.text.begin(), a.text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (a.kind == AskTokenKind::Number && digits && !(i > 0 && t[i - 1].text == "^")) {
      const int count = std::stoi(a.text);
      std::size_t j = i + 1;
      if (j + 1 < t.size() && t[j].kind == AskTokenKind::Symbol && t[j].text == "-" && !t[j].space_before &&
          !t[j + 1].space_before)
        ++j;
      if (count >= 1 && count <= 10 && j < t.size() && t[j].kind == AskTokenKind::Word) {
        std::string w = std::string(kSpelledCounts[static_cast<std::size_t>(count - 1)]) + "-" + t[j].lower;
        if (ix.idf.contains(w)) {
          // Its text is as written ("3 phase", "3-phase"): doubts quote the question's words.
          std::string text = a.text + (j > i + 1 ? "-" : " ") + t[j].text;
          out.push_back(AskToken{w, std::move(text), std::nan(""), a.space_before, AskTokenKind::Word});
          i = j;
          continue;
        }
      }
    }
    out.push_back(a);
  }
  return out;
}

// The tokens without the prime or apostrophe written right after a symbol the capabilities know
// ("R2' = 0.25 ohm", "X2′ 0.9 ohm": the rotor's values referred to the stator, as engineers
// write them): the symbol is that symbol.
std::vector<AskToken> without_primes(std::span<const AskToken> t, const QuestionIndex& ix) {
  std::vector<AskToken> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool prime = t[i].kind == AskTokenKind::Symbol && (t[i].text == "'" || t[i].text == "\u2032") && !t[i].space_before;
    if (prime && i > 0 && t[i - 1].kind == AskTokenKind::Word && ix.symbols.contains(t[i - 1].lower)) continue;
    out.push_back(t[i]);
  }
  return out;
}

struct FormMatch {
  const FormTemplate* form;
  std::vector<NamedInput> inputs;
};

// Do all matches read the question alike: one target, the same inputs with JSON-equal values?
bool matches_agree(const std::vector<FormMatch>& matches) {
  const FormMatch& first = matches[0];
  for (const FormMatch& m : matches) {
    if (m.form->target != first.form->target || m.inputs.size() != first.inputs.size()) return false;
    for (std::size_t i = 0; i < m.inputs.size(); ++i)
      if (m.inputs[i].name != first.inputs[i].name ||
          !json_equal(input_value_to_json(m.inputs[i].value), input_value_to_json(first.inputs[i].value)))
        return false;
  }
  return true;
}

std::optional<Json> documented_answer(const Pack& pack, const QuestionIndex& ix, std::span<const AskToken> tokens,
                                     std::span<const TokenForms> forms, std::span<const AskToken> core) {
  std::vector<FormMatch> matches;
  for (const FormTemplate& f : ix.forms) {
    std::optional<std::vector<NamedInput>> read = match_form(f, core);
    if (!read) continue;
    matches.push_back(FormMatch{&f, std::move(*read)});
    if (matches.size() == kFormMatches) break;
  }
  if (matches.empty()) return std::nullopt;
  std::vector<std::string> keys;
  for (const FormMatch& m : matches) keys.push_back(m.form->key.empty() ? "!" + m.form->outcome : m.form->key);
  if (keys.size() >= 2) {
    strings_insertion_sort(keys);
    strings_dedup(keys);
  }
  if (keys.size() != 1 || !matches_agree(matches)) {
    Json a = notice_answer("AMBIGUOUS",
                           "This question matches documented questions of different capabilities, or reads its values "
                           "differently: choose one.");
    std::erase_if(keys, [](const std::string& k) { return k.starts_with("!"); });
    a.set("alternatives", Json::array(alternatives_list(pack, keys)));
    a.set("reading", Json::string("form"));
    return a;
  }
  const FormMatch& m = matches[0];
  if (m.form->key.empty()) {
    Json a = notice_answer(m.form->outcome.empty() ? "UNRECOGNIZED_FORMAT" : m.form->outcome,
                           "This documented question is not answered by the package: see the capability's guide for "
                           "what it computes.");
    a.set("reading", Json::string("form"));
    return a;
  }
  AskReading reading;
  reading.key = m.form->key;
  reading.inputs = named_inputs_clone(m.inputs);
  reading.target = m.form->target;
  if (const ProcedureSpec* p = find_procedure(pack.procedures, reading.key))
    reading.target = choose_asked_output(*p, tokens, forms);
  return build_answer(pack, reading, "form", {});
}

// Reads the best candidates as calls of their procedures, orders the readings and decides.
Json free_answer(const Pack& pack, const QuestionIndex& ix, std::span<const AskToken> tokens,
                 std::span<const TokenForms> forms, const std::vector<ScoredEntry>& candidates) {
  std::vector<AskReading> readings;
  std::vector<std::string> notes;
  if (!pack.relations.empty()) std::tie(readings, notes) = place_stated_values(ix, pack, tokens, forms, candidates);
  readings = read_candidates(pack, ix, tokens, candidates, notes, std::move(readings));
  // A complete formula reading leaves only the formula readings.
  if (!readings.empty() && !pack.relations.empty() &&
      std::any_of(readings.begin(), readings.end(),
                  [&](const AskReading& r) { return r.complete() && find_relation(pack.relations, r.key) != nullptr; }))
    retain_readings_of(readings, pack.relations);
  const char* debug = std::getenv("OL_ASK_DEBUG");
  if (debug != nullptr && std::string_view(debug) == "1")
    for (std::size_t i = 0; i < std::min(readings.size(), kTracedReadings); ++i)
      std::fprintf(stderr, "%s\n", reading_trace_line(readings[i]).c_str());
  return decide_answer(pack, ix, readings, candidates, notes);
}

}  // namespace

std::vector<AskReading> read_candidates(const Pack& pack, const QuestionIndex& ix, std::span<const AskToken> tokens,
                                        const std::vector<ScoredEntry>& candidates, const std::vector<std::string>& notes,
                                        std::vector<AskReading> readings) {
  if (candidates.empty()) return readings;
  const float floor = kCandidateShare * candidates[0].score;
  NumberForms forms;
  const std::vector<AskToken> whole = read_whole_numbers(with_count_words(without_primes(tokens, ix), ix), forms);
  Settled settled = settle_restatements(whole, forms);
  const std::vector<AskToken>& words = settled.tokens;
  QuestionMarks marks = question_marks(words, ix);
  marks.numbers = std::move(settled.numbers);
  for (std::size_t c = 0; c < std::min(candidates.size(), kCandidatesRead); ++c) {
    if (candidates[c].score < floor) break;
    const ProcedureSpec* p = find_procedure(pack.procedures, ix.entries[candidates[c].entry].key);
    if (p == nullptr) continue;
    AskReading r = choose_target(ix, pack, *p, words, marks);
    r.notes.insert(r.notes.begin(), settled.notes.begin(), settled.notes.end());
    r.score = candidates[c].score + r.bonus;
    for (const std::string& note : notes)
      if (note.starts_with("the wording")) r.doubts.push_back(note);
    readings.push_back(std::move(r));
  }
  if (readings.size() >= 2) sort_readings(readings);
  for (AskReading& r : readings) doubt_unread_contrary_words(r, words, marks.forms);
  return readings;
}

std::vector<ExpansionList> question_terms(std::span<const AskToken> core, std::span<const TokenForms> forms) {
  std::vector<std::string> taken;
  for (std::size_t k = 0; k < core.size(); ++k) {
    if (core[k].kind != AskTokenKind::Word) continue;
    const std::string& w = forms[k].index[0];
    if (is_stop_word(w) || std::find(taken.begin(), taken.end(), w) != taken.end()) continue;
    taken.push_back(w);
    if (taken.size() == kQueryWords) break;
  }
  std::vector<ExpansionList> lists;
  for (std::string& w : taken) lists.push_back(ExpansionList{WeightedTerm{std::move(w), 1.0f}});
  return lists;
}

}  // namespace ask

using namespace ask;

namespace {

Json answer(const Pack& pack, std::string_view question, bool forms) {
  if (utf8_char_count(question) > kQuestionChars)
    return notice_answer("INVALID_INPUT", "The question is longer than " + std::to_string(kQuestionChars) + " characters.");
  const std::vector<AskToken> tokens = tokenize(question);
  if (tokens.size() >= kQuestionTokens) return notice_answer("INVALID_INPUT", "The question is too long to read.");
  if (tokens.empty()) return notice_answer("UNRECOGNIZED_FORMAT", "Type a question, e.g. one of the documented examples.");
  const std::shared_ptr<const QuestionIndex> held = shared_question_index(pack);
  const QuestionIndex& ix = *held;
  const auto [start, end] = core_token_range(tokens);
  const std::span<const AskToken> core(tokens.data() + start, end - start);
  // The forms of the question's words, made once for every step that reads these tokens.
  const std::vector<TokenForms> question_forms = token_forms(tokens);

  // A documented question's form reads a number whose point may group thousands as a decimal one;
  // the free reading says the question does not tell which it is.
  if (forms && !writes_thousands_point(tokens))
    if (std::optional<Json> a = documented_answer(pack, ix, tokens, question_forms, core)) return std::move(*a);

  const std::vector<ScoredEntry> candidates =
      score_terms(ix, question_terms(core, std::span<const TokenForms>(question_forms).subspan(start, end - start)));
  if (candidates.empty())
    return notice_answer("UNRECOGNIZED_FORMAT",
                         "No capability of this model matches these words. Search the capabilities or use one of the "
                         "documented examples.");
  return free_answer(pack, ix, tokens, question_forms, candidates);
}

}  // namespace

Json answer_question(const Pack& pack, std::string_view question) { return answer(pack, question, true); }

Json answer_question_freely(const Pack& pack, std::string_view question) { return answer(pack, question, false); }
