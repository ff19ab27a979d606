#include "app/fans.h"

#include <imgui.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The fan that starts at idx[0]: triangles (a, a+s, a+2s), (a, a+2s, a+3s), ... with the step s
// of Dear ImGui's convex fills (1 without anti-aliasing; 2 with it, the rim's outer points lying
// between). Returns its number of triangles (0 when idx[0..2] starts none).
int fan_length(const ImDrawIdx* idx, int count, unsigned& first, unsigned& step) {
  if (count < 3) return 0;
  const unsigned a = idx[0];
  const unsigned s = static_cast<unsigned>(idx[1]) - a;
  if (idx[1] <= a || (s != 1 && s != 2)) return 0;
  int t = 0;
  while (3 * (t + 1) <= count && idx[3 * t] == a && idx[3 * t + 1] == a + s * (t + 1) &&
         idx[3 * t + 2] == a + s * (t + 2))
    ++t;
  first = a, step = s;
  return t;
}

double cross(const ImVec2& o, const ImVec2& p, const ImVec2& q) {
  return (static_cast<double>(p.x) - o.x) * (static_cast<double>(q.y) - o.y) -
         (static_cast<double>(p.y) - o.y) * (static_cast<double>(q.x) - o.x);
}

// The fan's points share one colour and one texture coordinate, and make a convex polygon that
// winds once around: every turn the same way, the fan's angles at its first point within a half
// turn.
bool plain_convex(const std::vector<const ImDrawVert*>& p) {
  const ImDrawVert& v0 = *p[0];
  for (const ImDrawVert* v : p)
    if (v->col != v0.col || v->uv.x != v0.uv.x || v->uv.y != v0.uv.y) return false;
  const std::size_t n = p.size();
  int sign = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double c = cross(p[(k + n - 1) % n]->pos, p[k]->pos, p[(k + 1) % n]->pos);
    if (std::fabs(c) < 1e-9) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  double angle = 0;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const double ax = p[k]->pos.x - v0.pos.x, ay = p[k]->pos.y - v0.pos.y;
    const double bx = p[k + 1]->pos.x - v0.pos.x, by = p[k + 1]->pos.y - v0.pos.y;
    angle += std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
  }
  return angle < M_PI + 1e-6;
}

double distance2(const ImVec2& a, const ImVec2& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

// Triangulates the convex polygon p (in its order) by cutting off, each time, the corner whose
// two neighbours are closest: the rim's short corners go first, the long cuts across the middle
// last. Writes the triangles' point numbers (in the polygon's winding) to `out`.
void cut_shortest_ears(const std::vector<const ImDrawVert*>& p, std::vector<int>& out) {
  const int n = static_cast<int>(p.size());
  std::vector<int> prev(n), next(n);
  std::vector<double> diagonal(n);
  for (int k = 0; k < n; ++k) prev[k] = (k + n - 1) % n, next[k] = (k + 1) % n;
  for (int k = 0; k < n; ++k) diagonal[k] = distance2(p[prev[k]]->pos, p[next[k]]->pos);
  int head = 0;
  out.clear();
  for (int left = n; left > 3; --left) {
    int best = head;
    double best_d = std::numeric_limits<double>::infinity();
    int k = head;
    for (int i = 0; i < left; ++i, k = next[k])
      if (diagonal[k] < best_d) best_d = diagonal[k], best = k;
    const int a = prev[best], b = next[best];
    out.insert(out.end(), {a, best, b});
    next[a] = b, prev[b] = a;
    if (head == best) head = b;
    diagonal[a] = distance2(p[prev[a]]->pos, p[b]->pos);
    diagonal[b] = distance2(p[a]->pos, p[next[b]]->pos);
  }
  out.insert(out.end(), {prev[head], head, next[head]});
}

}  // namespace

void cut_fill_fans(ImDrawList* list) {
  std::vector<const ImDrawVert*> points;
  std::vector<int> triangles;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.UserCallback != nullptr) continue;
    ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
    const int count = static_cast<int>(cmd.ElemCount);
    for (int at = 0; at + 3 <= count;) {
      unsigned first = 0, step = 0;
      const int t = fan_length(idx + at, count - at, first, step);
      if (t < 3) {  // a triangle or a quad: nothing to gain
        at += 3 * (t > 0 ? t : 1);
        continue;
      }
      const unsigned last = first + step * static_cast<unsigned>(t + 1);
      if (static_cast<std::size_t>(cmd.VtxOffset) + last >= static_cast<std::size_t>(list->VtxBuffer.Size)) {
        at += 3 * t;
        continue;
      }
      points.clear();
      for (int k = 0; k < t + 2; ++k) points.push_back(vtx + first + step * static_cast<unsigned>(k));
      if (plain_convex(points)) {
        cut_shortest_ears(points, triangles);
        for (int i = 0; i < 3 * t; ++i)
          idx[at + i] = static_cast<ImDrawIdx>(first + step * static_cast<unsigned>(triangles[i]));
      }
      at += 3 * t;
    }
  }
}

void cut_fill_fans(ImDrawData* draw_data) {
  for (int i = 0; i < draw_data->CmdListsCount; ++i) cut_fill_fans(draw_data->CmdLists[i]);
}

namespace {

// The triangle's points are fully opaque and sample the white pixel.
bool opaque_white(const ImDrawVert* vtx, const ImDrawIdx* t, ImVec2 white_uv) {
  for (int k = 0; k < 3; ++k) {
    const ImDrawVert& v = vtx[t[k]];
    if (((v.col >> IM_COL32_A_SHIFT) & 0xFF) != 0xFF || v.uv.x != white_uv.x || v.uv.y != white_uv.y) return false;
  }
  return true;
}

double area(const ImDrawVert* vtx, const ImDrawIdx* t) {
  return std::fabs(cross(vtx[t[0]].pos, vtx[t[1]].pos, vtx[t[2]].pos)) / 2;
}

}  // namespace

void split_opaque_runs(ImDrawList* list, ImTextureID atlas, ImVec2 white_uv, const OpaqueRuns& how) {
  ImVector<ImDrawCmd> out;
  bool split = false;
  const auto piece = [&out](const ImDrawCmd& from, unsigned first, unsigned count, ImTextureID tex) {
    if (count == 0) return;
    ImDrawCmd c = from;
    c.IdxOffset = from.IdxOffset + first;
    c.ElemCount = count;
    c.TextureId = tex;
    out.push_back(c);
  };
  const auto callback = [&out](const ImDrawCmd& from, ImDrawCallback f) {
    ImDrawCmd c = from;
    c.ElemCount = 0;
    c.UserCallback = f;
    c.UserCallbackData = nullptr;
    out.push_back(c);
  };
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.UserCallback != nullptr || cmd.TextureId != atlas) {
      out.push_back(cmd);
      continue;
    }
    const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list->VtxBuffer.Data + cmd.VtxOffset;
    unsigned kept = 0;  // indices before this one already in `out`
    for (unsigned at = 0; at + 3 <= cmd.ElemCount;) {
      unsigned end = at;
      double covered = 0;
      while (end + 3 <= cmd.ElemCount && opaque_white(vtx, idx + end, white_uv)) covered += area(vtx, idx + end), end += 3;
      if (end == at) {
        at += 3;
        continue;
      }
      if (covered >= how.min_area) {
        piece(cmd, kept, at - kept, atlas);
        callback(cmd, how.begin);
        piece(cmd, at, end - at, how.white);
        callback(cmd, how.end);
        kept = end;
        split = true;
      }
      at = end;
    }
    piece(cmd, kept, cmd.ElemCount - kept, atlas);
  }
  if (split) list->CmdBuffer.swap(out);
}

void split_opaque_runs(ImDrawData* draw_data, const OpaqueRuns& how) {
  const ImFontAtlas* fonts = ImGui::GetIO().Fonts;
  for (int i = 0; i < draw_data->CmdListsCount; ++i)
    split_opaque_runs(draw_data->CmdLists[i], fonts->TexID, fonts->TexUvWhitePixel, how);
}
