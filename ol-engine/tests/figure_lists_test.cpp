// The plot of computed lists and the matrix-cells figure of given outputs, compared byte for byte
// with the transcription's texts (fixtures/figures/gen_lists.py).
#include <gtest/gtest.h>

#include <cmath>

#include "figure_fixture.h"
#include "figures/entry.h"
#include "figures/kinds.h"
#include "figures/plane.h"

namespace {

// A product equal to the expected [title, body, caption], or none when null is expected.
void expect_product(const std::optional<FigureProduct>& p, const Json& want) {
  if (want.is_null()) {
    EXPECT_FALSE(p) << p->title;
    return;
  }
  ASSERT_TRUE(p);
  EXPECT_EQ(p->title, want.items()[0].text());
  EXPECT_EQ(p->body, want.items()[1].text());
  EXPECT_EQ(p->caption, want.items()[2].text());
}

void check_rows(const char* kind, std::optional<FigureProduct> (*figure)(FigureContext&), std::size_t least) {
  const Json rows = figfix::read_json("fixtures/figures/lists.json");
  std::size_t n = 0;
  for (const Json& row : rows.items()) {
    if (row.items()[0].text() != kind) continue;
    ++n;
    SCOPED_TRACE(json_to_text(row.items()[1]));
    FigureBase base;
    for (const Json& o : row.items()[1].items())
      base.outputs.push_back(OutputItem{o.items()[0].text(), o.items()[1].text(), o.items()[2].text(), o.items()[3]});
    base.answer_text = row.items()[2].text();
    FigureRunState run;
    const std::vector<SweepAxis> axes;
    FigureContext ctx{run, base, axes};
    const std::optional<FigureProduct> p = figure(ctx);
    expect_product(p, row.items()[3]);
  }
  EXPECT_GE(n, least);
}

TEST(FigureLists, AgainstAndEntryByEntryFromTranscription) { check_rows("line", figure_line_plot, 8); }

TEST(FigureLists, AListOfOneNumberIsNoList) {
  FigureBase base;
  base.outputs.push_back(OutputItem{"x", "", "", Json::array({Json::number("5")})});
  FigureRunState run;
  const std::vector<SweepAxis> axes;
  FigureContext ctx{run, base, axes};
  EXPECT_FALSE(figure_line_plot(ctx));
}

// The rows of `kind` whose calls go to the fixture capability `key`: its declared inputs, the
// row's inputs and outputs.
std::size_t check_call_rows(const char* kind, const char* key, std::optional<FigureProduct> (*figure)(FigureContext&)) {
  const Pack pack = figfix::load_fixture_pack();
  const std::vector<InputDescriptor> descriptors = input_descriptors(pack, key);
  EXPECT_FALSE(descriptors.empty());
  const Json rows = figfix::read_json("fixtures/figures/lists.json");
  std::size_t n = 0;
  for (const Json& row : rows.items()) {
    if (row.items()[0].text() != kind) continue;
    ++n;
    SCOPED_TRACE(json_to_text(row.items()[4]) + " " + json_to_text(row.items()[1]));
    FigureBase base;
    for (const Json& o : row.items()[1].items())
      base.outputs.push_back(OutputItem{o.items()[0].text(), o.items()[1].text(), o.items()[2].text(), o.items()[3]});
    base.answer_text = row.items()[2].text();
    base.descriptors = descriptors;
    std::vector<NamedInput> inputs;
    for (const JsonMember& m : row.items()[4].members()) inputs.push_back(NamedInput{m.first, json_to_input(m.second)});
    base.inputs = &inputs;
    FigureRunState run;
    const std::vector<SweepAxis> axes;
    FigureContext ctx{run, base, axes};
    const std::optional<FigureProduct> p = figure(ctx);
    expect_product(p, row.items()[3]);
  }
  return n;
}

// Graphs of an edges input or of edge-list outputs, over the fixture pack's declared inputs.
TEST(FigureGraph, NetworksFromTranscription) { EXPECT_GE(check_call_rows("graph", "fig_graph", graph_figure), 9u); }

// Points of a two-column matrix (colours, squares, stars, the line) and vectors from the origin.
TEST(FigurePlane, PointsAndVectorsFromTranscription) {
  EXPECT_GE(check_call_rows("plane", "fig_plane", figure_plane_vectors), 17u);
}

TEST(FigurePlane, UnitOfAVector) {
  FigureBase base;
  base.outputs.push_back(OutputItem{"r", "m", "", Json::null()});
  base.descriptors.resize(2);
  base.descriptors[0].symbol = "u", base.descriptors[0].unit = "m";
  base.descriptors[1].symbol = "r", base.descriptors[1].unit = "kW";
  EXPECT_TRUE(spec_field_equals(base, "m", PlaneVector{"r", 1, 1, true}));    // the output's unit
  EXPECT_FALSE(spec_field_equals(base, "kW", PlaneVector{"r", 1, 1, true}));  // not the input's
  EXPECT_TRUE(spec_field_equals(base, "m", PlaneVector{"u", 1, 1, false}));
  EXPECT_TRUE(spec_field_equals(base, "", PlaneVector{"zz", 1, 1, false}));  // not found: empty
  EXPECT_FALSE(spec_field_equals(base, "m", PlaneVector{"zz", 1, 1, true}));
  EXPECT_EQ(format_sig4_list({0.5, 12345.0, -1.0 / 3}), (std::vector<std::string>{"0.5", "1.234e+04", "-0.3333"}));
}

// Degenerate windows widen to finite ranges: every coordinate of the body reads as a finite number.
TEST(FigurePlane, DegenerateWindowsAreFinite) {
  for (const auto& pts : {std::vector<double>{5, 5, 5}, std::vector<double>{0, 0, 0}}) {
    const auto [xa, ya] = equal_scale_window(pts, pts);
    for (const PlotAxis& a : {xa, ya}) {
      EXPECT_TRUE(std::isfinite(a.low) && std::isfinite(a.high)) << a.low << " " << a.high;
      EXPECT_LT(a.low, a.high);
      for (double v : pts) EXPECT_TRUE(std::isfinite(axis_pixel(a, v))) << v;
    }
  }
}

// The roots of given outputs without an axis: markers only, the circle when a radius is among them.
TEST(FigureRootLocus, BaseRootsFromTranscription) { check_rows("roots", figure_root_locus, 5); }

TEST(FigureMatrixCells, GridsFromTranscription) { check_rows("cells", figure_matrix_cells, 4); }

}  // namespace
