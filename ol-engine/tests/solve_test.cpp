/*
 * Runs solve and solve_write over a small in-memory pack and compares the outcomes, often down to
 * the exact JSON text, with expected ones. Each fixture test gets its own pack, whose native
 * capabilities go through a fake dispatcher: it returns the answer held in one global and records
 * the key, the inputs and a call count in others. A test therefore sets the answer before calling
 * solve and reads the records afterwards, and a count of zero proves that a refusal came before
 * dispatch. Capabilities not marked native are computed from the pack's own expressions instead.
 * The last test leaves solve aside and checks what the loader marks on its records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/solve.h"

namespace {

// A small pack: kinds, one native capability with inputs of every reading route, one capability
// computed from formulas, and a few for single checks.
constexpr const char* kPack = R"json({
 "kinds": {
  "length": {"dim": ["0", "1"], "unit": "m"},
  "mass_flow_rate": {"dim": ["1", "0", "-1"], "unit": "kg/s"},
  "power": {"dim": ["1", "2", "-3"], "unit": "W"},
  "temperature": {"dim": ["0", "0", "0", "0", "1"], "unit": "K"},
  "temperature_difference": {"dim": ["0", "0", "0", "0", "1"], "unit": "K", "difference": true}
 },
 "relations": [],
 "procedures": [
  {"key": "energy_fake", "name": "Fake capability", "method": "y = 2 x", "primary": "y", "native": true,
   "structured_example": "solve('energy_fake', x='1 m', m_dot='2 kg/s')", "assumptions": ["steady state", "no losses"],
   "inputs": [
    {"symbol": "x", "kind": "length", "meaning": "length of the thing", "type": "number"},
    {"symbol": "m_dot", "kind": "mass_flow_rate", "meaning": "mass flow"},
    {"symbol": "T", "kind": "temperature", "meaning": "temperature", "required": false},
    {"symbol": "dT", "kind": "temperature_difference", "meaning": "temperature rise", "required": false},
    {"symbol": "k", "kind": "number", "meaning": "a plain factor", "required": false},
    {"symbol": "w", "kind": "mystery", "meaning": "a kind the pack lacks", "required": false},
    {"symbol": "cnt", "kind": "integer", "meaning": "a count", "required": false},
    {"symbol": "poles", "kind": "number", "type": "integer", "min": 2, "max": 200, "meaning": "poles", "required": false},
    {"symbol": "mode", "kind": "number", "type": "choice", "choices": ["fast", "slow"], "meaning": "mode", "required": false},
    {"symbol": "v", "kind": "number", "type": "vector", "meaning": "values", "required": false},
    {"symbol": "on", "kind": "number", "type": "boolean", "meaning": "switch", "required": false}
   ],
   "outputs": [
    {"symbol": "n_cells", "kind": "number", "meaning": "cells in series"},
    {"symbol": "y", "kind": "length", "meaning": "twice x"},
    {"symbol": "P", "kind": "power", "meaning": "power"},
    {"symbol": "q", "kind": "mystery", "meaning": "unknown kind"}
   ]},
  {"key": "energy_cond", "name": "Conditioned", "primary": "y", "native": true,
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
   "outputs": [{"symbol": "y", "kind": "number", "meaning": "y"}],
   "conditions": [{"text": "x > 1", "diff": {"+": [{"s": "x"}, {"n": -1}]}, "op": ">"},
                  {"text": "x <= 4", "diff": {"^": [{"+": [{"n": 4}, {"*": [{"n": -1}, {"s": "x"}]}]}, {"q": [1, 2]}]},
                   "op": ">="},
                  {"text": "x != 3", "diff": {"+": [{"s": "x"}, {"n": -3}]}, "op": "!="},
                  {"text": "x < 100", "diff": {"+": [{"s": "x"}, {"n": -100}]}, "op": "<"},
                  {"text": "x <= 50", "diff": {"+": [{"s": "x"}, {"n": -50}]}, "op": "<="}]},
  {"key": "energy_eq", "name": "Equal", "primary": "y", "native": true,
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
   "conditions": [{"text": "x == x", "diff": {"n": 0}, "op": "=="}]},
  {"key": "energy_formula", "name": "From formulas", "method": "y = 3 x", "primary": "y",
   "inputs": [{"symbol": "x", "kind": "length", "meaning": "x"},
              {"symbol": "mode", "type": "choice", "choices": ["a"], "meaning": "mode", "required": false},
              {"symbol": "v", "type": "vector", "meaning": "values", "required": false}],
   "outputs": [{"symbol": "y", "kind": "length", "meaning": "three x", "expr": {"*": [{"n": 3}, {"s": "x"}]}},
               {"symbol": "neg", "kind": "number", "meaning": "zero", "expr": {"*": [{"n": -0.0}, {"s": "x"}]}}],
   "equations": [{"lhs": {"s": "y"}, "rhs": {"*": [{"n": 3}, {"s": "x"}]}}]},
  {"key": "energy_formula_bad", "name": "Bad formulas", "primary": "y",
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
   "outputs": [{"symbol": "y", "kind": "number", "meaning": "y", "expr": {"^": [{"s": "x"}, {"q": [1, 2]}]}},
               {"symbol": "tiny", "kind": "number", "meaning": "tiny",
                "expr": {"*": [{"n": 1e-200}, {"n": 1e-200}, {"s": "x"}]}},
               {"symbol": "big", "kind": "number", "meaning": "big", "expr": {"*": [{"n": 1e300}, {"n": 1e300}]}},
               {"symbol": "none", "kind": "number", "meaning": "no formula"}],
   "equations": []},
  {"key": "energy_off", "name": "Off by a little", "primary": "y",
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
   "outputs": [{"symbol": "y", "kind": "number", "meaning": "y", "expr": {"s": "x"}}],
   "equations": [{"lhs": {"s": "y"}, "rhs": {"+": [{"s": "x"}, {"n": 3e-9}]}}]},
  {"key": "energy_unbound", "name": "Unbound", "primary": "y",
   "inputs": [{"symbol": "x", "kind": "number", "meaning": "x"}],
   "outputs": [{"symbol": "y", "kind": "number", "meaning": "y", "expr": {"s": "x"}}],
   "equations": [{"lhs": {"s": "y"}, "rhs": {"s": "x"}}, {"lhs": {"s": "y"}, "rhs": {"s": "nothing"}}]},
  {"key": "energy_bare", "name": "Bare", "primary": "out", "native": true},
  {"key": "energy_clock", "name": "Clock", "primary": "h", "native": true,
   "inputs": [{"symbol": "clock", "kind": "number", "meaning": "local clock time in decimal hours or hh:mm"},
              {"symbol": "t", "kind": "number", "meaning": "a duration in hours", "required": false}]}
 ]
})json";

// Parses kPack once and shares the result, with no dispatcher set, which is what the
// missing-dispatcher check needs. A load error is reported as a test failure and yields an empty
// pack, so the callers still get a valid reference. Being const, it has to be copied before a test
// changes it.
const Pack& test_pack() {
  static const Pack pack = [] {
    PackLoad r = load_pack_text(kPack);
    if (auto* e = std::get_if<std::string>(&r)) {
      ADD_FAILURE() << *e;
      return Pack{};
    }
    return std::move(std::get<Pack>(r));
  }();
  return pack;
}

// The fake dispatcher answers what the test put here, and remembers what it was handed.
RunResult g_answer;
// Each dispatch overwrites the key and inputs, so after several calls only the last is visible,
// while the count adds up until something resets it.
ProcInputs g_seen;
std::string g_seen_key;
int g_calls = 0;

// Parses the text anew on each call, so a test may change its pack without touching another's. A
// load error makes std::get throw here instead of giving a half-built pack.
Pack pack_with_dispatcher() {
  PackLoad r = load_pack_text(kPack);
  Pack p = std::move(std::get<Pack>(r));
  // The lambda captures nothing and reads the globals when it is called, so a test can change
  // g_answer between two calls to solve on the same pack.
  p.run = [](std::string_view key, const ProcInputs& inputs) {
    ++g_calls;
    g_seen_key = std::string(key);
    g_seen = inputs;
    return g_answer;
  };
  return p;
}

// Takes the number as text because its spelling survives to the output: "4" is written as 4 and
// "6000.0" as 6000.0 in the expected JSON.
Json num(const char* text) { return Json::number(text); }

// The default residual of 0 passes the self-check, so tests that are not about the check can leave
// it out.
RunResult solved(std::vector<OutputEntry> outputs, double residual = 0.0) {
  return RunSolved{std::move(outputs), residual};
}

// The default answer: four outputs of different JSON shapes.
RunResult typical() {
  // The primary output y stands second, so a value taken by position instead of by symbol would
  // show. "extra" is not declared in the pack, which gives its row an empty unit.
  return solved({{"n_cells", num("4")},
                 {"y", num("6000.0")},
                 {"P", Json::object({{"re", num("1.0")}, {"im", num("2.0")}})},
                 {"extra", Json::array({num("1"), num("2")})}});
}

// The index picks the variant alternative outright: 1 is text, 2 a whole number and 3 a
// floating-point number. Naming it keeps an argument from being converted to some other
// alternative.
NamedInput in(const char* name, const char* text) { return NamedInput{name, InputValue(std::in_place_index<1>, text)}; }
NamedInput in_int(const char* name, std::int64_t i) { return NamedInput{name, InputValue(std::in_place_index<2>, i)}; }
NamedInput in_float(const char* name, double x) { return NamedInput{name, InputValue(std::in_place_index<3>, x)}; }
// Reaches the values the three helpers above cannot build, such as booleans, null and arrays. The
// text must be valid JSON, because the parsed value is dereferenced at once.
NamedInput in_json(const char* name, const char* json) { return NamedInput{name, json_to_input(*json_parse(json).value)}; }

// Supplies the two required inputs of energy_fake, read as x = 3000 and m_dot = 2, so that a case
// need only state the input it is about. Extra inputs follow them, which puts the first new one
// third in si; naming x again replaces the 3 km.
std::vector<NamedInput> base(std::vector<NamedInput> more = {}) {
  std::vector<NamedInput> v{in("x", "3 km"), in("m_dot", "2")};
  for (auto& m : more) v.push_back(std::move(m));
  return v;
}

// Expected when no usable answer exists: the dispatcher is absent or does not handle the key, or a
// formula overflows.
const char* kDefect =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it with the question.";
// Expected when an answer exists but fails the self-check. Both texts are compared whole, so a
// change of wording in the engine has to be repeated here.
const char* kWithheld = "I computed a value but it did not pass the checks, so I am not showing it.";

class Solve : public ::testing::Test {
 protected:
  // The globals outlive a test, so without this reset an answer or call count from one test would
  // leak into the next.
  void SetUp() override {
    g_answer = typical();
    g_seen.clear();
    g_seen_key.clear();
    g_calls = 0;
  }
  Pack pack = pack_with_dispatcher();
};

// Keys match exactly, case included, and the empty key is quoted as '' like any other. With no
// record found there is nothing to say about inputs or outputs, so the JSON ends after the unit,
// even though valid inputs and a target were passed.
TEST_F(Solve, UnknownKeyGivesOnlyCodeAndMessage) {
  for (const char* key : {"energy_nope", "", "ENERGY_FAKE"}) {
    SolveOutcome o = solve(pack, key, base(), std::string("y"));
    EXPECT_EQ(solve_outcome_json(o), std::string("{\"outcome\":\"INVALID_INPUT\",\"message\":\"unknown capability '") +
                                         key + "'\",\"value\":null,\"unit\":null}");
  }
  EXPECT_EQ(g_calls, 0);
}

// A key or an input name the caller sends is quoted whole up to 200 characters, and a longer one
// by its first 200 characters and its length, as a typed value is: a 10 MB key or name gives a
// message of a few hundred bytes, not of 10 MB.
TEST_F(Solve, LongKeysAndNamesAreQuotedCut) {
  // This is the input list of energy_fake in pack order, each symbol with its meaning. An input
  // added to or reworded in kPack changes this text and its twin in InputFailuresInTheOrderStated.
  const std::string takes =
      "x (length of the thing), m_dot (mass flow), T (temperature), dT (temperature rise), k (a plain factor), "
      "w (a kind the pack lacks), cnt (a count), poles (poles), mode (mode), v (values), on (switch)";
  const std::string huge(10 * 1024 * 1024, 'k'), cut = "'" + std::string(200, 'k') + "'\u2026 (10485760 characters)";
  std::string accents;
  // Each é is two bytes in UTF-8, so this name has 250 characters in 500 bytes. The expected cut
  // keeps 200 characters and reports 250, which proves that both are counted in characters: a cut
  // at 200 bytes would keep only 100 of them.
  for (int k = 0; k < 250; ++k) accents += "\u00e9";
  std::string accents_cut = "'";
  for (int k = 0; k < 200; ++k) accents_cut += "\u00e9";
  accents_cut += "'\u2026 (250 characters)";
  const auto named = [](const std::string& name) { return NamedInput{name, InputValue(std::in_place_index<1>, "1")}; };
  struct Case {
    std::string key;
    std::vector<NamedInput> inputs;
    std::string message;
  };
  // The lengths 200 and 201 pin the limit. At 200 the text is quoted whole with no count; at 201
  // one character is dropped and the ellipsis and length appear. Keys and input names go through
  // the same cases, since both come from the caller.
  const Case cases[] = {
      {huge, base(), "unknown capability " + cut},
      {std::string(200, 'k'), base(), "unknown capability '" + std::string(200, 'k') + "'"},
      {std::string(201, 'k'), base(), "unknown capability '" + std::string(200, 'k') + "'\u2026 (201 characters)"},
      {accents, base(), "unknown capability " + accents_cut},
      {"energy_fake", base({named(huge)}), cut + " is not an input of energy_fake. It takes: " + takes + "."},
      {"energy_fake", base({named(std::string(200, 'k'))}),
       "'" + std::string(200, 'k') + "' is not an input of energy_fake. It takes: " + takes + "."},
      {"energy_fake", base({named(accents)}), accents_cut + " is not an input of energy_fake. It takes: " + takes + "."},
  };
  for (const auto& c : cases) {
    SolveOutcome o = solve(pack, c.key, c.inputs);
    EXPECT_EQ(o.outcome, "INVALID_INPUT");
    EXPECT_EQ(o.message, c.message) << c.message.substr(0, 60);
    // solve_write produces the JSON directly into a string, and must give the same bytes as
    // building the outcome first and writing it out, for refusals too.
    std::string written;
    solve_write(written, pack, c.key, c.inputs, std::nullopt, nullptr);
    EXPECT_EQ(written, solve_outcome_json(o));
  }
  EXPECT_EQ(g_calls, 0);
}

// x is stated twice, and the later 6 km takes over the value while x keeps its first place in si.
// The requested target n_cells does not displace the primary output: solved_for and target both
// stay y. The phrase is the meaning of the first declared output, and is the same in tests that
// pass no target.
TEST_F(Solve, SolvedOutcomeAndItsJsonForm) {
  SolveOutcome o = solve(pack, "energy_fake", base({in("T", "300 K"), in("x", "6 km"), in("mode", " Fast ")}),
                         std::string("n_cells"));
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_seen_key, "energy_fake");
  // The two 6000.0 values are unrelated: the one in si is 6 km converted, and the one in value is
  // the y row of the prepared answer, since the fake dispatcher computes nothing. mode is missing
  // from si because a choice is not a number.
  EXPECT_EQ(solve_outcome_json(o),
            "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":6000.0,\"unit\":\"m\",\"solved_for\":\"y\","
            "\"si\":[[\"x\",6000.0],[\"m_dot\",2.0],[\"T\",300.0]],"
            "\"values\":[[\"n_cells\",4,\"\"],[\"y\",6000.0,\"m\"],[\"P\",{\"re\":1.0,\"im\":2.0},\"W\"],[\"extra\",[1,2],\"\"]],"
            "\"target\":\"y\",\"phrase\":\"cells in series\",\"assumptions\":[\"steady state\",\"no losses\"],"
            "\"name\":\"Fake capability\",\"equation\":\"y = 2 x\"}");
  // The dispatcher received every stated input, the later statement of x replacing the first.
  ASSERT_EQ(g_seen.size(), 4u);
  // The alternatives of a processed input are 0 for a number, 1 for a whole number, 2 for a
  // choice, 3 for a boolean and 4 for a vector. The choice " Fast " arrives trimmed and in lower
  // case.
  EXPECT_EQ(std::get<0>(g_seen.at("x")), 6000.0);
  EXPECT_EQ(std::get<0>(g_seen.at("m_dot")), 2.0);
  EXPECT_EQ(std::get<2>(g_seen.at("mode")), "fast");
}

TEST_F(Solve, NumbersAreConvertedToSi) {
  struct Case {
    NamedInput input;
    double si;
  };
  // The kind decides the conversion: 20 degC is 293.15 K for a temperature but 20 K for a
  // temperature difference, where the offset must not be added. A bare number is taken as already
  // in the kind's unit. "inf/1" is accepted as a fraction and gives infinity, although plain "inf"
  // is refused in the next test. The kind of w is absent from the pack, and w is then read as a
  // plain number.
  const Case cases[] = {
      {in("T", "20 degC"), 20.0 + 273.15},
      {in("dT", "20 degC"), 20.0},
      {in("dT", "5 K"), 5.0},
      {in_int("T", 7), 7.0},
      {in_float("T", 2.5), 2.5},
      {in("T", "  3.5mK "), 0.0035},
      {in("k", "3 000"), 3000.0},
      {in("k", "1/4"), 0.25},
      {in("k", " 1e3"), 1000.0},
      {in("k", "-2.5E-1"), -0.25},
      // A percentage of a plain number is its fraction: the number divided by 100.
      {in("k", "2%"), 0.02},
      {in("k", " -0.4 % "), -0.004},
      {in("k", "7%"), 0.07},
      {in("k", "1/4%"), 0.0025},
      {in("w", "50%"), 0.5},
      {in("k", "inf/1"), HUGE_VAL},
      {in("k", "1/inf"), 0.0},
      {in_json("k", "true"), 1.0},
      {in_json("k", "false"), 0.0},
      {in("w", "3"), 3.0},
      {in("cnt", "4"), 4.0},
      {in("cnt", "inf/1"), HUGE_VAL},
  };
  for (const auto& c : cases) {
    SolveOutcome o = solve(pack, "energy_fake", base({c.input}));
    EXPECT_EQ(o.outcome, "SOLVED") << c.input.name << ": " << o.message;
    // Two required inputs plus the tested one make three. This has to be an ASSERT, because the
    // next lines index si[2].
    ASSERT_EQ(o.si.size(), 3u) << c.input.name;
    EXPECT_EQ(o.si[2].first, c.input.name);
    // The comparison is exact, so a conversion that rounds once more than the expected expression
    // fails, even if the difference is only the last bit.
    EXPECT_EQ(o.si[2].second, c.si) << c.input.name;
  }
  // Inputs of the other types never enter si.
  SolveOutcome o = solve(pack, "energy_fake",
                         base({in_int("poles", 4), in("mode", "slow"), in("v", "1 2"), in_json("on", "true")}));
  EXPECT_EQ(o.outcome, "SOLVED") << o.message;
  EXPECT_EQ(o.si.size(), 2u);
  // poles is declared with type integer and arrives as a whole number outside si. cnt, above, has
  // only the kind integer, so it travels as a number and does appear in si.
  EXPECT_EQ(std::get<1>(g_seen.at("poles")), 4);
  EXPECT_EQ(std::get<4>(g_seen.at("v")), (std::vector<double>{1, 2}));
  EXPECT_TRUE(std::get<3>(g_seen.at("on")));
}

// The order of checks is what a change could easily disturb: inputs are read as stated, the first
// bad one ends the call, and only when all have been read are missing ones looked for.
TEST_F(Solve, InputFailuresInTheOrderStated) {
  const std::string takes =
      "x (length of the thing), m_dot (mass flow), T (temperature), dT (temperature rise), k (a plain factor), "
      "w (a kind the pack lacks), cnt (a count), poles (poles), mode (mode), v (values), on (switch)";
  struct Case {
    std::vector<NamedInput> inputs;
    const char* code;
    std::string message;
  };
  // A readable number with the wrong unit names that unit, while text that cannot be read at all
  // gets the hint with an example, so "2%" for a length counts as the unit %. Values that came as
  // JSON are quoted in Python style: null as None, true as True, strings in single quotes. With
  // several inputs missing, the symbols are listed first and then the meanings, parted by
  // semicolons.
  const Case cases[] = {
      {base({in("q", "1")}), "INVALID_INPUT", "'q' is not an input of energy_fake. It takes: " + takes + "."},
      {base({in("k", "1/0")}), "INVALID_INPUT", "k='1/0' is not a number."},
      {base({in("k", "0/0")}), "INVALID_INPUT", "k='0/0' is not a number."},
      {base({in("k", "abc")}), "INVALID_INPUT", "k='abc' is not a number."},
      {base({in("k", "inf")}), "INVALID_INPUT", "k='inf' is not a number."},
      {base({in("k", "nan")}), "INVALID_INPUT", "k='nan' is not a number."},
      {base({in("k", "1/x")}), "INVALID_INPUT", "k='1/x' is not a number."},
      {base({in("k", "  ")}), "INVALID_INPUT", "k='  ' is not a number."},
      {base({in("k", "3 m")}), "INVALID_INPUT", "k='3 m' is not a number."},
      {base({in("k", "%")}), "INVALID_INPUT", "k='%' is not a number."},
      {base({in("k", "2%%")}), "INVALID_INPUT", "k='2%%' is not a number."},
      {base({in("k", "%2")}), "INVALID_INPUT", "k='%2' is not a number."},
      {base({in("k", "inf%")}), "INVALID_INPUT", "k='inf%' is not a number."},
      {base({in("x", "2%")}), "INVALID_INPUT", "x is a length: its unit must be like m, not '%'."},
      {base({in_json("k", "[1, \"a\"]")}), "INVALID_INPUT", "k=[1, 'a'] is not a number."},
      {base({in_json("k", "null")}), "INVALID_INPUT", "k=None is not a number."},
      {base({in("x", "3 kg")}), "INVALID_INPUT", "x is a length: its unit must be like m, not 'kg'."},
      {base({in("m_dot", "3 kg")}), "INVALID_INPUT", "m_dot is a mass flow rate: its unit must be like kg/s, not 'kg'."},
      {base({in("x", "abc")}), "INVALID_INPUT", "cannot read x='abc': give a number and a unit of length (e.g. '3 m')."},
      {base({in("x", "3 furlongs")}), "INVALID_INPUT",
       "cannot read x='3 furlongs': give a number and a unit of length (e.g. '3 m')."},
      {base({in_json("m_dot", "true")}), "INVALID_INPUT",
       "cannot read m_dot=True: give a number and a unit of mass flow rate (e.g. '3 kg/s')."},
      {base({in("poles", "2.5")}), "INVALID_INPUT", "poles: expected a whole number written exactly, got '2.5'."},
      {base({in_int("poles", 400)}), "INVALID_INPUT", "poles: must be at most 200, got 400."},
      {base({in("mode", "medium")}), "INVALID_INPUT", "mode: one of fast, slow; got 'medium'."},
      {base({in_int("v", 5)}), "INVALID_INPUT", "v: expected a vector, got 5."},
      {base({in_float("v", 0.5)}), "INVALID_INPUT", "v: expected a vector, got 0.5."},
      // The first failing input decides, and missing inputs are reported only after all are read.
      {{in("k", "abc"), in("x", "3 kg")}, "INVALID_INPUT", "k='abc' is not a number."},
      {{in("k", "abc")}, "INVALID_INPUT", "k='abc' is not a number."},
      {{in("x", "1 m")}, "NEEDS_INPUT",
       "energy_fake needs m_dot (mass flow). Example: solve('energy_fake', x='1 m', m_dot='2 kg/s')."},
      {{}, "NEEDS_INPUT",
       "energy_fake needs x, m_dot (length of the thing; mass flow). Example: solve('energy_fake', x='1 m', m_dot='2 kg/s')."},
  };
  for (const auto& c : cases) {
    SolveOutcome o = solve(pack, "energy_fake", c.inputs);
    EXPECT_EQ(o.outcome, c.code) << c.message;
    EXPECT_EQ(o.message, c.message);
    // These refusals carry no solved_for or si. The message goes through the JSON writer because
    // it quotes what the caller typed, and some cases contain double quotes or other characters
    // that may need escaping.
    EXPECT_EQ(solve_outcome_json(o), "{\"outcome\":\"" + std::string(c.code) + "\",\"message\":" +
                                         json_to_text(Json::string(c.message)) + ",\"value\":null,\"unit\":null}");
  }
  // Checked once after the loop: a single case that reached the dispatcher would leave the count
  // above zero.
  EXPECT_EQ(g_calls, 0);
}

// An input reads hh:mm when its meaning mentions that form, as clock's does and t's does not; the
// kind is number for both.
TEST_F(Solve, AClockInputTakesHoursAndMinutes) {
  struct Case {
    std::vector<NamedInput> inputs;
    double clock;         // the decimal hours handed on
    std::string message;  // else: the refusal
  };
  // 14:30 becomes 14 + 30/60 = 14.5. The minutes need exactly two digits: "14:60" has them and
  // gets the message about the range, while "14:5" and "14:300" do not have the shape of a clock
  // time and fall back to the plain number error. The hours must be unsigned whole digits, but
  // spaces around the parts are allowed. The divisor is written 60.0 because 5 / 60 would be 0 in
  // integer arithmetic.
  const Case cases[] = {
      {{in("clock", "14:30")}, 14.5, ""},
      {{in("clock", " 9 : 05 ")}, 9 + 5 / 60.0, ""},
      {{in("clock", "00:00")}, 0.0, ""},
      {{in("clock", "13:20")}, 13 + 20 / 60.0, ""},
      // The hours are not bounded here: the capability's own range check speaks for 25:00.
      {{in("clock", "25:00")}, 25.0, ""},
      {{in("clock", "13.5")}, 13.5, ""},
      {{in("clock", "14:60")}, 0, "clock='14:60' is not a clock time: its minutes must be from 00 to 59."},
      {{in("clock", "14:99")}, 0, "clock='14:99' is not a clock time: its minutes must be from 00 to 59."},
      {{in("clock", "14:5")}, 0, "clock='14:5' is not a number."},
      {{in("clock", "14:300")}, 0, "clock='14:300' is not a number."},
      {{in("clock", ":30")}, 0, "clock=':30' is not a number."},
      {{in("clock", "-1:30")}, 0, "clock='-1:30' is not a number."},
      {{in("clock", "14:30:00")}, 0, "clock='14:30:00' is not a number."},
      {{in("clock", "1.5:30")}, 0, "clock='1.5:30' is not a number."},
      // Only an input whose meaning offers hh:mm reads it.
      {{in("clock", "1"), in("t", "14:30")}, 0, "t='14:30' is not a number."},
  };
  for (const auto& c : cases) {
    // Without this, the clock left by the previous case would satisfy the count check below even
    // if solve had passed nothing on.
    g_seen.clear();
    SolveOutcome o = solve(pack, "energy_clock", c.inputs);
    if (c.message.empty()) {
      // The typical answer has no row for h, the primary output of energy_clock, and the outcome
      // is still SOLVED. What matters here is only what the dispatcher was given.
      EXPECT_EQ(o.outcome, "SOLVED") << o.message;
      ASSERT_TRUE(g_seen.count("clock")) << o.message;
      EXPECT_EQ(std::get<0>(g_seen.at("clock")), c.clock);
    } else {
      EXPECT_EQ(o.outcome, "INVALID_INPUT");
      EXPECT_EQ(o.message, c.message);
    }
  }
}

// These refusals come after the inputs have been read and before dispatch. Their message starts
// with the capability's display name, not its key.
TEST_F(Solve, WholeNumberKindsAndConditionsRefuseWithTheCapabilityName) {
  struct Case {
    const char* key;
    std::vector<NamedInput> inputs;
    std::string message;  // empty: solved
  };
  // A condition compares its diff with 0, in the order declared. For x = 1 the first gives 1 - 1 =
  // 0, which is not above 0. For x = 5 the second takes the square root of 4 - 5, which has no
  // real value and counts as not holding, while x = 4 gives a root of 0 and passes. NaN, let in
  // through "nan/1", fails the first comparison. energy_eq is refused although its diff is exactly
  // 0: an == condition does not pass.
  const Case cases[] = {
      {"energy_fake", base({in("cnt", "2.5")}), "Fake capability: cnt must be a whole number."},
      {"energy_fake", base({in("cnt", "nan/1")}), "Fake capability: cnt must be a whole number."},
      {"energy_cond", {in("x", "1")}, "Conditioned: the condition x > 1 does not hold for these inputs."},
      {"energy_cond", {in("x", "nan/1")}, "Conditioned: the condition x > 1 does not hold for these inputs."},
      {"energy_cond", {in("x", "5")}, "Conditioned: the condition x <= 4 does not hold for these inputs."},
      {"energy_cond", {in("x", "3")}, "Conditioned: the condition x != 3 does not hold for these inputs."},
      {"energy_cond", {in("x", "2")}, ""},
      {"energy_cond", {in("x", "4")}, ""},
      {"energy_eq", {in("x", "1")}, "Equal: the condition x == x does not hold for these inputs."},
  };
  for (const auto& c : cases) {
    // SetUp runs once per test, not once per case, so the count is reset here to let each case
    // expect exactly 0 or 1.
    g_calls = 0;
    SolveOutcome o = solve(pack, c.key, c.inputs);
    if (c.message.empty()) {
      EXPECT_EQ(o.outcome, "SOLVED") << o.message;
      EXPECT_EQ(g_calls, 1);
      continue;
    }
    EXPECT_EQ(o.outcome, "INVALID_INPUT") << c.message;
    EXPECT_EQ(o.message, c.message);
    // Since the inputs were already converted, the outcome keeps solved_for and si, unlike a
    // reading failure. The unit, rows and name belong to outcomes that got as far as a result, so
    // they stay empty.
    EXPECT_EQ(o.solved_for, std::optional<std::string>("y"));
    EXPECT_FALSE(o.si.empty());
    EXPECT_FALSE(o.unit);
    EXPECT_TRUE(o.values.empty());
    EXPECT_EQ(o.name, "");
    EXPECT_EQ(g_calls, 0);
  }
}

TEST_F(Solve, DispatcherAnswers) {
  // The dispatcher's reason is given the capability's name in front and a full stop behind, and is
  // reported as bad input, because the inputs caused it.
  g_answer = RunRefused{"the power factor must lie in (0, 1]"};
  SolveOutcome o = solve(pack, "energy_fake", base());
  EXPECT_EQ(solve_outcome_json(o),
            "{\"outcome\":\"INVALID_INPUT\",\"message\":\"Fake capability: the power factor must lie in (0, 1].\","
            "\"value\":null,\"unit\":null,\"solved_for\":\"y\",\"si\":[[\"x\",3000.0],[\"m_dot\",2.0]]}");

  // An unhandled key is the engine's failing and not the caller's, so solved_for and si are
  // dropped and only the defect text remains.
  g_answer = RunNotHandled{};
  o = solve(pack, "energy_fake", base());
  EXPECT_EQ(solve_outcome_json(o),
            std::string("{\"outcome\":\"INTERNAL_ERROR\",\"message\":\"") + kDefect + "\",\"value\":null,\"unit\":null}");

  // test_pack leaves run unset. A native capability without a dispatcher must end in the same
  // message as an unhandled one, not in a call through an empty function.
  Pack no_dispatcher = test_pack();
  o = solve(no_dispatcher, "energy_fake", base());
  EXPECT_EQ(o.outcome, "INTERNAL_ERROR");
  EXPECT_EQ(o.message, kDefect);

  // The self-check: at most 1e-9 passes; above it, or NaN, withholds the outputs.
  for (double residual : {0.0, 1e-9}) {
    g_answer = solved({{"y", num("1")}}, residual);
    o = solve(pack, "energy_fake", base());
    EXPECT_EQ(o.outcome, "SOLVED") << residual;
    EXPECT_EQ(o.value, std::optional<double>(1.0));
  }
  // nextafter gives the smallest double above 1e-9; together with the passing 1e-9 it pins the
  // limit as inclusive. NaN is listed because a test written as residual > 1e-9 is false for it
  // and would let the value through.
  for (double residual : {std::nextafter(1e-9, 1.0), 1.0, double(HUGE_VAL), double(NAN)}) {
    g_answer = solved({{"y", num("1")}}, residual);
    o = solve(pack, "energy_fake", base());
    // A withheld outcome still describes the capability and the inputs, and even gives the unit,
    // but the value is null and the values member is absent, so the rejected number cannot be read
    // from any row.
    EXPECT_EQ(solve_outcome_json(o),
              std::string("{\"outcome\":\"INTERNAL_ERROR\",\"message\":\"") + kWithheld +
                  "\",\"value\":null,\"unit\":\"m\",\"solved_for\":\"y\",\"si\":[[\"x\",3000.0],[\"m_dot\",2.0]],"
                  "\"target\":\"y\",\"phrase\":\"cells in series\",\"assumptions\":[\"steady state\",\"no losses\"],"
                  "\"name\":\"Fake capability\",\"equation\":\"y = 2 x\"}")
        << residual;
  }
}

// The members a solved outcome takes from the record are written from the record's written form
// while they are the record's texts, and from the outcome's own texts once they are changed.
TEST_F(Solve, FixedMembersFollowTheOutcomesOwnTexts) {
  // The row keeps the spelling "1", while value is a double and is written 1.0, which explains the
  // two forms in the expected text.
  g_answer = solved({{"y", num("1")}}, 0.0);
  SolveOutcome o = solve(pack, "energy_fake", base());
  // The test is about the prepared tail, so it must exist; with a null pointer the comparisons
  // below would exercise only the slower route.
  ASSERT_NE(o.tail, nullptr);
  const std::string front = "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":1.0,\"unit\":\"m\",\"solved_for\":\"y\","
                            "\"si\":[[\"x\",3000.0],[\"m_dot\",2.0]],\"values\":[[\"y\",1,\"m\"]],";
  EXPECT_EQ(solve_outcome_json(o), front +
                                       "\"target\":\"y\",\"phrase\":\"cells in series\",\"assumptions\":[\"steady "
                                       "state\",\"no losses\"],\"name\":\"Fake capability\",\"equation\":\"y = 2 x\"}");
  // One change of each sort: a text that now needs escaping, a shorter list and an emptied text. A
  // stale tail would still show the old name and both assumptions. The emptied phrase drops its
  // member entirely instead of writing an empty string.
  o.name = "Other \"name\"";
  o.assumptions.pop_back();
  o.phrase.clear();
  EXPECT_EQ(solve_outcome_json(o), front +
                                       "\"target\":\"y\",\"assumptions\":[\"steady state\"],\"name\":\"Other "
                                       "\\\"name\\\"\",\"equation\":\"y = 2 x\"}");
}

TEST_F(Solve, PrimaryValueOnlyWhenAFiniteNumber) {
  // The first y row wins, so 7 is taken and 8 is not. An object, array, null or string gives no
  // value, and the string "3" is not converted. "1e999" is a valid JSON number but exceeds the
  // range of a double, so it gives none either.
  const std::pair<std::vector<OutputEntry>, std::optional<double>> cases[] = {
      {{{"y", num("2.5")}}, 2.5},
      {{{"y", num("-0")}}, -0.0},
      {{{"n_cells", num("1")}, {"y", num("7")}, {"y", num("8")}}, 7.0},
      {{{"y", Json::object({{"re", num("1")}, {"im", num("2")}})}}, std::nullopt},
      {{{"y", Json::array({num("1")})}}, std::nullopt},
      {{{"y", Json()}}, std::nullopt},
      {{{"y", num("1e999")}}, std::nullopt},
      {{{"y", Json::string("3")}}, std::nullopt},
      {{{"n_cells", num("3")}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [outputs, value] : cases) {
    g_answer = solved(outputs);
    SolveOutcome o = solve(pack, "energy_fake", base());
    // A missing or unusable primary value is not an error: the outcome stays SOLVED, the unit is
    // still that of the declared output, and each row the dispatcher gave is kept.
    EXPECT_EQ(o.outcome, "SOLVED");
    EXPECT_EQ(o.message, "");
    EXPECT_EQ(o.value, value) << outputs.size();
    EXPECT_EQ(o.unit, std::optional<std::string>("m"));
    EXPECT_EQ(o.values.size(), outputs.size());
  }
  // Rows take the unit of the declared output with their symbol; unknown kinds and symbols give none.
  g_answer = solved({{"q", num("1")}, {"zz", num("2")}, {"P", num("3")}});
  // q is declared but has a kind the pack lacks, zz is not declared at all, and P has the kind
  // power, whose unit is W. None of them is y, so there is no value.
  SolveOutcome o = solve(pack, "energy_fake", base());
  ASSERT_EQ(o.values.size(), 3u);
  EXPECT_EQ(o.values[0].unit, "");
  EXPECT_EQ(o.values[1].unit, "");
  EXPECT_EQ(o.values[2].unit, "W");
  EXPECT_FALSE(o.value) << "no primary row";

  // A capability without inputs or outputs: empty phrase, unit empty but present.
  g_answer = solved({});
  // Empty lists and texts are left out of the JSON, here si, values, phrase, assumptions and
  // equation. The unit is the exception and is written even when empty.
  o = solve(pack, "energy_bare", {});
  EXPECT_EQ(solve_outcome_json(o),
            "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":null,\"unit\":\"\",\"solved_for\":\"out\","
            "\"target\":\"out\",\"name\":\"Bare\"}");
}

TEST_F(Solve, ProceduresThatAreNotNativeComputeTheirFormulas) {
  // x becomes 2000 and y is 3 * 2000 = 6000, shown as 6000.0 in value and as 6000 in its row. neg
  // is -0.0 * 2000, a negative zero, and must be written as 0 without a sign. The choice "A" is
  // accepted for "a", although no formula uses mode.
  SolveOutcome o = solve(pack, "energy_formula", {in("x", "2 km"), in("mode", "A")});
  EXPECT_EQ(solve_outcome_json(o),
            "{\"outcome\":\"SOLVED\",\"message\":\"\",\"value\":6000.0,\"unit\":\"m\",\"solved_for\":\"y\","
            "\"si\":[[\"x\",2000.0]],\"values\":[[\"y\",6000,\"m\"],[\"neg\",0,\"\"]],\"target\":\"y\","
            "\"phrase\":\"three x\",\"name\":\"From formulas\",\"equation\":\"y = 3 x\"}");
  // The fixture's pack does have a dispatcher, so a count of 0 shows that it was passed over
  // because the record is not native.
  EXPECT_EQ(g_calls, 0);

  // The same kind of input reaches a native capability without trouble in NumbersAreConvertedToSi;
  // the formula route refuses it by name.
  o = solve(pack, "energy_formula", {in("x", "2 km"), in("v", "1 2")});
  EXPECT_EQ(o.message, "v: a vector input is not supported by this build.");

  struct Case {
    const char* key;
    const char* x;
    const char* code;
    std::string message;
  };
  // Outputs are judged in order. For x = 1, tiny is 1e-200 * 1e-200 = 1e-400, below the range of a
  // double, and is reported before big is reached. For x = 1e100 its true size is 1e-300, which
  // fits, so big decides with 1e600. energy_off misses its equation by 3e-9, which relative to 10
  // is 3e-10 and passes, but relative to 1 is above 1e-9. energy_unbound fails because its second
  // equation uses a symbol that has no value.
  const Case cases[] = {
      {"energy_formula_bad", "-1", "INVALID_INPUT", "Bad formulas: y has no real value for these inputs."},
      {"energy_formula_bad", "1", "INVALID_INPUT",
       "Bad formulas: with these inputs, tiny comes out at about 1e-400, smaller than the smallest number this "
       "program can represent (about 1e-308): it is effectively zero."},
      {"energy_formula_bad", "1e-100", "INVALID_INPUT",
       "Bad formulas: with these inputs, tiny comes out at about 1e-500, smaller than the smallest number this "
       "program can represent (about 1e-308): it is effectively zero."},
      {"energy_formula_bad", "1e100", "INTERNAL_ERROR", kDefect},  // big overflows
      {"energy_off", "10", "SOLVED", ""},
      {"energy_off", "1", "INTERNAL_ERROR", kWithheld},
      {"energy_unbound", "1", "INTERNAL_ERROR", kWithheld},
  };
  for (const auto& c : cases) {
    o = solve(pack, c.key, {in("x", c.x)});
    EXPECT_EQ(o.outcome, c.code) << c.key << " x=" << c.x << ": " << o.message;
    EXPECT_EQ(o.message, c.message) << c.key << " x=" << c.x;
  }
}

// Copies of a pack share its loader's key index while their records may differ: each answers by
// its own records, whichever was asked before (solve and solve_write alike).
TEST_F(Solve, PacksSharingAKeyIndexAnswerByTheirOwnRecords) {
  // The copy is altered so that the shared index misleads: the place where the loader found
  // energy_off now holds the renamed record, and a different record with that key stands at the
  // end.
  Pack renamed = pack;
  for (ProcedureSpec& p : renamed.procedures)
    if (p.key == "energy_off") {
      // Copied before p.key changes below, so the new record keeps the key energy_off.
      ProcedureSpec second = p;
      second.name = "Second";
      // The tail holds the written form of the old name, so it must be dropped when the name
      // changes on the record.
      second.outcome_tail = nullptr;
      p.key = "energy_off_renamed";
      renamed.procedures.push_back(std::move(second));
      // push_back may reallocate the vector, which would leave p and the loop's iterators
      // dangling, so the loop has to end here.
      break;
    }
  struct Case {
    const Pack* pack;
    const char* key;
    const char* name;  // empty: no such capability
  };
  // The two packs take turns and keys repeat, so a lookup remembered from one pack would give the
  // wrong name on the next call. energy_off_renamed exists only in the copy, and the original must
  // refuse it even just after the copy has answered it.
  const Case cases[] = {
      {&pack, "energy_off", "Off by a little"},      {&renamed, "energy_off", "Second"},
      {&pack, "energy_off", "Off by a little"},      {&renamed, "energy_off_renamed", "Off by a little"},
      {&renamed, "energy_off", "Second"},            {&pack, "energy_off_renamed", ""},
      {&renamed, "energy_off_renamed", "Off by a little"},
  };
  for (const Case& c : cases) {
    // x is 10 because energy_off passes its self-check there; with 1 the outcome would be withheld
    // and not SOLVED.
    const SolveOutcome o = solve(*c.pack, c.key, {in_int("x", 10)});
    EXPECT_EQ(o.name, c.name) << c.key;
    EXPECT_EQ(o.outcome, *c.name ? "SOLVED" : "INVALID_INPUT") << c.key;
    std::string written;
    solve_write(written, *c.pack, c.key, {in_int("x", 10)});
    EXPECT_EQ(written, solve_outcome_json(o)) << c.key;
  }
}

// The loader marks a record's outcome tail when every text a solved outcome takes from the record
// is ASCII; a text in any such place that is not (valid UTF-8 here) clears the mark of that
// record alone.
TEST(PackLoad, MarksTheRecordsWhoseOutcomeTextsAreAllAscii) {
  // Maps each record's key to its ASCII mark. A record without a tail is left out and not entered
  // as false, so that a lost tail shows as a smaller map and cannot be mistaken for a cleared
  // mark.
  auto marks = [](const std::string& text) {
    std::map<std::string, bool> out;
    PackLoad r = load_pack_text(text);
    if (auto* e = std::get_if<std::string>(&r)) {
      ADD_FAILURE() << *e;
      return out;
    }
    for (const ProcedureSpec& p : std::get<Pack>(r).procedures)
      if (p.outcome_tail) out[p.key] = p.outcome_tail->ascii;
    return out;
  };
  const std::map<std::string, bool> plain = marks(kPack);
  // Guards the loop below, which would pass without checking anything if the map were empty.
  ASSERT_TRUE(plain.count("energy_fake"));
  for (const auto& [key, ascii] : plain) EXPECT_TRUE(ascii) << key;

  struct Case {
    const char* from;
    const char* to;
  };
  // Each edit changes one text that reaches only energy_fake; the unit W sits in the shared kinds
  // table, but no other record has an output of kind power. A hex escape swallows all the hex
  // digits that follow it, so the character after each one must not be a digit or a letter from a
  // to f.
  const Case cases[] = {
      {"\"Fake capability\"", "\"Fake capabilit\xC3\xA9\""},                       // name
      {"\"y = 2 x\"", "\"y = 2 x\xC2\xB2\""},                                      // equation
      {"\"no losses\"", "\"no l\xC3\xB6sses\""},                                   // an assumption
      {"\"symbol\": \"k\",", "\"symbol\": \"\xCE\xBA\","},                         // an input symbol (SI name)
      {"\"cells in series\"", "\"cells in s\xC3\xA9ries\""},                       // the phrase
      {"\"symbol\": \"q\"", "\"symbol\": \"\xCE\xB8\""},                           // an output symbol
      {"\"unit\": \"W\"", "\"unit\": \"\xCE\xA9\""},                               // an output kind's unit
  };
  for (const Case& c : cases) {
    std::string text = kPack;
    // The text to replace must occur exactly once. If it were missing, nothing would be tested,
    // and if it occurred twice, the edit might land in another record.
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    ASSERT_EQ(text.find(c.from, at + 1), std::string::npos) << c.from;
    text.replace(at, std::strlen(c.from), c.to);
    const std::map<std::string, bool> m = marks(text);
    // The same number of records must still carry a tail: a text outside ASCII clears the mark but
    // does not remove the tail.
    ASSERT_EQ(m.size(), plain.size()) << c.to;
    for (const auto& [key, ascii] : m) EXPECT_EQ(ascii, key != "energy_fake") << c.to << " " << key;
  }
}

}  // namespace
