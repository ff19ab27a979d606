// The dispatcher: its table against the pack, the defaults of optional inputs, the id lookup and
// what reaches a compute function (recorded by compute functions of the tests' own rows).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/model.h"
#include "procedures/dispatch.h"
#include "py/runtime.h"

namespace {

using Args = std::vector<std::string>;

// What each call of the recording compute function received (repr of each argument).
std::vector<Args> g_calls;

PyResult recording_compute(std::span<Value> args) {
  Args received;
  for (const Value& v : args) received.push_back(value_repr(v));
  g_calls.push_back(std::move(received));
  return value_new_dict({});
}

CapabilityRow recording_copy(const CapabilityRow& row) {
  CapabilityRow r = row;
  r.compute = recording_compute;
  r.typed = nullptr;  // the row's typed form computes what the replaced function did
  r.arity = row.losses_dict ? 1 : row.inputs.size();
  return r;
}

// The arguments a capability's compute function would receive for these inputs.
std::vector<std::string> arguments_of(const char* id, const ProcInputs& inputs) {
  const CapabilityRow* row = proc_find_capability(id);
  EXPECT_NE(row, nullptr) << id;
  if (row == nullptr) return {};
  g_calls.clear();
  RunResult r = proc_run_row(recording_copy(*row), inputs);
  EXPECT_TRUE(std::holds_alternative<RunSolved>(r)) << id;
  // The dispatcher's call, then the self-check's re-run.
  EXPECT_EQ(g_calls.size(), 2u) << id;
  return g_calls.empty() ? Args{} : g_calls.front();
}

TEST(Dispatcher, TableAgreesWithThePack) {
  std::span<const CapabilityRow> rows = proc_capabilities();
  ASSERT_EQ(rows.size(), 79u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; }));
  const Pack& pack = model_data().pack;
  std::set<std::string> in_pack;
  for (const ProcedureSpec& spec : pack.procedures) {
    in_pack.insert(spec.key);
    const CapabilityRow* row = proc_find_capability(spec.key);
    ASSERT_NE(row, nullptr) << spec.key;
    ASSERT_EQ(row->inputs.size(), spec.inputs.size()) << spec.key;
    for (std::size_t k = 0; k < spec.inputs.size(); ++k) {
      EXPECT_EQ(row->inputs[k].symbol, spec.inputs[k].symbol) << spec.key;
      EXPECT_EQ(row->inputs[k].required(), spec.inputs[k].required) << spec.key << " " << spec.inputs[k].symbol;
    }
  }
  // Exactly the capabilities the pack holds are built; every other row answers "not handled".
  for (const CapabilityRow& row : rows) {
    EXPECT_EQ(row.compute != nullptr, in_pack.count(row.id) == 1) << row.id;
    // The losses take one dict of the given inputs.
    if (row.compute != nullptr) { EXPECT_EQ(row.arity, row.losses_dict ? 1u : row.inputs.size()) << row.id; }
    EXPECT_GE(row.id.size(), 14u);
    EXPECT_LE(row.id.size(), 38u);
  }
}

TEST(Dispatcher, DefaultsOfOptionalInputs) {
  const ProcInputs none;
  struct Case {
    const char* id;
    ProcInputs inputs;
    Args expected;
  };
  const std::vector<Case> cases = {
      {"energy_wind_power",
       {{"rho", proc_arg_number(1.225)}, {"D", proc_arg_number(80.0)}, {"v", proc_arg_number(8.0)}},
       {"1.225", "80.0", "8.0", "None"}},
      {"energy_wind_shear_power_law",
       {{"v1", proc_arg_number(5.0)}, {"h1", proc_arg_number(10.0)}, {"h2", proc_arg_number(80.0)}},
       {"5.0", "10.0", "80.0", "0.14285714285714285"}},
      {"energy_line_parameters",
       {{"D_ab", proc_arg_number(1.0)}, {"D_bc", proc_arg_number(2.0)}, {"D_ca", proc_arg_number(3.0)},
        {"r", proc_arg_number(0.01)}, {"f", proc_arg_number(50.0)}},
       {"1.0", "2.0", "3.0", "0.01", "50.0", "None", "1", "None", "None"}},
      {"energy_extraterrestrial_irradiance", {{"n", proc_arg_integer(172)}}, {"172", "'spencer'", "1366.1"}},
      {"energy_solar_declination", {{"n", proc_arg_integer(1)}}, {"1", "'cooper'"}},
      {"energy_air_mass", {{"zenith", proc_arg_number(30.0)}}, {"30.0", "'kastenyoung1989'", "101325.0"}},
      {"energy_desoto_parameters",
       {{"G", proc_arg_number(1.0)}, {"T_cell", proc_arg_number(2.0)}, {"alpha_sc", proc_arg_number(3.0)},
        {"a_ref", proc_arg_number(4.0)}, {"IL_ref", proc_arg_number(5.0)}, {"I0_ref", proc_arg_number(6.0)},
        {"Rsh_ref", proc_arg_number(7.0)}, {"Rs", proc_arg_number(8.0)}},
       {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0", "1.121", "-0.0002677"}},
      {"energy_iam_physical", {{"aoi", proc_arg_number(0.0)}}, {"0.0", "1.526", "4.0", "0.002"}},
      {"energy_weibull_aep",
       {{"speeds", proc_arg_vector({3.0, 4.0})}, {"powers", proc_arg_vector({0.0, 10.0})},
        {"k", proc_arg_number(2.0)}, {"c", proc_arg_number(7.0)}},
       {"[3.0, 4.0]", "[0.0, 10.0]", "2.0", "7.0", "8760.0"}},
      // A given optional input passes unchanged, also when it equals its default; a symbol the
      // capability does not list is ignored.
      {"energy_three_phase_power",
       {{"VL", proc_arg_number(400.0)}, {"IL", proc_arg_number(50.0)}, {"pf", proc_arg_number(0.8)},
        {"connection", proc_arg_text("star")}, {"pf_type", proc_arg_text("lagging")}, {"extra", proc_arg_bool(true)}},
       {"400.0", "50.0", "0.8", "'star'", "'lagging'"}},
      {"energy_line_parameters",
       {{"D_ab", proc_arg_number(1.0)}, {"D_bc", proc_arg_number(2.0)}, {"D_ca", proc_arg_number(3.0)},
        {"r", proc_arg_number(0.01)}, {"f", proc_arg_number(50.0)}, {"n_bundle", proc_arg_integer(1)},
        {"spacing", proc_arg_number(0.4)}},
       {"1.0", "2.0", "3.0", "0.01", "50.0", "None", "1", "0.4", "None"}},
      {"energy_dc_power_flow",
       {{"lines", proc_arg_edges({{"1", "2", 0.1}, {"2", "3", std::nullopt}})}, {"P", proc_arg_vector({})}},
       {"[('1', '2', 0.1), ('2', '3')]", "[]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(arguments_of(c.id, c.inputs), c.expected) << c.id;
  EXPECT_EQ(arguments_of("energy_clear_sky_haurwitz", {{"zenith", proc_arg_matrix({{1.0}, {}})}}), Args{"[[1.0], []]"});
}

TEST(Dispatcher, LossesAreGatheredIntoOneDict) {
  EXPECT_EQ(arguments_of("energy_pvwatts_losses", {}), Args{"{}"});
  EXPECT_EQ(arguments_of("energy_pvwatts_losses",
                         {{"age", proc_arg_number(0.5)}, {"lid", proc_arg_number(1.5)}, {"extra", proc_arg_integer(3)}}),
            Args{"{'lid': 1.5, 'age': 0.5}"});
  // The self-check's re-run receives the dict of every given input, the unlisted one included.
  const CapabilityRow* row = proc_find_capability("energy_pvwatts_losses");
  ASSERT_NE(row, nullptr);
  CapabilityRow r = recording_copy(*row);
  g_calls.clear();
  proc_run_row(r, {{"extra", proc_arg_integer(3)}});
  EXPECT_EQ(g_calls, (std::vector<Args>{{"{}"}, {"{'extra': 3}"}}));
}

TEST(Dispatcher, WhatIsNotHandled) {
  const ProcInputs speed{{"f", proc_arg_number(50.0)}, {"poles", proc_arg_integer(4)}};
  for (const char* id : {"energy_synchronous_speed ", "Energy_synchronous_speed", "energy_synchronous_spee",
                         "energy_nothing", "", "energy_peukert"}) {
    EXPECT_TRUE(std::holds_alternative<RunNotHandled>(proc_run(id, speed))) << "'" << id << "'";
  }
  EXPECT_TRUE(std::holds_alternative<RunSolved>(proc_run("energy_synchronous_speed", speed)));
  // A missing required input: the compute function is not called.
  const CapabilityRow* peukert = proc_find_capability("energy_peukert");
  ASSERT_NE(peukert, nullptr);
  g_calls.clear();
  RunResult r = proc_run_row(recording_copy(*peukert),
                             {{"currents", proc_arg_vector({1.0, 2.0})}, {"I", proc_arg_number(1.0)}});
  EXPECT_TRUE(std::holds_alternative<RunNotHandled>(r));
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
