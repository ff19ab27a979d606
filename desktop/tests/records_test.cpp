/*
 * Checks how model documents and the model index are read from JSON text, and what error text bad
 * input gives. The reader tests call the plain readers, which hand back a value or a JsonError,
 * and compare the outcome as one string. The loading tests go one layer up, where an error becomes
 * a policy: a broken index throws DataError, a broken document turns into an empty one. The last
 * tests use the built-in data, so they depend on the shipped model's titles, topics and version.
 */
#include <gtest/gtest.h>

#include "data/model_data.h"
#include "data/records.h"

namespace {

// "ok" or the error text of reading a model document.
std::string document_verdict(const std::string& text) {
  auto r = read_model_document(text);
  if (const JsonError* e = std::get_if<JsonError>(&r)) return json_error_text(*e);
  return "ok";
}

std::string index_verdict(const std::string& text) {
  auto r = read_model_index(text);
  if (const JsonError* e = std::get_if<JsonError>(&r)) return json_error_text(*e);
  return "ok";
}

// A document whose one capability "a" is written as `cap`.
std::string doc_with_cap(const std::string& cap) {
  // The line break restarts the column count. The second line has 12 characters before the
  // capability, which therefore starts at column 13: a lone 7 is reported at column 13, and [] at
  // column 14, its closing bracket.
  return "{\"id\":\"m\",\"display\":\"M\",\n\"caps\":{\"a\":" + cap + "}}";
}

TEST(ModelDocumentReader, AcceptsAndRefusesAsTheReadingRulesSay) {
  struct Case {
    std::string text, verdict;
  };
  // Positions are part of the expected text, so changing a key or the spacing in a case moves its
  // column. A missing field is reported at the closing brace: {"kind":"procedure"} has 20
  // characters, and 12 + 20 = 32. A duplicate field is reported at the end of its second value. In
  // the array form the fields go by place: the name alone is enough, 11 elements are the full set,
  // and a twelfth is refused as trailing characters.
  const Case cases[] = {
      // Unknown keys are skipped at every level, with well-formed values of any shape.
      {"{\"id\":\"m\",\"display\":\"M\",\"caps\":{},\"topics\":[{\"x\":[1,{}]}],\"field\":\"f\"}", "ok"},
      {doc_with_cap("{\"name\":\"x\",\"extra\":{\"name\":1},\"outputs\":[{\"symbol\":\"P\",\"colour\":2}]}"), "ok"},
      // Array forms: a name alone is a whole capability; an empty output or explanation is valid.
      {doc_with_cap("[\"x\"]"), "ok"},
      {doc_with_cap("{\"name\":\"x\",\"outputs\":[[]]}"), "ok"},
      {doc_with_cap("[\"x\",\"procedure\",\"p\",[[\"a\",0],[\"b\",255]],[\"c\"],[],\"q\",null,{},[null],null]"), "ok"},
      {doc_with_cap("[\"x\",\"procedure\",\"p\",[],[],[],\"q\",null,{},[],null,7]"), "trailing characters at line 2 column 63"},
      {doc_with_cap("[]"), "invalid length 0, expected struct CapData with 11 elements at line 2 column 14"},
      // Required keys, duplicate keys, types.
      {"{\"id\":\"m\",\"caps\":{}}", "missing field `display` at line 1 column 20"},
      {"{\"display\":\"M\",\"caps\":{}}", "missing field `id` at line 1 column 25"},
      {doc_with_cap("{\"kind\":\"procedure\"}"), "missing field `name` at line 2 column 32"},
      {doc_with_cap("{\"name\":\"x\",\"name\":\"y\"}"), "duplicate field `name` at line 2 column 34"},
      {"{\"id\":\"m\",\"id\":\"n\",\"display\":\"M\",\"caps\":{}}", "duplicate field `id` at line 1 column 18"},
      {doc_with_cap("{\"name\":5}"), "invalid type: integer `5`, expected a string at line 2 column 21"},
      {doc_with_cap("{\"name\":\"x\",\"target\":true}"), "invalid type: boolean `true`, expected a string at line 2 column 37"},
      {doc_with_cap("{\"name\":\"x\",\"eq\":{}}"), "invalid type: map, expected a sequence at line 2 column 31"},
      {doc_with_cap("{\"name\":\"x\",\"example\":[]}"), "invalid type: sequence, expected a map at line 2 column 36"},
      {doc_with_cap("7"), "invalid type: integer `7`, expected struct CapData at line 2 column 13"},
      {"[1]", "invalid type: sequence, expected struct ModelDocument at line 1 column 3"},
      // Equation runs: exactly two elements, a style from 0 to 255.
      {doc_with_cap("{\"name\":\"x\",\"eq\":[[\"a\",256]]}"), "invalid value: integer `256`, expected u8 at line 2 column 38"},
      {doc_with_cap("{\"name\":\"x\",\"eq\":[[\"a\",-1]]}"), "invalid value: integer `-1`, expected u8 at line 2 column 37"},
      {doc_with_cap("{\"name\":\"x\",\"eq\":[[\"a\",1.0]]}"), "invalid type: floating point `1.0`, expected u8 at line 2 column 38"},
      {doc_with_cap("{\"name\":\"x\",\"eq\":[[\"a\"]]}"), "invalid length 1, expected a tuple of size 2 at line 2 column 35"},
      {doc_with_cap("{\"name\":\"x\",\"eq\":[\"a\"]}"), "invalid type: string \"a\", expected a tuple of size 2 at line 2 column 33"},
      // Worked-example entries.
      {doc_with_cap("{\"name\":\"x\",\"example\":{\"s\":[\"1\",\"\",\"\"]}}"), "trailing characters at line 2 column 49"},
      {doc_with_cap("{\"name\":\"x\",\"example\":{\"s\":[\"1\",null]}}"), "invalid type: null, expected a string at line 2 column 48"},
      // Explanations: texts or null.
      {"{\"id\":\"m\",\"display\":\"M\",\"caps\":{},\"explain\":{\"a\":{\"short\":null,\"standard\":\"t\"}}}", "ok"},
      {"{\"id\":\"m\",\"display\":\"M\",\"caps\":{},\"explain\":{\"a\":{\"short\":1}}}",
       "invalid type: integer `1`, expected a string at line 1 column 59"},
      {"{\"id\":\"m\",\"display\":\"M\",\"caps\":{},\"explain\":{\"a\":\"t\"}}",
       "invalid type: string \"t\", expected struct Explain at line 1 column 52"},
  };
  for (const auto& c : cases) EXPECT_EQ(document_verdict(c.text), c.verdict) << c.text;
}

// A repeated key is an error where it names a field of a struct, but in the maps caps and example
// the later entry replaces the earlier one. Here "a" and "I" both come twice, so caps must hold 2
// entries, not 3, and "I" must read 300 A.
TEST(ModelDocumentReader, KeepsFieldsDefaultsAndTheLastOfRepeatedMapKeys) {
  const std::string text =
      "{\"id\":\"m\",\"display\":\"M\",\"caps\":{"
      "\"a\":{\"name\":\"first\"},"
      "\"b\":{\"name\":\"B\",\"eq\":[[\"P = N I V\",0],[\"cell\",2]],\"conditions\":[\"c1\",{\"x\":1}],"
      "\"math\":[\"i\",\"P\"],\"cond_math\":[null,[\"n\",\"1\"]],\"example\":{\"I\":[\"200\",\"\"],\"I\":[\"300\",\"A\"]}},"
      "\"a\":{\"name\":\"second\",\"math\":null}}}";
  auto r = read_model_document(text);
  // The streamed message is evaluated only when the assertion fails. On success the variant holds
  // no JsonError, and std::get would throw.
  ASSERT_TRUE(std::holds_alternative<ModelDocument>(r)) << json_error_text(std::get<JsonError>(r));
  const ModelDocument& d = std::get<ModelDocument>(r);
  EXPECT_EQ(d.dist, "");
  EXPECT_EQ(d.version, "");
  ASSERT_EQ(d.caps.size(), 2u);
  const CapData* a = d.caps.find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "second");
  // An explicit null and an absent key both end as an empty optional: math was written as null,
  // target was not written.
  EXPECT_FALSE(a->math.has_value());
  EXPECT_TRUE(a->example.empty());
  EXPECT_FALSE(a->target.has_value());
  const CapData* b = d.caps.find("b");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->eq.size(), 2u);
  EXPECT_EQ(b->eq[1].text, "cell");
  EXPECT_EQ(b->eq[1].style, 2);
  ASSERT_EQ(b->conditions.size(), 2u);
  EXPECT_TRUE(b->conditions[1].is_object());
  ASSERT_TRUE(b->math.has_value());
  EXPECT_EQ(json_to_text(*b->math), "[\"i\",\"P\"]");
  ASSERT_EQ(b->cond_math.size(), 2u);
  EXPECT_FALSE(b->cond_math[0].has_value());
  EXPECT_TRUE(b->cond_math[1].has_value());
  const ExampleEntry* ex = b->example.find("I");
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->value, "300");
  EXPECT_EQ(ex->unit, "A");
  EXPECT_EQ(d.caps.find("A"), nullptr);  // keys are compared byte for byte
}

TEST(ModelDocumentReader, NestingLimitIs127Levels) {
  // The three outer levels are taken off, so nested(127) writes 124 bracket pairs. depth must be
  // at least 3: a negative count would turn into a huge size and make std::string throw.
  auto nested = [](int depth) {
    return doc_with_cap("{\"name\":\"x\",\"math\":" + std::string(depth - 3, '[') + std::string(depth - 3, ']') + "}");
  };
  // The document, "caps" and the capability are three levels already.
  EXPECT_EQ(document_verdict(nested(127)), "ok");
  EXPECT_NE(document_verdict(nested(128)), "ok");
}

// A model may be written as an object or as an array with its fields in fixed order; row uses the
// first form, other the second. An array that is too short is reported at its closing bracket, as
// with five elements ending at column 22.
TEST(ModelIndexReader, TuplesRowsAndFiltering) {
  const std::string row = "{\"id\":\"energy_systems\",\"display\":\"Energy Systems\",\"field\":\"f\",\"summary\":\"s\","
                          "\"version\":\"1\",\"topics\":[{\"name\":\"T\",\"caps\":[[\"k\",\"K\",\"procedure\"]]}]}";
  const std::string other = "[\"other\",\"Other\",\"f\",\"s\",\"1\",[[\"T\",[]]]]";
  EXPECT_EQ(index_verdict("[" + row + "," + other + "]"), "ok");
  EXPECT_EQ(index_verdict("[[\"x\",\"X\",\"f\",\"s\",\"1\"]]"),
            "invalid length 5, expected struct IndexModel with 6 elements at line 1 column 22");
  EXPECT_EQ(index_verdict("[[\"x\",\"X\",\"f\",\"s\",\"1\",[[\"T\"]]]]"),
            "invalid length 1, expected struct IndexTopic with 2 elements at line 1 column 28");
  EXPECT_EQ(index_verdict("[[\"x\",\"X\",\"f\",\"s\",\"1\",[[\"T\",[[\"k\",\"K\"]]]]]]"),
            "invalid length 2, expected a tuple of size 3 at line 1 column 38");
  EXPECT_EQ(index_verdict("{}"), "invalid type: map, expected a sequence at line 1 column 2");
  EXPECT_EQ(index_verdict("[] x"), "trailing characters at line 1 column 4");

  // Loading also filters: the well-formed row "other" is dropped without an error. It stands first
  // here, so a loader that simply kept the first row would fail.
  auto kept = load_model_index_text("[" + other + "," + row + "]");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].id, "energy_systems");
  EXPECT_EQ(kept[0].topics.at(0).caps.at(0).title, "K");
  EXPECT_TRUE(load_model_index_text("[" + other + "]").empty());
}

TEST(ModelIndexReader, DamagedIndexIsFatal) {
  try {
    // The same text as in the tuple case above, now through the loader. Its exception puts the
    // reader's message in quotes and leaves the position outside them.
    load_model_index_text("[[\"x\",\"X\",\"f\",\"s\",\"1\",[[\"T\",[[\"k\",\"K\"]]]]]]");
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(),
                 "the bundled index is valid: \"invalid length 2, expected a tuple of size 3\" at line 1 column 38");
  }
}

TEST(BuiltinModelData, LoadsOnceWithTheModelsRow) {
  const auto& index = model_index();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].id, "energy_systems");
  EXPECT_EQ(index[0].display, "Energy Systems");
  EXPECT_EQ(index[0].field, "Engineering");
  EXPECT_EQ(index[0].version, "1.0.3");
  // Equal addresses show that a second call returns the same object and not a fresh load. index
  // must stay a reference, as a copy would have an address of its own.
  EXPECT_EQ(&model_index(), &index);
  EXPECT_EQ(app_display_name(), "OLVENA Energy Systems");

  const ModelDocument& doc = model_document(0);
  EXPECT_EQ(&model_document(0), &doc);
  EXPECT_EQ(doc.id, "energy_systems");
  EXPECT_EQ(doc.dist, "energy-systems-olvena");
  EXPECT_EQ(doc.display, "Energy Systems");
  EXPECT_EQ(doc.version, "1.0.3");
  // Positions count from 0 and the index has one row, so 1 is the first position out of range. It
  // throws and does not fall back to an empty document.
  EXPECT_THROW(model_document(1), DataError);

  ASSERT_EQ(model_records().size(), 1u);
  EXPECT_EQ(model_records()[0].id, "energy_systems");
  EXPECT_EQ(model_record_position("energy_systems"), 0u);
  EXPECT_EQ(model_record_position(std::string("energy_") + "systems"), 0u);  // the id as a text of its own
  EXPECT_FALSE(model_record_position("energy").has_value());
}

TEST(BuiltinModelData, DamagedDocumentIsTheEmptyDocument) {
  // The repeated name inside one capability makes the reader refuse the text, and the loader then
  // drops the whole document: even the id "m", read before the error, is gone.
  ModelDocument d = load_model_document_text(doc_with_cap("{\"name\":\"x\",\"name\":\"x\"}"));
  EXPECT_EQ(d.id, "");
  EXPECT_EQ(d.display, "");
  EXPECT_TRUE(d.caps.empty());
  EXPECT_TRUE(d.explain.empty());
  // With no entry for the key, the title is made from the key itself, underscores turned into
  // spaces.
  EXPECT_EQ(capability_title(d, "energy_wind_power"), "energy wind power");
}

TEST(BuiltinModelData, TitlesAndTopicsOfOpenedCapabilities) {
  const ModelDocument& doc = model_document(0);
  EXPECT_EQ(capability_title(doc, "energy_three_phase_power"), "Balanced three-phase power from line quantities");
  EXPECT_EQ(capability_topic(model_index(), "energy_systems", "energy_three_phase_power"), "Three-phase power");
  EXPECT_EQ(capability_topic(model_index(), "energy_systems", "energy_synchronous_speed"), "Machines");
  EXPECT_EQ(capability_topic(model_index(), "energy_systems", "energy_no_such"), "");
  EXPECT_EQ(capability_topic(model_index(), "other", "energy_three_phase_power"), "");
}

}  // namespace
