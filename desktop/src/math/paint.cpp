// Painting a laid-out formula with a Dear ImGui draw list.
#include <cmath>

#include "math/formula.h"

namespace {

// Dear ImGui snaps text to whole pixels (it floors the position); formulas place their runs at
// fractions of a point, so the glyphs are moved back horizontally by the part that was cut off,
// and rounded (rather than floored) vertically to stay sharp.
void add_text(ImDrawList* dl, const FormulaItem& t, ImVec2 pos) {
  if (t.text.empty() || t.font == nullptr) return;
  const float fx = std::floor(pos.x);
  const int first = dl->VtxBuffer.Size;
  dl->AddText(t.font, t.size, ImVec2(fx, std::round(pos.y)), t.colour, t.text.data(), t.text.data() + t.text.size());
  const float shift = pos.x - fx;
  for (int i = first; i < dl->VtxBuffer.Size; ++i) dl->VtxBuffer[i].pos.x += shift;
}

}  // namespace

void paint_formula(ImDrawList* dl, const std::vector<FormulaItem>& items, ImU32 colour, ImVec2 origin) {
  const auto at = [&](ImVec2 p) { return ImVec2(origin.x + p.x, origin.y + p.y); };
  const bool visible = (colour & IM_COL32_A_MASK) != 0;
  std::vector<ImVec2> pts;
  for (const FormulaItem& it : items) {
    switch (it.kind) {
      case FormulaItem::Kind::Text:
        add_text(dl, it, at(it.p0));
        break;
      case FormulaItem::Kind::Rect:
        dl->AddRectFilled(at(it.p0), at(it.p1), colour, 0.0f);
        break;
      case FormulaItem::Kind::Polyline:
        if (it.width <= 0 || !visible || it.points.size() < 2) break;
        pts.clear();
        for (ImVec2 q : it.points) pts.push_back(at(q));
        dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), colour, ImDrawFlags_None, it.width);
        break;
      case FormulaItem::Kind::Disc:
        dl->AddCircleFilled(at(it.p0), it.radius, colour);
        break;
      case FormulaItem::Kind::Ring:
        if (it.width > 0) dl->AddCircle(at(it.p0), it.radius, colour, 0, it.width);
        break;
    }
  }
}
