// The records the figure entry builds once per figure request and hands to the figure kinds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.h"
#include "lib.h"

struct InputSpec;

// One output of a computation as the figures see it.
struct OutputItem {
  std::string name;
  std::string unit;     // "1" or empty for a plain number
  std::string meaning;  // of the declared output of that symbol; empty when none is declared
  Json value;
};

// A quantity a figure plots: a whole output, or element `element` of a list output.
struct SeriesRef {
  std::string name;
  std::optional<std::size_t> element;
};

// One declared input (or formula variable).
struct InputDescriptor {
  std::optional<double> lower, upper;
  const InputSpec* rules = nullptr;  // what coerce_input takes; null for a formula variable
  std::string symbol;
  std::string kind;     // "number" for a plain number
  std::string meaning;
  std::string type;     // "number" when none is declared
  std::string unit;     // of the declared kind; empty for "number" or an unknown kind
  std::vector<std::string> choices;  // "true", "false" for a boolean
  std::optional<std::uint64_t> min_length, max_length;
  bool required = false;
};

// What every figure kind is given.
struct FigureBase {
  std::string primary;
  std::vector<OutputItem> outputs;
  std::vector<SeriesRef> series;  // at most 4
  std::string answer_text;        // at most 64 characters
  std::vector<InputDescriptor> descriptors;
  std::optional<std::string> label_output;
  const std::vector<NamedInput>* inputs = nullptr;  // the call's inputs
};

// One quantity a figure can vary; the ranking of the sweep axes fills the fields marked so.
struct SweepAxis {
  bool element = false;
  std::size_t element_index = 0;
  std::optional<double> lower, upper;
  std::optional<double> effect_step;  // ranking
  bool matrix = false;         // the element belongs to a matrix input (else a vector)
  std::size_t row_length = 0;  // columns of that matrix (0 counts as 1)
  std::string name;
  std::string entered_unit;
  std::string label;
  std::string unit;
  std::vector<double> list_values;
  std::vector<SeriesRef> series;  // ranking
  std::optional<std::string> text;
  std::size_t text_start = 0, text_end = 0;
  std::optional<std::string> category_output;  // ranking
  std::optional<std::vector<double>> preset_values;  // ranking
  double value = 0;
  bool whole_number = false;
  bool additive = false, decades = false, whole_steps = false;  // ranking
};
