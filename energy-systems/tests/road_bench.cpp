// The full road of a compute request (request JSON read, coercion, dispatcher, both compute runs,
// rounding, response JSON written) on the solve cases of every capability fixture, per
// capability: "road/<key>" reports the time of one pass over the capability's cases; the paired
// run (energy_systems_bench --paired) times the same cases against procpy.run_capability under
// CPython (fixtures/bench_procpy.py --serve), one repetition of each side after the other, and
// prints both medians per case and the median of the pairs' ratios.
#include "road_bench.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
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

// One road repetition: n passes over the cases, in µs per case.
double road_repetition_us(const CapabilityCases& cases, int n, std::string& response) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) road_pass(cases, response);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         (n * static_cast<double>(cases.requests.size())) * 1e6;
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

// Passes over the case list that last about 20 ms (the same procedure as the CPython side).
int road_count(const CapabilityCases& cases) {
  std::string response;
  int n = 1;
  while (road_repetition_us(cases, n, response) * n * static_cast<double>(cases.requests.size()) < 2e4) n *= 2;
  return n;
}

// The CPython side as a process answering one repetition per request (bench_procpy.py --serve).
class CpythonSide {
 public:
  CpythonSide() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      const std::string script = std::string(OL_FIXTURES_DIR) + "/bench_procpy.py";
      execlp("python3", "python3", script.c_str(), "--serve", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    to_ = fdopen(to_child[1], "w");
    from_ = fdopen(from_child[0], "r");
  }
  CpythonSide(const CpythonSide&) = delete;
  CpythonSide& operator=(const CpythonSide&) = delete;
  ~CpythonSide() {
    if (to_) {
      std::fputs("\n", to_);
      std::fclose(to_);
    }
    if (from_) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // One line of the answer.
  std::string line() {
    std::string out;
    if (!from_) return out;
    for (int c; (c = std::fgetc(from_)) != EOF && c != '\n';) out += static_cast<char>(c);
    return out;
  }
  // One repetition of the key's cases: µs per case.
  double repetition(const std::string& key) {
    if (!to_) return NAN;
    std::fprintf(to_, "%s\n", key.c_str());
    std::fflush(to_);
    return std::strtod(line().c_str(), nullptr);
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

double median_of(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

std::string load_text() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return "unknown";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return buf;
}

// True when `key` is one of the comma-separated keys of `only`, or `only` is empty.
bool listed(std::string_view only, std::string_view key) {
  if (only.empty()) return true;
  while (!only.empty()) {
    const std::size_t comma = only.find(',');
    if (only.substr(0, comma) == key) return true;
    if (comma == std::string_view::npos) break;
    only.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

int run_road_cases(std::string_view only, long repeats) {
  std::string response;
  std::size_t cases = 0;
  for (const CapabilityCases& c : fixture_cases()) {
    if (!listed(only, c.key)) continue;
    cases += c.requests.size();
    for (long i = 0; i < repeats; ++i) road_pass(c, response);
  }
  std::printf("%zu cases\n", cases);
  return 0;
}

int run_paired_benchmark(std::string_view only) {
  CpythonSide cpython;
  JsonParseResult listing = json_parse(cpython.line());
  if (!listing.ok()) {
    std::fprintf(stderr, "bench_procpy.py --serve gave no case list\n");
    return 1;
  }
  const Json& py = *listing.value;
  const Json* version = py.find("python");
  std::printf("road of this build vs procpy.run_capability under %s, per fixture case: 21 pairs, each a CPython\n"
              "repetition then a road repetition of about 20 ms; medians of each side and of the pairs' ratios\n",
              version ? version->text().c_str() : "python3 (no answer)");
  std::printf("load at start: %s\n", load_text().c_str());
  std::printf("%-44s %6s %12s %14s %8s\n", "capability", "cases", "road us", "CPython us", "ratio");
  int below = 0;
  std::vector<double> all_ratios;
  std::string response;
  // The cases CPython timed, by their positions in their fixture.
  for (const auto& [key, p] : py.members()) {
    if (!p.is_object() || !listed(only, key)) continue;
    auto fixture = fixture_requests().find(p.find("fixture")->text());
    if (fixture == fixture_requests().end()) continue;
    CapabilityCases cases{key, {}};
    for (const Json& i : p.find("cases")->items()) cases.requests.push_back(fixture->second.at(*i.as_i64()).second);
    const int n = road_count(cases);
    std::vector<double> roads, pythons, ratios;
    for (int r = 0; r < 21; ++r) {
      pythons.push_back(cpython.repetition(key));
      roads.push_back(road_repetition_us(cases, n, response));
      ratios.push_back(pythons.back() / roads.back());
    }
    const double ratio = median_of(ratios);
    all_ratios.push_back(ratio);
    below += ratio < 10.0;
    std::printf("%-44s %6zu %12.3f %14.3f %7.1fx\n", key.c_str(), cases.requests.size(), median_of(roads),
                median_of(pythons), ratio);
    std::fflush(stdout);
  }
  std::printf("load at end: %s\n", load_text().c_str());
  if (!all_ratios.empty())
    std::printf("median ratio over %zu capabilities: %.1fx; %d below 10x\n", all_ratios.size(), median_of(all_ratios),
                below);
  return 0;
}
