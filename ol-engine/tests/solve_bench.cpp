// Cost of one call of solve on the relation path: the fixture relation s = u t + a t^2 / 2
// solved for t, whose two closed-form branches give one non-negative root.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/solve.h"

namespace {

Pack relations_pack() {
  std::ifstream in(OL_TEST_FIXTURES "/relations.json");
  std::stringstream text;
  text << in.rdbuf();
  PackLoad r = load_pack_text(text.str());
  if (auto* e = std::get_if<std::string>(&r)) {
    std::fprintf(stderr, "fixture pack: %s\n", e->c_str());
    std::abort();
  }
  return std::move(std::get<Pack>(r));
}

void BM_SolveRelation(benchmark::State& state) {
  const Pack pack = relations_pack();
  const std::vector<NamedInput> inputs{{"s", InputValue(std::in_place_index<1>, "10 m")},
                                       {"u", InputValue(std::in_place_index<1>, "5 m/s")},
                                       {"a", InputValue(std::in_place_index<1>, "2 m/s^2")}};
  const std::optional<std::string> target("t");
  for (auto _ : state) {
    SolveOutcome o = solve(pack, "rel_motion", inputs, target);
    if (o.outcome != "SOLVED") state.SkipWithError(o.message.c_str());
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_SolveRelation);

}  // namespace
