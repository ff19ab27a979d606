#include "ask/lexicon.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>

#include "ask/lexicon_blob.h"
#include "embed.h"

OL_EMBED_DECLARE(wordnet_lexicon)
OL_EMBED_DECLARE(function_words)
OL_EMBED_DECLARE(reader_words)

namespace ask {

namespace {

namespace blob = lexicon_blob;
static_assert(std::endian::native == std::endian::little, "the lexicon table is little-endian");

// A NUL-ended text against a word, in byte order: <0, 0 or >0.
int compare_z(const char* z, std::string_view w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(z[i]), b = static_cast<unsigned char>(w[i]);
    if (a != b) return a == 0 || a < b ? -1 : 1;
  }
  return z[w.size()] == '\0' ? 0 : 1;
}

// The embedded WordNet table, searched where it lies.
class Table {
 public:
  Table() : base_(OL_EMBEDDED(wordnet_lexicon).data) {
    for (int f = 0; f < blob::kFields; ++f) field_[f] = u32(sizeof(blob::kMagic) + 4 * f);
  }

  std::uint32_t lemma_count() const { return field_[blob::LemmaCount]; }
  std::string_view lemma(std::uint32_t i) const { return lemma_z(i); }
  std::uint8_t flags(std::uint32_t i) const { return base_[field_[blob::LemmaFlags] + i]; }
  std::uint8_t periods(std::uint32_t i) const { return base_[field_[blob::LemmaPeriods] + i]; }

  // The index of a lemma, or -1.
  std::int64_t find(std::string_view w) const {
    const int b = blob::bucket_of(w);
    if (w.empty() || b < 0) return -1;
    std::uint32_t lo = u32(field_[blob::LemmaBuckets] + 4 * b), hi = u32(field_[blob::LemmaBuckets] + 4 * (b + 1));
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      const int c = compare_z(lemma_z(mid), w);
      if (c == 0) return mid;
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return -1;
  }

  // The entries [first, last) of the exception lists for a form, in part-of-speech order.
  std::pair<std::uint32_t, std::uint32_t> exceptions(std::string_view form) const {
    const std::uint32_t n = field_[blob::ExceptionCount];
    const int b = blob::bucket_of(form);
    if (form.empty() || b < 0) return {0, 0};
    std::uint32_t lo = u32(field_[blob::ExceptionBuckets] + 4 * b), hi = u32(field_[blob::ExceptionBuckets] + 4 * (b + 1));
    while (lo < hi) {  // the first entry whose form is not below `form`
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (compare_z(exception_form(mid), form) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    std::uint32_t last = lo;
    while (last < n && compare_z(exception_form(last), form) == 0) ++last;
    return {lo, last};
  }
  int exception_pos(std::uint32_t e) const { return static_cast<int>(entry(e, 1)); }
  // Calls f(lemma index) for each base of exception entry e.
  template <class F>
  void exception_bases(std::uint32_t e, F f) const {
    for (std::uint32_t k = entry(e, 2); k < entry(e + 1, 2); ++k) f(u32(field_[blob::ExceptionBases] + 4 * k));
  }

 private:
  std::uint32_t u32(std::size_t at) const {
    std::uint32_t v;
    std::memcpy(&v, base_ + at, 4);
    return v;
  }
  std::uint32_t entry(std::uint32_t e, int k) const { return u32(field_[blob::Exceptions] + 12 * e + 4 * k); }
  const char* exception_form(std::uint32_t e) const {
    return reinterpret_cast<const char*>(base_ + field_[blob::ExceptionText] + entry(e, 0));
  }
  const char* lemma_z(std::uint32_t i) const {
    return reinterpret_cast<const char*>(base_ + field_[blob::LemmaText] + u32(field_[blob::LemmaOffsets] + 4 * i));
  }

  const unsigned char* base_;
  std::uint32_t field_[blob::kFields];
};

const Table& table() {
  static const Table t;
  return t;
}

constexpr std::uint8_t kPosBit[4] = {blob::kNoun, blob::kVerb, blob::kAdj, blob::kAdv};
constexpr std::string_view kPosName[4] = {"noun", "verb", "adjective", "adverb"};

// The rules of detachment: a suffix and what replaces it.
struct Rule {
  std::string_view suffix, ending;
};
constexpr Rule kNounRules[] = {{"s", ""},    {"ses", "s"},  {"xes", "x"},  {"zes", "z"},
                               {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
constexpr Rule kVerbRules[] = {{"s", ""},  {"ies", "y"}, {"es", "e"},  {"es", ""},
                               {"ed", "e"}, {"ed", ""},  {"ing", "e"}, {"ing", ""}};
constexpr Rule kAdjRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

std::span<const Rule> rules_of(int p) {
  switch (p) {
    case 0: return kNounRules;
    case 1: return kVerbRules;
    case 2: return kAdjRules;
    default: return {};
  }
}

// The lemmas of a part of speech's morphology, without repeats, at most `cap` of them.
struct Lemmas {
  static constexpr int cap = 16;
  std::uint32_t index[cap];
  int count = 0;
  void add(std::uint32_t i) {
    for (int k = 0; k < count; ++k)
      if (index[k] == i) return;
    if (count < cap) index[count++] = i;
  }
};

// One word's searches of the table, each made once however many parts of speech and rules ask
// for it: the word's exception entries, the word itself, and the bases the rules make.
class WordSearch {
 public:
  // A word without apostrophes, shorter than blob::kMaxWord.
  explicit WordSearch(std::string_view w) : t_(table()), w_(w), exceptions_(t_.exceptions(w)), self_(t_.find(w)) {}

  bool is_lemma() const { return self_ >= 0; }

  // The morphology of one part of speech (0 noun .. 3 adverb).
  Lemmas morphy(int p) {
    Lemmas out;
    for (std::uint32_t e = exceptions_.first; e < exceptions_.second; ++e)
      if (t_.exception_pos(e) == p) t_.exception_bases(e, [&](std::uint32_t i) { out.add(i); });
    add_if(out, self_, p);
    for (const Rule& r : rules_of(p)) {
      if (!w_.ends_with(r.suffix)) continue;
      const std::size_t stem = w_.size() - r.suffix.size();
      std::memcpy(buf_, w_.data(), stem);
      std::memcpy(buf_ + stem, r.ending.data(), r.ending.size());
      add_if(out, find(std::string_view(buf_, stem + r.ending.size())), p);
    }
    return out;
  }

 private:
  void add_if(Lemmas& out, std::int64_t i, int p) const {
    if (i >= 0 && (t_.flags(static_cast<std::uint32_t>(i)) & kPosBit[p])) out.add(static_cast<std::uint32_t>(i));
  }
  // A base the rules made: the rules of several parts of speech make the same ones ("s" -> "").
  std::int64_t find(std::string_view base) {
    for (int k = 0; k < memos_; ++k)
      if (memo_[k].first == base.size() && std::memcmp(memo_text_[k], base.data(), base.size()) == 0) return memo_[k].second;
    const std::int64_t i = t_.find(base);
    if (memos_ < kMemo) {
      std::memcpy(memo_text_[memos_], base.data(), base.size());
      memo_[memos_++] = {base.size(), i};
    }
    return i;
  }

  static constexpr int kMemo = 12;
  const Table& t_;
  std::string_view w_;
  std::pair<std::uint32_t, std::uint32_t> exceptions_;
  std::int64_t self_;
  char buf_[blob::kMaxWord + 4];
  std::pair<std::size_t, std::int64_t> memo_[kMemo];
  char memo_text_[kMemo][blob::kMaxWord + 4];
  int memos_ = 0;
};

Qualifier qualifier_of(std::uint8_t flags) { return static_cast<Qualifier>(flags >> 4); }

// The word without apostrophes, in `buf` when it has any.
std::string_view without_apostrophes(std::string_view w, std::string& buf) {
  if (w.find('\'') == std::string_view::npos) return w;
  buf.clear();
  for (char c : w)
    if (c != '\'') buf.push_back(c);
  return buf;
}

int pos_index(char pos) {
  switch (pos) {
    case 'n': return 0;
    case 'v': return 1;
    case 'a': return 2;
    case 'r': return 3;
    default: return -1;
  }
}

// Calls f(fields, count) for each row of an embedded table: a line neither empty nor a comment
// ("#"), cut at its tabs into at most `N` fields; a field that begins with "#" ends the row.
template <std::size_t N, class F>
void for_each_row(std::string_view text, F f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    std::string_view fields[N];
    std::size_t n = 0;
    while (n < N) {
      const std::size_t tab = line.find('\t');
      const std::string_view field = line.substr(0, tab);
      if (field.starts_with('#')) break;
      fields[n++] = field;
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    f(fields, n);
  }
}

struct FunctionTable {
  std::vector<FunctionWord> entries;
  std::unordered_map<std::string_view, std::size_t> first;  // word -> its first entry
};

// The function-word table, read once. The build checks it whole (tools/lexicon_build.h), so a
// line that is no entry is only passed over here.
const FunctionTable& function_table() {
  static const FunctionTable table = [] {
    FunctionTable t;
    for_each_row<3>(OL_EMBEDDED(function_words).text(), [&](const std::string_view* f, std::size_t n) {
      if (n < 3) return;
      const auto q = std::find(std::begin(blob::kQualifierNames), std::end(blob::kQualifierNames), f[2]);
      if (q == std::end(blob::kQualifierNames)) return;
      t.first.emplace(f[1], t.entries.size());
      t.entries.push_back(FunctionWord{f[1], f[0], static_cast<Qualifier>(q - std::begin(blob::kQualifierNames))});
    });
    return t;
  }();
  return table;
}

constexpr std::string_view kReaderSetNames[kReaderSets] = {
    "part",   "multiple", "number",       "rating",        "part-of",  "bound",    "possessive",
    "period", "duration", "abbreviation", "approximation", "ordinary", "tolerance", "coordinating",
    "per-item", "condition", "back", "together", "bound-phrase", "object", "supplier", "component", "other",
    "instrument", "instrument-transformer", "value-word"};

// A whole number of a table's row ("24", "3600"); none for another text.
std::optional<double> whole_number(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return static_cast<double>(value);
}

struct ReaderTable {
  std::vector<ReaderWord> words;
  std::unordered_map<std::string_view, std::size_t> at;  // word -> its entry
};

// The reader's word sets, read once. A row of an unknown set, or without the values its set
// gives (a duration's two numbers, an abbreviation's word), is passed over; the lexicon's tests
// check that every row of the table is read.
const ReaderTable& reader_table() {
  static const ReaderTable table = [] {
    ReaderTable t;
    for_each_row<4>(OL_EMBEDDED(reader_words).text(), [&](const std::string_view* f, std::size_t n) {
      const auto named = std::find(std::begin(kReaderSetNames), std::end(kReaderSetNames), n >= 2 ? f[0] : "");
      if (named == std::end(kReaderSetNames) || f[1].empty()) return;
      const auto set = static_cast<ReaderSet>(named - std::begin(kReaderSetNames));
      ReaderWord w;
      w.word = f[1];
      if (set == ReaderSet::Duration) {
        const std::optional<double> hours = n >= 4 ? whole_number(f[2]) : std::nullopt;
        const std::optional<double> per_hour = n >= 4 ? whole_number(f[3]) : std::nullopt;
        if (!hours || !per_hour) return;
        w.hours = *hours, w.per_hour = *per_hour;
      } else if (set == ReaderSet::Abbreviation || set == ReaderSet::Instrument) {
        if (n < 3 || f[2].empty()) return;
        w.full = f[2];
      } else if (set == ReaderSet::Object && n >= 3) {
        w.full = f[2];
      }
      const auto [it, fresh] = t.at.emplace(w.word, t.words.size());
      if (fresh) t.words.emplace_back().word = w.word;
      ReaderWord& entry = t.words[it->second];
      entry.sets |= std::uint32_t{1} << static_cast<int>(set);
      if (set == ReaderSet::Duration) entry.hours = w.hours, entry.per_hour = w.per_hour;
      if (set == ReaderSet::Abbreviation || set == ReaderSet::Instrument || set == ReaderSet::Object) entry.full = w.full;
    });
    return t;
  }();
  return table;
}

const FunctionWord* function_word(std::string_view w) {
  const FunctionTable& t = function_table();
  auto it = t.first.find(w);
  return it == t.first.end() ? nullptr : &t.entries[it->second];
}

}  // namespace

std::string_view qualifier_name(Qualifier q) { return blob::kQualifierNames[static_cast<int>(q)]; }

Lexeme lexicon_lookup(std::string_view lower) {
  if (const FunctionWord* f = function_word(lower)) return {LexClass::Function, f->qualifier, f->grammar, f->word};
  std::string buf;
  const std::string_view w = without_apostrophes(lower, buf);
  if (w.size() != lower.size())
    if (const FunctionWord* f = function_word(w)) return {LexClass::Function, f->qualifier, f->grammar, f->word};
  if (w.empty() || w.size() >= blob::kMaxWord) return {};

  const Table& t = table();
  WordSearch search(w);
  Lemmas per_pos[4];
  for (int p = 0; p < 4; ++p) per_pos[p] = search.morphy(p);
  // Whether one of its lemmas is a period of time in the part of speech that reaches it.
  bool period = false;
  std::uint8_t pos = 0;
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < per_pos[p].count; ++k) period = period || (t.periods(per_pos[p].index[k]) & kPosBit[p]);
    if (per_pos[p].count > 0) pos |= kPosBit[p];
  }
  // Whether one of its nouns is a device.
  bool device = false;
  for (int k = 0; k < per_pos[0].count; ++k) device = device || (t.periods(per_pos[0].index[k]) & blob::kDevice);
  const auto content = [&](Qualifier q, int p, std::uint32_t i) {
    Lexeme x{LexClass::Content, q, kPosName[p], t.lemma(i), period, pos};
    x.device = device;
    return x;
  };
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < per_pos[p].count; ++k) {
      const std::uint32_t i = per_pos[p].index[k];
      // (A class that is no sense of the part of speech reaching the word leaves it plain here:
      // "recorded" is a verb, "a record 50 A" the bound.)
      const std::uint8_t plain = p == 0 ? blob::kPlainNoun : p == 1 ? blob::kPlainVerb : 0;
      if (plain != 0 && (t.periods(i) & plain)) continue;
      if (const Qualifier q = qualifier_of(t.flags(i)); q != Qualifier::None) return content(q, p, i);
    }
  // A comparative or superlative that is no lemma of its own: only the adjective's morphology
  // reaches it, through adj.exc or the rules "er" and "est".
  if (per_pos[2].count > 0 && !search.is_lemma()) {
    const Qualifier q = w.ends_with("st")                          ? Qualifier::Bound
                        : w.ends_with("er") || w.ends_with("se") ? Qualifier::Comparison
                                                                   : Qualifier::None;
    if (q != Qualifier::None) return content(q, 2, per_pos[2].index[0]);
  }
  for (int p = 0; p < 4; ++p)
    if (per_pos[p].count > 0) return content(Qualifier::None, p, per_pos[p].index[0]);
  return {};
}

std::vector<std::string> wordnet_lemmas(std::string_view word, char pos) {
  const int p = pos_index(pos);
  std::string buf;
  const std::string_view w = without_apostrophes(word, buf);
  std::vector<std::string> out;
  if (p < 0 || w.empty() || w.size() >= blob::kMaxWord) return out;
  const Lemmas l = WordSearch(w).morphy(p);
  for (int k = 0; k < l.count; ++k) out.emplace_back(table().lemma(l.index[k]));
  return out;
}

bool wordnet_has_lemma(std::string_view lemma, char pos) {
  const int p = pos_index(pos);
  std::string buf;
  const std::int64_t i = table().find(without_apostrophes(lemma, buf));
  return p >= 0 && i >= 0 && (table().flags(static_cast<std::uint32_t>(i)) & kPosBit[p]);
}

Qualifier wordnet_qualifier(std::string_view lemma) {
  std::string buf;
  const std::int64_t i = table().find(without_apostrophes(lemma, buf));
  return i < 0 ? Qualifier::None : qualifier_of(table().flags(static_cast<std::uint32_t>(i)));
}

bool wordnet_plain_as(std::string_view lemma, char pos) {
  const int p = pos_index(pos);
  const std::uint8_t plain = p == 0 ? blob::kPlainNoun : p == 1 ? blob::kPlainVerb : 0;
  std::string buf;
  const std::int64_t i = table().find(without_apostrophes(lemma, buf));
  return plain != 0 && i >= 0 && (table().periods(static_cast<std::uint32_t>(i)) & plain);
}

const std::vector<FunctionWord>& function_words() { return function_table().entries; }

std::string_view reader_set_name(ReaderSet set) { return kReaderSetNames[static_cast<int>(set)]; }

const ReaderWord* reader_word(std::string_view word) {
  const ReaderTable& t = reader_table();
  const auto it = t.at.find(word);
  return it == t.at.end() ? nullptr : &t.words[it->second];
}

bool in_reader_set(ReaderSet set, std::string_view word) {
  const ReaderWord* w = reader_word(word);
  return w != nullptr && w->in(set);
}

const std::vector<ReaderWord>& reader_words() { return reader_table().words; }

std::vector<QualifierWord> qualifier_words() {
  const Table& t = table();
  std::vector<QualifierWord> out;
  for (std::uint32_t i = 0; i < t.lemma_count(); ++i)
    if (const Qualifier q = qualifier_of(t.flags(i)); q != Qualifier::None) out.push_back({t.lemma(i), q});
  return out;
}

}  // namespace ask
