/*
 * Checks both directions of the boundary between plain data and interpreter values: procedure
 * arguments become values, compared by their repr, and values become JSON, compared as text. Most
 * tests are tables of an input and its exact expected text. The rest cover containers that hold
 * themselves and the iterator that picks the strings out of a run of values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json.h"
#include "py/bignum.h"
#include "py/boundary.h"
#include "py/repr.h"

namespace {

Value str(const char* s) { return value_new_str(s); }

TEST(Boundary, ProcedureArgumentsBecomeValues) {
  struct Case {
    ProcArg arg;
    const char* repr;
  };
  const Case cases[] = {
      {proc_arg_number(2.5), "2.5"},
      {proc_arg_integer(-3), "-3"},
      {proc_arg_text("bus 1"), "'bus 1'"},
      {proc_arg_bool(true), "True"},
      {proc_arg_vector({}), "[]"},
      {proc_arg_vector({1.0, -0.5}), "[1.0, -0.5]"},
      {proc_arg_matrix({}), "[]"},
      {proc_arg_matrix({{1, 2}, {3, 4}}), "[[1.0, 2.0], [3.0, 4.0]]"},
      {proc_arg_edges({{"A", "B", 4.0}, {"B", "C", std::nullopt}}), "[('A', 'B', 4.0), ('B', 'C')]"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_repr(value_from_proc_arg(c.arg)), c.repr);
  EXPECT_EQ(proc_arg_kind(proc_arg_edges({})), ProcArgKind::Edges);
}

TEST(Boundary, ValuesToJson) {
  mpz_class d4301;
  // 10^4300 has 4301 digits, one more than CPython's default limit for turning an integer into
  // text, and becomes null; 2^100 is written in full.
  mpz_ui_pow_ui(d4301.get_mpz_t(), 10, 4300);
  struct Case {
    Value v;
    const char* json;
  };
  // What JSON can't hold becomes null: NaN, infinities and functions. Negative zero loses its
  // sign. Dict keys become text, so 1 and "1" meet in one member, which keeps the first place and
  // the last value, 20.
  const Case cases[] = {
      {value_none(), "null"},
      {value_bool(false), "false"},
      {value_int(-42), "-42"},
      {bigint_to_value(mpz_class(1) << 100), "1267650600228229401496703205376"},
      {bigint_to_value(d4301), "null"},
      {value_float(-0.0), "0.0"},
      {value_float(0.1), "0.1"},
      {value_float(1e16), "1e+16"},
      {value_float(NAN), "null"},
      {value_float(-HUGE_VAL), "null"},
      {value_complex(1, -0.0), "{\"re\":1.0,\"im\":0.0}"},
      {value_complex(NAN, 1), "{\"re\":null,\"im\":1.0}"},
      {fraction_box(Rational(1, 3)), "0.3333333333333333"},
      {str("a\"b"), "\"a\\\"b\""},
      {value_new_tuple({value_int(1), value_none()}), "[1,null]"},
      {value_new_set({value_int(2)}), "[2]"},
      {value_new_dict({{value_int(1), value_int(10)}, {str("1"), value_int(20)}, {fraction_box(Rational(1, 2)), value_int(3)}}),
       "{\"1\":20,\"1/2\":3}"},
      {value_new_function([](std::span<const Value>) -> PyResult { return value_none(); }), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_to_text(value_to_json(c.v)), c.json) << value_repr(c.v);
}

TEST(Boundary, ContainersMetAgainInsideThemselvesAreNull) {
  Value l = value_new_list({value_int(1)});
  // The list now contains itself; the conversion has to notice that it is already inside it and
  // write null.
  l.list().items.push_back(l);
  EXPECT_EQ(json_to_text(value_to_json(l)), "[1,null]");
  Value d = value_new_dict({{str("x"), value_int(1)}});
  d.dict().items.emplace_back(str("self"), d);
  d.dict().items.emplace_back(str("list"), value_new_list({d}));
  EXPECT_EQ(json_to_text(value_to_json(d)), "{\"x\":1,\"self\":null,\"list\":[null]}");
  // The same list twice is not a cycle.
  Value inner = value_new_list({value_int(2)});
  EXPECT_EQ(json_to_text(value_to_json(value_new_list({inner, inner}))), "[[2],[2]]");
  // Empties the containers that hold themselves, so neither refers to itself any more when the
  // test ends.
  l.list().items.clear();
  d.dict().items.clear();
}

TEST(Boundary, StrItemsPassesOverOtherKinds) {
  // The none and the integer are skipped without ending the iteration; only the end of the array
  // gives no value.
  Value items[] = {str("a"), value_none(), value_int(1), str("b")};
  StrItems it(items);
  EXPECT_EQ(str_items_next(it), "a");
  EXPECT_EQ(str_items_next(it), "b");
  EXPECT_FALSE(str_items_next(it).has_value());
}

}  // namespace
