// The App, its creation and the per-frame update.
#include "app/app.h"

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/fonts.h"
#include "ask/ask.h"
#include "lib/model.h"
#include "app/theme.h"
#include "app/ui.h"
#include "app/views.h"
#include "text.h"
#include "thread.h"

namespace {

constexpr float SIDE_DEFAULT_WIDTH = 330, SIDE_MIN_WIDTH = 250, SIDE_MAX_WIDTH = 560;
constexpr float RESIZE_GRIP = 5;

// Some text field is being edited: it holds the keyboard.
bool keyboard_taken() {
  const ImGuiContext& g = *GImGui;
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

struct PanelFrame {
  Color32 fill;
  float stroke_width;
  Color32 stroke;
  ImVec2 margin;
  bool painted = true;  // false: the fill is the window's backdrop and is not painted again
};

// A panel: a fixed window of the frame at (pos, size), drawn under every floating window.
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, const PanelFrame& f) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imgui(f.fill));
  ImGui::PushStyleColor(ImGuiCol_Border, to_imgui(f.stroke));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, f.stroke_width);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, f.margin);
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                   (f.painted ? 0 : ImGuiWindowFlags_NoBackground));
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
}

// The height of the top bar's row: its tallest widget.
float top_row_height(const UiContext& ui) {
  const ThemeStyle& st = ui.theme.current();
  return std::max(19.0f + 2 * st.spacing.button_padding.y, st.spacing.interact_height);
}

// The side panel's width, which the user drags at its right edge; remembered by the panel's id.
float side_panel_width(ImGuiID id) {
  return std::clamp(ImGui::GetStateStorage()->GetFloat(id, SIDE_DEFAULT_WIDTH), SIDE_MIN_WIDTH, SIDE_MAX_WIDTH);
}

void side_panel_resize_grip(const UiContext& ui, ImGuiID store_id, float width) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImRect grip(ImVec2(w->Pos.x + width - RESIZE_GRIP, w->Pos.y), ImVec2(w->Pos.x + width, w->Pos.y + w->Size.y));
  const ImGuiID id = w->GetID("##resize");
  ImGui::PushClipRect(w->Rect().Min, w->Rect().Max, false);
  ImGui::KeepAliveID(id);
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(grip, id, &hovered, &held, ImGuiButtonFlags_FlattenChildren);
  if (hovered || held) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    const Stroke& s = (held ? ui.theme.current().visuals.active : ui.theme.current().visuals.hovered).bg_stroke;
    w->DrawList->AddLine(ImVec2(grip.Max.x - 1, grip.Min.y), ImVec2(grip.Max.x - 1, grip.Max.y), to_imgui(s.color), s.width);
  }
  if (held) {
    const float x = ImGui::GetIO().MousePos.x - w->Pos.x;
    ImGui::GetStateStorage()->SetFloat(store_id, std::clamp(x, SIDE_MIN_WIDTH, SIDE_MAX_WIDTH));
  }
  ImGui::PopClipRect();
}

void about_window(App& app, UiContext& ui, const Palette& pal) {
  const float alpha = window_fade(ImGui::GetID("##about-fade"), app.about_open);
  if (alpha <= 0.0f) return;
  const std::string title = "About " + app_display_name();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(420, 0), ImGuiCond_Always);  // the height follows the content
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
  push_window_stroke(ui);
  bool open = true;
  if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings))
    about_body(ui, pal);
  ImGui::End();
  pop_window_stroke();
  ImGui::PopStyleVar();
  if (!open) app.about_open = false;
}

// The toolkit's paste: the clipboard's text when the field being pasted into holds it with its
// text, else nothing (and the paste notice says why).
const char* checked_paste(void* user_data) {
  App& app = *static_cast<App*>(user_data);
  static std::string kept;  // the toolkit reads it at once, on this thread
  kept = app.read_clipboard ? app.read_clipboard() : std::string();
  const ImGuiInputTextState& field = GImGui->InputTextState;
  const auto selected = static_cast<std::size_t>(std::abs(field.Stb.select_end - field.Stb.select_start));
  app.paste_notice = paste_refusal(static_cast<std::size_t>(field.CurLenW), selected, utf8_char_count(kept));
  if (app.paste_notice) {
    std::string().swap(kept);
    app.reveal_card = AnswerCard::PasteNotice;
  }
  return kept.c_str();
}

// What a key of this frame asks of the central scroll area: a page up or down, wherever the
// keyboard is (a one-line field has no use for them), or its top or bottom while no text field
// holds the keyboard (in a field, Home and End move the cursor).
enum class ScrollKey : unsigned char { None, PageUp, PageDown, Top, Bottom };

ScrollKey scroll_key(bool text_field_focused) {
  const bool down = key_pressed(ImGuiKey_PageDown), up = key_pressed(ImGuiKey_PageUp);
  if (down != up) return down ? ScrollKey::PageDown : ScrollKey::PageUp;
  if (text_field_focused) return ScrollKey::None;
  const bool end = key_pressed(ImGuiKey_End), home = key_pressed(ImGuiKey_Home);
  if (end != home) return end ? ScrollKey::Bottom : ScrollKey::Top;
  return ScrollKey::None;
}

// Inside the central scroll area: its offset as the key asks, from the next frame on. A page is
// the height it shows less a line, so that the line at its edge is seen again.
void apply_scroll_key(App& app, ScrollKey key) {
  if (key != ScrollKey::None || ImGui::GetIO().MouseWheel != 0) app.scroll_to_bottom = false;
  const float page = std::max(ImGui::GetWindowHeight() - ImGui::GetTextLineHeightWithSpacing(), 1.0f);
  const float y = ImGui::GetScrollY(), max = ImGui::GetScrollMaxY();
  switch (key) {
    case ScrollKey::None: break;
    case ScrollKey::PageUp: ImGui::SetScrollY(std::max(y - page, 0.0f)); break;
    case ScrollKey::PageDown: ImGui::SetScrollY(std::min(y + page, max)); break;
    case ScrollKey::Top: ImGui::SetScrollY(0.0f); break;
    case ScrollKey::Bottom:
      app.scroll_to_bottom = true;
      app.bottom_seen = -1;
      break;
  }
  // The bottom moves once it is reached: the toolkit rounds the places of what lies above the
  // area's top (where they are negative) up rather than down, up to a pixel an item. So the area is
  // held at its bottom until it stands there in two frames running.
  if (!app.scroll_to_bottom) return;
  if (y >= max && y == app.bottom_seen) {
    app.scroll_to_bottom = false;
    return;
  }
  app.bottom_seen = y;
  ImGui::SetScrollY(max);
  if (app.request_redraw) app.request_redraw();
}

// While the computation the user asked for runs, and in the frame its answer arrives: a user who
// moves the central view (a key, the wheel, the scroll bar, the keyboard route going to a stop) is
// left where they went, and the answer is not brought into view. A view that only followed its
// content getting shorter has not been moved; nor has one that the frame the computation started
// in finds moved already.
void watch_for_user_scroll(App& app) {
  if (!app.answer_watch) return;
  const ImGuiWindow& w = *ImGui::GetCurrentWindow();
  const float y = w.Scroll.y;
  std::optional<float>& seen = app.answer_watch->scroll;
  const bool clamped = seen && y < *seen && y == w.ScrollMax.y;
  // A scroll asked for in this frame (a page key, End) takes effect in the next one.
  const bool asked = w.ScrollTarget.y != FLT_MAX;
  if ((seen && y != *seen && !clamped) || asked) {
    app.answer_watch.reset();
    return;
  }
  seen = y;
}

}  // namespace

void install_paste_check(App& app) {
  ImGuiIO& io = ImGui::GetIO();
  io.GetClipboardTextFn = checked_paste;
  io.ClipboardUserData = &app;
}

App::App(bool dark_theme)
    : dark(dark_theme),
      start_thread(thread_spawn_detached),
      request_redraw(shell_request_redraw),
      read_clipboard(shell_clipboard_text) {
  auto [tx, rx] = channel_new<WorkerMessage>();
  sender = std::move(tx);
  receiver = std::move(rx);
}

void App::update(UiContext& ui) {
  App& app = *this;
  drain_results(app, ui);
  const Palette pal = palette(app.dark);

  ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_K)) {
    consume_key(SDL_SCANCODE_K);
    app.focus_search = true;
    // Through the route, which holds the request until the box has the keyboard: the box's text
    // is then all selected, so that a new search replaces the old one.
    app.route.request = FocusStop{FocusStop::Kind::Search};
    app.route.asked = false;
  }
  keyboard_route_frame(app);
  hold_typing_for_route(app.route);
  const bool any_focus = keyboard_taken();
  const ScrollKey scroll = scroll_key(any_focus);
  if (io.KeyCtrl && key_pressed(ImGuiKey_Enter)) {
    consume_enter();
    compute_for_user(app);
  } else if (!any_focus && app.view.kind == ViewKind::Capability && key_pressed(ImGuiKey_Enter)) {
    compute_for_user(app);
  }
  // Escape closes the About window as a dialog's does, except in a text field, which has its own
  // use for it.
  if (app.about_open && !any_focus && key_pressed(ImGuiKey_Escape, false)) app.about_open = false;

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 origin = vp->WorkPos, size = vp->WorkSize;

  const float top_h = top_row_height(ui) + 2 * 9;
  begin_panel("##top-panel", origin, ImVec2(size.x, top_h), PanelFrame{pal.panel, 1.0f, pal.border, ImVec2(14, 9)});
  top_bar(app, ui, pal);
  ImGui::End();

  const ImGuiID side_id = ImGui::GetID("##side-panel");
  const float side_w = side_panel_width(side_id);
  begin_panel("##side-panel", ImVec2(origin.x, origin.y + top_h), ImVec2(side_w, size.y - top_h),
              PanelFrame{pal.panel, 1.0f, pal.border, ImVec2(12, 12)});
  side_panel_body(app, ui, pal);
  side_panel_resize_grip(ui, side_id, side_w);
  ImGui::End();

  // The central panel's fill is the colour the window is cleared to: painted again, it would cost
  // the software rasteriser most of a window's pixels every frame.
  ui.backdrop = pal.background;
  begin_panel("##central-panel", ImVec2(origin.x + side_w, origin.y + top_h), ImVec2(size.x - side_w, size.y - top_h),
              PanelFrame{pal.background, 0.0f, pal.border, ImVec2(20, 14), false});
  if (app.scroll_to_top) {
    ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
    app.scroll_to_top = false;
    app.scroll_to_bottom = false;
  }
  if (const std::optional<float> y = std::exchange(app.route.hold_view_at, std::nullopt))
    ImGui::SetNextWindowScroll(ImVec2(-1.0f, *y));
  ImGui::BeginChild("##central-scroll", ImVec2(0, 0), false);
  apply_scroll_key(app, scroll);
  watch_for_user_scroll(app);
  central_view(app, ui, pal);
  ImGui::EndChild();
  ImGui::End();

  about_window(app, ui, pal);
}

void App::presented() {
  if (warm_up_started) return;
  warm_up_started = true;
  start_thread(warm_up);  // when it cannot start, the work happens on first use
}

void prepare_ui(UiContext& ui) {
  install_fonts(ui, FontStage::FirstView);
  builtin_model_record();
  model_document(0);  // the question box's hint, an example question of the model, comes from it
}

std::unique_ptr<App> create_app(const StartOptions& options, UiContext& ui) {
  // Only the sizes the home view draws are baked before the first frame; the shell bakes the
  // others after it, or here when the start request shows more than the home view.
  if (!ui.fonts.installed()) install_fonts(ui, FontStage::FirstView);
  const bool dark = theme_is_dark(options.theme ? &*options.theme : nullptr, ui.theme);
  apply_theme(ui, dark);
  auto app = std::make_unique<App>(dark);
  install_paste_check(*app);
  perform_start_request(*app, options);
  if (app->view.kind == ViewKind::Capability || app->no_reading) bake_remaining_fonts(ui);
  return app;
}

void warm_up() {
  const Model& model = builtin_model_record().model();
  search_capabilities(model.pack, "energy", 1);  // builds the shared question index; the hits are not needed
}
