// What one reading knows of each word of the question once the steps that read values have run:
// which tokens a step read (a value's unit, an assignment, a list, a choice, the asked phrase, a
// date, the words of a quantity a step doubted itself), which run whole a name of the capability
// or of one of its outputs, which words of the asked phrase's qualifier no name of the capability
// holds, and which input a word names. The attachment step (attach.h) and the coverage
// (steps.h, cover_every_word) read the question through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ask/reading/state.h"

namespace ask {

struct Wording {
  explicit Wording(ReadingState& s);

  ReadingState& s;
  std::vector<bool> read;                // covered by what a step read
  // Of each token, the dimension of the unit it writes as a word ("volts": that of "V"), if any.
  std::vector<std::optional<DimExponents>> unit_word_dims;
  std::vector<bool> name_of_capability;  // a word of the capability's name written whole
  // The runs of words of an output's meaning written whole ("at maximum efficiency"), first to last.
  std::vector<std::pair<std::size_t, std::size_t>> output_runs;
  std::vector<bool> asked_qualifier;  // a qualifier of the asked words that no name of the capability holds
  std::vector<std::string> symbols;   // the inputs' symbols, lower case
  // The plain words of each output's meaning, where the index has the capability's.
  const std::vector<TextSet>* output_words = nullptr;

  const WordClass& cls(std::size_t k) const { return s.classes[k]; }
  bool word_at(std::size_t k) const { return k < s.n && s.toks[k].kind == AskTokenKind::Word; }

  // Whether the forms of the word at k pass `test` (the form's position): the whole word, or each
  // of its pieces at "-".
  template <class Test>
  bool every_form(std::size_t k, Test test) const {
    const std::size_t forms = s.forms[k].text.size();
    if (forms == 0) return false;
    if (test(std::size_t{0})) return true;
    if (forms == 1) return false;
    for (std::size_t i = 1; i < forms; ++i)
      if (!test(i)) return false;
    return true;
  }

  // Whether the word at k names the declared input at `input`: its symbol, or a word of its
  // meaning in index form (a plural in "es" as its singular: "losses", "buses").
  bool names(std::size_t k, std::size_t input) const;
  bool symbol_of(std::size_t k, std::size_t input) const;
  // The inputs the word at k names, a bit each (the first 64 inputs), found on first asking.
  std::uint64_t named_inputs(std::size_t k) const;
  bool names_at(std::size_t k, const InputSpec& in) const;
  // Whether the word at k names some declared input.
  bool names_an_input(std::size_t k) const;
  // Whether the word at k is a word of the name of the declared input at `input`: its symbol, or
  // a word of its meaning outside brackets (not "default" of "connection (star or delta, default
  // star)").
  bool in_name_of(std::size_t k, std::size_t input) const;
  // Whether the word at k names the input `in` and no step read it as something else (the words
  // of the asked phrase's qualifier that name it right before its value are its name: "for
  // surface tilt 30").
  bool its_name(std::size_t k, const InputSpec* in) const;
  // Whether the token at k is read only as a word of the asked phrase or its qualifier.
  bool asked_only(std::size_t k) const;
  // Whether a word is one of the capability's name, topic or keywords, or a symbol of it: it says
  // what the value belongs to ("a 400 V induction motor", "the Faiman model at 800 W/m^2").
  bool capability_at(std::size_t k) const;
  // Whether a word is one of the capability's name, topic or keywords.
  bool title_at(std::size_t k) const;
  // Whether the word at k is a per-item word where the input is per item: "per cell", "each phase"
  // (the word after it names the input), "0.3 ohm per phase" (its meaning takes it per phase).
  bool per_item_name(std::size_t k, const InputSpec& in) const;
  // Whether the word at k is a word of a name it stands in: of the input `in` its value is placed
  // on, or of the capability's name written whole; a per-item word where the input is per item
  // ("0.7 V per cell"); the unit of a per-unit value ("0.2 pu").
  bool name_word(std::size_t k, const InputSpec* in) const;
  // A conjunction that opens a clause of its own ("if", "when", "unless"), not one that joins
  // words ("and", "or").
  bool opens_clause(std::size_t k) const;
  // Whether a number stands before the token at k and another after it, in its clause ("3 stacks *
  // 40 cells"; not "1 m/s for glass/polymer modules").
  bool between_numbers(std::size_t k) const;

 private:
  mutable std::vector<std::uint64_t> named_;
  mutable std::vector<bool> named_known_;
  void mark_capability_name();
};

inline bool function_of(const WordClass& c, std::string_view grammar) { return c.cls == TokenClass::Function && c.grammar == grammar; }
// A word that begins a noun phrase of its own: an article, a determiner, a quantifier.
inline bool determiner(const WordClass& c) {
  return function_of(c, "article") || function_of(c, "determiner") || function_of(c, "quantifier");
}
inline bool preposition(const WordClass& c) { return function_of(c, "preposition") || function_of(c, "complex"); }
// A word that may stand in a noun phrase: a word of the model, a content word, an unknown token.
inline bool phrase_word(const WordClass& c) {
  return c.cls == TokenClass::Model || c.cls == TokenClass::Content || c.cls == TokenClass::Unknown;
}

// The words of a function-word class that the reading tells apart (reader_words.tsv's sets).
bool coordinating(const AskToken& t, const WordClass& c);  // "and", "or", "plus" ...: it joins words
bool per_item_word(const AskToken& t);                      // "per", "each" ...: a value per item
bool points_back(const AskToken& t);                        // "it", "they" ...: to a value or an input before
bool opens_condition(const AskToken& t);                    // "if", "suppose" ...: a condition
bool points_to_the_values(const AskToken& t);               // "these", "all" ...: to the stated values together

}  // namespace ask
