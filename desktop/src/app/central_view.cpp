// The central view: a centred column holding the card of a question no capability reads, then the
// home view, the model overview or the capability view. What the user asks for while the cards
// are drawn is carried out once they all are.
#include <optional>
#include <utility>

#include "app/fonts.h"
#include "app/ui.h"
#include "app/views.h"
#include "py/repr.h"  // text_for_message
#include "text.h"

namespace {

std::string link_text(const SearchHit& hit) { return hit.name + " (" + hit.model_display + ")"; }

// Links in a wrapping row after a lead text; the index of the one clicked, if any.
std::optional<std::size_t> link_row(const UiContext& ui, const char* lead, const Palette& pal,
                                    const std::vector<const SearchHit*>& hits,
                                    std::string (*text_of)(const SearchHit&, std::string_view), std::string_view open_model) {
  std::optional<std::size_t> clicked;
  WrapRow row;
  row.next(ImGui::CalcTextSize(lead).x);
  label(lead, pal.muted);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const std::string text = text_of(*hits[i], open_model);
    // The first link starts beside the lead text when its first word fits there (a link wraps
    // itself), so that the lead never stands alone on its line.
    const std::string_view first_word = i == 0 ? std::string_view(text).substr(0, text.find(' ')) : std::string_view(text);
    row.next(ImGui::CalcTextSize(first_word.data(), first_word.data() + first_word.size()).x);
    ImGui::PushID(static_cast<int>(i));
    if (link(ui, "##link", text)) clicked = i;
    ImGui::PopID();
  }
  return clicked;
}

ImRect paste_notice_card(const UiContext& ui, const std::string& notice, const Palette& pal) {
  return card(pal, [&] {
    label_in(ui, "bold", style_font(ui, TextStyle::Body).size, "Not pasted");
    label(notice, pal.bad);
  });
}

ImRect no_reading_card(const UiContext& ui, const App& app, const Palette& pal, std::optional<SearchHit>& marked) {
  const AskNoReading& nr = *app.no_reading;
  return card(pal, [&] {
    label_in(ui, "bold", style_font(ui, TextStyle::Body).size, "Not read");
    label_italic(ui, pal.muted, question_echo(app.ask_text));
    label(nr.message, pal.bad);
    if (nr.suggestions.empty()) return;
    std::vector<const SearchHit*> hits;
    for (const SearchHit& h : nr.suggestions) hits.push_back(&h);
    const auto text = [](const SearchHit& h, std::string_view) { return link_text(h); };
    if (auto i = link_row(ui, "Closest capabilities:", pal, hits, text, {})) marked = nr.suggestions[*i];
  });
}

// Returns where it drew the line that says what the reading lacks (screen y): its message, or the
// question where it shows none.
float reading_card(const UiContext& ui, const App& app, const CapabilityState& s, const Palette& pal,
                   std::optional<SearchHit>& marked) {
  const AskReading& r = *app.reading;
  const std::string_view open_model = s.model_record.id;
  const bool readers_choice = r.hit.model_id == open_model && r.hit.key == s.key;
  float says_top = 0;
  const auto says = [&] { says_top = ImGui::GetItemRectMin().y; };
  card(pal, [&] {
    const float body = style_font(ui, TextStyle::Body).size;
    {
      // The label joined to the title's first word by a no-break space: never alone on its line.
      std::vector<TextRun> runs = {{"Read as:\u00a0", "bold", body, pal.text}, {s.title, "bold", body, pal.accent}};
      if (!readers_choice) runs.push_back({" (your choice)", "bold", body, pal.muted});
      rich_text(ui, runs, ImGui::GetContentRegionAvail().x);
    }
    label_italic(ui, pal.muted, question_echo(app.ask_text));
    says();
    if (readers_choice && !r.has_answer && !r.message.empty()) {
      label(r.message, pal.bad);
      says();
    }
    if (readers_choice && !r.inputs.empty()) {
      std::string read;
      for (const ReadInput& in : r.inputs) {
        if (!read.empty()) read += ", ";
        read += in.name + " = " + text_for_message(in.value, false) + (in.unit.empty() ? "" : " " + in.unit);
      }
      label_styled(ui, TextStyle::Small, pal.muted, "Read from the question: " + read + ".");
    }
    std::vector<const SearchHit*> others;
    const auto other = [&](const SearchHit& h) {
      if (!(h.model_id == open_model && h.key == s.key)) others.push_back(&h);
    };
    other(r.hit);
    for (const SearchHit& h : r.alternatives) other(h);
    if (others.empty()) return;
    const auto text = [](const SearchHit& h, std::string_view model) { return h.model_id == model ? h.name : link_text(h); };
    if (auto i = link_row(ui, "Or read as:", pal, others, text, open_model)) marked = *others[*i];
  });
  return says_top;
}

void overview_header(const UiContext& ui, const IndexModel& m, const Palette& pal) {
  std::size_t caps = 0;
  for (const IndexTopic& t : m.topics) caps += t.caps.size();
  card(pal, [&] {
    label_in(ui, "bold", 11.5f, pal.muted, m.field);
    label_in(ui, "bold", 26.0f, m.display);
    label(m.summary, pal.muted);
    label_styled(ui, TextStyle::Small, pal.accent,
                 std::to_string(caps) + " capabilities in " + std::to_string(m.topics.size()) + " topics \u00b7 version " +
                     m.version);
  });
}

void model_overview(App& app, const UiContext& ui, std::string_view model_id, const Palette& pal) {
  const IndexModel* m = nullptr;
  for (const IndexModel& row : model_index())
    if (row.id == model_id) m = &row;
  if (m == nullptr) return;
  overview_header(ui, *m, pal);
  std::optional<std::string> marked;
  const int n = overview_columns(ImGui::GetContentRegionAvail().x);
  for (std::size_t first = 0; first < m->topics.size(); first += static_cast<std::size_t>(n)) {
    columns(n, [&](int k) {
      const std::size_t t = first + static_cast<std::size_t>(k);
      if (t >= m->topics.size()) return;
      const IndexTopic& topic = m->topics[t];
      ImGui::PushID(static_cast<int>(t));
      frame(card_style(pal), [&] {
        label_in(ui, "bold", 15.0f, topic.name);
        space(2);
        for (const IndexCap& cap : topic.caps)
          if (link(ui, cap.key.c_str(), cap.title)) marked = cap.key;
      });
      ImGui::PopID();
    });
    space(6);
  }
  if (marked) open_capability(app, model_id, *marked, true);
}

// The answer of the computation the user asked for has arrived: its heading and first output row
// (`lead`) are scrolled into view when they are not in it. Once scrolled, the toolkit places what
// now lies above the view's top up to a pixel an item lower than before, so the next frames look
// again, until the lead is in view (a few frames at most).
void bring_answer_into_view(App& app, const DisplayResult& r, const ImRect& lead) {
  AnswerWatch& watch = *app.answer_watch;
  if (!r.solved || shown_in_view(lead) || watch.reveals == 3) {
    app.answer_watch.reset();
    return;
  }
  scroll_into_view(lead);
  ++watch.reveals;
  watch.scroll.reset();  // moved by this, not by the user
  if (app.request_redraw) app.request_redraw();
}

void capability_view(App& app, UiContext& ui, const Palette& pal, AnswerCard reveal) {
  CapabilityState& s = *app.view.cap();
  const std::optional<std::string> focus_input = std::move(app.focus_input);
  app.focus_input.reset();
  std::optional<SearchHit> marked;
  const CapRef open{s.model_record.id, s.key};
  app.route.reading_card_says.reset();
  if (app.reading && app.reading_applied_to == open) {
    const AskReading& r = *app.reading;
    bool offered = r.hit.model_id == open.model_id && r.hit.key == open.key;
    for (const SearchHit& h : r.alternatives) offered = offered || (h.model_id == open.model_id && h.key == open.key);
    if (offered) app.route.reading_card_says = reading_card(ui, app, s, pal, marked);
  }
  card(pal, [&] { header_card(ui, s.model_record.id, s.document, s.title, s.topic, pal); });
  FormPresses presses;
  card(pal, [&] { inputs_form(ui, s, pal, focus_input, app.route, presses); });
  // The field the reading leaves the keyboard in is shown with what the card says of it.
  const std::optional<FocusStop>& asked = app.route.reveal;
  if (focus_input && app.route.reading_card_says && asked && asked->kind == FocusStop::Kind::Value &&
      asked->row < s.form.rows.size() && s.form.rows[asked->row].symbol == *focus_input) {
    app.route.from_reading = true;
    app.route.hold_view_at = ImGui::GetScrollY();
  }
  const bool stale = result_is_stale(s);
  // The computation the user asked for has ended.
  const bool answered = app.answer_watch && app.answer_watch->seq == s.request_seq && !s.computing;
  if (answered && !s.result) app.answer_watch.reset();
  if (s.result) {
    ImRect lead;
    const ImRect r = card(pal, [&] { lead = result_card(ui, *s.result, pal, stale, &app.route); });
    if (reveal == AnswerCard::Refusal && !s.result->solved) scroll_into_view(r);
    if (answered) bring_answer_into_view(app, *s.result, lead);
    if (s.result->solved && s.result->explanation)
      card(pal, [&] { explanation_card(ui, *s.result->explanation, stale); });
  }
  figures_section(ui, s, pal, stale);

  // The frame's actions, once everything is drawn.
  if (presses.reset) {
    for (InputRow& row : s.form.rows) row.value = row.example_value, row.unit = row.example_unit;
    s.form.target = s.form.default_target;
  }
  if (presses.compute || presses.reset) compute_for_user(app);
  if (marked) switch_capability(app, marked->model_id, marked->key);
}

}  // namespace

void central_view(App& app, UiContext& ui, const Palette& pal) {
  const ColumnLayout col = column_layout(ImGui::GetContentRegionAvail().x);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + col.pad);
  AreaScope area(ImGui::GetCursorScreenPos().x + col.width);
  // A card asked for before the central view is drawn is scrolled to as it is drawn now; one asked
  // for while it is drawn (a paste into a field of the form) is drawn, and scrolled to, in the next
  // frame.
  const AnswerCard reveal = std::exchange(app.reveal_card, AnswerCard::None);

  if (app.paste_notice) {
    const ImRect r = paste_notice_card(ui, *app.paste_notice, pal);
    if (reveal == AnswerCard::PasteNotice) scroll_into_view(r);
  }
  std::optional<SearchHit> suggestion;
  if (app.no_reading) {
    const ImRect r = no_reading_card(ui, app, pal, suggestion);
    if (reveal == AnswerCard::NoReading) scroll_into_view(r);
  }
  if (suggestion) {
    app.no_reading.reset();
    open_capability(app, suggestion->model_id, suggestion->key, true);
  }

  switch (app.view.kind) {
    case ViewKind::Home: model_overview(app, ui, builtin_model_record().id, pal); break;
    case ViewKind::ModelOverview: model_overview(app, ui, app.view.model_id, pal); break;
    case ViewKind::Capability: capability_view(app, ui, pal, reveal); break;
  }
  space(24);
}
