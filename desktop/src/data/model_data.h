// The built-in models: their records, the model index and the model documents, each read once on
// first use and shared read-only afterwards.
#pragma once
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

struct Model;

// One built-in model: its id, the getter of its Model and its model document text.
struct ModelRecord {
  std::string_view id;
  const Model& (*model)();
  std::string_view document;
};

// The list of built-in models: exactly one, energy_systems, at position 0.
const std::vector<ModelRecord>& model_records();
// The record of the built-in model (position 0).
const ModelRecord& builtin_model_record();
// The position of the record with this id, if any.
std::optional<std::size_t> model_record_position(std::string_view id);

// The fatal error of damaged built-in data, or of a model position past the end of the list.
// It unwinds the thread that meets it.
struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The index rows of the built-in models, in the index's order; the other catalogue rows are
// dropped. A text that does not read is the fatal "the bundled index is valid: ..." error.
const std::vector<IndexModel>& model_index();
// The index rows of `text` that belong to built-in models, or that fatal error.
std::vector<IndexModel> load_model_index_text(std::string_view text);
// "the bundled index is valid: " followed by the reader's message quoted, its line and column.
std::string index_error_text(const JsonError& e);

// The model document of the built-in model at `position`; a document that does not read is the
// empty document. A position past the end of the list is a fatal DataError.
const ModelDocument& model_document(std::size_t position);
// The document read from `text`, or the empty document when it does not read.
ModelDocument load_model_document_text(std::string_view text);

// "OLVENA {}" with the index's display name of energy_systems, or "OLVENA" without that row.
std::string app_display_name();

// What opening a capability shows of the model's data: the document's name of the capability,
// or its key with every "_" shown as a blank; and the name of the index topic that lists it
// (empty when none does).
std::string capability_title(const ModelDocument& doc, std::string_view key);
std::string capability_topic(const std::vector<IndexModel>& index, std::string_view model_id, std::string_view key);
