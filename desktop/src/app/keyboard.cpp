// The keyboard route: Tab and Shift+Tab go through the question box, the search box, the open
// capability's form fields and Compute button and the Copy buttons of its answer, whichever panel
// they are in (the toolkit's own tabbing goes round the fields of one panel only); Space, Enter
// and the arrows act on the stops that hold no text.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/views.h"

namespace {

CapForm* open_form(App& app) {
  CapabilityState* s = app.view.cap();
  return s != nullptr ? &s->form : nullptr;
}

// The output rows of the answer shown, each with its Copy button; none without an answer.
const std::vector<DisplayRow>* shown_outputs(const App& app) {
  const CapabilityState* s = app.view.cap();
  return s != nullptr && s->result && s->result->solved ? &s->result->rows : nullptr;
}

// What a choice or yes/no row steps through, in the order its box lists them (the default first
// for an optional row).
std::vector<std::string> choices_of(const InputRow& row) {
  std::vector<std::string> out;
  if (!row.required) out.emplace_back();
  if (row.input_type == "boolean") {
    out.emplace_back("true");
    out.emplace_back("false");
  } else {
    out.insert(out.end(), row.choices.begin(), row.choices.end());
  }
  return out;
}

void step_choice(InputRow& row, bool down) {
  const std::vector<std::string> choices = choices_of(row);
  if (choices.empty()) return;
  const auto at = std::find(choices.begin(), choices.end(), row.value);
  if (at == choices.end()) {
    row.value = down ? choices.front() : choices.back();
    return;
  }
  const std::size_t i = static_cast<std::size_t>(at - choices.begin());
  if (down && i + 1 < choices.size()) row.value = choices[i + 1];
  if (!down && i > 0) row.value = choices[i - 1];
}

}  // namespace

void keyboard_route_frame(App& app) {
  ImGuiContext& g = *GImGui;
  const ImGuiIO& io = g.IO;
  KeyboardRoute& route = app.route;
  CapForm* form = open_form(app);
  // A click takes the keyboard from a stop that holds no text (a click on a field gives it to
  // that field).
  if (route.at && stop_holds_no_text(*route.at, form) && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) route.at.reset();

  const std::vector<DisplayRow>* outputs = shown_outputs(app);
  if (!io.KeyCtrl && !io.KeyAlt && key_pressed(ImGuiKey_Tab)) {
    if (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) ImGui::NavMoveRequestCancel();
    const FocusStop next = next_focus_stop(focus_route(form, outputs != nullptr ? outputs->size() : 0), route.at, !io.KeyShift);
    route.at = next;
    route.reveal = next;
    route.from_reading = false;
    route.asked = false;
    if (stop_holds_no_text(next, form)) {
      route.request.reset();
      ImGui::ClearActiveID();  // the field that had the keyboard gives it up
    } else {
      route.request = next;
    }
    return;
  }

  if (form == nullptr || !route.at || !stop_holds_no_text(*route.at, form) || g.ActiveId != 0) return;
  if (route.at->kind == FocusStop::Kind::Compute) {
    if (key_pressed(ImGuiKey_Space)) compute_for_user(app);
    return;
  }
  if (route.at->kind == FocusStop::Kind::Copy) {
    // Space or Enter copy as a click does; that Enter computes nothing (Ctrl+Enter still does).
    const bool enter = !io.KeyCtrl && key_pressed(ImGuiKey_Enter);
    if (enter) consume_enter();
    if ((enter || key_pressed(ImGuiKey_Space)) && outputs != nullptr && route.at->row < outputs->size())
      ImGui::SetClipboardText(clipboard_text((*outputs)[route.at->row]).c_str());
    return;
  }
  const bool down = key_pressed(ImGuiKey_DownArrow), up = key_pressed(ImGuiKey_UpArrow);
  if (down != up) step_choice(form->rows[route.at->row], down);
}

void hold_typing_for_route(KeyboardRoute& route) {
  // More than a field takes to come to the keyboard; a request that stays unmet longer (the field
  // is not drawn) lets the characters go where the toolkit sends them.
  constexpr int MOST_FRAMES = 8;
  ImVector<ImWchar>& queue = GImGui->IO.InputQueueCharacters;
  if (route.request && route.typed_ahead_frames < MOST_FRAMES) {
    route.typed_ahead.insert(route.typed_ahead.end(), queue.begin(), queue.end());
    queue.resize(0);
    ++route.typed_ahead_frames;
    return;
  }
  route.typed_ahead_frames = 0;
  if (route.typed_ahead.empty()) return;
  ImVector<ImWchar> typed;
  for (const unsigned int c : route.typed_ahead) typed.push_back(static_cast<ImWchar>(c));
  for (const ImWchar c : queue) typed.push_back(c);
  queue.swap(typed);
  route.typed_ahead.clear();
}

namespace {

// Frames after a field is scrolled into view in which it is looked at again.
constexpr int SETTLE_FRAMES = 3;

// The last item, from `label_top` down when its label stands above it.
ImRect last_item_from(std::optional<float> label_top) {
  ImRect r(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (label_top) r.Min.y = std::min(r.Min.y, *label_top);
  return r;
}

// Scrolls the stop the keyboard has just moved to into view (`stop`: it with its label). A field a
// question's reading gave the keyboard to is shown with what the reading card says of it when the
// view is tall enough for both, else by itself: the keyboard is there, and what is typed must be
// seen going in.
void reveal_stop(KeyboardRoute& route, const ImRect& stop) {
  ImRect shown = stop;
  if (route.from_reading && route.reading_card_says) {
    const ImRect with_card(ImVec2(stop.Min.x, std::min(*route.reading_card_says, stop.Min.y)), stop.Max);
    if (fits_in_view(with_card)) shown = with_card;
  }
  scroll_into_view(shown);
  route.reveal.reset();
  route.from_reading = false;
}

}  // namespace

TextEditState route_text_edit(KeyboardRoute& route, const FocusStop& stop, const char* id, std::string& text,
                              TextEditOptions o, bool take_focus, std::optional<float> label_top) {
  const bool wanted = route.request && *route.request == stop;
  o.select_all = o.select_all || wanted;
  const bool ask = take_focus || (wanted && !route.asked);
  if (ask) {
    route.reveal = stop;
    route.from_reading = false;
  }
  // Where the caret stands before this frame's keys reach the field, while it has the keyboard.
  const ImGuiContext& g = *GImGui;
  const bool editing = text_field_editing(id);
  const int caret = editing ? g.InputTextState.Stb.cursor : -1;
  const TextEditState st = text_edit(id, text, o, ask);
  if (wanted) route.asked = true;
  // The request is met once the field has the keyboard (it may have had it already).
  if (st.got_focus || (wanted && st.had_focus)) {
    route.at = stop;
    route.request.reset();
    route.asked = false;
  }
  const ImRect row = last_item_from(label_top);
  if (st.got_focus) {
    // However the keyboard came (Tab, Ctrl+K, a question's reading, a click), the field is
    // scrolled into view with its label once it has the focus: after the toolkit's own scrolling
    // to a focused field, which leaves the label out and does not always happen.
    if (!(route.reveal == stop)) route.from_reading = false;
    reveal_stop(route, row);
    route.settling = stop;
    route.settle_frames = SETTLE_FRAMES;
  } else if (editing && !st.lost_focus) {
    // Once scrolled, the toolkit places what now lies above the view's top up to a pixel an item
    // lower than before: the next frames look again, until the field is in view.
    const bool settling = route.settling == stop && route.settle_frames > 0;
    if (settling) --route.settle_frames;
    // The user types or moves the caret: the field comes back into view wherever the view went.
    const bool typed = st.changed || g.InputTextState.Stb.cursor != caret;
    if (typed || (settling && !shown_in_view(row))) {
      scroll_into_view(row);
      if (settling) shell_request_redraw();
    }
  }
  return st;
}

void route_stop_drawn(KeyboardRoute& route, const FocusStop& stop, const Color32& colour, std::optional<float> label_top) {
  if (!route.at || !(*route.at == stop) || GImGui->ActiveId != 0) return;
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(lo.x - 3, lo.y - 3), ImVec2(hi.x + 3, hi.y + 3), to_imgui(colour), 6.0f, 0,
                                      2.0f);
  if (route.reveal == stop) {
    ImRect outlined = last_item_from(label_top);
    outlined.Add(ImRect(ImVec2(lo.x - 4, lo.y - 4), ImVec2(hi.x + 4, hi.y + 4)));  // the outline's edges
    reveal_stop(route, outlined);
  }
}
