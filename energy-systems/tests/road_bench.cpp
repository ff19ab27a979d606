// The full road of a compute request (request JSON read, coercion, dispatcher, both compute runs,
// rounding, response JSON written) on the solve cases of every capability fixture, per
// capability: "road/<key>" reports the time of one pass over the capability's cases; the paired
// run (energy_systems_bench --paired) times the same cases against procpy.run_capability under
// CPython (fixtures/bench_procpy.py) and prints both medians per case and their ratio.
#include "road_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/model.h"
#include "road_fixture.h"

namespace {

struct CapabilityCases {
  std::string key;
  std::vector<std::string> requests;
};

Json load_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  JsonParseResult r = json_parse(ss.str());
  return r.ok() ? std::move(*r.value) : Json();
}

// The request of every solve case of a fixture, by fixture file name, in fixture order.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& fixture_requests() {
  static const auto all = [] {
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> out;  // key, request
    for (const auto& e : std::filesystem::directory_iterator(OL_FIXTURES_DIR)) {
      const std::string name = e.path().filename().string();
      if (!name.starts_with("cap_") || !name.ends_with(".json")) continue;
      const Json fx = load_json(e.path().string());
      const Json* solve_cases = fx.find("solve");
      if (!solve_cases) continue;
      auto& list = out[name];
      for (const Json& c : solve_cases->items()) list.emplace_back(c.find("key")->text(), road_fixture::request_text(c));
    }
    return out;
  }();
  return all;
}

// Every solve case that reaches the compute function (all but those missing a required input),
// grouped by capability in fixture order.
const std::vector<CapabilityCases>& fixture_cases() {
  static const std::vector<CapabilityCases> all = [] {
    std::vector<CapabilityCases> out;
    for (const auto& [name, requests] : fixture_requests()) {
      const Json fx = load_json(std::string(OL_FIXTURES_DIR) + "/" + name);
      const auto& items = fx.find("solve")->items();
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].find("outcome")->text() == "NEEDS_INPUT") continue;
        const std::string& key = requests[i].first;
        auto it = std::find_if(out.begin(), out.end(), [&](const CapabilityCases& k) { return k.key == key; });
        if (it == out.end()) it = out.insert(out.end(), CapabilityCases{key, {}});
        it->requests.push_back(requests[i].second);
      }
    }
    return out;
  }();
  return all;
}

[[gnu::noinline]] void road_pass(const CapabilityCases& cases, std::string& response) {
  const Pack& pack = model_data().pack;
  for (const std::string& request : cases.requests) {
    road_fixture::respond(pack, request, response);
    benchmark::DoNotOptimize(response.data());
  }
}

void road_benchmark(benchmark::State& state, const CapabilityCases& cases) {
  std::string response;
  for (auto _ : state) road_pass(cases, response);
  state.counters["cases"] = static_cast<double>(cases.requests.size());
}

const bool registered = [] {
  for (const CapabilityCases& c : fixture_cases())
    benchmark::RegisterBenchmark(("road/" + c.key).c_str(), road_benchmark, c)->Unit(benchmark::kMicrosecond);
  return true;
}();

// Time per case in µs: the median of 21 repetitions, each running the case list often enough to
// last about 20 ms (the same procedure as the CPython side).
double road_median_us(const CapabilityCases& cases) {
  using clock = std::chrono::steady_clock;
  std::string response;
  auto once = [&](int n) {
    const auto start = clock::now();
    for (int i = 0; i < n; ++i) road_pass(cases, response);
    return std::chrono::duration<double>(clock::now() - start).count();
  };
  int n = 1;
  while (once(n) < 0.02) n *= 2;
  std::vector<double> samples;
  for (int r = 0; r < 21; ++r) samples.push_back(once(n) / (n * static_cast<double>(cases.requests.size())));
  std::nth_element(samples.begin(), samples.begin() + 10, samples.end());
  return samples[10] * 1e6;
}

// The CPython side's JSON line, from fixtures/bench_procpy.py.
Json cpython_medians() {
  const std::string command = "python3 '" + std::string(OL_FIXTURES_DIR) + "/bench_procpy.py'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (pipe) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  }
  JsonParseResult r = json_parse(out);
  if (!r.ok()) std::fprintf(stderr, "%s gave no timings: %s\n", command.c_str(), out.c_str());
  return r.ok() ? std::move(*r.value) : Json::object();
}

}  // namespace

int run_paired_benchmark() {
  const Json py = cpython_medians();
  const Json* version = py.find("python");
  std::printf("road of this build vs procpy.run_capability under %s, per fixture case (median of 21)\n",
              version ? version->text().c_str() : "python3 (no answer)");
  std::printf("%-44s %6s %12s %14s %8s\n", "capability", "cases", "road us", "CPython us", "ratio");
  int below = 0;
  // The cases CPython timed, by their positions in their fixture.
  for (const auto& [key, p] : py.members()) {
    if (!p.is_object()) continue;
    auto fixture = fixture_requests().find(p.find("fixture")->text());
    if (fixture == fixture_requests().end()) continue;
    CapabilityCases cases{key, {}};
    for (const Json& i : p.find("cases")->items()) cases.requests.push_back(fixture->second.at(*i.as_i64()).second);
    const double road = road_median_us(cases);
    const double cpython = *p.find("median_us")->as_f64();
    const double ratio = cpython / road;
    below += ratio < 10.0;
    std::printf("%-44s %6zu %12.3f %14.3f %7.1fx\n", key.c_str(), cases.requests.size(), road, cpython, ratio);
  }
  std::printf("%d capabilities below 10x\n", below);
  return 0;
}
