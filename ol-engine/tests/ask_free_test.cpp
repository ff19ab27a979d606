// The free reading of questions against fixtures/ask_free.json (a CPython transcription,
// gen_ask_free.py): every reading of every candidate, the trace lines and the answers over the
// built-in pack and fixtures/ask_free_pack.json; the asked output; assignments by score; the
// decision among readings; and tables of the word and phrase rules.
#include <cstdlib>
#include <functional>
#include <optional>

#include "ask/agree.h"
#include "ask/answer.h"
#include "ask/ask.h"
#include "ask/forms.h"
#include "ask/reading.h"
#include "ask/search.h"
#include "ask/words.h"
#include "ask_fixture.h"
#include "text.h"

using namespace ask;
using askfix::at;
using askfix::get;

namespace {

// Takes questions in free wording through tokenizing, scoring, reading and deciding, and compares
// the readings, trace lines and answers with expected JSON. Choosing the asked output, assigning
// by score and deciding among readings are also fed directly, so a failure there can be told from
// one in an earlier stage. Scores are compared as exact floats, which makes the order of
// arithmetic in the engine matter. One test changes an environment variable and must restore it;
// another builds very long questions to test the bounds on messages. The word rules are checked on
// small literal cases.
const Json& fixture() {
  static const Json j = askfix::read_json("fixtures/ask_free.json");
  return j;
}

const Pack& test_pack() {
  static const Pack& p = askfix::fixture_pack("ask_free_pack.json");
  return p;
}

std::vector<std::string> strings(const Json& a) {
  std::vector<std::string> out;
  for (const Json& s : a.items()) out.push_back(s.text());
  return out;
}

// Fixture scores are doubles in hexadecimal and the engine's are floats. Narrowing first is what
// makes exact comparison possible.
float hex_f32(const Json& v) { return static_cast<float>(askfix::hex_f64(v)); }

// Compares one reading field by field, with inputs and notes in order. The ASSERT_ on the input
// count leaves just this helper, so the calling test goes on to the next reading.
void expect_reading(const AskReading& got, const Json& want, const std::string& what) {
  EXPECT_EQ(got.key, get(want, "key").text()) << what;
  const auto& inputs = get(want, "inputs").items();
  ASSERT_EQ(got.inputs.size(), inputs.size()) << what << " " << got.key;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(got.inputs[i].name, at(inputs[i], 0).text()) << what;
    EXPECT_EQ(input_value_to_json(got.inputs[i].value), at(inputs[i], 1))
        << what << " " << got.inputs[i].name << ": " << json_to_text(input_value_to_json(got.inputs[i].value));
  }
  EXPECT_EQ(got.needs, strings(get(want, "needs"))) << what << " " << got.key;
  EXPECT_EQ(got.doubts, strings(get(want, "doubts"))) << what << " " << got.key;
  EXPECT_EQ(got.notes, strings(get(want, "notes"))) << what << " " << got.key;
  EXPECT_EQ(got.target.value_or("(none)"), get(want, "target").is_null() ? "(none)" : get(want, "target").text()) << what;
  EXPECT_EQ(got.unread, static_cast<std::size_t>(*get(want, "unread").as_i64())) << what << " " << got.key;
  // The bonus is checked apart from the score, so that a failure shows whether the bonus itself
  // went wrong.
  EXPECT_EQ(got.bonus, hex_f32(get(want, "bonus"))) << what << " " << got.key;
  EXPECT_EQ(got.score, hex_f32(get(want, "score"))) << what << " " << got.key;
}

TEST(AskFree, ReadingsTracesAndAnswers) {
  for (const char* name : {"builtin", "test"}) {
    const Pack& pack = std::string(name) == "builtin" ? askfix::builtin_pack() : test_pack();
    const std::shared_ptr<const QuestionIndex> ix = shared_question_index(pack);
    for (const Json& row : get(fixture(), name).items()) {
      const std::string& q = get(row, "q").text();
      const std::string what = std::string(name) + " '" + q.substr(0, 70) + "'";
      askfix::expect_answer(answer_question(pack, q), get(row, "answer"), what);
      if (get(row, "readings").is_null()) continue;
      const std::vector<AskToken> tokens = tokenize(q);
      const std::vector<TokenForms> forms = token_forms(tokens);
      const auto [s, e] = core_token_range(tokens);
      const std::vector<ScoredEntry> cands =
          score_terms(*ix, question_terms(std::span<const AskToken>(tokens.data() + s, e - s),
                                          std::span<const TokenForms>(forms).subspan(s, e - s)));
      // Every candidate's reading is wanted here, before any decision, in the order in which the
      // candidates were scored.
      const std::vector<AskReading> readings = read_candidates(pack, *ix, tokens, cands, {});
      const auto& want = get(row, "readings").items();
      ASSERT_EQ(readings.size(), want.size()) << what;
      for (std::size_t i = 0; i < want.size(); ++i) expect_reading(readings[i], want[i], what);
      const auto& trace = get(row, "trace").items();
      // The trace may list fewer lines than there are readings; its lines belong to the first
      // readings, by position.
      for (std::size_t i = 0; i < trace.size(); ++i) EXPECT_EQ(reading_trace_line(readings[i]), trace[i].text()) << what;
    }
  }
}

// Each row holds a question and pairs of a procedure key with the expected output, null when none
// should be chosen. One question can thus be put to several procedures.
TEST(AskFree, AskedOutputs) {
  const Pack& pack = askfix::builtin_pack();
  for (const Json& row : get(fixture(), "asked").items()) {
    const std::vector<AskToken> tokens = tokenize(at(row, 0).text());
    const std::vector<TokenForms> forms = token_forms(tokens);
    for (const Json& p : at(row, 1).items()) {
      const ProcedureSpec* proc = find_procedure(pack.procedures, at(p, 0).text());
      ASSERT_NE(proc, nullptr);
      const std::optional<std::string> got = choose_asked_output(*proc, tokens, forms);
      EXPECT_EQ(got.value_or("(none)"), at(p, 1).is_null() ? "(none)" : at(p, 1).text()) << at(row, 0).text() << " " << proc->key;
    }
  }
}

TEST(AskFree, AssignmentsByScore) {
  for (const Json& row : get(fixture(), "assignments").items()) {
    std::vector<std::vector<float>> m;
    for (const Json& r : get(row, "matrix").items()) {
      m.emplace_back();
      // Null cells in the fixture's matrix become NaN, since JSON cannot write one.
      for (const Json& x : r.items()) m.back().push_back(x.is_null() ? std::nanf("") : static_cast<float>(*x.as_f64()));
    }
    const ScoreAssignment a = assign_by_score(m, m.size(), static_cast<float>(*get(row, "ratio").as_f64()));
    // Builds the result in the fixture's compact spelling: the pairs, then the free rows, then the
    // free columns. One pair of row 0 and column 1, with row 1 and column 0 left over, reads
    // [[[0,1]],[1],[0]].
    std::string got = "[[";
    for (std::size_t i = 0; i < a.pairs.size(); ++i)
      got += (i ? ",[" : "[") + std::to_string(a.pairs[i].first) + "," + std::to_string(a.pairs[i].second) + "]";
    auto list = [](const std::vector<std::size_t>& v) {
      std::string s = "[";
      for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
      return s + "]";
    };
    got += "]," + list(a.free_rows) + "," + list(a.free_columns) + "]";
    EXPECT_EQ(got, json_to_text(get(row, "result"))) << json_to_text(get(row, "matrix"));
  }
}

// The readings are made by hand from the fixture, so what is tested is the choice among them and
// not how they were read.
TEST(AskFree, DecisionsAmongReadings) {
  const Pack& pack = test_pack();
  const std::shared_ptr<const QuestionIndex> ix = shared_question_index(pack);
  std::vector<ScoredEntry> cands;
  // All entries of the index are candidates with the same score of 1, so no candidate is favoured
  // by its place in a search.
  for (std::uint32_t k = 0; k < ix->entries.size(); ++k) cands.push_back(ScoredEntry{k, 1.0f});
  for (const Json& row : get(fixture(), "decisions").items()) {
    std::vector<AskReading> readings;
    for (const Json& r : get(row, "readings").items()) {
      AskReading rd;
      rd.key = get(r, "key").text();
      for (const Json& in : get(r, "inputs").items()) rd.inputs.push_back(NamedInput{at(in, 0).text(), json_to_input(at(in, 1))});
      rd.needs = strings(get(r, "needs"));
      if (!get(r, "target").is_null()) rd.target = get(r, "target").text();
      rd.score = hex_f32(get(r, "score"));
      readings.push_back(std::move(rd));
    }
    askfix::expect_answer(decide_answer(pack, *ix, readings, cands, {}), get(row, "answer"), get(row, "what").text());
  }
}

TEST(AskFree, DebugTraceOnlyForOne) {
  const Pack& pack = askfix::builtin_pack();
  const char* q = "What is the power?";
  // Sets or clears the variable, answers one question and counts the newlines written to standard
  // error. The variable is cleared again before returning, so a setting cannot leak into a later
  // test.
  auto lines = [&](const char* value) {
    if (value == nullptr) {
      unsetenv("OL_ASK_DEBUG");
    } else {
      setenv("OL_ASK_DEBUG", value, 1);
    }
    testing::internal::CaptureStderr();
    answer_question(pack, q);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("OL_ASK_DEBUG");
    return static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n'));
  };
  const std::size_t traced = lines("1");
  EXPECT_GT(traced, 0u);
  EXPECT_LE(traced, 8u);
  // The trace needs exactly the text "1"; other spellings of yes or one leave it off.
  EXPECT_EQ(lines("true"), 0u);
  EXPECT_EQ(lines("01"), 0u);
  EXPECT_EQ(lines(nullptr), 0u);
  // A documented question is answered from its form: no trace.
  setenv("OL_ASK_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  answer_question(pack, get(pack.forms[0], "q").text());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  unsetenv("OL_ASK_DEBUG");
}

// The notes of a message's parenthesis: those of "This looks like …, but the question could not be
// read completely (…). Check …" and of "Name (…)."; none for another message.
std::optional<std::string> message_notes(const std::string& m, const std::string& name) {
  const std::string open = "This looks like " + name + ", but the question could not be read completely (",
                    close = "). Check the inputs and solve it from the form.";
  // The notes are what remains once the opening and closing words are cut away, so both ends must
  // match exactly.
  if (m.starts_with(open) && m.ends_with(close)) return m.substr(open.size(), m.size() - open.size() - close.size());
  // The 4 counts the space and parenthesis before the notes and the parenthesis and full stop
  // after them. For "Widget (a; b)." that is 14 - 6 - 4 = 4 characters, starting at 8: "a; b".
  if (m.starts_with(name + " (") && m.ends_with(").")) return m.substr(name.size() + 2, m.size() - name.size() - 4);
  return std::nullopt;
}

// Long questions made of a question and a part written again and again up to the limits of a
// question (values joined by "or", corrections, words no table holds, lists, dates, negations,
// words long enough to be cut where quoted): every reading's message says each of its notes once,
// counts those it leaves out, and stays within its bound however long the question.
TEST(AskFree, EveryMessageSaysEachNoteOnceWithinItsBound) {
  const Pack& pack = askfix::builtin_pack();
  const std::shared_ptr<const QuestionIndex> ix = shared_question_index(pack);
  const std::string bases[] = {
      "real power of a three-phase star load at 400 V, 10 A and pf 0.8",
      "VL = 1 V",
      "peukert run time at 5 A for test currents and times of [1, 10] and [100, 10]",
      "sun position at latitude 40, longitude -3.7, utc offset 1, clock 14.5",
      "cell temperature by the Sandia SAPM model at 1000 W/m^2 poa, 10 degC air, wind speed 1 m/s",
  };
  // The counter k makes most repetitions differ, so new notes keep coming, while the parts built
  // on k % 7 come round again and give the reader repeated values. k % 28 + 1 stays between 1 and
  // 28, a day that every month has.
  const std::function<std::string(int)> parts[] = {
      [](int k) { return " or " + std::to_string(k % 7 + 1) + " V"; },
      [](int k) { return ", sorry, " + std::to_string(400 + k) + " V"; },
      [](int k) { return " zorb" + std::to_string(k) + " the"; },
      [](int k) { return ", zorb" + std::to_string(k) + " " + std::to_string(k % 7 + 1) + " V"; },
      [](int k) { return " and [" + std::to_string(k) + ", " + std::to_string(k + 1) + "]"; },
      [](int k) { return ", not " + std::to_string(k) + " A but " + std::to_string(k + 1) + " A"; },
      [](int k) { return " on " + std::to_string(k % 28 + 1) + ".06.2024"; },
      [](int k) { return " " + std::string(static_cast<std::size_t>(150 + k % 70), 'q') + std::to_string(k) + " and"; },
      [](int k) { return " or open-rack or close-mount glass/glass, R" + std::to_string(k) + " = 1 ohm"; },
  };
  std::size_t messages = 0, counted = 0;
  for (const std::string& base : bases)
    for (const auto& part : parts)
      for (int times : {1, 4, 16, 1000}) {
        // The question grows while it is one the reader reads (at most 2000 characters, 399 tokens).
        std::string q = base;
        // The part is added only if the longer question still fits, so a count of 1000 in effect
        // means "until the question is full". Five bases, nine parts and four counts give 180
        // questions.
        for (int k = 0; k < times; ++k) {
          const std::string longer = q + part(k);
          if (utf8_char_count(longer) > 2000 || tokenize(longer).size() >= 400) break;
          q = longer;
        }
        const std::vector<AskToken> tokens = tokenize(q);
        const std::vector<TokenForms> forms = token_forms(tokens);
        const auto [s, e] = core_token_range(tokens);
        const std::vector<ScoredEntry> cands =
            score_terms(*ix, question_terms(std::span<const AskToken>(tokens.data() + s, e - s),
                                          std::span<const TokenForms>(forms).subspan(s, e - s)));
        std::vector<Json> answers;
        // A message is built for each reading, not just for the one the decision would pick, so
        // the bound is also checked on readings a user would not see for this question.
        for (const AskReading& r : read_candidates(pack, *ix, tokens, cands, {}))
          answers.push_back(build_answer(pack, r, "reader", {}));
        answers.push_back(answer_question(pack, q));
        for (const Json& a : answers) {
          const Json* name = a.find("name");
          // An answer without a capability has no name, and its message has no parenthesis of
          // notes to check.
          if (name == nullptr) continue;
          const std::string& m = get(a, "message").text();
          const std::optional<std::string> notes = message_notes(m, name->text());
          if (!notes) continue;
          ++messages;
          // The notes said, then how many are left, and no note said twice.
          std::vector<std::string> said;
          for (std::string_view x : split_all(*notes, ';')) said.emplace_back(x.starts_with(' ') ? x.substr(1) : x);
          // The closing "and N more" is a count and not a note. It is taken off so that the
          // comparison below sees notes alone.
          if (!said.empty() && said.back().starts_with("and ") && said.back().ends_with(" more")) {
            said.pop_back();
            ++counted;
          }
          for (std::size_t i = 0; i < said.size(); ++i)
            for (std::size_t j = i + 1; j < said.size(); ++j) EXPECT_NE(said[i], said[j]) << q << "\n" << m;
          // The extra 40 leaves room for what may follow the limited text: a cut mark such as "…
          // (1500 characters)" takes 19 characters and "; and 1 more" takes 12.
          EXPECT_LE(utf8_char_count(*notes), kSaidNotesChars + 40) << q << "\n" << m;
          // The fixed words of the longer message come to 112 characters. With the 40 allowed
          // above that makes 152, within the 160 granted here besides the name.
          EXPECT_LE(utf8_char_count(m), utf8_char_count(name->text()) + kSaidNotesChars + 160) << q << "\n" << m;
        }
      }
  // These counts guard the test itself: if the messages were reworded so that message_notes no
  // longer knew them, the loops would check nothing and still pass.
  EXPECT_GT(messages, 1000u);
  EXPECT_GT(counted, 100u);  // the long questions have more notes than a message says
}

// The notes of a message: each text once, in order, within their characters; the rest counted.
TEST(AskFree, SaidNotes) {
  EXPECT_EQ(said_notes({"a", "b", "a", "c", "b"}), "a; b; c");
  EXPECT_EQ(said_notes({}), "");
  const std::string n300(300, 'x'), m300(300, 'y'), o300(300, 'z');
  EXPECT_EQ(said_notes({n300, m300}), n300 + "; and 1 more");  // 300 + 2 + 300 > 600
  // 300 + 2 + 298 is exactly 600, so the separator counts and a text that just fills the limit is
  // still said.
  EXPECT_EQ(said_notes({n300, std::string(298, 'y'), o300}), n300 + "; " + std::string(298, 'y') + "; and 1 more");
  const std::string long_note(1500, 'w');
  // A first note that is too long by itself is cut to 600 characters and given with its full
  // length, rather than left out. The note after it is just counted.
  EXPECT_EQ(said_notes({long_note, "b"}), std::string(600, 'w') + "\u2026 (1500 characters); and 1 more");
}

TEST(AskWords, PiecesSetsAndPhrases) {
  // Hyphens split words, an apostrophe is dropped without splitting ("rotors"), and numbers give
  // no piece.
  EXPECT_EQ(collect_word_pieces(tokenize("far-wake speed rotor's 3-4")),
            (std::vector<std::string>{"far", "wake", "speed", "rotors"}));
  InputSpec in;
  in.symbol = "v__disc";
  in.meaning = "speed at the disc";
  // The symbol's pieces and the symbol itself, as a question may write it.
  EXPECT_EQ(input_word_set(in), (WordSet{"speed", "disc", "v", "v__disc"}));
  in.meaning = "receiving-end line-to-line voltage";
  // A hyphenated word of the meaning is kept whole and also in pieces, though the small word "to"
  // inside it is not. The symbol's pieces stay in the set whatever the meaning says.
  EXPECT_EQ(input_word_set(in), (WordSet{"receiving-end", "receiving", "end", "line-to-line", "line", "voltage", "v",
                                         "disc", "v__disc"}));
  // Two separators in a row give an empty piece between them, which callers have to expect.
  EXPECT_EQ(split_normalized_words("a__b", '_'), (std::vector<std::string>{"a", "", "b"}));
  // A hyphenated word gives its pieces, as a question's words are cut ("Hay-Davies": hay, davies).
  EXPECT_EQ(significant_word_set("ρω speed far-wake reading value"), (WordSet{"speed", "far", "wake"}));
  // The words before "speed" are passed over: "ab" is too short to count and "reading" is too
  // general.
  EXPECT_EQ(next_significant_word({"ab", "reading", "speed"}, WordSet{}), "speed");
  EXPECT_EQ(shared_word_count(WordSet{"a"}, WordSet{"b"}), 0u);
  const std::vector<AskToken> t = tokenize("the total output power of the load");
  const QuantityPhrase p = quantity_phrase_words(t, 0, t.size());
  // "the" and "total" are left out, and "of" ends the phrase and starts its qualifier.
  EXPECT_EQ(p.words, (std::vector<std::string>{"output", "power"}));
  EXPECT_EQ(p.qualifier, (std::vector<std::string>{"load"}));
  // Nine words stand before "of" and eight are kept, the most a phrase holds. The end of 100 lies
  // far past the last token and is accepted.
  EXPECT_EQ(quantity_phrase_words(tokenize("a b c d e f g h i of j"), 0, 100).words.size(), 8u);
  EXPECT_EQ(quantity_phrase_words(tokenize("3 % ' power 5"), 0, 100).words, (std::vector<std::string>{"power"}));
  // With no word collected yet, "of" cannot introduce a qualifier and is taken as a word of the
  // phrase.
  EXPECT_EQ(quantity_phrase_words(tokenize("the of power"), 0, 100).words, (std::vector<std::string>{"of", "power"}));
  EXPECT_EQ(asked_phrase_words(tokenize("A 3 kg object moves at 4 m/s. What is its kinetic energy?")),
            (std::vector<std::string>{"kinetic", "energy"}));
  // The later request wins: "Find" replaces what "What is x?" asked for, and the semicolon ends
  // the phrase.
  EXPECT_EQ(asked_phrase_words(tokenize("What is x? Find the power angle; then go")),
            (std::vector<std::string>{"power", "angle"}));
  EXPECT_TRUE(asked_phrase_words(tokenize("Verify the power")).empty());
  // With no asking word at all, the phrase that opens the question is taken, here up to "of".
  EXPECT_EQ(asked_phrase_words(tokenize("Power angle of a machine")), (std::vector<std::string>{"power", "angle"}));
  // Contractions ask as their verbs; "state of charge" is a quantity, "state the" asks.
  for (const auto& [q, want] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"what's the power of a 3 phase load", {"power"}},
           {"whats the slip at 960 rpm", {"slip"}},
           {"what're the line losses", {"line", "losses"}},
           {"how's the day length", {"day", "length"}},
           {"What is the state of charge?", {"state"}},
           {"final state of charge after 2 h", {"final", "state"}},
           {"State the slip.", {"slip"}}})
    EXPECT_EQ(asked_phrase_words(tokenize(q)), want) << q;
  const QuantityPhrase asked = asked_phrase(tokenize("what is the power in the wind at 10 m/s"));
  // Positions are token indexes in the question: what 0, is 1, the 2, power 3, in 4, the 5, wind
  // 6.
  EXPECT_EQ(asked.positions, (std::vector<std::size_t>{3}));
  EXPECT_EQ(asked.preposition, "in");
  EXPECT_EQ(asked.qualifier, (std::vector<std::string>{"wind"}));
  EXPECT_EQ(asked.qualifier_positions, (std::vector<std::size_t>{6}));
  std::vector<OutputSpec> outs(3);
  outs[0].symbol = "T", outs[0].meaning = "thrust on the rotor";
  outs[1].symbol = "v_rotor", outs[1].meaning = "";
  outs[2].symbol = "P", outs[2].meaning = "rotor";
  // The head word is the one the phrase is about, not just any word in it. "thrust on the rotor"
  // has the head thrust, so a search for rotor skips it. The second output has no meaning text and
  // is found through its symbol.
  EXPECT_EQ(find_output_by_head_word(outs, "rotor"), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(find_output_by_head_word(outs, "thrust"), (std::vector<std::size_t>{0}));
}

TEST(AskWords, ContextWordsAndScores) {
  const std::vector<AskToken> t = tokenize("rated 5, the wind speed of 10 m/s and air density");
  // Before 10: "of" (a stop word, counted), "speed", "wind", then "the" and the comma stop.
  const std::vector<ContextWord> c = context_words_around(t, token_forms(t), 7, 3);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].word, "speed");
  EXPECT_EQ(c[0].weight, 1.0f);
  EXPECT_EQ(c[1].word, "wind");
  EXPECT_EQ(c[1].weight, 0.8f);
  const std::vector<AskToken> m = tokenize("10 m");
  EXPECT_TRUE(context_words_around(m, token_forms(m), 0, 1).empty());
  // A marked token ends the walk ("V", the unit of 460) or gives no word ("line").
  const std::vector<AskToken> u = tokenize("at 460 V line 60 Hz supply");
  const std::vector<TokenForms> uf = token_forms(u);
  std::vector<bool> stops(u.size(), false), silent(u.size(), false);
  stops[2] = true;
  silent[6] = true;
  // Around the 60 (token 4, with Hz as its one unit token) the walk to the left gives "line" and
  // ends at V, while "supply" on the right is marked silent.
  const std::vector<ContextWord> around = context_words_around(u, uf, 4, 1, &stops, &silent);
  ASSERT_EQ(around.size(), 1u);
  EXPECT_EQ(around[0].word, "line");
  // With the stop marks passed in place of the silent ones, "supply" speaks again and two words
  // are found.
  EXPECT_TRUE(context_words_around(u, uf, 4, 1, &stops, &stops).size() == 2u);
  const std::vector<AskToken> a = tokenize("speed and 10");
  EXPECT_TRUE(context_words_around(a, token_forms(a), 2, 0).empty());
  const std::vector<ContextWord> twice{{"speed", 1.0f}, {"speed", 1.5f}, {"wind", 0.5f}};
  TextMapOf<float> weights{{"wind", 0.25f}, {"gust", std::nanf("")}};
  // A repeated word counts once, by its first weight: speed adds 1.0 and its later 1.5 is ignored.
  // Speed is missing from the weights and gets a factor of 1, while wind, listed at 0.25, gets 0.5
  // on its context weight of 0.5. The NaN for gust does no harm because that word is not in the
  // context.
  EXPECT_EQ(context_score(twice, WordSet{"speed", "wind"}, weights), 1.0f + 0.5f * 0.5f);
  EXPECT_EQ(context_score(twice, WordSet{}, weights), 0.0f);
}

}  // namespace
