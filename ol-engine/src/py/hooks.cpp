// STAND-INS for the functions declared in py/hooks.h (see there). No Expr or Poly
// value can be made until the algebra module lands, so apart from sym_binop (which must
// answer "not mine" for every operand pair it is offered) none of these is reached; they answer
// as a missing feature would.
#include "py/hooks.h"

std::optional<PyResult> sym_binop(const Value& a, const Value& b, std::string_view) {
  if (a.is(ValueKind::Expr) || a.is(ValueKind::Poly) || b.is(ValueKind::Expr) || b.is(ValueKind::Poly)) {
    return PyResult(unsupported_error("symbolic arithmetic"));
  }
  return std::nullopt;
}

bool sym_truthy(const Value&) { return true; }
PyRes<double> sym_to_f64(const Value&) { return type_error("Cannot convert expression to float"); }
bool sym_eq(const Value&, const Value&) { return false; }
std::string sym_repr(const Value& v) { return v.is(ValueKind::Poly) ? "<Poly>" : "<Expr>"; }
PyResult sym_neg(const Value&) { return unsupported_error("symbolic arithmetic"); }
std::optional<Rational> expr_rational_opt(const Value&) { return std::nullopt; }
Json sym_to_json(const Value& v) { return Json::string(sym_repr(v)); }
PyResult sym_call_method(const Value& receiver, std::string_view name, std::span<const Value>) {
  const char* what = receiver.is(ValueKind::Poly) ? "polynomial method ." : "expression method .";
  return unsupported_error(what + std::string(name));
}
