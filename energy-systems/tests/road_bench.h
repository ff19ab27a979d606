// Modes of energy_systems_bench besides the registered benchmarks.
#pragma once
#include <cstdint>

// The paired benchmark (--paired): prints, per capability, the road's and CPython's time per
// fixture case and their ratio.
int run_paired_benchmark();

// The rounding check (--round-check=N): the 12-digit rounding without text against the text route
// on the first N doubles of the seeded sample; 0 when none differs.
int run_round_check(std::uint64_t count);
