// The capability search over any query text and limit (fields: the query, then the limit's text):
// the result is always the JSON text of an array of at most `limit` hits of six keys.
#include <charconv>

#include "ask/ask.h"
#include "fuzz.h"
#include "lib/model.h"

OL_FUZZ_INIT() { search_capabilities(model_data().pack, "energy", 1); }

OL_FUZZ_SEEDS() {
  return {fuzz_join({"synchronous spe", "20"}), fuzz_join({"transformr ", "3"}), fuzz_join({"the ", "20"}),
          fuzz_join({"Energy Synchronous Speed", "60"}), fuzz_join({"state-of-charge (1, 2) [3, [4]]", "1"}),
          fuzz_join({"a b c d e f g h i j k l m n o p", "0"})};
}

OL_FUZZ_TARGET(input) {
  const auto f = fuzz_fields(input, 2);
  std::size_t limit = 20;
  std::from_chars(f[1].data(), f[1].data() + f[1].size(), limit);
  limit = std::min<std::size_t>(limit, 100);
  const std::string out = search_capabilities(model_data().pack, f[0], limit);
  const JsonParseResult hits = json_parse(out);
  if (!hits.ok() || !hits.value->is_array()) fuzz_fail("the hits are no JSON array", out);
  if (hits.value->items().size() > limit) fuzz_fail("more hits than the limit", out);
  for (const Json& h : hits.value->items())
    if (!h.is_object() || h.members().size() != 6) fuzz_fail("a hit without its six keys", out);
}
