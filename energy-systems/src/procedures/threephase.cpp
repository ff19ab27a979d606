/*
 * Works out the powers and the phase voltage and current of a balanced three-phase load. One lane
 * template holds the formulas; the typed entry runs it on doubles, while the value entry tries
 * doubles first and falls back to boxed values when that run yields no result.
 */
#include "procedures/threephase.h"

#include "procedures/kernel.h"
#include "procedures/shared.h"
#include "py/runtime.h"

namespace {

template <class N>
struct ThreePhase {
  N P, Q, S, V_phase, I_phase;
};

template <class L>
PyRes<ThreePhase<LaneNum<L>>> three_phase(L& l, const LaneNum<L>& VL, const LaneNum<L>& IL, const LaneNum<L>& pf,
                                          bool star, bool leading) {
  using N = LaneNum<L>;
  // Only the two line quantities are checked here; the power factor goes to `lane_pf_angle`.
  const N line[] = {VL, IL};
  PROC_CHECK(l.require_positive("the line voltage and line current", line));
  PY_TRY(phi, lane_pf_angle(l, pf, leading));

  PY_TRY(sqrt3, l.number(sqrt3_get()));
  PY_TRY(sqrt3_VL, l.mul(sqrt3, VL));
  // For 400 V and 10 A, S is about 6928 VA; a power factor of 0.8 gives P of about 5543 W and Q of
  // about 4157 var, negative when leading.
  PY_TRY(S, l.mul(sqrt3_VL, IL));

  N V_phase, I_phase;
  // At 400 V and 10 A, star gives about 230.9 V and 10 A, delta 400 V and about 5.77 A.
  if (star) {
    PY_TRY(v, l.div(VL, sqrt3));
    V_phase = v;
    I_phase = IL;
  } else {
    PY_TRY(i, l.div(IL, sqrt3));
    V_phase = VL;
    I_phase = i;
  }

  PY_TRY(sin_phi, l.sin(phi));
  PY_TRY(Q, l.mul(S, sin_phi));
  PY_TRY(P, l.mul(S, pf));
  // At unity power factor the reactive power is exactly zero, also for a leading load.
  if (l.eq(pf, l.i(1))) Q = l.f(0.0);
  return ThreePhase<N>{P, Q, S, V_phase, I_phase};
}

}  // namespace

std::optional<PyStatus> energy_three_phase_power_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<double> VL = args.number(0), IL = args.number(1), pf = args.number(2);
  const std::optional<std::string_view> connection = args.text(3), pf_type = args.text(4);
  if (!VL || !IL || !pf || !connection || !pf_type) return std::nullopt;
  auto r = lane_run([&](DoubleLane& l) { return three_phase(l, *VL, *IL, *pf, *connection == "star", *pf_type == "leading"); });
  if (!r) return std::nullopt;
  if (!r->ok()) return PyStatus(r->error());
  const ThreePhase<double>& o = r->value();
  const double values[] = {o.P, o.Q, o.S, o.V_phase, o.I_phase};
  // The loop follows the size of `outputs`, which must not exceed the five values.
  for (std::size_t i = 0; i < outputs.size(); ++i) outputs[i] = proc_round12_float(values[i]);
  return PyOk{};
}

PyResult energy_three_phase_power_compute(Value VL, Value IL, Value pf, Value connection, Value pf_type) {
  const bool star = value_is_str(connection, "star");
  const bool leading = value_is_str(pf_type, "leading");
  if (lane_floats({&VL, &IL, &pf})) {
    if (auto r = lane_run([&](DoubleLane& l) {
          return three_phase(l, VL.as_float(), IL.as_float(), pf.as_float(), star, leading);
        })) {
      // A refusal in the double run is final; only an absent result leads to the boxed lane.
      if (!r->ok()) return PyErr(r->error());
      const ThreePhase<double>& o = r->value();
      thread_local const LaneOutputKeys<5> keys(THREE_PHASE_OUTPUTS);
      return lane_float_outputs(keys, {o.P, o.Q, o.S, o.V_phase, o.I_phase});
    }
  }
  BoxedLane l;
  PY_TRY(o, three_phase(l, VL, IL, pf, star, leading));
  const auto& k = THREE_PHASE_OUTPUTS;
  return proc_round_outputs(proc_dict({{k[0], o.P}, {k[1], o.Q}, {k[2], o.S}, {k[3], o.V_phase}, {k[4], o.I_phase}}));
}
