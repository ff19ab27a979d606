// Inputs that once crashed the program or held it for minutes, each as the call that reached the
// fault, with the outcome it gives now and a generous bound on the processor time of the call (a
// guard against hangs, not a benchmark). The last rows are failures kept on purpose: they end as
// an internal error.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../ol-engine/tests/cpu_clock.h"
#include "engine/solve.h"
#include "lib/model.h"
#include "py/repr.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"
#include "sym/function.h"
#include "symparse/mathtext.h"

namespace {

// A chain network of `buses` buses from bus 1, as the form's two matrix rows.
std::vector<NamedInput> chain(int buses, const char* r, const char* x) {
  std::string lines, loads;
  for (int k = 1; k < buses; ++k) {
    lines += std::to_string(k) + " " + std::to_string(k + 1) + " " + r + " " + x + " 0; ";
    loads += std::to_string(k + 1) + " 0.3 0.1; ";
  }
  return {{"lines", lines}, {"loads", loads}};
}

std::string joined(int count, const std::string& item) {
  std::string s;
  for (int i = 0; i < count; ++i) s += (i ? " " : "") + item;
  return s;
}

// The outcome of a solve: its code and message.
std::string solved(const std::string& key, const std::vector<NamedInput>& inputs) {
  const SolveOutcome o = solve(model_data().pack, key, inputs);
  return o.outcome + ": " + o.message;
}

// The answer of an mpmath call at 53 bits: the repr of its value or its error.
std::string mpmath_at_53(const std::string& name, std::vector<Value> args) {
  const PyResult r = mpmath_call(name, args, {});
  return r.ok() ? value_repr(r.value()) : error_kind_debug(r.error());
}

Value function_of_x(const char* text) {
  const auto e = sympify_text(text);
  const std::string names[] = {"x"};
  return sym_make_function(std::get<Expr>(e), names).value();
}

const std::string kDefect =
    "INTERNAL_ERROR: Internal error: this is a defect in the engine, not a property of your question. Please report it "
    "with the question.";

// The pack's bound on the rows of the AC load flow's line matrix.
std::string load_flow_rows_bound() {
  const ProcedureSpec* p = find_procedure(model_data().pack.procedures, "energy_newton_load_flow");
  for (const InputSpec& in : p->inputs)
    if (in.symbol == "lines") return std::to_string(in.max_length.value());
  return {};
}

TEST(Reproducers, EveryCallGivesItsOutcomeAtOnce) {
  const std::string most = std::to_string(MPMATH_MAX_SERIES_ORDER);
  const std::string rows_bound = "INVALID_INPUT: lines: allows at most " + load_flow_rows_bound() + " entries, got ";
  // The long texts are made before the calls, so that only the calls are timed.
  const std::string huge(10'000'000, 'x');
  const std::string currents = joined(2'000'000, "1.5");
  const std::string quoted_huge = "'" + std::string(200, 'x') + "'\u2026 (10000000 characters)";
  struct Row {
    const char* what;
    std::function<std::string()> call;
    std::string outcome;
  };
  const Row rows[] = {
      // The AC load flow typed or pasted in the window: refused by the pack's bound on the rows.
      {"a chain of 1,000 buses (82 s, 415 MB, then diverged)",
       [] { return solved("energy_newton_load_flow", chain(1000, "0.01", "0.1")); },
       rows_bound + "999."},
      {"a chain of 2,000 buses (200 s, 1.6 GB)",
       [] { return solved("energy_newton_load_flow", chain(2000, "0.01", "0.1")); },
       rows_bound + "1999."},
      {"500 buses of small impedances (291 s, then no convergence)",
       [] { return solved("energy_newton_load_flow", chain(500, "0.00001", "0.0001")); },
       rows_bound + "499."},
      // A 10 MB text in a row: counted before it is read, and quoted cut.
      {"two million currents in a list of at most 50",
       [&] { return solved("energy_coulomb_counting", {{"currents", currents}, {"dt", std::string("1 s")}}); },
       "INVALID_INPUT: currents: allows at most 50 entries, got 2000000."},
      {"a 10 MB word in a number row",
       [&] { return solved("energy_droop_sharing", {{"R", std::string("0.05 0.05")}, {"ratings", std::string("100 200")}, {"dP", huge}, {"f0", std::string("50 Hz")}}); },
       "INVALID_INPUT: dP=" + quoted_huge + " is not a number."},
      {"a 10 MB word in a list row",
       [&] { return solved("energy_droop_sharing", {{"R", huge}, {"ratings", std::string("100 200")}, {"dP", std::string("10")}, {"f0", std::string("50 Hz")}}); },
       "INVALID_INPUT: R: " + quoted_huge + " is not a number."},
      // mpmath.diff and linspace called by a caller of the engine.
      {"diff at an empty point (read the first of no coordinates)",
       [] { return mpmath_at_53("diff", {function_of_x("x**3"), value_new_list({})}); },
       "Type(\"diff() needs a point\")"},
      {"diff at an empty tuple with an empty list of orders",
       [] { return mpmath_at_53("diff", {function_of_x("x**3"), value_new_tuple({}), value_new_list({})}); },
       "Type(\"diff() needs a point\")"},
      {"diff of order 2^64 (an allocation of 2^64 bytes)",
       [] { return mpmath_at_53("diff", {function_of_x("sin(x)"), value_float(1.0), value_float(1e30)}); },
       "Unsupported(\"mpmath.diff of order above " + most + "\")"},
      {"diff of order 100,000 (22 s)",
       [] { return mpmath_at_53("diff", {function_of_x("sin(x)"), value_float(1.0), value_int(100000)}); },
       "Unsupported(\"mpmath.diff of order above " + most + "\")"},
      {"a mixed derivative of total order 10,000 in two variables",
       [] {
         const auto e = sympify_text("x*y");
         const std::string names[] = {"x", "y"};
         const Value f = sym_make_function(std::get<Expr>(e), names).value();
         return mpmath_at_53("diff", {f, value_new_list({value_float(1), value_float(2)}),
                                      value_new_list({value_int(5000), value_int(5000)})});
       },
       "Unsupported(\"mpmath.diff of a mixed derivative of this order\")"},
      {"linspace of 16,777,216 points (450 MB)",
       [] { return mpmath_at_53("linspace", {value_float(0), value_float(1), value_float(16777216)}); },
       "Other(\"MemoryError\")"},
      // Kept as they are: the engine's internal-error outcome.
      {"a medium line with R = 0 and X B = 2",
       [] { return solved("energy_medium_line", {{"Vr", std::string("132000 V")}, {"P", std::string("5e+07 W")}, {"pf", std::string("1")}, {"R", std::string("0 ohm")}, {"X", std::string("40 ohm")}, {"B", std::string("0.05 S")}}); },
       kDefect},
      {"the physical IAM with K L = 800",
       [] { return solved("energy_iam_physical", {{"aoi", std::string("60")}, {"K", std::string("4")}, {"L", std::string("200 m")}}); },
       kDefect},
  };
  for (const Row& row : rows) {
    const double t0 = cpu_clock::this_thread();
    const std::string got = row.call();
    const double took = cpu_clock::this_thread() - t0;
    EXPECT_EQ(got, row.outcome) << row.what;
    EXPECT_LT(took, 5.0) << row.what;
  }
}

}  // namespace
