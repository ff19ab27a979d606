#include "lib.h"

#include <cmath>
#include <limits>

InputValue json_to_input(const Json& v) {
  switch (v.type()) {
    case JsonType::String: return InputValue(std::in_place_index<1>, v.text());
    case JsonType::Number: {
      if (auto i = v.as_i64()) return InputValue(std::in_place_index<2>, *i);
      auto d = v.as_f64();
      double x = d && std::isfinite(*d) ? *d : std::numeric_limits<double>::quiet_NaN();
      return InputValue(std::in_place_index<3>, x);
    }
    default: return InputValue(std::in_place_index<0>, v);
  }
}
