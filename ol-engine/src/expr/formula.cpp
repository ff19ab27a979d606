/*
 * Turns JSON nodes into owned formula trees. expr_from_json recognises a node by the key it holds,
 * reads children through the list functions, which call it again for each element, and hands the
 * parts to the FormulaExpr factories. Recursion therefore goes as deep as the JSON is nested. An
 * error at any depth is passed up unchanged and the partly built lists are discarded. The
 * factories do no checking of their own, so what the reader accepts is what the evaluator gets.
 */
#include "expr/formula.h"

#include <charconv>
#include <cmath>

namespace {

// The position of a name is its FormulaFuncKind number: the reader casts the index to the kind and
// formula_func_name goes the other way, so the order must match the enum. LambertWLower, number
// 15, has no entry.
constexpr std::string_view kFuncNames[] = {"sin",  "cos",   "tan", "asin",  "acos", "atan",
                                           "exp",  "expm1", "log", "log1p", "Abs",  "sinh",
                                           "cosh", "tanh",  "LambertW"};

std::optional<double> finite_number(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  auto d = v.as_f64();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

// Element i of an array as a finite number, or the default.
double element_or(const Json& arr, std::size_t i, double dflt) {
  // Neither a missing element nor one that is not a finite number is an error: {"q": [3]} reads as
  // 3/1.
  if (i >= arr.items().size()) return dflt;
  return finite_number(arr.items()[i]).value_or(dflt);
}

// Plain decimal with the shortest digits that read back: "1", "-2", "0.5", never an exponent.
std::string plain_decimal(double v) {
  // Fixed notation of a double can need over 300 digits on either side of the point; the buffer
  // holds the longest case, so the conversion's error code is not consulted.
  char buf[1100];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

OrError<FormulaExpr> node(FormulaExpr e) {
  OrError<FormulaExpr> r;
  r.value = std::move(e);
  return r;
}

}  // namespace

std::string_view formula_func_name(FormulaFuncKind k) {
  auto i = static_cast<std::size_t>(k);
  // LambertWLower falls past the table and gets entry 14, the name shared by both branches.
  return i < std::size(kFuncNames) ? kFuncNames[i] : kFuncNames[14];
}

FormulaExpr FormulaExpr::number(double v) {
  FormulaExpr e;
  e.kind = FormulaKind::Number;
  e.x = v;
  return e;
}

// p and q stay separate rather than divided, which lets the evaluator recognise an exact third as
// a cube root.
FormulaExpr FormulaExpr::ratio(double p, double q) {
  FormulaExpr e;
  e.kind = FormulaKind::Ratio;
  e.x = p;
  e.y = q;
  return e;
}

FormulaExpr FormulaExpr::complex(double re, double im) {
  FormulaExpr e;
  e.kind = FormulaKind::Complex;
  e.x = re;
  e.y = im;
  return e;
}

FormulaExpr FormulaExpr::symbol(std::string name) {
  FormulaExpr e;
  e.kind = FormulaKind::Symbol;
  e.name = std::move(name);
  return e;
}

FormulaExpr FormulaExpr::sum(std::vector<FormulaExpr> terms) {
  FormulaExpr e;
  e.kind = FormulaKind::Sum;
  e.items = std::move(terms);
  return e;
}

FormulaExpr FormulaExpr::product(std::vector<FormulaExpr> factors) {
  FormulaExpr e;
  e.kind = FormulaKind::Product;
  e.items = std::move(factors);
  return e;
}

// Base first, exponent second: base() and exponent() read these two positions without a size
// check.
FormulaExpr FormulaExpr::power(FormulaExpr base, FormulaExpr exponent) {
  FormulaExpr e;
  e.kind = FormulaKind::Power;
  e.items.reserve(2);
  e.items.push_back(std::move(base));
  e.items.push_back(std::move(exponent));
  return e;
}

// The number of arguments is not checked; an empty list becomes an error only on evaluation.
FormulaExpr FormulaExpr::function(FormulaFuncKind k, std::vector<FormulaExpr> args) {
  FormulaExpr e;
  e.kind = FormulaKind::Func;
  e.func = k;
  e.items = std::move(args);
  return e;
}

OrError<std::vector<FormulaExpr>> formula_list_from_items(const std::vector<Json>& items) {
  OrError<std::vector<FormulaExpr>> out;
  std::vector<FormulaExpr> list;
  list.reserve(items.size());
  for (const Json& item : items) {
    auto r = expr_from_json(item);
    if (!r.ok()) return OrError<std::vector<FormulaExpr>>::fail(std::move(r.error));
    list.push_back(std::move(*r.value));
  }
  out.value = std::move(list);
  return out;
}

OrError<std::vector<FormulaExpr>> formula_list_from_json(const Json& v) {
  if (!v.is_array()) return OrError<std::vector<FormulaExpr>>::fail("bad list");
  return formula_list_from_items(v.items());
}

// Keys are tested in a fixed order and the first match wins, so an object with both "n" and "s" is
// a number. Most keys commit once present and a bad value is an error, but a "k" that is not a
// string or a "q" that is not an array falls through to the later tests.
OrError<FormulaExpr> expr_from_json(const Json& v) {
  using R = OrError<FormulaExpr>;
  if (!v.is_object()) return R::fail("an expression node must be an object");

  if (const Json* n = v.find("n")) {
    auto d = finite_number(*n);
    if (!d) return R::fail("bad number");
    return node(FormulaExpr::number(*d));
  }
  if (const Json* k = v.find("k"); k && k->is_string()) {
    if (k->text() == "e") return node(FormulaExpr::number(2.718281828459045));
    if (k->text() == "pi") return node(FormulaExpr::number(3.141592653589793));
    return R::fail("unknown constant " + k->text());
  }
  if (const Json* q = v.find("q"); q && q->is_array())
    return node(FormulaExpr::ratio(element_or(*q, 0, 0.0), element_or(*q, 1, 1.0)));
  if (const Json* c = v.find("c")) {
    if (!c->is_array()) return R::fail("bad complex");
    return node(FormulaExpr::complex(element_or(*c, 0, 0.0), element_or(*c, 1, 0.0)));
  }
  if (const Json* s = v.find("s")) {
    if (!s->is_string()) return R::fail("bad symbol");
    return node(FormulaExpr::symbol(s->text()));
  }
  if (const Json* terms = v.find("+")) {
    auto list = formula_list_from_json(*terms);
    if (!list.ok()) return R::fail(std::move(list.error));
    return node(FormulaExpr::sum(std::move(*list.value)));
  }
  if (const Json* factors = v.find("*")) {
    auto list = formula_list_from_json(*factors);
    if (!list.ok()) return R::fail(std::move(list.error));
    return node(FormulaExpr::product(std::move(*list.value)));
  }
  if (const Json* parts = v.find("^")) {
    auto list = formula_list_from_json(*parts);
    if (!list.ok()) return R::fail(std::move(list.error));
    auto& l = *list.value;
    // With three nodes a, b, c the result is b^c, yet a must still be readable, since the whole
    // list was parsed first.
    if (l.size() < 2) return R::fail("bad power");
    // The last node is the exponent, the one before it the base; earlier nodes are dropped.
    return node(FormulaExpr::power(std::move(l[l.size() - 2]), std::move(l[l.size() - 1])));
  }
  const Json* f = v.find("f");
  const Json* a = v.find("a");
  if (!f || !a) return R::fail("unknown expression node");
  // A name that is not a string becomes empty, matches no entry and is reported as unsupported.
  std::string_view name = f->is_string() ? std::string_view(f->text()) : std::string_view();
  std::size_t index = std::size(kFuncNames);
  for (std::size_t i = 0; i < std::size(kFuncNames); ++i)
    if (kFuncNames[i] == name) index = i;
  if (index == std::size(kFuncNames)) return R::fail("unsupported function " + std::string(name));
  auto kind = static_cast<FormulaFuncKind>(index);
  // The optional second argument selects the branch and must be a literal {"n": 0} or {"n": -1}; a
  // computed value is refused. This is checked before the arguments are parsed, so a branch error
  // comes ahead of an error inside the first argument.
  if (kind == FormulaFuncKind::LambertW) {
    if (!a->is_array() || a->items().empty() || a->items().size() > 2) return R::fail("bad LambertW arguments");
    if (a->items().size() == 2) {
      const Json& second = a->items()[1];
      const Json* b = second.is_object() ? second.find("n") : nullptr;
      std::optional<double> branch = b && b->is_number() ? b->as_f64() : std::nullopt;
      if (!branch) return R::fail("bad LambertW branch");
      if (*branch == -1.0) {
        kind = FormulaFuncKind::LambertWLower;
      } else if (*branch != 0.0) {
        return R::fail("unsupported LambertW branch " + plain_decimal(*branch));
      }
    }
  }
  // The branch node stays in the argument list, where the evaluator passes over it.
  auto args = formula_list_from_json(*a);
  if (!args.ok()) return R::fail(std::move(args.error));
  return node(FormulaExpr::function(kind, std::move(*args.value)));
}
