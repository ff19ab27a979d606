/*
 * Builds and recognises the hand-back error by its kind and text, and holds the kernels' tallies.
 */
#include "procedures/lane_ops.h"

#include <string_view>

namespace {
constexpr std::string_view HAND_BACK = "lane: hand back to the boxed road";
}  // namespace

PyErr lane_hand_back() { return PyErr{PyErrKind::Other, std::string(HAND_BACK)}; }

bool is_lane_hand_back(const PyErr& e) { return e.kind == PyErrKind::Other && e.message == HAND_BACK; }

PlainLaneTally& plain_lane_tally(PlainKernel kernel) {
  // Starts at zero in each thread, so counting needs no lock.
  thread_local PlainLaneTally tally[static_cast<int>(PlainKernel::Count)];
  return tally[static_cast<int>(kernel)];
}
