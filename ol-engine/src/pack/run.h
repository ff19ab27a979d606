// What the engine hands the model library's dispatcher and what it gets back.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"
#include "procarg.h"

// Equal symbols, compared byte by byte: input and output symbols are a few bytes long, shorter
// than a call of memcmp.
inline bool same_symbol(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The coerced inputs of one call, by input name: a name given twice keeps one entry, its last
// value. A call has a handful of inputs, so the entries stand in one flat list in the order they
// were first set and are found by comparing names (no hashing, one allocation for the list);
// users look inputs up by name and rely on no order.
class ProcInputs {
 public:
  using Entry = std::pair<std::string, ProcArg>;
  using const_iterator = std::vector<Entry>::const_iterator;
  using iterator = std::vector<Entry>::iterator;

  ProcInputs() = default;
  ProcInputs(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) insert_or_assign(e.first, e.second);
  }

  void reserve(std::size_t n) { entries_.reserve(n); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    at_.fill(0);
    named_ = 0;
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }

  const_iterator find(std::string_view name) const {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (same_symbol(it->first, name)) return it;
    return entries_.end();
  }
  iterator find(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (same_symbol(it->first, name)) return it;
    return entries_.end();
  }
  std::size_t count(std::string_view name) const { return find(name) == end() ? 0 : 1; }
  const ProcArg& at(std::string_view name) const {
    auto it = find(name);
    if (it == end()) throw std::out_of_range("no input of that name");
    return it->second;
  }

  // Sets the entry of `name`, replacing an earlier value in its place.
  template <class Arg>
  void insert_or_assign(std::string_view name, Arg&& arg) {
    if (auto it = find(name); it != end()) {
      it->second = std::forward<Arg>(arg);
    } else {
      entries_.emplace_back(std::string(name), std::forward<Arg>(arg));
      ++named_;
    }
  }
  // The same for the input declared at `position` of the capability's input list (the same name
  // always at the same position), which find_at then finds without comparing other names.
  template <class Arg>
  void insert_or_assign_at(std::size_t position, std::string_view name, Arg&& arg) {
    if (position < POSITIONS && at_[position] != 0) {
      entries_[at_[position] - 1].second = std::forward<Arg>(arg);
      return;
    }
    if (position >= POSITIONS || entries_.size() >= 255) return insert_or_assign(name, std::forward<Arg>(arg));
    // Set at a position so far: an entry of this name would stand at this position.
    if (named_ > 0)
      if (auto it = find(name); it != end()) {
        it->second = std::forward<Arg>(arg);
        return;
      }
    entries_.emplace_back(std::string(name), std::forward<Arg>(arg));
    at_[position] = static_cast<std::uint8_t>(entries_.size());
  }
  // The same for a Number argument and a Text argument, made in place.
  void insert_or_assign_number_at(std::size_t position, std::string_view name, double x) {
    emplace_at<0>(position, name, x);
  }
  void insert_or_assign_text_at(std::size_t position, std::string_view name, std::string_view text) {
    emplace_at<2>(position, name, text);
  }
  // The argument of `name`, the input declared at `position`, or null.
  const ProcArg* find_at(std::size_t position, std::string_view name) const {
    if (position < POSITIONS && at_[position] != 0) {
      const Entry& e = entries_[at_[position] - 1];
      if (same_symbol(e.first, name)) return &e.second;
    }
    const auto it = find(name);
    return it == end() ? nullptr : &it->second;
  }
  // Adds the entry of `name` unless there is one; whether it was added.
  template <class Arg>
  bool emplace(std::string_view name, Arg&& arg) {
    if (find(name) != end()) return false;
    entries_.emplace_back(std::string(name), std::forward<Arg>(arg));
    ++named_;
    return true;
  }

 private:
  static constexpr std::size_t POSITIONS = 16;

  // insert_or_assign_at of the argument of alternative I made from `made`, made in its place.
  template <std::size_t I, class Made>
  void emplace_at(std::size_t position, std::string_view name, Made made) {
    if (position < POSITIONS && at_[position] != 0) {
      entries_[at_[position] - 1].second.template emplace<I>(made);
      return;
    }
    if (position >= POSITIONS || entries_.size() >= 255 || named_ > 0)
      return insert_or_assign_at(position, name, ProcArg(std::in_place_index<I>, made));
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple(std::in_place_index<I>, made));
    at_[position] = static_cast<std::uint8_t>(entries_.size());
  }

  std::vector<Entry> entries_;
  std::array<std::uint8_t, POSITIONS> at_{};  // entry index + 1 of the input set at each position, 0: none
  std::size_t named_ = 0;                     // entries set by name alone
};

// One output of a solved call: str() of the result dict's key and its value as JSON; for a value
// made from a float or an int, also the number that JSON text reads as (absent otherwise). The
// JSON value of a finite float is the number's shortest text, which the response writes from the
// number itself: such an entry may leave `value` unmade (`float_only`) until json() asks for it.
struct OutputEntry {
  std::string name;
  Json value;
  std::optional<double> number = std::nullopt;
  bool float_only = false;  // `value` is not made; it is the number of a finite float
  // The JSON value (made from the number for a float_only entry).
  Json json() const;
  // The same, taking the made value over.
  Json take_json();
};

// The dispatcher's answer.
struct RunNotHandled {};
struct RunRefused {
  std::string message;
};
struct RunSolved {
  std::vector<OutputEntry> outputs;  // in the order of the procedure's result
  double residual = 0.0;             // largest relative difference of the self-check; NaN if it failed
};
using RunResult = std::variant<RunNotHandled, RunRefused, RunSolved>;

// The dispatcher: capability id and inputs to its answer, on the caller's thread.
using ProcRunner = std::function<RunResult(std::string_view key, const ProcInputs& inputs)>;
