#include <gtest/gtest.h>

#include <cmath>

#include "math/formula.h"
#include "ui_fixture.h"

namespace {

constexpr float S = 20.0f;  // formula size used by the layout tests (script size 14.2)

FormulaContext ctx() { return FormulaContext{&test_ui().fonts, IM_COL32_WHITE, IM_COL32_WHITE}; }

FormulaBox lay(std::string_view tree, bool display = true, float s = S, float base = S) {
  return layout_node(ctx(), parse_json(tree), FormulaStyle{s, base, display});
}

float width_of(std::string_view text, std::string_view family, float size) {
  return layout_text_run(test_ui().fonts, text, family, size, IM_COL32_WHITE).width;
}

// The n-th text item showing `text`.
const FormulaItem* text_item(const FormulaBox& b, std::string_view text, int n = 0) {
  for (const FormulaItem& it : b.items)
    if (it.kind == FormulaItem::Kind::Text && it.text == text && n-- == 0) return &it;
  return nullptr;
}

int count(const FormulaBox& b, FormulaItem::Kind k) {
  int n = 0;
  for (const FormulaItem& it : b.items) n += it.kind == k;
  return n;
}

// Left edge of a text item relative to the box origin.
float x_of(const FormulaBox& b, std::string_view text, int n = 0) {
  const FormulaItem* it = text_item(b, text, n);
  return it != nullptr ? it->p0.x : NAN;
}

TEST(FormulaTree, ValidationErrors) {
  struct Case {
    const char* tree;
    const char* error;  // nullptr: valid
  };
  const Case cases[] = {
      {R"J(["i","x","y"])J", nullptr},
      {R"J(["i"])J", "i: text"},
      {R"J(["i",5])J", "i: text"},
      {R"J(["t",null])J", "t: text"},
      {R"J(["^",["i","x"]])J", "unknown node ^ with 1 arguments"},
      {R"J(["^_",["i","x"],["n","2"]])J", "unknown node ^_ with 2 arguments"},
      {R"J(["^_",["i","x"],["n","2"],["n","3"]])J", nullptr},
      {R"J(["_",["i","x"],["n"]])J", "n: text"},
      {R"J(["g","x"])J", "g: row"},
      {R"J(["g"])J", "g: row"},
      {R"J(["g",[]])J", nullptr},
      {R"J(["g",[["i"],["x"]]])J", "i: text"},  // the first error of the walk
      {R"J(["s","1"])J", "s: em"},
      {R"J(["s",-0.5])J", nullptr},
      {R"J(["s",1e999])J", "s: em"},
      {R"J(["m",["n"],"[","]"])J", "m: row"},
      {R"J(["m",[["n","1"]],"[","]"])J", R"J(not a node: "n")J"},
      {R"J(["m",[[["n","1"]]],"[","]"])J", nullptr},
      {R"J(["m",[[["n","1"]]],"[","]",5])J", nullptr},
      {R"J(["m",[[["n","1"]]],"["])J", "unknown node m with 2 arguments"},
      {R"J(["m","x","[","]"])J", "m: rows"},
      {R"J(["m",[[["q"]]],1,"]"])J", "unknown node q with 0 arguments"},  // cells before the texts
      {R"J(["m",[[["n","1"]]],1,"]"])J", "m: text"},
      {"42", "not a node: 42"},
      {"[]", "not a node: []"},
      {R"J([1,"x"])J", R"J(not a node: [1,"x"])J"},
      {R"J(["x","a"])J", "unknown node x with 1 arguments"},
      {R"J(["ii","a"])J", "unknown node ii with 1 arguments"},
      {R"J(["f",["n","1"]])J", "unknown node f with 1 arguments"},
      {R"J(["f",["n","1"],["n","2"],0,"more"])J", nullptr},
      {R"J(["f",["n","1"],["x"]])J", "unknown node x with 0 arguments"},
      {R"J(["L","∑",null,null])J", nullptr},
      {R"J(["L",1,null,null])J", "L: text"},
      {R"J(["L","∑",null])J", "unknown node L with 2 arguments"},
      {R"J(["L","∑",["q"],null])J", "unknown node q with 0 arguments"},
      {R"J(["a","hat"])J", "unknown node a with 1 arguments"},
      {R"J(["a",1,["i","x"]])J", "a: text"},
      {R"J(["d","(",")"])J", "unknown node d with 2 arguments"},
      {R"J(["d","(",1,["n","1"]])J", "d: text"},
      {R"J(["d","(",")",[]])J", "not a node: []"},
      {R"J(["q"])J", "unknown node q with 0 arguments"},
      {R"J(["q",["n","2"],["i"]])J", "i: text"},
      {R"J(["q",["n","2"],["n","3"],"x"])J", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> e = validate_formula(parse_json(c.tree));
    if (c.error == nullptr) {
      EXPECT_FALSE(e.has_value()) << c.tree << " -> " << e.value_or("");
    } else {
      EXPECT_EQ(e.value_or("(valid)"), c.error) << c.tree;
    }
  }
}

TEST(FormulaTree, GroupCopiesItsNodes) {
  const Json g = formula_group({parse_json(R"J(["i","x"])J"), parse_json(R"J(["n","2"])J")});
  EXPECT_EQ(g, parse_json(R"J(["g",[["i","x"],["n","2"]]])J"));
}

TEST(FormulaTree, TypesetChecksTheBox) {
  struct Case {
    const char* tree;
    const char* error;
  };
  const Case cases[] = {
      {R"J(["g",[]])J", "empty or not finite: 0 x 0+0"},
      {R"J(["s",-1.5])J", "empty or not finite: -31.5 x 0+0"},  // -1.5 em at 21
      {R"J(["s",1e38])J", "empty or not finite: inf x 0+0"},    // overflows single precision
      {R"J(["q"])J", "unknown node q with 0 arguments"},
  };
  for (const Case& c : cases) {
    const TypesetResult r = typeset_formula(test_ui().fonts, parse_json(c.tree), 21.0f);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.tree;
    EXPECT_EQ(std::get<std::string>(r), c.error);
  }
  const TypesetResult ok = typeset_formula(test_ui().fonts, parse_json(R"J(["n","1"])J"), 21.0f);
  ASSERT_TRUE(std::holds_alternative<FormulaMetrics>(ok));
  EXPECT_FLOAT_EQ(std::get<FormulaMetrics>(ok).width, width_of("1", "math", 21.0f));
  EXPECT_FLOAT_EQ(std::get<FormulaMetrics>(ok).ascent, 0.74f * 21.0f);
  EXPECT_FLOAT_EQ(std::get<FormulaMetrics>(ok).descent, 0.02f * 21.0f);
}

TEST(FormulaTree, OffscreenTypesettingKeepsJobOrderAndContext) {
  UiContext& ui = test_ui();
  const Json good = parse_json(R"J(["f",["n","1"],["i","x"]])J");
  const Json bad = parse_json(R"J(["x"])J");
  const std::vector<TypesetResult> r = typeset_formulas_offscreen({{&good, 21.0f}, {&bad, 15.5f}, {&good, 15.5f}});
  ASSERT_EQ(r.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<FormulaMetrics>(r[0]));
  EXPECT_EQ(std::get<std::string>(r[1]), "unknown node x with 0 arguments");
  ASSERT_TRUE(std::holds_alternative<FormulaMetrics>(r[2]));
  // The same tree measures the same offscreen and in the test's context.
  const TypesetResult here = typeset_formula(ui.fonts, good, 21.0f);
  EXPECT_FLOAT_EQ(std::get<FormulaMetrics>(r[0]).width, std::get<FormulaMetrics>(here).width);
  EXPECT_LT(std::get<FormulaMetrics>(r[2]).width, std::get<FormulaMetrics>(r[0]).width);
  EXPECT_EQ(ImGui::GetCurrentContext(), ui.imgui());
}

TEST(FormulaLayout, TextRunHeights) {
  struct Case {
    const char* text;
    float ascent, descent;  // in units of the size
  };
  const Case cases[] = {
      {"x", 0.54f, 0.02f}, {"", 0.54f, 0.02f},    {"X", 0.74f, 0.02f}, {"Ω", 0.74f, 0.02f},
      {"7", 0.74f, 0.02f}, {"d", 0.74f, 0.02f},   {"g", 0.54f, 0.22f}, {"β", 0.54f, 0.22f},
      {"(", 0.74f, 0.22f}, {"∑", 0.74f, 0.02f},   {"α,", 0.54f, 0.22f}, {"∫", 0.74f, 0.22f},
  };
  for (const Case& c : cases) {
    const FormulaBox b = layout_text_run(test_ui().fonts, c.text, "math", S, IM_COL32_WHITE);
    EXPECT_FLOAT_EQ(b.ascent, c.ascent * S) << c.text;
    EXPECT_FLOAT_EQ(b.descent, c.descent * S) << c.text;
    ASSERT_EQ(b.items.size(), 1u);
    // The baseline falls on y = 0: the text's top is above it.
    EXPECT_LT(b.items[0].p0.y, 0.0f) << c.text;
  }
  EXPECT_EQ(lay(R"J(["g",[]])J").items.size(), 0u);
  EXPECT_EQ(lay(R"J(["g",[]])J").ascent, 0.0f);
  // Prose is the proportional face at 0.94 of the size.
  EXPECT_FLOAT_EQ(lay(R"J(["t","ab"])J").width, width_of("ab", "prose", 0.94f * S));
  EXPECT_NE(width_of("ab", "prose", S), width_of("ab", "math", S));
}

TEST(FormulaLayout, SingleLetterAndScriptPlacement) {
  EXPECT_TRUE(lay(R"J(["i","x"])J").single_letter);
  EXPECT_FALSE(lay(R"J(["i","xy"])J").single_letter);
  EXPECT_FALSE(lay(R"J(["g",[["i","x"]]])J").single_letter);
  const float xw = width_of("x", "math-it", S);
  const float ss = script_size(S, S);
  EXPECT_FLOAT_EQ(ss, 0.71f * S);

  struct Case {
    const char* tree;
    const char* script;
    float dx;  // offset of the script after the base, in units of the size
  };
  const Case cases[] = {
      {R"J(["^",["i","x"],["n","2"]])J", "2", 0.06f},
      {R"J(["^",["g",[["i","x"]]],["n","2"]])J", "2", 0.02f},
      {R"J(["_",["i","x"],["n","2"]])J", "2", 0.02f},
      {R"J(["^",["i","x"],["r","′"]])J", "′", 0.17f},
      {R"J(["^",["g",[["i","x"]]],["r","′"]])J", "′", 0.04f},
  };
  for (const Case& c : cases) {
    const FormulaBox b = lay(c.tree);
    EXPECT_FLOAT_EQ(x_of(b, c.script), xw + c.dx * S) << c.tree;
  }
  // Superscripts go up, subscripts down, in the script size; a prime adds no script space.
  const FormulaBox sup = lay(R"J(["^",["i","x"],["n","2"]])J");
  const FormulaBox sub = lay(R"J(["_",["i","x"],["n","2"]])J");
  EXPECT_EQ(text_item(sup, "2")->size, ss);
  EXPECT_LT(text_item(sup, "2")->p0.y, text_item(sub, "2")->p0.y);
  EXPECT_FLOAT_EQ(sup.width, xw + 0.06f * S + width_of("2", "math", ss) + 0.04f * S);
  const FormulaBox prime = lay(R"J(["^",["i","x"],["r","′"]])J");
  EXPECT_FLOAT_EQ(prime.width, xw + 0.17f * S + width_of("′", "math", 0.92f * S));
  EXPECT_EQ(text_item(prime, "′")->size, 0.92f * S);

  // A prime leading a superscript group: the rest follows the prime as a superscript.
  const FormulaBox both = lay(R"J(["^",["i","x"],["g",[["r","′"],["n","2"]]]])J");
  const float after_prime = xw + 0.17f * S + width_of("′", "math", 0.92f * S);
  EXPECT_FLOAT_EQ(x_of(both, "2"), after_prime + 0.02f * S);

  // Both scripts: they are kept at least 0.12 s apart vertically.
  const FormulaBox sb = lay(R"J(["^_",["i","x"],["n","1"],["n","2"]])J");
  const float sup_bottom = text_item(sb, "2")->p0.y - layout_text_run(test_ui().fonts, "2", "math", ss, 0).items[0].p0.y +
                           0.02f * ss;
  const float sub_top = text_item(sb, "1")->p0.y - layout_text_run(test_ui().fonts, "1", "math", ss, 0).items[0].p0.y -
                        0.74f * ss;
  EXPECT_GE(sub_top - sup_bottom, 0.12f * S - 1e-4f);
}

TEST(FormulaLayout, GroupSpacing) {
  const float one = width_of("1", "math", S), two = width_of("2", "math", S);
  const float minus = width_of("−", "math", S), eq = width_of("=", "math", S);
  struct Case {
    const char* tree;
    bool display;
    float width;
  };
  const Case cases[] = {
      {R"J(["g",[["o","−"],["n","1"]]])J", true, minus + one},                             // unary
      {R"J(["g",[["n","1"],["o","−"],["n","2"]]])J", true, one + 0.44f * S + minus + two},  // binary
      {R"J(["g",[["r","("],["o","−"],["n","1"]]])J", true, width_of("(", "math", S) + minus + one},
      {R"J(["g",[["n","1"],["o","="],["n","2"]]])J", true, one + 0.56f * S + eq + two},
      {R"J(["g",[["o","="],["n","2"]]])J", true, 0.56f * S + eq + two},  // "=" is never unary
      {R"J(["g",[["n","1"],["p",","],["n","2"]]])J", true, one + width_of(",", "math", S) + 0.17f * S + two},
      {R"J(["g",[["n","1"],["s",0.5],["n","2"]]])J", true, one + 0.5f * S + two},
      {R"J(["g",[["n","1"],"stray",["n","2"]]])J", true, one + two},
  };
  for (const Case& c : cases) EXPECT_NEAR(lay(c.tree, c.display).width, c.width, 1e-4f) << c.tree;

  // In scripts (not display, reduced size) operator spaces shrink to 0.6; display keeps them.
  const float small = 0.71f * S;
  const float small_w = width_of("1", "math", small) + width_of("=", "math", small) + width_of("2", "math", small);
  EXPECT_NEAR(lay(R"J(["g",[["n","1"],["o","="],["n","2"]]])J", false, small, S).width, small_w + 2 * 0.28f * small * 0.6f,
              1e-4f);
  EXPECT_NEAR(lay(R"J(["g",[["n","1"],["o","="],["n","2"]]])J", true, small, S).width, small_w + 2 * 0.28f * small, 1e-4f);

  // Function words get thin spaces after closing material and before their argument.
  const FormulaBox sin = lay(R"J(["g",[["n","2"],["r","sin"],["i","x"]]])J");
  EXPECT_FLOAT_EQ(x_of(sin, "sin"), two + 0.2f * S);
  EXPECT_FLOAT_EQ(x_of(sin, "x"), two + 0.2f * S + width_of("sin", "math", S) + 0.2f * S);
  const FormulaBox open = lay(R"J(["g",[["r","("],["r","sin"]]])J");
  EXPECT_FLOAT_EQ(x_of(open, "sin"), width_of("(", "math", S));
  const FormulaBox word = lay(R"J(["g",[["r","x2"],["i","x"]]])J");  // not all letters: no space
  EXPECT_FLOAT_EQ(x_of(word, "x"), width_of("x2", "math", S));
}

TEST(FormulaLayout, FractionsAndRadicals) {
  const float s = S, ss = script_size(S, S);
  // A display fraction keeps the full size for its parts, also inside a group; in a script it
  // takes the script size.
  EXPECT_EQ(text_item(lay(R"J(["f",["n","1"],["n","2"]])J"), "1")->size, s);
  EXPECT_EQ(text_item(lay(R"J(["g",[["f",["n","1"],["n","2"]]]])J"), "1")->size, s);
  EXPECT_EQ(text_item(lay(R"J(["f",["n","1"],["n","2"]])J", false), "1")->size, ss);
  const FormulaBox in_script = lay(R"J(["^",["i","e"],["f",["n","1"],["n","2"]]])J");
  EXPECT_EQ(text_item(in_script, "1")->size, script_size(ss, S));

  const FormulaBox f = lay(R"J(["f",["n","1"],["n","22"]])J");
  EXPECT_FLOAT_EQ(f.width, 2 * 0.12f * s + width_of("22", "math", s));
  EXPECT_EQ(count(f, FormulaItem::Kind::Rect), 1);
  EXPECT_LT(text_item(f, "1")->p0.y, text_item(f, "22")->p0.y);
  EXPECT_EQ(count(lay(R"J(["f",["n","1"],["n","2"],0])J"), FormulaItem::Kind::Rect), 0);
  EXPECT_EQ(count(lay(R"J(["f",["n","1"],["n","2"],0.0])J"), FormulaItem::Kind::Rect), 1);  // not the integer 0

  const FormulaBox q = lay(R"J(["q",["n","2"]])J");
  ASSERT_EQ(q.items[0].kind, FormulaItem::Kind::Polyline);
  EXPECT_EQ(q.items[0].points[0].x, 0.0f);
  EXPECT_FLOAT_EQ(q.width, 0.62f * s + width_of("2", "math", s) + 0.16f * s);
  EXPECT_FLOAT_EQ(q.ascent, 0.74f * s + 0.16f * s + std::max(0.06f * s, 1.0f));
  // A narrow index does not move the sign; a wide one does.
  EXPECT_EQ(lay(R"J(["q",["n","2"],["i","i"]])J").items[1].points[0].x, 0.0f);
  const FormulaBox wide = lay(R"J(["q",["n","2"],["n","12345"]])J");
  const float iw = width_of("12345", "math", script_size(ss, S));
  EXPECT_FLOAT_EQ(wide.items[1].points[0].x, iw - 0.35f * 0.62f * s);
}

TEST(FormulaLayout, AccentsSitAboveTheBase) {
  const char* names[] = {"hat", "bar", "vec", "dot", "ddot", "ring", "tilde"};
  const FormulaBox base = lay(R"J(["i","x"])J");
  for (const char* name : names) {
    const FormulaBox a = lay(std::string(R"J(["a",")J") + name + R"J(",["i","x"]])J");
    EXPECT_EQ(a.width, base.width) << name;
    EXPECT_FLOAT_EQ(a.ascent, base.ascent + 0.1f * S + 0.22f * S) << name;
    EXPECT_FALSE(a.single_letter) << name;
    EXPECT_GT(a.items.size(), 1u) << name;
  }
  // A single letter's accent is skewed right by 0.08 s (italic slant).
  const FormulaBox dot = lay(R"J(["a","dot",["i","x"]])J");
  EXPECT_FLOAT_EQ(dot.items.back().p0.x, base.width / 2 + 0.08f * S);
  const FormulaBox dot2 = lay(R"J(["a","dot",["i","xy"]])J");
  EXPECT_FLOAT_EQ(dot2.items.back().p0.x, width_of("xy", "math-it", S) / 2);
}

TEST(FormulaLayout, DelimitersGrowWithTallContent) {
  const float s = S;
  const float paren = width_of("(", "math", s), one = width_of("1", "math", s);
  // Short content: glyphs with a small pad.
  const FormulaBox small = lay(R"J(["d","(",")",["n","1"]])J");
  EXPECT_EQ(count(small, FormulaItem::Kind::Polyline), 0);
  EXPECT_FLOAT_EQ(small.width, paren + 0.04f * s + one + 0.04f * s + width_of(")", "math", s));
  // A fraction is tall: drawn parentheses spanning it, 0.45 s wide, with a larger pad.
  const FormulaBox frac = lay(R"J(["f",["n","1"],["n","2"]])J");
  const FormulaBox tall = lay(R"J(["d","(",")",["f",["n","1"],["n","2"]]])J");
  EXPECT_EQ(count(tall, FormulaItem::Kind::Polyline), 2);
  EXPECT_FLOAT_EQ(tall.width, 0.45f * s + 0.10f * s + frac.width + 0.10f * s + 0.45f * s);
  EXPECT_FLOAT_EQ(tall.ascent, frac.ascent + 0.08f * s);
  EXPECT_FLOAT_EQ(tall.descent, frac.descent + 0.08f * s);
  // Taller content, taller strokes.
  const FormulaBox taller = lay(R"J(["d","[","]",["f",["f",["n","1"],["n","2"]],["n","3"]]])J");
  EXPECT_GT(taller.ascent + taller.descent, tall.ascent + tall.descent);
  // An empty side still leaves 0.05 s and the pad.
  const FormulaBox one_sided = lay(R"J(["d","","|",["n","1"]])J");
  EXPECT_FLOAT_EQ(x_of(one_sided, "1"), 0.05f * s + 0.04f * s);
  // A delimiter without a drawn form stays a glyph at size s, even around tall content.
  const FormulaBox other = lay(R"J(["d","⟦","⟧",["f",["n","1"],["n","2"]]])J");
  EXPECT_EQ(count(other, FormulaItem::Kind::Polyline), 0);
  EXPECT_EQ(text_item(other, "⟦")->size, s);

  // Every drawn form spans -T..D; parentheses and braces have 17 and 49 points.
  const FormulaContext c = ctx();
  for (const char* d : {"(", ")", "[", "]", "⌈", "⌉", "⌊", "⌋", "|", "‖", "⟨", "⟩", "{", "}"}) {
    const FormulaBox b = stretchy_delimiter(d, 30, 10, s, c);
    float top = 0, bottom = 0;
    for (const FormulaItem& it : b.items)
      for (ImVec2 p : it.points) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    EXPECT_FLOAT_EQ(top, -30.0f) << d;
    EXPECT_FLOAT_EQ(bottom, 10.0f) << d;
    EXPECT_FLOAT_EQ(b.width, 0.45f * s) << d;
    EXPECT_FLOAT_EQ(b.items[0].width, std::max(0.075f * s, 1.3f)) << d;
  }
  EXPECT_EQ(stretchy_delimiter("(", 30, 10, s, c).items[0].points.size(), 17u);
  EXPECT_EQ(stretchy_delimiter("{", 30, 10, s, c).items[0].points.size(), 49u);
  EXPECT_EQ(stretchy_delimiter("‖", 30, 10, s, c).items.size(), 2u);
  // The brace's tip points out at the middle: in for "{", out for "}".
  const FormulaBox brace_box = stretchy_delimiter("{", 30, 10, s, c);
  const std::vector<ImVec2>& brace = brace_box.items[0].points;
  EXPECT_NEAR(brace[24].x, 0.08f * 0.45f * s, 0.3f);
  EXPECT_NEAR(brace[0].x, 0.82f * 0.45f * s, 1e-4f);
  const std::vector<ImVec2> left = paren_points(30, 10, 9, true), right = paren_points(30, 10, 9, false);
  EXPECT_FLOAT_EQ(left[8].x, (0.7f - 0.45f) * 9);
  EXPECT_FLOAT_EQ(right[8].x, (0.3f + 0.45f) * 9);
}

TEST(FormulaLayout, BigOperatorLimits) {
  const float s = S, ss = script_size(S, S);
  const float lim = width_of("k", "math-it", ss);
  // Display sum: the symbol at 1.45 s with its limit centred under it.
  const FormulaBox sum = lay(R"J(["L","∑",["i","k"],null])J");
  const float sum_w = width_of("∑", "math", 1.45f * s);
  EXPECT_EQ(text_item(sum, "∑")->size, 1.45f * s);
  const float W = std::max(sum_w, lim);
  EXPECT_FLOAT_EQ(x_of(sum, "k"), (W - lim) / 2);
  EXPECT_FLOAT_EQ(sum.width, W + 0.1f * s);
  EXPECT_GT(text_item(sum, "k")->p0.y, 0.0f);  // below the baseline
  // In text style the same limit goes to the lower right, not shifted left.
  const FormulaBox inline_sum = lay(R"J(["L","∑",["i","k"],null])J", false);
  EXPECT_EQ(text_item(inline_sum, "∑")->size, 1.1f * s);
  EXPECT_FLOAT_EQ(x_of(inline_sum, "k"), width_of("∑", "math", 1.1f * s));
  // An integral sets its limits at the side in every style, the lower one 0.18 s under its slant.
  const FormulaBox integral = lay(R"J(["L","∫",["n","0"],["i","T"]])J");
  const float iw = width_of("∫", "math", 1.75f * s);
  EXPECT_EQ(text_item(integral, "∫")->size, 1.75f * s);
  EXPECT_FLOAT_EQ(x_of(integral, "0"), iw - 0.18f * s);
  EXPECT_FLOAT_EQ(x_of(integral, "T"), iw);
  EXPECT_FLOAT_EQ(integral.width, iw + std::max(width_of("0", "math", ss), width_of("T", "math-it", ss)) + 0.12f * s);
  // A word stacks its limits in any style, at the node's size.
  for (bool display : {true, false}) {
    const FormulaBox max = lay(R"J(["L","max",["g",[["i","V"]]],null])J", display);
    const float mw = width_of("max", "math", s), vw = width_of("V", "math-it", ss);
    EXPECT_EQ(text_item(max, "max")->size, s);
    EXPECT_FLOAT_EQ(x_of(max, "V"), (std::max(mw, vw) - vw) / 2);
  }
  // Scripts of an operator are its limits.
  const FormulaBox scripted = lay(R"J(["^_",["L","∑",null,null],["i","k"],["i","N"]])J");
  const FormulaBox limits = lay(R"J(["L","∑",["i","k"],["i","N"]])J");
  EXPECT_FLOAT_EQ(scripted.width, limits.width);
  EXPECT_FLOAT_EQ(x_of(scripted, "N"), x_of(limits, "N"));
  EXPECT_LT(text_item(scripted, "N")->p0.y, text_item(scripted, "∑")->p0.y);
  // The operator's middle sits on the math axis 0.3 s above the baseline.
  const float a_g = 0.77f * s * 1.45f, d_g = 0.25f * s * 1.45f;
  const FormulaBox bare = lay(R"J(["L","∑",null,null])J");
  EXPECT_NEAR((bare.ascent - bare.descent) / 2, 0.3f * s, 1e-4f);
  EXPECT_NEAR(bare.ascent + bare.descent, a_g + d_g, 1e-4f);
}

TEST(FormulaLayout, Matrices) {
  const float s = S;
  // One cell: a row at least 0.9 s tall, centred on the axis; brackets reach 0.06 s beyond it.
  const FormulaBox body = lay(R"J(["m",[[["n","1"]]],"",""])J");
  const float H = 0.74f * s + 0.2f * s;
  EXPECT_FLOAT_EQ(body.ascent, 0.3f * s + H / 2);
  EXPECT_FLOAT_EQ(body.descent, H - (0.3f * s + H / 2));
  EXPECT_FLOAT_EQ(body.width, width_of("1", "math", s));
  const FormulaBox x = lay(R"J(["m",[[["i","x"]]],"",""])J");  // short cells still get 0.7 s + 0.2 s
  EXPECT_FLOAT_EQ(x.ascent + x.descent, 0.9f * s);
  const FormulaBox br = lay(R"J(["m",[[["n","1"]]],"[","]"])J");
  EXPECT_FLOAT_EQ(br.ascent, body.ascent + 0.06f * s);
  EXPECT_FLOAT_EQ(br.descent, body.descent + 0.06f * s);
  EXPECT_FLOAT_EQ(br.width, 0.45f * s + 0.18f * s + body.width + 0.18f * s + 0.45f * s);
  // One bracket alone still gets both spaces.
  EXPECT_FLOAT_EQ(lay(R"J(["m",[[["n","1"]]],"[",""])J").width, 0.45f * s + 0.36f * s + body.width);

  // Column gaps: centred 0.8 s; "l" s; "rl" s, 0, s (right, left, right, left).
  const float d = width_of("1", "math", s);  // digits are equally wide
  const char* row = R"J([[["n","1"],["n","2"],["n","3"],["n","4"]]])J";
  const FormulaBox c = lay(std::string(R"J(["m",)J") + row + R"J(,"",""])J");
  EXPECT_FLOAT_EQ(x_of(c, "4"), 3 * d + 3 * 0.8f * s);
  const FormulaBox rl = lay(std::string(R"J(["m",)J") + row + R"J(,"","","rl"])J");
  EXPECT_FLOAT_EQ(x_of(rl, "2"), d + s);
  EXPECT_FLOAT_EQ(x_of(rl, "3"), 2 * d + s);
  EXPECT_FLOAT_EQ(x_of(rl, "4"), 3 * d + 2 * s);
  // Alignment inside a column.
  const char* rows = R"J([[["n","1"],["n","1"]],[["n","222"],["n","222"]]])J";
  const float wide = width_of("222", "math", s);
  EXPECT_FLOAT_EQ(x_of(lay(std::string(R"J(["m",)J") + rows + R"J(,"",""])J"), "1"), (wide - d) / 2);
  EXPECT_FLOAT_EQ(x_of(lay(std::string(R"J(["m",)J") + rows + R"J(,"","","l"])J"), "1"), 0.0f);
  EXPECT_FLOAT_EQ(x_of(lay(std::string(R"J(["m",)J") + rows + R"J(,"","","rl"])J"), "1"), wide - d);
  EXPECT_FLOAT_EQ(x_of(lay(std::string(R"J(["m",)J") + rows + R"J(,"","","rl"])J"), "1", 1), wide + s);
  EXPECT_FLOAT_EQ(x_of(lay(std::string(R"J(["m",)J") + rows + R"J(,"","",7])J"), "1"), (wide - d) / 2);  // not a text: "c"
  // Rows go down by their heights plus 0.28 s.
  const FormulaBox two_rows = lay(R"J(["m",[[["n","1"]],[["n","2"]]],"",""])J");
  const float dy = text_item(two_rows, "2")->p0.y - text_item(two_rows, "1")->p0.y;
  EXPECT_NEAR(dy, 0.2f * s + 0.28f * s + 0.74f * s, 1e-4f);
  // No rows: an empty body, still finite.
  const FormulaBox empty = lay(R"J(["m",[],"[","]"])J");
  EXPECT_TRUE(std::isfinite(empty.ascent) && std::isfinite(empty.descent));
}

TEST(FormulaPaint, ItemsBecomeDrawCommands) {
  UiContext& ui = test_ui();
  begin_test_frame(400, 300);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const FormulaBox b = layout_with_fonts(ui, parse_json(R"J(["g",[["f",["n","1"],["n","2"]],["a","dot",["i","x"]],["q",["i","y"]]]])J"),
                                         IM_COL32_WHITE, 21.0f);
  const int before = dl->VtxBuffer.Size;
  paint_formula(dl, b.items, IM_COL32_WHITE, ImVec2(10.25f, 100.0f));
  EXPECT_GT(dl->VtxBuffer.Size, before);
  // Glyphs keep the fractional x of their run (the toolkit alone would floor it).
  const FormulaBox run = layout_text_run(ui.fonts, "x", "math", 21.0f, IM_COL32_WHITE);
  const int a0 = dl->VtxBuffer.Size;
  paint_formula(dl, run.items, IM_COL32_WHITE, ImVec2(10.0f, 50.0f));
  const int a1 = dl->VtxBuffer.Size;
  paint_formula(dl, run.items, IM_COL32_WHITE, ImVec2(10.25f, 50.0f));
  ASSERT_EQ(dl->VtxBuffer.Size - a1, a1 - a0);
  for (int i = 0; i < a1 - a0; ++i) EXPECT_FLOAT_EQ(dl->VtxBuffer[a1 + i].pos.x - dl->VtxBuffer[a0 + i].pos.x, 0.25f);
  // Nothing is drawn for invisible strokes.
  const int after = dl->VtxBuffer.Size;
  std::vector<FormulaItem> line{FormulaItem::polyline({ImVec2(0, 0), ImVec2(10, 0)}, 1.0f)};
  paint_formula(dl, line, IM_COL32(255, 255, 255, 0), ImVec2(0, 0));
  line[0].width = 0;
  paint_formula(dl, line, IM_COL32_WHITE, ImVec2(0, 0));
  EXPECT_EQ(dl->VtxBuffer.Size, after);
  ImGui::EndFrame();
}

}  // namespace
