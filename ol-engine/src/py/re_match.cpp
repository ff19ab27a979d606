// Match objects: their groups by number or name, and positions in characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/hooks.h"
#include "py/re.h"
#include "py/re_engine.h"

// Packs the spans of one engine run into a Match value and answers the Python-level queries on it.
// The record keeps the subject and a share of the pattern next to the spans, because the spans are
// only byte offsets into that subject and group names are looked up later. Queries turn a key into
// a group number first, then cut the text or convert its offsets to characters.
Value build_match(const CompiledPattern& p, const Value& subject, Captures captures) {
  auto* m = new MatchRecord;
  m->spans = std::move(captures);
  m->pattern = PatternRef::share(p);
  m->subject = subject;
  return Value::adopt(ValueKind::Match, m);
}

namespace {

// The group number a key selects: an int 0..groups or the name of a group (a bool is no key).
PyRes<std::size_t> group_index(const MatchRecord& m, const Value& key) {
  // The spans include group 0, so three spans mean groups 0..2; an empty list would wrap around
  // here.
  std::size_t groups = m.spans.size() - 1;
  if (key.is(ValueKind::SmallInt)) {
    std::int64_t k = key.as_int();
    // Negative numbers do not count from the end: -1 is an index error.
    if (k >= 0 && static_cast<std::uint64_t>(k) <= groups) return static_cast<std::size_t>(k);
    return index_error();
  }
  if (key.is(ValueKind::Str)) {
    for (const auto& [name, g] : m.group_names()) {
      if (name == key.str()) return g;
    }
  }
  return index_error();
}

// The group's text, or `absent` when it took no part in the match.
Value group_text(const MatchRecord& m, std::size_t g, const Value& absent) {
  const GroupSpan& s = m.spans[g];
  if (!s.participated) return absent;
  return value_new_str(m.subject_text().substr(s.start, s.end - s.start));
}

// Counts characters from the start of the subject, so each call costs time linear in the offset.
// With "éa" and a match on "a", byte 2 gives 1.
std::int64_t group_start(const MatchRecord& m, std::size_t g) {
  return m.spans[g].participated ? byte_to_char(m.subject_text(), m.spans[g].start) : -1;
}
std::int64_t group_end(const MatchRecord& m, std::size_t g) {
  return m.spans[g].participated ? byte_to_char(m.subject_text(), m.spans[g].end) : -1;
}

}  // namespace

PyResult match_group(const MatchRecord& m, const Value& key) {
  PY_TRY(g, group_index(m, key));
  return group_text(m, g, value_none());
}

PyResult match_method(const MatchRecord& m, std::string_view name, std::span<const Value> args) {
  if (name == "group") {
    if (args.empty()) return group_text(m, 0, value_new_str(""));
    if (args.size() == 1) return match_group(m, args[0]);
    std::vector<Value> items;
    items.reserve(args.size());
    for (const Value& key : args) {
      // The first bad key ends the call with its error, and no tuple is built.
      PY_TRY(text, match_group(m, key));
      items.push_back(std::move(text));
    }
    return value_new_tuple(std::move(items));
  }
  if (name == "groups" || name == "groupdict") {
    Value absent = args.empty() ? value_none() : args[0];
    if (name == "groups") {
      std::vector<Value> items;
      items.reserve(m.spans.size() - 1);
      // Starts at 1, since group 0 is the whole match; a pattern without groups gives an empty
      // tuple.
      for (std::size_t g = 1; g < m.spans.size(); ++g) items.push_back(group_text(m, g, absent));
      return value_new_tuple(std::move(items));
    }
    std::vector<std::pair<Value, Value>> pairs;
    pairs.reserve(m.group_names().size());
    for (const auto& [n, g] : m.group_names()) pairs.emplace_back(value_new_str(n), group_text(m, g, absent));
    return value_new_dict(std::move(pairs));
  }
  if (name == "start" || name == "end" || name == "span") {
    std::size_t g = 0;
    if (!args.empty()) {
      PY_TRY(k, group_index(m, args[0]));
      g = k;
    }
    if (name == "start") return value_int(group_start(m, g));
    if (name == "end") return value_int(group_end(m, g));
    // A group that took no part gives (-1, -1).
    return value_new_tuple({value_int(group_start(m, g)), value_int(group_end(m, g))});
  }
  return unsupported_error("Match." + std::string(name));
}

// Gives the whole match with offsets in characters and its own copy of the text, cut by the byte
// offsets.
MatchSpan match_span0(const Value& match) {
  const MatchRecord& m = value_match(match);
  if (!m.spans[0].participated) return MatchSpan{};
  const GroupSpan& s = m.spans[0];
  return MatchSpan{group_start(m, 0), group_end(m, 0), std::string(m.subject_text().substr(s.start, s.end - s.start))};
}

PyResult match_getitem(const Value& match, const Value& key) { return match_group(value_match(match), key); }
