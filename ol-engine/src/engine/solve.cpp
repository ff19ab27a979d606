#include "engine/solve.h"

#include <cmath>

#include "engine/relation.h"
#include "py/repr.h"

namespace {

// The shortest text that reads back to the same double, as Python writes it (a whole number
// keeps ".0", large and small magnitudes take an exponent); null for NaN and the infinities.
void write_double(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  float_repr_into(out, x);
}

}  // namespace

SolveOutcome make_outcome(std::string_view code, std::string message) {
  SolveOutcome o;
  o.outcome = std::string(code);
  o.message = std::move(message);
  return o;
}

std::string kind_unit_text(const Pack& pack, std::string_view kind) {
  if (kind == "number") return {};
  auto it = pack.kinds.find(std::string(kind));
  return it == pack.kinds.end() ? std::string() : it->second.unit;
}

SolveOutcome solve(const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                   const std::optional<std::string>& target) {
  // A procedure wins over a relation of the same key; only a relation reads the target.
  if (find_procedure(pack.procedures, key)) return run_procedure_call(pack, key, inputs);
  if (const RelationSpec* relation = find_relation(pack.relations, key))
    return run_relation_call(pack, *relation, key, inputs, target);
  return make_outcome("INVALID_INPUT", "unknown capability '" + std::string(key) + "'");
}

void write_solve_outcome(std::string& out, const SolveOutcome& o) {
  JsonObjectWriter w(out);
  w.entry_str("outcome", o.outcome);
  w.entry_str("message", o.message);
  w.key("value");
  if (o.value) {
    write_double(out, *o.value);
  } else {
    out += "null";
  }
  json_write_entry_opt_str(w, "unit", o.unit);
  if (o.solved_for) w.entry_str("solved_for", *o.solved_for);
  if (!o.si.empty()) {
    w.key("si");
    out += '[';
    for (std::size_t i = 0; i < o.si.size(); ++i) {
      if (i > 0) out += ',';
      out += '[';
      json_write_escaped_str(out, o.si[i].first);
      out += ',';
      write_double(out, o.si[i].second);
      out += ']';
    }
    out += ']';
  }
  if (!o.values.empty()) {
    w.key("values");
    out += '[';
    for (std::size_t i = 0; i < o.values.size(); ++i) {
      if (i > 0) out += ',';
      out += '[';
      json_write_escaped_str(out, o.values[i].name);
      out += ',';
      json_write_value(out, o.values[i].value);
      out += ',';
      json_write_escaped_str(out, o.values[i].unit);
      out += ']';
    }
    out += ']';
  }
  if (o.target) w.entry_str("target", *o.target);
  if (!o.phrase.empty()) w.entry_str("phrase", o.phrase);
  if (!o.assumptions.empty()) json_write_assumptions(w, o.assumptions);
  if (!o.name.empty()) w.entry_str("name", o.name);
  if (!o.equation.empty()) w.entry_str("equation", o.equation);
  json_end_object(w);
}

std::string solve_outcome_json(const SolveOutcome& o) {
  std::string out;
  write_solve_outcome(out, o);
  return out;
}
