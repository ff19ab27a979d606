// Univariate polynomials with exact rational coefficients in one named generator (or, when made
// from an expression whose coefficients are not all rational numbers, symbolic coefficients),
// with their exact operations: sum, product, power, long division, gcd, monic form, derivative,
// antiderivative and Yun's square-free decomposition.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sym/expr.h"

struct Poly {
  std::vector<Rational> coefficients;  // ascending; never ends with 0; empty for zero and symbolic
  std::string generator;
  std::optional<std::vector<Expr>> symbolic_coefficients;  // ascending, trailing zeros removed

  bool is_zero() const { return coefficients.empty() && !symbolic_coefficients; }
  // Number of coefficients minus 1 (the zero polynomial gives -1).
  long degree() const;
};

// The leading coefficient and the (monic, square-free, pairwise coprime) factors with their
// multiplicities, in increasing multiplicity.
struct PolyFactorList {
  Rational leading;
  std::vector<std::pair<Poly, std::uint32_t>> factors;
};

// Why an expression gives no Poly.
enum class PolyRefusal : std::uint8_t { NotPolynomial, IrrationalCoefficient };

// e as a Poly in g with rational coefficients, or why not.
std::variant<Poly, PolyRefusal> expr_to_poly(const Expr& e, const std::string& g);
Poly poly_from_coeffs(std::string g, std::vector<Rational> c);
// The canonical sum of c_i * g**i (symbolic coefficients when the Poly has them).
Expr poly_as_expr(const Poly& p);

Poly poly_add(const Poly& p, const std::vector<Rational>& q);
Poly poly_neg(const Poly& p);
Poly poly_mul(const Poly& p, const std::vector<Rational>& q);
Poly poly_pow(const Poly& p, std::uint32_t n);
// (quotient, remainder); b must not be zero.
std::pair<Poly, Poly> poly_divmod(const Poly& a, const std::vector<Rational>& b);
Poly poly_gcd(const Poly& a, const Poly& b);
Poly poly_monic(const Poly& p);
Poly poly_diff(const Poly& p);
Poly poly_integrate(const Poly& p);
Poly poly_sqf_part(const Poly& p);
PolyFactorList poly_sqf_list(const Poly& f);
// Same generator name, equal rational coefficients and equal symbolic coefficients (or none).
bool poly_eq(const Poly& a, const Poly& b);
