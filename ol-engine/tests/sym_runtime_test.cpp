// Expression and polynomial values in the runtime: operators, conversions, the sympy-like
// functions, the methods of both kinds, calculus and polynomial operations through them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "py/arith.h"
#include "py/boundary.h"
#include "py/compare.h"
#include "py/convert.h"
#include "py/methods.h"
#include "py/repr.h"
#include "pysym/pysym.h"
#include "sym/eval.h"
#include "sym_build.h"

namespace {

using namespace symtest;
using K = ExprFuncKind;

// "Kind:repr" of a success, "!ErrKind:message" of a failure.
std::string outcome(const PyResult& r) {
  // Folding both cases into one string lets a single table check kinds, values and error messages;
  // value() is read only once ok() has been ruled on.
  if (!r.ok()) return std::string("!") + py_err_kind_name(r.error().kind) + ":" + r.error().message;
  return std::string(value_kind_name(r.value().kind())) + ":" + value_repr(r.value());
}

Value ev(Expr e) { return expr_box(std::move(e)); }
Value s(const char* t) { return value_new_str(t); }
Value i(std::int64_t n) { return value_int(n); }
Value fl(double v) { return value_float(v); }
Value q(long n, long d) { return fraction_box(fraction_new(mpz_class(n), mpz_class(d))); }

const Expr x = sym("x"), y = sym("y"), a = sym("a");
// Lowercase names are bare expressions for the algebra functions, uppercase ones the same symbols
// boxed as runtime values.
const Value X = ev(x), Y = ev(y);

// Meant for building operands: a failure is recorded and None takes the place of the result. Rows
// that expect an error call sympy_call directly instead.
Value call(const char* name, std::vector<Value> args) {
  PyResult r = sympy_call(name, args);
  if (!r.ok()) ADD_FAILURE() << name << ": " << r.error().message;
  return r.ok() ? r.value() : value_none();
}
// Goes through the runtime's own Poly function with the generator given as a string, so operands
// have the same form that a user would get.
Value poly(Expr e, const char* g = "x") { return call("Poly", {ev(std::move(e)), s(g)}); }
PyResult method(const Value& v, const char* name, std::vector<Value> args = {}) { return call_method(v, name, args); }

// Holds a finished result: all calls of a table run, in written order, before the first
// comparison.
struct Row {
  PyResult got;
  const char* want;
};
void expect_rows(const std::vector<Row>& rows) {
  int n = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(outcome(r.got), r.want) << "row " << n;
    ++n;
  }
}

TEST(SymRuntime, OperatorsExpressionAndPolynomialBranches) {
  // The polynomial x in the generator x. It prints like the expression x but is a different kind,
  // and the rows show when that kind survives an operation.
  const Value px = poly(x);
  // A polynomial stays one when combined with a number, an expression or a polynomial in its own
  // generator. A foreign symbol turns the result into an expression, and so does division, even by
  // 2. Powers stay polynomials up to exponent 512, and 513 falls back to an expression; the float
  // 2.0 counts as the integer 2. Floats enter exactly, 0.75 as 3/4, which is why NaN is refused.
  // Negating a*x + 1 also gives an expression, because its coefficient a is not rational.
  expect_rows({
      {value_truediv(X, i(0)), "Expr:zoo"},
      {value_truediv(ev(num(0)), i(0)), "Expr:zoo"},
      {value_truediv(px, i(0)), "Expr:zoo"},
      {value_add(poly(pow(x, 2)), i(1)), "Poly:Poly(x**2 + 1, x, domain='QQ')"},
      {value_add(X, px), "Poly:Poly(2*x, x, domain='QQ')"},
      {value_add(px, Y), "Expr:x + y"},
      {value_mul(px, poly(y, "y")), "Expr:x*y"},
      {value_truediv(px, i(2)), "Expr:x/2"},
      {value_pow(px, i(0)), "Poly:Poly(1, x, domain='QQ')"},
      {value_pow(px, i(512)), "Poly:Poly(x**512, x, domain='QQ')"},
      {value_pow(px, i(513)), "Expr:x**513"},
      {value_pow(px, fl(2.0)), "Poly:Poly(x**2, x, domain='QQ')"},
      {value_pow(i(2), px), "Expr:2**x"},
      {value_add(px, s("a")), "!Type:cannot use str as an expression"},
      {value_add(X, s("a")), "!Type:unsupported operand for +"},
      {value_add(X, fl(NAN)), "!Type:unsupported operand for +"},
      {value_sub(px, px), "Poly:Poly(0, x, domain='QQ')"},
      {value_mul(px, poly(num(0))), "Poly:Poly(0, x, domain='QQ')"},
      {value_pow(poly(num(0)), i(0)), "Poly:Poly(1, x, domain='QQ')"},
      {value_add(X, fl(0.75)), "Expr:x + 3/4"},
      {value_add(X, q(1, 3)), "Expr:x + 1/3"},
      {value_mul(X, value_bool(true)), "Expr:x"},
      {value_mod(X, i(2)), "!Type:unsupported operand for %"},
      {value_neg(X), "Expr:-x"},
      {value_neg(px), "Poly:Poly(-x, x, domain='QQ')"},
      {value_neg(poly(a * x + 1)), "Expr:-a*x - 1"},
  });
}

TEST(SymRuntime, ConversionsEqualityTruthAndJson) {
  const Value v01 = value_to_expr_opt(fl(0.1)).has_value() ? ev(*value_to_expr_opt(fl(0.1))) : value_none();
  // A float converts to the exact value of its bits: the double nearest to 0.1 is this fraction
  // over 2**55, not 1/10.
  EXPECT_EQ(value_repr(v01), "3602879701896397/36028797018963968");
  // Infinity has no rational form, and a string is not taken as a symbol name by this conversion.
  EXPECT_FALSE(value_to_expr_opt(fl(INFINITY)).has_value());
  EXPECT_FALSE(value_to_expr_opt(s("x")).has_value());
  EXPECT_EQ(value_repr(ev(*value_to_expr_opt(value_bool(true)))), "1");
  EXPECT_TRUE(value_eq(ev(num(3, 4)), fl(0.75)));
  EXPECT_TRUE(value_eq(ev(num(2)), i(2)));
  // Comparison is exact, so 1/10 differs from the double 0.1, whereas 3/4 above equals 0.75
  // because that value is exact in binary.
  EXPECT_FALSE(value_eq(ev(num(1, 10)), fl(0.1)));
  EXPECT_FALSE(value_eq(poly(x), X));
  EXPECT_TRUE(value_eq(poly(x), poly(x)));
  // The generator is part of a polynomial's identity, as is its kind: the polynomial x does not
  // equal the expression x either.
  EXPECT_FALSE(value_eq(poly(x), poly(y, "y")));
  EXPECT_FALSE(value_truthy(ev(num(0))));
  EXPECT_TRUE(value_truthy(X));
  EXPECT_FALSE(value_truthy(poly(num(0))));
  EXPECT_FALSE(value_truthy(poly(a * x)));  // symbolic coefficients only
  EXPECT_EQ(value_to_f64(ev(sqrt(num(2)))).value(), 1.4142135623730951);
  EXPECT_EQ(value_to_f64(X).error().message, "Cannot convert expression to float");
  // Conversion truncates toward zero: -7/2 gives -3, where rounding down would give -4.
  EXPECT_EQ(outcome(builtin_int(ev(num(-7, 2)))), "int:-3");
  EXPECT_EQ(outcome(builtin_int(ev(sqrt(num(10))))), "int:3");
  EXPECT_EQ(outcome(builtin_float(ev(expr_pi()))), "float:3.141592653589793");
  // An expression that evaluates to a number is written as a JSON number; one with a free symbol
  // becomes its text. A polynomial is written as its bare expression, without the Poly wrapper.
  EXPECT_EQ(value_to_json(ev(2 * expr_pi())).text(), "6.283185307179586");
  EXPECT_EQ(value_to_json(ev(x + 1)), Json::string("x + 1"));
  EXPECT_EQ(value_to_json(poly(pow(x, 2) - 1)), Json::string("x**2 - 1"));
  EXPECT_EQ(value_repr(value_new_list({X, poly(x)})), "[x, Poly(x, x, domain='QQ')]");
}

TEST(SymRuntime, SympyFunctions) {
  const Value e3 = ev(pow(x, 3));
  // Each variable given to diff may be followed by a count, so X, 2, Y takes x**2*y to 2*y and
  // then to 2. A fractional count is cut to its integer part: 2.9 differentiates twice. N yields
  // nan for a free symbol but a complex nan for asin(2), which has no real value. Making a
  // polynomial in x out of one in y turns y into a coefficient, and an empty prod is 1.
  expect_rows({
      {sympy_call("log", std::vector<Value>{X, i(10)}), "Expr:log(x)"},
      {sympy_call("sqrt", std::vector<Value>{i(4)}), "Expr:2"},
      {sympy_call("sqrt", std::vector<Value>{i(2)}), "Expr:sqrt(2)"},
      {sympy_call("sin", std::vector<Value>{s("x")}), "!Type:cannot use str as an expression"},
      {sympy_call("N", std::vector<Value>{i(2)}), "float:2.0"},
      {sympy_call("N", std::vector<Value>{X}), "float:nan"},
      {sympy_call("N", std::vector<Value>{ev(f(K::Asin, num(2)))}), "complex:(nan+nanj)"},
      {sympy_call("N", std::vector<Value>{s("1")}), "!Type:cannot use str as an expression"},
      {sympy_call("N", std::vector<Value>{ev(num(1, 3))}), "float:0.3333333333333333"},
      {sympy_call("S", std::vector<Value>{q(1, 2)}), "Expr:1/2"},
      {sympy_call("sign", std::vector<Value>{fl(-3.5)}), "Expr:-1"},
      {sympy_call("sign", std::vector<Value>{ev(expr_pi())}), "Expr:1"},
      {sympy_call("sign", std::vector<Value>{i(5)}), "Expr:1"},
      {sympy_call("sign", std::vector<Value>{X}), "!Unsupported:sign"},
      {sympy_call("sign", std::vector<Value>{value_complex(1, 1)}), "!Type:sign() of this value"},
      {sympy_call("prod", std::vector<Value>{value_new_list({})}), "Expr:1"},
      {sympy_call("prod", std::vector<Value>{value_new_list({i(2), i(3)})}), "Expr:6"},
      {sympy_call("prod", std::vector<Value>{i(5)}), "!Type:object is not iterable"},
      {sympy_call("prod", std::vector<Value>{}), "!Type:sympy.prod() missing an argument"},
      {sympy_call("diff", std::vector<Value>{e3, X, i(2)}), "Expr:6*x"},
      {sympy_call("diff", std::vector<Value>{e3, X, i(0)}), "Expr:x**3"},
      {sympy_call("diff", std::vector<Value>{e3, s("x"), fl(2.9)}), "Expr:6*x"},
      {sympy_call("diff", std::vector<Value>{ev(pow(x, 2) * y), X, i(2), Y}), "Expr:2"},
      {sympy_call("diff", std::vector<Value>{e3}), "!Type:diff() needs a variable"},
      {sympy_call("diff", std::vector<Value>{e3, i(2)}), "!Type:a variable is expected"},
      {sympy_call("diff", std::vector<Value>{}), "!Type:sympy.diff() missing an argument"},
      {sympy_call("Poly", std::vector<Value>{ev(pow(x, 2) + 2 * x), s("x")}), "Poly:Poly(x**2 + 2*x, x, domain='QQ')"},
      {sympy_call("Poly", std::vector<Value>{ev(f(K::Sin, x)), s("x")}), "!Other:PolynomialError"},
      {sympy_call("Poly", std::vector<Value>{X}), "!Unsupported:Poly without a generator"},
      {sympy_call("Poly", std::vector<Value>{poly(y, "y"), X}), "Poly:Poly(y, x, domain='QQ')"},
      {sympy_call("frobnicate", std::vector<Value>{X}), "!Unsupported:sympy.frobnicate"},
  });
}

TEST(SymRuntime, RepeatedDerivativesEndEarlyAndCountWork) {
  // exp(x) is its own derivative and x**3 reaches 0: a count of 1e18 ends at once.
  EXPECT_EQ(outcome(sympy_call("diff", std::vector<Value>{ev(f(K::Exp, x)), X, fl(1e18)})), "Expr:exp(x)");
  // Derivatives run 3*x**2, 6*x, 6, 0, and 0 is its own derivative, so the loop can stop although
  // the count is far beyond any 64-bit integer.
  EXPECT_EQ(outcome(sympy_call("diff", std::vector<Value>{ev(pow(x, 3)), X, fl(1e300)})), "Expr:0");
  // sin(x) cycles with period four and never repeats its input: a budget ends it.
  op_budget_arm(1000);
  EXPECT_EQ(outcome(sympy_call("diff", std::vector<Value>{ev(f(K::Sin, x)), X, fl(1e18)})), "!Unsupported:work limit");
  // The flag has to be read while the budget is still armed, before the next line clears it.
  EXPECT_TRUE(op_budget().limit_hit);
  // The budget is shared state; left armed, it would also limit the derivative below and later
  // tests.
  op_budget_disarm();
  // Six steps through a cycle of four leave two, and the second derivative of sin(x) is -sin(x).
  EXPECT_EQ(outcome(sympy_call("diff", std::vector<Value>{ev(f(K::Sin, x)), X, i(6)})), "Expr:-sin(x)");
}

TEST(SymRuntime, ExpressionMethods) {
  const Value e = ev(x + 1);
  // The keys mix a string and a symbol, as subs accepts both. The pairs swap x and y at the same
  // time: replacing one after the other would turn x - y into 0.
  const Value d = value_new_dict({{s("x"), Y}, {Y, X}});
  // A string names a variable for subs but not for has, where it simply does not match, and a
  // string is never accepted as the replacement value. Substituting a variable that does not occur
  // returns the expression as it was. The 30 digits asked of evalf still yield an ordinary float,
  // and 1/x at 0 is zoo and not an error.
  expect_rows({
      {method(e, "has"), "bool:False"},
      {method(X, "has", {X}), "bool:True"},
      {method(e, "has", {X}), "bool:True"},
      {method(e, "has", {i(1)}), "bool:False"},
      {method(e, "has", {s("x")}), "bool:False"},
      {method(e, "as_expr"), "Expr:x + 1"},
      {method(ev(pow(x + 1, 2)), "expand"), "Expr:x**2 + 2*x + 1"},
      {method(ev(expr_pi()), "evalf", {i(30)}), "float:3.141592653589793"},
      {method(ev(pow(x, 3)), "diff", {X}), "Expr:3*x**2"},
      {method(ev(pow(x, 2)), "integrate", {X}), "Expr:x**3/3"},
      {method(ev(x - y), "subs", {d}), "Expr:y - x"},
      {method(ev(1 / x), "subs", {X, i(0)}), "Expr:zoo"},
      {method(ev(x), "subs", {s("z"), i(0)}), "Expr:x"},
      {method(e, "subs"), "!Type:subs() missing an argument"},
      {method(e, "subs", {i(3)}), "!Type:subs() arguments"},
      {method(e, "subs", {value_new_dict({{i(1), i(2)}})}), "!Type:a variable is expected"},
      {method(e, "subs", {value_new_dict({{s("x"), s("y")}})}), "!Type:cannot use str as an expression"},
      {method(e, "frob"), "!Unsupported:expression method .frob"},
  });
}

TEST(SymRuntime, CalculusAndRewriting) {
  auto D = [](const Expr& e) { return text(sym_diff(e, "x")); };
  EXPECT_EQ(D(pow(x, 3)), "3*x**2");
  // With an exponent free of x the power rule is enough and no logarithm appears; the next case
  // has x in the exponent and so brings in log(2).
  EXPECT_EQ(D(pow(x, y)), "y*x**(y - 1)");
  EXPECT_EQ(D(pow(num(2), x)), "2**x*log(2)");
  EXPECT_EQ(D(f(K::Sin, pow(x, 2))), "2*x*cos(x**2)");
  EXPECT_EQ(D(f(K::Log, x)), "1/x");
  EXPECT_EQ(D(f(K::Abs, x)), "x/Abs(x)");
  EXPECT_EQ(D(expr_pi()), "0");
  EXPECT_EQ(D(y), "0");
  EXPECT_EQ(D(f(K::Sin, y)), "0");
  EXPECT_EQ(D(expr_zoo()), "nan");
  const Expr dlog = sym_diff(f(K::Log, x), "x");  // the tree is x**-1
  ASSERT_TRUE(dlog.is(ExprKind::Pow));
  EXPECT_EQ(dlog.exponent().number(), -1);

  // Each spec is a variable for an antiderivative or a (variable, low, high) tuple for a definite
  // integral, and several specs are applied in turn.
  auto I = [](const Expr& e, std::vector<Value> specs) { return outcome(sym_integrate(e, specs)); };
  EXPECT_EQ(I(pow(x, 2), {X}), "Expr:x**3/3");
  // The antiderivative x**3/3 is 9 at 3 and 0 at 0.
  EXPECT_EQ(I(pow(x, 2), {value_new_tuple({X, i(0), i(3)})}), "Expr:9");
  EXPECT_EQ(I(a * x, {X}), "Expr:a*x**2/2");
  // A linear inner argument is divided out by its slope, 2 here, which gives the factor 3/2.
  EXPECT_EQ(I(3 * f(K::Cos, 2 * x + 1), {X}), "Expr:3*sin(2*x + 1)/2");
  EXPECT_EQ(I(f(K::Exp, x), {X}), "Expr:exp(x)");
  EXPECT_EQ(I(x * y, {X, Y}), "Expr:x**2*y**2/4");
  // Polynomials, and functions of a linear argument, are covered; a result that would need log(x),
  // integration by parts or a non-linear inner argument is refused with this message.
  EXPECT_EQ(I(1 / x, {X}), "!Unsupported:integrate of a non-polynomial");
  EXPECT_EQ(I(x * f(K::Sin, x), {X}), "!Unsupported:integrate of a non-polynomial");
  EXPECT_EQ(I(f(K::Sin, pow(x, 2)), {X}), "!Unsupported:integrate of a non-polynomial");
  EXPECT_EQ(I(x, {}), "!Unsupported:integrate without a variable");
  // A tuple of two is neither a variable nor a full range, so it gets the error for a bad
  // variable.
  EXPECT_EQ(I(x, {value_new_tuple({X, i(0)})}), "!Type:a variable is expected");
  EXPECT_EQ(I(x, {value_new_tuple({X, i(0), s("a")})}), "!Type:cannot use str as an expression");

  EXPECT_EQ(text(expr_expand(pow(x + 1, 2))), "x**2 + 2*x + 1");
  // The exponent 65 is left alone, which bounds the number of terms that an expansion can produce.
  // Negative powers stay closed too, but function arguments are expanded.
  EXPECT_EQ(text(expr_expand(pow(x + 1, 65))), "(x + 1)**65");
  EXPECT_EQ(text(expr_expand(pow(x + 1, -2))), "(x + 1)**(-2)");
  EXPECT_EQ(text(expr_expand(f(K::Sin, pow(x + 1, 2)))), "sin(x**2 + 2*x + 1)");
  EXPECT_EQ(text(expr_expand(x * (y + 1))), "x*y + x");
  EXPECT_EQ(text(expr_substitute(x - y, {{"x", y}, {"y", x}})), "y - x");

  // Joins the coefficients from the constant term upwards, and writes "absent" when the expression
  // is no polynomial in x.
  auto C = [](const Expr& e) {
    auto c = expr_poly_coeffs(e, "x");
    if (!c) return std::string("absent");
    std::string out;
    for (const Expr& t : *c) out += (out.empty() ? "" : ", ") + text(t);
    return "[" + out + "]";
  };
  // x**2 cancels, yet its slot and that of x remain as zeros. The length of the list therefore
  // does not give the degree, and the last entry may be 0.
  EXPECT_EQ(C((x + 1) * (x - 1) - pow(x, 2)), "[-1, 0, 0]");
  EXPECT_EQ(C(y * pow(x, 2)), "[0, 0, y]");
  // Anything free of x counts as a coefficient, even a function of y.
  EXPECT_EQ(C(f(K::Sin, y)), "[sin(y)]");
  EXPECT_EQ(C(f(K::Sin, x)), "absent");
  // A polynomial by form, but one whose list would need 514 entries, so no list is returned.
  EXPECT_EQ(C(pow(x, 513)), "absent");
}

TEST(SymRuntime, PolynomialMethods) {
  const Value p = poly(pow(x, 2) - 1);
  const Value zero = poly(num(0));
  // Multiplies out to x**3 - 3*x - 2, with the double root -1 and the single root 2.
  const Value cubic = poly(pow(x + 1, 2) * (x - 2));
  // The coefficient a is not rational, which puts this polynomial outside the exact rational
  // methods.
  const Value symbolic = poly(a * x + 1);
  // The zero polynomial is handled by every method: its degree is -inf as a float, and its factor
  // list is empty with leading 0. sqf_list takes the leading coefficient out first, so 2*x**2 +
  // 4*x + 2 yields 2 and (x + 1) twice, while sqf_part keeps each distinct factor once. eval
  // follows its argument: 1/2 gives the exact -3/4, the float 2.0 gives a float. With symbolic
  // coefficients only degree and as_expr answer here, and the refusal comes before the method name
  // is checked, so even foo gets that message.
  expect_rows({
      {method(p, "degree"), "int:2"},
      {method(p, "monic"), "Poly:Poly(x**2 - 1, x, domain='QQ')"},
      {method(poly(2 * pow(x, 2) + 4), "monic"), "Poly:Poly(x**2 + 2, x, domain='QQ')"},
      {method(zero, "degree"), "float:-inf"},
      {method(zero, "diff"), "Poly:Poly(0, x, domain='QQ')"},
      {method(zero, "integrate"), "Poly:Poly(0, x, domain='QQ')"},
      {method(zero, "monic"), "Poly:Poly(0, x, domain='QQ')"},
      {method(zero, "sqf_list"), "tuple:(0, [])"},
      {method(zero, "sqf_part"), "Poly:Poly(0, x, domain='QQ')"},
      {method(poly(num(5)), "sqf_list"), "tuple:(5, [])"},
      {method(poly(num(5)), "sqf_part"), "Poly:Poly(1, x, domain='QQ')"},
      {method(cubic, "as_expr"), "Expr:x**3 - 3*x - 2"},
      {method(cubic, "sqf_list"), "tuple:(1, [(Poly(x - 2, x, domain='QQ'), 1), (Poly(x + 1, x, domain='QQ'), 2)])"},
      {method(cubic, "sqf_part"), "Poly:Poly(x**2 - x - 2, x, domain='QQ')"},
      {method(poly(2 * pow(x, 2) + 4 * x + 2), "sqf_list"), "tuple:(2, [(Poly(x + 1, x, domain='QQ'), 2)])"},
      {method(poly(pow(x, 2) / 3 + x), "integrate"), "Poly:Poly(x**3/9 + x**2/2, x, domain='QQ')"},
      {method(poly(pow(x, 2) / 3 + x), "diff"), "Poly:Poly(2*x/3 + 1, x, domain='QQ')"},
      {method(p, "eval", {i(2)}), "Expr:3"},
      {method(p, "eval", {fl(2.0)}), "float:3.0"},
      {method(p, "eval", {q(1, 2)}), "Expr:-3/4"},
      {method(p, "eval", {X}), "!Type:Cannot convert expression to float"},
      {method(p, "eval"), "!Type:eval() needs a point"},
      {method(zero, "eval", {fl(2.5)}), "float:0.0"},
      {method(p, "frob"), "!Unsupported:polynomial method .frob"},
      {method(symbolic, "degree"), "int:1"},
      {method(symbolic, "as_expr"), "Expr:a*x + 1"},
      {method(symbolic, "monic"), "!Unsupported:method .monic of a polynomial with irrational coefficients"},
      {method(symbolic, "diff"), "!Unsupported:method .diff of a polynomial with irrational coefficients"},
      {method(symbolic, "foo"), "!Unsupported:method .foo of a polynomial with irrational coefficients"},
  });
  EXPECT_EQ(value_repr(symbolic), "Poly(a*x + 1, x, domain='QQ')");
}

TEST(SymRuntime, PolynomialDivisionAndGcd) {
  auto P = [](Expr e) { return value_poly(poly(std::move(e))); };
  auto T = [](const Poly& p) { return text(poly_as_expr(p)); };
  // The divisor is passed as a bare coefficient list, since it shares the dividend's generator.
  // Here x**3 - 1 = (x - 1)*(x**2 + x + 1), hence no remainder.
  auto [q1, r1] = poly_divmod(P(pow(x, 3) - 1), P(x - 1).coefficients);
  EXPECT_EQ(T(q1), "x**2 + x + 1");
  EXPECT_EQ(T(r1), "0");
  // A dividend of lower degree than the divisor comes back whole as the remainder.
  auto [q2, r2] = poly_divmod(P(x), P(pow(x, 2)).coefficients);
  EXPECT_EQ(T(q2), "0");
  EXPECT_EQ(T(r2), "x");
  EXPECT_EQ(T(poly_gcd(P(pow(x, 2) - 1), P(pow(x, 2) + 2 * x + 1))), "x + 1");
  // The gcd with zero is the other operand made monic, so 2*x becomes x; two zeros give zero,
  // which has no leading coefficient to divide by.
  EXPECT_EQ(T(poly_gcd(P(2 * x), P(num(0)))), "x");
  EXPECT_EQ(T(poly_gcd(P(num(0)), P(num(0)))), "0");
}

TEST(SymRuntime, NumericEvaluation) {
  auto closed = [](const Expr& e) { return expr_eval_f64(e, no_symbols()); };
  // The result is optional, and an empty one never equals a number, so this also checks that a
  // value is present.
  EXPECT_EQ(closed(sqrt(num(2))), 1.4142135623730951);
  EXPECT_FALSE(closed(pow(num(-1), num(1, 2))));
  // A fractional power of a negative number has no real value here, although -2 is a real cube
  // root of -8.
  EXPECT_FALSE(closed(pow(num(-8), num(1, 3))));
  EXPECT_EQ(closed(pow(expr_pi(), 2)), 9.869604401089358);
  // Overflow under an integer exponent gives infinity, whereas Exp and a fractional exponent such
  // as 2001/2 below give no value at all.
  EXPECT_EQ(closed(pow(expr_pi(), 1000)), INFINITY);
  EXPECT_FALSE(closed(f(K::Exp, num(1000))));
  EXPECT_FALSE(closed(pow(expr_pi(), num(2001, 2))));
  EXPECT_FALSE(closed(f(K::Asin, num(2))));
  EXPECT_FALSE(closed(f(K::Log, num(-2))));
  EXPECT_FALSE(closed(x));
  EXPECT_FALSE(closed(1 + expr_zoo() * f(K::Sin, x)));
  // Made raw because expr_sum would already have folded the empty list into the number 0; the
  // evaluator itself must supply the neutral 0, and 1 for a product.
  EXPECT_EQ(closed(Expr::make_add({})), 0.0);
  EXPECT_EQ(closed(Expr::make_mul({})), 1.0);

  auto numeric = [](const Expr& e) { return sym_eval_numeric(e, no_symbols()); };
  // An integer exponent beyond 32 bits is a float exponent: no saturation, no sign flip.
  const auto big = numeric(pow(1 + pow(num(10), -12), pow(num(2), 40)));
  ASSERT_EQ(big.index(), 0u);
  // Roughly e**1.0995, since 2**40 is about 1.0995e12. The wide tolerance allows for 1 + 1e-12
  // being rounded to a double before it is raised.
  EXPECT_NEAR(std::get<0>(big), 3.0034, 1e-3);
  EXPECT_EQ(std::get<0>(numeric(Expr::make_pow(num(-1), pow(num(2), 40)))), 1.0);
  // The exponent is still exact as a double, being far below 2**53, so its oddness survives and
  // gives the minus sign.
  EXPECT_EQ(std::get<0>(numeric(Expr::make_pow(num(-1), pow(num(2), 40) + 1))), -1.0);
  // The canonical constructor would have turned this into zoo, so the raw node is needed to reach
  // the division by zero in the evaluator.
  EXPECT_EQ(std::get<1>(numeric(Expr::make_func(K::Csc, num(0)))), EvalFailure::ZeroDivision);
  EXPECT_EQ(std::get<1>(numeric(x)), EvalFailure::Undefined);
  EXPECT_EQ(std::get<1>(numeric(Expr::make_pow(num(-2), num(1, 3)))), EvalFailure::NotReal);
  // The logarithm of zero counts as a value, -inf, and not as a failure.
  EXPECT_EQ(std::get<0>(numeric(Expr::make_func(K::Log, num(0)))), -INFINITY);

  const PyErr u = eval_error_to_pyerr(EvalFailure::Undefined);
  EXPECT_EQ(u.kind, PyErrKind::Value);
  EXPECT_EQ(u.message, "the expression is not defined there (ValueError)");
  // Undefined and Overflow share one wording and differ only in the exception name at its end, so
  // the text is what tells them apart.
  EXPECT_EQ(eval_error_to_pyerr(EvalFailure::Overflow).message, "the expression is not defined there (OverflowError)");
  EXPECT_EQ(eval_error_to_pyerr(EvalFailure::NotReal).message, "the expression is not real there");
  EXPECT_EQ(eval_error_to_pyerr(EvalFailure::ZeroDivision).kind, PyErrKind::ZeroDivision);
  EXPECT_TRUE(eval_error_to_pyerr(EvalFailure::ZeroDivision).message.empty());
  auto vals = floats_to_values({1.5, -2.0});
  // The size is asserted before the second element is read; order is preserved.
  ASSERT_EQ(vals.size(), 2u);
  EXPECT_EQ(vals[1].as_float(), -2.0);
}

}  // namespace
