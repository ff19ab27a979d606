// One coerced procedure argument, as the input coercion makes it and the procedure boundary
// turns it into a runtime value.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct Edge {
  std::string from;
  std::string to;
  std::optional<double> weight;
};

// The alternatives, in this order: Number (a float), Integer, Text, Bool, Vector, Matrix (rows of
// floats), Edges.
using ProcArg = std::variant<double, std::int64_t, std::string, bool, std::vector<double>,
                             std::vector<std::vector<double>>, std::vector<Edge>>;

enum class ProcArgKind : std::uint8_t { Number = 0, Integer = 1, Text = 2, Bool = 3, Vector = 4, Matrix = 5, Edges = 6 };
inline ProcArgKind proc_arg_kind(const ProcArg& a) { return static_cast<ProcArgKind>(a.index()); }

inline ProcArg proc_arg_number(double x) { return ProcArg(std::in_place_index<0>, x); }
inline ProcArg proc_arg_integer(std::int64_t i) { return ProcArg(std::in_place_index<1>, i); }
inline ProcArg proc_arg_text(std::string s) { return ProcArg(std::in_place_index<2>, std::move(s)); }
inline ProcArg proc_arg_bool(bool b) { return ProcArg(std::in_place_index<3>, b); }
inline ProcArg proc_arg_vector(std::vector<double> v) { return ProcArg(std::in_place_index<4>, std::move(v)); }
inline ProcArg proc_arg_matrix(std::vector<std::vector<double>> m) {
  return ProcArg(std::in_place_index<5>, std::move(m));
}
inline ProcArg proc_arg_edges(std::vector<Edge> e) { return ProcArg(std::in_place_index<6>, std::move(e)); }
