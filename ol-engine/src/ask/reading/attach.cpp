// The attachment step (attach.h): the stated values and their own places, then the head of every
// word that may qualify a value, by the noun phrase it modifies or the clause it stands in.
#include "ask/reading/attach.h"

#include <algorithm>

#include "ask/accounting.h"
#include "ask/evidence.h"
#include "ask/lexicon.h"
#include "ask/reading/owner.h"
#include "text.h"

namespace ask {

namespace {

// The listing words that name the stated values together ("values", "figures", "readings").
bool names_the_values(const ReadingState& s, std::size_t k) {
  return s.toks[k].kind == AskTokenKind::Word && is_listing_word(s.forms[k].index[0]);
}


struct Attacher {
  const Wording& w;
  const ReadingState& s;
  Attachment& a;
  std::vector<std::size_t> value_at;  // of each token, the value it is a token of (values.size() for none)

  bool mark(std::size_t k, std::string_view chars) const { return single(s.toks[k], chars); }
  // How far the value v stands from the token k.
  std::size_t distance(std::size_t v, std::size_t k) const {
    const PlacedValue& x = a.values[v];
    return k < x.first ? x.first - k : k > x.last ? k - x.last : 0;
  }
  bool number_at(std::size_t k) const {
    return s.toks[k].kind == AskTokenKind::Number || s.toks[k].kind == AskTokenKind::Group || w.cls(k).cls == TokenClass::Number;
  }
  // A hyphen joining two words or a number to a word ("100-cell").
  bool joining(std::size_t k) const {
    return s.toks[k].text == "-" && !s.toks[k].space_before && k + 1 < s.n && !s.toks[k + 1].space_before;
  }
  // A backtick: markup around a value ("`415 V`"), which the reader does not take off.
  bool markup(std::size_t k) const { return s.toks[k].text == "`"; }
  // A mark that ends a clause.
  bool clause_mark(std::size_t k) const { return sentence_end(s.toks[k]) || mark(k, ",;:()"); }

  void find_values();
  void before(PlacedValue& x) const;
  void after(PlacedValue& x, std::size_t limit) const;
  bool name_piece(std::size_t k, const InputSpec* in) const;
  bool predicate(std::size_t k) const;
  bool question_verb(std::size_t k) const;
  // A year: a whole number of four digits with no unit ("2019"); a percentage ("5 %").
  bool year_at(const PlacedValue& y) const {
    const std::string& t = s.toks[y.first].text;
    return y.first == y.last && s.toks[y.first].kind == AskTokenKind::Number && t.size() == 4 &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) && (t[0] == '1' || t[0] == '2');
  }
  bool percentage_at(const PlacedValue& y) const { return y.last == y.first + 1 && single(s.toks[y.last], "%"); }
  // Whether "do", "does" or "did" stands before k in its sentence.
  bool asked_with_do(std::size_t k) const {
    for (std::size_t j = k; j-- > 0 && !sentence_end(s.toks[j]);)
      if (is_word(s.toks[j], "do") || is_word(s.toks[j], "does") || is_word(s.toks[j], "did")) return true;
    return false;
  }
  bool colon_links(std::size_t k, const PlacedValue& x) const;
  bool begins_own_phrase(std::size_t k, const PlacedValue& x) const;
  std::size_t qualified_object(std::size_t k, const PlacedValue& x) const;
  bool excepted(std::size_t k, const PlacedValue& x) const;
  bool range_start(std::size_t p, const PlacedValue& x) const;
  std::vector<bool> in_operation;  // of each token: a mark or an operand of an operation on a value
  bool operation_word(std::size_t k) const;
  bool multiplier_word(std::size_t k) const;
  std::size_t marks_after(std::size_t k) const;
  std::size_t marks_before(std::size_t k) const;
  std::optional<std::size_t> operand_words(std::size_t k, const PlacedValue& x) const;
  std::optional<std::size_t> merge_operand(PlacedValue& x, std::size_t v, std::size_t o);
  void operations();
  void without_operand(PlacedValue& x, std::size_t m0, std::size_t m1);
  std::optional<std::size_t> aside_after_value(std::size_t k) const;
  std::optional<std::pair<std::size_t, std::size_t>> heading_values(std::size_t k) const;
  void mark_places();
  // The heads of the words outside every value's places.
  Attached noun_head(std::size_t k) const;
  // The last word of the noun phrase the word at k begins, before `limit` (k itself where no word
  // follows it).
  std::size_t phrase_end(std::size_t k, std::size_t limit) const {
    std::size_t e = k;
    while (e + 1 < limit && ((w.word_at(e + 1) && phrase_word(w.cls(e + 1)) && !w.read[e + 1]) || joining(e + 1))) ++e;
    while (e > k && !w.word_at(e)) --e;
    return e;
  }
  std::size_t phrase_end(std::size_t k) const { return phrase_end(k, s.n); }
  // Whether the clause that begins at `first` stands right after the value x, in its places: past
  // the marks that open the clause ("50 A, surging"), or at the conjunction that opens it.
  bool right_after(const PlacedValue& x, std::size_t first) const {
    std::size_t j = first;
    if (!w.opens_clause(first))
      while (j > 0 && clause_mark(j - 1) && !sentence_end(s.toks[j - 1])) --j;
    return j > 0 && j - 1 >= x.last && j - 1 <= x.end;
  }
  Attached clause_head(std::size_t k) const;
  Attached head_of_noun(std::size_t h) const;
  std::pair<std::size_t, std::size_t> clause_of(std::size_t k) const;
  void attach_rest();
};

// The values the question states, with the input each is placed on.
void Attacher::find_values() {
  std::vector<const InputSpec*> placed_at(s.n, nullptr);
  for (const InputSpec& in : s.proc.inputs)
    if (auto it = s.placed_from.find(in.symbol); it != s.placed_from.end() && s.placed.contains(in.symbol) && it->second.first < s.n)
      placed_at[it->second.first] = &in;
  for (std::size_t k = 0; k < s.n; ++k) {
    // (A number after "^" is an exponent, but where a step placed it or a unit follows it: "line
    // current ^ 3%".)
    if ((s.toks[k].kind != AskTokenKind::Number && s.toks[k].kind != AskTokenKind::Group) || s.accounted[k] || s.asked[k] ||
        s.no_value[k] || s.dated[k] ||
        (k > 0 && s.toks[k - 1].text == "^" && placed_at[k] == nullptr &&
         !(k + 1 < s.n && (s.unit[k + 1] || single(s.toks[k + 1], "%")))))
      continue;
    PlacedValue x;
    x.first = k;
    x.last = k;
    while (x.last + 1 < s.n && (s.unit[x.last + 1] || (x.last == k && single(s.toks[x.last + 1], "%")))) ++x.last;
    x.in = placed_at[k];
    if (x.in != nullptr) x.last = std::max(x.last, std::min(s.n - 1, s.placed_from.find(x.in->symbol)->second.second));
    // What the step that read it took with it, written on ("14:30").
    while (x.last + 1 < s.n && s.used[x.last + 1] && !s.toks[x.last + 1].space_before && placed_at[x.last + 1] == nullptr) ++x.last;
    a.values.push_back(x);
    k = x.last;
  }
  value_at.assign(s.n, a.values.size());
  for (std::size_t v = 0; v < a.values.size(); ++v)
    for (std::size_t k = a.values[v].first; k <= a.values[v].last; ++k) value_at[k] = v;
}

// A word right before a number that is the predicate of what stands before it ("the load draws 50
// A", "it carries 50 A", "a 500 kVA transformer ..., carries 300 kW"), no word of the value's.
bool Attacher::predicate(std::size_t k) const {
  const WordClass& c = w.cls(k);
  if (!phrase_word(c) || !c.verb() || c.qualifies() || k == 0) return false;
  const WordClass& b = w.cls(k - 1);
  if ((phrase_word(b) && b.noun() && (!w.read[k - 1] || w.asked_only(k - 1))) || function_of(b, "pronoun")) return true;
  // A quantifier standing for the items before it ("120 cells at 0.68 V each carries 150 A").
  if (function_of(b, "quantifier") || (function_of(b, "determiner") && per_item_word(s.toks[k - 1]))) return true;
  if (is_word(s.toks[k - 1], "that") || is_word(s.toks[k - 1], "which") || is_word(s.toks[k - 1], "who")) return true;
  // After a comma or "and" the subject stands further back: a verb in a form of its own (in "s" or
  // "ed") says what it does.
  const std::string& f = s.forms[k].text[0];
  return (single(s.toks[k - 1], ",;") || is_word(s.toks[k - 1], "and")) && (f.ends_with("s") || f.ends_with("ed"));
}

// The main verb of a question asked with "do" or a modal ("How much does the
// transformer ... lose at maximum efficiency?", "Will the cable ... overheat?"): a verb in its base
// form, and no noun as well, with such a word before it in a sentence that opens with it or with a
// word that asks. It says what is asked, not how a value is: it is passed over.
bool Attacher::question_verb(std::size_t k) const {
  if (!w.word_at(k) || !w.cls(k).verb() || w.cls(k).noun() || w.cls(k).cls == TokenClass::Function ||
      lexicon_lookup(s.toks[k].lower).lemma != s.toks[k].lower)
    return false;
  std::size_t start = k;
  while (start > 0 && !sentence_end(s.toks[start - 1])) --start;
  const std::string& first = s.toks[start].lower;
  const bool asks = first == "how" || first == "what" || first == "which" || first == "when" || first == "why" || first == "where";
  for (std::size_t j = k; j-- > start;) {
    // (A form of "be" or "have" takes a participle, not a base form: "What is ... give or take".)
    const std::string& aux = s.toks[j].lower;
    if ((function_of(w.cls(j), "auxiliary") && (aux == "do" || aux == "does" || aux == "did")) || function_of(w.cls(j), "modal"))
      return j == start || asks;
  }
  return false;
}

// A colon links a name to the value after it only where the word before it names the value's
// input or is a symbol ("pf: 0.8"); after any other word it ends what stands before it ("a new
// pump motor: 4 pole machine").
bool Attacher::colon_links(std::size_t k, const PlacedValue& x) const {
  if (k == 0 || !w.word_at(k - 1)) return false;
  return w.its_name(k - 1, x.in) || s.index.symbols.contains(s.toks[k - 1].lower) || s.input_symbols.contains(s.toks[k - 1].lower);
}

// The places before a value: the word right before its number; with a word linking a name to it
// ("of", "is", "=", ":"), the words back to the name's own start; the name written right before it.
void Attacher::before(PlacedValue& x) const {
  // A word that names the value's input, unread or read with the value ("R 1 ohm").
  const auto named_here = [&](std::size_t k, const InputSpec* in) {
    return w.its_name(k, in) || (in != nullptr && s.used[k] && w.word_at(k) && w.names_at(k, *in));
  };
  std::size_t k = x.first;
  bool linked = false, named = false;
  while (k > 0) {
    const std::size_t p = k - 1;
    const AskToken& t = s.toks[p];
    if (number_at(p) || sentence_end(t)) break;
    if (t.kind == AskTokenKind::Symbol) {
      // A colon after the value's name is written ends the name ("a star load: the line current
      // is 50 A").
      if (t.text == "=" || (t.text == ":" && !named && colon_links(p, x))) {
        k = p;
        linked = named = true;
        if (p > 0 && w.word_at(p - 1)) k = p - 1;  // the symbol of its assignment, and the words before it
        // A bracket between the symbol and "=" is the name's ("VL (max) = 415 V").
        if (t.text == "=" && p > 1 && s.toks[p - 1].text == ")")
          for (std::size_t j = p - 1; j-- > 0 && !sentence_end(s.toks[j]) && s.toks[j].text != ")";)
            if (s.toks[j].text == "(") {
              if (j > 0 && w.word_at(j - 1)) k = j - 1;
              break;
            }
        continue;
      }
      if (joining(p) || w.cls(p).qualifies() || (w.cls(p).operation && t.text != "-") || markup(p)) {
        k = p;
        continue;
      }
      // A comma after a qualifier that follows the name's colon keeps it the value's: "VL: at
      // most, 400 V".
      if (t.text == "," && p > 0 && w.word_at(p - 1) && w.cls(p - 1).qualifies() && !w.read[p - 1]) {
        std::size_t q = p - 1;
        while (q > 0 && w.word_at(q) && w.cls(q).qualifies()) --q;
        if (single(s.toks[q], ":=")) {
          k = p;
          continue;
        }
      }
      break;
    }
    // A word right after a number is that number's ("3 phase 400 V").
    if (p > 0 && number_at(p - 1) && value_at[p - 1] != value_at[x.first] && w.cls(p).cls != TokenClass::Function) break;
    // (The asked phrase's qualifier may run on to the value: "for surface tilt 30".)
    if (w.read[p] && !named_here(p, x.in) && !(w.asked_only(p) && s.asked_and_qualifier[p] && !s.asked_phrase[p])) break;
    const WordClass& c = w.cls(p);
    // A word joined to the number by a hyphen is the value's ("near-400 V").
    if (p + 2 == x.first && joining(p + 1)) {
      k = p;
      continue;
    }
    // A word of the capability's name says what the value belongs to ("an electrolyser stack of 20
    // cells").
    if (w.title_at(p) && !c.qualifies() && !named_here(p, x.in)) break;
    if (c.cls == TokenClass::Function) {
      // A value named after it ("a pack of 3.7 V cells") is linked to nothing before it, but by a
      // qualifier ("in excess of 50 A line current").
      if (links_name_to_value(t) &&
          !(x.named_after && is_word(t, "of") && !(p > 0 && w.word_at(p - 1) && w.cls(p - 1).qualifies()))) {
        linked = true;
        k = p;
        continue;
      }
      if (determiner(c)) {
        k = p;
        if (!linked) {  // the value modifies the noun after it ("a 400 V supply")
          x.modifier = true;
          break;
        }
        // The article of the value's name begins its places: "last year's survey gave a wind
        // speed of 6 m/s" (the survey is no word of them).
        if (named && !c.qualifies()) break;
        continue;
      }
      if (preposition(c)) {
        // ("from" between the value's name and its number: "VL from 400 V", "VL starting from 400 V".)
        if (range_start(p, x)) {
          k = is_word(s.toks[p - 1], "starting") ? p - 1 : p;
          continue;
        }
        // (A qualifier right before "at" and the number is the value's: "peaking at 50 A", "the
        // maximum at 400 V".)
        if (!c.qualifies() && is_word(t, "at") && p + 1 == x.first && p > 0 && w.word_at(p - 1) && w.cls(p - 1).qualifies() &&
            !w.read[p - 1] && !per_item_word(s.toks[p - 1])) {
          k = p - 1;
          continue;
        }
        if (!c.qualifies()) break;
        k = p;  // "over 400 V", "just under 2 A", "upwards of 415 V"
        continue;
      }
      if (function_of(c, "adverb") || function_of(c, "particle")) {
        k = p;
        continue;
      }
      // A function word of a qualifier class right before the number is the value's: "two 400 V";
      // so is one between the name and its link ("VL would be 400 V").
      if (c.qualifies() && (p + 1 == x.first || linked)) {
        k = p;
        continue;
      }
      break;
    }
    if (!phrase_word(c)) break;
    // Without a word linking a name, only the word right before the number and the name
    // written before it ("the maximum line current 50 A") are the value's.
    if (!linked) {
      if (p + 1 == x.first || (p + 2 == x.first && joining(p + 1))) {
        if (predicate(p) && !named_here(p, x.in)) break;
      } else if (!(named_here(p + 1, x.in) || named_here(p, x.in))) {
        break;
      }
    }
    if (named_here(p, x.in)) named = true;
    k = p;
  }
  x.from = k;
  x.named = named || linked;
}

// Whether the word at k, or a piece of it at "-", names the input `in` ("minimum-pole").
bool Attacher::name_piece(std::size_t k, const InputSpec* in) const {
  if (in == nullptr || !w.word_at(k) || (w.read[k] && !w.its_name(k, in))) return false;
  if (w.names_at(k, *in)) return true;
  const TokenForms& f = s.forms[k];
  const WordSet& set = s.input_set(*in);
  for (std::size_t i = 1; i < f.index.size(); ++i)
    if (set.contains(f.index[i]) || set.contains(capability_word_form(f.index[i]))) return true;
  return false;
}

// Whether the token at k begins a phrase of its own after a value: a word that names another
// input, a word of the capability's name, a symbol the capabilities know.
bool Attacher::begins_own_phrase(std::size_t k, const PlacedValue& x) const {
  if (!w.word_at(k)) return false;
  if (x.in != nullptr && w.names_at(k, *x.in)) return false;
  // (A function word names no input: "or above" after a value where an altitude is "above sea
  // level".)
  if ((w.names_an_input(k) && w.cls(k).cls != TokenClass::Function) || s.index.symbols.contains(s.toks[k].lower)) return true;
  return w.title_at(k) && !w.cls(k).qualifies();
}

// The last token of the object of the preposition at k where it bounds the value: its articles,
// determiners, adverbs and numerals where one of them qualifies and no noun follows ("at the most", "at the
// very least"), or with the noun phrase after them where its head qualifies ("to the limit", "at a
// maximum"); k itself where it does not, where a number is its object, or where it begins a phrase
// of its own ("from an initial pressure of 1 bar").
std::size_t Attacher::qualified_object(std::size_t k, const PlacedValue& x) const {
  std::size_t j = k + 1;
  bool qualifies = false;
  while (j < s.n && w.word_at(j) && !w.read[j] &&
         (determiner(w.cls(j)) || function_of(w.cls(j), "adverb") || function_of(w.cls(j), "numeral"))) {
    qualifies = qualifies || w.cls(j).qualifies();
    ++j;
  }
  if (j >= s.n || number_at(j)) return k;
  if (!(w.word_at(j) && phrase_word(w.cls(j)) && !w.read[j])) return qualifies && j > k + 1 ? j - 1 : k;
  // A noun phrase is the value's where its head bounds it; a qualifier that modifies a noun that
  // bounds nothing is that noun's ("at 400 V in the new building").
  const std::size_t e = phrase_end(j);
  for (std::size_t i = j; i <= e; ++i)
    if (begins_own_phrase(i, x)) return k;
  return w.cls(e).qualifies() ? e : k;
}

// The places after a value: a bracket right after it, whole; else the words after its unit up to
// the next mark, value or phrase of its own. A value no name stands before, written before a noun,
// describes that noun: the noun phrase is none of its places.
void Attacher::after(PlacedValue& x, std::size_t limit) const {
  std::size_t k = x.last + 1;
  x.to = x.end = x.last;
  if (k >= limit) return;
  if (s.toks[k].text == "(") {
    std::size_t depth = 0, e = k;
    for (; e < s.n; ++e) {
      if (s.toks[e].text == "(") ++depth;
      if (s.toks[e].text == ")" && --depth == 0) break;
    }
    if (e < s.n) {
      x.to = x.end = e;
      return;
    }
    // A bracket that does not close ("400 V (sorry, 415 V, ..."): its words to the next mark.
    for (e = k; e + 1 < s.n && !clause_mark(e + 1) && !number_at(e + 1);) ++e;
    x.to = x.end = e;
    return;
  }
  // The noun phrase after it. A value no name stands before describes the phrase's head, a noun
  // that bounds nothing; the words to the last that names its input ("3.7 V cells", "6 pole
  // motor", "a 4 minimum-pole machine") are its own.
  const std::size_t n0 = joining(k) ? k + 1 : k;
  if (!x.named && n0 < limit && w.word_at(n0) && phrase_word(w.cls(n0)) && !w.read[n0]) {
    const std::size_t e = phrase_end(n0, limit);
    std::optional<std::size_t> name;
    for (std::size_t j = n0; j <= e; ++j)
      if (name_piece(j, x.in)) name = j;
    // (Where no article stands before the value, a word that may be an adjective as well, "with
    // 415 V short", "415 V tops", says how the value is.)
    const WordClass& h = w.cls(e);
    if ((!name || *name < e) && h.noun() && !h.qualifies() && (x.modifier || !(h.pos & 4))) {
      x.described = true;
      x.to = name ? *name : x.last;
      x.end = e;
      return;
    }
  }
  for (; k < limit; ++k) {
    const AskToken& t = s.toks[k];
    if (number_at(k) || sentence_end(t)) break;
    const WordClass& c = w.cls(k);
    if (t.kind == AskTokenKind::Symbol) {
      if (joining(k) || c.qualifies() || (c.operation && t.text != "-") || markup(k)) continue;
      break;
    }
    if (w.read[k] && !(x.in != nullptr && w.its_name(k, x.in))) break;
    if (question_verb(k)) break;
    if (per_item_word(t)) continue;
    if (c.cls == TokenClass::Function) {
      if ((determiner(c) || function_of(c, "pronoun") || function_of(c, "auxiliary") || function_of(c, "modal")) && !c.qualifies())
        break;
      // (A qualifier right before a number is that number's: "at shrink 10 A".)
      const bool object = k + 1 < s.n && (number_at(k + 1) || (w.word_at(k + 1) && !w.cls(k + 1).approximation &&
                                                               (!w.cls(k + 1).qualifies() || (k + 2 < s.n && number_at(k + 2)))));
      if (preposition(c)) {
        if (!object) continue;  // "or above", "at most"
        // A phrase of its own ends the places ("at 10 m", "in series", "at the substation"), but one
        // with a word that bounds the value is of them ("at the most", "to the limit").
        const std::size_t e = qualified_object(k, x);
        if (e == k) break;
        k = e;
        continue;
      }
      if (coordinating(t, c)) {
        if (!w.word_at(k + 1)) break;
        const WordClass& d = w.cls(k + 1);
        if ((determiner(d) && !d.qualifies()) || function_of(d, "pronoun") || begins_own_phrase(k + 1, x)) break;
        continue;
      }
      if (function_of(c, "adverb") || function_of(c, "particle") || c.qualifies()) continue;  // "or more"
      break;
    }
    if (begins_own_phrase(k, x)) break;
    // The verb a question opened with "do" ends with ("How much does ... at 150 kvar lose?").
    if (phrase_word(c) && c.verb() && !c.qualifies() && asked_with_do(x.first)) break;
    // A verb with an object of its own begins a phrase ("60 Hz running at 1450 rpm").
    if (phrase_word(c) && c.verb() && !c.qualifies() && k + 1 < s.n) {
      const WordClass& d = w.cls(k + 1);
      const bool object = k + 2 < s.n && (number_at(k + 2) || w.word_at(k + 2));
      if (number_at(k + 1) || (w.word_at(k + 1) && (determiner(d) || (preposition(d) && object)))) break;
    }
  }
  x.to = k - 1;
  // A joining mark or a conjunction left last is no word of the value's, but one that changes it
  // ("415 V plus").
  while (x.to > x.last && ((s.toks[x.to].kind == AskTokenKind::Symbol && !markup(x.to)) ||
                           (coordinating(s.toks[x.to], w.cls(x.to)) && !w.cls(x.to).qualifies())))
    --x.to;
  x.end = x.to;
}

// Whether "from" at p stands between a value's name and its number, with no "to" after the value
// that ends a range ("VL from 400 V", "VL starting from 400 V"): it says where a range starts,
// not what the value is, and holds the value.
bool Attacher::range_start(std::size_t p, const PlacedValue& x) const {
  if (x.in == nullptr || p == 0 || p + 1 != x.first || !is_word(s.toks[p], "from")) return false;
  if (x.last + 1 < s.n && (is_word(s.toks[x.last + 1], "to") || is_word(s.toks[x.last + 1], "up"))) return false;
  // (An input that is itself where something starts takes the value "from" gives: "p1 from 20 bar"
  // for an initial pressure.)
  const TextSet& name = s.words.input_names[s.input_position(*x.in)];
  for (std::string_view start : {"initial", "inlet", "start", "starting", "suction", "from"})
    if (name.contains(start)) return false;
  std::size_t q = p - 1;
  if (q > 0 && is_word(s.toks[q], "starting")) --q;
  // (What the object is made from is no range: "a 48 V pack from 3.6 V cells".)
  return w.word_at(q) && (w.its_name(q, x.in) || w.names_at(q, *x.in)) && !own_object_at(s, q);
}

// Whether a token in a value's places leaves the value as stated: the value's name, a unit, a
// function word that frames a value, an approximation, a per-item word after a value of one item,
// and, right before the number, a plain word that calls the value the ordinary one.
bool Attacher::excepted(std::size_t k, const PlacedValue& x) const {
  const WordClass& c = w.cls(k);
  const bool read = w.read[k] && !(k < x.first && w.asked_only(k) && s.asked_and_qualifier[k] && !s.asked_phrase[k]);
  if (read || c.cls == TokenClass::Number || c.cls == TokenClass::Unit || c.cls == TokenClass::List) return true;
  // A word joined to the number by a hyphen qualifies it ("sub-415 V", "near-400 V").
  if (k + 2 == x.first && joining(k + 1) && w.word_at(k)) return false;
  if (in_operation[k]) return false;
  if (c.cls == TokenClass::Mark) return !(c.qualifies() || markup(k) || (c.operation && s.toks[k].text != "-" && w.between_numbers(k)));
  if (c.approximation || w.name_word(k, x.in)) return true;
  // "respectively" pairs a run of values with the names listed before it.
  if (k > x.last && x.run_first != x.run_last && is_word(s.toks[k], "respectively")) return true;
  // A value no input takes asks for itself; a word of an input's name among its words is that
  // name's ("transfer limit during the fault 0", "a load increase of 100 MW"), and so is the word
  // it is assigned to ("lat = 1 deg").
  if (x.in == nullptr && w.word_at(k) && (w.names_an_input(k) || (k + 1 < x.first && single(s.toks[k + 1], "="))))
    return true;
  // So where the words do not tell which input a value is ("resistance 1 ohm reactance 2 ohm",
  // held "1 ohm or 2 ohm" by both).
  if (x.in != nullptr && w.word_at(k) && w.names_an_input(k) && !c.qualifies())
    if (const auto p = s.placed.find(x.in->symbol); p != s.placed.end())
      if (const auto* text = std::get_if<std::string>(&p->second); text != nullptr && text->find(" or ") != std::string::npos)
        return true;
  // The names of the values written in a run with it, listed before the run ("initial and final
  // pressure are 20 bar and 700 bar").
  for (std::size_t r = x.run_first; r <= x.run_last; ++r)
    if (a.values[r].in != nullptr && &a.values[r] != &x && w.names_at(k, *a.values[r].in)) return true;
  // A function word frames the value, but a qualifier ("nearly", "over 400 V") and a preposition of
  // extent after it with no object ("415 V or above").
  if (k < x.first && range_start(k, x)) return false;
  if (c.cls == TokenClass::Function)
    return !c.qualifies() && !(k > x.last && c.written != Qualifier::None && preposition(c));
  if (k + 1 == x.first && c.ordinary && !c.qualifies()) return true;
  // A plain word before the name it modifies ("terminal line voltage 480 V").
  if (k < x.first && !c.qualifies() && c.cls != TokenClass::Unknown && x.in != nullptr)
    for (std::size_t j = k + 1; j < x.first && w.word_at(j); ++j)
      if (w.names_at(j, *x.in)) return true;
  // A word changes a value only by its class: a qualifier holds it, and so does a token no
  // lexicon holds (a misspelling, an abbreviation); a plain word leaves it.
  return !(c.qualifies() || c.cls == TokenClass::Unknown);
}

void Attacher::mark_places() {
  for (PlacedValue& x : a.values) {
    // (The "pu" after a per-unit value is its unit, not its name.)
    x.named_after = x.in != nullptr && x.last + 1 < s.n && w.its_name(x.last + 1, x.in) && w.cls(x.last + 1).noun() &&
                    !(s.words.per_unit[s.input_position(*x.in)] && is_word(s.toks[x.last + 1], "pu"));
    before(x);
  }
  // A value's places after it end where the next value's begin.
  for (std::size_t v = 0; v < a.values.size(); ++v) after(a.values[v], v + 1 < a.values.size() ? a.values[v + 1].from : s.n);
  // The values written in a run ("20 bar and 700 bar"): only "and" or a comma between them.
  const auto joined = [&](std::size_t i) {
    for (std::size_t k = a.values[i].last + 1; k < a.values[i + 1].first; ++k)
      if (!is_word(s.toks[k], "and") && !single(s.toks[k], ",")) return false;
    return a.values[i].last + 1 < a.values[i + 1].first;
  };
  for (std::size_t v = 0; v < a.values.size(); ++v) {
    std::size_t f = v, l = v;
    while (f > 0 && joined(f - 1)) --f;
    while (l + 1 < a.values.size() && joined(l)) ++l;
    a.values[v].run_first = f;
    a.values[v].run_last = l;
  }
  // A year or a percentage no input takes, where a value's places after it end ("400 V back in
  // 2019", "as of 2019", "415 V give or take 5 %"), is that value's: a date or a tolerance of it.
  for (std::size_t v = 0; v + 1 < a.values.size(); ++v) {
    PlacedValue& x = a.values[v];
    PlacedValue& y = a.values[v + 1];
    if (x.merged || y.in != nullptr || !(year_at(y) || percentage_at(y))) continue;
    std::size_t k = x.to + 1;
    while (k < y.from && w.word_at(k) && w.cls(k).cls == TokenClass::Function && !determiner(w.cls(k))) ++k;
    bool name = false;  // (a name linked to it: "a load increase of 100 MW"; not "as of 2019")
    for (std::size_t j = y.from; j < y.first; ++j) name = name || (y.named && w.word_at(j) && phrase_word(w.cls(j)));
    if (k < y.from || name || (y.last + 1 < s.n && w.word_at(y.last + 1) && phrase_word(w.cls(y.last + 1)))) continue;
    y.merged = true;
    x.to = x.end = std::max(x.to, y.last);
  }
  // A number no input takes in a clause that names nothing, right after a value ("415 V, give or
  // take 5 %") is that value's: the clause is in the value's places.
  for (std::size_t v = 1; v < a.values.size(); ++v) {
    PlacedValue& x = a.values[v];
    PlacedValue& u = a.values[v - 1];
    // (A number a step read already, "11 kV, well, 33 kV" held as "11 kV or 33 kV", is no such.)
    if (x.in != nullptr || x.named || u.merged || s.used[x.first]) continue;
    const auto [first, last] = clause_of(x.first);
    if (!right_after(u, first)) continue;
    bool names_something = false;
    for (std::size_t i = u.last + 1; i < x.first; ++i) names_something = names_something || w.cls(i).qualifier == Qualifier::Correction;
    for (std::size_t i = first; i <= last; ++i)
      if (w.word_at(i) && !s.unit[i] &&
          ((phrase_word(w.cls(i)) && w.cls(i).noun() && !w.cls(i).verb() && !w.cls(i).qualifies()) ||
           w.cls(i).qualifier == Qualifier::Correction || w.names_an_input(i)))
        names_something = true;
    if (names_something) continue;
    x.merged = true;
    u.to = u.end = std::max(u.to, last);
  }
  operations();
  for (std::size_t v = 0; v < a.values.size(); ++v) {
    const PlacedValue& x = a.values[v];
    if (x.merged) continue;
    for (std::size_t k = x.from; k <= x.to && k < s.n; ++k) {
      if (k >= x.first && k <= x.last) continue;
      if (a.at[k].head != Head::None) continue;
      a.at[k] = Attached{Head::Value, v};
      a.holds[k] = value_at[k] < a.values.size() || !excepted(k, x);  // a merged number holds with the words
    }
  }
}

// A word that writes an operation: "x" ("2 x 415 V", "2x 415 V"), "times", "plus", "minus".
bool Attacher::operation_word(std::size_t k) const {
  if (!w.word_at(k)) return false;
  const std::string& t = s.toks[k].lower;
  // ("x" glued to the number before it is no symbol: "2x 415 V". Where the capability has a
  // symbol "X", one between a bare number and a value is none either ("transfer reactance 2 x 80
  // ohm", "X 2 x 80 ohm"), but where the number is another input's, listed with its name before
  // it, and the value after is the symbol's: "R 1 X 2 ohm".)
  const bool glued = !s.toks[k].space_before && k > 0 && s.toks[k - 1].kind == AskTokenKind::Number;
  const auto listed = [&] {
    if (!(k > 1 && w.word_at(k - 2) && (w.named_inputs(k - 2) & ~w.named_inputs(k)) != 0)) return false;
    const InputSpec* in = value_at[k + 1] < a.values.size() ? a.values[value_at[k + 1]].in : nullptr;
    return in == nullptr || w.names_at(k, *in);
  };
  const bool between = k > 0 && k + 2 < s.n && s.toks[k - 1].kind == AskTokenKind::Number &&
                       s.toks[k + 1].kind == AskTokenKind::Number && s.unit[k + 2] && !listed();
  return (t == "x" && (glued || between || !w.capability_at(k))) || t == "times" || t == "plus" || t == "minus";
}

// A word of "x" (or "\u00d7") and the digits of a multiple ("x2", "X3", "\u00d71.5") that is none
// of the capability's symbols.
bool Attacher::multiplier_word(std::size_t k) const {
  if (!w.word_at(k) || s.input_symbols.contains(s.toks[k].lower)) return false;
  std::string_view t = s.toks[k].lower;
  if (t.starts_with("x")) t.remove_prefix(1);
  else if (t.starts_with("\u00d7")) t.remove_prefix(std::string_view("\u00d7").size());
  else return false;
  if (t.empty() || t.front() == '.' || t.back() == '.') return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The last token of the marks of an operation that begin at k: a run of marks ("*", "+/-", "±"),
// one word of an operation, or "plus or minus"; k - 1 where none begins there.
std::size_t Attacher::marks_after(std::size_t k) const {
  std::size_t e = k;
  while (e < s.n && s.toks[e].kind == AskTokenKind::Symbol && w.cls(e).operation) ++e;
  if (e > k) return e - 1;
  if (!operation_word(k)) return k - 1;
  if (k + 2 < s.n && is_word(s.toks[k + 1], "or") && operation_word(k + 2)) return k + 2;
  return k;
}

// The first token of the marks of an operation that end at k; k + 1 where none ends there.
std::size_t Attacher::marks_before(std::size_t k) const {
  std::size_t b = k + 1;
  while (b > 0 && s.toks[b - 1].kind == AskTokenKind::Symbol && w.cls(b - 1).operation) --b;
  if (b <= k) return b;
  if (!operation_word(k)) return k + 1;
  if (k >= 2 && is_word(s.toks[k - 1], "or") && operation_word(k - 2)) return k - 2;
  return k;
}

// The far end of the name or symbol an operation works with, at k ("50 A - Ic", "400 V - \u0394V",
// "50 A x power factor", "k x 50 A"): after the value the words of a noun phrase, unless a value
// of their own follows them ("415 V - IL = 50 A", "400 V - line current 50 A"); before it one
// word that is not the value's own name ("line current - 50 A"). No function word, unit or word a
// step read.
std::optional<std::size_t> Attacher::operand_words(std::size_t k, const PlacedValue& x) const {
  // (A symbol of the model is one whatever else it is: "I", "delta_deg".)
  const auto plain = [&](std::size_t j) {
    return w.word_at(j) && !s.unit[j] && value_at[j] >= a.values.size() &&
           (((!w.read[j] || w.asked_only(j)) && phrase_word(w.cls(j))) || s.index.symbols.contains(s.toks[j].lower));
  };
  if (!plain(k)) return std::nullopt;
  // (A pronoun that is the subject of the verb after it is none: "400 V - I ask - 20 A".)
  if (subject_pronoun(s.toks[k]) && k + 1 < s.n && w.word_at(k + 1) && w.cls(k + 1).verb()) return std::nullopt;
  // (Nor the verb after such a pronoun: "- I ask - 20 A".)
  if (k > 0 && subject_pronoun(s.toks[k - 1]) && w.cls(k).verb()) return std::nullopt;
  // ("x" is an operand where no operand follows it, "0.3 + x", or right after a mark.)
  const bool after_mark = k > 0 && s.toks[k - 1].kind == AskTokenKind::Symbol && w.cls(k - 1).operation;
  if (operation_word(k) && !after_mark && k + 1 < s.n &&
      (number_at(k + 1) || s.toks[k + 1].text == "(" || (w.word_at(k + 1) && w.cls(k + 1).cls != TokenClass::Function)))
    return std::nullopt;
  if (k < x.first) {
    if (x.in != nullptr && w.names_at(k, *x.in)) return std::nullopt;
    // (Nor a word of another value's places: "400 V line voltage - 50 A line current".)
    for (const PlacedValue& u : a.values)
      if (&u != &x && u.last < k && k <= std::max(u.to, u.end)) return std::nullopt;
    return k;
  }
  std::size_t e = k;
  while (e + 1 < s.n && plain(e + 1) && !operation_word(e + 1)) ++e;
  if (e + 1 < s.n && (single(s.toks[e + 1], "=:") || number_at(e + 1))) return std::nullopt;
  return e;
}

// Takes the operand at o into the value x's places, where it is a number no other input takes
// (the value is merged into x), a bracket, or a word: the marks between them and the operand hold
// the value. The operand's far end (its last token after the value, its first before it), or none
// where it is none.
std::optional<std::size_t> Attacher::merge_operand(PlacedValue& x, std::size_t v, std::size_t o) {
  if (o >= s.n) return std::nullopt;
  const bool after = o > x.last;
  std::size_t far = o;
  if (value_at[o] < a.values.size() && value_at[o] != v) {
    PlacedValue& y = a.values[value_at[o]];
    if (y.merged || (y.in != nullptr && y.in != x.in)) return std::nullopt;
    y.merged = true;
    for (std::size_t k = y.first; k <= y.last; ++k) value_at[k] = v;
    // (After the value, with what is merged into the operand: "+10/-5 %".)
    far = after ? std::max(y.last, y.to) : y.first;
  } else if (s.toks[o].text == "(" || s.toks[o].text == ")") {
    if ((s.toks[o].text == "(") != after) return std::nullopt;
    std::size_t depth = 0;
    for (;; after ? ++far : --far) {
      if (s.toks[far].text == (after ? "(" : ")")) ++depth;
      if (s.toks[far].text == (after ? ")" : "(") && --depth == 0) break;
      if (after ? far + 1 >= s.n : far == 0) return std::nullopt;
    }
    // (The numbers in the bracket are operands, no values of their own: "(1-0.3)*40 A".)
    for (std::size_t k = std::min(o, far); k <= std::max(o, far); ++k) {
      in_operation[k] = true;
      if (value_at[k] < a.values.size() && value_at[k] != v) {
        PlacedValue& y = a.values[value_at[k]];
        if (y.in == nullptr || y.in == x.in) {
          y.merged = true;
          for (std::size_t j = y.first; j <= y.last; ++j) value_at[j] = v;
        }
      }
    }
  } else if (s.toks[o].kind == AskTokenKind::Number && !s.used[o]) {
    // A number no value is: an exponent ("415 V ^ 2").
    while (after && far + 1 < s.n && s.unit[far + 1]) ++far;
    for (std::size_t k = std::min(o, far); k <= std::max(o, far); ++k) in_operation[k] = true;
  } else if (const std::optional<std::size_t> e = operand_words(o, x)) {
    far = *e;
    for (std::size_t k = o; k <= far; ++k) in_operation[k] = true;
  } else {
    return std::nullopt;
  }
  if (after) x.to = x.end = std::max(x.to, far);
  else x.from = std::min(x.from, far);
  return far;
}

// The marks m0..m1 of an operation right beside the value x with no operand the reader takes
// ("400 V x,", "Zeq +/- 850 hPa"): they hold the value all the same. A hyphen alone is no such
// mark: it is a dash as often ("400 V - I ask - 50 A").
void Attacher::without_operand(PlacedValue& x, std::size_t m0, std::size_t m1) {
  if (m0 == m1 && (s.toks[m0].text == "-" || s.toks[m0].text == "/")) return;
  for (std::size_t j = m0; j <= m1; ++j) in_operation[j] = true;
  if (m0 > x.last) x.to = x.end = std::max(x.to, m1);
  else x.from = std::min(x.from, m0);
}

// An operation written on a value, on either side: a mark of an operation ("*", "x", "/", "+",
// "-", "^", "\u00b1", "+/-", "plus or minus") between the value and a number, a name, a symbol or
// a bracket ("2 x 415 V", "50 A - Ic", "(1-0.2)\u00b750 A", "400 \u00b1 10 V", "400 V +10/-5 %"),
// and a root right before its number or an operand's ("\u221a3 x 230 V"). The marks and the
// operands are in the value's places and hold it; a number that is an operand is no value of its
// own. A mark glued to words on both sides joins them or writes a count per item ("V-max",
// "V/cell"), and a hyphen glued to two numbers an edge or a range ("1-2"): no operation.
void Attacher::operations() {
  in_operation.assign(s.n, false);
  const auto glued = [&](std::size_t m0, std::size_t m1) {
    return s.toks[m0].kind == AskTokenKind::Symbol && !s.toks[m0].space_before && m1 + 1 < s.n && !s.toks[m1 + 1].space_before;
  };
  const auto word_operand = [&](std::size_t o) { return w.word_at(o) && value_at[o] >= a.values.size(); };
  // A hyphen glued to two numbers writes an edge or a range ("1-2 0.15"), the lists' to read.
  const auto edge = [&](std::size_t m0, std::size_t m1) {
    return m0 == m1 && s.toks[m0].text == "-" && m0 > 0 && m1 + 1 < s.n && number_at(m0 - 1) && number_at(m1 + 1);
  };
  for (std::size_t v = 0; v < a.values.size(); ++v) {
    PlacedValue& x = a.values[v];
    if (x.merged || s.toks[x.first].kind == AskTokenKind::Group) continue;
    // A value in brackets of its own works with the operation outside them: "(400 V) x 2".
    const bool bracketed = x.first > 0 && x.last + 1 < s.n && s.toks[x.first - 1].text == "(" && s.toks[x.last + 1].text == ")";
    const std::size_t lo = bracketed ? x.first - 1 : x.first, hi = bracketed ? x.last + 1 : x.last;
    const std::size_t from_before = x.from, to_before = x.to;
    // A multiplier written as one word with its number right after the value, "400 V x2", where
    // the capability has no symbol so written.
    if (hi + 1 < s.n && multiplier_word(hi + 1)) without_operand(x, hi + 1, hi + 1);
    // After it: the marks, then the operand; the chain goes on after the operand ("+10/-5 %"). A
    // number written with its sign, right after the value, is one too. A count's operation may
    // follow the things it counts ("30 cells plus 6 more").
    std::size_t start = hi + 1;
    if (x.in != nullptr && hi + 2 < s.n && w.word_at(hi + 1) && !s.counted_things_of(*x.in).empty() &&
        s.forms[hi + 1].index[0] == s.counted_things_of(*x.in) && marks_after(hi + 2) != hi + 1)
      start = hi + 2;
    for (std::size_t k = start; k < s.n;) {
      if (s.toks[k].kind == AskTokenKind::Number && s.toks[k].space_before && value_at[k] < a.values.size() &&
          (s.toks[k].text[0] == '+' || s.toks[k].text[0] == '-')) {
        const std::optional<std::size_t> far = merge_operand(x, v, k);
        if (!far) break;
        k = *far + 1;
        continue;
      }
      const std::size_t m = marks_after(k);
      if (m + 1 == k) break;
      if (m + 1 < s.n && (word_operand(m + 1) || edge(k, m)) && glued(k, m)) break;
      const std::optional<std::size_t> far = m + 1 < s.n ? merge_operand(x, v, m + 1) : std::nullopt;
      if (!far) {
        without_operand(x, k, m);
        break;
      }
      for (std::size_t j = k; j <= m; ++j) in_operation[j] = true;
      k = *far + 1;
    }
    // Before it, back along the chain.
    for (std::size_t k = lo; k > 0;) {
      const std::size_t m = marks_before(k - 1);
      if (m == k) break;
      if (s.toks[m].text == "\u221a" && m + 1 == k && !s.toks[k].space_before) {
        in_operation[m] = true;
        x.from = std::min(x.from, m);
        break;
      }
      if (m > 0 && (word_operand(m - 1) || edge(m, k - 1)) && glued(m, k - 1)) break;
      std::optional<std::size_t> far = m > 0 ? merge_operand(x, v, m - 1) : std::nullopt;
      if (!far) {
        without_operand(x, m, k - 1);
        break;
      }
      for (std::size_t j = m; j < k; ++j) in_operation[j] = true;
      // A word operand takes the number written before it ("3 stacks * 40 cells").
      if (w.word_at(*far) && *far > 0 && value_at[*far - 1] < a.values.size() && value_at[*far - 1] != v)
        if (const std::optional<std::size_t> number = merge_operand(x, v, *far - 1)) far = number;
      k = *far;
    }
    if (bracketed && (x.from != from_before || x.to != to_before)) {
      in_operation[lo] = in_operation[hi] = true;
      x.from = std::min(x.from, lo);
      x.to = x.end = std::max(x.to, hi);
    }
  }
}

// The head a noun decides for the words that modify it: the input it names, the stated values
// together, or the setting.
Attached Attacher::head_of_noun(std::size_t h) const {
  for (std::size_t i = 0; i < s.proc.inputs.size(); ++i)
    if (w.in_name_of(h, i)) return Attached{Head::Input, i};
  if (names_the_values(s, h)) return Attached{Head::Values, 0};
  if (s.asked[h] || s.asked_and_qualifier[h]) return Attached{Head::Asked, 0};
  return Attached{Head::Setting, 0};
}

// The head of a qualifier by the noun phrase it stands in: a word that modifies a noun takes the
// noun's head; a noun followed by "of" takes the head of what it is of ("the limit of my skills");
// none where the word stands alone, or the noun is a period ("next year"): its clause decides.
Attached Attacher::noun_head(std::size_t k) const {
  if (!w.word_at(k) || (!phrase_word(w.cls(k)) && !function_of(w.cls(k), "numeral") && !determiner(w.cls(k)) &&
                        !function_of(w.cls(k), "pronoun")))
    return {};
  const std::size_t e = phrase_end(k);
  if (e > k) {
    if (w.cls(e).period) return {};
    // A word of an input's own name with the noun ("the new base MVA" of a new base, "700 bar
    // final pressure") is no qualifier of it.
    for (std::size_t i = 0; i < s.proc.inputs.size(); ++i)
      if (w.in_name_of(e, i) && w.in_name_of(k, i)) return Attached{Head::Setting, 0};
    return head_of_noun(e);
  }
  // A numeral or a pronoun standing for a noun ("quick one", "each of my students") is the setting's.
  std::size_t j = k + 1;
  if (j < s.n && is_word(s.toks[j], "of")) {
    ++j;
    while (j < s.n && w.word_at(j) && determiner(w.cls(j))) ++j;
    std::size_t h = j;
    while (h + 1 < s.n && w.word_at(h + 1) && phrase_word(w.cls(h + 1)) && !w.read[h + 1]) ++h;
    if (h < s.n && w.word_at(h) && phrase_word(w.cls(h)) && !w.read[h] && !number_at(h)) return head_of_noun(h);
    return {};
  }
  if (function_of(w.cls(k), "pronoun") || function_of(w.cls(k), "numeral")) return Attached{Head::Setting, 0};
  return {};
}

// The clause around k: from the mark or the conjunction that opens it to the next.
std::pair<std::size_t, std::size_t> Attacher::clause_of(std::size_t k) const {
  std::size_t first = k, last = k;
  while (first > 0 && !clause_mark(first - 1) && !w.opens_clause(first)) --first;
  while (last + 1 < s.n && !clause_mark(last + 1) && !w.opens_clause(last + 1)) ++last;
  return {first, last};
}

// A run of qualifiers alone between commas right after a value, or after a dash right after it,
// with the word at k, is that value's: "400 V, if that, IL = 20 A", "400 V - or more". The value; none where k stands in no such run.
std::optional<std::size_t> Attacher::aside_after_value(std::size_t k) const {
  std::size_t p = k, e = k;
  while (p > 0 && w.word_at(p - 1) && w.cls(p - 1).qualifies()) --p;
  while (e + 1 < s.n && w.word_at(e + 1) && w.cls(e + 1).qualifies()) ++e;
  // (or after a dash: "400 V - or more")
  if (p < 2) return std::nullopt;
  const std::string& m = s.toks[p - 1].text;
  const bool dash = (m == "-" && s.toks[p - 1].space_before) || m == "\u2013" || m == "\u2014";
  if ((m == "," || dash) && value_at[p - 2] < a.values.size() && a.values[value_at[p - 2]].last == p - 2 &&
      (e + 1 >= s.n || single(s.toks[e + 1], ",;") || sentence_end(s.toks[e + 1])))
    return value_at[p - 2];
  return std::nullopt;
}

// The values a heading or label with the qualifier at k covers: the words before a colon or a dash
// that name no input nor value, then the values after it to the end of the sentence ("Motor data
// (peak): 690 V, 120 A", "Worst case - 40 A"). None where k stands in no such heading.
std::optional<std::pair<std::size_t, std::size_t>> Attacher::heading_values(std::size_t k) const {
  const auto dash = [&](std::size_t j) { return s.toks[j].text == "-" && s.toks[j].space_before; };
  std::size_t b = k, e = k;
  while (b > 0 && !sentence_end(s.toks[b - 1]) && !number_at(b - 1) && value_at[b - 1] >= a.values.size()) --b;
  while (e + 1 < s.n && !sentence_end(s.toks[e + 1]) && !number_at(e + 1) && !single(s.toks[e + 1], ":") && !dash(e + 1)) ++e;
  if (e + 2 >= s.n || !(single(s.toks[e + 1], ":") || dash(e + 1))) return std::nullopt;
  // The heading calls what follows values ("Motor data", "Peak figures"), is qualifiers alone or
  // a bound's noun ("Worst case"); a heading of another noun sets a scene ("For our new
  // workshop:").
  bool other_noun = false, values_named = false;
  for (std::size_t j = b; j <= e; ++j) {
    if (!w.word_at(j) || j == k || w.cls(j).qualifies()) continue;
    if (w.names_an_input(j) || s.asked[j] || s.asked_phrase[j]) return std::nullopt;
    if (is_listing_word(s.forms[j].text[0]) || in_reader_set(ReaderSet::ValueWord, s.forms[j].text[0])) values_named = true;
    else if (w.cls(j).cls != TokenClass::Function && w.cls(j).noun() &&
             !(j > 0 && w.word_at(j - 1) && w.cls(j - 1).qualifier == Qualifier::Bound))
      other_noun = true;
  }
  if (other_noun && !values_named) return std::nullopt;
  std::optional<std::size_t> first, last;
  for (std::size_t j = e + 2; j < s.n && !sentence_end(s.toks[j]); ++j)
    if (value_at[j] < a.values.size()) {
      if (!first) first = value_at[j];
      last = value_at[j];
    }
  if (!first) return std::nullopt;
  return std::pair(*first, *last);
}

// The head of a qualifier by its clause: a value the clause states (the nearest); an input the
// clause names, or that a pronoun before the word points back to; the stated values together where
// the clause points to them; the value right before a clause that names nothing ("50 A, surging",
// "50 A unless derated"); the value right before a sentence or a dash of qualifiers alone ("400 V.
// Or more."); else the setting.
Attached Attacher::clause_head(std::size_t k) const {
  if (const std::optional<std::size_t> v = aside_after_value(k)) return Attached{Head::Value, *v};
  // A relative clause right after a value is about it: "400 V which is the maximum", "400 V,
  // which is a peak".
  for (std::size_t j = k; j-- > 0;) {
    if (!w.word_at(j) || number_at(j) || value_at[j] < a.values.size() || (w.names_an_input(j) && !w.read[j])) break;
    if (!is_word(s.toks[j], "which") && !is_word(s.toks[j], "that")) continue;
    std::size_t b = j;
    if (b > 0 && single(s.toks[b - 1], ",")) --b;
    if (b > 0 && value_at[b - 1] < a.values.size() && a.values[value_at[b - 1]].last == b - 1)
      return Attached{Head::Value, value_at[b - 1]};
    break;
  }
  const auto [first, last] = clause_of(k);
  bool names_something = false, pronoun = false, values = false;
  std::optional<std::size_t> input, value;
  for (std::size_t j = first; j <= last; ++j) {
    if (value_at[j] < a.values.size() && (!value || (j < k ? k - j : j - k) < distance(*value, k))) value = value_at[j];
    if (!w.word_at(j)) continue;
    const WordClass& c = w.cls(j);
    if (!input && !(s.asked[j] || s.asked_and_qualifier[j]) && !w.read[j])
      for (std::size_t i = 0; i < s.proc.inputs.size(); ++i)
        if (w.in_name_of(j, i)) {
          input = i;
          break;
        }
    if (j < k && points_back(s.toks[j])) pronoun = true;
    if (names_the_values(s, j) || (j < k && points_to_the_values(s.toks[j]))) values = true;
    // A noun names something where no other part of speech reads it, or after a determiner ("at
    // the defaults").
    if (phrase_word(c) && c.noun() && !c.qualifies() && !c.period && (!c.verb() || (j > first && determiner(w.cls(j - 1)))))
      names_something = true;
  }
  // A time the clause of a value states is the value's ("50 A last year"), and so is a word of a
  // name ("transfer limit during the fault 0").
  if (value && (w.cls(k).qualifier == Qualifier::Time || w.names_an_input(k))) return Attached{Head::Value, *value};
  if (input) return Attached{Head::Input, *input};
  // The value nearest before the clause.
  std::optional<std::size_t> before;
  for (std::size_t v = 0; v < a.values.size(); ++v)
    if (a.values[v].last < first) before = v;
  if (pronoun && before) {
    for (std::size_t v = *before + 1; v-- > 0;)
      if (a.values[v].in != nullptr) return Attached{Head::Input, s.input_position(*a.values[v].in)};
    return Attached{Head::Values, 0};
  }
  if (values) return Attached{Head::Values, 0};
  // A clause that names nothing, right after a value in its sentence; or one a condition opens
  // there, whatever it names ("VL = 400 V, supposing the tap is central").
  if (!names_something && before && right_after(a.values[*before], first)) return Attached{Head::Value, *before};
  if (k == first && w.cls(k).qualifier == Qualifier::Condition && before) {
    std::size_t j = first;
    while (j > 0 && clause_mark(j - 1) && !sentence_end(s.toks[j - 1])) --j;
    if (j > 0 && j - 1 >= a.values[*before].last && j - 1 <= a.values[*before].end) return Attached{Head::Value, *before};
  }
  // A sentence of qualifiers alone right after a value's sentence, or after a dash right after a
  // value, is that value's ("VL = 400 V. Max. IL = 20 A", "... 415 V. Or more.", "400 V - or
  // more.").
  const bool dash = first > 0 && s.toks[first - 1].text == "-" && s.toks[first - 1].space_before;
  if (before && first > 0 && (sentence_end(s.toks[first - 1]) || dash) && (last + 1 >= s.n || sentence_end(s.toks[last + 1]))) {
    bool only_qualifiers = true;
    for (std::size_t j = first; j <= last; ++j)
      if (w.word_at(j) && !w.cls(j).qualifies()) only_qualifiers = false;
    std::size_t end = a.values[*before].last;
    while (end + 1 < s.n && !sentence_end(s.toks[end + 1]) && !(s.toks[end + 1].text == "-" && s.toks[end + 1].space_before)) ++end;
    if (only_qualifiers && end + 2 == first) return Attached{Head::Value, *before};
  }
  return Attached{Head::Setting, 0};
}

// Every qualifier outside the values' places: by the noun it modifies, else by its clause. Words
// of the asked phrase's qualifier that no name holds ask.
void Attacher::attach_rest() {
  for (std::size_t k = 0; k < s.n; ++k) {
    if (a.at[k].head != Head::None) continue;
    // A word of the capability's name ("Betz limit", "emf per phase") is the capability's.
    if (w.name_of_capability[k] || (w.cls(k).model && w.capability_at(k))) continue;
    if (w.asked_qualifier[k]) {
      a.at[k] = Attached{Head::Asked, 0};
      continue;
    }
    if (question_verb(k)) {
      a.at[k] = Attached{Head::Setting, 0};
      continue;
    }
    // A period in a clause that names no value nor input is the setting's ("our plan is to wire it
    // in spring"); elsewhere the coverage reads it as what an input of hours holds.
    if (w.cls(k).period && !w.cls(k).qualifies() && !w.read[k]) {
      const auto [first, last] = clause_of(k);
      bool names = false;
      for (std::size_t j = first; j <= last; ++j)
        names = names || value_at[j] < a.values.size() || (w.word_at(j) && !w.read[j] && w.names_an_input(j));
      if (!names) a.at[k] = Attached{Head::Setting, 0};
      continue;
    }
    if (w.read[k] || !w.cls(k).qualifies()) continue;
    if (!w.word_at(k)) {
      a.at[k] = Attached{Head::Values, 0};  // a mark of comparison no value stands by
      continue;
    }
    // A correction takes back what stands before it, and the words of its clause with it ("no
    // wait"): the coverage finds the value it corrects.
    const auto [first, last] = clause_of(k);
    bool correction = false;
    // (A correction in a noun phrase, "the revision history", "for the final revising", is that
    // noun's.)
    for (std::size_t j = first; j <= last; ++j)
      correction = correction || (w.cls(j).qualifier == Qualifier::Correction && phrase_end(j) == j &&
                                  (j == first || !(phrase_word(w.cls(j - 1)) || determiner(w.cls(j - 1)))));
    // (as does a clause a negation opens after a value: "11 kV, no wait, ...")
    correction = correction || (k == first && w.cls(k).qualifier == Qualifier::Negation && !a.values.empty() && a.values[0].last < k);
    if (correction) {
      std::size_t of = s.proc.inputs.size();
      for (const PlacedValue& x : a.values)
        if (x.last < k && x.in != nullptr) of = s.input_position(*x.in);
      a.at[k] = Attached{Head::Input, of};
      continue;
    }
    Attached h;
    if (const std::optional<std::size_t> v = aside_after_value(k)) h = Attached{Head::Value, *v};
    // A heading's qualifier is every value's it covers: each holds it.
    if (h.head == Head::None)
      if (const auto covered = heading_values(k)) {
        a.at[k] = Attached{Head::Values, 0};
        for (std::size_t v = covered->first; v <= covered->second; ++v) a.labels[v].push_back(k);
        continue;
      }
    if (h.head == Head::None) h = noun_head(k);
    // A word of the noun phrase a value describes, where the phrase names the value's input ("50 A
    // overloaded line current"), is that value's.
    if (h.head == Head::Input && value_at[k] == a.values.size())
      for (std::size_t v = 0; v < a.values.size(); ++v) {
        const PlacedValue& x = a.values[v];
        if (x.described && k > x.last && k <= x.end && x.in != nullptr && s.input_position(*x.in) == h.of) h = Attached{Head::Value, v};
      }
    bool by_clause = false;
    if (h.head == Head::None) h = clause_head(k), by_clause = true;
    a.at[k] = h;
    if (h.head != Head::Value) continue;
    a.holds[k] = !excepted(k, a.values[h.of]);
    // A time's object is held with it ("before the retrofit", "until recently").
    if (w.cls(k).qualifier == Qualifier::Time && preposition(w.cls(k)))
      for (std::size_t j = k + 1; j < s.n && a.at[j].head == Head::None && w.word_at(j) && !w.read[j] &&
                                  (w.cls(j).cls != TokenClass::Function || determiner(w.cls(j)) || is_word(s.toks[j], "of"));
           ++j)
        a.at[j] = h, a.holds[j] = true;
    // A clause that names nothing after a value is the value's whole ("50 A, surging on start").
    if (by_clause && (a.values[h.of].last < first || a.values[h.of].first > last))
      for (std::size_t j = first; j <= last; ++j)
        if (a.at[j].head == Head::None && w.word_at(j) && !w.read[j]) a.at[j] = h, a.holds[j] = true;
  }
}

}  // namespace

Attachment attach_words(const Wording& w) {
  Attachment a;
  a.at.assign(w.s.n, Attached{});
  a.holds.assign(w.s.n, false);
  Attacher at{w, w.s, a, {}, {}};
  at.find_values();
  a.labels.assign(a.values.size(), {});
  at.mark_places();
  at.attach_rest();
  return a;
}

}  // namespace ask
