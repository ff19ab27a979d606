// The sweep figures: the x-y plot, the logic readers, the sweep sampling, and whole figure
// requests over the fixture capabilities, compared byte for byte with the transcription's texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "figure_fixture.h"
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

std::chrono::steady_clock::time_point g_now{};
std::chrono::microseconds g_tick{0};

Json number(double x) { return Json::number(float_repr(x)); }

// The fixture capabilities, with the steps of sweeplib.fixture_run: each spends its operations
// (a run stopped by its limit is not handled) and moves the fake clock by one tick.
RunResult fixture_run(std::string_view key, const ProcInputs& in) {
  g_now += g_tick;
  const auto spend = [](std::uint64_t ops) {
    for (std::uint64_t i = 0; i < ops; ++i)
      if (!op_budget_check().ok()) return false;
    return true;
  };
  const auto f = [&](const char* name) { return std::get<double>(in.at(name)); };
  if (key == "fig_sweep") {
    const double x = f("x");
    const double n = static_cast<double>(std::get<std::int64_t>(in.at("n")));
    if (!spend(3000)) return RunNotHandled{};
    if (x > 9) return RunRefused{"too far"};
    return RunSolved{{{"y", number(x * x * n / 10 + 1)}, {"state", Json::string(x < 3 ? "low" : "high")}}, 0.0};
  }
  if (key == "fig_window") {
    const double r = f("r");
    if (!spend(3000)) return RunNotHandled{};
    if (r < 9 || r > 12) return RunRefused{"outside the window"};
    return RunSolved{{{"z", number((r - 10) * (r - 10) + 2 * r)}}, 0.0};
  }
  if (key == "fig_slow") {
    const double s = f("s");
    if (!spend(12 < s && s < 14 ? 1000000000 : 3000)) return RunNotHandled{};
    if (5 < s && s < 6) return RunRefused{"no answer"};
    return RunSolved{{{"q", number(s * 3 + 1)}}, 0.0};
  }
  if (key == "fig_steps") {
    const double t = 2 * f("h");
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(t == std::floor(t) && std::fabs(std::fmod(t, 2)) == 1 ? 1.0 : 0.0)}}, 0.0};
  }
  if (key == "fig_decade") {
    const double g = f("g");
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number((0 < g && g < 1) || g > 50 ? 1.0 : 0.0)}}, 0.0};
  }
  if (key == "fig_edges") {
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(f("k") * 2 + f("bus"))}}, 0.0};
  }
  if (key == "fig_count") {
    const std::int64_t n = std::get<std::int64_t>(in.at("N"));
    if (!spend(3000)) return RunNotHandled{};
    if (n % 3 == 0) return RunRefused{"divisible by 3"};
    return RunSolved{{{"y", number(static_cast<double>(n * n) / 4)}, {"kind", Json::string(n % 2 != 0 ? "odd" : "even")}}, 0.0};
  }
  if (key == "fig_vec") {
    const auto& v = std::get<std::vector<double>>(in.at("v"));
    if (!spend(2500)) return RunNotHandled{};
    double t = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) t = t + v[i] * static_cast<double>(i + 1);
    return RunSolved{{{"total", number(t * f("w"))}}, 0.0};
  }
  if (key == "fig_flat") {
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"c", number(5.0)}, {"cls", Json::string(f("a") > 2 ? "B" : "A")}}, 0.0};
  }
  if (key == "fig_text_num") {
    const std::string& t = std::get<std::string>(in.at("t"));
    if (!spend(3000)) return RunNotHandled{};
    std::string digits;
    for (char c : t) {
      if (c >= '0' && c <= '9') {
        digits += c;
      } else if (!digits.empty()) {
        break;
      }
    }
    return RunSolved{{{"k", number(static_cast<double>(digits.empty() ? 0 : std::stoll(digits)) * 2)}}, 0.0};
  }
  if (key == "fig_choice") {
    std::string mode = std::string(trim_unicode_white_space(std::get<std::string>(in.at("mode"))));
    mode = str_change_case(mode, false);
    const double factor = mode == "eco" ? 0.5 : mode == "normal" ? 1.0 : 2.0;
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(f("p") * factor + (std::get<bool>(in.at("on")) ? 1.0 : 0.0))}}, 0.0};
  }
  if (key == "fig_regime") {
    const double a = f("a"), b = f("b"), t = a + b;
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(a * b)}, {"regime", Json::string(t < 3 ? "low" : t < 6 ? "mid" : "high")}}, 0.0};
  }
  if (key == "fig_many") {
    if (!spend(3000)) return RunNotHandled{};
    return RunSolved{{{"y", number(static_cast<double>(std::stoll(std::get<std::string>(in.at("c")).substr(1))))}}, 0.0};
  }
  return RunNotHandled{};
}

const Pack& sweep_pack() {
  static const Pack pack = [] {
    Pack p = figfix::load_fixture_pack();
    p.run = fixture_run;
    return p;
  }();
  return pack;
}

bool regime_case(const Json& row) { return row.items()[1].text() == "fig_regime"; }
bool choice_case(const Json& row) { return row.items()[1].text() == "fig_choice" || row.items()[1].text() == "fig_many"; }

// The figure requests of the rows that `pick` selects; how many there were.
std::size_t check_requests(bool (*pick)(const Json&)) {
  std::size_t n = 0;
  for (const Json& row : sweep_rows().items()) {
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

TEST(FigureSweepEntry, RequestsFromTranscription) {
  EXPECT_GE(check_requests([](const Json& r) { return !choice_case(r) && !regime_case(r); }), 10u);
}

// Which answer holds over a grid of two inputs (an 11 x 11 grid, and a 5 x 5 one on fewer runs).
TEST(FigureSeveralAnswers, RequestsFromTranscription) { EXPECT_EQ(check_requests(regime_case), 2u); }

// The answer for every choice of a choice or yes/no input (and the inputs passed over).
TEST(FigureChoices, RequestsFromTranscription) { EXPECT_EQ(check_requests(choice_case), 4u); }

// The outward search of a whole-steps axis, on a given axis after the base computation.
TEST(FigureSweepEntry, OutwardSearchFromTranscription) {
  std::size_t n = 0;
  for (const Json& row : sweep_rows().items()) {
    if (row.items()[0].text() != "sweep") continue;
    ++n;
    const std::vector<Json>& f = row.items();
    SCOPED_TRACE(json_to_text(f[2]) + " " + json_to_text(f[3]));
    std::vector<NamedInput> inputs;
    for (const JsonMember& m : f[2].members()) inputs.push_back(NamedInput{m.first, json_to_input(m.second)});
    g_tick = std::chrono::microseconds(0);
    SolveOutcome solved = solve(sweep_pack(), f[1].text(), inputs);
    ASSERT_EQ(solved.outcome, "SOLVED");
    FigureRunState run;
    run.pack = &sweep_pack();
    run.key = f[1].text();
    run.now = [] { return g_now; };
    run.started = g_now;
    run.measured = true;
    run.ops_per_point = 3000;
    FigureBase base;
    base.outputs = figure_outputs(sweep_pack(), run.key, solved);
    base.primary = "y";
    base.answer_text = f[7].text();
    base.inputs = &inputs;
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
    FigureContext ctx{run, base, axes};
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
