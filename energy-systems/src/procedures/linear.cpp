#include "procedures/linear.h"

#include <cmath>
#include <optional>

#include "procedures/kernel.h"
#include "procedures/lane.h"
#include "procedures/linear_kernel.h"
#include "procedures/shared.h"
#include "py/runtime.h"

namespace {

// The entries of a list or tuple, or null for any other value.
const std::vector<Value>* sequence_items(const Value& v) {
  if (v.is(ValueKind::List)) return &v.list().items;
  if (v.is(ValueKind::Tuple)) return &v.tuple().items;
  return nullptr;
}

// A finite float as a double, a complex number with finite parts as a pair.
bool plain_entry(const Value& v, double& out) {
  if (!v.is(ValueKind::Float) || !std::isfinite(v.as_float())) return false;
  out = v.as_float();
  return true;
}
bool plain_entry(const Value& v, Complex2& out) {
  if (!v.is(ValueKind::Complex) || !std::isfinite(v.complex_re()) || !std::isfinite(v.complex_im())) return false;
  out = Complex2{v.complex_re(), v.complex_im()};
  return true;
}

// The solve on contiguous rows of T on the double lane, when A is a list or tuple of n lists or
// tuples of n entries, b a list or tuple of at least n, and every entry used is a T (a finite
// float, or a complex number with finite parts); empty where that does not hold or the lane hands
// the call back.
template <class T>
std::optional<PyResult> solve_plain(const std::vector<Value>& rows, const std::vector<Value>& rhs) {
  const std::size_t n = rows.size();
  DenseRows<T> M(n, n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<Value>* row = sequence_items(rows[i]);
    if (row == nullptr || row->size() != n) return std::nullopt;
    for (std::size_t j = 0; j < n; ++j)
      if (!plain_entry((*row)[j], M[i][j])) return std::nullopt;
    if (!plain_entry(rhs[i], M[i][n])) return std::nullopt;
  }
  std::optional<PyRes<std::vector<T>>> x = lane_run(LaneKernel::LinearSolver, [&](DoubleLane& l) {
    l.count(n);  // the concatenation of each row with its entry of b
    return linear_eliminate<T>(l, M, static_cast<std::int64_t>(n));
  });
  if (!x) return std::nullopt;
  if (!x->ok()) return PyResult(std::move(*x).error());
  std::vector<Value> out;
  out.reserve(n);
  for (const T& v : x->value()) out.push_back(lane_value(v));
  return PyResult(value_new_list(std::move(out)));
}

std::optional<PyResult> solve_in_doubles(const Value& A, const Value& b) {
  const std::vector<Value>* rows = sequence_items(A);
  const std::vector<Value>* rhs = sequence_items(b);
  if (rows == nullptr || rhs == nullptr || rows->empty() || rhs->size() < rows->size()) return std::nullopt;
  if ((*rhs)[0].is(ValueKind::Float)) return solve_plain<double>(*rows, *rhs);
  if ((*rhs)[0].is(ValueKind::Complex)) return solve_plain<Complex2>(*rows, *rhs);
  return std::nullopt;
}

}  // namespace

Value proc_identity_fn() {
  return value_new_function([](std::span<const Value> args) -> PyResult { return args.empty() ? value_none() : args[0]; });
}

std::vector<Value> proc_range_values(std::int64_t start, std::int64_t stop, std::int64_t step) {
  std::vector<Value> out;
  if (step > 0) {
    for (std::int64_t v = start; v < stop; v += step) out.push_back(value_int(v));
  } else if (step < 0) {
    for (std::int64_t v = start; v > stop; v += step) out.push_back(value_int(v));
  }
  return out;
}

PyResult proc_solve_linear(const Value& A, const Value& b) {
  if (lane_enabled()) {
    if (std::optional<PyResult> x = solve_in_doubles(A, b)) return std::move(*x);
  }
  PY_TRY(len_A, builtin_len(A));
  PY_TRY(n, value_to_i64(len_A));

  // The working matrix: each row's elements copied in order, then b[i].
  Value identity = proc_identity_fn();
  PY_TRY(numbered, builtin_enumerate(A));
  PY_TRY(numbered_rows, value_iter(numbered));
  std::vector<std::vector<Value>> M;
  M.reserve(numbered_rows.size());
  for (const Value& pair : numbered_rows) {
    const std::vector<Value>& i_row = pair.tuple().items;
    PY_TRY(elements, value_iter(i_row[1]));
    PY_TRY(copied, map_call(identity, elements));
    // A row of another length would shift the right-hand side into the wrong column and solve
    // some other system: it is a broken shape, like a b that is too short.
    if (static_cast<std::int64_t>(elements.size()) != n) return index_error();
    PY_TRY(b_i, value_getitem(b, i_row[0]));
    PY_TRY(augmented, value_add(copied, value_new_list({b_i})));
    M.push_back(std::move(augmented.list().items));
  }

  BoxedLane l;
  PY_TRY(x, linear_eliminate<Value>(l, M, n));
  return value_new_list(std::move(x));
}

PyRes<std::vector<Value>> linear_solve_rows(BoxedLane&, std::vector<std::vector<Value>>& A, std::vector<Value> b) {
  std::vector<Value> rows;
  rows.reserve(A.size());
  for (std::vector<Value>& row : A) rows.push_back(value_new_list(std::move(row)));
  PY_TRY(x, proc_solve_linear(value_new_list(std::move(rows)), value_new_list(std::move(b))));
  return x.list().items;
}
