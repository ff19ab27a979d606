// The graph figure: the edges of an input (or of edge-list outputs) with their weights, the nodes
// on a circle or at a matrix input's coordinates, filled when the answer names them, ringed when
// another input names them, and one output value under each node.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "coerce/coerce.h"
#include "figures/kinds.h"
#include "figures/values.h"
#include "num.h"
#include "py/repr.h"
#include "text.h"

namespace {

bool contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The element's text: a string's text, or the decimal text of a whole-number JSON number.
std::optional<std::string> element_text(const Json& e) {
  if (e.is_string()) return e.text();
  if (e.is_number())
    if (const auto i = e.as_i64()) return int_to_text(*i);
  // Fractions, nested values and the like have no node text, which later keeps a list holding one
  // from counting as a list of node names.
  return std::nullopt;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is flushed too. Empty pieces are dropped, so
  // "a, b;c" gives a, b and c.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ',' && text[i] != ';' && text[i] != ' ') continue;
    const std::string_view piece = trim_unicode_white_space(text.substr(start, i - start));
    if (!piece.empty()) out.emplace_back(piece);
    start = i + 1;
  }
  return out;
}

// Reads a node name as a zero-based matrix row, allowing one leading plus sign. The bound is
// tested after each digit, so a long digit string is refused before the number can overflow: with
// 10 rows, "12" fails at its second digit.
std::optional<std::size_t> row_number(std::string_view s, std::size_t rows) {
  std::size_t i = s.size() > 0 && s[0] == '+' ? 1 : 0;
  if (i >= s.size()) return std::nullopt;
  std::size_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<std::size_t>(s[i] - '0');
    if (v >= rows) return std::nullopt;
  }
  return v;
}

void widen_side(double& low, double& high) {
  // Written as a negated comparison so that NaN is caught as well. A side with both ends at 50
  // becomes 45 to 55, and one at 0 becomes -1 to 1, which keeps the later division by the width
  // from being by zero.
  if (!(high > low) || !std::isfinite(high - low)) {
    const double d = low == 0 ? 1 : 0.1 * std::fabs(low);
    low = low - d, high = high + d;
  }
}

}  // namespace

// Works in stages: find the edges, derive the node list, look for coordinates, match outputs and
// inputs against the node names, then place and draw. Returns nothing when there are no edges or
// too many edges or nodes to draw.
std::optional<FigureProduct> graph_figure(FigureContext& ctx) {
  const FigureBase& base = ctx.base;
  std::vector<Edge> edges;
  std::string graph;
  bool from_input = false;
  for (const NamedInput& in : *base.inputs) {
    const InputDescriptor* d = descriptor_of(base, in.name);
    if (d == nullptr || d->type != "edges" || d->rules == nullptr) continue;
    const CoerceResult r = coerce_input(*d->rules, in.value);
    // Points into r, so the edges are copied out before r goes out of scope at the end of this
    // pass.
    const auto* e = r.arg ? std::get_if<std::vector<Edge>>(&*r.arg) : nullptr;
    if (e == nullptr) continue;
    if (!e->empty()) edges = *e, graph = in.name, from_input = true;
    // The first input that converts to edges ends the search even if it has none; the outputs are
    // tried in that case.
    break;
  }
  if (edges.empty()) {
    for (const OutputItem& o : base.outputs) {
      if (o.name.find("edge") == std::string::npos || !o.value.is_array()) continue;
      for (const Json& e : o.value.items()) {
        // One malformed entry gives up the whole figure rather than drawing part of a graph.
        if (!e.is_array() || e.items().size() < 2) return std::nullopt;
        const auto end = [](const Json& j) { return j.is_string() ? j.text() : json_to_text(j); };
        edges.push_back(Edge{end(e.items()[0]), end(e.items()[1]), std::nullopt});
      }
      // Edges from several matching outputs are drawn together, under the name of the last one.
      graph = o.name;
    }
  }
  if (edges.empty() || edges.size() > 60) return std::nullopt;
  std::vector<std::string> nodes;
  for (const Edge& e : edges)
    for (const std::string* n : {&e.from, &e.to})
      if (!contains(nodes, *n)) nodes.push_back(*n);
  const std::size_t N = nodes.size(), E = edges.size();
  if (N > 32) return std::nullopt;

  std::optional<std::vector<std::pair<double, double>>> coords;
  for (const NamedInput& in : *base.inputs) {
    const InputDescriptor* d = descriptor_of(base, in.name);
    if (d == nullptr || d->type != "matrix" || d->rules == nullptr) continue;
    const CoerceResult r = coerce_input(*d->rules, in.value);
    const ProcMatrix* m = r.arg ? proc_arg_matrix_of(*r.arg) : nullptr;
    // Only a matrix with two columns can serve as x and y positions.
    if (m == nullptr || m->rows() == 0 || m->row(0).size() != 2) continue;
    std::vector<std::pair<double, double>> pts;
    for (const std::string& n : nodes) {
      const auto row = row_number(n, m->rows());
      // Leaving early keeps the point list shorter than the node list, so the matrix is refused
      // below unless each node name is one of its row numbers. If several matrices fit, the last
      // one is used.
      if (!row) break;
      pts.emplace_back(m->row(*row)[0], m->row(*row)[1]);
    }
    if (pts.size() == N) coords = std::move(pts);
  }

  std::vector<std::string> filled, ringed, values;
  std::string values_of;
  for (const OutputItem& o : base.outputs) {
    const Json& v = o.value;
    if (v.is_array() && !v.items().empty() && v.items().size() <= 64) {
      std::vector<std::optional<std::string>> texts;
      for (const Json& e : v.items()) texts.push_back(element_text(e));
      const bool all_named = std::all_of(texts.begin(), texts.end(), [&](const auto& t) { return t && contains(nodes, *t); });
      const auto numbers = json_finite_numbers(v.items());
      // A list of N numbers becomes the text under the nodes, unless its elements all name nodes,
      // and only the first such list counts. With nodes 0 to 3, [0.5, 1, 2.5, 3] is written under
      // them, while [0, 2] goes to the next branch and fills two nodes.
      if (v.items().size() == N && numbers && values.empty() && !all_named) {
        values_of = o.name;
        for (double x : *numbers) values.push_back(format_sig(x, 3));
      } else if (all_named && v.items().size() < N) {
        for (const auto& t : texts)
          if (!contains(filled, *t)) filled.push_back(*t);
      }
    } else if (const auto t = element_text(v); t && contains(nodes, *t)) {
      // A lone value such as 2 can equal a node name by chance, so the output name must also
      // contain one of these words.
      for (const char* word : {"best", "most", "node", "nearest", "farthest"})
        if (o.name.find(word) != std::string::npos) {
          filled.push_back(*t);
          break;
        }
    }
  }
  for (const NamedInput& in : *base.inputs) {
    const InputDescriptor* d = descriptor_of(base, in.name);
    if (in.name == graph || d == nullptr) continue;
    const std::string text = fig::input_value_text(in.value).value_or("");
    std::vector<std::string> pieces;
    if (d->type == "text" || d->type == "integer" || d->type == "vector") {
      pieces = split_words(text);
    } else if (d->type == "number") {
      const std::string_view t = trim_unicode_white_space(text);
      if (!t.empty()) pieces.emplace_back(t);
    }
    // An input with as many pieces as there are nodes, or more, marks nothing, and below a single
    // piece that is not a node rejects the whole input.
    if (pieces.empty() || pieces.size() >= N) continue;
    if (!std::all_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return contains(nodes, p); })) continue;
    for (const std::string& p : pieces)
      if (!contains(ringed, p)) ringed.push_back(p);
  }

  std::vector<std::pair<double, double>> pos;
  if (coords) {
    double x0 = coords->front().first, x1 = x0, y0 = coords->front().second, y1 = y0;
    for (const auto& [x, y] : *coords) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    // The floor keeps the extent above zero when all points coincide; widen_side then handles
    // sides too narrow to tell apart.
    const double s = std::max(std::max(x1 - x0, y1 - y0), 1e-300);
    // Half the height is 0.58 of the extent, a margin of 8% at each end. The half width is scaled
    // by 408 / 234, the shape of the plot, so one unit has the same length both ways: an extent of
    // 10 gives about 20.17 per unit in x and in y.
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, e = 0.58 * s, hw = e * 408 / 234;
    double lx = cx - hw, hx = cx + hw, ly = cy - e, hy = cy + e;
    widen_side(lx, hx);
    widen_side(ly, hy);
    // Subtracts in y because SVG counts downward while the coordinates count upward.
    for (const auto& [x, y] : *coords) pos.emplace_back(96 + 408 * (x - lx) / (hx - lx), 278 - 234 * (y - ly) / (hy - ly));
  } else {
    for (std::size_t i = 0; i < N; ++i) {
      // Starts at the top and runs clockwise on screen: with 4 nodes the first lands at (300, 56)
      // and the second at (436.25, 165). The radii differ, so the ring is wider than it is tall.
      const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(N) - std::numbers::pi / 2;
      pos.emplace_back(300 + 136.25 * std::cos(a), 165 + 109 * std::sin(a));
    }
  }
  // Relies on the name being in the node list, which holds for both ends of each edge because the
  // list was built from them.
  const auto at = [&](const std::string& n) { return pos[static_cast<std::size_t>(std::find(nodes.begin(), nodes.end(), n) - nodes.begin())]; };
  const double r = N <= 16 ? 13 : 9;

  std::string out;
  svg_plot_title(out, base.answer_text);
  bool weights = false;
  // Edges come before nodes because SVG paints in document order and the discs have to cover the
  // line ends.
  for (const Edge& e : edges) {
    const auto [px, py] = at(e.from);
    const auto [qx, qy] = at(e.to);
    out += "<line class=\"olp-k\" x1=\"" + fixed1(px) + "\" y1=\"" + fixed1(py) + "\" x2=\"" + fixed1(qx) + "\" y2=\"" + fixed1(qy) +
           "\"/>";
    // Weights are written for at most 30 edges. The flag is set only when one is really drawn, so
    // the caption mentions weights only then; edges taken from outputs carry none.
    if (E < 31 && e.weight) {
      weights = true;
      out += "<text class=\"olp-vt\" x=\"" + fixed1((px + qx) / 2 + 4) + "\" y=\"" + fixed1((py + qy) / 2 - 4) +
             "\" text-anchor=\"middle\">" + svg_escape_text(format_sig(*e.weight, 4)) + "</text>";
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    const auto [px, py] = pos[i];
    // The ring is 5 wider than the disc, so a node can be both filled and ringed and show both.
    if (contains(ringed, nodes[i]))
      out += "<circle class=\"olp-k\" cx=\"" + fixed1(px) + "\" cy=\"" + fixed1(py) + "\" r=\"" + fixed1(r + 5) + "\"/>";
    out += "<circle class=\"" + std::string(contains(filled, nodes[i]) ? "olp-d" : "olp-d4") + "\" cx=\"" + fixed1(px) + "\" cy=\"" +
           fixed1(py) + "\" r=\"" + shortest_number(r) + "\"/><text class=\"olp-bt\" x=\"" + fixed1(px) + "\" y=\"" + fixed1(py + 4.5) +
           "\" text-anchor=\"middle\">" + svg_escape_text(text_shorten(nodes[i], 4)) + "</text>";
    // A non-empty value list has exactly N entries, as it was accepted only at that length, so the
    // index is in range.
    if (!values.empty())
      out += "<text class=\"olp-vt\" x=\"" + fixed1(px) + "\" y=\"" + fixed1(py + r + 15) + "\" text-anchor=\"middle\">" +
             svg_escape_text(values[i]) + "</text>";
  }
  std::string title = from_input ? "The network of " + graph + " (" + std::to_string(N) + " nodes, " + std::to_string(E) + " edges)"
                                 : "The computed " + graph + " as a graph";
  std::string caption = "The " + std::to_string(E) + " edges as given" + (weights ? " (weights written on them)" : "") + ", drawn " +
                        (coords ? "at the given coordinates" : "with the nodes on a circle") + ".";
  // Each sentence is added only if its mark was collected, so the caption explains no fill, ring
  // or value that the drawing lacks.
  if (!filled.empty()) caption += " Filled: nodes named by the answer (" + str_join(filled, ", ") + ").";
  if (!ringed.empty()) caption += " Ringed: nodes named in the inputs (" + str_join(ringed, ", ") + ").";
  if (!values.empty()) caption += " Under each node: its " + values_of + ".";
  return FigureProduct{std::move(title), std::move(out), std::move(caption)};
}
