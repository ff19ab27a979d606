// Evaluation of formula trees in complex double precision, with the complex kernels it uses and
// the real Lambert W function.
#pragma once
#include <map>
#include <string>

#include "expr/formula.h"

// Symbol name (compared exactly) to its value; the only environment of an evaluation.
using FormulaBindings = std::map<std::string, double, std::less<>>;

struct ComplexF64 {
  double re = 0;
  double im = 0;
  bool is_real() const { return im == 0; }
};

// The first error met ends the evaluation: "no value for {}", "complex atan", the Lambert W
// texts, or "no argument for {}" for a function node without arguments.
OrError<ComplexF64> eval_expr_complex(const FormulaExpr& e, const FormulaBindings& b);

ComplexF64 formula_complex_pow(ComplexF64 base, ComplexF64 exponent);
ComplexF64 complex_log(ComplexF64 z);
ComplexF64 complex_exp(ComplexF64 z);
ComplexF64 complex_sin(ComplexF64 z);
ComplexF64 complex_cos(ComplexF64 z);
ComplexF64 complex_asin(ComplexF64 z);
ComplexF64 complex_acos(ComplexF64 z);

// W0 (lower = false, x >= -1/e) or W-1 (lower = true, -1/e <= x < 0).
OrError<double> lambert_w(double x, bool lower);
