// From the parse tree to an exact expression, and the reader's entry point.
#include <cmath>

#include "py/convert.h"
#include "py/repr.h"
#include "sym/eval.h"
#include "symparse/mathtext.h"

namespace {

using Result = std::variant<Expr, std::string>;
using K = ParseNode::Kind;

// Quotes the whole input and not the part that failed, which is why text is passed down through
// the conversion.
std::string unsupported(std::string_view text) { return "unsupported syntax in " + str_repr(text); }

bool failed(const Result& r) { return r.index() == 1; }

// The function of a math-text name; sqrt is the power 1/2 and has none.
std::optional<ExprFuncKind> math_function(std::string_view name, bool& is_sqrt) {
  // Set on every call, since an empty result alone does not tell sqrt from an unknown name.
  is_sqrt = name == "sqrt";
  if (is_sqrt) return std::nullopt;
  if (name == "arcsin") return ExprFuncKind::Asin;
  if (name == "arccos") return ExprFuncKind::Acos;
  if (name == "arctan") return ExprFuncKind::Atan;
  if (name == "ln") return ExprFuncKind::Log;
  auto k = expr_func_kind_from_name(name);
  if (k && *k != ExprFuncKind::Abs) return k;  // Abs has no name in math text
  return std::nullopt;
}

// The left operand is converted first, so its message wins if both sides fail.
Result convert_binary(const ParseNode& node, std::string_view text) {
  Result l = ast_to_expr(node.children[0], text);
  if (failed(l)) return l;
  Result r = ast_to_expr(node.children[1], text);
  if (failed(r)) return r;
  Expr a = std::get<0>(std::move(l)), b = std::get<0>(std::move(r));
  switch (node.op) {
    case '+': return expr_add(std::move(a), std::move(b));
    case '-': return expr_sub(std::move(a), std::move(b));
    case '*': return expr_mul(std::move(a), std::move(b));
    case '/':
      // The test is on the converted operand, so it can catch a divisor that became zero by exact
      // arithmetic as well as a literal 0.
      if (expr_is_zero(b)) return std::string("division by zero in the expression");
      return expr_div(std::move(a), std::move(b));
    default:
      // Any operator other than the four above is taken as a power. The size is checked before the
      // power is built: 64 and -64 pass, 65 does not, and an exponent with symbols has no
      // magnitude and passes.
      if (auto m = exponent_magnitude(b); m && *m > 64) return std::string("exponents are limited to 64 in size");
      return expr_pow(std::move(a), std::move(b));
  }
}

}  // namespace

// None means either that a symbol occurs or that the value could not be computed; convert_binary
// applies no limit in both cases.
std::optional<double> exponent_magnitude(const Expr& e) {
  std::vector<std::string> names;
  expr_free_symbols(e, names);
  if (!names.empty()) return std::nullopt;
  auto v = expr_eval_f64(e, no_symbols());
  if (!v) return std::nullopt;
  return std::fabs(*v);
}

// Searches the whole tree, since an undefined part may sit deep inside a sum, an exponent or a
// function argument.
bool expr_has_undefined(const Expr& e) {
  switch (e.kind()) {
    case ExprKind::ComplexInfinity:
    case ExprKind::NaN: return true;
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& x : e.items()) {
        if (expr_has_undefined(x)) return true;
      }
      return false;
    case ExprKind::Pow: return expr_has_undefined(e.base()) || expr_has_undefined(e.exponent());
    case ExprKind::Func: return expr_has_undefined(e.arg());
    default: return false;
  }
}

// Converts the operands before the node that joins them, and returns either the expression or the
// message of the first failure.
std::variant<Expr, std::string> ast_to_expr(const ParseNode& node, std::string_view text) {
  switch (node.kind) {
    case K::Int: return expr_number(Rational(node.integer));
    case K::Float:
      // The number is read from its text as an exact fraction, so 0.1 becomes 1/10 and not the
      // nearest double.
      if (auto q = fraction_from_text(node.number)) return expr_number(std::move(*q));
      return unsupported(text);
    case K::Literal:
    case K::Opaque: return unsupported(text);
    case K::Name: {
      const std::string& n = node.text;
      if (n == "pi") return expr_pi();
      if (n == "e") return expr_e();
      if (n == "x" || n == "y" || n == "z" || n == "t") return expr_symbol(n);
      return "unknown name " + str_repr(n) + " (this capability uses x, y, z, t)";
    }
    case K::Binary: return convert_binary(node, text);
    case K::Unary: {
      Result r = ast_to_expr(node.children[0], text);
      // A failure and a unary plus both hand back the operand's result as it is; any other sign
      // negates.
      if (failed(r) || node.op == '+') return r;
      return expr_neg(std::get<0>(std::move(r)));
    }
    case K::Call: {
      bool is_sqrt = false;
      auto kind = math_function(node.text, is_sqrt);
      // Exactly one positional argument is accepted. Past this line kind is empty only for sqrt,
      // which returns before kind is dereferenced.
      if ((!kind && !is_sqrt) || node.children.size() != 1 || node.keyword_size != 0) return unsupported(text);
      Result a = ast_to_expr(node.children[0], text);
      if (failed(a)) return a;
      if (is_sqrt) return expr_sqrt(std::get<0>(std::move(a)));
      return expr_func(*kind, std::get<0>(std::move(a)));
    }
  }
  return unsupported(text);
}

// Runs normalizing, tokenizing, parsing and conversion in turn, and each stage that fails ends the
// run with its own message. Messages quote the text as given, not its normalized form.
std::variant<Expr, std::string> sympify_text(std::string_view text) {
  auto normal = normalize_math_text(text);
  if (!normal) return std::string("the expression is missing or too long");
  auto tokens = tokenize_math_text(*normal);
  if (!tokens) return "cannot read the expression " + str_repr(text);
  auto tree = parse_math_tokens(*tokens);
  if (!tree) return "cannot read the expression " + str_repr(text);
  // The size is checked before ast_to_expr recurses into the tree and does exact arithmetic; a
  // tree of exactly the limit is already refused.
  if (ast_size(*tree) >= MATH_TREE_LIMIT) return std::string("the expression is too complex");
  Result r = ast_to_expr(*tree, text);
  if (failed(r)) return r;
  // Undefined values are looked for once, in the finished expression, so the conversion steps need
  // not test for them.
  if (expr_has_undefined(std::get<0>(r))) return std::string("the expression is undefined");
  return r;
}
