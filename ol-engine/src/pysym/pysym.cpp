/*
 * Carries symbolic expressions and polynomials through the runtime as boxed values: operands
 * become exact expressions or polynomials, the sym functions work on them, and the result is boxed
 * again. Arithmetic stays in polynomial form while both operands fit one generator with rational
 * coefficients, and otherwise falls back to expressions. Calls by name and method calls share the
 * same helpers; the expression methods diff and evalf go back through sympy_call. The derivative
 * and root finder at the end take a callable: the derivative works from the callable's expression
 * when it has a usable one and samples the function otherwise.
 */
#include "pysym/pysym.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "py/arith.h"
#include "py/boundary.h"
#include "py/builtins.h"
#include "py/hooks.h"
#include "py/methods.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"
#include "sym/eval.h"
#include "sym/function.h"
#include "sym/series.h"
#include "symparse/mathtext.h"

// ---------------------------------------------------------------------------------------------
// Boxes and conversions

Value expr_box(Expr e) { return Value::adopt(ValueKind::Expr, new PyExpr(std::move(e))); }
Value poly_box(Poly p) { return Value::adopt(ValueKind::Poly, new PyPoly(std::move(p))); }

std::optional<Expr> value_to_expr_opt(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Bool:
    case ValueKind::SmallInt: return expr_number(Rational(mpz_from_i64(v.as_int())));
    case ValueKind::BigInt: return expr_number(Rational(value_bigint(v)));
    case ValueKind::Float:
      // Infinities and NaN have no rational value, so they are turned away before the exact
      // conversion. A finite float keeps its binary value: 0.5 becomes 1/2, but 0.1 becomes a
      // fraction close to 1/10 and not equal to it.
      if (!std::isfinite(v.as_float())) return std::nullopt;
      return expr_number(rational_from_f64(v.as_float()));
    case ValueKind::Fraction: return expr_number(value_fraction(v));
    case ValueKind::Expr: return value_expr(v);
    default: return std::nullopt;
  }
}

PyRes<Expr> value_to_expr(const Value& v) {
  // The Poly case has to come first, because value_to_expr_opt reports a Poly as absent and the
  // call would end in the Type error.
  if (v.is(ValueKind::Poly)) return poly_as_expr(value_poly(v));
  if (auto e = value_to_expr_opt(v)) return std::move(*e);
  return type_error(std::string("cannot use ") + value_kind_name(v.kind()) + " as an expression");
}

std::optional<Poly> value_to_poly_in(const Value& v, const std::string& g) {
  if (v.is(ValueKind::Poly)) {
    const Poly& p = value_poly(v);
    // Another generator or symbolic coefficients make the value absent rather than an error, which
    // lets sym_binop fall back to plain expressions.
    if (p.generator == g && !p.symbolic_coefficients) return p;
    return std::nullopt;
  }
  auto e = value_to_expr_opt(v);
  if (!e) return std::nullopt;
  auto p = expr_to_poly(*e, g);
  if (p.index() != 0) return std::nullopt;
  return std::get<0>(std::move(p));
}

PyRes<std::string> value_to_symbol_name(const Value& v) {
  if (v.is(ValueKind::Str)) return v.str_string();
  if (v.is(ValueKind::Expr) && value_expr(v).is(ExprKind::Symbol)) return value_expr(v).name();
  return type_error("a variable is expected");
}

// ---------------------------------------------------------------------------------------------
// Runtime hooks

namespace {

constexpr const char* kNoFloat = "Cannot convert expression to float";

std::string poly_text(const Poly& p) {
  return "Poly(" + expr_to_text(poly_as_expr(p)) + ", " + p.generator + ", domain='QQ')";
}

bool is_symbolic_poly(const Value& v) { return v.is(ValueKind::Poly) && value_poly(v).symbolic_coefficients.has_value(); }

Expr expr_binop(Expr a, Expr b, std::string_view op) {
  if (op == "+") return expr_add(std::move(a), std::move(b));
  if (op == "-") return expr_sub(std::move(a), std::move(b));
  if (op == "*") return expr_mul(std::move(a), std::move(b));
  if (op == "**") return expr_pow(std::move(a), std::move(b));
  // Whatever is not one of the four operators above is treated as division, with no check of the
  // operator's text. A zero divisor is answered here with complex infinity and does not reach
  // expr_div.
  if (expr_is_zero(b)) return expr_zoo();
  return expr_div(std::move(a), std::move(b));
}

// The fallback for operations that cannot stay polynomial. A Poly operand is flattened to its
// expression, so the result is an Expr even when both operands were polynomials.
PyResult expr_path(const Value& a, const Value& b, std::string_view op) {
  PY_TRY(ea, value_to_expr(a));
  PY_TRY(eb, value_to_expr(b));
  return expr_box(expr_binop(std::move(ea), std::move(eb), op));
}

}  // namespace

// An absent result means neither operand is symbolic, so the operation is not handled here; a
// present one may still hold an error. With a Poly on either side, the polynomial route is tried
// first and expr_path takes what it leaves, division included.
std::optional<PyResult> sym_binop(const Value& a, const Value& b, std::string_view op) {
  const bool pa = a.is(ValueKind::Poly), pb = b.is(ValueKind::Poly);
  if (!pa && !pb) {
    if (!a.is(ValueKind::Expr) && !b.is(ValueKind::Expr)) return std::nullopt;
    auto ea = value_to_expr_opt(a);
    auto eb = value_to_expr_opt(b);
    if (!ea || !eb) return PyResult(unsupported_operand(op));
    return PyResult(expr_box(expr_binop(std::move(*ea), std::move(*eb), op)));
  }
  // With two polynomials the left one sets the generator. A right operand in another generator
  // then fails value_to_poly_in, and the operation continues on expressions.
  const std::string& g = value_poly(pa ? a : b).generator;
  if (op == "+" || op == "-" || op == "*") {
    auto x = value_to_poly_in(a, g);
    auto y = x ? value_to_poly_in(b, g) : std::nullopt;
    if (x && y) {
      if (op == "+") return PyResult(poly_box(poly_add(*x, y->coefficients)));
      if (op == "-") return PyResult(poly_box(poly_add(*x, poly_neg(*y).coefficients)));
      return PyResult(poly_box(poly_mul(*x, y->coefficients)));
    }
  } else if (op == "**" && pa && !is_symbolic_poly(a)) {
    auto n = value_to_expr_opt(b);
    // The integer test guards the reads of number() after it, and the range 0 to 512 makes the
    // narrowing to 32 bits lossless. A Poly to the power 3 stays a Poly, while the powers -1 and
    // 513 go to expr_path.
    if (n && expr_is_integer(*n) && sgn(n->number()) >= 0 && n->number() <= 512) {
      return PyResult(poly_box(poly_pow(value_poly(a), static_cast<std::uint32_t>(n->number().get_num().get_ui()))));
    }
  }
  return expr_path(a, b, op);
}

bool sym_truthy(const Value& v) {
  if (v.is(ValueKind::Poly)) return !value_poly(v).coefficients.empty();
  return !expr_is_zero(value_expr(v));
}

// Only an Expr that evaluates without values for symbols has a float. A Poly is refused even when
// it is constant.
PyRes<double> sym_to_f64(const Value& v) {
  if (!v.is(ValueKind::Expr)) return type_error(kNoFloat);
  auto x = expr_eval_f64(value_expr(v), no_symbols());
  if (!x) return type_error(kNoFloat);
  return *x;
}

// A Poly equals only another Poly, never the expression with the same terms. Other values are
// compared after exact conversion, so the expression 1/2 equals the float 0.5 but 1/10 does not
// equal 0.1; a value with no expression form is unequal.
bool sym_eq(const Value& a, const Value& b) {
  if (a.is(ValueKind::Poly) && b.is(ValueKind::Poly)) return poly_eq(value_poly(a), value_poly(b));
  if (a.is(ValueKind::Poly) || b.is(ValueKind::Poly)) return false;
  auto x = value_to_expr_opt(a);
  auto y = value_to_expr_opt(b);
  return x && y && expr_eq(*x, *y);
}

std::string sym_repr(const Value& v) {
  if (v.is(ValueKind::Poly)) return poly_text(value_poly(v));
  return expr_to_text(value_expr(v));
}

PyResult sym_neg(const Value& v) {
  if (v.is(ValueKind::Expr)) return expr_box(expr_neg(value_expr(v)));
  const Poly& p = value_poly(v);
  if (p.symbolic_coefficients) return expr_box(expr_neg(poly_as_expr(p)));  // as binary arithmetic would
  return poly_box(poly_neg(p));
}

std::optional<Rational> expr_rational_opt(const Value& v) {
  if (!v.is(ValueKind::Expr) || !value_expr(v).is(ExprKind::Number)) return std::nullopt;
  return value_expr(v).number();
}

// A Poly is written as text without trying a number, even when constant. An Expr is written as a
// float if it can be evaluated without symbol values, so 1/2 goes out as 0.5, and as text
// otherwise.
Json sym_to_json(const Value& v) {
  if (v.is(ValueKind::Poly)) return Json::string(expr_to_text(poly_as_expr(value_poly(v))));
  const Expr& e = value_expr(v);
  if (auto x = expr_eval_f64(e, no_symbols())) return value_to_json(value_float(*x));
  return Json::string(expr_to_text(e));
}

// ---------------------------------------------------------------------------------------------
// The sympy-like functions

namespace {

using Args = std::span<const Value>;

PyResult sympy_first_arg(std::string_view name, Args args) {
  if (args.empty()) return type_error("sympy." + std::string(name) + "() missing an argument");
  return args[0];
}

PyResult sym_n(const Value& x) {
  // Machine numbers skip the expression step, which would refuse an infinite or NaN float.
  if (x.is(ValueKind::SmallInt) || x.is(ValueKind::Float)) {
    PY_TRY(d, value_to_f64(x));
    return value_float(d);
  }
  PY_TRY(e, value_to_expr(x));
  auto v = sym_eval_numeric(e, no_symbols());
  if (v.index() == 0) return value_float(std::get<0>(v));
  // A failed evaluation is reported as a value and not as an error: a complex NaN when the result
  // is not real, a float NaN for the other failures.
  if (std::get<1>(v) == EvalFailure::NotReal) return value_complex(NAN, NAN);
  return value_float(NAN);
}

PyResult sym_s(const Value& x) {
  if (x.is(ValueKind::Str)) {
    auto r = sympify_text(x.str());
    if (r.index() == 1) return value_error(std::get<1>(std::move(r)));
    return expr_box(std::get<0>(std::move(r)));
  }
  // Returned before value_to_expr could flatten it, so S() keeps a polynomial a polynomial.
  if (x.is(ValueKind::Poly)) return x;
  PY_TRY(e, value_to_expr(x));
  return expr_box(std::move(e));
}

PyResult sym_sign(const Value& x) {
  auto e = value_to_expr_opt(x);
  if (!e) return type_error("sign() of this value");
  // A plain number takes its sign from the exact rational. Going through a double would lose it
  // for tiny values: 10**-400 underflows to 0.0, yet its sign is 1.
  if (e->is(ExprKind::Number)) return expr_box(expr_int(sgn(e->number())));
  auto v = sym_eval_numeric(*e, no_symbols());
  if (v.index() == 1) return unsupported_error("sign");
  const double d = std::get<0>(v);
  return expr_box(expr_int(d > 0 ? 1 : d < 0 ? -1 : 0));
}

PyResult sym_prod(Args args) {
  PY_TRY(iterable, sympy_first_arg("prod", args));
  // Starting from a symbolic 1 rather than an int makes the product of an empty iterable an
  // expression too.
  Value acc = expr_box(expr_int(1));
  PY_TRY(items, value_iter(iterable));
  for (const Value& item : items) {
    PY_TRY(next, value_mul(acc, item));
    acc = std::move(next);
  }
  return acc;
}

// The count after a variable: a float or 64-bit int truncated toward zero; negative and NaN
// give 0, values from 2**64 on the largest count.
std::uint64_t diff_count(double c) {
  // Written as a negated comparison so that NaN, for which c > 0 is false, also gives 0.
  if (!(c > 0)) return 0;
  // The constant is 2**64 - 2048, the largest double below 2**64. Anything greater is at least
  // 2**64, where the cast on the next line would be undefined.
  if (c > 18446744073709549568.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(c);
}

// Reads the arguments after the first as variables, each with an optional count behind it, and
// applies them from left to right: diff(e, x, 2, y) differentiates twice in x and then once in y.
PyResult sym_diff_call(Args args) {
  PY_TRY(first, sympy_first_arg("diff", args));
  PY_TRY(e, value_to_expr(first));
  if (args.size() < 2) return type_error("diff() needs a variable");
  std::size_t i = 1;
  while (i < args.size()) {
    PY_TRY(name, value_to_symbol_name(args[i]));
    std::uint64_t count = 1;
    // Only a small int or a float is taken as a count. Any other value stays in place and is read
    // as the next variable, so a BigInt there ends in the Type error of value_to_symbol_name.
    if (i + 1 < args.size() && (args[i + 1].is(ValueKind::SmallInt) || args[i + 1].is(ValueKind::Float))) {
      PY_TRY(c, value_to_f64(args[i + 1]));
      count = diff_count(c);
      ++i;
    }
    // Repeated derivatives end early once they are 0 or stop changing: every later one is the
    // same. Each step counts as work, so a budgeted caller ends with "work limit".
    for (std::uint64_t k = 0; k < count && !expr_is_zero(e); ++k) {
      if (PyStatus s = op_budget_check(); !s.ok()) return std::move(s).error();
      Expr d = sym_diff(e, name);
      // Compared before e is overwritten. With a count of a million, x**2 still stops after three
      // derivatives, 2*x, 2 and 0, and exp(x) stops after the first.
      const bool same = expr_eq(d, e);
      e = std::move(d);
      if (same) break;
    }
    ++i;
  }
  return expr_box(std::move(e));
}

PyResult sym_poly_call(Args args) {
  PY_TRY(first, sympy_first_arg("Poly", args));
  if (args.size() < 2) return unsupported_error("Poly without a generator");
  PY_TRY(g, value_to_symbol_name(args[1]));
  // A polynomial already in this generator is returned as it is. One in another generator goes
  // through its expression and is split again by powers of g.
  if (first.is(ValueKind::Poly) && value_poly(first).generator == g) return first;
  PY_TRY(e, value_to_expr(first));
  auto p = expr_to_poly(e, g);
  if (p.index() == 0) return poly_box(std::get<0>(std::move(p)));
  if (std::get<1>(p) == PolyRefusal::NotPolynomial) return py_err(PyErrKind::Other, "PolynomialError");
  // The remaining refusals are taken to mean a polynomial whose coefficients are not all rational.
  // The dereference depends on expr_poly_coeffs accepting every such expression, so the two
  // functions must keep agreeing on what a polynomial is.
  std::vector<Expr> c = *expr_poly_coeffs(e, g);
  while (!c.empty() && expr_is_zero(c.back())) c.pop_back();
  // The rational list stays empty and the symbolic one carries the polynomial, lowest power first.
  // Zeros at its end were dropped above so that the last entry is the leading coefficient.
  return poly_box(Poly{{}, std::move(g), std::move(c)});
}

}  // namespace

// Function names known to expr_func_kind_from_name are matched before the names spelled out here.
// The single-argument functions read only the first argument and ignore further ones, so a digit
// count given to N has no effect.
PyResult sympy_call(std::string_view name, std::span<const Value> args) {
  const auto fk = expr_func_kind_from_name(name);
  const bool one_arg = fk || name == "sqrt" || name == "N" || name == "S" || name == "sign";
  if (one_arg) {
    PY_TRY(x, sympy_first_arg(name, args));
    if (fk) {
      PY_TRY(e, value_to_expr(x));
      return expr_box(expr_func(*fk, std::move(e)));
    }
    if (name == "sqrt") {
      PY_TRY(e, value_to_expr(x));
      return expr_box(expr_sqrt(std::move(e)));
    }
    if (name == "N") return sym_n(x);
    if (name == "S") return sym_s(x);
    return sym_sign(x);
  }
  if (name == "prod") return sym_prod(args);
  if (name == "diff") return sym_diff_call(args);
  if (name == "Poly") return sym_poly_call(args);
  return unsupported_error("sympy." + std::string(name));
}

// ---------------------------------------------------------------------------------------------
// Integration and substitution with runtime arguments

PyResult sym_integrate(const Expr& e, std::span<const Value> specs) {
  if (specs.empty()) return unsupported_error("integrate without a variable");
  Expr acc = e;
  // Each spec integrates the result of the one before. For x*y with (x, 0, 2) and then y, the
  // first step gives 2*y and the second y**2.
  for (const Value& spec : specs) {
    // Only a tuple of exactly three items is a definite integral. A tuple of another length falls
    // to the other branch, where it is refused as not being a variable.
    if (spec.is(ValueKind::Tuple) && spec.tuple().items.size() == 3) {
      const auto& t = spec.tuple().items;
      PY_TRY(name, value_to_symbol_name(t[0]));
      PY_TRY(lo, value_to_expr(t[1]));
      PY_TRY(hi, value_to_expr(t[2]));
      PY_TRY(F, expr_antiderivative(acc, name));
      // F(hi) - F(lo). The bounds are expressions and may hold symbols, including the variable of
      // a later spec.
      acc = expr_sum({expr_substitute(F, {{name, std::move(hi)}}), expr_neg(expr_substitute(F, {{name, std::move(lo)}}))});
    } else {
      PY_TRY(name, value_to_symbol_name(spec));
      PY_TRY(F, expr_antiderivative(acc, name));
      acc = std::move(F);
    }
  }
  return expr_box(expr_expand(acc));
}

// The order of the entries is kept, and it matters when a str key and a symbol key give the same
// name: expr_substitute uses the first pair that matches. The first key or value that cannot be
// converted ends the call with its error.
PyRes<SubstPairs> sym_subs_pairs(const std::vector<std::pair<Value, Value>>& entries) {
  SubstPairs pairs;
  pairs.reserve(entries.size());
  for (const auto& [k, v] : entries) {
    PY_TRY(name, value_to_symbol_name(k));
    PY_TRY(e, value_to_expr(v));
    pairs.emplace_back(std::move(name), std::move(e));
  }
  return pairs;
}

// ---------------------------------------------------------------------------------------------
// Methods

namespace {

// Looks for sub as a whole node, comparing the items of a sum or product one at a time. Part of a
// flat sum is therefore not found: x + y is not contained in x + y + z.
bool expr_contains(const Expr& e, const Expr& sub) {
  if (expr_eq(e, sub)) return true;
  switch (e.kind()) {
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& x : e.items()) {
        if (expr_contains(x, sub)) return true;
      }
      return false;
    case ExprKind::Pow: return expr_contains(e.base(), sub) || expr_contains(e.exponent(), sub);
    case ExprKind::Func: return expr_contains(e.arg(), sub);
    default: return false;
  }
}

PyResult expr_subs(const Expr& e, Args args) {
  if (args.empty()) return type_error("subs() missing an argument");
  SubstPairs pairs;
  if (args.size() == 1) {
    if (!args[0].is(ValueKind::Dict)) return type_error("subs() arguments");
    std::vector<std::pair<Value, Value>> entries;
    {
      // The items are copied while the read borrow is held, and the borrow ends with this block,
      // so the conversions below work on the copy.
      ReadBorrow r(args[0].dict());
      entries = args[0].dict().items;
    }
    PY_TRY(p, sym_subs_pairs(entries));
    pairs = std::move(p);
  } else {
    PY_TRY(name, value_to_symbol_name(args[0]));
    PY_TRY(value, value_to_expr(args[1]));
    pairs.emplace_back(std::move(name), std::move(value));
  }
  return expr_box(expr_substitute(e, pairs));
}

PyResult expr_method(const Value& receiver, std::string_view name, Args args) {
  const Expr& e = value_expr(receiver);
  if (name == "has") {
    for (const Value& a : args) {
      // Arguments that are not expressions are passed over, so a plain int never matches even if
      // the number occurs in the expression.
      if (a.is(ValueKind::Expr) && expr_contains(e, value_expr(a))) return value_bool(true);
    }
    return value_bool(false);
  }
  if (name == "as_expr") return receiver;
  if (name == "expand") return expr_box(expr_expand(e));
  if (name == "evalf") return sympy_call("N", std::span<const Value>(&receiver, 1));
  // The receiver is put in front of the arguments so that the method and sympy.diff share one
  // parser for variables and counts.
  if (name == "diff") {
    std::vector<Value> all;
    all.reserve(args.size() + 1);
    all.push_back(receiver);
    all.insert(all.end(), args.begin(), args.end());
    return sympy_call("diff", all);
  }
  if (name == "integrate") return sym_integrate(e, args);
  if (name == "subs") return expr_subs(e, args);
  return unsupported_error("expression method ." + std::string(name));
}

double coeff_f64(const Rational& q) {
  const double x = rational_to_f64(q);
  return std::isfinite(x) ? x : NAN;  // beyond the float range a coefficient has no float
}

// Horner evaluation from the highest coefficient down: 2*x**2 + 3 is stored as 3, 0, 2, and at 5
// the accumulator runs 2, 10, 53. An exact number as the point gives an exact Expr. No
// coefficients give 0.
PyResult poly_eval(const Poly& p, Args args) {
  if (args.empty()) return type_error("eval() needs a point");
  const Value& x = args[0];
  // A float is kept off the exact route although it has a rational value, so a float point gives a
  // float result. A point such as pi, which is not a plain number, also ends on the float route.
  if (!x.is(ValueKind::Float)) {
    auto r = value_to_expr_opt(x);
    if (r && r->is(ExprKind::Number)) {
      Rational acc;
      for (std::size_t i = p.coefficients.size(); i-- > 0;) acc = acc * r->number() + p.coefficients[i];
      return expr_box(expr_number(std::move(acc)));
    }
  }
  PY_TRY(t, value_to_f64(x));
  double acc = 0.0;
  for (std::size_t i = p.coefficients.size(); i-- > 0;) acc = acc * t + coeff_f64(p.coefficients[i]);
  return value_float(acc);
}

PyResult poly_method(const Value& receiver, std::string_view name, Args args) {
  const Poly& p = value_poly(receiver);
  // as_expr and degree come before the check on symbolic coefficients because they are offered for
  // those polynomials too; the methods after it are not.
  if (name == "as_expr") return expr_box(poly_as_expr(p));
  if (name == "degree") {
    // The zero polynomial has degree minus infinity, which only a float can express, so the type
    // of the result differs from the int given otherwise.
    if (p.is_zero()) return value_float(-HUGE_VAL);
    return value_int(p.degree());
  }
  if (p.symbolic_coefficients) {
    return unsupported_error("method ." + std::string(name) + " of a polynomial with irrational coefficients");
  }
  if (name == "monic") return poly_box(poly_monic(p));
  if (name == "diff") return poly_box(poly_diff(p));
  if (name == "integrate") return poly_box(poly_integrate(p));
  if (name == "sqf_part") return poly_box(poly_sqf_part(p));
  if (name == "sqf_list") {
    PolyFactorList f = poly_sqf_list(p);
    std::vector<Value> items;
    items.reserve(f.factors.size());
    // The result is the leading number followed by a list of (factor, multiplicity) pairs. The
    // factors are moved out of f, which is not used for them again.
    for (auto& [factor, m] : f.factors) items.push_back(value_new_tuple({poly_box(std::move(factor)), value_int(m)}));
    return value_new_tuple({expr_box(expr_number(std::move(f.leading))), value_new_list(std::move(items))});
  }
  if (name == "eval") return poly_eval(p, args);
  return unsupported_error("polynomial method ." + std::string(name));
}

}  // namespace

PyResult sym_call_method(const Value& receiver, std::string_view name, std::span<const Value> args) {
  if (receiver.is(ValueKind::Poly)) return poly_method(receiver, name, args);
  return expr_method(receiver, name, args);
}

// ---------------------------------------------------------------------------------------------
// mpmath.diff

namespace {

// The items of a list or tuple, or the value itself.
std::vector<Value> items_or_self(const Value& v) {
  if (v.is(ValueKind::List)) {
    ReadBorrow b(v.list());
    return v.list().items;
  }
  if (v.is(ValueKind::Tuple)) return v.tuple().items;
  return {v};
}

PyErr no_expression() { return unsupported_error("mpmath.diff of higher order of a function with no expression"); }

// Tests by division before multiplying, so the product itself cannot wrap. UINT64_MAX also serves
// callers as the sign of a product that is too large.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// The bounds of the size of a derivative of a function made from an expression, checked before
// any work. The total order, the order of the power series in floats and the number of symbolic
// differentiations above, is bounded as mpmath.taylor bounds its order. In floats (`fitted`) a
// mixed derivative in g variables of total order m is a least-squares fit of
// N = C(m + g - 1, g - 1) partials from D = 2 * 5^(g - 1) directions: with fewer directions than
// partials the fit cannot determine them (its elimination would refuse it after all the work), and
// the fit's normal matrix (N x N doubles) and its accumulation (N^2 per direction) stay within the
// limit of one operation's result.
PyStatus check_diff_size(const std::vector<std::uint64_t>& orders, bool fitted) {
  std::uint64_t m = 0, g = 0;
  for (std::uint64_t o : orders) {
    m = o > UINT64_MAX - m ? UINT64_MAX : m + o;
    // Variables of order 0 are not counted. Orders (2, 0, 1) have total order 3 in two variables.
    if (o != 0) ++g;
  }
  if (m > MPMATH_MAX_SERIES_ORDER) return unsupported_error("mpmath.diff of order above 10000");
  if (!fitted || g < 2) return PyOk{};
  const PyErr too_large = unsupported_error("mpmath.diff of a mixed derivative of this order");
  constexpr std::uint64_t kMostEntries = SEQ_MAX_BYTES / sizeof(double);  // of the normal matrix
  std::uint64_t directions = 2;
  // Stops as soon as the limit is passed, which keeps the repeated factor of 5 from overflowing
  // when there are many variables.
  for (std::uint64_t j = 1; j < g && directions <= kMostEntries; ++j) directions *= 5;
  if (directions > kMostEntries) return too_large;
  // N = C(m + g - 1, g - 1), built as the product of (m + j) / j for j = 1 .. g - 1 (each step
  // exact), stopped once it passes the number of directions.
  std::uint64_t unknowns = 1;
  for (std::uint64_t j = 1; j < g; ++j) {
    const std::uint64_t next = saturating_mul(unknowns, m + j);
    if (next == UINT64_MAX) return too_large;
    // For orders (2, 1, 1), m is 4 and g is 3: the count goes 1, 5, 15 against 50 directions and
    // passes. With two variables there are 10 directions and m + 1 unknowns, so total order 10 is
    // the first to be refused here.
    unknowns = next / j;
    if (unknowns > directions) return too_large;
  }
  if (saturating_mul(unknowns, unknowns) > kMostEntries) return too_large;
  if (saturating_mul(directions, saturating_mul(unknowns, unknowns)) > kMostEntries * 16) return too_large;
  return PyOk{};
}

// (f(x + h) - f(x - h)) / (2 h) at 2p + 40 bits, h = 2^(-p-10), then rounded to p bits by adding
// an mpf zero made at p.
PyResult central_difference(const Value& f, const Value& x, std::uint64_t p) {
  Value diff;
  {
    // The raised precision lasts only for this block, so the addition after it runs at the
    // caller's precision and does the rounding. The subtraction of two nearly equal values cancels
    // about p + 10 bits, which is why roughly twice p is carried: for p = 100 the step is 2**-110
    // and the work is done at 240 bits.
    PrecisionScope scope;
    PY_TRY(ok, scope.set("workprec", value_int(static_cast<std::int64_t>(2 * p + 40))));
    (void)ok;
    MpFloat h_num(64);
    mpfr_set_ui_2exp(h_num.raw(), 1, -static_cast<mpfr_exp_t>(p) - 10, MPFR_RNDN);
    Value h = mpf_finish(std::move(h_num));
    PY_TRY(up_x, value_add(x, h));
    PY_TRY(up, value_call(f, std::span<const Value>(&up_x, 1)));
    PY_TRY(down_x, value_sub(x, h));
    PY_TRY(down, value_call(f, std::span<const Value>(&down_x, 1)));
    PY_TRY(d, value_sub(up, down));
    PY_TRY(two_h, value_mul(value_int(2), h));
    PY_TRY(q, value_truediv(d, two_h));
    diff = std::move(q);
  }
  return value_add(diff, mpf_finish(MpFloat::zero(p)));
}

}  // namespace

// Chooses among several routes. A function with an expression whose variables match the point is
// differentiated from that expression, in floats up to 53 bits and symbolically above. Any other
// callable is sampled, which allows one coordinate and order 0 or 1 only.
PyResult mpmath_diff(std::span<const Value> args, std::span<const std::pair<std::string, Value>> kwargs) {
  if (args.size() < 2) return type_error("diff() needs a point");
  const Value& f = args[0];
  const Value& point = args[1];
  std::optional<Value> orders_value;
  if (args.size() == 3) {
    orders_value = args[2];
  } else {
    orders_value = mpmath_kwarg(kwargs, "n");
  }
  const std::vector<Value> point_items = items_or_self(point);
  // An empty list or tuple is no point at all.
  if (point_items.empty()) return type_error("diff() needs a point");
  std::vector<double> coords;
  coords.reserve(point_items.size());
  for (const Value& v : point_items) {
    PY_TRY(x, value_to_f64(v));
    coords.push_back(x);
  }
  std::vector<std::uint64_t> orders;
  if (!orders_value) {
    // Without orders this is the first derivative in the first coordinate. Writing to orders[0]
    // relies on the empty point having been refused above.
    orders.assign(coords.size(), 0);
    orders[0] = 1;
  } else {
    for (const Value& v : items_or_self(*orders_value)) {
      PY_TRY(o, value_to_f64(v));
      orders.push_back(mp_unsigned_count(o));
    }
  }
  if (orders.size() != coords.size()) return type_error("diff(): the orders do not match the point");
  const std::uint64_t p = working_precision();
  auto fe = sym_function_expr(f);
  if (fe && fe->second.size() == coords.size()) {
    const auto& [e, names] = *fe;
    // Runs before any differentiation, so an excessive order is refused without the work being
    // started. The limits of the fit apply only to the float route.
    if (PyStatus s = check_diff_size(orders, p <= 53); !s.ok()) return std::move(s).error();
    if (p <= 53) {
      PY_TRY(d, expr_diff_at_point(e, names, coords, orders));
      return value_float(d);
    }
    Expr de = e;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Each further derivative counts as work; one that is 0 or equal to the last stays so.
      for (std::uint64_t k = 0; k < orders[i] && !expr_is_zero(de); ++k) {
        PY_TRY(ok, op_budget_check());
        (void)ok;
        Expr next = sym_diff(de, names[i]);
        if (expr_eq(next, de)) break;
        de = std::move(next);
      }
    }
    PY_TRY(g, sym_make_function(de, names));
    // The derivative is called with the original point values and not with their doubles in
    // coords, which would cut a high-precision point to 53 bits.
    return value_call(g, point_items);
  }
  // Without a usable expression only a point of one coordinate is differentiated.
  if (coords.size() > 1) return no_expression();
  if (orders[0] == 0) {
    Value x = value_float(coords[0]);
    return value_call(f, std::span<const Value>(&x, 1));
  }
  if (orders[0] >= 2) return no_expression();
  if (p <= 53) {
    PY_TRY(d, diff_ridders(f, coords[0]));
    return value_float(d);
  }
  return central_difference(f, point_items[0], p);
}

// ---------------------------------------------------------------------------------------------
// mpmath.findroot

namespace {
// 1.0 or -1.0 by the sign bit; NaN for NaN.
double sign_of(double v) { return std::isnan(v) ? v : std::signbit(v) ? -1.0 : 1.0; }
}  // namespace

// Bisection on a bracket of exactly two points whose function values differ in sign. For x*x - 2
// on (0, 2), the midpoint 1 gives -1 and becomes lo, then 1.5 gives 0.25 and becomes hi.
PyResult mpmath_findroot(const Value& f, const Value& bracket) {
  PY_TRY(items, value_iter(bracket));
  if (items.size() != 2) return unsupported_error("mpmath.findroot without a bracket");
  PY_TRY(a, value_to_f64(items[0]));
  PY_TRY(b, value_to_f64(items[1]));
  PY_TRY(fa0, call_float_fn(f, a));
  PY_TRY(fb, call_float_fn(f, b));
  if (fa0 == 0.0) return value_float(a);
  if (fb == 0.0) return value_float(b);
  double fa = fa0;
  if (sign_of(fa) == sign_of(fb)) return unsupported_error("mpmath.findroot: no sign change in the bracket");
  double lo = a, hi = b;
  for (int evaluations = 0; evaluations < 200;) {
    const double m = (hi + lo) * 0.5;
    // The midpoint no longer lies strictly between the ends once they are neighbouring floats, so
    // no further progress is possible. min and max are needed because the bracket may be given in
    // descending order.
    if (!(m > std::min(lo, hi) && m < std::max(lo, hi))) return value_float(m);
    PY_TRY(fm, call_float_fn(f, m));
    ++evaluations;
    if (fm == 0.0) return value_float(m);
    // fa is the value at lo throughout, so replacing the end whose sign matches keeps the sign
    // change between lo and hi.
    if (sign_of(fm) == sign_of(fa)) {
      lo = m;
      fa = fm;
    } else {
      hi = m;
    }
  }
  // Reached after 200 midpoints without a zero or neighbouring ends, which can happen for a root
  // near 0, where floats lie very close together.
  return value_float((hi + lo) * 0.5);
}
