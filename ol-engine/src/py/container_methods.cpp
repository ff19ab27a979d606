// The methods of lists, tuples, dicts and sets. Members and keys are found by a scan from the
// first with value_eq(stored, probe). Arguments are read in full (iterated, converted) before the
// receiver is written, and comparisons run under read borrows only: a container may be given
// itself as an argument (l.extend(l) doubles l once, d.update(d) and s.update(s) change nothing).
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "py/builtins.h"
#include "py/compare.h"
#include "py/methods.h"
#include "py/repr.h"

namespace {

using Args = std::span<const Value>;

// Position of the first element equal to x.
std::optional<std::size_t> find_in(const std::vector<Value>& items, const Value& x) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (value_eq(items[i], x)) return i;
  }
  return std::nullopt;
}

// The read borrow ends on return, so the caller can take a write borrow next. The position holds
// only until the list is changed.
std::optional<std::size_t> find_in_list(const PyList& l, const Value& x) {
  ReadBorrow r(l);
  return find_in(l.items, x);
}

bool contains(const std::vector<Value>& items, const Value& x) { return find_in(items, x).has_value(); }

std::size_t list_len(const PyList& l) {
  ReadBorrow r(l);
  return l.items.size();
}

// Copies the elements so that callers can go on comparing or building without holding a borrow.
std::vector<Value> snapshot(const PyList& l) {
  ReadBorrow r(l);
  return l.items;
}

// Does not look for duplicates; callers that keep elements distinct search first.
void push(PyList& l, Value v) {
  WriteBorrow w(l);
  l.items.push_back(std::move(v));
}

// Removes and returns the element at i (dropped by the caller after the borrow ended).
Value take_at(PyList& l, std::size_t i) {
  WriteBorrow w(l);
  // i must be in range, which callers ensure. The erase shifts later elements down, keeping their
  // order, so taking from the front costs time in proportion to the length.
  Value v = std::move(l.items[i]);
  l.items.erase(l.items.begin() + static_cast<std::ptrdiff_t>(i));
  return v;
}

// Replaces the elements; the old ones are dropped after the borrow ended.
void replace_items(PyList& l, std::vector<Value> items) {
  std::vector<Value> old;
  {
    WriteBorrow w(l);
    old = std::exchange(l.items, std::move(items));
  }
}

PyResult none() { return value_none(); }

// index and count of a list or a tuple, over a snapshot of the elements.
PyResult index_or_count(const Value& seq, std::string_view name, Args args, bool index) {
  PY_TRY(x, method_arg(args, 0, name));
  PY_TRY(items, value_iter(seq));
  if (index) {
    if (auto i = find_in(items, x)) return value_int(static_cast<std::int64_t>(*i));
    return value_error(value_repr(x) + " is not in list");
  }
  std::int64_t n = 0;
  // Counts by value_eq, which ignores the difference between number kinds: [1, True, 1.0].count(1)
  // is 3.
  for (const Value& e : items) n += value_eq(e, x) ? 1 : 0;
  return value_int(n);
}

}  // namespace

PyResult tuple_method(const Value& t, std::string_view name, std::span<const Value> args) {
  if (name == "index") return index_or_count(t, name, args, true);
  if (name == "count") return index_or_count(t, name, args, false);
  return unsupported_error("method ." + std::string(name));
}

// Picks the method by comparing names in turn. Besides Python's list methods it serves popleft,
// add, discard and update, the last three treating the list as a collection without duplicates.
PyResult list_method(const Value& self, std::string_view name, std::span<const Value> args) {
  PyList& l = self.list();
  if (name == "index") return index_or_count(self, name, args, true);
  if (name == "count") return index_or_count(self, name, args, false);
  if (name == "append") {
    PY_TRY(x, method_arg(args, 0, name));
    push(l, std::move(x));
    return none();
  }
  if (name == "extend") {
    PY_TRY(x, method_arg(args, 0, name));
    PY_TRY(items, value_iter(x));
    WriteBorrow w(l);
    // The size is checked before the first push, so a refused extend leaves the list as it was.
    if (!seq_fits(l.items.size() + items.size(), sizeof(Value))) return memory_error();
    for (Value& v : items) l.items.push_back(std::move(v));
    return none();
  }
  if (name == "insert") {
    auto n = static_cast<std::int64_t>(list_len(l));
    PY_TRY(iv, method_arg(args, 0, name));
    PY_TRY(i, value_to_i64(iv));
    // An index outside the list is clamped, not refused. With three elements, -1 becomes 2, -5
    // becomes 0 and 10 becomes 3, which appends.
    if (i < 0) i = std::max<std::int64_t>(i + n, 0);
    if (i > n) i = n;
    PY_TRY(x, method_arg(args, 1, name));
    WriteBorrow w(l);
    l.items.insert(l.items.begin() + i, std::move(x));
    return none();
  }
  if (name == "pop") {
    auto n = static_cast<std::int64_t>(list_len(l));
    // An empty list is refused before the argument is read, so n - 1 below is a valid position.
    if (n == 0) return index_error();
    std::int64_t i = n - 1;
    if (!args.empty()) {
      PY_TRY(k, value_to_i64(args[0]));
      // Unlike insert, pop refuses a position outside the list. With three elements, -3 becomes 0,
      // while 3 and -4 give an index error.
      if (k < 0) k += n;
      if (k < 0 || k >= n) return index_error();
      i = k;
    }
    return take_at(l, static_cast<std::size_t>(i));
  }
  if (name == "popleft") {
    if (list_len(l) == 0) return index_error();
    return take_at(l, 0);
  }
  // Both names delete the first match only; they differ in that remove reports a missing element
  // and discard ignores it.
  if (name == "remove" || name == "discard") {
    PY_TRY(x, method_arg(args, 0, name));
    auto i = find_in_list(l, x);
    if (i) {
      take_at(l, *i);
    } else if (name == "remove") {
      return value_error("list.remove(x): x not in list");
    }
    return none();
  }
  if (name == "add") {
    PY_TRY(x, method_arg(args, 0, name));
    // An equal element already stored stays in place, so adding 1.0 to [1] leaves the 1.
    if (!find_in_list(l, x)) push(l, std::move(x));
    return none();
  }
  if (name == "update") {
    PY_TRY(x, method_arg(args, 0, name));
    PY_TRY(items, value_iter(x));
    // Each item is checked against the list as grown so far, so repeats within the argument are
    // dropped too: [1] updated with [2, 2, 3] becomes [1, 2, 3].
    for (Value& v : items) {
      if (!find_in_list(l, v)) push(l, std::move(v));
    }
    return none();
  }
  if (name == "reverse") {
    WriteBorrow w(l);
    std::reverse(l.items.begin(), l.items.end());
    return none();
  }
  if (name == "clear") {
    replace_items(l, {});
    return none();
  }
  if (name == "copy") return value_new_list(snapshot(l));
  return unsupported_error("method ." + std::string(name));
}

PyResult dict_method(const Value& self, std::string_view name, std::span<const Value> args) {
  PyDict& d = self.dict();
  // Returns a position, not a reference, so no borrow outlives the search. It must be used before
  // the dict is next written.
  auto find_key = [&](const Value& k) -> std::optional<std::size_t> {
    ReadBorrow r(d);
    for (std::size_t i = 0; i < d.items.size(); ++i) {
      if (value_eq(d.items[i].first, k)) return i;
    }
    return std::nullopt;
  };
  auto pairs = [&]() {
    ReadBorrow r(d);
    return d.items;
  };
  if (name == "get") {
    PY_TRY(k, method_arg(args, 0, name));
    if (auto i = find_key(k)) {
      ReadBorrow r(d);
      return d.items[*i].second;
    }
    // Without a default a missing key gives None, whereas pop below reports a key error.
    return args.size() >= 2 ? args[1] : value_none();
  }
  if (name == "pop") {
    PY_TRY(k, method_arg(args, 0, name));
    if (auto i = find_key(k)) {
      // Declared outside the block so that the removed key and value outlive the write borrow.
      std::pair<Value, Value> removed;
      {
        WriteBorrow w(d);
        removed = std::move(d.items[*i]);
        d.items.erase(d.items.begin() + static_cast<std::ptrdiff_t>(*i));
      }
      // The explicit move is needed: a member of a local object is not moved from automatically on
      // return.
      return std::move(removed.second);
    }
    if (args.size() >= 2) return args[1];
    return py_err(PyErrKind::Key, value_repr(k));
  }
  if (name == "update") {
    PY_TRY(other, method_arg(args, 0, name));
    // Only a dict is accepted; a sequence of key and value pairs is refused.
    if (!other.is(ValueKind::Dict)) return unsupported_error("dict.update with a non-dict");
    std::vector<std::pair<Value, Value>> from;
    {
      // The pairs are copied and the borrow released before value_setitem writes, because other
      // may be this very dict.
      ReadBorrow r(other.dict());
      from = other.dict().items;
    }
    for (auto& [k, v] : from) {
      // Pairs are stored one at a time, so if one fails, those before it stay in the dict.
      PY_TRY(done, value_setitem(self, k, std::move(v)));
      (void)done;
    }
    return none();
  }
  // The result is a new list, not a live view as in Python 3: keys added to the dict later do not
  // show up in it.
  if (name == "keys" || name == "values") {
    bool keys = name == "keys";
    std::vector<Value> out;
    ReadBorrow r(d);
    out.reserve(d.items.size());
    for (const auto& [k, v] : d.items) out.push_back(keys ? k : v);
    return value_new_list(std::move(out));
  }
  if (name == "items") {
    std::vector<Value> out;
    ReadBorrow r(d);
    out.reserve(d.items.size());
    for (const auto& [k, v] : d.items) out.push_back(value_new_tuple({k, v}));
    return value_new_list(std::move(out));
  }
  if (name == "copy") return value_new_dict(pairs());
  if (name == "clear") {
    std::vector<std::pair<Value, Value>> old;
    {
      WriteBorrow w(d);
      old.swap(d.items);
    }
    return none();
  }
  return unsupported_error("method ." + std::string(name));
}

// Works from a copy of the members taken at the start. Queries and new sets are computed from that
// copy, and the updating methods write their finished result back in one step.
PyResult set_method(const Value& self, std::string_view name, std::span<const Value> args) {
  PySet& s = self.set();
  // Positions in this copy match those in s until s is written, which lets remove and discard
  // search here and erase there. The copy is made on every call, whatever the name.
  const std::vector<Value> members = snapshot(s);

  if (name == "add") {
    PY_TRY(x, method_arg(args, 0, name));
    if (!contains(members, x)) push(s, std::move(x));
    return none();
  }
  if (name == "pop") {
    if (members.empty()) return py_err(PyErrKind::Key, "'pop from an empty set'");
    // Takes the first stored member. As push appends and take_at keeps the order, that is the one
    // that has been stored longest.
    return take_at(s, 0);
  }
  if (name == "remove" || name == "discard") {
    PY_TRY(x, method_arg(args, 0, name));
    if (auto i = find_in(members, x)) {
      take_at(s, *i);
    } else if (name == "remove") {
      return py_err(PyErrKind::Key, value_repr(x));
    }
    return none();
  }

  // Every other name reads all its arguments first, so a bad argument is reported even for a
  // name the set does not have.
  std::vector<std::vector<Value>> argv;
  argv.reserve(args.size());
  for (const Value& a : args) {
    PY_TRY(items, value_iter(a));
    argv.push_back(std::move(items));
  }
  // Checks against the growing result, so repeats within or between arguments are dropped: {1, 2}
  // with [2, 3] and [3, 4] gives 1, 2, 3, 4. Members come first and win over equal arguments.
  auto united = [&]() {
    std::vector<Value> out = members;
    for (const auto& a : argv) {
      for (const Value& v : a) {
        if (!contains(out, v)) out.push_back(v);
      }
    }
    return out;
  };
  // With true, keeps the members found in every argument; with false, those found in none. For {1,
  // 2, 3} with [1, 2] and [2], true gives {2} and false gives {3}. Without arguments both keep all
  // members.
  auto filtered = [&](bool keep_when_in_every) {
    std::vector<Value> out;
    for (const Value& m : members) {
      bool keep = true;
      for (const auto& a : argv) {
        bool in = contains(a, m);
        if (keep_when_in_every ? !in : in) {
          keep = false;
          break;
        }
      }
      if (keep) out.push_back(m);
    }
    return out;
  };

  if (name == "update") {
    // united() finishes before replace_items takes its write borrow, so no comparison runs while s
    // is being written.
    replace_items(s, united());
    return none();
  }
  if (name == "copy") return value_new_set(members);
  if (name == "clear") {
    replace_items(s, {});
    return none();
  }
  if (name == "union") return value_new_set(united());
  if (name == "intersection") return value_new_set(filtered(true));
  if (name == "intersection_update") {
    replace_items(s, filtered(true));
    return none();
  }
  if (name == "difference") return value_new_set(filtered(false));
  if (name == "difference_update") {
    replace_items(s, filtered(false));
    return none();
  }
  if (name == "symmetric_difference") {
    if (argv.empty()) return type_error("symmetric_difference() missing an argument");
    // The argument may repeat a value, and the second loop checks only against members, so without
    // this step {1, 2} with [2, 3, 3] would give 3 twice instead of {1, 3}.
    std::vector<Value> b = dedupe_values(argv[0]);
    std::vector<Value> out;
    for (const Value& m : members) {
      if (!contains(b, m)) out.push_back(m);
    }
    for (const Value& v : b) {
      if (!contains(members, v)) out.push_back(v);
    }
    return value_new_set(std::move(out));
  }
  if (name == "issubset") {
    if (members.empty()) return value_bool(true);
    if (argv.empty()) return type_error("issubset() missing an argument");
    for (const Value& m : members) {
      if (!contains(argv[0], m)) return value_bool(false);
    }
    return value_bool(true);
  }
  if (name == "isdisjoint") {
    if (argv.empty()) return type_error("isdisjoint() missing an argument");
    // Stops at the first shared element; an empty set or an empty argument gives true.
    for (const Value& m : members) {
      if (contains(argv[0], m)) return value_bool(false);
    }
    return value_bool(true);
  }
  if (name == "issuperset") {
    if (argv.empty()) return type_error("issuperset() missing an argument");
    // The scan runs over the argument, so repeats in it do no harm and an empty argument gives
    // true.
    for (const Value& v : argv[0]) {
      if (!contains(members, v)) return value_bool(false);
    }
    return value_bool(true);
  }
  return unsupported_error("method set." + std::string(name));
}
