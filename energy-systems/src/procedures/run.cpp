#include "procedures/run.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "procedures/lane.h"
#include "procedures/shared.h"
#include "py/arith.h"
#include "py/boundary.h"
#include "py/methods.h"
#include "py/pymath.h"
#include "py/runtime.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

PyRes<bool> below_zero_floor(const Value& v) {
  PY_TRY(magnitude, builtin_abs(v));
  return value_lt(magnitude, value_float(RESIDUAL_ZERO_FLOOR));
}

}  // namespace

namespace {

// The number that value_to_json's text of a float or an int reads back as; none for other kinds
// and for a float that is written as null.
std::optional<double> json_number_of(const Value& v) {
  if (v.is(ValueKind::Float)) {
    const double x = v.as_float();
    if (!std::isfinite(x)) return std::nullopt;
    return x == 0.0 ? 0.0 : x;
  }
  if (v.is(ValueKind::SmallInt)) return static_cast<double>(v.as_int());
  return std::nullopt;
}

}  // namespace

bool proc_debug_enabled() { return std::getenv("OL_DEBUG") != nullptr; }

void proc_debug_line(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line.append(prefix).append(text).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string proc_residual_text(double residual) {
  if (std::isnan(residual)) return "NaN";
  if (std::isinf(residual)) return residual > 0 ? "inf" : "-inf";
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, residual, std::chars_format::fixed);
  return std::string(buf, end);
}

Value proc_inputs_dict(const ProcInputs& inputs) {
  Value d = value_new_dict_with_room(inputs.size());
  for (const auto& [name, arg] : inputs) d.dict().items.emplace_back(proc_str(name), proc_arg_value(arg));
  return d;
}

PyResult proc_rerun_row(const CapabilityRow& row, const ProcInputs& inputs) {
  // The arguments in place for the usual counts, in a vector beyond.
  std::array<Value, 16> in_place;
  std::vector<Value> beyond;
  const std::size_t n = row.inputs.size();
  if (n > in_place.size()) beyond.resize(n);
  const std::span<Value> args = n > in_place.size() ? std::span<Value>(beyond) : std::span<Value>(in_place.data(), n);
  for (std::size_t i = 0; i < n; ++i) {
    const DispatchInput& in = row.inputs[i];
    const ProcArg* given = inputs.find_at(i, in.symbol);
    if (in.required()) {
      if (given == nullptr) return PyErr{PyErrKind::Key, str_repr(in.symbol)};
      args[i] = proc_arg_value(*given);
    } else {
      PY_TRY(fallback, proc_build_default(in));
      args[i] = given != nullptr ? proc_arg_value(*given) : std::move(fallback);
    }
  }
  return row.compute(args);
}

PyResult proc_residual_difference(const Value& a, const Value& b) {
  if (proc_is_sequence(a) || proc_is_sequence(b)) {
    if (!proc_is_sequence(a) || !proc_is_sequence(b)) return value_float(INF);
    PY_TRY(len_a, builtin_len(a));
    PY_TRY(len_b, builtin_len(b));
    if (!value_eq(len_a, len_b)) return value_float(INF);
    const Value both[] = {a, b};
    PY_TRY(pairs, builtin_zip(both));
    std::vector<Value> diffs;
    PY_TRY(pair_items, value_iter(pairs));
    for (const Value& pair : pair_items) {
      const std::vector<Value>& xy = pair.tuple().items;
      PY_TRY(d, proc_residual_difference(xy[0], xy[1]));
      diffs.push_back(std::move(d));
    }
    diffs.push_back(value_float(0.0));
    const Value all[] = {value_new_list(std::move(diffs))};
    return builtin_minmax(all, true);
  }
  if (a.is(ValueKind::Bool) || a.is(ValueKind::Str) || b.is(ValueKind::Bool) || b.is(ValueKind::Str)) {
    return value_float(value_eq(a, b) ? 0.0 : INF);
  }
  // A value that does not convert to a complex number cannot be compared.
  std::optional<ComplexParts> pa = value_to_complex_opt(a);
  if (!pa) return value_float(INF);
  std::optional<ComplexParts> pb = value_to_complex_opt(b);
  if (!pb) return value_float(INF);
  Value za = value_complex(pa->re, pa->im);
  Value zb = value_complex(pb->re, pb->im);
  PY_TRY(diff, value_sub(za, zb));
  PY_TRY(d, builtin_abs(diff));
  if (value_eq(d, value_int(0))) return value_float(0.0);
  PY_TRY(abs_a, builtin_abs(za));
  PY_TRY(abs_b, builtin_abs(zb));
  PY_TRY(a_less, value_lt(abs_a, abs_b));
  const Value& scale = a_less ? abs_b : abs_a;
  PY_TRY(scale_ok, value_lt(value_float(RESIDUAL_SCALE_FLOOR), scale));
  if (scale_ok) return value_truediv(d, scale);
  return value_float(INF);
}

namespace {

// builtin_abs of complex(re, 0.0): the magnitude of the real part, exactly (the norm of
// (|re|, 0) is |re|, and a finite |re| never overflows).
double real_modulus(double re) { return std::isnan(re) ? NAN : std::fabs(re); }

// The value under the str key `key` in d (looked for at `hint` first), or null.
const Value* str_entry(const PyDict& d, const Value& key, std::size_t hint) {
  const std::string_view name = key.str();
  if (hint < d.items.size() && d.items[hint].first.is(ValueKind::Str) &&
      (d.items[hint].first.payload() == key.payload() || d.items[hint].first.str() == name))
    return &d.items[hint].second;
  for (const auto& [key, value] : d.items)
    if (key.is(ValueKind::Str) && key.str() == name) return &value;
  return nullptr;
}

// The most budgeted operations float_difference performs.
constexpr std::uint64_t MOST_PER_ENTRY = 8;

// Whether the budget lets a walk over n pairs of floats perform up to MOST_PER_ENTRY operations
// each (else the general walk runs, failing where it must).
bool budget_allows_float_walk(std::size_t n) {
  const OpBudget& budget = op_budget();
  return budget.limit == UINT64_MAX || (budget.counter <= budget.limit && (budget.limit - budget.counter) / MOST_PER_ENTRY >= n);
}

// proc_residual_difference of two floats x (first run) and y (re-run), with the budgeted
// operations it performs (value_sub, value_lt, value_truediv) added to `ops`.
double pair_difference(double x, double y, std::uint64_t& ops) {
  ++ops;  // the subtraction of the complex numbers
  const double d = real_modulus(x - y);
  if (d == 0.0) return 0.0;
  const double abs_x = real_modulus(x), abs_y = real_modulus(y);
  ops += 2;
  const double scale = abs_x < abs_y ? abs_y : abs_x;
  if (!(RESIDUAL_SCALE_FLOOR < scale)) return INF;
  ++ops;
  return d / scale;
}

// One pair of the general walk below for two floats x (first run) and y (re-run): the difference
// after the floor of negligibly small values, with the budgeted operations it performs
// (value_sub, value_lt, value_truediv, the max of two) added to `ops`.
double float_difference(double x, double y, std::uint64_t& ops) {
  double d = pair_difference(x, y, ops);
  // Both negligibly small: equal.
  ++ops;
  if (0.0 < d) {
    ++ops;
    if (std::fabs(y) < RESIDUAL_ZERO_FLOOR) {
      ++ops;
      if (std::fabs(x) < RESIDUAL_ZERO_FLOOR) d = 0.0;
    }
  }
  ++ops;  // the max of two
  return d;
}

// Adds the operations of a walk to the thread's count.
void count_walk(std::uint64_t ops) {
  OpBudget& budget = op_budget();
  budget.counter = UINT64_MAX - budget.counter < ops ? UINT64_MAX : budget.counter + ops;
}

// An output value the walk below compares as the double it is: a float, or an int of at most
// 2**53 in magnitude (its complex conversion exact, and below the zero floor only when 0).
std::optional<double> plain_real(const Value& v) {
  if (v.is(ValueKind::Float)) return v.as_float();
  constexpr std::int64_t EXACT = std::int64_t{1} << 53;
  if (v.is(ValueKind::SmallInt) && v.as_int() >= -EXACT && v.as_int() <= EXACT) return static_cast<double>(v.as_int());
  return std::nullopt;
}

// The items of a list or a tuple; none for any other value.
const std::vector<Value>* sequence_items(const Value& v) {
  if (v.is(ValueKind::List)) return &v.list().items;
  if (v.is(ValueKind::Tuple)) return &v.tuple().items;
  return nullptr;
}

// The general walk's difference of two sequences of plain reals: +inf for lengths that differ,
// else the max of their pairs' differences and 0.0 (the first of equals, a NaN kept only in
// front), with the budgeted operations of the pairs and of that max. None where an item is not a
// plain real.
std::optional<double> sequence_difference(const std::vector<Value>& x, const std::vector<Value>& y, std::uint64_t& ops) {
  if (x.size() != y.size()) return INF;
  double best = 0.0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const std::optional<double> a = plain_real(x[k]), b = plain_real(y[k]);
    if (!a || !b) return std::nullopt;
    const double d = pair_difference(*a, *b, ops);
    if (k == 0) {
      best = d;
    } else {
      ++ops;
      if (best < d) best = d;
    }
  }
  if (!x.empty()) {
    ++ops;  // against the closing 0.0
    if (best < 0.0) best = 0.0;
  }
  return best;
}

// Whether the budget takes `ops` more operations (else the general walk runs, failing where it must).
bool budget_allows_walk(std::uint64_t ops) {
  const OpBudget& budget = op_budget();
  return budget.limit == UINT64_MAX || (budget.counter <= budget.limit && budget.limit - budget.counter >= ops);
}

// proc_compare_runs for two dicts of str keys and values that are float, int or bool, or lists
// or tuples of floats and ints, in plain doubles: the steps of the general walk below with the
// same results and the same count of budgeted operations. Empty, having counted nothing, where
// another kind of key or value stands, a key is missing, or the budget would run out on the way
// (the general walk then fails where it must).
std::optional<double> compare_float_dicts(const PyDict& first, const PyDict& second) {
  ReadBorrow read_first(first), read_second(second);
  const std::size_t n = second.items.size();
  double worst = 0.0;
  std::uint64_t ops = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& [key, v] = second.items[i];
    if (!key.is(ValueKind::Str)) return std::nullopt;
    const Value* a = str_entry(first, key, i);
    if (a == nullptr) return std::nullopt;
    double d;
    if (const std::optional<double> y = plain_real(v)) {
      const std::optional<double> x = plain_real(*a);
      if (!x) return std::nullopt;
      d = float_difference(*x, *y, ops);
    } else if (v.is(ValueKind::Bool)) {
      // Two bools: equal or not; a bool is not a number to the zero floor.
      if (!a->is(ValueKind::Bool)) return std::nullopt;
      d = a->as_int() == v.as_int() ? 0.0 : INF;
      ops += 2;  // whether it is positive, the max of two
    } else {
      const std::vector<Value>* ys = sequence_items(v);
      const std::vector<Value>* xs = sequence_items(*a);
      if (ys == nullptr || xs == nullptr) return std::nullopt;
      std::optional<ReadBorrow> read_x, read_y;
      if (a->is(ValueKind::List)) read_x.emplace(a->list());
      if (v.is(ValueKind::List)) read_y.emplace(v.list());
      const std::optional<double> s = sequence_difference(*xs, *ys, ops);
      if (!s) return std::nullopt;
      d = *s;
      ops += 2;  // whether it is positive, the max of two
    }
    if (worst < d) worst = d;
  }
  if (!budget_allows_walk(ops)) return std::nullopt;
  count_walk(ops);
  return worst;
}

}  // namespace

PyResult proc_compare_runs(const Value& first, const Value& second) {
  if (first.is(ValueKind::Dict) && second.is(ValueKind::Dict)) {
    if (std::optional<double> worst = compare_float_dicts(first.dict(), second.dict())) return value_float(*worst);
  }
  Value worst = value_float(0.0);
  PY_TRY(items, proc_dict_items(second));
  PY_TRY(it, value_for_iter(items));
  while (std::optional<Value> item = list_iter_next(it)) {
    PY_TRY(kv, value_iter(*item));
    if (kv.size() != 2) return value_error("unpack");
    const Value& key = kv[0];
    const Value& v = kv[1];
    PY_TRY(known, value_contains(first, key));
    if (!known) return value_float(INF);
    PY_TRY(a, value_getitem(first, key));
    PY_TRY(d, proc_residual_difference(a, v));
    // Two real values that are both negligibly small count as equal.
    PY_TRY(positive, value_lt(value_int(0), d));
    if (positive && proc_is_number(v)) {
      PY_TRY(v_small, below_zero_floor(v));
      if (v_small) {
        PY_TRY(a_small, below_zero_floor(a));
        if (a_small) d = value_float(0.0);
      }
    }
    const Value pair[] = {worst, d};
    PY_TRY(larger, builtin_minmax(pair, true));
    worst = std::move(larger);
  }
  return worst;
}

PyResult proc_self_check(const Value& first, const PyResult& second) {
  if (!second.ok()) {
    if (second.error().kind == PyErrKind::Unsupported) return second.error();
    return value_float(INF);
  }
  return proc_compare_runs(first, second.value());
}

namespace {

// The output entry of one (key, value) pair of the first run's dict.
void add_output(RunSolved& solved, std::string name, const Value& value) {
  OutputEntry& e = solved.outputs.emplace_back();
  e.name = std::move(name);
  e.number = json_number_of(value);
  // A finite float's JSON value is its number's text: written from the number when needed.
  e.float_only = value.is(ValueKind::Float) && e.number.has_value();
  if (!e.float_only) e.value = value_to_json(value);
}

// A first run that is not a dict of outputs: Refused for a refusal, else NotHandled.
RunResult unsolved(PyResult first) {
  if (!first.ok()) {
    PyErr& err = first.error();
    if (err.kind == PyErrKind::Value) return RunRefused{std::move(err.message)};
    if (proc_debug_enabled()) proc_debug_line("internal error: ", error_kind_debug(err));
  }
  return RunNotHandled{};
}

// The residual from the self-check's result, with its diagnostics.
RunResult with_residual(RunSolved solved, const PyResult& check) {
  PyRes<double> residual = check.ok() ? value_to_f64(check.value()) : PyRes<double>(check.error());
  if (residual.ok()) {
    solved.residual = residual.value();
  } else {
    if (proc_debug_enabled()) proc_debug_line("check error: ", error_kind_debug(residual.error()));
    solved.residual = std::numeric_limits<double>::quiet_NaN();
  }
  if (!(solved.residual <= RESIDUAL_TOLERANCE) && proc_debug_enabled()) {
    proc_debug_line("check failed: residual ", proc_residual_text(solved.residual));
  }
  return solved;
}

// The dict a typed run's outputs stand for: the keys as strs, the floats in their order.
Value typed_dict(std::span<const std::string_view> keys, std::span<const double> values) {
  Value d = value_new_dict_with_room(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) d.dict().items.emplace_back(proc_str(keys[i]), value_float(values[i]));
  return d;
}

}  // namespace

RunResult proc_wrap_result(PyResult first, const ProcRerun& rerun) {
  if (!first.ok() || !proc_is_dict(first.value())) return unsolved(std::move(first));
  const Value& result = first.value();
  RunSolved solved{take_output_storage()};
  {
    const PyDict& d = result.dict();
    ReadBorrow borrow(d);
    solved.outputs.reserve(d.items.size());
    for (const auto& [key, value] : d.items) add_output(solved, key.is(ValueKind::Str) ? key.str_string() : value_to_str(key), value);
  }
  PyResult second = rerun();
  return with_residual(std::move(solved), proc_self_check(result, second));
}

namespace {

// One typed run: the defaults' budgeted operations counted as the compute function's run counts
// them, then the typed form; none (having counted nothing) where the budget would not take the
// defaults or the typed form does not take the call.
[[gnu::always_inline]] inline std::optional<PyStatus> typed_run(const CapabilityRow& row, const TypedArgs& args, bool rerun,
                                                                std::span<double> outputs) {
  const std::uint64_t ops = args.default_operations(rerun);
  if (ops > 0) {
    if (!lane_budget_allows(ops)) return std::nullopt;
    lane_budget_charge(ops);
  }
  std::optional<PyStatus> ran = row.typed(args, outputs);
  if (!ran && ops > 0) lane_budget_refund(ops);
  return ran;
}

}  // namespace

std::optional<RunResult> proc_run_typed(const CapabilityRow& row, const ProcInputs& inputs) {
  if (row.typed == nullptr || row.typed_outputs.size() > MAX_TYPED_OUTPUTS) return std::nullopt;
  const TypedArgs args(row, inputs);
  if (!args.readable()) return std::nullopt;
  const std::size_t n = row.typed_output_count != nullptr ? row.typed_output_count(args) : row.typed_outputs.size();
  if (n > row.typed_outputs.size()) return std::nullopt;
  const std::span<const std::string_view> keys = row.typed_outputs.first(n);
  std::array<double, MAX_TYPED_OUTPUTS> first_values, second_values;
  const std::span<double> first(first_values.data(), n), second(second_values.data(), n);
  std::optional<PyStatus> ran = typed_run(row, args, false, first);
  if (!ran) return std::nullopt;
  if (!ran->ok()) return unsolved(PyErr(ran->error()));
  RunSolved solved{take_output_storage()};
  solved.outputs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // What add_output makes of a float.
    OutputEntry& e = solved.outputs.emplace_back();
    e.name.assign(keys[i]);
    e.number = json_number_of(value_float(first[i]));
    e.float_only = e.number.has_value();
    if (!e.float_only) e.value = value_to_json(value_float(first[i]));
  }

  // The re-run: typed again where it takes the call, else the compute function; compared in
  // floats where the budget allows, else by the general walk over the dicts they stand for.
  std::optional<PyStatus> again = typed_run(row, args, true, second);
  if (again && again->ok() && budget_allows_float_walk(n)) {
    double worst = 0.0;
    std::uint64_t ops = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = float_difference(first[i], second[i], ops);
      if (worst < d) worst = d;
    }
    count_walk(ops);
    return with_residual(std::move(solved), value_float(worst));
  }
  PyResult rerun = !again                 ? proc_rerun_row(row, inputs)
                   : !again->ok()         ? PyResult(PyErr(again->error()))
                                          : PyResult(typed_dict(keys, second));
  return with_residual(std::move(solved), proc_self_check(typed_dict(keys, first), rerun));
}

RunResult proc_run_wrapper(const CapabilityRow& row, PyResult first, const ProcInputs& inputs) {
  return proc_wrap_result(std::move(first), [&] { return proc_rerun_row(row, inputs); });
}
