/*
 * Integrates a callable over a chain of points and adds up the value and the error estimate of
 * each piece. The entry point at the bottom converts the points to doubles and walks neighbouring
 * pairs. A finite piece under the default rule goes through tanh-sinh levels; the rest goes
 * through a fallback that orients the piece, maps infinite ends onto [0, 1] and bisects
 * adaptively. Integrand results travel as complex pairs, even for real functions. A failing
 * integrand call ends the whole integration, except at tanh-sinh nodes that round onto an end.
 */
#include "pympf/quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "num.h"
#include "py/builtins.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"

namespace {

struct C {
  double re = 0.0, im = 0.0;
};
C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
C scale(C a, double k) { return {a.re * k, a.im * k}; }
double modulus(C z) { return std::hypot(z.re, z.im); }
bool same(C a, C b) { return a.re == b.re && a.im == b.im; }

// f(x) as a complex double.
PyRes<C> quad_call(const Value& f, double x) {
  if (!f.is(ValueKind::Function)) return type_error("object is not callable");
  Value arg = value_float(x);
  PY_TRY(r, value_call(f, std::span<const Value>(&arg, 1)));
  if (r.is(ValueKind::Complex)) return C{r.complex_re(), r.complex_im()};
  PY_TRY(d, value_to_f64(r));
  return C{d, 0.0};
}

// At a node that rounded onto or beyond an end, a failure or a non-finite value counts as 0.
PyRes<C> quad_call_guarded(const Value& f, double x, double a, double b) {
  // min and max are needed because tanh_sinh also accepts a > b. Nodes do reach an end: on [0, 1]
  // with d = 1e-17, 1 - 5e-18 rounds to 1, where an integrand such as 1/sqrt(1-x) cannot be
  // evaluated.
  if (x > std::min(a, b) && x < std::max(a, b)) return quad_call(f, x);
  auto r = quad_call(f, x);
  if (!r.ok() || !std::isfinite(r.value().re) || !std::isfinite(r.value().im)) return C{};
  return r;
}

// Neumaier's compensated sum of one component.
struct Neumaier {
  // comp gathers the low bits each addition drops. Adding 1 to 1e16 leaves sum at 1e16 and puts 1
  // in comp. The larger operand must be subtracted first, so the order of these operations cannot
  // be rearranged.
  double sum = 0.0, comp = 0.0;
  void add(double x) {
    const double t = sum + x;
    if (std::fabs(sum) >= std::fabs(x)) {
      comp += (sum - t) + x;
    } else {
      comp += (x - t) + sum;
    }
    sum = t;
  }
  double value() const { return sum + comp; }
};

// Python's max and min over the values in order (a NaN first stays, a later NaN is passed over).
double py_max(std::initializer_list<double> xs) {
  double r = *xs.begin();
  for (double x : xs)
    if (x > r) r = x;
  return r;
}

struct Piece {
  C value;
  double error = 0.0;
};

// ---------------------------------------------------------------------------------------------
// tanh-sinh

constexpr double HALF_PI = 1.5707963267948966;

// Substitutes x = mid + half * tanh(pi/2 * sinh t) and applies the trapezoidal rule in t, halving
// the spacing at each level. Earlier integrand values are reused through I, so a level evaluates
// just its new nodes. Needs levels >= 1, since the result is I.back().
PyRes<Piece> tanh_sinh(const Value& f, double a, double b, std::uint64_t levels, std::uint64_t p) {
  // For p = 53 the stopping tolerance is 2^-55 and the node cutoff tau is 2^-63. The cap on p
  // keeps the exponent within int; for very large p both underflow to 0.
  const double eps = std::ldexp(1.0, -static_cast<int>(std::min<std::uint64_t>(p, 4000)) - 2);
  const double tau = std::ldexp(1.0, -static_cast<int>(std::min<std::uint64_t>(p, 4000)) - 10);
  const double D3 = -static_cast<double>(p);
  const double half = (b - a) * 0.5, mid = (a + b) * 0.5, hp = half * HALF_PI;
  std::vector<C> I;
  double R = 0.0, E = 0.0;
  for (std::uint64_t k = 1; k <= levels; ++k) {
    const double t0 = std::ldexp(1.0, -static_cast<int>(std::min<std::uint64_t>(k, 2000)));
    // Level 1 takes mid and t = 0.5, 1, 1.5, ...; level 2 fills the gaps at 0.25, 0.75, 1.25, ...
    // Later levels likewise take only the odd multiples of the new spacing.
    const double step = k == 1 ? t0 : 2.0 * t0;
    Neumaier sre, sim;
    double A = 0.0;
    if (k == 1) {
      PY_TRY(fm, quad_call(f, mid));
      sre.add(fm.re * hp);
      sim.add(fm.im * hp);
      A = modulus(fm) * std::fabs(hp);
    }
    const double last = std::ldexp(20.0, static_cast<int>(std::min<std::uint64_t>(k, 2000)));
    for (double j = 0.0; j <= last; j += 1.0) {
      const double t = j * step + t0;
      const double u = HALF_PI * std::sinh(t);
      // This is 1 - tanh(u), written so that it keeps its relative precision where tanh(u) itself
      // would round to 1. Nodes are therefore placed by their distance from the ends. With p = 53
      // the cutoff is met near t = 3.34.
      const double d = 2.0 / (1.0 + std::exp(2.0 * u));
      if (d <= tau) break;
      const double cu = std::cosh(u);
      // The weight is dx/dt. hp carries the sign of b - a, so a reversed piece comes out negated
      // without swapping its ends.
      const double w = std::cosh(t) * hp / (cu * cu);
      PY_TRY(y1, quad_call_guarded(f, b - d * half, a, b));
      PY_TRY(y2, quad_call_guarded(f, a + d * half, a, b));
      const C s = scale(y1 + y2, w);
      sre.add(s.re);
      sim.add(s.im);
      A += std::fabs(w) * (modulus(y1) + modulus(y2));
    }
    const double h = t0;
    C S{sre.value(), sim.value()};
    // The previous level had spacing 2h, so dividing its integral by 2h recovers its plain sum, to
    // which the new nodes are added before scaling by h.
    if (!I.empty()) S = S + C{I.back().re / (2.0 * h), I.back().im / (2.0 * h)};
    I.push_back(scale(S, h));
    // R follows the same recurrence with absolute values, giving a magnitude that does not shrink
    // when positive and negative parts cancel.
    R = k == 1 ? h * A : h * (R / (2.0 * h) + A);
    if (k >= 2) {
      const C& Ik = I[k - 1];
      const double d1 = modulus(Ik - I[k - 2]);
      if (k == 2) {
        E = d1;
      } else {
        const double d2 = modulus(Ik - I[k - 3]);
        if (same(Ik, I[k - 2]) && same(Ik, I[k - 3])) {
          E = 0.0;
        } else {
          const double D1 = std::log10(d1), D2 = std::log10(d2);
          // Extrapolates the error from the last two differences. With d1 = 1e-6 and d2 = 1e-3 the
          // entries are -12, -12 and -p, so E = 1e-12. A NaN first entry stays in top, fails the
          // comparison and gives E = 1, so the loop goes on.
          const double top = py_max({D1 * D1 / D2, 2.0 * D1, D3});
          const double D4 = top < 0.0 ? top : 0.0;  // min(0, top)
          double n = std::trunc(D4);
          if (std::isnan(n)) n = 0.0;
          n = std::clamp(n, -2147483648.0, 2147483647.0);
          E = std::pow(10.0, n);
        }
        const double F = py_max({modulus(Ik), R, 2.2250738585072014e-308});
        // Differences this small relative to F are rounding noise, so E is lowered to eps and the
        // loop stops. Using R in F lets an integral that cancels to nearly 0 stop as well.
        if (d1 <= 1e-14 * F && d2 <= 1e-13 * F) E = std::min(E, eps);
      }
      if (E <= eps) break;
    }
  }
  return Piece{I.back(), E};
}

// ---------------------------------------------------------------------------------------------
// Adaptive Gauss-Kronrod

// The standard 7-point Gauss / 15-point Kronrod pair: Kronrod abscissae in decreasing order
// (the 2nd, 4th and 6th are the Gauss nodes), Kronrod weights, Gauss weights, each the nearest
// double of the published 33-digit values.
constexpr double XGK[7] = {0.9914553711208126, 0.9491079123427585, 0.8648644233597691, 0.7415311855993945,
                           0.5860872354676911, 0.4058451513773972, 0.20778495500789848};
constexpr double WGK[7] = {0.022935322010529224, 0.06309209262997856, 0.10479001032225019, 0.14065325971552592,
                           0.1690047266392679,   0.19035057806478542, 0.20443294007529889};
constexpr double WGK_CENTRE = 0.20948214108472782;
constexpr double WG[3] = {0.1294849661688697, 0.27970539148927664, 0.3818300505051189};
constexpr double WG_CENTRE = 0.4179591836734694;

// The integrand of one piece: f itself, or f through a map of an infinite end onto [0, 1].
struct Integrand {
  // Held by reference, so the callable must outlive the Integrand.
  const Value& f;
  enum class Map { None, Upper, Lower } map = Map::None;
  double end = 0.0;
  PyRes<C> operator()(double t) const {
    if (map == Map::None) return quad_call(f, t);
    // Both maps send t = 1 to the finite end and t towards 0 to infinity, with t = 0.5 one unit
    // away from the end. The Jacobian is 1/t^2 for either one. The Kronrod nodes lie inside the
    // interval, which keeps t off 0.
    const double x = map == Map::Upper ? end + (1.0 - t) / t : end - (1.0 - t) / t;
    PY_TRY(v, quad_call(f, x));
    const double t2 = t * t;
    return C{v.re / t2, v.im / t2};
  }
};

struct Interval {
  double lo, hi;
  C value;
  double error;
};

PyRes<Interval> quad_gk15(const Integrand& g, double lo, double hi) {
  const double c = (lo + hi) * 0.5, l = (hi - lo) * 0.5;
  PY_TRY(fc, g(c));
  C K = scale(fc, WGK_CENTRE), G = scale(fc, WG_CENTRE);
  for (int i = 0; i < 7; ++i) {
    PY_TRY(f1, g(c - l * XGK[i]));
    PY_TRY(f2, g(c + l * XGK[i]));
    const C s = f1 + f2;
    K = K + scale(s, WGK[i]);
    // Odd i are the Gauss nodes: i = 1, 3, 5 use WG[0], WG[1], WG[2]. Both rules thus share the
    // same 15 evaluations, and their difference serves as the error.
    if (i % 2 == 1) G = G + scale(s, WG[i / 2]);
  }
  K = scale(K, l);
  G = scale(G, l);
  const C d = K - G;
  return Interval{lo, hi, K, std::fabs(d.re) + std::fabs(d.im)};
}

// The IEEE total order on doubles, as signed integers.
std::int64_t total_order_key(double x) {
  std::int64_t i;
  std::memcpy(&i, &x, sizeof i);
  // Flipping the magnitude bits of negative values makes larger magnitudes sort lower; -0.0
  // becomes -1, just under +0.0 at 0. A NaN with a clear sign bit ranks above infinity, so such an
  // interval counts as the worst.
  return i < 0 ? i ^ INT64_MAX : i;
}

// Each split costs 30 evaluations and adds one interval. On reaching the limit, the totals so far
// are returned rather than an error.
constexpr int SPLIT_LIMIT = 4000;

// Repeatedly bisects the interval with the largest error until the summed error is small enough.
// Requires lo < hi, because the midpoint test would otherwise stop it at once.
PyRes<Piece> adaptive(const Integrand& g, double lo, double hi) {
  std::vector<Interval> list;
  PY_TRY(first, quad_gk15(g, lo, hi));
  list.push_back(first);
  auto totals = [&list]() {
    Piece t;
    for (const Interval& iv : list) {
      t.value = t.value + iv.value;
      t.error += iv.error;
    }
    return t;
  };
  for (int splits = 0;;) {
    Piece t = totals();
    // The absolute floor lets an integral whose value and error are both 0 finish.
    if (t.error <= std::max(1e-14 * modulus(t.value), 1e-300)) return t;
    std::size_t worst = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
      if (total_order_key(list[i].error) >= total_order_key(list[worst].error)) worst = i;
    const Interval sel = list[worst];
    // The last interval moves into the freed slot, leaving the back as a stale duplicate that must
    // be overwritten before the next totals(). sel is a copy because its slot is lost here.
    list[worst] = list.back();
    const double c = (sel.lo + sel.hi) * 0.5;
    // No double lies strictly between the ends, so the interval cannot be split further.
    if (!(sel.lo < c && c < sel.hi)) {
      PY_TRY(again, quad_gk15(g, sel.lo, sel.hi));
      list.back() = again;
      return totals();
    }
    PY_TRY(left, quad_gk15(g, sel.lo, c));
    PY_TRY(right, quad_gk15(g, c, sel.hi));
    list.back() = left;
    list.push_back(right);
    if (++splits == SPLIT_LIMIT) return totals();
  }
}

PyRes<Piece> quad_fallback(const Value& f, double a, double b) {
  if (a == b) return Piece{};
  // Swaps the ends to give adaptive an increasing interval, then negates the value but not the
  // error.
  if (a > b) {
    PY_TRY(r, quad_fallback(f, b, a));
    return Piece{scale(r.value, -1.0), r.error};
  }
  using Map = Integrand::Map;
  if (std::isfinite(a) && b == HUGE_VAL) return adaptive(Integrand{f, Map::Upper, a}, 0.0, 1.0);
  if (a == -HUGE_VAL && std::isfinite(b)) return adaptive(Integrand{f, Map::Lower, b}, 0.0, 1.0);
  if (a == -HUGE_VAL && b == HUGE_VAL) {
    PY_TRY(left, adaptive(Integrand{f, Map::Lower, 0.0}, 0.0, 1.0));
    PY_TRY(right, adaptive(Integrand{f, Map::Upper, 0.0}, 0.0, 1.0));
    return Piece{left.value + right.value, left.error + right.error};
  }
  return adaptive(Integrand{f}, a, b);
}

}  // namespace

PyResult mpmath_quad(const Value& f, const Value& points, std::span<const std::pair<std::string, Value>> kwargs) {
  PY_TRY(items, value_iter(points));
  std::vector<double> xs;
  xs.reserve(items.size());
  for (const Value& v : items) {
    PY_TRY(x, value_to_f64(v));
    xs.push_back(x);
  }
  if (xs.size() < 2) return type_error("quad needs at least two points");
  auto method = mpmath_kwarg(kwargs, "method");
  const bool tanh_sinh_rule = !method || value_is_str(*method, "tanh-sinh");
  const std::uint64_t p = working_precision();
  std::uint64_t levels = 0;
  auto maxdegree = mpmath_kwarg(kwargs, "maxdegree");
  if (maxdegree && value_truthy(*maxdegree)) {
    PY_TRY(m, value_to_f64(*maxdegree));
    levels = mp_unsigned_count(m);
  } else {
    // At p = 53, log2(53/30) is about 0.82, so 4.82 truncates to 4 and gives 6 levels; p = 240
    // gives 9. A maxdegree of 0 is falsy and also lands here.
    levels = static_cast<std::uint64_t>(std::trunc(4.0 + std::max(0.0, log2_f64(static_cast<double>(p) / 30.0)))) + 2;
  }
  // tanh_sinh reads its last level's result, so at least one level has to run.
  if (levels == 0) levels = 1;
  auto error = mpmath_kwarg(kwargs, "error");
  C V;
  double T = 0.0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    const double a = xs[i], b = xs[i + 1];
    if (a == b) continue;
    PyRes<Piece> piece = (!std::isfinite(a) || !std::isfinite(b) || !tanh_sinh_rule) ? quad_fallback(f, a, b)
                                                                                    : tanh_sinh(f, a, b, levels, p);
    if (!piece.ok()) return std::move(piece).error();
    V = V + piece.value().value;
    T += piece.value().error;
  }
  Value value = V.im == 0.0 ? value_float(V.re) : value_complex(V.re, V.im);
  if (error && value_truthy(*error)) return value_new_tuple({value, value_float(T)});
  return value;
}
