// Typeset formulas: the formula tree notation of the model document, its validation, and a small
// TeX-like layout engine with fixed metrics (every distance a constant times the current size)
// that turns a valid tree into a box of positioned drawing items and paints it.
//
// A node is a JSON array whose first element is its kind: "g" group, "i" identifier, "k" bold
// symbol, "n" number, "o" operator, "p" punctuation, "r" upright text, "t" prose, "s" space, "f"
// fraction, "q" radical, "^" "_" "^_" scripts, "a" accent, "d" delimiters, "L" big operator, "m"
// matrix. Coordinates are in points, x to the right and y downward, the baseline at y = 0.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Json;
class UiContext;
class UiFonts;

// Nothing when `v` is a valid tree, else the first error of a depth-first walk in argument order.
std::optional<std::string> validate_formula(const Json& v);

// The node ["g", list] holding copies of the nodes.
Json formula_group(const std::vector<Json>& nodes);

// One drawing item of a laid-out formula.
struct FormulaItem {
  enum class Kind : std::uint8_t { Text, Rect, Polyline, Disc, Ring };
  Kind kind = Kind::Rect;
  ImVec2 p0{0, 0};  // Text: top-left corner of the laid-out text; Rect: minimum corner; Disc, Ring: centre
  ImVec2 p1{0, 0};  // Rect: maximum corner
  float radius = 0;              // Disc, Ring
  float width = 0;               // stroke width of Polyline and Ring
  std::vector<ImVec2> points;    // Polyline (open)
  ImFont* font = nullptr;        // Text: the font, its size, the text and its colour
  float size = 0;
  std::string text;
  ImU32 colour = 0;

  static FormulaItem make_text(ImFont* font, float size, std::string text, ImU32 colour, ImVec2 offset);
  static FormulaItem rect(ImVec2 min, ImVec2 max);
  static FormulaItem polyline(std::vector<ImVec2> points, float width);
  static FormulaItem disc(ImVec2 centre, float radius);
  static FormulaItem ring(ImVec2 centre, float radius, float width);
};

struct FormulaBox {
  std::vector<FormulaItem> items;  // painted in this order
  float width = 0;
  float ascent = 0;   // extent above the baseline
  float descent = 0;  // extent below the baseline
  bool single_letter = false;  // the box of an "i" node of exactly one character
};

struct FormulaStyle {
  float size = 0;  // current font size s
  float base = 0;  // size of the whole formula b, the same for every descendant
  bool display = false;
};

struct FormulaContext {
  const UiFonts* fonts = nullptr;
  ImU32 formula_colour = 0;  // all items and all math text
  ImU32 text_colour = 0;     // prose ("t") nodes
};

// Script size ss(s, b) = max(0.71 s, 0.5 b).
float script_size(float s, float b);

// Lays out a valid tree; anything that is not a node of a known kind gives an empty box.
FormulaBox layout_node(const FormulaContext& ctx, const Json& node, const FormulaStyle& style);
// Appends the child's items moved by (dx, dy) and widens the parent's ascent and descent to cover
// them; the parent's width is left alone.
void place_box(FormulaBox& parent, FormulaBox&& child, float dx, float dy);
// One line of text in a family ("prose" names the proportional family) with estimated heights:
// ascent 0.74 size for capitals, digits and tall characters, else 0.54 size; descent 0.22 size
// for characters with descenders, else 0.02 size.
FormulaBox layout_text_run(const UiFonts& fonts, std::string_view text, std::string_view family, float size,
                           ImU32 colour);
// layout_node with the context's fonts, one colour for everything and the style (size, size, display).
FormulaBox layout_with_fonts(const UiContext& ui, const Json& node, ImU32 colour, float size);

// Paints the items with the box's baseline starting at `origin`; text keeps the colour it was laid
// out with, shapes take `colour`.
void paint_formula(ImDrawList* painter, const std::vector<FormulaItem>& items, ImU32 colour, ImVec2 origin);

// Content between delimiters that grow with it, big operators with limits, matrices.
FormulaBox layout_delimited(const FormulaContext& ctx, std::string_view left, std::string_view right,
                            const FormulaStyle& style, FormulaBox content);
FormulaBox stretchy_delimiter(std::string_view text, float T, float D, float s, const FormulaContext& ctx);
std::vector<ImVec2> paren_points(float T, float D, float width, bool left);
// `lower` and `upper` may be null (absent).
FormulaBox layout_big_operator(const FormulaContext& ctx, std::string_view symbol, const Json* lower,
                               const Json* upper, const FormulaStyle& style);
FormulaBox layout_matrix(const FormulaContext& ctx, const Json& rows, std::string_view left, std::string_view right,
                         std::string_view align, const FormulaStyle& style);

struct FormulaMetrics {
  float width = 0, ascent = 0, descent = 0;
};
using TypesetResult = std::variant<FormulaMetrics, std::string>;

// Validates and measures a tree in display style at `size`: its metrics, or the validation error,
// or "empty or not finite: {w} x {a}+{d}" for a box that is not finite or has no width.
TypesetResult typeset_formula(const UiFonts& fonts, const Json& tree, float size);

struct TypesetJob {
  const Json* tree = nullptr;
  float size = 0;
};
// Typesets every job in an offscreen toolkit context (no window, no OpenGL) with the application's
// fonts, inside one frame of that context; results in job order. The current toolkit context, if
// any, is current again afterwards.
std::vector<TypesetResult> typeset_formulas_offscreen(const std::vector<TypesetJob>& jobs);
