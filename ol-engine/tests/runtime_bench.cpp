// Cost of the runtime's hot paths next to the raw C++ operation they wrap.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "num.h"
#include "py/arith.h"
#include "py/repr.h"

namespace {

void BM_RawDoubleAdd(benchmark::State& state) {
  double a = 1.5, b = 2.25;
  for (auto _ : state) {
    // Hiding a and b from the optimizer on each pass keeps the sum from being folded to the
    // constant 3.75 or moved out of the loop.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    double c = a + b;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_RawDoubleAdd);

void BM_ValueAddFloats(benchmark::State& state) {
  Value a = value_float(1.5), b = value_float(2.25);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    PyResult r = value_add(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ValueAddFloats);

// The formatting benchmarks cycle through these with `k++ & 7`, which fits exactly eight entries;
// a ninth would never be read and a removed one would be read past the end, so the masks must
// change with the count.
const double kSamples[] = {0.1, 1234.5678, 6.02214076e23, 1.0 / 3.0, 5e-324, 299792458.0, -2.718281828459045, 1e16};

void BM_RawToCharsShortest(benchmark::State& state) {
  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, and
  // to_chars writes no terminator, so 32 bytes hold each sample.
  char buf[32];
  std::size_t k = 0;
  for (auto _ : state) {
    auto r = std::to_chars(buf, buf + sizeof buf, kSamples[k++ & 7]);
    benchmark::DoNotOptimize(r.ptr);
  }
}
BENCHMARK(BM_RawToCharsShortest);

void BM_FloatRepr(benchmark::State& state) {
  std::size_t k = 0;
  for (auto _ : state) {
    std::string s = float_repr(kSamples[k++ & 7]);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FloatRepr);

void BM_RawSnprintfG12(benchmark::State& state) {
  char buf[64];
  std::size_t k = 0;
  for (auto _ : state) {
    int n = std::snprintf(buf, sizeof buf, "%.12g", kSamples[k++ & 7]);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_RawSnprintfG12);

void BM_FormatSig12(benchmark::State& state) {
  std::size_t k = 0;
  for (auto _ : state) {
    std::string s = format_sig(kSamples[k++ & 7], 12);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatSig12);

}  // namespace
