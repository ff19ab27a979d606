/*
 * Holds the database files as whole texts and answers lookups by lemma, by synset offset and by
 * tag count. read_files loads the texts, and the Database constructor takes them over and walks
 * each one once to build its maps. For the data files it notes only where each line begins, so
 * synset() parses its line anew at each call. A line the constructor cannot use goes to errors_
 * and loading carries on, while a data line with a good offset but a bad body shows up only as
 * nullopt from synset().
 */
#include "wordnet.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace wordnet {

namespace {

// These tables, the arrays in Files and those in Database share the order of Pos, so one number
// from 0 to 3 picks the same part of speech in each.
constexpr std::string_view kIndexName[4] = {"index.noun", "index.verb", "index.adj", "index.adv"};
constexpr std::string_view kDataName[4] = {"data.noun", "data.verb", "data.adj", "data.adv"};
constexpr std::string_view kExceptionName[4] = {"noun.exc", "verb.exc", "adj.exc", "adv.exc"};

// The fields of a line separated by single or repeated spaces.
std::vector<std::string_view> fields_of(std::string_view line) {
  // The views point into the caller's text and must not outlive it.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    // Trailing spaces leave i and j both at the end, and no empty field is added.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Succeeds only if the whole field is one number that fits Int: "12a", an empty field and an
// overflowing value all fail. `out` may already be changed on failure, as "12a" stores 12.
template <class Int>
bool parse_int(std::string_view s, Int& out, int base = 10) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && end == s.data() + s.size();
}

// Calls f(line, line_number, position) for every line of a text, the final newline and a
// carriage return before it left out.
template <class F>
void for_each_line(std::string_view text, F f) {
  std::size_t pos = 0;
  std::size_t number = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line, ++number, pos);
    // When the last line has no newline this steps past the end of the text, which ends the loop.
    pos = end + 1;
  }
}

bool licence_line(std::string_view line) { return line.size() >= 2 && line[0] == ' ' && line[1] == ' '; }

bool read_text(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

char pos_letter(Pos p) { return "nvar"[static_cast<int>(p)]; }

std::string_view pos_file(Pos p) {
  static constexpr std::string_view kNames[4] = {"noun", "verb", "adj", "adv"};
  return kNames[static_cast<int>(p)];
}

std::optional<Pos> pos_of_letter(char c) {
  switch (c) {
    case 'n': return Pos::Noun;
    case 'v': return Pos::Verb;
    case 'a':
    case 's': return Pos::Adj;
    case 'r': return Pos::Adv;
    default: return std::nullopt;
  }
}

// Stops at the first file that cannot be read, so `error` names just that one.
std::optional<Files> read_files(const std::string& folder, std::string& error) {
  Files f;
  const auto read = [&](std::string_view name, std::string& out) {
    const std::string path = folder + "/" + std::string(name);
    if (read_text(path, out)) return true;
    error = "cannot read " + path;
    return false;
  };
  for (int p = 0; p < 4; ++p)
    if (!read(kIndexName[p], f.index[p]) || !read(kDataName[p], f.data[p]) || !read(kExceptionName[p], f.exceptions[p]))
      return std::nullopt;
  if (!read("cntlist.rev", f.cntlist)) return std::nullopt;
  return f;
}

Database::Database(Files files) : files_(std::move(files)) {
  const auto error = [&](std::string_view file, std::size_t number, std::string_view line) {
    errors_.push_back(std::string(file) + ":" + std::to_string(number) + ": " + std::string(line));
  };
  for (int p = 0; p < 4; ++p) {
    for_each_line(files_.index[p], [&](std::string_view line, std::size_t number, std::size_t) {
      if (line.empty() || licence_line(line)) return;
      const std::vector<std::string_view> f = fields_of(line);
      // lemma pos synset_cnt p_cnt [ptr...] sense_cnt tagsense_cnt offset...
      std::size_t synsets = 0, pointers = 0;
      // The two counts must account for every field: "dog n 2 1 @ 2 1 00000010 00000020" has 4 + 1
      // + 2 + 2 = 9. The offsets are then the last `synsets` fields, whatever pointer symbols come
      // before them.
      if (f.size() < 4 || !parse_int(f[2], synsets) || !parse_int(f[3], pointers) ||
          f.size() != 4 + pointers + 2 + synsets) {
        error(kIndexName[p], number, line);
        return;
      }
      // Collected apart from the index, so one bad offset drops the whole line and no partial
      // sense list is stored.
      std::vector<std::uint32_t> offsets;
      for (std::size_t k = f.size() - synsets; k < f.size(); ++k) {
        std::uint32_t o = 0;
        if (!parse_int(f[k], o)) {
          error(kIndexName[p], number, line);
          return;
        }
        offsets.push_back(o);
      }
      std::string lemma(f[0]);
      // A repeated lemma keeps its first offsets and is listed once. The map copies the key, which
      // leaves `lemma` free to be moved into the order list.
      if (index_[p].emplace(lemma, std::move(offsets)).second) lemma_order_[p].push_back(std::move(lemma));
    });
    for_each_line(files_.data[p], [&](std::string_view line, std::size_t number, std::size_t at) {
      if (line.empty() || licence_line(line)) return;
      std::uint32_t o = 0;
      const std::size_t space = line.find(' ');
      if (space == std::string_view::npos || !parse_int(line.substr(0, space), o)) {
        error(kDataName[p], number, line);
        return;
      }
      // Positions refer to files_.data, which must therefore stay unchanged. If two lines begin
      // with the same offset, the first is kept.
      data_lines_[p].emplace(o, at);
    });
    for_each_line(files_.exceptions[p], [&](std::string_view line, std::size_t number, std::size_t) {
      if (line.empty()) return;
      const std::vector<std::string_view> f = fields_of(line);
      if (f.size() < 2) {
        error(kExceptionName[p], number, line);
        return;
      }
      std::vector<std::string> bases(f.begin() + 1, f.end());
      // Repeated inflected forms stay as separate entries in file order.
      exceptions_[p].emplace_back(std::string(f[0]), std::move(bases));
    });
  }
  // sense_key sense_number tag_cnt, the sense key beginning with "lemma%".
  for_each_line(files_.cntlist, [&](std::string_view line, std::size_t number, std::size_t) {
    if (line.empty()) return;
    const std::vector<std::string_view> f = fields_of(line);
    std::uint64_t count = 0;
    const std::size_t percent = f.empty() ? std::string_view::npos : f[0].find('%');
    if (f.size() != 3 || percent == std::string_view::npos || !parse_int(f[2], count)) {
      error("cntlist.rev", number, line);
      return;
    }
    std::string lemma;
    for (char c : f[0].substr(0, percent))
      if (c != '\'') lemma.push_back(c);
    // Sums over all sense keys of the lemma: counts of 3 and 2 on two lines give 5.
    tag_counts_[lemma] += count;
  });
}

// The result points into index_, so it is valid no longer than the Database.
const std::vector<std::uint32_t>* Database::senses(std::string_view lemma, Pos p) const {
  auto it = index_[static_cast<int>(p)].find(std::string(lemma));
  return it == index_[static_cast<int>(p)].end() ? nullptr : &it->second;
}

std::optional<Synset> Database::synset(Pos p, std::uint32_t offset) const {
  const int pi = static_cast<int>(p);
  auto it = data_lines_[pi].find(offset);
  if (it == data_lines_[pi].end()) return std::nullopt;
  const std::string_view text = files_.data[pi];
  std::size_t end = text.find('\n', it->second);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(it->second, end - it->second);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  // The first " | " ends the fields. Without one the whole line is read as fields and the gloss
  // stays empty.
  const std::size_t bar = line.find(" | ");
  Synset s;
  s.offset = offset;
  s.pos = p;
  if (bar != std::string_view::npos) {
    std::string_view gloss = line.substr(bar + 3);
    while (!gloss.empty() && gloss.back() == ' ') gloss.remove_suffix(1);
    s.gloss = std::string(gloss);
  }
  const std::vector<std::string_view> f = fields_of(line.substr(0, bar == std::string_view::npos ? line.size() : bar));
  // offset lex_filenum ss_type w_cnt (word lex_id)... p_cnt (symbol offset pos source/target)...
  std::size_t words = 0;
  // The word count is hexadecimal, so "0a" means ten words; the pointer count further on is
  // decimal.
  if (f.size() < 4 || f[2].size() != 1 || !parse_int(f[3], words, 16)) return std::nullopt;
  s.type = f[2][0];
  std::size_t lexfile = 0;
  // An unreadable file number leaves lexfile at 0 and does not reject the synset.
  if (parse_int(f[1], lexfile, 10)) s.lexfile = static_cast<int>(lexfile);
  std::size_t k = 4;
  // Each word takes two fields, the word and its lex_id, which is skipped. A line that ends too
  // early gives nullopt.
  for (std::size_t i = 0; i < words; ++i, k += 2) {
    if (k + 1 >= f.size()) return std::nullopt;
    std::string_view w = f[k];
    // A syntactic marker of data.adj: "(a)", "(p)" or "(ip)" written onto the word.
    if (!w.empty() && w.back() == ')') {
      // "galore(ip)" becomes "galore"; a word that is nothing but a parenthesis is kept whole.
      const std::size_t open = w.rfind('(');
      if (open != std::string_view::npos && open > 0) w = w.substr(0, open);
    }
    s.words.emplace_back(w);
  }
  std::size_t pointers = 0;
  if (k >= f.size() || !parse_int(f[k], pointers)) return std::nullopt;
  ++k;
  // Four fields to a pointer. Anything after the last one, such as verb frames, is left unread.
  for (std::size_t i = 0; i < pointers; ++i, k += 4) {
    if (k + 3 >= f.size()) return std::nullopt;
    Pointer ptr;
    ptr.symbol = std::string(f[k]);
    const std::optional<Pos> tp = f[k + 2].size() == 1 ? pos_of_letter(f[k + 2][0]) : std::nullopt;
    unsigned st = 0;
    if (!parse_int(f[k + 1], ptr.offset) || !tp || f[k + 3].size() != 4 || !parse_int(f[k + 3], st, 16))
      return std::nullopt;
    ptr.pos = *tp;
    // The four hex digits hold two word numbers: "0102" gives source 1 and target 2, and "0000"
    // gives 0 for both.
    ptr.source = static_cast<int>(st >> 8);
    ptr.target = static_cast<int>(st & 0xff);
    s.pointers.push_back(std::move(ptr));
  }
  return s;
}

// Strips apostrophes just as the constructor did for its keys, otherwise such lemmas would not be
// found. Letter case is not changed, and an unknown lemma counts 0.
std::uint64_t Database::tag_count(std::string_view lemma) const {
  std::string key;
  for (char c : lemma)
    if (c != '\'') key.push_back(c);
  auto it = tag_counts_.find(key);
  return it == tag_counts_.end() ? 0 : it->second;
}

}  // namespace wordnet
