/*
 * Builds the dark and light looks for Dear ImGui and adds a paced text cursor, drop shadows and a
 * window fade. apply_theme fills the chosen ThemeStyle, translates its visuals into an ImGuiStyle
 * and copies that into the live context, while drawing code reads the same visuals through
 * ui.theme.current(). In a frame, theme_begin_frame must run before the text field is drawn, and
 * theme_add_shadows after the draw data is complete but before it is rendered. The cursor rhythm
 * and the shadow lists are thread-local and last from frame to frame.
 */
#include "app/theme.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/fonts.h"
#include "app/shell.h"
#include "app/ui.h"
#include "app/widgets.h"

namespace {

// Colours hold their channels already multiplied by alpha; black stays zero at any alpha, so just
// the alpha varies.
constexpr Color32 black_alpha(std::uint8_t a) { return Color32{0, 0, 0, a}; }

WidgetVisuals widget(Color32 fill, Color32 weak, Stroke bg, Stroke fg, float rounding, float expansion) {
  return WidgetVisuals{fill, weak, bg, fg, rounding, expansion};
}

// Both branches set the same fields. A field added to one belongs in the other too, or that theme
// silently keeps the default of Visuals.
Visuals theme_visuals(bool dark) {
  Visuals v;
  v.dark_mode = dark;
  v.cursor_blink = CursorBlink{true, 0.5f, 0.5f, false};
  v.window_rounding = 10;
  v.menu_rounding = 6;
  v.resize_corner_size = 12;
  v.clip_rect_margin = 3;
  v.error_fg = rgb(0xFF0000);
  if (dark) {
    const Color32 accent = rgb(0xFF5C93);
    v.text_cursor = {2.0f, rgb(0xC0DEFF)};
    v.noninteractive = widget(rgb(0x1B1B1B), rgb(0x1B1B1B), {1.0f, rgb(0x302E3B)}, {1.0f, rgb(0xE8E6EF)}, 2, 0);
    v.inactive = widget(rgb(0x3C3C3C), rgb(0x3C3C3C), {1.0f, rgb(0x302E3B)}, {1.0f, rgb(0xE8E6EF)}, 6, 0);
    v.hovered = widget(rgb(0x464646), rgb(0x464646), {1.0f, rgb(0x969696)}, {1.5f, rgb(0xF0F0F0)}, 6, 1.0f);
    v.active = widget(rgb(0x373737), rgb(0x373737), {1.0f, rgb(0xFFFFFF)}, {2.0f, rgb(0xFFFFFF)}, 6, 1.0f);
    v.open = widget(rgb(0x1B1B1B), rgb(0x2D2D2D), {1.0f, rgb(0x3C3C3C)}, {1.0f, rgb(0xD2D2D2)}, 2, 0);
    v.selection_fill = linear_multiply(accent, 0.45f);
    v.selection_stroke = {1.0f, accent};
    v.hyperlink = accent;
    v.faint_bg = rgb(0x17161D);
    v.extreme_bg = rgb(0x14131A);
    v.code_bg = rgb(0x404040);
    v.warn_fg = rgb(0xFF8F00);
    v.window_shadow = Shadow{ImVec2(10, 20), 15, 0, black_alpha(96)};
    v.window_fill = rgb(0x1D1C25);
    v.window_stroke = {1.0f, rgb(0x3C3C3C)};
    v.panel_fill = rgb(0x121117);
    v.popup_shadow = Shadow{ImVec2(6, 10), 8, 0, black_alpha(96)};
  } else {
    const Color32 accent = rgb(0xE0306F);
    v.text_cursor = {2.0f, rgb(0x00537D)};
    v.noninteractive = widget(rgb(0xF8F8F8), rgb(0xF8F8F8), {1.0f, rgb(0xE0DEE8)}, {1.0f, rgb(0x1D1B26)}, 2, 0);
    v.inactive = widget(rgb(0xE6E6E6), rgb(0xE6E6E6), {1.0f, rgb(0xE0DEE8)}, {1.0f, rgb(0x1D1B26)}, 6, 0);
    v.hovered = widget(rgb(0xDCDCDC), rgb(0xDCDCDC), {1.0f, rgb(0x696969)}, {1.5f, rgb(0x000000)}, 6, 1.0f);
    v.active = widget(rgb(0xA5A5A5), rgb(0xA5A5A5), {1.0f, rgb(0x000000)}, {2.0f, rgb(0x000000)}, 6, 1.0f);
    v.open = widget(rgb(0xDCDCDC), rgb(0xDCDCDC), {1.0f, rgb(0xA0A0A0)}, {1.0f, rgb(0x000000)}, 2, 0);
    v.selection_fill = linear_multiply(accent, 0.25f);
    v.selection_stroke = {1.0f, accent};
    v.hyperlink = accent;
    v.faint_bg = rgb(0xEEECF3);
    v.extreme_bg = rgb(0xFAF9FC);
    v.code_bg = rgb(0xE6E6E6);
    v.warn_fg = rgb(0xFF6400);
    v.window_shadow = Shadow{ImVec2(10, 20), 15, 0, black_alpha(25)};
    v.window_fill = rgb(0xFFFFFF);
    v.window_stroke = {1.0f, rgb(0xBEBEBE)};
    v.panel_fill = rgb(0xF5F4F8);
    v.popup_shadow = Shadow{ImVec2(6, 10), 8, 0, black_alpha(25)};
  }
  return v;
}

// Dear ImGui draws most things from one colour table and a few global sizes; each entry takes the
// visual value that the same element is drawn with in the theme's terms.
void map_visuals(ImGuiStyle& s, const Visuals& v) {
  // The table wants straight alpha, so the colours pass through to_imgui_vec4, which undoes the
  // multiplication by alpha.
  ImVec4* c = s.Colors;
  const auto set = [&](ImGuiCol_ i, Color32 col) { c[i] = to_imgui_vec4(col); };
  set(ImGuiCol_Text, v.noninteractive.fg_stroke.color);
  set(ImGuiCol_WindowBg, v.window_fill);
  set(ImGuiCol_PopupBg, v.window_fill);
  // Panels and widget frames are stroked with the widgets' background stroke; floating windows
  // take the window stroke through push_window_stroke.
  set(ImGuiCol_Border, v.noninteractive.bg_stroke.color);
  set(ImGuiCol_FrameBg, v.extreme_bg);  // text fields
  set(ImGuiCol_FrameBgHovered, v.extreme_bg);
  set(ImGuiCol_FrameBgActive, v.extreme_bg);
  set(ImGuiCol_TitleBg, v.window_fill);
  set(ImGuiCol_TitleBgActive, v.window_fill);
  set(ImGuiCol_TitleBgCollapsed, v.window_fill);
  set(ImGuiCol_MenuBarBg, v.panel_fill);
  set(ImGuiCol_ScrollbarBg, v.extreme_bg);
  set(ImGuiCol_ScrollbarGrab, v.inactive.bg_fill);
  set(ImGuiCol_ScrollbarGrabHovered, v.hovered.bg_fill);
  set(ImGuiCol_ScrollbarGrabActive, v.active.bg_fill);
  set(ImGuiCol_CheckMark, v.inactive.fg_stroke.color);
  set(ImGuiCol_SliderGrab, v.inactive.bg_fill);
  set(ImGuiCol_SliderGrabActive, v.active.bg_fill);
  set(ImGuiCol_Button, v.inactive.weak_bg_fill);
  set(ImGuiCol_ButtonHovered, v.hovered.weak_bg_fill);
  set(ImGuiCol_ButtonActive, v.active.weak_bg_fill);
  set(ImGuiCol_Header, v.selection_fill);  // selected list entries
  set(ImGuiCol_HeaderHovered, v.hovered.weak_bg_fill);
  set(ImGuiCol_HeaderActive, v.active.weak_bg_fill);
  set(ImGuiCol_Separator, v.noninteractive.bg_stroke.color);
  set(ImGuiCol_SeparatorHovered, v.hovered.bg_stroke.color);
  set(ImGuiCol_SeparatorActive, v.active.bg_stroke.color);
  set(ImGuiCol_ResizeGrip, v.noninteractive.bg_stroke.color);
  set(ImGuiCol_ResizeGripHovered, v.hovered.bg_stroke.color);
  set(ImGuiCol_ResizeGripActive, v.active.bg_stroke.color);
  set(ImGuiCol_Tab, v.inactive.weak_bg_fill);
  set(ImGuiCol_TabHovered, v.hovered.weak_bg_fill);
  set(ImGuiCol_TabActive, v.active.weak_bg_fill);
  set(ImGuiCol_TabUnfocused, v.inactive.weak_bg_fill);
  set(ImGuiCol_TabUnfocusedActive, v.open.weak_bg_fill);
  set(ImGuiCol_TableHeaderBg, v.faint_bg);
  set(ImGuiCol_TableBorderStrong, v.noninteractive.bg_stroke.color);
  set(ImGuiCol_TableBorderLight, v.noninteractive.bg_stroke.color);
  set(ImGuiCol_TableRowBgAlt, v.faint_bg);
  set(ImGuiCol_TextSelectedBg, v.selection_fill);
  set(ImGuiCol_DragDropTarget, v.selection_stroke.color);
  set(ImGuiCol_NavHighlight, v.selection_stroke.color);

  // Dear ImGui has one rounding and one border width for frames in whatever state, so the resting
  // (inactive) widget supplies them.
  s.WindowRounding = v.window_rounding;
  s.WindowBorderSize = v.window_stroke.width;
  s.PopupRounding = v.menu_rounding;
  s.PopupBorderSize = v.window_stroke.width;
  s.FrameRounding = v.inactive.rounding;
  s.FrameBorderSize = v.inactive.bg_stroke.width;
  s.GrabRounding = v.inactive.rounding;
  s.TabRounding = v.inactive.rounding;
}

// Starts from Dear ImGui's own colours, so table entries that map_visuals does not set keep a
// fitting dark or light value. The style is passed explicitly, so no context has to exist yet.
ThemeStyle initial_style(bool dark) {
  ThemeStyle t;
  t.visuals.dark_mode = dark;
  if (dark) {
    ImGui::StyleColorsDark(&t.imgui);
  } else {
    ImGui::StyleColorsLight(&t.imgui);
  }
  return t;
}

// Text cursor pacing (see theme_begin_frame).
struct BlinkState {
  // The text field the rhythm belongs to; 0 while no cursor is being paced.
  ImGuiID id = 0;
  double origin = 0;   // when the cursor last restarted its on phase
  float last_set = 0;  // what we wrote into the cursor timer
  float last_dt = 0;   // the frame time the text field then added to it
};
thread_local BlinkState g_blink;

constexpr float CURSOR_ON = -100.0f;  // Dear ImGui shows the cursor while its timer is <= 0
constexpr float CURSOR_OFF = 1.0f;    // ... and hides it when fmod(timer, 1.2) > 0.8

// Shadow draw lists handed to the renderer with the frame (they must outlive ImGui::Render's data).
thread_local std::vector<std::unique_ptr<ImDrawList>> g_shadow_lists;
// The frame's lists in drawing order. The draw data points into this vector, so it must stay
// unchanged until the frame has been rendered.
thread_local std::vector<ImDrawList*> g_frame_lists;

// A drop shadow: the rectangle moved by the offset and grown by the spread, with its edge faded
// over the blur width (centred on the edge) by stacked rounded rectangles.
void paint_shadow(ImDrawList* dl, ImVec2 min, ImVec2 max, float rounding, const Shadow& sh) {
  // Only the alpha of the shadow's colour is used: the layers are painted black.
  if (sh.color.a == 0) return;
  min = ImVec2(min.x + sh.offset.x - sh.spread, min.y + sh.offset.y - sh.spread);
  max = ImVec2(max.x + sh.offset.x + sh.spread, max.y + sh.offset.y + sh.spread);
  // A blur of at most one pixel gets a single, hard-edged rectangle.
  const int layers = sh.blur > 1.0f ? 8 : 1;
  const float alpha = sh.color.a / 255.0f;
  // Each layer's alpha so that all of them together reach the shadow's alpha.
  const float layer_alpha = 1.0f - std::pow(1.0f - alpha, 1.0f / static_cast<float>(layers));
  const ImU32 col = ImGui::GetColorU32(ImVec4(0, 0, 0, layer_alpha));
  for (int i = 0; i < layers; ++i) {
    // Steps evenly from outside the edge to inside it. With blur 15 and eight layers e runs from
    // 6.56 down to -6.56, so the outermost ring is covered once and the middle eight times. The
    // corner radius follows e, and the clamp stops it from turning negative.
    const float e = layers == 1 ? 0.0f : sh.blur * 0.5f - sh.blur * (static_cast<float>(i) + 0.5f) / layers;
    dl->AddRectFilled(ImVec2(min.x - e, min.y - e), ImVec2(max.x + e, max.y + e), col, std::max(rounding + e, 0.0f));
  }
}

}  // namespace

// Scales alpha along with the colour, which makes a colour more transparent without changing its
// hue. Results round to the nearest value and stop at 255. The dark accent (255, 92, 147, 255)
// times 0.45 gives (115, 41, 66, 115).
Color32 linear_multiply(Color32 c, float factor) {
  const auto ch = [&](std::uint8_t v) {
    const float x = static_cast<float>(v) * factor + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(x, 0.0f, 255.0f));
  };
  return Color32{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Divides the alpha back out of the channels: (115, 41, 66, 115) becomes about (1.0, 0.36, 0.57)
// at alpha 0.45. Alpha 0 returns early to avoid dividing by zero, and a channel larger than its
// alpha is capped at 1.
ImVec4 to_imgui_vec4(Color32 c) {
  if (c.a == 0) return ImVec4(0, 0, 0, 0);
  const float a = c.a / 255.0f;
  const auto un = [&](std::uint8_t v) { return std::min(1.0f, v / 255.0f / a); };
  return ImVec4(un(c.r), un(c.g), un(c.b), a);
}

ImU32 to_imgui(Color32 c) { return ImGui::ColorConvertFloat4ToU32(to_imgui_vec4(c)); }

// Many of these values are also written out in theme_visuals (panel, window and accent colours
// among them), so a change here has to be repeated there to keep hand-drawn parts and toolkit
// widgets alike.
Palette palette(bool dark) {
  if (dark)
    return Palette{rgb(0x121117), rgb(0x17161D), rgb(0x1D1C25), rgb(0x302E3B), rgb(0xE8E6EF),
                   rgb(0xA09DAC), rgb(0xFF5C93), rgb(0x3DD69B), rgb(0xFF8A7A), rgb(0x14131A)};
  return Palette{rgb(0xF5F4F8), rgb(0xEEECF3), rgb(0xFFFFFF), rgb(0xE0DEE8), rgb(0x1D1B26),
                 rgb(0x6B6878), rgb(0xE0306F), rgb(0x128A5E), rgb(0xB43A2A), rgb(0xFAF9FC)};
}

// Null when the style has no such entry, as before apply_text_styles has run. The pointer leads
// into the style's own list, which apply_theme refills, so it should not be kept.
const FontId* ThemeStyle::text_style(TextStyle s) const {
  for (const auto& [k, f] : text_styles)
    if (k == s) return &f;
  return nullptr;
}

UiTheme::UiTheme() : dark_style(initial_style(true)), light_style(initial_style(false)) {}

// An explicit "dark" or "light" wins. No option, or any other word, falls back to the theme's own
// flag, which apply_theme last set.
bool theme_is_dark(const std::string* option, const UiTheme& theme) {
  if (option != nullptr && *option == "dark") return true;
  if (option != nullptr && *option == "light") return false;
  return theme.dark;
}

void apply_text_styles(ThemeStyle& style) {
  style.text_styles = {
      {TextStyle::Heading, FontId{22.0f, "bold"}},
      {TextStyle::Body, FontId{14.5f, FAMILY_PROPORTIONAL}},
      {TextStyle::Button, FontId{14.0f, FAMILY_PROPORTIONAL}},
      {TextStyle::Small, FontId{12.0f, FAMILY_PROPORTIONAL}},
      {TextStyle::Monospace, FontId{14.0f, FAMILY_MONOSPACE}},
  };
  style.spacing = Spacing{ImVec2(8.0f, 7.0f), ImVec2(10.0f, 5.0f), 26.0f};
  style.imgui.ItemSpacing = style.spacing.item_spacing;
  // Dear ImGui's widgets are as tall as the font plus twice the vertical frame padding: the padding
  // is the buttons' inner margin, grown so that body-size widgets reach the interactive height.
  const float body = style.text_style(TextStyle::Body)->size;
  // With a 14.5 body and an interactive height of 26, (26 - 14.5) / 2 = 5.75 beats the button
  // padding of 5, and 14.5 + 2 * 5.75 gives exactly 26.
  style.imgui.FramePadding = ImVec2(style.spacing.button_padding.x,
                                    std::max(style.spacing.button_padding.y, (style.spacing.interact_height - body) / 2));
}

// Rebuilds the visuals of the chosen theme alone, but the text styles of both. The live style is a
// copy, so later edits to a ThemeStyle's imgui part show only after another call here.
void apply_theme(UiContext& ui, bool dark) {
  UiTheme& t = ui.theme;
  t.dark = dark;
  ThemeStyle& style = dark ? t.dark_style : t.light_style;
  style.visuals = theme_visuals(dark);
  map_visuals(style.imgui, style.visuals);
  apply_text_styles(t.dark_style);
  apply_text_styles(t.light_style);
  // GetStyle refers to whichever context is current, so this window's must be selected first.
  ui.make_current();
  ImGui::GetStyle() = style.imgui;
}

// Pushes exactly one font on either path, so the caller owes one pop_font. A missing style falls
// back to the body size.
void push_text_style(const UiContext& ui, TextStyle s) {
  const FontId* f = ui.theme.current().text_style(s);
  if (f == nullptr) {
    push_font(ui, FAMILY_PROPORTIONAL, 14.5f);
    return;
  }
  push_font(ui, f->family, f->size);
}

// Paces the cursor by overwriting the timer of the active text field. Returns the seconds until
// the cursor next appears or vanishes, so that a frame can be scheduled for that moment, or -1
// when there is nothing to pace.
double theme_begin_frame(const UiContext& ui) {
  ImGuiContext& g = *GImGui;
  ImGuiInputTextState& st = g.InputTextState;
  const CursorBlink& blink = ui.theme.current().visuals.cursor_blink;
  // With no field being edited, or blinking turned off, the timer is left alone. Clearing the id
  // makes the next field begin with a visible cursor.
  if (st.ID == 0 || g.ActiveId != st.ID || !blink.blink || !g.IO.ConfigInputTextCursorBlink) {
    g_blink.id = 0;
    return -1.0;
  }
  const double now = g.Time;
  // The text field restarts its timer on every user action: restart the rhythm then too.
  const bool restarted = std::fabs(st.CursorAnim - (g_blink.last_set + g_blink.last_dt)) > 1e-3f;
  if (st.ID != g_blink.id || restarted) g_blink.origin = now, g_blink.id = st.ID;
  const double period = static_cast<double>(blink.on_s) + blink.off_s;
  // With 0.5 s on and 0.5 s off, 0.2 s after the origin the cursor is visible and 0.3 is returned;
  // at 0.7 s it is hidden and the next change is again 0.3 s away.
  const double phase = std::fmod(now - g_blink.origin, period);
  const bool visible = phase < blink.on_s;
  const float dt = g.IO.DeltaTime;
  // The field adds dt before testing the timer, so dt is taken off beforehand: it then sees
  // exactly 1.0, inside the hidden span.
  g_blink.last_set = visible ? CURSOR_ON : CURSOR_OFF - dt;
  g_blink.last_dt = dt;
  st.CursorAnim = g_blink.last_set;
  return visible ? blink.on_s - phase : period - phase;
}

// Puts a shadow list in front of the list of each floating window or popup by giving the draw data
// a new array of lists. The windows' own lists are not altered.
void theme_add_shadows(const UiContext& ui, ImDrawData* draw_data) {
  if (draw_data == nullptr || draw_data->CmdListsCount == 0) return;
  ImGuiContext& g = *GImGui;
  const Visuals& v = ui.theme.current().visuals;
  g_frame_lists.clear();
  std::size_t used = 0;
  const ImVec2 display_min = draw_data->DisplayPos;
  const ImVec2 display_max(display_min.x + draw_data->DisplaySize.x, display_min.y + draw_data->DisplaySize.y);
  for (int i = 0; i < draw_data->CmdListsCount; ++i) {
    ImDrawList* list = draw_data->CmdLists[i];
    const ImGuiWindow* owner = nullptr;
    // Draw data does not name the window of a list, so it is found by pointer. A list that belongs
    // to no window gets no shadow.
    for (const ImGuiWindow* w : g.Windows)
      if (w->DrawList == list) owner = w;
    // Fixed panels, child windows and windows without a background are left out by their flags;
    // popups and tooltips qualify regardless.
    const bool floating = owner != nullptr && !(owner->Flags & ImGuiWindowFlags_ChildWindow) &&
                          !(owner->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) &&
                          !(owner->Flags & ImGuiWindowFlags_NoBackground);
    const bool popup = owner != nullptr && (owner->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip));
    if (floating || popup) {
      // Lists are reused from earlier frames and the pool grows only when a frame needs more.
      // Holding them by unique_ptr keeps their addresses valid when the vector reallocates.
      if (used == g_shadow_lists.size()) g_shadow_lists.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
      ImDrawList* dl = g_shadow_lists[used++].get();
      dl->_ResetForNewFrame();
      // A reset list has no texture or clip rectangle, and both must be set before anything is
      // added. Clipping to the whole display lets the shadow reach beyond its window.
      dl->PushTextureID(g.IO.Fonts->TexID);
      dl->PushClipRect(display_min, display_max);
      const ImVec2 max(owner->Pos.x + owner->Size.x, owner->Pos.y + owner->Size.y);
      paint_shadow(dl, owner->Pos, max, popup ? g.Style.PopupRounding : g.Style.WindowRounding,
                   popup ? v.popup_shadow : v.window_shadow);
      dl->_PopUnusedDrawCmd();
      // The shadow goes in before the window's list, so it falls on what lies behind and the
      // window covers its middle.
      g_frame_lists.push_back(dl);
      // The totals must include the added lists, because renderers may size their buffers from
      // them.
      draw_data->TotalVtxCount += dl->VtxBuffer.Size;
      draw_data->TotalIdxCount += dl->IdxBuffer.Size;
    }
    g_frame_lists.push_back(list);
  }
  // Without a shadow the original array is already right and stays in place.
  if (used == 0) return;
  draw_data->CmdLists = g_frame_lists.data();
  draw_data->CmdListsCount = static_cast<int>(g_frame_lists.size());
}

// Returns the opacity of a window that is opening or closing. Progress is kept under id in the
// current window's storage, so calls must come from the same window, and continue with open false
// until the result is 0 for the closing fade to play.
float window_fade(ImGuiID id, bool open) {
  ImGuiStorage* store = ImGui::GetStateStorage();
  const float before = store->GetFloat(id, 0.0f);
  const float step = ImGui::GetIO().DeltaTime / WINDOW_FADE_SECONDS;
  // The clamp also absorbs a long frame: a step above 1 simply finishes the fade.
  const float t = std::clamp(open ? before + step : before - step, 0.0f, 1.0f);
  store->SetFloat(id, t);
  // An idle window does not redraw itself, so frames are requested while the fade is under way and
  // stop at either end.
  if (t > 0.0f && t < 1.0f) shell_request_redraw();
  // Cubic easing, fast at first and slow at the end: t = 0.5 gives 1 - 0.125 = 0.875, while 0 and
  // 1 map to themselves.
  const float u = t - 1.0f;
  return 1.0f + u * u * u;
}

// Needs a matching pop_window_stroke, or the floating window's border colour would carry over to
// the panels drawn later.
void push_window_stroke(const UiContext& ui) {
  ImGui::PushStyleColor(ImGuiCol_Border, to_imgui(ui.theme.current().visuals.window_stroke.color));
}

void pop_window_stroke() { ImGui::PopStyleColor(); }

// The result refers into v, so v must outlive it. A value outside the enumeration gets the
// inactive look.
const WidgetVisuals& widget_visuals(const Visuals& v, WidgetState s) {
  switch (s) {
    case WidgetState::NonInteractive: return v.noninteractive;
    case WidgetState::Inactive: return v.inactive;
    case WidgetState::Hovered: return v.hovered;
    case WidgetState::Active: return v.active;
    case WidgetState::Open: return v.open;
  }
  return v.inactive;
}
