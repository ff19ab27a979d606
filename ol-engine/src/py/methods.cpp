// Method dispatch: the receiver's kind picks the method table; the numbers' one method,
// conjugate, is answered here.
#include "py/methods.h"

#include <string>

#include "py/hooks.h"
#include "py/re.h"

// Refuses only a missing argument: i counts from zero, any kind is accepted, and extra arguments
// go unnoticed here.
PyResult method_arg(std::span<const Value> args, std::size_t i, std::string_view method) {
  if (i >= args.size()) return type_error(std::string(method) + "() missing an argument");
  return args[i];
}

// The view does not own its text, so it must not outlive the argument it was taken from.
PyRes<std::string_view> str_arg(std::span<const Value> args, std::size_t i) {
  if (i >= args.size()) return type_error("missing argument");
  if (!args[i].is(ValueKind::Str)) return type_error("a str is required");
  return args[i].str();
}

// Kinds with their own modules return from the first switch, so even "conjugate" on an Expr is
// left to sym_call_method.
PyResult call_method(const Value& receiver, std::string_view name, std::span<const Value> args) {
  switch (receiver.kind()) {
    case ValueKind::Pattern: return re_call(value_pattern(receiver), name, args);
    case ValueKind::Match: return match_method(value_match(receiver), name, args);
    case ValueKind::Expr:
    case ValueKind::Poly: return sym_call_method(receiver, name, args);
    default: break;
  }
  if (name == "conjugate") {
    switch (receiver.kind()) {
      // A Bool turns into an integer here, so True gives 1; the other real numbers are returned as
      // they are.
      case ValueKind::Bool: return value_int(receiver.as_int());
      case ValueKind::SmallInt:
      case ValueKind::BigInt:
      case ValueKind::Float:
      case ValueKind::Fraction: return receiver;
      case ValueKind::Complex: return value_complex(receiver.complex_re(), -receiver.complex_im());
      // A Str or a container falls through to its own table below, which decides what this name
      // means there.
      default: break;
    }
  }
  switch (receiver.kind()) {
    case ValueKind::Str: return str_method(receiver, name, args);
    case ValueKind::List: return list_method(receiver, name, args);
    case ValueKind::Tuple: return tuple_method(receiver, name, args);
    case ValueKind::Dict: return dict_method(receiver, name, args);
    case ValueKind::Set: return set_method(receiver, name, args);
    // Numbers reach this point for every name but conjugate.
    default: return unsupported_error("method ." + std::string(name));
  }
}
