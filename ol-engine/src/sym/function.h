// Function values made from expressions: calling one binds its variable names to the arguments by
// position and evaluates the expression (in 64-bit floats at 53 bits of working precision or
// less, in multi-precision arithmetic above). A per-thread registry that never keeps a function
// alive lets numeric algorithms recover the expression from the function value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "py/value.h"
#include "pympf/mpf.h"
#include "sym/expr.h"

inline constexpr std::size_t EXPR_FUNCTION_REGISTRY_LIMIT = 4096;

// A function value of e in the names. Fails with Value "unexpected variable {}" (a free symbol
// not among the names, the first in order of appearance) or "cannot evaluate {}" (e holds
// ComplexInfinity or NaN). From the 4097th live function of a thread on, the function is made
// without a registry entry.
PyResult sym_make_function(const Expr& e, std::span<const std::string> names);
// The expression and names of a function value made by sym_make_function on this thread while
// it is alive and registered; none for anything else.
std::optional<std::pair<Expr, std::vector<std::string>>> sym_function_expr(const Value& f);
// "ComplexInfinity" or "NaN" for the first such node depth first, else none.
std::optional<std::string> expr_special_value(const Expr& e);
// Entries in this thread's registry (live or waiting for the next sweep).
std::size_t expr_function_registry_size();

// Reading numbers from a list of arguments: an end with `error` set is a failed conversion.
struct ArgCursor {
  std::span<const Value> args;
  std::size_t next = 0;
  std::optional<PyErr> error;
};
// value_to_f64 of the next argument (its error into the cursor).
std::optional<double> next_arg_f64(ArgCursor& c);
// value_to_bigfloat of the next argument (Type "a number is required" into the cursor).
std::optional<MpFloat> next_arg_bigfloat(ArgCursor& c);
