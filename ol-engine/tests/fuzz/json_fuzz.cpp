// The JSON reader and writer: any text reads or is refused with a positioned message, and what
// reads is written back as a text that reads as the same value and is written the same again.
#include "embed.h"
#include "fuzz.h"
#include "json.h"
#include "lib.h"

OL_EMBED_DECLARE(pack)

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds = {"null",
          " true ",
          "-0",
          "1e999",
          "0.10000000000000000000001",
          "[ 1 , 2.50 , -3E+2 ]",
          R"({"b" : 1, "a": [ ], "c": {}})",
          R"({"k":1,"k":2})",
          R"("a\u00e9\ud83d\ude00\/\b\f\n\r\t\"\\")",
          "\"\\u0001\\u001f\\u007f\"",
          "[1,\n2",
          R"("\ud800")",
          "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"};
  // The physical kinds of the built-in pack, as one document.
  JsonParseResult pack = json_parse(OL_EMBEDDED(pack).text());
  if (pack.ok())
    if (const Json* kinds = pack.value->find("kinds")) seeds.push_back(json_to_text(*kinds));
  return seeds;
}

OL_FUZZ_TARGET(input) {
  JsonParseResult r = json_parse(input, 64);
  if (!r.ok()) {
    if (json_error_text(r.error).empty()) fuzz_fail("a refusal without a message", input);
    return;
  }
  const Json& v = *r.value;
  (void)json_to_input(v);
  (void)v.as_i64();
  (void)v.as_f64();
  std::string text = json_to_text(v);
  JsonParseResult again = json_parse(text, 64);
  if (!again.ok()) fuzz_fail("the written text does not read: " + json_error_text(again.error), text);
  if (!(*again.value == v)) fuzz_fail("the written text reads as another value", text);
  if (json_to_text(*again.value) != text) fuzz_fail("the value is written differently the second time", text);
}
