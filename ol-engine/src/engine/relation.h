// The relation path of solve: a capability that the pack describes as one equation among named
// quantities, any of which is computed from the others with the closed forms the pack stores for
// it. The stated quantities are read into SI values, defaults fill in, the asked quantity is
// chosen, the formula path computes it, and the result is graded by its residual and error bound.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/solve.h"
#include "expr/eval.h"

// The symbol of the relation that a name given by the caller means: the exact name, "kind/role",
// the kind, a label phrase of the pack, or the description, in that order.
const RelationSymbol* resolve_symbol(const std::vector<RelationSymbol>& symbols, const Pack& pack,
                                     std::string_view name);

// The relation's symbol of that exact name, or null.
const RelationSymbol* find_relation_symbol(const std::vector<RelationSymbol>& symbols, std::string_view name);
// What the pack calls the symbol: its description, or its kind in words.
std::string symbol_words(const RelationSymbol& s);

// Runs a capability that the pack describes as a relation.
SolveOutcome run_relation_call(const Pack& pack, const RelationSpec& relation, std::string_view key,
                               const std::vector<NamedInput>& inputs, const std::optional<std::string>& target);

// Why the formula path found no single trustworthy value.
enum class FormulaFailureKind {
  InputViolatesSign,     // symbol, value: a bound value breaks its symbol's sign rule
  ResultViolatesSign,    // target, values: the computed values break the target's sign rule
  NoRealValue,           // target: no branch gave an admissible real value
  SeveralValues,         // target, values (two or more): more than one branch gave one
  OutOfRange,            // target, magnitude (log10 of the modulus): beyond the range of doubles
  Unreliable,            // target: no digit of the value survives in double precision
  ImpossibleOutOfRange,  // target, sign, magnitude: too large, and of the forbidden sign
};

struct FormulaFailure {
  FormulaFailureKind kind = FormulaFailureKind::NoRealValue;
  std::string symbol;          // the input symbol of InputViolatesSign, the target otherwise
  double value = 0;            // InputViolatesSign
  std::vector<double> values;  // ResultViolatesSign, SeveralValues
  double sign = 0;             // ImpossibleOutOfRange: -1 or +1
  double magnitude = 0;        // OutOfRange, ImpossibleOutOfRange
};

// One value and a bound (non-negative, possibly +inf) on its absolute error.
struct FormulaSolution {
  double value = 0;
  double bound = 0;
};

using FormulaResult = std::variant<FormulaSolution, FormulaFailure>;

// The target computed from the bound values with the relation's forms: every branch evaluated,
// the most accurate rewrite chosen, refined by at most six Newton steps on the residual, sign
// rules and the residual test applied. Never fails otherwise than by a FormulaFailure.
FormulaResult solve_formula(const RelationSpec& relation, std::string_view target, const FormulaBindings& bindings);

// The relative residual r of the relation at the bindings and its relative error bound f; none
// when a residual term cannot be evaluated or is not finite.
std::optional<std::pair<double, double>> residual_check(const RelationSpec& relation, const FormulaBindings& bindings);
// The values satisfy the relation: r <= 4 f or r <= 1e-9 (false for a NaN r).
inline bool residual_passes(const std::pair<double, double>& rf) {
  return rf.first <= 4 * rf.second || rf.first <= 1e-9;
}

// Symbol name to the text of its quantity as stated ("3.5 kg") or as a default supplied it.
using StatedTexts = std::map<std::string, std::string, std::less<>>;

// The sentence that explains a failure in the pack's words; empty when the failure's symbol is
// not one of the relation's, or when a list of values it needs is empty.
std::string explain_numeric_failure(const std::vector<RelationSymbol>& symbols, const Pack& pack,
                                    const FormulaFailure& failure, const StatedTexts& stated);
// The shorter sentence used when the explanation is empty.
std::string failure_fallback_text(const std::vector<RelationSymbol>& symbols, const FormulaFailure& failure);
// The refusal of a value with too few certain digits (relative error rel above 1e-5).
std::string cancellation_text(const Pack& pack, std::string_view relation_name, const RelationSymbol& target,
                              double value, double rel);
// format_sig(value, 4), then a blank and the unit when the unit is not empty.
std::string value_with_unit(double value, std::string_view unit);
