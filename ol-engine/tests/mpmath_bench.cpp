// The mpmath-like dispatcher: incomplete gamma, zeta, exp at extended precision next to the
// kernel it calls, and the exact orthogonal polynomials at degree 5000.
#include <benchmark/benchmark.h>

#include "py/arith.h"
#include "pympf/kernels.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"

namespace {

using Kw = std::pair<std::string, Value>;

// The keyword makes the dispatcher return the regularized integral between the two finite limits
// 0.3 and 2.7, for order 1.5.
void BM_Gammainc(benchmark::State& state) {
  Value args[] = {value_float(1.5), value_float(0.3), value_float(2.7)};
  Kw kw[] = {{"regularized", value_bool(true)}};
  for (auto _ : state) {
    PyResult r = mpmath_call("gammainc", args, kw);
    // DoNotOptimize makes the result count as used, so the compiler cannot drop the call being
    // timed.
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
  // One third has no finite binary expansion, so the significand is filled to its last bit.
  // Setting 1 is exact, which leaves the division as the single rounding step.
  MpFloat x(p);
  mpfr_set_ui(x.raw(), 1, MPFR_RNDN);
  mpfr_div_ui(x.raw(), x.raw(), 3, MPFR_RNDN);
  return x;
}

void BM_ExpExtended(benchmark::State& state) {
  // The precision outlives this function, so it is set before the argument is built and put back
  // to 53 after the loop for the benchmarks that follow.
  working_precision() = 103;
  Value args[] = {mpf_finish(third(103))};
  for (auto _ : state) {
    PyResult r = mpmath_call("exp", args, {});
    benchmark::DoNotOptimize(r);
  }
  working_precision() = 53;
}
BENCHMARK(BM_ExpExtended);

// The same argument and precision as BM_ExpExtended, but with no name lookup or Value handling.
// The gap between the two timings is the cost of the dispatcher.
void BM_MpfExp103(benchmark::State& state) {
  MpFloat x = third(103);
  for (auto _ : state) {
    MpFloat r = mpf_exp(x, 103);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpfExp103);

void orthogonal(benchmark::State& state, const char* name) {
  // 5000 is the highest degree the dispatcher accepts; mpmath_test.cpp expects 5001 to be refused.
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

// A function value computing x**2 through the runtime.
Value square_fn() {
  return value_new_function([](std::span<const Value> a) -> PyResult { return value_pow(a[0], value_int(2)); });
}

void BM_QuadSquare(benchmark::State& state) {
  // The second argument is the interval [0, 1], over which the integral of x**2 is 1/3.
  Value args[] = {square_fn(), value_new_float_list(std::vector<double>{0.0, 1.0})};
  for (auto _ : state) {
    PyResult r = mpmath_call("quad", args, {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_QuadSquare);

// (x - 1)(x - 2)(x + 3)(x - 1/2)(x^2 + 1): four real roots and a complex pair.
Value sextic() {
  // Coefficients run from x^6 down to the constant. They sum to 0, as the root at 1 requires: 1 -
  // 0.5 - 6 + 9 - 10 + 9.5 - 3 = 0.
  std::vector<double> c = {1.0, -0.5, -6.0, 9.0, -10.0, 9.5, -3.0};
  return value_new_float_list(c);
}

void BM_PolyrootsDouble(benchmark::State& state) {
  Value args[] = {sextic()};
  for (auto _ : state) {
    PyResult r = mpmath_call("polyroots", args, {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PolyrootsDouble);

void BM_PolyrootsMp(benchmark::State& state) {
  // The same polynomial as the double benchmark, solved at 113 bits; the 53 is restored after the
  // loop.
  working_precision() = 113;
  Value args[] = {sextic()};
  for (auto _ : state) {
    PyResult r = mpmath_call("polyroots", args, {});
    benchmark::DoNotOptimize(r);
  }
  working_precision() = 53;
}
BENCHMARK(BM_PolyrootsMp);

void BM_FindrootSqrt2(benchmark::State& state) {
  // f(x) = x*x - 2. Over the interval 0 to 2 it goes from -2 to 2, so the sign change encloses the
  // root near 1.414.
  Value f = value_new_function([](std::span<const Value> a) -> PyResult {
    PY_TRY(sq, value_mul(a[0], a[0]));
    return value_sub(sq, value_int(2));
  });
  Value args[] = {f, value_new_float_list(std::vector<double>{0.0, 2.0})};
  for (auto _ : state) {
    PyResult r = mpmath_call("findroot", args, {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FindrootSqrt2);

}  // namespace
