// The printed form of expressions: "**" for powers, "*" and "/" in products, sqrt for square
// roots, the terms of a sum by falling degree.
#include <algorithm>

#include "sym/expr.h"

namespace {

void put_int(std::string& out, const mpz_class& n) { out += n.get_str(10); }

void put_number(std::string& out, const Rational& q) {
  put_int(out, q.get_num());
  if (q.get_den() != 1) {
    out += '/';
    put_int(out, q.get_den());
  }
}

void put(std::string& out, const Expr& e);

void put_wrapped(std::string& out, const Expr& e, bool wrap) {
  if (wrap) out += '(';
  put(out, e);
  if (wrap) out += ')';
}

// Prints the terms by falling term_degree, so the items 3, x**2 and -x come out as "x**2 - x + 3".
// Degrees are computed once per term, before the sort.
void put_sum(std::string& out, const Expr& e) {
  struct Term {
    const Expr* t;
    Rational degree;
  };
  std::vector<Term> terms;
  terms.reserve(e.items().size());
  for (const Expr& t : e.items()) terms.push_back({&t, term_degree(t)});
  // The comparison must agree with print_order_less, which states the same order without the
  // cached degrees. A number goes after other terms of degree 0, and the stable sort leaves
  // remaining ties in the order of items().
  std::stable_sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) {
    if (a.degree != b.degree) return a.degree > b.degree;
    return !a.t->is(ExprKind::Number) && b.t->is(ExprKind::Number);
  });
  std::string text;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    text.clear();
    put(text, *terms[i].t);
    if (i == 0) {
      out += text;
    } else if (!text.empty() && text[0] == '-') {
      // The sign at the front of the text becomes the joining operator and is skipped in the copy:
      // "-3*x" is added as " - 3*x", not as " + -3*x".
      out += " - ";
      out.append(text, 1, std::string::npos);
    } else {
      out += " + ";
      out += text;
    }
  }
}

// Collects the texts above and below the fraction bar first, then writes sign, numerator and
// denominator. With factors -2/3, x and y**-2 the lists are {2, x} and {3, y**2}, which gives
// "-2*x/(3*y**2)".
void put_product(std::string& out, const Expr& e) {
  const auto& f = e.items();
  std::size_t first = 0;
  Rational c(1);
  // Only the first factor is taken as the coefficient, so a number must stand at the front to have
  // its sign and denominator pulled out. The product must have at least one factor.
  if (f[0].is(ExprKind::Number)) {
    c = f[0].number();
    first = 1;
  }
  std::vector<Expr> num, den;
  for (std::size_t i = first; i < f.size(); ++i) {
    const Expr& x = f[i];
    if (x.is(ExprKind::Pow) && x.exponent().is(ExprKind::Number) && sgn(x.exponent().number()) < 0) {
      // The exponent changes sign on the way to the denominator, so the factor is printed there as
      // an ordinary power and not as a nested "1/".
      den.push_back(expr_pow(x.base(), expr_number(-x.exponent().number())));
    } else {
      num.push_back(x);
    }
  }
  std::vector<std::string> ntext, dtext;
  const mpz_class cn = abs(c.get_num());
  // A coefficient of size 1 is dropped when another numerator factor exists, giving "-x" and not
  // "-1*x". Without one it has to stay, or 1/(3*y) would have nothing before the slash.
  if (!(cn == 1 && !num.empty())) ntext.push_back(cn.get_str(10));
  for (const Expr& x : num) {
    std::string t;
    put_wrapped(t, x, x.is(ExprKind::Add));
    ntext.push_back(std::move(t));
  }
  if (c.get_den() != 1) dtext.push_back(c.get_den().get_str(10));
  for (const Expr& x : den) {
    std::string t;
    put_wrapped(t, x, x.is(ExprKind::Add));
    dtext.push_back(std::move(t));
  }
  if (sgn(c) < 0) out += '-';
  for (std::size_t i = 0; i < ntext.size(); ++i) {
    if (i) out += '*';
    out += ntext[i];
  }
  if (dtext.empty()) return;
  out += '/';
  // Without the parentheses a/b*c would read as (a/b)*c; a single denominator factor needs none.
  if (dtext.size() > 1) out += '(';
  for (std::size_t i = 0; i < dtext.size(); ++i) {
    if (i) out += '*';
    out += dtext[i];
  }
  if (dtext.size() > 1) out += ')';
}

void put_power(std::string& out, const Expr& e) {
  const Expr& b = e.base();
  const Expr& x = e.exponent();
  // These bases would bind wrongly next to "**": (x + 1)**2, (-2)**x and (1/2)**x need their
  // parentheses, while a symbol or a function call does not.
  const bool wrap_base = b.is(ExprKind::Add) || b.is(ExprKind::Mul) || b.is(ExprKind::Pow) ||
                         (b.is(ExprKind::Number) && (sgn(b.number()) < 0 || b.number().get_den() != 1));
  if (!x.is(ExprKind::Number)) {
    put_wrapped(out, b, wrap_base);
    out += "**";
    put_wrapped(out, x, !(x.is(ExprKind::Pi) || x.is(ExprKind::E) || x.is(ExprKind::Symbol)));
    return;
  }
  const Rational& q = x.number();
  // The special forms have to be tested before the general ones, because the last branch takes any
  // remaining number. There 2/3 gives "x**(2/3)" and -2 gives "x**(-2)".
  if (q == Rational(1, 2)) {
    out += "sqrt(";
    put(out, b);
    out += ')';
  } else if (q == -1) {
    out += "1/";
    put_wrapped(out, b, wrap_base);
  } else if (q == Rational(-1, 2)) {
    out += "1/sqrt(";
    put(out, b);
    out += ')';
  } else if (q.get_den() == 1 && sgn(q) >= 0) {
    put_wrapped(out, b, wrap_base);
    out += "**";
    put_int(out, q.get_num());
  } else {
    put_wrapped(out, b, wrap_base);
    out += "**(";
    put_number(out, q);
    out += ')';
  }
}

void put(std::string& out, const Expr& e) {
  switch (e.kind()) {
    case ExprKind::Number: put_number(out, e.number()); return;
    case ExprKind::Pi: out += "pi"; return;
    case ExprKind::E: out += 'E'; return;
    case ExprKind::ComplexInfinity: out += "zoo"; return;
    case ExprKind::NaN: out += "nan"; return;
    case ExprKind::Symbol: out += e.name(); return;
    case ExprKind::Func:
      out += expr_func_name(e.func());
      out += '(';
      put(out, e.arg());
      out += ')';
      return;
    case ExprKind::Add: put_sum(out, e); return;
    case ExprKind::Mul: put_product(out, e); return;
    case ExprKind::Pow: put_power(out, e); return;
  }
}

}  // namespace

// A product adds up the degrees of its factors, so x**2*y**-1 has degree 2 - 1 = 1. Sums,
// functions and powers of anything but a symbol count 0, as does a symbol with a non-numeric
// exponent.
Rational term_degree(const Expr& t) {
  switch (t.kind()) {
    case ExprKind::Symbol: return Rational(1);
    case ExprKind::Pow:
      if (t.base().is(ExprKind::Symbol) && t.exponent().is(ExprKind::Number)) return t.exponent().number();
      return Rational(0);
    case ExprKind::Mul: {
      Rational d;
      for (const Expr& f : t.items()) d += term_degree(f);  // a number factor counts 0
      return d;
    }
    default: return Rational(0);
  }
}

// Two numbers, or two other terms of one degree, are not less in either direction; this keeps the
// order strict, as sorting requires.
bool print_order_less(const Expr& a, const Expr& b) {
  const Rational da = term_degree(a), db = term_degree(b);
  if (da != db) return da > db;
  return !a.is(ExprKind::Number) && b.is(ExprKind::Number);
}

std::string expr_to_text(const Expr& e) {
  std::string out;
  put(out, e);
  return out;
}
