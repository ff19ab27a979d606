/*
 * Does exact arithmetic on dense coefficient vectors, where index i holds the coefficient of the
 * generator's i-th power. Results pass through a step that strips trailing zeros, and the other
 * operations lean on it: the last element is then the nonzero leading coefficient, and an empty
 * vector means zero. Division is the base of the gcd, and division, gcd and derivative together
 * give the square-free routines. Binary operations take the generator name from their first
 * operand and don't compare names.
 */
#include "sym/poly.h"

namespace {

using Coeffs = std::vector<Rational>;

// [1, 2, 0, 0] becomes [1, 2], and a vector of zeros becomes empty.
void trim(Coeffs& c) {
  while (!c.empty() && sgn(c.back()) == 0) c.pop_back();
}

Poly make(const std::string& g, Coeffs c) {
  trim(c);
  return Poly{std::move(c), g, std::nullopt};
}

}  // namespace

long Poly::degree() const {
  // The size is cast to a signed type before 1 is subtracted, so an empty vector gives -1 instead
  // of wrapping around.
  if (symbolic_coefficients) return static_cast<long>(symbolic_coefficients->size()) - 1;
  return static_cast<long>(coefficients.size()) - 1;
}

Poly poly_from_coeffs(std::string g, std::vector<Rational> c) {
  trim(c);
  return Poly{std::move(c), std::move(g), std::nullopt};
}

std::variant<Poly, PolyRefusal> expr_to_poly(const Expr& e, const std::string& g) {
  auto c = expr_poly_coeffs(e, g);
  if (!c) return PolyRefusal::NotPolynomial;
  Coeffs q;
  q.reserve(c->size());
  for (const Expr& x : *c) {
    // One non-numeric coefficient, such as pi in pi*x + 1, refuses the whole expression;
    // symbolic_coefficients is not filled here.
    if (!x.is(ExprKind::Number)) return PolyRefusal::IrrationalCoefficient;
    q.push_back(x.number());
  }
  return make(g, std::move(q));
}

Expr poly_as_expr(const Poly& p) {
  const Expr g = expr_symbol(p.generator);
  std::vector<Expr> terms;
  // For i = 0 the power folds to 1, so the constant term needs no case of its own.
  auto term = [&](Expr c, std::size_t i) { terms.push_back(expr_product({std::move(c), expr_pow(g, expr_int(static_cast<long>(i)))})); };
  if (p.symbolic_coefficients) {
    for (std::size_t i = 0; i < p.symbolic_coefficients->size(); ++i) term((*p.symbolic_coefficients)[i], i);
  } else {
    for (std::size_t i = 0; i < p.coefficients.size(); ++i) {
      if (sgn(p.coefficients[i]) != 0) term(expr_number(p.coefficients[i]), i);
    }
  }
  return expr_sum(std::move(terms));
}

Poly poly_add(const Poly& p, const Coeffs& q) {
  Coeffs c(std::max(p.coefficients.size(), q.size()));
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i < p.coefficients.size()) c[i] += p.coefficients[i];
    if (i < q.size()) c[i] += q[i];
  }
  return make(p.generator, std::move(c));
}

Poly poly_neg(const Poly& p) {
  Coeffs c = p.coefficients;
  for (Rational& x : c) x = -x;
  return make(p.generator, std::move(c));
}

// Each product of terms i and j lands at index i + j. The early return matters when both are
// empty, as the size 0 + 0 - 1 would wrap around.
Poly poly_mul(const Poly& p, const Coeffs& q) {
  if (p.coefficients.empty() || q.empty()) return make(p.generator, {});
  Coeffs c(p.coefficients.size() + q.size() - 1);
  for (std::size_t i = 0; i < p.coefficients.size(); ++i) {
    for (std::size_t j = 0; j < q.size(); ++j) c[i + j] += p.coefficients[i] * q[j];
  }
  return make(p.generator, std::move(c));
}

// Multiplies n times starting from 1, so n = 0 gives 1 even for the zero polynomial.
Poly poly_pow(const Poly& p, std::uint32_t n) {
  Poly r = make(p.generator, {Rational(1)});
  for (std::uint32_t i = 0; i < n; ++i) r = poly_mul(r, p.coefficients);
  return r;
}

// Long division from the top down; b must be trimmed, since its last element is the divisor of
// each step. For x**2 - 1 by x - 1, [-1, 0, 1] by [-1, 1]: k = 1 gives t = 1 and leaves [-1, 1,
// 0], k = 0 gives t = 1 and leaves zeros, so the quotient is [1, 1] and the remainder is empty.
std::pair<Poly, Poly> poly_divmod(const Poly& a, const Coeffs& b) {
  const std::size_t la = a.coefficients.size(), lb = b.size();
  if (la < lb) return {make(a.generator, {}), make(a.generator, a.coefficients)};
  Coeffs r = a.coefficients;
  Coeffs q(la - lb + 1);
  const Rational& lead = b.back();
  for (std::size_t k = la - lb + 1; k-- > 0;) {
    Rational t = r[k + lb - 1] / lead;
    for (std::size_t j = 0; j < lb; ++j) r[k + j] -= t * b[j];
    q[k] = std::move(t);
  }
  return {make(a.generator, std::move(q)), make(a.generator, std::move(r))};
}

Poly poly_monic(const Poly& p) {
  if (p.coefficients.empty()) return make(p.generator, {});
  const Rational inv = 1 / p.coefficients.back();
  Coeffs c = p.coefficients;
  for (Rational& x : c) x *= inv;
  return make(p.generator, std::move(c));
}

// Euclid's algorithm: the remainder's degree drops each round until it is zero. The monic result
// makes the gcd unique, and gcd(0, 0) is 0.
Poly poly_gcd(const Poly& a, const Poly& b) {
  Poly x = a, y = b;
  while (!y.coefficients.empty()) {
    Poly r = poly_divmod(x, y.coefficients).second;
    x = std::move(y);
    y = std::move(r);
  }
  // After a round x may hold what was b, with the name of b.
  x.generator = a.generator;
  return poly_monic(x);
}

Poly poly_diff(const Poly& p) {
  if (p.coefficients.size() < 2) return make(p.generator, {});
  Coeffs c(p.coefficients.size() - 1);
  for (std::size_t i = 0; i + 1 < p.coefficients.size(); ++i) c[i] = p.coefficients[i + 1] * static_cast<unsigned long>(i + 1);
  return make(p.generator, std::move(c));
}

Poly poly_integrate(const Poly& p) {
  if (p.coefficients.empty()) return make(p.generator, {});
  Coeffs c(p.coefficients.size() + 1);
  // The constant of integration is 0: [1, 2] becomes [0, 1, 1].
  for (std::size_t i = 0; i < p.coefficients.size(); ++i) c[i + 1] = p.coefficients[i] / static_cast<unsigned long>(i + 1);
  return make(p.generator, std::move(c));
}

// Dividing by the gcd with the derivative leaves each repeated factor once: (x-1)**2*(x+2) gives
// (x-1)*(x+2).
Poly poly_sqf_part(const Poly& p) {
  if (p.coefficients.size() < 2) return poly_monic(p);
  Poly g = poly_gcd(p, poly_diff(p));
  return poly_monic(poly_divmod(p, g.coefficients).first);
}

PolyFactorList poly_sqf_list(const Poly& f) {
  PolyFactorList out;
  if (f.coefficients.empty()) return out;
  out.leading = f.coefficients.back();
  if (f.coefficients.size() == 1) return out;
  auto quo = [](const Poly& a, const Poly& b) { return poly_divmod(a, b.coefficients).first; };
  auto sub = [](const Poly& a, const Poly& b) { return poly_add(a, poly_neg(b).coefficients); };
  Poly p = poly_monic(f);
  Poly d = poly_diff(p);
  Poly g = poly_gcd(p, d);
  Poly b = quo(p, g);
  Poly c = quo(d, g);
  d = sub(c, poly_diff(b));
  std::uint32_t i = 1;
  // At round i, b is the product of the distinct factors with multiplicity i or more, and its gcd
  // with d picks those of exactly i. For (x-1)**2*(x+2), b starts as (x-1)*(x+2) and d as x+2:
  // round 1 yields x+2 and leaves b = x-1, d = 0; round 2 yields x-1, and b = 1 ends the loop.
  while (b.degree() >= 1) {
    g = poly_gcd(b, d);
    // A constant gcd means no factor has this multiplicity; i still advances.
    if (g.degree() >= 1) out.factors.emplace_back(g, i);
    b = quo(b, g);
    c = quo(d, g);
    d = sub(c, poly_diff(b));
    ++i;
  }
  return out;
}

bool poly_eq(const Poly& a, const Poly& b) {
  if (a.generator != b.generator || a.coefficients != b.coefficients) return false;
  if (a.symbolic_coefficients.has_value() != b.symbolic_coefficients.has_value()) return false;
  if (!a.symbolic_coefficients) return true;
  const auto& x = *a.symbolic_coefficients;
  const auto& y = *b.symbolic_coefficients;
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!expr_eq(x[i], y[i])) return false;
  }
  return true;
}
