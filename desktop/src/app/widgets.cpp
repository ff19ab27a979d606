/*
 * Builds widgets and layout scopes on Dear ImGui's internals: content is measured, its rectangle
 * is reserved with ItemSize and ItemAdd, and it is then painted into the window's draw list.
 * Wrapped text goes through wrap_runs, which turns runs into positioned pieces; single-font
 * widgets reach it through wrapped_lines, while rich_text calls it with a font per run. FrameScope
 * and ColumnsScope narrow the layout with AreaScope and read their content's size from the group
 * it closes, so the area must end before that size is read. Fonts and colours are pushed before
 * measuring and popped after drawing.
 */
#include "app/widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/fonts.h"
#include "app/shell.h"
#include "app/ui.h"
#include "text.h"

namespace {

// The width on one line, with neither a width limit nor wrapping. The end pointer is passed
// because a string_view need not end in a zero byte.
float text_width(const ImFont* font, float size, std::string_view text) {
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// The lines `text` wraps into at `width` in the current font.
std::vector<std::string_view> wrapped_lines(std::string_view text, float width) {
  const ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const std::string_view runs[] = {text};
  std::vector<std::string_view> lines;
  for (const WrapPiece& p : wrap_runs(runs, width, [&](std::size_t, std::string_view t) { return text_width(font, size, t); })) {
    const auto at = static_cast<std::size_t>(p.line);
    if (lines.size() <= at) lines.resize(at + 1);
    std::string_view& line = lines[at];
    // The pieces of a line, and the spaces between them, as one text.
    const std::size_t begin = line.empty() ? p.begin : static_cast<std::size_t>(line.data() - text.data());
    // Runs from the line's first piece to the end of this one, which brings the blanks between
    // them back in; wrap_runs leaves them out of its pieces. The start is recovered by pointer
    // difference, since each line is a view into `text`.
    line = text.substr(begin, p.end - begin);
  }
  // Empty text still counts as one blank line, so its label or selectable keeps a line's height.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// A label in the current font and text colour, wrapped at the right edge of the layout area.
void text_item(std::string_view text) {
  note_glyphs(text);
  const float size = ImGui::GetFontSize();
  // At least 1, because wrap_runs takes a width of 0 or less to mean no wrapping at all.
  const std::vector<std::string_view> lines = wrapped_lines(text, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
  float widest = 0;
  for (std::string_view line : lines) widest = std::max(widest, text_width(ImGui::GetFont(), size, line));
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect bb(pos, ImVec2(pos.x + widest, pos.y + size * static_cast<float>(lines.size())));
  // Comes before the visibility test, so that the cursor moves on by the same amount when the
  // label is scrolled out and not drawn.
  ImGui::ItemSize(bb);
  if (!ImGui::ItemAdd(bb, 0)) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  float y = pos.y;
  for (std::string_view line : lines) {
    if (!line.empty()) dl->AddText(ImGui::GetFont(), size, ImVec2(pos.x, y), colour, line.data(), line.data() + line.size());
    // Blank lines draw nothing but still take their height.
    y += size;
  }
}

// ASCII letters and the code points from U+00C0 to U+1FFF, without the multiplication and division
// signs. Digits are not letters here, which is what keeps wrap_runs from breaking a number at its
// minus sign.
bool is_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7);
}
// The plain hyphen, U+2010, the en dash and the em dash. The non-breaking hyphen U+2011 is not
// among them, so it gives no place to break.
bool is_dash(char32_t c) { return c == '-' || c == 0x2010 || c == 0x2013 || c == 0x2014; }

// Lets an input field edit a std::string in place. The toolkit calls it when the text needs a
// different length; resizing may move the string's storage, so the new address has to be handed
// back in Buf.
int resize_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

// Halves the opacity and keeps the colour; the division drops the remainder, so 255 becomes 127.
Color32 faded(Color32 c) { return Color32{c.r, c.g, c.b, static_cast<std::uint8_t>(c.a / 2)}; }

}  // namespace

const FontId& style_font(const UiContext& ui, TextStyle style) {
  // Used when the theme has no font for the style. It is static because the function returns a
  // reference to it.
  static const FontId body{14.5f, FAMILY_PROPORTIONAL};
  const FontId* f = ui.theme.current().text_style(style);
  return f != nullptr ? *f : body;
}

// Moves the cursor without submitting an item, so no second item spacing is added and the last
// item stays the same for later queries.
void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

void label(std::string_view text) { text_item(text); }

// text_item reads its colour from the style, so pushing the colour around the call is enough.
void label(std::string_view text, const Color32& colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(colour));
  text_item(text);
  ImGui::PopStyleColor();
}

void label_in(const UiContext& ui, std::string_view family, float size, std::string_view text) {
  push_font(ui, family, size);
  text_item(text);
  pop_font();
}

void label_in(const UiContext& ui, std::string_view family, float size, const Color32& colour, std::string_view text) {
  push_font(ui, family, size);
  label(text, colour);
  pop_font();
}

void label_styled(const UiContext& ui, TextStyle style, std::string_view text) {
  push_text_style(ui, style);
  text_item(text);
  pop_font();
}

void label_styled(const UiContext& ui, TextStyle style, const Color32& colour, std::string_view text) {
  push_text_style(ui, style);
  label(text, colour);
  pop_font();
}

// Takes only the size from the body style; the family is fixed.
void label_italic(const UiContext& ui, const Color32& colour, std::string_view text) {
  label_in(ui, "math-it", style_font(ui, TextStyle::Body).size, colour, text);
}

// Both tests are needed: the toolkit keeps one input state, which can still carry the ID of the
// last edited field after that field has let go of the keyboard. The ID depends on the ID stack,
// so call this in the scope where the field is drawn.
bool text_field_editing(const char* id) {
  const ImGuiContext& g = *GImGui;
  const ImGuiID item = ImGui::GetID(id);
  return g.ActiveId == item && g.InputTextState.ID == item;
}

TextEditState text_edit(const char* id, std::string& text, const TextEditOptions& o, bool take_focus) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, o.margin);
  ImGui::SetNextItemWidth(o.width < 0 ? ImGui::GetContentRegionAvail().x : o.width);
  if (take_focus) {
    // Applies to the next widget submitted, so it has to come before the input field.
    ImGui::SetKeyboardFocusHere();
    shell_request_redraw();  // the field takes the focus in the next frame
    // The toolkit selects the text of a field it gives the focus to only when the field does not
    // have it already; one that has it keeps its caret, so its text is selected here.
    if (o.select_all && text_field_editing(id)) GImGui->InputTextState.SelectAll();
  }
  const ImGuiInputTextFlags flags =
      ImGuiInputTextFlags_CallbackResize | (o.select_all ? ImGuiInputTextFlags_AutoSelectAll : ImGuiInputTextFlags_None);
  TextEditState st;
  // The size passed includes the terminating zero, which a std::string has room for beyond its
  // capacity. Growth past that goes through resize_string, which needs the address of `text` as
  // its user data.
  st.changed = o.hint != nullptr
                   ? ImGui::InputTextWithHint(id, o.hint, text.data(), text.capacity() + 1, flags, resize_string, &text)
                   : ImGui::InputText(id, text.data(), text.capacity() + 1, flags, resize_string, &text);
  note_glyphs(text);  // what was typed or pasted
  ImGui::PopStyleVar();
  // These queries refer to the last item, so nothing else may be submitted between the field and
  // them.
  st.lost_focus = ImGui::IsItemDeactivated();
  st.got_focus = ImGui::IsItemActivated();
  // In the frame where the field gives up the focus it is no longer active, so lost_focus is added
  // to count that frame too.
  st.had_focus = ImGui::IsItemActive() || st.lost_focus;
  return st;
}

void scroll_into_view(const ImRect& rect) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float margin = ImGui::GetStyle().ItemSpacing.y;
  const float top = w->InnerRect.Min.y, bottom = w->InnerRect.Max.y;
  float delta = 0;
  // A rectangle above the view, or too tall for it with its margins, is aligned by its top. The
  // height is tested here so that a tall one that also reaches past the bottom does not scroll its
  // start out of sight.
  if (rect.Min.y - margin < top || rect.GetHeight() + 2 * margin > bottom - top) {
    delta = rect.Min.y - margin - top;
  } else if (rect.Max.y + margin > bottom) {
    // Only as far as the bottom needs: with a view from 0 to 100, a margin of 4 and a rectangle
    // from 90 to 110, the scroll grows by 14.
    delta = rect.Max.y + margin - bottom;
  }
  if (delta != 0) ImGui::SetScrollY(w, w->Scroll.y + delta);
}

// Looks at the vertical extent only and asks for no margin, so a rectangle that touches the edge
// of the view counts as shown.
bool shown_in_view(const ImRect& rect) {
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  return rect.Min.y >= w->InnerRect.Min.y && rect.Max.y <= w->InnerRect.Max.y;
}

// The exact opposite of the height test in scroll_into_view: when this is false, that function
// aligns the rectangle by its top.
bool fits_in_view(const ImRect& rect) {
  return rect.GetHeight() + 2 * ImGui::GetStyle().ItemSpacing.y <= ImGui::GetCurrentWindow()->InnerRect.GetHeight();
}

bool key_pressed(ImGuiKey key, bool repeat) {
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat)) return true;
  // Reached only when the main key was not pressed, so both Enter keys in one frame still give a
  // single true.
  return key == ImGuiKey_Enter && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), repeat);
}

void consume_key(int index) {
  // A key the platform has not mapped has the index -1.
  if (index < 0 || index >= IM_ARRAYSIZE(ImGuiIO::KeysDownDuration)) return;
  // Just pressed is a duration of 0; anything above it and below the repeat delay reads as held.
  ImGuiIO& io = ImGui::GetIO();
  // Only for a key that is down: a released one has a negative duration, and a positive value
  // would make it look held.
  if (io.KeysDown[index]) io.KeysDownDuration[index] = 1e-6f;
}

void consume_enter() {
  consume_key(ImGui::GetKeyIndex(ImGuiKey_Enter));
  consume_key(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
}

// The group opens at the current cursor, so place the cursor before making the scope. The window's
// own right edges are saved and overwritten, so nested scopes must end in the reverse order of
// their creation.
AreaScope::AreaScope(float max_x) : window_(ImGui::GetCurrentWindow()) {
  ImGui::BeginGroup();  // new lines start at the current x
  work_max_ = window_->WorkRect.Max.x;
  content_max_ = window_->ContentRegionRect.Max.x;
  window_->WorkRect.Max.x = max_x;
  window_->ContentRegionRect.Max.x = max_x;
}

// Puts the right edges back and closes the group, which makes the whole content the last item.
// FrameScope::end and ColumnsScope::end_cell read its rectangle straight afterwards.
AreaScope::~AreaScope() {
  window_->WorkRect.Max.x = work_max_;
  window_->ContentRegionRect.Max.x = content_max_;
  ImGui::EndGroup();
}

// The height of the frame is known only after its content is drawn, yet the fill belongs behind
// it. The content therefore goes to channel 1, and end() paints channel 0 before merging the two.
FrameScope::FrameScope(const FrameStyle& style) : style_(style) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  list_ = w->DrawList;
  start_ = w->DC.CursorPos;
  // Leaves the content at least 1 wide between the side margins, even where less room is
  // available.
  max_x_ = std::max(ImGui::GetContentRegionMaxAbs().x, start_.x + style.margin_left + style.margin_right + 1.0f);
  splitter_.Split(list_, 2);
  splitter_.SetCurrentChannel(list_, 1);
  ImGui::SetCursorScreenPos(ImVec2(start_.x + style.margin_left, start_.y + style.margin_top));
  // After the cursor has moved inside the margins, since the area begins at the cursor.
  area_.emplace(max_x_ - style.margin_right);
}

ImRect FrameScope::end() {
  // Keeps the destructor from closing the frame a second time.
  ended_ = true;
  // Closes the group first; the item rectangle read on the next line is then that of the whole
  // content.
  area_.reset();
  const float content_bottom = ImGui::GetItemRectMax().y;
  // Content that ends above the top margin counts as empty, so the frame is never lower than its
  // two vertical margins together.
  const ImRect r(start_, ImVec2(max_x_, std::max(content_bottom, start_.y + style_.margin_top) + style_.margin_bottom));
  splitter_.SetCurrentChannel(list_, 0);
  if (style_.fill.a != 0) list_->AddRectFilled(r.Min, r.Max, to_imgui(style_.fill), style_.rounding);
  if (style_.stroke_width > 0 && style_.stroke.a != 0) {
    // The stroke sits inside the frame's rectangle.
    const float h = style_.stroke_width / 2;
    list_->AddRect(ImVec2(r.Min.x + h, r.Min.y + h), ImVec2(r.Max.x - h, r.Max.y - h), to_imgui(style_.stroke),
                   style_.rounding, 0, style_.stroke_width);
  }
  splitter_.Merge(list_);
  // Back to the frame's corner, so that the frame is laid out as one item of its full size,
  // whatever the content did to the cursor.
  ImGui::SetCursorScreenPos(start_);
  ImGui::ItemSize(r.GetSize());
  ImGui::ItemAdd(r, 0);
  return r;
}

// Covers a frame left without a call to end(), so that its group and its split draw list do not
// stay open.
FrameScope::~FrameScope() {
  if (!ended_) end();
}

// Shares out what is left after the gaps: 320 available with a spacing of 10 and 3 columns gives
// (320 - 20) / 3 = 100 each, starting at 0, 110 and 220. At least one column is assumed, which
// also avoids a division by zero.
ColumnsScope::ColumnsScope(int n) : n_(std::max(n, 1)) {
  start_ = ImGui::GetCursorScreenPos();
  spacing_ = ImGui::GetStyle().ItemSpacing.x;
  width_ = std::max((ImGui::GetContentRegionAvail().x - spacing_ * static_cast<float>(n_ - 1)) / static_cast<float>(n_), 1.0f);
  bottom_ = start_.y;
}

// Each cell starts again from the common top edge, wherever the previous one left the cursor. Pair
// it with end_cell() before beginning the next.
void ColumnsScope::begin_cell(int k) {
  const float x = start_.x + static_cast<float>(k) * (width_ + spacing_);
  ImGui::SetCursorScreenPos(ImVec2(x, start_.y));
  area_.emplace(x + width_);
}

void ColumnsScope::end_cell() {
  // Ends the cell's group, so that the rectangle read next covers the whole cell.
  area_.reset();
  bottom_ = std::max(bottom_, ImGui::GetItemRectMax().y);
}

// Returns to the start and reserves all the columns as one block, as tall as the lowest cell
// bottom seen; without cells the height is 0.
void ColumnsScope::end() {
  ImGui::SetCursorScreenPos(start_);
  ImGui::ItemSize(ImVec2(static_cast<float>(n_) * width_ + static_cast<float>(n_ - 1) * spacing_, bottom_ - start_.y));
}

// The right edge is fixed here, so make the row in the layout area its items will use.
WrapRow::WrapRow() : max_x_(ImGui::GetContentRegionMaxAbs().x) {}

// Must directly precede its item, because SameLine works from the item before it. The first item
// stays where the cursor is.
void WrapRow::next(float width) {
  if (first_) {
    first_ = false;
    return;
  }
  ImGui::SameLine();
  // Tested after the spacing has been added. An item wider than the whole row gets a line to
  // itself.
  if (ImGui::GetCursorScreenPos().x + width > max_x_) ImGui::NewLine();
}

// ---- Text of several runs.

std::vector<WrapPiece> wrap_runs(std::span<const std::string_view> runs, float width,
                                 const std::function<float(std::size_t, std::string_view)>& measure) {
  // A decoded character with its run and byte range. Working on these lets a word span several
  // runs and keeps a cut from falling inside a UTF-8 sequence.
  struct Char {
    std::size_t run, begin, end;
    char32_t c;
  };
  std::vector<Char> chars;
  for (std::size_t r = 0; r < runs.size(); ++r)
    for (std::size_t i = 0; i < runs[r].size();) {
      const std::size_t b = i;
      const char32_t c = utf8_next(runs[r], i);
      chars.push_back(Char{r, b, i, c});
    }
  const bool wrap = width > 0;
  std::vector<WrapPiece> out;
  float x = 0;
  int line = 0;
  // The width of chars [a, b), measured a run at a time.
  const auto span_width = [&](std::size_t a, std::size_t b) {
    float w = 0;
    for (std::size_t k = a; k < b;) {
      std::size_t e = k;
      while (e < b && chars[e].run == chars[k].run) ++e;
      w += measure(chars[k].run, runs[chars[k].run].substr(chars[k].begin, chars[e - 1].end - chars[k].begin));
      k = e;
    }
    return w;
  };
  // Places chars [a, b) at x on the current line, one piece a run.
  const auto place = [&](std::size_t a, std::size_t b) {
    // A word that crosses from one run into another becomes two adjoining pieces, since each is
    // drawn in its own font. x is left at the end of the last one, where the next word continues.
    for (std::size_t k = a; k < b;) {
      std::size_t e = k;
      while (e < b && chars[e].run == chars[k].run) ++e;
      const float w = span_width(k, e);
      out.push_back(WrapPiece{chars[k].run, chars[k].begin, chars[e - 1].end, x, w, line});
      x += w;
      k = e;
    }
  };
  std::size_t i = 0;
  while (i < chars.size()) {
    if (chars[i].c == '\n') {
      // A line break yields no piece, so two in a row leave a gap in the line numbers that callers
      // have to treat as a blank line.
      ++line, x = 0, ++i;
      continue;
    }
    // The blanks before the next word, then the word: up to a blank, a line break, or just after a
    // dash that joins two letters.
    const std::size_t blanks = i;
    while (i < chars.size() && chars[i].c == ' ') ++i;
    const std::size_t word = i;
    while (i < chars.size() && chars[i].c != ' ' && chars[i].c != '\n') {
      // "well-known" may break after "well-", and "known" is then handled as the next word without
      // blanks. "1.5e-3" stays whole because 3 is not a letter, and a dash that starts a word
      // never splits it.
      const bool dash_between_letters = is_dash(chars[i].c) && i > word && is_letter(chars[i - 1].c) &&
                                        i + 1 < chars.size() && is_letter(chars[i + 1].c);
      ++i;
      if (dash_between_letters) break;
    }
    if (word == i) {  // blanks at the end or before a line break: they only move x
      if (x > 0) x += span_width(blanks, i);
      continue;
    }
    const float blank_w = x > 0 ? span_width(blanks, word) : 0.0f;  // none at the start of a line
    const float word_w = span_width(word, i);
    // With a width of 100, x at 60 and a blank of 5, a word of 40 would end at 105 and moves to
    // the next line without its blank, while one of 30 is placed at 65. The test for x > 0 keeps
    // an overlong word at the start of a line from leaving that line empty.
    if (wrap && x > 0 && x + blank_w + word_w > width) {
      ++line, x = 0;
    } else {
      x += blank_w;
    }
    if (!wrap || word_w <= width - x) {
      place(word, i);
      continue;
    }
    // Wider than a whole line: as many characters a line as fit (at least one).
    std::size_t from = word;
    while (from < i) {
      std::size_t to = from;
      float w = 0;
      while (to < i) {
        const float advance = span_width(to, to + 1);
        // The first character is taken even if it is too wide, so the loop moves on at any width.
        // Characters 30 wide in a width of 100 go three to a line, and a word of seven is cut into
        // 3, 3 and 1.
        if (to > from && w + advance > width) break;
        w += advance;
        ++to;
      }
      place(from, to);
      from = to;
      // No new line after the last part, so the next word can follow it on the same line.
      if (from < i) ++line, x = 0;
    }
  }
  return out;
}

namespace {

// A piece with what it needs for drawing, kept until its line's metrics are known. The text is a
// view into the caller's run.
struct PlacedText {
  ImFont* font;
  float size;
  ImU32 colour;
  RunAlign align;
  std::string_view text;
  float x, width;
  int line;
};

// The largest ascent, descent and font size among a line's pieces; `top` is measured from the top
// of the whole item.
struct LineMetrics {
  float ascent = 0, descent = 0, height = 0, top = 0;
};

// Font metrics are stored for the font's own size and scaled to the size asked for: an ascent of
// 16 at 20 becomes 8 at 10. Dear ImGui stores the descent as a negative number, so descent_of
// turns its sign.
float ascent_of(const ImFont* f, float size) { return f->Ascent * size / f->FontSize; }
float descent_of(const ImFont* f, float size) { return -f->Descent * size / f->FontSize; }

}  // namespace

ImRect rich_text(const UiContext& ui, std::span<const TextRun> runs, float wrap_width) {
  std::vector<ImFont*> fonts;
  std::vector<std::string_view> texts;
  for (const TextRun& run : runs) {
    ui.fonts.note_text(run.text);
    ImFont* f = ui.fonts.font_for_text(run.family, run.size, run.text);
    // Falls back to the current font, so that `fonts` keeps one usable entry per run; the pieces
    // index it by run number.
    fonts.push_back(f != nullptr ? f : ImGui::GetFont());
    texts.push_back(run.text);
  }
  std::vector<PlacedText> placed;
  float widest = 0;
  int line = 0;
  const auto measure = [&](std::size_t r, std::string_view t) { return text_width(fonts[r], runs[r].size, t); };
  for (const WrapPiece& p : wrap_runs(texts, wrap_width, measure)) {
    const TextRun& run = runs[p.run];
    // Through the style, so that a dimmed part of a view dims its runs too.
    placed.push_back(PlacedText{fonts[p.run], run.size, ImGui::GetColorU32(to_imgui(run.colour)), run.align,
                                run.text.substr(p.begin, p.end - p.begin), p.x, p.width, p.line});
    widest = std::max(widest, p.x + p.width);
    line = std::max(line, p.line);
  }
  // One more than the highest line number, which gives one line even when there are no pieces.
  std::vector<LineMetrics> lines(static_cast<std::size_t>(line) + 1);
  for (const PlacedText& p : placed) {
    LineMetrics& m = lines[static_cast<std::size_t>(p.line)];
    m.ascent = std::max(m.ascent, ascent_of(p.font, p.size));
    m.descent = std::max(m.descent, descent_of(p.font, p.size));
    m.height = std::max(m.height, p.size);
  }
  float y = 0;
  for (LineMetrics& m : lines) {
    // A line without pieces takes the height of the current font.
    if (m.height == 0) m.height = ImGui::GetFontSize();
    // The largest ascent and descent can come from different runs: 16 and 6 need 22, even if the
    // largest font size on the line is 20.
    m.height = std::max(m.height, m.ascent + m.descent);
    m.top = y;
    y += m.height;
  }
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect r(pos, ImVec2(pos.x + widest, pos.y + y));
  ImGui::ItemSize(r.GetSize());
  if (!ImGui::ItemAdd(r, 0)) return r;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (const PlacedText& p : placed) {
    if (p.text.empty()) continue;
    const LineMetrics& m = lines[static_cast<std::size_t>(p.line)];
    float top = m.top;
    switch (p.align) {
      // Puts the baselines of a line at the same height: in a line with an ascent of 16, a piece
      // with an ascent of 8 starts 8 lower.
      case RunAlign::Baseline: top += m.ascent - ascent_of(p.font, p.size); break;
      case RunAlign::Top: break;
      case RunAlign::Center: top += (m.height - p.size) / 2; break;
      case RunAlign::Bottom: top += m.height - p.size; break;
    }
    // Whole pixels, down for x and to the nearest for y: 10.7 becomes 10 across and 11 down.
    dl->AddText(p.font, p.size, ImVec2(std::floor(pos.x + p.x), std::round(pos.y + top)), p.colour, p.text.data(),
                p.text.data() + p.text.size());
  }
  return r;
}

bool selectable_wrapped(const char* id, std::string_view text, bool selected) {
  note_glyphs(text);
  const std::vector<std::string_view> lines = wrapped_lines(text, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
  const float size = ImGui::GetFontSize();
  // Taken before Selectable, which moves the cursor past itself.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // Reserves the height of all the lines and draws the highlight, over which the text is then
  // painted. Selectable shows the part of `id` before "##" itself, so an id that begins with "##"
  // leaves only the wrapped text.
  const bool clicked = ImGui::Selectable(id, selected, ImGuiSelectableFlags_None,
                                         ImVec2(0, size * static_cast<float>(lines.size())));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float y = pos.y;
  for (std::string_view line : lines) {
    dl->AddText(ImGui::GetFont(), size, ImVec2(pos.x, y), ImGui::GetColorU32(ImGuiCol_Text), line.data(),
                line.data() + line.size());
    y += size;
  }
  return clicked;
}

bool link(const UiContext& ui, const char* id, std::string_view text, TextStyle style) {
  ui.fonts.note_text(text);
  // Before the measuring, because wrapped_lines uses the current font.
  push_text_style(ui, style);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  // The lines the text wraps into at the right edge of the layout area.
  const std::vector<std::string_view> lines = wrapped_lines(text, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
  float widest = 0;
  for (std::string_view line : lines) widest = std::max(widest, text_width(font, size, line));
  const ImVec2 pos = w->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + widest, pos.y + size * static_cast<float>(lines.size())));
  ImGui::ItemSize(bb);
  bool clicked = false;
  const ImGuiID gid = w->GetID(id);
  if (ImGui::ItemAdd(bb, gid)) {
    bool hovered = false, held = false;
    clicked = ImGui::ButtonBehavior(bb, gid, &hovered, &held);
    const ImU32 colour = to_imgui(ui.theme.current().visuals.hyperlink);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    float y = pos.y;
    for (std::string_view line : lines) {
      w->DrawList->AddText(font, size, ImVec2(pos.x, y), colour, line.data(), line.data() + line.size());
      if (hovered) {
        const float u = std::round(y + size - 1.0f) + 0.5f;
        // Each line is underlined to its own width, not to that of the widest.
        w->DrawList->AddLine(ImVec2(pos.x, u), ImVec2(pos.x + ImGui::CalcTextSize(line.data(), line.data() + line.size()).x, u),
                             colour, 1.0f);
      }
      y += size;
    }
  }
  pop_font();
  return clicked;
}

bool button(const UiContext& ui, const char* label, const ButtonOptions& o) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Returns before a font is pushed, so there is none to pop on this path.
  if (window->SkipItems) return false;
  const ThemeStyle& style = ui.theme.current();
  if (o.family.empty()) {
    push_text_style(ui, TextStyle::Button);
  } else {
    push_font(ui, o.family, o.font_size > 0 ? o.font_size : 14.0f);
  }
  const ImGuiID id = window->GetID(label);
  // Leaves out the part of the label from "##" on, which belongs to the ID and is not shown.
  const ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
  const ImVec2 pad = style.spacing.button_padding;
  // The largest of the minimum size and the padded text, and in height also the theme's
  // interactive height: text of 40 by 14 with padding of 8 by 4 asks for 56 by 22.
  const ImVec2 want(std::max(o.min_size.x, text.x + 2 * pad.x),
                    std::max({o.min_size.y, text.y + 2 * pad.y, style.spacing.interact_height}));
  const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + want.x, window->DC.CursorPos.y + want.y));
  ImGui::ItemSize(bb);
  bool clicked = false;
  if (ImGui::ItemAdd(bb, id)) {
    bool hovered = false, held = false;
    // Without this call hovered and held stay false, so a disabled button cannot be clicked and
    // keeps the inactive look.
    if (o.enabled) clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    const WidgetVisuals& wv = widget_visuals(
        style.visuals, !o.enabled ? WidgetState::Inactive
                       : held     ? WidgetState::Active
                       : hovered  ? WidgetState::Hovered
                                  : WidgetState::Inactive);
    // Only the painted box grows; the layout and the clickable area keep to bb, so neighbours do
    // not shift on hover.
    const float e = o.frame ? wv.expansion : 0.0f;
    const ImVec2 min(bb.Min.x - e, bb.Min.y - e), max(bb.Max.x + e, bb.Max.y + e);
    Color32 fill = o.fill.value_or(wv.weak_bg_fill);
    Color32 fg = o.text.value_or(wv.fg_stroke.color);
    Stroke stroke = wv.bg_stroke;
    // A fixed fill does not change with the state, so the hovered stroke is what shows the pointer
    // over the button.
    if (o.fill && hovered) stroke = style.visuals.hovered.bg_stroke;
    // After the overrides, so that fixed colours fade as well.
    if (!o.enabled) fill = faded(fill), fg = faded(fg), stroke.color = faded(stroke.color);
    if (o.frame) {
      window->DrawList->AddRectFilled(min, max, to_imgui(fill), wv.rounding);
      if (stroke.width > 0) window->DrawList->AddRect(min, max, to_imgui(stroke.color), wv.rounding, 0, stroke.width);
    }
    ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(fg));
    ImGui::RenderTextClipped(bb.Min, bb.Max, label, nullptr, &text, ImVec2(0.5f, 0.5f), &bb);
    ImGui::PopStyleColor();
    // The "%s" keeps a percent sign in the tooltip from being read as a format.
    if (o.tooltip != nullptr && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", o.tooltip);
  }
  pop_font();
  return clicked;
}

bool theme_button(const UiContext& ui, const char* label, ImVec2 size) {
  ButtonOptions o;
  o.min_size = size;
  return button(ui, label, o);
}

void spinner(const UiContext&, float size, const Color32& colour) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect bb(pos, ImVec2(pos.x + size, pos.y + size));
  ImGui::ItemSize(bb);
  if (!ImGui::ItemAdd(bb, 0)) return;
  // The margin of 2 leaves room for the outer half of the stroke: at a size of 20 the radius is 8
  // and the stroke reaches 9.25, inside the 10 available.
  const float radius = size / 2 - 2;
  const ImVec2 c(pos.x + size / 2, pos.y + size / 2);
  const float t = static_cast<float>(ImGui::GetTime());
  const float start = t * 4.0f;
  // Swings between a quarter and three quarters of a circle while the start turns at 4 radians a
  // second.
  const float sweep = 3.14159265f * (1.0f + 0.5f * std::sin(t * 2.0f));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PathArcTo(c, radius, start, start + sweep, 24);
  dl->PathStroke(to_imgui(colour), ImDrawFlags_None, 2.5f);
  // Reached only when the item is visible, so a spinner scrolled out of view asks for no frames.
  shell_request_redraw_in(1.0 / 30.0);  // the spinner turns while it is shown
}
