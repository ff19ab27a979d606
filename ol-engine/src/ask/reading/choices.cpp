// The choice words: what the question writes of each choice input that no assignment gave a
// value, read before the stated numbers (read_choices: a number a choice is written with, "Young
// 1994", is no stated value) and placed after them (place_choice_words). The words that state
// quantities are the next step's.
#include "ask/reading/choices.h"

#include <algorithm>

#include "ask/evidence.h"
#include "ask/reading/steps.h"

namespace ask {

WordSet choice_words_of(const ProcedureSpec& proc) {
  WordSet out;
  for (const InputSpec& in : proc.inputs)
    if (in.type == "choice")
      for (const std::string& w : choice_writing_words(in)) out.insert(normalize_word(w));
  return out;
}

std::vector<const std::string*> written_choices(const InputSpec& in, const std::vector<std::string>& pieces) {
  std::vector<const std::string*> matches;
  for (const std::string& choice : in.choices) {
    const std::vector<std::string> words = symbol_phrase_words(choice);
    if (words.empty() || words.size() > pieces.size()) continue;
    for (std::size_t s = 0; s + words.size() <= pieces.size(); ++s)
      if (std::equal(words.begin(), words.end(), pieces.begin() + static_cast<std::ptrdiff_t>(s))) {
        matches.push_back(&choice);
        break;
      }
  }
  return matches;
}

bool writes_one_choice(const ReadingState& s, const InputSpec& in) {
  for (const auto& [x, w] : s.choices_written)
    if (x == &in) return w.value && !w.doubt;
  return false;
}

void read_choices(ReadingState& s) {
  for (const InputSpec& in : s.proc.inputs) {
    if (in.type != "choice" || s.placed.contains(in.symbol)) continue;
    ChoiceWritten w = read_choice(in, s.toks, s.forms, s.classes, s.index.idf);
    for (std::size_t k : w.numbers) s.used[k] = true;
    for (std::size_t k : w.tokens) s.choice_read[k] = true;
    s.choices_written.emplace_back(&in, std::move(w));
  }
}

void place_choice_words(ReadingState& s) {
  for (auto& [in, w] : s.choices_written) {
    if (s.placed.contains(in->symbol)) continue;
    if (w.value) s.place(in->symbol, InputValue(std::move(*w.value)));
    if (w.doubt) s.reasons.push_back(std::move(*w.doubt));
    s.negations.insert(s.negations.end(), w.negations.begin(), w.negations.end());
  }
}

}  // namespace ask
