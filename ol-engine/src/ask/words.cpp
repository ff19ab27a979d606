#include "ask/words.h"

#include <algorithm>
#include <cmath>

#include "ask/lists.h"
#include "text.h"

namespace ask {

namespace {

template <std::size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view w) {
  for (std::string_view t : table)
    if (t.size() == w.size() && t == w) return true;
  return false;
}

constexpr std::array<std::string_view, 56> kConnectors = {
    "given", "with", "when", "if", "where", "using", "that", "which", "whose", "assuming", "for", "from", "of", "in",
    "at", "to", "by", "on", "after", "before", "under", "between", "while", "as", "than", "and", "or", "is", "are",
    "was", "were", "be", "will", "does", "do", "would", "should", "can", "could", "must", "has", "have", "had",
    "about", "around", "over", "across", "among", "within", "per", "versus", "vs", "into", "onto", "through", "since"};
constexpr std::array<std::string_view, 50> kYesNoLeads = {
    "verify", "check", "show", "prove", "decide", "test", "confirm", "is", "are", "does", "do", "can", "will",
    "would", "should", "could", "if", "given", "suppose", "assume", "consider", "let", "use", "using", "with", "for",
    "in", "a", "an", "there", "we", "i", "you", "they", "it", "here", "this", "that", "these", "those", "imagine",
    "assess", "tell", "say", "on", "at", "after", "when", "two", "three"};
constexpr std::array<std::string_view, 14> kQuestionVerbs = {
    "how", "what", "find", "give", "which", "state", "obtain", "compute", "express", "predict", "estimate",
    "evaluate", "calculate", "determine"};
// Contractions typed for a question verb ("what's the power"), read as that verb.
constexpr std::pair<std::string_view, std::string_view> kQuestionVerbContractions[] = {
    {"what's", "what"}, {"whats", "what"}, {"what're", "what"}, {"how's", "how"}};
constexpr std::array<std::string_view, 29> kFillers = {
    "a", "an", "is", "be", "are", "was", "the", "its", "new", "were", "this", "that", "will", "much", "many", "their",
    "these", "would", "value", "exact", "total", "values", "needed", "required", "expected", "resulting", "numerical",
    "approximate", "corresponding"};
constexpr std::array<std::string_view, 5> kQualifierPrepositions = {"of", "in", "for", "about", "around"};
constexpr std::array<std::string_view, 10> kQualifierSkips = {"a", "an", "of", "the", "its",
                                                               "for", "this", "each", "these", "their"};
constexpr std::array<std::string_view, 26> kListingWords = {
    "set", "data", "list", "item", "value", "given", "score", "point", "these", "those", "above", "below", "entry",
    "group", "sample", "number", "series", "result", "figure", "record", "dataset", "reading", "following",
    "collection", "observation", "measurement"};
constexpr std::array<std::string_view, 30> kArithmeticWords = {
    "divided", "divide", "ratio", "times", "plus", "minus", "multiplied", "multiply", "product", "squared",
    "square", "root", "twice", "double", "triple", "half", "adding", "add", "subtract", "subtracting",
    "difference", "quotient", "reciprocal", "inverse", "percent", "percentage", "fraction", "proportion", "total",
    "combined"};
constexpr std::array<std::string_view, 27> kContraryWords = {
    "no", "not", "nor", "cant", "dont", "isnt", "wont", "omit", "never", "arent", "except", "ignore", "rather",
    "cannot", "doesnt", "without", "neither", "instead", "neglect", "ignoring", "shouldnt", "omitting", "excluding",
    "clockwise", "neglecting", "anticlockwise", "counterclockwise"};

bool is_filler(std::string_view w) { return in_table(kFillers, w); }

bool context_stop_mark(const AskToken& t) {
  return !t.text.empty() && std::string_view(".?!;,").find(t.text) != std::string_view::npos;
}

// text_words of a meaning, the normalised non-empty pieces of the lower-case symbol (with
// `with_pieces`) and the whole normalised symbol.
WordSet meaning_and_symbol_words(std::string_view meaning, std::string_view symbol, bool with_pieces) {
  WordSet s = word_set_from_words(text_words(meaning));
  const std::string lower = str_change_case(symbol, false);
  if (with_pieces)
    for (std::string_view p : split_all(lower, '_'))
      if (!p.empty()) s.insert(normalize_word(p));
  s.insert(normalize_word(lower));
  return s;
}

// The output's words for the asked-output choice.
WordSet output_words(const OutputSpec& o, bool with_pieces) { return meaning_and_symbol_words(o.meaning, o.symbol, with_pieces); }

}  // namespace

bool subject_pronoun(const AskToken& t) {
  return t.kind == AskTokenKind::Word && (t.text == "I" || t.lower == "we" || t.lower == "you" || t.lower == "they");
}

bool sentence_end(const AskToken& t) {
  return t.kind == AskTokenKind::Symbol && !t.text.empty() && std::string_view(".?!;").find(t.text) != std::string_view::npos;
}

bool is_word(const AskToken& t, std::string_view w) { return t.kind == AskTokenKind::Word && t.lower == w; }

bool ordinal_after(std::span<const AskToken> toks, std::size_t k) {
  if (k + 1 >= toks.size() || toks[k + 1].space_before || toks[k + 1].kind != AskTokenKind::Word) return false;
  const std::string& w = toks[k + 1].lower;
  return w == "st" || w == "nd" || w == "rd" || w == "th";
}

std::vector<std::string_view> split_all(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= s.size(); ++k) {
    if (k < s.size() && s[k] != sep) continue;
    out.push_back(s.substr(start, k - start));
    start = k + 1;
  }
  return out;
}

bool is_connector_word(std::string_view w) { return in_table(kConnectors, w); }
bool is_yes_no_lead_word(std::string_view w) { return in_table(kYesNoLeads, w); }
std::optional<std::string_view> question_verb_of(std::string_view w) {
  for (std::string_view v : kQuestionVerbs)
    if (v == w) return v;
  for (const auto& [contraction, verb] : kQuestionVerbContractions)
    if (contraction == w) return verb;
  return std::nullopt;
}
bool is_question_verb(std::string_view w) { return question_verb_of(w).has_value(); }
bool is_listing_word(std::string_view w) { return in_table(kListingWords, w); }
bool is_arithmetic_word(std::string_view w) { return in_table(kArithmeticWords, w); }
bool is_contrary_word(std::string_view w) { return in_table(kContraryWords, w); }
bool in_word_tables(std::string_view w) {
  return is_stop_word(w) || in_table(kConnectors, w) || in_table(kYesNoLeads, w) || is_question_verb(w) || is_filler(w) ||
         in_table(kQualifierPrepositions, w) || in_table(kQualifierSkips, w) || is_listing_word(w);
}

std::vector<std::string> collect_word_pieces(std::span<const AskToken> tokens) {
  std::vector<std::string> out;
  for (const AskToken& t : tokens) {
    if (t.kind != AskTokenKind::Word) continue;
    for (std::string_view p : split_all(t.lower, '-'))
      if (!p.empty()) out.push_back(without_apostrophes(p));
  }
  return out;
}

std::vector<std::string> collect_word_pieces(std::span<const TokenForms> forms) {
  std::vector<std::string> out;
  for (const TokenForms& f : forms) out.insert(out.end(), f.text_pieces().begin(), f.text_pieces().end());
  return out;
}

WordSet word_set_from_words(std::vector<std::string> words) {
  WordSet s;
  for (std::string& w : words) s.insert(std::move(w));
  return s;
}

// The symbol counts as one word too, as a question writes it after the labels ("D_ab 4 m").
WordSet input_word_set(const InputSpec& input) { return meaning_and_symbol_words(input.meaning, input.symbol, true); }

std::vector<std::string> symbol_phrase_words(std::string_view text) {
  std::string t = str_change_case(text, false);
  std::replace(t.begin(), t.end(), '-', ' ');
  std::replace(t.begin(), t.end(), '_', ' ');
  return collect_word_pieces(tokenize(t));
}

std::vector<std::string> split_normalized_words(std::string_view text, char separator) {
  std::vector<std::string> out;
  for (std::string_view p : split_all(text, separator)) out.push_back(normalize_word(p));
  return out;
}

WordSet significant_word_set(std::string_view text) {
  WordSet s;
  for (std::string& w : text_words(text))
    if (utf8_char_count(w) >= 3 && w.find('-') == std::string::npos && !is_listing_word(w)) s.insert(std::move(w));
  return s;
}

void insert_significant_word(WordSet& set, std::string_view word) {
  std::string n = normalize_word(word);
  if (is_stop_word(n) || is_listing_word(n)) return;
  set.insert(std::move(n));
}

std::optional<std::string> next_significant_word(const std::vector<std::string>& words, const WordSet& exclude) {
  for (const std::string& w : words)
    if (utf8_char_count(w) >= 3 && !is_stop_word(w) && !is_listing_word(w) && !exclude.contains(w)) return w;
  return std::nullopt;
}

std::size_t shared_word_count(const WordSet& a, const WordSet& b) {
  std::size_t n = 0;
  for (const std::string& w : a) n += b.contains(w);
  return n;
}

namespace {

// The text of a word token, lower case without apostrophes: from the question's forms, or made
// from the token for a text that has none.
struct TextOfForms {
  std::span<const TokenForms> forms;
  const std::string& operator()(std::span<const AskToken>, std::size_t k) const { return forms[k].text[0]; }
};
struct TextOfToken {
  std::string operator()(std::span<const AskToken> tokens, std::size_t k) const {
    return without_apostrophes(tokens[k].lower);
  }
};

template <class TextOf>
QuantityPhrase phrase_words(std::span<const AskToken> tokens, std::size_t start, std::size_t end, TextOf text_of) {
  QuantityPhrase q;
  const std::size_t limit = std::min(tokens.size(), end);
  std::size_t i = start;
  while (i < limit) {
    const AskToken& t = tokens[i];
    if (t.kind != AskTokenKind::Word) {
      if (!q.words.empty()) break;
      if (t.kind == AskTokenKind::Number || t.text == "'" || t.text == "%") {
        ++i;
        continue;
      }
      break;
    }
    std::string w = text_of(tokens, i);
    if (q.words.empty() && is_filler(w)) {
      q.filler_positions.push_back(i);
      ++i;
      continue;
    }
    if (!q.words.empty() && is_connector_word(w)) break;
    q.words.push_back(std::move(w));
    q.positions.push_back(i);
    ++i;
    if (q.words.size() == 8) break;
  }
  if (i < limit && in_table(kQualifierPrepositions, tokens[i].lower)) {
    q.preposition = tokens[i].lower;
    ++i;
    while (i < limit && q.qualifier.size() < 6) {
      const AskToken& t = tokens[i];
      if (t.kind != AskTokenKind::Word) break;
      std::string w = text_of(tokens, i);
      if (!in_table(kQualifierSkips, w)) {
        if (is_connector_word(w)) break;
        q.qualifier.push_back(std::move(w));
        q.qualifier_positions.push_back(i);
      }
      ++i;
    }
  }
  return q;
}

}  // namespace

QuantityPhrase quantity_phrase_words(std::span<const AskToken> tokens, std::size_t start, std::size_t end) {
  return phrase_words(tokens, start, end, TextOfToken{});
}

QuantityPhrase quantity_phrase_words(std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                                     std::size_t start, std::size_t end) {
  return phrase_words(tokens, start, end, TextOfForms{forms});
}

bool question_verb_at(std::span<const AskToken> tokens, std::size_t i) {
  if (i >= tokens.size() || tokens[i].kind != AskTokenKind::Word || !is_question_verb(tokens[i].lower)) return false;
  // "which" after a word, a value or a comma opens a clause about what stands before it ("pf 0.8,
  // which is leading"), not a question.
  if (tokens[i].lower == "which" && i > 0 &&
      (tokens[i - 1].kind != AskTokenKind::Symbol || tokens[i - 1].text == "," || tokens[i - 1].text == ")"))
    return false;
  // "give or take" says how near a value is, it asks for nothing.
  if (tokens[i].lower == "give" && i + 2 < tokens.size() && tokens[i + 1].lower == "or" && tokens[i + 2].lower == "take")
    return false;
  // "state of charge" names a quantity; "state" asks only when no "of" follows, and only where it
  // begins a clause ("State the slip", "and state"), not after a word of a noun phrase ("if the
  // initial state tripled").
  if (tokens[i].lower == "state") {
    if (i + 1 < tokens.size() && tokens[i + 1].kind == AskTokenKind::Word && tokens[i + 1].lower == "of") return false;
    if (i > 0 && tokens[i - 1].kind == AskTokenKind::Word && tokens[i - 1].lower != "and" && tokens[i - 1].lower != "please" &&
        tokens[i - 1].lower != "then" && tokens[i - 1].lower != "also" && tokens[i - 1].lower != "now")
      return false;
  }
  return true;
}

std::pair<std::size_t, std::size_t> question_verb_span(std::span<const AskToken> tokens) {
  const std::size_t n = tokens.size();
  if (n == 0) return {0, 0};
  std::size_t v = 0;
  bool verb = false;
  for (std::size_t i = 0; i < n; ++i)
    if (question_verb_at(tokens, i)) v = i, verb = true;
  // Without a question verb, a question whose last sentence ends it with "?" after others ("Long
  // line: ... B 0.0012 S. Sending end current?") asks in that sentence.
  if (!verb && n >= 2 && tokens[n - 1].kind == AskTokenKind::Symbol && tokens[n - 1].text == "?") {
    std::size_t start = n - 1;
    while (start > 0 && !sentence_end(tokens[start - 1]) &&
           !(tokens[start - 1].kind == AskTokenKind::Symbol && tokens[start - 1].text == ":"))
      --start;
    if (start > 0 && start < n - 1) return {start, n - 1};
  }
  // Without a question verb, a one-word label before a heading of two or more words alone that
  // ends in ":" or "?" ("Cardiff: hay davies poa sky diffuse: tilt 20, ...", "Somewhere: per-unit
  // reactance?") is the setting's: the heading asks.
  if (!verb && n > 2 && tokens[0].kind == AskTokenKind::Word && tokens[1].kind == AskTokenKind::Symbol && tokens[1].text == ":") {
    std::size_t e = 2;
    while (e < n && tokens[e].kind == AskTokenKind::Word) ++e;
    if (e >= 4 && e < n && tokens[e].kind == AskTokenKind::Symbol && (tokens[e].text == ":" || tokens[e].text == "?")) v = 2;
  }
  std::size_t end = n;
  for (std::size_t j = v + 1; j < n; ++j)
    if (sentence_end(tokens[j])) {
      end = j;
      break;
    }
  return {v, end};
}

namespace {

// The words of "in ..." or "per ..." right after the asked phrase and its qualifier (a qualifier
// opened by "in" is that already), up to a connector or a token that is no word.
template <class TextOf>
void read_asked_tail(std::span<const AskToken> tokens, std::size_t end, QuantityPhrase& q, TextOf text_of) {
  if (q.words.empty() || q.preposition == "in") return;
  const std::size_t limit = std::min(tokens.size(), end);
  std::size_t i = (q.qualifier_positions.empty() ? q.positions.back() : q.qualifier_positions.back()) + 1;
  if (i >= limit || tokens[i].kind != AskTokenKind::Word || (tokens[i].lower != "in" && tokens[i].lower != "per")) return;
  for (++i; i < limit && tokens[i].kind == AskTokenKind::Word && q.tail.size() < 6; ++i) {
    std::string w = text_of(tokens, i);
    if (in_table(kQualifierSkips, w)) continue;
    if (is_connector_word(w)) break;
    q.tail.push_back(std::move(w));
    q.tail_positions.push_back(i);
  }
}

// The tokens of a text without its asides in brackets that hold words only.
std::vector<AskToken> without_asides(std::vector<AskToken> t) {
  std::vector<AskToken> out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == AskTokenKind::Symbol && t[i].text == "(") {
      std::size_t j = i + 1;
      while (j < t.size() && t[j].kind == AskTokenKind::Word) ++j;
      if (j > i + 1 && j < t.size() && t[j].kind == AskTokenKind::Symbol && t[j].text == ")") {
        i = j;
        continue;
      }
    }
    out.push_back(std::move(t[i]));
  }
  return out;
}

template <class TextOf>
QuantityPhrase asked_phrase_of(std::span<const AskToken> tokens, TextOf text_of) {
  if (tokens.empty()) return {};
  const auto [v, end] = question_verb_span(tokens);
  QuantityPhrase q;
  if (question_verb_at(tokens, v)) {
    q = phrase_words(tokens, v + 1, end, text_of);
  } else if (tokens[v].kind != AskTokenKind::Word || is_yes_no_lead_word(tokens[v].lower)) {
    return {};
  } else {
    q = phrase_words(tokens, v, end, text_of);
  }
  read_asked_tail(tokens, end, q, text_of);
  return q;
}

}  // namespace

QuantityPhrase asked_phrase(std::span<const AskToken> tokens, std::span<const TokenForms> forms) {
  return asked_phrase_of(tokens, TextOfForms{forms});
}
QuantityPhrase asked_phrase(std::span<const AskToken> tokens) { return asked_phrase_of(tokens, TextOfToken{}); }

std::vector<std::string> asked_phrase_words(std::span<const AskToken> tokens) { return asked_phrase(tokens).words; }

std::vector<std::string> phrase_words_of(std::string_view text, bool asides) {
  const std::vector<AskToken> t = asides ? without_asides(tokenize(text)) : tokenize(text);
  return quantity_phrase_words(t, 0, t.size()).words;
}

std::vector<std::size_t> find_output_by_head_word(const std::vector<OutputSpec>& outputs, std::string_view word,
                                                  bool asides) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const std::vector<std::string> p = phrase_words_of(outputs[k].meaning, asides);
    if (!p.empty() && normalize_word(p.back()) == word) {
      out.push_back(k);
      continue;
    }
    const std::string lower = str_change_case(outputs[k].symbol, false);
    for (std::string_view piece : split_all(lower, '_'))
      if (normalize_word(piece) == word) {
        out.push_back(k);
        break;
      }
  }
  return out;
}

std::vector<std::string> split_hyphen_words(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const std::string& w : words) {
    out.push_back(normalize_word(w));
    if (w.find('-') == std::string::npos) continue;
    for (std::string_view p : split_all(w, '-'))
      if (!p.empty()) out.push_back(normalize_word(p));
  }
  return out;
}

std::optional<std::string> choose_asked_output(const ProcedureSpec& proc, std::span<const AskToken> tokens,
                                               std::span<const TokenForms> forms) {
  return asked_output_choice(proc, tokens, forms, asked_phrase(tokens, forms)).target;
}

namespace {

// The words of a phrase in index form, a hyphenated word followed by its pieces (split_hyphen_words
// of its words), from the forms of its tokens.
std::vector<std::string> phrase_index_words(const QuantityPhrase& q, std::span<const TokenForms> forms) {
  std::vector<std::string> out;
  for (std::size_t k : q.positions) out.insert(out.end(), forms[k].index.begin(), forms[k].index.end());
  return out;
}

// The head word of the asked words: the last of at least two characters, or the only one.
std::optional<std::string> asked_head(const std::vector<std::string>& asked) {
  if (asked.size() == 1) return asked[0];
  for (auto it = asked.rbegin(); it != asked.rend(); ++it)
    if (utf8_char_count(*it) >= 2) return *it;
  return std::nullopt;
}

}  // namespace

AskedOutputChoice asked_output_choice(const ProcedureSpec& proc, std::span<const AskToken> tokens,
                                      std::span<const TokenForms> forms, const QuantityPhrase& phrase, bool asides) {
  const std::vector<OutputSpec>& outputs = proc.outputs;
  if (outputs.empty()) return {};
  const std::vector<std::string> asked = phrase_index_words(phrase, forms);
  const std::optional<std::string> head = asked_head(asked);
  if (head) {
    std::vector<std::size_t> cands = find_output_by_head_word(outputs, *head, asides);
    if (cands.empty())
      for (std::size_t k = 0; k < outputs.size(); ++k) cands.push_back(k);
    std::optional<std::size_t> best_count;
    std::vector<const std::string*> best;
    for (std::size_t k : cands) {
      const WordSet s = output_words(outputs[k], true);
      if (!s.contains(*head)) continue;
      std::size_t count = 0;
      for (const std::string& a : asked) count += s.contains(a);
      if (!best_count || count > *best_count) best_count = count, best.clear();
      if (count == *best_count) best.push_back(&outputs[k].symbol);
    }
    if (best_count) {
      if (best.size() == 1) return {*best[0], {}};
      AskedOutputChoice tie;
      for (const std::string* b : best) tie.tied.push_back(*b);
      return tie;
    }
    const std::vector<std::string> name = phrase_words_of(proc.name);
    if (!name.empty() && normalize_word(name.back()) == *head) {
      for (const OutputSpec& o : outputs)
        if (o.symbol == proc.primary) return {proc.primary, {}};
      if (outputs.size() == 1) return {outputs[0].symbol, {}};
    }
    return {};
  }
  const auto [v, end] = question_verb_span(tokens);
  WordSet q;
  for (std::size_t i = v; i < end; ++i) {
    if (tokens[i].kind != AskTokenKind::Word) continue;
    const std::string& w = forms[i].index[0];
    if (!is_stop_word(w) && !is_listing_word(w)) q.insert(w);
  }
  std::vector<std::pair<std::size_t, const std::string*>> overlaps;
  for (const OutputSpec& o : outputs) overlaps.emplace_back(shared_word_count(q, output_words(o, false)), &o.symbol);
  if (overlaps.size() == 1) return overlaps[0].first > 0 ? AskedOutputChoice{*overlaps[0].second, {}} : AskedOutputChoice{};
  std::stable_sort(overlaps.begin(), overlaps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (overlaps[0].first > 0 && overlaps[0].first > overlaps[1].first) return {*overlaps[0].second, {}};
  return {};
}

namespace {

// The unit of an output: its kind's unit, or the unit a plain number's meaning names ("output in
// kW"); none when it has none the unit reader reads.
std::optional<UnitDim> output_unit(const Pack& pack, const OutputSpec& o) {
  std::string text;
  if (auto k = pack.kinds.find(o.kind); k != pack.kinds.end() && !k->second.unit.empty() && k->second.unit != "1") {
    text = k->second.unit;
  } else {
    text = plain_number_unit(o.meaning);
  }
  if (text.empty()) return std::nullopt;
  const UnitParseResult u = units_parse(text);
  if (!u.ok()) return std::nullopt;
  return *u.dim;
}

bool same_unit(const UnitDim& a, const UnitDim& b) {
  return a.exponents == b.exponents && a.factor == b.factor && a.offset == b.offset;
}

// The unit an answer is asked in: after the "in" that opens the asked phrase's qualifier or
// follows it ("in kW", "in kWh/kg"), with "per" and a unit after it ("in kWh per kg").
std::optional<UnitDim> asked_unit(std::span<const AskToken> tokens, const QuantityPhrase& asked) {
  const std::size_t n = tokens.size();
  std::size_t at = n;
  if (asked.preposition == "in" && !asked.positions.empty()) {
    at = asked.positions.back() + 1;
  } else if (!asked.tail_positions.empty()) {
    at = asked.tail_positions[0] - 1;
  } else {
    // Else the first "in" of the asked clause that a unit follows ("how much hydrogen does it
    // produce in kg/h"): what the answer is asked in, wherever the question writes it.
    const auto [v, end] = question_verb_span(tokens);
    for (std::size_t i = v; i + 1 < std::min(n, end) && at == n; ++i)
      if (tokens[i].kind == AskTokenKind::Word && tokens[i].lower == "in" && tokens[i + 1].kind == AskTokenKind::Word &&
          !is_stop_word(tokens[i + 1].lower) && read_unit_after(tokens, n, i))
        at = i;
  }
  if (at >= n || tokens[at].kind != AskTokenKind::Word || tokens[at].lower != "in") return std::nullopt;
  const std::optional<UnitReading> u = read_unit_after(tokens, n, at);
  if (!u) return std::nullopt;
  std::string text = u->text;
  const std::size_t per = at + u->tokens + 1;
  if (per < n && tokens[per].kind == AskTokenKind::Word && tokens[per].lower == "per")
    if (const std::optional<UnitReading> d = read_unit_after(tokens, n, per)) text += "/" + d->text;
  const UnitParseResult r = units_parse(text);
  if (!r.ok()) return std::nullopt;
  return *r.dim;
}

// The dimension of an output: its kind's, or that of the unit its meaning names; none when it has
// neither.
std::optional<DimExponents> output_dimension(const Pack& pack, const OutputSpec& o) {
  if (auto k = pack.kinds.find(o.kind); k != pack.kinds.end() && !is_dimensionless(k->second.dim)) return k->second.dim;
  if (const std::optional<UnitDim> u = output_unit(pack, o)) return u->exponents;
  return std::nullopt;
}

// Whether an output is of another quantity than the one a word names (a kind of the pack, with
// its dimension): its meaning's head word or a piece of its symbol is not that word, and its kind
// or the unit its meaning names has another dimension. An output of no known dimension is not.
bool of_other_quantity(const Pack& pack, const OutputSpec& o, std::string_view word, const DimExponents& dim) {
  const std::vector<std::string> p = phrase_words_of(o.meaning, true);
  if (!p.empty() && normalize_word(p.back()) == word) return false;
  const std::string lower = str_change_case(o.symbol, false);
  for (std::string_view piece : split_all(lower, '_'))
    if (normalize_word(piece) == word) return false;
  const std::optional<DimExponents> d = output_dimension(pack, o);
  return d && !dims_equal(*d, dim);
}

std::string first_symbol_piece(std::string_view symbol) { return std::string(symbol.substr(0, symbol.find('_'))); }

// The (normalised word, whole number) that the question writes where its asked phrase ends, in
// the words from the phrase's first up to the first token that is no word ("apparent power
// delivered by transformer 2": ("transformer", "2")).
std::optional<std::pair<std::string, std::string>> asked_numbered_name(std::span<const AskToken> tokens,
                                                                       std::span<const TokenForms> forms,
                                                                       const QuantityPhrase& asked) {
  if (asked.positions.empty()) return std::nullopt;
  std::size_t k = asked.positions[0];
  while (k < tokens.size() && tokens[k].kind == AskTokenKind::Word) ++k;
  if (k >= tokens.size() || k == asked.positions[0] || tokens[k].kind != AskTokenKind::Number) return std::nullopt;
  if (!all_ascii_digits(tokens[k].text)) return std::nullopt;
  return std::pair(forms[k - 1].index[0], tokens[k].text);
}

bool meaning_writes(const OutputSpec& o, const std::pair<std::string, std::string>& name) {
  const std::vector<std::pair<std::string, std::string>> written = numbered_names_in(o.meaning);
  return std::find(written.begin(), written.end(), name) != written.end();
}

// The words of an output's meaning before the word that heads it ("neutral", "earth" of "neutral
// (earth) current"), normalised, without stop words.
std::vector<std::string> words_before_head(const OutputSpec& o, std::string_view head) {
  std::vector<std::string> out;
  for (const AskToken& t : tokenize(o.meaning)) {
    if (t.kind != AskTokenKind::Word) continue;
    std::string w = normalize_word(without_apostrophes(t.lower));
    if (w == head) return out;
    if (!is_stop_word(w)) out.push_back(std::move(w));
  }
  return {};
}

std::string first_meaning_word(const OutputSpec& o) {
  for (const AskToken& t : tokenize(o.meaning))
    if (t.kind == AskTokenKind::Word) return t.lower;
  return {};
}

}  // namespace

WordSet output_plain_words(const OutputSpec& o) {
  std::string text;
  for (const AskToken& t : without_asides(tokenize(o.meaning))) text += t.text + " ";
  return meaning_and_symbol_words(text, o.symbol, true);
}

AskedOutputChoice named_output_choice(const QuestionIndex& index, const Pack& pack, const ProcedureSpec& proc,
                                      std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                                      const QuantityPhrase& asked, const WordSet& question_words) {
  AskedOutputChoice choice = asked_output_choice(proc, tokens, forms, asked, true);
  const std::vector<OutputSpec>& outputs = proc.outputs;
  const std::vector<std::string> words = phrase_index_words(asked, forms);
  const std::optional<std::string> head = asked_head(words);
  if (outputs.empty() || !head) return choice;
  // 1. The words that qualify the head: the outputs' words without their asides ("(three-phase
  // total)" says how, not which), ranked by the asked phrase's words they hold, then by the name
  // with a number and the fillers before the phrase that are no stop words ("total cells").
  const std::optional<std::pair<std::string, std::string>> numbered = asked_numbered_name(tokens, forms, asked);
  std::vector<std::string> fillers;
  for (std::size_t k : asked.filler_positions)
    if (!is_stop_word(forms[k].index[0])) fillers.push_back(forms[k].index[0]);
  const auto plain = index.output_plain_words.find(proc.key);
  const bool indexed = plain != index.output_plain_words.end() && plain->second.size() == outputs.size();
  std::vector<const std::string*> best;
  std::pair<std::size_t, std::size_t> best_count{0, 0};
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const OutputSpec& o = outputs[k];
    WordSet made;
    const WordSet& w = indexed ? plain->second[k] : (made = output_plain_words(o));
    if (!w.contains(*head)) continue;
    std::pair<std::size_t, std::size_t> count{0, numbered && meaning_writes(o, *numbered) ? 1 : 0};
    for (const std::string& a : words) count.first += w.contains(a);
    for (const std::string& a : fillers) count.second += w.contains(a);
    if (best.empty() || count > best_count) best_count = count, best.clear();
    if (count == best_count) best.push_back(&o.symbol);
  }
  const auto holds = [](const std::vector<const std::string*>& set, const std::string& s) {
    return std::any_of(set.begin(), set.end(), [&](const std::string* x) { return *x == s; });
  };
  if (best.size() == 1) {
    choice = {*best[0], {}};
  } else if (best.size() >= 2 && !(choice.target && holds(best, *choice.target))) {
    std::vector<std::string> tie;
    for (const std::string* b : best)
      if (choice.tied.empty() || std::find(choice.tied.begin(), choice.tied.end(), *b) != choice.tied.end())
        tie.push_back(*b);
    if (tie.empty())
      for (const std::string* b : best) tie.push_back(*b);
    choice = tie.size() == 1 ? AskedOutputChoice{tie[0], {}} : AskedOutputChoice{std::nullopt, tie};
  }
  // 2. The unit the answer is asked in, among the outputs of one quantity in several units.
  if (const std::optional<UnitDim> unit = asked_unit(tokens, asked)) {
    std::vector<const OutputSpec*> pool;
    for (const OutputSpec& o : outputs) {
      const bool in_pool = choice.target ? first_symbol_piece(o.symbol) == first_symbol_piece(*choice.target)
                                         : std::find(choice.tied.begin(), choice.tied.end(), o.symbol) != choice.tied.end();
      if (in_pool) pool.push_back(&o);
    }
    const OutputSpec* in_unit = nullptr;
    std::size_t matches = 0, of_dimension = 0;
    for (const OutputSpec* o : pool)
      if (const std::optional<UnitDim> u = output_unit(pack, *o)) {
        if (same_unit(*u, *unit)) in_unit = o, ++matches;
        of_dimension += u->exponents == unit->exponents;
      }
    if (matches == 1) {
      choice = {in_unit->symbol, {}};
    } else if (matches == 0 && of_dimension >= 2) {
      // The quantity in other units, none of them the one asked in ("in g/h" of outputs in kg/s
      // and kg/h): none is taken for it.
      choice = {};
    }
  }
  // 3. An output of another quantity than the one the head word names is never the one asked
  // for ("current": not the sending-end voltage); where none is left, none is taken.
  if (const auto named = pack.kinds.find(*head); named != pack.kinds.end()) {
    const auto other = [&](const std::string& symbol) {
      for (const OutputSpec& o : outputs)
        if (o.symbol == symbol) return of_other_quantity(pack, o, *head, named->second.dim);
      return false;
    };
    if (choice.target && other(*choice.target)) choice.target.reset();
    std::erase_if(choice.tied, other);
    if (!choice.target && choice.tied.size() == 1) choice = {choice.tied[0], {}};
  }
  // "How much" of a thing that is no quantity ("how much hydrogen is in a tank") asks for its
  // amount: of the outputs the asked words fit alike (its density and its mass), the one mass.
  const auto mass = pack.kinds.find("mass");
  const bool how_much = std::any_of(asked.filler_positions.begin(), asked.filler_positions.end(), [&](std::size_t k) {
    return tokens[k].lower == "much" && k > 0 && tokens[k - 1].lower == "how";
  });
  if (!choice.target && choice.tied.size() >= 2 && how_much && !pack.kinds.contains(*head) && mass != pack.kinds.end()) {
    std::vector<std::string> masses;
    for (const std::string& symbol : choice.tied)
      for (const OutputSpec& o : outputs)
        if (o.symbol == symbol)
          if (const std::optional<DimExponents> d = output_dimension(pack, o); d && dims_equal(*d, mass->second.dim))
            masses.push_back(symbol);
    if (masses.size() == 1) choice = {masses[0], {}};
  }
  // 4. A current of the capability's subject, not a kind of it the question does not name.
  if (!choice.target || *choice.target == proc.primary) return choice;
  const OutputSpec* primary = nullptr;
  const OutputSpec* target = nullptr;
  for (const OutputSpec& o : outputs) {
    if (o.symbol == proc.primary) primary = &o;
    if (o.symbol == *choice.target) target = &o;
  }
  if (primary == nullptr || target == nullptr || !phrase_words_of(primary->meaning, true).empty() ||
      output_words(*primary, true).contains(*head))
    return choice;
  const std::vector<std::string> kind_words = words_before_head(*target, *head);
  if (kind_words.empty() ||
      std::any_of(kind_words.begin(), kind_words.end(), [&](const std::string& w) { return question_words.contains(w); }))
    return choice;
  const std::string asked_as = *choice.target;
  choice = {proc.primary, {}, asked_as};
  // "phase a": the output written as the primary is for that phase ("|I_a|" for "|I_b|").
  const std::string first = first_meaning_word(*primary);
  const std::size_t mark = first.find('_');
  for (std::size_t i = 0; i + 1 < words.size() && mark != std::string::npos; ++i) {
    if (words[i] != "phase" || utf8_char_count(words[i + 1]) != 1) continue;
    const std::string written = first.substr(0, mark + 1) + words[i + 1];
    for (const OutputSpec& o : outputs)
      if (first_meaning_word(o) == written) choice = {o.symbol, {}, asked_as, {"phase", words[i + 1]}};
    break;
  }
  return choice;
}

std::string first_of_tied_outputs(const ProcedureSpec& proc, const std::vector<std::string>& tied,
                                  const QuantityPhrase& asked) {
  if (asked.preposition != "in" && asked.tail.empty()) return tied[0];
  const std::vector<std::string> unit_words = split_hyphen_words(asked.preposition == "in" ? asked.qualifier : asked.tail);
  const std::string* named = nullptr;
  for (const std::string& symbol : tied)
    for (const OutputSpec& o : proc.outputs) {
      if (o.symbol != symbol) continue;
      const WordSet w = output_words(o, true);
      if (std::any_of(unit_words.begin(), unit_words.end(), [&](const std::string& u) { return w.contains(u); })) {
        if (named != nullptr) return tied[0];
        named = &symbol;
      }
      break;
    }
  return named != nullptr ? *named : tied[0];
}

std::vector<ContextWord> context_words_around(std::span<const AskToken> tokens, std::span<const TokenForms> forms,
                                              std::size_t i, std::size_t k, const std::vector<bool>* stops,
                                              const std::vector<bool>* silent, ContextSides* sides) {
  std::vector<ContextWord> out;
  const auto at = [&](const AskToken& t) { return static_cast<std::size_t>(&t - tokens.data()); };
  const auto is_silent = [&](const AskToken& t) { return silent != nullptr && (*silent)[at(t)]; };
  // A word token of stop words only ("of", "at"): where the words of two values part.
  const auto stop_token = [&](const AskToken& t) {
    if (t.kind != AskTokenKind::Word || is_silent(t)) return false;
    for (const std::string& p : forms[at(t)].index_pieces())
      if (!is_stop_word(p)) return false;
    return true;
  };
  auto take = [&](const AskToken& t, float weight) {
    if (is_silent(t)) return;
    for (const std::string& p : forms[at(t)].index_pieces())
      if (!is_stop_word(p)) out.push_back(ContextWord{p, weight});
  };
  // Returns false when the walk stops at this token.
  auto step = [&](const AskToken& t, std::size_t& taken, auto weight_of) {
    if (stops != nullptr && (*stops)[at(t)]) return false;
    if (t.kind == AskTokenKind::Word) {
      if (t.lower == "and") return false;
      ++taken;
      take(t, weight_of(taken));
      return true;
    }
    if (t.kind == AskTokenKind::Symbol) return !context_stop_mark(t);
    return false;
  };
  // Whether a walk goes on over this token past the words it takes: a word other than "and", or a
  // sign that is no stop mark.
  const auto walks_over = [&](std::size_t j) {
    if (stops != nullptr && (*stops)[j]) return false;
    const AskToken& t = tokens[j];
    return (t.kind == AskTokenKind::Word && t.lower != "and") || (t.kind == AskTokenKind::Symbol && !context_stop_mark(t));
  };
  const auto value_at = [&](std::size_t j) {
    return tokens[j].kind == AskTokenKind::Number || tokens[j].kind == AskTokenKind::Group ||
           (stops != nullptr && (*stops)[j]);
  };
  std::size_t taken = 0;
  std::optional<std::size_t> first_stop;  // the words taken before the walk met a stop word
  std::size_t j = i;
  for (; j-- > 0 && taken < 6;) {
    if (!first_stop && stop_token(tokens[j])) first_stop = out.size();
    if (!step(tokens[j], taken, [](std::size_t n) { return n <= 2 ? 1.0f : 0.8f; })) break;
  }
  const std::size_t before = out.size();
  if (sides != nullptr) {
    // The words between a value before this one and this one: those after the last stop word
    // between them are this one's name, and those before the first the earlier value's ("5 kWh
    // pack of 3.2 V": "pack" is the energy's). With no stop word between, all are this one's.
    std::size_t back = j;  // the token the walk stopped at or did not reach (none before the first)
    while (back < i && walks_over(back)) {
      if (!first_stop && stop_token(tokens[back])) first_stop = before;
      back = back == 0 ? i : back - 1;
    }
    const bool reaches = back < i && value_at(back);
    sides->before = reaches && first_stop ? *first_stop : before;
  }
  taken = 0;
  std::optional<std::size_t> after_stop;  // the words taken before the walk met a stop word
  for (j = i + k + 1; j < tokens.size() && taken < 3; ++j) {
    if (!after_stop && stop_token(tokens[j])) after_stop = out.size();
    if (!step(tokens[j], taken, [](std::size_t n) { return n == 1 ? 1.5f : 0.5f; })) break;
  }
  if (sides != nullptr) {
    // Likewise the words between this value and the next: those before the first stop word after
    // it are this one's ("1 on day 172": none; "4 pole machine at 50 Hz": "pole", "machine").
    const std::size_t taken_words = out.size();
    while (j < tokens.size() && walks_over(j)) {
      if (!after_stop && stop_token(tokens[j])) after_stop = taken_words;
      ++j;
    }
    const bool reaches = j < tokens.size() && (tokens[j].kind == AskTokenKind::Number || tokens[j].kind == AskTokenKind::Group);
    sides->before_total = before;
    sides->after = reaches ? (after_stop ? *after_stop - before : 0) : out.size() - before;
  }
  return out;
}

float context_score(const std::vector<ContextWord>& words, const WordSet& set, const TextMapOf<float>& weights) {
  float score = 0.0f;
  if (words.empty() || set.empty()) return score;
  std::vector<std::string_view> counted;
  for (const ContextWord& c : words) {
    if (!set.contains(c.word) || std::find(counted.begin(), counted.end(), c.word) != counted.end()) continue;
    counted.push_back(c.word);
    float factor = 1.0f;
    if (auto it = weights.find(c.word); it != weights.end())
      factor = std::isnan(it->second) ? 0.5f : std::max(it->second, 0.5f);
    const float add = factor * c.weight;
    score += add;
  }
  return score;
}

ScoreAssignment assign_by_score(const std::vector<std::vector<float>>& m, std::size_t rows, float ratio) {
  ScoreAssignment out;
  const std::size_t cols = m.empty() ? 0 : m[0].size();
  std::vector<bool> row_free(rows, true), col_free(cols, true), row_barred(rows, false), col_barred(cols, false);
  if (rows > 0 && cols > 0) {
    for (std::size_t round = 0; round < rows + cols; ++round) {
      std::optional<std::pair<std::size_t, std::size_t>> best;
      float best_score = 0.0f;
      for (std::size_t r = 0; r < rows; ++r) {
        if (!row_free[r] || row_barred[r]) continue;
        for (std::size_t c = 0; c < cols; ++c) {
          if (!col_free[c] || col_barred[c]) continue;
          const float x = m[r][c];
          if (x > 0.0f && (!best || x > best_score)) best = std::pair(r, c), best_score = x;
        }
      }
      if (!best) break;
      const auto [r, c] = *best;
      float row_rival = 0.0f, col_rival = 0.0f;
      // A column already assigned keeps its row, and a row already assigned its column: their
      // scores here claim nothing more.
      for (std::size_t cc = 0; cc < cols; ++cc)
        if (cc != c && col_free[cc] && m[r][cc] > row_rival) row_rival = m[r][cc];
      for (std::size_t rr = 0; rr < rows; ++rr)
        if (rr != r && row_free[rr] && m[rr][c] > col_rival) col_rival = m[rr][c];
      const float row_bar = row_rival * ratio, col_bar = col_rival * ratio;
      if (row_bar > best_score) {
        row_barred[r] = true;
      } else if (col_bar > best_score) {
        col_barred[c] = true;
      } else {
        row_free[r] = col_free[c] = false;
        out.pairs.emplace_back(r, c);
      }
    }
  }
  for (std::size_t r = 0; r < rows; ++r)
    if (row_free[r]) out.free_rows.push_back(r);
  for (std::size_t c = 0; c < cols; ++c)
    if (col_free[c]) out.free_columns.push_back(c);
  return out;
}

float significant_weight(const QuestionIndex& index) {
  const float n = static_cast<float>(index.entries.size());
  const float ratio = n / 15.0f;
  const float sum = ratio + 1.0f;
  return std::log(sum);
}

}  // namespace ask
