// The numeric kernels on their two lanes (procedures/kernel.h): for every row of a table per
// kernel, the call with the plain-double lane on and with it off gives the same value in every bit
// (or the same error, kind and text), counts the same budgeted operations, and, with the budget
// armed one operation short, at half the count and at exactly the count, fails or succeeds at the
// same point with the same "work limit". Each row also says which road the lane-on call takes:
// the lane to the end, the lane handing the call back to the boxed steps, or the boxed steps
// alone (a value that is not a finite float never enters the lane).
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "proc_fixture.h"
#include "procarg.h"
#include "procedures/batteries.h"
#include "procedures/clearsky.h"
#include "procedures/dispatch.h"
#include "procedures/faults.h"
#include "procedures/fuel_cells.h"
#include "procedures/hydrogen.h"
#include "procedures/irradiance.h"
#include "procedures/kernel.h"
#include "procedures/lines.h"
#include "procedures/machines.h"
#include "procedures/operation.h"
#include "procedures/pvwatts.h"
#include "procedures/run.h"
#include "procedures/root.h"
#include "procedures/single_diode.h"
#include "procedures/solar_position.h"
#include "procedures/threephase.h"
#include "procedures/transformers.h"
#include "procedures/wind.h"
#include "py/runtime.h"

namespace {

// Infinity and NaN as edge arguments. A row that passes one of them to a kernel expects
// Road::Boxed, because a non-finite argument never enters the lane. An infinity or NaN that first
// arises inside the steps is another matter: depending on the operation that meets it, such a row
// can be Lane or HandBack.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The largest finite double. Products with it overflow easily, so BIG * BIG or BIG * 100000 is
// infinity, while BIG alone is still finite and therefore allowed to enter the lane.
constexpr double BIG = 1.7976931348623157e308;
// The smallest positive subnormal double. TINY * TINY and TINY * 0.1 round to 0 and 1 / TINY is
// infinite, so one small finite argument reaches zero divisors and infinite quotients deep inside
// a kernel. It also lies strictly above 0, which makes it the tightest test of a "greater than
// zero" check.
constexpr double TINY = 5e-324;

// What the tally must show for the call with the lane on and no budget: Lane needs at least one
// run and no hand-back, HandBack needs at least one hand-back, Boxed needs no run. The road is
// checked apart from the answer, so a kernel that quietly stops using its lane fails even though
// its numbers are still right.
enum class Road { Lane, HandBack, Boxed };

// One table entry. The call runs twice without a budget and up to six more times with one, so it
// must be repeatable: it may not consume its captures or depend on how often it ran.
struct Row {
  std::string what;
  std::function<PyResult()> call;
  Road road;
};

// What one run of a row leaves behind, gathered so that two runs can be compared field by field.
// The None in result is only a starting value; answer() overwrites it before anything reads it.
struct Answer {
  PyResult result = value_none();
  std::uint64_t ops = 0;
  bool limit_hit = false;
  LaneTally tally;  // this call's lane runs and hand-backs
};

// Runs a call once under a chosen lane setting and an optional budget. The lane switch, the
// operation budget and the tally are shared by the whole program, so the function sets them before
// the call, reads them straight after it, and puts them back for whoever runs next.
Answer answer(const std::function<PyResult()>& call, bool lane, std::optional<std::uint64_t> budget) {
  OpBudget& b = op_budget();
  lane_set_enabled(lane);
  // The tally is a running total over the whole program. The share of this call is the difference
  // between this snapshot and the totals read at the end.
  const LaneTally before = lane_tally();
  b.limit_hit = false;  // not left over from an earlier test
  if (budget) op_budget_arm(*budget);
  // The start is read after arming, so whatever arming does to the counter is not charged to the
  // call. With no budget nothing is armed and the difference alone gives the count.
  const std::uint64_t start = b.counter;
  Answer a;
  a.result = call();
  a.ops = b.counter - start;
  // The flag has to be copied before the lines below clear it; read later it would be false for
  // every run.
  a.limit_hit = b.limit_hit;
  op_budget_disarm();
  b.limit_hit = false;
  // The lane is left switched on, the budget disarmed and the flag clear, which is the state the
  // other tests start from. Leaving the lane off here would make a later test miss its expected
  // road.
  lane_set_enabled(true);
  a.tally = LaneTally{lane_tally().runs - before.runs, lane_tally().hand_backs - before.hand_backs};
  return a;
}

// Comparing bit patterns is stricter than comparing numbers. 0.0 and -0.0 are equal as doubles but
// differ in the sign bit, and a NaN is unequal to itself as a double but equal here when its bits
// agree.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Kind and bits, through lists, tuples and dicts.
void expect_same_value(const Value& a, const Value& b, const std::string& where) {
  // The kinds must agree before anything else, since the accessors below are chosen from the kind
  // of a and then used on b as well. A failed ASSERT leaves only this call; in a recursion the
  // caller goes on with its next element.
  ASSERT_EQ(a.kind(), b.kind()) << where << ": " << value_repr(a) << " vs " << value_repr(b);
  switch (a.kind()) {
    case ValueKind::Float: EXPECT_EQ(bits(a.as_float()), bits(b.as_float())) << where << ": " << value_repr(a) << " vs " << value_repr(b); break;
    // Both parts are compared by bits, so a zero imaginary part of the wrong sign is reported too.
    case ValueKind::Complex:
      EXPECT_EQ(bits(a.complex_re()), bits(b.complex_re())) << where;
      EXPECT_EQ(bits(a.complex_im()), bits(b.complex_im())) << where;
      break;
    case ValueKind::List:
    case ValueKind::Tuple: {
      const auto& x = a.is(ValueKind::List) ? a.list().items : a.tuple().items;
      const auto& y = b.is(ValueKind::List) ? b.list().items : b.tuple().items;
      // The sizes are asserted first because the loop indexes y by the positions of x. The index
      // is added to the text on each level, so a mismatch deep in a nested result reads like
      // "[2][0]".
      ASSERT_EQ(x.size(), y.size()) << where;
      for (std::size_t i = 0; i < x.size(); ++i) expect_same_value(x[i], y[i], where + "[" + std::to_string(i) + "]");
      break;
    }
    case ValueKind::Dict: {
      // Entries are compared by position, not looked up by key. Two dicts with equal entries in a
      // different order therefore differ here, which makes the order of a kernel's outputs part of
      // what the lanes must share.
      const auto& x = a.dict().items;
      const auto& y = b.dict().items;
      ASSERT_EQ(x.size(), y.size()) << where;
      for (std::size_t i = 0; i < x.size(); ++i) {
        expect_same_value(x[i].first, y[i].first, where);
        expect_same_value(x[i].second, y[i].second, where + "." + value_to_str(x[i].first));
      }
      break;
    }
    // The remaining kinds, such as ints, bools, strings and None, have no bits to compare, so the
    // runtime's own equality decides. Two Nones are accepted explicitly and do not depend on what
    // value_eq says of them.
    default: EXPECT_TRUE(value_eq(a, b) || (a.is(ValueKind::None) && b.is(ValueKind::None))) << where; break;
  }
}

// Compares two runs completely. Success or failure must match first, because only then is it known
// whether to read the value or the error of both sides. The operation count and the limit flag are
// compared in either case, so a refused call must also have spent the same work on both lanes.
void expect_same_answer(const Answer& a, const Answer& b, const std::string& where) {
  ASSERT_EQ(a.result.ok(), b.result.ok())
      << where << ": " << (a.result.ok() ? value_repr(a.result.value()) : error_kind_debug(a.result.error())) << " vs "
      << (b.result.ok() ? value_repr(b.result.value()) : error_kind_debug(b.result.error()));
  if (a.result.ok()) {
    expect_same_value(a.result.value(), b.result.value(), where);
  } else {
    // The debug text carries both the kind and the message, as in Unsupported("work limit"), so
    // one string comparison covers the two.
    EXPECT_EQ(error_kind_debug(a.result.error()), error_kind_debug(b.result.error())) << where;
  }
  EXPECT_EQ(a.ops, b.ops) << where;
  EXPECT_EQ(a.limit_hit, b.limit_hit) << where;
}

// Drives a table. Each row runs without a budget on both settings, which gives the reference
// answer, the count and the road, and then under three budgets derived from that count. The road
// is not checked again under a budget, where the work limit may stop the call before it gets that
// far.
void check_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const Answer on = answer(row.call, true, std::nullopt);
    const Answer off = answer(row.call, false, std::nullopt);
    expect_same_answer(on, off, row.what);
    // With the lane switched off no run may be tallied. Otherwise the two answers would both come
    // from the lane and their agreement would prove nothing.
    EXPECT_EQ(off.tally.runs, 0u) << row.what;
    switch (row.road) {
      case Road::Lane:
        EXPECT_GT(on.tally.runs, 0u) << row.what << ": the lane was not taken";
        EXPECT_EQ(on.tally.hand_backs, 0u) << row.what << ": the lane handed back";
        break;
      case Road::HandBack: EXPECT_GT(on.tally.hand_backs, 0u) << row.what << ": the lane did not hand back"; break;
      case Road::Boxed: EXPECT_EQ(on.tally.runs, 0u) << row.what << ": the lane was taken"; break;
    }
    // With one operation the first two budgets would be 0, and with none off.ops - 1 would wrap
    // round to 2^64 - 1, since the count is unsigned. Such rows keep only the comparison without a
    // budget.
    if (off.ops < 2) continue;
    // A count of 7 gives the budgets 6, 3 and 7; a count of 2 gives 1, 1 and 2. The count of the
    // run with the lane off is used, which equals the other one whenever the row has passed so
    // far.
    for (std::uint64_t budget : {off.ops - 1, off.ops / 2, off.ops}) {
      const std::string where = row.what + " with a budget of " + std::to_string(budget) + " of " + std::to_string(off.ops);
      const Answer on_b = answer(row.call, true, budget);
      const Answer off_b = answer(row.call, false, budget);
      expect_same_answer(on_b, off_b, where);
      // A budget equal to the count is enough, and the limit trips only when one more operation is
      // needed. The comparison just above has already tied the lane's flag to this one, so
      // checking the boxed run covers both.
      EXPECT_EQ(off_b.limit_hit, budget < off.ops) << where;
      if (budget < off.ops) {
        // This is an ASSERT because the next line reads the error, which a successful result does
        // not have. When it fails it ends check_rows, so the later rows of the same table are not
        // run.
        ASSERT_FALSE(on_b.result.ok()) << where;
        EXPECT_EQ(error_kind_debug(on_b.result.error()), "Unsupported(\"work limit\")") << where;
      }
    }
  }
}

// Makes a runtime float. Rows that need another kind say so with value_int, value_bool or
// value_none, so an F in a row always means that the argument is meant to be a float.
Value F(double x) { return value_float(x); }
// Makes a list in which every item is a float. A table that wants an int among the items builds it
// with value_new_list instead, since this helper turns each number into a double.
Value list_of(std::initializer_list<double> xs) { return value_new_float_list(std::vector<double>(xs)); }

// ---------------------------------------------------------------------------------------------
// Each operation of the double lane against the runtime's on every pair of edge values: where the
// lane gives a number it is the runtime's float (or truth) in every bit and counts what the runtime
// counts; where it hands back, the runtime raises or gives another kind, or the lane declines a
// value it cannot prove (a non-finite argument of exp, expm1 or log).

const double kEdges[] = {0.0, -0.0, TINY, -TINY, 2.2250738585072014e-308, 1.0, -1.0, 0.5, 2.0, -2.0, 2.5, -2.5, 3.0,
                         1e-300, 700.0, 710.0, -745.5, 1e308, -1e308, BIG, -BIG, INF, -INF, NaN};

// Runs one operation twice: with boxed floats on BoxedLane, which charges the shared budget
// counter, and with plain doubles on DoubleLane, which keeps its own count. The operation is a
// generic lambda that takes the lane as its first argument, so one piece of source serves both.
// may_hand_back allows the plain lane to decline but does not demand it.
template <class Op>
void expect_op(const char* name, double a, double b, Op op, bool may_hand_back = false) {
  OpBudget& budget = op_budget();
  // Only the boxed call stands between the two readings of the shared counter, so the difference
  // is what the runtime charges for this one operation. The double lane is called later and asked
  // for its own count.
  const std::uint64_t before = budget.counter;
  BoxedLane boxed;
  const auto general = op(boxed, F(a), F(b));
  const std::uint64_t counted = budget.counter - before;
  DoubleLane lane;
  const auto plain = op(lane, a, b);
  const std::string where = std::string(name) + "(" + value_repr(F(a)) + ", " + value_repr(F(b)) + ")";
  if (!plain.ok()) {
    // The plain lane may fail in one way only, by handing back. An error of its own would be wrong
    // even where the runtime fails as well, because the real error text has to come from the boxed
    // steps.
    ASSERT_TRUE(lane_is_hand_back(plain.error())) << where << ": " << error_kind_debug(plain.error());
    EXPECT_TRUE(may_hand_back) << where << " handed back";
    // After a hand-back there is nothing to compare: the count and the result of the boxed
    // operation are what a kernel would use.
    return;
  }
  EXPECT_EQ(lane.counted(), counted) << where;
  // If the lane gives a number, the runtime must succeed too. This guards the case where plain
  // arithmetic would give infinity or NaN while the runtime raises an error.
  ASSERT_TRUE(general.ok()) << where << ": the lane gave a number where the runtime fails";
  // The comparisons yield a truth value and the arithmetic a number, and the two need different
  // checks. The choice is made at compile time because bits() does not fit a bool and
  // general.value() has a different type in each case; remove_cvref strips the reference that
  // value() may return.
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(plain.value())>, bool>) {
    EXPECT_EQ(plain.value(), general.value()) << where;
  } else {
    // The kind is asserted before as_float is called. It also catches a runtime result of another
    // kind, such as the complex number that a negative base gives under the exponent 0.5, where
    // the lane may not answer with a double.
    ASSERT_TRUE(general.value().is(ValueKind::Float)) << where << ": " << value_repr(general.value());
    EXPECT_EQ(bits(plain.value()), bits(general.value().as_float())) << where;
  }
}

TEST(LaneOperations, EachIsTheRuntimesOnEdgeValues) {
  // The 24 edge values give 576 ordered pairs. Among them are both zeros, the smallest subnormal
  // and the smallest normal double, 700 and 710 on either side of the overflow of exp near 709.78,
  // and -745.5, where exp has already reached 0. The integers and the halves make pow meet
  // negative bases with whole and with fractional exponents.
  for (double a : kEdges) {
    for (double b : kEdges) {
      // Add, sub and mul carry no permission to hand back, so the lane must produce infinity or
      // NaN exactly as the runtime does. That is why a kernel whose product overflows can still
      // finish on the lane.
      expect_op("add", a, b, [](auto& l, const auto& x, const auto& y) { return l.add(x, y); });
      expect_op("sub", a, b, [](auto& l, const auto& x, const auto& y) { return l.sub(x, y); });
      expect_op("mul", a, b, [](auto& l, const auto& x, const auto& y) { return l.mul(x, y); });
      // A zero divisor is an error in the runtime and has no plain result, so div may decline. The
      // same permission goes to the operations with a limited domain or with results that can
      // overflow, such as pow, log, sqrt and gamma.
      expect_op("div", a, b, [](auto& l, const auto& x, const auto& y) { return l.div(x, y); }, true);
      expect_op("pow", a, b, [](auto& l, const auto& x, const auto& y) { return l.pow(x, y); }, true);
      expect_op("lt", a, b, [](auto& l, const auto& x, const auto& y) { return l.lt(x, y); });
      expect_op("le", a, b, [](auto& l, const auto& x, const auto& y) { return l.le(x, y); });
      expect_op("min", a, b, [](auto& l, const auto& x, const auto& y) { return l.min(x, y); });
      expect_op("max", a, b, [](auto& l, const auto& x, const auto& y) { return l.max(x, y); });
      // The declared return type wraps the answer in a PyRes, so that expect_op can ask it for
      // ok() and value() as it does for the other operations. truthy below needs the same.
      expect_op("eq", a, b, [](auto& l, const auto& x, const auto& y) -> PyRes<bool> { return l.eq(x, y); });
      expect_op("hypot", a, b, [](auto& l, const auto& x, const auto& y) { return l.hypot(x, y); }, true);
      expect_op("atan2", a, b, [](auto& l, const auto& x, const auto& y) { return l.atan2(x, y); });
    }
    // Operations of one argument run once per edge value, outside the inner loop. The 0.0 only
    // fills the second place and the lambda ignores it, though it still shows up in a failure
    // message.
    expect_op("neg", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.neg(x); });
    expect_op("abs", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.abs(x); });
    expect_op("exp", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.exp(x); }, true);
    expect_op("expm1", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.expm1(x); }, true);
    expect_op("log", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.log(x); }, true);
    // l.i(3) makes the exponent as the lane's form of an int, whereas the pow above takes a float
    // exponent. Powers with an int exponent are thus checked as a case of their own.
    expect_op("int 3 power", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.pow(x, l.i(3)); }, true);
    expect_op("sqrt", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.sqrt(x); }, true);
    expect_op("radians", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.radians(x); });
    expect_op("cos", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.cos(x); }, true);
    expect_op("asin", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.asin(x); }, true);
    expect_op("acos", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.acos(x); }, true);
    expect_op("degrees", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.degrees(x); });
    expect_op("gamma", a, 0.0, [](auto& l, const auto& x, const auto&) { return l.gamma(x); }, true);
    expect_op("truthy", a, 0.0, [](auto& l, const auto& x, const auto&) -> PyRes<bool> { return l.truthy(x); });
  }
}

// ---------------------------------------------------------------------------------------------
// The bisection of proc_find_root, with closures written once for both lanes.

// The bisection on the double lane when the ends are finite floats, else (or where it hands back)
// through proc_find_root with the closure as a function value, as the kernels call it.
template <class Fn>
std::function<PyResult()> bisection(Fn fn, double lo, double hi, std::int64_t n) {
  // The closure keeps copies of fn, the ends and n, so it can run as often as check_rows needs.
  // The two roads below differ only in the type of number they carry; fn itself is shared.
  return [=]() -> PyResult {
    // Infinite or NaN ends skip the lane altogether, as a kernel would with such an argument.
    // Without this test the row with an infinite end would tally a lane run and miss its expected
    // road.
    if (std::isfinite(lo) && std::isfinite(hi)) {
      // An empty r means that the lane gave no answer, and control falls through to the boxed
      // steps. A filled r is final, be it a number or an error, and must not be computed a second
      // time, or the operations would be counted twice.
      if (auto r = lane_run([&](DoubleLane& l) { return proc_find_root_steps(l, [&](double x) { return fn(l, x); }, lo, hi, n); })) {
        if (!r->ok()) return PyErr(r->error());
        return value_float(r->value());
      }
    }
    // The boxed road starts again from the original ends and not from where the lane stopped. The
    // rows marked HandBack demand that answer and count still equal those of a call that never
    // tried the lane.
    BoxedLane b;
    return proc_find_root_of(b, fn, value_float(lo), value_float(hi), n);
  };
}

// x * x - 2, with values -2 and 2 at the ends of [0, 2] and its root at the square root of 2,
// which no double hits exactly. It is generic in the lane: LaneNum is the number type of whichever
// lane is passed in, and PY_TRY leaves at once with the error if the multiplication fails.
constexpr auto square_less_two = [](auto& l, const auto& x) -> PyRes<LaneNum<std::remove_cvref_t<decltype(l)>>> {
  PY_TRY(sq, l.mul(x, x));
  return l.sub(sq, l.f(2.0));
};
// x * x + 1 is at least 1, so no bracket shows a change of sign. The constant is made with l.i(1),
// an int, where the closure above uses a float, so the sum mixes the two kinds on the boxed lane.
constexpr auto square_plus_one = [](auto& l, const auto& x) -> PyRes<LaneNum<std::remove_cvref_t<decltype(l)>>> {
  PY_TRY(sq, l.mul(x, x));
  return l.add(sq, l.i(1));
};
// The constant is picked by a template index, which lets one definition stand for five different
// functions without any stored state. C must be 0 to 4.
template <int C>
struct Shifted {  // x - c for a few constants c
  template <class L>
  PyRes<LaneNum<L>> operator()(L& l, const LaneNum<L>& x) const {
    // By index: 0 puts the root at 2, which a midpoint hits exactly; 1 puts it at 1e-300, far
    // below the ends of its bracket; 2 at the smallest subnormal; 3 near the top of the double
    // range; 4 gives x - 0.0, whose root is at zero itself.
    constexpr double c[] = {2.0, 1e-300, 5e-324, 1.5e308, 0.0};
    return l.sub(x, l.f(c[C]));
  }
};
// NaN on (-0.5, 0.5), x - 0.75 elsewhere.
constexpr auto nan_inside = [](auto& l, const auto& x) -> PyRes<LaneNum<std::remove_cvref_t<decltype(l)>>> {
  // The two comparisons go through the lane so that they are counted like any other step. On [-1,
  // 1] the first midpoint is 0 and gives NaN. Taken as negative, it moves the lower end to 0; the
  // next midpoint 0.5 is no longer inside the NaN range and gives -0.25, and the one after that is
  // 0.75, the root.
  PY_TRY(above, l.lt(l.f(-0.5), x));
  PY_TRY(below, l.lt(x, l.f(0.5)));
  if (above && below) return l.f(NaN);
  return l.sub(x, l.f(0.75));
};
// 1 / (x - 1) is -1 at 0 and 1 at 2, so [0, 2] looks like a good bracket, but its first midpoint
// is 1 and the divisor becomes 0. The plain lane cannot express that error and hands the whole
// search back.
constexpr auto pole_at_one = [](auto& l, const auto& x) -> PyRes<LaneNum<std::remove_cvref_t<decltype(l)>>> {
  PY_TRY(d, l.sub(x, l.i(1)));
  return l.div(l.i(1), d);
};
// exp(x) - 2 is -1 at x = 0. At x = 800 the exponential exceeds the largest double, since its
// logarithm is about 709.78, so the search already hands back while it evaluates the ends.
constexpr auto exp_less_two = [](auto& l, const auto& x) -> PyRes<LaneNum<std::remove_cvref_t<decltype(l)>>> {
  PY_TRY(e, l.exp(x));
  return l.sub(e, l.f(2.0));
};

TEST(LaneRootFinder, BothLanesAlike) {
  // The iteration limit is part of several rows. From 1e300 down to 1e-300 takes about 1993
  // halvings, so that row allows 100000 where 400 would stop early. On [0, 2e-323], which is four
  // times the smallest subnormal, two halvings reach the root. On [1e308, BIG] the sum of the ends
  // is about 2.8e308, beyond the range, although their midpoint is an ordinary double.
  check_rows({
      {"x*x-2 on [0, 2], 60 halvings", bisection(square_less_two, 0.0, 2.0, 60), Road::Lane},
      {"x*x-2 on [0, 2], no halving", bisection(square_less_two, 0.0, 2.0, 0), Road::Lane},
      {"x*x-2 on [2, 0] (ends swapped)", bisection(square_less_two, 2.0, 0.0, 400), Road::Lane},
      {"x-2 on [0, 4]: the first midpoint is an exact zero", bisection(Shifted<0>{}, 0.0, 4.0, 1), Road::Lane},
      {"x on [-0.0, 5]: the left end, negative zero", bisection(Shifted<4>{}, -0.0, 5.0, 10), Road::Lane},
      {"x on [-5, 0.0]: the right end", bisection(Shifted<4>{}, -5.0, 0.0, 10), Road::Lane},
      {"x-1e-300 on [-1e300, 1e300] until the ends are neighbours", bisection(Shifted<1>{}, -1e300, 1e300, 100000),
       Road::Lane},
      {"x-5e-324 on subnormal ends", bisection(Shifted<2>{}, 0.0, 2e-323, 400), Road::Lane},
      {"x-1.5e308 on [1e308, max]: the sum of the ends overflows", bisection(Shifted<3>{}, 1e308, BIG, 400), Road::Lane},
      {"x*x+1 on [-1, 1]: no root", bisection(square_plus_one, -1.0, 1.0, 400), Road::Lane},
      {"NaN inside the bracket counts as negative", bisection(nan_inside, -1.0, 1.0, 400), Road::Lane},
      {"1/(x-1) on [0, 2]: a zero divisor at the midpoint", bisection(pole_at_one, 0.0, 2.0, 400), Road::HandBack},
      {"exp(x)-2 on [0, 800]: exp overflows at the upper end", bisection(exp_less_two, 0.0, 800.0, 400),
       Road::HandBack},
      {"an infinite end stays on the boxed steps", bisection(square_less_two, 0.0, INF, 400), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The single-diode solvers, the maximum power point, the De Soto translation and the module.

std::function<PyResult()> sd_current(double V, double IL, double I0, double Rs, double Rsh, double a) {
  // The six numbers go in as runtime floats in the order of the compute function's arguments. Only
  // this helper's callers can reach the lane; a row that needs an int argument writes the call out
  // itself.
  return [=] { return energy_single_diode_current_compute(F(V), F(IL), F(I0), F(Rs), F(Rsh), F(a)); };
}
// The same cell asked the other way round: the current is given and the voltage wanted. The
// remaining five arguments keep their order, so the template rows of both helpers use the same
// values 9, 1e-10, 0.3, 400 and 1.9.
std::function<PyResult()> sd_voltage(double I, double IL, double I0, double Rs, double Rsh, double a) {
  return [=] { return energy_single_diode_voltage_compute(F(I), F(IL), F(I0), F(Rs), F(Rsh), F(a)); };
}
std::function<PyResult()> sd_mpp(double IL, double I0, double Rs, double Rsh, double a) {
  return [=] { return energy_single_diode_mpp_compute(F(IL), F(I0), F(Rs), F(Rsh), F(a)); };
}
// Fixes the reference data of the module and leaves irradiance and temperature free. EgRef is open
// as well, because it steers the exponential: the rows use 50 at 200 K to drive the saturation
// current down to 0 and 100 at 400 K to make the exponential overflow.
std::function<PyResult()> desoto(double G, double T, double EgRef = 1.121) {
  return [=] {
    return energy_desoto_parameters_compute(F(G), F(T), F(0.004), F(1.9), F(9.0), F(1e-10), F(400.0), F(0.3), F(EgRef),
                                            F(-0.0002677));
  };
}
// Uses the reference data of desoto() and also opens the series resistance. Since Rs comes last,
// the row with Rs = 0 has to repeat the default 1.121 for EgRef in front of it.
std::function<PyResult()> module(double G, double T, double EgRef = 1.121, double Rs = 0.3) {
  return [=] {
    return energy_pv_module_at_conditions_compute(F(G), F(T), F(0.004), F(1.9), F(9.0), F(1e-10), F(400.0), F(Rs),
                                                  F(EgRef), F(-0.0002677));
  };
}

TEST(LaneSingleDiode, BothLanesAlike) {
  // A refusal counts as the lane's own answer: the range checks run on the lane, and a refused
  // argument ends there with the final error, so the refused rows say Lane. HandBack is kept for
  // steps the plain doubles cannot finish, such as an exponential that overflows. The int row
  // shows that the kind decides the road and not the number, as 1 would fit a double exactly.
  check_rows({
      {"current, the template question", sd_current(30, 9, 1e-10, 0.3, 400, 1.9), Road::Lane},
      {"current at V = -0.0", sd_current(-0.0, 5, 1e-10, 0, 1e9, 1), Road::Lane},
      {"current with a shunt near overflow", sd_current(1, 5, 1e-10, 0, BIG, 1), Road::Lane},
      {"current with a subnormal saturation current", sd_current(1, 5, TINY, 0.1, 100, 1), Road::Lane},
      {"current past the exponent guard: no solution", sd_current(60, 5, 1e-10, 0, 100, 1), Road::Lane},
      {"current under a reverse voltage: no root in the interval", sd_current(-1000, 5, 1e-10, 0, 100, 1), Road::Lane},
      {"current with a refused shunt resistance", sd_current(1, 5, 1e-10, 0, 0, 1), Road::Lane},
      {"current with a refused series resistance", sd_current(1, 5, 1e-10, -0.1, 100, 1), Road::Lane},
      {"mpp with a refused saturation current", sd_mpp(5, 0, 0, 100, 1), Road::Lane},
      {"current where V + I Rs overflows to -inf (expm1 of -inf)", sd_current(-1e308, 5, 1e-10, 1e308, 100, 1),
       Road::HandBack},
      {"current at an infinite voltage", sd_current(INF, 5, 1e-10, 0, 100, 1), Road::Boxed},
      {"current at an int voltage",
       [] { return energy_single_diode_current_compute(value_int(1), F(5), F(1e-10), F(0), F(100), F(1)); }, Road::Boxed},
      {"voltage, the template question", sd_voltage(8, 9, 1e-10, 0.3, 400, 1.9), Road::Lane},
      {"voltage at I = IL: a negative voltage", sd_voltage(9, 9, 1e-10, 0.3, 400, 1.9), Road::Lane},
      {"voltage at 10 A: no solution below", sd_voltage(10, 5, 1e-10, 0, 1e15, 1), Road::Lane},
      {"voltage at -1e9 A: the upward search passes 1e9 V", sd_voltage(-1e9, 9, 1e-10, 1, 400, 1.9), Road::Lane},
      {"voltage at -1e6 A", sd_voltage(-1e6, 9, 1e-10, 1, 400, 1.9), Road::Lane},
      {"mpp, the template question", sd_mpp(9, 1e-10, 0.3, 400, 1.9), Road::Lane},
      {"mpp with Rs = 0 and Rsh = 1e15", sd_mpp(5, 1e-10, 0, 1e15, 1), Road::Lane},
      {"mpp with Rs = 1e12", sd_mpp(9, 1e-10, 1e12, 400, 1.9), Road::Lane},
      {"mpp with a huge ideality factor: no open-circuit voltage", sd_mpp(1e-3, 1e-10, 0, 1e15, 1e8), Road::Lane},
      {"De Soto at the reference conditions", desoto(1000, 298.15), Road::Lane},
      {"De Soto at 800 W/m^2 and 45 degC", desoto(800, 318.15), Road::Lane},
      {"De Soto with I0 underflowing to 0", desoto(800, 200, 50), Road::Lane},
      {"De Soto with a refused irradiance", desoto(0, 298.15), Road::Lane},
      {"De Soto at 400.1 K (refused)", desoto(800, 400.1), Road::Lane},
      {"De Soto at exactly 200 K", desoto(800, 200), Road::Lane},
      {"De Soto whose exponential overflows", desoto(800, 400, 100), Road::HandBack},
      {"module at 800 W/m^2 and 45 degC", module(800, 318.15), Road::Lane},
      {"module at a subnormal irradiance (infinite shunt)", module(TINY, 318.15), Road::Lane},
      {"module with Rs = 0", module(1000, 298.15, 1.121, 0.0), Road::Lane},
      {"module whose exponential overflows", module(800, 400, 100), Road::HandBack},
      {"module at a NaN temperature (refused before the lane)", module(800, NaN), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The power-curve checks and interpolation, the density correction.

std::function<PyResult()> curve(Value speeds, Value powers, double v) {
  // The lists come in as runtime values and not as doubles, so that a row can pass a list with an
  // int or a NaN in it. One such item is enough to keep the entire call on the boxed steps.
  return [=] { return energy_power_curve_output_compute(speeds, powers, F(v)); };
}
// The same curve with the air density as a further argument. At 1.225 the row expects the plain
// curve; the rows at 0.5 and 1.6 are refused, so both bounds lie outside the allowed range.
std::function<PyResult()> corrected(Value speeds, Value powers, double v, double rho) {
  return [=] { return energy_power_curve_density_corrected_compute(speeds, powers, F(v), F(rho)); };
}

TEST(LanePowerCurve, BothLanesAlike) {
  // Speeds and powers pair up by position and must have the same length. The wind speed 6.5 of the
  // first row is halfway between the listed 5 and 8, while the rows at 3, 5 and 25 hit listed
  // points, where interpolation has an exact answer or the search is at its edge.
  const Value speeds = list_of({3, 5, 8, 12, 25});
  const Value powers = list_of({0, 150, 800, 2000, 2000});
  // The values 8.001917000000004 and 8.001917000000006 are about 2e-15 apart, close to the spacing
  // of doubles at that size (about 1.8e-15). They are still increasing as given, but the scaling
  // by density can round them onto one number, so the corrected curve has to be checked again
  // after the scaling. The last row reaches the curve check through the annual energy.
  check_rows({
      {"the worked example", curve(speeds, powers, 6.5), Road::Lane},
      {"at a listed speed: its power exactly", curve(speeds, powers, 5), Road::Lane},
      {"at the first speed", curve(speeds, powers, 3), Road::Lane},
      {"at the last speed", curve(speeds, powers, 25), Road::Lane},
      {"above the last speed", curve(speeds, powers, 25.0001), Road::Lane},
      {"at -0.0", curve(speeds, powers, -0.0), Road::Lane},
      {"a negative wind speed", curve(speeds, powers, -1), Road::Lane},
      {"subnormal speeds", curve(list_of({0, TINY, 2e-323, 3e-323}), list_of({0, 1, 2, 3}), TINY), Road::Lane},
      {"speeds and powers near overflow", curve(list_of({0, 1e308, BIG}), list_of({0, 1e308, BIG}), 1.5e308),
       Road::Lane},
      {"a repeated speed", curve(list_of({3, 5, 5, 12}), list_of({0, 1, 2, 3}), 6), Road::Lane},
      {"one power short", curve(speeds, list_of({0, 150, 800, 2000}), 6), Road::Lane},
      {"a one-point curve", curve(list_of({3}), list_of({0}), 3), Road::Lane},
      {"a negative power", curve(speeds, list_of({0, -150, 800, 2000, 2000}), 6), Road::Lane},
      {"a first speed of -1", curve(list_of({-1, 5, 8}), list_of({0, 1, 2}), 6), Road::Lane},
      {"an int power stays on the boxed steps",
       curve(speeds, value_new_list({value_int(0), F(150), F(800), F(2000), F(2000)}), 6.5), Road::Boxed},
      {"a NaN speed stays on the boxed steps", curve(list_of({3, NaN, 8}), list_of({0, 1, 2}), 6), Road::Boxed},
      {"corrected, the template", corrected(speeds, powers, 7, 1.1), Road::Lane},
      {"corrected at 1.225 kg/m^3: the plain curve", corrected(speeds, powers, 6.5, 1.225), Road::Lane},
      {"corrected at the lower bound (refused)", corrected(speeds, powers, 6.5, 0.5), Road::Lane},
      {"corrected at the upper bound (refused)", corrected(speeds, powers, 6.5, 1.6), Road::Lane},
      {"corrected speeds at exactly 7.5 and 12.5", corrected(list_of({3, 7.5, 10, 12.5, 25}), list_of({0, 500, 1200, 2000, 2000}), 9, 1.4),
       Road::Lane},
      {"corrected curve no longer increasing",
       corrected(list_of({3.0, 8.001917000000004, 8.001917000000006, 25.0}), list_of({0, 500, 500, 2000}), 6, 1.59),
       Road::Lane},
      {"the annual energy's curve check",
       [=] { return energy_weibull_aep_compute(speeds, powers, F(2), F(8), F(8760)); }, Road::Lane},
  });
}

// ---------------------------------------------------------------------------------------------
// The physical incidence angle modifier: the checks, Snell's and Fresnel's laws, the absorption.

std::function<PyResult()> iam(double aoi, double n = 1.526, double K = 4.0, double L = 0.002) {
  // The defaults are the glazing of the first row: index 1.526, extinction coefficient 4.0 and
  // thickness 0.002. Rows that name only an angle test the angle alone.
  return [=] { return energy_iam_physical_compute(F(aoi), F(n), F(K), F(L)); };
}

TEST(LaneIamPhysical, BothLanesAlike) {
  // The odd decimals are the doubles next to a bound: 89.99999999999999 below 90,
  // 1.0000000000000002 above 1 and 2.9999999999999996 below 3. They show on which side a bound is
  // open. With K L = 1e6 the exponentials become 0 and a quotient of zeros follows; with 1e200 *
  // 1e200 the product is infinite and exp declines it. Both hand back.
  check_rows({
      {"the default glazing at 60 degrees", iam(60), Road::Lane},
      {"normal incidence", iam(0), Road::Lane},
      {"at -0.0 degrees", iam(-0.0), Road::Lane},
      {"just below grazing", iam(89.99999999999999), Road::Lane},
      {"at 90 degrees (refused)", iam(90), Road::Lane},
      {"a negative angle (refused)", iam(-1e-300), Road::Lane},
      {"an index of 1 (refused)", iam(30, 1.0), Road::Lane},
      {"an index just above 1", iam(30, 1.0000000000000002), Road::Lane},
      {"an index just below 3", iam(30, 2.9999999999999996), Road::Lane},
      {"no absorption", iam(45, 1.5, 0.0, 0.0), Road::Lane},
      {"a subnormal thickness", iam(45, 1.5, 4.0, TINY), Road::Lane},
      {"a negative extinction coefficient (refused)", iam(45, 1.5, -0.0001), Road::Lane},
      {"absorption so strong that every transmittance underflows to 0", iam(45, 1.5, 1e6, 1.0), Road::HandBack},
      {"K L beyond the float range", iam(45, 1.5, 1e200, 1e200), Road::HandBack},
      {"an int angle stays on the boxed steps",
       [] { return energy_iam_physical_compute(value_int(60), F(1.526), F(4.0), F(0.002)); }, Road::Boxed},
      {"a NaN index stays on the boxed steps", iam(30, NaN), Road::Boxed},
      {"an infinite angle stays on the boxed steps", iam(INF), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// Balanced three-phase power: the checks, the power-factor angle, either connection.

std::function<PyResult()> three_phase(Value VL, Value IL, Value pf, const char* connection, Value pf_type) {
  // This form takes runtime values, which lets a row pass an int power factor or None as the
  // power-factor type. The connection is a plain text because every row gives one.
  return [=] { return energy_three_phase_power_compute(VL, IL, pf, value_new_str(connection), pf_type); };
}
// The form for ordinary rows. It wraps the doubles and passes them to the form above, with a
// lagging star load unless the row says otherwise.
std::function<PyResult()> three_phase(double VL, double IL, double pf, const char* connection = "star",
                                      const char* pf_type = "lagging") {
  return three_phase(F(VL), F(IL), F(pf), connection, value_new_str(pf_type));
}

TEST(LaneThreePhase, BothLanesAlike) {
  // The power factor must lie above 0 and at most at 1: TINY passes, -0.0 counts as zero and is
  // refused, and so is 1.0000000000000002, the first double above 1. With 1e200 V and 1e200 A the
  // product is infinite, yet the row stays on the lane, because an overflowing multiplication is
  // no error in the runtime either.
  check_rows({
      {"star, lagging", three_phase(400, 50, 0.8), Road::Lane},
      {"delta, leading", three_phase(11000, 120.5, 0.35, "delta", "leading"), Road::Lane},
      {"unity power factor, leading: no reactive power", three_phase(400, 50, 1.0, "star", "leading"), Road::Lane},
      {"the smallest power factor", three_phase(400, 50, TINY, "delta"), Road::Lane},
      {"a power factor above 1 (refused)", three_phase(400, 50, 1.0000000000000002), Road::Lane},
      {"a zero power factor (refused)", three_phase(400, 50, -0.0), Road::Lane},
      {"a negative current (refused)", three_phase(400, -50, 0.8), Road::Lane},
      {"a power beyond the float range", three_phase(1e200, 1e200, 0.5, "delta"), Road::Lane},
      {"a subnormal voltage", three_phase(TINY, 50, 0.8), Road::Lane},
      {"no power-factor type", three_phase(F(400), F(50), F(0.6), "star", value_none()), Road::Lane},
      {"an int power factor stays on the boxed steps", three_phase(F(400), F(50), value_int(1), "star", value_new_str("leading")), Road::Boxed},
      {"a NaN voltage stays on the boxed steps", three_phase(NaN, 50, 0.8), Road::Boxed},
      {"an infinite current stays on the boxed steps", three_phase(400, INF, 0.8, "delta"), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The hydrogen equation of state, its density solver and the root finder of its own.

std::function<PyResult()> h2(PyResult (*fn)(Value, Value), double a, double b) {
  // Serves the hydrogen functions of two arguments, whatever the two mean: pressure and
  // temperature for the density and the properties, or the reduced pair for the ideal and residual
  // parts.
  return [=] { return fn(F(a), F(b)); };
}

// The false position of h2_find_root as the hydrogen kernels call it: on the double lane when the
// ends are finite floats, else through h2_find_root with the closure as a function value.
template <class Fn>
std::function<PyResult()> false_position(Fn fn, double lo, double hi, std::int64_t n) {
  // Built like bisection() above, with the same fall through from lane to boxed steps. Here both
  // roads call the same template, h2_find_root_of, once with each lane, so only the number type
  // differs between them.
  return [=]() -> PyResult {
    if (std::isfinite(lo) && std::isfinite(hi)) {
      // With n = 0 no iteration runs and the search ends with None, as its row says. A plain
      // double has no room for None, so this case is a hand-back and not a final answer of the
      // lane.
      if (auto r = lane_run([&](DoubleLane& l) { return h2_find_root_of(l, fn, lo, hi, n); })) {
        if (!r->ok()) return PyErr(r->error());
        return value_float(r->value());
      }
    }
    // Reached with the lane off, after a hand-back, or with an end that is not finite. The result
    // is passed on as it is, which allows the None that the plain road could not return.
    BoxedLane b;
    return h2_find_root_of(b, fn, value_float(lo), value_float(hi), n);
  };
}

TEST(LaneHydrogen, BothLanesAlike) {
  // The closures of the bisection tests are used again, so both root finders face the same awkward
  // functions. The residual part is tried at 0.0 and at -0.0, since a zero density divides by zero
  // whatever its sign, and at 1e300, where a power leaves the double range; at the subnormal
  // density it still finishes on the lane.
  check_rows({
      {"false position, x*x-2 on [0, 2]", false_position(square_less_two, 0.0, 2.0, 200), Road::Lane},
      {"false position, x*x-2 on [2, 0]", false_position(square_less_two, 2.0, 0.0, 200), Road::Lane},
      {"false position, a zero at the lower end", false_position(Shifted<4>{}, -0.0, 1.0, 200), Road::Lane},
      {"false position, the bracket down to neighbours", false_position(Shifted<1>{}, -1e300, 1e300, 200), Road::Lane},
      {"false position, subnormal ends", false_position(Shifted<2>{}, 0.0, 2e-323, 200), Road::Lane},
      {"false position, NaN inside", false_position(nan_inside, -1.0, 1.0, 200), Road::Lane},
      {"false position, no root", false_position(square_plus_one, -1.0, 1.0, 200), Road::Lane},
      {"false position, three iterations", false_position(square_less_two, 0.0, 2.0, 3), Road::Lane},
      {"false position, no iteration: None", false_position(square_less_two, 0.0, 2.0, 0), Road::HandBack},
      {"false position, a zero divisor", false_position(pole_at_one, 0.0, 2.0, 200), Road::HandBack},
      {"density at 700 bar and 15 degC", h2(h2_density, 7e7, 288.15), Road::Lane},
      {"density at 1 kPa and 700 K", h2(h2_density, 1000, 700), Road::Lane},
      {"density at 1500 bar and 200 K", h2(h2_density, 1.5e8, 200), Road::Lane},
      {"properties at 30 bar and 300 K", h2(h2_properties, 3e6, 300), Road::Lane},
      {"residual part at a subnormal density", h2(h2_alpha_residual, TINY, 1.0), Road::Lane},
      {"residual part at delta = 0.0: a zero divisor", h2(h2_alpha_residual, 0.0, 1.0), Road::HandBack},
      {"residual part at delta = -0.0", h2(h2_alpha_residual, -0.0, 0.5), Road::HandBack},
      {"residual part at delta = 1e300: the power overflows", h2(h2_alpha_residual, 1e300, 1.0), Road::HandBack},
      {"ideal part at delta = 0: log refuses", h2(h2_alpha_ideal, 0.0, 1.0), Road::HandBack},
      {"ideal part at 1.0, 0.115", h2(h2_alpha_ideal, 1.0, 0.115), Road::Lane},
      {"residual part at an int density", [] { return h2_alpha_residual(value_int(1), F(0.115)); }, Road::Boxed},
      {"tank at 700 bar", [] { return energy_hydrogen_tank_compute(F(1), F(7e7), F(288.15)); }, Road::Lane},
      {"isothermal compression 1 to 700 bar",
       [] { return energy_hydrogen_isothermal_compression_compute(F(1e5), F(7e7), F(300)); }, Road::Lane},
      {"isentropic compression 10 to 100 bar",
       [] { return energy_hydrogen_isentropic_compression_compute(F(1e6), F(300), F(1e7)); }, Road::Lane},
      {"isentropic compression beyond 1000 K (refused)",
       [] { return energy_hydrogen_isentropic_compression_compute(F(1000), F(700), F(1.5e8)); }, Road::Lane},
  });
}

// ---------------------------------------------------------------------------------------------
// Small capabilities whose whole compute is one kernel: the wind shear laws, the ASHRAE incidence
// angle modifier, the critical clearing angle and the two-bus load flow.

template <class... A>
std::function<PyResult()> call(PyResult (*fn)(A...), std::initializer_list<double> xs) {
  // The lambda keeps a copy of the initializer list, which refers to the numbers without owning
  // them. The numbers last until the end of the full expression that contains call(), so a row
  // made this way belongs inside the argument of check_rows, where it is also run. To keep a row
  // for later, copy the numbers into a vector first, as clearing() does.
  return [=] {
    std::vector<Value> v;
    for (double x : xs) v.push_back(F(x));
    // Expands the vector into separate arguments: for a function of four values it becomes
    // fn(v[0], v[1], v[2], v[3]). The number of arguments comes from the function's type and not
    // from the list, so the list must hold at least as many numbers. The inner lambda may capture
    // by reference because it is called on the spot.
    return [&]<std::size_t... I>(std::index_sequence<I...>) { return fn(v[I]...); }(std::index_sequence_for<A...>{});
  };
}

TEST(LaneWindShear, BothLanesAlike) {
  const auto power_law = energy_wind_shear_power_law_compute;
  const auto log_law = energy_wind_shear_log_compute;
  // BIG / TINY is beyond the double range, so the height ratio is infinite and the power law hands
  // back, while the ratio of two subnormal heights is an ordinary number. In the refused log-law
  // row a roughness of 1 and an obstacle of 10 m put the bound at exactly 8, so the displacement
  // is 7 there and the height sits on the bound.
  check_rows({
      {"power law, the worked example", call(power_law, {5, 10, 80, 1.0 / 3}), Road::Lane},
      {"power law, alpha at 0", call(power_law, {5, 10, 80, 0.0}), Road::Lane},
      {"power law, alpha at 1", call(power_law, {5, 10, 80, 1.0}), Road::Lane},
      {"power law, alpha just above 1 (refused)", call(power_law, {5, 10, 80, 1.0000000000000002}), Road::Lane},
      {"power law, a height of -0.0 (refused)", call(power_law, {5, -0.0, 80, 0.2}), Road::Lane},
      {"power law, subnormal heights", call(power_law, {5, TINY, 2e-323, 0.5}), Road::Lane},
      {"power law, a height ratio beyond the float range", call(power_law, {1, TINY, BIG, 1.0}), Road::HandBack},
      {"power law, an int exponent stays on the boxed steps",
       [] { return energy_wind_shear_power_law_compute(F(5), F(10), F(80), value_int(0)); }, Road::Boxed},
      {"log law, the worked example", call(log_law, {5, 10, 100, 1, 0}), Road::Lane},
      {"log law, an obstacle of 10 m", call(log_law, {5, 12, 100, 0.3, 10}), Road::Lane},
      {"log law, a height at the displacement plus roughness (refused)", call(log_law, {5, 8, 100, 1, 10}), Road::Lane},
      {"log law, an obstacle of -0.0", call(log_law, {5, 10, 100, 1, -0.0}), Road::Lane},
      {"log law, a negative obstacle (refused)", call(log_law, {5, 10, 100, 1, -TINY}), Road::Lane},
      {"log law, speeds near overflow", call(log_law, {BIG, 10, 1e300, 1, 0}), Road::Lane},
      {"log law, a NaN speed stays on the boxed steps", call(log_law, {NaN, 10, 100, 1, 0}), Road::Boxed},
  });
}

TEST(LaneIamAshrae, BothLanesAlike) {
  const auto ashrae = energy_iam_ashrae_compute;
  // The angle is accepted up to and including 180 degrees, and 180.00000000000003, the next
  // double, is refused. Close to 90 degrees the formula would go below zero and is held at 0.0, so
  // the row just below grazing tests the floor and the row at 90 tests the step after it.
  check_rows({
      {"at 60 degrees", call(ashrae, {60, 0.05}), Road::Lane},
      {"at -0.0 degrees", call(ashrae, {-0.0, 0.05}), Road::Lane},
      {"just below grazing: the floor at 0.0", call(ashrae, {89.99999999999999, 0.05}), Road::Lane},
      {"at 90 degrees", call(ashrae, {90, 0.05}), Road::Lane},
      {"at 180 degrees", call(ashrae, {180, 0.05}), Road::Lane},
      {"just beyond 180 degrees (refused)", call(ashrae, {180.00000000000003, 0.05}), Road::Lane},
      {"b0 at 1 (refused)", call(ashrae, {30, 1}), Road::Lane},
      {"a subnormal b0", call(ashrae, {30, TINY}), Road::Lane},
      {"an int angle stays on the boxed steps", [] { return energy_iam_ashrae_compute(value_int(30), F(0.05)); },
       Road::Boxed},
      {"an infinite angle stays on the boxed steps", call(ashrae, {INF, 0.05}), Road::Boxed},
  });
}

// Four powers are required: mechanical, then the limits before, during and after the fault. The
// inertia H and the frequency f are optional and go to the compute function as None when left out,
// which asks for the angles without the time.
std::function<PyResult()> clearing(std::initializer_list<double> P, std::optional<double> H = std::nullopt,
                                   std::optional<double> f = std::nullopt) {
  // The numbers are copied out of the initializer list, so the closure owns them and can run at
  // any later time. P must hold four entries, since the lambda reads p[0] to p[3] without a check.
  const std::vector<double> p(P);
  return [=] {
    auto opt = [](std::optional<double> x) { return x ? F(*x) : value_none(); };
    return energy_critical_clearing_compute(F(p[0]), F(p[1]), F(p[2]), F(p[3]), opt(H), opt(f));
  };
}

// The critical clearing angle and the power angle of a line.
TEST(LaneCriticalClearing, BothLanesAlike) {
  // H without f is refused but marked Boxed, unlike the other refusals: the pair counts as a lane
  // call only when both are given or both are left out. The critical time needs a fault that
  // transfers no power, hence the 0.0 in the rows that give H and f. The last power-angle row sits
  // at the limit, 1.0 * 1.0 / 0.5 = 2.0, which is already refused.
  check_rows({
      {"the angles", clearing({0.8, 2.0, 0.5, 1.5}), Road::Lane},
      {"the angles and the time of a bolted fault", clearing({0.8, 2.0, 0.0, 1.5}, 5.0, 50.0), Road::Lane},
      {"the time with a fault that transfers power (refused)", clearing({0.8, 2.0, 0.5, 1.5}, 5.0, 50.0), Road::Lane},
      {"H without f (refused)", clearing({0.8, 2.0, 0.0, 1.5}, 5.0), Road::Boxed},
      {"a negative H (refused)", clearing({0.8, 2.0, 0.0, 1.5}, -5.0, 50.0), Road::Lane},
      {"an H near overflow", clearing({0.8, 2.0, 0.0, 1.5}, BIG, 50.0), Road::Lane},
      {"the mechanical power at the pre-fault limit (refused)", clearing({2.0, 2.0, 0.5, 2.5}), Road::Lane},
      {"a fault limit at the mechanical power (refused)", clearing({0.8, 2.0, 0.8, 1.5}), Road::Lane},
      {"no stable clearing angle", clearing({0.8, 1.0, 0.7, 0.81}), Road::Lane},
      {"a subnormal mechanical power: no stable angle", clearing({TINY, 2.0, 0.0, 1.5}), Road::Lane},
      {"a subnormal fault limit", clearing({0.8, 2.0, TINY, 1.5}), Road::Lane},
      {"an int power stays on the boxed steps",
       [] { return energy_critical_clearing_compute(value_int(1), F(2), F(0), F(1.5), value_none(), value_none()); },
       Road::Boxed},
      {"power angle", call(energy_power_angle_compute, {1.05, 1.0, 0.5, 1.2}), Road::Lane},
      {"power angle of a negative power", call(energy_power_angle_compute, {1.05, 1.0, 0.5, -1.2}), Road::Lane},
      {"power angle of -0.0", call(energy_power_angle_compute, {1.05, 1.0, 0.5, -0.0}), Road::Lane},
      {"power angle at the limit (refused)", call(energy_power_angle_compute, {1.0, 1.0, 0.5, 2.0}), Road::Lane},
  });
}

TEST(LaneTwoBusLoadFlow, BothLanesAlike) {
  const auto flow = energy_two_bus_load_flow_compute;
  // The two extreme voltages take different roads. The square of 1e200 is infinite, which
  // multiplication allows, and the lane finishes; the square of 1e-200 is 0, no receiving voltage
  // is found, and the lane hands back. The load may be capacitive, with a negative reactive part,
  // but its active part may not be below zero, not even by TINY.
  check_rows({
      {"a load of 0.8 + j0.6", call(flow, {1.0, 0.02, 0.1, 0.8, 0.6}), Road::Lane},
      {"a capacitive load", call(flow, {1.0, 0.02, 0.1, 0.8, -0.6}), Road::Lane},
      {"no load", call(flow, {1.0, 0.02, 0.1, 0.0, -0.0}), Road::Lane},
      {"a line without resistance", call(flow, {1.0, 0.0, 0.1, 0.8, 0.6}), Road::Lane},
      {"a zero line (refused)", call(flow, {1.0, 0.0, -0.0, 0.8, 0.6}), Road::Lane},
      {"a negative load (refused)", call(flow, {1.0, 0.02, 0.1, -TINY, 0.6}), Road::Lane},
      {"more than the line delivers (refused)", call(flow, {1.0, 0.1, 0.5, 5.0, 3.0}), Road::Lane},
      {"a subnormal resistance", call(flow, {1.0, TINY, 0.1, 0.8, 0.6}), Road::Lane},
      {"a sending voltage whose square overflows", call(flow, {1e200, 0.02, 0.1, 0.0, 0.0}), Road::Lane},
      {"a sending voltage whose square underflows: no receiving voltage", call(flow, {1e-200, 1, 1, 0, 0}),
       Road::HandBack},
      {"an int load stays on the boxed steps",
       [] { return energy_two_bus_load_flow_compute(F(1), F(0.02), F(0.1), value_int(1), F(0.6)); }, Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The tilted plane: the angle of incidence, the isotropic, Klucher, Hay-Davies, Reindl and Perez
// skies over the shared solar-geometry steps.

// tilt, surface azimuth, zenith, azimuth, dni, ghi, dhi, albedo.
using Plane = std::array<double, 8>;
// The base case of the tilted-plane tables. The sun stands 40 degrees from the vertical and 20
// degrees in azimuth from the direction the plane faces, so the beam falls on its front. The
// entries are known only by position, and the rows below change them by number.
constexpr Plane SOUTH_30 = {30, 180, 40, 200, 700, 800, 150, 0.2};

// Works on its own copy and returns it, so SOUTH_30 stays as it is and calls can be nested to
// change several entries. For example, entry 0 set to 90 and entry 1 to 0 give a vertical plane
// facing away from the sun. k must be 0 to 7.
Plane with(Plane p, std::size_t k, double x) {
  p[k] = x;
  return p;
}

// For the sky models that need no day of the year. The number of parameters of the function picks
// between this overload and the next one.
std::function<PyResult()> sky(PyResult (*fn)(Value, Value, Value, Value, Value, Value, Value, Value), Plane p) {
  return [=] { return fn(F(p[0]), F(p[1]), F(p[2]), F(p[3]), F(p[4]), F(p[5]), F(p[6]), F(p[7])); };
}
// For the models that need the day n. It is passed as a runtime value because its kind matters:
// the tables give an int, a float and a bool.
std::function<PyResult()> sky(PyResult (*fn)(Value, Value, Value, Value, Value, Value, Value, Value, Value), Plane p,
                              Value n) {
  return [=] { return fn(F(p[0]), F(p[1]), F(p[2]), F(p[3]), F(p[4]), F(p[5]), F(p[6]), F(p[7]), n); };
}

TEST(LaneTiltedPlane, BothLanesAlike) {
  const auto iso = energy_poa_isotropic_compute;
  const auto klucher = energy_poa_klucher_compute;
  const auto hay = energy_poa_haydavies_compute;
  const auto reindl = energy_poa_reindl_compute;
  const auto perez = energy_poa_perez_compute;
  const Value n172 = value_int(172);
  // Sets beam, global and diffuse irradiance to zero together. The Klucher and Reindl rows use it
  // to reach the case without global irradiance, where a ratio to it has no meaning.
  const Plane dark = with(with(with(SOUTH_30, 4, 0.0), 5, 0.0), 6, 0.0);
  // The day shows three outcomes. The int 0 is refused on the lane for its range, the float 172.0
  // is refused on the lane for its kind, and True is left to the boxed steps, which know that a
  // bool can serve as an int. Irradiances at BIG overflow in sums and products only and therefore
  // do not hand back.
  check_rows({
      {"angle of incidence", call(energy_angle_of_incidence_compute, {30, 180, 40, 200}), Road::Lane},
      {"angle of incidence at a zenith of 180", call(energy_angle_of_incidence_compute, {30, 180, 180, 200}), Road::Lane},
      {"angle of incidence, an azimuth beyond 360 (refused)",
       call(energy_angle_of_incidence_compute, {30, 180, 40, 360.00000000000006}), Road::Lane},
      {"isotropic", sky(iso, SOUTH_30), Road::Lane},
      {"isotropic, the sun behind a vertical plane", sky(iso, with(with(SOUTH_30, 0, 90), 1, 0)), Road::Lane},
      {"isotropic, a tilt beyond 180 (refused)", sky(iso, with(SOUTH_30, 0, 180.00000000000003)), Road::Lane},
      {"isotropic, the sun at the horizon (refused)", sky(iso, with(SOUTH_30, 2, 90)), Road::Lane},
      {"isotropic, diffuse above global (refused)", sky(iso, with(SOUTH_30, 6, 800.000001)), Road::Lane},
      {"isotropic, an albedo of -0.0", sky(iso, with(SOUTH_30, 7, -0.0)), Road::Lane},
      {"isotropic, irradiances near overflow", sky(iso, with(with(with(SOUTH_30, 4, BIG), 5, BIG), 6, BIG)), Road::Lane},
      {"Klucher", sky(klucher, SOUTH_30), Road::Lane},
      {"Klucher without global irradiance", sky(klucher, dark), Road::Lane},
      {"Hay-Davies on day 172", sky(hay, SOUTH_30, n172), Road::Lane},
      {"Hay-Davies on day 0 (refused)", sky(hay, SOUTH_30, value_int(0)), Road::Lane},
      {"Hay-Davies on the float day 172.0 (refused)", sky(hay, SOUTH_30, F(172)), Road::Lane},
      {"Reindl on day 366", sky(reindl, SOUTH_30, value_int(366)), Road::Lane},
      {"Reindl without global irradiance", sky(reindl, dark, n172), Road::Lane},
      {"Perez on day 172", sky(perez, SOUTH_30, n172), Road::Lane},
      {"Perez, a clear sky (the last bin)", sky(perez, with(with(SOUTH_30, 4, 1000), 6, 20), n172), Road::Lane},
      {"Perez, a subnormal diffuse irradiance", sky(perez, with(SOUTH_30, 6, TINY), n172), Road::Lane},
      {"Perez at a zenith of -0.0", sky(perez, with(SOUTH_30, 2, -0.0), n172), Road::Lane},
      {"Perez at a zenith of 87 (refused)", sky(perez, with(SOUTH_30, 2, 87), n172), Road::Lane},
      {"Perez without diffuse irradiance (refused)", sky(perez, with(SOUTH_30, 6, 0.0), n172), Road::Lane},
      {"Perez on day True stays on the boxed steps", sky(perez, SOUTH_30, value_bool(true)), Road::Boxed},
      {"an int tilt stays on the boxed steps",
       [] { return energy_poa_isotropic_compute(value_int(30), F(180), F(40), F(200), F(700), F(800), F(150), F(0.2)); },
       Road::Boxed},
      {"a NaN beam stays on the boxed steps", sky(reindl, with(SOUTH_30, 4, NaN), n172), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The clear-sky group: the extraterrestrial irradiance, the air mass of every model, the Erbs and
// DISC decompositions, the Ineichen and Haurwitz skies.

std::function<PyResult()> air_mass(double zenith, const char* model, double pressure = 101325.0) {
  // The pressure defaults to 101325, so most rows vary the zenith and the model only. The model is
  // a name, and each one selects a formula of its own.
  return [=] { return energy_air_mass_compute(F(zenith), value_new_str(model), F(pressure)); };
}

TEST(LaneClearSky, BothLanesAlike) {
  const Value n172 = value_int(172);
  // This helper and the three after it return closures that hold copies of their arguments, so
  // they stay valid after the helper has returned. The day is a runtime value in each of them, so
  // that a row can give it as an int, a float or a bool.
  auto extraterrestrial = [](Value n, const char* method, double G_sc) -> std::function<PyResult()> {
    return [=] { return energy_extraterrestrial_irradiance_compute(n, value_new_str(method), F(G_sc)); };
  };
  auto erbs = [](double ghi, double zenith, Value n) -> std::function<PyResult()> {
    return [=] { return energy_erbs_decomposition_compute(F(ghi), F(zenith), n); };
  };
  auto disc = [](double ghi, double zenith, Value n, double p) -> std::function<PyResult()> {
    return [=] { return energy_disc_dni_compute(F(ghi), F(zenith), n, F(p)); };
  };
  auto ineichen = [](double zenith, double TL, double h, Value n) -> std::function<PyResult()> {
    return [=] { return energy_clear_sky_ineichen_compute(F(zenith), F(TL), F(h), n); };
  };
  // The three Erbs rows at 30 degrees raise the global irradiance from 50 to 600 to 1100 on the
  // same day, which moves the clearness through the three pieces of the correlation. The rows with
  // 85.00000000000001, 9000.000000000002 and 180.00000000000003 use the first double above a bound
  // and are refused, while 85 and 9000 themselves are accepted.
  check_rows({
      {"extraterrestrial, Spencer", extraterrestrial(n172, "spencer", 1366.1), Road::Lane},
      {"extraterrestrial, ASCE on day 366", extraterrestrial(value_int(366), "asce", 1366.1), Road::Lane},
      {"extraterrestrial on day 0 (refused)", extraterrestrial(value_int(0), "spencer", 1366.1), Road::Lane},
      {"extraterrestrial on the float day 172.0 (refused)", extraterrestrial(F(172), "spencer", 1366.1), Road::Lane},
      {"extraterrestrial, a solar constant of -0.0 (refused)", extraterrestrial(n172, "spencer", -0.0), Road::Lane},
      {"extraterrestrial, a subnormal solar constant", extraterrestrial(n172, "spencer", TINY), Road::Lane},
      {"air mass, Kasten-Young", air_mass(60, "kastenyoung1989"), Road::Lane},
      {"air mass, Kasten", air_mass(60, "kasten1966"), Road::Lane},
      {"air mass, simple, just below the horizon", air_mass(89.99999999999999, "simple"), Road::Lane},
      {"air mass, Pickering, just below the horizon", air_mass(89.99999999999999, "pickering2002"), Road::Lane},
      {"air mass, Young-Irvine", air_mass(60, "youngirvine1967"), Road::Lane},
      {"air mass, Young", air_mass(60, "young1994"), Road::Lane},
      {"air mass, Gueymard 1993", air_mass(60, "gueymard1993"), Road::Lane},
      {"air mass, Gueymard 2003 at a zenith of -0.0", air_mass(-0.0, "gueymard2003"), Road::Lane},
      {"air mass at the horizon (refused)", air_mass(90, "simple"), Road::Lane},
      {"air mass, a pressure of 0 (refused)", air_mass(30, "simple", 0.0), Road::Lane},
      {"Erbs, overcast", erbs(50, 30, n172), Road::Lane},
      {"Erbs, partly cloudy", erbs(600, 30, n172), Road::Lane},
      {"Erbs, clear", erbs(1100, 30, n172), Road::Lane},
      {"Erbs at a zenith of 85", erbs(100, 85, n172), Road::Lane},
      {"Erbs just beyond 85 (refused)", erbs(100, 85.00000000000001, n172), Road::Lane},
      {"Erbs on day 367 (refused)", erbs(600, 30, value_int(367)), Road::Lane},
      {"DISC, a low clearness", disc(300, 30, n172, 101325), Road::Lane},
      {"DISC, a high clearness", disc(1000, 30, n172, 101325), Road::Lane},
      {"DISC, the air mass at its cap", disc(100, 85, n172, 1e6), Road::Lane},
      {"DISC, a pressure of 0 (refused)", disc(300, 30, n172, 0), Road::Lane},
      {"Ineichen", ineichen(30, 3, 100, n172), Road::Lane},
      {"Ineichen at the bounds of turbidity and altitude", ineichen(30, 10, -500, n172), Road::Lane},
      {"Ineichen at 9000 m and a turbidity of 1", ineichen(30, 1, 9000, n172), Road::Lane},
      {"Ineichen above 9000 m (refused)", ineichen(30, 3, 9000.000000000002, n172), Road::Lane},
      {"Ineichen just below the horizon", ineichen(89.99999999999999, 3, 0, n172), Road::Lane},
      {"Ineichen on day True stays on the boxed steps", ineichen(30, 3, 100, value_bool(true)), Road::Boxed},
      {"Haurwitz overhead", call(energy_clear_sky_haurwitz_compute, {0}), Road::Lane},
      {"Haurwitz at 90 degrees", call(energy_clear_sky_haurwitz_compute, {90}), Road::Lane},
      {"Haurwitz at 180 degrees", call(energy_clear_sky_haurwitz_compute, {180}), Road::Lane},
      {"Haurwitz beyond 180 degrees (refused)", call(energy_clear_sky_haurwitz_compute, {180.00000000000003}), Road::Lane},
      {"Haurwitz at a NaN zenith stays on the boxed steps", call(energy_clear_sky_haurwitz_compute, {NaN}), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The sun's position: declination, equation of time, solar time and hour angle, the sun's angles,
// the position at a clock time, sunrise and sunset.

TEST(LaneSolarPosition, BothLanesAlike) {
  const Value n172 = value_int(172);
  // These helpers fix the order of the arguments for each function and box the plain numbers. The
  // method name "other" in a row below stands for any name but "spencer" and leads to the short
  // form.
  auto declination = [](Value n, const char* method) -> std::function<PyResult()> {
    return [=] { return energy_solar_declination_compute(n, value_new_str(method)); };
  };
  auto eot = [](Value n, const char* method) -> std::function<PyResult()> {
    return [=] { return energy_equation_of_time_compute(n, value_new_str(method)); };
  };
  auto hour_angle = [](Value n, double clock, double longitude, double utc) -> std::function<PyResult()> {
    return [=] { return energy_solar_time_hour_angle_compute(n, F(clock), F(longitude), F(utc)); };
  };
  auto position = [](double lat, double lon, Value n, double clock, double utc) -> std::function<PyResult()> {
    return [=] { return energy_solar_position_compute(F(lat), F(lon), n, F(clock), F(utc)); };
  };
  auto sunrise = [](double lat, double lon, Value n, double utc) -> std::function<PyResult()> {
    return [=] { return energy_sunrise_sunset_compute(F(lat), F(lon), n, F(utc)); };
  };
  const auto angles = energy_sun_angles_compute;
  // The clock runs from 0 up to but not including 24, so -0.0 is accepted and 24 refused. In the
  // row at longitude 170 with an offset of -12 the clock is far from local solar time: at 15
  // degrees an hour the shift is (170 + 180) / 15, about 23.3 hours, which carries the hour angle
  // well beyond 180. The row at 89.99999999999999 comes as near to the pole as a double can.
  check_rows({
      {"declination, Cooper", declination(n172, "cooper"), Road::Lane},
      {"declination, Spencer on day 366", declination(value_int(366), "spencer"), Road::Lane},
      {"declination on the float day 172.0 (refused)", declination(F(172), "cooper"), Road::Lane},
      {"equation of time, Spencer", eot(n172, "spencer"), Road::Lane},
      {"equation of time, the short form on day 1", eot(value_int(1), "other"), Road::Lane},
      {"equation of time on day 0 (refused)", eot(value_int(0), "spencer"), Road::Lane},
      {"hour angle at 12:30", hour_angle(n172, 12.5, 10, 1), Road::Lane},
      {"hour angle at a clock of -0.0", hour_angle(n172, -0.0, -180, 14), Road::Lane},
      {"hour angle at a clock of 24 (refused)", hour_angle(n172, 24, 10, 1), Road::Lane},
      {"hour angle, a longitude beyond 180 (refused)", hour_angle(n172, 12, 180.00000000000003, 1), Road::Lane},
      {"hour angle, a UTC offset below -12 (refused)", hour_angle(n172, 12, 10, -12.000000000000002), Road::Lane},
      {"sun angles in the afternoon", call(angles, {45, 23.45, 30}), Road::Lane},
      {"sun angles in the morning", call(angles, {45, -23.45, -30}), Road::Lane},
      {"sun angles at noon", call(angles, {45, 10, -0.0}), Road::Lane},
      {"sun angles with the sun overhead", call(angles, {0, 0, 0}), Road::Lane},
      {"sun angles next to the pole", call(angles, {89.99999999999999, 23.5, 0}), Road::Lane},
      {"sun angles at a latitude of 90 (refused)", call(angles, {90, 0, 0}), Road::Lane},
      {"sun angles, an hour angle beyond 180 (refused)", call(angles, {45, 0, 180.00000000000003}), Road::Lane},
      {"sun angles, an int latitude stays on the boxed steps",
       [] { return energy_sun_angles_compute(value_int(45), F(10), F(30)); }, Road::Boxed},
      {"position at noon", position(45, 10, n172, 12, 1), Road::Lane},
      {"position with the hour angle beyond 180", position(45, 170, n172, 23.99, -12), Road::Lane},
      {"position at a latitude of -0.0", position(-0.0, 0, value_int(1), 6, 0), Road::Lane},
      {"position on day True stays on the boxed steps", position(45, 10, value_bool(true), 12, 1), Road::Boxed},
      {"sunrise and sunset", sunrise(45, 10, n172, 1), Road::Lane},
      {"sunrise and sunset on the equator", sunrise(-0.0, -180, value_int(80), -12), Road::Lane},
      {"sunrise in a polar day (refused)", sunrise(70, 10, n172, 1), Road::Lane},
  });
}

// ---------------------------------------------------------------------------------------------
// The PV group: the PVWatts losses, the cell temperatures (Sandia, NOCT, Faiman), the PVWatts DC
// power and the array output built from them.

std::function<PyResult()> losses(std::vector<std::pair<const char*, Value>> given) {
  // The named losses are turned into a new runtime dict on every call, so no run sees an object
  // another run has used. Losses that are not named take their defaults, which makes the empty
  // list a complete case.
  return [=] {
    std::vector<std::pair<Value, Value>> items;
    for (const auto& [name, x] : given) items.emplace_back(value_new_str(name), x);
    return energy_pvwatts_losses_compute(value_new_dict(std::move(items)));
  };
}

// The mount is a name that selects a set of coefficients. A name without a set, like the "roof" of
// one row, is not handled on the lane, although the numbers beside it are fine.
std::function<PyResult()> sapm(double poa, double T_air, double wind, const char* mount) {
  return [=] { return energy_cell_temperature_sapm_compute(F(poa), F(T_air), F(wind), value_new_str(mount)); };
}

TEST(LanePvGroup, BothLanesAlike) {
  // An int loss of 0 goes to the boxed steps while a float of -0.0 stays on the lane, and both
  // mean no loss. A loss of exactly 1 is refused, and so is -TINY, the nearest double below zero.
  // The DC power of BIG times BIG is infinite and still a lane result. In the last row the
  // irradiance is so small that the cell temperature rounds onto the limit of 400 K, which is
  // allowed.
  check_rows({
      {"losses, every default", losses({}), Road::Lane},
      {"losses, soiling and age given", losses({{"soiling", F(0.05)}, {"age", F(0.1)}}), Road::Lane},
      {"losses, a loss of -0.0 and a subnormal one", losses({{"snow", F(-0.0)}, {"lid", F(TINY)}}), Road::Lane},
      {"losses, a loss of 1 (refused)", losses({{"wiring", F(1.0)}}), Road::Lane},
      {"losses, a loss just below 0 (refused)", losses({{"availability", F(-TINY)}}), Road::Lane},
      {"losses, an int loss stays on the boxed steps", losses({{"shading", value_int(0)}}), Road::Boxed},
      {"Sandia, open rack", sapm(800, 298.15, 2, "open_rack_glass_glass"), Road::Lane},
      {"Sandia, insulated back at 400 K", sapm(800, 400, 0, "insulated_back_glass_polymer"), Road::Lane},
      {"Sandia above 400 K (refused)", sapm(800, 400.00000000000006, 2, "open_rack_glass_glass"), Road::Lane},
      {"Sandia at an irradiance of -0.0 and a subnormal wind", sapm(-0.0, 298.15, TINY, "close_mount_glass_glass"),
       Road::Lane},
      {"Sandia, a mount of no set stays on the boxed steps", sapm(800, 298.15, 2, "roof"), Road::Boxed},
      {"NOCT", call(energy_cell_temperature_noct_compute, {800, 298.15, 318.15}), Road::Lane},
      {"NOCT of 150 K minus an ulp (refused)", call(energy_cell_temperature_noct_compute, {800, 298.15, 149.99999999999997}),
       Road::Lane},
      {"Faiman", call(energy_cell_temperature_faiman_compute, {800, 298.15, 2, 25, 6.84}), Road::Lane},
      {"Faiman, u0 of 0 (refused)", call(energy_cell_temperature_faiman_compute, {800, 298.15, 2, 0, 6.84}), Road::Lane},
      {"PVWatts DC", call(energy_pvwatts_dc_compute, {800, 318.15, 5000, -0.004}), Road::Lane},
      {"PVWatts DC at gamma -0.02", call(energy_pvwatts_dc_compute, {800, 318.15, 5000, -0.02}), Road::Lane},
      {"PVWatts DC above gamma 0.01 (refused)", call(energy_pvwatts_dc_compute, {800, 318.15, 5000, 0.010000000000000002}),
       Road::Lane},
      {"PVWatts DC whose power overflows", call(energy_pvwatts_dc_compute, {BIG, 318.15, BIG, -0.004}), Road::Lane},
      {"array output", call(energy_pv_array_output_compute, {800, 298.15, 318.15, 5000, -0.004}), Road::Lane},
      {"array output at an irradiance of 0 (refused)", call(energy_pv_array_output_compute, {0, 298.15, 318.15, 5000, -0.004}),
       Road::Lane},
      {"array output whose cell temperature rounds onto 400 K",
       call(energy_pv_array_output_compute, {1e-9, 399.9999999999999, 400, 5000, -0.004}), Road::Lane},
  });
}

// ---------------------------------------------------------------------------------------------
// The geometric mean distance of three phases and the per-unit conversions.

TEST(LanePerUnitAndSpacing, BothLanesAlike) {
  const auto gmd = energy_geometric_mean_distance_compute;
  const auto per_unit = energy_per_unit_impedance_compute;
  const auto change = energy_per_unit_change_of_base_compute;
  // Spacings must be able to form a triangle: 1, 1, 2 lies on a line and is accepted, 1, 1 and
  // 2.0000000000000004 is refused. Per unit divides by the base impedance, 132e3 squared over
  // 100e6, which is 174.24 ohm; with a base voltage of TINY the square is 0, the base impedance
  // vanishes and the lane hands back. A subnormal new base voltage does the same to the change of
  // base.
  check_rows({
      {"spacings of a 3-4-5 triangle", call(gmd, {3, 4, 5}), Road::Lane},
      {"spacings on a line", call(gmd, {1, 1, 2}), Road::Lane},
      {"spacings just off a line (refused)", call(gmd, {1, 1, 2.0000000000000004}), Road::Lane},
      {"subnormal spacings: a product of 0", call(gmd, {TINY, TINY, TINY}), Road::Lane},
      {"a spacing of -0.0 (refused)", call(gmd, {-0.0, 1, 1}), Road::Lane},
      {"spacings whose product overflows", call(gmd, {1e200, 1e200, 1e200}), Road::HandBack},
      {"per unit of 1 + j10 ohm on 100 MVA, 132 kV", call(per_unit, {1, 10, 100e6, 132e3}), Road::Lane},
      {"per unit of a reactance alone, R = -0.0", call(per_unit, {-0.0, 5, 100e6, 132e3}), Road::Lane},
      {"per unit of a zero impedance (refused)", call(per_unit, {0, 0, 100e6, 132e3}), Road::Lane},
      {"per unit on a base power of 0 (refused)", call(per_unit, {1, 10, 0, 132e3}), Road::Lane},
      {"per unit on a base voltage whose square underflows", call(per_unit, {1, 10, 100e6, TINY}), Road::HandBack},
      {"change of base", call(change, {0.01, 0.1, 100e6, 132e3, 50e6, 138e3}), Road::Lane},
      {"change of base with no resistance", call(change, {0, 0.1, 100e6, 132e3, 100e6, 132e3}), Road::Lane},
      {"change of base, a zero reactance (refused)", call(change, {0.01, 0, 100e6, 132e3, 50e6, 138e3}), Road::Lane},
      {"change of base to a subnormal voltage", call(change, {0.01, 0.1, 100e6, 132e3, 50e6, TINY}), Road::HandBack},
      {"an int spacing stays on the boxed steps", [] { return energy_geometric_mean_distance_compute(value_int(3), F(4), F(5)); },
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The air at hub height, the power in the wind and the actuator disc.

TEST(LaneWindRotor, BothLanesAlike) {
  auto hub = [](std::initializer_list<double> x, const char* model) -> std::function<PyResult()> {
    // The copy into a vector gives the closure numbers of its own, since those behind an
    // initializer list go away with the expression that wrote them. Five entries are read.
    const std::vector<double> a(x);
    return [=] { return energy_hub_air_density_compute(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), value_new_str(model)); };
  };
  auto power = [](double rho, double D, double v, std::optional<double> cp) -> std::function<PyResult()> {
    // A missing cp becomes None, which asks for the power in the wind alone. A given cp is
    // checked, so None and a cp of 0.0 are different requests: the second is refused.
    return [=] { return energy_wind_power_compute(F(rho), F(D), F(v), cp ? F(*cp) : value_none()); };
  };
  const auto disc = energy_actuator_disc_compute;
  // The Betz limit 16/27, about 0.5926, is itself allowed and 0.6 is not. A wind speed of 1e103 is
  // harmless until it is cubed to 1e309, above the largest double. As a power with an exponent it
  // is an error in the runtime, so the lane hands back here where an overflowing product would
  // not.
  check_rows({
      {"hub air, barometric", hub({101325, 0, 288.15, 0, 100}, "barometric"), Road::Lane},
      {"hub air, ideal gas, heights of -0.0", hub({101325, -0.0, 288.15, -0.0, 80}, "ideal_gas"), Road::Lane},
      {"hub air colder than 150 K (refused)", hub({101325, 0, 288.15, 0, 30000}, "barometric"), Road::Lane},
      {"hub air without pressure (refused)", hub({50000, 0, 1000, 0, 9000}, "barometric"), Road::Lane},
      {"wind power", power(1.225, 100, 10, std::nullopt), Road::Lane},
      {"wind power with cp", power(1.225, 100, 10, 0.45), Road::Lane},
      {"wind power with cp at the Betz limit", power(1.225, 100, 10, 16.0 / 27.0), Road::Lane},
      {"wind power with cp above the Betz limit (refused)", power(1.225, 100, 10, 0.6), Road::Lane},
      {"wind power with cp of -0.0 (refused)", power(1.225, 100, 10, -0.0), Road::Lane},
      {"wind power whose cube overflows", power(1.225, 100, 1e103, std::nullopt), Road::HandBack},
      {"wind power, an int cp stays on the boxed steps",
       [] { return energy_wind_power_compute(F(1.225), F(100), F(10), value_int(0)); }, Road::Boxed},
      {"actuator disc at a = 1/3", call(disc, {1.0 / 3, 1.225, 100, 10}), Road::Lane},
      {"actuator disc at a = -0.0", call(disc, {-0.0, 1.225, 100, 10}), Road::Lane},
      {"actuator disc at a = 0.5 (refused)", call(disc, {0.5, 1.225, 100, 10}), Road::Lane},
      {"actuator disc at a subnormal speed", call(disc, {0.2, 1.225, 100, TINY}), Road::Lane},
      {"actuator disc, an int a stays on the boxed steps",
       [] { return energy_actuator_disc_compute(value_int(0), F(1.225), F(100), F(10)); }, Road::Boxed},
  });
}


// ---------------------------------------------------------------------------------------------
// The transformer's open- and short-circuit tests and its maximum efficiency; the RC cell's
// discharge.

TEST(LaneTransformerAndCell, BothLanesAlike) {
  const auto tests = energy_transformer_tests_compute;
  const auto best = energy_transformer_max_efficiency_compute;
  const auto rc = energy_battery_rc_discharge_compute;
  // The open-circuit power must stay below 240 * 0.5 = 120, and the row gives exactly 120; the
  // short-circuit power may not exceed 12 * 20 = 240, and the row gives 241. In the refused
  // discharge 100 A across 0.05 ohm already drops 5 V, more than the 3.7 V there are. A resistance
  // and a capacitance of TINY multiply to a time constant of 0, which cannot divide the time.
  check_rows({
      {"transformer tests", call(tests, {240, 0.5, 60, 12, 20, 150}), Road::Lane},
      {"transformer tests, open-circuit power at V I (refused)", call(tests, {240, 0.5, 120, 12, 20, 150}), Road::Lane},
      {"transformer tests, short-circuit power above V I (refused)", call(tests, {240, 0.5, 60, 12, 20, 241}), Road::Lane},
      {"transformer tests, subnormal currents: a zero susceptance", call(tests, {240, TINY, TINY, 12, 20, 150}),
       Road::HandBack},
      {"transformer tests whose squares overflow", call(tests, {1e200, 1e-100, 1e-300, 12, 20, 150}), Road::HandBack},
      {"maximum efficiency", call(best, {100e3, 500, 1500, 0.8}), Road::Lane},
      {"maximum efficiency at unity power factor", call(best, {100e3, 500, 1500, 1}), Road::Lane},
      {"maximum efficiency, a power factor of -0.0 (refused)", call(best, {100e3, 500, 1500, -0.0}), Road::Lane},
      {"RC discharge", call(rc, {3.7, 0.05, 0.02, 2000, 2, 600}), Road::Lane},
      {"RC discharge at t = -0.0 and no current", call(rc, {3.7, 0, 0.02, 2000, 0, -0.0}), Road::Lane},
      {"RC discharge with too large a current (refused)", call(rc, {3.7, 0.05, 0.02, 2000, 100, 600}), Road::Lane},
      {"RC discharge, a time constant that underflows", call(rc, {3.7, 0.05, TINY, TINY, 2, 600}), Road::HandBack},
      {"RC discharge, an int current stays on the boxed steps",
       [] { return energy_battery_rc_discharge_compute(F(3.7), F(0.05), F(0.02), F(2000), value_int(2), F(600)); },
       Road::Boxed},
  });
}


// ---------------------------------------------------------------------------------------------
// Peukert's fit and coulomb counting over lists.

std::function<PyResult()> peukert(Value currents, Value times, double I) {
  // The two lists are runtime values so that their lengths and the kinds of their items can be
  // varied; the new current is always a float.
  return [=] { return energy_peukert_compute(currents, times, F(I)); };
}
// The start, the capacity and the time step are floats. Positive currents discharge and negative
// ones charge, as the refusals below show: -1 from full is refused, and so is 1 from almost empty.
std::function<PyResult()> coulomb(double SOC0, double Q, Value currents, double dt) {
  return [=] { return energy_coulomb_counting_compute(F(SOC0), F(Q), currents, F(dt)); };
}

TEST(LaneBatteryLists, BothLanesAlike) {
  // A run long enough to repeat the inner loop many times. Every seventh step charges with 0.5 and
  // the others discharge with 1.25: 43 and 257 steps, a net sum of 299.75. Over 10 s steps that is
  // 2997.5 of 36000, so the state of charge falls from 0.5 to about 0.417 and no step meets a
  // bound.
  std::vector<double> many;
  for (int k = 0; k < 300; ++k) many.push_back(k % 7 == 0 ? -0.5 : 1.25);
  const Value long_run = value_new_float_list(many);
  // In the first row the run time falls from 100 to 10 as the current rises from 1 to 10, an
  // exponent of 1, so Peukert's law gives 20 at a current of 5. The fit needs at least two tests
  // with different currents, given in any order, and run times that fall as the current rises.
  // Empty lists are lists of floats too, so their refusal comes from the lane.
  check_rows({
      {"Peukert, two tests", peukert(list_of({1, 10}), list_of({100, 10}), 5), Road::Lane},
      {"Peukert, three tests", peukert(list_of({1, 2, 4}), list_of({60, 25, 11}), 3), Road::Lane},
      {"Peukert, tests given out of order", peukert(list_of({4, 1, 2}), list_of({11, 60, 25}), 0.3), Road::Lane},
      {"Peukert, one test (refused)", peukert(list_of({1}), list_of({100}), 5), Road::Lane},
      {"Peukert, a run time missing (refused)", peukert(list_of({1, 10, 5}), list_of({100, 10}), 5), Road::Lane},
      {"Peukert, a zero current (refused)", peukert(list_of({0, 10}), list_of({100, 10}), 5), Road::Lane},
      {"Peukert, a run time of -0.0 (refused)", peukert(list_of({1, 10}), list_of({100, -0.0}), 5), Road::Lane},
      {"Peukert, a repeated current (refused)", peukert(list_of({1, 10, 1}), list_of({100, 10, 90}), 5), Road::Lane},
      {"Peukert, a new current of 0 (refused)", peukert(list_of({1, 10}), list_of({100, 10}), 0), Road::Lane},
      {"Peukert, run time rising with the current (refused)", peukert(list_of({1, 10}), list_of({10, 100}), 5),
       Road::Lane},
      {"Peukert, subnormal currents", peukert(list_of({TINY, 2e-323}), list_of({BIG, 1e300}), 1e-320), Road::Lane},
      {"Peukert, a run time that overflows", peukert(list_of({1, 2}), list_of({1e300, 1e-300}), 1e-300),
       Road::HandBack},
      {"Peukert, an int current stays on the boxed steps",
       peukert(value_new_list({value_int(1), F(10)}), list_of({100, 10}), 5), Road::Boxed},
      {"Peukert, a NaN run time stays on the boxed steps", peukert(list_of({1, 10}), list_of({100, NaN}), 5),
       Road::Boxed},
      {"coulomb counting", coulomb(0.9, 7200, list_of({1, 2, -1}), 60), Road::Lane},
      {"coulomb counting, 300 steps", coulomb(0.5, 36000, long_run, 10), Road::Lane},
      {"coulomb counting from full, charged further (refused)", coulomb(1, 7200, list_of({-1}), 60), Road::Lane},
      {"coulomb counting drained below empty (refused)", coulomb(0.01, 7200, list_of({1, 1}), 3600), Road::Lane},
      {"coulomb counting from an SOC of 1.5 (refused)", coulomb(1.5, 7200, list_of({1}), 60), Road::Lane},
      {"coulomb counting from an SOC of -0.0", coulomb(-0.0, 7200, list_of({-1}), 60), Road::Lane},
      {"coulomb counting without currents (refused)", coulomb(0.5, 7200, list_of({}), 60), Road::Lane},
      {"coulomb counting, a zero capacity (refused)", coulomb(0.5, 0, list_of({1}), 60), Road::Lane},
      {"coulomb counting, a subnormal capacity (refused)", coulomb(0.5, TINY, list_of({1}), 60), Road::Lane},
      {"coulomb counting, an int SOC stays on the boxed steps",
       [] { return energy_coulomb_counting_compute(value_int(1), F(7200), list_of({1}), F(60)); }, Road::Boxed},
      {"coulomb counting, a NaN current stays on the boxed steps", coulomb(0.5, 7200, list_of({1, NaN}), 60),
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The fuel-cell and electrolyser stacks, whose cell count is an int.

std::function<PyResult()> stack(PyResult (*fn)(Value, Value, Value, Value), double I, Value N, double V, double u) {
  // The cell count N is a runtime value and the others are floats. The lane accepts a true int
  // there, which makes these kernels differ from the ones above, where any int meant the boxed
  // steps.
  return [=] { return fn(F(I), N, F(V), F(u)); };
}
// The electrical power alone, without the utilization. The same rule holds for its N.
std::function<PyResult()> stack_power(double I, Value N, double V) {
  return [=] { return energy_stack_electrical_power_compute(F(I), N, F(V)); };
}

TEST(LaneCellStacks, BothLanesAlike) {
  const auto cell = energy_fuel_cell_stack_compute;
  const auto lyser = energy_electrolyser_compute;
  const Value N = value_int(400);
  // A cell count enters the lane only as an int that a double can hold exactly. 2^53 can; 2^53 + 1
  // would round to its neighbour, so it stays boxed. A float or a bool count stays boxed as well,
  // while counts out of range, such as 0, -3 or 100001, are refused on the lane. BIG times 100000
  // cells overflows to infinity without a hand-back.
  check_rows({
      {"stack power", stack_power(250, N, 0.68), Road::Lane},
      {"stack power at 100,000 cells and 5 V", stack_power(1, value_int(100000), 5), Road::Lane},
      {"stack power at 100,001 cells (refused)", stack_power(1, value_int(100001), 0.7), Road::Lane},
      {"stack power at 0 cells (refused)", stack_power(1, value_int(0), 0.7), Road::Lane},
      {"stack power at 5.000000000000001 V (refused)", stack_power(1, N, 5.000000000000001), Road::Lane},
      {"stack power, a zero current (refused)", stack_power(0, N, 0.7), Road::Lane},
      {"stack power, a float cell count (refused on the boxed steps)", stack_power(1, F(400), 0.7), Road::Boxed},
      {"stack power, a bool cell count stays on the boxed steps", stack_power(1, value_bool(true), 0.7), Road::Boxed},
      {"fuel cell stack", stack(cell, 250, N, 0.68, 0.95), Road::Lane},
      {"fuel cell stack at full utilization", stack(cell, 1, value_int(1), 1.2, 1), Road::Lane},
      {"fuel cell stack at 1.25 V (refused)", stack(cell, 250, N, 1.25, 0.9), Road::Lane},
      {"fuel cell stack, a utilization of -0.0 (refused)", stack(cell, 250, N, 0.7, -0.0), Road::Lane},
      {"fuel cell stack, a utilization above 1 (refused)", stack(cell, 250, N, 0.7, 1.0000000000000002), Road::Lane},
      {"fuel cell stack, a negative cell count (refused)", stack(cell, 250, value_int(-3), 0.7, 0.9), Road::Lane},
      {"fuel cell stack of 2^53 cells", stack(cell, 1e300, value_int(std::int64_t{1} << 53), 0.7, 0.9), Road::Lane},
      {"fuel cell stack, a subnormal current: efficiencies from a zero (hand-back)", stack(cell, TINY, N, 0.7, 0.9),
       Road::HandBack},
      {"fuel cell stack of 2^53 + 1 cells stays on the boxed steps",
       stack(cell, 1, value_int((std::int64_t{1} << 53) + 1), 0.7, 0.9), Road::Boxed},
      {"electrolyser", stack(lyser, 200, value_int(60), 1.9, 0.98), Road::Lane},
      {"electrolyser at 1.23 V and 3 V", stack(lyser, 200, value_int(60), 1.23, 1), Road::Lane},
      {"electrolyser at 3.0000000000000004 V (refused)", stack(lyser, 200, value_int(60), 3.0000000000000004, 1),
       Road::Lane},
      {"electrolyser, a Faradaic efficiency of 0 (refused)", stack(lyser, 200, value_int(60), 1.9, 0), Road::Lane},
      {"electrolyser, products that overflow", stack(lyser, BIG, value_int(100000), 1.9, 1), Road::Lane},
      {"electrolyser, a NaN current stays on the boxed steps", stack(lyser, NaN, value_int(60), 1.9, 1), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// Governor droop sharing over the lists of droops and ratings.

std::function<PyResult()> droop(Value R, Value S, double dP, double f0, double D = 0.0) {
  // The droops and ratings are lists that pair up by position. The damping D defaults to 0, which
  // leaves the sharing to the generators alone.
  return [=] { return energy_droop_sharing_compute(R, S, F(dP), F(f0), F(D)); };
}

TEST(LaneDroopSharing, BothLanesAlike) {
  const Value R = list_of({0.05, 0.04, 0.05});
  const Value S = list_of({500e6, 300e6, 200e6});
  // By the usual droop law the stiffnesses S / (R f0) are 2e8, 1.5e8 and 0.8e8, together 4.3e8, so
  // a step of 1e8 at 50 Hz moves the frequency by about 0.23. With a droop of TINY the product
  // with 50 is still above zero and the stiffness becomes infinite on the lane; with 0.1 the
  // product rounds to 0, and dividing by it hands back.
  check_rows({
      {"three generators", droop(R, S, 100e6, 50), Road::Lane},
      {"with load damping", droop(R, S, -80e6, 60, 2e6), Road::Lane},
      {"one generator", droop(list_of({0.05}), list_of({1e9}), 1e7, 50), Road::Lane},
      {"no generator (refused)", droop(list_of({}), list_of({}), 1e7, 50), Road::Lane},
      {"a rating missing (refused)", droop(R, list_of({500e6, 300e6}), 1e7, 50), Road::Lane},
      {"a droop of -0.0 (refused)", droop(list_of({0.05, -0.0}), list_of({1e9, 1e9}), 1e7, 50), Road::Lane},
      {"a zero rating (refused)", droop(list_of({0.05, 0.04}), list_of({1e9, 0}), 1e7, 50), Road::Lane},
      {"a zero frequency (refused)", droop(R, S, 1e7, 0), Road::Lane},
      {"a negative damping (refused)", droop(R, S, 1e7, 50, -1), Road::Lane},
      {"subnormal droops: an infinite stiffness", droop(list_of({TINY, TINY}), list_of({BIG, BIG}), 1e7, 50),
       Road::Lane},
      {"droops whose product with f0 underflows to zero (hand-back)", droop(list_of({TINY}), list_of({1}), 1e7, 0.1),
       Road::HandBack},
      {"an int rating stays on the boxed steps", droop(R, value_new_list({F(500e6), value_int(300), F(1)}), 1e7, 50),
       Road::Boxed},
      {"a NaN droop stays on the boxed steps", droop(list_of({NaN}), list_of({1}), 1e7, 50), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The Weibull wind statistics.

TEST(LaneWeibullWind, BothLanesAlike) {
  const auto weibull = energy_weibull_wind_compute;
  // The shape k must be above 1 and at most 5: 1.0000000000000002 and 5 pass, 1 and
  // 5.000000000000001 do not. A scale of 1e120 is a fine double, but its cube of 1e360 is not, so
  // that row hands back, while the cube of TINY simply becomes 0.
  check_rows({
      {"k = 2, c = 8", call(weibull, {2, 8, 1.225}), Road::Lane},
      {"k = 5 (the upper bound)", call(weibull, {5, 8, 1.225}), Road::Lane},
      {"k just above 1", call(weibull, {1.0000000000000002, 8, 1.225}), Road::Lane},
      {"k = 1 (refused)", call(weibull, {1, 8, 1.225}), Road::Lane},
      {"k just above 5 (refused)", call(weibull, {5.000000000000001, 8, 1.225}), Road::Lane},
      {"c = -0.0 (refused)", call(weibull, {2, -0.0, 1.225}), Road::Lane},
      {"no air (refused)", call(weibull, {2, 8, 0}), Road::Lane},
      {"a subnormal scale", call(weibull, {2.5, TINY, 1.225}), Road::Lane},
      {"a scale whose cube overflows (hand-back)", call(weibull, {2, 1e120, 1.225}), Road::HandBack},
      {"an int shape stays on the boxed steps", [] { return energy_weibull_wind_compute(value_int(2), F(8), F(1.225)); },
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// Synchronous speed and slip: an int pole count, the slip or the rotor speed optional.

std::function<PyResult()> sync_speed(double f, Value poles, Value s, Value n_r) {
  // The frequency is always a float. The pole count, the slip and the rotor speed are runtime
  // values, because the pole count has to be an int and the other two may be None.
  return [=] { return energy_synchronous_speed_compute(F(f), poles, s, n_r); };
}

TEST(LaneSynchronousSpeed, BothLanesAlike) {
  const Value four = value_int(4), none = value_none();
  // The slip and the rotor speed exclude each other, since either one determines the other. The
  // pole count must be even and from 2 to 200, so 0, 3 and 202 are refused. An int is right for
  // the poles and wrong for the slip: an int slip of 0 leaves the lane although the float -0.0
  // stays on it. The slip must lie strictly between -1 and 2.
  check_rows({
      {"speed alone", sync_speed(50, four, none, none), Road::Lane},
      {"with a slip", sync_speed(50, four, F(0.03), none), Road::Lane},
      {"with a rotor speed", sync_speed(60, value_int(6), none, F(120)), Road::Lane},
      {"200 poles and a slip of -0.0", sync_speed(50, value_int(200), F(-0.0), none), Road::Lane},
      {"202 poles (refused)", sync_speed(50, value_int(202), none, none), Road::Lane},
      {"3 poles (refused)", sync_speed(50, value_int(3), none, none), Road::Lane},
      {"0 poles (refused)", sync_speed(50, value_int(0), none, none), Road::Lane},
      {"a slip and a rotor speed (refused)", sync_speed(50, four, F(0.03), F(150)), Road::Lane},
      {"a slip of -1 (refused)", sync_speed(50, four, F(-1), none), Road::Lane},
      {"a slip of 2 (refused)", sync_speed(50, four, F(2), none), Road::Lane},
      {"a zero frequency (refused)", sync_speed(0, four, none, none), Road::Lane},
      {"a subnormal frequency with a rotor speed", sync_speed(TINY, value_int(200), none, F(1)), Road::Lane},
      {"a frequency whose products overflow, with a rotor speed", sync_speed(BIG, four, none, F(1)), Road::Lane},
      {"a float pole count (refused on the boxed steps)", sync_speed(50, F(4), none, none), Road::Boxed},
      {"an int slip stays on the boxed steps", sync_speed(50, four, value_int(0), none), Road::Boxed},
      {"a NaN rotor speed stays on the boxed steps", sync_speed(50, four, none, F(NaN)), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The synchronous generator's internal EMF (complex steps).

std::function<PyResult()> generator(double VL, double IL, double pf, double Xs, double Ra, const char* pf_type) {
  // All six arguments are needed here. The power-factor type only sets the sign of the current's
  // angle, and a name that is not known is taken as lagging.
  return [=] { return energy_synchronous_generator_compute(F(VL), F(IL), F(pf), F(Xs), F(Ra), value_new_str(pf_type)); };
}

TEST(LaneSynchronousGenerator, BothLanesAlike) {
  // Two overflows take different roads. A current of 1e154 through 1.3e154 ohm in both resistance
  // and reactance gives parts that are still finite, but a magnitude of about 1.84e308, above the
  // largest double: the runtime raises an error, so the lane hands back. If a part is already
  // infinite, its magnitude is simply infinite and the lane finishes.
  check_rows({
      {"lagging", generator(11e3, 500, 0.8, 10, 0.2, "lagging"), Road::Lane},
      {"leading", generator(11e3, 500, 0.8, 10, 0.2, "leading"), Road::Lane},
      {"unity power factor, leading", generator(400, 50, 1, 2, 0, "leading"), Road::Lane},
      {"no armature resistance", generator(400, 50, 0.9, 2, 0, "lagging"), Road::Lane},
      {"a power factor of -0.0 (refused)", generator(400, 50, -0.0, 2, 0, "lagging"), Road::Lane},
      {"a power factor above 1 (refused)", generator(400, 50, 1.0000000000000002, 2, 0, "lagging"), Road::Lane},
      {"a negative armature resistance (refused)", generator(400, 50, 0.9, 2, -0.1, "lagging"), Road::Lane},
      {"a zero reactance (refused)", generator(400, 50, 0.9, 0, 0.1, "lagging"), Road::Lane},
      {"subnormal voltage and current", generator(TINY, TINY, 0.5, TINY, TINY, "lagging"), Road::Lane},
      {"an EMF whose magnitude overflows (hand-back)", generator(400, 1e154, 0.5, 1.3e154, 1.3e154, "lagging"),
       Road::HandBack},
      {"infinite EMF parts", generator(1e10, BIG, 0.5, BIG, BIG, "lagging"), Road::Lane},
      {"an unknown power-factor type: lagging", generator(400, 50, 0.9, 2, 0, "sideways"), Road::Lane},
      {"an int current stays on the boxed steps",
       [] {
         // Only the current is an int here. One argument of another kind is enough to keep the
         // whole call on the boxed steps, however many floats stand beside it.
         return energy_synchronous_generator_compute(F(400), value_int(50), F(0.9), F(2), F(0), value_new_str("lagging"));
       },
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// Overhead-line parameters: optional gmr, spacing and voltage (None), an int bundle count.

struct Overhead {
  // The three spacings 4, 4 and 8 put the conductors on one line, and 0.015 is the conductor
  // radius. The rows name the fields they change in the order of their declaration, as designated
  // initializers require, so moving a field here can break the rows below.
  double D_ab = 4, D_bc = 4, D_ca = 8, r = 0.015, f = 50;
  // These four are runtime values because their kind carries meaning: None leaves an option out,
  // the bundle count must be an int, and a given radius, spacing or voltage must be a float.
  Value gmr = value_none(), n_bundle = value_int(1), spacing = value_none(), V = value_none();
};
// The struct is taken and captured by value, so a row may pass a temporary.
std::function<PyResult()> overhead(Overhead x) {
  return [=] {
    return energy_line_parameters_compute(F(x.D_ab), F(x.D_bc), F(x.D_ca), F(x.r), F(x.f), x.gmr, x.n_bundle,
                                          x.spacing, x.V);
  };
}

TEST(LaneLineParameters, BothLanesAlike) {
  const Value two = value_int(2);
  // The limits come from the radius of 0.015: a gmr of 0.016 is larger than the conductor, and a
  // bundle spacing of 0.03 equals its diameter, so the wires would touch. A single conductor
  // ignores its spacing, even one of -0.0, while a bundle of two cannot do without. The spacings
  // 1e200 and 1e200 multiply to infinity, and the lane hands back.
  check_rows({
      {"one solid conductor", overhead({}), Road::Lane},
      {"a given gmr and a voltage", overhead({.gmr = F(0.012), .V = F(400e3)}), Road::Lane},
      {"a bundle of two", overhead({.n_bundle = two, .spacing = F(0.4)}), Road::Lane},
      {"a bundle of three", overhead({.n_bundle = value_int(3), .spacing = F(0.4), .V = F(230e3)}), Road::Lane},
      {"a bundle of four", overhead({.gmr = F(0.0118), .n_bundle = value_int(4), .spacing = F(0.45)}), Road::Lane},
      {"one conductor with a spacing of -0.0", overhead({.spacing = F(-0.0)}), Road::Lane},
      {"a bundle of five (refused)", overhead({.n_bundle = value_int(5)}), Road::Lane},
      {"a bundle of none (refused)", overhead({.n_bundle = value_int(0)}), Road::Lane},
      {"a gmr above the radius (refused)", overhead({.gmr = F(0.016)}), Road::Lane},
      {"a zero gmr (refused)", overhead({.gmr = F(0.0)}), Road::Lane},
      {"a bundle without a spacing (refused)", overhead({.n_bundle = two}), Road::Lane},
      {"a bundle spaced at the diameter (refused)", overhead({.n_bundle = two, .spacing = F(0.03)}), Road::Lane},
      {"phases too close for the conductor (refused)", overhead({.D_ab = 0.1, .D_bc = 0.1, .D_ca = 0.1}), Road::Lane},
      {"a zero voltage (refused)", overhead({.V = F(0.0)}), Road::Lane},
      {"a zero frequency (refused)", overhead({.f = 0}), Road::Lane},
      {"phase spacings whose product overflows (hand-back)", overhead({.D_ab = 1e200, .D_bc = 1e200}), Road::HandBack},
      {"a float bundle count (refused on the boxed steps)", overhead({.n_bundle = F(2)}), Road::Boxed},
      {"an int voltage stays on the boxed steps", overhead({.V = value_int(400000)}), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// Two transformers in parallel sharing a load (complex steps).

struct Pair {
  // Two transformers of 500 and 300 kVA with short-circuit voltages of 5 and 6 percent, and a load
  // of 600 kW and 200 kvar, about 632 kVA, below their sum. As a plain aggregate it lets a row
  // name just the fields that it changes.
  double S1 = 500e3, vk1 = 0.05, vkr1 = 0.01, S2 = 300e3, vk2 = 0.06, vkr2 = 0.012, V_lv = 400, P = 600e3, Q = 200e3;
};
// Passes the fields in the order of the compute function: first both transformers, then the
// voltage, then the load.
std::function<PyResult()> parallel(Pair x) {
  return [=] {
    return energy_parallel_transformers_compute(F(x.S1), F(x.vk1), F(x.vkr1), F(x.S2), F(x.vk2), F(x.vkr2), F(x.V_lv),
                                                F(x.P), F(x.Q));
  };
}

TEST(LaneParallelTransformers, BothLanesAlike) {
  // The resistive part vkr must be below vk and may be zero of either sign; vk itself must be
  // below 0.5. In the hand-back row each part of the load is 1.5e308 and finite, but the magnitude
  // is about 2.1e308. A voltage of 1e200 makes the impedances infinite through a square, which
  // stays on the lane.
  check_rows({
      {"a lagging load", parallel({}), Road::Lane},
      {"a leading load", parallel({.Q = -150e3}), Road::Lane},
      {"no load", parallel({.P = 0, .Q = 0}), Road::Lane},
      {"purely reactive transformers (vkr 0 and -0.0)", parallel({.vkr1 = 0, .vkr2 = -0.0}), Road::Lane},
      {"vkr equal to vk (refused)", parallel({.vkr1 = 0.05}), Road::Lane},
      {"the second vk at 50% (refused)", parallel({.vk2 = 0.5}), Road::Lane},
      {"a negative vkr (refused)", parallel({.vkr2 = -1e-3}), Road::Lane},
      {"a zero rating (refused)", parallel({.S2 = 0}), Road::Lane},
      {"a secondary voltage whose impedances overflow", parallel({.V_lv = 1e200}), Road::Lane},
      {"a load whose shares' magnitudes overflow (hand-back)", parallel({.S2 = 1, .P = 1.5e308, .Q = 1.5e308}), Road::HandBack},
      {"an int load stays on the boxed steps",
       [] {
         return energy_parallel_transformers_compute(F(500e3), F(0.05), F(0.01), F(300e3), F(0.06), F(0.012), F(400),
                                                     value_int(600000), F(0));
       },
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// A transformer's T circuit under a load by its load flow (complex steps, a 2 x 2 solve per step).

struct Loading {
  // The no-load current is a fraction of the rated one: 0.005 of 630 kVA is 3150 VA. The no-load
  // loss P0 must be covered by it, and the default of 1000 leaves the rest for the magnetizing
  // reactance.
  double sn = 630e3, V_hv = 20e3, V_lv = 400, vk = 0.06, vkr = 0.01, P0 = 1000, i0 = 0.005, P = 500e3, Q = 200e3;
};
// As with the other structs, the fields go over as floats; the one row that needs an int load
// writes the call out in full.
std::function<PyResult()> loading(Loading x) {
  return [=] {
    return energy_transformer_loading_compute(F(x.sn), F(x.V_hv), F(x.V_lv), F(x.vk), F(x.vkr), F(x.P0), F(x.i0),
                                              F(x.P), F(x.Q));
  };
}

TEST(LaneTransformerLoading, BothLanesAlike) {
  // P0 = 3150 equals the no-load power exactly and leaves nothing for the reactance, which is
  // accepted, while 5000 exceeds it and is refused. A load of 20 MW and 20 Mvar on 630 kVA has no
  // solution, and the search for one ends in a refusal on the lane.
  check_rows({
      {"a lagging load", loading({}), Road::Lane},
      {"a leading load", loading({.Q = -300e3}), Road::Lane},
      {"no load", loading({.P = 0, .Q = 0}), Road::Lane},
      {"no magnetizing branch", loading({.P0 = 0, .i0 = 0}), Road::Lane},
      {"a no-load current just covering the loss", loading({.P0 = 3150, .i0 = 0.005}), Road::Lane},
      {"a load it cannot supply (refused)", loading({.P = 20e6, .Q = 20e6}), Road::Lane},
      {"a no-load current below the loss (refused)", loading({.P0 = 5000}), Road::Lane},
      {"a zero vkr (refused)", loading({.vkr = 0}), Road::Lane},
      {"vk at 50% (refused)", loading({.vk = 0.5}), Road::Lane},
      {"equal rated voltages (refused)", loading({.V_lv = 20e3}), Road::Lane},
      {"a negative load power (refused)", loading({.P = -1}), Road::Lane},
      {"an int reactive load: the boxed steps, their 2 x 2 solves on the linear solver's lane",
       [] {
         // The int keeps the kernel itself on the boxed steps, yet its road is Lane: the tally
         // counts lane runs wherever they happen, and the small linear systems inside each step
         // take a lane of their own. The row thus checks that boxed steps and an inner lane work
         // together without changing a bit or a count.
         return energy_transformer_loading_compute(F(630e3), F(20e3), F(400), F(0.06), F(0.01), F(1000), F(0.005),
                                                   F(500e3), value_int(0));
       },
       Road::Lane},
  });
}

// ---------------------------------------------------------------------------------------------
// The induction motor's equivalent circuit at a slip, and its breakdown torque (complex steps; an
// int pole count).

struct Induction {
  // The values of an ordinary four-pole motor at 400 V and 50 Hz, with all impedances in ohm as
  // seen from the stator. The fields keep their defaults unless a test changes them.
  double VL = 400, f = 50;
  // A runtime value, so that a row can give a float pole count; the other numbers are always
  // floats.
  Value poles = value_int(4);
  double R1 = 0.5, X1 = 1.2, R2 = 0.4, X2 = 1.2, Xm = 30;
  const char* connection = "star";
};
// The slip and the rotational loss are not part of the machine but of its operating point, so they
// are arguments here. They are passed on at different places: the connection stands between them.
std::function<PyResult()> motor(Induction m, double slip = 0.03, double P_rot = 200) {
  return [=] {
    return energy_induction_motor_compute(F(m.VL), F(m.f), m.poles, F(m.R1), F(m.X1), F(m.R2), F(m.X2), F(m.Xm),
                                          F(slip), value_new_str(m.connection), F(P_rot));
  };
}
// The breakdown torque belongs to a slip that the kernel finds itself, so neither a slip nor a
// loss is given.
std::function<PyResult()> max_torque(Induction m) {
  return [=] {
    return energy_induction_max_torque_compute(F(m.VL), F(m.f), m.poles, F(m.R1), F(m.X1), F(m.R2), F(m.X2), F(m.Xm),
                                               value_new_str(m.connection));
  };
}

TEST(LaneInductionMachine, BothLanesAlike) {
  // The variants are prepared as named copies, each with one property changed, because several are
  // used for both the motor and the breakdown torque. Only the delta variant uses a named
  // initializer; the others are assigned below.
  const Induction star, delta{.connection = "delta"};
  Induction no_stator, two_poles, three_poles, zero_poles, float_poles, tiny_delta, huge_delta, negative_R1, zero_R2,
      zero_f;
  no_stator.R1 = no_stator.X1 = 0;
  two_poles.poles = value_int(2);
  three_poles.poles = value_int(3);
  zero_poles.poles = value_int(0);
  float_poles.poles = F(4);
  // The comma makes this two steps: first the whole delta machine is copied, then its voltage is
  // replaced. The next line does the same with the largest double.
  tiny_delta = delta, tiny_delta.VL = TINY;
  huge_delta = delta, huge_delta.VL = BIG;
  negative_R1.R1 = -0.1;
  zero_R2.R2 = 0;
  zero_f.f = 0;
  // At a slip of TINY the rotor branch 0.4 / s is infinite and the complex steps hand back, while
  // 1e-6 still gives an ordinary number. With a voltage of TINY the squares vanish, the input
  // power is 0 and the efficiency would divide by it. The slip may be 1, the locked rotor, but not
  // 0 and not 1.0000000000000002.
  check_rows({
      {"motor, star", motor(star), Road::Lane},
      {"motor, delta", motor(delta), Road::Lane},
      {"motor at slip 1 without loss", motor(delta, 1, 0), Road::Lane},
      {"motor without stator impedance, two poles", motor(no_stator), Road::Lane},
      {"motor at a subnormal slip: an infinite rotor branch (hand-back)", motor(two_poles, TINY), Road::HandBack},
      {"motor with two poles at a small slip", motor(two_poles, 1e-6), Road::Lane},
      {"motor at slip 0 (refused)", motor(star, 0), Road::Lane},
      {"motor at a slip just above 1 (refused)", motor(star, 1.0000000000000002), Road::Lane},
      {"motor with a negative loss (refused)", motor(star, 0.03, -1), Road::Lane},
      {"motor with 3 poles (refused)", motor(three_poles), Road::Lane},
      {"motor with 0 poles (refused)", motor(zero_poles), Road::Lane},
      {"motor with a negative stator resistance (refused)", motor(negative_R1), Road::Lane},
      {"motor with a zero rotor resistance (refused)", motor(zero_R2), Road::Lane},
      {"motor with a zero frequency (refused)", motor(zero_f), Road::Lane},
      {"motor whose input power is zero (hand-back)", motor(tiny_delta), Road::HandBack},
      {"motor whose currents overflow (hand-back)", motor(huge_delta), Road::HandBack},
      {"motor with a float pole count (refused on the boxed steps)", motor(float_poles), Road::Boxed},
      {"motor with an int voltage stays on the boxed steps",
       [] {
         return energy_induction_motor_compute(value_int(400), F(50), value_int(4), F(0.5), F(1.2), F(0.4), F(1.2),
                                               F(30), F(0.03), value_new_str("star"), F(0));
       },
       Road::Boxed},
      {"breakdown torque, star", max_torque(star), Road::Lane},
      {"breakdown torque, delta", max_torque(delta), Road::Lane},
      {"breakdown torque without stator impedance", max_torque(no_stator), Road::Lane},
      {"breakdown torque with 3 poles (refused)", max_torque(three_poles), Road::Lane},
      {"breakdown torque with a zero rotor resistance (refused)", max_torque(zero_R2), Road::Lane},
      {"breakdown torque whose locked rotor draws no power (hand-back)", max_torque(tiny_delta), Road::HandBack},
      {"breakdown torque with a float pole count (refused on the boxed steps)", max_torque(float_poles), Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The unsymmetrical faults by symmetrical components (complex steps, the operator a).

struct Fault {
  // The three sequence reactances, the fault impedance and the voltage before the fault, in per
  // unit. Without changes this is a bolted fault at rated voltage.
  double X1 = 0.25, X2 = 0.35, X0 = 0.1, Rf = 0, Xf = 0, Vf = 1;
};
// The three kinds of fault share one signature, so one helper and one set of cases can serve all
// of them.
std::function<PyResult()> fault(PyResult (*fn)(Value, Value, Value, Value, Value, Value), Fault x) {
  return [=] { return fn(F(x.X1), F(x.X2), F(x.X0), F(x.Rf), F(x.Xf), F(x.Vf)); };
}

TEST(LaneUnsymmetricalFaults, BothLanesAlike) {
  const std::pair<const char*, PyResult (*)(Value, Value, Value, Value, Value, Value)> kinds[] = {
      {"slg", energy_slg_fault_compute}, {"ll", energy_ll_fault_compute}, {"dlg", energy_dlg_fault_compute}};
  // The expected road stands beside each case and must hold for all three fault kinds. The
  // prefault voltage may be 0.5 to 1.5 inclusive; the values 0.49999999999999994 and
  // 1.5000000000000002 are the doubles just outside. Reactances of TINY and of BIG both finish on
  // the lane, so neither their sums nor their quotients need the boxed steps.
  const std::tuple<const char*, Fault, Road> cases[] = {
      {"bolted", {}, Road::Lane},
      {"through a fault impedance", {.Rf = 0.05, .Xf = 0.1}, Road::Lane},
      {"equal sequence reactances", {.X1 = 0.2, .X2 = 0.2, .X0 = 0.2, .Rf = 0.01}, Road::Lane},
      {"prefault voltage 0.5", {.Vf = 0.5}, Road::Lane},
      {"prefault voltage 1.5", {.Vf = 1.5}, Road::Lane},
      {"prefault voltage just above 1.5 (refused)", {.Vf = 1.5000000000000002}, Road::Lane},
      {"prefault voltage just below 0.5 (refused)", {.Vf = 0.49999999999999994}, Road::Lane},
      {"a zero reactance (refused)", {.X2 = 0}, Road::Lane},
      {"a negative fault resistance (refused)", {.Rf = -1e-9}, Road::Lane},
      {"a fault resistance of -0.0", {.Rf = -0.0}, Road::Lane},
      {"subnormal reactances", {.X1 = TINY, .X2 = TINY, .X0 = TINY}, Road::Lane},
      {"reactances at the float maximum", {.X1 = BIG, .X2 = BIG, .X0 = BIG, .Xf = BIG}, Road::Lane},
      {"an infinite fault reactance stays on the boxed steps", {.Xf = INF}, Road::Boxed},
  };
  std::vector<Row> rows;
  // Crosses the kinds with the cases: 3 times 13 gives 39 rows, and the name of the kind is put in
  // front so that a failure tells which function it was. The last row, with an int, is added by
  // hand because Fault can hold only doubles.
  for (const auto& [kind, fn] : kinds)
    for (const auto& [what, x, road] : cases) rows.push_back({std::string(kind) + ", " + what, fault(fn, x), road});
  rows.push_back({"an int reactance stays on the boxed steps",
                  [] { return energy_dlg_fault_compute(value_int(1), F(0.3), F(0.1), F(0), F(0), F(1)); }, Road::Boxed});
  check_rows(rows);
}

// ---------------------------------------------------------------------------------------------
// A transformer's regulation and efficiency at a load (complex steps).

struct Loaded {
  // A 50 kVA transformer from 2400 to 240 V, ratio 10, whose rated secondary current is 50e3 /
  // 240, about 208 A. load is a fraction of the rating and not a power.
  double S = 50e3, V1 = 2400, V2 = 240, Req = 1.2, Xeq = 2.4, Rc = 60e3, Xm = 9e3, load = 1, pf = 0.8;
};
// The power-factor type is separate from the struct, so that leading and lagging rows can share
// the same data.
std::function<PyResult()> loaded(Loaded t, const char* pf_type = "lagging") {
  return [=] {
    return energy_transformer_performance_compute(F(t.S), F(t.V1), F(t.V2), F(t.Req), F(t.Xeq), F(t.Rc), F(t.Xm),
                                                  F(t.load), F(t.pf), value_new_str(pf_type));
  };
}

TEST(LaneTransformerPerformance, BothLanesAlike) {
  const Loaded rated;
  // Takes a small function that changes a fresh copy of the rated data and returns the copy, so
  // the rows do not influence one another. Inside this test the name hides the with() of the
  // tilted-plane tables.
  auto with = [&](auto set) {
    Loaded t = rated;
    set(t);
    return t;
  };
  // The load must be above 0 and may be at most 2, and 2.0000000000000004 is the next double. The
  // series branch may be zero in both parts, but the magnetizing reactance may not, since its
  // inverse is needed. A magnetizing reactance of TINY has an infinite inverse, which the lane
  // carries to the end.
  check_rows({
      {"rated, lagging", loaded(rated), Road::Lane},
      {"rated, leading", loaded(rated, "leading"), Road::Lane},
      {"at twice the rating and unity power factor", loaded(with([](Loaded& t) { t.load = 2; t.pf = 1; })), Road::Lane},
      {"above twice the rating (refused)", loaded(with([](Loaded& t) { t.load = 2.0000000000000004; })), Road::Lane},
      {"no load (refused)", loaded(with([](Loaded& t) { t.load = 0; })), Road::Lane},
      {"an ideal series branch", loaded(with([](Loaded& t) { t.Req = 0; t.Xeq = -0.0; })), Road::Lane},
      {"a negative series reactance (refused)", loaded(with([](Loaded& t) { t.Xeq = -1; })), Road::Lane},
      {"no magnetizing reactance (refused)", loaded(with([](Loaded& t) { t.Xm = 0; })), Road::Lane},
      {"a power factor of 0 (refused)", loaded(with([](Loaded& t) { t.pf = 0; })), Road::Lane},
      {"a subnormal magnetizing reactance: an infinite susceptance", loaded(with([](Loaded& t) { t.Xm = TINY; })),
       Road::Lane},
      {"a series drop whose magnitude overflows (hand-back)",
       loaded(with([](Loaded& t) { t.S = 1e300; t.V2 = 1e-10; t.V1 = 1e-10; t.Req = 1e10; t.Xeq = 1e10; })),
       Road::HandBack},
      {"an int rating stays on the boxed steps",
       [] {
         return energy_transformer_performance_compute(value_int(50000), F(2400), F(240), F(1.2), F(2.4), F(60e3), F(9e3),
                                                       F(1), F(0.8), value_new_str("lagging"));
       },
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The short and medium lines: the load current's phasor through a series impedance, and the
// two-port solution of the nominal pi.

std::function<PyResult()> short_line(double Vr, double P, double pf, double R, double X, const char* pf_type) {
  // Receiving voltage, load power and power factor describe the load, and the last two numbers are
  // the series impedance. The power-factor type has no default here, unlike in the helper for the
  // medium line.
  return [=] { return energy_short_line_compute(F(Vr), F(P), F(pf), F(R), F(X), value_new_str(pf_type)); };
}

// The same load and series impedance with the shunt susceptance B in addition.
std::function<PyResult()> medium_line(double Vr, double P, double pf, double R, double X, double B,
                                      const char* pf_type = "lagging") {
  return [=] { return energy_medium_line_compute(F(Vr), F(P), F(pf), F(R), F(X), F(B), value_new_str(pf_type)); };
}

TEST(LaneShortAndMediumLines, BothLanesAlike) {
  // The second overflow row is tuned to the magnitude. The load current is 1e154 / (1.732 * 0.5),
  // about 1.155e154, and the impedance has a magnitude of about 1.598e154; their product,
  // 1.845e308, is just above the largest double although its two parts stay below it. The row
  // before it already has an infinite load current. The medium line refuses a zero series
  // impedance, which the short line accepts.
  check_rows({
      {"lagging", short_line(33e3, 5e6, 0.85, 2.5, 6.0, "lagging"), Road::Lane},
      {"leading", short_line(33e3, 5e6, 0.85, 2.5, 6.0, "leading"), Road::Lane},
      {"unity power factor, a lossless line", short_line(400, 1e4, 1, 0, -0.0, "lagging"), Road::Lane},
      {"a zero load (refused)", short_line(33e3, 0, 0.85, 2.5, 6.0, "lagging"), Road::Lane},
      {"a negative resistance (refused)", short_line(33e3, 5e6, 0.85, -1, 6.0, "lagging"), Road::Lane},
      {"a power factor of 0 (refused)", short_line(33e3, 5e6, 0, 2.5, 6.0, "lagging"), Road::Lane},
      {"a load current that overflows (hand-back)", short_line(TINY, BIG, 0.5, 1, 1, "lagging"), Road::HandBack},
      {"a sending voltage whose magnitude overflows (hand-back)",
       short_line(1, 1e154, 0.5, 1.13e154, 1.13e154, "lagging"), Road::HandBack},
      {"an int power factor stays on the boxed steps",
       [] { return energy_short_line_compute(F(400), F(1e4), value_int(1), F(0), F(1), value_new_str("lagging")); },
       Road::Boxed},
      {"medium line", medium_line(132e3, 50e6, 0.8, 10, 40, 3e-4), Road::Lane},
      {"medium line, leading", medium_line(132e3, 50e6, 0.8, 10, 40, 3e-4, "leading"), Road::Lane},
      {"medium line without resistance", medium_line(132e3, 50e6, 1, 0, 40, 3e-4), Road::Lane},
      {"medium line, no series impedance (refused)", medium_line(132e3, 50e6, 0.8, 0, -0.0, 3e-4), Road::Lane},
      {"medium line, no shunt susceptance (refused)", medium_line(132e3, 50e6, 0.8, 10, 40, 0), Road::Lane},
      {"medium line, a subnormal susceptance", medium_line(132e3, 50e6, 0.8, 10, 40, TINY), Road::Lane},
      {"medium line, a load current that overflows (hand-back)", medium_line(TINY, BIG, 0.5, 1, 1, 1e-4),
       Road::HandBack},
      {"medium line, an int resistance stays on the boxed steps",
       [] {
         return energy_medium_line_compute(F(132e3), F(50e6), F(0.8), value_int(0), F(40), F(3e-4), value_new_str("lagging"));
       },
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The long line: its constants at 30 digits on the runtime's steps, the line solution from them.

std::function<PyResult()> long_line(double Vr, double P, double pf, double R, double X, double B,
                                    const char* pf_type = "lagging") {
  // Takes the arguments of medium_line(). Only the last part of this kernel, the solution from the
  // line constants, has a lane; the constants themselves always come from the runtime's steps.
  return [=] { return energy_long_line_compute(F(Vr), F(P), F(pf), F(R), F(X), F(B), value_new_str(pf_type)); };
}

TEST(LaneLongLine, BothLanesAlike) {
  // The two refusals show where the lane begins. A zero susceptance is refused before the
  // constants are computed, so no lane run is tallied and the road is Boxed. A power factor of 0
  // is found only in the solution, after the lane was entered, and its road is Lane.
  check_rows({
      {"lagging", long_line(230e3, 100e6, 0.9, 20, 200, 1.5e-3), Road::Lane},
      {"leading", long_line(230e3, 100e6, 0.9, 20, 200, 1.5e-3, "leading"), Road::Lane},
      {"without resistance, unity power factor", long_line(400e3, 500e6, 1, 0, 150, 2e-3), Road::Lane},
      {"a power factor of 0 (refused in the solution)", long_line(230e3, 100e6, 0, 20, 200, 1.5e-3), Road::Lane},
      {"a load current that overflows (hand-back)", long_line(TINY, BIG, 0.5, 1, 1, 1e-4), Road::HandBack},
      {"no shunt susceptance (refused before the constants)", long_line(230e3, 100e6, 0.9, 20, 200, 0), Road::Boxed},
      {"an int power factor stays on the boxed steps",
       [] {
         return energy_long_line_compute(F(230e3), F(100e6), value_int(1), F(20), F(200), F(1.5e-3),
                                         value_new_str("lagging"));
       },
       Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The PVWatts inverter: clipped at its rating, never below zero.

TEST(LanePvwattsInverter, BothLanesAlike) {
  const auto inverter = energy_pvwatts_inverter_compute;
  // The arguments are the input power, the rating and the two efficiencies, nominal and reference.
  // Both ends of the output are reached: 6000 into a rating of 5000 is clipped, and 1e-3 gives 0
  // and no negative power. An efficiency must be above 0.5 and at most 1. TINY / BIG is 0, so the
  // load ratio vanishes and a division by it hands back.
  check_rows({
      {"half load", call(inverter, {2500, 5000, 0.96, 0.9637}), Road::Lane},
      {"clipped at the rating", call(inverter, {6000, 5000, 0.96, 0.9637}), Road::Lane},
      {"a tiny input: no output", call(inverter, {1e-3, 5000, 0.96, 0.9637}), Road::Lane},
      {"efficiencies of exactly 1", call(inverter, {2500, 5000, 1, 1}), Road::Lane},
      {"a nominal efficiency of 0.5 (refused)", call(inverter, {2500, 5000, 0.5, 0.9637}), Road::Lane},
      {"a reference efficiency above 1 (refused)", call(inverter, {2500, 5000, 0.96, 1.0000000000000002}), Road::Lane},
      {"no input (refused)", call(inverter, {0, 5000, 0.96, 0.9637}), Road::Lane},
      {"a subnormal input: a ratio that underflows (hand-back)", call(inverter, {TINY, BIG, 0.96, 0.9637}),
       Road::HandBack},
      {"an int rating stays on the boxed steps",
       [] { return energy_pvwatts_inverter_compute(F(2500), value_int(5000), F(0.96), F(0.9637)); }, Road::Boxed},
  });
}

// ---------------------------------------------------------------------------------------------
// The rows with a typed form (the kernels above straight from the typed arguments) answer every
// dispatcher case of their capability's fixture as their compute functions do: the same kind,
// refusal text, outputs and residual, the same budgeted operations, and under a budget one short,
// at half and at exactly the count the same answer. With the lane off the compute function runs.

std::string run_text(const RunResult& r) {
  // Turns a run into one line of text, so that two runs can be compared, and printed on a
  // mismatch, in one step. The three outcomes start with different words and cannot be taken for
  // each other. A refusal includes its message, so the wording has to match as well.
  std::string t;
  if (const auto* refused = std::get_if<RunRefused>(&r)) return "refused " + refused->message;
  if (std::holds_alternative<RunNotHandled>(r)) return "not handled";
  // Reached only when the two other outcomes have been ruled out, so the variant must hold a
  // solved result here.
  const auto& solved = std::get<RunSolved>(r);
  t = "solved residual " + proc_residual_text(solved.residual);
  for (const OutputEntry& e : solved.outputs) {
    t += " " + e.name + "=";
    // Appends the printed value of the output. The next line adds the bits of its number as an
    // unsigned integer, so two doubles that would print alike but differ, even in the sign of a
    // zero, still give different texts.
    json_write_value(t, e.json());
    t += e.number ? " (" + std::to_string(std::bit_cast<std::uint64_t>(*e.number)) + ")" : " (none)";
  }
  return t;
}

// The answer of a row (its text) and the budgeted operations it counted, the lane on or off,
// under a budget (0: none).
std::pair<std::string, std::uint64_t> row_answer(const CapabilityRow& row, const ProcInputs& inputs, bool lane,
                                                 std::uint64_t budget) {
  // The counterpart of answer() for whole capability rows, with the same order of steps around the
  // shared state. A budget of 0 means that none is armed. The limit flag is only cleared here and
  // not returned; a run that was stopped has to show it in its text and its count.
  lane_set_enabled(lane);
  if (budget > 0) op_budget_arm(budget);
  const std::uint64_t before = op_budget().counter;
  const std::string text = run_text(proc_run_row(row, inputs));
  const std::uint64_t ops = op_budget().counter - before;
  op_budget_disarm();
  op_budget().limit_hit = false;
  lane_set_enabled(true);
  return std::make_pair(text, ops);
}

// A row with a typed form answers as its compute function alone (the lane off): the same text
// and count, also under budgets one short, half and exact.
void expect_typed_row_as_compute(const CapabilityRow& row, const ProcInputs& inputs, const std::string& where) {
  // The run with the lane off goes first and sets the reference, and its count also supplies the
  // budgets below. Text and count are compared together as a pair.
  const auto off = row_answer(row, inputs, false, 0), on = row_answer(row, inputs, true, 0);
  EXPECT_EQ(on, off) << where;
  // For a count of 1 this list is 0, 0, 1, and for a count of 0 it starts with 2^64 - 1, which no
  // run can use up. The zeros have to be skipped, because row_answer would read them as no budget
  // at all and repeat the comparison already made.
  for (std::uint64_t budget : {off.second - 1, off.second / 2, off.second}) {
    if (budget == 0) continue;
    // Both runs are compared with each other and not with a fixed text, so where the budget stops
    // the run both must stop after the same number of operations with the same answer.
    EXPECT_EQ(row_answer(row, inputs, true, budget), row_answer(row, inputs, false, budget))
        << where << " with a budget of " << budget;
  }
}

// Walks through the run cases of the capability fixtures and repeats each one whose row has a
// typed form. What the fixture expects as a result is not looked at; the run with the lane off is
// the only reference.
TEST(LaneTypedRows, AnswerAsTheirComputeFunctions) {
  int typed_cases = 0;
  for (const std::string& path : proc_fixture::capability_fixtures()) {
    const Json fx = proc_fixture::load(path);
    for (const Json& c : fx.find("run")->items()) {
      const CapabilityRow* row = proc_find_capability(c.find("key")->text());
      // Passes over cases whose key is unknown or whose row has no typed form, as there is nothing
      // to compare for them. The three-phase power row is left out by its id.
      if (row == nullptr || row->typed == nullptr || row->id == "energy_three_phase_power") continue;
      ProcInputs inputs;
      for (const auto& [name, typed] : c.find("args")->members()) inputs.emplace(name, proc_fixture::typed_arg(typed));
      ++typed_cases;
      // The whole case goes into the message as text along with its path, so a failure can be
      // traced to its fixture without counting entries.
      expect_typed_row_as_compute(*row, inputs, path + " " + json_to_text(c));
    }
  }
  // Without this count the test would pass even if the fixtures were not found or the filter above
  // let nothing through, as the loops would then do nothing.
  EXPECT_GT(typed_cases, 100);
}

// Inputs of the kinds a typed form reads or leaves to the compute function: the day n or a cell
// or pole count as an int, a float, a bool or an int beyond 2**53; optional inputs left out (None,
// computed defaults) or given; lists of floats, with a NaN or empty; a typed form takes the call (Typed) or leaves it (Compute), and
// either way the row answers as its compute function alone.
TEST(LaneTypedRows, IntsNoneAndComputedDefaults) {
  // This local enum hides the Road of the tables for the length of the test. Its names answer
  // another question: whether the typed form accepts the call at all.
  enum Road { Typed, Compute };
  // The short helpers fix the kind of each argument: n gives a number held as a double, i an int,
  // t a text and v a vector of doubles. So n(4) and i(4) are different inputs, and the cases below
  // rely on that.
  const auto n = [](double x) { return proc_arg_number(x); };
  const auto i = [](std::int64_t x) { return proc_arg_integer(x); };
  const auto t = [](const char* x) { return proc_arg_text(x); };
  const auto v = [](std::vector<double> x) { return proc_arg_vector(std::move(x)); };
  const ProcArg yes = proc_arg_bool(true);
  // 2^53 + 1 is the smallest positive int that a double cannot hold; converted it would become
  // 2^53. A typed form that took it would compute with another number than the one given, so it
  // must leave the call alone.
  const ProcArg beyond = proc_arg_integer((std::int64_t{1} << 53) + 1);
  // Eight fixed inputs for the sky models that need a day, which is the only thing that changes.
  // The day keeps its kind on the way in: an int, a float and a bool are used below.
  const auto poa = [&](ProcArg day) {
    return ProcInputs{{"tilt", n(30)},   {"surface_azimuth", n(180)}, {"zenith", n(40)}, {"azimuth", n(160)},
                      {"dni", n(700)},   {"ghi", n(800)},             {"dhi", n(120)},   {"albedo", n(0.2)},
                      {"n", std::move(day)}};
  };
  // Leaves dEgdT out of the inputs unless it is given, which is not the same as passing a default:
  // the typed form has to fill the gap itself, with the value the compute function would use.
  const auto desoto = [&](std::optional<double> dEgdT) {
    ProcInputs in{{"G", n(800)},      {"T_cell", n(318.15)}, {"alpha_sc", n(0.004)}, {"a_ref", n(1.6)},
                  {"IL_ref", n(6.0)}, {"I0_ref", n(1e-10)},  {"Rsh_ref", n(300)},    {"Rs", n(0.3)}};
    if (dEgdT) in.insert_or_assign("dEgdT", n(*dEgdT));
    return in;
  };
  struct Case {
    const char* id;
    ProcInputs inputs;
    Road road;
  };
  // Typed means only that the typed form gives an answer, and the answer may be a refusal: a cp of
  // 0.7, zero cells, or a slip together with a rotor speed are all Typed. Compute marks inputs it
  // does not read, such as an int where a float belongs, a bool or a float as a count, a NaN in a
  // list, or H without f.
  const Case cases[] = {
      {"energy_solar_declination", {{"n", i(172)}, {"method", t("cooper")}}, Typed},
      {"energy_solar_declination", {{"n", n(172.5)}}, Typed},
      {"energy_solar_declination", {{"n", yes}, {"method", t("spencer")}}, Compute},
      {"energy_solar_declination", {{"n", beyond}}, Compute},
      {"energy_equation_of_time", {{"n", i(-3)}}, Typed},
      {"energy_equation_of_time", {{"n", i(81)}, {"method", t("pvcdrom")}}, Typed},
      {"energy_extraterrestrial_irradiance", {{"n", i(1)}, {"method", t("asce")}, {"solar_constant", n(1361)}}, Typed},
      {"energy_extraterrestrial_irradiance", {{"n", i(100)}}, Typed},
      {"energy_extraterrestrial_irradiance", {{"n", i(100)}, {"solar_constant", i(1361)}}, Compute},
      {"energy_solar_position", {{"latitude", n(52)}, {"longitude", n(13)}, {"n", i(355)}, {"clock", n(12.5)}, {"utc_offset", n(1)}}, Typed},
      {"energy_sunrise_sunset", {{"latitude", n(78)}, {"longitude", n(15)}, {"n", n(172)}, {"utc_offset", n(1)}}, Typed},
      {"energy_poa_perez", poa(i(200)), Typed},
      {"energy_poa_reindl", poa(n(200.25)), Typed},
      {"energy_poa_haydavies", poa(yes), Compute},
      {"energy_disc_dni", {{"ghi", n(600)}, {"zenith", n(50)}, {"n", i(32)}}, Typed},
      {"energy_wind_shear_power_law", {{"v1", n(6)}, {"h1", n(10)}, {"h2", n(80)}}, Typed},
      {"energy_wind_shear_power_law", {{"v1", n(6)}, {"h1", n(10)}, {"h2", n(80)}, {"alpha", n(0.2)}}, Typed},
      {"energy_wind_shear_power_law", {{"v1", n(6)}, {"h1", n(10)}, {"h2", n(80)}, {"alpha", i(0)}}, Compute},
      {"energy_desoto_parameters", desoto(std::nullopt), Typed},
      {"energy_desoto_parameters", desoto(-0.0003), Typed},
      {"energy_wind_power", {{"rho", n(1.225)}, {"D", n(80)}, {"v", n(9)}}, Typed},
      {"energy_wind_power", {{"rho", n(1.225)}, {"D", n(80)}, {"v", n(9)}, {"cp", n(0.45)}}, Typed},
      {"energy_wind_power", {{"rho", n(1.225)}, {"D", n(80)}, {"v", n(9)}, {"cp", n(0.7)}}, Typed},
      {"energy_wind_power", {{"rho", n(1.225)}, {"D", n(80)}, {"v", n(9)}, {"cp", i(0)}}, Compute},
      {"energy_critical_clearing", {{"Pm", n(0.8)}, {"Pmax_pre", n(2)}, {"Pmax_fault", n(0.5)}, {"Pmax_post", n(1.5)}}, Typed},
      {"energy_critical_clearing",
       {{"Pm", n(0.8)}, {"Pmax_pre", n(2)}, {"Pmax_fault", n(0.5)}, {"Pmax_post", n(1.5)}, {"H", n(5)}, {"f", n(50)}},
       Typed},
      {"energy_critical_clearing", {{"Pm", n(0.8)}, {"Pmax_pre", n(2)}, {"Pmax_fault", n(0.5)}, {"Pmax_post", n(1.5)}, {"H", n(5)}}, Compute},
      {"energy_synchronous_speed", {{"f", n(50)}, {"poles", i(4)}}, Typed},
      {"energy_synchronous_speed", {{"f", n(50)}, {"poles", i(4)}, {"s", n(0.03)}}, Typed},
      {"energy_synchronous_speed", {{"f", n(60)}, {"poles", i(6)}, {"n_r", n(120)}}, Typed},
      {"energy_synchronous_speed", {{"f", n(50)}, {"poles", i(4)}, {"s", n(0.03)}, {"n_r", n(150)}}, Typed},
      {"energy_synchronous_speed", {{"f", n(50)}, {"poles", n(4)}}, Compute},
      {"energy_fuel_cell_stack", {{"I", n(100)}, {"N", i(40)}, {"V_cell", n(0.7)}}, Typed},
      {"energy_fuel_cell_stack", {{"I", n(100)}, {"N", n(40)}, {"V_cell", n(0.7)}}, Compute},
      {"energy_electrolyser", {{"I", n(100)}, {"N", yes}, {"V_cell", n(1.9)}}, Compute},
      {"energy_stack_electrical_power", {{"I", n(100)}, {"N", i(0)}, {"V_cell", n(0.7)}}, Typed},
      {"energy_peukert", {{"currents", v({1, 10, 20})}, {"times", v({100, 8, 3.5})}, {"I", n(5)}}, Typed},
      {"energy_peukert", {{"currents", v({1, NAN})}, {"times", v({100, 8})}, {"I", n(5)}}, Compute},
      {"energy_coulomb_counting", {{"SOC0", n(0.9)}, {"Q", n(50)}, {"currents", v({})}, {"dt", n(60)}}, Typed},
      {"energy_coulomb_counting", {{"SOC0", i(1)}, {"Q", n(50)}, {"currents", v({5, -2.5})}, {"dt", n(60)}}, Compute},
  };
  // The cases are counted by index because one id appears several times; the number in the message
  // tells which of them failed.
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const CapabilityRow* row = proc_find_capability(c.id);
    // Both pointers are asserted, since the lines below use the row. A failure here ends the test
    // and the cases after it are not run.
    ASSERT_NE(row, nullptr) << c.id;
    ASSERT_NE(row->typed, nullptr) << c.id;
    // The message includes the answer of the compute function, so a failure shows at once what was
    // expected. row_answer also leaves the lane switched on, which the next check needs: with the
    // lane off the compute function would run instead.
    const std::string where = "case " + std::to_string(k) + " " + c.id + ": " + row_answer(*row, c.inputs, false, 0).first;
    // The typed form is asked directly whether it takes the call. The comparison below could not
    // show this, because a form that always declined would leave every case to the compute
    // function and agree with it.
    EXPECT_EQ(proc_run_typed(*row, c.inputs).has_value(), c.road == Typed) << where;
    expect_typed_row_as_compute(*row, c.inputs, where);
  }
}

}  // namespace
