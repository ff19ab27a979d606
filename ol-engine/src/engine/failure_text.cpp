// The sentences that tell the user why the formula path gave no single trustworthy value, in the
// words the pack gives the quantity, and the refusal of a value with too few certain digits.
#include <cmath>
#include <cstdio>

#include "engine/relation.h"
#include "num.h"

namespace {

// Closes the three sentences that blame the inputs as a set: an impossible sign, no real value, an
// impossible magnitude. It brings its own final full stop, so it has to come last.
constexpr const char* kAdvice = "These inputs cannot all hold at once: check each value and its unit.";

// The SI unit of the symbol's kind, with "1" (a plain number) shown as nothing.
std::string unit_of(const Pack& pack, const RelationSymbol& s) {
  // A kind that the pack does not list is treated like a plain number: the value is then shown
  // without a unit.
  auto k = pack.kinds.find(s.kind);
  if (k == pack.kinds.end() || k->second.unit == "1") return {};
  return k->second.unit;
}

// The space belongs to the unit, so a plain number is followed directly by the comma or full stop
// of its sentence.
std::string unit_suffix(const std::string& unit) { return unit.empty() ? unit : " " + unit; }

// Puts into words the two sign rules that solve_formula enforces; "valid" stands in for any other
// rule, which no value can break there.
std::string requirement(const RelationSymbol& s) {
  if (s.sign == "positive") return "greater than zero";
  if (s.sign == "nonnegative") return "zero or more";
  return "valid";
}

// floor(magnitude) without fractional digits: -320.4 gives "-321", 400.2 gives "400".
std::string exponent_text(double magnitude) {
  // The largest double has 309 digits before the point, so with a sign and the terminator it fits.
  char buf[400];
  // Rounding down, not towards zero, gives the exponent of scientific notation: 10^-320.4 is about
  // 4e-321, and cutting off the fraction would show it ten times too large.
  std::snprintf(buf, sizeof buf, "%.0f", std::floor(magnitude));
  return buf;
}

// The values, each written by `text`, joined with ", ".
template <class F>
std::string joined_values(const std::vector<double>& values, F text) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += text(values[i]);
  }
  return out;
}

}  // namespace

std::string value_with_unit(double value, std::string_view unit) {
  std::string out = format_sig(value, 4);
  if (!unit.empty()) {
    out += ' ';
    out += unit;
  }
  return out;
}

// Gives an empty text when the failing symbol is not among `symbols`, or when a kind that quotes
// values comes without them.
std::string explain_numeric_failure(const std::vector<RelationSymbol>& symbols, const Pack& pack,
                                    const FormulaFailure& failure, const StatedTexts& stated) {
  // This is the target of the computation, except for InputViolatesSign, where solve_formula names
  // the offending input instead.
  const RelationSymbol* s = find_relation_symbol(symbols, failure.symbol);
  if (!s) return {};
  const std::string w = symbol_words(*s), unit = unit_of(pack, *s);
  const std::string& name = s->name;
  switch (failure.kind) {
    case FormulaFailureKind::InputViolatesSign: {
      // A stated text is repeated as it stands; only without one is the number itself written, to
      // four significant digits with the unit of its kind.
      auto st = stated.find(name);
      std::string given = st != stated.end() ? st->second : value_with_unit(failure.value, unit);
      return w + " (" + name + ") must be " + requirement(*s) + ", but it was given as " + given + ". Check this input.";
    }
    case FormulaFailureKind::ResultViolatesSign:
      // front() needs at least one element. Where several branches broke the sign rule, only the
      // value of the first is quoted.
      if (failure.values.empty()) return {};
      return "with these inputs, " + w + " (" + name + ") would come out as " +
             value_with_unit(failure.values.front(), unit) + ", which is impossible: it must be " + requirement(*s) +
             ". " + kAdvice;
    case FormulaFailureKind::NoRealValue:
      return "with these inputs, no real value of " + w + " (" + name +
             ") satisfies the formula (it would need, for example, the square root or logarithm of a negative number, "
             "or a division by zero). " +
             kAdvice;
    case FormulaFailureKind::SeveralValues:
      if (failure.values.empty()) return {};
      return "these inputs allow " + std::to_string(failure.values.size()) + " values of " + w + " (" + name +
             "): " + joined_values(failure.values, [&](double v) { return value_with_unit(v, unit); }) +
             ". The formula alone cannot choose between them; use a capability or a condition that tells them apart.";
    case FormulaFailureKind::OutOfRange:
      // The magnitude is a decimal logarithm, so its sign separates underflow from overflow:
      // -320.4 is reported as about 1e-321, 400.2 as about 1e400.
      if (failure.magnitude < 0)
        return "with these inputs, " + w + " (" + name + ") comes out at about 1e" + exponent_text(failure.magnitude) +
               unit_suffix(unit) +
               ", smaller than the smallest number this program can represent (about 1e-308): it is effectively zero.";
      return "with these inputs, " + w + " (" + name + ") comes out at about 1e" + exponent_text(failure.magnitude) +
             unit_suffix(unit) + ", larger than the largest number this program can represent (about 1e308).";
    case FormulaFailureKind::Unreliable:
      return "with these inputs " + w + " (" + name +
             ") cannot be computed reliably: nearly equal quantities cancel in the formula and no digit of the result "
             "survives in double precision. Check each value and its unit.";
    case FormulaFailureKind::ImpossibleOutOfRange:
      // A logarithm cannot carry the sign of the value, so it comes separately: sign -1 with
      // magnitude 400.2 reads "-1e400".
      return "with these inputs, " + w + " (" + name + ") would come out at about " + (failure.sign < 0 ? "-" : "") +
             "1e" + exponent_text(failure.magnitude) + unit_suffix(unit) + ", which is impossible: it must be " +
             requirement(*s) + ". " + kAdvice;
  }
  return {};
}

// Needs neither the pack nor the symbol's words: it writes the bare symbol name and numbers to six
// significant digits, and still gives a sentence for a symbol missing from `symbols`.
std::string failure_fallback_text(const std::vector<RelationSymbol>& symbols, const FormulaFailure& failure) {
  switch (failure.kind) {
    case FormulaFailureKind::InputViolatesSign: {
      const RelationSymbol* s = find_relation_symbol(symbols, failure.symbol);
      // An unknown symbol leaves the quotes empty, since there is no rule to name.
      return failure.symbol + " = " + format_sig(failure.value, 6) + " violates '" + (s ? s->sign : std::string()) +
             "'.";
    }
    case FormulaFailureKind::SeveralValues:
      return std::to_string(failure.values.size()) + " admissible values for " + failure.symbol + " (" +
             joined_values(failure.values, [](double v) { return format_sig(v, 6); }) + "); the branch is not determined.";
    case FormulaFailureKind::Unreliable: return failure.symbol + " cannot be computed reliably.";
    case FormulaFailureKind::ResultViolatesSign:
    case FormulaFailureKind::NoRealValue:
    case FormulaFailureKind::OutOfRange:
    case FormulaFailureKind::ImpossibleOutOfRange: return "no admissible real value for " + failure.symbol + ".";
  }
  return {};
}

// `rel` is the relative error bound of `value`: 3e-5 gives -log10 = 4.52, so 4 digits are called
// certain and the value is printed with exactly those 4.
std::string cancellation_text(const Pack& pack, std::string_view relation_name, const RelationSymbol& target,
                              double value, double rel) {
  // A NaN or negative count is 0; a double holds no more than 17 significant digits.
  double d = std::floor(-math_log10(rel));
  // The test and the cap come before the cast, because converting a negative, NaN or infinite
  // double to an unsigned integer is undefined.
  std::size_t digits = d >= 0 ? static_cast<std::size_t>(std::fmin(d, 17.0)) : 0;
  const std::string w = symbol_words(target);
  std::string head = std::string(relation_name) + ": with these inputs ";
  // A single certain digit is not enough to show a value: a bound of 0.02 gives 1.69, hence 1
  // digit, and the value is withheld.
  if (digits > 1)
    return head + "only about " + std::to_string(digits) + " significant digits of " + w + " (" + target.name +
           ") are certain (nearly equal quantities cancel in the formula): " + w + " ≈ " + format_sig(value, digits) +
           unit_suffix(unit_of(pack, target)) +
           ". Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
  return head + w + " (" + target.name +
         ") cannot be computed reliably: nearly equal quantities cancel in the formula. Give the inputs with more "
         "significant digits, or check that they are not almost equal by mistake.";
}
