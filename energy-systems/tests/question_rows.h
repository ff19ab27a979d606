// Rows of questions in words (fixtures/free_questions.json: q, capability, the inputs as the
// question states them, target) and how the question reader's answer is compared with them: a
// value read against the value stated in SI units, the asked outputs, and what differs between a
// row and an answer.
#pragma once
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/solve.h"
#include "json.h"
#include "num.h"
#include "proc_fixture.h"
#include "units.h"

namespace question_rows {

inline const Json& field(const Json& v, std::string_view key) {
  static const Json null_value;
  const Json* f = v.is_object() ? v.find(key) : nullptr;
  return f ? *f : null_value;
}

inline const Json& free_questions() {
  static const Json t = proc_fixture::load("fixtures/free_questions.json");
  return t;
}

// "400 V" as (SI value, dimension); none for a text that is no number and unit.
inline std::optional<std::pair<double, DimExponents>> quantity(const std::string& text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::optional<double> x = parse_float_text(text.substr(0, blank));
  const UnitParseResult u = units_parse(text.substr(blank + 1));
  if (!x || !u.ok()) return std::nullopt;
  return std::pair(*x * u.dim->factor + u.dim->offset, u.dim->exponents);
}

inline bool close(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), 1e-300});
}

// The value read (as the answer's inputs hold it) against the value the question states.
inline bool same_value(const Json& got, const Json& want) {
  if (want.is_number()) return got.is_number() && close(*got.as_f64(), *want.as_f64());
  if (want.is_array()) {
    if (!got.is_array() || got.items().size() != want.items().size()) return false;
    for (std::size_t i = 0; i < want.items().size(); ++i)
      if (!same_value(got.items()[i], want.items()[i])) return false;
    return true;
  }
  if (!want.is_string() || !got.is_string()) return false;
  const auto w = quantity(want.text()), g = quantity(got.text());
  if (w && g) return w->second == g->second && close(w->first, g->first);
  return !w && !g && got.text() == want.text();
}

// The row's asked output, or its list of outputs that give the asked quantity alike (the same
// quantity in two units, when the question names no unit).
inline std::vector<std::string> asked_outputs(const Json& row) {
  const Json& t = field(row, "target");
  if (t.is_string()) return {t.text()};
  std::vector<std::string> out;
  for (const Json& x : t.items()) out.push_back(x.text());
  return out;
}

inline bool target_asked(const Json& row, const Json& target) {
  const std::vector<std::string> asked = asked_outputs(row);
  return target.is_string() && std::find(asked.begin(), asked.end(), target.text()) != asked.end();
}

// Empty when the answer computes the row right, else what differs.
inline std::string difference(const Json& row, const Json& answer) {
  std::string why;
  const auto add = [&](const std::string& s) { why += (why.empty() ? "" : "; ") + s; };
  if (field(answer, "capability").text() != field(row, "capability").text())
    add("read as " + json_to_text(field(answer, "capability")));
  if (field(answer, "outcome").text() != "SOLVED") add(json_to_text(field(answer, "outcome")));
  if (!target_asked(row, field(answer, "target"))) add("target " + json_to_text(field(answer, "target")));
  const Json& got = field(answer, "inputs");
  const Json& want = field(row, "inputs");
  for (const auto& [name, value] : want.members()) {
    const Json* g = got.is_object() ? got.find(name) : nullptr;
    if (g == nullptr) {
      add(name + " not read");
    } else if (!same_value(*g, value)) {
      add(name + " read as " + json_to_text(*g));
    }
  }
  if (got.is_object())
    for (const auto& [name, value] : got.members())
      if (want.find(name) == nullptr) add(name + " read as " + json_to_text(value) + " but not stated");
  if (!why.empty()) add(field(answer, "message").text());
  return why;
}

// The value of an output in an outcome, as the answer's values hold it; none without it.
inline std::optional<Json> outcome_value(const SolveOutcome& o, const std::string& output) {
  for (const OutputRow& row : o.values)
    if (row.name == output) return row.value;
  return std::nullopt;
}

// The acceptance questions (fixtures/questions/*.jsonl), each row with the file it is in, in the
// files' order and then as written.
struct CorpusRow {
  std::string file;
  Json row;
  const std::string& q() const { return field(row, "q").text(); }
};
inline const std::vector<CorpusRow>& corpus() {
  static const std::vector<CorpusRow> rows = [] {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator("fixtures/questions"))
      if (e.path().extension() == ".jsonl") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<CorpusRow> out;
    for (const std::string& path : files) {
      std::ifstream in(path);
      std::string line;
      for (std::size_t no = 1; std::getline(in, line); ++no) {
        if (line.empty()) continue;
        JsonParseResult r = json_parse(line);
        // (A row that does not parse is one row fewer, which the corpus test's count finds.)
        if (r.ok()) out.push_back(CorpusRow{std::filesystem::path(path).filename().string(), std::move(*r.value)});
      }
    }
    return out;
  }();
  return rows;
}

// An output's value against the value a question's truth gives it: numbers to 1e-9, lists element
// by element, a choice's text without case.
inline bool agrees(const Json& got, const Json& want) {
  if (want.is_number()) return got.is_number() && close(*got.as_f64(), *want.as_f64());
  if (want.is_array()) {
    if (!got.is_array() || got.items().size() != want.items().size()) return false;
    for (std::size_t i = 0; i < want.items().size(); ++i)
      if (!agrees(got.items()[i], want.items()[i])) return false;
    return true;
  }
  const auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  if (want.is_string()) return got.is_string() && lower(got.text()) == lower(want.text());
  return false;
}

// The value of an output in an answer's values ([name, value, ...] rows); none without it.
inline std::optional<Json> answer_value(const Json& values, const std::string& output) {
  for (const Json& v : values.items())
    if (v.is_array() && v.items().size() >= 2 && v.items()[0].text() == output) return v.items()[1];
  return std::nullopt;
}

// A JSON object of inputs as the engine's named inputs, in order.
inline std::vector<NamedInput> named_inputs(const Json& inputs) {
  std::vector<NamedInput> out;
  for (const auto& [name, value] : inputs.members()) out.push_back(NamedInput{name, json_to_input(value)});
  return out;
}

}  // namespace question_rows
