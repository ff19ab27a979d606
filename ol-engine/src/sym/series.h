// Truncated power series of expressions in 64-bit floats, and the derivatives at a point built on
// them: every symbol stands for a value plus a slope times t, and the expression is evaluated as
// a series in t by exact recurrences (automatic differentiation of any order). Also Ridders'
// extrapolation for the first derivative of a plain callable.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "py/value.h"
#include "sym/eval.h"

class Expr;

// A symbol's (value, slope), or none.
using SeriesLookup = std::function<std::optional<std::pair<double, double>>(std::string_view name)>;

// (x0, 1.0) for the one variable, none for every other name.
SeriesLookup series_single_variable(std::string variable, double x0);
// For the first equal name at index i: (point[i], direction[i]). The spans must outlive the
// lookup and hold one value per name.
SeriesLookup series_point_direction(std::span<const std::string> names, std::span<const double> point,
                                    std::span<const double> direction);
// For the first equal name at index i: (point[i], 0.0).
SeriesLookup series_point_only(std::span<const std::string> names, std::span<const double> point);

// The coefficients c_0 .. c_n of e along the line the lookup gives (c_k = f^(k)(0)/k!), or why
// there are none. Non-finite coefficients are returned as they come.
std::variant<std::vector<double>, EvalFailure> expr_taylor_f64(const Expr& e, const SeriesLookup& lookup, std::uint64_t n);

// The m-th derivative of e along p + u*t at t = 0: c_m * m!.
PyRes<double> expr_directional_derivative(const Expr& e, std::span<const std::string> names, std::span<const double> p,
                                          std::span<const double> u, std::uint64_t m);
// The partial derivative of the given orders (one per name) at the point: the value for orders
// all 0, a directional derivative for one variable, and for mixed orders a least-squares fit over
// 2*5^(g-1) directions. A normal matrix too close to singular for the fit (a NaN pivot, or one at
// most 1e-12 of its largest entry) fails with Unsupported "mpmath.diff of a mixed derivative of
// this order".
PyRes<double> expr_diff_at_point(const Expr& e, std::span<const std::string> names, std::span<const double> point,
                                 std::span<const std::uint64_t> orders);
// The first derivative of a callable at x by Ridders' extrapolation of central differences (a
// 12 x 12 tableau, first step 0.1*max(|x|, 1), at most 24 calls through call_float_fn).
PyRes<double> diff_ridders(const Value& f, double x);
