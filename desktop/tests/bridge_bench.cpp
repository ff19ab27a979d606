// One run_computation of each capability's worked example, on one thread, with the model and its
// document already loaded; reported as the median of repeated runs. And the same against the
// engine road of its request, in adjacent pairs (bridge_vs_road/<key>).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "compute/bridge.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "engine/request.h"
#include "engine/solve.h"
#include "lib/model.h"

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

namespace {

// The engine road of a request text: the request read, its inputs made into the engine's, solve
// with the response written.
[[gnu::noinline]] void engine_road_once(const Pack& pack, const std::string& request, std::string& response) {
  response.clear();
  const ComputeRequestRead read = read_compute_request(request);
  const ComputeRequestArgs& args = *read.args;
  solve_write(response, pack, args.key, args.inputs, args.target);
  benchmark::DoNotOptimize(response.data());
}

// run_computation against the engine road of the same request (the request text read, its inputs
// made into the engine's, solve with the response written), in adjacent pairs: per capability the
// median of 21 pairs of each side's time per call and the median of the pairs' ratios.
void bridge_against_road(benchmark::State& state, const std::string& key) {
  using clock = std::chrono::steady_clock;
  const CapForm form = build_input_rows(key).value();
  const ModelRecord& record = builtin_model_record();
  const Pack& pack = record.model().pack;
  const std::string request = compute_request_text(form);
  std::string response;
  auto road = [&] { engine_road_once(pack, request, response); };
  auto bridge = [&] {
    DisplayResult r = run_computation(record, form);
    benchmark::DoNotOptimize(r);
  };
  auto per_call = [](auto& f, int n) {
    const auto start = clock::now();
    for (int i = 0; i < n; ++i) f();
    return std::chrono::duration<double>(clock::now() - start).count() / n * 1e6;
  };
  int n = 1;
  while (per_call(bridge, n) * n < 2e3) n *= 2;
  std::vector<double> roads, bridges, ratios;
  for (auto _ : state) {
    for (int p = 0; p < 21; ++p) {
      roads.push_back(per_call(road, n));
      bridges.push_back(per_call(bridge, n));
      ratios.push_back(bridges.back() / roads.back());
    }
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["road_us"] = median(roads);
  state.counters["bridge_us"] = median(bridges);
  state.counters["ratio"] = median(ratios);
}

// The engine road alone, the same way as run_computation above.
void engine_road_worked_example(benchmark::State& state, const std::string& key) {
  const std::string request = compute_request_text(build_input_rows(key).value());
  const Pack& pack = builtin_model_record().model().pack;
  std::string response;
  for (auto _ : state) engine_road_once(pack, request, response);
}

const bool registered_pairs = [] {
  for (const IndexModel& row : model_index())
    for (const IndexTopic& topic : row.topics)
      for (const IndexCap& cap : topic.caps)
      {
        benchmark::RegisterBenchmark(("bridge_vs_road/" + cap.key).c_str(), bridge_against_road, cap.key)
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("engine_road/" + cap.key).c_str(), engine_road_worked_example, cap.key)
            ->Unit(benchmark::kMicrosecond);
      }
  return true;
}();

}  // namespace
