// The full road of a compute request (request JSON read, coercion, dispatcher, both compute runs,
// rounding, response JSON written) on the solve cases of every capability fixture, per
// capability: "road/<key>" reports the time of one pass over the capability's cases; the paired
// run (energy_systems_bench --paired) times the same cases against procpy.run_capability under
// CPython (fixtures/bench_procpy.py --serve), the two sides alternately, and prints both medians
// per case and their ratio.
#include "road_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

// The CPython side: fixtures/bench_procpy.py --serve, which times one capability per request.
class CpythonTimer {
 public:
  CpythonTimer() {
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
  ~CpythonTimer() {
    if (to_) {
      std::fputs("\n", to_);
      std::fclose(to_);
    }
    if (from_) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  CpythonTimer(const CpythonTimer&) = delete;
  CpythonTimer& operator=(const CpythonTimer&) = delete;

  // The first line: the version and the timed cases of every capability.
  Json header() { return read_line(); }
  // CPython's time per case of one capability in µs (NaN when it gave none).
  double median_us(const std::string& key) {
    if (!to_) return NAN;
    std::fprintf(to_, "%s\n", key.c_str());
    std::fflush(to_);
    const Json r = read_line();
    const Json* m = r.find("median_us");
    const std::optional<double> x = m ? m->as_f64() : std::nullopt;
    return x ? *x : NAN;
  }

 private:
  Json read_line() {
    if (!from_) return Json::object();
    char* line = nullptr;
    std::size_t size = 0;
    const ssize_t n = getline(&line, &size, from_);
    std::string text = n > 0 ? std::string(line, static_cast<std::size_t>(n)) : std::string();
    std::free(line);
    JsonParseResult r = json_parse(text);
    if (!r.ok()) std::fprintf(stderr, "bench_procpy.py --serve answered: %s\n", text.c_str());
    return r.ok() ? std::move(*r.value) : Json::object();
  }

  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

double median_of(std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  return xs.empty() ? NAN : xs[xs.size() / 2];
}

std::string load_text() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return "?";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return buf;
}

}  // namespace

int run_paired_benchmark(const std::vector<std::string>& only, int rounds) {
  CpythonTimer python;
  const Json header = python.header();
  const Json* version = header.find("python");
  const Json* keys = header.find("keys");
  std::printf("road of this build vs procpy.run_capability under %s, per fixture case: each side the median of 21\n"
              "repetitions, the two sides timed alternately %d times per capability (road, CPython, road, ...) and the\n"
              "median of those taken; load at the start %s\n",
              version ? version->text().c_str() : "python3 (no answer)", rounds, load_text().c_str());
  std::printf("%-44s %6s %12s %14s %8s  %s\n", "capability", "cases", "road us", "CPython us", "ratio", "load");
  int below = 0;
  for (const auto& [key, p] : keys ? keys->members() : std::vector<JsonMember>{}) {
    if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& o) { return key.find(o) != std::string::npos; }))
      continue;
    // The cases CPython timed, by their positions in their fixture.
    auto fixture = fixture_requests().find(p.find("fixture")->text());
    if (fixture == fixture_requests().end()) continue;
    CapabilityCases cases{key, {}};
    for (const Json& i : p.find("cases")->items()) cases.requests.push_back(fixture->second.at(*i.as_i64()).second);
    std::vector<double> road, cpython;
    for (int r = 0; r < rounds; ++r) {
      road.push_back(road_median_us(cases));
      cpython.push_back(python.median_us(key));
    }
    const double road_us = median_of(road), cpython_us = median_of(cpython);
    const double ratio = cpython_us / road_us;
    below += ratio < 10.0;
    std::printf("%-44s %6zu %12.3f %14.3f %7.1fx  %s\n", key.c_str(), cases.requests.size(), road_us, cpython_us, ratio,
                load_text().c_str());
    std::fflush(stdout);
  }
  std::printf("%d capabilities below 10x; load at the end %s\n", below, load_text().c_str());
  return 0;
}
