// The truth-table figure: the answer of a capability for every combination of truth values of
// the variables of an assignment list or of up to three logic expressions, each cell a fresh
// computation with the text rewritten; drawn as a table up to 4 variables and as a Karnaugh map
// for 5 or 6.
#include <algorithm>
#include <cmath>

#include "figures/kinds.h"
#include "figures/textfig.h"
#include "figures/values.h"
#include "num.h"
#include "text.h"

namespace {

// Zero gets its own class, so false cells and numeric zeros look alike; every other value,
// negatives included, shares the second class.
std::string cell_class(double v) { return v == 0 ? "olp-b4" : "olp-b"; }

// The body goes into the markup as given, so callers escape names and formatted values first; only
// fixed marks such as "1", "0" and "-" are passed raw.
std::string text_at(double x, double y, const char* cls, const std::string& f, std::string_view body) {
  return std::string("<text class=\"") + cls + "\" x=\"" + fixed1(x) + "\" y=\"" + fixed1(y) + "\" text-anchor=\"middle\" font-size=\"" +
         f + "\">" + std::string(body) + "</text>";
}

// The value of an output: a boolean as 1 or 0, a finite number as itself.
std::optional<double> truth_value(const Json& v) {
  if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
  return json_finite_number(v);
}

// The answer of a computation: the value of the first output of that name.
std::optional<double> answer_of(const std::vector<OutputItem>& outputs, const std::string& name) {
  // The first output with the name decides. If its value is neither a boolean nor a finite number
  // the cell stays empty, even when a later output repeats the name.
  for (const OutputItem& o : outputs)
    if (o.name == name) return truth_value(o.value);
  return std::nullopt;
}

// Computes one table cell. A failed computation and a missing or non-numeric output both come back
// as nullopt, which the drawing shows as an empty cell rather than as 0.
std::optional<double> run_answer(FigureRunState& run, const std::vector<NamedInput>& inputs, const std::string& name) {
  const auto result = run_point(run, inputs);
  if (!result) return std::nullopt;
  return answer_of(figure_outputs(*run.pack, run.key, *result), name);
}

// The first variable owns the highest bit: with n = 3 and row 5 (binary 101), i = 0, 1, 2 give 1,
// 0, 1. The caller must keep i below n, because n - 1 - i is unsigned and would wrap.
int bit_of(std::size_t row, std::size_t n, std::size_t i) { return static_cast<int>((row >> (n - 1 - i)) & 1); }

// Position i of the result belongs to variable i, the pairing that truth_value_of relies on when a
// name is looked up.
std::vector<int> assignment_bits(std::size_t n, std::size_t row) {
  std::vector<int> bits;
  for (std::size_t i = 0; i < n; ++i) bits.push_back(bit_of(row, n, i));
  return bits;
}

// A text input that scanned as a logic expression. The occurrences are offsets into exactly this
// text, so the two must stay together and the text must not be edited afterwards.
struct LogicInput {
  std::string name;
  std::string text;
  std::vector<LogicOccurrence> occurrences;
};

// Splices the row's truth words over the variable names and copies all text between them
// unchanged. With A = 1 and B = 0, "A & B" becomes "1 & 0" when t is "1" and f is "0".
std::string substitute_variables(const LogicInput& in, const std::vector<std::string>& variables, const std::vector<int>& bits,
                                 std::string_view t, std::string_view f) {
  std::string out;
  std::size_t at = 0;
  for (const LogicOccurrence& o : in.occurrences) {
    // This needs occurrences in text order without overlap: if o.start lay before at, the unsigned
    // length would wrap and copy far too much.
    out.append(in.text, at, o.start - at);
    out += truth_value_of(variables, bits, o.name) ? t : f;
    at = o.end;
  }
  // Copies what follows the last variable, such as closing brackets, or the whole text when there
  // were no occurrences.
  out.append(in.text, at, std::string::npos);
  return out;
}

// Sets every logic input to the same constant and leaves the other inputs as entered, which gives
// the reference state that single formulas are compared against.
std::vector<NamedInput> inputs_with_same_text(const std::vector<NamedInput>& inputs, const std::vector<LogicInput>& logic,
                                              std::string_view text) {
  std::vector<NamedInput> out = named_inputs_clone(inputs);
  for (const LogicInput& l : logic) out = inputs_with_text(out, l.name, text);
  return out;
}

// True when no column holds two or more values, which includes an empty column list. One column
// with two filled cells is enough to keep the figure.
bool columns_too_sparse(const std::vector<TruthColumn>& columns) {
  return std::none_of(columns.begin(), columns.end(), [](const TruthColumn& c) {
    return std::count_if(c.cells.begin(), c.cells.end(), [](const auto& v) { return v.has_value(); }) >= 2;
  });
}

// Empty cells are not counted, so the captions' "x of rows" treats a row without an answer as not
// nonzero.
std::size_t nonzero_cells(const TruthColumn& c) {
  return static_cast<std::size_t>(std::count_if(c.cells.begin(), c.cells.end(), [](const auto& v) { return v && *v != 0; }));
}

// The map has room for one value per cell, so it shows just the last column. Callers must pass at
// least one column and put the one that matters most last.
std::string body_of(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns, bool ring,
                    std::size_t ring_row, std::string_view heading) {
  if (variables.size() <= 4) return draw_truth_table(variables, columns, ring, ring_row, heading);
  return draw_karnaugh_map(variables, columns.back().cells, ring, ring_row, heading);
}

// Builds the figure for an assignment list: the entered values fix the ringed row, and every other
// row reruns the capability with rewrite_assignments applied to this one input.
std::optional<FigureProduct> assignment_form(FigureRunState& run, const FigureBase& base, const std::string& input,
                                             const std::string& text, const std::vector<BoolAssignment>& assignments,
                                             const std::string& answer, const std::string& label) {
  std::vector<std::string> variables;
  for (const BoolAssignment& a : assignments) variables.push_back(a.name);
  const std::size_t n = variables.size(), rows = std::size_t{1} << n;
  // The entered row is already answered in base.outputs, so only rows - 1 computations are needed:
  // 3 variables make 8 rows and pass with 7 runs left.
  if (runs_left(run) + 1 < rows) return std::nullopt;
  std::size_t mine = 0;
  // Packs the entered values into a row number with the first assignment as the highest bit, the
  // same order as bit_of. Values 1, 0, 1 build up as 1, 2, 5, so row 5 is ringed.
  for (const BoolAssignment& a : assignments) {
    const std::string v = str_change_case(text.substr(a.start, a.end - a.start), false);
    mine = mine << 1 | (v == "true" || v == "t" || v == "1" ? 1 : 0);
  }
  TruthColumn column{answer, {}};
  for (std::size_t r = 0; r < rows; ++r) {
    // Taking this cell from the base outputs saves a run and keeps the ringed row equal to the
    // answer the figure's caption quotes.
    if (r == mine) {
      column.cells.push_back(answer_of(base.outputs, answer));
    } else {
      column.cells.push_back(run_answer(run, inputs_with_text(*base.inputs, input, rewrite_assignments(text, assignments, r)), answer));
    }
  }
  if (std::count_if(column.cells.begin(), column.cells.end(), [](const auto& v) { return v.has_value(); }) < 2) return std::nullopt;
  // The count has to be taken here, before the column is moved into the list on the next
  // statement.
  const std::size_t nonzero = nonzero_cells(column);
  std::vector<TruthColumn> columns{std::move(column)};
  std::string body = body_of(variables, columns, true, mine, base.answer_text);
  const std::string names = str_join(variables, ", ");
  std::string title = "Truth table: " + answer + " for every value of " + text_shorten(names, 40);
  // The caption switches its wording at n = 5, the same limit at which body_of changes from table
  // to map, so the two must be changed together.
  std::string caption = capitalize_first(strip_paren_suffix(label)) + " for each of the " + std::to_string(rows) +
                        " assignments of 0 and 1 to " + names + (n >= 5 ? " (cells ordered as a Karnaugh map)" : "") +
                        ", each computed with that assignment as " + input + " and your other inputs as entered; " +
                        std::to_string(nonzero) + " of " + std::to_string(rows) + " give a nonzero value. " +
                        (n >= 5 ? "Ringed cell" : "Ringed row") + ": your " + input + " (" + text_shorten(text, 40) + ") gives " +
                        answer + " = " + format_sig(answer_of(base.outputs, answer).value_or(NAN), 4) + ".";
  return FigureProduct{std::move(title), std::move(body), std::move(caption)};
}

// The ring of the expression form: an output object naming only variables, with truth values.
std::optional<std::pair<std::string, std::size_t>> ring_of(const std::vector<OutputItem>& outputs, const std::vector<std::string>& variables) {
  const std::size_t n = variables.size();
  for (const OutputItem& o : outputs) {
    // An empty object would match trivially, and one with more members than there are variables
    // must contain a foreign key, so both are passed over.
    if (!o.value.is_object() || o.value.members().empty() || o.value.members().size() > n) continue;
    bool ok = true;
    // One unknown key or one value that is neither boolean nor finite number disqualifies the
    // whole object; the search then goes on with the next output.
    for (const JsonMember& m : o.value.members())
      ok = ok && std::find(variables.begin(), variables.end(), m.first) != variables.end() &&
           (m.second.is_bool() || json_finite_number(m.second));
    if (!ok) continue;
    std::size_t row = 0;
    // Variables the object leaves out count as 0. With variables A, B, C and an object holding A =
    // 1 and C = 1, row becomes 1, 2, 5.
    for (std::size_t i = 0; i < n; ++i) {
      int bit = 0;
      if (const Json* v = o.value.find(variables[i])) bit = truth_value(*v).value_or(0) != 0 ? 1 : 0;
      row = row << 1 | static_cast<std::size_t>(bit);
    }
    return std::pair{o.name, row};
  }
  return std::nullopt;
}

// Builds the figure for up to three formulas. It first gets the answer p with every formula set to
// true, then finds the formulas whose falsehood changes p, and reads their truth values from
// whether the answer still equals p. A last column normally gives the answer with all formulas
// substituted at once.
std::optional<FigureProduct> expression_form(FigureRunState& run, const FigureBase& base,
                                             const std::vector<std::pair<std::string, std::string>>& texts) {
  const OutputItem* chosen = nullptr;
  // The primary output is used only if it is boolean; otherwise the first boolean output stands
  // in. Without one there is no figure, since the comparison with p needs a two-valued answer.
  for (const OutputItem& o : base.outputs)
    if (o.name == base.primary) {
      if (o.value.is_bool()) chosen = &o;
      break;
    }
  if (chosen == nullptr)
    for (const OutputItem& o : base.outputs)
      if (o.value.is_bool()) {
        chosen = &o;
        break;
      }
  if (chosen == nullptr) return std::nullopt;
  const std::string answer = chosen->name;
  const std::string label = output_meaning_or_name(base.outputs, answer);
  std::vector<LogicInput> logic;
  std::vector<std::string> variables;
  for (const auto& [name, text] : texts) {
    // The limit counts texts that scanned as logic, so ordinary prose among the inputs does not
    // use up a place.
    if (logic.size() == 3) break;
    if (auto scan = scan_logic_expr(text)) {
      for (const LogicOccurrence& o : scan->occurrences) variables.push_back(o.name);
      logic.push_back(LogicInput{name, text, std::move(scan->occurrences)});
    }
  }
  if (logic.empty()) return std::nullopt;
  // Sorting brings repeated names together before duplicates are dropped, and the resulting order
  // decides which bit of the row number each variable owns.
  if (variables.size() <= 20) {
    strings_insertion_sort(variables);
  } else {
    std::sort(variables.begin(), variables.end());
  }
  strings_dedup(variables);
  // Six variables already mean 64 rows per column, and the map layout is meant for no more.
  if (variables.size() > 6) return std::nullopt;
  const std::size_t n = variables.size(), rows = std::size_t{1} << n;
  // The minimum is one reference run for p plus a full column; formula columns are added later
  // only if the remaining budget allows.
  if (runs_left(run) < rows + 1) return std::nullopt;

  // Capabilities may accept different spellings of truth. "1" is tried first and "true" only if
  // that yields no answer; the pair that worked is then used for every substitution.
  std::string t = "1", f = "0";
  std::optional<double> p = run_answer(run, inputs_with_same_text(*base.inputs, logic, "1"), answer);
  if (!p) {
    t = "true", f = "false";
    p = run_answer(run, inputs_with_same_text(*base.inputs, logic, "true"), answer);
  }
  if (!p) return std::nullopt;
  // Baseline for the probes: with all other formulas held true, a change in the answer can be put
  // down to the one formula that was replaced.
  const std::vector<NamedInput> set_true = inputs_with_same_text(*base.inputs, logic, t);

  std::vector<const LogicInput*> influencing;
  for (const LogicInput& in : logic) {
    const std::uint64_t left = runs_left(run);
    // After this probe there must still be runs for the columns already accepted, this formula's
    // column and the answer column. With 8 rows and nothing accepted yet, that is 1 + 16 = 17
    // runs. The test for 0 keeps left - 1 from wrapping.
    if ((left == 0 ? 0 : left - 1) < (influencing.size() + 2) * rows) continue;
    const auto v = run_answer(run, inputs_with_text(set_true, in.name, f), answer);
    // A formula without an answer, or with an unchanged one, cannot be read through the output and
    // gets no column. The stored pointers refer into logic, which must not grow from here on.
    if (v && *v != *p) influencing.push_back(&in);
  }
  std::vector<TruthColumn> columns;
  for (const LogicInput* lp : influencing) {
    const LogicInput& in = *lp;
    TruthColumn column{in.name, {}};
    for (std::size_t r = 0; r < rows; ++r) {
      const auto a = run_answer(run, inputs_with_text(set_true, in.name, substitute_variables(in, variables, assignment_bits(n, r), t, f)), answer);
      // Equality with p means the formula was true in this row, whichever way the answer leans: if
      // p is 0, a row answering 0 is a true row. A failed run leaves the cell empty.
      column.cells.push_back(a ? std::optional<double>(*a == *p ? 1.0 : 0.0) : std::nullopt);
    }
    columns.push_back(std::move(column));
  }
  // A lone formula that influences the answer is fully described by its own column, so the
  // separate answer column and its runs are spared. In every other case the answer column is
  // appended last, where body_of and the count expect it.
  if (!(logic.size() == 1 && columns.size() == 1)) {
    TruthColumn column{answer, {}};
    for (std::size_t r = 0; r < rows; ++r) {
      std::vector<NamedInput> inputs = named_inputs_clone(*base.inputs);
      // All formulas receive the same row's bits, so a variable shared by two of them has one
      // value throughout the computation.
      for (const LogicInput& in : logic) inputs = inputs_with_text(inputs, in.name, substitute_variables(in, variables, assignment_bits(n, r), t, f));
      column.cells.push_back(run_answer(run, inputs, answer));
    }
    columns.push_back(std::move(column));
  }
  if (columns_too_sparse(columns)) return std::nullopt;
  const auto ring = ring_of(base.outputs, variables);
  // The last column is the answer or, in the single-formula case, the formula itself; the caption
  // below words the count accordingly.
  const std::size_t nonzero = nonzero_cells(columns.back());
  std::string body = body_of(variables, columns, ring.has_value(), ring ? ring->second : 0, base.answer_text);

  std::vector<std::string> names;
  for (const LogicInput& in : logic) names.push_back(in.name);
  const std::string inputs_text = str_join(names, " and "), variables_text = str_join(variables, ", ");
  std::string title = "Truth table of " + text_shorten(inputs_text, 30) + " over " + text_shorten(variables_text, 30);
  const std::string count = std::to_string(rows);
  std::string caption = "Every assignment of true (1) and false (0) to " + variables_text + " (" + count + " " +
                        (n <= 4 ? "rows" : "cells, ordered as a Karnaugh map") + "), each computed with the variables of " +
                        inputs_text + " replaced by those values. ";
  std::vector<std::string> others;
  for (const TruthColumn& c : columns)
    if (c.name != answer) others.push_back(c.name);
  if (others.size() == 1 && columns.back().name != answer) {
    caption += "Column " + others[0] + ": the formula's value in that row; " + std::to_string(nonzero) + " of " + count +
               " rows make it true.";
  } else {
    // The map draws only the last column, so formula columns are described just for tables of up
    // to 4 variables.
    if (n <= 4 && !others.empty()) caption += "Columns " + str_join(others, ", ") + ": each formula's value in that row; ";
    caption += "column " + answer + " (" + lower_first_word(label) + "): the answer for that row's values alone; " +
               std::to_string(nonzero) + " of " + count + " rows give true.";
  }
  if (ring) {
    std::vector<std::string> items;
    // Unpacks the ringed row with bit_of, the reverse of the packing in ring_of, so variables the
    // output left out are listed as 0.
    for (std::size_t i = 0; i < n; ++i) items.push_back(variables[i] + " = " + std::to_string(bit_of(ring->second, n, i)));
    caption += " Ringed: " + ring->first + " (" + str_join(items, ", ") + ").";
  }
  return FigureProduct{std::move(title), std::move(body), std::move(caption)};
}

}  // namespace

// Lays the table out in a 520-wide drawing, centred both ways. The header is one extra row, the
// variable columns come first and the value columns follow after a vertical line.
std::string draw_truth_table(const std::vector<std::string>& variables, const std::vector<TruthColumn>& columns, bool ring,
                             std::size_t ring_row, std::string_view heading) {
  const std::size_t n = variables.size(), m = columns.size(), rows = std::size_t{1} << n;
  const double R = static_cast<double>(rows), C = static_cast<double>(n + m);
  // Rows share 300 units and columns 440, with caps so small tables are not stretched. Eight rows
  // would get 300 / 9 = 33.3 and are held to 24, giving H = 216 and top = 76.
  const double h = std::min(300 / (R + 1), 24.0), w = std::min(440 / C, 72.0), H = h * (R + 1);
  const double top = (300 - H) * 0.5 + 34, W = C * w, left = (520 - W) * 0.5, t = 0.72 * h;
  const std::string f = shortest_number(std::min(std::max(t, 8.0), 14.0));
  // Allows about 6.8 units per character when shortening names: a 72-wide column fits 10. Narrow
  // columns still keep a limit of 3.
  std::size_t k = static_cast<std::size_t>(std::floor(w / 6.8));
  if (k < 4) k = 3;
  std::string out;
  svg_plot_title(out, heading);
  for (std::size_t c = 0; c < n + m; ++c) {
    const std::string& name = c < n ? variables[c] : columns[c - n].name;
    out += text_at(left + (static_cast<double>(c) + 0.5) * w, top + t, "olp-bt", f, svg_escape_text(text_shorten(name, k)));
  }
  const double xs = left + static_cast<double>(n) * w;
  out += "<line class=\"olp-g\" x1=\"" + fixed1(xs) + "\" y1=\"" + fixed1(top) + "\" x2=\"" + fixed1(xs) + "\" y2=\"" + fixed1(top + H) +
         "\"/><line class=\"olp-g\" x1=\"" + fixed1(left) + "\" y1=\"" + fixed1(top + h) + "\" x2=\"" + fixed1(left + W) + "\" y2=\"" +
         fixed1(top + h) + "\"/>";
  for (std::size_t r = 0; r < rows; ++r) {
    const double y = top + (static_cast<double>(r) + 1) * h;
    for (std::size_t i = 0; i < n; ++i)
      out += text_at(left + (static_cast<double>(i) + 0.5) * w, y + t, "olp-t", f, bit_of(r, n, i) ? "1" : "0");
    for (std::size_t j = 0; j < m; ++j) {
      const double x = xs + static_cast<double>(j) * w;
      const auto& cells = columns[j].cells;
      // A column shorter than the table is treated like one with empty cells, so the lookup cannot
      // run past its end.
      if (r < cells.size() && cells[r]) {
        out += "<rect class=\"" + cell_class(*cells[r]) + "\" x=\"" + fixed1(x + 3) + "\" y=\"" + fixed1(y + 1) + "\" width=\"" +
               fixed1(w - 6) + "\" height=\"" + fixed1(h - 2) + "\"/>";
        out += text_at(x + w * 0.5, y + t, "olp-bt", f, svg_escape_text(format_sig(*cells[r], 4)));
      } else {
        out += text_at(x + w * 0.5, y + t, "olp-t", f, "-");
      }
    }
    // Drawn after the row's cells because SVG paints later elements on top; the frame reaches 2
    // units beyond the table on each side.
    if (ring && r == ring_row)
      out += "<rect class=\"olp-k\" x=\"" + fixed1(left - 2) + "\" y=\"" + fixed1(y) + "\" width=\"" + fixed1(W + 4) + "\" height=\"" +
             fixed1(h) + "\"/>";
  }
  return out;
}

// The first half of the variables label the rows and the rest the columns. Five variables give 2
// and 3, a map of 4 by 8; six give 8 by 8.
std::string draw_karnaugh_map(const std::vector<std::string>& variables, const std::vector<std::optional<double>>& cells,
                              bool ring, std::size_t ring_row, std::string_view heading) {
  const std::size_t n = variables.size(), g = n / 2, c = n - g, map_rows = std::size_t{1} << g, map_columns = std::size_t{1} << c;
  // Cells are square, so the tighter direction decides: 5 variables get 380 / 8 = 47.5, and 6 get
  // 240 / 8 = 30.
  const double u = std::min({380 / static_cast<double>(map_columns), 240 / static_cast<double>(map_rows), 48.0});
  const double fv = std::min(std::max(0.4 * u, 8.0), 14.0);
  const std::string f = shortest_number(fv);
  const double G = static_cast<double>(map_columns) * u, A = (380 - G) * 0.5 + 120, X = A + G * 0.5;
  std::string out;
  svg_plot_title(out, heading);
  const std::vector<std::string> row_vars(variables.begin(), variables.begin() + static_cast<std::ptrdiff_t>(g));
  const std::vector<std::string> column_vars(variables.begin() + static_cast<std::ptrdiff_t>(g), variables.end());
  out += "<text class=\"olp-l\" x=\"" + fixed1(X) + "\" y=\"48\" text-anchor=\"middle\">" + svg_escape_text(str_join(column_vars, " ")) +
         "</text><text class=\"olp-l\" x=\"" + fixed1(A - 40) + "\" y=\"68.0\" text-anchor=\"end\">" +
         svg_escape_text(str_join(row_vars, " ")) + "</text>";
  // j ^ (j >> 1) turns the position into Gray code, 0, 1, 3, 2, 6, 7, 5, 4 for eight columns, so
  // neighbouring columns differ in one variable.
  for (std::size_t j = 0; j < map_columns; ++j)
    out += "<text class=\"olp-lt\" x=\"" + fixed1(A + (static_cast<double>(j) + 0.5) * u) + "\" y=\"68.0\" text-anchor=\"middle\">" +
           bits_to_text(j ^ (j >> 1), 0, static_cast<unsigned>(c)) + "</text>";
  for (std::size_t i = 0; i < map_rows; ++i) {
    const double y = 74 + static_cast<double>(i) * u;
    const std::size_t gi = i ^ (i >> 1);
    out += "<text class=\"olp-lt\" x=\"" + fixed1(A - 6) + "\" y=\"" + fixed1(y + u * 0.5 + 4) + "\" text-anchor=\"end\">" +
           bits_to_text(gi, 0, static_cast<unsigned>(g)) + "</text>";
    for (std::size_t j = 0; j < map_columns; ++j) {
      const double x = A + static_cast<double>(j) * u;
      // Converts the map position back to a table row, row variables in the high bits as bit_of
      // expects. With c = 3, i = 2 and j = 3 the codes are 3 and 2, so q = 3 * 8 + 2 = 26.
      const std::size_t q = (gi << c) | (j ^ (j >> 1));
      if (q < cells.size() && cells[q]) {
        out += "<rect class=\"" + cell_class(*cells[q]) + "\" x=\"" + fixed1(x) + "\" y=\"" + fixed1(y) + "\" width=\"" + fixed1(u - 2) +
               "\" height=\"" + fixed1(u - 2) + "\"/><text class=\"olp-bt\" x=\"" + fixed1(x + u * 0.5 - 1) + "\" y=\"" +
               fixed1(y + u * 0.5 + 0.35 * fv) + "\" text-anchor=\"middle\" font-size=\"" + f + "\">" +
               svg_escape_text(format_sig(*cells[q], 4)) + "</text>";
      } else {
        out += "<rect class=\"olp-f\" x=\"" + fixed1(x) + "\" y=\"" + fixed1(y) + "\" width=\"" + fixed1(u - 2) + "\" height=\"" +
               fixed1(u - 2) + "\"/>";
      }
      // ring_row is a table row number, so it is compared with q and not with the cell's position
      // on the map.
      if (ring && q == ring_row)
        out += "<rect class=\"olp-k\" x=\"" + fixed1(x - 2) + "\" y=\"" + fixed1(y - 2) + "\" width=\"" + fixed1(u + 2) + "\" height=\"" +
               fixed1(u + 2) + "\"/>";
    }
  }
  return out;
}

// Replaces only the value spans and copies names, separators and blanks as they are, so the result
// should parse like the entered text. The assignments must be in text order, since each copied
// piece starts where the previous value ended.
std::string rewrite_assignments(std::string_view text, const std::vector<BoolAssignment>& assignments, std::size_t row) {
  const std::size_t n = assignments.size();
  std::string out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const BoolAssignment& a = assignments[i];
    const std::string_view old = text.substr(a.start, a.end - a.start);
    const bool bit = bit_of(row, n, i) != 0;
    std::string word;
    if (old == "0" || old == "1") {
      word = bit ? "1" : "0";
    } else {
      // The length of the old word picks the short or long spelling, so "T" can become "F" and
      // "False" can become "True".
      word = old.size() == 1 ? (bit ? "t" : "f") : (bit ? "true" : "false");
      const auto capital = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
      // All capitals is tested before a leading capital; otherwise "TRUE" would be rewritten as
      // "False" instead of "FALSE".
      if (std::all_of(old.begin(), old.end(), capital)) {
        word = str_change_case(word, true);
      } else if (capital(old[0])) {
        word = capitalize_first(word);
      }
    }
    out.append(text.substr(at, a.start - at));
    out += word;
    at = a.end;
  }
  out.append(text.substr(at));
  return out;
}

// Chooses between the two forms. An assignment list in any text input takes precedence, and
// expressions are tried only when no text parses as one.
std::optional<FigureProduct> truth_table_figure(FigureContext& ctx) {
  FigureRunState& run = ctx.run;
  const FigureBase& base = ctx.base;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const NamedInput& in : *base.inputs) {
    const InputDescriptor* d = descriptor_of(base, in.name);
    if (d == nullptr || d->type != "text") continue;
    if (auto t = fig::input_value_text(in.value)) texts.emplace_back(in.name, std::move(*t));
  }
  // Numbers are accepted here as well as booleans, because the assignment form can show any
  // numeric answer; expression_form makes its own, stricter choice.
  const OutputItem* chosen = nullptr;
  for (const OutputItem& o : base.outputs)
    if (o.name == base.primary) {
      if (truth_value(o.value)) chosen = &o;
      break;
    }
  if (chosen == nullptr)
    for (const OutputItem& o : base.outputs)
      if (truth_value(o.value)) {
        chosen = &o;
        break;
      }
  if (chosen == nullptr) return std::nullopt;
  // The first text that parses settles the matter: if assignment_form then declines, for example
  // for lack of runs, the expression form is not tried.
  for (const auto& [name, text] : texts)
    if (const auto a = parse_bool_assignments(text))
      return assignment_form(run, base, name, text, *a, chosen->name, output_meaning_or_name(base.outputs, chosen->name));
  return expression_form(run, base, texts);
}
