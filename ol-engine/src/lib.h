// The engine's stated inputs: one value per input, made from JSON.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"

// One stated input value. The alternatives, in order: Json (null, a boolean, an array or an
// object), Text (a JSON string), Int (a number whose text is a signed 64-bit integer), Float.
using InputValue = std::variant<Json, std::string, std::int64_t, double>;

enum class InputKind : std::uint8_t { Json = 0, Text = 1, Int = 2, Float = 3 };
inline InputKind input_kind(const InputValue& v) { return static_cast<InputKind>(v.index()); }

struct NamedInput {
  std::string name;
  InputValue value;
};

// Copies of an input value and of a list of named inputs, in order; nothing is shared with the
// source (a JSON value is copied whole).
inline InputValue input_value_clone(const InputValue& v) { return v; }
inline std::vector<NamedInput> named_inputs_clone(const std::vector<NamedInput>& inputs) { return inputs; }

// Never fails: strings give Text; numbers Int when their text is a 64-bit integer, else the
// nearest Float (NaN for a text that reads as an infinity); everything else a deep copy as Json.
InputValue json_to_input(const Json& v);
// The input of a JSON number with this decimal text (json_to_input's rule).
InputValue input_from_number_text(std::string_view text);
