// The mpmath dispatcher over every name with fuzzed arguments, keywords and working precision:
// each call answers a value or a named error (a kind, and a text for the kinds that carry one),
// leaves the working precision as it found it, and a second call gives the same answer.
//
// Fields: the name; the working precision in bits (empty: 53); the math text of a function's
// expression; its variables, comma-separated; the positional arguments; the keywords. Arguments
// and keyword values are typed texts (fuzz_value) cut at U+001D, with three more: "F" the function
// made from the expression (when it reads), "G" a plain callable computing x*x + 1 with the
// runtime's operators, "H" a callable that always fails. A keyword is "name=typed".
//
// The fuzzed precision stays within 1 to 2048 bits: at the setters' limit of 4194304 bits every
// multi-precision kernel is slow by nature, which says nothing about the dispatcher. For the same
// reason the orders of taylor and diff stay at most 1000: a series of the highest order allowed
// (10000) costs 10^8 products per kernel, seconds under the sanitizers; the tests call it at the
// bound itself.
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz.h"
#include "py/arith.h"
#include "py/repr.h"
#include "pympf/mpf.h"
#include "pympf/mpmath.h"
#include "sym/function.h"
#include "symparse/mathtext.h"

namespace {

constexpr std::uint64_t kMostBits = 2048;
constexpr double kMostOrder = 1000;

const char* const kNames[] = {
    "ln",     "re",      "im",      "e1",       "mpf",      "mpc",      "log",     "exp",      "sin",       "cos",
    "tan",    "erf",     "sec",     "csc",      "cot",      "sqrt",     "sinh",    "cosh",     "tanh",      "atan",
    "asin",   "acos",    "fabs",    "ceil",     "fsum",     "quad",     "diff",    "erfc",     "beta",      "zeta",
    "expm1",  "log1p",   "log10",   "floor",    "atan2",    "power",    "gamma",   "taylor",   "chebyt",    "besselj",
    "polyval", "gammainc", "legendre", "linspace", "findroot", "factorial", "polyroots",
};

std::vector<std::string_view> cut(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  if (s.empty()) return out;
  for (;;) {
    const std::size_t k = s.find(sep);
    out.push_back(s.substr(0, k));
    if (k == std::string_view::npos) return out;
    s.remove_prefix(k + 1);
  }
}

struct Functions {
  std::optional<Value> made;  // from the expression, when it reads
  Value plain = value_new_function([](std::span<const Value> a) -> PyResult {
    if (a.empty()) return type_error("a point is needed");
    PY_TRY(sq, value_mul(a[0], a[0]));
    return value_add(sq, value_int(1));
  });
  Value failing = value_new_function([](std::span<const Value>) -> PyResult { return value_error("no"); });
};

Value argument(std::string_view typed, const Functions& fns) {
  if (typed == "F" && fns.made) return *fns.made;
  if (typed == "G") return fns.plain;
  if (typed == "H") return fns.failing;
  return fuzz_value(typed);
}

// The answer as a text: the repr of a value, or the kind and text of an error.
std::string answer_text(const PyResult& r) {
  if (r.ok()) return "value " + value_repr(r.value());
  return "error " + error_kind_debug(r.error());
}

void check_answer(std::string_view name, const PyResult& r) {
  if (r.ok()) return;
  const PyErr& e = r.error();
  switch (e.kind) {
    case PyErrKind::ZeroDivision:
    case PyErrKind::Overflow:
    case PyErrKind::Index: return;
    default:
      if (e.message.empty()) fuzz_fail("an error without a text", std::string(name) + ": " + error_kind_debug(e));
  }
  bool known = false;
  for (const char* n : kNames) known = known || name == n;
  if (!known && !(e.kind == PyErrKind::Unsupported && e.message == "mpmath." + std::string(name)))
    fuzz_fail("an unknown name not refused as such", std::string(name) + ": " + error_kind_debug(e));
}

std::string seed(std::vector<std::string> fields) { return fuzz_join(fields); }

// Whether an order argument of taylor or diff (a number, or a list or tuple of them) asks for more
// than kMostOrder.
bool high_order(const Value& v) {
  std::vector<Value> items;
  if (v.is(ValueKind::List)) items = v.list().items;
  else if (v.is(ValueKind::Tuple)) items = v.tuple().items;
  else items = {v};
  for (const Value& item : items) {
    PyRes<double> x = value_to_f64(item);
    if (x.ok() && !(x.value() <= kMostOrder)) return true;
  }
  return false;
}

}  // namespace

OL_FUZZ_SEEDS() {
  const std::string gs = "\x1d";
  std::vector<std::string> seeds;
  // Every name with one or two plain numbers, at both precisions.
  for (const char* n : kNames)
    for (const char* bits : {"53", "100"}) {
      seeds.push_back(seed({n, bits, "", "", "f0.5"}));
      seeds.push_back(seed({n, bits, "", "", "f2.5" + gs + "f3"}));
    }
  const std::vector<std::vector<std::string>> cases = {
      {"diff", "53", "x**3", "x", "F" + gs + "f2"},
      {"diff", "100", "x**3", "x", "F" + gs + "f2"},
      {"diff", "53", "x*y**2", "x,y", "F" + gs + "tf1\x1e" "f2" + gs + "ti0\x1ei1"},
      {"diff", "53", "x*y**2", "x,y", "F" + gs + "tf1\x1e" "f2", "m=i3" + gs + "n=ti1\x1ei0"},
      {"diff", "53", "x", "x", "F" + gs + "l"},
      {"diff", "53", "sin(x)", "x", "F" + gs + "f1" + gs + "f1e30"},
      {"diff", "53", "x*y", "x,y", "F" + gs + "lf1\x1e" "f2" + gs + "li5000\x1ei5000"},
      {"diff", "53", "", "", "G" + gs + "f3"},
      {"diff", "100", "", "", "G" + gs + "f3"},
      {"diff", "100", "", "", "H" + gs + "f3"},
      {"taylor", "53", "exp(x)", "x", "F" + gs + "f0" + gs + "i4"},
      {"taylor", "53", "x*y", "x,y", "F" + gs + "f0" + gs + "i4"},
      {"quad", "53", "x**2", "x", "F" + gs + "lf0\x1e" "f1"},
      {"quad", "100", "exp(-x)", "x", "F" + gs + "lf0\x1e" "f2"},
      {"findroot", "53", "x**2 - 2", "x", "F" + gs + "tf0\x1e" "f2"},
      {"findroot", "53", "", "", "G" + gs + "tf0\x1e" "f2"},
      {"polyroots", "53", "", "", "li1\x1ei0\x1ei-2"},
      {"polyroots", "100", "", "", "li1\x1ei0\x1ei-2", "maxsteps=i100" + gs + "error=b1"},
      {"polyval", "53", "", "", "li1\x1ei2\x1ei3" + gs + "f2"},
      {"fsum", "53", "", "", "lf0.1\x1e" "f0.2\x1e" "f0.3"},
      {"fsum", "100", "", "", "lf0.1\x1esx"},
      {"gammainc", "53", "", "", "f2" + gs + "f0" + gs + "f5", "regularized=b1"},
      {"gammainc", "100", "", "", "f2" + gs + "f1" + gs + "f5" + gs + "f7"},
      {"zeta", "100", "", "", "f3"},
      {"besselj", "53", "", "", "i2" + gs + "f1.5"},
      {"besselj", "53", "", "", "f2000000" + gs + "f1"},
      {"chebyt", "53", "", "", "i3" + gs + "f0.5"},
      {"legendre", "53", "", "", "i5001" + gs + "f0.5"},
      {"linspace", "53", "", "", "f0" + gs + "f1" + gs + "f5"},
      {"linspace", "53", "", "", "f0" + gs + "f1" + gs + "f16777216"},
      {"mpf", "100", "", "", "s1.5"},
      {"mpc", "53", "", "", "f1" + gs + "f2"},
      {"log", "54", "", "", "f-1"},
      {"sqrt", "103", "", "", "c-4,0"},
      {"gamma", "53", "", "", "f200"},
      {"factorial", "53", "", "", "f3"},
      {"atan2", "53", "", "", "f1"},
      {"nosuch", "53", "", "", "f1"},
      {"exp", "2048", "", "", "f1"},
      {"sin", "1", "", "", "f1e300"},
  };
  for (const auto& c : cases) seeds.push_back(seed(c));
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const std::vector<std::string_view> f = fuzz_fields(input, 6);
  const std::string name(f[0]);
  std::uint64_t bits = 53;
  if (!f[1].empty()) {
    std::uint64_t b = 0;
    const auto r = std::from_chars(f[1].data(), f[1].data() + f[1].size(), b);
    if (r.ec != std::errc() || r.ptr != f[1].data() + f[1].size() || b < 1 || b > kMostBits) return;
    bits = b;
  }
  Functions fns;
  if (!f[2].empty()) {
    const auto e = sympify_text(f[2]);
    std::vector<std::string> names;
    for (std::string_view v : cut(f[3], ',')) names.emplace_back(v);
    if (names.empty()) names.emplace_back("x");
    if (e.index() == 0 && names.size() <= 4) {
      PyResult made = sym_make_function(std::get<0>(e), names);
      if (made.ok()) fns.made = made.value();
    }
  }
  std::vector<Value> args;
  for (std::string_view a : cut(f[4], '\x1d')) args.push_back(argument(a, fns));
  std::vector<std::pair<std::string, Value>> kwargs;
  for (std::string_view kw : cut(f[5], '\x1d')) {
    const std::size_t eq = kw.find('=');
    if (eq == std::string_view::npos) continue;
    kwargs.emplace_back(std::string(kw.substr(0, eq)), argument(kw.substr(eq + 1), fns));
  }

  if (name == "taylor" || name == "diff") {
    if (args.size() >= 3 && high_order(args[2])) return;
    for (const auto& [key, v] : kwargs)
      if (key == "n" && high_order(v)) return;
  }

  working_precision() = bits;
  const PyResult first = mpmath_call(name, args, kwargs);
  if (working_precision() != bits)
    fuzz_fail("the working precision changed", name + ": " + std::to_string(bits) + " bits before, " +
                                                   std::to_string(working_precision()) + " after");
  check_answer(name, first);
  const std::string first_text = answer_text(first);
  const PyResult second = mpmath_call(name, args, kwargs);
  const std::string second_text = answer_text(second);
  working_precision() = 53;
  if (first_text != second_text) fuzz_fail("a repeated call answers otherwise", name + "\n" + first_text + "\n" + second_text);
}
