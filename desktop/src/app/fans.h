// Filled shapes drawn in ways a software rasteriser handles quickly, with the same pixels.
#pragma once

#include <imgui.h>

// Dear ImGui fills a convex shape (a rounded rectangle, a circle) as a fan of triangles from its
// first point: long slivers across the whole shape, and a software rasteriser (llvmpipe) shades
// the blocks along every edge of every triangle, which made the cards of the home view a third of
// its first frame's rasterising. Each such fan is cut again into triangles that cover the same
// polygon once each: small ones along the rim, a few large ones across the middle. Only fans whose
// points share one colour and one texture coordinate are cut (every pixel they cover gets the
// same value either way), in the draw lists' index buffers, in place; everything else is left
// as it is. Call after ImGui::Render, before the draw data is drawn.
void cut_fill_fans(ImDrawData* draw_data);
void cut_fill_fans(ImDrawList* list);

// How the opaque runs split out of a draw list are drawn: `white` is a texture that reads white
// (1, 1, 1, 1) wherever it is sampled; `begin` turns blending off and `end` turns it on again
// (draw callbacks, called in the draw list's order).
struct OpaqueRuns {
  ImTextureID white = nullptr;
  ImDrawCallback begin = nullptr;
  ImDrawCallback end = nullptr;
  float min_area = 4096;  // runs covering less are left where they are
};

// Blending and sampling the atlas's white pixel (bilinear, every pixel) are most of what llvmpipe
// spends on a solid fill, and solid fills are most of the home view's pixels. A triangle whose
// points are all fully opaque and sit on the white pixel (`white_uv`) of the atlas (`atlas`) comes
// out the same drawn without blending from a texture that reads white: its colour is its points'
// colour, replacing what was below. Each run of such triangles in a command that draws from the
// atlas and covers at least `min_area` square pixels becomes a command of its own, drawn from
// `white` between `begin` and `end`; the rest of the command stays as it was, in the same order.
// Call after the fan cut, before the draw data is drawn.
void split_opaque_runs(ImDrawList* list, ImTextureID atlas, ImVec2 white_uv, const OpaqueRuns& how);
void split_opaque_runs(ImDrawData* draw_data, const OpaqueRuns& how);
