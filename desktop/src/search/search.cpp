/*
 * Searches the built-in model's capabilities and turns questions in words into what the desktop
 * shows. Search text passes through a one-entry cache to search_capabilities, whose JSON becomes
 * ranked hits titled from the model index. A question goes to answer_question: if the answer names
 * a capability, it becomes a reading with inputs, alternatives and a score looked up by a separate
 * search. Otherwise it becomes a message with suggestions, which come from the cached search when
 * the answer offers none. The cache is shared between threads, and its mutex guards each access.
 */
#include "search/search.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ask/ask.h"
#include "data/model_data.h"
#include "lib/model.h"
#include "num.h"
#include "text.h"
#include "units.h"

namespace {

// The side panel's one-entry cache: the query as searched (leading white space removed), the
// limit and the hits. Its lock is held for the lookup and for the store, never while searching.
struct SearchCache {
  std::mutex mutex;
  // Tells a cache never written from one that holds a search without hits.
  bool filled = false;
  std::string query;
  std::size_t limit = 0;
  std::vector<SearchHit> hits;
};

SearchCache& search_cache() {
  static SearchCache* cache = new SearchCache;  // never destroyed: detached threads may search late
  return *cache;
}

// Steps by whole UTF-8 characters and moves i only past those known to be white space. The result
// is a view into text. Trailing white space stays, so "pump" and "pump " are different cache keys.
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
  // Dropping non-finite values also protects the sort in hits_from_search_json, since a NaN would
  // break its ordering.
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
  // The field is a view that has to outlive the hit, so it points at the constant and not at the
  // parameter's text. The callers in this file all pass MODEL_ID.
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
  // The caller's name and topic count only when the index does not list the key; with no name
  // either, the key serves as title.
  if (!found) {
    hit.name = name.empty() ? std::string(key) : std::string(name);
    hit.topic = std::string(topic);
  }
  // Starts as the bare id, so a model the index does not list still has something to show.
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
  // Text that does not parse, or is not an array, gives no hits and no error.
  if (!parsed.ok() || !parsed.value->is_array()) return hits;
  for (const Json& e : parsed.value->items()) {
    const Json* key = e.find("key");
    if (key == nullptr || !key->is_string()) continue;
    const Json* name = e.find("name");
    const Json* topic = e.find("topic");
    // Temporary strings made by these conditionals live until the call ends, and make_search_hit
    // copies what it keeps.
    hits.push_back(make_search_hit(MODEL_ID, key->text(), name && name->is_string() ? name->text() : "",
                                   search_json_score(e.find("score")),
                                   topic && topic->is_string() ? topic->text() : ""));
  }
  // Best score first, ties by model id and key: b with 2, c with 3 and a with 2 come out as c, a,
  // b. Entries equal in all three keep their input order.
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.model_id != b.model_id) return a.model_id < b.model_id;
    return a.key < b.key;
  });
  // Cut after sorting, so that the weakest hits are the ones lost.
  if (hits.size() > limit) hits.resize(limit);
  return hits;
}

std::vector<SearchHit> search_with_cache(std::string_view text, std::size_t limit) {
  const std::string_view q = without_leading_white_space(text);
  // A blank text returns before the cache is touched, so the previous entry survives.
  if (q.empty()) return {};
  SearchCache& cache = search_cache();
  {
    std::lock_guard lock(cache.mutex);
    // The hits are copied out while the lock is held, since another thread may replace them right
    // after.
    if (cache.filled && cache.query == q && cache.limit == limit) return cache.hits;
  }
  // Two threads that miss together both search, and the later store wins. Each still returns its
  // own hits.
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

namespace {

constexpr std::size_t SEARCH_ASK_LIMIT = 20;
constexpr std::size_t SUGGESTION_LIMIT = 6;

// Points into the Json value, so the result must not outlive it; text_or_empty copies instead.
const std::string* text_of(const Json* v) { return v != nullptr && v->is_string() ? &v->text() : nullptr; }
std::string text_or_empty(const Json* v) { return v != nullptr && v->is_string() ? v->text() : std::string(); }

// The reader's alternatives as hits (score 0, topic from the model index).
std::vector<SearchHit> alternative_hits(const Json& answer) {
  std::vector<SearchHit> out;
  const Json* alts = answer.find("alternatives");
  if (alts == nullptr || !alts->is_array()) return out;
  for (const Json& a : alts->items()) {
    const std::string* key = text_of(a.find("capability"));
    if (key != nullptr) out.push_back(make_search_hit(MODEL_ID, *key, text_or_empty(a.find("name")), 0, ""));
  }
  return out;
}

}  // namespace

// Scans a sign, digits and dots, then an exponent, and splits there if white space and a parsable
// unit follow. Otherwise the whole trimmed text is returned as the value.
std::pair<std::string, std::string> split_value_and_unit(std::string_view s) {
  const std::string t(trim_unicode_white_space(s));
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t run_start = i;
  while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) ++i;
  // The exponent counts only when digits follow it: "1.5e3 kg" gives 1.5e3 and kg, while in "5 eV"
  // the number ends at 5.
  if (i > run_start && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t digits = j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    if (j > digits) i = j;
  }
  const std::string_view number(t.data(), i);
  // A lone sign or dot is not a number, so "- kg" stays whole.
  const bool has_digit = number.find_first_of("0123456789") != std::string_view::npos;
  if (has_digit && i < t.size()) {
    std::size_t next = i;
    // What follows must be a unit: a text the reader keeps as written because it reads no one value
    // in it ("2 000 kVA", "18 to 22 degC", "48 V or 3.2 V") stays whole in the value box.
    const std::string_view rest = trim_unicode_white_space(std::string_view(t).substr(i));
    if (is_unicode_white_space(utf8_next(t, next)) && units_parse(rest).ok()) return {std::string(number), std::string(rest)};
  }
  return {t, ""};
}

// A read value as the input form shows it: its value text and its unit text.
ReadInput read_input_from_json(const std::string& name, const Json& v) {
  switch (v.type()) {
    case JsonType::Null: return {name, "", ""};
    case JsonType::Bool: return {name, v.as_bool() ? "true" : "false", ""};
    case JsonType::Number: return {name, v.text(), ""};
    case JsonType::String: {
      const auto [value, unit] = split_value_and_unit(v.text());
      return {name, value, unit};
    }
    case JsonType::Array: {
      std::vector<std::string> parts;
      for (const Json& e : v.items()) {
        // One nested element turns the whole list into JSON, dropping the parts gathered so far.
        // In a flat list texts are not split, so their units stay in the value.
        if (e.is_array() || e.is_object()) return {name, json_to_text(v), ""};
        parts.push_back(e.is_string() ? e.text() : json_to_text(e));
      }
      return {name, str_join(parts, ", "), ""};
    }
    case JsonType::Object: return {name, json_to_text(v), ""};
  }
  return {name, "", ""};
}

std::string ask_box_hint() {
  const std::string* shortest = nullptr;
  // The strict comparison keeps the first of equally short questions. Lengths are counted in
  // characters, not bytes.
  for (const auto& [key, cap] : model_document(0).caps)
    if (!cap.question.empty() && (shortest == nullptr || utf8_char_count(cap.question) < utf8_char_count(*shortest)))
      shortest = &cap.question;
  return shortest == nullptr ? std::string("Ask in words") : "Ask in words, e.g. " + *shortest;
}

AskDisplay ask_in_words(std::string_view question) {
  const std::string_view q = trim_unicode_white_space(question);
  if (q.empty()) return AskNoReading{EMPTY_QUESTION_MESSAGE, {}};
  const Pack& pack = builtin_pack();
  const Json a = answer_question(pack, q);
  // cap points into a, which therefore has to live as long as the reading is being built.
  if (const std::string* cap = text_of(a.find("capability"))) {
    AskReading r;
    float score = 0;
    // The score comes from ranking the same question. This calls the search directly, so the side
    // panel's cached entry is left alone. A capability outside the first 20 hits keeps score 0.
    for (const SearchHit& h : hits_from_search_json(search_capabilities(pack, q, SEARCH_ASK_LIMIT), SEARCH_ASK_LIMIT))
      if (h.key == *cap) {
        score = h.score;
        break;
      }
    const Json* request = a.find("request");
    const Json* inputs = request != nullptr && request->is_object() ? request->find("inputs") : nullptr;
    // The request's inputs take precedence; the answer's own are used when the request has none in
    // object form.
    if (inputs == nullptr || !inputs->is_object()) inputs = a.find("inputs");
    if (inputs != nullptr && inputs->is_object())
      for (const auto& [name, value] : inputs->members()) r.inputs.push_back(read_input_from_json(name, value));
    for (SearchHit& h : alternative_hits(a)) {
      // Counts accepted alternatives, so the reading's own capability and repeats do not use up
      // places.
      if (r.alternatives.size() == SUGGESTION_LIMIT) break;
      const bool own = h.model_id == MODEL_ID && h.key == *cap;
      const bool repeated = std::any_of(r.alternatives.begin(), r.alternatives.end(),
                                        [&](const SearchHit& o) { return o.model_id == h.model_id && o.key == h.key; });
      if (!own && !repeated) r.alternatives.push_back(std::move(h));
    }
    r.outcome = text_or_empty(a.find("outcome"));
    r.message = text_or_empty(a.find("message"));
    if (const Json* needs = a.find("needs"); needs != nullptr && needs->is_array())
      for (const Json& n : needs->items())
        if (n.is_string()) r.needs.push_back(n.text());
    if (request != nullptr && request->is_object())
      if (const std::string* target = text_of(request->find("target"))) r.target = *target;
    const Json* answer = a.find("answer");
    // An ambiguous outcome counts as unanswered even if the answer field holds a value.
    r.has_answer = r.outcome != "AMBIGUOUS" && answer != nullptr && !answer->is_null();
    r.hit = make_search_hit(MODEL_ID, *cap, text_or_empty(a.find("name")), score, "");
    return r;
  }
  AskNoReading none;
  none.suggestions = alternative_hits(a);
  // This goes through the cache, so on a miss the question replaces the side panel's entry, with a
  // limit of 6.
  if (none.suggestions.empty()) none.suggestions = search_with_cache(q, SUGGESTION_LIMIT);
  // Needed for the answer's own alternatives, which alternative_hits does not limit.
  if (none.suggestions.size() > SUGGESTION_LIMIT) none.suggestions.resize(SUGGESTION_LIMIT);
  const std::string* message = text_of(a.find("message"));
  const bool ambiguous = text_or_empty(a.find("outcome")) == "AMBIGUOUS" && message != nullptr && !message->empty();
  // The reader's message is shown for an ambiguous question alone; other outcomes get the fixed
  // text.
  none.message = ambiguous ? *message : NO_READING_MESSAGE;
  return none;
}
