// A reader of the WordNet 3.0 database files, as wndb(5WN) and cntlist(5WN) describe them: the
// index and data file of each part of speech, the exception lists of the morphology and the
// tag counts of cntlist.rev. The build-time lexicon tool (wordnet_lexicon.cpp) reads the database
// through it, and the tests give it small databases written in the same formats.
//
// The files are held as texts. An index line is
//   lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
// (the offsets in sense order, sense 1 first); a data line is
//   synset_offset lex_filenum ss_type w_cnt word lex_id... p_cnt [ptr...] [frames...] | gloss
// with w_cnt and lex_id in hexadecimal and each pointer "symbol offset pos source/target"; an
// exception line is "inflected base..."; a cntlist.rev line is "sense_key sense_number tag_cnt".
// The lines that begin with two spaces (the licence at the head of the index and data files) are
// no entries. Data lines are found by the offset they begin with, so a small test database need
// not place them at those byte offsets.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wordnet {

enum class Pos : std::uint8_t { Noun = 0, Verb = 1, Adj = 2, Adv = 3 };
inline constexpr Pos kAllPos[4] = {Pos::Noun, Pos::Verb, Pos::Adj, Pos::Adv};

// 'n', 'v', 'a', 'r'.
char pos_letter(Pos p);
// "noun", "verb", "adj", "adv": the suffix of the file names.
std::string_view pos_file(Pos p);
// The part of speech of a letter: n, v, a, r, and s (an adjective satellite) as a.
std::optional<Pos> pos_of_letter(char c);

struct Pointer {
  std::string symbol;  // "@", "~", "+", "!", "&", "\\", "^" ...
  std::uint32_t offset = 0;
  Pos pos = Pos::Noun;
  int source = 0;  // word number in this synset, from 1; 0 for a semantic pointer
  int target = 0;  // word number in the target synset, from 1; 0 for a semantic pointer
};

struct Synset {
  std::uint32_t offset = 0;
  Pos pos = Pos::Noun;
  char type = 'n';                 // n, v, a, s or r
  int lexfile = 0;                 // the lexicographer file it comes from (lexnames(5WN): 0 adj.all ... 44 adj.ppl)
  std::vector<std::string> words;  // as the lexicographer wrote them, adjective markers "(a)" removed
  std::vector<Pointer> pointers;
  std::string gloss;
};

// The texts of the database's files.
struct Files {
  std::string index[4];       // index.noun, index.verb, index.adj, index.adv
  std::string data[4];        // data.noun ...
  std::string exceptions[4];  // noun.exc, verb.exc, adj.exc, adv.exc
  std::string cntlist;        // cntlist.rev
};

// The files of the database in a folder; on failure nullopt, and `error` names the file missing.
std::optional<Files> read_files(const std::string& folder, std::string& error);

class Database {
 public:
  explicit Database(Files files);

  // The synset offsets of a lemma (lower case, collocations joined with "_"), sense 1 first;
  // null when the index of that part of speech does not hold it.
  const std::vector<std::uint32_t>* senses(std::string_view lemma, Pos p) const;
  // The synset at an offset of a part of speech's data file; nullopt when no line begins there
  // or the line cannot be read.
  std::optional<Synset> synset(Pos p, std::uint32_t offset) const;
  // Every lemma of a part of speech's index, in the index's order.
  const std::vector<std::string>& lemmas(Pos p) const { return lemma_order_[static_cast<int>(p)]; }
  // The exception list of a part of speech: inflected form -> its base forms, in the file's order.
  const std::vector<std::pair<std::string, std::vector<std::string>>>& exceptions(Pos p) const {
    return exceptions_[static_cast<int>(p)];
  }
  // How often the lemma's senses are tagged in the semantic concordances: the sum of the tag
  // counts of cntlist.rev over the sense keys of that lemma, in every part of speech; the lemma
  // and the sense keys' lemmas compared without their apostrophes.
  std::uint64_t tag_count(std::string_view lemma) const;
  // The lines that are no entry of their file's format, as "file:line: text".
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  Files files_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> index_[4];
  std::vector<std::string> lemma_order_[4];
  std::unordered_map<std::uint32_t, std::size_t> data_lines_[4];  // offset -> where its line begins in files_.data
  std::vector<std::pair<std::string, std::vector<std::string>>> exceptions_[4];
  std::unordered_map<std::string, std::uint64_t> tag_counts_;
  std::vector<std::string> errors_;
};

}  // namespace wordnet
