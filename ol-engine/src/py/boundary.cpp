/*
 * Converts between the plain data of the procedure boundary and interpreter values: arguments
 * become values on the way in, and values become a JSON tree on the way out. value_to_json and
 * values_to_json_array call each other for nested containers and share a per-thread stack of the
 * containers being converted, so a cycle ends in null. Anything that JSON cannot hold also becomes
 * null, which is why no error is returned on this path.
 */
#include "py/boundary.h"

#include <algorithm>
#include <cmath>

#include "py/bignum.h"
#include "py/hooks.h"
#include "py/repr.h"
#include "pympf/mpf.h"

Value value_from_proc_arg(const ProcArg& arg) {
  switch (proc_arg_kind(arg)) {
    case ProcArgKind::Number: return value_float(std::get<0>(arg));
    case ProcArgKind::Integer: return value_int(std::get<1>(arg));
    case ProcArgKind::Text: return value_new_str(std::get<2>(arg));
    case ProcArgKind::Bool: return value_bool(std::get<3>(arg));
    case ProcArgKind::Vector: return value_new_float_list(std::get<4>(arg));
    // A matrix becomes a list with one float list per row, so it is then indexed as m[i][j].
    case ProcArgKind::Matrix: {
      const ProcMatrix& m = std::get<5>(arg);
      std::vector<Value> rows;
      rows.reserve(m.rows());
      for (std::size_t i = 0; i < m.rows(); ++i) rows.push_back(value_new_float_list(m.row(i)));
      return value_new_list(std::move(rows));
    }
    // An edge from a to b with weight 2.5 gives ("a", "b", 2.5), and without a weight ("a", "b");
    // readers must check the tuple's length.
    case ProcArgKind::Edges: {
      std::vector<Value> edges;
      edges.reserve(std::get<6>(arg).size());
      for (const Edge& e : std::get<6>(arg)) {
        std::vector<Value> t;
        t.reserve(e.weight ? 3 : 2);
        t.push_back(value_new_str(e.from));
        t.push_back(value_new_str(e.to));
        if (e.weight) t.push_back(value_float(*e.weight));
        edges.push_back(value_new_tuple(std::move(t)));
      }
      return value_new_list(std::move(edges));
    }
  }
  return value_none();
}

namespace {

Json float_json(double x) {
  // JSON has no number for NaN or an infinity.
  if (!std::isfinite(x)) return Json::null();
  if (x == 0.0) x = 0.0;  // -0.0 is written as 0.0
  Json j;
  float_repr_into(j.become_number(), x);
  return j;
}

// The lists, dicts and sets being converted on this thread: one met again inside itself is null.
thread_local std::vector<const Payload*> t_json_active;

}  // namespace

// Takes no borrow itself: a caller passing the items of a list or set holds one for the whole
// call.
std::vector<Json> values_to_json_array(std::span<const Value> values) {
  std::vector<Json> out;
  out.reserve(values.size());
  for (const Value& v : values) out.push_back(value_to_json(v));
  return out;
}

Json value_to_json(const Value& v) {
  switch (v.kind()) {
    case ValueKind::None:
    case ValueKind::Function:
    case ValueKind::Pattern:
    case ValueKind::Match: return Json::null();
    case ValueKind::Bool: return Json::boolean(v.as_bool());
    case ValueKind::SmallInt: return Json::number(int_to_text(v.as_int()));
    case ValueKind::BigInt: {
      // Text conversion fails above 4300 digits, and such an integer is written as null.
      auto t = bigint_to_text(value_bigint(v));
      if (!t.ok()) return Json::null();
      return Json::number(std::move(t).value());
    }
    case ValueKind::Float: return float_json(v.as_float());
    // Each part is judged alone, so an infinite real part gives a null "re" beside a normal "im".
    case ValueKind::Complex: {
      Json o = Json::object();
      o.add("re", float_json(v.complex_re()));
      o.add("im", float_json(v.complex_im()));
      return o;
    }
    case ValueKind::Fraction: return float_json(rational_to_f64(value_fraction(v)));
    case ValueKind::Mpf: return float_json(mpf_to_f64(value_mpf(v)));
    case ValueKind::Str: return Json::string(v.str_string());
    case ValueKind::List:
    case ValueKind::Set: {
      // The guard covers nesting only. In [a, a] the list a is written twice, because the first
      // visit has ended when the second starts.
      VisitGuard guard(t_json_active, v.payload());
      if (guard.again) return Json::null();
      ReadBorrow r(v.list());
      return Json::array(values_to_json_array(v.list().items));
    }
    // Needs no guard: a list holding a tuple that holds the list is caught when the list comes
    // round again.
    case ValueKind::Tuple: return Json::array(values_to_json_array(v.tuple().items));
    case ValueKind::Dict: {
      VisitGuard guard(t_json_active, v.payload());
      if (guard.again) return Json::null();
      ReadBorrow r(v.dict());
      Json o = Json::object();
      for (const auto& [key, val] : v.dict().items) {
        std::string name = value_to_str(key);
        Json j = value_to_json(val);
        auto& members = o.members();
        // Different keys can share one text: {1: x, "1": y} gives a single member "1" with value
        // y, at the place of the first.
        auto it = std::find_if(members.begin(), members.end(), [&](const JsonMember& m) { return m.first == name; });
        if (it != members.end()) {
          it->second = std::move(j);
        } else {
          o.add(std::move(name), std::move(j));
        }
      }
      return o;
    }
    case ValueKind::Expr:
    case ValueKind::Poly: return sym_to_json(v);
  }
  return Json::null();
}

// The position moves on before the kind is tested, so the next call resumes after the returned
// element. An empty Str is still a present result; only nullopt means the end.
std::optional<std::string> StrItems::next() {
  while (pos_ < values_.size()) {
    const Value& v = values_[pos_++];
    if (v.is(ValueKind::Str)) return v.str_string();
  }
  return std::nullopt;
}
