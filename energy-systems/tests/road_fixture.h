// The desktop's road for one compute request, from the request text to the response text: the
// request JSON read, its inputs made into the engine's stated inputs, solve (the dispatcher with
// both compute runs, the rounding, the outcome) and the response JSON written.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/solve.h"
#include "json.h"
#include "lib.h"

namespace road_fixture {

// The request of a fixture's "solve" case as the desktop writes it: key, inputs, target null.
inline std::string request_text(const Json& solve_case) {
  std::string out;
  JsonObjectWriter w(out);
  w.entry_str("key", solve_case.find("key")->text());
  w.entry_value("inputs", *solve_case.find("inputs"));
  w.entry_raw("target", "null");
  w.end();
  return out;
}

// The response text for a request text (a request that does not read gives no response).
inline void respond(const Pack& pack, std::string_view request, std::string& response) {
  response.clear();
  JsonParseResult parsed = json_parse(request);
  if (!parsed.ok() || !parsed.value->is_object()) return;
  const Json& req = *parsed.value;
  const Json* key = req.find("key");
  const Json* inputs = req.find("inputs");
  const Json* target = req.find("target");
  std::vector<NamedInput> named;
  if (inputs && inputs->is_object()) {
    named.reserve(inputs->members().size());
    for (const auto& [name, value] : inputs->members()) named.push_back(NamedInput{name, json_to_input(value)});
  }
  std::optional<std::string> target_text;
  if (target && target->is_string()) target_text = target->text();
  write_solve_outcome(response, solve(pack, key && key->is_string() ? key->text() : std::string(), named, target_text));
}

}  // namespace road_fixture
