/*
 * Builds the binary word table of the lexicon from a WordNet database and some hand-kept
 * tab-separated tables. check() reads the function words, expands the seed synsets into candidate
 * words and compares these with the review trail, collecting errors in a Checked instead of
 * stopping at the first. write_table() lays out the accepted words, their flags and the irregular
 * forms as one block with a header of offsets. The trail functions bring the review files into
 * line with the seeds, and report_text() sums up the result. All words pass through the same
 * lower-casing and apostrophe removal, so that they can be compared.
 */
#include "lexicon_build.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ask/lexicon_blob.h"

namespace lexicon_build {

namespace {

namespace blob = ask::lexicon_blob;
using wordnet::Pos;

// The classes a row of the function-word table may name. They are used to check the row and to
// find repeats, and do not reach the written table.
constexpr std::string_view kFunctionClasses[] = {"article",      "determiner", "quantifier", "pronoun", "preposition",
                                                 "complex",      "conjunction", "auxiliary", "modal",  "particle",
                                                 "adverb",       "interjection", "numeral",  "contraction"};

// The value of a qualifier name (0 "plain" .. 8 "correction"), or -1.
int qualifier_value(std::string_view name) {
  for (int q = 0; q < 9; ++q)
    if (blob::kQualifierNames[q] == name) return q;
  return -1;
}

// A line's fields between tabs, up to a field that begins with "#".
std::vector<std::string_view> row_fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    std::string_view f = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    // Only a "#" at the start of a field ends the row; one inside a field is ordinary text.
    if (!f.empty() && f.front() == '#') break;
    out.push_back(f);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Calls f(fields, line number, line) for every line of a source that is no comment and not blank.
template <class F>
void for_each_row(const Source& s, F f) {
  std::size_t pos = 0, number = 0;
  const std::string_view text = s.text;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // The last line may lack its newline; pos then ends up past the text and stops the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // Files with CRLF line ends read the same as those with LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    f(row_fields(line), number, line);
  }
}

std::string at(const Source& s, std::size_t line) { return s.name + ":" + std::to_string(line) + ": "; }

// Capitals are not included, so text in mixed case has to go through lower() first.
bool token_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '\''; }

std::string without_apostrophes(std::string_view w) {
  std::string out;
  for (char c : w)
    if (c != '\'') out.push_back(c);
  return out;
}

// Changes ASCII letters alone and does not depend on the locale; bytes of other scripts stay as
// they are and are refused by token_char later.
std::string lower(std::string_view w) {
  std::string out(w);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The word a lemma is in the lexicon (lower case, no apostrophes), or why it has none.
bool lexicon_word(std::string_view lemma, std::string& word, std::string& why) {
  const std::string l = lower(lemma);
  if (l.find('_') != std::string::npos) {
    why = "collocation";
    return false;
  }
  for (char c : l)
    if (!token_char(c)) {
      why = std::string("written with '") + c + "'";
      return false;
    }
  word = without_apostrophes(l);
  if (word.empty()) {
    why = "no letters";
    return false;
  }
  // A word of exactly kMaxWord bytes is refused too; the exception forms in write_table follow the
  // same limit.
  if (word.size() >= blob::kMaxWord) {
    why = "longer than the lexicon's words";
    return false;
  }
  return true;
}

// A depth of 0 means that hyponyms are not followed. The seed's own words have no flag because
// expand_seed takes them in any case.
struct Relations {
  int hyponym_depth = 0;
  bool derived = false, similar = false, antonyms = false, pertainyms = false, also = false;
};

// Reads a comma-separated list such as "words, hyponyms:2", with blanks around the names allowed.
// An empty text or an empty name between commas is an unknown relation. After a failure `r` may
// hold the relations read so far.
bool parse_relations(std::string_view text, Relations& r, std::string& error) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    std::string_view name = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name == "words") {
    } else if (name == "derived") {
      r.derived = true;
    } else if (name == "similar") {
      r.similar = true;
    } else if (name == "antonyms") {
      r.antonyms = true;
    } else if (name == "pertainyms") {
      r.pertainyms = true;
    } else if (name == "also") {
      r.also = true;
    } else if (name.substr(0, 9) == "hyponyms:") {
      const std::string_view d = name.substr(9);
      int depth = 0;
      auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), depth);
      // from_chars stops at the first character that is no digit without calling it an error, so
      // the end is compared too; that refuses "hyponyms:2x".
      if (ec != std::errc() || end != d.data() + d.size() || depth < 1) {
        error = "hyponyms needs a depth of 1 or more: " + std::string(name);
        return false;
      }
      r.hyponym_depth = depth;
    } else {
      error = "unknown relation '" + std::string(name) + "'";
      return false;
    }
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

// lemma.pos.NN -> (lemma, pos, sense number from 1).
bool parse_synset_name(std::string_view name, std::string& lemma, Pos& pos, int& sense) {
  const std::size_t dot2 = name.rfind('.');
  if (dot2 == std::string_view::npos || dot2 == 0) return false;
  const std::size_t dot1 = name.rfind('.', dot2 - 1);
  if (dot1 == std::string_view::npos || dot1 == 0 || dot2 - dot1 != 2) return false;
  const char p = name[dot1 + 1];
  if (p != 'n' && p != 'v' && p != 'a' && p != 'r') return false;
  const std::string_view nn = name.substr(dot2 + 1);
  if (nn.size() != 2) return false;
  auto [end, ec] = std::from_chars(nn.data(), nn.data() + nn.size(), sense);
  if (ec != std::errc() || end != nn.data() + nn.size() || sense < 1) return false;
  lemma = std::string(name.substr(0, dot1));
  pos = *wordnet::pos_of_letter(p);
  return true;
}

// The lemmas one seed reaches, with the relation that reached each, in the order reached.
std::vector<std::pair<std::string, std::string>> expand_seed(const wordnet::Database& db, const wordnet::Synset& seed,
                                                             const Relations& r) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto add_all = [&](const wordnet::Synset& s, const char* how) {
    for (const std::string& w : s.words) out.emplace_back(w, how);
  };
  const auto add_target = [&](const wordnet::Pointer& p, const char* how) {
    const std::optional<wordnet::Synset> t = db.synset(p.pos, p.offset);
    if (!t) return;
    // A target of 0 relates the whole synset, so all its words are taken. Otherwise the relation
    // holds for one word, counted from 1: target 2 is words[1].
    if (p.target == 0) {
      add_all(*t, how);
    } else if (p.target <= static_cast<int>(t->words.size())) {
      out.emplace_back(t->words[p.target - 1], how);
    }
  };
  add_all(seed, "words");
  if (r.hyponym_depth > 0) {
    // Synsets can be reached by several paths, and this takes each one once. The part of speech
    // belongs to the key because offsets are unique only within one part of speech's file.
    std::set<std::pair<int, std::uint32_t>> seen{{static_cast<int>(seed.pos), seed.offset}};
    std::vector<wordnet::Synset> level{seed};
    // Each pass goes one level down: with depth 2 the first adds the seed's direct hyponyms and
    // the second adds theirs. An empty level ends it early.
    for (int d = 0; d < r.hyponym_depth && !level.empty(); ++d) {
      std::vector<wordnet::Synset> next;
      for (const wordnet::Synset& s : level)
        for (const wordnet::Pointer& p : s.pointers) {
          // The symbol is tested first, so that synsets behind other pointers are not marked as
          // seen. Instance hyponyms have the symbol "~i" and are not followed.
          if (p.symbol != "~" || !seen.insert({static_cast<int>(p.pos), p.offset}).second) continue;
          if (std::optional<wordnet::Synset> h = db.synset(p.pos, p.offset)) {
            add_all(*h, "hyponyms");
            next.push_back(std::move(*h));
          }
        }
      level = std::move(next);
    }
  }
  // These relations are followed from the seed alone, not from the hyponyms found above.
  for (const wordnet::Pointer& p : seed.pointers) {
    if (r.derived && p.symbol == "+") add_target(p, "derived");
    if (r.similar && p.symbol == "&") add_target(p, "similar");
    if (r.antonyms && p.symbol == "!") add_target(p, "antonyms");
    if (r.pertainyms && p.symbol == "\\") add_target(p, "pertainyms");
    if (r.also && p.symbol == "^") add_target(p, "also");
  }
  return out;
}

// A word may stand in several classes, but its qualifier must be the same in each, because the
// result holds one qualifier per word. A bad row is reported and left out, and reading goes on.
void check_function_words(const Source& s, Checked& c) {
  std::set<std::pair<std::string, std::string>> entries;
  std::map<std::string, std::size_t> first_line;
  for_each_row(s, [&](const std::vector<std::string_view>& f, std::size_t line, std::string_view text) {
    const auto error = [&](const std::string& why) { c.errors.push_back(at(s, line) + why + ": " + std::string(text)); };
    if (f.size() != 3) return error("not a row class<TAB>word<TAB>qualifier");
    if (std::find(std::begin(kFunctionClasses), std::end(kFunctionClasses), f[0]) == std::end(kFunctionClasses))
      return error("unknown class '" + std::string(f[0]) + "'");
    const int q = qualifier_value(f[2]);
    if (q < 0) return error("unknown qualifier '" + std::string(f[2]) + "'");
    if (f[1].empty() || !std::all_of(f[1].begin(), f[1].end(), token_char))
      return error("a word is lower case a-z, 0-9, '-' and \"'\"");
    const std::string word(f[1]);
    if (!entries.emplace(std::string(f[0]), word).second) return error("written twice in its class");
    // The first row of a word fixes its qualifier; a later row can only agree or be reported, with
    // the line of the first.
    auto [it, fresh] = c.function_qualifier.emplace(word, q);
    if (fresh) {
      first_line[word] = line;
    } else if (it->second != q) {
      error("'" + word + "' is " + std::string(blob::kQualifierNames[it->second]) + " on line " +
            std::to_string(first_line[word]));
    }
  });
}

// The seeds of the classes named, expanded into `expanded` (class by class in the classes' order).
void expand_seeds(const wordnet::Database& db, const Source& s, const std::vector<std::string_view>& classes, Checked& c,
                  std::vector<Expanded>& expanded) {
  std::set<std::pair<std::string, std::string>> have;  // (class, word)
  std::set<std::pair<std::string, std::string>> skipped;
  std::map<std::string, std::vector<Expanded>> per_class;
  for_each_row(s, [&](const std::vector<std::string_view>& f, std::size_t line, std::string_view text) {
    const auto error = [&](const std::string& why) { c.errors.push_back(at(s, line) + why + ": " + std::string(text)); };
    if (f.size() != 4) return error("not a row class<TAB>synset<TAB>relations<TAB>gloss");
    if (std::find(classes.begin(), classes.end(), f[0]) == classes.end())
      return error("unknown class '" + std::string(f[0]) + "'");
    std::string lemma;
    Pos pos{};
    int sense = 0;
    if (!parse_synset_name(f[1], lemma, pos, sense)) return error("a synset is written lemma.pos.NN");
    Relations r;
    std::string why;
    if (!parse_relations(f[2], r, why)) return error(why);
    const std::vector<std::uint32_t>* senses = db.senses(lemma, pos);
    // Senses are counted from 1 in the name and from 0 in the vector, hence the limit here and the
    // sense - 1 below.
    if (!senses || sense > static_cast<int>(senses->size()))
      return error("unknown synset " + std::string(f[1]) + " (" + lemma + " has " +
                   std::to_string(senses ? senses->size() : 0) + " senses as a " + std::string(wordnet::pos_file(pos)) +
                   ")");
    const std::optional<wordnet::Synset> synset = db.synset(pos, (*senses)[sense - 1]);
    if (!synset) return error("no synset at the offset the index gives for " + std::string(f[1]));
    // The row repeats the beginning of the gloss to show which meaning was chosen. Sense numbers
    // can differ between databases, and a number that now points to another meaning is caught here
    // instead of bringing in unrelated words.
    if (f[3].empty() || synset->gloss.compare(0, f[3].size(), f[3]) != 0)
      return error("the gloss of " + std::string(f[1]) + " is \"" + synset->gloss.substr(0, 80) + "\"");
    // Counted after all checks, so the report shows the seeds that were really expanded.
    ++c.seeds_per_class[std::string(f[0])];
    for (const auto& [l, how] : expand_seed(db, *synset, r)) {
      const std::string from = std::string(f[1]) + " " + how;
      std::string word;
      if (!lexicon_word(l, word, why)) {
        // A lemma reached by several seeds is reported as left out once per class, with the first
        // seed that led to it.
        if (skipped.emplace(std::string(f[0]), lower(l)).second)
          c.skipped.push_back(Skipped{std::string(f[0]), lower(l), why, from});
        continue;
      }
      // The first seed to reach a word gives its line and origin; later ones in the same class add
      // nothing. The same word may still be expanded in another class, and check() settles such
      // conflicts.
      if (have.emplace(std::string(f[0]), word).second)
        per_class[std::string(f[0])].push_back(Expanded{std::string(f[0]), word, line, from});
    }
  });
  for (std::string_view cls : classes) {
    auto it = per_class.find(std::string(cls));
    if (it != per_class.end()) expanded.insert(expanded.end(), it->second.begin(), it->second.end());
  }
}

// The review trail of the classes named against what their seeds expanded: every kept row is handed
// to `keep`, which says what is wrong with it (nothing when it is empty); `held` tells a word
// another table holds already.
template <class Keep, class Held>
void check_trail(const Source& s, const Source& seeds, const std::vector<std::string_view>& classes, Checked& c,
                 const std::vector<Expanded>& expansion, std::vector<TrailRow>& trail, Keep keep, Held held) {
  std::map<std::pair<std::string, std::string>, std::size_t> rows;  // (class, word) -> index of trail
  for_each_row(s, [&](const std::vector<std::string_view>& f, std::size_t line, std::string_view text) {
    const auto error = [&](const std::string& why) { c.errors.push_back(at(s, line) + why + ": " + std::string(text)); };
    if (f.size() < 2 || f.size() > 5) return error("not a row class<TAB>word<TAB>keep|drop<TAB>reason[<TAB>plain as]");
    if (std::find(classes.begin(), classes.end(), f[0]) == classes.end())
      return error("unknown class '" + std::string(f[0]) + "'");
    TrailRow row{line, std::string(f[0]), std::string(f[1]), f.size() > 2 ? std::string(f[2]) : "",
                 f.size() > 3 ? std::string(f[3]) : ""};
    // Held back until the verdict has been checked, so that a row without a review is reported as
    // that first.
    std::string plain_error;
    for (std::string_view rest = f.size() > 4 ? f[4] : std::string_view(); !rest.empty();) {
      const std::size_t comma = rest.find(',');
      const std::string_view p = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (p == "noun") row.plain_as |= blob::kNoun;
      else if (p == "verb") row.plain_as |= blob::kVerb;
      else plain_error = "the parts of speech a kept word is plain as are \"noun\" and \"verb\"";
    }
    // Stored before the checks below, so trail_text_of also knows rows that have an error; on a
    // repeat, `rows` keeps pointing at the first one.
    trail.push_back(row);
    if (!rows.emplace(std::make_pair(row.cls, row.word), trail.size() - 1).second) return error("reviewed twice in its class");
    if (row.verdict.empty()) return error("not reviewed yet (keep or drop)");
    if (row.verdict != "keep" && row.verdict != "drop") return error("the verdict is keep or drop");
    if (row.verdict == "drop" && row.reason.empty()) return error("a dropped word needs its reason");
    if (!plain_error.empty()) return error(plain_error);
    if (row.plain_as != 0 && row.verdict != "keep") return error("only a kept word is plain as a part of speech");
    // A dropped row is finished here; `keep` has effects on the result and must see accepted rows
    // alone.
    if (row.verdict != "keep") return;
    if (const std::string why = keep(row); !why.empty()) return error(why);
  });
  std::set<std::pair<std::string, std::string>> expanded;
  for (const Expanded& e : expansion) {
    expanded.emplace(e.cls, e.word);
    // Each expanded word needs a row, so a new seed cannot add words that nobody has looked at.
    const auto row = rows.find({e.cls, e.word});
    if (row == rows.end()) {
      c.errors.push_back(at(seeds, e.seed_line) + e.cls + " '" + e.word + "' (from " + e.from + ") is not reviewed in " +
                         s.name + " (--trail adds its row)");
      continue;
    }
    // A seed is chosen for the word it is named by: that word is never dropped, but where another
    // class or the function-word table holds it.
    constexpr std::string_view kWords = " words";
    // With `from` as "dog.n.01 words", the part before the first dot is "dog". Dropping "dog" is
    // then an error unless `held` finds it elsewhere, while other words of the synset may be
    // dropped freely.
    if (e.from.ends_with(kWords) && e.from.substr(0, e.from.find('.')) == e.word && trail[row->second].verdict == "drop" &&
        !held(e.word))
      c.errors.push_back(at(s, trail[row->second].line) + e.cls + " '" + e.word + "' names the seed " +
                         e.from.substr(0, e.from.size() - kWords.size()) + ": the review keeps it");
  }
  // The other direction: a row whose seed was removed or changed would otherwise stay in the file
  // with no effect.
  for (const auto& [key, i] : rows)
    if (!expanded.contains(key))
      c.errors.push_back(at(s, trail[i].line) + key.first + " '" + key.second + "' is expanded by no seed of its class (a stale row)");
}

// Indexed by the number of a Pos, so the order here has to match that enumeration.
constexpr std::uint8_t kPosBit[4] = {blob::kNoun, blob::kVerb, blob::kAdj, blob::kAdv};

// Every single-word lemma of the indexes as the lexicon writes it, with its parts of speech.
std::map<std::string, std::uint8_t> lexicon_lemmas(const wordnet::Database& db) {
  std::map<std::string, std::uint8_t> lemmas;
  for (Pos p : wordnet::kAllPos)
    for (const std::string& l : db.lemmas(p)) {
      std::string word, why;
      if (lexicon_word(l, word, why)) lemmas[word] |= kPosBit[static_cast<int>(p)];
    }
  return lemmas;
}

// The lexicographer file of the nouns of time (lexnames(5WN)).
constexpr int kNounTime = 28;

// Of every lemma (as the lexicon writes it), the parts of speech whose first sense is a period of
// time: a noun of noun.time, or an adjective or adverb whose first sense is derived from or
// pertains to one ("+", "\\").
std::map<std::string, std::uint8_t> period_bits(const wordnet::Database& db) {
  std::map<std::string, std::uint8_t> bits;
  for (Pos p : wordnet::kAllPos)
    for (const std::string& l : db.lemmas(p)) {
      std::string word, why;
      if (!lexicon_word(l, word, why)) continue;
      const std::vector<std::uint32_t>* senses = db.senses(l, p);
      if (senses == nullptr || senses->empty()) continue;
      // Only the first sense counts, so a word with a period of time among its later senses gets
      // no bit.
      const std::optional<wordnet::Synset> first = db.synset(p, senses->front());
      if (!first) continue;
      bool period = false;
      if (p == Pos::Noun) {
        // Verbs match neither branch and get no bit.
        period = first->lexfile == kNounTime;
      } else if (p == Pos::Adj || p == Pos::Adv) {
        for (const wordnet::Pointer& ptr : first->pointers)
          if ((ptr.symbol == "+" || ptr.symbol == "\\") && ptr.pos == Pos::Noun)
            if (const std::optional<wordnet::Synset> t = db.synset(Pos::Noun, ptr.offset); t && t->lexfile == kNounTime)
              period = true;
      }
      if (period) bits[word] |= kPosBit[static_cast<int>(p)];
    }
  return bits;
}

// Writes the lowest byte first by shifting, so the result does not depend on the machine:
// 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The bucket index of words in byte order (lexicon_blob.h).
void put_buckets(std::string& out, const std::vector<std::string_view>& words) {
  std::size_t first = 0;
  for (int b = 0; b <= blob::kBuckets; ++b) {
    while (first < words.size() && blob::bucket_of(words[first]) < b) ++first;
    put32(out, static_cast<std::uint32_t>(first));
  }
}

void pad4(std::string& out) {
  while (out.size() % 4) out.push_back('\0');
}

}  // namespace

// Leaves out the first name, "plain", which is what a word without a class has. The order is also
// that of the expansion and of the report's rows.
const std::vector<std::string_view>& qualifier_classes() {
  static const std::vector<std::string_view> names(std::begin(blob::kQualifierNames) + 1, std::end(blob::kQualifierNames));
  return names;
}

const std::vector<std::string_view>& device_classes() {
  static const std::vector<std::string_view> names{"device"};
  return names;
}

// The order of the steps matters: the function words come first because both trails are checked
// against them, and each expansion has to be complete before its trail is compared with it. The
// caller has to look at the errors, as the other fields are filled even when there are some.
Checked check(const wordnet::Database& db, const Inputs& in) {
  Checked c;
  for (const std::string& e : db.errors()) c.errors.push_back("WordNet " + e + ": not an entry");
  check_function_words(in.function_words, c);
  expand_seeds(db, in.seeds, qualifier_classes(), c, c.expanded);
  std::map<std::string, std::pair<std::string, std::size_t>> kept_at;
  check_trail(
      in.trail, in.seeds, qualifier_classes(), c, c.expanded, c.trail,
      [&](const TrailRow& row) -> std::string {
        const int q = qualifier_value(row.cls);
        // A word has room for one qualifier in the table, so it can be kept in one class only; the
        // entry remembers where, for the message.
        auto [it, fresh] = kept_at.emplace(row.word, std::make_pair(row.cls, row.line));
        if (!fresh) return "'" + row.word + "' is kept in " + it->second.first + " on line " + std::to_string(it->second.second);
        auto fn = c.function_qualifier.find(row.word);
        // A word of the function-word table may be kept as well, provided both give the same
        // qualifier.
        if (fn != c.function_qualifier.end() && fn->second != q)
          return "'" + row.word + "' is " + std::string(blob::kQualifierNames[fn->second]) + " in the function-word table";
        c.kept.emplace(row.word, q);
        if (row.plain_as != 0) c.plain_as.emplace(row.word, row.plain_as);
        return "";
      },
      [&](const std::string& w) { return c.kept.contains(w) || c.function_qualifier.contains(w); });
  // The devices: nouns, none of them a function word.
  expand_seeds(db, in.device_seeds, device_classes(), c, c.device_expanded);
  check_trail(
      in.device_trail, in.device_seeds, device_classes(), c, c.device_expanded, c.device_trail,
      [&](const TrailRow& row) -> std::string {
        if (c.function_qualifier.contains(row.word)) return "'" + row.word + "' is a function word";
        c.devices.insert(row.word);
        return "";
      },
      [&](const std::string& w) { return c.function_qualifier.contains(w); });
  // write_table goes through WordNet's lemmas and looks each one up, so a kept word that is no
  // lemma would be lost without notice; it is reported here instead. A device must also have the
  // noun bit.
  const std::map<std::string, std::uint8_t> lemmas = lexicon_lemmas(db);
  for (const auto& [w, q] : c.kept)
    if (!lemmas.contains(w)) c.errors.push_back(in.trail.name + ": kept '" + w + "' is no single-word lemma of WordNet");
  for (const std::string& w : c.devices)
    if (auto it = lemmas.find(w); it == lemmas.end() || !(it->second & blob::kNoun))
      c.errors.push_back(in.device_trail.name + ": kept '" + w + "' is no single-word noun of WordNet");
  return c;
}

// Does not look at checked.errors; it writes whatever the Checked holds. The sections are appended
// to `body` one after another, each with its offset noted beforehand, and the header is put in
// front at the end.
std::string write_table(const wordnet::Database& db, const Checked& checked) {
  const std::map<std::string, std::uint8_t> lemmas = lexicon_lemmas(db);
  std::vector<std::string_view> order;
  // The keys, like the entries of `order`, are views of strings inside `lemmas`, which must stay
  // unchanged as long as they are used.
  std::unordered_map<std::string_view, std::uint32_t> number;
  for (const auto& [w, bits] : lemmas) {
    number.emplace(w, static_cast<std::uint32_t>(order.size()));
    order.push_back(w);
  }
  // The exceptions: (form, pos) -> bases that are lemmas of that part of speech, in order.
  std::map<std::pair<std::string, int>, std::vector<std::uint32_t>> exceptions;
  for (Pos p : wordnet::kAllPos) {
    const int pi = static_cast<int>(p);
    for (const auto& [form, bases] : db.exceptions(p)) {
      std::vector<std::uint32_t> keep;
      for (const std::string& b : bases) {
        auto it = lemmas.find(without_apostrophes(lower(b)));
        // A base counts only if it is a lemma of the same part of speech, so an irregular verb
        // form does not lead to a word that exists just as a noun.
        if (it == lemmas.end() || !(it->second & kPosBit[pi])) continue;
        keep.push_back(number.at(it->first));
      }
      if (keep.empty()) continue;
      // A form with a byte no word of the lexicon has can be left out: it has no single-word base.
      const std::string f = without_apostrophes(lower(form));
      if (f.empty() || f.size() >= blob::kMaxWord ||
          !std::all_of(f.begin(), f.end(), [](char ch) { return blob::byte_code(static_cast<unsigned char>(ch)) >= 0; }))
        continue;
      // Forms that become equal in lower case without apostrophes share one entry; their bases are
      // joined without repeats and in the order met.
      std::vector<std::uint32_t>& to = exceptions[{f, pi}];
      for (std::uint32_t k : keep)
        if (std::find(to.begin(), to.end(), k) == to.end()) to.push_back(k);
    }
  }

  std::uint32_t field[blob::kFields] = {};
  std::string body;  // everything after the header
  const std::size_t header = sizeof(blob::kMagic) + 4 * blob::kFields;
  // The header's length is fixed, so the final position of a section is known before the header is
  // written.
  const auto here = [&] { return static_cast<std::uint32_t>(header + body.size()); };

  field[blob::LemmaCount] = static_cast<std::uint32_t>(order.size());
  std::string text;
  std::vector<std::uint32_t> offsets;
  for (std::string_view w : order) {
    // Offsets count from the start of the text section, not of the table: "a" and "be" get 0 and
    // 2, as each word ends with a zero byte.
    offsets.push_back(static_cast<std::uint32_t>(text.size()));
    text.append(w);
    text.push_back('\0');
  }
  field[blob::LemmaOffsets] = here();
  for (std::uint32_t o : offsets) put32(body, o);
  field[blob::LemmaFlags] = here();
  for (std::string_view w : order) {
    auto k = checked.kept.find(std::string(w));
    const std::uint8_t q = k == checked.kept.end() ? 0 : static_cast<std::uint8_t>(k->second);
    // The parts of speech stay in the lower half of the byte and the qualifier goes into the upper
    // half: a qualifier of 8 gives 0x80 before the parts of speech are added. Values above 15
    // would not fit.
    body.push_back(static_cast<char>(lemmas.at(std::string(w)) | (q << 4)));
  }
  // The section above has one byte per word, so its length need not be a multiple of four; the
  // zeros keep the 32-bit sections that follow in step.
  pad4(body);
  field[blob::LemmaPeriods] = here();
  const std::map<std::string, std::uint8_t> periods = period_bits(db);
  for (std::string_view w : order) {
    auto it = periods.find(std::string(w));
    const std::uint8_t device = checked.devices.contains(std::string(w)) ? blob::kDevice : 0;
    auto plain = checked.plain_as.find(std::string(w));
    // The bits need translating: in this byte kNoun and kVerb already say that the word is a
    // period of time as that part of speech, so "plain as" has bits of its own.
    const std::uint8_t plain_as = plain == checked.plain_as.end()
                                      ? 0
                                      : static_cast<std::uint8_t>(((plain->second & blob::kNoun) ? blob::kPlainNoun : 0) |
                                                                  ((plain->second & blob::kVerb) ? blob::kPlainVerb : 0));
    body.push_back(static_cast<char>((it == periods.end() ? 0 : it->second) | device | plain_as));
  }
  pad4(body);
  field[blob::LemmaBuckets] = here();
  put_buckets(body, order);
  field[blob::LemmaText] = here();
  body += text;
  pad4(body);

  field[blob::ExceptionCount] = static_cast<std::uint32_t>(exceptions.size());
  // The map sorts by form first, so a form used in two parts of speech stands here twice, side by
  // side, and the buckets stay in order.
  std::vector<std::string_view> form_order;
  for (const auto& [key, list] : exceptions) form_order.push_back(key.first);
  field[blob::ExceptionBuckets] = here();
  put_buckets(body, form_order);
  std::string forms;
  std::vector<std::uint32_t> bases;
  field[blob::Exceptions] = here();
  for (const auto& [key, list] : exceptions) {
    // Each record holds the offset of its form, the part of speech and the number of its first
    // base. The sizes are taken before this entry's form and bases are added, which makes them the
    // positions where these begin.
    put32(body, static_cast<std::uint32_t>(forms.size()));
    put32(body, static_cast<std::uint32_t>(key.second));
    put32(body, static_cast<std::uint32_t>(bases.size()));
    forms.append(key.first);
    forms.push_back('\0');
    bases.insert(bases.end(), list.begin(), list.end());
  }
  // A closing record without a form. The bases of a record end where the next one's begin, so the
  // last needs this: lists of one and two bases give 0 and 1, and the closing 3.
  put32(body, static_cast<std::uint32_t>(forms.size()));
  put32(body, 0);
  put32(body, static_cast<std::uint32_t>(bases.size()));
  field[blob::ExceptionBases] = here();
  for (std::uint32_t b : bases) put32(body, b);
  field[blob::ExceptionText] = here();
  body += forms;
  pad4(body);
  // Taken after the last section and its padding, so it equals the length of the returned string.
  field[blob::TotalSize] = here();

  std::string out(blob::kMagic, sizeof(blob::kMagic));
  for (std::uint32_t f : field) put32(out, f);
  return out + body;
}

namespace {

// Keeps the source's lines as they are, comments and blank lines included, takes out the rows
// whose word is no longer expanded, and appends one row for each expanded word that has none.
// Existing verdicts therefore survive a change of the seeds.
std::string trail_text_of(const Source& source, const std::vector<Expanded>& expansion, const std::vector<TrailRow>& trail) {
  std::set<std::pair<std::string, std::string>> expanded, reviewed;
  for (const Expanded& e : expansion) expanded.emplace(e.cls, e.word);
  std::set<std::size_t> stale;
  for (const TrailRow& r : trail) {
    if (expanded.contains({r.cls, r.word}))
      reviewed.emplace(r.cls, r.word);
    else
      stale.insert(r.line);
  }
  std::string out;
  std::size_t pos = 0, number = 0;
  const std::string_view text = source.text;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counts lines in the same way as for_each_row, which the line numbers in `stale` came from. A
    // last line without a newline gets one, so that the appended rows begin on their own line.
    if (!stale.contains(++number)) out.append(line).push_back('\n');
  }
  for (const Expanded& e : expansion)
    if (!reviewed.contains({e.cls, e.word})) out += e.cls + "\t" + e.word + "\t\t\t# from " + e.from + "\n";
  return out;
}

}  // namespace

std::string trail_text(const Inputs& in, const Checked& c) { return trail_text_of(in.trail, c.expanded, c.trail); }

std::string device_trail_text(const Inputs& in, const Checked& c) {
  return trail_text_of(in.device_trail, c.device_expanded, c.device_trail);
}

std::string report_text(const wordnet::Database& db, const Checked& c, std::size_t top) {
  std::string out = "class        seeds  expanded  kept  dropped  left out\n";
  std::map<std::string, std::size_t> expanded, kept, dropped, skipped;
  for (const std::vector<Expanded>* x : {&c.expanded, &c.device_expanded})
    for (const Expanded& e : *x) ++expanded[e.cls];
  for (const std::vector<TrailRow>* x : {&c.trail, &c.device_trail})
    for (const TrailRow& r : *x) {
      // A row without a verdict is counted in neither column, so kept and dropped together can be
      // fewer than expanded.
      if (r.verdict == "keep") ++kept[r.cls];
      if (r.verdict == "drop") ++dropped[r.cls];
    }
  for (const Skipped& s : c.skipped) ++skipped[s.cls];
  std::size_t totals[5] = {};
  const auto row = [&](std::string_view name, std::size_t a, std::size_t b, std::size_t k, std::size_t d, std::size_t s) {
    char line[128];
    std::snprintf(line, sizeof line, "%-12s %5zu %9zu %5zu %8zu %9zu\n", std::string(name).c_str(), a, b, k, d, s);
    out += line;
  };
  for (std::string_view cls : qualifier_classes()) {
    const std::string k(cls);
    // `c` is const, hence count() and at() for the seeds; the local maps give 0 for a class they
    // have not met.
    row(cls, c.seeds_per_class.count(k) ? c.seeds_per_class.at(k) : 0, expanded[k], kept[k], dropped[k], skipped[k]);
    totals[0] += c.seeds_per_class.count(k) ? c.seeds_per_class.at(k) : 0;
    totals[1] += expanded[k], totals[2] += kept[k], totals[3] += dropped[k], totals[4] += skipped[k];
  }
  row("all", totals[0], totals[1], totals[2], totals[3], totals[4]);
  // Stands below "all" because the totals cover the qualifier classes alone.
  row("device", c.seeds_per_class.count("device") ? c.seeds_per_class.at("device") : 0, expanded["device"], kept["device"],
      dropped["device"], skipped["device"]);

  std::vector<std::pair<std::uint64_t, std::string>> by_count;
  for (const auto& [w, q] : c.kept) by_count.emplace_back(db.tag_count(w), w);
  // Being stable, the sort leaves words with equal counts in the order in which c.kept gave them,
  // so the report does not change from run to run for the same input.
  std::stable_sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Cut after sorting; the heading then gives the number really listed, which is smaller than
  // `top` when fewer words were kept.
  if (by_count.size() > top) by_count.resize(top);
  out += "\nthe " + std::to_string(by_count.size()) + " most frequent kept words (tag count, word, class):\n";
  for (const auto& [n, w] : by_count)
    out += std::to_string(n) + "\t" + w + "\t" + std::string(blob::kQualifierNames[c.kept.at(w)]) + "\n";

  out += "\nlemmas left out (the lexicon classes single words):\n";
  for (const Skipped& s : c.skipped) out += s.cls + "\t" + s.lemma + "\t" + s.reason + "\t" + s.from + "\n";
  return out;
}

}  // namespace lexicon_build
