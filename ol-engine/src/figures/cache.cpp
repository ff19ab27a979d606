/*
 * Keeps one solved result per thread and hands out copies of it, so callers can alter theirs
 * without touching the slot, and thread_local storage makes a lock unnecessary.
 */
#include "figures/cache.h"

std::string fig_cache_key(const Json& request) {
  std::string key;
  key.reserve(128);
  key += '[';
  const char* names[] = {"key", "inputs", "target"};
  // The order is fixed and gaps become null, so {"target": 1} gives [null,null,1] whatever the
  // order of the request's members.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) key += ',';
    const Json* v = request.is_object() ? request.find(names[i]) : nullptr;
    if (v) {
      json_write_value(key, *v);
    } else {
      key += "null";
    }
  }
  key += ']';
  return key;
}

SolveOutcome last_result_clone(const SolveOutcome& outcome) { return outcome; }

std::optional<LastResult>& last_result_slot() {
  thread_local std::optional<LastResult> slot;
  return slot;
}

void drop_last_result(std::optional<LastResult>& cached) { cached.reset(); }

std::optional<CachedResult> cached_result_for(std::string_view key) {
  const std::optional<LastResult>& slot = last_result_slot();
  if (key.empty() || !slot || slot->key != key) return std::nullopt;
  return CachedResult{last_result_clone(slot->outcome), slot->ops};
}
