// Documented forms, form matching, list values, units after a number, value agreement and the
// documented-form answers, against fixtures/ask_forms.json (a CPython transcription of their steps,
// gen_ask_forms.py) over the built-in pack and the test pack fixtures/ask_forms_pack.json, and
// tables of the edge cases the rules name.
#include <cmath>

#include "ask/agree.h"
#include "ask/answer.h"
#include "ask/ask.h"
#include "ask/forms.h"
#include "ask/index.h"
#include "ask/lists.h"
#include "ask_fixture.h"
#include "units.h"

using namespace ask;

using askfix::at;
using askfix::get;

namespace {

// Checks question reading at two levels: whole templates and answers are compared with expected
// JSON, and the smaller steps (list values, units, agreement, slot rules, matching) with literal
// tables. The fixture and the test pack are loaded on first use and then shared by reference.
// Engine structures are turned into JSON with the fixture's keys in the fixture's order and
// compared as text, so member order and number spelling count. Table tests feed tokenize's output
// straight to the step they check. No test relies on what another has left behind.
const Json& fixture() {
  static const Json j = askfix::read_json("fixtures/ask_forms.json");
  return j;
}

// The static reference makes this load happen once. Calling fixture_pack on each use would append
// another copy to the packs kept alive and hand out a new address each time.
const Pack& test_pack() {
  static const Pack& p = askfix::fixture_pack("ask_forms_pack.json");
  return p;
}

// Any name other than "builtin" gives the test pack, so a third section in the fixture needs its
// own branch here.
const Pack& pack_named(const std::string& name) { return name == "builtin" ? askfix::builtin_pack() : test_pack(); }

// A text that does not parse is recorded as a failure and gives a null Json. GoogleTest's fatal
// ASSERT_ macros need a function returning void, so the calling test goes on with the null value.
Json parse(std::string_view text) {
  JsonParseResult r = json_parse(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? std::move(*r.value) : Json();
}

// Writes a slot's rule with "kind" first and then its fields in a fixed order, because the
// templates are compared as text. A new alternative of ReadRule needs a branch here: without one
// the lambda reaches its end with nothing to return.
Json rule_json(const ReadRule& rule) {
  auto kind = [](const char* k) { return std::pair<std::string, Json>("kind", Json::string(k)); };
  return std::visit(
      [&](const auto& r) -> Json {
        using R = std::decay_t<decltype(r)>;
        // The constexpr conditions drop the branches of the other types when the lambda is
        // instantiated. That is what lets a branch name r.integer or r.unit, which some
        // alternatives do not have.
        if constexpr (std::is_same_v<R, ReadNumber>) return Json::object({kind("ReadNumber"), {"integer", Json::boolean(r.integer)}});
        if constexpr (std::is_same_v<R, ReadPercent>) return Json::object({kind("ReadPercent")});
        if constexpr (std::is_same_v<R, ReadText>)
          return Json::object({kind("ReadText"), {"negate", Json::boolean(r.negate)}, {"unit", Json::string(r.unit)}});
        if constexpr (std::is_same_v<R, ReadNumberInUnit>) return Json::object({kind("ReadNumberInUnit"), {"unit", Json::string(r.unit)}});
        if constexpr (std::is_same_v<R, ReadListElement>)
          return Json::object({kind("ReadListElement"), {"index", Json::number(std::to_string(r.index))},
                               {"integer", Json::boolean(r.integer)}});
        if constexpr (std::is_same_v<R, ReadList>) return Json::object({kind("ReadList")});
        if constexpr (std::is_same_v<R, ReadListText>) return Json::object({kind("ReadListText"), {"brackets", Json::boolean(r.brackets)}});
      },
      rule);
}

// Turns a template into the fixture's layout: the token texts, one exact flag per token, the
// outcome and key, the slots, and a target that is null when the template has none.
Json template_json(const FormTemplate& t) {
  Json tokens = Json::array(), exact = Json::array(), slots = Json::array();
  for (const AskToken& tok : t.tokens) tokens.push(Json::string(tok.text));
  for (bool e : t.exact) exact.push(Json::boolean(e));
  for (const FormSlot& s : t.slots) {
    // A slot's value either comes with the template as fixed JSON or is read from a question token
    // by a rule. The two cases get different keys, so a slot that changes from one to the other
    // fails the comparison.
    if (const Json* fixed = std::get_if<Json>(&s.source)) {
      slots.push(Json::object({{"name", Json::string(s.name)}, {"fixed", *fixed}}));
    } else {
      const TokenSource& src = std::get<TokenSource>(s.source);
      slots.push(Json::object({{"name", Json::string(s.name)},
                               {"token", Json::number(std::to_string(src.token))},
                               {"rule", rule_json(src.rule)}}));
    }
  }
  return Json::object({{"tokens", std::move(tokens)},
                       {"exact", std::move(exact)},
                       {"outcome", Json::string(t.outcome)},
                       {"key", Json::string(t.key)},
                       {"slots", std::move(slots)},
                       {"target", t.target ? Json::string(*t.target) : Json::null()}});
}

// A null entry in the table means that the engine must refuse the unit, so refusals are checked as
// well as readings.
TEST(AskForms, UnitTableOfTheFixturesIsTheEnginesReading) {
  const Json table = askfix::read_json("fixtures/ask_units.json");
  for (const auto& [text, want] : get(table, "units").members()) {
    const UnitParseResult u = units_parse(text);
    EXPECT_EQ(u.ok(), !want.is_null()) << text << ": " << u.error;
    // A disagreement has been recorded by now. Going on would dereference a dimension that was not
    // parsed, or look for fields in a null entry.
    if (!u.ok() || want.is_null()) continue;
    for (int k = 0; k < kDimSlots; ++k) {
      // Exponents are exact fractions, so numerator and denominator are compared as integers.
      // Factor and offset below must equal the expected doubles to the last bit, with no
      // tolerance.
      EXPECT_EQ(u.dim->exponents[k].num, *at(at(get(want, "dim"), k), 0).as_i64()) << text;
      EXPECT_EQ(u.dim->exponents[k].den, *at(at(get(want, "dim"), k), 1).as_i64()) << text;
    }
    EXPECT_EQ(u.dim->factor, *get(want, "factor").as_f64()) << text;
    EXPECT_EQ(u.dim->offset, *get(want, "offset").as_f64()) << text;
  }
}

TEST(AskForms, TemplatesOfBothPacks) {
  for (const char* name : {"builtin", "test"}) {
    const Pack& pack = pack_named(name);
    const auto& want = get(get(fixture(), name), "templates").items();
    // Forms and expected templates are paired by position, so a differing count ends the test
    // before an index can run past the shorter list.
    ASSERT_EQ(pack.forms.size(), want.size()) << name;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::optional<FormTemplate> t = read_form_template(pack, pack.forms[i]);
      // Null marks a form that must give no template. Such forms stay in the list so that later
      // positions still line up.
      if (want[i].is_null()) {
        EXPECT_FALSE(t.has_value()) << name << " form " << i;
        continue;
      }
      ASSERT_TRUE(t.has_value()) << name << " form " << i;
      EXPECT_EQ(json_to_text(template_json(*t)), json_to_text(want[i])) << name << " form " << i;
    }
  }
}

TEST(AskForms, AnswersToFormsChecksAndEdgeCases) {
  for (const char* name : {"builtin", "test"}) {
    const Pack& pack = pack_named(name);
    for (const Json& row : get(get(fixture(), name), "answers").items()) {
      const std::string& q = get(row, "q").text();
      askfix::expect_answer(answer_question(pack, q), get(row, "answer"), std::string(name) + " '" + q.substr(0, 80) + "'");
    }
  }
}

// Asks each documented question word for word and expects the answer to name its own form's
// capability. Then it asks the form's checks, where another reading is accepted but a form reading
// of the wrong capability or wrong inputs is not.
TEST(AskForms, EveryFormIsReadAsItselfAndNoCheckWrongly) {
  const Pack& pack = askfix::builtin_pack();
  for (const Json& form : pack.forms) {
    const Json a = answer_question(pack, get(form, "q").text());
    // The question is answered before this skip, so forms with another outcome still go through
    // the reader, but nothing is expected of their answers.
    if (get(form, "outcome").text() != "SOLVED") continue;
    EXPECT_EQ(get(a, "capability"), get(form, "key")) << get(form, "q").text();
    EXPECT_EQ(get(a, "reading").text(), "form");
    // values_agree can refuse two identical values, as the 1e999 row of the Comparisons test
    // shows, so plain equality is accepted as well.
    EXPECT_TRUE(values_agree(get(a, "inputs"), get(form, "inputs"), false) || json_equal(get(a, "inputs"), get(form, "inputs")));
    for (const Json& check : get(form, "checks").items()) {
      const Json c = answer_question(pack, get(check, "q").text());
      // A check that restates an outcome-only form of its capability matches both forms and
      // reads as neither (AMBIGUOUS); the fixture holds that answer.
      if (get(c, "reading").text() != "form" || get(c, "outcome").text() == "AMBIGUOUS") continue;
      EXPECT_EQ(get(c, "capability"), get(form, "key")) << get(check, "q").text();
      // The comparison runs from the check to the answer: each input the check names must have
      // been read, while further inputs in the answer are not looked at.
      for (const auto& [input, value] : get(check, "inputs").members()) {
        const Json* read = get(c, "inputs").find(input);
        // This must end the test rather than just record a failure, because the next line
        // dereferences the pointer.
        ASSERT_NE(read, nullptr) << get(check, "q").text() << " " << input;
        EXPECT_TRUE(values_agree(*read, value, false)) << get(check, "q").text() << " " << input;
      }
    }
  }
}

TEST(AskLists, ListValues) {
  struct Case {
    const char* text;
    const char* list;  // compact JSON, or nullptr for none
  };
  // One element and then 1999 more make 2000. The second string below has 2001, one past the
  // longest list that is accepted.
  std::string ones = "1";
  for (int k = 1; k < 2000; ++k) ones += ",1";
  // The table stores c_str() pointers into these two strings, so they must be declared before it
  // and stay unchanged while it is in use.
  const std::string two_thousand = "[" + ones + "]", too_many = "[" + ones + ",1]";
  // Lists in plain JSON spelling keep their integers, as in [10,20,-5], while spellings JSON
  // refuses, such as a trailing comma, a plus sign or a bare point, come back as floats: "[1, 2,]"
  // gives [1.0,2.0]. Three levels of nesting are read and four are refused. Strings, booleans, a
  // number too large for a double, and text after the closing bracket give no list.
  const Case cases[] = {
      {"[10, 20, -5]", "[10,20,-5]"}, {"  (1, 2.5)  ", "[1,2.5]"}, {"()", "[]"}, {"[]", "[]"}, {"(", nullptr},
      {"5", nullptr}, {"[1, \"a\"]", nullptr}, {"[true]", nullptr}, {"[1 2]", nullptr}, {"[1,,2]", nullptr},
      {"[+5, .5, 5.]", "[5.0,0.5,5.0]"}, {"[1, 2,]", "[1.0,2.0]"}, {"[+1e999]", nullptr}, {"[[[1]]]", "[[[1]]]"},
      {"[[[[1]]]]", nullptr}, {"[[+1], [2]]", "[[1.0],[2.0]]"}, {"[1]x", nullptr}, {"{\"a\": 1}", nullptr},
      {two_thousand.c_str(), ""}, {too_many.c_str(), nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Json> v = read_list_value(c.text);
    ASSERT_EQ(v.has_value(), c.list != nullptr) << c.text;
    // An empty expected text means "accepted, contents not compared"; the row of 2000 elements
    // uses it.
    if (v && *c.list) { EXPECT_EQ(json_to_text(*v), c.list) << c.text; }
  }
  // Depth counts the brackets, not the numbers, so an empty list has depth 1 and a list holding an
  // empty list has depth 2.
  EXPECT_EQ(list_depth(parse("[1, 2]")), 1u);
  EXPECT_EQ(list_depth(parse("[[1, 2], [3, 4]]")), 2u);
  EXPECT_EQ(list_depth(parse("[]")), 1u);
  EXPECT_EQ(list_depth(parse("[[]]")), 2u);
}

TEST(AskLists, UnitsAfterANumber) {
  struct Case {
    const char* after;  // written after "10"
    const char* unit;   // nullptr: none
    std::size_t tokens;
  };
  // White space ends a unit, so "m /s" gives m and "kW h" gives kW, and an operator with nothing
  // after it is left out ("m/" gives m). A parenthesis is not read as part of the unit:
  // "kg/(m*s^2)" stops at kg. The count is in tokens, not characters: kg/m^3 is five tokens and
  // the degree sign with its C is two.
  const Case cases[] = {
      {"m/s", "m/s", 3}, {"m /s", "m", 1}, {"%", "%", 1}, {"\u00b0C", "\u00b0C", 2}, {"kW h", "kW", 1},
      {"m/", "m", 1}, {"wibble", nullptr, 0}, {"[1, 2]", nullptr, 0}, {"5", nullptr, 0},
      {"kg/(m*s^2)", "kg", 1}, {"kg/m^3", "kg/m^3", 5}, {" m", "m", 1}, {"m, then", "m", 1},
  };
  for (const Case& c : cases) {
    // Exactly one space ends up between the number and the unit, whether or not the row brings its
    // own, and the 10 is token 0.
    const std::vector<AskToken> toks = tokenize(std::string("10") + (c.after[0] == ' ' ? "" : " ") + c.after);
    const std::optional<UnitReading> u = read_unit_after(toks, toks.size(), 0);
    ASSERT_EQ(u.has_value(), c.unit != nullptr) << c.after;
    if (!u) continue;
    EXPECT_EQ(u->text, c.unit) << c.after;
    EXPECT_EQ(u->tokens, c.tokens) << c.after;
  }
  // A percent sign is read as a unit and yet has no dimension, so finding a unit after a number
  // does not prove that the value is dimensional.
  EXPECT_TRUE(is_dimensionless(units_parse("%").dim->exponents));
  EXPECT_FALSE(is_dimensionless(units_parse("m").dim->exponents));
}

TEST(AskAgree, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    // json_close is about numbers, so two equal strings are not close, while values_agree takes
    // them. It is also the stricter of the two on numbers: 0.3333333333333333 and 0.33333333
    // differ by about one part in 1e8, which agrees but is not close. One part in 1e5 (1 and
    // 1.00001) fails both.
    bool close, agree;
  };
  // Strings can agree by what they hold: "5" with "5.0", or a list in square brackets with the
  // same list in parentheses. Unit case still counts, so 80 m is not 80 M. A string may agree with
  // a list, but the number 5 does not agree with the string "5". Member order in objects is
  // ignored. 1e999 overflows to infinity and does not agree even with itself.
  const Case cases[] = {
      {"1", "1.0000000001", true, true},   {"1", "1.00001", false, false},       {"0", "0", true, true},
      {"0", "1e-310", true, true},         {"[1, 2]", "[1, 2, 3]", false, false}, {"\"a\"", "\"a\"", false, true},
      {"0.3333333333333333", "0.33333333", false, true}, {"10", "10.1", false, false},
      {"\"80 m\"", "\"80 m\"", false, true}, {"\"80 m\"", "\"81 m\"", false, false}, {"\"80 m\"", "\"80 M\"", false, false},
      {"\"[10, 20, -5]\"", "\"(10, 20, -5)\"", false, true}, {"\"10, 20\"", "[10, 20]", false, true},
      {"\"5\"", "\"5.0\"", false, true},    {"5", "\"5\"", false, false},          {"true", "true", false, true},
      {"{\"a\": 1, \"b\": 2}", "{\"b\": 2, \"a\": 1}", false, true}, {"1", "1.0e0", true, true},
      {"1e999", "1e999", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_close(parse(c.a), parse(c.b)), c.close) << c.a << " ~ " << c.b;
    EXPECT_EQ(values_agree(parse(c.a), parse(c.b), false), c.agree) << c.a << " ~ " << c.b;
    // Agreement must not depend on which value comes first, so each pair is also tried the other
    // way round.
    EXPECT_EQ(values_agree(parse(c.b), parse(c.a), false), c.agree) << c.b << " ~ " << c.a;
  }
  // With the last argument true the comparison rests on the "si" members: the extra x does no harm
  // and a difference of 1e-7 passes. A pair where one side has no "si", or two equal plain
  // strings, do not agree.
  EXPECT_TRUE(values_agree(parse("{\"si\": 1.0}"), parse("{\"si\": 1.0000001, \"x\": 2}"), true));
  EXPECT_FALSE(values_agree(parse("{\"x\": 1}"), parse("{\"si\": 1}"), true));
  EXPECT_FALSE(values_agree(parse("\"a\""), parse("\"a\""), true));
  EXPECT_TRUE(tokens_agree(tokenize("1.0e3 W"), tokenize("1000 W")));
  EXPECT_FALSE(tokens_agree(tokenize("1000 W"), tokenize("1000 w")));
  // JSON has no NaN, so it is written as null. Integers and floats stay apart in the text: 7
  // against 2.0.
  EXPECT_EQ(json_to_text(input_value_to_json(InputValue(std::nan("")))), "null");
  EXPECT_EQ(json_to_text(input_value_to_json(InputValue(std::int64_t{7}))), "7");
  EXPECT_EQ(json_to_text(input_value_to_json(InputValue(2.0))), "2.0");
  EXPECT_EQ(json_to_text(input_value_to_json(InputValue(1e20))), "1e+20");
  EXPECT_EQ(json_to_text(input_value_to_json(InputValue(std::string("13:00")))), "\"13:00\"");
}

// A template of one slot on the question "x = T" (and "x = [5, 20] m"), read from `question`.
std::optional<std::vector<NamedInput>> read_one(const char* tmpl, const ReadRule& rule, const char* question) {
  FormTemplate t;
  t.tokens = tokenize(tmpl);
  t.exact.assign(t.tokens.size(), false);
  t.outcome = "SOLVED";
  t.key = "k";
  // The templates given here begin with "x =", so token 2 is where the value starts: the number
  // itself, or the opening bracket of a list.
  t.slots.push_back(FormSlot{"x", TokenSource{2, rule}});
  return match_form(t, tokenize(question));
}

// A text value is printed with quotes, so the bare "(no match)" cannot be mistaken for something
// that was read. The template has one slot, which makes the last input the one to show.
std::string read_text(const std::optional<std::vector<NamedInput>>& r) {
  if (!r) return "(no match)";
  return json_to_text(input_value_to_json(r->back().value));
}

TEST(AskMatch, ReadRules) {
  struct Case {
    const char* tmpl;
    ReadRule rule;
    const char* question;
    const char* read;
  };
  // An integer slot refuses 5.5 and also 1e16, which a float slot takes. Negating works on the
  // text's sign: "+5" becomes "-5" and "-5" becomes "5". Units are converted to the base unit, so
  // 850 hPa is 850 * 100 = 85000.0. When one list element is read, the others must equal the
  // template's: [5, 30] gives 30.0, but [6, 30] and the longer [5, 30, 1] do not match. A whole
  // list must have the template's nesting depth.
  const Case cases[] = {
      {"x = 4", ReadNumber{true}, "x = 5", "5"},
      {"x = 4", ReadNumber{true}, "x = 5.5", "(no match)"},
      {"x = 4", ReadNumber{true}, "x = 1e16", "(no match)"},
      {"x = 4", ReadNumber{false}, "x = 1e16", "1e+16"},
      {"x = 4", ReadNumber{false}, "x = word", "(no match)"},
      {"x = 4 %", ReadPercent{}, "x = 50 %", "0.5"},
      {"x = 4", ReadText{"", true}, "x = +5", "\"-5\""},
      {"x = 4", ReadText{"", true}, "x = -5", "\"5\""},
      {"x = 4 m", ReadText{"m", false}, "x = 80 m", "\"80 m\""},
      {"x = 4", ReadText{"m", false}, "x = word", "(no match)"},
      {"x = 4", ReadNumberInUnit{"kPa"}, "x = 85", "85000.0"},
      {"x = 4", ReadNumberInUnit{"hPa"}, "x = 850", "85000.0"},
      {"x = 4", ReadNumberInUnit{"wibble"}, "x = 850", "(no match)"},
      {"x = [5, 20]", ReadListElement{1, false}, "x = [5, 30]", "30.0"},
      {"x = [5, 20]", ReadListElement{1, false}, "x = [6, 30]", "(no match)"},
      {"x = [5, 20]", ReadListElement{1, false}, "x = [5, 30, 1]", "(no match)"},
      {"x = [5, 20]", ReadListElement{2, false}, "x = [5, 30]", "(no match)"},
      {"x = [[1, 2], [3, 4]]", ReadList{}, "x = [[5, 6], [7, 8]]", "[[5,6],[7,8]]"},
      {"x = [[1, 2], [3, 4]]", ReadList{}, "x = [5, 6]", "(no match)"},
      {"x = [1]", ReadListText{false}, "x = [10, 20, -5]", "\"10, 20, -5\""},
      {"x = [1]", ReadListText{true}, "x = [10, 20, -5]", "\"[10, 20, -5]\""},
      {"x = (1, 2)", ReadListText{false}, "x = (1, 2)", "\"1, 2\""},
      {"x = (1, 2)", ReadListText{true}, "x = (1, 2)", "\"[1, 2]\""},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text(read_one(c.tmpl, c.rule, c.question)), c.read) << c.tmpl << " <- " << c.question;
}

TEST(AskMatch, TokensOutsideTheSlots) {
  struct Case {
    const char* tmpl;
    const char* question;
    // Sets the exact flag on the last token, which then has to have the same case as in the
    // template: m does not match M.
    bool exact_last;
    bool match;
  };
  // A capital first letter may differ in an ordinary word, as at the start of a sentence, but AIR
  // is not air, and MW, pf and kW must keep their case. Both sides need the same number of tokens.
  // Spaces inside a list do not matter, though the kind of bracket does.
  const Case cases[] = {
      {"Power of it", "power of it", false, true},   {"The power", "the power", false, true},
      {"load MW", "load mW", false, false},          {"the pf", "the PF", false, false},
      {"the kW", "the kw", false, false},            {"a b c", "a b", false, false},
      {"a b", "a b c", false, false},                {"length m", "length M", true, false},
      {"length mm", "length MM", false, false},      {"list [1,2]", "list [1, 2]", false, true},
      {"list (1, 2)", "list [1, 2]", false, false},  {"air flows", "Air flows", false, true},
      {"air flows", "AIR flows", false, false},
  };
  for (const Case& c : cases) {
    FormTemplate t;
    t.tokens = tokenize(c.tmpl);
    t.exact.assign(t.tokens.size(), false);
    if (c.exact_last) t.exact.back() = true;
    // The template has no slots, so a match is an empty list of inputs. Whether the optional holds
    // a value is what tells a match from none.
    EXPECT_EQ(match_form(t, tokenize(c.question)).has_value(), c.match) << c.tmpl << " <- " << c.question;
  }
  // A single capital, a word in capitals, or a capital after the first letter makes case count. A
  // leading capital alone does not.
  EXPECT_TRUE(is_case_significant(tokenize("V")[0]));
  EXPECT_TRUE(is_case_significant(tokenize("MVA")[0]));
  EXPECT_TRUE(is_case_significant(tokenize("dP")[0]));
  EXPECT_FALSE(is_case_significant(tokenize("Power")[0]));
  EXPECT_FALSE(is_case_significant(tokenize("The")[0]));
  // White space is removed inside the text as well as at its ends, including the no-break space
  // and the ideographic space.
  EXPECT_EQ(strip_white_space(" a\u00a0b\tc\u3000"), "abc");
}

TEST(AskMatch, ConfirmingASlotByACheck) {
  const Pack& pack = test_pack();
  const std::vector<AskToken> check = tokenize("D = 81 m");
  // Token 2 of "D = 81 m" is the number. Read as text with the unit m it gives "81 m", the very
  // value the check expects.
  const SlotCandidates cands{{"D", TokenSource{2, ReadText{"m", false}}}};
  const Json want = parse("{\"D\": \"81 m\"}");
  const std::set<std::string, std::less<>> changed{"D"};
  EXPECT_TRUE(confirm_slots_by_check({}, changed, cands, pack, "energy_actuator_disc", check, want, false));
  EXPECT_TRUE(confirm_slots_by_check({"D"}, changed, cands, pack, "energy_actuator_disc", check, want, false));
  // Each refusal changes one argument of the passing call above: D is not among the changed
  // inputs, the check states no D, or it states the number 81 where "81 m" was read.
  EXPECT_FALSE(confirm_slots_by_check({"D"}, {}, cands, pack, "energy_actuator_disc", check, want, false));
  EXPECT_FALSE(confirm_slots_by_check({"D"}, changed, cands, pack, "energy_actuator_disc", check, parse("{}"), false));
  EXPECT_FALSE(confirm_slots_by_check({"D"}, changed, cands, pack, "energy_actuator_disc", check, parse("{\"D\": 81}"), false));
}

// The core is a half-open token range without the opening request words, the article and the
// closing punctuation. It may be empty, as for a lone question mark, but a question that is
// nothing but "the" keeps its word.
TEST(AskMatch, CoreOfAQuestion) {
  auto core = [](const char* q) {
    const std::vector<AskToken> t = tokenize(q);
    const auto [s, e] = core_token_range(t);
    std::string out;
    for (std::size_t i = s; i < e; ++i) out += (i > s ? " " : "") + t[i].text;
    return out;
  };
  EXPECT_EQ(core("What is the power?"), "power");
  // The comma after "Please" stops the stripping, so the request words behind it stay in the core.
  EXPECT_EQ(core("Please, what is the power?"), ", what is the power");
  EXPECT_EQ(core("Can you tell me the speed ?!"), "speed");
  EXPECT_EQ(core("the"), "the");
  EXPECT_EQ(core("What's the wind"), "wind");
  EXPECT_EQ(core("?"), "");
}

TEST(AskAnswer, RecordShapes) {
  const Pack& pack = test_pack();
  AskReading r;
  r.key = "energy_widget";
  // x is given twice. The later value wins but keeps the earlier place, so the object below reads
  // x "3" and then y.
  r.inputs = {NamedInput{"x", InputValue(std::int64_t{2})}, NamedInput{"y", InputValue(1.5)},
              NamedInput{"x", InputValue(std::string("3"))}};
  r.needs = {"the y value"};
  r.unread = 2;
  r.target = "z";
  Json a = build_answer(pack, r, "reader", {});
  // The reading's target z shows at the top level while the request's target is null, because this
  // capability is a procedure. Both the missing input and the two unplaced values are named in the
  // message.
  EXPECT_EQ(json_to_text(a),
            "{\"capability\":\"energy_widget\",\"name\":\"Widget checks\",\"kind\":\"procedure\",\"inputs\":{\"x\":\"3\","
            "\"y\":1.5},\"target\":\"z\",\"request\":{\"key\":\"energy_widget\",\"inputs\":{\"x\":\"3\",\"y\":1.5},"
            "\"target\":null},\"reading\":\"reader\",\"outcome\":\"NEEDS_INPUT\",\"needs\":[\"the y value\"],\"message\":"
            "\"This looks like Widget checks, but the question could not be read completely (it needs: the y value; 2 "
            "stated value(s) could not be placed). Check the inputs and solve it from the form.\"}");
  r.needs.clear();
  r.unread = 0;
  r.doubts = {"a doubt", "another"};
  // An alternative whose key the pack does not hold is still listed, with an empty name.
  a = build_answer(pack, r, "reader", alternatives_list(pack, {"phys_kinetic_energy", "nothing"}));
  EXPECT_EQ(json_to_text(get(a, "alternatives")),
            "[{\"capability\":\"phys_kinetic_energy\",\"name\":\"Kinetic energy of a moving body\"},{\"capability\":"
            "\"nothing\",\"name\":\"\"}]");
  EXPECT_EQ(json_to_text(get(a, "needs")), "[]");
  EXPECT_NE(get(a, "message").text().find("(a doubt; another)"), std::string::npos);
  // A complete reading solves; this pack has no dispatcher, so the engine refuses, and its message
  // stands in both places.
  r.doubts.clear();
  a = build_answer(pack, r, "form", {});
  EXPECT_EQ(a.members().back().first, "answer");
  EXPECT_EQ(get(a, "message"), get(get(a, "answer"), "message"));
  EXPECT_EQ(get(a, "outcome"), get(get(a, "answer"), "outcome"));
  // Taking the entry removes it from the object, so a second call finds nothing.
  ASSERT_TRUE(take_answer_entry(a).has_value());
  EXPECT_EQ(a.find("answer"), nullptr);
  EXPECT_FALSE(take_answer_entry(a).has_value());
  // A formula reading carries its target into the request.
  r.key = "phys_kinetic_energy";
  r.target = "E";
  r.doubts = {"d"};
  a = build_answer(pack, r, "reader", {});
  EXPECT_EQ(get(a, "kind").text(), "formula");
  EXPECT_EQ(get(get(a, "request"), "target").text(), "E");
  EXPECT_EQ(json_to_text(notice_answer("X", "m")), "{\"outcome\":\"X\",\"capability\":null,\"inputs\":{},\"target\":null,\"message\":\"m\"}");
}

TEST(AskAnswer, OutcomeObjectAndRemoval) {
  SolveOutcome o;
  o.outcome = "SOLVED";
  o.value = std::nan("");
  o.si = {{"P", 2.0}, {"Q", std::nan("")}};
  o.values = {OutputRow{"P", Json::number("2.0"), "W"}};
  EXPECT_EQ(json_to_text(answer_object(o)),
            "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":null,\"unit\":null,\"si\":[[\"P\",2.0],[\"Q\",null]],"
            "\"values\":[[\"P\",2.0,\"W\"]]}");
  // The gap left by the removed entry is filled with the last member, so c comes before b
  // afterwards. Order survives when "answer" stands last, as build_answer places it.
  Json obj = parse("{\"a\": 1, \"answer\": 2, \"b\": 3, \"c\": 4}");
  EXPECT_EQ(json_to_text(*take_answer_entry(obj)), "2");
  EXPECT_EQ(json_to_text(obj), "{\"a\":1,\"c\":4,\"b\":3}");
  Json empty = Json::object();
  json_put_assumptions(empty, {});
  EXPECT_EQ(json_to_text(empty), "{\"assumptions\":[]}");
}

TEST(AskAnswer, AdmissionLimits) {
  const Pack& pack = test_pack();
  // Exactly 2000 characters pass the length limit and fail later, as an unrecognized question; one
  // more is refused for its length.
  EXPECT_EQ(get(answer_question(pack, std::string(2000, 'x')), "outcome").text(), "UNRECOGNIZED_FORMAT");
  std::string e2000;
  // Each é is two bytes in UTF-8, so this question has 4000 bytes and yet just 2000 characters.
  for (int k = 0; k < 2000; ++k) e2000 += "\u00e9";
  EXPECT_NE(get(answer_question(pack, e2000), "outcome").text(), "INVALID_INPUT");  // characters, not bytes
  const Json long_q = answer_question(pack, std::string(2001, 'x'));
  EXPECT_EQ(get(long_q, "message").text(), "The question is longer than 2000 characters.");
  EXPECT_EQ(get(answer_question(pack, "  \t "), "message").text(), "Type a question, e.g. one of the documented examples.");
}

}  // namespace
