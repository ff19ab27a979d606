// The dates a question writes: those in digits the numbers' reader made one token each, and those
// written with the name of their month, found here; and the step that sets them aside.
#include "ask/reading/dates.h"

#include <algorithm>

#include "ask/accounting.h"
#include "ask/reading/steps.h"
#include "ask/reading/values.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

// The names of the months, as a date writes them ("21 June", "June 21st", "3 Sept"); "dec" and
// "sep" write other words too ("dec 10": the declination), and name a month only in a date with a
// day and a year ("Dec 21, 2024").
constexpr std::string_view kMonths[] = {"january", "february", "march", "april", "may", "june", "july", "august",
                                        "september", "october", "november", "december", "jan", "feb", "mar", "apr",
                                        "jun", "jul", "aug", "sept", "oct", "nov"};
constexpr std::string_view kOtherWordMonths[] = {"dec", "sep"};

bool month_word(const AskToken& t, bool& other_word) {
  if (t.kind != AskTokenKind::Word) return false;
  other_word = std::find(std::begin(kOtherWordMonths), std::end(kOtherWordMonths), t.lower) != std::end(kOtherWordMonths);
  return other_word || std::find(std::begin(kMonths), std::end(kMonths), t.lower) != std::end(kMonths);
}

// A day of a month: a whole number from 1 to 31 without a unit after it.
bool day_at(const ReadingState& s, std::size_t k) {
  const AskToken& t = s.toks[k];
  // (A unit's exponent, "kg/m^3 august", is a unit's.)
  return t.kind == AskTokenKind::Number && integral_ok(t.value) && t.value >= 1 && t.value <= 31 &&
         !(k + 1 < s.n && s.unit[k + 1]) && !s.unit[k];
}

// A year: four digits without a unit or "%" after them.
bool year_at(const ReadingState& s, std::size_t k) {
  const AskToken& t = s.toks[k];
  return t.kind == AskTokenKind::Number && t.text.size() == 4 && all_ascii_digits(t.text) &&
         !(k + 1 < s.n && (s.unit[k + 1] || single(s.toks[k + 1], "%")));
}

// A hyphen or a slash at k with no blank on either side ("21-Jun-2024").
bool joining_mark(std::span<const AskToken> t, std::size_t k) {
  return k + 1 < t.size() && single(t[k], "-/") && !t[k].space_before && !t[k + 1].space_before;
}

// The date written with the month's name at j: the day before it ("21 June", "21. June", "21st
// June", "the 21st of June", "21-Jun") or after it ("June 21", "June 21st", "Jun. 21", "Jun-21"),
// and a year after them ("21 June 2024", "June 21, 2024", "June 2024", "21-Jun-2024"); none where
// no number goes with the month.
std::optional<WrittenDate> month_date_at(const ReadingState& s, std::size_t j) {
  const std::span<const AskToken> t = s.toks;
  bool other_word = false;
  if (!month_word(t[j], other_word)) return std::nullopt;
  std::optional<std::size_t> day;
  if (j >= 1 && day_at(s, j - 1)) {
    day = j - 1;
  } else if (j >= 2 && (joining_mark(t, j - 1) || (t[j - 1].text == "." && !t[j - 1].space_before)) && day_at(s, j - 2)) {
    day = j - 2;
  } else if (j >= 2 && ordinal_after(t, j - 2) && day_at(s, j - 2)) {
    day = j - 2;
  } else if (j >= 3 && is_word(t[j - 1], "of") && ordinal_after(t, j - 3) && day_at(s, j - 3)) {
    day = j - 3;
  }
  std::size_t last = j;
  std::size_t m = j + 1;
  if (m < s.n && ((t[m].text == "." && !t[m].space_before && t[j].text.size() <= 4) || joining_mark(t, m))) ++m;
  if (!day && m < s.n && day_at(s, m)) {
    day = m;
    last = ordinal_after(t, m) ? m + 1 : m;
  }
  std::size_t y = last + 1;
  if (y < s.n && (single(t[y], ",") || joining_mark(t, y))) ++y;
  const bool year = y < s.n && year_at(s, y);
  if (year) last = y;
  if (!day && !year) return std::nullopt;
  if (other_word && !(day && year)) return std::nullopt;
  const std::size_t first = day ? std::min(*day, j) : j;
  return WrittenDate{first, last, written_span(t, first, last)};
}

// Whether a date may state the value of the input: a day of the year, a clock time or the hours
// of a period.
bool dated_input(const ReadingState& s, const InputSpec& in) {
  return in.meaning.find("day of the year") != std::string::npos || takes_clock_time(in) || s.hours_of(in);
}

}  // namespace

std::vector<WrittenDate> written_dates(const ReadingState& s) {
  std::vector<WrittenDate> out;
  for (const auto& [k, text] : s.numbers.dates)
    if (k < s.n) out.push_back(WrittenDate{k, k, text});
  for (std::size_t j = 0; j < s.n; ++j)
    if (std::optional<WrittenDate> d = month_date_at(s, j)) out.push_back(std::move(*d));
  std::stable_sort(out.begin(), out.end(), [](const WrittenDate& a, const WrittenDate& b) { return a.first < b.first; });
  return out;
}

void set_dates_aside(ReadingState& s) {
  const std::vector<WrittenDate> dates = written_dates(s);
  for (const WrittenDate& d : dates)
    for (std::size_t k = d.first; k <= d.last; ++k) {
      if (s.toks[k].kind == AskTokenKind::Number) s.used[k] = true;
      s.dated[k] = true;
    }
  std::vector<std::string> dated;
  for (const InputSpec& in : s.proc.inputs)
    if (dated_input(s, in)) dated.push_back(in.symbol);
  if (dated.empty()) return;
  for (const WrittenDate& d : dates)
    s.reasons.push_back("the date " + text_in_quotes_for_message(d.text) + " is not read for " + str_join(dated, " or "));
}

}  // namespace ask
