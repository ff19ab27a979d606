// The figure builder's result cache: each thread keeps its last solved computation, keyed by a
// text made from the request, so that a figure request that follows on the same thread reuses
// the result instead of computing it again.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/solve.h"
#include "json.h"

// The compact JSON text of [request "key", "inputs", "target"], each null when absent; empty when
// the text cannot be written.
std::string fig_cache_key(const Json& request);

// A deep copy of an outcome: nothing is shared with the source.
SolveOutcome last_result_clone(const SolveOutcome& outcome);

// One cached computation: its outcome (always "SOLVED"), the key text of its request and the
// number of budgeted operations its solve call performed.
struct LastResult {
  SolveOutcome outcome;
  std::string key;
  std::uint64_t ops = 0;
};

// The calling thread's last-result slot: empty at the thread's start, released at its exit.
std::optional<LastResult>& last_result_slot();

// The cached result handed to the figure builder: a copy of the slot's outcome and its operation
// count.
struct CachedResult {
  SolveOutcome outcome;
  std::uint64_t ops = 0;
};

// A copy of the calling thread's stored computation when its key text equals `key` byte for byte.
// An empty key text (a request that could not be written) is always a miss, so it can never reuse
// the result of another unwritable request.
std::optional<CachedResult> cached_result_for(std::string_view key);

// Releases a cached computation (an empty one is left alone).
void drop_last_result(std::optional<LastResult>& cached);
