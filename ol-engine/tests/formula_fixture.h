// Reading formula trees and bindings from the formula fixtures under fixtures/.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "expr/eval.h"
#include "fixture.h"

namespace formula_fixture {

// A tree from its JSON text; a fixture tree that does not read is a failure of the test.
inline FormulaExpr tree(const std::string& json) {
  auto parsed = json_parse(json);
  EXPECT_TRUE(parsed.ok()) << json;
  if (!parsed.ok()) return FormulaExpr{};
  auto r = expr_from_json(*parsed.value);
  EXPECT_TRUE(r.ok()) << json << ": " << r.error;
  return r.ok() ? *r.value : FormulaExpr{};
}

// "x=<float.hex>,y=<float.hex>", or "-" for none.
inline FormulaBindings bindings(const std::string& text) {
  FormulaBindings b;
  if (text == "-") return b;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    auto eq = item.find('=');
    b.insert_or_assign(item.substr(0, eq), fixture::f64(item.substr(eq + 1)));
  }
  return b;
}

}  // namespace formula_fixture
