/*
 * Compares JSON values with a tolerance for numbers, and turns typed input values into JSON. The
 * looser comparison reads strings as lists where it can, else as tokens, and recurses through
 * arrays; the stricter one handles numbers and arrays only. Both end in one relative test that
 * rejects NaN and infinity.
 */
#include "ask/agree.h"

#include <algorithm>
#include <cmath>

#include "ask/lists.h"
#include "py/repr.h"

namespace ask {

namespace {

// A text read as a list, or as one when written inside brackets ("10, 20" and "5" too).
std::optional<Json> string_as_list(const std::string& s) {
  std::optional<Json> l = read_list_value(s);
  if (!l) l = read_list_value("[" + s + "]");
  return l;
}

bool arrays_agree(const Json& a, const Json& b) {
  if (a.items().size() != b.items().size()) return false;
  for (std::size_t i = 0; i < a.items().size(); ++i)
    if (!values_agree(a.items()[i], b.items()[i], false)) return false;
  return true;
}

}  // namespace

// The tolerance scales with the larger magnitude: with e = 1e-6, 1000 and 1000.0005 are close
// (bound about 0.001), but 0 and 1e-9 are not (bound 1e-15).
bool numbers_close(double a, double b, double e) {
  return std::isfinite(a) && std::isfinite(b) && std::fabs(a - b) <= e * std::max({std::fabs(a), std::fabs(b), 1e-300});
}

// An unconvertible number becomes NaN, which numbers_close refuses, so it equals nothing, itself
// included.
double json_number_f64(const Json& v) { return v.as_f64().value_or(std::nan("")); }

// Strings, booleans, nulls and objects give false even when identical.
bool json_close(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return numbers_close(json_number_f64(a), json_number_f64(b), 1e-9);
  if (a.is_array() && b.is_array()) {
    if (a.items().size() != b.items().size()) return false;
    for (std::size_t i = 0; i < a.items().size(); ++i)
      if (!json_close(a.items()[i], b.items()[i])) return false;
    return true;
  }
  return false;
}

// With si_mode both values must be objects with a numeric "si"; nothing else in them is compared.
// The flag is not passed down to list elements.
bool values_agree(const Json& a, const Json& b, bool si_mode) {
  if (si_mode) {
    if (!a.is_object() || !b.is_object()) return false;
    const Json* x = a.find("si");
    const Json* y = b.find("si");
    if (x == nullptr || y == nullptr || !x->is_number() || !y->is_number()) return false;
    return numbers_close(json_number_f64(*x), json_number_f64(*y), 1e-6);
  }
  if (a.is_number() && b.is_number()) return numbers_close(json_number_f64(a), json_number_f64(b), 1e-6);
  if (a.is_string() && b.is_string()) {
    const std::optional<Json> la = string_as_list(a.text()), lb = string_as_list(b.text());
    if (la && lb) return values_agree(*la, *lb, false);
    const std::vector<AskToken> ta = tokenize(a.text()), tb = tokenize(b.text());
    // The size check must stay here, since tokens_agree compares only the common length.
    return ta.size() == tb.size() && tokens_agree(ta, tb);
  }
  if (a.is_string() && b.is_array()) {
    const std::optional<Json> la = string_as_list(a.text());
    return la && arrays_agree(*la, b);
  }
  if (a.is_array() && b.is_string()) {
    const std::optional<Json> lb = string_as_list(b.text());
    return lb && arrays_agree(a, *lb);
  }
  if (a.is_array() && b.is_array()) return arrays_agree(a, b);
  return json_equal(a, b);
}

// A shorter list agrees with a longer one it begins, and an empty list with any.
bool tokens_agree(const std::vector<AskToken>& a, const std::vector<AskToken>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].kind == AskTokenKind::Number && b[i].kind == AskTokenKind::Number) {
      if (!numbers_close(a[i].value, b[i].value, 1e-9)) return false;
    } else if (a[i].text != b[i].text) {
      return false;
    }
  }
  return true;
}

Json input_value_to_json(const InputValue& v) {
  switch (input_kind(v)) {
    case InputKind::Text: return Json::string(std::get<std::string>(v));
    case InputKind::Int: return Json::number(int_to_text(std::get<std::int64_t>(v)));
    case InputKind::Float: {
      const double x = std::get<double>(v);
      // JSON has no NaN or infinity, so these become null.
      return std::isfinite(x) ? Json::number(float_repr(x)) : Json::null();
    }
    case InputKind::Json: return std::get<Json>(v);
  }
  return Json::null();
}

}  // namespace ask
