// Filled shapes cut into triangles a software rasteriser draws quickly.
#pragma once

struct ImDrawData;
struct ImDrawList;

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
