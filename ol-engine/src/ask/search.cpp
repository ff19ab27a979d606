// The capability search of the side panel and of the question reader's suggestions: the query
// words are expanded into index words (exact, prefix, misspelt), the entries are scored by the
// weights of the groups that hold those words and the words' idf, and the best entries become
// the hits, each with a snippet of the text that shows why it matched.
#include "ask/search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "ask/ask.h"
#include "ask/tokens.h"
#include "json.h"
#include "num.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

// Counted in characters, not bytes: the cut goes through prefix_bytes, so a multi-byte character
// is never split.
constexpr std::size_t kQueryChars = 200;
// Stop words count towards this limit too, as they are dropped only after the words are collected.
constexpr std::size_t kQueryWords = 12;
constexpr std::size_t kExpansionTerms = 40;
// Sizes the stack rows of edit_distance_within, which reads no further than this into either word.
constexpr std::size_t kDistanceChars = 40;
constexpr std::size_t kSnippetChars = 160;

// Equal scores fall back to the key, so the same query lists its hits in the same order each time.
bool key_before(const QuestionIndex& ix, const ScoredEntry& a, const ScoredEntry& b) {
  if (a.score != b.score) return a.score > b.score;
  return ix.entries[a.entry].key < ix.entries[b.entry].key;
}

void sort_scored(const QuestionIndex& ix, std::vector<ScoredEntry>& scored) {
  std::stable_sort(scored.begin(), scored.end(),
                   [&](const ScoredEntry& a, const ScoredEntry& b) { return key_before(ix, a, b); });
}

// The first `count` characters of a text (as byte length).
std::size_t prefix_bytes(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < count && i < s.size(); ++k) utf8_next(s, i);
  return i;
}

// Takes the first of the entry's texts whose word list holds a search term, and the method text
// when none does. It relies on text_word_lists running parallel to texts.
std::string snippet(const IndexEntry& e, const TextSet& term_set) {
  const std::string* source = &e.method;
  if (!term_set.empty()) {
    for (std::size_t t = 0; t < e.texts.size(); ++t) {
      const auto& words = e.text_word_lists[t];
      if (std::any_of(words.begin(), words.end(), [&](const std::string& w) { return term_set.contains(w); })) {
        source = &e.texts[t];
        break;
      }
    }
  }
  const std::size_t cut = prefix_bytes(*source, kSnippetChars);
  if (cut == source->size()) return *source;
  return source->substr(0, cut) + "\u2026";
}

}  // namespace

// Levenshtein distance kept in two rows: row[j] is the cost of turning the characters of `a` read
// so far into the first j of `b`. A returned value can still exceed dmax: "ab" against "abcd" with
// dmax 1 ends on a row whose least cell is 0, yet gives 2. The caller must compare it again.
std::optional<std::size_t> edit_distance_within(std::u32string_view a, std::u32string_view b, std::size_t dmax) {
  std::size_t row[kDistanceChars + 1], next[kDistanceChars + 1];
  const std::size_t m = std::min(b.size(), kDistanceChars);
  const std::size_t rows = std::min(a.size(), kDistanceChars);
  for (std::size_t j = 0; j <= m; ++j) row[j] = j;
  for (std::size_t i = 1; i <= rows; ++i) {
    next[0] = i;
    std::size_t least = i;
    for (std::size_t j = 0; j < m; ++j) {
      const std::size_t sub = row[j] + (a[i - 1] == b[j] ? 0 : 1);
      next[j + 1] = std::min({next[j] + 1, row[j + 1] + 1, sub});
      least = std::min(least, next[j + 1]);
    }
    // No later row can hold a cell below this row's least one, so the final distance is already
    // known to be too large.
    if (least > dmax) return std::nullopt;
    std::copy(next, next + m + 1, row);
  }
  return row[m];
}

// Scans the whole vocabulary and gives each term the weight of the first rule it meets: exact 1,
// prefix 0.85 or 0.7, one edit 0.65, two edits 0.5. `unfinished` marks a word that may still be
// being typed, whose prefix matches count for more. A one-letter word matches only exactly, and
// misspellings are tried from four characters on.
ExpansionList expand_query_word(const QuestionIndex& ix, std::string_view word, bool unfinished) {
  std::vector<char32_t> chars = str_to_chars(word);
  const std::size_t n = chars.size();
  if (chars.size() > kDistanceChars) chars.resize(kDistanceChars);
  const std::u32string_view a(chars.data(), chars.size());
  const std::uint64_t mask = char_mask(a);
  const std::size_t dmax = n < 7 ? 1 : 2;
  const float wp = unfinished ? 0.85f : 0.7f;
  ExpansionList out;
  for (std::size_t id = 0; id < ix.vocabulary.size(); ++id) {
    const std::string& t = ix.vocabulary[id];
    if (t == word) {
      out.push_back(WeightedTerm{t, 1.0f});
    } else if (n == 1) {
      continue;
    } else if (t.size() >= word.size() && t.starts_with(word)) {
      // A finished two-letter word takes no longer terms, since too many would begin with it.
      if (!(n == 2 && !unfinished)) out.push_back(WeightedTerm{t, wp});
    } else if (n >= 4) {
      const std::u32string& b = ix.vocabulary_chars[id];
      const std::size_t la = a.size(), lb = b.size();
      // Each edit changes the length by at most one, so a larger difference rules the term out
      // before the costly comparison.
      if ((la > lb ? la - lb : lb - la) > dmax) continue;
      const std::uint64_t mb = ix.vocabulary_masks[id];
      // One substitution can account for a missing character on both sides at once, so the two
      // counts are tested separately and not added.
      if (static_cast<std::size_t>(std::popcount(mask & ~mb)) > dmax ||
          static_cast<std::size_t>(std::popcount(mb & ~mask)) > dmax)
        continue;  // more characters lacking on one side than edits allowed
      const auto d = edit_distance_within(a, b, dmax);
      if (!d || *d > dmax) continue;
      out.push_back(WeightedTerm{t, *d < 2 ? 0.65f : 0.5f});
    }
  }
  // Sorting comes before the cut so that the weakest terms are the ones dropped; ties go by the
  // term to keep the cut repeatable.
  std::sort(out.begin(), out.end(), [](const WeightedTerm& x, const WeightedTerm& y) {
    if (x.weight != y.weight) return x.weight > y.weight;
    return x.term < y.term;
  });
  if (out.size() > kExpansionTerms) out.resize(kExpansionTerms);
  return out;
}

std::vector<ScoredEntry> score_terms(const QuestionIndex& ix, const std::vector<ExpansionList>& lists) {
  std::vector<ScoredEntry> scored;
  const std::size_t n = ix.entries.size();
  if (n == 0 || lists.empty()) return scored;
  // Per list, the best product of each entry, from the postings of the list's terms; the entry's
  // score adds them in list order (an entry a list does not reach adds 0).
  std::vector<float> score(n, 0.0f), best(n, 0.0f);
  std::vector<std::uint32_t> touched;
  for (const ExpansionList& list : lists) {
    for (const WeightedTerm& w : list) {
      auto id = ix.word_ids.find(w.term);
      if (id == ix.word_ids.end()) continue;
      // Read without a check: every word in word_ids must have an idf.
      const float idf = ix.idf.find(w.term)->second;
      for (const Posting& p : ix.postings[id->second]) {
        const float gw = p.weight * w.weight;
        const float x = gw * idf;
        if (x > best[p.entry]) {
          // `best` is still zero only at the first hit of an entry in this list, so each entry is
          // noted once.
          if (best[p.entry] == 0.0f) touched.push_back(p.entry);
          best[p.entry] = x;
        }
      }
    }
    // Resetting just the touched entries leaves `best` all zero for the next list without a pass
    // over every entry.
    for (std::uint32_t e : touched) score[e] += best[e], best[e] = 0.0f;
    touched.clear();
  }
  for (std::uint32_t e = 0; e < n; ++e)
    if (score[e] > 0.0f) scored.push_back(ScoredEntry{e, score[e]});

  TextSet exact;
  for (const ExpansionList& list : lists)
    for (const WeightedTerm& w : list)
      if (w.weight >= 1.0f) exact.insert(w.term);
  // Adds up to 4 for the share of the name's idf that was matched exactly: with name words of idf
  // 2 and 3 and only the second matched, 4 * 3 / 5 = 2.4.
  for (ScoredEntry& s : scored) {
    const NameWords& nw = ix.name_words[s.entry];
    if (!(nw.idf_sum > 0.0f)) continue;
    float acc = 0.0f;
    for (const std::string& u : nw.words)
      if (exact.contains(u)) acc += ix.idf.find(u)->second;
    const float bonus = 4.0f * acc;
    s.score += bonus / nw.idf_sum;
  }
  sort_scored(ix, scored);
  return scored;
}

}  // namespace ask

using namespace ask;

std::string search_capabilities(const Pack& pack, std::string_view query, std::size_t limit) {
  // `held` keeps the shared index alive for as long as `ix` refers to it.
  const std::shared_ptr<const QuestionIndex> held = shared_question_index(pack);
  const QuestionIndex& ix = *held;

  const std::string_view q = query.substr(0, prefix_bytes(query, kQueryChars));
  // Ends up telling whether the last character is something other than white space, that is,
  // whether the last word may go on.
  bool unfinished = true;
  for (std::size_t i = 0; i < q.size();) unfinished = !is_unicode_white_space(utf8_next(q, i));

  std::vector<std::string> words;
  for (const AskToken& t : tokenize(q)) {
    if (t.kind != AskTokenKind::Word) continue;
    if (words.size() == kQueryWords) break;
    words.push_back(without_apostrophes(t.lower));
  }
  std::vector<ExpansionList> lists;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string& w = words[k];
    const bool last = k + 1 == words.size() && unfinished;
    // A stop word at the very end is kept while unfinished, as it may be the start of a longer
    // word.
    if (is_stop_word(w) && !last) continue;
    lists.push_back(expand_query_word(ix, normalize_word(w), last));
    // A hyphenated word is searched whole and then by its pieces, each a finished word with a list
    // of its own. The loop runs one past the end to take the last piece.
    if (w.find('-') == std::string::npos) continue;
    std::size_t start = 0;
    for (std::size_t j = 0; j <= w.size(); ++j) {
      if (j < w.size() && w[j] != '-') continue;
      std::string_view piece(w.data() + start, j - start);
      if (piece.size() >= 2) lists.push_back(expand_query_word(ix, normalize_word(piece), false));
      start = j + 1;
    }
  }
  const std::string lowq = str_change_case(trim_unicode_white_space(q), false);
  std::string lowq_key = lowq;
  std::replace(lowq_key.begin(), lowq_key.end(), ' ', '_');
  const std::size_t lowq_chars = utf8_char_count(lowq);

  std::vector<ScoredEntry> scored = score_terms(ix, lists);
  TextMapOf<float> best_weight;  // of each term over all lists
  for (const ExpansionList& list : lists) {
    for (const WeightedTerm& w : list) {
      auto [it, fresh] = best_weight.emplace(w.term, w.weight);
      if (!fresh) it->second = std::max(it->second, w.weight);
    }
  }
  // These bonuses only reorder entries that already scored; a query equal to a key adds no entry
  // by itself. The first gives up to 3 for the mean best weight over the name's words, inexact
  // matches included: weights 1 and 0.7 on a two-word name give 3 * 1.7 / 2 = 2.55.
  for (ScoredEntry& s : scored) {
    const IndexEntry& e = ix.entries[s.entry];
    const NameWords& nw = ix.name_words[s.entry];
    if (!nw.words.empty() && !lists.empty()) {
      float acc = 0.0f;
      for (const std::string& u : nw.words) {
        auto it = best_weight.find(u);
        acc += it == best_weight.end() ? 0.0f : it->second;
      }
      const float cover = 3.0f * acc;
      s.score += cover / static_cast<float>(nw.words.size());
    }
    if (!lowq.empty()) {
      if (lowq_key == e.key_lower) {
        s.score += 10.0f;
      } else if (lowq_chars > 2 && e.name_lower.find(lowq) != std::string::npos) {
        s.score += 3.0f;
      }
    }
  }
  // The bonuses have changed the scores, so the order from score_terms no longer holds.
  sort_scored(ix, scored);

  TextSet term_set;
  for (const ExpansionList& list : lists)
    for (const WeightedTerm& w : list) term_set.insert(w.term);

  std::string out = "[";
  for (std::size_t h = 0; h < std::min(limit, scored.size()); ++h) {
    const IndexEntry& e = ix.entries[scored[h].entry];
    if (h) out += ',';
    JsonObjectWriter w(out);
    w.entry_str("key", e.key);
    w.entry_str("name", e.name);
    w.entry_str("kind", e.kind);
    w.entry_str("topic", e.topic);
    // Rounded for output only; the order was settled on the full scores.
    const double rounded = std::round(static_cast<double>(scored[h].score) * 1000.0) / 1000.0;
    w.entry_raw("score", float_repr(rounded));
    w.entry_str("snippet", snippet(e, term_set));
    w.end();
  }
  out += ']';
  return out;
}
