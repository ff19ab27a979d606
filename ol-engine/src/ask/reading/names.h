// The names a question writes right before a run of values ("R and X are 2 ohm and 7 ohm", "the
// currents and times of [1, 10] and [100, 10]"), and the inputs they name one to one. The lists
// step and the stated numbers pair the values with them in the order written.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ask/reading/state.h"

namespace ask {

// The names written right before the stated number at k, in the order written, each as its
// words in index form: phrases joined by "and" or commas, each perhaps after an article ("the
// core loss and the copper loss"), after a linking word ("are", "of", "=") and "respectively"
// and after what the last name is of ("of the line", "per phase"), back to a word or mark that
// names nothing (a stop word, a connector, a number, a unit).
std::vector<std::vector<std::string>> names_before(const ReadingState& s, std::size_t k);

// The words that may name an input in a list of names: its symbol, the pieces of its symbol and
// the words of its meaning's phrase (before its first connector, without asides: "rotor
// resistance" of "rotor resistance per phase referred to the stator"); and its head word.
struct InputNameWords {
  WordSet words;
  std::string symbol, head;
  std::vector<std::string> phrase;  // the words of its meaning's phrase, in index form
};
InputNameWords input_name_words(const InputSpec& in);

// The input each of the names names among `inputs` (by their name words, with the placement's
// margin), in the order of the names, when they name them one to one; `naming` receives how
// many of the names name some input. A name without a word that heads an input's name takes the
// head of the last name ("stator and rotor resistances": the stator resistance).
std::optional<std::vector<std::size_t>> inputs_named(const std::vector<std::vector<std::string>>& names,
                                                     const std::vector<const InputSpec*>& inputs, std::size_t& naming);

}  // namespace ask
