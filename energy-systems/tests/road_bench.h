// Modes of energy_systems_bench besides the registered benchmarks.
#pragma once
#include <cstdint>

// The paired benchmark (--paired): prints, per capability, the road's and CPython's time per
// fixture case and their ratio.
int run_paired_benchmark();

// The scaling benchmark (--scaling): the AC load flow and the symmetrical fault on growing
// networks, the road against one run of a plain reference on doubles, in adjacent pairs.
int run_scaling_benchmark();

// The rounding check (--round-check=N): the 12-digit rounding without text against the text route
// on the first N doubles of the seeded sample; 0 when none differs.
int run_round_check(std::uint64_t count);
