/*
 * Computes Taylor coefficients of an expression in doubles and reads derivatives at a point from
 * them. Evaluator walks the tree, asks the lookup for the value and slope of each symbol, and
 * combines the series of the children with the kernels; the first failure ends the walk.
 * expr_taylor_f64 is the way in, and the derivative functions multiply its last coefficient by a
 * factorial. Mixed partial derivatives are solved for from many directional ones. diff_ridders
 * stands apart: it samples a callable and uses no series.
 */
#include "sym/series.h"

#include <cmath>

#include "py/builtins.h"
#include "sym/expr.h"
#include "text.h"

namespace {

using Series = std::vector<double>;
using Result = std::variant<Series, EvalFailure>;
using F = EvalFailure;

// ---- kernels (every series has n + 1 coefficients; sums run over increasing j from 0.0) --------

Series constant(double v, std::size_t len) {
  Series s(len, 0.0);
  // Needs len of at least 1, which holds because expr_taylor_f64 passes n + 1.
  s[0] = v;
  return s;
}

Series add(const Series& a, const Series& b) {
  Series c(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) c[k] = a[k] + b[k];
  return c;
}

// The product cut off at the common length: [1, 1, 0] times itself is [1, 2, 1]. Both inputs must
// have the same length, as every series of one Evaluator does.
Series mul(const Series& a, const Series& b) {
  Series c(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    double s = 0.0;
    for (std::size_t j = 0; j <= k; ++j) s += a[j] * b[k - j];
    c[k] = s;
  }
  return c;
}

// Solves a * c = 1 one order at a time, each c[k] from the earlier ones: [1, 1, 0] gives [1, -1,
// 1]. A zero constant term has no reciprocal series; a NaN one passes the test and spreads through
// the result.
std::optional<Series> reciprocal(const Series& a) {
  if (a[0] == 0.0) return std::nullopt;
  Series c(a.size());
  c[0] = 1.0 / a[0];
  for (std::size_t k = 1; k < a.size(); ++k) {
    double s = 0.0;
    for (std::size_t j = 1; j <= k; ++j) s += a[j] * c[k - j];
    c[k] = -s / a[0];
  }
  return c;
}

// The recurrence comes from a * c' = x * a' * c, so it costs no more than one product whatever x
// is. For a = [1, 1, 0] and x = 0.5 it gives [1, 0.5, -0.125]. It divides by a[0], so a zero there
// is refused even for positive x; keeping out negative bases is up to the caller.
std::optional<Series> real_power(const Series& a, double x) {
  if (a[0] == 0.0) return std::nullopt;
  Series c(a.size());
  c[0] = std::pow(a[0], x);
  for (std::size_t k = 1; k < a.size(); ++k) {
    double s = 0.0;
    for (std::size_t j = 1; j <= k; ++j) {
      s += (static_cast<double>(j) * x - static_cast<double>(k - j)) * a[j] * c[k - j];
    }
    c[k] = s / (static_cast<double>(k) * a[0]);
  }
  return c;
}

// g with g' = a' * q and g(0) = start; q == nullptr means q is the result itself (exp).
Series integral_form(const Series& a, const Series* q, double start) {
  Series c(a.size());
  c[0] = start;
  for (std::size_t k = 1; k < a.size(); ++k) {
    // Order k reads q only up to order k - 1, so c can serve as its own q while it is being
    // filled. With a = [0, 1, 0] and start 1 this yields [1, 1, 0.5], the series of exp(t).
    const Series& qq = q ? *q : c;
    double s = 0.0;
    for (std::size_t j = 1; j <= k; ++j) s += static_cast<double>(j) * a[j] * qq[k - j];
    c[k] = s / static_cast<double>(k);
  }
  return c;
}

// The sine-cosine pair (hyperbolic: sinh, cosh, and no minus sign), order by order.
std::pair<Series, Series> sin_cos(const Series& a, bool hyperbolic) {
  // Each order of S needs the lower orders of C and the other way round, so both must grow in the
  // same loop even when the caller keeps just one.
  Series S(a.size()), C(a.size());
  S[0] = hyperbolic ? std::sinh(a[0]) : std::sin(a[0]);
  C[0] = hyperbolic ? std::cosh(a[0]) : std::cos(a[0]);
  for (std::size_t k = 1; k < a.size(); ++k) {
    double s = 0.0, c = 0.0;
    for (std::size_t j = 1; j <= k; ++j) {
      s += static_cast<double>(j) * a[j] * C[k - j];
      c += static_cast<double>(j) * a[j] * S[k - j];
    }
    S[k] = s / static_cast<double>(k);
    C[k] = (hyperbolic ? c : -c) / static_cast<double>(k);
  }
  return {std::move(S), std::move(C)};
}

// ---- evaluation ---------------------------------------------------------------------------

class Evaluator {
 public:
  Evaluator(const SeriesLookup& lookup, std::size_t len) : lookup_(lookup), len_(len) {}

  Result eval(const Expr& e) {
    switch (e.kind()) {
      case ExprKind::Number: {
        const double v = rational_to_f64(e.number());
        return constant(std::isfinite(v) ? v : NAN, len_);  // beyond the float range: no value
      }
      case ExprKind::Pi: return constant(3.141592653589793, len_);
      case ExprKind::E: return constant(2.718281828459045, len_);
      case ExprKind::Symbol: {
        auto vs = lookup_(e.name());
        // A name the lookup does not know makes the whole expression Undefined.
        if (!vs) return F::Undefined;
        Series s = constant(vs->first, len_);
        // With a single coefficient there is no place for the slope, and the value alone is kept.
        if (len_ > 1) s[1] = vs->second;
        return s;
      }
      case ExprKind::Add: {
        Series acc(len_, 0.0);
        for (const Expr& t : e.items()) {
          Result r = eval(t);
          // Index 1 of a Result is the failure; it is handed up unchanged, so the caller sees the
          // reason from the leftmost failing term.
          if (r.index() == 1) return r;
          acc = add(acc, std::get<0>(r));
        }
        return acc;
      }
      case ExprKind::Mul: {
        Series acc = constant(1.0, len_);
        for (const Expr& f : e.items()) {
          Result r = eval(f);
          if (r.index() == 1) return r;
          acc = mul(acc, std::get<0>(r));
        }
        return acc;
      }
      case ExprKind::Pow: return power(e);
      case ExprKind::Func: return function(e);
      case ExprKind::ComplexInfinity:
      case ExprKind::NaN: return F::Undefined;
    }
    return F::Undefined;
  }

 private:
  // Three ways, by exponent: a non-numeric one goes through exp and log, an integer through
  // repeated products, and any other fraction through real_power. They differ in the bases they
  // accept.
  Result power(const Expr& e) {
    Result br = eval(e.base());
    if (br.index() == 1) return br;
    const Series& B = std::get<0>(br);
    const Expr& x = e.exponent();
    if (!x.is(ExprKind::Number)) {
      // Uses b**x = exp(x * log b), so the base has to be positive at the point: zero gives
      // ZeroDivision and a negative value NotReal, even if the exponent happens to evaluate to an
      // integer.
      Result lr = eval(expr_func(ExprFuncKind::Log, e.base()));
      if (lr.index() == 1) return lr;
      Result xr = eval(x);
      if (xr.index() == 1) return xr;
      Series P = mul(std::get<0>(xr), std::get<0>(lr));
      return integral_form(P, nullptr, std::exp(P[0]));
    }
    const Rational& q = x.number();
    if (q.get_den() == 1) {
      const mpz_class& n = q.get_num();
      // The bound also ensures that |n| fits an unsigned long of 32 bits, so the conversion below
      // loses nothing.
      if (mpz_bit_length(n) > 32) return F::Overflow;  // |n| >= 2^32
      const unsigned long m = mpz_get_ui(n.get_mpz_t());  // |n|
      Series acc = constant(1.0, len_);
      // Plain products work for zero and negative bases, which real_power and the log form cannot
      // take. The cost grows linearly with |n|, and an exponent of 0 leaves the constant 1.
      for (unsigned long i = 0; i < m; ++i) acc = mul(acc, B);
      if (sgn(n) >= 0) return acc;
      auto r = reciprocal(acc);
      if (!r) return F::ZeroDivision;
      return std::move(*r);
    }
    // A zero base passes this test and is refused by real_power, so sqrt(x) at x = 0 reports
    // ZeroDivision.
    if (B[0] < 0) return F::NotReal;
    const double xv = rational_to_f64(q);
    auto r = real_power(B, std::isfinite(xv) ? xv : NAN);
    if (!r) return F::ZeroDivision;
    return std::move(*r);
  }

  // The argument is expanded once, and its constant term a0 decides whether the point lies in the
  // domain of the function.
  Result function(const Expr& e) {
    Result ar = eval(e.arg());
    if (ar.index() == 1) return ar;
    const Series& A = std::get<0>(ar);
    const double a0 = A[0];
    auto over = [](const Series& num, const Series& den) -> Result {
      auto r = reciprocal(den);
      if (!r) return F::ZeroDivision;
      return mul(num, *r);
    };
    auto inverse = [](const Series& den) -> Result {
      auto r = reciprocal(den);
      if (!r) return F::ZeroDivision;
      return std::move(*r);
    };
    switch (e.func()) {
      case ExprFuncKind::Sin: return sin_cos(A, false).first;
      case ExprFuncKind::Cos: return sin_cos(A, false).second;
      case ExprFuncKind::Tan: {
        auto [S, C] = sin_cos(A, false);
        return over(S, C);
      }
      case ExprFuncKind::Sec: return inverse(sin_cos(A, false).second);
      case ExprFuncKind::Csc: return inverse(sin_cos(A, false).first);
      case ExprFuncKind::Cot: {
        auto [S, C] = sin_cos(A, false);
        return over(C, S);
      }
      case ExprFuncKind::Sinh: return sin_cos(A, true).first;
      case ExprFuncKind::Cosh: return sin_cos(A, true).second;
      case ExprFuncKind::Tanh: {
        auto [S, C] = sin_cos(A, true);
        return over(S, C);
      }
      case ExprFuncKind::Exp: return integral_form(A, nullptr, std::exp(a0));
      case ExprFuncKind::Log: {
        if (a0 == 0.0) return F::ZeroDivision;
        if (a0 < 0) return F::NotReal;
        // The zero test above is what allows inv to be dereferenced without a check.
        auto inv = reciprocal(A);
        return integral_form(A, &*inv, std::log(a0));
      }
      case ExprFuncKind::Asin:
      case ExprFuncKind::Acos: {
        // The end points -1 and 1 are refused as well, since the derivative 1/sqrt(1 - a^2) is
        // unbounded there.
        if (std::fabs(a0) >= 1) return F::NotReal;
        const Series AA = mul(A, A);
        Series D(len_);
        for (std::size_t k = 0; k < len_; ++k) D[k] = (k == 0 ? 1.0 : 0.0) - AA[k];
        auto W = real_power(D, -0.5);
        if (!W) return F::ZeroDivision;
        Series c = integral_form(A, &*W, std::asin(a0));
        if (e.func() == ExprFuncKind::Acos) {
          // The derivative of acos is minus that of asin, so every coefficient is negated; the
          // constant term must be set afterwards, because acos(a0) is not -asin(a0).
          for (double& v : c) v = -v;
          c[0] = std::acos(a0);
        }
        return c;
      }
      case ExprFuncKind::Atan: {
        const Series AA = mul(A, A);
        Series D(len_);
        for (std::size_t k = 0; k < len_; ++k) D[k] = AA[k] + (k == 0 ? 1.0 : 0.0);
        auto inv = reciprocal(D);
        if (!inv) return F::ZeroDivision;
        return integral_form(A, &*inv, std::atan(a0));
      }
      case ExprFuncKind::Abs: {
        // There is no derivative at 0, and the point is refused even if just the value is asked
        // for. Elsewhere the function is multiplication by the sign of a0: [-2, 1] becomes [2,
        // -1].
        if (a0 == 0.0) return F::Undefined;
        // copysign would turn a NaN into 1 or -1, so NaN is passed on explicitly.
        const double s = std::isnan(a0) ? NAN : std::copysign(1.0, a0);
        Series c(len_);
        for (std::size_t k = 0; k < len_; ++k) c[k] = A[k] * s;
        return c;
      }
    }
    return F::Undefined;
  }

  // Held by reference, so the lookup must outlive the Evaluator.
  const SeriesLookup& lookup_;
  std::size_t len_;
};

// Gives 1 for m = 0 and 1, and infinity from m = 171 on, where the product leaves the range of a
// double.
double factorial_f64(std::uint64_t m) {
  double f = 1.0;
  for (std::uint64_t k = 2; k <= m; ++k) f *= static_cast<double>(k);
  return f;
}

// Expands to order m and uses the last coefficient. For x**3 at 2 with m = 2 the series is 8 + 12t
// + 6t^2, so the result is 6 * 2! = 12.
PyRes<double> coefficient_times_factorial(const Expr& e, const SeriesLookup& lookup, std::uint64_t m) {
  auto r = expr_taylor_f64(e, lookup, m);
  if (r.index() == 1) return eval_error_to_pyerr(std::get<1>(r));
  return std::get<0>(r)[m] * factorial_f64(m);
}

}  // namespace

SeriesLookup series_single_variable(std::string variable, double x0) {
  // The name is moved into the closure, so this lookup owns all it needs, unlike the two below
  // that hold spans.
  return [variable = std::move(variable), x0](std::string_view name) -> std::optional<std::pair<double, double>> {
    if (name == variable) return std::make_pair(x0, 1.0);
    return std::nullopt;
  };
}

SeriesLookup series_point_direction(std::span<const std::string> names, std::span<const double> point,
                                    std::span<const double> direction) {
  return [names, point, direction](std::string_view name) -> std::optional<std::pair<double, double>> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return std::make_pair(point[i], direction[i]);
    }
    return std::nullopt;
  };
}

SeriesLookup series_point_only(std::span<const std::string> names, std::span<const double> point) {
  return [names, point](std::string_view name) -> std::optional<std::pair<double, double>> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return std::make_pair(point[i], 0.0);
    }
    return std::nullopt;
  };
}

std::variant<std::vector<double>, EvalFailure> expr_taylor_f64(const Expr& e, const SeriesLookup& lookup, std::uint64_t n) {
  // n + 1 coefficients must fit in memory (the callers bound n); a count that cannot is fatal.
  if (n >= SIZE_MAX / sizeof(double)) fatal_alloc(SIZE_MAX);
  // The check above keeps n + 1 from wrapping round to 0.
  return Evaluator(lookup, static_cast<std::size_t>(n) + 1).eval(e);
}

PyRes<double> expr_directional_derivative(const Expr& e, std::span<const std::string> names, std::span<const double> p,
                                          std::span<const double> u, std::uint64_t m) {
  return coefficient_times_factorial(e, series_point_direction(names, p, u), m);
}

// The m-th derivative along d equals the sum over multi-indices beta with |beta| = m of m!/beta! *
// d^beta times the partial derivative for beta. Sampling many directions gives equations for all
// these partials together; they are solved and the wanted one is returned.
PyRes<double> expr_diff_at_point(const Expr& e, std::span<const std::string> names, std::span<const double> point,
                                 std::span<const std::uint64_t> orders) {
  std::uint64_t m = 0;
  std::vector<std::size_t> vars;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    m += orders[i];
    if (orders[i] != 0) vars.push_back(i);
  }
  if (m == 0) return coefficient_times_factorial(e, series_point_only(names, point), 0);
  const std::size_t g = vars.size();
  std::vector<double> u(names.size(), 0.0);
  if (g == 1) {
    u[vars[0]] = 1.0;
    return expr_directional_derivative(e, names, point, u, m);
  }

  // The multi-indices of g components summing to m, in lexicographic order.
  std::vector<std::vector<std::uint64_t>> betas;
  std::vector<std::uint64_t> cur(g, 0);
  // The last component takes whatever is left, so each multi-index sums to m by construction. For
  // g = 2 and m = 2 the list is (0,2), (1,1), (2,0).
  auto fill = [&](auto&& self, std::size_t j, std::uint64_t left) -> void {
    if (j + 1 == g) {
      cur[j] = left;
      betas.push_back(cur);
      return;
    }
    for (std::uint64_t v = 0; v <= left; ++v) {
      cur[j] = v;
      self(self, j + 1, left - v);
    }
  };
  fill(fill, 0, m);
  std::vector<std::uint64_t> wanted(g);
  for (std::size_t j = 0; j < g; ++j) wanted[j] = orders[vars[j]];
  // The search needs no end test: the wanted orders have g components summing to m, so they are in
  // the list.
  std::size_t h = 0;
  while (betas[h] != wanted) ++h;
  const std::size_t N = betas.size();

  // Normal equations over the directions with components in -2..2 and a positive first one.
  const double mfact = factorial_f64(m);
  std::vector<std::vector<double>> A(N, std::vector<double>(N, 0.0));
  std::vector<double> b(N, 0.0), r(N), d(g);
  std::uint64_t count = 1;
  for (std::size_t j = 0; j < g; ++j) count *= 5;
  // The counter is read as g base-5 digits, each lowered by 2. For g = 2, c = 8 has the digits 3
  // and 1 and stands for the direction (1, -1).
  for (std::uint64_t c = 0; c < count; ++c) {
    std::uint64_t rest = c;
    for (std::size_t j = 0; j < g; ++j) {
      d[j] = static_cast<double>(static_cast<int>(rest % 5) - 2);
      rest /= 5;
    }
    // The opposite direction gives the same equation up to the sign (-1)^m and would add no
    // information. For g = 2 this keeps 10 of the 25 directions.
    if (d[0] <= 0) continue;
    // Variables of order 0 keep a zero component in u and so stay fixed at the point.
    for (std::size_t j = 0; j < g; ++j) u[vars[j]] = d[j];
    PY_TRY(y, expr_directional_derivative(e, names, point, u, m));
    for (std::size_t i = 0; i < N; ++i) {
      double v = mfact;
      // One coefficient of the equation, m!/beta! * d^beta: for m = 2, beta = (1,1) and d = (1,-2)
      // it is 2 * 1 * -2 = -4.
      for (std::size_t j = 0; j < g; ++j) v = v * powi_f64(d[j], betas[i][j]) / factorial_f64(betas[i][j]);
      r[i] = v;
    }
    for (std::size_t i = 0; i < N; ++i) {
      // The sums for the normal matrix and right side are built up directly, so the rows for the
      // single directions need not be stored.
      for (std::size_t j = 0; j < N; ++j) A[i][j] += r[i] * r[j];
      b[i] += y * r[i];
    }
  }

  // Elimination with partial pivoting; a pivot too small for the fit refuses the order.
  double largest = 0.0;
  for (const auto& row : A) {
    for (double v : row) largest = std::max(largest, std::fabs(v));
  }
  const PyErr singular = unsupported_error("mpmath.diff of a mixed derivative of this order");
  for (std::size_t k = 0; k < N; ++k) {
    std::size_t piv = k;
    for (std::size_t row = k; row < N; ++row) {
      if (std::fabs(A[row][k]) >= std::fabs(A[piv][k])) piv = row;
    }
    std::swap(A[k], A[piv]);
    std::swap(b[k], b[piv]);
    // Has to come before the division by the pivot. The threshold is relative to the largest entry
    // before elimination, so it does not depend on the scale of the matrix.
    if (std::isnan(A[k][k]) || std::fabs(A[k][k]) <= 1e-12 * largest) return singular;
    for (std::size_t row = k + 1; row < N; ++row) {
      const double f = A[row][k] / A[k][k];
      for (std::size_t j = k; j < N; ++j) A[row][j] -= f * A[k][j];
      b[row] -= f * b[k];
    }
  }
  std::vector<double> x(N, 0.0);
  // Solves from the last unknown upwards; testing before the decrement lets the unsigned index
  // reach 0 and stop.
  for (std::size_t k = N; k-- > 0;) {
    double s = 0.0;
    for (std::size_t j = k + 1; j < N; ++j) s += A[k][j] * x[j];
    x[k] = (b[k] - s) / A[k][k];
  }
  // Pivoting swapped rows, not unknowns, so h still points to the wanted multi-index.
  return x[h];
}

PyRes<double> diff_ridders(const Value& f, double x) {
  constexpr int NTAB = 12;
  double a[NTAB][NTAB] = {};
  // The first step grows with x, 5 for x = 50, and is at least 0.1; a NaN x gets 0.1 too.
  double h = 0.1 * (std::isnan(x) ? 1.0 : std::max(std::fabs(x), 1.0));
  auto central = [&](double step) -> PyRes<double> {
    PY_TRY(up, call_float_fn(f, x + step));
    PY_TRY(down, call_float_fn(f, x - step));
    return (up - down) / (2.0 * step);
  };
  PY_TRY(first, central(h));
  a[0][0] = first;
  double err = HUGE_VAL, ans = a[0][0];
  for (int i = 1; i < NTAB; ++i) {
    h = h / 1.4;
    PY_TRY(next, central(h));
    a[0][i] = next;
    double fac = 1.96;
    for (int j = 1; j <= i; ++j) {
      // The step shrinks by 1.4 per column, so its square shrinks by 1.96. Each further row
      // multiplies fac by 1.96 again and cancels the next even power of the step in the error of
      // the central difference.
      a[j][i] = (a[j - 1][i] * fac - a[j - 1][i - 1]) / (fac - 1.0);
      fac = fac * 1.96;
      const double e1 = std::fabs(a[j][i] - a[j - 1][i]);
      const double e2 = std::fabs(a[j][i] - a[j - 1][i - 1]);
      // The error estimate is the larger distance to the two entries this one was built from, or
      // the one that is not NaN. If both are NaN, the comparison below is false and the entry is
      // passed over.
      const double errt = std::isnan(e1) ? e2 : std::isnan(e2) ? e1 : std::max(e1, e2);
      if (err >= errt) {
        ans = a[j][i];
        err = errt;
      }
    }
    // Stops once the diagonal moves by twice the best error or more, since higher orders are then
    // getting worse; ans keeps the best entry so far.
    if (std::fabs(a[i][i] - a[i - 1][i - 1]) >= 2.0 * err) break;
  }
  return ans;
}
