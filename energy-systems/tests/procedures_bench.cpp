// One request of a simple capability, through the engine's solve and through the dispatcher
// alone (both run the compute function twice: the call and the self-check's re-run).
#include <benchmark/benchmark.h>

#include "engine/solve.h"
#include "lib/model.h"
#include "procedures/dispatch.h"

namespace {

// The pack and the inputs are prepared before the loop, so their construction is not timed.
void BM_SolveThreePhasePower(benchmark::State& state) {
  const Pack& pack = model_data().pack;
  // Voltage and current are texts with units here, while the dispatcher benchmark passes the same
  // quantities as plain numbers, so solve's handling of the texts is part of this time.
  const std::vector<NamedInput> inputs = {{"VL", std::string("400 V")},
                                          {"IL", std::string("50 A")},
                                          {"pf", 0.8},
                                          {"connection", std::string("star")}};
  for (auto _ : state) {
    SolveOutcome o = solve(pack, "energy_three_phase_power", inputs);
    // Keeps the compiler from dropping a result that nothing else reads.
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_SolveThreePhasePower);

// The same operating point as the solve benchmark, so the gap between the two times is what solve
// adds around the dispatcher.
void BM_DispatchThreePhasePower(benchmark::State& state) {
  const ProcInputs inputs = {{"VL", proc_arg_number(400.0)},
                             {"IL", proc_arg_number(50.0)},
                             {"pf", proc_arg_number(0.8)},
                             {"connection", proc_arg_text("star")}};
  for (auto _ : state) {
    RunResult r = proc_run("energy_three_phase_power", inputs);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchThreePhasePower);

// A second capability with five numeric arguments and no text, timed through the dispatcher only.
void BM_DispatchSynchronousGenerator(benchmark::State& state) {
  const ProcInputs inputs = {{"VL", proc_arg_number(480.0)}, {"IL", proc_arg_number(60.0)},
                             {"pf", proc_arg_number(0.8)},   {"Xs", proc_arg_number(1.0)},
                             {"Ra", proc_arg_number(0.015)}};
  for (auto _ : state) {
    RunResult r = proc_run("energy_synchronous_generator", inputs);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchSynchronousGenerator);

}  // namespace
