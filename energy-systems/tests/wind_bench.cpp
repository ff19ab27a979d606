// Annual energy production over the longest curve the pack admits: 60 points, 59 segments, each
// with two values of the distribution function, one gamma function and one incomplete gamma
// integral.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/solve.h"
#include "lib/model.h"

namespace {

void BM_SolveWeibullAepSixtyPoints(benchmark::State& state) {
  const Pack& pack = model_data().pack;
  std::string speeds, powers;
  for (int i = 0; i < 60; ++i) {
    const double v = 0.5 * i;
    speeds += (i ? ", " : "") + std::to_string(v);
    powers += (i ? ", " : "") + std::to_string(v * v * v < 3000.0 ? v * v * v : 3000.0);
  }
  const std::vector<NamedInput> inputs = {{"speeds", speeds}, {"powers", powers}, {"k", std::string("2.1")},
                                          {"c", std::string("8.5 m/s")}};
  for (auto _ : state) {
    SolveOutcome o = solve(pack, "energy_weibull_aep", inputs);
    if (o.outcome != "SOLVED") state.SkipWithError(o.message.c_str());
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_SolveWeibullAepSixtyPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
