// What ties a stated value to the input a reading places it on, and the gate every reading's
// placements pass before its outcome is decided. A value of one kind among several of its kind
// keeps its input only when its own words tie it there (its symbol or name written right before
// or after it, names listed and then the values in the order written, a unit only that input is
// in, the word it counts); the values the words do not tell apart are held as written, joined by
// "or", so that a form filled from the reading refuses them. A value the question withdraws ("a,
// sorry, b", "not a but b") is never read, and a choice is read only from words that write one
// of its values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ask/answer.h"
#include "ask/reading.h"
#include "ask/tokens.h"
#include "ask/words.h"
#include "pack/pack.h"

namespace ask {

// The evidence that places a stated value on an input.
enum class Tie : std::uint8_t {
  None,     // the words of the sentence around it, not its own
  Written,  // its symbol or name written right before or after it
  Listed,   // names listed and then the values, paired in the order written
  Unit,     // a unit only that input of its kind is in ("kVA" of a rating among losses)
  Counted,  // a count written before the word it counts ("60 cells")
  Other,    // its own words name another input of its kind
};

// One value placed on one input: the value's and the input's positions in the caller's lists.
struct TiedValue {
  std::size_t value, input;
  Tie tie;
};

// Whether values of one kind placed on inputs of that kind are told apart: each is tied to its
// input but for at most one, whose own words name no input of the kind: it takes the one input of
// the kind the others leave.
bool told_apart(std::span<const TiedValue> placed);

// The tie of a value placed on `input` whose own words name `named` (none: they name no input of
// its kind alone).
Tie tie_by_words(std::optional<std::size_t> named, std::size_t input);

// The words of a value that may name the input it belongs to: the name written right before it,
// and the one written right after it.
struct OwnWords {
  std::vector<ContextWord> before, after;
};
// The own words of the value at token k (with `span` tokens of its unit after it), with their
// weights: the name words written right before it, back to a word that names nothing, after at
// most one linking word ("resistance of 4 ohm", "R = 4 ohm"), unless they follow another value
// right after it (they are its name), but for one of the `symbols` (the inputs' symbols, lower
// case); and those right after its unit ("4 ohm resistance", "4 ohm of resistance"). Tokens marked
// in `stops` (units) end the words, those in `silent` (the asked quantity's) give none.
OwnWords own_words(std::span<const AskToken> tokens, std::size_t k, std::size_t span, const std::vector<bool>& stops,
                   const std::vector<bool>& silent, const WordSet& symbols);

// The score of the words that may name a value against an input's word set: as the context
// score, but a word written twice counts with its larger weight ("stack of 80 cells": "cells"
// right after the number).
float naming_score(const std::vector<ContextWord>& words, const WordSet& set, const TextMapOf<float>& weights);

// The input among `columns` that the words name, scored against each column's word set, with the
// placement's margin of 1.5 times the score of every other; none else.
std::optional<std::size_t> input_named_by(const std::vector<ContextWord>& words, const std::vector<const WordSet*>& sets,
                                          const std::vector<std::size_t>& columns, const TextMapOf<float>& weights);

// The input among `columns` that a value's own words name: the one the words before it or those
// after it name (input_named_by), when the two do not name two inputs; none else.
std::optional<std::size_t> input_named_by(const OwnWords& own, const std::vector<const WordSet*>& sets,
                                          const std::vector<std::size_t>& columns, const TextMapOf<float>& weights);

// What the question writes of one choice input: the value to place (a choice, or the text the
// question writes where it does not say one choice: "lagging or leading", "not lagging", a word
// that reads as no choice), the doubt that comes with such a text, and the tokens of the contrary
// words it read ("not" of "leading, not lagging").
struct ChoiceWritten {
  std::optional<std::string> value;
  std::optional<std::string> doubt;
  std::vector<std::size_t> negations;
  std::vector<std::size_t> numbers;  // the number tokens of the writings read ("1994" of "Young 1994")
};
// A choice is written as its own words anywhere ("lagging", "open rack glass glass"), in the other
// words engineers write it in ("capacitive", "wye", "Kasten-Young"), or in short forms next to the
// quantity it qualifies ("pf 0.8 lead", "Y-connected"); one written after "not" is not the value
// ("not lagging but leading", "leading (not lagging)"). Nothing written: no value, no doubt.
ChoiceWritten read_choice(const InputSpec& input, std::span<const AskToken> tokens, const TextMapOf<float>& known_words);

// A question with the values it withdraws taken out: a value the question corrects ("R0 = 0.5
// ohm, I mean 0.05 ohm", "11 kV, sorry, 33 kV", "a, correction: b", "a - no, b") or writes after
// "not" beside the value it states ("not 30 but 20 degrees", "20 degrees (not 30)", "20, not
// 30") leaves only the value that stands, in the unit written with either; each such value is
// named in a note. The number forms are those of the tokens (read_whole_numbers) and stay
// aligned with them.
struct Settled {
  std::vector<AskToken> tokens;
  NumberForms numbers;
  std::vector<std::string> notes;
};
Settled settle_restatements(std::span<const AskToken> tokens, const NumberForms& numbers);

// Of outputs the asked words fit alike (`tied`), the ones the asked clause says by a word of what
// happens to the quantity ("how much hydrogen is fed", "… must be supplied", "… does it use"):
// those whose meaning holds a word of that flow ("hydrogen fed"), and the outputs of one quantity
// in other units with them (in the order of `tied`); empty when none or several quantities hold
// it. None when the asked clause writes no such word, or when no output of `tied` is told by one.
std::optional<std::vector<std::string>> outputs_of_asked_flow(const ProcedureSpec& procedure,
                                                             const std::vector<std::string>& tied,
                                                             std::span<const AskToken> tokens,
                                                             const QuantityPhrase& asked);

// The words of every writing of the input's choices, its own and the others.
std::vector<std::string> choice_writing_words(const InputSpec& input);

// Doubts the reading for the first contrary word of the question ("not", "without", "dont" ...)
// that it did not read with what it negates: the question's tokens as the reading read them.
void doubt_unread_contrary_words(AskReading& reading, std::span<const AskToken> tokens);

// "a", "a and b", "a, b and c".
std::string joined_with_and(const std::vector<std::string>& xs);
// The doubt of values of one kind that the words around them do not give to their inputs.
std::string untold_values_doubt(const std::vector<std::string>& values, const std::vector<std::string>& inputs);

}  // namespace ask
