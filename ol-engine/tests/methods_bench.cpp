// Cost of format(x, ".12g") (the rounding of every procedure output) and of the commonest method
// calls, next to the number text alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "py/format.h"
#include "py/methods.h"

namespace {

const double kSamples[] = {0.1, 1234.5678, 6.02214076e23, 1.0 / 3.0, 5e-324, 299792458.0, -2.718281828459045, 1e16};

void BM_BuiltinFormatG12(benchmark::State& state) {
  std::size_t k = 0;
  for (auto _ : state) {
    // The mask walks through the eight samples in turn and wraps from 7 to 0, so it relies on
    // kSamples having exactly eight entries.
    PyResult r = builtin_format(value_float(kSamples[k++ & 7]), ".12g");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BuiltinFormatG12);

void BM_CallMethodDictGet(benchmark::State& state) {
  std::vector<std::pair<Value, Value>> pairs;
  for (const char* k : {"V", "I", "P", "Q", "S"}) pairs.emplace_back(value_new_str(k), value_float(1.0));
  Value d = value_new_dict(std::move(pairs));
  // The dict and the arguments are built once, before the loop, so that the timing covers the call
  // and its result but not their construction.
  std::vector<Value> args{value_new_str("S")};
  for (auto _ : state) {
    PyResult r = call_method(d, "get", args);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CallMethodDictGet);

void BM_CallMethodListAppend(benchmark::State& state) {
  Value l = value_new_list({});
  std::vector<Value> args{value_float(1.5)};
  std::size_t n = 0;
  for (auto _ : state) {
    PyResult r = call_method(l, "append", args);
    benchmark::DoNotOptimize(r);
    // Emptying the list after 4096 appends keeps it from growing with the iteration count; the
    // clock is paused so the clear is not charged to append.
    if (++n == 4096) {
      state.PauseTiming();
      (void)call_method(l, "clear", {});
      n = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_CallMethodListAppend);

}  // namespace
