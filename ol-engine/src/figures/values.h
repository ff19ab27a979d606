// Output values and their texts as the figures read and write them, and the copies of the call's
// inputs with one quantity rewritten.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/solve.h"
#include "figures/records.h"

// The outputs of an outcome as figure items (a formula capability gives its one answer).
std::vector<OutputItem> figure_outputs(const Pack& pack, std::string_view key, const SolveOutcome& outcome);
// A JSON number whose text reads as a finite float.
std::optional<double> json_finite_number(const Json& v);
std::optional<double> output_number(const std::vector<OutputItem>& items, const SeriesRef& ref);
// Every element a finite number, or nothing.
std::optional<std::vector<double>> json_finite_numbers(const std::vector<Json>& items);
// "yes"/"no" for a boolean, a string of at most 48 characters; else nothing.
std::optional<std::string> json_short_text(const Json& v);
// "{name} = {value}{unit}" for captions and answer statements.
std::optional<std::string> output_caption_item(const OutputItem& item);
// The figures' text of an input value (the coercion's own input_value_text writes the text of its
// messages, so this one lives in its own namespace).
namespace fig {
std::optional<std::string> input_value_text(const InputValue& v);
}
// A value written with a unit ("12.5 kW", "-3e-2 m", "7"), or nothing.
std::optional<std::pair<double, std::string>> split_number_unit(std::string_view text);
struct ComplexValue {
  double re = 0, im = 0;
};
std::optional<ComplexValue> json_complex_value(const Json& v);
std::string format_complex_short(ComplexValue c);
// "{name}: {value}" for positions first..last-1, "no answer" for a missing number.
std::vector<std::string> answer_texts(std::span<const std::string> names, std::span<const std::optional<double>> numbers,
                                      std::size_t first, std::size_t last);

// A copy of the inputs in which the swept quantity is written as the text of `x`. An element
// index past the list's end leaves the inputs as they are.
std::vector<NamedInput> sweep_inputs(const std::vector<NamedInput>& inputs, const SweepAxis& axis, double x);
std::vector<NamedInput> inputs_with_text(const std::vector<NamedInput>& inputs, std::string_view name, std::string_view text);
// The output's meaning (or name), capitalised, with ", entry {k}" and " ({unit})" as they apply.
std::string series_label(const std::vector<OutputItem>& items, const SeriesRef& ref);
// False when the candidate's whole value names one of the listed texts and its input is a number
// or a vector.
bool candidate_not_listed(const std::vector<std::string>& listed, const std::vector<InputDescriptor>& descriptors,
                          const SweepAxis& candidate);
// The first declared input of that symbol, or null.
const InputDescriptor* descriptor_of(const FigureBase& base, std::string_view name);
// ---- Labels and value readers of the figure kinds.

// "name" for a whole output, "name[k]" (1-based) for an element.
std::string series_ref_label(const SeriesRef& ref);
// The swept quantity: "the number in {name}", "{name}", "{name}[r,c]" or "{name}[k]".
std::string swept_input_label(const SweepAxis& axis);
// The x-axis title of a sweep: the label capitalised, cut to 52 characters, and " ({unit})".
std::string input_axis_label(const SweepAxis& axis);
std::string output_meaning_or_name(const std::vector<OutputItem>& items, std::string_view name);
std::optional<std::string> named_output_text(const std::vector<OutputItem>& items, const std::optional<std::string>& name);
// n elements at evenly spaced positions, first and last included (the whole list when n >= its length).
template <class T>
std::vector<T> pick_evenly_spaced(const std::vector<T>& list, std::size_t n) {
  if (n >= list.size() || n < 2) return list;
  std::vector<T> out;
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) out.push_back(list[k * (list.size() - 1) / (n - 1)]);
  return out;
}
// A list output with its numbers, for pairing the series of a plot of computed lists.
struct SeriesCandidate {
  const OutputItem* item = nullptr;
  std::vector<double> numbers;
};
// The pairing iterator: candidates that belong with the reference series, walked once.
struct SeriesPairing {
  std::vector<SeriesCandidate> candidates;
  SeriesCandidate reference;
  std::size_t remaining = 0;
  std::size_t next = 0;
};
const SeriesCandidate* next_series_pair(SeriesPairing& state);
// The 0/1 value of a variable in a truth-table row (0 when the row does not name it).
int truth_value_of(const std::vector<std::string>& names, const std::vector<int>& values, std::string_view name);
// "1"/"0" for bits high-1 down to low of n.
std::string bits_to_text(std::uint64_t n, unsigned low, unsigned high);

// A range through its values: widened when empty (by 1 at 0, else a tenth of |low|), then
// padded by 6 % of its span on both ends.
std::pair<double, double> padded_range(double low, double high);
// A matrix of 1 to 40 rows of one length, 1 to 40 finite numbers each; else nothing.
std::optional<std::vector<std::vector<double>>> json_number_rows(const Json& v);

// x rounded half away from zero and converted with saturation (NaN gives 0).
std::int64_t round_to_i64(double x);
