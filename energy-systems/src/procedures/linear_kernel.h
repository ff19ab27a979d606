// The elimination and back substitution of the linear solver, written once for both lanes
// (procedures/kernel.h): on rows of runtime values, and on contiguous rows of doubles or complex
// pairs, which the linear solver, the AC load flow and the symmetrical fault hand it.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "procedures/kernel.h"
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

// Solves the working matrix M (n rows: A's row followed by b's entry; changed in place, rows
// swapped) by Gaussian elimination with partial pivoting; T is the lane's entry type (its Num or
// its Cplx). The scale is the largest magnitude of A's entries (1.0 when there are none or it is
// zero); a pivot not above 1e-13 times the scale refuses SINGULAR_SYSTEM. Row i is eliminated with
// the factor M[i][k] / M[k][k] unless that is zero; back substitution sums M[i][j] x[j] from the
// int 0.
template <class T, class L, class Rows>
PyRes<std::vector<T>> linear_eliminate(L& l, Rows& M, std::int64_t n) {
  using Mag = typename L::Num;
  std::vector<Mag> magnitudes;
  magnitudes.reserve(static_cast<std::size_t>(n * n));
  for (std::int64_t i = 0; i < n; ++i) {
    for (std::int64_t j = 0; j < n; ++j) {
      PY_TRY(m, l.abs(M[i][j]));
      magnitudes.push_back(std::move(m));
    }
  }
  Mag scale = l.f(1.0);
  if (!magnitudes.empty()) {
    PY_TRY(largest, l.max_of(std::move(magnitudes)));
    scale = std::move(largest);
  }
  if (!l.truthy(scale)) scale = l.f(1.0);
  const Mag ratio = l.f(SINGULAR_PIVOT_RATIO);

  for (std::int64_t k = 0; k < n; ++k) {
    // The pivot row: the first of the largest magnitudes in column k from row k down.
    std::int64_t p = k;
    PY_TRY(first_key, l.abs(M[k][k]));
    Mag best = std::move(first_key);
    for (std::int64_t i = k + 1; i < n; ++i) {
      PY_TRY(key, l.abs(M[i][k]));
      PY_TRY(better, l.lt(best, key));
      if (better) {
        p = i;
        best = std::move(key);
      }
    }
    PY_TRY(threshold, l.mul(ratio, scale));
    PY_TRY(pivot, l.abs(M[p][k]));
    PY_TRY(nonzero, l.lt(threshold, pivot));
    PROC_CHECK(proc_require(nonzero, SINGULAR_SYSTEM));
    std::swap(M[k], M[p]);

    const auto& pivot_row = M[k];
    for (std::int64_t i = k + 1; i < n; ++i) {
      auto& row = M[i];
      PY_TRY(f, l.div(row[k], pivot_row[k]));
      if (l.eq(f, l.i(0))) continue;
      PY_TRY(done, l.eliminate(row, pivot_row, f, k, n));  // row[j] - f * pivot_row[j], j = k .. n
      (void)done;
    }
  }

  PY_TRY(zeros, l.repeat_list(n));  // x = [0.0] * n
  (void)zeros;
  std::vector<T> x(static_cast<std::size_t>(n));
  std::vector<T> terms;
  terms.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = n - 1; i >= 0; --i) {
    const auto& row = M[i];
    terms.clear();
    for (std::int64_t j = i + 1; j < n; ++j) {
      PY_TRY(t, l.mul(row[j], x[static_cast<std::size_t>(j)]));
      terms.push_back(std::move(t));
    }
    PY_TRY(s, l.sum(std::move(terms)));
    PY_TRY(rhs, l.sub(row[n], s));
    PY_TRY(x_i, l.div(rhs, row[i]));
    x[static_cast<std::size_t>(i)] = std::move(x_i);
  }
  return x;
}

// A x = b for a kernel that has built A on its lane: rows of values, handed to proc_solve_linear
// as lists; or contiguous rows with room for b, solved by the kernel above on the double lane
// (which counts the concatenation of each row with its entry of b).
PyRes<std::vector<Value>> linear_solve_rows(BoxedLane& l, std::vector<std::vector<Value>>& A, std::vector<Value> b);
template <class T>
PyRes<std::vector<T>> linear_solve_rows(DoubleLane& l, DenseRows<T>& A, std::vector<T> b) {
  const std::size_t n = b.size();
  for (std::size_t i = 0; i < n; ++i) A[i][n] = b[i];
  l.count(n);
  return linear_eliminate<T>(l, A, static_cast<std::int64_t>(n));
}
