// Symbolic values in the runtime: expression values (kind Expr) and polynomial values (kind
// Poly), the conversions between runtime values and expressions, the sympy-like functions and
// the methods of both kinds. The runtime's own hooks for these kinds (arithmetic, truth value,
// float(), ==, repr, unary minus, int(), JSON, methods) are declared in py/hooks.h and defined
// in pysym.cpp.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "py/value.h"
#include "sym/expr.h"
#include "sym/poly.h"

struct PyExpr final : Payload {
  Expr e;
  explicit PyExpr(Expr x) : e(std::move(x)) {}
};
struct PyPoly final : Payload {
  Poly p;
  explicit PyPoly(Poly x) : p(std::move(x)) {}
};

inline const Expr& value_expr(const Value& v) { return v.payload_as<PyExpr>().e; }
inline const Poly& value_poly(const Value& v) { return v.payload_as<PyPoly>().p; }
Value expr_box(Expr e);
Value poly_box(Poly p);

// Bool, ints, Fraction and finite floats (their exact binary value) as numbers, an Expr as
// itself; every other value absent.
std::optional<Expr> value_to_expr_opt(const Value& v);
// The same, a Poly giving its expression; otherwise Type "cannot use {} as an expression".
PyRes<Expr> value_to_expr(const Value& v);
// A Poly in g with rational coefficients, or absent.
std::optional<Poly> value_to_poly_in(const Value& v, const std::string& g);
// A str's text or a symbol's name; otherwise Type "a variable is expected".
PyRes<std::string> value_to_symbol_name(const Value& v);

// The sympy-like functions by name: sin ... Abs, sqrt, N, S, sign, prod, diff, Poly; any other
// name fails with Unsupported "sympy.{}".
PyResult sympy_call(std::string_view name, std::span<const Value> args);

// integrate(e, specs...): each spec a variable (indefinite) or a (variable, lo, hi) tuple.
PyResult sym_integrate(const Expr& e, std::span<const Value> specs);
// Substitution pairs from the entries of a dict.
PyRes<SubstPairs> sym_subs_pairs(const std::vector<std::pair<Value, Value>>& entries);
