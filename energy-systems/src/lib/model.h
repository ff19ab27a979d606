// The model library's single object: the engine's pack loaded from the built-in pack document,
// with the procedure dispatcher installed in the pack's run slot. It is built once per process,
// on first use, and never changes afterwards; every thread reads it without a lock.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "pack/pack.h"

// The id of the one built-in model.
inline constexpr const char* MODEL_ID = "energy_systems";
const char* model_id();

struct Model {
  // The loaded pack. Its `run` slot holds the dispatcher `proc_run`, through which the engine
  // reaches every procedure of the model.
  Pack pack;
};

// The Model, built by the first call in the process. When the built-in pack data does not load,
// the calling thread stops with a ModelDataError ("the bundled model data is valid: " and the
// loader's message quoted); nothing is stored and the next call tries again.
const Model& model_data();

// The Model made from a pack load: the pack with the dispatcher installed, or a ModelDataError.
Model model_build(PackLoad loaded);

// The fatal error of damaged built-in model data. It unwinds the thread that wanted the Model.
struct ModelDataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "the bundled model data is valid: " followed by the loader's text in double quotes, with its
// special characters escaped.
std::string model_data_error_text(std::string_view loader_message);
