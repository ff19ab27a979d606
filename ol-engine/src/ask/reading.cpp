#include "ask/reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ask/agree.h"
#include "ask/lists.h"
#include "ask/words.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

constexpr std::size_t kRunNumbers = 2000;
constexpr std::size_t kSiblings = 64;
constexpr float kUniqueDimensionBonus = 1.0f;

bool single(const AskToken& t, std::string_view chars) {
  return t.text.size() == 1 && chars.find(t.text[0]) != std::string_view::npos;
}
bool is_word(const AskToken& t, std::string_view w) { return t.kind == AskTokenKind::Word && t.lower == w; }

const DimExponents* kind_dim(const Pack& pack, const std::string& kind) {
  auto it = pack.kinds.find(kind);
  return it == pack.kinds.end() ? nullptr : &it->second.dim;
}
bool dimensioned(const Pack& pack, const std::string& kind) {
  const DimExponents* d = kind_dim(pack, kind);
  return d != nullptr && !is_dimensionless(*d);
}
bool unit_fits(const Pack& pack, const std::string& kind, const std::optional<UnitReading>& u) {
  const DimExponents* d = kind_dim(pack, kind);
  return u && d != nullptr && dims_equal(u->unit.exponents, *d);
}
bool no_unit_or_dimensionless(const std::optional<UnitReading>& u) { return !u || is_dimensionless(u->unit.exponents); }

bool is_number_type(const std::string& t) { return t.empty() || t == "number" || t == "integer"; }
bool is_structured(const std::string& t) { return t == "vector" || t == "matrix" || t == "edges"; }

// A whole number an integer input can take: any finite one. It is placed saturated to the 64-bit
// range, so a number too large for the input is refused by the input's own range check.
bool integral_ok(double x) { return std::isfinite(x) && x == std::trunc(x); }

std::int64_t saturating_int(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

std::size_t value_depth(const Json& v) {
  std::size_t d = 0;
  for (const Json* p = &v; p->is_array(); p = &p->items()[0]) {
    ++d;
    if (p->items().empty()) break;
  }
  return d;
}
bool fits(const InputSpec& in, std::size_t depth) {
  return (in.type == "vector" && depth == 1) || ((in.type == "matrix" || in.type == "edges") && depth == 2);
}

bool is_abbreviation(const AskToken& t) {
  if (t.kind != AskTokenKind::Word) return false;
  const std::vector<char32_t> chars = str_to_chars(t.text);
  if (chars.size() < 2) return false;
  bool letter = false;
  for (char32_t c : chars) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !ask_is_uppercase(c)) return false;
    letter = letter || !digit;
  }
  return letter;
}

WordSet union_of(std::initializer_list<std::vector<std::string>> lists) {
  WordSet s;
  for (const auto& l : lists) s.insert(l.begin(), l.end());
  return s;
}

// The words of the choices of the procedure's choice inputs ("open rack glass glass").
WordSet choice_words_of(const ProcedureSpec& proc) {
  WordSet out;
  for (const InputSpec& in : proc.inputs)
    if (in.type == "choice")
      for (const std::string& c : in.choices)
        for (const std::string& w : symbol_phrase_words(c)) out.insert(normalize_word(w));
  return out;
}

// The choices of a choice input whose words stand in the question's word pieces, in order.
std::vector<const std::string*> written_choices(const InputSpec& in, const std::vector<std::string>& pieces) {
  std::vector<const std::string*> matches;
  for (const std::string& choice : in.choices) {
    const std::vector<std::string> words = symbol_phrase_words(choice);
    if (words.empty() || words.size() > pieces.size()) continue;
    for (std::size_t s = 0; s + words.size() <= pieces.size(); ++s)
      if (std::equal(words.begin(), words.end(), pieces.begin() + static_cast<std::ptrdiff_t>(s))) {
        matches.push_back(&choice);
        break;
      }
  }
  return matches;
}

// The tokens of the units written after numbers ("m", "/", "s" of "10 m/s") and after the word
// "in" (the unit an answer is asked in: "in kWh/kg").
std::vector<bool> unit_tokens(std::span<const AskToken> toks) {
  const std::size_t n = toks.size();
  std::vector<bool> unit(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    const bool after_in = is_word(toks[k], "in");
    if (!after_in && (toks[k].kind != AskTokenKind::Number || (k > 0 && toks[k - 1].text == "^"))) continue;
    if (const std::optional<UnitReading> u = read_unit_after(toks, n, k))
      for (std::size_t j = k + 1; j <= k + u->tokens && j < n; ++j) unit[j] = true;
  }
  return unit;
}

// The tokens that name the asked quantity: the asked phrase, and the words of its qualifier that
// the capability's name holds ("efficiency of a fuel-cell stack": the thing the result belongs
// to); with `qualifier`, the whole qualifier ("of a delta load").
std::vector<bool> asked_tokens(const QuestionMarks& marks, const ProcedureSpec& proc, bool qualifier) {
  std::vector<bool> asked = marks.asked_words;
  if (qualifier) {
    for (std::size_t k : marks.asked.qualifier_positions) asked[k] = true;
    return asked;
  }
  const WordSet name = word_set_from_words(text_words(proc.name));
  for (std::size_t k = 0; k < marks.asked.qualifier_positions.size(); ++k) {
    const std::vector<std::string> pieces = split_hyphen_words({marks.asked.qualifier[k]});
    asked[marks.asked.qualifier_positions[k]] = std::all_of(
        pieces.begin() + (pieces.size() > 1 ? 1 : 0), pieces.end(), [&](const std::string& w) { return name.contains(w); });
  }
  return asked;
}

struct Reader {
  const QuestionIndex& index;
  const Pack& pack;
  const ProcedureSpec& proc;
  std::span<const AskToken> toks;
  std::size_t n;
  std::vector<bool> used;
  const std::vector<bool>& unit;  // tokens of the units written after numbers and "in"
  const std::vector<std::string>& pieces;  // the question's word pieces
  // Tokens that name the asked quantity: they describe the result asked for, not a stated value,
  // so they give no context words to the values around them.
  const std::vector<bool> asked;
  const std::vector<bool> asked_and_qualifier;
  TextMapOf<InputValue> placed;
  std::vector<std::string> reasons;
  std::size_t unplaced = 0;
  std::vector<WordSet> input_sets;   // input_word_set of each declared input
  std::vector<WordSet> output_sets;  // output_set with the symbol's pieces, of each output

  const WordSet& input_set(const InputSpec& in) const {
    return input_sets[static_cast<std::size_t>(&in - proc.inputs.data())];
  }

  Reader(const QuestionIndex& ix, const Pack& p, const ProcedureSpec& pr, std::span<const AskToken> t,
         const QuestionMarks& m)
      : index(ix), pack(p), proc(pr), toks(t), n(t.size()), used(t.size(), false), unit(m.unit), pieces(m.pieces),
        asked(asked_tokens(m, pr, false)), asked_and_qualifier(asked_tokens(m, pr, true)) {
    for (const InputSpec& in : proc.inputs) input_sets.push_back(input_word_set(in));
  }

  void place(const std::string& symbol, InputValue v) { placed.insert_or_assign(symbol, std::move(v)); }

  // Step 1: symbol, "=" or ":", value.
  void assignments() {
    if (n < 3) return;
    for (std::size_t i = 0; i + 2 < n; ++i) {
      if (toks[i].kind != AskTokenKind::Word || !single(toks[i + 1], "=:")) continue;
      const InputSpec* x = nullptr;
      for (const InputSpec& in : proc.inputs)
        if (str_change_case(in.symbol, false) == toks[i].lower) {
          x = &in;
          break;
        }
      const std::size_t v = i + 2;
      const AskToken& tv = toks[v];
      if (x == nullptr) {
        if (index.symbols.contains(toks[i].lower) && (tv.kind == AskTokenKind::Number || tv.kind == AskTokenKind::Group)) {
          used[v] = true;
          ++unplaced;
        }
        continue;
      }
      const std::optional<UnitReading> u = read_unit_after(toks, n, v);
      std::optional<InputValue> value;
      if (tv.kind == AskTokenKind::Word) {
        if (x->type == "choice" || x->type == "text") {
          if (v == n - 1 || single(toks[v + 1], "!,.;?") || is_word(toks[v + 1], "and")) {
            value = InputValue(tv.text);
          } else {
            reasons.push_back(x->symbol + " is written as an expression this reader does not read");
          }
        }
      } else if (tv.kind == AskTokenKind::Number) {
        if (is_number_type(x->type)) {
          if (dimensioned(pack, x->kind)) {
            if (unit_fits(pack, x->kind, u)) {
              value = InputValue(tv.text + " " + u->text);
              for (std::size_t k = v + 1; k < std::min(n, v + 1 + u->tokens); ++k) used[k] = true;
            } else {
              reasons.push_back(x->symbol + " needs a unit of its kind");
            }
          } else if (no_unit_or_dimensionless(u)) {
            double val = tv.value;
            if (v + 1 < n && single(toks[v + 1], "%")) {
              val = val / 100;
              used[v + 1] = true;
            }
            value = InputValue(val);
          } else {
            reasons.push_back(x->symbol + " is a pure number, but a unit is written after it");
          }
        }
      } else if (tv.kind == AskTokenKind::Group) {
        if (!is_number_type(x->type))
          if (std::optional<Json> list = read_list_value(tv.text)) value = InputValue(std::move(*list));
      }
      if (!value) continue;
      if (placed.contains(x->symbol)) reasons.push_back(x->symbol + " is given twice");
      place(x->symbol, std::move(*value));
      used[i] = used[i + 1] = used[v] = true;
    }
  }

  bool number_at(std::size_t k) const { return k < n && toks[k].kind == AskTokenKind::Number && !used[k]; }

  // Step 2: bracketed lists and runs of numbers, placed on the vector, matrix and edges inputs.
  void lists() {
    bool has_structured = false;
    for (const InputSpec& in : proc.inputs) has_structured = has_structured || is_structured(in.type);
    std::size_t paren_groups = 0;
    for (const AskToken& t : toks) paren_groups += t.kind == AskTokenKind::Group && t.text.starts_with("(");
    std::vector<std::pair<std::size_t, Json>> cands;
    for (std::size_t i = 0; i < n; ++i) {
      const AskToken& t = toks[i];
      if (t.kind == AskTokenKind::Group && !used[i]) {
        if (t.text.starts_with("(") && paren_groups >= 2)
          reasons.push_back("points written as pairs are read only by a documented form");
        if (std::optional<Json> list = read_list_value(t.text)) {
          cands.emplace_back(i, std::move(*list));
        } else {
          reasons.push_back("a list that is not a list of numbers");
        }
        used[i] = true;
      } else if (t.kind == AskTokenKind::Number && !used[i] && has_structured) {
        std::vector<std::size_t> run{i};
        for (std::size_t j = i; run.size() < kRunNumbers;) {
          if (j + 2 < n && single(toks[j + 1], ",") && number_at(j + 2)) {
            run.push_back(j + 2);
            j += 2;
            continue;
          }
          std::optional<std::size_t> after_and;
          if (j + 2 < n && is_word(toks[j + 1], "and") && number_at(j + 2)) {
            after_and = j + 2;
          } else if (j + 3 < n && single(toks[j + 1], ",") && is_word(toks[j + 2], "and") && number_at(j + 3)) {
            after_and = j + 3;
          }
          if (after_and && !(*after_and + 1 < n && single(toks[*after_and + 1], ","))) run.push_back(*after_and);
          break;
        }
        if (run.size() >= 3) {
          Json list = Json::array();
          for (std::size_t k : run) {
            list.push(Json::number(float_repr(toks[k].value)));
            used[k] = true;
          }
          cands.emplace_back(i, std::move(list));
        }
      }
    }
    if (cands.empty()) return;
    std::vector<const InputSpec*> structured;
    for (const InputSpec& in : proc.inputs)
      if (is_structured(in.type) && !placed.contains(in.symbol)) structured.push_back(&in);
    bool in_order = true;
    if (cands.size() >= 2 && structured.size() >= 2) {
      std::vector<std::vector<float>> m;
      bool positive = false;
      for (const auto& [pos, list] : cands) {
        const std::vector<ContextWord> ctx = context_words_around(toks, pos, 0, &unit, &asked);
        std::vector<float> row;
        for (const InputSpec* in : structured) {
          row.push_back(fits(*in, value_depth(list)) ? context_score(ctx, input_set(*in), index.idf) : 0.0f);
          positive = positive || row.back() > 0.0f;
        }
        m.push_back(std::move(row));
      }
      const ScoreAssignment a = assign_by_score(m, m.size(), 1.25f);
      if (a.pairs.size() == cands.size()) {
        for (const auto& [r, c] : a.pairs) place(structured[c]->symbol, InputValue(cands[r].second));
        in_order = false;
      } else if (positive) {
        reasons.push_back("which list is which is not clear from the words before them");
      }
    }
    if (!in_order) return;
    std::size_t cursor = 0;
    for (const auto& [pos, list] : cands) {
      const std::size_t d = value_depth(list);
      std::optional<std::size_t> taken;
      for (std::size_t k = cursor; k < structured.size(); ++k) {
        if (fits(*structured[k], d)) {
          taken = k;
          break;
        }
        if (structured[k]->required) break;
        cursor = k + 1;
      }
      if (taken) {
        place(structured[*taken]->symbol, InputValue(list));
        cursor = *taken + 1;
      } else {
        ++unplaced;
      }
    }
  }

  bool compatible(const InputSpec& in, double x, bool pct, const std::optional<UnitReading>& u) const {
    bool ok = dimensioned(pack, in.kind) ? unit_fits(pack, in.kind, u) : no_unit_or_dimensionless(u);
    if (ok && in.type == "integer") ok = integral_ok(x) && !pct;
    return ok;
  }

  static WordSet output_set(const OutputSpec& o, bool with_symbol) {
    WordSet s = word_set_from_words(text_words(o.meaning));
    if (with_symbol)
      for (std::string& p : split_normalized_words(str_change_case(o.symbol, false), '_')) s.insert(std::move(p));
    return s;
  }

  // Step 3: single numbers placed by the words around them.
  void stated_numbers() {
    struct Stated {
      std::size_t token;
      bool pct;
      std::optional<UnitReading> unit;
      std::vector<ContextWord> context;
    };
    std::vector<Stated> nums;
    const auto named = index.numbered_names.find(proc.key);
    for (std::size_t k = 0; k < n; ++k) {
      if (toks[k].kind != AskTokenKind::Number || used[k] || (k > 0 && toks[k - 1].text == "^")) continue;
      // A whole number written after a word that the capability's meanings write with it
      // ("transformer 1") is part of a name, not a stated value.
      if (k > 0 && toks[k - 1].kind == AskTokenKind::Word && named != index.numbered_names.end()) {
        const std::pair<std::string, std::string> written(normalize_word(without_apostrophes(toks[k - 1].lower)), toks[k].text);
        if (std::find(named->second.begin(), named->second.end(), written) != named->second.end()) continue;
      }
      Stated s{k, k + 1 < n && single(toks[k + 1], "%"), std::nullopt, {}};
      if (!s.pct) s.unit = read_unit_after(toks, n, k);
      const std::size_t span = s.pct ? 1 : (s.unit ? s.unit->tokens : 0);
      s.context = context_words_around(toks, k, span, &unit, &asked);
      nums.push_back(std::move(s));
    }
    std::vector<const InputSpec*> inputs;
    std::vector<const WordSet*> sets;
    for (const InputSpec& in : proc.inputs)
      if (is_number_type(in.type) && !placed.contains(in.symbol)) inputs.push_back(&in), sets.push_back(&input_set(in));
    // An input that is the only open one of its dimension takes a value written in a unit of
    // that dimension even without a context word for it (the formula readings' bonus of 1).
    std::vector<float> unique_bonus(inputs.size(), 0.0f);
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      const DimExponents* d = kind_dim(pack, inputs[c]->kind);
      if (d == nullptr || is_dimensionless(*d)) continue;
      const auto same = std::count_if(inputs.begin(), inputs.end(), [&](const InputSpec* in) {
        const DimExponents* e = kind_dim(pack, in->kind);
        return e != nullptr && dims_equal(*e, *d);
      });
      if (same == 1) unique_bonus[c] = kUniqueDimensionBonus;
    }
    std::vector<std::vector<float>> m(nums.size(), std::vector<float>(inputs.size(), 0.0f));
    for (std::size_t r = 0; r < nums.size(); ++r)
      for (std::size_t c = 0; c < inputs.size(); ++c)
        if (compatible(*inputs[c], toks[nums[r].token].value, nums[r].pct, nums[r].unit))
          m[r][c] = context_score(nums[r].context, *sets[c], index.idf) + unique_bonus[c];
    ScoreAssignment a = assign_by_score(m, nums.size(), 1.5f);
    std::vector<std::size_t> required_free;
    for (std::size_t c : a.free_columns)
      if (inputs[c]->required) required_free.push_back(c);
    if (a.free_rows.size() == 1 && required_free.size() == 1) {
      const std::size_t r = a.free_rows[0], c = required_free[0];
      if (std::all_of(m[r].begin(), m[r].end(), [](float x) { return x == 0.0f; }) && lone_number_fits(*inputs[c], nums[r].unit, toks[nums[r].token].value, nums[r].context)) {
        a.pairs.emplace_back(r, c);
        a.free_rows.clear();
      }
    }
    // A value left unplaced whose unit's dimension is that of exactly one input still open, and of
    // no other value left unplaced, goes to that input: the only open one of its dimension now
    // ("50 kVA" once the losses in W are placed).
    std::vector<std::pair<std::size_t, std::size_t>> late;
    const auto dimension_of = [&](std::size_t r) -> const DimExponents* {
      const Stated& s = nums[r];
      return s.pct || !s.unit || is_dimensionless(s.unit->unit.exponents) ? nullptr : &s.unit->unit.exponents;
    };
    for (std::size_t r : a.free_rows) {
      const DimExponents* d = dimension_of(r);
      if (d == nullptr) continue;
      if (std::count_if(a.free_rows.begin(), a.free_rows.end(), [&](std::size_t r2) {
            const DimExponents* e = dimension_of(r2);
            return e != nullptr && dims_equal(*e, *d);
          }) != 1)
        continue;
      std::optional<std::size_t> col;
      std::size_t cols = 0;
      for (std::size_t c : a.free_columns) {
        if (std::any_of(a.pairs.begin(), a.pairs.end(), [&](const auto& pr) { return pr.second == c; })) continue;
        const DimExponents* e = kind_dim(pack, inputs[c]->kind);
        if (e != nullptr && dims_equal(*e, *d)) col = c, ++cols;
      }
      if (cols == 1 && compatible(*inputs[*col], toks[nums[r].token].value, false, nums[r].unit)) late.emplace_back(r, *col);
    }
    for (const auto& [r, c] : late) {
      a.pairs.emplace_back(r, c);
      unique_bonus[c] = kUniqueDimensionBonus;
      std::erase(a.free_rows, r);
    }
    // Whether the words around a value describe a result instead: only the words that name no
    // other value count. Those of the asked quantity and its qualifier name the result asked for
    // and what it belongs to; those of a choice ("lagging") name a choice input's value; those of
    // another input that takes a value name that value ("500 m site altitude on day 172"), a
    // choice input whose choice the question writes among them ("connection of the load" for "in
    // star"); those of the capability's name say what it is about, its inputs and results alike
    // ("hydrogen" of a hydrogen tank).
    WordSet named_elsewhere;
    if (!a.pairs.empty()) {
      named_elsewhere = choice_words_of(proc);
      for (const InputSpec& in : proc.inputs)
        if (placed.contains(in.symbol) || (in.type == "choice" && written_choices(in, pieces).size() == 1))
          named_elsewhere.insert(input_set(in).begin(), input_set(in).end());
      for (const auto& [r, c] : a.pairs) named_elsewhere.insert(sets[c]->begin(), sets[c]->end());
      for (std::string& w : text_words(proc.name)) named_elsewhere.insert(std::move(w));
    }
    for (const auto& [r, c] : a.pairs) {
      const InputSpec& in = *inputs[c];
      const Stated& s = nums[r];
      const AskToken& t = toks[s.token];
      const float own = context_score(s.context, *sets[c], index.idf) + unique_bonus[c];
      const std::size_t span = s.pct ? 1 : (s.unit ? s.unit->tokens : 0);
      std::vector<ContextWord> around = context_words_around(toks, s.token, span, &unit, &asked_and_qualifier);
      const WordSet& own_words = *sets[c];
      std::erase_if(around, [&](const ContextWord& w) { return named_elsewhere.contains(w.word) && !own_words.contains(w.word); });
      if (output_sets.empty())
        for (const OutputSpec& o : proc.outputs) output_sets.push_back(output_set(o, true));
      for (const WordSet& o : output_sets)
        if (context_score(around, o, index.idf) > own) {
          reasons.push_back("the words before " + t.text + " describe a result, not " + in.symbol);
          break;
        }
      const double x = t.value;
      if (dimensioned(pack, in.kind)) {
        place(in.symbol, InputValue(t.text + " " + s.unit->text));
      } else if (s.pct) {
        // A percentage of a pure number is the fraction the procedures take, whatever the meaning
        // calls it ("as a fraction or a percentage"), as in an assignment.
        place(in.symbol, InputValue(x / 100));
      } else if (in.type == "integer") {
        place(in.symbol, InputValue(saturating_int(x)));
      } else {
        place(in.symbol, InputValue(x));
      }
    }
    unplaced += a.free_rows.size();
  }

  bool lone_number_fits(const InputSpec& in, const std::optional<UnitReading>& u, double x,
                        const std::vector<ContextWord>& context) const {
    if (dimensioned(pack, in.kind) || !no_unit_or_dimensionless(u)) return false;
    if (in.type == "integer" && !integral_ok(x)) return false;
    for (const std::string& w : content_words(in.meaning))
      if (!is_listing_word(w) && utf8_char_count(w) != 1) return false;
    for (const OutputSpec& o : proc.outputs)
      if (context_score(context, output_set(o, false), index.idf) > 0.0f) return false;
    return true;
  }

  // Step 4: a choice written as its words.
  void choice_words() {
    for (const InputSpec& in : proc.inputs) {
      if (in.type != "choice" || placed.contains(in.symbol)) continue;
      const std::vector<const std::string*> matches = written_choices(in, pieces);
      if (matches.size() == 1) place(in.symbol, InputValue(*matches[0]));
      if (matches.size() >= 2) reasons.push_back("several values of " + in.symbol + " are written");
    }
  }
};

// Step 6: the asked output and the checks of the capability's fit.
void fit_checks(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& proc, std::span<const AskToken> toks,
                const QuestionMarks& marks, const std::vector<WordSet>& input_sets, const WordSet& q, AskReading& rd,
                std::vector<std::string>& reasons) {
  const std::vector<bool>& unit = marks.unit;
  const float threshold = significant_weight(index);
  const auto significant = [&](const std::string& w) {
    auto it = index.idf.find(w);
    return it != index.idf.end() && it->second >= threshold;
  };
  AskedOutputChoice choice = asked_output_choice(proc, toks, true);
  // Outputs that the asked words fit equally well: the one named by the unit it is asked in, else
  // the first in the declared order, is the asked one (the answer shows every output); a note
  // names the others.
  const bool tied = !choice.target && choice.tied.size() >= 2;
  if (tied) {
    choice.target = first_of_tied_outputs(proc, choice.tied, marks.asked);
    std::vector<std::string> others;
    for (const std::string& t : choice.tied)
      if (t != *choice.target) others.push_back(t);
    rd.notes.push_back(*choice.target + " is taken; the asked words fit " + str_join(others, ", ") + " as well");
  }
  rd.target = choice.target;
  const OutputSpec* tout = nullptr;
  if (!rd.target) {
    reasons.push_back("the question does not name a result this capability gives");
  } else {
    for (const OutputSpec& o : proc.outputs)
      if (o.symbol == *rd.target) {
        tout = &o;
        break;
      }
    // The words before the head of the target's meaning ("real" of "real power") tell it from
    // other outputs of the same head word; with no such output they tell nothing.
    const auto has_rival = [&](const std::vector<std::string>& p) {
      for (std::size_t k : find_output_by_head_word(proc.outputs, normalize_word(p.back()), true))
        if (proc.outputs[k].symbol != tout->symbol) return true;
      return false;
    };
    // An asked phrase that writes the target's symbol ("ghi") names it exactly.
    const auto names_symbol = [&] {
      const std::string symbol = normalize_word(str_change_case(tout->symbol, false));
      for (const std::string& w : marks.asked.words)
        if (normalize_word(w) == symbol) return true;
      return false;
    };
    if (tout != nullptr && !tied) {
      const std::vector<std::string> p = phrase_words_of(tout->meaning, true);
      if (p.size() >= 2 && has_rival(p) && !names_symbol()) {
        std::vector<std::string> pieces;
        for (std::size_t k = 0; k + 1 < p.size(); ++k)
          for (std::string& piece : split_normalized_words(p[k], '-')) pieces.push_back(std::move(piece));
        if (std::optional<std::string> w = next_significant_word(pieces, q))
          reasons.push_back("the result is the '" + *w + "' one, which the question does not say");
      }
    }
  }
  // The capabilities that take the same inputs (this one among them).
  std::vector<std::string> keys;
  InputSignature all = input_signature(proc.inputs, false);
  all.emplace_back("*", "all");
  for (const InputSignature& sig : {input_signature(proc.inputs, true), all})
    if (auto it = index.by_inputs.find(sig); it != index.by_inputs.end())
      for (const std::string& k : it->second)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  // Words of the names of the capabilities of its topic are the subject's words ("motor" for the
  // speed of an AC machine), except those of the names of capabilities that take the same inputs:
  // they tell this one from them.
  const TextSet* topic_words = nullptr;
  if (auto it = index.topic_name_words.find(main_topic(proc.topic)); it != index.topic_name_words.end())
    topic_words = &it->second;
  std::optional<WordSet> sibling_name_words;
  const auto topic_word = [&](const std::string& w) {
    if (topic_words == nullptr || !topic_words->contains(w)) return false;
    if (!sibling_name_words) {
      sibling_name_words.emplace();
      for (const std::string& k : keys)
        if (k != proc.key)
          if (const ProcedureSpec* sib = find_procedure(pack.procedures, k))
            for (std::string& x : text_words(sib->name)) sibling_name_words->insert(std::move(x));
    }
    return !sibling_name_words->contains(w);
  };
  const std::size_t n = toks.size();
  const IndexEntry* entry = nullptr;
  for (const IndexEntry& e : index.entries)
    if (e.key == proc.key) {
      entry = &e;
      break;
    }
  if (entry != nullptr) {
    // The words of its choices and the symbols of its labels ("SOC", "T_air" and its pieces) are
    // words the capability mentions too ("open rack glass glass"); gathered when first needed.
    std::optional<WordSet> own_words;
    const auto own = [&]() -> const WordSet& {
      if (own_words) return *own_words;
      own_words = choice_words_of(proc);
      const auto add_symbol = [&](const std::string& symbol) {
        const std::string lower = str_change_case(symbol, false);
        own_words->insert(normalize_word(lower));
        for (std::string& p : split_normalized_words(lower, '_'))
          if (!p.empty()) own_words->insert(std::move(p));
      };
      for (const InputSpec& in : proc.inputs) add_symbol(in.symbol);
      for (const OutputSpec& o : proc.outputs) add_symbol(o.symbol);
      return *own_words;
    };
    const auto in_capability = [&](const std::string& w) {
      return std::any_of(entry->groups.begin(), entry->groups.end(), [&](const TermGroup& g) { return g.terms.contains(w); }) ||
             own().contains(w);
    };
    const auto not_mentioned = [&](const std::string& w) {
      reasons.push_back("the question asks about '" + w + "', which this capability does not mention");
    };
    // A unit written after a number is part of a stated value, not a word the question asks with.
    bool done = false;
    for (std::size_t i = 0; i < n; ++i) {
      const AskToken& t = toks[i];
      if (unit[i] || !is_abbreviation(t)) continue;
      const std::string w = normalize_word(t.lower);
      if (index.idf.contains(w) && !in_capability(w)) {
        not_mentioned(w);
        done = true;
        break;
      }
    }
    const auto [v, end] = question_verb_span(toks);
    for (std::size_t i = v; i < end && !done; ++i) {
      const AskToken& t = toks[i];
      if (unit[i]) continue;
      if (t.kind == AskTokenKind::Word) {
        for (const std::string& piece : split_normalized_words(without_apostrophes(t.lower), '-')) {
          if (is_stop_word(piece) || utf8_char_count(piece) < 2) continue;
          const bool bad = (is_abbreviation(t) || is_arithmetic_word(piece))
                               ? !in_capability(piece)
                               : significant(piece) && !in_capability(piece) && !topic_word(piece);
          if (bad) {
            not_mentioned(piece);
            done = true;
            break;
          }
        }
      } else if (t.kind == AskTokenKind::Symbol && !t.text.empty() &&
                 std::string_view("/+*|").find(t.text) != std::string_view::npos) {
        not_mentioned(t.text);
        done = true;
      }
    }
  }
  // Capabilities that take the same inputs, told apart by a word of the name; one that gives no
  // result the question asks for is told apart by what it asks ("swept area": not the disc).
  if (keys.size() >= 2) {
    const WordSet s = significant_word_set(proc.name);
    std::size_t taken = 0;
    for (const std::string& k : keys) {
      if (k == proc.key) continue;
      if (taken++ == kSiblings) break;
      const ProcedureSpec* sib = find_procedure(pack.procedures, k);
      if (sib == nullptr) continue;
      if (rd.target) {
        const AskedOutputChoice asked = asked_output_choice(*sib, toks, true);
        if (!asked.target && asked.tied.empty()) continue;
      }
      const WordSet other = significant_word_set(sib->name);
      std::vector<std::string> d;
      for (const std::string& w : s)
        if (!other.contains(w)) d.push_back(w);
      std::sort(d.begin(), d.end());
      if (d.empty() || std::any_of(d.begin(), d.end(), [&](const std::string& w) { return q.contains(w); })) continue;
      reasons.push_back("the question does not say '" + d[0] + "', which tells this capability from " + sib->name);
      break;
    }
  }
  // The asked quantity.
  const auto [v, end] = question_verb_span(toks);
  const std::size_t start = question_verb_at(toks, v) ? v + 1 : v;
  QuantityPhrase pr;
  if (!marks.asked.words.empty()) pr = quantity_phrase_words(toks, start, end);
  if (pr.words.empty()) reasons.push_back("the question does not say which quantity it asks for");
  WordSet aw;
  for (const std::string& w : pr.words) insert_significant_word(aw, w);
  for (const std::string& w : pr.qualifier) insert_significant_word(aw, w);
  if (tout != nullptr) {
    WordSet t = word_set_from_words(text_words(tout->meaning));
    t.insert(normalize_word(str_change_case(tout->symbol, false)));
    const std::size_t shared = shared_word_count(aw, t);
    float bonus = static_cast<float>(shared);
    if (tout->symbol == proc.primary) bonus += 1.5f;
    rd.bonus = bonus;
    for (const InputSpec& in : proc.inputs)
      if (shared_word_count(aw, input_sets[static_cast<std::size_t>(&in - proc.inputs.data())]) > shared) {
        reasons.push_back("the asked quantity is the input " + in.symbol);
        break;
      }
  }
  // Words of the asked quantity.
  WordSet cw = union_of({text_words(proc.name), text_words(proc.topic)});
  for (const std::string& k : proc.keywords)
    for (std::string& w : text_words(k)) cw.insert(std::move(w));
  if (tout != nullptr)
    for (std::string& w : text_words(tout->meaning)) cw.insert(std::move(w));
  const WordSet cw_words = cw;  // without the target's symbol
  if (tout != nullptr) {
    const std::string lower = str_change_case(tout->symbol, false);
    for (std::string& p : split_normalized_words(lower, '_')) cw.insert(std::move(p));
    cw.insert(normalize_word(lower));
  }
  for (const std::string& w : pr.words) {
    const std::string x = normalize_word(w);
    if (is_stop_word(x) || is_listing_word(x)) continue;
    // A short word is a symbol unless the capability's own words use it ("dc" of "DC output").
    if (utf8_char_count(x) < 3 && !(utf8_char_count(x) == 2 && cw_words.contains(x))) {
      reasons.push_back("the asked quantity is written as the symbol '" + x + "'");
      break;
    }
    bool ok = cw.contains(x);
    if (!ok && w.find('-') != std::string::npos) {
      ok = true;
      for (const std::string& p : split_normalized_words(w, '-'))
        ok = ok && (utf8_char_count(p) < 3 || is_stop_word(p) || is_listing_word(p) || cw.contains(p));
    }
    if (!ok) {
      reasons.push_back("the asked '" + x + "' is not a word of this capability");
      break;
    }
  }
  // Words of the qualifiers.
  if (!pr.qualifier.empty()) {
    WordSet cw2 = word_set_from_words(text_words(proc.name));
    for (const OutputSpec& o : proc.outputs) {
      for (std::string& w : text_words(o.meaning)) cw2.insert(std::move(w));
      cw2.insert(normalize_word(str_change_case(o.symbol, false)));
    }
    for (const InputSpec& in : proc.inputs)
      for (std::string& w : text_words(in.meaning)) cw2.insert(std::move(w));
    for (const std::string& k : proc.keywords)
      for (std::string& w : text_words(k)) cw2.insert(std::move(w));
    // A qualifier may name an input by its symbol ("for X 20 ohm") or a value of a choice input
    // ("of a delta load").
    for (const InputSpec& in : proc.inputs) cw2.insert(normalize_word(str_change_case(in.symbol, false)));
    cw2.merge(choice_words_of(proc));
    bool done = false;
    for (const std::string& w : pr.qualifier) {
      for (const std::string& p : split_normalized_words(w, '-')) {
        // A word no capability knows tells nothing about this one ("star-connected").
        if (is_stop_word(p) || is_listing_word(p) || !index.idf.contains(p)) continue;
        if (!cw2.contains(p) && !topic_word(p)) {
          reasons.push_back("the question asks about a result of '" + p + "', which this capability does not name");
          done = true;
          break;
        }
      }
      if (done) break;
    }
  }
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string quoted_list(const std::vector<std::string>& xs) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) out += (i ? ", " : "") + quoted(xs[i]);
  return out + "]";
}

}  // namespace

QuestionMarks question_marks(std::span<const AskToken> tokens) {
  QuestionMarks m;
  m.unit = unit_tokens(tokens);
  m.asked = asked_phrase(tokens);
  m.asked_words.assign(tokens.size(), false);
  // The asked phrase's words, the fillers before them ("the total real loss") and the words of
  // what the answer is asked in or per ("in seconds").
  for (std::size_t k : m.asked.positions) m.asked_words[k] = true;
  if (!m.asked.words.empty())
    for (std::size_t k : m.asked.filler_positions) m.asked_words[k] = true;
  for (std::size_t k : m.asked.tail_positions) m.asked_words[k] = true;
  m.pieces = collect_word_pieces(tokens);
  return m;
}

CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens) {
  return choose_target(index, pack, procedure, tokens, question_marks(tokens));
}

CapabilityReading choose_target(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& procedure,
                                std::span<const AskToken> tokens, const QuestionMarks& marks) {
  Reader r(index, pack, procedure, tokens, marks);
  r.assignments();
  r.lists();
  r.stated_numbers();
  r.choice_words();
  WordSet q;
  for (const std::string& p : marks.pieces) q.insert(normalize_word(p));
  CapabilityReading rd;
  rd.key = procedure.key;
  const float threshold = significant_weight(index);
  // What an optional input left empty may be mentioned by: the question's words outside the
  // asked phrase (that names a result) and the units of stated values, except the words of the
  // inputs that were read.
  WordSet mentioned;
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (!r.asked[k] && !r.unit[k])
      for (std::string& p : collect_word_pieces(tokens.subspan(k, 1))) mentioned.insert(normalize_word(p));
  for (const InputSpec& in : procedure.inputs)
    if (r.placed.contains(in.symbol))
      for (const std::string& w : r.input_set(in)) mentioned.erase(w);
  for (const InputSpec& in : procedure.inputs) {
    if (auto it = r.placed.find(in.symbol); it != r.placed.end()) {
      rd.inputs.push_back(NamedInput{in.symbol, std::move(it->second)});
      r.placed.erase(it);
    } else if (in.required) {
      rd.needs.push_back(in.symbol);
    } else if (in.type != "choice") {
      for (const std::string& w : content_words(in.meaning)) {
        if (is_listing_word(w)) continue;
        auto weight = index.idf.find(w);
        if (mentioned.contains(w) && weight != index.idf.end() && weight->second >= threshold) {
          r.reasons.push_back("the question mentions '" + w + "' of the optional input " + in.symbol + ", which is not read");
          break;
        }
      }
    }
  }
  fit_checks(index, pack, procedure, tokens, marks, r.input_sets, q, rd, r.reasons);
  rd.doubts = std::move(r.reasons);
  rd.unread = r.unplaced;
  return rd;
}

void sort_readings(std::vector<AskReading>& readings) {
  std::stable_sort(readings.begin(), readings.end(), [](const AskReading& a, const AskReading& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
  });
}

void retain_readings_of(std::vector<AskReading>& readings, const std::vector<RelationSpec>& relations) {
  std::erase_if(readings, [&](const AskReading& r) { return find_relation(relations, r.key) == nullptr; });
}

std::optional<std::vector<std::string>> target_phrase_words(const Pack& pack, const AskReading& reading) {
  const ProcedureSpec* p = find_procedure(pack.procedures, reading.key);
  if (p == nullptr || p->outputs.empty() || !reading.target) return std::nullopt;
  for (const OutputSpec& o : p->outputs) {
    if (o.symbol != *reading.target) continue;
    std::vector<std::string> words;
    for (const std::string& w : phrase_words_of(o.meaning)) words.push_back(normalize_word(w));
    if (words.empty()) return std::nullopt;
    return words;
  }
  return std::nullopt;
}

std::vector<const AskReading*> alternative_readings(const Pack& pack, const AskReading& best,
                                                    std::span<const AskReading* const> rest) {
  std::vector<const AskReading*> out;
  for (const AskReading* r : rest) {
    const float near = 1.2f * r->score, far = 2.0f * r->score;
    if (best.score <= near) {
      out.push_back(r);
    } else if (best.score <= far) {
      if (r->target && best.target && *r->target == *best.target) {
        out.push_back(r);
      } else {
        const auto a = target_phrase_words(pack, *r), b = target_phrase_words(pack, best);
        if (a && b && *a == *b) out.push_back(r);
      }
    }
  }
  return out;
}

Json decide_answer(const Pack& pack, const QuestionIndex& index, const std::vector<AskReading>& readings,
                   const std::vector<ScoredEntry>& candidates, const std::vector<std::string>& notes) {
  if (readings.empty()) {
    const std::string placed = notes.empty() ? "" : " (" + str_join(notes, "; ") + ")";
    Json a = notice_answer("OUT_OF_SCOPE", "No capability of this model reads this question" + placed +
                                               ". Search the capabilities, or use a documented example.");
    a.set("alternatives", Json::array(alternatives_list(pack, scored_capability_keys(candidates, index, 4))));
    return a;
  }
  std::vector<const AskReading*> complete;
  for (const AskReading& r : readings)
    if (r.complete()) complete.push_back(&r);
  const AskReading& top = readings[0];
  if (complete.empty()) {
    std::vector<std::string> keys;
    for (const AskReading& r : readings)
      if (r.key != top.key) keys.push_back(r.key);
    return build_answer(pack, top, "reader", alternatives_list(pack, keys));
  }
  const AskReading& c0 = *complete[0];
  const std::vector<const AskReading*> rivals =
      alternative_readings(pack, c0, std::span<const AskReading* const>(complete).subspan(1));
  if (rivals.empty()) {
    const float lead = 1.5f * c0.score;
    if (top.key == c0.key || lead > top.score) return build_answer(pack, c0, "reader", {});
    Json a = build_answer(pack, top, "reader", alternatives_list(pack, {c0.key}));
    a.set("outcome", Json::string("AMBIGUOUS"));
    take_answer_entry(a);
    a.set("message", Json::string("This could be " + capability_name_kind(pack, top.key).first + " or " +
                                  capability_name_kind(pack, c0.key).first + ": choose one."));
    return a;
  }
  std::vector<std::string> keys{c0.key};
  for (const AskReading* r : rivals) keys.push_back(r->key);
  Json a = build_answer(pack, c0, "reader", alternatives_list(pack, std::vector<std::string>(keys.begin() + 1, keys.end())));
  a.set("outcome", Json::string("AMBIGUOUS"));
  take_answer_entry(a);
  a.set("message", Json::string("This question can be read by several capabilities (" + str_join(keys, ", ") +
                                "): choose one."));
  return a;
}

std::string reading_trace_line(const AskReading& r) {
  std::string key = r.key;
  const std::size_t chars = utf8_char_count(key);
  if (chars < 40) key.append(40 - chars, ' ');
  char score[64];
  std::snprintf(score, sizeof score, "%7.3f", static_cast<double>(r.score));
  return key + " score " + score + " complete " + (r.complete() ? "true" : "false") + " needs " + quoted_list(r.needs) +
         " unread " + std::to_string(r.unread) + " doubt " + quoted_list(r.doubts) + " target " +
         (r.target ? "Some(" + quoted(*r.target) + ")" : std::string("None"));
}

}  // namespace ask
