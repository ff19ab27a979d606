/*
 * Settles light or dark once, at creation, then fills the viewport's work area each frame with one
 * bare window in that palette.
 */
#include "app/interim_frame.h"

#include <imgui.h>

#include "app/fonts.h"
#include "app/theme.h"
#include "app/ui.h"

namespace {

class InterimFrame : public AppFrame {
 public:
  explicit InterimFrame(bool dark) : dark_(dark) {}

  void update(UiContext&) override {
    const Palette pal = palette(dark_);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Set anew each frame, so the panel follows a resized window.
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imgui(pal.background));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20.0f, 14.0f));
    ImGui::Begin("##central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // ImGui wants End() even when Begin() returns false, so that result is ignored.
    ImGui::End();
    // Must match the pushes above: three style variables, one colour.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
  }

 private:
  bool dark_;
};

}  // namespace

std::unique_ptr<AppFrame> create_interim_frame(UiContext& ui, const StartOptions& options) {
  install_fonts(ui);
  // Without a theme option the pointer is null, leaving only ui.theme to decide from.
  const bool dark = theme_is_dark(options.theme ? &*options.theme : nullptr, ui.theme);
  apply_theme(ui, dark);
  return std::make_unique<InterimFrame>(dark);
}
