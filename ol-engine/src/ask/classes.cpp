#include "ask/classes.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "ask/words.h"
#include "text.h"

namespace ask {

namespace {

// Marks of an arithmetic operation; "×" and "·" arrive as "*", "−" as "-". A tolerance ("±",
// "∓") and a root ("√") work on a value as well, and so does every other mark of arithmetic
// Unicode has: its compatibility forms of the marks ("＋", "－", "∗") and each mathematical symbol
// it names as a plus, a minus, a product, a division, a slash or a root ("∕", "⁄", "⨯", "⊕"),
// but none it names as an order or an equality.
bool operation_mark(std::string_view t) {
  if (t == "*" || t == "/" || t == "+" || t == "-" || t == "^" || t == "\u00f7" || t == "\u00b1" || t == "\u2213" || t == "\u221a")
    return true;
  std::size_t i = 0;
  const char32_t c = utf8_next(t, i);
  if (i != t.size() || c < 0x80) return false;
  UErrorCode err = U_ZERO_ERROR;
  UChar in[2];
  int32_t in_len = 0;
  U16_APPEND_UNSAFE(in, in_len, static_cast<UChar32>(c));
  UChar out[8];
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
  const int32_t len = U_SUCCESS(err) ? unorm2_normalize(nfkc, in, in_len, out, 8, &err) : 0;
  if (U_SUCCESS(err) && len == 1 && out[0] < 0x80 && std::string_view("*/+-^").find(static_cast<char>(out[0])) != std::string_view::npos)
    return true;
  if (u_charType(static_cast<UChar32>(c)) != U_MATH_SYMBOL) return false;
  char name[128];
  err = U_ZERO_ERROR;
  const int32_t n = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &err);
  if (U_FAILURE(err) || n <= 0) return false;
  const std::string_view nm(name, static_cast<std::size_t>(n));
  for (std::string_view not_one : {"LESS", "GREATER", "EQUAL", "PRECEDES", "SUCCEEDS", "EQUIVALENT", "TILDE", "ARROW"})
    if (nm.find(not_one) != std::string_view::npos) return false;
  for (std::string_view one : {"PLUS", "MINUS", "TIMES", "MULTIPLICATION", "DIVISION", "DIVIDES", "ASTERISK", "SLASH", "PRODUCT",
                               "DOT OPERATOR", "BULLET OPERATOR", "ROOT"})
    if (nm.find(one) != std::string_view::npos) return true;
  return false;
}

// Marks that compare a value with a bound: "<", ">", and every mathematical symbol Unicode names
// as an order or an inequality ("\u2272" LESS-THAN OR EQUIVALENT TO, "\u2a7d", "\u2260" NOT
// EQUAL TO, "\u227a" PRECEDES).
bool comparison_mark(std::string_view t) {
  if (t == "<" || t == ">" || t == "!=") return true;
  std::size_t i = 0;
  const char32_t c = utf8_next(t, i);
  if (i != t.size() || c < 0x80 || u_charType(static_cast<UChar32>(c)) != U_MATH_SYMBOL) return false;
  char name[128];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t len = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &err);
  if (U_FAILURE(err) || len <= 0) return false;
  const std::string_view nm(name, static_cast<std::size_t>(len));
  for (std::string_view order : {"LESS-THAN", "GREATER-THAN", "NOT EQUAL", "PRECEDES", "SUCCEEDS"})
    if (nm.find(order) != std::string_view::npos) return true;
  return false;
}

// A word as the lexicon classes it, and whether it is a word of the model.
struct Classed {
  Lexeme lex;
  bool model = false;
};

// A word written with letters that carry marks ("à", "café") as the same letters without them;
// none for a word without such letters, or one that is more than letters and marks.
std::optional<std::string> without_marks(std::string_view word) {
  if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return std::nullopt;
  std::u16string in;
  for (std::size_t i = 0; i < word.size();) {
    const char32_t c = utf8_next(word, i);
    if (c > 0xFFFF) return std::nullopt;
    in.push_back(static_cast<char16_t>(c));
  }
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
  if (U_FAILURE(err)) return std::nullopt;
  std::u16string out(in.size() * 4 + 8, u'\0');
  const int32_t len = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                       reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &err);
  if (U_FAILURE(err)) return std::nullopt;
  std::string folded;
  for (int32_t i = 0; i < len; ++i) {
    const char16_t c = out[static_cast<std::size_t>(i)];
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    if (c >= 0x80) return std::nullopt;
    folded.push_back(static_cast<char>(c));
  }
  return folded;
}

// The class of a word, or of the word an abbreviation stands for ("max": "maximum"); a word no
// lexicon holds as written, written with marked letters, by the same letters without the marks
// ("à": "a").
Classed classify_form(const QuestionIndex& index, std::string_view written, const std::string& text, const std::string& form) {
  Classed c;
  const std::optional<std::string_view> full = abbreviated_word(text);
  c.lex = lexicon_lookup(full ? *full : written);
  c.model = model_word(index, text, form);
  if (c.lex.cls == LexClass::Unknown && !c.model)
    if (const std::optional<std::string> plain = without_marks(written)) {
      c.lex = lexicon_lookup(*plain);
      c.model = model_word(index, *plain, normalize_word(*plain));
    }
  return c;
}

}  // namespace

std::optional<std::string_view> abbreviated_word(std::string_view w) {
  const ReaderWord* r = reader_word(w);
  if (r == nullptr || !r->in(ReaderSet::Abbreviation)) return std::nullopt;
  return r->full;
}

bool model_word(const QuestionIndex& index, std::string_view text, std::string_view form) {
  if (form.empty()) return false;
  if (index.idf.contains(form) || index.idf.contains(capability_word_form(form)) || index.symbols.contains(text) ||
      index.symbol_words.contains(form))
    return true;
  const std::optional<std::string_view> full = abbreviated_word(text);
  return full && index.idf.contains(normalize_word(*full));
}

std::vector<WordClass> classify_tokens(std::span<const AskToken> tokens, const std::vector<TokenForms>& forms,
                                       const std::vector<bool>& unit, const QuestionIndex& index) {
  const std::size_t n = tokens.size();
  std::vector<WordClass> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    const AskToken& t = tokens[k];
    WordClass& c = out[k];
    if (t.kind == AskTokenKind::Number) {
      c.cls = TokenClass::Number;
      continue;
    }
    if (k < unit.size() && unit[k]) {
      c.cls = TokenClass::Unit;
      continue;
    }
    if (t.kind == AskTokenKind::Group) {
      c.cls = TokenClass::List;
      continue;
    }
    if (t.kind == AskTokenKind::Symbol) {
      c.cls = TokenClass::Mark;
      c.operation = operation_mark(t.text);
      if (comparison_mark(t.text)) c.qualifier = Qualifier::Bound;
      continue;
    }
    const TokenForms& f = forms[k];
    const Classed whole = classify_form(index, t.lower, f.text[0], f.index[0]);
    const auto take = [&](const Classed& x) {
      c.qualifier = x.lex.qualifier;
      c.grammar = x.lex.grammar;
      c.pos = x.lex.pos;
      c.model = x.model;
      c.period = x.lex.period;
      c.device = x.lex.device;
      if (x.lex.cls == LexClass::Function) {
        c.cls = TokenClass::Function;
        c.opener = x.lex.grammar == "preposition" || x.lex.grammar == "conjunction";  // not "complex"
      } else if (x.model) {
        c.cls = TokenClass::Model;
      } else {
        c.cls = x.lex.cls == LexClass::Content ? TokenClass::Content : TokenClass::Unknown;
      }
    };
    // A word written with "-" that nothing holds whole, whose pieces joined are a lemma ("de-rated":
    // "derated"), is that word.
    Classed joined;
    if (f.text.size() > 1 && !whole.model && whole.lex.cls == LexClass::Unknown) {
      std::string w;
      for (std::size_t i = 1; i < f.text.size(); ++i) w += f.text[i];
      joined = classify_form(index, w, w, normalize_word(w));
    }
    if (f.text.size() == 1 || whole.model || whole.lex.cls != LexClass::Unknown) {
      take(whole);
    } else if (joined.lex.cls == LexClass::Content) {
      take(joined);
    } else {
      // A word written with "-" that nothing holds whole: by its pieces.
      bool every_model = true, unknown = false, every_function = true;
      Qualifier q = Qualifier::None;
      std::string_view grammar;
      std::uint8_t pos = 0;
      for (std::size_t i = 1; i < f.text.size(); ++i) {
        const Classed p = classify_form(index, f.text[i], f.text[i], f.index[i]);
        pos = p.lex.pos;  // the last piece heads the word ("final-year": a noun)
        every_model = every_model && p.model;
        unknown = unknown || (p.lex.cls == LexClass::Unknown && !p.model);
        every_function = every_function && p.lex.cls == LexClass::Function;
        c.period = c.period || p.lex.period;
        c.device = p.lex.device;  // the last piece heads the word ("circuit-breaker")
        if (q == Qualifier::None && p.lex.qualifier != Qualifier::None) q = p.lex.qualifier;
        if (grammar.empty()) grammar = p.lex.grammar;
      }
      c.model = every_model;
      c.qualifier = q;
      c.grammar = grammar;
      c.pos = pos;
      c.cls = every_model    ? TokenClass::Model
              : unknown      ? TokenClass::Unknown
              : every_function ? TokenClass::Function
                               : TokenClass::Content;
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    out[k].written = out[k].qualifier;
    if (!out[k].word()) {
      out[k].approximation = in_reader_set(ReaderSet::Approximation, tokens[k].text);  // "~"
      continue;
    }
    const std::string& w = forms[k].text[0];
    out[k].approximation = in_reader_set(ReaderSet::Approximation, w);
    out[k].ordinary = in_reader_set(ReaderSet::Ordinary, w);
  }
  // A phrase that gives a value a tolerance ("give or take", "plus or minus") bounds the value
  // wherever it stands: its first and last word are a bound.
  for (std::size_t k = 0; k + 2 < n; ++k)
    if (out[k].word() && out[k + 1].word() && out[k + 2].word() &&
        in_reader_set(ReaderSet::Tolerance, forms[k].text[0] + " " + forms[k + 1].text[0] + " " + forms[k + 2].text[0]))
      for (const std::size_t j : {k, k + 2}) out[j].qualifier = out[j].written = Qualifier::Bound;
  // A preposition (or an adverb particle) of extent, of time or of comparison qualifies a value
  // only where the value is its object: the next token, past "of", "to" and plain adverbs, is a
  // number ("over 400 V", "in excess of 5 A", "under just 2 A"), or for a time an adverb or an
  // event. Before anything else it is plain ("under load", "above sea level", "after the fault",
  // "like to know").
  for (std::size_t k = 0; k < n; ++k) {
    WordClass& c = out[k];
    if (c.cls != TokenClass::Function || (c.grammar != "preposition" && c.grammar != "particle") ||
        (c.qualifier != Qualifier::Bound && c.qualifier != Qualifier::Time && c.qualifier != Qualifier::Comparison))
      continue;
    std::size_t j = k + 1;
    while (j < n && (is_word(tokens[j], "of") || is_word(tokens[j], "to") ||
                     (out[j].cls == TokenClass::Content && out[j].grammar == "adverb" && !out[j].qualifies())))
      ++j;
    bool object = j < n && out[j].cls == TokenClass::Number;
    // A time's object may be an adverb ("until recently") or an event: a noun phrase no word of the
    // model is in ("before the retrofit", "after the upgrade"; not "after the fault").
    if (!object && c.qualifier == Qualifier::Time) {
      object = j > k + 1 && out[j - 1].cls == TokenClass::Content && out[j - 1].grammar == "adverb" &&
               (j >= n || !out[j].word() || out[j].cls == TokenClass::Function);
      std::size_t h = j;
      while (h < n && out[h].cls == TokenClass::Function && (out[h].grammar == "article" || out[h].grammar == "determiner")) ++h;
      std::size_t e = h;
      while (e < n && tokens[e].kind == AskTokenKind::Word && (out[e].cls == TokenClass::Content || out[e].cls == TokenClass::Unknown))
        ++e;
      object = object || (e > h && out[e - 1].noun() && (e >= n || out[e].cls != TokenClass::Model));
    }
    if (!object) c.qualifier = Qualifier::None;
  }
  // Words that together bound a value though each is plain ("north of", "tops", "at a push"): every
  // word of the phrase is a bound, the longest phrase first.
  for (std::size_t k = 0; k < n; ++k) {
    if (!out[k].word()) continue;
    std::string phrase;
    std::size_t found = 0;
    for (std::size_t len = 1; len <= 4 && k + len <= n && out[k + len - 1].word(); ++len) {
      phrase += (len > 1 ? " " : "") + forms[k + len - 1].text[0];
      if (in_reader_set(ReaderSet::BoundPhrase, phrase)) found = len;
    }
    // (A word of extent after "or" with no object bounds the value, "415 V or above"; "more or less"
    // only approximates it.)
    if (found > 0 && k > 0 && is_word(tokens[k - 1], "more") && is_word(tokens[k], "or")) found = 0;
    for (std::size_t j = k; j < k + found; ++j) out[j].qualifier = out[j].written = Qualifier::Bound;
    if (found > 0) k += found - 1;
  }
  // The letters of an ordinal written onto its number ("21st", "2nd") are the number's.
  for (std::size_t k = 1; k < n; ++k)
    if (tokens[k - 1].kind == AskTokenKind::Number && ordinal_after(tokens, k - 1)) {
      out[k] = WordClass();
      out[k].cls = TokenClass::Number;
    }
  // "times" multiplies only what follows a number ("3 times 20 A", "two times the current"); else it
  // is the plural of "time" ("run times").
  for (std::size_t k = 0; k < n; ++k)
    if (is_word(tokens[k], "times") &&
        !(k > 0 && (out[k - 1].cls == TokenClass::Number || out[k - 1].grammar == "numeral")))
      out[k].qualifier = Qualifier::None;
  // "well" of "as well" adds, it corrects nothing.
  for (std::size_t k = 1; k < n; ++k)
    if (is_word(tokens[k], "well") && is_word(tokens[k - 1], "as")) out[k].qualifier = Qualifier::None;
  // A modal of what may or would be, linking a name to a number ("VL would be 400 V", "the current
  // might be 20 A"), hedges the value; elsewhere it is plain ("what would the power be").
  for (std::size_t k = 0; k + 2 < n; ++k)
    if (out[k].cls == TokenClass::Function && out[k].grammar == "modal" &&
        (is_word(tokens[k], "would") || is_word(tokens[k], "might") || is_word(tokens[k], "may") ||
         is_word(tokens[k], "could") || is_word(tokens[k], "should")) &&
        is_word(tokens[k + 1], "be") && out[k + 2].cls == TokenClass::Number)
      out[k].qualifier = out[k].written = Qualifier::Condition;
  // A conjunction of condition right after a value, its clause naming nothing the model reads and
  // stating no number ("VL = 400 V, supposing the tap is central", "400 V, if that"), puts a
  // condition on that value; opening a clause that states one it is plain ("20 A, if the pf is
  // 0.8").
  for (std::size_t k = 1; k < n; ++k) {
    if (out[k].cls != TokenClass::Function || out[k].grammar != "conjunction" ||
        !(is_word(tokens[k], "if") || is_word(tokens[k], "assuming") || is_word(tokens[k], "supposing") ||
          is_word(tokens[k], "provided") || is_word(tokens[k], "providing")))
      continue;
    std::size_t b = k - 1;
    if (tokens[b].kind == AskTokenKind::Symbol && tokens[b].text == "," && b > 0) --b;
    if (!(out[b].cls == TokenClass::Unit || out[b].cls == TokenClass::Number)) continue;
    bool names = false;
    std::size_t j = k + 1;
    for (; j < n && !(tokens[j].kind == AskTokenKind::Symbol && std::string_view(",.;:?!()").find(tokens[j].text) != std::string_view::npos); ++j)
      names = names || out[j].cls == TokenClass::Number || out[j].cls == TokenClass::Model;
    if (!names) out[k].qualifier = out[k].written = Qualifier::Condition;
  }
  // A bound's noun after a period of time, heading its phrase, is a time of day or year and
  // bounds no value ("over the evening peak", "during the summer maximum"); before a noun it
  // still does ("the evening peak current").
  for (std::size_t k = 1; k < n; ++k)
    if (out[k].qualifier == Qualifier::Bound && out[k].cls == TokenClass::Content && out[k].grammar == "noun" &&
        out[k - 1].period && out[k - 1].cls == TokenClass::Content &&
        !(k + 1 < n && out[k + 1].word() && out[k + 1].cls != TokenClass::Function && out[k + 1].noun()))
      out[k].qualifier = out[k].written = Qualifier::None;
  return out;
}

}  // namespace ask
