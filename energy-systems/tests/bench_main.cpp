// energy_systems_bench: the registered benchmarks (Google Benchmark's options), or one of the
// modes below.
//   --paired          the road against procpy.run_capability under CPython, per capability
//   --round-check=N   the 12-digit rounding without text against the text route, N doubles
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "road_bench.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--paired") == 0) return run_paired_benchmark();
    if (std::strncmp(argv[i], "--round-check=", 14) == 0) return run_round_check(std::strtoull(argv[i] + 14, nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
