// The question reader's tokens and word forms: every text the search and the reader look at (a
// question, a search text, a documented question, a capability's texts) is cut into the same
// tokens and its words reduced to the same index forms, so that a word of a question meets the
// same word in the index. The forms of a question's words are made once for its tokens
// (token_forms), and the steps that read them take them from there.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ask {

enum class AskTokenKind : std::uint8_t {
  Word = 0,    // letters, digits and "_", with inner hyphens and apostrophes
  Number = 1,  // a decimal number with its sign, fraction and exponent
  Group = 2,   // "[" to its matching "]", or a parenthesised list of 2 to 2000 numbers
  Symbol = 3,  // any other single character
};

struct AskToken {
  std::string lower;  // full lower case of `text` (a parenthesised list: a copy of `text`)
  std::string text;   // the characters after the character map (a parenthesised list: rebuilt)
  double value;       // a Number's value; NaN for the other kinds
  bool space_before;  // the token begins the text or follows white space
  AskTokenKind kind;
};

// Words that carry no meaning of their own, compared byte for byte with lower-case words.
inline constexpr std::array<std::string_view, 110> STOP_WORDS = {
    "a",      "an",      "the",       "of",     "in",       "on",     "at",       "to",       "for",     "and",
    "or",     "is",      "are",       "was",    "were",     "be",     "been",     "by",       "with",    "from",
    "as",     "that",    "this",      "these",  "those",    "it",     "its",      "what",     "which",   "who",
    "whom",   "find",    "compute",   "calculate", "determine", "given", "give",   "using",    "use",     "how",
    "does",   "do",      "if",        "when",   "where",    "there",  "then",     "than",     "into",    "per",
    "has",    "have",    "had",       "will",   "would",    "can",    "could",    "should",   "must",    "we",
    "you",    "your",    "our",       "i",      "me",       "my",     "they",     "their",    "he",      "she",
    "his",    "her",     "them",      "so",     "such",     "each",   "any",      "all",      "some",    "about",
    "after",  "before",  "over",      "under",  "between",  "through", "during",  "out",      "up",      "down",
    "off",    "not",     "no",        "only",   "also",     "very",   "just",     "please",   "evaluate", "obtain",
    "get",    "whats",   "what's",    "let",    "suppose",  "assume", "consider", "value",    "result",  "answer",
};

bool is_stop_word(std::string_view word);

// The tokens of a text: the first 2000 characters are read, at most 400 tokens are made.
std::vector<AskToken> tokenize(std::string_view text);

// The index form of a (lower-case) word: single Greek letters spelled out, simple plurals folded.
std::string normalize_word(std::string_view word);
// The form the capabilities' words write a word in where a question may write another ("rated":
// "rating"); the word itself for any other.
std::string_view capability_word_form(std::string_view word);

// The content words of a text in index form, in order, duplicates kept: word tokens without
// apostrophes, stop words dropped, plus the pieces of hyphenated words. With `run`, every word of
// the text is added to it besides, in index form and in order, stop words kept.
std::vector<std::string> text_words(std::string_view text, std::vector<std::string>* run = nullptr);
// text_words without the pieces of hyphenated words.
std::vector<std::string> content_words(std::string_view text);

// The text with every apostrophe removed.
std::string without_apostrophes(std::string_view s);

// The forms of a word token that the reader looks up: the whole word and, for a word written
// with "-", each piece, lower case without apostrophes (`text`), and the index form of each
// (`index`). A word's "-" stands before a letter, so no piece is empty.
struct TokenForms {
  std::vector<std::string> text, index;
  // The pieces at "-": the forms after the whole word, or the whole word for a word without "-".
  std::span<const std::string> text_pieces() const { return pieces(text); }
  std::span<const std::string> index_pieces() const { return pieces(index); }

 private:
  static std::span<const std::string> pieces(const std::vector<std::string>& f) {
    return f.size() > 1 ? std::span<const std::string>(f).subspan(1) : std::span<const std::string>(f);
  }
};

// The forms of every token (empty for a token that is no word), made once for a question's
// tokens: the steps that read its words take them from here rather than reduce the words again.
std::vector<TokenForms> token_forms(std::span<const AskToken> tokens);

// The names with a number that a text writes: each word followed by a whole number ("transformer
// 1" of "rating of transformer 1"), as (the word in index form without apostrophes, the digits),
// in text order; stop words included.
std::vector<std::pair<std::string, std::string>> numbered_names_in(std::string_view text);

// Character classes of the tokenizer: an ASCII letter or a Unicode Alphabetic character; a
// character of general category N; an upper-case character (Unicode Uppercase).
bool ask_is_letter(char32_t c);
bool ask_is_numeric(char32_t c);
bool ask_is_uppercase(char32_t c);

}  // namespace ask
