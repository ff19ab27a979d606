// The doubts of the question reader say only what is true, checked over the whole pack: a word of
// a capability's inputs' or results' meanings, written into a question for that capability, is
// never called foreign to it, and every word a doubt quotes of the question stands in the
// question as it is written, or in index form where the doubt names a word by that form.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ask/forms.h"
#include "ask/index.h"
#include "ask/reading.h"
#include "ask/search.h"
#include "ask/tokens.h"
#include "ask/words.h"
#include "text.h"
#include "lib/model.h"
#include "question_rows.h"

namespace {

using namespace ask;

// The words of a meaning as it writes them ("losses", "no-load"), each once, with no stop word.
std::vector<std::string> meaning_words_as_written(const std::string& meaning) {
  std::vector<std::string> out;
  for (const AskToken& t : tokenize(meaning)) {
    if (t.kind != AskTokenKind::Word) continue;
    const std::string w = without_apostrophes(t.lower);
    if (is_stop_word(w) || is_stop_word(normalize_word(w))) continue;
    if (std::find(out.begin(), out.end(), t.text) == out.end()) out.push_back(t.text);
  }
  return out;
}

// Whether a doubt calls `word` (or a piece of it at "-") foreign to the capability.
bool calls_foreign(const std::string& doubt, const std::string& word) {
  static constexpr std::string_view kForeign[] = {"does not mention", "is not a word of this capability", "does not name"};
  if (std::none_of(std::begin(kForeign), std::end(kForeign), [&](std::string_view f) { return doubt.find(f) != std::string::npos; }))
    return false;
  std::vector<std::string> forms{word};
  for (std::string_view p : split_all(word, '-'))
    if (!p.empty() && p.size() < word.size()) forms.emplace_back(p);
  for (const std::string& f : forms) {
    const std::string lower = str_change_case(f, false), upper = str_change_case(f, true);
    for (const std::string& x : {f, lower, upper, normalize_word(lower)})
      if (doubt.find("'" + x + "'") != std::string::npos) return true;
  }
  return false;
}

// The words a doubt quotes of the question, and whether it quotes them as written (else in index
// form: lower case, without apostrophes, plurals folded); none for a doubt that quotes what the
// question does not write ("the result is the 'x' one, which the question does not say") or a
// text cut for the message.
struct Quoted {
  std::string word;
  bool as_written;
};
std::vector<Quoted> quoted_question_words(const std::string& doubt) {
  static const std::pair<std::regex, bool> kQuoting[] = {
      {std::regex("^the asked '(.*)' is not a word of this capability$"), false},
      {std::regex("^the question asks about '(.*)', which this capability does not mention$"), false},
      {std::regex("^the question asks about a result of '(.*)', which this capability does not name$"), false},
      {std::regex("^the question mentions '(.*)' of the optional input .*"), false},
      {std::regex("^the word '(.*)' changes the meaning in a way this reader does not read$"), false},
      {std::regex("^the asked quantity is written as the symbol '(.*)'$"), false},
      {std::regex("^'(.*)' does not say which value of .*"), true},
      {std::regex("^the word '(.*)' reads as no value of .*"), true},
      {std::regex("^the question writes '(.*)'(?: with \\S+)?, which this reader does not read$"), true},
  };
  std::vector<Quoted> out;
  std::smatch m;
  for (const auto& [r, as_written] : kQuoting)
    if (std::regex_match(doubt, m, r) && m[1].str().find("\u2026") == std::string::npos) out.push_back({m[1].str(), as_written});
  return out;
}

// Whether `word` is the index form of a word the text writes, or of a piece of one at "-"; a count
// from 1 to 10 written in digits before a word is in index form the count spelled out ("3 phase":
// "three").
bool written_in_index_form(const std::string& text, const std::string& word) {
  static constexpr std::string_view kCounts[] = {"one", "two", "three", "four", "five",
                                                 "six", "seven", "eight", "nine", "ten"};
  // A sign of arithmetic is named as written.
  if (word.size() == 1 && std::string_view("/+*|").find(word[0]) != std::string_view::npos)
    return text.find(word) != std::string::npos;
  const std::vector<AskToken> tokens = tokenize(text);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const AskToken& t = tokens[i];
    if (t.kind == AskTokenKind::Number && t.value >= 1 && t.value <= 10 && t.value == static_cast<int>(t.value)) {
      const std::string count(kCounts[static_cast<std::size_t>(t.value) - 1]);
      std::size_t j = i + 1;
      if (j < tokens.size() && tokens[j].text == "-") ++j;
      if (word == count || (j < tokens.size() && tokens[j].kind == AskTokenKind::Word &&
                            normalize_word(count + "-" + without_apostrophes(tokens[j].lower)) == word))
        return true;
    }
    if (t.kind != AskTokenKind::Word) continue;
    std::vector<std::string> forms{without_apostrophes(t.lower)};
    for (std::string_view p : split_all(t.lower, '-'))
      if (!p.empty()) forms.push_back(without_apostrophes(p));
    for (const std::string& f : forms)
      if (f == word || normalize_word(f) == word) return true;
  }
  return false;
}

// Whether `word` stands in `text` as a whole word (not inside a longer word or number), exactly.
bool written_as_word(const std::string& text, const std::string& word) {
  const auto word_char = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool alone_before = at == 0 || !word_char(static_cast<unsigned char>(text[at - 1])) || !word_char(static_cast<unsigned char>(word.front()));
    const std::size_t end = at + word.size();
    const bool alone_after = end == text.size() || !word_char(static_cast<unsigned char>(text[end])) || !word_char(static_cast<unsigned char>(word.back()));
    if (alone_before && alone_after) return true;
  }
  return false;
}

// The readings of a question as the answer step reads the best-scored capabilities.
std::vector<AskReading> readings_of(const Pack& pack, const QuestionIndex& ix, const std::string& q) {
  const std::vector<AskToken> tokens = tokenize(q);
  const std::vector<TokenForms> forms = token_forms(tokens);
  const auto [start, end] = core_token_range(tokens);
  const std::vector<ScoredEntry> candidates =
      score_terms(ix, question_terms(std::span<const AskToken>(tokens.data() + start, end - start),
                                     std::span<const TokenForms>(forms).subspan(start, end - start)));
  if (candidates.empty()) return {};
  return read_candidates(pack, ix, tokens, candidates, {});
}

TEST(FreeQuestions, DoubtsSayOnlyWhatIsTrue) {
  const Pack& pack = model_data().pack;
  const std::shared_ptr<const QuestionIndex> held = shared_question_index(pack);
  const QuestionIndex& ix = *held;
  std::vector<std::string> questions;  // read whole below

  // Each word of a capability's meanings, written as the asked quantity, in capitals, and as the
  // qualifier of the asked quantity, in front of its documented question.
  std::size_t capabilities = 0, words = 0, readings_checked = 0;
  for (const ProcedureSpec& p : pack.procedures) {
    ++capabilities;
    const std::string base = p.questions.empty() ? p.name : p.questions[0];
    std::vector<std::string> written;
    for (const InputSpec& in : p.inputs)
      for (std::string& w : meaning_words_as_written(in.meaning))
        if (std::find(written.begin(), written.end(), w) == written.end()) written.push_back(std::move(w));
    for (const OutputSpec& o : p.outputs)
      for (std::string& w : meaning_words_as_written(o.meaning))
        if (std::find(written.begin(), written.end(), w) == written.end()) written.push_back(std::move(w));
    for (const std::string& w : written) {
      ++words;
      const std::string forms[] = {"What is the " + w + " of " + base, "What is the " + str_change_case(w, true) + " of " + base,
                                   "What is the result for the " + w + " of " + base};
      for (const std::string& q : forms) {
        const std::vector<AskToken> tokens = tokenize(q);
        const CapabilityReading r = choose_target(ix, pack, p, tokens);
        ++readings_checked;
        for (const std::string& d : r.doubts) EXPECT_FALSE(calls_foreign(d, w)) << p.key << ": " << q << "\n  " << d;
      }
      if (words % 7 == 0) questions.push_back("What is the " + w + " of " + base);
    }
    questions.insert(questions.end(), p.questions.begin(), p.questions.end());
  }
  for (const Json& row : question_rows::field(question_rows::free_questions(), "rows").items())
    questions.push_back(question_rows::field(row, "q").text());
  // Questions of the doubts the reader once raised untrue, and of the readings they hold.
  static constexpr const char* kOwn[] = {
      "How much does the cell temperature rise above 25 degC air at 1000 W/m^2 poa with 45 degC noct?",
      "How much real power does a 500 kVA transformer with 11 kV on the high-voltage side and 415 V on the low-voltage "
      "side, vk 5%, vkr 1%, P0 1 kW, i0 0.5%, P 300 kW and Q 150 kvar lose?",
      "For a 100 kVA transformer with a No-Load loss of 500 W and a Full-Load copper loss of 2000 W at pf 1, what is the "
      "load for maximum efficiency?",
      "What is the isothermal work in kWh per Kilogram to compress hydrogen with p1 1 bar, p2 700 bar at 300 K?",
      "A Y-connected 11 kV load takes 200 A at pf 0.9. What is its real power?",
      "air mass at zenith 60 by the Gueymard model",
      "cell temperature by the Sandia SAPM model at 1000 W/m^2 poa, 10 degC air, wind speed 1 m/s for close-mount "
      "glass/polymer modules",
      "Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagg, R 1 ohm X 2 ohm. What is the sending end voltage?",
      "induction motor torque at 400 V 50 Hz, 4 poles, R1 = 0.5 \u03a9, X1 = 1.2 \u03a9, R2' = 0.25 \u03a9, X2' = 0.9 "
      "\u03a9, Xm 30 ohm, slip 4%, star connected",
      "What is the Total Real Loss of a transformer that Doesn't carry its load?",
  };
  questions.insert(questions.end(), std::begin(kOwn), std::end(kOwn));

  std::size_t readings = 0, quotes = 0;
  for (const std::string& q : questions)
    for (const AskReading& r : readings_of(pack, ix, q)) {
      ++readings;
      for (const std::string& d : r.doubts)
        for (const Quoted& w : quoted_question_words(d)) {
          ++quotes;
          EXPECT_TRUE(w.as_written ? written_as_word(q, w.word) : written_in_index_form(q, w.word))
              << q << "\n  " << r.key << ": " << d;
        }
    }
  std::printf("meaning words of %zu capabilities: %zu words in %zu readings, none called foreign\n", capabilities, words,
              readings_checked);
  std::printf("doubts quoting the question: %zu quotes in %zu readings of %zu questions\n", quotes, readings, questions.size());
  // At least about half of what is checked today: a change that left either check with none or few
  // cases to look at fails here.
  EXPECT_GE(readings_checked, 2500u);
  EXPECT_GE(readings, 900u);
  EXPECT_GE(quotes, 1000u);
}

}  // namespace
