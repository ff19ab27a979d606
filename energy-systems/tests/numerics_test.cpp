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
#include "py/runtime.h"

namespace {

// "i:<int>", "f:<repr>", "c:<re>,<im>".
Value decode(const std::string& s) {
  const std::string body = s.substr(2);
  if (s[0] == 'i') return value_int(std::stoll(body));
  if (s[0] == 'f') return value_float(*parse_float_text(body));
  const std::size_t comma = body.find(',');
  return value_complex(*parse_float_text(body.substr(0, comma)), *parse_float_text(body.substr(comma + 1)));
}

Value decode_list(const Json& items) {
  std::vector<Value> out;
  for (const Json& it : items.items()) out.push_back(it.is_array() ? decode_list(it) : decode(it.text()));
  return value_new_list(std::move(out));
}

// Kind and bits: an int, a float or a complex value equal to the expected one in every bit.
void expect_same(const Value& got, const Value& want, const std::string& where) {
  ASSERT_EQ(got.kind(), want.kind()) << where << ": " << value_repr(got);
  if (want.is(ValueKind::SmallInt)) {
    EXPECT_EQ(got.as_int(), want.as_int()) << where;
  } else if (want.is(ValueKind::Float)) {
    EXPECT_EQ(proc_fixture::bits(got.as_float()), proc_fixture::bits(want.as_float())) << where << ": " << value_repr(got);
  } else {
    EXPECT_EQ(proc_fixture::bits(got.complex_re()), proc_fixture::bits(want.complex_re())) << where << ": " << value_repr(got);
    EXPECT_EQ(proc_fixture::bits(got.complex_im()), proc_fixture::bits(want.complex_im())) << where << ": " << value_repr(got);
  }
}

TEST(LinearSolver, AgreesWithTheTranscription) {
  Json fx = proc_fixture::load("fixtures/numerics.json");
  int cases = 0;
  for (const Json& c : fx.find("solve")->items()) {
    ++cases;
    const std::string where = c.find("note")->text() + " " + json_to_text(*c.find("A"));
    Value A = decode_list(*c.find("A"));
    Value b = decode_list(*c.find("b"));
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
      ASSERT_EQ(r.value().list().items.size(), x.size()) << where;
      for (std::size_t k = 0; k < x.size(); ++k) expect_same(r.value().list().items[k], decode(x[k].text()), where);
    }
  }
  EXPECT_GT(cases, 50);
}

TEST(LinearSolver, RangeValues) {
  auto texts = [](std::int64_t a, std::int64_t b, std::int64_t s) { return value_repr(value_new_list(proc_range_values(a, b, s))); };
  EXPECT_EQ(texts(3, 0, -1), "[3, 2, 1]");
  EXPECT_EQ(texts(0, 3, 1), "[0, 1, 2]");
  EXPECT_EQ(texts(0, 3, 0), "[]");
  EXPECT_EQ(texts(3, 3, 1), "[]");
  EXPECT_EQ(texts(0, 7, 3), "[0, 3, 6]");
  EXPECT_EQ(texts(0, 3, -1), "[]");
}

// The functions of the fixture's root cases, over runtime values, counting their calls.
int g_calls = 0;

Value root_function(const std::string& name) {
  return value_new_function([name](std::span<const Value> args) -> PyResult {
    ++g_calls;
    const Value& x = args[0];
    if (name == "x-2") return value_sub(x, value_int(2));
    if (name == "x*x-2" || name == "x*x+1") {
      PY_TRY(sq, value_mul(x, x));
      return name == "x*x-2" ? value_sub(sq, value_int(2)) : value_add(sq, value_int(1));
    }
    if (name == "x") return x;
    if (name == "x-5") return value_sub(x, value_int(5));
    if (name == "x-1e-300") return value_sub(x, value_float(1e-300));
    if (name == "cos") return math_call("cos", x);
    // nan_inside: NaN on (-0.5, 0.5), x - 0.75 elsewhere.
    PY_TRY(above, value_lt(value_float(-0.5), x));
    PY_TRY(below, value_lt(x, value_float(0.5)));
    if (above && below) return value_float(std::nan(""));
    return value_sub(x, value_float(0.75));
  });
}

TEST(RootFinder, AgreesWithTheTranscription) {
  Json fx = proc_fixture::load("fixtures/numerics.json");
  for (const Json& c : fx.find("root")->items()) {
    const std::string where = json_to_text(c);
    g_calls = 0;
    PyResult r = proc_find_root(root_function(c.find("f")->text()), decode(c.find("lo")->text()),
                                decode(c.find("hi")->text()), value_int(*c.find("n")->as_i64()));
    if (const Json* refused = c.find("refused")) {
      ASSERT_FALSE(r.ok()) << where;
      EXPECT_EQ(r.error().kind, PyErrKind::Value) << where;
      EXPECT_EQ(r.error().message, refused->text()) << where;
      continue;
    }
    ASSERT_TRUE(r.ok()) << where << ": " << error_kind_debug(r.error());
    expect_same(r.value(), decode(c.find("root")->text()), where);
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
  PyResult one = proc_find_root(root_function("x-2"), value_int(0), value_int(4), value_bool(true));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value().as_float(), 2.0);
  PyResult bad_n = proc_find_root(root_function("x-2"), value_int(0), value_int(3), value_float(5.0));
  ASSERT_FALSE(bad_n.ok());
  EXPECT_EQ(error_kind_debug(bad_n.error()), "Type(\"an integer is required\")");
}

}  // namespace
