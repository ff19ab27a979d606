// Computable formula trees (numbers, symbols, sums, products, powers, elementary functions) and
// their reader from the pack's JSON form.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

// A value or an error text.
template <class T>
struct OrError {
  std::optional<T> value;
  std::string error;  // meaningful when value is absent
  bool ok() const { return value.has_value(); }
  static OrError fail(std::string e) {
    OrError r;
    r.error = std::move(e);
    return r;
  }
};

enum class FormulaKind : std::uint8_t { Number, Ratio, Complex, Symbol, Sum, Product, Power, Func };

// The numbering is fixed: other code stores and compares these numbers.
enum class FormulaFuncKind : std::uint8_t {
  Sin = 0,
  Cos = 1,
  Tan = 2,
  Asin = 3,
  Acos = 4,
  Atan = 5,
  Exp = 6,
  Expm1 = 7,
  Log = 8,
  Log1p = 9,
  Abs = 10,
  Sinh = 11,
  Cosh = 12,
  Tanh = 13,
  LambertW = 14,       // principal branch
  LambertWLower = 15,  // branch -1
};

// The "f" text of a function kind ("LambertW" for both branches).
std::string_view formula_func_name(FormulaFuncKind k);

// One node; children are owned. Read-only once built, so it may be shared between threads.
struct FormulaExpr {
  FormulaKind kind = FormulaKind::Number;
  FormulaFuncKind func = FormulaFuncKind::Sin;
  double x = 0;  // Number: the value. Ratio: p. Complex: re.
  double y = 0;  // Ratio: q. Complex: im.
  std::string name;                // Symbol
  std::vector<FormulaExpr> items;  // Sum terms, Product factors, Power {base, exponent}, Func arguments

  double p() const { return x; }
  double q() const { return y; }
  const FormulaExpr& base() const { return items[0]; }
  const FormulaExpr& exponent() const { return items[1]; }
  // A function's first argument, or null when it has none.
  const FormulaExpr* arg() const { return items.empty() ? nullptr : &items[0]; }

  static FormulaExpr number(double v);
  static FormulaExpr ratio(double p, double q);
  static FormulaExpr complex(double re, double im);
  static FormulaExpr symbol(std::string name);
  static FormulaExpr sum(std::vector<FormulaExpr> terms);
  static FormulaExpr product(std::vector<FormulaExpr> factors);
  static FormulaExpr power(FormulaExpr base, FormulaExpr exponent);
  static FormulaExpr function(FormulaFuncKind k, std::vector<FormulaExpr> args);
};

// Reads one node; the first failing check decides the error text.
OrError<FormulaExpr> expr_from_json(const Json& v);
// The value must be an array ("bad list"); its elements are read in order.
OrError<std::vector<FormulaExpr>> formula_list_from_json(const Json& v);
// Reads every element; stops at the first that fails, whose error is the result.
OrError<std::vector<FormulaExpr>> formula_list_from_items(const std::vector<Json>& items);
