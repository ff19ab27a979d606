#include "procedures/capability_row.h"

#include "procedures/shared.h"
#include "procedures/solar.h"
#include "py/runtime.h"

PyResult proc_default_shear_exponent() { return value_truediv(value_int(1), value_int(7)); }
PyResult proc_default_degdt() { return value_neg(value_float(0.0002677)); }

PyResult proc_build_default(const DispatchInput& input) {
  switch (input.kind) {
    case DefaultKind::None:
      return value_none();
    case DefaultKind::Float:
      return value_float(input.number);
    case DefaultKind::Int:
      return value_int(static_cast<std::int64_t>(input.number));
    case DefaultKind::Str:
      return proc_str(input.text);
    case DefaultKind::ShearExponent:
      return proc_default_shear_exponent();
    case DefaultKind::DegDT:
      return proc_default_degdt();
    case DefaultKind::SolarConstant:
      return solar_constant_get();
    case DefaultKind::Required:
    case DefaultKind::GatheredByName:
      break;
  }
  return PyErr{PyErrKind::Key, str_repr(input.symbol)};
}
