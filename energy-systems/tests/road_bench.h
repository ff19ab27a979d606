// Modes of energy_systems_bench besides the registered benchmarks.
#pragma once
#include <cstdint>
#include <string_view>

// The paired benchmark (--paired): prints, per capability, the road's and CPython's time per
// fixture case and their ratio; for the capabilities whose keys `only` lists (comma-separated),
// or every one when it is empty.
int run_paired_benchmark(std::string_view only = {});
// The road alone over the fixture cases of the capabilities `only` lists (every one when it is
// empty), `repeats` passes each (for callgrind); prints the number of cases.
int run_road_cases(std::string_view only, long repeats);

// The scaling benchmark (--scaling): the AC load flow and the symmetrical fault on growing
// networks, the road against one run of a plain reference on doubles, in adjacent pairs.
int run_scaling_benchmark();

// The rounding check (--round-check=N): the 12-digit rounding without text against the text route
// on the first N doubles of the seeded sample; 0 when none differs.
int run_round_check(std::uint64_t count);

// The plain reference (--plain-reference): three-phase power through the road and through a plain
// C++ version of the same contract; 1 when a response differs, else the timing of `pairs` pairs.
int run_plain_reference(int pairs);
// One side (the road, or the plain version) over the same requests `repeats` times.
int run_plain_reference_side(bool road, long repeats);
