// The tokenizer, the word forms, the question index and the capability search against
// fixtures/ask_search.json, written by a CPython transcription of their steps (gen_ask_search.py)
// over the built-in pack and the test pack fixtures/ask_search_pack.json.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <thread>

#include <unicode/uchar.h>

#include "ask/ask.h"
#include "ask/index.h"
#include "ask/search.h"
#include "ask/tokens.h"
#include "ask_fixture.h"
#include "text.h"

using namespace ask;

using askfix::at;
using askfix::get;

namespace {

// Parsed on the first call and kept for the whole run, so the references that get and at hand out
// from it stay valid in every test.
const Json& fixture() {
  static const Json j = askfix::read_json("fixtures/ask_search.json");
  return j;
}

// Binds a reference rather than a copy, so every caller sees the pack at one address; the index
// cache tells packs apart by address as well as by data.
const Pack& test_pack() {
  static const Pack& p = askfix::fixture_pack("ask_search_pack.json");
  return p;
}

// Only the exact name "builtin" picks the built-in pack; any other name in a fixture row means the
// test pack.
const Pack& pack_named(const std::string& name) { return name == "builtin" ? askfix::builtin_pack() : test_pack(); }

// Keeps the order of the array, so a comparison with the result checks order as well as content.
std::vector<std::string> strings(const Json& a) {
  std::vector<std::string> out;
  for (const Json& s : a.items()) out.push_back(s.text());
  return out;
}

// Puts the terms in byte order before a comparison, so the lists in the fixture have to be sorted
// the same way.
std::vector<std::string> sorted(const TextSet& s) {
  std::vector<std::string> out(s.begin(), s.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Distance in units of the last place between two finite floats of the same sign.
std::uint32_t ulps(float a, float b) {
  // With equal signs, the bit patterns read as integers step by one from each float to its
  // neighbour: 1.0f is 0x3F800000 and the next float 0x3F800001, so their distance is 1. With
  // opposite signs the subtraction could overflow.
  const auto x = std::bit_cast<std::int32_t>(a), y = std::bit_cast<std::int32_t>(b);
  return static_cast<std::uint32_t>(x > y ? x - y : y - x);
}

// Each row holds a text and its expected tokens, a token being kind, text, lower-case text, value
// and whether a space came before it.
TEST(AskTokens, TableOfTexts) {
  for (const Json& row : get(fixture(), "tokens").items()) {
    const std::string& text = at(row, 0).text();
    const std::vector<AskToken> toks = tokenize(text);
    const auto& want = at(row, 1).items();
    // Cut by bytes, possibly inside a character, which matters little because it only labels
    // failures.
    const std::string shown = text.substr(0, 60);
    // The loop below reads want at the index of each token, so a differing count has to end the
    // test here.
    ASSERT_EQ(toks.size(), want.size()) << shown;
    for (std::size_t i = 0; i < toks.size(); ++i) {
      const Json& w = want[i];
      EXPECT_EQ(static_cast<int>(toks[i].kind), *at(w, 0).as_i64()) << shown << " token " << i;
      EXPECT_EQ(toks[i].text, at(w, 1).text()) << shown << " token " << i;
      EXPECT_EQ(toks[i].lower, at(w, 2).text()) << shown << " token " << i;
      const double v = askfix::hex_f64(at(w, 3));
      // NaN is unequal even to itself, so an expected NaN is matched by kind; any other value must
      // be exactly the double the fixture spells.
      EXPECT_TRUE(std::isnan(v) ? std::isnan(toks[i].value) : toks[i].value == v) << shown << " token " << i;
      EXPECT_EQ(toks[i].space_before, at(w, 4).as_bool()) << shown << " token " << i;
    }
  }
}

// The transcription's table of the code points that show nothing is ICU's
// Default_Ignorable_Code_Point, code point for code point, and the tokenizer drops each of them
// even between two digits ("4\ufe0f5" is "45"); the code points around each range and a spread
// of others are not dropped, except the format characters (Cf), dropped as before.
TEST(AskTokens, CharactersThatShowNothing) {
  std::vector<std::pair<UChar32, UChar32>> table;
  for (const Json& r : get(fixture(), "default_ignorable").items())
    table.emplace_back(static_cast<UChar32>(*at(r, 0).as_i64()), static_cast<UChar32>(*at(r, 1).as_i64()));
  ASSERT_FALSE(table.empty());
  // Both ends of a range belong to it.
  const auto in_table = [&](UChar32 c) {
    return std::any_of(table.begin(), table.end(), [c](const auto& r) { return r.first <= c && c <= r.second; });
  };
  // Puts the character between two digits and asks whether they still join into the single number
  // "45". A character that is kept would split the number or show up in its text.
  const auto dropped = [](UChar32 c) {
    std::string s = "4";
    append_utf8(s, static_cast<char32_t>(c));
    s += "5";
    const std::vector<AskToken> t = tokenize(s);
    return t.size() == 1 && t[0].kind == AskTokenKind::Number && t[0].text == "45";
  };
  // Surrogates are no characters of their own and have no valid UTF-8 form, so they can't be put
  // into a test text.
  const auto surrogate = [](UChar32 c) { return c >= 0xD800 && c <= 0xDFFF; };
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (surrogate(c)) continue;
    const bool ignorable = u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
    // Ties the fixture to the Unicode data of the linked ICU: an ICU whose property covers other
    // code points fails here, at the first one that differs, and the table then has to be written
    // again.
    ASSERT_EQ(ignorable, in_table(c)) << std::hex << "U+" << c;
    if (ignorable) {
      EXPECT_TRUE(dropped(c)) << std::hex << "U+" << c;
    }
  }
  // Format characters are left out because the tokenizer may drop them without their being in the
  // table.
  const auto shows = [&](UChar32 c) { return !surrogate(c) && !in_table(c) && u_charType(c) != U_FORMAT_CHAR; };
  std::vector<UChar32> others;
  // Tests the code point just before and just after each range, where an off-by-one in the
  // tokenizer's ranges would show. Where two ranges touch, the neighbour lies in the other range
  // and shows() filters it out; the upper bound covers a range that ends at the last code point.
  for (const auto& [first, last] : table)
    for (const UChar32 c : {first - 1, last + 1})
      if (c <= 0x10FFFF && shows(c)) others.push_back(c);
  // Starts past the controls and the space. The step gives 2864 samples over the whole code space
  // before filtering.
  for (UChar32 c = 0x21; c <= 0x10FFFF; c += 389)
    if (shows(c)) others.push_back(c);
  // Keeps the next loop from passing merely because the filter left it almost nothing to check.
  EXPECT_GT(others.size(), 2000u);
  for (const UChar32 c : others) EXPECT_FALSE(dropped(c)) << std::hex << "U+" << c;
}

TEST(AskTokens, WordFormsStopWordsAndContentWords) {
  for (const Json& row : get(fixture(), "word_forms").items())
    EXPECT_EQ(normalize_word(at(row, 0).text()), at(row, 1).text()) << at(row, 0).text();
  // Compared as lists, so the stop words must stand in the same order as in the fixture.
  EXPECT_EQ(std::vector<std::string>(STOP_WORDS.begin(), STOP_WORDS.end()), strings(get(fixture(), "stop_words")));
  EXPECT_TRUE(is_stop_word("what's"));
  // The lookup is case-sensitive, so callers have to pass lower-case words.
  EXPECT_FALSE(is_stop_word("The"));
  for (const Json& row : get(fixture(), "text_words").items())
    EXPECT_EQ(text_words(at(row, 0).text()), strings(at(row, 1))) << at(row, 0).text();
}

// Compares a built index with its fixture field by field, with entries and groups in order. A
// failed ASSERT leaves only this helper, so the calling test still goes on to its next pack.
void expect_index(const QuestionIndex& ix, const Json& want, const std::string& which) {
  const auto& entries = get(want, "entries").items();
  ASSERT_EQ(ix.entries.size(), entries.size()) << which;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& e = ix.entries[i];
    const Json& w = entries[i];
    EXPECT_EQ(e.key, get(w, "key").text());
    EXPECT_EQ(e.name, get(w, "name").text());
    EXPECT_EQ(e.kind, get(w, "kind").text());
    EXPECT_EQ(e.topic, get(w, "topic").text());
    EXPECT_EQ(e.method, get(w, "method").text());
    EXPECT_EQ(e.texts, strings(get(w, "texts")));
    const auto& groups = get(w, "groups").items();
    ASSERT_EQ(e.groups.size(), groups.size()) << e.key;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // Weights must match exactly once the fixture's double is narrowed to float; only the idf
      // values below get some slack.
      EXPECT_EQ(e.groups[g].weight, static_cast<float>(*at(groups[g], 0).as_f64())) << e.key << " group " << g;
      EXPECT_EQ(sorted(e.groups[g].terms), strings(at(groups[g], 1))) << e.key << " group " << g;
    }
  }
  EXPECT_EQ(ix.vocabulary, strings(get(want, "vocabulary"))) << which;
  // Equal sizes, together with every expected word being found below, rule out extra words in the
  // index.
  EXPECT_EQ(ix.idf.size(), get(want, "idf").items().size()) << which;
  for (const Json& row : get(want, "idf").items()) {
    auto it = ix.idf.find(at(row, 0).text());
    ASSERT_NE(it, ix.idf.end()) << at(row, 0).text();
    // One float step of difference is allowed here, and two for the sums over the words of a name.
    EXPECT_LE(ulps(it->second, static_cast<float>(askfix::hex_f64(at(row, 1)))), 1u) << at(row, 0).text();
  }
  const auto& names = get(want, "name_words").items();
  ASSERT_EQ(ix.name_words.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(ix.name_words[i].words, strings(at(names[i], 0)));
    EXPECT_LE(ulps(ix.name_words[i].idf_sum, static_cast<float>(askfix::hex_f64(at(names[i], 1)))), 2u);
  }
  EXPECT_EQ(sorted(ix.symbols), strings(get(want, "symbols")));
  // Collected into a map, so the order of the fixture rows doesn't matter, while a signature
  // missing or added on either side still fails the comparison.
  std::map<InputSignature, std::vector<std::string>> by_inputs;
  for (const Json& row : get(want, "by_inputs").items()) {
    InputSignature sig;
    for (const Json& p : at(row, 0).items()) sig.emplace_back(at(p, 0).text(), at(p, 1).text());
    by_inputs[sig] = strings(at(row, 1));
  }
  EXPECT_EQ(ix.by_inputs, by_inputs) << which;
}

TEST(AskIndex, BuiltFromBothPacks) {
  expect_index(build_question_index(askfix::builtin_pack()), get(fixture(), "builtin_index"), "builtin");
  expect_index(build_question_index(test_pack()), get(fixture(), "test_index"), "test");
}

// Spells out by hand what the groups of one entry hold. The compound "actuator-disc" stands in
// group 0 beside its parts "actuator" and "disc", so a query can meet either form.
TEST(AskIndex, GroupsOfOneProcedure) {
  const QuestionIndex ix = build_question_index(test_pack());
  const IndexEntry* disc = nullptr;
  for (const IndexEntry& e : ix.entries)
    if (e.key == "energy_actuator_disc") disc = &e;
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(sorted(disc->groups[1].terms), (std::vector<std::string>{"actuator", "disc", "energy"}));
  EXPECT_EQ(sorted(disc->groups[0].terms), (std::vector<std::string>{"actuator", "actuator-disc", "disc", "momentum",
                                                                      "performance", "rotor", "theory"}));
  EXPECT_TRUE(disc->groups[2].terms.empty());  // no keywords
  // Relies on the order of the entries: the first two come from relations of the test pack, so
  // reordering that pack or the build changes what is checked here.
  EXPECT_EQ(ix.entries[0].kind, "formula");
  EXPECT_EQ(ix.entries[1].topic, "formulas");  // a relation without family
}

TEST(AskSearch, Expansions) {
  const QuestionIndex ix = build_question_index(askfix::builtin_pack());
  for (const Json& row : get(fixture(), "expansions").items()) {
    // The second column goes straight in as the flag of the expansion, so one word can appear in
    // two rows with different results.
    const ExpansionList got = expand_query_word(ix, at(row, 0).text(), at(row, 1).as_bool());
    const auto& want = at(row, 2).items();
    ASSERT_EQ(got.size(), want.size()) << at(row, 0).text();
    // Expansions are compared in order, with weights exactly equal as floats.
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].term, at(want[i], 0).text());
      EXPECT_EQ(got[i].weight, static_cast<float>(askfix::hex_f64(at(want[i], 1)))) << got[i].term;
    }
  }
}

// Takes UTF-32 text, so one edit is one code point and not one byte. "trnsfrmer" lacks an a and an
// o, hence 2; "abcd" to "wxyz" needs 4, above the bound of 2, and gives no value instead of a
// number. A distance equal to the bound still counts, as the 3 from the empty text shows.
// range_to_vec includes both ends and is empty when the start lies past the end.
TEST(AskSearch, EditDistanceStopsAtItsBound) {
  EXPECT_EQ(edit_distance_within(U"transformr", U"transformer", 2), 1u);
  EXPECT_EQ(edit_distance_within(U"trnsfrmer", U"transformer", 2), 2u);
  EXPECT_EQ(edit_distance_within(U"abcd", U"wxyz", 2), std::nullopt);
  EXPECT_EQ(edit_distance_within(U"", U"abc", 3), 3u);
  EXPECT_EQ(range_to_vec(1, 4), (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_EQ(range_to_vec(3, 3), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(range_to_vec(5, 4).empty());
}

// Each row gives a pack name, a query, a limit and the expected hits in rank order. The search
// returns JSON text, so it is parsed back before the comparison.
TEST(AskSearch, QueriesOverBothPacks) {
  for (const Json& row : get(fixture(), "searches").items()) {
    const std::string& query = at(row, 1).text();
    const std::size_t limit = static_cast<std::size_t>(*at(row, 2).as_i64());
    const std::string text = search_capabilities(pack_named(at(row, 0).text()), query, limit);
    JsonParseResult got = json_parse(text);
    ASSERT_TRUE(got.ok()) << text;
    const auto& want = at(row, 3).items();
    const std::string shown = at(row, 0).text() + " '" + query.substr(0, 50) + "'";
    ASSERT_EQ(got.value->items().size(), want.size()) << shown << "\n" << text;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const Json& h = got.value->items()[i];
      // The members are read by position below, and their order is part of the expected output,
      // not just their presence.
      ASSERT_EQ(h.members().size(), 6u);
      const char* keys[] = {"key", "name", "kind", "topic", "score", "snippet"};
      for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(h.members()[k].first, keys[k]);
      EXPECT_EQ(get(h, "key").text(), get(want[i], "key").text()) << shown << " hit " << i;
      EXPECT_EQ(get(h, "name").text(), get(want[i], "name").text()) << shown;
      EXPECT_EQ(get(h, "kind").text(), get(want[i], "kind").text()) << shown;
      EXPECT_EQ(get(h, "topic").text(), get(want[i], "topic").text()) << shown;
      // Exact equality: the printed score has to read back as the very double the fixture holds,
      // so the number format must not lose digits.
      EXPECT_EQ(*get(h, "score").as_f64(), askfix::hex_f64(get(want[i], "score"))) << shown << " hit " << i;
      EXPECT_EQ(get(h, "snippet").text(), get(want[i], "snippet").text()) << shown << " hit " << i;
    }
  }
}

// Pins the behaviour that typing depends on: an unfinished last word ("spe") already puts the
// synchronous speed first, and a word with a missing letter still finds the transformer entries.
TEST(AskSearch, WhatTheSearchBoxRelies) {
  const Pack& pack = askfix::builtin_pack();
  const Json first = *json_parse(search_capabilities(pack, "synchronous spe", 20)).value;
  EXPECT_EQ(get(at(first, 0), "key").text(), "energy_synchronous_speed");
  const Json both = *json_parse(search_capabilities(pack, "transformr", 20)).value;
  std::vector<std::string> keys;
  for (const Json& h : both.items()) keys.push_back(get(h, "key").text());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "energy_transformer_tests"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "energy_transformer_max_efficiency"), keys.end());
  // Blank text and a query made only of stop words give an empty array rather than an error, as
  // does a limit of 0.
  for (const char* nothing : {"", "   ", "the ", "\t\n"}) EXPECT_EQ(search_capabilities(pack, nothing, 20), "[]");
  EXPECT_EQ(search_capabilities(pack, "energy", 0), "[]");
}

// Walks a cache of 64 entries through its evictions. A hit doesn't make an entry younger: pack 0
// is hit just before pack 64 arrives and still leaves first. Building pack 0 again then pushes out
// pack 1, and so on.
TEST(AskIndexCache, SharesOneIndexPerPackAndEvictsTheOldest) {
  // A deque keeps its elements in place as it grows, and static storage keeps their addresses from
  // being reused later in the run; both matter because the address is part of what identifies a
  // cache entry.
  static std::deque<Pack> packs;
  const std::string text = askfix::read_file("fixtures/ask_search_pack.json");
  for (int k = 0; k < 66; ++k) packs.push_back(std::get<Pack>(load_pack_text(text)));
  // Holding these pointers keeps evicted indexes alive, so a rebuilt index can't land at an old
  // address and make the EXPECT_NE checks below meaningless.
  std::vector<std::shared_ptr<const QuestionIndex>> first;
  for (int k = 0; k < 64; ++k) first.push_back(shared_question_index(packs[k]));
  EXPECT_EQ(shared_question_index(packs[0]), first[0]);  // a hit, nothing built
  shared_question_index(packs[64]);                      // the 65th: the oldest (pack 0) leaves
  EXPECT_EQ(shared_question_index(packs[1]), first[1]);
  EXPECT_NE(shared_question_index(packs[0]), first[0]);  // built again, and pack 1 leaves
  EXPECT_NE(shared_question_index(packs[1]), first[1]);
  // The same data at another address is another entry; other data at one address too.
  EXPECT_NE(shared_question_index(packs[65]), shared_question_index(packs[2]));
  EXPECT_EQ(pack_fingerprint(packs[65]), pack_fingerprint(packs[2]));
  // A single added space in one name is enough to change the fingerprint.
  Pack changed = packs[3];
  changed.procedures[0].name += " ";
  EXPECT_NE(pack_fingerprint(changed), pack_fingerprint(packs[3]));
}

TEST(AskIndexCache, EightThreadsSearchAnEmptyCacheAlike) {
  static const Pack& pack = askfix::fixture_pack("ask_search_pack.json");
  // Never freed, so its address stays its own. Searching this copy gives the expected text without
  // building the index for pack, which the threads are meant to race for.
  static const Pack* other = new Pack(pack);  // the same data at another address, searched first
  const std::string want = search_capabilities(*other, "rotor perf", 20);
  // Sized before the threads start, so each one writes only its own element and no lock is needed.
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  // t is captured by value because the loop changes it while the threads run.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { got[t] = search_capabilities(pack, "rotor perf", 20); });
  for (auto& th : threads) th.join();
  for (const std::string& g : got) EXPECT_EQ(g, want);
  EXPECT_EQ(shared_question_index(pack), shared_question_index(pack));
}

TEST(AskIndexCache, FingerprintHashIsSipHash13WithZeroKeys) {
  // CPython 3.11 with PYTHONHASHSEED=0 hashes bytes with SipHash-1-3 and zero keys.
  // (Its hash of the empty text is 0 by a rule of its own, so that text is not compared.)
  EXPECT_EQ(static_cast<std::int64_t>(siphash13_zero_keys("abc")), -4594863902769663758);
  // The literal is split after \xff because a hex escape takes in every hex digit that follows,
  // and the 1 would become part of it.
  EXPECT_EQ(static_cast<std::int64_t>(siphash13_zero_keys("energy_systems\xff" "1.0.3\xff")), -221921254890168877);
}

}  // namespace
