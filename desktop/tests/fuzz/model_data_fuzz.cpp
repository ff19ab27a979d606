// The model document and model index readers: any text reads into the records, or gives the
// empty document, or (the index) the fatal "the bundled index is valid" error.
#include "data/model_data.h"
#include "embed.h"
#include "fuzz.h"

OL_EMBED_DECLARE(model_index)

OL_FUZZ_SEEDS() {
  return {std::string(builtin_model_record().document),
          std::string(OL_EMBEDDED(model_index).text()),
          R"([["x","X","f","s","1",[["T",[["k","K"]]]]]])",
          R"({"id":"energy_systems","caps":{"k":{"name":"x","name":"x"}}})",
          R"({"id":"energy_systems","topics":[{"name":"T","caps":[["k","K","procedure"]]}],"caps":{},"explain":{}})"};
}

OL_FUZZ_TARGET(input) {
  ModelDocument doc = load_model_document_text(input);
  (void)capability_title(doc, "energy_three_phase_power");
  try {
    std::vector<IndexModel> index = load_model_index_text(input);
    (void)capability_topic(index, "energy_systems", "energy_three_phase_power");
  } catch (const DataError& e) {
    if (std::string_view(e.what()).rfind("the bundled index is valid: ", 0) != 0) fuzz_fail("another index error", e.what());
  }
}
