// The free reader's words: its word tables, word sets built from inputs and texts, the phrases
// that name quantities and the asked quantity, the output a question asks for, the words around a
// stated value with their weights, and the one-to-one assignment of values to inputs by score.
// What reads a question's words takes them in the forms made once for its tokens (token_forms):
// a word is reduced to its forms once per question, not again by each step that reads it. A
// capability's texts, which have no such forms, are read by the functions that take a text.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/index.h"
#include "ask/tokens.h"
#include "pack/pack.h"

namespace ask {

using WordSet = TextSet;

bool is_connector_word(std::string_view w);
bool is_yes_no_lead_word(std::string_view w);
// A question verb, or a contraction of one ("what's", "whats", "what're", "how's").
bool is_question_verb(std::string_view w);
// The question verb a word reads as: itself, or the verb of a contraction; none for other words.
std::optional<std::string_view> question_verb_of(std::string_view w);
bool is_listing_word(std::string_view w);
bool is_arithmetic_word(std::string_view w);
bool is_contrary_word(std::string_view w);
// Whether a word is one of the reader's word tables: a stop word, a connector, a yes/no lead word,
// a question verb, a leading filler, a qualifier preposition or a word skipped inside a qualifier,
// a listing word.
bool in_word_tables(std::string_view w);

// Word tokens' lower-case texts split at "-", empty pieces dropped, apostrophes removed.
std::vector<std::string> collect_word_pieces(std::span<const AskToken> tokens);
// The same pieces of a question's tokens, from their forms.
std::vector<std::string> collect_word_pieces(std::span<const TokenForms> forms);
WordSet word_set_from_words(std::vector<std::string> words);
// The words of the input's meaning (a hyphenated word with its pieces, as a question is cut), the
// normalised pieces of its symbol split at "_" and the normalised symbol itself.
WordSet input_word_set(const InputSpec& input);
// Lower case, "-" and "_" as blanks, tokenised, word pieces.
std::vector<std::string> symbol_phrase_words(std::string_view text);
// The pieces of a text between every separator, empty ones included.
std::vector<std::string_view> split_all(std::string_view s, char sep);
// Every piece between separators (empty ones too), normalised.
std::vector<std::string> split_normalized_words(std::string_view text, char separator);
// Whether a token is the word `w` (lower case).
bool is_word(const AskToken& t, std::string_view w);
// Whether the letters of an ordinal ("st" of "21st") are written right after the token at k.
bool ordinal_after(std::span<const AskToken> toks, std::size_t k);
// Whether a token is a mark that ends a sentence: ".", "?", "!" or ";".
bool sentence_end(const AskToken& t);
// Whether a token is a pronoun that is the subject of a verb: "I", "we", "you", "they".
bool subject_pronoun(const AskToken& t);
// Content words of at least 3 characters, without "-", not listing words; the pieces of a
// hyphenated word count as words of their own ("Hay-Davies" gives "hay" and "davies").
WordSet significant_word_set(std::string_view text);
void insert_significant_word(WordSet& set, std::string_view word);
// The first word of at least 3 characters that is no stop or listing word and not excluded.
std::optional<std::string> next_significant_word(const std::vector<std::string>& words, const WordSet& exclude);
std::size_t shared_word_count(const WordSet& a, const WordSet& b);

struct QuantityPhrase {
  std::vector<std::string> words;      // at most 8
  std::vector<std::string> qualifier;  // at most 6
  std::vector<std::size_t> positions;            // the token of each of `words`
  std::vector<std::size_t> qualifier_positions;  // the token of each of `qualifier`
  std::string preposition;                       // the word that opens the qualifier
  std::vector<std::size_t> filler_positions;     // the leading fillers passed over ("the total real loss")
  // Of the asked phrase only: the words of "in ..." or "per ..." right after it and its qualifier,
  // what the answer is asked in or per ("equation of time in seconds", "emf per phase").
  std::vector<std::string> tail;
  std::vector<std::size_t> tail_positions;
};
QuantityPhrase quantity_phrase_words(std::span<const AskToken> tokens, std::size_t start, std::size_t end);
// The same of a question's tokens, its words taken from their forms.
QuantityPhrase quantity_phrase_words(std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                                     std::size_t start, std::size_t end);
// Whether the word at i asks as a question verb (a verb or a contraction of one; "state" not
// when "of" follows it).
bool question_verb_at(std::span<const AskToken> tokens, std::size_t i);
// (the last question verb, the end of its sentence).
std::pair<std::size_t, std::size_t> question_verb_span(std::span<const AskToken> tokens);
std::vector<std::string> asked_phrase_words(std::span<const AskToken> tokens);
// The phrase of the asked quantity, with the tokens its words stand at (its qualifier is read
// when the phrase is, but asked_phrase_words keeps the phrase words only); with the forms of the
// tokens, its words are taken from them.
QuantityPhrase asked_phrase(std::span<const AskToken> tokens);
QuantityPhrase asked_phrase(std::span<const AskToken> tokens, std::span<const TokenForms> forms);
// The positions of the outputs a word names: by the head word of the meaning or a symbol piece.
// With `asides`, a meaning's asides in brackets of words only are passed over ("maximum (pull-out)
// torque" names a torque).
std::vector<std::size_t> find_output_by_head_word(const std::vector<OutputSpec>& outputs, std::string_view word,
                                                  bool asides = false);
// The phrase words of a whole text (with `asides`, its asides in brackets of words only passed over).
std::vector<std::string> phrase_words_of(std::string_view text, bool asides = false);
std::vector<std::string> split_hyphen_words(const std::vector<std::string>& words);
// The output a question asks for, or none when its words do not single one out.
std::optional<std::string> choose_asked_output(const ProcedureSpec& procedure, std::span<const AskToken> tokens,
                                               std::span<const TokenForms> forms);
// The same choice for the question's asked phrase (asked_phrase of the tokens), and when the head
// word of the asked phrase fits several outputs equally well (no target), those outputs in
// declared order. The free reader reads the outputs' meanings with their asides passed over
// (`asides`).
struct AskedOutputChoice {
  std::optional<std::string> target{};
  std::vector<std::string> tied{};
  // The output whose words the asked phrase names, when the target is another in its place (the
  // phase current of a fault asked as its "fault current", named by the neutral current's words).
  std::optional<std::string> asked_as{};
  // Words of the asked phrase that the choice read as a name of the output ("phase", "c" of "phase
  // c current").
  std::vector<std::string> read_words{};
};
AskedOutputChoice asked_output_choice(const ProcedureSpec& procedure, std::span<const AskToken> tokens,
                                      std::span<const TokenForms> forms, const QuantityPhrase& asked,
                                      bool asides = false);
// The output a question in free words asks for: the choice above, then where the question's
// words single one out better. (1) Its qualifiers: of the outputs whose words hold the head word,
// the one holding the most words of the asked phrase, then of the name with a number written where
// the phrase ends ("transformer 2") and of the fillers before it ("total"), when one holds more
// than every other ("absolute air mass", "mean wind speed", "apparent power of transformer 1",
// "total cells"). (2) The unit it is
// asked in ("in kW", "in kWh per kg"): of the chosen output and the outputs whose symbols begin
// with the same piece (the same quantity in other units: P and P_kW), or of the tied outputs, the
// one in that unit. (3) A current of the capability's subject ("fault current"): an output whose
// meaning says a kind of it that the question does not ("neutral (earth) current") gives way to
// the primary output when the primary's meaning names no quantity in words ("|I_b| (pu)"); with
// "phase a", to the output written as the primary is for that phase ("|I_a|").
AskedOutputChoice named_output_choice(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                      std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                                      const QuantityPhrase& asked, const WordSet& question_words);
// The words of an output's meaning without its asides in brackets of words only, the pieces of
// its symbol and the symbol.
WordSet output_plain_words(const OutputSpec& output);
// Of outputs the asked phrase fits alike, the one that a qualifier opened by "in", or the words of
// "in ..." or "per ..." after the asked phrase ("declination in radians", "emf per phase": what
// the answer is asked in or per), name when they name exactly one; else the first declared.
std::string first_of_tied_outputs(const ProcedureSpec& procedure, const std::vector<std::string>& tied,
                                  const QuantityPhrase& asked);

struct ContextWord {
  std::string word;
  float weight;
};
// Up to 6 words before the value at token i (1.0, 1.0, then 0.8) and 3 after its unit of k tokens
// (1.5, 0.5, 0.5), each word's pieces in index form (from `forms`) but for stop words. A token
// marked in `stops` ends a walk as a number does; one marked in `silent` is walked over as usual
// but gives no word.
// With `sides`, which of the words may name this value rather than a value next to it: of the
// words between two values, those after the last stop word between them ("of", "at") name the
// later value, those before the first the earlier one, those between neither; with no stop word
// between, all name the later one. The first `before` words of the list and the `after` words
// from `before_total` on are this value's.
struct ContextSides {
  std::size_t before = 0, before_total = 0, after = 0;
};
std::vector<ContextWord> context_words_around(std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                                              std::size_t i, std::size_t k, const std::vector<bool>* stops = nullptr,
                                              const std::vector<bool>* silent = nullptr, ContextSides* sides = nullptr);
float context_score(const std::vector<ContextWord>& words, const WordSet& set, const TextMapOf<float>& weights);

struct ScoreAssignment {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<std::size_t> free_rows, free_columns;
};
// Pairs rows with columns best score first; a pair is barred while its row's best score in another
// column not yet assigned, or the best score of its column in another row not yet assigned, times
// `ratio` exceeds it.
ScoreAssignment assign_by_score(const std::vector<std::vector<float>>& matrix, std::size_t rows, float ratio);

// ln(N / 15 + 1) in 32-bit floats: the weight of a word that is significant in the index.
float significant_weight(const QuestionIndex& index);

}  // namespace ask
