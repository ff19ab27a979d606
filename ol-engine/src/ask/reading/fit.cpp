// The last step of a reading: the output the question asks for, the bonus the asked words give
// the reading, and the checks of the capability's fit, each adding a reason where the question
// says what the capability does not: another result, a word it does not mention, a word that
// tells another capability of the same inputs, an asked quantity that is none of its outputs.
// The readings are then ordered and chosen among (reading.cpp).
#include <algorithm>

#include "ask/reading/choices.h"
#include "ask/reading/steps.h"
#include "ask/reading/values.h"
#include "text.h"

namespace ask {

namespace {

constexpr std::size_t kSiblings = 64;

// A word and the other form a capability's words may write it in ("rated": "rating").
std::vector<std::string> forms_of(const std::string& w) {
  const std::string_view form = capability_word_form(w);
  if (form != w) return {w, std::string(form)};
  return {w};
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

// A unit written as a word ("kilogram") for a unit the words write ("kg" of "kWh/kg").
bool names_own_unit(std::string_view lower, const WordSet& words) {
  if (const std::optional<std::string_view> named = unit_of_unit_word(lower))
    return words.contains(normalize_word(str_change_case(*named, false)));
  return false;
}

// A word the question writes that is a stop word as written or in index form ("does": "doe").
bool stop_word(std::string_view lower, const std::string& word) { return is_stop_word(lower) || is_stop_word(word); }

// What the checks share: the reading's state, the question's marks and word set, the reading
// they write the target and bonus into, and what one check finds for the next (the asked output,
// the capabilities of the same inputs, the asked phrase).
struct FitCheck {
  ReadingState& s;
  const QuestionMarks& marks;
  const WordSet& q;
  CapabilityReading& rd;
  // The words of all its inputs' and results' meanings, and their symbols (with their pieces):
  // none of them is foreign to it ("real" of "real power" asked of a capability whose target is
  // another output).
  const WordSet& meaning_words;
  const WordSet& symbol_words;
  const float threshold;
  AskedOutputChoice choice{};
  bool tied = false;                  // the asked words fit several outputs alike
  bool flow_untold = false;           // and what happens to the quantity tells none of them
  const OutputSpec* tout = nullptr;   // the target output
  const OutputSpec* wout = nullptr;   // the output whose words the asked phrase names
  std::vector<std::string> keys;      // the capabilities that take the same inputs, this one among them
  const TextSet* topic_words = nullptr;
  std::optional<WordSet> sibling_name_words;  // gathered when first needed
  QuantityPhrase pr;                          // the asked quantity

  FitCheck(ReadingState& state, const QuestionMarks& m, const WordSet& words, CapabilityReading& reading)
      : s(state), marks(m), q(words), rd(reading), meaning_words(state.words.meanings), symbol_words(state.words.symbols),
        threshold(significant_weight(state.index)) {}

  bool significant(const std::string& w) const {
    auto it = s.index.idf.find(w);
    return it != s.index.idf.end() && it->second >= threshold;
  }

  // Words of the names of the capabilities of its topic are the subject's words ("motor" for the
  // speed of an AC machine), except those of the names of capabilities that take the same inputs:
  // they tell this one from them.
  bool topic_word(const std::string& w) {
    if (topic_words == nullptr || !topic_words->contains(w)) return false;
    if (!sibling_name_words) {
      sibling_name_words.emplace();
      for (const std::string& k : keys)
        if (k != s.proc.key)
          if (const ProcedureSpec* sib = find_procedure(s.pack.procedures, k))
            for (std::string& x : text_words(sib->name)) sibling_name_words->insert(std::move(x));
    }
    return !sibling_name_words->contains(w);
  }
};

// Outputs that the asked words fit equally well: the one named by the unit it is asked in, else
// the first in the declared order, is the asked one (the answer shows every output); a note names
// the others. Of those, the ones the asked clause says by what happens to the quantity ("is
// fed"); where the words of the flow tell none of them, or several quantities, the reading asks.
void choose_asked_output(FitCheck& f) {
  const ProcedureSpec& proc = f.s.proc;
  AskedOutputChoice& choice = f.choice;
  choice = named_output_choice(f.s.index, f.s.pack, proc, f.s.toks, f.s.forms, f.marks.asked, f.q);
  f.tied = !choice.target && choice.tied.size() >= 2;
  if (f.tied)
    if (const std::optional<std::vector<std::string>> flowed =
            outputs_of_asked_flow(proc, choice.tied, f.s.toks, f.s.forms, f.marks.asked)) {
      if (flowed->empty()) {
        f.s.reasons.push_back("the question does not say which of " + joined_with_and(choice.tied) + " it asks for");
        choice.tied.clear();
        f.tied = false;
        f.flow_untold = true;
      } else if (flowed->size() == 1) {
        choice.target = (*flowed)[0];
        choice.tied.clear();
        f.tied = false;
      } else {
        choice.tied = *flowed;
      }
    }
  if (f.tied) {
    choice.target = first_of_tied_outputs(proc, choice.tied, f.marks.asked);
    std::vector<std::string> others;
    for (const std::string& t : choice.tied)
      if (t != *choice.target) others.push_back(t);
    f.rd.notes.push_back(*choice.target + " is taken; the asked words fit " + str_join(others, ", ") + " as well");
  }
  f.rd.target = choice.target;
}

// The words before the head of the target's meaning ("real" of "real power") tell it from other
// outputs of the same head word; with no such output they tell nothing. An asked phrase that
// writes the target's symbol ("ghi") names it exactly.
void check_target_words_said(FitCheck& f) {
  const ProcedureSpec& proc = f.s.proc;
  const OutputSpec* tout = f.tout;
  const auto has_rival = [&](const std::vector<std::string>& p) {
    for (std::size_t k : find_output_by_head_word(proc.outputs, normalize_word(p.back()), true))
      if (proc.outputs[k].symbol != tout->symbol) return true;
    return false;
  };
  const auto names_symbol = [&] {
    const std::string symbol = normalize_word(str_change_case(tout->symbol, false));
    for (const std::string& w : f.marks.asked.words)
      if (normalize_word(w) == symbol) return true;
    return false;
  };
  if (tout == nullptr || f.tied || f.choice.asked_as) return;
  const std::vector<std::string> p = phrase_words_of(tout->meaning, true);
  if (p.size() >= 2 && has_rival(p) && !names_symbol()) {
    std::vector<std::string> pieces;
    for (std::size_t k = 0; k + 1 < p.size(); ++k)
      for (std::string& piece : split_normalized_words(p[k], '-')) pieces.push_back(std::move(piece));
    if (std::optional<std::string> w = next_significant_word(pieces, f.q))
      f.s.reasons.push_back("the result is the '" + *w + "' one, which the question does not say");
  }
}

// The target output, or the reason that the question names none this capability gives.
void find_target(FitCheck& f) {
  if (!f.rd.target) {
    if (!f.flow_untold) f.s.reasons.push_back("the question does not name a result this capability gives");
    return;
  }
  for (const OutputSpec& o : f.s.proc.outputs)
    if (o.symbol == *f.rd.target) {
      f.tout = &o;
      break;
    }
  check_target_words_said(f);
}

// The capabilities that take the same inputs (this one among them), and the words of the names
// of its topic's capabilities.
void find_siblings(FitCheck& f) {
  const QuestionIndex& index = f.s.index;
  const ProcedureSpec& proc = f.s.proc;
  InputSignature all = input_signature(proc.inputs, false);
  all.emplace_back("*", "all");
  for (const InputSignature& sig : {input_signature(proc.inputs, true), all})
    if (auto it = index.by_inputs.find(sig); it != index.by_inputs.end())
      for (const std::string& k : it->second)
        if (std::find(f.keys.begin(), f.keys.end(), k) == f.keys.end()) f.keys.push_back(k);
  if (auto it = index.topic_name_words.find(main_topic(proc.topic)); it != index.topic_name_words.end())
    f.topic_words = &it->second;
}

// The words the capability mentions: of its index entry's groups, its meanings and symbols, and
// the words of its choices ("open rack glass glass"), gathered when first needed.
struct Mentions {
  FitCheck& f;
  const IndexEntry& entry;
  std::optional<WordSet> choice_words;

  bool own(const std::string& w) {
    if (f.symbol_words.contains(w) || f.meaning_words.contains(w)) return true;
    if (!choice_words) choice_words = choice_words_of(f.s.proc);
    return choice_words->contains(w);
  }
  bool names_own_unit_of(std::string_view lower) {
    if (const std::optional<std::string_view> named = unit_of_unit_word(lower))
      return own(normalize_word(str_change_case(*named, false)));
    return false;
  }
  bool in_capability(const std::string& word) {
    const std::vector<std::string> forms = forms_of(word);
    return std::any_of(forms.begin(), forms.end(), [&](const std::string& w) {
      return std::any_of(entry.groups.begin(), entry.groups.end(), [&](const TermGroup& g) { return g.terms.contains(w); }) ||
             own(w);
    });
  }
  void not_mentioned(const std::string& written) {
    f.s.reasons.push_back("the question asks about " + text_in_quotes_for_message(written) +
                          ", which this capability does not mention");
  }

  // An abbreviation the index knows and the capability does not mention.
  bool abbreviation_not_mentioned() {
    for (std::size_t i = 0; i < f.s.n; ++i) {
      const AskToken& t = f.s.toks[i];
      if (f.s.unit[i] || f.s.choice_read[i] || f.s.stated_or_setting[i] || f.s.object_label[i] || !is_abbreviation(t)) continue;
      const std::string w = normalize_word(t.lower);
      if (f.s.index.idf.contains(w) && !in_capability(w)) {
        not_mentioned(w);
        return true;
      }
    }
    return false;
  }

  // A significant word of the asked clause, or an abbreviation or arithmetic word, that the
  // capability does not mention; or a sign of arithmetic ("/", "+", "*", "|") in it. The words of
  // a quantity no step read ("one and a half times 20 A") have their doubt already.
  void asked_word_not_mentioned() {
    const auto [v, end] = question_verb_span(f.s.toks);
    bool done = false;
    for (std::size_t i = v; i < end && !done; ++i) {
      const AskToken& t = f.s.toks[i];
      if (f.s.unit[i] || f.s.choice_read[i] || f.s.accounted[i] || f.s.stated_or_setting[i] || f.s.object_label[i]) continue;
      if (t.kind == AskTokenKind::Word) {
        for (const auto& [lower, written] : written_pieces(t)) {
          const std::string piece = normalize_word(lower);
          if (stop_word(lower, piece) || utf8_char_count(piece) < 2) continue;
          const bool bad = (is_abbreviation(t) || is_arithmetic_word(piece))
                               ? !in_capability(piece)
                               : f.significant(piece) && !in_capability(piece) && !f.topic_word(piece) &&
                                     !names_own_unit_of(lower);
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
};

// A unit written after a number is part of a stated value, and the words of a choice read are its
// value ("open-rack glass/glass"): not words the question asks with. The first word the
// capability does not mention is the reason.
void check_words_mentioned(FitCheck& f) {
  const IndexEntry* entry = nullptr;
  for (const IndexEntry& e : f.s.index.entries)
    if (e.key == f.s.proc.key) {
      entry = &e;
      break;
    }
  if (entry == nullptr) return;
  Mentions m{f, *entry, std::nullopt};
  if (!m.abbreviation_not_mentioned()) m.asked_word_not_mentioned();
}

// Capabilities that take the same inputs, told apart by a word of the name; one that gives no
// result the question asks for is told apart by what it asks ("swept area": not the disc).
void check_siblings_told_apart(FitCheck& f) {
  if (f.keys.size() < 2) return;
  const ProcedureSpec& proc = f.s.proc;
  const WordSet name_words = significant_word_set(proc.name);
  std::size_t taken = 0;
  for (const std::string& k : f.keys) {
    if (k == proc.key) continue;
    if (taken++ == kSiblings) break;
    const ProcedureSpec* sib = find_procedure(f.s.pack.procedures, k);
    if (sib == nullptr) continue;
    if (f.rd.target) {
      const AskedOutputChoice asked = asked_output_choice(*sib, f.s.toks, f.s.forms, f.marks.asked, true);
      if (!asked.target && asked.tied.empty()) continue;
    }
    const WordSet other = significant_word_set(sib->name);
    std::vector<std::string> d;
    for (const std::string& w : name_words)
      if (!other.contains(w)) d.push_back(w);
    std::sort(d.begin(), d.end());
    if (d.empty() || std::any_of(d.begin(), d.end(), [&](const std::string& w) { return f.q.contains(w); })) continue;
    f.s.reasons.push_back("the question does not say '" + d[0] + "', which tells this capability from " + sib->name);
    break;
  }
}

// The asked quantity, and the bonus its words give the reading: the words it shares with the
// target's meaning and symbol, and 1.5 more for the primary output. An asked phrase that shares
// more words with an input is asking for that input.
void asked_quantity_bonus(FitCheck& f) {
  const ProcedureSpec& proc = f.s.proc;
  const auto [v, end] = question_verb_span(f.s.toks);
  const std::size_t start = question_verb_at(f.s.toks, v) ? v + 1 : v;
  if (!f.marks.asked.words.empty()) f.pr = quantity_phrase_words(f.s.toks, start, end);
  if (f.pr.words.empty()) f.s.reasons.push_back("the question does not say which quantity it asks for");
  WordSet aw;
  for (const std::string& w : f.pr.words) insert_significant_word(aw, w);
  for (const std::string& w : f.pr.qualifier) insert_significant_word(aw, w);
  // The output whose words the asked phrase names: the target, or the one it stands in for.
  f.wout = f.tout;
  if (f.choice.asked_as)
    for (const OutputSpec& o : proc.outputs)
      if (o.symbol == *f.choice.asked_as) f.wout = &o;
  if (f.tout == nullptr) return;
  WordSet t = word_set_from_words(text_words(f.tout->meaning));
  for (std::string& w : text_words(f.wout->meaning)) t.insert(std::move(w));
  t.insert(normalize_word(str_change_case(f.tout->symbol, false)));
  const std::size_t shared = shared_word_count(aw, t);
  float bonus = static_cast<float>(shared);
  if (f.tout->symbol == proc.primary) bonus += 1.5f;
  f.rd.bonus = bonus;
  for (const InputSpec& in : proc.inputs)
    if (shared_word_count(aw, f.s.input_set(in)) > shared) {
      f.s.reasons.push_back("the asked quantity is the input " + in.symbol);
      break;
    }
}

// Words of the asked quantity: each must be a word of the capability (its name, topic, keywords,
// meanings, the target's symbol and the symbols); a short one is a symbol unless the capability's
// own words use it ("dc" of "DC output"). The first that is not is the reason.
void check_asked_words(FitCheck& f) {
  const ProcedureSpec& proc = f.s.proc;
  WordSet cw = union_of({text_words(proc.name), text_words(proc.topic)});
  for (const std::string& k : proc.keywords)
    for (std::string& w : text_words(k)) cw.insert(std::move(w));
  if (f.tout != nullptr) {
    for (std::string& w : text_words(f.tout->meaning)) cw.insert(std::move(w));
    for (std::string& w : text_words(f.wout->meaning)) cw.insert(std::move(w));
  }
  cw.insert(f.meaning_words.begin(), f.meaning_words.end());
  const WordSet cw_words = cw;  // without the symbols
  if (f.tout != nullptr) {
    const std::string lower = str_change_case(f.tout->symbol, false);
    for (std::string& p : split_normalized_words(lower, '_')) cw.insert(std::move(p));
    cw.insert(normalize_word(lower));
  }
  cw.insert(f.symbol_words.begin(), f.symbol_words.end());
  for (std::size_t i = 0; i < f.pr.words.size(); ++i) {
    const std::string& w = f.pr.words[i];
    const std::string x = normalize_word(w);
    if (stop_word(w, x) || is_listing_word(x)) continue;
    // Words the choice of the output read as its name ("phase c").
    if (std::find(f.choice.read_words.begin(), f.choice.read_words.end(), x) != f.choice.read_words.end()) continue;
    if (utf8_char_count(x) < 3 && !(utf8_char_count(x) == 2 && cw_words.contains(x))) {
      f.s.reasons.push_back("the asked quantity is written as the symbol " + text_in_quotes_for_message(x));
      break;
    }
    const std::vector<std::string> forms = forms_of(x);
    bool ok = std::any_of(forms.begin(), forms.end(), [&](const std::string& g) { return cw.contains(g); }) ||
              names_own_unit(w, cw);
    if (!ok && w.find('-') != std::string::npos) {
      ok = true;
      for (const std::string& p : split_normalized_words(w, '-'))
        ok = ok && (utf8_char_count(p) < 3 || is_stop_word(p) || is_listing_word(p) || cw.contains(p));
    }
    if (!ok) {
      f.s.reasons.push_back("the asked " + text_in_quotes_for_message(x) + " is not a word of this capability");
      break;
    }
  }
}

// The words a qualifier of the asked quantity may write: the capability's name, its outputs'
// meanings and symbols, its inputs' meanings, its keywords, its inputs' symbols ("for X 20 ohm")
// and the values of its choice inputs ("of a delta load").
WordSet qualifier_words(const ProcedureSpec& proc) {
  WordSet cw2 = word_set_from_words(text_words(proc.name));
  for (const OutputSpec& o : proc.outputs) {
    for (std::string& w : text_words(o.meaning)) cw2.insert(std::move(w));
    cw2.insert(normalize_word(str_change_case(o.symbol, false)));
  }
  for (const InputSpec& in : proc.inputs)
    for (std::string& w : text_words(in.meaning)) cw2.insert(std::move(w));
  for (const std::string& k : proc.keywords)
    for (std::string& w : text_words(k)) cw2.insert(std::move(w));
  for (const InputSpec& in : proc.inputs) cw2.insert(normalize_word(str_change_case(in.symbol, false)));
  cw2.merge(choice_words_of(proc));
  return cw2;
}

// Words of the qualifiers: the first piece the index knows that names no result of the
// capability is the reason. A unit that the answer is asked in ("in W") names no result, and a
// word no capability knows tells nothing about this one ("star-connected").
void check_qualifier_words(FitCheck& f) {
  if (f.pr.qualifier.empty()) return;
  const WordSet cw2 = qualifier_words(f.s.proc);
  for (std::size_t k = 0; k < f.pr.qualifier.size(); ++k) {
    if (f.s.unit[f.pr.qualifier_positions[k]] || f.s.object_label[f.pr.qualifier_positions[k]]) continue;
    for (const auto& [lower, written] : written_pieces(f.s.toks[f.pr.qualifier_positions[k]])) {
      const std::string p = normalize_word(lower);
      if (is_stop_word(p) || is_listing_word(p) || !f.s.index.idf.contains(p)) continue;
      const std::vector<std::string> forms = forms_of(p);
      if (std::none_of(forms.begin(), forms.end(), [&](const std::string& g) { return cw2.contains(g); }) &&
          !f.topic_word(p) && !names_own_unit(lower, cw2)) {
        f.s.reasons.push_back("the question asks about a result of " + text_in_quotes_for_message(p) +
                              ", which this capability does not name");
        return;
      }
    }
  }
}

}  // namespace

void fit_checks(ReadingState& s, const QuestionMarks& marks, const WordSet& q, CapabilityReading& rd) {
  FitCheck f(s, marks, q, rd);
  choose_asked_output(f);
  find_target(f);
  find_siblings(f);
  check_words_mentioned(f);
  check_siblings_told_apart(f);
  asked_quantity_bonus(f);
  check_asked_words(f);
  check_qualifier_words(f);
}

}  // namespace ask
