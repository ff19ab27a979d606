// The question reader's lexicon on any word: the lookup never reads outside its tables, and what
// it answers holds together: an unknown word has no lemma in any part of speech; a function word
// is the word itself (or the word without apostrophes) with the table's qualifier; a content
// word's lemma is one of the word's lemmas in its part of speech, its class is that lemma's or the
// comparative or superlative rule's, and a plain one has no lemma of a class; every lemma of the
// morphology is a lemma of its part of speech, once.
#include <algorithm>
#include <map>

#include "ask/lexicon.h"
#include "fuzz.h"
#include "json.h"

using namespace ask;

namespace {

std::string without_apostrophes(std::string_view w) {
  std::string out;
  for (char c : w)
    if (c != '\'') out.push_back(c);
  return out;
}

const std::map<std::string_view, Qualifier>& function_qualifiers() {
  static const std::map<std::string_view, Qualifier> table = [] {
    std::map<std::string_view, Qualifier> t;
    for (const FunctionWord& f : function_words()) t.emplace(f.word, f.qualifier);
    return t;
  }();
  return table;
}

}  // namespace

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds = {"", "'", "-", "don't", "well", "higher", "hotter", "highest", "doubled", "mice",
                                    "bestes", "recorded", "x_1", "caf\xc3\xa9", std::string(120, 'e')};
  JsonParseResult words = json_parse(fuzz_read("../fixtures/ask_lexicon.json"));
  if (words.ok())
    for (std::size_t i = 0; i < words.value->items().size(); i += 7)
      if (const Json* w = words.value->items()[i].find("word")) seeds.push_back(w->text());
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const std::string bare = without_apostrophes(input);
  std::vector<std::string> lemmas[4];
  constexpr char kPos[4] = {'n', 'v', 'a', 'r'};
  bool any = false;
  for (int p = 0; p < 4; ++p) {
    lemmas[p] = wordnet_lemmas(input, kPos[p]);
    for (std::size_t k = 0; k < lemmas[p].size(); ++k) {
      if (!wordnet_has_lemma(lemmas[p][k], kPos[p])) fuzz_fail("a base that is no lemma of its part of speech", input);
      if (std::count(lemmas[p].begin(), lemmas[p].end(), lemmas[p][k]) != 1) fuzz_fail("a lemma found twice", input);
    }
    any = any || !lemmas[p].empty();
  }

  const Lexeme x = lexicon_lookup(input);
  switch (x.cls) {
    case LexClass::Unknown:
      if (!x.lemma.empty() || !x.grammar.empty() || x.qualifier != Qualifier::None)
        fuzz_fail("an unknown word with a lemma, a class or a qualifier", input);
      if (any) fuzz_fail("an unknown word with lemmas", input);
      break;
    case LexClass::Function: {
      if (x.lemma != input && x.lemma != bare) fuzz_fail("a function word other than the word", input);
      auto it = function_qualifiers().find(x.lemma);
      if (it == function_qualifiers().end() || it->second != x.qualifier)
        fuzz_fail("a function word with another qualifier than the table's", input);
      break;
    }
    case LexClass::Content: {
      constexpr std::string_view kGrammar[4] = {"noun", "verb", "adjective", "adverb"};
      const auto g = std::find(std::begin(kGrammar), std::end(kGrammar), x.grammar);
      if (g == std::end(kGrammar)) fuzz_fail("a content word without its part of speech", input);
      const std::vector<std::string>& of_pos = lemmas[g - std::begin(kGrammar)];
      if (std::find(of_pos.begin(), of_pos.end(), x.lemma) == of_pos.end())
        fuzz_fail("a content word's lemma that its morphology does not give", input);
      if (x.qualifier != Qualifier::None && wordnet_qualifier(x.lemma) != x.qualifier) {
        const bool rule = x.grammar == "adjective" &&
                          (x.qualifier == Qualifier::Bound || x.qualifier == Qualifier::Comparison) &&
                          !wordnet_has_lemma(bare, 'n') && !wordnet_has_lemma(bare, 'v') &&
                          !wordnet_has_lemma(bare, 'a') && !wordnet_has_lemma(bare, 'r');
        if (!rule) fuzz_fail("a qualifier neither the lemma's nor the comparative rule's", input);
      }
      // (A lemma whose class is no sense of it in the part of speech that reaches the word leaves
      // it plain: "bestes" is the verb "best".)
      if (x.qualifier == Qualifier::None)
        for (int p = 0; p < 4; ++p)
          for (const std::string& l : lemmas[p])
            if (wordnet_qualifier(l) != Qualifier::None && !wordnet_plain_as(l, kPos[p]))
              fuzz_fail("a plain word with a lemma of a class", input);
      break;
    }
  }
}
