// The figure kinds the entry calls in its order of preference, and the ranking of the quantities
// it can vary. Each kind returns its product or nothing; those that repeat the computation spend
// the request's budget through run_point.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "figures/records.h"
#include "figures/run.h"
#include "figures/svg.h"

// What a figure kind is handed: the request's budget, the base record and the ranked axes.
struct FigureContext {
  FigureRunState& run;
  const FigureBase& base;
  const std::vector<SweepAxis>& axes;
};

// Sweep axes, most influential first (probes spend the budget).
std::vector<SweepAxis> rank_sweep_axes(FigureRunState& run, const FigureBase& base);
std::optional<FigureProduct> figure_sweep_plot(FigureContext& ctx, const SweepAxis& axis, std::size_t samples);
std::optional<FigureProduct> figure_choice_comparison(FigureContext& ctx);
std::optional<FigureProduct> truth_table_figure(FigureContext& ctx);
std::vector<FigureProduct> figure_genotype(FigureContext& ctx);
// The held figures: built in this order, the first two present are kept.
std::optional<FigureProduct> graph_figure(FigureContext& ctx);
std::optional<FigureProduct> figure_plane_vectors(FigureContext& ctx);
std::optional<FigureProduct> figure_root_locus(FigureContext& ctx);
std::optional<FigureProduct> figure_line_plot(FigureContext& ctx);
std::optional<FigureProduct> figure_matrix_cells(FigureContext& ctx);
std::optional<FigureProduct> figure_letter_shift(FigureContext& ctx);
std::optional<FigureProduct> figure_several_answers(FigureContext& ctx, const SweepAxis& first, const SweepAxis& second);
std::optional<FigureProduct> figure_text_prefixes(FigureContext& ctx);
