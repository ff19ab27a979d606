// The lower cards of the capability view: the result with its output rows (each with a button
// that copies every digit), the explanation, and the figures section.
#include <algorithm>
#include <numeric>

#include "app/fonts.h"
#include "app/ui.h"
#include "app/views.h"

namespace {

void output_row(const UiContext& ui, const DisplayRow& row, std::size_t index, const Palette& pal, KeyboardRoute* route) {
  ImGui::PushID(static_cast<int>(index));
  const float avail = ImGui::GetContentRegionAvail().x;
  const float left = ImGui::GetCursorScreenPos().x;
  const std::string value = shown_value(row.text);
  // The symbol and "=" joined to the value by no-break spaces: never alone on their line.
  std::vector<TextRun> runs = {
      {row.symbol, FAMILY_MONOSPACE, 17.0f, pal.accent},
      {"\u00a0=\u00a0", FAMILY_MONOSPACE, 17.0f, pal.muted},
      {value, "bold", 19.0f, pal.text},
  };
  if (!row.unit.empty()) {
    runs.push_back({" ", FAMILY_PROPORTIONAL, 16.0f, pal.text});
    runs.push_back({row.unit, FAMILY_PROPORTIONAL, 16.0f, pal.text});
  }
  const float top = ImGui::GetCursorScreenPos().y;
  const ImRect text = rich_text(ui, runs, avail - 60);
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    note_glyphs(row.exact_text);
    ImGui::TextUnformatted(row.exact_text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  const float after_text = ImGui::GetCursorPosY();

  // The Copy button at the right end of the line, centred on the value.
  ButtonOptions copy;
  copy.tooltip = "Copy every digit";
  const float copy_w = ImGui::CalcTextSize("Copy").x + 2 * ui.theme.current().spacing.button_padding.x;
  const float copy_h = ui.theme.current().spacing.interact_height;
  ImGui::SetCursorScreenPos(ImVec2(left + avail - copy_w, top + std::max((text.GetHeight() - copy_h) / 2, 0.0f)));
  if (button(ui, "Copy", copy)) ImGui::SetClipboardText(clipboard_text(row).c_str());
  if (route != nullptr) {
    // A stop of the keyboard route, shown with the value it copies as far as the view holds both.
    const ImRect with_value(ImVec2(left, top), ImGui::GetItemRectMax());
    route_stop_drawn(*route, {FocusStop::Kind::Copy, index}, pal.accent,
                     fits_in_view(with_value) ? std::optional<float>(top) : std::nullopt);
  }
  ImGui::SetCursorPosY(std::max(after_text, ImGui::GetCursorPosY()));
  ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));

  if (!row.label.empty()) label_styled(ui, TextStyle::Small, pal.muted, row.label);
  ImGui::PopID();
}

// What is drawn while it lives is dimmed, when `on`: the parts of a stale result.
class Dimmed {
 public:
  explicit Dimmed(bool on) : on_(on) {
    if (on_) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * STALE_RESULT_ALPHA);
  }
  ~Dimmed() {
    if (on_) ImGui::PopStyleVar();
  }
  Dimmed(const Dimmed&) = delete;
  Dimmed& operator=(const Dimmed&) = delete;

 private:
  bool on_;
};

}  // namespace

ImRect result_card(const UiContext& ui, const DisplayResult& r, const Palette& pal, bool stale, KeyboardRoute* route) {
  const float top = ImGui::GetCursorScreenPos().y;
  // The mark at full strength above everything it qualifies.
  if (stale) label_in(ui, "bold", style_font(ui, TextStyle::Body).size, pal.bad, STALE_RESULT_MARK);
  const Dimmed dim(stale);
  label_in(ui, "bold", 17.0f, r.solved ? pal.good : pal.bad, outcome_heading(r.outcome));
  ImRect lead(ImVec2(ImGui::GetItemRectMin().x, top), ImGui::GetItemRectMax());
  if (!r.solved) {
    label(r.message);
    return lead;
  }
  FrameStyle well;
  well.fill = pal.well;
  well.margin_left = well.margin_right = 12;
  well.margin_top = well.margin_bottom = 8;
  well.rounding = 8;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const ImRect row = frame(well, [&] { output_row(ui, r.rows[i], i, pal, route); });
    if (i == 0) lead.Add(row);
    space(2);
  }
  if (!r.heading.empty()) label_styled(ui, TextStyle::Small, pal.muted, r.heading);
  if (!r.assumptions.empty()) {
    std::string joined;
    for (const std::string& a : r.assumptions) joined += (joined.empty() ? "" : "; ") + a;
    label_styled(ui, TextStyle::Small, pal.muted, "Assumes: " + joined);
  }
  label_styled(ui, TextStyle::Small, pal.muted, elapsed_text(r.elapsed_ms));
  return lead;
}

void explanation_card(const UiContext& ui, const std::string& text, bool stale) {
  const Dimmed dim(stale);
  label_in(ui, "bold", 17.0f, "What this means");
  label(text);
}

void figure_card(const UiContext& ui, const FigureTexture& f, const Palette& pal) {
  const float avail = ImGui::GetContentRegionAvail().x;
  label_in(ui, "bold", 15.0f, f.figure.title);
  if (f.texture && f.texture->width > 0) {
    const float pw = static_cast<float>(f.texture->width), ph = static_cast<float>(f.texture->height);
    // Figures are rasterised at twice their size: 0.8 of the pixels is 1.6 times the figure.
    const float w = std::min(avail, 0.8f * pw);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((avail - w) / 2, 0.0f));
    ImGui::Image(f.texture->id, ImVec2(w, w * ph / pw));
  } else {
    label("This figure could not be drawn.", pal.bad);
  }
  if (!f.figure.caption.empty()) label_styled(ui, TextStyle::Small, pal.muted, f.figure.caption);
}

void figures_section(const UiContext& ui, const CapabilityState& s, const Palette& pal, bool stale) {
  const Dimmed dim(stale);
  const std::vector<FigureTexture>& figs = s.figure_textures;
  if (figs.empty()) {
    if (s.result && s.result->solved && !s.computing)
      label_styled(ui, TextStyle::Small, pal.muted, "No figure is drawn for these inputs.");
    return;
  }
  section_label(ui, pal.muted, "Figures for these inputs");
  const int n = figure_columns(ImGui::GetContentRegionAvail().x);
  for (std::size_t first = 0; first < figs.size(); first += static_cast<std::size_t>(n)) {
    columns(n, [&](int k) {
      const std::size_t i = first + static_cast<std::size_t>(k);
      if (i >= figs.size()) return;
      ImGui::PushID(static_cast<int>(i));
      frame(card_style(pal), [&] { figure_card(ui, figs[i], pal); });
      ImGui::PopID();
    });
    space(8);
  }
}
