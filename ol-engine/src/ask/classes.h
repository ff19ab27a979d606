// Every token of a question in one class, decided once per question, right after its tokens are
// settled (numbers read whole, restatements settled) and before any capability reads it. The
// steps of every reading read these classes; none of them decides again what a word is:
//   - a number; a unit written after a number or after "in"; a list in brackets; a mark (any other
//     token that is no word);
//   - a word of the model: a word of a capability's name, key, topic, keywords, documented
//     questions, of the meanings of its inputs and outputs or of its choices (in index form), a
//     symbol of an input or an output or a piece of one, or an abbreviation of such a word ("temp");
//   - a function word: one of English's closed classes (data/ask/function_words.tsv);
//   - a content word: a lemma of WordNet, found through WordNet's own morphology;
//   - unknown: none of these (an abbreviation, a name, a misspelling).
// Any word, and the marks of comparison ("<", ">"), may also carry a qualifier class (lexicon.h):
// it bounds, changes, compares, dates, negates, conditions or multiplies a value, or corrects one
// in other words; a phrase that gives a value a tolerance ("give or take") bounds it. What a
// word qualifies, and so whether it counts, is decided by where it stands (reading/attach.h). A
// preposition of extent, time or comparison ("over", "under", "above", "within", "after", "like")
// qualifies a value only where a value is its object ("over 400 V", "in excess of 5 A"); before
// anything else it is plain ("under load", "above sea level", "after the fault"). A word written
// with "-" is classed whole where the model, the function words or WordNet hold it whole, else by
// its pieces: unknown where a piece is unknown, a word of the model where every piece is one, and
// with the qualifier class of its first piece that has one.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ask/index.h"
#include "ask/lexicon.h"
#include "ask/tokens.h"

namespace ask {

enum class TokenClass : std::uint8_t { Number, Unit, List, Mark, Model, Function, Content, Unknown };

struct WordClass {
  TokenClass cls = TokenClass::Unknown;
  Qualifier qualifier = Qualifier::None;
  // The qualifier the word has wherever it stands: a preposition of extent keeps it here where
  // no value is its object ("415 V or above").
  Qualifier written = Qualifier::None;
  bool model = false;      // a word of the model, whatever its class
  bool operation = false;  // a mark of an arithmetic operation: "*", "/", "+", "-", "^", "÷", "±", "∓", "√"
  bool opener = false;     // a preposition or a conjunction: it opens a phrase of its own
  bool period = false;     // a content word for a period of time ("decade", "summer", "daily")
  std::string_view grammar;  // the function word's class, or the part of speech of the content word's lemma
  std::uint8_t pos = 0;      // the parts of speech a content word's lemmas are reached in (Lexeme::pos)
  bool approximation = false;  // it approximates a stated value ("roughly", "approximately", "about")
  bool ordinary = false;       // it calls a value the ordinary one ("typical", "standard", "nominal")
  bool device = false;         // a noun of a device that protects, switches, feeds or measures ("fuse", "meter")
  bool qualifies() const { return qualifier != Qualifier::None; }
  // Whether the word may be a noun (a word no lexicon holds is a name, a word of the model too), or
  // a verb.
  bool noun() const { return cls == TokenClass::Unknown || (pos & 1) != 0 || (model && pos == 0); }
  bool verb() const { return (pos & 2) != 0; }
  bool word() const { return cls == TokenClass::Model || cls == TokenClass::Function || cls == TokenClass::Content ||
                             cls == TokenClass::Unknown; }
};

// Whether a word (lower case, without apostrophes, or in index form) is a word of the model.
bool model_word(const QuestionIndex& index, std::string_view text, std::string_view index_form);

// The full word an abbreviation of a word of the model stands for ("temp": "temperature"), one of
// the reader's short forms (lexicon.h, data/ask/reader_words.tsv); none for another word.
std::optional<std::string_view> abbreviated_word(std::string_view word);

// The class of every token; `unit` marks the tokens of the units written after numbers.
std::vector<WordClass> classify_tokens(std::span<const AskToken> tokens, const std::vector<TokenForms>& forms,
                                       const std::vector<bool>& unit, const QuestionIndex& index);

}  // namespace ask
