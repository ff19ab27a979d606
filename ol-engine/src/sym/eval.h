// Numeric evaluation of expressions in 64-bit floats: the closed evaluator behind float() of an
// expression and its JSON form, the evaluator of the sympy-like N and sign (and of functions
// made from expressions), and the failure codes they share.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "py/value.h"

class Expr;

// Why an expression has no real value at a point.
enum class EvalFailure : std::uint8_t { ZeroDivision, Overflow, Undefined, NotReal };

// A symbol's value, or none.
using SymbolLookup = std::function<std::optional<double>(std::string_view name)>;
// A lookup that knows no symbol.
const SymbolLookup& no_symbols();

// Evaluated in stored order; every node's value must be finite, except an integer power (taken
// as it comes, even infinite) and a square root. Fails (absent) on a free symbol, zoo, nan, a
// pole, a value outside a function's real domain and an integer exponent beyond 32 bits.
std::optional<double> expr_eval_f64(const Expr& e, const SymbolLookup& lookup);

// Evaluated in stored order with IEEE results (infinities and NaN pass through); poles,
// non-real values and unbound symbols are failures.
std::variant<double, EvalFailure> sym_eval_numeric(const Expr& e, const SymbolLookup& lookup);

// ZeroDivision: kind ZeroDivision; Overflow and Undefined: Value "the expression is not defined
// there (OverflowError)" / "(ValueError)"; NotReal: Value "the expression is not real there".
PyErr eval_error_to_pyerr(EvalFailure f);

std::vector<Value> floats_to_values(std::vector<double> v);

// b**n by repeated squaring (n >= 0), the order both evaluators use.
double powi_f64(double b, std::uint64_t n);
