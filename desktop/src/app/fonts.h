// The six built-in DejaVu faces and the font families made of them.
//
// A family is an ordered list of font keys: a character is drawn with the first font of the list
// that has a glyph for it. Dear ImGui has no named families, so each family is baked into the
// font atlas as merged ImFonts (the first face, then the others merged for the glyphs it lacks),
// at a few pixel sizes; text of any size is drawn with the nearest bake, scaled. A bake holds at
// first only the characters the program's texts use (found at build time), Latin-1 and the Greek
// letters. Any other character a text brings (typed, pasted, read back from the user's input) is
// noted when the text is drawn and baked, for every family, right after that frame together with
// the rest of its block of 128 code points; until then, and for good where no face of the family
// has it, it is drawn as "?".
//
// The window shows its first frame sooner by baking, before it, only the sizes the home view
// draws, holding only the characters that frame can show (the model index and the window's own
// texts); the other sizes and characters are baked after that frame (bake_remaining_fonts).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
typedef unsigned short ImWchar16;
struct Color32;
class UiContext;

inline constexpr const char* FAMILY_PROPORTIONAL = "proportional";
inline constexpr const char* FAMILY_MONOSPACE = "monospace";

struct FontFace {
  std::string key;
  const unsigned char* data = nullptr;  // the TrueType file inside the program, never copied
  std::size_t size = 0;
  int index = 0;  // face index inside the file
};

struct FontFamilyDef {
  std::string name;  // FAMILY_PROPORTIONAL, FAMILY_MONOSPACE or a named family
  std::vector<std::string> keys;
};

struct FontDefinitions {
  std::vector<FontFace> font_data;
  std::vector<FontFamilyDef> families;

  const FontFace* face(std::string_view key) const;
  const FontFamilyDef* family(std::string_view name) const;
  FontFamilyDef& family_mut(std::string_view name);  // created empty when missing
};

// The toolkit's own starting point: the two standard families, empty. (Dear ImGui's only built-in
// face is a 13-pixel bitmap font for ASCII, which the DejaVu faces cover entirely, so it is not
// kept as a fallback.)
FontDefinitions default_font_definitions();
// The program's definitions: the six faces under "sans", "bold", "mono", "serif", "serif-it",
// "serif-bf" and the families proportional, monospace, "bold", "math", "math-it", "math-bf".
FontDefinitions builtin_font_definitions();

enum class FontStage { All, FirstView };

struct FontBake {
  ImFont* font = nullptr;  // null while the bake is still to be made
  float size = 0;          // pixel size the font is rasterised at
  bool subset = false;     // holds only a few characters (the big operators)
};

struct FontFamily {
  std::string name;
  std::vector<FontBake> bakes;  // ascending size
};

class UiFonts {
 public:
  // The family's bake nearest to `size` (by ratio); null for an unknown family or before install.
  // While that bake is still to be made, the nearest one made stands in (counted as a miss).
  ImFont* font(std::string_view family, float size) const;
  // Like font(), but prefers the nearest bake that has a glyph for every character of `text`
  // (some bakes hold only a subset, e.g. the big operators).
  ImFont* font_for_text(std::string_view family, float size, std::string_view text) const;
  const FontFamily* family(std::string_view name) const;
  const FontDefinitions& definitions() const { return defs_; }
  bool installed() const { return !families_.empty(); }
  // Some planned bakes are still to be made, or characters noted since the last bake wait for
  // their glyphs.
  bool pending() const;
  // Notes the characters of a text that is drawn: those the bakes do not hold yet are baked by the
  // next bake_remaining_fonts. Cheap for a text the bakes hold (ASCII above all).
  void note_text(std::string_view text) const;
  // How often a text asked for a bake still to be made (and was drawn with another one).
  unsigned misses() const { return misses_; }

 private:
  friend void install_fonts(UiContext& ui, FontStage stage);
  friend void bake_remaining_fonts(UiContext& ui);
  ImFont* pick(const FontFamily& fam, float size, std::string_view text, bool whole_text) const;
  FontDefinitions defs_;
  std::vector<FontFamily> families_;
  mutable unsigned misses_ = 0;
  // The characters every full bake holds, as Dear ImGui's glyph ranges (pairs of first and last
  // code point, ending with 0); the atlas reads them whenever it is built.
  std::vector<ImWchar16> ranges_;
  // One bit per code point of the Basic Multilingual Plane: in ranges_ or noted for the next bake.
  mutable std::vector<std::uint64_t> asked_;
  mutable std::vector<ImWchar16> wanted_;  // ranges noted since the last bake, pairs
  bool first_view_ranges_ = false;         // ranges_ holds only what the first frame can show
};

// Notes a text for the current toolkit context's fonts (UiFonts::note_text); nothing without one.
void note_glyphs(std::string_view text);

// Builds the definitions, bakes them into the context's font atlas (rasterised at once, so the
// atlas can be used without a window) and makes the proportional family at the body size the
// default font. `FirstView` bakes only the sizes the home view draws and leaves the others
// pending. Cannot fail: the faces are part of the program.
void install_fonts(UiContext& ui, FontStage stage = FontStage::All);
// Bakes the sizes install_fonts left pending and the characters noted since the last bake (the
// atlas is built again, between frames); nothing when neither waits.
void bake_remaining_fonts(UiContext& ui);

// Makes a family's font at any size current for the widgets that follow (Dear ImGui only knows the
// baked sizes); pop_font restores the previous font and size. Calls must pair up within a window.
void push_font(const UiContext& ui, std::string_view family, float size);
void pop_font();

// A non-interactive label at size 11.5 in the family "bold" in the given colour.
void section_label(const UiContext& ui, const Color32& colour, std::string_view text);

// Decimal digits with "," between groups of three from the right: 1234567 -> "1,234,567".
std::string format_count(std::uint64_t n);
