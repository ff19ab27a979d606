// Values that one token does not carry alone: a list of numbers written in brackets or
// parentheses, and the unit written after a number.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ask/tokens.h"
#include "json.h"
#include "units.h"

namespace ask {

// A JSON array of numbers or of such arrays, at most three levels and 2000 elements a level: read
// by the JSON reader, else by a lenient reader that takes "[+5, .5, 5.]" and "[1, 2,]"; "(1, 2)"
// reads as "[1, 2]". None for anything else.
std::optional<Json> read_list_value(std::string_view text);
// The lenient reader: a "[" at `pos`, numbers and nested lists up to depth 3; `pos` ends after
// the matching "]".
std::optional<Json> read_number_list(const std::vector<char32_t>& chars, std::size_t& pos, std::size_t depth);
// A number, or an array of at most 2000 items that pass at depth + 1, while depth + 1 <= 2.
bool numeric_item_ok(const Json& item, std::size_t depth);
// Levels counted down the chain of first elements: [1, 2] is 1, [[1], 2] is 2, [] is 1.
std::size_t list_depth(const Json& list);

// The unit written after the value token i: the longest run of at most 7 tokens (the second and
// later ones written without a space before them) that reads as a unit.
struct UnitReading {
  std::string text;
  std::size_t tokens = 0;
  UnitDim unit;
};
std::optional<UnitReading> read_unit_after(std::span<const AskToken> tokens, std::size_t n, std::size_t i);

bool dims_equal(const DimExponents& a, const DimExponents& b);
bool is_dimensionless(const DimExponents& d);

}  // namespace ask
