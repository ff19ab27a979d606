// Read-only data linked into the binary at build time (see cmake/OlEmbed.cmake).
#pragma once
#include <cstddef>
#include <string_view>

struct Embedded {
  const unsigned char* data;
  std::size_t size;
  std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Declares the embedded file `name` at namespace scope; use OL_EMBEDDED(name) to get it.
#define OL_EMBED_DECLARE(name)                                  \
  extern "C" const unsigned char ol_embed_##name##_start[];     \
  extern "C" const unsigned char ol_embed_##name##_end[];

#define OL_EMBEDDED(name)                                                    \
  (Embedded{ol_embed_##name##_start,                                         \
            static_cast<std::size_t>(ol_embed_##name##_end - ol_embed_##name##_start)})
