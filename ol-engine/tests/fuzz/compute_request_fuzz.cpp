// The compute request reader: whatever the bytes, it gives what the JSON tree of the text gives
// (the same key, stated inputs in order with the same values, and target), or the JSON reader's
// own error for a text that is not JSON.
#include <bit>
#include <cstdint>

#include "engine/request.h"
#include "fuzz.h"

OL_FUZZ_SEEDS() {
  return {
      R"({"key":"energy_three_phase_power","inputs":{"VL":"400 V","IL":"50 A","pf":"0.8","connection":"star"},"target":null})",
      R"({"key":"energy_three_phase_power","inputs":{"VL":400,"IL":5e1,"pf":0.8,"connection":"delta"},"target":"P"})",
      R"( { "key" : "k" , "inputs" : { "a" : -0 , "b" : 9223372036854775808 , "c" : true , "d" : null } } )",
      R"({"key":"k","inputs":[["a","1"],["b",2],"c"],"target":null})",
      R"({"key":"k","inputs":{"network":"1-2 0.1, 2-3 0.2","T":"20 \u00b0C"},"key":"again"})",
      "{\"key\":\"k\",\"inputs\":{\"R\":\"5 \xce\xa9\",\"bad\":\"\xed\xa0\x80\"}}",
  };
}

namespace {

bool same_input(const InputValue& a, const InputValue& b) {
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a))
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  return a == b;
}

}  // namespace

OL_FUZZ_TARGET(input) {
  const ComputeRequestRead read = read_compute_request(input);
  JsonParseResult tree = json_parse(input);
  if (read.ok() != tree.ok()) fuzz_fail("the reader and the JSON tree disagree on whether the text reads", input);
  if (!read.ok()) {
    if (read.error.message != tree.error.message || read.error.line != tree.error.line ||
        read.error.column != tree.error.column)
      fuzz_fail("another error than the JSON reader's", input);
    return;
  }
  const ComputeRequestArgs expected = compute_request_args(*tree.value);
  const ComputeRequestArgs& got = *read.args;
  if (got.key != expected.key) fuzz_fail("another key", input);
  if (got.target != expected.target) fuzz_fail("another target", input);
  if (got.inputs.size() != expected.inputs.size()) fuzz_fail("another number of inputs", input);
  for (std::size_t i = 0; i < got.inputs.size(); ++i) {
    if (got.inputs[i].name != expected.inputs[i].name) fuzz_fail("another input name", input);
    if (!same_input(got.inputs[i].value, expected.inputs[i].value)) fuzz_fail("another input value", input);
  }
}
