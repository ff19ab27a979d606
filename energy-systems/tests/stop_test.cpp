// A computation asked to stop from another thread: the plain-double lane is refused to it, and a
// long solve ends soon after the request with the failure of an operation past its limit.
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../../ol-engine/tests/cpu_clock.h"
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
// Newton passes run on the steps over values (several hundred milliseconds of work unstopped). The
// request comes once the solve has done 20 ms of work, and the solve ends well within 100 ms of
// work after it. Work is the worker's processor time, which a loaded machine does not stretch
// the way it stretches the wall clock, and the operations the solve counted. The worker first
// solves a two-bus network, so that what a thread builds on its first solve is not counted.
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
  OpBudgetStop stop;
  SolveOutcome warm, stopped;
  std::uint64_t stopped_ops = 0;
  double ended = 0;  // the worker's processor time when its solve returned
  std::promise<double> started;  // the worker's processor time when the long solve starts
  std::future<double> long_solve = started.get_future();
  std::thread worker([&] {
    warm = solve(pack, "energy_newton_load_flow", {{"lines", std::string("1 2 0.01 0.1 0")}, {"loads", std::string("2 0.3 0.1")}});
    OpBudgetWatch watched(&stop);
    const std::uint64_t before = op_budget().counter;
    started.set_value(cpu_clock::this_thread());
    stopped = solve(pack, "energy_newton_load_flow", inputs);
    stopped_ops = op_budget().counter - before;
    ended = cpu_clock::this_thread();
  });
  const std::optional<clockid_t> clock = cpu_clock::of(worker.native_handle());
  std::optional<double> asked;
  if (clock && long_solve.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
    asked = cpu_clock::wait_for_work(*clock, long_solve.get() + 0.020);
  stop.request();
  worker.join();
  // Unstopped, the same network runs all its passes.
  const std::uint64_t before = op_budget().counter;
  const SolveOutcome whole = solve(pack, "energy_newton_load_flow", inputs);
  const std::uint64_t whole_ops = op_budget().counter - before;
  lane_set_enabled(lane);

  EXPECT_EQ(warm.outcome, "SOLVED") << warm.message;
  ASSERT_TRUE(asked) << "the solve ended before it had done 20 ms of work: " << stopped.message;
  EXPECT_EQ(stopped.outcome, "INTERNAL_ERROR") << stopped.message;
  EXPECT_LT(ended - *asked, 0.100);
  EXPECT_EQ(whole.message, "AC load flow by Newton-Raphson: the load flow did not converge in 40 iterations.");
  // The request ended the stopped run early in its work: it counted less than half the
  // operations of the whole run.
  EXPECT_LT(2 * stopped_ops, whole_ops);
}

}  // namespace
