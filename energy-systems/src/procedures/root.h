// A zero of a function of one variable inside a bracketing interval, by bisection.
#pragma once
#include "py/value.h"

// f is a function value called with one number; lo and hi bracket the root in either order; at
// most n halvings. Refuses "no root in the interval" when f(lo) and f(hi) lie on the same side of
// zero (NaN counting as not positive).
PyResult proc_find_root(const Value& f, const Value& lo, const Value& hi, const Value& n);
