// The figures of text inputs: truth tables and Karnaugh maps, genotypes, growing prefixes and
// letter shifts, compared byte for byte with the transcription's texts (fixtures/figures/gen_texts.py).
#include <gtest/gtest.h>

#include "figure_fixture.h"
#include "figure_requests.h"
#include "figures/logic.h"
#include "figures/textfig.h"

namespace {

using figfix::check_requests;
using figfix::num;

const Json& text_rows() {
  static const Json rows = figfix::read_json("fixtures/figures/texts.json");
  return rows;
}

std::vector<std::optional<double>> cells_of(const Json& v) {
  std::vector<std::optional<double>> out;
  for (const Json& c : v.items()) out.push_back(c.is_null() ? std::nullopt : std::optional<double>(num(c)));
  return out;
}

bool key_is(const Json& row, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (row.items()[1].text() == k) return true;
  return false;
}

TEST(FigureTruthTable, DrawingsFromTranscription) {
  std::size_t n = 0;
  for (const Json& row : text_rows().items()) {
    const std::string& kind = row.items()[0].text();
    if (kind != "tt" && kind != "km") continue;
    ++n;
    const std::vector<Json>& f = row.items();
    SCOPED_TRACE(json_to_text(f[1]));
    const std::vector<std::string> names = figfix::texts(f[1]);
    const bool ring = f[3].as_bool();
    const auto ring_row = static_cast<std::size_t>(*f[4].as_i64());
    if (kind == "tt") {
      std::vector<TruthColumn> columns;
      for (const Json& c : f[2].items()) columns.push_back(TruthColumn{c.items()[0].text(), cells_of(c.items()[1])});
      EXPECT_EQ(draw_truth_table(names, columns, ring, ring_row, f[5].text()), f[6].text());
    } else {
      EXPECT_EQ(draw_karnaugh_map(names, cells_of(f[2]), ring, ring_row, f[5].text()), f[6].text());
    }
  }
  EXPECT_EQ(n, 6u);
}

// The sizes the layout fixes: three variables and one column, four and four ("12.705882352941178").
TEST(FigureTruthTable, SizesOfTheLayout) {
  const std::string three = draw_truth_table({"a", "b", "c"}, {TruthColumn{"y", {0.0}}}, false, 0, "");
  EXPECT_NE(three.find("<line class=\"olp-g\" x1=\"332.0\" y1=\"76.0\" x2=\"332.0\" y2=\"292.0\"/>"), std::string::npos) << three;
  EXPECT_NE(three.find("font-size=\"14\""), std::string::npos);
  EXPECT_NE(three.find(">0</text>"), std::string::npos);
  EXPECT_NE(three.find("class=\"olp-b4\""), std::string::npos);  // a zero cell
  const std::vector<TruthColumn> four(4, TruthColumn{"column", {}});
  const std::string wide = draw_truth_table({"a", "b", "c", "d"}, four, false, 0, "");
  EXPECT_NE(wide.find("font-size=\"12.705882352941178\""), std::string::npos);
  EXPECT_EQ(wide.find("<text class=\"olp-mt\""), std::string::npos);  // no heading, no title
}

TEST(FigureTruthTable, RewrittenAssignmentsKeepTheirStyle) {
  std::size_t n = 0;
  for (const Json& row : text_rows().items()) {
    if (row.items()[0].text() != "rewrite") continue;
    ++n;
    const std::string& text = row.items()[1].text();
    const auto a = parse_bool_assignments(text);
    ASSERT_TRUE(a) << text;
    EXPECT_EQ(rewrite_assignments(text, *a, static_cast<std::size_t>(*row.items()[2].as_i64())), row.items()[3].text());
  }
  EXPECT_EQ(n, 4u);
}

// Assignment lists and logic texts of up to 7 variables, over the fixture capabilities (whose
// switch named lock refuses to be off: with no other row answered there is no table).
TEST(FigureTruthTable, RequestsFromTranscription) {
  EXPECT_EQ(check_requests(text_rows(), [](const Json& r) { return key_is(r, {"fig_assign", "fig_logic"}); }), 17u);
}

TEST(FigureGenotype, RequestsFromTranscription) {
  EXPECT_EQ(check_requests(text_rows(), [](const Json& r) { return key_is(r, {"fig_cross"}); }), 9u);
}

TEST(FigureTextPrefix, SpacedPositionsAndLabels) {
  using V = std::vector<std::size_t>;
  EXPECT_EQ(spaced_positions(10, 4), (V{1, 4, 7, 10}));
  EXPECT_EQ(spaced_positions(10, 10), (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(spaced_positions(5, 40), (V{1, 2, 3, 4, 5}));
  EXPECT_EQ(spaced_positions(7, 1), (V{7}));
  EXPECT_EQ(spaced_positions(3, 2), (V{1, 3}));
  EXPECT_EQ(spaced_positions(4, 3), (V{1, 2, 4}));
  EXPECT_EQ(spaced_positions(0, 0), V{});
  EXPECT_EQ(prefix_labels({2, 8}, U"Hello world"), (std::vector<std::string>{"He", "..o wo"}));
}

TEST(FigureTextPrefix, TextInputsHoldLettersAndBlanks) {
  FigureBase base;
  base.descriptors.resize(3);
  base.descriptors[0].symbol = "t", base.descriptors[0].type = "text";
  base.descriptors[1].symbol = "n", base.descriptors[1].type = "number";
  base.descriptors[2].symbol = "u", base.descriptors[2].type = "text";
  const auto text = [](std::string s) { return InputValue(std::in_place_index<1>, std::move(s)); };
  struct Case {
    std::string value;
    bool yielded;
  };
  const Case cases[] = {{"Hello world", true}, {"R2D2", false},        {"hi", false},         {std::string(401, 'a'), false},
                        {"\u00d6l\u00e7\u00fc", true}, {"tab\there", false}, {"caf\u00a9", false}, {std::string(400, 'a'), true}};
  for (const Case& c : cases) {
    const std::vector<NamedInput> inputs{{"t", text(c.value)}};
    base.inputs = &inputs;
    EXPECT_EQ(text_inputs(base, 2).size(), c.yielded ? 1u : 0u) << c.value;
  }
  const std::vector<NamedInput> others{{"n", text("Hello")}, {"x", text("Hello")}, {"u", text("abc")}, {"t", text("def")}};
  base.inputs = &others;
  const auto got = text_inputs(base, 1);
  ASSERT_EQ(got.size(), 1u);  // a number input and an undeclared one are never text inputs
  EXPECT_EQ(got[0].first, "u");
}

TEST(FigureTextPrefix, RequestsFromTranscription) {
  EXPECT_EQ(check_requests(text_rows(), [](const Json& r) { return key_is(r, {"fig_score", "fig_distance"}); }), 7u);
}

// Hello -> Khoor, Zebra -> Ajgsb, 45 letters; a key ending in "-" drops the answer's last letter,
// which then matches no shift.
TEST(FigureLetterShift, RequestsFromTranscription) {
  EXPECT_EQ(check_requests(text_rows(), [](const Json& r) { return key_is(r, {"fig_shift"}); }), 4u);
}

}  // namespace
