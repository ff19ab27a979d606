// The application's state and actions: start requests, opening and computing capabilities, which
// worker messages a frame applies, questions carried into a capability, the theme switch, and
// the keyboard shortcuts of a frame.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/app.h"
#include "app/shell.h"
#include "app/theme.h"
#include "app/views.h"
#include "data/model_data.h"
#include "data/notices.h"
#include "thread.h"
#include "ui_fixture.h"

namespace {

constexpr std::string_view MODEL = "energy_systems";
constexpr std::string_view POWER = "energy_three_phase_power";

// An App whose worker threads are held back: their bodies are kept and run (or not) by the test.
struct TestApp {
  std::unique_ptr<App> app = std::make_unique<App>(true);
  std::vector<std::function<void()>> bodies;
  bool threads_start = true;

  TestApp() {
    app->start_thread = [this](std::function<void()> body) {
      if (!threads_start) return false;
      bodies.push_back(std::move(body));
      return true;
    };
    app->request_redraw = [] {};
  }
  App& operator*() { return *app; }
  App* operator->() { return app.get(); }
  CapabilityState& cap() { return *app->view.cap(); }
  void run_threads() {
    std::vector<std::function<void()>> now = std::move(bodies);
    bodies.clear();
    for (auto& b : now) b();
  }
};

DisplayResult solved(std::string request = "{}") {
  DisplayResult r;
  r.outcome = "SOLVED";
  r.solved = true;
  r.request_text = std::move(request);
  return r;
}

std::vector<RenderedFigure> figures(std::string_view slug) { return {RenderedFigure{std::string(slug), "t", "c", "<svg/>", nullptr}}; }

void send(App& app, WorkerMessage m) { ASSERT_TRUE(app.sender.send(std::move(m))); }

TEST(AppStart, StartRequests) {
  struct Case {
    std::optional<std::string> open, ask;
    ViewKind view;
    std::uint64_t seq;
  };
  const Case cases[] = {
      {"energy_systems", {}, ViewKind::ModelOverview, 0},
      {"energy_systems/", {}, ViewKind::ModelOverview, 0},
      {"energy_systems/energy_three_phase_power", {}, ViewKind::Capability, 1},
      {"energy_systems/energy_three_phase_powe", {}, ViewKind::Home, 0},
      {"other/energy_three_phase_power", {}, ViewKind::Home, 0},
      {"Energy_systems/energy_three_phase_power", {}, ViewKind::Home, 0},
      {"--theme", {}, ViewKind::Home, 0},
      {{}, {}, ViewKind::Home, 0},
      // A question wins over the open request; a blank one is only put into the box.
      {"energy_systems/energy_three_phase_power", "  ", ViewKind::Home, 0},
      {"energy_systems/energy_three_phase_power", "Wibble wobble?", ViewKind::Home, 0},
      // A question read as a capability that it does not complete opens it without computing.
      {"energy_systems/energy_transformer_tests", "What is the real power of a three-phase load at 400 V?",
       ViewKind::Capability, 0},
  };
  for (const Case& c : cases) {
    TestApp t;
    perform_start_request(*t, StartOptions{c.open, std::nullopt, c.ask});
    const std::string what = c.open.value_or("-") + " | " + c.ask.value_or("-");
    EXPECT_EQ(t->view.kind, c.view) << what;
    EXPECT_EQ(t->seq, c.seq) << what;
    EXPECT_EQ(t.bodies.size(), c.seq) << what;
    EXPECT_EQ(t->ask_text, c.ask.value_or("")) << what;
    if (c.view == ViewKind::ModelOverview) { EXPECT_EQ(t->view.model_id, MODEL) << what; }
    if (c.view == ViewKind::Capability) { EXPECT_EQ(t.cap().key, POWER) << what; }
  }
}

TEST(AppStart, QuestionsWithoutAReading) {
  TestApp t;
  t->ask_text = "  \t ";
  ask_question(*t);  // a blank question changes nothing
  EXPECT_FALSE(t->no_reading);
  t->ask_text = " Wibble wobble flimflam? ";  // no word of any capability
  ask_question(*t);
  ASSERT_TRUE(t->no_reading);
  EXPECT_EQ(t->no_reading->message, NO_READING_MESSAGE);
  EXPECT_FALSE(t->reading);
  EXPECT_EQ(t->view.kind, ViewKind::Home);
  t->ask_text = "";
  ask_question(*t);  // the previous card stays
  EXPECT_TRUE(t->no_reading);
}

TEST(AppActions, OpenCapability) {
  TestApp t;
  t->reading_applied_to = CapRef{MODEL, std::string(POWER)};
  open_capability(*t, MODEL, POWER, false);
  ASSERT_EQ(t->view.kind, ViewKind::Capability);
  CapabilityState& s = t.cap();
  EXPECT_EQ(s.title, "Balanced three-phase power from line quantities");
  EXPECT_EQ(s.topic, "Three-phase power");
  ASSERT_NE(s.document, nullptr);
  EXPECT_EQ(s.form.rows.size(), 5u);
  EXPECT_TRUE(s.figures_dark);
  EXPECT_FALSE(s.computing);
  EXPECT_FALSE(s.result);
  EXPECT_EQ(t->current, (CapRef{MODEL, std::string(POWER)}));
  EXPECT_FALSE(t->reading_applied_to);
  EXPECT_TRUE(t->scroll_to_top);
  EXPECT_EQ(t->seq, 0u);
  EXPECT_TRUE(t.bodies.empty());

  // Another model or an unknown key leaves the open capability in place.
  for (std::string_view key : {std::string_view("energy_three_phase"), std::string_view("")}) {
    open_capability(*t, MODEL, key, true);
    EXPECT_EQ(t.cap().key, POWER) << key;
  }
  open_capability(*t, "energy", POWER, true);
  EXPECT_EQ(t.cap().key, POWER);
  EXPECT_EQ(t->seq, 0u);
  // Computing outside the capability view does nothing.
  t->view = View::home();
  start_compute(*t);
  EXPECT_EQ(t->seq, 0u);
  EXPECT_TRUE(t.bodies.empty());
}

TEST(AppActions, ComputeThreadThatCannotStartShowsAnError) {
  TestApp t;
  open_capability(*t, MODEL, POWER, false);
  t.cap().figure_textures = figure_textures_from(test_ui(), figures("old"));
  t.threads_start = false;
  start_compute(*t);
  CapabilityState& s = t.cap();
  EXPECT_EQ(t->seq, 1u);
  EXPECT_FALSE(s.computing);
  ASSERT_TRUE(s.result);
  EXPECT_FALSE(s.result->solved);
  EXPECT_EQ(s.result->outcome, "INTERNAL_ERROR");
  EXPECT_EQ(s.result->message, COMPUTE_NOT_STARTED_MESSAGE);
  EXPECT_TRUE(s.figure_textures.empty());
}

TEST(AppActions, ComputesOnAWorkerThread) {
  // The real road: a 64 MiB detached thread computes the worked example and sends its result.
  App app(false);
  app.request_redraw = [] {};
  open_capability(app, MODEL, POWER, true);
  ASSERT_TRUE(app.view.cap()->computing);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app.view.cap()->computing && std::chrono::steady_clock::now() < until) {
    drain_results(app, test_ui());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const CapabilityState& s = *app.view.cap();
  ASSERT_TRUE(s.result);
  EXPECT_TRUE(s.result->solved) << s.result->message;
  ASSERT_FALSE(s.result->rows.empty());
  EXPECT_EQ(s.result->rows[0].symbol, "P");
  EXPECT_EQ(s.result->rows[0].unit, "W");
  ASSERT_TRUE(s.figure_request);
  EXPECT_EQ(*s.figure_request, s.result->request_text);
  EXPECT_NE(s.figure_request->find("\"key\":\"energy_three_phase_power\""), std::string::npos);
}

TEST(AppFrame, WhichMessagesApply) {
  // Each case: what happens before the message arrives, the message, and whether it lands.
  struct Case {
    const char* what;
    std::function<void(TestApp&)> before;
    std::function<WorkerMessage(const TestApp&)> message;
    bool applied;
  };
  const auto computed = [](std::uint64_t seq) {
    return [seq](const TestApp&) { return WorkerMessage{Computed{solved(), {}, seq, true}}; };
  };
  const auto rerendered = [](std::uint64_t seq, bool dark) {
    return [seq, dark](const TestApp&) { return WorkerMessage{Rerendered{figures("new"), seq, dark}}; };
  };
  const auto compute_once = [](TestApp& t) { start_compute(*t); };
  const auto compute_twice = [](TestApp& t) { start_compute(*t), start_compute(*t); };
  const Case cases[] = {
      {"the newest computation", compute_once, computed(1), true},
      {"a superseded computation", compute_twice, computed(1), false},
      {"the second of two", compute_twice, computed(2), true},
      {"after going home", [](TestApp& t) { start_compute(*t), t->view = View::home(); }, computed(1), false},
      {"after the overview", [](TestApp& t) { start_compute(*t), t->view = View::overview(MODEL); }, computed(1), false},
      // Opening another capability (without computing it) leaves seq alone: the result of the
      // first must not land in the second's view.
      {"after opening another capability",
       [](TestApp& t) { start_compute(*t), open_capability(*t, MODEL, "energy_synchronous_speed", false); },
       computed(1), false},
      {"after reopening the same capability",
       [](TestApp& t) { start_compute(*t), open_capability(*t, MODEL, POWER, false); }, computed(1), false},
      {"a re-render of the shown result", compute_once, rerendered(1, true), true},
      {"a re-render after a new computation started", compute_twice, rerendered(1, true), false},
      {"a re-render for the theme no longer in use", compute_once, rerendered(1, false), false},
      {"a re-render in another capability's view",
       [](TestApp& t) { start_compute(*t), open_capability(*t, MODEL, "energy_synchronous_speed", false); },
       rerendered(1, true), false},
  };
  for (const Case& c : cases) {
    TestApp t;
    open_capability(*t, MODEL, POWER, false);
    c.before(t);
    const bool was_computing = t->view.cap() != nullptr && t->view.cap()->computing;
    send(*t, c.message(t));
    drain_results(*t, test_ui());
    const CapabilityState* s = t->view.cap();
    const bool landed = s != nullptr && (s->result.has_value() || !s->figure_textures.empty());
    EXPECT_EQ(landed, c.applied) << c.what;
    if (s != nullptr && !c.applied) { EXPECT_EQ(s->computing, was_computing && s->request_seq == t->seq) << c.what; }
  }
}

TEST(AppFrame, AppliedMessagesReplaceWhatTheyCarry) {
  TestApp t;
  open_capability(*t, MODEL, POWER, false);
  start_compute(*t);
  send(*t, Computed{solved("{\"key\":1}"), figures("a"), 1, true});
  send(*t, Rerendered{figures("b"), 1, true});
  drain_results(*t, test_ui());  // both, in arrival order
  const CapabilityState& s = t.cap();
  EXPECT_FALSE(s.computing);
  ASSERT_TRUE(s.figure_request);
  EXPECT_EQ(*s.figure_request, "{\"key\":1}");
  ASSERT_EQ(s.figure_textures.size(), 1u);
  EXPECT_EQ(s.figure_textures[0].figure.slug, "b");  // a re-render replaces only the figures
  EXPECT_TRUE(s.result && s.result->solved);
  EXPECT_TRUE(s.figures_dark);
}

TEST(AppTheme, SwitchRerendersOnlyFiguresOfTheShownResult) {
  UiContext& ui = test_ui();
  TestApp t;
  apply_theme(ui, true);
  switch_theme(*t, ui);  // no capability view: no thread
  EXPECT_FALSE(t->dark);
  EXPECT_FALSE(ui.theme.dark);
  switch_theme(*t, ui);
  EXPECT_TRUE(t.bodies.empty());

  open_capability(*t, MODEL, POWER, false);
  start_compute(*t);
  t.bodies.clear();
  send(*t, Computed{solved(), figures("a"), 1, true});
  drain_results(*t, test_ui());
  switch_theme(*t, ui);  // figures drawn dark, theme now light: one re-render
  EXPECT_EQ(t.bodies.size(), 1u);
  switch_theme(*t, ui);  // back to the figures' own theme: none
  EXPECT_EQ(t.bodies.size(), 1u);

  // While a computation runs, the shown (older) figures are not re-rendered onto it; its own
  // figures, which come in the theme it started with, are drawn again when they arrive.
  t.bodies.clear();
  start_compute(*t);
  t.bodies.clear();
  switch_theme(*t, ui);
  EXPECT_TRUE(t.bodies.empty());
  send(*t, Computed{solved(), figures("c"), 2, true});
  drain_results(*t, test_ui());
  EXPECT_EQ(t.bodies.size(), 1u);
  EXPECT_EQ(t.cap().figure_textures[0].figure.slug, "c");
  // A result without figures needs no re-render.
  t.bodies.clear();
  start_compute(*t);
  t.bodies.clear();
  send(*t, Computed{solved(), {}, 3, true});
  drain_results(*t, test_ui());
  EXPECT_TRUE(t.bodies.empty());
  apply_theme(ui, true);
}

// A reading of a question as if the reader had made it.
AskReading reading_of(std::string_view key, std::vector<ReadInput> inputs, bool has_answer,
                      std::vector<std::string> needs = {}) {
  AskReading r;
  r.hit.key = std::string(key);
  r.hit.model_id = MODEL;
  r.inputs = std::move(inputs);
  r.has_answer = has_answer;
  r.needs = std::move(needs);
  return r;
}

TEST(AppActions, SwitchCapabilityCarriesTheReading) {
  struct Case {
    const char* what;
    AskReading reading;
    std::string_view open;
    bool computes;
    std::optional<std::string> focus;
    std::vector<std::pair<std::string, std::string>> values;  // VL, IL, pf, connection, pf_type (value|unit)
  };
  const std::vector<ReadInput> two = {{"VL", "11", "kV"}, {"pf", "0.9", "1"}};
  const Case cases[] = {
      {"own reading with an answer", reading_of(POWER, two, true), POWER, true, std::nullopt,
       {{"11", "kV"}, {"", "A"}, {"0.9", ""}, {"", ""}, {"", ""}}},
      {"own reading without an answer: focus on what the reader needs", reading_of(POWER, two, false, {"IL"}), POWER,
       false, "IL", {{"11", "kV"}, {"", "A"}, {"0.9", ""}, {"", ""}, {"", ""}}},
      {"own reading without an answer: focus on the first required blank", reading_of(POWER, two, false), POWER, false,
       "IL", {{"11", "kV"}, {"", "A"}, {"0.9", ""}, {"", ""}, {"", ""}}},
      {"own reading of nothing", reading_of(POWER, {}, false), POWER, false, "VL",
       {{"", "V"}, {"", "A"}, {"", ""}, {"", ""}, {"", ""}}},
      {"another capability sharing no input: its worked example",
       reading_of("energy_synchronous_speed", {{"f", "50", "Hz"}}, true), POWER,
       true, std::nullopt, {{"400", "V"}, {"50", "A"}, {"0.8", ""}, {"star", ""}, {"", ""}}},
      {"another capability sharing inputs, required ones blank", reading_of("energy_synchronous_speed", two, true), POWER,
       false, "IL", {}},
      {"another capability with every required input read",
       reading_of("energy_synchronous_speed",
                  {{"VL", "11", ""}, {"IL", "5", "kA"}, {"pf", "0.9", ""}, {"connection", "delta", "x"}}, false),
       POWER, true, std::nullopt, {{"11", ""}, {"5", "kA"}, {"0.9", ""}, {"delta", ""}, {"", ""}}},
  };
  for (const Case& c : cases) {
    TestApp t;
    t->reading = c.reading;
    switch_capability(*t, MODEL, c.open);
    ASSERT_EQ(t->view.kind, ViewKind::Capability) << c.what;
    EXPECT_EQ(t->reading_applied_to, (CapRef{MODEL, std::string(c.open)})) << c.what;
    EXPECT_EQ(t->seq, c.computes ? 1u : 0u) << c.what;
    EXPECT_EQ(t->focus_input, c.focus) << c.what;
    const std::vector<InputRow>& rows = t.cap().form.rows;
    for (std::size_t i = 0; i < c.values.size() && i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].value, c.values[i].first) << c.what << " " << rows[i].symbol;
      EXPECT_EQ(rows[i].unit, c.values[i].second) << c.what << " " << rows[i].symbol;
    }
  }
}

TEST(AppActions, SwitchWithoutAReadingOpensAndComputes) {
  TestApp t;
  switch_capability(*t, MODEL, POWER);
  EXPECT_EQ(t->seq, 1u);
  EXPECT_FALSE(t->reading_applied_to);
  // An unknown capability still records the switch.
  t->reading = reading_of("energy_x", {}, true);
  switch_capability(*t, MODEL, "energy_x");
  EXPECT_EQ(t->reading_applied_to, (CapRef{MODEL, "energy_x"}));
  EXPECT_EQ(t.cap().key, POWER);
}

// The keys the views read, mapped as the SDL backend maps them.
void map_keys() {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
}

// A frame of the test context with these keys pressed (as the SDL backend reports them).
void frame_with_keys(App& app, UiContext& ui, std::initializer_list<int> keys, bool ctrl, ImVec2 display = {1320, 860}) {
  ImGuiIO& io = ImGui::GetIO();
  map_keys();
  for (int k : keys) io.KeysDown[k] = true;
  io.KeyCtrl = ctrl;
  begin_test_frame(display.x, display.y);
  app.update(ui);
  ImGui::Render();
  for (int k : keys) io.KeysDown[k] = false;
  io.KeyCtrl = false;
  begin_test_frame(display.x, display.y);  // the keys go up
  app.update(ui);
  ImGui::Render();
}

TEST(AppFrame, KeyboardShortcuts) {
  UiContext& ui = test_ui();
  TestApp t;
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
  EXPECT_EQ(t->seq, 0u);  // Enter on the home view
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, true);
  EXPECT_EQ(t->seq, 0u);
  open_capability(*t, MODEL, POWER, false);
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
  EXPECT_EQ(t->seq, 1u);
  frame_with_keys(*t, ui, {SDL_SCANCODE_KP_ENTER}, false);
  EXPECT_EQ(t->seq, 2u);
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, true);
  EXPECT_EQ(t->seq, 3u);
  // Ctrl+K puts the keyboard into the search box; a plain Enter there does not compute, while
  // Ctrl+Enter does (once).
  frame_with_keys(*t, ui, {SDL_SCANCODE_K}, true);
  EXPECT_FALSE(t->focus_search);
  frame_with_keys(*t, ui, {}, false);
  ASSERT_NE(GImGui->ActiveId, 0u);
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, true);
  EXPECT_EQ(t->seq, 4u);
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
  EXPECT_EQ(t->seq, 4u);
}

// The reading card stands over the capability the question opened for as long as it is open: the
// computations the user asks for there (Enter, Ctrl+Enter) keep it, as the one the question
// started does; opening a capability by other means takes it away, the capability the question
// read included, and keeps the reading for the next switch. The card of a question no capability
// reads stays until a suggestion or another question.
TEST(AppFrame, TheReadingCardStaysWithItsCapability) {
  UiContext ui;  // its own: no text field of an earlier test holds the keyboard
  install_fonts(ui, FontStage::FirstView);
  ui.make_current();
  TestApp t;
  const CapRef power{MODEL, std::string(POWER)};
  t->reading = reading_of(POWER, {{"VL", "11", "kV"}}, true);
  switch_capability(*t, MODEL, POWER);  // computed as the question asks
  EXPECT_EQ(t->seq, 1u);
  EXPECT_EQ(t->reading_applied_to, power);
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, true);
  EXPECT_EQ(t->seq, 3u);
  EXPECT_EQ(t->reading_applied_to, power);
  open_capability(*t, MODEL, "energy_synchronous_speed", false);
  EXPECT_FALSE(t->reading_applied_to);
  EXPECT_TRUE(t->reading);  // kept for another switch
  switch_capability(*t, MODEL, POWER);
  EXPECT_EQ(t->reading_applied_to, power);
  open_capability(*t, MODEL, POWER, true);  // as a pick in the side panel opens it
  EXPECT_FALSE(t->reading_applied_to);

  t->no_reading = AskNoReading{NO_READING_MESSAGE, {}};
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
  t->view = View::home();
  EXPECT_TRUE(t->no_reading);
  test_ui();  // the shared context is current again
}

// A press or release of a key, with these modifiers, as the shell feeds it to the toolkit.
void feed_key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  feed_toolkit_event(e);
}

// Ctrl+K right after Escape, with the keys as the shell hands them over: while the frames after
// Escape are drawn, the whole of Ctrl+K (the release of Ctrl too) can queue up, so SDL's current
// modifier state already says Ctrl is up when the presses are read; the events' own modifiers hold.
TEST(AppFrame, CtrlKRightAfterEscapeFocusesTheSearchBox) {
  UiContext& ui = test_ui();
  const ImGuiIO& io = ImGui::GetIO();
  map_keys();
  const auto box_has_focus = [] { return GImGui->ActiveId != 0 && GImGui->ActiveId == GImGui->InputTextState.ID; };
  SDL_SetModState(KMOD_NONE);  // Ctrl is up by the time the presses are read
  for (const bool same_frame : {false, true}) {
    TestApp t;
    const auto frame = [&] {
      begin_test_frame(1320, 860);
      t->update(ui);
      ImGui::Render();
    };
    frame();  // the panels exist
    t->focus_search = true;
    frame(), frame();
    ASSERT_TRUE(box_has_focus());
    feed_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, KMOD_NONE);
    if (!same_frame) {
      frame();
      feed_key(SDL_KEYUP, SDL_SCANCODE_ESCAPE, KMOD_NONE);
      EXPECT_FALSE(box_has_focus()) << "Escape leaves the box";
      EXPECT_EQ(t->search_text, "");
    }
    feed_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    feed_key(SDL_KEYDOWN, SDL_SCANCODE_K, KMOD_LCTRL);
    frame();
    if (same_frame) feed_key(SDL_KEYUP, SDL_SCANCODE_ESCAPE, KMOD_LCTRL);
    feed_key(SDL_KEYUP, SDL_SCANCODE_K, KMOD_LCTRL);
    feed_key(SDL_KEYUP, SDL_SCANCODE_LCTRL, KMOD_NONE);
    frame(), frame();
    EXPECT_TRUE(box_has_focus()) << (same_frame ? "Escape and Ctrl+K in one frame" : "Ctrl+K after Escape");
    EXPECT_FALSE(io.KeyCtrl);
  }
}

// What is typed right after a key that moves the keyboard (Ctrl+K, Tab, Shift+Tab) goes into the
// field the keyboard moves to, though that field takes the keyboard only a frame or two later: on a
// busy machine a whole word can come in the frames between (the events as the shell feeds them).
TEST(AppFrame, TypingRightAfterTheKeyboardMovesReachesTheFieldItMovesTo) {
  UiContext ui;  // its own: no text field of an earlier test holds the keyboard
  install_fonts(ui, FontStage::FirstView);
  ui.make_current();
  map_keys();
  const auto text = [](const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", s);
    feed_toolkit_event(e);
  };
  // When the first characters come: with the key's press (keys pressed together), with its
  // release, or a frame after that.
  enum class First { WithThePress, WithTheRelease, AFrameLater };
  const std::pair<First, const char*> whens[] = {{First::WithThePress, "with the key's press"},
                                                 {First::WithTheRelease, "with the key's release"},
                                                 {First::AFrameLater, "a frame after the release"}};
  for (const auto& [first_when, what] : whens) {
    const First when = first_when;  // a lambda may use it (not so a structured binding, for clang 14)
    TestApp t;
    const auto frame = [&] {
      begin_test_frame(1320, 860);
      t->update(ui);
      ImGui::Render();
    };
    // A key (with Ctrl or Shift held where `mod` says), then "first" and "rest" typed as `when`
    // says, the rest in the frame after the first.
    const auto press_then_type = [&](SDL_Scancode code, Uint16 mod, const char* first, const char* rest) {
      const SDL_Scancode held = mod == KMOD_LCTRL ? SDL_SCANCODE_LCTRL : SDL_SCANCODE_LSHIFT;
      SDL_SetModState(static_cast<SDL_Keymod>(mod));
      if (mod != KMOD_NONE) feed_key(SDL_KEYDOWN, held, mod);
      feed_key(SDL_KEYDOWN, code, mod);
      if (when == First::WithThePress) text(first);
      frame();
      feed_key(SDL_KEYUP, code, mod);
      if (mod != KMOD_NONE) feed_key(SDL_KEYUP, held);
      SDL_SetModState(KMOD_NONE);
      if (when == First::WithTheRelease) text(first);
      frame();
      if (when == First::AFrameLater) text(first), frame();
      text(rest);
      frame(), frame(), frame();
    };
    frame();
    press_then_type(SDL_SCANCODE_K, KMOD_LCTRL, "t", "hree-phase power");
    EXPECT_EQ(t->search_text, "three-phase power") << "Ctrl+K, " << what;
    feed_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    frame();
    feed_key(SDL_KEYUP, SDL_SCANCODE_RETURN);
    frame(), frame();
    ASSERT_EQ(t->view.kind, ViewKind::Capability) << what;
    press_then_type(SDL_SCANCODE_TAB, KMOD_NONE, "2", "30");
    EXPECT_EQ(t.cap().form.rows[0].value, "230") << "Tab, " << what;
    press_then_type(SDL_SCANCODE_TAB, KMOD_LSHIFT, "w", "ind");
    EXPECT_EQ(t->search_text, "wind") << "Shift+Tab, " << what;
    EXPECT_EQ(t.cap().form.rows[0].value, "230") << what;
  }
  test_ui();  // the shared context is current again
}

// The event loop's batches, one a frame: every press and every release of a key or button reaches
// a frame of its own, however quickly they follow one another (a quick double Tab is two Tabs);
// other events, and presses and releases of other keys, join the batch they come in.
TEST(Shell, EveryPressAndReleaseOfAKeyReachesAFrameOfItsOwn) {
  enum Kind { Down, Up, ButtonDown, ButtonUp, Motion };
  struct Ev {
    Kind kind;
    SDL_Scancode key = SDL_SCANCODE_TAB;
  };
  const auto event = [](const Ev& e) {
    SDL_Event ev{};
    switch (e.kind) {
      case Down: ev.type = SDL_KEYDOWN, ev.key.keysym.scancode = e.key; break;
      case Up: ev.type = SDL_KEYUP, ev.key.keysym.scancode = e.key; break;
      case ButtonDown: ev.type = SDL_MOUSEBUTTONDOWN, ev.button.button = SDL_BUTTON_LEFT; break;
      case ButtonUp: ev.type = SDL_MOUSEBUTTONUP, ev.button.button = SDL_BUTTON_LEFT; break;
      case Motion: ev.type = SDL_MOUSEMOTION; break;
    }
    return ev;
  };
  // The sizes of the batches the events fall into, in order.
  const auto batches = [&](const std::vector<Ev>& events) {
    std::vector<int> sizes{0};
    FrameBatch batch;
    for (const Ev& e : events) {
      if (batch.waits(event(e))) {
        batch = FrameBatch();
        sizes.push_back(0);
        EXPECT_FALSE(batch.waits(event(e)));  // the first of a batch never waits
      }
      ++sizes.back();
    }
    return sizes;
  };
  const SDL_Scancode K = SDL_SCANCODE_K, CTRL = SDL_SCANCODE_LCTRL;
  struct Case {
    const char* what;
    std::vector<Ev> events;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {"a Tab", {{Down}, {Up}}, {1, 1}},
      {"a quick double Tab", {{Down}, {Up}, {Down}, {Up}}, {1, 1, 1, 1}},
      {"Ctrl+K", {{Down, CTRL}, {Down, K}, {Up, K}, {Up, CTRL}}, {2, 2}},
      {"two keys pressed together", {{Down}, {Down, K}, {Up}, {Up, K}}, {2, 2}},
      {"a key held, repeating", {{Down}, {Down}, {Down}, {Up}}, {3, 1}},
      {"a double click with the pointer moving", {{Motion}, {ButtonDown}, {Motion}, {ButtonUp}, {ButtonDown}, {ButtonUp}},
       {3, 1, 1, 1}},
      {"a release of a key pressed before, and other keys", {{Up}, {Down, K}, {Motion}, {Up, K}}, {3, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(batches(c.events), c.sizes) << c.what;
}

// The keyboard route, as a user without a mouse goes: Ctrl+K, a search and Enter open and compute a
// capability; Tab moves into its first field with the text selected, so what is typed replaces
// it, and Ctrl+Enter computes with it; Shift+Tab goes back to the search box; Tab goes on through
// the value and unit fields, a choice (stepped with Down) and the Compute button (pressed with
// Space), then round to the question box.
TEST(AppFrame, TabGoesFromTheSearchBoxThroughTheForm) {
  UiContext ui;  // its own: no text field of an earlier test holds the keyboard
  install_fonts(ui, FontStage::FirstView);
  ui.make_current();
  ImGuiIO& io = ImGui::GetIO();
  TestApp t;
  const auto frames = [&](int n) {
    for (int k = 0; k < n; ++k) frame_with_keys(*t, ui, {}, false);
  };
  const auto typed = [&](const char* text) {
    io.AddInputCharactersUTF8(text);
    frames(1);
  };
  const auto tab = [&](bool back) {
    io.KeyShift = back;
    frame_with_keys(*t, ui, {SDL_SCANCODE_TAB}, false);
    io.KeyShift = false;
    frames(2);  // the field asked for takes the keyboard
  };
  const auto field_has_keyboard = [] { return GImGui->ActiveId != 0 && GImGui->ActiveId == GImGui->InputTextState.ID; };
  using K = FocusStop::Kind;

  frames(1);
  frame_with_keys(*t, ui, {SDL_SCANCODE_K}, true);
  frames(1);
  EXPECT_EQ(t->route.at, (FocusStop{K::Search}));
  typed("three-phase power");
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
  ASSERT_EQ(t->view.kind, ViewKind::Capability);
  EXPECT_EQ(t.cap().key, POWER);
  EXPECT_EQ(t->seq, 1u);

  tab(false);
  EXPECT_EQ(t->route.at, (FocusStop{K::Value, 0}));
  EXPECT_TRUE(field_has_keyboard());
  typed("230");
  EXPECT_EQ(t.cap().form.rows[0].value, "230");
  frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, true);
  EXPECT_EQ(t->seq, 2u);
  EXPECT_NE(t.cap().requested_inputs.find("\"VL\":\"230 V\""), std::string::npos) << t.cap().requested_inputs;

  tab(true);
  EXPECT_EQ(t->route.at, (FocusStop{K::Search}));
  EXPECT_TRUE(field_has_keyboard());
  EXPECT_EQ(t->search_text, "three-phase power");  // the form's digits went to the form
  // VL and its unit, IL and its unit, pf (no unit), then the connection: a choice.
  for (int k = 0; k < 6; ++k) tab(false);
  EXPECT_EQ(t->route.at, (FocusStop{K::Value, 3}));
  EXPECT_FALSE(field_has_keyboard());
  frame_with_keys(*t, ui, {SDL_SCANCODE_DOWN}, false);
  EXPECT_EQ(t.cap().form.rows[3].value, "delta");
  frame_with_keys(*t, ui, {SDL_SCANCODE_DOWN}, false);
  EXPECT_EQ(t.cap().form.rows[3].value, "delta");  // the last choice
  tab(false), tab(false);
  EXPECT_EQ(t->route.at, (FocusStop{K::Compute}));
  frame_with_keys(*t, ui, {SDL_SCANCODE_SPACE}, false);
  EXPECT_EQ(t->seq, 3u);
  EXPECT_NE(t.cap().requested_inputs.find("\"connection\":\"delta\""), std::string::npos);
  tab(false);
  EXPECT_EQ(t->route.at, (FocusStop{K::Ask}));
  EXPECT_TRUE(field_has_keyboard());
  tab(true);
  EXPECT_EQ(t->route.at, (FocusStop{K::Compute}));
  EXPECT_FALSE(field_has_keyboard());
}

TEST(ViewRules, FocusRoute) {
  using K = FocusStop::Kind;
  const CapForm form = build_input_rows(POWER).value();
  const std::vector<FocusStop> route = focus_route(&form);
  EXPECT_EQ(route, (std::vector<FocusStop>{{K::Ask},
                                           {K::Search},
                                           {K::Value, 0},
                                           {K::Unit, 0},
                                           {K::Value, 1},
                                           {K::Unit, 1},
                                           {K::Value, 2},
                                           {K::Value, 3},
                                           {K::Value, 4},
                                           {K::Compute}}));
  // With an answer of two outputs shown, their Copy buttons follow Compute.
  const std::vector<FocusStop> answered = focus_route(&form, 2);
  EXPECT_EQ(std::vector<FocusStop>(answered.begin(), answered.end() - 2), route);
  EXPECT_EQ(std::vector<FocusStop>(answered.end() - 2, answered.end()), (std::vector<FocusStop>{{K::Copy, 0}, {K::Copy, 1}}));
  const std::vector<FocusStop> bare = focus_route(nullptr);
  struct Case {
    const std::vector<FocusStop>* route;
    std::optional<FocusStop> from;
    bool forward;
    FocusStop to;
  };
  const Case cases[] = {
      {&route, FocusStop{K::Search}, true, {K::Value, 0}},
      {&route, std::nullopt, true, {K::Value, 0}},    // from nowhere: into the form
      {&route, std::nullopt, false, {K::Compute}},
      {&route, FocusStop{K::Value, 7}, true, {K::Value, 0}},  // a stop the route does not have
      {&route, FocusStop{K::Compute}, true, {K::Ask}},
      {&route, FocusStop{K::Ask}, false, {K::Compute}},
      {&route, FocusStop{K::Value, 0}, false, {K::Search}},
      {&bare, std::nullopt, true, {K::Search}},
      {&bare, FocusStop{K::Search}, true, {K::Ask}},
      {&bare, FocusStop{K::Compute}, false, {K::Search}},
      {&answered, FocusStop{K::Compute}, true, {K::Copy, 0}},
      {&answered, FocusStop{K::Copy, 1}, true, {K::Ask}},
      {&answered, FocusStop{K::Ask}, false, {K::Copy, 1}},
      {&answered, std::nullopt, false, {K::Copy, 1}},
      {&route, FocusStop{K::Copy, 0}, true, {K::Value, 0}},  // the answer has gone
  };
  for (const Case& c : cases) EXPECT_EQ(next_focus_stop(*c.route, c.from, c.forward), c.to);
  EXPECT_TRUE(stop_holds_no_text({K::Compute}, &form));
  EXPECT_TRUE(stop_holds_no_text({K::Copy, 0}, &form));
  EXPECT_TRUE(stop_holds_no_text({K::Value, 3}, &form));
  EXPECT_FALSE(stop_holds_no_text({K::Value, 0}, &form));
  EXPECT_FALSE(stop_holds_no_text({K::Unit, 0}, &form));
}

TEST(AppFrame, SearchBoxKeys) {
  UiContext& ui = test_ui();
  TestApp t;
  // The panels are laid out once before the keys count: a window the context has not drawn
  // before takes no keyboard focus in its first frames.
  frame_with_keys(*t, ui, {}, false);
  t->search_text = "zzzz";
  t->focus_search = true;
  frame_with_keys(*t, ui, {}, false);
  frame_with_keys(*t, ui, {}, false);
  // No hits: Down stays at the first, Escape empties the box.
  frame_with_keys(*t, ui, {SDL_SCANCODE_DOWN}, false);
  EXPECT_EQ(t->selected_hit, 0u);
  frame_with_keys(*t, ui, {SDL_SCANCODE_ESCAPE}, false);
  EXPECT_EQ(t->search_text, "");
  EXPECT_EQ(t->view.kind, ViewKind::Home);
  // Two hits: Down moves to the second and no further, Up back to the first and no further.
  t->search_text = "synchronous";
  t->focus_search = true;
  frame_with_keys(*t, ui, {}, false);
  ASSERT_EQ(search_with_cache(t->search_text, 60).size(), 2u);
  for (int k = 0; k < 3; ++k) frame_with_keys(*t, ui, {SDL_SCANCODE_DOWN}, false);
  EXPECT_EQ(t->selected_hit, 1u);
  for (int k = 0; k < 3; ++k) frame_with_keys(*t, ui, {SDL_SCANCODE_UP}, false);
  EXPECT_EQ(t->selected_hit, 0u);
}

// Ctrl+K gives the search box the keyboard with its text all selected, so that a new search
// replaces the old one, and Enter opens the first hit of what the box then holds: after a search
// opened with Enter (the box kept its edit state), after the keyboard was in another field, and
// while the box still has the keyboard.
TEST(AppFrame, CtrlKSelectsTheSearchSoANewOneReplacesIt) {
  UiContext ui;  // its own: no text field of an earlier test holds the keyboard
  install_fonts(ui, FontStage::FirstView);
  ui.make_current();
  ImGuiIO& io = ImGui::GetIO();
  const std::string first = "State of charge by coulomb counting", second = "water electrolyser";
  const std::vector<SearchHit> first_hits = search_with_cache(first, 60), second_hits = search_with_cache(second, 60);
  ASSERT_FALSE(first_hits.empty());
  ASSERT_FALSE(second_hits.empty());
  ASSERT_NE(first_hits[0].key, second_hits[0].key);
  enum class Before { SearchedWithEnter, InAnotherField, StillTyping };
  const std::pair<Before, const char*> cases[] = {{Before::SearchedWithEnter, "after a search opened with Enter"},
                                                  {Before::InAnotherField, "after another field had the keyboard"},
                                                  {Before::StillTyping, "while the box has the keyboard"}};
  for (const auto& [before, what] : cases) {
    TestApp t;
    const auto frames = [&](int n) {
      for (int k = 0; k < n; ++k) frame_with_keys(*t, ui, {}, false);
    };
    const auto ctrl_k = [&] {
      frame_with_keys(*t, ui, {SDL_SCANCODE_K}, true);
      frames(2);
    };
    const auto typed = [&](const std::string& text) {
      io.AddInputCharactersUTF8(text.c_str());
      frames(1);
    };
    frames(1);
    ctrl_k();
    typed(first);
    if (before == Before::SearchedWithEnter) {
      frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
      ASSERT_EQ(t->view.kind, ViewKind::Capability) << what;
      ASSERT_EQ(t.cap().key, first_hits[0].key) << what;
    } else if (before == Before::InAnotherField) {
      t->route.request = FocusStop{FocusStop::Kind::Ask};
      frames(3);
      ASSERT_EQ(t->route.at, (FocusStop{FocusStop::Kind::Ask})) << what;
    }
    ASSERT_EQ(t->search_text, first) << what;
    ctrl_k();
    ASSERT_EQ(t->route.at, (FocusStop{FocusStop::Kind::Search})) << what;
    typed(second);
    EXPECT_EQ(t->search_text, second) << what;
    frame_with_keys(*t, ui, {SDL_SCANCODE_RETURN}, false);
    ASSERT_EQ(t->view.kind, ViewKind::Capability) << what;
    EXPECT_EQ(t.cap().key, second_hits[0].key) << what;
  }
  test_ui();  // the shared context is current again
}

// Draws one whole frame of the App `width` points wide; the style, colour and font stacks must come
// back balanced.
void draw_frame(App& app, UiContext& ui, float width) {
  begin_test_frame(width, 860);
  app.update(ui);
  const ImGuiContext& g = *GImGui;
  EXPECT_EQ(g.StyleVarStack.Size, 0) << width;
  EXPECT_EQ(g.ColorStack.Size, 0) << width;
  EXPECT_EQ(g.FontStack.Size, 0) << width;
  EXPECT_EQ(g.CurrentWindowStack.Size, 1) << width;  // the implicit window only
  ImGui::Render();
}

SearchHit hit(std::string_view key, std::string name) {
  SearchHit h;
  h.key = std::string(key);
  h.name = std::move(name);
  h.model_display = "Energy Systems";
  h.model_id = MODEL;
  return h;
}

TEST(AppFrame, EveryViewDraws) {
  UiContext& ui = test_ui();
  for (bool dark : {true, false}) {
    apply_theme(ui, dark);
    TestApp t;
    t->dark = dark;
    t->about_open = true;
    t->no_reading = AskNoReading{"Not a question I read.", {hit(POWER, "Power"), hit("energy_synchronous_speed", "Speed")}};
    t->ask_text = "some question";
    for (float width : {760.0f, 1320.0f, 2400.0f}) draw_frame(*t, ui, width);  // home
    t->view = View::overview(MODEL);
    for (float width : {760.0f, 1320.0f}) draw_frame(*t, ui, width);

    // A question read as three-phase power, with alternatives, then the capability with a result
    // whose value is very long, and one that failed.
    t->reading = reading_of(POWER, {{"VL", "400", "V"}}, false);
    t->reading->message = "A value is still needed.";
    t->reading->alternatives = {hit("energy_synchronous_speed", "Speed")};
    switch_capability(*t, MODEL, POWER);
    DisplayResult r = solved();
    r.rows = {DisplayRow{"P", "real power", std::string(3000, '1'), std::string(3000, '1'), "W"},
              DisplayRow{"n", "", "3", "3", ""}};
    r.heading = "Power: P = V I";
    r.assumptions = {"balanced load", "sinusoidal"};
    r.explanation = "The load draws power.";
    r.elapsed_ms = 0.25;
    t.cap().result = r;
    t.cap().computing = true;
    t->search_text = "power";
    for (float width : {760.0f, 1320.0f}) draw_frame(*t, ui, width);
    t.cap().result = DisplayResult{"INVALID_INPUT", "Three-phase power: the power factor is out of range.", {}, "", {}, {}, 0, false, ""};
    t.cap().computing = false;
    t->search_text.clear();
    for (float width : {760.0f, 1320.0f}) draw_frame(*t, ui, width);
  }
  apply_theme(ui, true);
}

// The window bakes only the sizes of the home view before its first frame: the home view (and the
// overview) in either theme and at any width asks for none of the others; once the rest is baked,
// the fonts made first are the same and every view finds its sizes.
TEST(AppFrame, FirstFrameFontsServeTheHomeView) {
  UiContext ui;
  install_fonts(ui, FontStage::FirstView);
  ASSERT_TRUE(ui.fonts.pending());
  const ImFont* body = ui.fonts.font(FAMILY_PROPORTIONAL, 14.5f);
  for (bool dark : {true, false}) {
    apply_theme(ui, dark);
    TestApp t;
    t->dark = dark;
    for (float width : {760.0f, 1320.0f, 2400.0f}) draw_frame(*t, ui, width);
    t->view = View::overview(MODEL);
    draw_frame(*t, ui, 1320.0f);
  }
  EXPECT_EQ(ui.fonts.misses(), 0u);

  bake_remaining_fonts(ui);
  EXPECT_FALSE(ui.fonts.pending());
  EXPECT_TRUE(ui.fonts_changed);
  EXPECT_EQ(ui.fonts.font(FAMILY_PROPORTIONAL, 14.5f), body);
  EXPECT_EQ(ImGui::GetIO().FontDefault, body);
  TestApp t;
  open_capability(*t, MODEL, POWER, false);
  draw_frame(*t, ui, 1320.0f);
  EXPECT_EQ(ui.fonts.misses(), 0u);
  test_ui();  // the shared context is current again
}

// Vertices of the last rendered frame whose colour is `colour` at full strength, and those of the
// same colour dimmed (any lower alpha).
struct ColourCount {
  int full = 0, dimmed = 0;
};
ColourCount count_colour(const Color32& colour) {
  ColourCount n;
  const ImU32 want = to_imgui(colour) & ~IM_COL32_A_MASK;
  const ImDrawData* dd = ImGui::GetDrawData();
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (const ImDrawVert& v : dd->CmdLists[i]->VtxBuffer) {
      if ((v.col & ~IM_COL32_A_MASK) != want) continue;
      const ImU32 a = v.col >> IM_COL32_A_SHIFT;
      if (a == 255) ++n.full;
      if (a > 0 && a < 255) ++n.dimmed;
    }
  return n;
}

// A result computed from the form as it was: editing an input marks it stale (its card says so
// and it is dimmed with its explanation and figures); the same request again (the value typed
// back, blanks around it, Reset) takes the mark away, and so does the result of a new computation.
TEST(AppFrame, EditsAfterComputingMarkTheResultStale) {
  UiContext ui;  // its own: no text field of an earlier test holds the keyboard
  install_fonts(ui, FontStage::FirstView);
  apply_theme(ui, true);
  const Palette pal = palette(true);
  TestApp t;
  open_capability(*t, MODEL, POWER, false);
  CapabilityState& s = t.cap();
  EXPECT_FALSE(result_is_stale(s));  // nothing shown yet
  start_compute(*t);
  t.run_threads();  // the real computation of the worked example, on this thread
  drain_results(*t, ui);
  ASSERT_TRUE(s.result && s.result->solved) << (s.result ? s.result->message : "no result");
  s.figure_textures = figure_textures_from(ui, figures("fig"));
  EXPECT_FALSE(result_is_stale(s));
  draw_frame(*t, ui, 1320.0f);
  EXPECT_GT(count_colour(pal.good).full, 0);  // the heading "Answer"
  EXPECT_EQ(count_colour(pal.bad).full, 0);

  InputRow& il = s.form.rows[1];
  ASSERT_EQ(il.symbol, "IL");
  ASSERT_EQ(il.value, "50");
  struct Edit {
    const char* value;
    const char* unit;
    bool stale;
  };
  const Edit edits[] = {
      {"400", "A", true}, {"50", "A", false}, {" 50 ", "A", false}, {"50", "mA", true},
      {"", "A", true},    {"5e1", "A", true},  {"50", "A", false},
  };
  for (const Edit& e : edits) {
    il.value = e.value;
    il.unit = e.unit;
    EXPECT_EQ(result_is_stale(s), e.stale) << "'" << e.value << "' " << e.unit;
  }

  il.value = "400";
  draw_frame(*t, ui, 1320.0f);
  EXPECT_GT(count_colour(pal.bad).full, 0);  // the mark
  EXPECT_EQ(count_colour(pal.good).full, 0);
  EXPECT_GT(count_colour(pal.good).dimmed, 0);  // the heading under it, dimmed

  // Its figures are dimmed the same way (here the failure text of a figure without image).
  for (const bool stale : {false, true}) {
    begin_test_frame(1320, 2000);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1320, 2000));
    ImGui::Begin("figures", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    figures_section(ui, s, pal, stale);
    ImGui::End();
    ImGui::Render();
    const ColourCount failure = count_colour(pal.bad);
    EXPECT_EQ(failure.full > 0, !stale);
    EXPECT_EQ(failure.dimmed > 0, stale);
  }

  // Reset brings the worked example back: the form matches the result again at once.
  for (InputRow& row : s.form.rows) row.value = row.example_value, row.unit = row.example_unit;
  EXPECT_FALSE(result_is_stale(s));

  // A new computation: the old result stays marked while it runs, the new one is not.
  il.value = "400";
  start_compute(*t);
  EXPECT_TRUE(result_is_stale(s));
  t.run_threads();
  drain_results(*t, ui);
  ASSERT_TRUE(s.result && s.result->solved);
  EXPECT_FALSE(result_is_stale(s));
  EXPECT_NE(s.result->request_text.find("\"IL\":\"400 A\""), std::string::npos) << s.result->request_text;

  // A computation that could not start shows its message for the inputs it was asked with.
  t.threads_start = false;
  il.value = "60";
  start_compute(*t);
  EXPECT_FALSE(result_is_stale(s));
  il.value = "61";
  EXPECT_TRUE(result_is_stale(s));
  test_ui();  // the shared context is current again
}

// Ctrl+V in a field: a text the field holds is pasted; a longer one (2 MiB) is not, the window
// says so with its length and the limit, and the field keeps its text; the next paste or action
// takes the notice away.
TEST(AppFrame, PasteLongerThanAFieldHoldsIsRefusedWithAMessage) {
  UiContext ui;  // its own: no text field of an earlier test holds the keyboard
  install_fonts(ui, FontStage::FirstView);
  apply_theme(ui, true);
  ui.make_current();
  ImGuiIO& io = ImGui::GetIO();
  TestApp t;
  std::string clipboard;
  t->read_clipboard = [&] { return clipboard; };
  install_paste_check(*t);
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  const auto paste = [&] {
    frame_with_keys(*t, ui, {SDL_SCANCODE_V}, true);
    frame_with_keys(*t, ui, {}, false);
  };
  frame_with_keys(*t, ui, {}, false);
  t->route.request = FocusStop{FocusStop::Kind::Ask};
  frame_with_keys(*t, ui, {}, false);
  frame_with_keys(*t, ui, {}, false);
  ASSERT_EQ(t->route.at, (FocusStop{FocusStop::Kind::Ask}));

  const std::string two_mib(2u << 20, 'x');
  struct Step {
    const std::string& clipboard;
    const char* field;  // the field's text after the paste
    bool refused;
  };
  const std::string words = "three-phase power", more = " now";
  const Step steps[] = {{words, "three-phase power", false},
                        {two_mib, "three-phase power", true},
                        {more, "three-phase power now", false},
                        {two_mib, "three-phase power now", true}};
  const Palette pal = palette(true);
  for (const Step& step : steps) {
    clipboard = step.clipboard;
    paste();
    EXPECT_EQ(t->ask_text, step.field);
    ASSERT_EQ(t->paste_notice.has_value(), step.refused) << step.field;
    draw_frame(*t, ui, 1320.0f);
    EXPECT_EQ(count_colour(pal.bad).full > 0, step.refused);  // the notice's card
  }
  EXPECT_EQ(*t->paste_notice, "Nothing was pasted: the text is 2,097,152 characters long, and a field holds at most 1,000,000.");
  open_capability(*t, MODEL, POWER, false);
  EXPECT_FALSE(t->paste_notice);
}

// ---- What the keyboard and the answers bring into view, in a window of 800 by 600 points, where
// the induction motor's form runs below the fold, and in one of 1320 by 860, where its answer does.

const ImVec2 SMALL_WINDOW{800, 600}, LARGE_WINDOW{1320, 860};
constexpr std::string_view MOTOR = "energy_induction_motor";

// The central scroll area as the last frame laid it out.
const ImGuiWindow& central_scroll_area() {
  for (const ImGuiWindow* w : GImGui->Windows)
    if (w->ParentWindow != nullptr && std::string_view(w->ParentWindow->Name) == "##central-panel") return *w;
  ADD_FAILURE() << "no central scroll area";
  return *GImGui->Windows[0];
}

// The box round every vertex of the last frame drawn in exactly this colour (only of shapes, not of
// text, with `shapes`); none when there is none.
std::optional<ImRect> drawn_box(ImU32 colour, bool shapes = false) {
  std::optional<ImRect> box;
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  const ImDrawData* dd = ImGui::GetDrawData();
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (const ImDrawVert& v : dd->CmdLists[i]->VtxBuffer) {
      if (v.col != colour || (shapes && (v.uv.x != white.x || v.uv.y != white.y))) continue;
      if (box) {
        box->Add(v.pos);
      } else {
        box = ImRect(v.pos, v.pos);
      }
    }
  return box;
}

// From the top of the highest to the bottom of the lowest of those vertices.
std::optional<std::pair<float, float>> drawn_extent(ImU32 colour, bool shapes = false) {
  const std::optional<ImRect> box = drawn_box(colour, shapes);
  if (!box) return std::nullopt;
  return std::pair(box->Min.y, box->Max.y);
}

// Drawn in this colour (shapes only, with `shapes`), and only inside what the central scroll area
// shows, `label` points or more below its top.
void expect_shown(ImU32 colour, float label, const std::string& what, bool shapes = false) {
  const ImRect view = central_scroll_area().InnerRect;
  const auto e = drawn_extent(colour, shapes);
  ASSERT_TRUE(e) << what << ": not drawn";
  EXPECT_GE(e->first, view.Min.y + label) << what;
  EXPECT_LE(e->second, view.Max.y) << what;
}

// The top and bottom (screen y) of the first filled shape in exactly this colour that the central
// scroll area's last frame drew after something in the colour `after`; none when there is none. A
// filled shape's smoothed outline is drawn as pairs of vertices, one on the shape's edge and one a
// pixel out from it in the colour made transparent: the shape's top has the outer vertex straight
// above, its bottom straight below, and the shape ends with its bottom.
std::optional<std::pair<float, float>> first_shape_after(ImU32 after, ImU32 colour) {
  const ImVector<ImDrawVert>& vs = central_scroll_area().DrawList->VtxBuffer;
  int i = 0;
  while (i < vs.Size && vs[i].col != after) ++i;
  while (i < vs.Size && vs[i].col != colour) ++i;
  std::optional<float> top;
  for (; i + 1 < vs.Size && vs[i].col == colour && vs[i + 1].col == (colour & ~IM_COL32_A_MASK); i += 2) {
    const float out = vs[i + 1].pos.y - vs[i].pos.y;
    if (out < -0.9f) top = std::min(top.value_or(vs[i].pos.y), vs[i].pos.y);
    if (out > 0.9f && top) return std::pair(*top, vs[i].pos.y);
  }
  return std::nullopt;
}

// A window of `size` (800 by 600 unless said) with a UiContext of its own (no text field of an
// earlier test holds the keyboard), dark, with the capability open and every empty text field
// filled, so that a field Tab reaches shows its text selected; with `compute`, its worked example
// computed and shown.
struct TestWindow {
  UiContext ui;
  TestApp t;
  ImVec2 display;
  explicit TestWindow(std::string_view key, bool compute = false, ImVec2 size = SMALL_WINDOW) : display(size) {
    install_fonts(ui, FontStage::FirstView);
    apply_theme(ui, true);
    ui.make_current();
    open_capability(*t, MODEL, key, false);
    for (InputRow& row : t.cap().form.rows) {
      if (row.value.empty() && row.input_type != "choice" && row.input_type != "boolean") row.value = "1";
      if (row.unit.empty()) row.unit = row.si_unit;
    }
    if (compute) {
      for (InputRow& row : t.cap().form.rows) row.value = row.example_value, row.unit = row.example_unit;
      start_compute(*t);
      t.run_threads();
    }
    frames(2);
  }
  ~TestWindow() { test_ui(); }  // the shared context is current again
  void frames(int n, std::initializer_list<int> keys = {}, bool ctrl = false) {
    for (int k = 0; k < n; ++k) frame_with_keys(*t, ui, k == 0 ? keys : std::initializer_list<int>{}, ctrl, display);
  }
  void tab(bool back) {
    ImGui::GetIO().KeyShift = back;
    frame_with_keys(*t, ui, {SDL_SCANCODE_TAB}, false, display);
    ImGui::GetIO().KeyShift = false;
    frames(3);  // the field takes the keyboard, then the scroll follows
  }
  // One frame, with the mouse as it is.
  void frame() {
    begin_test_frame(display.x, display.y);
    t->update(ui);
    ImGui::Render();
  }
  // A click of the left button at `at` (screen), pressed in one frame and let go in the next; then
  // the pointer leaves the window.
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    frame();
  }
  float scroll() const { return central_scroll_area().Scroll.y; }
  float scroll_max() const { return central_scroll_area().ScrollMax.y; }
};

// Tab and Shift+Tab round the whole route: every stop of the form they reach is drawn inside the
// central view, a field with its label above it (its text selected; the Compute button and a
// choice outlined), whether the route goes down the form or up it.
TEST(AppFrame, TheRouteScrollsWhatItMovesToIntoView) {
  TestWindow w(MOTOR);
  TestApp& t = w.t;
  ASSERT_GT(w.scroll_max(), 200.0f) << "the form fits the window";
  const ImU32 selection = ImGui::GetColorU32(ImGuiCol_TextSelectedBg), outline = to_imgui(palette(true).accent);
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;  // the outline's lines made of shapes, like the selection
  const std::vector<FocusStop> route = focus_route(&t.cap().form);
  bool scrolled = false;
  using K = FocusStop::Kind;
  for (const bool back : {false, true}) {
    for (std::size_t k = 0; k < route.size(); ++k) {
      w.tab(back);
      ASSERT_TRUE(t->route.at);
      const FocusStop at = *t->route.at;
      if (at.kind == K::Ask || at.kind == K::Search) continue;
      const bool no_text = stop_holds_no_text(at, &t.cap().form);
      const std::string what = std::string(back ? "back" : "on") + " to stop " + std::to_string(static_cast<int>(at.kind)) +
                               " of row " + std::to_string(at.row);
      // The label line above a field is at least 14 points tall.
      expect_shown(no_text ? outline : selection, at.kind == K::Compute ? 0.0f : 14.0f, what, true);
      scrolled = scrolled || w.scroll() > 0;
    }
  }
  EXPECT_TRUE(scrolled);
}

// The field the keyboard is in is shown with its label: clicked where the view's top edge cuts its
// label off, it is scrolled down into view whole; scrolled away from by the page keys, it stays
// where the user put it until they type in it or move its caret, and then comes back into view.
TEST(AppFrame, TheFieldTheKeyboardIsInComesIntoViewWhereTheUserTypes) {
  for (const ImVec2 size : {SMALL_WINDOW, LARGE_WINDOW}) {
    TestWindow w(MOTOR, true, size);
    TestApp& t = w.t;
    const std::string at = " at " + std::to_string(static_cast<int>(size.x));
    const ImRect view = central_scroll_area().InnerRect;
    // The row of the field that has the keyboard: from its label, 24 points above the line the
    // toolkit tells the input method of, to the field's lower edge.
    struct Row {
      float top, bottom, text;
    };
    const auto row = [] {
      const float text = GImGui->PlatformImePos.y;
      return Row{text - 24, text + ImGui::GetFontSize() + 4, text};
    };
    const auto shown = [&](const Row& r) { return r.top >= view.Min.y && r.bottom <= view.Max.y; };
    const auto has_keyboard = [] { return GImGui->ActiveId != 0 && GImGui->ActiveId == GImGui->InputTextState.ID; };
    // The form's last text field, reached by Tab.
    const std::vector<FocusStop> route = focus_route(&t.cap().form);
    std::size_t k = route.size() - 1;
    while (stop_holds_no_text(route[k], &t.cap().form)) --k;
    t->route.at = route[k - 1];
    w.tab(false);
    ASSERT_EQ(t->route.at, route[k]) << at;
    ASSERT_TRUE(has_keyboard()) << at;
    const Row tabbed = row();
    ASSERT_TRUE(shown(tabbed)) << at;

    // The view held where its top edge cuts the field's label off, and a click on the field. The
    // toolkit places what lies above the view's top a pixel or so an item lower than the offset
    // says, so the field's place is found by clicking down from the view's top, and the view held
    // higher again while the label still shows.
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiID field = GImGui->InputTextState.ID;
    const float x = GImGui->PlatformImePos.x + 4;
    float hold = w.scroll() + (tabbed.text - view.Min.y) - 4;
    float clicked = -1;  // where the click reached the field
    for (int tries = 0; tries < 4 && clicked < 0; ++tries) {
      for (float y = view.Min.y + 1; y < view.Min.y + 80 && clicked < 0; y += 2) {
        ImGui::ClearActiveID();
        t->route.hold_view_at = hold;
        w.frames(2);
        io.MousePos = ImVec2(x, y);
        w.frame();
        io.MouseDown[0] = true;
        w.frame();
        if (GImGui->ActiveId == field) clicked = y;
        io.MouseDown[0] = false;
        w.frame();
      }
      // Its label line, at least 14 points tall, stands above the field's upper edge, which lies
      // less than 2 points above where the click reached it.
      if (clicked >= 0 && clicked - view.Min.y >= 14) hold += clicked - view.Min.y - 4, clicked = -1;
    }
    ASSERT_GE(clicked, 0) << at << ": no click reached the field with its label cut off";
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    w.frames(3);
    ASSERT_TRUE(has_keyboard()) << at;
    EXPECT_TRUE(shown(row())) << at << ": clicked";

    // Scrolled away: the view stays there while nothing is typed, and follows the caret.
    const int away = w.scroll() > view.GetHeight() ? SDL_SCANCODE_PAGEUP : SDL_SCANCODE_PAGEDOWN;
    const auto scroll_away = [&] {
      for (int n = 0; n < 3; ++n) w.frames(2, {away});
      ASSERT_FALSE(shown(row())) << at << ": the page keys did not take the view from the field";
      w.frames(3);
      ASSERT_FALSE(shown(row())) << at << ": the view went back before anything was typed";
    };
    scroll_away();
    ImGui::GetIO().AddInputCharactersUTF8("7");
    w.frames(3);
    EXPECT_TRUE(shown(row())) << at << ": typed";
    scroll_away();
    w.frames(3, {SDL_SCANCODE_LEFT});
    EXPECT_TRUE(shown(row())) << at << ": the caret moved";
    EXPECT_TRUE(has_keyboard()) << at;
  }
}

// PageDown and PageUp scroll the central view by a page (less than what it shows, more than half of
// it) wherever the keyboard is; Home and End go to its top and bottom while no text field holds the
// keyboard, and are a field's own while one does.
TEST(AppFrame, PageKeysScrollTheCentralView) {
  TestWindow w(MOTOR, true);
  TestApp& t = w.t;
  ASSERT_TRUE(t.cap().result && t.cap().result->solved);
  const float view = central_scroll_area().InnerRect.GetHeight();
  ASSERT_GT(w.scroll_max(), 3 * view) << "the answer is not four pages long";
  enum Want { Top, Bottom, PageDown, PageUp, Same };
  struct Step {
    int key;
    bool in_field;
    Want want;
  };
  const Step steps[] = {
      {SDL_SCANCODE_END, false, Bottom},     {SDL_SCANCODE_PAGEDOWN, false, Same}, {SDL_SCANCODE_PAGEUP, false, PageUp},
      {SDL_SCANCODE_HOME, false, Top},       {SDL_SCANCODE_PAGEUP, false, Same},   {SDL_SCANCODE_PAGEDOWN, false, PageDown},
      {SDL_SCANCODE_PAGEDOWN, true, PageDown}, {SDL_SCANCODE_END, true, Same},     {SDL_SCANCODE_HOME, true, Same},
      {SDL_SCANCODE_PAGEUP, true, PageUp},
  };
  for (const Step& s : steps) {
    if (s.in_field && !t->route.at) {
      t->route.request = FocusStop{FocusStop::Kind::Ask};  // the question box, outside the central view
      w.frames(3);
      ASSERT_EQ(t->route.at, (FocusStop{FocusStop::Kind::Ask}));
    }
    const float before = w.scroll();
    w.frames(8, {s.key});
    const float after = w.scroll();
    const std::string what = std::to_string(s.key) + (s.in_field ? " in a field" : "") + " from " + std::to_string(before);
    switch (s.want) {
      case Top: EXPECT_EQ(after, 0.0f) << what; break;
      case Bottom: EXPECT_EQ(after, w.scroll_max()) << what; break;
      case Same: EXPECT_EQ(after, before) << what; break;
      case PageDown:
      case PageUp: {
        const float moved = s.want == PageDown ? after - before : before - after;
        EXPECT_GT(moved, view / 2) << what;
        EXPECT_LT(moved, view) << what;
        break;
      }
    }
  }
}

// A card that answers what the user just did is scrolled into view from wherever the view stood:
// a computation refused, a question no capability reads, a paste refused.
TEST(AppFrame, CardsAnsweringTheUserAreScrolledIntoView) {
  TestWindow w(MOTOR);
  TestApp& t = w.t;
  const ImU32 bad = to_imgui(palette(true).bad);
  const auto scrolled_away = [&](int key) {
    w.frames(3, {key});
    ASSERT_TRUE(key == SDL_SCANCODE_HOME ? w.scroll() == 0 : w.scroll() > 0);
    EXPECT_FALSE(drawn_extent(bad)) << "a card in the bad colour is already drawn";
  };

  // Refused: a slip of 2. The view stands at the top, the result card comes below the form.
  for (InputRow& row : t.cap().form.rows)
    if (row.symbol == "slip") row.value = "2";
  scrolled_away(SDL_SCANCODE_HOME);
  start_compute(*t);
  t.run_threads();
  w.frames(3);
  ASSERT_TRUE(t.cap().result && !t.cap().result->solved);
  expect_shown(bad, 0, "the refusal");

  // A question no capability reads, asked with the view at the bottom: its card stands on top.
  t.cap().result.reset();
  scrolled_away(SDL_SCANCODE_END);
  t->ask_text = "Wibble wobble flimflam?";
  ask_question(*t);
  w.frames(3);
  ASSERT_TRUE(t->no_reading);
  expect_shown(bad, 0, "the question not read");

  // A paste too long for the question box, with the view at the bottom.
  t->no_reading.reset();
  const std::string two_mib(2u << 20, 'x');
  t->read_clipboard = [&] { return two_mib; };
  install_paste_check(*t);
  ImGui::GetIO().KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  scrolled_away(SDL_SCANCODE_END);
  t->route.request = FocusStop{FocusStop::Kind::Ask};
  w.frames(3);
  w.frames(3, {SDL_SCANCODE_V}, true);
  ASSERT_TRUE(t->paste_notice);
  expect_shown(bad, 0, "the paste refused");
}

// The heading "Answer" (the only text in the good colour) and the answer's first output row (the
// first shape in the well colour drawn after it) are both drawn inside the central view.
bool answer_lead_shown() {
  const Palette pal = palette(true);
  const ImRect view = central_scroll_area().InnerRect;
  const auto heading = drawn_extent(to_imgui(pal.good));
  const auto row = first_shape_after(to_imgui(pal.good), to_imgui(pal.well));
  return heading && row && heading->first >= view.Min.y && row->second <= view.Max.y;
}

constexpr ImU32 COMPUTE_FILL = IM_COL32(0xE0, 0x30, 0x6F, 0xFF);

// Moves the keyboard route to the Compute button by Tab from the form's last field, as a user does.
void tab_to_compute(TestWindow& w) {
  const std::vector<FocusStop> route = focus_route(&w.t.cap().form);
  w.t->route.at = route[route.size() - 2];
  w.tab(false);
  ASSERT_EQ(w.t->route.at, (FocusStop{FocusStop::Kind::Compute}));
}

// Computed by the keys, the Compute button or Space on it, from the top of the capability: the
// answer's heading and first output row come into view once the answer arrives (not before), and
// asked again with them in view, the view stays where it is.
TEST(AppFrame, TheAnswerTheUserComputesIsBroughtIntoView) {
  enum class Way { Enter, CtrlEnter, Space, Button };
  const std::pair<Way, const char*> ways[] = {
      {Way::Enter, "Enter"}, {Way::CtrlEnter, "Ctrl+Enter"}, {Way::Space, "Space on Compute"}, {Way::Button, "Compute"}};
  for (const ImVec2 size : {SMALL_WINDOW, LARGE_WINDOW}) {
    for (const auto& [way, name] : ways) {
      TestWindow w(MOTOR, true, size);
      TestApp& t = w.t;
      const std::string what = std::string(name) + " at " + std::to_string(static_cast<int>(size.x));
      ASSERT_TRUE(t.cap().result && t.cap().result->solved) << what;
      if (way == Way::Space || way == Way::Button) tab_to_compute(w);
      ASSERT_FALSE(answer_lead_shown()) << what << ": the answer is in view already";
      const float before = w.scroll();
      switch (way) {
        case Way::Enter: w.frames(1, {SDL_SCANCODE_RETURN}); break;
        case Way::CtrlEnter: w.frames(1, {SDL_SCANCODE_RETURN}, true); break;
        case Way::Space: w.frames(1, {SDL_SCANCODE_SPACE}); break;
        case Way::Button: {
          const std::optional<ImRect> button = drawn_box(COMPUTE_FILL, true);
          ASSERT_TRUE(button) << what;
          w.click(button->GetCenter());
          break;
        }
      }
      ASSERT_EQ(t->seq, 2u) << what;
      w.frames(3);
      EXPECT_EQ(w.scroll(), before) << what << ": moved before the answer came";
      t.run_threads();
      w.frames(3);
      EXPECT_TRUE(answer_lead_shown()) << what;
      const float shown = w.scroll();
      w.frames(1, {SDL_SCANCODE_RETURN});
      t.run_threads();
      w.frames(3);
      EXPECT_TRUE(answer_lead_shown()) << what << ", again";
      EXPECT_EQ(w.scroll(), shown) << what << ", again";
    }
  }
}

// The view stays where the user takes it while the computation they asked for runs (a page key,
// End, the mouse wheel, a page key in the frame the answer arrives), and an answer nobody asked for
// here (the worked example of a capability opened, a question answered) is shown from the top of
// the view.
TEST(AppFrame, AnswersLeaveTheViewWhereTheUserOrTheOpeningPutIt) {
  enum class Case { PageDown, End, Wheel, AsItArrives, Opened, Asked };
  const std::pair<Case, const char*> cases[] = {
      {Case::PageDown, "PageDown while it computes"},
      {Case::End, "End while it computes"},
      {Case::Wheel, "the wheel while it computes"},
      {Case::AsItArrives, "PageDown as the answer arrives"},
      {Case::Opened, "opened with its worked example"},
      {Case::Asked, "opened by a question with an answer"}};
  for (const ImVec2 size : {SMALL_WINDOW, LARGE_WINDOW}) {
    for (const auto& [c, name] : cases) {
      TestWindow w(MOTOR, true, size);
      TestApp& t = w.t;
      const std::string what = std::string(name) + " at " + std::to_string(static_cast<int>(size.x));
      float expected = 0;
      switch (c) {
        case Case::PageDown:
        case Case::End:
          w.frames(1, {SDL_SCANCODE_RETURN});
          w.frames(3, {c == Case::End ? SDL_SCANCODE_END : SDL_SCANCODE_PAGEDOWN});
          expected = w.scroll();
          break;
        case Case::AsItArrives: {
          w.frames(1, {SDL_SCANCODE_RETURN});
          const float page = central_scroll_area().InnerRect.GetHeight() - ImGui::GetTextLineHeightWithSpacing();
          t.run_threads();
          w.frames(3, {SDL_SCANCODE_PAGEDOWN});
          expected = page;
          break;
        }
        case Case::Wheel: {
          ImGuiIO& io = ImGui::GetIO();
          w.frames(1, {SDL_SCANCODE_RETURN});
          const ImRect view = central_scroll_area().InnerRect;
          io.MousePos = view.GetCenter();
          w.frame();
          io.MouseWheel = -20;  // down past the answer
          w.frame();

          io.MouseWheel = 0;
          io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
          w.frames(2);
          expected = w.scroll();
          break;
        }
        case Case::Opened:
          w.frames(3, {SDL_SCANCODE_END});
          open_capability(*t, MODEL, MOTOR, true);
          break;
        case Case::Asked:
          w.frames(3, {SDL_SCANCODE_END});
          t->reading = reading_of(MOTOR, {}, true);
          for (const InputRow& row : t.cap().form.rows) t->reading->inputs.push_back({row.symbol, row.example_value, row.example_unit});
          switch_capability(*t, MODEL, MOTOR);
          break;
      }
      ASSERT_EQ(t->seq, 2u) << what;
      if (c != Case::Opened && c != Case::Asked) { ASSERT_GT(expected, 0.0f) << what << ": the view did not move"; }
      if (c == Case::Opened || c == Case::Asked) { ASSERT_GT(w.scroll(), 0.0f) << what << ": the view is at its top"; }
      t.run_threads();
      w.frames(4);
      ASSERT_TRUE(t.cap().result && t.cap().result->solved) << what;
      EXPECT_NEAR(w.scroll(), expected, 1.0f) << what;  // the toolkit keeps a whole offset
    }
  }
}

// After Compute the route goes on through the Copy button of every output, each drawn outlined
// inside the view; Space or Enter on one puts its value with every digit (and its unit) on the
// clipboard as a click does, and computes nothing (Ctrl+Enter still computes); past the last the
// route goes round to the question box, and Shift+Tab back from there.
TEST(AppFrame, TabGoesOnThroughTheCopyButtonsAndSpaceOrEnterCopies) {
  static std::string clipboard;
  using K = FocusStop::Kind;
  const ImU32 outline = to_imgui(palette(true).accent);
  for (const ImVec2 size : {SMALL_WINDOW, LARGE_WINDOW}) {
    TestWindow w(MOTOR, true, size);
    TestApp& t = w.t;
    const std::string at = " at " + std::to_string(static_cast<int>(size.x));
    ImGui::GetIO().SetClipboardTextFn = [](void*, const char* text) { clipboard = text; };
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;  // the outline's lines made of shapes
    const std::vector<DisplayRow> rows = t.cap().result->rows;
    ASSERT_GE(rows.size(), 3u);
    bool unitless = false;
    tab_to_compute(w);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string what = "output " + rows[i].symbol + at;
      w.tab(false);
      ASSERT_EQ(t->route.at, (FocusStop{K::Copy, i})) << what;
      expect_shown(outline, 0, what, true);
      clipboard.clear();
      w.frames(1, {i % 2 == 0 ? SDL_SCANCODE_SPACE : SDL_SCANCODE_RETURN});
      unitless = unitless || rows[i].unit.empty();
      EXPECT_EQ(clipboard, rows[i].unit.empty() ? rows[i].exact_text : rows[i].exact_text + " " + rows[i].unit) << what;
      EXPECT_EQ(t->seq, 1u) << what;
    }
    EXPECT_TRUE(unitless) << "no output without a unit";
    w.tab(false);
    EXPECT_EQ(t->route.at, (FocusStop{K::Ask})) << at;
    w.tab(true);
    EXPECT_EQ(t->route.at, (FocusStop{K::Copy, rows.size() - 1})) << at;
    clipboard.clear();
    w.frames(1, {SDL_SCANCODE_RETURN}, true);
    EXPECT_EQ(t->seq, 2u) << at;
    EXPECT_EQ(clipboard, "") << at;
  }
}

// Escape closes the About window, opened by its button or otherwise, while no text field holds the
// keyboard; in one (the search box), Escape does what it does there and the window stays.
TEST(AppFrame, EscapeClosesTheAboutWindowOutsideATextField) {
  for (const ImVec2 size : {SMALL_WINDOW, LARGE_WINDOW}) {
    TestWindow w(MOTOR, false, size);
    TestApp& t = w.t;
    const std::string at = " at " + std::to_string(static_cast<int>(size.x));
    // The About button stands at the right end of the top bar, inside its margin of 14 points.
    w.click(ImVec2(size.x - 20, 23));
    ASSERT_TRUE(t->about_open) << "the About button was not clicked" << at;
    w.frames(1, {SDL_SCANCODE_ESCAPE});
    EXPECT_FALSE(t->about_open) << at;
    w.frames(1, {SDL_SCANCODE_ESCAPE});
    EXPECT_FALSE(t->about_open) << at;

    t->about_open = true;
    t->search_text = "motor";
    w.frames(2);
    w.frames(1, {SDL_SCANCODE_K}, true);
    w.frames(2);
    ASSERT_EQ(t->route.at, (FocusStop{FocusStop::Kind::Search})) << at;
    w.frames(1, {SDL_SCANCODE_ESCAPE});
    EXPECT_TRUE(t->about_open) << at;
    EXPECT_EQ(t->search_text, "") << at;
    w.frames(1, {SDL_SCANCODE_ESCAPE});  // the box gave the keyboard up
    EXPECT_FALSE(t->about_open) << at;
  }
}

// The About window's legal notice names the works of others the program includes, and a link
// under it shows their notices in a pane of their own, in `muted`: the pane lays out every line
// of the notices, fits in the window and draws them wherever it is scrolled, down to the last; the
// link hides them again.
TEST(AppFrame, TheAboutWindowShowsTheNoticesOfTheWorksItIncludes) {
  TestWindow w(MOTOR, false, LARGE_WINDOW);
  TestApp& t = w.t;
  t->about_open = true;
  w.frames(30);  // past the fade-in
  const ImGuiWindow* about = ImGui::FindWindowByName(("About " + app_display_name()).c_str());
  ASSERT_NE(about, nullptr);
  const auto pane = [&]() -> ImGuiWindow* {
    for (ImGuiWindow* c : GImGui->Windows)
      if (c->ParentWindow == about && c->Active) return c;
    return nullptr;
  };
  // The link is the last text of the window in the link colour (the name at its top is the other).
  const ImU32 link_colour = to_imgui(palette(true).accent);
  const auto link_box = [&] {
    std::optional<ImRect> last;
    bool in_run = false;
    for (const ImDrawVert& v : about->DrawList->VtxBuffer) {
      if (v.col != link_colour) {
        in_run = false;
      } else if (in_run) {
        last->Add(v.pos);
      } else {
        last = ImRect(v.pos, v.pos), in_run = true;
      }
    }
    return last;
  };
  const float line = style_font(w.ui, TextStyle::Small).size;
  const ImU32 muted = to_imgui(palette(true).muted);
  const auto muted_vertices = [&](const ImGuiWindow& win) {
    return std::count_if(win.DrawList->VtxBuffer.begin(), win.DrawList->VtxBuffer.end(), [&](const ImDrawVert& v) { return v.col == muted; });
  };
  EXPECT_EQ(pane(), nullptr) << "the notices show before the link is clicked";
  const std::optional<ImRect> link = link_box();
  ASSERT_TRUE(link);
  EXPECT_GT(link->Min.y, about->Pos.y + 60) << "no link under the window's name";
  // Four vertices for each character drawn of the line that names the works (blanks draw none).
  const std::string included = included_works_line(third_party_notices());
  const auto drawn_chars = std::count_if(included.begin(), included.end(), [](char c) { return c != ' ' && (c & 0xC0) != 0x80; });
  EXPECT_GE(muted_vertices(*about), 4 * drawn_chars) << "the line naming the works is not drawn whole";

  w.click(link->GetCenter());
  w.frames(2);
  ImGuiWindow* shown = pane();
  ASSERT_NE(shown, nullptr) << "the link did not show the notices";
  const std::string_view notices = third_party_notices_text();
  const auto file_lines = static_cast<float>(std::count(notices.begin(), notices.end(), '\n'));
  EXPECT_GE(shown->ContentSize.y, file_lines * line) << "not every line of the notices is laid out";
  EXPECT_GT(shown->ScrollMax.y, 0.0f);
  EXPECT_LE(shown->Pos.y + shown->Size.y, LARGE_WINDOW.y) << "the pane goes past the window";
  for (const float at : {0.0f, 0.5f, 1.0f}) {
    ImGui::SetScrollY(shown, shown->ScrollMax.y * at);
    w.frames(2);
    EXPECT_GT(muted_vertices(*shown), 0) << "nothing drawn scrolled to " << at;
  }
  EXPECT_EQ(shown->Scroll.y, shown->ScrollMax.y);

  const std::optional<ImRect> hide = link_box();
  ASSERT_TRUE(hide);
  w.click(hide->GetCenter());
  w.frames(2);
  EXPECT_EQ(pane(), nullptr) << "the link did not hide the notices";
}

// A question that leaves a required input unread opens its capability with the keyboard in that
// row, and the row is in view, its label and its field: with the reading card's message where the
// view is tall enough for both, by itself where it is not (what is typed must be seen going in).
// The questions are the model's own example questions, each with one of its values left out in
// turn.
TEST(AppFrame, AReadingShowsTheRowItLeavesTheKeyboardInWithItsMessageWhereBothFit) {
  const ImU32 bad = to_imgui(palette(true).bad);
  for (const ImVec2 size : {SMALL_WINDOW, LARGE_WINDOW}) {
    TestWindow w(MOTOR, false, size);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    int both = 0, row_only = 0, scrolled = 0;
    for (const auto& [key, cap] : model_document(0).caps) {
      const std::size_t colon = cap.question.find(": ");
      if (colon == std::string::npos) continue;
      std::vector<std::string> values;
      for (std::string_view rest = std::string_view(cap.question).substr(colon + 2);;) {
        const std::size_t comma = rest.find(", ");
        values.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 2);
      }
      for (std::size_t left_out = 0; left_out < values.size(); ++left_out) {
        std::string question = cap.question.substr(0, colon + 1);
        for (std::size_t i = 0; i < values.size(); ++i)
          if (i != left_out) question += (question.back() == ':' ? " " : ", ") + values[i];
        const std::string what = question + " at " + std::to_string(static_cast<int>(size.x));
        w.t.app = std::make_unique<App>(true);  // a new start, as a user who asks it first
        w.t->start_thread = [](std::function<void()>) { return true; };
        w.t->request_redraw = [] {};
        ImGui::ClearActiveID();
        w.frames(1);
        w.t->ask_text = question;
        ask_question(*w.t);
        if (!w.t->focus_input || w.t->view.kind != ViewKind::Capability) continue;  // computed, or no reading
        const std::string symbol = *w.t->focus_input;
        const CapForm& form = w.t.cap().form;
        const auto row = std::find_if(form.rows.begin(), form.rows.end(), [&](const InputRow& r) { return r.symbol == symbol; });
        if (row == form.rows.end() || row->input_type == "choice" || row->input_type == "boolean")
          continue;  // no text field takes the keyboard
        w.frames(3);
        EXPECT_EQ(w.t->route.at, (FocusStop{FocusStop::Kind::Value, static_cast<std::size_t>(row - form.rows.begin())}))
            << what;
        ASSERT_TRUE(w.t->route.reading_card_says) << what << ": no reading card";
        const ImRect view = central_scroll_area().InnerRect;
        // Where the toolkit tells the input method the field's text line is; the row reaches from
        // its label, at most 24 points above, to the field's lower edge.
        const ImVec2 text = GImGui->PlatformImePos;
        const float row_top = text.y - 24, row_bottom = text.y + ImGui::GetFontSize() + 4;
        EXPECT_GE(row_top, view.Min.y) << what;
        EXPECT_LE(row_bottom, view.Max.y) << what;
        if (w.scroll() > 0) ++scrolled;
        const float says = *w.t->route.reading_card_says;  // the message's top, drawn or not
        const float needs = row_bottom - says + 2 * spacing;
        if (needs <= view.GetHeight() - 8) {
          ++both;
          const auto message = drawn_extent(bad);  // none when it lies outside the view
          if (!message) {
            ADD_FAILURE() << what << ": the message is not in view";
            continue;
          }
          EXPECT_GE(message->first, view.Min.y) << what;
          EXPECT_LE(message->second, view.Max.y) << what;
        } else if (needs > view.GetHeight() + 8) {
          ++row_only;
          EXPECT_LT(says, view.Min.y) << what << ": the message and the row fit together";
        }
      }
    }
    // Both rules were put to the test where they can be, at this size.
    EXPECT_GT(both, 0);
    EXPECT_GT(scrolled, 0);
    if (size.y == SMALL_WINDOW.y) { EXPECT_GT(row_only, 0); }
  }
}

}  // namespace
