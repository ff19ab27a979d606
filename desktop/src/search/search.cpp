#include "search/search.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ask/ask.h"
#include "data/model_data.h"
#include "lib/model.h"
#include "num.h"
#include "text.h"

namespace {

// The side panel's one-entry cache: the query as searched (leading white space removed), the
// limit and the hits. Its lock is held for the lookup and for the store, never while searching.
struct SearchCache {
  std::mutex mutex;
  bool filled = false;
  std::string query;
  std::size_t limit = 0;
  std::vector<SearchHit> hits;
};

SearchCache& search_cache() {
  static SearchCache* cache = new SearchCache;  // never destroyed: detached threads may search late
  return *cache;
}

std::string_view without_leading_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (!is_unicode_white_space(utf8_next(text, next))) break;
    i = next;
  }
  return text.substr(i);
}

const Pack& builtin_pack() { return builtin_model_record().model().pack; }

// A hit's score: a number's decimal text read as a float, kept when finite; 0 otherwise.
float search_json_score(const Json* score) {
  if (score == nullptr || !score->is_number()) return 0;
  const std::optional<double> x = parse_float_text(score->text());
  if (!x || !std::isfinite(*x)) return 0;
  return static_cast<float>(*x);
}

}  // namespace

SearchHit make_search_hit(std::string_view model_id, std::string_view key, std::string_view name, float score,
                          std::string_view topic) {
  SearchHit hit;
  hit.key = std::string(key);
  hit.model_id = MODEL_ID;
  hit.score = score;
  bool found = false;
  for (const IndexModel& row : model_index()) {
    if (row.id != model_id) continue;
    for (const IndexTopic& t : row.topics) {
      for (const IndexCap& cap : t.caps) {
        if (cap.key != key) continue;
        hit.name = cap.title, hit.topic = t.name, found = true;
        break;
      }
      if (found) break;
    }
    break;
  }
  if (!found) {
    hit.name = name.empty() ? std::string(key) : std::string(name);
    hit.topic = std::string(topic);
  }
  hit.model_display = std::string(model_id);
  for (const IndexModel& row : model_index())
    if (row.id == model_id) {
      hit.model_display = row.display;
      break;
    }
  return hit;
}

std::vector<SearchHit> hits_from_search_json(std::string_view json, std::size_t limit) {
  std::vector<SearchHit> hits;
  JsonParseResult parsed = json_parse(json);
  if (!parsed.ok() || !parsed.value->is_array()) return hits;
  for (const Json& e : parsed.value->items()) {
    const Json* key = e.find("key");
    if (key == nullptr || !key->is_string()) continue;
    const Json* name = e.find("name");
    const Json* topic = e.find("topic");
    hits.push_back(make_search_hit(MODEL_ID, key->text(), name && name->is_string() ? name->text() : "",
                                   search_json_score(e.find("score")),
                                   topic && topic->is_string() ? topic->text() : ""));
  }
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.model_id != b.model_id) return a.model_id < b.model_id;
    return a.key < b.key;
  });
  if (hits.size() > limit) hits.resize(limit);
  return hits;
}

std::vector<SearchHit> search_with_cache(std::string_view text, std::size_t limit) {
  const std::string_view q = without_leading_white_space(text);
  if (q.empty()) return {};
  SearchCache& cache = search_cache();
  {
    std::lock_guard lock(cache.mutex);
    if (cache.filled && cache.query == q && cache.limit == limit) return cache.hits;
  }
  std::vector<SearchHit> hits = hits_from_search_json(search_capabilities(builtin_pack(), q, limit), limit);
  std::lock_guard lock(cache.mutex);
  cache.filled = true;
  cache.query = std::string(q);
  cache.limit = limit;
  cache.hits = hits;
  return hits;
}

std::optional<std::pair<std::string, std::size_t>> search_cache_entry() {
  SearchCache& cache = search_cache();
  std::lock_guard lock(cache.mutex);
  if (!cache.filled) return std::nullopt;
  return std::pair(cache.query, cache.limit);
}

AskDisplay ask_in_words(std::string_view question) {
  if (trim_unicode_white_space(question).empty()) return AskNoReading{EMPTY_QUESTION_MESSAGE, {}};
  return AskNoReading{NO_READING_MESSAGE, {}};
}
