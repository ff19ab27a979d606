// The sweep figures: the x-y plot, the logic readers, the sweep sampling, and whole figure
// requests over the fixture capabilities, compared byte for byte with the transcription's texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "figure_fixture.h"
#include "figure_requests.h"
#include "figure_runner.h"
#include "figures/entry.h"
#include "figures/logic.h"
#include "figures/sweep.h"
#include "figures/values.h"
#include "figures/xyplot.h"
#include "py/arith.h"
#include "py/repr.h"
#include "num.h"
#include "text.h"

namespace {

using figfix::num;
using figfix::read_json;
using figfix::g_now;
using figfix::g_tick;
using figfix::sweep_pack;
using figfix::check_requests;

const Json& sweep_rows() {
  static const Json rows = read_json("fixtures/figures/sweeps.json");
  return rows;
}

TEST(FigureXy, PlotsFromTranscription) {
  std::size_t n = 0;
  for (const Json& row : sweep_rows().items()) {
    if (row.items()[0].text() != "xy") continue;
    ++n;
    const std::vector<Json>& a = row.items()[1].items();
    SCOPED_TRACE(json_to_text(row.items()[1]).substr(0, 300));
    XyPlot p;
    for (const Json& s : a[0].items()) {
      PlotSeries ps{s.items()[0].text(), {}};
      for (const Json& pt : s.items()[1].items())
        ps.points.push_back({pt.items()[0].as_bool(), num(pt.items()[1]), num(pt.items()[2])});
      p.series.push_back(std::move(ps));
    }
    for (const Json& b : a[1].items())
      p.bands.push_back({num(b.items()[0]), b.items()[1].is_null() ? std::nullopt : std::optional(b.items()[1].text())});
    p.x_low = num(a[2]);
    p.x_high = num(a[3]);
    p.x_title = a[4].text();
    p.y_title = a[5].text();
    if (!a[6].is_null()) p.marker = PlotMarker{num(a[6].items()[0]), num(a[6].items()[1]), a[6].items()[2].text()};
    p.title = a[7].text();
    p.points_mode = a[8].as_bool();
    p.log_x = a[9].as_bool();
    EXPECT_EQ(svg_xy_plot(p), row.items()[2].text());
  }
  EXPECT_GE(n, 10u);
}

SweepAxis axis_of(const Json& a) {
  SweepAxis x;
  x.value = num(*a.find("value"));
  x.whole_number = a.find("whole")->as_bool();
  x.decades = a.find("decades")->as_bool();
  x.additive = a.find("additive")->as_bool();
  if (!a.find("effect_step")->is_null()) x.effect_step = num(*a.find("effect_step"));
  if (!a.find("lower")->is_null()) x.lower = num(*a.find("lower"));
  if (!a.find("upper")->is_null()) x.upper = num(*a.find("upper"));
  if (const Json* p = a.find("presets"); !p->is_null()) {
    x.preset_values.emplace();
    for (const Json& v : p->items()) x.preset_values->push_back(num(v));
  }
  return x;
}

TEST(FigureSweepSampling, ValuesAndOrderFromTranscription) {
  std::size_t n = 0;
  for (const Json& row : sweep_rows().items()) {
    const std::string& op = row.items()[0].text();
    if (op == "values") {
      ++n;
      const std::vector<double> got = sweep_values(axis_of(row.items()[1]), static_cast<std::size_t>(*row.items()[2].as_i64()));
      const std::vector<Json>& want = row.items()[3].items();
      ASSERT_EQ(got.size(), want.size()) << json_to_text(row);
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], num(want[i])) << json_to_text(row) << " " << i;
    } else if (op == "order") {
      std::vector<std::size_t> want;
      for (const Json& v : row.items()[2].items()) want.push_back(static_cast<std::size_t>(*v.as_i64()));
      EXPECT_EQ(coarse_to_fine_order(static_cast<std::size_t>(*row.items()[1].as_i64())), want);
    }
  }
  EXPECT_GE(n, 10u);
}

// ---- Whole requests over the fixture capabilities.

bool regime_case(const Json& row) { return row.items()[1].text() == "fig_regime"; }
bool choice_case(const Json& row) { return row.items()[1].text() == "fig_choice" || row.items()[1].text() == "fig_many"; }
bool plane_case(const Json& row) { return row.items()[1].text() == "fig_vectors" || row.items()[1].text() == "fig_plane"; }
bool roots_case(const Json& row) { return row.items()[1].text() == "fig_roots"; }
bool graph_case(const Json& row) { return row.items()[1].text() == "fig_graph"; }
bool cells_case(const Json& row) { return row.items()[1].text() == "fig_cells"; }
bool kind_case(const Json& row) {
  return choice_case(row) || regime_case(row) || plane_case(row) || roots_case(row) || graph_case(row) || cells_case(row);
}

TEST(FigureSweepEntry, RequestsFromTranscription) {
  EXPECT_GE(check_requests(sweep_rows(), [](const Json& r) { return !kind_case(r); }), 10u);
}

// A figure kind called by hand after the base computation: the call's inputs, a measured run on
// the fake clock and the base record (which points at the inputs, so the call stays in place).
struct HandCall {
  std::vector<NamedInput> inputs;
  FigureRunState run;
  FigureBase base;
  bool solved = false;

  HandCall(const std::string& key, const Json& call, const std::string& answer) {
    for (const JsonMember& m : call.members()) inputs.push_back(NamedInput{m.first, json_to_input(m.second)});
    g_tick = std::chrono::microseconds(0);
    SolveOutcome outcome = solve(sweep_pack(), key, inputs);
    solved = outcome.outcome == "SOLVED";
    run.pack = &sweep_pack();
    run.key = key;
    run.now = [] { return g_now; };
    run.started = g_now;
    run.measured = true;
    run.ops_per_point = 3000;
    base.outputs = figure_outputs(sweep_pack(), key, outcome);
    base.answer_text = answer;
    base.inputs = &inputs;
  }
};

// Which answer holds over a grid of two inputs (an 11 x 11 grid, and a 5 x 5 one on fewer runs).
TEST(FigureSeveralAnswers, RequestsFromTranscription) { EXPECT_EQ(check_requests(sweep_rows(), regime_case), 2u); }

// Given axes: a fifth answer abandons the grid, fewer than 8 answered cells or a single answer
// draw nothing, and blank cells stay blank; the side follows runs_left (24 runs: nothing, 25: 5 x 5,
// 100: 7 x 7), and a grid the time limit cuts short counts only its answered cells.
TEST(FigureSeveralAnswers, GridsOfGivenAxesFromTranscription) {
  std::size_t n = 0;
  for (const Json& row : sweep_rows().items()) {
    if (row.items()[0].text() != "grid") continue;
    ++n;
    const std::vector<Json>& f = row.items();
    SCOPED_TRACE(json_to_text(f[1]) + " " + json_to_text(f[2]) + " budget " + json_to_text(f[4]));
    HandCall c(f[1].text(), f[2], f[6].text());
    ASSERT_TRUE(c.solved);
    if (!f[4].is_null()) c.run.most_points = static_cast<std::uint64_t>(*f[4].as_i64());
    std::vector<SweepAxis> ab(2);
    for (std::size_t i = 0; i < 2; ++i) {
      const Json& a = f[3].items()[i];
      ab[i].name = a.find("name")->text();
      ab[i].label = a.find("label")->text();
      ab[i].value = num(*a.find("value"));
      if (!a.find("category")->is_null()) ab[i].category_output = a.find("category")->text();
    }
    g_tick = std::chrono::microseconds(*f[8].as_i64());
    const std::vector<SweepAxis> axes;
    FigureContext ctx{c.run, c.base, axes};
    const auto p = figure_several_answers(ctx, ab[0], ab[1]);
    EXPECT_EQ(c.run.points_run, static_cast<std::uint64_t>(*f[7].as_i64()));
    if (f[5].is_null()) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, f[5].items()[0].text());
    EXPECT_EQ(p->body, f[5].items()[1].text());
    EXPECT_EQ(p->caption, f[5].items()[2].text());
  }
  EXPECT_EQ(n, 8u);
}

// The two-entry vectors of a call drawn among its figures (the offset of another unit left out),
// and the rows of a two-column matrix input coloured by a list answer.
TEST(FigurePlane, RequestsFromTranscription) { EXPECT_EQ(check_requests(sweep_rows(), plane_case), 2u); }

// A weighted edges input with a ringed source and a filled best node.
TEST(FigureGraph, RequestsFromTranscription) { EXPECT_EQ(check_requests(sweep_rows(), graph_case), 1u); }

// A matrix answer beside an edge-list answer, which the graph draws instead.
TEST(FigureMatrixCells, RequestsFromTranscription) { EXPECT_EQ(check_requests(sweep_rows(), cells_case), 1u); }

// The complex answers traced over the first ranked axis, on a full and a small budget.
TEST(FigureRootLocus, RequestsFromTranscription) { EXPECT_EQ(check_requests(sweep_rows(), roots_case), 2u); }

// The answer for every choice of a choice or yes/no input (and the inputs passed over: too few runs
// left, 13 choices, answers within 1e-12 of their size).
TEST(FigureChoices, RequestsFromTranscription) { EXPECT_EQ(check_requests(sweep_rows(), choice_case), 6u); }

// The outward search of a whole-steps axis, on a given axis after the base computation.
TEST(FigureSweepEntry, OutwardSearchFromTranscription) {
  std::size_t n = 0;
  for (const Json& row : sweep_rows().items()) {
    if (row.items()[0].text() != "sweep") continue;
    ++n;
    const std::vector<Json>& f = row.items();
    SCOPED_TRACE(json_to_text(f[2]) + " " + json_to_text(f[3]));
    HandCall c(f[1].text(), f[2], f[7].text());
    ASSERT_TRUE(c.solved);
    c.base.primary = "y";
    const Json& a = f[3];
    SweepAxis axis;
    axis.name = a.find("name")->text();
    axis.label = a.find("label")->text();
    axis.value = num(*a.find("value"));
    axis.whole_number = a.find("whole")->as_bool();
    axis.whole_steps = a.find("whole_steps")->as_bool();
    axis.lower = num(*a.find("lower"));
    if (!a.find("category")->is_null()) axis.category_output = a.find("category")->text();
    for (const Json& s : a.find("series")->items()) axis.series.push_back(SeriesRef{s.text(), {}});
    g_tick = std::chrono::microseconds(*f[5].as_i64());
    const std::vector<SweepAxis> axes;
    FigureContext ctx{c.run, c.base, axes};
    const auto p = figure_sweep_plot(ctx, axis, static_cast<std::size_t>(*f[4].as_i64()));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, f[6].items()[0].text());
    EXPECT_EQ(p->body, f[6].items()[1].text());
    EXPECT_EQ(p->caption, f[6].items()[2].text());
  }
  EXPECT_EQ(n, 2u);
}

// ---- The logic readers, by the examples of their rules.

TEST(FigureLogic, ScanLogicExpr) {
  struct Case {
    const char* text;
    std::vector<std::string> variables;  // empty: nothing
    std::size_t occurrences;
  };
  const Case cases[] = {
      {"a and b", {"a", "b"}, 2},
      {"a", {}, 0},
      {"not a", {"a"}, 1},
      {"A & a", {"A", "a"}, 2},
      {"(p -> q) <-> (\u00acq -> \u00acp)", {"p", "q"}, 4},
      {"p <- q", {}, 0},
      {"x1 xor x2 xor x3 xor x4 xor x5 xor x6", {"x1", "x2", "x3", "x4", "x5", "x6"}, 6},
      {"x1 xor x2 xor x3 xor x4 xor x5 xor x6 xor x7", {}, 0},
      {"a & 1", {"a"}, 1},
      {"a & 2", {}, 0},
      {"a & 1.0", {}, 0},
      {"TRUE or a", {"a"}, 1},
      {"b AND a And b", {"a", "b"}, 3},
      {"a => b", {"a", "b"}, 2},
      {"a = b", {}, 0},
      {"a \u2227 b \u2228 c", {"a", "b", "c"}, 3},
      {"a ^ caf\u00e9", {}, 0},
  };
  for (const Case& c : cases) {
    const auto s = scan_logic_expr(c.text);
    if (c.variables.empty()) {
      EXPECT_FALSE(s) << c.text;
      continue;
    }
    ASSERT_TRUE(s) << c.text;
    EXPECT_EQ(s->variables, c.variables) << c.text;
    EXPECT_EQ(s->occurrences.size(), c.occurrences) << c.text;
  }
  const auto p = scan_logic_expr("(p -> q) <-> (\u00acq -> \u00acp)");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->occurrences[0].start, 1u);
  EXPECT_EQ(p->occurrences[2].name, "q");
  std::string long_text(397, ' ');
  long_text += "a|b";
  EXPECT_TRUE(scan_logic_expr(long_text));
  EXPECT_FALSE(scan_logic_expr(long_text + " "));  // 401 bytes
}

TEST(FigureLogic, ParseBoolAssignments) {
  const auto a = parse_bool_assignments("a = 1, b: FALSE; c=t");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 3u);
  const std::string t = "a = 1, b: FALSE; c=t";
  EXPECT_EQ(t.substr((*a)[0].start, (*a)[0].end - (*a)[0].start), "1");
  EXPECT_EQ(t.substr((*a)[1].start, (*a)[1].end - (*a)[1].start), "FALSE");
  EXPECT_EQ(t.substr((*a)[2].start, (*a)[2].end - (*a)[2].start), "t");
  for (const char* bad : {"a = yes", "a = 1, a = 0", "1a = 0", "a=1 b=0 c=1 d=0 e=1 f=0 g=1", "a =", "", "a = 1 +"})
    EXPECT_FALSE(parse_bool_assignments(bad)) << bad;
  const auto one = parse_bool_assignments("  a=1  ");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  EXPECT_TRUE(parse_bool_assignments("a=1 b=0 c=1 d=0 e=1 f=0"));
}

TEST(FigureSweepRanking, CandidatesOfTextsAndIntegers) {
  std::vector<InputDescriptor> d(3);
  d[0].symbol = "t", d[0].type = "text";
  d[1].symbol = "n", d[1].type = "integer";
  d[2].symbol = "u", d[2].type = "text";
  const auto text = [](const char* s) { return InputValue(std::in_place_index<1>, std::string(s)); };
  auto c = sweep_candidates({{"t", text("pump 12 runs 3.5 h")}, {"n", text("4 pcs")}}, d);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].value, 12);
  EXPECT_EQ(c[0].text_start, 5u);
  EXPECT_EQ(c[0].label, "the number 12 in t (pump 12 runs 3.5 h)");
  EXPECT_TRUE(sweep_candidates({{"t", text("a 1234567 b")}, {"u", text("a and b2")}}, d).empty());
  c = sweep_candidates({{"n", text("7")}}, d);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(c[0].whole_number);
}

}  // namespace
