// The dates a question writes, which a reading sets aside: a date is no value of any input and no
// clock time, written in digits ("21.06.2024", "2024-06-21", "21/06", "on 21.06.": one token of no
// number, NumberForms::dates) or with the name of its month ("21 June", "June 21st, 2024", "the
// 21st of June", "Jun. 21", "21-Jun-2024"). No step reads its numbers; where the capability has an input a date
// may state (a day of the year, a clock time, the hours of a period) the reading asks, quoting the
// date, so that no form filled from the reading computes from it.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "ask/reading/state.h"

namespace ask {

// A date as the question writes it: its first and last tokens and its text.
struct WrittenDate {
  std::size_t first = 0, last = 0;
  std::string text;
};

// The dates of the question, in the order written.
std::vector<WrittenDate> written_dates(const ReadingState& s);

}  // namespace ask
