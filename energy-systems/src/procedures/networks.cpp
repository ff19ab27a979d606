#include "procedures/networks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/linear.h"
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

PyResult max2(const Value& a, const Value& b) {
  const Value two[] = {a, b};
  return builtin_minmax(two, true);
}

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
  for (const LineEnds& l : lines) {
    PY_TRY(m, max2(l.from, l.to));
    line_maxima.push_back(std::move(m));
    buses.push_back(l.from);
    buses.push_back(l.to);
  }
  PY_TRY(n, max_of(value_new_list(std::move(line_maxima)), true));
  PY_TRY(distinct, set_from_iterable(value_new_list(std::move(buses))));
  PY_TRY(count, builtin_len(distinct));
  if (!value_eq(count, n)) return Numbering{n, false};
  PY_TRY(smallest, max_of(distinct, false));
  return Numbering{n, value_eq(smallest, value_int(1))};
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

// The injections of all buses, S(k) = Vc(k) conj(sum_m Y(k, m) Vc(m)) with Vc = rect(V, theta),
// over the live voltage state.
Value pf_newton_injection_fn(const Value& n, const Value& V, const Value& theta, const Value& Y) {
  return value_new_function([n, V, theta, Y](std::span<const Value>) -> PyResult {
    PY_TRY(count, value_to_i64(n));
    std::vector<Value> Vc;
    Vc.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
      PY_TRY(Vk, at(V, k));
      PY_TRY(tk, at(theta, k));
      const Value polar[] = {Vk, tk};
      PY_TRY(phasor, cmath_call("rect", polar));
      Vc.push_back(std::move(phasor));
    }
    std::vector<Value> S;
    S.reserve(Vc.size());
    for (std::int64_t k = 0; k < count; ++k) {
      PY_TRY(row, at(Y, k));
      std::vector<Value> terms;
      terms.reserve(Vc.size());
      for (std::int64_t m = 0; m < count; ++m) {
        PY_TRY(Ykm, at(row, m));
        PY_TRY(t, value_mul(Ykm, Vc[static_cast<std::size_t>(m)]));
        terms.push_back(std::move(t));
      }
      PY_TRY(I, builtin_sum(value_new_list(std::move(terms))));
      PY_TRY(I_conj, call_method(I, "conjugate", {}));
      PY_TRY(Sk, value_mul(Vc[static_cast<std::size_t>(k)], I_conj));
      S.push_back(std::move(Sk));
    }
    return value_new_list(std::move(S));
  });
}

// The state one Jacobian entry reads: the row bus's P, Q and magnitude, and Y(i, k).
struct JacobianRow {
  Value P, Q, V;
};

PyResult jacobian_same_bus(char block, const JacobianRow& r, const Value& G, const Value& B) {
  switch (block) {
    case 'H': {  // -Q_i - V_i^2 B_ii
      PY_TRY(negQ, value_neg(r.Q));
      PY_TRY(V2, value_pow(r.V, value_int(2)));
      PY_TRY(V2B, value_mul(V2, B));
      return value_sub(negQ, V2B);
    }
    case 'N': {  // P_i / V_i + V_i G_ii
      PY_TRY(PV, value_truediv(r.P, r.V));
      PY_TRY(VG, value_mul(r.V, G));
      return value_add(PV, VG);
    }
    case 'M': {  // P_i - V_i^2 G_ii
      PY_TRY(V2, value_pow(r.V, value_int(2)));
      PY_TRY(V2G, value_mul(V2, G));
      return value_sub(r.P, V2G);
    }
    default: {  // L: Q_i / V_i - V_i B_ii
      PY_TRY(QV, value_truediv(r.Q, r.V));
      PY_TRY(VB, value_mul(r.V, B));
      return value_sub(QV, VB);
    }
  }
}

// G sin(th) - B cos(th) (H and L) or G cos(th) + B sin(th) (N and M).
PyResult coupling(bool sin_minus_cos, const Value& G, const Value& B, const Value& th) {
  PY_TRY(s, math_call("sin", th));
  PY_TRY(c, math_call("cos", th));
  if (sin_minus_cos) {
    PY_TRY(Gs, value_mul(G, s));
    PY_TRY(Bc, value_mul(B, c));
    return value_sub(Gs, Bc);
  }
  PY_TRY(Gc, value_mul(G, c));
  PY_TRY(Bs, value_mul(B, s));
  return value_add(Gc, Bs);
}

PyResult jacobian_other_bus(char block, const JacobianRow& r, const Value& Vk, const Value& G, const Value& B,
                            const Value& th) {
  switch (block) {
    case 'H': {  // V_i V_k (G sin - B cos)
      PY_TRY(VV, value_mul(r.V, Vk));
      PY_TRY(w, coupling(true, G, B, th));
      return value_mul(VV, w);
    }
    case 'N': {  // V_i (G cos + B sin)
      PY_TRY(w, coupling(false, G, B, th));
      return value_mul(r.V, w);
    }
    case 'M': {  // -V_i V_k (G cos + B sin)
      PY_TRY(negV, value_neg(r.V));
      PY_TRY(VV, value_mul(negV, Vk));
      PY_TRY(w, coupling(false, G, B, th));
      return value_mul(VV, w);
    }
    default: {  // L: V_i (G sin - B cos)
      PY_TRY(w, coupling(true, G, B, th));
      return value_mul(r.V, w);
    }
  }
}

}  // namespace

PyResult pf_parse_bus_names(Value name, Value /*extra*/) {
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
  Value injections = pf_newton_injection_fn(n, V, theta, Y);
  const std::size_t na = nonslack.size(), nq = PQ.size(), size = na + nq;

  auto bus_state = [&](const Value& S, std::int64_t bus) -> PyRes<JacobianRow> {
    PY_TRY(Sb, at(S, bus - 1));
    PY_TRY(P, attr_real(Sb));
    PY_TRY(Q, attr_imag(Sb));
    PY_TRY(Vb, at(V, bus - 1));
    return JacobianRow{std::move(P), std::move(Q), std::move(Vb)};
  };
  // One Jacobian entry: the row of bus i, the column of bus k, in the given block.
  auto entry = [&](char block, const JacobianRow& r, std::int64_t i, std::int64_t k) -> PyResult {
    PY_TRY(Y_i, at(Y, i - 1));
    PY_TRY(Yik, at(Y_i, k - 1));
    PY_TRY(G, attr_real(Yik));
    PY_TRY(B, attr_imag(Yik));
    if (i == k) return jacobian_same_bus(block, r, G, B);
    PY_TRY(th_i, at(theta, i - 1));
    PY_TRY(th_k, at(theta, k - 1));
    PY_TRY(th, value_sub(th_i, th_k));
    PY_TRY(Vk, at(V, k - 1));
    return jacobian_other_bus(block, r, Vk, G, B, th);
  };

  bool converged = false;
  for (int pass = 0; pass < 40 && !converged; ++pass) {
    PY_TRY(S, value_call(injections, {}));
    std::vector<Value> mismatch;
    mismatch.reserve(size);
    for (std::int64_t k : nonslack) {
      PY_TRY(Sk, at(S, k - 1));
      PY_TRY(Pk, attr_real(Sk));
      PY_TRY(dP, value_sub(P_sp[static_cast<std::size_t>(k - 1)], Pk));
      mismatch.push_back(std::move(dP));
    }
    for (std::int64_t k : PQ) {
      PY_TRY(Sk, at(S, k - 1));
      PY_TRY(Qk, attr_imag(Sk));
      PY_TRY(dQ, value_sub(Q_sp[static_cast<std::size_t>(k - 1)], Qk));
      mismatch.push_back(std::move(dQ));
    }
    std::vector<Value> magnitudes;
    magnitudes.reserve(size);
    for (const Value& m : mismatch) {
      PY_TRY(a, builtin_abs(m));
      magnitudes.push_back(std::move(a));
    }
    PY_TRY(largest, max_of(value_new_list(std::move(magnitudes)), true));
    PY_TRY(small, value_lt(largest, value_float(1e-13)));
    if (small) {
      converged = true;
      break;
    }

    std::vector<Value> J_rows;
    J_rows.reserve(size);
    for (std::size_t a = 0; a < size; ++a) {
      const bool p_row = a < na;
      const std::int64_t i = p_row ? nonslack[a] : PQ[a - na];
      PY_TRY(r, bus_state(S, i));
      std::vector<Value> cells;
      cells.reserve(size);
      for (std::size_t c = 0; c < size; ++c) {
        const bool angle_col = c < na;
        const std::int64_t k = angle_col ? nonslack[c] : PQ[c - na];
        const char block = p_row ? (angle_col ? 'H' : 'N') : (angle_col ? 'M' : 'L');
        PY_TRY(e, entry(block, r, i, k));
        cells.push_back(std::move(e));
      }
      J_rows.push_back(value_new_list(std::move(cells)));
    }
    PY_TRY(dx, proc_solve_linear(value_new_list(std::move(J_rows)), value_new_list(std::move(mismatch))));
    for (std::size_t a = 0; a < na; ++a) {
      PY_TRY(step, at(dx, static_cast<std::int64_t>(a)));
      PROC_CHECK(add_at(theta, nonslack[a] - 1, step));
    }
    for (std::size_t a = 0; a < nq; ++a) {
      PY_TRY(step, at(dx, static_cast<std::int64_t>(na + a)));
      PROC_CHECK(add_at(V, PQ[a] - 1, step));
    }
    for (std::int64_t k = 0; k < n_buses; ++k) {
      PY_TRY(Vk, at(V, k));
      PY_TRY(in_band, proc_all_hold([&] { return value_lt(value_float(0.3), Vk); }, [&] { return value_lt(Vk, value_int(2)); }));
      PROC_CHECK(proc_require(in_band, DIVERGED));
    }
  }
  PROC_CHECK(proc_require(converged, "the load flow did not converge in 40 iterations"));

  PY_TRY(S, value_call(injections, {}));
  std::vector<Value> residues;
  for (std::int64_t k : nonslack) {
    PY_TRY(Sk, at(S, k - 1));
    PY_TRY(Pk, attr_real(Sk));
    PY_TRY(dP, value_sub(P_sp[static_cast<std::size_t>(k - 1)], Pk));
    PY_TRY(a, builtin_abs(dP));
    residues.push_back(std::move(a));
  }
  PY_TRY(worst, max_of(value_new_list(std::move(residues)), true));
  PY_TRY(confirmed, value_lt(worst, value_float(1e-10)));
  PROC_CHECK(proc_require(confirmed, "the load flow did not converge"));

  std::vector<Value> real_parts, magnitudes, angles, Q_gen;
  for (std::int64_t k = 0; k < n_buses; ++k) {
    PY_TRY(Sk, at(S, k));
    PY_TRY(Pk, attr_real(Sk));
    real_parts.push_back(std::move(Pk));
    PY_TRY(Vk, at(V, k));
    magnitudes.push_back(std::move(Vk));
    PY_TRY(tk, at(theta, k));
    PY_TRY(deg, math_call("degrees", tk));
    angles.push_back(std::move(deg));
  }
  PY_TRY(P_loss, builtin_sum(value_new_list(std::move(real_parts))));
  for (std::int64_t k : PV) {
    PY_TRY(Sk, at(S, k - 1));
    PY_TRY(Qk, attr_imag(Sk));
    PY_TRY(Ql, at(Q_load, k - 1));
    PY_TRY(Qg, value_add(Qk, Ql));
    Q_gen.push_back(std::move(Qg));
  }
  PY_TRY(S1, at(S, 0));
  PY_TRY(P_slack, attr_real(S1));
  PY_TRY(Q_slack, attr_imag(S1));
  return proc_round_outputs(proc_dict({{"V", value_new_list(std::move(magnitudes))},
                                       {"angle_deg", value_new_list(std::move(angles))},
                                       {"P_slack", P_slack},
                                       {"Q_slack", Q_slack},
                                       {"P_loss", P_loss},
                                       {"Q_gen", value_new_list(std::move(Q_gen))}}));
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
