// The question reader over any question text against a pack of formula capabilities (the kinds,
// labels and terms of the built-in data with a few relations): the formula readings, their notes
// and a solve of a complete one. Always an answer record with an outcome code that names only
// relations of the pack; a reading's target and each of its inputs are symbols of its relation.
#include <string>
#include <variant>

#include "ask/ask.h"
#include "fuzz.h"
#include "json.h"
#include "pack/pack.h"

namespace {

const Pack* formula_pack = nullptr;

}  // namespace

OL_FUZZ_INIT() {
  PackLoad r = load_pack_text(fuzz_read("../fixtures/ask_formula_pack.json"));
  if (auto* p = std::get_if<Pack>(&r)) formula_pack = new Pack(std::move(*p));
  if (formula_pack == nullptr || formula_pack->relations.empty()) fuzz_fail("the formula pack does not load", "");
  answer_question(*formula_pack, "kinetic energy");
}

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds = {"A 3 kg object moves at 4 m/s. What is its kinetic energy?",
                                    "A 3 kg object moves at 4 m/s."};
  JsonParseResult rows = json_parse(fuzz_read("../fixtures/ask_formula.json"), 1000);
  if (!rows.ok() || !rows.value->is_array()) return seeds;
  for (const Json& row : rows.value->items())
    if (const Json* q = row.is_object() ? row.find("q") : nullptr; q != nullptr && q->is_string())
      seeds.push_back(q->text());
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const Json a = answer_question(*formula_pack, input);
  const Json* outcome = a.is_object() ? a.find("outcome") : nullptr;
  if (outcome == nullptr || !outcome->is_string() || !fuzz_is_outcome(outcome->text()))
    fuzz_fail("no outcome code", json_to_text(a));
  const Json* cap = a.find("capability");
  if (cap == nullptr || !cap->is_string()) return;
  const RelationSpec* rel = find_relation(formula_pack->relations, cap->text());
  if (rel == nullptr) {
    if (find_procedure(formula_pack->procedures, cap->text()) == nullptr)
      fuzz_fail("a capability the pack does not have", json_to_text(a));
    return;
  }
  const auto is_symbol = [rel](const std::string& name) {
    for (const RelationSymbol& s : rel->symbols)
      if (s.name == name) return true;
    return false;
  };
  if (const Json* target = a.find("target"); target != nullptr && target->is_string() && !is_symbol(target->text()))
    fuzz_fail("a target that is no symbol of the relation", json_to_text(a));
  if (const Json* inputs = a.find("inputs"); inputs != nullptr && inputs->is_object())
    for (const JsonMember& m : inputs->members())
      if (!is_symbol(m.first)) fuzz_fail("an input that is no symbol of the relation", json_to_text(a));
}
