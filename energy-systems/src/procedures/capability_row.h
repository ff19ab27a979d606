// The row of a capability in the dispatcher's table: its id, its compute function and its
// inputs in the pack's order, each required or optional with how its default is made; and the
// binding of a compute function with named parameters into a row.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// An optional input's default, made afresh.
PyResult proc_build_default(const DispatchInput& input);
PyResult proc_default_shear_exponent();
PyResult proc_default_degdt();

// A compute function: the arguments in the pack's input order, owned by the callee.
using ComputeFn = PyResult (*)(std::span<Value> args);

struct CapabilityRow;

// A number of the typed arguments that may be an int: its value as a double (exact: an int of
// at most 2**53 in magnitude) and whether it was an int.
struct TypedReal {
  double x;
  bool is_int;
};

// The arguments of a typed compute function: the row's inputs read once from the given ones.
class TypedArgs {
 public:
  TypedArgs(const CapabilityRow& row, const ProcInputs& inputs);
  // False for a row of more than 16 inputs or with a default that is not made as a literal, None,
  // the shear exponent, dEgdT or the solar constant: a typed run does not take it.
  bool readable() const { return readable_; }
  // The input at position i of the row as a finite float: the number given, or a float default
  // (also a computed one); none for anything else.
  std::optional<double> number(std::size_t i) const {
    if (i >= count_ || slots_[i].kind != Slot::Number) return std::nullopt;
    return slots_[i].number;
  }
  // The input at position i as a finite float or an int within 2**53 (given, or its default).
  std::optional<TypedReal> real(std::size_t i) const {
    if (i >= count_ || (slots_[i].kind != Slot::Number && slots_[i].kind != Slot::Int)) return std::nullopt;
    return TypedReal{slots_[i].number, slots_[i].kind == Slot::Int};
  }
  // Whether the input at position i is None: an optional input left out whose default is None.
  bool none(std::size_t i) const { return i < count_ && slots_[i].kind == Slot::None; }
  // The input at position i as a text: the text given, or a str default; none for anything else.
  std::optional<std::string_view> text(std::size_t i) const {
    if (i >= count_ || slots_[i].kind != Slot::Text) return std::nullopt;
    return std::string_view(slots_[i].text, slots_[i].size);
  }
  // The input at position i as a list of floats given (each finite), in order; none for anything else.
  std::optional<std::span<const double>> doubles(std::size_t i) const {
    if (i >= count_ || slots_[i].kind != Slot::Doubles) return std::nullopt;
    return std::span<const double>(slots_[i].values, slots_[i].size);
  }
  // The budgeted operations the compute function's run counts in making the defaults before it
  // is called: the first run makes those of the inputs left out, the re-run every one.
  std::uint64_t default_operations(bool rerun) const { return rerun ? rerun_ops_ : first_ops_; }

 private:
  static constexpr std::size_t MOST = 16;
  struct Slot {
    enum Kind : std::uint8_t { Other, Number, Int, None, Text, Doubles } kind;
    double number;
    union {
      const char* text;      // Text
      const double* values;  // Doubles
    };
    std::size_t size;
  };
  std::array<Slot, MOST> slots_;  // the first count_ set
  std::size_t count_ = 0;  // the inputs read
  std::uint64_t first_ops_ = 0, rerun_ops_ = 0;
  bool readable_ = false;
};

// The typed form of a compute function, where it has one: from the typed arguments straight to
// its outputs' floats on the double lane, without a runtime value. None where it does not take
// the call (the lane off, an argument of another kind, a hand-back): the compute function then
// runs. Otherwise what the compute function answers: its error, or its outputs, rounded as it
// rounds them, in the order of its result dict (the row's typed_outputs).
using TypedComputeFn = std::optional<PyStatus> (*)(const TypedArgs& args, std::span<double> outputs);
inline constexpr std::size_t MAX_TYPED_OUTPUTS = 10;

struct CapabilityRow {
  std::string id;
  ComputeFn compute = nullptr;  // null: not built yet, answered as not handled
  std::size_t arity = 0;        // the compute function's parameter count
  std::vector<DispatchInput> inputs;
  // The capability whose given inputs are gathered into one dict argument, the dispatcher doing
  // the run wrapper's steps itself.
  bool losses_dict = false;
  TypedComputeFn typed = nullptr;  // the typed form, or null
  std::span<const std::string_view> typed_outputs = {};  // its output keys (at most MAX_TYPED_OUTPUTS)
  // Where the outputs depend on which optional inputs are given: how many of the first
  // typed_outputs the run answers for these arguments; null: all of them.
  std::size_t (*typed_output_count)(const TypedArgs& args) = nullptr;
};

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
