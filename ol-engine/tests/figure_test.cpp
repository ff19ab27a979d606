/*
 * Checks the figure code in two ways: rows of JSON tables go through the drawing, text and entry
 * functions and must match exactly, and hand-built states probe budgets, unit parsing, input
 * rewriting and the one-slot result cache. Tests that compute do so through a pack whose run
 * function is replaced by a scripted one. That function reads g_script and moves g_now, which the
 * fake clock reports, so no test depends on real time. A test must assign g_script before it
 * triggers a run, because call counts and outputs stay there from the test before. g_now is not
 * reset either, so only differences from a run's start have meaning.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "figure_fixture.h"
#include "figures/cache.h"
#include "figures/charts.h"
#include "figures/entry.h"
#include "figures/run.h"
#include "figures/svg.h"
#include "figures/values.h"
#include "py/arith.h"
#include "text.h"

namespace {

using figfix::num;
using figfix::read_json;
using figfix::texts;

// An axis is stored in the tables as [low, high, log]. The flag x picks the horizontal or vertical
// constructor, since both take the same three values.
PlotAxis axis_arg(const Json& a, bool x) {
  const double lo = num(a.items()[0]), hi = num(a.items()[1]);
  const bool log = a.items()[2].as_bool();
  return x ? x_axis(lo, hi, log) : y_axis(lo, hi, log);
}

// Each wanted record is an array in the order slug, title, svg, caption. The ASSERT on the size
// leaves only this helper when it fails, which keeps the loop from indexing past the shorter list;
// the calling test carries on.
void expect_records(const std::vector<FigureRecord>& got, const Json& want) {
  ASSERT_EQ(got.size(), want.items().size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::vector<Json>& r = want.items()[i].items();
    EXPECT_EQ(got[i].slug, r[0].text());
    EXPECT_EQ(got[i].title, r[1].text());
    EXPECT_EQ(got[i].svg, r[2].text());
    EXPECT_EQ(got[i].caption, r[3].text());
  }
}

// Every primitive of the transcription's table, compared byte for byte.
TEST(FigurePrimitives, TableFromTranscription) {
  const Json rows = read_json("fixtures/figures/primitives.json");
  // Without a lower bound on the row count, an empty or cut-off table would let the loop pass
  // without checking anything.
  ASSERT_GT(rows.items().size(), 300u);
  for (const Json& row : rows.items()) {
    const std::string& op = row.items()[0].text();
    const std::vector<Json>& a = row.items()[1].items();
    const Json& want = row.items()[2];
    SCOPED_TRACE(op + " " + json_to_text(row.items()[1]));
    // Reads argument i as a count. The result of as_i64 is dereferenced unchecked, so the table
    // must hold a whole number there.
    const auto n = [&](std::size_t i) { return static_cast<std::size_t>(*a[i].as_i64()); };
    if (op == "escape") {
      EXPECT_EQ(svg_escape_text(a[0].text()), want.text());
    } else if (op == "capitalize_first") {
      EXPECT_EQ(capitalize_first(a[0].text()), want.text());
    } else if (op == "lower_first_word") {
      EXPECT_EQ(lower_first_word(a[0].text()), want.text());
    } else if (op == "lowercase_first_letter") {
      EXPECT_EQ(lowercase_first_letter(a[0].text()), want.text());
    } else if (op == "strip_paren_suffix") {
      EXPECT_EQ(strip_paren_suffix(a[0].text()), want.text());
    } else if (op == "computed_title") {
      EXPECT_EQ(computed_title(a[0].text()), want.text());
    } else if (op == "shorten_keep_tail") {
      EXPECT_EQ(shorten_keep_tail(a[0].text(), n(1)), want.text());
    } else if (op == "text_shorten") {
      EXPECT_EQ(text_shorten(a[0].text(), n(1)), want.text());
    } else if (op == "ticks") {
      const std::vector<double> got = axis_ticks(x_axis(num(a[0]), num(a[1]), a[2].as_bool()));
      // A wrong count ends the whole test here, since this ASSERT sits in the test body; the rows
      // after it are then not compared.
      ASSERT_EQ(got.size(), want.items().size());
      // Plain equality on doubles, with no tolerance: a tick that differs in its last bit fails.
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], num(want.items()[i])) << i;
    } else if (op == "path") {
      std::vector<PlotPoint> pts;
      for (const Json& p : a[0].items()) pts.push_back({p.items()[0].as_bool(), num(p.items()[1]), num(p.items()[2])});
      EXPECT_EQ(svg_path_data(pts, axis_arg(a[1], true), axis_arg(a[2], false)), want.text());
    } else if (op == "legend") {
      std::vector<LegendEntry> entries;
      for (const Json& e : a[0].items()) entries.push_back({e.items()[0].text(), e.items()[1].text()});
      std::string out;
      svg_series_legend(out, entries);
      EXPECT_EQ(out, want.text());
    } else if (op == "axes") {
      // A null in the table means that the axis is absent, which svg_axes is told by a null
      // pointer. The optionals own the axes, so they have to outlive the call that gets their
      // addresses.
      std::optional<PlotAxis> x, y;
      if (!a[0].is_null()) x = axis_arg(a[0], true);
      if (!a[1].is_null()) y = axis_arg(a[1], false);
      std::string out;
      svg_axes(out, x ? &*x : nullptr, y ? &*y : nullptr, a[2].text(), a[3].text(), a[4].text());
      EXPECT_EQ(out, want.text());
    } else if (op == "caption_item") {
      const std::vector<Json>& it = a[0].items();
      Json value = it[3];
      // JSON has no literal for infinity or NaN, so the table spells them as strings. Both become
      // the number 1e999, which is too large for a double, so the two cases take the same path
      // from here on.
      if (value.is_string() && (value.text() == "inf" || value.text() == "nan")) value = Json::number("1e999");
      const std::optional<std::string> got = output_caption_item(OutputItem{it[0].text(), it[1].text(), it[2].text(), value});
      if (want.is_null()) {
        // The streamed *got is evaluated only when the expectation fails, which is when got holds
        // a value, so an empty optional is not dereferenced.
        EXPECT_FALSE(got) << *got;
      } else {
        // A missing caption is compared as "(none)" and shows up as a readable mismatch.
        EXPECT_EQ(got.value_or("(none)"), want.text());
      }
    } else if (op == "complex_short") {
      EXPECT_EQ(format_complex_short({num(a[0].items()[0]), num(a[0].items()[1])}), want.text());
    } else if (op == "document" || op == "document_plain") {
      std::vector<FigureRecord> list;
      if (op == "document") {
        // All calls append to one list, so the expected records also cover what happens once
        // several figures exist and what a call without a product does. The titles contain < and &
        // to bring escaping into play, and CLIPID appears twice so that both the reference and the
        // definition must change together.
        for (int i = 0; i < 5; ++i)
          svg_document(" Your inputs: a = 1.", "energy-battery-pack-sizing", list,
                       FigureProduct{"a < b & c " + std::to_string(i), "<g clip-path=\"url(#CLIPID)\"><clipPath id=\"CLIPID\"/></g>",
                                     "Caption " + std::to_string(i) + "."});
        svg_document("", "energy-x", list, std::nullopt);
      } else {
        svg_document("", "k", list, FigureProduct{"T", "<rect/>", "C"});
      }
      expect_records(list, want);
    } else {
      // A new operation in the table fails loudly here until a branch is added for it.
      ADD_FAILURE() << "unknown operation " << op;
    }
  }
}

// Six calls with one key leave four records, numbered from 1 in the slug and in the ids. The fifth
// and sixth products add nothing.
TEST(FigureDocument, StylesheetIdsAndTheFifthFigure) {
  // Pins the length of the stylesheet, so an edit that changes its size must also change this
  // number.
  EXPECT_EQ(figure_stylesheet().size(), 1230u);
  std::vector<FigureRecord> list;
  for (int i = 0; i < 6; ++i) svg_document("", "energy-battery-pack-sizing", list, FigureProduct{"t", "CLIPID CLIPID", "c"});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].slug, "energy-battery-pack-sizing-live-1");
  EXPECT_NE(list[0].svg.find("aria-labelledby=\"olr-energy-battery-pack-sizing-1-t\""), std::string::npos);
  // The body was "CLIPID CLIPID": every occurrence has to be replaced by the figure's own id, not
  // just the first.
  EXPECT_NE(list[0].svg.find("olr-energy-battery-pack-sizing-1-k olr-energy-battery-pack-sizing-1-k</svg>"), std::string::npos);
  EXPECT_NE(list[3].svg.find("<desc id=\"olr-energy-battery-pack-sizing-4-d\">c</desc>"), std::string::npos);
}

TEST(FigureCharts, BarChartsAndGridsFromTranscription) {
  const Json rows = read_json("fixtures/figures/charts.json");
  ASSERT_GT(rows.items().size(), 20u);
  for (const Json& row : rows.items()) {
    const std::string& op = row.items()[0].text();
    const std::vector<Json>& a = row.items()[1].items();
    // The arguments can be long, so the trace shows their first 200 characters.
    SCOPED_TRACE(op + " " + json_to_text(row.items()[1]).substr(0, 200));
    std::string got;
    if (op == "bar") {
      std::vector<BarSeries> series;
      for (const Json& s : a[1].items()) {
        BarSeries b{s.items()[0].text(), {}};
        // A null in the table becomes an empty optional, which keeps a missing bar distinct from a
        // bar of height 0.
        for (const Json& v : s.items()[1].items())
          b.values.push_back(v.is_null() ? std::nullopt : std::optional<double>(num(v)));
        series.push_back(std::move(b));
      }
      std::vector<std::size_t> hl;
      for (const Json& h : a[2].items()) hl.push_back(static_cast<std::size_t>(*h.as_i64()));
      got = figure_bar_chart(texts(a[0]), series, hl, a[3].text(), a[4].text(), a[5].text());
    } else {
      std::vector<std::vector<double>> grid;
      for (const Json& r : a[0].items()) {
        // The row is added before its numbers are read, so an empty row in the table stays an
        // empty row in the grid.
        grid.emplace_back();
        for (const Json& v : r.items()) grid.back().push_back(num(v));
      }
      got = figure_signed_grid(grid, texts(a[1]), texts(a[2]), a[3].text());
    }
    EXPECT_EQ(got, row.items()[2].text());
  }
}

// ---- The entry through the fixture pack.

struct Script {
  // Tests fill this struct by position, as in Script{outputs, ops}, so the order of the fields
  // matters.
  std::vector<OutputEntry> outputs;
  std::uint64_t ops = 0;  // budgeted operations each run spends
  int calls = 0;
  std::chrono::microseconds tick{0};  // how far each run moves the fake clock
  // Looked at only after the operations are spent, so a refused run still uses up budget.
  bool refuse = false;
};
// One shared instance, because scripted_run is a plain function and has nowhere else to keep
// state. Assigning a new Script also sets calls back to 0.
Script g_script;
std::chrono::steady_clock::time_point g_now{};

// The test runner: spends the script's operations (a run stopped by its limit is not handled) and
// answers the scripted outputs.
RunResult scripted_run(std::string_view, const ProcInputs&) {
  // Counted before anything can stop the run, so calls includes runs that are cut off or refused.
  ++g_script.calls;
  g_now += g_script.tick;
  for (std::uint64_t i = 0; i < g_script.ops; ++i)
    if (!op_budget_check().ok()) return RunNotHandled{};
  if (g_script.refuse) return RunRefused{"the script refuses"};
  return RunSolved{g_script.outputs, 0.0};
}

// The pack is built once, on first use, and lives until the program ends. FigureRunState keeps a
// pointer to it, which a temporary pack would leave dangling.
const Pack& fixture_pack() {
  static const Pack pack = [] {
    Pack p = figfix::load_fixture_pack();
    p.run = scripted_run;
    return p;
  }();
  return pack;
}

// The lambda reads g_now at each call instead of capturing it, so a clock handed out earlier sees
// later moves of the time.
FigureClock fake_clock() {
  return [] { return g_now; };
}

std::vector<NamedInput> inputs_of(const Json& object) {
  std::vector<NamedInput> out;
  for (const JsonMember& m : object.members()) out.push_back(NamedInput{m.first, json_to_input(m.second)});
  return out;
}

TEST(FigureEntry, ScriptedOutcomesFromTranscription) {
  const Json cases = read_json("fixtures/figures/entry.json");
  ASSERT_GE(cases.items().size(), 10u);
  for (const Json& c : cases.items()) {
    // A case is laid out as [key, inputs, output rows, expected records], and an output row as
    // [name, value, unit].
    const std::vector<Json>& f = c.items();
    SCOPED_TRACE(json_to_text(c).substr(0, 300));
    const std::vector<NamedInput> inputs = inputs_of(f[1]);
    SolveOutcome o = make_outcome("SOLVED", "");
    for (const Json& row : f[2].items())
      o.values.push_back(OutputRow{row.items()[0].text(), row.items()[1], row.items()[2].text()});
    // Clears the call count, so that the check for 0 below speaks about this case alone.
    g_script = Script{};
    const auto figs = build_figures(fixture_pack(), f[0].text(), inputs, std::nullopt, std::nullopt, std::nullopt,
                                    CachedResult{o, 10}, fake_clock());
    EXPECT_EQ(g_script.calls, 0);  // the cached result stands in for the base computation
    expect_records(figs, f[3]);
  }
}

TEST(FigureEntry, BaseComputedWhenNothingIsCached) {
  const Json cases = read_json("fixtures/figures/entry.json");
  // Takes the second case by position, so inserting a row before it in the table changes what this
  // test compares. Its expected records are reused to show that a computed base result draws the
  // same figures as a cached one.
  const std::vector<Json>& f = cases.items().at(1).items();  // P = 7.25 kW, the pack's own unit
  g_script = Script{{{"P", Json::number("7.25")}}, 50};
  const std::vector<NamedInput> none;
  expect_records(build_figures(fixture_pack(), "fig_power", none, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               fake_clock()),
                 f[3]);
  EXPECT_EQ(g_script.calls, 1);

  // A cached result that is not solved is ignored; a base run that fails gives no figures.
  g_script = Script{{}, 0};
  SolveOutcome refused = make_outcome("INVALID_INPUT", "no");
  EXPECT_TRUE(build_figures(fixture_pack(), "fig_power", none, std::nullopt, std::nullopt, std::nullopt,
                            CachedResult{refused, 1}, fake_clock())
                  .empty());
  // The single call shows that the refused result was not used as the base: a run was made
  // instead, and its empty outputs lead to no figures.
  EXPECT_EQ(g_script.calls, 1);
  EXPECT_TRUE(build_figures(fixture_pack(), "not_a_key", none, std::nullopt, 5, 2.0, std::nullopt, fake_clock()).empty());
}

// ---- The budget of one request.

FigureRunState fresh_run() {
  // The start is the current fake time, so a new state has used 0 ms however far earlier tests
  // moved the clock.
  FigureRunState run;
  run.pack = &fixture_pack();
  run.key = "fig_power";
  run.now = fake_clock();
  run.started = g_now;
  return run;
}

TEST(FigureRun, OperationTotalsAndCaps) {
  FigureRunState run = fresh_run();
  run.measured = true;
  run.ops_per_point = 10000;
  run.ms_given = true;
  run.ms = 2;
  // 2250000 is 450 * 10000 / 2. At 0.5 ms the same product would be 9000000, but 4000000 is
  // expected, so the total is held to a ceiling.
  EXPECT_EQ(figure_operation_total(run), 2250000u);
  run.ms = 0.5;
  EXPECT_EQ(figure_operation_total(run), 4000000u);
  EXPECT_EQ(figure_point_cap(run), 400u);
  run.ops_per_point = 20000;
  // The next two checks pin a boundary. At 20000 operations per point the most_points of 10 is set
  // aside and the cap is 400; at 19999 the 10 applies.
  run.most_points = 10;
  EXPECT_EQ(figure_point_cap(run), 400u);
  run.ops_per_point = 19999;
  EXPECT_EQ(figure_point_cap(run), 10u);
  // Without ms the total comes from the point count: 3000 * 40 * 3 / 2 = 180000. The last case
  // multiplies past 64 bits and must not wrap round to a small total. Its result also shows that
  // the 4000000 ceiling does not apply on this path.
  run.ms_given = false;
  run.most_points = 40;
  run.ops_per_point = 3000;
  EXPECT_EQ(figure_operation_total(run), 180000u);
  run.ops_per_point = UINT64_MAX / 2;
  EXPECT_EQ(figure_operation_total(run), UINT64_MAX / 2);  // saturated, then halved
}

TEST(FigureRun, FirstRunMeasuresAndLaterRunsAreBudgeted) {
  g_script = Script{{{"P", Json::number("1")}}, 500};
  FigureRunState run = fresh_run();
  run.most_points = 40;
  ASSERT_TRUE(run_point(run, {}));
  EXPECT_TRUE(run.measured);
  // The first run is charged more than it spent. Later runs are charged what they really use, as
  // the 10 operations of the refusal at the end show.
  EXPECT_EQ(run.ops_per_point, 2000u);  // 500 operations charge 2000
  EXPECT_EQ(run.ops_used, 2000u);
  // The measuring run stays out of the budgeted counters, which feed the average cost used by
  // runs_left.
  EXPECT_EQ(run.budgeted_points, 0u);

  // Without ms: total = 2000 * 40 * 3 / 2 = 120000; allowance max(3000, 15000).
  g_script.ops = 14000;
  // 14000 operations fit the allowance of 15000, so this run finishes; the 16000 tried next do
  // not.
  ASSERT_TRUE(run_point(run, {}));
  EXPECT_EQ(run.budgeted_points, 1u);
  EXPECT_EQ(run.budgeted_ops, 14000u);
  EXPECT_EQ(op_budget().limit, UINT64_MAX);  // restored after the run

  // A run past its allowance is cut off by the limit: nothing, but its operations are charged.
  g_script.ops = 16000;
  EXPECT_FALSE(run_point(run, {}));
  EXPECT_TRUE(run.limit_hit);
  // The fact that the limit was reached moves into the run state, while the flag on the shared
  // budget is cleared so that later work does not start out as already stopped.
  EXPECT_FALSE(op_budget().limit_hit);
  EXPECT_EQ(op_budget().limit, UINT64_MAX);
  // The charge is 15001 and not 15000, because the check that fails is counted too.
  EXPECT_EQ(run.budgeted_ops, 14000u + 15001u);
  // The run that was cut off counts as a point as well. The division below is in whole numbers:
  // 88999 / 14500 = 6 runs left, with the average of the two budgeted runs as the price of one.
  EXPECT_EQ(run.points_run, 3u);
  // runs_left by operations: (120000 - 2000 - 29001) / (29001 / 2).
  EXPECT_EQ(runs_left(run), (120000u - 2000u - 29001u) / (29001u / 2));

  // A refusal counts as a point and charges its operations.
  g_script.ops = 10;
  g_script.refuse = true;
  const std::uint64_t used = run.ops_used;
  EXPECT_FALSE(run_point(run, {}));
  // The flag describes the latest run only: the refusal has cleared what the cut-off run set.
  EXPECT_FALSE(run.limit_hit);
  EXPECT_EQ(run.points_run, 4u);
  EXPECT_EQ(run.ops_used, used + 10);
}

TEST(FigureRun, WallClockGates) {
  g_script = Script{{{"P", Json::number("1")}}, 0};
  FigureRunState run = fresh_run();
  // With 10 points run in 100 ms, at most (250000 - 100000) / 10000 = 15 are left.
  run.points_run = 10;
  run.measured = true;
  run.ops_per_point = 2000;
  // Time moves after the state took its start, so the run is now 100 ms old.
  g_now += std::chrono::milliseconds(100);
  EXPECT_EQ(runs_left(run), 15u);
  // A clock reading earlier than the start skips the time tests.
  run.started = g_now + std::chrono::seconds(1);
  // With the time tests skipped, the point cap decides: 400 minus the 10 points already run.
  EXPECT_EQ(runs_left(run), 390u);
  // After 250 ms nothing is left and run_point gives nothing without computing.
  run.started = g_now - std::chrono::milliseconds(250);
  // Exactly 250 ms already counts as used up.
  EXPECT_EQ(runs_left(run), 0u);
  const int calls = g_script.calls;
  EXPECT_FALSE(run_point(run, {}));
  EXPECT_EQ(g_script.calls, calls);
  // A run that was not started is not a point, unlike one that started and failed.
  EXPECT_EQ(run.points_run, 10u);
}

TEST(FigureRun, PointCapAndOperationTotalStopRuns) {
  g_script = Script{{{"P", Json::number("1")}}, 0};
  FigureRunState run = fresh_run();
  run.most_points = 2;
  EXPECT_TRUE(run_point(run, {}));
  EXPECT_TRUE(run_point(run, {}));
  EXPECT_EQ(runs_left(run), 0u);
  EXPECT_FALSE(run_point(run, {}));
  EXPECT_EQ(g_script.calls, 2);

  FigureRunState spent = fresh_run();
  // These fields stand in for a first measuring run. No point has been run and no time has passed,
  // so only the operation total can stop the call below.
  spent.measured = true;
  spent.ops_per_point = 2000;
  spent.most_points = 10;
  spent.ops_used = 30000;  // the whole total of 2000 * 10 * 3 / 2
  EXPECT_FALSE(run_point(spent, {}));
  EXPECT_EQ(spent.points_run, 0u);
  EXPECT_EQ(runs_left(spent), 0u);
}

// A request whose runs take 30 ms each by the injected clock ends within its 250 ms.
TEST(FigureRun, SlowRunsNeverPassTheTimeLimit) {
  g_script = Script{{{"P", Json::number("1")}}, 0};
  // Each run moves the clock itself, so the loop ends by time, without sleeping.
  g_script.tick = std::chrono::milliseconds(30);
  FigureRunState run = fresh_run();
  int got = 0;
  while (run_point(run, {})) ++got;
  // Run n starts at 30 * (n - 1) ms. The ninth starts at 240 ms and is let through, because the
  // gate looks at the time before a run and not at when it will end.
  EXPECT_EQ(got, 9);  // the tenth would start at 270 ms
  EXPECT_EQ(runs_left(run), 0u);
}

// ---- Output values and input rewriting.

TEST(FigureValues, SplitNumberUnit) {
  struct Case {
    const char* text;
    std::optional<std::pair<double, std::string>> want;
  };
  // The cases fix the grammar. The Unicode minus and outer spaces are accepted, and a bare number
  // has an empty unit. An e counts as an exponent only when digits follow, so "5eV" is 5 with unit
  // eV while "2.5e3Pa" is 2500 Pa. A number too large for a double gives nothing, and so does a
  // rest that begins with an operator or a bracket.
  const Case cases[] = {
      {"\u22124.5 kW", std::pair(-4.5, "kW")}, {"3*x", std::nullopt},   {"7", std::pair(7.0, "")},
      {"e5 m", std::nullopt},                  {"2.5e3Pa", std::pair(2500.0, "Pa")}, {"5eV", std::pair(5.0, "eV")},
      {"1e400 m", std::nullopt},               {"  12.5 kW ", std::pair(12.5, "kW")}, {".", std::nullopt},
      {"+.5 (m)", std::nullopt},               {"-3e-2 m", std::pair(-0.03, "m")},   {"1e+2x", std::pair(100.0, "x")},
      {"4 / s", std::nullopt},                 {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(split_number_unit(c.text), c.want) << c.text;
}

TEST(FigureValues, NumbersTextsAndComplexValues) {
  const std::vector<OutputItem> items = {{"x", "", "", Json::array({Json::number("1"), Json::number("2"), Json::number("3")})},
                                         {"s", "", "", Json::string("12")},
                                         {"v", "", "", Json::number("2.5")}};
  // Indices count from 0: index 2 is the third value, and index 3 is past the end and gives
  // nothing.
  EXPECT_FALSE(output_number(items, {"x", 3}));
  EXPECT_EQ(output_number(items, {"x", 2}), 3.0);
  // A string made of digits is not taken for a number.
  EXPECT_FALSE(output_number(items, {"s", {}}));
  EXPECT_EQ(output_number(items, {"v", {}}), 2.5);
  EXPECT_FALSE(output_number(items, {"none", {}}));

  // The alternatives of InputValue are picked by index: 0 is JSON, 1 text, 2 a 64-bit integer, 3 a
  // double. Reordering the variant would break these constructions.
  EXPECT_EQ(fig::input_value_text(InputValue(std::in_place_index<3>, 0.1)), "0.1");
  EXPECT_EQ(fig::input_value_text(InputValue(std::in_place_index<2>, -7)), "-7");
  EXPECT_EQ(fig::input_value_text(InputValue(std::in_place_index<0>, Json::boolean(true))), "true");
  EXPECT_FALSE(fig::input_value_text(InputValue(std::in_place_index<0>, Json::array())));
  EXPECT_FALSE(fig::input_value_text(InputValue(std::in_place_index<0>, Json::null())));

  const std::string names[] = {"x1", "x2"};
  const std::optional<double> values[] = {std::nullopt, 2.0};
  EXPECT_EQ(answer_texts(names, values, 0, 2), (std::vector<std::string>{"x1: no answer", "x2: 2"}));

  EXPECT_FALSE(json_complex_value(Json::string("3")));
  // An object needs both parts, and both must be finite; 1e999 in the next check is not. A plain
  // number is accepted, with an imaginary part of 0.
  EXPECT_FALSE(json_complex_value(Json::object({{"re", Json::number("1")}})));
  EXPECT_FALSE(json_complex_value(Json::object({{"re", Json::number("1")}, {"im", Json::number("1e999")}})));
  const auto c = json_complex_value(Json::number("2.5"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->re, 2.5);
  EXPECT_EQ(c->im, 0.0);
  EXPECT_FALSE(json_short_text(Json::number("1")));
  // One entry that is not a number voids the whole list, whereas an empty list is a valid result
  // of size 0.
  EXPECT_FALSE(json_finite_numbers({Json::number("1"), Json::string("a")}));
  EXPECT_EQ(json_finite_numbers({})->size(), 0u);
}

TEST(FigureValues, OutputsOfAProcedureAndOfAFormula) {
  SolveOutcome o = make_outcome("SOLVED", "");
  o.values = {{"Q", Json::number("2"), "kW"}, {"zz", Json::number("1"), ""}};
  // Meanings are looked up by output name in the pack. The unknown name zz is kept, with an empty
  // meaning, and is not dropped.
  const auto items = figure_outputs(fixture_pack(), "fig_power", o);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].meaning, "reactive power");
  EXPECT_EQ(items[0].unit, "kW");
  EXPECT_EQ(items[1].meaning, "");
  // Not a procedure: the single numeric answer under the solved-for symbol.
  o.solved_for = "y";
  // An infinite answer still produces an item, but its value is null. With no value at all, as
  // checked last, there is no item. The rows left in o.values are ignored for a formula.
  o.value = INFINITY;
  o.unit = "m";
  const auto formula = figure_outputs(fixture_pack(), "some_formula", o);
  ASSERT_EQ(formula.size(), 1u);
  EXPECT_EQ(formula[0].name, "y");
  EXPECT_TRUE(formula[0].value.is_null());
  o.value.reset();
  EXPECT_TRUE(figure_outputs(fixture_pack(), "some_formula", o).empty());
}

// Throws if the input does not hold text or the index is out of range, so each use also checks
// that the input was rewritten as text.
std::string text_of(const std::vector<NamedInput>& in, std::size_t i) { return std::get<std::string>(in.at(i).value); }

TEST(FigureInputs, SweepInputsWriteTheQuantityAsTyped) {
  const std::vector<NamedInput> inputs = {{"P", InputValue(std::in_place_index<1>, "2 kW")},
                                          {"v", InputValue(std::in_place_index<0>, Json::array())},
                                          {"n", InputValue(std::in_place_index<2>, 3)}};
  SweepAxis p;
  p.name = "P";
  p.entered_unit = "kW";
  EXPECT_EQ(text_of(sweep_inputs(inputs, p, 2.5), 0), "2.5 kW");
  // Quantities keep a decimal part, so 3 is written as "3.0"; only whole-number axes drop it.
  EXPECT_EQ(text_of(sweep_inputs(inputs, p, 3), 0), "3.0 kW");
  p.entered_unit.clear();
  EXPECT_EQ(text_of(sweep_inputs(inputs, p, 2.5), 0), "2.5");
  EXPECT_EQ(std::get<std::int64_t>(sweep_inputs(inputs, p, 2.5).at(2).value), 3);  // others copied

  SweepAxis n;
  n.name = "P";
  n.whole_number = true;
  // Halves round away from zero in both directions, and NaN is written as 0.
  EXPECT_EQ(text_of(sweep_inputs(inputs, n, 2.5), 0), "3");
  EXPECT_EQ(text_of(sweep_inputs(inputs, n, -2.5), 0), "-3");
  EXPECT_EQ(text_of(sweep_inputs(inputs, n, NAN), 0), "0");

  SweepAxis v;
  v.name = "v";
  // The whole list is written out again from list_values, with only the chosen element replaced.
  // The array in the input itself is empty here and contributes nothing.
  v.element = true;
  v.element_index = 1;
  v.list_values = {1, 2, 3};
  EXPECT_EQ(text_of(sweep_inputs(inputs, v, 7), 1), "1.0, 7.0, 3.0");
  // Matrices separate values by spaces and rows by semicolons. element_index runs through all the
  // values row by row, and when row_length does not divide the count, the last row is simply
  // shorter.
  v.matrix = true;
  v.element_index = 0;
  v.row_length = 2;
  v.list_values = {1, 2, 3, 4};
  EXPECT_EQ(text_of(sweep_inputs(inputs, v, 9), 1), "9.0 2.0; 3.0 4.0");
  v.row_length = 3;
  EXPECT_EQ(text_of(sweep_inputs(inputs, v, 9), 1), "9.0 2.0 3.0; 4.0");
  // An index past the end leaves the inputs unchanged instead of ending the figure job.
  v.element_index = 4;
  const auto same = sweep_inputs(inputs, v, 9);
  ASSERT_EQ(same.size(), 3u);
  EXPECT_EQ(std::get<Json>(same[1].value), Json::array());

  SweepAxis t;
  t.name = "P";
  t.text = "gate with 8 inputs";
  // The range is half-open and counts from 0: "gate with " takes up positions 0 to 9, so 10 to 11
  // covers just the "8". The replacement may be longer than what it replaces.
  t.text_start = 10;
  t.text_end = 11;
  EXPECT_EQ(text_of(sweep_inputs(inputs, t, 12), 0), "gate with 12 inputs");
  EXPECT_EQ(text_of(inputs_with_text(inputs, "n", "x"), 2), "x");
}

TEST(FigureInputs, SeriesLabelsAndListedCandidates) {
  const std::vector<OutputItem> items = {{"I", "A", "branch currents", Json::array()}, {"k", "1", "", Json::number("1")}};
  // Index 0 is shown to readers as entry 1. A unit of "1" is left out of the label, and an output
  // without a meaning, or one not found, falls back to its name.
  EXPECT_EQ(series_label(items, {"I", 0}), "Branch currents, entry 1 (A)");
  EXPECT_EQ(series_label(items, {"k", {}}), "K");  // the name, capitalised, without a unit part
  EXPECT_EQ(series_label(items, {"missing", {}}), "Missing");

  std::vector<InputDescriptor> d(3);
  d[0].symbol = "a", d[0].type = "number";
  d[1].symbol = "b", d[1].type = "integer";
  d[2].symbol = "v", d[2].type = "vector";
  const std::vector<std::string> listed = {"1", "2", "3"};
  SweepAxis c;
  c.name = "a", c.value = 2;
  // The answer depends on the type of the input and not just on the value. 2 is found for the
  // number a, yet the same 2 is reported as not listed for the integer b. The vector v is not
  // reported, while a name without a descriptor is.
  EXPECT_FALSE(candidate_not_listed(listed, d, c));
  c.value = 2.5;
  EXPECT_TRUE(candidate_not_listed(listed, d, c));
  c.name = "b", c.value = 2;
  EXPECT_TRUE(candidate_not_listed(listed, d, c));
  c.name = "v";
  EXPECT_FALSE(candidate_not_listed(listed, d, c));
  c.name = "none";
  EXPECT_TRUE(candidate_not_listed(listed, d, c));
}

// A request whose key text could not be written has an empty key: it never finds a stored
// result, even one stored under an empty key text.
TEST(FigureCache, EmptyKeyTextIsAMiss) {
  SolveOutcome o = make_outcome("SOLVED", "");
  // There is a single slot, so each assignment replaces the stored result.
  last_result_slot() = LastResult{o, "", 5};
  EXPECT_FALSE(cached_result_for(""));
  last_result_slot() = LastResult{o, "[\"k\",{},null]", 5};
  const auto hit = cached_result_for("[\"k\",{},null]");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->ops, 5u);
  EXPECT_TRUE(cached_result_for("[\"k\",{},null]"));  // a second request hits again
  // The key text must match as a whole; a difference in its last part is enough for a miss.
  EXPECT_FALSE(cached_result_for("[\"k\",{},\"y\"]"));
  // The slot outlives the test, so it is emptied to keep this result from answering a later
  // request.
  drop_last_result(last_result_slot());
}

}  // namespace
