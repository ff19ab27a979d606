// The bodies of the threads that compute for the window, and the messages they send back to the
// UI thread over the application's result channel.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "channel.h"
#include "compute/bridge.h"
#include "compute/figures.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "py/arith.h"

// A finished computation with its figures, drawn in the theme `dark`.
struct Computed {
  DisplayResult result;
  std::vector<RenderedFigure> figures;
  std::uint64_t seq = 0;
  bool dark = false;
};

// The figures shown, drawn again after a theme switch.
struct Rerendered {
  std::vector<RenderedFigure> figures;
  std::uint64_t seq = 0;
  bool dark = false;
};

using WorkerMessage = std::variant<Computed, Rerendered>;

// The stop of the work one view started (its computation, and the re-renders of that
// computation's figures): starting new work, and dropping the holder with its view, ask the
// current work to stop.
class WorkStop {
 public:
  WorkStop() = default;
  WorkStop(WorkStop&&) = default;
  WorkStop& operator=(WorkStop&& other) noexcept {
    if (this != &other) {
      request();
      current_ = std::move(other.current_);
    }
    return *this;
  }
  ~WorkStop() { request(); }
  // Asks the current work to stop and gives the stop of the work that follows it.
  std::shared_ptr<OpBudgetStop> renew() {
    request();
    current_ = std::make_shared<OpBudgetStop>();
    return current_;
  }
  // The stop of the current work (none before the first).
  const std::shared_ptr<OpBudgetStop>& current() const { return current_; }

 private:
  void request() {
    if (current_) current_->request();
  }
  std::shared_ptr<OpBudgetStop> current_;
};

// What a compute thread owns: everything is a copy, so it shares nothing mutable with the UI.
struct ComputeJob {
  ChannelSender<WorkerMessage> sender;
  CapForm form;
  ModelRecord record;
  std::function<void()> request_redraw;  // asks the toolkit for a new frame; may be empty
  std::uint64_t seq = 0;
  bool dark = false;
  // Requested when the computation no longer matters (a newer one, another view): the thread then
  // ends its work at once and sends nothing. May be empty.
  std::shared_ptr<const OpBudgetStop> stop;
};

// What a re-render thread owns: copies of the shown figures (their images shared), the theme to
// draw them in and the sequence number its message carries.
struct RerenderJob {
  ChannelSender<WorkerMessage> sender;
  std::vector<RenderedFigure> figures;
  std::function<void()> request_redraw;
  std::uint64_t seq = 0;
  bool dark = false;
  std::shared_ptr<const OpBudgetStop> stop = nullptr;  // as for a compute job; may be empty
};

inline constexpr const char* COMPUTATION_STOPPED_MESSAGE = "This computation stopped unexpectedly. Try other inputs.";

// The whole body of a compute thread: computes, asks for the figures of a solved result, sends
// one Computed message (dropped silently when the window is gone) and asks for a redraw. A
// failure inside the computation or the figure work is sent as an "INTERNAL_ERROR" result. Once
// the job's stop is requested its budgeted operations fail, and the thread ends without sending
// anything or asking for a redraw.
void compute_thread_main(ComputeJob job);
// The whole body of a re-render thread: draws each figure's SVG again in the job's theme (a figure
// that fails keeps its texts, without image), sends one Rerendered message and asks for a redraw.
// Once the job's stop is requested it draws no further figure and sends nothing.
void rerender_figures_thread(RerenderJob job);
