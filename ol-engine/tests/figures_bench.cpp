// Whole figure requests over the fixture capabilities of the figure kinds (fixtures/figures/pack.json),
// each with its base result cached as the desktop passes it; the worst cases are the 11 x 11 grid
// of the several-answers figure, the root-locus traces, the truth tables of 6 variables, the 10 x 10
// prefix grid and the 16 + 8 genotype runs.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "figure_runner.h"
#include "figures/entry.h"
#include "json.h"

namespace {

struct Request {
  const char* key;
  const char* inputs;  // a JSON object of the call's inputs
};

const Request kRequests[] = {
    {"fig_choice", R"({"mode": "normal", "on": "true", "p": 2})"},
    {"fig_regime", R"({"a": 2, "b": 2})"},
    {"fig_zones", R"({"a": 2, "b": 2})"},
    {"fig_sparse", R"({"a": 1, "b": 1})"},
    {"fig_graph", R"({"G": "A-B 2, B-C 1, C-D 4, D-A 3", "source": "A", "k": 1.5})"},
    {"fig_plane", R"({"X": "0 0; 1 0.5; 2 1; 0.5 2", "b": 1.2})"},
    {"fig_vectors", R"({"u": "1, 0", "v": "0.5, 1", "z": "1, 1", "k": 2})"},
    {"fig_roots", R"({"k": 0.5, "c": 1})"},
    {"fig_cells", R"({"a": 1.5})"},
    {"fig_logic", R"({"f": "x1 xor x2 xor x3", "g": "x4 or x5 -> x6"})"},  // 64 rows per column, two columns
    {"fig_assign", R"({"s": "a=1, b=0, c=1, d=0, e=1, f=1"})"},
    {"fig_cross", R"({"mother": "AaBbCcDdEeFfGgHh", "father": "AaBbCcDdEeFfGgHh"})"},  // 16 + 8 runs
    {"fig_score", R"({"w": "figures of words"})"},
    {"fig_distance", R"({"s": "kitten on the mat", "t": "sitting on a hat"})"},  // the 10 x 10 grid
    {"fig_shift", R"({"text": "the quick brown fox jumps over the lazy dog", "key": "key"})"},
};

void build_fixture_figures(benchmark::State& state, const Request& r) {
  std::filesystem::current_path(OL_TEST_FIXTURES "/..");
  const Pack& pack = figfix::sweep_pack();
  std::vector<NamedInput> inputs;
  const JsonParseResult call = json_parse(r.inputs);
  for (const JsonMember& m : call.value->members()) inputs.push_back(NamedInput{m.first, json_to_input(m.second)});
  const std::uint64_t before = op_budget().counter;
  const SolveOutcome base = solve(pack, r.key, inputs);
  const std::uint64_t ops = op_budget().counter - before;
  if (base.outcome != "SOLVED") {
    state.SkipWithError(base.message.c_str());
    return;
  }
  std::size_t figures = 0;
  for (auto _ : state) {
    auto records = build_figures(pack, r.key, inputs, std::nullopt, std::nullopt, std::nullopt, CachedResult{base, ops});
    figures = records.size();
    benchmark::DoNotOptimize(records);
  }
  state.counters["figures"] = static_cast<double>(figures);
}

const bool registered = [] {
  for (const Request& r : kRequests)
    benchmark::RegisterBenchmark((std::string("BM_build_figures_fixture/") + r.key).c_str(), build_fixture_figures, r)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
