// What the value runtime needs from modules that own value kinds of their own: the symbolic
// algebra (Expr and Poly values, defined in pysym.cpp) and the re module (Pattern and Match
// values, defined in py/re_*.cpp). The runtime calls these without knowing those modules' types.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json.h"
#include "py/bignum.h"
#include "py/value.h"

// ---- symbolic algebra (values of kind Expr and Poly) ----------------------------------------

// The symbolic stage of + - * / **: not mine (nullopt) unless an operand is an Expr or a Poly.
std::optional<PyResult> sym_binop(const Value& a, const Value& b, std::string_view op);
// Truth value of an Expr (not the number 0) or a Poly (has rational coefficients).
bool sym_truthy(const Value& v);
// An Expr evaluated in floating point with no symbol bound; failure: Type "Cannot convert
// expression to float". (A Poly also fails with that text.)
PyRes<double> sym_to_f64(const Value& v);
// Equality when an operand is an Expr or a Poly (and none is an Mpf): Poly with Poly by
// generator and coefficients, a Poly with anything else false, otherwise both made expressions
// (Bool, ints, Fraction, finite Float exactly) and compared structurally.
bool sym_eq(const Value& a, const Value& b);
// The printed expression (Expr), or "Poly({}, {}, domain='QQ')" (Poly).
std::string sym_repr(const Value& v);
// -a for an Expr or a Poly.
PyResult sym_neg(const Value& v);
// The exact value of an Expr that is a rational number.
std::optional<Rational> expr_rational_opt(const Value& v);
// JSON of an Expr (a number when it evaluates and has no free symbols, else its text) or a Poly
// (its text).
Json sym_to_json(const Value& v);

// ---- re module (values of kind Pattern and Match) --------------------------------------------

// The source text of a compiled pattern.
std::string pattern_source_text(const Value& pattern);

// Group 0 of a match: start and end counted in characters of the subject, and the matched text;
// a group 0 that did not participate gives (0, 0, "").
struct MatchSpan {
  std::int64_t start = 0, end = 0;
  std::string text;
};
MatchSpan match_span0(const Value& match);

// m[key]: the group selected by number or name (a str), None for a group that did not
// participate, kind Index for a group that does not exist.
PyResult match_getitem(const Value& match, const Value& key);

// ---- methods of Expr and Poly values ---------------------------------------------------------

// receiver.name(*args) for an Expr or a Poly receiver, with the algebra's own unknown-name
// errors ("expression method .{}", "polynomial method .{}", "method .{} of a polynomial with
// irrational coefficients").
PyResult sym_call_method(const Value& receiver, std::string_view name, std::span<const Value> args);
