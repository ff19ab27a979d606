// Numerical integration over a chain of points in double precision: tanh-sinh levels on finite
// pieces, an adaptive 7-point Gauss / 15-point Kronrod integrator for infinite ends (or every
// piece when the keyword method names another rule).
#pragma once
#include <span>
#include <string>
#include <utility>

#include "py/value.h"

// quad(f, points, method=, maxdegree=, error=): a float, or a complex value when the imaginary
// part of the total is not exactly zero; with error true the tuple (value, error estimate).
PyResult mpmath_quad(const Value& f, const Value& points, std::span<const std::pair<std::string, Value>> kwargs);
