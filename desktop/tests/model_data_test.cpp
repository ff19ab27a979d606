// The built-in model index and document agree with each other and with the pack: every listed
// capability computes, and what the document says of it names its real inputs and outputs.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "data/model_data.h"
#include "embed.h"
#include "lib/model.h"
#include "math/formula.h"
#include "pack/pack.h"

OL_EMBED_DECLARE(model_document)
OL_EMBED_DECLARE(model_index)

namespace {

TEST(BuiltinModelData, IndexDocumentAndPackAgree) {
  const Pack& pack = model_data().pack;
  const ModelDocument& doc = model_document(0);
  ASSERT_EQ(model_index().size(), 1u);
  std::map<std::string, int> listed;
  for (const IndexTopic& topic : model_index()[0].topics) {
    EXPECT_FALSE(topic.caps.empty()) << topic.name;
    for (const IndexCap& cap : topic.caps) {
      ++listed[cap.key];
      EXPECT_EQ(cap.kind, "procedure") << cap.key;
      const CapData* data = doc.caps.find(cap.key);
      ASSERT_NE(data, nullptr) << cap.key;
      EXPECT_EQ(data->name, cap.title) << cap.key;
    }
  }
  EXPECT_EQ(listed.size(), doc.caps.size());

  const std::regex placeholder(R"(\{(in|out|val):([A-Za-z_][A-Za-z0-9_]*)\})");
  for (const auto& [key, cap] : doc.caps) {
    EXPECT_EQ(listed[key], 1) << key << " is listed once in the index";
    const ProcedureSpec* proc = find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    EXPECT_EQ(cap.name, proc->name) << key;
    EXPECT_EQ(cap.kind, "procedure") << key;
    EXPECT_FALSE(cap.purpose.empty()) << key;

    std::set<std::string> inputs, outputs;
    for (const InputSpec& in : proc->inputs) inputs.insert(in.symbol);
    for (const auto& [symbol, entry] : cap.example) EXPECT_TRUE(inputs.count(symbol)) << key << " example " << symbol;
    ASSERT_EQ(cap.outputs.size(), proc->outputs.size()) << key;
    for (std::size_t i = 0; i < cap.outputs.size(); ++i) {
      EXPECT_EQ(cap.outputs[i].symbol, proc->outputs[i].symbol) << key;
      EXPECT_EQ(cap.outputs[i].meaning, proc->outputs[i].meaning) << key;
      outputs.insert(cap.outputs[i].symbol);
    }
    EXPECT_NE(std::find(proc->questions.begin(), proc->questions.end(), cap.question), proc->questions.end())
        << key << ": the worked example's question is one of the capability's questions";

    ASSERT_TRUE(cap.math) << key;
    EXPECT_EQ(validate_formula(*cap.math), std::nullopt) << key;
    EXPECT_FALSE(cap.eq.empty()) << key;
    for (const EqRun& run : cap.eq) EXPECT_LE(run.style, 2) << key;
    if (!cap.cond_math.empty()) { EXPECT_EQ(cap.cond_math.size(), cap.conditions.size()) << key; }
    for (const auto& tree : cap.cond_math)
      if (tree) { EXPECT_EQ(validate_formula(*tree), std::nullopt) << key; }
    for (const Json& c : cap.conditions) EXPECT_TRUE(c.is_string()) << key;

    const Explain* ex = doc.explain.find(key);
    if (!ex) continue;
    for (const auto* tmpl : {&ex->short_text, &ex->standard_text}) {
      if (!*tmpl) continue;
      for (std::sregex_iterator it((*tmpl)->begin(), (*tmpl)->end(), placeholder), end; it != end; ++it) {
        const std::string where = (*it)[1], symbol = (*it)[2];
        const bool known = where == "in"    ? inputs.count(symbol) > 0
                           : where == "out" ? outputs.count(symbol) > 0
                                            : inputs.count(symbol) + outputs.count(symbol) > 0;
        EXPECT_TRUE(known) << key << ": " << it->str();
      }
    }
  }
  for (const auto& [key, ex] : doc.explain) EXPECT_NE(doc.caps.find(key), nullptr) << key;
}

// The merged texts: the document's capabilities stand in the order of the index's topics, its
// explanations in byte order of their keys, and its copy of the index row is the index's.
TEST(BuiltinModelData, MergedDocumentFollowsTheIndex) {
  JsonParseResult doc = json_parse(OL_EMBEDDED(model_document).text());
  JsonParseResult index = json_parse(OL_EMBEDDED(model_index).text());
  ASSERT_TRUE(doc.ok() && index.ok());
  ASSERT_EQ(index.value->items().size(), 1u);
  const Json& row = index.value->items()[0];
  for (const char* key : {"id", "display", "field", "summary", "version", "topics"}) {
    ASSERT_NE(doc.value->find(key), nullptr) << key;
    EXPECT_EQ(*doc.value->find(key), *row.find(key)) << key;
  }
  std::vector<std::string> listed, caps, explained;
  for (const Json& topic : row.find("topics")->items())
    for (const Json& cap : topic.find("caps")->items()) listed.push_back(cap.items()[0].text());
  for (const auto& [key, cap] : doc.value->find("caps")->members()) caps.push_back(key);
  for (const auto& [key, ex] : doc.value->find("explain")->members()) explained.push_back(key);
  EXPECT_EQ(caps, listed);
  for (std::size_t i = 1; i < explained.size(); ++i) EXPECT_LT(explained[i - 1], explained[i]);
}

}  // namespace
