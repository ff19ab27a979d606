// The inputs card of the capability view: the rows of the worked example to edit, the quantity to
// solve for where there is a choice, and the Compute and Reset buttons. It only notes the presses;
// the central view acts on them once every card is drawn.
#include <algorithm>
#include <vector>

#include "app/fonts.h"
#include "app/ui.h"
#include "app/views.h"

namespace {

constexpr Color32 COMPUTE_FILL = rgb(0xE0306F);
constexpr Color32 WHITE = rgb(0xFFFFFF);

// One entry of a combo box; true when it was chosen.
bool combo_entry(const std::string& text, bool selected) {
  const bool chosen = ImGui::Selectable(text.c_str(), selected);
  // Opens the list with the current entry focused, so the arrow keys start from it.
  if (selected) ImGui::SetItemDefaultFocus();
  return chosen;
}

// Edits row.value in place. The style push and pop enclose the whole combo because they must pair
// up even while the list is closed, whereas EndCombo may only follow a BeginCombo that returned
// true.
void value_combo(InputRow& row, std::size_t index, float width) {
  const std::string id = "##" + std::to_string(index) + row.symbol;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 4));
  ImGui::SetNextItemWidth(width);
  const std::string preview = choice_preview(row);
  if (ImGui::BeginCombo(id.c_str(), preview.c_str())) {
    // An empty value stands for the default, so only an optional row offers this entry.
    if (!row.required && combo_entry("\u2014 default \u2014", row.value.empty())) row.value.clear();
    const std::vector<std::string> entries =
        row.input_type == "boolean" ? std::vector<std::string>{"true", "false"} : row.choices;
    for (const std::string& e : entries)
      if (combo_entry(e, e == row.value)) row.value = e;
    ImGui::EndCombo();
  }
  ImGui::PopStyleVar();
}

// The format example comes first, so an optional vector or matrix shows it instead of the remark
// about the default.
const char* value_hint(const InputRow& row) {
  if (row.input_type == "vector") return "e.g. 1, 2, 3";
  if (row.input_type == "matrix") return "e.g. [[1, 2], [3, 4]]";
  return row.required ? nullptr : "leave empty for the default";
}

// Draws one row's label, value editor and, where it has one, unit editor. Edits go straight into
// the row; a wish to compute is only noted in presses.
void input_cell(const UiContext& ui, InputRow& row, std::size_t index, const std::optional<std::string>& focus_input,
                const Palette& pal, KeyboardRoute& route, FormPresses& presses) {
  // Label line: the symbol, then what it means. A field the keyboard moves to is shown with it.
  const float label_top = ImGui::GetCursorScreenPos().y;
  const FontId& mono = style_font(ui, TextStyle::Monospace);
  const FontId& small = style_font(ui, TextStyle::Small);
  // The symbol joined to the meaning's first word by a no-break space: never alone on its line.
  const std::string meaning = "\u00a0" + input_label_meaning(row);
  const TextRun label_runs[] = {{row.symbol, mono.family, mono.size, pal.accent},
                                {meaning, small.family, small.size, pal.muted}};
  rich_text(ui, label_runs, ImGui::GetContentRegionAvail().x);

  // Editor line: the value, then the unit.
  const float unit_w = unit_field_width(row);
  // With 300 available and a unit width of 90, the value gets 300 - 90 - 8 = 202; it never goes
  // below 60, even if the line then overflows.
  const float value_w = std::max(ImGui::GetContentRegionAvail().x - unit_w - 8, 60.0f);
  // Every cell uses the same "##value" and "##unit" labels, so the row's index keeps their ImGui
  // IDs apart.
  ImGui::PushID(static_cast<int>(index));
  // Enter alone is not enough: it counts only when this row's field lost focus in the same frame,
  // so leaving a field with Tab or a click does not compute.
  const bool enter = key_pressed(ImGuiKey_Enter);
  if (row.input_type == "boolean" || row.input_type == "choice") {
    value_combo(row, index, value_w);
    route_stop_drawn(route, {FocusStop::Kind::Value, index}, pal.accent, label_top);
  } else {
    TextEditOptions o;
    o.hint = value_hint(row);
    o.width = value_w;
    o.margin = ImVec2(6, 4);
    const TextEditState st = route_text_edit(route, {FocusStop::Kind::Value, index}, "##value", row.value, o,
                                             focus_input && *focus_input == row.symbol, label_top);
    if (st.lost_focus && enter) presses.compute = true;
  }
  if (unit_w > 0) {
    ImGui::SameLine(0, 8);
    TextEditOptions o;
    o.width = unit_w - 12;
    o.margin = ImVec2(6, 4);
    const TextEditState st = route_text_edit(route, {FocusStop::Kind::Unit, index}, "##unit", row.unit, o, false, label_top);
    // Refers to the item drawn last, so it has to stay directly after the unit field.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Unit (any unit of the same kind, e.g. %s)", row.si_unit.c_str());
    if (st.lost_focus && enter) presses.compute = true;
  }
  ImGui::PopID();
}

// Offers every row of the form, not just the visible ones, and stores the chosen row's symbol in
// f.target.
void target_chooser(const UiContext& ui, CapabilityState& s) {
  CapForm& f = s.form;
  WrapRow row;
  // Pushed before measuring, so that the width given to the wrapping row is that of the bold text
  // drawn.
  push_font(ui, "bold", style_font(ui, TextStyle::Body).size);
  row.next(ImGui::CalcTextSize("Find").x);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Find");
  pop_font();
  // Leaves a margin of 8 and stops growing at 460: 300 available gives 292, 500 gives 460.
  const float width = std::min(ImGui::GetContentRegionAvail().x - 8, 460.0f);
  row.next(width);
  ImGui::SetNextItemWidth(width);
  const std::string preview = target_preview(f);
  if (ImGui::BeginCombo(("##find-" + s.key).c_str(), preview.c_str())) {
    for (const InputRow& r : f.rows)
      if (combo_entry(r.symbol + " \u2014 " + r.meaning, f.target && *f.target == r.symbol)) f.target = r.symbol;
    ImGui::EndCombo();
  }
}

}  // namespace

void inputs_form(const UiContext& ui, CapabilityState& s, const Palette& pal, const std::optional<std::string>& focus_input,
                 KeyboardRoute& route, FormPresses& presses) {
  CapForm& f = s.form;
  label_in(ui, "bold", 17.0f, "Compute");
  label_styled(ui, TextStyle::Small, pal.muted,
               f.solve_for ? "Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute."
                           : "Fill in the inputs (prefilled with a worked example), then press Compute.");
  space(6);
  if (f.solve_for) {
    target_chooser(ui, s);
    space(4);
  }

  // These are indices into f.rows, not positions in the grid. Cells receive the row index, so a
  // row keeps its widget IDs and keyboard stops when other rows appear or vanish.
  const std::vector<std::size_t> shown = visible_rows(f);
  const int n = input_grid_columns(ImGui::GetContentRegionAvail().x);
  // Each pass draws one grid line. Five shown rows in two columns start lines at 0, 2 and 4; the
  // last cell would be position 5 and stays empty.
  for (std::size_t first = 0; first < shown.size(); first += static_cast<std::size_t>(n)) {
    columns(n, [&](int k) {
      const std::size_t at = first + static_cast<std::size_t>(k);
      if (at < shown.size()) input_cell(ui, f.rows[shown[at]], shown[at], focus_input, pal, route, presses);
    });
    space(4);
  }

  space(6);
  const float row_top = ImGui::GetCursorPosY(), row_h = 30;
  // Centres an item of height h in the 30-pixel button row: a height of 16 starts 7 below the top.
  // Call it after SameLine, which sets the vertical position itself.
  const auto centred = [&](float h) { ImGui::SetCursorPosY(row_top + (row_h - h) / 2); };
  ButtonOptions compute;
  compute.min_size = ImVec2(110, 30);
  compute.fill = COMPUTE_FILL;
  compute.text = WHITE;
  compute.family = "bold";
  compute.font_size = style_font(ui, TextStyle::Button).size;
  compute.enabled = !s.computing;
  compute.tooltip = "Enter";
  // Only ever sets the flag, so an Enter already noted by a field above survives a frame in which
  // the button is not pressed.
  if (button(ui, "Compute", compute)) presses.compute = true;
  route_stop_drawn(route, {FocusStop::Kind::Compute}, pal.accent);
  ImGui::SameLine();
  ButtonOptions reset;
  reset.min_size = ImVec2(80, 30);
  reset.tooltip = "Back to the worked example";
  if (button(ui, "Reset", reset)) presses.reset = true;
  const float interact = ui.theme.current().spacing.interact_height;
  if (s.computing) {
    ImGui::SameLine();
    centred(interact);
    spinner(ui, interact, pal.muted);
  }
  ImGui::SameLine();
  centred(style_font(ui, TextStyle::Small).size);
  label_styled(ui, TextStyle::Small, pal.muted, "Runs on this computer, offline.");
  // The centred items moved the cursor by hand, so whatever follows is made to start at least one
  // item spacing below the full row height.
  ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), row_top + row_h + ImGui::GetStyle().ItemSpacing.y));
}
