#include "compute/bridge.h"

#include <bit>
#include <chrono>
#include <functional>
#include <span>
#include <type_traits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/input_rows.h"
#include "data/model_data.h"
#include "data/text_words.h"
#include "decimal.h"
#include "engine/quantity.h"
#include "engine/request.h"
#include "engine/solve.h"
#include "explain/explain.h"
#include "figures/cache.h"
#include "lib.h"
#include "lib/model.h"
#include "pack/run.h"
#include "py/arith.h"
#include "py/repr.h"
#include "text.h"
#include "units.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A word with each of its bytes `b`.
template <class Word>
constexpr Word each_byte(unsigned char b) {
  return static_cast<Word>(0x0101010101010101ull) * b;
}

// A text's bytes or'ed together, eight at a time where it has eight (bit 7 of a byte of the
// result is set exactly when the text holds a byte that is not ASCII). A text of one to three
// bytes is covered by its first, middle and last byte.
std::uint64_t bytes_ored(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n >= 8) {
    std::uint64_t all = 0, word;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&word, p + i, 8);
      all |= word;
    }
    std::memcpy(&word, p + n - 8, 8);
    return all | word;
  }
  if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return first | last;
  }
  if (n == 0) return 0;
  return static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) |
         static_cast<unsigned char>(p[n - 1]);
}

// Whether every byte of a text is ASCII.
bool all_ascii(std::string_view s) { return (bytes_ored(s) & each_byte<std::uint64_t>(0x80)) == 0; }

// Whether a text is valid UTF-8 as the JSON reader takes it (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool valid_utf8(std::string_view s) {
  if (all_ascii(s)) return true;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // Thirty-two, then eight ASCII bytes at a time; of eight that are not all ASCII, those before
    // the first other.
    if (i + 32 <= n) {
      std::uint64_t w[4];
      std::memcpy(w, s.data() + i, 32);
      if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) == 0) {
        i += 32;
        continue;
      }
    }
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      const std::uint64_t high = word & 0x8080808080808080ull;
      if (high == 0) {
        i += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        const std::size_t ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
        if (ascii > 0) {
          i += ascii;
          continue;
        }
      }
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// Whether every text in a JSON value (strings and member names) is valid UTF-8.
bool json_texts_valid(const Json& v) {
  switch (v.type()) {
    case JsonType::String: return valid_utf8(v.text());
    case JsonType::Array:
      for (const Json& item : v.items())
        if (!json_texts_valid(item)) return false;
      return true;
    case JsonType::Object:
      for (const auto& [key, item] : v.members())
        if (!valid_utf8(key) || !json_texts_valid(item)) return false;
      return true;
    default: return true;
  }
}


// Whether every text of an outcome that solve_keep has just kept is ASCII, tested together without
// a branch per text; a value that holds texts of its own (a string, a list, an object) is left to
// the full test. Of a procedure record whose texts the loader found ASCII (the outcome refers to
// its tail) only the rows' names are the run's own: the status and message are the road's.
bool outcome_texts_ascii(const SolveOutcome& o) {
  const bool record_ascii = o.tail != nullptr && o.tail->ascii;
  std::uint64_t all = 0;
  if (!record_ascii) {
    all = bytes_ored(o.outcome) | bytes_ored(o.message) | bytes_ored(o.phrase) | bytes_ored(o.name) |
          bytes_ored(o.equation);
    for (const std::optional<std::string>* t : {&o.unit, &o.solved_for, &o.target})
      if (*t) all |= bytes_ored(**t);
    for (const auto& [name, x] : o.si) all |= bytes_ored(name);
    for (const std::string& a : o.assumptions) all |= bytes_ored(a);
  }
  for (const OutputRow& row : o.values) {
    const JsonType type = row.value.type();
    if (type == JsonType::String || type == JsonType::Array || type == JsonType::Object) return false;
    all |= bytes_ored(row.name);
    if (!record_ascii) all |= bytes_ored(row.unit);
  }
  return (all & each_byte<std::uint64_t>(0x80)) == 0;
}

// Whether every text of an outcome is valid UTF-8: then its JSON form is too (the JSON around
// the texts is ASCII and escaping changes only ASCII bytes), and reads back as these very texts.
bool outcome_texts_valid(const SolveOutcome& o) {
  if (outcome_texts_ascii(o)) return true;
  auto valid_opt = [](const std::optional<std::string>& t) { return !t || valid_utf8(*t); };
  if (!valid_utf8(o.outcome) || !valid_utf8(o.message) || !valid_opt(o.unit) || !valid_opt(o.solved_for) ||
      !valid_opt(o.target) || !valid_utf8(o.phrase) || !valid_utf8(o.name) || !valid_utf8(o.equation))
    return false;
  for (const auto& [name, x] : o.si)
    if (!valid_utf8(name)) return false;
  for (const OutputRow& row : o.values)
    if (!valid_utf8(row.name) || !valid_utf8(row.unit) || !json_texts_valid(row.value)) return false;
  for (const std::string& a : o.assumptions)
    if (!valid_utf8(a)) return false;
  return true;
}

// What one sent input is in the explanation context, tested in this order: a boolean (on a row
// of type "boolean"), an integer (its sign and its digits without leading zeros, "0" for zeros
// only), a finite number (the float it reads as), or the text itself.
struct ExplainedInput {
  enum class Kind { Boolean, Integer, Number, Text } kind = Kind::Text;
  bool truth = false;
  bool negative = false;
  std::string_view digits;
  double number = 0.0;
};

[[gnu::always_inline]] inline ExplainedInput explained_input(bool boolean_row, std::string_view value) {
  ExplainedInput in;
  if (boolean_row && (ascii_iequals(value, "true") || ascii_iequals(value, "false"))) {
    in.kind = ExplainedInput::Kind::Boolean;
    in.truth = ascii_iequals(value, "true");
    return in;
  }
  std::string_view body = value;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    in.negative = body[0] == '-';
    body.remove_prefix(1);
  }
  bool all_digits = !body.empty();
  for (std::size_t i = 0; all_digits && i < body.size(); ++i) all_digits = is_digit(body[i]);
  if (all_digits) {
    const std::size_t first = body.find_first_not_of('0');
    in.kind = ExplainedInput::Kind::Integer;
    in.digits = first == std::string_view::npos ? std::string_view("0") : body.substr(first);
    return in;
  }
  bool number_chars = !body.empty() && (is_digit(body[0]) || body[0] == '.');
  for (std::size_t i = 0; number_chars && i < body.size(); ++i) {
    const char c = body[i];
    number_chars = is_digit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
  }
  if (number_chars) {
    if (auto x = decimal_to_f64(value); x && std::isfinite(*x)) {
      in.kind = ExplainedInput::Kind::Number;
      in.number = *x;
    }
  }
  return in;
}

// The value of one sent input in the explanation context.
Json explanation_value(bool boolean_row, std::string_view value) {
  const ExplainedInput in = explained_input(boolean_row, value);
  switch (in.kind) {
    case ExplainedInput::Kind::Boolean: return Json::boolean(in.truth);
    case ExplainedInput::Kind::Integer: return Json::number((in.negative ? "-" : "") + std::string(in.digits));
    case ExplainedInput::Kind::Number: return Json::number(float_repr(in.number));
    case ExplainedInput::Kind::Text: break;
  }
  return Json::string(std::string(value));
}

// value_text of the explanation value of a sent input, appended, made from the text without the
// value.
void explanation_value_text(std::string& out, bool boolean_row, std::string_view value) {
  const ExplainedInput in = explained_input(boolean_row, value);
  switch (in.kind) {
    case ExplainedInput::Kind::Boolean: out += in.truth ? "yes" : "no"; return;
    case ExplainedInput::Kind::Integer:
      // Of a zero "0", its sign dropped.
      if (in.negative && in.digits != "0") out += '-';
      out += in.digits;
      return;
    case ExplainedInput::Kind::Number:
      // A number written with a point or an exponent is shown as the float it reads as, which its
      // own text gives as well as the float's shortest text does.
      number_text_to(out, value.find_first_of(".eE") != std::string_view::npos ? value : float_repr(in.number));
      return;
    case ExplainedInput::Kind::Text: out += value; return;
  }
}

bool is_boolean_row(const InputRow& row) { return std::string_view(row.input_type) == "boolean"; }

std::string first_string(const Json* v) { return v && v->is_string() ? v->text() : std::string(); }

// A value text (trimmed) split as the engine reads a stated quantity: the number's text and the
// text after it ("50 Hz" gives "50" and "Hz"; "11kV" gives "11" and "kV"). None when the value
// does not begin with a number.
struct ValueParts {
  std::string_view number;
  std::string_view unit;  // empty for a bare number
};

// An optional sign, digits, and optionally a point between digits, at most 15 characters: a bare
// number that always reads (the usual value of a row), split without reading it.
bool plain_decimal(std::string_view s) {
  if (s.empty() || s.size() > 15) return false;
  std::size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  const std::size_t first = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  if (i == first) return false;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == fraction) return false;
  }
  return i == s.size();
}

std::optional<ValueParts> value_parts(std::string_view value) {
  if (plain_decimal(value)) return ValueParts{value, std::string_view()};
  const std::optional<StatedQuantityView> q = quantity_parts_of_text(value, "");
  if (!q) return std::nullopt;
  // The unit is the value's end with the blanks before it removed, so it is a suffix of it.
  const std::string_view unit = value.substr(value.size() - q->unit.size());
  return ValueParts{trim_unicode_white_space(value.substr(0, value.size() - unit.size())), unit};
}

struct Triple {
  std::string name;
  Json value;
  std::string unit;
};

// A triple held elsewhere (in a read-back response or in the outcome itself).
struct TripleRef {
  std::string_view name;
  const Json* value;
  std::string_view unit;
  const std::string* shown = nullptr;  // value_text of the value, once its display row has made it
};

std::vector<Triple> output_triples(const Json& response, const CapForm& form) {
  std::vector<Triple> out;
  const Json* values = response.find("values");
  if (values && values->is_array() && !values->items().empty()) {
    for (const Json& e : values->items()) {
      Triple t;
      if (e.is_array()) {
        const auto& it = e.items();
        if (!it.empty() && it[0].is_string()) t.name = it[0].text();
        if (it.size() >= 2) t.value = it[1];
        if (it.size() >= 3 && it[2].is_string()) t.unit = it[2].text();
      }
      out.push_back(std::move(t));
    }
    return out;
  }
  const Json* value = response.find("value");
  if (value && !value->is_null()) {
    Triple t;
    const Json* target = response.find("target");
    if (target && target->is_string()) {
      t.name = target->text();
    } else {
      t.name = form.target ? *form.target : "value";
    }
    t.value = *value;
    t.unit = first_string(response.find("unit"));
    out.push_back(std::move(t));
  }
  return out;
}

// The form's first row of a symbol, or none.
const InputRow* form_row(std::string_view name, const CapForm& form) {
  for (const InputRow& row : form.rows)
    if (same_symbol(row.symbol, name)) return &row;
  return nullptr;
}

// The label of a row: the meaning of the form's first input row of its name (copied: the form
// is the caller's snapshot), else of the capability's first output of that name in the model
// document (referred to); empty for neither.
ShownText row_label(std::string_view name, const CapForm& form, const CapData* cap) {
  if (const InputRow* row = form_row(name, form)) return row->meaning;
  if (cap)
    for (const Output& o : cap->outputs)
      if (same_symbol(o.symbol, name)) return ShownText::of_document(o.meaning);
  return {};
}

// A value made where it is put: what `make` gives initializes the element itself (no temporary
// moved into it).
template <class Make>
struct MadeInPlace {
  Make make;
  operator std::invoke_result_t<const Make&>() const { return make(); }
};
template <class Make>
MadeInPlace(Make) -> MadeInPlace<Make>;

// Makes a row at the end of `rows`, each text made in its place; `value_text_shown` tells whether
// its text is value_text of its value.
DisplayRow& push_display_row(std::vector<DisplayRow>& rows, const TripleRef& t, const CapForm& form,
                             const CapData* cap, bool& value_text_shown) {
  const Json& value = *t.value;
  value_text_shown = false;
  auto text_of = [](std::string_view s) { return MadeInPlace{[s] { return std::string(s); }}; };
  const MadeInPlace shown{[&] {
    std::string text;  // the one object returned: made in the row itself
    switch (value.type()) {
      case JsonType::Null: text = "none"; break;
      case JsonType::Bool: text = value.as_bool() ? "true" : "false"; break;
      default:
        value_text_shown = value_text_to(text, value);
        if (!value_text_shown) text = json_to_text(value);
    }
    return text;
  }};
  const MadeInPlace exact{[&]() -> std::string {
    return value.is_number() || value.is_string() ? value.text() : json_to_text(value);
  }};
  const MadeInPlace label{[&] { return row_label(t.name, form, cap); }};
  // Made through one conversion (not emplace_back's parenthesised aggregate form, which clang 14
  // does not accept).
  return rows.emplace_back(MadeInPlace{[&] {
    return DisplayRow{text_of(t.name), label, shown, exact,
                      text_of(t.unit != std::string_view("1") ? t.unit : std::string_view())};
  }});
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  const auto d = std::chrono::steady_clock::now() - start;
  if (d <= std::chrono::steady_clock::duration::zero()) return 0.0;
  return std::chrono::duration<double>(d).count() * 1000.0;
}

}  // namespace

namespace {

// Where the key, inputs and target values stand in a request text, the inputs as the engine
// takes them, and whether every text written into it is valid UTF-8 (then the text reads back as
// exactly what was written).
struct RequestParts {
  std::size_t key_begin = 0, key_end = 0, inputs_begin = 0, inputs_end = 0, target_begin = 0, target_end = 0;
  std::vector<NamedInput> inputs;
  // Each sent row (in form order) with the value and unit its explanation entry shows.
  struct Shown {
    const InputRow* row;
    std::string_view value, unit;
  };
  std::vector<Shown> shown;
  bool utf8 = true;
};

// A text without Unicode white space at its ends. A text that begins and ends with a visible
// ASCII character (the usual value or unit) is its own.
std::string_view trimmed(std::string_view s) {
  auto visible = [](char c) { return c > ' ' && c < '\x7f'; };
  if (!s.empty() && visible(s.front()) && visible(s.back())) return s;
  return trim_unicode_white_space(s);
}

// A row as the request sends it: its input text, and the value and unit the explanation shows.
struct SentRow {
  std::string text;
  std::string_view shown_value, shown_unit;
};

// Whether a row is sent in the request (not the target row, a value that is not blank), with what
// it sends and shows. The unit box completes a bare number. A value that carries a unit of its own
// ("50 Hz"), or that is no number at all, is sent as typed, so that no message shows a unit twice;
// the explanation shows such a value's number in its own unit. Where the value's unit and the unit
// box's are both read but are of different kinds, `refusal` (when given and still empty) receives
// the message that refuses the row, naming both.
// The input text is written over `text` (which may be the row's `sent.text`).
bool sent_row(const CapForm& form, const InputRow& row, std::string& text, SentRow& sent,
              std::optional<std::string>* refusal) {
  if (form.target && row.symbol == *form.target) return false;
  const std::string_view value = trimmed(row.value);
  if (value.empty()) return false;
  const bool has_unit = !row.si_unit.empty() && std::string_view(row.si_unit) != "1";
  const std::string_view unit = has_unit ? trimmed(row.unit) : std::string_view();
  sent.shown_value = value, sent.shown_unit = unit;
  bool as_typed = unit.empty();
  if (!as_typed) {
    const std::optional<ValueParts> parts = value_parts(value);
    as_typed = !parts || !parts->unit.empty();
    const UnitParseResult own = parts && !parts->unit.empty() ? units_parse(parts->unit) : UnitParseResult{};
    if (own.ok()) {
      sent.shown_value = parts->number, sent.shown_unit = parts->unit;
      const UnitParseResult box = units_parse(unit);
      if (refusal && !*refusal && box.ok() && box.dim->exponents != own.dim->exponents)
        *refusal = row.symbol + ": the value " + std::string(value) + " is in " + std::string(parts->unit) +
                   ", which is not a unit of the same kind as " + std::string(unit) + " in the unit box.";
    }
  }
  // Written over the text in its place (the same row again mostly has the same length).
  const std::size_t unit_size = as_typed ? 0 : 1 + unit.size();
  text.resize(value.size() + unit_size);
  char* p = text.data();
  std::memcpy(p, value.data(), value.size());
  if (!as_typed) {
    p[value.size()] = ' ';
    std::memcpy(p + value.size() + 1, unit.data(), unit.size());
  }
  return true;
}

bool sent_row(const CapForm& form, const InputRow& row, SentRow& sent, std::optional<std::string>* refusal) {
  return sent_row(form, row, sent.text, sent, refusal);
}

// One member of the explanation context's "inputs": {"value": V, "unit": U}.
Json explanation_entry(const InputRow& row, const SentRow& sent) {
  Json entry = Json::object();
  entry.members().reserve(2);
  entry.add("value", explanation_value(is_boolean_row(row), sent.shown_value));
  entry.add("unit", Json::string(std::string(sent.shown_unit)));
  return entry;
}

// The explanation context's "inputs" object of a form.
Json explanation_inputs(const CapForm& form) {
  Json inputs = Json::object();
  inputs.members().reserve(form.rows.size());
  SentRow sent;
  for (const InputRow& row : form.rows)
    if (sent_row(form, row, sent, nullptr)) inputs.add(row.symbol, explanation_entry(row, sent));
  return inputs;
}


// The bytes of a word that are a quote, a backslash or a control byte, each with its bit 7 set:
// with bit 1 of every byte flipped, the quote (0x22) becomes 0x20 and the control bytes stay below
// it, while no other byte comes below 0x21; a byte below `limit` of a word `v` sets bit 7 of
// `(v - each_byte(limit)) & ~v`, and so does a zero byte of the word xor'ed with the backslash's.
// A borrow can set it in other bytes too, but only above such a byte. Other bits are left as they
// come.
inline std::uint64_t json_special_bits(std::uint64_t x) {
  constexpr std::uint64_t ones = each_byte<std::uint64_t>(1);
  const std::uint64_t flipped = x ^ each_byte<std::uint64_t>(0x02), backslash = x ^ each_byte<std::uint64_t>('\\');
  return ((flipped - ones * 0x21) & ~flipped) | ((backslash - ones) & ~backslash);
}

// The marks of the texts written into a request, gathered text by text: whether one of them
// holds a quote, a backslash or a control byte (then it does not stand for itself inside a JSON
// string), and whether one holds a byte that is not ASCII.
class TextMarks {
 public:
  // Blanks fill a short text's word: they mark nothing.
  void add(std::string_view s) {
    for_each_text_word(s, each_byte<std::uint64_t>(' '), [this](std::uint64_t word) { mark(word); });
  }
  bool json_special() const { return (special_ & each_byte<std::uint64_t>(0x80)) != 0; }
  bool ascii() const { return (high_ & each_byte<std::uint64_t>(0x80)) == 0; }

 private:
  void mark(std::uint64_t word) {
    special_ |= json_special_bits(word);
    high_ |= word;
  }
  std::uint64_t special_ = 0, high_ = 0;
};

// Copies a text between quotes to `p`; the end of what was written.
char* put_quoted(char* p, std::string_view s) {
  *p++ = '"';
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  p += s.size();
  *p++ = '"';
  return p;
}

char* put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// The compact request object {"key":…,"inputs":{…},"target":…}. The sent rows are found first;
// where no text needs escaping (the usual form) the object is then copied together byte by byte,
// otherwise written by the engine's JSON writer.
std::string write_request(const CapForm& form, Json* explain_inputs, RequestParts* given,
                          std::optional<std::string>* refusal) {
  std::optional<RequestParts> local;
  RequestParts& parts = given ? *given : local.emplace();
  // The inputs already there are written over (their texts keep their room); those left over go.
  std::size_t used = 0;
  parts.shown.clear();
  parts.inputs.reserve(form.rows.size());
  if (given) parts.shown.reserve(form.rows.size());
  if (explain_inputs) {
    *explain_inputs = Json::object();
    explain_inputs->members().reserve(form.rows.size());
  }
  if (refusal) refusal->reset();
  TextMarks marks;
  marks.add(form.key);
  if (form.target) marks.add(*form.target);
  // {"key":K,"inputs":{…},"target":T} with K and T quoted, or T null.
  std::size_t size = 32 + form.key.size() + (form.target ? form.target->size() + 2 : 4);
  SentRow sent;
  for (const InputRow& row : form.rows) {
    // The input text is written straight into the input at the next place (made there when the
    // list is short of one); a row that is not sent leaves it to the next row or to the end.
    if (used == parts.inputs.size()) parts.inputs.push_back(NamedInput{std::string(), InputValue(std::in_place_index<1>)});
    NamedInput& in = parts.inputs[used];
    if (in.value.index() != 1) in.value.emplace<1>();
    std::string& text = *std::get_if<1>(&in.value);
    if (!sent_row(form, row, text, sent, refusal)) continue;
    if (explain_inputs) explain_inputs->add(row.symbol, explanation_entry(row, sent));
    marks.add(row.symbol);
    marks.add(text);
    size += 6 + row.symbol.size() + text.size();  // ,"S":"V"
    if (given) parts.shown.push_back(RequestParts::Shown{&row, sent.shown_value, sent.shown_unit});
    // The same form's rows come again in the same order: their names are mostly there already.
    if (!same_symbol(in.name, row.symbol)) in.name.assign(row.symbol);
    ++used;
  }
  parts.inputs.erase(parts.inputs.begin() + static_cast<std::ptrdiff_t>(used), parts.inputs.end());
  const bool plain = !marks.json_special();
  auto text_of = [](const NamedInput& in) -> const std::string& { return *std::get_if<1>(&in.value); };

  std::string out(plain ? size : 0, '\0');
  if (plain) {
    char* const begin = out.data();
    char* p = put(begin, "{\"key\":");
    parts.key_begin = static_cast<std::size_t>(p - begin);
    p = put_quoted(p, form.key);
    parts.key_end = static_cast<std::size_t>(p - begin);
    p = put(p, ",\"inputs\":");
    parts.inputs_begin = static_cast<std::size_t>(p - begin);
    *p++ = '{';
    for (std::size_t i = 0; i < parts.inputs.size(); ++i) {
      if (i > 0) *p++ = ',';
      p = put_quoted(p, parts.inputs[i].name);
      *p++ = ':';
      p = put_quoted(p, text_of(parts.inputs[i]));
    }
    *p++ = '}';
    parts.inputs_end = static_cast<std::size_t>(p - begin);
    p = put(p, ",\"target\":");
    parts.target_begin = static_cast<std::size_t>(p - begin);
    p = form.target ? put_quoted(p, *form.target) : put(p, "null");
    parts.target_end = static_cast<std::size_t>(p - begin);
    *p++ = '}';
    out.resize(static_cast<std::size_t>(p - begin));
  } else {
    out.reserve(size);
    JsonObjectWriter w(out);
    parts.key_begin = out.size() + 6;  // after the "key": that follows the opening brace
    w.entry_str("key", form.key);
    w.key("inputs");
    parts.key_end = out.size() - 10;  // before ,"inputs":
    parts.inputs_begin = out.size();
    JsonObjectWriter inputs(out);
    for (const NamedInput& in : parts.inputs) inputs.entry_str(in.name, text_of(in));
    inputs.end();
    parts.inputs_end = out.size();
    parts.target_begin = out.size() + 10;  // after ,"target":
    json_write_entry_opt_str(w, "target", form.target);
    parts.target_end = out.size();
    w.end();
  }
  // The written texts are valid UTF-8 exactly when the whole request is: the JSON around them is
  // ASCII, and escaping changes only ASCII bytes.
  if (given) parts.utf8 = marks.ascii() || valid_utf8(out);
  return out;
}

}  // namespace

std::string compute_request_text(const CapForm& form, Json* explain_inputs, std::optional<std::string>* refusal) {
  return write_request(form, explain_inputs, nullptr, refusal);
}

namespace {

// What the display reads of a solved response: its output triples, name, equation and
// assumptions.
struct SolvedView {
  std::vector<TripleRef> triples;
  std::string_view name, equation;
  std::span<const std::string> assumptions;
};

std::vector<TripleRef> triple_refs(const std::vector<Triple>& triples) {
  std::vector<TripleRef> out;
  out.reserve(triples.size());
  for (const Triple& t : triples) out.push_back(TripleRef{t.name, &t.value, t.unit});
  return out;
}

// The rows, heading, assumptions and explanation of a solved result; `cap` and `ex` are the
// capability's record and explanation templates in the model document (none without them);
// `find_input` finds a symbol's entry of the explanation context's inputs, or none.
template <class InputFind>
void fill_solved(DisplayResult& r, SolvedView& view, const CapForm& form, const CapData* cap, const Explain* ex,
                 const InputFind& find_input) {
  r.rows.reserve(view.triples.size());  // no row moves: the triples keep pointers to their texts
  // The explanation shows an output's value in the text its row shows, where that is value_text.
  for (std::size_t i = 0; i < view.triples.size(); ++i) {
    TripleRef& t = view.triples[i];
    bool value_text_shown = false;
    DisplayRow& row = push_display_row(r.rows, t, form, cap, value_text_shown);
    if (value_text_shown) t.shown = &row.text;
  }

  const bool with_equation = !view.equation.empty() && view.equation != view.name;
  r.heading.reserve(view.name.size() + (with_equation ? 2 + view.equation.size() : 0));
  r.heading = view.name;
  if (with_equation) {
    r.heading += ": ";
    r.heading += view.equation;
  }
  r.assumptions.assign(view.assumptions.begin(), view.assumptions.end());

  if (ex) {
    // The explanation context: "inputs" as made with the request, "outputs" one entry per
    // triple ({"value": its value, "unit": its unit}), looked up in place.
    // A plain number is written with the unit its meaning names ("pack energy in kWh"), found
    // when a template asks for it. An empty list has nothing to tell: a template naming it is
    // not used (the shorter one, which leaves the list out, is).
    // Sized at the first use: never moves after. This thread's, so that its room is kept from one
    // computation to the next.
    thread_local std::vector<std::optional<std::string>> named;
    named.clear();
    // One reference captured, so that the function holds it in place.
    struct Scope {
      const SolvedView& view;
      const CapData* cap;
      const InputFind& find_input;
      std::vector<std::optional<std::string>>& named;
    } scope{view, cap, find_input, named};
    const ExplainFind find = [&scope](bool input, std::string_view symbol) -> std::optional<ExplainEntry> {
      auto& [view, cap, find_input, named] = scope;
      if (input) return find_input(symbol);
      for (std::size_t i = 0; i < view.triples.size(); ++i) {
        const TripleRef& t = view.triples[i];
        if (!same_symbol(t.name, symbol)) continue;
        if (t.value != nullptr && t.value->is_array() && t.value->items().empty()) return std::nullopt;
        if (!t.unit.empty() || cap == nullptr) return ExplainEntry{true, t.value, t.unit, t.shown};
        if (named.empty()) named.resize(view.triples.size());
        if (!named[i]) {
          named[i].emplace();
          for (const Output& o : cap->outputs)
            if (o.symbol == t.name) *named[i] = unit_named_in(o.meaning);
        }
        return ExplainEntry{true, t.value, *named[i], t.shown};
      }
      return std::nullopt;
    };
    // The templates as split when the document was read; a record made without that is split now.
    const std::pair<const std::optional<std::string>*, const std::optional<ExplanationTemplate>*> templates[] = {
        {&ex->standard_text, &ex->standard_split}, {&ex->short_text, &ex->short_split}};
    for (const auto& [text, split] : templates) {
      if (!*text || (*text)->empty()) continue;
      auto filled = *split ? (*split)->fill(find) : fill_explanation_by(**text, find);
      if (filled) {
        r.explanation = std::move(filled);
        break;
      }
    }
  }
}

const CapData* cap_of(const ModelDocument* doc, std::string_view key) { return doc ? doc->caps.find(key) : nullptr; }
const Explain* explain_of(const ModelDocument* doc, std::string_view key) {
  return doc ? doc->explain.find(key) : nullptr;
}

// Makes `v` the view of a solved outcome that its response text, read back, gives (the response
// written from valid UTF-8 reads back as these very texts and values); its triples keep the room
// they had. `main_name` names the one triple of a main value without rows, which `main` then holds.
void solved_view(SolvedView& v, const SolveOutcome& o, std::string_view main_name, std::vector<Triple>& main) {
  v.triples.clear();
  if (!o.values.empty()) {
    v.triples.reserve(o.values.size());
    for (const OutputRow& row : o.values) v.triples.push_back(TripleRef{row.name, &row.value, row.unit});
  } else if (o.value && std::isfinite(*o.value)) {
    Triple t;
    t.name = std::string(main_name);
    t.value = Json::number(float_repr(*o.value));
    t.unit = o.unit ? *o.unit : std::string();
    main.push_back(std::move(t));
    v.triples = triple_refs(main);
  }
  v.name = o.name;
  v.equation = o.equation;
  v.assumptions = o.assumptions;
}

}  // namespace

namespace {

// The name of the one triple of a main value without rows.
std::string main_triple_name(const SolveOutcome& o, const CapForm& form) {
  return o.target ? *o.target : form.target ? *form.target : "value";
}

// The entries of the explanation context's "inputs" made when first looked for: the first sent
// row of a symbol, with what the request writing found it shows.
class LazyExplanationInputs {
 public:
  // `made` holds the entries (emptied here; the room it has is kept): each symbol with the text
  // value_text gives for its value, which stands for the value.
  using Made = std::vector<std::pair<std::string_view, std::string>>;
  LazyExplanationInputs(const std::vector<RequestParts::Shown>& sent, Made& made) : sent_(sent), made_(made) {
    made_.clear();
    made_.reserve(sent.size());
  }

  std::optional<ExplainEntry> find(std::string_view symbol) {
    for (const RequestParts::Shown& sent : sent_) {
      if (!same_symbol(sent.row->symbol, symbol)) continue;
      for (const auto& [name, shown] : made_)
        if (same_symbol(name, symbol)) return ExplainEntry{true, nullptr, sent.unit, &shown};
      auto& [name, shown] = made_.emplace_back(sent.row->symbol, std::string());
      explanation_value_text(shown, is_boolean_row(*sent.row), sent.value);
      return ExplainEntry{true, nullptr, sent.unit, &shown};
    }
    return std::nullopt;
  }

 private:
  const std::vector<RequestParts::Shown>& sent_;
  Made& made_;  // room for every sent row: never moves
};

}  // namespace

DisplayResult display_from_response(std::string_view response_text, const CapForm& form, const ModelDocument* doc,
                                    Json explain_inputs) {
  DisplayResult r;
  JsonParseResult parsed = json_parse(response_text);
  const Json response = parsed.ok() && parsed.value->is_object() ? std::move(*parsed.value) : Json::object();
  const Json* outcome = response.find("outcome");
  r.outcome = outcome && outcome->is_string() ? outcome->text() : "INTERNAL_ERROR";
  r.message = first_string(response.find("message"));
  r.solved = std::string_view(r.outcome) == "SOLVED";
  if (!r.solved) return r;

  const std::vector<Triple> triples = output_triples(response, form);
  const std::string name = first_string(response.find("name"));
  const std::string equation = first_string(response.find("equation"));
  SolvedView view;
  view.triples = triple_refs(triples);
  view.name = name;
  view.equation = equation;
  std::vector<std::string> assumptions;
  if (const Json* a = response.find("assumptions"); a && a->is_array())
    for (const Json& e : a->items())
      if (e.is_string()) assumptions.push_back(e.text());
  view.assumptions = assumptions;
  std::string unit_buffer;
  const CapData* cap = cap_of(doc, form.key);
  fill_solved(
      r, view, form, cap, explain_of(doc, form.key),
      [&](std::string_view symbol) {
        return explain_entry_of(explain_inputs.is_object() ? explain_inputs.find(symbol) : nullptr, unit_buffer);
      });
  return r;
}

namespace {

// Makes the (emptied) slot's LastResult in place: the outcome is moved once.
void keep_in_slot(std::optional<LastResult>& slot, SolveOutcome&& outcome, std::string&& key, std::uint64_t ops) {
  LastResult& kept = slot.emplace();
  kept.outcome = std::move(outcome);
  kept.key = std::move(key);
  kept.ops = ops;
}

DisplayResult run_computation_road(const Model& model, const ModelDocument* doc, const CapForm& form, bool through_text) {
  DisplayResult r;
  // The request's parts, the display's view of the outcome and the explanation's input entries
  // are this thread's, so that their lists keep their room from one computation to the next
  // (nothing of them is read after the call).
  thread_local RequestParts parts;
  thread_local SolvedView view;
  thread_local LazyExplanationInputs::Made made;
  std::optional<std::string> refusal;
  std::string request_text = write_request(form, nullptr, &parts, &refusal);
  const auto start = std::chrono::steady_clock::now();

  std::string response;
  if (refusal) {
    // A row whose value and unit box name units of different kinds: refused before the engine.
    drop_last_result(last_result_slot());
    write_solve_outcome(response, make_outcome("INVALID_INPUT", *refusal));
    const double elapsed = milliseconds_since(start);
    r = display_from_response(response, form, doc, Json::object());
    r.elapsed_ms = elapsed;
    r.request_text = std::move(request_text);
    return r;
  }
  if (parts.utf8 && !through_text) {
    // The request text reads back as the values it was written from: the key, these inputs (each
    // a JSON string, so a Text input) and the target; the figure cache key is the compact form of
    // those three values, which are the written texts themselves.
    const std::string_view text = request_text;
    const std::string_view key = text.substr(parts.key_begin, parts.key_end - parts.key_begin),
                           inputs = text.substr(parts.inputs_begin, parts.inputs_end - parts.inputs_begin),
                           target = text.substr(parts.target_begin, parts.target_end - parts.target_begin);

    // A solved outcome is written over the slot's earlier one (its texts and lists keep their
    // storage) and kept without its response text, which is written only where the display reads
    // it back (any other outcome, or texts that would not read back as they are). Until the
    // slot holds this computation its key is empty, which no figure request takes.
    std::optional<LastResult>& slot = last_result_slot();
    if (slot) {
      slot->key.clear();
    } else {
      slot.emplace();
    }
    bool solved = false;
    std::uint64_t ops = 0;
    try {
      const std::uint64_t before = op_budget().counter;
      solved = solve_keep(response, model.pack, form.key, parts.inputs, form.target, slot->outcome);
      ops = op_budget().counter - before;
    } catch (...) {
      drop_last_result(slot);
      throw;
    }
    if (solved) {
      std::string& cache_key = slot->key;
      cache_key.assign(4 + key.size() + inputs.size() + target.size(), ',');
      char* p = cache_key.data();
      *p++ = '[';
      p = put(p, key) + 1;
      p = put(p, inputs) + 1;
      p = put(p, target);
      *p = ']';
      slot->ops = ops;
    } else {
      drop_last_result(slot);
    }
    const double elapsed = milliseconds_since(start);

    if (solved && outcome_texts_valid(slot->outcome)) {
      // The response read back would give this outcome's own texts and values.
      const SolveOutcome& kept = slot->outcome;
      r.outcome = kept.outcome;
      r.message = kept.message;
      r.solved = true;
      const CapData* cap = cap_of(doc, form.key);
      std::vector<Triple> main;
      LazyExplanationInputs explain_inputs(parts.shown, made);
      solved_view(view, kept, kept.values.empty() ? main_triple_name(kept, form) : std::string(), main);
      fill_solved(r, view, form, cap, explain_of(doc, form.key),
                  [&explain_inputs](std::string_view symbol) { return explain_inputs.find(symbol); });
    } else {
      if (solved) write_solve_outcome(response, slot->outcome);
      r = display_from_response(response, form, doc, solved ? explanation_inputs(form) : Json::object());
    }
    r.elapsed_ms = elapsed;
    r.request_text = std::move(request_text);
    return r;
  }

  Json explain_inputs = explanation_inputs(form);
  JsonParseResult request = json_parse(request_text);
  if (!request.ok()) {
    JsonObjectWriter w(response);
    w.entry_str("outcome", "UNRECOGNIZED_FORMAT");
    w.entry_str("message", "not a JSON request: " + json_error_text(request.error));
    w.end();
  } else {
    const Json& req = *request.value;
    const Json* key = req.is_object() ? req.find("key") : nullptr;
    const Json* inputs = req.is_object() ? req.find("inputs") : nullptr;
    const Json* target = req.is_object() ? req.find("target") : nullptr;
    const std::vector<NamedInput> named = request_inputs(inputs);
    std::optional<std::string> target_text;
    if (target && target->is_string()) target_text = target->text();

    const std::uint64_t before = op_budget().counter;
    std::optional<SolveOutcome> solved;
    solve_write(response, model.pack, first_string(key), named, target_text, &solved);
    const std::uint64_t ops = op_budget().counter - before;

    std::optional<LastResult>& slot = last_result_slot();
    drop_last_result(slot);
    if (solved) keep_in_slot(slot, std::move(*solved), fig_cache_key(req), ops);
  }
  const double elapsed = milliseconds_since(start);

  r = display_from_response(response, form, doc, std::move(explain_inputs));
  r.elapsed_ms = elapsed;
  r.request_text = std::move(request_text);
  return r;
}

}  // namespace

DisplayResult run_computation_with(const Model& model, const ModelDocument* doc, const CapForm& form) {
  return run_computation_road(model, doc, form, false);
}

DisplayResult run_computation_through_text(const Model& model, const ModelDocument* doc, const CapForm& form) {
  return run_computation_road(model, doc, form, true);
}

DisplayResult run_computation(const ModelRecord& record, const CapForm& form) {
  const Model& model = record.model();
  const auto position = model_record_position(record.id);
  const ModelDocument* doc = position ? &model_document(*position) : nullptr;
  return run_computation_with(model, doc, form);
}

std::vector<NamedInput> request_inputs(const Json* inputs, std::size_t limit) {
  return compute_request_inputs(inputs, limit);
}
