/*
 * Decodes the icon image embedded in the program into 4-byte RGBA pixels, whatever channels it was
 * stored with, and returns nothing when stb_image cannot decode it.
 */
#include <stb_image.h>

#include "app/shell.h"
#include "embed.h"

OL_EMBED_DECLARE(window_icon)

std::optional<IconImage> builtin_icon() {
  const Embedded png = OL_EMBEDDED(window_icon);
  int w = 0, h = 0, channels = 0;
  stbi_uc* px = stbi_load_from_memory(png.data, static_cast<int>(png.size), &w, &h, &channels, 4);
  if (px == nullptr) return std::nullopt;
  IconImage icon;
  icon.width = w;
  icon.height = h;
  icon.rgba.assign(px, px + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(px);
  return icon;
}
