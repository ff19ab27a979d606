// The steps of reading a question for one procedure capability, in the order choose_target runs
// them over one working state (state.h). Each step reads the tokens no step before it has read and
// places what it reads on the inputs still open; what it cannot read becomes a reason, a need or
// an unplaced count. The evidence gate (evidence.h) decides, inside the steps, which placements
// the question's words tell apart.
#pragma once
#include "ask/reading/state.h"

namespace ask {

// The dates the question writes (dates.h): no step reads their numbers; where the capability has
// an input a date may state (a day of the year, a clock time, the hours of a period) a doubt
// quoting each. dates.cpp.
void set_dates_aside(ReadingState& s);

// A unit the question defines ("1 hp = 746 W", "746 W = 1 hp") states no value: its numbers and
// words are set aside. stated.cpp.
void set_unit_definitions_aside(ReadingState& s);

// Where the question names two objects of one kind ("transformer A ... transformer B ...", "the
// old motor ... the new one ..."), each value is its object's: the values of the objects the
// asked sentence does not name are set aside, read by no step, with a note naming them. owner.cpp.
void set_other_objects_aside(ReadingState& s);

// Numbers joined by commas without blanks that are no digit groups ("1,74") are read as a list by
// a capability that takes lists, when they are at least three; else they are not read. Runs
// before the lists (`after_lists` false: the numbers no list takes, and the numbers with digit
// groups a list could be read from) and after them (the runs of three or more). lists.cpp.
void read_glued_numbers(ReadingState& s, bool after_lists);

// Values written as a symbol, "=" or ":" and the value, and a symbol written right before its
// number when another input's symbol follows ("R 1 ohm X 2 ohm"). assignments.cpp.
void read_assignments(ReadingState& s);

// Bracketed lists and runs of numbers, placed on the vector, matrix and edges inputs. lists.cpp.
void read_lists(ReadingState& s);

// What the question writes of each open choice input, read before the stated numbers (a number
// a choice is written with is no stated value). choices.cpp.
void read_choices(ReadingState& s);

// Single numbers placed by the words around them: the inputs still open take the stated numbers
// their context names, told apart by the evidence gate. stated.cpp.
void place_stated_numbers(ReadingState& s);

// The choices read, placed on their inputs where no step placed a value; where the words do not
// say one choice, the input holds what they write. choices.cpp.
void place_choice_words(ReadingState& s);

// Words that state a quantity no step read ("half its rated current", "three days"): a doubt
// each, and the input they concern holds them as written. quantities.cpp.
void unread_quantity_words(ReadingState& s);

// Every word of the question accounted for by where it stands: the attachment (attach.h) gives
// each word that may qualify a value one head (a stated value, an input's name, the stated values
// together, the asked output or the setting); a word in a value's own places makes its input hold
// the value with the words as written, one on an input's name that input, one on the values
// together or the asked output makes the reading ask, and one in the setting is plain.
// coverage.cpp.
void cover_every_word(ReadingState& s);

// The reading's inputs in declared order, the required inputs left empty, and the optional ones
// the question mentions but no step read. assembly.cpp.
CapabilityReading assemble_reading(ReadingState& s);

// The asked output and the checks of the capability's fit against the question word set `q`.
// fit.cpp.
void fit_checks(ReadingState& s, const QuestionMarks& marks, const WordSet& q, CapabilityReading& rd);

}  // namespace ask
