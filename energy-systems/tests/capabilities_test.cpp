// The capabilities built so far, against the committed transcriptions of their steps: every
// fixtures/cap_<name>.json (written by fixtures/gen_<name>.py), every case through the dispatcher
// with typed arguments, and every request through the engine's solve as the desktop sends it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/solve.h"
#include "lib/model.h"
#include "proc_fixture.h"
#include "procedures/dispatch.h"
#include "procarg.h"

namespace {

using proc_fixture::expect_value;
using proc_fixture::f64;
using proc_fixture::typed_arg;


// Each run case must carry key, args and result, since the pointers from find are dereferenced
// unchecked. The result text picks which alternative of RunResult is expected; a text other than
// "refused" or "not_handled" is taken as solved.
TEST(Capabilities, DispatcherAnswersAsTheTranscriptions) {
  // Without a floor here, an empty fixture list would skip the loop below and compare nothing.
  EXPECT_GE(proc_fixture::capability_fixtures().size(), 3u);
  int cases = 0;
  for (const std::string& path : proc_fixture::capability_fixtures()) {
    Json fx = proc_fixture::load(path);
    for (const Json& c : fx.find("run")->items()) {
      ++cases;
      const std::string where = path + " " + json_to_text(c);
      ProcInputs inputs;
      for (const auto& [name, typed] : c.find("args")->members()) inputs.emplace(name, typed_arg(typed));
      RunResult r = proc_run(c.find("key")->text(), inputs);
      const std::string& result = c.find("result")->text();
      if (result == "refused") {
        // ASSERT rather than EXPECT, because std::get on another alternative would throw. A
        // failure ends the whole test, so later cases and fixtures are not run.
        ASSERT_TRUE(std::holds_alternative<RunRefused>(r)) << where;
        EXPECT_EQ(std::get<RunRefused>(r).message, c.find("message")->text()) << where;
      } else if (result == "not_handled") {
        EXPECT_TRUE(std::holds_alternative<RunNotHandled>(r)) << where;
      } else {
        ASSERT_TRUE(std::holds_alternative<RunSolved>(r)) << where;
        const RunSolved& s = std::get<RunSolved>(r);
        const auto& expected = c.find("outputs")->items();
        // The sizes must match before the loop, which indexes both lists by the position in
        // expected.
        ASSERT_EQ(s.outputs.size(), expected.size()) << where;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          // An expected output is a pair of name and typed value, matched by position, so a
          // changed output order fails too.
          EXPECT_EQ(s.outputs[i].name, expected[i].items()[0].text()) << where;
          expect_value(expected[i].items()[1], s.outputs[i].json(), where + " " + s.outputs[i].name);
        }
        // Comparing doubles with == would let 0.0 pass for -0.0 and never match a NaN.
        EXPECT_EQ(proc_fixture::bits(s.residual), proc_fixture::bits(f64(*c.find("residual")))) << where;
      }
    }
  }
  EXPECT_GT(cases, 30);
}

TEST(Capabilities, SolveAnswersRequestsAsTheTranscriptions) {
  const Pack& pack = model_data().pack;
  int cases = 0;
  for (const std::string& path : proc_fixture::capability_fixtures()) {
    Json fx = proc_fixture::load(path);
    for (const Json& c : fx.find("solve")->items()) {
      ++cases;
      const std::string where = path + " " + json_to_text(*c.find("inputs"));
      // The request as the desktop writes it and the engine reads it back.
      JsonParseResult request = json_parse(json_to_text(c));
      ASSERT_TRUE(request.ok());
      std::vector<NamedInput> inputs;
      // Only the key and inputs come from the reparsed text; the expected outcome, message and
      // outputs are read from the fixture case itself.
      for (const auto& [name, value] : request.value->find("inputs")->members()) {
        inputs.push_back(NamedInput{name, json_to_input(value)});
      }
      SolveOutcome o = solve(pack, request.value->find("key")->text(), inputs);
      EXPECT_EQ(o.outcome, c.find("outcome")->text()) << where << " " << o.message;
      EXPECT_EQ(o.message, c.find("message")->text()) << where;
      const auto& expected = c.find("outputs")->items();
      // A case that lists no outputs, such as a refusal, also requires that the solve returned no
      // values.
      ASSERT_EQ(o.values.size(), expected.size()) << where;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(o.values[i].name, expected[i].items()[0].text()) << where;
        expect_value(expected[i].items()[1], o.values[i].value, where + " " + o.values[i].name);
      }
    }
  }
  // Counted over all fixtures together, so at least 301 solve cases must have run.
  EXPECT_GT(cases, 300);
}

}  // namespace
