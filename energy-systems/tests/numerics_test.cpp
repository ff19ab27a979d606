// The shared linear solver and root finder, bit for bit against the transcription of their steps
// in fixtures/gen_numerics.py (which checks its own results against exact rationals and mpmath).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proc_fixture.h"
#include "procedures/linear.h"
#include "procedures/root.h"
#include "routine_values.h"
#include "py/runtime.h"

namespace {

using routine_values::decode;
using routine_values::decode_list;
using routine_values::expect_same;

// Replays stored cases through the linear solver and the root finder, then adds hand-written ones
// for ranges and failures. A stored solver case holds encoded inputs and one of three endings: a
// refusal message, an error's debug text or the expected solution. Root cases also fix how often
// the function is evaluated; that count lives in a variable shared with the test functions, so it
// must be zeroed before each search that checks it.
TEST(LinearSolver, AgreesWithTheTranscription) {
  Json fx = proc_fixture::load("fixtures/numerics.json");
  int cases = 0;
  for (const Json& c : fx.find("solve")->items()) {
    ++cases;
    const std::string where = c.find("note")->text() + " " + json_to_text(*c.find("A"));
    Value A = decode_list(*c.find("A"));
    Value b = decode_list(*c.find("b"));
    // The texts are taken before the call because copies of a list share its payload: a kept copy
    // would change along with the original and hide an elimination done in place.
    const std::string A_before = value_repr(A), b_before = value_repr(b);
    PyResult r = proc_solve_linear(A, b);
    // Neither argument is changed.
    EXPECT_EQ(value_repr(A), A_before) << where;
    EXPECT_EQ(value_repr(b), b_before) << where;
    if (const Json* refused = c.find("refused")) {
      ASSERT_FALSE(r.ok()) << where;
      EXPECT_EQ(r.error().kind, PyErrKind::Value) << where;
      EXPECT_EQ(r.error().message, refused->text()) << where;
    } else if (c.find("error")) {
      ASSERT_FALSE(r.ok()) << where << ": " << value_repr(r.value());
      EXPECT_EQ(error_kind_debug(r.error()), c.find("error")->text()) << where;
    } else {
      ASSERT_TRUE(r.ok()) << where << ": " << error_kind_debug(r.error());
      const auto& x = c.find("x")->items();
      ASSERT_TRUE(r.value().is(ValueKind::List));
      // The length must be settled first, since the loop below indexes the result by the positions
      // of the expected list.
      ASSERT_EQ(r.value().list().items.size(), x.size()) << where;
      for (std::size_t k = 0; k < x.size(); ++k) expect_same(r.value().list().items[k], decode(x[k].text()), where);
    }
  }
  // Without a lower bound, a fixture with an empty or shortened case list would pass unnoticed.
  EXPECT_GT(cases, 50);
}

// The stop value is left out, so 0 to 7 by 3 gives 0, 3, 6. A step pointing away from the stop
// gives an empty list, and so does a zero step, where Python's range raises an error.
TEST(LinearSolver, RangeValues) {
  auto texts = [](std::int64_t a, std::int64_t b, std::int64_t s) { return value_repr(value_new_list(proc_range_values(a, b, s))); };
  EXPECT_EQ(texts(3, 0, -1), "[3, 2, 1]");
  EXPECT_EQ(texts(0, 3, 1), "[0, 1, 2]");
  EXPECT_EQ(texts(0, 3, 0), "[]");
  EXPECT_EQ(texts(3, 3, 1), "[]");
  EXPECT_EQ(texts(0, 7, 3), "[0, 3, 6]");
  EXPECT_EQ(texts(0, 3, -1), "[]");
}

// A reference, not a copy: zeroing it here resets the very counter declared in routine_values.
int& g_calls = routine_values::root_calls;
using routine_values::root_function;

TEST(RootFinder, AgreesWithTheTranscription) {
  Json fx = proc_fixture::load("fixtures/numerics.json");
  for (const Json& c : fx.find("root")->items()) {
    const std::string where = json_to_text(c);
    g_calls = 0;
    PyResult r = proc_find_root(root_function(c.find("f")->text()), decode(c.find("lo")->text()),
                                decode(c.find("hi")->text()), value_int(*c.find("n")->as_i64()));
    if (routine_values::expect_refused_case(r, c, where) || !r.ok()) continue;
    expect_same(r.value(), decode(c.find("root")->text()), where);
    // Equal counts mean that a search reaching the same root with more or fewer evaluations still
    // fails.
    EXPECT_EQ(g_calls, *c.find("calls")->as_i64()) << where;
  }
}

TEST(RootFinder, Failures) {
  // Not a function: the call's own error, nothing else evaluated.
  PyResult not_callable = proc_find_root(value_float(1.0), value_int(0), value_int(1), value_int(10));
  ASSERT_FALSE(not_callable.ok());
  EXPECT_EQ(error_kind_debug(not_callable.error()), "Type(\"object is not callable\")");
  // An error of f ends the search at once: f(hi) is not called after f(lo) failed.
  g_calls = 0;
  Value failing = value_new_function([](std::span<const Value>) -> PyResult {
    ++g_calls;
    return PyErr{PyErrKind::Value, "the diode equation has no solution"};
  });
  PyResult refused = proc_find_root(failing, value_int(0), value_int(1), value_int(10));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the diode equation has no solution");
  EXPECT_EQ(g_calls, 1);
  // n is converted after the side test; a bool counts as 0 or 1, a float fails.
  g_calls = 0;
  // The root of x-2 lies midway between 0 and 4, so true, counted as n = 1, is enough to return
  // exactly 2.0.
  PyResult one = proc_find_root(root_function("x-2"), value_int(0), value_int(4), value_bool(true));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value().as_float(), 2.0);
  // At 0 and 3 the function gives -2 and 1, opposite signs, so the side test passes and the error
  // comes from the float n.
  PyResult bad_n = proc_find_root(root_function("x-2"), value_int(0), value_int(3), value_float(5.0));
  ASSERT_FALSE(bad_n.ok());
  EXPECT_EQ(error_kind_debug(bad_n.error()), "Type(\"an integer is required\")");
}

}  // namespace
