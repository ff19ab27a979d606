// The procedure road: every stated input is read by its declared type, the required inputs,
// whole-number kinds and conditions are checked, and the procedure runs, through the model
// library's dispatcher or, for a procedure that is not native, from its output formulas. The
// first failing step decides the outcome.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unicode/uchar.h>

#include "coerce/coerce.h"
#include "decimal.h"
#include "engine/quantity.h"
#include "engine/solve.h"
#include "expr/bounds.h"
#include "expr/eval.h"
#include "py/repr.h"
#include "text.h"
#include "units.h"

using namespace std::string_view_literals;

namespace {

constexpr const char* kDefect =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it with the question.";
constexpr const char* kWithheld = "I computed a value but it did not pass the checks, so I am not showing it.";

using SiList = std::vector<std::pair<std::string, double>>;

SolveOutcome invalid(std::string message) { return make_outcome("INVALID_INPUT", std::move(message)); }

}  // namespace

SolveOutcome internal_error_outcome() { return make_outcome("INTERNAL_ERROR", kDefect); }

std::string blanks_for_underscores(std::string s) {
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

SolveOutcome unknown_capability_outcome(std::string_view key) {
  return invalid("unknown capability " + text_in_quotes_for_message(key));
}

SolveOutcome not_an_input_outcome(std::string_view name, std::string_view key, const std::string& declared) {
  return invalid(text_in_quotes_for_message(name) + " is not an input of " + std::string(key) + ". It takes: " + declared +
                 ".");
}

SolveOutcome bad_quantity_outcome(const std::string& name, const InputValue& v, const PackKind& k) {
  return invalid("cannot read " + name + "=" + input_value_text(v) + ": give a number and a unit of " +
                 blanks_for_underscores(k.name) + " (e.g. '3 " + k.unit + "').");
}

namespace {

SolveOutcome refusal_outcome(const ProcedureSpec& spec, const SiList& si, const std::string& text) {
  SolveOutcome o = invalid(spec.name + ": " + text + ".");
  o.si = si;
  o.solved_for = spec.primary;
  return o;
}

// A plain number stated as text: blanks anywhere are ignored, "a/b" is a fraction, and a "%"
// right after the number divides it by 100 ("2%" is 0.02): a plain number is dimensionless, so a
// percentage of it is the fraction the procedures take.
std::optional<double> plain_number_text(std::string_view text) {
  // The text without white space, and whether it holds a letter other than "e" and "E": byte by
  // byte for an ASCII text (where the white space is 9-13 and 32 and the letters are A-Z, a-z),
  // without a copy when it holds no blank; else by code points.
  std::string kept;
  std::string_view rest = text;
  bool alphabetic = false, ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    bool blanks = false;
    for (char c : text) {
      blanks = blanks || is_unicode_white_space(static_cast<unsigned char>(c));
      const char lower = static_cast<char>(c | 0x20);
      alphabetic = alphabetic || (lower >= 'a' && lower <= 'z' && lower != 'e');
    }
    if (blanks) {
      for (char c : text)
        if (!is_unicode_white_space(static_cast<unsigned char>(c))) kept += c;
      rest = kept;
    }
  } else {
    for (char32_t c : str_to_chars(text)) {
      if (is_unicode_white_space(c)) continue;
      if (c != 'e' && c != 'E' && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) alphabetic = true;
      append_utf8(kept, c);
    }
    rest = kept;
  }
  const bool percent = !rest.empty() && rest.back() == '%';
  if (percent) rest.remove_suffix(1);
  double value = 0.0;
  std::size_t slash = rest.find('/');
  if (slash != std::string_view::npos) {
    FloatLiteral num = read_float_literal(rest.substr(0, slash));
    FloatLiteral den = read_float_literal(rest.substr(slash + 1));
    if (!num.ok() || !den.ok() || den.value == 0.0) return std::nullopt;
    value = num.value / den.value;
  } else {
    if (rest.empty() || alphabetic) return std::nullopt;
    FloatLiteral lit = read_float_literal(rest);
    if (!lit.ok()) return std::nullopt;
    value = lit.value;
  }
  return percent ? value / 100 : value;
}

// A clock time "hh:mm" (blanks anywhere ignored; hours of one or more digits, minutes of two) as
// decimal hours, hours plus minutes / 60: "14:30" is 14.5. None for a text of another form, and
// for minutes of 60 or more, which set `bad_minutes`.
std::optional<double> clock_time_text(std::string_view text, bool& bad_minutes) {
  std::string s;
  for (char32_t c : str_to_chars(text))
    if (!is_unicode_white_space(c)) append_utf8(s, c);
  const std::size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || s.size() != colon + 3) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i != colon && (s[i] < '0' || s[i] > '9')) return std::nullopt;
  const int minutes = (s[colon + 1] - '0') * 10 + (s[colon + 2] - '0');
  if (minutes >= 60) {
    bad_minutes = true;
    return std::nullopt;
  }
  return read_float_literal(std::string_view(s).substr(0, colon)).value + minutes / 60.0;
}

// Whether a plain number stated as text ends in "%" (blanks after it ignored).
bool percent_text(const InputValue& v) {
  if (input_kind(v) != InputKind::Text) return false;
  const std::string_view t = trim_unicode_white_space(std::get<std::string>(v));
  return !t.empty() && t.back() == '%';
}

std::optional<double> plain_number(const InputValue& v) {
  switch (input_kind(v)) {
    case InputKind::Text: return plain_number_text(std::get<std::string>(v));
    case InputKind::Int: return static_cast<double>(std::get<std::int64_t>(v));
    case InputKind::Float: return std::get<double>(v);
    case InputKind::Json: {
      const Json& j = std::get<Json>(v);
      if (j.is_bool()) return j.as_bool() ? 1.0 : 0.0;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The real value of a condition's formula, or NaN when it fails or is not real.
double condition_value(const FormulaExpr& diff, const FormulaBindings& bindings) {
  auto r = eval_expr_complex(diff, bindings);
  if (!r.ok()) return NAN;
  ComplexF64 z = *r.value;
  if (std::fabs(z.im) > 1e-12 * std::max(1.0, std::fabs(z.re))) return NAN;
  return z.re;
}

bool condition_holds(const std::string& op, double v) {
  if (op == ">") return v > 0;
  if (op == "<") return v < 0;
  if (op == ">=") return v >= 0;
  if (op == "<=") return v <= 0;
  if (op == "!=") return std::fabs(v) > 1e-12;
  return false;
}

const OutputSpec* find_output(const ProcedureSpec& spec, std::string_view symbol) {
  for (const OutputSpec& o : spec.outputs)
    if (o.symbol == symbol) return &o;
  return nullptr;
}

}  // namespace

Json OutputEntry::json() const {
  if (!float_only) return value;
  Json j;
  float_repr_into(j.become_number(), *number);
  return j;
}

Json OutputEntry::take_json() { return float_only ? json() : std::move(value); }

namespace {

// A text written over `to` where it differs: an outcome refilled from the same procedure mostly
// holds its fixed texts already, and comparing costs less than copying.
[[gnu::always_inline]] inline void keep_text(std::string& to, std::string_view text) {
  if (std::string_view(to) != text) to.assign(text);
}

// keep_text for a symbol or a unit, a few bytes long.
[[gnu::always_inline]] inline void keep_symbol(std::string& to, std::string_view text) {
  if (!same_symbol(to, text)) to.assign(text);
}

// A float's shortest text written over `to`, in its place where it has the same length (the same
// output again mostly has).
void keep_float_text(std::string& to, double x) {
  char buf[FLOAT_REPR_MAX];
  const std::size_t n = static_cast<std::size_t>(float_repr_to(buf, x) - buf);
  if (to.size() == n) {
    std::memcpy(to.data(), buf, n);
  } else {
    to.assign(buf, n);
  }
}

// The outcome's rows of a run's outputs written over `rows`: a row already there keeps the
// storage of its texts (a float's text is written into its value's own), so that an outcome
// refilled in place allocates only where a text outgrows what it had.
void output_rows_into(std::vector<OutputRow>& rows, const Pack& pack, const ProcedureSpec& spec,
                      std::vector<OutputEntry>& entries) {
  rows.resize(entries.size());
  const OutcomeTail* tail = spec.outcome_tail.get();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    OutputEntry& e = entries[i];
    OutputRow& row = rows[i];
    if (tail != nullptr) {
      // The units of the declared outputs, as the loader found them for the record (the output
      // of the same place first: the usual order).
      const std::string* unit = nullptr;
      if (i < tail->rows.size() && same_symbol(tail->rows[i].symbol, e.name)) {
        unit = &tail->rows[i].unit;
      } else {
        for (const OutcomeTail::Row& r : tail->rows)
          if (r.symbol == e.name) {
            unit = &r.unit;
            break;
          }
      }
      if (unit != nullptr) {
        keep_symbol(row.unit, *unit);
      } else {
        row.unit.clear();
      }
    } else if (const OutputSpec* o = find_output(spec, e.name)) {
      row.unit = kind_unit_text(pack, o->kind);
    } else {
      row.unit.clear();
    }
    keep_symbol(row.name, e.name);
    if (e.float_only && (row.value.is_number() || row.value.is_string() || row.value.is_null())) {
      // A value without items or members: its text becomes the float's.
      keep_float_text(row.value.become_number(), *e.number);
    } else {
      row.value = e.take_json();
    }
  }
}

std::vector<OutputRow> output_rows(const Pack& pack, const ProcedureSpec& spec, std::vector<OutputEntry> entries) {
  std::vector<OutputRow> rows;
  output_rows_into(rows, pack, spec, entries);
  return rows;
}

[[gnu::always_inline]] inline void assign_text(std::optional<std::string>& to, std::string_view text) {
  if (to) {
    keep_text(*to, text);
  } else {
    to.emplace(text);
  }
}

// finish_outcome's outcome written over `o`, whose values (for a passed self-check) and si
// already hold the rows and the SI values; its texts and lists are assigned in place. `entries`,
// when given, are the run's outputs the rows were made from (row by row): a float's number is then
// taken as it is instead of reading its text back (the shortest text reads back as that number).
void finish_in_place(SolveOutcome& o, const ProcedureSpec& spec, bool passed, const Pack& pack,
                     const std::vector<OutputEntry>* entries = nullptr) {
  keep_text(o.outcome, passed ? "SOLVED"sv : "INTERNAL_ERROR"sv);
  keep_text(o.message, passed ? ""sv : std::string_view(kWithheld));
  o.value.reset();
  if (passed) {
    for (std::size_t i = 0; i < o.values.size(); ++i) {
      const OutputRow& r = o.values[i];
      if (!same_symbol(r.name, spec.primary)) continue;
      if (entries != nullptr && (*entries)[i].float_only) {
        o.value = *(*entries)[i].number;
      } else if (r.value.is_number()) {
        if (auto d = r.value.as_f64(); d && std::isfinite(*d)) o.value = *d;
      }
      break;
    }
  } else {
    o.values.clear();
  }
  const OutputSpec* primary = find_output(spec, spec.primary);
  if (!primary) {
    assign_text(o.unit, ""sv);
  } else if (const OutcomeTail* tail = spec.outcome_tail.get();
             tail != nullptr && tail->rows.size() == spec.outputs.size()) {
    // The unit the loader found for that output's kind.
    assign_text(o.unit, tail->rows[static_cast<std::size_t>(primary - spec.outputs.data())].unit);
  } else {
    o.unit = kind_unit_text(pack, primary->kind);
  }
  assign_text(o.solved_for, spec.primary);
  assign_text(o.target, spec.primary);
  if (spec.outputs.empty()) {
    o.phrase.clear();
  } else {
    keep_text(o.phrase, spec.outputs.front().meaning);
  }
  if (o.assumptions.size() == spec.assumptions.size()) {
    for (std::size_t i = 0; i < o.assumptions.size(); ++i) keep_text(o.assumptions[i], spec.assumptions[i]);
  } else {
    o.assumptions = spec.assumptions;
  }
  keep_text(o.name, spec.name);
  if (o.tail != spec.outcome_tail) o.tail = spec.outcome_tail;
  keep_text(o.equation, spec.method);
}

SolveOutcome finish_outcome(const ProcedureSpec& spec, std::vector<OutputRow> rows, SiList si, double residual,
                            const Pack& pack) {
  const bool passed = residual <= RESIDUAL_TOLERANCE;  // false for NaN
  SolveOutcome o;
  if (passed) o.values = std::move(rows);
  o.si = std::move(si);
  finish_in_place(o, spec, passed, pack);
  return o;
}

// The shortest text that reads back to the same double, as a JSON number.
Json json_double(double x) {
  if (x == 0.0) x = 0.0;  // a negative zero is written as zero
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return Json::number(std::string(buf, r.ptr));
}

// Computes a procedure that is not native from its output formulas, with its equations as the
// self-check.
SolveOutcome run_formulas(const Pack& pack, const ProcedureSpec& spec, const FormulaBindings& bindings,
                          const SiList& si) {
  std::vector<OutputRow> rows;
  for (const OutputSpec& out : spec.outputs) {
    if (!out.expr) return internal_error_outcome();
    auto r = eval_expr_complex(*out.expr, bindings);
    if (!r.ok()) return internal_error_outcome();
    ComplexF64 z = *r.value;
    if (!std::isfinite(z.re) || !std::isfinite(z.im)) return internal_error_outcome();
    if (std::fabs(z.im) > 1e-12 * std::max(1.0, std::fabs(z.re)))
      return refusal_outcome(spec, si, out.symbol + " has no real value for these inputs");
    if (z.re == 0.0 || std::fpclassify(z.re) == FP_SUBNORMAL) {
      std::optional<double> m = formula_log10_magnitude(*out.expr, bindings);
      if (m && std::isfinite(*m) && *m < -307) {
        double rounded = std::round(*m);  // half away from zero
        return refusal_outcome(spec, si,
                               "with these inputs, " + out.symbol + " comes out at about 1e" +
                                   std::to_string(static_cast<long long>(rounded)) +
                                   ", smaller than the smallest number this program can represent (about 1e-308): "
                                   "it is effectively zero");
      }
    }
    rows.push_back(OutputRow{out.symbol, json_double(z.re), kind_unit_text(pack, out.kind)});
  }
  FormulaBindings check = bindings;
  for (const OutputRow& row : rows) {
    auto d = row.value.as_f64();
    check.insert_or_assign(row.name, d && std::isfinite(*d) ? *d : NAN);
  }
  double residual = 0.0;
  for (const EquationSpec& eq : spec.equations) {
    auto l = eval_expr_complex(eq.lhs, check);
    auto r = eval_expr_complex(eq.rhs, check);
    double term = HUGE_VAL;
    if (l.ok() && r.ok()) {
      const ComplexF64 a = *l.value, b = *r.value;
      term = std::hypot(a.re - b.re, a.im - b.im) / std::max(1.0, std::hypot(a.re, a.im) + std::hypot(b.re, b.im));
    }
    if (term > residual) residual = term;  // a NaN term leaves it unchanged
  }
  return finish_outcome(spec, std::move(rows), si, residual, pack);
}

std::string declared_inputs_text(const ProcedureSpec& spec) {
  std::string out;
  for (std::size_t i = 0; i < spec.inputs.size(); ++i) {
    if (i > 0) out += ", ";
    out += spec.inputs[i].symbol + " (" + spec.inputs[i].meaning + ")";
  }
  return out;
}

// units_parse of a unit text, the results for the texts met last kept per thread (the same few
// units come with request after request; the reading depends on the text alone).
const UnitParseResult& parsed_unit(std::string_view text) {
  constexpr std::size_t KEPT = 32, LONGEST = 64;
  thread_local std::vector<std::pair<std::string, UnitParseResult>> kept;
  for (const auto& [t, r] : kept)
    if (same_symbol(t, text)) return r;
  thread_local UnitParseResult fresh;
  if (text.size() > LONGEST) return fresh = units_parse(text);
  if (kept.size() == KEPT) kept.erase(kept.begin());
  kept.emplace_back(std::string(text), units_parse(text));
  return kept.back().second;
}

// The position of the first declared input with this symbol, or none.
std::optional<std::size_t> find_input(const ProcedureSpec& spec, std::string_view symbol) {
  for (std::size_t i = 0; i < spec.inputs.size(); ++i)
    if (same_symbol(spec.inputs[i].symbol, symbol)) return i;
  return std::nullopt;
}

// The numeric inputs' SI values in the order of their first statement, each with the position of
// its declared input (whose symbol is the stated name).
struct StatedNumber {
  std::size_t input;
  double value;
};
// At most one per declared input: in place for the usual counts, beyond them in a vector.
class NumberList {
 public:
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  StatedNumber* begin() { return data(); }
  StatedNumber* end() { return data() + n_; }
  const StatedNumber* begin() const { return data(); }
  const StatedNumber* end() const { return data() + n_; }
  const StatedNumber& operator[](std::size_t i) const { return data()[i]; }
  void push_back(StatedNumber x) {
    if (n_ < IN_PLACE && big_.empty()) {
      small_[n_++] = x;
      return;
    }
    if (big_.empty()) big_.assign(small_.begin(), small_.begin() + static_cast<std::ptrdiff_t>(n_));
    big_.push_back(x);
    ++n_;
  }

 private:
  static constexpr std::size_t IN_PLACE = 12;
  StatedNumber* data() { return big_.empty() ? small_.data() : big_.data(); }
  const StatedNumber* data() const { return big_.empty() ? small_.data() : big_.data(); }
  std::array<StatedNumber, IN_PLACE> small_;
  std::vector<StatedNumber> big_;
  std::size_t n_ = 0;
};

// The SI values written over `si`, its names keeping their storage.
void si_list_into(SiList& si, const ProcedureSpec& spec, const NumberList& numbers) {
  si.resize(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    keep_symbol(si[i].first, spec.inputs[numbers[i].input].symbol);
    si[i].second = numbers[i].value;
  }
}

SiList si_list(const ProcedureSpec& spec, const NumberList& numbers) {
  SiList si;
  si_list_into(si, spec, numbers);
  return si;
}

// The SI value stated for a symbol, or null.
const double* number_of(const ProcedureSpec& spec, const NumberList& numbers, std::string_view symbol) {
  for (const StatedNumber& n : numbers)
    if (spec.inputs[n.input].symbol == symbol) return &n.value;
  return nullptr;
}

// How a declared input is read: the loader's plan of the record, or the same worked out here for
// a record made otherwise.
struct Reading {
  bool number = false;
  const PackKind* kind = nullptr;
  bool clock_time = false;   // an input that also takes clock times written "hh:mm"
  std::string_view named_unit;  // the unit a plain number is in, which takes no "%"
};

inline Reading reading_of(const Pack& pack, const ProcedureSpec& spec, std::size_t at) {
  const InputSpec& in = spec.inputs[at];
  if (const InputPlan* plan = spec.input_plan.get(); plan != nullptr && plan->inputs.size() == spec.inputs.size()) {
    const InputPlan::Input& p = plan->inputs[at];
    return Reading{p.number, p.kind ? &*p.kind : nullptr, p.clock_time, p.named_unit};
  }
  Reading r;
  r.number = in.type == "number"sv || in.type.empty();
  if (r.number && in.kind != "number"sv)
    if (auto it = pack.kinds.find(in.kind); it != pack.kinds.end()) r.kind = &it->second;
  r.clock_time = r.number && !r.kind && takes_clock_time(in);
  if (r.number && !r.kind) {
    thread_local std::string unit;
    unit = plain_number_unit(in.meaning);
    r.named_unit = unit;
  }
  return r;
}

}  // namespace

SolveOutcome run_procedure_call(const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs) {
  const ProcedureSpec* found = find_procedure(pack, key);
  if (!found) return unknown_capability_outcome(key);
  return run_procedure_call(pack, *found, key, inputs);
}

namespace {

// Where the road ends: an outcome made on the way (a failed input or check, a refusal, a
// procedure computed from its formulas), or a native procedure's solved run with the numbers.
struct RoadEnd {
  std::optional<SolveOutcome> outcome;
  std::optional<std::string> refusal;  // a refusal's text: its outcome is refusal_outcome of it
  RunSolved solved;
  NumberList numbers;
};

// The storage of a call's argument list, handed from one call on this thread to the next: a call
// takes it (emptied) and gives it back at its end; a call made inside a call finds none there and
// makes its own.
thread_local ProcInputs t_spare_args;

thread_local std::vector<OutputEntry> t_spare_outputs;

struct LentArgs {
  ProcInputs args;
  LentArgs() : args(std::move(t_spare_args)) { args.clear(); }
  LentArgs(const LentArgs&) = delete;
  LentArgs& operator=(const LentArgs&) = delete;
  ~LentArgs() { t_spare_args = std::move(args); }
};

}  // namespace

std::vector<OutputEntry> take_output_storage() {
  std::vector<OutputEntry> outputs = std::move(t_spare_outputs);
  outputs.clear();
  return outputs;
}

void give_output_storage(std::vector<OutputEntry>& outputs) {
  if (outputs.capacity() <= t_spare_outputs.capacity()) return;
  outputs.clear();
  t_spare_outputs = std::move(outputs);
}

namespace {

RoadEnd road(const Pack& pack, const ProcedureSpec& spec, std::string_view key, const std::vector<NamedInput>& inputs) {
  // Every way out returns this one end, made in its place.
  RoadEnd e;
  NumberList& numbers = e.numbers;
  LentArgs lent;
  ProcInputs& args = lent.args;
  args.reserve(inputs.size());
  std::uint64_t stated_at = 0;  // the declared positions given a value (the first 64)

  for (const NamedInput& stated : inputs) {
    const std::optional<std::size_t> at = find_input(spec, stated.name);
    if (!at) {
      e.outcome = not_an_input_outcome(stated.name, key, declared_inputs_text(spec));
      return e;
    }
    const InputSpec* in = &spec.inputs[*at];
    const Reading how = reading_of(pack, spec, *at);
    if (how.number) {
      double si_value = 0.0;
      if (how.kind == nullptr) {
        auto x = plain_number(stated.value);
        bool bad_minutes = false;
        if (!x && input_kind(stated.value) == InputKind::Text && how.clock_time)
          x = clock_time_text(std::get<std::string>(stated.value), bad_minutes);
        if (bad_minutes) {
          e.outcome = invalid(stated.name + "=" + input_value_text(stated.value) +
                              " is not a clock time: its minutes must be from 00 to 59.");
          return e;
        }
        if (!x) {
          e.outcome = invalid(stated.name + "=" + input_value_text(stated.value) + " is not a number.");
          return e;
        }
        // A percentage is the fraction of a plain number only where the number is one: a number
        // in degrees, MW or hours is not read from "2%".
        if (!how.named_unit.empty() && percent_text(stated.value)) {
          e.outcome = invalid(stated.name + " is a number in " + std::string(how.named_unit) +
                              ": its unit must be like " + std::string(how.named_unit) + ", not '%'.");
          return e;
        }
        si_value = *x;
      } else {
        const PackKind& k = *how.kind;
        auto q = quantity_parts(stated.value, k.unit);
        if (!q) {
          e.outcome = bad_quantity_outcome(stated.name, stated.value, k);
          return e;
        }
        const UnitParseResult& u = parsed_unit(q->unit);
        if (!u.ok()) {
          e.outcome = bad_quantity_outcome(stated.name, stated.value, k);
          return e;
        }
        if (u.dim->exponents != k.dim) {
          e.outcome = invalid(stated.name + " is a " + blanks_for_underscores(k.name) + ": its unit must be like " +
                              k.unit + ", not '" + std::string(q->unit) + "'.");
          return e;
        }
        si_value = q->number * u.dim->factor;
        if (!k.difference) si_value = si_value + u.dim->offset;
      }
      auto known = std::find_if(numbers.begin(), numbers.end(), [&](const StatedNumber& n) { return n.input == *at; });
      if (known != numbers.end()) {
        known->value = si_value;
      } else {
        numbers.push_back(StatedNumber{*at, si_value});
      }
      args.insert_or_assign_number_at(*at, stated.name, si_value);
      if (*at < 64) stated_at |= std::uint64_t{1} << *at;
      continue;
    }
    if (in->type != "choice"sv && !spec.native) {
      e.outcome = invalid(stated.name + ": a " + in->type + " input is not supported by this build.");
      return e;
    }
    if (in->type == "choice"sv)
      if (const std::optional<std::size_t> choice = choice_position(*in, stated.value)) {
        // The argument coerce_input makes, set in place.
        args.insert_or_assign_text_at(*at, stated.name, in->choices[*choice]);
        if (*at < 64) stated_at |= std::uint64_t{1} << *at;
        continue;
      }
    CoerceResult c = coerce_input(*in, stated.value);
    if (!c.ok()) {
      if (c.message) {
        e.outcome = invalid(*c.message + ".");
        return e;
      }
      e.outcome = invalid(stated.name + ": expected a " + in->type + ", got " + input_value_text(stated.value) + ".");
      return e;
    }
    args.insert_or_assign_at(*at, stated.name, std::move(*c.arg));
    if (*at < 64) stated_at |= std::uint64_t{1} << *at;
  }

  std::string missing_symbols, missing_meanings;
  for (std::size_t i = 0; i < spec.inputs.size(); ++i) {
    const InputSpec& in = spec.inputs[i];
    if (!in.required || (i < 64 && (stated_at >> i & 1)) || args.find_at(i, in.symbol)) continue;
    if (!missing_symbols.empty()) missing_symbols += ", ", missing_meanings += "; ";
    missing_symbols += in.symbol;
    missing_meanings += in.meaning;
  }
  if (!missing_symbols.empty()) {
    e.outcome = make_outcome("NEEDS_INPUT", std::string(key) + " needs " + missing_symbols + " (" + missing_meanings +
                                                "). Example: " + spec.structured_example + ".");
    return e;
  }

  for (const InputSpec& in : spec.inputs) {
    if (!same_symbol(in.kind, "integer"sv)) continue;
    const double* b = number_of(spec, numbers, in.symbol);
    if (!b) continue;
    double x = *b;
    if (!(std::isinf(x) || x == std::trunc(x))) {
      e.refusal = in.symbol + " must be a whole number";
      return e;
    }
  }

  // The formulas' environment: name -> SI value of every numeric input.
  FormulaBindings bindings;
  if (!spec.conditions.empty() || !spec.native)
    for (const StatedNumber& n : numbers) bindings.emplace(spec.inputs[n.input].symbol, n.value);
  for (const ConditionSpec& c : spec.conditions) {
    if (!condition_holds(c.op, condition_value(c.diff, bindings))) {
      e.refusal = "the condition " + c.text + " does not hold for these inputs";
      return e;
    }
  }

  if (!spec.native) {
    e.outcome = run_formulas(pack, spec, bindings, si_list(spec, numbers));
    return e;
  }
  if (!pack.run) {
    e.outcome = internal_error_outcome();
    return e;
  }
  RunResult result = pack.run(key, args);
  if (auto* refusal = std::get_if<RunRefused>(&result)) {
    e.refusal = std::move(refusal->message);
    return e;
  }
  auto* solved = std::get_if<RunSolved>(&result);
  if (!solved) {
    e.outcome = internal_error_outcome();
    return e;
  }
  e.solved = std::move(*solved);
  return e;
}

// Writes onto the end of a string through a pointer, into room made beforehand for at most the
// bytes announced: each piece is copied without the string's own checks, and the string is cut
// to what was written at the end. A writer that appends to the string itself runs between
// `string()` and `resume()`, after which the room left before it is there again.
class RawOut {
 public:
  RawOut(std::string& out, std::size_t room) : out_(out) { make_room(room); }
  RawOut(const RawOut&) = delete;
  RawOut& operator=(const RawOut&) = delete;

  [[gnu::always_inline]] void put(std::string_view text) {
    const std::size_t n = text.size();
    const char* s = text.data();
    // The usual pieces are short: copied as two blocks of a fixed size that together cover them
    // (overlapping where the piece is shorter than both), without a call.
    if (n > 32) {
      std::memcpy(p_, s, n);
    } else if (n > 16) {
      copy_ends<16>(s, n);
    } else if (n >= 8) {
      copy_ends<8>(s, n);
    } else if (n >= 4) {
      copy_ends<4>(s, n);
    } else if (n > 0) {
      p_[0] = s[0];
      p_[n / 2] = s[n / 2];
      p_[n - 1] = s[n - 1];
    }
    p_ += n;
  }
  void put(char c) { *p_++ = c; }
  // The shortest text that reads back, null when not finite (FLOAT_ROOM bytes at most).
  void number(double x) {
    if (std::isfinite(x)) {
      p_ = float_repr_to(p_, x);
    } else {
      put("null"sv);
    }
  }
  // float_repr's text (FLOAT_ROOM bytes at most).
  void repr(double x) { p_ = float_repr_to(p_, x); }
  char* at() const { return p_; }
  // The string holding what was written so far, and nothing after it.
  std::string& string() {
    left_ = static_cast<std::size_t>(end_ - p_);
    out_.resize(static_cast<std::size_t>(p_ - out_.data()));
    return out_;
  }
  void resume() { make_room(left_); }
  void finish() { string(); }

 private:
  // The first and the last `block` bytes of the n at s (block <= n <= 2 * block).
  template <std::size_t block>
  [[gnu::always_inline]] void copy_ends(const char* s, std::size_t n) {
    char head[block], tail[block];
    std::memcpy(head, s, block);
    std::memcpy(tail, s + n - block, block);
    std::memcpy(p_, head, block);
    std::memcpy(p_ + n - block, tail, block);
  }

  void make_room(std::size_t n) {
    const std::size_t size = out_.size();
    out_.resize(size + n);
    p_ = out_.data() + size;
    end_ = p_ + n;
  }

  std::string& out_;
  char* p_ = nullptr;
  char* end_ = nullptr;
  std::size_t left_ = 0;
};

// The most bytes RawOut::number writes.
constexpr std::size_t FLOAT_ROOM = FLOAT_REPR_MAX;

bool si_heads(const ProcedureSpec& spec) {
  const InputPlan* plan = spec.input_plan.get();
  return plan != nullptr && plan->inputs.size() == spec.inputs.size();
}

// The most bytes write_si writes for the numbers.
std::size_t si_room(const ProcedureSpec& spec, const NumberList& numbers) {
  if (numbers.empty()) return 0;
  std::size_t n = 9;
  const bool heads = si_heads(spec);
  for (const StatedNumber& x : numbers)
    n += (heads ? spec.input_plan->inputs[x.input].si_head.size() : 0) + FLOAT_ROOM + 2;
  return n;
}

// The member "si" of the numbers, when there are any (si_room bytes at most, the escaped symbols
// of a record without heads aside).
void write_si(RawOut& out, const ProcedureSpec& spec, const NumberList& numbers) {
  if (numbers.empty()) return;
  const bool heads = si_heads(spec);
  out.put(",\"si\":["sv);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out.put(',');
    if (heads) {
      out.put(spec.input_plan->inputs[numbers[i].input].si_head);
    } else {
      const std::string_view symbol = spec.inputs[numbers[i].input].symbol;
      std::string& text = out.string();
      text += '[';
      json_write_escaped_str(text, symbol);
      text += ',';
      out.resume();
    }
    out.number(numbers[i].value);
    out.put(']');
  }
  out.put(']');
}

// The JSON form of refusal_outcome's outcome, the record's fixed parts copied as written at load.
void write_refused(std::string& out, const OutcomeTail& t, const ProcedureSpec& spec, std::string_view text,
                   const NumberList& numbers) {
  out += t.refusal_head;
  json_write_escaped_chars(out, text);
  out += t.refusal_end;
  RawOut raw(out, si_room(spec, numbers) + 1);
  write_si(raw, spec, numbers);
  raw.put('}');
  raw.finish();
}

constexpr std::string_view kSolvedHead = R"({"outcome":"SOLVED","message":"","value":)";
constexpr std::string_view kWithheldHead =
    R"({"outcome":"INTERNAL_ERROR","message":"I computed a value but it did not pass the checks, so I am not showing it.","value":null)";

// The JSON form of finish_outcome's outcome for a solved run, written straight from the run's
// outputs with the record's fixed members copied as written at load.
// With `keep_texts`, a float output's JSON value is made from the text written for it.
void write_finished(std::string& text, const OutcomeTail& t, const ProcedureSpec& spec, RunSolved& run,
                    const NumberList& numbers, bool keep_texts) {
  const bool passed = run.residual <= RESIDUAL_TOLERANCE;  // false for NaN
  // The room for everything but the values written by json_write_value, which make their own.
  std::size_t room = kWithheldHead.size() + t.unit_solved_for.size() + si_room(spec, numbers) + t.json.size() + 1;
  if (passed) {
    // Each output's row: a comma, its head and end (those of a declared output, or of none) and a
    // float's text.
    std::size_t row_room = 8;
    for (const OutcomeTail::Row& r : t.rows) row_room = std::max(row_room, r.head.size() + r.end.size() + 1);
    room += 12 + run.outputs.size() * (row_room + FLOAT_ROOM);
  }
  RawOut out(text, room);
  // The text of the value, which the primary output's row repeats when it is a float_only entry.
  std::size_t primary = run.outputs.size();
  const char* value_text = nullptr;
  std::size_t value_size = 0;
  if (passed) {
    out.put(kSolvedHead);
    std::optional<double> value;
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
      const OutputEntry& e = run.outputs[i];
      if (!same_symbol(e.name, spec.primary)) continue;
      if (e.number) {
        value = e.number;
      } else if (e.value.is_number()) {
        if (auto d = e.value.as_f64(); d && std::isfinite(*d)) value = *d;
      }
      if (e.float_only) primary = i;
      break;
    }
    if (value) {
      const char* at = out.at();
      out.repr(*value);
      value_text = at;
      value_size = static_cast<std::size_t>(out.at() - at);
    } else {
      out.put("null"sv);
    }
  } else {
    out.put(kWithheldHead);
  }
  // The value's text as an offset: the string may move while a value is written by the string's
  // own writers.
  const std::size_t value_at = value_text != nullptr ? static_cast<std::size_t>(value_text - text.data()) : 0;
  out.put(t.unit_solved_for);
  write_si(out, spec, numbers);
  if (passed && !run.outputs.empty()) {
    out.put(",\"values\":["sv);
    for (std::size_t i = 0; i < run.outputs.size(); ++i) {
      OutputEntry& e = run.outputs[i];
      if (i > 0) out.put(',');
      // The declared output of that symbol: at the same place in the usual case.
      const OutcomeTail::Row* row = nullptr;
      if (i < t.rows.size() && same_symbol(t.rows[i].symbol, e.name)) {
        row = &t.rows[i];
      } else {
        for (const OutcomeTail::Row& r : t.rows)
          if (r.symbol == e.name) {
            row = &r;
            break;
          }
      }
      if (row != nullptr) {
        out.put(row->head);
      } else {
        std::string& s = out.string();
        s += '[';
        json_write_escaped_str(s, e.name);
        s += ',';
        out.resume();
      }
      if (e.float_only) {
        const char* at = out.at();
        if (i == primary) {
          out.put(std::string_view(text.data() + value_at, value_size));
        } else {
          out.repr(*e.number);
        }
        if (keep_texts) {
          e.value = Json::number(std::string(at, static_cast<std::size_t>(out.at() - at)));
          e.float_only = false;
        }
      } else {
        json_write_value(out.string(), e.value);
        out.resume();
      }
      out.put(row != nullptr ? std::string_view(row->end) : ",\"\"]"sv);
    }
    out.put(']');
  }
  out.put(t.json);
  out.put('}');
  out.finish();
}

}  // namespace

SolveOutcome run_procedure_call(const Pack& pack, const ProcedureSpec& spec, std::string_view key,
                                const std::vector<NamedInput>& inputs) {
  RoadEnd e = road(pack, spec, key, inputs);
  if (e.outcome) return std::move(*e.outcome);
  if (e.refusal) return refusal_outcome(spec, si_list(spec, e.numbers), *e.refusal);
  return finish_outcome(spec, output_rows(pack, spec, std::move(e.solved.outputs)), si_list(spec, e.numbers),
                        e.solved.residual, pack);
}

namespace {

// The response of a call's end; with `solved`, a "SOLVED" outcome is also kept there.
void write_road_end(std::string& out, const Pack& pack, const ProcedureSpec& spec, RoadEnd& e,
                    std::optional<SolveOutcome>* solved) {
  if (e.refusal && spec.outcome_tail) return write_refused(out, *spec.outcome_tail, spec, *e.refusal, e.numbers);
  if (!e.outcome && spec.outcome_tail) {
    // The buffer is made as large as the last response written on this thread needed.
    thread_local std::size_t last_size = 0;
    const std::size_t start = out.size();
    out.reserve(start + last_size);
    const bool keep = solved != nullptr && e.solved.residual <= RESIDUAL_TOLERANCE;
    write_finished(out, *spec.outcome_tail, spec, e.solved, e.numbers, keep);
    last_size = out.size() - start;
    if (solved != nullptr && e.solved.residual <= RESIDUAL_TOLERANCE)
      *solved = finish_outcome(spec, output_rows(pack, spec, std::move(e.solved.outputs)), si_list(spec, e.numbers),
                               e.solved.residual, pack);
    return;
  }
  SolveOutcome o = e.outcome   ? std::move(*e.outcome)
                  : e.refusal ? refusal_outcome(spec, si_list(spec, e.numbers), *e.refusal)
                              : finish_outcome(spec, output_rows(pack, spec, std::move(e.solved.outputs)),
                                              si_list(spec, e.numbers), e.solved.residual, pack);
  write_solve_outcome(out, o);
  if (solved != nullptr && o.outcome == "SOLVED"sv) *solved = std::move(o);
}

}  // namespace

void write_procedure_call(std::string& out, const Pack& pack, const ProcedureSpec& spec, std::string_view key,
                          const std::vector<NamedInput>& inputs, std::optional<SolveOutcome>* solved) {
  RoadEnd e = road(pack, spec, key, inputs);
  write_road_end(out, pack, spec, e, solved);
  give_output_storage(e.solved.outputs);
}

bool keep_procedure_call(std::string& out, const Pack& pack, const ProcedureSpec& spec, std::string_view key,
                         const std::vector<NamedInput>& inputs, SolveOutcome& solved) {
  RoadEnd e = road(pack, spec, key, inputs);
  if (!e.outcome && !e.refusal && e.solved.residual <= RESIDUAL_TOLERANCE) {
    // A passed self-check: the outcome write_road_end keeps, without its response, written over
    // the one given.
    output_rows_into(solved.values, pack, spec, e.solved.outputs);
    si_list_into(solved.si, spec, e.numbers);
    finish_in_place(solved, spec, true, pack, &e.solved.outputs);
    give_output_storage(e.solved.outputs);
    return true;
  }
  write_road_end(out, pack, spec, e, nullptr);
  give_output_storage(e.solved.outputs);
  return false;
}
