// energy_systems_bench: the registered benchmarks (Google Benchmark's options), or one of the
// modes below.
//   --paired[=A,B]    the road against procpy.run_capability under CPython, per capability (only
//                     those whose key holds A or B), the sides alternating --rounds=N times (3)
//   --round-check=N   the 12-digit rounding without text against the text route, N doubles
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "road_bench.h"

int main(int argc, char** argv) {
  int rounds = 3;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--paired") == 0) return run_paired_benchmark({}, rounds);
    if (std::strncmp(argv[i], "--paired=", 9) == 0) {
      std::vector<std::string> only;
      std::string list = argv[i] + 9;
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) only.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
      return run_paired_benchmark(only, rounds);
    }
    if (std::strncmp(argv[i], "--round-check=", 14) == 0) return run_round_check(std::strtoull(argv[i] + 14, nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
