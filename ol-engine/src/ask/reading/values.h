// The value a question writes at one number token, as an input takes it: with a unit of the
// input's kind, a percentage of a pure number, a clock time, a number that is no one value (held
// as written, doubted), or not at all. What the reader reads after a number (units, units written
// as words, clock times) is here too; which input a number belongs to is the steps' to decide.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ask/reading/state.h"

namespace ask {

// Whether the unit read after the number at k runs on into more that it does not read ("W" of
// "W/m2", "kg" of "kg/m3"): a unit sign, a word or a number written right after it.
bool unit_runs_on(std::span<const AskToken> t, std::size_t k, const UnitReading& u);

// The clock time "hh:mm" that the number at k begins ("14", ":", "30" without blanks), or none.
std::optional<std::string> clock_text_at(std::span<const AskToken> t, std::size_t k);

// The unit a unit written as a word names ("volts": "V", "hours": "hours"), which the unit reader
// does not read; none for any other word.
std::optional<std::string_view> unit_of_unit_word(std::string_view lower);

// The units a word stands for that the unit reader does not read as it is written: a unit written
// as a word ("volts"), a unit symbol of up to four letters in other letter case ("kw", "hz"), a
// symbol with its power written as a digit ("m3"). Empty for any other word, for a stop word ("a",
// "in") and for a symbol of an input ("pf").
std::vector<std::string> unread_units_of(const AskToken& t, const QuestionIndex& index);
// The units of an unread unit word right after the number at k.
inline std::vector<std::string> unread_units_of_after(const ReadingState& s, std::size_t k) {
  return k + 1 < s.n ? unread_units_of(s.toks[k + 1], s.index) : std::vector<std::string>{};
}
// Whether a plain-number input is in one of these units ("aoi" of "70 degrees").
bool names_unit_of(const InputSpec& in, const std::vector<std::string>& units);

// The text written right after the number at k up to a blank or a mark ("W/m2" of "800 W/m2").
std::string written_after(std::span<const AskToken> t, std::size_t k);

// The doubt of a number that is no one value, written `text` with its unit.
std::string doubtful_value_doubt(const std::string& text, NumberForms::Doubtful why);
// What the input given a number that is no one value holds, written `text` with its unit: the
// text as written, which its row does not read as one value; for a point that may group
// thousands both readings joined by "or" ("5 W or 5000 W"), which its row refuses too, where
// the text "5.000 W" would be read as 5 W.
std::string doubtful_value_held(const std::string& text, NumberForms::Doubtful why);

// A whole number an integer input can take: any finite one. It is placed saturated to the 64-bit
// range, so a number too large for the input is refused by the input's own range check.
inline bool integral_ok(double x) { return std::isfinite(x) && x == std::trunc(x); }
inline std::int64_t saturating_int(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

// A number too large to be one (1e309): the text as written is kept for the input, and the
// reading says why it is not computed.
InputValue not_finite(ReadingState& s, const InputSpec& x, std::string text);

// The value of input x written at the number token v (after "=" or ":", or after x's symbol
// when `implicit`); the tokens it takes are marked used. With `implicit`, a value x cannot take
// is left for the stated numbers, with no reason.
std::optional<InputValue> number_value(ReadingState& s, const InputSpec& x, std::size_t v, bool implicit);

}  // namespace ask
