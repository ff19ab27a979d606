// The rules the views follow (column counts, texts made from results and rows, equation line
// breaking) and the layout of a few cards drawn in the test context.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/views.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "json.h"
#include "math/formula.h"
#include "ui_fixture.h"

namespace {

TEST(ViewRules, ColumnsFollowTheAvailableWidth) {
  struct Case {
    float width;
    int inputs, overview, figures;
  };
  const Case cases[] = {
      {300, 1, 1, 1},  {659, 1, 1, 1},   {660, 2, 1, 1},    {719, 2, 1, 1},     {720, 2, 2, 1},
      {899, 2, 2, 1},  {900, 2, 2, 2},   {989, 2, 2, 2},    {990, 3, 2, 2},     {1079, 3, 2, 2},
      {1080, 3, 3, 2}, {2500, 3, 3, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_grid_columns(c.width), c.inputs) << c.width;
    EXPECT_EQ(overview_columns(c.width), c.overview) << c.width;
    EXPECT_EQ(figure_columns(c.width), c.figures) << c.width;
  }
  const std::pair<float, ColumnLayout> columns[] = {
      {800, {786, 7}}, {1193, {1179, 7}}, {1194, {1180, 7}}, {1600, {1180, 210}}, {10, {-4, 7}}};
  for (const auto& [available, want] : columns) {
    const ColumnLayout got = column_layout(available);
    EXPECT_EQ(got.width, want.width) << available;
    EXPECT_EQ(got.pad, want.pad) << available;
  }
}

TEST(ViewRules, ResultTexts) {
  const std::pair<const char*, const char*> headings[] = {
      {"SOLVED", "Answer"},
      {"AMBIGUOUS", "More than one reading"},
      {"NO_SOLUTION", "No admissible answer"},
      {"OUT_OF_SCOPE", "Outside this model"},
      {"MISSING_INPUT", "A value is missing"},
      {"INVALID_INPUT", "An input cannot be used"},
      {"UNRECOGNIZED_FORMAT", "Not understood"},
      {"NEEDS_INPUT", "Not computed"},
      {"INTERNAL_ERROR", "Not computed"},
      {"solved", "Not computed"},
      {"", "Not computed"},
  };
  for (const auto& [code, heading] : headings) EXPECT_STREQ(outcome_heading(code), heading) << code;

  const std::pair<double, const char*> times[] = {
      {0.5, "0.50"}, {0.004, "0.00"}, {0.999, "1.00"}, {12.34, "12.3"}, {1, "1.0"}, {99.94, "99.9"},
      {250, "250"},  {100, "100"},    {1234.5678, "1234.5678"},
  };
  for (const auto& [ms, text] : times)
    EXPECT_EQ(elapsed_text(ms), std::string("Computed in ") + text + " ms on this computer.") << ms;

  const std::string digits1500(1500, '7');
  EXPECT_EQ(shown_value(digits1500), digits1500);
  EXPECT_EQ(shown_value(digits1500 + "8"), digits1500 + " \u2026");
  // Characters, not bytes, are counted.
  std::string greek;
  for (int i = 0; i < 1501; ++i) greek += "\u03c9";
  EXPECT_EQ(shown_value(greek), greek.substr(0, 3000) + " \u2026");

  EXPECT_EQ(clipboard_text(DisplayRow{"P", "", "27712.8", "27712.812378", "W"}), "27712.812378 W");
  EXPECT_EQ(clipboard_text(DisplayRow{"n", "", "3", "3", ""}), "3");
}

InputRow row(std::string symbol, std::string si_unit, std::string type = "number", bool required = true,
             std::string value = "") {
  InputRow r;
  r.symbol = std::move(symbol);
  r.meaning = "meaning of " + r.symbol;
  r.si_unit = std::move(si_unit);
  r.input_type = std::move(type);
  r.required = required;
  r.value = std::move(value);
  return r;
}

// A paste is refused when the field would pass what it holds, with its length and the limit; the
// selected text it replaces does not count. A long question is echoed cut, with its length.
TEST(ViewRules, PastesAndQuestionsTooLong) {
  struct Case {
    std::size_t field, selected, pasted;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {0, 0, 1000000, std::nullopt},
      {0, 0, 1000001, "Nothing was pasted: the text is 1,000,001 characters long, and a field holds at most 1,000,000."},
      {0, 0, 2097152, "Nothing was pasted: the text is 2,097,152 characters long, and a field holds at most 1,000,000."},
      {600000, 0, 600000,
       "Nothing was pasted: with these 600,000 characters the field would hold 1,200,000, and a field holds at most "
       "1,000,000."},
      {600000, 600000, 600000, std::nullopt},  // the whole field selected: replaced
      {999999, 0, 1, std::nullopt},
      {5, 9, 1000000, std::nullopt},  // a selection beyond the text counts as the whole text
  };
  for (const Case& c : cases) EXPECT_EQ(paste_refusal(c.field, c.selected, c.pasted), c.refusal) << c.field << " " << c.pasted;

  EXPECT_EQ(question_echo("  What is the power?\n"), "Your question: What is the power?");
  std::string question;
  while (question.size() < 6312) question += "How large? ";
  question.resize(6312);
  EXPECT_EQ(question_echo(question), "Your question: " + question.substr(0, 200) + "\u2026 (6312 characters)");
  const std::string just = std::string(199, 'a') + "\u00e9";  // 200 characters, 201 bytes
  EXPECT_EQ(question_echo(just), "Your question: " + just);
}

TEST(ViewRules, InputRows) {
  EXPECT_EQ(unit_field_width(row("V", "V")), 96.0f);
  EXPECT_EQ(unit_field_width(row("eta", "1")), 0.0f);
  EXPECT_EQ(unit_field_width(row("n", "")), 0.0f);

  EXPECT_EQ(choice_preview(row("c", "", "choice", true)), "\u2014 choose \u2014");
  EXPECT_EQ(choice_preview(row("c", "", "boolean", false)), "\u2014 default \u2014");
  EXPECT_EQ(choice_preview(row("c", "", "choice", false, "delta")), "delta");

  CapForm form;
  form.rows = {row("a", "m"), row("b", "s"), row("c", "")};
  EXPECT_EQ(visible_rows(form), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(target_preview(form), "");
  form.target = "b";
  EXPECT_EQ(visible_rows(form), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(target_preview(form), "b \u2014 meaning of b");
  form.target = "z";  // no such row: every row shows, the chooser shows the text itself
  EXPECT_EQ(visible_rows(form), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(target_preview(form), "z");
  form.target = "";
  EXPECT_EQ(target_preview(form), "");
}

std::size_t count_optional(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t n = 0;
  for (std::size_t at = text.find("optional"); at != std::string::npos; at = text.find("optional", at + 1)) ++n;
  return n;
}

// Every input row of the built-in model: an optional row's label says so once, whether its
// meaning says it already (the slip and rotor speed of the synchronous speed, the power
// coefficient of the wind power, ...) or not; a required row shows its meaning alone.
TEST(ViewRules, EveryInputLabelSaysOptionalOnce) {
  std::size_t rows = 0, said_by_meaning = 0;
  for (const IndexModel& m : model_index())
    for (const IndexTopic& t : m.topics)
      for (const IndexCap& cap : t.caps) {
        const std::optional<CapForm> form = build_input_rows(cap.key);
        ASSERT_TRUE(form) << cap.key;
        for (const InputRow& r : form->rows) {
          ++rows;
          const std::string label = input_label_meaning(r);
          const std::string where = cap.key + " " + r.symbol + ": " + label;
          EXPECT_EQ(label.find("(optional) (optional)"), std::string::npos) << where;
          if (r.required) {
            EXPECT_EQ(label, r.meaning) << where;
            continue;
          }
          if (count_optional(r.meaning) > 0) {
            ++said_by_meaning;
            EXPECT_EQ(label, r.meaning) << where;
          } else {
            EXPECT_EQ(label, r.meaning + " (optional)") << where;
          }
          EXPECT_EQ(count_optional(label), 1u) << where;
        }
      }
  EXPECT_EQ(rows, 405u);
  EXPECT_EQ(said_by_meaning, 7u);

  InputRow slip = row("s", "", "number", false);
  slip.meaning = "slip (fraction or %, optional)";
  EXPECT_EQ(input_label_meaning(slip), "slip (fraction or %, optional)");
  slip.meaning = "Optional slip";
  EXPECT_EQ(input_label_meaning(slip), "Optional slip");
  slip.meaning = "slip";
  EXPECT_EQ(input_label_meaning(slip), "slip (optional)");
}

TEST(ViewRules, EquationBreaksAtWideSpaces) {
  struct Case {
    const char* tree;
    std::vector<const char*> segments;
  };
  const Case cases[] = {
      {R"(["g",[["i","a"],["s",1.0],["i","b"],["s",0.5],["i","c"],["s",0.99],["i","d"]]])",
       {R"(["g",[["i","a"]]])", R"(["g",[["i","b"],["s",0.5],["i","c"]]])", R"(["g",[["i","d"]]])"}},
      // A wide space at the start of a segment stays in it; trailing ones end nothing.
      {R"(["g",[["s",2],["i","a"],["s",1],["s",1],["i","b"],["s",3]]])",
       {R"(["g",[["s",2],["i","a"]]])", R"(["g",[["s",1],["i","b"]]])"}},
      {R"(["g",[["s",0.98],["i","a"]]])", {R"(["g",[["s",0.98],["i","a"]]])"}},
      {R"(["f",["i","a"],["i","b"]])", {R"(["f",["i","a"],["i","b"]])"}},
  };
  for (const Case& c : cases) {
    const std::vector<Json> got = equation_segments(parse_json(c.tree));
    ASSERT_EQ(got.size(), c.segments.size()) << c.tree;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], parse_json(c.segments[i])) << c.tree << " #" << i;
  }

  using Lines = std::vector<std::vector<std::size_t>>;
  EXPECT_EQ(pack_equation_lines({100, 100, 100}, 400, 21), (Lines{{0, 1, 2}}));
  EXPECT_EQ(pack_equation_lines({100, 100, 100}, 320, 21), (Lines{{0, 1}, {2}}));
  EXPECT_EQ(pack_equation_lines({100, 100, 100}, 221, 21), (Lines{{0, 1}, {2}}));
  EXPECT_EQ(pack_equation_lines({100, 100, 100}, 220, 21), (Lines{{0}, {1}, {2}}));
  EXPECT_EQ(pack_equation_lines({500, 10}, 100, 21), (Lines{{0}, {1}}));  // too wide alone: its own line
  EXPECT_EQ(pack_equation_lines({}, 100, 21), Lines{});
}

// Draws `body` in a window of the test context `width` wide; the height it took.
template <class F>
float drawn_height(float width, F&& body) {
  begin_test_frame(1600, 2000);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, 1900));
  ImGui::Begin("views-test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  const float top = ImGui::GetCursorScreenPos().y;
  body();
  const float height = ImGui::GetItemRectMax().y - top;
  ImGui::End();
  ImGui::EndFrame();
  return height;
}

CapData equation_doc(const char* math) {
  CapData d;
  d.name = "test";
  d.eq = {EqRun{"P = N I V", 0}, EqRun{"cell", 2}};
  if (math != nullptr) d.math = parse_json(math);
  return d;
}

TEST(HeaderCard, EquationBlockBreaksAndShrinks) {
  UiContext& ui = test_ui();
  const Palette pal = palette(true);
  const char* two_parts = R"(["g",[["i","P"],["o","="],["i","N"],["i","I"],["s",1.0],["i","Q"],["o","="],["i","M"],["i","J"]]])";
  const CapData doc = equation_doc(two_parts);
  const float budget_wide = 1000, one_line = drawn_height(budget_wide, [&] { equation_block(ui, doc, pal.text); });
  const FormulaBox whole = layout_with_fonts(ui, *doc.math, 0xFFFFFFFF, 21.0f);
  EXPECT_NEAR(one_line, whole.ascent + whole.descent + 4, 0.01f);
  // Narrower than the whole line but wide enough for each part: two lines of full size.
  const float narrow = whole.width * 0.75f + 2 * ImGui::GetStyle().WindowPadding.x;
  const float two_lines = drawn_height(narrow, [&] { equation_block(ui, doc, pal.text); });
  EXPECT_GT(two_lines, 1.8f * one_line + ImGui::GetStyle().ItemSpacing.y);
  EXPECT_LT(two_lines, 2.2f * one_line + ImGui::GetStyle().ItemSpacing.y);

  // One part too wide for the card: shrunk, but never below 0.7 of the size.
  const CapData single = equation_doc(
      R"(["g",[["i","P"],["o","="],["i","N"],["i","I"],["i","V"],["o","+"],["i","A"],["i","B"],["o","+"],["i","C"],["i","D"],["o","+"],["i","E"],["i","F"],["o","+"],["i","G"],["i","H"],["o","+"],["i","K"],["i","L"]]])");
  const FormulaBox full = layout_with_fonts(ui, *single.math, 0xFFFFFFFF, 21.0f);
  ASSERT_GT(full.width * 0.3f, 80.0f);
  const float pad = 2 * ImGui::GetStyle().WindowPadding.x;
  const float shrunk = drawn_height(full.width * 0.8f + pad, [&] { equation_block(ui, single, pal.text); });
  const FormulaBox at08 = layout_with_fonts(ui, *single.math, 0xFFFFFFFF, 21.0f * 0.8f);
  EXPECT_NEAR(shrunk, at08.ascent + at08.descent + 4, 0.5f);
  const float floor = drawn_height(full.width * 0.3f + pad, [&] { equation_block(ui, single, pal.text); });
  const FormulaBox at07 = layout_with_fonts(ui, *single.math, 0xFFFFFFFF, 21.0f * 0.7f);
  EXPECT_NEAR(floor, at07.ascent + at07.descent + 4, 0.5f);
}

TEST(HeaderCard, FallsBackToTheEquationRuns) {
  UiContext& ui = test_ui();
  const Palette pal = palette(false);
  // No tree, or a tree that does not validate: the runs at 20 with the script run lowered into
  // the line, one line as tall as the 20-point run.
  for (const char* math : {static_cast<const char*>(nullptr), R"(["zz"])", R"(["g","not a list"])"}) {
    const CapData doc = equation_doc(math);
    const float h = drawn_height(800, [&] { equation_block(ui, doc, pal.text); });
    EXPECT_GE(h, 20.0f) << (math != nullptr ? math : "none");
    EXPECT_LE(h, 22.0f) << (math != nullptr ? math : "none");
  }
}

TEST(HeaderCard, WholeCardOfACapability) {
  UiContext& ui = test_ui();
  const Palette pal = palette(true);
  const ModelDocument& doc = model_document(0);
  const CapData* power = doc.caps.find("energy_three_phase_power");
  ASSERT_NE(power, nullptr);
  ASSERT_EQ(power->conditions.size(), 2u);
  // Wide and narrow cards draw without error; the narrow one is taller (the equation breaks and
  // the purpose wraps). A model id missing from the index is shown as it is.
  const float wide = drawn_height(1100, [&] { header_card(ui, "energy_systems", power, "Title", "Topic", pal); });
  const float narrow = drawn_height(260, [&] { header_card(ui, "energy_systems", power, "Title", "Topic", pal); });
  EXPECT_GT(wide, 100.0f);
  EXPECT_GT(narrow, wide + 30.0f);
  const float no_doc = drawn_height(1100, [&] { header_card(ui, "other_model", nullptr, "Title", "", pal); });
  EXPECT_LT(no_doc, 60.0f);
}

TEST(Widgets, RunsWrapAndCutLongWords) {
  UiContext& ui = test_ui();
  const Palette pal = palette(true);
  const std::string digits(400, '9');
  const TextRun runs[] = {{"x", FAMILY_MONOSPACE, 17.0f, pal.accent},
                          {" = ", FAMILY_MONOSPACE, 17.0f, pal.muted},
                          {digits, "bold", 19.0f, pal.text},
                          {" kg", FAMILY_PROPORTIONAL, 16.0f, pal.text}};
  ImRect wrapped, unwrapped;
  drawn_height(1600, [&] {
    wrapped = rich_text(ui, runs, 300);
    unwrapped = rich_text(ui, runs, 0);
  });
  EXPECT_LE(wrapped.GetWidth(), 300.0f);
  EXPECT_GT(unwrapped.GetWidth(), 300.0f * 10);
  // Every character is drawn somewhere: the wrapped block has as many lines as it needs.
  const int lines = static_cast<int>(std::lround(wrapped.GetHeight() / 19.0f));
  EXPECT_GE(lines, static_cast<int>(unwrapped.GetWidth() / 300.0f));
}

}  // namespace
