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
#include "ask/lists.h"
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

// The words of a value that may name the input it belongs to: the name written right before it,
// the one written right after it, and with that one the words after it up to the next value, a
// comma, a listing word or the sentence's end (`further`: "11 kV on the high-voltage side").
struct OwnWords {
  std::vector<ContextWord> before, after, further;
};

// A stated value as the gate reads it, and an input open to the stated values.
struct GatedValue {
  std::optional<DimExponents> kind;    // its unit's dimension; none for a pure number
  std::string unit;                    // its unit as written ("kVA"); empty for none
  const OwnWords* own = nullptr;       // its own words
  bool listed = false;                 // paired by a list of names before it
  bool in_run = false;                 // written in a run of values of its kind
  std::optional<std::size_t> counted;  // the input whose things it counts
  std::string text;                    // as the question writes it
};
struct GatedInput {
  std::optional<DimExponents> kind;  // the dimension of its kind; none for a pure number
  std::string unit;                  // its kind's unit ("VA")
  const WordSet* words = nullptr;    // its word set
  std::string symbol;
};
// The groups of (value, input) placements of one kind, two or more, that the question does not
// tell apart (told_apart over the evidence of each: a list of names before them, a unit only its
// input of the kind is in, the things it counts, its own words naming its input with the
// placement's margin; a value in a run has no words of its own), in the order of their first
// value, each with its doubt naming the values and the inputs.
struct UntoldGroup {
  std::vector<std::pair<std::size_t, std::size_t>> placements;
  std::string doubt;
};
std::vector<UntoldGroup> untold_placements(std::span<const GatedValue> values, std::span<const GatedInput> inputs,
                                           std::vector<std::pair<std::size_t, std::size_t>> placements,
                                           const TextMapOf<float>& weights);

// Whether a token links a name to the value after it: "=", ":", "of", "is", "are", "was",
// "were" or "be" ("resistance of 4 ohm", "R = 4 ohm", "R and X are ...").
bool links_name_to_value(const AskToken& t);

// The unit a unit text is written in without its prefix, when the unit is one of `units` ("kVA"
// of "VA"); the position in `units`, or none.
std::optional<std::size_t> unit_without_prefix(std::string_view text, const std::vector<std::string>& units);

// Whether values of one kind placed on inputs of that kind are told apart: each is tied to its
// input but for at most one, whose own words name no input of the kind: it takes the one input of
// the kind the others leave.
bool told_apart(std::span<const TiedValue> placed);

// The tie of a value placed on `input` whose own words name `named` (none: they name no input of
// its kind alone).
Tie tie_by_words(std::optional<std::size_t> named, std::size_t input);

// The own words of the value at token k (with `span` tokens of its unit after it), with their
// weights: the name words written right before it, back to a word that names nothing, after at
// most one linking word ("resistance of 4 ohm", "R = 4 ohm"), unless they follow another value
// right after it (they are its name), but for one of the `symbols` (the inputs' symbols, lower
// case); those right after its unit ("4 ohm resistance", "4 ohm of resistance"), and the further
// words after them. Tokens marked in `stops` (units) end the words before and right after it and
// give no further words, those in `silent` (the asked quantity's) give none, and those in
// `of_name` (the hyphenated words of the capability's name: "single-diode") no further words.
OwnWords own_words(std::span<const AskToken> tokens, std::span<const TokenForms> forms, std::size_t k, std::size_t span,
                   const std::vector<bool>& stops, const std::vector<bool>& silent, const std::vector<bool>& of_name,
                   const WordSet& symbols);

// The score of the words that may name a value against an input's word set: as the context
// score, but a word written twice counts with its larger weight ("stack of 80 cells": "cells"
// right after the number).
float naming_score(const std::vector<ContextWord>& words, const WordSet& set, const TextMapOf<float>& weights);

// The input among `columns` that the words name, scored against each column's word set, with the
// placement's margin of 1.5 times the score of every other; none else.
std::optional<std::size_t> input_named_by(const std::vector<ContextWord>& words, const std::vector<const WordSet*>& sets,
                                          const std::vector<std::size_t>& columns, const TextMapOf<float>& weights);

// The input among `columns` that a value's own words name: the one the words before it name
// (input_named_by), unless the name right after it names another; where the words before it name
// none, the one the words after it name, up to the next value (`further`); none else.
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
  std::vector<std::size_t> tokens;   // every token of the writings read, marks between their words too
};
// A choice is written as its own words anywhere ("lagging", "open rack glass glass"), in the other
// words engineers write it in ("capacitive", "wye", "Kasten-Young"), or in short forms next to the
// quantity it qualifies ("pf 0.8 lead", "Y-connected"); one written after "not" is not the value
// ("not lagging but leading", "leading (not lagging)"). Nothing written: no value, no doubt.
ChoiceWritten read_choice(const InputSpec& input, std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                          std::span<const WordClass> classes, const TextMapOf<float>& known_words);

// A question with the values it withdraws taken out: a value the question corrects ("R0 = 0.5
// ohm, I mean 0.05 ohm", "11 kV, sorry, 33 kV", "a, correction: b", "a - no, b") or writes after
// "not" beside the value it states ("not 30 but 20 degrees", "20 degrees (not 30)", "20, not
// 30", "a (sorry, b)", "a, actually b") leaves only the value that stands, in the unit written
// with either; restatements of a restated value compose ("a, sorry, b, I mean c", "not a but b,
// sorry, c": c). Each value that stands is named in a note with the values it replaces. A value after "not" with nothing in its place
// ("R not 1 ohm") becomes one doubtful number "not 1" (NumberForms::Doubtful::Negated), which an
// input holds as written. The number forms are those of the tokens (read_whole_numbers) and stay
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
                                                             std::span<const TokenForms> forms,
                                                             const QuantityPhrase& asked);

// Whether the symbol at i, before "=" or ":", ends a list of the `symbols` (the inputs', lower
// case) that a list of values follows ("R, X = 1 ohm, 2 ohm"): the values are the list's, paired
// in the order written, not the last symbol's.
bool symbols_listed_before_values(std::span<const AskToken> tokens, std::size_t i, const WordSet& symbols);

// The value written after "or" right after the value at the number token v and the tokens of its
// unit marked `used` ("400 V or 415 V": "415 V"), as written; its tokens are marked used. None
// when no "or" and number follow: a value given as "a or b" is neither of them alone.
std::optional<std::string> or_value_after(std::span<const AskToken> tokens, std::vector<bool>& used, std::size_t v);

// The things a number input counts: the word after "number of" that opens its meaning ("number
// of cells in series": "cell"), in index form; empty for an input that counts nothing. A whole
// number written right before that word ("60 cells") is that input's count.
std::string counted_things(const InputSpec& input);

// The tokens that write a hyphenated word of a capability's name ("fuel-cell", or "fuel" and
// "cell"): words that say which capability it is, not what an input of it is.
std::vector<bool> hyphenated_name_words_written(std::span<const AskToken> tokens, std::string_view name);

// The pieces of a word token at "-" ("no-load"), each lower case without apostrophes and as the
// question writes it ("No", "Load"; "3" of "three-phase" written "3 phase"); none for another
// token or an empty piece. With the token's forms, the pieces are taken from them.
std::vector<std::pair<std::string, std::string>> written_pieces(const AskToken& t);
std::vector<std::pair<std::string, std::string>> written_pieces(const AskToken& t, const TokenForms& forms);

// The words of every writing of the input's choices, its own and the others.
std::vector<std::string> choice_writing_words(const InputSpec& input);

// Doubts the reading for the first contrary word of the question ("not", "without", "dont" ...)
// that it did not read with what it negates: the question's tokens as the reading read them.
void doubt_unread_contrary_words(AskReading& reading, std::span<const AskToken> tokens,
                                 std::span<const TokenForms> forms);

// Whether a word (lower case) is one of the words that withdraw a value ("sorry", "actually") or
// say what happens to a quantity ("fed", "stored").
bool in_restatement_or_flow_tables(std::string_view w);

// "a", "a and b", "a, b and c".
std::string joined_with_and(const std::vector<std::string>& xs);
// The doubt of values of one kind that the words around them do not give to their inputs.
std::string untold_values_doubt(const std::vector<std::string>& values, const std::vector<std::string>& inputs);

}  // namespace ask
