// energy_systems_bench: the registered benchmarks (Google Benchmark's options), or one of the
// modes below.
//   --paired          the road against procpy.run_capability under CPython, per capability
//   --paired=KEY,...  the same for the named capabilities only
//   --scaling         the network capabilities as the network grows, against plain references
//   --round-check=N   the 12-digit rounding without text against the text route, N doubles
//   --plain-reference[=PAIRS]  three-phase power: the road against a plain C++ version of its
//                     contract, responses compared byte for byte, then timed in adjacent pairs
//   --plain-side=road|plain N  one side alone over the same requests N times (for callgrind)
//   --road-cases=KEY,... N  the road alone over the named capabilities' fixture cases, N passes
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "road_bench.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--paired") == 0) return run_paired_benchmark();
    if (std::strncmp(argv[i], "--paired=", 9) == 0) return run_paired_benchmark(argv[i] + 9);
    if (std::strcmp(argv[i], "--scaling") == 0) return run_scaling_benchmark();
    if (std::strcmp(argv[i], "--plain-reference") == 0) return run_plain_reference(21);
    if (std::strncmp(argv[i], "--plain-reference=", 18) == 0) return run_plain_reference(std::atoi(argv[i] + 18));
    if (std::strncmp(argv[i], "--plain-side=", 13) == 0 && i + 1 < argc)
      return run_plain_reference_side(std::strcmp(argv[i] + 13, "road") == 0, std::atol(argv[i + 1]));
    if (std::strncmp(argv[i], "--road-cases=", 13) == 0 && i + 1 < argc)
      return run_road_cases(argv[i] + 13, std::atol(argv[i + 1]));
    if (std::strncmp(argv[i], "--round-check=", 14) == 0) return run_round_check(std::strtoull(argv[i] + 14, nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
