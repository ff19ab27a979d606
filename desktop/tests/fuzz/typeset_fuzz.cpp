// The formula typesetter: any JSON validates or is refused with a message, and a valid tree lays
// out, measures and paints without fault. The fonts are baked once; each input is one frame of
// that context. Fields: the tree's JSON text.
#include <imgui.h>

#include "app/fonts.h"
#include "app/ui.h"
#include "data/model_data.h"
#include "fuzz.h"
#include "json.h"
#include "math/formula.h"

namespace {

UiContext& ui() {
  static UiContext* context = [] {
    auto* u = new UiContext();
    install_fonts(*u);
    return u;
  }();
  return *context;
}

// Every node of the built-in model document that is a valid tree, once each.
void collect_trees(const Json& v, std::vector<std::string>& out) {
  if (v.is_array() && !v.items().empty() && v.items()[0].is_string() && !validate_formula(v)) out.push_back(json_to_text(v));
  for (const Json& item : v.items()) collect_trees(item, out);
  for (const auto& member : v.members()) collect_trees(member.second, out);
}

}  // namespace

OL_FUZZ_INIT() { ui(); }

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds;
  // The trees of the typesetter's own tests: every R"J(...)J" literal of formula_test.cpp.
  std::string tests = fuzz_read("../formula_test.cpp");
  for (std::size_t at = tests.find("R\"J("); at != std::string::npos; at = tests.find("R\"J(", at)) {
    std::size_t end = tests.find(")J\"", at);
    if (end == std::string::npos) break;
    seeds.push_back(tests.substr(at + 4, end - at - 4));
    at = end;
  }
  JsonParseResult doc = json_parse(builtin_model_record().document);
  if (doc.ok()) collect_trees(*doc.value, seeds);
  return seeds;
}

OL_FUZZ_TARGET(input) {
  JsonParseResult tree = json_parse(input, 64);
  if (!tree.ok()) return;
  const Json& node = *tree.value;
  std::optional<std::string> error = validate_formula(node);
  if (error) {
    if (error->empty()) fuzz_fail("a tree refused without a message", input);
    return;
  }
  UiContext& u = ui();
  u.make_current();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1320, 860);
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  for (float size : {21.0f, 11.5f}) {
    TypesetResult r = typeset_formula(u.fonts, node, size);
    if (const auto* e = std::get_if<std::string>(&r); e && e->empty()) fuzz_fail("a typesetting refusal without a message", input);
    FormulaBox box = layout_with_fonts(u, node, IM_COL32(20, 20, 20, 255), size);
    paint_formula(ImGui::GetForegroundDrawList(), box.items, IM_COL32(20, 20, 20, 255), ImVec2(10, 10 + box.ascent));
  }
  ImGui::EndFrame();
}
