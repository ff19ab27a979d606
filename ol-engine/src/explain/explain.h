// Explanation texts: templates whose placeholders "{in:x}", "{out:x}", "{val:x}" and "{unit:x}"
// are filled from one computation's result record, and the display text of one JSON value.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

// The template with every placeholder filled from the result's "inputs" and "outputs" objects,
// or none when any placeholder cannot be filled. A value is written with its unit, once: where the
// template names the value's unit right after the placeholder ("{out:P} watts"), the number
// alone; where it names another unit there, the value's unit instead of that name.
std::optional<std::string> fill_explanation(std::string_view tmpl, const Json& result);

// What a placeholder's symbol finds: an entry (an object with its "value", when it has one, and
// its unit text: the "unit" string, another JSON value as its compact text, nothing for null or
// none), or something that is not an entry.
struct ExplainEntry {
  bool is_entry = false;
  const Json* value = nullptr;
  std::string_view unit;
  const std::string* shown = nullptr;  // value_text of the value where the finder has it made
};
// Finds a symbol among the inputs (true) or the outputs (false); none when it is not there.
using ExplainFind = std::function<std::optional<ExplainEntry>(bool input, std::string_view symbol)>;
// fill_explanation with the symbols found by `find` instead of in a result record.
std::optional<std::string> fill_explanation_by(std::string_view tmpl, const ExplainFind& find);

// A template split once into its runs of text and its placeholders, each placeholder with the
// unit its following words name, so that filling it searches nothing in the text; filling gives
// what fill_explanation_by gives for the text.
class ExplanationTemplate {
 public:
  explicit ExplanationTemplate(std::string text);
  const std::string& text() const { return text_; }
  std::optional<std::string> fill(const ExplainFind& find) const;

 private:
  enum class Kind : unsigned char { None, In, Out, Val, Unit };
  struct Segment {
    std::size_t text_begin = 0, text_end = 0;  // the text before the placeholder
    Kind kind = Kind::None;                    // None: the text's last run, no placeholder after it
    std::size_t name_begin = 0, name_size = 0;
    std::size_t rest = 0;            // where the text after the placeholder begins
    int named = -1;                  // the unit named right after it (a unit table row), or -1
    std::size_t named_length = 0;    // the length of that naming, its blanks included
    int per = -1;                    // after " per ", the unit named there, or -1
  };
  std::string text_;
  std::vector<Segment> segments_;
};
// The entry a member of "inputs" or "outputs" gives (none for no member); a unit that is not a
// string is written into `unit_buffer`, which the entry then refers to.
std::optional<ExplainEntry> explain_entry_of(const Json* entry, std::string& unit_buffer);

// The unit a quantity's meaning names ("pack energy in kWh" -> "kWh", "day length in hours" ->
// "h", "|I_a| (pu)" -> "pu", "output over its rating, percent" -> "%"), or the empty text.
std::string unit_named_in(std::string_view meaning);

// The display text of a value ("yes", "0.333333", "1 + 2i", "[1, 2]"), or none for null and for
// anything that holds a null.
std::optional<std::string> value_text(const Json& value);
// value_text of a value appended to `out`; false, with `out` as it was, where it gives none.
bool value_text_to(std::string& out, const Json& value);
// value_text of the number written as `text` (what value_text gives for Json::number(text)), appended.
void number_text_to(std::string& out, std::string_view text);
