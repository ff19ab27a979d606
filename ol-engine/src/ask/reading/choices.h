// The choices a question writes for the capability's choice inputs, as the steps after the choice
// reading look at them: the words of every writing of the choices, the choices whose own words the
// question writes, and whether it writes one choice of an input.
#pragma once
#include <string>
#include <vector>

#include "ask/reading/state.h"

namespace ask {

// The words of the choices of the procedure's choice inputs ("open rack glass glass") and of the
// other ways they are written ("capacitive", "wye"), in index form.
WordSet choice_words_of(const ProcedureSpec& proc);

// The choices of a choice input whose words stand in the question's word pieces, in order.
std::vector<const std::string*> written_choices(const InputSpec& in, const std::vector<std::string>& pieces);

// Whether the question writes one choice of the input in any of its writings ("Y-connected"), as
// read_choices read it.
bool writes_one_choice(const ReadingState& s, const InputSpec& in);

}  // namespace ask
