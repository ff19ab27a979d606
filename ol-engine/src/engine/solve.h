// The engine's one entry for computing a capability, and the record of its outcome.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.h"
#include "lib.h"
#include "pack/pack.h"

// One output of an outcome: its symbol, its value as the procedure made it, its unit text.
struct OutputRow {
  std::string name;
  Json value;
  std::string unit;
};

// The result of one call of solve. `outcome` is one of "SOLVED", "NEEDS_INPUT",
// "INVALID_INPUT", "INTERNAL_ERROR" and "OUT_OF_SCOPE"; `message` is empty on "SOLVED".
struct SolveOutcome {
  std::string outcome;
  std::string message;
  std::optional<double> value;
  std::optional<std::string> unit;
  std::optional<std::string> solved_for;
  std::vector<std::pair<std::string, double>> si;
  std::vector<OutputRow> values;
  std::optional<std::string> target;
  std::string phrase;
  std::vector<std::string> assumptions;
  std::string name;
  std::string equation;
  // The written form of target, phrase, assumptions, name and equation as the procedure road took
  // them from the procedure's record (null otherwise); the JSON form copies it while they are
  // still those texts.
  std::shared_ptr<const OutcomeTail> tail;
};

// Computes the capability `key` from the stated inputs. Never fails: every failure is an
// outcome with its code and message. A relation computes the target (or the one quantity left
// out); the target has no effect on a procedure.
SolveOutcome solve(const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                   const std::optional<std::string>& target = std::nullopt);

// An outcome holding only a code and a message.
SolveOutcome make_outcome(std::string_view code, std::string message);

// "INTERNAL_ERROR" with the text that calls the outcome a defect of the engine.
SolveOutcome internal_error_outcome();
// "INVALID_INPUT": the stated value of a quantity of kind k cannot be read.
SolveOutcome bad_quantity_outcome(const std::string& name, const InputValue& v, const PackKind& k);
// A kind's name in words: every "_" becomes a blank.
std::string blanks_for_underscores(std::string s);
// "INVALID_INPUT": the key names no capability ("unknown capability '{}'"), or a stated name is
// no input of the capability key ("'{}' is not an input of {}. It takes: {}." with the declared
// inputs). The key and the name the caller sent are quoted whole up to 200 characters, a longer
// one by its first 200 characters and its length.
SolveOutcome unknown_capability_outcome(std::string_view key);
SolveOutcome not_an_input_outcome(std::string_view name, std::string_view key, const std::string& declared);

// Runs a capability that the pack describes as a procedure.
SolveOutcome run_procedure_call(const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs);
// The same for the pack's procedure record `spec` of that key, already found.
SolveOutcome run_procedure_call(const Pack& pack, const ProcedureSpec& spec, std::string_view key,
                                const std::vector<NamedInput>& inputs);

// The compact JSON form of solve's outcome appended to `out`, the same bytes as
// write_solve_outcome(out, solve(...)); a procedure's solved run is written straight from its
// output values. When `solved` is given and the outcome is "SOLVED", it receives the outcome too.
void solve_write(std::string& out, const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                 const std::optional<std::string>& target = std::nullopt, std::optional<SolveOutcome>* solved = nullptr);
// The same for the pack's procedure record `spec` of that key.
void write_procedure_call(std::string& out, const Pack& pack, const ProcedureSpec& spec, std::string_view key,
                          const std::vector<NamedInput>& inputs, std::optional<SolveOutcome>* solved = nullptr);

// solve's outcome kept in `solved` when it is "SOLVED", with nothing written; any other outcome
// written into `out` as solve_write writes it (and `solved` left as it is).
void solve_keep(std::string& out, const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                const std::optional<std::string>& target, std::optional<SolveOutcome>& solved);
// The same with the solved outcome written over `solved`, whose texts and lists keep their storage
// where it has room (a kept outcome refilled by the next computation); whether it was solved. Any
// other outcome is written into `out` and leaves `solved` as it is.
bool solve_keep(std::string& out, const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                const std::optional<std::string>& target, SolveOutcome& solved);
// The same for the pack's procedure record `spec` of that key.
bool keep_procedure_call(std::string& out, const Pack& pack, const ProcedureSpec& spec, std::string_view key,
                         const std::vector<NamedInput>& inputs, SolveOutcome& solved);

// The storage of a run's output list, handed on from one call on this thread to the next: the
// dispatcher's run takes it (empty, with the room the last call's list had) for the list it
// answers with, and the procedure road gives the list back once the call's response or outcome is
// made. A run made while another call holds it finds none there and makes its own.
std::vector<OutputEntry> take_output_storage();
void give_output_storage(std::vector<OutputEntry>& outputs);

// The unit text of a kind: empty for "number" and for a kind the pack does not know.
std::string kind_unit_text(const Pack& pack, std::string_view kind);

// The compact JSON form of an outcome (the desktop's compute response).
void write_solve_outcome(std::string& out, const SolveOutcome& o);
std::string solve_outcome_json(const SolveOutcome& o);

// The largest residual of a self-check that still lets its outputs be shown.
inline constexpr double RESIDUAL_TOLERANCE = 1e-9;
