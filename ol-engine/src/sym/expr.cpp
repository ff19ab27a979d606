// The expression data model, the canonical order and the sum and product constructors.
#include "sym/expr.h"

#include <algorithm>
#include <array>

namespace {

// The box types hold the payload of an Expr. The accessors cast p_ without a check, so a caller
// must test the kind before asking for a name, items, base or argument.
struct NumBox final : ExprBox {
  Rational q;
  explicit NumBox(Rational v) : q(std::move(v)) {}
};
struct SymBox final : ExprBox {
  std::string name;
  explicit SymBox(std::string n) : name(std::move(n)) {}
};
// Shared by sums and products; only the kind held in Expr tells them apart.
struct SeqBox final : ExprBox {
  std::vector<Expr> items;
  explicit SeqBox(std::vector<Expr> v) : items(std::move(v)) {}
};
struct PowBox final : ExprBox {
  Expr b, e;
  PowBox(Expr x, Expr y) : b(std::move(x)), e(std::move(y)) {}
};
struct FuncBox final : ExprBox {
  ExprFuncKind k;
  Expr a;
  FuncBox(ExprFuncKind kind, Expr x) : k(kind), a(std::move(x)) {}
};

// Stands in for the value of a Number that has no box, which is how zero is represented.
const Rational& zero_rational() {
  static const Rational zero;  // read-only once built, so shared by every thread
  return zero;
}

// Indexed by the numeric value of ExprFuncKind, so the names must stay in the order of the
// enumerators; a swap would break both lookups below.
constexpr std::array<const char*, EXPR_FUNC_KIND_COUNT> kFuncNames = {
    "sin", "cos", "tan", "sec", "csc", "cot", "asin", "acos", "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};

}  // namespace

const char* expr_func_name(ExprFuncKind k) { return kFuncNames[static_cast<unsigned>(k)]; }

std::optional<ExprFuncKind> expr_func_kind_from_name(std::string_view name) {
  // The match is exact and case-sensitive: "Abs" is found, "abs" gives nullopt.
  for (std::size_t i = 0; i < kFuncNames.size(); ++i) {
    if (name == kFuncNames[i]) return static_cast<ExprFuncKind>(i);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Boxes

const Rational& Expr::number() const { return p_ ? static_cast<const NumBox*>(p_)->q : zero_rational(); }
const std::string& Expr::name() const { return static_cast<const SymBox*>(p_)->name; }
const std::vector<Expr>& Expr::items() const { return static_cast<const SeqBox*>(p_)->items; }
const Expr& Expr::base() const { return static_cast<const PowBox*>(p_)->b; }
const Expr& Expr::exponent() const { return static_cast<const PowBox*>(p_)->e; }
ExprFuncKind Expr::func() const { return static_cast<const FuncBox*>(p_)->k; }
const Expr& Expr::arg() const { return static_cast<const FuncBox*>(p_)->a; }

// The make_ functions wrap their parts as given, with no sorting, merging or folding. The caller
// must pass parts already in canonical form; expr_sum and expr_product are the constructors that
// establish it.
Expr Expr::make_number(Rational q) { return Expr(ExprKind::Number, new NumBox(std::move(q))); }
Expr Expr::make_symbol(std::string name) { return Expr(ExprKind::Symbol, new SymBox(std::move(name))); }
Expr Expr::make_add(std::vector<Expr> terms) { return Expr(ExprKind::Add, new SeqBox(std::move(terms))); }
Expr Expr::make_mul(std::vector<Expr> factors) { return Expr(ExprKind::Mul, new SeqBox(std::move(factors))); }
Expr Expr::make_pow(Expr b, Expr e) { return Expr(ExprKind::Pow, new PowBox(std::move(b), std::move(e))); }
Expr Expr::make_func(ExprFuncKind k, Expr a) { return Expr(ExprKind::Func, new FuncBox(k, std::move(a))); }

// The kind selects the concrete type to delete, so it must match the box that was allocated.
// Deleting a box also destroys the child expressions it holds. A zero Number has a null p_, for
// which delete does nothing.
void Expr::destroy() noexcept {
  switch (kind_) {
    case ExprKind::Number: delete static_cast<NumBox*>(p_); break;
    case ExprKind::Symbol: delete static_cast<SymBox*>(p_); break;
    case ExprKind::Add:
    case ExprKind::Mul: delete static_cast<SeqBox*>(p_); break;
    case ExprKind::Pow: delete static_cast<PowBox*>(p_); break;
    case ExprKind::Func: delete static_cast<FuncBox*>(p_); break;
    default: break;
  }
  p_ = nullptr;
}

Expr expr_number(Rational q) {
  // Zero becomes the default Expr, with no box allocated.
  if (sgn(q) == 0) return Expr();
  return Expr::make_number(std::move(q));
}
Expr expr_int(long n) { return expr_number(Rational(n)); }
Expr expr_symbol(std::string name) { return Expr::make_symbol(std::move(name)); }

// ---------------------------------------------------------------------------------------------
// Order and equality

namespace {

// GMP's cmp and string compare promise only a sign, so this reduces their results to -1, 0 or 1.
int sign_of(int c) { return (c > 0) - (c < 0); }

// Lexicographic order; when one sequence is a prefix of the other, the shorter comes first, so [x,
// y] precedes [x, y, z].
int seq_cmp(std::span<const Expr> a, std::span<const Expr> b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = expr_cmp(a[i], b[i])) return c;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

int expr_cmp(const Expr& a, const Expr& b) {
  if (a.kind() != b.kind()) return a.kind() < b.kind() ? -1 : 1;
  // Shared subtrees compare equal without being walked, and so do two boxless expressions of the
  // same kind.
  if (a.box() == b.box()) return 0;
  switch (a.kind()) {
    case ExprKind::Number: return sign_of(cmp(a.number(), b.number()));
    case ExprKind::Symbol: return sign_of(a.name().compare(b.name()));
    case ExprKind::Add:
    case ExprKind::Mul: return seq_cmp(a.items(), b.items());
    case ExprKind::Pow:
      if (int c = expr_cmp(a.base(), b.base())) return c;
      return expr_cmp(a.exponent(), b.exponent());
    case ExprKind::Func:
      if (a.func() != b.func()) return a.func() < b.func() ? -1 : 1;
      return expr_cmp(a.arg(), b.arg());
    default: return 0;
  }
}

// Equality is structural, not mathematical. Sums and products are compared position by position,
// so x + y and y + x match only because expr_sum stores both in the same order.
bool expr_eq(const Expr& a, const Expr& b) {
  if (a.kind() != b.kind()) return false;
  if (a.box() == b.box()) return true;
  switch (a.kind()) {
    case ExprKind::Number: return a.number() == b.number();
    case ExprKind::Symbol: return a.name() == b.name();
    case ExprKind::Add:
    case ExprKind::Mul: {
      const auto& x = a.items();
      const auto& y = b.items();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!expr_eq(x[i], y[i])) return false;
      }
      return true;
    }
    case ExprKind::Pow: return expr_eq(a.base(), b.base()) && expr_eq(a.exponent(), b.exponent());
    case ExprKind::Func: return a.func() == b.func() && expr_eq(a.arg(), b.arg());
    default: return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Small predicates and the coefficient split

bool expr_is_one(const Expr& e) { return e.is(ExprKind::Number) && e.number() == 1; }
bool expr_is_zero(const Expr& e) { return e.is(ExprKind::Number) && sgn(e.number()) == 0; }
// Relies on the rational being in lowest terms: 4/2 left unreduced would have denominator 2 and
// not count as an integer.
bool expr_is_integer(const Expr& e) { return e.is(ExprKind::Number) && e.number().get_den() == 1; }

// Writes e as coefficient times rest: 5 gives (5, 1), 3*x gives (3, x), 3*x*y gives (3, x*y) and x
// gives (1, x). Only the first factor is looked at, so a product must keep its number in front.
std::pair<Rational, Expr> expr_split_coefficient(const Expr& e) {
  if (e.is(ExprKind::Number)) return {e.number(), expr_int(1)};
  if (e.is(ExprKind::Mul) && e.items()[0].is(ExprKind::Number)) {
    const auto& f = e.items();
    // With one factor left, that factor itself is returned, which avoids a product of a single
    // item.
    if (f.size() == 2) return {f[0].number(), f[1]};
    return {f[0].number(), Expr::make_mul(std::vector<Expr>(f.begin() + 1, f.end()))};
  }
  return {Rational(1), e};
}

// Puts a coefficient back on a rest, the reverse of expr_split_coefficient: (3, x*y) gives 3*x*y.
Expr expr_scaled_term(const Rational& c, Expr key) {
  if (sgn(c) == 0) return Expr();
  if (expr_is_one(key)) return expr_number(c);
  if (c == 1) return key;
  // A number is spread over a sum, as expr_product does, so both routes give the same form: 2 and
  // x + 3 give 2*x + 6.
  if (key.is(ExprKind::Add)) {
    std::vector<Expr> terms;
    terms.reserve(key.items().size());
    for (const Expr& t : key.items()) terms.push_back(expr_product({expr_number(c), t}));
    return expr_sum(std::move(terms));
  }
  // The number is placed in front without merging, so key must not already start with a number, or
  // the product would hold two.
  if (key.is(ExprKind::Mul)) {
    std::vector<Expr> f;
    f.reserve(key.items().size() + 1);
    f.push_back(expr_number(c));
    f.insert(f.end(), key.items().begin(), key.items().end());
    return Expr::make_mul(std::move(f));
  }
  return Expr::make_mul({expr_number(c), std::move(key)});
}

void expr_free_symbols(const Expr& e, std::vector<std::string>& names) {
  switch (e.kind()) {
    case ExprKind::Symbol:
      // Names are kept in the order first met. The list is not cleared, so names the caller
      // already put there also count as duplicates.
      if (std::find(names.begin(), names.end(), e.name()) == names.end()) names.push_back(e.name());
      return;
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& x : e.items()) expr_free_symbols(x, names);
      return;
    case ExprKind::Pow:
      expr_free_symbols(e.base(), names);
      expr_free_symbols(e.exponent(), names);
      return;
    case ExprKind::Func: expr_free_symbols(e.arg(), names); return;
    default: return;
  }
}

// True when no symbol occurs anywhere in the tree; zoo and nan therefore count as constants.
bool expr_is_constant(const Expr& e) {
  switch (e.kind()) {
    case ExprKind::Symbol: return false;
    case ExprKind::Add:
    case ExprKind::Mul:
      for (const Expr& x : e.items()) {
        if (!expr_is_constant(x)) return false;
      }
      return true;
    case ExprKind::Pow: return expr_is_constant(e.base()) && expr_is_constant(e.exponent());
    case ExprKind::Func: return expr_is_constant(e.arg());
    default: return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Sums

namespace {

// The non-numeric part of a term as expr_split_coefficient gives it, without building it: a
// product [c, f1, f2, ...] has the rest [f1, f2, ...], compared as a product would be.
struct TermKey {
  // The pointers and the span refer into the terms held by expr_sum, so that vector must not be
  // changed or resized while keys are in use. When single is null, rest holds the factors.
  const Expr* term;
  std::span<const Expr> rest;  // the factors after the coefficient, when there are two or more
  const Expr* single;          // otherwise the one expression the rest is
  Rational coef;
};

// Treats a span of factors as if it were a product, so both forms of the same rest meet: for 2*x*y
// the rest is the span [x, y], for x*y single is the whole product, and the two compare equal. It
// must agree with expr_cmp on the built rests, kinds first.
int key_cmp(const TermKey& a, const TermKey& b) {
  const ExprKind ka = a.single ? a.single->kind() : ExprKind::Mul;
  const ExprKind kb = b.single ? b.single->kind() : ExprKind::Mul;
  if (ka != kb) return ka < kb ? -1 : 1;
  if (a.single && b.single) return expr_cmp(*a.single, *b.single);
  std::span<const Expr> x = a.single ? std::span<const Expr>(a.single->items()) : a.rest;
  std::span<const Expr> y = b.single ? std::span<const Expr>(b.single->items()) : b.rest;
  return seq_cmp(x, y);
}

// Gives 3*x the key x with coefficient 3, and a bare x the key x with coefficient 1, so that like
// terms end up with equal keys.
TermKey term_key(const Expr& t) {
  if (t.is(ExprKind::Mul) && t.items()[0].is(ExprKind::Number)) {
    const auto& f = t.items();
    if (f.size() == 2) return {&t, {}, &f[1], f[0].number()};
    return {&t, std::span<const Expr>(f).subspan(1), nullptr, f[0].number()};
  }
  return {&t, {}, &t, Rational(1)};
}

Expr key_expr(const TermKey& k) {
  if (k.single) return *k.single;
  return Expr::make_mul(std::vector<Expr>(k.rest.begin(), k.rest.end()));
}

template <class V>
bool any_kind(const V& v, ExprKind k) {
  return std::any_of(v.begin(), v.end(), [k](const Expr& x) { return x.is(k); });
}

// Replaces every element of kind k (a sum in a sum, a product in a product) by its elements.
void flatten(std::vector<Expr>& v, ExprKind k) {
  if (!any_kind(v, k)) return;
  std::vector<Expr> out;
  out.reserve(v.size() * 2);
  for (Expr& x : v) {
    if (x.is(k)) {
      // The elements are copied, since the sum or product being opened may be shared with other
      // expressions. Only one level is opened.
      out.insert(out.end(), x.items().begin(), x.items().end());
    } else {
      out.push_back(std::move(x));
    }
  }
  v.swap(out);
}

}  // namespace

// Collects like terms. For x + 2*x + 3 + y the constant is 3 and the keys are x, x, y with
// coefficients 1, 2, 1; the run of x adds up to 3, which leaves 3, 3*x and y to be sorted.
Expr expr_sum(std::vector<Expr> terms) {
  if (terms.empty()) return Expr();
  if (terms.size() == 1) return std::move(terms[0]);
  flatten(terms, ExprKind::Add);
  // The order of these tests matters: nan wins over everything, two or more infinities have no
  // defined sum and give nan, and a single one absorbs all other terms.
  if (any_kind(terms, ExprKind::NaN)) return expr_nan();
  const auto zoos = std::count_if(terms.begin(), terms.end(), [](const Expr& x) { return x.is(ExprKind::ComplexInfinity); });
  if (zoos >= 2) return expr_nan();
  if (zoos == 1) return expr_zoo();

  Rational number;
  std::vector<TermKey> keys;
  keys.reserve(terms.size());
  for (const Expr& t : terms) {
    if (t.is(ExprKind::Number)) {
      number += t.number();
    } else {
      keys.push_back(term_key(t));
    }
  }
  // Brings equal keys next to each other, which the run scan below depends on.
  std::stable_sort(keys.begin(), keys.end(), [](const TermKey& a, const TermKey& b) { return key_cmp(a, b) < 0; });

  std::vector<Expr> out;
  out.reserve(keys.size() + 1);
  if (sgn(number) != 0) out.push_back(Expr::make_number(number));
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i + 1;
    while (j < keys.size() && key_cmp(keys[i], keys[j]) == 0) ++j;
    if (j == i + 1) {
      out.push_back(*keys[i].term);  // a term met once rebuilds to itself
    } else {
      Rational c = keys[i].coef;
      for (std::size_t k = i + 1; k < j; ++k) c += keys[k].coef;
      // A run that cancels, such as x and -1*x with 1 - 1 = 0, leaves no term behind.
      if (sgn(c) != 0) out.push_back(expr_scaled_term(c, key_expr(keys[i])));
    }
    i = j;
  }
  // With everything cancelled, or a single term left, the result is zero or that term, so a stored
  // sum built here has at least two terms.
  if (out.empty()) return Expr();
  if (out.size() == 1) return std::move(out[0]);
  // The second sort is needed because the first ignored coefficients: 2*x is a product and takes
  // its place by that kind, not by the kind of x.
  std::stable_sort(out.begin(), out.end(), expr_less);
  return Expr::make_add(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Products

namespace {

// A factor seen as base**exponent. The pointers refer into the factors of expr_product or to
// e_leaf, so that vector must stay unchanged until the runs are merged.
struct BaseEntry {
  const Expr* base;
  const Expr* exponent;  // null: 1
  const Expr* factor;    // the factor the entry came from
};

const Expr& e_leaf() {
  // The entries store a pointer to their base, so the base of exp needs an object that outlives
  // each call.
  static const Expr e = expr_e();  // a leaf without a box: nothing is counted
  return e;
}

}  // namespace

// Multiplies the numbers into coef and merges powers of equal bases. For 2*x*x**3, coef is 2 and
// the entries are (x, 1) and (x, 3); the exponents add up to 4, and expr_pow(x, 4) becomes the one
// remaining factor.
Expr expr_product(std::vector<Expr> factors) {
  if (factors.empty()) return expr_int(1);
  if (factors.size() == 1) return std::move(factors[0]);
  flatten(factors, ExprKind::Mul);
  if (any_kind(factors, ExprKind::NaN)) return expr_nan();
  // Zero is looked for before the infinity is handled, because zero times zoo is nan while any
  // other factor leaves zoo.
  const bool has_zero = std::any_of(factors.begin(), factors.end(), expr_is_zero);
  if (any_kind(factors, ExprKind::ComplexInfinity)) return has_zero ? expr_nan() : expr_zoo();
  if (has_zero) return Expr();

  Rational coef(1);
  std::vector<BaseEntry> entries;
  entries.reserve(factors.size());
  for (const Expr& f : factors) {
    switch (f.kind()) {
      case ExprKind::Number: coef *= f.number(); break;
      case ExprKind::Func:
        // Treats exp(a) as a power of e, so exp(a)*exp(b) becomes one power with exponent a + b,
        // and the constant e itself joins the run with exponent 1.
        if (f.func() == ExprFuncKind::Exp) {
          entries.push_back({&e_leaf(), &f.arg(), &f});
        } else {
          entries.push_back({&f, nullptr, &f});
        }
        break;
      case ExprKind::Pow: entries.push_back({&f.base(), &f.exponent(), &f}); break;
      default: entries.push_back({&f, nullptr, &f}); break;
    }
  }
  // Makes equal bases adjacent for the run scan; exponents play no part in this order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BaseEntry& a, const BaseEntry& b) { return expr_cmp(*a.base, *b.base) < 0; });

  std::vector<Expr> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && expr_cmp(*entries[i].base, *entries[j].base) == 0) ++j;
    Expr p;
    const BaseEntry& first = entries[i];
    if (j == i + 1 && (!first.exponent || first.factor->is(ExprKind::Func) || !first.base->is(ExprKind::Number))) {
      // A lone factor that is not a power of a number is already what expr_pow would rebuild.
      p = *first.factor;
    } else {
      std::vector<Expr> exps;
      exps.reserve(j - i);
      for (std::size_t k = i; k < j; ++k) exps.push_back(entries[k].exponent ? *entries[k].exponent : expr_int(1));
      p = expr_pow(*first.base, expr_sum(std::move(exps)));
    }
    i = j;
    // A merged power can collapse: two factors 2**(1/2) have exponents adding up to 1. Numbers
    // therefore go into coef and the factors of a product are taken over one by one, so no product
    // is nested in another and just one number remains.
    switch (p.kind()) {
      case ExprKind::Number: coef *= p.number(); break;
      case ExprKind::Mul:
        for (const Expr& f : p.items()) {
          if (f.is(ExprKind::Number)) {
            coef *= f.number();
          } else {
            out.push_back(f);
          }
        }
        break;
      case ExprKind::ComplexInfinity: return expr_zoo();
      case ExprKind::NaN: return expr_nan();
      default: out.push_back(std::move(p)); break;
    }
  }
  // Tested again because a merged power may itself have contributed a zero.
  if (sgn(coef) == 0) return Expr();
  if (out.empty()) return expr_number(std::move(coef));
  if (out.size() == 1) {
    if (coef == 1) return std::move(out[0]);
    // A number is distributed only when the sum is the sole other factor: 2*(x + 3) becomes 2*x +
    // 6, while 2*y*(x + 3) stays a product.
    if (out[0].is(ExprKind::Add)) {
      std::vector<Expr> terms;
      terms.reserve(out[0].items().size());
      for (const Expr& t : out[0].items()) terms.push_back(expr_product({expr_number(coef), t}));
      return expr_sum(std::move(terms));
    }
    return Expr::make_mul({Expr::make_number(std::move(coef)), std::move(out[0])});
  }
  std::stable_sort(out.begin(), out.end(), expr_less);
  // The number is inserted after the sort, so it is first whatever the order says.
  // expr_split_coefficient and term_key look for it only at index 0. A coefficient of 1 is not
  // stored.
  if (coef != 1) out.insert(out.begin(), Expr::make_number(std::move(coef)));
  return Expr::make_mul(std::move(out));
}

Expr expr_add(Expr a, Expr b) { return expr_sum({std::move(a), std::move(b)}); }
// Subtraction adds -1*b, so x - x meets in expr_sum as coefficients 1 and -1 and gives zero.
Expr expr_sub(Expr a, Expr b) { return expr_sum({std::move(a), expr_neg(std::move(b))}); }
Expr expr_mul(Expr a, Expr b) { return expr_product({std::move(a), std::move(b)}); }
// Division multiplies by b**-1 and has no zero test of its own; a zero divisor is left to
// expr_pow.
Expr expr_div(Expr a, Expr b) { return expr_product({std::move(a), expr_pow(std::move(b), expr_int(-1))}); }
// The sign reaches into a sum through the distribution in expr_product: the negative of x + 3 is
// -1*x - 3.
Expr expr_neg(Expr x) { return expr_product({expr_int(-1), std::move(x)}); }
