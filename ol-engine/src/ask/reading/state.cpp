// The working state of one reading, made from the question's marks and the capability: the tokens
// that name the asked quantity and those of the capability's name, which no step reads as a
// stated value's words, and the declared inputs' symbols.
#include "ask/reading/state.h"

#include <algorithm>

#include "text.h"

namespace ask {

namespace {

// The tokens that name the asked quantity: the asked phrase, and the words of its qualifier that
// the capability's name holds ("efficiency of a fuel-cell stack": the thing the result belongs
// to); with `qualifier`, the whole qualifier ("of a delta load").
std::vector<bool> asked_tokens(const QuestionMarks& marks, const ProcedureSpec& proc, bool qualifier) {
  std::vector<bool> asked = marks.asked_words;
  if (qualifier) {
    for (std::size_t k : marks.asked.qualifier_positions) asked[k] = true;
    return asked;
  }
  const WordSet name = word_set_from_words(text_words(proc.name));
  for (std::size_t k : marks.asked.qualifier_positions) {
    const std::span<const std::string> pieces = marks.forms[k].index_pieces();
    asked[k] = std::all_of(pieces.begin(), pieces.end(), [&](const std::string& w) { return name.contains(w); });
  }
  return asked;
}

}  // namespace

ReadingState::ReadingState(const QuestionIndex& ix, const Pack& p, const ProcedureSpec& pr, std::span<const AskToken> t,
                           const QuestionMarks& m, const QuestionIndex::CapabilityWords& w)
    : index(ix), pack(p), proc(pr), toks(t), n(t.size()), unit(m.unit), pieces(m.pieces), numbers(m.numbers), forms(m.forms), classes(m.classes),
      asked(asked_tokens(m, pr, false)), asked_and_qualifier(asked_tokens(m, pr, true)), asked_phrase(t.size(), false),
      of_name(hyphenated_name_words_written(t, pr.name)), words(w), input_sets(w.input_sets), used(t.size(), false),
      accounted(t.size(), false), no_value(t.size(), false), dated(t.size(), false), object_label(t.size(), false), choice_read(t.size(), false),
      stated_or_setting(t.size(), false) {
  for (std::size_t k : m.asked.positions) asked_phrase[k] = true;
  for (const InputSpec& in : proc.inputs) {
    input_symbols.insert(str_change_case(in.symbol, false));
    has_structured = has_structured || is_structured(in.type);
  }
}

const InputSpec* ReadingState::input_of_symbol(std::string_view lower) const {
  for (const InputSpec& in : proc.inputs)
    if (str_change_case(in.symbol, false) == lower) return &in;
  return nullptr;
}

}  // namespace ask
