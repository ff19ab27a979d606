// The table of neutral words: the built-in table reads whole, a line that is no entry is named
// with its number, and no neutral word is one the reader reads as stating, bounding, relating or
// withdrawing a value.
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ask/accounting.h"
#include "ask/evidence.h"
#include "ask/neutral.h"
#include "ask/words.h"

using namespace ask;

TEST(AskNeutral, BuiltInTableReadsWhole) {
  const NeutralWords& t = neutral_words();
  EXPECT_TRUE(t.errors.empty()) << (t.errors.empty() ? "" : t.errors[0]);
  std::map<std::string, std::size_t> per_category;
  for (const auto& [w, category] : t.category) ++per_category[category];
  for (const char* c : {"article", "pronoun", "auxiliary", "verb", "framing", "preposition", "object", "abbreviation"})
    EXPECT_GT(per_category[c], 0u) << c;
  EXPECT_GT(t.category.size(), 300u);
  for (const auto& [c, count] : per_category) std::printf("%s %zu\n", c.c_str(), count);
  // Abbreviations stand for a full word, and are no neutral word of their own.
  ASSERT_TRUE(t.abbreviations.contains("temp"));
  EXPECT_EQ(t.abbreviations.at("temp"), "temperature");
  EXPECT_FALSE(is_neutral_word("temp"));
  EXPECT_EQ(abbreviated_word("temps").value_or(""), "temperature");
  // A word is neutral as written or in index form.
  EXPECT_TRUE(is_neutral_word("draws"));
  EXPECT_TRUE(is_neutral_word("motors"));
}

TEST(AskNeutral, LinesThatAreNoEntryAreNamed) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"adverb\tgladly", "no category"},         {"verb", "not an entry"},
      {"verb\tDraws", "not an entry"},           {"verb\tdraws\textra", "not an entry"},
      {"abbreviation\ttemp", "not an entry"},    {"object\tpv-module", "not an entry"},
      {"verb\tdraws\nobject\tdraws", "written twice"},
  };
  for (const auto& c : cases) {
    const NeutralWords t = read_neutral_words(std::string("# a comment\n\n") + c.line + "\n");
    ASSERT_EQ(t.errors.size(), 1u) << c.line;
    EXPECT_NE(t.errors[0].find(c.why), std::string::npos) << t.errors[0];
    EXPECT_EQ(t.errors[0].rfind("line ", 0), 0u) << t.errors[0];
  }
  const NeutralWords ok = read_neutral_words("# words\r\nverb\tdraws\r\nabbreviation\tfreq\tfrequency\r\n");
  EXPECT_TRUE(ok.errors.empty());
  EXPECT_EQ(ok.category.size(), 2u);
}

TEST(AskNeutral, NoWordThatQualifiesAValue) {
  // Words of the reader's own tables that bound, relate, count or withdraw a value, and the bounds
  // among the stop words.
  static constexpr const char* kBounding[] = {"over", "under", "up", "down", "off", "only", "just", "about", "after",
                                              "before", "between", "than", "to", "as", "or", "per", "very", "all",
                                              "each", "some", "any", "no", "not", "by", "around", "within"};
  for (const auto& [w, category] : neutral_words().category) {
    EXPECT_FALSE(is_contrary_word(w)) << w;
    EXPECT_FALSE(is_arithmetic_word(w)) << w;
    EXPECT_FALSE(in_quantity_tables(w) && w != "in" && w != "for") << w;  // "in", "for": a period only before a time
    EXPECT_FALSE(in_restatement_or_flow_tables(w) && category != "verb") << w;
    for (const char* b : kBounding) EXPECT_NE(w, b);
  }
}
