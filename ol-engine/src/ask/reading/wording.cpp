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

std::optional<std::size_t> Wording::names_another_quantity(std::size_t first, std::size_t last, const InputSpec* in) const {
  if (in == nullptr) return std::nullopt;
  // The asked phrase's qualifier running on to the value names it ("per-unit reactance for a
  // synchronous reactance of 20 ohm").
  const auto asked_only_qualifier = [&](std::size_t k) {
    return s.asked_and_qualifier[k] && !s.asked_phrase[k] && !s.asked[k] && !s.used[k] && !s.unit[k] && !s.accounted[k] &&
           !s.choice_read[k] && !s.dated[k];
  };
  // A word of the capability's name written hyphenated ("sending-end") is read as the name's,
  // and is one of a value's name as well.
  const auto name_word_at = [&](std::size_t k) {
    return s.toks[k].kind == AskTokenKind::Word && (!read[k] || s.of_name[k] || asked_only_qualifier(k)) &&
           (cls(k).cls == TokenClass::Model || cls(k).cls == TokenClass::Content || cls(k).cls == TokenClass::Unknown);
  };
  const WordSet& own = s.input_set(*in);
  // Two words of one quantity's name of the model, of the input's kind or a pure number.
  const auto pair_of_kind = [&](const std::string& m, const std::string& h) {
    const std::string pair = m < h ? m + " " + h : h + " " + m;
    return s.index.quantity_pairs.contains(s.index.kind_key(in->kind) + " " + pair) || s.index.quantity_pairs.contains("number " + pair);
  };
  const auto another = [&](const std::string& m, const std::string& h) {
    // A word that tells quantities apart in the field, before the input's own head, and names
    // another quantity of this capability ("a reactive current" beside the reactive power).
    const bool contrast = s.index.contrast_words.contains(m) && h == s.words.heads[s.input_position(*in)];
    for (std::size_t i = 0; i < s.proc.inputs.size(); ++i)
      if (&s.proc.inputs[i] != in && s.input_sets[i].contains(m) && (contrast || s.input_sets[i].contains(h))) return true;
    if (output_words != nullptr)
      for (const TextSet& o : *output_words)
        if (o.contains(m) && (contrast || o.contains(h))) return true;
    if (s.index.quantity_heads.contains(m) && !s.words.own.contains(m)) return true;
    // Both words of one quantity of the whole model ("a primary current", "a rotor resistance").
    if (pair_of_kind(m, h)) return true;
    // Words the field tells apart for this head, one of them the input's ("phase" beside the
    // "line" of a line voltage).
    return std::any_of(s.input_set(*in).begin(), s.input_set(*in).end(), [&](const std::string& x) {
      return x != h && s.index.contrasts.contains(h + " " + m + " " + x);
    });
  };
  // A word written with "-" whose pieces the input's own such word shares, but not whole
  // ("line-to-neutral" beside "line-to-line", "sending-end" beside "receiving-end").
  const auto other_hyphenated = [&](std::size_t k) {
    const TokenForms& f = s.forms[k];
    if (f.index.size() < 2 || own.contains(f.index[0])) return false;
    for (const std::string& x : own) {
      if (x.find('-') == std::string::npos) continue;
      for (std::size_t i = 1; i < f.index.size(); ++i)
        for (std::string_view piece : split_all(x, '-'))
          if (!is_stop_word(piece) && piece == f.index[i]) return true;
    }
    return false;
  };
  // The heads of the quantities of the input's kind, one of which that is no word of the input's
  // names another ("a photocurrent of 20 A" for a discharge current, "60 apparent solar time" for
  // a zenith angle).
  const TextSet* kind_heads = nullptr;
  if (auto it = s.index.kind_heads.find(s.index.kind_key(in->kind)); it != s.index.kind_heads.end())
    kind_heads = &it->second;
  const auto other_word = [&](std::size_t k) { return cls(k).model && !names_at(k, *in) && !own.contains(s.forms[k].index[0]); };
  // Where no word names the input: a head of the kind that names no input here, or two words no
  // input's that name one quantity of the model ("5 kW air-gap power" for an inverter's rating,
  // "at 0.8 pack capacity" for a power factor).
  // The start of the articles right before a.
  const auto past_articles = [&](std::size_t a) {
    while (a > 0 && cls(a - 1).cls == TokenClass::Function && cls(a - 1).grammar == "article") --a;
    return a;
  };
  const auto unnamed = [&](std::size_t a, std::size_t b) -> std::optional<std::size_t> {
    // (The last of names listed before their values, "latitude and hour angle are 50 and -45",
    // names the last value.)
    const std::size_t before = past_articles(a);
    if (before > 1 && (is_word(s.toks[before - 1], "and") || single(s.toks[before - 1], ",")) && !s.unit[before - 2] &&
        names_at(before - 2, *in))
      return std::nullopt;
    for (std::size_t k = a; k <= b; ++k) {
      if (!other_word(k)) continue;
      const std::string& h = s.forms[k].index[0];
      // (A word of the capability's name says what the values belong to: "the short-circuit
      // voltage and no-load current of the transformer are 6% and 0.3%".)
      if (kind_heads != nullptr && kind_heads->contains(h) && !names_an_input(k) && !title_at(k)) return k;
      if (!s.index.quantity_heads.contains(h)) continue;
      for (std::size_t j = a; j < k; ++j)
        if (other_word(j) && pair_of_kind(s.forms[j].index[0], h)) return j;
    }
    return std::nullopt;
  };
  // A name listed before more names and their values ("stator and rotor resistances of 0.5 ohm
  // and 0.4 ohm"): the word before "and" or "," names an input with the head h, and it is no
  // value's name already ("10 mohm series resistance, a ...").
  const auto listed_before = [&](std::size_t a, const std::string& h) {
    const bool values_listed = last + 2 < s.n && (is_word(s.toks[last + 1], "and") || single(s.toks[last + 1], ",")) &&
                               s.toks[last + 2].kind == AskTokenKind::Number;
    const std::size_t before = past_articles(a);
    if (!values_listed || before < 2 || !(is_word(s.toks[before - 1], "and") || single(s.toks[before - 1], ",")) ||
        s.toks[before - 2].kind != AskTokenKind::Word || s.unit[before - 2])
      return false;
    std::size_t j = before - 2;
    while (j > 0 && s.toks[j - 1].kind == AskTokenKind::Word && !s.unit[j - 1] && cls(j - 1).cls != TokenClass::Function) --j;
    if (j > 0 && (s.unit[j - 1] || s.toks[j - 1].kind == AskTokenKind::Number)) return false;
    const std::uint64_t listed = named_inputs(before - 2);
    for (std::size_t i = 0; i < s.proc.inputs.size() && i < 64; ++i)
      if (((listed >> i) & 1) && s.input_sets[i].contains(h)) return true;
    return false;
  };
  const auto in_stretch = [&](std::size_t a, std::size_t b) -> std::optional<std::size_t> {
    std::optional<std::size_t> head;
    for (std::size_t k = a; k <= b; ++k)
      if (names_at(k, *in)) head = k;
    if (!head) return unnamed(a, b);
    // (A unit word that names the input by its dimension stands for the input's head: "phase
    // volts" is a phase voltage; "in degrees" of a meaning is a word of it.)
    const std::string& h = unit_of_unit_word(s.toks[*head].lower) && !own.contains(s.forms[*head].index[0])
                               ? s.words.heads[s.input_position(*in)]
                               : s.forms[*head].index[0];
    // After a value or another name ("400 V and a phase current of", "induction motor, a phase
    // voltage of") the words are this value's name.
    if (listed_before(a, h)) return std::nullopt;
    for (std::size_t k = a; k < *head; ++k) {
      if (names_at(k, *in)) continue;
      if ((cls(k).model && another(s.forms[k].index[0], h)) || other_hyphenated(k)) return k;
    }
    // Words after the input's own ending the name of another quantity: one that makes one
    // quantity's name with the input's head ("800 kW real power loss" for the load's real power,
    // "1 m/s wind speed carrying the most energy"), the head of one that names no input here
    // ("60 apparent solar time" for a zenith angle), or one that makes a quantity's name with a
    // word before it ("a solar zenith angle" for the solar declination).
    for (std::size_t k = *head + 1; k <= b; ++k) {
      if (!other_word(k)) continue;
      const std::string& m = s.forms[k].index[0];
      if (pair_of_kind(m, h)) return k;
      if (k != b || !s.index.quantity_heads.contains(m)) continue;
      if (kind_heads != nullptr && kind_heads->contains(m) && !names_an_input(k)) return k;
      for (std::size_t j = a; j < k; ++j)
        if (other_word(j) && pair_of_kind(s.forms[j].index[0], m)) return j;
    }
    return std::nullopt;
  };
  std::size_t b = first;
  if (b > 0 && links_name_to_value(s.toks[b - 1])) --b;
  std::size_t a = b;
  while (a > 0 && name_word_at(a - 1)) --a;
  if (a < b)
    if (const std::optional<std::size_t> k = in_stretch(a, b - 1)) return k;
  std::size_t e = last + 1;
  while (e < s.n && name_word_at(e)) ++e;
  if (e > last + 1) return in_stretch(last + 1, e - 1);
  return std::nullopt;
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
