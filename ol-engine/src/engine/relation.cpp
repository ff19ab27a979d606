// The relation path of solve: inputs read into SI values by their symbols' kinds, defaults filled
// in, the target chosen, the refusals of a call that gives too little or too much, the formula
// path, and the grading of its value by residual and relative error.
#include "engine/relation.h"

#include <algorithm>
#include <cmath>

#include "engine/quantity.h"
#include "num.h"
#include "py/repr.h"
#include "text.h"
#include "units.h"

namespace {

const PackKind* find_kind(const Pack& pack, const std::string& kind) {
  auto it = pack.kinds.find(kind);
  return it == pack.kinds.end() ? nullptr : &it->second;
}

// The SI unit text of a kind, empty when the pack does not know the kind.
std::string si_unit(const Pack& pack, const std::string& kind) {
  const PackKind* k = find_kind(pack, kind);
  return k ? k->unit : std::string();
}

// The one symbol that satisfies `pred`, or null when none or several do; `count` tells which.
template <class P>
const RelationSymbol* only_symbol(const std::vector<RelationSymbol>& symbols, P pred, std::size_t* count = nullptr) {
  const RelationSymbol* found = nullptr;
  std::size_t n = 0;
  for (const RelationSymbol& s : symbols) {
    if (!pred(s)) continue;
    found = &s;
    ++n;
  }
  if (count) *count = n;
  return n == 1 ? found : nullptr;
}

// Every symbol as "name (kind/role, unit)", the role left out when it is "plain".
std::string symbol_catalogue(const Pack& pack, const RelationSpec& relation) {
  std::string out;
  for (std::size_t i = 0; i < relation.symbols.size(); ++i) {
    const RelationSymbol& s = relation.symbols[i];
    if (i > 0) out += ", ";
    out += s.name + " (" + blanks_for_underscores(s.kind);
    if (s.role != "plain") out += "/" + s.role;
    out += ", " + si_unit(pack, s.kind) + ")";
  }
  return out;
}

SolveOutcome invalid(std::string message) { return make_outcome("INVALID_INPUT", std::move(message)); }

// The relation and call that the outcome builders read.
struct RelationCall {
  const Pack& pack;
  const RelationSpec& relation;
  std::string_view key;
  FormulaBindings bindings;
  StatedTexts stated;
  std::vector<std::string> order;  // symbols in the order they first received a value
  std::vector<std::pair<std::string, double>> si() const {
    std::vector<std::pair<std::string, double>> out;
    out.reserve(order.size());
    for (const std::string& name : order) out.emplace_back(name, bindings.find(name)->second);
    return out;
  }
  // A refusal after the computation: the message, the target and the SI values.
  SolveOutcome refused(std::string_view code, std::string message, const std::string& target) const {
    SolveOutcome o = make_outcome(code, std::move(message));
    o.solved_for = target;
    o.si = si();
    return o;
  }
  SolveOutcome failed(const FormulaFailure& f, const std::string& target) const {
    std::string text = explain_numeric_failure(relation.symbols, pack, f, stated);
    if (text.empty()) text = failure_fallback_text(relation.symbols, f);
    return refused("INVALID_INPUT", relation.name + ": " + text, target);
  }
};

// "{} needs {}. Example: solve({}, {})." for the symbols still missing besides the target.
SolveOutcome needs_input(const RelationCall& call, const std::vector<const RelationSymbol*>& others,
                         const std::string& left_out) {
  std::string needs;
  for (std::size_t i = 0; i < others.size(); ++i) {
    const RelationSymbol& s = *others[i];
    if (i > 0) needs += ", ";
    needs += s.name + " (" + (s.desc.empty() ? s.kind : s.desc) + ", " + si_unit(call.pack, s.kind) + ")";
  }
  std::string example;
  for (const RelationSymbol& s : call.relation.symbols) {
    if (s.name == left_out) continue;
    if (!example.empty()) example += ", ";
    example += s.name + "='... " + si_unit(call.pack, s.kind) + "'";
  }
  std::string key(call.key);
  return make_outcome("NEEDS_INPUT", key + " needs " + needs + ". Example: solve(" + str_repr(key) + ", " + example + ").");
}

}  // namespace

const RelationSymbol* find_relation_symbol(const std::vector<RelationSymbol>& symbols, std::string_view name) {
  for (const RelationSymbol& s : symbols)
    if (s.name == name) return &s;
  return nullptr;
}

std::string symbol_words(const RelationSymbol& s) { return s.desc.empty() ? blanks_for_underscores(s.kind) : s.desc; }

const RelationSymbol* resolve_symbol(const std::vector<RelationSymbol>& symbols, const Pack& pack,
                                     std::string_view name) {
  if (const RelationSymbol* s = find_relation_symbol(symbols, name)) return s;
  const std::string t = blanks_for_underscores(str_change_case(py_strip(name), false));
  if (std::size_t slash = name.find('/'); slash != std::string_view::npos) {
    std::string_view kind = name.substr(0, slash), role = name.substr(slash + 1);
    if (role.empty()) role = "plain";
    return only_symbol(symbols, [&](const RelationSymbol& s) { return s.kind == kind && s.role == role; });
  }
  std::string as_kind = t;
  std::replace(as_kind.begin(), as_kind.end(), ' ', '_');
  if (const RelationSymbol* s = only_symbol(symbols, [&](const RelationSymbol& s) { return s.kind == as_kind; }))
    return s;
  if (auto label = pack.labels.find(t); label != pack.labels.end()) {
    // Plain references, not a structured binding: clang 14 does not let lambdas capture those.
    const std::string& kind = label->second.first;
    const std::string& role = label->second.second;
    std::size_t n = 0;
    const RelationSymbol* s =
        only_symbol(symbols, [&](const RelationSymbol& s) { return s.kind == kind && s.role == role; }, &n);
    if (n > 0) return s;
    return only_symbol(symbols, [&](const RelationSymbol& s) { return s.kind == kind; });
  }
  return only_symbol(symbols, [&](const RelationSymbol& s) { return !s.desc.empty() && str_change_case(s.desc, false) == t; });
}

SolveOutcome run_relation_call(const Pack& pack, const RelationSpec& relation, std::string_view key,
                               const std::vector<NamedInput>& inputs, const std::optional<std::string>& target_text) {
  RelationCall call{pack, relation, key, {}, {}, {}};

  // The stated quantities, each read in the SI unit of its symbol's kind.
  for (const NamedInput& stated : inputs) {
    const RelationSymbol* s = resolve_symbol(relation.symbols, pack, stated.name);
    if (!s)
      return not_an_input_outcome(stated.name, key, symbol_catalogue(pack, relation));
    const PackKind* k = find_kind(pack, s->kind);
    if (!k) return internal_error_outcome();  // the pack's data is broken, not the input
    auto q = quantity_from_input(stated.value, k->unit);
    if (!q) return bad_quantity_outcome(stated.name, stated.value, *k);
    UnitParseResult u = units_parse(q->unit);
    if (!u.ok()) return bad_quantity_outcome(stated.name, stated.value, *k);
    if (u.dim->exponents != k->dim)
      return invalid(stated.name + " is a " + blanks_for_underscores(k->name) + ": its unit must be like " + k->unit +
                     ", not '" + q->unit + "'.");
    double si = q->number * u.dim->factor;
    if (!k->difference) si = si + u.dim->offset;
    if (call.bindings.find(s->name) == call.bindings.end()) call.order.push_back(s->name);
    call.bindings.insert_or_assign(s->name, si);
    call.stated.insert_or_assign(s->name, std::string(py_strip(format_sig(q->number, 6) + " " + q->unit)));
  }

  std::optional<std::string> target;
  if (target_text) {
    const RelationSymbol* t = resolve_symbol(relation.symbols, pack, *target_text);
    if (!t)
      return invalid("target '" + *target_text + "' is not a quantity of " + std::string(key) +
                     ". It has: " + symbol_catalogue(pack, relation) + ".");
    if (call.bindings.count(t->name)) return invalid(t->name + " is given as an input and asked for as the target.");
    target = t->name;
  }

  // Defaults of the symbols still without a value, read like stated quantities: a unit that does
  // not parse, or one of another dimension than the kind's, leaves the symbol missing.
  std::vector<std::string> assumptions = relation.assumptions;
  for (const RelationSymbol& s : relation.symbols) {
    if (!s.default_value || call.bindings.count(s.name) || s.name == target) continue;
    const SymbolDefault& d = *s.default_value;
    UnitParseResult u = units_parse(d.unit);
    if (!u.ok()) continue;
    const PackKind* k = find_kind(pack, s.kind);
    if (!k) return internal_error_outcome();
    if (u.dim->exponents != k->dim) continue;
    double si = d.value * u.dim->factor;
    if (!k->difference) si = si + u.dim->offset;
    call.order.push_back(s.name);
    call.bindings.insert_or_assign(s.name, si);
    call.stated.insert_or_assign(s.name, "default: " + d.assumption.value_or(""));
    assumptions.push_back(d.assumption ? *d.assumption : "default " + s.name);
  }

  std::vector<const RelationSymbol*> missing;
  for (const RelationSymbol& s : relation.symbols)
    if (!call.bindings.count(s.name)) missing.push_back(&s);
  if (!target) {
    if (missing.size() == 1) {
      target = missing.front()->name;
    } else {
      for (const RelationSymbol* s : missing)
        if (s->name == relation.lhs) target = s->name;
    }
  }
  if (missing.empty())
    return invalid("every quantity of " + std::string(key) +
                   " is given; leave out the one to compute (or pass target=).");
  std::vector<const RelationSymbol*> others;
  for (const RelationSymbol* s : missing)
    if (s->name != target) others.push_back(s);
  if (!target || !others.empty()) return needs_input(call, others, target ? *target : relation.lhs);

  const RelationSymbol& t = *find_relation_symbol(relation.symbols, *target);
  FormulaResult result = solve_formula(relation, *target, call.bindings);
  if (auto* f = std::get_if<FormulaFailure>(&result)) return call.failed(*f, *target);
  const auto [v, e] = std::get<FormulaSolution>(result);

  FormulaBindings check = call.bindings;
  check.insert_or_assign(*target, v);
  auto rf = residual_check(relation, check);
  if (!rf) {
    FormulaFailure f;
    f.kind = FormulaFailureKind::NoRealValue;
    f.symbol = *target;
    return call.failed(f, *target);
  }
  const bool pass = residual_passes(*rf);
  const double rel = v == 0 ? 0.0 : e / std::fabs(v);
  if (pass && rel > 1e-5 && relation.dimensions_consistent)
    return call.refused("OUT_OF_SCOPE", cancellation_text(pack, relation.name, t, v, rel), *target);
  const bool verified = pass && relation.dimensions_consistent;

  if (!relation.requires_.empty()) {
    std::string situation = "the situation is: ";
    for (std::size_t i = 0; i < relation.requires_.size(); ++i) {
      if (i > 0) situation += ", ";
      situation += blanks_for_underscores(relation.requires_[i]);
    }
    assumptions.push_back(std::move(situation));
  }
  SolveOutcome o = make_outcome(verified ? "SOLVED" : "INTERNAL_ERROR", "");
  if (verified) o.value = v;
  o.unit = si_unit(pack, t.kind);
  o.solved_for = *target;
  o.target = *target;
  o.si = call.si();
  o.phrase = symbol_words(t);
  o.assumptions = std::move(assumptions);
  o.name = relation.name;
  o.equation = relation.equation;
  return o;
}
