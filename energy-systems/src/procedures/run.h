// The run wrapper: turns a compute function's first result into the dispatcher's answer and
// checks a successful result by running the compute function a second time from the given
// inputs (the residual self-check). Diagnostics go to standard error when OL_DEBUG is set.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/solve.h"  // RESIDUAL_TOLERANCE, the bound the outcome builder applies
#include "pack/run.h"
#include "procedures/capability_row.h"
#include "py/value.h"

// Two real outputs both below this magnitude count as equal.
inline constexpr double RESIDUAL_ZERO_FLOOR = 1e-15;
// proc_residual_difference divides only by magnitudes above this.
inline constexpr double RESIDUAL_SCALE_FLOOR = 1e-300;

// The generic wrapper, instantiated by the capability's row: a refusal of the first run becomes
// Refused, any other error or a result that is not a dict NotHandled; a dict becomes Solved with
// its outputs and the residual of the re-run.
RunResult proc_run_wrapper(const CapabilityRow& row, PyResult first, const ProcInputs& inputs);

// The wrapper's steps with the re-run given as a function.
using ProcRerun = std::function<PyResult()>;
RunResult proc_wrap_result(PyResult first, const ProcRerun& rerun);

// The wrapper's steps for a row with a typed form, both runs typed where it takes them: none
// where the first run is not (the compute function then runs as usual).
std::optional<RunResult> proc_run_typed(const CapabilityRow& row, const ProcInputs& inputs);

// The dict of every given input: str of the name -> value_from_proc_arg, in the map's order.
Value proc_inputs_dict(const ProcInputs& inputs);
// Reads the compute function's arguments back from the given inputs (a required one as the
// subscript of the inputs dict would, an optional one as its get with a default made afresh, also
// when the input is given) and runs it a second time. The values are those the inputs dict would
// hold, made from the same arguments, so the dict itself is not built.
PyResult proc_rerun_row(const CapabilityRow& row, const ProcInputs& inputs);
// The self-check's value once both runs have a result: a float, or the error raised while
// comparing. A failed re-run gives +inf, or its error when it is of kind Unsupported.
PyResult proc_self_check(const Value& first, const PyResult& second);
// The largest difference between the first run's dict and the re-run's result, walking the
// re-run's items (a key the first run lacks gives +inf).
PyResult proc_compare_runs(const Value& first, const Value& second);
// The relative difference of one output value of the two runs (a float).
PyResult proc_residual_difference(const Value& a, const Value& b);

// Diagnostics under OL_DEBUG (looked up afresh at every call).
bool proc_debug_enabled();
// Writes one line "{prefix}{text}\n" to standard error.
void proc_debug_line(std::string_view prefix, std::string_view text);
// The residual in positional notation with the fewest digits that read back ("inf", "NaN").
std::string proc_residual_text(double residual);
