// The question reader's lexicon: WordNet's morphology over the embedded table, the function words
// and contractions, the qualifier classes of the review trail, the agreement with the Python
// transcription (fixtures/ask_lexicon.json, written by gen_ask_lexicon.py from the WordNet files
// themselves), the reader's own word sets (data/ask/reader_words.tsv), and the build's checks of
// its inputs on small databases.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ask/accounting.h"
#include "ask/classes.h"
#include "ask/lexicon.h"
#include "ask_fixture.h"
#include "lexicon_build.h"
#include "wordnet.h"

using namespace ask;

namespace {

// Joins with single spaces, and an empty vector gives "". Comparing two joined lists therefore
// checks the order of the words as well as the words.
std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

}  // namespace

// Checks the lemmas in the order they are returned, per part of speech. That order matters to
// callers: "lowest" gives itself before "low", and the lookup tested below answers with "lowest"
// as its lemma.
TEST(AskLexicon, MorphologyFindsTheLemmas) {
  struct Case {
    const char* word;
    char pos;
    const char* lemmas;
  };
  // An empty lemma list means that the word is not found as that part of speech. "axes" shows the
  // order and the merging: the exception list gives "ax" and "axis", then the suffix rules add
  // "axe" behind them.
  const Case cases[] = {
      {"doubled", 'v', "double"},
      {"halves", 'n', "half"},          // noun.exc
      {"halves", 'v', "halve"},         // s ->
      {"lowest", 'a', "lowest low"},    // a lemma itself, then est ->
      {"mice", 'n', "mouse"},           // noun.exc
      {"went", 'v', "go"},              // verb.exc
      {"better", 'a', "good well better"},  // adj.exc first, then the word itself
      {"better", 'r', "well better"},   // adv.exc
      {"axes", 'n', "ax axis axe"},     // noun.exc gives two, then es ... s ->
      {"churches", 'n', "church"},
      {"women", 'n', "woman"},
      {"flies", 'n', "flies fly"},
      {"flies", 'v', "fly"},
      {"glasses", 'n', "glasses glass"},
      {"making", 'v', "make"},
      {"running", 'v', "run"},
      {"bigger", 'a', "big bigger"},
      {"largest", 'a', "large"},
      {"rotor's", 'n', "rotor"},        // apostrophes are taken out first
      {"o'clock", 'r', "oclock"},
      {"voltage", 'v', ""},
      {"quickly", 'r', "quickly"},
      {"quicklier", 'r', ""},           // adverbs have no rules
      {"xyzzy", 'n', ""},
      {"", 'n', ""},
      {"ran", 'x', ""},                 // no part of speech
  };
  for (const Case& c : cases) EXPECT_EQ(joined(wordnet_lemmas(c.word, c.pos)), c.lemmas) << c.word << " " << c.pos;
  EXPECT_TRUE(wordnet_has_lemma("voltage", 'n'));
  EXPECT_FALSE(wordnet_has_lemma("voltage", 'v'));
  EXPECT_TRUE(wordnet_has_lemma("o'clock", 'r'));
  EXPECT_FALSE(wordnet_has_lemma("price_ceiling", 'n'));  // collocations are not held
  // A word longer than any lemma has to come back with no lemmas instead of failing.
  EXPECT_TRUE(wordnet_lemmas(std::string(200, 'a'), 'n').empty());
}

// Goes from chosen words, through contractions that turn into other words without their
// apostrophe, to a sweep over the whole function-word table.
TEST(AskLexicon, FunctionWordsAndContractions) {
  struct Case {
    const char* word;
    Qualifier qualifier;
    const char* grammar;
    const char* lemma;
  };
  // A contraction's lemma is the spelling asked for, so "don't" and "dont" each answer with
  // themselves. "a'bove" is no contraction, and answers with the table's "above" once its
  // apostrophe is gone.
  const Case cases[] = {
      {"the", Qualifier::None, "article", "the"},
      {"that", Qualifier::None, "determiner", "that"},  // the first of its classes
      {"not", Qualifier::Negation, "particle", "not"},
      {"without", Qualifier::Negation, "preposition", "without"},
      {"unless", Qualifier::Condition, "conjunction", "unless"},
      {"if", Qualifier::None, "conjunction", "if"},
      {"than", Qualifier::Comparison, "preposition", "than"},
      {"above", Qualifier::Bound, "preposition", "above"},
      {"per", Qualifier::Multiplier, "preposition", "per"},
      {"plus", Qualifier::Change, "preposition", "plus"},
      {"ago", Qualifier::Time, "adverb", "ago"},
      {"about", Qualifier::None, "preposition", "about"},
      {"were", Qualifier::None, "auxiliary", "were"},
      {"could", Qualifier::None, "modal", "could"},
      {"twenty", Qualifier::Multiplier, "numeral", "twenty"},
      {"third", Qualifier::Multiplier, "numeral", "third"},
      {"well", Qualifier::Correction, "interjection", "well"},
      {"don't", Qualifier::Negation, "contraction", "don't"},
      {"dont", Qualifier::Negation, "contraction", "dont"},
      {"isn't", Qualifier::Negation, "contraction", "isn't"},
      {"what's", Qualifier::None, "contraction", "what's"},
      {"whats", Qualifier::None, "contraction", "whats"},
      {"it's", Qualifier::None, "contraction", "it's"},
      {"its", Qualifier::None, "determiner", "its"},         // the possessive, not it's
      {"we'll", Qualifier::None, "contraction", "we'll"},
      {"a'bove", Qualifier::Bound, "preposition", "above"},  // without apostrophes
  };
  // Qualifiers are compared by name so that a failure prints a readable class instead of a bare
  // enum value.
  for (const Case& c : cases) {
    const Lexeme x = lexicon_lookup(c.word);
    EXPECT_EQ(x.cls, LexClass::Function) << c.word;
    EXPECT_EQ(qualifier_name(x.qualifier), qualifier_name(c.qualifier)) << c.word;
    EXPECT_EQ(x.grammar, c.grammar) << c.word;
    EXPECT_EQ(x.lemma, c.lemma) << c.word;
  }
  // Written without its apostrophe a contraction is another word here, and WordNet answers.
  for (const char* w : {"shell", "cant", "wont", "ill"}) EXPECT_EQ(lexicon_lookup(w).cls, LexClass::Content) << w;

  // Every entry is found, with the class of the word's first entry and the one qualifier it has.
  std::map<std::string_view, const FunctionWord*> first;
  for (const FunctionWord& f : function_words()) {
    // emplace leaves an existing entry alone, so a word listed in several classes stays tied to
    // its first row. Later rows are then held to that row's qualifier. The map keeps pointers and
    // views into the table, which therefore has to outlive this loop.
    auto [it, fresh] = first.emplace(f.word, &f);
    EXPECT_EQ(f.qualifier, it->second->qualifier) << f.word;
  }
  // Without a lower limit on the size, an empty or truncated table would let the loop below pass
  // with little or nothing checked.
  EXPECT_GT(first.size(), 500u);
  // Looks up each distinct word once, after the table is read, and expects the grammar of the
  // first row: "that" has several classes and answers as a determiner.
  for (const auto& [word, f] : first) {
    const Lexeme x = lexicon_lookup(word);
    EXPECT_EQ(x.cls, LexClass::Function) << word;
    EXPECT_EQ(x.grammar, f->grammar) << word;
    EXPECT_EQ(x.qualifier, f->qualifier) << word;
  }
}

// Covers the words that WordNet answers for and those that nothing answers for. A qualifier can
// come from the word itself, from the lemma it is inflected from, or from the comparative or
// superlative ending.
TEST(AskLexicon, ContentWordsAndTheirClasses) {
  struct Case {
    const char* word;
    LexClass cls;
    Qualifier qualifier;
    const char* grammar;
    const char* lemma;
  };
  // "recorded" reaches "record" as a verb, a sense the review calls plain, so it has no qualifier,
  // while "record" is found as a noun first and is a bound. Hyphenated words are not taken apart:
  // "state-of-the-art" is held as a whole and "three-phase" is not. An unknown word has an empty
  // grammar and lemma.
  const Case cases[] = {
      {"voltage", LexClass::Content, Qualifier::None, "noun", "voltage"},
      {"rotor's", LexClass::Content, Qualifier::None, "noun", "rotor"},
      {"hotter", LexClass::Content, Qualifier::Comparison, "adjective", "hot"},  // adj.exc
      {"cheaper", LexClass::Content, Qualifier::Comparison, "adjective", "cheap"},  // er ->
      {"highest", LexClass::Content, Qualifier::Bound, "adjective", "high"},     // est ->
      {"fitter", LexClass::Content, Qualifier::None, "noun", "fitter"},          // a lemma itself: no rule
      {"halfways", LexClass::Content, Qualifier::None, "adjective", "halfway"},  // adj.exc, no comparative
      {"state-of-the-art", LexClass::Content, Qualifier::None, "adjective", "state-of-the-art"},
      // Inflected forms take the class of the lemma the review keeps.
      {"doubled", LexClass::Content, Qualifier::Multiplier, "verb", "double"},
      {"halved", LexClass::Content, Qualifier::Change, "verb", "halve"},
      {"rises", LexClass::Content, Qualifier::Change, "noun", "rise"},
      {"neglecting", LexClass::Content, Qualifier::Negation, "verb", "neglect"},
      {"planned", LexClass::Content, Qualifier::Time, "verb", "plan"},
      // A class the review says is no sense of a part of speech: plain where only that one
      // reaches the word, the class where another does.
      {"recorded", LexClass::Content, Qualifier::None, "verb", "record"},
      {"record", LexClass::Content, Qualifier::Bound, "noun", "record"},
      {"lasts", LexClass::Content, Qualifier::None, "noun", "last"},
      {"last", LexClass::Content, Qualifier::Time, "adjective", "last"},
      {"typos", LexClass::Content, Qualifier::Correction, "noun", "typo"},
      {"respectively", LexClass::Content, Qualifier::Multiplier, "adverb", "respectively"},  // the word of its seed
      {"maybe", LexClass::Content, Qualifier::Condition, "adverb", "maybe"},
      {"greater", LexClass::Content, Qualifier::Comparison, "adjective", "greater"},
      {"lowest", LexClass::Content, Qualifier::Bound, "adjective", "lowest"},
      {"xyzzy", LexClass::Unknown, Qualifier::None, "", ""},
      {"three-phase", LexClass::Unknown, Qualifier::None, "", ""},
      {"", LexClass::Unknown, Qualifier::None, "", ""},
      {"'", LexClass::Unknown, Qualifier::None, "", ""},
  };
  for (const Case& c : cases) {
    const Lexeme x = lexicon_lookup(c.word);
    EXPECT_EQ(x.cls, c.cls) << c.word;
    EXPECT_EQ(qualifier_name(x.qualifier), qualifier_name(c.qualifier)) << c.word;
    EXPECT_EQ(x.grammar, c.grammar) << c.word;
    EXPECT_EQ(x.lemma, c.lemma) << c.word;
  }
  // An overlong word is Unknown, the same answer as for a short word that is not held.
  EXPECT_EQ(lexicon_lookup(std::string(300, 'e')).cls, LexClass::Unknown);
}

// The Python transcription, over WordNet's own files, agrees word for word: the lemmas of every
// part of speech and the lexeme.
TEST(AskLexicon, AgreesWithTheTranscription) {
  // Both sides are written out as one line of text per word and compared as strings, so a single
  // comparison covers the class, qualifier, grammar, lemma, flags and the lemmas of four parts of
  // speech.
  const Json fixture = askfix::read_json("fixtures/ask_lexicon.json");
  // Guards against a fixture that is empty or cut short, with which the loop would agree
  // trivially.
  ASSERT_GT(fixture.items().size(), 3000u);
  const std::map<std::string, LexClass> classes = {
      {"function", LexClass::Function}, {"content", LexClass::Content}, {"unknown", LexClass::Unknown}};
  std::size_t disagree = 0;
  for (const Json& e : fixture.items()) {
    const std::string& word = askfix::get(e, "word").text();
    const Lexeme x = lexicon_lookup(word);
    // The fields are put in a fixed order: class, qualifier, grammar, lemma, then the flags that
    // are set. For an unknown word grammar and lemma are empty, but their separating spaces stay,
    // so the text below has to be built with the same spacing.
    std::string got = std::string(x.cls == LexClass::Function ? "function" : x.cls == LexClass::Content ? "content" : "unknown") +
                      " " + std::string(qualifier_name(x.qualifier)) + " " + std::string(x.grammar) + " " + std::string(x.lemma);
    got += x.period ? " period" : "";
    got += x.device ? " device" : "";
    // The fixture may leave out "device", which then counts as false.
    const Json* device = e.find("device");
    std::string want = askfix::get(e, "class").text() + " " + askfix::get(e, "qualifier").text() + " " +
                       askfix::get(e, "grammar").text() + " " + askfix::get(e, "lemma").text() +
                       (askfix::get(e, "period").as_bool() ? " period" : "") + (device != nullptr && device->as_bool() ? " device" : "");
    // Adds a part such as " v:double" for each part of speech, with nothing after the colon when
    // there are no lemmas. The order of the letters must be the same on both sides, which one
    // shared loop ensures.
    for (const char pos : {'n', 'v', 'a', 'r'}) {
      got += std::string(" ") + pos + ":" + joined(wordnet_lemmas(word, pos));
      std::vector<std::string> lemmas;
      // A part of speech that the fixture does not list leaves the vector empty, so it agrees when
      // the lookup finds no lemma either.
      if (const Json* l = askfix::get(e, "lemmas").find(std::string(1, pos)))
        for (const Json& item : l->items()) lemmas.push_back(item.text());
      want += std::string(" ") + pos + ":" + joined(lemmas);
    }
    // A class name outside the three stops the test here, since it points to a broken fixture and
    // not to a lexicon that disagrees.
    ASSERT_TRUE(classes.contains(askfix::get(e, "class").text())) << word;
    // The count goes up on a mismatch alone, because && skips the increment when the texts are
    // equal. The first 20 are printed, which keeps a broad failure readable.
    if (got != want && ++disagree <= 20) ADD_FAILURE() << "'" << word << "': " << got << "\n  the transcription: " << want;
  }
  // Reports the full number of mismatches, including those past the 20 printed.
  EXPECT_EQ(disagree, 0u);
}

// Every word the review trail keeps is found with its class, unless the function-word table holds
// it (and then with the same qualifier: the build checks that), and the table holds no other.
TEST(AskLexicon, TheTrailsKeptWordsHaveTheirClasses) {
  const std::string trail = askfix::read_file("../data/ask/qualifier_review.tsv");
  // Maps a kept word to its class. A word kept in two classes would leave its last one here, but
  // the build's check refuses such a trail.
  std::map<std::string, std::string> kept;
  std::size_t pos = 0;
  while (pos < trail.size()) {
    std::size_t end = trail.find('\n', pos);
    // A last line without a newline ends at the end of the text. pos then becomes size + 1, which
    // ends the loop.
    if (end == std::string::npos) end = trail.size();
    const std::string line = trail.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    // Splits at each tab and keeps empty fields, so "bound", tab, "ceiling", tab gives three
    // fields, the last one empty. The position of a column therefore does not shift when an
    // earlier one is blank.
    for (std::size_t a = 0;;) {
      const std::size_t tab = line.find('\t', a);
      f.push_back(line.substr(a, tab == std::string::npos ? std::string::npos : tab - a));
      if (tab == std::string::npos) break;
      a = tab + 1;
    }
    // The verdict is the third column, so a shorter row must stop the test before f[2] is read.
    ASSERT_GE(f.size(), 3u) << line;
    if (f[2] == "keep") kept[f[1]] = f[0];
  }
  // Makes sure the trail was really read before the loops below draw conclusions from it.
  ASSERT_GT(kept.size(), 300u);
  std::set<std::string> classes;
  for (const auto& [word, cls] : kept) {
    classes.insert(cls);
    // Asks the qualifier table directly and then, below, the full lookup. The two could differ for
    // a word that the function-word table answers for, and here they must not.
    EXPECT_EQ(qualifier_name(wordnet_qualifier(word)), cls) << word;
    const Lexeme x = lexicon_lookup(word);
    EXPECT_EQ(qualifier_name(x.qualifier), cls) << word;
    if (x.cls != LexClass::Function) {
      EXPECT_EQ(x.cls, LexClass::Content) << word;
    }
  }
  // The eight are negation, condition, comparison, bound, multiplier, change, time and correction:
  // each class has at least one kept word.
  EXPECT_EQ(classes.size(), 8u);
  const std::vector<QualifierWord> table = qualifier_words();
  // Equal sizes together with the loop below show that the table holds the kept words and no
  // others. The sizes have to be compared first, because kept[...] in the loop inserts an empty
  // class for a word it does not have.
  EXPECT_EQ(table.size(), kept.size());
  for (const QualifierWord& q : table) EXPECT_EQ(kept[std::string(q.word)], qualifier_name(q.qualifier)) << q.word;
}

// Every row of the reader's word sets is read into its set with what the set gives the word, and
// the reader's lookups answer from them: a word of two sets keeps both ("min"), a bound is its two
// words, and a numeral the sets leave out is no number in words ("score", "trillion").
TEST(AskLexicon, TheReaderWordSetsHoldEveryRow) {
  const std::string table = askfix::read_file("../data/ask/reader_words.tsv");
  // Rows and distinct words are counted apart, since a word of two sets, such as "min", fills two
  // rows of the file but has one entry in the lexicon.
  std::set<std::string> words;
  std::size_t rows = 0;
  std::size_t pos = 0;
  while (pos < table.size()) {
    std::size_t end = table.find('\n', pos);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    // The same split as for the trail: empty columns are kept, so f.size() tells how many columns
    // the row was written with.
    for (std::size_t a = 0;;) {
      const std::size_t tab = line.find('\t', a);
      f.push_back(line.substr(a, tab == std::string::npos ? std::string::npos : tab - a));
      if (tab == std::string::npos) break;
      a = tab + 1;
    }
    ASSERT_GE(f.size(), 2u) << line;
    ++rows;
    words.insert(f[1]);
    // Searches for the set whose name is in the first column. An unknown name runs the index up to
    // kReaderSets, and the assertion after the search stops there, before the index is cast to a
    // set and used.
    std::size_t set = 0;
    while (set < kReaderSets && reader_set_name(static_cast<ReaderSet>(set)) != f[0]) ++set;
    ASSERT_LT(set, kReaderSets) << line;
    const ReaderWord* w = reader_word(f[1]);
    ASSERT_NE(w, nullptr) << line;
    // Tests membership instead of equality, because the entry of a word may belong to further
    // sets.
    EXPECT_TRUE(w->in(static_cast<ReaderSet>(set))) << line;
    // What the further columns mean depends on the set: a duration has its hours and its count per
    // hour, an abbreviation or an instrument its full form. Each branch also fixes the number of
    // columns, so a stray or missing one is caught.
    if (static_cast<ReaderSet>(set) == ReaderSet::Duration) {
      ASSERT_EQ(f.size(), 4u) << line;
      // Compared exactly, without a tolerance: the lexicon has to hold the very number that the
      // text parses to.
      EXPECT_EQ(w->hours, std::stod(f[2])) << line;
      EXPECT_EQ(w->per_hour, std::stod(f[3])) << line;
    } else if (static_cast<ReaderSet>(set) == ReaderSet::Abbreviation || static_cast<ReaderSet>(set) == ReaderSet::Instrument) {
      ASSERT_EQ(f.size(), 3u) << line;
      EXPECT_EQ(w->full, f[2]) << line;
    } else if (static_cast<ReaderSet>(set) == ReaderSet::Object) {
      // (The objects it stands for are optional.)
      EXPECT_EQ(w->full, f.size() == 3 ? f[2] : "") << line;
    } else {
      EXPECT_EQ(f.size(), 2u) << line;
    }
  }
  EXPECT_GT(rows, 100u);
  // Each word of the file was found above, so equal counts mean that the lexicon has no word
  // beyond the file.
  EXPECT_EQ(reader_words().size(), words.size());

  // value_or turns a missing answer into "", so a word that is not found shows up as an ordinary
  // mismatch.
  EXPECT_EQ(abbreviated_word("temp").value_or(""), "temperature");
  EXPECT_EQ(abbreviated_word("min").value_or(""), "minimum");
  // "min" is the short form of "minimum" and also a unit of time, and neither reading hides the
  // other. The assertion comes first because the next line dereferences the optional.
  ASSERT_TRUE(duration_unit("min").has_value());
  EXPECT_EQ(duration_unit("min")->per_hour, 60.0);
  // 14 days of 24 hours are 336 hours, and the plural is accepted as written.
  EXPECT_EQ(duration_unit("fortnights")->hours, 336.0);
  EXPECT_FALSE(duration_unit("decade").has_value());
  EXPECT_TRUE(period_word("throughout"));
  EXPECT_FALSE(period_word("after"));
  EXPECT_TRUE(in_reader_set(ReaderSet::Bound, "at least"));
  EXPECT_FALSE(in_reader_set(ReaderSet::Bound, "least"));
  for (const char* w : {"dozen", "twice", "thirds", "nameplate", "capacity", "yrs"}) EXPECT_TRUE(in_quantity_tables(w)) << w;
  // "temp" is in the reader's word sets and yet not here, so being a reader word is not enough to
  // count as a quantity word.
  for (const char* w : {"score", "trillion", "hundreds", "the", "temp"}) EXPECT_FALSE(in_quantity_tables(w)) << w;
}

// The build's checks, on a database of a few synsets written in WordNet's formats.
namespace {

// Builds the smallest database that has each situation the checks need: a lemma with two senses,
// two words in one synset, a hyponym, a collocation and a derived noun. Index 0 holds the nouns
// and index 1 the verbs. The synset numbers are labels on which index and data agree, not byte
// positions in these short texts.
wordnet::Files small_database() {
  wordnet::Files f;
  // "cap" has the headdress as its first sense and the upper limit as its second, so the seed
  // ceiling.n.01 brings it in although its usual sense is another. That gives the trail a word to
  // drop.
  f.index[0] =
      "  1 a licence line\n"
      "cap n 2 1 ~ 2 0 00000100 00000200\n"
      "ceiling n 1 1 ~ 1 0 00000200\n"
      "price_ceiling n 1 0 1 0 00000300\n"
      "lid n 1 0 1 0 00000300\n";
  // The ~ pointer leads from 00000200 to 00000300, the one step that the seed's "hyponyms:1"
  // follows. It arrives at "price_ceiling", which is skipped as a collocation, and at "lid", which
  // has to be reviewed.
  f.data[0] =
      "  1 a licence line\n"
      "00000100 04 n 01 cap 0 000 | a tight-fitting headdress\n"
      "00000200 04 n 02 ceiling 0 cap 0 001 ~ 00000300 n 0000 | an upper limit on what is allowed\n"
      "00000300 04 n 02 price_ceiling 0 lid 0 000 | a ceiling on prices\n";
  f.index[1] = "increase v 1 1 + 1 0 00000400\nraise v 1 0 1 0 00000500\n";
  // The + pointer of "increase" leads to the noun synset 00000600, which is how "derived" reaches
  // "increment". No seed leads to "raise", so the trail has no row for it.
  f.data[1] =
      "00000400 30 v 01 increase 0 001 + 00000600 n 0101 01 + 01 00 | become bigger or greater in amount\n"
      "00000500 30 v 01 raise 0 000 01 + 01 00 | raise the level or amount of something\n";
  // Appended to the noun files, and so it has to come after the assignments to index[0] and
  // data[0], which would overwrite it.
  f.index[0] += "increment n 1 0 1 0 00000600\n";
  f.data[0] += "00000600 04 n 01 increment 0 000 | the amount of increase\n";
  f.exceptions[0] = "caps cap\n";
  return f;
}

const char kFunctionWords[] = "article\tthe\tplain\npreposition\tabove\tbound\n";
const char kSeeds[] =
    "# seeds\n"
    "bound\tceiling.n.01\twords,hyponyms:1\tan upper limit\n"
    "change\tincrease.v.01\twords,derived\tbecome bigger\n";
// Has one row for each word the two seeds reach and no more: "ceiling" and "cap" from the synset,
// "lid" from its hyponym, "increase" and its derived "increment". One row fewer or one too many is
// an error, and the cases below rely on that.
const char kTrail[] =
    "bound\tceiling\tkeep\n"
    "bound\tcap\tdrop\tplain: the headdress\n"
    "bound\tlid\tkeep\n"
    "change\tincrease\tkeep\n"
    "change\tincrement\tkeep\n";

// The file names given here are the ones that error messages start with, so the expected texts
// below depend on them. The last two inputs stay empty, as these checks do not need them.
lexicon_build::Checked run_check(const wordnet::Database& db, std::string fn, std::string seeds, std::string trail) {
  return lexicon_build::check(db, {{"fn.tsv", std::move(fn)}, {"seeds.tsv", std::move(seeds)}, {"trail.tsv", std::move(trail)}, {}, {}});
}

}  // namespace

// Starts from inputs that pass, then breaks them one at a time. The database itself must load
// without errors first, or a failure below could come from it instead of the tables.
TEST(AskLexicon, BuildChecksItsInputs) {
  const wordnet::Database db(small_database());
  ASSERT_TRUE(db.errors().empty()) << db.errors()[0];
  {
    const lexicon_build::Checked c = run_check(db, kFunctionWords, kSeeds, kTrail);
    EXPECT_TRUE(c.errors.empty()) << (c.errors.empty() ? "" : c.errors[0]);
    // The number goes with the class: both bound words have 1 and both change words have 2. "cap"
    // is absent because the trail drops it.
    const std::map<std::string, int> kept = {{"ceiling", 1}, {"lid", 1}, {"increase", 2}, {"increment", 2}};
    EXPECT_EQ(c.kept, kept);
    EXPECT_TRUE(c.plain_as.empty());
    ASSERT_EQ(c.skipped.size(), 1u);  // the collocation, with its reason
    EXPECT_EQ(c.skipped[0].lemma, "price_ceiling");
    EXPECT_EQ(c.skipped[0].reason, "collocation");
    EXPECT_EQ(c.skipped[0].from, "ceiling.n.01 hyponyms");
  }
  {
    // The parts of speech a kept word is plain as.
    const std::string trail = std::string(kTrail).replace(std::string(kTrail).find("increase\tkeep"), 13, "increase\tkeep\tx\tnoun,verb");
    const lexicon_build::Checked c = run_check(db, kFunctionWords, kSeeds, trail);
    EXPECT_TRUE(c.errors.empty()) << (c.errors.empty() ? "" : c.errors[0]);
    // The parts of speech share one byte, and noun and verb together make 3. Words with no such
    // column do not appear in the map.
    EXPECT_EQ(c.plain_as, (std::map<std::string, std::uint8_t>{{"increase", 3}}));
  }
  struct Case {
    const char* what;
    std::string fn, seeds, trail;
    const char* error;  // the one error expected, or a part of it
  };
  // Copies as std::string, so that the cases can add rows with + and cut rows out with substr.
  const std::string s(kSeeds), t(kTrail);
  const Case cases[] = {
      {"a gloss that does not match", kFunctionWords, "bound\tceiling.n.01\twords\ta tight-fitting\n", "",
       "seeds.tsv:1: the gloss of ceiling.n.01 is \"an upper limit on what is allowed\""},
      {"a sense the lemma does not have", kFunctionWords, "bound\tceiling.n.02\twords\tan upper\n", "",
       "seeds.tsv:1: unknown synset ceiling.n.02 (ceiling has 1 senses as a noun)"},
      {"a lemma the index does not hold", kFunctionWords, "bound\tfloor.n.01\twords\tan upper\n", "",
       "seeds.tsv:1: unknown synset floor.n.01"},
      {"an unknown relation", kFunctionWords, "bound\tceiling.n.01\twords,cousins\tan upper\n", "",
       "seeds.tsv:1: unknown relation 'cousins'"},
      {"an unknown class", kFunctionWords, "limit\tceiling.n.01\twords\tan upper\n", "", "seeds.tsv:1: unknown class 'limit'"},
      {"a malformed seed", kFunctionWords, "bound\tceiling\twords\tan upper\n", "", "seeds.tsv:1: a synset is written lemma.pos.NN"},
      {"a word not reviewed", kFunctionWords, s, "bound\tceiling\tkeep\nbound\tcap\tdrop\tx\nchange\tincrease\tkeep\nchange\tincrement\tkeep\n",
       "seeds.tsv:2: bound 'lid' (from ceiling.n.01 hyponyms) is not reviewed in trail.tsv"},
      {"a stale row", kFunctionWords, s, t + "bound\tmaximum\tdrop\tx\n", "trail.tsv:6: bound 'maximum' is expanded by no seed of its class"},
      {"a word kept in two classes", kFunctionWords, s + "change\tceiling.n.01\twords\tan upper\n",
       t + "change\tceiling\tkeep\nchange\tcap\tdrop\tx\n", "trail.tsv:6: 'ceiling' is kept in bound on line 1"},
      {"a row with no verdict", kFunctionWords, s, "bound\tceiling\t\n" + t.substr(t.find('\n') + 1),
       "trail.tsv:1: not reviewed yet (keep or drop)"},
      {"a drop without its reason", kFunctionWords, s, "bound\tceiling\tkeep\nbound\tcap\tdrop\n" + t.substr(t.find("lid") - 6),
       "trail.tsv:2: a dropped word needs its reason"},
      {"the word a seed is named by dropped", kFunctionWords, s, "bound\tceiling\tdrop\tx\n" + t.substr(t.find('\n') + 1),
       "trail.tsv:1: bound 'ceiling' names the seed ceiling.n.01: the review keeps it"},
      {"a row reviewed twice", kFunctionWords, s, t + "bound\tlid\tdrop\tx\n", "trail.tsv:6: reviewed twice in its class"},
      {"a malformed trail row", kFunctionWords, s, t + "bound\n", "trail.tsv:6: not a row"},
      {"a part of speech a word cannot be plain as", kFunctionWords, s, "bound\tceiling\tkeep\tx\tadjective\n" + t.substr(t.find('\n') + 1),
       "trail.tsv:1: the parts of speech a kept word is plain as are \"noun\" and \"verb\""},
      {"a dropped word plain as a part of speech", kFunctionWords, s,
       t.substr(0, t.find("lid") - 6) + "bound\tlid\tdrop\tx\tverb\n" + t.substr(t.find("change")),
       "trail.tsv:3: only a kept word is plain as a part of speech"},
      {"a kept word the function table gives another class", "preposition\tceiling\tplain\n", s, t,
       "trail.tsv:1: 'ceiling' is plain in the function-word table"},
      {"a function word with two qualifiers", "preposition\tabove\tbound\nparticle\tabove\tplain\n", s, t,
       "fn.tsv:2: 'above' is bound on line 1"},
      {"an unknown function class", "noun\tabove\tbound\n", s, t, "fn.tsv:1: unknown class 'noun'"},
      {"an unknown qualifier", "preposition\tabove\thigh\n", s, t, "fn.tsv:1: unknown qualifier 'high'"},
      {"a function word written twice", "preposition\tabove\tbound\npreposition\tabove\tbound\n", s, t,
       "fn.tsv:2: written twice in its class"},
  };
  for (const Case& c : cases) {
    const lexicon_build::Checked r = run_check(db, c.fn, c.seeds, c.trail);
    // More than one error would mean that a fault sets off others, and none that it went
    // unnoticed. Either way the test stops before errors[0] is read.
    ASSERT_EQ(r.errors.size(), 1u) << c.what << (r.errors.empty() ? "" : ": " + r.errors[0]);
    // Looks for the expected text anywhere in the message, so a case may give just the part that
    // identifies the error.
    EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << c.what << ": " << r.errors[0];
  }
}

TEST(AskLexicon, TrailModeKeepsTheReviewedRows) {
  const wordnet::Database db(small_database());
  // Differs from a complete trail in two ways: "maximum" is reached by no seed, and "cap", "lid"
  // and "increment" have no row yet. The header and the note "the limit" are there to show that
  // they survive.
  const std::string trail = "# header\nbound\tceiling\tkeep\tthe limit\nbound\tmaximum\tkeep\nchange\tincrease\tkeep\n";
  const lexicon_build::Inputs in{{"fn.tsv", kFunctionWords}, {"seeds.tsv", kSeeds}, {"trail.tsv", trail}, {}, {}};
  // The check of this trail has errors, and the text is written all the same, since its purpose is
  // to bring an incomplete trail up to date.
  const std::string out = lexicon_build::trail_text(in, lexicon_build::check(db, in));
  // Reviewed rows keep their order and notes, the row for "maximum" goes, and the three new words
  // follow, each with the seed and relation that brought it in. Their verdict column is empty,
  // which the check refuses until someone writes keep or drop.
  EXPECT_EQ(out,
            "# header\nbound\tceiling\tkeep\tthe limit\nchange\tincrease\tkeep\n"
            "bound\tcap\t\t\t# from ceiling.n.01 words\n"
            "bound\tlid\t\t\t# from ceiling.n.01 hyponyms\n"
            "change\tincrement\t\t\t# from increase.v.01 derived\n");
}
