// The budget of one figure request and the repetitions that spend it: at most 400 repeated
// computations, an operation total derived from the cost of one computation, and 250 ms of wall
// clock from the start of the request.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/solve.h"

using FigureClock = std::function<std::chrono::steady_clock::time_point()>;

inline constexpr std::uint64_t FIGURE_MAX_POINTS = 400;
inline constexpr std::int64_t FIGURE_TIME_LIMIT_US = 250000;
inline constexpr std::uint64_t FIGURE_MIN_OPS_PER_POINT = 2000;

struct FigureRunState {
  bool ms_given = false;
  double ms = 0;
  bool measured = false;
  std::uint64_t ops_per_point = 0;
  std::chrono::steady_clock::time_point started{};
  const Pack* pack = nullptr;
  std::string key;
  std::optional<std::string> target;
  std::uint64_t points_run = 0;
  std::uint64_t most_points = FIGURE_MAX_POINTS;
  std::uint64_t budgeted_ops = 0;
  std::uint64_t budgeted_points = 0;
  std::uint64_t ops_used = 0;
  bool limit_hit = false;
  FigureClock now = [] { return std::chrono::steady_clock::now(); };
};

std::uint64_t figure_point_cap(const FigureRunState& run);
std::uint64_t figure_operation_total(const FigureRunState& run);
// Microseconds since the request started; none when the clock reads earlier than the start.
std::optional<std::int64_t> figure_elapsed_us(const FigureRunState& run);

// One repetition under the budget: its outcome when it is a clean "SOLVED" result.
std::optional<SolveOutcome> run_point(FigureRunState& run, const std::vector<NamedInput>& inputs);
// How many further repetitions fit the budget.
std::uint64_t runs_left(const FigureRunState& run);
