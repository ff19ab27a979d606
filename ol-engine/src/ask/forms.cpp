/*
 * Turns a documented question with its known inputs into a template, and reads the inputs of a
 * later question that has the same wording. read_form_template trims the question to its core
 * tokens, looks for the tokens whose values give documented inputs, drops the ambiguous ones and,
 * where the form lists checks, keeps only those the checks confirm. match_form then compares a
 * question with the template token by token and reads each slot by its rule, or fills in the
 * documented value where the slot has no token. The confirmation step runs match_form on a
 * one-slot template, so checks and real questions are read by the same rules. Failures come back
 * as an empty optional or false.
 */
#include "ask/forms.h"

#include <cmath>

#include "ask/agree.h"
#include "ask/lists.h"
#include "num.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

// Bounds the work spent on one form: checks after the first 32 are not looked at, so they neither
// confirm nor refute a slot.
constexpr std::size_t kMaxChecks = 32;
// Just below 2^53 (9007199254740992), so every whole double within it is exact and the cast to a
// 64-bit integer cannot overflow.
constexpr double kLargestWholeNumber = 9e15;

// Gives none for a value that is not finite and, for an integer input, for one with a fraction or
// beyond the limit: 60 becomes the integer 60, while 60.5 makes the slot unreadable instead of
// being rounded.
std::optional<InputValue> number_value(double x, bool integer) {
  if (!std::isfinite(x)) return std::nullopt;
  if (!integer) return InputValue(x);
  if (x != std::trunc(x) || std::fabs(x) > kLargestWholeNumber) return std::nullopt;
  return InputValue(static_cast<std::int64_t>(x));
}

// Counts characters, not bytes, so a multi-byte bracket is removed whole: " [1, 2] " gives "1, 2".
// Text of fewer than two characters gives an empty string.
std::string text_without_outer_chars(std::string_view s) {
  std::vector<char32_t> chars = str_to_chars(trim_unicode_white_space(s));
  if (chars.size() < 2) return {};
  return chars_to_string(std::span<const char32_t>(chars.data() + 1, chars.size() - 2));
}

// Reads one slot from the question's token; none when the token does not give a value.
std::optional<InputValue> read_slot(const FormTemplate& form, const TokenSource& src, const AskToken& q) {
  return std::visit(
      [&](const auto& r) -> std::optional<InputValue> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, ReadNumber>) {
          return number_value(q.value, r.integer);
        } else if constexpr (std::is_same_v<R, ReadPercent>) {
          // The "%" is a token of its own that is no slot, so match_form has already required it
          // in the question: "8 %" gives 0.08.
          return InputValue(q.value / 100);
        } else if constexpr (std::is_same_v<R, ReadText>) {
          std::string s = q.text;
          if (r.negate) {
            // A leading "+" has to go before the minus is put in front, or "+5" would become
            // "-+5".
            std::size_t plus = 0;
            while (plus < s.size() && s[plus] == '+') ++plus;
            s = "-" + s.substr(plus);
          }
          // Negating a number already written with a minus gives a double minus, which cancels
          // here: "-5" becomes "--5" and then "5".
          s = str_replace_all(s, "--", "");
          // The unit comes from the template, not from the question; read_form_template marks the
          // unit's tokens exact so that the two are the same text.
          if (!r.unit.empty()) s += " " + r.unit;
          return InputValue(std::move(s));
        } else if constexpr (std::is_same_v<R, ReadNumberInUnit>) {
          // The factor is applied before the offset, the same order in which add_candidates
          // compared the documented value: with factor 1000 and offset 0, 11 becomes 11000.
          UnitParseResult u = units_parse(r.unit);
          if (!u.ok()) return std::nullopt;
          return InputValue(q.value * u.dim->factor + u.dim->offset);
        } else if constexpr (std::is_same_v<R, ReadListElement>) {
          std::optional<Json> list = read_list_value(q.text);
          // The index was taken from the form's list, so it is checked against the question's own
          // list before use.
          if (!list || r.index >= list->items().size() || !list->items()[r.index].is_number()) return std::nullopt;
          const double x = json_number_f64(list->items()[r.index]);
          if (!std::isfinite(x)) return std::nullopt;
          return number_value(x, r.integer);
        } else if constexpr (std::is_same_v<R, ReadList>) {
          std::optional<Json> list = read_list_value(q.text);
          if (!list) return std::nullopt;
          // The question's list may differ from the form's in length and values but not in
          // nesting: a flat list is refused where the form has a list of lists.
          const AskToken& t = form.tokens[src.token];
          std::optional<Json> own = t.kind == AskTokenKind::Group ? read_list_value(t.text) : std::nullopt;
          if (!own || list_depth(*own) != list_depth(*list)) return std::nullopt;
          return InputValue(std::move(*list));
        } else {
          std::optional<Json> list = read_list_value(q.text), own = read_list_value(form.tokens[src.token].text);
          if (!list || !own || list_depth(*list) != list_depth(*own)) return std::nullopt;
          std::string s = text_without_outer_chars(q.text);
          // The outer characters are cut off and square brackets put back only if the documented
          // text had them, so the input keeps its documented style.
          return InputValue(r.brackets ? "[" + s + "]" : s);
        }
      },
      src.rule);
}

// The list elements at a value position with list-element rules agree, except those the rules read.
bool list_elements_agree(const AskToken& t, const AskToken& q, const std::vector<const ReadRule*>& rules) {
  std::optional<Json> lt = read_list_value(t.text), lq = read_list_value(q.text);
  // An index only means the same element when both lists have the same length.
  if (!lt || !lq || lt->items().size() != lq->items().size()) return false;
  for (std::size_t k = 0; k < lt->items().size(); ++k) {
    bool named = false;
    for (const ReadRule* r : rules) named = named || std::get<ReadListElement>(*r).index == k;
    // An element that no rule reads stands for a documented constant, so a different number there
    // makes it another question. With [3, 5] and a rule for index 0, [4, 5] agrees and [4, 6] does
    // not.
    if (!named && !json_close(lt->items()[k], lq->items()[k])) return false;
  }
  for (const Json& e : lq->items())
    if (!e.is_number()) return false;
  return true;
}

// Decides whether a documented number makes its input an integer one: "60" and "-007" do, while
// "60.0", "1e3" and a lone sign do not.
bool is_whole_number_text(std::string_view t) {
  const bool neg = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
  // Signed or unsigned 64-bit: at most 9223372036854775808 below zero, 18446744073709551615 above.
  const std::string_view limit = neg ? "9223372036854775808" : "18446744073709551615";
  // With leading zeros gone, digit strings of equal length sort as their numbers do, so the limit
  // is tested without a conversion that could overflow.
  return t.size() < limit.size() || (t.size() == limit.size() && t <= limit);
}

// The first symbol of that name decides. The result points into the pack, and is null when the
// relation has no such symbol or the pack lacks its kind.
const PackKind* relation_symbol_kind(const Pack& pack, const RelationSpec& rel, std::string_view name) {
  for (const RelationSymbol& s : rel.symbols) {
    if (s.name != name) continue;
    auto it = pack.kinds.find(s.kind);
    return it == pack.kinds.end() ? nullptr : &it->second;
  }
  return nullptr;
}

// The finite "si" number of a formula input's documented value.
const Json* si_number(const Json& v) {
  if (!v.is_object()) return nullptr;
  const Json* si = v.find("si");
  if (si == nullptr || !si->is_number() || !std::isfinite(json_number_f64(*si))) return nullptr;
  return si;
}

// A token that may give an input. `element` is set only when the rule reads one element of a list,
// so inputs taken from different elements of one list do not count as rivals for the token.
struct Candidate {
  std::string name;
  std::size_t token;
  std::optional<std::size_t> element;
  ReadRule rule;
};

// Appends the ways token i can give the documented value of one input. Inputs of a relation are
// compared by their "si" number after unit conversion; the others by the JSON type of the
// documented value. A number token yields at most one candidate, a list one for each element that
// equals the value.
void add_candidates(const Pack& pack, const RelationSpec* rel, const std::vector<AskToken>& tokens, std::size_t i,
                    const std::string& name, const Json& value, std::vector<Candidate>& out) {
  const AskToken& t = tokens[i];
  const std::size_t n = tokens.size();
  auto add = [&](ReadRule rule, std::optional<std::size_t> element = std::nullopt) {
    out.push_back(Candidate{name, i, element, std::move(rule)});
  };
  if (rel != nullptr) {
    if (t.kind != AskTokenKind::Number) return;
    const PackKind* kind = relation_symbol_kind(pack, *rel, name);
    const Json* si = si_number(value);
    if (kind == nullptr || si == nullptr) return;
    double x = 0;
    std::string unit;
    const std::optional<UnitReading> u = read_unit_after(tokens, n, i);
    // A unit of another dimension is not applied; the number can then still count as a bare one,
    // but only for a dimensionless kind.
    if (u && dims_equal(u->unit.exponents, kind->dim)) {
      x = t.value * u->unit.factor;
      // A difference takes the unit's factor but not its offset: with an offset of 273.15, a
      // difference of 20 stays 20 instead of becoming 293.15.
      if (!kind->difference) x = x + u->unit.offset;
      unit = u->text;
    } else if (is_dimensionless(kind->dim)) {
      x = t.value;
    } else {
      return;
    }
    const double s = json_number_f64(*si);
    // The sign as written is tried first; if only the opposite sign fits, the rule negates. A
    // question that writes 5 for a documented -5 is thus read as "-5" with its unit.
    if (numbers_close(x, s, 1e-9)) {
      add(ReadText{unit, false});
    } else if (numbers_close(-x, s, 1e-9)) {
      add(ReadText{unit, true});
    }
    return;
  }
  if (t.kind == AskTokenKind::Number && value.is_number()) {
    const double v = json_number_f64(value);
    if (!std::isfinite(v)) return;
    // The plain reading goes first, then percent, then the unit, and the first that fits is the
    // only one added, so a token does not compete with itself for an input.
    if (numbers_close(t.value, v, 1e-9)) return add(ReadNumber{is_whole_number_text(value.text())});
    if (i + 1 < n && tokens[i + 1].text == "%" && numbers_close(t.value / 100, v, 1e-9)) return add(ReadPercent{});
    const std::optional<UnitReading> u = read_unit_after(tokens, n, i);
    if (u && numbers_close(t.value * u->unit.factor + u->unit.offset, v, 1e-9)) add(ReadNumberInUnit{u->text});
    return;
  }
  if (t.kind == AskTokenKind::Number && value.is_string()) {
    const std::vector<AskToken> st = tokenize(value.text());
    if (st.empty() || st[0].kind != AskTokenKind::Number || !numbers_close(st[0].value, t.value, 1e-9)) return;
    const std::string_view trimmed = trim_unicode_white_space(value.text());
    // What follows the number in the documented text must equal the unit text read from the
    // question: "4 ohm" fits a 4 followed by "ohm". A documented text with no unit gives no
    // candidate.
    const std::string_view rest =
        trim_unicode_white_space(trimmed.substr(std::min(trimmed.size(), st[0].text.size())));
    if (rest.empty()) return;
    const std::optional<UnitReading> u = read_unit_after(tokens, n, i);
    if (u && u->text == rest) add(ReadText{u->text, false});
    return;
  }
  if (t.kind != AskTokenKind::Group) return;
  if (value.is_string()) {
    const std::optional<Json> tl = read_list_value(t.text);
    if (!tl) return;
    const std::string s(trim_unicode_white_space(value.text()));
    const bool brackets = !s.empty() && s[0] == '[';
    // Documented text without brackets is wrapped for the comparison only; `brackets` remembers
    // the style, so "1, 2" is later written without them.
    const std::optional<Json> dl = read_list_value(brackets ? s : "[" + s + "]");
    if (dl && json_close(*tl, *dl)) add(ReadListText{brackets});
  } else if (value.is_array()) {
    const std::optional<Json> tl = read_list_value(t.text);
    if (tl && json_close(*tl, value)) add(ReadList{});
  } else if (value.is_number()) {
    const double v = json_number_f64(value);
    if (!std::isfinite(v)) return;
    const std::optional<Json> tl = read_list_value(t.text);
    if (!tl) return;
    // Equal elements each give a candidate: a documented 3 and the list [3, 5, 3] give two, and
    // read_form_template then drops both as ambiguous.
    for (std::size_t k = 0; k < tl->items().size(); ++k) {
      const Json& e = tl->items()[k];
      if (e.is_number() && numbers_close(json_number_f64(e), v, 1e-9))
        add(ReadListElement{k, is_whole_number_text(value.text())}, k);
    }
  }
}

// A number after "^" is an exponent, as in "m^2". It is not a value to read, nor does it count as
// a repeat of a 2 written elsewhere.
bool after_caret(const std::vector<AskToken>& tokens, std::size_t i) { return i > 0 && tokens[i - 1].text == "^"; }

// The names whose values differ between the form's and the check's inputs, or that only one has.
std::set<std::string, std::less<>> changed_inputs(const Json& a, const Json& b, bool formula) {
  std::set<std::string, std::less<>> out;
  for (const auto& [k, v] : a.members()) {
    const Json* w = b.find(k);
    if (w == nullptr || !values_agree(v, *w, formula)) out.insert(k);
  }
  for (const auto& [k, v] : b.members())
    if (a.find(k) == nullptr) out.insert(k);
  return out;
}

// match_form compares token counts without trimming, so a question has to be cut to its core range
// in the same way before it is matched with a template built from these tokens.
std::vector<AskToken> core_of(std::string_view text) {
  std::vector<AskToken> toks = tokenize(text);
  const auto [s, e] = core_token_range(toks);
  return std::vector<AskToken>(std::make_move_iterator(toks.begin() + s), std::make_move_iterator(toks.begin() + e));
}

}  // namespace

// Case matters in words of one or two characters and in those with an upper-case letter after the
// first, so "mW" and "MW" stay apart, while "Voltage" and "voltage" match.
bool is_case_significant(const AskToken& token) {
  if (token.kind != AskTokenKind::Word || is_stop_word(token.lower)) return false;
  const std::vector<char32_t> chars = str_to_chars(token.text);
  if (chars.size() < 3) return true;
  for (std::size_t k = 1; k < chars.size(); ++k)
    if (ask_is_uppercase(chars[k])) return true;
  return false;
}

// Lets groups match whatever their spacing: "[1, 2]" and "[1,2]" become the same text.
std::string strip_white_space(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (!is_unicode_white_space(utf8_next(text, i))) out.append(text.substr(start, i - start));
  }
  return out;
}

// Matches the whole question or nothing. Tokens read by a slot need only be of the form's kind;
// the rest must be the form's own words, numbers and marks. The inputs come back in the order of
// the slots.
std::optional<std::vector<NamedInput>> match_form(const FormTemplate& form, std::span<const AskToken> q) {
  const std::size_t n = q.size();
  if (n != form.tokens.size()) return std::nullopt;
  std::map<std::size_t, std::vector<const ReadRule*>> positions;
  for (const FormSlot& s : form.slots)
    if (const auto* src = std::get_if<TokenSource>(&s.source)) positions[src->token].push_back(&src->rule);
  for (std::size_t i = 0; i < n; ++i) {
    const AskToken& t = form.tokens[i];
    const AskToken& u = q[i];
    auto at = positions.find(i);
    if (at != positions.end()) {
      if (t.kind != u.kind) return std::nullopt;
      std::vector<const ReadRule*> elements;
      for (const ReadRule* r : at->second)
        if (std::holds_alternative<ReadListElement>(*r)) elements.push_back(r);
      if (!elements.empty() && !list_elements_agree(t, u, elements)) return std::nullopt;
      continue;
    }
    // Numbers that no slot reads are compared here too, so a documented value used as a fixed
    // input is not returned for a question that states another number.
    const bool strict = form.exact[i] || is_case_significant(t) || is_case_significant(u);
    bool ok = strict ? t.text == u.text : (t.kind == u.kind && t.lower == u.lower);
    if (!ok && t.kind == AskTokenKind::Group && u.kind == AskTokenKind::Group)
      ok = strip_white_space(t.lower) == strip_white_space(u.lower);
    if (!ok) return std::nullopt;
  }
  std::vector<NamedInput> out;
  out.reserve(form.slots.size());
  for (const FormSlot& s : form.slots) {
    if (const Json* fixed = std::get_if<Json>(&s.source)) {
      // No token gives this input, so the documented value is used as it stands.
      out.push_back(NamedInput{s.name, json_to_input(*fixed)});
      continue;
    }
    const TokenSource& src = std::get<TokenSource>(s.source);
    std::optional<InputValue> v = read_slot(form, src, q[src.token]);
    // One unreadable slot rejects the match, so a caller does not get a partial set of inputs.
    if (!v) return std::nullopt;
    out.push_back(NamedInput{s.name, std::move(*v)});
  }
  return out;
}

// Tests whether the rules found on the form's question also read the check's question to its
// documented inputs. Each name must have an entry in `candidates`, as the lookup is not tested. An
// input whose value did not change fails, since the token it is read from did.
bool confirm_slots_by_check(const std::vector<std::string>& names, const std::set<std::string, std::less<>>& changed,
                            const SlotCandidates& candidates, const Pack& pack, std::string_view key,
                            std::span<const AskToken> check_tokens, const Json& expected, bool si_mode) {
  const RelationSpec* rel = find_relation(pack.relations, key);
  for (const std::string& name : names) {
    if (!changed.contains(name)) return false;
    const TokenSource& cand = candidates.find(name)->second;
    FormTemplate one;
    // The template is made of the check's own tokens, so the wording matches itself and only the
    // slot's rule is put to the test.
    one.tokens.assign(check_tokens.begin(), check_tokens.end());
    one.exact.assign(check_tokens.size(), false);
    one.outcome = "SOLVED";
    one.key = std::string(key);
    one.slots.push_back(FormSlot{name, cand});
    std::optional<std::vector<NamedInput>> read = match_form(one, check_tokens);
    if (!read || read->empty()) return false;
    const InputValue& value = read->back().value;
    Json compare;
    if (rel != nullptr) {
      const RelationSymbol* sym = nullptr;
      for (const RelationSymbol& s : rel->symbols)
        if (s.name == name && sym == nullptr) sym = &s;
      if (sym == nullptr) return false;
      auto kind = pack.kinds.find(sym->kind);
      if (kind == pack.kinds.end() || input_kind(value) != InputKind::Text) return false;
      // A relation's slot yields text such as "4 ohm"; it is read back into a number by the factor
      // and offset steps of add_candidates, so that it can be compared with the documented "si"
      // value.
      const std::vector<AskToken> toks = tokenize(std::get<std::string>(value));
      if (toks.empty() || toks[0].kind != AskTokenKind::Number) return false;
      double x = toks[0].value;
      if (const std::optional<UnitReading> u = read_unit_after(toks, toks.size(), 0)) {
        x = x * u->unit.factor;
        if (!kind->second.difference) x = x + u->unit.offset;
      }
      compare = Json::object({{"si", Json::number(float_repr(x))}});
    } else {
      compare = input_value_to_json(value);
    }
    const Json* want = expected.is_object() ? expected.find(name) : nullptr;
    if (want == nullptr || !values_agree(compare, *want, si_mode)) return false;
  }
  return true;
}

// Gives the half-open range left after opening phrases and closing marks are cut: "What is the
// current ?" has five tokens and gives {3, 4}, just "current".
std::pair<std::size_t, std::size_t> core_token_range(std::span<const AskToken> tokens) {
  static constexpr std::array<std::array<std::string_view, 2>, 19> kLeadPhrases = {{
      {"please", ""}, {"can", "you"}, {"could", "you"}, {"what", "is"}, {"what", "are"}, {"what's", ""},
      {"whats", ""}, {"find", ""}, {"compute", ""}, {"calculate", ""}, {"determine", ""}, {"evaluate", ""},
      {"give", ""}, {"get", ""}, {"obtain", ""}, {"tell", "me"}, {"work", "out"}, {"me", ""}, {"the", ""},
  }};
  const std::size_t n = tokens.size();
  std::size_t start = 0;
  // The list is tried again from the start after each phrase removed, so phrases may follow one
  // another in varying order: "please", "can you", "find", "the".
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& phrase : kLeadPhrases) {
      const std::size_t k = phrase[1].empty() ? 1 : 2;
      // A phrase is removed only when a token remains after it, so a question made of nothing but
      // such words keeps its last one.
      if (n - start <= k) continue;
      bool all = true;
      for (std::size_t m = 0; m < k && all; ++m)
        all = tokens[start + m].kind == AskTokenKind::Word && tokens[start + m].lower == phrase[m];
      if (all) {
        start += k, moved = true;
        break;
      }
    }
  }
  std::size_t end = n;
  // The test for empty text is needed because searching for an empty string succeeds at position
  // 0.
  while (end > start && tokens[end - 1].kind == AskTokenKind::Symbol && !tokens[end - 1].text.empty() &&
         std::string_view(".?!").find(tokens[end - 1].text) != std::string_view::npos)
    --end;
  return {start, end};
}

// Gives none when the form has no question text, when a solved form lacks its key or inputs, or
// when an input of a relation has neither a slot token nor a finite "si" number.
std::optional<FormTemplate> read_form_template(const Pack& pack, const Json& form) {
  const Json* q = form.is_object() ? form.find("q") : nullptr;
  if (q == nullptr || !q->is_string()) return std::nullopt;
  FormTemplate tpl;
  tpl.tokens = core_of(q->text());
  tpl.exact.assign(tpl.tokens.size(), false);
  tpl.outcome = pack_string_field(form, "outcome");
  const std::string key = pack_string_field(form, "key");
  // Other outcomes carry no key, target or slots, so such a template matches by its wording alone.
  if (tpl.outcome != "SOLVED") return tpl;
  const Json* inputs = form.find("inputs");
  if (key.empty() || inputs == nullptr || !inputs->is_object()) return std::nullopt;
  if (const Json* target = form.find("target"); target != nullptr && target->is_string()) tpl.target = target->text();
  tpl.key = key;

  const RelationSpec* rel = find_relation(pack.relations, key);
  const std::vector<AskToken>& tokens = tpl.tokens;
  const std::size_t n = tokens.size();
  std::vector<Candidate> cands;
  for (std::size_t i = 0; i < n; ++i) {
    if ((tokens[i].kind != AskTokenKind::Number && tokens[i].kind != AskTokenKind::Group) || after_caret(tokens, i)) continue;
    for (const auto& [name, value] : inputs->members()) add_candidates(pack, rel, tokens, i, name, value, cands);
  }
  // Only the unambiguous ones: alone on their token (and element), alone for their input, and on a
  // token whose kind and text occur nowhere else in the question.
  SlotCandidates kept;
  for (const Candidate& c : cands) {
    std::size_t on_token = 0, same_name = 0;
    for (const Candidate& d : cands) {
      // Both counts include the candidate itself, so 1 means it has no rival. If two inputs are
      // both documented as 5 and the question writes one 5, neither is kept and both become fixed
      // values.
      on_token += d.token == c.token && d.element == c.element;
      same_name += d.name == c.name;
    }
    if (on_token != 1 || same_name != 1) continue;
    bool repeated = false;
    for (std::size_t k = 0; k < n && !repeated; ++k)
      repeated = k != c.token && tokens[k].kind == tokens[c.token].kind && tokens[k].lower == tokens[c.token].lower &&
                 !after_caret(tokens, k);
    if (!repeated) kept.insert_or_assign(c.name, TokenSource{c.token, c.rule});
  }
  // Once a form has a list of checks, a slot survives only if a check confirms it: an empty list,
  // or one with no usable check, leaves every input fixed.
  if (const Json* checks = form.find("checks"); checks != nullptr && checks->is_array()) {
    std::set<std::string, std::less<>> confirmed, refuted;
    const std::size_t count = std::min(checks->items().size(), kMaxChecks);
    for (std::size_t c = 0; c < count; ++c) {
      const Json& check = checks->items()[c];
      const Json* cq = check.is_object() ? check.find("q") : nullptr;
      const Json* ci = check.is_object() ? check.find("inputs") : nullptr;
      if (cq == nullptr || !cq->is_string() || ci == nullptr || !ci->is_object()) continue;
      const std::vector<AskToken> ct = core_of(cq->text());
      if (ct.size() != n) continue;
      std::optional<std::size_t> p;
      bool single = true;
      // A check is usable when exactly one token differs from the form's question, so that a
      // change of inputs can be put down to that token.
      for (std::size_t k = 0; k < n && single; ++k) {
        if (tokens[k].text == ct[k].text) continue;
        single = !p.has_value();
        p = k;
      }
      if (!p || !single) continue;
      std::vector<std::string> at;
      for (const auto& [name, value] : inputs->members()) {
        auto it = kept.find(name);
        if (it != kept.end() && it->second.token == *p) at.push_back(name);
      }
      if (at.empty()) continue;
      const auto changed = changed_inputs(*inputs, *ci, rel != nullptr);
      // Equal sizes, together with the test that each name changed, mean that the inputs read from
      // the token are exactly those that changed. If a list gives two inputs and the check changes
      // only one, both are refuted.
      const bool ok = at.size() == changed.size() &&
                      confirm_slots_by_check(at, changed, kept, pack, key, ct, *ci, rel != nullptr);
      (ok ? confirmed : refuted).insert(at.begin(), at.end());
    }
    // A single refutation outweighs any number of confirmations.
    std::erase_if(kept, [&](const auto& kv) { return !confirmed.contains(kv.first) || refuted.contains(kv.first); });
  }
  for (const auto& [name, value] : inputs->members()) {
    auto it = kept.find(name);
    if (it != kept.end()) {
      const TokenSource& src = it->second;
      tpl.slots.push_back(FormSlot{name, src});
      const std::string* unit = nullptr;
      if (const auto* r = std::get_if<ReadText>(&src.rule)) unit = &r->unit;
      if (const auto* r = std::get_if<ReadNumberInUnit>(&src.rule)) unit = &r->unit;
      if (unit != nullptr && !unit->empty())
        if (const std::optional<UnitReading> u = read_unit_after(tokens, n, src.token))
          for (std::size_t k = src.token + 1; k < std::min(n, src.token + 1 + u->tokens); ++k) tpl.exact[k] = true;
    } else if (rel != nullptr) {
      // An unread input of a relation is fixed at its bare "si" number, not at the documented
      // object around it.
      const Json* si = si_number(value);
      if (si == nullptr) return std::nullopt;
      tpl.slots.push_back(FormSlot{name, *si});
    } else {
      tpl.slots.push_back(FormSlot{name, value});
    }
  }
  return tpl;
}

}  // namespace ask
