// The self-test: every capability of every built-in model computed with its worked example
// through the window's own compute road, its figures drawn, every documented example question
// asked and every formula tree typeset, reported on standard output.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

inline constexpr unsigned SELFTEST_MAX_THREADS = 8;
inline constexpr float FORMULA_SIZE = 21.0f;
inline constexpr float CONDITION_SIZE = 15.5f;
inline constexpr std::size_t MAX_NOT_ANSWERED_LINES = 40;
inline constexpr std::size_t MAX_NOT_DRAWN_LINES = 40;
inline constexpr std::size_t MAX_NOT_TYPESET_LINES = 20;
// The exit status of a self-test that could not run to its verdict.
inline constexpr int SELFTEST_FATAL_STATUS = 101;

// What one worker collects for one model.
struct ModelReport {
  std::vector<std::string> not_answered;
  std::vector<std::string> crashed;
  std::vector<std::string> figures_not_drawn;
  double slowest_ms = 0.0;
  std::string slowest_name;
  unsigned capabilities = 0;
  unsigned solved = 0;
  unsigned figures = 0;
  unsigned capabilities_with_figures = 0;
  unsigned explained = 0;
  double elapsed_ms = 0.0;
};

// What the workers share.
struct SelftestShared {
  std::atomic<std::size_t> next_model{0};
  bool verbose = false;
  std::mutex mutex;
  std::vector<std::pair<std::size_t, ModelReport>> reports;  // (model position, report)
};

struct AskCounts {
  unsigned questions = 0, read_as_own = 0, own_in_top6 = 0;
};

struct MathCounts {
  unsigned formulas = 0, typeset = 0, conditions = 0, conditions_with_typeset_math = 0;
  std::vector<std::string> failed;
};

// Runs the self-test and returns the exit status: 0 for PASS, 1 for FAIL, SELFTEST_FATAL_STATUS
// when it could not finish (its message is written only in verbose mode).
int run_selftest();

// The body of one worker thread: takes models from the shared counter until none is left.
void selftest_run_capability(SelftestShared& shared);

// The number of workers for the parallelism the platform reports (0: it reports none).
unsigned selftest_thread_count(unsigned reported);

// The table, the failure lists, the ASK, MATH and SUMMARY lines for reports ordered by model
// position (the header line is not included). Returns whether the verdict is PASS.
bool selftest_report_text(std::string& out, const std::vector<std::pair<std::size_t, ModelReport>>& reports,
                          const std::vector<std::string>& model_ids, const AskCounts& ask, const MathCounts& math,
                          double total_s, unsigned threads);
