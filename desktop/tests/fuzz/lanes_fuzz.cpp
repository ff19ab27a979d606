// The numeric kernels' plain-double lane against the steps over runtime values: a capability's
// input form filled with any texts (cap_forms.h) is written as the desktop's compute request and
// solved with the lane on and with it off. Both must write the same response, byte for byte, and
// count the same budgeted operations; so must they with the operation budget armed at a point the
// input picks, at or below what the computation takes, where both fail at the same operation.
//
// Each input is first solved once unmeasured, so that the procedures' per-thread constants exist
// before either lane is measured.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cap_forms.h"
#include "compute/bridge.h"
#include "engine/request.h"
#include "engine/solve.h"
#include "procedures/lane.h"
#include "py/arith.h"

OL_FUZZ_INIT() { cap_forms(); }

OL_FUZZ_SEEDS() { return cap_form_seeds(); }

namespace {

struct Answer {
  std::string response;
  std::uint64_t ops = 0;
};

// The response to the read request and the budgeted operations it took, on the chosen lane,
// under a budget of `budget` operations (none: unbounded).
Answer respond(const ComputeRequestArgs& args, bool lane, std::optional<std::uint64_t> budget) {
  const Model& model = *cap_forms().model;
  lane_set_enabled(lane);
  OpBudget& b = op_budget();
  b.limit_hit = false;
  if (budget) op_budget_arm(*budget);
  Answer a;
  const std::uint64_t before = b.counter;
  solve_write(a.response, model.pack, args.key, args.inputs, args.target, nullptr);
  a.ops = b.counter - before;
  op_budget_disarm();
  b.limit_hit = false;
  lane_set_enabled(true);
  return a;
}

void expect_same(const Answer& on, const Answer& off, const char* what) {
  if (on.response != off.response)
    fuzz_fail(what, "lane on:  " + on.response.substr(0, 2000) + "\nlane off: " + off.response.substr(0, 2000));
  if (on.ops != off.ops)
    fuzz_fail(what, "operations " + std::to_string(on.ops) + " on the lane, " + std::to_string(off.ops) + " off it; " +
                        on.response.substr(0, 2000));
}

}  // namespace

OL_FUZZ_TARGET(input) {
  if (cap_forms().forms.empty()) return;
  const std::string request = compute_request_text(filled_cap_form(input));
  const ComputeRequestRead read = read_compute_request(request);
  if (!read.ok()) return;  // a value that is not UTF-8 makes no request
  const ComputeRequestArgs& args = *read.args;
  respond(args, true, std::nullopt);
  const Answer off = respond(args, false, std::nullopt), on = respond(args, true, std::nullopt);
  expect_same(on, off, "the lanes answered differently");
  if (on.ops == 0) return;
  std::uint64_t pick = 0;
  for (unsigned char c : input) pick = pick * 131 + c;
  const std::uint64_t budget = 1 + pick % on.ops;
  expect_same(respond(args, true, budget), respond(args, false, budget), "the lanes answered differently under a budget");
}
