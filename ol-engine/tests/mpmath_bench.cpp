// The mpmath-like dispatcher: incomplete gamma, zeta, exp at extended precision next to the
// kernel it calls, and the exact orthogonal polynomials at degree 5000.
#include <benchmark/benchmark.h>

#include "pympf/kernels.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"

namespace {

using Kw = std::pair<std::string, Value>;

void BM_Gammainc(benchmark::State& state) {
  Value args[] = {value_float(1.5), value_float(0.3), value_float(2.7)};
  Kw kw[] = {{"regularized", value_bool(true)}};
  for (auto _ : state) {
    PyResult r = mpmath_call("gammainc", args, kw);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Gammainc);

void BM_Zeta(benchmark::State& state) {
  Value args[] = {value_float(2.5)};
  for (auto _ : state) {
    PyResult r = mpmath_call("zeta", args, {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Zeta);

// exp of an mpf at 103 bits through the dispatcher, and the kernel alone.
MpFloat third(std::uint64_t p) {
  MpFloat x(p);
  mpfr_set_ui(x.raw(), 1, MPFR_RNDN);
  mpfr_div_ui(x.raw(), x.raw(), 3, MPFR_RNDN);
  return x;
}

void BM_ExpExtended(benchmark::State& state) {
  working_precision() = 103;
  Value args[] = {mpf_finish(third(103))};
  for (auto _ : state) {
    PyResult r = mpmath_call("exp", args, {});
    benchmark::DoNotOptimize(r);
  }
  working_precision() = 53;
}
BENCHMARK(BM_ExpExtended);

void BM_MpfExp103(benchmark::State& state) {
  MpFloat x = third(103);
  for (auto _ : state) {
    MpFloat r = mpf_exp(x, 103);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpfExp103);

void orthogonal(benchmark::State& state, const char* name) {
  Value args[] = {value_int(5000), value_float(0.3)};
  for (auto _ : state) {
    PyResult r = mpmath_call(name, args, {});
    benchmark::DoNotOptimize(r);
  }
}
void BM_Chebyt(benchmark::State& state) { orthogonal(state, "chebyt"); }
void BM_Legendre(benchmark::State& state) { orthogonal(state, "legendre"); }
BENCHMARK(BM_Chebyt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Legendre)->Unit(benchmark::kMillisecond);

}  // namespace
