// The procedure dispatcher: from a capability id and the coerced inputs to a call of the
// capability's compute function, with a default for every optional input left out, and then to
// the capability's run wrapper (procedures/run.h).
//
// Each capability is one row of a table: its id, its compute function (null while the capability
// is not built: the dispatcher then answers "not handled") and its inputs in the order of the
// pack's input list, each required or optional with its default.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pack/run.h"
#include "py/value.h"

// How an optional input's default is made; Required marks a required input.
enum class DefaultKind : std::uint8_t {
  Required,
  None,            // the None value
  Float,           // a float literal
  Int,             // an int literal
  Str,             // a str literal
  ShearExponent,   // int 1 / int 7 (proc_default_shear_exponent)
  DegDT,           // -(0.0002677) (proc_default_degdt)
  SolarConstant,   // the module constant SOLAR_CONSTANT
  GatheredByName,  // an optional loss of the losses dict: no default at all
};

struct DispatchInput {
  std::string symbol;
  DefaultKind kind = DefaultKind::Required;
  double number = 0.0;  // Float and Int defaults
  std::string text;     // Str defaults
  bool required() const { return kind == DefaultKind::Required; }
};

// A compute function: the arguments in the pack's input order, owned by the callee.
using ComputeFn = PyResult (*)(std::span<Value> args);

struct CapabilityRow {
  std::string id;
  ComputeFn compute = nullptr;  // null: not built yet, answered as not handled
  std::size_t arity = 0;        // the compute function's parameter count
  std::vector<DispatchInput> inputs;
  // The capability whose given inputs are gathered into one dict argument, the dispatcher doing
  // the run wrapper's steps itself.
  bool losses_dict = false;
};

// The dispatcher entry of the Model.
RunResult proc_run(std::string_view id, const ProcInputs& inputs);
// The same for one row (tests run rows of their own through it).
RunResult proc_run_row(const CapabilityRow& row, const ProcInputs& inputs);

// The 79 rows, in id order.
std::span<const CapabilityRow> proc_capabilities();
// The row with exactly this id (compared by length, then byte by byte), or null.
const CapabilityRow* proc_find_capability(std::string_view id);

// The argument stored under exactly this symbol, or null.
const ProcArg* proc_input_get(const ProcInputs& inputs, const std::string& symbol);
// An optional input's default, made afresh.
PyResult proc_build_default(const DispatchInput& input);
PyResult proc_default_shear_exponent();
PyResult proc_default_degdt();

// Binds a compute function with named parameters into a table entry:
// proc_compute<energy_wind_power_compute>() gives {adapter, parameter count}.
template <class F>
struct ComputeArity;
template <class... A>
struct ComputeArity<PyResult (*)(A...)> {
  static constexpr std::size_t value = sizeof...(A);
};

template <auto F, std::size_t... I>
PyResult proc_call_unpacked(std::span<Value> args, std::index_sequence<I...>) {
  return F(std::move(args[I])...);
}

template <auto F>
PyResult proc_compute_adapter(std::span<Value> args) {
  return proc_call_unpacked<F>(args, std::make_index_sequence<ComputeArity<decltype(F)>::value>{});
}

template <auto F>
constexpr std::pair<ComputeFn, std::size_t> proc_compute() {
  return {&proc_compute_adapter<F>, ComputeArity<decltype(F)>::value};
}
