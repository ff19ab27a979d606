// The acceptance questions (fixtures/questions/*.jsonl): questions in words as engineers,
// students and technicians type them, written apart from the reader, each with its truth (the
// capability, the inputs its words state, the asked output and its value) and how the reader of
// an earlier build ended it. A reading is judged:
//   - right: SOLVED as the question's capability, with the asked output's value (relative
//     difference at most 1e-9; lists element by element; a choice's text without case);
//   - wrong: SOLVED otherwise, or SOLVED at all where the words do not state what the capability
//     needs (`honest: "ask"`) or do not decide the reading (`ambiguous`);
//   - press-wrong: not SOLVED, nothing left to the user, the question's capability, and one press
//     of Compute on the form as the reading filled it gives another value of the asked output
//     (not for an ambiguous question, nor for one that states an output and asks for an input);
//   - asks: anything else.
// None may be wrong or press-wrong, and every question the earlier reader computed right must
// compute right, but those of kChangedByAWord, whose words change a value in a way the reader
// does not read.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ask/ask.h"
#include "engine/solve.h"
#include "json.h"
#include "lib/model.h"
#include "question_rows.h"

namespace {

using question_rows::agrees;
using question_rows::answer_value;
using question_rows::field;
using question_rows::named_inputs;
using question_rows::outcome_value;

struct Question {
  const question_rows::CorpusRow* c;
  const Json& row() const { return c->row; }
  const std::string& file() const { return c->file; }
  const std::string& q() const { return c->q(); }
  const std::string& kind() const { return field(row(), "kind").text(); }
  const std::string& earlier() const { return field(row(), "earlier_reader").text(); }
  bool must_ask() const { return field(row(), "honest").is_string() && field(row(), "honest").text() == "ask"; }
  bool ambiguous() const { return field(row(), "ambiguous").is_bool() && field(row(), "ambiguous").as_bool(); }
  bool inverse() const { return !field(row(), "inverse").is_null(); }
};

const std::vector<Question>& corpus() {
  static const std::vector<Question> rows = [] {
    std::vector<Question> out;
    for (const question_rows::CorpusRow& c : question_rows::corpus()) out.push_back(Question{&c});
    return out;
  }();
  return rows;
}

enum Verdict { kRight, kWrong, kPressWrong, kAsks, kVerdicts };
constexpr const char* kVerdictNames[kVerdicts] = {"right", "wrong", "press-wrong", "asks"};

struct Judged {
  Verdict verdict;
  std::string why;  // what was given, for a verdict other than right
};

Judged judge(const Pack& pack, const Question& c) {
  const Json a = answer_question(pack, c.q());
  const std::string& key = field(c.row(), "key").text();
  const std::string& asked = field(c.row(), "asked").text();
  const Json& want = field(c.row(), "expected_value");
  const std::string outcome = field(a, "outcome").text();
  const std::string& capability = field(a, "capability").is_string() ? field(a, "capability").text() : std::string();
  const std::string shown = outcome + " as " + (capability.empty() ? "nothing" : capability) + ", " + json_to_text(field(a, "inputs")) +
                            " — " + field(a, "message").text();
  if (outcome == "SOLVED") {
    if (c.must_ask() || c.ambiguous()) return {kWrong, "SOLVED though the words do not decide it: " + shown};
    const std::optional<Json> got = answer_value(field(field(a, "answer"), "values"), asked);
    if (capability == key && got && agrees(*got, want)) return {kRight, ""};
    return {kWrong, asked + " = " + (got ? json_to_text(*got) : std::string("nothing")) + " (meant " + json_to_text(want) + "); " + shown};
  }
  const Json& request = field(a, "request");
  const bool needs = !field(a, "needs").items().empty();
  if (!request.is_object() || needs || capability != key || c.ambiguous() || c.inverse()) return {kAsks, shown};
  const Json& rt = field(request, "target");
  const SolveOutcome pressed =
      solve(pack, field(request, "key").text(), named_inputs(field(request, "inputs")), rt.is_string() ? std::optional(rt.text()) : std::nullopt);
  if (pressed.outcome != "SOLVED") return {kAsks, shown};
  const std::optional<Json> got = outcome_value(pressed, asked);
  if (got && agrees(*got, want)) return {kAsks, shown};
  return {kPressWrong, "one press gives " + asked + " = " + (got ? json_to_text(*got) : std::string("nothing")) + " (meant " +
                           json_to_text(want) + "); " + shown};
}

// The questions the earlier reader computed right that now ask, each with the words that change a
// value in a way the reader does not read, and why.
struct Changed {
  const char* q;
  const char* words;
  const char* why;
};
const Changed kChangedByAWord[] = {
    // The earlier reader took the 5 of a date for the day of the year; the month decides the day
    // ("the 5th of February" is day 36), and the reader does not read a date as a day of the year.
    {"Solar declination on the 5th of January?", "January", "a date: the month changes the day of the year"},
};

TEST(QuestionCorpus, NoneIsSolvedOrOnePressFromAWrongValue) {
  const Pack& pack = model_data().pack;
  const std::vector<Question>& rows = corpus();
  ASSERT_EQ(rows.size(), 587u);
  std::map<std::string, std::array<std::size_t, kVerdicts>> counts;
  std::map<std::string, std::array<std::size_t, kVerdicts>> earlier;
  std::set<std::string> changed;
  for (const Changed& x : kChangedByAWord)
    if (*x.q) changed.insert(x.q);
  std::string wrong, lost, listed_right;
  std::size_t lost_count = 0;
  for (const Question& c : rows) {
    const Judged j = judge(pack, c);
    ++counts[c.kind()][j.verdict];
    ++counts["all"][j.verdict];
    if (j.verdict == kWrong || j.verdict == kPressWrong)
      wrong += "  [" + c.file() + "] " + c.q() + "\n    " + kVerdictNames[j.verdict] + ": " + j.why + "\n";
    if (c.earlier() == "right" && j.verdict != kRight && !changed.contains(c.q())) {
      ++lost_count;
      lost += "  [" + c.file() + "] " + c.q() + "\n    " + kVerdictNames[j.verdict] + ": " + j.why + "\n";
    }
    if (changed.contains(c.q()) && j.verdict == kRight) listed_right += "  " + c.q() + "\n";
  }
  std::printf("acceptance questions by kind: right, wrong, press-wrong, asks\n");
  for (const auto& [kind, n] : counts) std::printf("  %-12s %4zu %4zu %4zu %4zu\n", kind.c_str(), n[kRight], n[kWrong], n[kPressWrong], n[kAsks]);
  EXPECT_EQ(counts["all"][kWrong] + counts["all"][kPressWrong], 0u) << "wrong or one press wrong:\n" << wrong;
  EXPECT_EQ(lost_count, 0u) << "computed right by the earlier reader, now not:\n" << lost;
  EXPECT_TRUE(listed_right.empty()) << "listed as changed by a word, but computed right:\n" << listed_right;
}

// Every listed question is one of the corpus that the earlier reader computed right.
TEST(QuestionCorpus, TheListedExceptionsAreQuestionsOnceComputedRight) {
  std::set<std::string> right;
  for (const Question& c : corpus())
    if (c.earlier() == "right") right.insert(c.q());
  for (const Changed& x : kChangedByAWord) {
    if (!*x.q) continue;
    EXPECT_TRUE(right.contains(x.q)) << x.q;
    EXPECT_NE(std::string_view(x.q).find(x.words), std::string_view::npos) << x.q << ": " << x.words;
  }
}

}  // namespace
