/*
 * Turns the inputs of one call into axes that can be varied, finds by trial runs which of them
 * move the answer, and draws the answer along a chosen axis. Candidates come from scalars, whole
 * numbers inside text, and entries of vectors and matrices. Ranking runs each candidate at rings
 * of nearby values, and the first ring that moves an output sets the axis flags and the series to
 * plot. The range and sampling functions read those flags, so a ranked axis can get another range
 * than a fresh candidate. Ranking and plotting draw on the same run state, so points spent on
 * probes are gone for the plot.
 */
#include "figures/sweep.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

#include "coerce/coerce.h"
#include "figures/logic.h"
#include "figures/values.h"
#include "figures/xyplot.h"
#include "num.h"
#include "text.h"

// ---- Candidates

namespace {

std::string axis_label(const InputDescriptor& d) { return d.meaning.empty() ? d.symbol : d.meaning; }

// Runs of 1 to 6 ASCII digits that are not part of a decimal number: (start, end) bytes.
std::vector<std::pair<std::size_t, std::size_t>> whole_numbers_in(std::string_view t) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const auto digit = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  for (std::size_t i = 0; i < t.size();) {
    if (!digit(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (digit(j)) ++j;
    // Both halves of a decimal are dropped: in "3.14" the 3 has a dot and a digit after it, and
    // the 14 has a dot before it. A full stop after a number, as in "take 5.", has no digit behind
    // it, so the 5 stays.
    const bool dot_before = i > 0 && t[i - 1] == '.';
    const bool dot_after = j < t.size() && t[j] == '.' && digit(j + 1);
    if (j - i <= 6 && !dot_before && !dot_after) out.emplace_back(i, j);
    // Jumps past the whole run, so a run of seven or more digits is skipped entirely and not cut
    // into shorter pieces.
    i = j;
  }
  return out;
}

}  // namespace

// Scalars go to a, numbers in text and vector entries to b, and matrix cells to c. The lists are
// joined by preference at the end, so a call with enough scalars offers no entries at all.
std::vector<SweepAxis> sweep_candidates(const std::vector<NamedInput>& inputs, const std::vector<InputDescriptor>& descriptors) {
  std::vector<SweepAxis> a, b, c;
  std::vector<std::string> nodes;
  for (const NamedInput& in : inputs) {
    const InputDescriptor* d = nullptr;
    for (const InputDescriptor& x : descriptors)
      if (x.symbol == in.name) {
        d = &x;
        break;
      }
    // An input with no descriptor has no declared type, so it cannot be classified and is passed
    // over.
    if (d == nullptr) continue;
    SweepAxis base;
    base.name = in.name;
    base.label = axis_label(*d);
    if (d->type == "number" || d->type == "integer") {
      const std::optional<std::string> text = fig::input_value_text(in.value);
      const auto nu = text ? split_number_unit(*text) : std::nullopt;
      if (!nu) continue;
      const bool whole = d->type == "integer";
      // An integer must come without a unit and without a fraction. The 1e15 bound lies below
      // 2^53, so a double still holds the value and its whole-number neighbours exactly.
      if (whole && (!nu->second.empty() || std::fabs(nu->first) > 1e15 || nu->first != std::trunc(nu->first))) continue;
      base.value = nu->first;
      base.entered_unit = nu->second;
      // The unit typed by the user wins over the declared one; entered_unit stays empty when none
      // was typed, so the two cases can still be told apart.
      base.unit = nu->second.empty() ? d->unit : nu->second;
      base.lower = d->lower;
      base.upper = d->upper;
      base.whole_number = whole;
      a.push_back(std::move(base));
    } else if (d->type == "text") {
      const auto* text = std::get_if<std::string>(&in.value);
      // Text that is too long, or that the truth-assignment or logic-expression readers accept,
      // offers no numbers to vary.
      if (text == nullptr || text->size() > LOGIC_TEXT_LIMIT || parse_bool_assignments(*text) || scan_logic_expr(*text)) continue;
      const auto runs = whole_numbers_in(*text);
      for (std::size_t k = 0; k < runs.size() && k < 2; ++k) {
        SweepAxis t = base;
        // The run has at most six digits, so std::stoll can neither fail to parse nor overflow
        // here.
        t.value = static_cast<double>(std::stoll(text->substr(runs[k].first, runs[k].second - runs[k].first)));
        t.text = *text;
        // Byte offsets of the digits within t.text; they hold only for this exact string, which is
        // why the text is stored beside them.
        t.text_start = runs[k].first;
        t.text_end = runs[k].second;
        t.whole_number = true;
        t.label = "the number " + text->substr(runs[k].first, runs[k].second - runs[k].first) + " in " + in.name + " (" +
                  text_shorten(*text, 24) + ")";
        b.push_back(std::move(t));
      }
    } else if ((d->type == "vector" || d->type == "matrix" || d->type == "edges") && d->rules != nullptr) {
      // The raw value is coerced by the declared rules first, so the entries below are the parsed
      // numbers; an input that fails coercion gives no axis.
      const CoerceResult r = coerce_input(*d->rules, in.value);
      if (!r.arg) continue;
      if (const auto* v = std::get_if<std::vector<double>>(&*r.arg); v && d->type == "vector") {
        // A vector of more than 64 entries gives no axis, while a shorter one offers its first six
        // entries. Each axis carries the full list, since only one entry changes and the rest must
        // be passed on unaltered.
        if (v->empty() || v->size() > 64) continue;
        for (std::size_t k = 0; k < v->size() && k < 6; ++k) {
          SweepAxis e = base;
          e.element = true;
          e.element_index = k;
          e.list_values = *v;
          e.value = (*v)[k];
          e.unit = d->unit;
          e.label = base.label + ", entry " + std::to_string(k + 1);
          b.push_back(std::move(e));
        }
      } else if (const ProcMatrix* m = proc_arg_matrix_of(*r.arg); m && d->type == "matrix") {
        const std::vector<double>& cells = m->values;
        if (cells.size() > 400) continue;
        const std::size_t cols = m->rows() == 0 ? 0 : m->row(0).size();
        for (std::size_t k = 0; k < cells.size() && k < 4; ++k) {
          SweepAxis e = base;
          e.element = true;
          e.matrix = true;
          e.element_index = k;
          e.row_length = cols;
          e.list_values = cells;
          e.value = cells[k];
          e.unit = d->unit;
          // Guards the division for a matrix without columns. With three columns, k = 3 gives 3 /
          // 3 + 1 = row 2 and 3 % 3 + 1 = column 1, so cells are counted row by row.
          const std::size_t cc = std::max<std::size_t>(cols, 1);
          e.label = base.label + ", row " + std::to_string(k / cc + 1) + " column " + std::to_string(k % cc + 1);
          c.push_back(std::move(e));
        }
      } else if (const auto* edges = std::get_if<std::vector<Edge>>(&*r.arg); edges && d->type == "edges") {
        // Gathers the distinct node names of the first 200 edges; they are used only by the filter
        // at the end of the function.
        for (std::size_t k = 0; k < edges->size() && k < 200; ++k)
          for (const std::string* n : {&(*edges)[k].from, &(*edges)[k].to})
            if (std::find(nodes.begin(), nodes.end(), *n) == nodes.end()) nodes.push_back(*n);
      }
    }
  }
  // Fills the free places from b, at most eight of them: with one scalar, min(9, 8) = 8 entries
  // may join, and with seven scalars only three.
  if (a.size() < 10)
    for (std::size_t k = 0; k < b.size() && k < std::min<std::size_t>(10 - a.size(), 8); ++k) a.push_back(b[k]);
  if (a.size() > 10) a.resize(10);
  // Matrix cells are a last resort, taken only when neither scalars nor b gave anything.
  if (a.empty()) {
    a = std::move(c);
    if (a.size() > 10) a.resize(10);
  }
  // The node filter runs after the cut to ten, so an axis dropped here is not replaced by a later
  // candidate.
  if (!nodes.empty()) {
    std::vector<SweepAxis> kept;
    for (SweepAxis& x : a)
      if (candidate_not_listed(nodes, descriptors, x)) kept.push_back(std::move(x));
    a = std::move(kept);
  }
  return a;
}

// ---- Ranking

namespace {

// A set of trial values around the entered value. The family decides which range the axis gets if
// this ring is the one that moves the answer; step matters only for HalfSteps.
struct Ring {
  enum Family { Small, HalfSteps, Additive, Decades, WholeSteps } family;
  std::vector<double> values;
  double step = 0;
};

// Order matters: rank_candidates tries the rings in turn and stops at the first that moves an
// output, so the wider and special families are reached only when the small changes did nothing.
std::vector<Ring> rings_of(const SweepAxis& c) {
  const double v = c.value;
  std::vector<Ring> rings;
  if (c.whole_number) {
    // About 40 percent of the value but at least 1, so that 0 still has neighbours: 10 gives 6 and
    // 14, and 0 gives -1 and 1.
    const double s = std::max(std::round(0.4 * std::fabs(v)), 1.0);
    rings.push_back({Ring::Small, {v - s, v + s}});
    for (double k : {1.0, 2.0, 3.0, 4.0, 6.0}) rings.push_back({Ring::Small, {v - k, v + k}});
    if (std::fabs(v) >= 10 && !c.element && !c.text) {
      Ring w{Ring::WholeSteps, {}};
      // Steps outward in pairs, v - 1, v + 1, v - 2 and so on, so the caller's limit on tries
      // keeps the nearest values.
      for (int k = 1; k <= 40; ++k) w.values.push_back(v - k), w.values.push_back(v + k);
      rings.push_back(std::move(w));
    }
    return rings;
  }
  // Scaling cannot move a value of zero, so zero gets fixed offsets instead.
  if (v != 0) {
    rings.push_back({Ring::Small, {0.6 * v, 1.4 * v}});
    rings.push_back({Ring::Small, {0.9 * v, 1.1 * v}});
    rings.push_back({Ring::Small, {0.99 * v, 1.01 * v}});
  } else {
    rings.push_back({Ring::Small, {-0.5, 0.5}});
    rings.push_back({Ring::Small, {-0.05, 0.05}});
  }
  // Meant for whole and half values of modest size: 2.5 passes because 2 * 2.5 = 5 has no
  // fraction, and 2.3 fails because 4.6 has one.
  if (std::fabs(v) <= 50 && 2 * v == std::trunc(2 * v) && !c.element && !c.text) {
    rings.push_back({Ring::HalfSteps, {v - 0.5, v + 0.5}, 0.5});
    rings.push_back({Ring::HalfSteps, {v - 1, v + 1}, 1});
  }
  // Reaches across zero to the opposite sign: 5 gives d = 10 and the trial values -5 and 15. The
  // same width is used for additive axes in sweep_range.
  const double d = v == 0 ? 3 : 2 * std::fabs(v);
  rings.push_back({Ring::Additive, {v - d, v + d}});
  if (v > 0 && !c.text && !c.matrix) rings.push_back({Ring::Decades, {v / 10, 10 * v, v / 3, 3 * v}});
  return rings;
}

// The outputs of one trial run; values lines up with probe_series and labels with label_outputs,
// index by index.
struct Probe {
  std::vector<std::optional<double>> values;
  std::vector<std::optional<std::string>> labels;
};

// Symmetric change between 0 and 1: from 10 to 12 it is 2 / 22, about 0.09, and a change of sign
// gives 1. The tiny term avoids 0 / 0, but an infinite input still yields NaN, which the caller
// skips.
double relative_change(double p, double b) { return std::fabs(p - b) / (std::fabs(p) + std::fabs(b) + 1e-300); }

}  // namespace

bool run_gates_open(const FigureRunState& run) {
  if (run.points_run >= figure_point_cap(run)) return false;
  // The operation total counts only once run.measured is set. Likewise, a missing elapsed time
  // below leaves the time gate open.
  if (run.measured && figure_operation_total(run) <= run.ops_used) return false;
  const auto us = figure_elapsed_us(run);
  return !(us && *us >= FIGURE_TIME_LIMIT_US);
}

std::vector<SweepAxis> rank_candidates(std::vector<SweepAxis> candidates, FigureRunState& run, const FigureBase& base) {
  // Allows about ten runs for each candidate: 45 runs left keep four, and anything under 20 keeps
  // one. The cut follows candidate order, so later candidates may go without being tried.
  const std::size_t keep = std::max<std::size_t>(runs_left(run) / 10, 1);
  if (candidates.size() > keep) candidates.resize(keep);
  if (candidates.empty()) return {};

  // Too few runs to probe and still plot, so the first candidate is taken untested and inherits
  // the series and label output of the base answer.
  if (runs_left(run) < 10) {
    SweepAxis c = std::move(candidates[0]);
    c.series = base.series;
    c.category_output = base.label_output;
    const std::uint64_t left = runs_left(run);
    if (!c.element && c.whole_number && c.value >= 16 && !c.text && left < 3) {
      std::vector<double> presets;
      const double floor_value = c.lower.value_or(0.0);
      // Fractions of the value, most useful first. For 16 they give 8, 4, 12, 2, 6, 1 and 14; the
      // last, 0.5, rounds to 1 again and is dropped as a duplicate.
      for (double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125}) {
        const double x = std::round(f * c.value);
        if (x >= floor_value && x < c.value && std::find(presets.begin(), presets.end(), x) == presets.end()) presets.push_back(x);
      }
      c.preset_values = std::move(presets);
      // With presets in place sweep_values does not use the range, so this flag serves to give the
      // plot its logarithmic x axis.
      c.decades = true;
    } else if (!c.whole_number && c.value != 0 && left < 6) {
      // Together with the entered value, which sweep_values adds, these two make the three points
      // a continuous plot needs.
      c.preset_values = std::vector<double>{0.7 * c.value, 1.3 * c.value};
    }
    return {std::move(c)};
  }

  // What a probe measures.
  std::vector<SeriesRef> probe_series;
  // When the answer is an entry of a list, just the base series are watched; otherwise the first
  // twelve outputs that are finite numbers.
  if (!base.series.empty() && base.series[0].element) {
    probe_series = base.series;
  } else {
    for (const OutputItem& o : base.outputs)
      if (json_finite_number(o.value) && probe_series.size() < 12) probe_series.push_back(SeriesRef{o.name, {}});
  }
  std::vector<std::optional<double>> base_values;
  for (const SeriesRef& s : probe_series) base_values.push_back(output_number(base.outputs, s));
  std::vector<std::string> label_outputs;
  const auto add_label = [&](const std::string& n) {
    if (label_outputs.size() < 4 && std::find(label_outputs.begin(), label_outputs.end(), n) == label_outputs.end())
      label_outputs.push_back(n);
  };
  // Added first so that it comes first in label_outputs and is preferred when several labels
  // change.
  if (base.label_output) add_label(*base.label_output);
  for (const OutputItem& o : base.outputs) {
    // Names ending in "_exact" are not added here as labels.
    const bool exact = o.name.size() >= 6 && o.name.compare(o.name.size() - 6, 6, "_exact") == 0;
    if (json_short_text(o.value) && !exact) add_label(o.name);
  }
  std::vector<std::optional<std::string>> base_labels;
  for (const std::string& n : label_outputs) base_labels.push_back(named_output_text(base.outputs, n));

  struct Ranked {
    SweepAxis axis;
    double score;
  };
  std::vector<Ranked> ranked;
  for (SweepAxis& c : candidates) {
    if (runs_left(run) < 3) continue;
    // No ring has set a flag yet, so this is the default range; it is used below to hold
    // whole-number trials within bounds.
    const auto [lo, hi] = sweep_range(c);
    std::size_t computed = 0;
    bool found = false;
    for (const Ring& ring : rings_of(c)) {
      if (runs_left(run) < 3 || (computed > 13 && ring.family != Ring::WholeSteps)) break;
      std::vector<Probe> probes;
      std::size_t in_ring = 0;
      for (double x : ring.values) {
        if (ring.family == Ring::WholeSteps) {
          // This ring lists up to 80 values, so it has its own stop: eight tries, fewer than three
          // runs left, or the time limit.
          if (in_ring >= 8 || runs_left(run) < 3 || figure_elapsed_us(run).value_or(0) >= FIGURE_TIME_LIMIT_US) break;
          if ((c.lower && x < *c.lower) || (c.upper && x > *c.upper)) continue;
        } else if (c.whole_number && (x < lo || x > hi || x == c.value)) {
          continue;
        }
        // Counted before the run, so trials that give no answer use up the allowance too.
        ++computed, ++in_ring;
        const std::optional<SolveOutcome> r = run_point(run, sweep_inputs(*base.inputs, c, x));
        if (!r) continue;
        const std::vector<OutputItem> items = figure_outputs(*run.pack, run.key, *r);
        Probe p;
        for (const SeriesRef& s : probe_series) p.values.push_back(output_number(items, s));
        for (const std::string& n : label_outputs) p.labels.push_back(named_output_text(items, n));
        probes.push_back(std::move(p));
      }
      // Keeps, for each series, the largest change seen in this ring; a trial where the series is
      // missing on either side does not count.
      std::vector<double> change(probe_series.size(), 0.0);
      std::vector<bool> label_changed(label_outputs.size(), false);
      for (const Probe& p : probes) {
        for (std::size_t s = 0; s < probe_series.size(); ++s)
          if (p.values[s] && base_values[s]) {
            const double ch = relative_change(*p.values[s], *base_values[s]);
            if (!std::isnan(ch)) change[s] = std::max(change[s], ch);
          }
        // Optionals are compared, so a label that appears or vanishes counts as a change as much
        // as one with new text.
        for (std::size_t l = 0; l < label_outputs.size(); ++l)
          if (p.labels[l] != base_labels[l]) label_changed[l] = true;
      }
      // Numeric change reaches at most 1 and a changed label adds 1, so an axis that switches a
      // label scores no lower than one that moves numbers only.
      double score = 0;
      for (double ch : change) score = std::max(score, ch);
      if (std::find(label_changed.begin(), label_changed.end(), true) != label_changed.end()) score += 1;
      // Nothing moved, so the next ring is tried; a candidate whose rings all end here is left out
      // of the result.
      if (!(score > 1e-9)) continue;

      // The family that worked becomes the shape of the axis. These flags must be set before c is
      // moved into ranked.
      if (ring.family == Ring::HalfSteps) c.effect_step = ring.step;
      c.additive = ring.family == Ring::Additive;
      c.decades = ring.family == Ring::Decades;
      c.whole_steps = ring.family == Ring::WholeSteps;
      bool first_moved = false;
      std::optional<std::size_t> best;
      for (std::size_t s = 0; s < probe_series.size(); ++s) {
        if (!base.series.empty() && probe_series[s].name == base.series[0].name &&
            probe_series[s].element == base.series[0].element && change[s] > 1e-9)
          first_moved = true;
        // The >= lets the later series win a tie.
        if (change[s] > 1e-9 && (!best || change[s] >= change[*best])) best = s;
      }
      // The main series is kept if it moved or is a list entry; failing that, the plot follows the
      // output that moved most. If only a label changed, c.series is left as it came.
      if ((!base.series.empty() && base.series[0].element) || first_moved) {
        c.series = base.series;
      } else if (best) {
        c.series = {probe_series[*best]};
      }
      c.category_output = base.label_output;
      for (std::size_t l = 0; l < label_outputs.size(); ++l)
        if (label_changed[l]) {
          c.category_output = label_outputs[l];
          break;
        }
      ranked.push_back(Ranked{std::move(c), score});
      found = true;
      // Required as well as thrifty: c has just been moved from and must not be probed again.
      break;
    }
    (void)found;
  }
  // Stable, so axes with equal scores keep the order in which the candidates were listed.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) { return x.score > y.score; });
  std::vector<SweepAxis> out;
  for (Ranked& r : ranked) out.push_back(std::move(r.axis));
  return out;
}

std::vector<SweepAxis> rank_sweep_axes(FigureRunState& run, const FigureBase& base) {
  return rank_candidates(sweep_candidates(*base.inputs, base.descriptors), run, base);
}

// ---- Sampling

std::pair<double, double> sweep_range(const SweepAxis& a) {
  // The first matching flag decides, so a step found by probing overrides the rules for whole
  // numbers and plain values.
  const double v = a.value;
  double lo, hi;
  if (a.effect_step) {
    lo = v - 8 * *a.effect_step, hi = v + 8 * *a.effect_step;
  } else if (a.decades && v > 0) {
    lo = v / 10, hi = v * 10;
  } else if (a.additive) {
    const double d = v == 0 ? 3 : 2 * std::fabs(v);
    lo = v - d, hi = v + d;
  } else if (a.whole_number && v >= 10) {
    lo = v - 20, hi = v + 20;
  } else if (a.whole_number) {
    // At least four to each side, and a value that is not negative never goes below zero: 3 gives
    // w = 4 and the range 0 to 7.
    const double w = std::max(std::ceil(0.75 * std::fabs(v)), 4.0);
    lo = v < 0 ? v - w : std::max(v - w, 0.0);
    hi = v + w;
  } else if (v != 0) {
    // Min and max are needed because a negative value swaps the ends: -8 gives -14 to -2, and 8
    // gives 2 to 14.
    lo = std::min(0.25 * v, 1.75 * v), hi = std::max(0.25 * v, 1.75 * v);
  } else {
    lo = -1, hi = 1;
  }
  // Declared limits narrow the range; a NaN limit is treated as no limit.
  if (a.lower && !std::isnan(*a.lower)) lo = std::max(lo, *a.lower);
  if (a.upper && !std::isnan(*a.upper)) hi = std::min(hi, *a.upper);
  // If the limits leave nothing between the ends, the range is reopened upward from lo, by 4 for
  // whole numbers and 1 otherwise.
  if (lo >= hi) hi = lo + (a.whole_number ? 4 : 1);
  return {lo, hi};
}

// Gives sample positions that include the entered value; n guides the count but is not exact,
// since steps are clipped and the value itself may be added.
std::vector<double> sweep_values(const SweepAxis& a, std::size_t n) {
  std::vector<double> xs;
  const double v = a.value;
  if (a.preset_values) {
    for (double x : *a.preset_values)
      if (std::isfinite(x) && xs.size() < 64) xs.push_back(x);
  } else {
    const auto [lo, hi] = sweep_range(a);
    if (a.effect_step) {
      const double s = *a.effect_step;
      // Steps on each side: n = 10 gives 5, so up to 11 values, and from 16 upward it is 8, the
      // full width of sweep_range.
      const long h = n <= 1 ? 1 : n < 16 ? static_cast<long>(n / 2) : 8;
      for (long k = -h; k <= h; ++k) {
        const double x = v + static_cast<double>(k) * s;
        if (lo <= x && x <= hi) xs.push_back(x);
      }
    } else if (a.whole_number) {
      // Counts the unit steps in the range and widens the stride to stay near n: -8 to 32 holds
      // 41, so n = 25 gives stride 2 and 21 values.
      const double m = hi >= lo ? std::floor(hi - lo) + 1 : 1;
      const double stride = std::max(1.0, std::ceil(m / static_cast<double>(n)));
      for (double off = 0; off < m; off += stride) xs.push_back(lo + off);
    } else if (a.decades && lo > 0) {
      // A single sample is handled apart because the spacing below divides by n - 1.
      if (n <= 1) {
        xs.push_back(lo);
      } else {
        // Equal ratios instead of equal gaps: 0.6 to 60 with five samples gives about 0.6, 1.9, 6,
        // 19 and 60.
        for (std::size_t i = 0; i < n; ++i)
          xs.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / static_cast<double>(n - 1)));
      }
    } else if (n <= 1) {
      xs.push_back(lo);
    } else {
      for (std::size_t i = 0; i < n; ++i) xs.push_back(lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(n - 1));
    }
  }
  // Rounding can leave a sample a hair off the entered value, so a match within one part in 1e12
  // counts as present and no near-duplicate is added.
  const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
  for (double x : xs)
    if (std::fabs(x - v) <= tol) return xs;
  xs.push_back(v);
  std::stable_sort(xs.begin(), xs.end(), [](double x, double y) { return x < y; });
  return xs;
}

// If the run budget ends partway through this order, the points already computed still span the
// range. For n = 5 the order is 0, 4, 2, 1, 3.
std::vector<std::size_t> coarse_to_fine_order(std::size_t n) {
  if (n == 0) return {};
  if (n == 1) return {0};
  std::vector<std::size_t> out = {0, n - 1};
  std::deque<std::pair<std::size_t, std::size_t>> queue = {{0, n - 1}};
  while (!queue.empty()) {
    const auto [a, b] = queue.front();
    queue.pop_front();
    const std::size_t m = (a + b) / 2;
    // Neighbouring indices have a midpoint equal to a, which ends that branch, so each index is
    // listed once and the loop terminates.
    if (m != a && m != b) {
      out.push_back(m);
      queue.emplace_back(a, m);
      queue.emplace_back(m, b);
    }
  }
  return out;
}

// ---- The sweep plot

namespace {

// One sample of the sweep; values lines up with axis.series. A sample with no label and no value
// marks a place where the inputs gave no answer.
struct SweepPoint {
  double x = 0;
  std::vector<std::optional<double>> values;
  std::optional<std::string> label;
  bool meaningful() const {
    if (label) return true;
    for (const auto& v : values)
      if (v) return true;
    return false;
  }
};

SweepPoint point_from(const SweepAxis& axis, const std::vector<OutputItem>& items, double x) {
  SweepPoint p{x, {}, named_output_text(items, axis.category_output)};
  for (const SeriesRef& s : axis.series) p.values.push_back(output_number(items, s));
  return p;
}

// A unit of "1" means a pure number and is not printed.
std::string unit_part(const std::string& unit) { return unit.empty() || unit == "1" ? std::string() : " " + unit; }

}  // namespace

// Samples the axis, gives up if the answers are too few or do not vary, trims unanswered ends,
// then draws and captions. Empty results come from those checks, or from an axis with neither a
// series nor a label output.
std::optional<FigureProduct> figure_sweep_plot(FigureContext& ctx, const SweepAxis& axis, std::size_t n) {
  FigureRunState& run = ctx.run;
  const FigureBase& base = ctx.base;
  if (axis.series.empty() && !axis.category_output) return std::nullopt;
  const double v = axis.value;
  std::vector<SweepPoint> points;
  std::vector<double> slow;
  // Keeps two failures apart: a run stopped by a limit goes to slow, and any other failure becomes
  // an empty point. The caption reports them in different words.
  const auto compute = [&](double x) {
    if (std::optional<SolveOutcome> r = run_point(run, sweep_inputs(*base.inputs, axis, x))) {
      points.push_back(point_from(axis, figure_outputs(*run.pack, run.key, *r), x));
    } else if (run.limit_hit) {
      slow.push_back(x);
    } else {
      points.push_back(SweepPoint{x, std::vector<std::optional<double>>(axis.series.size()), std::nullopt});
    }
  };
  // Points arrive in coarse-to-fine order, yet the search for the answered span and the drawn
  // curve need them by x.
  const auto by_x = [&] {
    std::stable_sort(points.begin(), points.end(), [](const SweepPoint& a, const SweepPoint& b) { return a.x < b.x; });
  };
  const auto count_meaningful = [&] {
    std::size_t k = 0;
    for (const SweepPoint& p : points) k += p.meaningful();
    return k;
  };

  // Few neighbours may have an answer here, so the walk goes outward from the entered value until
  // 16 points are meaningful, the tries run out, or a gate closes. The entered point reuses the
  // known outputs and costs no run.
  if (axis.whole_steps) {
    points.push_back(point_from(axis, base.outputs, v));
    std::size_t tried = 0;
    const std::size_t most = 4 * std::max<std::size_t>(n, 24);
    bool stop = false;
    for (int k = 1; k <= 400 && !stop; ++k) {
      for (double x : {v - k, v + k}) {
        if ((axis.lower && x < *axis.lower) || (axis.upper && x > *axis.upper)) continue;
        if (count_meaningful() > 15 || tried >= most || !run_gates_open(run)) {
          stop = true;
          break;
        }
        ++tried;
        compute(x);
      }
    }
    by_x();
  } else {
    const double tol = std::max(std::fabs(v), 1e-300) * 1e-12;
    const auto pass = [&](const std::vector<double>& xs) {
      for (std::size_t i : coarse_to_fine_order(xs.size())) {
        const double x = xs[i];
        // Exact comparison is enough to keep a second pass from repeating a value already computed
        // or found too slow.
        bool seen = std::find(slow.begin(), slow.end(), x) != slow.end();
        for (const SweepPoint& p : points) seen = seen || p.x == x;
        if (seen) continue;
        if (std::fabs(x - v) <= tol) {
          points.push_back(point_from(axis, base.outputs, x));
          continue;
        }
        // Ends this pass early; values not reached are neither plotted nor counted as slow.
        if (!run_gates_open(run)) break;
        compute(x);
      }
      by_x();
    };
    pass(sweep_values(axis, std::max<std::size_t>(n, 3)));
    const std::size_t meaningful = count_meaningful();
    // When more than half the points have no answer, a second pass samples the answered stretch
    // more closely. With 25 points and 10 answers, 2 * 15 > 25 holds. Stepped and preset axes have
    // fixed positions and are left alone.
    if (!axis.whole_number && !axis.effect_step && !axis.preset_values && meaningful >= 1 &&
        2 * (points.size() - meaningful) > points.size()) {
      const std::uint64_t r = runs_left(run);
      if (r >= 8) {
        std::size_t first = 0, last = 0;
        bool any = false;
        for (std::size_t i = 0; i < points.size(); ++i)
          if (points[i].meaningful()) {
            if (!any) first = i;
            last = i, any = true;
          }
        // Takes one unanswered neighbour on each side where there is one, so the new samples also
        // close in on the edge of the answered stretch.
        const double low = points[first > 0 ? first - 1 : 0].x;
        const double high = points[last + 1 < points.size() ? last + 1 : last].x;
        // Spends half the remaining runs, but at least 8 and at most 25: 30 left gives 15, and 60
        // left gives 25. The ends are already sampled, so m - 1 inner values follow.
        const std::size_t m = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(std::min<std::uint64_t>(r, 8), r / 2), 25));
        std::vector<double> xs;
        for (std::size_t i = 1; i < m; ++i) xs.push_back(low + static_cast<double>(i) * (high - low) / static_cast<double>(m));
        pass(xs);
      }
    }
  }

  // Enough answers, categories and flatness.
  std::vector<const SweepPoint*> good;
  // These pointers refer into points, which must not grow or be reordered from here on.
  for (const SweepPoint& p : points)
    if (p.meaningful()) good.push_back(&p);
  // Two answers are enough on an axis of separate steps; a continuous one needs three.
  if (good.size() < ((axis.whole_number || axis.effect_step) ? 2u : 3u)) return std::nullopt;
  std::vector<std::string> categories;
  for (const SweepPoint* p : good)
    if (p->label && std::find(categories.begin(), categories.end(), *p->label) == categories.end())
      categories.push_back(*p->label);
  // A single label would shade everything alike, and more than four are not shaded.
  const bool bands = categories.size() >= 2 && categories.size() <= 4;
  double mn = std::numeric_limits<double>::infinity(), mx = -mn;
  bool any_value = false;
  for (const SweepPoint* p : good)
    for (const auto& y : p->values)
      if (y) any_value = true, mn = std::min(mn, *y), mx = std::max(mx, *y);
  // The spread is taken over all series together and judged against the largest magnitude.
  // Checking any_value first avoids arithmetic on the starting infinities.
  const bool flat = !any_value || mx - mn <= std::max(std::fabs(mx), std::fabs(mn)) * 1e-12;
  if (flat && !bands) return std::nullopt;

  // The plotted range: the answered points and the entered value.
  double low = good.front()->x, high = good.front()->x;
  for (const SweepPoint* p : good) low = std::min(low, p->x), high = std::max(high, p->x);
  // The entered value always lies within the plotted range, while low and high stay the answered
  // span quoted in the caption.
  const double plot_low = std::min(low, v), plot_high = std::max(high, v);
  std::vector<SweepPoint> kept;
  // Drops unanswered points beyond the ends but keeps the gaps between answers. Labels and values
  // are moved out of points, so afterwards only the size of good is used.
  for (SweepPoint& p : points)
    if (p.x >= plot_low && p.x <= plot_high) kept.push_back(std::move(p));

  XyPlot plot;
  if (!flat)
    for (std::size_t s = 0; s < axis.series.size(); ++s) {
      PlotSeries ps{series_ref_label(axis.series[s]), {}};
      std::size_t present = 0;
      for (const SweepPoint& p : kept) {
        const bool has = s < p.values.size() && p.values[s].has_value();
        // A gap is passed on as an absent point with a placeholder y of 0, so the series keeps its
        // position along x.
        ps.points.push_back(PlotPoint{has, p.x, has ? *p.values[s] : 0.0});
        present += has;
      }
      if (present >= 2) plot.series.push_back(std::move(ps));
    }
  if (bands)
    for (const SweepPoint& p : kept) plot.bands.push_back(BandPoint{p.x, p.label});

  const OutputItem* first_item = nullptr;
  if (!axis.series.empty())
    for (const OutputItem& o : base.outputs)
      if (o.name == axis.series[0].name) {
        first_item = &o;
        break;
      }
  std::string y_title;
  if (!plot.series.empty()) {
    // A lone curve is titled by its own label if under 35 characters, otherwise by name and unit;
    // several curves share the word "Value".
    if (axis.series.size() == 1 || plot.series.size() == 1) {
      const std::string label = series_label(base.outputs, axis.series[0]);
      y_title = utf8_char_count(label) < 35
                    ? label
                    : axis.series[0].name +
                          (first_item && !first_item->unit.empty() && first_item->unit != "1" ? " (" + first_item->unit + ")" : "");
    } else {
      y_title = !axis.series[0].element && first_item && !first_item->unit.empty() && first_item->unit != "1"
                    ? "Value (" + first_item->unit + ")"
                    : std::string("Value");
    }
  }
  // The quantity named in title and caption: the first series when curves are drawn, otherwise the
  // output that supplies the bands.
  const std::string q = !flat && !plot.series.empty()
                            ? series_label(base.outputs, axis.series[0])
                            : (axis.category_output ? output_meaning_or_name(base.outputs, *axis.category_output) : std::string());
  std::optional<double> base_number;
  if (!flat && !axis.series.empty()) base_number = output_number(base.outputs, axis.series[0]);
  const std::string swept = swept_input_label(axis);
  const std::string first_name = axis.series.empty() ? std::string() : series_ref_label(axis.series[0]);
  if (base_number)
    plot.marker = PlotMarker{v, *base_number,
                             first_name + " = " + format_sig(*base_number, 4) + " at " + swept + " = " + format_sig(v, 4)};
  plot.x_low = plot_low;
  plot.x_high = plot_high;
  plot.x_title = input_axis_label(axis);
  plot.y_title = y_title;
  plot.title = base.answer_text;
  plot.points_mode = axis.whole_number || axis.effect_step.has_value();
  plot.log_x = axis.decades;
  std::string body = svg_xy_plot(plot);

  std::string title = capitalize_first(text_shorten(strip_paren_suffix(q), 60)) + " as " +
                      lower_first_word(text_shorten(axis.label, 50)) + " varies";
  const std::string unit = unit_part(axis.unit);
  std::string caption = capitalize_first(strip_paren_suffix(q)) + " as " + swept + " runs from " + format_sig(low, 4) + " to " +
                        format_sig(high, 4) + unit + ", every other input as you entered it (" + std::to_string(good.size()) +
                        " solutions).";
  std::size_t empty = 0;
  for (const SweepPoint& p : kept) empty += !p.meaningful();
  if (empty > 0)
    caption += " Values in this range where the inputs admit no answer (" + std::to_string(empty) + " of " +
               std::to_string(kept.size()) + ") are left out.";
  std::size_t slow_inside = 0;
  // Slow values outside the plotted range are not mentioned, because the reader would see no gap
  // there.
  for (double x : slow) slow_inside += x >= plot_low && x <= plot_high;
  if (slow_inside > 0)
    caption += " " + std::to_string(slow_inside) + " value" + (slow_inside == 1 ? "" : "s") +
               " that would take too long to compute here " + (slow_inside == 1 ? "is" : "are") + " left out.";
  if (plot.marker)
    caption += " Marked: your " + swept + " = " + format_sig(v, 4) + unit + " gives " + first_name + " = " +
               format_sig(*base_number, 4) + ".";
  if (bands) {
    std::vector<std::string> shown;
    // The points run by x, so labels are listed in the order the bands first appear from left to
    // right.
    for (const SweepPoint& p : kept)
      if (p.label && shown.size() < 4 && std::find(shown.begin(), shown.end(), *p.label) == shown.end()) shown.push_back(*p.label);
    caption += " Shaded by " + lower_first_word(output_meaning_or_name(base.outputs, *axis.category_output)) + ": " +
               str_join(shown, ", ") + ".";
  }
  return FigureProduct{std::move(title), std::move(body), std::move(caption)};
}
