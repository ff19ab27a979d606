// Formula readings against fixtures/ask_formula.json (a CPython transcription, gen_ask_formula.py)
// over fixtures/ask_formula_pack.json: the question facts, every reading, the notes and the answer;
// and the kinetic-energy question read and solved.
#include "ask/agree.h"
#include "ask/ask.h"
#include "ask/formula.h"
#include "ask/forms.h"
#include "ask/search.h"
#include "ask_fixture.h"

using namespace ask;
using askfix::at;
using askfix::get;

namespace {

// Follows each fixture question through formula reading and compares the result of each stage: the
// facts found in its tokens, the stated values placed into formulas, the list of readings, and the
// final answer. The stages feed one another, so the first failure reported for a question is
// usually the one to look at. One pack and its shared index serve the whole run. A second test
// follows one worked question to its number.
const Pack& formula_pack() {
  static const Pack& p = askfix::fixture_pack("ask_formula_pack.json");
  return p;
}

std::vector<std::string> strings(const Json& a) {
  std::vector<std::string> out;
  for (const Json& s : a.items()) out.push_back(s.text());
  return out;
}

std::vector<std::string> sorted(const WordSet& s) {
  std::vector<std::string> out(s.begin(), s.end());
  // The set's own order is not relied on. The fixture's lists of tags and asked words must
  // therefore be in plain byte order.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AskFormula, FactsReadingsAndAnswers) {
  const Pack& pack = formula_pack();
  const std::shared_ptr<const QuestionIndex> ix = shared_question_index(pack);
  const Json fixture = askfix::read_json("fixtures/ask_formula.json");
  for (const Json& row : fixture.items()) {
    const std::string& q = get(row, "q").text();
    const std::vector<AskToken> tokens = tokenize(q);
    const std::vector<TokenForms> forms = token_forms(tokens);
    const QuestionFacts fx = question_facts(*ix, pack, tokens, forms);
    const Json& f = get(row, "facts");
    EXPECT_EQ(fx.reasons, strings(get(f, "reasons"))) << q;
    EXPECT_EQ(sorted(fx.tags), strings(get(f, "tags"))) << q;
    ASSERT_EQ(fx.values.size(), get(f, "values").items().size()) << q;
    for (std::size_t i = 0; i < fx.values.size(); ++i) {
      const Json& v = at(get(f, "values"), i);
      EXPECT_EQ(fx.values[i].text, get(v, "text").text()) << q;
      for (int k = 0; k < kDimSlots; ++k) EXPECT_EQ(fx.values[i].dim[k].num, *at(at(get(v, "dim"), k), 0).as_i64()) << q;
    }
    EXPECT_EQ(fx.clause, strings(get(f, "clause"))) << q;
    EXPECT_EQ(sorted(fx.asked), strings(get(f, "asked"))) << q;
    EXPECT_EQ(fx.label.has_value(), !get(f, "label").is_null()) << q;
    if (fx.label) {
      EXPECT_EQ(fx.label->kind, at(get(f, "label"), 0).text()) << q;
      EXPECT_EQ(fx.label->role, at(get(f, "label"), 1).text()) << q;
      EXPECT_EQ(fx.label->words, strings(at(get(f, "label"), 2))) << q;
    }
    EXPECT_EQ(fx.remaining, strings(get(f, "remaining"))) << q;
    askfix::expect_answer(answer_question(pack, q), get(row, "answer"), q);
    // Null readings mean that this question is checked by its facts and answer alone.
    if (get(row, "readings").is_null()) continue;
    const auto [s, e] = core_token_range(tokens);
    // Tokens and their forms are cut to the same core range, which keeps them paired position by
    // position.
    const std::vector<ScoredEntry> cands =
        score_terms(*ix, question_terms(std::span<const AskToken>(tokens.data() + s, e - s),
                                        std::span<const TokenForms>(forms).subspan(s, e - s)));
    auto [readings, notes] = place_stated_values(*ix, pack, tokens, forms, cands);
    EXPECT_EQ(notes, strings(get(row, "notes"))) << q;
    // The readings placed so far are moved in and the returned list replaces them. The notes from
    // placing go along too.
    readings = read_candidates(pack, *ix, tokens, cands, notes, std::move(readings));
    // Runs when at least one complete reading belongs to one of the pack's relations. The counts
    // and positions compared below are those after this step.
    if (std::any_of(readings.begin(), readings.end(),
                    [&](const AskReading& r) { return r.complete() && find_relation(pack.relations, r.key) != nullptr; }))
      retain_readings_of(readings, pack.relations);
    const auto& want = get(row, "readings").items();
    ASSERT_EQ(readings.size(), want.size()) << q;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const AskReading& r = readings[i];
      EXPECT_EQ(r.key, get(want[i], "key").text()) << q;
      std::vector<std::string> inputs;
      for (const NamedInput& in : r.inputs) inputs.push_back(in.name + "=" + json_to_text(input_value_to_json(in.value)));
      std::vector<std::string> want_inputs;
      for (const Json& in : get(want[i], "inputs").items()) want_inputs.push_back(at(in, 0).text() + "=" + json_to_text(at(in, 1)));
      EXPECT_EQ(inputs, want_inputs) << q;
      EXPECT_EQ(r.needs, strings(get(want[i], "needs"))) << q;
      EXPECT_EQ(r.doubts, strings(get(want[i], "doubts"))) << q;
      // The expected score is a double written in hexadecimal, narrowed to the engine's float, so
      // the two can be compared for exact equality.
      EXPECT_EQ(r.score, static_cast<float>(askfix::hex_f64(get(want[i], "score")))) << q;
    }
  }
}

// The value follows from half of m times v squared: 0.5 * 3 * 4 * 4 = 24, in joules. The same
// statement without its question names no quantity to find, so it is out of scope although both
// values were given.
TEST(AskFormula, KineticEnergyIsReadAndSolved) {
  const Pack& pack = formula_pack();
  const Json a = answer_question(pack, "A 3 kg object moves at 4 m/s. What is its kinetic energy?");
  EXPECT_EQ(get(a, "capability").text(), "phys_kinetic_energy");
  EXPECT_EQ(get(a, "kind").text(), "formula");
  EXPECT_EQ(get(a, "target").text(), "E");
  EXPECT_EQ(get(get(a, "request"), "target").text(), "E");
  EXPECT_EQ(json_to_text(get(a, "inputs")), "{\"m\":\"3 kg\",\"v\":\"4 m/s\"}");
  EXPECT_EQ(a.find("needs"), nullptr);
  EXPECT_EQ(get(a, "outcome").text(), "SOLVED") << json_to_text(a);
  EXPECT_EQ(get(get(a, "answer"), "value").text(), "24.0") << json_to_text(a);
  EXPECT_EQ(get(get(a, "answer"), "unit").text(), "J");
  const Json b = answer_question(pack, "A 3 kg object moves at 4 m/s.");
  EXPECT_EQ(get(b, "outcome").text(), "OUT_OF_SCOPE");
  EXPECT_NE(get(b, "message").text().find("(the asked quantity is not named)"), std::string::npos) << get(b, "message").text();
}

}  // namespace
