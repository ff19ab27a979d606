// The vector and point figure: a two-column matrix input drawn as points (coloured by a list of
// labels, with further pairs as squares and stars and the line w.x + b = 0), or else the two-entry
// vectors of the inputs and answers drawn as arrows from the origin, both at equal scale.
#include "figures/plane.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "coerce/coerce.h"
#include "figures/kinds.h"
#include "figures/values.h"
#include "num.h"
#include "text.h"

namespace {

using Matrix = std::vector<std::vector<double>>;
using Points = std::vector<std::pair<double, double>>;

// An input as the coercion reads it by its declared rules.
struct ReadInput {
  // Index in base.inputs, which can differ from the index in the read list because unreadable
  // inputs are skipped. point_form compares it to keep the main point set from being drawn again
  // as squares.
  std::size_t position;
  const NamedInput* input;
  ProcArg value;
};

// Reads two entries of each row unchecked, so callers first make sure the matrix has two columns.
Points pairs_of(const Matrix& m) {
  Points out;
  out.reserve(m.size());
  for (const auto& row : m) out.emplace_back(row[0], row[1]);
  return out;
}
Points pairs_of(const ProcMatrix& m) {
  Points out;
  out.reserve(m.rows());
  for (std::size_t i = 0; i < m.rows(); ++i) out.emplace_back(m.row(i)[0], m.row(i)[1]);
  return out;
}

const ProcMatrix* as_matrix(const ProcArg& a) { return proc_arg_matrix_of(a); }
const std::vector<double>* as_vector(const ProcArg& a) { return std::get_if<std::vector<double>>(&a); }

// Skips NaN entries; both results stay NaN when no number is found, which equal_scale_window tests
// for.
void nan_extremes(const std::vector<double>& v, double& lo, double& hi) {
  lo = hi = NAN;
  for (double x : v) {
    if (std::isnan(x)) continue;
    if (std::isnan(lo) || x < lo) lo = x;
    if (std::isnan(hi) || x > hi) hi = x;
  }
}

// The negated comparison catches equal ends as well as reversed ones: 5 and 5 become 4.5 and 5.5,
// and 0 and 0 become -1 and 1.
void widen(double& low, double& high) {
  if (!(low < high) || !std::isfinite(high - low)) {
    const double e = low == 0 ? 1 : 0.1 * std::fabs(low);
    low = low - e, high = high + e;
  }
}

std::string pt(double x, double y) { return fixed1(x) + "," + fixed1(y); }

// Collects everything to draw before fixing the window, since the axes must cover the points,
// squares and stars together. The marks are then written in the order line, points, squares,
// stars, and later ones cover earlier ones.
std::optional<FigureProduct> point_form(const FigureBase& base, const std::vector<ReadInput>& read, const Points& points,
                                        const ReadInput& set, const std::vector<PlaneVector>& vectors) {
  const std::size_t n = points.size();
  // Colouring: a list output of one label per point, else a vector input of one entry per point.
  std::string colour_name;
  // Outputs are searched before inputs, so a computed labelling wins over an entered vector of the
  // same length. Numbers become text of four significant figures, and those that agree to that
  // precision share a colour.
  std::optional<std::vector<std::string>> labels;
  for (const OutputItem& o : base.outputs) {
    if (!o.value.is_array() || o.value.items().size() != n) continue;
    const auto& items = o.value.items();
    if (!std::all_of(items.begin(), items.end(), [](const Json& e) { return e.is_number() || e.is_string(); })) continue;
    labels.emplace();
    for (const Json& e : items) labels->push_back(e.is_string() ? e.text() : format_sig(json_finite_number(e).value_or(0.0), 4));
    colour_name = o.name;
    break;
  }
  if (!labels)
    for (const ReadInput& r : read)
      if (const auto* v = as_vector(r.value); v && v->size() == n) {
        labels = format_sig4_list(*v);
        colour_name = r.input->name;
        break;
      }
  std::vector<std::pair<std::string, Points>> squares;
  for (const OutputItem& o : base.outputs)
    if (const auto rows = json_number_rows(o.value); rows && (*rows)[0].size() == 2) squares.emplace_back(o.name, pairs_of(*rows));
  // Every other two-column matrix input of 1 to 20 rows also becomes squares. The row count is
  // tested before row(0) is read.
  for (const ReadInput& r : read)
    if (const ProcMatrix* m = as_matrix(r.value);
        m && r.position != set.position && m->rows() != 0 && m->rows() <= 20 && m->row(0).size() == 2)
      squares.emplace_back(r.input->name, pairs_of(*m));
  // The line w.x + b = 0.
  std::optional<std::array<double, 3>> line;
  // The line needs both a two-entry input vector named w and an input named b whose text splits
  // into a number; otherwise it is left out.
  const auto w = std::find_if(vectors.begin(), vectors.end(), [](const PlaneVector& v) { return v.symbol == "w"; });
  if (w != vectors.end())
    for (const NamedInput& in : *base.inputs)
      if (in.name == "b") {
        if (const auto t = fig::input_value_text(in.value))
          if (const auto nu = split_number_unit(*t)) line = std::array<double, 3>{w->x, w->y, nu->first};
        break;
      }
  // w is the normal of the line, not a position, so it gets no star and does not stretch the
  // window.
  std::vector<const PlaneVector*> stars;
  for (const PlaneVector& v : vectors)
    if (v.symbol != "w") stars.push_back(&v);

  std::vector<double> xs, ys;
  for (const auto& [x, y] : points) xs.push_back(x), ys.push_back(y);
  for (const auto& g : squares)
    for (const auto& [x, y] : g.second) xs.push_back(x), ys.push_back(y);
  for (const PlaneVector* s : stars) xs.push_back(s->x), ys.push_back(s->y);
  const auto [xa, ya] = equal_scale_window(xs, ys);

  std::string out;
  svg_axes(out, &xa, &ya, "First column", "Second column", base.answer_text);
  // The clip rectangle has the same 408 by 234 size that equal_scale_window uses. The line is
  // computed to the window's left and right edges, where its height can lie far outside the plot.
  out += "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath><g clip-path=\"url(#CLIPID)\">";
  if (line) {
    const auto [w0, w1, b] = *line;
    std::optional<std::array<double, 4>> seg;
    // Solves for y at both side edges: with w = (1, 2) and b = -4, x = 0 gives 2 and x = 4 gives
    // 0. When w1 is practically zero the line is vertical at x = -b / w0, and dividing by w1 would
    // fail.
    if (std::fabs(w1) > 1e-300) {
      seg = std::array<double, 4>{xa.low, -(w0 * xa.low + b) / w1, xa.high, -(w0 * xa.high + b) / w1};
    } else if (std::fabs(w0) > 1e-300) {
      seg = std::array<double, 4>{-b / w0, ya.low, -b / w0, ya.high};
    }
    if (seg)
      out += "<line class=\"olp-c4\" stroke-dasharray=\"6 4\" x1=\"" + fixed1(axis_pixel(xa, (*seg)[0])) + "\" y1=\"" +
             fixed1(axis_pixel(ya, (*seg)[1])) + "\" x2=\"" + fixed1(axis_pixel(xa, (*seg)[2])) + "\" y2=\"" +
             fixed1(axis_pixel(ya, (*seg)[3])) + "\"/>";
  }
  // Labels take colour slots in order of first appearance: B, A, B puts B in slot 0 and A in slot
  // 1. The legend walks the same list, so its colours agree with the points.
  std::vector<std::string> distinct;
  if (labels)
    for (const std::string& t : *labels)
      if (std::find(distinct.begin(), distinct.end(), t) == distinct.end()) distinct.push_back(t);
  for (std::size_t i = 0; i < n; ++i) {
    std::string cls = "olp-d";
    if (labels)
      cls = slot_class("olp-d", static_cast<std::size_t>(std::find(distinct.begin(), distinct.end(), (*labels)[i]) - distinct.begin()));
    out += "<circle class=\"" + cls + "\" cx=\"" + fixed1(axis_pixel(xa, points[i].first)) + "\" cy=\"" +
           fixed1(axis_pixel(ya, points[i].second)) + "\" r=\"5\"/>";
  }
  for (const auto& g : squares)
    for (std::size_t k = 0; k < g.second.size() && k < 40; ++k) {
      const double px = axis_pixel(xa, g.second[k].first), py = axis_pixel(ya, g.second[k].second);
      out += "<rect class=\"olp-k\" x=\"" + fixed1(px - 6) + "\" y=\"" + fixed1(py - 6) + "\" width=\"12\" height=\"12\"/>";
    }
  for (const PlaneVector* s : stars) {
    const double px = axis_pixel(xa, s->x), py = axis_pixel(ya, s->y);
    // One stroke through five corners, joining every second one, makes the star.
    out += "<path class=\"olp-m\" d=\"M" + pt(px, py - 9) + " L" + pt(px + 8, py + 6) + " L" + pt(px - 8, py - 3) + " L" +
           pt(px + 8, py - 3) + " L" + pt(px - 8, py + 6) + " Z\"/>";
  }
  out += "</g>";
  if (labels && !distinct.empty() && distinct.size() <= 4) {
    std::vector<LegendEntry> legend;
    for (std::size_t k = 0; k < distinct.size(); ++k) legend.push_back({colour_name + " " + distinct[k], slot_class("olp-d", k)});
    svg_series_legend(out, legend);
  }
  const std::string& name = set.input->name;
  std::string caption = "The " + std::to_string(n) + " rows of " + name + " as points (first column across, second up)";
  if (labels) caption += ", coloured by " + colour_name;
  caption += ".";
  for (const auto& g : squares) caption += " Squares: " + g.first + " (" + std::to_string(g.second.size()) + " points).";
  for (const PlaneVector* s : stars) caption += " Star: " + s->symbol + " = (" + format_sig(s->x, 4) + ", " + format_sig(s->y, 4) + ").";
  if (line) caption += " Line: where w.x + b = 0.";
  return FigureProduct{"The points of " + name + " in the plane", std::move(out), std::move(caption)};
}

// Takes the input vectors by value because it appends the two-entry answers and then filters the
// list. Needs at least two nonzero vectors, one of them an answer.
std::optional<FigureProduct> vector_form(const FigureBase& base, std::vector<PlaneVector> vectors) {
  for (const OutputItem& o : base.outputs) {
    if (!o.value.is_array() || o.value.items().empty() || o.value.items().size() > 400) continue;
    if (const auto xs = json_finite_numbers(o.value.items()); xs && xs->size() == 2)
      vectors.push_back(PlaneVector{o.name, (*xs)[0], (*xs)[1], true});
  }
  // The first answer's unit decides what may share the axes; vectors in another unit are dropped,
  // since their lengths could not be compared on one scale.
  const auto first = std::find_if(vectors.begin(), vectors.end(), [](const PlaneVector& v) { return v.answer; });
  if (first != vectors.end()) {
    std::string unit;
    for (const OutputItem& o : base.outputs)
      if (o.name == first->symbol) {
        unit = o.unit;
        break;
      }
    std::erase_if(vectors, [&](const PlaneVector& v) { return !spec_field_equals(base, unit, v); });
  }
  // Zero vectors have no direction to draw, so their names are saved for the caption before they
  // are erased.
  std::vector<std::string> zeros;
  for (const PlaneVector& v : vectors)
    if (v.x == 0 && v.y == 0) zeros.push_back(v.symbol);
  std::erase_if(vectors, [](const PlaneVector& v) { return v.x == 0 && v.y == 0; });
  if (vectors.size() < 2 || std::none_of(vectors.begin(), vectors.end(), [](const PlaneVector& v) { return v.answer; }))
    return std::nullopt;
  if (vectors.size() > 5) vectors.resize(5);
  std::vector<double> xs{}, ys{};
  for (const PlaneVector& v : vectors) xs.push_back(v.x), ys.push_back(v.y);
  // The origin joins the window because every arrow starts there.
  xs.push_back(0.0), ys.push_back(0.0);
  const auto [xa, ya] = equal_scale_window(xs, ys);
  std::string out;
  svg_axes(out, &xa, &ya, "First entry", "Second entry", base.answer_text);
  const std::string origin_x = fixed1(axis_pixel(xa, 0.0)), origin_y = fixed1(axis_pixel(ya, 0.0));
  std::vector<std::string> items;
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    const PlaneVector& v = vectors[i];
    static const char* const lines[] = {"olp-c", "olp-c2", "olp-c3"};
    static const char* const dots[] = {"olp-d", "olp-d2", "olp-d3"};
    const std::string tx = fixed1(axis_pixel(xa, v.x)), ty = fixed1(axis_pixel(ya, v.y));
    const std::string xy = format_sig(v.x, 4) + ", " + format_sig(v.y, 4);
    out += std::string("<line class=\"") + (v.answer ? lines[i % 3] : "olp-c4") + "\" x1=\"" + origin_x + "\" y1=\"" + origin_y +
           "\" x2=\"" + tx + "\" y2=\"" + ty + "\"/><circle class=\"" + (v.answer ? dots[i % 3] : "olp-d4") + "\" cx=\"" + tx +
           "\" cy=\"" + ty + "\" r=\"4.5\"/><text class=\"olp-bt\" x=\"" + fixed1(axis_pixel(xa, v.x) + 7) + "\" y=\"" +
           fixed1(axis_pixel(ya, v.y) - 7) + "\">" + svg_escape_text(v.symbol + " (" + xy + ")") + "</text>";
    items.push_back(v.symbol + " = (" + xy + ")");
  }
  std::string caption = "Each vector drawn from the origin: " + str_join(items, ", ") + " (answers drawn bold).";
  if (!zeros.empty()) caption += " Zero (not drawn): " + str_join(zeros, ", ") + ".";
  return FigureProduct{"The vectors in the plane", std::move(out), std::move(caption)};
}

}  // namespace

std::vector<std::string> format_sig4_list(const std::vector<double>& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(format_sig(v, 4));
  return out;
}

// Looks the unit up by name, among the outputs for an answer and in the input's descriptor
// otherwise. A name that is not found counts as having no unit.
bool spec_field_equals(const FigureBase& base, std::string_view unit, const PlaneVector& v) {
  std::string_view found;
  if (v.answer) {
    for (const OutputItem& o : base.outputs)
      if (o.name == v.symbol) {
        found = o.unit;
        break;
      }
  } else if (const InputDescriptor* d = descriptor_of(base, v.symbol)) {
    found = d->unit;
  }
  return found == unit;
}

// Gives both axes the same number of units per pixel on a plot 408 wide and 234 high. The half
// height is 0.58 of the larger spread: x from 0 to 4 and y from 0 to 2 give h = 2.32, so y runs
// from -1.32 to 3.32 and x from about -2.05 to 6.05.
std::pair<PlotAxis, PlotAxis> equal_scale_window(const std::vector<double>& xs, const std::vector<double>& ys) {
  double xmin, xmax, ymin, ymax;
  nan_extremes(xs, xmin, xmax);
  nan_extremes(ys, ymin, ymax);
  const double cx = (xmax + xmin) / 2, cy = (ymax + ymin) / 2;
  double s = ymax - ymin;
  if (std::isnan(s) || xmax - xmin > s) s = xmax - xmin;
  // With every point at (5, 3) the spread is 0 and the floor is too small to move the centre, so
  // widen supplies the ranges 4.5 to 5.5 and 2.7 to 3.3.
  const double h = 0.58 * std::max(s, 1e-300);
  double x0 = cx - 408 * h / 234, x1 = cx + 408 * h / 234, y0 = cy - h, y1 = cy + h;
  widen(x0, x1);
  widen(y0, y1);
  return {x_axis(x0, x1), y_axis(y0, y1)};
}

// Reads the inputs once, noting the first two-column matrix of 3 to 400 rows and every two-entry
// vector. A matrix found leads to point_form, otherwise the vectors go to vector_form. An input of
// type edges rules out both.
std::optional<FigureProduct> figure_plane_vectors(FigureContext& ctx) {
  const FigureBase& base = ctx.base;
  std::vector<ReadInput> read;
  std::optional<std::size_t> set;
  std::vector<PlaneVector> vectors;
  for (std::size_t i = 0; i < base.inputs->size(); ++i) {
    const NamedInput& in = (*base.inputs)[i];
    const InputDescriptor* d = descriptor_of(base, in.name);
    if (d == nullptr || d->rules == nullptr) continue;
    CoerceResult r = coerce_input(*d->rules, in.value);
    if (!r.arg) continue;
    // Stored as an index because read may reallocate as it grows; it names the entry pushed at the
    // end of this pass. The pointers m and v look into r.arg, so they must be used before it is
    // moved.
    if (const ProcMatrix* m = as_matrix(*r.arg); m && !set && m->rows() >= 3 && m->rows() <= 400 && m->row(0).size() == 2)
      set = read.size();
    if (const auto* v = as_vector(*r.arg); v && v->size() == 2) vectors.push_back(PlaneVector{in.name, (*v)[0], (*v)[1], false});
    read.push_back(ReadInput{i, &in, std::move(*r.arg)});
  }
  for (const NamedInput& in : *base.inputs)
    if (const InputDescriptor* d = descriptor_of(base, in.name); d && d->type == "edges") return std::nullopt;
  if (set) return point_form(base, read, pairs_of(*as_matrix(read[*set].value)), read[*set], vectors);
  return vector_form(base, std::move(vectors));
}
