// The neutral words: words that can never bound, change, relate, date, count or identify a value
// (articles, pronouns, auxiliaries, verbs of having and stating, the framing of a question, the
// names of the field's objects), so that one written next to a stated value leaves its meaning
// as it is. The table is built-in data (data/ask/neutral_words.tsv), one entry a line with the
// category that says why the word changes nothing; an abbreviation stands for a full word and is
// neutral only where a capability holds that word.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ask/index.h"

namespace ask {

struct NeutralWords {
  TextMapOf<std::string> category;       // word -> its category
  TextMapOf<std::string> abbreviations;  // short form -> the full word
  std::vector<std::string> errors;       // lines the table could not read, with their numbers
};

// The table read from its text; every line that is no comment, no blank and no entry of a known
// category is an error.
NeutralWords read_neutral_words(std::string_view text);
// The built-in table, read once.
const NeutralWords& neutral_words();

// Whether a word (lower case, without apostrophes) is neutral, as written or in index form.
bool is_neutral_word(std::string_view word);
// The full word an abbreviation stands for ("temp": "temperature"); none for another word.
std::optional<std::string_view> abbreviated_word(std::string_view word);

}  // namespace ask
