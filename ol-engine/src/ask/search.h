// What the capability search shares with the question reader: the index words offered for a
// query word, and the relevance score of every index entry for a list of them. All scoring
// arithmetic is in 32-bit floats.
#pragma once
#include <cstdint>
#include <string>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ask/index.h"
#include "ask/tokens.h"

namespace ask {

// One index word offered for a query word: 1.0 exact, 0.85 or 0.7 prefix, 0.65 or 0.5 misspelt.
struct WeightedTerm {
  std::string term;
  float weight;
};

// The terms of one query word: at most 40, by weight descending, then term in byte order.
using ExpansionList = std::vector<WeightedTerm>;

struct ScoredEntry {
  std::uint32_t entry;  // position in the index's entries
  float score;
};

// The vocabulary words that match `word` (already normalised): exactly, as its prefix, or
// within one edit (words of 4 to 6 characters) or two edits (7 or more).
ExpansionList expand_query_word(const QuestionIndex& index, std::string_view word, bool unfinished);

// Levenshtein distance over characters, or none as soon as a row's least entry exceeds dmax.
std::optional<std::size_t> edit_distance_within(std::u32string_view a, std::u32string_view b, std::size_t dmax);

// One list per distinct content word of the question's core: the word itself, in index form from
// the forms of the core's tokens, at weight 1.0.
std::vector<ExpansionList> question_terms(std::span<const AskToken> core, std::span<const TokenForms> forms);

// The entries with a positive score, best first (equal scores by key in byte order).
std::vector<ScoredEntry> score_terms(const QuestionIndex& index, const std::vector<ExpansionList>& lists);

}  // namespace ask
