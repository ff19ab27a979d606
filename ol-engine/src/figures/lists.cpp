// Figures of computed lists and matrices, and the comparison of the answer over every choice of
// a choice or yes/no input.
#include <algorithm>
#include <cmath>
#include <limits>

#include "figures/charts.h"
#include "figures/kinds.h"
#include "figures/values.h"
#include "figures/xyplot.h"
#include "num.h"
#include "text.h"

// An empty or reversed range is first widened by a tenth of |low|, or by 1 when low is zero, so
// equal ends still give an axis some length. Six percent is then added at each end: (5, 5) becomes
// 4.5 to 5.5, then 4.44 to 5.56.
std::pair<double, double> padded_range(double low, double high) {
  if (low >= high || !std::isfinite(high - low)) {
    const double d = low == 0 ? 1 : 0.1 * std::fabs(low);
    low = low - d, high = high + d;
  }
  const double m = (high - low) * 0.06;
  return {low - m, high + m};
}

// Accepts only a rectangle of 1 to 40 rows by 1 to 40 numbers; a flat list or one row of another
// length rejects the whole value. Callers rely on this when they read (*rows)[0] without a check.
std::optional<std::vector<std::vector<double>>> json_number_rows(const Json& v) {
  if (!v.is_array() || v.items().empty() || v.items().size() > 40) return std::nullopt;
  std::vector<std::vector<double>> rows;
  for (const Json& row : v.items()) {
    if (!row.is_array()) return std::nullopt;
    std::optional<std::vector<double>> xs = json_finite_numbers(row.items());
    if (!xs || xs->empty() || xs->size() > 40 || (!rows.empty() && xs->size() != rows[0].size())) return std::nullopt;
    rows.push_back(std::move(*xs));
  }
  return rows;
}

namespace {

// The item pointer borrows from base.outputs and must not outlive it; copying a ListOutput copies
// the numbers but not the item.
struct ListOutput {
  const OutputItem* item;
  std::vector<double> values;
};

// True when no entry has a fractional part, as in {1, 2, -3}; figure_line_plot does not draw such
// lists as curves over a rising list.
bool whole_list(const std::vector<double>& xs) {
  for (double x : xs)
    if (x - std::trunc(x) != 0) return false;
  return true;
}

// Strictly increasing: {0, 1, 1} fails on the repeat, and the negated comparison makes a NaN fail
// as well.
bool rises(const std::vector<double>& xs) {
  for (std::size_t i = 1; i < xs.size(); ++i)
    if (!(xs[i] > xs[i - 1])) return false;
  return true;
}

std::optional<std::vector<double>> list_values(const OutputItem& o, std::size_t least) {
  if (!o.value.is_array() || o.value.items().size() > 400) return std::nullopt;
  auto xs = json_finite_numbers(o.value.items());
  if (!xs || xs->size() < least) return std::nullopt;
  return xs;
}

std::string join_names(const std::vector<const OutputItem*>& items, std::string_view sep) {
  std::vector<std::string> names;
  for (const OutputItem* o : items) names.push_back(o->name);
  return str_join(names, sep);
}

// Draws each list of ys as a curve over x. The caller must pass at least one y list, each as long
// as x, because ys[k].values[i] is read for every index of x.
std::optional<FigureProduct> against_form(const FigureBase& base, const ListOutput& x, const std::vector<ListOutput>& ys) {
  double xl = std::numeric_limits<double>::infinity(), xh = -xl, yl = xl, yh = -xl;
  for (double v : x.values) xl = std::min(xl, v), xh = std::max(xh, v);
  for (const ListOutput& y : ys)
    for (double v : y.values) yl = std::min(yl, v), yh = std::max(yh, v);
  const auto [x0, x1] = padded_range(xl, xh);
  // Zero is forced into the vertical range since the stems below start at the zero line. Values
  // from 2 to 5 give 0 to 5, padded to -0.3 to 5.3.
  const auto [y0, y1] = padded_range(std::min(yl, 0.0), std::max(yh, 0.0));
  const PlotAxis xa = x_axis(x0, x1), ya = y_axis(y0, y1);
  const std::string x_title = series_label(base.outputs, SeriesRef{x.item->name, {}});
  const std::string y_title = ys.size() == 1 ? series_label(base.outputs, SeriesRef{ys[0].item->name, {}}) : std::string("Value");
  std::string out;
  svg_axes(out, &xa, &ya, x_title, y_title, base.answer_text);
  const double zero = axis_pixel(ya, 0);
  for (std::size_t k = 0; k < ys.size(); ++k) {
    std::vector<PlotPoint> pts;
    for (std::size_t i = 0; i < x.values.size(); ++i) pts.push_back({true, x.values[i], ys[k].values[i]});
    out += "<path class=\"" + slot_class("olp-c", k) + "\" d=\"" + svg_path_data(pts, xa, ya) + "\"/>";
    // The path runs through every point, but markers stop after 200 and stems appear only for
    // lists of up to 40 points, which bounds the size of the SVG.
    for (std::size_t i = 0; i < pts.size() && i < 200; ++i) {
      const std::string px = fixed1(axis_pixel(xa, pts[i].x)), py = fixed1(axis_pixel(ya, pts[i].y));
      if (pts.size() <= 40)
        out += "<line class=\"olp-g\" x1=\"" + px + "\" y1=\"" + fixed1(zero) + "\" x2=\"" + px + "\" y2=\"" + py + "\"/>";
      out += "<circle class=\"" + slot_class("olp-d", k) + "\" cx=\"" + px + "\" cy=\"" + py + "\" r=\"3.5\"/>";
    }
  }
  std::vector<const OutputItem*> y_items;
  for (const ListOutput& y : ys) y_items.push_back(y.item);
  if (ys.size() > 1) {
    std::vector<LegendEntry> legend;
    for (std::size_t k = 0; k < ys.size(); ++k) legend.push_back({ys[k].item->name, slot_class("olp-b", k)});
    svg_series_legend(out, legend);
  }
  std::string title = text_shorten(strip_paren_suffix(y_title), 50) + " against " +
                      lower_first_word(text_shorten(strip_paren_suffix(x_title), 50));
  std::string caption = "The computed " + join_names(y_items, " and ") + " plotted against " + x.item->name + " (" +
                        std::to_string(x.values.size()) + " points, from your inputs).";
  return FigureProduct{std::move(title), std::move(out), std::move(caption)};
}

// Plots values against their position 1 to n. The first list is the reference for the pairing, and
// its length, unit and values shape the labels, axis title and caption.
std::optional<FigureProduct> entry_form(const FigureBase& base, const std::vector<ListOutput>& lists) {
  const ListOutput& ref = lists[0];
  const std::size_t n = ref.values.size();
  SeriesPairing pairing;
  for (const ListOutput& l : lists) pairing.candidates.push_back(SeriesCandidate{l.item, l.values});
  pairing.reference = SeriesCandidate{ref.item, ref.values};
  pairing.remaining = 3;
  std::vector<const SeriesCandidate*> series;
  while (const SeriesCandidate* c = next_series_pair(pairing)) series.push_back(c);
  // Labels come from the first output that is a list of n strings; failing that, the entries are
  // numbered from 1. Since n is at least 2 here, an empty array cannot pass the all-strings test.
  std::vector<std::string> labels;
  for (const OutputItem& o : base.outputs) {
    if (!o.value.is_array() || o.value.items().size() != n) continue;
    if (!std::all_of(o.value.items().begin(), o.value.items().end(), [](const Json& j) { return j.is_string(); })) continue;
    for (const Json& j : o.value.items()) labels.push_back(text_shorten(j.text(), 10));
    break;
  }
  if (labels.empty())
    for (std::size_t i = 1; i <= n; ++i) labels.push_back(std::to_string(i));
  const std::string& unit = ref.item->unit;
  const std::string y_title = series.size() == 1 ? series_label(base.outputs, SeriesRef{ref.item->name, {}})
                              : unit.empty() || unit == "1" ? std::string("Value")
                                                            : "Value (" + unit + ")";
  std::string body;
  if (n <= 40) {
    std::vector<BarSeries> bars;
    for (const SeriesCandidate* s : series) {
      BarSeries b{s->item->name, {}};
      for (double v : s->numbers) b.values.emplace_back(v);
      bars.push_back(std::move(b));
    }
    body = figure_bar_chart(labels, bars, {}, "Entry", y_title, base.answer_text);
  } else {
    XyPlot p;
    for (const SeriesCandidate* s : series) {
      PlotSeries ps{s->item->name, {}};
      for (std::size_t i = 0; i < s->numbers.size(); ++i) ps.points.push_back({true, static_cast<double>(i + 1), s->numbers[i]});
      p.series.push_back(std::move(ps));
    }
    p.x_low = 1;
    p.x_high = static_cast<double>(n);
    p.x_title = "Entry";
    p.y_title = y_title;
    p.title = base.answer_text;
    p.points_mode = true;
    body = svg_xy_plot(p);
  }
  std::vector<const OutputItem*> items;
  for (const SeriesCandidate* s : series) items.push_back(s->item);
  std::string title =
      series.size() == 1 ? computed_title(strip_paren_suffix(y_title)) : "The computed " + join_names(items, ", ");
  std::vector<std::string> first;
  // At most eight reference values are quoted: n = 8 is listed whole, n = 9 shows eight and then
  // the dots.
  for (std::size_t i = 0; i < n && i < 8; ++i) first.push_back(format_sig(ref.values[i], 4));
  std::string caption = "Every entry of " + join_names(items, ", ") + " as computed for your inputs (" + std::to_string(n) +
                        " entries" + (series.size() > 1 ? ", " + ref.item->name + " first" : std::string()) + ": " +
                        str_join(first, ", ") + (n >= 9 ? ", ..." : "") + ").";
  return FigureProduct{std::move(title), std::move(body), std::move(caption)};
}

}  // namespace

// Gathers the outputs that are lists of 2 to 400 numbers, then prefers plotting one list against
// another to plotting by entry number. Returns nothing only when there is no such list.
std::optional<FigureProduct> figure_line_plot(FigureContext& ctx) {
  const FigureBase& base = ctx.base;
  std::vector<ListOutput> lists;
  for (const OutputItem& o : base.outputs) {
    if (lists.empty()) {
      if (o.value.is_array() && !o.value.items().empty() && o.value.items().size() <= 400)
        if (auto xs = json_finite_numbers(o.value.items()); xs && xs->size() >= 2) lists.push_back({&o, std::move(*xs)});
    } else if (auto xs = list_values(o, 2)) {
      lists.push_back({&o, std::move(*xs)});
    }
  }
  if (lists.empty()) return std::nullopt;
  // The first strictly rising list of four or more values that has a partner becomes x. Partners
  // have the same length, another name and at least one fractional value; the first three are
  // taken. With t = {0, 0.5, 1, 1.5} followed by v = {0, 2.5, 4, 4.5}, v is drawn against t.
  for (const ListOutput& x : lists) {
    if (x.values.size() < 4 || !rises(x.values)) continue;
    std::vector<ListOutput> ys;
    for (const ListOutput& y : lists)
      if (y.item->name != x.item->name && y.values.size() == x.values.size() && !whole_list(y.values) && ys.size() < 3)
        ys.push_back(y);
    if (!ys.empty()) return against_form(base, x, ys);
  }
  return entry_form(base, lists);
}

// Recomputes the answer for each other choice of one input and draws the results as bars. Inputs
// are tried in order until one gives a comparison worth drawing, and only the first series is
// compared.
std::optional<FigureProduct> figure_choice_comparison(FigureContext& ctx) {
  const FigureBase& base = ctx.base;
  if (base.series.empty()) return std::nullopt;
  const SeriesRef& s0 = base.series[0];
  for (const NamedInput& in : *base.inputs) {
    const InputDescriptor* d = descriptor_of(base, in.name);
    if (d == nullptr || (d->type != "boolean" && d->type != "choice")) continue;
    const std::size_t k = d->choices.size();
    // The entered choice is answered from the base record, so 4 choices need 3 runs. Asking before
    // the loop avoids starting a comparison the budget cannot complete.
    if (k < 2 || k > 12 || runs_left(ctx.run) < k - 1) continue;
    const std::string entered =
        str_change_case(trim_unicode_white_space(fig::input_value_text(in.value).value_or("")), false);
    std::vector<std::optional<double>> values;
    std::optional<std::size_t> mine;
    for (std::size_t i = 0; i < k; ++i) {
      const std::string& choice = d->choices[i];
      // Both sides are brought to one case, so an entry differing from the listed choice only in
      // capitals or outer spaces still matches and costs no run.
      if (str_change_case(choice, false) == entered) {
        values.push_back(output_number(base.outputs, s0));
        mine = i;
      } else if (auto r = run_point(ctx.run, inputs_with_text(*base.inputs, in.name, choice))) {
        values.push_back(output_number(figure_outputs(*ctx.run.pack, ctx.run.key, *r), s0));
      } else {
        // An empty slot keeps values in step with d->choices when a run gives no result.
        values.emplace_back();
      }
    }
    double mn = std::numeric_limits<double>::infinity(), mx = -mn;
    std::size_t present = 0;
    for (const auto& v : values)
      if (v) ++present, mn = std::min(mn, *v), mx = std::max(mx, *v);
    // Fewer than two results, or results equal to within a relative 1e-12, would show nothing, so
    // the next input is tried. For 5 and 5 the spread 0 is below 5e-12; two zeros are caught by
    // the <=. Runs already spent stay spent.
    if (present < 2 || mx - mn <= 1e-12 * std::max(std::fabs(mx), std::fabs(mn))) continue;
    const std::string label = series_label(base.outputs, s0);
    BarSeries bars{"", values};
    std::string body = bar_chart_one_series(d->choices, bars, mine, capitalize_first(text_shorten(d->meaning, 50)), label,
                                            base.answer_text);
    std::string title = text_shorten(strip_paren_suffix(label), 60) + " for each choice of " +
                        lower_first_word(text_shorten(d->meaning, 50));
    std::string caption = capitalize_first(strip_paren_suffix(label)) + " for every choice of " + in.name +
                          ", every other input as you entered it (highlighted: your choice). " +
                          str_join(answer_texts(d->choices, values, 0, k), "; ") + ".";
    return FigureProduct{std::move(title), std::move(body), std::move(caption)};
  }
  return std::nullopt;
}

// Shows the first output that is a rectangular number matrix of at least two cells. Outputs with
// "edge" in their name are passed over even when they hold rows of numbers.
std::optional<FigureProduct> figure_matrix_cells(FigureContext& ctx) {
  const FigureBase& base = ctx.base;
  for (const OutputItem& o : base.outputs) {
    if (o.name.find("edge") != std::string::npos) continue;
    const auto rows = json_number_rows(o.value);
    if (!rows || rows->size() * (*rows)[0].size() < 2) continue;
    std::vector<std::string> row_labels, column_labels;
    for (std::size_t i = 1; i <= rows->size(); ++i) row_labels.push_back(std::to_string(i));
    for (std::size_t i = 1; i <= (*rows)[0].size(); ++i) column_labels.push_back(std::to_string(i));
    std::string body = figure_signed_grid(*rows, row_labels, column_labels, base.answer_text);
    std::string title = computed_title(text_shorten(o.meaning.empty() ? o.name : o.meaning, 60)) + " (" +
                        std::to_string(rows->size()) + " x " + std::to_string((*rows)[0].size()) + ")";
    return FigureProduct{std::move(title), std::move(body),
                         "Each cell is one entry of " + o.name + " for your inputs (row by row; shade by size and sign)."};
  }
  return std::nullopt;
}
