/*
 * Checks the key text built from a figure request and the slot that keeps the last solved result.
 * The first test runs small request texts through the JSON parser and compares keys letter for
 * letter. The second stores a cloned outcome, alters the original, looks at the slot from another
 * thread and then drops it twice.
 */
#include <gtest/gtest.h>

#include <thread>

#include "figures/cache.h"

namespace {

// A text that does not parse is reported as a test failure, and a default Json is handed back so
// the remaining cases still run.
Json parse(const char* text) {
  JsonParseResult r = json_parse(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r.value : Json();
}

TEST(FigureCache, KeyTextOfARequest) {
  struct Case {
    const char* request;
    const char* key;
  };
  const Case cases[] = {
      {"{\"key\":\"k\",\"inputs\":{\"a\":\"1 m\",\"b\":2.50},\"target\":\"y\",\"budget\":12}",
       "[\"k\",{\"a\":\"1 m\",\"b\":2.50},\"y\"]"},
      // Member order inside "inputs" and the decimal text of numbers are kept as written.
      {"{\"inputs\":{\"b\":2.5,\"a\":\"1 m\"},\"key\":\"k\"}", "[\"k\",{\"b\":2.5,\"a\":\"1 m\"},null]"},
      {"{\"key\":\"k\",\"inputs\":{},\"target\":null}", "[\"k\",{},null]"},
      {"{\"key\":\"k\",\"inputs\":{}}", "[\"k\",{},null]"},
      {"{}", "[null,null,null]"},
      {"[1,2]", "[null,null,null]"},
      {"{\"key\":\"say \\\"hi\\\"\\n\"}", "[\"say \\\"hi\\\"\\n\",null,null]"},
  };
  for (const auto& c : cases) EXPECT_EQ(fig_cache_key(parse(c.request)), c.key) << c.request;
}

TEST(FigureCache, SlotIsPerThreadAndCopiesAreIndependent) {
  SolveOutcome o = make_outcome("SOLVED", "");
  o.values.push_back(OutputRow{"P", Json::number("1.5"), "W"});
  last_result_slot() = LastResult{last_result_clone(o), "[\"k\",{},null]", 7};
  // Changed after the clone was stored, so a slot sharing its rows with the original would show
  // the new name below.
  o.values[0].name = "changed";
  ASSERT_TRUE(last_result_slot());
  EXPECT_EQ(last_result_slot()->outcome.values.at(0).name, "P");

  bool other_empty = false;
  std::thread([&] { other_empty = !last_result_slot().has_value(); }).join();
  EXPECT_TRUE(other_empty);

  drop_last_result(last_result_slot());
  EXPECT_FALSE(last_result_slot());
  drop_last_result(last_result_slot());  // an empty slot is left alone
  EXPECT_FALSE(last_result_slot());
}

}  // namespace
