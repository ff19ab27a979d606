// The figures of text inputs: truth tables and Karnaugh maps of logic texts and assignment
// lists, genotype figures, growing prefixes of words and letter shifts, and the helpers they share.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "figures/logic.h"
#include "figures/records.h"

// One value column of a truth table: a name and one optional value per row.
struct TruthColumn {
  std::string name;
  std::vector<std::optional<double>> cells;
};

// A table of 1 to 4 variables (row r gives variable i the bit (r >> (n - 1 - i)) & 1), one
// column per variable and per value column, the ringed row framed.
std::string draw_truth_table(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns, bool ring,
                             std::size_t ring_row, std::string_view heading);
// One column of 5 or 6 variables folded into a map with Gray-coded row and column labels.
std::string draw_karnaugh_map(const std::vector<std::string>& variables, const std::vector<std::optional<double>>& cells,
                              bool ring, std::size_t ring_row, std::string_view heading);
// The assignment text with every value rewritten for the bits of `row` in the old value's style
// ("1"/"0", "t"/"f", "true"/"false", capitals kept).
std::string rewrite_assignments(std::string_view text, const std::vector<BoolAssignment>& assignments, std::size_t row);

// The first `most` call inputs declared as text whose text holds 3 to 400 letters and blanks.
std::vector<std::pair<std::string, std::string>> text_inputs(const FigureBase& base, std::size_t most);
// At most k evenly spaced positions through 1 .. n, both ends included.
std::vector<std::size_t> spaced_positions(std::size_t n, std::size_t k);
// The first L characters for each length L, shortened to their last 4 after "..".
std::vector<std::string> prefix_labels(const std::vector<std::size_t>& lengths, const std::u32string& text);
