// Reading a compute request text ({"key": ..., "inputs": {...}, "target": ...}) into the
// arguments of solve.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
#include "lib.h"

// The arguments a compute request gives solve: "key" when it is a string (else the empty text);
// one stated input per member of an "inputs" object, in member order, or per element of an
// "inputs" array (the name the element's first item when that is a string, the value its second
// item or null); "target" when it is a string. Members of other kinds count as absent.
struct ComputeRequestArgs {
  std::string key;
  std::vector<NamedInput> inputs;
  std::optional<std::string> target;
};

struct ComputeRequestRead {
  std::optional<ComputeRequestArgs> args;
  JsonError error;  // the JSON reader's error when the text is not one JSON value
  bool direct = false;  // read straight from the text, without the JSON reader
  bool ok() const { return args.has_value(); }
};

// The request as json_parse and the rules above read it. A request of the usual shape (the three
// members once each, inputs that are strings, numbers, booleans or null, strings without escapes)
// is read straight into the arguments, without a JSON tree in between.
ComputeRequestRead read_compute_request(std::string_view text);
// The same into `read`, whose earlier reading it replaces, reusing its storage where it can.
void read_compute_request(std::string_view text, ComputeRequestRead& read);

// The arguments of an already read request value (json_parse's), by the rules above.
ComputeRequestArgs compute_request_args(const Json& request);
// The stated inputs of a request's "inputs" value (null: none), at most `limit` of them.
std::vector<NamedInput> compute_request_inputs(const Json* inputs, std::size_t limit = SIZE_MAX);
