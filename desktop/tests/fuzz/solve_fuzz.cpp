// Whole computations as the desktop makes them: a capability's input form filled with any texts
// (cap_forms.h) is written as a compute request, solved by the engine with the built-in model,
// written as the compute response and read back for display.
#include <algorithm>

#include "cap_forms.h"
#include "compute/bridge.h"

OL_FUZZ_INIT() { cap_forms(); }

OL_FUZZ_SEEDS() { return cap_form_seeds(); }

OL_FUZZ_TARGET(input) {
  const CapForms& s = cap_forms();
  if (s.forms.empty()) return;
  DisplayResult r = run_computation_with(*s.model, s.doc, filled_cap_form(input));
  // The engine's outcomes, and the bridge's own for a request text that does not read back (a
  // value that is not UTF-8).
  static const std::string kCodes[] = {"SOLVED",         "NEEDS_INPUT",  "INVALID_INPUT",
                                       "INTERNAL_ERROR", "OUT_OF_SCOPE", "UNRECOGNIZED_FORMAT"};
  if (std::find(std::begin(kCodes), std::end(kCodes), r.outcome) == std::end(kCodes)) fuzz_fail("an unknown outcome", r.outcome);
  if (r.solved && !r.message.empty()) fuzz_fail("a solved outcome with a message", r.message);
}
