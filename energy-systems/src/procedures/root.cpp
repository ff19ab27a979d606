/*
 * Bisects on boxed values, calling back through a function value.
 */
#include "procedures/root.h"

#include "py/runtime.h"

// The steps narrow their own copies of lo and hi.
PyResult proc_find_root(const Value& f, const Value& lo, const Value& hi, const Value& n) {
  BoxedLane l;
  return proc_find_root_steps(
      l, [&f](const Value& x) { return value_call(f, std::span<const Value>(&x, 1)); }, lo, hi, n);
}
