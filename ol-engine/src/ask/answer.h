// The question reader's answer record: a JSON object in one of two shapes, a notice (an outcome
// and a message, no reading) or the answer of one reading of the question as a call of one
// capability, which runs the engine's solve when the reading is complete.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/search.h"
#include "engine/solve.h"
#include "json.h"
#include "lib.h"
#include "pack/pack.h"

namespace ask {

// One reading of a question as a call of one capability. Complete when it has no needs, no
// doubts and no stated value left unplaced.
struct AskReading {
  std::string key;
  std::vector<NamedInput> inputs;   // the stated values placed on the capability's inputs
  std::vector<std::string> needs;   // what it still lacks, in words
  std::vector<std::string> doubts;  // what makes it doubtful, in words
  std::vector<std::string> notes;   // what the reader chose where the words left a choice
  std::optional<std::string> target;
  std::size_t unread = 0;  // stated values left unplaced
  float score = 0;         // candidate score plus bonus
  float bonus = 0;
  // The tokens (of the question as the reading read it) of the contrary words it read with what
  // they negate ("not" of "leading, not lagging").
  std::vector<std::size_t> read_negations;
  bool complete() const { return needs.empty() && doubts.empty() && unread == 0; }
};

// The notes a message gives in its parenthesis ("it needs: ...", the doubts, what the reader
// chose), as it says them: each text once, in order, joined by "; ", as long as they stay within
// 600 characters together (the first is said in any case, cut to them); the notes left are
// counted ("and 4 more"). However long the question, the message stays short.
inline constexpr std::size_t kSaidNotesChars = 600;
std::string said_notes(const std::vector<std::string>& notes);

// "outcome", "capability" null, "inputs" {}, "target" null, "message".
Json notice_answer(std::string_view outcome, std::string_view message);
// The answer of a reading; "reading" is "form" or "reader"; no "alternatives" key for an empty list.
Json build_answer(const Pack& pack, const AskReading& reading, std::string_view reading_kind, std::vector<Json> alternatives);
// One {"capability", "name"} object per key, in order.
std::vector<Json> alternatives_list(const Pack& pack, const std::vector<std::string>& keys);

// (display name, "formula" | "procedure" | ""): formula capabilities first.
std::pair<std::string, std::string> capability_name_kind(const Pack& pack, std::string_view key);
// The keys of the first n candidates, in order.
std::vector<std::string> scored_capability_keys(const std::vector<ScoredEntry>& candidates, const QuestionIndex& index,
                                                std::size_t n);
// Removes "answer" by moving the last key into its place; its value, or none.
std::optional<Json> take_answer_entry(Json& answer);

// Field writers of the answer object: each appends one member.
void json_put_optional_text(Json& obj, std::string_view key, const std::optional<std::string>& text);
void json_put_si(Json& obj, const std::vector<std::pair<std::string, double>>& si);
void json_put_values(Json& obj, const std::vector<OutputRow>& values);
void json_put_assumptions(Json& obj, const std::vector<std::string>& texts);
Json json_string_array(const std::vector<std::string>& texts);
void json_array_push_text(Json& array, std::string_view text);
// The engine's outcome as the answer object.
Json answer_object(const SolveOutcome& outcome);

}  // namespace ask
