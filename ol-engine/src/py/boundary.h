// The procedure boundary: coerced procedure arguments into values, output values into JSON.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json.h"
#include "procarg.h"
#include "py/value.h"

Value value_from_proc_arg(const ProcArg& arg);
// Never fails: values without a JSON form give null (a list, dict or set met again inside itself
// included).
Json value_to_json(const Value& v);
std::vector<Json> values_to_json_array(std::span<const Value> values);

// Iterates over a sequence of values yielding a copy of the text of each Str element, passing
// over every other kind.
class StrItems {
 public:
  explicit StrItems(std::span<const Value> values) : values_(values) {}
  std::optional<std::string> next();

 private:
  std::span<const Value> values_;
  std::size_t pos_ = 0;
};
inline std::optional<std::string> str_items_next(StrItems& it) { return it.next(); }
