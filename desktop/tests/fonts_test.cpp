#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_truetype.h>

#include <functional>
#include <set>

#include "app/fonts.h"
#include "app/widgets.h"
#include "embed.h"
#include "json.h"
#include "text.h"
#include "ui_fixture.h"

OL_EMBED_DECLARE(model_document)
OL_EMBED_DECLARE(model_index)
OL_EMBED_DECLARE(pack)

namespace {

TEST(Fonts, FamiliesListTheirKeysInFallbackOrder) {
  const FontDefinitions d = builtin_font_definitions();
  const std::pair<const char*, std::vector<std::string>> expected[] = {
      {FAMILY_PROPORTIONAL, {"sans"}},
      {FAMILY_MONOSPACE, {"mono", "sans"}},
      {"bold", {"bold", "sans"}},
      {"math", {"serif", "sans"}},
      {"math-it", {"serif-it", "serif", "sans"}},
      {"math-bf", {"serif-bf", "serif", "sans"}},
  };
  for (const auto& [name, keys] : expected) {
    ASSERT_NE(d.family(name), nullptr) << name;
    EXPECT_EQ(d.family(name)->keys, keys) << name;
  }
  // The embedded DejaVu 2.37 files, by key.
  const std::pair<const char*, std::size_t> faces[] = {{"sans", 759720},  {"bold", 708920},     {"mono", 343140},
                                                       {"serif", 380660}, {"serif-it", 346544}, {"serif-bf", 356668}};
  ASSERT_EQ(d.font_data.size(), 6u);
  for (const auto& [key, bytes] : faces) {
    ASSERT_NE(d.face(key), nullptr) << key;
    EXPECT_EQ(d.face(key)->size, bytes) << key;
    EXPECT_EQ(d.face(key)->index, 0) << key;
  }
}

void add_characters(std::set<char32_t>& chars, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) chars.insert(utf8_next(text, i));
}

// The characters of a built-in document's texts (keys and strings), read through the JSON reader.
void add_document_characters(std::set<char32_t>& chars, const Embedded& doc) {
  std::function<void(const Json&)> walk = [&](const Json& v) {
    if (v.is_string()) add_characters(chars, v.text());
    for (const Json& item : v.items()) walk(item);
    for (const JsonMember& m : v.members()) add_characters(chars, m.first), walk(m.second);
  };
  const JsonParseResult r = json_parse(doc.text());
  EXPECT_TRUE(r.ok());
  if (r.ok()) walk(*r.value);
}

// Every character of the built-in texts (the model document, the model index and the pack), the
// window's own symbols and what the user may type (Latin-1, Greek).
std::u32string text_characters() {
  std::set<char32_t> chars;
  for (const Embedded& doc : {OL_EMBEDDED(model_document), OL_EMBEDDED(model_index), OL_EMBEDDED(pack)})
    add_document_characters(chars, doc);
  add_characters(chars, "\u2600 Light \u263e Dark \u00b7 \u2026 \u2014 \u2022 \u2191 \u2193 \u00a9 \u2212 \u00e9\u00fc\u00df \u03c9\u0394");
  for (char32_t c = 0x20; c <= 0xFF; ++c)
    if (c < 0x7F || c >= 0xA0) chars.insert(c);
  for (char32_t c = 0x391; c <= 0x3C9; ++c) chars.insert(c);
  return std::u32string(chars.begin(), chars.end());
}

TEST(Fonts, EveryFamilyDrawsTheTextCharactersFromItsFirstFaceThatHasThem) {
  UiContext& ui = test_ui();
  const FontDefinitions& d = ui.fonts.definitions();
  const std::u32string chars = text_characters();
  ASSERT_GT(chars.size(), 250u);
  for (const FontFamilyDef& fam : d.families) {
    std::vector<stbtt_fontinfo> faces;
    for (const std::string& key : fam.keys) {
      const FontFace* f = d.face(key);
      ASSERT_NE(f, nullptr);
      stbtt_fontinfo info;
      ASSERT_TRUE(stbtt_InitFont(&info, f->data, stbtt_GetFontOffsetForIndex(f->data, f->index)));
      faces.push_back(info);
    }
    const FontFamily* baked = ui.fonts.family(fam.name);
    ASSERT_NE(baked, nullptr) << fam.name;
    for (const FontBake& bake : baked->bakes) {
      ASSERT_NE(bake.font, nullptr) << fam.name << " " << bake.size;
      if (bake.subset) continue;
      // Anything else is drawn as a question mark.
      EXPECT_EQ(bake.font->FallbackChar, '?') << fam.name;
      for (const char32_t c : chars) {
        if (c < 0x20 || c > 0xFFFF) continue;
        const ImFontGlyph* g = bake.font->FindGlyphNoFallback(static_cast<ImWchar>(c));
        // The glyph comes from the first face of the list that has one: its advance is that face's.
        bool drawn = false;
        for (stbtt_fontinfo& info : faces) {
          const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
          if (index == 0) continue;
          drawn = true;
          ASSERT_NE(g, nullptr) << fam.name << " lacks U+" << std::hex << static_cast<unsigned>(c);
          int advance = 0, bearing = 0;
          stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
          EXPECT_FLOAT_EQ(g->AdvanceX, stbtt_ScaleForPixelHeight(&info, bake.size) * advance)
              << fam.name << " U+" << std::hex << static_cast<unsigned>(c);
          break;
        }
        if (!drawn) EXPECT_EQ(g, nullptr) << fam.name << " U+" << std::hex << static_cast<unsigned>(c);
      }
    }
  }
}

// The first frame's bakes hold what the home view shows (the model index's texts and the window's
// own, here its theme switch and separators), and not the rest of the program's characters; the
// bake after that frame gives every bake all of them.
TEST(Fonts, FirstViewBakesHoldWhatTheHomeViewShows) {
  const ImFont* all = test_ui().fonts.font(FAMILY_PROPORTIONAL, 14.5f);  // every character baked at once
  UiContext ui;
  install_fonts(ui, FontStage::FirstView);
  std::set<char32_t> home;
  add_document_characters(home, OL_EMBEDDED(model_index));
  add_characters(home, "\u2600 Light \u263e Dark \u00b7 \u2026 \u2014");
  const ImFont* body = ui.fonts.font(FAMILY_PROPORTIONAL, 14.5f);
  const ImFont* heading = ui.fonts.font("bold", 24.0f);
  for (const char32_t c : home) {
    if (c < 0x20) continue;
    EXPECT_NE(body->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << static_cast<unsigned>(c);
    EXPECT_NE(heading->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << static_cast<unsigned>(c);
  }
  const char32_t omega = 0x3C9;
  EXPECT_EQ(body->FindGlyphNoFallback(static_cast<ImWchar>(omega)), nullptr);
  EXPECT_TRUE(ui.fonts.pending());
  bake_remaining_fonts(ui);
  EXPECT_FALSE(ui.fonts.pending());
  std::size_t held = 0;
  for (const char32_t c : text_characters()) {
    if (c < 0x20 || c > 0xFFFF) continue;
    const bool want = all->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    EXPECT_EQ(body->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr, want) << std::hex << static_cast<unsigned>(c);
    held += want;
  }
  EXPECT_GT(held, 250u);
  EXPECT_NE(body->FindGlyphNoFallback(static_cast<ImWchar>(omega)), nullptr);
  test_ui();  // the shared context is current again
}

TEST(Fonts, BakeChoiceFollowsSizeAndCoverage) {
  const UiFonts& f = test_ui().fonts;
  const auto size_of = [](const ImFont* font) { return font != nullptr ? font->FontSize : 0.0f; };
  EXPECT_EQ(size_of(f.font(FAMILY_PROPORTIONAL, 14.5f)), 14.5f);
  EXPECT_EQ(size_of(f.font(FAMILY_PROPORTIONAL, 12.0f)), 12.0f);
  EXPECT_EQ(size_of(f.font(FAMILY_PROPORTIONAL, 13.2f)), 13.5f);
  EXPECT_EQ(size_of(f.font("bold", 22.0f)), 24.0f);
  EXPECT_EQ(size_of(f.font("bold", 15.0f)), 14.5f);
  EXPECT_EQ(size_of(f.font("math", 10.5f)), 11.0f);
  // Large operators use their own large bake; other text at that size does not.
  EXPECT_EQ(size_of(f.font_for_text("math", 36.75f, "∫")), 34.0f);
  EXPECT_EQ(size_of(f.font_for_text("math", 36.75f, "max")), 21.0f);
  EXPECT_EQ(size_of(f.font("math", 36.75f)), 21.0f);
  EXPECT_EQ(f.font("no such family", 14.0f), nullptr);
  EXPECT_EQ(ImGui::GetIO().FontDefault, f.font(FAMILY_PROPORTIONAL, 14.5f));
}

TEST(Fonts, PushedSizesNestAndRestore) {
  UiContext& ui = test_ui();
  begin_test_frame(400, 300);
  ImGui::Begin("fonts");
  const float body = ImGui::GetFontSize();
  EXPECT_EQ(body, 14.5f);
  push_font(ui, "bold", 11.5f);
  EXPECT_EQ(ImGui::GetFontSize(), 11.5f);
  push_font(ui, "math", 30.0f);
  EXPECT_EQ(ImGui::GetFontSize(), 30.0f);
  EXPECT_EQ(ImGui::GetFont(), ui.fonts.font("math", 30.0f));
  pop_font();
  EXPECT_EQ(ImGui::GetFontSize(), 11.5f);
  EXPECT_EQ(ImGui::GetFont(), ui.fonts.font("bold", 11.5f));
  pop_font();
  EXPECT_EQ(ImGui::GetFontSize(), body);
  ImGui::End();
  ImGui::EndFrame();
}

TEST(Fonts, FormatCountGroupsDigits) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},       {7, "7"},           {999, "999"}, {1000, "1,000"}, {12345, "12,345"},
      {100000, "100,000"}, {1234567, "1,234,567"}, {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(format_count(n), text);
}

TEST(Fonts, Utf8Reading) {
  const std::pair<std::string_view, std::u32string> cases[] = {
      {"a∑₂", U"a∑₂"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xC3", U"\uFFFD"},              // truncated
      {"\xE2\x88", U"\uFFFD\uFFFD"},    // truncated, each byte on its own
      {"\xC0\xAF", U"\uFFFD\uFFFD"},    // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
  };
  for (const auto& [in, out] : cases) {
    std::u32string got;
    for (std::size_t i = 0; i < in.size();) got.push_back(utf8_next(in, i));
    EXPECT_EQ(got, out);
  }
}

// What the bakes of the first frame do not hold is baked after the frame that draws it: a letter
// of Latin Extended-A and one of Cyrillic, typed or shown, have their glyphs from the next frame
// on, in every family and size, with the rest of their blocks; a character no face has stays "?"
// and is not asked for again. The fonts made before keep their place.
TEST(Fonts, CharactersBeyondTheBakesAreBakedAfterTheFrameThatDrawsThem) {
  UiContext ui;
  install_fonts(ui, FontStage::FirstView);
  bake_remaining_fonts(ui);  // the sizes the first frame did not need
  ASSERT_FALSE(ui.fonts.pending());
  const ImFont* body = ui.fonts.font(FAMILY_PROPORTIONAL, 14.5f);
  const ImFont* mono = ui.fonts.font(FAMILY_MONOSPACE, 14.0f);
  const char32_t l_stroke = 0x142, zhe = 0x416, z_caron = 0x17E, ya = 0x44F, cjk = 0x4E2D;
  for (const char32_t c : {l_stroke, zhe, z_caron, ya})
    ASSERT_EQ(body->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << static_cast<unsigned>(c);

  const auto frame = [&](std::string typed) {
    begin_test_frame(800, 600);
    ImGui::Begin("typed");
    label("Read from the question: L = \u0141\u00f3d\u017a");
    text_edit("##box", typed, TextEditOptions{});
    const TextRun runs[] = {{"x", FAMILY_MONOSPACE, 17.0f, Color32{}}, {"\u4e2d", "bold", 19.0f, Color32{}}};
    rich_text(ui, runs, 0);
    ImGui::End();
    ImGui::Render();
  };
  frame("\u0416\u0443\u043a");  // typed in Cyrillic
  EXPECT_TRUE(ui.fonts.pending());
  bake_remaining_fonts(ui);
  EXPECT_FALSE(ui.fonts.pending());
  EXPECT_TRUE(ui.fonts_changed);
  EXPECT_EQ(ui.fonts.font(FAMILY_PROPORTIONAL, 14.5f), body);
  EXPECT_EQ(ui.fonts.font(FAMILY_MONOSPACE, 14.0f), mono);

  const FontDefinitions& d = ui.fonts.definitions();
  for (const FontFamily& fam_bakes : {*ui.fonts.family(FAMILY_PROPORTIONAL), *ui.fonts.family(FAMILY_MONOSPACE),
                                      *ui.fonts.family("bold")}) {
    // The family's first face has them all: the glyph is that face's.
    stbtt_fontinfo first;
    const FontFace* face = d.face(d.family(fam_bakes.name)->keys.front());
    ASSERT_TRUE(stbtt_InitFont(&first, face->data, stbtt_GetFontOffsetForIndex(face->data, face->index)));
    for (const FontBake& bake : fam_bakes.bakes) {
      for (const char32_t c : {l_stroke, zhe, z_caron, ya}) {
        const ImFontGlyph* g = bake.font->FindGlyphNoFallback(static_cast<ImWchar>(c));
        ASSERT_NE(g, nullptr) << fam_bakes.name << " " << bake.size << " U+" << std::hex << static_cast<unsigned>(c);
        const int index = stbtt_FindGlyphIndex(&first, static_cast<int>(c));
        ASSERT_NE(index, 0);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&first, index, &advance, &bearing);
        EXPECT_FLOAT_EQ(g->AdvanceX, stbtt_ScaleForPixelHeight(&first, bake.size) * advance) << fam_bakes.name;
      }
      EXPECT_EQ(bake.font->FindGlyphNoFallback(static_cast<ImWchar>(cjk)), nullptr);  // in no DejaVu face
    }
  }
  frame("\u0416\u0443\u043a");
  EXPECT_FALSE(ui.fonts.pending());  // nothing new: the character no face has is not asked for again
  test_ui();  // the shared context is current again
}

}  // namespace
