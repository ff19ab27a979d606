// A computation asked to stop from another thread: the plain-double lane is refused to it, and a
// long solve ends soon after the request with the failure of an operation past its limit.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/solve.h"
#include "lib/model.h"
#include "procedures/lane.h"
#include "py/arith.h"

namespace {

TEST(StopRequest, RefusesTheLane) {
  OpBudgetStop stop;
  OpBudgetWatch watched(&stop);
  EXPECT_TRUE(lane_budget_allows(1000));
  stop.request();
  EXPECT_FALSE(lane_budget_allows(1));
  EXPECT_FALSE(lane_budget_allows(0));
}

// A chain of 80 buses with tiny impedances, whose mismatch never falls below the tolerance: all 40
// Newton passes run on the steps over values (several hundred milliseconds unstopped). The solve
// is still running when the request comes 20 ms after its start, and it ends well within 100 ms
// of it.
TEST(StopRequest, EndsALongLoadFlowSoon) {
  std::string lines, loads;
  for (int k = 1; k < 80; ++k) {
    lines += std::to_string(k) + " " + std::to_string(k + 1) + " 0.00001 0.0001 0; ";
    loads += std::to_string(k + 1) + " 0.3 0.1; ";
  }
  const std::vector<NamedInput> inputs = {{"lines", lines}, {"loads", loads}};
  const Pack& pack = model_data().pack;
  const bool lane = lane_enabled();
  lane_set_enabled(false);  // the slowest road, so that the solve outlasts the request
  // A machine under load can hold a thread off its core for longer than the bound once, so the
  // stopped run is tried up to three times and the quickest end is kept; its outcome must hold
  // every time.
  std::chrono::steady_clock::duration best = std::chrono::hours(1);
  for (int attempt = 0; attempt < 3 && best >= std::chrono::milliseconds(100); ++attempt) {
    OpBudgetStop stop;
    SolveOutcome stopped;
    std::thread worker([&] {
      OpBudgetWatch watched(&stop);
      stopped = solve(pack, "energy_newton_load_flow", inputs);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto asked = std::chrono::steady_clock::now();
    stop.request();
    worker.join();
    best = std::min(best, std::chrono::steady_clock::now() - asked);
    EXPECT_EQ(stopped.outcome, "INTERNAL_ERROR") << stopped.message;
  }
  EXPECT_LT(best, std::chrono::milliseconds(100));

  // Unstopped, the same network runs all its passes (and takes far longer than the stopped run).
  const auto t0 = std::chrono::steady_clock::now();
  const SolveOutcome whole = solve(pack, "energy_newton_load_flow", inputs);
  const auto took = std::chrono::steady_clock::now() - t0;
  lane_set_enabled(lane);
  EXPECT_EQ(whole.message, "AC load flow by Newton-Raphson: the load flow did not converge in 40 iterations.");
  EXPECT_GT(took, std::chrono::milliseconds(200));
}

}  // namespace
