// Power series of expressions, functions made from expressions with their registry, and
// derivatives at a point: the edge cases, the registry's life cycle and the singular-order
// refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pympf/mpf.h"
#include "sym/function.h"
#include "sym/series.h"
#include "sym_build.h"

namespace {

using namespace symtest;
using K = ExprFuncKind;

const Expr x = sym("x"), y = sym("y"), z = sym("z"), w = sym("w");

// Flattens a result to one string: "!Kind:message" for an error, "kind:number" for a value.
// std::to_string gives six decimals, so 1/4 reads "float:0.250000"; a value that is not a float
// prints as 0.000000, so just its kind is meaningful.
std::string outcome(const PyResult& r) {
  if (!r.ok()) return std::string("!") + py_err_kind_name(r.error().kind) + ":" + r.error().message;
  return std::string(value_kind_name(r.value().kind())) + ":" + std::to_string(r.value().is(ValueKind::Float) ? r.value().as_float() : 0.0);
}
std::string outcome(const PyRes<double>& r) {
  if (!r.ok()) return std::string("!") + py_err_kind_name(r.error().kind) + ":" + r.error().message;
  return std::to_string(r.value());
}

// Order n asks for coefficients 0 to n, that is n + 1 of them, with x as the sole known variable.
std::variant<std::vector<double>, EvalFailure> taylor(const Expr& e, double x0, std::uint64_t n) {
  return expr_taylor_f64(e, series_single_variable("x", x0), n);
}

// The order comes from the list: five wanted coefficients ask for order 4. The list must not be
// empty, since size() - 1 would wrap to a huge order.
void expect_series(const Expr& e, double x0, std::vector<double> want) {
  auto r = taylor(e, x0, want.size() - 1);
  ASSERT_EQ(r.index(), 0u) << text(e);
  const auto& c = std::get<0>(r);
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(c[k], want[k], 1e-15) << text(e) << " k=" << k;
}

// Order 3 is requested so that points where the value exists but a derivative does not are reached
// too.
void expect_failure(const Expr& e, double x0, EvalFailure f) {
  auto r = taylor(e, x0, 3);
  ASSERT_EQ(r.index(), 1u) << text(e) << " at " << x0;
  EXPECT_EQ(std::get<1>(r), f) << text(e) << " at " << x0;
}

TEST(SymSeries, EdgeCases) {
  // Order 0 is the plain value, hence one coefficient and an exact comparison.
  auto r0 = taylor(f(K::Sin, x) + 2, 0.5, 0);
  ASSERT_EQ(r0.index(), 0u);
  ASSERT_EQ(std::get<0>(r0).size(), 1u);
  EXPECT_EQ(std::get<0>(r0)[0], std::sin(0.5) + 2);
  expect_series(f(K::Exp, x), 0, {1, 1, 0.5, 1.0 / 6, 1.0 / 24});
  expect_series(f(K::Sin, x), 0, {0, 1, 0, -1.0 / 6, 0, 1.0 / 120});
  expect_series(f(K::Cos, x), 0, {1, 0, -0.5, 0, 1.0 / 24});
  // The coefficients of 1/x at 2 are (-1)^k / 2^(k+1), which gives 0.5, -0.25, 0.125, -0.0625.
  expect_series(1 / x, 2, {0.5, -0.25, 0.125, -0.0625});
  // Left of zero |x| is -x, so at -3 the series is 3 - t. At 0 no sign can be chosen, and the case
  // below expects Undefined.
  expect_series(f(K::Abs, x), -3, {3, -1, 0, 0});
  expect_failure(1 / x, 0, EvalFailure::ZeroDivision);
  // sqrt(0) itself is 0, but its first derivative 1/(2*sqrt(x)) divides by zero.
  expect_failure(sqrt(x), 0, EvalFailure::ZeroDivision);
  expect_failure(sqrt(x), -1, EvalFailure::NotReal);
  expect_failure(f(K::Log, x), 0, EvalFailure::ZeroDivision);
  expect_failure(f(K::Log, x), -1, EvalFailure::NotReal);
  expect_failure(f(K::Asin, x), 1, EvalFailure::NotReal);
  expect_failure(f(K::Abs, x), 0, EvalFailure::Undefined);
  expect_failure(x * y, 1, EvalFailure::Undefined);  // the single-variable lookup knows only x
  // At x = 1 the power is just 1, so the Overflow comes from the size of the exponent, 4294967296,
  // and not from the value.
  expect_failure(Expr::make_pow(x, pow(num(2), 32)), 1, EvalFailure::Overflow);
  expect_failure(Expr::make_pow(x, -pow(num(2), 32)), 1, EvalFailure::Overflow);
  expect_failure(f(K::Cot, x), 0, EvalFailure::ZeroDivision);  // sin(0) is exactly 0
  expect_failure(f(K::Csc, x), 0, EvalFailure::ZeroDivision);
  const std::string names[] = {"x", "y"};
  const double p[] = {-2.0, 3.0}, u[] = {1.0, 1.0};
  // Along (1, 1) this is (-2 + t)**(3 + t). Its value at t = 0 is a real -8, but a varying
  // exponent needs the logarithm of the negative base.
  auto xy = expr_taylor_f64(pow(x, y), series_point_direction(names, p, u), 2);
  ASSERT_EQ(xy.index(), 1u);
  EXPECT_EQ(std::get<1>(xy), EvalFailure::NotReal);
  // Non-finite coefficients come back as they are.
  auto big = taylor(f(K::Exp, x), 1000, 1);
  // exp(1000) is beyond the range of a double, yet this counts as a success holding an infinity,
  // unlike the exponent Overflow above.
  ASSERT_EQ(big.index(), 0u);
  EXPECT_TRUE(std::isinf(std::get<0>(big)[0]));
}

TEST(SymFunction, MakeCallAndErrors) {
  const std::string X[] = {"x"}, XYZ[] = {"x", "y", "z"};
  // A variable missing from the name list is refused when the function is made, not when it is
  // called; unused names such as z in the next case are accepted.
  EXPECT_EQ(outcome(sym_make_function(x * y, X)), "!Value:unexpected variable y");
  EXPECT_TRUE(sym_make_function(x * y, XYZ).ok());
  // Both this and the next expression contain ComplexInfinity, but here the unknown y is what gets
  // reported, so an unexpected variable takes precedence over a node that cannot be evaluated.
  EXPECT_EQ(outcome(sym_make_function(Expr::make_mul({expr_zoo(), y}), X)), "!Value:unexpected variable y");
  EXPECT_EQ(outcome(sym_make_function(Expr::make_mul({expr_zoo(), x}), X)), "!Value:cannot evaluate ComplexInfinity");
  EXPECT_EQ(outcome(sym_make_function(Expr::make_add({x, expr_nan()}), X)), "!Value:cannot evaluate NaN");

  auto call = [](const Value& fn, std::vector<Value> args) { return fn.callable().call(args); };
  const Value inv = sym_make_function(1 / x, X).value();
  EXPECT_EQ(outcome(call(inv, {value_float(0.0)})), "!Value:the expression is not defined there (ZeroDivisionError)");
  EXPECT_EQ(outcome(call(inv, {value_new_str("a")})), "!Type:a number is required");
  EXPECT_EQ(outcome(call(inv, {value_int(4)})), "float:0.250000");
  const Value inc = sym_make_function(x + 1, X).value();
  // Too few arguments are found at call time and reported as an undefined expression, not as a
  // wrong argument count.
  EXPECT_EQ(outcome(call(inc, {})), "!Value:the expression is not defined there (ValueError)");
  const Value two = sym_make_function(num(2), {}).value();
  // Surplus arguments are ignored: a constant made with no names accepts three.
  EXPECT_EQ(outcome(call(two, {value_int(1), value_int(2), value_int(3)})), "float:2.000000");
  const Value neg = sym_make_function(sqrt(x), X).value();
  EXPECT_EQ(outcome(call(neg, {value_float(-1.0)})), "!Value:the expression is not real there");

  const Value sq = sym_make_function(pow(x, 2), X).value();
  EXPECT_EQ(outcome(call(sq, {value_int(3)})), "float:9.000000");
  {
    // The same function object returned a float just above. The working precision at the time of
    // the call decides whether the result is a float or an Mpf, and the error texts must agree on
    // both paths.
    PrecisionScope scope;
    working_precision() = 100;
    PyResult r = call(sq, {value_int(3)});
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.value().is(ValueKind::Mpf));
    EXPECT_EQ(mpf_to_f64(value_mpf(r.value())), 9.0);
    EXPECT_EQ(outcome(call(sq, {value_new_str("a")})), "!Type:a number is required");
    EXPECT_EQ(outcome(call(inv, {value_int(0)})), "!Value:the expression is not defined there (ZeroDivisionError)");
  }

  auto got = sym_function_expr(sq);
  ASSERT_TRUE(got);
  EXPECT_EQ(text(got->first), "x**2");
  EXPECT_EQ(got->second, std::vector<std::string>{"x"});
  // A callable that was not made from an expression, and a value that is no callable at all, both
  // give an empty result instead of an error.
  EXPECT_FALSE(sym_function_expr(value_new_function([](std::span<const Value>) -> PyResult { return value_none(); })));
  EXPECT_FALSE(sym_function_expr(value_int(3)));
}

TEST(SymFunction, RegistryNeverKeepsAFunctionAliveAndIsSwept) {
  const std::string X[] = {"x"};
  // The anchor stays alive for the whole test, so the count taken next includes it and every later
  // difference is due to the functions made below.
  const Value anchor = sym_make_function(x + 1, X).value();  // sweeps what earlier tests left
  const std::size_t before = expr_function_registry_size();
  {
    Value dropped = sym_make_function(x + 2, X).value();
    EXPECT_EQ(expr_function_registry_size(), before + 1);
  }
  // The entry stays until the next make, which sweeps it.
  EXPECT_EQ(expr_function_registry_size(), before + 1);
  // This make removes the entry of the dropped function and adds its own, so the count stays at
  // before + 1.
  Value kept = sym_make_function(x + 3, X).value();
  EXPECT_EQ(expr_function_registry_size(), before + 1);
  EXPECT_EQ(text(sym_function_expr(kept)->first), "x + 3");

  // 4096 live functions fill the registry; the next one has no expression.
  std::vector<Value> live;
  while (expr_function_registry_size() < EXPR_FUNCTION_REGISTRY_LIMIT) live.push_back(sym_make_function(x * 5, X).value());
  Value extra = sym_make_function(x * 7, X).value();
  // Being over the limit costs a function its recorded expression, not its ability to be called.
  EXPECT_FALSE(sym_function_expr(extra));
  EXPECT_TRUE(extra.callable().call(std::vector<Value>{value_int(1)}).ok());  // still a plain callable
  EXPECT_TRUE(sym_function_expr(live.back()));
  live.clear();
  // Clearing the vector leaves dead entries behind, and this make has to sweep them before it
  // finds room. What remains is the starting count plus kept and after, which is within the bound
  // of before + 3.
  Value after = sym_make_function(x * 9, X).value();
  EXPECT_TRUE(sym_function_expr(after));
  EXPECT_LE(expr_function_registry_size(), before + 3);
}

TEST(SymFunction, ArgumentCursors) {
  const std::vector<Value> args = {value_int(2), value_float(0.5), value_new_str("a"), value_int(7)};
  ArgCursor c{args, 0, std::nullopt};
  EXPECT_EQ(next_arg_f64(c), 2.0);
  EXPECT_EQ(next_arg_f64(c), 0.5);
  // A rejected argument and the end of the list both give a false result; the error member is what
  // tells them apart.
  EXPECT_FALSE(next_arg_f64(c));
  ASSERT_TRUE(c.error);
  EXPECT_EQ(c.error->message, "a number is required");
  // The span stops before the string, so the loop runs out of arguments without meeting a bad one.
  ArgCursor d{std::span<const Value>(args).first(2), 0, std::nullopt};
  while (next_arg_f64(d)) {
  }
  EXPECT_FALSE(d.error);  // a plain end
  // The same arguments through the multi-precision reader must stop at the same place with the
  // same kind of error.
  ArgCursor m{args, 0, std::nullopt};
  EXPECT_TRUE(next_arg_bigfloat(m));
  EXPECT_TRUE(next_arg_bigfloat(m));
  EXPECT_FALSE(next_arg_bigfloat(m));
  ASSERT_TRUE(m.error);
  EXPECT_EQ(m.error->kind, PyErrKind::Type);
}

TEST(SymDiffAtPoint, EdgeCases) {
  const std::string X[] = {"x"}, XY[] = {"x", "y"};
  auto d1 = [&](const Expr& e, double at, std::uint64_t order) {
    const double p[] = {at};
    const std::uint64_t o[] = {order};
    return expr_diff_at_point(e, X, p, o);
  };
  // These are derivatives, not Taylor coefficients. About 2, x**3 has coefficients 8, 12, 6, 1,
  // and multiplying by k! gives 12, 12 and 6 for orders 1 to 3; order 4 is past the degree and
  // gives 0.
  EXPECT_EQ(d1(pow(x, 3), 2, 1).value(), 12.0);
  EXPECT_EQ(d1(pow(x, 3), 2, 2).value(), 12.0);
  EXPECT_EQ(d1(pow(x, 3), 2, 3).value(), 6.0);
  EXPECT_EQ(d1(pow(x, 3), 2, 4).value(), 0.0);
  EXPECT_EQ(d1(f(K::Sin, x), 0, 0).value(), 0.0);
  // Here a division by zero keeps its own kind with an empty message, while calling a made
  // function turns it into a Value error.
  EXPECT_EQ(outcome(d1(f(K::Log, x), 0, 1)), "!ZeroDivision:");
  EXPECT_EQ(outcome(d1(sqrt(x), -1, 1)), "!Value:the expression is not real there");
  const double p11[] = {1, 1}, p32[] = {3, 2};
  const std::uint64_t o11[] = {1, 1}, o21[] = {2, 1};
  // Mixed derivatives are compared within a tolerance, unlike the exact single-variable cases
  // above. The true values are 1 for x*y and 2 for x**2*y at any point.
  EXPECT_NEAR(expr_diff_at_point(x * y, XY, p11, o11).value(), 1.0, 1e-12);
  EXPECT_NEAR(expr_diff_at_point(pow(x, 2) * y, XY, p32, o21).value(), 2.0, 1e-12);
}

TEST(SymDiffAtPoint, MixedOrdersThatTheFitCannotResolveAreRefused) {
  const std::vector<std::string> all = {"x", "y", "z", "w"};
  for (std::size_t g = 2; g <= 4; ++g) {
    const std::vector<std::string> names(all.begin(), all.begin() + static_cast<long>(g));
    const std::vector<double> point(g, 0.5);
    Expr e = x * y;
    if (g >= 3) e = e * z;
    if (g == 4) e = e * w;
    // The total order m starts at g because each variable is differentiated at least once.
    for (std::uint64_t m = g; m <= (g == 4 ? 7u : 9u); ++m) {
      std::vector<std::uint64_t> orders(g, 1);
      // The last variable takes what the others leave: three variables with m = 5 give orders 1,
      // 1, 3.
      orders[g - 1] = m - (g - 1);
      auto r = expr_diff_at_point(e, names, point, orders);
      // The limit lies on the total order: 6 is still answered and 7 is refused, for two, three
      // and four variables alike.
      if (m <= 6) {
        ASSERT_TRUE(r.ok()) << g << " variables, order " << m;
        EXPECT_TRUE(std::isfinite(r.value()));
      } else {
        ASSERT_FALSE(r.ok()) << g << " variables, order " << m << " gave " << r.value();
        EXPECT_EQ(r.error().kind, PyErrKind::Unsupported);
        EXPECT_EQ(r.error().message, "mpmath.diff of a mixed derivative of this order");
      }
    }
  }
}

TEST(SymDiffAtPoint, Ridders) {
  // Wraps a plain double function as an engine callable; the lambdas passed in must capture
  // nothing, or they would not convert to a function pointer.
  auto fn = [](double (*g)(double)) {
    return value_new_function([g](std::span<const Value> a) -> PyResult { return value_float(g(a[0].as_float())); });
  };
  EXPECT_NEAR(diff_ridders(fn([](double v) { return std::sin(v); }), 0.0).value(), 1.0, 1e-12);
  EXPECT_NEAR(diff_ridders(fn([](double v) { return std::exp(v); }), 1.0).value(), std::exp(1.0), 1e-12);
  EXPECT_EQ(outcome(diff_ridders(value_int(3), 1.0)), "!Type:object is not callable");
  std::vector<double> seen;
  // Records the points at which the function is evaluated, so the test can check the sampling
  // order and not just the derivative.
  Value rec = value_new_function([&seen](std::span<const Value> a) -> PyResult {
    seen.push_back(a[0].as_float());
    return value_float(a[0].as_float() * 2);
  });
  ASSERT_TRUE(diff_ridders(rec, 1000.0).ok());
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], 1100.0);  // the first step is 0.1 * 1000, f(x + h) first
  EXPECT_EQ(seen[1], 900.0);
  // At most 24 calls, which is twelve pairs of f(x + h) and f(x - h).
  EXPECT_LE(seen.size(), 24u);
  Value failing = value_new_function([](std::span<const Value>) -> PyResult { return value_error("boom"); });
  // An error raised by the function itself comes out with its kind and message unchanged.
  EXPECT_EQ(outcome(diff_ridders(failing, 0.0)), "!Value:boom");
}

}  // namespace
