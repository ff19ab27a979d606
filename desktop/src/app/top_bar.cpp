// The top bar (home button, question box, Ask, and at the right About and the theme switch) and
// the About window's content.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "app/ui.h"
#include "app/views.h"
#include "data/notices.h"
#include "search/search.h"
#include "text.h"

namespace {

// Widgets of one row, each centred vertically in the row's height.
class Row {
 public:
  explicit Row(float height) : top_(ImGui::GetCursorPosY()), height_(height) {}
  void at(float x, float h) { ImGui::SetCursorPos(ImVec2(x, top_ + (height_ - h) / 2)); }
  float end_x() const { return ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x; }

 private:
  float top_, height_;
};

float button_width(const UiContext& ui, const char* text) {
  return ImGui::CalcTextSize(text).x + 2 * ui.theme.current().spacing.button_padding.x;
}

// The lines of the embedded notices as the notices pane shows them: each line of the file wrapped
// at the pane's width in its font, the blanks that a wrap leaves at the start of a line dropped.
// Made when the pane first shows, and again only when its font or width changes.
class NoticeLines {
 public:
  const std::vector<std::string_view>& at(const ImFont* font, float size, float width) {
    if (text_.empty()) {
      // The zero-width no-break space one of the copied files opens a line with draws nothing.
      const std::string_view notices = third_party_notices_text();
      for (std::size_t from = 0; from < notices.size();) {
        const std::size_t bom = std::min(notices.find("\xEF\xBB\xBF", from), notices.size());
        text_.append(notices.substr(from, bom - from));
        from = bom + 3;
      }
      note_glyphs(text_);
    }
    if (font == font_ && size == size_ && width == width_) return lines_;
    font_ = font, size_ = size, width_ = width;
    lines_.clear();
    const float scale = size / font->FontSize;
    const float wrap = std::max(width, 1.0f);
    const char* const end = text_.data() + text_.size();
    for (const char* line = text_.data(); line < end;) {
      const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
      if (eol == nullptr) eol = end;
      const char* s = line;
      do {
        const char* cut = font->CalcWordWrapPositionA(scale, s, eol, wrap);
        if (cut == s && s < eol) {  // not even one character fits: it goes alone
          unsigned int c = 0;
          cut = s + ImTextCharFromUtf8(&c, s, eol);
        }
        lines_.emplace_back(s, static_cast<std::size_t>(cut - s));
        s = cut;
        while (s < eol && (*s == ' ' || *s == '\t')) ++s;
      } while (s < eol);
      line = eol + 1;
    }
    return lines_;
  }

 private:
  std::string text_;
  const ImFont* font_ = nullptr;
  float size_ = 0, width_ = 0;
  std::vector<std::string_view> lines_;
};

// The notices of the works of others, behind a link that shows and hides them. Shown, they scroll
// in a pane of their own below the link, in the small text style and `muted`, as tall as the
// window leaves room for (at least eight lines); only the lines in view are drawn.
void notices_pane(const UiContext& ui, const Palette& pal) {
  ImGuiStorage& state = *ImGui::GetStateStorage();
  const ImGuiID shown_id = ImGui::GetID("##notices-shown");
  bool shown = state.GetBool(shown_id, false);
  if (link(ui, "##notices-link", shown ? "Hide their notices" : "Show their notices", TextStyle::Small)) {
    shown = !shown;
    state.SetBool(shown_id, shown);
  }
  if (!shown) return;
  static NoticeLines lines;
  push_text_style(ui, TextStyle::Small);
  const float line_height = ImGui::GetFontSize();
  const float room = ImGui::GetMainViewport()->WorkPos.y + ImGui::GetMainViewport()->WorkSize.y -
                     ImGui::GetCursorScreenPos().y - 2 * ImGui::GetStyle().WindowPadding.y;
  ImGui::BeginChild("##notices", ImVec2(0, std::clamp(room, 8 * line_height, 320.0f)), false);
  const std::vector<std::string_view>& shown_lines = lines.at(ImGui::GetFont(), line_height, ImGui::GetContentRegionAvail().x);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(pal.muted));
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(shown_lines.size()), line_height);
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const std::string_view line = shown_lines[static_cast<std::size_t>(i)];
      ImGui::TextUnformatted(line.data(), line.data() + line.size());
    }
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  ImGui::EndChild();
  pop_font();
}

}  // namespace

void top_bar(App& app, UiContext& ui, const Palette& pal) {
  const ThemeStyle& st = ui.theme.current();
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  const float interact = st.spacing.interact_height;
  const float height = ImGui::GetContentRegionAvail().y;
  const float left = ImGui::GetCursorPosX(), right = left + ImGui::GetContentRegionAvail().x;
  Row row(height);

  ButtonOptions home;
  home.frame = false;
  home.family = "bold";
  home.font_size = 19.0f;
  home.text = pal.accent;
  home.tooltip = "Home";
  row.at(left, std::max(19.0f + 2 * st.spacing.button_padding.y, interact));
  if (button(ui, "OLVENA", home)) {
    app.view = View::home();
    app.reading.reset();
    app.paste_notice.reset();
  }

  // The question box and Ask.
  float x = row.end_x() + gap + 10;
  const float box_h = ImGui::GetFontSize() + 2 * 5.0f;
  row.at(x, box_h);
  TextEditOptions box;
  // The example names a question this model answers (computed once: the model document is fixed).
  static const std::string hint = ask_box_hint();
  box.hint = hint.c_str();
  box.width = std::max(right - x - 190, 160.0f) - 70;
  const bool enter = key_pressed(ImGuiKey_Enter);
  const TextEditState ask_box = route_text_edit(app.route, {FocusStop::Kind::Ask}, "##ask", app.ask_text, box);
  x = row.end_x() + gap;
  row.at(x, interact);
  ButtonOptions ask;
  ask.enabled = !trim_unicode_white_space(app.ask_text).empty();
  if (button(ui, "Ask", ask) || (ask_box.lost_focus && enter)) ask_question(app);

  // From the right edge leftwards: About, then the theme switch.
  const float about_w = button_width(ui, "About");
  row.at(right - about_w, interact);
  if (button(ui, "About", ButtonOptions{})) app.about_open = true;
  const char* theme_text = app.dark ? "\u2600 Light" : "\u263e Dark";
  row.at(right - about_w - gap - button_width(ui, theme_text), interact);
  ButtonOptions theme;
  theme.tooltip = "Switch theme";
  if (button(ui, theme_text, theme)) switch_theme(app, ui);
}

void about_body(const UiContext& ui, const Palette& pal) {
  label_in(ui, "bold", 24.0f, pal.accent, app_display_name());
  label(std::string("Version ") + APP_VERSION);
  const std::vector<IndexModel>& index = model_index();
  std::size_t caps = 0;
  for (const IndexModel& m : index)
    for (const IndexTopic& t : m.topics) caps += t.caps.size();
  if (index.size() == 1) {
    label(format_count(caps) + " capabilities in " + std::to_string(index[0].topics.size()) + " topics (model version " +
          index[0].version + "). Further models are published as separate programs.");
  } else {
    label(std::to_string(index.size()) + " models, " + format_count(caps) + " capabilities.");
  }
  space(6);
  label("Everything is computed on this computer. The app makes no network connection.");
  space(6);
  label_styled(ui, TextStyle::Small,
               "Keyboard: Ctrl+K search \u00b7 Enter compute \u00b7 \u2191 \u2193 choose a search result \u00b7 Esc clear the search");
  space(6);
  label_styled(ui, TextStyle::Small, "Questions and reports: support@olvena.example");
  label_styled(ui, TextStyle::Small, pal.muted,
               "\u00a9 OLVENA. Results are computed from the built-in model data and are provided without warranty; "
               "check them before relying on them.");
  static const std::string included = included_works_line(third_party_notices());
  label_styled(ui, TextStyle::Small, pal.muted, included);
  notices_pane(ui, pal);
}
