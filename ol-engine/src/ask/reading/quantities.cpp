// The words that state a quantity no step before read ("half its rated current", "three days",
// "at least 300 A"), found by unread_quantities (accounting.cpp) over the inputs as the steps
// left them: a doubt each, the input they concern holds them as written, and an input that took
// a number of them by mistake loses it. The assembly of the reading comes next.
#include "ask/accounting.h"
#include "ask/reading/steps.h"

namespace ask {

namespace {

// The number inputs as the quantity words see them: each with its kind, the value placed on it
// with the tokens it came from, what it counts and whether it counts hours.
std::vector<QuantityInput> quantity_inputs(const ReadingState& s) {
  std::vector<QuantityInput> inputs;
  for (const InputSpec& in : s.proc.inputs) {
    if (!is_number_type(in.type)) continue;
    QuantityInput q;
    q.spec = &in;
    q.words = &s.input_set(in);
    if (const DimExponents* d = kind_dim(s.pack, in.kind); d != nullptr && !is_dimensionless(*d)) q.kind = *d;
    if (auto it = s.placed_from.find(in.symbol); it != s.placed_from.end() && s.placed.contains(in.symbol)) {
      q.placed = it->second;
      q.placed_text = written_span(s.toks, it->second.first, it->second.second);
    }
    q.counts = s.counted_things_of(in);
    q.hours = s.hours_of(in);
    inputs.push_back(std::move(q));
  }
  return inputs;
}

}  // namespace

void unread_quantity_words(ReadingState& s) {
  const std::vector<QuantityInput> inputs = quantity_inputs(s);
  for (const UnreadQuantity& q :
       unread_quantities(s.toks, s.forms, inputs, s.words.own, s.unit, s.asked_phrase, s.index.idf)) {
    s.reasons.push_back(q.doubt);
    for (std::size_t k = q.first; k <= q.last && k < s.n; ++k) s.accounted[k] = true;
    if (q.withdrawn && s.placed.erase(inputs[*q.withdrawn].spec->symbol) > 0) ++s.unplaced;
    if (q.input) {
      s.place(inputs[*q.input].spec->symbol, InputValue(q.held));
      s.held_by_words.insert(inputs[*q.input].spec->symbol);
    }
  }
}

}  // namespace ask
