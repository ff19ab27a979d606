// The lexicon's lookup, as the question reader makes it: every token of a question once. The
// words are those of typical questions (function words, inflected content words, numbers
// written out, contractions, comparatives, and words WordNet does not hold), 300 of them in all;
// a 60-word question is a fifth of one pass.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ask/lexicon.h"

namespace {

// Splits the text on the first call and returns a reference to the same static vector from then
// on. Repeated words are kept, so "the" is looked up as often as the questions use it and a pass
// has the mix of frequent and rare words of real text.
const std::vector<std::string>& question_words() {
  static const std::vector<std::string> words = [] {
    // The pieces are joined into one string at compile time. Each piece but the last has to end
    // with a space, or its last word would fuse with the first word of the next.
    const char* text =
        "what is the real power of a three-phase load at line voltage and current with power factor "
        "if the voltage were halved how much would the losses increase find the rated current of "
        "transformer whose impedance is percent on its own base suppose the planned array has modules "
        "with cells each and the irradiance is higher than expected at noon on june don't use the "
        "maximum value the wind speed at hub height exceeds the cut-in speed by about metres per second "
        "calculate the energy stored in a battery bank of twenty cells connected in series what's the "
        "efficiency when the load drops to half of nominal the generator's terminal voltage rose after "
        "the fault was cleared estimate the annual yield of a rooftop system facing south tilted at "
        "degrees given ambient temperature and wind speed isn't the short-circuit current larger than "
        "the breaker's rating the motor runs at slip with synchronous speed determine the torque "
        "neglecting friction and windage losses unless stated otherwise assume the conductors are "
        "spaced apart in a flat arrangement the previous design used smaller cables which were "
        "replaced later by bigger ones compare the voltage regulation of the two feeders under full "
        "load what would the electrolyser produce per hour at the proposed stack power the hydrogen "
        "tank holds kilograms at bar and the temperature stays below freezing the sun's declination on "
        "the equinox is zero the line's sending-end voltage is kilovolts well actually the receiving "
        "end is lower the inverter clips output above its limit the turbine's capacity factor was "
        "recorded as percent last year the fuel cell stack has forty cells operating at amperes "
        "xyzzy qwertz zzt kvar pf hvdc mppt scada soc dod stc noct the highest cheapest hotter";
    std::vector<std::string> out;
    std::string w;
    // The loop has no condition of its own: it leaves at the terminating zero, after the word
    // before it has been pushed, so the final "hotter" is not lost.
    for (const char* p = text;; ++p) {
      if (*p == ' ' || *p == '\0') {
        // Two spaces in a row would give an empty word, which is not stored.
        if (!w.empty()) out.push_back(w);
        w.clear();
        if (*p == '\0') break;
      } else {
        w += *p;
      }
    }
    return out;
  }();
  return words;
}

// The words are fetched before the timed loop, so the one-time split is not measured. One
// iteration is a pass over the whole list.
void BM_LexiconLookupQuestionWords(benchmark::State& state) {
  const std::vector<std::string>& words = question_words();
  for (auto _ : state)
    for (const std::string& w : words) benchmark::DoNotOptimize(ask::lexicon_lookup(w));
  // Items are single lookups, so the reported rate is words per second, whatever the length of the
  // list.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
  state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_LexiconLookupQuestionWords)->Unit(benchmark::kMicrosecond);

}  // namespace
