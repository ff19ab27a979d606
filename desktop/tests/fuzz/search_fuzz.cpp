// The capability search over any query text and limit (fields: the query, then the limit's text;
// no limit text means 20), in the engine and in the search box. For the built-in pack and a small
// test pack the hits are well-formed compact JSON: an array of at most `limit` distinct
// capabilities of the pack, each with its six keys, its own name, kind and topic, a score of
// three decimals, best first, and a snippet that is a whole-character prefix of one of its
// texts. Half the limit gives the first hits; only the first 200 characters count; a text of stop
// words only finds nothing. The search box finds the same capabilities for the text without its
// leading white space, none for a blank text, and gives them again from its cache.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <set>

#include "ask/ask.h"
#include "ask/index.h"
#include "ask/tokens.h"
#include "data/model_data.h"
#include "fuzz.h"
#include "json.h"
#include "lib/model.h"
#include "num.h"
#include "search/search.h"
#include "text.h"

namespace {

using ask::AskToken;
using ask::AskTokenKind;
using ask::IndexEntry;
using ask::is_stop_word;
using ask::QuestionIndex;
using ask::shared_question_index;
using ask::tokenize;
using ask::without_apostrophes;

constexpr std::size_t kLimit = 20;  // without a limit text
constexpr std::size_t kMaxLimit = 100;
constexpr std::size_t kQueryChars = 200;
constexpr std::size_t kSnippetChars = 160;

struct Setup {
  const Pack* builtin = nullptr;
  std::deque<Pack> test;  // kept for the whole run: the index cache is keyed by the pack's address
  std::vector<std::string> fixture_queries;  // with their limits, as inputs
};

const Setup& setup() {
  static const Setup* s = [] {
    auto* r = new Setup;
    r->builtin = &builtin_model_record().model().pack;
    PackLoad p = load_pack_text(fuzz_read("../../../ol-engine/tests/fixtures/ask_search_pack.json"));
    if (auto* pack = std::get_if<Pack>(&p)) r->test.push_back(std::move(*pack));
    JsonParseResult fx = json_parse(fuzz_read("../../../ol-engine/tests/fixtures/ask_search.json"), 1000);
    if (fx.ok())
      if (const Json* searches = fx.value->find("searches"))
        for (const Json& row : searches->items())
          if (row.is_array() && row.items().size() > 2 && row.items()[1].is_string() && row.items()[2].is_number())
            r->fixture_queries.push_back(fuzz_join({row.items()[1].text(), row.items()[2].text()}));
    (void)shared_question_index(*r->builtin);
    for (const Pack& t : r->test) (void)shared_question_index(t);
    return r;
  }();
  return *s;
}

std::size_t prefix_bytes(std::string_view s, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < chars && i < s.size(); ++k) utf8_next(s, i);
  return i;
}

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The snippet is a prefix of the entry's method or of one of its texts, cut after at most 160
// whole characters, with "…" when it is cut short.
bool snippet_fits(const IndexEntry& e, const std::string& snippet) {
  static const std::string kEllipsis = "\u2026";
  std::vector<const std::string*> sources = {&e.method};
  for (const std::string& t : e.texts) sources.push_back(&t);
  for (const std::string* src : sources) {
    if (snippet == *src && utf8_char_count(*src) <= kSnippetChars) return true;
    if (!snippet.ends_with(kEllipsis)) continue;
    const std::string_view cut(snippet.data(), snippet.size() - kEllipsis.size());
    if (cut.size() < src->size() && src->starts_with(cut) && !continuation_byte((*src)[cut.size()]) &&
        utf8_char_count(cut) == kSnippetChars)
      return true;
  }
  return false;
}

struct Hit {
  std::string key, snippet;
  double score;
};

// The hits of a search result, each checked against the pack's index; any fault is a finding.
std::vector<Hit> check_hits(const QuestionIndex& ix, const std::string& out, std::size_t limit, std::string_view query) {
  const std::string context = "query: " + std::string(query) + "\nresult: " + out;
  JsonParseResult parsed = json_parse(out, 8);
  if (!parsed.ok() || !parsed.value->is_array()) fuzz_fail("the result is not a JSON array", context);
  const std::vector<Json>& items = parsed.value->items();
  if (items.size() > limit) fuzz_fail("more hits than the limit", context);
  if (out == "[]" ? !items.empty() : items.empty()) fuzz_fail("an empty result not written []", context);
  std::vector<Hit> hits;
  std::set<std::string> seen;
  for (const Json& h : items) {
    static const char* kFields[] = {"key", "name", "kind", "topic", "score", "snippet"};
    if (!h.is_object() || h.members().size() != 6) fuzz_fail("a hit without its six fields", context);
    for (std::size_t k = 0; k < 6; ++k) {
      const JsonMember& m = h.members()[k];
      if (m.first != kFields[k] || (k == 4 ? !m.second.is_number() : !m.second.is_string()))
        fuzz_fail("a hit's fields out of order or of the wrong type", context);
    }
    const std::string& key = h.members()[0].second.text();
    if (!seen.insert(key).second) fuzz_fail("a capability found twice", context);
    auto e = std::find_if(ix.entries.begin(), ix.entries.end(), [&](const IndexEntry& x) { return x.key == key; });
    if (e == ix.entries.end()) fuzz_fail("a hit that is no capability of the pack", context);
    if (h.members()[1].second.text() != e->name || h.members()[2].second.text() != e->kind ||
        h.members()[3].second.text() != e->topic)
      fuzz_fail("a hit's name, kind or topic is not its capability's", context);
    const std::optional<double> score = parse_float_text(h.members()[4].second.text());
    // Scores are positive before they are rounded, so a tiny one may show as 0.
    if (!score || !std::isfinite(*score) || !(*score >= 0)) fuzz_fail("a score that is not a number of at least 0", context);
    if (std::round(*score * 1000.0) / 1000.0 != *score) fuzz_fail("a score not rounded to three decimals", context);
    if (!hits.empty() && *score > hits.back().score) fuzz_fail("hits not best first", context);
    const std::string& snippet = h.members()[5].second.text();
    if (!snippet_fits(*e, snippet)) fuzz_fail("a snippet that is not the start of one of its texts", context);
    hits.push_back(Hit{key, snippet, *score});
  }
  return hits;
}

bool same_hits(const std::vector<Hit>& a, const std::vector<Hit>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].key != b[k].key || a[k].score != b[k].score || a[k].snippet != b[k].snippet) return false;
  return true;
}

// Only stop words, the last one finished: nothing to search for.
bool only_finished_stop_words(std::string_view q) {
  std::size_t i = 0;
  bool last_space = true;
  while (i < q.size()) last_space = is_unicode_white_space(utf8_next(q, i));
  if (!last_space) return false;
  for (const AskToken& t : tokenize(q))
    if (t.kind == AskTokenKind::Word && !is_stop_word(without_apostrophes(t.lower))) return false;
  return true;
}

void check_pack(const Pack& pack, std::string_view query, std::size_t limit) {
  const std::shared_ptr<const QuestionIndex> ix = shared_question_index(pack);
  const std::string out = search_capabilities(pack, query, limit);
  const std::vector<Hit> hits = check_hits(*ix, out, limit, query);
  if (search_capabilities(pack, query, limit) != out) fuzz_fail("a second search differs", std::string(query));
  const std::size_t half = limit / 2;
  const std::vector<Hit> first = check_hits(*ix, search_capabilities(pack, query, half), half, query);
  if (!same_hits(first, std::vector<Hit>(hits.begin(), hits.begin() + std::min(half, hits.size()))))
    fuzz_fail("a smaller limit gives other hits than the first ones", std::string(query));
  const std::size_t cut = prefix_bytes(query, kQueryChars);
  if (cut < query.size() && search_capabilities(pack, query.substr(0, cut), limit) != out)
    fuzz_fail("characters past the 200th change the hits", std::string(query));
  if (only_finished_stop_words(query.substr(0, cut)) && out != "[]")
    fuzz_fail("stop words alone find something", std::string(query) + "\n" + out);
}

}  // namespace

OL_FUZZ_INIT() { setup(); }

OL_FUZZ_SEEDS() {
  const Setup& s = setup();
  std::vector<std::string> seeds = {fuzz_join({"synchronous spe", "20"}),
                                    fuzz_join({"transformr ", "3"}),
                                    fuzz_join({"the ", "20"}),
                                    fuzz_join({"Energy Synchronous Speed", "60"}),
                                    fuzz_join({"state-of-charge (1, 2) [3, [4]]", "1"}),
                                    fuzz_join({"a b c d e f g h i j k l m n o p", "0"})};
  for (const std::string& q : s.fixture_queries) seeds.push_back(q);
  for (const char* q : {"  \t", "three-phase fault", "\u03c9 rotor speed", "50 Hz, 4 poles: rpm?", "Peukert's exponent",
                        "wnid turbnie powr densty"})
    seeds.push_back(q);
  for (const ProcedureSpec& p : s.builtin->procedures) {
    seeds.push_back(p.name);
    seeds.push_back(p.key);
    for (const std::string& t : p.templates) seeds.push_back(t);
    for (const std::string& q : p.questions) seeds.push_back(q);
  }
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const Setup& s = setup();
  const auto f = fuzz_fields(input, 2);
  const std::string_view query = f[0];
  std::size_t limit = kLimit;
  if (!f[1].empty()) std::from_chars(f[1].data(), f[1].data() + f[1].size(), limit);
  limit = std::min(limit, kMaxLimit);
  check_pack(*s.builtin, query, limit);
  for (const Pack& t : s.test) check_pack(t, query, limit);

  // The search box: the text without its leading white space, through the one-entry cache.
  std::size_t lead = 0;
  while (lead < query.size()) {
    std::size_t next = lead;
    if (!is_unicode_white_space(utf8_next(query, next))) break;
    lead = next;
  }
  const std::string_view q = query.substr(lead);
  const std::vector<SearchHit> box = search_with_cache(query, limit);
  if (q.empty()) {
    if (!box.empty()) fuzz_fail("a blank text finds something", std::string(query));
    return;
  }
  std::set<std::string> want, got;
  for (const Hit& h : check_hits(*shared_question_index(*s.builtin), search_capabilities(*s.builtin, q, limit), limit, q))
    want.insert(h.key);
  for (const SearchHit& h : box) {
    if (h.name.empty() || h.model_id != MODEL_ID) fuzz_fail("a search-box hit without its title or model", h.key);
    got.insert(h.key);
  }
  if (got != want || got.size() != box.size()) fuzz_fail("the search box finds other capabilities", std::string(query));
  for (std::size_t k = 1; k < box.size(); ++k)
    if (box[k].score > box[k - 1].score) fuzz_fail("search-box hits not best first", std::string(query));
  const auto entry = search_cache_entry();
  if (!entry || entry->first != q || entry->second != limit) fuzz_fail("the cache does not hold the last search", std::string(query));
  const std::vector<SearchHit> again = search_with_cache(query, limit);
  if (again.size() != box.size() || !std::equal(again.begin(), again.end(), box.begin(), [](const SearchHit& a, const SearchHit& b) {
        return a.key == b.key && a.score == b.score && a.name == b.name && a.topic == b.topic;
      }))
    fuzz_fail("the cache gives other hits", std::string(query));
}
