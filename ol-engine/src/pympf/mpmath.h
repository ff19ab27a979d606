// The mpmath-like functions, called by name from procedure code: elementary and special
// functions in double precision, with a multi-precision path for 18 one-argument elementary
// functions when the working precision is 54 bits or more.
//
//   Value args[] = {value_float(2.0), value_float(0.0), value_float(5.0)};
//   std::pair<std::string, Value> kw[] = {{"regularized", value_bool(true)}};
//   PyResult r = mpmath_call("gammainc", args, kw);
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "py/value.h"

// mpmath.NAME(*args, **kwargs). An unknown name fails with Unsupported "mpmath.{}"; a known name
// without a positional argument with Type "{}() missing an argument". Keywords a name does not
// use are ignored. The working precision is read, never changed.
PyResult mpmath_call(std::string_view name, std::span<const Value> args,
                     std::span<const std::pair<std::string, Value>> kwargs);

// The highest order of a power series that taylor and diff compute (each series kernel costs the
// square of the order).
inline constexpr std::uint64_t MPMATH_MAX_SERIES_ORDER = 10000;

// The value of the first keyword pair named `key`, or none.
std::optional<Value> mpmath_kwarg(std::span<const std::pair<std::string, Value>> kwargs, std::string_view key);

// ---- mpmath's calculus on function values ---------------------------------------------------
// Defined by the runtime's binding of expressions (pysym/pysym.cpp), which differentiates a
// function made from an expression exactly.

// mpmath.diff(f, point[, orders], n=orders): the partial derivative of the given orders (one per
// coordinate; absent: 1 for the first, 0 for the others). A function made from an expression is
// differentiated exactly: in floats at 53 bits or less, symbolically and evaluated at the point
// above. Any other callable: order 0 is f itself, order 1 Ridders' method (53 bits or less) or a
// central difference at 2p + 40 bits with step 2^(-p-10); the precision is restored on every
// way out. Refusals: Type "diff() needs a point" (also for an empty point), "diff(): the orders do
// not match the point"; Unsupported "mpmath.diff of higher order of a function with no
// expression", "mpmath.diff of order above 10000" (the sum of the orders, the order of the series
// behind it) and "mpmath.diff of a mixed derivative of this order" (a least-squares fit with fewer
// directions than unknowns, or one too large to hold).
PyResult mpmath_diff(std::span<const Value> args, std::span<const std::pair<std::string, Value>> kwargs);

// A root of f in the bracket (a, b) by bisection (at most 200 evaluations after the ends), as a
// float. Refusals: Unsupported "mpmath.findroot without a bracket" (not exactly two items) and
// "mpmath.findroot: no sign change in the bracket".
PyResult mpmath_findroot(const Value& f, const Value& bracket);
