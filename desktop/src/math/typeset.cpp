// Measuring formula trees, in the window's context or in an offscreen one.
#include <imgui.h>

#include <charconv>
#include <cmath>

#include "app/fonts.h"
#include "app/ui.h"
#include "json.h"
#include "math/formula.h"

namespace {

// The shortest decimal text that reads back as the same single-precision value.
std::string f32_text(float v) {
  // Handled first so that these values have one fixed spelling each.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Fixed notation of a float needs at most about 50 characters, sign included, so the conversion
  // cannot run out of room.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace

// Gives either the metrics or an error text. Validation comes first, so layout sees well-formed
// trees only.
TypesetResult typeset_formula(const UiFonts& fonts, const Json& tree, float size) {
  if (std::optional<std::string> e = validate_formula(tree)) return *e;
  const ImU32 white = IM_COL32_WHITE;
  const FormulaContext ctx{&fonts, white, white};
  const FormulaBox box = layout_node(ctx, tree, FormulaStyle{size, size, true});
  // A tree that sets nothing, such as an empty group, has width 0 and is reported as an error.
  // Ascent and descent need only be finite.
  if (!std::isfinite(box.width) || !(box.width > 0) || !std::isfinite(box.ascent) || !std::isfinite(box.descent))
    return "empty or not finite: " + f32_text(box.width) + " x " + f32_text(box.ascent) + "+" + f32_text(box.descent);
  return FormulaMetrics{box.width, box.ascent, box.descent};
}

std::vector<TypesetResult> typeset_formulas_offscreen(const std::vector<TypesetJob>& jobs) {
  // Noted here and made current again once the block has destroyed its own UiContext, so the
  // caller carries on with its context, or with none.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  std::vector<TypesetResult> results;
  results.reserve(jobs.size());
  {
    UiContext ui;
    install_fonts(ui);
    ImGuiIO& io = ImGui::GetIO();
    // Dear ImGui wants a display size and a positive time step before NewFrame; no window is
    // shown.
    io.DisplaySize = ImVec2(1320, 860);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    for (const TypesetJob& job : jobs)
      results.push_back(job.tree != nullptr ? typeset_formula(ui.fonts, *job.tree, job.size)
                                            : TypesetResult(std::string("not a node: null")));
    // Closes the frame without rendering it, as the text was only measured.
    ImGui::EndFrame();
  }
  ImGui::SetCurrentContext(previous);
  return results;
}
