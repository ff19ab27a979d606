// Coercion of one stated input into the argument a procedure receives, by the input's declared
// type: "text", "boolean", "choice", "integer", "vector", "matrix" or "edges". Numbers with units
// are read by the procedure road, not here.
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

// Python's text of a JSON value: None, True, False, integers in decimal, other numbers by repr,
// strings quoted, lists and dicts with their items.
std::string json_value_text(const Json& v);
// How a stated value is shown in messages: texts quoted, numbers as Python prints them.
std::string input_value_text(const InputValue& v);
