#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/relation.h"
#include "expr/bounds.h"
#include "fixture.h"
#include "py/repr.h"

namespace {

// The fixture pack of relations written by fixtures/gen_relations.py.
const Pack& relations_pack() {
  static const Pack pack = [] {
    std::ifstream in("fixtures/relations.json");
    std::stringstream text;
    text << in.rdbuf();
    PackLoad r = load_pack_text(text.str());
    if (auto* e = std::get_if<std::string>(&r)) {
      ADD_FAILURE() << *e;
      return Pack{};
    }
    return std::move(std::get<Pack>(r));
  }();
  return pack;
}

const RelationSpec& rel(const char* key) { return *find_relation(relations_pack().relations, key); }

NamedInput in(const char* name, const char* text) { return NamedInput{name, InputValue(std::in_place_index<1>, text)}; }
NamedInput in_float(const char* name, double x) { return NamedInput{name, InputValue(std::in_place_index<3>, x)}; }
NamedInput in_json(const char* name, const char* json) { return NamedInput{name, json_to_input(*json_parse(json).value)}; }

using Target = std::optional<std::string>;
const Target none = std::nullopt;

SolveOutcome run(const char* key, const std::vector<NamedInput>& inputs, const Target& target = none) {
  return solve(relations_pack(), key, inputs, target);
}

void expect_close(double got, double want, const std::string& what) {
  if (want == 0) {
    EXPECT_EQ(got, 0.0) << what;
  } else {
    EXPECT_LE(std::fabs(got - want), 1e-12 * std::fabs(want)) << what << ": " << got << " vs " << want;
  }
}

// A solved outcome whose value is within 1e-12 of `want`.
void expect_value(const SolveOutcome& o, double want, const std::string& what) {
  ASSERT_TRUE(o.value) << what << ": " << o.outcome << " " << o.message;
  expect_close(*o.value, want, what);
}

const char* kDefect =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it with the question.";

// Rows of fixtures/relation_values.txt: sympy's admissible roots of each relation's residual.
TEST(Relation, ValuesAgreeWithSympy) {
  auto rows = fixture::read("fixtures/relation_values.txt");
  ASSERT_GT(rows.size(), 20u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 4u);
    const std::string& key = r[0];
    const std::string& target = r[1];
    std::vector<NamedInput> inputs;
    FormulaBindings bindings;
    std::stringstream given(r[2]);
    for (std::string item; std::getline(given, item, ',');) {
      std::size_t eq = item.find('=');
      double x = fixture::f64(item.substr(eq + 1));
      inputs.push_back(NamedInput{item.substr(0, eq), InputValue(std::in_place_index<3>, x)});
      bindings.insert_or_assign(item.substr(0, eq), x);
    }
    std::vector<double> roots;
    if (r[3] != "-") {
      std::stringstream list(r[3]);
      for (std::string x; std::getline(list, x, ',');) roots.push_back(fixture::f64(x));
    }
    const std::string what = key + " " + target + " " + r[2];
    SolveOutcome o = run(key.c_str(), inputs, target);
    FormulaResult direct = solve_formula(rel(key.c_str()), target, bindings);
    if (roots.size() == 1) {
      ASSERT_EQ(o.outcome, "SOLVED") << what << ": " << o.message;
      ASSERT_TRUE(o.value) << what;
      expect_value(o, roots[0], what);
      EXPECT_EQ(o.message, "");
      EXPECT_EQ(o.solved_for, target);
      ASSERT_TRUE(std::holds_alternative<FormulaSolution>(direct)) << what;
      EXPECT_EQ(std::get<FormulaSolution>(direct).value, *o.value) << what;
      continue;
    }
    EXPECT_EQ(o.outcome, "INVALID_INPUT") << what;
    EXPECT_FALSE(o.value) << what;
    ASSERT_TRUE(std::holds_alternative<FormulaFailure>(direct)) << what;
    const FormulaFailure& f = std::get<FormulaFailure>(direct);
    if (roots.empty()) {
      EXPECT_EQ(f.kind, FormulaFailureKind::NoRealValue) << what;
      continue;
    }
    ASSERT_EQ(f.kind, FormulaFailureKind::SeveralValues) << what;
    std::vector<double> got = f.values;
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), roots.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) expect_close(got[i], roots[i], what);
  }
}

TEST(Relation, SolvedOutcomeAndItsJsonForm) {
  // Stated inputs first, then the default of c with its assumption.
  SolveOutcome o = run("rel_heat", {in("m", "2000 g"), in("dT", "10 K")});
  EXPECT_EQ(solve_outcome_json(o),
            "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":83720.0,\"unit\":\"J\",\"solved_for\":\"Q\","
            "\"si\":[[\"m\",2.0],[\"dT\",10.0],[\"c\",4186.0]],\"target\":\"Q\",\"phrase\":\"heat supplied\","
            "\"assumptions\":[\"no phase change\",\"the substance is water\"],\"name\":\"Heat to warm a mass\","
            "\"equation\":\"Q = m*c*dT\"}");

  // The requires list joins the assumptions; names and the target are resolved; the phrase of
  // a symbol without a description is its kind in words.
  o = run("rel_motion", {in("spacing", "10 m"), in("initial speed", "5"), in("a", "2 m/s^2")}, "time taken");
  EXPECT_EQ(o.outcome, "SOLVED") << o.message;
  expect_value(o, 1.5311288741492748, "t");
  EXPECT_EQ(o.unit, std::optional<std::string>("s"));
  EXPECT_EQ(o.target, std::optional<std::string>("t"));
  EXPECT_EQ(o.assumptions,
            (std::vector<std::string>{"constant acceleration", "the situation is: straight line, no drag"}));
  EXPECT_TRUE(o.values.empty());
  o = run("rel_motion", {in("s", "28 m"), in("u", "3 m/s"), in("t", "4 s")});
  EXPECT_EQ(o.solved_for, std::optional<std::string>("a"));
  EXPECT_EQ(o.phrase, "acceleration");
  EXPECT_EQ(o.unit, std::optional<std::string>("m/s^2"));

  // A later statement of a symbol replaces the value and keeps the first place.
  o = run("rel_heat", {in("dT", "3 K"), in("m", "2 kg"), in("temperature difference", "10 K")});
  ASSERT_EQ(o.si.size(), 3u);
  EXPECT_EQ(o.si[0], (std::pair<std::string, double>("dT", 10.0)));
  EXPECT_EQ(o.value, std::optional<double>(83720.0));
}

TEST(Relation, ResolveSymbol) {
  struct Case {
    const char* key;
    const char* name;
    const char* symbol;  // null: no symbol
  };
  const Case cases[] = {
      {"rel_motion", "u", "u"},                        // the exact name
      {"rel_motion", "speed/initial", "u"},            // kind/role
      {"rel_motion", "time/", "t"},                    // nothing after the slash: role plain
      {"rel_motion", "speed/", nullptr},               // no speed of role plain
      {"rel_motion", "length/plain/x", nullptr},       // the role is everything after the first slash
      {"rel_motion", " Speed/initial", nullptr},       // the kind before the slash is not trimmed
      {"rel_motion", "Speed", "u"},                    // the only symbol of the kind
      {"rel_motion", "  TIME ", "t"},                  // trimmed and lower-cased
      {"rel_motion", "acceleration", "a"},
      {"rel_motion", "initial speed", "u"},            // a label: kind and role
      {"rel_motion", "duration", "t"},                 // a label whose role no symbol has: its kind
      {"rel_motion", "top speed", "u"},
      {"rel_motion", "spacing", "s"},
      {"rel_motion", "Distance Travelled", "s"},       // the description
      {"rel_motion", "distance_travelled", "s"},
      {"rel_motion", "distance", nullptr},
      {"rel_motion", "x", nullptr},
      {"rel_speed", "speed/final", "v"},
      {"rel_speed", "speed/initial", "u"},
      {"rel_speed", "speed", nullptr},                 // two symbols of the kind, no label, no description
      {"rel_speed", "top speed", nullptr},             // a label matching neither role, two of its kind
      {"rel_speed", "pace", "v"},
      {"rel_speed", "initial speed", "u"},
      {"rel_speed", "Speed At The End", "v"},
      {"rel_speed", "acceleration/", "a"},
      {"rel_speed", "DISTANCE", "s"},
      {"rel_warm", "temperature_difference", "dT"},
      {"rel_warm", "temperature difference", "dT"},
      {"rel_warm", "temperature", nullptr},
  };
  for (const auto& c : cases) {
    const RelationSymbol* s = resolve_symbol(rel(c.key).symbols, relations_pack(), c.name);
    if (!c.symbol) {
      EXPECT_EQ(s, nullptr) << c.key << " '" << c.name << "' gave " << s->name;
    } else {
      ASSERT_NE(s, nullptr) << c.key << " '" << c.name << "'";
      EXPECT_EQ(s->name, c.symbol) << c.key << " '" << c.name << "'";
    }
  }
}

TEST(Relation, RefusalsBeforeTheComputation) {
  const std::string motion = "s (length, m), u (speed/initial, m/s), a (acceleration, m/s^2), t (time, s)";
  const std::string long_name(300, 'q');
  struct Case {
    const char* key;
    std::vector<NamedInput> inputs;
    Target target;
    const char* code;
    std::string message;
  };
  const Case cases[] = {
      {"rel_motion", {in("s", "1 m"), in("q", "1")}, none, "INVALID_INPUT",
       "'q' is not an input of rel_motion. It takes: " + motion + "."},
      {"rel_speed", {in("speed", "1 m/s")}, none, "INVALID_INPUT",
       "'speed' is not an input of rel_speed. It takes: v (speed/final, m/s), u (speed/initial, m/s), "
       "a (acceleration, m/s^2), s (length, m)."},
      {"rel_odd", {in("z", "1")}, none, "INVALID_INPUT", "'z' is not an input of rel_odd. It takes: x (mystery, ), y (length, m)."},
      {"rel_odd", {in(long_name.c_str(), "1")}, none, "INVALID_INPUT",
       "'" + std::string(200, 'q') + "'\u2026 (300 characters) is not an input of rel_odd. It takes: x (mystery, ), y (length, m)."},
      {"rel_motion", {in("s", "abc")}, none, "INVALID_INPUT",
       "cannot read s='abc': give a number and a unit of length (e.g. '3 m')."},
      {"rel_motion", {in("s", "3 furlongs")}, none, "INVALID_INPUT",
       "cannot read s='3 furlongs': give a number and a unit of length (e.g. '3 m')."},
      {"rel_heat", {in_json("c", "true")}, none, "INVALID_INPUT",
       "cannot read c=True: give a number and a unit of specific heat (e.g. '3 J/(kg*K)')."},
      {"rel_motion", {in("s", "3 kg")}, none, "INVALID_INPUT", "s is a length: its unit must be like m, not 'kg'."},
      {"rel_warm", {in("temperature rise", "5 m")}, none, "INVALID_INPUT",
       "temperature rise is a temperature difference: its unit must be like K, not 'm'."},
      {"rel_motion", {in("s", "1 m")}, "velocity", "INVALID_INPUT",
       "target 'velocity' is not a quantity of rel_motion. It has: " + motion + "."},
      {"rel_motion", {in("t", "1 s")}, "time taken", "INVALID_INPUT",
       "t is given as an input and asked for as the target."},
      // A target is never defaulted.
      {"rel_warm", {}, "dT", "NEEDS_INPUT",
       "rel_warm needs T1 (starting temperature, K), T2 (final temperature, K). "
       "Example: solve('rel_warm', T1='... K', T2='... K')."},
      {"rel_motion", {in("s", "1 m"), in("u", "1 m/s"), in("a", "1 m/s^2"), in("t", "1 s")}, none, "INVALID_INPUT",
       "every quantity of rel_motion is given; leave out the one to compute (or pass target=)."},
      // c is given by its default.
      {"rel_heat", {in("Q", "1 J"), in("m", "1 kg"), in("dT", "1 K")}, none, "INVALID_INPUT",
       "every quantity of rel_heat is given; leave out the one to compute (or pass target=)."},
      // The lhs is missing and becomes the target; the others are needed.
      {"rel_motion", {in("u", "1 m/s")}, none, "NEEDS_INPUT",
       "rel_motion needs a (acceleration, m/s^2), t (time taken, s). "
       "Example: solve('rel_motion', u='... m/s', a='... m/s^2', t='... s')."},
      // Two missing, neither the lhs: no target; the example leaves out the lhs.
      {"rel_motion", {in("s", "1 m"), in("u", "1 m/s")}, none, "NEEDS_INPUT",
       "rel_motion needs a (acceleration, m/s^2), t (time taken, s). "
       "Example: solve('rel_motion', u='... m/s', a='... m/s^2', t='... s')."},
      {"rel_motion", {in("s", "1 m")}, "t", "NEEDS_INPUT",
       "rel_motion needs u (initial speed, m/s), a (acceleration, m/s^2). "
       "Example: solve('rel_motion', s='... m', u='... m/s', a='... m/s^2')."},
      // The default of dT has a unit that does not parse: dT stays missing, shown by its kind.
      {"rel_heat", {in("m", "2 kg")}, none, "NEEDS_INPUT",
       "rel_heat needs dT (temperature_difference, K). "
       "Example: solve('rel_heat', m='... kg', c='... J/(kg*K)', dT='... K')."},
      {"rel_odd", {}, none, "NEEDS_INPUT",
       "rel_odd needs x (mystery, ). Example: solve('rel_odd', x='... ')."},
      // A symbol whose kind the pack lacks is a defect of the pack.
      {"rel_odd", {in("x", "1")}, none, "INTERNAL_ERROR", kDefect},
  };
  for (const auto& c : cases) {
    SolveOutcome o = run(c.key, c.inputs, c.target);
    EXPECT_EQ(o.outcome, c.code) << c.message;
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(solve_outcome_json(o), "{\"outcome\":\"" + std::string(c.code) + "\",\"message\":" +
                                         json_to_text(Json::string(c.message)) + ",\"value\":null,\"unit\":null}");
  }
}

TEST(Relation, OffsetsAndDefaults) {
  // A temperature takes the Celsius offset, a temperature difference does not; the same holds
  // for a default (5 degC of rise is 5 K, not 278.15 K).
  SolveOutcome o = run("rel_warm", {in("T1", "20 degC")});
  ASSERT_EQ(o.outcome, "SOLVED") << o.message;
  EXPECT_EQ(o.si, (std::vector<std::pair<std::string, double>>{{"T1", 20.0 + 273.15}, {"dT", 5.0}}));
  expect_value(o, 298.15, "T2");
  EXPECT_EQ(o.assumptions, std::vector<std::string>{"default dT"});
  EXPECT_EQ(o.phrase, "final temperature");

  o = run("rel_warm", {in("dT", "5 degC"), in("T1", "20 degC")});
  EXPECT_EQ(o.si, (std::vector<std::pair<std::string, double>>{{"dT", 5.0}, {"T1", 20.0 + 273.15}}));
  EXPECT_TRUE(o.assumptions.empty());
  o = run("rel_warm", {in("T1", "20 degC"), in("T2", "30 degC")});
  EXPECT_EQ(o.message, "every quantity of rel_warm is given; leave out the one to compute (or pass target=).");
  o = run("rel_warm", {in("T1", "20 degC"), in("T2", "30 degC")}, "dT");
  expect_value(o, 10.0, "dT");
  o = run("rel_warm", {in("T2", "300")}, "T1");
  expect_value(o, 295.0, "T1");

  // The default of m has a unit of another dimension: m stays missing and is computed.
  o = run("rel_heat", {in("Q", "83720 J"), in("dT", "10 K")});
  ASSERT_EQ(o.outcome, "SOLVED") << o.message;
  EXPECT_EQ(o.solved_for, std::optional<std::string>("m"));
  expect_value(o, 2.0, "m");
  EXPECT_EQ(o.assumptions, (std::vector<std::string>{"no phase change", "the substance is water"}));

  // An empty assumption text is an assumption; a target is never defaulted.
  o = run("rel_growth", {in("P2", "150 W")});
  ASSERT_EQ(o.outcome, "SOLVED") << o.message;
  expect_value(o, 0.4054651081081644, "g");
  EXPECT_EQ(o.unit, std::optional<std::string>("1"));
  EXPECT_EQ(o.assumptions, std::vector<std::string>{""});
  o = run("rel_heat", {in("Q", "83720 J"), in("m", "2 kg"), in("dT", "10 K")}, "c");
  expect_value(o, 4186.0, "c");
  EXPECT_TRUE(o.assumptions == std::vector<std::string>{"no phase change"});
}

TEST(Relation, NumericFailuresAreExplained) {
  struct Case {
    const char* key;
    std::vector<NamedInput> inputs;
    Target target;
    std::string message;
  };
  const std::string advice = " These inputs cannot all hold at once: check each value and its unit.";
  const Case cases[] = {
      {"rel_heat", {in("m", "0 kg"), in("dT", "10 K")}, none,
       "Heat to warm a mass: mass (m) must be greater than zero, but it was given as 0 kg. Check this input."},
      {"rel_heat", {in("m", "-3000 g"), in("dT", "10 K")}, none,
       "Heat to warm a mass: mass (m) must be greater than zero, but it was given as -3000 g. Check this input."},
      {"rel_motion", {in("s", "1 m"), in("u", "1 m/s"), in("t", "-0.5")}, "a",
       "Distance under constant acceleration: time taken (t) must be zero or more, but it was given as -0.5 s. "
       "Check this input."},
      {"rel_motion", {in("s", "16 m"), in("u", "10 m/s"), in("a", "-2 m/s^2")}, none,
       "Distance under constant acceleration: these inputs allow 2 values of time taken (t): 2 s, 8 s. The formula "
       "alone cannot choose between them; use a capability or a condition that tells them apart."},
      {"rel_speed", {in("u", "3 m/s"), in("a", "2 m/s^2"), in("s", "4 m")}, none,
       "Speed after accelerating: these inputs allow 2 values of speed at the end (v): 5 m/s, -5 m/s. The formula "
       "alone cannot choose between them; use a capability or a condition that tells them apart."},
      {"rel_speed", {in("u", "1 m/s"), in("a", "-1 m/s^2"), in("s", "10 m")}, none,
       "Speed after accelerating: with these inputs, no real value of speed at the end (v) satisfies the formula "
       "(it would need, for example, the square root or logarithm of a negative number, or a division by zero)." +
           advice},
      {"rel_gap", {in("d", "1 m"), in("x2", "3 m")}, none,
       "Gap between two marks: with these inputs, no real value of length (x1) satisfies the formula (it would "
       "need, for example, the square root or logarithm of a negative number, or a division by zero)." +
           advice},
      {"rel_extreme", {in("c", "2 m"), in("k", "1000")}, none,
       "Exponential growth: with these inputs, size (y) comes out at about 1e434 m, larger than the largest number "
       "this program can represent (about 1e308)."},
      {"rel_extreme", {in("c", "-2 m"), in("k", "1000")}, none,
       "Exponential growth: with these inputs, size (y) would come out at about -1e434 m, which is impossible: it "
       "must be greater than zero." +
           advice},
      // exp(-800) underflows to an exact zero; 2 exp(-720) is subnormal.
      {"rel_extreme", {in("c", "2 m"), in("k", "-800")}, none,
       "Exponential growth: with these inputs, size (y) comes out at about 1e-348 m, smaller than the smallest "
       "number this program can represent (about 1e-308): it is effectively zero."},
      {"rel_extreme", {in("c", "2 m"), in("k", "-720")}, none,
       "Exponential growth: with these inputs, size (y) comes out at about 1e-313 m, smaller than the smallest "
       "number this program can represent (about 1e-308): it is effectively zero."},
      {"rel_extreme", {in("c", "-2 m"), in("k", "1")}, none,
       "Exponential growth: with these inputs, size (y) would come out as -5.437 m, which is impossible: it must "
       "be greater than zero." +
           advice},
      {"rel_growth", {in("P1", "100 W"), in("P2", "0.1 kW")}, none,
       "Growth as a logarithm: with these inputs growth (g) cannot be computed reliably: nearly equal quantities "
       "cancel in the formula and no digit of the result survives in double precision. Check each value and its "
       "unit."},
  };
  for (const auto& c : cases) {
    SolveOutcome o = run(c.key, c.inputs, c.target);
    EXPECT_EQ(o.outcome, "INVALID_INPUT") << c.message;
    EXPECT_EQ(o.message, c.message);
    EXPECT_TRUE(o.solved_for.has_value()) << c.message;
    EXPECT_FALSE(o.si.empty()) << c.message;
    EXPECT_FALSE(o.value || o.unit || o.target) << c.message;
    EXPECT_TRUE(o.assumptions.empty() && o.name.empty() && o.phrase.empty()) << c.message;
  }
  SolveOutcome o = run("rel_heat", {in("m", "0 kg"), in("dT", "10 K")});
  EXPECT_EQ(o.solved_for, std::optional<std::string>("Q"));
  EXPECT_EQ(o.si, (std::vector<std::pair<std::string, double>>{{"m", 0.0}, {"dT", 10.0}, {"c", 4186.0}}));
}

TEST(Relation, GradingByRelativeError) {
  // x2 - x1 of nearly equal positions: the bound of the difference is 6 u 1000 = 1.3e-12 m.
  struct Case {
    double x2;
    const char* code;
    std::string message;  // empty: solved
  };
  const std::string advice =
      " Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
  const std::string unreliable =
      "Gap between two marks: with these inputs gap (d) cannot be computed reliably: nearly equal quantities "
      "cancel in the formula." + advice;
  const Case cases[] = {
      {1000.00000004321, "OUT_OF_SCOPE",
       "Gap between two marks: with these inputs only about 4 significant digits of gap (d) are certain (nearly "
       "equal quantities cancel in the formula): gap ≈ 4.321e-08 m." + advice},
      {1000.00000000257, "OUT_OF_SCOPE",
       "Gap between two marks: with these inputs only about 3 significant digits of gap (d) are certain (nearly "
       "equal quantities cancel in the formula): gap ≈ 2.57e-09 m." + advice},
      {1000.00000000043, "OUT_OF_SCOPE",
       "Gap between two marks: with these inputs only about 2 significant digits of gap (d) are certain (nearly "
       "equal quantities cancel in the formula): gap ≈ 4.3e-10 m." + advice},
      {1000.00000000002, "OUT_OF_SCOPE", unreliable},        // rel 0.067: one digit
      {1000 + 0x1p-39, "OUT_OF_SCOPE", unreliable},          // 16 units in the last place: rel 0.73, no digit
      {1000.0000004321, "SOLVED", ""},                        // rel 3e-6
      {1000 + 0x1p-41, "SOLVED", ""},                         // the bound exceeds the value: exactly 0
  };
  for (const auto& c : cases) {
    SolveOutcome o = run("rel_gap", {in("x1", "1000 m"), in_float("x2", c.x2)});
    EXPECT_EQ(o.outcome, c.code) << c.x2;
    EXPECT_EQ(o.message, c.message);
    if (c.message.empty()) {
      ASSERT_TRUE(o.value);
      EXPECT_EQ(*o.value, c.x2 == 1000 + 0x1p-41 ? 0.0 : c.x2 - 1000) << c.x2;
      continue;
    }
    EXPECT_EQ(solve_outcome_json(o), "{\"outcome\":\"OUT_OF_SCOPE\",\"message\":" +
                                         json_to_text(Json::string(c.message)) +
                                         ",\"value\":null,\"unit\":null,\"solved_for\":\"d\",\"si\":[[\"x1\",1000.0],"
                                         "[\"x2\"," + float_repr(c.x2) + "]]}");
  }

  // Without dimensions_consistent the same values come back with the working but no value.
  for (double x2 : {1000.00000004321, 1003.0}) {
    SolveOutcome o = run("rel_rule", {in("x1", "1000 m"), in_float("x2", x2)});
    EXPECT_EQ(solve_outcome_json(o), "{\"outcome\":\"INTERNAL_ERROR\",\"message\":\"\",\"value\":null,\"unit\":\"m\","
                                     "\"solved_for\":\"d\",\"si\":[[\"x1\",1000.0],[\"x2\"," +
                                         float_repr(x2) + "]],\"target\":\"d\",\"phrase\":\"gap\",\"name\":\"Rule of "
                                                          "thumb\",\"equation\":\"d = x2 - x1\"}");
  }
}

TEST(Relation, AKeyOfAProcedureAndARelationTakesTheProcedureRoad) {
  SolveOutcome o = run("rel_both", {in("x", "2 m")}, "x");
  EXPECT_EQ(o.outcome, "SOLVED") << o.message;
  EXPECT_EQ(o.name, "Both, as a procedure");
  EXPECT_EQ(o.solved_for, std::optional<std::string>("y"));
  EXPECT_EQ(o.values.size(), 1u);
  // The relation path alone would refuse the target given as an input.
  o = run_relation_call(relations_pack(), rel("rel_both"), "rel_both", {in("x", "2 m")}, "x");
  EXPECT_EQ(o.message, "x is given as an input and asked for as the target.");

  // A relation key answers; the symbol whose kind is missing is only a defect when it is read.
  o = run("rel_odd", {in("y", "2 m")});
  EXPECT_EQ(solve_outcome_json(o), "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":2.0,\"unit\":\"\","
                                   "\"solved_for\":\"x\",\"si\":[[\"y\",2.0]],\"target\":\"x\",\"phrase\":\"mystery\","
                                   "\"name\":\"Odd kind\",\"equation\":\"y = x\"}");
}

// ---- the formula path on small relations of its own -------------------------------------

constexpr const char* kPathPack = R"json({
 "kinds": {"length": {"dim": ["0", "1"], "unit": "m"}},
 "relations": [
  {"key": "cancel", "order": ["y", "x1", "x2"], "dimensions_consistent": true,
   "symbols": {"y": {"kind": "length", "sign": "positive"}, "x1": {"kind": "length"}, "x2": {"kind": "length"}},
   "forms": {"y": [{"form": {"+": [{"s": "x2"}, {"*": [{"n": -1}, {"s": "x1"}]}]}, "terms": [], "bounded_terms": []}]},
   "residual_terms": [{"s": "y"}, {"*": [{"n": -1}, {"s": "x2"}]}, {"s": "x1"}], "residual_bounded": []},
  {"key": "rewrite", "order": ["y", "x"],
   "symbols": {"y": {"kind": "length"}, "x": {"kind": "length"}},
   "forms": {"y": [{"form": {"+": [{"+": [{"s": "x"}, {"n": 1}]}, {"n": -1}]}, "variants": [{"s": "x"}],
                    "terms": [], "bounded_terms": []}]},
   "residual_terms": [], "residual_bounded": []},
  {"key": "twins", "order": ["y", "x"],
   "symbols": {"y": {"kind": "length"}, "x": {"kind": "length"}},
   "forms": {"y": [{"form": {"s": "x"}, "terms": [], "bounded_terms": []},
                   {"form": {"*": [{"s": "x"}, {"n": 1.0000005}]}, "terms": [], "bounded_terms": []},
                   {"form": {"*": [{"s": "x"}, {"n": 1.000002}]}, "terms": [], "bounded_terms": []}]},
   "residual_terms": [], "residual_bounded": []},
  {"key": "huge", "order": ["y", "x"],
   "symbols": {"y": {"kind": "length"}, "x": {"kind": "length"}},
   "forms": {"y": [{"form": {"*": [{"n": 1e300}, {"n": 1e300}, {"^": [{"n": 1e300}, {"n": -1}]}]},
                    "terms": [], "bounded_terms": []},
                   {"form": {"*": [{"^": [{"s": "x"}, {"n": 2}]}, {"^": [{"s": "x"}, {"n": -1}]}]},
                    "alt": {"s": "x"}, "terms": [], "bounded_terms": []}]},
   "residual_terms": [{"s": "y"}, {"*": [{"n": -1}, {"s": "x"}]}], "residual_bounded": []}
 ]
})json";

const Pack& path_pack() {
  static const Pack pack = std::get<Pack>(load_pack_text(kPathPack));
  return pack;
}

const RelationSpec& path_rel(const char* key) { return *find_relation(path_pack().relations, key); }

TEST(FormulaPath, BranchesRewritesAndRanges) {
  // The rewrite that loses no digit is chosen; without residual terms the refinement adds
  // nothing, so the bound is that of the chosen tree.
  FormulaBindings b{{"x", 1e-10}};
  FormulaResult r = solve_formula(path_rel("rewrite"), "y", b);
  ASSERT_TRUE(std::holds_alternative<FormulaSolution>(r));
  EXPECT_EQ(std::get<FormulaSolution>(r).value, 1e-10);
  EXPECT_EQ(std::get<FormulaSolution>(r).bound, 1e-10 * 0x1p-52);
  EXPECT_EQ(residual_check(path_rel("rewrite"), {{"x", 1.0}, {"y", 5.0}}), std::make_optional(std::pair(0.0, 0.0)));

  // Branches within one part in a million are one solution; 2e-6 apart they are two.
  r = solve_formula(path_rel("twins"), "y", {{"x", 3.0}});
  ASSERT_TRUE(std::holds_alternative<FormulaFailure>(r));
  const FormulaFailure& f = std::get<FormulaFailure>(r);
  EXPECT_EQ(f.kind, FormulaFailureKind::SeveralValues);
  EXPECT_EQ(f.values, (std::vector<double>{3.0, 3.0 * 1.000002}));

  // An overflow whose magnitude says it need not overflow drops its branch without a trace; a
  // form that overflows gives way to its alternative.
  r = solve_formula(path_rel("huge"), "y", {{"x", 1e200}});
  ASSERT_TRUE(std::holds_alternative<FormulaSolution>(r));
  EXPECT_EQ(std::get<FormulaSolution>(r).value, 1e200);

  // A positive target indistinguishable from zero.
  r = solve_formula(path_rel("cancel"), "y", {{"x1", 1000.0}, {"x2", 1000 + 0x1p-41}});
  ASSERT_TRUE(std::holds_alternative<FormulaFailure>(r));
  EXPECT_EQ(std::get<FormulaFailure>(r).kind, FormulaFailureKind::ResultViolatesSign);
  EXPECT_EQ(std::get<FormulaFailure>(r).values, std::vector<double>{0.0});

  // A target without forms, and one the relation does not know.
  EXPECT_EQ(std::get<FormulaFailure>(solve_formula(path_rel("cancel"), "x1", {{"y", 1.0}, {"x2", 2.0}})).kind,
            FormulaFailureKind::NoRealValue);
  EXPECT_EQ(std::get<FormulaFailure>(solve_formula(path_rel("cancel"), "zz", {})).symbol, "zz");
}

TEST(FailureText, SentencesAndFallbacks) {
  const Pack& pack = relations_pack();
  auto failure = [](FormulaFailureKind kind, const char* symbol) {
    FormulaFailure f;
    f.kind = kind;
    f.symbol = symbol;
    return f;
  };
  const auto& motion = rel("rel_motion").symbols;
  const auto& growth = rel("rel_growth").symbols;

  FormulaFailure f = failure(FormulaFailureKind::InputViolatesSign, "t");
  f.value = -0.5;
  EXPECT_EQ(explain_numeric_failure(motion, pack, f, {}),
            "time taken (t) must be zero or more, but it was given as -0.5 s. Check this input.");
  EXPECT_EQ(explain_numeric_failure(motion, pack, f, {{"t", "default: "}}),
            "time taken (t) must be zero or more, but it was given as default: . Check this input.");
  EXPECT_EQ(failure_fallback_text(motion, f), "t = -0.5 violates 'nonnegative'.");
  f.symbol = "zz";
  EXPECT_EQ(explain_numeric_failure(motion, pack, f, {}), "");
  EXPECT_EQ(failure_fallback_text(motion, f), "zz = -0.5 violates ''.");

  // A dimensionless kind ("1") shows no unit.
  f = failure(FormulaFailureKind::SeveralValues, "g");
  f.values = {2, -2.00004};
  EXPECT_EQ(explain_numeric_failure(growth, pack, f, {}),
            "these inputs allow 2 values of growth (g): 2, -2. The formula alone cannot choose between them; use a "
            "capability or a condition that tells them apart.");
  EXPECT_EQ(failure_fallback_text(growth, f), "2 admissible values for g (2, -2.00004); the branch is not determined.");
  f.values.clear();
  EXPECT_EQ(explain_numeric_failure(growth, pack, f, {}), "");
  f.kind = FormulaFailureKind::ResultViolatesSign;
  EXPECT_EQ(explain_numeric_failure(growth, pack, f, {}), "");
  EXPECT_EQ(failure_fallback_text(growth, f), "no admissible real value for g.");

  f = failure(FormulaFailureKind::OutOfRange, "s");
  f.magnitude = -320.4;
  EXPECT_EQ(explain_numeric_failure(motion, pack, f, {}),
            "with these inputs, distance travelled (s) comes out at about 1e-321 m, smaller than the smallest number "
            "this program can represent (about 1e-308): it is effectively zero.");
  f.magnitude = 0;
  EXPECT_EQ(explain_numeric_failure(motion, pack, f, {}),
            "with these inputs, distance travelled (s) comes out at about 1e0 m, larger than the largest number this "
            "program can represent (about 1e308).");
  f.symbol = "g";
  f.magnitude = 400.2;
  EXPECT_EQ(explain_numeric_failure(growth, pack, f, {}),
            "with these inputs, growth (g) comes out at about 1e400, larger than the largest number this program can "
            "represent (about 1e308).");
  f.kind = FormulaFailureKind::ImpossibleOutOfRange;
  f.sign = 1;
  EXPECT_EQ(explain_numeric_failure(growth, pack, f, {}),
            "with these inputs, growth (g) would come out at about 1e400, which is impossible: it must be valid. "
            "These inputs cannot all hold at once: check each value and its unit.");
  EXPECT_EQ(failure_fallback_text(growth, f), "no admissible real value for g.");
  f.kind = FormulaFailureKind::Unreliable;
  EXPECT_EQ(failure_fallback_text(growth, f), "g cannot be computed reliably.");

  // The cancellation refusal: digits from -log10 of the relative error.
  const RelationSymbol& t = motion[3];
  EXPECT_EQ(cancellation_text(pack, "Motion", t, 1.23456, 2e-4),
            "Motion: with these inputs only about 3 significant digits of time taken (t) are certain (nearly equal "
            "quantities cancel in the formula): time taken ≈ 1.23 s. Give the inputs with more significant digits, "
            "or check that they are not almost equal by mistake.");
  EXPECT_EQ(cancellation_text(pack, "Motion", t, 1.23456, 0.05),
            "Motion: with these inputs time taken (t) cannot be computed reliably: nearly equal quantities cancel in "
            "the formula. Give the inputs with more significant digits, or check that they are not almost equal by "
            "mistake.");
  EXPECT_EQ(cancellation_text(pack, "Growth", growth[0], 0.5, 0.002),
            "Growth: with these inputs only about 2 significant digits of growth (g) are certain (nearly equal "
            "quantities cancel in the formula): growth ≈ 0.5. Give the inputs with more significant digits, or check "
            "that they are not almost equal by mistake.");

  EXPECT_EQ(value_with_unit(1234.5678, "m"), "1235 m");
  EXPECT_EQ(value_with_unit(-2e-9, ""), "-2e-09");
}

}  // namespace
