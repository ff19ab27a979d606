/*
 * Table-driven tests of how JSON expression nodes are read into formula trees. Each text goes
 * through json_parse and then expr_from_json, and the outcome is flattened into one string, either
 * the tree as show() writes it or "!" and the error text. Success and refusal are thus checked by
 * the same comparison. Nodes with several faults also pin down the order of the reader's checks,
 * since one message comes back. A second test covers the functions that read a whole list of
 * nodes.
 */
#include <gtest/gtest.h>

#include <string>

#include "expr/formula.h"

namespace {

std::string num(double v) {
  char buf[64];
  // Seventeen significant digits tell any two finite doubles apart, so 0.1 comes out as
  // 0.10000000000000001. %g also keeps the sign of a negative zero and drops trailing zeros, so
  // 2.0 gives 2.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// A compact text of a tree: 2, q(1,3), c(1,2), $x, +(..), *(..), ^(b,e), sin(..), LambertW-1(..).
std::string show(const FormulaExpr& e) {
  // Recurses through show() for each child, so a sum of 1 and a product of a and 2 gives
  // +(1,*($a,2)). A node without children still gets its brackets, as in +().
  auto list = [&](std::string head) {
    head += '(';
    for (std::size_t i = 0; i < e.items.size(); ++i) head += (i ? "," : "") + show(e.items[i]);
    return head + ')';
  };
  switch (e.kind) {
    case FormulaKind::Number: return num(e.x);
    case FormulaKind::Ratio: return "q(" + num(e.p()) + "," + num(e.q()) + ")";
    case FormulaKind::Complex: return "c(" + num(e.x) + "," + num(e.y) + ")";
    case FormulaKind::Symbol: return "$" + e.name;
    case FormulaKind::Sum: return list("+");
    case FormulaKind::Product: return list("*");
    case FormulaKind::Power: return list("^");
    // Both LambertW kinds print the same name, so the lower branch gets the suffix -1. The branch
    // argument stays among the items, which is why the text reads LambertW-1($x,-1).
    case FormulaKind::Func:
      return list(std::string(formula_func_name(e.func)) + (e.func == FormulaFuncKind::LambertWLower ? "-1" : ""));
  }
  // Reached only when the kind matches no case above. No row expects "?", so such a tree fails its
  // comparison.
  return "?";
}

struct Case {
  const char* json;
  const char* expect;  // the tree as show() writes it, or "!" followed by the error text
};

// Several rows fix which member decides when a node has more than one. A present "n" wins even
// when null, while a "k" that is no string or a "q" that is no list is passed over for the next
// key. In a ratio, an unusable numerator becomes 0 and an unusable denominator 1, so [2, 1e999, 7]
// reads as q(2,1).
const Case kCases[] = {
    {R"({"n": 2})", "2"},
    {R"({"n": -0.0})", "-0"},
    {R"({"n": 0.1})", "0.10000000000000001"},
    {R"({"n": "2"})", "!bad number"},
    {R"({"n": 1e999})", "!bad number"},
    {R"({"n": null, "s": "x"})", "!bad number"},
    {R"({"k": "pi"})", "3.1415926535897931"},
    {R"({"k": "e"})", "2.7182818284590451"},
    {R"({"k": "tau"})", "!unknown constant tau"},
    {R"({"k": 3, "n": 1})", "1"},
    {R"({"k": 3, "s": "x"})", "$x"},
    {R"({"q": [1, 3]})", "q(1,3)"},
    {R"({"q": ["a", "b"]})", "q(0,1)"},
    {R"({"q": [2, 1e999, 7]})", "q(2,1)"},
    {R"({"q": []})", "q(0,1)"},
    {R"({"q": 5, "c": [1, 2]})", "c(1,2)"},
    {R"({"c": [1]})", "c(1,0)"},
    {R"({"c": [null, -2, 9]})", "c(0,-2)"},
    {R"({"c": 5})", "!bad complex"},
    {R"({"s": ""})", "$"},
    {R"({"s": 1})", "!bad symbol"},
    {R"({"+": []})", "+()"},
    {R"({"*": []})", "*()"},
    {R"({"+": 5})", "!bad list"},
    {R"({"*": {}})", "!bad list"},
    {R"({"+": [{"n": 1}, {"*": [{"s": "a"}, {"n": 2}]}]})", "+(1,*($a,2))"},
    {R"({"+": [{"n": 1}, {"zz": 1}, {"n": "x"}]})", "!unknown expression node"},  // first failing child
    {R"({"^": [{"n": 2}]})", "!bad power"},
    {R"({"^": []})", "!bad power"},
    {R"({"^": 2})", "!bad list"},
    {R"({"^": [{"n": 9}, {"n": 2}, {"n": 3}]})", "^(2,3)"},
    {R"({"^": [{"s": "x"}, {"q": [1, 3]}]})", "^($x,q(1,3))"},
    {R"({"^": [{"bad": 0}]})", "!unknown expression node"},  // children are read before the count
    {R"({"f": "sin"})", "!unknown expression node"},
    {R"({"a": []})", "!unknown expression node"},
    {R"({"f": "sqrt", "a": [{"n": 1}]})", "!unsupported function sqrt"},
    {R"({"f": "SIN", "a": [{"n": 1}]})", "!unsupported function SIN"},
    {R"({"f": 7, "a": [{"n": 1}]})", "!unsupported function "},
    {R"({"f": "sin", "a": 1})", "!bad list"},
    {R"({"f": "cos", "a": []})", "cos()"},
    {R"({"f": "Abs", "a": [{"s": "x"}, {"s": "y"}]})", "Abs($x,$y)"},
    {R"({"f": "LambertW", "a": [{"s": "x"}]})", "LambertW($x)"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 0}]})", "LambertW($x,0)"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -0.0}]})", "LambertW($x,-0)"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -1}]})", "LambertW-1($x,-1)"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -1.0e0}]})", "LambertW-1($x,-1)"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 1}]})", "!unsupported LambertW branch 1"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -2}]})", "!unsupported LambertW branch -2"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 0.5}]})", "!unsupported LambertW branch 0.5"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 1e21}]})", "!unsupported LambertW branch 1000000000000000000000"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": -1e-7}]})", "!unsupported LambertW branch -0.0000001"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"s": "b"}]})", "!bad LambertW branch"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": "0"}]})", "!bad LambertW branch"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, 0]})", "!bad LambertW branch"},
    {R"({"f": "LambertW", "a": [{"s": "x"}, {"n": 0}, {"n": 0}]})", "!bad LambertW arguments"},
    {R"({"f": "LambertW", "a": []})", "!bad LambertW arguments"},
    {R"({"f": "LambertW", "a": {"s": "x"}})", "!bad LambertW arguments"},
    {R"({"f": "LambertW", "a": [{"zz": 0}, {"n": 3}]})", "!unsupported LambertW branch 3"},  // branch checked first
    {R"({"f": "LambertW", "a": [{"zz": 0}]})", "!unknown expression node"},
    {R"([1, 2])", "!an expression node must be an object"},
    {R"("x")", "!an expression node must be an object"},
    {R"({})", "!unknown expression node"},
    {R"({"x": 1, "y": 2})", "!unknown expression node"},
    {R"({"s": "first", "s": 2})", "$first"},  // the first member of a key counts
};

TEST(FormulaReader, NodesChecksAndMessages) {
  for (const auto& c : kCases) {
    auto parsed = json_parse(c.json);
    // Ends the whole test on a text that is not JSON, because the value is dereferenced next.
    // 1e999 has to pass here, so its "bad number" comes from expr_from_json.
    ASSERT_TRUE(parsed.ok()) << c.json;
    auto r = expr_from_json(*parsed.value);
    std::string got = r.ok() ? show(*r.value) : "!" + r.error;
    // A mismatch does not stop the loop, so one run reports every differing row, each with its
    // JSON text.
    EXPECT_EQ(got, c.expect) << c.json;
  }
}

TEST(FormulaReader, Lists) {
  auto parsed = json_parse(R"([{"n": 1}, {"s": "x"}, {"k": "no"}, {"c": 1}])");
  ASSERT_TRUE(parsed.ok());
  // The third and fourth nodes are both faulty, and the error expected is the third's, so reading
  // stops at the first failure.
  auto r = formula_list_from_items(parsed.value->items());
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error, "unknown constant no");
  auto two = json_parse(R"([{"n": 1}, {"s": "x"}])");
  auto ok = formula_list_from_json(*two.value);
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok.value->size(), 2u);
  EXPECT_EQ(show((*ok.value)[1]), "$x");
  // This function takes a JSON value that may not be a list, so it has a refusal of its own,
  // unlike the call above, which is handed the items.
  EXPECT_EQ(formula_list_from_json(Json::number("1")).error, "bad list");
}

}  // namespace
