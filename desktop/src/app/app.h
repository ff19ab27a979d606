// The application: the whole state of the window, the actions that change it, and the frame that
// draws it. The shell owns the App and calls update once per frame on the UI thread; worker
// threads talk back only through the result channel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli.h"
#include "app/shell.h"
#include "app/textures.h"
#include "app/worker.h"
#include "channel.h"
#include "compute/bridge.h"
#include "compute/figures.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "search/search.h"

// A capability of a model.
struct CapRef {
  std::string_view model_id;  // static text of the built-in model
  std::string key;
  friend bool operator==(const CapRef&, const CapRef&) = default;
};

// The capability view's state: made by open_capability, dropped whole when the view changes.
struct CapabilityState {
  std::string key;
  std::string title;
  std::string topic;
  CapForm form;  // the input rows being edited, the target, the default target, model id, solve-for
  // The shown result's figures as textures, in order (released on replace or leaving the view).
  std::vector<FigureTexture> figure_textures;
  std::optional<DisplayResult> result;
  std::optional<std::string> figure_request;
  ModelRecord model_record;
  const CapData* document = nullptr;  // the capability's record in the model document, if any
  bool figures_dark = false;          // the theme the shown figures were drawn in
  bool computing = false;
  // The sequence number of the newest computation started from this view (0: none). A result is
  // applied only to the view that asked for it, so a computation still running when another
  // capability is opened never lands in that capability's view.
  std::uint64_t request_seq = 0;
  // The stop of the newest computation started from this view and of the re-renders of its
  // figures: a new computation, and dropping the view, end them.
  WorkStop work_stop;
  // The compute request of the newest computation started, and the one the shown result was
  // computed from (none before a result): a form that no longer makes that request shows the
  // result as stale.
  std::string requested_inputs;
  std::optional<std::string> result_inputs;
};

enum class ViewKind { Home, ModelOverview, Capability };

// A stop of the keyboard route that Tab and Shift+Tab go through: the question box, the search
// box and, with a capability open, its form's fields, its Compute button and the Copy button of
// each output of the answer shown.
struct FocusStop {
  enum class Kind : unsigned char { Ask, Search, Value, Unit, Compute, Copy };
  Kind kind = Kind::Search;
  std::size_t row = 0;  // the form row of a Value or Unit stop, the output row of a Copy stop
  friend bool operator==(const FocusStop&, const FocusStop&) = default;
};

// Where the keyboard route stands. Text fields take the focus through the toolkit; the Compute
// button and a choice, which hold no text, keep it here (then no text field has the focus).
struct KeyboardRoute {
  std::optional<FocusStop> at;       // the stop that was given the focus last (Tab, a click, Ctrl+K)
  std::optional<FocusStop> request;  // a text field to take the focus the next time it is drawn
  bool asked = false;                // the toolkit was asked for it; the request holds until it is had
  // The stop the keyboard was just given to (Tab, Shift+Tab, Ctrl+K, a question's focus), to be
  // scrolled into view where it is drawn: a text field once it has the focus, a stop without text
  // at once.
  std::optional<FocusStop> reveal;
  // The field in `reveal` was given the keyboard by a question's reading: it is shown together with
  // what the reading card says of it (from `reading_card_says`, the screen y of the line that says
  // what the reading lacks, as this frame drew it: its message, or the question where it shows
  // none) when the view is tall enough for both, else by itself.
  bool from_reading = false;
  std::optional<float> reading_card_says;
  // The field last scrolled into view as it took the keyboard, and the frames left in which it is
  // looked at again (see route_text_edit).
  std::optional<FocusStop> settling;
  int settle_frames = 0;
  // The central view's offset to hold for one frame: that in which the field takes the keyboard,
  // when the toolkit would scroll to the field alone before the route shows it with the card.
  std::optional<float> hold_view_at;
  // The characters typed while the field in `request` was on its way to the keyboard, and the
  // frames they have been held (see hold_typing_for_route).
  std::vector<unsigned int> typed_ahead;
  int typed_ahead_frames = 0;
};

// A computation the user asked for, whose answer is brought into view when it arrives unless the
// user moves the central view meanwhile (`scroll`: the view's offset once it was first laid out
// after the start, or after the answer was last scrolled to; `reveals`: how often it was).
struct AnswerWatch {
  std::uint64_t seq = 0;
  std::optional<float> scroll;
  int reveals = 0;
};

// The cards that answer what the user just did: a paste refused, a question no capability reads,
// a computation refused (any result that is not an answer).
enum class AnswerCard : unsigned char { None, PasteNotice, NoReading, Refusal };

struct View {
  ViewKind kind = ViewKind::Home;
  std::string_view model_id;               // ModelOverview
  std::unique_ptr<CapabilityState> state;  // Capability

  static View home() { return View{}; }
  static View overview(std::string_view model_id) { return View{ViewKind::ModelOverview, model_id, nullptr}; }
  static View capability(std::unique_ptr<CapabilityState> s) { return View{ViewKind::Capability, {}, std::move(s)}; }
  CapabilityState* cap() const { return kind == ViewKind::Capability ? state.get() : nullptr; }
};

// Starts `body` on a detached thread with a 64 MiB stack; false when the thread cannot start.
using ThreadStarter = std::function<bool(std::function<void()>)>;

class App final : public AppFrame {
 public:
  explicit App(bool dark);
  void update(UiContext& ui) override;
  // After the first frame is shown: starts the warm-up thread. Started earlier, it would take a
  // core from the rasteriser drawing that frame on a machine with few.
  void presented() override;

  View view;
  ChannelSender<WorkerMessage> sender;
  ChannelReceiver<WorkerMessage> receiver;
  std::string search_text;
  std::string ask_text;
  std::optional<AskReading> reading;
  std::optional<AskNoReading> no_reading;
  std::optional<std::string> focus_input;  // symbol of the input that takes the focus next frame
  std::optional<CapRef> reading_applied_to;
  std::optional<CapRef> current;  // reveal request for the side panel's topic list
  std::size_t selected_hit = 0;
  std::uint64_t seq = 0;  // request sequence number: only the newest computation's result is shown
  bool dark = false;
  bool focus_search = false;
  bool about_open = false;
  bool scroll_to_top = false;
  // End was pressed: the central scroll area goes to its bottom and stays there until it stands
  // still at it (`bottom_seen`: where it stood in the frame before).
  bool scroll_to_bottom = false;
  float bottom_seen = -1;
  bool warm_up_started = false;
  KeyboardRoute route;
  // What the window says of the last paste it refused (too long for a field), until the user
  // pastes again or opens, asks or computes something.
  std::optional<std::string> paste_notice;
  // A card shown in answer to what the user just did, to be scrolled into view where the central
  // view draws it next (it may stand above or below what the user was looking at).
  AnswerCard reveal_card = AnswerCard::None;
  std::optional<AnswerWatch> answer_watch;

  // How worker threads start and how they ask for a frame, and where a paste reads the
  // clipboard; tests put their own in.
  ThreadStarter start_thread;
  std::function<void()> request_redraw;
  std::function<std::string()> read_clipboard;
};

// Makes the toolkit's paste (Ctrl+V in a field) read the clipboard through the App: a text that
// would make the field longer than it holds is not pasted, and the App's paste notice says so.
void install_paste_check(App& app);

// The app creator: fonts, theme, channel, then "--ask" or else "--open" (the warm-up thread starts
// once the first frame is shown).
// What the window's first frame needs that no window does: the font sizes of the home view (see
// create_app), the built-in model and its document read. Safe to run on any thread before
// create_app.
void prepare_ui(UiContext& ui);
std::unique_ptr<App> create_app(const StartOptions& options, UiContext& ui);
// The warm-up thread's body: builds the shared model (and the question index) ahead of first use.
void warm_up();

// ---- Actions: they change the App and draw nothing. Model ids handed to them are static texts
// (the built-in model's id, or a SearchHit's).

// Opens a capability of the built-in model (nothing happens for another model or an unknown key)
// and, with `compute`, computes it at once.
void open_capability(App& app, std::string_view model_id, std::string_view key, bool compute);
// Opens a capability in the light of the last question read, carrying the values read into it.
void switch_capability(App& app, std::string_view model_id, std::string_view key);
// Starts the computation of the open capability on a worker thread (nothing outside the view).
void start_compute(App& app);
// A computation the user asked for (Enter, Ctrl+Enter, Space on Compute, Compute or Reset): as
// start_compute, and its answer's heading and first output row are scrolled into view when it
// arrives, unless the user has moved the central view by then.
void compute_for_user(App& app);
// Reads the question box and opens what it names.
void ask_question(App& app);
// The start request of "--ask" or, without it, "--open".
void perform_start_request(App& app, const StartOptions& options);
// The theme switch: the other theme, and the shown figures drawn again in it.
void switch_theme(App& app, UiContext& ui);
// Step 1 of a frame: applies the worker messages that arrived, in order; their figures become
// textures of `ui`.
void drain_results(App& app, const UiContext& ui);

// The message shown when a compute thread cannot be started.
inline constexpr const char* COMPUTE_NOT_STARTED_MESSAGE =
    "The computation could not be started. Close other programs or try again.";
