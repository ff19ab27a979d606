// The plain-double lane of the procedures' numeric kernels.
//
// A kernel that works on lists, matrices or closures of floats may compute on plain doubles
// instead of runtime values when every value that enters is a finite machine float (or an int
// that converts exactly): the same operations on the same operands in the same order, so every
// result bit and every error text is the one the steps over runtime values give. Where the lane
// meets anything it cannot prove the same, it hands the whole call back to the steps over values.
//
// The lane counts on the thread's operation budget what the steps over values would have counted.
// It charges its operations in bulk: `lane_budget_allows(n)` says whether n more operations stay
// within the limit (the lane then runs and calls `lane_budget_charge(n)`); where they would not,
// the kernel takes the steps over values, which then fail with "work limit" where they must.
// A computation asked to stop (op_budget_watch) is refused the lane the same way, so a kernel
// that runs long calls `lane_budget_allows` again between its passes rather than once.
#pragma once
#include <cstdint>

// Whether the kernels may take the lane (on by default). The switch serves the tests and the
// benchmarks, which compare both roads; the program never turns it off.
bool lane_enabled();
void lane_set_enabled(bool on);

// True when n more budgeted operations keep the thread's counter within its limit and the
// thread's computation has not been asked to stop.
bool lane_budget_allows(std::uint64_t n);
// Adds n operations to the thread's counter (saturating).
void lane_budget_charge(std::uint64_t n);
// Takes back n operations this thread's lane charged: a kernel that hands its call back to the
// steps over values gives back what it charged, and those steps count the operations afresh.
void lane_budget_refund(std::uint64_t n);
