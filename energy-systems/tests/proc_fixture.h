// Reading the committed JSON fixtures under fixtures/ (written by the gen_*.py scripts there):
// floats are Python reprs in strings (or "nan", "inf", "-inf"), null where an output has no JSON
// number.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "json.h"
#include "num.h"
#include "procarg.h"
#include "py/value.h"

namespace proc_fixture {

inline Json load(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  JsonParseResult r = json_parse(ss.str());
  if (!r.ok()) ADD_FAILURE() << path << ": " << json_error_text(r.error);
  return r.ok() ? *r.value : Json();
}

// Every capability fixture, fixtures/cap_<name>.json, in name order.
inline const std::vector<std::string>& capability_fixtures() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("fixtures")) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("cap_") && name.ends_with(".json")) out.push_back("fixtures/" + name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }();
  return paths;
}

inline double f64(const Json& text) { return *parse_float_text(text.text()); }

// A list of float texts.
inline std::vector<double> f64_list(const Json& texts) {
  std::vector<double> out;
  for (const Json& t : texts.items()) out.push_back(f64(t));
  return out;
}

// A dispatcher argument written as [type, value]: "number", "integer", "bool", "vector",
// "matrix", "edges", else a text.
inline ProcArg typed_arg(const Json& typed) {
  const std::string& type = typed.items()[0].text();
  const Json& v = typed.items()[1];
  if (type == "number") return proc_arg_number(f64(v));
  if (type == "integer") return proc_arg_integer(*v.as_i64());
  if (type == "bool") return proc_arg_bool(v.as_bool());
  if (type == "vector") return proc_arg_vector(f64_list(v));
  if (type == "matrix") {
    std::vector<std::vector<double>> rows;
    for (const Json& row : v.items()) rows.push_back(f64_list(row));
    return proc_arg_matrix(std::move(rows));
  }
  if (type == "edges") {
    std::vector<Edge> edges;
    for (const Json& e : v.items()) {
      const auto& parts = e.items();
      edges.push_back(Edge{parts[0].text(), parts[1].text(), std::nullopt});
      if (parts.size() == 3) edges.back().weight = f64(parts[2]);
    }
    return proc_arg_edges(std::move(edges));
  }
  return proc_arg_text(v.text());
}

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// A routine's argument written as ["none"], ["bool", b], ["int", n], ["number", repr], ["text", s]
// or ["list", [typed, ...]].
inline Value typed_value(const Json& typed) {
  const std::string& type = typed.items()[0].text();
  if (type == "none") return value_none();
  const Json& v = typed.items()[1];
  if (type == "bool") return value_bool(v.as_bool());
  if (type == "int") return value_int(*v.as_i64());
  if (type == "number") return value_float(f64(v));
  if (type == "list") {
    std::vector<Value> items;
    for (const Json& e : v.items()) items.push_back(typed_value(e));
    return value_new_list(std::move(items));
  }
  return value_new_str(v.text());
}

// A check's answer as a routine's result: None, or its refusal.
inline PyResult status_result(PyStatus s) {
  if (!s.ok()) return std::move(s).error();
  return value_none();
}

// An output value against its expected repr (null: an output without a JSON number; true or
// false: a bool output; an array: a list output, element by element).
inline void expect_value(const Json& expected, const Json& got, const std::string& where) {
  if (expected.is_array()) {
    ASSERT_TRUE(got.is_array()) << where << ": got " << json_to_text(got);
    ASSERT_EQ(got.items().size(), expected.items().size()) << where << ": got " << json_to_text(got);
    for (std::size_t i = 0; i < expected.items().size(); ++i) {
      expect_value(expected.items()[i], got.items()[i], where + "[" + std::to_string(i) + "]");
    }
    return;
  }
  if (expected.is_bool()) {
    ASSERT_TRUE(got.is_bool()) << where << ": got " << json_to_text(got);
    EXPECT_EQ(got.as_bool(), expected.as_bool()) << where;
    return;
  }
  if (expected.is_null()) {
    EXPECT_TRUE(got.is_null()) << where << ": got " << json_to_text(got);
    return;
  }
  ASSERT_TRUE(got.is_number()) << where << ": got " << json_to_text(got);
  EXPECT_EQ(bits(*got.as_f64()), bits(f64(expected))) << where << ": got " << got.text() << ", expected "
                                                      << expected.text();
}

// Runs `read` once on each of two new threads (each starts with fresh per-thread constants) and
// gives what each returned.
inline std::array<std::optional<double>, 2> read_on_two_threads(const std::function<std::optional<double>()>& read) {
  std::array<std::optional<double>, 2> out;
  std::thread first([&] { out[0] = read(); }), second([&] { out[1] = read(); });
  first.join();
  second.join();
  return out;
}

}  // namespace proc_fixture
