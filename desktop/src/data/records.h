// The records of the built-in model index and model document, and their strict readers.
//
// A record may be written as a JSON object (keys compared byte for byte, unknown keys skipped,
// a key given twice refused, required keys checked after the closing brace) or as a JSON array
// whose elements fill the fields in declaration order. Tuples (capability triples, equation runs,
// worked-example entries) are arrays of exactly their size. Every error names the line and column
// where it was found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "data/text_words.h"
#include "explain/explain.h"
#include "json.h"

// A map keyed by text that keeps its entries in the order their keys first appeared; a key given
// again replaces the value in place. Lookups hash the key once, without a copy of it.
template <class T>
class TextMap {
 public:
  const T* find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  void put(std::string key, T value) {
    auto [it, fresh] = index_.emplace(key, entries_.size());
    if (fresh) {
      entries_.emplace_back(std::move(key), std::move(value));
    } else {
      entries_[it->second].second = std::move(value);
    }
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  // Hashes and compares a key given as any text the same way as the stored one. The keys are
  // short names: they are mixed in a word at a time.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
      std::uint64_t h = (s.size() + 1) * 0x9E3779B97F4A7C15ull;
      for_each_text_word(s, 0, [&h](std::uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
      });
      return static_cast<std::size_t>(h);
    }
  };
  std::vector<std::pair<std::string, T>> entries_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> index_;
};

// One capability of a topic: key, title, kind ("procedure" or "formula").
struct IndexCap {
  std::string key, title, kind;
};

struct IndexTopic {
  std::string name;
  std::vector<IndexCap> caps;  // display order
};

// One model's catalogue row.
struct IndexModel {
  std::string id, display, field, summary, version;
  std::vector<IndexTopic> topics;  // display order
};

// One run of the plain equation text: 0 plain, 1 superscript, 2 subscript.
struct EqRun {
  std::string text;
  std::uint8_t style = 0;
};

struct Output {
  std::string symbol, meaning, unit;
};

// A worked-example input: its value text and unit text.
struct ExampleEntry {
  std::string value, unit;
};

struct CapData {
  std::string name;
  std::string kind;
  std::string purpose;
  std::vector<EqRun> eq;
  std::vector<Json> conditions;
  std::vector<Output> outputs;
  std::string question;
  std::optional<Json> math;                  // the typeset equation; none for null or absent
  TextMap<ExampleEntry> example;
  std::vector<std::optional<Json>> cond_math;  // per condition; none where it has no typeset form
  std::optional<std::string> target;
};

// Explanation templates of a computed result.
struct Explain {
  std::optional<std::string> short_text;     // "short"
  std::optional<std::string> standard_text;  // "standard"
  // The same templates split once (split_templates); none where the text is none.
  std::optional<ExplanationTemplate> short_split, standard_split;
};
// Splits the record's templates (the document reader does it for every record it reads).
void split_templates(Explain& e);

struct ModelDocument {
  std::string id, dist, display, version;
  TextMap<CapData> caps;
  TextMap<Explain> explain;
};

template <class T>
using RecordRead = std::variant<T, JsonError>;

// The index text: an array of catalogue rows (all rows, none dropped).
RecordRead<std::vector<IndexModel>> read_model_index(std::string_view text);
// The document text: one object.
RecordRead<ModelDocument> read_model_document(std::string_view text);

// The reader error "invalid length {count}, expected {expected}" (no position yet).
JsonError de_invalid_length(std::size_t count, std::string_view expected);

// A JSON array holding copies of the values.
Json json_array_from_values(const std::vector<Json>& values);
