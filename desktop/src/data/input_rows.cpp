#include "data/input_rows.h"

#include <algorithm>

#include "data/model_data.h"
#include "lib/model.h"
#include "pack/pack.h"

std::string lookup_kind_unit(const Pack& pack, std::string_view kind) {
  auto it = pack.kinds.find(std::string(kind));
  return it == pack.kinds.end() ? std::string() : it->second.unit;
}

namespace {

// Fills value, unit and their example copies from the worked example, when it has an entry.
void fill_example(InputRow& row, const CapData* cap) {
  const ExampleEntry* entry = cap && !cap->example.empty() ? cap->example.find(row.symbol) : nullptr;
  if (entry) {
    row.value = entry->value;
    row.unit = entry->unit.empty() ? row.si_unit : entry->unit;
  } else {
    row.value.clear();
    row.unit = row.si_unit;
  }
  row.example_value = row.value;
  row.example_unit = row.unit;
}

}  // namespace

std::optional<CapForm> build_input_rows_from(const Pack& pack, const ModelDocument& doc, std::string_view key) {
  const CapData* cap = doc.caps.find(key);
  CapForm form;
  form.key = std::string(key);
  form.model_id = MODEL_ID;
  if (const RelationSpec* rel = find_relation(pack.relations, key)) {
    for (const RelationSymbol& s : rel->symbols) {
      InputRow row;
      row.symbol = s.name;
      row.meaning = s.desc;
      if (row.meaning.empty()) {
        row.meaning = s.kind;
        std::replace(row.meaning.begin(), row.meaning.end(), '_', ' ');
      }
      row.si_unit = lookup_kind_unit(pack, s.kind);
      row.input_type = "number";
      fill_example(row, cap);
      row.required = !s.default_value.has_value();
      form.rows.push_back(std::move(row));
    }
    const bool names_symbol =
        cap && cap->target &&
        std::any_of(rel->symbols.begin(), rel->symbols.end(), [&](const RelationSymbol& s) { return s.name == *cap->target; });
    form.target = names_symbol ? *cap->target : rel->lhs;
    form.default_target = form.target;
    form.solve_for = true;
    return form;
  }
  const ProcedureSpec* proc = find_procedure(pack.procedures, key);
  if (!proc) return std::nullopt;
  for (const InputSpec& spec : proc->inputs) {
    InputRow row;
    row.symbol = spec.symbol;
    row.meaning = spec.meaning;
    row.si_unit = lookup_kind_unit(pack, spec.kind);
    row.input_type = spec.type.empty() ? "number" : spec.type;
    row.choices = spec.choices;
    fill_example(row, cap);
    row.required = spec.required;
    form.rows.push_back(std::move(row));
  }
  return form;
}

std::optional<CapForm> build_input_rows(std::string_view key) {
  const Model& model = builtin_model_record().model();
  return build_input_rows_from(model.pack, model_document(0), key);
}
