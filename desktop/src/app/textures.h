// Figure textures: the figures' pixels as toolkit textures, made and freed on the UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compute/figures.h"

class UiContext;

// A toolkit texture, freed when the last handle to it is dropped.
struct UiTexture {
  void* id = nullptr;  // the toolkit's texture id
  std::uint32_t width = 0, height = 0;
  std::string name;
  std::function<void(void*)> release;
  UiTexture() = default;
  UiTexture(const UiTexture&) = delete;
  UiTexture& operator=(const UiTexture&) = delete;
  ~UiTexture() {
    if (release) release(id);
  }
};

// Makes a texture of straight-alpha RGBA pixels (linear filtering, clamped edges, no mipmaps), or
// none. The window installs the OpenGL one; without it no figure gets a texture.
using TextureFactory = std::function<std::shared_ptr<UiTexture>(const FigureImage& image, std::string_view name)>;

struct FigureTexture {
  std::shared_ptr<UiTexture> texture;  // absent when the figure has no image
  RenderedFigure figure;
};

// One entry per figure, in order; a figure without a usable image gets no texture.
std::vector<FigureTexture> figure_textures_from(const UiContext& ui, std::vector<RenderedFigure> figures);
// The figures the textures were made from (texts copied, images shared).
std::vector<RenderedFigure> figures_of(const std::vector<FigureTexture>& textures);
// The OpenGL texture factory of the window (UI thread, the window's context current).
TextureFactory gl_texture_factory();
