// The search glue of the side panel: the one-entry cache, the lenient reading of the search's
// hits, and the titles and topics of the model index.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/search.h"

namespace {

std::vector<std::string> keys(const std::vector<SearchHit>& hits) {
  std::vector<std::string> out;
  for (const SearchHit& h : hits) out.push_back(h.key);
  return out;
}

TEST(SearchGlue, CacheEdgeCases) {
  using Entry = std::optional<std::pair<std::string, std::size_t>>;
  struct Case {
    const char* text;
    std::size_t limit;
    Entry entry_after;  // the cache's (query, limit) after the call
    bool hits;
  };
  const Case cases[] = {
      {"synchronous", 60, Entry{{"synchronous", 60}}, true},
      {"  \t synchronous", 60, Entry{{"synchronous", 60}}, true},  // leading blanks share the entry
      {"synchronous ", 60, Entry{{"synchronous ", 60}}, true},     // a trailing blank is searched with it
      {"synchronous ", 6, Entry{{"synchronous ", 6}}, true},       // another limit searches again
      {"   ", 6, Entry{{"synchronous ", 6}}, false},               // blanks: no hits, the cache as it was
      {"\u3000\u00a0", 6, Entry{{"synchronous ", 6}}, false},
      {"", 6, Entry{{"synchronous ", 6}}, false},
      {"the ", 6, Entry{{"the ", 6}}, false},
  };
  std::vector<std::string> first;
  for (const Case& c : cases) {
    const std::vector<SearchHit> hits = search_with_cache(c.text, c.limit);
    EXPECT_EQ(!hits.empty(), c.hits) << c.text;
    EXPECT_LE(hits.size(), c.limit);
    EXPECT_EQ(search_cache_entry(), c.entry_after) << c.text;
    if (first.empty()) first = keys(hits);
  }
  EXPECT_EQ(keys(search_with_cache(" synchronous", 60)), first);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"energy_synchronous_generator", "energy_synchronous_speed"}));
}

TEST(SearchGlue, HitsFromTheSearchText) {
  struct Case {
    const char* json;
    std::size_t limit;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"not json", 5, {}},
      {"{\"key\": \"a\"}", 5, {}},
      {"[{\"key\": \"b\", \"score\": 1}, {\"key\": \"a\", \"score\": 1.0}, {\"key\": \"c\", \"score\": 2}]", 5, {"c", "a", "b"}},
      {"[{\"key\": \"b\"}, {\"key\": \"a\", \"score\": \"9\"}, {\"key\": \"c\", \"score\": 0.5}]", 5, {"c", "a", "b"}},
      {"[{\"key\": 7, \"score\": 3}, {\"score\": 3}, {\"key\": \"z\", \"score\": 1e999}, {\"key\": \"y\", \"score\": -1}]", 5, {"z", "y"}},
      {"[{\"key\": \"b\", \"score\": 1}, {\"key\": \"a\", \"score\": 1}, {\"key\": \"c\", \"score\": 2}]", 2, {"c", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys(hits_from_search_json(c.json, c.limit)), c.keys) << c.json;
  const auto hits = hits_from_search_json("[{\"key\": \"x\", \"score\": 2.5, \"name\": \"X\", \"topic\": \"T\"}]", 5);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].score, 2.5f);
  EXPECT_EQ(hits[0].name, "X");  // not in the model index: the hit's own name and topic
  EXPECT_EQ(hits[0].topic, "T");
  EXPECT_EQ(hits[0].model_display, "Energy Systems");
}

TEST(SearchGlue, TitlesAndTopicsComeFromTheModelIndex) {
  const SearchHit h = make_search_hit("energy_systems", "energy_synchronous_speed", "another name", 1.5f, "another topic");
  EXPECT_EQ(h.name, "Synchronous speed, rotor speed and slip of an AC machine");
  EXPECT_EQ(h.topic, "Machines");
  EXPECT_EQ(h.model_display, "Energy Systems");
  EXPECT_EQ(h.model_id, "energy_systems");
  EXPECT_EQ(h.score, 1.5f);
  const SearchHit unknown = make_search_hit("energy_systems", "energy_nothing", "", 0, "");
  EXPECT_EQ(unknown.name, "energy_nothing");
  const SearchHit other_model = make_search_hit("other_model", "energy_synchronous_speed", "N", 0, "T");
  EXPECT_EQ(other_model.name, "N");
  EXPECT_EQ(other_model.model_display, "other_model");
  // The hits of a real search carry the index's titles and topics.
  for (const SearchHit& hit : search_with_cache("transformer", 60)) {
    EXPECT_EQ(hit.topic, "Transformers") << hit.key;
    EXPECT_EQ(hit.name, make_search_hit("energy_systems", hit.key, "", 0, "").name);
  }
}

}  // namespace

namespace {

TEST(AskGlue, ValuesAsTheInputFormShowsThem) {
  struct Case {
    const char* text;
    const char* value;
    const char* unit;
  };
  const Case cases[] = {
      {"3 kg", "3", "kg"},        {"-4.5e3 m/s", "-4.5e3", "m/s"}, {"3kg", "3kg", ""},   {"20 %", "20", "%"},
      {"  7  ", "7", ""},         {"1e5", "1e5", ""},              {"x 3", "x 3", ""},   {"3e kg", "3e kg", ""},
      {"+.5 A", "+.5", "A"},      {". m", ". m", ""},               {"2\u00a0V", "2", "V"}, {"", "", ""},
      // Texts a question writes that are no number and unit stay whole.
      {"2 000 kVA", "2 000 kVA", ""}, {"18 to 22 degC", "18 to 22 degC", ""}, {"48 V or 3.2 V", "48 V or 3.2 V", ""},
      {"-5 to -4", "-5 to -4", ""},
  };
  for (const Case& c : cases) {
    const auto [value, unit] = split_value_and_unit(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
  }
  struct JsonCase {
    const char* json;
    const char* value;
  };
  const JsonCase values[] = {{"null", ""}, {"true", "true"}, {"2.50", "2.50"}, {"[1, 2, \"x\"]", "1, 2, x"},
                             {"[[1], 2]", "[[1],2]"}, {"{\"a\": 1}", "{\"a\":1}"}, {"[]", ""}};
  for (const JsonCase& c : values) EXPECT_EQ(read_input_from_json("n", *json_parse(c.json).value).value, c.value) << c.json;
}

TEST(AskGlue, QuestionsReadAndNotRead) {
  EXPECT_EQ(std::get<AskNoReading>(ask_in_words(" \t")).message, EMPTY_QUESTION_MESSAGE);
  // A documented question: read as its capability with its values, and computed.
  const AskDisplay read = ask_in_words("  Synchronous speed: f = 60 Hz, poles = 6, n_r = 1150 rpm ");
  const AskReading& r = std::get<AskReading>(read);
  EXPECT_EQ(r.hit.key, "energy_synchronous_speed");
  EXPECT_EQ(r.hit.name, "Synchronous speed, rotor speed and slip of an AC machine");
  EXPECT_EQ(r.hit.topic, "Machines");
  EXPECT_GT(r.hit.score, 0.0f);
  ASSERT_EQ(r.inputs.size(), 3u);
  EXPECT_EQ(r.inputs[0].name, "f");
  EXPECT_EQ(r.inputs[0].value, "60");
  EXPECT_EQ(r.inputs[0].unit, "Hz");
  EXPECT_EQ(r.inputs[2].value, "6.0");
  EXPECT_EQ(r.outcome, "SOLVED");
  EXPECT_TRUE(r.has_answer);
  EXPECT_TRUE(r.alternatives.empty());
  EXPECT_FALSE(r.target.has_value());
  // Documented questions that disagree: the reader's message and its alternatives as suggestions.
  const AskNoReading amb = std::get<AskNoReading>(ask_in_words("Synchronous speed: f = 50 Hz, poles = 5"));
  EXPECT_EQ(amb.message.substr(0, 44), "This question matches documented questions o");
  ASSERT_EQ(amb.suggestions.size(), 1u);
  EXPECT_EQ(amb.suggestions[0].key, "energy_synchronous_speed");
  EXPECT_EQ(amb.suggestions[0].score, 0.0f);
  // A documented negative example: the fixed message and search suggestions.
  const AskNoReading neg = std::get<AskNoReading>(ask_in_words("Synchronous generator: VL = 480 V, IL = 60 A, pf = 0.8, Xs = 0 ohm"));
  EXPECT_EQ(neg.message, NO_READING_MESSAGE);
  EXPECT_FALSE(neg.suggestions.empty());
  EXPECT_LE(neg.suggestions.size(), 6u);
}

// The form a reading fills holds what the question wrote for the values the reader read: a clock
// time as hh:mm, a number too large to be one as typed (not left blank for a default).
TEST(AskGlue, TheFormHoldsTheValuesAsWritten) {
  struct Case {
    const char* q;
    const char* symbol;
    const char* value;
    const char* unit;
  };
  const Case cases[] = {
      {"Solar position: latitude = 40, longitude = -105, n = 172, clock = 14:30, utc_offset = -7", "clock", "14:30", ""},
      {"Sun angles: latitude = 40, declination = 10, hour_angle = 1e309", "hour_angle", "1e309", ""},
      {"PVWatts losses: shading = 1e366%", "shading", "1e366%", ""},
      {"slip of a 4 pole motor at 60 Hz running at 1,746 rpm", "n_r", "1746", "rpm"},
  };
  for (const Case& c : cases) {
    const AskDisplay read = ask_in_words(c.q);
    ASSERT_TRUE(std::holds_alternative<AskReading>(read)) << c.q;
    const AskReading& r = std::get<AskReading>(read);
    const auto it = std::find_if(r.inputs.begin(), r.inputs.end(), [&](const ReadInput& in) { return in.name == c.symbol; });
    ASSERT_NE(it, r.inputs.end()) << c.q;
    EXPECT_EQ(it->value, c.value) << c.q;
    EXPECT_EQ(it->unit, c.unit) << c.q;
  }
}

// The question box's hint names an example question of this model, which the model computes.
TEST(AskGlue, HintNamesAQuestionThisModelComputes) {
  const std::string hint = ask_box_hint();
  const std::string lead = "Ask in words, e.g. ";
  ASSERT_EQ(hint.substr(0, lead.size()), lead);
  const std::string question = hint.substr(lead.size());
  EXPECT_EQ(question, "Solar declination: n = 172");
  const AskDisplay read = ask_in_words(question);
  const AskReading& r = std::get<AskReading>(read);
  EXPECT_EQ(r.hit.key, "energy_solar_declination");
  EXPECT_EQ(r.outcome, "SOLVED");
  EXPECT_TRUE(r.has_answer);
}

}  // namespace
