// Logic expressions and boolean assignments in text inputs, read without evaluating anything:
// which variables a text mentions and exactly where, so that a figure can rewrite them.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LogicOccurrence {
  std::size_t start = 0, end = 0;  // bytes, end exclusive
  std::string name;
};

struct LogicScan {
  std::vector<std::string> variables;  // 1 to 6 distinct names in byte order
  std::vector<LogicOccurrence> occurrences;
};

struct BoolAssignment {
  std::string name;
  std::size_t start = 0, end = 0;  // the value text's bytes, end exclusive
};

inline constexpr std::size_t LOGIC_TEXT_LIMIT = 400;

// An expression such as "(a and not b) -> c": at least one operator, 1 to 6 variables.
std::optional<LogicScan> scan_logic_expr(std::string_view text);
// A list such as "a = 1, b: false; c=t": 1 to 6 distinct names.
std::optional<std::vector<BoolAssignment>> parse_bool_assignments(std::string_view text);
