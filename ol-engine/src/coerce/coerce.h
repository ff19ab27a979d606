// Coercion of one stated input into the argument a procedure receives, by the input's declared
// type: "text", "boolean", "choice", "integer", "vector", "matrix" or "edges". Numbers with units
// are read by the procedure road, not here. The number of elements of a vector, rows of a matrix
// and edges of an edge list is checked against the input's bounds before any of them is read.
#pragma once
#include <optional>
#include <string>

#include "json.h"
#include "lib.h"
#include "pack/pack.h"

// The argument, or a refusal: with a message (one sentence, no final full stop), or without one
// when the value's form does not fit the type (the caller words that case).
struct CoerceResult {
  std::optional<ProcArg> arg;
  std::optional<std::string> message;
  bool ok() const { return arg.has_value(); }
};

CoerceResult coerce_input(const InputSpec& spec, const InputValue& raw);
// The position in spec.choices of the choice that coerce_input reads a stated value of a "choice"
// input as (its argument is the text of that choice), or none where it refuses the value.
std::optional<std::size_t> choice_position(const InputSpec& spec, const InputValue& raw);

// Python's text of a JSON value: None, True, False, integers in decimal, other numbers by repr,
// strings quoted, lists and dicts with their items.
std::string json_value_text(const Json& v);
// How a stated value is shown in messages: texts quoted, numbers as Python prints them; a value
// whose text is longer than 200 characters by its first 200 characters and its length
// (text_for_message).
std::string input_value_text(const InputValue& v);
