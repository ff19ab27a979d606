// The question reader's lexicon: what kind of English word a token of a question is, and whether
// its ordinary sense beside a stated value leaves that value as it is (plain) or makes it other
// than the one the input takes (a qualifier: it bounds, changes, compares, dates, negates,
// conditions, multiplies or corrects it).
//
// Two built-in tables answer. The function words (data/ask/function_words.tsv) are English's
// closed classes, written whole, each word with its class and qualifier; the table is read once,
// on first use, into a small map. Every other word is looked up in WordNet 3.0, read at build
// time into a table the program embeds (ask/lexicon_blob.h: every single-word lemma with its parts
// of speech, and the morphology's exception lists) and searched in place, so that it costs no
// start-up work and nothing is read from disk. A word reaches its lemmas through WordNet's own
// morphology: the exception list, the word itself, then the rules of detachment. The qualifier
// classes of content words come from WordNet too: seed synsets of each class are expanded at
// build time through chosen relations and every word of the expansion is reviewed once
// (data/ask/qualifier_seeds.tsv, qualifier_review.tsv); a kept word takes its class. A word that
// is no lemma but an adjective's comparative or superlative (reached through the exception list
// or the rules "er", "est" -> "", "e") is a comparison (comparative) or a bound (superlative).
//
// A lookup is one search of the function-word map and, for a word it does not hold, a few binary
// searches of the table (the word's exception entries, the word itself, each base a rule makes);
// nothing is allocated for a word without apostrophes. The WordNet licence is kept beside the data
// (data/ask/WORDNET-LICENSE).
//
// Beside the classes, the reader's own word sets (data/ask/reader_words.tsv): the words with which
// a question states a quantity other than by a number and its unit (parts, multiples, numbers in
// words, ratings, bounds, periods, durations) and the short forms of words of the model. No class
// of English words holds them as they are; the table is read once, on first use, as the function
// words are, and every step that asks whether a word is one of them asks here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ask {

enum class Qualifier : std::uint8_t { None, Bound, Change, Comparison, Time, Negation, Condition, Multiplier, Correction };
// "plain", "bound", "change", "comparison", "time", "negation", "condition", "multiplier", "correction".
std::string_view qualifier_name(Qualifier q);

enum class LexClass : std::uint8_t { Function, Content, Unknown };

struct Lexeme {
  LexClass cls = LexClass::Unknown;
  Qualifier qualifier = Qualifier::None;
  // A function word: its class ("article", "determiner", "quantifier", "pronoun", "preposition",
  // "complex" (a word of a complex preposition), "conjunction", "auxiliary", "modal", "particle",
  // "adverb", "interjection", "numeral", "contraction"); a content word: "noun", "verb", "adjective" or "adverb", the part of speech
  // of the lemma that decided.
  std::string_view grammar;
  std::string_view lemma;  // the lemma or the function word found; empty when unknown
  // A content word one of whose lemmas is a period of time in the part of speech that reaches it:
  // its first sense a noun of time ("decade", "summer"), or an adjective or adverb derived from one
  // ("daily").
  bool period = false;
  // A content word: the parts of speech its lemmas are reached in (bits kNoun 1, kVerb 2, kAdj 4,
  // kAdv 8 of lexicon_blob.h), so that a word that may be a noun or a verb is told as such.
  std::uint8_t pos = 0;
  // A content word one of whose nouns is a device that protects, switches, feeds or measures
  // ("fuse", "breakers", "meter"): the seeds and the review of data/ask/device_seeds.tsv,
  // device_review.tsv.
  bool device = false;
};

// A word as a question writes it, in lower case (apostrophes and inner hyphens kept): the
// function-word table first (the word as written, then without apostrophes), then WordNet through
// its morphology (the word without apostrophes, in every part of speech: noun, verb, adjective,
// adverb): a content word with the qualifier class of the first of its lemmas the classes hold,
// else of the comparative or superlative rule, else plain with its first lemma; else unknown.
Lexeme lexicon_lookup(std::string_view lower);

// WordNet's morphology for one part of speech ('n', 'v', 'a', 'r'): the bases the exception list
// gives, the word itself when it is a lemma, then the rules of detachment (noun: s, ses, xes,
// zes, ches, shes, men, ies; verb: s, ies, es, es, ed, ed, ing, ing; adjective: er, est, er, est;
// adverb: none), each base kept only when it is a lemma of that part of speech; in that order,
// without repeats. Apostrophes are taken out of the word first, and lemmas are written without them.
std::vector<std::string> wordnet_lemmas(std::string_view word, char pos);
// Whether WordNet holds the lemma (without apostrophes) in that part of speech.
bool wordnet_has_lemma(std::string_view lemma, char pos);
// The class a lemma is kept in, or None.
Qualifier wordnet_qualifier(std::string_view lemma);
// Whether the review keeps the lemma's class as no sense of it in that part of speech ('n', 'v'):
// a word reached there is plain ("recorded", "lasts").
bool wordnet_plain_as(std::string_view lemma, char pos);

// Every entry of the function-word table, in the table's order (a word written in several
// classes appears once for each).
struct FunctionWord {
  std::string_view word;
  std::string_view grammar;
  Qualifier qualifier;
};
const std::vector<FunctionWord>& function_words();

// Every kept qualifier word, in byte order, with its class.
struct QualifierWord {
  std::string_view word;
  Qualifier qualifier;
};
std::vector<QualifierWord> qualifier_words();

// The reader's word sets, as reader_words.tsv names them: "part", "multiple", "number", "rating",
// "part-of", "bound", "possessive", "period", "duration", "abbreviation", "approximation", "ordinary",
// "tolerance", "coordinating", "per-item", "condition", "back", "together", "bound-phrase", "object",
// "supplier", "component", "other", "instrument", "instrument-transformer", "value-word".
enum class ReaderSet : std::uint8_t {
  Part, Multiple, Number, Rating, PartOf, Bound, Possessive, Period, Duration, Abbreviation, Approximation, Ordinary,
  Tolerance, Coordinating, PerItem, Condition, Back, Together, BoundPhrase, Object, Supplier, Component, Other,
  Instrument, InstrumentTransformer, ValueWord
};
inline constexpr std::size_t kReaderSets = 26;
std::string_view reader_set_name(ReaderSet set);

// A word of the reader's sets (lower case; a bound is two words, "at least", a tolerance three,
// "give or take"), with the sets that hold it and what they give it.
struct ReaderWord {
  std::string_view word;
  std::uint32_t sets = 0;          // a bit for each ReaderSet that holds it
  double hours = 0, per_hour = 0;  // a duration: the hours in one of it, the number of it in an hour
  // An abbreviation: the word it stands for; an instrument: a unit of what it reads; an object:
  // the nouns, one blank between two, of the objects it is one of ("*" for any).
  std::string_view full;
  bool in(ReaderSet set) const { return (sets >> static_cast<int>(set)) & 1u; }
};
// The word's entry, or none for a word no set holds.
const ReaderWord* reader_word(std::string_view word);
// Whether the set holds the word.
bool in_reader_set(ReaderSet set, std::string_view word);
// Every word of the sets, once each, in the table's order of its first entry.
const std::vector<ReaderWord>& reader_words();

}  // namespace ask
