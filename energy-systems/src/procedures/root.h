// A zero of a function of one variable inside a bracketing interval, by bisection.
#pragma once
#include <cstdint>

#include "procedures/kernel.h"
#include "procedures/shared.h"
#include "py/value.h"

// f is a function value called with one number; lo and hi bracket the root in either order; at
// most n halvings. Refuses "no root in the interval" when f(lo) and f(hi) lie on the same side of
// zero (NaN counting as not positive).
PyResult proc_find_root(const Value& f, const Value& lo, const Value& hi, const Value& n);

// The bisection's steps in either lane (kernel.h): f(x) gives PyRes<Num>; n is the limit as the
// caller has it (a value, converted after the side test, or a machine integer). proc_find_root is
// these steps on the boxed lane with f called as a function value; a kernel on the double lane
// calls them with its closure on doubles. A checkpoint in every halving.
template <class L, class F, class Count>
PyRes<LaneNum<L>> proc_find_root_steps(L& l, F&& f, LaneNum<L> lo, LaneNum<L> hi, const Count& n) {
  PY_TRY(fa_first, f(lo));
  PY_TRY(fb, f(hi));
  LaneNum<L> fa = std::move(fa_first);
  if (l.eq(fa, l.i(0))) return lo;
  if (l.eq(fb, l.i(0))) return hi;
  PY_TRY(pa, l.lt(l.i(0), fa));
  PY_TRY(pb, l.lt(l.i(0), fb));
  PROC_CHECK(proc_require(pa != pb, "no root in the interval"));

  PY_TRY(halvings, l.to_i64(n));
  for (std::int64_t step = 0; step < halvings; ++step) {
    PROC_CHECK(l.checkpoint());
    PY_TRY(sum, l.add(lo, hi));
    PY_TRY(m, l.mul(l.f(0.5), sum));
    // Two neighbouring floats: the interval cannot be split further.
    if (l.eq(m, lo) || l.eq(m, hi)) break;
    PY_TRY(fm, f(m));
    if (l.eq(fm, l.i(0))) return m;
    PY_TRY(pm, l.lt(l.i(0), fm));
    PY_TRY(pa_now, l.lt(l.i(0), fa));
    if (pm == pa_now) {
      lo = m;
      fa = fm;
    } else {
      hi = m;
    }
  }
  PY_TRY(sum, l.add(lo, hi));
  return l.mul(l.f(0.5), sum);
}

// The kernel's call of the bisection with its own closure fn(lane, x): on the boxed lane the
// closure becomes a function value handed to proc_find_root, on the double lane the steps call it
// directly.
template <class F>
PyResult proc_find_root_of(BoxedLane&, F fn, const Value& lo, const Value& hi, std::int64_t n) {
  Value f = value_new_function([fn](std::span<const Value> args) -> PyResult {
    BoxedLane boxed;
    return fn(boxed, args.empty() ? value_none() : args[0]);
  });
  return proc_find_root(f, lo, hi, value_int(n));
}
template <class F>
PyRes<double> proc_find_root_of(DoubleLane& l, F fn, double lo, double hi, std::int64_t n) {
  return proc_find_root_steps(l, [&](double x) { return fn(l, x); }, lo, hi, n);
}
