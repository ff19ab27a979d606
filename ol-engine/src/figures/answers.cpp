// The several-answers figure: which answer (a short text) holds over a grid of two inputs around
// the entered values, each cell painted in its answer's colour and the entered pair ringed.
#include <algorithm>
#include <cmath>

#include "figures/kinds.h"
#include "figures/sweep.h"
#include "figures/values.h"
#include "text.h"

namespace {

// i indexes the samples of the first input, j those of the second, and category the list of
// distinct answers. Only points that gave an answer get a cell.
struct Cell {
  std::size_t i, j, category;
};

// The extent of cell k along a list of sample values: midpoints between neighbours, half a step
// beyond the ends.
std::pair<double, double> extent(const std::vector<double>& v, std::size_t k) {
  // A lone sample has no neighbour to measure a step from; its zero width means no rectangle is
  // drawn.
  if (v.size() == 1) return {v[0], v[0]};
  // For samples 1, 2, 4 the extents are 0.5 to 1.5, 1.5 to 3 and 3 to 5, so neighbours meet
  // without gaps even when the steps differ.
  const double lo = k == 0 ? v[0] - (v[1] - v[0]) / 2 : (v[k - 1] + v[k]) / 2;
  const std::size_t n = v.size() - 1;
  const double hi = k == n ? v[n] + (v[n] - v[n - 1]) / 2 : (v[k] + v[k + 1]) / 2;
  return {lo, hi};
}

}  // namespace

// Solves a square grid of points within the remaining run budget, sorts them by answer text and
// draws the result. Returns nothing when the budget is too small, when there are more than four
// answers, or when too few points or answers turn up.
std::optional<FigureProduct> figure_several_answers(FigureContext& ctx, const SweepAxis& a, const SweepAxis& b) {
  FigureRunState& run = ctx.run;
  const FigureBase& base = ctx.base;
  const std::uint64_t r = runs_left(run);
  // Spends 60 percent of the remaining runs, but at least 25 if that many are left: 100 runs allow
  // 60 and so a 7 x 7 grid, 30 runs allow 25 and a 5 x 5 one.
  const std::uint64_t m =
      std::max<std::uint64_t>(std::min<std::uint64_t>(r, 25), static_cast<std::uint64_t>(std::floor(0.6 * static_cast<double>(r))));
  const auto k = static_cast<std::size_t>(std::floor(std::sqrt(static_cast<double>(std::min<std::uint64_t>(m, 121)))));
  // True whenever fewer than 25 runs are left; tested before any point is run.
  if (k <= 4) return std::nullopt;
  const std::size_t s = std::min<std::size_t>(k, 11);
  const std::vector<double> av = pick_evenly_spaced(sweep_values(a, s - 1), s);
  const std::vector<double> bv = pick_evenly_spaced(sweep_values(b, s - 1), s);
  std::vector<std::string> categories;
  std::vector<Cell> cells;
  for (std::size_t j = 0; j < bv.size(); ++j)
    for (std::size_t i = 0; i < av.size(); ++i) {
      const auto result = run_point(run, sweep_inputs(sweep_inputs(*base.inputs, a, av[i]), b, bv[j]));
      if (!result) continue;
      const auto answer = named_output_text(figure_outputs(*run.pack, run.key, *result), a.category_output);
      if (!answer) continue;
      // Answers are numbered in the order first met, and that number later selects both the cell's
      // colour class and its legend entry.
      auto at = std::find(categories.begin(), categories.end(), *answer);
      if (at == categories.end()) {
        if (categories.size() >= 4) return std::nullopt;
        categories.push_back(*answer);
        // push_back may move the vector's storage, so the iterator is taken afresh before the
        // index is computed from it.
        at = categories.end() - 1;
      }
      cells.push_back(Cell{i, j, static_cast<std::size_t>(at - categories.begin())});
    }
  // Eight cells also prove that both sample lists are non-empty, which front() and back() below
  // rely on.
  if (categories.size() < 2 || cells.size() < 8) return std::nullopt;
  const auto [x0, x1] = padded_range(av.front(), av.back());
  const auto [y0, y1] = padded_range(bv.front(), bv.back());
  const PlotAxis xa = x_axis(x0, x1), ya = y_axis(y0, y1);
  std::string out;
  for (const Cell& c : cells) {
    const auto [l, rt] = extent(av, c.i);
    const auto [lo, up] = extent(bv, c.j);
    // Outer cells reach half a step beyond the samples, so each rectangle is clipped to 96..504
    // across and 44..278 down. Pixels grow downwards, hence the upper value gives the top edge.
    const double left = std::max(96.0, axis_pixel(xa, l)), right = std::min(504.0, axis_pixel(xa, rt));
    const double top = std::max(44.0, axis_pixel(ya, up)), bottom = std::min(278.0, axis_pixel(ya, lo));
    if (right > left && bottom > top)
      out += "<rect class=\"" + slot_class("olp-b", c.category) + "\" x=\"" + fixed1(left) + "\" y=\"" + fixed1(top) +
             "\" width=\"" + fixed1(right - left) + "\" height=\"" + fixed1(bottom - top) + "\"/>";
  }
  // SVG paints in document order: axes and the ring come after the cells so that the cells do not
  // cover them.
  svg_axes(out, &xa, &ya, input_axis_label(a), input_axis_label(b), base.answer_text);
  const std::string px = fixed1(axis_pixel(xa, a.value)), py = fixed1(axis_pixel(ya, b.value));
  out += "<circle class=\"olp-k\" cx=\"" + px + "\" cy=\"" + py + "\" r=\"8\"/><circle class=\"olp-m\" cx=\"" + px + "\" cy=\"" + py +
         "\" r=\"4\"/>";
  std::vector<LegendEntry> legend;
  for (std::size_t c = 0; c < categories.size(); ++c) legend.push_back({categories[c], slot_class("olp-b", c)});
  svg_series_legend(out, legend);
  const std::string what = capitalize_first(output_meaning_or_name(base.outputs, a.category_output.value_or("")));
  std::string title = text_shorten(what, 50) + " over " + swept_input_label(a) + " and " + swept_input_label(b);
  std::string caption = what + " for " + std::to_string(cells.size()) + " " + std::to_string(av.size()) + " x " +
                        std::to_string(bv.size()) + " combinations of " + swept_input_label(a) + " and " + swept_input_label(b) +
                        " around your inputs (the other inputs as entered); the ring marks your inputs, which give " +
                        named_output_text(base.outputs, a.category_output).value_or("") + ". Blank cells admit no answer.";
  return FigureProduct{std::move(title), std::move(out), std::move(caption)};
}
