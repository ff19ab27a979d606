// The procedure dispatcher: from a capability id and the coerced inputs to a call of the
// capability's compute function, with a default for every optional input left out, and then to
// the capability's run wrapper (procedures/run.h).
//
// Each capability is one row of a table: its id, its compute function (null while the capability
// is not built: the dispatcher then answers "not handled") and its inputs in the order of the
// pack's input list, each required or optional with its default.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "pack/run.h"
#include "procedures/capability_row.h"
#include "py/value.h"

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
