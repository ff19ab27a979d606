/*
 * Holds the process-wide lane switch and does bulk arithmetic on the op_budget() counter; asking
 * for room reserves nothing, so a caller must charge separately.
 */
#include "procedures/lane.h"

#include <atomic>

#include "py/arith.h"

namespace {
std::atomic<bool> g_lane_enabled{true};
}  // namespace

bool lane_enabled() { return g_lane_enabled.load(std::memory_order_relaxed); }
void lane_set_enabled(bool on) { g_lane_enabled.store(on, std::memory_order_relaxed); }

bool lane_budget_allows(std::uint64_t n) {
  // A stopped computation takes the steps over values, whose first operation fails.
  if (op_budget_stop_requested()) return false;
  const OpBudget& budget = op_budget();
  if (budget.limit == UINT64_MAX) return true;
  // The first test keeps the subtraction from wrapping; at limit 100 and counter 97, n = 3 fits
  // and 4 does not.
  return budget.counter <= budget.limit && budget.limit - budget.counter >= n;
}

void lane_budget_charge(std::uint64_t n) {
  OpBudget& budget = op_budget();
  budget.counter = UINT64_MAX - budget.counter < n ? UINT64_MAX : budget.counter + n;
}

void lane_budget_refund(std::uint64_t n) {
  OpBudget& budget = op_budget();
  // Stops at 0, since an unsigned wrap would look like a huge count.
  budget.counter = budget.counter < n ? 0 : budget.counter - n;
}
