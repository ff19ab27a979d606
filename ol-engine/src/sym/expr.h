// Symbolic expressions with exact rational numbers, always in one canonical form: sums and
// products are flat, like terms and like bases are collected, numbers are folded exactly and the
// parts stand in one total order (expr_cmp). Every expression is built by the canonical
// constructors below (expr_sum, expr_product, expr_pow, expr_func and the small ones on top of
// them); none of them fails: bad arithmetic gives ComplexInfinity (printed zoo) or NaN.
//
// An Expr is a kind byte and a pointer to a shared, immutable, reference-counted box (plain
// counts: an expression belongs to the thread that built it). Copying an Expr shares the box, so
// cloning a large tree is constant time. pi, E, zoo and nan have no box; the number 0 may have
// none either.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "py/bignum.h"

// The variants, in the order the canonical order puts them.
enum class ExprKind : std::uint8_t { Number, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };

// The fifteen elementary functions, in this order (their names are the printed ones).
enum class ExprFuncKind : std::uint8_t {
  Sin, Cos, Tan, Sec, Csc, Cot, Asin, Acos, Atan, Sinh, Cosh, Tanh, Exp, Log, Abs
};
inline constexpr int EXPR_FUNC_KIND_COUNT = 15;
// "sin", "cos", ..., "log", "Abs".
const char* expr_func_name(ExprFuncKind k);
// The kind of a function name (exact bytes), or none.
std::optional<ExprFuncKind> expr_func_kind_from_name(std::string_view name);

struct ExprBox {
  std::uint32_t refs = 1;
};

class Expr {
 public:
  Expr() noexcept : kind_(ExprKind::Number), p_(nullptr) {}  // the number 0
  Expr(const Expr& o) noexcept : kind_(o.kind_), p_(o.p_) {
    if (p_) ++p_->refs;
  }
  Expr(Expr&& o) noexcept : kind_(o.kind_), p_(o.p_) {
    o.kind_ = ExprKind::Number;
    o.p_ = nullptr;
  }
  Expr& operator=(const Expr& o) noexcept {
    Expr t(o);
    swap(t);
    return *this;
  }
  Expr& operator=(Expr&& o) noexcept {
    Expr t(std::move(o));
    swap(t);
    return *this;
  }
  ~Expr() {
    if (p_ && --p_->refs == 0) destroy();
  }
  void swap(Expr& o) noexcept {
    std::swap(kind_, o.kind_);
    std::swap(p_, o.p_);
  }

  ExprKind kind() const { return kind_; }
  bool is(ExprKind k) const { return kind_ == k; }
  // The box shared by copies (null for pi, E, zoo, nan and a box-less 0).
  const ExprBox* box() const { return p_; }

  // Parts, valid only for the matching kind.
  const Rational& number() const;              // Number
  const std::string& name() const;             // Symbol
  const std::vector<Expr>& items() const;      // Add (terms) and Mul (factors), in stored order
  const Expr& base() const;                    // Pow
  const Expr& exponent() const;                // Pow
  ExprFuncKind func() const;                   // Func
  const Expr& arg() const;                     // Func

  // Direct constructors: they build the node as given and check nothing. Only for parts that
  // are already canonical; everything else goes through the canonical constructors below.
  static Expr make_number(Rational q);
  static Expr make_symbol(std::string name);
  static Expr make_add(std::vector<Expr> terms);
  static Expr make_mul(std::vector<Expr> factors);
  static Expr make_pow(Expr b, Expr e);
  static Expr make_func(ExprFuncKind k, Expr a);
  static Expr leaf(ExprKind k) {  // Pi, E, ComplexInfinity, NaN
    Expr x;
    x.kind_ = k;
    return x;
  }

 private:
  Expr(ExprKind k, ExprBox* p) noexcept : kind_(k), p_(p) {}
  void destroy() noexcept;

  ExprKind kind_;
  ExprBox* p_;
};

// ---- leaves ---------------------------------------------------------------------------------

Expr expr_number(Rational q);
Expr expr_int(long n);
Expr expr_symbol(std::string name);
inline Expr expr_pi() { return Expr::leaf(ExprKind::Pi); }
inline Expr expr_e() { return Expr::leaf(ExprKind::E); }
inline Expr expr_zoo() { return Expr::leaf(ExprKind::ComplexInfinity); }
inline Expr expr_nan() { return Expr::leaf(ExprKind::NaN); }

// ---- order and equality ---------------------------------------------------------------------

// The canonical order: -1, 0 or 1. Variants by ExprKind; numbers by value; symbols by the bytes
// of their names; sums and products lexicographically by their elements (a prefix first);
// powers by base then exponent; functions by kind then argument.
int expr_cmp(const Expr& a, const Expr& b);
// Structural equality (NaN equals NaN here).
bool expr_eq(const Expr& a, const Expr& b);
inline bool expr_less(const Expr& a, const Expr& b) { return expr_cmp(a, b) < 0; }

// ---- canonical constructors -----------------------------------------------------------------

// Canonical sum; an empty vector gives 0, a one-element vector its element.
Expr expr_sum(std::vector<Expr> terms);
// Canonical product; an empty vector gives 1, a one-element vector its element.
Expr expr_product(std::vector<Expr> factors);
Expr expr_add(Expr a, Expr b);
Expr expr_sub(Expr a, Expr b);
Expr expr_mul(Expr a, Expr b);
Expr expr_div(Expr a, Expr b);
Expr expr_neg(Expr x);
inline Expr expr_clone(const Expr& e) { return e; }

// base**exponent with the folding rules (exact powers of numbers, powers of powers and of
// products with integer exponents, sqrt of an even power, exp of E ...).
Expr expr_pow(Expr b, Expr e);
Expr expr_sqrt(Expr x);
// An elementary function with its special values and sign rules.
Expr expr_func(ExprFuncKind k, Expr a);

// ---- helpers of the constructors ------------------------------------------------------------

// (coefficient, non-numeric part): a number n gives (n, 1); a product [c, f...] with a number c
// gives (c, the rest in stored order); anything else (1, e).
std::pair<Rational, Expr> expr_split_coefficient(const Expr& e);
// c times key, built directly (a sum key is distributed).
Expr expr_scaled_term(const Rational& c, Expr key);
// Appends each symbol name not yet in the list, depth first in stored order.
void expr_free_symbols(const Expr& e, std::vector<std::string>& names);
bool expr_is_constant(const Expr& e);
bool expr_is_one(const Expr& e);
bool expr_is_zero(const Expr& e);
// An integer number (denominator 1).
bool expr_is_integer(const Expr& e);

// b**e of two rationals when it resolves exactly; absent means the power stays a node. Absent
// also when the exact numerator or denominator would have more than BIGINT_MAX_BITS bits
// (estimated from the operands before anything is computed).
std::optional<Expr> expr_number_power(const Rational& b, const Rational& e);
// (outside, inside) with N = outside**q * inside, q >= 1: trial divisors up to 99999, then an
// exact q-th root of what remains.
std::pair<mpz_class, mpz_class> perfect_power_split(mpz_class n, std::uint64_t q);
// The exact value of sin(c*pi) for c a multiple of 1/6 or 1/4, else absent.
std::optional<Expr> sin_pi_multiple(const Rational& c);
// c with a = c*pi: pi gives 1, a product [c, pi] gives c, 0 gives 0; else absent.
std::optional<Rational> pi_coefficient(const Expr& a);
bool expr_looks_negative(const Expr& e);
// The negated expression when its sign is to be taken out, else absent.
std::optional<Expr> expr_strip_sign(const Expr& e);

// ---- printing -------------------------------------------------------------------------------

// The one-line text of an expression ("x**2 + 2*x + 1", "3*x/(4*y)", "sqrt(2)/2", "zoo").
std::string expr_to_text(const Expr& e);
// The degree a sum's term is printed by (symbols 1, symbol**number its exponent, products the
// sum over their factors, everything else 0).
Rational term_degree(const Expr& t);
bool print_order_less(const Expr& a, const Expr& b);

// ---- calculus and rewriting -----------------------------------------------------------------

// The derivative with respect to the symbol named x.
Expr sym_diff(const Expr& e, std::string_view x);
// Products of sums multiplied out, integer powers of sums from 1 to 64 expanded.
Expr expr_expand(const Expr& e);
Expr expand_product_pair(const Expr& a, const Expr& b);
// Simultaneous substitution: each symbol replaced by the first pair naming it.
using SubstPairs = std::vector<std::pair<std::string, Expr>>;
Expr expr_substitute(const Expr& e, const SubstPairs& pairs);
// The coefficients c0, c1, ... of e as a polynomial in x (each free of x), or absent when e is
// not one (a function of x, a power of x that is negative, fractional, symbolic or above 512).
std::optional<std::vector<Expr>> expr_poly_coeffs(const Expr& e, std::string_view x);
std::vector<Expr> expr_coeffs_mul(const std::vector<Expr>& a, const std::vector<Expr>& b);
bool expr_has_symbol(const Expr& e, std::string_view x);
// Sum of c_i/(i+1) * x**(i+1).
Expr expr_poly_antiderivative(const std::vector<Expr>& c, std::string_view x);
// The antiderivative in x of polynomials in x and of constants times sin, cos or exp of a
// linear argument; anything else fails with Unsupported "integrate of a non-polynomial".
PyRes<Expr> expr_antiderivative(const Expr& e, std::string_view x);
