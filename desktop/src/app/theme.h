// The window's look in a dark and a light variant: the frame palette the views draw with, and the
// toolkit style (visuals, text styles, spacing) that apply_theme writes.
//
// Dear ImGui keeps a single style; this layer keeps one ThemeStyle per theme, holding the visual
// values as given (some of which Dear ImGui cannot show by itself: window shadows, per-state
// strokes, rounding and expansion, the text-cursor blink timing) and the Dear ImGui style they map
// to, and copies the style of the theme in use into the context.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class UiContext;

// An 8-bit colour with premultiplied alpha (opaque colours are plain #RRGGBB).
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color32&, const Color32&) = default;
};

constexpr Color32 rgb(std::uint32_t hex) {
  return Color32{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                 static_cast<std::uint8_t>(hex), 255};
}

// Every channel, alpha included, times `factor` in single precision, + 0.5, clamped, truncated.
Color32 linear_multiply(Color32 c, float factor);
// Dear ImGui's packed straight-alpha colour (0xAABBGGRR) that blends like the premultiplied one.
ImU32 to_imgui(Color32 c);
ImVec4 to_imgui_vec4(Color32 c);

struct Palette {
  Color32 background, panel, card, border, text, muted, accent, good, bad, well;
};

// The frame palette of a theme: the light or the dark column.
Palette palette(bool dark);

struct Stroke {
  float width = 0;
  Color32 color;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct Shadow {
  ImVec2 offset{0, 0};
  float blur = 0, spread = 0;
  Color32 color;
};

struct WidgetVisuals {
  Color32 bg_fill, weak_bg_fill;
  Stroke bg_stroke, fg_stroke;  // fg_stroke.color is the text colour of the state
  float rounding = 0, expansion = 0;
};

struct CursorBlink {
  bool blink = true;
  float on_s = 0.5f, off_s = 0.5f;
  bool preview = false;
};

struct Visuals {
  bool dark_mode = true;
  Stroke text_cursor;
  CursorBlink cursor_blink;
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  Color32 selection_fill;
  Stroke selection_stroke;
  Color32 hyperlink, faint_bg, extreme_bg, code_bg, warn_fg, error_fg;
  float window_rounding = 0;
  Shadow window_shadow;
  Color32 window_fill;
  Stroke window_stroke;
  float menu_rounding = 0;
  Color32 panel_fill;
  Shadow popup_shadow;
  float resize_corner_size = 0, clip_rect_margin = 0;
};

enum class TextStyle { Heading, Body, Button, Small, Monospace };

struct FontId {
  float size = 0;
  std::string family;  // FAMILY_PROPORTIONAL, FAMILY_MONOSPACE or a named family
  friend bool operator==(const FontId&, const FontId&) = default;
};

struct Spacing {
  ImVec2 item_spacing{0, 0};
  ImVec2 button_padding{0, 0};
  float interact_height = 0;
};

struct ThemeStyle {
  Visuals visuals;
  std::vector<std::pair<TextStyle, FontId>> text_styles;
  Spacing spacing;
  ImGuiStyle imgui;  // what Dear ImGui draws with while this theme is in use

  const FontId* text_style(TextStyle s) const;
};

struct UiTheme {
  UiTheme();
  // The theme preference. Before any apply_theme it is the toolkit's own fallback, dark (Dear
  // ImGui's default style is its dark one; the window system reports no preference here).
  bool dark = true;
  ThemeStyle dark_style, light_style;

  const ThemeStyle& current() const { return dark ? dark_style : light_style; }
};

// The theme a start option asks for: "dark" and "light" exactly; anything else (or none) follows the
// system, which here is the toolkit's current preference.
bool theme_is_dark(const std::string* option, const UiTheme& theme);

// Sets the preference, writes the visuals of that theme into its style only, then the text styles
// and spacing into both styles, and makes the chosen style the context's live style.
void apply_theme(UiContext& ui, bool dark);
void apply_text_styles(ThemeStyle& style);

// Makes a text style's font current (see push_font); pop with pop_font().
void push_text_style(const UiContext& ui, TextStyle s);

// Called by the shell after ImGui::NewFrame: paces the blinking text cursor (0.5 s on, 0.5 s off;
// Dear ImGui's own rhythm is 0.8 s and 0.4 s). Returns the seconds until the cursor next changes,
// or a negative number when no text field is being edited.
double theme_begin_frame(const UiContext& ui);

// Called by the shell after ImGui::Render: puts a soft drop shadow under every floating window
// (window shadow) and every popup, menu and tooltip (popup shadow). Panels, windows made with
// ImGuiWindowFlags_NoBringToFrontOnFocus, get none.
void theme_add_shadows(const UiContext& ui, ImDrawData* draw_data);

// How far a window has faded in: windows fade in when opened and out when closed over
// WINDOW_FADE_SECONDS, easing with f(t) = 1 + (t - 1)^3. Push the result as ImGuiStyleVar_Alpha and
// keep drawing the window while it is above 0; asks the shell for frames while it changes.
inline constexpr float WINDOW_FADE_SECONDS = 1.0f / 12.0f;
float window_fade(ImGuiID id, bool open);

// Floating windows are stroked with the window stroke, panels and frames with the widgets'
// background stroke: push around ImGui::Begin of a floating window.
void push_window_stroke(const UiContext& ui);
void pop_window_stroke();

// Widget frame of a state painted with the theme's visuals, as Dear ImGui's own frames cannot
// (per-state rounding, stroke and expansion): for custom widgets such as theme_button (widgets.h).
enum class WidgetState { NonInteractive, Inactive, Hovered, Active, Open };
const WidgetVisuals& widget_visuals(const Visuals& v, WidgetState s);
