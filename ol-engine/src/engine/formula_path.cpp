// The formula path: one quantity of a relation computed from the others with the relation's
// closed forms, one branch per form, each branch refined against the relation's residual and
// judged by the symbols' sign rules; and the residual test that grades a set of values.
#include <cmath>

#include "engine/relation.h"
#include "expr/bounds.h"
#include "num.h"

namespace {

constexpr double kInf = HUGE_VAL;
constexpr double kSmallestNormal = 2.2250738585072014e-308;  // 2^-1022
constexpr int kMaxNewtonSteps = 6;

bool finite(ComplexF64 z) { return std::isfinite(z.re) && std::isfinite(z.im); }
double modulus(ComplexF64 z) { return std::hypot(z.re, z.im); }

// "positive" asks for a value above zero, "nonnegative" for zero or more; any other text asks
// nothing. A NaN value satisfies every rule.
bool breaks_sign(std::string_view rule, double x) {
  if (rule == "positive") return x <= 0;
  if (rule == "nonnegative") return x < 0;
  return false;
}

// Python's min(a, b): a unless b is smaller.
double py_min(double a, double b) { return b < a ? b : a; }

// The flags and lists that outlive one branch; a later setting of a flag replaces its payload.
struct BranchLedger {
  std::vector<FormulaSolution> accepted;
  std::vector<double> sign_breaking;
  std::optional<double> out_of_range;                     // magnitude
  std::optional<std::pair<double, double>> impossible;    // sign, magnitude
  bool unreliable = false;
};

// The value of a tree in complex double precision when it evaluates and is finite.
std::optional<ComplexF64> finite_value(const FormulaExpr& tree, const FormulaBindings& b) {
  auto r = eval_expr_complex(tree, b);
  if (!r.ok() || !finite(*r.value)) return std::nullopt;
  return *r.value;
}

// Every tree of the branch overflows: its decimal magnitude and sign tell what the value would be.
void analyse_overflow(const FormVariant& branch, std::string_view rule, const FormulaBindings& b, BranchLedger& ledger) {
  const FormulaExpr* trusted = formula_magnitude_reliable(branch.form, b) ? &branch.form : nullptr;
  for (std::size_t i = 0; !trusted && i < branch.variants.size(); ++i)
    if (formula_magnitude_reliable(branch.variants[i], b)) trusted = &branch.variants[i];
  if (!trusted) {
    if (formula_has_log1p(branch.form)) ledger.unreliable = true;
    return;
  }
  std::optional<double> m = formula_log10_magnitude(*trusted, b);
  if (!m || *m <= 307) return;  // overflowed although its magnitude says it need not: no trace
  std::optional<double> s = formula_sign(*trusted, b);
  if (!s) {
    ledger.unreliable = true;
    return;
  }
  if (breaks_sign(rule, *s)) {
    ledger.impossible = std::pair(*s, *m);
  } else {
    ledger.out_of_range = *m;
  }
}

// Newton steps on the residual with a central-difference slope, starting from x. Returns the
// refined value and its error bound, or x0 with +inf when the residual cannot be evaluated.
FormulaSolution refine(const RelationSpec& relation, std::string_view target, const FormulaBindings& b, double x0) {
  double x = x0;
  auto r0 = residual_at(relation.residual_terms, b, target, x);
  if (!r0) return {x, kInf};
  double R0 = r0->first, E0 = r0->second;
  double d = 0;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    double h = std::fmax(std::fabs(x), 1e-300) * 1e-7;
    auto rp = residual_at(relation.residual_terms, b, target, x + h);
    auto rm = rp ? residual_at(relation.residual_terms, b, target, x - h) : std::nullopt;
    if (!rm) return {x0, kInf};
    d = (rp->first - rm->first) / (2 * h);
    if (R0 == 0 || 2 * E0 >= std::fabs(R0) || d == 0 || !std::isfinite(d)) break;
    double next = x - R0 / d;
    if (!std::isfinite(next) || std::fabs(next - x) > std::fmax(std::fabs(x), 1e-300) * 1e-3) break;
    auto rn = residual_at(relation.residual_terms, b, target, next);
    if (!rn) return {x0, kInf};
    if (std::fabs(rn->first) >= std::fabs(R0)) break;
    x = next;
    R0 = rn->first;
    E0 = rn->second;
  }
  if (d == 0 || !std::isfinite(d)) return {x, kInf};
  return {x, (E0 + std::fabs(R0)) / std::fabs(d)};
}

// One branch: its candidate value, the rewrite that loses the fewest digits, the checks of range
// and reality, refinement, the target's sign and the residual. An accepted value joins the ledger.
void solve_branch(const RelationSpec& relation, const FormVariant& branch, std::string_view target,
                  std::string_view rule, const FormulaBindings& b, BranchLedger& ledger) {
  // Candidate: the form, else its alternative, else the first variant with a finite value.
  auto c = eval_expr_complex(branch.form, b);
  if (!c.ok()) return;
  const FormulaExpr* chosen = nullptr;
  ComplexF64 value{};
  if (finite(*c.value)) {
    chosen = &branch.form;
    value = *c.value;
  } else if (auto a = branch.alt ? finite_value(*branch.alt, b) : std::nullopt) {
    chosen = &*branch.alt;
    value = *a;
  } else {
    for (const FormulaExpr& w : branch.variants) {
      if (auto v = finite_value(w, b)) {
        chosen = &w;
        value = *v;
        break;
      }
    }
  }
  if (!chosen) return analyse_overflow(branch, rule, b, ledger);

  // Accuracy: a variant whose relative error bound is strictly smaller takes over.
  auto chosen_eval = eval_expr(*chosen, b);
  for (const FormulaExpr& w : branch.variants) {
    auto we = eval_expr(w, b);
    if (!we.ok() || !chosen_eval.ok()) continue;
    double m = modulus(value);
    double chosen_rel = m > 0 ? chosen_eval.value->bound / m : kInf;
    ComplexF64 wv = we.value->value;
    double wm = modulus(wv);
    if (finite(wv) && wm > 0 && we.value->bound / wm < chosen_rel) {
      chosen = &w;
      value = wv;
      chosen_eval = std::move(we);
    }
  }

  // Trustworthy magnitude: a variant whose magnitude can be trusted takes over one that cannot.
  if (!formula_magnitude_reliable(*chosen, b)) {
    for (const FormulaExpr& w : branch.variants) {
      if (!formula_magnitude_reliable(w, b)) continue;
      if (auto v = finite_value(w, b)) {
        chosen = &w;
        value = *v;
        chosen_eval = eval_expr(w, b);
        break;
      }
    }
  }

  const double re = value.re, im = value.im;
  if (im == 0 && std::isfinite(re) && re != 0 && std::fabs(re) < kSmallestNormal) {
    ledger.out_of_range = math_log10(std::fabs(re));
    return;
  }
  if (re == 0 && im == 0) {
    if (!formula_magnitude_reliable(*chosen, b) && formula_has_log1p(*chosen)) {
      const FormulaExpr* trusted = formula_magnitude_reliable(branch.form, b) ? &branch.form : nullptr;
      for (std::size_t i = 0; !trusted && i < branch.variants.size(); ++i)
        if (formula_magnitude_reliable(branch.variants[i], b)) trusted = &branch.variants[i];
      if (!trusted) {
        ledger.unreliable = true;
        return;
      }
      if (rule == "positive") {
        std::optional<double> m = formula_log10_magnitude(*trusted, b);
        if (m && *m < -307) {
          ledger.out_of_range = *m;
        } else {
          ledger.unreliable = true;
        }
        return;
      }
    } else if (rule == "positive") {
      std::optional<double> m = formula_log10_magnitude(*chosen, b);
      if (m && *m < -307) {
        ledger.out_of_range = *m;
        return;
      }
    }
  }
  if (std::fabs(im) > std::fmax(std::fabs(re), 1.0) * 1e-9) return;  // no real value

  // Refinement; a value whose own bound covers it is indistinguishable from zero.
  FormulaSolution refined{0.0, kInf};
  const bool evaluated = chosen_eval.ok();
  if (re != 0 && !(evaluated && chosen_eval.value->bound >= std::fabs(re))) refined = refine(relation, target, b, re);
  const double x = refined.value;

  if (breaks_sign(rule, x)) {
    ledger.sign_breaking.push_back(x);
    return;
  }
  FormulaBindings with_target = b;
  with_target.insert_or_assign(std::string(target), x);
  auto rf = residual_check(relation, with_target);
  if (!rf || !residual_passes(*rf)) return;
  for (const FormulaSolution& v : ledger.accepted)
    if (std::fabs(x - v.value) <= std::fmax(std::fabs(v.value), 1.0) * 1e-6) return;  // the same solution
  double direct = evaluated ? chosen_eval.value->bound : kInf;
  ledger.accepted.push_back({x, py_min(direct, refined.bound)});
}

}  // namespace

std::optional<std::pair<double, double>> residual_check(const RelationSpec& relation, const FormulaBindings& b) {
  ComplexF64 sum{};
  double moduli = 0, bounds = 0;
  for (const FormulaExpr& t : relation.residual_terms) {
    auto r = eval_expr(t, b);
    if (!r.ok() || !finite(r.value->value)) return std::nullopt;
    sum.re += r.value->value.re;
    sum.im += r.value->value.im;
    moduli += modulus(r.value->value);
    bounds += r.value->bound;
  }
  double bounded = 0;
  for (const FormulaExpr& t : relation.residual_bounded) {
    auto v = finite_value(t, b);
    if (!v) return std::nullopt;
    bounded += modulus(*v);
  }
  double scale = bounded > moduli ? bounded : moduli;  // a NaN bounded sum is ignored
  if (scale > 0) return std::pair(modulus(sum) / scale, bounds / scale);
  return std::pair(0.0, 0.0);
}

FormulaResult solve_formula(const RelationSpec& relation, std::string_view target, const FormulaBindings& bindings) {
  auto fail = [&](FormulaFailureKind kind) {
    FormulaFailure f;
    f.kind = kind;
    f.symbol = std::string(target);
    return f;
  };
  for (const RelationSymbol& s : relation.symbols) {
    auto it = bindings.find(s.name);
    if (it == bindings.end() || !breaks_sign(s.sign, it->second)) continue;
    FormulaFailure f = fail(FormulaFailureKind::InputViolatesSign);
    f.symbol = s.name;
    f.value = it->second;
    return f;
  }
  const RelationSymbol* target_symbol = find_relation_symbol(relation.symbols, target);
  std::string_view rule = target_symbol ? std::string_view(target_symbol->sign) : std::string_view("any");

  auto forms = relation.forms.find(std::string(target));
  if (forms == relation.forms.end() || forms->second.empty()) return fail(FormulaFailureKind::NoRealValue);

  BranchLedger ledger;
  for (const FormVariant& branch : forms->second) solve_branch(relation, branch, target, rule, bindings, ledger);

  if (ledger.accepted.size() == 1) {
    const FormulaSolution& s = ledger.accepted.front();
    if (s.bound < std::fabs(s.value) || !std::isfinite(s.bound)) return s;
    if (rule != "positive") return FormulaSolution{0.0, s.bound};
    FormulaFailure f = fail(FormulaFailureKind::ResultViolatesSign);
    f.values = {0.0};
    return f;
  }
  if (ledger.accepted.size() > 1) {
    FormulaFailure f = fail(FormulaFailureKind::SeveralValues);
    for (const FormulaSolution& s : ledger.accepted) f.values.push_back(s.value);
    return f;
  }
  if (ledger.out_of_range) {
    FormulaFailure f = fail(FormulaFailureKind::OutOfRange);
    f.magnitude = *ledger.out_of_range;
    return f;
  }
  if (ledger.impossible) {
    FormulaFailure f = fail(FormulaFailureKind::ImpossibleOutOfRange);
    f.sign = ledger.impossible->first;
    f.magnitude = ledger.impossible->second;
    return f;
  }
  if (ledger.unreliable) return fail(FormulaFailureKind::Unreliable);
  if (!ledger.sign_breaking.empty()) {
    FormulaFailure f = fail(FormulaFailureKind::ResultViolatesSign);
    f.values = std::move(ledger.sign_breaking);
    return f;
  }
  return fail(FormulaFailureKind::NoRealValue);
}
