// The figures of words and genotypes: the answer for each genotype of each gene and over the first
// genes of two genotype inputs, the answer as a text grows (or over the prefixes of two texts), and
// how far each letter of a text moves in a text answer.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "figures/charts.h"
#include "figures/kinds.h"
#include "figures/textfig.h"
#include "figures/values.h"
#include "figures/xyplot.h"
#include "num.h"
#include "text.h"

namespace {

// The text of a call input declared as text.
std::optional<std::string> declared_text(const FigureBase& base, const NamedInput& in) {
  // Gives nothing for an input without a descriptor or with another declared type, even if its
  // value happens to be text.
  const InputDescriptor* d = descriptor_of(base, in.name);
  if (d == nullptr || d->type != "text") return std::nullopt;
  return fig::input_value_text(in.value);
}

// Decodes to whole characters so that later prefixes are cut between characters and never inside a
// UTF-8 sequence; utf8_of turns a prefix back into bytes.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) out.push_back(utf8_next(text, i));
  return out;
}

std::string utf8_of(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) append_utf8(out, c);
  return out;
}

bool ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// ---- Genotypes.

struct GenotypeInput {
  std::string name;
  std::string text;                // trimmed
  std::vector<std::string> pairs;  // two ASCII letters each
};

// Accepts pairs of one letter in either case, one to eight genes: "AaBb" becomes "Aa" and "Bb",
// while "AB" is refused because its letters differ.
std::optional<GenotypeInput> genotype_of(const FigureBase& base, const NamedInput& in) {
  const auto value = declared_text(base, in);
  if (!value) return std::nullopt;
  const std::string_view t = trim_unicode_white_space(*value);
  if (t.size() < 2 || t.size() > 16 || t.size() % 2 != 0) return std::nullopt;
  GenotypeInput g{in.name, std::string(t), {}};
  for (std::size_t i = 0; i < t.size(); i += 2) {
    if (!ascii_letter(static_cast<unsigned char>(t[i])) || !ascii_letter(static_cast<unsigned char>(t[i + 1])) ||
        ascii_lower(t[i]) != ascii_lower(t[i + 1]))
      return std::nullopt;
    g.pairs.emplace_back(t.substr(i, 2));
  }
  return g;
}

// Names the genes in order whatever the alleles, so "AaBB" and "aabb" both give "ab" and can be
// compared directly.
std::string genotype_gene_letters(const std::vector<std::string>& pairs) {
  std::string out;
  for (const std::string& p : pairs) out += ascii_lower(p[0]);
  return out;
}

// Both capitals, mixed, both small. A mixed pair keeps its entered spelling, so "aA" gives AA, aA,
// aa, and the callers' equality test still finds the entered genotype.
std::vector<std::string> gene_genotypes(const std::string& pair) {
  const char up = ascii_upper(pair[0]), low = ascii_lower(pair[0]);
  return {std::string{up, up}, pair[0] != pair[1] ? pair : std::string{up, low}, std::string{low, low}};
}

// Rebuilds the full genotype with pair g replaced: "AaBb" with g = 1 and "bb" gives "Aabb".
std::string genotype_with_gene(const std::vector<std::string>& pairs, std::size_t g, const std::string& t) {
  std::string out;
  for (std::size_t k = 0; k < pairs.size(); ++k) out += k == g ? t : pairs[k];
  return out;
}

// Each call asks for one run. An empty result means either that the run gave no outcome or that
// the chosen output is not a number there.
std::optional<double> series_value(FigureRunState& run, const std::vector<NamedInput>& inputs, const SeriesRef& sel) {
  const auto result = run_point(run, inputs);
  if (!result) return std::nullopt;
  return output_number(figure_outputs(*run.pack, run.key, *result), sel);
}

}  // namespace

// Needs at least two genotype inputs covering the same genes in the same order; otherwise the
// result is empty. It can give a bar chart for the last input and a grid for the first two, each
// only if enough runs remain.
std::vector<FigureProduct> figure_genotype(FigureContext& ctx) {
  FigureRunState& run = ctx.run;
  const FigureBase& base = ctx.base;
  std::vector<FigureProduct> out;
  if (base.series.empty()) return out;
  const SeriesRef& sel = base.series[0];
  std::vector<GenotypeInput> inputs;
  for (const NamedInput& in : *base.inputs)
    if (auto g = genotype_of(base, in)) inputs.push_back(std::move(*g));
  if (inputs.size() < 2) return out;
  const std::string genes = genotype_gene_letters(inputs[0].pairs);
  for (const GenotypeInput& g : inputs)
    if (genotype_gene_letters(g.pairs) != genes) return out;
  // The answer for the entered inputs is known already, so both figures reuse it and do not spend
  // a run on it.
  const std::optional<double> current = output_number(base.outputs, sel);
  const std::string label = series_label(base.outputs, sel), short_label = strip_paren_suffix(label);
  const std::string sentence = lower_first_word(short_label);
  // Stored indices start at 0 and displayed ones at 1.
  const std::string sel_text = sel.element ? sel.name + "[" + std::to_string(*sel.element + 1) + "]" : sel.name;
  const std::string current_text = current ? format_sig(*current, 4) : "";

  const GenotypeInput& L = inputs.back();
  // Each gene has three genotypes and one of them is the entered one, so two runs per gene are
  // enough: three genes need six.
  if (runs_left(run) >= 2 * L.pairs.size()) {
    std::vector<std::string> labels;
    BarSeries bars{"", {}};
    std::vector<std::size_t> highlighted;
    for (std::size_t g = 0; g < L.pairs.size(); ++g)
      for (const std::string& t : gene_genotypes(L.pairs[g])) {
        labels.push_back(t);
        if (t == L.pairs[g]) {
          // Taken before the push, so the size is the index of the bar about to be added. Each
          // gene highlights one bar, its entered genotype.
          highlighted.push_back(bars.values.size());
          bars.values.push_back(current);
        } else {
          bars.values.push_back(series_value(run, inputs_with_text(*base.inputs, L.name, genotype_with_gene(L.pairs, g, t)), sel));
        }
      }
    // Bars without a value do not count, and a chart with fewer than two real bars is not made.
    if (std::count_if(bars.values.begin(), bars.values.end(), [](const auto& v) { return v.has_value(); }) >= 2) {
      std::string body = figure_bar_chart(labels, {bars}, highlighted, "Genotype of one gene of " + L.name, label, base.answer_text);
      out.push_back(FigureProduct{text_shorten(capitalize_first(short_label), 50) + " for each genotype of each gene of " + L.name,
                                  std::move(body),
                                  "Each bar: " + sentence + " with one gene of " + L.name +
                                      " changed to the genotype under it, every other gene and input as you entered them. "
                                      "Highlighted: your " +
                                      L.name + " = " + L.text + ", which gives " + sel_text + " = " + current_text + "."});
    }
  }
  // Tested again because the bar chart may have used runs. The grid has nine cells, of which the
  // entered pair is known, which leaves eight.
  if (runs_left(run) >= 8) {
    const GenotypeInput& A = inputs[0];
    const GenotypeInput& B = inputs[1];
    const std::vector<std::string> rows = gene_genotypes(A.pairs[0]), columns = gene_genotypes(B.pairs[0]);
    // Cells start as NaN, so a combination without an answer stays marked as missing.
    std::vector<std::vector<double>> cells(3, std::vector<double>(3, NAN));
    std::size_t finite = 0;
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) {
        std::optional<double> v;
        if (rows[r] == A.pairs[0] && columns[c] == B.pairs[0]) {
          v = current;
        } else {
          // The second replacement is applied to the result of the first, so both genotypes change
          // in the same run.
          const auto first = inputs_with_text(*base.inputs, A.name, genotype_with_gene(A.pairs, 0, rows[r]));
          v = series_value(run, inputs_with_text(first, B.name, genotype_with_gene(B.pairs, 0, columns[c])), sel);
        }
        if (v) cells[r][c] = *v;
        // Tests the stored cell and not v, so an infinite answer is kept in the grid but does not
        // count towards the four it needs.
        if (std::isfinite(cells[r][c])) ++finite;
      }
    if (finite >= 4) {
      std::vector<std::string> row_labels, column_labels;
      for (const std::string& t : rows) row_labels.push_back(A.name + " " + t);
      for (const std::string& t : columns) column_labels.push_back(B.name + " " + t);
      std::string body = figure_signed_grid(cells, row_labels, column_labels, base.answer_text);
      out.push_back(FigureProduct{text_shorten(capitalize_first(short_label), 40) + " for every genotype of the first gene of " +
                                      A.name + " and " + B.name,
                                  std::move(body),
                                  "Each cell: " + sentence + " with the first gene of " + A.name + " (row) and of " + B.name +
                                      " (column) as labelled, every other gene and input as you entered them (your " + A.name + " = " +
                                      A.text + ", " + B.name + " = " + B.text + "; " + sel_text + " = " + current_text + ")."});
    }
  }
  return out;
}

// Collects name and text of the first few text inputs made only of letters and spaces, with 3 to
// 400 characters. The length is counted in characters, not bytes.
std::vector<std::pair<std::string, std::string>> text_inputs(const FigureBase& base, std::size_t most) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const NamedInput& in : *base.inputs) {
    if (out.size() >= most) break;
    const auto text = declared_text(base, in);
    if (!text) continue;
    const std::u32string cps = code_points(*text);
    if (cps.size() < 3 || cps.size() > 400) continue;
    const bool letters = std::all_of(cps.begin(), cps.end(), [](char32_t c) {
      // U+00AA is the first alphabetic character beyond ASCII, so lower codes are settled without
      // asking ICU.
      return ascii_letter(c) || c == U' ' || (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC));
    });
    if (letters) out.emplace_back(in.name, *text);
  }
  return out;
}

// Gives prefix lengths from 1 to n, both ends included. For n = 10 and k = 4 the step is 9 / 3,
// which gives 1, 4, 7 and 10.
std::vector<std::size_t> spaced_positions(std::size_t n, std::size_t k) {
  std::vector<std::size_t> out;
  if (k >= n) {
    for (std::size_t i = 1; i <= n; ++i) out.push_back(i);
  } else if (k <= 1) {
    // One position, or none allowed, still gives the full length, and the division by k - 1 is
    // avoided.
    out.push_back(n);
  } else {
    for (std::size_t i = 0; i < k; ++i) {
      const std::size_t p = i * (n - 1) / (k - 1) + 1;
      if (out.empty() || out.back() != p) out.push_back(p);
    }
  }
  return out;
}

std::vector<std::string> prefix_labels(const std::vector<std::size_t>& lengths, const std::u32string& text) {
  std::vector<std::string> out;
  // Prefixes of one text all begin alike, so the label keeps the end, where they differ.
  for (std::size_t l : lengths) out.push_back(shorten_keep_tail(utf8_of(std::u32string_view(text).substr(0, l)), 6));
  return out;
}

// With one text it plots the answer against prefix length; with two it fills a grid of prefix
// pairs. The numbers come from the first series of the base answer.
std::optional<FigureProduct> figure_text_prefixes(FigureContext& ctx) {
  FigureRunState& run = ctx.run;
  const FigureBase& base = ctx.base;
  const auto texts = text_inputs(base, 2);
  if (texts.empty() || base.series.empty()) return std::nullopt;
  const SeriesRef& sel = base.series[0];
  const std::string label = series_label(base.outputs, sel), stripped = strip_paren_suffix(label);
  const std::optional<double> mine = output_number(base.outputs, sel);
  if (texts.size() == 1) {
    const auto& [name, text] = texts[0];
    const std::u32string cps = code_points(text);
    const std::size_t n = cps.size();
    std::vector<PlotPoint> points;
    // At most 40 lengths, fewer if the budget is smaller. The last is the full text, whose answer
    // is already known and costs no run.
    for (std::size_t k : spaced_positions(n, static_cast<std::size_t>(std::min<std::uint64_t>(runs_left(run), 40)))) {
      const std::optional<double> v =
          k < n ? series_value(run, inputs_with_text(*base.inputs, name, utf8_of(std::u32string_view(cps).substr(0, k))), sel) : mine;
      if (v) points.push_back(PlotPoint{true, static_cast<double>(k), *v});
    }
    // The marker and caption need the full answer, and fewer than three points show no trend.
    if (points.size() < 3 || !mine) return std::nullopt;
    double lo = points[0].y, hi = points[0].y;
    for (const PlotPoint& p : points) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    // A curve that is constant up to rounding is not worth a figure.
    if (hi - lo <= 1e-12 * std::max(std::fabs(hi), std::fabs(lo))) return std::nullopt;
    XyPlot plot;
    plot.series.push_back(PlotSeries{"", std::move(points)});
    plot.x_low = 1;
    plot.x_high = static_cast<double>(n);
    plot.x_title = "Length of the prefix of " + name;
    plot.y_title = label;
    plot.marker = PlotMarker{static_cast<double>(n), *mine, "your full input"};
    plot.title = base.answer_text;
    plot.points_mode = true;
    return FigureProduct{text_shorten(stripped, 50) + " for growing prefixes of " + name, svg_xy_plot(plot),
                         capitalize_first(stripped) + " for the first 1, 2, ... letters of " + name +
                             "; the last point is your full input (" + series_ref_label(sel) + " = " + format_sig(*mine, 4) + ")."};
  }
  // The grid has k * k cells, so the side is the root of the remaining runs: 30 left gives 5 by 5,
  // or 24 runs plus the known cell. A side below 3 gives no figure.
  const std::uint64_t k = static_cast<std::uint64_t>(std::floor(std::sqrt(static_cast<double>(runs_left(run)))));
  if (k < 3) return std::nullopt;
  const auto& [P, first] = texts[0];
  const auto& [Q, second] = texts[1];
  const std::u32string F = code_points(first), G = code_points(second);
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(k, 10));
  // Both lists end at the full length, which puts the entered texts in the bottom-right cell, as
  // the caption says.
  const std::vector<std::size_t> rows = spaced_positions(F.size(), most), columns = spaced_positions(G.size(), most);
  std::vector<std::vector<double>> cells;
  std::size_t filled = 0;
  for (std::size_t i : rows) {
    // The reference is taken afresh for each row, because adding the next row may move the earlier
    // ones.
    std::vector<double>& row = cells.emplace_back();
    for (std::size_t j : columns) {
      std::optional<double> v = mine;
      // Only the cell with both full texts keeps the known answer; the others cut both texts and
      // run once.
      if (i != F.size() || j != G.size()) {
        const auto with_p = inputs_with_text(*base.inputs, P, utf8_of(std::u32string_view(F).substr(0, i)));
        v = series_value(run, inputs_with_text(with_p, Q, utf8_of(std::u32string_view(G).substr(0, j))), sel);
      }
      row.push_back(v.value_or(NAN));
      if (v) ++filled;
    }
  }
  if (filled < 4) return std::nullopt;
  return FigureProduct{text_shorten(stripped, 50) + " for the prefixes of " + P + " and " + Q,
                       figure_signed_grid(cells, prefix_labels(rows, F), prefix_labels(columns, G), base.answer_text),
                       "Each cell: " + lower_first_word(stripped) + " for the first letters of " + P +
                           " (row, its last letters shown) and of " + Q + " (column); the bottom-right cell is your full input."};
}

// Compares an input text with a text output letter by letter, using only the known answer and no
// runs. The first input and output with equal letter counts decide.
std::optional<FigureProduct> figure_letter_shift(FigureContext& ctx) {
  const FigureBase& base = ctx.base;
  // Drops spaces, punctuation and non-ASCII characters, so a difference in those alone does not
  // upset the pairing by position.
  const auto letters_of = [](std::string_view t) {
    std::string out;
    for (char c : t)
      if (ascii_letter(static_cast<unsigned char>(c))) out += c;
    return out;
  };
  for (const NamedInput& in : *base.inputs) {
    const auto text = declared_text(base, in);
    if (!text) continue;
    const std::string letters = letters_of(*text);
    if (letters.size() < 2 || letters.size() > 400) continue;
    for (const OutputItem& o : base.outputs) {
      if (!o.value.is_string()) continue;
      const std::string answer = letters_of(o.value.text());
      // Without equal counts the positions would not correspond, so the next output is tried.
      if (answer.size() != letters.size()) continue;
      std::vector<std::string> labels;
      BarSeries shifts{"", {}};
      for (std::size_t i = 0; i < letters.size() && i < 40; ++i) {
        labels.push_back(std::string{letters[i], answer[i]});
        // The remainder of a negative number is negative in C++, so 26 is added and the remainder
        // taken again: Y to B is -23, then 3. Case is ignored.
        shifts.values.push_back(static_cast<double>(((ascii_upper(answer[i]) - ascii_upper(letters[i])) % 26 + 26) % 26));
      }
      if (labels.size() < 2) break;
      return FigureProduct{"How far each letter of " + in.name + " moves",
                           figure_bar_chart(labels, {shifts}, {}, "Letter (in, out)", "Shift in the alphabet", base.answer_text),
                           "For each letter of " + in.name + " and the same position of " + o.name +
                               ": how many places along the alphabet (A to Z, wrapping round) it moved" +
                               (letters.size() > 40 ? " (first 40 letters)" : "") + "."};
    }
  }
  return std::nullopt;
}
