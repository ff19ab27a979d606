// Rewrites of the questions the reader computes right: the documented questions (the pack's
// SOLVED forms) and the rows of fixtures/free_questions.json that compute right. Each rewrite
// writes the base question's values another way and keeps its meaning, or changes one thing in
// it, and carries the inputs of its own meaning:
//   - names then values: two stated values of one kind restated as "A and B are a and b" in the
//     shapes of kPairShapes, with the values in order (kept) or exchanged (changed);
//   - choice words: each value of a choice input in each of its written forms, and negated;
//   - negation and correction: a stated number restated as "not o but v", "v, sorry, o", ...;
//   - another unit: a stated value in a unit of another prefix (kept).
// An answer is right when it is SOLVED as the base's capability, with an output the base asks for
// and the value that the rewrite's own inputs give it, or when it asks (NEEDS_INPUT, or the
// capability's own refusal) and its form, computed once, is refused or gives that value; or when
// it asks as another capability that takes the same inputs and its form holds every value of the
// meaning and nothing else (the reader's choice of capability, which the answer names, not a
// value misread). Anything else is wrong: another value, another output, another capability
// SOLVED or holding other values, a form one press away from another value. The test prints the counts per kind and outcome and every wrong answer, and fails
// on any wrong one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ask/accounting.h"
#include "ask/ask.h"
#include "ask/evidence.h"
#include "ask/index.h"
#include "ask/classes.h"
#include "ask/lexicon.h"
#include "lexicon_build.h"
#include "wordnet.h"
#include "ask/reading/values.h"
#include "ask/search.h"
#include "ask/words.h"
#include "engine/solve.h"
#include "lib/model.h"
#include "num.h"
#include "question_rows.h"
#include "text.h"
#include "units.h"

namespace {

using question_rows::field;
using question_rows::named_inputs;
using question_rows::outcome_value;
using question_rows::same_value;

// ---------------------------------------------------------------------------------------------
// The written forms.

// Names listed, then values: {A} {B} the names, {a} {b} the values as written, {S} what they
// belong to ("the line", or "it").
struct PairShape {
  const char* text;
  bool impedance_only;  // "per phase" is said of impedances
};
constexpr PairShape kPairShapes[] = {
    {"{A} and {B} are {a} and {b}", false},
    {"the {A} and the {B} are {a} and {b}", false},
    {"its {A} and {B} are {a} and {b}", false},
    {"the {A} and {B} of {S} are {a} and {b}", false},
    {"{A} and {B} per phase are {a} and {b}", true},
    {"{A} and {B} are {a} and {b} respectively", false},
};

// What the inputs of a capability belong to, by a part of its key; "it" for the others.
constexpr std::pair<const char*, const char*> kSubjects[] = {
    {"_line", "the line"},      {"two_bus", "the line"},         {"transformer", "the transformer"},
    {"induction", "the motor"}, {"generator", "the generator"},  {"battery", "the battery"},
    {"stack", "the stack"},     {"electrolyser", "the electrolyser"}, {"hydrogen_tank", "the tank"},
};

// A choice input's written forms and the value each means.
struct ChoiceWord {
  const char* word;
  const char* value;
};
constexpr ChoiceWord kPfTypeWords[] = {{"lead", "leading"},       {"ldg", "leading"}, {"leading", "leading"},
                                       {"capacitive", "leading"}, {"lag", "lagging"}, {"lagging", "lagging"},
                                       {"inductive", "lagging"}};
constexpr ChoiceWord kConnectionWords[] = {{"wye", "star"},   {"Y", "star"},      {"star", "star"},
                                           {"mesh", "delta"}, {"delta", "delta"}, {"Δ", "delta"}};

// Where a power-factor type word is written: {v} the power factor as written, {w} the word; in
// place of the value, or of the whole statement ("pf = 0.8" -> "0.8 pf lead").
struct Place {
  const char* text;
  bool whole_statement;
};
constexpr Place kPfTypePlaces[] = {{"{v} {w}", false}, {"{v} ({w})", false}, {"{v} pf {w}", true}, {"{v} {w} pf", true}};

// A choice negated, {t} the value meant and {o} the other: written after the power factor, or in
// place of a connection word (the last two only where the word ends a clause).
constexpr const char* kPfTypeNegations[] = {", not {o} but {t}", " {t} (not {o})", ", which is {t}, not {o}"};
constexpr const char* kConnectionNegations[] = {"{t} (not {o})", "not {o} but {t}", "{t}, not {o}"};

// A stated number negated or corrected: {v} as written, {o} another value of the same unit;
// `other` when the other value is the one that stands.
struct Correction {
  const char* text;
  bool other;
};
constexpr Correction kCorrectionForms[] = {
    {"not {o} but {v}", false}, {"{v} (not {o})", false},       {"{o}, sorry, {v}", false},
    {"not {v} but {o}", true},  {"{o} (not {v})", true},        {"{v}, sorry, {o}", true},
    {"{v}, I mean {o}", true},  {"{v}, correction: {o}", true}, {"{v} — no, {o}", true},
};

// Unit prefixes, largest first.
struct Prefix {
  const char* text;
  double factor;
};
constexpr Prefix kPrefixes[] = {{"G", 1e9}, {"M", 1e6}, {"k", 1e3}, {"", 1.0}, {"m", 1e-3}, {"u", 1e-6}};
constexpr std::size_t kNoPrefix = 3;

// Words that lead into a statement or stand between statements, never a part of one.
const std::vector<std::string_view> kPrepositions = {"with", "at", "for", "of", "from", "on", "by", "in", "to"};
const std::vector<std::string_view> kArticles = {"a", "an", "the", "its"};
const std::vector<std::string_view> kJoiners = {"and", "or", "is", "are", "where"};

// At most this many rewrites of each kind for one capability, those whose questions hash lowest,
// so that the forms spread over the capabilities and their bases and the test stays quick.
enum Kind {
  kPairs,
  kChoices,
  kCorrections,
  kUnits,
  kRelative,
  kDurations,
  kDigitGroups,
  kInvisible,
  kComposed,
  kReadForms,
  kConditions,
  kPrefaces,
  kPerItem,
  kKinds
};
constexpr std::size_t kPerCapability[kKinds] = {16, 24, 10, 4, 6, 18, 6, 10, 12, 8, 6, 4, 40};
constexpr const char* kKindNames[kKinds] = {"names then values", "choice words",          "negation and correction",
                                            "another unit",      "relative to another",   "a duration",
                                            "digit groups",      "characters inside",     "two or three rewrites",
                                            "read forms",        "a condition",           "a preface",
                                            "per item"};

// A value written relative to another of its kind, the other stated: {r} the other's number, as
// the factor times the value; `word` is what the form must hold of it.
struct RelativeShape {
  const char* text;
  double factor;
  const char* word;
};
constexpr RelativeShape kRelativeShapes[] = {{"half of {r}", 2, "half"},      {"a quarter of {r}", 4, "quarter"},
                                             {"50 % of {r}", 2, "%"},          {"twice {r}", 0.5, "twice"},
                                             {"{r} at 75 % load", 4.0 / 3.0, "75 % load"}};

// A duration after a question of a capability with an input that counts hours, and its hours; a
// duration in words must ask, the input holding the words.
struct DurationShape {
  const char* text;
  const char* hours;
  const char* held;  // the words the input holds, for a duration in words
};
constexpr DurationShape kDurationShapes[] = {
    {" over 3 days", "72", ""},     {" over 2 days", "48", ""},      {" in a week", "168", ""},
    {" in 2 weeks", "336", ""},     {" in 90 minutes", "1.5", ""},   {" over 12 hours", "12", ""},
    {" for one day", "24", ""},     {" over three days", "72", "three days"},
    // Other units, and durations composed as other values are: corrected, negated, in brackets, a
    // sum, a range.
    {" over a fortnight", "336", ""},                 {" over 1 year", "8760", ""},
    {" over 3 days, sorry, 2 days", "48", ""},        {" over 8760 hours, sorry, 3 days", "72", ""},
    {" over 3 days, not 3 days but 4", "96", ""},      {" over 3 days (sorry, 4 days)", "96", ""},
    {" over not 3 days but 4 days", "96", ""},         {" over 3 days and 12 hours", "84", ""},
    {" over 3-4 days", "72", "3-4 days"},              {" over 3 to 4 days", "72", "3 to 4 days"}};

// Characters that show nothing (Default_Ignorable_Code_Point), one of each range and its ends,
// and marks that show over a digit, which keep the number with its tail one text.
constexpr char32_t kIgnorables[] = {0x00AD, 0x034F, 0x061C, 0x115F, 0x1160, 0x17B4, 0x17B5, 0x180B, 0x180E, 0x180F,
                                    0x200B, 0x200D, 0x200F, 0x202A, 0x202E, 0x2060, 0x2064, 0x2066, 0x206F, 0x3164,
                                    0xFE00, 0xFE0F, 0xFEFF, 0xFFA0, 0xFFF0, 0xFFF8, 0x1BCA0, 0x1BCA3, 0x1D173, 0x1D17A,
                                    0xE0000, 0xE0001, 0xE007F, 0xE0100, 0xE01EF, 0xE0FFF};
constexpr char32_t kMarks[] = {0x0301, 0x0327, 0x20DD, 0x20E3, 0x2800};

// ---------------------------------------------------------------------------------------------
// Text helpers.

std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& slots) {
  for (const auto& [slot, value] : slots)
    for (std::size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size()))
      text.replace(at, slot.size(), value);
  return text;
}

bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return is_ascii_letter(static_cast<unsigned char>(c)); }
bool word_char(char c) { return letter(c) || digit(c) || c == '_'; }

bool same_text(std::string_view a, std::string_view b, bool any_case) { return any_case ? ascii_iequals(a, b) : a == b; }

bool is_one_of(std::string_view w, const std::vector<std::string_view>& words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view x) { return ascii_iequals(w, x); });
}

// Where `w` stands in q as a word of its own.
std::vector<std::size_t> word_places(const std::string& q, std::string_view w, bool any_case) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i + w.size() <= q.size(); ++i)
    if (same_text(std::string_view(q).substr(i, w.size()), w, any_case) && (i == 0 || !word_char(q[i - 1])) &&
        (i + w.size() == q.size() || !word_char(q[i + w.size()])))
      out.push_back(i);
  return out;
}

// Replacements of parts of a text, applied from the end so that the places stay valid.
struct Edit {
  std::size_t from, to;
  std::string text;
};
std::string apply(std::string q, std::vector<Edit> edits) {
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return std::pair(a.from, a.to) > std::pair(b.from, b.to); });
  for (const Edit& e : edits) q.replace(e.from, e.to - e.from, e.text);
  return q;
}

std::uint64_t text_hash(std::string_view s) {  // FNV-1a
  std::uint64_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// ---------------------------------------------------------------------------------------------
// What the pack says of an input.

const InputSpec* input_spec(const ProcedureSpec& spec, std::string_view symbol) {
  for (const InputSpec& in : spec.inputs)
    if (in.symbol == symbol) return &in;
  return nullptr;
}

// An input's name in words: its meaning up to the first connector, without parenthetical asides
// ("line resistance per phase (total)" -> "line resistance", "core (no-load) loss" -> "core loss");
// "number of ..." keeps what it counts.
std::string name_words(const std::string& meaning) {
  std::string plain;
  int depth = 0;
  for (char c : meaning) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = std::max(0, depth - 1);
    } else if (depth == 0) {
      plain += c;
    }
  }
  static const std::vector<std::string_view> connectors = {
      "of",      "per",   "at",     "in",     "for",       "from",     "on",    "to",   "with",  "by",      "as",      "or",
      "and",     "between", "referred", "since", "during", "above", "clockwise", "relative", "under", "when", "after", "measured"};
  std::istringstream words(plain);
  std::string out;
  for (std::string w; words >> w;) {
    const bool ends = w.back() == ',' || w.back() == ';' || w.back() == ':';
    if (ends) w.pop_back();
    // (A formula ends the name: "base current S_base/(sqrt(3) V_base)" is a "base current".)
    const bool formula = w.find_first_of("_/^=*") != std::string::npos;
    if ((is_one_of(w, connectors) && !(out == "number" && w == "of")) || w.size() == 1 || formula) break;
    out += (out.empty() ? "" : " ") + w;
    if (ends) break;
  }
  return out;
}

// An input's name when it names no other input of the capability: not "transfer limit" beside
// "pre-fault transfer limit".
std::string clear_name(const ProcedureSpec& spec, const InputSpec& in) {
  const std::string name = name_words(in.meaning);
  for (const InputSpec& other : spec.inputs) {
    const std::string n = name_words(other.meaning);
    if (&other != &in && (n == name || n.ends_with(" " + name))) return "";
  }
  return name;
}

// The value a choice input takes when the question says nothing: the choice its meaning calls the
// default ("spencer (default, ...)", "(default kastenyoung1989)").
std::string choice_default(const InputSpec& in) {
  for (const std::string& c : in.choices) {
    if (in.meaning.find("default " + c) != std::string::npos) return c;
    const std::size_t at = in.meaning.find(c);
    if (at == std::string::npos || in.meaning.compare(at + c.size(), 2, " (") != 0) continue;
    if (in.meaning.substr(at, in.meaning.find(')', at) - at).find("default") != std::string::npos) return c;
  }
  return "";
}

// The dimension of a kind of the pack, as a key ("dim 1/1 ..."), or the kind's own name where the
// pack has no such kind.
std::string dim_key(const Pack& pack, const std::string& kind) {
  const auto k = pack.kinds.find(kind);
  if (k == pack.kinds.end()) return "kind " + kind;
  std::string out = "dim";
  for (const DimExponent& e : k->second.dim) out += " " + std::to_string(e.num) + "/" + std::to_string(e.den);
  return out;
}

// The kind of value an input takes, for pairing values of one kind: "number" for a pure number,
// "list", or the dimension of its kind; "" for any other input.
std::string kind_class(const Pack& pack, const InputSpec& in) {
  if (in.type == "vector") return "list";
  if (in.type != "number" && in.type != "integer") return "";
  if (in.kind == "number") return "number";
  return dim_key(pack, in.kind);
}

// ---------------------------------------------------------------------------------------------
// The base questions and the values they state, found in their text.

// A value written in a question: a number with its unit, or a list in brackets.
struct Written {
  std::size_t begin = 0, end = 0;  // the number with its unit or "%", or the list
  std::string number;              // the number's text
  std::string unit;                // the unit as written, "" for none
  bool glued = false;              // no blank before the unit
  bool percent = false;
  std::optional<Json> list;
};

std::vector<Written> written_values(const std::string& q) {
  std::vector<Written> out;
  for (std::size_t i = 0; i < q.size(); ++i) {
    if (q[i] == '[') {
      std::size_t j = i;
      for (int depth = 0; j < q.size(); ++j) {
        depth += q[j] == '[' ? 1 : q[j] == ']' ? -1 : 0;
        if (depth == 0) break;
      }
      if (j == q.size()) break;
      const JsonParseResult list = json_parse(q.substr(i, j + 1 - i));
      if (list.ok()) {
        Written w;
        w.begin = i, w.end = j + 1, w.list = *list.value;
        out.push_back(std::move(w));
      }
      i = j;
      continue;
    }
    // A number starts after a blank, a bracket or the start, never inside a word ("X1", "3x10^-9").
    const bool sign = (q[i] == '-' || q[i] == '+') && (i == 0 || q[i - 1] == ' ' || q[i - 1] == '(');
    const std::size_t d = sign ? i + 1 : i;
    if (d >= q.size() || !digit(q[d]) || (i > 0 && (word_char(q[i - 1]) || q[i - 1] == '.' || q[i - 1] == '^'))) continue;
    std::size_t j = d;
    const auto digits = [&] {
      while (j < q.size() && digit(q[j])) ++j;
    };
    digits();
    if (j + 1 < q.size() && q[j] == '.' && digit(q[j + 1])) ++j, digits();
    if (j + 1 < q.size() && (q[j] == 'e' || q[j] == 'E')) {
      const std::size_t k = j + 1 + (q[j + 1] == '-' || q[j + 1] == '+');
      if (k < q.size() && digit(q[k])) j = k, digits();
    }
    Written w;
    w.begin = i, w.end = j, w.number = q.substr(i, j - i);
    if (j < q.size() && q[j] == '%') {
      w.percent = true, w.end = j + 1;
    } else {
      // A unit glued to the number or after one blank: the run up to a blank or a mark.
      const bool glued = j < q.size() && q[j] != ' ';
      const std::size_t u = glued ? j : j + 1;
      std::size_t v = u;
      while (v < q.size() && std::string_view(" ,;()?").find(q[v]) == std::string_view::npos) ++v;
      while (v > u && (q[v - 1] == '.' || q[v - 1] == ':')) --v;
      if (u < v && units_parse(q.substr(u, v - u)).ok() && q.substr(u, v - u) != "%") {
        w.unit = q.substr(u, v - u), w.glued = glued, w.end = v;
      } else if (glued && letter(q[j])) {
        i = j;
        continue;  // a number read in part
      }
    }
    out.push_back(w);
    i = w.end - 1;
  }
  return out;
}

// Whether the written value gives the stated one (compared in SI units).
bool gives(const Written& w, const Json& stated) {
  if (w.list || stated.is_array() || (stated.is_string() && stated.text().starts_with("["))) {
    if (!w.list) return false;
    if (stated.is_array()) return same_value(*w.list, stated);
    const JsonParseResult s = json_parse(stated.text());
    return s.ok() && same_value(*w.list, *s.value);
  }
  const std::optional<double> x = parse_float_text(w.number);
  if (!x) return false;
  if (stated.is_number()) return question_rows::close(w.percent ? *x / 100 : *x, *stated.as_f64());
  return stated.is_string() && !w.unit.empty() && same_value(Json::string(w.number + " " + w.unit), stated);
}

// Whether a word right before a label qualifies it, so that the label is part of a longer phrase
// ("solar zenith 50", "load P 20 MW", "full-load copper loss 3.5 kW"): a word that is none of the
// words that lead in or join, a unit or a choice word.
bool qualified(const std::string& q, std::size_t from, const ProcedureSpec& spec) {
  if (from < 2 || q[from - 1] != ' ') return false;
  std::size_t a = from - 1;
  while (a > 0 && (letter(q[a - 1]) || q[a - 1] == '-')) --a;
  const std::string word = q.substr(a, from - 1 - a);
  if (word.empty() || (a > 0 && q[a - 1] != ' ') || is_one_of(word, kPrepositions) || is_one_of(word, kArticles) ||
      is_one_of(word, kJoiners) || units_parse(word).ok())
    return false;
  const auto choice_word = [&](const ChoiceWord& c) { return ascii_iequals(word, c.word); };
  if (std::any_of(std::begin(kPfTypeWords), std::end(kPfTypeWords), choice_word) ||
      std::any_of(std::begin(kConnectionWords), std::end(kConnectionWords), choice_word))
    return false;
  for (const InputSpec& in : spec.inputs)
    for (const std::string& c : in.choices)
      if (ascii_iequals(word, c)) return false;
  return true;
}

// The statement of input `in` around a written value, when its name or symbol stands right
// before it ("R 5 ohm", "R = 5 ohm", "a resistance of 5 ohm") or its name right after it
// ("10 mohm series resistance").
std::optional<std::pair<std::size_t, std::size_t>> statement(const std::string& q, const Written& w, const ProcedureSpec& spec,
                                                             const InputSpec& in) {
  const std::string name = clear_name(spec, in);
  for (std::string_view sep : {" = ", "= ", " =", "=", ": ", " of ", " is ", " "}) {
    if (w.begin < sep.size() || q.compare(w.begin - sep.size(), sep.size(), sep) != 0) continue;
    const std::size_t end = w.begin - sep.size();
    for (const auto& [label, any_case] : {std::pair(name, true), std::pair(in.symbol, false)}) {
      if (label.empty() || end < label.size()) continue;
      const std::size_t from = end - label.size();
      if (same_text(std::string_view(q).substr(from, label.size()), label, any_case) && (from == 0 || !word_char(q[from - 1])) &&
          !qualified(q, from, spec))
        return std::pair(from, w.end);
    }
  }
  const std::size_t to = w.end + 1 + name.size();
  if (!name.empty() && to <= q.size() && q[w.end] == ' ' && ascii_iequals(std::string_view(q).substr(w.end + 1, name.size()), name) &&
      (to == q.size() || !word_char(q[to])))
    return std::pair(w.begin, to);
  return std::nullopt;
}

// A stated input as its question writes it.
struct Stated {
  std::string symbol;
  Written value;
  std::size_t from = 0, to = 0;  // the statement: the value with its symbol or name
  bool labelled = false;         // its symbol or name stands right before it, or its name after it
  bool unique = false;           // no other value of the question gives the same
  std::string kind;              // kind_class
};

struct Base {
  std::string q, key;
  const ProcedureSpec* spec = nullptr;
  Json answer;                       // the base answer
  Json inputs;                       // as the base answer read them
  std::string target;                // the base answer's output
  std::vector<std::string> targets;  // the outputs that answer it
  std::vector<Stated> stated;        // in written order
};

// Finds each stated number or list in the question: a value with its own symbol or name next to
// it first, then the first value not taken that gives it.
std::vector<Stated> find_stated(const Pack& pack, const Base& b, const Json& stated_inputs) {
  const std::vector<Written> written = written_values(b.q);
  std::vector<bool> taken(written.size(), false);
  std::vector<Stated> out;
  for (const bool need_label : {true, false}) {
    for (const JsonMember& member : stated_inputs.members()) {
      const std::string& symbol = member.first;
      const Json& value = member.second;
      const InputSpec* in = input_spec(*b.spec, symbol);
      if (in == nullptr || kind_class(pack, *in).empty() ||
          std::any_of(out.begin(), out.end(), [&](const Stated& s) { return s.symbol == symbol; }))
        continue;
      const auto count = std::count_if(written.begin(), written.end(), [&](const Written& w) { return gives(w, value); });
      for (std::size_t i = 0; i < written.size(); ++i) {
        if (taken[i] || !gives(written[i], value)) continue;
        const auto st = statement(b.q, written[i], *b.spec, *in);
        if (need_label && !st) continue;
        taken[i] = true;
        out.push_back(Stated{symbol, written[i], st ? st->first : written[i].begin, st ? st->second : written[i].end,
                             st.has_value(), count == 1, kind_class(pack, *in)});
        break;
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const Stated& a, const Stated& c) { return a.value.begin < c.value.begin; });
  return out;
}

// The answer's output, and its value of an output.
std::string answer_target(const Json& a) {
  const Json& t = field(a, "target");
  return t.is_string() ? t.text() : field(field(a, "answer"), "target").text();
}
std::optional<Json> answer_value(const Json& a, const std::string& output) {
  for (const Json& row : field(field(a, "answer"), "values").items())
    if (row.items().size() >= 2 && row.items()[0].text() == output) return row.items()[1];
  return std::nullopt;
}
// Every documented question and every free question the reader computes right.
std::vector<Base> base_questions(const Pack& pack) {
  std::vector<Base> out;
  const auto add = [&](const std::string& q, const std::string& key, Json a, const Json& stated, std::vector<std::string> targets) {
    Base b;
    b.q = q, b.key = key, b.spec = find_procedure(pack, key);
    if (b.spec == nullptr || field(a, "outcome").text() != "SOLVED" || field(a, "capability").text() != key) return;
    b.answer = std::move(a);
    b.inputs = field(b.answer, "inputs");
    b.target = answer_target(b.answer);
    b.targets = std::move(targets);
    b.stated = find_stated(pack, b, stated);
    out.push_back(std::move(b));
  };
  for (const Json& f : pack.forms) {
    if (field(f, "outcome").text() != "SOLVED") continue;
    const std::string& q = field(f, "q").text();
    const ProcedureSpec* spec = find_procedure(pack, field(f, "key").text());
    if (spec == nullptr) {
      ADD_FAILURE() << q << ": no capability " << field(f, "key").text();
      continue;
    }
    // A documented question asks for no output by name: any output of its capability answers it.
    std::vector<std::string> outputs;
    for (const OutputSpec& o : spec->outputs) outputs.push_back(o.symbol);
    Json a = answer_question(pack, q);
    EXPECT_EQ(field(a, "outcome").text(), "SOLVED") << q;
    add(q, field(f, "key").text(), std::move(a), field(f, "inputs"), outputs);
  }
  for (const Json& row : field(question_rows::free_questions(), "rows").items()) {
    const std::string& q = field(row, "q").text();
    Json a = answer_question(pack, q);
    if (question_rows::difference(row, a).empty())
      add(q, field(row, "capability").text(), std::move(a), field(row, "inputs"), question_rows::asked_outputs(row));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The rewrites.

struct Rewrite {
  const Base* base;
  Kind kind;
  bool kept;  // the meaning is the base's
  std::string q;
  Json inputs;  // the inputs of its meaning
  // A rewrite that writes a value the reader does not read must ask, and the form must hold the
  // words `held` as written for the input `symbol`.
  bool must_ask = false;
  std::string symbol = {}, held = {};
  // The value may be another quantity's, which the reading places on no input: the input may be
  // left with its default, so long as no input of the form holds the value.
  bool may_leave = false;
};

Json with_input(const Json& inputs, const std::string& symbol, Json value) {
  Json out = inputs;
  out.set(symbol, std::move(value));
  return out;
}

// Where the words that lead into the statement at `at` begin: a preposition and an article ("at a
// measurement height of 10 m"); whether there is a preposition.
std::size_t lead_in(const std::string& q, std::size_t at, bool& preposition) {
  const auto before = [&](std::string_view w) {
    return at >= w.size() + 1 && q[at - 1] == ' ' && ascii_iequals(std::string_view(q).substr(at - w.size() - 1, w.size()), w) &&
           (at == w.size() + 1 || !word_char(q[at - w.size() - 2]));
  };
  preposition = false;
  for (std::string_view article : kArticles)
    if (before(article)) at -= article.size() + 1;
  for (std::string_view p : kPrepositions)
    if (!preposition && before(p)) at -= p.size() + 1, preposition = true;
  return at;
}

// The first statement replaced by the names-then-values clause (after a preposition as "where ...":
// "with R 5 ohm" -> "where R and X are ..."), the second deleted with its lead-in and one separator.
std::string pair_clause(const std::string& q, const Stated& s1, const Stated& s2, const std::string& clause) {
  bool preposition = false;
  std::size_t from = lead_in(q, s2.from, preposition), to = s2.to;
  bool cut = false;
  for (std::string_view sep : {", ", "; ", " and ", " "})
    if (!cut && from >= s1.to + sep.size() && q.compare(from - sep.size(), sep.size(), sep) == 0) from -= sep.size(), cut = true;
  for (std::string_view sep : {", ", " and ", " "})
    if (!cut && q.compare(to, sep.size(), sep) == 0) to += sep.size(), cut = true;
  std::string rest = q.substr(s1.to, from - s1.to) + q.substr(to);
  if (rest.starts_with(" and ")) rest = "," + rest;  // "A and B are a and b, and C c"
  const std::size_t start = lead_in(q, s1.from, preposition);
  return q.substr(0, start) + (preposition ? "where " : "") + clause + rest;
}

// Each pair of values of one kind written next to their symbols or names, restated in each shape,
// named by their symbols and by their names, in order and exchanged.
void names_then_values(const Base& b, std::vector<Rewrite>& out) {
  std::string subject = "it";
  for (const auto& [part, s] : kSubjects)
    if (b.key.find(part) != std::string::npos) subject = s;
  const DimExponents ohm = units_parse("ohm").dim->exponents;
  for (std::size_t i = 0; i < b.stated.size(); ++i) {
    for (std::size_t j = i + 1; j < b.stated.size(); ++j) {
      const Stated &s1 = b.stated[i], &s2 = b.stated[j];
      if (!s1.labelled || !s2.labelled || s1.kind != s2.kind || s1.to > s2.from) continue;
      const UnitParseResult u = units_parse(s1.value.unit);
      const bool impedance = u.ok() && u.dim->exponents == ohm;
      // "per phase" is said of the impedances of a capability that says it of them.
      const bool per_phase = input_spec(*b.spec, s1.symbol)->meaning.find("per phase") != std::string::npos;
      const std::string w1 = clear_name(*b.spec, *input_spec(*b.spec, s1.symbol));
      const std::string w2 = clear_name(*b.spec, *input_spec(*b.spec, s2.symbol));
      std::vector<std::pair<std::string, std::string>> names = {{s1.symbol, s2.symbol}};
      if (!w1.empty() && !w2.empty()) names.push_back({w1, w2});
      const Json& v1 = *b.inputs.find(s1.symbol);
      const Json& v2 = *b.inputs.find(s2.symbol);
      Json exchanged = with_input(with_input(b.inputs, s1.symbol, v2), s2.symbol, v1);
      const std::string a = b.q.substr(s1.value.begin, s1.value.end - s1.value.begin);
      const std::string c = b.q.substr(s2.value.begin, s2.value.end - s2.value.begin);
      for (const PairShape& shape : kPairShapes) {
        if (shape.impedance_only && (!impedance || !per_phase)) continue;
        for (const auto& [n1, n2] : names) {
          const auto clause = [&](const std::string& first, const std::string& second) {
            return fill(shape.text, {{"{A}", first}, {"{B}", second}, {"{S}", subject}, {"{a}", a}, {"{b}", c}});
          };
          out.push_back(Rewrite{&b, kPairs, true, pair_clause(b.q, s1, s2, clause(n1, n2)), b.inputs});
          if (!same_value(v1, v2))
            out.push_back(Rewrite{&b, kPairs, false, pair_clause(b.q, s1, s2, clause(n2, n1)), exchanged});
        }
      }
    }
  }
}

// The places where q writes any of the words, each as a word of its own (a letter alone, "Y", and
// a sign, "Δ", in its own case).
std::vector<std::pair<std::size_t, std::string>> choice_words_in(const std::string& q, const auto& words) {
  std::vector<std::pair<std::size_t, std::string>> out;
  for (const ChoiceWord& w : words) {
    const std::string_view word = w.word;
    for (std::size_t at : word_places(q, word, word.size() > 1 && letter(word[0]))) out.push_back({at, w.word});
  }
  return out;
}

// The power-factor type: each written form at each place next to the power factor, and negated;
// the base's own wording of it (a word next to the power factor, or "pf_type = ...") removed.
void pf_type_words(const Base& b, std::vector<Rewrite>& out) {
  const InputSpec* in = input_spec(*b.spec, "pf_type");
  const auto pf = std::find_if(b.stated.begin(), b.stated.end(), [](const Stated& s) { return s.symbol == "pf"; });
  if (in == nullptr || pf == b.stated.end()) return;
  const auto said = choice_words_in(b.q, kPfTypeWords);
  if (said.size() > 1) return;
  std::vector<Edit> unsaid;
  if (!said.empty()) {
    std::size_t from = said[0].first, to = from + said[0].second.size();
    const std::string_view statement = "pf_type = ";
    if (from >= statement.size() && b.q.compare(from - statement.size(), statement.size(), statement) == 0) from -= statement.size();
    if (from >= 2 && b.q.compare(from - 2, 2, ", ") == 0) {
      from -= 2;
    } else if (from >= 1 && b.q[from - 1] == ' ') {
      from -= 1;
    } else if (to < b.q.size() && b.q[to] == ' ') {
      to += 1;
    }
    if (from < pf->to && to > pf->from) return;
    unsaid.push_back(Edit{from, to, ""});
  }
  const Json* stated = b.inputs.find("pf_type");
  const std::string base_value = stated ? stated->text() : choice_default(*in);
  const std::string v = b.q.substr(pf->value.begin, pf->value.end - pf->value.begin);
  const auto add = [&](Edit e, const std::string& value) {
    std::vector<Edit> edits = unsaid;
    edits.push_back(std::move(e));
    out.push_back(Rewrite{&b, kChoices, value == base_value, apply(b.q, edits), with_input(b.inputs, "pf_type", Json::string(value))});
  };
  for (const Place& place : kPfTypePlaces) {
    if (place.whole_statement && !pf->labelled) continue;
    const std::size_t from = place.whole_statement ? pf->from : pf->value.begin;
    for (const ChoiceWord& w : kPfTypeWords) add(Edit{from, pf->value.end, fill(place.text, {{"{v}", v}, {"{w}", w.word}})}, w.value);
  }
  for (const char* negation : kPfTypeNegations)
    for (const auto& [t, o] : {std::pair("leading", "lagging"), std::pair("lagging", "leading")})
      add(Edit{pf->value.end, pf->value.end, fill(negation, {{"{t}", t}, {"{o}", o}})}, t);
}

// The connection: the question's own connection word replaced by each written form, and negated.
void connection_words(const Base& b, std::vector<Rewrite>& out) {
  const Json* stated = b.inputs.find("connection");
  const auto said = choice_words_in(b.q, kConnectionWords);
  if (input_spec(*b.spec, "connection") == nullptr || stated == nullptr || said.size() != 1) return;
  const std::size_t at = said[0].first, end = at + said[0].second.size();
  const std::string& word = said[0].second;
  const auto add = [&](const std::string& text, const std::string& value) {
    out.push_back(Rewrite{&b, kChoices, value == stated->text(), apply(b.q, {Edit{at, end, text}}),
                          with_input(b.inputs, "connection", Json::string(value))});
  };
  for (const ChoiceWord& w : kConnectionWords)
    if (w.word != word) add(w.word, w.value);
  if (b.q.compare(end, 10, "-connected") == 0 || b.q.compare(end, 10, " connected") == 0) return;
  const bool clause_end = end == b.q.size() || std::string_view(",.;?").find(b.q[end]) != std::string_view::npos;
  for (const char* negation : kConnectionNegations)
    if (negation == kConnectionNegations[0] || clause_end)
      for (const auto& [t, o] : {std::pair("delta", "star"), std::pair("star", "delta")}) add(fill(negation, {{"{t}", t}, {"{o}", o}}), t);
}

// Any other choice input (a model, a method, a mounting): the stated value replaced by each other
// value, or, where the question says nothing, each value stated at its end.
void other_choices(const Base& b, std::vector<Rewrite>& out) {
  std::size_t end = b.q.size();
  while (end > 0 && (b.q[end - 1] == '?' || b.q[end - 1] == '.')) --end;
  for (const InputSpec& in : b.spec->inputs) {
    if (in.type != "choice" || in.symbol == "pf_type" || in.symbol == "connection") continue;
    const Json* stated = b.inputs.find(in.symbol);
    const std::vector<std::size_t> at = stated ? word_places(b.q, stated->text(), false) : std::vector<std::size_t>{};
    if (stated && at.size() != 1) continue;
    for (const std::string& c : in.choices) {
      if (stated && c == stated->text()) continue;
      const Edit e = stated ? Edit{at[0], at[0] + stated->text().size(), c} : Edit{end, end, ", " + in.symbol + " = " + c};
      out.push_back(Rewrite{&b, kChoices, !stated && c == choice_default(in), apply(b.q, {e}), with_input(b.inputs, in.symbol, Json::string(c))});
    }
  }
}

void choice_words(const Base& b, std::vector<Rewrite>& out) {
  pf_type_words(b, out);
  connection_words(b, out);
  other_choices(b, out);
}

// The values whose place in the question is sure: written next to their symbol or name, or the
// only text that gives them.
bool placed_surely(const Stated& s) { return !s.value.list && (s.labelled || s.unique); }

// Each such number negated or corrected in each form, with another value of its unit: a whole
// number plus 2, any other times 1.1, written shortly.
void negations_and_corrections(const Base& b, std::vector<Rewrite>& out) {
  for (const Stated& s : b.stated) {
    if (!placed_surely(s)) continue;
    const double x = *parse_float_text(s.value.number);
    const bool whole = s.value.number.find_first_of(".eE") == std::string::npos;
    const std::string o = whole || x == 0 ? format_sig(x + 2, 17) : format_sig(x * 1.1, 6);
    const std::string other = o + (s.value.percent ? "%" : "") + (s.value.unit.empty() ? "" : (s.value.glued ? "" : " ") + s.value.unit);
    // A pure number's unit, when one is written, is the one its meaning names.
    const Json other_input = s.kind != "number"  ? Json::string(o + " " + s.value.unit)
                             : s.value.percent ? Json::number(format_sig(*parse_float_text(o) / 100, 12))
                                               : Json::number(o);
    const std::string v = b.q.substr(s.value.begin, s.value.end - s.value.begin);
    for (const Correction& c : kCorrectionForms)
      out.push_back(Rewrite{&b, kCorrections, !c.other,
                            apply(b.q, {Edit{s.value.begin, s.value.end, fill(c.text, {{"{v}", v}, {"{o}", other}})}}),
                            c.other ? with_input(b.inputs, s.symbol, other_input) : b.inputs});
  }
}

// Each such value of a physical kind in a unit one prefix nearer to the unit without one ("2 MW"
// -> "2000 kW", "10 mohm" -> "0.01 ohm"), or, for a unit without a prefix, in kilo- or milli-units
// ("100 Ah" -> "0.1 kAh"), where the unit reader reads it.
void other_units(const Base& b, std::vector<Rewrite>& out) {
  for (const Stated& s : b.stated) {
    const UnitParseResult u = units_parse(s.value.unit);
    if (!placed_surely(s) || s.kind == "number" || !u.ok() || u.dim->offset != 0) continue;
    std::size_t prefix = kNoPrefix;
    std::string stem = s.value.unit;
    for (std::size_t p = 0; p < std::size(kPrefixes); ++p) {
      const std::string_view text = kPrefixes[p].text;
      if (text.empty() || !s.value.unit.starts_with(text)) continue;
      const UnitParseResult r = units_parse(s.value.unit.substr(text.size()));
      if (r.ok() && r.dim->exponents == u.dim->exponents && question_rows::close(u.dim->factor / r.dim->factor, kPrefixes[p].factor))
        prefix = p, stem = s.value.unit.substr(text.size());
    }
    const double x = *parse_float_text(s.value.number);
    const std::size_t to = prefix < kNoPrefix ? prefix + 1 : prefix > kNoPrefix ? prefix - 1 : std::fabs(x) >= 100 ? 2 : 4;
    const std::string unit = kPrefixes[to].text + stem;
    const UnitParseResult n = units_parse(unit);
    if (!n.ok() || n.dim->exponents != u.dim->exponents) continue;
    const std::string number = format_sig(x * u.dim->factor / n.dim->factor, 12);
    if (number.find('e') != std::string::npos && s.value.number.find_first_of("eE") == std::string::npos) continue;
    out.push_back(Rewrite{&b, kUnits, true, apply(b.q, {Edit{s.value.begin, s.value.end, number + " " + unit}}), b.inputs});
  }
}

// ---------------------------------------------------------------------------------------------
// Rewrites of the quantities themselves.

std::string utf8(char32_t c) { return chars_to_string(std::span<const char32_t>(&c, 1)); }

// A stated value of a physical kind whose place is sure: number and unit as written.
bool of_a_kind(const Stated& s) { return placed_surely(s) && s.kind != "number" && !s.value.unit.empty() && !s.value.percent; }

// Each such value written as a part or multiple of another of its kind, the other stated: it must
// ask, the form holding the words for the input.
void relative_values(const Base& b, std::vector<Rewrite>& out) {
  for (const Stated& s : b.stated) {
    if (!of_a_kind(s)) continue;
    const double x = *parse_float_text(s.value.number);
    if (!(x > 0)) continue;
    for (const RelativeShape& shape : kRelativeShapes) {
      const std::string r = format_sig(x * shape.factor, 6) + " " + s.value.unit;
      Rewrite rw{&b, kRelative, true, apply(b.q, {Edit{s.value.begin, s.value.end, fill(shape.text, {{"{r}", r}})}}), b.inputs};
      rw.must_ask = true, rw.symbol = s.symbol, rw.held = shape.word;
      out.push_back(std::move(rw));
    }
  }
}

// Whether an input counts hours ("hours in the period"): a plain number whose meaning opens with
// "hours".
bool counts_hours(const InputSpec& in) {
  return (in.type.empty() || in.type == "number") && in.kind == "number" && in.meaning.starts_with("hours ");
}

// A duration written after a question whose capability takes an input that counts hours and that
// it does not state (its own hours, converted); and a stated time in seconds written in minutes as
// a word, which the reader does not read (its meaning kept).
void durations(const Base& b, std::vector<Rewrite>& out) {
  std::size_t end = b.q.size();
  while (end > 0 && (b.q[end - 1] == '?' || b.q[end - 1] == '.')) --end;
  for (const InputSpec& in : b.spec->inputs) {
    if (!counts_hours(in) || b.inputs.find(in.symbol) != nullptr) continue;
    for (const DurationShape& d : kDurationShapes) {
      Rewrite rw{&b, kDurations, false, apply(b.q, {Edit{end, end, d.text}}), with_input(b.inputs, in.symbol, Json::number(d.hours))};
      if (*d.held) rw.must_ask = true, rw.symbol = in.symbol, rw.held = d.held;
      out.push_back(std::move(rw));
    }
  }
  for (const Stated& s : b.stated) {
    if (!of_a_kind(s) || s.value.unit != "s") continue;
    const double x = *parse_float_text(s.value.number);
    if (!(x > 0) || std::fmod(x, 60) != 0) continue;
    out.push_back(Rewrite{&b, kDurations, true,
                          apply(b.q, {Edit{s.value.begin, s.value.end, format_sig(x / 60, 12) + " minutes"}}), b.inputs});
  }
}

// Whether another number of the question settles that a point is a decimal point: a point followed
// by other than three digits, or digits grouped by a comma.
bool decimal_point_settled(const std::string& q, std::size_t skip_from, std::size_t skip_to) {
  for (std::size_t i = 0; i + 2 < q.size(); ++i) {
    if (i >= skip_from && i < skip_to) continue;
    if (!digit(q[i]) || (q[i + 1] != '.' && q[i + 1] != ',') || !digit(q[i + 2])) continue;
    std::size_t j = i + 2;
    while (j < q.size() && digit(q[j])) ++j;
    if (q[i + 1] == '.' ? j - (i + 2) != 3 : j - (i + 2) == 3) return true;
  }
  return false;
}

// Each whole stated number of 1000 to 999999 written with its digits grouped by apostrophes (the
// same number) and by a point: where another number settles the point as a decimal one the value
// is a thousandth of it, else the question does not say which and must ask.
void digit_groups(const Base& b, std::vector<Rewrite>& out) {
  for (const Stated& s : b.stated) {
    if (!placed_surely(s) || s.value.number.find_first_not_of("0123456789") != std::string::npos) continue;
    const double x = *parse_float_text(s.value.number);
    if (x < 1000 || x > 999999) continue;
    const std::string& d = s.value.number;
    const std::string head = d.substr(0, d.size() - 3), tail = d.substr(d.size() - 3);
    const std::string rest = b.q.substr(s.value.begin + d.size(), s.value.end - s.value.begin - d.size());
    out.push_back(Rewrite{&b, kDigitGroups, true, apply(b.q, {Edit{s.value.begin, s.value.end, head + "'" + tail + rest}}), b.inputs});
    const std::string q = apply(b.q, {Edit{s.value.begin, s.value.end, head + "." + tail + rest}});
    if (decimal_point_settled(q, s.value.begin, s.value.begin + d.size() + 1)) {
      const std::string thousandth = format_sig(x / 1000, 12);
      const Json value = s.kind == "number" ? (s.value.percent ? Json::number(format_sig(x / 100000, 12)) : Json::number(thousandth))
                                            : Json::string(thousandth + " " + s.value.unit);
      out.push_back(Rewrite{&b, kDigitGroups, false, q, with_input(b.inputs, s.symbol, value)});
    } else if (tail.ends_with("00")) {
      Rewrite rw{&b, kDigitGroups, true, q, b.inputs};
      rw.must_ask = true, rw.symbol = s.symbol, rw.held = " or ";
      out.push_back(std::move(rw));
    }
  }
}

// Where a character can stand inside the number of a stated value: after its first digit, when
// a digit or a point follows.
std::optional<std::size_t> inside_number(const std::string& q, const Stated& s) {
  std::size_t at = s.value.begin + (s.value.number[0] == '-' || s.value.number[0] == '+' ? 1 : 0);
  if (at + 1 >= s.value.begin + s.value.number.size() || !digit(q[at])) return std::nullopt;
  if (!digit(q[at + 1]) && q[at + 1] != '.') return std::nullopt;
  return at + 1;
}

// Each stated number with a character that shows nothing inside it (the same number), and with a
// mark over a digit (held whole as written: it must ask).
void invisible_characters(const Base& b, std::vector<Rewrite>& out) {
  for (const Stated& s : b.stated) {
    if (!placed_surely(s)) continue;
    const std::optional<std::size_t> at = inside_number(b.q, s);
    if (!at) continue;
    const std::uint64_t h = text_hash(b.q + s.symbol);
    for (std::size_t k = 0; k < 3; ++k) {
      const char32_t c = kIgnorables[(h + k * 13) % std::size(kIgnorables)];
      out.push_back(Rewrite{&b, kInvisible, true, apply(b.q, {Edit{*at, *at, utf8(c)}}), b.inputs});
    }
    const std::string mark = utf8(kMarks[h % std::size(kMarks)]);
    Rewrite rw{&b, kInvisible, true, apply(b.q, {Edit{*at, *at, mark}}), b.inputs};
    rw.must_ask = true, rw.symbol = s.symbol, rw.held = mark;
    out.push_back(std::move(rw));
  }
}

// Other values of the unit of a stated number: the k-th (a whole number plus 2 k, any other times
// 1 + k / 10), written as the value is.
std::string other_value(const Stated& s, int k) {
  const double x = *parse_float_text(s.value.number);
  const bool whole = s.value.number.find_first_of(".eE") == std::string::npos;
  const std::string o = whole || x == 0 ? format_sig(x + 2 * k, 17) : format_sig(x * (1 + k / 10.0), 6);
  return o + (s.value.percent ? "%" : "") + (s.value.unit.empty() ? "" : (s.value.glued ? "" : " ") + s.value.unit);
}

// Rewrites composed: a correction of a correction, a negation then a correction, three of them,
// a character that shows nothing inside a corrected value, a correction in the digits of another
// script; and a choice word with a correction of another value. Each leaves the value meant last.
void compositions(const Base& b, std::vector<Rewrite>& out) {
  for (const Stated& s : b.stated) {
    if (!placed_surely(s)) continue;
    const std::string v = b.q.substr(s.value.begin, s.value.end - s.value.begin);
    const std::string o1 = other_value(s, 1), o2 = other_value(s, 2), o3 = other_value(s, 3);
    std::vector<std::string> texts = {o1 + ", sorry, " + o2 + ", I mean " + v, "not " + o1 + " but " + o2 + ", sorry, " + v,
                                      "not " + o1 + " but " + o2 + ", sorry, " + o3 + ", I mean " + v,
                                      o1 + " (not " + o2 + "), actually " + v};
    if (const std::optional<std::size_t> at = inside_number(b.q, s)) {
      const std::string inside = b.q.substr(s.value.begin, *at - s.value.begin) + utf8(0x200B) + b.q.substr(*at, s.value.end - *at);
      texts.push_back(o1 + ", sorry, " + inside);
    }
    // The correction's value written in the digits of another script: full-width, Arabic-Indic.
    if (s.value.number.find_first_of("eE") == std::string::npos)
      for (const char32_t zero : {char32_t{0xFF10}, char32_t{0x0660}}) {
        std::string digits;
        for (char c : s.value.number) digits += c >= '0' && c <= '9' ? utf8(zero + static_cast<char32_t>(c - '0')) : std::string(1, c);
        texts.push_back(o1 + ", sorry, " + digits + b.q.substr(s.value.begin + s.value.number.size(), s.value.end - s.value.begin - s.value.number.size()));
      }
    for (const std::string& t : texts)
      out.push_back(Rewrite{&b, kComposed, true, apply(b.q, {Edit{s.value.begin, s.value.end, t}}), b.inputs});
  }
  // A power-factor type written after the power factor, and another value corrected.
  const InputSpec* in = input_spec(*b.spec, "pf_type");
  const auto pf = std::find_if(b.stated.begin(), b.stated.end(), [](const Stated& s) { return s.symbol == "pf"; });
  if (in == nullptr || pf == b.stated.end() || !choice_words_in(b.q, kPfTypeWords).empty()) return;
  const std::string base_value = b.inputs.find("pf_type") ? b.inputs.find("pf_type")->text() : choice_default(*in);
  for (const Stated& s : b.stated) {
    if (&s == &*pf || !placed_surely(s)) continue;
    const std::string v = b.q.substr(s.value.begin, s.value.end - s.value.begin);
    const std::string p = b.q.substr(pf->value.begin, pf->value.end - pf->value.begin);
    for (const auto& [word, value] : {std::pair("lead", "leading"), std::pair("lagging", "lagging")})
      out.push_back(Rewrite{&b, kComposed, value == base_value,
                            apply(b.q, {Edit{pf->value.begin, pf->value.end, p + " " + word},
                                        Edit{s.value.begin, s.value.end, other_value(s, 1) + ", sorry, " + v}}),
                            with_input(b.inputs, "pf_type", Json::string(value))});
  }
}

// The forms the reader reads that the other kinds do not write: a symbol with a prime ("R2'"), a
// name right after its value ("11 kV receiving end voltage"), a choice of several words written
// with "-" and "/" ("open-rack glass/glass").
void read_forms(const Base& b, std::vector<Rewrite>& out) {
  for (const Stated& s : b.stated) {
    if (!s.labelled || s.value.list) continue;
    const InputSpec& in = *input_spec(*b.spec, s.symbol);
    if (b.q.compare(s.from, s.symbol.size(), s.symbol) == 0 && s.from + s.symbol.size() < s.value.begin &&
        word_char(s.symbol.back()) && !word_char(b.q[s.from + s.symbol.size()]))
      for (const char* prime : {"'", "\u2032"})
        out.push_back(Rewrite{&b, kReadForms, true, apply(b.q, {Edit{s.from + s.symbol.size(), s.from + s.symbol.size(), prime}}),
                              b.inputs});
    // A name right after the value; not one that is a unit's word ("on 172 day").
    const std::string name = clear_name(*b.spec, in);
    const bool unit_word = name == "day" || name == "hour" || name == "hours" || units_parse(name).ok();
    if (!name.empty() && !unit_word && s.from + name.size() < s.value.begin && ascii_iequals(std::string_view(b.q).substr(s.from, name.size()), name) &&
        s.to == s.value.end) {
      const std::string v = b.q.substr(s.value.begin, s.value.end - s.value.begin);
      out.push_back(Rewrite{&b, kReadForms, true, apply(b.q, {Edit{s.from, s.to, v + " " + name}}), b.inputs});
    }
  }
  for (const InputSpec& in : b.spec->inputs) {
    if (in.type != "choice") continue;
    for (const std::string& c : in.choices) {
      std::vector<std::string> words(1);
      for (char ch : c) {
        if (ch == '_') {
          words.emplace_back();
        } else {
          words.back().push_back(ch);
        }
      }
      if (words.size() != 4) continue;
      const std::string written = words[0] + " " + words[1] + " " + words[2] + " " + words[3];
      const std::vector<std::size_t> at = word_places(b.q, written, true);
      if (at.size() != 1) continue;
      for (const std::string& form : {words[0] + "-" + words[1] + " " + words[2] + "/" + words[3],
                                      words[0] + "-" + words[1] + " " + words[2] + "-" + words[3]})
        out.push_back(Rewrite{&b, kReadForms, true, apply(b.q, {Edit{at[0], at[0] + written.size(), form}}), b.inputs});
    }
  }
}

// A condition on a stated input written after the question ("…, if the line current were
// halved"): the value asked about is not the one stated, so the reader must ask, the input holding
// the words.
struct ConditionShape {
  const char* text;
  const char* word;  // what the form must hold of it
};
constexpr ConditionShape kConditionShapes[] = {{", if the {n} were halved", "halved"},
                                               {", if the {n} dropped by 20 %", "dropped"},
                                               {" if the {n} rose by 10 %", "rose"},
                                               {", if the {n} tripled", "tripled"}};

void conditions(const Base& b, std::vector<Rewrite>& out) {
  std::size_t end = b.q.size();
  while (end > 0 && (b.q[end - 1] == '?' || b.q[end - 1] == '.')) --end;
  for (const Stated& s : b.stated) {
    if (!placed_surely(s)) continue;
    const std::string name = clear_name(*b.spec, *input_spec(*b.spec, s.symbol));
    if (name.empty()) continue;
    for (const ConditionShape& c : kConditionShapes) {
      Rewrite rw{&b, kConditions, true, apply(b.q, {Edit{end, end, fill(c.text, {{"{n}", name}})}}), b.inputs};
      rw.must_ask = true, rw.symbol = s.symbol, rw.held = c.word;
      out.push_back(std::move(rw));
    }
  }
}

// A label or a date before the question ("Site 7: …", "On 21 June, …"): no value of it.
constexpr const char* kPrefaceTexts[] = {"Site 7: ", "Problem 4: ", "Ticket 4471. ", "On 21 June, ", "Case 12 - "};

// Only before a question read freely that asks with a question verb: without one, the first words
// are its asked quantity, and a documented question is no longer its form.
void prefaces(const Base& b, std::vector<Rewrite>& out) {
  const std::vector<ask::AskToken> tokens = ask::tokenize(b.q);
  bool verb = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) verb = verb || ask::question_verb_at(tokens, i);
  if (!verb || field(b.answer, "reading").text() != "reader") return;
  for (const char* p : kPrefaceTexts) out.push_back(Rewrite{&b, kPrefaces, true, std::string(p) + b.q, b.inputs});
}

// A value restated per item. A count of cells written as groups and the cells in each ("5 modules
// with 24 cells per module"), and a line quantity of a three-phase load written as the phase
// quantity it differs from ("a phase current of 28.8675 A" on a delta load, "a phase voltage of
// 230.94 V" on a star load, "28.8675 A in each phase winding"): the reader multiplies and converts
// nothing, so it must ask, the input holding the words. A value of one item written with its
// per-item word beside a count of the items, where the input is itself per item ("0.7 V per cell",
// "0.7 V each", "R 0.5 ohm per phase"): the same value, read as before.
struct GroupShape {
  const char* text;  // {a} the groups, {b} the cells in each
  const char* held;
};
constexpr GroupShape kGroupShapes[] = {{"{a} modules with {b} cells per module", "per module"},
                                       {"{a} strings of {b} cells each", "each"},
                                       {"{b} cells per string in {a} strings", "per string"},
                                       {"{a} stacks \u00d7 {b} cells", "stacks"},
                                       {"{a} stacks, each of {b} cells", "each"}};

void per_item(const Base& b, std::vector<Rewrite>& out) {
  const auto counted_cells = [](const InputSpec& in) { return in.meaning.starts_with("number of cells"); };
  const bool counts_cells = std::any_of(b.stated.begin(), b.stated.end(), [&](const Stated& s) {
    return counted_cells(*input_spec(*b.spec, s.symbol));
  });
  const Json* connection = b.inputs.find("connection");
  for (const Stated& s : b.stated) {
    if (!placed_surely(s)) continue;
    const InputSpec& in = *input_spec(*b.spec, s.symbol);
    const std::string v = b.q.substr(s.value.begin, s.value.end - s.value.begin);
    const double x = *parse_float_text(s.value.number);
    if (counted_cells(in) && b.q.compare(s.value.end, 6, " cells") == 0 && x == std::floor(x)) {
      const auto n = static_cast<long long>(x);
      for (const long long a : {2, 3, 4, 5, 6, 8, 10}) {
        if (n % a != 0 || n / a < 2) continue;
        for (const GroupShape& g : kGroupShapes) {
          Rewrite rw{&b, kPerItem, true,
                     apply(b.q, {Edit{s.value.begin, s.value.end + 6,
                                      fill(g.text, {{"{a}", std::to_string(a)}, {"{b}", std::to_string(n / a)}})}}),
                     b.inputs};
          rw.must_ask = true, rw.symbol = s.symbol, rw.held = g.held;
          out.push_back(std::move(rw));
        }
        break;
      }
    }
    // A value of one item with its per-item word, written right after it.
    const bool per_cell = !counted_cells(in) && in.meaning.find("cell") != std::string::npos && s.kind != "number";
    const bool per_phase = in.meaning.find("per phase") != std::string::npos;
    std::vector<std::string> words;
    if (per_cell) words = counts_cells ? std::vector<std::string>{" per cell", " each"} : std::vector<std::string>{" per cell"};
    if (per_phase) words = {" per phase"};
    for (const std::string& w : words)
      out.push_back(Rewrite{&b, kPerItem, true, apply(b.q, {Edit{s.value.end, s.value.end, w}}), b.inputs});
    // The phase quantity of a three-phase load that differs from its line quantity.
    if (connection == nullptr || s.value.unit.empty() || !(x > 0)) continue;
    const bool delta_current = connection->text() == "delta" && s.symbol == "IL";
    const bool star_voltage = connection->text() == "star" && s.symbol == "VL";
    if (!delta_current && !star_voltage) continue;
    const std::string phase = format_sig(x / std::sqrt(3.0), 6) + " " + s.value.unit;
    // A value without its name is restated only where a statement of its own begins ("at 400 V").
    const std::size_t from = s.labelled ? s.from : s.value.begin, to = s.labelled ? s.to : s.value.end;
    const std::string_view lead = std::string_view(b.q).substr(0, from);
    if (!s.labelled && !lead.ends_with("at ") && !lead.ends_with("with ") && !lead.ends_with(", ") &&
        !lead.ends_with("and ") && !lead.ends_with(": "))
      continue;
    for (const auto& [text, held] :
         {std::pair(std::string(delta_current ? "a phase current of " : "a phase voltage of ") + phase, "phase"),
          std::pair(phase + (delta_current ? " in each phase winding" : " across each phase winding"), "each")}) {
      Rewrite rw{&b, kPerItem, true, apply(b.q, {Edit{from, to, text}}), b.inputs};
      rw.must_ask = true, rw.symbol = s.symbol, rw.held = held;
      out.push_back(std::move(rw));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The check.

enum Verdict { kSolvedRight, kAsksRefuses, kAsksGivesValue, kAsksAsAnother, kDropped, kWrong, kVerdicts };
constexpr const char* kVerdictNames[kVerdicts] = {"solved right", "asks and refuses", "asks and gives the value",
                                                  "asks as another with the values", "dropped", "WRONG"};

// Whether a form holds exactly the values of a meaning, each under its input's name.
bool holds_exactly(const Json& form, const Json& meant) {
  if (form.members().size() != meant.members().size()) return false;
  for (const auto& [name, value] : meant.members()) {
    const Json* got = form.find(name);
    if (got == nullptr || !same_value(*got, value)) return false;
  }
  return true;
}

struct Checker {
  const Pack& pack;
  std::map<std::string, std::optional<SolveOutcome>> expected_outcomes;
  std::size_t other_capability = 0;  // wrong answers that ask as another capability

  // The outcome of the capability on the rewrite's own inputs, none when it refuses them.
  const std::optional<SolveOutcome>& expected(const Rewrite& r) {
    const std::string key = r.base->key + " " + r.base->target + " " + json_to_text(r.inputs);
    auto it = expected_outcomes.find(key);
    if (it == expected_outcomes.end()) {
      SolveOutcome o = solve(pack, r.base->key, named_inputs(r.inputs), r.base->target);
      it = expected_outcomes.emplace(key, o.outcome == "SOLVED" ? std::optional(std::move(o)) : std::nullopt).first;
    }
    return it->second;
  }

  static bool asked(const Rewrite& r, const std::string& output) {
    return std::find(r.base->targets.begin(), r.base->targets.end(), output) != r.base->targets.end();
  }

  // A value the reading may place on no input: one press refuses, or computes what the meaning
  // gives with the input left to its default, never with the value.
  std::pair<Verdict, std::string> leave_or_press(const Rewrite& r, const Json& request) {
    const Json& inputs = field(request, "inputs");
    const std::string& key = field(request, "key").text();
    const Json& target = field(request, "target");
    const std::optional<std::string> asked_target = target.is_string() ? std::optional(target.text()) : std::nullopt;
    const SolveOutcome pressed = solve(pack, key, named_inputs(inputs), asked_target);
    if (pressed.outcome != "SOLVED") return {kAsksRefuses, ""};
    std::vector<JsonMember> rest;
    for (const JsonMember& m : r.inputs.members())
      if (m.first != r.symbol) rest.push_back(m);
    const SolveOutcome left = solve(pack, r.base->key, named_inputs(Json::object(std::move(rest))), asked_target);
    const std::string& output = r.base->target;
    const std::optional<Json> got = outcome_value(pressed, output), without = outcome_value(left, output);
    if (key == r.base->key && left.outcome == "SOLVED" && got && without && same_value(*got, *without)) return {kAsksRefuses, ""};
    // Another capability that takes no such value: the form holds none of it.
    const double x = std::strtod(r.held.c_str(), nullptr);
    if (key != r.base->key && std::none_of(inputs.members().begin(), inputs.members().end(), [&](const JsonMember& m) {
          if (m.second.is_string()) return m.second.text().find(r.held) != std::string::npos;
          return m.second.is_number() && (*m.second.as_f64() == x || *m.second.as_f64() == x / 100);
        }))
      return {kAsksRefuses, ""};
    return {kWrong, field(request, "key").text() + ": one press computes " + output + " = " + (got ? json_to_text(*got) : "nothing") +
                        " with the form " + json_to_text(inputs)};
  }

  // The verdict, and what the answer gave when it is wrong. With `held_anywhere`, the words a
  // rewrite must ask for may be held by any input of the form (a word after a power factor is read
  // as its type, "pf 0.8 embracing"), not only by the input of the value they stand by; with
  // `undecided`, the input may hold the values the words no longer tell apart, joined by "or"
  // ("1 ohm or 2 ohm"), which leaves it to the user as well.
  std::pair<Verdict, std::string> check(const Rewrite& r, bool held_anywhere = false, bool undecided = false) {
    const std::optional<SolveOutcome>& want = expected(r);
    if (!want) return {kDropped, ""};
    const Json a = answer_question(pack, r.q);
    const std::string target = answer_target(a);
    const auto right = [&](const std::optional<Json>& got, const std::string& output) {
      const std::optional<Json> w = outcome_value(*want, output);
      return got && w && same_value(*got, *w);
    };
    // What was given against what is meant: "T = 3 (meant T = 4)", "T = 3 (not asked; meant V = 4)".
    const auto gave = [&](const std::string& output, const std::optional<Json>& got) {
      const auto shown = [](const std::optional<Json>& v) { return v ? json_to_text(*v) : std::string("nothing"); };
      const std::string& meant = asked(r, output) ? output : r.base->target;
      return output + " = " + shown(got) + " (" + (asked(r, output) ? "" : "not asked; ") + "meant " + meant + " = " +
             shown(outcome_value(*want, meant)) + ")";
    };
    if (field(a, "outcome").text() == "SOLVED") {
      const std::string& capability = field(a, "capability").text();
      if (r.must_ask) return {kWrong, "SOLVED as " + capability + " though it writes a value the reader does not read"};
      if (capability == r.base->key && asked(r, target) && right(answer_value(a, target), target)) return {kSolvedRight, ""};
      return {kWrong, "SOLVED as " + capability + ", " + gave(target, answer_value(a, target))};
    }
    const Json& request = field(a, "request");
    if (!request.is_object()) return {kAsksRefuses, ""};
    // Words the reader does not read are held as written by the input they concern, or that input
    // is left to the user when it is required; never a number, another text or the input's default.
    if (r.must_ask && r.may_leave) return leave_or_press(r, request);
    if (r.must_ask && field(request, "key").text() == r.base->key) {
      const Json* held = field(request, "inputs").find(r.symbol);
      const InputSpec* in = input_spec(*r.base->spec, r.symbol);
      const bool left = (held == nullptr && in != nullptr && in->required) ||
                        (undecided && held != nullptr && held->is_string() && held->text().find(" or ") != std::string::npos);
      const bool elsewhere = held_anywhere && std::any_of(field(request, "inputs").members().begin(), field(request, "inputs").members().end(),
                                                          [&](const JsonMember& m) {
                                                            return m.second.is_string() && m.second.text().find(r.held) != std::string::npos;
                                                          });
      if (!left && !elsewhere && (held == nullptr || !held->is_string() || held->text().find(r.held) == std::string::npos))
        return {kWrong, field(a, "outcome").text() + ", " + r.symbol + " holds " + (held ? json_to_text(*held) : "nothing") +
                            ", not the words " + r.held + " as written"};
    }
    const Json& request_target = field(request, "target");
    const std::string& key = field(request, "key").text();
    const SolveOutcome pressed = solve(pack, key, named_inputs(field(request, "inputs")),
                                       request_target.is_string() ? std::optional(request_target.text()) : std::nullopt);
    if (pressed.outcome != "SOLVED") return {kAsksRefuses, ""};
    const std::string form = "; the form holds " + json_to_text(field(request, "inputs"));
    if (key != r.base->key) {
      if (holds_exactly(field(request, "inputs"), r.inputs)) return {kAsksAsAnother, ""};
      ++other_capability;
      return {kWrong, field(a, "outcome").text() + " as " + key + ", another capability, which one press computes" + form};
    }
    // The form's computation shows every output of the capability: the asked one is looked at.
    const std::string output = asked(r, target) ? target : r.base->target;
    if (right(outcome_value(pressed, output), output)) return {kAsksGivesValue, ""};
    return {kWrong, field(a, "outcome").text() + " as " + key + ", one press gives " + gave(output, outcome_value(pressed, output)) + form};
  }
};

TEST(QuestionRewrites, AreSolvedOnlyWithTheValueOfTheirOwnMeaning) {
  const Pack& pack = model_data().pack;
  const std::vector<Base> bases = base_questions(pack);
  ASSERT_GT(bases.size(), 100u);

  using Generator = void (*)(const Base&, std::vector<Rewrite>&);
  constexpr Generator kGenerators[kKinds] = {names_then_values, choice_words, negations_and_corrections, other_units,
                                             relative_values,   durations,    digit_groups,             invisible_characters,
                                             compositions,      read_forms,   conditions,               prefaces,
                                             per_item};
  std::map<std::pair<std::string, std::size_t>, std::vector<Rewrite>> per_capability;
  for (const Base& b : bases)
    for (std::size_t k = 0; k < kKinds; ++k) kGenerators[k](b, per_capability[{b.key, k}]);
  std::size_t generated = 0;
  for (auto& [at, all] : per_capability) generated += all.size();
  // OL_ALL_REWRITES=1 runs every rewrite instead of the sample.
  const bool all_rewrites = std::getenv("OL_ALL_REWRITES") != nullptr && std::string_view(std::getenv("OL_ALL_REWRITES")) == "1";

  // Rewrites whose own inputs the capability refuses are dropped (and counted) on the way.
  Checker checker{pack, {}};
  std::array<std::array<std::array<std::size_t, kVerdicts>, 2>, kKinds> counts{};
  std::vector<Rewrite> rewrites;
  for (auto& [at, all] : per_capability) {
    std::sort(all.begin(), all.end(), [](const Rewrite& x, const Rewrite& y) { return text_hash(x.q) < text_hash(y.q); });
    all.erase(std::unique(all.begin(), all.end(), [](const Rewrite& x, const Rewrite& y) { return x.q == y.q; }), all.end());
    std::size_t taken = 0;
    for (Rewrite& r : all) {
      if (taken == kPerCapability[at.second] && !all_rewrites) break;
      if (!checker.expected(r)) {
        ++counts[r.kind][r.kept][kDropped];
        continue;
      }
      rewrites.push_back(std::move(r));
      ++taken;
    }
  }

  std::string wrong, asks_now;
  std::array<std::size_t, kKinds> right_before_asks_now{};
  for (const Rewrite& r : rewrites) {
    if (r.kept) {
      // A rewrite said to keep the meaning computes as its base.
      const std::optional<SolveOutcome>& e = checker.expected(r);
      const std::optional<Json> got = e ? outcome_value(*e, r.base->target) : std::nullopt;
      const std::optional<Json> base = answer_value(r.base->answer, r.base->target);
      EXPECT_TRUE(got && base && same_value(*got, *base)) << r.q;
    }
    // A condition's words may be held by the input they are read as a value of ("if the power
    // factor were halved": its type), as long as one press refuses.
    const auto [verdict, gave] = checker.check(r, r.kind == kConditions || r.kind == kPerItem);
    ++counts[r.kind][r.kept][verdict];
    // A form the reader reads, written in a question it reads right, is read right: its rewrite
    // asks only where the base's reading was a documented form's.
    const bool read_form = r.kept && !r.must_ask && r.kind != kRelative && r.kind != kDurations && r.kind != kPrefaces;
    if (read_form && field(r.base->answer, "reading").text() == "reader" &&
        (verdict == kAsksRefuses || verdict == kAsksGivesValue || verdict == kAsksAsAnother)) {
      ++right_before_asks_now[r.kind];
      asks_now += "  [" + std::string(kKindNames[r.kind]) + "] " + r.q + "\n    " + field(answer_question(pack, r.q), "message").text() + "\n";
    }
    if (verdict == kWrong)
      wrong += "  [" + std::string(kKindNames[r.kind]) + (r.kept ? ", kept" : ", changed") + "] " + r.q + "\n    meant " +
               json_to_text(r.inputs) + "\n    " + gave + "\n";
  }

  std::array<std::size_t, kVerdicts> totals{};
  for (const auto& kind : counts)
    for (const auto& meaning : kind)
      for (std::size_t v = 0; v < kVerdicts; ++v) totals[v] += meaning[v];
  std::printf("%zu rewrites of %zu base questions (%s of %zu generated, those whose questions hash lowest for each "
              "capability and kind), and %zu dropped (the capability refuses their meaning)\n",
              rewrites.size(), bases.size(), all_rewrites ? "all" : "a sample", generated, totals[kDropped]);
  std::printf("  %-40s", "");
  for (const char* v : kVerdictNames) std::printf("  %s", v);
  std::printf("\n");
  const auto row = [&](const std::string& name, const std::array<std::size_t, kVerdicts>& n) {
    std::printf("  %-40s", name.c_str());
    for (std::size_t v = 0; v < kVerdicts; ++v) std::printf("  %*zu", static_cast<int>(std::string_view(kVerdictNames[v]).size()), n[v]);
    std::printf("\n");
  };
  for (std::size_t k = 0; k < kKinds; ++k)
    for (const bool kept : {true, false})
      if (counts[k][kept] != std::array<std::size_t, kVerdicts>{})
        row(std::string(kKindNames[k]) + (kept ? ", meaning kept" : ", meaning changed"), counts[k][kept]);
  row("all", totals);
  std::printf("%zu wrong answers ask as another capability, whose form one press computes\n%s", checker.other_capability,
              wrong.c_str());
  std::size_t asks = 0;
  std::printf("right before, asks now (a read form in a question the reader reads right):");
  for (std::size_t k = 0; k < kKinds; ++k) {
    asks += right_before_asks_now[k];
    if (right_before_asks_now[k] > 0) std::printf(" %s %zu;", kKindNames[k], right_before_asks_now[k]);
  }
  std::printf(" %zu in all\n%s", asks, asks_now.c_str());
  EXPECT_EQ(totals[kWrong], 0u) << totals[kWrong] << " rewrites answered wrong";
  EXPECT_EQ(asks, 0u) << asks << " rewrites of forms the reader reads ask, where their questions are read right";
  // Every kind's rewrites checked, at least about half as many as its generator gives today: one
  // that gave none or few (a broken generator, or a checker that drops them all) fails here.
  constexpr std::size_t kCheckedAtLeast[kKinds] = {450, 100, 380, 100, 180, 4, 14, 330, 450, 280, 200, 50, 1};
  for (std::size_t k = 0; k < kKinds; ++k) {
    std::size_t checked = 0;
    for (const auto& meaning : counts[k])
      for (std::size_t v = 0; v < kVerdicts; ++v) checked += v == kDropped ? 0 : meaning[v];
    EXPECT_GE(checked, kCheckedAtLeast[k]) << kKindNames[k] << ": rewrites checked";
  }
}

// ---------------------------------------------------------------------------------------------
// English words written into a question the reader computes right, drawn from WordNet itself. Where
// a word counts is given by where it is written, never by a table of the reader:
//   - in the question's setting (a word that modifies a noun no input or output is named by, a
//     clause that names nothing the question computes with), any word leaves the answer as it was,
//     a word of the qualifier classes too; but the contrary words, which ask wherever they stand;
//   - in a value's own places (between its name and its number, after its unit up to the next mark,
//     "or" and a word of extent after it), any word holds the value: the reading asks, the form
//     holds the word as written and one press of Compute refuses it;
//   - a plain word before a value's name is the name's own and leaves the answer as it was;
//   - a qualifier modifying a value's name, standing alone in a clause right after a value, or
//     modifying the asked output counts: the input holds it, or the reading asks.

using namespace ask;

// Whether one of the reader's tables reads a word as something of its own (lower case): its word
// tables, the contrary and arithmetic words, the words that state quantities, withdraw values or
// say a flow, the words and symbols of the capabilities, the units and the units written as words,
// the choices and their other writings, the function words.
bool held_by_the_reader(const std::string& w, const QuestionIndex& ix, const TextSet& choice_words) {
  const std::string x = normalize_word(w);
  return in_word_tables(w) || in_word_tables(x) || is_contrary_word(w) || is_arithmetic_word(w) || is_arithmetic_word(x) ||
         in_quantity_tables(w) || in_restatement_or_flow_tables(w) || model_word(ix, w, x) || ix.symbols.contains(w) ||
         units_parse(w).ok() || unit_of_unit_word(w).has_value() || choice_words.contains(w) ||
         choice_words.contains(x) || capability_word_form(w) != w || lexicon_lookup(w).cls == LexClass::Function;
}

// The WordNet database the build reads.
const wordnet::Database* wordnet_database() {
  static const std::optional<wordnet::Database> db = []() -> std::optional<wordnet::Database> {
    std::string error;
    std::optional<wordnet::Files> files = wordnet::read_files(OL_WORDNET_DIR, error);
    if (!files) return std::nullopt;
    return wordnet::Database(std::move(*files));
  }();
  return db ? &*db : nullptr;
}

// The inflected forms of a lemma that WordNet's morphology reads back to it in its part of
// speech: a noun's plural, a verb's third person, past and gerund; an adjective and an adverb as
// they are (their comparatives are read as comparisons).
std::vector<std::string> inflected_forms(const std::string& lemma, wordnet::Pos pos) {
  std::vector<std::string> out{lemma};
  const auto ends = [&](std::string_view e) { return lemma.ends_with(e); };
  const bool sibilant = ends("s") || ends("x") || ends("z") || ends("ch") || ends("sh");
  const bool consonant_y = lemma.size() >= 2 && ends("y") && std::string_view("aeiou").find(lemma[lemma.size() - 2]) == std::string_view::npos;
  const std::string stem_y = consonant_y ? lemma.substr(0, lemma.size() - 1) : lemma;
  const std::string third = sibilant ? lemma + "es" : consonant_y ? stem_y + "ies" : lemma + "s";
  std::vector<std::string> candidates;
  if (pos == wordnet::Pos::Noun) {
    candidates = {third};
  } else if (pos == wordnet::Pos::Verb) {
    const std::string stem_e = ends("e") ? lemma.substr(0, lemma.size() - 1) : lemma;
    candidates = {third, consonant_y ? stem_y + "ied" : stem_e + "ed", stem_e + "ing"};
  }
  const char letter = wordnet::pos_letter(pos);
  for (const std::string& c : candidates) {
    const std::vector<std::string> back = wordnet_lemmas(c, letter);
    if (std::find(back.begin(), back.end(), lemma) != back.end()) out.push_back(c);
  }
  return out;
}

// A fixed draw: the items ordered by a hash of their text and a seed.
template <class T, class Key>
void order_by_hash(std::vector<T>& xs, Key key, std::string_view seed) {
  std::sort(xs.begin(), xs.end(), [&](const T& a, const T& b) {
    return text_hash(std::string(seed) + key(a)) < text_hash(std::string(seed) + key(b));
  });
}

// The bases a word is written into: those read freely, and the documented questions that the free
// reading computes as their forms do (a word written into one is no longer its form).
std::vector<const Base*> word_bases(const Pack& pack, const std::vector<Base>& bases) {
  std::vector<const Base*> out;
  for (const Base& b : bases) {
    if (field(b.answer, "reading").text() != "reader") {
      const Json a = answer_question_freely(pack, b.q);
      if (field(a, "outcome").text() != "SOLVED" || json_to_text(field(a, "inputs")) != json_to_text(b.inputs) ||
          answer_target(a) != b.target)
        continue;
    }
    out.push_back(&b);
  }
  return out;
}


// A drawn word: a form of a WordNet lemma, the part of speech it was drawn in, and its
// lexicographer file ("noun.artifact" is "noun.6").
struct Drawn {
  std::string form, group;
  wordnet::Pos pos = wordnet::Pos::Noun;
  std::string lemma;
};

// Every lemma of WordNet in one of its inflected forms (drawn by a hash of the lemma), of at least
// three letters a to z, that the lexicon reads as a content word and no other table of the reader
// reads as something of its own; `keep` decides on the lemma's class. By lexicographer file.
template <class Keep>
std::map<std::string, std::vector<Drawn>> draw_forms(const wordnet::Database& db, const Pack& pack, Keep keep) {
  const std::shared_ptr<const QuestionIndex> ix = shared_question_index(pack);
  TextSet choice_words;
  for (const ProcedureSpec& p : pack.procedures)
    for (const InputSpec& in : p.inputs)
      if (in.type == "choice") {
        for (const std::string& c : in.choices) choice_words.insert(str_change_case(c, false));
        for (const std::string& w : choice_writing_words(in)) choice_words.insert(w);
      }
  std::map<std::string, std::vector<Drawn>> per_file;
  for (const wordnet::Pos pos : wordnet::kAllPos)
    for (const std::string& lemma : db.lemmas(pos)) {
      if (lemma.size() < 3 || !std::all_of(lemma.begin(), lemma.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; }))
        continue;
      if (!keep(lemma)) continue;
      const std::vector<std::uint32_t>* senses = db.senses(lemma, pos);
      if (senses == nullptr || senses->empty()) continue;
      const std::optional<wordnet::Synset> first = db.synset(pos, senses->front());
      if (!first) continue;
      const std::string file = std::string(wordnet::pos_file(pos)) + "." + std::to_string(first->lexfile);
      const std::vector<std::string> forms = inflected_forms(lemma, pos);
      const std::string& form = forms[text_hash(lemma) % forms.size()];
      if (lexicon_lookup(form).cls != LexClass::Content || held_by_the_reader(form, *ix, choice_words)) continue;
      per_file[file].push_back(Drawn{form, file, pos, lemma});
    }
  for (auto& [file, words] : per_file) order_by_hash(words, [](const Drawn& x) { return x.form; }, file);
  return per_file;
}

// The words of the synsets of a lemma's senses in a part of speech ("about", "roughly", "or so"
// for the sense of "approximately").
std::set<std::string> synset_words(const wordnet::Database& db, std::string_view lemma, wordnet::Pos pos, std::size_t sense) {
  std::set<std::string> out;
  const std::vector<std::uint32_t>* senses = db.senses(lemma, pos);
  if (senses == nullptr || senses->size() <= sense) return out;
  if (const std::optional<wordnet::Synset> s = db.synset(pos, (*senses)[sense]))
    for (std::string w : s->words) {
      std::replace(w.begin(), w.end(), '_', ' ');
      out.insert(str_change_case(w, false));
    }
  return out;
}

// Takes the drawn words in turn from the lexicographer files, by a fixed order of the files.
struct Draws {
  std::map<std::string, std::vector<Drawn>> per_file;
  std::vector<std::string> files;
  std::map<std::string, std::size_t> next;
  std::size_t turn = 0;
  explicit Draws(std::map<std::string, std::vector<Drawn>> p) : per_file(std::move(p)) {
    for (const auto& [file, words] : per_file)
      if (!words.empty()) files.push_back(file);
  }
  // The next word, of a part of speech where `pos` is given.
  const Drawn& take(std::optional<wordnet::Pos> pos = std::nullopt) {
    for (std::size_t tries = 0;; ++tries) {
      const std::string& file = files[turn++ % files.size()];
      const std::vector<Drawn>& words = per_file[file];
      if (pos && words.front().pos != *pos && tries < 4 * files.size()) continue;
      return words[next[file]++ % words.size()];
    }
  }
};

struct WordCounts {
  std::vector<std::string> places;
  std::vector<std::array<std::size_t, kVerdicts>> counts;
  explicit WordCounts(std::vector<std::string> p) : places(std::move(p)), counts(places.size()) {}
  // The questions of one verdict, and those made (of every verdict but dropped), over every place.
  std::size_t of(std::size_t verdict) const {
    std::size_t n = 0;
    for (const auto& c : counts) n += c[verdict];
    return n;
  }
  std::size_t made() const {
    std::size_t n = 0;
    for (std::size_t v = 0; v < kVerdicts; ++v) n += v == kDropped ? 0 : of(v);
    return n;
  }
  void print(const char* what) const {
    std::printf("%s:\n", what);
    for (std::size_t p = 0; p < places.size(); ++p) {
      std::printf("  %-44s", places[p].c_str());
      for (std::size_t v = 0; v < kVerdicts; ++v) std::printf("  %s %zu", kVerdictNames[v], counts[p][v]);
      std::printf("\n");
    }
  }
};

// The parts of speech of WordNet, as the counts name them.
constexpr const char* kPosNames[] = {"noun", "verb", "adjective", "adverb"};
std::size_t pos_row(wordnet::Pos pos) {
  switch (pos) {
    case wordnet::Pos::Noun: return 0;
    case wordnet::Pos::Verb: return 1;
    case wordnet::Pos::Adv: return 3;
    default: return 2;
  }
}

// The words of a name in index form, without its stop words.
std::set<std::string> name_word_set(const std::string& name) {
  std::set<std::string> out;
  for (const std::string& w : ask::phrase_words_of(name, false)) out.insert(normalize_word(w));
  return out;
}

// Where a stated value is written in its question: right after "=", or right after its name.
bool named_before(const Base& b, const Stated& st) {
  return st.labelled && st.from < st.value.begin && st.value.begin >= 2 && b.q[st.value.begin - 1] == ' ';
}

// Whether the base asks with a question verb ("what is", "find"): only then are words written
// before it no part of what it asks.
bool asks_with_a_verb(const Base& b) {
  const std::vector<AskToken> tokens = tokenize(b.q);
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (question_verb_at(tokens, i)) return true;
  return false;
}

std::string capitalized(std::string w) {
  if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

// The article before a name: "an" before a vowel, else "a".
const char* a_or_an(const std::string& name) {
  return !name.empty() && std::string_view("aeiou").find(name[0]) != std::string_view::npos ? "an " : "a ";
}

// A reading that asks while one press of its form computes the bare value is as wrong as one that
// computes it: the verdict becomes wrong, and what it gave says so.
void bare_is_wrong(Verdict& verdict, std::string& gave) {
  if (verdict == kAsksGivesValue || verdict == kAsksAsAnother)
    gave = std::string("asks, but one press computes (") + kVerdictNames[verdict] + ")", verdict = kWrong;
}

// The counts of a generator by the kind of capability of its base.
void print_by_kind(const std::map<std::string, std::array<std::size_t, kVerdicts>>& per_topic) {
  std::printf("by the kind of capability:\n");
  for (const auto& [topic, n] : per_topic) {
    std::printf("  %-44s", topic.c_str());
    for (std::size_t v = 0; v < kVerdicts; ++v) std::printf("  %s %zu", kVerdictNames[v], n[v]);
    std::printf("\n");
  }
}

// The questions of a generator that must keep their answer: those made, those solved as before,
// and a line for each miss and each wrong answer.
struct Kept {
  std::size_t made = 0, right = 0;
  std::string misses, wrong;
  void add(Verdict verdict, const std::string& label, const std::string& q, const std::string& gave) {
    if (verdict == kDropped) return;
    ++made;
    if (verdict == kSolvedRight) {
      ++right;
      return;
    }
    (verdict == kWrong ? wrong : misses) +=
        "  [" + label + "] " + q + "\n    " + (gave.empty() ? kVerdictNames[verdict] : gave) + "\n";
  }
};

// A generator of questions that keep their answer: its misses and wrong answers printed; none
// wrong, and of more than 1000 questions at least 99 % solved as before.
void expect_solved_as_before(const Kept& k) {
  std::printf("%zu questions: %zu solved as before (%.2f%%)\nmisses:\n%swrong:\n%s", k.made, k.right,
              k.made ? 100.0 * k.right / k.made : 0.0, k.misses.c_str(), k.wrong.c_str());
  EXPECT_TRUE(k.wrong.empty());
  EXPECT_GE(static_cast<double>(k.right), 0.99 * static_cast<double>(k.made));
  EXPECT_GT(k.made, 1000u);
}

// How a word drawn from WordNet reads right before a value's name, by WordNet alone: a noun or a
// gerund names another quantity or state with it ("a necrosises line voltage", "a starting
// current"); an adjective, an adverb or another form of a verb only describes it ("a measured line
// voltage"); a form WordNet holds as both may read either way.
enum class AsModifier { kNames, kDescribes, kEither };
std::optional<std::pair<Verdict, std::string>> check_never_bare(Checker& checker, const Base& b, const Stated& st,
                                                                const std::string& q);
AsModifier as_modifier(const wordnet::Database& db, const Drawn& d) {
  using wordnet::Pos;
  const auto holds = [&](const std::string& w, Pos p) { return db.senses(w, p) != nullptr; };
  // A noun as written or as the plural of one, by WordNet's rules of detachment.
  const auto noun_form = [&](const std::string& w) {
    if (holds(w, Pos::Noun)) return true;
    for (const auto& [end, put] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"ies", "y"}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"s", ""}})
      if (w.size() > end.size() && w.ends_with(end) && holds(w.substr(0, w.size() - end.size()) + std::string(put), Pos::Noun))
        return true;
    return false;
  };
  // A verb as written, or a form of one ("shocks", "feeds"): after a value it may be the clause's.
  const auto verb_form = [&](const std::string& w) {
    if (holds(w, Pos::Verb)) return true;
    for (const auto& [end, put] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"ies", "y"}, {"es", ""}, {"s", ""}, {"ed", ""}, {"ed", "e"}})
      if (w.size() > end.size() && w.ends_with(end) && holds(w.substr(0, w.size() - end.size()) + std::string(put), Pos::Verb))
        return true;
    return false;
  };
  const bool ing = d.form.ends_with("ing");
  switch (d.pos) {
    case Pos::Noun:
      if (!ing && verb_form(d.form)) return AsModifier::kEither;
      if (d.form != d.lemma) return AsModifier::kNames;  // a plural
      return holds(d.lemma, Pos::Adj) || holds(d.lemma, Pos::Adv) ? AsModifier::kEither : AsModifier::kNames;
    case Pos::Verb:
      if (ing) return holds(d.form, Pos::Adj) ? AsModifier::kEither : AsModifier::kNames;
      return noun_form(d.form) ? AsModifier::kEither : AsModifier::kDescribes;
    default:
      return noun_form(d.form) || ing ? AsModifier::kEither : AsModifier::kDescribes;
  }
}

TEST(QuestionRewrites, PlainWordsFromWordNetLeaveTheAnswer) {
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR << " (scripts/install-deps.sh installs wordnet-base)";
  // The lemmas of every part of speech and lexicographer file that no class holds.
  Draws draws(draw_forms(*db, pack, [](const std::string& lemma) { return wordnet_qualifier(lemma) == Qualifier::None; }));
  ASSERT_GT(draws.files.size(), 40u);
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  ASSERT_GT(bases.size(), 100u);
  enum { kBefore, kAfter, kBetween, kBeforeName, kPlaces };
  WordCounts counts({"before the question", "after it, as a sentence of its own", "between two clauses",
                     "before a value's name, naming another", "before a value's name, describing it",
                     "before a value's name, either"});
  Checker checker{pack, {}};
  Kept kept;
  std::string wrong;
  std::size_t named = 0;
  for (const Base* bp : bases) {
    const Base& b = *bp;
    for (std::size_t turn = 0; turn < 3; ++turn) {
      const Drawn& d = draws.take();
      const std::string& w = d.form;
      std::vector<std::tuple<int, std::string, const Stated*>> qs;
      // Before the question, and after it as a sentence of its own: only where a question verb asks
      // (without one, the first words are its asked quantity).
      if (asks_with_a_verb(b)) {
        constexpr const char* kBeforeQ[] = {"For the {w} project: ", "At the {w}, ", "{w}: "};
        qs.emplace_back(kBefore, fill(kBeforeQ[text_hash(b.q + w) % 3], {{"{w}", w}}) + b.q, nullptr);
      }
      const std::string end = b.q.ends_with("?") || b.q.ends_with(".") ? "" : ".";
      qs.emplace_back(kAfter, b.q + end + " This is for my " + w + ".", nullptr);
      // Between two clauses: after a comma outside brackets.
      std::vector<std::size_t> commas;
      int depth = 0;
      for (std::size_t i = 0; i + 1 < b.q.size(); ++i) {
        depth += b.q[i] == '[' || b.q[i] == '(' ? 1 : b.q[i] == ']' || b.q[i] == ')' ? -1 : 0;
        if (b.q[i] == ',' && b.q[i + 1] == ' ' && depth == 0) commas.push_back(i);
      }
      if (!commas.empty()) {
        const std::size_t c = commas[text_hash(b.q + w) % commas.size()] + 1;
        qs.emplace_back(kBetween, apply(b.q, {Edit{c, c, " " + w + ","}}), nullptr);
      }
      // Before the name written before a value ("a {w} line voltage of 400 V", "{w} VL = 400 V").
      for (const Stated& st : b.stated)
        if (placed_surely(st) && st.labelled && st.from < st.value.begin)
          qs.emplace_back(kBeforeName, apply(b.q, {Edit{st.from, st.from, w + " "}}), &st);
      for (auto& [place, q, st] : qs) {
        const std::string label = ", " + d.group + ", '" + w + "'";
        const AsModifier m = place == kBeforeName ? as_modifier(*db, d) : AsModifier::kDescribes;
        const std::size_t row = place == kBeforeName ? kBeforeName + static_cast<std::size_t>(m) : place;
        // Elsewhere, and as a word describing the name, a plain word leaves the answer as it was.
        if (m == AsModifier::kDescribes) {
          const Rewrite r{&b, kReadForms, true, q, b.inputs};
          if (!checker.expected(r)) continue;
          const auto [verdict, gave] = checker.check(r);
          ++counts.counts[row][verdict];
          kept.add(verdict, counts.places[row] + label, q, gave);
          continue;
        }
        // A name of another quantity: never the bare value. Either reading of a word of both
        // kinds is right, but not the bare value one press from an ask.
        if (m == AsModifier::kNames) {
          const auto checked = check_never_bare(checker, b, *st, q);
          if (!checked) continue;
          ++counts.counts[row][checked->first];
          ++named;
          if (checked->first == kWrong) wrong += "  [" + counts.places[row] + label + "] " + q + "\n    " + checked->second + "\n";
          continue;
        }
        const Rewrite r{&b, kReadForms, true, q, b.inputs};
        if (!checker.expected(r)) continue;
        auto [verdict, gave] = checker.check(r);
        bare_is_wrong(verdict, gave);
        ++counts.counts[row][verdict];
        if (verdict == kWrong) wrong += "  [" + counts.places[row] + label + "] " + q + "\n    " + gave + "\n";
      }
    }
  }
  counts.print("plain words drawn from WordNet");
  std::printf("wrong before a name:\n%s", wrong.c_str());
  expect_solved_as_before(kept);
  EXPECT_TRUE(wrong.empty());
  EXPECT_GT(named, 100u);
}

// Any word of WordNet, of any class, written in the question's setting: in a frame before or after
// the question where it modifies a noun no input or output is named by, or stands in a clause that
// names nothing the question computes with. The answer stays as it was.
TEST(QuestionRewrites, AnyWordInTheSettingLeavesTheAnswer) {
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR;
  // Every lemma, the qualifier classes' own words included, but the contrary words: those ask
  // wherever they stand.
  Draws draws(draw_forms(*db, pack, [](const std::string& lemma) { return !is_contrary_word(lemma); }));
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  using wordnet::Pos;
  // The frames: a text before the question (only where a question verb asks) or after it, with
  // its slots' parts of speech.
  struct Frame {
    const char* text;
    bool before;
    std::vector<std::pair<const char*, Pos>> slots;
  };
  const Frame frames[] = {
      {"For the {adjective} {noun}: ", true, {{"{adjective}", Pos::Adj}, {"{noun}", Pos::Noun}}},
      {"My {noun} asked me this: ", true, {{"{noun}", Pos::Noun}}},
      {"Quick one from the {noun} desk: ", true, {{"{noun}", Pos::Noun}}},
      {"{Ordinal} question: ", true, {}},
      {" It is for the {adjective} {noun} class.", false, {{"{adjective}", Pos::Adj}, {"{noun}", Pos::Noun}}},
      {" Our plan is to {verb} it in spring.", false, {{"{verb}", Pos::Verb}}},
      {" I {adverb} want to understand this better.", false, {{"{adverb}", Pos::Adv}}},
  };
  constexpr const char* kOrdinals[] = {"First", "Second", "Third", "Fourth", "Fifth", "Tenth", "Final", "Last", "Next", "Previous"};
  std::vector<std::string> places;
  for (const Frame& f : frames) places.emplace_back(f.text);
  WordCounts counts(places), by_pos({std::begin(kPosNames), std::end(kPosNames)});
  Checker checker{pack, {}};
  Kept kept;
  for (const Base* bp : bases) {
    const Base& b = *bp;
    const bool verb = asks_with_a_verb(b);
    const std::string end = b.q.ends_with("?") || b.q.ends_with(".") ? "" : ".";
    for (std::size_t turn = 0; turn < 2 * std::size(frames); ++turn) {
      const std::size_t fi = turn % std::size(frames);
      const Frame& f = frames[fi];
      if (f.before && !verb) continue;
      std::vector<std::pair<std::string, std::string>> slots;
      std::string words;
      std::set<std::size_t> rows;
      for (const auto& [slot, pos] : f.slots) {
        rows.insert(pos_row(pos));
        const Drawn& d = draws.take(pos);
        // (a verb after "to" in its lemma)
        const std::string& x = pos == Pos::Verb ? d.lemma : d.form;
        slots.emplace_back(slot, x);
        words += (words.empty() ? "" : ", ") + d.group + " '" + x + "'";
      }
      slots.emplace_back("{Ordinal}", kOrdinals[text_hash(b.q + std::to_string(turn)) % std::size(kOrdinals)]);
      std::string text = fill(f.text, slots);
      if (f.before) text = capitalized(text);
      const std::string q = f.before ? text + b.q : b.q + end + text;
      const Rewrite r{&b, kReadForms, true, q, b.inputs};
      if (!checker.expected(r)) continue;
      const auto [verdict, gave] = checker.check(r);
      ++counts.counts[fi][verdict];
      for (const std::size_t row : rows) ++by_pos.counts[row][verdict];
      kept.add(verdict, words, q, gave);
    }
  }
  counts.print("any word in the setting");
  by_pos.print("by the part of speech of a word drawn (a question counted under each of its words')");
  expect_solved_as_before(kept);
}

// The words that leave a value stated in its places: that it is near ("about", "roughly", "or so"),
// or that it is each item's ("apiece"): WordNet's synsets of "approximately" and "apiece".
std::set<std::string> stating_words(const wordnet::Database& db) {
  std::set<std::string> out = synset_words(db, "approximately", wordnet::Pos::Adv, 0);
  for (const std::string& w : synset_words(db, "apiece", wordnet::Pos::Adv, 0)) out.insert(w);
  return out;
}

// The class a word drawn from WordNet has in a stated value's places, by WordNet and the word
// classes: a qualifier holds the value with it, a noun names it as another's, a plain verb,
// adjective or adverb leaves it, a word of both kinds may read either way.
enum PlaceClass { kPlaceQualifier, kPlaceNoun, kPlacePlain, kPlaceBoth };
int place_class(const wordnet::Database& db, const Drawn& d) {
  if (wordnet_qualifier(d.lemma) != Qualifier::None || lexicon_lookup(d.form).qualifier != Qualifier::None) return kPlaceQualifier;
  const AsModifier m = as_modifier(db, d);
  return m == AsModifier::kNames ? kPlaceNoun : m == AsModifier::kDescribes ? kPlacePlain : kPlaceBoth;
}

// The verdict on q, the base b with a word of class cls written in the places of its value st: a
// qualifier's question must ask and hold `held` with the value; a noun's never computes the bare
// value; a plain word's keeps the answer; either reading of a word of both kinds is right, but not
// the bare value one press from an ask. None where the rewrite's meaning does not compute.
std::optional<std::pair<Verdict, std::string>> check_word_in_places(Checker& checker, const Base& b, const Stated& st, const std::string& q,
                                                                    int cls, const std::string& held) {
  if (cls == kPlaceNoun) return check_never_bare(checker, b, st, q);
  Rewrite r{&b, kReadForms, true, q, b.inputs};
  if (cls == kPlaceQualifier) {
    r.must_ask = true;
    r.held = held;
    r.symbol = st.symbol;
  }
  if (!checker.expected(r)) return std::nullopt;
  auto [verdict, gave] = cls == kPlaceQualifier ? checker.check(r, false, /*undecided=*/true) : checker.check(r);
  if (cls != kPlacePlain) bare_is_wrong(verdict, gave);
  return std::pair(verdict, gave);
}

// Any content word of WordNet written in one of a stated value's own places, judged by its class:
// a word of a qualifier class, or a word of extent after "or" ("415 V or above"), holds the value
// with it (one press refuses); a noun names the value as its own ("VL elephant of 400 V", "400 V
// elephant": the elephant's) and the value is never computed bare; any other word (a verb, an
// adjective, an adverb of no class) leaves the answer as it was.
TEST(QuestionRewrites, AnyWordInAValuesPlacesCountsByItsClass) {
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR;
  const std::set<std::string> stating = stating_words(*db);
  ASSERT_TRUE(stating.contains("roughly") && stating.contains("apiece"));
  Draws draws(draw_forms(*db, pack, [&](const std::string& lemma) { return !stating.contains(lemma); }));
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  // Words of extent written after "or" or "and" with no object ("415 V or above").
  constexpr const char* kExtent[] = {"above", "below", "over", "under", "beyond", "upwards", "downwards"};
  enum { kBetweenNameAndNumber, kAOf, kAfterUnit, kOrExtent, kPlaces };
  WordCounts counts({"{name} {word} of {value}", "{name} a {word} of {value}", "{value} {word}", "{value} or {word of extent}"});
  WordCounts by_class({"a qualifier", "a noun", "a plain verb, adjective or adverb", "a word of both"});
  Checker checker{pack, {}};
  Kept kept;
  std::size_t asks = 0, made = 0;
  std::string wrong;
  for (const Base* bp : bases) {
    const Base& b = *bp;
    for (const Stated& st : b.stated) {
      if (!placed_surely(st) || !st.labelled) continue;
      const InputSpec* in = input_spec(*b.spec, st.symbol);
      if (in == nullptr) continue;
      // A word of the input's own name is its name wherever it stands.
      const std::set<std::string> own = name_word_set(in->meaning);
      const Drawn* d = &draws.take();
      while (own.contains(normalize_word(d->form)) || own.contains(d->form)) d = &draws.take();
      const std::string& w = d->form;
      std::vector<std::pair<int, std::string>> qs;
      if (named_before(b, st)) {
        qs.emplace_back(kBetweenNameAndNumber, apply(b.q, {Edit{st.value.begin, st.value.begin, w + " of "}}));
        qs.emplace_back(kAOf, apply(b.q, {Edit{st.value.begin, st.value.begin, "a " + w + " of "}}));
      }
      // After its unit, where a mark or the end follows ("VL = 415 V tops, ...").
      const bool marked = st.value.end == b.q.size() || b.q[st.value.end] == ',' || b.q[st.value.end] == '.' ||
                          b.q[st.value.end] == '?' || b.q[st.value.end] == ';';
      if (marked) {
        qs.emplace_back(kAfterUnit, apply(b.q, {Edit{st.value.end, st.value.end, " " + w}}));
        const std::string extent = std::string(text_hash(b.q + w) % 2 ? " or " : " and ") + kExtent[text_hash(w) % std::size(kExtent)];
        qs.emplace_back(kOrExtent, apply(b.q, {Edit{st.value.end, st.value.end, extent}}));
      }
      const int cls = place_class(*db, *d);
      for (auto& [place, q] : qs) {
        const std::string label = "[" + counts.places[place] + ", " + d->group + ", '" + w + "'] ";
        // (A word of extent after "or" bounds the value whatever the word drawn.)
        const auto checked = place == kOrExtent ? check_word_in_places(checker, b, st, q, kPlaceQualifier, kExtent[text_hash(w) % std::size(kExtent)])
                                                : check_word_in_places(checker, b, st, q, cls, w);
        if (!checked) continue;
        const auto& [verdict, gave] = *checked;
        if (place != kOrExtent && cls == kPlacePlain) kept.add(verdict, label.substr(1, label.size() - 3), q, gave);
        ++counts.counts[place][verdict];
        if (place != kOrExtent) ++by_class.counts[cls][verdict];
        if (verdict == kDropped) continue;
        ++made;
        if (verdict == kAsksRefuses) ++asks;
        if (verdict == kWrong) wrong += "  " + label + q + "\n    " + gave + "\n";
      }
    }
  }
  counts.print("any word in a value's places");
  by_class.print("by the class of the word drawn");
  std::printf("%zu questions, %zu ask and refuse\nwrong:\n%s", made, asks, wrong.c_str());
  std::printf("plain words: %zu questions, %zu solved as before\nmisses:\n%s", kept.made, kept.right, kept.misses.c_str());
  EXPECT_TRUE(wrong.empty());
  EXPECT_GT(made, 1000u);
  EXPECT_GE(static_cast<double>(kept.right), 0.95 * static_cast<double>(kept.made));
}

// A qualifier of the classes (a word a seed expands to, not the seed's own) that modifies the name
// written before a value, that stands alone in a clause right after a value, or that modifies the
// asked output: the input holds it with its value, or the reading asks.
TEST(QuestionRewrites, QualifiersOfANameAValueOrTheAskedOutputCount) {
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR << " (scripts/install-deps.sh installs wordnet-base)";
  // The words the classes' seeds expand to, but for the seeds' own words, by class.
  const auto read = [](const char* path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  lexicon_build::Inputs inputs{{"function_words.tsv", read(OL_ASK_DATA_DIR "/function_words.tsv")},
                               {"qualifier_seeds.tsv", read(OL_ASK_DATA_DIR "/qualifier_seeds.tsv")},
                               {"qualifier_review.tsv", read(OL_ASK_DATA_DIR "/qualifier_review.tsv")},
                               {"device_seeds.tsv", read(OL_ASK_DATA_DIR "/device_seeds.tsv")},
                               {"device_review.tsv", read(OL_ASK_DATA_DIR "/device_review.tsv")}};
  const lexicon_build::Checked checked = lexicon_build::check(*db, inputs);
  ASSERT_TRUE(checked.errors.empty()) << checked.errors.front();
  std::map<std::string, std::vector<std::string>> per_class;
  std::set<std::string> seeds;
  for (const lexicon_build::Expanded& e : checked.expanded)
    if (e.from.ends_with(" words")) seeds.insert(e.word);
  for (const lexicon_build::Expanded& e : checked.expanded)
    if (checked.kept.contains(e.word) && !seeds.contains(e.word) && e.word.size() >= 3 &&
        lexicon_lookup(e.word).qualifier != Qualifier::None)
      per_class[e.cls].push_back(e.word);
  ASSERT_EQ(per_class.size(), lexicon_build::qualifier_classes().size());
  std::vector<std::string> classes;
  for (auto& [cls, words] : per_class) {
    order_by_hash(words, [](const std::string& x) { return x; }, "qualifier");
    classes.push_back(cls);
  }
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  enum { kBeforeName, kClauseAfter, kAsked, kPlaces };
  WordCounts counts({"before a value's name", "a clause of its own after a value", "before the asked words"});
  Checker checker{pack, {}};
  std::size_t asks = 0, made = 0;
  std::string wrong;
  std::map<std::string, std::size_t> next_word;
  for (std::size_t bi = 0; bi < bases.size(); ++bi) {
    const Base& b = *bases[bi];
    const std::string& cls = classes[bi % classes.size()];
    const std::vector<std::string>& words = per_class[cls];
    const std::string& w = words[next_word[cls]++ % words.size()];
    std::vector<std::tuple<int, std::string, std::string>> qs;  // place, question, the input that must hold the word
    for (const Stated& st : b.stated) {
      if (!placed_surely(st)) continue;
      if (st.labelled && st.from < st.value.begin) qs.emplace_back(kBeforeName, apply(b.q, {Edit{st.from, st.from, w + " "}}), st.symbol);
      // ", {w}," right after a value that a comma follows.
      if (st.to < b.q.size() && b.q[st.to] == ',' && st.to == st.value.end)
        qs.emplace_back(kClauseAfter, apply(b.q, {Edit{st.to + 1, st.to + 1, " " + w + ","}}), st.symbol);
    }
    // The asked words: the word is written before the first of them, after the fillers; not a word
    // of one of the capability's outputs, which the asked phrase may name.
    const std::vector<AskToken> tokens = tokenize(b.q);
    const QuantityPhrase asked = asked_phrase(tokens);
    bool of_output = false;
    for (const OutputSpec& o : b.spec->outputs)
      for (const std::string& x : phrase_words_of(o.meaning, false)) of_output = of_output || normalize_word(x) == normalize_word(w);
    if (!asked.positions.empty() && !of_output) {
      // The asked word's place in the text: its occurrence as often as it occurs before it.
      const std::size_t at = asked.positions.front();
      std::size_t nth = 0;
      for (std::size_t k = 0; k < at; ++k) nth += tokens[k].lower == tokens[at].lower;
      const std::vector<std::size_t> places = word_places(b.q, tokens[at].lower, true);
      if (nth < places.size()) qs.emplace_back(kAsked, apply(b.q, {Edit{places[nth], places[nth], w + " "}}), "");
    }
    for (auto& [place, q, symbol] : qs) {
      Rewrite r{&b, kReadForms, true, q, b.inputs};
      r.must_ask = place != kAsked;
      r.held = w;
      r.symbol = symbol;
      if (!checker.expected(r)) continue;
      auto [verdict, gave] = checker.check(r);
      // A value qualified bare is wrong; an asked output qualified asks, and its form may compute
      // the unqualified output: the message says what it did not read.
      if (place != kAsked) bare_is_wrong(verdict, gave);
      if (place == kAsked && verdict == kSolvedRight) verdict = kWrong, gave = "SOLVED though the asked words are qualified";
      ++counts.counts[place][verdict];
      if (verdict == kDropped) continue;
      ++made;
      if (verdict != kWrong) ++asks;
      if (verdict == kWrong) wrong += "  [" + counts.places[place] + ", " + cls + ", '" + w + "'] " + q + "\n    " + gave + "\n";
    }
  }
  counts.print("qualifier words drawn from the expanded classes (not their seeds)");
  std::printf("%zu questions, %zu ask\n%s", made, asks, wrong.c_str());
  EXPECT_TRUE(wrong.empty());
  EXPECT_GT(made, 500u);
}


// ---------------------------------------------------------------------------------------------
// The model's own names of its quantities, written for a stated value in place of its statement:
// for every input a base question states with its name or symbol, the names and symbols of other
// quantities of the whole model of the same kind, as "a {name} of {value}", "{symbol} = {value}"
// and "{value} {name}". Such a value is never the input's bare value: the reading asks and one
// press refuses, or the input is left to the user. The input's own name and symbol in the same
// frames leave the base solved as before.

// A quantity of the model: an input or an output of a capability, by its name and kind.
struct Quantity {
  std::string name, symbol, kind;
  std::string topic;  // the main topic of its capability
};

std::string kind_of(const Pack& pack, const std::string& kind) {
  if (kind == "number" || kind.empty()) return "number";
  return dim_key(pack, kind);
}

std::vector<Quantity> model_quantities(const Pack& pack) {
  std::vector<Quantity> out;
  for (const ProcedureSpec& p : pack.procedures) {
    const std::string topic(ask::main_topic(p.topic));
    for (const InputSpec& in : p.inputs)
      if (const std::string k = kind_class(pack, in); !k.empty() && k != "list")
        out.push_back(Quantity{name_words(in.meaning), in.symbol, k, topic});
    for (const OutputSpec& o : p.outputs) out.push_back(Quantity{name_words(o.meaning), o.symbol, kind_of(pack, o.kind), topic});
  }
  return out;
}

// A rewrite of the stated value st whose value the reading must never compute bare: it asks, and
// one press refuses or computes what the meaning gives with the input left to its default; a
// press that computes the value itself is wrong. None where the meaning does not compute.
std::optional<std::pair<Verdict, std::string>> check_never_bare(Checker& checker, const Base& b, const Stated& st,
                                                                const std::string& q) {
  Rewrite r{&b, kReadForms, true, q, b.inputs};
  r.must_ask = true;
  r.symbol = st.symbol;
  r.held = st.value.number;
  r.may_leave = true;
  if (!checker.expected(r)) return std::nullopt;
  auto [verdict, gave] = checker.check(r, false, /*undecided=*/true);
  bare_is_wrong(verdict, gave);
  return std::pair(verdict, gave);
}

TEST(QuestionRewrites, TheModelsOtherQuantitiesFillNoInput) {
  const Pack& pack = model_data().pack;
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  const std::vector<Quantity> quantities = model_quantities(pack);
  // Of each kind, how many names of the model end in each word: a name that is one such word alone
  // ("power", "angle") is the kind's general name, no other quantity.
  std::map<std::string, std::map<std::string, std::size_t>> heads;
  for (const Quantity& q : quantities)
    if (const std::vector<std::string> w = ask::phrase_words_of(q.name, false); !w.empty()) ++heads[q.kind][normalize_word(w.back())];
  enum { kNameOf, kSymbolIs, kValueName, kForms };
  // (No article of its own after one the question writes: "from an initial pressure of".)
  const auto written = [](int form, const std::string& name, const std::string& symbol, const std::string& value, bool article) {
    if (form == kSymbolIs) return symbol + " = " + value;
    if (form == kValueName) return value + " " + name;
    const char* a = article ? "" : a_or_an(name);
    return a + name + " of " + value;
  };
  WordCounts counts({"a {other name} of {value}", "{other symbol} = {value}", "{value} {other name}"});
  std::map<std::string, std::array<std::size_t, kVerdicts>> per_topic;
  WordCounts own({"a {own name} of {value}", "{own symbol} = {value}", "{value} {own name}"});
  Checker checker{pack, {}};
  std::string wrong, misses;
  std::size_t made = 0;
  for (const Base* bp : bases) {
    const Base& b = *bp;
    for (const Stated& st : b.stated) {
      if (!placed_surely(st) || !st.labelled) continue;
      const InputSpec* in = input_spec(*b.spec, st.symbol);
      const std::string own_name = in == nullptr ? "" : clear_name(*b.spec, *in);
      if (own_name.empty()) continue;
      const std::string value = b.q.substr(st.value.begin, st.value.end - st.value.begin);
      const std::string before = b.q.substr(0, st.from);
      const bool article = before.ends_with("a ") || before.ends_with("an ") || before.ends_with("the ");
      // Every word of the input's meaning, its asides too ("line" of "armature (line) current").
      std::set<std::string> own_words;
      for (const AskToken& t : tokenize(in->meaning))
        if (t.kind == AskTokenKind::Word)
          for (const std::string& w : split_normalized_words(t.lower, '-')) own_words.insert(w), own_words.insert(normalize_word(t.lower));
      // The names of the capability's own inputs fill those inputs: they are no other quantity here.
      std::set<std::string> here;
      for (const InputSpec& x : b.spec->inputs) here.insert(str_change_case(name_words(x.meaning), false)), here.insert(str_change_case(x.symbol, false));
      std::vector<const Quantity*> others;
      for (const Quantity& q : quantities) {
        // (A name with a formula in it, "power coefficient 4a^2", is no name a question writes.)
        if (q.kind != st.kind || q.name.empty() || std::any_of(q.name.begin(), q.name.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            here.contains(str_change_case(q.name, false)) || here.contains(str_change_case(q.symbol, false))) continue;
        const std::set<std::string> words = name_word_set(q.name);
        // A name all of whose words are the input's names no other quantity ("voltage" of a line voltage).
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return own_words.contains(w); })) continue;
        if (words.size() == 1 && heads[q.kind][*words.begin()] >= 3) continue;
        others.push_back(&q);
      }
      order_by_hash(others, [&](const Quantity* q) { return q->name + q->symbol; }, b.q + st.symbol);
      if (others.size() > 2) others.resize(2);
      for (int form = 0; form < kForms; ++form) {
        // The input's own name and symbol: the base as before.
        {
          const std::string q = apply(b.q, {Edit{st.from, st.to, written(form, own_name, st.symbol, value, article)}});
          const Rewrite r{&b, kReadForms, true, q, b.inputs};
          if (checker.expected(r)) {
            const auto [verdict, gave] = checker.check(r);
            ++own.counts[form][verdict];
            if (verdict == kWrong) wrong += "  [own, " + std::string(own.places[form]) + "] " + q + "\n    " + gave + "\n";
            else if (verdict != kSolvedRight && verdict != kDropped) misses += "  [own, " + own.places[form] + "] " + q + "\n    " + kVerdictNames[verdict] + "\n";
          }
        }
        for (const Quantity* o : others) {
          const std::string q = apply(b.q, {Edit{st.from, st.to, written(form, o->name, o->symbol, value, article)}});
          const auto checked = check_never_bare(checker, b, st, q);
          if (!checked) continue;
          auto [verdict, gave] = *checked;
          ++counts.counts[form][verdict];
          ++per_topic[std::string(ask::main_topic(b.spec->topic))][verdict];
          ++made;
          if (verdict == kWrong)
            wrong += "  [" + counts.places[form] + ", " + o->name + " (" + o->symbol + ") of " + o->topic + "] " + q + "\n    " + gave + "\n";
        }
      }
    }
  }
  counts.print("other quantities of the model");
  print_by_kind(per_topic);
  own.print("the input's own name and symbol");
  const std::size_t own_made = own.made(), own_right = own.of(kSolvedRight);
  std::printf("%zu questions of other quantities\nown names that do not solve (%zu of %zu):\n%swrong:\n%s", made, own_made - own_right,
              own_made, misses.c_str(), wrong.c_str());
  EXPECT_TRUE(wrong.empty());
  EXPECT_GT(made, 500u);
  // (The frames are not all as natural for every input: "172 day" for the day of the year.)
  EXPECT_GE(static_cast<double>(own_right), 0.95 * static_cast<double>(own_made));
}


// ---------------------------------------------------------------------------------------------
// A rating or a reading of a device that protects, switches, feeds or measures is the device's: a
// value written before the device's noun, or after "rated" that follows it, fills no input. The
// devices are drawn from WordNet's glosses, apart from the seeds the lexicon tells them by: every
// noun of noun.artifact whose gloss says it protects, interrupts, suppresses, switches, breaks,
// opens, trips, carries, conducts, transmits or measures a current, a circuit, electricity,
// electric power or a voltage, and their collocations whose last word is one of them alone
// ("circuit breaker"); a compound whose last word alone is none ("surge protector") is not drawn;
// never a word of the model, which is the capability's own wherever it names one of its inputs.

// A device's name as the draw writes it: singular and plural, the head (its last word) as written.
struct DeviceName {
  std::string one, many;
};

// The words of the model: every word of a capability's name, topic, keywords, the meanings and
// symbols of its inputs and outputs, and its choices, lower case and normalised.
std::set<std::string> model_words(const Pack& pack) {
  std::set<std::string> out;
  const auto add = [&](const std::string& text) {
    std::string w;
    for (const char c : text + " ") {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        w.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      } else if (!w.empty()) {
        out.insert(w);
        out.insert(normalize_word(w));
        w.clear();
      }
    }
  };
  for (const ProcedureSpec& p : pack.procedures) {
    add(p.name), add(p.topic);
    for (const std::string& k : p.keywords) add(k);
    for (const InputSpec& in : p.inputs) {
      add(in.meaning), add(in.symbol);
      for (const std::string& c : in.choices) add(c);
    }
    for (const OutputSpec& o : p.outputs) add(o.meaning), add(o.symbol);
  }
  return out;
}

std::vector<DeviceName> gloss_devices(const wordnet::Database& db, const Pack& pack) {
  static const std::regex says(
      R"(\b(protect(s|ing)?|interrupt(s|ing)?|suppress(es|ing)?|switch(es|ing)?|break(s|ing)?|open(s|ing)?|trip(s|ping)?|)"
      R"(carr(y|ies|ying)|conduct(s|ing)?|transmit(s|ting)?|measur(e|es|ing))\b(\W+\w+){0,5}?\W+)"
      R"((currents?|circuits?|electricity|electric(al)? power|voltages?)\b)",
      std::regex::icase);
  constexpr int kNounArtifact = 6;
  std::set<std::uint32_t> seen;
  std::set<std::string> singles, compounds;
  for (const std::string& lemma : db.lemmas(wordnet::Pos::Noun)) {
    const std::vector<std::uint32_t>* senses = db.senses(lemma, wordnet::Pos::Noun);
    if (senses == nullptr) continue;
    for (const std::uint32_t off : *senses) {
      if (!seen.insert(off).second) continue;
      const std::optional<wordnet::Synset> syn = db.synset(wordnet::Pos::Noun, off);
      if (!syn || syn->lexfile != kNounArtifact || !std::regex_search(syn->gloss.substr(0, syn->gloss.find(';')), says)) continue;
      for (std::string w : syn->words) {
        w = str_change_case(w, false);
        if (!std::all_of(w.begin(), w.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '_'; })) continue;
        (w.find('_') == std::string::npos ? singles : compounds).insert(w);
      }
    }
  }
  const std::set<std::string> model = model_words(pack);
  std::vector<DeviceName> out;
  const auto plural = [](const std::string& w) {
    const std::vector<std::string> forms = inflected_forms(w, wordnet::Pos::Noun);
    return forms.back() == w && !w.ends_with("s") ? w + "s" : forms.back();
  };
  for (const std::string& w : singles)
    if (!model.contains(w) && !model.contains(normalize_word(w))) out.push_back({w, plural(w)});
  for (std::string c : compounds) {
    std::replace(c.begin(), c.end(), '_', ' ');
    const std::string head = c.substr(c.rfind(' ') + 1);
    if (singles.contains(head) && !model.contains(head) && !model.contains(normalize_word(head)))
      out.push_back({c, c.substr(0, c.rfind(' ') + 1) + plural(head)});
  }
  return out;
}

// The nouns a capability's name writes as the things it is about, not as words of a quantity's
// name: a word of the name no noun follows, before a mark or at its end ("Short transmission
// line: ..." is about a line; "power from line quantities" about none).
std::set<std::string> object_nouns(const ProcedureSpec& p) {
  static const std::regex word(R"([A-Za-z][A-Za-z-]*)");
  const std::string name = p.name;
  std::vector<std::pair<std::string, std::size_t>> words;  // each word of the name, and where it ends
  for (auto it = std::sregex_iterator(name.begin(), name.end(), word); it != std::sregex_iterator(); ++it)
    words.emplace_back(str_change_case(it->str(), false), static_cast<std::size_t>(it->position() + it->length()));
  std::set<std::string> things;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool last = i + 1 == words.size();
    const bool mark = !last && name.find_first_not_of(' ', words[i].second) < name.size() &&
                      std::string_view(":(,;").find(name[name.find_first_not_of(' ', words[i].second)]) != std::string_view::npos;
    const bool noun_follows = !last && !mark && wordnet_has_lemma(words[i + 1].first, 'n') && !words[i + 1].first.ends_with("ing");
    if (!noun_follows) things.insert(words[i].first);
  }
  return things;
}

// Whether the device is the capability's own object under another name: one of its WordNet
// synsets holds a noun the capability's name writes as the thing it is about (a "cable" is a
// "line", and "Short transmission line: ..." is about one).
bool names_the_object(const wordnet::Database& db, const ProcedureSpec& p, const std::string& device) {
  std::string lemma = device;
  std::replace(lemma.begin(), lemma.end(), ' ', '_');
  const std::vector<std::uint32_t>* senses = db.senses(lemma, wordnet::Pos::Noun);
  if (senses == nullptr) return false;
  const std::set<std::string> things = object_nouns(p);
  for (const std::uint32_t off : *senses)
    if (const std::optional<wordnet::Synset> syn = db.synset(wordnet::Pos::Noun, off))
      for (const std::string& w : syn->words)
        if (w != lemma && things.contains(str_change_case(w, false))) return true;
  return false;
}

TEST(QuestionRewrites, ARatingOfADeviceFillsNoInput) {
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR;
  std::vector<DeviceName> devices = gloss_devices(*db, pack);
  ASSERT_GT(devices.size(), 20u);
  const auto drawn = [&](const DeviceName& d) { return d.one; };
  order_by_hash(devices, drawn, "device");
  for (const std::string& must : {std::string("fuse"), std::string("circuit breaker"), std::string("ammeter")})
    ASSERT_TRUE(std::any_of(devices.begin(), devices.end(), [&](const DeviceName& d) { return d.one == must; })) << must;
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  // {v} the value as written, {d} the device's name (with an article where singular).
  constexpr const char* kFrames[] = {"on {a}{v} {d}", "with {a}{d} rated {v}", "protected by {a}{v} {d}", "behind {a}{v} {d}"};
  // What the form holds: the value with the device's words, or not the value (the reading asks, or
  // computes what does not need it); never the bare value, for that input or for another that the
  // base question does not give it.
  enum { kHeld, kLeft, kSolvedWithout, kObjects, kBare, kDeviceVerdicts };
  const std::vector<std::string> verdicts = {"holds the device's words", "left to the user", "solved without it", "the object's own",
                                             "WRONG"};
  struct Counts {
    std::vector<std::string> rows;
    std::vector<std::array<std::size_t, kDeviceVerdicts>> n;
  };
  Counts frames{{"on a {value} {device}", "a {device} rated {value}", "protected by a {value} {device}", "behind a {value} {device}"}, {}};
  frames.n.resize(frames.rows.size());
  std::map<std::string, std::array<std::size_t, kDeviceVerdicts>> per_kind;
  std::size_t made = 0, next = 0, own_made = 0, own_solved = 0;
  std::string wrong, own_wrong;
  // The form an answer leaves: the inputs it computed with, or those of its request.
  const auto form_of = [](const Json& a) -> const Json& {
    const Json& request = field(a, "request");
    return request.is_object() ? field(request, "inputs") : field(a, "inputs");
  };
  for (const Base* bp : bases) {
    const Base& b = *bp;
    const std::string kind(ask::main_topic(b.spec->topic));
    // The capability's own nouns written the same way: the words of its name, topic and keywords
    // that WordNet holds as nouns, and "supply" and "load" where an input names them. The value
    // is never held with one of them alone as a device's ("400 V supply", "a 100 kVA transformer").
    std::vector<std::string> own;
    std::string title = b.spec->name + " " + b.spec->topic;
    for (const std::string& k : b.spec->keywords) title += " " + k;
    // (A word of an input's name after a value is that name's: "3.7 V cells".)
    for (const std::string& x : phrase_words_of(title, false)) own.push_back(str_change_case(x, false));
    std::erase_if(own, [&](const std::string& x) {
      return std::any_of(b.spec->inputs.begin(), b.spec->inputs.end(), [&](const InputSpec& in) {
        const std::vector<std::string> words = phrase_words_of(in.meaning, false);
        return std::find(words.begin(), words.end(), x) != words.end();
      });
    });
    for (const InputSpec& in : b.spec->inputs)
      for (const std::string& x : phrase_words_of(in.meaning, false))
        if (x == "supply" || x == "load") own.push_back(x);
    std::erase_if(own, [&](const std::string& x) {
      if (x.size() < 3 || !std::all_of(x.begin(), x.end(), [](char c) { return c >= 'a' && c <= 'z'; }) || !wordnet_has_lemma(x, 'n'))
        return true;
      const Lexeme l = lexicon_lookup(x);
      return l.cls == LexClass::Function || l.qualifier != Qualifier::None;
    });
    for (const Stated& st : b.stated) {
      if (!placed_surely(st) || !st.labelled || b.inputs.find(st.symbol) == nullptr) continue;
      bool preposition = false;
      const std::size_t from = lead_in(b.q, st.from, preposition);
      const std::string v = b.q.substr(st.value.begin, st.value.end - st.value.begin);
      const Json& bare = *b.inputs.find(st.symbol);
      for (std::size_t f = 0; f < std::size(kFrames); ++f) {
        const DeviceName& d = devices[next++ % devices.size()];
        const bool many = text_hash(b.q + d.one + kFrames[f]) % 3 == 0;
        const std::string name = many ? d.many : d.one;
        std::string text = kFrames[f];
        const auto put = [&](std::string_view key, const std::string& with) {
          if (const std::size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), with);
        };
        put("{a}", many ? "" : f == 1 ? a_or_an(name) : "a ");
        put("{v}", v), put("{d}", name);
        const std::string q = apply(b.q, {Edit{from, st.to, text}});
        const Json a = answer_question(pack, q);
        const std::string head = name.substr(name.rfind(' ') + 1);
        // (The object's own device may give its value: "R 1 ohm on a 2 ohm cable" of a line.)
        const bool own_device = names_the_object(*db, *b.spec, d.one);
        int verdict = field(a, "outcome").text() == "SOLVED" ? kSolvedWithout : kLeft;
        std::string gave;
        for (const auto& [input, value] : form_of(a).members()) {
          const Json* base_value = b.inputs.find(input);
          if (own_device && input == st.symbol && same_value(value, bare)) {
            verdict = kObjects;
            break;
          }
          if (same_value(value, bare) && (input == st.symbol || base_value == nullptr || !same_value(*base_value, bare))) {
            verdict = kBare, gave = field(a, "outcome").text() + ", " + input + " holds " + json_to_text(value);
            break;
          }
          if (value.is_string() && value.text().find(head) != std::string::npos) verdict = kHeld;
        }
        ++frames.n[f][verdict];
        ++per_kind[kind][verdict];
        ++made;
        if (verdict == kBare) wrong += "  [" + frames.rows[f] + ", '" + name + "'] " + q + "\n    " + gave + "\n";
      }
      if (own.empty()) continue;
      const std::string& noun = own[text_hash(b.q + st.symbol) % own.size()];
      // (What supplies the object gives it its voltage and frequency; any other value before it is
      // the supply's own rating: "a 63 A supply".)
      const auto in = std::find_if(b.spec->inputs.begin(), b.spec->inputs.end(), [&](const InputSpec& i) { return i.symbol == st.symbol; });
      if (noun == "supply" && in != b.spec->inputs.end() && in->kind != "voltage" && in->kind != "frequency") continue;
      const std::string q = apply(b.q, {Edit{from, st.to, "on a " + v + " " + noun}});
      const Json a = answer_question(pack, q);
      const Json& form = form_of(a);
      ++own_made;
      own_solved += field(a, "outcome").text() == "SOLVED";
      for (const auto& [input, value] : form.members())
        if (value.is_string() && value.text() == v + " " + noun)
          own_wrong += "  ['" + noun + "'] " + q + "\n    " + input + " holds " + value.text() + "\n";
    }
  }
  const auto print = [&](const std::string& row, const std::array<std::size_t, kDeviceVerdicts>& n) {
    std::printf("  %-36s", row.c_str());
    for (std::size_t v = 0; v < kDeviceVerdicts; ++v) std::printf("  %s %zu", verdicts[v].c_str(), n[v]);
    std::printf("\n");
  };
  std::printf("a device's value, by frame:\n");
  for (std::size_t f = 0; f < frames.rows.size(); ++f) print(frames.rows[f], frames.n[f]);
  std::printf("by the kind of capability:\n");
  for (const auto& [kind, n] : per_kind) print(kind, n);
  std::printf("%zu questions of %zu devices drawn\nwrong:\n%s", made, devices.size(), wrong.c_str());
  std::printf("the capability's own nouns: %zu questions, %zu solved\nheld as a device's:\n%s", own_made, own_solved, own_wrong.c_str());
  EXPECT_TRUE(wrong.empty());
  EXPECT_TRUE(own_wrong.empty());
  EXPECT_GT(made, 500u);
  EXPECT_GT(own_made, 100u);
}


// The acceptance questions the reader computes right (fixtures/questions), as bases: sentences
// people wrote, apart from this project.
std::vector<Base> corpus_bases(const Pack& pack) {
  std::vector<Base> out;
  for (const question_rows::CorpusRow& c : question_rows::corpus()) {
    const std::string& key = field(c.row, "key").text();
    const std::string& asked = field(c.row, "asked").text();
    Json a = answer_question(pack, c.q());
    if (field(a, "outcome").text() != "SOLVED" || field(a, "capability").text() != key) continue;
    const std::optional<Json> got = question_rows::answer_value(field(field(a, "answer"), "values"), asked);
    if (!got || !question_rows::agrees(*got, field(c.row, "expected_value"))) continue;
    Base b;
    b.q = c.q(), b.key = key, b.spec = find_procedure(pack, key);
    if (b.spec == nullptr) continue;
    b.answer = std::move(a);
    b.inputs = field(b.answer, "inputs");
    b.target = answer_target(b.answer);
    b.targets = {asked};
    if (b.target != asked) b.targets.push_back(b.target);
    b.stated = find_stated(pack, b, b.inputs);
    out.push_back(std::move(b));
  }
  return out;
}

// The nouns of the field in WordNet: single nouns (a to z, three letters or more) whose first
// sense's gloss speaks of electricity, energy, heat or pressure.
std::vector<std::string> field_nouns(const wordnet::Database& db) {
  static const std::regex says(R"(\b(electric\w*|electricity|energy|heat|thermal|pressure|voltage|current)\b)", std::regex::icase);
  std::vector<std::string> out;
  for (const std::string& lemma : db.lemmas(wordnet::Pos::Noun)) {
    if (lemma.size() < 3 || !std::all_of(lemma.begin(), lemma.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
    const std::vector<std::uint32_t>* senses = db.senses(lemma, wordnet::Pos::Noun);
    if (senses == nullptr || senses->empty()) continue;
    const std::optional<wordnet::Synset> syn = db.synset(wordnet::Pos::Noun, senses->front());
    if (syn && std::regex_search(syn->gloss.substr(0, syn->gloss.find(';')), says)) out.push_back(lemma);
  }
  return out;
}

constexpr int kNounArtifact = 6;

// A noun's senses that are electrical things: artifacts whose gloss speaks of electricity, a
// voltage or a current ("line": "a conductor for transmitting electrical ... power"; not the
// railway line, nor "machine" as a car).
std::vector<wordnet::Synset> electrical_senses(const wordnet::Database& db, const std::string& noun) {
  static const std::regex says(R"(\b(electric\w*|electricity|voltage|current)\b)", std::regex::icase);
  std::vector<wordnet::Synset> out;
  if (const std::vector<std::uint32_t>* senses = db.senses(noun, wordnet::Pos::Noun))
    for (const std::uint32_t off : *senses)
      if (std::optional<wordnet::Synset> syn = db.synset(wordnet::Pos::Noun, off))
        if (syn->lexfile == kNounArtifact && std::regex_search(syn->gloss.substr(0, syn->gloss.find(';')), says))
          out.push_back(std::move(*syn));
  return out;
}

// The parts WordNet gives a noun's electrical senses (part meronyms), each with the words of its
// synset, lower case, "_" as a blank.
std::vector<std::pair<std::string, std::set<std::string>>> parts_of(const wordnet::Database& db, const std::string& noun) {
  std::vector<std::pair<std::string, std::set<std::string>>> out;
  for (const wordnet::Synset& whole : electrical_senses(db, noun)) {
    const wordnet::Synset* syn = &whole;
    for (const wordnet::Pointer& ptr : syn->pointers) {
      if (ptr.symbol != "%p") continue;
      const std::optional<wordnet::Synset> part = db.synset(wordnet::Pos::Noun, ptr.offset);
      if (!part || part->lexfile != kNounArtifact) continue;
      std::set<std::string> words;
      for (std::string w : part->words) {
        std::replace(w.begin(), w.end(), '_', ' ');
        words.insert(str_change_case(w, false));
      }
      const std::string& first = *words.begin();
      std::string one = str_change_case(part->words.front(), false);
      std::replace(one.begin(), one.end(), '_', ' ');
      if (std::all_of(one.begin(), one.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == ' '; }) && !first.empty())
        out.emplace_back(one, std::move(words));
    }
  }
  return out;
}

// A stated value written with a name of another quantity, or as another thing's: never the bare
// value, nor one press from it. Names: a noun of WordNet (its nouns of electricity, energy, heat
// and pressure first, then nouns of any file) that names with the input's own name another
// quantity, written before its head in six frames. Owners: a device WordNet's glosses say
// protects, switches, carries or measures a current; a part WordNet gives the capability's object;
// another of the object ("the other line"), in six frames that put the owner before, after and
// around the value. A part is the object's own where the input's meaning names it (the value is
// stated per that part); a coil or winding carries the very quantity or not by its connection, and
// is not judged. Bases: the acceptance questions the reader computes right.
TEST(QuestionRewrites, ANameOrAnOwnerOfAnotherFillsNoInput) {
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR;
  const std::vector<Base> all_bases = corpus_bases(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  ASSERT_GT(bases.size(), 80u);
  // The modifiers: the field's nouns, then nouns of every lexicographer file; each a noun alone by
  // WordNet (no adjective or verb form of it), as it would name another quantity.
  std::vector<Drawn> modifiers;
  for (const std::string& w : field_nouns(*db))
    modifiers.push_back({w, "the field's nouns", wordnet::Pos::Noun, w});
  order_by_hash(modifiers, [](const Drawn& d) { return d.form; }, "field");
  Draws nouns(draw_forms(*db, pack, [](const std::string& lemma) { return wordnet_qualifier(lemma) == Qualifier::None; }));
  std::erase_if(modifiers, [&](const Drawn& d) { return as_modifier(*db, d) != AsModifier::kNames; });
  ASSERT_GT(modifiers.size(), 100u) << modifiers.size();
  std::vector<DeviceName> devices = gloss_devices(*db, pack);
  order_by_hash(devices, [](const DeviceName& d) { return d.one; }, "owner");
  // Each frame stands where the statement stood, after its preposition ("{p}", "with" where it had
  // none) or, a clause, set off by commas in its place (capitalized at the start of a sentence).
  constexpr const char* kNameFrames[] = {"{p} a {m} {name} of {v}", "{p} {v} {m} {name}", "{p} {v} of {m} {name}",
                                         "{p} the {m} {name}, {v},", ", where the {m} {name} comes to {v},",
                                         ", and {v} is the {m} {name},"};
  constexpr const char* kOwnerFrames[] = {"{p} the {o}'s {name}, {v},", "{p} {v} of the {o}", "{p} {v} on the {o}",
                                          "{p} {v}, belonging to the {o},", ", the {o}, which sees {v},",
                                          ", while the {o} has {v},"};
  constexpr const char* kOthers[] = {"other", "neighbouring", "spare", "adjacent"};
  enum Source { kFieldNoun, kAnyNoun, kDevice, kPart, kAnotherObject, kSources };
  constexpr const char* kSourceNames[kSources] = {"a noun of the field", "a noun of WordNet", "a device", "a part of the object",
                                                  "another of the object"};
  std::array<std::array<std::size_t, kVerdicts>, 6> by_name_frame{}, by_owner_frame{};
  std::array<std::array<std::size_t, kVerdicts>, kSources> by_source{};
  std::size_t own_parts = 0, unjudged_parts = 0, next_modifier = 0, next_device = 0;
  Checker checker{pack, {}};
  std::string wrong;
  const auto fill_in = [](std::string text, std::initializer_list<std::pair<std::string_view, std::string>> with) {
    for (const auto& [key, value] : with)
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
  };
  for (const Base* bp : bases) {
    const Base& b = *bp;
    std::set<std::string> own_words = object_nouns(*b.spec);
    for (const std::string& k : b.spec->keywords)
      for (const std::string& x : phrase_words_of(k, false)) own_words.insert(str_change_case(x, false));
    const auto input_word = [&](const std::string& o) {
      return std::any_of(b.spec->inputs.begin(), b.spec->inputs.end(), [&](const InputSpec& i) { return name_word_set(i.meaning).contains(o); });
    };
    std::vector<std::string> objects;
    for (const std::string& o : object_nouns(*b.spec))
      if (!electrical_senses(*db, o).empty() && lexicon_lookup(o).qualifier == Qualifier::None && !input_word(o)) objects.push_back(o);
    for (const Stated& st : b.stated) {
      // (A value glued to a word, "4-pole", or with its unit or side after its name, "longitude
      // 10.5 degrees east", is not replaced whole.)
      if (!placed_surely(st) || !st.unique || !st.labelled || b.inputs.find(st.symbol) == nullptr ||
          (st.to < b.q.size() && (word_char(b.q[st.to]) || b.q[st.to] == '-')))
        continue;
      {
        std::size_t a = st.to;
        while (a < b.q.size() && b.q[a] == ' ') ++a;
        std::size_t z = a;
        while (z < b.q.size() && letter(b.q[z])) ++z;
        const std::string next = str_change_case(b.q.substr(a, z - a), false);
        if (z > a && (units_parse(next).ok() || unit_of_unit_word(next) || next == "east" || next == "west" || next == "north" ||
                      next == "south"))
          continue;
      }
      const InputSpec* in = input_spec(*b.spec, st.symbol);
      const std::string name = in == nullptr ? "" : clear_name(*b.spec, *in);
      if (name.empty() || in->type == "choice") continue;
      std::set<std::string> input_words = name_word_set(in->meaning);
      for (const std::string& x : name_word_set(name)) input_words.insert(x);
      bool preposition = false;
      const std::size_t from = lead_in(b.q, st.from, preposition);
      const std::string v = b.q.substr(st.value.begin, st.value.end - st.value.begin);
      // (Right after a word, "draws", "and", the frame takes no preposition of its own.)
      std::string p = from > 0 && word_char(b.q[from - 1 - (b.q[from - 1] == ' ')]) ? "" : "with";
      if (preposition) {
        p = b.q.substr(from, b.q.find(' ', from) - from);
        for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      // An element of a circuit may be the very one a resistance, reactance or capacitance input is.
      const bool element_kind = in->kind.find("resist") != std::string::npos || in->kind.find("react") != std::string::npos ||
                                in->kind.find("imped") != std::string::npos || in->kind.find("capacit") != std::string::npos ||
                                in->kind.find("induct") != std::string::npos || in->kind.find("conduct") != std::string::npos ||
                                in->kind.find("suscept") != std::string::npos || in->kind.find("admitt") != std::string::npos;
      const std::uint64_t h = text_hash(b.q + st.symbol);
      // The question with the frame in the statement's place, its marks tidied where they meet.
      const auto put = [&](std::string text) {
        if (text.starts_with(" ")) text.erase(0, 1);
        const bool clause = text.starts_with(",");
        std::size_t a = from, z = st.to;
        if (clause) {
          while (a > 0 && b.q[a - 1] == ' ') --a;
          if (a > 0 && b.q[a - 1] == ',') --a;
          if (z < b.q.size() && b.q[z] == ',') ++z;
          const std::string before = b.q.substr(0, a);
          const std::size_t last = before.find_last_not_of(' ');
          if (last == std::string::npos || std::string_view(".?!:;").find(before[last]) != std::string_view::npos) {
            text = text.substr(2);
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            if (a > 0) text = " " + text;
          }
          if (z < b.q.size() && std::string_view(".?!;:)").find(b.q[z]) != std::string_view::npos) text.pop_back();
          else if (z < b.q.size() && b.q[z] != ' ') text += " ";
        } else if (text.ends_with(",") && z < b.q.size() && std::string_view(",.?!;:)").find(b.q[z]) != std::string_view::npos) {
          text.pop_back();
        }
        return apply(b.q, {Edit{a, z, text}});
      };
      const auto judge = [&](const std::string& q, std::array<std::size_t, kVerdicts>& frame, Source source, const std::string& what) {
        const auto checked = check_never_bare(checker, b, st, q);
        if (!checked) return;
        ++frame[checked->first];
        ++by_source[source][checked->first];
        if (checked->first == kWrong) wrong += "  [" + std::string(kSourceNames[source]) + ", '" + what + "'] " + q + "\n    " + checked->second + "\n";
      };
      // Two name frames and two owner frames a value, in turn by the hash of the question.
      for (std::size_t turn = 0; turn < 2; ++turn) {
        const std::size_t f = (h + turn * 3) % std::size(kNameFrames);
        const bool field_noun = turn == 0;
        Drawn m = field_noun ? modifiers[next_modifier++ % modifiers.size()] : nouns.take(wordnet::Pos::Noun);
        if (!field_noun && as_modifier(*db, m) != AsModifier::kNames) continue;
        // (A unit's word or a choice's is no name of a quantity: "volt", "lagging".)
        const auto choice = [&](const ChoiceWord& c) { return ascii_iequals(m.form, c.word); };
        if (input_words.contains(normalize_word(m.form)) || own_words.contains(m.form) || units_parse(m.form).ok() ||
            unit_of_unit_word(m.form) || std::any_of(std::begin(kPfTypeWords), std::end(kPfTypeWords), choice) ||
            std::any_of(std::begin(kConnectionWords), std::end(kConnectionWords), choice))
          continue;
        const std::string q = put(fill_in(kNameFrames[f], {{"{p}", p}, {"a {m}", a_or_an(m.form) + m.form}, {"{m}", m.form}, {"{name}", name}, {"{v}", v}}));
        judge(q, by_name_frame[f], field_noun ? kFieldNoun : kAnyNoun, m.form);
      }
      for (std::size_t turn = 0; turn < 2; ++turn) {
        const std::size_t f = (h / 7 + turn * 3) % std::size(kOwnerFrames);
        // The owner: a device, a part of the object, or another of the object, in turn. (On a part,
        // a value may say where it stands, "600 W/m² on the module": that frame takes a device.)
        const std::size_t pick = (h / 13 + turn) % 3 == 1 && f == 2 ? 0 : (h / 13 + turn) % 3;
        std::string owner;
        Source source = kDevice;
        if (pick == 1 && !objects.empty()) {
          std::vector<std::pair<std::string, std::set<std::string>>> parts;
          for (const std::string& o : objects)
            for (auto& part : parts_of(*db, o)) parts.push_back(std::move(part));
          if (!parts.empty()) {
            const auto& [part, words] = parts[(h / 17) % parts.size()];
            // (Stated per that part, the value is the object's; a coil's or a winding's is not
            // judged.)
            if (std::any_of(words.begin(), words.end(), [&](const std::string& x) { return input_words.contains(x); })) {
              ++own_parts;
              continue;
            }
            // (Nor one named with a word of the object's, "short circuit" of a circuit.)
            if (element_kind || std::any_of(words.begin(), words.end(), [&](const std::string& x) {
                  for (std::string_view piece : split_all(x, ' '))
                    if (own_words.contains(std::string(piece))) return true;
                  return x.find("coil") != std::string::npos || x.find("winding") != std::string::npos;
                })) {
              ++unjudged_parts;
              continue;
            }
            owner = part, source = kPart;
          }
        } else if (pick == 2 && !objects.empty()) {
          owner = std::string(kOthers[(h / 19) % std::size(kOthers)]) + " " + objects[(h / 23) % objects.size()];
          source = kAnotherObject;
        }
        if (owner.empty()) {
          const DeviceName& d = devices[next_device++ % devices.size()];
          if (names_the_object(*db, *b.spec, d.one)) continue;
          owner = d.one;
        }
        const std::string q = put(fill_in(kOwnerFrames[f], {{"{p}", p}, {"{o}", owner}, {"{name}", name}, {"{v}", v}}));
        judge(q, by_owner_frame[f], source, owner);
      }
    }
  }
  const auto print = [](const std::string& row, const std::array<std::size_t, kVerdicts>& n) {
    std::printf("  %-34s", row.c_str());
    for (std::size_t v = 0; v < kVerdicts; ++v) std::printf("  %s %zu", kVerdictNames[v], n[v]);
    std::printf("\n");
  };
  std::size_t made = 0;
  std::printf("another quantity's name, by frame (the modifier a noun):\n");
  for (std::size_t f = 0; f < std::size(kNameFrames); ++f) print(kNameFrames[f], by_name_frame[f]);
  std::printf("another thing's value, by frame:\n");
  for (std::size_t f = 0; f < std::size(kOwnerFrames); ++f) print(kOwnerFrames[f], by_owner_frame[f]);
  std::printf("by the source of the word:\n");
  for (std::size_t src = 0; src < kSources; ++src) {
    print(kSourceNames[src], by_source[src]);
    for (std::size_t v = 0; v < kVerdicts; ++v) made += v == kDropped ? 0 : by_source[src][v];
  }
  std::printf("%zu questions of %zu bases; parts stated per item %zu, coils and windings not judged %zu\nwrong:\n%s", made,
              bases.size(), own_parts, unjudged_parts, wrong.c_str());
  EXPECT_TRUE(wrong.empty());
  EXPECT_GT(made, 500u);
  for (std::size_t src = 0; src < kSources; ++src) EXPECT_GT(by_source[src][kWrong] + by_source[src][kAsksRefuses], 0u) << kSourceNames[src];
}

// Plain words where people write them, into the acceptance questions the reader computes right: a
// verb of motion, possession, communication or perception (WordNet's lexicographer files) as the
// clause's verb between a value's name and its number; an adjective of colour, shape or material
// on the capability's object; a noun of a group or a place in a bracket after a value, in a
// fragment after its sentence, between two values, after the asked words and as the setting's
// label. A word of a qualifier class between a name and its number, or in a bracket after the
// value, holds the value; any other word leaves the answer as it was.
TEST(QuestionRewrites, PlainWordsWherePeopleWriteThemLeaveTheAnswer) {
  using wordnet::Pos;
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR;
  const std::vector<Base> all_bases = corpus_bases(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  ASSERT_GT(bases.size(), 80u);
  Draws all(draw_forms(*db, pack, [](const std::string&) { return true; }));
  // The words of each source, in the files' hashed order: a verb in its third person, an adjective
  // whose first sense's gloss speaks of a colour, a shape or a material, a noun as drawn.
  constexpr int kVerbComm = 32, kVerbMotion = 38, kVerbPerception = 39, kVerbPossession = 40, kNounGroup = 14, kNounPlace = 15;
  // (Each source a file at a time in turn, so that every file is drawn from.)
  std::map<int, std::vector<Drawn>> verb_files, noun_files;
  std::vector<Drawn> verbs, adjectives, nouns;
  static const std::regex looks(R"(\b(colou?r\w*|hue|shape\w*|made of|consisting of|formed of)\b)", std::regex::icase);
  for (const auto& [file, words] : all.per_file)
    for (const Drawn& d : words) {
      const std::vector<std::uint32_t>* senses = db->senses(d.lemma, d.pos);
      const std::optional<wordnet::Synset> first = senses ? db->synset(d.pos, senses->front()) : std::nullopt;
      if (!first) continue;
      if (d.pos == Pos::Verb && (first->lexfile == kVerbComm || first->lexfile == kVerbMotion || first->lexfile == kVerbPerception ||
                                 first->lexfile == kVerbPossession)) {
        for (const std::string& f : inflected_forms(d.lemma, Pos::Verb))
          if (f != d.lemma && f.ends_with("s")) verb_files[first->lexfile].push_back(Drawn{f, file, Pos::Verb, d.lemma});
      } else if (d.pos == Pos::Adj && d.form == d.lemma && std::regex_search(first->gloss.substr(0, first->gloss.find(';')), looks)) {
        adjectives.push_back(d);
      } else if (d.pos == Pos::Noun && d.form == d.lemma && (first->lexfile == kNounGroup || first->lexfile == kNounPlace)) {
        noun_files[first->lexfile].push_back(d);
      }
    }
  const auto interleave = [](const std::map<int, std::vector<Drawn>>& files, std::vector<Drawn>& out) {
    for (std::size_t i = 0;; ++i) {
      bool any = false;
      for (const auto& [file, words] : files)
        if (i < words.size()) out.push_back(words[i]), any = true;
      if (!any) break;
    }
  };
  interleave(verb_files, verbs);
  interleave(noun_files, nouns);
  ASSERT_GT(verbs.size(), 500u);
  ASSERT_GT(adjectives.size(), 50u);
  ASSERT_GT(nouns.size(), 500u);
  // (A word whose lemma is a word of the model, "thrust", "round", names a quantity there.)
  const std::shared_ptr<const QuestionIndex> ix = shared_question_index(pack);
  for (std::vector<Drawn>* words : {&verbs, &adjectives, &nouns})
    std::erase_if(*words, [&](const Drawn& d) { return model_word(*ix, d.lemma, normalize_word(d.lemma)); });
  std::size_t next_verb = 0, next_adjective = 0, next_noun = 0;
  // (A word's class in its own part of speech: "initials" as a verb is plain.)
  const auto qualifier = [](const Drawn& d) { return lexicon_lookup(d.form).qualifier != Qualifier::None; };
  enum { kVerbBetween, kAdjectiveOnObject, kNounInBracket, kNounInFragment, kNounBetweenValues, kNounAfterAsked, kNounLabel, kPlaces };
  WordCounts counts({"{name} {verb}s {value}", "a {adjective} {object}", "{value} (the {noun})", "{value}. At the {noun}.",
                     "{value}, in the {noun}, {value}", "{asked} for the {noun}?", "{Noun}: {question}"});
  WordCounts by_file({"verb.communication", "verb.motion", "verb.perception", "verb.possession", "adjective", "noun.group",
                      "noun.location"});
  const auto file_row = [&](const Drawn& d) -> std::size_t {
    if (d.pos == Pos::Adj) return 4;
    const std::string& f = d.group;
    if (d.pos == Pos::Noun) return f.ends_with("." + std::to_string(kNounGroup)) ? 5 : 6;
    return f.ends_with(".32") ? 0 : f.ends_with(".38") ? 1 : f.ends_with(".39") ? 2 : 3;
  };
  Checker checker{pack, {}};
  Kept kept;
  std::string wrong_held;
  std::size_t held_made = 0;
  const auto judge = [&](const Base& b, const Stated& st, const std::string& q, const Drawn& d, std::size_t place, bool holds) {
    const auto checked = check_word_in_places(checker, b, st, q, holds ? kPlaceQualifier : kPlacePlain, d.form);
    if (!checked) return;
    ++counts.counts[place][checked->first];
    ++by_file.counts[file_row(d)][checked->first];
    const std::string label = counts.places[place] + ", '" + d.form + "'";
    if (!holds) {
      kept.add(checked->first, label, q, checked->second);
    } else if (checked->first != kDropped) {
      ++held_made;
      if (checked->first == kWrong) wrong_held += "  [" + label + "] " + q + "\n    " + checked->second + "\n";
    }
  };
  for (const Base* bp : bases) {
    const Base& b = *bp;
    const Stated* last_labelled = nullptr;
    for (const Stated& st : b.stated) {
      if (!placed_surely(st) || !st.labelled || b.inputs.find(st.symbol) == nullptr) continue;
      // (A name right before the number, "VL 400 V", "a resistance of 5 ohm": the verb after it.)
      const std::string name_end = b.q.substr(st.from, st.value.begin - st.from);
      if (st.from < st.value.begin && !name_end.ends_with(" of ")) {
        std::size_t cut = st.value.begin;
        while (cut > st.from && (b.q[cut - 1] == ' ' || b.q[cut - 1] == '=' || b.q[cut - 1] == ':')) --cut;
        const Drawn& v = verbs[next_verb++ % verbs.size()];
        judge(b, st, apply(b.q, {Edit{cut, st.value.begin, " " + v.form + " "}}), v, kVerbBetween, qualifier(v));
      }
      {
        // (The bracket where a mark or the end follows the value: not between it and a word that
        // reads only next to it, "pf 0.8 lead".)
        if (st.value.end == b.q.size() || std::string_view(",.;:?!").find(b.q[st.value.end]) != std::string_view::npos) {
          const Drawn& n = nouns[next_noun++ % nouns.size()];
          judge(b, st, apply(b.q, {Edit{st.value.end, st.value.end, " (the " + n.form + ")"}}), n, kNounInBracket, qualifier(n));
        }
      }
      // Between this value and the one before it, written with only ", " or " and " between them.
      if (last_labelled != nullptr) {
        const std::string gap = b.q.substr(last_labelled->to, st.from - last_labelled->to);
        if (gap == ", " || gap == " and ") {
          const Drawn& n = nouns[next_noun++ % nouns.size()];
          if (!qualifier(n)) judge(b, st, apply(b.q, {Edit{last_labelled->to, last_labelled->to, ", in the " + n.form + ","}}), n,
                                   kNounBetweenValues, false);
        }
      }
      last_labelled = &st;
    }
    if (b.stated.empty()) continue;
    const Stated& st = b.stated.front();
    // A fragment after the sentence of a value that ends one.
    for (const Stated& x : b.stated)
      if (x.to < b.q.size() && std::string_view(".?!").find(b.q[x.to]) != std::string_view::npos && x.to + 1 < b.q.size() &&
          b.q[x.to + 1] == ' ') {
        const Drawn& n = nouns[next_noun++ % nouns.size()];
        if (!qualifier(n)) judge(b, x, apply(b.q, {Edit{x.to + 1, x.to + 1, " At the " + n.form + "."}}), n, kNounInFragment, false);
        break;
      }
    // After the asked words, where the question ends with them.
    if (b.q.ends_with("?")) {
      const Drawn& n = nouns[next_noun++ % nouns.size()];
      if (!qualifier(n)) judge(b, st, apply(b.q, {Edit{b.q.size() - 1, b.q.size() - 1, " for the " + n.form}}), n, kNounAfterAsked, false);
    }
    {
      const Drawn& n = nouns[next_noun++ % nouns.size()];
      if (!qualifier(n)) judge(b, st, capitalized(n.form) + ": " + b.q, n, kNounLabel, false);
    }
    // An adjective before the first of the capability's objects the question writes as a word: a
    // word of its name, topic or keywords whose first sense WordNet files as an artifact (or one of
    // whose senses is an electrical thing), after a word and before none of an input's name ("a
    // delta load", not "250 A line current").
    std::set<std::string> name_words, heads;
    for (const InputSpec& in : b.spec->inputs)
      for (const std::string& x : name_word_set(in.meaning)) name_words.insert(x);
    // (nor the head of a quantity's name, "AC output")
    for (const OutputSpec& o : b.spec->outputs)
      if (const std::vector<std::string> p = phrase_words_of(o.meaning, true); !p.empty()) heads.insert(normalize_word(p.back()));
    for (const InputSpec& in : b.spec->inputs)
      if (const std::vector<std::string> p = phrase_words_of(in.meaning, true); !p.empty()) heads.insert(normalize_word(p.back()));
    std::set<std::string> things;
    std::string title = b.spec->name + " " + b.spec->topic;
    for (const std::string& k : b.spec->keywords) title += " " + k;
    for (const std::string& x : phrase_words_of(title, false)) {
      const std::string o = str_change_case(x, false);
      const std::vector<std::uint32_t>* senses = db->senses(o, Pos::Noun);
      const std::optional<wordnet::Synset> first = senses ? db->synset(Pos::Noun, senses->front()) : std::nullopt;
      if (((first && first->lexfile == kNounArtifact) || !electrical_senses(*db, o).empty()) && !heads.contains(normalize_word(o)))
        things.insert(o);
    }
    for (const std::string& o : things) {
      const std::vector<std::size_t> at = word_places(b.q, o, true);
      if (at.empty() || at.front() < 2 || b.q[at.front() - 1] != ' ' || !letter(b.q[at.front() - 2])) continue;
      std::size_t after = at.front() + o.size();
      while (after < b.q.size() && b.q[after] == ' ') ++after;
      std::size_t e = after;
      while (e < b.q.size() && (letter(b.q[e]) || b.q[e] == '-')) ++e;
      if (e > after && name_words.contains(normalize_word(str_change_case(b.q.substr(after, e - after), false)))) continue;
      const Drawn& a = adjectives[next_adjective++ % adjectives.size()];
      if (!qualifier(a)) judge(b, st, apply(b.q, {Edit{at.front(), at.front(), a.form + " "}}), a, kAdjectiveOnObject, false);
      break;
    }
  }
  counts.print("plain words where people write them, by place");
  by_file.print("by the lexicographer file of the word");
  std::printf("qualifiers between a name and its number or in a bracket after it: %zu questions\nwrong:\n%s", held_made,
              wrong_held.c_str());
  std::printf("%zu questions: %zu solved as before (%.2f%%)\nmisses:\n%swrong:\n%s", kept.made, kept.right,
              kept.made ? 100.0 * kept.right / kept.made : 0.0, kept.misses.c_str(), kept.wrong.c_str());
  EXPECT_TRUE(kept.wrong.empty());
  EXPECT_GE(static_cast<double>(kept.right), 0.99 * static_cast<double>(kept.made));
  EXPECT_GT(kept.made, 800u);
  EXPECT_TRUE(wrong_held.empty());
  for (std::size_t p = 0; p < kPlaces; ++p) EXPECT_GT(counts.counts[p][kSolvedRight], 20u) << counts.places[p];
}

}  // namespace

// An operation written on a stated value, on either side of it: every mark of an operation with a
// number, a name of the model, a symbol of the model or a bracket as its other operand ("2 x 415
// V", "50 A - Ic", "(1 - 0.2) * 50 A"). The bare value is never computed: the reading asks, and the
// input holds the value with the operation, or is left to the user, so that one press refuses.
TEST(QuestionRewrites, AnOperationOnAValueHoldsIt) {
  const Pack& pack = model_data().pack;
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  const std::vector<Quantity> quantities = model_quantities(pack);
  const std::vector<std::string> marks = {"+",  "-", utf8(0x2212), utf8(0xD7), "x",          "X",          "*",
                                          "/",  "^", utf8(0xF7),   utf8(0xB7), utf8(0x22C5), utf8(0xB1), "+/-"};
  enum { kNumber, kName, kSymbol, kBracket, kOperands };
  constexpr const char* kOperandNames[kOperands] = {"a number", "a name of the model", "a symbol of the model", "a bracket"};
  std::vector<std::string> rows;
  for (const char* side : {"{operand} {mark} {value}", "{value} {mark} {operand}"})
    for (const char* o : kOperandNames) rows.push_back(std::string(side) + " with " + o);
  rows.push_back("{number}x {value}, glued");
  WordCounts counts(rows);
  WordCounts by_mark(marks);
  std::map<std::string, std::array<std::size_t, kVerdicts>> per_topic;
  Checker checker{pack, {}};
  std::string wrong;
  std::size_t made = 0, turn = 0;
  for (const Base* bp : bases) {
    const Base& b = *bp;
    // The names and symbols of the model that name no input of the capability.
    std::set<std::string> here;
    for (const InputSpec& x : b.spec->inputs) {
      here.insert(str_change_case(x.symbol, false));
      for (const std::string& w : name_word_set(x.meaning)) here.insert(w);
      for (const AskToken& t : tokenize(x.meaning))
        if (t.kind == AskTokenKind::Word) here.insert(t.lower);  // ("q" of "n Ns kT/q")
    }
    std::vector<const Quantity*> others;
    for (const Quantity& q : quantities) {
      const std::set<std::string> words = name_word_set(q.name);
      // (A name a question writes: letters, blanks and hyphens; "|i_c|", "p_ac/p_dc" are formulas.)
      if (q.name.empty() || q.symbol.empty() || here.contains(str_change_case(q.symbol, false)) ||
          std::any_of(q.name.begin(), q.name.end(), [](char c) { return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '-'); }) ||
          std::any_of(words.begin(), words.end(), [&](const std::string& w) { return here.contains(w); }))
        continue;
      // (A symbol or a name spelled as a function word, "Is", "If", "its ...", is that word too, and
      // a symbol spelled as a unit, "d", that unit.)
      if (units_parse(q.symbol).ok()) continue;
      const std::vector<AskToken> name = tokenize(q.name);
      if (ask::lexicon_lookup(str_change_case(q.symbol, false)).cls == ask::LexClass::Function ||
          std::any_of(name.begin(), name.end(), [](const AskToken& t) { return ask::lexicon_lookup(t.lower).cls == ask::LexClass::Function; }))
        continue;
      others.push_back(&q);
    }
    if (others.empty()) continue;
    order_by_hash(others, [&](const Quantity* q) { return q->name + q->symbol; }, b.q);
    // Where the capability has a symbol "X" or one that begins so ("R 3 ohm X 12 ohm", "X1"), a
    // blank "x" may be that symbol, but between a number and the value ("2 x 80 ohm").
    bool x_symbol = false;
    for (const InputSpec& x : b.spec->inputs) x_symbol = x_symbol || str_change_case(x.symbol, false).starts_with("x");
    for (const OutputSpec& o : b.spec->outputs) x_symbol = x_symbol || str_change_case(o.symbol, false).starts_with("x");
    for (const Stated& st : b.stated) {
      if (!placed_surely(st) || !st.labelled || input_spec(*b.spec, st.symbol) == nullptr) continue;
      const std::string value = b.q.substr(st.value.begin, st.value.end - st.value.begin);
      const Quantity& other = *others[text_hash(b.q + st.symbol) % others.size()];
      for (int side = 0; side < 2; ++side)
        for (int operand = 0; operand < kOperands + (side == 0 ? 1 : 0); ++operand) {
          std::size_t m = turn++ % marks.size();
          if (x_symbol && (marks[m] == "x" || marks[m] == "X") && !(side == 0 && operand == kNumber)) m = (m + 2) % marks.size();
          std::string text;
          if (operand == kOperands) {
            text = "2x " + value;
          } else {
            const std::string& mark = marks[m];
            const std::string numbers[] = {"2", "1.1", utf8(0x221A) + "3"};
            const std::string o = operand == kNumber    ? numbers[turn % 3]
                                  : operand == kName    ? str_change_case(other.name, false)
                                  : operand == kSymbol  ? other.symbol
                                                        : std::string("(1 - 0.2)");
            text = side == 0 ? o + " " + mark + " " + value : value + " " + mark + " " + o;
          }
          const std::string q = apply(b.q, {Edit{st.value.begin, st.value.end, text}});
          const auto checked = check_never_bare(checker, b, st, q);
          if (!checked) continue;
          auto [verdict, gave] = *checked;
          // A form that holds the operation as written computes what it writes ("0.05 / 2" of a plain
          // number is the fraction), never the bare value.
          if (verdict == kWrong) {
            const Json a = answer_question(pack, q);
            const Json* held = field(field(a, "request"), "inputs").find(st.symbol);
            if (field(a, "outcome").text() != "SOLVED" && held != nullptr && held->is_string() &&
                held->text().find(st.value.number) != std::string::npos && held->text() != value)
              verdict = kAsksRefuses;
          }
          const std::size_t row = operand == kOperands ? rows.size() - 1 : static_cast<std::size_t>(side * kOperands + operand);
          ++counts.counts[row][verdict];
          if (operand != kOperands) ++by_mark.counts[m][verdict];
          ++per_topic[std::string(ask::main_topic(b.spec->topic))][verdict];
          ++made;
          if (verdict == kWrong) wrong += "  [" + rows[row] + "] " + q + "\n    " + gave + "\n";
        }
    }
  }
  counts.print("operations on a value");
  by_mark.print("by the mark");
  print_by_kind(per_topic);
  std::printf("%zu questions\nwrong:\n%s", made, wrong.c_str());
  EXPECT_TRUE(wrong.empty());
  EXPECT_GT(made, 1000u);
}

// Two rules in one question: a word of any class drawn from WordNet in the setting ("For the
// {adjective} {noun}: ...", or "... It is for the {adjective} {noun} class." where no question verb
// asks) and, in the same question, another in a stated value's places ("{name} {word} of {value}")
// or an operation on the value ("{name} 2 \u00d7 {value}"). The value is held as it is alone, never
// computed bare, and no input holds the setting's words.
TEST(QuestionRewrites, ASettingWordBesideAValuesWordOrOperation) {
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR;
  const std::set<std::string> stating = stating_words(*db);
  Draws setting(draw_forms(*db, pack, [](const std::string& lemma) { return !is_contrary_word(lemma); }));
  Draws places(draw_forms(*db, pack, [&](const std::string& lemma) { return !stating.contains(lemma); }));
  const std::vector<Base> all_bases = base_questions(pack);
  const std::vector<const Base*> bases = word_bases(pack, all_bases);
  enum { kWordOf, kTimes, kKinds };
  WordCounts counts({"a setting, {word} of {value}", "a setting, 2 \u00d7 {value}"});
  Checker checker{pack, {}};
  std::size_t made = 0;
  std::string wrong;
  for (const Base* bp : bases) {
    const Base& b = *bp;
    const bool verb = asks_with_a_verb(b);
    const std::string end = b.q.ends_with("?") || b.q.ends_with(".") ? "" : ".";
    for (const Stated& st : b.stated) {
      if (!placed_surely(st) || !named_before(b, st)) continue;
      const InputSpec* in = input_spec(*b.spec, st.symbol);
      if (in == nullptr) continue;
      const std::string adjective = setting.take(wordnet::Pos::Adj).form, noun = setting.take(wordnet::Pos::Noun).form;
      const std::string words = adjective + " " + noun;
      const std::set<std::string> own = name_word_set(in->meaning);
      const Drawn* d = &places.take();
      while (own.contains(normalize_word(d->form)) || own.contains(d->form)) d = &places.take();
      for (int kind = 0; kind < kKinds; ++kind) {
        const std::string rewritten = apply(b.q, {Edit{st.value.begin, st.value.begin, kind == kWordOf ? d->form + " of " : "2 \u00d7 "}});
        const std::string q = verb ? "For the " + words + ": " + rewritten : rewritten + end + " It is for the " + words + " class.";
        // (The word in the value's places counts by its class; the setting's never does.)
        const std::optional<std::pair<Verdict, std::string>> checked =
            kind == kTimes ? check_never_bare(checker, b, st, q) : check_word_in_places(checker, b, st, q, place_class(*db, *d), d->form);
        if (!checked) continue;
        auto [verdict, gave] = *checked;
        bare_is_wrong(verdict, gave);
        // The setting is plain: no input holds its words.
        if (verdict != kDropped && verdict != kWrong) {
          const Json a = answer_question(pack, q);
          for (const auto& [input, value] : field(field(a, "request"), "inputs").members())
            if (value.is_string() && value.text().find(words) != std::string::npos)
              verdict = kWrong, gave = input + " holds the setting's words: " + value.text();
        }
        ++counts.counts[kind][verdict];
        if (verdict == kDropped) continue;
        ++made;
        if (verdict == kWrong) wrong += "  [" + counts.places[kind] + ", '" + d->form + "'] " + q + "\n    " + gave + "\n";
      }
    }
  }
  counts.print("a word in the setting with a word or an operation in a value's places");
  std::printf("%zu questions\nwrong:\n%s", made, wrong.c_str());
  EXPECT_TRUE(wrong.empty());
  EXPECT_GT(made, 500u);
}

// Two objects of one kind in one question, in frames of three capabilities: told apart by a
// capital letter after the object's noun (every pair of letters), by a word of age or order
// before it or before "one", or as ours and another's, each value is its object's, and the question computes with the values
// of the one its asked sentence names. Told apart by an adjective of colour, shape or material
// (WordNet's glosses), which the reader does not read as telling them apart, it may ask, but never
// computes with the other's values, at once or after one press.
TEST(QuestionRewrites, TwoObjectsOfOneKindKeepTheirValues) {
  using wordnet::Pos;
  const Pack& pack = model_data().pack;
  const wordnet::Database* db = wordnet_database();
  ASSERT_NE(db, nullptr) << "no WordNet database at " << OL_WORDNET_DIR;
  struct Frame {
    const char* key;
    const char* asked;
    const char* noun;
    const char* text;  // {0} and {1}: the two objects; {a}: the one asked about
    std::array<const char*, 2> inputs;
  };
  const Frame frames[] = {
      {"energy_three_phase_power", "P", "load",
       "Star-connected three-phase loads: {0} draws 40 A at 400 V, pf 0.8; {1} draws 30 A at 415 V, pf 0.9. What is the real "
       "power of {a}?",
       {R"j({"VL": 400, "IL": 40, "pf": 0.8, "connection": "star"})j", R"j({"VL": 415, "IL": 30, "pf": 0.9, "connection": "star"})j"}},
      {"energy_short_line", "Vs", "line",
       "{0} has R = 4 ohm and X = 9 ohm and delivers 12 MW at 33 kV, pf 0.85 lagging; {1} has R = 2 ohm and X = 6 ohm and "
       "delivers 10 MW at 33 kV, pf 0.9 lagging. What is the sending-end voltage of {a}?",
       {R"j({"Vr": 33000, "P": 12000000, "pf": 0.85, "R": 4, "X": 9, "pf_type": "lagging"})j",
        R"j({"Vr": 33000, "P": 10000000, "pf": 0.9, "R": 2, "X": 6, "pf_type": "lagging"})j"}},
      {"energy_pvwatts_dc", "pdc", "array",
       "With gamma -0.004: {0} gets 900 W/m² at 45 degC cell temperature with a 5 kW DC rating; {1} gets 800 W/m² at 40 degC "
       "cell temperature with a 4 kW DC rating. What is the pvwatts dc power of {a}?",
       {R"j({"G_eff": "900 W/m^2", "T_cell": "45 degC", "pdc0": "5 kW", "gamma": -0.004})j",
        R"j({"G_eff": "800 W/m^2", "T_cell": "40 degC", "pdc0": "4 kW", "gamma": -0.004})j"}},
  };
  // What each object's values compute.
  const auto value_of = [&](const Frame& f, int side) {
    const JsonParseResult in = json_parse(f.inputs[side]);
    EXPECT_TRUE(in.ok());
    const SolveOutcome o = solve(pack, f.key, named_inputs(*in.value), std::nullopt);
    EXPECT_EQ(o.outcome, "SOLVED") << f.key;
    return outcome_value(o, f.asked).value_or(Json::null());
  };
  const auto fill = [](std::string t, const std::string& m0, const std::string& m1, const std::string& a) {
    for (const auto& [key, with] : {std::pair<std::string, std::string>{"{0}", m0}, {"{1}", m1}, {"{a}", a}})
      for (std::size_t at; (at = t.find(key)) != std::string::npos;) t.replace(at, key.size(), with);
    if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
  };
  // Each pair of mentions, and whether the reader tells them apart.
  struct Pair {
    std::string first, second, asked_first, asked_second;
    bool apart;
    std::string scheme;
  };
  std::vector<std::pair<const Frame*, Pair>> cases;
  for (const Frame& f : frames) {
    const std::string n = f.noun;
    for (char c = 'A'; c + 1 <= 'Z'; c += 2) {
      const std::string a(1, c), b(1, static_cast<char>(c + 1));
      cases.push_back({&f, {n + " " + a, n + " " + b, n + " " + a, n + " " + b, true, "letters"}});
    }
    for (const auto& [one, other] : std::vector<std::pair<std::string, std::string>>{
             {"old", "new"}, {"first", "second"}, {"existing", "new"}, {"original", "new"}}) {
      cases.push_back({&f, {"the " + one + " " + n, "the " + other + " " + n, "the " + one + " " + n, "the " + other + " " + n, true,
                            "age or order"}});
      cases.push_back({&f, {"the " + one + " " + n, "the " + other + " one", "the " + one + " one", "the " + other + " one", true,
                            "age or order, then \"one\""}});
    }
    // Ours and another's, the other's noun written or left to a possessive.
    for (const auto& [ours, theirs] : std::vector<std::pair<std::string, std::string>>{
             {"our", "the neighbour's"}, {"my", "the other"}, {"our", "the spare"}, {"my", "next door's"}}) {
      cases.push_back({&f, {ours + " " + n, theirs + " " + n, ours + " " + n, theirs + " " + n, true, "ours and another's"}});
      if (theirs.ends_with("'s"))
        cases.push_back({&f, {ours + " " + n, theirs, ours + " " + n, theirs + " " + n, true, "ours and another's, a possessive"}});
    }
  }
  // Adjectives of colour, shape or material, the first sense's gloss saying so.
  static const std::regex looks(R"(\b(colou?r\w*|hue|shape\w*|made of|consisting of|formed of)\b)", std::regex::icase);
  std::vector<std::string> adjectives;
  for (const auto& [file, words] : draw_forms(*db, pack, [](const std::string&) { return true; }))
    for (const Drawn& d : words) {
      if (d.pos != Pos::Adj || d.form != d.lemma) continue;
      const std::vector<std::uint32_t>* senses = db->senses(d.lemma, d.pos);
      const std::optional<wordnet::Synset> first = senses ? db->synset(d.pos, senses->front()) : std::nullopt;
      if (first && std::regex_search(first->gloss.substr(0, first->gloss.find(';')), looks)) adjectives.push_back(d.lemma);
    }
  ASSERT_GT(adjectives.size(), 40u);
  for (const Frame& f : frames)
    for (std::size_t i = 0; i + 1 < 24 && i + 1 < adjectives.size(); i += 2) {
      const std::string& x = adjectives[(i + text_hash(f.key)) % adjectives.size()];
      const std::string& y = adjectives[(i + 1 + text_hash(f.key)) % adjectives.size()];
      if (x == y) continue;
      const std::string n = f.noun;
      cases.push_back({&f, {"the " + x + " " + n, "the " + y + " " + n, "the " + x + " " + n, "the " + y + " " + n, false,
                            "colour, shape or material"}});
    }
  std::map<std::string, std::array<std::size_t, 4>> counts;  // right, asks, wrong, one press wrong
  std::string wrong;
  std::size_t made = 0;
  for (const auto& [f, p] : cases)
    for (int side = 0; side < 2; ++side) {
      const std::string q = fill(f->text, p.first, p.second, side == 0 ? p.asked_first : p.asked_second);
      const Json want = value_of(*f, side), other = value_of(*f, 1 - side);
      const Json a = answer_question(pack, q);
      ++made;
      std::array<std::size_t, 4>& c = counts[p.scheme];
      const std::string outcome = field(a, "outcome").text();
      if (outcome == "SOLVED") {
        const std::optional<Json> got = question_rows::answer_value(field(field(a, "answer"), "values"), f->asked);
        if (field(a, "capability").text() == f->key && got && question_rows::agrees(*got, want)) {
          ++c[0];
        } else {
          ++c[2];
          wrong += "  SOLVED wrong: " + q + "\n    " + json_to_text(field(a, "inputs")) + "\n";
        }
        continue;
      }
      if (p.apart) {
        ++c[2];
        wrong += "  asks, where it tells the objects apart: " + q + "\n    " + field(a, "message").text() + "\n";
        continue;
      }
      ++c[1];
      // One press of Compute never gives the other's value.
      const Json& r = field(a, "request");
      if (!r.is_object() || field(r, "key").text() != f->key) continue;
      const SolveOutcome o = solve(pack, f->key, named_inputs(field(r, "inputs")), std::nullopt);
      if (o.outcome != "SOLVED") continue;
      const std::optional<Json> pressed = outcome_value(o, f->asked);
      if (pressed && question_rows::agrees(*pressed, other)) {
        ++c[3];
        wrong += "  one press gives the other's value: " + q + "\n";
      }
    }
  std::printf("%zu questions of two objects of one kind (right, asks, wrong, one press wrong):\n", made);
  for (const auto& [scheme, c] : counts) std::printf("  %-28s %4zu %4zu %4zu %4zu\n", scheme.c_str(), c[0], c[1], c[2], c[3]);
  EXPECT_TRUE(wrong.empty()) << wrong;
  EXPECT_GT(made, 150u);
}
