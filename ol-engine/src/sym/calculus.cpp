// Derivative, antiderivative, expansion, substitution and the coefficient view of an expression
// as a polynomial in one variable. Every result is built by the canonical constructors.
#include <algorithm>

#include "sym/expr.h"

namespace {

using K = ExprFuncKind;

Expr fn(K k, const Expr& a) { return expr_func(k, a); }
Expr sq(Expr a) { return expr_pow(std::move(a), expr_int(2)); }

// f'(a) of the elementary functions.
Expr outer_derivative(K k, const Expr& a) {
  const Expr half_neg = expr_number(Rational(-1, 2));
  switch (k) {
    case K::Sin: return fn(K::Cos, a);
    case K::Cos: return expr_neg(fn(K::Sin, a));
    // Written with tan itself rather than sec, so repeated derivatives of tan stay polynomials in
    // tan.
    case K::Tan: return expr_add(expr_int(1), sq(fn(K::Tan, a)));
    case K::Sec: return expr_mul(fn(K::Sec, a), fn(K::Tan, a));
    case K::Csc: return expr_neg(expr_mul(fn(K::Cot, a), fn(K::Csc, a)));
    case K::Cot: return expr_neg(expr_add(expr_int(1), sq(fn(K::Cot, a))));
    case K::Asin: return expr_pow(expr_sub(expr_int(1), sq(a)), half_neg);
    case K::Acos: return expr_neg(expr_pow(expr_sub(expr_int(1), sq(a)), half_neg));
    case K::Atan: return expr_pow(expr_add(expr_int(1), sq(a)), expr_int(-1));
    case K::Sinh: return fn(K::Cosh, a);
    case K::Cosh: return fn(K::Sinh, a);
    case K::Tanh: return expr_sub(expr_int(1), sq(fn(K::Tanh, a)));
    case K::Exp: return fn(K::Exp, a);
    case K::Log: return expr_pow(a, expr_int(-1));
    // a / |a| is the sign of a for real a, and it has no value at a = 0.
    case K::Abs: return expr_mul(a, expr_pow(fn(K::Abs, a), expr_int(-1)));
  }
  // A kind without a rule above gives NaN rather than a wrong derivative.
  return expr_nan();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Derivative

Expr sym_diff(const Expr& e, std::string_view x) {
  switch (e.kind()) {
    case ExprKind::Number:
    case ExprKind::Pi:
    // A default-constructed Expr is the number 0, and this file uses it as zero throughout.
    case ExprKind::E: return Expr();
    case ExprKind::Symbol: return e.name() == x ? expr_int(1) : Expr();
    case ExprKind::Add: {
      std::vector<Expr> d;
      d.reserve(e.items().size());
      for (const Expr& t : e.items()) d.push_back(sym_diff(t, x));
      return expr_sum(std::move(d));
    }
    case ExprKind::Mul: {
      const auto& f = e.items();
      std::vector<Expr> terms;
      for (std::size_t j = 0; j < f.size(); ++j) {
        Expr dj = sym_diff(f[j], x);
        // Factors free of x add nothing to the product rule. For 3*x*sin(x) the factor 3 is
        // skipped, and the terms are 3*sin(x) and 3*x*cos(x).
        if (expr_is_zero(dj)) continue;
        std::vector<Expr> parts;
        parts.reserve(f.size());
        for (std::size_t i = 0; i < f.size(); ++i) {
          if (i != j) parts.push_back(f[i]);
        }
        parts.push_back(std::move(dj));
        terms.push_back(expr_product(std::move(parts)));
      }
      return expr_sum(std::move(terms));
    }
    case ExprKind::Pow: {
      const Expr& b = e.base();
      const Expr& p = e.exponent();
      Expr db = sym_diff(b, x);
      Expr dp = sym_diff(p, x);
      // The power rule applies whenever the exponent is free of x, not only when it is a number:
      // x**3 gives 3*x**2 and x**n gives n*x**(n - 1).
      if (expr_is_zero(dp)) return expr_product({p, expr_pow(b, expr_sum({p, expr_int(-1)})), std::move(db)});
      // The general case b**p * (p' * log(b) + p * b' / b), needed once x is in the exponent. For
      // x**x it gives x**x * (log(x) + 1).
      return expr_product({expr_pow(b, p), expr_sum({expr_product({std::move(dp), fn(K::Log, b)}),
                                                     expr_div(expr_product({p, std::move(db)}), b)})});
    }
    case ExprKind::Func: {
      Expr da = sym_diff(e.arg(), x);
      // Returning zero here avoids building the outer derivative of a constant argument, which
      // might itself be undefined, as for Abs at 0.
      if (expr_is_zero(da)) return Expr();
      return expr_product({outer_derivative(e.func(), e.arg()), std::move(da)});
    }
    case ExprKind::ComplexInfinity:
    case ExprKind::NaN: return expr_nan();
  }
  return expr_nan();
}

// ---------------------------------------------------------------------------------------------
// Expansion

Expr expand_product_pair(const Expr& a, const Expr& b) {
  // Anything that is not a sum is viewed as a sum of one term, without a copy; the spans point
  // into a and b. Two sums of two terms give four products, and expr_sum combines them.
  std::span<const Expr> ta = a.is(ExprKind::Add) ? std::span<const Expr>(a.items()) : std::span<const Expr>(&a, 1);
  std::span<const Expr> tb = b.is(ExprKind::Add) ? std::span<const Expr>(b.items()) : std::span<const Expr>(&b, 1);
  std::vector<Expr> products;
  products.reserve(ta.size() * tb.size());
  for (const Expr& s : ta) {
    for (const Expr& t : tb) products.push_back(expr_product({s, t}));
  }
  return expr_sum(std::move(products));
}

Expr expr_expand(const Expr& e) {
  switch (e.kind()) {
    case ExprKind::Add: {
      std::vector<Expr> t;
      t.reserve(e.items().size());
      for (const Expr& x : e.items()) t.push_back(expr_expand(x));
      return expr_sum(std::move(t));
    }
    case ExprKind::Mul: {
      Expr acc = expr_int(1);
      // Each factor is expanded before it is multiplied in, so both sides of every pair are
      // already sums of plain terms.
      for (const Expr& f : e.items()) acc = expand_product_pair(acc, expr_expand(f));
      return acc;
    }
    case ExprKind::Pow: {
      Expr b = expr_expand(e.base());
      const Expr& p = e.exponent();
      // Whole powers of a sum from 1 to 64 are multiplied out, so (x + 1)**2 goes from 1 to x + 1
      // to x**2 + 2*x + 1. Larger, negative and fractional powers keep their form with an expanded
      // base, which bounds the growth.
      if (b.is(ExprKind::Add) && expr_is_integer(p) && p.number() >= 1 && p.number() <= 64) {
        const long n = p.number().get_num().get_si();
        Expr acc = expr_int(1);
        for (long i = 0; i < n; ++i) acc = expand_product_pair(acc, b);
        return acc;
      }
      return expr_pow(std::move(b), p);
    }
    case ExprKind::Func: return expr_func(e.func(), expr_expand(e.arg()));
    default: return e;
  }
}

// ---------------------------------------------------------------------------------------------
// Substitution

Expr expr_substitute(const Expr& e, const SubstPairs& pairs) {
  switch (e.kind()) {
    case ExprKind::Symbol:
      // The first matching pair wins, and its value is not searched again, so the pairs act at the
      // same time: x to y together with y to x turns x + 2*y into y + 2*x.
      for (const auto& [name, value] : pairs) {
        if (name == e.name()) return value;
      }
      return e;
    case ExprKind::Add:
    case ExprKind::Mul: {
      std::vector<Expr> parts;
      parts.reserve(e.items().size());
      for (const Expr& x : e.items()) parts.push_back(expr_substitute(x, pairs));
      return e.is(ExprKind::Add) ? expr_sum(std::move(parts)) : expr_product(std::move(parts));
    }
    case ExprKind::Pow: return expr_pow(expr_substitute(e.base(), pairs), expr_substitute(e.exponent(), pairs));
    case ExprKind::Func: return expr_func(e.func(), expr_substitute(e.arg(), pairs));
    default: return e;
  }
}

// ---------------------------------------------------------------------------------------------
// Coefficient view

bool expr_has_symbol(const Expr& e, std::string_view x) {
  switch (e.kind()) {
    case ExprKind::Symbol: return e.name() == x;
    case ExprKind::Add:
    case ExprKind::Mul:
      return std::any_of(e.items().begin(), e.items().end(), [x](const Expr& t) { return expr_has_symbol(t, x); });
    case ExprKind::Pow: return expr_has_symbol(e.base(), x) || expr_has_symbol(e.exponent(), x);
    case ExprKind::Func: return expr_has_symbol(e.arg(), x);
    default: return false;
  }
}

// Multiplies two coefficient lists, lowest power first: 1, 1 times itself gives 1, 2, 1. Neither
// list may be empty, since the size is computed as an unsigned sum minus one; expr_poly_coeffs
// returns at least one entry when it succeeds.
std::vector<Expr> expr_coeffs_mul(const std::vector<Expr>& a, const std::vector<Expr>& b) {
  std::vector<Expr> out(a.size() + b.size() - 1);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) out[i + j] = expr_sum({out[i + j], expr_product({a[i], b[j]})});
  }
  return out;
}

// Entry i of the result is the coefficient of x**i. The list may end in zeros when terms cancel:
// x*(x + 1) - x**2 gives 0, 1, 0, so its length alone does not prove the degree.
std::optional<std::vector<Expr>> expr_poly_coeffs(const Expr& e, std::string_view x) {
  // Tested before the kind of expression, so anything free of x is a constant coefficient,
  // including pi, other symbols and functions of them.
  if (!expr_has_symbol(e, x)) return std::vector<Expr>{e};
  switch (e.kind()) {
    case ExprKind::Symbol: return std::vector<Expr>{Expr(), expr_int(1)};
    case ExprKind::Add: {
      std::vector<Expr> acc{Expr()};
      for (const Expr& t : e.items()) {
        auto c = expr_poly_coeffs(t, x);
        if (!c) return std::nullopt;
        if (c->size() > acc.size()) acc.resize(c->size());
        for (std::size_t i = 0; i < c->size(); ++i) acc[i] = expr_sum({acc[i], (*c)[i]});
      }
      return acc;
    }
    case ExprKind::Mul: {
      std::vector<Expr> acc{expr_int(1)};
      for (const Expr& f : e.items()) {
        auto c = expr_poly_coeffs(f, x);
        if (!c) return std::nullopt;
        acc = expr_coeffs_mul(acc, *c);
      }
      return acc;
    }
    case ExprKind::Pow: {
      const Expr& p = e.exponent();
      // Only whole exponents from 0 to 512 are polynomial here; 1/x and a square root of x are
      // refused. The integer test must come first because the others read the exponent as a
      // number.
      if (!expr_is_integer(p) || sgn(p.number()) < 0 || p.number() > 512) return std::nullopt;
      auto c = expr_poly_coeffs(e.base(), x);
      if (!c) return std::nullopt;
      std::vector<Expr> acc{expr_int(1)};
      const long n = p.number().get_num().get_si();
      for (long i = 0; i < n; ++i) acc = expr_coeffs_mul(acc, *c);
      return acc;
    }
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// Antiderivatives

Expr expr_poly_antiderivative(const std::vector<Expr>& c, std::string_view x) {
  std::vector<Expr> terms;
  terms.reserve(c.size());
  const Expr sym = expr_symbol(std::string(x));
  for (std::size_t i = 0; i < c.size(); ++i) {
    const long k = static_cast<long>(i) + 1;
    // c*x**i becomes c/(i + 1) * x**(i + 1), so the coefficients 3, 0, 6 give 3*x + 2*x**3. No
    // integration constant is added.
    terms.push_back(expr_product({expr_product({c[i], expr_number(Rational(1, k))}), expr_pow(sym, expr_int(k))}));
  }
  return expr_sum(std::move(terms));
}

// Tries the expanded expression as one polynomial first, then works term by term. Polynomial terms
// are set aside and integrated together, and each other term must be a constant multiple of sin,
// cos or exp of a linear argument; one term outside these forms refuses the whole integral.
PyRes<Expr> expr_antiderivative(const Expr& e, std::string_view x) {
  const PyErr refused = unsupported_error("integrate of a non-polynomial");
  const Expr ex = expr_expand(e);
  if (auto c = expr_poly_coeffs(ex, x)) return expr_poly_antiderivative(*c, x);
  std::span<const Expr> terms = ex.is(ExprKind::Add) ? std::span<const Expr>(ex.items()) : std::span<const Expr>(&ex, 1);
  std::vector<Expr> poly_part, integrals;
  for (const Expr& t : terms) {
    if (expr_poly_coeffs(t, x)) {
      poly_part.push_back(t);
      continue;
    }
    std::span<const Expr> factors = t.is(ExprKind::Mul) ? std::span<const Expr>(t.items()) : std::span<const Expr>(&t, 1);
    const Expr* with_x = nullptr;
    std::vector<Expr> others;
    for (const Expr& f : factors) {
      if (expr_has_symbol(f, x)) {
        // A second factor with x, as in x*sin(x), would need integration by parts, so the term is
        // refused.
        if (with_x) return refused;
        with_x = &f;
      } else {
        others.push_back(f);
      }
    }
    if (!with_x) return refused;
    K kind;
    Expr u;
    if (with_x->is(ExprKind::Func) &&
        (with_x->func() == K::Sin || with_x->func() == K::Cos || with_x->func() == K::Exp)) {
      kind = with_x->func();
      u = with_x->arg();
    } else if (with_x->is(ExprKind::Pow) && with_x->base().is(ExprKind::E)) {
      kind = K::Exp;
      u = with_x->exponent();
    } else {
      return refused;
    }
    u = expr_expand(u);
    auto uc = expr_poly_coeffs(u, x);
    // Exactly two coefficients with a nonzero second one mean u = b + a*x. The slope must not be
    // zero because the result is divided by it.
    if (!uc || uc->size() != 2 || expr_is_zero((*uc)[1])) return refused;
    Expr c = expr_product(std::move(others));
    Expr F = kind == K::Sin ? expr_neg(fn(K::Cos, u)) : kind == K::Cos ? fn(K::Sin, u) : fn(K::Exp, u);
    // Dividing by the slope undoes the chain rule: 5*sin(2*x + 1) gives -5*cos(2*x + 1) / 2. The
    // slope may itself hold other symbols.
    integrals.push_back(expr_div(expr_product({std::move(c), std::move(F)}), (*uc)[1]));
  }
  if (!poly_part.empty()) {
    auto c = expr_poly_coeffs(expr_sum(std::move(poly_part)), x);
    if (!c) return refused;
    integrals.push_back(expr_poly_antiderivative(*c, x));
  }
  return expr_sum(std::move(integrals));
}
