// Inside the re module: running one engine program, and the byte/character conversions of
// subject positions. Included only by the re module's own files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "py/re.h"

// The engine's backtracking steps (its match limit) that one match may take over all the start
// positions it tries, and that all the matches of one call of findall, split or sub may take
// together: a pattern that would backtrack without end fails with "match limit exceeded" instead
// of hanging.
inline constexpr std::uint32_t MATCH_LIMIT = 10'000'000;

// The steps a call has left. The engine counts its limit afresh at every start position of a
// search and reports nothing of what a run spent, so a run that ends is charged what it may have
// spent: its limit, once for each start position it may have tried. Tries stopped by their limit
// and followed by a try under a larger one are not charged (each costs at most what the next one
// is charged), so a call may run up to about twice its steps. `several` is set for a call of
// several runs (findall, split, sub): each run that starts at one position is then tried first
// under a small limit, doubled while the engine stops at it, so that cheap runs are charged little.
struct ReBudget {
  std::uint32_t left = MATCH_LIMIT;
  bool several = false;
};

// Finds the first match of the pattern's program `prog` (one of p's) that starts at or after byte
// `start` of the subject (exactly at `start` when `anchored`); look-behind and \A still see the
// whole subject. On a match `out` holds the spans of groups 0..groups. `utf_checked` says the
// subject was already found to be valid UTF-8 by an earlier call on it. The run takes its steps
// from the budget: a search with the search program (neither anchored nor anchored by its text)
// gives every start position an equal share of them, and tries a position that needs more on its
// own. Engine failures (invalid UTF-8, the memory limit, the budget spent) give kind Other
// "re.error: {}", the last as "re.error: match limit exceeded".
PyRes<bool> engine_find(const CompiledPattern& p, const RegexProgram& prog, std::string_view subject,
                        std::size_t start, bool anchored, bool utf_checked, Captures& out, ReBudget& budget);

// The byte offset of character index p: p < 0 counts as 0, p at or past the number of
// characters gives the end of the text.
std::size_t char_to_byte(std::string_view s, std::int64_t p);
// The number of characters before byte offset b.
std::int64_t byte_to_char(std::string_view s, std::size_t b);
// The offset one character after b (one byte past the end when b is the end).
std::size_t next_char(std::string_view s, std::size_t b);
