#include "compute/bridge.h"

#include <chrono>
#include <cmath>

#include "data/input_rows.h"
#include "data/model_data.h"
#include "decimal.h"
#include "engine/solve.h"
#include "explain/explain.h"
#include "figures/cache.h"
#include "lib.h"
#include "lib/model.h"
#include "py/arith.h"
#include "py/repr.h"
#include "text.h"

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of one sent input in the explanation context: a boolean, an integer, a number or
// the text itself, tested in that order.
Json explanation_value(const InputRow& row, std::string_view value) {
  if (row.input_type == "boolean") {
    if (ascii_iequals(value, "true")) return Json::boolean(true);
    if (ascii_iequals(value, "false")) return Json::boolean(false);
  }
  std::string_view body = value;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  bool all_digits = !body.empty();
  for (char c : body) all_digits = all_digits && is_digit(c);
  if (all_digits) {
    std::size_t first = body.find_first_not_of('0');
    std::string digits = first == std::string_view::npos ? "0" : std::string(body.substr(first));
    return Json::number(negative ? "-" + digits : digits);
  }
  bool number_chars = !body.empty() && (is_digit(body[0]) || body[0] == '.');
  for (char c : body) number_chars = number_chars && (is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E');
  if (number_chars) {
    if (auto x = decimal_to_f64(value); x && std::isfinite(*x)) return Json::number(float_repr(*x));
  }
  return Json::string(std::string(value));
}

std::string first_string(const Json* v) { return v && v->is_string() ? v->text() : std::string(); }

struct Triple {
  std::string name;
  Json value;
  std::string unit;
};

std::vector<Triple> output_triples(const Json& response, const CapForm& form) {
  std::vector<Triple> out;
  const Json* values = response.find("values");
  if (values && values->is_array() && !values->items().empty()) {
    for (const Json& e : values->items()) {
      Triple t;
      if (e.is_array()) {
        const auto& it = e.items();
        if (!it.empty() && it[0].is_string()) t.name = it[0].text();
        if (it.size() >= 2) t.value = it[1];
        if (it.size() >= 3 && it[2].is_string()) t.unit = it[2].text();
      }
      out.push_back(std::move(t));
    }
    return out;
  }
  const Json* value = response.find("value");
  if (value && !value->is_null()) {
    Triple t;
    const Json* target = response.find("target");
    if (target && target->is_string()) {
      t.name = target->text();
    } else {
      t.name = form.target ? *form.target : "value";
    }
    t.value = *value;
    t.unit = first_string(response.find("unit"));
    out.push_back(std::move(t));
  }
  return out;
}

std::string row_label(const std::string& name, const CapForm& form, const CapData* cap) {
  for (const InputRow& row : form.rows)
    if (row.symbol == name) return row.meaning;
  if (cap)
    for (const Output& o : cap->outputs)
      if (o.symbol == name) return o.meaning;
  return {};
}

DisplayRow display_row(const Triple& t, const CapForm& form, const CapData* cap) {
  DisplayRow row;
  row.symbol = t.name;
  row.label = row_label(t.name, form, cap);
  switch (t.value.type()) {
    case JsonType::Null: row.text = "none"; break;
    case JsonType::Bool: row.text = t.value.as_bool() ? "true" : "false"; break;
    default: {
      auto shown = value_text(t.value);
      row.text = shown ? std::move(*shown) : json_to_text(t.value);
    }
  }
  row.exact_text = t.value.is_number() || t.value.is_string() ? t.value.text() : json_to_text(t.value);
  row.unit = t.unit == "1" ? std::string() : t.unit;
  return row;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  const auto d = std::chrono::steady_clock::now() - start;
  if (d <= std::chrono::steady_clock::duration::zero()) return 0.0;
  return std::chrono::duration<double>(d).count() * 1000.0;
}

}  // namespace

std::string compute_request_text(const CapForm& form, Json* explain_inputs) {
  std::string out;
  JsonObjectWriter w(out);
  w.entry_str("key", form.key);
  w.key("inputs");
  JsonObjectWriter inputs(out);
  if (explain_inputs) *explain_inputs = Json::object();
  for (const InputRow& row : form.rows) {
    if (form.target && row.symbol == *form.target) continue;
    const std::string_view value = trim_unicode_white_space(row.value);
    if (value.empty()) continue;
    const bool has_unit = !row.si_unit.empty() && row.si_unit != "1";
    const std::string_view unit = has_unit ? trim_unicode_white_space(row.unit) : std::string_view();
    if (unit.empty()) {
      inputs.entry_str(row.symbol, value);
    } else {
      std::string text(value);
      text += ' ';
      text += unit;
      inputs.entry_str(row.symbol, text);
    }
    if (explain_inputs) {
      Json entry = Json::object();
      entry.add("value", explanation_value(row, value));
      entry.add("unit", Json::string(std::string(unit)));
      explain_inputs->add(row.symbol, std::move(entry));
    }
  }
  inputs.end();
  json_write_entry_opt_str(w, "target", form.target);
  w.end();
  return out;
}

DisplayResult display_from_response(std::string_view response_text, const CapForm& form, const ModelDocument* doc,
                                    Json explain_inputs) {
  DisplayResult r;
  JsonParseResult parsed = json_parse(response_text);
  const Json response = parsed.ok() && parsed.value->is_object() ? std::move(*parsed.value) : Json::object();
  const Json* outcome = response.find("outcome");
  r.outcome = outcome && outcome->is_string() ? outcome->text() : "INTERNAL_ERROR";
  r.message = first_string(response.find("message"));
  r.solved = r.outcome == "SOLVED";
  if (!r.solved) return r;

  const CapData* cap = doc ? doc->caps.find(form.key) : nullptr;
  std::vector<Triple> triples = output_triples(response, form);
  r.rows.reserve(triples.size());
  for (const Triple& t : triples) r.rows.push_back(display_row(t, form, cap));

  const std::string name = first_string(response.find("name"));
  const std::string equation = first_string(response.find("equation"));
  r.heading = equation.empty() || equation == name ? name : name + ": " + equation;

  if (const Json* a = response.find("assumptions"); a && a->is_array())
    for (const Json& e : a->items())
      if (e.is_string()) r.assumptions.push_back(e.text());

  const Explain* ex = doc ? doc->explain.find(form.key) : nullptr;
  if (ex) {
    Json outputs = Json::object();
    for (Triple& t : triples) {
      Json entry = Json::object();
      entry.add("value", std::move(t.value));
      // A plain number is written with the unit its meaning names ("pack energy in kWh").
      if (t.unit.empty() && cap)
        for (const Output& o : cap->outputs)
          if (o.symbol == t.name) t.unit = unit_named_in(o.meaning);
      entry.add("unit", Json::string(std::move(t.unit)));
      outputs.add(std::move(t.name), std::move(entry));
    }
    Json context = Json::object();
    context.add("inputs", std::move(explain_inputs));
    context.add("outputs", std::move(outputs));
    for (const auto* tmpl : {&ex->standard_text, &ex->short_text}) {
      if (!*tmpl || (*tmpl)->empty()) continue;
      if (auto filled = fill_explanation(**tmpl, context)) {
        r.explanation = std::move(filled);
        break;
      }
    }
  }
  return r;
}

DisplayResult run_computation_with(const Model& model, const ModelDocument* doc, const CapForm& form) {
  Json explain_inputs;
  std::string request_text = compute_request_text(form, &explain_inputs);
  const auto start = std::chrono::steady_clock::now();

  std::string response;
  JsonParseResult request = json_parse(request_text);
  if (!request.ok()) {
    JsonObjectWriter w(response);
    w.entry_str("outcome", "UNRECOGNIZED_FORMAT");
    w.entry_str("message", "not a JSON request: " + json_error_text(request.error));
    w.end();
  } else {
    const Json& req = *request.value;
    const Json* key = req.is_object() ? req.find("key") : nullptr;
    const Json* inputs = req.is_object() ? req.find("inputs") : nullptr;
    const Json* target = req.is_object() ? req.find("target") : nullptr;
    const std::vector<NamedInput> named = request_inputs(inputs);
    std::optional<std::string> target_text;
    if (target && target->is_string()) target_text = target->text();

    const std::uint64_t before = op_budget().counter;
    SolveOutcome outcome = solve(model.pack, first_string(key), named, target_text);
    const std::uint64_t ops = op_budget().counter - before;

    std::optional<LastResult>& slot = last_result_slot();
    drop_last_result(slot);
    if (outcome.outcome == "SOLVED") slot = LastResult{last_result_clone(outcome), fig_cache_key(req), ops};

    write_solve_outcome(response, outcome);
  }
  const double elapsed = milliseconds_since(start);

  DisplayResult r = display_from_response(response, form, doc, std::move(explain_inputs));
  r.elapsed_ms = elapsed;
  r.request_text = std::move(request_text);
  return r;
}

DisplayResult run_computation(const ModelRecord& record, const CapForm& form) {
  const Model& model = record.model();
  const auto position = model_record_position(record.id);
  const ModelDocument* doc = position ? &model_document(*position) : nullptr;
  return run_computation_with(model, doc, form);
}

std::vector<NamedInput> request_inputs(const Json* inputs, std::size_t limit) {
  std::vector<NamedInput> out;
  if (!inputs) return out;
  if (inputs->is_object()) {
    out.reserve(inputs->members().size());
    for (const auto& [name, value] : inputs->members()) {
      if (out.size() >= limit) break;
      out.push_back(NamedInput{name, json_to_input(value)});
    }
  } else if (inputs->is_array()) {
    for (const Json& e : inputs->items()) {
      if (out.size() >= limit) break;
      NamedInput in;
      const bool pair = e.is_array();
      if (pair && !e.items().empty() && e.items()[0].is_string()) in.name = e.items()[0].text();
      in.value = json_to_input(pair && e.items().size() >= 2 ? e.items()[1] : Json::null());
      out.push_back(std::move(in));
    }
  }
  return out;
}
