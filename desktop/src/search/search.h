// The side panel's search and the top bar's questions in words, as the desktop shows them: the
// ranked hits of the search box and what a question was read as.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json.h"

// One capability offered to the user.
struct SearchHit {
  std::string key;
  std::string name;   // the capability's title
  std::string topic;  // may be empty
  std::string model_display;
  std::string_view model_id;  // static text
  float score = 0;
};

// One input value read from a question, as the input form shows it.
struct ReadInput {
  std::string name, value, unit;
};

// A question read as one capability.
struct AskReading {
  SearchHit hit;
  std::vector<ReadInput> inputs;
  std::vector<SearchHit> alternatives;  // at most 6, without `hit`
  std::string outcome;
  std::string message;
  std::vector<std::string> needs;
  std::optional<std::string> target;
  bool has_answer = false;
};

// A question no capability reads: a message and at most six suggestions.
struct AskNoReading {
  std::string message;
  std::vector<SearchHit> suggestions;
};

using AskDisplay = std::variant<AskReading, AskNoReading>;

inline constexpr const char* NO_READING_MESSAGE =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";
inline constexpr const char* EMPTY_QUESTION_MESSAGE = "Type a question, e.g. one of the worked examples.";

// The ranked hits for the search box's text, at most `limit` of them, through a one-entry cache
// keyed by the text without its leading white space and the limit. No hits for a blank text.
std::vector<SearchHit> search_with_cache(std::string_view text, std::size_t limit);

// A hit for a capability: its title and topic from the model index when the index lists it,
// else the given name (or the key) and topic.
SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name, float score,
                          std::string_view topic);
// The hits of a search result text: elements without a text "key" are skipped, a missing or
// unusable "score" counts 0; ranked by score, then model id, then key; cut to `limit`.
std::vector<SearchHit> hits_from_search_json(std::string_view json, std::size_t limit);
// The cache's (query, limit), for tests; none while it is empty.
std::optional<std::pair<std::string, std::size_t>> search_cache_entry();

// The question box's hint: "Ask in words, e.g. " and an example question of the built-in model,
// the shortest of them (the first in the document's order among equally short ones), which the
// model reads and computes; "Ask in words" alone when the model has none.
std::string ask_box_hint();

// What a question in words is read as: the capability the reader names, with the values it read
// as the input form shows them, or a message with at most six suggestions.
AskDisplay ask_in_words(std::string_view question);
// A read text split into its number and unit when a number is followed by white space and a unit
// ("3 kg" gives 3 and kg; "3kg" and "2 000 kVA" stay whole with no unit).
std::pair<std::string, std::string> split_value_and_unit(std::string_view text);
// One read input from the reader's inputs object: null empty, booleans and numbers as written, a
// text split into number and unit, a flat list joined with ", ", anything else as compact JSON.
ReadInput read_input_from_json(const std::string& name, const Json& value);
