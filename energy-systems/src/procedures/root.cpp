#include "procedures/root.h"

#include "procedures/shared.h"
#include "py/runtime.h"

namespace {

PyResult call1(const Value& f, const Value& x) { return value_call(f, std::span<const Value>(&x, 1)); }

PyRes<bool> positive(const Value& v) { return value_lt(value_int(0), v); }

}  // namespace

PyResult proc_find_root(const Value& f, const Value& lo_in, const Value& hi_in, const Value& n) {
  Value lo = lo_in, hi = hi_in;
  PY_TRY(fa_first, call1(f, lo));
  PY_TRY(fb, call1(f, hi));
  Value fa = std::move(fa_first);
  if (value_eq(fa, value_int(0))) return lo;
  if (value_eq(fb, value_int(0))) return hi;
  PY_TRY(pa, positive(fa));
  PY_TRY(pb, positive(fb));
  PROC_CHECK(proc_require(pa != pb, "no root in the interval"));

  PY_TRY(halvings, value_to_i64(n));
  for (std::int64_t step = 0; step < halvings; ++step) {
    PY_TRY(sum, value_add(lo, hi));
    PY_TRY(m, value_mul(value_float(0.5), sum));
    // Two neighbouring floats: the interval cannot be split further.
    if (value_eq(m, lo) || value_eq(m, hi)) break;
    PY_TRY(fm, call1(f, m));
    if (value_eq(fm, value_int(0))) return m;
    PY_TRY(pm, positive(fm));
    PY_TRY(pa_now, positive(fa));
    if (pm == pa_now) {
      lo = m;
      fa = fm;
    } else {
      hi = m;
    }
  }
  PY_TRY(sum, value_add(lo, hi));
  return value_mul(value_float(0.5), sum);
}
