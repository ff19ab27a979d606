// The plot of computed lists and the matrix-cells figure of given outputs, compared byte for byte
// with the transcription's texts (fixtures/figures/gen_lists.py).
#include <gtest/gtest.h>

#include "figure_fixture.h"
#include "figures/entry.h"
#include "figures/kinds.h"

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

// Graphs of an edges input or of edge-list outputs, over the fixture pack's declared inputs.
TEST(FigureGraph, NetworksFromTranscription) {
  const Pack pack = figfix::load_fixture_pack();
  const std::vector<InputDescriptor> descriptors = input_descriptors(pack, "fig_graph");
  ASSERT_EQ(descriptors.size(), 4u);
  const Json rows = figfix::read_json("fixtures/figures/lists.json");
  std::size_t n = 0;
  for (const Json& row : rows.items()) {
    if (row.items()[0].text() != "graph") continue;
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
    const std::optional<FigureProduct> p = graph_figure(ctx);
    expect_product(p, row.items()[3]);
  }
  EXPECT_GE(n, 9u);
}

TEST(FigureMatrixCells, GridsFromTranscription) { check_rows("cells", figure_matrix_cells, 4); }

}  // namespace
