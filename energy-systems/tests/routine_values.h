// The values of the routine fixtures (fixtures/gen_numerics.py's enc: "i:<int>", "f:<repr>",
// "c:<re>,<im>", and "none"), compared kind and bits; and the test functions of the root-finder
// fixtures (gen_numerics.py's ROOT_FUNCTIONS) as function values that count their calls.
#pragma once
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json.h"
#include "num.h"
#include "proc_fixture.h"
#include "py/runtime.h"

namespace routine_values {

inline Value decode(const std::string& s) {
  if (s == "none") return value_none();
  const std::string body = s.substr(2);
  if (s[0] == 'i') return value_int(std::stoll(body));
  if (s[0] == 'f') return value_float(*parse_float_text(body));
  const std::size_t comma = body.find(',');
  return value_complex(*parse_float_text(body.substr(0, comma)), *parse_float_text(body.substr(comma + 1)));
}

inline Value decode_list(const Json& items) {
  std::vector<Value> out;
  for (const Json& it : items.items()) out.push_back(it.is_array() ? decode_list(it) : decode(it.text()));
  return value_new_list(std::move(out));
}

// Kind and bits: None, an int, a float or a complex value equal to the expected one in every bit.
inline void expect_same(const Value& got, const Value& want, const std::string& where) {
  ASSERT_EQ(got.kind(), want.kind()) << where << ": " << value_repr(got);
  if (want.is(ValueKind::None)) return;
  if (want.is(ValueKind::SmallInt)) {
    EXPECT_EQ(got.as_int(), want.as_int()) << where;
  } else if (want.is(ValueKind::Float)) {
    EXPECT_EQ(proc_fixture::bits(got.as_float()), proc_fixture::bits(want.as_float())) << where << ": " << value_repr(got);
  } else {
    EXPECT_EQ(proc_fixture::bits(got.complex_re()), proc_fixture::bits(want.complex_re())) << where << ": " << value_repr(got);
    EXPECT_EQ(proc_fixture::bits(got.complex_im()), proc_fixture::bits(want.complex_im())) << where << ": " << value_repr(got);
  }
}

// A case naming a "refused" text expects that refusal of r (true); any other expects r to be Ok
// (false, with a failure when it is not).
inline bool expect_refused_case(const PyResult& r, const Json& c, const std::string& where) {
  if (const Json* refused = c.find("refused")) {
    EXPECT_FALSE(r.ok()) << where;
    if (r.ok()) return true;
    EXPECT_EQ(r.error().kind, PyErrKind::Value) << where;
    EXPECT_EQ(r.error().message, refused->text()) << where;
    return true;
  }
  EXPECT_TRUE(r.ok()) << where << ": " << error_kind_debug(r.error());
  return false;
}

// The calls made of the functions below since the count was last set.
inline int root_calls = 0;

inline Value root_function(const std::string& name) {
  return value_new_function([name](std::span<const Value> args) -> PyResult {
    ++root_calls;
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

}  // namespace routine_values
