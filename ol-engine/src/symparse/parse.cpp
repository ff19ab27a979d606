// The parser of math text: the grammar of Python expressions by recursive descent. Numbers,
// names, + - * / **, unary signs and calls of a name keep their structure; every other construct
// is read in full and kept only as its size.
#include <algorithm>
#include <array>

#include "decimal.h"
#include "symparse/mathtext.h"

namespace {

using Node = ParseNode;
using Res = std::optional<Node>;
using K = ParseNode::Kind;

// Words that can't serve as names: atom() refuses them as operands, primary() after a "." and
// conditional() as lambda parameters. True, False and None are listed too, but atom() turns those
// three into literals before it looks here.
constexpr std::array<std::string_view, 35> kKeywords = {
    "False", "None",   "True",  "and",      "as",       "assert", "async",  "await",  "break",
    "class", "continue", "def", "del",      "elif",     "else",   "except", "finally", "for",
    "from",  "global", "if",    "import",   "in",       "is",     "lambda", "nonlocal", "not",
    "or",    "pass",   "raise", "return",   "try",      "while",  "with",   "yield"};

bool is_keyword(std::string_view s) {
  for (auto k : kKeywords) {
    if (s == k) return true;
  }
  return false;
}

// Keeps the weight of a construct and drops its structure. The node has no children, so ast_size()
// can't recompute the number and returns it as stored; the caller adds up the parts it read
// beforehand.
Node opaque(std::uint64_t size) {
  Node n;
  n.kind = K::Opaque;
  n.size = size;
  return n;
}

Node literal() { return Node{}; }

// The left operand goes in first, which matters for -, / and ^. The size follows the Binary rule
// of ast_size(): 2*x is 1 + 2 + 2 = 5, and 2*x + 1 is 5 + 1 + 2 = 8. An operand may be Opaque
// while the node around it keeps its structure.
Node binary(Node l, Node r, char op) {
  Node n;
  n.kind = K::Binary;
  n.op = op;
  n.size = l.size + r.size + 2;
  n.children.reserve(2);
  n.children.push_back(std::move(l));
  n.children.push_back(std::move(r));
  return n;
}

// Precedence levels are methods, each calling the next tighter one, and i_ is the one shared
// cursor. On success a method leaves i_ just after what it read. On failure it returns none with
// i_ wherever it stopped; nothing backtracks, so a caller must pass the failure up and not try
// another rule.
class Parser {
 public:
  explicit Parser(const std::vector<MathToken>& t) : t_(t) {}

  Res whole() {
    // A list with just End has nothing to parse, and an empty one would make cur() read out of
    // range.
    if (t_.size() <= 1) return std::nullopt;
    Res node = expr_top();
    if (!node) return std::nullopt;
    // A comma at the top level makes a tuple, which turns opaque: "x, y" is 2 + 2 + 2 = 6. A
    // trailing comma is accepted, hence the test for End after each one.
    if (op(",")) {
      std::uint64_t size = node->size;
      while (op(",")) {
        next();
        if (end()) break;
        Res item = expr_top();
        if (!item) return std::nullopt;
        size += item->size;
      }
      node = opaque(size + 2);
    }
    // Leftover tokens are a syntax error: "x y" reads x and stops here at y.
    if (!end()) return std::nullopt;
    return node;
  }

 private:
  const MathToken& cur() const { return t_[i_]; }
  bool end() const { return cur().kind == MathTokenKind::End; }
  // Stays on End, so cur() remains in range as long as the list ends with that token.
  void next() {
    if (!end()) ++i_;
  }
  bool op(std::string_view s) const { return cur().kind == MathTokenKind::Op && cur().text == s; }
  bool word(std::string_view s) const { return cur().kind == MathTokenKind::Name && cur().text == s; }
  bool word_at(std::size_t k, std::string_view s) const {
    return k < t_.size() && t_[k].kind == MathTokenKind::Name && t_[k].text == s;
  }
  bool take_op(std::string_view s) {
    if (!op(s)) return false;
    next();
    return true;
  }

  Res expr_top() {
    if (take_op("*")) {
      Res n = bitor_level();
      if (!n) return std::nullopt;
      return opaque(n->size + 2);
    }
    Res c = conditional();
    if (!c) return std::nullopt;
    if (take_op(":=")) {
      Res c2 = conditional();
      if (!c2) return std::nullopt;
      return opaque(c->size + c2->size + 1);
    }
    return c;
  }

  Res conditional() {
    if (word("lambda")) {
      next();
      std::uint64_t params = 0;
      // End is neither ":" nor an accepted token, so an unfinished lambda fails here instead of
      // looping forever.
      while (!op(":")) {
        if (cur().kind == MathTokenKind::Name && !is_keyword(cur().text)) {
          ++params;
        } else if (!(op("**") || op("*") || op(",") || op("/") || op("="))) {
          return std::nullopt;
        }
        next();
      }
      next();
      Res body = conditional();
      if (!body) return std::nullopt;
      // Two units per parameter: "lambda x, y: x" is 2 + 2 * 2 + 2 = 8.
      return opaque(body->size + 2 * params + 2);
    }
    Res d = disjunction();
    if (!d) return std::nullopt;
    if (!word("if")) return d;
    next();
    Res c = disjunction();
    if (!c || !word("else")) return std::nullopt;
    next();
    // Recursing here groups chained forms to the right: "a if b else c if d else e" has "c if d
    // else e" as its else branch.
    Res e = conditional();
    if (!e) return std::nullopt;
    return opaque(d->size + c->size + e->size + 1);
  }

  Res disjunction() { return bool_level("or", &Parser::conjunction); }
  Res conjunction() { return bool_level("and", &Parser::not_comparison); }

  // Without the keyword the operand passes through unchanged, so plain arithmetic keeps its tree.
  // A chain is one flat node: "x or y or z" is 2 + 2 + 2 + 2 = 8, with the extra 2 added once.
  Res bool_level(std::string_view keyword, Res (Parser::*operand)()) {
    Res first = (this->*operand)();
    if (!first || !word(keyword)) return first;
    std::uint64_t size = first->size;
    while (word(keyword)) {
      next();
      Res o = (this->*operand)();
      if (!o) return std::nullopt;
      size += o->size;
    }
    return opaque(size + 2);
  }

  // A comparison operator at the cursor is consumed (true); "not" without "in" fails.
  std::optional<bool> comparison_operator() {
    if (op("<") || op(">") || op("==") || op(">=") || op("<=") || op("!=") || word("in")) {
      next();
      return true;
    }
    if (word("not")) {
      // An operand has just ended here, so "not" can be nothing but the first half of "not in".
      if (!word_at(i_ + 1, "in")) return std::nullopt;
      next();
      next();
      return true;
    }
    if (word("is")) {
      next();
      if (word("not")) next();
      return true;
    }
    return false;
  }

  Res not_comparison() {
    if (word("not")) {
      next();
      Res n = not_comparison();
      if (!n) return std::nullopt;
      return opaque(n->size + 2);
    }
    Res first = bitor_level();
    if (!first) return std::nullopt;
    std::uint64_t ops = 0, size = first->size;
    for (;;) {
      auto c = comparison_operator();
      if (!c) return std::nullopt;
      if (!*c) break;
      Res o = bitor_level();
      if (!o) return std::nullopt;
      ++ops;
      size += o->size;
    }
    if (ops == 0) return first;
    // One unit per operator plus one: "x < y < z" is 2 + 6 + 1 = 9.
    return opaque(ops + size + 1);
  }

  // Reads operands joined by operators of one level and folds them to the left, so 8 - 3 - 2
  // becomes (8 - 3) - 2. A lone operand is returned as it is.
  template <std::size_t N>
  Res binary_level(const std::array<std::string_view, N>& ops, Res (Parser::*operand)()) {
    Res left = (this->*operand)();
    if (!left) return std::nullopt;
    for (;;) {
      if (cur().kind != MathTokenKind::Op) return left;
      std::string_view found;
      for (auto o : ops) {
        if (cur().text == o) found = o;
      }
      if (found.empty()) return left;
      next();
      Res right = (this->*operand)();
      if (!right) return std::nullopt;
      // The length test matters because just the first character is compared: without it "//"
      // would become a division. The remaining operators reduce both sides to a size.
      if (found.size() == 1 && (found[0] == '+' || found[0] == '-' || found[0] == '*' || found[0] == '/')) {
        left = binary(std::move(*left), std::move(*right), found[0]);
      } else {
        left = opaque(left->size + right->size + 2);
      }
    }
  }

  // From loosest to tightest, ending in power(). In 1 + 2*x the product is read one level below
  // the sum and becomes the right child of +. The "^" in this ladder is the bitwise operator; a
  // Binary node with op '^' comes from "**" in power().
  Res bitor_level() { return binary_level(std::array<std::string_view, 1>{"|"}, &Parser::xor_level); }
  Res xor_level() { return binary_level(std::array<std::string_view, 1>{"^"}, &Parser::bitand_level); }
  Res bitand_level() { return binary_level(std::array<std::string_view, 1>{"&"}, &Parser::shift_level); }
  Res shift_level() { return binary_level(std::array<std::string_view, 2>{"<<", ">>"}, &Parser::sum_level); }
  Res sum_level() { return binary_level(std::array<std::string_view, 2>{"+", "-"}, &Parser::term_level); }
  Res term_level() { return binary_level(std::array<std::string_view, 5>{"*", "/", "//", "%", "@"}, &Parser::power); }

  // A sign takes a whole power as its operand, so -x**2 is -(x**2). The exponent is read by
  // power() again, which admits 2**-x and groups 2**3**2 as 2**(3**2).
  Res power() {
    if (op("+") || op("-")) {
      // Copied before next(), after which cur() is the operand's first token.
      const char sign = cur().text[0];
      next();
      Res operand = power();
      if (!operand) return std::nullopt;
      Node n;
      n.kind = K::Unary;
      n.op = sign;
      n.size = operand->size + 2;
      n.children.push_back(std::move(*operand));
      return n;
    }
    if (take_op("~")) {
      Res operand = power();
      if (!operand) return std::nullopt;
      return opaque(operand->size + 2);
    }
    if (word("await")) return std::nullopt;
    Res p = primary();
    if (!p || !take_op("**")) return p;
    Res e = power();
    if (!e) return std::nullopt;
    return binary(std::move(*p), std::move(*e), '^');
  }

  // Applies calls, subscripts and attributes from left to right. When call() or subscript() fails,
  // p becomes none and the loop ends with that failure. Subscripts and attributes give opaque
  // nodes, so a call on one of them is opaque as well.
  Res primary() {
    Res p = atom();
    while (p) {
      if (op("(")) {
        p = call(std::move(*p));
      } else if (op("[")) {
        p = subscript(std::move(*p));
      } else if (op(".")) {
        next();
        if (cur().kind != MathTokenKind::Name || is_keyword(cur().text)) return std::nullopt;
        next();
        p = opaque(p->size + 2);
      } else {
        break;
      }
    }
    return p;
  }

  Res atom() {
    const MathToken& t = cur();
    switch (t.kind) {
      case MathTokenKind::Name:
        if (t.text == "True" || t.text == "False" || t.text == "None") {
          next();
          return literal();
        }
        if (is_keyword(t.text)) return std::nullopt;
        {
          Node n;
          n.kind = K::Name;
          n.text = t.text;
          n.size = 2;
          next();
          return n;
        }
      case MathTokenKind::String:
        while (cur().kind == MathTokenKind::String) next();
        // Adjacent strings count as one literal of size 1.
        return literal();
      case MathTokenKind::Number: {
        // The tokenizer gathers digits, letters and points greedily, so a malformed token such as
        // 1.2.3 is refused here.
        Res n = parse_number_literal(t.text);
        if (n) next();
        return n;
      }
      case MathTokenKind::Op:
        if (t.text == "(") return parenthesised();
        if (t.text == "[") return list_display();
        if (t.text == "{") return brace_display();
        if (t.text == "...") {
          next();
          return literal();
        }
        return std::nullopt;
      case MathTokenKind::End: return std::nullopt;
    }
    return std::nullopt;
  }

  Res parenthesised() {
    next();
    if (take_op(")")) return opaque(2);
    Res e = expr_top();
    if (!e) return std::nullopt;
    if (word("for")) {
      Res c = comprehension(std::move(*e));
      if (!c || !take_op(")")) return std::nullopt;
      return c;
    }
    // Plain parentheses add neither node nor size: (x + 1) gives the same tree as x + 1. With a
    // comma they make a tuple, and "(x, y)" is 2 + 4 = 6.
    if (take_op(")")) return e;
    std::uint64_t size = e->size;
    while (take_op(",")) {
      if (op(")")) break;
      Res item = expr_top();
      if (!item) return std::nullopt;
      size += item->size;
    }
    if (!take_op(")")) return std::nullopt;
    return opaque(2 + size);
  }

  // "[]" is 2 and "[x, 1]" is 2 + 2 + 1 = 5. A missing "]" can't loop forever, since expr_top()
  // fails on End.
  Res list_display() {
    next();
    std::uint64_t size = 0;
    while (!op("]")) {
      Res item = expr_top();
      if (!item) return std::nullopt;
      if (word("for")) {
        Res c = comprehension(std::move(*item));
        if (!c) return std::nullopt;
        size += c->size;
        break;
      }
      size += item->size;
      if (take_op(",")) continue;
      if (op("]")) break;
      return std::nullopt;
    }
    if (!take_op("]")) return std::nullopt;
    return opaque(2 + size);
  }

  Res brace_display() {
    next();
    // Sets and dictionaries share this loop, so keys and values are listed alike, as sizes. "{x:
    // y}" is 1 + 2 + 2 = 5.
    std::vector<std::uint64_t> items;
    while (!op("}")) {
      take_op("**");
      Res item = expr_top();
      if (!item) return std::nullopt;
      items.push_back(item->size);
      if (take_op(":")) {
        Res value = conditional();
        if (!value) return std::nullopt;
        items.push_back(value->size);
      }
      if (op("}")) break;
      if (take_op(",")) continue;
      if (word("for")) {
        // The last entry was pushed in this same pass, so back() is valid. In "key: value for ..."
        // it is the value; the key's size stays in items and still counts in the sum.
        Node element = opaque(items.back());  // only its size matters from here on
        items.pop_back();
        Res c = comprehension(std::move(element));
        if (!c) return std::nullopt;
        items.push_back(c->size);
        break;
      }
      return std::nullopt;
    }
    if (!take_op("}")) return std::nullopt;
    std::uint64_t size = 1;
    for (auto s : items) size += s;
    return opaque(size);
  }

  // Entered on "(". A plain name with positional and keyword arguments stays a Call, though a
  // keyword argument leaves just its size. A "*", "**" or generator argument makes star_size
  // nonzero and so the whole call opaque.
  Res call(Node callee) {
    next();
    std::vector<Node> positional;
    std::uint64_t keyword_size = 0, star_size = 0;
    bool keywords_seen = false;
    while (!take_op(")")) {
      // Two tokens tell n=2 from an expression that begins with a name. "==" is a token of its
      // own, so f(x == 1) has a positional argument.
      if (cur().kind == MathTokenKind::Name && i_ + 1 < t_.size() && t_[i_ + 1].kind == MathTokenKind::Op &&
          t_[i_ + 1].text == "=") {
        next();
        next();
        Res v = conditional();
        if (!v) return std::nullopt;
        keyword_size += v->size + 1;
        keywords_seen = true;
      } else if (take_op("*")) {
        Res v = conditional();
        if (!v) return std::nullopt;
        star_size += v->size + 2;
      } else if (take_op("**")) {
        Res v = conditional();
        if (!v) return std::nullopt;
        star_size += v->size + 1;
        keywords_seen = true;
      } else {
        Res e = conditional();
        if (!e) return std::nullopt;
        if (word("for")) {
          Res c = comprehension(std::move(*e));
          if (!c) return std::nullopt;
          star_size += c->size;
        } else if (keywords_seen) {
          // A plain positional argument can't follow a keyword or "**" argument: f(n=1, x) fails.
          return std::nullopt;
        } else {
          positional.push_back(std::move(*e));
        }
      }
      // After a comma the loop head tests for ")" again, so f(x,) is accepted while f(x y) fails
      // on the missing comma.
      if (take_op(")")) break;
      if (!take_op(",")) return std::nullopt;
    }
    std::uint64_t positional_size = 0;
    for (const Node& a : positional) positional_size += a.size;
    if (callee.kind == K::Name && star_size == 0) {
      Node n;
      n.kind = K::Call;
      n.text = std::move(callee.text);
      n.keyword_size = keyword_size;
      // f(x, n=2) is 3 + 2 + (1 + 1) = 7.
      n.size = 3 + positional_size + keyword_size;
      n.children = std::move(positional);
      return n;
    }
    // A name has size 2, so 2 + 1 agrees with the 3 of a Call: f(*x) is 2 + 1 + (2 + 2) = 7.
    return opaque(callee.size + 1 + positional_size + keyword_size + star_size);
  }

  Res subscript(Node base) {
    next();
    std::uint64_t size = base.size + 2;
    // One outer pass per index between commas, one inner pass per part between colons; a part may
    // be absent, as in a[:2]. A slice costs one unit however many colons it has: a[1:2, x] is 2 +
    // 2 + (1 + 1 + 1) + 2 = 9.
    for (;;) {
      bool colon = false;
      for (;;) {
        if (!(op(",") || op(":") || op("]"))) {
          Res part = conditional();
          if (!part) return std::nullopt;
          size += part->size;
        }
        if (!take_op(":")) break;
        colon = true;
      }
      if (colon) ++size;
      if (take_op(",")) continue;
      if (!take_op("]")) return std::nullopt;
      return opaque(size);
    }
  }

  // Entered on "for"; the closing bracket is left to the caller. "x for y in z if w" is (2 + 1) +
  // (2 + 2 + 1) + 2 = 10.
  Res comprehension(Node element) {
    std::uint64_t size = element.size + 1;
    while (word("for")) {
      next();
      // The target is read below the comparison level, which would otherwise take "in" as its
      // operator.
      Res target = bitor_level();
      if (!target || !word("in")) return std::nullopt;
      next();
      // A disjunction, not a conditional, so that a following "if" is left to be read as a filter.
      Res iterable = disjunction();
      if (!iterable) return std::nullopt;
      size += target->size + iterable->size + 1;
      while (word("if")) {
        next();
        Res condition = disjunction();
        if (!condition) return std::nullopt;
        size += condition->size;
      }
    }
    return opaque(size);
  }

  // Held by reference, so the token list must outlive the parser.
  const std::vector<MathToken>& t_;
  std::size_t i_ = 0;
};

// "_" only between two hexadecimal digits, then removed; none when the rule is broken.
std::optional<std::string> strip_underscores(std::string_view s) {
  // Knows lower-case digits alone, so the text must be lowered first. "1_000" gives "1000";
  // "1__0", "_1" and "1_" give none.
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '_') {
      out += s[i];
      continue;
    }
    if (i == 0 || i + 1 == s.size() || !hex(s[i - 1]) || !hex(s[i + 1])) return std::nullopt;
  }
  return out;
}

bool all_digits(std::string_view s) {
  // Empty text yields true, so the callers test for it first.
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<ParseNode> parse_math_tokens(const std::vector<MathToken>& tokens) { return Parser(tokens).whole(); }

// The text must not be empty, because its last character is read. The radix prefix is tried first:
// in 0x1e5 the "e" is a digit, not the start of an exponent.
std::optional<ParseNode> parse_number_literal(std::string_view text) {
  std::string low(text);
  for (char& c : low) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (low.size() > 1 && low[0] == '0' && (low[1] == 'x' || low[1] == 'o' || low[1] == 'b')) {
    const int radix = low[1] == 'x' ? 16 : low[1] == 'o' ? 8 : 2;
    std::string_view rest = std::string_view(low).substr(2);
    // One underscore may follow the prefix: 0x_ff is 255.
    if (!rest.empty() && rest[0] == '_') rest.remove_prefix(1);
    auto digits = strip_underscores(rest);
    if (!digits || digits->empty()) return std::nullopt;
    for (char c : *digits) {
      const int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
      // Refuses 0b12, and letters beyond f through the 99. The mpz_class constructor throws on
      // digits outside its radix, so the check has to come first.
      if (v >= radix) return std::nullopt;
    }
    Node n;
    n.kind = K::Int;
    n.integer = mpz_class(*digits, radix);
    return n;
  }
  if (low.back() == 'j') {
    if (low.size() < 2 || !parse_number_literal(std::string_view(low).substr(0, low.size() - 1))) return std::nullopt;
    // The value is dropped: 2.5j is a literal of size 1.
    return literal();
  }
  auto body = strip_underscores(low);
  if (!body || body->empty()) return std::nullopt;
  const std::string& s = *body;
  if (all_digits(s)) {
    // 007 is refused while 0 and 000 are zero. 07.5 isn't affected, as its point keeps it out of
    // this branch.
    if (s.size() > 1 && s[0] == '0' && s.find_first_not_of('0') != std::string::npos) return std::nullopt;
    Node n;
    n.kind = K::Int;
    n.integer = mpz_class(s, 10);
    return n;
  }
  const std::size_t e = s.find('e');
  // Without an "e", npos makes the mantissa the whole text. 1.5e-3 splits into "1.5" and, past the
  // sign, "3"; 1e fails for want of exponent digits.
  std::string_view mantissa = std::string_view(s).substr(0, e);
  if (e != std::string::npos) {
    std::string_view exp = std::string_view(s).substr(e + 1);
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.remove_prefix(1);
    if (exp.empty() || !all_digits(exp)) return std::nullopt;
  }
  // "5." and ".5" pass; a lone point and 1.2.3 do not.
  if (mantissa.empty() || mantissa == "." || std::count(mantissa.begin(), mantissa.end(), '.') > 1) return std::nullopt;
  for (char c : mantissa) {
    if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
  }
  auto v = decimal_to_f64(s);
  if (!v) return std::nullopt;
  Node n;
  n.kind = K::Float;
  n.number = *v;
  return n;
}

// Recomputes the total from the leaves up and uses the stored size for Opaque nodes. Its formulas
// must stay in step with the sizes set in binary(), power() and call().
std::uint64_t ast_size(const ParseNode& node) {
  switch (node.kind) {
    case K::Int:
    case K::Float:
    case K::Literal: return 1;
    case K::Name: return 2;
    case K::Binary: return ast_size(node.children[0]) + ast_size(node.children[1]) + 2;
    case K::Unary: return ast_size(node.children[0]) + 2;
    case K::Call: {
      std::uint64_t size = 3 + node.keyword_size;
      for (const Node& a : node.children) size += ast_size(a);
      return size;
    }
    case K::Opaque: return node.size;
  }
  return node.size;
}
