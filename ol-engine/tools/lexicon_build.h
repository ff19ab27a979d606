// The build of the question reader's lexicon table (see ask/lexicon.h, ask/lexicon_blob.h) from
// the WordNet database, the function-word table, the qualifier seeds and the review trail.
//
// Seeds (data/ask/qualifier_seeds.tsv), one a line: class<TAB>synset<TAB>relations<TAB>gloss.
// The synset is lemma.pos.NN, the NN-th sense of the lemma in index.<pos> (pos n, v, a or r; an
// adjective satellite is reached through a). The relations are a comma list of
//   words        the synset's own lemmas (always taken, whether listed or not)
//   hyponyms:D   the lemmas of its hyponyms (of a verb: its troponyms), D levels down
//   derived      the words its words are derivationally related to ("+")
//   similar      the lemmas of the adjective synsets it is similar to ("&")
//   antonyms     the antonyms of its words ("!")
//   pertainyms   the words its words pertain to ("\")
//   also         what it refers to with "see also" ("^")
// and the gloss is the first words of the synset's gloss, which must match, so that a sense
// number that names another sense fails the build. The expansion of a seed is every lemma those
// relations reach, lower case and without apostrophes. The lexicon classes single words, so a
// collocation (a lemma with "_") and a lemma with characters other than a-z, 0-9, "-" and "'"
// is not expanded: it is left out with its reason, which the report lists.
//
// Review trail (data/ask/qualifier_review.tsv), one a line: class<TAB>word<TAB>keep|drop<TAB>reason,
// and for a kept word whose class is the sense of only some of its parts of speech, a fifth field:
// the parts of speech ("noun", "verb", comma-separated) in which the word is plain ("record" is a
// bound as a noun, "a record 50 A", and plain as a verb, "recorded at the mast"). Every word a
// class's seeds expand has exactly one row of that class; a kept word goes into the table with its
// class. The build fails, naming the file and line, on a malformed line, a seed
// whose gloss does not match, an unknown synset, an expanded word the trail does not review, a
// trail row for a word no seed of its class expands (stale), a word kept in two classes, and a
// word kept in a class other than the qualifier the function-word table gives it.
//
// Function words (data/ask/function_words.tsv), one a line: class<TAB>word<TAB>qualifier. The
// build checks the table (known classes and qualifiers, no entry twice, one qualifier a word);
// the program reads it as it is.
//
// In all three files "#" begins a comment: a line that begins with it, or a field that begins
// with it together with the fields after it.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "wordnet.h"

namespace lexicon_build {

// One input file: its name for the messages and its text.
struct Source {
  std::string name;
  std::string text;
};

// The devices (data/ask/device_seeds.tsv, device_review.tsv) are written as the qualifier classes
// are, in the one class "device": nouns of things that protect, switch, feed or measure what a
// capability computes (a fuse, a breaker, a cable, a relay, a meter); a kept word must be a noun
// of WordNet and no function word. Without them the lexicon has no devices.
struct Inputs {
  Source function_words;
  Source seeds;
  Source trail;
  Source device_seeds;
  Source device_trail;
};

// A word of a class's expansion, with the seed that first reached it.
struct Expanded {
  std::string cls;
  std::string word;  // lower case, without apostrophes
  std::size_t seed_line = 0;
  std::string from;  // "increase.v.01 hyponyms"
};

// A lemma a seed reached that the lexicon cannot hold, with the reason.
struct Skipped {
  std::string cls;
  std::string lemma;
  std::string reason;
  std::string from;
};

struct TrailRow {
  std::size_t line = 0;
  std::string cls;
  std::string word;
  std::string verdict;  // "keep", "drop", or empty when not reviewed yet
  std::string reason;
  std::uint8_t plain_as = 0;  // the parts of speech (kNoun, kVerb) in which a kept word is plain
};

// What the inputs give, with every error found (the build fails when there is any).
struct Checked {
  std::map<std::string, std::size_t> seeds_per_class;
  std::vector<Expanded> expanded;  // class by class in the classes' order, each in the order the seeds reach them
  std::vector<Skipped> skipped;
  std::vector<TrailRow> trail;
  std::map<std::string, int> function_qualifier;  // function word -> its qualifier (the value of ask::Qualifier)
  std::map<std::string, int> kept;                // kept word -> its class (the value of ask::Qualifier)
  std::map<std::string, std::uint8_t> plain_as;    // kept word -> the parts of speech in which it is plain
  std::vector<Expanded> device_expanded;          // the devices' seeds expanded, in the order reached
  std::vector<TrailRow> device_trail;
  std::set<std::string> devices;                  // the kept devices
  std::vector<std::string> errors;                // "file:line: what is wrong"
};

// The qualifier classes' names in their order (ask::Qualifier from Bound on).
const std::vector<std::string_view>& qualifier_classes();

// Reads and checks the inputs against the database.
Checked check(const wordnet::Database& db, const Inputs& inputs);

// The embedded table (ask/lexicon_blob.h) of the database's lemmas and exception lists, with the
// kept words' classes; for inputs that checked without errors.
std::string write_table(const wordnet::Database& db, const Checked& checked);

// The trail with every expanded word: the trail's lines as they are, without its stale rows, and a
// row with an empty verdict for each expanded word it does not review yet.
std::string trail_text(const Inputs& inputs, const Checked& checked);
// The same of the devices' trail.
std::string device_trail_text(const Inputs& inputs, const Checked& checked);

// Per class the seed count, the expanded size, the kept and dropped words and the lemmas left
// out; the `top` most frequent kept words by their tag counts; the lemmas left out and why.
std::string report_text(const wordnet::Database& db, const Checked& checked, std::size_t top = 300);

}  // namespace lexicon_build
