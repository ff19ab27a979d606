#include "procedures/linear.h"

#include <string_view>

#include "procedures/shared.h"
#include "py/runtime.h"

namespace {

constexpr std::string_view SINGULAR = "the system is singular: the network does not determine every unknown";

PyResult at(const Value& seq, std::int64_t i) { return value_getitem(seq, value_int(i)); }

// Captures the working matrix and the column: row index i -> abs(M[i][k]).
Value pivot_key_fn(const Value& M, std::int64_t k) {
  return value_new_function([M, k](std::span<const Value> args) -> PyResult {
    PY_TRY(row, value_getitem(M, args.empty() ? value_none() : args[0]));
    PY_TRY(e, value_getitem(row, value_int(k)));
    return builtin_abs(e);
  });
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
  PY_TRY(len_A, builtin_len(A));
  PY_TRY(n, value_to_i64(len_A));

  // The working matrix: each row's elements copied in order, then b[i].
  Value identity = proc_identity_fn();
  PY_TRY(numbered, builtin_enumerate(A));
  PY_TRY(numbered_rows, value_iter(numbered));
  std::vector<Value> m_rows;
  m_rows.reserve(numbered_rows.size());
  for (const Value& pair : numbered_rows) {
    const std::vector<Value>& i_row = pair.tuple().items;
    PY_TRY(elements, value_iter(i_row[1]));
    PY_TRY(copied, map_call(identity, elements));
    // A row of another length would shift the right-hand side into the wrong column and solve
    // some other system: it is a broken shape, like a b that is too short.
    if (static_cast<std::int64_t>(elements.size()) != n) return index_error();
    PY_TRY(b_i, value_getitem(b, i_row[0]));
    PY_TRY(augmented, value_add(copied, value_new_list({b_i})));
    m_rows.push_back(std::move(augmented));
  }
  Value M = value_new_list(std::move(m_rows));

  // The scale: the largest magnitude among A's entries (1.0 when there is none or it is zero).
  std::vector<Value> magnitudes;
  PY_TRY(rows, value_iter(A));
  for (const Value& row : rows) {
    PY_TRY(entries, value_iter(row));
    for (const Value& v : entries) {
      PY_TRY(m, builtin_abs(v));
      magnitudes.push_back(std::move(m));
    }
  }
  Value scale = value_float(1.0);
  if (!magnitudes.empty()) {
    const Value all[] = {value_new_list(std::move(magnitudes))};
    PY_TRY(largest, builtin_minmax(all, true));
    scale = std::move(largest);
  }
  if (!value_truthy(scale)) scale = value_float(1.0);

  for (std::int64_t k = 0; k < n; ++k) {
    PY_TRY(p, builtin_minmax_key(value_new_list(proc_range_values(k, n, 1)), pivot_key_fn(M, k)));
    PY_TRY(threshold, value_mul(value_float(SINGULAR_PIVOT_RATIO), scale));
    PY_TRY(M_p, value_getitem(M, p));
    PY_TRY(M_pk, value_getitem(M_p, value_int(k)));
    PY_TRY(pivot, builtin_abs(M_pk));
    PY_TRY(nonzero, value_lt(threshold, pivot));
    PROC_CHECK(proc_require(nonzero, SINGULAR));

    PY_TRY(row_k, at(M, k));
    PY_TRY(row_p, value_getitem(M, p));
    PROC_CHECK(value_setitem(M, value_int(k), row_p));
    PROC_CHECK(value_setitem(M, p, row_k));

    PY_TRY(pivot_row, at(M, k));
    for (std::int64_t i = k + 1; i < n; ++i) {
      PY_TRY(row_i, at(M, i));
      PY_TRY(M_ik, at(row_i, k));
      PY_TRY(M_kk, at(pivot_row, k));
      PY_TRY(f, value_truediv(M_ik, M_kk));
      if (value_eq(f, value_int(0))) continue;
      for (std::int64_t j = k; j <= n; ++j) {
        PY_TRY(M_ij, at(row_i, j));
        PY_TRY(M_kj, at(pivot_row, j));
        PY_TRY(f_M_kj, value_mul(f, M_kj));
        PY_TRY(updated, value_sub(M_ij, f_M_kj));
        PROC_CHECK(value_setitem(row_i, value_int(j), std::move(updated)));
      }
    }
  }

  PY_TRY(x, value_mul(value_new_list({value_float(0.0)}), value_int(n)));
  PY_TRY(backwards, builtin_reversed(value_new_list(proc_range_values(0, n, 1))));
  PY_TRY(order, value_iter(backwards));
  for (const Value& iv : order) {
    const std::int64_t i = iv.as_int();
    PY_TRY(row_i, at(M, i));
    std::vector<Value> terms;
    for (std::int64_t j = i + 1; j < n; ++j) {
      PY_TRY(M_ij, at(row_i, j));
      PY_TRY(x_j, at(x, j));
      PY_TRY(t, value_mul(M_ij, x_j));
      terms.push_back(std::move(t));
    }
    PY_TRY(s, builtin_sum(value_new_list(std::move(terms))));
    PY_TRY(M_in, at(row_i, n));
    PY_TRY(rhs, value_sub(M_in, s));
    PY_TRY(M_ii, at(row_i, i));
    PY_TRY(x_i, value_truediv(rhs, M_ii));
    PROC_CHECK(value_setitem(x, iv, std::move(x_i)));
  }
  return x;
}
