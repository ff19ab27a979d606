#include "procedures/networks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/lane.h"
#include "procedures/linear.h"
#include "procedures/linear_kernel.h"
#include "procedures/shared.h"
#include "py/cmath.h"
#include "py/methods.h"
#include "py/re.h"
#include "py/repr.h"
#include "py/runtime.h"

namespace {

constexpr std::string_view BUS_NAME_PATTERN = "\\d+";

PyResult at(const Value& seq, std::int64_t i) { return value_getitem(seq, value_int(i)); }

// seq[i] += x, read, added and stored back.
PyStatus add_at(const Value& seq, std::int64_t i, const Value& x) {
  PY_TRY(old, at(seq, i));
  PY_TRY(sum, value_iadd(old, x));
  return value_setitem(seq, value_int(i), std::move(sum));
}

PyStatus sub_at(const Value& seq, std::int64_t i, const Value& x) {
  PY_TRY(old, at(seq, i));
  PY_TRY(diff, value_sub(old, x));
  return value_setitem(seq, value_int(i), std::move(diff));
}

// lo <= x <= hi; the upper bound is tested only when the lower one holds.
PyRes<bool> within(const Value& lo, const Value& x, const Value& hi) {
  return proc_all_hold([&] { return value_le(lo, x); }, [&] { return value_le(x, hi); });
}

Value float_list(std::int64_t n, double x) { return value_new_list(std::vector<Value>(static_cast<std::size_t>(n), value_float(x))); }

PyResult max_of(const Value& seq, bool is_max) {
  const Value one[] = {seq};
  return builtin_minmax(one, is_max);
}

struct LineEnds {
  Value from, to;
};

// n, the largest bus number at the ends of the lines, and whether the buses on the lines are
// exactly 1..n: n distinct numbers, the smallest of them 1. Nothing here grows with the size of
// a bus number.
struct Numbering {
  Value n;
  bool one_to_n = false;
};

PyRes<Numbering> bus_numbering(const std::vector<LineEnds>& lines) {
  std::vector<Value> line_maxima, buses;
  std::vector<std::int64_t> numbers;  // the bus numbers while they are all 64-bit ints
  bool small = true;
  for (const LineEnds& l : lines) {
    PY_TRY(m, proc_max(l.from, l.to));
    line_maxima.push_back(std::move(m));
    buses.push_back(l.from);
    buses.push_back(l.to);
    small = small && l.from.is(ValueKind::SmallInt) && l.to.is(ValueKind::SmallInt);
    if (small) numbers.insert(numbers.end(), {l.from.as_int(), l.to.as_int()});
  }
  PY_TRY(n, max_of(value_new_list(std::move(line_maxima)), true));
  if (!small) {
    PY_TRY(distinct, set_from_iterable(value_new_list(std::move(buses))));
    PY_TRY(count, builtin_len(distinct));
    if (!value_eq(count, n)) return Numbering{n, false};
    PY_TRY(smallest, max_of(distinct, false));
    return Numbering{n, value_eq(smallest, value_int(1))};
  }
  // The same on the numbers: the distinct count, and min() of the distinct numbers, whose
  // comparisons are counted one by one.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  if (!value_eq(value_int(static_cast<std::int64_t>(numbers.size())), n)) return Numbering{n, false};
  for (std::size_t i = 1; i < numbers.size(); ++i) PROC_CHECK(op_budget_check());
  return Numbering{n, numbers.front() == 1};
}

// ---------------------------------------------------------------------------------------------
// AC load flow

constexpr std::string_view LINE_ROW = "each line row is: from bus, to bus, r, x, total shunt b (per unit)";
constexpr std::string_view LINE_BUSES = "line buses must be different whole numbers from 1";
constexpr std::string_view LINE_RXB = "line r and b must not be negative and x must be positive";
constexpr std::string_view NUMBERING = "buses must be numbered 1 to n without gaps";
constexpr std::string_view LOAD_ROW = "each load row is: bus (2..n), P, Q in per unit";
constexpr std::string_view GEN_ROW = "each generator row is: bus (2..n), P, V (per unit)";
constexpr std::string_view DIVERGED = "the load flow diverged (the network cannot carry this loading)";

// A load or generator row: three numbers, a whole-number bus from 2 to n. Gives the bus as an
// int, or nullopt-like false in `ok`.
struct BusRow {
  bool ok = false;
  Value bus;
};

PyRes<BusRow> read_bus_row(const Value& row, const Value& n) {
  PY_TRY(len, builtin_len(row));
  if (!value_eq(len, value_int(3))) return BusRow{};
  PY_TRY(first, at(row, 0));
  PY_TRY(k, builtin_int(first));
  if (!value_eq(first, k)) return BusRow{};
  PY_TRY(in_range, within(value_int(2), k, n));
  return BusRow{in_range, k};
}

// ---------------------------------------------------------------------------------------------
// The Newton-Raphson iteration, written once for both lanes (procedures/kernel.h).

// The network and the voltage state of the iteration on one lane; bus k at position k - 1.
template <class L>
struct LoadFlowState {
  using Real = typename L::Num;
  using Cplx = typename L::Cplx;
  std::int64_t n = 0;
  std::vector<Cplx> Y;  // n x n, row-major
  std::vector<Real> P_sp, Q_sp, Q_load;
  std::vector<Real> V, theta;  // changed in place by the iteration
  const std::vector<std::int64_t>* nonslack = nullptr;  // bus numbers, ascending
  const std::vector<std::int64_t>* PQ = nullptr;
  const std::vector<std::int64_t>* PV = nullptr;
  const Cplx& y(std::int64_t i, std::int64_t k) const { return Y[static_cast<std::size_t>(i * n + k)]; }
};

// The injections of all buses, S(k) = Vc(k) conj(sum_m Y(k, m) Vc(m)) with Vc = rect(V, theta),
// each sum from the int 0 over m ascending.
template <class L>
PyRes<std::vector<typename L::Cplx>> pf_newton_injections(L& l, const LoadFlowState<L>& s) {
  using Cplx = typename L::Cplx;
  const std::size_t n = static_cast<std::size_t>(s.n);
  std::vector<Cplx> Vc;
  Vc.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    PY_TRY(phasor, l.rect(s.V[k], s.theta[k]));
    Vc.push_back(std::move(phasor));
  }
  std::vector<Cplx> S, terms;
  S.reserve(n);
  terms.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    terms.clear();
    for (std::size_t m = 0; m < n; ++m) {
      PY_TRY(t, l.mul(s.Y[k * n + m], Vc[m]));
      terms.push_back(std::move(t));
    }
    PY_TRY(I, l.sum(std::move(terms)));
    PY_TRY(I_conj, l.conjugate(I));
    PY_TRY(Sk, l.mul(Vc[k], I_conj));
    S.push_back(std::move(Sk));
  }
  return S;
}

// The state one Jacobian row reads: the row bus's P, Q and magnitude.
template <class L>
struct JacobianRow {
  typename L::Num P, Q, V;
};

template <class L>
PyRes<typename L::Num> jacobian_same_bus(L& l, char block, const JacobianRow<L>& r,
                                            const typename L::Num& G, const typename L::Num& B) {
  switch (block) {
    case 'H': {  // -Q_i - V_i^2 B_ii
      PY_TRY(negQ, l.neg(r.Q));
      PY_TRY(V2, l.pow(r.V, l.i(2)));
      PY_TRY(V2B, l.mul(V2, B));
      return l.sub(negQ, V2B);
    }
    case 'N': {  // P_i / V_i + V_i G_ii
      PY_TRY(PV, l.div(r.P, r.V));
      PY_TRY(VG, l.mul(r.V, G));
      return l.add(PV, VG);
    }
    case 'M': {  // P_i - V_i^2 G_ii
      PY_TRY(V2, l.pow(r.V, l.i(2)));
      PY_TRY(V2G, l.mul(V2, G));
      return l.sub(r.P, V2G);
    }
    default: {  // L: Q_i / V_i - V_i B_ii
      PY_TRY(QV, l.div(r.Q, r.V));
      PY_TRY(VB, l.mul(r.V, B));
      return l.sub(QV, VB);
    }
  }
}

// sin and cos of one bus pair's angle difference, made where the pass first needs them: the
// angles do not change within a pass, so every entry of the pair reads the same two numbers.
template <class L>
struct PairTrig {
  typename L::Num s{}, c{};
  bool known = false;
};

// G sin(th) - B cos(th) (H and L) or G cos(th) + B sin(th) (N and M).
template <class L>
PyRes<typename L::Num> coupling(L& l, bool sin_minus_cos, const typename L::Num& G, const typename L::Num& B,
                                const typename L::Num& th, PairTrig<L>& trig) {
  if (!trig.known) {
    PY_TRY(s, l.sin(th));
    PY_TRY(c, l.cos(th));
    trig = PairTrig<L>{std::move(s), std::move(c), true};
  }
  if (sin_minus_cos) {
    PY_TRY(Gs, l.mul(G, trig.s));
    PY_TRY(Bc, l.mul(B, trig.c));
    return l.sub(Gs, Bc);
  }
  PY_TRY(Gc, l.mul(G, trig.c));
  PY_TRY(Bs, l.mul(B, trig.s));
  return l.add(Gc, Bs);
}

template <class L>
PyRes<typename L::Num> jacobian_other_bus(L& l, char block, const JacobianRow<L>& r, const typename L::Num& Vk,
                                          const typename L::Num& G, const typename L::Num& B,
                                          const typename L::Num& th, PairTrig<L>& trig) {
  switch (block) {
    case 'H': {  // V_i V_k (G sin - B cos)
      PY_TRY(VV, l.mul(r.V, Vk));
      PY_TRY(w, coupling(l, true, G, B, th, trig));
      return l.mul(VV, w);
    }
    case 'N': {  // V_i (G cos + B sin)
      PY_TRY(w, coupling(l, false, G, B, th, trig));
      return l.mul(r.V, w);
    }
    case 'M': {  // -V_i V_k (G cos + B sin)
      PY_TRY(negV, l.neg(r.V));
      PY_TRY(VV, l.mul(negV, Vk));
      PY_TRY(w, coupling(l, false, G, B, th, trig));
      return l.mul(VV, w);
    }
    default: {  // L: V_i (G sin - B cos)
      PY_TRY(w, coupling(l, true, G, B, th, trig));
      return l.mul(r.V, w);
    }
  }
}

// The Jacobian of one pass: rows of values, or contiguous rows of doubles with room for the
// mismatch (linear_solve_rows).
using BoxedJacobian = std::vector<std::vector<Value>>;
BoxedJacobian new_jacobian(const BoxedLane&, std::size_t size) {
  return BoxedJacobian(size, std::vector<Value>(size));
}
DenseRows<double> new_jacobian(const DoubleLane&, std::size_t size) { return DenseRows<double>(size, size + 1); }

// The passes until the mismatch is below 1e-13, then the outputs; a checkpoint at the start of
// every pass.
template <class L>
PyResult load_flow_iterate(L& l, LoadFlowState<L>& s) {
  using Real = typename L::Num;
  const std::vector<std::int64_t>& nonslack = *s.nonslack;
  const std::vector<std::int64_t>& PQ = *s.PQ;
  const std::size_t na = nonslack.size(), nq = PQ.size(), size = na + nq;
  const Real two = l.i(2);

  std::vector<PairTrig<L>> trig;  // by bus pair, for the pass's Jacobian
  auto bus_state = [&](const std::vector<typename L::Cplx>& S, std::int64_t bus) -> PyRes<JacobianRow<L>> {
    PY_TRY(P, l.re(S[static_cast<std::size_t>(bus - 1)]));
    PY_TRY(Q, l.im(S[static_cast<std::size_t>(bus - 1)]));
    return JacobianRow<L>{std::move(P), std::move(Q), s.V[static_cast<std::size_t>(bus - 1)]};
  };
  // One Jacobian entry: the row of bus i, the column of bus k, in the given block.
  auto entry = [&](char block, const JacobianRow<L>& r, std::int64_t i, std::int64_t k) -> PyRes<Real> {
    const auto& Yik = s.y(i - 1, k - 1);
    PY_TRY(G, l.re(Yik));
    PY_TRY(B, l.im(Yik));
    if (i == k) return jacobian_same_bus(l, block, r, G, B);
    PY_TRY(th, l.sub(s.theta[static_cast<std::size_t>(i - 1)], s.theta[static_cast<std::size_t>(k - 1)]));
    PairTrig<L>& pair = trig[static_cast<std::size_t>((i - 1) * s.n + (k - 1))];
    return jacobian_other_bus(l, block, r, s.V[static_cast<std::size_t>(k - 1)], G, B, th, pair);
  };

  bool converged = false;
  for (int pass = 0; pass < 40 && !converged; ++pass) {
    PROC_CHECK(l.checkpoint());
    PY_TRY(S, pf_newton_injections(l, s));
    std::vector<Real> mismatch;
    mismatch.reserve(size);
    for (std::int64_t k : nonslack) {
      PY_TRY(Pk, l.re(S[static_cast<std::size_t>(k - 1)]));
      PY_TRY(dP, l.sub(s.P_sp[static_cast<std::size_t>(k - 1)], Pk));
      mismatch.push_back(std::move(dP));
    }
    for (std::int64_t k : PQ) {
      PY_TRY(Qk, l.im(S[static_cast<std::size_t>(k - 1)]));
      PY_TRY(dQ, l.sub(s.Q_sp[static_cast<std::size_t>(k - 1)], Qk));
      mismatch.push_back(std::move(dQ));
    }
    std::vector<Real> magnitudes;
    magnitudes.reserve(size);
    for (const Real& m : mismatch) {
      PY_TRY(a, l.abs(m));
      magnitudes.push_back(std::move(a));
    }
    PY_TRY(largest, l.max_of(std::move(magnitudes)));
    PY_TRY(small, l.lt(largest, l.f(1e-13)));
    if (small) {
      converged = true;
      break;
    }

    auto J = new_jacobian(l, size);
    trig.assign(static_cast<std::size_t>(s.n * s.n), PairTrig<L>{});
    for (std::size_t a = 0; a < size; ++a) {
      const bool p_row = a < na;
      const std::int64_t i = p_row ? nonslack[a] : PQ[a - na];
      PY_TRY(r, bus_state(S, i));
      for (std::size_t c = 0; c < size; ++c) {
        const bool angle_col = c < na;
        const std::int64_t k = angle_col ? nonslack[c] : PQ[c - na];
        const char block = p_row ? (angle_col ? 'H' : 'N') : (angle_col ? 'M' : 'L');
        PY_TRY(e, entry(block, r, i, k));
        J[a][c] = std::move(e);
      }
    }
    PY_TRY(dx, linear_solve_rows(l, J, std::move(mismatch)));
    for (std::size_t a = 0; a < na; ++a) {
      Real& th = s.theta[static_cast<std::size_t>(nonslack[a] - 1)];
      PY_TRY(moved, l.add(th, dx[a]));
      th = std::move(moved);
    }
    for (std::size_t a = 0; a < nq; ++a) {
      Real& v = s.V[static_cast<std::size_t>(PQ[a] - 1)];
      PY_TRY(moved, l.add(v, dx[na + a]));
      v = std::move(moved);
    }
    for (const Real& Vk : s.V) {
      PY_TRY(above, l.lt(l.f(0.3), Vk));
      bool in_band = above;
      if (in_band) {
        PY_TRY(below, l.lt(Vk, two));
        in_band = below;
      }
      PROC_CHECK(proc_require(in_band, DIVERGED));
    }
  }
  PROC_CHECK(proc_require(converged, "the load flow did not converge in 40 iterations"));

  PY_TRY(S, pf_newton_injections(l, s));
  std::vector<Real> residues;
  for (std::int64_t k : nonslack) {
    PY_TRY(Pk, l.re(S[static_cast<std::size_t>(k - 1)]));
    PY_TRY(dP, l.sub(s.P_sp[static_cast<std::size_t>(k - 1)], Pk));
    PY_TRY(a, l.abs(dP));
    residues.push_back(std::move(a));
  }
  PY_TRY(worst_residue, l.max_of(std::move(residues)));
  PY_TRY(confirmed, l.lt(worst_residue, l.f(1e-10)));
  PROC_CHECK(proc_require(confirmed, "the load flow did not converge"));

  std::vector<Real> real_parts;
  std::vector<Value> magnitudes, angles, Q_gen;
  for (std::size_t k = 0; k < static_cast<std::size_t>(s.n); ++k) {
    PY_TRY(Pk, l.re(S[k]));
    real_parts.push_back(std::move(Pk));
    magnitudes.push_back(lane_value(s.V[k]));
    PY_TRY(deg, l.degrees(s.theta[k]));
    angles.push_back(lane_value(deg));
  }
  PY_TRY(P_loss, l.sum(std::move(real_parts)));
  for (std::int64_t k : *s.PV) {
    PY_TRY(Qk, l.im(S[static_cast<std::size_t>(k - 1)]));
    PY_TRY(Qg, l.add(Qk, s.Q_load[static_cast<std::size_t>(k - 1)]));
    Q_gen.push_back(lane_value(Qg));
  }
  PY_TRY(P_slack, l.re(S[0]));
  PY_TRY(Q_slack, l.im(S[0]));
  return proc_round_outputs(proc_dict({{"V", value_new_list(std::move(magnitudes))},
                                       {"angle_deg", value_new_list(std::move(angles))},
                                       {"P_slack", lane_value(P_slack)},
                                       {"Q_slack", lane_value(Q_slack)},
                                       {"P_loss", lane_value(P_loss)},
                                       {"Q_gen", value_new_list(std::move(Q_gen))}}));
}

// The double lane's state of a boxed one, when every number in it is a finite float (Y: a complex
// number with finite parts).
std::optional<LoadFlowState<DoubleLane>> double_state(const LoadFlowState<BoxedLane>& b) {
  LoadFlowState<DoubleLane> p;
  p.n = b.n;
  p.nonslack = b.nonslack;
  p.PQ = b.PQ;
  p.PV = b.PV;
  p.Y.reserve(b.Y.size());
  for (const Value& y : b.Y) {
    if (!y.is(ValueKind::Complex) || !std::isfinite(y.complex_re()) || !std::isfinite(y.complex_im())) return std::nullopt;
    p.Y.push_back(Complex2{y.complex_re(), y.complex_im()});
  }
  auto reals = [](const std::vector<Value>& from, std::vector<double>& to) {
    to.reserve(from.size());
    for (const Value& v : from) {
      const std::optional<double> x = lane_float(v);
      if (!x) return false;
      to.push_back(*x);
    }
    return true;
  };
  if (!reals(b.P_sp, p.P_sp) || !reals(b.Q_sp, p.Q_sp) || !reals(b.Q_load, p.Q_load) || !reals(b.V, p.V) ||
      !reals(b.theta, p.theta))
    return std::nullopt;
  return p;
}

// The iteration and the outputs: on the double lane where the state allows it, else (or where the
// lane hands the call back) on values.
PyResult load_flow_solve(LoadFlowState<BoxedLane>& boxed) {
  if (lane_enabled()) {
    if (std::optional<LoadFlowState<DoubleLane>> plain = double_state(boxed)) {
      if (std::optional<PyResult> r = lane_run(LaneKernel::LoadFlow, [&](DoubleLane& l) { return load_flow_iterate(l, *plain); }))
        return std::move(*r);
    }
  }
  BoxedLane l;
  return load_flow_iterate(l, boxed);
}

}  // namespace

PyResult pf_parse_bus_names(Value name, Value /*extra*/) {
  // A text of at most 18 ASCII digits matches the pattern, and int() of it is its decimal value:
  // taken straight away. The reading stops at the first other byte (any other text goes the long
  // way), so the value stays below 10^18.
  if (name.is(ValueKind::Str) && !name.str().empty() && name.str().size() <= 18) {
    std::int64_t value = 0;
    bool digits = true;
    for (char c : name.str()) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      value = value * 10 + (c - '0');
    }
    if (digits) return value_int(value);
  }
  Value text = value_new_str_owned(value_to_str(name));
  PY_TRY(pattern, re_compile(BUS_NAME_PATTERN));
  PY_TRY(match, re_match(*pattern, "fullmatch", text, 0));
  if (!value_truthy(match)) {
    // A name as typed is quoted cut to its first 200 characters.
    const std::string shown = name.is(ValueKind::Str) ? text_for_message(name.str(), true) : value_repr(name);
    return proc_refusal("bus names must be whole numbers 1, 2, 3, ... (got " + shown + ")");
  }
  return builtin_int(name);
}

PyResult energy_newton_load_flow_compute(Value lines, Value loads, Value gens, Value V1) {
  PY_TRY(slack_ok, within(value_float(0.8), V1, value_float(1.2)));
  PROC_CHECK(proc_require(slack_ok, "the slack voltage must lie between 0.8 and 1.2 pu"));

  // Lines: (f, t, r + jx, b), every test of a row before the next row.
  struct Line {
    Value f, t, z, b;
  };
  std::vector<Line> line_list;
  PY_TRY(line_rows, value_for_iter(lines));
  while (std::optional<Value> row = list_iter_next(line_rows)) {
    PY_TRY(len, builtin_len(*row));
    PROC_CHECK(proc_require(value_eq(len, value_int(5)), LINE_ROW));
    PY_TRY(first, at(*row, 0));
    PY_TRY(second, at(*row, 1));
    PY_TRY(f, builtin_int(first));
    PY_TRY(t, builtin_int(second));
    const Value one = value_int(1), zero = value_int(0);
    PY_TRY(buses_ok, proc_all_hold([&]() -> PyRes<bool> { return value_eq(f, first); },
                              [&]() -> PyRes<bool> { return value_eq(t, second); },
                              [&]() -> PyRes<bool> { return !value_eq(f, t); }, [&] { return value_le(one, f); },
                              [&] { return value_le(one, t); }));
    PROC_CHECK(proc_require(buses_ok, LINE_BUSES));
    PY_TRY(r, at(*row, 2));
    PY_TRY(x, at(*row, 3));
    PY_TRY(b, at(*row, 4));
    PY_TRY(rxb_ok, proc_all_hold([&] { return value_le(zero, r); }, [&] { return value_lt(zero, x); },
                            [&] { return value_le(zero, b); }));
    PROC_CHECK(proc_require(rxb_ok, LINE_RXB));
    const Value parts[] = {r, x};
    PY_TRY(z, builtin_complex(parts));
    line_list.push_back(Line{std::move(f), std::move(t), std::move(z), std::move(b)});
  }

  std::vector<LineEnds> ends;
  for (const Line& l : line_list) ends.push_back(LineEnds{l.f, l.t});
  PY_TRY(numbering, bus_numbering(ends));
  PROC_CHECK(proc_require(numbering.one_to_n, NUMBERING));
  const Value& n = numbering.n;
  // From here on every bus number lies in 1..n with n at most twice the number of lines.
  PY_TRY(n_buses, value_to_i64(n));
  auto bus_index = [](const Value& k) { return k.as_int() - 1; };

  Value P_load = float_list(n_buses, 0.0), Q_load = float_list(n_buses, 0.0);
  PY_TRY(load_rows, value_for_iter(loads));
  while (std::optional<Value> row = list_iter_next(load_rows)) {
    PY_TRY(bus, read_bus_row(*row, n));
    PROC_CHECK(proc_require(bus.ok, LOAD_ROW));
    PY_TRY(P, at(*row, 1));
    PY_TRY(Q, at(*row, 2));
    PROC_CHECK(add_at(P_load, bus_index(bus.bus), P));
    PROC_CHECK(add_at(Q_load, bus_index(bus.bus), Q));
  }

  Value P_gen = float_list(n_buses, 0.0);
  Value setpoints = value_new_dict({});
  if (value_truthy(gens)) {
    PY_TRY(gen_rows, value_for_iter(gens));
    while (std::optional<Value> row = list_iter_next(gen_rows)) {
      PY_TRY(bus, read_bus_row(*row, n));
      PROC_CHECK(proc_require(bus.ok, GEN_ROW));
      PY_TRY(taken, value_contains(setpoints, bus.bus));
      PROC_CHECK(proc_require(!taken, "one generator row per bus"));
      PY_TRY(Vg, at(*row, 2));
      PY_TRY(Vg_ok, within(value_float(0.8), Vg, value_float(1.2)));
      PROC_CHECK(proc_require(Vg_ok, "generator voltages must lie between 0.8 and 1.2 pu"));
      PY_TRY(P, at(*row, 1));
      PROC_CHECK(add_at(P_gen, bus_index(bus.bus), P));
      PROC_CHECK(value_setitem(setpoints, bus.bus, Vg));
    }
  }

  // Bus admittance matrix: y = 1/z in series, half the charging j b/2 at each end.
  std::vector<Value> Y_rows;
  Y_rows.reserve(static_cast<std::size_t>(n_buses));
  for (std::int64_t i = 0; i < n_buses; ++i) {
    Y_rows.push_back(value_new_list(std::vector<Value>(static_cast<std::size_t>(n_buses), value_complex(0.0, 0.0))));
  }
  Value Y = value_new_list(std::move(Y_rows));
  const Value half_j = value_complex(0.0, 0.5);
  for (const Line& l : line_list) {
    PY_TRY(y, value_truediv(value_int(1), l.z));
    const std::int64_t f = bus_index(l.f), t = bus_index(l.t);
    for (std::int64_t end : {f, t}) {
      PY_TRY(charging, value_mul(half_j, l.b));
      PY_TRY(shunt, value_add(y, charging));
      PY_TRY(Y_end, at(Y, end));
      PROC_CHECK(add_at(Y_end, end, shunt));
    }
    PY_TRY(Y_f, at(Y, f));
    PROC_CHECK(sub_at(Y_f, t, y));
    PY_TRY(Y_t, at(Y, t));
    PROC_CHECK(sub_at(Y_t, f, y));
  }

  std::vector<std::int64_t> nonslack, PQ, PV;  // bus numbers, ascending
  for (std::int64_t k = 2; k <= n_buses; ++k) {
    nonslack.push_back(k);
    PY_TRY(is_pv, value_contains(setpoints, value_int(k)));
    (is_pv ? PV : PQ).push_back(k);
  }
  std::vector<Value> P_sp, Q_sp;
  for (std::int64_t k = 0; k < n_buses; ++k) {
    PY_TRY(Pg, at(P_gen, k));
    PY_TRY(Pl, at(P_load, k));
    PY_TRY(Psp, value_sub(Pg, Pl));
    P_sp.push_back(std::move(Psp));
    PY_TRY(Ql, at(Q_load, k));
    PY_TRY(Qsp, value_neg(Ql));
    Q_sp.push_back(std::move(Qsp));
  }

  // Flat start; the slack's and the generator buses' magnitudes never change afterwards.
  Value V = float_list(n_buses, 1.0), theta = float_list(n_buses, 0.0);
  PROC_CHECK(value_setitem(V, value_int(0), V1));
  PY_TRY(set_items, proc_dict_items(setpoints));
  PY_TRY(set_pairs, value_iter(set_items));
  for (const Value& pair : set_pairs) {
    const std::vector<Value>& kv = pair.tuple().items;
    PROC_CHECK(value_setitem(V, value_int(bus_index(kv[0])), kv[1]));
  }
  LoadFlowState<BoxedLane> state;
  state.n = n_buses;
  state.Y.reserve(static_cast<std::size_t>(n_buses * n_buses));
  for (std::int64_t i = 0; i < n_buses; ++i) {
    PY_TRY(row, at(Y, i));
    for (std::int64_t k = 0; k < n_buses; ++k) {
      PY_TRY(Yik, at(row, k));
      state.Y.push_back(std::move(Yik));
    }
  }
  state.P_sp = std::move(P_sp);
  state.Q_sp = std::move(Q_sp);
  state.Q_load = Q_load.list().items;
  state.V = V.list().items;
  state.theta = theta.list().items;
  state.nonslack = &nonslack;
  state.PQ = &PQ;
  state.PV = &PV;
  return load_flow_solve(state);
}

PyResult energy_dc_power_flow_compute(Value lines, Value P) {
  PY_TRY(count, builtin_len(lines));
  PY_TRY(some, value_le(value_int(1), count));
  PROC_CHECK(proc_require(some, "give at least one line"));

  struct Record {
    Value i, j, x;
  };
  std::vector<Record> records;
  PY_TRY(entries, value_for_iter(lines));
  while (std::optional<Value> line = list_iter_next(entries)) {
    PY_TRY(parts, builtin_len(*line));
    PROC_CHECK(proc_require(value_eq(parts, value_int(3)), "each line is 'i-j x' with its reactance in per unit"));
    PY_TRY(first, at(*line, 0));
    PY_TRY(i, pf_parse_bus_names(first, value_none()));
    PY_TRY(second, at(*line, 1));
    PY_TRY(j, pf_parse_bus_names(second, value_none()));
    PY_TRY(third, at(*line, 2));
    PY_TRY(x, builtin_float(third));
    PROC_CHECK(proc_require(!value_eq(i, j), "a line must join two different buses"));
    PY_TRY(positive, value_lt(value_int(0), x));
    PROC_CHECK(proc_require(positive, "line reactances must be positive"));
    records.push_back(Record{std::move(i), std::move(j), std::move(x)});
  }

  std::vector<LineEnds> ends;
  for (const Record& r : records) ends.push_back(LineEnds{r.i, r.j});
  PY_TRY(numbering, bus_numbering(ends));
  PROC_CHECK(proc_require(numbering.one_to_n, "buses must be numbered 1 to n without gaps, every bus on a line"));
  const Value& n = numbering.n;
  PY_TRY(n_buses, value_to_i64(n));

  PY_TRY(given, builtin_len(P));
  PY_TRY(n_less_one, value_sub(n, value_int(1)));
  if (!value_eq(given, n_less_one)) {
    return proc_refusal("give the net injections of buses 2 to " + value_to_str(n) + " (" + value_to_str(n_less_one) +
                        " values); bus 1 is the slack");
  }

  std::vector<Value> B_rows;
  B_rows.reserve(static_cast<std::size_t>(n_buses));
  for (std::int64_t k = 0; k < n_buses; ++k) B_rows.push_back(float_list(n_buses, 0.0));
  Value B = value_new_list(std::move(B_rows));
  for (const Record& r : records) {
    PY_TRY(b, value_truediv(value_float(1.0), r.x));
    const std::int64_t i = r.i.as_int() - 1, j = r.j.as_int() - 1;
    PY_TRY(B_i, at(B, i));
    PY_TRY(B_j, at(B, j));
    PROC_CHECK(add_at(B_i, i, b));
    PROC_CHECK(add_at(B_j, j, b));
    PROC_CHECK(sub_at(B_i, j, b));
    PROC_CHECK(sub_at(B_j, i, b));
  }
  // B' : rows 2..n without their first entry.
  PY_TRY(lower_rows, value_slice_from(B, 1));
  PY_TRY(lower, value_iter(lower_rows));
  std::vector<Value> reduced;
  reduced.reserve(lower.size());
  for (const Value& row : lower) {
    PY_TRY(tail, value_slice_from(row, 1));
    reduced.push_back(std::move(tail));
  }
  PY_TRY(injections, value_iter(P));
  PY_TRY(theta_rest, proc_solve_linear(value_new_list(std::move(reduced)), value_new_list(std::move(injections))));
  PY_TRY(theta, value_add(value_new_list({value_float(0.0)}), theta_rest));

  std::vector<Value> flows;
  flows.reserve(records.size());
  for (const Record& r : records) {
    PY_TRY(th_i, at(theta, r.i.as_int() - 1));
    PY_TRY(th_j, at(theta, r.j.as_int() - 1));
    PY_TRY(d, value_sub(th_i, th_j));
    PY_TRY(flow, value_truediv(d, r.x));
    flows.push_back(std::move(flow));
  }
  PY_TRY(angles, value_iter(theta));
  std::vector<Value> degrees;
  degrees.reserve(angles.size());
  for (const Value& t : angles) {
    PY_TRY(deg, math_call("degrees", t));
    degrees.push_back(std::move(deg));
  }
  PY_TRY(total, builtin_sum(P));
  PY_TRY(P_slack, value_neg(total));
  return proc_round_outputs(proc_dict({{"theta_deg", value_new_list(std::move(degrees))},
                                       {"flows", value_new_list(std::move(flows))},
                                       {"P_slack", P_slack}}));
}
