// The math-text reader over any text: sympify_text gives an exact expression or one of its eight
// messages, whatever the bytes, in bounded time and memory. An expression has no undefined part
// and no symbols but x, y, z and t, and reads back from its own printed text as the same
// expression; a message quotes the text as given. S of the text as a str agrees with the reader,
// and a second reading gives the same outcome. The whole input is the text.
#include <algorithm>
#include <cmath>
#include <string>

#include "embed.h"
#include "expr_checks.h"
#include "fuzz.h"
#include "json.h"
#include "num.h"
#include "py/repr.h"
#include "pysym/pysym.h"
#include "sym/eval.h"
#include "symparse/mathtext.h"
#include "text.h"

OL_EMBED_DECLARE(pack)

namespace {

using Outcome = std::variant<Expr, std::string>;

std::string describe(const Outcome& r) {
  return r.index() == 0 ? "expression " + expr_to_text(std::get<0>(r)) : "message " + std::get<1>(r);
}

bool same_outcome(const Outcome& a, const Outcome& b) {
  if (a.index() != b.index()) return false;
  return a.index() == 0 ? expr_eq(std::get<0>(a), std::get<0>(b)) : std::get<1>(a) == std::get<1>(b);
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Only the ASCII characters of Unicode White_Space (not U+001C to U+001F, which Python's
// str.isspace also takes).
bool ascii_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
      return false;
  return true;
}

// The message is one of the reader's eight, quoting the text (or the unknown name) as it should.
void check_message(const std::string& m, std::string_view text) {
  if (m == "the expression is missing or too long") {
    // An ASCII text with a character that is not white space is never missing; it is too long
    // only past 300 characters.
    if (is_ascii(text) && !ascii_blank(text) && text.size() <= MATH_TEXT_MAX_CHARS)
      fuzz_fail("a text of at most 300 characters refused as missing or too long", text);
    return;
  }
  if (is_ascii(text) && text.size() > MATH_TEXT_MAX_CHARS)
    fuzz_fail("a text of more than 300 characters not refused as too long", m + "\n" + std::string(text));
  static const std::string kFixed[] = {"the expression is too complex", "division by zero in the expression",
                                       "exponents are limited to 64 in size", "the expression is undefined"};
  for (const std::string& f : kFixed)
    if (m == f) return;
  const std::string quoted = str_repr(text);
  if (m == "cannot read the expression " + quoted || m == "unsupported syntax in " + quoted) return;
  static const std::string kUnknown = "unknown name ", kUses = " (this capability uses x, y, z, t)";
  if (m.starts_with(kUnknown) && m.ends_with(kUses) && m.size() > kUnknown.size() + kUses.size()) {
    const std::string_view name_repr(m.data() + kUnknown.size(), m.size() - kUnknown.size() - kUses.size());
    // The name is one the normalised text holds, and not one the reader knows. The text is
    // compared as the tokenizer decodes it: bytes that are no UTF-8 (which no str of the runtime
    // holds) are decoded leniently, an over-long form of a letter as that letter.
    const auto normal = normalize_math_text(text);
    for (std::string_view known : {"x", "y", "z", "t", "e", "pi"})
      if (name_repr == str_repr(known)) fuzz_fail("a known name reported as unknown", m);
    const std::string decoded = normal ? chars_to_string(str_to_chars(*normal)) : std::string();
    if (name_repr.size() > 2 && decoded.find(name_repr.substr(1, name_repr.size() - 2)) != std::string::npos)
      return;
    fuzz_fail("an unknown name that the text does not hold", m + "\n" + std::string(text));
  }
  fuzz_fail("a message that is none of the reader's", m + "\n" + std::string(text));
}

// The pieces of a pack text that look like formulas: the whole text, its parts between ";" and
// ",", and both sides of each "=".
void add_formula_pieces(std::vector<std::string>& seeds, const std::string& text) {
  seeds.push_back(text);
  for (const std::string& part : fixture::split(text, ';'))
    for (const std::string& piece : fixture::split(part, ','))
      for (const std::string& side : fixture::split(piece, '='))
        if (!trim_unicode_white_space(side).empty()) seeds.push_back(side);
}

}  // namespace

OL_FUZZ_SEEDS() {
  std::vector<std::string> seeds = {
      "2x^2 - 3x + 1 + sin(x)^2/(1+x) + sqrt(x*y) - exp(-t)",
      "sin**2(x) + cos**2(x)",
      "((((10**64)**64)**64)**64)**64",
      "2**65",
      "1/(x - x)",
      "log(0)",
      "\u2212x\u00B2 \u00D7 \u03C0 + \u03B8",
      "{[x + y] * (z - t)}",
      std::string(150, '(') + "x" + std::string(150, ')'),
      std::string(299, '-') + "x",
      std::string(301, 'x'),
      // Its print and read-back are equal as rationals, but not as doubles: the argument of the
      // outer sine is near 10^24, where a double has no significant digit.
      "sec(sin(2-arctan(t))sec(sin(2(3x^3)((4x^3)((4x-3)y+13./2)141582653580^2) \u2212 "
      "758/9((4x-3)y+13./2)14158265371104232-arctan(t))))",
      // The same with the inner sine's argument near 10^15, where a double keeps no digit of its
      // angle: 1.01631 and 1.01633 as doubles.
      "sec(sin(y-arctan(t))sec(sin(3(3x^3)((4^(3)x(4x-3)y+02./2)141582653582^0) \u2212 "
      "758/9((4-3y^x)+13./2)14158267(353x^4)^2arctan(t))))",
  };
  for (const char* file : {"../fixtures/symparse_grammar.txt", "../fixtures/symparse_meaning.txt"})
    for (const auto& row : fixture::read(fuzz_path(file)))
      if (row.size() > 1) seeds.push_back(fixture::unhex(row[1]));
  for (const auto& row : fixture::read(fuzz_path("../fixtures/symparse_numbers.txt")))
    if (row.size() > 1) seeds.push_back(row[1]);
  // The formulas and conditions the built-in pack writes in words.
  JsonParseResult pack = json_parse(OL_EMBEDDED(pack).text());
  if (!pack.ok()) return seeds;
  if (const Json* procedures = pack.value->find("procedures")) {
    for (const Json& p : procedures->items()) {
      if (const Json* m = p.find("method"); m && m->is_string()) add_formula_pieces(seeds, m->text());
      if (const Json* a = p.find("assumptions"); a && a->is_array())
        for (const Json& t : a->items())
          if (t.is_string()) seeds.push_back(t.text());
    }
  }
  return seeds;
}

OL_FUZZ_TARGET(input) {
  const Outcome r = sympify_text(input);
  if (r.index() == 0) {
    check_expression(std::get<0>(r), input);
  } else {
    check_message(std::get<1>(r), input);
  }
  const Outcome again = sympify_text(input);
  if (!same_outcome(r, again)) fuzz_fail("a second reading differs", describe(r) + "\n" + describe(again));

  // S of the text as a str: the same expression as a runtime value, or the message as kind Value.
  const Value arg = value_new_str(input);
  PyResult s = sympy_call("S", std::span<const Value>(&arg, 1));
  if (s.ok()) {
    if (r.index() != 0) fuzz_fail("S gives a value where the reader refuses", describe(r));
    if (!s.value().is(ValueKind::Expr) || !expr_eq(value_expr(s.value()), std::get<0>(r)))
      fuzz_fail("S gives another value than the reader", describe(r));
  } else {
    if (r.index() != 1) fuzz_fail("S fails where the reader gives an expression", describe(r));
    if (s.error().kind != PyErrKind::Value || s.error().message != std::get<1>(r))
      fuzz_fail("S fails otherwise than the reader", s.error().message + "\n" + describe(r));
  }
}
