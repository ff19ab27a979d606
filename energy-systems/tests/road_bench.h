// Modes of energy_systems_bench besides the registered benchmarks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The paired benchmark (--paired): prints, per capability, the road's and CPython's time per
// fixture case and their ratio, the two sides timed alternately `rounds` times; only the
// capabilities whose key holds one of the `only` texts when any are given.
int run_paired_benchmark(const std::vector<std::string>& only, int rounds);

// The rounding check (--round-check=N): the 12-digit rounding without text against the text route
// on the first N doubles of the seeded sample; 0 when none differs.
int run_round_check(std::uint64_t count);
