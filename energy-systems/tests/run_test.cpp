// The run wrapper: the answer it makes of a compute function's first result, the residual of the
// re-run, the relative difference of two output values and the OL_DEBUG lines on standard error.
// Compute functions of the tests' own rows answer from a script, one result per call.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <vector>
#include <type_traits>
#include <variant>

#include <gtest/gtest.h>

#include "json.h"
#include "procedures/dispatch.h"
#include "procedures/lane.h"
#include "procedures/run.h"
#include "py/arith.h"
#include "py/runtime.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// NaN compares unequal to everything, itself included, so an expected NaN is checked through its
// text or std::isnan, not with EXPECT_EQ on the double.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Kept at namespace scope because scripted_compute receives just the argument span and has no
// other way to reach its script.
std::deque<PyResult> g_script;

PyResult scripted_compute(std::span<Value>) {
  // Precondition: the queue is not empty, since front() on an empty deque is undefined.
  // run_scripted loads two results, which covers the first run and one re-run.
  PyResult r = g_script.front();
  g_script.pop_front();
  return r;
}

Value d1(const char* key, Value v) { return value_new_dict({{value_new_str(key), std::move(v)}}); }
Value f(double x) { return value_float(x); }

// Gives an empty string for an answer that was not solved, so rows of the table that refuse or are
// not handled list "" as their residual.
std::string residual_of(const RunResult& r) {
  return std::holds_alternative<RunSolved>(r) ? proc_residual_text(std::get<RunSolved>(r).residual) : "";
}

// Folds the refusal message into the kind, so one string comparison checks both which alternative
// the answer holds and what it says.
std::string kind_of(const RunResult& r) {
  if (std::holds_alternative<RunNotHandled>(r)) return "not handled";
  if (const auto* refused = std::get_if<RunRefused>(&r)) return "refused: " + refused->message;
  return "solved";
}

// Runs the scripted row once with OL_DEBUG set (to the empty value) or unset; gives the answer
// and what reached standard error.
std::pair<RunResult, std::string> run_scripted(PyResult first, PyResult second, bool debug) {
  // The empty value matters: the debug lines are expected although OL_DEBUG has no content, so
  // being set is what counts. The unset branch keeps a value inherited from the caller's
  // environment from adding output.
  if (debug) {
    setenv("OL_DEBUG", "", 1);
  } else {
    unsetenv("OL_DEBUG");
  }
  // Assigning replaces the whole queue, so a second result left unused by an earlier refusal
  // cannot become the first result of this run.
  g_script = {std::move(first), std::move(second)};
  CapabilityRow row{"energy_test", scripted_compute, 2,
                    {DispatchInput{"a", DefaultKind::Required, 0.0, {}}, DispatchInput{"b", DefaultKind::Float, 1.0, {}}}};
  // The capture spans just the wrapper's run and has to be closed by GetCapturedStderr before
  // another one starts, as GoogleTest allows one stderr capture at a time.
  testing::internal::CaptureStderr();
  RunResult r = proc_run_row(row, {{"a", proc_arg_number(3.0)}});
  std::string err = testing::internal::GetCapturedStderr();
  // The environment belongs to the whole process, so the variable is removed again before other
  // tests run.
  unsetenv("OL_DEBUG");
  return {std::move(r), std::move(err)};
}

// Runs each table row with OL_DEBUG off and on. Kind, residual and output names are held to the
// same expectation both times, so the debug setting may change nothing except standard error.
TEST(RunWrapper, AnswersResidualsAndDebugLines) {
  struct Case {
    const char* what;
    PyResult first, second;
    // The expected answer as text. `names` holds the output names joined by spaces, and `debug`
    // the exact standard error with OL_DEBUG set; the bare prefix "check error: " is a marker that
    // asks for a looser match below.
    std::string kind, names, residual, debug;
  };
  // A first result that succeeds but is no dict; it leads to "not handled" without a debug line,
  // unlike the internal errors.
  Value list = value_new_list({f(1.0)});
  // The tolerance rows fix the boundary: 1e9 against 999999999 differs by 1, and 1 / 1e9 = 1e-9 is
  // still accepted silently, while 1e8 against 99999999 gives 1 / 1e8 = 1e-8 and is reported. A
  // failed check leaves the kind at "solved"; it shows in the residual and the debug lines. Keys
  // are not treated alike in both directions: one that only the re-run has gives inf, whereas an
  // empty re-run gives 0.
  const std::vector<Case> cases = {
      {"refusal", PyErr{PyErrKind::Value, "the power factor must lie in (0, 1]"}, value_none(),
       "refused: the power factor must lie in (0, 1]", "", "", ""},
      {"zero division", PyErr{PyErrKind::ZeroDivision, ""}, value_none(), "not handled", "", "",
       "internal error: ZeroDivision\n"},
      {"type error", PyErr{PyErrKind::Type, "object is not callable"}, value_none(), "not handled", "", "",
       "internal error: Type(\"object is not callable\")\n"},
      {"not a dict", list, value_none(), "not handled", "", "", ""},
      {"empty dict", value_new_dict({}), value_new_dict({}), "solved", "", "0", ""},
      {"dict order kept", value_new_dict({{value_new_str("b"), f(1.0)}, {value_new_str("a"), f(2.0)}}),
       value_new_dict({{value_new_str("a"), f(2.0)}, {value_new_str("b"), f(1.0)}}), "solved", "b a", "0", ""},
      {"re-run refuses", d1("x", f(1.0)), PyErr{PyErrKind::Value, "no"}, "solved", "x", "inf",
       "check failed: residual inf\n"},
      {"re-run misses an input", d1("x", f(1.0)), PyErr{PyErrKind::Key, "'a'"}, "solved", "x", "inf",
       "check failed: residual inf\n"},
      {"re-run out of work", d1("x", f(1.0)), PyErr{PyErrKind::Unsupported, "work limit"}, "solved", "x", "NaN",
       "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
      {"extra key in the re-run", d1("x", f(1.0)),
       value_new_dict({{value_new_str("x"), f(1.0)}, {value_new_str("y"), f(1.0)}}), "solved", "x", "inf",
       "check failed: residual inf\n"},
      {"empty re-run", d1("x", f(1.0)), value_new_dict({}), "solved", "x", "0", ""},
      {"tiny values count as equal", d1("x", f(1e-16)), d1("x", f(-1e-16)), "solved", "x", "0", ""},
      {"tiny values below the scale floor", d1("x", f(1e-310)), d1("x", f(2e-310)), "solved", "x", "0", ""},
      {"tiny complex values are not excused", d1("x", value_complex(1e-16, 0.0)),
       d1("x", value_complex(-1e-16, 0.0)), "solved", "x", "2", "check failed: residual 2\n"},
      {"tiny values in a list are not excused", d1("x", value_new_list({f(1e-310)})),
       d1("x", value_new_list({f(2e-310)})), "solved", "x", "inf", "check failed: residual inf\n"},
      {"exactly the tolerance", d1("x", f(1e9)), d1("x", f(999999999.0)), "solved", "x", "0.000000001", ""},
      {"above the tolerance", d1("x", f(1e8)), d1("x", f(99999999.0)), "solved", "x", "0.00000001",
       "check failed: residual 0.00000001\n"},
      {"NaN in both runs", d1("x", f(NaN)), d1("x", f(NaN)), "solved", "x", "inf", "check failed: residual inf\n"},
      {"infinity in both runs", d1("x", f(INF)), d1("x", f(INF)), "solved", "x", "0", ""},
      {"NaN only in the re-run", d1("x", f(1.0)), d1("x", f(NaN)), "solved", "x", "0", ""},
      {"re-run result not a dict", d1("x", f(1.0)), value_new_list({}), "solved", "x", "NaN", "check error: "},
      {"comparison overflows", d1("x", value_complex(1e308, 1e308)), d1("x", value_complex(-5e307, -5e307)), "solved",
       "x", "NaN", "check error: Overflow\ncheck failed: residual NaN\n"},
  };
  for (const Case& c : cases) {
    for (bool debug : {false, true}) {
      // run_scripted takes its results by value and moves from its own copies, so the case stays
      // intact for the second pass of the inner loop.
      auto [r, err] = run_scripted(c.first, c.second, debug);
      EXPECT_EQ(kind_of(r), c.kind) << c.what;
      EXPECT_EQ(residual_of(r), c.residual) << c.what;
      if (const auto* s = std::get_if<RunSolved>(&r)) {
        std::string names;
        // Joined in the order of the outputs, so the "dict order kept" row, expecting "b a",
        // checks that the first run's order survives a re-run that lists a before b.
        for (const OutputEntry& e : s->outputs) names += (names.empty() ? "" : " ") + e.name;
        EXPECT_EQ(names, c.names) << c.what;
      }
      if (!debug) {
        // Holds for the failing rows too: without OL_DEBUG a failed check or an internal error
        // writes nothing.
        EXPECT_EQ(err, "") << c.what;
      } else if (c.debug == "check error: ") {
        // rfind with position 0 can match only at the start, which makes this a prefix test; the
        // wording of the error after the prefix is left open.
        EXPECT_EQ(err.rfind("check error: ", 0), 0u) << c.what << ": " << err;
        // The leading newline in the pattern requires the failure message to stand on its own line
        // after the error line.
        EXPECT_NE(err.find("\ncheck failed: residual NaN\n"), std::string::npos) << c.what << ": " << err;
      } else {
        EXPECT_EQ(err, c.debug) << c.what;
      }
    }
  }
}

TEST(RunWrapper, ReRunReadsTheGivenInputsWithTheDispatchersDefaults) {
  std::vector<std::string> seen;
  // Static storage lets the lambda below use the pointer without capturing it. It is set in a
  // separate statement because a static initializer runs once, while a repeated test has a new
  // `seen` each time.
  static std::vector<std::string>* sink = nullptr;
  sink = &seen;
  auto compute = [](std::span<Value> args) -> PyResult {
    std::string line;
    for (const Value& v : args) line += value_repr(v) + ";";
    sink->push_back(line);
    // Returns the number of calls so far, 1 and then 2, so the runs disagree on purpose and the
    // reported output reveals which run it came from.
    return value_new_dict({{value_new_str("n"), value_int(static_cast<std::int64_t>(sink->size()))}});
  };
  // Covers three kinds of input: a required one, one left out, and one whose default is
  // overridden. The 0.0 beside ShearExponent is not what arrives for alpha; the compute function
  // sees 0.14285714285714285, which is 1/7.
  CapabilityRow row{"energy_test", compute, 3,
                    {DispatchInput{"a", DefaultKind::Required, 0.0, {}},
                     DispatchInput{"alpha", DefaultKind::ShearExponent, 0.0, {}},
                     DispatchInput{"t", DefaultKind::Str, 0.0, "lagging"}}};
  RunResult r = proc_run_row(row, {{"a", proc_arg_integer(2)}, {"t", proc_arg_text("leading")}});
  ASSERT_TRUE(std::holds_alternative<RunSolved>(r));
  // Two equal entries show that compute ran exactly twice on the same arguments. The integer
  // arrives as 2 and not 2.0, and 'leading' has replaced the default 'lagging'.
  EXPECT_EQ(seen, (std::vector<std::string>{"2;0.14285714285714285;'leading';", "2;0.14285714285714285;'leading';"}));
  // The two runs disagree (1 against 2): the residual is their relative difference.
  EXPECT_EQ(std::get<RunSolved>(r).residual, 0.5);
  // The answer carries the first run's 1, not the re-run's 2, and an int is written without a
  // decimal point.
  EXPECT_EQ(json_to_text(std::get<RunSolved>(r).outputs[0].json()), "1");
}

// Calls the difference of two single values directly, without the handling of tiny values that the
// comparison of whole runs adds: 1e-310 against 2e-310 is infinite here but 0 in the wrapper's
// table.
TEST(RunWrapper, ResidualDifferenceOfTwoValues) {
  Value s_a = value_new_str("a"), s_b = value_new_str("b");
  struct Case {
    Value a, b;
    double expected;
  };
  // The order of the arguments matters for NaN: NaN against 1.0 gives infinity, 1.0 against NaN
  // gives NaN. A bool is compared by equality, so true matches 1 but is infinitely far from 2.0. A
  // list and a tuple with equal items match. For 3+4i against 0 the distance 5 over the larger
  // magnitude 5 gives 1.
  const std::vector<Case> cases = {
      {f(1e-310), f(2e-310), INF},
      {value_new_list({f(1e-310)}), value_new_list({f(2e-310)}), INF},
      {s_a, s_a, 0.0},
      {s_a, s_b, INF},
      {value_bool(true), value_int(1), 0.0},
      {value_bool(true), f(2.0), INF},
      {value_new_list({value_int(1), value_int(2)}), value_new_tuple({value_int(1), value_int(2)}), 0.0},
      {value_new_list({value_int(1)}), value_new_list({value_int(1), value_int(2)}), INF},
      {value_new_list({}), value_new_list({}), 0.0},
      {value_new_list({value_int(1), s_a}), value_new_list({value_int(1), s_b}), INF},
      {value_new_list({value_int(1), value_new_list({f(2.0)})}), value_new_tuple({f(1.0), value_new_list({value_int(2)})}),
       0.0},
      {value_int(1), value_new_list({value_int(1)}), INF},
      {value_none(), value_none(), INF},
      {f(NaN), f(1.0), INF},
      {f(1.0), f(NaN), NaN},
      {f(NaN), f(NaN), INF},
      {f(INF), f(INF), NaN},
      {value_int(0), f(0.0), 0.0},
      {f(1.0), f(1.0000000001), 1.000000082640371e-10},
      {f(1.0), f(1.00000001), 9.999999839225292e-09},
      {value_complex(3.0, 4.0), value_int(0), 1.0},
  };
  for (const Case& c : cases) {
    PyResult r = proc_residual_difference(c.a, c.b);
    const std::string where = value_repr(c.a) + " against " + value_repr(c.b);
    // A fatal assertion, because the lines below read r.value(), which needs a successful result.
    ASSERT_TRUE(r.ok()) << where;
    ASSERT_TRUE(r.value().is(ValueKind::Float)) << where;
    const double got = r.value().as_float();
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << where << ": " << got;
    } else {
      // Exact comparison on purpose: expectations such as 1.000000082640371e-10 include the
      // rounding of the subtraction and division, so a reordered formula would show up here.
      EXPECT_EQ(got, c.expected) << where;
    }
  }
  // Each part of the difference is 1e308 + 5e307 = 1.5e308 and still fits, but its magnitude,
  // about 2.1e308, exceeds the largest double, about 1.8e308. The call reports this as an error
  // instead of returning infinity.
  PyResult overflow = proc_residual_difference(value_complex(1e308, 1e308), value_complex(-5e307, -5e307));
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error().kind, PyErrKind::Overflow);
}

// The comparison of the two runs' dicts: the largest difference, and the budgeted operations of
// its steps (value_sub, each value_lt, value_truediv, the max of two), counted as the steps run,
// however the comparison is carried out; a budget one short stops it with the work limit.
TEST(RunWrapper, CompareRunsCountsEveryBudgetedStep) {
  using I = std::int64_t;  // an int output
  struct Entry {
    const char* key;
    // The literals in the table select the alternative, which is why ints are written as I{4}:
    // dict_of builds a float, int, list or bool output from the type held.
    std::variant<double, I, std::vector<double>, bool> value;  // a list of floats: a list output
  };
  using Entries = std::vector<Entry>;
  struct Case {
    Entries first, second;
    double worst;
    std::uint64_t ops;
  };
  // Counts add up over the entries: an equal float costs 3 and a differing one 7, so the row with
  // both costs 10. Entries are paired by key, not by position, as that row lists them in opposite
  // orders. The worst value is relative to the larger magnitude: ints 4 and 5 give 1/5 = 0.2, and
  // -3 and 3 give 6/3 = 2. The zero floor explains why 1e-16 against 2e-16 is 0 as a float output
  // but 0.5 inside a list.
  const Case cases[] = {
      {{{"a", 1.0}}, {{"a", 1.0}}, 0.0, 3},
      {{{"a", 1.0}}, {{"a", 1.00000001}}, 9.999999839225292e-09, 7},
      {{{"a", 1e-16}}, {{"a", 2e-16}}, 0.0, 8},    // both below the zero floor
      {{{"a", 1e-310}}, {{"a", 2e-310}}, 0.0, 7},  // scale below its floor, then both negligible
      {{{"a", NaN}}, {{"a", 1.0}}, INF, 6},
      {{{"a", 1.0}}, {{"a", NaN}}, 0.0, 6},  // a NaN difference does not raise the worst
      {{{"a", 1.0}, {"b", 2.0}}, {{"b", 2.0000001}, {"a", 1.0}}, 4.9999997418171186e-08, 10},
      // int outputs, alone and beside floats: compared as the complex numbers they convert to
      {{{"n", I{4}}}, {{"n", I{4}}}, 0.0, 3},
      {{{"n", I{4}}}, {{"n", I{5}}}, 0.2, 7},
      {{{"n", I{-3}}}, {{"n", I{3}}}, 2.0, 7},
      {{{"n", I{4}}}, {{"n", 4.0}}, 0.0, 3},
      {{{"n", I{0}}}, {{"n", 1e-16}}, 0.0, 8},
      {{{"n", I{0}}, {"e", 7.5}}, {{"n", I{0}}, {"e", 7.5000001}}, 1.33333331929464e-08, 10},
      // beyond 2**53 both convert to the same float
      {{{"n", I{9007199254740993}}}, {{"n", I{9007199254740992}}}, 0.0, 3},
      // list outputs: the largest difference of their pairs (no zero floor inside), 0 for none
      {{{"g", std::vector{1.0, 2.0}}}, {{"g", std::vector{1.0, 2.0}}}, 0.0, 6},
      {{{"g", std::vector{1.0, 2.0}}}, {{"g", std::vector{1.0, 2.5}}}, 0.2, 9},
      {{{"g", std::vector{1e-16}}}, {{"g", std::vector{2e-16}}}, 0.5, 7},
      {{{"g", std::vector{NaN, 1.0}}}, {{"g", std::vector{1.0, 1.0}}}, INF, 8},
      {{{"g", std::vector{1.0}}}, {{"g", std::vector{1.0, 2.0}}}, INF, 2},
      {{{"g", std::vector<double>{}}}, {{"g", std::vector<double>{}}}, 0.0, 2},
      {{{"g", std::vector{1.0}}}, {{"g", 1.0}}, INF, 3},
      {{{"f", 50.0}, {"g", std::vector{3.0, 4.0}}}, {{"f", 50.0}, {"g", std::vector{3.0, 4.0000001}}}, 2.499999944510784e-08, 12},
      // bool outputs: equal or not
      {{{"c", true}}, {{"c", true}}, 0.0, 2},
      {{{"c", true}}, {{"c", false}}, INF, 2},
      {{{"p", 2.0}, {"c", false}}, {{"p", 2.0000001}, {"c", false}}, 4.9999997418171186e-08, 9},
  };
  // Builds the dict in the order of the entries, so a row controls the key order of both runs.
  auto dict_of = [](const Entries& entries) {
    std::vector<std::pair<Value, Value>> items;
    for (const Entry& e : entries)
      items.emplace_back(value_new_str(e.key), std::visit(
                                                   [](const auto& x) {
                                                     using X = std::decay_t<decltype(x)>;
                                                     // The branches are chosen at compile time for the
                                                     // alternative's type. std::visit needs the same
                                                     // return type from all of them, so each one produces
                                                     // a Value.
                                                     if constexpr (std::is_same_v<X, I>) {
                                                       return value_int(x);
                                                     } else if constexpr (std::is_same_v<X, double>) {
                                                       return f(x);
                                                     } else if constexpr (std::is_same_v<X, bool>) {
                                                       return value_bool(x);
                                                     } else {
                                                       // What remains is the vector of doubles; its items
                                                       // become float values in the same order, and an
                                                       // empty vector becomes an empty list.
                                                       std::vector<Value> list;
                                                       for (double y : x) list.push_back(f(y));
                                                       return value_new_list(std::move(list));
                                                     }
                                                   },
                                                   e.value));
    return value_new_dict(std::move(items));
  };
  for (const Case& c : cases) {
    const Value first = dict_of(c.first), second = dict_of(c.second);
    const std::string where = value_repr(first) + " against " + value_repr(second);
    // Unbounded, then with exactly the operations it needs, then one fewer.
    for (std::uint64_t allowed : {std::uint64_t{0}, c.ops, c.ops - 1}) {
      if (allowed > 0) op_budget_arm(allowed);
      // Read after arming and again before disarming, so `used` is a difference that does not
      // depend on where the counter starts.
      const std::uint64_t before = op_budget().counter;
      PyResult r = proc_compare_runs(first, second);
      const std::uint64_t used = op_budget().counter - before;
      // Comes before the assertions, since a failing ASSERT leaves the test at once and would
      // otherwise leave the budget armed for later tests.
      op_budget_disarm();
      if (allowed == c.ops - 1) {
        ASSERT_FALSE(r.ok()) << where;
        // Running out of operations surfaces as Unsupported, the same kind the "work limit" row of
        // the first table scripts by hand.
        EXPECT_EQ(r.error().kind, PyErrKind::Unsupported) << where;
        continue;
      }
      ASSERT_TRUE(r.ok()) << where;
      EXPECT_EQ(r.value().as_float(), c.worst) << where;
      EXPECT_EQ(used, c.ops) << where << " allowed " << allowed;
    }
  }
}

// A row with a typed form (three-phase power) answers as its compute function does: the same
// kind, refusal text, outputs (names, numbers, JSON texts) and residual, the same budgeted
// operations, and under a budget one short, at half and at exactly the count the same answer.
// With the lane off the compute function runs alone.
TEST(RunWrapper, ATypedRowAnswersAsItsComputeFunction) {
  const CapabilityRow* row = proc_find_capability("energy_three_phase_power");
  ASSERT_NE(row, nullptr);
  // Without a typed form, switching the lane would make no difference and the comparisons below
  // would prove nothing.
  ASSERT_NE(row->typed, nullptr);
  auto inputs = [](ProcArg VL, ProcArg IL, double pf, const char* connection, const char* pf_type) {
    ProcInputs in{{"VL", std::move(VL)}, {"IL", std::move(IL)}, {"pf", proc_arg_number(pf)}, {"connection", proc_arg_text(connection)}};
    // A null pf_type leaves the input out entirely, so the default comes from the row and not from
    // this test.
    if (pf_type != nullptr) in.insert_or_assign("pf_type", proc_arg_text(pf_type));
    return in;
  };
  auto n = [](double x) { return proc_arg_number(x); };
  // The rows aim at the edges: 1.0000000000000002 is the next double above 1, and 1e200 times
  // 1e200 is 1e400, beyond the largest double. n() turns its argument into a double, so only the
  // last row passes a real integer.
  const std::pair<const char*, ProcInputs> cases[] = {
      {"star, lagging", inputs(n(400), n(50), 0.8, "star", "lagging")},
      {"delta, leading", inputs(n(11000), n(120.5), 0.35, "delta", "leading")},
      {"the type left out", inputs(n(230), n(7.25), 0.9, "delta", nullptr)},
      {"unity power factor, leading", inputs(n(400), n(50), 1.0, "star", "leading")},
      {"a power factor above 1", inputs(n(400), n(50), 1.0000000000000002, "star", "lagging")},
      {"a negative current", inputs(n(400), n(-50), 0.8, "delta", nullptr)},
      {"a power beyond the float range", inputs(n(1e200), n(1e200), 0.5, "delta", nullptr)},
      {"a NaN voltage", inputs(n(NaN), n(50), 0.8, "star", nullptr)},
      {"an int current", inputs(n(400), proc_arg_integer(50), 0.8, "star", nullptr)},
  };
  struct Answer {
    RunResult result;
    std::uint64_t ops = 0;
  };
  // Runs the row once with the lane on or off and an optional budget, where 0 means none, and
  // returns the answer with the operations it used. All the global state it touches is put back
  // before it returns, so the calls do not affect one another.
  auto answer = [&](const ProcInputs& in, bool lane, std::uint64_t budget) {
    lane_set_enabled(lane);
    if (budget > 0) op_budget_arm(budget);
    const std::uint64_t before = op_budget().counter;
    Answer a{proc_run_row(*row, in)};
    a.ops = op_budget().counter - before;
    op_budget_disarm();
    // Cleared explicitly, so that a run stopped by its budget does not leave the flag set for the
    // next one.
    op_budget().limit_hit = false;
    lane_set_enabled(true);
    return a;
  };
  // Flattens an answer to one string, so a mismatch shows the whole answer in the failure message.
  auto text_of = [](const RunResult& r) {
    std::string t = kind_of(r);
    if (const auto* solved = std::get_if<RunSolved>(&r)) {
      t += " residual " + proc_residual_text(solved->residual);
      for (const OutputEntry& e : solved->outputs) {
        t += " " + e.name + "=";
        json_write_value(t, e.json());
        // The number is written as its bit pattern: a difference in the last bit or between 0.0
        // and -0.0 becomes visible, and two identical NaNs compare equal.
        t += e.number ? " (" + std::to_string(std::bit_cast<std::uint64_t>(*e.number)) + ")" : " (none)";
      }
    }
    return t;
  };
  for (const auto& [what, in] : cases) {
    // The run with the lane off is the reference; its operation count also sets the budgets tried
    // below.
    const Answer off = answer(in, false, 0), on = answer(in, true, 0);
    EXPECT_EQ(text_of(on.result), text_of(off.result)) << what;
    EXPECT_EQ(on.ops, off.ops) << what;
    for (std::uint64_t budget : {off.ops - 1, off.ops / 2, off.ops}) {
      // answer() takes 0 as unlimited. With a count of 1, for example, both ops - 1 and ops / 2
      // would be 0 and would test no budget at all.
      if (budget == 0) continue;
      const Answer off_b = answer(in, false, budget), on_b = answer(in, true, budget);
      EXPECT_EQ(text_of(on_b.result), text_of(off_b.result)) << what << " with a budget of " << budget;
      EXPECT_EQ(on_b.ops, off_b.ops) << what << " with a budget of " << budget;
    }
  }
}

// The text is plain decimal at every size shown, without an exponent: 1e21 is written out with all
// its zeros. The nextafter row shows that the neighbour of 1e-9 keeps enough digits to be told
// apart from it.
TEST(RunWrapper, ResidualText) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},        {1.0, "1"},      {1e-9, "0.000000001"},     {2.5e-9, "0.0000000025"},
      {INF, "inf"},      {NaN, "NaN"},    {0.5, "0.5"},              {123456.0, "123456"},
      {1e21, "1000000000000000000000"}, {std::nextafter(1e-9, 1.0), "0.0000000010000000000000003"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(proc_residual_text(x), text) << x;
  // The smallest positive double has its digit 5 in the 324th decimal place: "0." takes 2
  // characters, then come 323 zeros and the 5, which makes 326. The row guards against a text cut
  // short by a fixed buffer or precision.
  EXPECT_EQ(proc_residual_text(5e-324).size(), 326u);
}

}  // namespace
