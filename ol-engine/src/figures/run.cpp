/*
 * Rations the repeated computations of one figure request by count, by operations and by wall
 * clock. The first run_point call runs without an operation limit and measures the cost of one
 * computation; later calls run under an allowance derived from it. FigureRunState carries the
 * tallies between calls, while the operation counter and its limit flag live in op_budget.
 * runs_left turns the same tallies into a forecast that callers use to choose how many samples to
 * request.
 */
#include "figures/run.h"

#include <algorithm>
#include <cmath>

#include "py/arith.h"

namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The division tests for overflow before multiplying; a zero `a` must skip it.
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

// The range is checked first because casting a double outside it is undefined. The upper bound is
// 2^64.
std::uint64_t to_u64_saturating(double v) {
  if (!(v > 0)) return 0;  // negative or NaN
  if (v >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(v);
}

// Restores the unlimited per-thread operation limit on every way out of a budgeted repetition,
// and hands the limit-hit flag over to the run.
class ArmedLimit {
 public:
  ArmedLimit(std::uint64_t allowance, bool& hit) : hit_(hit) { op_budget_arm(allowance); }
  ~ArmedLimit() {
    op_budget_disarm();
    // Cleared after being copied, so the next armed run does not inherit this one's flag.
    hit_ = op_budget().limit_hit;
    op_budget().limit_hit = false;
  }
  ArmedLimit(const ArmedLimit&) = delete;
  ArmedLimit& operator=(const ArmedLimit&) = delete;

 private:
  bool& hit_;
};

}  // namespace

std::uint64_t figure_point_cap(const FigureRunState& run) {
  if (run.ms_given && run.measured && run.ops_per_point >= 20000) return FIGURE_MAX_POINTS;
  return run.most_points;
}

std::uint64_t figure_operation_total(const FigureRunState& run) {
  // A total worth 450 / ms computations, at most 400: 3 ms gives 150 and 0.5 ms gives 400. A zero
  // ms divides to infinity, which std::min also brings to 400.
  if (run.ms_given) return to_u64_saturating(std::min(450.0 / run.ms, 400.0) * static_cast<double>(run.ops_per_point));
  return sat_mul(sat_mul(run.ops_per_point, run.most_points), 3) / 2;
}

std::optional<std::int64_t> figure_elapsed_us(const FigureRunState& run) {
  const auto d = run.now() - run.started;
  if (d < std::chrono::steady_clock::duration::zero()) return std::nullopt;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
  return static_cast<std::int64_t>(s.count()) * 1000000 + static_cast<std::int64_t>(ns.count()) / 1000;
}

std::optional<SolveOutcome> run_point(FigureRunState& run, const std::vector<NamedInput>& inputs) {
  // Reset before the gates, so a refusal by them is not mistaken for an operation limit hit.
  run.limit_hit = false;
  if (run.points_run >= figure_point_cap(run)) return std::nullopt;
  if (run.measured && figure_operation_total(run) <= run.ops_used) return std::nullopt;
  if (const auto us = figure_elapsed_us(run); us && *us >= FIGURE_TIME_LIMIT_US) return std::nullopt;
  // Counted before solving, so failed computations use up the count too.
  ++run.points_run;
  SolveOutcome out;
  if (!run.measured) {
    const std::uint64_t before = op_budget().counter;
    out = solve(*run.pack, run.key, inputs, run.target);
    const std::uint64_t ops = std::max(op_budget().counter - before, FIGURE_MIN_OPS_PER_POINT);
    run.ops_per_point = run.ops_used = ops;
    run.measured = true;
  } else {
    const std::uint64_t total = figure_operation_total(run);
    const std::uint64_t remaining = total > run.ops_used ? total - run.ops_used : 0;
    // One and a half times the measured cost or an eighth of the total, whichever is larger, but
    // no more than remains. At 10000 operations per point and 400 points without ms, the total is
    // 6000000 and the allowance 750000.
    std::uint64_t allowance = std::max(sat_add(run.ops_per_point, run.ops_per_point / 2), total / 8);
    allowance = std::max<std::uint64_t>(std::min(allowance, remaining), 1);
    const std::uint64_t before = op_budget().counter;
    {
      // The inner scope ends the guard before run.limit_hit is read below, since its destructor
      // sets that flag.
      ArmedLimit limit(allowance, run.limit_hit);
      out = solve(*run.pack, run.key, inputs, run.target);
    }
    const std::uint64_t ops = op_budget().counter - before;
    run.ops_used = sat_add(run.ops_used, ops);
    run.budgeted_ops = sat_add(run.budgeted_ops, ops);
    ++run.budgeted_points;
    if (run.limit_hit) return std::nullopt;
  }
  if (out.outcome != "SOLVED") return std::nullopt;
  return out;
}

std::uint64_t runs_left(const FigureRunState& run) {
  const std::uint64_t cap = figure_point_cap(run);
  const std::uint64_t by_count = cap > run.points_run ? cap - run.points_run : 0;
  std::uint64_t left = by_count;
  if (run.measured) {
    std::uint64_t per_point = run.ops_per_point;
    // Once budgeted runs exist, their average replaces the first measurement as the expected cost.
    if (run.budgeted_points != 0) per_point = std::max<std::uint64_t>(run.budgeted_ops / run.budgeted_points, 1);
    const std::uint64_t total = figure_operation_total(run);
    const std::uint64_t by_ops = (total > run.ops_used ? total - run.ops_used : 0) / std::max<std::uint64_t>(per_point, 1);
    left = std::min(by_count, by_ops);
  }
  const std::int64_t elapsed = figure_elapsed_us(run).value_or(0);
  if (elapsed > FIGURE_TIME_LIMIT_US - 1) return 0;
  if (run.points_run == 0) return left;
  // The average time so far, at least 1 to avoid dividing by zero: 10 points in 50000 us cost 5000
  // each, so the remaining 200000 us fit 40 more.
  const std::uint64_t per_time = std::max<std::uint64_t>(static_cast<std::uint64_t>(elapsed) / run.points_run, 1);
  const std::uint64_t by_time = static_cast<std::uint64_t>(FIGURE_TIME_LIMIT_US - elapsed) / per_time;
  return std::min(by_time, left);
}
