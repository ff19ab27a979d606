#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "explain/explain.h"

namespace {

Json parse(const char* text) {
  auto r = json_parse(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r.value : Json();
}

const char* kNone = nullptr;

TEST(ValueText, WritesEachJsonValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"null", kNone},
      {"true", "yes"},
      {"false", "no"},
      {"\"as typed\"", "as typed"},
      {"100000000", "100000000"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"1e8", "1e+08"},
      {"2.50", "2.5"},
      {"0.3333333333333333", "0.333333"},
      {"1234.5678", "1234.57"},
      {"1E6", "1e+06"},
      {"-0", "0"},
      {"-0.0", "-0"},
      {"1e999", "inf"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1, 2.0, \"a\", [true]]", "[1, 2, a, [yes]]"},
      {"[1, null]", kNone},
      {"{\"re\": 1, \"im\": 2}", "1 + 2i"},
      {"{\"im\": -0.25, \"re\": 3.5}", "3.5 - 0.25i"},
      {"{\"re\": 1, \"im\": -0.0}", "1 - 0i"},
      {"{\"re\": 1, \"im\": 0}", "1 + 0i"},
      {"{\"re\": \"1\", \"im\": 2}", kNone},
      {"{\"re\": 1, \"im\": 2, \"x\": 3}", "{re: 1, im: 2, x: 3}"},
      {"{\"re\": 1, \"re\": 2}", "{re: 1, re: 2}"},
      {"{\"a\": \"x\", \"b\": [1]}", "{a: x, b: [1]}"},
      {"{\"a\": null}", kNone},
  };
  for (const auto& [json, text] : cases) {
    std::optional<std::string> t = value_text(parse(json));
    if (text) {
      EXPECT_EQ(t.value_or("(none)"), text) << json;
    } else {
      EXPECT_FALSE(t) << json << " gave " << *t;
    }
  }
}

TEST(FillExplanation, FillsPlaceholdersOrNothing) {
  const Json result = parse(
      "{\"inputs\": {\"a\": {\"value\": 0.3333333333333333, \"unit\": \"1\"}, \"d\": {\"value\": 12, \"unit\": \"m\"},"
      "              \"P\": {\"value\": 5, \"unit\": \"W\"}, \"n\": {\"value\": 3}, \"bad\": 7,"
      "              \"u\": {\"value\": 1, \"unit\": {\"x\": 1}}, \"z\": {\"value\": null, \"unit\": \"m\"}},"
      " \"outputs\": {\"T\": {\"value\": 1234.5678, \"unit\": \"kN\"}, \"c\": {\"value\": {\"re\": 1, \"im\": 2}, \"unit\": null}}}");
  const std::pair<const char*, const char*> cases[] = {
      {"{in:a}", "0.333333"},
      {"{in:d}", "12 m"},
      {"thrust {out:T} at {in:a}.", "thrust 1234.57 kN at 0.333333."},
      {"{out:P}", kNone},
      {"{val:P}", "5 W"},
      {"{val:T}", "1234.57 kN"},
      {"{unit:T}", "kN"},
      {"{unit:n}", kNone},
      {"{unit:a}", kNone},
      {"{in:n} turns", "3 turns"},
      {"{out:c}", "1 + 2i"},
      {"{in:bad}", kNone},
      {"{in:z}", kNone},
      {"{in:u}", "1 {\"x\":1}"},
      {"Set {x} and {in:}", "Set {x} and {in:}"},
      {"{in:a b}", "{in:a b}"},
      {"{in:1a}", "{in:1a}"},
      {"{x:y} {in:d}", "{x:y} 12 m"},
      {"{{in:d}}", "{12 m}"},
      {"{in:d", "{in:d"},
      {"no placeholders", "no placeholders"},
      {"", ""},
      {"{in:d} and {in:missing}", kNone},
  };
  for (const auto& [tmpl, text] : cases) {
    std::optional<std::string> t = fill_explanation(tmpl, result);
    if (text) {
      EXPECT_EQ(t.value_or("(none)"), text) << tmpl;
    } else {
      EXPECT_FALSE(t) << tmpl << " gave " << *t;
    }
  }
  // Inputs or outputs missing or not objects count as empty.
  EXPECT_FALSE(fill_explanation("{in:a}", parse("{\"inputs\": [1]}")));
  EXPECT_EQ(fill_explanation("plain", parse("5")).value_or("(none)"), "plain");
}

}  // namespace
