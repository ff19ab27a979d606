// The side panel: the search box with its ranked hits, or (while the search text is blank) the
// model's topics with their capabilities. A capability picked here opens with its worked example
// computed.
#include <optional>

#include "app/fonts.h"
#include "app/ui.h"
#include "app/views.h"
#include "text.h"

namespace {

constexpr std::size_t SEARCH_LIMIT = 60;
constexpr float LIST_SIZE = 13.5f;

void hit_row(const UiContext& ui, const SearchHit& hit, const Palette& pal) {
  label(hit.name, pal.text);
  label_styled(ui, TextStyle::Small, pal.muted, hit.model_display + " \u00b7 " + hit.topic);
}

// The hits; the one clicked, if any.
std::optional<std::size_t> hit_list(App& app, const UiContext& ui, const std::vector<SearchHit>& hits, const Palette& pal) {
  std::optional<std::size_t> clicked;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  for (std::size_t i = 0; i < hits.size(); ++i) {
    FrameStyle f;
    if (i == app.selected_hit) f.fill = linear_multiply(pal.accent, app.dark ? 0.22f : 0.10f);
    f.margin_left = f.margin_right = 8;
    f.margin_top = f.margin_bottom = 5;
    f.rounding = 6;
    ImGui::PushID(static_cast<int>(i));
    // The row is drawn first and the rectangle it took then becomes the button, since its height
    // is known only after layout.
    const ImRect r = frame(f, [&] { hit_row(ui, hits[i], pal); });
    const ImGuiID id = window->GetID("##hit");
    // Dear ImGui drops an active id that nothing claims during a frame. This hand-made button
    // skips the usual item registration, so without this call a press would be lost before the
    // mouse is released.
    ImGui::KeepAliveID(id);
    bool hovered = false, held = false;
    if (ImGui::ButtonBehavior(r, id, &hovered, &held)) clicked = i;
    if (hits.size() > 1 && i == app.selected_hit) ImGui::ScrollToRect(window, r, ImGuiScrollFlags_KeepVisibleEdgeY);
    ImGui::PopID();
  }
  return clicked;
}

struct BlockClicks {
  std::optional<std::string> open;  // a capability key of the built-in model
  bool overview = false;
};

bool lists(const IndexTopic& topic, std::string_view key) {
  for (const IndexCap& c : topic.caps)
    if (c.key == key) return true;
  return false;
}

void topic_capabilities(App& app, const UiContext& ui, const IndexModel& m, const IndexTopic& topic,
                        const std::optional<CapRef>& reveal, const CapabilityState* open, BlockClicks& clicks) {
  push_font(ui, FAMILY_PROPORTIONAL, LIST_SIZE);
  for (const IndexCap& cap : topic.caps) {
    // The key is compared together with its model, as the open capability may belong to another
    // one.
    const bool selected = open != nullptr && open->model_record.id == m.id && open->key == cap.key;
    ImGui::PushID(cap.key.c_str());
    if (selectable_wrapped("##capability", cap.title, selected)) clicks.open = cap.key;
    if (selected && reveal) {
      ImGui::SetScrollHereY(0.5f);
      app.request_redraw();  // the scroll happens in the next frame
    }
    ImGui::PopID();
  }
  pop_font();
}

void model_block(App& app, const UiContext& ui, const Palette& pal, BlockClicks& clicks) {
  // The reveal request is consumed here, so it opens a topic and scrolls once, and the user can
  // close the topic or scroll away afterwards. The reset is needed because a moved-from optional
  // still counts as holding a value.
  const std::optional<CapRef> reveal = std::move(app.current);
  app.current.reset();
  const std::string_view id = builtin_model_record().id;
  const IndexModel* m = nullptr;
  for (const IndexModel& row : model_index())
    if (row.id == id) m = &row;
  if (m == nullptr) return;
  std::size_t n = 0;
  for (const IndexTopic& t : m->topics) n += t.caps.size();
  if (link(ui, "##overview", "Overview \u00b7 " + std::to_string(n) + " capabilities", TextStyle::Small)) clicks.overview = true;

  const CapabilityState* open = app.view.cap();
  ImGui::PushID(m->id.c_str());
  for (const IndexTopic& topic : m->topics) {
    // Must come right before the tree node it applies to. In a closed topic the entry to scroll to
    // would not be drawn at all.
    if (reveal && reveal->model_id == m->id && lists(topic, reveal->key)) ImGui::SetNextItemOpen(true);
    push_font(ui, FAMILY_PROPORTIONAL, LIST_SIZE);
    ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(pal.muted));
    const bool expanded = ImGui::TreeNodeEx(topic.name.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth);
    ImGui::PopStyleColor();
    pop_font();
    // A closed node pushed nothing, so it must skip TreePop as well.
    if (!expanded) continue;
    topic_capabilities(app, ui, *m, topic, reveal, open, clicks);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

}  // namespace

void side_panel_body(App& app, UiContext& ui, const Palette& pal) {
  // Keys are read before the box: the box gives its focus up on Enter and Escape by itself.
  const bool down = key_pressed(ImGuiKey_DownArrow), up = key_pressed(ImGuiKey_UpArrow);
  const bool escape = key_pressed(ImGuiKey_Escape), enter = key_pressed(ImGuiKey_Enter);
  TextEditOptions o;
  o.hint = "Search this model  (Ctrl+K)";
  // Taken and cleared at once, so the focus is asked for in a single frame and the user can then
  // move it elsewhere.
  const bool take_focus = app.focus_search;
  app.focus_search = false;
  const TextEditState box = route_text_edit(app.route, {FocusStop::Kind::Search}, "##search", app.search_text, o, take_focus);
  if (box.changed) app.selected_hit = 0;
  const std::vector<SearchHit> hits = search_with_cache(app.search_text, SEARCH_LIMIT);
  if (box.had_focus) {
    // Adding before comparing keeps an empty list from wrapping around: with no hits 0 + 1 < 0
    // fails, and with three hits index 2 stays at 2.
    if (down && app.selected_hit + 1 < hits.size()) app.selected_hit += 1;
    if (up && app.selected_hit > 0) app.selected_hit -= 1;
    // The hits of the old text are already computed, but the test below reads the cleared text, so
    // the topics show in this same frame.
    if (escape) app.search_text.clear();
  }
  std::optional<SearchHit> open_hit;
  // Enter makes the box drop its focus, so the two signs together mean Enter was pressed in it;
  // losing the focus through a click opens nothing. The bound also covers an empty list.
  if (box.lost_focus && enter && app.selected_hit < hits.size()) open_hit = hits[app.selected_hit];

  space(6);
  BlockClicks clicks;
  ImGui::BeginChild("##side-list", ImVec2(0, 0), false);
  if (!trim_unicode_white_space(app.search_text).empty()) {
    if (hits.empty()) {
      label("Nothing matches. Try fewer or shorter words.", pal.muted);
    } else if (std::optional<std::size_t> i = hit_list(app, ui, hits, pal)) {
      open_hit = hits[*i];
    }
  } else {
    model_block(app, ui, pal, clicks);
  }
  ImGui::EndChild();

  // What was picked, once the list is drawn.
  const std::string_view id = builtin_model_record().id;
  // Acting waits until here because model_block draws with a pointer obtained from app.view, which
  // the overview branch replaces. At most one pick acts, a hit before a topic entry.
  if (open_hit) {
    open_capability(app, open_hit->model_id, open_hit->key, true);
  } else if (clicks.open) {
    open_capability(app, id, *clicks.open, true);
    app.current.reset();  // the entry is in view already
  } else if (clicks.overview) {
    app.view = View::overview(id);
    app.scroll_to_top = true;
    app.paste_notice.reset();
  }
}
