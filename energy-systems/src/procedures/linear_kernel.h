// The elimination and back substitution of the linear solver, written once for both roads
// (procedures/lane_ops.h): on rows of runtime values, and on contiguous rows of doubles or complex
// pairs, which the linear solver and the AC load flow hand it.
#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "procedures/lane_ops.h"
#include "procedures/linear.h"
#include "procedures/shared.h"

inline constexpr std::string_view SINGULAR_SYSTEM = "the system is singular: the network does not determine every unknown";

// n rows of width entries in one block, row-major; `rows` point into it and are what pivoting
// swaps.
template <class T>
struct DenseRows {
  std::vector<T> cells;
  std::vector<T*> rows;
  DenseRows(std::size_t n, std::size_t width) : cells(n * width), rows(n) {
    for (std::size_t i = 0; i < n; ++i) rows[i] = cells.data() + i * width;
  }
  T*& operator[](std::size_t i) { return rows[i]; }
  const T* operator[](std::size_t i) const { return rows[i]; }
};

// The operations the solver counts for an n x n system at most (every factor non-zero), the
// n row concatenations of the working matrix included; a complex system also counts the
// additions of its back-substitution sums.
inline std::uint64_t linear_worst_ops(std::uint64_t n, bool complex) {
  std::uint64_t ops = n + (n > 0 ? n * n - 1 : 0) + 1;
  for (std::uint64_t k = 0; k < n; ++k) {
    const std::uint64_t below = n - k - 1;
    ops += below + 2 + below * (1 + 2 * (n - k + 1));
    ops += below * (complex ? 2 : 1) + 2;
  }
  return ops;
}

// Solves the working matrix M (n rows: A's row followed by b's entry; changed in place, rows
// swapped) by Gaussian elimination with partial pivoting; T is the entry type of Ops. The scale
// is the largest magnitude of A's entries (1.0 when there are none or it is zero); a pivot not
// above 1e-13 times the scale refuses SINGULAR_SYSTEM. Row i is eliminated with the factor
// M[i][k] / M[k][k] unless that is zero; back substitution sums M[i][j] x[j] from the int 0.
template <class T, class Ops, class Rows>
PyRes<std::vector<T>> linear_eliminate(Ops& ops, Rows& M, std::int64_t n) {
  using Mag = std::conditional_t<Ops::plain, double, Value>;
  std::vector<Mag> magnitudes;
  magnitudes.reserve(static_cast<std::size_t>(n * n));
  for (std::int64_t i = 0; i < n; ++i) {
    for (std::int64_t j = 0; j < n; ++j) {
      PY_TRY(m, ops.abs(M[i][j]));
      magnitudes.push_back(std::move(m));
    }
  }
  Mag scale = ops.real(1.0);
  if (!magnitudes.empty()) {
    PY_TRY(largest, ops.max_of(std::move(magnitudes)));
    scale = std::move(largest);
  }
  if (!ops.truthy(scale)) scale = ops.real(1.0);
  const Mag ratio = ops.real(SINGULAR_PIVOT_RATIO);

  for (std::int64_t k = 0; k < n; ++k) {
    // The pivot row: the first of the largest magnitudes in column k from row k down.
    std::int64_t p = k;
    PY_TRY(first_key, ops.abs(M[k][k]));
    Mag best = std::move(first_key);
    for (std::int64_t i = k + 1; i < n; ++i) {
      PY_TRY(key, ops.abs(M[i][k]));
      PY_TRY(better, ops.lt(best, key));
      if (better) {
        p = i;
        best = std::move(key);
      }
    }
    PY_TRY(threshold, ops.mul(ratio, scale));
    PY_TRY(pivot, ops.abs(M[p][k]));
    PY_TRY(nonzero, ops.lt(threshold, pivot));
    PROC_CHECK(proc_require(nonzero, SINGULAR_SYSTEM));
    std::swap(M[k], M[p]);

    const auto& pivot_row = M[k];
    for (std::int64_t i = k + 1; i < n; ++i) {
      auto& row = M[i];
      PY_TRY(f, ops.div(row[k], pivot_row[k]));
      if (ops.is_zero(f)) continue;
      PY_TRY(done, ops.eliminate(row, pivot_row, f, k, n));  // row[j] - f * pivot_row[j], j = k .. n
      (void)done;
    }
  }

  PY_TRY(zeros, ops.repeat_list(n));  // x = [0.0] * n
  (void)zeros;
  std::vector<T> x(static_cast<std::size_t>(n));
  std::vector<T> terms;
  terms.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = n - 1; i >= 0; --i) {
    const auto& row = M[i];
    terms.clear();
    for (std::int64_t j = i + 1; j < n; ++j) {
      PY_TRY(t, ops.mul(row[j], x[static_cast<std::size_t>(j)]));
      terms.push_back(std::move(t));
    }
    PY_TRY(s, ops.sum(std::move(terms)));
    PY_TRY(rhs, ops.sub(row[n], s));
    PY_TRY(x_i, ops.div(rhs, row[i]));
    x[static_cast<std::size_t>(i)] = std::move(x_i);
  }
  return x;
}
