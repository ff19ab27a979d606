// The reader of typed math text ("2x^2 - 3x + 1", "sin**2(x) + cos**2(x)", "sqrt(x*y)/(1+t)"):
// the text is normalised (powers written ^, typographic signs, brackets, powers of functions,
// implicit products), cut into tokens with the lexical rules of Python expressions, parsed with
// the grammar of Python expressions into a tree in which only the arithmetic subset keeps its
// structure, and that subset becomes an exact expression. User text is bounded: 300 characters,
// four function-power rewrites, 160 tree units.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sym/expr.h"

inline constexpr std::size_t MATH_TEXT_MAX_CHARS = 300;
inline constexpr std::uint64_t MATH_TREE_LIMIT = 160;

// The expression a math text stands for, or the message saying why it has none.
std::variant<Expr, std::string> sympify_text(std::string_view text);

// ---- normalisation and tokens ---------------------------------------------------------------

// The rewritten text; none when the text is empty after trimming Unicode white space or has
// more than 300 characters as given (sympify_text: "the expression is missing or too long").
std::optional<std::string> normalize_math_text(std::string_view text);
// re.sub(pattern, replacement, text) with a template replacement; the text unchanged when the
// substitution fails.
std::string mathtext_rewrite(std::string_view pattern, std::string_view replacement, std::string_view text);

enum class MathTokenKind : std::uint8_t { Number, Name, String, Op, End };
struct MathToken {
  MathTokenKind kind;
  std::string text;  // the literal, the name or the operator; empty for String and End
};
// The tokens of a rewritten text, ending with one End; none when the text is not made of tokens
// (an unknown character, an unterminated string, unbalanced brackets, a second line).
std::optional<std::vector<MathToken>> tokenize_math_text(std::string_view text);

// ---- parse tree -----------------------------------------------------------------------------

struct ParseNode {
  enum class Kind : std::uint8_t { Int, Float, Literal, Name, Binary, Unary, Call, Opaque };
  Kind kind = Kind::Literal;
  char op = 0;                     // Binary: + - * / and ^ for **; Unary: + -
  mpz_class integer;               // Int
  double number = 0.0;             // Float
  std::string text;                // Name: the identifier; Call: the callee
  std::vector<ParseNode> children; // Binary: left, right; Unary: operand; Call: positional args
  std::uint64_t keyword_size = 0;  // Call
  std::uint64_t size = 1;          // the node's size in units (for Opaque the stored size)
};

// The tree of a token list, or none on a syntax error.
std::optional<ParseNode> parse_math_tokens(const std::vector<MathToken>& tokens);
// A number token's text: an Int, a Float or (imaginary) a Literal; none when it is no literal.
std::optional<ParseNode> parse_number_literal(std::string_view text);
// Units of the tree: numbers and literals 1, names 2, operators 2 plus their operands, calls 3
// plus arguments and keyword sizes, opaque nodes what they recorded.
std::uint64_t ast_size(const ParseNode& node);

// ---- conversion -----------------------------------------------------------------------------

// The arithmetic subset of a tree as an expression, or a message quoting `text`.
std::variant<Expr, std::string> ast_to_expr(const ParseNode& node, std::string_view text);
// |value| of a constant expression, or none (a symbol, or no float value).
std::optional<double> exponent_magnitude(const Expr& e);
// zoo or nan anywhere in the expression.
bool expr_has_undefined(const Expr& e);
