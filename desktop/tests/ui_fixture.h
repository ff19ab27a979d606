// A toolkit context with the application's fonts, built once for the whole test program (building
// the font atlas is the expensive part).
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "app/fonts.h"
#include "app/ui.h"
#include "json.h"

inline UiContext& test_ui() {
  static UiContext* ui = [] {
    auto* u = new UiContext();
    install_fonts(*u);
    return u;
  }();
  ui->make_current();
  // Each test starts with no widget holding the keyboard, whatever the test before it left:
  // a text field left active would take the next test's keys.
  ImGui::ClearActiveID();
  ImGui::FocusWindow(nullptr);
  return *ui;
}

// Starts a frame of the test context with a display of the given size.
inline void begin_test_frame(float width, float height, float dt = 1.0f / 60.0f) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = dt;
  ImGui::NewFrame();
}

inline Json parse_json(std::string_view text) {
  JsonParseResult r = json_parse(text);
  return r.ok() ? *r.value : Json::string("unparsable test JSON: " + std::string(text));
}
