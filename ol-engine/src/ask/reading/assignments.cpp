// Values written as assignments: an input's symbol, "=" or ":" and its value ("R = 4 ohm", "pf:
// 0.8", "type = lagging", "x = [1, 2]"), and a symbol right before its number where another
// input's symbol follows ("R 1 ohm X 2 ohm"). Values the question gives an input twice, or in two
// ways, are held as written; the lists and the numbers stated in words are the next steps'.
#include <optional>
#include <string>

#include "ask/evidence.h"
#include "ask/lists.h"
#include "ask/reading/steps.h"
#include "ask/reading/values.h"
#include "text.h"

namespace ask {

namespace {

// Whether the word at k names one of the inputs: its symbol, or a word of its word set.
bool names_an_input(const ReadingState& s, std::size_t k) {
  const AskToken& t = s.toks[k];
  if (t.kind != AskTokenKind::Word) return false;
  if (s.input_symbols.contains(t.lower)) return true;
  const std::string& w = s.forms[k].index[0];
  return !is_stop_word(w) &&
         std::any_of(s.input_sets.begin(), s.input_sets.end(), [&](const WordSet& set) { return set.contains(w); });
}

// A value of the quantity of the value at v written after it in other words than a correction
// ("Vr = 11 kV, well, 33 kV"): after a comma and one or two words that name no input, with no
// name of its own after it; as written, its tokens marked used. None for any other text.
std::optional<std::string> restated_after(ReadingState& s, std::size_t v) {
  const std::span<const AskToken> toks = s.toks;
  const std::size_t n = s.n;
  std::size_t k = s.value_end(v) + 1;
  if (k >= n || !single(toks[k], ",")) return std::nullopt;
  std::size_t words = 0;
  for (++k; k < n && toks[k].kind == AskTokenKind::Word && words < 2; ++k, ++words)
    if (names_an_input(s, k)) return std::nullopt;
  if (words == 0) return std::nullopt;
  if (k < n && single(toks[k], ",")) ++k;
  if (k >= n || toks[k].kind != AskTokenKind::Number || s.used[k] || s.doubtful_at(k) != NumberForms::Doubtful::No)
    return std::nullopt;
  const std::optional<UnitReading> a = read_unit_after(toks, n, v), b = read_unit_after(toks, n, k);
  if (a.has_value() != b.has_value() || (a && !dims_equal(a->unit.exponents, b->unit.exponents))) return std::nullopt;
  const std::size_t end = k + 1 + (b ? b->tokens : 0);
  if (end < n && names_an_input(s, end)) return std::nullopt;
  for (std::size_t j = k; j < end; ++j) s.used[j] = true;
  return written_span(toks, k, end - 1);
}

// The value assigned to x at token v, by the kind of the token: a word for a choice or a text
// (alone before a mark or "and"; else an expression, not read), a number for a number, a
// bracketed list for any other type. None when x takes no such value.
std::optional<InputValue> assigned_value(ReadingState& s, const InputSpec& x, std::size_t v) {
  const AskToken& tv = s.toks[v];
  if (tv.kind == AskTokenKind::Word) {
    if (x.type == "choice" || x.type == "text") {
      if (v == s.n - 1 || single(s.toks[v + 1], "!,.;?") || is_word(s.toks[v + 1], "and")) return InputValue(tv.text);
      s.reasons.push_back(x.symbol + " is written as an expression this reader does not read");
    }
  } else if (tv.kind == AskTokenKind::Number) {
    if (is_number_type(x.type)) return number_value(s, x, v, false);
  } else if (tv.kind == AskTokenKind::Group) {
    if (!is_number_type(x.type))
      if (std::optional<Json> list = read_list_value(tv.text)) return InputValue(std::move(*list));
  }
  return std::nullopt;
}

// One assignment of x at the value token v: the value, held as written with the other values
// the question gives x ("VL = 400 V or 415 V", "Vr = 11 kV, well, 33 kV", x given twice), which
// its row refuses. `written` keeps what each input was given, as the question writes it.
void place_assignment(ReadingState& s, const InputSpec& x, std::size_t i, InputValue value,
                      TextMapOf<std::string>& written) {
  const std::size_t v = i + 2;
  const AskToken& tv = s.toks[v];
  std::string text = std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : tv.text;
  if (tv.kind == AskTokenKind::Number && v + 1 < s.n && s.used[v + 1] && single(s.toks[v + 1], "%")) text += "%";
  if (tv.kind == AskTokenKind::Number)
    if (std::optional<std::string> other = or_value_after(s.toks, s.used, v); other || (other = restated_after(s, v))) {
      s.reasons.push_back(untold_values_doubt({text, *other}, {x.symbol}));
      text += " or " + *other;
      value = InputValue(text);
    }
  if (const auto earlier = written.find(x.symbol); earlier != written.end()) {
    s.reasons.push_back(x.symbol + " is given twice");
    if (earlier->second != text) {
      text = earlier->second + " or " + text;
      value = InputValue(text);
    }
  }
  written.insert_or_assign(x.symbol, text);
  s.place(x.symbol, std::move(value));
  s.used[i] = s.used[i + 1] = s.used[v] = true;
  s.placed_from.insert_or_assign(x.symbol, std::pair(v, s.value_end(v)));
}

// Symbol, "=" or ":", value. A symbol the index knows of another capability, or of an output,
// takes its value out of the stated numbers: it is counted unplaced.
void read_written_assignments(ReadingState& s) {
  const std::span<const AskToken> toks = s.toks;
  TextMapOf<std::string> written;  // what each input was given, as the question writes it
  for (std::size_t i = 0; i + 2 < s.n; ++i) {
    if (toks[i].kind != AskTokenKind::Word || !single(toks[i + 1], "=:")) continue;
    const InputSpec* x = s.input_of_symbol(toks[i].lower);
    const std::size_t v = i + 2;
    const AskToken& tv = toks[v];
    if (s.used[v] || symbols_listed_before_values(toks, i, s.input_symbols)) continue;
    if (x == nullptr) {
      // (An output's symbol before ":" may be a heading's word: "Air mass: 60 ...".)
      const bool elsewhere = s.index.symbols.contains(toks[i].lower) ||
                             (toks[i + 1].text == "=" && (s.index.output_symbols.contains(toks[i].text) ||
                                                          s.index.output_symbols.contains(toks[i].lower)));
      if (elsewhere && (tv.kind == AskTokenKind::Number || tv.kind == AskTokenKind::Group)) {
        s.used[v] = true;
        s.accounted[i] = s.accounted[i + 1] = true;  // read as another capability's symbol
        ++s.unplaced;
        if (tv.kind == AskTokenKind::Number) s.assigned_elsewhere.emplace_back(i, v);
      }
      continue;
    }
    std::optional<InputValue> value = assigned_value(s, *x, v);
    if (value) place_assignment(s, *x, i, std::move(*value), written);
  }
}

// An input's symbol right before a number names it, as "=" does, when another input's symbol
// follows the number and its unit ("R 1 ohm X 2 ohm"): the words after a value would give it to
// the next symbol.
void read_symbols_before_numbers(ReadingState& s) {
  const std::span<const AskToken> toks = s.toks;
  const std::size_t n = s.n;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (s.used[i] || s.used[i + 1] || toks[i].kind != AskTokenKind::Word || toks[i + 1].kind != AskTokenKind::Number) continue;
    const InputSpec* x = s.input_of_symbol(toks[i].lower);
    if (x == nullptr || !is_number_type(x->type) || s.placed.contains(x->symbol)) continue;
    const std::optional<UnitReading> u = read_unit_after(toks, n, i + 1);
    const std::size_t after = i + 2 + (u ? u->tokens : 0);
    if (after >= n || toks[after].kind != AskTokenKind::Word) continue;
    const InputSpec* next = s.input_of_symbol(toks[after].lower);
    if (next == nullptr || next == x) continue;
    std::optional<InputValue> value = number_value(s, *x, i + 1, true);
    if (!value) continue;
    s.place(x->symbol, std::move(*value));
    s.used[i] = s.used[i + 1] = true;
    s.placed_from.insert_or_assign(x->symbol, std::pair(i + 1, s.value_end(i + 1)));
  }
}

}  // namespace

void read_assignments(ReadingState& s) {
  if (s.n < 3) return;
  read_written_assignments(s);
  read_symbols_before_numbers(s);
}

}  // namespace ask
