#include "app/fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/ui.h"
#include "text.h"
#include "embed.h"

OL_EMBED_DECLARE(font_sans)
OL_EMBED_DECLARE(font_sans_bold)
OL_EMBED_DECLARE(font_sans_mono)
OL_EMBED_DECLARE(font_serif)
OL_EMBED_DECLARE(font_serif_italic)
OL_EMBED_DECLARE(font_serif_bold)

namespace {

FontFace face_of(const char* key, Embedded e) { return FontFace{key, e.data, e.size, 0}; }

// Characters of window text: Latin-1 and Latin Extended-A, combining marks (macron, dots, arrows
// above), Greek, punctuation, super- and subscripts, currency, letterlike symbols, number forms,
// arrows, mathematical operators, ceiling and floor, a few geometric shapes (bullets, triangles),
// the sun and the moon of the theme switch, angle brackets, and the replacement character drawn
// for anything else.
const ImWchar TEXT_RANGES[] = {
    0x0020, 0x007E, 0x00A0, 0x017F, 0x0300, 0x036F, 0x0370, 0x03FF, 0x2000, 0x206F,
    0x2070, 0x209F, 0x20A0, 0x20BF, 0x20D0, 0x20F0, 0x2100, 0x214F, 0x2150, 0x218F,
    0x2190, 0x21FF, 0x2200, 0x22FF, 0x2300, 0x230B, 0x25A0, 0x25CF, 0x2600, 0x2600,
    0x263E, 0x263E, 0x27E8, 0x27EF, 0xFFFD, 0xFFFD, 0};
// Characters of formulas: the same without Latin Extended-A, currency, number forms and shapes.
const ImWchar MATH_RANGES[] = {
    0x0020, 0x007E, 0x00A0, 0x00FF, 0x0300, 0x036F, 0x0370, 0x03FF, 0x2000, 0x206F,
    0x2070, 0x209F, 0x20D0, 0x20F0, 0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF,
    0x2300, 0x230B, 0x27E8, 0x27EF, 0xFFFD, 0xFFFD, 0};
// Big operators (sums, products, integrals, n-ary unions), which formulas draw at up to 1.75 times
// the formula size: baked once more, large, so they stay sharp.
const ImWchar BIG_OPERATOR_RANGES[] = {0x220F, 0x2211, 0x222B, 0x2233, 0x22C0, 0x22C3, 0x2A00, 0x2A06, 0};

// The pixel sizes each family is rasterised at: the sizes the views and the formula typesetter use
// (small 12, topic lists 13.5, body 14.5, units 16, equation runs 20; monospace 14 and 17; labels
// 11.5, 14.5, headings 17, values 19, titles 24; formulas 21 and 15.5 with their script sizes down
// to about 10.5). Text drawn well below its bake's size loses strokes one pixel thin (an
// underscore vanishes), so every size the views draw text at often has its own bake.
struct BakePlan {
  const char* family;
  std::vector<float> sizes;
  const ImWchar* ranges;
  bool subset = false;  // holds only a few characters: used only for texts it covers
};

const std::vector<BakePlan>& bake_plans() {
  static const std::vector<BakePlan> plans = {
      {FAMILY_PROPORTIONAL, {12.0f, 13.5f, 14.5f, 16.0f, 20.0f}, TEXT_RANGES},
      {FAMILY_MONOSPACE, {14.0f, 17.0f}, TEXT_RANGES},
      {"bold", {11.5f, 14.5f, 17.0f, 19.0f, 24.0f}, TEXT_RANGES},
      {"math", {11.0f, 15.5f, 21.0f}, MATH_RANGES},
      {"math", {34.0f}, BIG_OPERATOR_RANGES, true},
      {"math-it", {11.0f, 15.5f, 21.0f}, MATH_RANGES},
      {"math-bf", {15.5f, 21.0f}, MATH_RANGES},
  };
  return plans;
}

constexpr float BODY_SIZE = 14.5f;

bool has_all_glyphs(const ImFont* f, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8_next(text, i);
    if (c > 0xFFFF || f->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) return false;
  }
  return true;
}

// Bakes ordered by closeness to `size` (ratio distance), nearest first.
template <typename F>
ImFont* nearest_bake(const FontFamily& fam, float size, F accept) {
  ImFont* best = nullptr;
  float best_d = 0;
  for (const FontBake& b : fam.bakes) {
    if (!accept(b)) continue;
    const float d = std::fabs(std::log(b.size / std::max(size, 0.5f)));
    if (best == nullptr || d < best_d) best = b.font, best_d = d;
  }
  return best;
}

// The size stack of push_font: Dear ImGui's own font stack restores a font at its baked size.
thread_local std::vector<float> g_font_size_stack;

void set_current_font_size(float base) {
  ImGuiContext& g = *GImGui;
  g.FontBaseSize = std::max(1.0f, g.IO.FontGlobalScale * base);
  g.FontSize = g.CurrentWindow ? g.CurrentWindow->CalcFontSize() : 0.0f;
  g.DrawListSharedData.FontSize = g.FontSize;
}

}  // namespace

const FontFace* FontDefinitions::face(std::string_view key) const {
  for (const FontFace& f : font_data)
    if (f.key == key) return &f;
  return nullptr;
}

const FontFamilyDef* FontDefinitions::family(std::string_view name) const {
  for (const FontFamilyDef& f : families)
    if (f.name == name) return &f;
  return nullptr;
}

FontFamilyDef& FontDefinitions::family_mut(std::string_view name) {
  for (FontFamilyDef& f : families)
    if (f.name == name) return f;
  families.push_back(FontFamilyDef{std::string(name), {}});
  return families.back();
}

FontDefinitions default_font_definitions() {
  FontDefinitions d;
  d.families.push_back(FontFamilyDef{FAMILY_PROPORTIONAL, {}});
  d.families.push_back(FontFamilyDef{FAMILY_MONOSPACE, {}});
  return d;
}

FontDefinitions builtin_font_definitions() {
  FontDefinitions d = default_font_definitions();
  d.font_data.push_back(face_of("sans", OL_EMBEDDED(font_sans)));
  d.font_data.push_back(face_of("bold", OL_EMBEDDED(font_sans_bold)));
  d.font_data.push_back(face_of("mono", OL_EMBEDDED(font_sans_mono)));

  std::vector<std::string>& prop = d.family_mut(FAMILY_PROPORTIONAL).keys;
  prop.insert(prop.begin(), "sans");
  std::vector<std::string>& mono = d.family_mut(FAMILY_MONOSPACE).keys;
  mono.insert(mono.begin(), "mono");
  mono.push_back("sans");
  const std::vector<std::string> proportional = d.family(FAMILY_PROPORTIONAL)->keys;

  // Named families made of their own fonts followed by the proportional list.
  const auto named = [&](const char* name, std::vector<std::string> own) {
    own.insert(own.end(), proportional.begin(), proportional.end());
    d.family_mut(name).keys = std::move(own);  // an existing family of that name is replaced
  };
  named("bold", {"bold"});

  d.font_data.push_back(face_of("serif", OL_EMBEDDED(font_serif)));
  d.font_data.push_back(face_of("serif-it", OL_EMBEDDED(font_serif_italic)));
  d.font_data.push_back(face_of("serif-bf", OL_EMBEDDED(font_serif_bold)));
  named("math", {"serif"});
  named("math-it", {"serif-it", "serif"});
  named("math-bf", {"serif-bf", "serif"});
  return d;
}

void install_fonts(UiContext& ui) {
  ui.make_current();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;

  UiFonts& fonts = ui.fonts;
  fonts.defs_ = builtin_font_definitions();
  fonts.families_.clear();
  for (const BakePlan& plan : bake_plans()) {
    const FontFamilyDef* def = fonts.defs_.family(plan.family);
    if (def == nullptr || def->keys.empty()) continue;
    auto fam = std::find_if(fonts.families_.begin(), fonts.families_.end(),
                            [&](const FontFamily& f) { return f.name == plan.family; });
    if (fam == fonts.families_.end()) {
      fonts.families_.push_back(FontFamily{plan.family, {}});
      fam = fonts.families_.end() - 1;
    }
    for (float size : plan.sizes) {
      ImFont* font = nullptr;
      bool first = true;
      for (const std::string& key : def->keys) {
        const FontFace* face = fonts.defs_.face(key);
        if (face == nullptr) continue;
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;  // the bytes are static data of the program
        cfg.FontNo = face->index;
        cfg.MergeMode = !first;  // later fonts only fill in glyphs the earlier ones lack
        cfg.OversampleH = size < 20.0f ? 2 : 1;
        cfg.OversampleV = 1;
        ImFont* f = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(face->data), static_cast<int>(face->size),
                                                size, &cfg, plan.ranges);
        if (first) font = f;
        first = false;
      }
      if (font != nullptr) fam->bakes.push_back(FontBake{font, size, plan.subset});
    }
    std::sort(fam->bakes.begin(), fam->bakes.end(), [](const FontBake& a, const FontBake& b) { return a.size < b.size; });
  }
  atlas->Build();
  ImGui::GetIO().FontDefault = fonts.font(FAMILY_PROPORTIONAL, BODY_SIZE);
  ui.fonts_changed = true;
}

const FontFamily* UiFonts::family(std::string_view name) const {
  for (const FontFamily& f : families_)
    if (f.name == name) return &f;
  return nullptr;
}

ImFont* UiFonts::font(std::string_view family_name, float size) const {
  const FontFamily* fam = family(family_name);
  if (fam == nullptr) return nullptr;
  return nearest_bake(*fam, size, [](const FontBake& b) { return !b.subset; });
}

ImFont* UiFonts::font_for_text(std::string_view family_name, float size, std::string_view text) const {
  const FontFamily* fam = family(family_name);
  if (fam == nullptr) return nullptr;
  if (ImFont* f = nearest_bake(*fam, size, [&](const FontBake& b) { return has_all_glyphs(b.font, text); })) return f;
  return font(family_name, size);
}

void push_font(const UiContext& ui, std::string_view family, float size) {
  ImFont* f = ui.fonts.font(family, size);
  if (f == nullptr) f = ImGui::GetFont();
  g_font_size_stack.push_back(GImGui->FontBaseSize / std::max(GImGui->IO.FontGlobalScale, 1e-6f));
  ImGui::PushFont(f);
  set_current_font_size(size);
}

void pop_font() {
  ImGui::PopFont();
  if (g_font_size_stack.empty()) return;
  set_current_font_size(g_font_size_stack.back());
  g_font_size_stack.pop_back();
}

void section_label(const UiContext& ui, const Color32& colour, std::string_view text) {
  push_font(ui, "bold", 11.5f);
  ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(colour));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  pop_font();
}

std::string format_count(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::size_t following = digits.size() - i;
    if (i > 0 && following % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}
