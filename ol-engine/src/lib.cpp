/*
 * Sorts JSON values into the input variant by explicit index, an order input_kind's cast relies
 * on.
 */
#include "lib.h"

#include <cmath>
#include <limits>

#include "decimal.h"

InputValue input_from_number_text(std::string_view text) {
  // Integers go first: "5" becomes Int, while "5.0" or "9223372036854775808" falls through to the
  // double.
  if (auto i = decimal_text_i64(text)) return InputValue(std::in_place_index<2>, *i);
  auto d = decimal_to_f64(text);
  // Text with no decimal reading also ends as NaN.
  double x = d && std::isfinite(*d) ? *d : std::numeric_limits<double>::quiet_NaN();
  return InputValue(std::in_place_index<3>, x);
}

InputValue json_to_input(const Json& v) {
  switch (v.type()) {
    case JsonType::String: return InputValue(std::in_place_index<1>, v.text());
    case JsonType::Number: return input_from_number_text(v.text());
    default: return InputValue(std::in_place_index<0>, v);
  }
}
