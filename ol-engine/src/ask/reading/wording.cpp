// What one reading knows of each word once the steps that read values have run (wording.h).
#include "ask/reading/wording.h"

#include <algorithm>

#include "ask/evidence.h"
#include "ask/lexicon.h"
#include "ask/reading/values.h"
#include "units.h"
#include "text.h"

namespace ask {

bool coordinating(const AskToken& t, const WordClass& c) {
  return c.cls == TokenClass::Function && in_reader_set(ReaderSet::Coordinating, t.lower);
}

bool per_item_word(const AskToken& t) { return t.kind == AskTokenKind::Word && in_reader_set(ReaderSet::PerItem, t.lower); }

bool opens_condition(const AskToken& t) { return t.kind == AskTokenKind::Word && in_reader_set(ReaderSet::Condition, t.lower); }

bool points_back(const AskToken& t) { return t.kind == AskTokenKind::Word && in_reader_set(ReaderSet::Back, t.lower); }

bool points_to_the_values(const AskToken& t) { return t.kind == AskTokenKind::Word && in_reader_set(ReaderSet::Together, t.lower); }

Wording::Wording(ReadingState& st)
    : s(st), read(st.n, false), name_of_capability(st.n, false), named_(st.n, 0), named_known_(st.n, false) {
  for (const InputSpec& in : s.proc.inputs) symbols.push_back(str_change_case(in.symbol, false));
  unit_word_dims.resize(s.n);
  for (std::size_t k = 0; k < s.n; ++k)
    if (s.toks[k].kind == AskTokenKind::Word)
      if (const std::optional<std::string_view> u = unit_of_unit_word(s.toks[k].lower))
        if (const UnitParseResult r = units_parse(*u); r.ok()) unit_word_dims[k] = r.dim->exponents;
  for (std::size_t k = 0; k < s.n; ++k)
    read[k] = s.used[k] || s.unit[k] || s.accounted[k] || s.choice_read[k] || s.asked[k] || s.of_name[k] || s.dated[k];
  for (std::size_t k = 0; k < s.n; ++k)
    if (s.asked_and_qualifier[k]) read[k] = true;
  // A qualifier of the asked phrase's qualifier or of what it is asked in, that is no word of the
  // capability's name, topic, keywords or outputs ("the power of a quaternate 100-cell stack"),
  // is not read there: it counts, among a value's own words as any, and elsewhere with a doubt of
  // its own. (The asked phrase's own words are the fit checks'.)
  if (auto it = s.index.output_plain_words.find(s.proc.key); it != s.index.output_plain_words.end()) output_words = &it->second;
  asked_qualifier.assign(s.n, false);
  for (std::size_t k = 0; k < s.n; ++k) {
    if (!read[k] || !(s.asked[k] || s.asked_and_qualifier[k]) || s.asked_phrase[k] || s.used[k] || s.unit[k] ||
        s.accounted[k] || s.choice_read[k] || s.of_name[k] || !cls(k).qualifies() || cls(k).cls == TokenClass::Mark)
      continue;
    const bool named = every_form(k, [&](std::size_t i) {
      const std::string& w = s.forms[k].index[i];
      if (s.words.title.contains(w)) return true;
      return output_words != nullptr &&
           std::any_of(output_words->begin(), output_words->end(), [&](const TextSet& o) { return o.contains(w); });
    });
    if (!named) read[k] = false, asked_qualifier[k] = true;
  }
  // A qualifier taken for the asked words in a condition says what would change, never what is
  // asked ("..., if the initial state dropped by 20 %"): it counts as any.
  for (std::size_t k = 0; k < s.n; ++k) {
    if (!read[k] || !s.asked_phrase[k] || s.used[k] || s.unit[k] || s.accounted[k] || s.choice_read[k] || s.of_name[k] ||
        !cls(k).qualifies() || cls(k).qualifier == Qualifier::Condition)
      continue;
    for (std::size_t j = k; j-- > 0 && !sentence_end(s.toks[j]) && !single(s.toks[j], ",;");)
      if (opens_condition(s.toks[j])) {
        read[k] = false;
        break;
      }
  }
  for (std::size_t k : s.negations)
    if (k < s.n) read[k] = true;
  // "but" between a choice negated and the one that stands ("not leading but lagging").
  for (std::size_t k = 1; k + 1 < s.n; ++k)
    if (is_word(s.toks[k], "but") && s.choice_read[k - 1] && s.choice_read[k + 1]) read[k] = true;
  // The symbol and the sign of an assignment ("lat = 1 deg"): a name of the value, read as an
  // input's or counted among the values no input takes. A word that is no symbol ("VLmax",
  // "Imin") is one of the value's own words.
  for (std::size_t k = 0; k + 2 < s.n; ++k)
    if (s.toks[k].kind == AskTokenKind::Word && single(s.toks[k + 1], "=") &&
        (s.toks[k + 2].kind == AskTokenKind::Number || s.toks[k + 2].kind == AskTokenKind::Group) &&
        (s.input_symbols.contains(s.toks[k].lower) || s.index.symbols.contains(s.toks[k].lower)))
      read[k] = read[k + 1] = true;
  mark_capability_name();
}

void Wording::mark_capability_name() {
  const std::vector<std::vector<std::string>>& names = s.words.name_runs;
  for (std::size_t n = 0; n < names.size(); ++n)
    for (std::size_t k = 0; k < s.n; ++k) {
      if (s.toks[k].kind != AskTokenKind::Word) continue;
      for (std::size_t a = 0; a < names[n].size(); ++a) {
        if (s.forms[k].index[0] != names[n][a]) continue;
        std::size_t len = 0;
        while (k + len < s.n && a + len < names[n].size() && s.toks[k + len].kind == AskTokenKind::Word &&
               s.forms[k + len].index[0] == names[n][a + len])
          ++len;
        if (len < 2) continue;
        for (std::size_t i = 0; i < len; ++i) name_of_capability[k + i] = true;
        if (n > 0) output_runs.emplace_back(k, k + len - 1);
      }
    }
}

// Whether a word is an input's symbol, or the symbol without the digits that number it ("SOC"
// for "SOC0").
bool Wording::symbol_of(std::size_t k, std::size_t input) const {
  const std::string& w = s.toks[k].lower;
  const std::string& y = symbols[input];
  if (w == y) return true;
  std::size_t n = y.size();
  while (n > 0 && y[n - 1] >= '0' && y[n - 1] <= '9') --n;
  return n >= 2 && n < y.size() && w == std::string_view(y).substr(0, n);
}

bool Wording::names(std::size_t k, std::size_t input) const {
  if (s.toks[k].kind != AskTokenKind::Word) return false;
  if (symbol_of(k, input)) return true;
  // A unit written as a word names a quantity of its dimension ("the line volts").
  if (unit_word_dims[k]) {
    const DimExponents* d = kind_dim(s.pack, s.proc.inputs[input].kind);
    if (d != nullptr && !is_dimensionless(*d) && dims_equal(*unit_word_dims[k], *d)) return true;
  }
  const TokenForms& f = s.forms[k];
  const WordSet& set = s.input_sets[input];
  // (A stop word before the first "-" makes another word of it: "over-voltage", "in-rush"; one
  // inside joins two of the name's, "line-to-line".)
  return every_form(k, [&](std::size_t i) {
    const std::string& p = f.text[i];
    const std::string& w = f.index[i];
    if (set.contains(w) || set.contains(capability_word_form(w)) || (is_stop_word(p) && i != 1)) return true;
    return p.size() > 4 && p.ends_with("es") && set.contains(normalize_word(p.substr(0, p.size() - 2)));
  }) && !is_stop_word(f.text[0]);
}

std::uint64_t Wording::named_inputs(std::size_t k) const {
  if (!named_known_[k]) {
    for (std::size_t i = 0; i < s.proc.inputs.size() && i < 64; ++i)
      if (names(k, i)) named_[k] |= std::uint64_t{1} << i;
    named_known_[k] = true;
  }
  return named_[k];
}

bool Wording::names_at(std::size_t k, const InputSpec& in) const {
  const std::size_t i = s.input_position(in);
  return i < 64 ? (named_inputs(k) >> i) & 1 : names(k, i);
}

bool Wording::names_an_input(std::size_t k) const {
  if (named_inputs(k) != 0) return true;
  for (std::size_t i = 64; i < s.proc.inputs.size(); ++i)
    if (names(k, i)) return true;
  return false;
}

bool Wording::in_name_of(std::size_t k, std::size_t input) const {
  if (!word_at(k) || is_stop_word(s.forms[k].text[0])) return false;
  if (symbol_of(k, input)) return true;
  const TextSet& name = s.words.input_names[input];
  return every_form(k, [&](std::size_t i) {
    const std::string& w = s.forms[k].index[i];
    return name.contains(w) || name.contains(capability_word_form(w)) || is_stop_word(s.forms[k].text[i]);
  });
}

bool Wording::asked_only(std::size_t k) const {
  return (s.asked[k] || s.asked_and_qualifier[k]) && !s.used[k] && !s.unit[k] && !s.accounted[k] && !s.choice_read[k];
}

bool Wording::its_name(std::size_t k, const InputSpec* in) const {
  return in != nullptr && (!read[k] || asked_only(k)) && s.toks[k].kind == AskTokenKind::Word && names_at(k, *in);
}

bool Wording::capability_at(std::size_t k) const {
  return every_form(k, [&](std::size_t i) {
    const std::string& w = s.forms[k].index[i];
    return s.words.title.contains(w) || s.words.symbols.contains(w);
  });
}

bool Wording::title_at(std::size_t k) const {
  return every_form(k, [&](std::size_t i) { return s.words.title.contains(s.forms[k].index[i]); });
}

bool Wording::per_item_name(std::size_t k, const InputSpec& in) const {
  return per_item_word(s.toks[k]) && ((k + 1 < s.n && names_at(k + 1, in)) || s.words.per_item[s.input_position(in)]);
}

bool Wording::name_word(std::size_t k, const InputSpec* in) const {
  if (name_of_capability[k]) return true;
  if (in == nullptr || s.toks[k].kind != AskTokenKind::Word) return false;
  if (names_at(k, *in) || per_item_name(k, *in)) return true;
  if (s.words.per_unit[s.input_position(*in)]) {
    const std::string& w = s.forms[k].text[0];
    if (w == "pu" || w == "per-unit" || (w == "per" && k + 1 < s.n && is_word(s.toks[k + 1], "unit"))) return true;
    if (w == "unit" && k > 0 && is_word(s.toks[k - 1], "per")) return true;
  }
  return false;
}

bool Wording::opens_clause(std::size_t k) const {
  return cls(k).cls == TokenClass::Function && cls(k).grammar == "conjunction" && !coordinating(s.toks[k], cls(k));
}

bool Wording::between_numbers(std::size_t k) const {
  const auto number_towards = [&](std::size_t j, bool forward) {
    while (forward ? j + 1 < s.n : j > 0) {
      j = forward ? j + 1 : j - 1;
      const AskToken& t = s.toks[j];
      if (t.kind == AskTokenKind::Number) return true;
      if (sentence_end(t) || single(t, ",;()")) return false;
    }
    return false;
  };
  return number_towards(k, false) && number_towards(k, true);
}

}  // namespace ask
