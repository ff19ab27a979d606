// The assembly of the reading: the values placed, taken into its inputs in the declared order;
// the required inputs no step gave a value, its needs; and a reason for an optional input the
// question mentions but no step read, whose default would be taken in its place. The asked
// output and the fit checks are the last step's.
#include "ask/reading/steps.h"

namespace ask {

namespace {

// What an optional input left empty may be mentioned by: the question's words outside the asked
// phrase (that names a result), the units of stated values and the hyphenated words of the
// capability's name ("fuel cell" of a fuel-cell stack: not its fuel utilization), except the
// words of the inputs that were read; each word in index form.
WordSet words_mentioned(const ReadingState& s) {
  WordSet mentioned;
  for (std::size_t k = 0; k < s.toks.size(); ++k)
    if (!s.asked[k] && !s.unit[k] && !s.of_name[k])
      for (const std::string& w : s.forms[k].index_pieces()) mentioned.insert(w);
  for (const InputSpec& in : s.proc.inputs)
    if (s.placed.contains(in.symbol))
      for (const std::string& w : s.input_set(in)) mentioned.erase(w);
  return mentioned;
}

// The reason for an optional input the question mentions by a significant word of its meaning.
void doubt_optional_input_mentioned(ReadingState& s, const InputSpec& in, const WordSet& mentioned,
                                    float threshold) {
  for (const std::string& w : content_words(in.meaning)) {
    if (is_listing_word(w)) continue;
    auto weight = s.index.idf.find(w);
    if (mentioned.contains(w) && weight != s.index.idf.end() && weight->second >= threshold) {
      s.reasons.push_back("the question mentions '" + w + "' of the optional input " + in.symbol +
                          ", which is not read");
      break;
    }
  }
}

}  // namespace

CapabilityReading assemble_reading(ReadingState& s) {
  CapabilityReading rd;
  rd.key = s.proc.key;
  const float threshold = significant_weight(s.index);
  const WordSet mentioned = words_mentioned(s);
  for (const InputSpec& in : s.proc.inputs) {
    if (auto it = s.placed.find(in.symbol); it != s.placed.end()) {
      rd.inputs.push_back(NamedInput{in.symbol, std::move(it->second)});
      s.placed.erase(it);
    } else if (in.required) {
      rd.needs.push_back(in.symbol);
    } else if (in.type != "choice") {
      doubt_optional_input_mentioned(s, in, mentioned, threshold);
    }
  }
  return rd;
}

}  // namespace ask
