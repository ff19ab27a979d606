// What every expression made from math text, or by the operations on such expressions, must be:
// free of zoo and nan (where the caller asks), in the symbols x, y, z and t only, and printed as a
// text that reads back as an expression of the same value.
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "expr_values.h"
#include "fuzz.h"
#include "sym/expr.h"
#include "symparse/mathtext.h"

// `text` describes where the expression came from, for the report.
inline void check_expression(const Expr& e, std::string_view text, bool undefined_allowed = false) {
  if (expr_has_undefined(e)) {
    if (!undefined_allowed) fuzz_fail("an expression with zoo or nan", expr_to_text(e));
    return;  // zoo and nan have no math text
  }
  std::vector<std::string> names;
  expr_free_symbols(e, names);
  for (const std::string& n : names)
    if (n != "x" && n != "y" && n != "z" && n != "t") fuzz_fail("a symbol that is not x, y, z or t", n);
  // The printed text reads back as an expression of the same value. It need not be the same
  // expression: the printer writes a product's factors in their canonical order, and reading
  // 3*(y + 1/2)*x**3 back multiplies out the first two. The two are compared at two points,
  // exactly where the point reduces both to numbers, otherwise by multi-precision values that
  // keep the digits of every sine's argument up to 2^4096 (read_back_difference), never by
  // doubles, whose sine of an argument near 10^15 has no digit. The printer writes the constant
  // E where math text writes e. Abs, which sqrt(x*x) gives, has no name in math text: such a
  // text is not read back. Printed texts beyond the reader's limits (300 characters, 160 tree
  // units, exponents of 64) are refused, and only those refusals are allowed.
  std::string printed = expr_to_text(e);
  if (printed.empty()) fuzz_fail("an expression printed as an empty text", text);
  if (printed.find("Abs(") != std::string::npos) return;
  for (char& c : printed)
    if (c == 'E') c = 'e';
  const std::variant<Expr, std::string> again = sympify_text(printed);
  if (again.index() == 1) {
    const std::string& m = std::get<1>(again);
    if (m != "the expression is missing or too long" && m != "the expression is too complex" &&
        m != "exponents are limited to 64 in size")
      fuzz_fail("the printed expression does not read back", std::string(text) + "\nprinted: " + printed + "\n" + m);
    return;
  }
  const Expr& back = std::get<0>(again);
  if (const std::optional<std::string> values = read_back_difference(e, back))
    fuzz_fail("the printed expression reads back with another value",
              std::string(text) + "\nprinted: " + printed + "\nread back: " + expr_to_text(back) + "\nvalues " + *values);
}
