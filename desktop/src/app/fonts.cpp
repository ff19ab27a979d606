#include "app/fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/ui.h"
#include "embed.h"
#include "text.h"
#include "text_chars.h"

OL_EMBED_DECLARE(font_sans)
OL_EMBED_DECLARE(font_sans_bold)
OL_EMBED_DECLARE(font_sans_mono)
OL_EMBED_DECLARE(font_serif)
OL_EMBED_DECLARE(font_serif_italic)
OL_EMBED_DECLARE(font_serif_bold)

namespace {

FontFace face_of(const char* key, Embedded e) { return FontFace{key, e.data, e.size, 0}; }

// Big operators (sums, products, integrals, n-ary unions), which formulas draw at up to 1.75 times
// the formula size: baked once more, large, so they stay sharp.
const ImWchar BIG_OPERATOR_RANGES[] = {0x220F, 0x2211, 0x222B, 0x2233, 0x22C0, 0x22C3, 0x2A00, 0x2A06, 0};

// The pixel sizes each family is rasterised at: the sizes the views and the formula typesetter use
// (small 12, topic lists 13.5, body 14.5, units 16, equation runs 20; monospace 14 and 17; labels
// 11.5, 14.5, headings 17, values 19, titles 24; formulas 21 and 15.5 with their script sizes down
// to about 10.5). Text drawn well below its bake's size loses strokes one pixel thin (an
// underscore vanishes), so every size the views draw text at often has its own bake.
// `first_view`: the home view (top bar, side panel with its topics, model overview) draws it.
struct BakePlan {
  const char* family;
  float size;
  bool first_view = false;
  bool subset = false;  // holds only a few characters: used only for texts it covers
};

constexpr BakePlan BAKE_PLANS[] = {
    {FAMILY_PROPORTIONAL, 12.0f, true}, {FAMILY_PROPORTIONAL, 13.5f, true}, {FAMILY_PROPORTIONAL, 14.5f, true},
    {FAMILY_PROPORTIONAL, 16.0f},       {FAMILY_PROPORTIONAL, 20.0f},
    {FAMILY_MONOSPACE, 14.0f},          {FAMILY_MONOSPACE, 17.0f},
    {"bold", 11.5f, true},              {"bold", 14.5f, true},              {"bold", 17.0f},
    {"bold", 19.0f, true},              {"bold", 24.0f, true},
    {"math", 11.0f},                    {"math", 15.5f},                    {"math", 21.0f},
    {"math", 34.0f, false, true},
    {"math-it", 11.0f},                 {"math-it", 15.5f},                 {"math-it", 21.0f},
    {"math-bf", 15.5f},                 {"math-bf", 21.0f},
};

constexpr float BODY_SIZE = 14.5f;

bool has_all_glyphs(const ImFont* f, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8_next(text, i);
    if (c > 0xFFFF || f->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) return false;
  }
  return true;
}

// The bake nearest to `size` (ratio distance) among those `accept` takes.
template <typename F>
const FontBake* nearest_bake(const FontFamily& fam, float size, F accept) {
  const FontBake* best = nullptr;
  float best_d = 0;
  for (const FontBake& b : fam.bakes) {
    if (!accept(b)) continue;
    const float d = std::fabs(std::log(b.size / std::max(size, 0.5f)));
    if (best == nullptr || d < best_d) best = &b, best_d = d;
  }
  return best;
}

// Adds one bake of a family to the atlas: its first face, then the others merged into it. A full
// bake holds the characters of `full_ranges`, a subset those of its own ranges.
ImFont* add_bake(ImFontAtlas* atlas, const FontDefinitions& defs, const FontFamilyDef& def, const BakePlan& plan,
                 const ImWchar* full_ranges) {
  const ImWchar* ranges = plan.subset ? BIG_OPERATOR_RANGES : full_ranges;
  ImFont* font = nullptr;
  for (const std::string& key : def.keys) {
    const FontFace* face = defs.face(key);
    if (face == nullptr) continue;
    ImFontConfig cfg;
    // Handed over as owned, the atlas keeps the bytes where they are instead of copying them for
    // every bake; marked as not owned right after, it never frees them: they are static data of
    // the program.
    cfg.FontDataOwnedByAtlas = true;
    cfg.FontNo = face->index;
    cfg.MergeMode = font != nullptr;  // later fonts only fill in glyphs the earlier ones lack
    cfg.OversampleH = plan.size < 20.0f ? 2 : 1;
    cfg.OversampleV = 1;
    if (font != nullptr) cfg.DstFont = font;
    ImFont* f = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(face->data), static_cast<int>(face->size),
                                            plan.size, &cfg, ranges);
    atlas->ConfigData.back().FontDataOwnedByAtlas = false;
    if (font == nullptr) font = f;
  }
  return font;
}

// Characters are noted and baked in blocks of this many code points (aligned), so that the rest of
// a script someone starts typing comes with its first letter.
constexpr char32_t NOTE_BLOCK = 128;

bool asked_bit(const std::vector<std::uint64_t>& bits, char32_t c) { return (bits[c / 64] >> (c % 64)) & 1u; }
void set_asked(std::vector<std::uint64_t>& bits, char32_t first, char32_t last) {
  for (char32_t c = first; c <= last; ++c) bits[c / 64] |= std::uint64_t{1} << (c % 64);
}

// Rasterises every font added to the atlas and gives the heap's freed build buffers back.
void build_atlas(ImFontAtlas* atlas) {
  atlas->Build();
  malloc_trim(0);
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

void install_fonts(UiContext& ui, FontStage stage) {
  ui.make_current();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;

  UiFonts& fonts = ui.fonts;
  fonts.defs_ = builtin_font_definitions();
  fonts.families_.clear();
  fonts.misses_ = 0;
  static_assert(sizeof(ImWchar) == sizeof(TEXT_CHAR_RANGES[0]));
  static_assert(sizeof(ImWchar) == sizeof(FIRST_VIEW_CHAR_RANGES[0]));
  // The first frame's bakes hold only what it can show; the next bake gives them the rest.
  fonts.first_view_ranges_ = stage == FontStage::FirstView;
  if (fonts.first_view_ranges_) {
    fonts.ranges_.assign(std::begin(FIRST_VIEW_CHAR_RANGES), std::end(FIRST_VIEW_CHAR_RANGES));
  } else {
    fonts.ranges_.assign(std::begin(TEXT_CHAR_RANGES), std::end(TEXT_CHAR_RANGES));
  }
  fonts.asked_.assign(0x10000 / 64, 0);
  for (std::size_t i = 0; TEXT_CHAR_RANGES[i] != 0; i += 2) set_asked(fonts.asked_, TEXT_CHAR_RANGES[i], TEXT_CHAR_RANGES[i + 1]);
  fonts.wanted_.clear();
  for (const BakePlan& plan : BAKE_PLANS) {
    const FontFamilyDef* def = fonts.defs_.family(plan.family);
    if (def == nullptr || def->keys.empty()) continue;
    auto fam = std::find_if(fonts.families_.begin(), fonts.families_.end(),
                            [&](const FontFamily& f) { return f.name == plan.family; });
    if (fam == fonts.families_.end()) {
      fonts.families_.push_back(FontFamily{plan.family, {}});
      fam = fonts.families_.end() - 1;
    }
    ImFont* font = stage == FontStage::All || plan.first_view
                       ? add_bake(atlas, fonts.defs_, *def, plan, fonts.ranges_.data())
                       : nullptr;
    fam->bakes.push_back(FontBake{font, plan.size, plan.subset});
  }
  for (FontFamily& fam : fonts.families_)
    std::sort(fam.bakes.begin(), fam.bakes.end(), [](const FontBake& a, const FontBake& b) { return a.size < b.size; });
  build_atlas(atlas);
  ImGui::GetIO().FontDefault = fonts.font(FAMILY_PROPORTIONAL, BODY_SIZE);
  ui.fonts_changed = true;
}

void bake_remaining_fonts(UiContext& ui) {
  UiFonts& fonts = ui.fonts;
  if (!fonts.pending()) return;
  ui.make_current();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  if (fonts.first_view_ranges_ || !fonts.wanted_.empty()) {
    // All the program's characters and the noted blocks join the ranges of every full bake, those
    // made before included.
    if (fonts.first_view_ranges_) fonts.ranges_.assign(std::begin(TEXT_CHAR_RANGES), std::end(TEXT_CHAR_RANGES));
    fonts.first_view_ranges_ = false;
    fonts.ranges_.pop_back();  // the terminating 0
    fonts.ranges_.insert(fonts.ranges_.end(), fonts.wanted_.begin(), fonts.wanted_.end());
    fonts.ranges_.push_back(0);
    fonts.wanted_.clear();
    for (ImFontConfig& cfg : atlas->ConfigData)
      if (cfg.GlyphRanges != BIG_OPERATOR_RANGES) cfg.GlyphRanges = fonts.ranges_.data();
  }
  for (FontFamily& fam : fonts.families_) {
    const FontFamilyDef* def = fonts.defs_.family(fam.name);
    for (FontBake& bake : fam.bakes) {
      if (bake.font != nullptr || def == nullptr) continue;
      for (const BakePlan& plan : BAKE_PLANS)
        if (fam.name == plan.family && plan.size == bake.size && plan.subset == bake.subset)
          bake.font = add_bake(atlas, fonts.defs_, *def, plan, fonts.ranges_.data());
    }
  }
  build_atlas(atlas);  // the fonts made before keep their place: they are rasterised again
  ui.fonts_changed = true;
}

const FontFamily* UiFonts::family(std::string_view name) const {
  for (const FontFamily& f : families_)
    if (f.name == name) return &f;
  return nullptr;
}

bool UiFonts::pending() const {
  if (first_view_ranges_ || !wanted_.empty()) return true;
  for (const FontFamily& f : families_)
    for (const FontBake& b : f.bakes)
      if (b.font == nullptr) return true;
  return false;
}

void UiFonts::note_text(std::string_view text) const {
  if (asked_.empty()) return;  // not installed
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t c = utf8_next(text, i);
    if (c > 0xFFFF || asked_bit(asked_, c)) continue;  // the atlas keys glyphs by 16 bits
    const char32_t first = c - c % NOTE_BLOCK, last = first + NOTE_BLOCK - 1;
    set_asked(asked_, first, last);
    // Dear ImGui's ranges end at a 0 and cannot start at one.
    wanted_.push_back(static_cast<ImWchar16>(std::max<char32_t>(first, 1)));
    wanted_.push_back(static_cast<ImWchar16>(last));
  }
}

void note_glyphs(std::string_view text) {
  if (ImGui::GetCurrentContext() == nullptr) return;
  if (const auto* ui = static_cast<const UiContext*>(ImGui::GetIO().UserData)) ui->fonts.note_text(text);
}

ImFont* UiFonts::pick(const FontFamily& fam, float size, std::string_view text, bool whole_text) const {
  const auto covers = [&](const FontBake& b) {
    // A bake still to be made covers what its plan says: every character, or for a subset the
    // ones of its ranges.
    if (b.font != nullptr) return has_all_glyphs(b.font, text);
    if (!b.subset) return true;
    for (std::size_t i = 0; i < text.size();) {
      const char32_t c = utf8_next(text, i);
      bool in = false;
      for (const ImWchar* r = BIG_OPERATOR_RANGES; r[0] != 0; r += 2) in = in || (c >= r[0] && c <= r[1]);
      if (!in) return false;
    }
    return true;
  };
  const FontBake* want = whole_text ? nearest_bake(fam, size, covers) : nullptr;
  if (want == nullptr) want = nearest_bake(fam, size, [](const FontBake& b) { return !b.subset; });
  if (want == nullptr) return nullptr;
  if (want->font != nullptr) return want->font;
  ++misses_;
  const FontBake* made = nearest_bake(fam, size, [](const FontBake& b) { return b.font != nullptr && !b.subset; });
  return made != nullptr ? made->font : nullptr;
}

ImFont* UiFonts::font(std::string_view family_name, float size) const {
  const FontFamily* fam = family(family_name);
  return fam != nullptr ? pick(*fam, size, {}, false) : nullptr;
}

ImFont* UiFonts::font_for_text(std::string_view family_name, float size, std::string_view text) const {
  const FontFamily* fam = family(family_name);
  return fam != nullptr ? pick(*fam, size, text, true) : nullptr;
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
