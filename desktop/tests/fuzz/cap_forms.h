// The input forms of the built-in capabilities, for the targets that fill one with any texts.
// An input's fields: the capability key (a key the pack does not have picks one by its bytes),
// then a value and a unit for each input row in the form's order.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/input_rows.h"
#include "data/model_data.h"
#include "fuzz.h"
#include "lib/model.h"

struct CapForms {
  const Model* model = nullptr;
  const ModelDocument* doc = nullptr;
  std::map<std::string, CapForm> forms;  // every capability of the pack, with its worked example
};

inline const CapForms& cap_forms() {
  static const CapForms s = [] {
    CapForms r;
    r.model = &builtin_model_record().model();
    r.doc = &model_document(0);
    for (const ProcedureSpec& p : r.model->pack.procedures)
      if (auto form = build_input_rows(p.key)) r.forms.emplace(p.key, std::move(*form));
    return r;
  }();
  return s;
}

// One seed per capability: its worked example.
inline std::vector<std::string> cap_form_seeds() {
  std::vector<std::string> seeds;
  for (const auto& [key, form] : cap_forms().forms) {
    std::vector<std::string> fields = {key};
    for (const InputRow& row : form.rows) {
      fields.push_back(row.value);
      fields.push_back(row.unit);
    }
    seeds.push_back(fuzz_join(fields));
  }
  return seeds;
}

// The form an input fills (rows beyond its fields keep the worked example's values).
inline CapForm filled_cap_form(std::string_view input) {
  const CapForms& s = cap_forms();
  std::vector<std::string_view> f = fuzz_fields(input, 41);
  auto it = s.forms.find(std::string(f[0]));
  if (it == s.forms.end()) {
    std::size_t pick = 0;
    for (unsigned char c : f[0]) pick = pick * 31 + c;
    it = std::next(s.forms.begin(), static_cast<std::ptrdiff_t>(pick % s.forms.size()));
  }
  CapForm form = it->second;
  for (std::size_t k = 0; k < form.rows.size() && 2 * k + 2 < f.size(); ++k) {
    form.rows[k].value = std::string(f[2 * k + 1]);
    form.rows[k].unit = std::string(f[2 * k + 2]);
  }
  return form;
}
