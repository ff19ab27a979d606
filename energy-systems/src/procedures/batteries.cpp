/*
 * Works out battery figures: a cell's discharge through an RC model, Peukert's fit, coulomb
 * counting and the size of a pack. The first three are templates over a lane, so one body of steps
 * runs on plain doubles or on boxed runtime values. Their compute functions try doubles first and
 * turn to the boxed lane when that run gives no answer, while the typed functions start from
 * unpacked arguments and use doubles alone. Pack sizing works on boxed values throughout. Input
 * checks stand ahead of the arithmetic that relies on them, and PY_TRY and PROC_CHECK hand the
 * first error straight back to the caller.
 */
#include "procedures/batteries.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/runtime.h"

namespace {

// The coulomb counter's tolerance on both ends of the state-of-charge range.
constexpr double SOC_BAND = 1e-12;
// An integer divisor that takes coulombs to ampere hours and joules to watt hours: 7200 C / 3600 =
// 2 Ah.
constexpr std::int64_t S_PER_H = 3600;
// Joules per kWh; the tolerance of a count's ceiling; the most cells of a pack (10 ** 7).
constexpr double J_PER_KWH = 3600000.0;
constexpr double CEIL_TOLERANCE = 1e-9;
constexpr std::int64_t CELL_LIMIT_BASE = 10, CELL_LIMIT_EXPONENT = 7;

// [math.log(v) for v in values] as a list.
PyResult logs_of(const Value& values) {
  PY_TRY(items, value_iter(values));
  for (Value& v : items) {
    // The logarithm overwrites the item it came from, so order and length stay as given; the first
    // value that math.log refuses ends the call with its error.
    PY_TRY(ln, math_call("log", v));
    v = std::move(ln);
  }
  return value_new_list(std::move(items));
}

// The pairs of zip(a, b).
PyRes<std::vector<Value>> zipped_pairs(const Value& a, const Value& b) {
  // zip ends with the shorter list, but peukert has already refused lists of unequal length, so no
  // test is dropped here.
  const Value both[] = {a, b};
  PY_TRY(pairs, builtin_zip(both));
  return value_iter(pairs);
}

// ---------------------------------------------------------------------------------------------
// The RC cell discharge, in either lane (kernel.h).

template <class L, std::size_t K>
using LaneOutputs = std::array<LaneNum<L>, K>;

template <class L>
PyRes<LaneOutputs<L, 6>> rc_discharge(L& l, const LaneNum<L>& OCV, const LaneNum<L>& R0, const LaneNum<L>& R1,
                                      const LaneNum<L>& C1, const LaneNum<L>& I, const LaneNum<L>& t) {
  const LaneNum<L> positive[] = {OCV, R1, C1};
  PROC_CHECK(l.require_positive("the open-circuit voltage, R1 and C1", positive));
  const LaneNum<L> nonnegative[] = {R0, I, t};
  PROC_CHECK(l.require_nonnegative("R0, the current and the time", nonnegative));

  PY_TRY(tau, l.mul(R1, C1));
  PY_TRY(minus_t, l.neg(t));
  PY_TRY(t_over, l.div(minus_t, tau));
  PY_TRY(e1, l.exp(t_over));
  // V_rc = (I R1)(1 - e1);  V_terminal = (OCV - I R0) - V_rc
  PY_TRY(IR1, l.mul(I, R1));
  PY_TRY(rise, l.sub(l.i(1), e1));
  PY_TRY(V_rc, l.mul(IR1, rise));
  PY_TRY(IR0, l.mul(I, R0));
  PY_TRY(behind_R0, l.sub(OCV, IR0));
  PY_TRY(V_terminal, l.sub(behind_R0, V_rc));
  // V_rc grows with time under a constant current, so the voltage at t is the lowest of the whole
  // discharge and this single test covers it. A voltage of exactly zero is refused too.
  PY_TRY(above_zero, l.lt(l.i(0), V_terminal));
  PROC_CHECK(proc_require(above_zero,
                          "the terminal voltage would fall to zero: the current is too large for this cell model"));

  // E = I ((((OCV - I R0) - I R1) t) + (((I R1) tau)(1 - e1)))
  PY_TRY(IR0_e, l.mul(I, R0));
  PY_TRY(behind_R0_e, l.sub(OCV, IR0_e));
  PY_TRY(IR1_e, l.mul(I, R1));
  // The voltage the cell tends to once the RC pair has settled. It can be negative although
  // V_terminal is above zero, as the transient term adds back what the pair has not yet taken.
  PY_TRY(settled, l.sub(behind_R0_e, IR1_e));
  PY_TRY(settled_t, l.mul(settled, t));
  PY_TRY(IR1_tau, l.mul(I, R1));
  PY_TRY(charge_term, l.mul(IR1_tau, tau));
  PY_TRY(rise_e, l.sub(l.i(1), e1));
  PY_TRY(transient, l.mul(charge_term, rise_e));
  PY_TRY(inner, l.add(settled_t, transient));
  PY_TRY(E_delivered, l.mul(I, inner));
  // heat = ((I I) R0) t + ((I I) R1)((t - (2 tau)(1 - e1)) + (tau / 2)(1 - exp(((-2) t) / tau)))
  PY_TRY(I2, l.mul(I, I));
  PY_TRY(I2R0, l.mul(I2, R0));
  PY_TRY(ohmic, l.mul(I2R0, t));
  PY_TRY(I2_b, l.mul(I, I));
  PY_TRY(I2R1, l.mul(I2_b, R1));
  // The current in R1 at time s is I (1 - exp(-s / tau)). The integral of its square over the
  // discharge needs both exp(-t / tau) and exp(-2 t / tau), hence the second exponential e2.
  PY_TRY(two_tau, l.mul(l.i(2), tau));
  PY_TRY(rise_h, l.sub(l.i(1), e1));
  PY_TRY(two_tau_rise, l.mul(two_tau, rise_h));
  PY_TRY(t_less, l.sub(t, two_tau_rise));
  PY_TRY(half_tau, l.div(tau, l.i(2)));
  PY_TRY(minus_two, l.neg(l.i(2)));
  PY_TRY(minus_two_t, l.mul(minus_two, t));
  PY_TRY(over_tau, l.div(minus_two_t, tau));
  PY_TRY(e2, l.exp(over_tau));
  PY_TRY(rise2, l.sub(l.i(1), e2));
  PY_TRY(half_term, l.mul(half_tau, rise2));
  PY_TRY(bracket, l.add(t_less, half_term));
  PY_TRY(polarization, l.mul(I2R1, bracket));
  PY_TRY(heat, l.add(ohmic, polarization));
  PY_TRY(E_Wh, l.div(E_delivered, l.i(S_PER_H)));
  return LaneOutputs<L, 6>{V_terminal, V_rc, E_delivered, E_Wh, heat, tau};
}

// ---------------------------------------------------------------------------------------------
// Peukert's fit and coulomb counting, in either lane. The double lane reads the lists as
// contiguous finite floats; the boxed lane walks the runtime lists as the runtime does (len, zip,
// set, iteration), so that any other value meets the runtime's own steps.

template <class L>
using LaneSeq = typename L::Seq;

// len(currents) == len(times) and 2 <= len(currents) (an int comparison, made only when the
// lengths agree).
template <class L>
PyRes<bool> peukert_tests_paired(L& l, const LaneSeq<L>& currents, const LaneSeq<L>& times) {
  // Unequal lengths and fewer than two tests both answer false, so the caller reports them with
  // the same message.
  if constexpr (L::doubles) {
    if (currents.size() != times.size()) return false;
    return l.le(l.i(2), l.i(static_cast<std::int64_t>(currents.size())));
  } else {
    PY_TRY(n_currents, builtin_len(currents));
    PY_TRY(n_times, builtin_len(times));
    if (!value_eq(n_currents, n_times)) return false;
    return value_le(value_int(2), n_currents);
  }
}

// 0 < c and 0 < t for each test (c, t) in order, up to the first that fails.
template <class L>
PyRes<bool> peukert_tests_positive(L& l, const LaneSeq<L>& currents, const LaneSeq<L>& times) {
  if constexpr (L::doubles) {
    for (std::size_t k = 0; k < currents.size() && k < times.size(); ++k) {
      PY_TRY(c_positive, l.lt(0.0, currents[k]));
      if (!c_positive) return false;
      PY_TRY(t_positive, l.lt(0.0, times[k]));
      if (!t_positive) return false;
    }
    return true;
  } else {
    PY_TRY(tests, zipped_pairs(currents, times));
    for (const Value& test : tests) {
      const std::vector<Value>& ct = test.tuple().items;
      PY_TRY(c_positive, value_lt(value_int(0), ct[0]));
      if (!c_positive) return false;
      PY_TRY(t_positive, value_lt(value_int(0), ct[1]));
      if (!t_positive) return false;
    }
    return true;
  }
}

// len(set(currents)) == len(currents): for positive finite floats, no two equal.
template <class L>
PyRes<bool> peukert_currents_distinct(const LaneSeq<L>& currents) {
  if constexpr (L::doubles) {
    // Sorting a copy brings equal currents side by side, where adjacent_find sees them, and leaves
    // the caller's list in its order: 5, 2, 5 becomes 2, 5, 5. The ordering relies on the values
    // being finite, as a NaN would break the sort.
    std::vector<double> sorted(currents.begin(), currents.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
  } else {
    PY_TRY(distinct, set_from_iterable(currents));
    PY_TRY(n_distinct, builtin_len(distinct));
    PY_TRY(n, builtin_len(currents));
    return value_eq(n_distinct, n);
  }
}

// [math.log(v) for v in values].
template <class L>
PyRes<std::vector<LaneNum<L>>> peukert_logs(L& l, const LaneSeq<L>& values) {
  if constexpr (L::doubles) {
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values) {
      PY_TRY(ln, l.log(v));
      out.push_back(ln);
    }
    return out;
  } else {
    PY_TRY(list, logs_of(values));
    return value_iter(list);
  }
}

template <class L>
PyRes<LaneOutputs<L, 4>> peukert(L& l, const LaneSeq<L>& currents, const LaneSeq<L>& times, const LaneNum<L>& I) {
  PY_TRY(tests_ok, peukert_tests_paired(l, currents, times));
  PROC_CHECK(proc_require(tests_ok, "give at least two discharge tests (a current and its run time each)"));
  // Comes after the length test, because the pairing would pass over the tail of a longer list,
  // and before the logarithms, which need values above zero.
  PY_TRY(positive, peukert_tests_positive(l, currents, times));
  PROC_CHECK(proc_require(positive, "test currents and run times must be positive"));
  // One repeated current is enough for a refusal, even among others that differ. If all were
  // equal, sxx would be zero and the line would have no slope.
  PY_TRY(distinct, peukert_currents_distinct<L>(currents));
  PROC_CHECK(proc_require(distinct, "the test currents must be different"));
  PROC_CHECK(l.require_positive("the new discharge current", I));

  PY_TRY(x, peukert_logs(l, currents));
  PY_TRY(y, peukert_logs(l, times));
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  PY_TRY(sum_x, l.sum(x));
  PY_TRY(xm, l.div(sum_x, l.i(n)));
  PY_TRY(sum_y, l.sum(y));
  PY_TRY(ym, l.div(sum_y, l.i(n)));
  // sxy = sum((xi - xm)(yi - ym)), sxx = sum((xi - xm) ** 2), each collected into a list first
  std::vector<LaneNum<L>> products;
  products.reserve(x.size());
  for (std::size_t k = 0; k < x.size() && k < y.size(); ++k) {
    PY_TRY(dx, l.sub(x[k], xm));
    PY_TRY(dy, l.sub(y[k], ym));
    PY_TRY(p, l.mul(dx, dy));
    products.push_back(std::move(p));
  }
  PY_TRY(sxy, l.sum(std::move(products)));
  std::vector<LaneNum<L>> squares;
  squares.reserve(x.size());
  for (const LaneNum<L>& xi : x) {
    PY_TRY(dx, l.sub(xi, xm));
    PY_TRY(sq, l.pow(dx, l.i(2)));
    squares.push_back(std::move(sq));
  }
  PY_TRY(sxx, l.sum(std::move(squares)));
  PY_TRY(b, l.div(sxy, sxx));
  PY_TRY(b_xm, l.mul(b, xm));
  PY_TRY(a, l.sub(ym, b_xm));
  PY_TRY(k, l.neg(b));
  // Equal run times at all currents give b = 0 and are refused as well, since the comparison is
  // strict.
  PY_TRY(falling, l.lt(l.i(0), k));
  PROC_CHECK(proc_require(falling, "the run time must fall as the current rises (Peukert exponent k > 0)"));
  // runtime = exp(a + b ln I)
  PY_TRY(ln_I, l.log(I));
  PY_TRY(b_ln_I, l.mul(b, ln_I));
  PY_TRY(exponent, l.add(a, b_ln_I));
  PY_TRY(runtime, l.exp(exponent));
  // ln 1 is 0, so exp(a) is the fitted run time at a current of 1.
  PY_TRY(C_p, l.exp(a));
  PY_TRY(capacity, l.mul(I, runtime));
  return LaneOutputs<L, 4>{k, C_p, runtime, capacity};
}

template <class L>
PyRes<LaneOutputs<L, 5>> coulomb_counting(L& l, const LaneNum<L>& SOC0, const LaneNum<L>& Q,
                                          const LaneSeq<L>& currents, const LaneNum<L>& dt) {
  // 0 <= SOC0 <= 1, chained, for an int or a float
  bool soc0_ok = true;
  // A boxed value need not be a number at all; one that is not gets the range message below
  // instead of an error from the comparison.
  if constexpr (!L::doubles) soc0_ok = proc_is_real(SOC0);
  if (soc0_ok) {
    PY_TRY(above, l.le(l.i(0), SOC0));
    soc0_ok = above;
    if (soc0_ok) {
      PY_TRY(below, l.le(SOC0, l.i(1)));
      soc0_ok = below;
    }
  }
  PROC_CHECK(proc_require(soc0_ok, "the initial state of charge must lie between 0 and 1 (or 0 and 100%)"));
  const LaneNum<L> positive[] = {Q, dt};
  PROC_CHECK(l.require_positive("the capacity and the time step", positive));
  PY_TRY(steps, l.count(currents));
  PY_TRY(some, l.le(l.i(1), l.i(steps)));
  PROC_CHECK(proc_require(some, "give at least one current"));

  // The starting state counts as a visited one, so soc_min never ends above SOC0 and soc_max never
  // below it.
  LaneNum<L> soc = SOC0, soc_min = SOC0, soc_max = SOC0;
  LaneNum<L> q = l.f(0.0);
  // q = q + I dt (a plain running total); soc = SOC0 - q / Q
  auto step = [&](const LaneNum<L>& I) -> PyStatus {
    PY_TRY(I_dt, l.mul(I, dt));
    PY_TRY(q_next, l.add(q, I_dt));
    q = std::move(q_next);
    // The state is worked out from SOC0 and the whole total, not from the previous state, so
    // rounding in earlier quotients does not pile up.
    PY_TRY(drawn, l.div(q, Q));
    PY_TRY(soc_next, l.sub(SOC0, drawn));
    soc = std::move(soc_next);
    if constexpr (L::doubles) {
      PY_TRY(lowest, l.min(soc_min, soc));
      soc_min = lowest;
      PY_TRY(highest, l.max(soc_max, soc));
      soc_max = highest;
      // The checkpoint's status is the result of the step, so a failing checkpoint ends the loop
      // at this current.
      return l.checkpoint();
    } else {
      PY_TRY(lowest, proc_min(soc_min, soc));
      soc_min = std::move(lowest);
      PY_TRY(highest, proc_max(soc_max, soc));
      soc_max = std::move(highest);
      return PyOk{};
    }
  };
  if constexpr (L::doubles) {
    // Every current is a finite float: each passes the finiteness check.
    for (double I : currents) PROC_CHECK(step(I));
  } else {
    PY_TRY(it, value_for_iter(currents));
    while (std::optional<Value> I = list_iter_next(it)) {
      // The check stands just before the current's own step, so an error in an earlier step is
      // reported ahead of a bad value later in the list.
      PY_TRY(finite, proc_require_finite("each current", *I));
      (void)finite;
      PROC_CHECK(step(*I));
    }
  }
  // Testing the extremes catches a state that left the range midway and came back: SOC0 = 0.5, Q =
  // 3600, dt = 600 and currents 4, -4 end at 0.5 but dip to -0.167 and are refused. The band
  // admits a rounding error of up to 1e-12 at either end, and the extremes are not clamped.
  PY_TRY(floor, l.neg(l.f(SOC_BAND)));
  PY_TRY(above_floor, l.le(floor, soc_min));
  bool in_range = above_floor;
  if (in_range) {
    PY_TRY(ceiling, l.add(l.i(1), l.f(SOC_BAND)));
    PY_TRY(below_ceiling, l.le(soc_max, ceiling));
    in_range = below_ceiling;
  }
  PROC_CHECK(proc_require(in_range, "the state of charge leaves the range 0 to 100% (more charge than the capacity)"));
  PY_TRY(charge_Ah, l.div(q, l.i(S_PER_H)));
  return LaneOutputs<L, 5>{soc, soc_min, soc_max, q, charge_Ah};
}

}  // namespace

PyResult energy_peukert_compute(Value currents, Value times, Value I) {
  // Built at the first call on a thread and reused by the later ones there.
  thread_local const LaneOutputKeys<4> keys(PEUKERT_OUTPUTS);
  if (lane_float(I)) {
    LaneFloats c, t;
    if (c.read(currents) && t.read(times)) {
      // An empty result means that the double lane gave no answer, and the whole calculation
      // starts again on the boxed lane below. An error that it does return is final and is not
      // tried again.
      if (auto r = lane_run([&](DoubleLane& l) { return peukert(l, c.view(), t.view(), I.as_float()); })) {
        if (!r->ok()) return PyErr(r->error());
        return lane_rounded_outputs(keys, r->value());
      }
    }
  }
  BoxedLane l;
  PY_TRY(v, peukert(l, currents, times, I));
  return lane_rounded_outputs(keys, v);
}

// The positions are those of the parameters of energy_peukert_compute. If an argument cannot be
// had as a double or a span of doubles, the answer is nullopt before any arithmetic; the boxed
// lane is not tried here.
std::optional<PyStatus> energy_peukert_typed(const TypedArgs& args, std::span<double> outputs) {
  const std::optional<std::span<const double>> currents = args.doubles(0), times = args.doubles(1);
  const std::optional<double> I = args.number(2);
  if (!currents || !times || !I) return std::nullopt;
  return typed_answer(lane_run([&](DoubleLane& l) { return peukert(l, *currents, *times, *I); }), outputs);
}

PyResult energy_coulomb_counting_compute(Value SOC0, Value Q, Value currents, Value dt) {
  thread_local const LaneOutputKeys<5> keys(COULOMB_COUNTING_OUTPUTS);
  // All three scalars and the list must qualify for the double lane; if one does not, the boxed
  // lane takes the whole calculation, so the two are not mixed.
  if (lane_floats({&SOC0, &Q, &dt})) {
    LaneFloats c;
    if (c.read(currents)) {
      if (auto r = lane_run([&](DoubleLane& l) {
            return coulomb_counting(l, SOC0.as_float(), Q.as_float(), c.view(), dt.as_float());
          })) {
        if (!r->ok()) return PyErr(r->error());
        return lane_rounded_outputs(keys, r->value());
      }
    }
  }
  BoxedLane l;
  PY_TRY(v, coulomb_counting(l, SOC0, Q, currents, dt));
  return lane_rounded_outputs(keys, v);
}

std::optional<PyStatus> energy_coulomb_counting_typed(const TypedArgs& args, std::span<double> outputs) {
  // Position 2 is the list and dt comes after it at 3, in the parameter order of
  // energy_coulomb_counting_compute.
  const std::optional<double> SOC0 = args.number(0), Q = args.number(1), dt = args.number(3);
  const std::optional<std::span<const double>> currents = args.doubles(2);
  if (!SOC0 || !Q || !currents || !dt) return std::nullopt;
  return typed_answer(lane_run([&](DoubleLane& l) { return coulomb_counting(l, *SOC0, *Q, *currents, *dt); }), outputs);
}

PyResult energy_battery_rc_discharge_compute(Value OCV, Value R0, Value R1, Value C1, Value I, Value t) {
  thread_local const LaneOutputKeys<6> keys(BATTERY_RC_OUTPUTS);
  // The six values are passed on by position and share one type, so a swapped pair would still
  // compile and give wrong figures; keep the order equal to that of rc_discharge.
  return lane_either([](auto& l, const auto&... a) { return rc_discharge(l, a...); }, lane_rounded_outputs_as(keys),
                     OCV, R0, R1, C1, I, t);
}

std::optional<PyStatus> energy_battery_rc_discharge_typed(const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<6>(args, outputs, [](DoubleLane& l, auto... a) { return rc_discharge(l, a...); });
}

// A ceiling that forgives a tiny excess, so that rounding in a quotient does not add a cell:
// 3.0000000001 has the ceiling 4 but lies within 3e-9 of 3 and gives 3, while 3.1 gives 4. The
// tolerance grows with x above 1.
PyResult batt_ceil_tol(const Value& x) {
  PY_TRY(n, math_call("ceil", x));
  PY_TRY(below, value_sub(n, value_int(1)));
  // Only a ceiling of 2 or more may be lowered, so a tiny positive x still gives 1 and not 0.
  PY_TRY(above_one, value_lt(value_int(0), below));
  if (above_one) {
    // |x - (n - 1)| <= 1e-9 max(1.0, x)
    PY_TRY(below_again, value_sub(n, value_int(1)));
    PY_TRY(excess, value_sub(x, below_again));
    PY_TRY(distance, builtin_abs(excess));
    PY_TRY(scale, proc_max(value_float(1.0), x));
    PY_TRY(tolerance, value_mul(value_float(CEIL_TOLERANCE), scale));
    PY_TRY(within, value_le(distance, tolerance));
    if (within) return value_sub(n, value_int(1));
  }
  return n;
}

PyResult energy_battery_pack_sizing_compute(Value V_target, Value E_target, Value V_cell, Value Q_cell) {
  const Value positive[] = {V_target, E_target, V_cell, Q_cell};
  PROC_CHECK(proc_require_positive("the target voltage and energy and the cell voltage and capacity", positive));

  PY_TRY(series_ratio, value_truediv(V_target, V_cell));
  PY_TRY(series_ceil, batt_ceil_tol(series_ratio));
  // The ceiling of a positive ratio is at least 1 already; this bound matters when the quotient
  // underflows to zero.
  PY_TRY(N_series, proc_max(value_int(1), series_ceil));
  // E_target / ((N_series V_cell) Q_cell)
  PY_TRY(string_V, value_mul(N_series, V_cell));
  PY_TRY(string_E, value_mul(string_V, Q_cell));
  PY_TRY(parallel_ratio, value_truediv(E_target, string_E));
  PY_TRY(parallel_ceil, batt_ceil_tol(parallel_ratio));
  PY_TRY(N_parallel, proc_max(value_int(1), parallel_ceil));
  PY_TRY(N_cells, value_mul(N_series, N_parallel));
  PY_TRY(limit, value_pow(value_int(CELL_LIMIT_BASE), value_int(CELL_LIMIT_EXPONENT)));
  // Exactly ten million cells still pass.
  PY_TRY(within_limit, value_le(N_cells, limit));
  PROC_CHECK(proc_require(within_limit, "more than ten million cells"));

  // The counts go out as they are. Voltage, energy and charge pass through proc_round12 as their
  // last step, and no rounded figure enters another calculation.
  PY_TRY(N_cells_out, value_mul(N_series, N_parallel));
  PY_TRY(V_pack_raw, value_mul(N_series, V_cell));
  PY_TRY(V_pack, proc_round12(V_pack_raw));
  // (((N_series N_parallel) V_cell) Q_cell) / 3600000.0
  PY_TRY(cells, value_mul(N_series, N_parallel));
  PY_TRY(cells_V, value_mul(cells, V_cell));
  PY_TRY(joules, value_mul(cells_V, Q_cell));
  PY_TRY(E_raw, value_truediv(joules, value_float(J_PER_KWH)));
  PY_TRY(E_pack, proc_round12(E_raw));
  PY_TRY(coulombs, value_mul(N_parallel, Q_cell));
  PY_TRY(Q_raw, value_truediv(coulombs, value_int(S_PER_H)));
  PY_TRY(Q_pack, proc_round12(Q_raw));
  return proc_dict({{"N_series", N_series},
                    {"N_parallel", N_parallel},
                    {"N_cells", N_cells_out},
                    {"V_pack", V_pack},
                    {"E_pack_kWh", E_pack},
                    {"Q_pack_Ah", Q_pack}});
}
