// The 12-digit rounding of every output, without text and through the text (format(x, '.12g')
// read back), on the same values: rounded outputs' magnitudes from the seeded sample of the
// rounding test. And the equality check of the two routes over a chosen count of sampled doubles
// (energy_systems_bench --round-check=N).
#include "road_bench.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "../../ol-engine/tests/round_sample.h"
#include "num.h"

namespace {

// Values the way outputs come: any mantissa (the sample's second and third quarters) and decimals
// of 12 to 14 digits (its last), at the magnitudes of outputs, 1e-11 to 1e34 (beyond them both
// routes are the text route).
const std::vector<double>& output_like() {
  static const std::vector<double> values = [] {
    std::vector<double> out;
    for (std::uint64_t i = 0; out.size() < 4096; ++i) {
      const double x = round_sample(i), a = std::fabs(x);
      if (i % 4 != 0 && a >= 1e-11 && a < 1e34) out.push_back(x);
    }
    return out;
  }();
  return values;
}

void BM_Round12(benchmark::State& state) {
  const std::vector<double>& xs = output_like();
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(round_sig12(x));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_Round12)->Name("round12/without_text");

void BM_Round12ByText(benchmark::State& state) {
  const std::vector<double>& xs = output_like();
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(round_sig12_by_text(x));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_Round12ByText)->Name("round12/text");

}  // namespace

int run_round_check(std::uint64_t count) {
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t decided = 0, differing = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const double x = round_sample(i);
    decided += !std::isnan(round_sig12_exact(x));
    if (std::bit_cast<std::uint64_t>(round_sig12(x)) != std::bit_cast<std::uint64_t>(round_sig12_by_text(x))) {
      if (++differing <= 10) std::printf("differs at %llu: %s\n", static_cast<unsigned long long>(i), format_sig(x, 17).c_str());
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu sampled doubles: %llu decided without text, %llu differ from the text route (%.1f s)\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(decided),
              static_cast<unsigned long long>(differing), seconds);
  return differing == 0 ? 0 : 1;
}
