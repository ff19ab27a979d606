// Reading a question as a call of one procedure capability: the values it writes as assignments,
// the lists it writes, the numbers it states (placed by the words around them), the choice words,
// the inputs still needed, the asked output and the reasons the capability may not fit (each a
// step of its own under ask/reading/, in the order reading/steps.h gives). And the ordering of
// readings and the choice among them; and the number forms (reading/numbers.cpp).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ask/answer.h"
#include "ask/classes.h"
#include "ask/index.h"
#include "ask/tokens.h"
#include "ask/words.h"
#include "pack/pack.h"

namespace ask {

// A reading of a procedure capability (its doubts are the reasons it does not fit; its unread
// count the stated values it does not place).
using CapabilityReading = AskReading;

CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens);

// How a question writes its numbers, as the free reader reads them (read_whole_numbers).
struct NumberForms {
  // Of each token, for a number made of several tokens ("1,746", "2e-10"), its text as written.
  std::vector<std::string> written;
  // Runs of three or more numbers joined by commas without blanks that are no digit groups
  // ("3,5,8"), as (first token, last token): a list to a capability that takes one, else unread.
  std::vector<std::pair<std::size_t, std::size_t>> glued;
  // Numbers the reader cannot read ("2e-1.5A"): a doubt for every reading.
  std::vector<std::string> doubts;
  // Of each token, a number written in a form that is no one value the reader reads, which it
  // made one token ("2 000", "3x10^-9", "18 to 22", "6-9", "not 30" where nothing says what
  // it is instead, "4\u030115" with a mark between its digits, "1'50", a decimal comma "0,8"): the
  // input it is placed on takes the text as written, with a doubt, never a number. A number whose
  // point may group thousands ("5.000": 5, or 5000) is one token too: the input takes both
  // readings joined by "or" (ThousandsPoint).
  enum class Doubtful : std::uint8_t { No, Form, Range, Negated, ThousandsPoint };
  std::vector<Doubtful> doubtful;
  // The dates written in digits ("21.06.2024", "2024-06-21", "21/06", "21.06."), each one symbol
  // token that is no number: (the token, the date as written).
  std::vector<std::pair<std::size_t, std::string>> dates;
};
// The tokens with each number read whole: digits grouped by commas (a comma, no blank, exactly three
// digits: "1,746", "12,500.5") or by apostrophes ("1'500", "1'500'000.5") one number, an exponent
// form whose unit is glued to it ("2e-10A", "3e8m") one number followed by its unit, and a sign
// written against a number after a name ("UTC-5", "UTC+5.5") the number's sign. Digits grouped by
// blanks ("2 000") or by apostrophes in groups of other than three digits ("1'50"), a power of
// ten written out ("3x10^-9", "3*10^-9"), a range ("18 to 22", "6-9", "between 18 and 22", "18
// degC to 22 degC") and a number with a character between its digits that no number holds ("4\u030115":
// a combining mark, U+2800) are each one token marked doubtful; so is a number whose point may
// group thousands ("5.000", "12.000") where no other number of the question tells the point
// ("0.8", "1,500"), and two numbers joined by a comma that are no digit groups ("0,8", "1,74",
// "0,800": a decimal comma). Numbers written in decimal digits of other scripts, or mixing
// scripts, are read first as the ASCII digits they stand for ("4\u06615" is 415). A date written
// in digits is one symbol token, listed in the forms' dates: a day, a month and a year with points,
// slashes or hyphens between them ("21.06.2024", "2024-06-21", "06/21/2024"), a month and a year
// ("06/2024", "2024-06"), a day and a month with a slash or a hyphen where no fraction or pair is
// ("21/06", "06/21", "21-06"), or with a point between them after a word that says a date follows
// ("on 21.06") or a point after each where the sentence goes on after them ("21.06. at noon").
std::vector<AskToken> read_whole_numbers(std::span<const AskToken> tokens, NumberForms& forms);

// Whether a number of the question may group thousands with its point ("5.000 W" in a question
// that writes no decimal point otherwise): the question then says no one value there.
bool writes_thousands_point(std::span<const AskToken> tokens);

// The text of tokens first..last as written: a blank before each that had one.
std::string written_span(std::span<const AskToken> t, std::size_t first, std::size_t last);

// What the reading of every candidate takes from the question alike: the forms of every token
// (token_forms: each word reduced once, and read from here by every step), the tokens of the
// units written after numbers (and after "in"), the asked phrase with its tokens, the word pieces
// and the question word set (the pieces in index form), how its numbers are written, and the
// class of every token (classes.h).
struct QuestionMarks {
  std::vector<TokenForms> forms;  // of each token; empty for a token that is no word
  std::vector<bool> unit;
  QuantityPhrase asked;
  std::vector<bool> asked_words;
  std::vector<std::string> pieces;
  WordSet words;
  NumberForms numbers;
  std::vector<WordClass> classes;  // of each token
};
QuestionMarks question_marks(std::span<const AskToken> tokens, const QuestionIndex& index);
CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens, const QuestionMarks& marks);

// Score descending, equal scores by key in byte order; stable.
void sort_readings(std::vector<AskReading>& readings);
// Keeps, in order, the readings whose key is that of one of the formula capabilities.
void retain_readings_of(std::vector<AskReading>& readings, const std::vector<RelationSpec>& relations);
// The normalised phrase words of the meaning of the reading's target output; none without them.
std::optional<std::vector<std::string>> target_phrase_words(const Pack& pack, const AskReading& reading);
// The complete readings after the best complete one that come close to it (1.2 times its score,
// or 2 times when they ask for the same output).
std::vector<const AskReading*> alternative_readings(const Pack& pack, const AskReading& best,
                                                    std::span<const AskReading* const> rest);

// The answer made of the ordered readings of a question (none: out of scope, with the first four
// candidates as alternatives); `notes` go into the out-of-scope message.
Json decide_answer(const Pack& pack, const QuestionIndex& index, const std::vector<AskReading>& readings,
                   const std::vector<ScoredEntry>& candidates, const std::vector<std::string>& notes);

// After the given (formula) readings, the readings of the best procedure candidates (at most 12,
// none below 0.3 times the best score) of the question's tokens with the primes after symbols
// dropped ("R2'"), counts joined to their words and numbers read whole (read_whole_numbers), each with its bonus added and the notes that begin
// with "the wording" as doubts; all ordered, and every reading doubted for the first contrary word
// ("not", "dont" ...) of the question.
std::vector<AskReading> read_candidates(const Pack& pack, const QuestionIndex& index, std::span<const AskToken> tokens,
                                        const std::vector<ScoredEntry>& candidates, const std::vector<std::string>& notes,
                                        std::vector<AskReading> readings = {});

// One line of the reader's trace for a reading.
std::string reading_trace_line(const AskReading& reading);

}  // namespace ask
