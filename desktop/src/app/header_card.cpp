// The first card of the capability view: which model and topic, the title, the governing
// equation typeset (broken into lines at its wide spaces when the card is narrow), the purpose and
// the conditions under which the result holds.
#include <algorithm>
#include <vector>

#include "app/fonts.h"
#include "app/ui.h"
#include "app/views.h"
#include "json.h"
#include "math/formula.h"

namespace {

constexpr float FORMULA_SIZE = 21.0f;
constexpr float CONDITION_SIZE = 15.5f;
constexpr float MIN_CONDITION_SIZE = 11.625f;
constexpr float MIN_LINE_SCALE = 0.7f;
constexpr float MIN_FORMULA_WIDTH = 80.0f;
constexpr float RUN_SIZE = 20.0f, SCRIPT_RUN_SIZE = 13.2f;

bool valid(const Json& tree) { return !validate_formula(tree).has_value(); }

// Takes a rectangle of the box's width (at most `budget`) and its height plus `pad` from the
// layout and paints the box with its baseline `pad / 2 + ascent` below the rectangle's top.
void place_formula(const FormulaBox& box, float budget, float pad, ImU32 colour) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect r(pos, ImVec2(pos.x + std::min(box.width, budget), pos.y + box.ascent + box.descent + pad));
  ImGui::ItemSize(r.GetSize());
  if (!ImGui::ItemAdd(r, 0)) return;  // not visible
  paint_formula(ImGui::GetWindowDrawList(), box.items, colour, ImVec2(pos.x, pos.y + pad / 2 + box.ascent));
}

void equation_runs(const UiContext& ui, const std::vector<EqRun>& eq, const Color32& colour) {
  std::vector<TextRun> runs;
  runs.reserve(eq.size());
  for (const EqRun& e : eq) {
    TextRun t{e.text, FAMILY_PROPORTIONAL, RUN_SIZE, colour, RunAlign::Center};
    if (e.style == 1) t.size = SCRIPT_RUN_SIZE, t.align = RunAlign::Top;
    if (e.style == 2) t.size = SCRIPT_RUN_SIZE, t.align = RunAlign::Bottom;
    runs.push_back(t);
  }
  rich_text(ui, runs, ImGui::GetContentRegionAvail().x);
}

// A bullet, then the condition on the same line: a formula beside it, or a text whose first word
// is joined to the bullet by a no-break space so that the bullet never stands alone on its line.
void condition_row(const UiContext& ui, const Json& condition, const Json* tree, const Palette& pal) {
  if (tree != nullptr) {
    label("\u2022", pal.accent);
    ImGui::SameLine(0.0f, 8.0f);
    const float budget = std::max(ImGui::GetContentRegionAvail().x, MIN_FORMULA_WIDTH);
    const ImU32 colour = to_imgui(pal.text);
    const FormulaContext ctx{&ui.fonts, colour, colour};
    FormulaBox box = layout_node(ctx, *tree, FormulaStyle{CONDITION_SIZE, CONDITION_SIZE, false});
    if (box.width > budget) {
      const float size = std::max(CONDITION_SIZE * budget / box.width, MIN_CONDITION_SIZE);
      box = layout_node(ctx, *tree, FormulaStyle{size, size, false});
    }
    place_formula(box, budget, 2, colour);
    return;
  }
  const std::string text = condition.is_string() ? condition.text() : json_to_text(condition);
  const FontId& body = style_font(ui, TextStyle::Body);
  const TextRun runs[] = {{"\u2022\u00a0\u00a0", body.family, body.size, pal.accent},
                          {text, body.family, body.size, pal.text}};
  rich_text(ui, runs, ImGui::GetContentRegionAvail().x);
}

}  // namespace

void equation_block(const UiContext& ui, const CapData& doc, const Color32& text) {
  const float budget = std::max(ImGui::GetContentRegionAvail().x, MIN_FORMULA_WIDTH);
  if (!doc.math || !valid(*doc.math)) {
    equation_runs(ui, doc.eq, text);
    return;
  }
  const ImU32 colour = to_imgui(text);
  FormulaBox whole = layout_with_fonts(ui, *doc.math, colour, FORMULA_SIZE);
  std::vector<FormulaBox> lines;
  if (whole.width <= budget) {
    lines.push_back(std::move(whole));
  } else {
    const std::vector<Json> segments = equation_segments(*doc.math);
    std::vector<float> widths;
    for (const Json& seg : segments) widths.push_back(layout_with_fonts(ui, seg, colour, FORMULA_SIZE).width);
    for (const std::vector<std::size_t>& line : pack_equation_lines(widths, budget, FORMULA_SIZE)) {
      std::vector<Json> items;
      for (std::size_t i : line) {
        if (!items.empty()) items.push_back(Json::array({Json::string("s"), Json::number("1")}));
        items.push_back(segments[i]);
      }
      const Json group = formula_group(items);
      FormulaBox box = layout_with_fonts(ui, group, colour, FORMULA_SIZE);
      if (box.width > budget)
        box = layout_with_fonts(ui, group, colour, FORMULA_SIZE * std::max(budget / box.width, MIN_LINE_SCALE));
      lines.push_back(std::move(box));
    }
  }
  for (const FormulaBox& box : lines) place_formula(box, budget, 4, colour);
}

void header_card(const UiContext& ui, std::string_view model_id, const CapData* doc, std::string_view title,
                 std::string_view topic, const Palette& pal) {
  std::string model_display(model_id);
  for (const IndexModel& m : model_index())
    if (m.id == model_id) model_display = m.display;
  label_in(ui, "bold", 11.5f, pal.muted, model_display + " \u00b7 " + std::string(topic));
  label_in(ui, "bold", 24.0f, title);
  if (doc == nullptr) return;
  if (!doc->eq.empty() || doc->math) {
    space(4);
    FrameStyle well;
    well.fill = pal.well;
    well.stroke_width = 1.0f;
    well.stroke = pal.border;
    well.margin_left = well.margin_right = 14;
    well.margin_top = well.margin_bottom = 10;
    well.rounding = 8;
    frame(well, [&] { equation_block(ui, *doc, pal.text); });
  }
  if (!doc->purpose.empty()) {
    space(4);
    label(doc->purpose);
  }
  if (!doc->conditions.empty()) {
    space(4);
    section_label(ui, pal.muted, "Holds when");
    for (std::size_t i = 0; i < doc->conditions.size(); ++i) {
      const Json* tree = nullptr;
      if (i < doc->cond_math.size() && doc->cond_math[i] && valid(*doc->cond_math[i])) tree = &*doc->cond_math[i];
      condition_row(ui, doc->conditions[i], tree, pal);
    }
  }
}
