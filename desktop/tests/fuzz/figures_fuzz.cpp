// The figures of whole computations as the desktop makes them: a capability's input form filled
// with any texts (cap_forms.h) is solved through the compute bridge, and when it solves, the
// figure request builds its figures from the cached result, and each figure's text is made ready
// for the rasteriser.
#include "cap_forms.h"
#include "compute/bridge.h"
#include "compute/figures.h"
#include "figure_checks.h"
#include "figures/cache.h"
#include "figures/entry.h"

OL_FUZZ_INIT() { cap_forms(); }

OL_FUZZ_SEEDS() { return cap_form_seeds(); }

OL_FUZZ_TARGET(input) {
  const CapForms& s = cap_forms();
  if (s.forms.empty()) return;
  const DisplayResult r = run_computation_with(*s.model, s.doc, filled_cap_form(input));
  if (!r.solved) return;
  const JsonParseResult request = json_parse(r.request_text);
  if (!request.ok()) fuzz_fail("a solved request that does not read", r.request_text);
  const FigureRequestFields q = read_figure_request(*request.value);
  const std::vector<FigureRecord> figures = build_figures(s.model->pack, q.key, q.inputs, q.target, q.budget, q.ms,
                                                          cached_result_for(fig_cache_key(*request.value)));
  check_figure_records(figures, q.key);
  for (const FigureRecord& f : figures)
    for (bool dark : {false, true})
      if (prepare_figure_svg(f.svg, dark).rfind("<svg ", 0) != 0) fuzz_fail("a prepared document that is no svg element", f.svg);
}
