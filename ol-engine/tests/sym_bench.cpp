// Cost of the symbolic algebra: expansion, repeated derivatives and the square-free
// decomposition, each with its printed result where users would see one.
#include <benchmark/benchmark.h>

#include <string>

#include "py/builtins.h"
#include "sym/expr.h"
#include "sym/function.h"
#include "sym/poly.h"
#include "sym/series.h"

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

namespace {

// Taylor coefficients of exp(sin(x))*sqrt(1 + x**2) to order 10 at 0.5.
void BM_TaylorF64(benchmark::State& state) {
  const Expr x = expr_symbol("x");
  const Expr e = expr_mul(expr_func(ExprFuncKind::Exp, expr_func(ExprFuncKind::Sin, x)),
                          expr_sqrt(expr_add(expr_int(1), expr_pow(x, expr_int(2)))));
  const SeriesLookup lookup = series_single_variable("x", 0.5);
  for (auto _ : state) {
    auto r = expr_taylor_f64(e, lookup, 10);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TaylorF64)->Unit(benchmark::kMicrosecond);

// d3/dx2dy of x**2*y*sin(x*y) at (0.3, 0.7).
void BM_DiffAtPoint(benchmark::State& state) {
  const Expr x = expr_symbol("x"), y = expr_symbol("y");
  const Expr e = expr_product({expr_pow(x, expr_int(2)), y, expr_func(ExprFuncKind::Sin, expr_mul(x, y))});
  const std::string names[] = {"x", "y"};
  const double point[] = {0.3, 0.7};
  const std::uint64_t orders[] = {2, 1};
  for (auto _ : state) {
    auto r = expr_diff_at_point(e, names, point, orders);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DiffAtPoint)->Unit(benchmark::kMicrosecond);

// A function of x**2 + sin(x) called with a float at 53 bits.
void BM_ExprFunctionCall(benchmark::State& state) {
  const Expr x = expr_symbol("x");
  const std::string names[] = {"x"};
  const Value f = sym_make_function(expr_add(expr_pow(x, expr_int(2)), expr_func(ExprFuncKind::Sin, x)), names).value();
  const Value arg = value_float(0.75);
  for (auto _ : state) {
    PyResult r = value_call(f, std::span<const Value>(&arg, 1));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ExprFunctionCall);

}  // namespace
