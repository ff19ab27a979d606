// The numbers a question states, as the step that places them by their context reads them: each
// number with what is written after it (its unit, a percentage, a clock time, a duration) and the
// words around it, and the record of their placement on the open number inputs, which the parts
// of the step (stated.cpp, names.cpp, scores.cpp, untold.cpp, placed.cpp) fill in turn.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ask/accounting.h"
#include "ask/evidence.h"
#include "ask/reading/state.h"
#include "ask/reading/values.h"

namespace ask {

// A number stated in the question, with what the reader reads after it.
struct Stated {
  std::size_t token = 0;
  bool pct = false;                   // a "%" right after it
  std::optional<UnitReading> unit;    // the unit read after it
  std::vector<ContextWord> context;   // the words around it
  std::vector<ContextWord> naming;    // those that may name it: not those before another value
  OwnWords own;                       // its own: the names written right before and after it
  bool in_run = false;                // written in a run of values of its kind ("1 ohm and 2 ohm")
  std::size_t run_first = 0;          // the first stated value of its run (itself when in none)
  std::optional<std::size_t> counted;  // the number input whose things it counts ("60 cells")
  std::optional<std::string> clock;   // a clock time "hh:mm" that it begins
  std::optional<DurationUnit> duration;  // the unit of a duration written after it ("3 days")
  std::optional<std::size_t> added;   // the number of a duration added to it ("12" of "3 days and 12 hours")
  bool run_on = false;                // its unit runs on into more that is not read ("W/m2")
  std::vector<std::string> unread;    // the units of a unit word after it that is not read ("volts")
  std::size_t span = 0;               // the tokens after it that belong to its value
  NumberForms::Doubtful doubtful = NumberForms::Doubtful::No;  // no one value ("2 000", "18 to 22")
};

// The value as the question writes it ("48 V", "2%", "14:30").
inline std::string value_text(const ReadingState& s, const Stated& st) {
  const AskToken& t = s.toks[st.token];
  if (st.clock) return *st.clock;
  if (st.pct) return t.text + "%";
  if (st.added) return t.text + " " + s.toks[st.token + 1].text + " and " + s.toks[*st.added].text + " " + s.toks[*st.added + 1].text;
  if (st.duration) return t.text + " " + s.toks[st.token + 1].text;
  return st.unit ? t.text + " " + st.unit->text : t.text;
}

// A stated value's kind: its unit's dimension; none for a pure number.
inline std::optional<DimExponents> kind_of(const Stated& st) {
  if (st.unit && !st.pct && !is_dimensionless(st.unit->unit.exponents)) return st.unit->unit.exponents;
  return std::nullopt;
}

// Whether an input can take a stated value: a clock time, a duration for an input that counts
// hours, a unit of its kind or none for a pure number, a whole number for an integer.
inline bool compatible(const ReadingState& s, const InputSpec& in, const Stated& st) {
  const double x = s.toks[st.token].value;
  if (st.clock) return !dimensioned(s.pack, in.kind) && takes_clock_time(in) && in.type != "integer";
  if (st.duration) return s.hours_of(in);
  if (st.run_on) return false;
  if (!st.unread.empty()) return !dimensioned(s.pack, in.kind) && in.type != "integer" && names_unit_of(in, st.unread);
  bool ok = dimensioned(s.pack, in.kind) ? unit_fits(s.pack, in.kind, st.unit) : no_unit_or_dimensionless(st.unit);
  if (ok && in.type == "integer") ok = integral_ok(x) && !st.pct;
  return ok;
}

// Two stated values written one after the other, joined by "and", "," or ", and".
inline bool joined(const ReadingState& s, const Stated& a, const Stated& b) {
  std::size_t j = a.token + a.span + 1;
  if (j < b.token && single(s.toks[j], ",")) ++j;
  if (j < b.token && is_word(s.toks[j], "and")) ++j;
  return j == b.token && j > a.token + a.span + 1;
}

// Whether two values written one after the other are told apart by names of their own: the
// name written right before the first and the words right after the second name two inputs
// ("solar zenith 50 and 120 solar azimuth", "initial pressure 1 bar, 700 bar final pressure").
bool named_apart(const ReadingState& s, const Stated& a, const Stated& b, const std::vector<const InputSpec*>& inputs);

// Of the stated numbers, the values written as a list after as many names ("R and X are 2 ohm
// and 7 ohm", "stator and rotor resistances of 0.5 ohm and 0.4 ohm", "... respectively"): the
// (value, input) pairs, in the order written, where each name names one input of the values'
// kind; and the values whose names do not pair with them one to one. The values of a list paired
// take the unit written after the last of them. names.cpp.
struct NamedLists {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<std::vector<std::size_t>> doubted;
  std::vector<std::vector<std::size_t>> doubted_columns;  // of each, the inputs of its kind
};
NamedLists named_lists(const ReadingState& s, std::vector<Stated>& nums, const std::vector<const InputSpec*>& inputs);

constexpr float kUniqueDimensionBonus = 1.0f;
constexpr float kUniqueUnitBonus = 1.0f;

// The placement of the stated numbers (rows) on the open number inputs (columns), as its parts
// leave it.
struct StatedNumbers {
  std::vector<Stated> nums;
  std::vector<const InputSpec*> inputs;  // the number inputs no step before placed
  std::vector<const WordSet*> sets;      // their word sets
  NamedLists lists_of_names;
  // An input that is the only open one of its dimension takes a value written in a unit of that
  // dimension even without a context word for it (the formula readings' bonus of 1).
  std::vector<float> unique_bonus;
  // Of each value, the input that a unit only it of its kind is in tells ("kVA" of a rating).
  std::vector<std::optional<std::size_t>> unit_named;
  std::vector<std::vector<float>> m;  // the context scores of values against inputs
  std::vector<bool> told_by_names;    // paired by a list of names, or the count of what an input counts
  ScoreAssignment a;                  // the pairs placed, the values and inputs left free
  // Of each value, the values held as written, joined by "or", where the question does not tell
  // which of them its input takes.
  std::vector<std::string> untold_text;
  std::vector<std::pair<std::size_t, std::string>> doubted_inputs;  // (input, text)

  float bonus(std::size_t r, std::size_t c) const {
    return unique_bonus[c] + (unit_named[r] == c ? kUniqueUnitBonus : 0.0f);
  }
};

// The parts of placing the stated numbers, in the order place_stated_numbers runs them.
// scores.cpp: the score of each value against each input, the pairs the names and counts make,
// and the placement by score with its later rounds.
void place_by_scores(const ReadingState& s, StatedNumbers& st);
// untold.cpp: the values whose inputs the question does not tell, held as written.
void doubt_untold_values(ReadingState& s, StatedNumbers& st);
// placed.cpp: the values placed, put on their inputs; the values left, on an optional input they
// name, or counted unplaced.
void put_stated_values(ReadingState& s, StatedNumbers& st);

// The words of an output's meaning, and with `with_symbol` the pieces of its symbol.
WordSet output_set(const OutputSpec& o, bool with_symbol);

}  // namespace ask
