// The double lane of the linear solver, the AC load flow, the symmetrical fault and economic
// dispatch against the steps over values. For every row of each table both roads give the same result, bit for bit
// (or the same error), and count the same operations: unbounded, with exactly the operations the
// steps over values need, and with one fewer (the work limit, at the same point). Each row also
// says which way the lane goes: it takes the call, it hands the call (or the rest of it) back, or
// it is not taken at all.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "procedures/faults.h"
#include "procedures/lane.h"
#include "procedures/kernel.h"
#include "procedures/linear.h"
#include "procedures/networks.h"
#include "procedures/operation.h"
#include "py/runtime.h"

namespace {

// Used in the table rows as input values that are not finite, which the rows expect to keep a call
// off the lane.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// What the tallies of one call amount to: Lane when the kernel's lane ran and kept the work,
// HandBack when it ran and gave work back, NotTaken when it did not run. It says who computed the
// outcome, not whether the outcome is a value or an error.
enum class Path { Lane, HandBack, NotTaken };
const char* path_name(Path p) { return p == Path::Lane ? "lane" : p == Path::HandBack ? "hand back" : "not taken"; }

// A value in text with every float by its bits, so that -0.0 and NaN payloads count too.
void exact_text(const Value& v, std::string& out) {
  // Room for the 16 hex digits of one double and the closing NUL.
  char buf[48];
  // The bits go out as fixed-width hex, so 0.0 gives 0000000000000000 and -0.0 gives
  // 8000000000000000, though the two compare equal as numbers. Equal NaNs also give equal text,
  // where a numeric comparison would report them as different.
  auto bits = [&](double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(u));
    out += buf;
  };
  switch (v.kind()) {
    case ValueKind::Float: bits(v.as_float()); return;
    case ValueKind::Complex:
      out += '(';
      bits(v.complex_re());
      out += ',';
      bits(v.complex_im());
      out += ')';
      return;
    // Lists and tuples share one form, so the text tells their items apart but not the container:
    // a list and a tuple of the same floats read alike.
    case ValueKind::List:
    case ValueKind::Tuple: {
      out += '[';
      for (const Value& e : v.is(ValueKind::List) ? v.list().items : v.tuple().items) {
        exact_text(e, out);
        out += ' ';
      }
      out += ']';
      return;
    }
    case ValueKind::Dict:
      out += '{';
      // Entries are written in the order the dict yields them, so two results whose entries come
      // in a different order give different text. Keys go through value_repr, while the values
      // recurse and keep their exact float bits.
      for (const auto& [k, e] : v.dict().items) {
        out += value_repr(k) + ':';
        exact_text(e, out);
        out += ' ';
      }
      out += '}';
      return;
    // Kinds without a case of their own, such as ints, strings and None, hold no float to spell
    // out by its bits, so their repr is enough.
    default: out += value_repr(v);
  }
}

// What one call left behind, in a form two roads can be compared by. The text is either the exact
// result or the error's debug form, so a single string comparison covers success and failure.
struct Outcome {
  std::string text;
  std::uint64_t ops = 0;
  bool limit_hit = false;
  Path path = Path::NotTaken;
};

// f() with the lane on or off and the budget armed for `budget` operations (0: unbounded).
template <class F>
Outcome run(LaneKernel kernel, F&& f, bool lane, std::uint64_t budget) {
  // The lane switch, the tallies and the budget are state outside this function. It sets what it
  // needs before the call and puts the switch and the budget back afterwards, so runs can follow
  // each other in any order.
  lane_set_enabled(lane);
  // Held as a copy: the tallies keep counting over the whole program, and the path is worked out
  // from how far they moved during this call.
  const LaneTally before_tally = lane_tally(kernel);
  // Cleared first, so that a limit hit in an earlier call cannot be read as one of this call.
  op_budget().limit_hit = false;
  if (budget > 0) op_budget_arm(budget);
  // Read after arming, so whatever arming does to the counter stays out of the difference, and
  // right before the call, so only the operations of f are counted.
  const std::uint64_t before = op_budget().counter;
  PyResult r = f();
  Outcome out;
  // The count and the flag are taken before the budget is disarmed and the flag cleared. Turning
  // the result into text comes later still, so it neither adds to the count nor runs under the
  // limit.
  out.ops = op_budget().counter - before;
  out.limit_hit = op_budget().limit_hit;
  op_budget_disarm();
  op_budget().limit_hit = false;
  // The lane is left on, whichever way this run had it, for the tests that follow.
  lane_set_enabled(true);
  if (r.ok()) {
    exact_text(r.value(), out.text);
  } else {
    out.text = error_kind_debug(r.error());
  }
  const LaneTally& t = lane_tally(kernel);
  const std::uint64_t runs = t.runs - before_tally.runs, backs = t.hand_backs - before_tally.hand_backs;
  // One run and no hand-back is Lane, one run and one hand-back is HandBack. If a call enters the
  // kernel several times, a single hand-back is enough to make the whole call HandBack.
  out.path = runs == 0 ? Path::NotTaken : backs == 0 ? Path::Lane : Path::HandBack;
  return out;
}

// Both roads alike on one row, unbounded and with the budget exactly enough and one short; the
// kernel's lane goes the way the row states (unbounded). A row the lane takes it also takes with
// the budget exactly enough.
template <class F>
void expect_roads_alike(LaneKernel kernel, const std::string& where, Path want, F&& f) {
  // f is called up to six times: twice unbounded here and twice for each of the two budgets below.
  // It must therefore leave its inputs unchanged, or the later calls would compute something else.
  const Outcome boxed = run(kernel, f, false, 0), plain = run(kernel, f, true, 0);
  EXPECT_EQ(plain.text, boxed.text) << where;
  EXPECT_EQ(plain.ops, boxed.ops) << where;
  // Proves that the switch really turned the lane off. Otherwise the comparison could be the lane
  // against itself and would hold for no good reason.
  EXPECT_EQ(boxed.path, Path::NotTaken) << where;
  // One side is made a std::string so that the characters are compared and not two pointers; a
  // mismatch then prints the names of the paths.
  EXPECT_EQ(path_name(plain.path), std::string(path_name(want))) << where;
  // Without counted operations there is no budget to try, and the unsigned boxed.ops - 1 would
  // wrap around to a huge number.
  if (boxed.ops == 0) return;
  for (std::uint64_t budget : {boxed.ops, boxed.ops - 1}) {
    // A budget of 0 means unbounded to run(), so a row that needs one operation is tried with a
    // budget of 1 only.
    if (budget == 0) continue;
    const Outcome b = run(kernel, f, false, budget), p = run(kernel, f, true, budget);
    const std::string at = where + " with a budget of " + std::to_string(budget);
    EXPECT_EQ(p.text, b.text) << at;
    EXPECT_EQ(p.ops, b.ops) << at;
    EXPECT_EQ(p.limit_hit, b.limit_hit) << at;
    // The limit falls on the first operation beyond the budget: a row that needs 10 operations
    // passes with 10 and hits the limit with 9.
    EXPECT_EQ(b.limit_hit, budget < boxed.ops) << at;
    // Checking the steps over values is enough, as the lane's text was compared with theirs just
    // above.
    if (budget < boxed.ops) EXPECT_EQ(b.text, "Unsupported(\"work limit\")") << at;
    // The path is not checked one operation short, nor for rows that hand back: there only the
    // result, the count and the limit flag have to agree.
    if (want == Path::Lane && budget == boxed.ops) EXPECT_EQ(path_name(p.path), std::string(path_name(Path::Lane))) << at;
  }
}

// Whole numbers in the braces become doubles, so floats({3, 5}) holds the floats 3.0 and 5.0. Rows
// that want ints have to build them with value_int, since the kind of an entry decides whether the
// lane is taken.
Value floats(std::initializer_list<double> xs) {
  std::vector<Value> v;
  for (double x : xs) v.push_back(value_float(x));
  return value_new_list(std::move(v));
}
// A matrix as a list of row lists. Rows may differ in length, as no shape is checked here.
Value rows(std::initializer_list<std::initializer_list<double>> rs) {
  std::vector<Value> v;
  for (const auto& r : rs) v.push_back(floats(r));
  return value_new_list(std::move(v));
}
// Each pair is a real and an imaginary part, and every entry is a complex value even when its
// imaginary part is zero.
Value complexes(std::initializer_list<std::pair<double, double>> zs) {
  std::vector<Value> v;
  for (const auto& [re, im] : zs) v.push_back(value_complex(re, im));
  return value_new_list(std::move(v));
}

// Covers pivot choice, singular and nearly singular matrices, extreme magnitudes, and the inputs
// that decide between the lane and the steps over values. Singular systems are marked Lane too,
// because the lane finishes those calls itself.
TEST(PlainLane, LinearSolverTable) {
  struct Row {
    const char* name;
    Value A, b;
    Path path;
  };
  // The smallest positive subnormal double, and a value so near the largest (about 1.8e308) that
  // big + big is already infinite.
  const double tiny = 5e-324, big = 1e308;
  // In the first row 2x + y = 3 and x + 3y = 5 give x = 0.8 and y = 1.4. In "near-singular" and
  // "pivot just above the ratio", subtracting the first row from the second leaves about 1.1e-15
  // and 2.3e-13 as the second pivot. In the hand-back row both parts of 1.5e308 + 1.5e308i are
  // finite, but the magnitude is about 2.1e308 and overflows, which shows only once the lane is at
  // work.
  const Row table[] = {
      {"two by two", rows({{2, 1}, {1, 3}}), floats({3, 5}), Path::Lane},
      {"first pivot from the second row", rows({{0, 1}, {1, 0}}), floats({2, 3}), Path::Lane},
      {"equal pivot magnitudes: the upper row", rows({{-2, 1}, {2, 3}}), floats({1, 1}), Path::Lane},
      {"a zero factor skips its row", rows({{4, 1, 0}, {0, 2, 1}, {2, 0, 3}}), floats({1, 2, 3}), Path::Lane},
      {"singular", rows({{1, 2}, {2, 4}}), floats({1, 2}), Path::Lane},
      {"zero one by one (scale 1.0)", rows({{0.0}}), floats({1}), Path::Lane},
      {"negative zeros", rows({{-0.0, 1}, {1, -0.0}}), floats({-0.0, 0.0}), Path::Lane},
      {"scale 1e-20", rows({{1e-20}}), floats({1e-20}), Path::Lane},
      {"near-singular", rows({{1, 1}, {1, 1 + 1e-15}}), floats({2, 2}), Path::Lane},
      {"pivot just above the ratio", rows({{1, 1}, {1, 1 + 2.3e-13}}), floats({1, 0}), Path::Lane},
      {"subnormal entries", rows({{tiny, 1}, {1, tiny}}), floats({tiny, 1}), Path::Lane},
      {"subnormal pivots only", rows({{tiny, 0}, {0, tiny}}), floats({tiny, tiny}), Path::Lane},
      {"near overflow: products overflow to inf", rows({{big, big}, {big, -big}}), floats({big, big}), Path::Lane},
      {"rows as tuples", value_new_list({value_new_tuple({value_float(2), value_float(1)}),
                                         value_new_tuple({value_float(1), value_float(3)})}),
       value_new_tuple({value_float(3), value_float(5)}), Path::Lane},
      {"b longer than A", rows({{2}}), floats({4, 7}), Path::Lane},
      {"complex by magnitude", value_new_list({complexes({{1, 1}, {0, 2}}), complexes({{0, -3}, {1, 0}})}),
       complexes({{1, 0}, {0, 1}}), Path::Lane},
      {"imaginary admittances", value_new_list({complexes({{0, -15}, {0, 10}}), complexes({{0, 10}, {0, -13.3}})}),
       complexes({{0, 0}, {1, 0}}), Path::Lane},
      {"complex singular", value_new_list({complexes({{1, 1}, {2, 2}}), complexes({{1, 1}, {2, 2}})}),
       complexes({{1, 0}, {0, 0}}), Path::Lane},
      {"complex zero entries of both signs", value_new_list({complexes({{-0.0, 0.0}, {0, 1}}), complexes({{0, 2}, {0.0, -0.0}})}),
       complexes({{-0.0, -0.0}, {1, 0}}), Path::Lane},
      // The lane hands back: a magnitude that overflows (the steps over values raise Overflow).
      {"complex magnitude beyond the float range", value_new_list({complexes({{1.5e308, 1.5e308}, {1, 0}}), complexes({{0, 1}, {1, 0}})}),
       complexes({{1, 0}, {0, 1}}), Path::HandBack},
      // The lane is not taken: a value it cannot prove the same, or a shape it leaves to the
      // steps over values (which answer with their own error).
      {"an infinity", rows({{INF, 1}, {1, 1}}), floats({1, 1}), Path::NotTaken},
      {"a NaN", rows({{NaN, 1}, {1, 1}}), floats({1, 1}), Path::NotTaken},
      {"a NaN in b", rows({{1, 0}, {0, 1}}), floats({NaN, 1}), Path::NotTaken},
      {"int entries", value_new_list({value_new_list({value_int(2), value_int(1)}), value_new_list({value_int(1), value_int(3)})}),
       value_new_list({value_int(3), value_int(5)}), Path::NotTaken},
      {"a float matrix with a complex b", rows({{1, 0}, {0, 1}}), complexes({{1, 0}, {0, 1}}), Path::NotTaken},
      {"a complex matrix with a float entry", value_new_list({complexes({{1, 0}, {0, 1}}), floats({0, 1})}),
       complexes({{1, 0}, {0, 1}}), Path::NotTaken},
      {"b shorter than A", rows({{1, 0}, {0, 1}}), floats({1}), Path::NotTaken},
      {"a short row", value_new_list({floats({1, 0}), floats({1})}), floats({1, 1}), Path::NotTaken},
      {"empty", value_new_list({}), value_new_list({}), Path::NotTaken},
  };
  for (const Row& r : table) {
    // The row's values are captured by reference and shared by all the calls, so a solver that
    // eliminated in place in A or b would spoil the later runs.
    expect_roads_alike(LaneKernel::LinearSolver, r.name, r.path, [&] { return proc_solve_linear(r.A, r.b); });
  }
}

TEST(PlainLane, LoadFlowTable) {
  // Each line starts with the two buses it joins and ends with its charging susceptance, the entry
  // that the charging rows of the table vary.
  const Value three_bus = rows({{1, 2, 0.02, 0.06, 0.03}, {1, 3, 0.08, 0.24, 0.025}, {2, 3, 0.06, 0.18, 0.02}});
  const Value three_loads = rows({{2, 0.5, 0.2}, {3, 0.4, 0.15}});
  // No generators, and a slack voltage given as a float: the same voltage as an int keeps the call
  // off the lane.
  const Value none = value_none(), one = value_float(1.0);
  struct Row {
    const char* name;
    Value lines, loads, gens, V1;
    Path path;
  };
  // With a lossless line of reactance 0.5 and a sending voltage of 1, the most that a load without
  // reactive power can draw is 1 / (2 * 0.5) = 1. The loads 1, 1.001 and 3 therefore sit at the
  // limit, just past it and far past it. Calls that do not converge must still finish on the lane,
  // with the same error and the same count.
  const Row table[] = {
      {"zero mismatch at the flat start", rows({{1, 2, 0, 0.5, 0}}), rows({{2, 0, 0}}), none, one, Path::Lane},
      {"three buses, four updates", three_bus, three_loads, none, one, Path::Lane},
      {"a voltage-controlled generator", three_bus, three_loads, rows({{3, 0.3, 1.02}}), one, Path::Lane},
      {"two generators, given out of order", three_bus, three_loads, rows({{3, 0.3, 1.02}, {2, 0.1, 1.01}}), one, Path::Lane},
      {"line charging lifts the far bus", rows({{1, 2, 0, 0.5, 0.4}}), rows({{2, 0, 0}}), none, value_float(1.05), Path::Lane},
      {"diverges after the first update", rows({{1, 2, 0.02, 0.06, 0.03}}), rows({{2, 50, 20}}), none, one, Path::Lane},
      {"beyond the transfer limit", rows({{1, 2, 0, 0.5, 0}}), rows({{2, 3, 0}}), none, one, Path::Lane},
      {"at the nose of the curve", rows({{1, 2, 0, 0.5, 0}}), rows({{2, 1, 0}}), none, one, Path::Lane},
      {"forty passes without convergence", rows({{1, 2, 0, 0.5, 0}}), rows({{2, 1.001, 0}}), none, one, Path::Lane},
      {"two islands: a singular Jacobian", rows({{1, 2, 0, 0.5, 0}, {3, 4, 0, 0.5, 0}}), rows({{2, 0, 0}, {4, 0.1, 0}}), none,
       one, Path::Lane},
      {"negative zero loads", three_bus, rows({{2, -0.0, -0.0}, {3, 0.4, -0.0}}), none, one, Path::Lane},
      {"subnormal loads", three_bus, rows({{2, 5e-324, -5e-324}, {3, 0.4, 0.15}}), none, one, Path::Lane},
      // Not taken: a state that is not all finite floats.
      {"an infinite charging susceptance", rows({{1, 2, 0, 0.5, INF}}), rows({{2, 0.1, 0}}), none, one, Path::NotTaken},
      {"an infinite load", three_bus, rows({{2, INF, 0.2}, {3, 0.4, 0.15}}), none, one, Path::NotTaken},
      {"the slack voltage an int", three_bus, three_loads, none, value_int(1), Path::NotTaken},
  };
  for (const Row& r : table) {
    // The path comes from the LoadFlow tally alone; lane runs counted under another kernel do not
    // show in it.
    expect_roads_alike(LaneKernel::LoadFlow, r.name, r.path,
                       [&] { return energy_newton_load_flow_compute(r.lines, r.loads, r.gens, r.V1); });
  }

}

TEST(PlainLane, SymmetricalFaultTable) {
  // Builds the branch list as tuples of two bus names and a reactance. Names are strings while the
  // faulted bus is passed as an int, and repeated branches stay separate entries, which the
  // parallel row relies on.
  auto network = [](std::initializer_list<std::tuple<const char*, const char*, double>> branches) {
    std::vector<Value> out;
    for (const auto& [a, b, x] : branches) out.push_back(value_new_tuple({value_new_str(a), value_new_str(b), value_float(x)}));
    return value_new_list(std::move(out));
  };
  // From "0" to "2" this network has 0.2 + 0.3 = 0.5 in series. The template network below is
  // meshed instead: "2" is reached from "0" both directly and through "1".
  const Value worked = network({{"0", "1", 0.2}, {"1", "2", 0.3}});
  const Value templ = network({{"0", "1", 0.2}, {"0", "2", 0.15}, {"1", "2", 0.1}, {"2", "3", 0.25}});
  const Value none = value_none(), Vf = value_float(1.0), Xf = value_float(0.0);
  struct Row {
    const char* name;
    Value network, bus, Vf, Xf, S_base, V_base;
    Path path;
  };
  // Finite inputs are enough for the lane even where a later step leaves the finite range: 1 /
  // 5e-324 is infinite, and the two reactances of 1e308 add up to infinity, yet both rows are
  // marked Lane. Only the row with amperes gives the two bases; the others pass None for both.
  const Row table[] = {
      {"worked example", worked, value_int(2), Vf, Xf, none, none, Path::Lane},
      {"template network, far bus", templ, value_int(3), Vf, Xf, none, none, Path::Lane},
      {"template network, first bus", templ, value_int(1), Vf, Xf, none, none, Path::Lane},
      {"a fault reactance", worked, value_int(2), Vf, value_float(0.1), none, none, Path::Lane},
      {"a prefault voltage", worked, value_int(2), value_float(0.9), Xf, none, none, Path::Lane},
      {"amperes from the bases", network({{"0", "1", 0.1}}), value_int(1), Vf, value_float(0.1), value_float(1e8),
       value_float(1e5), Path::Lane},
      {"parallel branches", network({{"0", "1", 0.2}, {"0", "1", 0.2}}), value_int(1), Vf, Xf, none, none, Path::Lane},
      {"an island: singular", network({{"0", "1", 0.2}, {"2", "3", 0.1}}), value_int(1), Vf, Xf, none, none, Path::Lane},
      {"a subnormal reactance: an infinite admittance", network({{"0", "1", 5e-324}, {"1", "2", 0.3}}), value_int(2), Vf,
       Xf, none, none, Path::Lane},
      {"near-overflow reactances", network({{"0", "1", 1e308}, {"1", "2", 1e308}}), value_int(2), Vf, Xf, none, none,
       Path::Lane},
      {"negative zero fault reactance", worked, value_int(2), Vf, value_float(-0.0), none, none, Path::Lane},
      // Not taken: a faulted bus given as a bool, a prefault voltage given as an int.
      {"the faulted bus True", worked, value_bool(true), Vf, Xf, none, none, Path::NotTaken},
      {"the prefault voltage an int", worked, value_int(2), value_int(1), Xf, none, none, Path::NotTaken},
  };
  for (const Row& r : table) {
    // FaultColumn is the kernel whose tally decides the path for this computation.
    expect_roads_alike(LaneKernel::FaultColumn, r.name, r.path, [&] {
      return energy_symmetrical_fault_compute(r.network, r.bus, r.Vf, r.Xf, r.S_base, r.V_base);
    });
  }
}

}  // namespace

namespace {

TEST(PlainLane, EconomicDispatchTable) {
  // The last two numbers of a unit are its minimum and maximum, so the three together can give
  // from 200 + 150 + 100 = 450 to 450 + 350 + 225 = 1025. At a demand of 800 the units share the
  // incremental cost 8.5: (8.5 - 5.3) / 0.008 = 400, (8.5 - 5.5) / 0.012 = 250 and (8.5 - 5.8) /
  // 0.018 = 150, each inside its limits.
  const Value three = rows({{500, 5.3, 0.004, 200, 450}, {400, 5.5, 0.006, 150, 350}, {200, 5.8, 0.009, 100, 225}});
  struct Row {
    const char* name;
    Value costs, demand;
    Path path;
  };
  // The flat balance comes from a gap between the units. The first reaches its maximum of 1 at an
  // incremental cost of 1 + 2 * 0.5 * 1 = 2, and the second leaves its minimum of 1 only at 10 + 1
  // = 11. At any cost between 2 and 11 the total is 2, exactly the demand, so the balance is zero
  // over a whole range and not at one point. The demand of 449 lies one below the total minimum.
  const Row table[] = {
      {"worked example: every unit free", three, value_float(800), Path::Lane},
      {"the midpoint stops moving", three, value_float(700), Path::Lane},
      {"the first unit at its maximum", three, value_float(1000), Path::Lane},
      {"two units at their minimum", three, value_float(500), Path::Lane},
      {"the total minimum: every unit at a limit", three, value_float(450), Path::Lane},
      {"the total maximum: every unit at a limit", three, value_float(1025), Path::Lane},
      {"below the total minimum", three, value_float(449), Path::Lane},
      {"a flat balance: a zero inside the range", rows({{0, 1, 0.5, 0, 1}, {0, 10, 0.5, 1, 5}}), value_float(2), Path::Lane},
      {"one unit", rows({{100, 10, 0.01, 10, 100}}), value_float(50), Path::Lane},
      {"negative zero and subnormal costs", rows({{-0.0, 5e-324, 0.004, 0, 450}, {0.0, -0.0, 0.006, 0, 350}}),
       value_float(300), Path::Lane},
      {"costs near overflow", rows({{1e308, 1e308, 0.004, 200, 450}, {-1e308, -1e308, 0.006, 150, 350}}), value_float(500),
       Path::Lane},
      // Not taken: an int demand, an infinite limit.
      {"the demand an int", three, value_int(800), Path::NotTaken},
      {"an infinite maximum", rows({{500, 5.3, 0.004, 200, INF}, {400, 5.5, 0.006, 150, 350}}), value_float(800),
       Path::NotTaken},
  };
  for (const Row& r : table) {
    // Demands that cannot be met go through the same comparison, so the error has to match as well
    // as the operation count.
    expect_roads_alike(LaneKernel::EconomicDispatch, r.name, r.path,
                       [&] { return energy_economic_dispatch_compute(r.costs, r.demand); });
  }
}

// x ** 2 and x ** 3 on the double lane are the library's pow, as the runtime computes them, also
// where the product x * x (x * x * x) differs from it in the last bit: at these bases it does.
TEST(PlainLane, PowerWithALiteralExponentIsTheLibrarysPow) {
  // The lane's own arithmetic is called directly here, without a kernel around it, so no tally or
  // budget is involved.
  DoubleLane l;
  for (double x : {1.9759548404335545, 2.1421808363547972, 1.8959282307483771}) {
    PyResult boxed = value_pow(value_float(x), value_int(2));
    PyRes<double> plain = l.pow(x, l.i(2));
    // Both must have succeeded before value() is read on either.
    ASSERT_TRUE(boxed.ok() && plain.ok());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.value()), std::bit_cast<std::uint64_t>(boxed.value().as_float())) << x;
  }
  // Cubes have their own bases: one where x * x is off in the last bit need not be one where x * x
  // * x is.
  for (double x : {1.8116996875278157, 1.104469836714004, 1.1477778000094809}) {
    PyResult boxed = value_pow(value_float(x), value_int(3));
    PyRes<double> plain = l.pow(x, l.i(3));
    ASSERT_TRUE(boxed.ok() && plain.ok());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.value()), std::bit_cast<std::uint64_t>(boxed.value().as_float())) << x;
  }
}

}  // namespace
