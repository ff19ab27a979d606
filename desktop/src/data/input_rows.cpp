#include "data/input_rows.h"

#include <algorithm>

#include "data/model_data.h"
#include "lib/model.h"
#include "pack/pack.h"
#include "units.h"

std::string lookup_kind_unit(const Pack& pack, std::string_view kind) {
  auto it = pack.kinds.find(std::string(kind));
  return it == pack.kinds.end() ? std::string() : it->second.unit;
}

namespace {

// The unit a meaning names for a quantity of `kind`, such as "rpm" in "rotor speed (rpm,
// optional)": its first word (between blanks, commas, semicolons and parentheses) that the unit
// reader reads with the kind's dimension. Empty when it names none, and for a kind without a
// unit to choose (a plain number, or a ratio of unit "1").
std::string named_unit(const Pack& pack, std::string_view kind, std::string_view meaning) {
  auto k = pack.kinds.find(std::string(kind));
  if (k == pack.kinds.end() || k->second.unit.empty() || k->second.unit == "1") return {};
  constexpr std::string_view kBreaks = " ,;()";
  for (std::size_t start = 0; start < meaning.size();) {
    std::size_t end = meaning.find_first_of(kBreaks, start);
    if (end == std::string_view::npos) end = meaning.size();
    const std::string_view word = meaning.substr(start, end - start);
    if (!word.empty()) {
      const UnitParseResult u = units_parse(word);
      if (u.ok() && u.dim->exponents == k->second.dim) return std::string(word);
    }
    start = end + 1;
  }
  return {};
}

// Fills value, unit and their example copies from the worked example, when it has an entry. A
// worked-example value is in the unit of its entry, else in the kind's unit; a row that starts
// empty starts with the unit its meaning names, where it names one, so that a number typed as
// the label asks is read in that unit.
void fill_example(InputRow& row, const CapData* cap, const std::string& meaning_unit) {
  const ExampleEntry* entry = cap && !cap->example.empty() ? cap->example.find(row.symbol) : nullptr;
  if (entry) {
    row.value = entry->value;
    row.unit = entry->unit.empty() ? row.si_unit : entry->unit;
  } else {
    row.value.clear();
    row.unit = meaning_unit.empty() ? row.si_unit : meaning_unit;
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
      fill_example(row, cap, named_unit(pack, s.kind, row.meaning));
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
    fill_example(row, cap, named_unit(pack, spec.kind, spec.meaning));
    row.required = spec.required;
    form.rows.push_back(std::move(row));
  }
  return form;
}

std::optional<CapForm> build_input_rows(std::string_view key) {
  const Model& model = builtin_model_record().model();
  return build_input_rows_from(model.pack, model_document(0), key);
}
