/*
 * Parses JSON texts and compares what comes back: the compact text written from the value, the
 * offsets and end positions each value keeps, or the message with its line and column. Further
 * tests drive the string and object writers directly, read number texts as int64 and double, and
 * turn JSON values into the engine's input alternatives. Most of the reader's cases stand in
 * tables walked by one loop, and a failed ASSERT ends that test before an absent value is
 * dereferenced. The tests share only constant tables and a helper, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json.h"
#include "lib.h"

namespace {

struct RoundTrip {
  const char* in;
  const char* out;  // compact form written back
};

const RoundTrip kRoundTrips[] = {
    {"null", "null"},
    {" true ", "true"},
    {"false", "false"},
    {"-0", "-0"},
    {"1e999", "1e999"},
    {"0.10000000000000000000001", "0.10000000000000000000001"},
    {"12345678901234567890123", "12345678901234567890123"},
    {"[ 1 , 2.50 , -3E+2 ]", "[1,2.50,-3E+2]"},
    {"{\"b\" : 1, \"a\": [ ], \"c\": {}}", "{\"b\":1,\"a\":[],\"c\":{}}"},
    {"{\"k\":1,\"k\":2}", "{\"k\":1,\"k\":2}"},  // duplicates kept as written
    {"\"a\\u00e9\\ud83d\\ude00\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"a\xc3\xa9\xf0\x9f\x98\x80/\\b\\f\\n\\r\\t\\\"\\\\\""},
    {"\"\\u0001\\u001f\\u007f\"", "\"\\u0001\\u001f\x7f\""},
    {"\"\xce\xb7 \xe2\x82\x80\"", "\"\xce\xb7 \xe2\x82\x80\""},
};

TEST(JsonReader, ValidDocumentsRoundTripCompactly) {
  for (const auto& c : kRoundTrips) {
    auto r = json_parse(c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << json_error_text(r.error);
    EXPECT_EQ(json_to_text(*r.value), c.out) << c.in;
  }
}

TEST(JsonReader, EveryValueKnowsWhereItStartsAndEnds) {
  const std::string text = "{\"a\": [1, \"x\\\"y\"],\n \"b\": {\"c\": -2.50}, \"d\": null}";
  auto r = json_parse(text);
  ASSERT_TRUE(r.ok());
  // Each value's own text runs from its start offset to its end column on its end line.
  const auto own_text = [&](const Json& v) {
    std::size_t line_start = 0;
    for (std::uint32_t l = 1; l < v.line(); ++l) line_start = text.find('\n', line_start) + 1;
    return text.substr(v.start(), line_start + v.column() - v.start());
  };
  const Json& root = *r.value;
  EXPECT_EQ(own_text(root), text);
  const Json& a = *root.find("a");
  EXPECT_EQ(own_text(a), "[1, \"x\\\"y\"]");
  EXPECT_EQ(own_text(a.items()[0]), "1");
  EXPECT_EQ(own_text(a.items()[1]), "\"x\\\"y\"");
  EXPECT_EQ(own_text(*root.find("b")), "{\"c\": -2.50}");
  EXPECT_EQ(own_text(*root.find("b")->find("c")), "-2.50");
  EXPECT_EQ(own_text(*root.find("d")), "null");
  // A value built in code has no source text, and its start is 0.
  EXPECT_EQ(Json::number("1").start(), 0u);
}

struct Bad {
  const char* in;
  const char* text;  // json_error_text
};

// The column is that of the byte that could not be accepted, which for a trailing comma is the
// closing bracket: 4 in [1,]. At the end of the text it is the number of bytes read on the last
// line, hence 0 for an empty text. A literal cut short (nul) is an EOF error, while a wrong letter
// in it (nulL) is not.
const Bad kBad[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"   ", "EOF while parsing a value at line 1 column 3"},
    {"x", "expected value at line 1 column 1"},
    {"[1,]", "trailing comma at line 1 column 4"},
    {"{\"a\":1,}", "trailing comma at line 1 column 8"},
    {"[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"{\"a\" 1}", "expected `:` at line 1 column 6"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
    {"[1,\n2", "EOF while parsing a list at line 2 column 1"},
    {"\"abc", "EOF while parsing a string at line 1 column 4"},
    {"\"a\\qb\"", "invalid escape at line 1 column 4"},
    {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 7"},
    {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
    {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
    {"01", "trailing characters at line 1 column 2"},
    {"1.", "EOF while parsing a value at line 1 column 2"},
    {"1.x", "invalid number at line 1 column 3"},
    {"-", "EOF while parsing a value at line 1 column 1"},
    {"+1", "expected value at line 1 column 1"},
    {"1e+", "EOF while parsing a value at line 1 column 3"},
    {"nul", "EOF while parsing a value at line 1 column 3"},
    {"nulL", "expected ident at line 1 column 4"},
    {"[1]\n\n  x", "trailing characters at line 3 column 3"},
    {"{} {}", "trailing characters at line 1 column 4"},
};

TEST(JsonReader, MalformedDocumentsNameLineAndColumn) {
  for (const auto& c : kBad) {
    auto r = json_parse(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(json_error_text(r.error), c.text) << c.in;
  }
}

std::string nested(int levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

TEST(JsonReader, NestingLimitAccepts127AndRefuses128) {
  EXPECT_TRUE(json_parse(nested(127)).ok());
  auto r = json_parse(nested(128));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.message, "recursion limit exceeded");
  // The column shows that reading stops at the 128th opening bracket, before any closing one is
  // seen.
  EXPECT_EQ(r.error.column, 128u);
  std::string objs;
  // Objects count towards the same limit. The text is never closed, so this message also shows
  // that the limit is met before the end of the text.
  for (int i = 0; i < 200; ++i) objs += "{\"a\":";
  EXPECT_EQ(json_parse(objs).error.message, "recursion limit exceeded");
}

TEST(JsonReader, MillionNestedBracketsAreRefusedWithoutCrashing) {
  auto r = json_parse(std::string(1000000, '['));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.message, "recursion limit exceeded");
  // A caller may allow deep documents; the reader itself does not recurse.
  auto deep = json_parse(nested(100000), 1 << 30);
  ASSERT_TRUE(deep.ok());
  // The writer has to cope with the same depth: 100000 opening and 100000 closing brackets.
  EXPECT_EQ(json_to_text(*deep.value).size(), 200000u);
}

TEST(JsonReader, ValuesRememberWhereTheyEnded) {
  auto r = json_parse("{\n  \"a\": 10,\n  \"b\": [true]\n}");
  ASSERT_TRUE(r.ok());
  const Json* a = r.value->find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->line(), 2u);
  EXPECT_EQ(a->column(), 9u);
  EXPECT_EQ(r.value->find("b")->line(), 3u);
  EXPECT_EQ(r.value->line(), 4u);
  EXPECT_EQ(r.value->find("zz"), nullptr);
}

TEST(JsonReader, ErrorWithoutPositionIsTheMessageAlone) {
  EXPECT_EQ(json_error_text(JsonError{"missing field `id`", 0, 0}), "missing field `id`");
}

// A string read in blocks: one byte that ends a plain run (a quote, a backslash, a control byte,
// the start of a two- or three-byte character, a byte that is no UTF-8) at every place of texts of
// 0 to 40 bytes. Escaped by the writer, every text of valid UTF-8 reads back as itself; a raw
// control byte or a byte that is no UTF-8 is refused.
TEST(JsonReader, StringsReadInBlocksKeepEveryByte) {
  const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\x01'), "\xC3\xA9", "\xE2\x82\xAC"};
  int read = 0;
  for (std::size_t len = 0; len <= 40; ++len)
    for (std::size_t at = 0; at <= len; ++at)
      for (const std::string& special : specials) {
        std::string text(len, 'a');
        // Cycling through the alphabet makes a byte lost, repeated or moved between blocks change
        // the text; a run of one letter would hide a move.
        for (std::size_t i = 0; i < len; ++i) text[i] = static_cast<char>('a' + i % 26);
        text.insert(at, special);
        std::string doc;
        json_write_escaped_str(doc, text);
        JsonParseResult r = json_parse(doc);
        ASSERT_TRUE(r.ok()) << doc;
        ASSERT_EQ(r.value->text(), text) << doc;
        ++read;
        std::string raw = "\"" + std::string(len, 'b') + "\"";
        // The 1 skips the opening quote, so the bad byte lands inside the string, at the latest
        // just before the closing quote. Odd places get a raw control byte and even places a byte
        // that is never valid in UTF-8.
        raw.insert(1 + at, at % 2 ? std::string(1, '\x02') : std::string(1, '\xFF'));
        EXPECT_FALSE(json_parse(raw).ok()) << raw;
      }
  // The loops give 1 + 2 + ... + 41 = 861 pairs of length and place, times 6 specials = 5166
  // texts. The bound guards against a change that quietly empties the loops.
  EXPECT_GT(read, 5000);
}

TEST(JsonWriter, EscapesExactlyTheFixedSet) {
  std::string out;
  static const char in[] = "a\"b\\c/\x08\x09\x0a\x0b\x0c\x0d\x01\x1f\x7f\xc3\xa9";
  json_write_escaped_str(out, std::string_view(in, sizeof in - 1));
  EXPECT_EQ(out, "\"a\\\"b\\\\c/\\b\\t\\n\\u000b\\f\\r\\u0001\\u001f\x7f\xc3\xa9\"");
  out.clear();
  // The length is given because a view made from the pointer alone would end at the NUL and be
  // empty.
  json_write_escaped_str(out, std::string_view("\0", 1));
  EXPECT_EQ(out, "\"\\u0000\"");
}

TEST(JsonWriter, ObjectMembersAndHelpers) {
  std::string out;
  JsonObjectWriter w(out);
  // An absent text is written as null; the member is not left out.
  json_write_entry_opt_str(w, "message", std::nullopt);
  json_write_entry_opt_str(w, "target", std::string("P"));
  // The text goes out quoted and escaped like any string, not as a bare JSON number.
  json_write_number_entry(w, "name", "x\ty");
  json_write_assumptions(w, {"a", "b\"c"});
  w.entry_value("values", Json::array({Json::number("-0"), Json::string("W"), Json()}));
  json_end_object(w);
  EXPECT_EQ(out, "{\"message\":null,\"target\":\"P\",\"name\":\"x\\ty\",\"assumptions\":[\"a\",\"b\\\"c\"],"
                 "\"values\":[-0,\"W\",null]}");
  std::string empty;
  JsonObjectWriter e(empty);
  json_end_object(e);
  EXPECT_EQ(empty, "{}");
  std::string arr;
  json_write_array(arr, {});
  EXPECT_EQ(arr, "[]");
}

TEST(JsonNumbers, IntegerAndFloatReadings) {
  auto num = [](const char* t) { return Json::number(t); };
  EXPECT_EQ(num("9223372036854775807").as_i64(), INT64_MAX);
  EXPECT_EQ(num("-9223372036854775808").as_i64(), INT64_MIN);
  // One past the largest int64 gives no value rather than wrapping round. 1.0 gives none either,
  // although its value is whole.
  EXPECT_FALSE(num("9223372036854775808").as_i64());
  EXPECT_FALSE(num("1.0").as_i64());
  EXPECT_EQ(num("2.5e-3").as_f64(), 0.0025);
  // A number out of a double's range is still read: too large becomes infinity, too small becomes
  // zero.
  EXPECT_EQ(num("1e999").as_f64(), INFINITY);
  EXPECT_EQ(num("1e-999").as_f64(), 0.0);
  EXPECT_EQ(num("4.9406564584124654e-324").as_f64(), 5e-324);
}

TEST(JsonToInput, EachJsonValueGetsItsAlternative) {
  struct Case {
    const char* json;
    InputKind kind;
    double number;  // for Int and Float
  };
  // The spelling decides between Int and Float: 1 is Int, but 1.0 and 1e0 are Float. A whole
  // number beyond int64 falls back to Float, and 1e999 becomes NaN here although as_f64 gives
  // infinity.
  const Case cases[] = {
      {"9223372036854775807", InputKind::Int, 9223372036854775807.0},
      {"-9223372036854775808", InputKind::Int, -9223372036854775808.0},
      {"9223372036854775808", InputKind::Float, 9223372036854775808.0},
      {"-0", InputKind::Int, 0},
      {"1", InputKind::Int, 1},
      {"1.0", InputKind::Float, 1},
      {"1e0", InputKind::Float, 1},
      {"1e3", InputKind::Float, 1000},
      {"1e999", InputKind::Float, NAN},
      {"\"3\"", InputKind::Text, 0},
      {"null", InputKind::Json, 0},
      {"true", InputKind::Json, 0},
      {"[1,\"a\"]", InputKind::Json, 0},
      {"{\"x\":1}", InputKind::Json, 0},
  };
  for (const auto& c : cases) {
    auto parsed = json_parse(c.json);
    ASSERT_TRUE(parsed.ok()) << c.json;
    InputValue v = json_to_input(*parsed.value);
    ASSERT_EQ(input_kind(v), c.kind) << c.json;
    if (c.kind == InputKind::Int) EXPECT_EQ(static_cast<double>(std::get<std::int64_t>(v)), c.number) << c.json;
    if (c.kind == InputKind::Float) {
      double d = std::get<double>(v);
      // NaN is unequal to itself, so a NAN in the table stands for an isnan check instead of a
      // comparison.
      if (std::isnan(c.number)) EXPECT_TRUE(std::isnan(d)) << c.json;
      else EXPECT_EQ(d, c.number) << c.json;
    }
    if (c.kind == InputKind::Text) EXPECT_EQ(std::get<std::string>(v), "3");
    if (c.kind == InputKind::Json) EXPECT_EQ(std::get<Json>(v), *parsed.value) << c.json;
  }
  // Numbers built in code are judged by their text the same way.
  EXPECT_EQ(std::get<std::int64_t>(json_to_input(Json::number("007"))), 7);
  // The parser refuses a leading zero or plus sign, but Json::number takes such a text, and it
  // converts as a decimal integer.
  EXPECT_EQ(std::get<std::int64_t>(json_to_input(Json::number("+5"))), 5);
}

}  // namespace
