// The constructs that grow with their content: delimiters drawn as strokes around tall content,
// big operators with limits beside or above and below, and matrices.
#include <algorithm>
#include <cmath>

#include "json.h"
#include "math/formula.h"
#include "math/nodes.h"

namespace {

constexpr float PI_F = 3.14159265358979f;

// Brace profile: 0.45 along the sides, out to 0.82 at both ends, in to 0.08 at the middle.
float brace_x(float u) {
  // Smoothstep: 0 at 0 and 1 at 1 with zero slope at both, so the curved parts run into the
  // straight side without a kink.
  const auto S = [](float x) { return x * x * (3.0f - 2.0f * x); };
  // At u = 0.82 this still gives 0.45, and at u = 1 it gives 0.82. Past 1 the smoothstep would
  // turn back, so the caller clamps u.
  if (u > 0.82f) return 0.45f + 0.37f * S((u - 0.82f) / 0.18f);
  if (u < 0.18f) return 0.45f - 0.37f * S((0.18f - u) / 0.18f);
  return 0.45f;
}

bool is_integral(std::string_view symbol) {
  for (std::string_view s : {"∫", "∬", "∭", "∮", "∯"})
    if (symbol == s) return true;
  return false;
}

// A limit may be absent in two ways, as a null pointer or as a JSON null. Both give nullopt, so
// that layout_big_operator reserves no room for it.
std::optional<FormulaBox> layout_optional(const FormulaContext& ctx, const Json* node, const FormulaStyle& st) {
  if (node == nullptr || node->is_null()) return std::nullopt;
  return layout_node(ctx, *node, st);
}

}  // namespace

// Samples 17 points from the top (-T) to the bottom (D), with y growing downwards. The sine is 0
// at both ends and 1 halfway, so a left parenthesis runs from 0.7 of the width to 0.25 and back,
// and a right one mirrors it from 0.3 to 0.75.
std::vector<ImVec2> paren_points(float T, float D, float width, bool left) {
  std::vector<ImVec2> pts;
  pts.reserve(17);
  for (int i = 0; i <= 16; ++i) {
    const float f = static_cast<float>(i) / 16.0f;
    const float bulge = 0.45f * std::sin(PI_F * f);
    const float x = left ? 0.7f - bulge : 0.3f + bulge;
    pts.push_back(ImVec2(x * width, -T + f * (T + D)));
  }
  return pts;
}

FormulaBox stretchy_delimiter(std::string_view text, float T, float D, float s, const FormulaContext& ctx) {
  const float w = 0.45f * s;
  // The lower bound keeps strokes visible in small text: at s = 12 the product is 0.9, so 1.3 is
  // used.
  const float t = std::max(0.075f * s, 1.3f);
  // The middle of the span from -T to D, not the baseline: T = 20 and D = 10 give -5, which is 5
  // above the baseline.
  const float m = (D - T) / 2.0f;
  const auto P = [&](float fx, float y) { return ImVec2(fx * w, y); };
  std::vector<std::vector<ImVec2>> lines;
  if (text == "(" || text == ")") {
    lines.push_back(paren_points(T, D, w, text == "("));
  } else if (text == "[") {
    lines.push_back({P(0.8f, -T), P(0.35f, -T), P(0.35f, D), P(0.8f, D)});
  } else if (text == "]") {
    lines.push_back({P(0.2f, -T), P(0.65f, -T), P(0.65f, D), P(0.2f, D)});
  } else if (text == "⌈") {
    lines.push_back({P(0.8f, -T), P(0.35f, -T), P(0.35f, D)});
  } else if (text == "⌉") {
    lines.push_back({P(0.2f, -T), P(0.65f, -T), P(0.65f, D)});
  } else if (text == "⌊") {
    lines.push_back({P(0.35f, -T), P(0.35f, D), P(0.8f, D)});
  } else if (text == "⌋") {
    lines.push_back({P(0.65f, -T), P(0.65f, D), P(0.2f, D)});
  } else if (text == "|") {
    lines.push_back({P(0.5f, -T), P(0.5f, D)});
  } else if (text == "‖") {
    lines.push_back({P(0.35f, -T), P(0.35f, D)});
    lines.push_back({P(0.65f, -T), P(0.65f, D)});
  } else if (text == "⟨") {
    lines.push_back({P(0.8f, -T), P(0.25f, m), P(0.8f, D)});
  } else if (text == "⟩") {
    lines.push_back({P(0.2f, -T), P(0.75f, m), P(0.2f, D)});
  } else if (text == "{" || text == "}") {
    std::vector<ImVec2> pts;
    pts.reserve(49);
    for (int i = 0; i <= 48; ++i) {
      const float y = -T + (static_cast<float>(i) / 48.0f) * (T + D);
      // Distance from the middle as a fraction of half the height: 0 at the point of the brace, 1
      // at its ends. The clamp catches rounding just above 1. With 49 samples, number 24 falls on
      // the middle, so the point is not cut off.
      const float u = std::min(std::fabs(y - m) / ((T + D) / 2.0f), 1.0f);
      const float g = brace_x(u);
      pts.push_back(P(text == "{" ? g : 1.0f - g, y));
    }
    lines.push_back(std::move(pts));
  } else {
    // A text without a stroke form is set from the font at size s, so it ignores T and D and does
    // not grow.
    return layout_text_run(*ctx.fonts, text, "math", s, ctx.formula_colour);
  }
  FormulaBox box;
  box.width = w;
  box.ascent = T;
  box.descent = D;
  for (std::vector<ImVec2>& pts : lines) box.items.push_back(FormulaItem::polyline(std::move(pts), t));
  return box;
}

// Sets content between two delimiters on one baseline. Up to 1.15 s of content height the
// delimiters are font glyphs, above that they are strokes: with s = 20 the switch comes at 23.
FormulaBox layout_delimited(const FormulaContext& ctx, std::string_view left, std::string_view right,
                            const FormulaStyle& st, FormulaBox content) {
  const float s = st.size;
  const float H = content.ascent + content.descent;
  const bool tall = H > 1.15f * s;
  // These minimum extents matter for strokes alone: content lying wholly above the baseline still
  // gets a delimiter that reaches below it.
  const float A = std::max(content.ascent, 0.74f * s);
  const float D = std::max(content.descent, 0.22f * s);
  const auto side = [&](std::string_view text) {
    // An empty side draws nothing but keeps a sliver of space.
    if (text.empty()) {
      FormulaBox gap;
      gap.width = 0.05f * s;
      return gap;
    }
    if (!tall) return layout_text_run(*ctx.fonts, text, "math", s, ctx.formula_colour);
    return stretchy_delimiter(text, A + 0.08f * s, D + 0.08f * s, s, ctx);
  };
  const float pad = tall ? 0.10f * s : 0.04f * s;
  FormulaBox box;
  float w = 0;
  FormulaBox l = side(left);
  // The width is read before the box is moved into place_box, because the moved-from box must not
  // be relied on afterwards. The same order is kept for the content, the right side and in the
  // functions below.
  float lw = l.width;
  place_box(box, std::move(l), 0, 0);
  w += lw;
  w += pad;
  const float cw = content.width;
  place_box(box, std::move(content), w, 0);
  w += cw;
  w += pad;
  FormulaBox r = side(right);
  const float rw = r.width;
  place_box(box, std::move(r), w, 0);
  w += rw;
  box.width = w;
  return box;
}

// Sets an operator with its optional limits, either centred above and below it or as scripts at
// its right. Limits are laid out at script size and never in display style.
FormulaBox layout_big_operator(const FormulaContext& ctx, std::string_view symbol, const Json* lower,
                               const Json* upper, const FormulaStyle& st) {
  const float s = st.size, b = st.base;
  const FormulaStyle limit{script_size(s, b), b, false};
  std::optional<FormulaBox> L = layout_optional(ctx, lower, limit);
  std::optional<FormulaBox> U = layout_optional(ctx, upper, limit);

  FormulaBox G;
  bool stacked = true;
  bool integral = false;
  // A symbol of several characters is set as a word at normal size, and its limits are stacked
  // even outside display style. A single character is enlarged, and its limits are stacked in
  // display style unless it is an integral.
  if (char_count(symbol) >= 2) {
    G = layout_text_run(*ctx.fonts, symbol, "math", s, ctx.formula_colour);
  } else {
    integral = is_integral(symbol);
    const float f = st.display ? (integral ? 1.75f : 1.45f) : (integral ? 1.25f : 1.1f);
    FormulaBox run = layout_text_run(*ctx.fonts, symbol, "math", s * f, ctx.formula_colour);
    // The extents are fixed fractions of the enlarged size, used in place of those of the text
    // run. For a non-integral in display style with s = 20, the size is 29, a_g 22.33 and d_g
    // 7.25, so dy is 1.54 and the final extents are 20.79 and 8.79, whose middle is 6, or 0.3 s,
    // above the baseline.
    const float a_g = (integral ? 0.93f : 0.77f) * s * f;
    const float d_g = (integral ? 0.26f : 0.25f) * s * f;
    // Moved down so that the symbol's middle sits on the math axis, 0.3 s above the baseline.
    const float dy = -0.3f * s + (a_g - d_g) / 2.0f;
    G.width = run.width;
    place_box(G, std::move(run), 0, dy);
    // Set after place_box so that these estimates replace whatever extents it left in G.
    G.ascent = a_g - dy;
    G.descent = d_g + dy;
    stacked = st.display && !integral;
  }

  FormulaBox box;
  const float gw = G.width, ga = G.ascent, gd = G.descent;
  if (stacked) {
    // All parts are centred in the widest one, so a wide limit pushes the operator inwards and
    // never sticks out on the left.
    float W = gw;
    if (U) W = std::max(W, U->width);
    if (L) W = std::max(W, L->width);
    const float gap = 0.12f * s;
    place_box(box, std::move(G), (W - gw) / 2.0f, 0);
    if (U) {
      // Puts the limit's lowest point one gap above the operator's top; the lower limit mirrors
      // this with its ascent.
      const float x = (W - U->width) / 2.0f, y = -(ga + gap + U->descent);
      place_box(box, std::move(*U), x, y);
    }
    if (L) {
      const float x = (W - L->width) / 2.0f, y = gd + gap + L->ascent;
      place_box(box, std::move(*L), x, y);
    }
    box.width = W + 0.1f * s;
    return box;
  }
  place_box(box, std::move(G), 0, 0);
  float limits_w = 0;
  if (U) {
    const float k = integral ? 0.0f : 0.04f * s;
    // The baseline sits 0.35 s below the operator's top, raised by the limit's descent up to 0.1
    // s: s = 20, ga = 20 and a descent of 3 give -15.
    const float y = -(ga - 0.35f * s + std::min(U->descent, 0.1f * s));
    limits_w = std::max(limits_w, U->width);
    place_box(box, std::move(*U), gw + k, y);
  }
  if (L) {
    // Pulls an integral's lower limit back to the left, under the sign.
    const float j = integral ? 0.18f * s : 0.0f;
    const float y = gd - 0.1f * s + 0.5f * L->ascent;
    limits_w = std::max(limits_w, L->width);
    place_box(box, std::move(*L), gw - j, y);
  }
  // Both limits start near the operator's right edge, so the wider one counts and not their sum.
  box.width = gw + limits_w + 0.12f * s;
  return box;
}

// Works in two passes, since a cell can be placed only when the widest cell of its column and the
// tallest of its row are known. Rows may differ in length; a short one leaves its last columns
// blank.
FormulaBox layout_matrix(const FormulaContext& ctx, const Json& rows, std::string_view left, std::string_view right,
                         std::string_view align, const FormulaStyle& st) {
  const float s = st.size;
  const FormulaStyle cell{s, st.base, false};
  std::vector<std::vector<FormulaBox>> cells;
  std::size_t columns = 0;
  if (rows.is_array()) {
    for (const Json& row : rows.items()) {
      std::vector<FormulaBox>& out = cells.emplace_back();
      if (row.is_array())
        for (const Json& c : row.items()) out.push_back(layout_node(ctx, c, cell));
      columns = std::max(columns, out.size());
    }
  }
  std::vector<float> cw(columns, 0.0f);
  std::vector<float> ra(cells.size()), rd(cells.size());
  float H = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Minimum extents keep an empty row 0.9 s high.
    ra[i] = 0.7f * s;
    rd[i] = 0.2f * s;
    for (std::size_t j = 0; j < cells[i].size(); ++j) {
      cw[j] = std::max(cw[j], cells[i][j].width);
      ra[i] = std::max(ra[i], cells[i][j].ascent);
      rd[i] = std::max(rd[i], cells[i][j].descent);
    }
    H += ra[i] + rd[i];
  }
  // Row gaps lie between rows, so there are none without rows.
  H += 0.28f * s * static_cast<float>(cells.empty() ? 0 : cells.size() - 1);
  // Centres the matrix 0.3 s above the baseline. Two minimum rows at s = 20 give H = 41.6 and top
  // = 26.8, leaving 14.8 below.
  const float top = 0.3f * s + H / 2.0f;

  const bool rl = align == "rl", l = align == "l";
  const auto gap_after = [&](std::size_t j) { return l ? s : rl ? (j % 2 == 0 ? s : 0.0f) : 0.8f * s; };
  std::vector<float> X(columns, 0.0f);
  float width = 0;
  for (std::size_t j = 0; j < columns; ++j) {
    X[j] = width;
    width += cw[j];
    if (j + 1 < columns) width += gap_after(j);
  }

  FormulaBox body;
  float y_top = 0;  // Σ over earlier rows of (ra + rd + 0.28 s)
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const float y = y_top - top + ra[i];
    for (std::size_t j = 0; j < cells[i].size(); ++j) {
      FormulaBox& c = cells[i][j];
      // Cells are centred unless align says otherwise: in a column 30 wide, a cell 10 wide is
      // offset by 10 when centred, 20 when right-aligned and 0 when left-aligned.
      float off = (cw[j] - c.width) / 2.0f;
      if (l || (rl && j % 2 == 1)) off = 0;
      if (rl && j % 2 == 0) off = cw[j] - c.width;
      place_box(body, std::move(c), X[j] + off, y);
    }
    y_top += ra[i] + rd[i] + 0.28f * s;
  }
  body.width = width;
  body.ascent = std::max(body.ascent, top);
  // Without rows H - top is negative, and the maximum keeps the descent from being lowered to it.
  body.descent = std::max(body.descent, H - top);
  if (left.empty() && right.empty()) return body;

  const float A = body.ascent, D = body.descent;
  FormulaBox box;
  float w = 0;
  if (!left.empty()) {
    // Matrix delimiters go straight to stretchy_delimiter, with no height test as in
    // layout_delimited. A missing one still leaves its 0.18 s of padding when the other is
    // present.
    FormulaBox lb = stretchy_delimiter(left, A + 0.06f * s, D + 0.06f * s, s, ctx);
    const float lw = lb.width;
    place_box(box, std::move(lb), 0, 0);
    w += lw;
  }
  w += 0.18f * s;
  const float bw = body.width;
  place_box(box, std::move(body), w, 0);
  w += bw;
  w += 0.18f * s;
  if (!right.empty()) {
    FormulaBox rb = stretchy_delimiter(right, A + 0.06f * s, D + 0.06f * s, s, ctx);
    const float rw = rb.width;
    place_box(box, std::move(rb), w, 0);
    w += rw;
  }
  box.width = w;
  return box;
}
