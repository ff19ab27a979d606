// The figures of each capability's worked example: build_figures with the just-computed result
// cached (as the figure request uses it), and the rasterising of each figure at scale 2.0.
#include <benchmark/benchmark.h>

#include "compute/bridge.h"
#include "compute/figures.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "figures/cache.h"
#include "figures/entry.h"
#include "json.h"
#include "lib/model.h"

namespace {

// The worked example computed once through the compute road, leaving the thread's last result.
std::optional<JsonParseResult> computed_request(benchmark::State& state, const std::string& key) {
  const CapForm form = build_input_rows(key).value();
  DisplayResult r = run_computation(builtin_model_record(), form);
  if (!r.solved) {
    state.SkipWithError(("not solved: " + r.message).c_str());
    return std::nullopt;
  }
  return json_parse(r.request_text);
}

void build_figures_of(benchmark::State& state, const std::string& key) {
  const auto request = computed_request(state, key);
  if (!request) return;
  const Pack& pack = builtin_model_record().model().pack;
  const FigureRequestFields f = read_figure_request(*request->value);
  const std::string cache_key = fig_cache_key(*request->value);
  std::size_t figures = 0;
  for (auto _ : state) {
    auto records = build_figures(pack, f.key, f.inputs, f.target, f.budget, f.ms, cached_result_for(cache_key));
    figures = records.size();
    benchmark::DoNotOptimize(records);
  }
  state.counters["figures"] = static_cast<double>(figures);
}

void render_figures_of(benchmark::State& state, const std::string& key) {
  const auto request = computed_request(state, key);
  if (!request) return;
  const Pack& pack = builtin_model_record().model().pack;
  const FigureRequestFields f = read_figure_request(*request->value);
  const auto records = build_figures(pack, f.key, f.inputs, f.target, f.budget, f.ms,
                                     cached_result_for(fig_cache_key(*request->value)));
  if (records.empty()) {
    state.SkipWithError("no figure");
    return;
  }
  render_figure(records[0].svg, false, 2.0f);  // the renderer's fonts are set up once, before timing
  for (auto _ : state)
    for (const FigureRecord& r : records) benchmark::DoNotOptimize(render_figure(r.svg, false, 2.0f));
  // Seconds per figure, the bound that matters.
  state.counters["per_figure"] = benchmark::Counter(static_cast<double>(records.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One benchmark of each kind per capability of the model index, in index order.
const bool registered = [] {
  for (const IndexModel& row : model_index())
    for (const IndexTopic& topic : row.topics)
      for (const IndexCap& cap : topic.caps) {
        benchmark::RegisterBenchmark(("BM_build_figures/" + cap.key).c_str(), build_figures_of, cap.key)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_render_figure/" + cap.key).c_str(), render_figures_of, cap.key)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
      }
  return true;
}();

}  // namespace
