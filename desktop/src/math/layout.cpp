// Layout of formula trees: text runs, groups with their spacing, spaces, fractions, radicals,
// scripts with primes, and accents. All arithmetic is in single precision.
#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/fonts.h"
#include "app/ui.h"
#include "text.h"
#include "json.h"
#include "math/formula.h"
#include "math/nodes.h"

namespace {

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// Only characters that the capital and digit tests in layout_text_run miss need to be listed here.
constexpr std::u32string_view TALL = U"bdfhklt()[]{}|/∑∏∫√‖⌊⌋⌈⌉ℓ∂";
constexpr std::u32string_view DEEP = U"gjpqyβγζημξρφχψ()[]{}|/,;∫⌊⌋";
constexpr std::u32string_view BINARY_OPERATORS = U"+−·×÷±∓∩∪∖∧∨⊕⊗⊙∘∗∙⊔";
constexpr std::string_view PRIMES[] = {"′", "″", "‴"};

bool is_one_of(std::string_view k, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), k) != set.end();
}

// Kinds after which (and before which) a function word gets a thin space.
bool spaced_around_function(std::string_view k) {
  // "o", "p" and "s" are left out, so no thin space is added beside nodes that bring their own
  // spacing.
  return is_one_of(k, {"^", "_", "^_", "a", "d", "f", "g", "i", "k", "n", "q"});
}

// At least two characters, all alphabetic: "cos", "ln", "sinh".
bool is_function_word(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8_next(text, i);
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return false;
    ++count;
  }
  // A lone upright letter is not a function word and gets no thin space; neither does an empty
  // text.
  return count >= 2;
}

// The whole text must be one entry of PRIMES, so two single primes in one "r" node do not match.
bool is_prime(const Json& node) {
  if (!is_node(node) || node_kind(node) != "r") return false;
  const std::string_view t = text_arg(node, 1);
  return std::find(std::begin(PRIMES), std::end(PRIMES), t) != std::end(PRIMES);
}

// Sets the nodes left to right with w as the pen position. The class of the previous node decides
// whether an operator is unary and whether a function word needs space before it.
FormulaBox layout_group(const FormulaContext& ctx, const Json& list, const FormulaStyle& st) {
  FormulaBox box;
  const float s = st.size;
  float w = 0;
  std::string_view prev;  // class of the previous node; empty: none yet
  const std::vector<Json>& items = list.items();
  for (std::size_t idx = 0; idx < items.size(); ++idx) {
    const Json& el = items[idx];
    // A skipped element leaves prev as it was, so the spacing rules look back past it.
    if (!is_node(el)) continue;
    const std::string_view kind = node_kind(el);
    const std::string_view text = text_arg(el, 1);
    if (kind == "o") {
      // An operator is unary at the start, after an opening bracket, another operator, punctuation
      // or a space. A minus before "x" at the start gets no space, but after "x" it gets 0.22 s on
      // both sides.
      const bool unary = is_one_of(prev, {"", "open", "o", "p", "s"});
      float f = 0.28f;
      if (char_count(text) == 1) {
        std::size_t i = 0;
        if (contains(BINARY_OPERATORS, utf8_next(text, i))) f = unary ? 0.0f : 0.22f;
      }
      float space = f * s;
      // Operators tighten in scripts: with s = 7.1 and b = 10 a binary operator gets 0.22 * 7.1 *
      // 0.6, about 0.94 points a side instead of 1.56.
      if (!st.display && s < 0.99f * st.base) space = space * 0.6f;
      w += space;
      FormulaBox run = layout_text_run(*ctx.fonts, text, "math", s, ctx.formula_colour);
      const float rw = run.width;
      place_box(box, std::move(run), w, 0);
      w += rw;
      w += space;
      prev = "o";
      continue;
    }
    const bool function_word = kind == "r" && is_function_word(text);
    // For "2 cos x" the number before gives 0.2 s here, and the identifier after gives 0.2 s
    // below.
    if (function_word && (prev == "close" || spaced_around_function(prev))) w += 0.2f * s;
    FormulaBox child = layout_node(ctx, el, st);
    const float cw = child.width;
    place_box(box, std::move(child), w, 0);
    w += cw;
    if (kind == "p") w += 0.17f * s;
    // An opening bracket in an "r" node is not among the spaced kinds, so "sin(" stays tight.
    if (function_word && idx + 1 < items.size() && is_node(items[idx + 1]) &&
        spaced_around_function(node_kind(items[idx + 1])))
      w += 0.2f * s;
    // Brackets written as upright text get classes of their own, so a minus after "(" is unary and
    // one after ")" is binary.
    if (kind == "r" && (text == "(" || text == "[" || text == "{")) {
      prev = "open";
    } else if (kind == "r" && (text == ")" || text == "]" || text == "}")) {
      prev = "close";
    } else {
      prev = kind;
    }
  }
  // place_box leaves the width alone, so the pen position, including any trailing space, becomes
  // the width here.
  box.width = w;
  return box;
}

// Centres both parts about a line a = 0.30 s above the baseline. In display style at s = 10, t is
// 1 and gap 1.6, so the numerator's lower edge lies at y = -5.1 and the denominator's upper edge
// at y = -0.9.
FormulaBox layout_fraction(const FormulaContext& ctx, const Json& node, const FormulaStyle& st) {
  const float s = st.size;
  // The parts of a display fraction keep the full size but lose display style, so a fraction
  // nested in them is the first to shrink.
  const FormulaStyle part{st.display ? s : script_size(s, st.base), st.base, false};
  FormulaBox num = layout_node(ctx, arg(node, 1), part);
  FormulaBox den = layout_node(ctx, arg(node, 2), part);
  const Json& flag = arg(node, 3);
  // Only a numeric 0 as fourth element hides the bar; the gaps stay the same without it.
  const bool bar = !(node.items().size() > 3 && flag.is_number() && flag.as_i64() == 0);
  const float t = std::max(0.055f * s, 1.0f);
  const float gap = st.display ? 0.16f * s : 0.10f * s;
  const float pad = 0.12f * s;
  const float a = 0.30f * s;
  const float W = 2.0f * pad + std::max(num.width, den.width);
  FormulaBox box;
  const float nx = (W - num.width) / 2.0f, ny = -(a + t / 2.0f + gap + num.descent);
  const float dx = (W - den.width) / 2.0f, dy = -a + t / 2.0f + gap + den.ascent;
  place_box(box, std::move(num), nx, ny);
  place_box(box, std::move(den), dx, dy);
  // Added without place_box: the bar lies between the two parts, whose extents already cover it.
  if (bar) box.items.push_back(FormulaItem::rect(ImVec2(pad / 2.0f, -a - t / 2.0f), ImVec2(W - pad / 2.0f, -a + t / 2.0f)));
  box.width = W;
  return box;
}

// T and B are how far the sign reaches above and below the baseline, so it grows with the
// radicand.
FormulaBox layout_radical(const FormulaContext& ctx, const Json& node, const FormulaStyle& st) {
  const float s = st.size, b = st.base;
  FormulaBox rad = layout_node(ctx, arg(node, 1), st);
  const float w = 0.62f * s;
  const float T = rad.ascent + 0.16f * s;
  const float B = rad.descent + 0.04f * s;
  const float thickness = std::max(0.06f * s, 1.0f);
  FormulaBox box;
  float o = 0;
  if (node.items().size() > 2) {
    FormulaBox index = layout_node(ctx, arg(node, 2), FormulaStyle{script_size(script_size(s, b), b), b, false});
    // The index may overlap the first 35% of the sign, and only the excess pushes the sign right.
    // At s = 10, w is 6.2, so an index 3 wide gives o = 0.83 and one under 2.17 gives 0.
    o = std::max(index.width - 0.35f * w, 0.0f);
    const float iy = -(0.1f * s + 0.15f * T + index.descent);
    place_box(box, std::move(index), 0, iy);
  }
  // The stroke runs from the short hook down to B, up to T and then along the top, 0.1 s beyond
  // the radicand's width.
  box.items.push_back(FormulaItem::polyline({ImVec2(o, -0.3f * T), ImVec2(o + 0.18f * w, -0.4f * T),
                                             ImVec2(o + 0.48f * w, B), ImVec2(o + w, -T),
                                             ImVec2(o + w + rad.width + 0.1f * s, -T)},
                                            thickness));
  const float rw = rad.width;
  place_box(box, std::move(rad), o + w + 0.05f * s, 0);
  // Items pushed directly do not widen the box, so the sign's extents are added by hand.
  box.ascent = std::max(box.ascent, T + thickness);
  box.descent = std::max(box.descent, B);
  box.width = o + w + rw + 0.16f * s;
  return box;
}

// Scripts of a base: `sub` and `sup` may be null (absent).
FormulaBox layout_scripts(const FormulaContext& ctx, const Json& base, const Json* sub, const Json* sup,
                          const FormulaStyle& st) {
  // A big operator takes the scripts as its limits, so the prime handling below does not apply to
  // it.
  if (is_node(base) && node_kind(base) == "L") return layout_big_operator(ctx, text_arg(base, 1), sub, sup, st);
  const float s = st.size, b = st.base;
  FormulaBox B = layout_node(ctx, base, st);

  // A leading prime of the superscript is set right after the base, the rest as a superscript.
  std::optional<std::string> prime;
  // Owns the group that sup may point to, so it must live until the superscript has been laid out.
  std::optional<Json> rest;
  if (sup != nullptr && is_prime(*sup)) {
    prime = std::string(text_arg(*sup, 1));
    sup = nullptr;
  } else if (sup != nullptr && is_node(*sup) && node_kind(*sup) == "g" && !arg(*sup, 1).items().empty() &&
             is_prime(arg(*sup, 1).items()[0])) {
    // A group of a prime and "2" gives that prime and a rest group holding only "2". A second
    // prime stays in the rest and is set as a superscript.
    const std::vector<Json>& members = arg(*sup, 1).items();
    prime = std::string(text_arg(members[0], 1));
    if (members.size() > 1) rest = formula_group(std::vector<Json>(members.begin() + 1, members.end()));
    sup = rest ? &*rest : nullptr;
  }
  if (prime) {
    FormulaBox p = layout_text_run(*ctx.fonts, *prime, "math", 0.92f * s, ctx.formula_colour);
    const float k1 = B.single_letter ? 0.17f * s : 0.04f * s;
    const float pw = p.width;
    place_box(B, std::move(p), B.width + k1, -0.06f * s);
    B.width = B.width + k1 + pw;
    // Once a prime follows, the letter's wider script gap and accent skew no longer apply.
    B.single_letter = false;
    if (sup == nullptr && sub == nullptr) return B;
  }

  const FormulaStyle script{script_size(s, b), b, false};
  std::optional<FormulaBox> S, P;
  if (sub != nullptr) S = layout_node(ctx, *sub, script);
  if (sup != nullptr) P = layout_node(ctx, *sup, script);
  // u is how far the superscript's baseline is raised, and its lower edge stays at least 0.25 s
  // above the base's baseline. With s = 10, a base ascent of 7.4 gives max(4.2, 4.4) = 4.4.
  float u = std::max(0.42f * s, B.ascent - 0.3f * s);
  if (P) u = std::max(u, P->descent + 0.25f * s);
  // v is how far the subscript's baseline is lowered; its top may reach at most 0.55 s above the
  // base's baseline.
  float v = std::max(0.18f * s, B.descent + 0.06f * s);
  if (S) v = std::max(v, S->ascent - 0.55f * s);
  if (S && P) {
    v = std::max(v, 0.25f * s);
    // The clear space between the two scripts. Below 0.12 s only the subscript moves, down by the
    // shortfall, so the superscript keeps its height.
    const float gap = (u - P->descent) - (S->ascent - v);
    if (gap < 0.12f * s) v = v + (0.12f * s - gap);
  }
  const float k = B.single_letter ? 0.06f * s : 0.02f * s;
  float extra = 0;
  if (P) extra = std::max(extra, k + P->width);
  if (S) extra = std::max(extra, 0.02f * s + S->width);
  // Starting from the base's box keeps its items first in paint order and its extents in the
  // result.
  FormulaBox box = std::move(B);
  const float bw = box.width;
  if (P) place_box(box, std::move(*P), bw + k, -u);
  if (S) place_box(box, std::move(*S), bw + 0.02f * s, v);
  box.width = bw + extra + 0.04f * s;
  box.single_letter = false;
  return box;
}

FormulaBox layout_accent(const FormulaContext& ctx, const Json& node, const FormulaStyle& st) {
  const float s = st.size;
  const std::string_view name = text_arg(node, 1);
  FormulaBox box = layout_node(ctx, arg(node, 2), st);
  const float top = box.ascent + 0.1f * s;
  const float t = std::max(0.05f * s, 1.0f);
  const float skew = box.single_letter ? 0.08f * s : 0.0f;
  const float cx = box.width / 2.0f + skew;
  // Half the accent's length: 0.45 of the width, kept between 0.18 s and 2 s. At s = 10 a width of
  // 5 gives 2.25, 2 gives 1.8 and 60 gives 20. The box width is not changed, so an accent may
  // overhang a narrow base.
  const float h = std::min(std::max(0.45f * box.width, 0.18f * s), 2.0f * s);
  std::vector<FormulaItem>& it = box.items;
  if (name == "hat") {
    it.push_back(FormulaItem::polyline({ImVec2(cx - h, -top), ImVec2(cx, -top - 0.16f * s), ImVec2(cx + h, -top)}, t));
  } else if (name == "bar") {
    it.push_back(FormulaItem::rect(ImVec2(cx - h, -top - t), ImVec2(cx + h, -top)));
  } else if (name == "vec") {
    const float y = -top - 0.08f * s;
    it.push_back(FormulaItem::polyline({ImVec2(cx - h, y), ImVec2(cx + h, y)}, t));
    it.push_back(FormulaItem::polyline(
        {ImVec2(cx + h - 0.12f * s, y - 0.08f * s), ImVec2(cx + h, y), ImVec2(cx + h - 0.12f * s, y + 0.08f * s)}, t));
  } else if (name == "dot") {
    it.push_back(FormulaItem::disc(ImVec2(cx, -top - 0.06f * s), 0.055f * s));
  } else if (name == "ddot") {
    it.push_back(FormulaItem::disc(ImVec2(cx - 0.12f * s, -top - 0.06f * s), 0.055f * s));
    it.push_back(FormulaItem::disc(ImVec2(cx + 0.12f * s, -top - 0.06f * s), 0.055f * s));
  } else if (name == "ring") {
    it.push_back(FormulaItem::ring(ImVec2(cx, -top - 0.09f * s), 0.08f * s, 0.8f * t));
  } else {
    // Any other name draws a tilde: 13 points over one sine period in steps of 30 degrees. The
    // sine is subtracted because y points down, so the wave rises first.
    std::vector<ImVec2> tilde;
    for (int i = 0; i <= 12; ++i) {
      const float x = cx - h + 2.0f * h * static_cast<float>(i) / 12.0f;
      const float deg = 30.0f * static_cast<float>(i);
      tilde.push_back(ImVec2(x, -top - 0.08f * s - 0.06f * s * std::sin(deg * 3.14159265f / 180.0f)));
    }
    it.push_back(FormulaItem::polyline(std::move(tilde), t));
  }
  // The same allowance serves every accent. An accent over an accented node therefore starts 0.32
  // s higher than the inner one.
  box.ascent = std::max(box.ascent, top + 0.22f * s);
  box.single_letter = false;
  return box;
}

}  // namespace

// A missing argument gives a shared static value, so callers may keep the reference or take its
// address without a range check.
const Json& arg(const Json& node, std::size_t i) {
  static const Json null;
  return node.is_array() && i < node.items().size() ? node.items()[i] : null;
}

bool is_node(const Json& v) { return v.is_array() && !v.items().empty() && v.items()[0].is_string(); }

// Call only after is_node holds: the first element is read unchecked.
std::string_view node_kind(const Json& node) { return node.items()[0].text(); }

std::string_view text_arg(const Json& node, std::size_t i) {
  const Json& a = arg(node, i);
  return a.is_string() ? std::string_view(a.text()) : std::string_view();
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  // utf8_next advances i, so this counts code points, not bytes: a prime of three bytes counts as
  // one.
  for (std::size_t i = 0; i < text.size(); ++n) utf8_next(text, i);
  return n;
}

// Repeated scripts stop shrinking at half the base size: with b = 10 the sizes run 10, 7.1, 5.04,
// 5, 5.
float script_size(float s, float b) { return std::max(0.71f * s, 0.5f * b); }

// A negative dy raises the child, adding to the ascent and taking from the descent. The child's
// items are moved out, but its width and extents stay readable.
void place_box(FormulaBox& parent, FormulaBox&& child, float dx, float dy) {
  const auto move = [&](ImVec2& p) { p = ImVec2(p.x + dx, p.y + dy); };
  for (FormulaItem& item : child.items) {
    move(item.p0);
    if (item.kind == FormulaItem::Kind::Rect) move(item.p1);
    for (ImVec2& p : item.points) move(p);
    parent.items.push_back(std::move(item));
  }
  parent.ascent = std::max(parent.ascent, child.ascent - dy);
  parent.descent = std::max(parent.descent, child.descent + dy);
}

FormulaItem FormulaItem::make_text(ImFont* font, float size, std::string text, ImU32 colour, ImVec2 offset) {
  FormulaItem it;
  it.kind = Kind::Text;
  it.font = font, it.size = size, it.text = std::move(text), it.colour = colour, it.p0 = offset;
  return it;
}

FormulaItem FormulaItem::rect(ImVec2 min, ImVec2 max) {
  FormulaItem it;
  it.kind = Kind::Rect;
  it.p0 = min, it.p1 = max;
  return it;
}

FormulaItem FormulaItem::polyline(std::vector<ImVec2> points, float width) {
  FormulaItem it;
  it.kind = Kind::Polyline;
  it.points = std::move(points), it.width = width;
  return it;
}

FormulaItem FormulaItem::disc(ImVec2 centre, float radius) {
  FormulaItem it;
  it.kind = Kind::Disc;
  it.p0 = centre, it.radius = radius;
  return it;
}

FormulaItem FormulaItem::ring(ImVec2 centre, float radius, float width) {
  FormulaItem it;
  it.kind = Kind::Ring;
  it.p0 = centre, it.radius = radius, it.width = width;
  return it;
}

FormulaBox layout_text_run(const UiFonts& fonts, std::string_view text, std::string_view family, float size,
                           ImU32 colour) {
  const std::string_view fam = family == "prose" ? std::string_view(FAMILY_PROPORTIONAL) : family;
  // One font is chosen for the whole run. Without a font the width is 0, but the text item is
  // still added with a null font.
  ImFont* font = fonts.font_for_text(fam, size, text);
  FormulaBox box;
  box.width = font != nullptr ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x : 0;
  bool tall = false, deep = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8_next(text, i);
    // One tall or deep character sets the height of the whole run: "x" has ascent 0.54 size, "xb"
    // 0.74 size.
    tall = tall || u_isUUppercase(static_cast<UChar32>(c)) || (c >= U'0' && c <= U'9') || contains(TALL, c);
    deep = deep || contains(DEEP, c);
  }
  box.ascent = (tall ? 0.74f : 0.54f) * size;
  box.descent = (deep ? 0.22f : 0.02f) * size;
  // Dear ImGui puts a line's baseline at the font's ascent (rounded at the baked size) below its top.
  const float y0 = font != nullptr && !text.empty() ? std::round(font->Ascent) * (size / font->FontSize) : 0.93f * size;
  // The item stores the top-left corner, so the text is raised by y0 to put its baseline at y = 0.
  // An ascent of 18.4 baked at 20 rounds to 18, giving y0 = 9 at size 10.
  box.items.push_back(FormulaItem::make_text(font, size, std::string(text), colour, ImVec2(0, -y0)));
  return box;
}

FormulaBox layout_node(const FormulaContext& ctx, const Json& node, const FormulaStyle& st) {
  if (!is_node(node)) return {};
  const std::string_view k = node_kind(node);
  const float s = st.size;
  // Operators and punctuation get no surrounding space here; layout_group adds it, so one standing
  // alone has none.
  if (k == "n" || k == "o" || k == "p" || k == "r") return layout_text_run(*ctx.fonts, text_arg(node, 1), "math", s, ctx.formula_colour);
  if (k == "i") {
    FormulaBox box = layout_text_run(*ctx.fonts, text_arg(node, 1), "math-it", s, ctx.formula_colour);
    // Set only here; it widens the gap before a prime or superscript and shifts an accent right.
    box.single_letter = char_count(text_arg(node, 1)) == 1;
    return box;
  }
  if (k == "k") return layout_text_run(*ctx.fonts, text_arg(node, 1), "math-bf", s, ctx.formula_colour);
  if (k == "t") return layout_text_run(*ctx.fonts, text_arg(node, 1), "prose", 0.94f * s, ctx.text_colour);
  if (k == "s") {
    FormulaBox box;
    const Json& em = arg(node, 1);
    const std::optional<double> e = em.is_number() ? em.as_f64() : std::nullopt;
    // The argument is a multiple of the size: 0.5 at s = 12 gives 6 points. A negative one draws
    // the next node back, and a non-number gives no width.
    box.width = e ? static_cast<float>(*e) * s : 0.0f;
    return box;
  }
  if (k == "g") return arg(node, 1).is_array() ? layout_group(ctx, arg(node, 1), st) : FormulaBox{};
  if (k == "f") return layout_fraction(ctx, node, st);
  if (k == "q") return layout_radical(ctx, node, st);
  if (k == "^") return layout_scripts(ctx, arg(node, 1), nullptr, &arg(node, 2), st);
  if (k == "_") return layout_scripts(ctx, arg(node, 1), &arg(node, 2), nullptr, st);
  // The subscript comes before the superscript in the node, despite the order in the kind's name.
  if (k == "^_") return layout_scripts(ctx, arg(node, 1), &arg(node, 2), &arg(node, 3), st);
  if (k == "a") return layout_accent(ctx, node, st);
  if (k == "d") {
    // The content is laid out first because the delimiters take their height from it.
    FormulaBox content = layout_node(ctx, arg(node, 3), st);
    return layout_delimited(ctx, text_arg(node, 1), text_arg(node, 2), st, std::move(content));
  }
  if (k == "L") {
    // arg gives null for a missing limit too, so an absent and an explicit null limit both become
    // a null pointer.
    const Json& lo = arg(node, 2);
    const Json& hi = arg(node, 3);
    return layout_big_operator(ctx, text_arg(node, 1), lo.is_null() ? nullptr : &lo, hi.is_null() ? nullptr : &hi, st);
  }
  if (k == "m") {
    const std::string_view align = arg(node, 4).is_string() ? text_arg(node, 4) : std::string_view("c");
    return layout_matrix(ctx, arg(node, 1), text_arg(node, 2), text_arg(node, 3), align, st);
  }
  return {};
}

FormulaBox layout_with_fonts(const UiContext& ui, const Json& node, ImU32 colour, float size) {
  // Both colours are the same, so prose nodes do not stand out; size also serves as the base that
  // limits how far scripts shrink.
  const FormulaContext ctx{&ui.fonts, colour, colour};
  return layout_node(ctx, node, FormulaStyle{size, size, true});
}
