// Building expressions in tests: operators over Expr (through the canonical constructors), and a
// reader of the prefix form the oracle scripts under fixtures/ write:
//   3  -1/2  pi  E  zoo  nan  x  (+ a b ...)  (* a b ...)  (** b e)  (sin a) ... (Abs a)
// read either canonically (expr_sum, expr_product, expr_pow, expr_func) or as the raw tree given.
#pragma once
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sym/expr.h"

namespace symtest {

// Gives the tests two ways to make an Expr: C++ operators that forward to the canonical
// constructors, and a recursive reader of prefix text. The overloads taking a long first turn it
// into a number node and then reuse the Expr operator, so mixed and plain forms take one path. The
// reader moves a single cursor through the text, finishes the arguments before the node that holds
// them, and one flag selects canonical or raw construction for the whole tree.
inline Expr num(long n, long d = 1) {
  Rational q(n, d);
  // The pair is stored as given until it is reduced here, so num(2, 4) ends up equal to num(1, 2).
  // A zero d must not be passed.
  q.canonicalize();
  return expr_number(q);
}
inline Expr sym(const char* s) { return expr_symbol(s); }
inline Expr pow(Expr a, Expr b) { return expr_pow(std::move(a), std::move(b)); }
inline Expr pow(Expr a, long n) { return expr_pow(std::move(a), num(n)); }
inline Expr f(ExprFuncKind k, Expr a) { return expr_func(k, std::move(a)); }
inline Expr sqrt(Expr a) { return expr_sqrt(std::move(a)); }
inline std::string text(const Expr& e) { return expr_to_text(e); }

inline Expr operator+(Expr a, Expr b) { return expr_add(std::move(a), std::move(b)); }
inline Expr operator-(Expr a, Expr b) { return expr_sub(std::move(a), std::move(b)); }
inline Expr operator*(Expr a, Expr b) { return expr_mul(std::move(a), std::move(b)); }
inline Expr operator/(Expr a, Expr b) { return expr_div(std::move(a), std::move(b)); }
inline Expr operator-(Expr a) { return expr_neg(std::move(a)); }
// One operand has to be an Expr: 1 / 2 alone is C++ integer division and gives 0, which is why
// tests write num(1, 2).
inline Expr operator+(Expr a, long b) { return std::move(a) + num(b); }
inline Expr operator+(long a, Expr b) { return num(a) + std::move(b); }
inline Expr operator-(Expr a, long b) { return std::move(a) - num(b); }
inline Expr operator-(long a, Expr b) { return num(a) - std::move(b); }
inline Expr operator*(long a, Expr b) { return num(a) * std::move(b); }
inline Expr operator*(Expr a, long b) { return std::move(a) * num(b); }
inline Expr operator/(Expr a, long b) { return std::move(a) / num(b); }
inline Expr operator/(long a, Expr b) { return num(a) / std::move(b); }

// Holds a view, not a copy, so the text must outlive the reader.
class PrefixReader {
 public:
  PrefixReader(std::string_view s, bool canonical) : s_(s), canonical_(canonical) {}
  Expr read() {
    skip();
    if (s_[i_] == '(') {
      ++i_;
      std::string head = atom();
      std::vector<Expr> args;
      for (;;) {
        // Skipping first guarantees that the index below is in range; a missing closing
        // parenthesis therefore throws instead of reading past the end.
        skip();
        if (s_[i_] == ')') break;
        args.push_back(read());
      }
      ++i_;
      return build(head, std::move(args));
    }
    return leaf(atom());
  }

 private:
  void skip() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    if (i_ >= s_.size()) throw std::runtime_error("prefix form ends early");
  }
  std::string atom() {
    skip();
    std::size_t j = i_;
    while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '(' && s_[i_] != ')') ++i_;
    return std::string(s_.substr(j, i_ - j));
  }
  Expr leaf(const std::string& a) {
    if (a == "pi") return expr_pi();
    if (a == "E") return expr_e();
    if (a == "zoo") return expr_zoo();
    if (a == "nan") return expr_nan();
    if (std::isdigit(static_cast<unsigned char>(a[0])) || a[0] == '-') {
      Rational q(a, 10);
      q.canonicalize();
      return canonical_ ? expr_number(q) : Expr::make_number(q);
    }
    return expr_symbol(a);
  }
  // Sums and products take any number of operands, while ** needs two and a function needs one.
  Expr build(const std::string& head, std::vector<Expr> args) {
    if (head == "+") return canonical_ ? expr_sum(std::move(args)) : Expr::make_add(std::move(args));
    if (head == "*") return canonical_ ? expr_product(std::move(args)) : Expr::make_mul(std::move(args));
    if (head == "**") return canonical_ ? expr_pow(args[0], args[1]) : Expr::make_pow(args[0], args[1]);
    auto k = expr_func_kind_from_name(head);
    if (!k) throw std::runtime_error("unknown head " + head);
    return canonical_ ? expr_func(*k, args[0]) : Expr::make_func(*k, args[0]);
  }

  std::string_view s_;
  std::size_t i_ = 0;
  bool canonical_;
};

inline Expr canonical(std::string_view s) { return PrefixReader(s, true).read(); }
inline Expr raw(std::string_view s) { return PrefixReader(s, false).read(); }

}  // namespace symtest
