/*
 * Builds the SVG body of an x-y plot as one string, back to front: category bands and their
 * legend, axes and titles, curves and dots inside a clip rectangle, then the series legend and the
 * marked point. Both ranges are settled first, because axis_pixel needs the finished axes to place
 * anything. The plot area is x 96 to 504 and y 44 to 278; these numbers recur in the bands, the
 * clip rectangle and the label placement, so they must change together. Without a y value the
 * drawing ends after the axes.
 */
#include "figures/xyplot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text.h"

namespace {

void widen_empty(double& low, double& high) {
  if (high <= low || !std::isfinite(high - low)) {
    const double d = low == 0 ? 1 : std::fabs(low) * 0.1;
    low = low - d;
    high = high + d;
  }
}

}  // namespace

std::string svg_xy_plot(const XyPlot& p) {
  // X range.
  const bool log_x = p.log_x && p.x_low > 0 && p.x_high > p.x_low;
  double xl = p.x_low, xh = p.x_high;
  if (!log_x) {
    // Taken before widen_empty changes the ends. A single x of 0 becomes -1 to 1, then -1.12 to
    // 1.12 after the padding.
    const bool equal = p.x_low == p.x_high;
    widen_empty(xl, xh);
    if (p.points_mode || equal) {
      const double w = (xh - xl) * 0.06;
      xl = xl - w;
      xh = xh + w;
    }
  } else if (p.points_mode) {
    // On a log scale the padding is a factor, which also keeps the low end above zero.
    xl = xl / 1.3;
    xh = xh * 1.3;
  }
  const PlotAxis xa = x_axis(xl, xh, log_x);

  // Y range.
  std::vector<double> ys;
  for (const PlotSeries& s : p.series)
    for (const PlotPoint& pt : s.points)
      if (pt.present) ys.push_back(pt.y);
  if (p.marker) ys.push_back(p.marker->y);
  std::optional<PlotAxis> ya;
  if (!ys.empty()) {
    double mn = std::numeric_limits<double>::infinity(), mx = -mn;
    for (double y : ys)
      if (!std::isnan(y)) mn = std::min(mn, y), mx = std::max(mx, y);
    // Positive values spanning more than a factor of 1000 get a log axis: 0.01 to 50 does, 0.1 to
    // 50 does not.
    if (mn > 0 && mx / mn > 1000) {
      ya = y_axis(mn / 1.3, mx * 1.3, true);
    } else {
      double low = mn, high = mx;
      // Keeps a few extreme values from flattening the rest. With 20 values, minimum 0, p10 = 1,
      // p90 = 3 and maximum 100, the span 100 exceeds 8 * 2, so the axis runs from 0 to 5 and the
      // clip rectangle cuts what lies beyond.
      if (ys.size() >= 10) {
        std::vector<double> sorted = ys;
        std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return a < b; });
        const std::size_t n = sorted.size();
        const double p10 = sorted[n / 10], p90 = sorted[9 * n / 10];
        if (p10 < p90 && mx - mn > 8 * (p90 - p10)) {
          low = std::max(mn, p10 - (p90 - p10));
          high = std::min(mx, p90 + (p90 - p10));
          // The cut above may have left the marker outside, so the range is stretched back to it.
          if (p.marker && !std::isnan(p.marker->y)) {
            low = std::min(low, p.marker->y);
            high = std::max(high, p.marker->y);
          }
        }
      }
      widen_empty(low, high);
      const double w = (high - low) * 0.06;
      ya = y_axis(low - w, high + w);
    }
  }

  std::string out;
  // Bands and their legend.
  if (!p.bands.empty()) {
    std::vector<std::string> categories;
    const auto slot_of = [&](const std::string& c) {
      for (std::size_t k = 0; k < categories.size(); ++k)
        if (categories[k] == c) return k;
      categories.push_back(c);
      return categories.size() - 1;
    };
    const std::vector<BandPoint>& b = p.bands;
    // Each run of neighbours with one category becomes one rectangle, with edges halfway to the
    // adjoining points. For x = 0, 1, 2, 3 and categories A, A, B, B, the bands are 0 to 1.5 and
    // 1.5 to 3.
    for (std::size_t i = 0; i < b.size();) {
      if (!b[i].category) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < b.size() && b[j + 1].category == b[i].category) ++j;
      const std::size_t slot = slot_of(*b[i].category);
      const double left = i == 0 ? b[i].x : (b[i - 1].x + b[i].x) / 2;
      const double right = j + 1 < b.size() ? (b[j].x + b[j + 1].x) / 2 : b[j].x;
      const double xs = std::max(96.0, axis_pixel(xa, left)), xe = std::min(504.0, axis_pixel(xa, right));
      if (xs < xe)
        out += "<rect class=\"" + slot_class("olp-s", slot) + "\" x=\"" + fixed1(xs) + "\" y=\"44\" width=\"" + fixed1(xe - xs) +
               "\" height=\"234\"/>";
      i = j + 1;
    }
    const std::size_t k = std::min<std::size_t>(categories.size(), 4);
    for (std::size_t r = 0; r < k; ++r) {
      // Rows are stacked upwards from y = 270: three categories sit at 238, 254 and 270.
      const double y = 270 - 16 * (static_cast<double>(k) - 1) + 16 * static_cast<double>(r);
      out += "<rect class=\"" + slot_class("olp-s", r) + "\" x=\"104\" y=\"" + fixed1(y - 9) +
             "\" width=\"12\" height=\"10\"/><text class=\"olp-lt\" x=\"120\" y=\"" + fixed1(y) + "\">" +
             svg_escape_text(text_shorten(categories[r], 40)) + "</text>";
    }
  }
  svg_axes(out, &xa, ya ? &*ya : nullptr, p.x_title, p.y_title, p.title);
  if (!ya) return out;

  out += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath><g clip-path=\"url(#CLIPID)\">";
  for (std::size_t i = 0; i < p.series.size(); ++i) {
    const PlotSeries& s = p.series[i];
    const std::string d = svg_path_data(s.points, xa, *ya);
    if (!d.empty()) out += "<path class=\"" + slot_class("olp-c", i) + "\" d=\"" + d + "\"/>";
    std::size_t present = 0;
    for (const PlotPoint& pt : s.points) present += pt.present;
    if (p.points_mode || s.points.empty() || present <= 12) {
      std::size_t drawn = 0;
      for (const PlotPoint& pt : s.points) {
        if (!pt.present) continue;
        // The limit holds for the dots of one series; its path still runs through the later
        // points.
        if (drawn++ >= 64) break;
        if (ya->log && pt.y <= 0) continue;
        out += "<circle class=\"" + slot_class("olp-d", i) + "\" cx=\"" + fixed1(axis_pixel(xa, pt.x)) + "\" cy=\"" +
               fixed1(axis_pixel(*ya, pt.y)) + "\" r=\"3\"/>";
      }
    }
  }
  out += "</g>";
  if (p.series.size() > 1) {
    std::vector<LegendEntry> legend;
    for (std::size_t i = 0; i < p.series.size(); ++i) legend.push_back({p.series[i].name, slot_class("olp-b", i)});
    svg_series_legend(out, legend);
  }
  if (p.marker && !(ya->log && p.marker->y <= 0)) {
    const double px = axis_pixel(xa, p.marker->x), py = axis_pixel(*ya, p.marker->y);
    const std::string label = text_shorten(p.marker->label, 40);
    const double w = static_cast<double>(utf8_char_count(label)) * 9;
    double x;
    const char* anchor;
    // The label goes right of the marker if its estimated width (9 per character) fits, else left,
    // else centred near the middle of the plot. Eight characters at px = 450 would end at 532,
    // past 504, so they end at 440 instead.
    if (px + 10 + w <= 504) {
      x = px + 10, anchor = "start";
    } else if (px - 10 - w >= 96) {
      x = px - 10, anchor = "end";
    } else {
      x = std::min(504 - w / 2, std::max(96 + w / 2, 300.0)), anchor = "middle";
    }
    // Near the top edge the label moves below the marker.
    const double ty = py < 74 ? py + 22 : py - 10;
    out += "<circle class=\"olp-m\" cx=\"" + fixed1(px) + "\" cy=\"" + fixed1(py) + "\" r=\"6\"/><text class=\"olp-mt\" x=\"" +
           fixed1(x) + "\" y=\"" + fixed1(ty) + "\" text-anchor=\"" + anchor + "\">" + svg_escape_text(label) + "</text>";
  }
  return out;
}
