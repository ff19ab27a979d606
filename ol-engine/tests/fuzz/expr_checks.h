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

#include "fuzz.h"
#include "num.h"
#include "sym/eval.h"
#include "sym/expr.h"
#include "symparse/mathtext.h"

// Values of x, y, z and t at which an expression and its read-back text are compared.
inline constexpr double kExprCheckPoints[2][4] = {{0.5, 1.25, -0.75, 2.0}, {-1.5, 0.3, 2.2, -0.4}};

inline SymbolLookup expr_check_point(int k) {
  return [k](std::string_view n) -> std::optional<double> {
    return kExprCheckPoints[k][n == "x" ? 0 : n == "y" ? 1 : n == "z" ? 2 : 3];
  };
}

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
  std::optional<double> value[2];
  for (int k = 0; k < 2; ++k) value[k] = expr_eval_f64(e, expr_check_point(k));
  // The printed text reads back as an expression of the same value. It need not be the same
  // expression: the printer writes a product's factors in their canonical order, and reading
  // 3*(y + 1/2)*x**3 back multiplies out the first two. The printer writes the constant E where
  // math text writes e. Abs, which sqrt(x*x) gives, has no name in math text: such a text is
  // not read back. Printed texts beyond the reader's limits (300 characters, 160 tree units,
  // exponents of 64) are refused, and only those refusals are allowed.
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
  if (expr_eq(back, e)) return;
  for (int k = 0; k < 2; ++k) {
    const std::optional<double> a = value[k], b = expr_eval_f64(back, expr_check_point(k));
    if (!a || !b || !std::isfinite(*a) || !std::isfinite(*b)) continue;
    const double scale = std::max({1.0, std::fabs(*a), std::fabs(*b)});
    if (std::fabs(*a - *b) > 1e-6 * scale)
      fuzz_fail("the printed expression reads back with another value",
                std::string(text) + "\nprinted: " + printed + "\nread back: " + expr_to_text(back) + "\nvalues " +
                    format_sig(*a, 17) + " and " + format_sig(*b, 17));
  }
}
