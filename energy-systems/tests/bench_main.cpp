// energy_systems_bench: the registered benchmarks (Google Benchmark's options), or one of the
// modes below.
//   --paired   the road against procpy.run_capability under CPython, per capability
#include <benchmark/benchmark.h>

#include <cstring>

#include "road_bench.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--paired") == 0) return run_paired_benchmark();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
