// One coerced procedure argument, as the input coercion makes it and the procedure boundary
// turns it into a runtime value.
//
// Numbers of a vector or a matrix are read once, by the coercion, into one contiguous block of
// doubles; the boundary makes the boxed list from that block, and a numeric kernel can read the
// block itself (proc_arg_doubles, ProcMatrix::row) without reading any number text again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

struct Edge {
  std::string from;
  std::string to;
  std::optional<double> weight;
};

// A matrix of floats: every entry in one contiguous block, row after row, and where each row
// ends in it. The coercion makes rows of equal length; other makers may give rows of any length.
struct ProcMatrix {
  std::vector<double> values;        // the entries, row after row
  std::vector<std::size_t> row_ends;  // row i is values[row_ends[i - 1] (0 for the first), row_ends[i])

  std::size_t rows() const { return row_ends.size(); }
  std::span<const double> row(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : row_ends[i - 1];
    return std::span<const double>(values).subspan(start, row_ends[i] - start);
  }
  // The length every row has (0 for no rows); none when the rows differ in length.
  std::optional<std::size_t> columns() const {
    const std::size_t n = rows() == 0 ? 0 : row_ends[0];
    for (std::size_t i = 0; i < rows(); ++i)
      if (row(i).size() != n) return std::nullopt;
    return n;
  }
  // Appends a row at the end.
  void push_row(std::span<const double> r) {
    values.insert(values.end(), r.begin(), r.end());
    row_ends.push_back(values.size());
  }
  static ProcMatrix from_rows(const std::vector<std::vector<double>>& rows) {
    ProcMatrix m;
    for (const std::vector<double>& r : rows) m.push_row(r);
    return m;
  }
  friend bool operator==(const ProcMatrix&, const ProcMatrix&) = default;
};

// The alternatives, in this order: Number (a float), Integer, Text, Bool, Vector, Matrix, Edges.
using ProcArg = std::variant<double, std::int64_t, std::string, bool, std::vector<double>, ProcMatrix, std::vector<Edge>>;

enum class ProcArgKind : std::uint8_t { Number = 0, Integer = 1, Text = 2, Bool = 3, Vector = 4, Matrix = 5, Edges = 6 };
inline ProcArgKind proc_arg_kind(const ProcArg& a) { return static_cast<ProcArgKind>(a.index()); }

inline ProcArg proc_arg_number(double x) { return ProcArg(std::in_place_index<0>, x); }
inline ProcArg proc_arg_integer(std::int64_t i) { return ProcArg(std::in_place_index<1>, i); }
inline ProcArg proc_arg_text(std::string s) { return ProcArg(std::in_place_index<2>, std::move(s)); }
inline ProcArg proc_arg_bool(bool b) { return ProcArg(std::in_place_index<3>, b); }
inline ProcArg proc_arg_vector(std::vector<double> v) { return ProcArg(std::in_place_index<4>, std::move(v)); }
inline ProcArg proc_arg_block_matrix(ProcMatrix m) { return ProcArg(std::in_place_index<5>, std::move(m)); }
// The same from its rows.
inline ProcArg proc_arg_matrix(const std::vector<std::vector<double>>& rows) {
  return proc_arg_block_matrix(ProcMatrix::from_rows(rows));
}
inline ProcArg proc_arg_edges(std::vector<Edge> e) { return ProcArg(std::in_place_index<6>, std::move(e)); }

// The doubles of a Number (one), a Vector (in order) or a Matrix (every entry, row after row), in
// place; empty for the other kinds.
inline std::span<const double> proc_arg_doubles(const ProcArg& a) {
  switch (proc_arg_kind(a)) {
    case ProcArgKind::Number: return std::span<const double>(&std::get<0>(a), 1);
    case ProcArgKind::Vector: return std::get<4>(a);
    case ProcArgKind::Matrix: return std::get<5>(a).values;
    default: return {};
  }
}
// The matrix of a Matrix argument, or null.
inline const ProcMatrix* proc_arg_matrix_of(const ProcArg& a) { return std::get_if<ProcMatrix>(&a); }
