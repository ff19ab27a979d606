// The few layout helpers and widgets the views need beyond Dear ImGui's own: exact vertical space,
// labels in a family and colour, text fields on std::string, frames with a fill, stroke and inner
// margin around their content, equal columns, wrapping rows, text made of runs of several
// fonts, links, buttons with a fill of their own and a spinner.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme.h"

class UiContext;

// The font of a text style in the theme in use.
const FontId& style_font(const UiContext& ui, TextStyle style);

// `points` of vertical space between the last item and the next one (on top of the usual item
// spacing).
void space(float points);

// A label in the current font, wrapped at the right edge of the layout area.
void label(std::string_view text);
void label(std::string_view text, const Color32& colour);
// A label in a font family at a size (and colour).
void label_in(const UiContext& ui, std::string_view family, float size, std::string_view text);
void label_in(const UiContext& ui, std::string_view family, float size, const Color32& colour, std::string_view text);
// A label in a text style (and colour).
void label_styled(const UiContext& ui, TextStyle style, std::string_view text);
void label_styled(const UiContext& ui, TextStyle style, const Color32& colour, std::string_view text);
// The body text in the italic serif (the program's only italic face), for quotations.
void label_italic(const UiContext& ui, const Color32& colour, std::string_view text);

struct TextEditOptions {
  const char* hint = nullptr;
  float width = -1;  // desired width; negative: all the width available
  ImVec2 margin{8, 5};
  bool select_all = false;  // the text is all selected when the field gets the focus (or is given it again)
};
struct TextEditState {
  bool changed = false;
  bool had_focus = false;   // the field had the keyboard focus during this frame
  bool lost_focus = false;  // the field gave the focus up this frame
  bool got_focus = false;   // the field took the focus this frame
};
// Whether the text field `id` (in the current ID scope) is being edited: it holds the keyboard.
bool text_field_editing(const char* id);
// A single-line text field on `text`. `take_focus` gives it the keyboard focus.
TextEditState text_edit(const char* id, std::string& text, const TextEditOptions& o, bool take_focus = false);

// Scrolls the current window as little as it takes to show `rect` (screen coordinates) whole,
// with the item spacing above and below it; a rectangle taller than the window shows from its
// top. Takes effect in the next frame.
void scroll_into_view(const ImRect& rect);

// The rectangle (screen coordinates) is whole inside what the current window shows.
bool shown_in_view(const ImRect& rect);
// The current window is tall enough to show the rectangle whole, with the item spacing above and
// below it.
bool fits_in_view(const ImRect& rect);

// Presses of a key this frame (Enter counts the keypad's Enter too); never more than one.
bool key_pressed(ImGuiKey key, bool repeat = true);
// Takes this frame's press of the key at `index` (the toolkit's key index) from the widgets drawn
// after it; Enter's presses, the keypad's included.
void consume_key(int index);
void consume_enter();

// Lays the layout area out between the current x and `max_x` (absolute) until destroyed: new
// lines start at the current x and wrapping, widths and "available width" end at `max_x`.
class AreaScope {
 public:
  explicit AreaScope(float max_x);
  ~AreaScope();
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  ImGuiWindow* window_;
  float work_max_, content_max_;
};

struct FrameStyle {
  Color32 fill;  // a zero alpha draws no fill
  float stroke_width = 0;
  Color32 stroke;
  float margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
  float rounding = 0;
};

// A frame the full available width wide around its content (drawn by `content`), which lays out
// inside the inner margins. Returns the frame's rectangle, which is also the last item.
class FrameScope {
 public:
  explicit FrameScope(const FrameStyle& style);
  ~FrameScope();
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;
  ImRect end();

 private:
  FrameStyle style_;
  ImVec2 start_;
  float max_x_;
  ImDrawListSplitter splitter_;
  ImDrawList* list_;
  std::optional<AreaScope> area_;
  bool ended_ = false;
};

template <class F>
ImRect frame(const FrameStyle& style, F&& content) {
  FrameScope f(style);
  content();
  return f.end();
}

// `n` equal columns across the available width, each cell drawn by `cell(k)` for k = 0 .. n-1
// top-aligned; the next item goes under the tallest.
class ColumnsScope {
 public:
  explicit ColumnsScope(int n);
  void begin_cell(int k);
  void end_cell();
  void end();

 private:
  int n_;
  ImVec2 start_;
  float width_, spacing_, bottom_;
  std::optional<AreaScope> area_;
};

template <class F>
void columns(int n, F&& cell) {
  ColumnsScope c(n);
  for (int k = 0; k < n; ++k) {
    c.begin_cell(k);
    cell(k);
    c.end_cell();
  }
  c.end();
}

// Items placed left to right that go on to the next line when the next one would not fit.
class WrapRow {
 public:
  WrapRow();
  // Call before each item with the item's width.
  void next(float width);

 private:
  bool first_ = true;
  float max_x_;
};

// Where text made of runs breaks into lines no wider than `width`: at spaces (dropped at the end
// and the start of a line), after a hyphen or a dash between two letters, and at a line break
// ("\n"); never inside a number such as 97.561 or 1.5e-3. A no-break space (U+00A0) keeps the
// words beside it on one line, so a bullet or a label stays with the start of its text. A word
// wider than a whole line is cut between characters. `measure(run, text)` gives the width of a
// piece of one run; a width <= 0 breaks only at line breaks.
struct WrapPiece {
  std::size_t run;         // index of the run the piece is part of
  std::size_t begin, end;  // byte range within that run
  float x, width;          // place and width within its line
  int line;
};
std::vector<WrapPiece> wrap_runs(std::span<const std::string_view> runs, float width,
                                 const std::function<float(std::size_t, std::string_view)>& measure);

// One run of text of a layout of several fonts.
enum class RunAlign : unsigned char { Baseline, Top, Center, Bottom };
struct TextRun {
  std::string_view text;
  std::string_view family;
  float size = 14.5f;
  Color32 colour;
  RunAlign align = RunAlign::Baseline;
};
// The runs laid out as one item, wrapped at `wrap_width` (none when <= 0). Returns its rectangle.
ImRect rich_text(const UiContext& ui, std::span<const TextRun> runs, float wrap_width);

// A selectable label whose text wraps at the right edge of the layout area. Returns true when
// clicked.
bool selectable_wrapped(const char* id, std::string_view text, bool selected);

// A text in the hyperlink colour with a pointing hand and an underline while hovered. Returns true
// when clicked.
bool link(const UiContext& ui, const char* id, std::string_view text, TextStyle style = TextStyle::Body);

struct ButtonOptions {
  ImVec2 min_size{0, 0};
  std::optional<Color32> fill;  // a fixed fill instead of the state's
  std::optional<Color32> text;  // a fixed text colour instead of the state's
  std::string_view family;      // empty: the button text style
  float font_size = 0;
  bool frame = true;  // false: text only, no fill or stroke
  bool enabled = true;
  const char* tooltip = nullptr;
};
// A button drawn with the theme's per-state visuals and these options. Returns true when clicked.
bool button(const UiContext& ui, const char* label, const ButtonOptions& o);
// A button drawn with the per-state visuals, the button text style and padding, at least `size`
// and the interactive height tall. Returns true when clicked.
bool theme_button(const UiContext& ui, const char* label, ImVec2 size = ImVec2(0, 0));

// A turning arc of the given height; keeps frames coming while it shows.
void spinner(const UiContext& ui, float size, const Color32& colour);
