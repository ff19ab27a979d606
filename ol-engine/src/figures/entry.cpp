/*
 * Turns one solved call into a list of figures, spending a limited budget of repeated
 * computations. build_figures first sets up the run state with its clock and limits, then takes
 * the base result from the cache or a first run, and distils it into a base record that the figure
 * kinds read. The kinds are then tried in a fixed order; each may decline, and the length of the
 * list so far decides which later ones are tried. Sweeps repeat the computation, so their sample
 * counts are taken from the runs still left at that moment.
 */
#include "figures/entry.h"

#include <algorithm>
#include <cmath>

#include "figures/charts.h"
#include "figures/kinds.h"
#include "figures/values.h"
#include "text.h"

namespace {

bool named(const OutputItem& o, std::string_view name) { return o.name == name; }

bool numeric(const OutputItem& o) { return json_finite_number(o.value).has_value(); }

// Step 5: at most 3 plain numbers of one unit, or the elements of a short list output.
std::vector<SeriesRef> choose_series(const std::vector<OutputItem>& outputs, const std::string& primary) {
  std::vector<SeriesRef> series;
  const OutputItem* first = nullptr;
  for (const OutputItem& o : outputs)
    if (numeric(o) && named(o, primary)) {
      // The primary output leads if it is a number; otherwise the first numeric output does.
      first = &o;
      break;
    }
  if (first == nullptr)
    for (const OutputItem& o : outputs)
      if (numeric(o)) {
        first = &o;
        break;
      }
  if (first != nullptr) {
    series.push_back(SeriesRef{first->name, {}});
    // Without a real unit nothing shows that other outputs are comparable, so the lead stands
    // alone.
    if (first->unit.empty() || first->unit == "1") return series;
    const double a = std::fabs(*json_finite_number(first->value));
    for (const OutputItem& o : outputs) {
      if (series.size() >= 3) break;
      if (!numeric(o) || o.name == first->name || o.unit != first->unit) continue;
      const double b = std::fabs(*json_finite_number(o.value));
      // Outputs join only within a factor of 30 of the lead, so that one scale can show them all:
      // 2 and 50 differ by 25 and pass, 2 and 70 by 35 and do not. A zero on either side fails the
      // test, which also avoids dividing by it.
      if (a > 0 && b > 0 && std::max(a / b, b / a) <= 30) series.push_back(SeriesRef{o.name, {}});
    }
    return series;
  }
  // Reached only when no output is a plain number. The primary output is put in front so that its
  // list is tried first.
  std::vector<const OutputItem*> order;
  for (const OutputItem& o : outputs)
    if (named(o, primary)) order.push_back(&o);
  for (const OutputItem& o : outputs)
    if (!named(o, primary)) order.push_back(&o);
  for (const OutputItem* o : order) {
    if (!o->value.is_array() || o->value.items().empty() || o->value.items().size() > 400) continue;
    const auto xs = json_finite_numbers(o->value.items());
    // A list of up to 6 numbers is accepted but only its first 4 elements become series; the first
    // accepted list ends the search.
    if (!xs || xs->size() > 6) continue;
    for (std::size_t i = 0; i < xs->size() && i < 4; ++i) series.push_back(SeriesRef{o->name, i});
    break;
  }
  return series;
}

std::optional<std::string> choose_label_output(const std::vector<OutputItem>& outputs) {
  for (const OutputItem& o : outputs) {
    // The length test must come first, since the unsigned subtraction would wrap for a name
    // shorter than 6 characters.
    const bool exact = o.name.size() >= 6 && o.name.compare(o.name.size() - 6, 6, "_exact") == 0;
    if (json_short_text(o.value) && !exact && o.name.find("form") == std::string::npos) return o.name;
  }
  return std::nullopt;
}

// Step 7: a short statement of the answer.
std::string answer_text(const std::vector<OutputItem>& outputs, const std::string& primary,
                        const std::vector<SeriesRef>& series) {
  const OutputItem* chosen = nullptr;
  for (const OutputItem& o : outputs)
    if (named(o, primary)) {
      // The search stops at the primary output even if it has no caption text; the choice then
      // falls to the lead series, and after that to the first output.
      if (output_caption_item(o)) chosen = &o;
      break;
    }
  if (chosen == nullptr && !series.empty() && !series[0].element)
    for (const OutputItem& o : outputs)
      if (named(o, series[0].name)) {
        chosen = &o;
        break;
      }
  if (chosen == nullptr && !outputs.empty()) chosen = &outputs[0];
  if (chosen == nullptr) return {};
  std::string s = output_caption_item(*chosen).value_or("");
  if (!numeric(*chosen)) {
    for (const OutputItem& o : outputs) {
      if (&o == chosen || !numeric(o)) continue;
      if (const auto t = output_caption_item(o)) {
        // The result is cut to 64 characters, and the separator takes 3. Up to 60 characters
        // together both parts fit; from 61 the number goes first so that the cut falls on the
        // other text.
        s = utf8_char_count(s) + utf8_char_count(*t) >= 61 ? *t + ";  " + s : s + ";  " + *t;
      }
      break;
    }
  } else if (utf8_char_count(s) < 35) {
    for (const OutputItem& o : outputs) {
      if (&o == chosen) continue;
      if (const auto t = output_caption_item(o)) {
        if (utf8_char_count(s) + utf8_char_count(*t) < 56) s += ";  " + *t;
        // Only the first other output with caption text is considered, and it is dropped when the
        // total would reach 56 characters.
        break;
      }
    }
  }
  return text_shorten(s, 64);
}

std::string inputs_note(const std::vector<NamedInput>& inputs) {
  if (inputs.empty()) return {};
  std::vector<std::string> items;
  for (std::size_t i = 0; i < inputs.size() && i < 8; ++i)
    items.push_back(inputs[i].name + " = " + text_shorten(fig::input_value_text(inputs[i].value).value_or("(list)"), 28));
  return " Your inputs: " + str_join(items, ", ") + ".";
}

std::size_t sweep_samples(std::uint64_t left, double share, std::uint64_t most) {
  const auto scaled = static_cast<std::uint64_t>(std::floor(share * static_cast<double>(left)));
  // Takes the share of the runs left, raised to 9 or to all that remain if fewer, then capped.
  // With a share of 0.4 and a cap of 41, 100 left give 40, 10 left give 9, and 5 left give 5.
  return static_cast<std::size_t>(std::min(std::max(scaled, std::min<std::uint64_t>(left, 9)), most));
}

}  // namespace

std::vector<FigureRecord> build_figures(const Pack& pack, std::string_view key, const std::vector<NamedInput>& inputs,
                                        const std::optional<std::string>& target, std::optional<std::uint64_t> budget,
                                        std::optional<double> ms, std::optional<CachedResult> cached,
                                        const FigureClock& clock) {
  // 1. The request's budget.
  FigureRunState run;
  if (clock) run.now = clock;
  // The comparison with zero also rejects NaN, and the second test rejects infinity.
  if (ms && *ms > 0 && std::isfinite(*ms)) run.ms_given = true, run.ms = *ms;
  // Must follow the choice of clock, since later elapsed times are differences on that same clock.
  run.started = run.now();
  run.pack = &pack;
  run.key = std::string(key);
  run.target = target;
  // A budget of 0 is raised to 1.
  run.most_points = budget ? std::clamp<std::uint64_t>(*budget, 1, FIGURE_MAX_POINTS) : FIGURE_MAX_POINTS;

  // 2. The base result: the cached computation, else a first, measuring run.
  std::optional<SolveOutcome> base_result;
  if (cached && cached->outcome.outcome == "SOLVED") {
    run.measured = true;
    // A cached result replaces the measuring run, so its recorded cost is taken over, with a floor
    // under it.
    run.ops_per_point = std::max(cached->ops, FIGURE_MIN_OPS_PER_POINT);
    base_result = std::move(cached->outcome);
  } else {
    base_result = run_point(run, inputs);
  }
  cached.reset();
  if (!base_result) return {};

  // 3.-8. The records every figure kind reads.
  FigureBase base;
  base.outputs = figure_outputs(pack, key, *base_result);
  if (base.outputs.empty()) return {};
  if (const ProcedureSpec* spec = find_procedure(pack.procedures, key)) {
    base.primary = spec->primary;
  } else {
    // A formula has no declared primary output, so the symbol it was solved for takes that role.
    // This reads the base result, which may be released only afterwards.
    base.primary = base_result->solved_for.value_or("");
  }
  base_result.reset();
  base.series = choose_series(base.outputs, base.primary);
  base.label_output = choose_label_output(base.outputs);
  // Needs the series chosen above as its fallback, so the two calls cannot be swapped.
  base.answer_text = answer_text(base.outputs, base.primary, base.series);
  base.descriptors = input_descriptors(pack, key);
  // Only a pointer to the caller's list, which must outlive the base record.
  base.inputs = &inputs;

  // 9. Naming.
  const std::string slug_base = str_replace_all(key, "_", "-");
  const std::string note = inputs_note(inputs);
  std::vector<FigureRecord> list;
  const auto add = [&](std::optional<FigureProduct> p) { svg_document(note, slug_base, list, std::move(p)); };

  // 10. What can be varied, most influential first.
  const std::vector<SweepAxis> axes = rank_sweep_axes(run, base);
  FigureContext ctx{run, base, axes};

  // 11. The figure kinds in their order.
  bool swept_first = false;
  // Checked after the ranking, so that whatever it used counts. Points, operations and time must
  // all have room; an unknown elapsed time counts as 0.
  const bool can_repeat = run.points_run < figure_point_cap(run) && run.ops_used < figure_operation_total(run) &&
                          figure_elapsed_us(run).value_or(0) < FIGURE_TIME_LIMIT_US;
  if (can_repeat && !axes.empty()) {
    std::optional<FigureProduct> p = figure_sweep_plot(ctx, axes[0], sweep_samples(runs_left(run), 0.4, 41));
    swept_first = p.has_value();
    add(std::move(p));
  }
  if (!base.series.empty()) add(figure_choice_comparison(ctx));
  add(truth_table_figure(ctx));
  for (FigureProduct& p : figure_genotype(ctx)) add(std::move(p));
  {
    std::optional<FigureProduct> held[] = {graph_figure(ctx),         figure_plane_vectors(ctx), figure_root_locus(ctx),
                                           figure_line_plot(ctx),     figure_matrix_cells(ctx),  figure_keyed_values(base, 2),
                                           figure_letter_shift(ctx)};
    int kept = 0;
    // All seven kinds are evaluated, in the order written, but only the first two that produced
    // something are added.
    for (auto& p : held)
      if (p && kept < 2) ++kept, add(std::move(p));
  }
  if (axes.size() >= 2 && axes[0].category_output && !axes[0].element && !axes[0].text && !axes[1].element && !axes[1].text)
    add(figure_several_answers(ctx, axes[0], axes[1]));
  // Starts at the second axis if the first already has its plot, and stops after one success. The
  // sample count is recomputed on each pass because a declined sweep may have used runs; fewer
  // than 5 ends the loop.
  for (std::size_t i = swept_first ? 1 : 0; i < axes.size() && list.size() < 3; ++i) {
    const std::size_t n = sweep_samples(runs_left(run), 0.6, 29);
    if (n < 5) break;
    if (std::optional<FigureProduct> p = figure_sweep_plot(ctx, axes[i], n)) {
      add(std::move(p));
      break;
    }
  }
  if (list.size() < 2 && !base.series.empty()) add(figure_text_prefixes(ctx));
  // The fallbacks relax step by step: two values of one unit first, then, only while the list is
  // still empty, a single keyed value or a single number.
  if (list.size() < 2) add(figure_same_unit_outputs(base, 2));
  if (list.empty()) add(figure_keyed_values(base, 1));
  if (list.empty()) add(figure_same_unit_outputs(base, 1));
  return list;
}

std::vector<InputDescriptor> input_descriptors(const Pack& pack, std::string_view key) {
  std::vector<InputDescriptor> out;
  if (const ProcedureSpec* spec = find_procedure(pack.procedures, key)) {
    for (const InputSpec& in : spec->inputs) {
      InputDescriptor d;
      if (in.min) d.lower = in.min->value;
      if (in.max) d.upper = in.max->value;
      // Points at the declared input itself and not at a copy, so the pack must outlive the
      // descriptors.
      d.rules = &in;
      d.symbol = in.symbol;
      d.kind = in.kind.empty() ? "number" : in.kind;
      d.meaning = in.meaning;
      d.type = in.type.empty() ? "number" : in.type;
      d.unit = kind_unit_text(pack, d.kind);
      // A boolean always gets its two choices, whatever the declaration lists.
      d.choices = d.type == "boolean" ? std::vector<std::string>{"true", "false"} : in.choices;
      d.min_length = in.min_length;
      d.max_length = in.max_length;
      d.required = in.required;
      out.push_back(std::move(d));
    }
  } else if (const RelationSpec* rel = find_relation(pack.relations, key)) {
    for (const RelationSymbol& s : rel->symbols) {
      InputDescriptor d;
      // Both signs give the same lower bound of 0, so the descriptor alone does not tell positive
      // from nonnegative.
      if (s.sign == "nonnegative" || s.sign == "positive") d.lower = 0.0;
      d.symbol = s.name;
      d.kind = s.kind.empty() ? "number" : s.kind;
      d.meaning = s.desc;
      d.type = "number";
      d.unit = kind_unit_text(pack, d.kind);
      out.push_back(std::move(d));
    }
  }
  // A key that is neither a procedure nor a formula gives an empty list.
  return out;
}
