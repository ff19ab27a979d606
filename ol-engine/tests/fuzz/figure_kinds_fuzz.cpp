// The figure builder over the fixture capabilities of every figure kind (tests/fixtures/figures/
// pack.json, computed by the tests' runner): any texts for a capability's inputs, solved, then
// built into figures with the result cached as the desktop passes it. Fields: the key (a key the
// pack does not have picks one by its bytes), then one text per declared input in order (an empty
// field leaves the input out).
#include <cstdio>
#include <cstdlib>

#include "figure_checks.h"
#include "figure_runner.h"
#include "figures/entry.h"
#include "fuzz.h"

namespace {

constexpr std::size_t kMostInputs = 12;

struct Setup {
  Pack pack;
  std::vector<const ProcedureSpec*> procedures;  // the ones with a runner that ends quickly
};

const Setup& setup() {
  static const Setup s = [] {
    Setup r;
    PackLoad load = load_pack_text(fuzz_read("../fixtures/figures/pack.json"));
    if (auto* e = std::get_if<std::string>(&load)) {
      std::fprintf(stderr, "figure_kinds_fuzz: %s\n", e->c_str());
      std::abort();
    }
    r.pack = std::move(std::get<Pack>(load));
    r.pack.run = figfix::fixture_run;
    // fig_slow spends a billion operations on purpose, which only a figure's budget stops.
    for (const ProcedureSpec& p : r.pack.procedures)
      if (p.key != "fig_slow" && !p.inputs.empty()) r.procedures.push_back(&p);
    return r;
  }();
  return s;
}

}  // namespace

OL_FUZZ_INIT() { setup(); }

// The calls of the figure fixtures' whole requests.
OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds;
  for (const char* file : {"../fixtures/figures/sweeps.json", "../fixtures/figures/texts.json"}) {
    const JsonParseResult rows = json_parse(fuzz_read(file));
    if (!rows.ok()) continue;
    for (const Json& row : rows.value->items()) {
      if (row.items()[0].text() != "entry") continue;
      const std::string& key = row.items()[1].text();
      const Json& call = row.items()[2];
      for (const ProcedureSpec* p : setup().procedures) {
        if (p->key != key) continue;
        std::vector<std::string> fields = {key};
        for (const InputSpec& in : p->inputs) {
          const Json* v = call.find(in.symbol);
          fields.push_back(v == nullptr ? "" : v->is_string() ? v->text() : json_to_text(*v));
        }
        seeds.push_back(fuzz_join(fields));
      }
    }
  }
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const Setup& s = setup();
  const std::vector<std::string_view> f = fuzz_fields(input, kMostInputs + 1);
  const ProcedureSpec* spec = nullptr;
  for (const ProcedureSpec* p : s.procedures)
    if (p->key == f[0]) spec = p;
  if (spec == nullptr) {
    std::size_t pick = 0;
    for (unsigned char c : f[0]) pick = pick * 31 + c;
    spec = s.procedures[pick % s.procedures.size()];
  }
  std::vector<NamedInput> inputs;
  for (std::size_t k = 0; k < spec->inputs.size() && k + 1 < f.size(); ++k)
    if (!f[k + 1].empty()) inputs.push_back(NamedInput{spec->inputs[k].symbol, InputValue(std::in_place_index<1>, std::string(f[k + 1]))});
  figfix::g_tick = std::chrono::microseconds(0);
  const std::uint64_t before = op_budget().counter;
  SolveOutcome outcome = solve(s.pack, spec->key, inputs);
  const std::uint64_t ops = op_budget().counter - before;
  if (outcome.outcome != "SOLVED") return;
  const std::vector<FigureRecord> figures =
      build_figures(s.pack, spec->key, inputs, std::nullopt, std::nullopt, std::nullopt, CachedResult{std::move(outcome), ops});
  check_figure_records(figures, spec->key);
}
