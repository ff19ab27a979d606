#include "py/builtins.h"

PyResult value_call(const Value& callee, std::span<const Value> args) {
  if (!callee.is(ValueKind::Function)) return type_error("object is not callable");
  return callee.callable().call(args);
}
