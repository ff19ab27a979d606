// The routines of the hydrogen capabilities, bit for bit against the transcription of their steps
// in fixtures/gen_hydrogen.py (hydrogen_routines.json): the state check, both parts of the reduced
// Helmholtz energy, the pressure residual, the density, the properties and the root finder; and a
// tank computed on two threads at once.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "proc_fixture.h"
#include "procedures/hydrogen.h"
#include "py/arith.h"
#include "py/runtime.h"
#include "routine_values.h"

namespace {

using routine_values::decode;
using routine_values::expect_same;

Json routines() { return proc_fixture::load("fixtures/hydrogen_routines.json"); }

Value at(const Json& c, const char* name) { return decode(c.find(name)->text()); }

// The items of a tuple result against the expected encoded values.
void expect_items(const PyResult& r, const Json& expected, const std::string& where) {
  ASSERT_TRUE(r.ok()) << where << ": " << error_kind_debug(r.error());
  ASSERT_TRUE(r.value().is(ValueKind::Tuple)) << where;
  const auto& items = r.value().tuple().items;
  ASSERT_EQ(items.size(), expected.items().size()) << where;
  for (std::size_t k = 0; k < items.size(); ++k) expect_same(items[k], decode(expected.items()[k].text()), where);
}

TEST(HydrogenEquationOfState, StateCheckPressureFirst) {
  Json fx = routines();
  for (const Json& c : fx.find("check_state")->items()) {
    const std::string where = json_to_text(c);
    PyResult r = h2_check_state(at(c, "p"), at(c, "T"));
    if (!routine_values::expect_refused_case(r, c, where) && r.ok()) expect_same(r.value(), value_none(), where);
  }
}

TEST(HydrogenEquationOfState, HelmholtzPartsDensityAndProperties) {
  Json fx = routines();
  for (const Json& c : fx.find("alpha")->items()) {
    const std::string where = json_to_text(c);
    expect_items(h2_alpha_ideal(at(c, "delta"), at(c, "tau")), *c.find("ideal"), where);
    expect_items(h2_alpha_residual(at(c, "delta"), at(c, "tau")), *c.find("residual"), where);
  }
  for (const Json& c : fx.find("pressure_fn")->items()) {
    const std::string where = json_to_text(c);
    Value rho = at(c, "rho");
    PyResult r = value_call(h2_pressure_fn(at(c, "T"), at(c, "p")), std::span<const Value>(&rho, 1));
    ASSERT_TRUE(r.ok()) << where;
    expect_same(r.value(), at(c, "value"), where);
  }
  int states = 0;
  for (const Json& c : fx.find("density")->items()) {
    ++states;
    const std::string where = json_to_text(c);
    PyResult r = h2_density(at(c, "p"), at(c, "T"));
    ASSERT_TRUE(r.ok()) << where << ": " << error_kind_debug(r.error());
    expect_same(r.value(), at(c, "rho"), where);
  }
  for (const Json& c : fx.find("properties")->items()) {
    expect_items(h2_properties(at(c, "p"), at(c, "T")), *c.find("sh"), json_to_text(c));
  }
  EXPECT_GE(states, 5);
}

// The residual part of floats is summed in plain doubles, that of other kinds (an int delta) by
// the steps over runtime values: both give the same bits and count the same 223 budgeted
// operations, and a budget one operation short makes the second road fail with the work limit.
TEST(HydrogenEquationOfState, ResidualPartCountsEveryBudgetedOperation) {
  OpBudget& budget = op_budget();
  auto counted = [&](const Value& delta, std::uint64_t& ops) {
    const std::uint64_t before = budget.counter;
    PyResult r = h2_alpha_residual(delta, value_float(0.115));
    ops = budget.counter - before;
    return r;
  };
  std::uint64_t in_doubles = 0, by_steps = 0;
  PyResult fast = counted(value_float(1.0), in_doubles);
  PyResult steps = counted(value_int(1), by_steps);
  ASSERT_TRUE(fast.ok() && steps.ok());
  EXPECT_EQ(in_doubles, 223u);
  EXPECT_EQ(by_steps, 223u);
  for (std::size_t k = 0; k < 3; ++k) expect_same(fast.value().tuple().items[k], steps.value().tuple().items[k], "term sums");

  op_budget_arm(222);
  PyResult short_budget = h2_alpha_residual(value_float(1.0), value_float(0.115));
  const bool hit = budget.limit_hit;
  op_budget_disarm();
  ASSERT_FALSE(short_budget.ok());
  EXPECT_EQ(error_kind_debug(short_budget.error()), "Unsupported(\"work limit\")");
  EXPECT_TRUE(hit);
  op_budget_arm(223);
  PyResult exact_budget = h2_alpha_residual(value_float(1.0), value_float(0.115));
  op_budget_disarm();
  ASSERT_TRUE(exact_budget.ok());
  expect_same(exact_budget.value().tuple().items[1], fast.value().tuple().items[1], "exact budget");
}

TEST(HydrogenRootFinder, AgreesWithTheTranscription) {
  Json fx = routines();
  for (const Json& c : fx.find("root")->items()) {
    const std::string where = json_to_text(c);
    routine_values::root_calls = 0;
    PyResult r = h2_find_root(routine_values::root_function(c.find("f")->text()), at(c, "lo"), at(c, "hi"),
                              value_int(*c.find("n")->as_i64()));
    EXPECT_EQ(routine_values::root_calls, *c.find("calls")->as_i64()) << where;
    if (routine_values::expect_refused_case(r, c, where) || !r.ok()) continue;
    expect_same(r.value(), at(c, "root"), where);
  }
}

TEST(HydrogenRootFinder, FunctionsAndLimitsOfOtherKinds) {
  // Not a function value: the first call's own error.
  PyResult not_callable = h2_find_root(value_float(1.0), value_int(0), value_int(1), value_int(10));
  ASSERT_FALSE(not_callable.ok());
  EXPECT_EQ(error_kind_debug(not_callable.error()), "Type(\"object is not callable\")");
  // The limit is converted after the sign test: a float limit fails there, a bool counts as 1.
  PyResult float_limit = h2_find_root(routine_values::root_function("x-2"), value_int(0), value_int(4), value_float(5.0));
  ASSERT_FALSE(float_limit.ok());
  EXPECT_EQ(error_kind_debug(float_limit.error()), "Type(\"an integer is required\")");
  PyResult one = h2_find_root(routine_values::root_function("x-2"), value_float(0.0), value_float(4.0), value_bool(true));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value().as_float(), 2.0);
}

// The worked example's stored mass, computed on two new threads at once (each builds its own
// constants of the equation of state).
TEST(HydrogenTank, TwoThreadsComputeTheSameTank) {
  auto mass = []() -> std::optional<double> {
    PyResult out = energy_hydrogen_tank_compute(value_float(1.0), value_float(70000000.0), value_float(288.15));
    if (!out.ok()) return std::nullopt;
    PyResult m = value_getitem(out.value(), value_new_str("mass"));
    if (!m.ok() || !m.value().is(ValueKind::Float)) return std::nullopt;
    return m.value().as_float();
  };
  for (const std::optional<double>& got : proc_fixture::read_on_two_threads(mass)) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(proc_fixture::bits(*got), proc_fixture::bits(40.1721610778));
  }
}

}  // namespace
