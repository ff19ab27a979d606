// The words side of the engine: the capability search behind the search box and the reader of
// questions in words. Callers pass the Pack of the model (built before the first call); the
// question index is built on the first call for a pack and shared by every thread after that.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "json.h"
#include "pack/pack.h"

// The compact JSON text of an array of at most `limit` hits, best first, each with "key", "name",
// "kind", "topic", "score" (three decimals) and "snippet"; "[]" when nothing matches. The last
// word of a query that does not end in white space counts as still being typed. Never fails.
std::string search_capabilities(const Pack& pack, std::string_view query, std::size_t limit);

// The answer record of a question in words: the capability it was read as, the inputs placed,
// the asked output and, for a complete reading, the engine's answer; or an outcome and a message
// that say why there is none. Never fails.
Json answer_question(const Pack& pack, std::string_view question);

// The answer the free reading alone gives a question, its documented forms not tried: what the
// checks of the reader compare the free reading of a documented question with.
Json answer_question_freely(const Pack& pack, std::string_view question);
