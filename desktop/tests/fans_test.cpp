#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/fans.h"
#include "ui_fixture.h"

namespace {

constexpr ImU32 CARD = IM_COL32(32, 31, 40, 255);

// A draw list of the test context's frame, ready for shapes.
struct TestList {
  ImDrawList list{ImGui::GetDrawListSharedData()};
  TestList() {
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  }
};

struct Tri {
  ImVec2 a, b, c;
  bool one_colour;  // false: a fringe triangle of the anti-aliased rim
};

std::vector<Tri> triangles(const ImDrawList& l) {
  std::vector<Tri> out;
  for (const ImDrawCmd& cmd : l.CmdBuffer)
    for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
      const ImDrawIdx* x = l.IdxBuffer.Data + cmd.IdxOffset + i;
      const ImDrawVert* v = l.VtxBuffer.Data + cmd.VtxOffset;
      const bool one_colour = v[x[0]].col == v[x[1]].col && v[x[1]].col == v[x[2]].col;
      out.push_back(Tri{v[x[0]].pos, v[x[1]].pos, v[x[2]].pos, one_colour});
    }
  return out;
}

// Coverage is decided exactly, as a GPU decides it, so that a sample on an edge shared by two
// triangles counts once whatever the last bits of the toolkit's arc points are. Every point (the
// triangles' corners and the samples) is a multiple of 2^-32 (any float of at least 2^-9 is), so
// it is held as an integer in those units and the edge tests are exact integer products.
constexpr double kUnits = 4294967296.0;  // 2^32

struct Fixed {
  std::int64_t x, y;
};

Fixed fixed(double x, double y) {
  const double fx = x * kUnits, fy = y * kUnits;
  EXPECT_EQ(fx, std::nearbyint(fx)) << x << " is no multiple of 2^-32";
  EXPECT_EQ(fy, std::nearbyint(fy)) << y << " is no multiple of 2^-32";
  return {static_cast<std::int64_t>(fx), static_cast<std::int64_t>(fy)};
}

__int128 cross(Fixed o, Fixed p, Fixed q) {
  return static_cast<__int128>(p.x - o.x) * (q.y - o.y) - static_cast<__int128>(p.y - o.y) * (q.x - o.x);
}

// A triangle in exact units, wound so that its area is positive; degenerate ones cover nothing.
struct ExactTri {
  Fixed p[3];
  Fixed lo, hi;
};

std::vector<ExactTri> exact(const std::vector<Tri>& ts) {
  std::vector<ExactTri> out;
  for (const Tri& t : ts) {
    ExactTri e{{fixed(t.a.x, t.a.y), fixed(t.b.x, t.b.y), fixed(t.c.x, t.c.y)}, {}, {}};
    const __int128 area = cross(e.p[0], e.p[1], e.p[2]);
    if (area == 0) continue;
    if (area < 0) std::swap(e.p[1], e.p[2]);
    e.lo = {std::min({e.p[0].x, e.p[1].x, e.p[2].x}), std::min({e.p[0].y, e.p[1].y, e.p[2].y})};
    e.hi = {std::max({e.p[0].x, e.p[1].x, e.p[2].x}), std::max({e.p[0].y, e.p[1].y, e.p[2].y})};
    out.push_back(e);
  }
  return out;
}

// The top-left rule: a point on an edge belongs to the triangle for which the edge runs down the
// screen, or runs exactly level leftwards. Of two triangles on either side of a shared edge the
// edge runs one way in one and the other way in the other, so exactly one holds the point; at a
// shared corner, too, exactly one does (the rule is the same as moving the point by an
// infinitely small step that lies on no edge).
bool holds(const ExactTri& t, Fixed s) {
  for (int k = 0; k < 3; ++k) {
    const Fixed a = t.p[k], b = t.p[(k + 1) % 3];
    const __int128 e = cross(a, b, s);
    if (e < 0) return false;
    if (e == 0) {
      const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
      if (!(dy > 0 || (dy == 0 && dx < 0))) return false;
    }
  }
  return true;
}

// How many of the triangles hold the point.
int covering(const std::vector<ExactTri>& ts, Fixed s) {
  int n = 0;
  for (const ExactTri& t : ts)
    if (s.x >= t.lo.x && s.x <= t.hi.x && s.y >= t.lo.y && s.y <= t.hi.y && holds(t, s)) ++n;
  return n;
}

// The number of samples of the box (every half pixel, a quarter pixel off the pixel grid) that one
// set of triangles covers another number of times than the other; `covered` counts the samples
// the first set covers.
int cover_differences(const std::vector<Tri>& before, const std::vector<Tri>& after, ImVec2 lo, ImVec2 hi,
                      int& covered) {
  const std::vector<ExactTri> b = exact(before), a = exact(after);
  int differ = 0;
  covered = 0;
  for (double y = std::floor(lo.y) - 2 + 0.25; y < hi.y + 2; y += 0.5)
    for (double x = std::floor(lo.x) - 2 + 0.25; x < hi.x + 2; x += 0.5) {
      const Fixed s = fixed(x, y);
      const int nb = covering(b, s);
      differ += nb != covering(a, s);
      covered += nb > 0;
    }
  return differ;
}

void expect_same_cover(const std::vector<Tri>& before, const std::vector<Tri>& after, ImVec2 lo, ImVec2 hi,
                       const char* what) {
  int covered = 0;
  EXPECT_EQ(cover_differences(before, after, lo, hi, covered), 0) << what;
  EXPECT_GT(covered, 0) << what;
}

// The total length of the edges of the fill's triangles (the rim's fringe left out).
double fill_edge_length(const std::vector<Tri>& ts) {
  double sum = 0;
  const auto len = [](ImVec2 p, ImVec2 q) { return std::hypot(p.x - q.x, p.y - q.y); };
  for (const Tri& t : ts)
    if (t.one_colour) sum += len(t.a, t.b) + len(t.b, t.c) + len(t.c, t.a);
  return sum;
}

// A polygon written as a fan from its first point, with a colour for each point.
void add_fan(ImDrawList& l, const std::vector<ImVec2>& pts, const std::vector<ImU32>& cols) {
  const int n = static_cast<int>(pts.size());
  const ImVec2 uv = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
  const unsigned base = l._VtxCurrentIdx;
  l.PrimReserve((n - 2) * 3, n);
  for (int i = 0; i < n; ++i) l.PrimWriteVtx(pts[i], uv, cols[i]);
  for (int i = 2; i < n; ++i) {
    l.PrimWriteIdx(static_cast<ImDrawIdx>(base));
    l.PrimWriteIdx(static_cast<ImDrawIdx>(base + i - 1));
    l.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  }
}

}  // namespace

TEST(FillFans, CutShapesCoverTheSamePixelsWithShorterEdges) {
  test_ui();
  begin_test_frame(800, 600);
  struct Case {
    const char* what;
    ImVec2 lo, hi;
    std::function<void(ImDrawList&)> draw;
    double at_most;  // the cut's total edge length over the fan's, at most
  };
  const Case cases[] = {
      {"home view card", {20, 30}, {420, 180}, [](ImDrawList& l) { l.AddRectFilled({20, 30}, {420, 180}, CARD, 10); }, 0.4},
      {"tall card", {20, 30}, {120, 500}, [](ImDrawList& l) { l.AddRectFilled({20, 30}, {120, 500}, CARD, 10); }, 0.3},
      {"button", {5, 5}, {65, 27}, [](ImDrawList& l) { l.AddRectFilled({5, 5}, {65, 27}, CARD, 4); }, 0.6},
      {"top corners only", {10, 10}, {300, 90},
       [](ImDrawList& l) { l.AddRectFilled({10, 10}, {300, 90}, CARD, 8, ImDrawFlags_RoundCornersTop); }, 0.5},
      {"circle", {70, 70}, {130, 130}, [](ImDrawList& l) { l.AddCircleFilled({100, 100}, 30, CARD); }, 0.7},
      {"half transparent card", {20, 30}, {420, 180},
       [](ImDrawList& l) { l.AddRectFilled({20, 30}, {420, 180}, IM_COL32(0, 0, 0, 90), 10); }, 0.4},
      {"card without anti-aliasing", {20, 30}, {420, 180},
       [](ImDrawList& l) {
         l.Flags &= ~ImDrawListFlags_AntiAliasedFill;
         l.AddRectFilled({20, 30}, {420, 180}, CARD, 10);
       },
       0.4},
      {"two cards", {20, 30}, {420, 400},
       [](ImDrawList& l) {
         l.AddRectFilled({20, 30}, {420, 180}, CARD, 10);
         l.AddRectFilled({20, 200}, {420, 400}, CARD, 10);
       },
       0.4},
  };
  for (const Case& c : cases) {
    TestList t;
    c.draw(t.list);
    const std::vector<Tri> before = triangles(t.list);
    const int indices = t.list.IdxBuffer.Size, vertices = t.list.VtxBuffer.Size;
    cut_fill_fans(&t.list);
    const std::vector<Tri> after = triangles(t.list);
    EXPECT_EQ(t.list.IdxBuffer.Size, indices) << c.what;
    EXPECT_EQ(t.list.VtxBuffer.Size, vertices) << c.what;
    expect_same_cover(before, after, c.lo, c.hi, c.what);
    EXPECT_LT(fill_edge_length(after), c.at_most * fill_edge_length(before)) << c.what;
  }
  ImGui::EndFrame();
}

// The comparison itself: a square cut along either diagonal is the same square, though half the
// samples lie on a diagonal; a cut that loses a triangle or draws one twice is caught.
TEST(FillFans, TheCoverComparisonIsExactOnSharedEdgesAndSeesALostOrDoubledTriangle) {
  const ImVec2 p00{8, 8}, p10{12, 8}, p11{12, 12}, p01{8, 12};
  const std::vector<Tri> one_way = {{p00, p10, p11, true}, {p00, p11, p01, true}};
  const std::vector<Tri> other_way = {{p10, p11, p01, true}, {p10, p01, p00, true}};
  int covered = 0;
  EXPECT_EQ(cover_differences(one_way, other_way, p00, p11, covered), 0);
  EXPECT_EQ(covered, 64);  // the square's 8 x 8 samples, each once

  test_ui();
  begin_test_frame(800, 600);
  TestList t;
  t.list.AddRectFilled({20, 30}, {420, 180}, CARD, 10);
  const std::vector<Tri> before = triangles(t.list);
  cut_fill_fans(&t.list);
  const std::vector<Tri> after = triangles(t.list);
  ImGui::EndFrame();
  ASSERT_FALSE(after.empty());
  const auto area = [](const Tri& r) {
    return std::fabs((r.b.x - r.a.x) * (r.c.y - r.a.y) - (r.c.x - r.a.x) * (r.b.y - r.a.y)) / 2;
  };
  std::size_t largest = 0;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i].one_colour && area(after[i]) > area(after[largest])) largest = i;
  std::vector<Tri> lost = after, doubled = after;
  lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(largest));
  doubled.push_back(after[largest]);
  const ImVec2 lo{20, 30}, hi{420, 180};
  EXPECT_EQ(cover_differences(before, after, lo, hi, covered), 0);
  EXPECT_GT(cover_differences(before, lost, lo, hi, covered), 0);
  EXPECT_GT(cover_differences(before, doubled, lo, hi, covered), 0);
}

TEST(FillFans, OtherTrianglesAreLeftAsTheyAre) {
  test_ui();
  begin_test_frame(800, 600);
  const ImU32 red = IM_COL32(255, 0, 0, 255), blue = IM_COL32(0, 0, 255, 255);
  const std::vector<ImVec2> hexagon = {{100, 50}, {150, 75}, {150, 125}, {100, 150}, {50, 125}, {50, 75}};
  struct Case {
    const char* what;
    std::function<void(ImDrawList&)> draw;
  };
  const Case cases[] = {
      {"text", [](ImDrawList& l) { l.AddText({10, 10}, CARD, "Energy Systems: 79 capabilities"); }},
      {"square panel", [](ImDrawList& l) { l.AddRectFilled({0, 0}, {330, 800}, CARD); }},
      {"stroke of a card", [](ImDrawList& l) { l.AddRect({20, 30}, {420, 180}, CARD, 10); }},
      {"colours shaded across the fan",
       [&](ImDrawList& l) { add_fan(l, hexagon, {red, red, blue, blue, red, red}); }},
      {"a dent: not convex",
       [&](ImDrawList& l) {
         add_fan(l, {{100, 50}, {150, 75}, {110, 100}, {150, 125}, {100, 150}, {50, 125}, {50, 75}},
                 std::vector<ImU32>(7, red));
       }},
      {"a star: every turn alike, winding twice around",
       [&](ImDrawList& l) {
         std::vector<ImVec2> star;
         for (int k = 0; k < 5; ++k) {
           const double a = 2 * M_PI * ((2 * k) % 5) / 5;
           star.push_back(ImVec2(static_cast<float>(100 + 50 * std::sin(a)), static_cast<float>(100 - 50 * std::cos(a))));
         }
         add_fan(l, star, std::vector<ImU32>(5, red));
       }},
  };
  for (const Case& c : cases) {
    TestList t;
    c.draw(t.list);
    const ImVector<ImDrawIdx> before = t.list.IdxBuffer;
    cut_fill_fans(&t.list);
    ASSERT_EQ(t.list.IdxBuffer.Size, before.Size) << c.what;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), t.list.IdxBuffer.begin())) << c.what;
  }
  ImGui::EndFrame();
}

namespace {

void opaque_begin(const ImDrawList*, const ImDrawCmd*) {}
void opaque_end(const ImDrawList*, const ImDrawCmd*) {}

struct Drawn {
  ImDrawVert a, b, c;
  ImVec4 clip;
  ImTextureID texture;
  bool blended;
};

// What drawing the list does, triangle by triangle: its points, clip rectangle, texture and
// whether blending is on (the two callbacks above turn it off and on).
std::vector<Drawn> replay(const ImDrawList& l, int& runs) {
  std::vector<Drawn> out;
  bool blended = true;
  runs = 0;
  for (const ImDrawCmd& cmd : l.CmdBuffer) {
    if (cmd.UserCallback == opaque_begin) blended = false, ++runs;
    if (cmd.UserCallback == opaque_end) blended = true;
    if (cmd.UserCallback != nullptr) continue;
    const ImDrawVert* v = l.VtxBuffer.Data + cmd.VtxOffset;
    for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
      const ImDrawIdx* x = l.IdxBuffer.Data + cmd.IdxOffset + i;
      out.push_back(Drawn{v[x[0]], v[x[1]], v[x[2]], cmd.ClipRect, cmd.TextureId, blended});
    }
  }
  return out;
}

bool same_point(const ImDrawVert& p, const ImDrawVert& q) {
  return p.pos.x == q.pos.x && p.pos.y == q.pos.y && p.uv.x == q.uv.x && p.uv.y == q.uv.y && p.col == q.col;
}

double drawn_area(const Drawn& d) {
  return std::fabs((d.b.pos.x - d.a.pos.x) * (d.c.pos.y - d.a.pos.y) - (d.c.pos.x - d.a.pos.x) * (d.b.pos.y - d.a.pos.y)) / 2;
}

}  // namespace

TEST(OpaqueRuns, LargeOpaqueFillsAreDrawnUnblendedFromWhiteInTheSameOrder) {
  test_ui();
  begin_test_frame(800, 600);
  const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
  const ImVec2 white_uv = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const ImTextureID white = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(9001));
  const ImTextureID figure = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(7));
  // A card of 400 x 150 with corners of radius 10: 60000 - (4 - pi) 100 square pixels, of which
  // the anti-aliased rim's half pixel all round is blended (give or take 30 for the corners' arcs
  // drawn as chords; the rim alone is ~540).
  const double card = 60000 - (4 - M_PI) * 100, card_rim = 0.5 * (1100 - (8 - 2 * M_PI) * 10);
  struct Case {
    const char* what;
    std::function<void(ImDrawList&)> draw;
    double unblended_lo, unblended_hi;  // square pixels drawn without blending
    int runs;
  };
  const Case cases[] = {
      {"square side panel", [](ImDrawList& l) { l.AddRectFilled({0, 0}, {330, 800}, CARD); }, 264000, 264000, 1},
      {"home view card", [](ImDrawList& l) { l.AddRectFilled({20, 30}, {420, 180}, CARD, 10); },
       card - card_rim - 30, card - card_rim + 30, 1},
      {"card, its text, a second card, its border",
       [](ImDrawList& l) {
         l.AddRectFilled({20, 30}, {420, 180}, CARD, 10);
         l.AddText({30, 40}, IM_COL32(230, 230, 240, 255), "Batteries");
         l.AddRectFilled({20, 200}, {420, 350}, CARD, 10);
         l.AddRect({20, 200}, {420, 350}, IM_COL32(60, 60, 70, 255), 10);
       },
       2 * (card - card_rim) - 60, 2 * (card - card_rim) + 60, 2},
      {"fill behind a clip rectangle of its own",
       [](ImDrawList& l) {
         l.AddText({30, 40}, CARD, "Energy Systems");
         l.PushClipRect({0, 100}, {200, 300});
         l.AddRectFilled({0, 100}, {200, 300}, CARD);
         l.PopClipRect();
       },
       40000, 40000, 1},
      {"half transparent card", [](ImDrawList& l) { l.AddRectFilled({20, 30}, {420, 180}, IM_COL32(0, 0, 0, 90), 10); },
       0, 0, 0},
      {"text", [](ImDrawList& l) { l.AddText({10, 10}, CARD, "Energy Systems: 79 capabilities"); }, 0, 0, 0},
      {"a button, smaller than the least area", [](ImDrawList& l) { l.AddRectFilled({5, 5}, {65, 27}, CARD, 4); }, 0, 0, 0},
      {"an image of a figure", [&](ImDrawList& l) { l.AddImage(figure, {0, 0}, {400, 300}); }, 0, 0, 0},
  };
  OpaqueRuns how;
  how.white = white;
  how.begin = opaque_begin;
  how.end = opaque_end;
  for (const Case& c : cases) {
    TestList t;
    c.draw(t.list);
    int runs = 0;
    const std::vector<Drawn> before = replay(t.list, runs);
    split_opaque_runs(&t.list, atlas, white_uv, how);
    const std::vector<Drawn> after = replay(t.list, runs);
    ASSERT_EQ(after.size(), before.size()) << c.what;
    double unblended = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
      const Drawn &d = after[i], &o = before[i];
      EXPECT_TRUE(same_point(d.a, o.a) && same_point(d.b, o.b) && same_point(d.c, o.c)) << c.what << ", triangle " << i;
      EXPECT_TRUE(d.clip.x == o.clip.x && d.clip.y == o.clip.y && d.clip.z == o.clip.z && d.clip.w == o.clip.w) << c.what;
      if (d.blended) {
        EXPECT_EQ(d.texture, o.texture) << c.what << ", triangle " << i;
        continue;
      }
      EXPECT_EQ(d.texture, white) << c.what << ", triangle " << i;
      for (const ImDrawVert* p : {&d.a, &d.b, &d.c}) {
        EXPECT_EQ(p->col >> IM_COL32_A_SHIFT, 255u) << c.what << ", triangle " << i;
        EXPECT_TRUE(p->uv.x == white_uv.x && p->uv.y == white_uv.y) << c.what << ", triangle " << i;
      }
      unblended += drawn_area(d);
    }
    EXPECT_GE(unblended, c.unblended_lo) << c.what;
    EXPECT_LE(unblended, c.unblended_hi) << c.what;
    EXPECT_EQ(runs, c.runs) << c.what;
  }
  ImGui::EndFrame();
}
