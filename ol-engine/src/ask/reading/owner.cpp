// Whose a stated value is (owner.h): its name and its owner, each read from the sentence around
// the value, and the doubt of a value that is another quantity's or another thing's.
#include "ask/reading/owner.h"

#include <algorithm>
#include <map>
#include <set>

#include "ask/classes.h"
#include "ask/evidence.h"
#include "ask/lexicon.h"
#include "ask/reading/steps.h"
#include "ask/reading/values.h"
#include "py/repr.h"
#include "text.h"
#include "units.h"

namespace ask {

namespace {

// A word written as a possessive ("supply's", "neighbours'").
bool possessive(const AskToken& t) {
  if (t.kind != AskTokenKind::Word) return false;
  const std::string& w = t.lower;
  return (w.size() > 2 && w.ends_with("'s")) || (w.size() > 3 && w.ends_with("\u2019s")) || (w.size() > 2 && w.ends_with("s'"));
}

// A word as written without a possessive ending ("supply's": "supply").
std::string without_possessive(std::string t) {
  for (std::string_view end : {std::string_view("'s"), std::string_view("\u2019s"), std::string_view("'")})
    if (t.size() > end.size() && t.ends_with(end)) {
      t.resize(t.size() - end.size());
      break;
    }
  return t;
}

// The input's quantity as a doubt names it: its meaning without its asides in brackets ("the line
// current" of "line current (rms)").
std::string quantity_named(const InputSpec& in) {
  std::string out;
  int depth = 0;
  for (const char c : in.meaning) {
    if (c == '(' || c == '[') ++depth;
    if (depth == 0 && !(c == ' ' && !out.empty() && out.back() == ' ')) out += c;  // one blank where a bracket was
    if ((c == ')' || c == ']') && depth > 0) --depth;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  const std::size_t comma = out.find(',');
  if (comma != std::string::npos) out.resize(comma);
  // (A unit it is given in is no part of its name: "solar zenith angle in degrees".)
  if (const std::size_t in_unit = out.rfind(" in "); in_unit != std::string::npos) {
    const std::string unit = out.substr(in_unit + 4);
    if (unit.find(' ') == std::string::npos && (unit_of_unit_word(unit) || unit == "percent" || units_parse(unit).ok()))
      out.resize(in_unit);
  }
  return "the " + out;
}

}  // namespace

// Whether the word at k is a noun of the capability's own object: one of the reader's objects
// its words write, or one that stands for one of those ("an 11 kV cable" of a line; "a 1.9 V
// cable" is no electrolyser's).
bool own_object_at(const ReadingState& s, std::size_t k) {
  if (k >= s.n || s.toks[k].kind != AskTokenKind::Word) return false;
  const std::string bare = without_possessive(s.toks[k].lower);
  for (const std::string& t : {bare, s.forms[k].index[0]}) {
    const ReaderWord* r = reader_word(t);
    if (r == nullptr || !r->in(ReaderSet::Object)) continue;
    if (s.words.objects.contains(t) || r->full == "*") return true;
    // (A stand-in that is itself an object counts where the capability is about that object, one
    // that is none where its words write it: "sun" of a solar capability.)
    // (A load is what the values are of wherever the meanings write one: "a 2 kW heater" is the
    // load of three-phase power.)
    for (std::string_view o : split_all(r->full, ' '))
      if (!o.empty() && (s.words.objects.contains(o) || (s.words.title.contains(o) && !in_reader_set(ReaderSet::Object, o) &&
                                                         !in_reader_set(ReaderSet::Supplier, o)) ||
                         (o == "load" && (s.words.meanings.contains(o) || s.words.title.contains(o)))))
        return true;
  }
  return false;
}

namespace {

struct Owners {
  const Wording& w;
  const ReadingState& s;
  const Attachment& a;
  std::vector<std::size_t> value_at;  // of each token, the value it is a token of (values.size() for none)
  // The words of an owner found to be the capability's own object while a value's owner is read
  // ("where the motor draws 20 A").
  mutable std::vector<std::size_t> own_found;

  const WordClass& cls(std::size_t k) const { return w.cls(k); }
  bool word(std::size_t k) const { return w.word_at(k); }
  // The word in index form ("windings": "winding"), and as written without a possessive ending.
  const std::string& base(std::size_t k) const { return s.forms[k].index[0]; }
  std::string bare(std::size_t k) const { return without_possessive(s.toks[k].lower); }
  bool in_set(ReaderSet set, std::size_t k) const {
    if (!word(k)) return false;
    const std::string b = bare(k);
    return in_reader_set(set, b) || in_reader_set(set, base(k)) || in_reader_set(set, normalize_word(b));
  }
  std::size_t input_of(const InputSpec& in) const { return s.input_position(in); }
  // Whether the word at k is a noun of the capability's own object (own_object_at).
  bool own_object(std::size_t k) const { return own_object_at(s, k); }

  // A word of a noun phrase: a word of the model, a content word or an unknown token, that no step
  // read as a unit, a number or a choice.
  bool np_word(std::size_t k) const {
    return word(k) && phrase_word(cls(k)) && !s.unit[k] && value_at[k] >= a.values.size() && !s.choice_read[k] && !s.used[k];
  }
  // A hyphen joining two words ("phase-to-neutral" written with blanks around nothing).
  bool joining(std::size_t k) const {
    return k + 1 < s.n && s.toks[k].text == "-" && !s.toks[k].space_before && !s.toks[k + 1].space_before;
  }
  // The first word of the noun phrase whose last word is e.
  std::size_t np_first(std::size_t e) const {
    std::size_t f = e;
    while (f > 0) {
      // (A word after a subject pronoun is its verb: "I mean poles = 6".)
      if (f > 1 && word(f - 2) && subject_pronoun(s.toks[f - 2])) break;
      if (np_word(f - 1) && !possessive(s.toks[f - 1])) {
        --f;
      } else if (f > 1 && joining(f - 1) && np_word(f - 2)) {
        f -= 2;
      } else {
        break;
      }
    }
    return f;
  }
  // The last word of the noun phrase that begins at b, past its articles and determiners; none
  // where no word of one stands there.
  std::optional<std::pair<std::size_t, std::size_t>> np_after(std::size_t b, std::size_t limit) const {
    std::size_t f = b;
    while (f < limit && word(f) && cls(f).cls == TokenClass::Function && (determiner(cls(f)) || function_of(cls(f), "pronoun")) &&
           !in_set(ReaderSet::Other, f))
      ++f;
    if (f >= limit || !(np_word(f) || in_set(ReaderSet::Other, f))) return std::nullopt;
    std::size_t e = f;
    while (e + 1 < limit) {
      if (np_word(e + 1) && !possessive(s.toks[e])) {
        ++e;
      } else if (joining(e + 1) && e + 2 < limit && np_word(e + 2)) {
        e += 2;
      } else {
        break;
      }
    }
    return std::pair(b, e);
  }

  // A noun or a gerund: what a modifier of a name must be to name another quantity or state ("inrush",
  // "no-load", "starting"); an adjective is no name.
  bool noun_or_gerund(std::size_t k) const {
    const WordClass& c = cls(k);
    if (c.cls == TokenClass::Unknown) return true;
    if (c.grammar == "noun") return true;
    if (c.model && c.pos == 0) return true;
    return c.verb() && s.toks[k].lower.ends_with("ing");
  }
  // Whether the word at k is another name of one of the input's own words, as a meaning of the
  // model writes it in brackets ("iron loss" where a transformer's no-load loss is a "no-load
  // (iron) loss").
  bool alias_of(std::size_t k, const InputSpec& in) const {
    const std::string& m = base(k);
    const std::string key = s.index.kind_key(in.kind);
    for (const std::string& x : s.input_set(in)) {
      if (x == m) continue;
      const auto [lo, hi] = std::minmax(m, x);
      if (s.index.alias_pairs.contains(key + " " + lo + " " + hi)) return true;
    }
    return false;
  }
  // Whether the modifier at k of a name of the input is one of the input's: a word of its name or
  // symbol, of the capability's name or objects, of what supplies or carries it, a rating word,
  // or another name of its quantity; a qualifier counts by its class, not here.
  bool input_modifier(std::size_t k, const InputSpec& in) const {
    if (!word(k) || cls(k).qualifies() || cls(k).approximation || cls(k).ordinary) return true;
    if (w.names_at(k, in) || w.in_name_of(k, input_of(in)) || w.capability_at(k) || w.name_of_capability[k] || s.of_name[k]) return true;
    if (own_object(k) || in_set(ReaderSet::Supplier, k) || in_set(ReaderSet::Rating, k)) return true;
    if (w.unit_word_dims[k]) return true;
    // The thing the input is of, where it is one item's ("cell" of an average cell voltage).
    if (s.words.per_item[input_of(in)] && s.words.input_names[input_of(in)].contains(base(k))) return true;
    return alias_of(k, in);
  }

  // Whether the word at k is the head of a name of the input: the input's own head ("current" of
  // a line current), its symbol, a unit written as a word of its kind, or a head of the model's
  // that names it ("the line volts"); not any word of its name ("line").
  bool name_head(std::size_t k, const InputSpec& in) const {
    if (!word(k) || !w.names_at(k, in)) return false;
    if (base(k) == s.words.heads[input_of(in)] || w.symbol_of(k, input_of(in)) || w.unit_word_dims[k]) return true;
    // (The last noun of a run of the input's words, where its meaning ends in letters of a formula:
    // "modified ideality factor" of "modified ideality factor n Ns k T/q".)
    const std::string& head = s.words.heads[input_of(in)];
    const bool formula_head = head.size() <= 2 || !std::all_of(head.begin(), head.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
    return formula_head && cls(k).noun() && !(k + 1 < s.n && word(k + 1) && w.names_at(k + 1, in));
  }
  // Whether the noun phrase that begins at f is one of names listed together ("the series and
  // shunt resistances are ..."): the names pair with the values in order.
  bool listed_name(std::size_t f) const {
    while (f > 0 && word(f - 1) && function_of(cls(f - 1), "article")) --f;
    if (f < 2 || !(is_word(s.toks[f - 1], "and") || is_word(s.toks[f - 1], "or") || single(s.toks[f - 1], "/"))) return false;
    // (After a value, after a name written after its value, or after a word of no name, the words
    // begin the next item of a list: "1 bar and final pressure 700 bar", "20 A line current and
    // power factor 0.85".)
    if (!np_word(f - 2) || !w.names_an_input(f - 2)) return false;
    const std::size_t g = np_first(f - 2);
    return !(g > 0 && (s.unit[g - 1] || value_at[g - 1] < a.values.size()));
  }

  // The doubt names the words first..last as the quantity, after "the" but where they are words
  // that say which it is ("'254 V' is phase-to-neutral").
  Whose quantity(const PlacedValue& x, std::size_t first, std::size_t last, bool article = true) const {
    Whose q;
    q.kind = Whose::Kind::Quantity;
    q.first = first, q.last = last;
    const std::string value = written_span(s.toks, x.first, x.last);
    // (Past the words that link it to the value: "40 A is the starting current".)
    std::size_t f = first;
    while (f < last && word(f) && (function_of(cls(f), "article") || is_word(s.toks[f], "is") || is_word(s.toks[f], "was") ||
                                   is_word(s.toks[f], "of")))
      ++f;
    q.doubt = text_in_quotes_for_message(value) + (article ? " is the " : " is ") + written_span(s.toks, f, last) + ", not " +
              quantity_named(*x.in);
    return q;
  }
  Whose owned(const PlacedValue& x, std::size_t first, std::size_t last, std::size_t head) const {
    Whose o;
    o.kind = Whose::Kind::Owner;
    o.first = first, o.last = last;
    const std::string value = written_span(s.toks, x.first, x.last);
    // The owner as the doubt names it: its words to its head, the article left to the doubt.
    std::size_t f = first;
    // (Past the words that link it to the value: "32 A of the other load", "40 A, belonging to".)
    while (f < head && (single(s.toks[f], ",") ||
                        (word(f) && (function_of(cls(f), "article") || preposition(cls(f)) || is_word(s.toks[f], "this") ||
                                     is_word(s.toks[f], "that") || is_word(s.toks[f], "belonging") ||
                                     is_word(s.toks[f], "belongs") || is_word(s.toks[f], "owned")))))
      ++f;
    std::string owner = written_span(s.toks, f, head);
    // (A plural takes the apostrophe alone: "the fuses'".)
    const bool plural = s.toks[head].lower.ends_with("s") && base(head) != s.toks[head].lower;
    if (!possessive(s.toks[head])) owner += plural ? "'" : "'s";
    // (A possessive names the owner but after "the": "'30 A' is the neighbour's load's".)
    bool named_already = (f < head && possessive(s.toks[f]) && !(f > 0 && is_word(s.toks[f - 1], "the"))) ||
                         is_word(s.toks[f], "our") || is_word(s.toks[f], "my") || is_word(s.toks[f], "your");
    // (One item of a count: "'380 W' is one panel's", of "20 panels rated 380 W", and of "8
    // modules rated at 400 W each", whose item stands before the words that say so.)
    // (So is a part of the object named in the plural: "'400 W' is one module's", of "8 modules
    // rated at 400 W".)
    if (head < first || s.toks[f].kind == AskTokenKind::Number || is_word(s.toks[f], "one") || is_word(s.toks[f], "each") ||
        (plural && in_set(ReaderSet::Component, head)))
      owner = "one " + base(head) + "'s", named_already = true;
    const std::string& object = s.words.object;
    const std::string quantity = quantity_named(*x.in).substr(4);  // past its "the "
    // (A quantity whose name says the object already is named as it is: "the line current".)
    const bool says_object = object.empty() || (" " + quantity + " ").find(" " + object + " ") != std::string::npos;
    o.doubt = text_in_quotes_for_message(value) + " is " + (named_already ? "" : "the ") + owner + ", not " +
              (says_object ? "the " + quantity : "the " + object + "'s " + quantity);
    return o;
  }

  // --- the name -------------------------------------------------------------------------------

  std::optional<std::size_t> names_another_quantity(std::size_t first, std::size_t last, const InputSpec* in) const;
  std::optional<Whose> another_quantity(const PlacedValue& x) const;
  std::optional<Whose> phase_or_line(const PlacedValue& x) const;
  std::optional<std::size_t> modifier_of_another(std::size_t from, std::size_t head, const InputSpec& in) const;

  // --- the owner ------------------------------------------------------------------------------

  // Whether an owner's words make it another thing than the object: a word of otherness among them
  // ("the other load", "next door's array").
  bool other_marked(std::size_t first, std::size_t last) const {
    for (std::size_t k = first; k <= last && k < s.n; ++k) {
      // (A word that tells the object asked about from another of its kind is no otherness: "the
      // second load" where the question asks about it.)
      if (s.object_label[k]) continue;
      if (in_set(ReaderSet::Other, k)) return true;
      if (k + 1 <= last && is_word(s.toks[k], "next") && bare(k + 1) == "door") return true;
    }
    return false;
  }
  bool instrument_transformer(std::size_t first, std::size_t last) const {
    for (std::size_t k = first; k <= last && k < s.n; ++k) {
      if (in_set(ReaderSet::InstrumentTransformer, k)) return true;
      if (k + 1 <= last && word(k + 1) && base(k + 1) == "transformer" &&
          (is_word(s.toks[k], "current") || is_word(s.toks[k], "voltage") || is_word(s.toks[k], "potential") ||
           is_word(s.toks[k], "instrument")))
        return true;
    }
    return false;
  }
  // Whether the words first..last put an instrument flat ("lying flat", "horizontal") where the
  // input is the irradiance on a plane or an array.
  bool flat_for_a_plane(std::size_t first, std::size_t last, const InputSpec& in) const {
    const TextSet& name = s.words.input_names[input_of(in)];
    if (!(name.contains("plane") || name.contains("plane-of-array") || name.contains("tilted") || name.contains("array"))) return false;
    for (std::size_t k = first; k <= last && k < s.n; ++k)
      if (is_word(s.toks[k], "flat") || is_word(s.toks[k], "horizontal") || is_word(s.toks[k], "horizontally")) return true;
    return false;
  }
  // The unit of what an instrument reads, "*" for any; none for a word that is no instrument.
  std::optional<std::string_view> instrument_reads(std::size_t k) const {
    if (!word(k)) return std::nullopt;
    for (const std::string& t : {bare(k), base(k)})
      if (const ReaderWord* r = reader_word(t); r != nullptr && r->in(ReaderSet::Instrument)) return r->full;
    return std::nullopt;
  }
  bool reads_kind(std::string_view unit, const InputSpec& in) const {
    if (unit == "*") return true;
    const UnitParseResult u = units_parse(unit);
    const DimExponents* d = kind_dim(s.pack, in.kind);
    return u.ok() && d != nullptr && dims_equal(u.dim->exponents, *d);
  }
  // The connection the question writes, where the capability reads one: "star" or "delta".
  std::string connection() const {
    for (const auto& [in, written] : s.choices_written)
      if (in != nullptr && in->symbol == "connection")
        if (auto p = s.placed.find(in->symbol); p != s.placed.end())
          if (const auto* t = std::get_if<std::string>(&p->second)) return *t;
    if (auto p = s.placed.find("connection"); p != s.placed.end())
      if (const auto* t = std::get_if<std::string>(&p->second)) return *t;
    return "";
  }
  bool dimension_is(const InputSpec& in, std::string_view unit) const {
    const UnitParseResult u = units_parse(unit);
    const DimExponents* d = kind_dim(s.pack, in.kind);
    return u.ok() && d != nullptr && dims_equal(u.dim->exponents, *d);
  }
  // Whether a part of the object carries the very quantity the input takes: a star winding's
  // current and a delta winding's voltage are the line's, a series cell's current the stack's, a
  // resistor's resistance the circuit's; or the input is one of it ("synchronous reactance per
  // phase", "average cell voltage").
  bool carries_the_quantity(std::size_t part, const InputSpec& in) const {
    const std::size_t i = input_of(in);
    const std::string& p = base(part);
    if (s.words.input_names[i].contains(p) || s.input_set(in).contains(p)) return true;
    if (s.words.per_item[i] && p == "phase") return true;
    if (p == "winding" || p == "phase" || p == "coil" || p == "leg" || p == "limb") {
      const std::string c = connection();
      return (c == "star" && dimension_is(in, "A")) || (c == "delta" && dimension_is(in, "V"));
    }
    if (p == "cell" && dimension_is(in, "A")) return true;  // the cells of a stack are in series
    // An element of a circuit is the very one a resistance, reactance or capacitance of its kind is.
    if (p == "resistor") return dimension_is(in, "ohm");
    if (p == "capacitor") return dimension_is(in, "F");
    if (p == "inductor" || p == "choke") return dimension_is(in, "H") || dimension_is(in, "ohm");
    return false;
  }
  // The kind of owner the words first..last are, with their head: another thing, or the object's.
  enum class Role : std::uint8_t { Described, Possessor, After, Subject, Rating };
  bool another_thing(const PlacedValue& x, std::size_t first, std::size_t head, std::size_t last, Role role) const;
  std::optional<Whose> another_owner(const PlacedValue& x) const;
  std::optional<Whose> owner_at(const PlacedValue& x, std::size_t first, std::size_t head, std::size_t last, Role role) const {
    if (!another_thing(x, first, head, last, role)) {
      for (std::size_t k = first; k <= last && k < s.n; ++k)
        if (word(k) && own_object(k)) own_found.push_back(k);
      return std::nullopt;
    }
    return owned(x, first, last, head);
  }
  // A noun that names a thing, not a quantity, a unit or a qualifier: what may be rated or set to a
  // value ("a generator set rated 50 A"; not "a power rating of 5 kW").
  bool rated_thing(std::size_t k) const {
    return word(k) && cls(k).noun() && !cls(k).qualifies() && !s.unit[k] && !w.unit_word_dims[k] &&
           !s.index.quantity_heads.contains(base(k)) && !w.names_an_input(k) && !in_set(ReaderSet::Rating, k);
  }
  // The verb right before a value, or before "to", "at" or "of" right before it ("draws 20 A",
  // "comes to 40 A", "is set to 25 A"), with its first token; none where none stands there.
  std::optional<std::size_t> verb_before(std::size_t k) const {
    std::size_t p = k;
    if (p > 0 && word(p - 1) && (is_word(s.toks[p - 1], "to") || is_word(s.toks[p - 1], "at") || is_word(s.toks[p - 1], "of"))) --p;
    if (p == 0 || !word(p - 1)) return std::nullopt;
    // (A thing "has" its value as it draws or reads one: "the fuse has 32 A".)
    if (p == k && (is_word(s.toks[p - 1], "has") || is_word(s.toks[p - 1], "have") || is_word(s.toks[p - 1], "had"))) return p - 1;
    const WordClass& c = cls(p - 1);
    if (!c.verb() || c.qualifies() || c.cls == TokenClass::Function || w.names_an_input(p - 1)) return std::nullopt;
    return p - 1;
  }

  // A verb's form in "-ing" that ends a noun phrase: followed by a mark, the end or "of" ("40 A
  // starting", "a starting of"), not by what a participle takes ("30 A flowing in the line").
  bool gerund(std::size_t k) const {
    if (!word(k) || !cls(k).verb() || !s.toks[k].lower.ends_with("ing")) return false;
    return k + 1 >= s.n || s.toks[k + 1].kind == AskTokenKind::Symbol || is_word(s.toks[k + 1], "of");
  }
  // A word in a form of its own, of a verb's third person or past ("draws", "measured").
  bool inflected(std::size_t k) const {
    const std::string& f = s.forms[k].text[0];
    return f.ends_with("s") || f.ends_with("ed");
  }
  // Whether the noun phrase that begins at f is the object of a preposition or of "per" ("1.2 ohm
  // per phase delivers 500 A", "at the mast reads 7 m/s"): no subject of a verb after it.
  bool after_preposition(std::size_t f) const {
    return f > 0 && word(f - 1) && (preposition(cls(f - 1)) || is_word(s.toks[f - 1], "per"));
  }

  Whose whose(std::size_t v) const;
};

// A word of a value's name that makes it name another quantity than its input's (the value's
// tokens first..last placed on `in`): "a phase current of 50 A" for a line current, "a
// sending-end voltage" for a receiving-end one, "a sun elevation angle" for a zenith angle.
std::optional<std::size_t> Owners::names_another_quantity(std::size_t first, std::size_t last, const InputSpec* in) const {
  if (in == nullptr) return std::nullopt;
  const auto& read = w.read;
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
    if (w.output_words != nullptr)
      for (const TextSet& o : *w.output_words)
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
  if (auto it = s.index.kind_heads.find(s.index.kind_key(in->kind)); it != s.index.kind_heads.end()) kind_heads = &it->second;
  // A word of the capability's name that classes its object, written before the object's noun,
  // names no quantity ("three phase load").
  const auto classes_object = [&](std::size_t k) {
    if (!s.of_name[k]) return false;
    for (std::size_t j = k + 1; j < s.n && word(j); ++j) {
      if (own_object(j)) return true;
      if (!s.of_name[j]) break;
    }
    return false;
  };
  const auto other_word = [&](std::size_t k) {
    return cls(k).model && !w.names_at(k, *in) && !own.contains(s.forms[k].index[0]) && !classes_object(k);
  };
  // The start of the articles right before a.
  const auto past_articles = [&](std::size_t a) {
    while (a > 0 && cls(a - 1).cls == TokenClass::Function && cls(a - 1).grammar == "article") --a;
    return a;
  };
  // Where no word names the input: a head of the kind that names no input here, or two words no
  // input's that name one quantity of the model ("5 kW air-gap power" for an inverter's rating,
  // "at 0.8 pack capacity" for a power factor).
  const auto unnamed = [&](std::size_t a, std::size_t b) -> std::optional<std::size_t> {
    // (The last of names listed before their values, "latitude and hour angle are 50 and -45",
    // names the last value.)
    const std::size_t before = past_articles(a);
    if (before > 1 && (is_word(s.toks[before - 1], "and") || single(s.toks[before - 1], ",")) && !s.unit[before - 2] &&
        w.names_at(before - 2, *in))
      return std::nullopt;
    for (std::size_t k = a; k <= b; ++k) {
      if (!other_word(k)) continue;
      const std::string& h = s.forms[k].index[0];
      // (A word of the capability's name says what the values belong to: "the short-circuit
      // voltage and no-load current of the transformer are 6% and 0.3%".)
      if (kind_heads != nullptr && kind_heads->contains(h) && !w.names_an_input(k) && !w.title_at(k)) return k;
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
    const std::uint64_t listed = w.named_inputs(before - 2);
    for (std::size_t i = 0; i < s.proc.inputs.size() && i < 64; ++i)
      if (((listed >> i) & 1) && s.input_sets[i].contains(h)) return true;
    return false;
  };
  const auto in_stretch = [&](std::size_t a, std::size_t b) -> std::optional<std::size_t> {
    std::optional<std::size_t> head;
    for (std::size_t k = a; k <= b; ++k)
      if (w.names_at(k, *in)) head = k;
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
      if (w.names_at(k, *in)) continue;
      if (classes_object(k)) continue;
      if ((cls(k).model && another(s.forms[k].index[0], h) && !alias_of(k, *in)) || other_hyphenated(k)) return k;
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
      if (kind_heads != nullptr && kind_heads->contains(m) && !w.names_an_input(k)) return k;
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

// A modifier of the name whose head at `head` names the input, back to `from`: a noun or gerund
// that is none of the input's (owner.h); none where every one is the input's.
std::optional<std::size_t> Owners::modifier_of_another(std::size_t from, std::size_t head, const InputSpec& in) const {
  for (std::size_t k = head; k-- > from;) {
    if (!word(k)) continue;  // a hyphen joining two modifiers
    if (input_modifier(k, in)) continue;
    if (noun_or_gerund(k)) return k;
  }
  return std::nullopt;
}

// A voltage or current written with the words that say a phase's or a line's after it: "254 V
// phase-to-neutral", "7.2 kV line to neutral", "120 V per phase" name the phase quantity, "400 V
// line to line" the line's. Another quantity where the input is the other one.
std::optional<Whose> Owners::phase_or_line(const PlacedValue& x) const {
  const InputSpec& in = *x.in;
  if (!dimension_is(in, "V") && !dimension_is(in, "A")) return std::nullopt;
  const TextSet& name = s.words.input_names[input_of(in)];
  const bool line_input = name.contains("line") || name.contains("line-to-line");
  const bool phase_input = name.contains("phase") || name.contains("line-to-neutral") || s.words.per_item[input_of(in)];
  if (line_input == phase_input) return std::nullopt;
  // The words right after the value, pieces of hyphenated ones each, up to four.
  std::vector<std::pair<std::string, std::size_t>> after;
  for (std::size_t k = x.last + 1; k < s.n && after.size() < 4; ++k) {
    if (s.toks[k].text == "-" && !s.toks[k].space_before) continue;
    if (!word(k)) break;
    for (const std::string& p : s.forms[k].text_pieces()) after.emplace_back(p, k);
  }
  if (after.empty()) return std::nullopt;
  bool phase = false, line = false;
  std::size_t last = after.front().second;
  if (after.size() >= 3 && (after[0].first == "phase" || after[0].first == "line") && after[1].first == "to") {
    const std::string& to = after[2].first;
    if (to == "neutral" || to == "ground" || to == "earth" || to == "star") phase = true, last = after[2].second;
    if (to == "line" && after[0].first == "line") line = true, last = after[2].second;
  } else if (after.size() >= 2 && after[0].first == "per" && after[1].first == "phase") {
    phase = true, last = after[1].second;
  }
  if (!(phase && line_input) && !(line && phase_input)) return std::nullopt;
  return quantity(x, x.last + 1, last, false);
}

std::optional<Whose> Owners::another_quantity(const PlacedValue& x) const {
  const InputSpec& in = *x.in;
  if (const std::optional<std::size_t> k = names_another_quantity(x.first, x.last, x.in)) {
    std::size_t first = *k, last = *k;
    if (*k < x.first) {
      while (last + 1 < x.first && (np_word(last + 1) || joining(last + 1))) ++last;
      first = np_first(*k);
    } else {
      first = x.last + 1;
      while (last + 1 < s.n && (np_word(last + 1) || joining(last + 1))) ++last;
    }
    return quantity(x, first, last);
  }
  if (std::optional<Whose> q = phase_or_line(x)) return q;
  // The noun the value is linked to by "of" right before it is its name ("N = syllabus of 100", "a
  // drop of 5 V"): another quantity where it is no word of the input's, of the capability's, of its
  // object or of one that calls a value a value.
  if (x.first > 1 && is_word(s.toks[x.first - 1], "of") && np_word(x.first - 2)) {
    const std::size_t h = x.first - 2;
    const WordClass& c = cls(h);
    if ((c.noun() || gerund(h)) && c.cls != TokenClass::Model && !c.qualifies() && !c.approximation && !c.ordinary && !w.names_at(h, in) &&
        !w.title_at(h) && !w.capability_at(h) && !w.name_of_capability[h] && !w.unit_word_dims[h] && !own_object(h) &&
        !in_set(ReaderSet::Supplier, h) && !in_set(ReaderSet::Rating, h) && !in_set(ReaderSet::ValueWord, h) &&
        !in_set(ReaderSet::Component, h) && !instrument_reads(h) && !s.words.title.contains(base(h)))
      return quantity(x, np_first(h), h);
  }
  // The name before the value: its head right before it, or before the word that links it ("the
  // inrush current of 40 A", "the inrush current comes to 40 A", "the inrush current, 40 A").
  std::size_t p = x.first;
  for (std::size_t steps = 0; p > 0 && steps < 3; ++steps) {
    const AskToken& t = s.toks[p - 1];
    if (links_name_to_value(t) || single(t, ",") || (word(p - 1) && (is_word(t, "to") || is_word(t, "at")))) {
      --p;
      continue;
    }
    if (word(p - 1) && cls(p - 1).verb() && !w.names_an_input(p - 1) && !cls(p - 1).qualifies() && !np_word(p - 1)) {
      --p;
      continue;
    }
    // A verb of stating that is a noun as well ("comes", "reads", "amounts"), in a form of its own,
    // after a name.
    if (word(p - 1) && cls(p - 1).verb() && inflected(p - 1) && !w.names_at(p - 1, in) && p >= 2 && word(p - 2) &&
        w.names_at(p - 2, in)) {
      --p;
      continue;
    }
    break;
  }
  // (A name whose head is the input's symbol is the input's, "phase spacings D_ab 3 m"; one
  // written after another value is that value's, "10 mohm series resistance, 20 mohm".)
  if (p > 0 && name_head(p - 1, in) && (np_word(p - 1) || w.symbol_of(p - 1, input_of(in)))) {
    const std::size_t head = p - 1;
    const std::size_t from = np_first(head);
    const bool after_value = from > 0 && (value_at[from - 1] < a.values.size() || s.unit[from - 1]);
    // (A symbol after a name of its kind is that name's: "a no-load voltage Vf = 1.0" writes Vf.)
    bool named_before_symbol = false;
    if (w.symbol_of(head, input_of(in)) && !s.words.meanings.contains(base(head)))
      for (std::size_t k = from; k < head; ++k) named_before_symbol = named_before_symbol || (word(k) && w.names_at(k, in));
    if (!listed_name(from) && !after_value && !named_before_symbol)
      if (const std::optional<std::size_t> k = modifier_of_another(from, head, in)) return quantity(x, np_first(*k), head);
  }
  // A name whose state a phrase after it says: "the voltage under open-circuit conditions, 420 V"
  // names another where a word of the phrase makes another quantity's name with the head.
  if (p > 0 && np_word(p - 1)) {
    const std::size_t f = np_first(p - 1);
    if (f >= 2 && word(f - 1) && preposition(cls(f - 1)) && !is_word(s.toks[f - 1], "of") && name_head(f - 2, in) && np_word(f - 2)) {
      const std::string& h = base(f - 2);
      const std::string key = s.index.kind_key(in.kind);
      for (std::size_t k = f; k < p; ++k) {
        if (!word(k) || w.names_at(k, in)) continue;
        const std::string& m = base(k);
        const std::string pair = m < h ? m + " " + h : h + " " + m;
        if (s.index.quantity_pairs.contains(key + " " + pair) || s.index.quantity_pairs.contains("number " + pair))
          return quantity(x, np_first(f - 2), p - 1);
      }
    }
  }
  // The name after the value: the noun phrase right after it, or after "of" or "is the" ("40 A
  // starting current", "240 V of no-load voltage", "40 A is the starting current").
  std::size_t b = x.last + 1;
  if (b < s.n && (is_word(s.toks[b], "of") || is_word(s.toks[b], "is") || is_word(s.toks[b], "was"))) ++b;
  if (const auto np = np_after(b, s.n)) {
    std::size_t f = np->first;
    while (f < np->second && !np_word(f)) ++f;
    // (Its head ends the first run of the input's words, where the phrase runs on into the next
    // statement: "1.2 ohm of stray rotor reactance Xm = 40 ohm".)
    std::size_t head = np->second;
    for (std::size_t k = f; k <= np->second; ++k)
      if (name_head(k, in) && !(k + 1 <= np->second && w.names_at(k + 1, in))) {
        head = k;
        break;
      }
    if (name_head(head, in))
      if (const std::optional<std::size_t> k = modifier_of_another(f, head, in)) return quantity(x, x.last + 1, head);
  }
  return std::nullopt;
}

bool Owners::another_thing(const PlacedValue& x, std::size_t first, std::size_t head, std::size_t last, Role role) const {
  const InputSpec& in = *x.in;
  if (other_marked(first, last)) return true;
  if (instrument_transformer(first, last)) return true;
  // A word of the capability's name, of an input's name or of the object is the object's own ("a
  // 400 V induction motor", "the line's cable").
  const bool own_word = w.names_an_input(head) || w.title_at(head) || w.name_of_capability[head] ||
                        s.words.title.contains(base(head)) || own_object(head);
  if (const std::optional<std::string_view> unit = instrument_reads(head)) {
    // An instrument's reading of the input's kind is the value; a rating of it is its own.
    const bool reading = role == Role::Subject ||
                         std::any_of(s.toks.begin() + static_cast<std::ptrdiff_t>(std::min(first, x.first)),
                                     s.toks.begin() + static_cast<std::ptrdiff_t>(std::min(s.n, std::max(last, x.last) + 1)),
                                     [](const AskToken& t) { return t.lower == "reading" || t.lower == "readings" || t.lower == "reads" ||
                                                                    t.lower == "shows" || t.lower == "showed" || t.lower == "read"; });
    // (Lying flat it reads the horizontal irradiance, not that of a tilted plane.)
    if (reading && reads_kind(*unit, in) && flat_for_a_plane(first, std::max(last, x.last), in)) return true;
    return !(reading && reads_kind(*unit, in));
  }
  // (A phase is one of three, whatever "three-phase" the capability's name writes.)
  if (in_set(ReaderSet::Component, head) && (!s.words.title.contains(base(head)) || base(head) == "phase"))
    return !carries_the_quantity(head, in);
  if (cls(head).device && !own_word && !in_set(ReaderSet::Supplier, head)) return true;
  // What supplies the object: its voltage and frequency are the object's, a rating in amperes or
  // watts written before it its own ("a 63 A supply").
  if (in_set(ReaderSet::Supplier, head) && !s.words.title.contains(base(head))) {
    if (role != Role::Described) return false;
    return !(dimension_is(in, "V") || dimension_is(in, "Hz"));
  }
  if (own_word) return false;
  // A thing rated or set to the value that is none of the object's is another's.
  if (role == Role::Rating && rated_thing(head)) return true;
  // A noun a value is written right before that no lexicon holds, or an abbreviation in capitals
  // ("a 40 A OCPD", "a 25 A contactor", "a 10 kVA UPS"), names another thing.
  if (role == Role::Described) {
    const std::string& t = s.toks[head].text;
    const bool capitals = t.size() >= 2 && std::all_of(t.begin(), t.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    if (cls(head).cls == TokenClass::Unknown || (capitals && !s.index.symbols.contains(s.toks[head].lower))) return true;
    // Any other noun a value is written right before is the thing it is of ("1.9 V augmentations");
    // a word of the model, a rating or a qualifier is none.
    if (cls(head).cls == TokenClass::Content && (cls(head).pos == 1 || gerund(head)) && !cls(head).qualifies() &&
        !cls(head).approximation && !cls(head).ordinary && !in_set(ReaderSet::Rating, head))
      return true;
  }
  return false;
}

std::optional<Whose> Owners::another_owner(const PlacedValue& x) const {
  // An abbreviation written with a point after each letter right after the value, of a device ("a
  // 32 A M.C.B.").
  {
    std::string letters;
    std::size_t k = x.last + 1, last = x.last;
    while (k + 1 < s.n && word(k) && s.toks[k].text.size() <= 2 && s.toks[k + 1].text == "." && !s.toks[k + 1].space_before &&
           (k == x.last + 1 || !s.toks[k].space_before)) {
      letters += s.toks[k].lower;
      last = k + 1;
      k += 2;
    }
    if (letters.size() >= 2) {
      const std::optional<std::string_view> full = abbreviated_word(letters);
      const Lexeme l = lexicon_lookup(full ? *full : std::string_view(letters));
      if (l.device) return owned(x, x.last + 1, last, last);
    }
  }
  // A noun the value is written right before ("a 40 A OCPD", "on a 63 A fuse", "the 400 V busbar").
  {
    std::size_t b = x.last + 1;
    if (b < s.n && joining(b)) ++b;
    std::size_t e = b - 1;  // none where no noun phrase stands there
    if (b < s.n && np_word(b)) {
      e = b;
      while (e + 1 < s.n && e < b + 3 && (np_word(e + 1) || joining(e + 1))) ++e;
      // (The phrase ends at its last noun: "15 degC ammeters measured at".)
      while (e > b && (!word(e) || !(cls(e).noun() || gerund(e)))) --e;
      // (The words up to a name of the input are the value's name: "50 A line current".)
      for (std::size_t k = b; k <= e; ++k)
        if (name_head(k, *x.in) && !s.unit[k]) e = b - 1;
    }
    if (e + 1 > b && e < s.n) {
      // (A name after it is the value's: "50 A stator line current"; a word of its meaning that
      // is no name, "15 degC ammeters measured at", or a unit after the noun is none.)
      bool name_follows = false;
      for (std::size_t k = e + 1; k < s.n && k <= e + 3 && (np_word(k) || joining(k)) && !name_follows; ++k)
        name_follows = name_head(k, *x.in) && !s.unit[k];
      // The phrase's own head first ("a 3.7 V circuit breaker" is the breaker's), then a device,
      // instrument or part within it ("a 40 A fuse holder").
      if (!name_follows && (cls(e).noun() || gerund(e)) && !cls(e).qualifies()) {
        if (std::optional<Whose> o = owner_at(x, b, e, e, Role::Described)) return o;
        if (!own_object(e))
          for (std::size_t h = b; h < e; ++h)
            if (word(h) && (cls(h).device || instrument_reads(h) || in_set(ReaderSet::Component, h)))
              if (std::optional<Whose> o = owner_at(x, b, h, h, Role::Described)) return o;
      }
    }
  }
  // A possessive before the value or before its name ("the charger's 16 A", "the neighbouring
  // feeder's current, 200 A").
  {
    std::size_t p = x.first;
    while (p > 0 && word(p - 1) && (w.names_at(p - 1, *x.in) || cls(p - 1).qualifies() || cls(p - 1).approximation) && !possessive(s.toks[p - 1]))
      --p;
    if (p > 0 && (single(s.toks[p - 1], ",:") || links_name_to_value(s.toks[p - 1])) && p > 1) {
      std::size_t q = p - 1;
      while (q > 0 && word(q - 1) && w.names_at(q - 1, *x.in) && !possessive(s.toks[q - 1])) --q;
      if (q < p - 1) p = q;
    }
    if (p > 0 && possessive(s.toks[p - 1])) {
      const std::size_t h = p - 1;
      std::size_t f = h;
      while (f > 0 && (np_word(f - 1) || (word(f - 1) && (in_set(ReaderSet::Other, f - 1) || determiner(cls(f - 1)))))) --f;
      if (std::optional<Whose> o = owner_at(x, f, h, h, Role::Possessor)) return o;
    }
  }
  // A phrase after the value: "of", "on", "in", "for", "belonging to", "owned by".
  {
    std::size_t b = std::max(x.last, x.described ? x.end : x.last) + 1;
    if (b < s.n && single(s.toks[b], ",")) ++b;
    std::size_t after = b;
    if (b < s.n && word(b)) {
      const std::string& t = s.toks[b].lower;
      if (t == "of" || t == "on" || t == "in" || t == "for") after = b + 1;
      else if ((t == "belonging" || t == "belongs") && b + 1 < s.n && is_word(s.toks[b + 1], "to")) after = b + 2;
      else if (t == "owned" && b + 1 < s.n && is_word(s.toks[b + 1], "by")) after = b + 2;
    }
    if (after > b)
      if (const auto np = np_after(after, s.n)) {
        std::size_t f = np->first;
        const std::size_t h = np->second;
        // (A word of otherness makes even a quantity's word another thing: "32 A of the other load".)
        if (other_marked(b, h) || (!w.names_at(h, *x.in) && !s.index.quantity_heads.contains(base(h))))
          if (std::optional<Whose> o = owner_at(x, b, h, h, Role::After)) return o;
        // (A device, instrument or part within a phrase that runs on into a verb: "2000 F on the
        // conducting wire discharges at 10 A".)
        for (std::size_t k = f; k < h; ++k)
          if (word(k) && !own_object(k) && (cls(k).device || instrument_reads(k) || in_set(ReaderSet::Component, k)))
            if (std::optional<Whose> o = owner_at(x, b, k, k, Role::After)) return o;
      }
  }
  // The subject of the value's verb, or of the relative clause around it ("next door's array gets
  // 800 W/m²", "the sister line, which sees 132 kV", "a 200/5 CT whose secondary shows 2.4 A").
  if (const std::optional<std::size_t> v = verb_before(x.first)) {
    std::size_t p = *v;
    while (p > 0 && word(p - 1) && cls(p - 1).grammar == "adverb" && !cls(p - 1).qualifies()) --p;
    std::optional<std::size_t> antecedent;
    if (p > 0 && word(p - 1) && (is_word(s.toks[p - 1], "which") || is_word(s.toks[p - 1], "that") || is_word(s.toks[p - 1], "who"))) {
      std::size_t q = p - 1;
      if (q > 0 && single(s.toks[q - 1], ",")) --q;
      if (q > 0 && (np_word(q - 1) || possessive(s.toks[q - 1]))) antecedent = q - 1;
      p = 0;  // the subject is the antecedent
    }
    // A subject with a phrase after it that says where it sits ("the ammeter on the CT shows 4 A",
    // "a 10:1 CT; the ammeter on it shows 4 A": "it" is the instrument transformer before it).
    std::optional<std::size_t> sits_on;
    if (!antecedent && p >= 3 && word(p - 1) && (np_word(p - 1) || is_word(s.toks[p - 1], "it"))) {
      std::size_t o = is_word(s.toks[p - 1], "it") ? p - 1 : np_first(p - 1);
      while (o > 0 && word(o - 1) && determiner(cls(o - 1))) --o;  // "on the CT"
      if (o >= 2 && word(o - 1) && preposition(cls(o - 1)) && !is_word(s.toks[o - 1], "of") && np_word(o - 2) &&
          instrument_reads(o - 2)) {
        sits_on = o - 2;
        if (is_word(s.toks[p - 1], "it")) {
          for (std::size_t j = np_first(o - 2); j-- > 0;)
            if (instrument_transformer(j, j)) {
              if (std::optional<Whose> r = owner_at(x, j, j, j, Role::Subject)) return r;
              break;
            }
        } else if (instrument_transformer(o, p - 1)) {
          // (The instrument transformer it sits on owns the reading: "'4 A' is the CT's".)
          return owned(x, o, p - 1, p - 1);
        }
      }
    }
    if (sits_on) {
      const std::size_t h = *sits_on;
      if (std::optional<Whose> o = owner_at(x, np_first(h), h, h, Role::Subject)) return o;
    } else if (antecedent) {
      const std::size_t h = *antecedent;
      // (With a word of otherness before it: "the other circuit, which sees 1500 F".)
      std::size_t f = np_first(h);
      while (f > 0 && word(f - 1) && in_set(ReaderSet::Other, f - 1)) --f;
      if (std::optional<Whose> o = owner_at(x, f, h, h, Role::Subject)) return o;
    } else if (p > 0 && np_word(p - 1) && !after_preposition(np_first(p - 1))) {
      const std::size_t h = p - 1;
      std::size_t f = np_first(h);
      // An instrument the subject names before where it measures ("a voltmeter across one winding
      // of the star load reads 230 V"): it reads the thing it stands across or on, a part of the
      // object that does not carry the very quantity another's.
      {
        std::size_t head = h, first = f;
        for (int steps = 0; steps < 3; ++steps) {
          std::size_t b = first;
          while (b > 0 && (s.toks[b - 1].kind == AskTokenKind::Number || s.choice_read[b - 1] ||
                           (word(b - 1) && (determiner(cls(b - 1)) || is_word(s.toks[b - 1], "one") || is_word(s.toks[b - 1], "each")))))
            --b;
          if (b < 2 || !word(b - 1) || !preposition(cls(b - 1)) || !np_word(b - 2)) break;
          if (instrument_reads(b - 2)) {
            if (!is_word(s.toks[b - 1], "of") && in_set(ReaderSet::Component, head) && !s.words.title.contains(base(head)) &&
                !carries_the_quantity(head, *x.in))
              return owned(x, b, head, head);
            break;
          }
          head = b - 2, first = np_first(b - 2);
        }
      }
      // (A possessive before the subject: "next door's array".)
      std::size_t g = f;
      while (g > 0 && (possessive(s.toks[g - 1]) || (word(g - 1) && (in_set(ReaderSet::Other, g - 1) || np_word(g - 1))))) --g;
      // "whose secondary": the antecedent before "whose" owns the subject.
      if (f > 0 && is_word(s.toks[f - 1], "whose")) {
        std::size_t q = f - 1;
        if (q > 0 && single(s.toks[q - 1], ",")) --q;
        if (q > 0 && np_word(q - 1)) {
          const std::size_t ah = q - 1;
          if (std::optional<Whose> o = owner_at(x, np_first(ah), ah, h, Role::Subject)) return o;
        }
      }
      // (An instrument in the subject heads it, whatever says how it stands: "a pyranometer lying
      // flat reads 800 W/m²".)
      for (std::size_t k = g; k < h; ++k)
        if (instrument_reads(k)) return owner_at(x, g, k, h, Role::Subject);
      if (std::optional<Whose> o = owner_at(x, g, h, h, Role::Subject)) return o;
    }
  }
  // A device's rating phrase before the value ("a cable rated 50 A", "a fuse with a rating of 63
  // A", "a breaker (rated at 32 A)", "an overload relay set to 25 A", "a fuse (32 A)").
  {
    std::size_t j = x.first;
    bool rating = false;
    for (std::size_t steps = 0; j > 0 && steps < 6; ++steps) {
      const std::size_t p = j - 1;
      const AskToken& t = s.toks[p];
      if (t.kind == AskTokenKind::Word && (in_reader_set(ReaderSet::Rating, s.forms[p].text[0]) || t.lower == "set" || t.lower == "adjusted")) {
        rating = true;
      } else if (!(single(t, "(:=") || (word(p) && cls(p).cls == TokenClass::Function && !cls(p).qualifies()))) {
        break;
      }
      j = p;
    }
    const bool bracket = x.first > 0 && s.toks[x.first - 1].text == "(";
    if ((rating || bracket) && j > 0 && np_word(j - 1)) {
      const std::size_t h = j - 1;
      // (Any thing rated or set so ("a generator set rated 50 A", "a timer set to 25 A"); a bracket
      // after a device only.)
      if (cls(h).device || instrument_reads(h) || (rating && rated_thing(h)))
        if (std::optional<Whose> o = owner_at(x, np_first(h), h, h, Role::Rating)) return o;
    }
  }
  // One item's value after a count of them ("20 panels rated 380 W", "8 modules of 400 W"), or with
  // a word that takes it per item ("400 W each", "400 W per module"): the item's, where the input
  // is none of it.
  {
    std::size_t p = x.first;
    if (p > 0 && word(p - 1) && (is_word(s.toks[p - 1], "of") || is_word(s.toks[p - 1], "at") || in_set(ReaderSet::Rating, p - 1))) --p;
    if (p != x.first && p > 1 && np_word(p - 1) && in_set(ReaderSet::Component, p - 1) && s.toks[p - 2].kind == AskTokenKind::Number &&
        !s.words.title.contains(base(p - 1)))
      if (std::optional<Whose> o = owner_at(x, p - 2, p - 1, p - 1, Role::Rating)) return o;
    std::size_t k = x.last + 1;
    if (k < s.n && (is_word(s.toks[k], "each") || is_word(s.toks[k], "apiece"))) {
      // The items are the last counted before the value.
      for (std::size_t j = x.first; j-- > 1;)
        if (np_word(j) && in_set(ReaderSet::Component, j) && s.toks[j - 1].kind == AskTokenKind::Number) {
          if (!s.words.title.contains(base(j)) && !carries_the_quantity(j, *x.in)) return owned(x, k, k, j);
          break;
        }
    }
    if (k + 1 < s.n && is_word(s.toks[k], "per") && np_word(k + 1) && in_set(ReaderSet::Component, k + 1) &&
        !s.words.title.contains(base(k + 1)) && !carries_the_quantity(k + 1, *x.in))
      return owned(x, k, k + 1, k + 1);
  }
  return std::nullopt;
}

Whose Owners::whose(std::size_t v) const {
  const PlacedValue& x = a.values[v];
  if (x.in == nullptr || x.merged || s.toks[x.first].kind == AskTokenKind::Group) return {};
  if (std::optional<Whose> q = another_quantity(x)) return *q;
  own_found.clear();
  if (std::optional<Whose> o = another_owner(x)) return *o;
  Whose own;
  own.own_words = std::move(own_found);
  own_found.clear();
  return own;
}

}  // namespace

std::vector<Whose> whose_values(const Wording& w, const Attachment& a) {
  Owners o{w, w.s, a, {}, {}};
  o.value_at.assign(w.s.n, a.values.size());
  for (std::size_t v = 0; v < a.values.size(); ++v)
    for (std::size_t k = a.values[v].first; k <= a.values[v].last && k < w.s.n; ++k) o.value_at[k] = v;
  std::vector<Whose> out;
  out.reserve(a.values.size());
  for (std::size_t v = 0; v < a.values.size(); ++v) out.push_back(o.whose(v));
  return out;
}


namespace {

// A word that tells one object of a kind from another, before its noun or before "one" that
// stands for it ("the old motor", "the new one").
constexpr std::string_view kApartWords[] = {"old", "new", "first", "second", "existing", "original"};

// One object of a kind the question names apart from another of its kind.
struct Mention {
  std::size_t first = 0;  // where its words begin, with a value written right before it ("a 1000 kVA transformer B")
  std::size_t label = 0;  // the word that tells it apart: a letter or an adjective
  std::size_t label_first = 0;  // the first word of it ("next" of "next door's")
  std::size_t noun = 0;   // its noun, or "one"
  std::string kind;       // the object's noun, in index form
  std::string name;       // the label as compared ("B", "new")
  std::string written;    // as a note names it ("transformer B", "the new one")
};

// A capital letter written after the object's noun as its name: "transformer B", "line B's".
bool letter_label(const AskToken& t) {
  if (t.kind != AskTokenKind::Word || !t.space_before || t.text.empty() || t.text[0] < 'A' || t.text[0] > 'Z') return false;
  const std::string_view rest = std::string_view(t.text).substr(1);
  return rest.empty() || rest == "'s" || rest == "\u2019s";
}

// A word of otherness ("other", "spare", "neighbour's", the "door's" of "next door's").
bool other_word(const ReadingState& s, std::size_t k) {
  if (s.toks[k].kind != AskTokenKind::Word) return false;
  if (k > 0 && is_word(s.toks[k - 1], "next") && (s.toks[k].lower == "door's" || s.toks[k].lower == "door\u2019s")) return true;
  const std::string bare = without_possessive(s.toks[k].lower);
  return in_reader_set(ReaderSet::Other, bare) || in_reader_set(ReaderSet::Other, s.forms[k].index[0]);
}

std::vector<Mention> object_mentions(const ReadingState& s) {
  std::vector<Mention> out;
  std::string last_kind;  // the noun of the last object told apart by an adjective, for "one"
  for (std::size_t k = 0; k + 1 < s.n; ++k) {
    if (s.toks[k].kind != AskTokenKind::Word) continue;
    Mention m;
    // (A noun in the plural names them together: "transformers A and B".)
    if (letter_label(s.toks[k + 1]) && !s.unit[k + 1] && s.forms[k].index[0] == s.toks[k].lower && own_object_at(s, k)) {
      m.label = k + 1, m.noun = k, m.first = k;
      m.kind = s.forms[k].index[0];
      m.name = s.toks[k + 1].text.substr(0, 1);
      m.written = s.toks[k].lower + " " + m.name;
    } else if (std::find(std::begin(kApartWords), std::end(kApartWords), s.toks[k].lower) != std::end(kApartWords) ||
               is_word(s.toks[k], "our") || is_word(s.toks[k], "my") || other_word(s, k)) {
      // (Its noun may come after words that describe it: "the old star load".)
      std::size_t j = k + 1;
      while (j < s.n && j <= k + 3 && s.toks[j].kind == AskTokenKind::Word && !own_object_at(s, j) && s.toks[j].lower != "one" &&
             s.classes[j].cls != TokenClass::Function && (s.classes[j].noun() || !s.classes[j].verb()))
        ++j;
      const bool noun = j < s.n && s.toks[j].kind == AskTokenKind::Word &&
                        (own_object_at(s, j) || (s.toks[j].lower == "one" && !last_kind.empty()));
      // Ours and another's: "our array ... the neighbour's ...", "my load ... the other load".
      const bool ours = is_word(s.toks[k], "our") || is_word(s.toks[k], "my");
      if (ours || other_word(s, k)) {
        m.name = ours ? "ours" : "another's";
        if (noun) {
          m.label = k, m.noun = j, m.first = k;
          m.kind = s.toks[j].lower == "one" ? last_kind : s.forms[j].index[0];
          m.written = (ours ? "" : "the ") + written_span(s.toks, k, j);
        } else if (!ours && possessive(s.toks[k]) && !last_kind.empty()) {
          // (A possessive standing for the object: "the neighbour's gets 800 W/m²".)
          m.label = m.noun = m.first = k;
          m.kind = last_kind;
          m.written = "the " + s.toks[k].lower + " " + last_kind;
        } else {
          continue;
        }
        last_kind = m.kind;
      } else {
        if (!noun) continue;
        m.label = k, m.noun = j, m.first = k;
        m.kind = s.toks[j].lower == "one" ? last_kind : s.forms[j].index[0];
        last_kind = m.kind;
        m.name = s.toks[k].lower;
        m.written = "the " + written_span(s.toks, k, j);
      }
    } else {
      continue;
    }
    m.label_first = m.label;
    if (m.label > 0 && is_word(s.toks[m.label - 1], "next") && other_word(s, m.label)) {
      m.label_first = m.label - 1, m.first = std::min(m.first, m.label - 1);
      if (m.written.starts_with("the ")) m.written = "next " + m.written.substr(4);
    }
    // The words before it that describe it are its own: its values, units and nouns, back to an
    // article ("a 1000 kVA transformer B").
    std::size_t f = m.first;
    while (f > 0) {
      const AskToken& t = s.toks[f - 1];
      const WordClass& c = s.classes[f - 1];
      const bool describes = t.kind == AskTokenKind::Number || s.unit[f - 1] ||
                             (t.kind == AskTokenKind::Word && c.cls != TokenClass::Function && !c.verb() && !is_connector_word(t.lower));
      if (!describes) break;
      --f;
    }
    if (f > 0 && s.toks[f - 1].kind == AskTokenKind::Word && determiner(s.classes[f - 1])) --f;
    m.first = f;
    out.push_back(std::move(m));
    k = std::max(k, out.back().noun);
  }
  return out;
}

}  // namespace

void set_other_objects_aside(ReadingState& s) {
  // A capability over many numbered things takes them all ("bus 2").
  if (s.has_structured) return;
  std::vector<Mention> ms = object_mentions(s);
  std::map<std::string, std::set<std::string>> names;
  for (const Mention& m : ms) names[m.kind].insert(m.name);
  std::erase_if(ms, [&](const Mention& m) { return names[m.kind].size() < 2; });
  if (ms.empty()) return;
  // The object asked about: the one the asked sentence names, where it names one.
  std::size_t asked = s.n;
  for (std::size_t k = 0; k < s.n && asked == s.n; ++k)
    if (s.asked[k] || s.asked_phrase[k]) asked = k;
  if (asked == s.n) return;
  std::size_t b = asked, e = asked;
  while (b > 0 && !sentence_end(s.toks[b - 1])) --b;
  while (e < s.n && !sentence_end(s.toks[e])) ++e;
  std::set<std::pair<std::string, std::string>> in_asked;
  for (const Mention& m : ms)
    if (m.noun >= b && m.noun < e) in_asked.emplace(m.kind, m.name);
  if (in_asked.size() != 1) return;
  const std::string kind = in_asked.begin()->first, name = in_asked.begin()->second;
  std::erase_if(ms, [&](const Mention& m) { return m.kind != kind; });
  // Each value is the object's whose words come last before it; those of the others are set
  // aside, their words with them. The labels are no words of a quantity.
  std::vector<std::string> others;
  std::string asked_written;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const Mention& m = ms[i];
    for (std::size_t k = m.label_first; k <= m.label; ++k) s.object_label[k] = s.used[k] = true;
    if (s.toks[m.noun].lower == "one") s.object_label[m.noun] = s.used[m.noun] = true;
    if (m.name == name) {
      if (asked_written.empty() || m.noun >= b) asked_written = m.written;
      continue;
    }
    const std::size_t end = i + 1 < ms.size() ? ms[i + 1].first : s.n;
    for (std::size_t k = m.first; k < end; ++k) {
      if (s.asked[k] || s.asked_phrase[k]) continue;
      s.used[k] = true;
      if (s.toks[k].kind == AskTokenKind::Number) s.no_value[k] = true;
    }
    if (std::find(others.begin(), others.end(), m.written) == others.end()) others.push_back(m.written);
  }
  if (!others.empty())
    s.notes.push_back("the values of " + str_join(others, " and ") + " are set aside: the question asks about " + asked_written);
}

}  // namespace ask
