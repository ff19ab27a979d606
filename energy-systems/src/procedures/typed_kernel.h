// Typed forms (capability_row.h) of compute functions whose kernel is written for both lanes
// (kernel.h): the row's first inputs read from the typed arguments straight into the double lane,
// the kernel's result floats rounded into the outputs as the outputs dict rounds them.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>

#include "procedures/capability_row.h"
#include "procedures/kernel.h"
#include "procedures/shared.h"

// The inputs at positions 0 .. N-1 of the row as finite floats; none where one is not.
template <std::size_t N>
std::optional<std::array<double, N>> typed_numbers(const TypedArgs& args) {
  std::array<double, N> x{};
  for (std::size_t i = 0; i < N; ++i) {
    const std::optional<double> v = args.number(i);
    if (!v) return std::nullopt;
    x[i] = *v;
  }
  return x;
}

// The result floats of a kernel, rounded into `outputs` in order: one number, or an array of them.
inline void typed_round_into(double result, std::span<double> outputs) { outputs[0] = proc_round12_float(result); }
template <std::size_t K>
void typed_round_into(const std::array<double, K>& result, std::span<double> outputs) {
  for (std::size_t k = 0; k < outputs.size() && k < K; ++k) outputs[k] = proc_round12_float(result[k]);
}

// What a typed form answers for the result of lane_run: none where the lane did not take the call;
// else the kernel's error, or its result floats rounded into `outputs`.
template <class Result>
std::optional<PyStatus> typed_answer(const std::optional<PyRes<Result>>& r, std::span<double> outputs) {
  if (!r) return std::nullopt;
  if (!r->ok()) return PyStatus(r->error());
  typed_round_into(r->value(), outputs);
  return PyOk{};
}

// kernel(lane, x...) over the numbers x of the row's first N inputs on the double lane: none where
// an input is not a finite float or the lane does not take the call; else the kernel's error, or
// its result floats rounded into `outputs`.
template <std::size_t N, class Kernel>
std::optional<PyStatus> typed_lane_run(const TypedArgs& args, std::span<double> outputs, const Kernel& kernel) {
  const std::optional<std::array<double, N>> x = typed_numbers<N>(args);
  if (!x) return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) { return std::apply([&](auto... a) { return kernel(l, a...); }, *x); });
  return typed_answer(r, outputs);
}

// kernel(lane, n, n_is_int, x...) on the double lane: the day n read from the row's input at
// position Day (a finite float, or an int within 2**53, as solar_either takes it) and the numbers
// x from the inputs at positions I...; none where one is not, or the lane does not take the call.
template <std::size_t Day, std::size_t... I, class Kernel>
std::optional<PyStatus> typed_day_run(const TypedArgs& args, std::span<double> outputs, const Kernel& kernel) {
  const std::optional<TypedReal> n = args.real(Day);
  if (!n) return std::nullopt;
  const std::array<std::optional<double>, sizeof...(I)> x = {args.number(I)...};
  for (const std::optional<double>& v : x)
    if (!v) return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
      return kernel(l, n->x, n->is_int, *x[K]...);
    }(std::make_index_sequence<sizeof...(I)>{});
  });
  return typed_answer(r, outputs);
}
