// The AC load flow on a network that takes several Newton-Raphson passes (the worked example of
// the model document converges at the flat start): three buses, two loads, four updates per run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/solve.h"
#include "lib/model.h"

namespace {

void BM_SolveNewtonLoadFlowThreeBus(benchmark::State& state) {
  const Pack& pack = model_data().pack;
  const std::vector<NamedInput> inputs = {
      {"lines", std::string("1 2 0.02 0.06 0.03; 1 3 0.08 0.24 0.025; 2 3 0.06 0.18 0.02")},
      {"loads", std::string("2 0.5 0.2; 3 0.4 0.15")}};
  for (auto _ : state) {
    SolveOutcome o = solve(pack, "energy_newton_load_flow", inputs);
    if (o.outcome != "SOLVED") state.SkipWithError(o.message.c_str());
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_SolveNewtonLoadFlowThreeBus)->Unit(benchmark::kMicrosecond);

}  // namespace
