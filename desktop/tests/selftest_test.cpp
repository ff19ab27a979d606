/*
 * Checks the self-test's worker count, its printed report with the PASS or FAIL verdict, and a
 * real worker run over the built-in model. The report tests fill in the counts by hand and compare
 * the text, which fixes column widths, rounding and list limits. Workers put their reports into
 * one SelftestShared as pairs, and the position in a pair picks the model's id when the report is
 * printed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "selftest/selftest.h"

namespace {

// The line break that ends the report adds no empty last line, so back() is the SUMMARY line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::size_t n = 0;
  // With start position 0, rfind can match only at the beginning of the line; the comparison adds
  // 1 or 0.
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

TEST(Selftest, WorkerCount) {
  // Each pair is the reported count and the threads wanted: 0 gives 2, and 16 is cut to 8.
  const std::pair<unsigned, unsigned> cases[] = {{0, 2}, {1, 1}, {2, 2}, {8, 8}, {16, 8}};
  for (auto [reported, threads] : cases) EXPECT_EQ(selftest_thread_count(reported), threads) << reported;
}

TEST(Selftest, ReportOfAPassingRun) {
  ModelReport r;
  r.capabilities = r.solved = 5;
  r.figures = 3;
  r.capabilities_with_figures = 2;
  r.explained = 4;
  // Times are rounded for printing: 12.5 ms shows as 12, 4.4 ms as 4, and the total of 0.06 s as
  // 0.1.
  r.elapsed_ms = 12.5;
  r.slowest_ms = 4.4;
  r.slowest_name = "energy_systems/energy_b";
  AskCounts ask{5, 4, 5};
  MathCounts math{5, 5, 8, 3, {}};
  std::string out;
  EXPECT_TRUE(selftest_report_text(out, {{0, r}}, {"energy_systems"}, ask, math, 0.06, 8));
  EXPECT_EQ(out,
            "model                       caps  solved  figures  explain        ms\n"
            "energy_systems                 5       5        3        4        12\n"
            "ASK example_questions=5 read_as_own_capability=4 (80.0%) own_in_top6=5 (100.0%)\n"
            "MATH formulas=5 typeset=5 (100.00%) shown_as_text=0 conditions=8 conditions_with_typeset_math=3 failed=0\n"
            "SUMMARY models=1 capabilities=5 solved=5 not_answered=0 crashed=0 figures=3 (capabilities with figures 2) "
            "figures_not_drawn=0 explained=4 slowest=4ms (energy_systems/energy_b) total=0.1s threads=8 => PASS\n");
}

TEST(Selftest, FailureListsAreCutButCountedAndDecideTheVerdict) {
  ModelReport a, b;
  a.capabilities = 50;
  a.solved = 5;
  // The lists just pass their limits: 45 and 41 entries against 40 printed lines, 22 against 20.
  // The totals must still give the full numbers.
  for (int i = 0; i < 45; ++i) a.not_answered.push_back("energy_systems/c" + std::to_string(i) + ": NEEDS_INPUT x");
  a.slowest_ms = 7.0;
  a.slowest_name = "first";
  b.slowest_ms = 7.0;  // equally slow: the first one keeps its place
  b.slowest_name = "second";
  for (int i = 0; i < 3; ++i) b.crashed.push_back("other/k" + std::to_string(i));
  for (int i = 0; i < 41; ++i) b.figures_not_drawn.push_back("other/k#f" + std::to_string(i));
  MathCounts math{3, 1, 0, 0, {}};
  for (int i = 0; i < 22; ++i) math.failed.push_back("m/k" + std::to_string(i) + ": not a node: 42");
  std::string out;
  // Reports are printed in the order given (already sorted by model position).
  EXPECT_FALSE(selftest_report_text(out, {{0, a}, {1, b}}, {"energy_systems", "other"}, AskCounts{}, math, 0.0, 2));
  const auto lines = lines_of(out);
  EXPECT_EQ(count_prefix(lines, "  not answered: "), 40u);
  EXPECT_EQ(count_prefix(lines, "  crashed: "), 3u);
  EXPECT_EQ(count_prefix(lines, "  figure not drawn: "), 40u);
  EXPECT_EQ(count_prefix(lines, "  formula not typeset: "), 20u);
  EXPECT_EQ(lines.at(1).rfind("energy_systems ", 0), 0u);
  EXPECT_EQ(lines.at(2).rfind("other ", 0), 0u);
  EXPECT_EQ(lines.at(3), "  not answered: energy_systems/c0: NEEDS_INPUT x");
  // With no questions asked, the shares print as 0.0% and not as the result of a division by zero.
  EXPECT_NE(out.find("ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)\n"),
            std::string::npos);
  EXPECT_NE(out.find("MATH formulas=3 typeset=1 (33.33%) shown_as_text=2 conditions=0 conditions_with_typeset_math=0 "
                     "failed=22\n"),
            std::string::npos);
  EXPECT_EQ(lines.back(),
            "SUMMARY models=2 capabilities=50 solved=5 not_answered=45 crashed=3 figures=0 (capabilities with figures 0) "
            "figures_not_drawn=41 explained=0 slowest=7ms (first) total=0.0s threads=2 => FAIL");

  // Each failure alone fails the run; the ASK numbers never do.
  ModelReport ok;
  ok.capabilities = ok.solved = 1;
  ModelReport drawn_badly = ok;
  drawn_badly.figures_not_drawn = {"energy_systems/k#sweep"};
  ModelReport crashed = ok;
  crashed.crashed = {"energy_systems/k"};
  ModelReport unsolved = ok;
  // Its not_answered list stays empty, so the verdict must come from comparing solved with
  // capabilities, not from the lists alone.
  unsolved.solved = 0;
  MathCounts one_failure{1, 0, 0, 0, {"energy_systems/k: g: row"}};
  const std::string ids[] = {"energy_systems"};
  const std::vector<std::string> id_list(std::begin(ids), std::end(ids));
  std::string sink;
  EXPECT_TRUE(selftest_report_text(sink, {{0, ok}}, id_list, AskCounts{9, 0, 0}, MathCounts{}, 0, 1));
  EXPECT_FALSE(selftest_report_text(sink, {{0, drawn_badly}}, id_list, AskCounts{}, MathCounts{}, 0, 1));
  EXPECT_FALSE(selftest_report_text(sink, {{0, crashed}}, id_list, AskCounts{}, MathCounts{}, 0, 1));
  EXPECT_FALSE(selftest_report_text(sink, {{0, unsolved}}, id_list, AskCounts{}, MathCounts{}, 0, 1));
  EXPECT_FALSE(selftest_report_text(sink, {{0, ok}}, id_list, AskCounts{}, one_failure, 0, 1));
}

TEST(Selftest, WorkerReportsTheBuiltinModel) {
  SelftestShared shared;
  // The first call takes the model at position 0 and adds its report. It runs the real
  // capabilities, so one that is no longer solved fails this test.
  selftest_run_capability(shared);
  ASSERT_EQ(shared.reports.size(), 1u);
  const ModelReport& r = shared.reports[0].second;
  EXPECT_EQ(shared.reports[0].first, 0u);
  EXPECT_GT(r.capabilities, 0u);
  EXPECT_EQ(r.solved, r.capabilities);
  EXPECT_TRUE(r.not_answered.empty());
  EXPECT_TRUE(r.crashed.empty());
  EXPECT_EQ(r.slowest_name.rfind("energy_systems/energy_", 0), 0u);
  // Every later worker finds no model left.
  selftest_run_capability(shared);
  EXPECT_EQ(shared.reports.size(), 1u);
}

}  // namespace
