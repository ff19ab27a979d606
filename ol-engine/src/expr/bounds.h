// First-order error bounds of formula values and the judgements built on them: whether a value
// can be trusted, its decimal magnitude when it overflows or underflows, and its sign.
#pragma once
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "expr/eval.h"

// A value with an absolute bound (zero or positive, possibly +inf) on the modulus of its error.
struct BoundedValue {
  ComplexF64 value;
  double bound = 0;
};

// Evaluates like eval_expr_complex and carries a worst-case first-order error bound along; the
// error texts are those of eval_expr_complex.
OrError<BoundedValue> eval_expr(const FormulaExpr& e, const FormulaBindings& b);

// The bound is finite and at most half of the value's modulus.
bool formula_value_reliable(const FormulaExpr& e, const FormulaBindings& b);
// log10 of the modulus of a finite, non-zero value.
std::optional<double> formula_value_log10(const FormulaExpr& e, const FormulaBindings& b);
// log10 of the modulus, estimated without forming values that overflow or underflow.
std::optional<double> formula_log10_magnitude(const FormulaExpr& e, const FormulaBindings& b);
// Whether formula_log10_magnitude can be trusted to half a decade.
bool formula_magnitude_reliable(const FormulaExpr& e, const FormulaBindings& b);
// +1.0 or -1.0 when the sign is known.
std::optional<double> formula_sign(const FormulaExpr& e, const FormulaBindings& b);
bool formula_has_log1p(const FormulaExpr& e);
// With `symbol` bound to x: (sum of the values, sum of the bounds) when every value is real and
// finite.
std::optional<std::pair<double, double>> residual_at(const std::vector<FormulaExpr>& trees, const FormulaBindings& b,
                                                     std::string_view symbol, double x);
