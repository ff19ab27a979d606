// One solve per capability of the model document, from its worked example: the inputs as the
// desktop states them (each value with its kind's SI unit), through the engine's solve, both
// compute runs included. Registered in a loop over the merged model document, so a capability
// is benchmarked as soon as its document entry exists.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/solve.h"
#include "lib/model.h"

namespace {

struct Example {
  std::string key;
  std::vector<NamedInput> inputs;
};

// The worked examples in the document's order (that of its topic list).
std::vector<Example> worked_examples() {
  std::ifstream in(OL_MODEL_DOCUMENT_PATH, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  JsonParseResult doc = json_parse(ss.str());
  std::vector<Example> out;
  const Json* caps = doc.ok() ? doc.value->find("caps") : nullptr;
  if (!caps) return out;
  const Pack& pack = model_data().pack;
  for (const auto& [key, cap] : caps->members()) {
    const ProcedureSpec* proc = find_procedure(pack.procedures, key);
    const Json* example = cap.find("example");
    if (!proc || !example) continue;
    Example e{key, {}};
    for (const InputSpec& spec : proc->inputs) {
      const Json* entry = example->find(spec.symbol);
      if (!entry || entry->items().size() != 2) continue;
      const std::string& value = entry->items()[0].text();
      std::string unit = entry->items()[1].text();
      if (unit.empty()) unit = kind_unit_text(pack, spec.kind);
      e.inputs.push_back(NamedInput{spec.symbol, unit.empty() || unit == "1" ? value : value + " " + unit});
    }
    out.push_back(std::move(e));
  }
  return out;
}

void solve_worked_example(benchmark::State& state, const Example& e) {
  const Pack& pack = model_data().pack;
  for (auto _ : state) {
    SolveOutcome o = solve(pack, e.key, e.inputs);
    if (o.outcome != "SOLVED") state.SkipWithError((e.key + ": " + o.outcome + " " + o.message).c_str());
    benchmark::DoNotOptimize(o);
  }
}

const bool registered = [] {
  static const std::vector<Example> examples = worked_examples();
  if (examples.empty()) std::fprintf(stderr, "no worked examples in %s\n", OL_MODEL_DOCUMENT_PATH);
  for (const Example& e : examples)
    benchmark::RegisterBenchmark(("solve/" + e.key).c_str(), solve_worked_example, e)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
