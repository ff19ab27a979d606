// Figures of a solved computation, ready for display: the figure builder's records with their
// SVG rasterised into straight-alpha RGBA pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Model;

struct FigureImage {
  std::vector<std::uint8_t> pixels;  // red, green, blue, alpha (not premultiplied), rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct RenderedFigure {
  std::string slug, title, caption, svg;
  std::shared_ptr<const FigureImage> image;  // absent when the SVG could not be rasterised
};

// The figures of a figure request text (the compute request of a solved result), in the
// builder's order, drawn in the dark or light theme at `scale`. Runs on the calling thread and
// reuses that thread's last solved computation.
//
// This build has no figure builder yet, so every request gives no figures.
std::vector<RenderedFigure> request_figures(const Model& (*model)(), std::string_view request_text, bool dark,
                                            float scale);
