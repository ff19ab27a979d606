// Bar charts and signed grids, and the figure kinds built on them alone: the same-unit outputs
// chart and the keyed-values figure (the entry's fallbacks), with the shared figure title.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/records.h"
#include "figures/svg.h"

struct BarSeries {
  std::string name;
  std::vector<std::optional<double>> values;  // entry k belongs to category k
};

// Vertical bars per category on a value axis through zero (logarithmic for widely spread positive
// values); empty without labels or without any value.
std::string figure_bar_chart(const std::vector<std::string>& labels, const std::vector<BarSeries>& series,
                             const std::vector<std::size_t>& highlighted, std::string_view x_title, std::string_view y_title,
                             std::string_view title);
std::string bar_chart_one_series(const std::vector<std::string>& labels, const BarSeries& series,
                                 std::optional<std::size_t> highlighted, std::string_view x_title, std::string_view y_title,
                                 std::string_view title);
// A matrix of signed numbers as squares whose opacity grows with the magnitude.
std::string figure_signed_grid(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                               const std::vector<std::string>& column_labels, std::string_view title);

// "{Text}, as computed" for a description starting with "the ", else "The computed {text}".
std::string computed_title(std::string_view text);

// The numeric answers that share the most common unit, when at least `least` of them do.
std::optional<FigureProduct> figure_same_unit_outputs(const FigureBase& base, std::size_t least);
// The numeric members of the first object output with at least `least` of them (1 or 2).
std::optional<FigureProduct> figure_keyed_values(const FigureBase& base, std::size_t least);
