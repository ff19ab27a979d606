// The root-locus figure: the complex answers as points of the complex plane, each traced as the
// most influential input runs over its sweep range, with the unit circle when a radius is among
// the answers.
#include <algorithm>
#include <cmath>

#include "figures/kinds.h"
#include "figures/plane.h"
#include "figures/sweep.h"
#include "figures/values.h"
#include "num.h"
#include "text.h"

namespace {

// A sample of one root: `at` is the value of the swept input. It is kept because samples are
// computed out of sweep order and must be sorted back before drawing.
struct TracePoint {
  double at, re, im;
};

// The first output of that name wins. The pointer reaches into `outputs`, so it holds only while
// that vector lives unchanged.
const Json* output_value(const std::vector<OutputItem>& outputs, const std::string& name) {
  for (const OutputItem& o : outputs)
    if (o.name == name) return &o.value;
  return nullptr;
}

void widen(double& low, double& high) {
  if (!(low < high) || !std::isfinite(high - low)) {
    const double e = low == 0 ? 1 : 0.1 * std::fabs(low);
    low = low - e, high = high + e;
  }
}

}  // namespace

std::optional<FigureProduct> figure_root_locus(FigureContext& ctx) {
  FigureRunState& run = ctx.run;
  const FigureBase& base = ctx.base;
  // The complex outputs: the first object with "re", then later objects with "re" and "im".
  std::vector<std::string> names;
  for (const OutputItem& o : base.outputs) {
    // Four names at most, so each trace gets its own class from slot_class.
    if (names.size() == 4) break;
    if (!o.value.is_object() || o.value.find("re") == nullptr) continue;
    if (names.empty() || o.value.find("im") != nullptr) names.push_back(o.name);
  }
  std::vector<std::pair<std::string, ComplexValue>> roots;
  // The dereference holds because each name was taken from base.outputs. An unreadable value gives
  // no marker but keeps its slot in `names`.
  for (const std::string& n : names)
    if (const auto c = json_complex_value(*output_value(base.outputs, n))) roots.emplace_back(n, *c);
  if (roots.empty()) return std::nullopt;
  const bool circle = std::any_of(base.outputs.begin(), base.outputs.end(), [](const OutputItem& o) {
    return o.meaning.find("radius") != std::string::npos || o.name == "radius";
  });

  // Indexed like `names`, not like `roots`, which can be shorter.
  std::vector<std::vector<TracePoint>> traces(names.size());
  const SweepAxis* axis = ctx.axes.empty() ? nullptr : &ctx.axes[0];
  if (axis != nullptr) {
    const std::uint64_t r = runs_left(run);
    // Takes 30% of the remaining runs, but at least 9 when that many are left, then holds the
    // samples to 2..31: 400 left give 31, 100 give 30, 20 give 9.
    const std::uint64_t m =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(std::floor(0.3 * static_cast<double>(r))), std::min<std::uint64_t>(r, 9));
    const std::size_t n = m < 3 ? 2 : static_cast<std::size_t>(std::min<std::uint64_t>(m, 31));
    const std::vector<double> samples = sweep_values(*axis, n);
    for (std::size_t k : coarse_to_fine_order(samples.size())) {
      if (!run_gates_open(run)) break;
      const auto result = run_point(run, sweep_inputs(*base.inputs, *axis, samples[k]));
      // A failed sample adds no point, so the line joins its neighbours directly.
      if (!result) continue;
      const std::vector<OutputItem> items = figure_outputs(*run.pack, run.key, *result);
      for (std::size_t t = 0; t < names.size(); ++t)
        if (const Json* v = output_value(items, names[t]))
          if (const auto c = json_complex_value(*v)) traces[t].push_back(TracePoint{samples[k], c->re, c->im});
    }
    // svg_path_data connects points in the order given, so the traces must be back in sweep order.
    for (auto& t : traces) std::stable_sort(t.begin(), t.end(), [](const TracePoint& a, const TracePoint& b) { return a.at < b.at; });
  }

  // The window: every point, the origin and, with the circle, -1 and 1 on both axes.
  double r0 = 0, r1 = 0, i0 = 0, i1 = 0;
  // The bounds start at 0, which keeps the origin inside. With the running bound as first
  // argument, std::min and std::max keep it when the new value is NaN.
  const auto take = [&](double re, double im) {
    r0 = std::min(r0, re), r1 = std::max(r1, re), i0 = std::min(i0, im), i1 = std::max(i1, im);
  };
  for (const auto& t : traces)
    for (const TracePoint& p : t) take(p.re, p.im);
  for (const auto& [n, c] : roots) take(c.re, c.im);
  if (circle) take(-1, -1), take(1, 1);
  const double cx = (r0 + r1) / 2, cy = (i0 + i1) / 2;
  // Half the window height, leaving 8% of the larger span free at each end. Scaling the half width
  // by 408/234 gives both axes the same pixels per unit. With the circle and all roots inside it,
  // h is 1.16 and the window is about -2.02..2.02 by -1.16..1.16. The 1e-300 keeps h above zero
  // when all points lie at the origin.
  const double h = std::max({r1 - r0, i1 - i0, 1e-300}) * 0.58;
  double x0 = cx - h * 408 / 234, x1 = cx + h * 408 / 234, y0 = cy - h, y1 = cy + h;
  widen(x0, x1);
  widen(y0, y1);
  const PlotAxis xa = x_axis(x0, x1), ya = y_axis(y0, y1);

  std::string out;
  svg_axes(out, &xa, &ya, "Real part", "Imaginary part", "");
  // svg_document replaces CLIPID with an id made for this figure, so figures on one page do not
  // share a clip path.
  out += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath><g clip-path=\"url(#CLIPID)\">";
  if (circle)
    out += "<circle class=\"olp-c4\" stroke-dasharray=\"5 4\" cx=\"" + fixed1(axis_pixel(xa, 0.0)) + "\" cy=\"" +
           fixed1(axis_pixel(ya, 0.0)) + "\" r=\"" + fixed1(axis_pixel(xa, 1.0) - axis_pixel(xa, 0.0)) + "\"/>";
  for (std::size_t t = 0; t < traces.size(); ++t) {
    std::vector<PlotPoint> pts;
    pts.reserve(traces[t].size());
    for (const TracePoint& p : traces[t]) pts.push_back(PlotPoint{true, p.re, p.im});
    const std::string d = svg_path_data(pts, xa, ya);
    if (!d.empty()) out += "<path class=\"" + slot_class("olp-c", t) + "\" d=\"" + d + "\"/>";
  }
  out += "</g>";
  std::vector<std::string> items;
  // Each label sits 16 pixels lower relative to its marker than the one before, so the texts of
  // coinciding roots stay apart.
  for (std::size_t k = 0; k < roots.size(); ++k) {
    const auto& [name, c] = roots[k];
    const double x = axis_pixel(xa, c.re), y = axis_pixel(ya, c.im);
    std::string item = name + " = " + format_complex_short(c);
    out += "<circle class=\"olp-m\" cx=\"" + fixed1(x) + "\" cy=\"" + fixed1(y) + "\" r=\"6\"/><text class=\"olp-mt\" x=\"" +
           fixed1(x + 9) + "\" y=\"" + fixed1(y - 8 + 16 * static_cast<double>(k)) + "\">" + svg_escape_text(item) + "</text>";
    // Kept unescaped for the caption, which svg_document escapes itself.
    items.push_back(std::move(item));
  }
  std::string title = "The roots in the complex plane";
  std::string caption = "Your inputs give " + str_join(items, ", ") + ".";
  if (axis != nullptr) {
    title += " as " + swept_input_label(*axis) + " varies";
    const auto [lo, hi] = sweep_range(*axis);
    caption += " The lines trace each root as " + swept_input_label(*axis) + " runs from " + format_sig(lo, 4) + " to " +
               format_sig(hi, 4) + " (the other inputs as entered).";
  }
  if (circle) caption += " Dashed: the unit circle.";
  return FigureProduct{std::move(title), std::move(out), std::move(caption)};
}
