// The actions that change what the window shows. They run on the UI thread between drawing and
// start the worker threads; nothing here draws.
#include <utility>
#include <variant>

#include "app/app.h"
#include "app/theme.h"
#include "text.h"

namespace {

bool blank(std::string_view s) { return trim_unicode_white_space(s).empty(); }

// No thread will answer: the view says so instead of waiting for ever.
void computation_not_started(App& app, CapabilityState& s) {
  s.computing = false;
  app.reveal_card = AnswerCard::Refusal;
  DisplayResult r;
  r.outcome = "INTERNAL_ERROR";
  r.message = COMPUTE_NOT_STARTED_MESSAGE;
  s.result = std::move(r);
  s.result_inputs = s.requested_inputs;
  s.figure_request.reset();
  s.figure_textures.clear();
}

// Draws `figures` again in the App's theme on a worker thread; its message carries the App's
// current sequence number. When the thread cannot start, the figures keep their colours.
void start_rerender(App& app, CapabilityState& s, std::vector<RenderedFigure> figures) {
  RerenderJob job{app.sender, std::move(figures), app.request_redraw, app.seq, app.dark, s.work_stop.current()};
  app.start_thread([job = std::move(job)]() mutable { rerender_figures_thread(std::move(job)); });
}

}  // namespace

void open_capability(App& app, std::string_view model_id, std::string_view key_text, bool compute) {
  const ModelRecord& record = builtin_model_record();
  if (model_id != record.id) return;
  const std::string key(key_text);  // the text may live in the view this replaces
  std::optional<CapForm> form = build_input_rows(key);
  if (!form) return;
  const ModelDocument& doc = model_document(0);
  auto s = std::make_unique<CapabilityState>();
  s->key = key;
  s->title = capability_title(doc, key);
  s->topic = capability_topic(model_index(), record.id, key);
  s->form = std::move(*form);
  s->model_record = record;
  s->document = doc.caps.find(key);
  s->figures_dark = app.dark;
  app.view = View::capability(std::move(s));
  // The keyboard route leaves the form of the view it replaces.
  const auto on_form = [](const std::optional<FocusStop>& stop) {
    return stop && stop->kind != FocusStop::Kind::Ask && stop->kind != FocusStop::Kind::Search;
  };
  if (on_form(app.route.at)) app.route.at.reset();
  if (on_form(app.route.request)) app.route.request.reset();
  app.paste_notice.reset();
  app.answer_watch.reset();  // the worked example is shown from the view's top
  app.current = CapRef{record.id, key};
  app.reading_applied_to.reset();
  app.scroll_to_top = true;
  if (compute) start_compute(app);
}

void switch_capability(App& app, std::string_view model_id, std::string_view key_text) {
  const std::string key(key_text);
  if (!app.reading) {
    open_capability(app, model_id, key, true);
    return;
  }
  const AskReading r = *app.reading;
  const bool own = r.hit.model_id == model_id && r.hit.key == key;
  open_capability(app, model_id, key, false);
  app.reading_applied_to = CapRef{model_id, key};
  CapabilityState* s = app.view.cap();
  if (s == nullptr) return;
  CapForm& f = s->form;
  const auto has_row = [&](std::string_view symbol) {
    for (const InputRow& row : f.rows)
      if (row.symbol == symbol) return true;
    return false;
  };
  if (f.solve_for && r.target && has_row(*r.target)) f.target = r.target;
  const auto is_target = [&](const InputRow& row) { return f.target && row.symbol == *f.target; };
  const auto read_input = [&](const InputRow& row) -> const ReadInput* {
    for (const ReadInput& in : r.inputs)
      if (in.name == row.symbol) return &in;
    return nullptr;
  };
  std::size_t matched = 0;
  for (const InputRow& row : f.rows)
    if (!is_target(row) && read_input(row) != nullptr) ++matched;
  if (matched == 0 && !own) {
    start_compute(app);
    return;
  }
  const InputRow* missing = nullptr;
  for (InputRow& row : f.rows) {
    if (is_target(row)) continue;
    if (const ReadInput* in = read_input(row)) {
      row.value = in->value;
      if (!row.si_unit.empty() && row.si_unit != "1") row.unit = in->unit;
    } else {
      row.value.clear();
    }
    if (missing == nullptr && row.required && blank(row.value)) missing = &row;
  }
  if (own) {
    if (r.has_answer) {
      start_compute(app);
    } else if (!r.needs.empty()) {
      app.focus_input = r.needs.front();
    } else {
      app.focus_input = missing != nullptr ? std::optional<std::string>(missing->symbol) : std::nullopt;
    }
  } else if (missing == nullptr) {
    start_compute(app);
  } else {
    app.focus_input = missing->symbol;
  }
}

void start_compute(App& app) {
  CapabilityState* s = app.view.cap();
  if (s == nullptr) return;
  app.seq += 1;
  app.paste_notice.reset();
  app.answer_watch.reset();
  s->computing = true;
  s->request_seq = app.seq;
  s->requested_inputs = compute_request_text(s->form);
  ComputeJob job{app.sender, s->form, s->model_record, app.request_redraw, app.seq, app.dark, s->work_stop.renew()};
  if (!app.start_thread([job = std::move(job)]() mutable { compute_thread_main(std::move(job)); }))
    computation_not_started(app, *s);
}

void compute_for_user(App& app) {
  start_compute(app);
  const CapabilityState* s = app.view.cap();
  if (s != nullptr && s->computing) app.answer_watch = AnswerWatch{app.seq, std::nullopt};
}

void ask_question(App& app) {
  const std::string_view q = trim_unicode_white_space(app.ask_text);
  if (q.empty()) return;
  app.paste_notice.reset();
  AskDisplay d = ask_in_words(q);
  if (auto* none = std::get_if<AskNoReading>(&d)) {
    app.reading.reset();
    app.no_reading = std::move(*none);
    app.reveal_card = AnswerCard::NoReading;
    return;
  }
  app.no_reading.reset();
  app.reading = std::move(std::get<AskReading>(d));
  const std::string_view model_id = app.reading->hit.model_id;
  const std::string key = app.reading->hit.key;
  switch_capability(app, model_id, key);
}

void perform_start_request(App& app, const StartOptions& options) {
  if (options.ask) {
    app.ask_text = *options.ask;
    ask_question(app);
    return;
  }
  if (!options.open) return;
  const std::string_view open = *options.open;
  const std::size_t slash = open.find('/');
  const std::string_view model = open.substr(0, slash);
  const std::string_view key = slash == std::string_view::npos ? std::string_view() : open.substr(slash + 1);
  const std::string_view id = builtin_model_record().id;
  if (model != id) return;
  if (key.empty()) {
    app.view = View::overview(id);
  } else {
    open_capability(app, id, key, true);
  }
}

void switch_theme(App& app, UiContext& ui) {
  app.dark = !app.dark;
  apply_theme(ui, app.dark);
  CapabilityState* s = app.view.cap();
  if (s == nullptr || s->figure_textures.empty() || s->figures_dark == app.dark) return;
  // While a computation runs its figures come in the theme it started with; they are drawn again
  // when they arrive (drain_results), so the figures shown now are not re-rendered onto it.
  if (s->computing) return;
  start_rerender(app, *s, figures_of(s->figure_textures));
}

void drain_results(App& app, const UiContext& ui) {
  // The view and the sequence number at the start of the frame decide for every message.
  CapabilityState* s = app.view.cap();
  const std::uint64_t seq = app.seq;
  while (std::optional<WorkerMessage> m = app.receiver.try_recv()) {
    // Only the newest computation of the view that asked for it counts.
    if (s == nullptr || s->request_seq != seq) continue;
    if (auto* c = std::get_if<Computed>(&*m)) {
      if (c->seq != seq) continue;
      s->computing = false;
      s->figure_request = c->result.request_text;
      s->result = std::move(c->result);
      s->result_inputs = s->requested_inputs;
      if (!s->result->solved) app.reveal_card = AnswerCard::Refusal;
      if (!c->figures.empty() && c->dark != app.dark) start_rerender(app, *s, c->figures);
      s->figure_textures = figure_textures_from(ui, std::move(c->figures));
      s->figures_dark = c->dark;
    } else if (auto* r = std::get_if<Rerendered>(&*m)) {
      // A re-render for the theme no longer in use is as stale as one for an older result.
      if (r->seq != seq || r->dark != app.dark) continue;
      s->figure_textures = figure_textures_from(ui, std::move(r->figures));
      s->figures_dark = r->dark;
    }
  }
}
