#include "procedures/faults.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "procedures/kernel.h"
#include "procedures/lane.h"
#include "procedures/linear.h"
#include "procedures/linear_kernel.h"
#include "procedures/module_constant.h"
#include "procedures/networks.h"
#include "procedures/shared.h"
#include "procedures/typed_kernel.h"
#include "py/format.h"
#include "py/methods.h"
#include "py/runtime.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Reactance network reader

constexpr std::string_view BRANCH_FORM = "each branch is 'i-j x' with its reactance in per unit; node 0 is the reference";

PyResult at(const Value& seq, std::int64_t index) { return value_getitem(seq, value_int(index)); }

struct Branch {
  Value a, b, x;
};

struct Network {
  std::vector<Branch> branches;
  Value n;
};

// len(set(nodes) - {0}), the set difference counting its one operation. Nodes that are all
// 64-bit ints are counted by sorting a copy of them.
PyResult distinct_buses(std::vector<Value> nodes) {
  std::vector<std::int64_t> numbers;
  numbers.reserve(nodes.size());
  for (const Value& v : nodes) {
    if (!v.is(ValueKind::SmallInt)) break;
    numbers.push_back(v.as_int());
  }
  if (numbers.size() < nodes.size()) {
    PY_TRY(distinct, set_from_iterable(value_new_list(std::move(nodes))));
    PY_TRY(reference_set, set_from_iterable(value_new_list({value_int(0)})));
    PY_TRY(buses, value_sub(distinct, reference_set));
    return builtin_len(buses);
  }
  PROC_CHECK(op_budget_check());
  std::sort(numbers.begin(), numbers.end());
  std::int64_t count = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) count += numbers[i] != 0 && (i == 0 || numbers[i] != numbers[i - 1]);
  return value_int(count);
}

// The branches (a, b, x) of the network and its bus count n, every branch checked in order,
// then the numbering of the buses and the connection to the reference node.
PyRes<Network> pwr_read_network(const Value& network) {
  Network net;
  PY_TRY(elements, value_for_iter(network));
  while (std::optional<Value> e = list_iter_next(elements)) {
    PY_TRY(len, builtin_len(*e));
    PROC_CHECK(proc_require(value_eq(len, value_int(3)), BRANCH_FORM));
    PY_TRY(first, at(*e, 0));
    PY_TRY(a, pf_parse_bus_names(first, value_none()));
    PY_TRY(second, at(*e, 1));
    PY_TRY(b, pf_parse_bus_names(second, value_none()));
    PY_TRY(third, at(*e, 2));
    PY_TRY(x, builtin_float(third));
    PROC_CHECK(proc_require(!value_eq(a, b), "a branch must join two different nodes"));
    PY_TRY(positive, value_lt(value_int(0), x));
    PROC_CHECK(proc_require(positive, "branch reactances must be positive"));
    net.branches.push_back(Branch{std::move(a), std::move(b), std::move(x)});
  }

  std::vector<Value> maxima, nodes;
  for (const Branch& br : net.branches) {
    PY_TRY(m, proc_max(br.a, br.b));
    maxima.push_back(std::move(m));
    nodes.push_back(br.a);
    nodes.push_back(br.b);
  }
  const Value all_maxima[] = {value_new_list(std::move(maxima))};
  PY_TRY(n, builtin_minmax(all_maxima, true));
  // Every node lies in 0..n, so the buses are exactly 1..n when there are n distinct nodes
  // besides 0; counting them never builds 1..n, whatever the size of a node number.
  PY_TRY(count, distinct_buses(std::move(nodes)));
  PROC_CHECK(proc_require(value_eq(count, n), "buses must be numbered 1 to n without gaps"));

  bool reaches_reference = false;
  for (const Branch& br : net.branches) {
    // 0 in (a, b): an element equal to 0.
    const bool has_zero = value_eq(br.a, value_int(0)) || value_eq(br.b, value_int(0));
    if (has_zero) {
      reaches_reference = true;
      break;
    }
  }
  PROC_CHECK(proc_require(reaches_reference, "at least one branch must connect to the reference node 0 (a source)"));
  net.n = std::move(n);
  return net;
}

// [0j] * n.
PyResult complex_zeros(const Value& n) { return value_mul(value_new_list({value_complex(0.0, 0.0)}), n); }

// 0.5 <= Vf <= 1.5, the upper bound tested only when the lower one holds (NaN fails); either lane.
template <class L>
PyStatus prefault_check_in(L& l, const LaneNum<L>& Vf) {
  PY_TRY(from_half, l.le(l.f(0.5), Vf));
  bool vf_ok = from_half;
  if (vf_ok) {
    PY_TRY(to_one_and_half, l.le(Vf, l.f(1.5)));
    vf_ok = to_one_and_half;
  }
  return proc_require(vf_ok, "the prefault voltage must lie between 0.5 and 1.5 pu");
}

PyStatus prefault_check(const Value& Vf) {
  BoxedLane l;
  return prefault_check_in(l, Vf);
}

// ---------------------------------------------------------------------------------------------
// Unsymmetrical fault core

struct OpADef {
  static constexpr const char* name = "OP_A";
  static PyResult init() { return value_complex(-0.4999999999999998, 0.8660254037844387); }
};

// The unsymmetrical faults by symmetrical components, written once for both lanes (kernel.h).

enum class FaultKind { Slg, Ll, Dlg };

template <class L>
using Num = LaneNum<L>;
template <class L>
using Cx = typename L::Cplx;

// The operator a, read at each use.
template <class L>
PyRes<Cx<L>> op_a(L& l) {
  return l.complex_number(op_a_get());
}

// a * a, the operator read at each use.
template <class L>
PyRes<Cx<L>> op_a_squared(L& l) {
  PY_TRY(a, op_a(l));
  PY_TRY(a_again, op_a(l));
  return l.mul(a, a_again);
}

template <class L>
struct Phases {
  Cx<L> a, b, c;
};

// The phase quantities of the zero, positive and negative sequence quantities.
template <class L>
PyRes<Phases<L>> phase_from_sequence(L& l, const Cx<L>& x0, const Cx<L>& x1, const Cx<L>& x2) {
  PY_TRY(x01, l.add(x0, x1));
  PY_TRY(pa, l.add(x01, x2));

  PY_TRY(a2_b, op_a_squared(l));
  PY_TRY(a2_x1, l.mul(a2_b, x1));
  PY_TRY(b_left, l.add(x0, a2_x1));
  PY_TRY(a_b, op_a(l));
  PY_TRY(a_x2, l.mul(a_b, x2));
  PY_TRY(pb, l.add(b_left, a_x2));

  PY_TRY(a_c, op_a(l));
  PY_TRY(a_x1, l.mul(a_c, x1));
  PY_TRY(c_left, l.add(x0, a_x1));
  PY_TRY(a2_c, op_a_squared(l));
  PY_TRY(a2_x2, l.mul(a2_c, x2));
  PY_TRY(pc, l.add(c_left, a2_x2));
  return Phases<L>{pa, pb, pc};
}

// 0.0 when |x| is at most 1e-12 max(scale, 1e-300), else x itself.
template <class L>
PyRes<Num<L>> clean_small(L& l, const Num<L>& x, const Num<L>& scale) {
  PY_TRY(m, l.abs(x));
  PY_TRY(floor, l.max(scale, l.f(1e-300)));
  PY_TRY(threshold, l.mul(l.f(1e-12), floor));
  PY_TRY(noise, l.le(m, threshold));
  if (noise) return l.f(0.0);
  return x;
}

// clean(abs(z), scale).
template <class L>
PyRes<Num<L>> clean_magnitude(L& l, const Cx<L>& z, const Num<L>& scale) {
  PY_TRY(m, l.abs(z));
  return clean_small(l, m, scale);
}

// 3 Zf, formed at each use.
template <class L>
PyRes<Cx<L>> three_times(L& l, const Cx<L>& z) {
  return l.mul(l.i(3), z);
}

// Z0 + 3 Zf.
template <class L>
PyRes<Cx<L>> zero_path(L& l, const Cx<L>& Z0, const Cx<L>& Zf) {
  PY_TRY(three_Zf, three_times(l, Zf));
  return l.add(Z0, three_Zf);
}

// (Z2 + Z0) + 3 Zf.
template <class L>
PyRes<Cx<L>> dlg_denominator(L& l, const Cx<L>& Z2, const Cx<L>& Z0, const Cx<L>& Zf) {
  PY_TRY(Z20, l.add(Z2, Z0));
  PY_TRY(three_Zf, three_times(l, Zf));
  return l.add(Z20, three_Zf);
}

template <class L>
struct SequenceCurrents {
  Cx<L> I1, I2, I0;
};

template <class L>
PyRes<SequenceCurrents<L>> sequence_currents(L& l, FaultKind kind, const Cx<L>& Z1, const Cx<L>& Z2, const Cx<L>& Z0,
                                             const Cx<L>& Zf, const Num<L>& Vf) {
  if (kind == FaultKind::Slg) {
    PY_TRY(Z12, l.add(Z1, Z2));
    PY_TRY(Z120, l.add(Z12, Z0));
    PY_TRY(three_Zf, three_times(l, Zf));
    PY_TRY(total, l.add(Z120, three_Zf));
    PY_TRY(I1, l.div(Vf, total));
    return SequenceCurrents<L>{I1, I1, I1};
  }
  if (kind == FaultKind::Ll) {
    PY_TRY(Z12, l.add(Z1, Z2));
    PY_TRY(total, l.add(Z12, Zf));
    PY_TRY(I1, l.div(Vf, total));
    PY_TRY(I2, l.neg(I1));
    return SequenceCurrents<L>{I1, I2, l.c(0.0, 0.0)};
  }
  PY_TRY(W, zero_path(l, Z0, Zf));
  PY_TRY(Z2W, l.mul(Z2, W));
  PY_TRY(D, dlg_denominator(l, Z2, Z0, Zf));
  PY_TRY(Zp, l.div(Z2W, D));
  PY_TRY(Z1p, l.add(Z1, Zp));
  PY_TRY(I1, l.div(Vf, Z1p));
  PY_TRY(neg_I1, l.neg(I1));
  PY_TRY(W2, zero_path(l, Z0, Zf));
  PY_TRY(I1W, l.mul(neg_I1, W2));
  PY_TRY(D2, dlg_denominator(l, Z2, Z0, Zf));
  PY_TRY(I2, l.div(I1W, D2));
  PY_TRY(neg_I1_again, l.neg(I1));
  PY_TRY(I1Z2, l.mul(neg_I1_again, Z2));
  PY_TRY(D3, dlg_denominator(l, Z2, Z0, Zf));
  PY_TRY(I0, l.div(I1Z2, D3));
  return SequenceCurrents<L>{I1, I2, I0};
}

// (-Z) * I.
template <class L>
PyRes<Cx<L>> drop_across(L& l, const Cx<L>& Z, const Cx<L>& I) {
  PY_TRY(neg_Z, l.neg(Z));
  return l.mul(neg_Z, I);
}

// Ia, Ib, Ic, In, I1, I2, I0, Va, Vb, Vc.
template <class L>
PyRes<std::array<Num<L>, 10>> unsymmetrical_fault(L& l, FaultKind kind, const Num<L>& X1, const Num<L>& X2,
                                                 const Num<L>& X0, const Num<L>& Rf, const Num<L>& Xf,
                                                 const Num<L>& Vf) {
  const Num<L> reactances[] = {X1, X2, X0};
  PROC_CHECK(l.require_positive("the sequence reactances", reactances));
  const Num<L> fault_path[] = {Rf, Xf};
  PROC_CHECK(l.require_nonnegative("the fault resistance and reactance", fault_path));
  PROC_CHECK(prefault_check_in(l, Vf));

  PY_TRY(Z1, l.make_complex(l.i(0), X1));
  PY_TRY(Z2, l.make_complex(l.i(0), X2));
  PY_TRY(Z0, l.make_complex(l.i(0), X0));
  PY_TRY(Zf, l.make_complex(Rf, Xf));
  PY_TRY(I, sequence_currents(l, kind, Z1, Z2, Z0, Zf, Vf));

  PY_TRY(Z1I1, l.mul(Z1, I.I1));
  PY_TRY(V1, l.sub(Vf, Z1I1));
  PY_TRY(V2, drop_across(l, Z2, I.I2));
  PY_TRY(V0, drop_across(l, Z0, I.I0));
  PY_TRY(currents, phase_from_sequence(l, I.I0, I.I1, I.I2));
  PY_TRY(voltages, phase_from_sequence(l, V0, V1, V2));
  PY_TRY(s, l.abs(I.I1));

  PY_TRY(Ia, clean_magnitude(l, currents.a, s));
  PY_TRY(Ib, clean_magnitude(l, currents.b, s));
  PY_TRY(Ic, clean_magnitude(l, currents.c, s));
  PY_TRY(three_I0, three_times(l, I.I0));
  PY_TRY(In, clean_magnitude(l, three_I0, s));
  PY_TRY(I1_mag, l.abs(I.I1));
  PY_TRY(I2_mag, clean_magnitude(l, I.I2, s));
  PY_TRY(I0_mag, clean_magnitude(l, I.I0, s));
  PY_TRY(Va, clean_magnitude(l, voltages.a, Vf));
  PY_TRY(Vb, clean_magnitude(l, voltages.b, Vf));
  PY_TRY(Vc, clean_magnitude(l, voltages.c, Vf));
  return std::array<Num<L>, 10>{Ia, Ib, Ic, In, I1_mag, I2_mag, I0_mag, Va, Vb, Vc};
}

// An unsymmetrical fault on the double lane when every input is a finite float, else boxed.
PyResult fault_compute(FaultKind kind, const Value& X1, const Value& X2, const Value& X0, const Value& Rf,
                       const Value& Xf, const Value& Vf) {
  thread_local const LaneOutputKeys<10> keys(UNSYMMETRICAL_FAULT_OUTPUTS);
  if (lane_floats({&X1, &X2, &X0, &Rf, &Xf, &Vf})) {
    if (auto r = lane_run([&](DoubleLane& l) {
          return unsymmetrical_fault(l, kind, X1.as_float(), X2.as_float(), X0.as_float(), Rf.as_float(),
                                     Xf.as_float(), Vf.as_float());
        })) {
      if (!r->ok()) return PyErr(r->error());
      return lane_rounded_outputs(keys, r->value());
    }
  }
  BoxedLane l;
  PY_TRY(v, unsymmetrical_fault(l, kind, X1, X2, X0, Rf, Xf, Vf));
  return lane_rounded_outputs(keys, v);
}

// The typed form: the six inputs as finite floats straight into the double lane.
std::optional<PyStatus> fault_typed(FaultKind kind, const TypedArgs& args, std::span<double> outputs) {
  return typed_lane_run<6>(args, outputs, [kind](DoubleLane& l, double X1, double X2, double X0, double Rf, double Xf,
                                                 double Vf) {
    return unsymmetrical_fault(l, kind, X1, X2, X0, Rf, Xf, Vf);
  });
}

// ---------------------------------------------------------------------------------------------
// The faulted bus's column of the bus impedance matrix and the fault current, written once for both
// lanes (procedures/kernel.h).

template <class L>
struct FaultData {
  using Real = typename L::Num;
  using Node = std::conditional_t<L::doubles, std::int64_t, Value>;
  struct Branch {
    Node a, b;
    Real x;
  };
  std::vector<Branch> branches;
  std::int64_t n = 0;
  Node fault_bus{};
  Real Vf{}, Xf{};
};

// The fault current I_f (a complex value), its magnitude, the Thevenin reactance and the list of
// the bus voltage magnitudes.
struct FaultColumn {
  Value I_f, If, X_th, V;
};

// k - 1 of a bus number, counted as the runtime's subtraction, as a position.
PyRes<std::int64_t> minus_one(BoxedLane&, const Value& k) {
  PY_TRY(i, value_sub(k, value_int(1)));
  return value_to_i64(i);
}
PyRes<std::int64_t> minus_one(DoubleLane& l, std::int64_t k) {
  l.count(1);
  return k - 1;
}
bool is_bus(const Value& node) { return value_truthy(node); }
bool is_bus(std::int64_t node) { return node != 0; }

// n rows of n complex zeros, each made as [0j] * n; the plain rows leave room for the right-hand
// side.
using BoxedRows = std::vector<std::vector<Value>>;
PyRes<BoxedRows> zero_rows(BoxedLane&, std::int64_t n) {
  BoxedRows rows;
  rows.reserve(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) {
    PY_TRY(row, complex_zeros(value_int(n)));
    rows.push_back(std::move(row.list().items));
  }
  return rows;
}
PyRes<DenseRows<Complex2>> zero_rows(DoubleLane& l, std::int64_t n) {
  l.count(static_cast<std::uint64_t>(n));
  return DenseRows<Complex2>(static_cast<std::size_t>(n), static_cast<std::size_t>(n) + 1);
}
PyRes<std::vector<Value>> zero_row(BoxedLane&, std::int64_t n) {
  PY_TRY(row, complex_zeros(value_int(n)));
  return std::move(row.list().items);
}
PyRes<std::vector<Complex2>> zero_row(DoubleLane& l, std::int64_t n) {
  l.count(1);
  return std::vector<Complex2>(static_cast<std::size_t>(n));
}

// Y[i - 1][j - 1] += y (add) or Y[i - 1][j - 1] = Y[i - 1][j - 1] - y.
template <class L, class Rows, class Node>
PyStatus update_entry(L& l, Rows& Y, const Node& i, const Node& j, const typename L::Cplx& y, bool add) {
  PY_TRY(row, minus_one(l, i));
  PY_TRY(column, minus_one(l, j));
  auto& entry = Y[static_cast<std::size_t>(row)][column];
  if (add) {
    PY_TRY(updated, l.add(entry, y));
    entry = std::move(updated);
  } else {
    PY_TRY(updated, l.sub(entry, y));
    entry = std::move(updated);
  }
  return PyOk{};
}

// The bus admittance matrix of the branches (y = 1/complex(0, x) on the diagonal of each bus end,
// -y off it), e with 1 + 0j at the faulted bus, z = Y^-1 e, I_f = Vf/(z_ff + j Xf) and
// |Vf - z_k I_f| for every bus.
template <class L>
PyRes<FaultColumn> fault_column(L& l, const FaultData<L>& d) {
  PY_TRY(Y, zero_rows(l, d.n));
  for (const auto& br : d.branches) {
    PY_TRY(jx, l.make_complex(l.i(0), br.x));
    PY_TRY(y, l.div(l.i(1), jx));
    const bool a_bus = is_bus(br.a), b_bus = is_bus(br.b);
    if (a_bus) PROC_CHECK(update_entry(l, Y, br.a, br.a, y, true));
    if (b_bus) PROC_CHECK(update_entry(l, Y, br.b, br.b, y, true));
    if (a_bus && b_bus) {
      PROC_CHECK(update_entry(l, Y, br.a, br.b, y, false));
      PROC_CHECK(update_entry(l, Y, br.b, br.a, y, false));
    }
  }
  PY_TRY(e, zero_row(l, d.n));
  PY_TRY(unit, l.add(l.i(1), l.c(0.0, 0.0)));
  PY_TRY(f, minus_one(l, d.fault_bus));
  e[static_cast<std::size_t>(f)] = std::move(unit);
  PY_TRY(z, linear_solve_rows(l, Y, std::move(e)));  // Y z = e

  PY_TRY(f_again, minus_one(l, d.fault_bus));
  const auto& Z_ff = z[static_cast<std::size_t>(f_again)];
  PY_TRY(jXf, l.make_complex(l.i(0), d.Xf));
  PY_TRY(Z_total, l.add(Z_ff, jXf));
  PY_TRY(I_f, l.div(d.Vf, Z_total));
  std::vector<Value> V;
  V.reserve(z.size());
  for (const auto& zk : z) {
    PY_TRY(drop, l.mul(zk, I_f));
    PY_TRY(Vk, l.sub(d.Vf, drop));
    PY_TRY(Vk_mag, l.abs(Vk));
    V.push_back(lane_value(Vk_mag));
  }
  PY_TRY(If, l.abs(I_f));
  PY_TRY(X_th, l.im(Z_ff));
  return FaultColumn{lane_value(I_f), lane_value(If), lane_value(X_th), value_new_list(std::move(V))};
}

// The column on the double lane when every node and the faulted bus are 64-bit ints and every
// reactance, Vf and Xf finite floats; empty where that does not hold or the lane hands back.
std::optional<PyRes<FaultColumn>> fault_column_in_doubles(const FaultData<BoxedLane>& boxed) {
  if (!boxed.fault_bus.is(ValueKind::SmallInt) || !lane_floats({&boxed.Vf, &boxed.Xf})) return std::nullopt;
  FaultData<DoubleLane> d;
  d.n = boxed.n;
  d.fault_bus = boxed.fault_bus.as_int();
  d.Vf = boxed.Vf.as_float();
  d.Xf = boxed.Xf.as_float();
  d.branches.reserve(boxed.branches.size());
  for (const auto& br : boxed.branches) {
    if (!br.a.is(ValueKind::SmallInt) || !br.b.is(ValueKind::SmallInt) || !lane_float(br.x)) return std::nullopt;
    d.branches.push_back({br.a.as_int(), br.b.as_int(), br.x.as_float()});
  }
  return lane_run(LaneKernel::FaultColumn, [&](DoubleLane& l) { return fault_column(l, d); });
}

}  // namespace

PyResult op_a_get() { return ModuleConstant<OpADef>::get(); }

PyResult energy_symmetrical_fault_compute(Value network, Value fault_bus, Value Vf, Value Xf, Value S_base,
                                          Value V_base) {
  PY_TRY(net, pwr_read_network(network));
  const Value& n = net.n;
  PY_TRY(bus_ok, proc_all_hold([&]() -> PyRes<bool> { return proc_is_int(fault_bus); },
                               [&] { return value_le(value_int(1), fault_bus); },
                               [&] { return value_le(fault_bus, n); }));
  if (!bus_ok) {
    PY_TRY(n_text, builtin_format(n, ""));
    return proc_refusal("the faulted bus must be one of 1.." + std::string(str_value_text(n_text)));
  }
  PROC_CHECK(prefault_check(Vf));
  const Value fault_reactance[] = {Xf};
  PROC_CHECK(proc_require_nonnegative("the fault reactance", fault_reactance));

  FaultData<BoxedLane> data;
  PY_TRY(count, value_to_i64(n));
  data.n = count;
  data.fault_bus = fault_bus;
  data.Vf = Vf;
  data.Xf = Xf;
  for (const Branch& br : net.branches) data.branches.push_back({br.a, br.b, br.x});
  std::optional<PyRes<FaultColumn>> plain;
  if (lane_enabled()) plain = fault_column_in_doubles(data);
  PyRes<FaultColumn> column = plain ? std::move(*plain) : [&] {
    BoxedLane l;
    return fault_column(l, data);
  }();
  if (!column.ok()) return std::move(column).error();
  const Value& I_f = column.value().I_f;
  const Value& If = column.value().If;
  const Value& X_th = column.value().X_th;
  Value out = proc_dict({{"If", If}, {"X_th", X_th}, {"V", column.value().V}});
  if (!proc_is_none(S_base) && !proc_is_none(V_base)) {
    const Value bases[] = {S_base, V_base};
    PROC_CHECK(proc_require_positive("the base power and voltage", bases));
    PY_TRY(If_again, builtin_abs(I_f));
    PY_TRY(If_S, value_mul(If_again, S_base));
    PY_TRY(sqrt3, sqrt3_get());
    PY_TRY(sqrt3_V, value_mul(sqrt3, V_base));
    PY_TRY(If_A, value_truediv(If_S, sqrt3_V));
    PROC_CHECK(value_setitem(out, proc_str("If_A"), std::move(If_A)));
  }
  return proc_round_outputs(std::move(out));
}

PyResult energy_slg_fault_compute(Value X1, Value X2, Value X0, Value Rf, Value Xf, Value Vf) {
  return fault_compute(FaultKind::Slg, X1, X2, X0, Rf, Xf, Vf);
}

PyResult energy_ll_fault_compute(Value X1, Value X2, Value X0, Value Rf, Value Xf, Value Vf) {
  return fault_compute(FaultKind::Ll, X1, X2, X0, Rf, Xf, Vf);
}

PyResult energy_dlg_fault_compute(Value X1, Value X2, Value X0, Value Rf, Value Xf, Value Vf) {
  return fault_compute(FaultKind::Dlg, X1, X2, X0, Rf, Xf, Vf);
}

std::optional<PyStatus> energy_slg_fault_typed(const TypedArgs& args, std::span<double> outputs) {
  return fault_typed(FaultKind::Slg, args, outputs);
}

std::optional<PyStatus> energy_ll_fault_typed(const TypedArgs& args, std::span<double> outputs) {
  return fault_typed(FaultKind::Ll, args, outputs);
}

std::optional<PyStatus> energy_dlg_fault_typed(const TypedArgs& args, std::span<double> outputs) {
  return fault_typed(FaultKind::Dlg, args, outputs);
}
