#include "app/worker.h"

#include <utility>

namespace {

DisplayResult stopped_result() {
  DisplayResult r;
  r.outcome = "INTERNAL_ERROR";
  r.message = COMPUTATION_STOPPED_MESSAGE;
  return r;
}

bool stopped(const std::shared_ptr<const OpBudgetStop>& stop) { return stop && stop->requested(); }

}  // namespace

void compute_thread_main(ComputeJob job) {
  Computed msg;
  msg.seq = job.seq;
  msg.dark = job.dark;
  {
    const OpBudgetWatch watch(job.stop.get());
    try {
      msg.result = run_computation(job.record, job.form);
      if (msg.result.solved && !stopped(job.stop))
        msg.figures = request_figures(job.record.model, msg.result.request_text, job.dark, 2.0f);
    } catch (...) {
      msg.result = stopped_result();
      msg.figures.clear();
    }
  }
  // A stopped computation's result (a failure of its stopped operations, or figures cut short)
  // is not the result of its inputs: nothing of it leaves the thread.
  if (stopped(job.stop)) return;
  job.sender.send(WorkerMessage{std::move(msg)});
  if (job.request_redraw) job.request_redraw();
}

void rerender_figures_thread(RerenderJob job) {
  for (RenderedFigure& f : job.figures) {
    if (stopped(job.stop)) return;
    f.image = render_figure(f.svg, job.dark, 2.0f);
  }
  job.sender.send(WorkerMessage{Rerendered{std::move(job.figures), job.seq, job.dark}});
  if (job.request_redraw) job.request_redraw();
}
