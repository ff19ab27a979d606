/*
 * Checks the application's theme against a real Dear ImGui context: stored styles and palette, the
 * choice of dark or light, window shadows, the text cursor's blink and window fades. The tests
 * share the one UiContext that test_ui() returns, so styles written by one test are still there in
 * the next; tests that read styles therefore apply the modes they need first. Tests that need
 * frames open them with begin_test_frame and close each with EndFrame or Render before the next
 * one starts. Shadows are the exception in timing: they go into draw data that is already
 * finished.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "app/theme.h"
#include "ui_fixture.h"

namespace {

// What a colour Dear ImGui blends with straight alpha adds to a black background, per channel.
std::array<int, 4> blended(ImVec4 c) {
  const auto ch = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
  // Alpha is rounded but not multiplied by itself, which gives the premultiplied form: white at
  // alpha 0.5 becomes {128, 128, 128, 128}.
  return {ch(c.x * c.w), ch(c.y * c.w), ch(c.z * c.w), ch(c.w)};
}

TEST(Theme, SwitchingWritesOnlyTheChosenVisuals) {
  UiContext& ui = test_ui();
  // Dark goes first so that the light call has something it could wrongly overwrite.
  apply_theme(ui, true);
  apply_theme(ui, false);
  EXPECT_FALSE(ui.theme.dark);
  EXPECT_FALSE(ui.theme.light_style.visuals.dark_mode);
  EXPECT_EQ(ui.theme.light_style.visuals.window_fill, rgb(0xFFFFFF));
  EXPECT_EQ(ui.theme.light_style.visuals.text_cursor, (Stroke{2.0f, rgb(0x00537D)}));
  // The dark style keeps what the first call wrote.
  EXPECT_TRUE(ui.theme.dark_style.visuals.dark_mode);
  EXPECT_EQ(ui.theme.dark_style.visuals.window_fill, rgb(0x1D1C25));
  EXPECT_EQ(ui.theme.dark_style.visuals.hovered.bg_stroke, (Stroke{1.0f, rgb(0x969696)}));
  // The live toolkit style is the light one.
  EXPECT_EQ(blended(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]), (std::array<int, 4>{255, 255, 255, 255}));
  // Both styles carry the same typography.
  for (const ThemeStyle* st : {&ui.theme.dark_style, &ui.theme.light_style}) {
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(st->text_style(TextStyle::Heading), nullptr);
    EXPECT_EQ(*st->text_style(TextStyle::Heading), (FontId{22.0f, "bold"}));
    EXPECT_EQ(*st->text_style(TextStyle::Small), (FontId{12.0f, FAMILY_PROPORTIONAL}));
    EXPECT_EQ(*st->text_style(TextStyle::Monospace), (FontId{14.0f, FAMILY_MONOSPACE}));
    EXPECT_EQ(st->imgui.ItemSpacing.x, 8.0f);
    EXPECT_EQ(st->imgui.ItemSpacing.y, 7.0f);
    // Buttons: 10 points of margin; body-size widgets 26 points tall.
    EXPECT_EQ(st->imgui.FramePadding.x, 10.0f);
    // Holds for a vertical padding of 5.75: 14.5 + 2 * 5.75 = 26. These values are exact in
    // binary, so plain equality works.
    EXPECT_EQ(14.5f + 2 * st->imgui.FramePadding.y, 26.0f);
  }
}

TEST(Theme, SelectionFillIsTheScaledAccent) {
  UiContext& ui = test_ui();
  apply_theme(ui, true);
  apply_theme(ui, false);
  // Premultiplied fills. Dark: accent 0xFF5C93 is (255, 92, 147), and times 0.45 it gives 115, 41,
  // 66 with alpha 115. Light: 0xE0306F is (224, 48, 111), and times 0.25 it gives 56, 12, 28 with
  // alpha 64.
  const std::pair<bool, Color32> cases[] = {{true, Color32{115, 41, 66, 115}}, {false, Color32{56, 12, 28, 64}}};
  for (const auto& [dark, fill] : cases) {
    const ThemeStyle& st = dark ? ui.theme.dark_style : ui.theme.light_style;
    EXPECT_EQ(st.visuals.selection_fill, fill) << dark;
    // Dear ImGui blends the straight-alpha form to the same premultiplied values.
    EXPECT_EQ(blended(st.imgui.Colors[ImGuiCol_TextSelectedBg]), (std::array<int, 4>{fill.r, fill.g, fill.b, fill.a}));
  }
  EXPECT_EQ(linear_multiply(rgb(0xFFFFFF), 2.0f), rgb(0xFFFFFF));  // clamped
  // The factor scales alpha along with the colour channels, so zero leaves nothing of the colour.
  EXPECT_EQ(linear_multiply(Color32{1, 2, 3, 4}, 0.0f), (Color32{0, 0, 0, 0}));
}

TEST(Theme, PaletteMatchesTheStyle) {
  UiContext& ui = test_ui();
  // Each call fills one style only, and the loop below reads both.
  apply_theme(ui, true);
  apply_theme(ui, false);
  for (bool dark : {true, false}) {
    const Palette p = palette(dark);
    const Visuals& v = (dark ? ui.theme.dark_style : ui.theme.light_style).visuals;
    EXPECT_EQ(p.background, v.panel_fill);
    EXPECT_EQ(p.panel, v.faint_bg);
    EXPECT_EQ(p.card, v.window_fill);
    EXPECT_EQ(p.border, v.inactive.bg_stroke.color);
    EXPECT_EQ(p.text, v.inactive.fg_stroke.color);
    EXPECT_EQ(p.accent, v.selection_stroke.color);
    EXPECT_EQ(p.accent, v.hyperlink);
    EXPECT_EQ(p.well, v.extreme_bg);
    // The muted, good and bad colours are not compared with a style field above; here they are
    // only required to be opaque, like the rest.
    for (Color32 c : {p.background, p.panel, p.card, p.border, p.text, p.muted, p.accent, p.good, p.bad, p.well})
      EXPECT_EQ(c.a, 255);
  }
  EXPECT_EQ(palette(true).accent, rgb(0xFF5C93));
  EXPECT_EQ(palette(false).accent, rgb(0xE0306F));
}

TEST(Theme, StartOptionOrSystem) {
  // system_dark relies on the default of UiTheme being dark, which the last line of this test
  // checks.
  UiTheme system_dark, system_light;
  system_light.dark = false;
  const std::string dark = "dark", light = "light", caps = "DARK", joined = "--theme=dark";
  struct Case {
    const std::string* option;
    bool on_dark, on_light;
  };
  // Expected results under a dark and then a light system. Equal results mean the option decides;
  // "true, false" means the system does, as for a null option or any text other than exactly
  // "dark" or "light".
  const Case cases[] = {{&dark, true, true},   {&light, false, false}, {&caps, true, false},
                        {&joined, true, false}, {nullptr, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(theme_is_dark(c.option, system_dark), c.on_dark);
    EXPECT_EQ(theme_is_dark(c.option, system_light), c.on_light);
  }
  EXPECT_TRUE(UiTheme().dark);  // the toolkit's fallback when the system reports no preference
}

TEST(Theme, FloatingWindowsGetShadowsPanelsDoNot) {
  UiContext& ui = test_ui();
  apply_theme(ui, true);
  begin_test_frame(800, 600);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(800, 600));
  // NoBringToFrontOnFocus keeps the panel behind the floating window, which the order checks below
  // depend on.
  ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::TextUnformatted("panel");
  // Kept to recognise the window's list by address in the draw data later.
  ImDrawList* panel = ImGui::GetWindowDrawList();
  ImGui::End();
  ImGui::SetNextWindowPos(ImVec2(100, 100));
  ImGui::SetNextWindowSize(ImVec2(200, 120));
  ImGui::Begin("floating");
  ImGui::TextUnformatted("floating");
  ImDrawList* floating = ImGui::GetWindowDrawList();
  ImGui::End();
  ImGui::Render();
  ImDrawData* dd = ImGui::GetDrawData();
  // Copied before the call, since theme_add_shadows changes the same draw data.
  const int lists = dd->CmdListsCount, vertices = dd->TotalVtxCount;
  theme_add_shadows(ui, dd);
  // One list more for two windows: the floating one got a shadow, the panel none.
  ASSERT_EQ(dd->CmdListsCount, lists + 1);
  EXPECT_GT(dd->TotalVtxCount, vertices);
  int at_panel = -1, at_floating = -1;
  for (int i = 0; i < dd->CmdListsCount; ++i) {
    if (dd->CmdLists[i] == panel) at_panel = i;
    if (dd->CmdLists[i] == floating) at_floating = i;
  }
  ASSERT_GE(at_panel, 0);
  // At least 1, not 0, so that the index at_floating - 1 below stays valid.
  ASSERT_GE(at_floating, 1);
  // The shadow is drawn right before the floating window, above the panel, offset down and right.
  ImDrawList* shadow = dd->CmdLists[at_floating - 1];
  EXPECT_NE(shadow, panel);
  EXPECT_LT(at_panel, at_floating - 1);
  float max_x = 0, max_y = 0;
  for (const ImDrawVert& v : shadow->VtxBuffer) max_x = std::max(max_x, v.pos.x), max_y = std::max(max_y, v.pos.y);
  const ImGuiWindow* w = ImGui::FindWindowByName("floating");
  // The window spans (100, 100) to (300, 220), so the shadow has to reach beyond x = 310 and y =
  // 240.
  EXPECT_GT(max_x, w->Pos.x + w->Size.x + 10.0f);
  EXPECT_GT(max_y, w->Pos.y + w->Size.y + 20.0f);
}

TEST(Theme, TextCursorBlinksHalfASecondOnAndOff) {
  UiContext& ui = test_ui();
  apply_theme(ui, true);
  char text[32] = "abc";
  double wait = -1;
  // Frames at 0.1 s; the field takes the focus in the first one.
  std::vector<bool> shown;
  // 14 frames make 1.4 s, more than one full blink of 1 s.
  for (int frame = 0; frame < 14; ++frame) {
    begin_test_frame(400, 300, 0.1f);
    wait = theme_begin_frame(ui);
    ImGui::Begin("edit");
    if (frame == 0) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##t", text, sizeof text);
    ImGui::End();
    ImGui::EndFrame();
    const ImGuiInputTextState& st = GImGui->InputTextState;
    // The first two frames are left out while the focus request takes effect, which leaves 12
    // samples.
    if (frame >= 2) {
      // The toolkit shows the cursor while its timer is <= 0 or fmod(timer, 1.2) <= 0.8.
      shown.push_back(st.CursorAnim <= 0.0f || std::fmod(st.CursorAnim, 1.2f) <= 0.8f);
      EXPECT_GT(wait, 0.0);
      // The wait never exceeds one phase of the blink; the small margin absorbs rounding.
      EXPECT_LE(wait, 0.5 + 1e-9);
    }
  }
  // From the first frame that edits: five frames shown, five hidden, then shown again.
  ASSERT_EQ(shown.size(), 12u);
  int changes = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) changes += shown[i] != shown[i - 1];
  EXPECT_GE(changes, 2);
  int run = 1, longest = 1;
  // A phase of 0.5 s is five frames of 0.1 s. Wherever in a phase the 12 samples begin, they
  // contain one whole phase, so the longest run is exactly 5.
  for (std::size_t i = 1; i < shown.size(); ++i) run = shown[i] == shown[i - 1] ? run + 1 : 1, longest = std::max(longest, run);
  EXPECT_EQ(longest, 5);
  // With no field being edited there is nothing to wake up for.
  begin_test_frame(400, 300, 0.1f);
  ImGui::ClearActiveID();
  ImGui::EndFrame();
  begin_test_frame(400, 300, 0.1f);
  // A negative wait means no timed wake-up is due.
  EXPECT_LT(theme_begin_frame(ui), 0.0);
  ImGui::EndFrame();
}

TEST(Theme, WindowsFadeInAndOutWithACubicEase) {
  // Called only to make the shared context current.
  test_ui();
  const float dt = WINDOW_FADE_SECONDS / 4;
  std::vector<float> in, out;
  // Four frames complete the fade; the other two show that it then stays at its end value.
  for (int i = 0; i < 6; ++i) {
    begin_test_frame(400, 300, dt);
    in.push_back(window_fade(ImGui::GetID("fading"), true));
    ImGui::EndFrame();
  }
  for (int i = 0; i < 6; ++i) {
    begin_test_frame(400, 300, dt);
    // The same ID as in the first loop, so fading out starts from the fully shown state reached
    // there.
    out.push_back(window_fade(ImGui::GetID("fading"), false));
    ImGui::EndFrame();
  }
  // Quarter steps of the fade: f(t) = 1 + (t - 1)^3.
  const float eased[] = {1 - 0.421875f, 1 - 0.125f, 1 - 0.015625f, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(in[i], eased[i], 1e-5f) << i;
  // The same curve run backwards, t = 0.75, 0.5, 0.25, 0: the first frame already moves one step,
  // and f(0.25) = 1 - 0.75^3 = 1 - 0.421875.
  const float back[] = {1 - 0.015625f, 1 - 0.125f, 1 - 0.421875f, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], back[i], 1e-5f) << i;
}

}  // namespace
