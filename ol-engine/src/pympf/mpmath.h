// The mpmath-like functions, called by name from procedure code: elementary and special
// functions in double precision, with a multi-precision path for 18 one-argument elementary
// functions when the working precision is 54 bits or more.
//
//   Value args[] = {value_float(2.0), value_float(0.0), value_float(5.0)};
//   std::pair<std::string, Value> kw[] = {{"regularized", value_bool(true)}};
//   PyResult r = mpmath_call("gammainc", args, kw);
#pragma once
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

// The value of the first keyword pair named `key`, or none.
std::optional<Value> mpmath_kwarg(std::span<const std::pair<std::string, Value>> kwargs, std::string_view key);
