// The working state of reading a question as a call of one procedure capability. The steps of
// the reading (steps.h) run over it in a fixed order, each seeing what the steps before it left:
// the tokens they read (`used`), the values they placed on inputs (`placed`, with the tokens each
// came from in `placed_from`), the reasons the capability may not fit, the notes on what the
// reading chose and the count of stated values no input takes. What the question and the
// capability give the reading (the tokens, the units written after numbers, the asked words, the
// capability's word sets) is read and never changed. The state lives for one call.
#pragma once
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/evidence.h"
#include "ask/index.h"
#include "ask/lists.h"
#include "ask/reading.h"
#include "ask/tokens.h"
#include "ask/words.h"
#include "pack/pack.h"

namespace ask {

inline bool single(const AskToken& t, std::string_view chars) {
  return t.text.size() == 1 && chars.find(t.text[0]) != std::string_view::npos;
}

struct ReadingState {
  ReadingState(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
               std::span<const AskToken> tokens, const QuestionMarks& marks, const QuestionIndex::CapabilityWords& words);

  // What the reading reads.
  const QuestionIndex& index;
  const Pack& pack;
  const ProcedureSpec& proc;
  std::span<const AskToken> toks;
  std::size_t n;
  const std::vector<bool>& unit;           // tokens of the units written after numbers and "in"
  const std::vector<std::string>& pieces;  // the question's word pieces
  const NumberForms& numbers;
  const std::vector<TokenForms>& forms;     // the forms of each word token (QuestionMarks::forms)
  const std::vector<WordClass>& classes;  // the class of each token (QuestionMarks::classes)
  // Tokens that name the asked quantity: they describe the result asked for, not a stated value,
  // so they give no context words to the values around them.
  const std::vector<bool> asked;
  const std::vector<bool> asked_and_qualifier;
  std::vector<bool> asked_phrase;  // the words of the asked phrase alone
  // Tokens of the hyphenated words of the capability's name: they say which capability it is.
  const std::vector<bool> of_name;
  const QuestionIndex::CapabilityWords& words;  // the words a question may write of the capability
  const std::vector<WordSet>& input_sets;        // input_word_set of each declared input
  WordSet input_symbols;                         // the declared inputs' symbols, lower case
  bool has_structured = false;                   // an input takes a vector, a matrix or edges

  // What the steps leave to the next.
  std::vector<bool> used;  // tokens a step has read: no later step reads them again
  // Tokens whose words a step read as what it does not read, with a doubt of their own ("half
  // its rated current", "at least 100 A"): no other step doubts them again.
  std::vector<bool> accounted;
  TextSet held_by_words;  // the inputs that hold such words as written
  // Numbers that state no value: the number of a name ("transformer 1"), of a label ("Site 7:")
  // or the day of a date ("21 June").
  std::vector<bool> no_value;
  std::vector<bool> dated;  // the tokens of a date the question writes (dates.h)
  // The words that tell two objects of one kind apart ("transformer A", "the new one"): no words
  // of a quantity, nor asked with.
  std::vector<bool> object_label;
  TextMapOf<InputValue> placed;
  // Of each input placed from a stated value, the tokens of that value (the number to its unit).
  TextMapOf<std::pair<std::size_t, std::size_t>> placed_from;
  std::vector<std::string> reasons;
  std::vector<std::size_t> negations;  // the contrary words read with what they negate
  std::vector<std::string> notes;      // what the reading chose where the words left a choice
  std::size_t unplaced = 0;
  // The numbers assigned to another capability's symbol ("p1 = 850 hPa"), each with the token of
  // its symbol: counted unplaced.
  std::vector<std::pair<std::size_t, std::size_t>> assigned_elsewhere;
  // The inputs that hold a value whose words name no input: as written, with its name and all its
  // places ("an age loss of 3%").
  TextSet held_with_places;
  // The choices written, read before the stated numbers: a number a choice is written with
  // ("Young 1994") is no stated value; the tokens of the writings read ("open-rack glass/glass")
  // are the choice's, no words the question asks with.
  std::vector<std::pair<const InputSpec*, ChoiceWritten>> choices_written;
  std::vector<bool> choice_read;
  std::vector<WordSet> output_sets;  // output_set with the symbol's pieces, of each output, once needed
  // Tokens the coverage found in a stated value's places or in the question's setting: no words
  // the question asks with.
  std::vector<bool> stated_or_setting;

  void place(const std::string& symbol, InputValue v) { placed.insert_or_assign(symbol, std::move(v)); }

  std::size_t input_position(const InputSpec& in) const { return static_cast<std::size_t>(&in - proc.inputs.data()); }
  const WordSet& input_set(const InputSpec& in) const { return input_sets[input_position(in)]; }
  // Of each declared input, the things it counts (counted_things) and whether it counts hours.
  const std::string& counted_things_of(const InputSpec& in) const { return words.counts[input_position(in)]; }
  bool hours_of(const InputSpec& in) const { return words.hours[input_position(in)]; }

  NumberForms::Doubtful doubtful_at(std::size_t k) const {
    return k < numbers.doubtful.size() ? numbers.doubtful[k] : NumberForms::Doubtful::No;
  }
  // A number no step has read, finite and written as one value.
  bool number_at(std::size_t k) const {
    return k < n && toks[k].kind == AskTokenKind::Number && !used[k] && std::isfinite(toks[k].value) &&
           doubtful_at(k) == NumberForms::Doubtful::No;
  }
  // The declared input whose symbol, lower case, is `lower`.
  const InputSpec* input_of_symbol(std::string_view lower) const;
  // The last token of the value at the number token v: its unit's, as far as it was taken.
  std::size_t value_end(std::size_t v) const {
    std::size_t last = v;
    while (last + 1 < n && used[last + 1] && (unit[last + 1] || single(toks[last + 1], "%"))) ++last;
    return last;
  }
};

// A kind is dimensioned when the kinds table holds it with an exponent that is not zero; any
// other kind is a pure number.
inline const DimExponents* kind_dim(const Pack& pack, const std::string& kind) {
  auto it = pack.kinds.find(kind);
  return it == pack.kinds.end() ? nullptr : &it->second.dim;
}
inline bool dimensioned(const Pack& pack, const std::string& kind) {
  const DimExponents* d = kind_dim(pack, kind);
  return d != nullptr && !is_dimensionless(*d);
}
inline bool unit_fits(const Pack& pack, const std::string& kind, const std::optional<UnitReading>& u) {
  const DimExponents* d = kind_dim(pack, kind);
  return u && d != nullptr && dims_equal(u->unit.exponents, *d);
}
inline bool no_unit_or_dimensionless(const std::optional<UnitReading>& u) {
  return !u || is_dimensionless(u->unit.exponents);
}

inline bool is_number_type(const std::string& t) { return t.empty() || t == "number" || t == "integer"; }
inline bool is_structured(const std::string& t) { return t == "vector" || t == "matrix" || t == "edges"; }

}  // namespace ask
