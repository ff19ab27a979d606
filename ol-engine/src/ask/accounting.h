// The words of a question that state a quantity, accounted for before a reading is complete. A
// duration written in days, weeks, minutes or hours goes to an input that counts hours, converted
// exactly ("3 days": 72). Words that state a value as a part or multiple of another ("half its
// rated current", "twice 30 A", "75 % of 180 A", "at 75 % load") or a number in words ("three
// days", "five cells") are not read: the reading asks, quoting them, and the input they concern
// holds them as the question writes them, never the value they qualify nor its default, so that
// a form filled from the reading refuses them. The words of each kind (parts, multiples, numbers in
// words, ratings, bounds, periods, durations) are the reader's word sets (lexicon.h, read from
// data/ask/reader_words.tsv).
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/tokens.h"
#include "ask/words.h"
#include "pack/pack.h"

namespace ask {

// A unit of duration: the hours in one of it, or the number of it in an hour (a minute).
struct DurationUnit {
  double hours = 1;
  double per_hour = 1;
};
// The duration a word or a unit text writes (lower case), one of the reader's durations: "day",
// "week", "hour", "h", "hr", "minute", "min", "second", "sec", "s", "fortnight", "year", "yr" and
// their plurals (a year of 8760 hours, as a period's default is); none for any other.
std::optional<DurationUnit> duration_unit(std::string_view lower);
// Whether a word says over what period a duration is taken, one of the reader's period words:
// "in", "over", "for", "during", "within", "throughout".
bool period_word(std::string_view lower);
// Whether a dimension is that of time.
bool of_time(const DimExponents& d);
// x of the unit in hours: x times its hours, or x over its number in an hour.
double duration_in_hours(double x, DurationUnit unit);
// x of the unit a and y of the unit b added, in hours ("3 days and 12 hours": 84).
double duration_sum_in_hours(double x, DurationUnit a, double y, DurationUnit b);
// Whether an input is a plain number that counts hours ("hours in the period (default 8760)").
bool counts_hours(const InputSpec& input);
// The duration word right after the number at k ("3 days"), or after the article at k that counts
// one of it after a word of a period ("in a week", "over an hour", "for one day"); none else.
std::optional<std::size_t> duration_word_after(std::span<const AskToken> tokens, std::size_t k);
// Whether the word at k counts one duration: "a", "an" or "one" after "in", "over", "for",
// "during", "within" or "throughout", before a duration word.
bool duration_article_at(std::span<const AskToken> tokens, std::size_t k);
// Whether a word (lower case) is one of the words that state a quantity: a part or multiple, a
// number in words, a rating, a duration or a word of a period ("over").
bool in_quantity_tables(std::string_view w);
// Whether an input takes a part of another value, as a fraction or a percentage ("load as a
// fraction of the rating (or a percentage)", "slip (fraction or %)").
bool takes_part(const InputSpec& input);
// Whether an input that takes a part is the one a word after a percentage names, by a word its
// meaning writes whole: "load" names "load as a fraction of the rating", not "no-load current as
// a fraction of rated current".
bool takes_part_of(const InputSpec& input, std::string_view word);
// Whether the word after a percentage says what it is a part of ("at 75 % load", "75 % rating"),
// by its forms (none for a token that is no word).
bool part_of_word(const TokenForms& forms);
// A number of hours as a question reads it: "72", "1.5".
std::string hours_text(double hours);

// An input of the reading as the quantity words see it.
struct QuantityInput {
  const InputSpec* spec = nullptr;
  const WordSet* words = nullptr;
  std::optional<DimExponents> kind;                           // none for a plain number
  std::optional<std::pair<std::size_t, std::size_t>> placed;  // the tokens of the value placed on it
  std::string placed_text;                                    // that value as the question writes it
  std::string counts;                                         // the things it counts ("cell"), or empty
  bool hours = false;                                         // it counts hours (counts_hours)
};

// Words of a question that state a quantity the reading did not read: their tokens, the input
// they concern (none when the words do not tell one), what it holds, the doubt, and an input whose
// value the words' own number gave by mistake (the percentage of "at 75 % load" taken for a power
// factor), which loses it.
struct UnreadQuantity {
  std::size_t first = 0, last = 0;
  std::optional<std::size_t> input;
  std::string held;
  std::string doubt;
  std::optional<std::size_t> withdrawn;
};
// The unread quantities of a question for one capability: parts and multiples of other values and
// numbers in words, outside the asked phrase (`asked`) and the words of the capability itself
// (`own`, in index form), the words read in the forms of the tokens. `unit` marks the units
// written after numbers.
std::vector<UnreadQuantity> unread_quantities(std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                                              const std::vector<QuantityInput>& inputs, const WordSet& own,
                                              const std::vector<bool>& unit, const std::vector<bool>& asked,
                                              const TextMapOf<float>& weights);

}  // namespace ask
