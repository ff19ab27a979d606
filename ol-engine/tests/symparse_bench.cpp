// Cost of reading one typed formula into an exact expression (the patterns are compiled by the
// first call on the thread and found in the thread's cache afterwards).
#include <benchmark/benchmark.h>

#include "symparse/mathtext.h"

namespace {

void BM_SympifyText(benchmark::State& state) {
  const char* text = "2x^2 - 3x + 1 + sin(x)^2/(1+x) + sqrt(x*y) - exp(-t)";
  for (auto _ : state) {
    auto r = sympify_text(text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SympifyText)->Unit(benchmark::kMicrosecond);

}  // namespace
