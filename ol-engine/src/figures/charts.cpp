/*
 * Builds SVG markup for bar charts and signed grids by appending text to one string, and wraps bar
 * charts into two titled and captioned figure kinds. The bar chart first scans its values to fix
 * an axis, then places each bar through that same axis, so the range has to be settled before
 * anything is drawn. The grid has no axis: it derives a cell side from the row and column counts
 * and shades by the largest magnitude. The two figure kinds gather numbers from the outputs and
 * return nothing when too few qualify, which lets the caller try another kind. No state is kept
 * between calls.
 */
#include "figures/charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "figures/values.h"
#include "num.h"
#include "text.h"

namespace {

// Rounds the quotient up: 15 items in groups of 14 give 28 / 14 = 2. The divisor must not be zero,
// and a of 0 gives 0, which is why callers raise a step to at least 1.
std::size_t ceil_div(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

}  // namespace

std::string figure_bar_chart(const std::vector<std::string>& labels, const std::vector<BarSeries>& series,
                             const std::vector<std::size_t>& highlighted, std::string_view x_title, std::string_view y_title,
                             std::string_view title) {
  bool any = false;
  double mn = std::numeric_limits<double>::infinity(), mx = -std::numeric_limits<double>::infinity();
  for (const BarSeries& s : series)
    for (const std::optional<double>& v : s.values) {
      // A missing value counts for nothing, while a NaN counts as present but must not touch the
      // range. With nothing but NaN the range stays at its infinite start values and the linear
      // branch below turns it into -1 to 1.
      if (!v) continue;
      any = true;
      if (std::isnan(*v)) continue;
      mn = std::min(mn, *v);
      mx = std::max(mx, *v);
    }
  if (labels.empty() || !any) return {};

  PlotAxis axis;
  // A log axis needs strictly positive values, so the sign test comes before the ratio. Values
  // from 1 to 20000 take this branch and get an axis from about 0.77 to 26000.
  if (mn > 0 && mx / mn > 10000) {
    axis = y_axis(mn / 1.3, mx > mn ? 1.3 * mx : 1.3 * 10 * mn, true);
  } else {
    // Zero is forced into the range because bars grow from it: values 2 to 5 give 0 to 5, padded
    // by 6% of the span to -0.3 and 5.3.
    double high = std::max(mx, 0.0), low = std::min(mn, 0.0);
    // If all values are zero the span is zero and would give an axis without height, so the range
    // opens to -1 and 1.
    if (high <= low || !std::isfinite(high - low)) {
      const double d = low == 0 ? 1 : 0.1 * std::fabs(mn);
      low = low - d;
      high = high + d;
    }
    const double span = high - low;
    axis = y_axis(low - 0.06 * span, high + 0.06 * span);
  }

  std::string out;
  svg_axes(out, nullptr, &axis, x_title, y_title, title);
  const std::size_t n = labels.size(), m = std::max<std::size_t>(series.size(), 1);
  // The plot is 408 wide and starts at x = 96. Each category gets an equal slot and its bars share
  // 78% of it, up to 60 each: 4 categories with 2 series give slots of 102 and bars of 39.78.
  const double s = 408.0 / static_cast<double>(n);
  const double b = std::min(0.78 * s / static_cast<double>(m), 60.0);
  // A log axis has no zero, so its bars stand on the bottom edge of the plot instead.
  const double base = axis.log ? 278 : axis_pixel(axis, 0);
  // Highlighting applies to a single series only; with several, the class already tells the series
  // apart.
  const bool strong = series.size() == 1 && !highlighted.empty();
  // Keeps at most 14 category labels: 30 categories give a step of 3, so 10 are written.
  const std::size_t g = std::max<std::size_t>(1, ceil_div(n, 14));
  for (std::size_t k = 0; k < n; ++k) {
    const double c = (static_cast<double>(k) + 0.5) * s + 96;
    for (std::size_t j = 0; j < series.size(); ++j) {
      // A series may be shorter than the label list. A skipped bar leaves a gap, since the
      // position of the others depends on j and not on how many were drawn.
      if (k >= series[j].values.size() || !series[j].values[k]) continue;
      const double v = *series[j].values[k];
      if (axis.log && v <= 0) continue;
      std::string cls;
      if (strong) {
        cls = std::find(highlighted.begin(), highlighted.end(), k) != highlighted.end() ? "olp-b" : "olp-b4";
      } else {
        cls = slot_class("olp-b", j);
      }
      const double p = axis_pixel(axis, v);
      // Centres the group of m bars on c. With c = 147 and two bars of 39.78 the first starts at
      // 107.22 and the second at 147.
      const double left = c - static_cast<double>(m) * b / 2 + static_cast<double>(j) * b;
      // Pixel y grows downward, so a positive bar starts at its value and a negative one at the
      // baseline. The minimum height keeps a zero value visible as a thin line.
      const double top = std::min(p, base);
      const double h = std::max(std::fabs(p - base), 0.5);
      out += "<rect class=\"" + cls + "\" x=\"" + fixed1(left) + "\" y=\"" + fixed1(top) + "\" width=\"" +
             fixed1(std::max(b - 1, 1.0)) + "\" height=\"" + fixed1(h) + "\"/>";
      // Values are written only while there are at most 16 bar places; the text goes below a
      // negative bar and above others, but never higher than y = 55.
      if (n * m <= 16) {
        double ty = !axis.log && v < 0 ? top + h + 13 : top - 4;
        ty = std::max(ty, 55.0);
        out += "<text class=\"olp-bt\" x=\"" + fixed1(left + b / 2) + "\" y=\"" + fixed1(ty) + "\" text-anchor=\"middle\">" +
               svg_escape_text(format_sig(v, 4)) + "</text>";
      }
    }
    if (k % g == 0)
      out += "<text class=\"olp-t\" x=\"" + fixed1(c) + "\" y=\"298\" text-anchor=\"middle\">" +
             svg_escape_text(text_shorten(labels[k], n < 9 ? 12 : 6)) + "</text>";
  }
  if (series.size() > 1) {
    std::vector<LegendEntry> legend;
    // Uses the same slot class per index as the bars, which is what ties a legend entry to its
    // series.
    for (std::size_t j = 0; j < series.size(); ++j) legend.push_back({series[j].name, slot_class("olp-b", j)});
    svg_series_legend(out, legend);
  }
  return out;
}

std::string bar_chart_one_series(const std::vector<std::string>& labels, const BarSeries& series,
                                 std::optional<std::size_t> highlighted, std::string_view x_title, std::string_view y_title,
                                 std::string_view title) {
  std::vector<std::size_t> h;
  // Without an index the list stays empty, and the chart then colours all bars alike by slot.
  if (highlighted) h.push_back(*highlighted);
  return figure_bar_chart(labels, {series}, h, x_title, y_title, title);
}

std::string figure_signed_grid(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                               const std::vector<std::string>& column_labels, std::string_view title) {
  std::string out;
  svg_plot_title(out, title);
  // The column count comes from the first row, so the layout relies on rows of equal length.
  const std::size_t C = rows.empty() ? 0 : rows[0].size(), R = rows.size();
  const auto yield_min = [](double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); };
  // The largest square that fits 394 by 254, at most 70: 10 columns and 5 rows give min(39.4,
  // 50.8) = 39.4. An empty grid divides by zero to infinity and ends at 70.
  const double a = yield_min(yield_min(394.0 / static_cast<double>(C), 254.0 / static_cast<double>(R)), 70.0);
  const double x0 = (394 - a * static_cast<double>(C)) / 2 + 110;
  double M = 0;
  for (const auto& row : rows)
    for (double v : row)
      if (std::isfinite(v)) M = std::max(M, std::fabs(v));
  const double f = std::min(std::max(0.32 * a, 8.0), 14.0);
  const double F = std::min(std::max(0.6 * a, 8.0), 12.0);
  const std::string f_text = shortest_number(f), F_text = shortest_number(F);
  for (std::size_t r = 0; r < R; ++r) {
    for (std::size_t k = 0; k < rows[r].size(); ++k) {
      const double v = rows[r][k];
      const double x = static_cast<double>(k) * a + x0, y = static_cast<double>(r) * a + 52;
      if (std::isfinite(v)) {
        // Opacity runs from 0.12 to 0.90, so even a zero cell stays visible. With M = 8, a value
        // of -4 gets 0.39 + 0.12 = 0.51; the sign shows only in the class.
        const double o = M > 0 ? 0.78 * std::fabs(v) / M + 0.12 : 0.12;
        out += "<rect class=\"" + std::string(v < 0 ? "olp-hn" : "olp-hp") + "\" x=\"" + fixed1(x) + "\" y=\"" + fixed1(y) +
               "\" width=\"" + fixed1(a - 1) + "\" height=\"" + fixed1(a - 1) + "\" fill-opacity=\"" + fixed2(o) + "\"/>";
        if (C * R <= 144)
          out += "<text class=\"olp-ht\" x=\"" + fixed1(x + a / 2) + "\" y=\"" + fixed1(y + a / 2 + 0.35 * f) +
                 "\" text-anchor=\"middle\" font-size=\"" + f_text + "\">" + svg_escape_text(format_sig(v, 3)) + "</text>";
      } else {
        out += "<rect class=\"olp-f\" x=\"" + fixed1(x) + "\" y=\"" + fixed1(y) + "\" width=\"" + fixed1(a) + "\" height=\"" +
               fixed1(a) + "\"/>";
      }
    }
  }
  const std::size_t g = std::max<std::size_t>(1, ceil_div(R, 16));
  for (std::size_t r = 0; r < R && r < row_labels.size(); r += g)
    out += "<text class=\"olp-lt\" x=\"" + fixed1(x0 - 5) + "\" y=\"" + fixed1((static_cast<double>(r) + 0.5) * a + 56) +
           "\" text-anchor=\"end\" font-size=\"" + F_text + "\">" + svg_escape_text(text_shorten(row_labels[r], 10)) + "</text>";
  const std::size_t h = std::max<std::size_t>(1, ceil_div(C, 16));
  // Allows one character per 7.5 units of the space between written labels: a side of 39.4 at step
  // 1 gives 5. The clamp to 2 through 8 comes before the cast.
  const double tf = std::floor(a * static_cast<double>(h) / 7.5);
  const std::size_t t = static_cast<std::size_t>(std::min(std::max(tf, 2.0), 8.0));
  for (std::size_t k = 0; k < C && k < column_labels.size(); k += h)
    out += "<text class=\"olp-lt\" x=\"" + fixed1((static_cast<double>(k) + 0.5) * a + x0) + "\" y=\"" +
           fixed1(a * static_cast<double>(R) + 67) + "\" text-anchor=\"middle\" font-size=\"" + F_text + "\">" +
           svg_escape_text(shorten_keep_tail(column_labels[k], t)) + "</text>";
  return out;
}

std::string computed_title(std::string_view text) {
  const std::string t = text_shorten(text, 70);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // The space in fourth place keeps words such as "theory" from passing as the article.
  if (t.size() >= 4 && lower(t[0]) == 't' && lower(t[1]) == 'h' && lower(t[2]) == 'e' && t[3] == ' ')
    return capitalize_first(t) + ", as computed";
  return "The computed " + lower_first_word(t);
}

std::optional<FigureProduct> figure_same_unit_outputs(const FigureBase& base, std::size_t least) {
  std::vector<std::size_t> numeric;
  for (std::size_t i = 0; i < base.outputs.size(); ++i)
    if (json_finite_number(base.outputs[i].value)) numeric.push_back(i);
  if (numeric.empty()) return std::nullopt;
  std::vector<std::size_t> group;
  for (std::size_t i : numeric) {
    std::vector<std::size_t> g;
    for (std::size_t j : numeric)
      if (base.outputs[j].unit == base.outputs[i].unit) g.push_back(j);
    // The strict comparison keeps the earliest group on a tie: units m, s, m, s choose the two m
    // outputs. As some output is numeric, the group has at least one member.
    if (g.size() > group.size()) group = std::move(g);
  }
  const std::size_t m = group.size();
  if (m < least) return std::nullopt;
  std::vector<std::string> labels, parts;
  BarSeries bars;
  for (std::size_t i = 0; i < m && i < 12; ++i) {
    const OutputItem& item = base.outputs[group[i]];
    // Safe to dereference because the group holds only indices that already passed this
    // conversion.
    const double v = *json_finite_number(item.value);
    labels.push_back(text_shorten(item.name, 12));
    bars.values.emplace_back(v);
    parts.push_back(item.name + " (" + (item.meaning.empty() ? item.name : item.meaning) + ") = " + format_sig(v, 4));
  }
  const std::string& unit = base.outputs[group[0]].unit;
  const std::string y_title = unit.empty() || unit == "1" ? std::string("Value") : "Value (" + unit + ")";
  std::string body = bar_chart_one_series(labels, bars, std::nullopt, "", y_title, base.answer_text);
  std::string title = m == 1 ? computed_title(strip_paren_suffix(series_label(base.outputs, SeriesRef{base.outputs[group[0]].name, {}})))
                             : std::string("The computed values side by side");
  std::string caption = std::string(m == 1 ? "The answer" : "Every answer of one unit") + " for your inputs: " +
                        str_join(parts, "; ") + ".";
  return FigureProduct{std::move(title), std::move(body), std::move(caption)};
}

std::optional<FigureProduct> figure_keyed_values(const FigureBase& base, std::size_t least) {
  for (const OutputItem& item : base.outputs) {
    const Json& v = item.value;
    // An object with both "re" and "im" is one complex number, not a set of keyed values.
    if (!v.is_object() || (v.find("re") != nullptr && v.find("im") != nullptr)) continue;
    const std::size_t members = v.members().size();
    if (members < least || members > 30) continue;
    std::vector<std::string> labels, parts;
    BarSeries bars{item.name, {}};
    for (const JsonMember& m : v.members()) {
      const std::optional<double> x = json_finite_number(m.second);
      if (!x) continue;
      labels.push_back(text_shorten(m.first, 10));
      bars.values.emplace_back(*x);
      parts.push_back(m.first + " " + format_sig(*x, 4));
    }
    // The earlier check counted all members; this one counts the numeric ones left. With least =
    // 2, an object of one number and one text passes the first and fails here, and the search
    // moves on.
    if (labels.size() < least) continue;
    const std::string y = series_label(base.outputs, SeriesRef{item.name, {}});
    const std::string plain = strip_paren_suffix(y);
    std::string body = bar_chart_one_series(labels, bars, std::nullopt, "", y, base.answer_text);
    return FigureProduct{computed_title(plain), std::move(body),
                         capitalize_first(plain) + " for your inputs: " + str_join(parts, ", ") + "."};
  }
  return std::nullopt;
}
