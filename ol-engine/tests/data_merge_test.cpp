// The build-time merge of the built-in data (tools/data_merge.h): bytes kept as written, the
// merged orders, and the refusals that keep a misplaced or doubled entry out of the documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_merge.h"
#include "json.h"

namespace {

// The base has both members the groups fill, "forms" and "procedures", as empty lists, with
// "kinds" between them, so a test can tell whether a merged member stays in its place.
const char* const PACK_BASE = R"({
  "model": "m",
  "forms": [],
  "kinds": {
    "length": {"dim": ["0", "1"], "unit": "m"}
  },
  "procedures": [],
  "relations": []
}
)";

// Merges the groups into PACK_BASE. A refusal is recorded as a non-fatal failure with its message,
// and the caller goes on with an empty text.
std::string merged_pack(const std::vector<MergeInput>& groups) {
  auto r = merge_pack(MergeInput{"base.json", PACK_BASE}, groups);
  if (auto* e = std::get_if<MergeError>(&r)) {
    ADD_FAILURE() << e->message;
    return {};
  }
  return std::get<std::string>(r);
}

// Gives the refusal's message, or "merged" when nothing was refused, so a merge that wrongly
// succeeds shows up as a plain mismatch with the expected message.
std::string pack_error(const std::vector<MergeInput>& groups, const char* base = PACK_BASE) {
  auto r = merge_pack(MergeInput{"base.json", base}, groups);
  return std::holds_alternative<MergeError>(r) ? std::get<MergeError>(r).message : "merged";
}

TEST(DataMerge, NumberTextsAndEscapesSurviveByteForByte) {
  const std::string procedure =
      R"({"key": "energy_a", "min": 0.8, "zero": -0, "x": [2.50, 1E5, -1.5e-7, 12345678901234567890123], )"
      R"("s": "q\"b\\c\/d\u00e9\n\t", "u": "η ₀"})";
  const std::string merged = merged_pack({{"g.json", "{\"procedures\": [" + procedure + "], \"forms\": {}}"}});
  // Four spaces before and a newline straight after: the entry sits alone on its line, with no
  // comma because it is the only one.
  EXPECT_NE(merged.find("    " + procedure + "\n"), std::string::npos) << merged;
  // The whole merged text is the base with the procedure in its place.
  EXPECT_EQ(merged, R"({
  "model": "m",
  "forms": [],
  "kinds": {
    "length": {"dim": ["0", "1"], "unit": "m"}
  },
  "procedures": [
    )" + procedure + R"(
  ],
  "relations": []
}
)");
  // The merged text must also parse, and its one procedure must equal the same text parsed alone.
  auto read = json_parse(merged);
  ASSERT_TRUE(read.ok());
  auto alone = json_parse(procedure);
  EXPECT_EQ(read.value->find("procedures")->items()[0], *alone.value);
}

// Procedures are sorted by key across all groups, whatever the order of the files or the order
// within one. Forms are sorted by their key too, but those of one key keep the order they were
// written in, so a1, a2, a3 come before c1, c2. In a group "forms" is an object by key; in the
// result it is one flat list.
TEST(DataMerge, PackOrdersProceduresAndFormsByKey) {
  const std::string merged = merged_pack({
      {"second.json", R"({"procedures": [{"key": "energy_c"}, {"key": "energy_a"}],
        "forms": {"energy_c": [{"q": "c1", "key": "energy_c"}, {"q": "c2"}],
                  "energy_a": [{"q": "a1", "key": "energy_a"}, {"q": "a2"}, {"q": "a3"}]}})"},
      {"first.json", R"({"procedures": [{"key": "energy_b"}], "forms": {}})"},
      {"empty.json", R"({"procedures": [], "forms": {}})"},
  });
  auto read = json_parse(merged);
  ASSERT_TRUE(read.ok()) << merged;
  std::vector<std::string> keys, questions;
  for (const Json& p : read.value->find("procedures")->items()) keys.push_back(p.find("key")->text());
  for (const Json& f : read.value->find("forms")->items()) questions.push_back(f.find("q")->text());
  EXPECT_EQ(keys, (std::vector<std::string>{"energy_a", "energy_b", "energy_c"}));
  EXPECT_EQ(questions, (std::vector<std::string>{"a1", "a2", "a3", "c1", "c2"}));
  // The members keep the base's order.
  std::vector<std::string> members;
  for (const auto& [k, v] : read.value->members()) members.push_back(k);
  EXPECT_EQ(members, (std::vector<std::string>{"model", "forms", "kinds", "procedures", "relations"}));
}

TEST(DataMerge, MultiLineEntriesTakeTheIndentationOfTheirPlace) {
  // The entry opens at column offset 16 here and at 4 in the result, so each of its lines moves
  // left by 12: "key" goes from 18 to 6 and the nested "symbol" line from 20 to 8. The inner
  // indentation stays relative to the opening brace.
  const std::string merged = merged_pack({{"g.json", R"({
        "procedures": [
                {
                  "key": "energy_a",
                  "inputs": [
                    {"symbol": "x"}
                  ]
                }
        ]
      })"}});
  EXPECT_NE(merged.find(R"(  "procedures": [
    {
      "key": "energy_a",
      "inputs": [
        {"symbol": "x"}
      ]
    }
  ],)"),
            std::string::npos)
      << merged;
}

TEST(DataMerge, PackRefusesWhatWouldMisplaceOrDoubleAnEntry) {
  struct Case {
    std::vector<MergeInput> groups;
    const char* base;
    const char* message;
  };
  const Case cases[] = {
      {{{"a.json", R"({"procedures": [{"key": "energy_x"}]})"}, {"b.json", R"({"procedures": [{"key": "energy_x"}]})"}},
       PACK_BASE, "b.json: the procedure \"energy_x\" is also in a.json"},
      {{{"a.json", R"({"procedures": [{"key": "energy_x"}]})"}, {"b.json", R"({"forms": {"energy_x": []}})"}},
       PACK_BASE, "b.json: forms of \"energy_x\", which is no procedure of this file"},
      {{{"a.json", R"({"procedures": [{"key": "energy_x"}], "forms": {"energy_x": [{"q": "?", "key": "energy_y"}]}})"}},
       PACK_BASE, "a.json: a form among those of \"energy_x\" names another \"key\""},
      {{{"a.json", R"({"procedures": [{"key": "energy_x"}], "forms": {"energy_x": [], "energy_x": []}})"}}, PACK_BASE,
       "a.json: the forms of \"energy_x\" are given twice"},
      {{{"a.json", R"({"procedures": [{"name": "no key"}]})"}}, PACK_BASE, "a.json: a procedure: \"key\" must be a string"},
      {{{"a.json", R"({"procedure": []})"}}, PACK_BASE, "a.json: unexpected top-level member \"procedure\""},
      {{{"a.json", R"({"forms": []})"}}, PACK_BASE, "a.json: \"forms\" must be an object: capability key -> its forms"},
      {{{"a.json", "{\"procedures\": [\n  {\"key\": 0.8,}\n]}"}}, PACK_BASE, "a.json: trailing comma at line 2 column 15"},
      {{}, R"({"forms": [], "procedures": [{"key": "energy_x"}]})", "base.json: \"procedures\" must be []: the group files fill it"},
      {{}, R"({"procedures": []})", "base.json: needs exactly one \"forms\" member, where the merged one goes"},
  };
  for (const Case& c : cases) EXPECT_EQ(pack_error(c.groups, c.base), c.message);
}

// "topics", "caps" and "explain" are the members to be filled. The escaped quotes in "display"
// must come through unchanged in both the document and the index.
const char* const MODEL_BASE = R"({
  "id": "energy_systems",
  "dist": "d",
  "display": "Energy \"Systems\"",
  "version": "1.0",
  "field": "Engineering",
  "summary": "s",
  "topics": [],
  "caps": {},
  "explain": {}
}
)";

// The topics and their keys are deliberately out of alphabetical order, so sorting by key would
// give a different result. No group in these tests defines energy_z, which leaves the topic
// "Empty" without entries.
const char* const TOPICS = R"([
  {"name": "Empty", "caps": ["energy_z"]},
  {"name": "Second", "caps": ["energy_b", "energy_a"]},
  {"name": "First", "caps": ["energy_c"]}
])";

// Returns the variant as it is, so that a test can look at either the merged model or the error.
std::variant<MergedModel, MergeError> model(const std::vector<MergeInput>& groups, const char* topics = TOPICS) {
  return merge_model(MergeInput{"base.json", MODEL_BASE}, MergeInput{"topics.json", topics}, groups);
}

// Entries follow the topic list, not the files: energy_b comes first although it is in the second
// group. Explanations follow the same order, so energy_a precedes energy_c although written after
// it, and energy_b, which has none, is left out. The topic "Empty" is dropped from both outputs.
TEST(DataMerge, ModelFollowsTheTopicListAndWritesTheIndexFromIt) {
  auto r = model({
      {"one.json", R"({"caps": {"energy_a": {"name": "A \u00e9", "kind": "procedure", "eq": [["x", 0]]},
                               "energy_c": {"name": "C", "kind": "procedure"}},
                      "explain": {"energy_c": {"short": "c"}, "energy_a": {"short": "a"}}})"},
      {"two.json", R"({"caps": {"energy_b": {"name": "B", "kind": "formula"}}, "explain": {}})"},
  });
  // The streamed std::get runs only when the assertion fails, and then the variant does hold the
  // error.
  ASSERT_TRUE(std::holds_alternative<MergedModel>(r)) << std::get<MergeError>(r).message;
  const MergedModel& m = std::get<MergedModel>(r);
  const char* topics_at_2 = R"([
    {"name": "Second", "caps": [
        ["energy_b","B","formula"],
        ["energy_a","A \u00e9","procedure"]
    ]},
    {"name": "First", "caps": [
        ["energy_c","C","procedure"]
    ]}
  ])";
  EXPECT_EQ(m.document, std::string(R"({
  "id": "energy_systems",
  "dist": "d",
  "display": "Energy \"Systems\"",
  "version": "1.0",
  "field": "Engineering",
  "summary": "s",
  "topics": )") + topics_at_2 + R"(,
  "caps": {
    "energy_b": {"name": "B", "kind": "formula"},
    "energy_a": {"name": "A \u00e9", "kind": "procedure", "eq": [["x", 0]]},
    "energy_c": {"name": "C", "kind": "procedure"}
  },
  "explain": {
    "energy_a": {"short": "a"},
    "energy_c": {"short": "c"}
  }
}
)");
  // The index leaves out "dist" and puts "version" after "summary", unlike the base. Its topic
  // list is the document's, two spaces deeper.
  EXPECT_EQ(m.index, R"([
  {
    "id": "energy_systems",
    "display": "Energy \"Systems\"",
    "field": "Engineering",
    "summary": "s",
    "version": "1.0",
    "topics": [
      {"name": "Second", "caps": [
          ["energy_b","B","formula"],
          ["energy_a","A \u00e9","procedure"]
      ]},
      {"name": "First", "caps": [
          ["energy_c","C","procedure"]
      ]}
    ]
  }
]
)");
}

// The list still names three topics here, but none has an entry, so all of them are dropped and
// "topics" is an empty list rather than a list of empty topics.
TEST(DataMerge, ModelWithNoEntriesHasEmptyMembers) {
  auto r = model({{"g.json", R"({"caps": {}, "explain": {}})"}});
  ASSERT_TRUE(std::holds_alternative<MergedModel>(r));
  auto doc = json_parse(std::get<MergedModel>(r).document);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(json_to_text(*doc.value->find("topics")), "[]");
  EXPECT_EQ(json_to_text(*doc.value->find("caps")), "{}");
}

TEST(DataMerge, ModelRefusesEntriesOutsideTheTopicListOrDoubled) {
  struct Case {
    std::vector<MergeInput> groups;
    const char* topics;
    const char* message;
  };
  // An explanation needs its entry in the same file. The last two cases have no groups, so the
  // topic list is checked even when there is nothing to place.
  const Case cases[] = {
      {{{"a.json", R"({"caps": {"energy_q": {"name": "Q", "kind": "procedure"}}})"}}, TOPICS,
       "a.json: \"energy_q\" stands in no topic of topics.json"},
      {{{"a.json", R"({"caps": {"energy_a": {"name": "A", "kind": "procedure"}}})"},
        {"b.json", R"({"caps": {"energy_a": {"name": "A", "kind": "procedure"}}})"}},
       TOPICS, "b.json: the entry of \"energy_a\" is also in a.json"},
      {{{"a.json", R"({"caps": {"energy_a": {"kind": "procedure"}}})"}}, TOPICS,
       "a.json: \"energy_a\": \"name\" must be a string"},
      {{{"a.json", R"({"caps": {}, "explain": {"energy_a": {}}})"}}, TOPICS,
       "a.json: an explanation of \"energy_a\", which has no entry in this file"},
      {{}, R"([{"name": "T", "caps": ["energy_a"]}, {"name": "U", "caps": ["energy_a"]}])",
       "topics.json: \"energy_a\" is listed twice"},
      {{}, R"({"name": "T"})", "topics.json: expected a list of topics"},
  };
  for (const Case& c : cases) {
    auto r = model(c.groups, c.topics);
    // This must be fatal: std::get on the next line would throw if the merge had succeeded.
    ASSERT_TRUE(std::holds_alternative<MergeError>(r)) << c.message;
    EXPECT_EQ(std::get<MergeError>(r).message, c.message);
  }
}

}  // namespace
