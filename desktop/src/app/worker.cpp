#include "app/worker.h"

#include <utility>

namespace {

DisplayResult stopped_result() {
  DisplayResult r;
  r.outcome = "INTERNAL_ERROR";
  r.message = COMPUTATION_STOPPED_MESSAGE;
  return r;
}

}  // namespace

void compute_thread_main(ComputeJob job) {
  Computed msg;
  msg.seq = job.seq;
  msg.dark = job.dark;
  try {
    msg.result = run_computation(job.record, job.form);
    if (msg.result.solved) msg.figures = request_figures(job.record.model, msg.result.request_text, job.dark, 2.0f);
  } catch (...) {
    msg.result = stopped_result();
    msg.figures.clear();
  }
  job.sender.send(WorkerMessage{std::move(msg)});
  if (job.request_redraw) job.request_redraw();
}

void rerender_figures_thread(RerenderJob job) {
  for (RenderedFigure& f : job.figures) f.image = render_figure(f.svg, job.dark, 2.0f);
  job.sender.send(WorkerMessage{Rerendered{std::move(job.figures), job.seq, job.dark}});
  if (job.request_redraw) job.request_redraw();
}
