// The question reader over any question text, on its documented and its free path, and the
// desktop's reading of its answer: always an answer record with an outcome code, naming only
// capabilities of the pack.
#include "ask/ask.h"
#include "fuzz.h"
#include "lib/model.h"
#include "search/search.h"

OL_FUZZ_INIT() { answer_question(model_data().pack, "energy"); }

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds = {
      "A 3 kg object moves at 4 m/s. What is its kinetic energy?",
      "What is the synchronous speed of a 4 pole machine at 50 Hz?",
      "What is the frequency deviation with droops R = [0.05, 0.04], ratings [100, 200] and a load step dP = 30?",
      "Find the real power: 400 V, 50 A, pf 0.8, not in delta, 3, 5, 8 and 13, (1, 2) (3, 4)",
  };
  const Pack& pack = model_data().pack;
  for (std::size_t i = 0; i < pack.forms.size() && seeds.size() < 24; i += 7)
    if (const Json* q = pack.forms[i].find("q"); q != nullptr && q->is_string()) seeds.push_back(q->text());
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const Pack& pack = model_data().pack;
  const Json a = answer_question(pack, input);
  const Json* outcome = a.is_object() ? a.find("outcome") : nullptr;
  if (outcome == nullptr || !outcome->is_string() || !fuzz_is_outcome(outcome->text())) fuzz_fail("no outcome code", json_to_text(a));
  if (const Json* cap = a.find("capability"); cap != nullptr && cap->is_string() &&
                                              find_procedure(pack.procedures, cap->text()) == nullptr &&
                                              find_relation(pack.relations, cap->text()) == nullptr)
    fuzz_fail("a capability the pack does not have", json_to_text(a));
  (void)ask_in_words(input);
}
