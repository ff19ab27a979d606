// A capability's input form: one row per declared input, prefilled with the worked example of the
// model document, joined with the engine's declaration of the capability by its key.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Pack;
struct ModelDocument;

struct InputRow {
  std::string symbol;
  std::string meaning;
  std::string si_unit;     // the unit of the input's kind in the pack; empty for a plain number
  std::string input_type;  // "number", "integer", "choice", "vector", "matrix", "edges", "boolean"
  std::vector<std::string> choices;
  std::string value;  // being edited
  std::string unit;   // being edited
  std::string example_value;
  std::string example_unit;
  bool required = true;

  friend bool operator==(const InputRow&, const InputRow&) = default;
};

struct CapForm {
  std::string key;
  std::vector<InputRow> rows;
  std::optional<std::string> target;          // only for a formula relation
  std::optional<std::string> default_target;  // the worked example's target, kept unchanged
  std::string model_id;
  bool solve_for = false;  // a formula relation: the quantity to solve for may be chosen

  friend bool operator==(const CapForm&, const CapForm&) = default;
};

// The form of the built-in model's capability `key`, or none when the pack declares no such
// capability.
std::optional<CapForm> build_input_rows(std::string_view key);
// The same from a given pack and document.
std::optional<CapForm> build_input_rows_from(const Pack& pack, const ModelDocument& doc, std::string_view key);

// The unit text of a kind of the pack, or the empty text when the pack has no such kind.
std::string lookup_kind_unit(const Pack& pack, std::string_view kind);
