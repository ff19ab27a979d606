#include "search/search.h"

#include "text.h"

// Until the question reader exists the search finds nothing and every question is one that no
// capability reads; these two functions are where it connects.

std::vector<SearchHit> search_with_cache(std::string_view /*text*/, std::size_t /*limit*/) { return {}; }

AskDisplay ask_in_words(std::string_view question) {
  if (trim_unicode_white_space(question).empty()) return AskNoReading{EMPTY_QUESTION_MESSAGE, {}};
  return AskNoReading{NO_READING_MESSAGE, {}};
}
