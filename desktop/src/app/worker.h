// The bodies of the threads that compute for the window, and the messages they send back to the
// UI thread over the application's result channel.
#pragma once
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "channel.h"
#include "compute/bridge.h"
#include "compute/figures.h"
#include "data/input_rows.h"
#include "data/model_data.h"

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

// What a compute thread owns: everything is a copy, so it shares nothing mutable with the UI.
struct ComputeJob {
  ChannelSender<WorkerMessage> sender;
  CapForm form;
  ModelRecord record;
  std::function<void()> request_redraw;  // asks the toolkit for a new frame; may be empty
  std::uint64_t seq = 0;
  bool dark = false;
};

// What a re-render thread owns: copies of the shown figures (their images shared), the theme to
// draw them in and the sequence number its message carries.
struct RerenderJob {
  ChannelSender<WorkerMessage> sender;
  std::vector<RenderedFigure> figures;
  std::function<void()> request_redraw;
  std::uint64_t seq = 0;
  bool dark = false;
};

inline constexpr const char* COMPUTATION_STOPPED_MESSAGE = "This computation stopped unexpectedly. Try other inputs.";

// The whole body of a compute thread: computes, asks for the figures of a solved result, sends
// one Computed message (dropped silently when the window is gone) and asks for a redraw. A
// failure inside the computation or the figure work is sent as an "INTERNAL_ERROR" result.
void compute_thread_main(ComputeJob job);
// The whole body of a re-render thread: draws each figure's SVG again in the job's theme (a figure
// that fails keeps its texts, without image), sends one Rerendered message and asks for a redraw.
void rerender_figures_thread(RerenderJob job);
