// The compute request reader: whatever it reads straight from the text, and whatever it leaves to
// the JSON reader, gives the arguments that the JSON tree of the text gives (and the JSON reader's
// error for a text that is not JSON), over a table of requests and every truncation and many
// one-byte changes of them.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/request.h"

namespace {

// Comparing the index first keeps an integer 7 apart from a double 7.0 and ensures std::get finds
// a double in b. Doubles are compared by bits because == would take -0.0 for 0.0 and would call a
// NaN different from itself.
bool same_input(const InputValue& a, const InputValue& b) {
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  return a == b;
}

// What the rules give for the text's JSON tree, or the reader's error.
ComputeRequestRead through_tree(std::string_view text) {
  // This is the reference side: it parses the whole text into a tree and never sets direct, so
  // that flag cannot be compared with it.
  ComputeRequestRead r;
  JsonParseResult parsed = json_parse(text);
  if (!parsed.ok()) {
    r.error = parsed.error;
    return r;
  }
  r.args = compute_request_args(*parsed.value);
  return r;
}

// Also read into the storage of the reading before, which it must replace whole.
::testing::AssertionResult same_reading(std::string_view text) {
  // Static, so each call reads over whatever the previous text left, be it arguments or an error.
  // After a request with many inputs, one with an empty inputs object must leave none behind.
  static ComputeRequestRead reused;
  read_compute_request(text, reused);
  const ComputeRequestRead a = read_compute_request(text), b = through_tree(text);
  auto fail = [&](const char* what) {
    return ::testing::AssertionFailure() << what << " differ for " << text;
  };
  // Success must agree before anything else is looked at, since the code below dereferences args
  // on all three readings.
  if (a.ok() != b.ok() || reused.ok() != b.ok()) return fail("readings");
  // A failed reading is compared by message, line and column, so the place of the error must match
  // as well as its wording.
  if (!a.ok()) {
    if (reused.error.message != b.error.message || reused.error.line != b.error.line ||
        reused.error.column != b.error.column)
      return fail("errors read into earlier storage");
    if (a.error.message != b.error.message || a.error.line != b.error.line || a.error.column != b.error.column)
      return fail("errors");
    return ::testing::AssertionSuccess();
  }
  if (a.args->key != b.args->key) return fail("keys");
  if (a.args->target != b.args->target) return fail("targets");
  if (a.args->inputs.size() != b.args->inputs.size()) return fail("input counts");
  // Inputs are compared by position, so their order and the handling of a repeated name must match
  // the tree's too.
  for (std::size_t i = 0; i < a.args->inputs.size(); ++i) {
    if (a.args->inputs[i].name != b.args->inputs[i].name) return fail("input names");
    if (!same_input(a.args->inputs[i].value, b.args->inputs[i].value)) return fail("input values");
  }
  // direct is compared between the two calls of the reader: earlier contents of the storage must
  // not change which route a text takes.
  if (reused.direct != a.direct || reused.args->key != b.args->key || reused.args->target != b.args->target ||
      reused.args->inputs.size() != b.args->inputs.size())
    return fail("readings into earlier storage");
  for (std::size_t i = 0; i < b.args->inputs.size(); ++i)
    if (reused.args->inputs[i].name != b.args->inputs[i].name ||
        !same_input(reused.args->inputs[i].value, b.args->inputs[i].value))
      return fail("inputs read into earlier storage");
  return ::testing::AssertionSuccess();
}

// The order of the rows matters, because the first test picks them by index: 0 to 9 must be read
// directly and 11 to 15 must not. Add new rows after those. Among the first ten are integers at
// both ends of the 64-bit range and one past each, a repeated input name, and members in another
// order.
const std::vector<std::string>& requests() {
  static const std::vector<std::string> table = {
      R"({"key":"energy_three_phase_power","inputs":{"VL":"400 V","IL":"50 A","pf":"0.8","connection":"star"},"target":null})",
      R"({"key":"energy_three_phase_power","inputs":{"VL":400,"IL":5e1,"pf":0.8,"connection":"delta","pf_type":"leading"},"target":"P"})",
      R"( { "key" : "k" , "inputs" : { "a" : -0 , "b" : 7 , "c" : 1.0 , "d" : 1E400 } , "target" : "x" } )",
      "{\n\t\"key\":\"k\",\r\n\"inputs\":{\"a\":true,\"b\":false,\"c\":null},\"target\":\"\"}",
      R"({"key":"k","inputs":{"n":9223372036854775807,"m":9223372036854775808,"o":-9223372036854775808,"p":-9223372036854775809}})",
      R"({"key":"k","inputs":{"a":"x","a":"y"},"target":null})",
      R"({"inputs":{"a":"1"},"key":"k"})",
      R"({"target":"T","key":"k"})",
      R"({"key":"k","inputs":{}})",
      R"({})",
      R"({"key":5,"inputs":"none","target":7})",
      R"({"key":"k","inputs":[["a","1"],["b",2],"c",[3,4]],"target":null})",
      R"({"key":"k","inputs":{"v":[1,2,3],"m":{"x":1}},"target":null})",
      R"({"key":"k","key":"other","inputs":{"a":1}})",
      R"({"key":"k","inputs":{"a":1},"extra":[1,2]})",
      R"({"key":"k\u0041","inputs":{"a\n":"tab\there","b":"\"quoted\""},"target":"\/"})",
      "{\"key\":\"k\",\"inputs\":{\"T\":\"20 \xc2\xb0""C\",\"R\":\"5 \xce\xa9\",\"e\":\"\xf0\x9f\x98\x80\"}}",
      "{\"key\":\"k\",\"inputs\":{\"bad\":\"\xc0\xaf\",\"short\":\"\xe2\x82\"}}",
      "{\"key\":\"k\",\"inputs\":{\"surrogate\":\"\xed\xa0\x80\"}}",
      R"({"key":"a long key that runs past sixteen bytes","inputs":{"with a long name":"and a long value, 123.45 kV"}})",
      R"([1,2,3])",
      R"("just a string")",
      R"({"key":"k","inputs":{"a":1,},"target":null})",
      R"({"key":"k","inputs":{"a":01}})",
      R"({"key":"k","inputs":{"b":007}})",
      R"({"key":"k","inputs":{"a":1.}})",
      R"({"key":"k","inputs":{"a":-}})",
      R"({"key":"k","inputs":{"a":1e}})",
      R"({"key":"k","inputs":{"a":tru}})",
      R"({"key":"k"} trailing)",
      R"({"key":"k"}   )",
      R"({"key":"k","inputs":{"a":0.1,"b":-2.5e-3,"c":123456789012345678,"d":1234567890123456789,"e":-0.0,"f":0.30000000000000004,"g":1e22,"h":1e23,"i":15e-23,"j":4.9e-324,"k":1.7976931348623157e308,"l":123456789012345.6,"m":12345678901234.5,"n":1e0001,"o":60.00,"p":-999999999999999e-7}})",
      "",
  };
  return table;
}

TEST(ComputeRequest, TheUsualShapeReadsAsItsJsonTreeReads) {
  for (const std::string& text : requests()) EXPECT_TRUE(same_reading(text));
  // The first ten requests are of the usual shape and are read without the JSON reader.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(read_compute_request(requests()[i]).direct) << requests()[i];
  // These five hold inputs given as an array, nested values, a repeated key member, an extra
  // member, and escapes. Row 10, with members of the wrong type, is in neither range.
  for (std::size_t i = 11; i < 16; ++i) EXPECT_FALSE(read_compute_request(requests()[i]).direct) << requests()[i];
}

TEST(ComputeRequest, EveryTruncationAndOneByteChangeReadsAsItsJsonTree) {
  // Mostly characters with a meaning in JSON, so that one change can open, close or split a token;
  // the last two are a control character and a UTF-8 continuation byte, which cannot start a
  // character.
  const char replacements[] = {'"', '\\', ',', ':', '{', '}', '[', ']', ' ', '0', '-', 'e', '.', 'x', '\n', '\x01', '\x80'};
  int checked = 0;
  for (const std::string& text : requests()) {
    // Lengths run from the empty text to one byte short of the whole, which the test above covers.
    // Some cuts fall inside a number, an escape or a multi-byte character. ASSERT stops at the
    // first difference instead of reporting thousands.
    for (std::size_t n = 0; n < text.size(); ++n, ++checked) ASSERT_TRUE(same_reading(text.substr(0, n)));
    for (std::size_t i = 0; i < text.size(); ++i) {
      for (char c : replacements) {
        // Copied afresh for each replacement, so the text differs from the original in at most one
        // byte.
        std::string changed = text;
        changed[i] = c;
        ASSERT_TRUE(same_reading(changed));
        ++checked;
      }
      std::string removed = text;
      removed.erase(i, 1);
      ASSERT_TRUE(same_reading(removed));
    }
  }
  // Guards against a table that has shrunk to little or nothing. Each byte of a row adds 18: one
  // truncation and 17 replacements; removals are not counted.
  EXPECT_GT(checked, 10000);
}

}  // namespace
