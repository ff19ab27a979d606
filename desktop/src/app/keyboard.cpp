// The keyboard route: Tab and Shift+Tab go through the question box, the search box and the open
// capability's form fields and Compute button, whichever panel they are in (the toolkit's own
// tabbing goes round the fields of one panel only); Space and the arrows act on the stops that
// hold no text.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/views.h"

namespace {

CapForm* open_form(App& app) {
  CapabilityState* s = app.view.cap();
  return s != nullptr ? &s->form : nullptr;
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

  if (!io.KeyCtrl && !io.KeyAlt && key_pressed(ImGuiKey_Tab)) {
    if (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) ImGui::NavMoveRequestCancel();
    const FocusStop next = next_focus_stop(focus_route(form), route.at, !io.KeyShift);
    route.at = next;
    route.reveal = next;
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
    if (key_pressed(ImGuiKey_Space)) start_compute(app);
    return;
  }
  const bool down = key_pressed(ImGuiKey_DownArrow), up = key_pressed(ImGuiKey_UpArrow);
  if (down != up) step_choice(form->rows[route.at->row], down);
}

namespace {

// The last item, from `label_top` down when its label stands above it.
ImRect last_item_from(std::optional<float> label_top) {
  ImRect r(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (label_top) r.Min.y = std::min(r.Min.y, *label_top);
  return r;
}

}  // namespace

TextEditState route_text_edit(KeyboardRoute& route, const FocusStop& stop, const char* id, std::string& text,
                              TextEditOptions o, bool take_focus, std::optional<float> label_top) {
  const bool wanted = route.request && *route.request == stop;
  o.select_all = o.select_all || wanted;
  const bool ask = take_focus || (wanted && !route.asked);
  if (ask) route.reveal = stop;
  const TextEditState st = text_edit(id, text, o, ask);
  if (wanted) route.asked = true;
  if (st.got_focus) {
    route.at = stop;
    route.request.reset();
  }
  // Scrolled into view once it has the focus, that is after the toolkit's own scrolling to a
  // focused field, which leaves its label out and does not always happen.
  if (st.got_focus && route.reveal == stop) {
    scroll_into_view(last_item_from(label_top));
    route.reveal.reset();
  }
  return st;
}

void route_stop_drawn(KeyboardRoute& route, const FocusStop& stop, const Color32& colour, std::optional<float> label_top) {
  if (!route.at || !(*route.at == stop) || GImGui->ActiveId != 0) return;
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(lo.x - 3, lo.y - 3), ImVec2(hi.x + 3, hi.y + 3), to_imgui(colour), 6.0f, 0,
                                      2.0f);
  if (route.reveal == stop) {
    scroll_into_view(last_item_from(label_top));
    route.reveal.reset();
  }
}
