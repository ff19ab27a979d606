// The own exp and sine kernels next to MPFR's routines at the same precision, mpf arithmetic
// through the runtime's operators and the multi-precision evaluation of an expression.
#include <benchmark/benchmark.h>

#include "py/arith.h"
#include "pympf/eval.h"
#include "pympf/kernels.h"
#include "pympf/mpf.h"

namespace {

// A full-precision argument: 5/7 + 0.4 at p bits.
MpFloat argument(std::uint64_t p) {
  MpFloat x(p);
  mpfr_set_ui(x.raw(), 5, MPFR_RNDN);
  mpfr_div_ui(x.raw(), x.raw(), 7, MPFR_RNDN);
  mpfr_add_d(x.raw(), x.raw(), 0.4, MPFR_RNDN);
  return x;
}

void BM_MpfExp(benchmark::State& state) {
  auto p = static_cast<std::uint64_t>(state.range(0));
  MpFloat x = argument(p);
  for (auto _ : state) {
    MpFloat r = mpf_exp(x, p);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpfExp)->Arg(113)->Arg(256)->Arg(1024);

void BM_MpfrExp(benchmark::State& state) {
  auto p = static_cast<std::uint64_t>(state.range(0));
  MpFloat x = argument(p);
  for (auto _ : state) {
    MpFloat r(p);
    mpfr_exp(r.raw(), x.raw(), MPFR_RNDN);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpfrExp)->Arg(113)->Arg(256)->Arg(1024);

void BM_MpfSin(benchmark::State& state) {
  auto p = static_cast<std::uint64_t>(state.range(0));
  MpFloat x = argument(p);
  for (auto _ : state) {
    MpFloat r = mpf_sin(x, p);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpfSin)->Arg(113)->Arg(256);

void BM_MpfrSin(benchmark::State& state) {
  auto p = static_cast<std::uint64_t>(state.range(0));
  MpFloat x = argument(p);
  for (auto _ : state) {
    MpFloat r(p);
    mpfr_sin(r.raw(), x.raw(), MPFR_RNDN);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MpfrSin)->Arg(113)->Arg(256);

// value_mul of two mpf values at 256 bits.
void BM_MpfMul(benchmark::State& state) {
  working_precision() = 256;
  Value a = mpf_finish(argument(256));
  Value b = mpf_finish(argument(256));
  for (auto _ : state) {
    PyResult r = value_mul(a, b);
    benchmark::DoNotOptimize(r);
  }
  working_precision() = 53;
}
BENCHMARK(BM_MpfMul);

// x*sin(x) + exp(x) at 100 bits.
void BM_MpfEvalExpr(benchmark::State& state) {
  working_precision() = 100;
  Expr x = expr_symbol("x");
  Expr e = expr_add(expr_mul(x, expr_func(ExprFuncKind::Sin, x)), expr_func(ExprFuncKind::Exp, x));
  const std::string names[] = {"x"};
  const MpFloat args[] = {argument(100)};
  for (auto _ : state) {
    auto r = mpf_eval_expr(e, names, args, 100);
    benchmark::DoNotOptimize(r);
  }
  working_precision() = 53;
}
BENCHMARK(BM_MpfEvalExpr);

}  // namespace
