// Expressions read from math text through the runtime's symbolic operations: the operators with
// another expression or a small integer power, expand, diff, integrate, subs, the functions of
// the sympy-like dispatcher, N and sign, and Poly with its methods. Every step answers a value or
// a named error, every expression it gives prints as a text that reads back as an expression of
// the same value (expr_checks.h; zoo and nan, which a substitution may give, have no text), and the
// whole program run a second time gives the same texts.
//
// Fields: the math text of the expression; the math text of the second operand; the program, one
// step per character with an operand character after some of them:
//   + - * /   the expression op the second operand (the runtime's operators)
//   ^ c       the expression ** (c % 10 - 4), a power from -4 to 5
//   e         expand          d v   diff by v        i v   integrate by v      s v   subs v by the operand
//   f c       the function of kind c % 15 (sin ... Abs) and sqrt for c % 16 == 15
//   N, g      N and sign (their numbers end the program)
//   p v       Poly in v, then on a polynomial: m monic, D diff, I integrate, q sqf_part, l sqf_list,
//             a as_expr, G degree, v eval at the operand
// where v is x, y, z or t by its character's value modulo 4. At most 12 steps run.
//
// The expression layer bounds its numbers (BIGINT_MAX_BITS) but not the size of an expression:
// its callers keep expressions small, as the built-in procedures do. A program therefore stops
// once the expression's printed text passes 2000 characters, or once multiplying it out could take
// more than 5000 products of terms (a power of a sum of four terms to the seventh, say), before a
// step (expand, integrate, Poly) does so.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gmpxx.h>

#include "expr_checks.h"
#include "fuzz.h"
#include "py/arith.h"
#include "py/methods.h"
#include "py/repr.h"
#include "pysym/pysym.h"
#include "symparse/mathtext.h"

namespace {

constexpr std::size_t kMostSteps = 12;
constexpr std::size_t kMostPrintedChars = 2000;
constexpr std::uint64_t kMostTermProducts = 5000;

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > (kMostTermProducts + 1) / b ? kMostTermProducts + 1 : a * b;
}

// How many products of terms multiplying the expression out would take, as a sum of terms
// multiplied by another and raised to integer powers term by term; more than kMostTermProducts
// counts as kMostTermProducts + 1.
std::uint64_t term_products(const Expr& e) {
  switch (e.kind()) {
    case ExprKind::Add: {
      std::uint64_t n = 0;
      for (const Expr& t : e.items()) n = std::min(n + term_products(t), kMostTermProducts + 1);
      return n;
    }
    case ExprKind::Mul: {
      std::uint64_t n = 1;
      for (const Expr& f : e.items()) n = saturating_mul(n, term_products(f));
      return n;
    }
    case ExprKind::Pow: {
      const std::uint64_t base = term_products(e.base());
      if (!e.exponent().is(ExprKind::Number) || e.exponent().number().get_den() != 1) return base;
      const mpz_class& k = e.exponent().number().get_num();
      if (base <= 1) return base;
      if (abs(k) > 64) return kMostTermProducts + 1;
      std::uint64_t n = 1;
      for (long i = 0; i < std::abs(k.get_si()); ++i) n = saturating_mul(n, base);
      return n;
    }
    case ExprKind::Func: return term_products(e.arg());
    default: return 1;
  }
}

const char* const kVariables[] = {"x", "y", "z", "t"};

std::string answer_text(const PyResult& r) {
  if (r.ok()) return "value " + value_repr(r.value());
  return "error " + error_kind_debug(r.error());
}

void check_error(const PyErr& e, std::string_view where) {
  switch (e.kind) {
    case PyErrKind::ZeroDivision:
    case PyErrKind::Overflow:
    case PyErrKind::Index: return;
    default:
      if (e.message.empty()) fuzz_fail("an error without a text", std::string(where) + ": " + error_kind_debug(e));
  }
}

// Runs the program and gives the text of every step's answer.
std::vector<std::string> run(const Value& start, const Value& operand, std::string_view program, std::string_view where) {
  std::vector<std::string> texts;
  Value acc = start;
  std::size_t steps = 0;
  for (std::size_t k = 0; k < program.size() && steps < kMostSteps; ++k, ++steps) {
    if (acc.is(ValueKind::Expr) && (expr_to_text(value_expr(acc)).size() > kMostPrintedChars ||
                                    term_products(value_expr(acc)) > kMostTermProducts))
      break;
    const char op = program[k];
    const char arg = k + 1 < program.size() ? program[k + 1] : 'x';
    const Value var = value_new_str(kVariables[static_cast<unsigned char>(arg) % 4]);
    const bool takes_arg = std::string_view("^dsifp").find(op) != std::string_view::npos;
    if (takes_arg) ++k;
    PyResult r = value_none();
    const bool poly = acc.is(ValueKind::Poly);
    if (op == '+') r = value_add(acc, operand);
    else if (op == '-') r = value_sub(acc, operand);
    else if (op == '*') r = value_mul(acc, operand);
    else if (op == '/') r = value_truediv(acc, operand);
    else if (op == '^') r = value_pow(acc, value_int(static_cast<unsigned char>(arg) % 10 - 4));
    else if (op == 'e' && !poly) r = call_method(acc, "expand", {});
    else if (op == 'd') r = poly ? call_method(acc, "diff", {}) : sympy_call("diff", std::vector<Value>{acc, var});
    else if (op == 'i') r = call_method(acc, "integrate", std::vector<Value>{var});
    else if (op == 's' && !poly) r = call_method(acc, "subs", std::vector<Value>{var, operand});
    else if (op == 'f') {
      const unsigned c = static_cast<unsigned char>(arg) % 16;
      const std::string name = c == 15 ? "sqrt" : expr_func_name(static_cast<ExprFuncKind>(c));
      r = sympy_call(name, std::vector<Value>{acc});
    } else if (op == 'N') r = sympy_call("N", std::vector<Value>{acc});
    else if (op == 'g') r = sympy_call("sign", std::vector<Value>{acc});
    else if (op == 'p') r = sympy_call("Poly", std::vector<Value>{acc, var});
    else if (poly && op == 'm') r = call_method(acc, "monic", {});
    else if (poly && op == 'D') r = call_method(acc, "diff", {});
    else if (poly && op == 'I') r = call_method(acc, "integrate", {});
    else if (poly && op == 'q') r = call_method(acc, "sqf_part", {});
    else if (poly && op == 'l') r = call_method(acc, "sqf_list", {});
    else if (poly && op == 'a') r = call_method(acc, "as_expr", {});
    else if (poly && op == 'G') r = call_method(acc, "degree", {});
    else if (poly && op == 'v') r = call_method(acc, "eval", std::vector<Value>{operand});
    else continue;
    texts.push_back(answer_text(r));
    if (!r.ok()) {
      check_error(r.error(), std::string(where) + " step " + op);
      break;
    }
    const Value& v = r.value();
    if (v.is(ValueKind::Expr)) {
      check_expression(value_expr(v), std::string(where) + " after step " + op, true);
    } else if (v.is(ValueKind::Poly)) {
      PyResult e = call_method(v, "as_expr", {});
      if (!e.ok() || !e.value().is(ValueKind::Expr)) fuzz_fail("a polynomial without an expression", where);
      check_expression(value_expr(e.value()), std::string(where) + " after step " + op + " (as an expression)", true);
    } else {
      break;  // a number, a list or a tuple: the program ends with it
    }
    acc = v;
  }
  return texts;
}

}  // namespace

OL_FUZZ_SEEDS() {
  const std::vector<std::vector<std::string>> cases = {
      {"x**2 - 1", "x + 1", "/e"},
      {"(x + y)**3", "2", "edxixsy"},
      {"sin(x)*cos(y)", "y", "dxdy+e"},
      {"exp(-x)*x**2", "0", "ixsxN"},
      {"x**3 - 2*x + 1", "3", "pxDmvx"},
      {"(x - 1)**2*(x + 2)", "1", "pxlq"},
      {"(x - 1)**2*(x + 2)", "1", "pxqaex"},
      {"x**4 + 3*x", "2", "pxIGx"},
      {"1/x", "0", "sx"},
      {"log(x)", "x", "f\x05ix"},
      {"sqrt(x*y)", "4", "^5e*d\x01"},
      {"atan(x) + asin(y)", "z", "dxdyf\x0cg"},
      {"pi*e + x", "t", "*^2eit"},
      {"2x^2 - 3x + 1 + sin(x)^2/(1+x)", "x", "dxe"},
      {"x + y + z + t", "x - t", "^5e^3e"},
  };
  std::vector<std::string> seeds;
  for (const auto& c : cases) seeds.push_back(fuzz_join(c));
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const std::vector<std::string_view> f = fuzz_fields(input, 3);
  const auto a = sympify_text(f[0]);
  const auto b = sympify_text(f[1]);
  if (a.index() != 0) return;
  const Value start = expr_box(std::get<0>(a));
  const Value operand = b.index() == 0 ? expr_box(std::get<0>(b)) : value_int(2);
  const std::string where = std::string(f[0]) + " | " + std::string(f[1]) + " | " + std::string(f[2]);
  const std::vector<std::string> first = run(start, operand, f[2], where);
  const std::vector<std::string> second = run(start, operand, f[2], where);
  if (first != second) {
    std::string detail = where;
    for (std::size_t k = 0; k < first.size() || k < second.size(); ++k)
      detail += "\n" + (k < first.size() ? first[k] : "-") + "  /  " + (k < second.size() ? second[k] : "-");
    fuzz_fail("a second run of the program answers otherwise", detail);
  }
}
