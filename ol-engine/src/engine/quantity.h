// A stated quantity: a number with an optional unit after it ("3.5 kg", "-2e3 W", "0.5").
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "lib.h"

struct StatedQuantity {
  double number = 0;
  std::string unit;  // not checked here; the default unit when none is written
};

// Int and Float inputs take the default unit; a Text is split into number and unit; any Json
// value states no quantity. Absent when no number can be read.
std::optional<StatedQuantity> quantity_from_input(const InputValue& input, std::string_view default_unit);

// The same with the unit text in place: a part of the input's text, or the default unit.
struct StatedQuantityView {
  double number = 0;
  std::string_view unit;
};
std::optional<StatedQuantityView> quantity_parts(const InputValue& input, std::string_view default_unit);
// The same for a text.
std::optional<StatedQuantityView> quantity_parts_of_text(std::string_view text, std::string_view default_unit);
