/*
 * Turns computed results and entered inputs into the numbers, labels and rewritten inputs that
 * figures are made of. An outcome is first flattened into named output rows, and the lookup and
 * caption helpers then read those rows, treating anything but a finite number as missing where a
 * number is wanted. In the other direction a sweep position becomes input text, which is put into
 * a fresh copy of the input list so the entered inputs stay untouched. Nothing is remembered
 * between calls except the cursor and budget that series pairing keeps in the caller's object.
 */
#include "figures/values.h"

#include <algorithm>
#include <cmath>

#include "figures/svg.h"
#include "num.h"
#include "py/repr.h"
#include "text.h"

// Procedures can give many rows and relations at most one. The key is looked up among the
// procedures first, so a key found there never reaches the relation branch.
std::vector<OutputItem> figure_outputs(const Pack& pack, std::string_view key, const SolveOutcome& outcome) {
  std::vector<OutputItem> items;
  if (const ProcedureSpec* spec = find_procedure(pack.procedures, key)) {
    items.reserve(outcome.values.size());
    for (const OutputRow& row : outcome.values) {
      OutputItem item{row.name, row.unit, {}, row.value};
      // The meaning comes from the first declared output with the row's name; an undeclared row
      // keeps an empty meaning, and labels then fall back to its name.
      for (const OutputSpec& o : spec->outputs)
        if (o.symbol == row.name) {
          item.meaning = o.meaning;
          break;
        }
      items.push_back(std::move(item));
    }
    return items;
  }
  const std::string symbol = outcome.solved_for.value_or("");
  std::string meaning;
  if (const RelationSpec* rel = find_relation(pack.relations, key))
    for (const RelationSymbol& s : rel->symbols)
      if (s.name == symbol) {
        meaning = s.desc;
        break;
      }
  // An outcome without a value yields an empty list, not a row with a null in it.
  if (!outcome.value) return items;
  const double v = *outcome.value;
  // JSON has no infinities or NaN, so such a result is stored as null and later read as no number.
  items.push_back(OutputItem{symbol, outcome.unit.value_or(""), meaning,
                             std::isfinite(v) ? Json::number(float_repr(v)) : Json::null()});
  return items;
}

std::optional<double> json_finite_number(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const std::optional<double> x = v.as_f64();
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

// The first row with the name settles the result. An element reference is zero-based and gives
// nothing when the value is not a list or is too short.
std::optional<double> output_number(const std::vector<OutputItem>& items, const SeriesRef& ref) {
  for (const OutputItem& item : items) {
    if (item.name != ref.name) continue;
    if (!ref.element) return json_finite_number(item.value);
    if (!item.value.is_array() || item.value.items().size() <= *ref.element) return std::nullopt;
    return json_finite_number(item.value.items()[*ref.element]);
  }
  return std::nullopt;
}

// One unusable entry rejects the whole list, so positions in the result always match the source.
// An empty list succeeds with an empty result.
std::optional<std::vector<double>> json_finite_numbers(const std::vector<Json>& items) {
  std::vector<double> out;
  out.reserve(items.size());
  for (const Json& v : items) {
    const std::optional<double> x = json_finite_number(v);
    if (!x) return std::nullopt;
    out.push_back(*x);
  }
  return out;
}

std::optional<std::string> json_short_text(const Json& v) {
  if (v.is_bool()) return std::string(v.as_bool() ? "yes" : "no");
  // The limit counts characters rather than bytes, so accented or non-Latin text is not cut off
  // earlier than plain text.
  if (v.is_string() && utf8_char_count(v.text()) <= 48) return v.text();
  return std::nullopt;
}

// Tries number, complex value, list and short text in that order. The unit "1" marks a
// dimensionless value and is left out.
std::optional<std::string> output_caption_item(const OutputItem& item) {
  const std::string unit = item.unit.empty() || item.unit == "1" ? std::string() : " " + item.unit;
  if (const auto x = json_finite_number(item.value)) return item.name + " = " + format_sig(*x, 4) + unit;
  if (const auto c = json_complex_value(item.value)) return item.name + " = " + format_complex_short(*c);
  if (item.value.is_array() && !item.value.items().empty() && item.value.items().size() <= 400) {
    if (const auto xs = json_finite_numbers(item.value.items())) {
      std::string s = item.name + " = [";
      // Shows at most four entries and marks the rest, so 1, 2, 3, 4, 5 reads "[1, 2, 3, 4, ...]".
      // A list with a non-number in it gets no caption item.
      for (std::size_t i = 0; i < xs->size() && i < 4; ++i) {
        if (i) s += ", ";
        s += format_sig((*xs)[i], 4);
      }
      if (xs->size() >= 5) s += ", ...";
      return s + "]" + unit;
    }
  }
  if (const auto t = json_short_text(item.value)) return item.name + " = " + *t;
  return std::nullopt;
}

std::optional<std::string> fig::input_value_text(const InputValue& v) {
  switch (input_kind(v)) {
    case InputKind::Text: return std::get<std::string>(v);
    case InputKind::Int: return int_to_text(std::get<std::int64_t>(v));
    case InputKind::Float: return float_repr(std::get<double>(v));
    // Only booleans and strings have a text form here; JSON numbers, lists, objects and null give
    // nullopt.
    case InputKind::Json: {
      const Json& j = std::get<Json>(v);
      if (j.is_bool()) return std::string(j.as_bool() ? "true" : "false");
      if (j.is_string()) return j.text();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<double, std::string>> split_number_unit(std::string_view raw) {
  // The typographic minus sign is replaced first, because the scan below recognises only the ASCII
  // one.
  const std::string text = str_replace_all(trim_unicode_white_space(raw), "\u2212", "-");
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t body = i;
  bool digit = false;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) digit |= text[i++] != '.';
  if (i == body || !digit) return std::nullopt;
  // The exponent is taken only if digits follow. "5eV" therefore stays 5 with unit "eV", while
  // "2.5e3 m" reads as 2500 with unit "m".
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t digits = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j > digits) i = j;
  }
  const std::optional<double> x = parse_float_text(std::string_view(text).substr(0, i));
  if (!x || std::isinf(*x)) return std::nullopt;
  const std::string unit(trim_unicode_white_space(std::string_view(text).substr(i)));
  // A remainder starting with an operator or bracket means an expression such as "2*3", not a
  // number with a unit, so it is refused.
  if (!unit.empty() && std::string_view("(*+-/^").find(unit[0]) != std::string_view::npos) return std::nullopt;
  return std::make_pair(*x, unit);
}

std::optional<ComplexValue> json_complex_value(const Json& v) {
  if (v.is_number()) {
    if (const auto x = json_finite_number(v)) return ComplexValue{*x, 0};
    return std::nullopt;
  }
  // An object counts as complex only if both parts are present and finite; a lone "re" is not
  // completed with 0.
  if (!v.is_object()) return std::nullopt;
  const Json* re = v.find("re");
  const Json* im = v.find("im");
  if (re == nullptr || im == nullptr) return std::nullopt;
  const auto r = json_finite_number(*re), i = json_finite_number(*im);
  if (!r || !i) return std::nullopt;
  return ComplexValue{*r, *i};
}

std::string format_complex_short(ComplexValue c) {
  if (c.im == 0) return format_sig(c.re, 4);
  // The sign is written as the joining operator and the magnitude without it, so 1 and -2 give "1
  // - 2i" rather than "1 + -2i".
  return format_sig(c.re, 4) + (c.im < 0 ? " - " : " + ") + format_sig(std::fabs(c.im), 4) + "i";
}

std::vector<std::string> answer_texts(std::span<const std::string> names, std::span<const std::optional<double>> numbers,
                                      std::size_t first, std::size_t last) {
  std::vector<std::string> out;
  // The half-open range is clipped to the shorter of the two lists, so a last beyond the end is
  // harmless.
  for (std::size_t i = first; i < last && i < names.size() && i < numbers.size(); ++i)
    out.push_back(names[i] + ": " + (numbers[i] ? format_sig(*numbers[i], 4) : std::string("no answer")));
  return out;
}

std::int64_t round_to_i64(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);
  // Casting an out-of-range double to an integer is undefined, hence the clamps. The upper bound
  // is 2^63, which a double holds exactly while INT64_MAX does not; -2^63 itself still fits and
  // passes.
  if (r >= 9223372036854775808.0) return INT64_MAX;
  if (r < -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

// Writes position x as input text in the form the axis calls for: a number inside a sentence, one
// entry of a list or matrix, a whole number, or a number with its entered unit. The order of the
// tests matters, since a text axis wins over the rest.
std::vector<NamedInput> sweep_inputs(const std::vector<NamedInput>& inputs, const SweepAxis& axis, double x) {
  std::string t;
  if (axis.text) {
    const std::string& s = *axis.text;
    // Both ends are clamped to the text and end is kept at or after start. For "add 5 to x" with
    // span 4 to 5, x = 7 gives "add 7 to x".
    const std::size_t start = std::min(axis.text_start, s.size()), end = std::min(std::max(axis.text_end, start), s.size());
    t = s.substr(0, start) + std::to_string(round_to_i64(x)) + s.substr(end);
  } else if (axis.element) {
    // The entry builds element axes from the list's own length; an index past it is refused
    // here rather than trusted, so a faulty axis can never take the computation down.
    if (axis.element_index >= axis.list_values.size()) return named_inputs_clone(inputs);
    std::vector<double> values = axis.list_values;
    values[axis.element_index] = x;
    std::vector<std::string> parts;
    if (!axis.matrix) {
      for (double v : values) parts.push_back(float_repr(v));
      t = str_join(parts, ", ");
    } else {
      // A row length of 0 would leave the loop below standing still, so it is raised to 1. Entries
      // are joined by blanks and rows by semicolons; a short last row is kept.
      const std::size_t c = std::max<std::size_t>(axis.row_length, 1);
      std::vector<std::string> rows;
      for (std::size_t at = 0; at < values.size(); at += c) {
        parts.clear();
        for (std::size_t k = at; k < values.size() && k < at + c; ++k) parts.push_back(float_repr(values[k]));
        rows.push_back(str_join(parts, " "));
      }
      t = str_join(rows, "; ");
    }
  } else if (axis.whole_number) {
    t = std::to_string(round_to_i64(x));
  } else {
    t = float_repr(x);
    if (!axis.entered_unit.empty()) t += " " + axis.entered_unit;
  }
  return inputs_with_text(inputs, axis.name, t);
}

// Every input with the name is replaced, whatever kind it held before; a name that does not occur
// gives a plain copy. The variant index makes sure the new value is stored as text.
std::vector<NamedInput> inputs_with_text(const std::vector<NamedInput>& inputs, std::string_view name, std::string_view text) {
  std::vector<NamedInput> out;
  out.reserve(inputs.size());
  for (const NamedInput& in : inputs) {
    if (in.name == name) {
      out.push_back(NamedInput{in.name, InputValue(std::in_place_index<1>, std::string(text))});
    } else {
      out.push_back(NamedInput{in.name, input_value_clone(in.value)});
    }
  }
  return out;
}

std::string series_label(const std::vector<OutputItem>& items, const SeriesRef& ref) {
  const std::string suffix = ref.element ? ", entry " + std::to_string(*ref.element + 1) : std::string();
  const OutputItem* item = nullptr;
  for (const OutputItem& it : items)
    if (it.name == ref.name) {
      item = &it;
      break;
    }
  const std::string& display = item != nullptr && !item->meaning.empty() ? item->meaning : ref.name;
  const std::string unit =
      item != nullptr && !item->unit.empty() && item->unit != "1" ? " (" + item->unit + ")" : std::string();
  // Only the meaning is shortened; the entry number and unit are appended afterwards so that they
  // survive a long name.
  return text_shorten(capitalize_first(display), 48) + suffix + unit;
}

bool candidate_not_listed(const std::vector<std::string>& listed, const std::vector<InputDescriptor>& descriptors,
                          const SweepAxis& candidate) {
  const double v = candidate.value;
  bool is_listed = false;
  // The listed numbers are compared as integer text, so 7.0 matches "7" but 7.5 can match nothing.
  if (std::isfinite(v) && v - std::trunc(v) == 0) {
    const std::string text = std::to_string(round_to_i64(v));
    for (const std::string& l : listed) is_listed = is_listed || l == text;
  }
  for (const InputDescriptor& d : descriptors) {
    if (d.symbol != candidate.name) continue;
    // A listed value excludes the candidate only for number and vector inputs. Other types pass,
    // as do names without a descriptor.
    return !(is_listed && (d.type == "number" || d.type == "vector"));
  }
  return true;
}

std::string series_ref_label(const SeriesRef& ref) {
  if (!ref.element) return ref.name;
  return ref.name + "[" + std::to_string(*ref.element + 1) + "]";
}

std::string swept_input_label(const SweepAxis& a) {
  if (a.text) return "the number in " + a.name;
  if (!a.element) return a.name;
  if (a.matrix) {
    // Turns the flat zero-based index into one-based row and column: index 5 with row length 3
    // gives 5 / 3 + 1 = 2 and 5 % 3 + 1 = 3, shown as "[2,3]".
    const std::size_t c = std::max<std::size_t>(a.row_length, 1);
    return a.name + "[" + std::to_string(a.element_index / c + 1) + "," + std::to_string(a.element_index % c + 1) + "]";
  }
  return a.name + "[" + std::to_string(a.element_index + 1) + "]";
}

std::string input_axis_label(const SweepAxis& a) {
  std::string s = text_shorten(capitalize_first(a.label), 52);
  if (!a.unit.empty() && a.unit != "1") s += " (" + a.unit + ")";
  return s;
}

std::string output_meaning_or_name(const std::vector<OutputItem>& items, std::string_view name) {
  for (const OutputItem& it : items)
    if (it.name == name) return it.meaning.empty() ? it.name : it.meaning;
  return std::string(name);
}

std::optional<std::string> named_output_text(const std::vector<OutputItem>& items, const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  for (const OutputItem& it : items)
    if (it.name == *name) return json_short_text(it.value);
  return std::nullopt;
}

namespace {

// An empty list counts as whole. Infinities do not, because their difference from themselves is
// NaN.
bool all_whole(const std::vector<double>& xs) {
  for (double x : xs)
    if (x - std::trunc(x) != 0) return false;
  return true;
}

std::size_t common_prefix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

std::size_t common_suffix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

}  // namespace

// Offers the next candidate that can share a figure with the reference, or null. Each call uses
// one unit of the budget even if nothing is found, and the cursor moves on, so no candidate is
// returned twice. The pointer refers into st.candidates.
const SeriesCandidate* next_series_pair(SeriesPairing& st) {
  if (st.remaining == 0) return nullptr;
  --st.remaining;
  const SeriesCandidate& ref = st.reference;
  while (st.next < st.candidates.size()) {
    const SeriesCandidate& c = st.candidates[st.next++];
    // Both series need the same length and unit to share their axes; the next test also keeps
    // whole-number series apart from fractional ones.
    if (c.numbers.size() != ref.numbers.size() || c.item->unit != ref.item->unit) continue;
    if (all_whole(c.numbers) != all_whole(ref.numbers)) continue;
    const std::string& a = c.item->name;
    const std::string& b = ref.item->name;
    // Names look related when they share at least three leading or trailing bytes, as "x_min" and
    // "x_max" do, or when both are too short for that test.
    if (a == b || common_prefix(a, b) > 2 || common_suffix(a, b) > 2 || (a.size() < 3 && b.size() < 3)) return &c;
  }
  return nullptr;
}

// An unknown name, or one without a matching value, reads as 0, which callers cannot tell apart
// from false.
int truth_value_of(const std::vector<std::string>& names, const std::vector<int>& values, std::string_view name) {
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
    if (names[i] == name) return values[i];
  return 0;
}

// Writes bits high - 1 down to low, leading zeros kept so that labels line up: n = 2 with low 0
// and high 3 gives "010". Equal bounds give an empty text.
std::string bits_to_text(std::uint64_t n, unsigned low, unsigned high) {
  std::string s;
  for (unsigned p = high; p > low; --p) s += ((n >> (p - 1)) & 1) ? '1' : '0';
  return s;
}

// The pointer refers into base.descriptors and is good only while that list is alive and
// unchanged; null means the input has no descriptor.
const InputDescriptor* descriptor_of(const FigureBase& base, std::string_view name) {
  for (const InputDescriptor& d : base.descriptors)
    if (d.symbol == name) return &d;
  return nullptr;
}
