/*
 * Turns one reading of a question into the JSON record sent back, or builds a bare notice when
 * there is no reading. build_answer looks up the capability's name and kind, writes the inputs and
 * a replayable request, and then either stops at NEEDS_INPUT or calls solve and nests its outcome
 * under "answer". Messages get their parenthesis from said_notes, which limits the length however
 * many notes a reading carries. The functions keep no state between calls; the writers append to
 * the object they are given, so the order of calls is the order of the keys.
 */
#include "ask/answer.h"

#include <algorithm>
#include <cmath>

#include "ask/agree.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

// JSON has no infinity or NaN, so a value that is not finite becomes null.
Json number_or_null(double x) { return std::isfinite(x) ? Json::number(float_repr(x)) : Json::null(); }

// The needs are joined into one note, so said_notes keeps or drops them together and counts them
// as one. They go first because later notes are the ones dropped when space runs out.
std::string reading_notes(const AskReading& r) {
  std::vector<std::string> notes;
  if (!r.needs.empty()) notes.push_back("it needs: " + str_join(r.needs, ", "));
  if (r.unread > 0) notes.push_back(std::to_string(r.unread) + " stated value(s) could not be placed");
  notes.insert(notes.end(), r.doubts.begin(), r.doubts.end());
  notes.insert(notes.end(), r.notes.begin(), r.notes.end());
  return said_notes(notes);
}

}  // namespace

std::string said_notes(const std::vector<std::string>& notes) {
  // Points into the caller's vector rather than copying; the first appearance of a text fixes its
  // place.
  std::vector<const std::string*> distinct;
  for (const std::string& n : notes)
    if (std::none_of(distinct.begin(), distinct.end(), [&](const std::string* d) { return *d == n; })) distinct.push_back(&n);
  std::string out;
  // Counted in characters, not bytes, and including the two of each "; " separator.
  std::size_t said = 0, chars = 0;
  for (const std::string* n : distinct) {
    const std::size_t more = utf8_char_count(*n) + (said > 0 ? 2 : 0);
    // Only the first note can be cut; without this case a single long note would leave nothing but
    // the count.
    if (said == 0 && more > kSaidNotesChars) {
      out = text_for_message(*n, false, kSaidNotesChars);
      said = 1;
      break;
    }
    // Stops at the first note that does not fit, even if a later one would. Notes of 300, 298 and
    // 10 characters: 300, then 300 + 298 + 2 = 600 still fits, then 12 more does not, so the text
    // ends in "; and 1 more".
    if (chars + more > kSaidNotesChars) break;
    out += (said > 0 ? "; " : "") + *n;
    chars += more;
    ++said;
  }
  // This tail comes on top of the 600 characters.
  if (said < distinct.size()) out += "; and " + std::to_string(distinct.size() - said) + " more";
  return out;
}

// The key is written even without a text, as null; callers that want it left out test first.
void json_put_optional_text(Json& obj, std::string_view key, const std::optional<std::string>& text) {
  obj.add(std::string(key), text ? Json::string(*text) : Json::null());
}

void json_put_si(Json& obj, const std::vector<std::pair<std::string, double>>& si) {
  Json a = Json::array();
  for (const auto& [symbol, x] : si) a.push(Json::array({Json::string(symbol), number_or_null(x)}));
  obj.add("si", std::move(a));
}

void json_put_values(Json& obj, const std::vector<OutputRow>& values) {
  Json a = Json::array();
  // Each row is a [name, value, unit] triple, its value already JSON.
  for (const OutputRow& v : values) a.push(Json::array({Json::string(v.name), v.value, Json::string(v.unit)}));
  obj.add("values", std::move(a));
}

void json_array_push_text(Json& array, std::string_view text) { array.push(Json::string(std::string(text))); }

Json json_string_array(const std::vector<std::string>& texts) {
  Json a = Json::array();
  for (const std::string& t : texts) json_array_push_text(a, t);
  return a;
}

void json_put_assumptions(Json& obj, const std::vector<std::string>& texts) { obj.add("assumptions", json_string_array(texts)); }

// The outcome, message, value and unit are present in each answer, the last two possibly null; the
// other keys appear only when the engine filled them.
Json answer_object(const SolveOutcome& o) {
  Json a = Json::object();
  a.add("outcome", Json::string(o.outcome));
  a.add("message", Json::string(o.message));
  a.add("value", o.value ? number_or_null(*o.value) : Json::null());
  json_put_optional_text(a, "unit", o.unit);
  if (o.solved_for) json_put_optional_text(a, "solved_for", o.solved_for);
  if (!o.si.empty()) json_put_si(a, o.si);
  if (!o.values.empty()) json_put_values(a, o.values);
  if (o.target) json_put_optional_text(a, "target", o.target);
  if (!o.phrase.empty()) a.add("phrase", Json::string(o.phrase));
  if (!o.assumptions.empty()) json_put_assumptions(a, o.assumptions);
  if (!o.name.empty()) a.add("name", Json::string(o.name));
  if (!o.equation.empty()) a.add("equation", Json::string(o.equation));
  return a;
}

// A key held by both lists counts as a formula; an unknown key gives two empty strings, which
// build_answer then treats as not a formula.
std::pair<std::string, std::string> capability_name_kind(const Pack& pack, std::string_view key) {
  if (const RelationSpec* r = find_relation(pack.relations, key)) return {r->name, "formula"};
  if (const ProcedureSpec* p = find_procedure(pack.procedures, key)) return {p->name, "procedure"};
  return {"", ""};
}

std::vector<Json> alternatives_list(const Pack& pack, const std::vector<std::string>& keys) {
  std::vector<Json> out;
  for (const std::string& k : keys)
    out.push_back(Json::object({{"capability", Json::string(k)}, {"name", Json::string(capability_name_kind(pack, k).first)}}));
  return out;
}

std::vector<std::string> scored_capability_keys(const std::vector<ScoredEntry>& candidates, const QuestionIndex& index,
                                                std::size_t n) {
  std::vector<std::string> keys;
  // An entry is a position in index.entries, so the candidates must come from a search of this
  // same index. Asking for more than there are gives what there is.
  for (std::size_t i = 0; i < std::min(n, candidates.size()); ++i) keys.push_back(index.entries[candidates[i].entry].key);
  return keys;
}

std::optional<Json> take_answer_entry(Json& answer) { return answer.remove_swap("answer"); }

Json notice_answer(std::string_view outcome, std::string_view message) {
  return Json::object({{"outcome", Json::string(std::string(outcome))},
                       {"capability", Json::null()},
                       {"inputs", Json::object()},
                       {"target", Json::null()},
                       {"message", Json::string(std::string(message))}});
}

Json build_answer(const Pack& pack, const AskReading& reading, std::string_view reading_kind, std::vector<Json> alternatives) {
  const auto [name, kind] = capability_name_kind(pack, reading.key);
  Json inputs = Json::object();
  for (const NamedInput& in : reading.inputs) inputs.set(in.name, input_value_to_json(in.value));
  const bool formula = kind == "formula";
  // Takes its own copy of the inputs, so it must be built before they are moved into the answer
  // below. Its target is null for a procedure, although the answer itself still shows the target
  // read.
  Json request = Json::object({{"key", Json::string(reading.key)},
                               {"inputs", inputs},
                               {"target", formula && reading.target ? Json::string(*reading.target) : Json::null()}});
  Json a = Json::object({{"capability", Json::string(reading.key)},
                         {"name", Json::string(name)},
                         {"kind", Json::string(kind)},
                         {"inputs", std::move(inputs)},
                         {"target", reading.target ? Json::string(*reading.target) : Json::null()},
                         {"request", std::move(request)},
                         {"reading", Json::string(std::string(reading_kind))}});
  if (!alternatives.empty()) a.add("alternatives", Json::array(std::move(alternatives)));
  // An incomplete reading is never solved: it gets no "answer" key, and its message lists what is
  // lacking or doubtful.
  if (!reading.complete()) {
    a.add("outcome", Json::string("NEEDS_INPUT"));
    a.add("needs", json_string_array(reading.needs));
    a.add("message", Json::string("This looks like " + name + ", but the question could not be read completely (" +
                                  reading_notes(reading) + "). Check the inputs and solve it from the form."));
    return a;
  }
  const SolveOutcome o = solve(pack, reading.key, reading.inputs, formula ? reading.target : std::nullopt);
  a.add("outcome", Json::string(o.outcome));
  const std::string solved = reading.notes.empty() ? name + "." : name + " (" + said_notes(reading.notes) + ").";
  // A solved question is headed by the capability's name and the reader's choices; for other
  // outcomes the engine's message explains the result. The engine's own message stays in the
  // nested answer either way.
  a.add("message", Json::string(o.outcome == "SOLVED" ? solved : o.message));
  a.add("answer", answer_object(o));
  return a;
}

}  // namespace ask
