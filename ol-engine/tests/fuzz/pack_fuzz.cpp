// The pack reader: any document loads as a pack or is refused with the first failing condition.
#include "embed.h"
#include "fuzz.h"
#include "json.h"
#include "pack/pack.h"

OL_EMBED_DECLARE(pack)

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds = {
      "[]",
      R"({"kinds": {}, "relations": []})",
      R"({"kinds": {}, "relations": [{"key": "r1", "symbols": {"x": {"default": {"value": 1}}}, "order": ["x"],)"
      R"( "forms": {"f": [{"form": {"s": "x"}, "terms": [], "bounded_terms": []}]}, "residual_terms": [],)"
      R"( "residual_bounded": []}]})",
  };
  // The built-in pack cut into small documents: its kinds and labels with one procedure each.
  JsonParseResult pack = json_parse(OL_EMBEDDED(pack).text());
  if (!pack.ok()) return seeds;
  const Json& doc = *pack.value;
  const Json* procedures = doc.find("procedures");
  if (!procedures) return seeds;
  for (const Json& p : procedures->items()) {
    Json small = Json::object();
    for (const char* key : {"model", "version", "kinds", "labels"})
      if (const Json* v = doc.find(key)) small.add(key, *v);
    small.add("relations", Json::array());
    small.add("procedures", Json::array({p}));
    seeds.push_back(json_to_text(small));
  }
  return seeds;
}

OL_FUZZ_TARGET(input) {
  PackLoad r = load_pack_text(input);
  if (const auto* e = std::get_if<std::string>(&r); e && e->empty()) fuzz_fail("a refusal without a message", input);
}
