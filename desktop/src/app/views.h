// The views of the window. Each draws what the App says, top to bottom; clicks are noted while
// drawing and acted on (through the actions of app.h) once the list or the cards are drawn.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/theme.h"
#include "app/widgets.h"

class Json;

// ---- Panels.
void top_bar(App& app, UiContext& ui, const Palette& pal);
void about_body(const UiContext& ui, const Palette& pal);
void side_panel_body(App& app, UiContext& ui, const Palette& pal);
// The central view inside the central scroll area: the column, the no-reading card, the view.
void central_view(App& app, UiContext& ui, const Palette& pal);

// ---- Cards of the capability view.
void header_card(const UiContext& ui, std::string_view model_id, const CapData* doc, std::string_view title,
                 std::string_view topic, const Palette& pal);
void equation_block(const UiContext& ui, const CapData& doc, const Color32& text);

struct FormPresses {
  bool compute = false;
  bool reset = false;
};
void inputs_form(const UiContext& ui, CapabilityState& s, const Palette& pal, const std::optional<std::string>& focus_input,
                 KeyboardRoute& route, FormPresses& presses);
// `stale`: the result is marked as not matching the form, and dimmed. The Copy buttons are stops of
// the keyboard `route`, when one is given. Returns the card's lead: from its top line (the mark or
// the heading) down to the end of the first output row.
ImRect result_card(const UiContext& ui, const DisplayResult& r, const Palette& pal, bool stale = false,
                   KeyboardRoute* route = nullptr);
void explanation_card(const UiContext& ui, const std::string& text, bool stale = false);
// One figure card: its title, its image (or the failure text) and its caption.
void figure_card(const UiContext& ui, const FigureTexture& f, const Palette& pal);
// `stale`: the figures belong to a stale result and are dimmed like its card.
void figures_section(const UiContext& ui, const CapabilityState& s, const Palette& pal, bool stale = false);

// Every card of the central view: fill `card`, 1-point `border` stroke, margin 16, radius 10.
FrameStyle card_style(const Palette& pal);
// A card followed by 10 points of space; returns the card's rectangle.
template <class F>
ImRect card(const Palette& pal, F&& content) {
  const ImRect r = frame(card_style(pal), content);
  space(10);
  return r;
}

// ---- The rules the views follow, free of drawing.

// The central column: its width and the pad on its left for an available width.
struct ColumnLayout {
  float width, pad;
};
ColumnLayout column_layout(float available);
// Columns of the inputs grid (330 points each), of the model overview (360) and of the figures.
int input_grid_columns(float available);
int overview_columns(float available);
int figure_columns(float available);

// The heading of an outcome code.
const char* outcome_heading(std::string_view outcome);
// "Computed in {} on this computer." with the milliseconds as the result card writes them.
std::string elapsed_text(double ms);
// The shown value: at most 1500 characters, then " …".
std::string shown_value(std::string_view text);
// What "Copy" puts on the clipboard: every digit, then a blank and the unit when there is one.
std::string clipboard_text(const DisplayRow& row);

// The shown result was computed from other inputs than the form holds now (stale until the form
// matches again or a new result arrives).
bool result_is_stale(const CapabilityState& s);
// The mark of a stale result, and how much its card and figures are dimmed (an alpha factor).
inline constexpr const char* STALE_RESULT_MARK = "inputs changed: press Compute";
inline constexpr float STALE_RESULT_ALPHA = 0.45f;

// The rows of the form that are shown: all but the one being solved for.
std::vector<std::size_t> visible_rows(const CapForm& form);
// A row's unit field width: 96 when its kind has a unit, else 0.
float unit_field_width(const InputRow& row);
// The meaning a row's label shows: the row's meaning, followed by " (optional)" for an optional
// row whose meaning does not say so already.
std::string input_label_meaning(const InputRow& row);
// The text a choice or boolean row's combo box shows.
std::string choice_preview(const InputRow& row);
// The solve-for chooser's shown text.
std::string target_preview(const CapForm& form);

// "Your question: " and the question box's text as the question cards echo it, trimmed; a long
// one cut like a value a refusal quotes (its first 200 characters, then its length).
std::string question_echo(std::string_view ask_text);

// A field holds at most this many characters: a paste that would make it longer is refused.
inline constexpr std::size_t FIELD_MAX_CHARS = 1000000;
// What the window says of a paste of `pasted` characters into a field of `field` characters, of
// which `selected` are selected (the paste replaces them); none when the field holds the result.
std::optional<std::string> paste_refusal(std::size_t field, std::size_t selected, std::size_t pasted);

// ---- The keyboard route.

// The stops of the route, in order: the question box, the search box and, with a form, each shown
// row's value and (where the row has a unit field) its unit, then the Compute button and the Copy
// buttons of the `outputs` output rows of the answer shown.
std::vector<FocusStop> focus_route(const CapForm* form, std::size_t outputs = 0);
// The stop Tab (`forward`) or Shift+Tab moves to from `from`, round the route's ends. From no
// stop, or one the route does not have: forward to the form's first field (the search box without
// a form), back to the last stop.
FocusStop next_focus_stop(const std::vector<FocusStop>& route, const std::optional<FocusStop>& from, bool forward);
// A stop that holds no text: the Compute button, a Copy button, or the value of a choice or yes/no
// row.
bool stop_holds_no_text(const FocusStop& stop, const CapForm* form);
// Before the panels of a frame: Tab and Shift+Tab move along the route instead of the toolkit's
// own tabbing; while the route holds a stop without text, Space presses Compute, Space or Enter a
// Copy button, and Up and Down step through a choice.
void keyboard_route_frame(App& app);
// After keyboard_route_frame, before the panels: the characters typed while a text field is on its
// way to the keyboard (it takes it a frame or two after Tab, Shift+Tab or Ctrl+K) are held back, so
// that neither the field the keyboard leaves nor no field at all takes them, and given to that
// field first once it has the keyboard. They are held for a few frames at most.
void hold_typing_for_route(KeyboardRoute& route);
// A text field on the route: it takes the focus, its text all selected, when the route asks for
// it (or `take_focus` does), tells the route when it gets the focus, and is then scrolled into
// view, from `label_top` (screen y) down when its label stands above it.
TextEditState route_text_edit(KeyboardRoute& route, const FocusStop& stop, const char* id, std::string& text,
                              TextEditOptions o, bool take_focus = false, std::optional<float> label_top = std::nullopt);
// After the item of a stop that holds no text: outlines it while the route holds the keyboard at
// `stop`, and scrolls it into view (from `label_top` down) when the route has just moved there.
void route_stop_drawn(KeyboardRoute& route, const FocusStop& stop, const Color32& colour,
                      std::optional<float> label_top = std::nullopt);

// Splits an equation tree into the segments between its wide spaces (1 em or wider): the items
// of a group node, or the whole tree when it is not one.
std::vector<Json> equation_segments(const Json& tree);
// Packs segment widths greedily into lines no wider than `budget` with a 1-em space (`em`) between
// two segments of a line; the indices of each line's segments.
std::vector<std::vector<std::size_t>> pack_equation_lines(const std::vector<float>& widths, float budget, float em);
