#include "procedures/capability_row.h"

#include <cmath>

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

namespace {

// A default made without a counted operation or a module constant: the re-run, which makes every
// default afresh, performs nothing a typed run leaves out.
bool made_plainly(DefaultKind kind) {
  return kind == DefaultKind::Required || kind == DefaultKind::None || kind == DefaultKind::Float ||
         kind == DefaultKind::Int || kind == DefaultKind::Str;
}

}  // namespace

std::optional<double> TypedArgs::number(std::size_t i) const {
  const DispatchInput& in = row_.inputs[i];
  if (!made_plainly(in.kind)) return std::nullopt;
  if (const ProcArg* given = inputs_.find_at(i, in.symbol)) {
    const double* x = std::get_if<double>(given);
    if (x != nullptr && std::isfinite(*x)) return *x;
    return std::nullopt;
  }
  if (in.kind == DefaultKind::Float && std::isfinite(in.number)) return in.number;
  return std::nullopt;
}

std::optional<std::string_view> TypedArgs::text(std::size_t i) const {
  const DispatchInput& in = row_.inputs[i];
  if (!made_plainly(in.kind)) return std::nullopt;
  if (const ProcArg* given = inputs_.find_at(i, in.symbol)) {
    if (const std::string* t = std::get_if<std::string>(given)) return std::string_view(*t);
    return std::nullopt;
  }
  if (in.kind == DefaultKind::Str) return std::string_view(in.text);
  return std::nullopt;
}
