// JSON values whose objects keep their members in insertion order (duplicate keys included, as
// written) and whose numbers keep their decimal text exactly as read; a strict, non-recursive
// reader whose errors name line and column; and the compact writer used by every JSON output.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class JsonType : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Json;
using JsonMember = std::pair<std::string, Json>;

class Json {
 public:
  Json() = default;  // null
  static Json null() { return Json(); }
  static Json boolean(bool b);
  static Json number(std::string text);  // the decimal text, not checked
  static Json string(std::string text);
  // Overloads rather than default arguments: a default argument of type vector<Json> inside Json's
  // own definition would need Json complete, and clang then finds Json not default-constructible.
  static Json array();
  static Json array(std::vector<Json> items);
  static Json object();
  static Json object(std::vector<JsonMember> members);

  JsonType type() const { return type_; }
  bool is_null() const { return type_ == JsonType::Null; }
  bool is_bool() const { return type_ == JsonType::Bool; }
  bool is_number() const { return type_ == JsonType::Number; }
  bool is_string() const { return type_ == JsonType::String; }
  bool is_array() const { return type_ == JsonType::Array; }
  bool is_object() const { return type_ == JsonType::Object; }

  bool as_bool() const { return bool_; }
  // The number's decimal text or the string's text.
  const std::string& text() const { return text_; }
  const std::vector<Json>& items() const { return items_; }
  std::vector<Json>& items() { return items_; }
  const std::vector<JsonMember>& members() const { return members_; }
  std::vector<JsonMember>& members() { return members_; }

  // The first member with this key, or null when there is none (or this is not an object).
  const Json* find(std::string_view key) const;
  void push(Json item) { items_.push_back(std::move(item)); }
  void add(std::string key, Json value) { members_.emplace_back(std::move(key), std::move(value)); }
  // Replaces the value of the first member with this key in place, or appends the member.
  void set(std::string_view key, Json value);
  // Removes the first member with this key by moving the last member into its place; its value,
  // or none when there is no such member.
  std::optional<Json> remove_swap(std::string_view key);

  // Turns a null just made into a string or a number and gives its text to be written in place
  // (the reader's way of filling a value without a temporary).
  std::string& become_string() {
    type_ = JsonType::String;
    return text_;
  }
  std::string& become_number() {
    type_ = JsonType::Number;
    return text_;
  }

  // Where the reader finished reading this value (1-based line and column; 0 when built in code).
  std::uint32_t line() const { return line_; }
  std::uint32_t column() const { return column_; }
  void set_position(std::uint32_t line, std::uint32_t column) { line_ = line, column_ = column; }
  // Where the reader started reading this value: the byte offset of its first character in the
  // text (0 when built in code). With the end position it gives the value's own text.
  std::uint32_t start() const { return start_; }
  void set_start(std::uint32_t offset) { start_ = offset; }

  // Number helpers: the text read as a signed 64-bit integer (digits only, optional sign), or as
  // the nearest double.
  std::optional<std::int64_t> as_i64() const;
  std::optional<double> as_f64() const;

  // Equal kinds and contents, objects member by member in order (numbers by their text).
  friend bool operator==(const Json& a, const Json& b);

 private:
  JsonType type_ = JsonType::Null;
  bool bool_ = false;
  std::uint32_t line_ = 0, column_ = 0;
  std::uint32_t start_ = 0;
  std::string text_;
  std::vector<Json> items_;
  std::vector<JsonMember> members_;
};

// A decimal text read as a signed 64-bit integer: an optional sign and digits only, within range
// (what Json::as_i64 reads a number's text as); none otherwise.
std::optional<std::int64_t> decimal_text_i64(std::string_view text);

// Equality of JSON values in which the order of an object's members does not count: objects are
// equal when they have as many members and every key of each is found in the other with an equal
// value; numbers compare by their decimal text, everything else as operator==.
bool json_equal(const Json& a, const Json& b);

struct JsonError {
  std::string message;
  std::uint32_t line = 0;  // 0: no position
  std::uint32_t column = 0;
};

// "{message} at line {line} column {column}", or the message alone when there is no position.
std::string json_error_text(const JsonError& e);

struct JsonParseResult {
  std::optional<Json> value;
  JsonError error;  // meaningful when value is absent
  bool ok() const { return value.has_value(); }
};

// Reads exactly one JSON value; only white space may follow it. Arrays and objects nested
// `max_depth` or more levels deep are refused ("recursion limit exceeded").
JsonParseResult json_parse(std::string_view text, int max_depth = 128);

// Compact writer (no white space between tokens).
void json_write_escaped_str(std::string& out, std::string_view s);
// The same text's escaped bytes without the quotes around them (a part of a string literal).
void json_write_escaped_chars(std::string& out, std::string_view s);
void json_write_value(std::string& out, const Json& v);
void json_write_array(std::string& out, const std::vector<Json>& items);
std::string json_to_text(const Json& v);

// Writes one object: "{" on construction, then its members, each after the first preceded by ",".
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out);
  void key(std::string_view k);  // ",", the escaped key and ":"
  void entry_value(std::string_view k, const Json& v);
  void entry_str(std::string_view k, std::string_view v);
  // The value is written as given (a number's decimal text, or any pre-written JSON).
  void entry_raw(std::string_view k, std::string_view raw);
  void end();  // "}"
  std::string& out() { return out_; }

 private:
  std::string& out_;
  bool first_ = true;
};

// A member whose value is an optional text: the escaped text, or null.
void json_write_entry_opt_str(JsonObjectWriter& w, std::string_view k, const std::optional<std::string>& v);
// A member whose value is a text, written as an escaped string.
void json_write_number_entry(JsonObjectWriter& w, std::string_view k, std::string_view text);
// The member "assumptions": an array of escaped strings.
void json_write_assumptions(JsonObjectWriter& w, const std::vector<std::string>& texts);
void json_end_object(JsonObjectWriter& w);
