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

// The largest network the load flow takes: 201 buses, the slack feeding each of the others
// through a line of 0.1 pu reactance, each loaded with 5.01 pu where the line carries at most 5:
// all 40 Newton passes (dense, growing with the cube of the number of buses) run within the
// voltage band, then the load flow is refused as not converging.
void BM_SolveNewtonLoadFlowAtTheBoundNotConverging(benchmark::State& state) {
  const Pack& pack = model_data().pack;
  std::string lines, loads;
  for (int bus = 2; bus <= 201; ++bus) {
    lines += (bus > 2 ? "; 1 " : "1 ") + std::to_string(bus) + " 0.0 0.1 0.0";
    loads += (bus > 2 ? "; " : "") + std::to_string(bus) + " 5.01 0";
  }
  const std::vector<NamedInput> inputs = {{"lines", lines}, {"loads", loads}};
  for (auto _ : state) {
    SolveOutcome o = solve(pack, "energy_newton_load_flow", inputs);
    if (o.message.find("did not converge in 40 iterations") == std::string::npos) state.SkipWithError(o.message.c_str());
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_SolveNewtonLoadFlowAtTheBoundNotConverging)->Unit(benchmark::kMillisecond);

}  // namespace
