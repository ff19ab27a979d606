// The built-in model index and document agree with each other and with the pack: every listed
// capability computes, and what the document says of it names its real inputs and outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "data/model_data.h"
#include "embed.h"
#include "lib/model.h"
#include "math/formula.h"
#include "pack/pack.h"

// The tests look at the built-in data on two levels. The first and last walk the parsed structures
// that model_document, model_index and model_data return; the middle one parses the two embedded
// texts declared here itself, since it compares the order of keys in them. The first checks that
// names and symbols match across index, document and pack, and the last pins totals, which shows
// additions or losses that stay consistent. They share no state of their own, so their order does
// not matter.
OL_EMBED_DECLARE(model_document)
OL_EMBED_DECLARE(model_index)

namespace {

TEST(BuiltinModelData, IndexDocumentAndPackAgree) {
  const Pack& pack = model_data().pack;
  const ModelDocument& doc = model_document(0);
  // Fatal, because the loops below read model_index()[0].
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
  // The map holds distinct keys and each was found in the document above, so equal sizes mean that
  // no document capability is absent from the index. A key listed twice does not show here; the
  // count of 1 below catches it.
  EXPECT_EQ(listed.size(), doc.caps.size());

  // Group 1 is the place and group 2 the symbol: "{in:Q}" gives "in" and "Q".
  const std::regex placeholder(R"(\{(in|out|val):([A-Za-z_][A-Za-z0-9_]*)\})");
  for (const auto& [key, cap] : doc.caps) {
    // Indexing with an unlisted key inserts 0, so such a key fails as 0 against 1. This changes
    // the map's size, which is why the size is compared before this loop.
    EXPECT_EQ(listed[key], 1) << key << " is listed once in the index";
    const ProcedureSpec* proc = find_procedure(pack.procedures, key);
    ASSERT_NE(proc, nullptr) << key;
    EXPECT_EQ(cap.name, proc->name) << key;
    EXPECT_EQ(cap.kind, "procedure") << key;
    EXPECT_FALSE(cap.purpose.empty()) << key;

    std::set<std::string> inputs, outputs;
    for (const InputSpec& in : proc->inputs) inputs.insert(in.symbol);
    for (const auto& [symbol, entry] : cap.example) EXPECT_TRUE(inputs.count(symbol)) << key << " example " << symbol;
    // Fatal, because the loop uses one index for both lists. Outputs are compared by position, so
    // the same outputs in another order fail.
    ASSERT_EQ(cap.outputs.size(), proc->outputs.size()) << key;
    for (std::size_t i = 0; i < cap.outputs.size(); ++i) {
      EXPECT_EQ(cap.outputs[i].symbol, proc->outputs[i].symbol) << key;
      EXPECT_EQ(cap.outputs[i].meaning, proc->outputs[i].meaning) << key;
      outputs.insert(cap.outputs[i].symbol);
    }
    EXPECT_NE(std::find(proc->questions.begin(), proc->questions.end(), cap.question), proc->questions.end())
        << key << ": the worked example's question is one of the capability's questions";

    // Fatal, because the next line dereferences the formula. validate_formula reports a problem
    // through its optional result, so nullopt is the pass.
    ASSERT_TRUE(cap.math) << key;
    EXPECT_EQ(validate_formula(*cap.math), std::nullopt) << key;
    EXPECT_FALSE(cap.eq.empty()) << key;
    for (const EqRun& run : cap.eq) EXPECT_LE(run.style, 2) << key;
    // Condition maths is either left out altogether or parallel to the conditions, with a null
    // entry keeping the place of a condition that has no tree.
    if (!cap.cond_math.empty()) { EXPECT_EQ(cap.cond_math.size(), cap.conditions.size()) << key; }
    for (const auto& tree : cap.cond_math)
      if (tree) { EXPECT_EQ(validate_formula(*tree), std::nullopt) << key; }
    for (const Json& c : cap.conditions) EXPECT_TRUE(c.is_string()) << key;

    const Explain* ex = doc.explain.find(key);
    // An explanation is optional, so this must stay the last check in the loop body: anything
    // added after it would be skipped for capabilities without one.
    if (!ex) continue;
    for (const auto* tmpl : {&ex->short_text, &ex->standard_text}) {
      if (!*tmpl) continue;
      for (std::sregex_iterator it((*tmpl)->begin(), (*tmpl)->end(), placeholder), end; it != end; ++it) {
        const std::string where = (*it)[1], symbol = (*it)[2];
        // The pattern admits three places only, so the last branch is "val", which may name an
        // input or an output.
        const bool known = where == "in"    ? inputs.count(symbol) > 0
                           : where == "out" ? outputs.count(symbol) > 0
                                            : inputs.count(symbol) + outputs.count(symbol) > 0;
        EXPECT_TRUE(known) << key << ": " << it->str();
      }
    }
  }
  // The loop above starts from the capabilities and would not notice an explanation whose key
  // belongs to none of them.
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
  // In the raw index a capability is an array with its key as the first item.
  for (const Json& topic : row.find("topics")->items())
    for (const Json& cap : topic.find("caps")->items()) listed.push_back(cap.items()[0].text());
  for (const auto& [key, cap] : doc.value->find("caps")->members()) caps.push_back(key);
  for (const auto& [key, ex] : doc.value->find("explain")->members()) explained.push_back(key);
  // Comparing vectors checks order, number and repeats at once, where the first test checks
  // membership only.
  EXPECT_EQ(caps, listed);
  // Strictly less, so a repeated key fails as well as a misplaced one. Byte order puts capitals
  // before small letters.
  for (std::size_t i = 1; i < explained.size(); ++i) EXPECT_LT(explained[i - 1], explained[i]);
}

}  // namespace

// The counts the built-in data is stated to have, so that an edit that changes one shows here.
TEST(BuiltinModelData, TheBuiltInDataHoldsItsStatedCounts) {
  const ModelDocument& doc = model_document(0);
  const Pack& pack = model_data().pack;
  // Counts are kept by name and start at 0 on first use, so a name that is not met reads as 0 at
  // the end.
  std::map<std::string, std::size_t> n;
  for (const IndexTopic& topic : model_index()[0].topics) {
    ++n["index topics"];
    n["index capabilities"] += topic.caps.size();
  }
  n["document capabilities"] = doc.caps.size();
  n["explanations"] = doc.explain.size();
  // Looser than the pattern in the first test: whatever stands before the closing brace is
  // counted, even if it is not a well-formed symbol.
  const std::regex placeholder(R"(\{(in|out|val):[^}]*\})");
  for (const auto& [key, cap] : doc.caps) {
    n["conditions"] += cap.conditions.size();
    n["outputs"] += cap.outputs.size();
    // A bool adds 0 or 1; the other conditional counts here work the same way.
    for (const Output& o : cap.outputs) n["outputs without a unit"] += o.unit.empty();
    n["equation runs"] += cap.eq.size();
    // The name is built from the data. A style outside the stated ones gets a count that is not
    // compared, but the total of equation runs still shows it.
    for (const EqRun& run : cap.eq) ++n["equation runs of style " + std::to_string(run.style)];
    n["typeset equations"] += cap.math.has_value();
    n["example entries"] += cap.example.size();
    for (const auto& [symbol, entry] : cap.example) n["example entries with a unit"] += !entry.unit.empty();
    n["capabilities with condition maths"] += !cap.cond_math.empty();
    for (const auto& tree : cap.cond_math) ++n[tree ? "condition trees" : "condition nulls"];
  }
  for (const auto& [key, ex] : doc.explain)
    for (const auto* tmpl : {&ex.short_text, &ex.standard_text}) {
      if (!*tmpl) continue;
      // Each appearance counts, so a text that names "{in:Q}" twice adds 2.
      for (std::sregex_iterator it((*tmpl)->begin(), (*tmpl)->end(), placeholder), end; it != end; ++it)
        ++n["placeholders " + (*it)[1].str()];
    }
  std::set<std::string> topics;
  for (const ProcedureSpec& s : pack.procedures) {
    topics.insert(s.topic);
    n["pack inputs"] += s.inputs.size();
    n["pack outputs"] += s.outputs.size();
    for (const InputSpec& in : s.inputs) {
      ++n["pack inputs of type " + in.type];
      n["pack optional inputs"] += !in.required;
      // An input with both a minimum and a maximum counts once.
      n["pack inputs with bounds"] += in.min.has_value() || in.max.has_value();
      n["pack inputs with lengths"] += in.min_length.has_value() || in.max_length.has_value();
    }
  }
  n["pack procedures"] = pack.procedures.size();
  n["pack topic texts"] = topics.size();
  n["pack forms"] = pack.forms.size();
  for (const Json& f : pack.forms) {
    const std::string outcome = f.find("outcome")->text();
    ++n["pack forms " + outcome];
    // Checks are read from solved forms only, so the other outcomes need not carry the field.
    if (outcome == "SOLVED") n["pack checks"] += f.find("checks")->items().size();
  }

  // Some rows are parts of others and must change together: styles 429 + 69 + 323 = 821 runs,
  // input types 352 + 20 + 15 + 12 + 4 + 2 = 405 inputs, and outcomes 149 + 72 + 27 + 2 = 250
  // forms.
  const std::pair<const char*, std::size_t> stated[] = {
      {"index topics", 10},
      {"index capabilities", 79},
      {"document capabilities", 79},
      {"explanations", 77},
      {"conditions", 153},
      {"outputs", 368},
      {"outputs without a unit", 198},
      {"equation runs", 821},
      {"equation runs of style 0", 429},
      {"equation runs of style 1", 69},
      {"equation runs of style 2", 323},
      {"typeset equations", 79},
      {"example entries", 343},
      {"example entries with a unit", 0},
      {"capabilities with condition maths", 49},
      // every condition each capability typesets, and a null for each it shows as text only
      {"condition trees", 77},
      {"condition nulls", 18},
      {"placeholders in", 151},
      {"placeholders out", 424},
      {"placeholders val", 18},
      {"pack procedures", 79},
      {"pack topic texts", 45},
      {"pack inputs", 405},
      {"pack inputs of type number", 352},
      {"pack inputs of type integer", 20},
      {"pack inputs of type choice", 15},
      {"pack inputs of type vector", 12},
      {"pack inputs of type matrix", 4},
      {"pack inputs of type edges", 2},
      {"pack optional inputs", 68},
      {"pack inputs with bounds", 20},
      // fourteen list inputs, and the rows of the load flow's three matrices (at most 200 each)
      {"pack inputs with lengths", 17},
      {"pack outputs", 368},
      {"pack forms", 250},
      {"pack forms SOLVED", 149},
      {"pack checks", 720},
      {"pack forms INVALID_INPUT", 72},
      {"pack forms NEEDS_INPUT", 27},
      {"pack forms UNRECOGNIZED_FORMAT", 2},
  };
  // Not fatal, so one run reports every count that an edit has moved.
  for (const auto& [what, count] : stated) EXPECT_EQ(n[what], count) << what;
}
