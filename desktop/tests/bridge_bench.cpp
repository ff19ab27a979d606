// One run_computation of each capability's worked example, on one thread, with the model and its
// document already loaded; reported as the median of repeated runs.
#include <benchmark/benchmark.h>

#include "compute/bridge.h"
#include "data/input_rows.h"
#include "data/model_data.h"

namespace {

void run_worked_example(benchmark::State& state, const std::string& key) {
  const CapForm form = build_input_rows(key).value();
  const ModelRecord& record = builtin_model_record();
  for (auto _ : state) {
    DisplayResult r = run_computation(record, form);
    if (!r.solved) state.SkipWithError(("not solved: " + r.message).c_str());
    benchmark::DoNotOptimize(r);
  }
}

// One benchmark per capability of the model index, in index order.
const bool registered = [] {
  for (const IndexModel& row : model_index())
    for (const IndexTopic& topic : row.topics)
      for (const IndexCap& cap : topic.caps)
        benchmark::RegisterBenchmark(("run_computation/" + cap.key).c_str(), run_worked_example, cap.key)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
  return true;
}();

}  // namespace
