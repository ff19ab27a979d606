/*
 * Makes the defaults of optional inputs in two forms: runtime values for the compute functions,
 * and plain slots for the typed ones. Both forms have to agree, so a default changed in one place
 * needs the same change in the TypedArgs constructor. The constructor copies numbers but keeps
 * bare pointers to texts and lists, so the row and the given inputs have to outlive the object. It
 * marks itself readable only after its loop has passed the last input; an early return leaves it
 * unreadable.
 */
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
      // The row holds an int default as a double, so the cast gives back the exact int only within
      // 2**53.
      return value_int(static_cast<std::int64_t>(input.number));
    case DefaultKind::Str:
      return proc_str(input.text);
    case DefaultKind::ShearExponent:
      return proc_default_shear_exponent();
    case DefaultKind::DegDT:
      return proc_default_degdt();
    case DefaultKind::SolarConstant:
      return solar_constant_get();
    // Neither kind has a default to make, so both end in the Key error that carries the symbol's
    // repr.
    case DefaultKind::Required:
    case DefaultKind::GatheredByName:
      break;
  }
  return PyErr{PyErrKind::Key, str_repr(input.symbol)};
}

namespace {

// The budgeted operations of proc_build_default for the kind: the shear exponent's division.
std::uint64_t default_operation_count(DefaultKind kind) { return kind == DefaultKind::ShearExponent ? 1 : 0; }

// Up to this magnitude each int has its own double; 2**53 + 1 would already round to 2**53.
constexpr std::int64_t EXACT_INT = std::int64_t{1} << 53;

}  // namespace

// A typed run stands for the making of every default (a literal, None, or a computed number whose
// budgeted operations default_operations gives), but not for a gathered loss.
TypedArgs::TypedArgs(const CapabilityRow& row, const ProcInputs& inputs) {
  if (row.inputs.size() > MOST) return;
  count_ = row.inputs.size();
  for (std::size_t i = 0; i < count_; ++i) {
    const DispatchInput& in = row.inputs[i];
    Slot& slot = slots_[i];
    // An input that fails its test below, such as a NaN or an int beyond 2**53, stays Other: the
    // accessors then answer none while the object can still become readable.
    slot.kind = Slot::Other;
    const std::uint64_t ops = default_operation_count(in.kind);
    // Counted before looking whether the input is given: a given shear exponent adds 1 here and 0
    // to first_ops_.
    rerun_ops_ += ops;
    if (const ProcArg* given = inputs.find_at(i, in.symbol)) {
      switch (given->index()) {
        case 0:
          if (const double x = std::get<0>(*given); std::isfinite(x)) {
            slot.kind = Slot::Number;
            slot.number = x;
          }
          break;
        case 1:
          if (const std::int64_t n = std::get<1>(*given); n >= -EXACT_INT && n <= EXACT_INT) {
            slot.kind = Slot::Int;
            slot.number = static_cast<double>(n);
          }
          break;
        case 2: {
          const std::string& t = std::get<2>(*given);
          slot.kind = Slot::Text;
          slot.text = t.data();
          slot.size = t.size();
          break;
        }
        case 4: {
          const std::vector<double>& v = std::get<4>(*given);
          bool finite = true;
          for (double e : v) finite = finite && std::isfinite(e);
          if (finite) {
            slot.kind = Slot::Doubles;
            slot.values = v.data();
            slot.size = v.size();
          }
          break;
        }
        default:
          break;
      }
      // A gathered loss stops the reading whether given or left out, so such a row is not run
      // typed.
      if (in.kind == DefaultKind::GatheredByName) return;
      continue;
    }
    first_ops_ += ops;
    switch (in.kind) {
      case DefaultKind::Float:
        if (std::isfinite(in.number)) {
          slot.kind = Slot::Number;
          slot.number = in.number;
        }
        break;
      case DefaultKind::Int:
        if (std::fabs(in.number) <= static_cast<double>(EXACT_INT)) {
          slot.kind = Slot::Int;
          slot.number = in.number;
        }
        break;
      case DefaultKind::Str:
        slot.kind = Slot::Text;
        slot.text = in.text.data();
        slot.size = in.text.size();
        break;
      case DefaultKind::None:
        slot.kind = Slot::None;
        break;
      case DefaultKind::ShearExponent:
        // int 1 / int 7: the quotient of the two exact doubles, correctly rounded
        slot.kind = Slot::Number;
        slot.number = 1.0 / 7.0;
        break;
      case DefaultKind::DegDT:
        slot.kind = Slot::Number;
        slot.number = -0.0002677;
        break;
      case DefaultKind::SolarConstant:
        if (const PyResult c = solar_constant_get();
            c.ok() && c.value().is(ValueKind::Float) && std::isfinite(c.value().as_float())) {
          slot.kind = Slot::Number;
          slot.number = c.value().as_float();
        }
        break;
      case DefaultKind::GatheredByName:
        return;
      // The slot stays Other, so a typed function asking for this input gets none.
      case DefaultKind::Required:
        break;
    }
  }
  readable_ = true;
}
