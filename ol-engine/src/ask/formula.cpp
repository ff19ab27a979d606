/*
 * Fits a question that states values and asks for a labelled quantity to the relations of a pack.
 * build_formula_terms turns the pack's term lists and labels into phrase tables, which the later
 * steps take from the question index. question_facts then reads one question into stated values,
 * situation tags, the asked label and a list of reasons for doubt. place_stated_values starts from
 * those facts and, per candidate relation, picks the asked symbol, assigns the stated values to
 * the other symbols and records what is still needed. Wording that cannot be read does not stop
 * the work; it travels along as a doubt on the reading.
 */
#include "ask/formula.h"

#include <algorithm>
#include <cmath>

#include "ask/lists.h"
#include "py/repr.h"
#include "text.h"

namespace ask {

namespace {

// Limits how far down the candidate list place_stated_values looks. Skipped candidates count
// towards it too.
constexpr std::size_t kFormulaCandidates = 40;

// Gives a reference to a shared null for a missing key or a non-object, so callers can test the
// type directly without a presence check.
const Json& member(const Json& obj, std::string_view key) {
  static const Json null_value;
  const Json* v = obj.is_object() ? obj.find(key) : nullptr;
  return v ? *v : null_value;
}
std::string text_or_empty(const Json& v) { return v.is_string() ? v.text() : std::string(); }

// Keeps the original text for messages beside the split words used for matching. A missing list
// gives no phrases.
std::vector<TermPhrase> term_phrases(const Json& terms, std::string_view key) {
  std::vector<TermPhrase> out;
  const Json& list = member(terms, key);
  if (!list.is_array()) return out;
  for (const Json& e : list.items())
    if (e.is_string()) out.push_back(TermPhrase{e.text(), symbol_phrase_words(e.text())});
  return out;
}

// The phrase's words stand as a run of consecutive words of the list.
bool occurs(const std::vector<std::string>& phrase, const std::vector<std::string>& words) {
  // Without the empty test an empty phrase would occur in any list, because comparing an empty
  // range succeeds.
  if (phrase.empty() || phrase.size() > words.size()) return false;
  for (std::size_t s = 0; s + phrase.size() <= words.size(); ++s)
    if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<std::ptrdiff_t>(s))) return true;
  return false;
}

// Null for a kind the pack does not define. The pointer refers into the pack and must not outlive
// it.
const DimExponents* kind_dim(const Pack& pack, const std::string& kind) {
  auto it = pack.kinds.find(kind);
  return it == pack.kinds.end() ? nullptr : &it->second.dim;
}

WordSet words_of(std::vector<std::string> words) { return word_set_from_words(std::move(words)); }

}  // namespace

FormulaTerms build_formula_terms(const Pack& pack) {
  FormulaTerms ft;
  const Json& terms = pack.terms;
  ft.unsupported = term_phrases(terms, "unsupported");
  ft.sign = term_phrases(terms, "sign");
  ft.refine = term_phrases(terms, "refine");
  if (const Json& ctx = member(terms, "context"); ctx.is_array())
    for (const Json& e : ctx.items())
      if (e.is_object())
        ft.context.push_back(ContextPhrase{symbol_phrase_words(text_or_empty(member(e, "phrase"))), text_or_empty(member(e, "tag"))});
  if (const Json& imp = member(terms, "implied"); imp.is_array()) {
    for (const Json& e : imp.items()) {
      if (!e.is_object()) continue;
      const Json& role = member(e, "role");
      const Json& value = member(e, "value");
      const double x = value.is_number() ? value.as_f64().value_or(std::nan("")) : std::nan("");
      // The value is stored as text, number then unit, the same shape as a stated value's text, so
      // both can become inputs in the same way. A missing role counts as "plain".
      ft.implied.push_back(ImpliedPhrase{symbol_phrase_words(text_or_empty(member(e, "phrase"))),
                                         text_or_empty(member(e, "kind")), role.is_string() ? role.text() : "plain",
                                         float_repr(x) + " " + text_or_empty(member(e, "unit"))});
    }
  }
  if (const Json& kt = member(terms, "kind_tags"); kt.is_object())
    for (const auto& [kind, tag] : kt.members()) ft.kind_tags.emplace_back(kind, text_or_empty(tag));
  if (const Json& rd = member(terms, "role_default_tags"); rd.is_array())
    for (const Json& e : rd.items()) ft.role_default_tags.push_back(text_or_empty(e));
  for (const auto& [phrase, kr] : pack.labels)
    ft.labels.push_back(LabelPhrase{phrase, kr.first, kr.second, symbol_phrase_words(phrase), content_words(phrase)});
  // A fixed order makes the label choice in question_facts independent of how pack.labels
  // iterates: among equally long labels of one kind and role, the first one stays.
  std::sort(ft.labels.begin(), ft.labels.end(), [](const LabelPhrase& a, const LabelPhrase& b) {
    return std::tie(a.phrase, a.kind, a.role) < std::tie(b.phrase, b.kind, b.role);
  });
  return ft;
}

// Collects what the question says without looking at a particular relation. The tags from phrases
// and from dimensions must both be in place before the role_default_tags test reads them.
QuestionFacts question_facts(const QuestionIndex& index, const Pack& pack, std::span<const AskToken> toks,
                             std::span<const TokenForms> forms) {
  static const FormulaTerms kNoTerms;
  const FormulaTerms& ft = index.formula_terms ? *index.formula_terms : kNoTerms;
  const std::vector<std::string> pieces = collect_word_pieces(forms);
  QuestionFacts fx;
  const auto refused = [&](const TermPhrase& p) { fx.reasons.push_back("the wording '" + p.text + "' is not read by this reader"); };
  for (const TermPhrase& p : ft.unsupported)
    if (occurs(p.words, pieces)) refused(p);
  for (const std::vector<TermPhrase>* list : {&ft.sign, &ft.refine}) {
    for (const TermPhrase& p : *list) {
      bool hit = occurs(p.words, pieces);
      // A one-word term of six or more characters also hits longer words that start with it:
      // "upward" hits "upwards", while "down" hits only "down". Unsupported terms above need the
      // whole word.
      if (!hit && p.words.size() == 1 && p.words[0].size() >= 6)
        hit = std::any_of(pieces.begin(), pieces.end(), [&](const std::string& w) { return w.starts_with(p.words[0]); });
      if (hit) refused(p);
    }
  }
  for (const ContextPhrase& c : ft.context)
    if (occurs(c.words, pieces)) fx.tags.insert(c.tag);
  const std::size_t n = toks.size();
  for (std::size_t i = 0; i < n;) {
    const AskToken& t = toks[i];
    if (t.kind == AskTokenKind::Number) {
      // A number after "^" is an exponent, not a stated value.
      if (i > 0 && toks[i - 1].text == "^") {
        ++i;
        continue;
      }
      StatedValue v;
      std::size_t span = 0;
      if (const std::optional<UnitReading> u = read_unit_after(toks, n, i)) {
        v.text = t.text + " " + u->text;
        v.dim = u->unit.exponents;
        span = u->tokens;
      } else {
        v.text = t.text;
      }
      v.context = context_words_around(toks, forms, i, span);
      fx.values.push_back(std::move(v));
      // Steps over the number and its unit together, so a digit inside the unit is not read as
      // another value. A number at 4 with a three-token unit continues at 8.
      i += span + 1;
      continue;
    }
    if (t.kind == AskTokenKind::Group) fx.reasons.push_back("a list of values");
    ++i;
  }
  if (!fx.values.empty()) {
    for (const auto& [kind, tag] : ft.kind_tags) {
      const DimExponents* d = kind_dim(pack, kind);
      // Dimensionless kinds set no tag, since a match would say nothing about which quantity was
      // meant.
      if (d == nullptr || is_dimensionless(*d)) continue;
      if (std::any_of(fx.values.begin(), fx.values.end(), [&](const StatedValue& v) { return dims_equal(v.dim, *d); }))
        fx.tags.insert(tag);
    }
  }
  for (const std::string& tag : ft.role_default_tags)
    if (fx.tags.contains(tag)) fx.reasons.push_back("the wording sets which state a stated quantity belongs to");
  const auto [v, end] = question_verb_span(toks);
  (void)end;
  // The asked clause: "how", and the pieces at "-" of the asked phrase's words, with their
  // index forms.
  std::vector<std::string> clause_index;
  if (v < n && question_verb_of(toks[v].lower) == "how") fx.clause.push_back("how"), clause_index.push_back("how");
  for (std::size_t k : asked_phrase(toks, forms).positions) {
    fx.clause.insert(fx.clause.end(), forms[k].text_pieces().begin(), forms[k].text_pieces().end());
    clause_index.insert(clause_index.end(), forms[k].index_pieces().begin(), forms[k].index_pieces().end());
  }
  for (const std::string& x : clause_index)
    if (!is_stop_word(x)) fx.asked.insert(x);
  // The longest label found in the clause wins. Two labels of two words with different kinds or
  // roles tie and leave the label unset, but a later three-word label replaces both and clears the
  // tie.
  const LabelPhrase* best = nullptr;
  bool tie = false;
  for (const LabelPhrase& l : ft.labels) {
    if (l.words.empty() || (best != nullptr && l.words.size() < best->words.size()) || l.words.size() > fx.clause.size())
      continue;
    if (!occurs(l.words, fx.clause)) continue;
    if (best == nullptr || l.words.size() > best->words.size()) {
      best = &l, tie = false;
    } else if (l.kind != best->kind || l.role != best->role) {
      tie = true;
    }
  }
  if (best != nullptr && !tie) fx.label = AskedLabel{best->kind, best->role, best->words};
  // The label's words are normalized to compare with the index forms in asked. What is left over
  // is checked later against the chosen symbol's description.
  WordSet label_words;
  if (fx.label)
    for (const std::string& w : fx.label->words) label_words.insert(normalize_word(w));
  for (const std::string& w : fx.asked)
    if (!label_words.contains(w) && w != "how") fx.remaining.push_back(w);
  // The order matters because place_stated_values reports only the first leftover word that does
  // not fit.
  strings_insertion_sort(fx.remaining);
  return fx;
}

// Returns readings in candidate order, plus notes about the question itself, which are given even
// when no relation fits. Without an asked label no candidate is tried.
std::pair<std::vector<AskReading>, std::vector<std::string>> place_stated_values(
    const QuestionIndex& index, const Pack& pack, std::span<const AskToken> toks, std::span<const TokenForms> forms,
    const std::vector<ScoredEntry>& candidates) {
  const QuestionFacts fx = question_facts(index, pack, toks, forms);
  static const FormulaTerms kNoTerms;
  const FormulaTerms& ft = index.formula_terms ? *index.formula_terms : kNoTerms;
  std::vector<AskReading> readings;
  const std::vector<std::string> pieces = collect_word_pieces(forms);
  for (std::size_t c = 0; fx.label && c < std::min(candidates.size(), kFormulaCandidates); ++c) {
    const RelationSpec* rel = find_relation(pack.relations, index.entries[candidates[c].entry].key);
    if (rel == nullptr) continue;
    // The asked symbol: the label's kind and role ("plain" takes any role), one of them by desc.
    std::vector<const RelationSymbol*> asked;
    for (const RelationSymbol& s : rel->symbols)
      if (s.kind == fx.label->kind && (fx.label->role == "plain" || s.role == fx.label->role)) asked.push_back(&s);
    if (asked.empty()) continue;
    const RelationSymbol* a = asked[0];
    // When several symbols fit, the description sharing the most words with the asked phrase
    // decides, and it must lead alone: counts 2 and 1 pick the first, while 1 and 1 or 0 and 0
    // skip the relation.
    if (asked.size() > 1) {
      std::vector<std::pair<std::size_t, const RelationSymbol*>> counts;
      for (const RelationSymbol* s : asked) counts.emplace_back(shared_word_count(words_of(content_words(s->desc)), fx.asked), s);
      std::stable_sort(counts.begin(), counts.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
      if (counts[0].first == 0 || counts[0].first == counts[1].first) continue;
      a = counts[0].second;
    }
    // An excluded situation drops the relation, whereas a required one that is not stated only
    // adds a doubt below.
    if (std::any_of(rel->excludes.begin(), rel->excludes.end(), [&](const std::string& t) { return fx.tags.contains(t); })) continue;
    AskReading rd;
    rd.key = rel->key;
    rd.target = a->name;
    rd.score = candidates[c].score;
    for (const std::string& t : rel->requires_)
      if (!fx.tags.contains(t)) rd.doubts.push_back("the situation '" + str_replace_all(t, "_", " ") + "' is not stated");
    // others and sets run in parallel: index j means the same symbol in both and in the columns of
    // m, whose rows are the stated values.
    std::vector<const RelationSymbol*> others;
    std::vector<WordSet> sets;
    for (const RelationSymbol& s : rel->symbols) {
      if (s.name == a->name) continue;
      others.push_back(&s);
      WordSet ws = words_of(content_words(s.desc));
      for (const LabelPhrase& l : ft.labels)
        if (l.kind == s.kind && l.role == s.role) ws.insert(l.content.begin(), l.content.end());
      sets.push_back(std::move(ws));
    }
    std::vector<std::vector<float>> m(fx.values.size(), std::vector<float>(others.size(), 0.0f));
    if (!others.empty() && !pack.kinds.empty()) {
      for (std::size_t i = 0; i < fx.values.size(); ++i) {
        std::vector<std::size_t> same;
        for (std::size_t j = 0; j < others.size(); ++j) {
          const DimExponents* d = kind_dim(pack, others[j]->kind);
          if (d != nullptr && dims_equal(*d, fx.values[i].dim)) same.push_back(j);
        }
        for (std::size_t j : same) {
          float x = context_score(fx.values[i].context, sets[j], index.idf);
          // A value whose dimension fits a single symbol gains a full point, so its unit counts
          // even when the context words match nothing: a context score of 0 becomes 1. With two
          // symbols of that dimension only the context tells them apart.
          if (same.size() == 1) x += 1.0f;
          m[i][j] = x;
        }
      }
    }
    const ScoreAssignment placed = assign_by_score(m, fx.values.size(), 1.25f);
    // A stated value left without a symbol rules the relation out, so no input is silently
    // ignored.
    if (!placed.free_rows.empty()) continue;
    TextMapOf<std::string> values;
    for (const auto& [i, j] : placed.pairs) values.insert_or_assign(others[j]->name, fx.values[i].text);
    if (!others.empty()) {
      // Implied values fill only symbols that no stated value took, one symbol per phrase. The
      // role must be equal here; "plain" does not stand for any role as it does for the asked
      // symbol.
      for (const ImpliedPhrase& e : ft.implied) {
        if (!occurs(e.words, pieces)) continue;
        for (const RelationSymbol* s : others)
          if (s->kind == e.kind && s->role == e.role && !values.contains(s->name)) {
            values.emplace(s->name, e.value_text);
            break;
          }
      }
    }
    for (const RelationSymbol* s : others) {
      if (values.contains(s->name)) continue;
      // A default stops applying once one of its "unless" tags is set; the symbol is then needed
      // from the user. A symbol with a usable default is left out of both needs and inputs.
      const bool unless = s->default_value && std::any_of(s->default_value->unless.begin(), s->default_value->unless.end(),
                                                          [&](const std::string& t) { return fx.tags.contains(t); });
      if (!s->default_value || unless) rd.needs.push_back(s->name);
    }
    // Walking the relation's symbols puts the inputs in its own order, not in the order the
    // question states them.
    for (const RelationSymbol& s : rel->symbols)
      if (auto it = values.find(s.name); it != values.end()) rd.inputs.push_back(NamedInput{s.name, InputValue(it->second)});
    rd.doubts.insert(rd.doubts.end(), fx.reasons.begin(), fx.reasons.end());
    // Asked words beyond the label must appear in the symbol's description, kind or role. Kind and
    // role are split at "_", so a kind "heat_flow" accepts both "heat" and "flow".
    WordSet aset = words_of(content_words(a->desc));
    for (std::string& p : split_normalized_words(a->kind, '_')) aset.insert(std::move(p));
    for (std::string& p : split_normalized_words(a->role, '_')) aset.insert(std::move(p));
    for (const std::string& w : fx.remaining) {
      if (aset.contains(w) || is_listing_word(w)) continue;
      rd.doubts.push_back("the asked " + text_in_quotes_for_message(w) + " is not part of " + a->desc);
      break;
    }
    readings.push_back(std::move(rd));
  }
  // The same reasons also stand as doubts on each reading; here they explain the outcome when
  // there is none.
  std::vector<std::string> notes = fx.reasons;
  if (!fx.label) notes.push_back("the asked quantity is not named");
  return {std::move(readings), std::move(notes)};
}

}  // namespace ask
