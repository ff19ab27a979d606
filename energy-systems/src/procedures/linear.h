// Square linear systems A x = b over runtime values (ints, floats, complex numbers), by Gaussian
// elimination with partial pivoting, and the materialised integer range it and the network
// procedures share.
#pragma once
#include <cstdint>
#include <vector>

#include "py/value.h"

// A pivot counts as zero unless its magnitude exceeds this ratio times the largest magnitude of
// A's entries.
inline constexpr double SINGULAR_PIVOT_RATIO = 1e-13;

// x, a new list of n values, for A (n rows of n numbers) and b (at least n numbers); neither is
// changed. Refuses "the system is singular: the network does not determine every unknown" when a
// pivot vanishes. A row of another length than n, or a b shorter than A, ends in an error of kind
// Index; a row that is not iterable in the iteration error.
PyResult proc_solve_linear(const Value& A, const Value& b);

// start, start + step, ... while below stop (step > 0) or above it (step < 0); empty for step 0.
std::vector<Value> proc_range_values(std::int64_t start, std::int64_t stop, std::int64_t step);

// The function value that returns its first argument (None without arguments).
Value proc_identity_fn();
