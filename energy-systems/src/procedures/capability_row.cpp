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

TypedArgs::TypedArgs(const CapabilityRow& row, const ProcInputs& inputs) {
  if (row.inputs.size() > MOST) return;
  for (const DispatchInput& in : row.inputs)
    if (!made_plainly(in.kind)) return;
  count_ = row.inputs.size();
  readable_ = true;
  for (std::size_t i = 0; i < count_; ++i) {
    const DispatchInput& in = row.inputs[i];
    Slot& slot = slots_[i];
    slot = Slot{Slot::Other, 0.0, nullptr, 0};
    if (const ProcArg* given = inputs.find_at(i, in.symbol)) {
      if (const double* x = std::get_if<double>(given); x != nullptr && std::isfinite(*x)) {
        slot.kind = Slot::Number;
        slot.number = *x;
      } else if (const std::string* t = std::get_if<std::string>(given)) {
        slot = Slot{Slot::Text, 0.0, t->data(), t->size()};
      }
    } else if (in.kind == DefaultKind::Float && std::isfinite(in.number)) {
      slot.kind = Slot::Number;
      slot.number = in.number;
    } else if (in.kind == DefaultKind::Str) {
      slot = Slot{Slot::Text, 0.0, in.text.data(), in.text.size()};
    }
  }
}
