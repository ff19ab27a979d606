// Figures of a solved computation, ready for display: the figure builder's records with their
// SVG made safe for the rasteriser, recoloured for the theme and rasterised into straight-alpha
// RGBA pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib.h"

class Json;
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

inline constexpr double SVG_NUMBER_LIMIT = 100000;
inline constexpr double PATH_CLIP_THRESHOLD = 3000;
inline constexpr std::uint32_t MAX_RASTER_SIDE = 4096;

// The figures of a figure request text (the compute request of a solved result), in the
// builder's order, drawn in the dark or light theme at `scale`. Runs on the calling thread and
// reuses that thread's last solved computation.
std::vector<RenderedFigure> request_figures(const Model& (*model)(), std::string_view request_text, bool dark,
                                            float scale);

// What a figure request asks for: at most 64 inputs, a point budget and a time value only when
// they are written as the request's rules allow.
struct FigureRequestFields {
  std::string key;
  std::vector<NamedInput> inputs;
  std::optional<std::string> target;
  std::optional<std::uint64_t> budget;
  std::optional<double> ms;
};
FigureRequestFields read_figure_request(const Json& request);

// The image of an SVG document, or none when it is empty, not well-formed or rejected.
std::shared_ptr<const FigureImage> render_figure(std::string_view svg, bool dark, float scale);
// The SVG text the rasteriser is given: geometric numbers clamped, long paths clipped, and the
// greys lightened for the dark theme.
std::string prepare_figure_svg(std::string_view svg, bool dark);
// Number tokens beyond SVG_NUMBER_LIMIT in magnitude become the limit (infinite ones "0").
std::string clamp_svg_numbers(std::string_view text);
// Two decimals without trailing zeros: 2.5, 3, -0.
std::string format_coord(double x);
// The path data of a "d" attribute, clipped to the figure with a 4000-unit margin when a
// coordinate exceeds PATH_CLIP_THRESHOLD.
std::string clip_path_data(std::string_view d);
// Premultiplied BGRA pixels of the rasteriser (rows `stride` bytes apart) as straight RGBA.
void unpremultiply_bgra(const std::uint8_t* src, std::size_t stride, std::uint32_t width, std::uint32_t height,
                        std::vector<std::uint8_t>& rgba);
