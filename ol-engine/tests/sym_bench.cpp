// Cost of the symbolic algebra: expansion, repeated derivatives and the square-free
// decomposition, each with its printed result where users would see one.
#include <benchmark/benchmark.h>

#include <string>

#include "sym/expr.h"
#include "sym/poly.h"

namespace {

Expr sym(const char* s) { return expr_symbol(s); }
Expr n(long v) { return expr_int(v); }

// expand((x + y + z + 1)**6), printed: 84 terms.
void BM_ExpandPower(benchmark::State& state) {
  const Expr e = expr_pow(expr_sum({sym("x"), sym("y"), sym("z"), n(1)}), n(6));
  for (auto _ : state) {
    std::string t = expr_to_text(expr_expand(e));
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_ExpandPower)->Unit(benchmark::kMicrosecond);

// diff(sin(x**2)*exp(x)/(1 + x), x, 3), printed.
void BM_Diff3(benchmark::State& state) {
  const Expr x = sym("x");
  const Expr e = expr_div(expr_mul(expr_func(ExprFuncKind::Sin, expr_pow(x, n(2))), expr_func(ExprFuncKind::Exp, x)),
                          expr_add(n(1), x));
  for (auto _ : state) {
    Expr d = e;
    for (int k = 0; k < 3; ++k) d = sym_diff(d, "x");
    std::string t = expr_to_text(d);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_Diff3)->Unit(benchmark::kMicrosecond);

// Yun's square-free decomposition of (x - 1)**3 * (x + 2)**2 * (2x + 3), degree 6.
void BM_SqfList(benchmark::State& state) {
  auto lin = [](long a, long b) { return poly_from_coeffs("x", {Rational(b), Rational(a)}); };
  Poly p = lin(2, 3);
  for (int k = 0; k < 3; ++k) p = poly_mul(p, lin(1, -1).coefficients);
  for (int k = 0; k < 2; ++k) p = poly_mul(p, lin(1, 2).coefficients);
  for (auto _ : state) {
    PolyFactorList f = poly_sqf_list(p);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_SqfList)->Unit(benchmark::kMicrosecond);

}  // namespace
