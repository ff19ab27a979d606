// One computation of a capability for the desktop, carried through JSON texts: the input form is
// written as a compute request, read back and handed to the engine's solve; the outcome is
// written as the compute response, read back and turned into what the capability view shows.
// A solved computation is also left in the calling thread's last-result slot for its figures.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
#include "lib.h"

struct CapForm;
struct InputRow;
struct ModelRecord;
struct ModelDocument;
struct Model;

// A text the view shows that is held here, or one of a model document's own texts referred to
// where it stands (the built-in documents live as long as the program), not copied.
class ShownText {
 public:
  ShownText() = default;
  ShownText(const char* text) : own_(text) {}
  ShownText(std::string text) : own_(std::move(text)) {}
  // A model document's text: the document must outlive this.
  static ShownText of_document(const std::string& text) {
    ShownText t;
    t.ref_ = &text;
    return t;
  }

  std::string_view view() const { return ref_ != nullptr ? std::string_view(*ref_) : std::string_view(own_); }
  operator std::string_view() const { return view(); }
  bool empty() const { return view().empty(); }

  friend bool operator==(const ShownText& a, const ShownText& b) { return a.view() == b.view(); }

 private:
  std::string own_;
  const std::string* ref_ = nullptr;
};

struct DisplayRow {
  std::string symbol;
  ShownText label;  // a form row's meaning (copied) or the model document's output meaning
  std::string text;        // the value as shown
  std::string exact_text;  // every digit, for copying
  std::string unit;

  friend bool operator==(const DisplayRow&, const DisplayRow&) = default;
};

struct DisplayResult {
  std::string outcome;
  std::string message;
  std::vector<DisplayRow> rows;
  std::string heading;
  std::vector<std::string> assumptions;
  std::optional<std::string> explanation;
  double elapsed_ms = 0.0;
  bool solved = false;       // outcome is "SOLVED"; only then are figures asked for
  std::string request_text;  // the compute request; the figure request is this very text
};

// Computes the form's capability with the record's Model, on the calling thread. The record's
// id selects the model document used for labels and the explanation (none when no built-in
// model has that id). Labels taken from the model document refer to its texts.
DisplayResult run_computation(const ModelRecord& record, const CapForm& form);
// The same with the Model and the model document (or none) given; the result's labels may refer
// to the document's texts, so it must outlive the result. The request and the response
// are written as texts; where every text in them is valid UTF-8 (so that they read back as exactly
// what was written) the engine's inputs and the shown result are taken from the values they were
// written from instead of reading the texts back.
DisplayResult run_computation_with(const Model& model, const ModelDocument* doc, const CapForm& form);
// The same, always reading the request and the response back from their texts.
DisplayResult run_computation_through_text(const Model& model, const ModelDocument* doc, const CapForm& form);

// The compute request text of a form; `explain_inputs`, when given, receives the explanation
// context's "inputs" object made in the same pass, and `refusal` the message for the first row
// whose value box carries a unit of another kind than its unit box holds (none if no row does).
std::string compute_request_text(const CapForm& form, Json* explain_inputs = nullptr,
                                 std::optional<std::string>* refusal = nullptr);

// Engine inputs from a request's "inputs": an object of members, or an array of [name, value]
// pairs; at most `limit` of them, the first ones.
std::vector<NamedInput> request_inputs(const Json* inputs, std::size_t limit = SIZE_MAX);

// The result shown for a compute response text (steps after the response is written); the
// document, as above, must outlive the result.
DisplayResult display_from_response(std::string_view response_text, const CapForm& form, const ModelDocument* doc,
                                    Json explain_inputs);
