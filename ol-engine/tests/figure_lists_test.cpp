// The plot of computed lists and the matrix-cells figure of given outputs, compared byte for byte
// with the transcription's texts (fixtures/figures/gen_lists.py).
#include <gtest/gtest.h>

#include "figure_fixture.h"
#include "figures/kinds.h"

namespace {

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
    const Json& want = row.items()[3];
    if (want.is_null()) {
      EXPECT_FALSE(p) << p->title;
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, want.items()[0].text());
    EXPECT_EQ(p->body, want.items()[1].text());
    EXPECT_EQ(p->caption, want.items()[2].text());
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

TEST(FigureMatrixCells, GridsFromTranscription) { check_rows("cells", figure_matrix_cells, 4); }

}  // namespace
