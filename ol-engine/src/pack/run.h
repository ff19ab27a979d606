// What the engine hands the model library's dispatcher and what it gets back.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "json.h"
#include "procarg.h"

// The coerced inputs of one call, by input name. No iteration order is promised.
using ProcInputs = std::unordered_map<std::string, ProcArg>;

// One output of a solved call: str() of the result dict's key and its value as JSON; for a value
// made from a float or an int, also the number that JSON text reads as (absent otherwise).
struct OutputEntry {
  std::string name;
  Json value;
  std::optional<double> number;
};

// The dispatcher's answer.
struct RunNotHandled {};
struct RunRefused {
  std::string message;
};
struct RunSolved {
  std::vector<OutputEntry> outputs;  // in the order of the procedure's result
  double residual = 0.0;             // largest relative difference of the self-check; NaN if it failed
};
using RunResult = std::variant<RunNotHandled, RunRefused, RunSolved>;

// The dispatcher: capability id and inputs to its answer, on the caller's thread.
using ProcRunner = std::function<RunResult(std::string_view key, const ProcInputs& inputs)>;
