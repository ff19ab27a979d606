// The toolkit context of one window (or of an offscreen measuring run): the Dear ImGui context
// together with what this program layers on top of it, the installed font families and the two
// theme styles.
#pragma once
#include <optional>

#include "app/fonts.h"
#include "app/textures.h"
#include "app/theme.h"

struct ImGuiContext;

class UiContext {
 public:
  // Creates a fresh Dear ImGui context and makes it current.
  UiContext();
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  ImGuiContext* imgui() const { return imgui_; }
  // Makes this context Dear ImGui's current one (the toolkit keeps one current context per process).
  void make_current() const;

  UiFonts fonts;
  UiTheme theme;
  // The colour the window is cleared to before a frame is painted, when the frame sets one: the
  // frame then leaves the area of that colour unpainted (without it, the panel fill).
  std::optional<Color32> backdrop;
  // Set when the font atlas was rebuilt; the renderer uploads the texture again and clears it.
  bool fonts_changed = false;
  // Makes the figures' textures; the window sets it, so views stay testable without OpenGL.
  TextureFactory make_texture;

 private:
  ImGuiContext* imgui_ = nullptr;
};
