/*
 * Turns the JSON texts of the model index and of a model document into typed records, with errors
 * that carry a line and column. An entry point parses the text, then hands the root value to
 * nested readers: lists, maps and tuples take a reader for their elements, and records are driven
 * by constant shape tables. The first mismatch throws ReadFailure through all the levels, and
 * read_text_as catches it and returns its error, so a caller gets either a complete result or one
 * error, not a partly filled record.
 */
#include "data/records.h"

#include <algorithm>
#include <array>

namespace {

// A reading failure, thrown inside this file only and turned into a JsonError at the entry points.
struct ReadFailure {
  JsonError error;
};

[[noreturn]] void fail_at(std::string message, const Json& at) {
  throw ReadFailure{JsonError{std::move(message), at.line(), at.column()}};
}

// Judges the number's spelling, not its value: "1e3" and "2.0" count as floating point although
// both are whole.
bool is_integer_text(const std::string& t) { return t.find_first_of(".eE") == std::string::npos; }

// How a found value is named in "invalid type" errors.
std::string describe(const Json& v) {
  switch (v.type()) {
    case JsonType::Null: return "null";
    case JsonType::Bool: return std::string("boolean `") + (v.as_bool() ? "true" : "false") + "`";
    case JsonType::Number: return (is_integer_text(v.text()) ? "integer `" : "floating point `") + v.text() + "`";
    case JsonType::String: return "string " + json_to_text(v);
    case JsonType::Array: return "sequence";
    case JsonType::Object: return "map";
  }
  return "value";
}

// For the number 5 where text is wanted, the message reads "invalid type: integer `5`, expected a
// string".
[[noreturn]] void fail_type(const Json& v, std::string_view expected) {
  fail_at("invalid type: " + describe(v) + ", expected " + std::string(expected), v);
}

std::string read_text(const Json& v) {
  if (!v.is_string()) fail_type(v, "a string");
  return v.text();
}

// Accepts an explicit null as no text, whereas read_text rejects it.
std::optional<std::string> read_opt_text(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return read_text(v);
}

std::optional<Json> read_opt_json(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return v;
}

// The element type is taken from what `element` returns; decltype does not evaluate the call. A
// failing element throws from its own reader, so the error points at the element and not at the
// list.
template <class F>
auto read_list(const Json& v, F&& element) {
  if (!v.is_array()) fail_type(v, "a sequence");
  std::vector<decltype(element(v))> out;
  out.reserve(v.items().size());
  for (const Json& item : v.items()) out.push_back(element(item));
  return out;
}

template <class F>
auto read_map(const Json& v, F&& element) {
  if (!v.is_object()) fail_type(v, "a map");
  TextMap<decltype(element(v))> out;
  for (const auto& [key, value] : v.members()) out.put(key, element(value));
  return out;
}

// The elements of a tuple of exactly `size` elements.
const std::vector<Json>& read_tuple(const Json& v, std::size_t size) {
  const std::string expected = "a tuple of size " + std::to_string(size);
  if (!v.is_array()) fail_type(v, expected);
  const auto& items = v.items();
  if (items.size() < size) {
    // Only the message is used, because de_invalid_length sets line and column to 0; fail_at adds
    // the position of the array. Surplus elements are instead reported at the first one too many.
    JsonError e = de_invalid_length(items.size(), expected);
    fail_at(e.message, v);
  }
  if (items.size() > size) fail_at("trailing characters", items[size]);
  return items;
}

std::uint8_t read_u8(const Json& v) {
  // The two failures differ: 1.0 or a string is an invalid type, while 256 or -1 is an integer
  // with an invalid value. An integer that as_i64 cannot give also ends up as an invalid value.
  if (!v.is_number() || !is_integer_text(v.text())) fail_type(v, "u8");
  const auto n = v.as_i64();
  if (!n || *n < 0 || *n > 255) fail_at("invalid value: integer `" + v.text() + "`, expected u8", v);
  return static_cast<std::uint8_t>(*n);
}

// The fields of one record kind: names in declaration order, which are required, the
// expectation texts, and the function that stores field i from a JSON value. Shapes are
// constants, usable from any other initialiser.
template <class R, std::size_t N>
struct RecordShape {
  const char* expected;
  const char* expected_array;  // "struct X with N elements"
  std::array<const char*, N> names;
  std::array<bool, N> required;
  // Its indexes follow the order of `names`, which is also the element order of the array form.
  // Reordering or inserting a name means changing `required` and the setter's cases with it.
  void (*set)(R&, std::size_t, const Json&);
};

// Reads a record from an object with its keys in any order or, where `allow_array` permits, from
// an array in declaration order. Optional fields that are absent keep the value they have in
// `R{}`. Field values are read before absent ones are looked for, so a bad value is reported ahead
// of a missing field.
template <class R, std::size_t N>
R read_record(const Json& v, const RecordShape<R, N>& shape, bool allow_array = true) {
  R r{};
  const std::size_t n_fields = N;
  if (v.is_object()) {
    std::array<bool, N> seen{};
    for (const auto& [key, value] : v.members()) {
      std::size_t i = 0;
      while (i < n_fields && key != shape.names[i]) ++i;
      if (i == n_fields) continue;  // not a key of this record: skipped
      // Only known names are tracked, so repeating a skipped key is no error.
      if (seen[i]) fail_at("duplicate field `" + key + "`", value);
      seen[i] = true;
      shape.set(r, i, value);
    }
    // Of several missing fields the first in declaration order is reported, at the position of the
    // record itself.
    for (std::size_t i = 0; i < n_fields; ++i)
      if (shape.required[i] && !seen[i]) fail_at(std::string("missing field `") + shape.names[i] + "`", v);
    return r;
  }
  if (v.is_array() && allow_array) {
    const auto& items = v.items();
    // Bounds both the reads from `items` and the field indexes passed to `set`, whichever of the
    // two is shorter.
    const std::size_t given = std::min(items.size(), n_fields);
    for (std::size_t i = 0; i < given; ++i) shape.set(r, i, items[i]);
    for (std::size_t i = given; i < n_fields; ++i)
      if (shape.required[i]) fail_at(de_invalid_length(given, shape.expected_array).message, v);
    if (items.size() > n_fields) fail_at("trailing characters", items[n_fields]);
    return r;
  }
  fail_type(v, shape.expected);
}

IndexCap read_index_cap(const Json& v) {
  const auto& t = read_tuple(v, 3);
  // Braced initialisers are evaluated left to right, so of several bad elements the first is the
  // one reported.
  return IndexCap{read_text(t[0]), read_text(t[1]), read_text(t[2])};
}

EqRun read_eq_run(const Json& v) {
  const auto& t = read_tuple(v, 2);
  EqRun run;
  run.text = read_text(t[0]);
  run.style = read_u8(t[1]);
  return run;
}

ExampleEntry read_example_entry(const Json& v) {
  const auto& t = read_tuple(v, 2);
  return ExampleEntry{read_text(t[0]), read_text(t[1])};
}

constexpr RecordShape<IndexTopic, 2> kTopicShape{
    "struct IndexTopic", "struct IndexTopic with 2 elements", {"name", "caps"}, {true, true},
    [](IndexTopic& r, std::size_t i, const Json& v) {
      if (i == 0) r.name = read_text(v);
      if (i == 1) r.caps = read_list(v, read_index_cap);
    }};

IndexTopic read_topic(const Json& v) { return read_record(v, kTopicShape); }

constexpr RecordShape<IndexModel, 6> kIndexModelShape{
    "struct IndexModel",
    "struct IndexModel with 6 elements",
    {"id", "display", "field", "summary", "version", "topics"},
    {true, true, true, true, true, true},
    [](IndexModel& r, std::size_t i, const Json& v) {
      switch (i) {
        case 0: r.id = read_text(v); break;
        case 1: r.display = read_text(v); break;
        case 2: r.field = read_text(v); break;
        case 3: r.summary = read_text(v); break;
        case 4: r.version = read_text(v); break;
        case 5: r.topics = read_list(v, read_topic); break;
      }
    }};

IndexModel read_index_model(const Json& v) { return read_record(v, kIndexModelShape); }

// Optional here means that the key may be absent: a null given for one of these fields still
// fails, because read_text wants a string.
constexpr RecordShape<Output, 3> kOutputShape{
    "struct Output", "struct Output with 3 elements", {"symbol", "meaning", "unit"}, {false, false, false},
    [](Output& r, std::size_t i, const Json& v) {
      switch (i) {
        case 0: r.symbol = read_text(v); break;
        case 1: r.meaning = read_text(v); break;
        case 2: r.unit = read_text(v); break;
      }
    }};

Output read_output(const Json& v) { return read_record(v, kOutputShape); }

constexpr RecordShape<Explain, 2> kExplainShape{
    "struct Explain", "struct Explain with 2 elements", {"short", "standard"}, {false, false},
    [](Explain& r, std::size_t i, const Json& v) {
      if (i == 0) r.short_text = read_opt_text(v);
      if (i == 1) r.standard_text = read_opt_text(v);
    }};

Explain read_explain(const Json& v) {
  Explain e = read_record(v, kExplainShape);
  // Runs once both texts are stored, as the splits are derived from them and the keys may come in
  // either order.
  split_templates(e);
  return e;
}

constexpr RecordShape<CapData, 11> kCapShape{
    "struct CapData",
    "struct CapData with 11 elements",
    {"name", "kind", "purpose", "eq", "conditions", "outputs", "question", "math", "example", "cond_math", "target"},
    {true, false, false, false, false, false, false, false, false, false, false},
    [](CapData& r, std::size_t i, const Json& v) {
      switch (i) {
        case 0: r.name = read_text(v); break;
        case 1: r.kind = read_text(v); break;
        case 2: r.purpose = read_text(v); break;
        case 3: r.eq = read_list(v, read_eq_run); break;
        // Conditions are kept as raw JSON values of whatever type, so a mistake in their form does
        // not show up as a reading error here.
        case 4: r.conditions = read_list(v, [](const Json& c) { return c; }); break;
        case 5: r.outputs = read_list(v, read_output); break;
        case 6: r.question = read_text(v); break;
        case 7: r.math = read_opt_json(v); break;
        case 8: r.example = read_map(v, read_example_entry); break;
        // Each member of the map is an array of exactly two strings, so a value written as a bare
        // JSON number is rejected.
        case 9: r.cond_math = read_list(v, read_opt_json); break;
        // A null element becomes an empty optional and keeps its place, so the positions of the
        // other elements do not shift.
        case 10: r.target = read_opt_text(v); break;
      }
    }};

CapData read_cap(const Json& v) { return read_record(v, kCapShape); }

constexpr RecordShape<ModelDocument, 6> kDocumentShape{
    "struct ModelDocument",
    "struct ModelDocument with 6 elements",
    {"id", "dist", "display", "version", "caps", "explain"},
    {true, false, true, false, true, false},
    [](ModelDocument& r, std::size_t i, const Json& v) {
      switch (i) {
        case 0: r.id = read_text(v); break;
        case 1: r.dist = read_text(v); break;
        case 2: r.display = read_text(v); break;
        case 3: r.version = read_text(v); break;
        case 4: r.caps = read_map(v, read_cap); break;
        case 5: r.explain = read_map(v, read_explain); break;
      }
    }};

// Syntax errors from json_parse and mismatches found by `reader` come back through the same return
// value. Only ReadFailure is caught; other exceptions, such as a failed allocation, pass on to the
// caller.
template <class T, class F>
RecordRead<T> read_text_as(std::string_view text, F&& reader) {
  JsonParseResult parsed = json_parse(text);
  if (!parsed.ok()) return parsed.error;
  try {
    return reader(*parsed.value);
  } catch (const ReadFailure& f) {
    return f.error;
  }
}

}  // namespace

void split_templates(Explain& e) {
  // Clearing both first keeps a split from an earlier text from surviving when that text is now
  // absent, so this can be called again after the texts change.
  e.short_split.reset();
  e.standard_split.reset();
  if (e.short_text) e.short_split.emplace(*e.short_text);
  if (e.standard_text) e.standard_split.emplace(*e.standard_text);
}

// Line and column are 0 because no JSON value is at hand here; callers that know the position
// supply it themselves.
JsonError de_invalid_length(std::size_t count, std::string_view expected) {
  return JsonError{"invalid length " + std::to_string(count) + ", expected " + std::string(expected), 0, 0};
}

RecordRead<std::vector<IndexModel>> read_model_index(std::string_view text) {
  return read_text_as<std::vector<IndexModel>>(text, [](const Json& v) { return read_list(v, read_index_model); });
}

RecordRead<ModelDocument> read_model_document(std::string_view text) {
  // The document has to be an object: passing false for `allow_array` makes a root array an
  // invalid type, although the nested records accept the array form.
  return read_text_as<ModelDocument>(text, [](const Json& v) { return read_record(v, kDocumentShape, false); });
}

Json json_array_from_values(const std::vector<Json>& values) { return Json::array(values); }
