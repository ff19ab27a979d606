// Powers and elementary functions of expressions: the two constructors that simplify.
#include <cmath>

#include "sym/expr.h"

namespace {

bool is_num(const Expr& e, long v) { return e.is(ExprKind::Number) && e.number() == v; }

bool fits_i64(const mpz_class& n) { return mpz_fits_i64(n); }

// log2 |n| for n != 0, from GMP's mantissa and exponent (enough to size a power).
double log2_abs(const mpz_class& n) {
  // The mantissa lies in [0.5, 1) in size, so integers far beyond the range of a double still
  // work: 8 is 0.5 * 2**4, giving 4 - 1 = 3.
  long exp = 0;
  const double d = mpz_get_d_2exp(&exp, n.get_mpz_t());
  return static_cast<double>(exp) + std::log2(std::fabs(d));
}

// |n|**k would have more than BIGINT_MAX_BITS bits.
bool power_too_big(const mpz_class& n, std::uint64_t k) {
  // 0, 1 and -1 don't grow under any power, and leaving here also keeps 0 away from the logarithm.
  if (mpz_cmpabs_ui(n.get_mpz_t(), 1) <= 0 || k == 0) return false;
  return log2_abs(n) * static_cast<double>(k) > static_cast<double>(BIGINT_MAX_BITS);
}

// b**k for a signed 64-bit k (b != 0 when k < 0); absent when the result would be too large.
std::optional<Rational> rational_int_power(const Rational& b, const mpz_class& k) {
  // The caller has to make sure that k fits in 64 signed bits. The magnitude is formed in unsigned
  // arithmetic, since negating the smallest int64 would overflow.
  const std::int64_t n = mpz_to_i64(k);
  const std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  if (power_too_big(b.get_num(), m) || power_too_big(b.get_den(), m)) return std::nullopt;
  mpz_class num, den;
  mpz_pow_ui(num.get_mpz_t(), b.get_num().get_mpz_t(), m);
  mpz_pow_ui(den.get_mpz_t(), b.get_den().get_mpz_t(), m);
  // (2/3)**-2 computes 4 and 9 and swaps them to 9/4. A zero base would put 0 in the denominator
  // here, hence the condition on b.
  if (n < 0) std::swap(num, den);
  Rational r;
  mpz_swap(r.get_num().get_mpz_t(), num.get_mpz_t());
  mpz_swap(r.get_den().get_mpz_t(), den.get_mpz_t());
  r.canonicalize();  // only moves a negative sign to the numerator: the parts stay coprime
  return r;
}

Expr func_node(ExprFuncKind k, Expr a) { return Expr::make_func(k, std::move(a)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Exact powers of numbers

namespace {

// The primes up to 99999, built once (read-only afterwards, so shared by every thread).
const std::vector<std::uint32_t>& trial_primes() {
  static const std::vector<std::uint32_t> primes = [] {
    std::vector<bool> composite(100000, false);
    std::vector<std::uint32_t> p;
    for (std::uint32_t d = 2; d < 100000; ++d) {
      if (composite[d]) continue;
      p.push_back(d);
      // Smaller multiples of d were crossed out by smaller primes. The 64-bit m is needed because
      // d*d exceeds 32 bits for the larger primes.
      for (std::uint64_t m = std::uint64_t{d} * d; m < 100000; m += d) composite[m] = true;
    }
    return p;
  }();
  return primes;
}

}  // namespace

// Every d from 2 is tried while d*d <= N and d <= 99999. A composite d never divides what is
// left (its prime factors were tried before it and N only shrinks), so only primes are tried,
// and their remainders are taken a few at a time: N mod (p1*p2*p3), then by each prime.
std::pair<mpz_class, mpz_class> perfect_power_split(mpz_class n, std::uint64_t q) {
  mpz_class outside = 1;
  if (q <= 1) {
    // For q = 1 all of n goes outside and 1 stays inside; for q = 0 nothing is taken out.
    if (q == 1) std::swap(outside, n);
    return {outside, n};
  }
  // With 2**q > n no divisor and no root other than 1 can be taken out.
  if (q >= mpz_bit_length(n)) return {outside, n};
  const auto& primes = trial_primes();
  std::size_t k = 0;
  bool done = false;
  while (k < primes.size() && !done) {
    std::size_t end = k;
    std::uint64_t block = 1;
    while (end < primes.size() && block <= UINT64_MAX / primes[end]) block *= primes[end++];
    // One multi-precision remainder serves the whole block: each prime in it divides the block, so
    // r % d equals n mod d, and the tests below are plain word divisions.
    std::uint64_t r = mpz_fdiv_ui(n.get_mpz_t(), block);
    for (; k < end; ++k) {
      const unsigned long d = primes[k];
      // Here q is at least 2, so once d*d exceeds n, neither d**q nor the q-th power of a larger
      // prime can divide it.
      if (d * d > n) {
        done = true;
        break;
      }
      if (r % d != 0) continue;
      // d**q > n: nothing to divide (and d**q is never built for a huge q).
      if (static_cast<double>(q) * std::log2(static_cast<double>(d)) > static_cast<double>(mpz_bit_length(n) + 1)) continue;
      // Dividing by d**q while it divides: d**(v div q) comes out of the v factors d.
      mpz_class rest, dd = d, part;
      // For n = 72, q = 2: d = 2 is found v = 3 times, so one 2 goes outside, one stays and n
      // becomes 18; d = 3 is found twice, so outside becomes 6 and n becomes 2. The result is (6,
      // 2), and 6**2 * 2 = 72.
      const std::uint64_t v = mpz_remove(rest.get_mpz_t(), n.get_mpz_t(), dd.get_mpz_t());
      const bool divided = v >= q;
      if (divided) {
        mpz_ui_pow_ui(part.get_mpz_t(), d, v % q);
        n = rest * part;
        mpz_ui_pow_ui(part.get_mpz_t(), d, v / q);
        outside *= part;
      }
      if (divided) r = mpz_fdiv_ui(n.get_mpz_t(), block);
    }
  }
  if (q < mpz_bit_length(n)) {
    mpz_class root;
    // Catches primes beyond the table: 100003**2 with q = 2 gives (100003, 1). The root must be
    // exact for all of what remains, otherwise n is left as it is.
    if (mpz_root(root.get_mpz_t(), n.get_mpz_t(), q) != 0) {
      outside *= root;
      n = 1;
    }
  }
  return {outside, n};
}

std::optional<Expr> expr_number_power(const Rational& b, const Rational& e) {
  if (e.get_den() == 1) {
    const mpz_class& n = e.get_num();
    // An integer exponent beyond 64 bits is given up before the base is looked at, so expr_pow has
    // to settle a zero base itself in that case.
    if (!fits_i64(n)) return std::nullopt;
    if (sgn(b) == 0) {
      if (sgn(n) > 0) return Expr();
      if (sgn(n) < 0) return expr_zoo();
      return expr_int(1);
    }
    auto r = rational_int_power(b, n);
    if (!r) return std::nullopt;
    return expr_number(std::move(*r));
  }
  const mpz_class& p = e.get_num();
  const mpz_class& q = e.get_den();
  if (sgn(b) == 0) return sgn(e) > 0 ? Expr() : expr_zoo();
  // A fractional power of a negative number is not resolved; expr_pow keeps it as a node.
  if (sgn(b) < 0) return std::nullopt;
  if (mpz_bit_length(q) > 32) return std::nullopt;
  mpz_class k;
  // Floor division splits p/q into a whole part k and a rest r/q strictly between 0 and 1, for
  // negative exponents too. For 8**(-1/2), k = -1 and r = 1: c is 1/8, the split of 8 is (2, 2),
  // the coefficient is 1/8 * 2 = 1/4, and the result is 2**(1/2)/4.
  mpz_fdiv_q(k.get_mpz_t(), p.get_mpz_t(), q.get_mpz_t());
  const mpz_class r = p - k * q;
  if (!fits_i64(k)) return std::nullopt;
  auto c = rational_int_power(b, k);
  if (!c) return std::nullopt;
  const std::uint64_t qq = q.get_ui();
  auto [on, in] = perfect_power_split(b.get_num(), qq);
  auto [od, id] = perfect_power_split(b.get_den(), qq);
  auto part = rational_int_power(Rational(on, od), r);  // on/od is reduced: on | num, od | den
  if (!part) return std::nullopt;
  Rational coef = *c * *part;
  std::vector<Expr> radicals;
  // The node is built directly because expr_pow would call back into this function with the same
  // radical and not end. r/q needs no reduction, since p and q are coprime.
  if (in != 1) radicals.push_back(Expr::make_pow(Expr::make_number(Rational(in)), Expr::make_number(Rational(r, q))));
  // What is left of the denominator becomes a radical with a negative exponent: (2/3)**(1/2) holds
  // 2**(1/2) and 3**(-1/2).
  if (id != 1) {
    Rational neg(-r, q);
    neg.canonicalize();
    radicals.push_back(Expr::make_pow(Expr::make_number(Rational(id)), Expr::make_number(std::move(neg))));
  }
  if (radicals.empty()) return expr_number(std::move(coef));
  if (radicals.size() == 1) return expr_scaled_term(coef, std::move(radicals[0]));
  return expr_scaled_term(coef, Expr::make_mul(std::move(radicals)));
}

// ---------------------------------------------------------------------------------------------
// Powers

Expr expr_pow(Expr b, Expr e) {
  // NaN is tested before the zero exponent, so nan**0 is NaN, while zoo**0 and 0**0 give 1.
  if (b.is(ExprKind::NaN) || e.is(ExprKind::NaN)) return expr_nan();
  if (expr_is_zero(e)) return expr_int(1);
  if (expr_is_one(e)) return b;
  // Powers of E are held as exp(...), so both spellings give one form; E**1 has already returned
  // as E.
  if (b.is(ExprKind::E)) return expr_func(ExprFuncKind::Exp, std::move(e));
  if (b.is(ExprKind::ComplexInfinity)) {
    // Exponent 0 is settled above, so a number here is positive or negative: zoo**2 is zoo and
    // zoo**-2 is 0.
    if (!e.is(ExprKind::Number)) return expr_nan();
    return sgn(e.number()) > 0 ? expr_zoo() : Expr();
  }
  if (expr_is_one(b)) return expr_int(1);
  // Below this line the exponent is a number, so e.number() is valid.
  if (!e.is(ExprKind::Number)) return Expr::make_pow(std::move(b), std::move(e));

  const Rational& en = e.number();
  const bool integer = en.get_den() == 1;
  const bool even = integer && mpz_even_p(en.get_num().get_mpz_t());
  // For real arguments the sign vanishes in an even power, so Abs(x)**2 becomes x**2.
  if (b.is(ExprKind::Func) && b.func() == ExprFuncKind::Abs && even) return expr_pow(b.arg(), std::move(e));
  if (b.is(ExprKind::Pow) && en == Rational(1, 2)) {
    const Expr& f = b.exponent();
    // The square root of an even power goes through Abs, because x may be negative: sqrt(x**2)
    // gives Abs(x), and sqrt(x**4) gives Abs(x)**2, which the rule above turns into x**2.
    if (expr_is_integer(f) && sgn(f.number()) > 0 && mpz_even_p(f.number().get_num().get_mpz_t()) &&
        !expr_is_constant(b.base())) {
      return expr_pow(expr_func(ExprFuncKind::Abs, b.base()), expr_number(f.number() / 2));
    }
  }
  if (b.is(ExprKind::Number)) {
    if (auto r = expr_number_power(b.number(), en)) return std::move(*r);
    // Reached with a zero base when the exponent was too large to convert; its sign alone decides.
    // Other numbers fall through and stay a power node.
    if (sgn(b.number()) == 0) return sgn(en) > 0 ? Expr() : expr_zoo();
  }
  // Multiplying exponents or spreading one over a product is valid for integers but not for
  // fractions: (x**2)**(1/2) would become x, which is wrong for x = -1.
  if (integer) {
    if (b.is(ExprKind::Func) && b.func() == ExprFuncKind::Exp) {
      return expr_func(ExprFuncKind::Exp, expr_mul(b.arg(), std::move(e)));
    }
    if (b.is(ExprKind::Pow)) return expr_pow(b.base(), expr_mul(b.exponent(), std::move(e)));
    if (b.is(ExprKind::Mul)) {
      std::vector<Expr> f;
      f.reserve(b.items().size());
      // Each factor is raised separately and the product is collected again, so (2*x)**3 becomes
      // 8*x**3. The exponent is copied, as each factor needs it.
      for (const Expr& x : b.items()) f.push_back(expr_pow(x, e));
      return expr_product(std::move(f));
    }
  }
  return Expr::make_pow(std::move(b), std::move(e));
}

Expr expr_sqrt(Expr x) { return expr_pow(std::move(x), expr_number(Rational(1, 2))); }

// ---------------------------------------------------------------------------------------------
// Special values and signs

std::optional<Expr> sin_pi_multiple(const Rational& c) {
  mpz_class fl;
  const Rational half_c = c / 2;
  // Floor, not truncation, brings r into [0, 2) for negative c as well. For c = -1/4 the floor of
  // -1/8 is -1 and r = 7/4; the half turn below gives sign -1 and r = 3/4, the reflection gives
  // 1/4, and the result is -sqrt(2)/2.
  mpz_fdiv_q(fl.get_mpz_t(), half_c.get_num().get_mpz_t(), half_c.get_den().get_mpz_t());
  Rational r = c - Rational(fl * 2);
  long sign = 1;
  if (r >= 1) {
    sign = -1;
    r -= 1;
  }
  // sin(pi - t) equals sin(t), so the table only has to cover 0 to 1/2.
  if (r > Rational(1, 2)) r = 1 - r;
  Expr value;
  if (sgn(r) == 0) {
    value = Expr();
  } else if (r == Rational(1, 6)) {
    value = expr_number(Rational(1, 2));
  } else if (r == Rational(1, 4)) {
    value = expr_product({expr_sqrt(expr_int(2)), expr_number(Rational(1, 2))});
  } else if (r == Rational(1, 3)) {
    value = expr_product({expr_sqrt(expr_int(3)), expr_number(Rational(1, 2))});
  } else if (r == Rational(1, 2)) {
    value = expr_int(1);
  } else {
    // Other angles, such as pi/5, have no entry, and expr_func keeps them as nodes.
    return std::nullopt;
  }
  return expr_product({expr_int(sign), std::move(value)});
}

std::optional<Rational> pi_coefficient(const Expr& a) {
  if (a.is(ExprKind::Pi)) return Rational(1);
  // Relies on the canonical form, where a number comes first in a product; 2*pi*x has three
  // factors and is refused.
  if (a.is(ExprKind::Mul) && a.items().size() == 2 && a.items()[0].is(ExprKind::Number) && a.items()[1].is(ExprKind::Pi)) {
    return a.items()[0].number();
  }
  if (expr_is_zero(a)) return Rational(0);
  return std::nullopt;
}

bool expr_looks_negative(const Expr& e) {
  auto coefficient_negative = [](const Expr& t) {
    if (t.is(ExprKind::Number)) return sgn(t.number()) < 0;
    return t.is(ExprKind::Mul) && t.items()[0].is(ExprKind::Number) && sgn(t.items()[0].number()) < 0;
  };
  if (coefficient_negative(e)) return true;
  if (e.is(ExprKind::Add)) {
    // Numeric terms are skipped, so a constant doesn't decide the sign: 1 - x looks negative, x -
    // 1 does not.
    for (const Expr& t : e.items()) {
      if (!t.is(ExprKind::Number)) return coefficient_negative(t);
    }
  }
  return false;
}

std::optional<Expr> expr_strip_sign(const Expr& e) {
  if (!expr_looks_negative(e)) return std::nullopt;
  Expr n = expr_product({expr_int(-1), e});
  // A sum and its negation can both look negative, as 2*x - 3*y and 3*y - 2*x do, because the term
  // with the smaller coefficient sorts first. The order then picks one of the two, so both
  // arguments reach the same form and the recursion in expr_func doesn't flip between them.
  if (expr_looks_negative(n) && expr_cmp(n, e) > 0) return std::nullopt;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Functions

Expr expr_func(ExprFuncKind k, Expr a) {
  using K = ExprFuncKind;
  if (a.is(ExprKind::ComplexInfinity)) return (k == K::Log || k == K::Abs) ? expr_zoo() : expr_nan();
  if (a.is(ExprKind::NaN)) return expr_nan();
  switch (k) {
    case K::Sin:
    case K::Cos:
    case K::Tan:
    case K::Sec:
    case K::Csc:
    case K::Cot: {
      if (auto c = pi_coefficient(a)) {
        auto s = sin_pi_multiple(*c);
        // The cosine comes from the same table, as cos(t) = sin(t + pi/2). For tan(pi/4), c = 1/4
        // looks up 1/4 and 3/4, both sqrt(2)/2, and the quotient is 1. A zero divisor gives zoo.
        auto co = sin_pi_multiple(*c + Rational(1, 2));
        if (s && co) {
          switch (k) {
            case K::Sin: return std::move(*s);
            case K::Cos: return std::move(*co);
            case K::Tan: return expr_is_zero(*co) ? expr_zoo() : expr_div(std::move(*s), std::move(*co));
            case K::Sec: return expr_is_zero(*co) ? expr_zoo() : expr_div(expr_int(1), std::move(*co));
            case K::Csc: return expr_is_zero(*s) ? expr_zoo() : expr_div(expr_int(1), std::move(*s));
            default: return expr_is_zero(*s) ? expr_zoo() : expr_div(std::move(*co), std::move(*s));
          }
        }
      }
      // Cos and sec are even and drop the sign; the other four are odd and move it outside, so
      // sin(-x) becomes -sin(x).
      if (auto p = expr_strip_sign(a)) {
        if (k == K::Cos || k == K::Sec) return expr_func(k, std::move(*p));
        return expr_neg(expr_func(k, std::move(*p)));
      }
      break;
    }
    case K::Asin:
    case K::Atan:
    case K::Sinh:
    case K::Tanh:
      if (expr_is_zero(a)) return Expr();
      if (k == K::Atan && is_num(a, 1)) return expr_div(expr_pi(), expr_int(4));
      if (k == K::Atan && is_num(a, -1)) return expr_neg(expr_div(expr_pi(), expr_int(4)));
      if (k == K::Asin && is_num(a, 1)) return expr_div(expr_pi(), expr_int(2));
      if (k == K::Asin && is_num(a, -1)) return expr_neg(expr_div(expr_pi(), expr_int(2)));
      // These four functions are odd, so the sign moves outside.
      if (auto p = expr_strip_sign(a)) return expr_neg(expr_func(k, std::move(*p)));
      break;
    case K::Acos:
      // Acos is neither even nor odd, so it has exact values but no sign rule.
      if (expr_is_zero(a)) return expr_div(expr_pi(), expr_int(2));
      if (is_num(a, 1)) return Expr();
      if (is_num(a, -1)) return expr_pi();
      break;
    case K::Cosh:
      if (expr_is_zero(a)) return expr_int(1);
      if (auto p = expr_strip_sign(a)) return expr_func(k, std::move(*p));
      break;
    case K::Exp:
      if (expr_is_zero(a)) return expr_int(1);
      // Together with the E rule in expr_pow this leaves one form for E itself.
      if (is_num(a, 1)) return expr_e();
      if (a.is(ExprKind::Func) && a.func() == K::Log) return a.arg();
      break;
    case K::Log:
      if (is_num(a, 1)) return Expr();
      if (expr_is_zero(a)) return expr_zoo();
      if (a.is(ExprKind::E)) return expr_int(1);
      if (a.is(ExprKind::Func) && a.func() == K::Exp) return a.arg();
      break;
    case K::Abs:
      if (a.is(ExprKind::Number)) return expr_number(abs(a.number()));
      if (auto p = expr_strip_sign(a)) return expr_func(k, std::move(*p));
      if (a.is(ExprKind::Func) && a.func() == K::Abs) return a;
      // An even integer power is not negative for a real base, so Abs adds nothing to it.
      if (a.is(ExprKind::Pow) && expr_is_integer(a.exponent()) && mpz_even_p(a.exponent().number().get_num().get_mpz_t())) {
        return a;
      }
      break;
  }
  return func_node(k, std::move(a));
}
