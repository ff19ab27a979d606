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

// find_procedure(pack, key), the key found last on this thread answered without hashing it again:
// the same loader's index (kept alive here, so its address names that index alone) gives the same
// position for the same key, and find_procedure answers that position while its record has the key.
const ProcedureSpec* procedure_of(const Pack& pack, std::string_view key) {
  struct Last {
    std::shared_ptr<const ProcedureIndex> index;
    std::string key;
    std::size_t at = 0;
  };
  thread_local Last last;
  const ProcedureIndex* index = pack.procedure_index.get();
  if (index != nullptr && index == last.index.get() && last.key == key && last.at < pack.procedures.size() &&
      pack.procedures[last.at].key == key)
    return &pack.procedures[last.at];
  const ProcedureSpec* found = find_procedure(pack, key);
  if (found != nullptr && index != nullptr) {
    // Kept only when the index itself gave the record (not the search after it).
    const auto it = index->first.find(key);
    const std::size_t at = static_cast<std::size_t>(found - pack.procedures.data());
    if (it != index->first.end() && it->second == at) {
      last.index = pack.procedure_index;
      last.key.assign(key);
      last.at = at;
    }
  }
  return found;
}

}  // namespace

SolveOutcome make_outcome(std::string_view code, std::string message) {
  SolveOutcome o;
  o.outcome = std::string(code);
  o.message = std::move(message);
  return o;
}

std::string kind_unit_text(const Pack& pack, std::string_view kind) {
  if (kind == std::string_view("number")) return {};
  auto it = pack.kinds.find(std::string(kind));
  return it == pack.kinds.end() ? std::string() : it->second.unit;
}

SolveOutcome solve(const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                   const std::optional<std::string>& target) {
  // A procedure wins over a relation of the same key; only a relation reads the target.
  if (const ProcedureSpec* spec = procedure_of(pack, key)) return run_procedure_call(pack, *spec, key, inputs);
  if (const RelationSpec* relation = find_relation(pack.relations, key))
    return run_relation_call(pack, *relation, key, inputs, target);
  return unknown_capability_outcome(key);
}

void solve_write(std::string& out, const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                 const std::optional<std::string>& target, std::optional<SolveOutcome>* solved) {
  if (const ProcedureSpec* spec = procedure_of(pack, key))
    return write_procedure_call(out, pack, *spec, key, inputs, solved);
  SolveOutcome o = solve(pack, key, inputs, target);
  write_solve_outcome(out, o);
  if (solved != nullptr && std::string_view(o.outcome) == "SOLVED") *solved = std::move(o);
}

void solve_keep(std::string& out, const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                const std::optional<std::string>& target, std::optional<SolveOutcome>& solved) {
  SolveOutcome o;
  if (solve_keep(out, pack, key, inputs, target, o)) solved = std::move(o);
}

bool solve_keep(std::string& out, const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                const std::optional<std::string>& target, SolveOutcome& solved) {
  if (const ProcedureSpec* spec = procedure_of(pack, key))
    return keep_procedure_call(out, pack, *spec, key, inputs, solved);
  SolveOutcome o = solve(pack, key, inputs, target);
  if (std::string_view(o.outcome) == "SOLVED") {
    solved = std::move(o);
    return true;
  }
  write_solve_outcome(out, o);
  return false;
}

namespace {

// Whether the written tail stands for the outcome's own target, phrase, assumptions, name and
// equation.
bool tail_applies(const SolveOutcome& o, const OutcomeTail& t) {
  return o.target && *o.target == t.target && o.phrase == t.phrase && o.assumptions == t.assumptions &&
         o.name == t.name && o.equation == t.equation;
}

void append_key(std::string& out, std::string_view member) { out.append(member.data(), member.size()); }

}  // namespace

void write_solve_outcome(std::string& out, const SolveOutcome& o) {
  // The buffer is made as large as the last outcome written on this thread needed.
  thread_local std::size_t last_size = 0;
  const std::size_t start = out.size();
  out.reserve(start + last_size);
  append_key(out, "{\"outcome\":");
  json_write_escaped_str(out, o.outcome);
  append_key(out, ",\"message\":");
  json_write_escaped_str(out, o.message);
  append_key(out, ",\"value\":");
  if (o.value) {
    write_double(out, *o.value);
  } else {
    append_key(out, "null");
  }
  append_key(out, ",\"unit\":");
  if (o.unit) {
    json_write_escaped_str(out, *o.unit);
  } else {
    append_key(out, "null");
  }
  if (o.solved_for) {
    append_key(out, ",\"solved_for\":");
    json_write_escaped_str(out, *o.solved_for);
  }
  if (!o.si.empty()) {
    append_key(out, ",\"si\":[");
    for (std::size_t i = 0; i < o.si.size(); ++i) {
      append_key(out, i > 0 ? ",[" : "[");
      json_write_escaped_str(out, o.si[i].first);
      out += ',';
      write_double(out, o.si[i].second);
      out += ']';
    }
    out += ']';
  }
  if (!o.values.empty()) {
    append_key(out, ",\"values\":[");
    for (std::size_t i = 0; i < o.values.size(); ++i) {
      append_key(out, i > 0 ? ",[" : "[");
      json_write_escaped_str(out, o.values[i].name);
      out += ',';
      json_write_value(out, o.values[i].value);
      out += ',';
      json_write_escaped_str(out, o.values[i].unit);
      out += ']';
    }
    out += ']';
  }
  if (o.tail && tail_applies(o, *o.tail)) {
    out += o.tail->json;
  } else {
    if (o.target) {
      append_key(out, ",\"target\":");
      json_write_escaped_str(out, *o.target);
    }
    if (!o.phrase.empty()) {
      append_key(out, ",\"phrase\":");
      json_write_escaped_str(out, o.phrase);
    }
    if (!o.assumptions.empty()) {
      append_key(out, ",\"assumptions\":[");
      for (std::size_t i = 0; i < o.assumptions.size(); ++i) {
        if (i > 0) out += ',';
        json_write_escaped_str(out, o.assumptions[i]);
      }
      out += ']';
    }
    if (!o.name.empty()) {
      append_key(out, ",\"name\":");
      json_write_escaped_str(out, o.name);
    }
    if (!o.equation.empty()) {
      append_key(out, ",\"equation\":");
      json_write_escaped_str(out, o.equation);
    }
  }
  out += '}';
  last_size = out.size() - start;
}

std::string solve_outcome_json(const SolveOutcome& o) {
  std::string out;
  write_solve_outcome(out, o);
  return out;
}
