// Explanation texts: templates whose placeholders "{in:x}", "{out:x}", "{val:x}" and "{unit:x}"
// are filled from one computation's result record, and the display text of one JSON value.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

// The template with every placeholder filled from the result's "inputs" and "outputs" objects,
// or none when any placeholder cannot be filled. A value is written with its unit, once: where the
// template names the value's unit right after the placeholder ("{out:P} watts"), the number
// alone; where it names another unit there, the value's unit instead of that name.
std::optional<std::string> fill_explanation(std::string_view tmpl, const Json& result);

// The unit a quantity's meaning names ("pack energy in kWh" -> "kWh", "day length in hours" ->
// "h", "|I_a| (pu)" -> "pu", "output over its rating, percent" -> "%"), or the empty text.
std::string unit_named_in(std::string_view meaning);

// The display text of a value ("yes", "0.333333", "1 + 2i", "[1, 2]"), or none for null and for
// anything that holds a null.
std::optional<std::string> value_text(const Json& value);
