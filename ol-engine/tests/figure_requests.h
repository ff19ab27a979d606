// Whole figure requests of fixture rows ["entry", key, inputs, budget, tick, base ops, records]
// over the fixture capabilities, compared with the transcription's records.
#pragma once
#include <gtest/gtest.h>

#include <chrono>

#include "figure_runner.h"
#include "figures/entry.h"

namespace figfix {

// The figure requests of the rows that `pick` selects; how many there were.
inline std::size_t check_requests(const Json& rows, bool (*pick)(const Json&)) {
  std::size_t n = 0;
  for (const Json& row : rows.items()) {
    if (row.items()[0].text() != "entry" || !pick(row)) continue;
    ++n;
    const std::vector<Json>& f = row.items();
    SCOPED_TRACE(json_to_text(f[1]) + " " + json_to_text(f[2]) + " budget " + json_to_text(f[3]) + " tick " + json_to_text(f[4]));
    std::vector<NamedInput> inputs;
    for (const JsonMember& m : f[2].members()) inputs.push_back(NamedInput{m.first, json_to_input(m.second)});
    // The base computation as the desktop makes it, with its operation count.
    g_tick = std::chrono::microseconds(0);
    const std::uint64_t before = op_budget().counter;
    SolveOutcome base = solve(sweep_pack(), f[1].text(), inputs);
    const std::uint64_t ops = op_budget().counter - before;
    if (base.outcome != "SOLVED") {
      ADD_FAILURE() << base.message;
      continue;
    }
    EXPECT_EQ(ops, static_cast<std::uint64_t>(*f[5].as_i64()));
    g_tick = std::chrono::microseconds(*f[4].as_i64());
    std::optional<std::uint64_t> budget;
    if (!f[3].is_null()) budget = static_cast<std::uint64_t>(*f[3].as_i64());
    const auto figs = build_figures(sweep_pack(), f[1].text(), inputs, std::nullopt, budget, std::nullopt,
                                    CachedResult{base, ops}, [] { return g_now; });
    const std::vector<Json>& want = f[6].items();
    EXPECT_EQ(figs.size(), want.size());
    if (figs.size() != want.size()) continue;
    for (std::size_t i = 0; i < figs.size(); ++i) {
      EXPECT_EQ(figs[i].title, want[i].items()[1].text());
      EXPECT_EQ(figs[i].caption, want[i].items()[3].text());
      EXPECT_EQ(figs[i].svg, want[i].items()[2].text());
    }
  }
  return n;
}

}  // namespace figfix
