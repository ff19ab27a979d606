// The desktop's road for one compute request, from the request text to the response text: the
// request JSON read, its inputs made into the engine's stated inputs, solve (the dispatcher with
// both compute runs, the rounding, the outcome) and the response JSON written.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/request.h"
#include "engine/solve.h"
#include "json.h"
#include "lib.h"

namespace road_fixture {

// The request of a fixture's "solve" case as the desktop writes it: key, inputs, target null.
inline std::string request_text(const Json& solve_case) {
  std::string out;
  JsonObjectWriter w(out);
  w.entry_str("key", solve_case.find("key")->text());
  w.entry_value("inputs", *solve_case.find("inputs"));
  w.entry_raw("target", "null");
  w.end();
  return out;
}

// How the response is made: written straight from the run (solve_write), or as the JSON form of
// solve's outcome record (write_solve_outcome).
enum class Route { Direct, Record };

// The response text for a request text (a text that is not JSON gives no response). With
// `solved`, a "SOLVED" outcome is also kept there.
inline void respond(const Pack& pack, std::string_view request, std::string& response, Route route = Route::Direct,
                    std::optional<SolveOutcome>* solved = nullptr) {
  response.clear();
  // The request is read into the storage of the one read last on this thread.
  thread_local ComputeRequestRead read;
  read_compute_request(request, read);
  if (!read.ok()) return;
  const ComputeRequestArgs& args = *read.args;
  if (route == Route::Direct) {
    solve_write(response, pack, args.key, args.inputs, args.target, solved);
  } else {
    write_solve_outcome(response, solve(pack, args.key, args.inputs, args.target));
  }
}

}  // namespace road_fixture
