/*
 * Checks coerce_input, which turns a raw input value into a typed procedure argument or a refusal,
 * one input type after another. A test builds an InputSpec, sets bounds or choices on it where
 * needed, and hands it with a table of cases to run_cases. That function coerces the raw value of
 * a case and compares the outcome with the Expect beside it. The short builders decide which
 * alternative of InputValue a case starts from, and this matters: "1 2" is a vector when it comes
 * as text and is refused when it comes as a JSON string. Cases share no state, so their order
 * within a table is free.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "coerce/coerce.h"

namespace {

// The index names the alternative outright, so no implicit conversion can turn an integer into a
// double on the way. The order is JSON at 0, text at 1, 64-bit integer at 2 and double at 3.
InputValue T(std::string s) { return InputValue(std::in_place_index<1>, std::move(s)); }
InputValue I(std::int64_t i) { return InputValue(std::in_place_index<2>, i); }
InputValue F(double x) { return InputValue(std::in_place_index<3>, x); }
// A JSON value as the request reader hands it over (strings and numbers become Text, Int, Float).
InputValue J(const char* text) {
  // EXPECT_TRUE notes a text that does not parse and carries on, because ASSERT_TRUE returns
  // without a value and cannot be used in a function that has one. The default Json below keeps an
  // empty result from being dereferenced.
  auto r = json_parse(text);
  EXPECT_TRUE(r.ok()) << text;
  return json_to_input(r.ok() ? *r.value : Json());
}
// A JSON value kept whole, even a number or a string.
InputValue Jraw(const char* text) { return InputValue(std::in_place_index<0>, *json_parse(text).value); }

using Matrix = std::vector<std::vector<double>>;
// Without a weight the optional stays empty, which is not the same as a weight of 0.
Edge E(std::string a, std::string b, std::optional<double> w = std::nullopt) { return Edge{std::move(a), std::move(b), w}; }

// The expected result: an argument, a refusal with this message, or (neither) a refusal without one.
struct Expect {
  // Looked at first by run_cases; when it is set, message is not read.
  std::optional<ProcArg> arg;
  // Compared as a whole, so it has to include the symbol and the colon that open the text.
  std::optional<std::string> message;
};
Expect ok(ProcArg a) { return Expect{std::move(a), std::nullopt}; }
Expect no(std::string m) { return Expect{std::nullopt, std::move(m)}; }
// Both fields are empty: the value does not have a shape that the type could read, such as the
// integer 5 for a vector, and coerce_input refuses it without saying why.
const Expect kShape{};

struct Case {
  InputValue raw;
  Expect expect;
};

// Serves the failure output and takes no part in the comparison. The usual six decimals of
// to_string show 5e-324 and 0.0 alike as 0.000000, so two sides that look the same here may still
// differ in same_arg.
std::string arg_text(const ProcArg& a) {
  // The kinds go in step with the indices of the variant, from Number at 0 to Edges at 6. std::get
  // throws when the index is not the active one, so a change in the order of the alternatives must
  // be carried over to this switch and to the one in same_arg.
  switch (proc_arg_kind(a)) {
    case ProcArgKind::Number: return "Number " + std::to_string(std::get<0>(a));
    case ProcArgKind::Integer: return "Integer " + std::to_string(std::get<1>(a));
    case ProcArgKind::Text: return "Text '" + std::get<2>(a) + "'";
    case ProcArgKind::Bool: return std::get<3>(a) ? "Bool true" : "Bool false";
    case ProcArgKind::Vector: {
      std::string s = "Vector";
      for (double x : std::get<4>(a)) s += " " + std::to_string(x);
      return s;
    }
    case ProcArgKind::Matrix: {
      std::string s = "Matrix";
      const ProcMatrix& m = std::get<5>(a);
      for (std::size_t i = 0; i < m.rows(); ++i) {
        s += " [";
        for (double x : m.row(i)) s += " " + std::to_string(x);
        s += " ]";
      }
      return s;
    }
    case ProcArgKind::Edges: {
      std::string s = "Edges";
      for (const Edge& e : std::get<6>(a))
        s += " (" + e.from + "," + e.to + (e.weight ? "," + std::to_string(*e.weight) : std::string()) + ")";
      return s;
    }
  }
  // The listed kinds have all returned by now; this gives the function a value on the path that
  // the language still sees.
  return {};
}

// Element by element by their bits, so that -0.0 is not 0.0.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  // The loop indexes b by the size of a, so unequal lengths must leave before it.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
  return true;
}

bool same_arg(const ProcArg& a, const ProcArg& b) {
  // Keeps an Integer 3 from passing for a Number 3.0, and makes the std::get calls on b below
  // valid, since b then holds the same alternative as a.
  if (a.index() != b.index()) return false;
  switch (proc_arg_kind(a)) {
    // A plain ==, unlike the bit comparison for vectors and matrices, so the sign of a zero goes
    // unnoticed here.
    case ProcArgKind::Number: return std::get<0>(a) == std::get<0>(b);
    case ProcArgKind::Integer: return std::get<1>(a) == std::get<1>(b);
    case ProcArgKind::Text: return std::get<2>(a) == std::get<2>(b);
    case ProcArgKind::Bool: return std::get<3>(a) == std::get<3>(b);
    case ProcArgKind::Vector: return same_bits(std::get<4>(a), std::get<4>(b));
    case ProcArgKind::Matrix:
      // The cells lie in one flat run and the row ends are kept apart, so both must agree: {{1,
      // 2}, {3, 4}} and {{1, 2, 3, 4}} have the same values and differ only in where their rows
      // end.
      return same_bits(std::get<5>(a).values, std::get<5>(b).values) && std::get<5>(a).row_ends == std::get<5>(b).row_ends;
    case ProcArgKind::Edges: break;
  }
  // Edges are the one kind that leaves the switch by break. Their weights are compared as
  // optionals: none equals none and differs from every number, so an edge that lost its weight is
  // not mistaken for one of weight 0.
  const auto& x = std::get<6>(a);
  const auto& y = std::get<6>(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].from != y[i].from || x[i].to != y[i].to || x[i].weight != y[i].weight) return false;
  return true;
}

// A failed ASSERT returns from this function alone: the rest of the table is skipped, but the
// calling test goes on with its next table. A failed EXPECT lets the loop continue.
void run_cases(const InputSpec& spec, const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Adds the position and the raw value to every failure within this round. The count starts at
    // 0 in each table, so a new case in the middle shifts the numbers after it.
    SCOPED_TRACE("case " + std::to_string(i) + ": " + input_value_text(c.raw));
    CoerceResult r = coerce_input(spec, c.raw);
    if (c.expect.arg) {
      // Has to stop on a refusal, because the next line dereferences r.arg. The text after << is
      // built only on failure.
      ASSERT_TRUE(r.ok()) << (r.message ? *r.message : "(no message)");
      EXPECT_TRUE(same_arg(*r.arg, *c.expect.arg)) << arg_text(*r.arg) << " vs " << arg_text(*c.expect.arg);
    } else {
      ASSERT_FALSE(r.ok()) << arg_text(*r.arg);
      if (c.expect.message) {
        // value_or makes a refusal that lacks its message show up as an ordinary mismatch, where
        // dereferencing the empty optional would be undefined.
        EXPECT_EQ(r.message.value_or("(no message)"), *c.expect.message);
      } else {
        // The message is streamed only if the check fails, which is exactly when there is one to
        // dereference.
        EXPECT_FALSE(r.message) << *r.message;
      }
    }
  }
}

// Bounds and choices keep their defaults, which the unbounded tables rely on; a test that needs
// them sets them on the returned copy. The symbol is what the messages begin with.
InputSpec spec(const char* symbol, const char* type) {
  InputSpec s;
  s.symbol = symbol;
  s.type = type;
  return s;
}

// U+2212, the minus sign, in UTF-8. It is read like a hyphen in front of a number, while messages
// quote it as it was typed. Where a digit or a letter from A to F follows such an escape, the
// literal must be split in two, or the escape would swallow it.
const std::string kMinus = "\xe2\x88\x92";

TEST(Coerce, Vector) {
  // Text is split at commas, semicolons and white space, the no-break space included, and empty
  // pieces are dropped: "1,,2 ,3" gives three numbers. One outer pair of brackets goes first,
  // which is why "[[1]]" complains about '[1]'. A JSON element is not split, so the comma in
  // "1,000.5" separates thousands there, and an object gives its keys. 9007199254740993 is 2^53 +
  // 1, halfway between two doubles, and goes to the even one, 9007199254740992.
  run_cases(spec("x", "vector"),
            {
                {T("[1, 2, 3]"), ok(proc_arg_vector({1, 2, 3}))},
                {T("1 2 3"), ok(proc_arg_vector({1, 2, 3}))},
                {T("1;2;3"), ok(proc_arg_vector({1, 2, 3}))},
                {T("  1,,2 ,3 "), ok(proc_arg_vector({1, 2, 3}))},
                {T("\t1\xc2\xa0" "2\n"), ok(proc_arg_vector({1, 2}))},
                {T(""), ok(proc_arg_vector({}))},
                {T("[]"), ok(proc_arg_vector({}))},
                {T(kMinus + "2 1_0 .5"), ok(proc_arg_vector({-2, 10, 0.5}))},
                {T("1, two"), no("x: 'two' is not a number")},
                {T("3 kg"), no("x: 'kg' is not a number")},
                {T("1, inf"), no("x: 'inf' is not a finite number")},
                {T("[[1]]"), no("x: '[1]' is not a number")},
                {J("[1, \"2.5\", \"\xe2\x88\x92" "3\"]"), ok(proc_arg_vector({1, 2.5, -3}))},
                {J("[\"1,000.5\"]"), ok(proc_arg_vector({1000.5}))},
                {J("[true]"), no("x: expected a number, got True")},
                {J("[null]"), no("x: None is not a number")},
                {J("[[1, 2]]"), no("x: [1, 2] is not a number")},
                {J("[1e999]"), no("x: nan is not a finite number")},
                // A JSON integer is read as its int (so -0 is 0.0), any other number text as the
                // nearest double; a text piece always as float() reads it (so "-0" is -0.0).
                {J("[-0, -0.0, 5e-324, 0.1, 9007199254740993, 1.7976931348623157e308]"),
                 ok(proc_arg_vector({0.0, -0.0, 5e-324, 0.1, 9007199254740992.0, 1.7976931348623157e308}))},
                {T("-0 -0.0 4.9e-324 1_000.5 +2e-3"), ok(proc_arg_vector({-0.0, -0.0, 5e-324, 1000.5, 0.002}))},
                {T("1 1e309"), no("x: '1e309' is not a finite number")},
                {T("1e5 -.5 +3. 2E-1"), ok(proc_arg_vector({100000.0, -0.5, 3.0, 0.2}))},
                {T("1 +-1"), no("x: '+-1' is not a number")},
                {T("e5"), no("x: 'e5' is not a number")},
                {T("1.2.3"), no("x: '1.2.3' is not a number")},
                {T("1 " + kMinus + "inf"), no("x: '" + kMinus + "inf' is not a finite number")},
                {J("{\"4\": 0, \"5\": 0}"), ok(proc_arg_vector({4, 5}))},
                {I(5), kShape},
                {F(1.5), kShape},
                {J("null"), kShape},
                {Jraw("\"1 2\""), kShape},
            });
  InputSpec bounded = spec("x", "vector");
  bounded.min_length = 2;
  bounded.max_length = 3;
  // "1 x 3 4" breaks two rules and is refused for its four entries, while "1 x 3" is within the
  // bounds and so gets as far as its 'x'. The upper bound itself is allowed.
  run_cases(bounded, {
                         {T(""), no("x: needs at least 2 entries, got 0")},
                         {T("1"), no("x: needs at least 2 entries, got 1")},
                         {T("1 2 3"), ok(proc_arg_vector({1, 2, 3}))},
                         {J("[1, 2, 3, 4]"), no("x: allows at most 3 entries, got 4")},
                         // The count is checked before any element is read.
                         {T("1 x 3 4"), no("x: allows at most 3 entries, got 4")},
                         {J("[1, true, 3, 4]"), no("x: allows at most 3 entries, got 4")},
                         {T("1 x 3"), no("x: 'x' is not a number")},
                     });
}

TEST(Coerce, Matrix) {
  // The one result that the different notations for two rows of two have to reach.
  const ProcArg m22 = proc_arg_matrix(Matrix{{1, 2}, {3, 4}});
  const char* rect = "x: expected a rectangular matrix (rows of equal length)";
  // Rows end at semicolons or at inner brackets. Text drops empty rows, so "1 2;; 3 4;" has two,
  // but JSON keeps them, so [[1], []] is not rectangular. A JSON string standing for a row is read
  // character by character: "12" gives the cells 1 and 2. Cells are read before the lengths are
  // compared, hence "1 a; 3" is refused for its 'a' and not for its shape. A JSON row that is a
  // number or null is refused without a message.
  run_cases(spec("x", "matrix"), {
                                     {T("1 2; 3 4"), ok(m22)},
                                     {T("[[1, 2], [3, 4]]"), ok(m22)},
                                     {T("[[1 2] [3 4]]"), ok(m22)},
                                     {T("[[1,2],\n [3,4]]"), ok(m22)},
                                     {T("[1, 2]; [3, 4]"), ok(m22)},
                                     {T("1 2;; 3 4;"), ok(m22)},
                                     {T("[[5]]"), ok(proc_arg_matrix(Matrix{{5}}))},
                                     {T("1 2; 3"), no(rect)},
                                     {T(""), no(rect)},
                                     {T(" ; "), no(rect)},
                                     {T("1 a; 3"), no("x: 'a' is not a number")},
                                     {J("[\"12\", \"34\"]"), ok(m22)},
                                     {J("[[1, 2], [3, \"4\"]]"), ok(m22)},
                                     {J("[[-0, -0.0], [5e-324, 9007199254740993]]"),
                                      ok(proc_arg_matrix(Matrix{{0.0, -0.0}, {5e-324, 9007199254740992.0}}))},
                                     {T("-0 1; 2 1e-320"), ok(proc_arg_matrix(Matrix{{-0.0, 1}, {2, 1e-320}}))},
                                     {J("[[1, 2], [3, 1e999]]"), no("x: nan is not a finite number")},
                                     {J("[[1, 2], {\"3\": 0, \"4\": 0}]"), ok(m22)},
                                     {J("[]"), no(rect)},
                                     {J("[[]]"), no(rect)},
                                     {J("[[1], []]"), no(rect)},
                                     {J("[[1, true]]"), no("x: expected a number, got True")},
                                     {J("[1, 2]"), kShape},
                                     {J("[[1], null]"), kShape},
                                     {I(3), kShape},
                                 });
  // A bound on the rows, checked before any row is split or read; empty rows do not count.
  InputSpec lines = spec("lines", "matrix");
  lines.max_length = 2;
  // The pair of JSON cases with null shows the order: with three rows the count is refused first,
  // with two the count passes and the null then leads to the refusal without a message.
  run_cases(lines, {
                       {T("1 2; 3 4;;"), ok(m22)},
                       {T("1 2; 3 4; 5 6"), no("lines: allows at most 2 entries, got 3")},
                       {T("1 2; x y; 5"), no("lines: allows at most 2 entries, got 3")},
                       {T("[[1, 2], [3, 4], [5]]"), no("lines: allows at most 2 entries, got 3")},
                       {J("[[1, 2], [3, 4], [5, true]]"), no("lines: allows at most 2 entries, got 3")},
                       {J("[[1, 2], null, 3]"), no("lines: allows at most 2 entries, got 3")},
                       {J("[[1, 2], null]"), kShape},
                   });
  InputSpec at_least = spec("loads", "matrix");
  at_least.min_length = 2;
  // "1 2" has two cells but is a single row, and the bound counts rows, so the message says 1.
  run_cases(at_least, {{T("1 2"), no("loads: needs at least 2 entries, got 1")}});
}

TEST(Coerce, Integer) {
  // The shown text carries its own quotes if the value came as text: '2.5' was typed, 2.5 was a
  // double.
  auto inexact = [](const std::string& shown) { return no("n: expected a whole number written exactly, got " + shown); };
  // The smallest 64-bit integer is written as a difference because 9223372036854775808 does not
  // fit the type before the minus is applied. A double must be whole and is taken up to 2^53 =
  // 9007199254740992; the next double, 9007199254740994.0, is refused, since from there on
  // neighbouring integers share a double. A value that arrives as an integer is not held to that
  // limit. Commas and underscores between digits are skipped, even a doubled underscore, but a
  // leading underscore is refused.
  run_cases(spec("n", "integer"),
            {
                {I(-9223372036854775807 - 1), ok(proc_arg_integer(-9223372036854775807 - 1))},
                {T("12,345"), ok(proc_arg_integer(12345))},
                {T(" 1_000 "), ok(proc_arg_integer(1000))},
                {T(kMinus + "5"), ok(proc_arg_integer(-5))},
                {T("+7"), ok(proc_arg_integer(7))},
                {T("3.0"), ok(proc_arg_integer(3))},
                {T("1e3"), ok(proc_arg_integer(1000))},
                {F(3.0), ok(proc_arg_integer(3))},
                {F(-0.0), ok(proc_arg_integer(0))},
                {F(9007199254740992.0), ok(proc_arg_integer(9007199254740992))},
                {Jraw("7"), ok(proc_arg_integer(7))},
                {Jraw("7.0"), ok(proc_arg_integer(7))},
                {T("2.5"), inexact("'2.5'")},
                {T("99999999999999999999"), inexact("'99999999999999999999'")},
                {F(2.5), inexact("2.5")},
                {F(1e20), inexact("1e+20")},
                {F(9007199254740994.0), inexact("9007199254740994.0")},
                {J("true"), no("n: expected a whole number, got True")},
                {T("abc"), no("n: 'abc' is not a number")},
                {T("1__0"), ok(proc_arg_integer(10))},
                {T("_1"), no("n: '_1' is not a number")},
                {J("null"), no("n: None is not a number")},
                {J("[1]"), no("n: [1] is not a number")},
                {F(NAN), no("n: nan is not a finite number")},
                {T("-inf"), no("n: '-inf' is not a finite number")},
            });
  InputSpec day = spec("n", "integer");
  day.min = InputBound{1, "1"};
  day.max = InputBound{366, "366"};
  // Both ends belong to the range: 1 and 366 pass. The message gives the value with six
  // significant digits, so 1234567 appears as 1.23457e+06 while 400 stays as it is. 2.5 lies
  // between the bounds and is still refused, for not being whole.
  run_cases(day, {
                     {I(1), ok(proc_arg_integer(1))},
                     {T("366"), ok(proc_arg_integer(366))},
                     {I(0), no("n: must be at least 1, got 0")},
                     {I(400), no("n: must be at most 366, got 400")},
                     {T("1,234,567"), no("n: must be at most 366, got 1.23457e+06")},
                     {F(2.5), inexact("2.5")},
                 });
}

TEST(Coerce, BooleanChoiceAndText) {
  // Words are trimmed and compared without regard to case. Of the numbers, the integers 0 and 1
  // count; the double 1.0 is refused although it equals 1, and so is the word "On".
  run_cases(spec("b", "boolean"), {
                                      {J("true"), ok(proc_arg_bool(true))},
                                      {J("false"), ok(proc_arg_bool(false))},
                                      {T(" YES "), ok(proc_arg_bool(true))},
                                      {T("False"), ok(proc_arg_bool(false))},
                                      {T("0"), ok(proc_arg_bool(false))},
                                      {I(1), ok(proc_arg_bool(true))},
                                      {I(2), no("b: expected true or false, got 2")},
                                      {F(1.0), no("b: expected true or false, got 1.0")},
                                      {T("On"), no("b: expected true or false, got 'On'")},
                                      {J("null"), no("b: expected true or false, got None")},
                                  });
  InputSpec pf = spec("pf_type", "choice");
  pf.choices = {"lagging", "leading", "Star"};
  // The result is the choice as the spec spells it, not as it was typed: "star" gives "Star". The
  // whole word must match, so "lag" does not stand for "lagging".
  run_cases(pf, {
                    {T(" Lagging "), ok(proc_arg_text("lagging"))},
                    {T("LEADING"), ok(proc_arg_text("leading"))},
                    {T("star"), ok(proc_arg_text("Star"))},
                    {T("lag"), no("pf_type: one of lagging, leading, Star; got 'lag'")},
                    {I(1), no("pf_type: one of lagging, leading, Star; got 1")},
                });
  InputSpec greek = spec("g", "choice");
  greek.choices = {"\xce\xa3\xce\xb1"};  // upper-case sigma, alpha
  // The typed word has its cases the other way round, lower-case sigma and upper-case alpha, so
  // neither letter matches byte for byte. It is found only if lower-casing goes beyond ASCII on
  // both sides.
  run_cases(greek, {{T("\xcf\x83\xce\x91"), ok(proc_arg_text("\xce\xa3\xce\xb1"))}});
  // A choice that is not ASCII before an ASCII one: the first choice that matches in full lower
  // case is taken (the Kelvin sign lower-cases to "k"), also for a word that is ASCII.
  InputSpec kelvin = spec("u", "choice");
  // The order matters here: with the plain "k" in front, both "k" and " K" would give "k" instead
  // of the Kelvin sign.
  kelvin.choices = {"\xe2\x84\xaa", "k", "leading"};
  // The tab and the control character 0x1f are stripped from the ends like spaces.
  run_cases(kelvin, {
                        {T("k"), ok(proc_arg_text("\xe2\x84\xaa"))},
                        {T(" K"), ok(proc_arg_text("\xe2\x84\xaa"))},
                        {T("leading\t"), ok(proc_arg_text("leading"))},
                        {T("\x1f" "LEADING"), ok(proc_arg_text("leading"))},
                        {T("lead"), no("u: one of \xe2\x84\xaa, k, leading; got 'lead'")},
                    });

  InputSpec s = spec("s", "text");
  s.max_length = 3;
  // The length is counted in characters: the three umlauts take six bytes and still fit a bound of
  // 3. The bound is applied to typed text; a JSON string of six characters is passed on whole.
  // Numbers are refused and not turned into text.
  run_cases(s, {
                   {T("abc"), ok(proc_arg_text("abc"))},
                   {T("\xc3\xa4\xc3\xb6\xc3\xbc"), ok(proc_arg_text("\xc3\xa4\xc3\xb6\xc3\xbc"))},
                   {T("abcd"), no("s: allows at most 3 entries, got 4")},
                   {Jraw("\"abcdef\""), ok(proc_arg_text("abcdef"))},
                   {I(3), no("s: expected text, got 3")},
                   {F(0.5), no("s: expected text, got 0.5")},
                   {J("null"), no("s: expected text, got None")},
               });
  // Outer spaces are kept, unlike for booleans and choices, where they are stripped.
  run_cases(spec("s", "text"), {{T("  a b "), ok(proc_arg_text("  a b "))}});
}

TEST(Coerce, Edges) {
  // Commas and semicolons separate edges; a hyphen, an en dash or a space separates the two nodes,
  // and a number may follow as weight. In "A-B 1e" the last piece is not a number, so the space
  // splits the nodes and they are "A-B" and "1e". In "A-B 1e999, C-D x y" the second edge is
  // reported, because all edges are split before any weight is read. Weights must be given for all
  // edges or for none. In JSON, numbers become names and the string "AB" is an edge from A to B.
  run_cases(spec("x", "edges"),
            {
                {T("1-2 0.1, 2-3 0.2"), ok(proc_arg_edges({E("1", "2", 0.1), E("2", "3", 0.2)}))},
                {T("1 2; 2 3"), ok(proc_arg_edges({E("1", "2"), E("2", "3")}))},
                {T("A \xe2\x80\x93 B"), ok(proc_arg_edges({E("A", "B")}))},
                {T("A -B ; B\xe2\x80\x93" "C"), ok(proc_arg_edges({E("A", "B"), E("B", "C")}))},
                {T("A-B 4; B C " + kMinus + "2"), ok(proc_arg_edges({E("A", "B", 4), E("B", "C", -2)}))},
                {T("A-B +1.5e2;"), ok(proc_arg_edges({E("A", "B", 150)}))},
                {T("A-B 1e"), ok(proc_arg_edges({E("A-B", "1e")}))},
                {T(" ; ,"), ok(proc_arg_edges({}))},
                {T("1-2 0.1, 2-3"), no("x: give a weight for every edge or for none")},
                {T("A-B-C"), no("x: cannot read the edge 'A-B-C'; write 'A-B 4' or 'A B 4'")},
                {T("A-B -3"), ok(proc_arg_edges({E("A", "B", -3)}))},
                {T("A-B 1e999"), no("x: '1e999' is not a finite number")},
                {T("A-B \xd9\xa3"), no("x: '\xd9\xa3' is not a number")},
                {T("A-B 1e999, C-D x y"), no("x: cannot read the edge 'C-D x y'; write 'A-B 4' or 'A B 4'")},
                {T("A B C"), no("x: cannot read the edge 'A B C'; write 'A-B 4' or 'A B 4'")},
                {T("  lonely  "), no("x: cannot read the edge 'lonely'; write 'A-B 4' or 'A B 4'")},
                {T("A-B 1.2.3"), no("x: '1.2.3' is not a number")},
                {J("[[\"A\", \"B\", 4]]"), ok(proc_arg_edges({E("A", "B", 4)}))},
                {J("[[1, 2]]"), ok(proc_arg_edges({E("1", "2")}))},
                {J("[\"AB\"]"), ok(proc_arg_edges({E("A", "B")}))},
                {J("[[1]]"), no("x: each edge is (u, v) or (u, v, weight); got [1]")},
                {J("[[\"a\", \"b\", 1, 2]]"), no("x: each edge is (u, v) or (u, v, weight); got ['a', 'b', 1, 2]")},
                {J("[[\" \", \"B\"]]"), no("x: an edge needs two node names; got [' ', 'B']")},
                {J("[[\"A\", \"B\", true]]"), no("x: expected a number, got True")},
                {J("[[\"A\", \"B\", 1], [\"B\", \"C\"]]"), no("x: give a weight for every edge or for none")},
                {J("[5]"), kShape},
                {I(5), kShape},
            });
  InputSpec bounded = spec("lines", "edges");
  bounded.min_length = 1;
  bounded.max_length = 2;
  // The bounds count edges. "A-B-C" could not be read on its own, but among three edges the count
  // is refused first. The wording does not change with the number, hence "1 entries".
  run_cases(bounded, {
                         {T(""), no("lines: needs at least 1 entries, got 0")},
                         {T("1-2, 2-3, 3-1"), no("lines: allows at most 2 entries, got 3")},
                         // The count comes before any edge is read.
                         {T("1-2, A-B-C, 3-1"), no("lines: allows at most 2 entries, got 3")},
                         {J("[[1, 2], [1], [2, 3]]"), no("lines: allows at most 2 entries, got 3")},
                     });
}

// A refusal quotes at most the first 200 characters of a value and then says how long it was, so
// that a huge value typed or pasted into a row never becomes a huge message.
TEST(Coerce, LongValuesAreCutInMessages) {
  const std::string a300(300, 'a');
  std::string accents;
  // With two bytes to a character these 500 bytes tell characters from bytes: a cut after 200
  // bytes would keep 100 characters, and a length in bytes would read 500.
  for (int i = 0; i < 250; ++i) accents += "\xc3\xa9";  // 250 characters of two bytes
  // The closing quote comes before the ellipsis, so the note on the length stands outside the
  // quoted text.
  const std::string cut_a = "'" + std::string(200, 'a') + "'\u2026 (300 characters)";
  std::string cut_accents = "'";
  for (int i = 0; i < 200; ++i) cut_accents += "\xc3\xa9";
  cut_accents += "'\u2026 (250 characters)";
  std::string long_row = "[";
  // 100 numbers of four digits, 99 separators of two characters and two brackets make 400 + 198 +
  // 2 = 600 characters, which the ASSERT_EQ below confirms.
  for (int i = 0; i < 100; ++i) long_row += (i ? ", " : "") + std::to_string(1000 + i);
  long_row += "]";
  // Only the piece that failed is quoted, so "1 " is not counted and the length is 300. The 200
  // letters b are exactly at the limit and are quoted whole, without a note.
  run_cases(spec("x", "vector"), {{T("1 " + a300), no("x: " + cut_a + " is not a number")},
                                  {T(accents), no("x: " + cut_accents + " is not a number")},
                                  {T(std::string(200, 'b')), no("x: '" + std::string(200, 'b') + "' is not a number")}});
  run_cases(spec("n", "integer"), {{T(a300), no("n: " + cut_a + " is not a number")}});
  run_cases(spec("b", "boolean"), {{T(a300), no("b: expected true or false, got " + cut_a)}});
  InputSpec pf = spec("pf_type", "choice");
  pf.choices = {"lagging"};
  run_cases(pf, {{T(a300), no("pf_type: one of lagging; got " + cut_a)}});
  // A JSON value or a row is cut in its text form: the row of 100 numbers, written as Python would,
  // is 600 characters long.
  ASSERT_EQ(long_row.size(), 600u);
  // The cut takes no account of the numbers: the bracket and 33 numbers with their separators fill
  // 1 + 33 * 6 = 199 characters, so the text ends after the first digit of 1033. A list has no
  // quotes around it.
  const std::string cut_row = long_row.substr(0, 200) + "\u2026 (600 characters)";
  // The extra brackets make the row a single edge of 100 parts, which is neither a pair nor a
  // triple.
  run_cases(spec("x", "edges"),
            {{T(a300), no("x: cannot read the edge " + cut_a + "; write 'A-B 4' or 'A B 4'")},
             {J(("[" + long_row + "]").c_str()), no("x: each edge is (u, v) or (u, v, weight); got " + cut_row)}});
  run_cases(spec("s", "text"), {{J(long_row.c_str()), no("s: expected text, got " + cut_row)}});
}

TEST(Coerce, UnknownTypesAndValueTexts) {
  // Type names must match exactly, case included. "number" is not among the input types, although
  // ProcArgKind has a Number.
  run_cases(spec("x", "number"), {{I(1), no("x: unknown input type 'number'")}});
  run_cases(spec("x", "Vector"), {{I(1), no("x: unknown input type 'Vector'")}});
  run_cases(spec("x", ""), {{I(1), no("x: unknown input type ''")}});

  // Values are written as Python's repr would write them: None and True, 2.50 as 2.5, and double
  // quotes around a text that holds an apostrophe. JSON's -0 is an integer and loses its sign, and
  // 1e999 becomes nan, just as in the vector messages.
  const std::pair<InputValue, const char*> texts[] = {
      {T("it's"), "\"it's\""},
      {I(-3), "-3"},
      {F(1e20), "1e+20"},
      {F(NAN), "nan"},
      {J("{\"a\": [1, 2.50, null, true], \"b\": {}}"), "{'a': [1, 2.5, None, True], 'b': {}}"},
      {Jraw("1e999"), "nan"},
      {Jraw("-0"), "0"},
      {Jraw("\"q\""), "'q'"},
  };
  for (const auto& [v, text] : texts) EXPECT_EQ(input_value_text(v), text);
}

}  // namespace
