// The symmetrical fault on the largest network the record admits: a ladder of 40 branches
// (0-1, 1-2, ..., 39-40), 40 buses, faulted at the far end.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/solve.h"
#include "lib/model.h"

namespace {

void BM_SolveSymmetricalFaultFortyBranches(benchmark::State& state) {
  const Pack& pack = model_data().pack;
  std::string network;
  for (int k = 0; k < 40; ++k) {
    if (k > 0) network += ", ";
    network += std::to_string(k) + "-" + std::to_string(k + 1) + " 0.0" + std::to_string(1 + k % 9);
  }
  const std::vector<NamedInput> inputs = {{"network", network}, {"fault_bus", std::string("40")}};
  for (auto _ : state) {
    SolveOutcome o = solve(pack, "energy_symmetrical_fault", inputs);
    if (o.outcome != "SOLVED") state.SkipWithError(o.message.c_str());
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_SolveSymmetricalFaultFortyBranches)->Unit(benchmark::kMicrosecond);

}  // namespace
