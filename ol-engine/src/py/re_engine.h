// Inside the re module: running one engine program, and the byte/character conversions of
// subject positions. Included only by the re module's own files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "py/re.h"

// The engine's backtracking steps (its match limit) that one run may take, and that all the runs
// of one call of findall, split or sub may take together: a pattern that would backtrack without
// end fails in about a tenth of a second instead of hanging, whatever the subject's length.
inline constexpr std::uint32_t MATCH_LIMIT = 10'000'000;

// The steps a call of several runs has left. Each run is tried first under a small limit, which
// is doubled while the engine stops at it; the limit the run finished under is what the run
// costs. So the runs of a call take at most MATCH_LIMIT steps together, and as much again in
// stopped tries.
struct ReBudget {
  std::uint32_t left = MATCH_LIMIT;
};

// Finds the first match of `prog` that starts at or after byte `start` of the subject (exactly
// at `start` when `anchored`); look-behind and \A still see the whole subject. On a match `out`
// holds the spans of groups 0..groups. `utf_checked` says the subject was already found to be
// valid UTF-8 by an earlier call on it. Without a budget the run may take MATCH_LIMIT steps; with
// one it takes them from the budget. Engine failures (invalid UTF-8, the backtracking, depth and
// memory limits, an exhausted budget) give kind Other "re.error: {}".
PyRes<bool> engine_find(const RegexProgram& prog, std::size_t groups, std::string_view subject, std::size_t start,
                        bool anchored, bool utf_checked, Captures& out, ReBudget* budget = nullptr);

// The byte offset of character index p: p < 0 counts as 0, p at or past the number of
// characters gives the end of the text.
std::size_t char_to_byte(std::string_view s, std::int64_t p);
// The number of characters before byte offset b.
std::int64_t byte_to_char(std::string_view s, std::size_t b);
// The offset one character after b (one byte past the end when b is the end).
std::size_t next_char(std::string_view s, std::size_t b);
