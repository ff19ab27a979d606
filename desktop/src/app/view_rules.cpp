// The rules the views follow that need no drawing: column counts and widths, texts made from
// results and input rows, and the line breaking of wide equations.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/fonts.h"
#include "app/views.h"
#include "json.h"
#include "py/repr.h"
#include "text.h"

// Pure functions that turn widths, results, form rows and field lengths into layout numbers,
// display strings and focus stops, keeping nothing between calls. The form functions share one
// filter: visible_rows drops the solved-for row, and focus_route builds its stops from what
// remains. Those stops carry indices into form.rows, not screen positions, so stop_holds_no_text
// can look the row up again. Wide equations take two steps: equation_segments cuts the tree, then
// pack_equation_lines groups the segments by index from one width per segment.
FrameStyle card_style(const Palette& pal) {
  FrameStyle f;
  f.fill = pal.card;
  f.stroke_width = 1.0f;
  f.stroke = pal.border;
  f.margin_left = f.margin_right = f.margin_top = f.margin_bottom = 16;
  f.rounding = 10;
  return f;
}

// Leaves 7 points on each side until the column reaches 1180, then centres it: 1000 gives width
// 986 and pad 7, 1400 gives width 1180 and pad 110.
ColumnLayout column_layout(float available) {
  const float width = std::min(available - 14.0f, 1180.0f);
  return ColumnLayout{width, std::max((available - width) / 2.0f, 0.0f)};
}

namespace {
// Counts whole columns only, then holds the count to 1 to 3: with 330-point columns, 700 gives 2,
// 300 still gives 1 and 1400 gives 3.
int columns_of(float available, float column) {
  return std::clamp(static_cast<int>(std::floor(available / column)), 1, 3);
}
}  // namespace

int input_grid_columns(float available) { return columns_of(available, 330); }
int overview_columns(float available) { return columns_of(available, 360); }
int figure_columns(float available) { return available >= 900 ? 2 : 1; }

const char* outcome_heading(std::string_view outcome) {
  static constexpr std::pair<std::string_view, const char*> HEADINGS[] = {
      {"SOLVED", "Answer"},
      {"AMBIGUOUS", "More than one reading"},
      {"NO_SOLUTION", "No admissible answer"},
      {"OUT_OF_SCOPE", "Outside this model"},
      {"MISSING_INPUT", "A value is missing"},
      {"INVALID_INPUT", "An input cannot be used"},
      {"UNRECOGNIZED_FORMAT", "Not understood"},
  };
  for (const auto& [code, heading] : HEADINGS)
    if (code == outcome) return heading;
  // An unlisted code, or one in another letter case, ends here, so the caller gets a heading for
  // any input.
  return "Not computed";
}

// Fewer decimals as the time grows: 0.456 reads "0.46", 12.34 reads "12.3" and 250.5 stays
// "250.5". The branch is chosen before rounding, so 99.96 reads "100.0".
std::string elapsed_text(double ms) {
  char buf[64];
  std::to_chars_result r;
  if (ms < 1) {
    r = std::to_chars(buf, buf + sizeof buf, ms, std::chars_format::fixed, 2);
  } else if (ms < 100) {
    r = std::to_chars(buf, buf + sizeof buf, ms, std::chars_format::fixed, 1);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, ms, std::chars_format::fixed);  // shortest, no exponent
  }
  return "Computed in " + std::string(buf, r.ptr) + " ms on this computer.";
}

std::string shown_value(std::string_view text) {
  constexpr std::size_t LIMIT = 1500;
  std::size_t chars = 0, i = 0;
  for (; i < text.size(); ++i) {
    // UTF-8 continuation bytes are not counted, so the limit is in characters and the cut falls
    // just before a lead byte, never inside a character. Exactly 1500 characters come back whole.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == LIMIT) return std::string(text.substr(0, i)) + " \u2026";
    ++chars;
  }
  return std::string(text);
}

std::string clipboard_text(const DisplayRow& row) {
  return row.unit.empty() ? row.exact_text : row.exact_text + " " + row.unit;
}

// Compares the request text the form would produce now with the one kept beside the result, so
// undoing an edit clears the mark. Without a result or its recorded inputs nothing is stale.
bool result_is_stale(const CapabilityState& s) {
  return s.result && s.result_inputs && compute_request_text(s.form) != *s.result_inputs;
}

std::vector<std::size_t> visible_rows(const CapForm& form) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < form.rows.size(); ++i)
    if (!(form.target && form.rows[i].symbol == *form.target)) out.push_back(i);
  return out;
}

// A unit of "1" counts as no unit. focus_route tests this width for above 0 to decide whether a
// row gets a Unit stop.
float unit_field_width(const InputRow& row) { return row.si_unit.empty() || row.si_unit == "1" ? 0.0f : 96.0f; }

std::string input_label_meaning(const InputRow& row) {
  if (row.required) return row.meaning;
  std::string lower = row.meaning;
  // Lowers ASCII letters only, leaving the bytes of multi-byte characters intact; the copy serves
  // the search alone.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.find("optional") != std::string::npos) return row.meaning;
  return row.meaning + " (optional)";
}

std::string choice_preview(const InputRow& row) {
  if (!row.value.empty()) return row.value;
  return row.required ? "\u2014 choose \u2014" : "\u2014 default \u2014";
}

std::string target_preview(const CapForm& form) {
  if (!form.target || form.target->empty()) return {};
  for (const InputRow& row : form.rows)
    if (row.symbol == *form.target) return row.symbol + " \u2014 " + row.meaning;
  return *form.target;
}

std::vector<Json> equation_segments(const Json& tree) {
  const std::vector<Json>& root = tree.items();
  const bool group = tree.is_array() && root.size() == 2 && root[0].is_string() && root[0].text() == "g" &&
                     root[1].is_array();
  if (!group) return {tree};
  std::vector<Json> segments;
  std::vector<Json> current;
  for (const Json& item : root[1].items()) {
    const std::vector<Json>& it = item.items();
    const bool wide_space = item.is_array() && it.size() == 2 && it[0].is_string() && it[0].text() == "s" &&
                            it[1].is_number() && it[1].as_f64().value_or(0) >= 0.99;
    // A wide space cuts only when items precede it, and is then dropped. One that opens the group,
    // or directly follows another cut, stays as the first item of the next segment.
    if (wide_space && !current.empty()) {
      segments.push_back(Json::array({Json::string("g"), Json::array(std::move(current))}));
      current.clear();
      continue;
    }
    current.push_back(item);
  }
  if (!current.empty()) segments.push_back(Json::array({Json::string("g"), Json::array(std::move(current))}));
  return segments;
}

std::vector<std::vector<std::size_t>> pack_equation_lines(const std::vector<float>& widths, float budget, float em) {
  std::vector<std::vector<std::size_t>> lines;
  std::vector<std::size_t> line;
  float width = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The test includes the gap before the new segment. With budget 230 and em 10, three widths of
    // 100 give lines {0, 1} and {2}, as 210 fits and 320 does not. A segment wider than the budget
    // still gets a line of its own.
    if (!line.empty() && em + width + widths[i] > budget) {
      lines.push_back(std::move(line));
      line.clear();
      width = 0;
    }
    if (!line.empty()) width += em;
    line.push_back(i);
    width += widths[i];
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<FocusStop> focus_route(const CapForm* form, std::size_t outputs) {
  using K = FocusStop::Kind;
  // next_focus_stop indexes these two stops without checking, so they must stay first and present
  // even without a form.
  std::vector<FocusStop> route = {{K::Ask}, {K::Search}};
  if (form == nullptr) return route;
  for (std::size_t i : visible_rows(*form)) {
    route.push_back({K::Value, i});
    if (unit_field_width(form->rows[i]) > 0) route.push_back({K::Unit, i});
  }
  route.push_back({K::Compute});
  for (std::size_t i = 0; i < outputs; ++i) route.push_back({K::Copy, i});
  return route;
}

FocusStop next_focus_stop(const std::vector<FocusStop>& route, const std::optional<FocusStop>& from, bool forward) {
  const auto at = from ? std::find(route.begin(), route.end(), *from) : route.end();
  if (at == route.end()) {
    if (!forward) return route.back();
    // The form's first field, which follows the search box; the search box without a form.
    return route.size() > 2 ? route[2] : route[1];
  }
  const std::size_t i = static_cast<std::size_t>(at - route.begin()), n = route.size();
  // Adding n - 1 steps back without the unsigned index going below zero: from 0 of 5 stops, back
  // gives 4.
  return route[forward ? (i + 1) % n : (i + n - 1) % n];
}

bool stop_holds_no_text(const FocusStop& stop, const CapForm* form) {
  if (stop.kind == FocusStop::Kind::Compute || stop.kind == FocusStop::Kind::Copy) return true;
  // A row index past the form's end, as an outdated stop may hold, answers false instead of
  // reading beyond the rows.
  if (stop.kind != FocusStop::Kind::Value || form == nullptr || stop.row >= form->rows.size()) return false;
  const std::string& type = form->rows[stop.row].input_type;
  return type == "choice" || type == "boolean";
}

std::optional<std::string> paste_refusal(std::size_t field, std::size_t selected, std::size_t pasted) {
  // The min keeps the unsigned subtraction from wrapping. A field of 999,990 with 5 selected takes
  // 15 characters, reaching exactly the limit, but refuses 20.
  const std::size_t result = field - std::min(selected, field) + pasted;
  if (result <= FIELD_MAX_CHARS) return std::nullopt;
  const std::string limit = ", and a field holds at most " + format_count(FIELD_MAX_CHARS) + ".";
  if (pasted > FIELD_MAX_CHARS)
    return "Nothing was pasted: the text is " + format_count(pasted) + " characters long" + limit;
  return "Nothing was pasted: with these " + format_count(pasted) + " characters the field would hold " +
         format_count(result) + limit;
}

std::string question_echo(std::string_view ask_text) {
  return "Your question: " + text_for_message(trim_unicode_white_space(ask_text), false);
}
