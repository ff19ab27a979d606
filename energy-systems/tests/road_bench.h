// Modes of energy_systems_bench besides the registered benchmarks.
#pragma once

// The paired benchmark (--paired): prints, per capability, the road's and CPython's time per
// fixture case and their ratio.
int run_paired_benchmark();
