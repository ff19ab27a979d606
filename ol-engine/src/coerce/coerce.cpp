#include "coerce/coerce.h"

#include <array>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <unicode/uchar.h>

#include "decimal.h"
#include "num.h"
#include "py/repr.h"
#include "text.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Text helpers. White space is Python's (py_space), so that stripping and splitting behave as
// in Python.

// The position after the white space that starts at byte i.
std::size_t skip_space(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    std::size_t j = i;
    if (!py_space(utf8_next(s, j))) break;
    i = j;
  }
  return i;
}

std::string remove_chars(std::string_view s, std::string_view chars) {
  std::string out;
  for (char c : s)
    if (chars.find(c) == std::string_view::npos) out += c;
  return out;
}

constexpr std::string_view kMinus = "\xe2\x88\x92";   // U+2212 MINUS SIGN
constexpr std::string_view kEnDash = "\xe2\x80\x93";  // U+2013 EN DASH

// ---------------------------------------------------------------------------------------------
// Text forms of inputs.

// The plain text: a text unchanged, numbers as Python prints them.
std::string plain_text(const InputValue& v) {
  switch (input_kind(v)) {
    case InputKind::Text: return std::get<std::string>(v);
    case InputKind::Int: return int_to_text(std::get<std::int64_t>(v));
    case InputKind::Float: return float_repr(std::get<double>(v));
    case InputKind::Json: return json_value_text(std::get<Json>(v));
  }
  return {};
}

// The list text of a row in a message (cut as a whole like any quoted value).
std::string list_text(const std::vector<InputValue>& row) {
  std::string out = "[";
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += ", ";
    out += input_value_text(row[i]);
  }
  return text_for_message(out + "]", false);
}

CoerceResult refuse(std::string message) { return CoerceResult{std::nullopt, std::move(message)}; }
CoerceResult refuse_shape() { return CoerceResult{}; }

// A number element: one finite float, or the message of its refusal.
struct NumberElement {
  double value = 0.0;
  std::optional<std::string> message;
};

NumberElement coerce_number(const InputSpec& spec, const InputValue& v) {
  double x = 0.0;
  auto not_a_number = [&] { return NumberElement{0.0, spec.symbol + ": " + input_value_text(v) + " is not a number"}; };
  switch (input_kind(v)) {
    case InputKind::Int: x = static_cast<double>(std::get<std::int64_t>(v)); break;
    case InputKind::Float: x = std::get<double>(v); break;
    case InputKind::Text:
    case InputKind::Json: {
      const std::string* text = nullptr;
      if (input_kind(v) == InputKind::Text) {
        text = &std::get<std::string>(v);
      } else {
        const Json& j = std::get<Json>(v);
        if (j.is_bool()) return {0.0, spec.symbol + ": expected a number, got " + (j.as_bool() ? "True" : "False")};
        if (j.is_number()) {
          auto d = j.as_f64();
          if (!d || !std::isfinite(*d)) return not_a_number();
          x = *d;
          break;
        }
        if (!j.is_string()) return not_a_number();
        text = &j.text();
      }
      // Read as it stands when it holds no comma and no minus sign to replace.
      const bool as_it_stands = text->find(',') == std::string::npos && text->find(kMinus) == std::string::npos;
      auto d = as_it_stands ? parse_float_text(*text) : parse_float_text(remove_chars(str_replace_all(*text, kMinus, "-"), ","));
      if (!d) return not_a_number();
      x = *d;
      break;
    }
  }
  if (!std::isfinite(x)) return {0.0, spec.symbol + ": " + input_value_text(v) + " is not a finite number"};
  return {x, std::nullopt};
}

// coerce_number of a Text input: read in place where it holds no comma and no minus sign to
// replace and reads as a finite number (what coerce_number then gives), else by coerce_number.
NumberElement coerce_number_text(const InputSpec& spec, std::string_view text) {
  if (text.find(',') == std::string_view::npos && text.find(kMinus) == std::string_view::npos)
    if (auto d = parse_float_text(text); d && std::isfinite(*d)) return {*d, std::nullopt};
  return coerce_number(spec, InputValue(std::in_place_index<1>, std::string(text)));
}

InputValue json_item(const Json& j) {
  if (j.is_string()) return InputValue(std::in_place_index<1>, j.text());
  if (j.is_number()) return json_to_input(j);
  return InputValue(std::in_place_index<0>, j);
}

// The items of a JSON value: an array's elements, an object's keys; none for anything else.
std::optional<std::vector<InputValue>> json_items(const InputValue& v) {
  if (input_kind(v) != InputKind::Json) return std::nullopt;
  const Json& j = std::get<Json>(v);
  std::vector<InputValue> out;
  if (j.is_array()) {
    for (const Json& item : j.items()) out.push_back(json_item(item));
  } else if (j.is_object()) {
    for (const auto& member : j.members()) out.push_back(InputValue(std::in_place_index<1>, member.first));
  } else {
    return std::nullopt;
  }
  return out;
}

// The number of items of a JSON value (json_items), found without making them.
std::optional<std::size_t> json_item_count(const InputValue& v) {
  if (input_kind(v) != InputKind::Json) return std::nullopt;
  const Json& j = std::get<Json>(v);
  if (j.is_array()) return j.items().size();
  if (j.is_object()) return j.members().size();
  return std::nullopt;
}

// The characters of a text, each as a text item (Python's list of a string).
std::vector<InputValue> char_items(std::string_view s) {
  std::vector<InputValue> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    utf8_next(s, i);
    out.push_back(InputValue(std::in_place_index<1>, std::string(s.substr(start, i - start))));
  }
  return out;
}

// The items of a row of a matrix or of an edge list.
std::optional<std::vector<InputValue>> row_items(const InputValue& row) {
  if (input_kind(row) == InputKind::Text) return char_items(std::get<std::string>(row));
  if (input_kind(row) == InputKind::Json && std::get<Json>(row).is_string()) return char_items(std::get<Json>(row).text());
  return json_items(row);
}

// The rows of a JSON matrix or edge list, each with its items; none when the value or a row has
// no items.
std::optional<std::vector<std::vector<InputValue>>> json_rows(const InputValue& raw) {
  auto items = json_items(raw);
  if (!items) return std::nullopt;
  std::vector<std::vector<InputValue>> rows;
  rows.reserve(items->size());
  for (const InputValue& item : *items) {
    auto r = row_items(item);
    if (!r) return std::nullopt;
    rows.push_back(std::move(*r));
  }
  return rows;
}

std::optional<std::string> check_count(const InputSpec& spec, std::size_t n) {
  if (spec.min_length && n < *spec.min_length)
    return spec.symbol + ": needs at least " + std::to_string(*spec.min_length) + " entries, got " + std::to_string(n);
  if (spec.max_length && n > *spec.max_length)
    return spec.symbol + ": allows at most " + std::to_string(*spec.max_length) + " entries, got " + std::to_string(n);
  return std::nullopt;
}

// Splits a vector text: one pair of surrounding brackets removed, pieces between ",", ";" and
// white space, empty pieces dropped. The pieces are views into the text.
// An ASCII byte that is Python white space.
bool ascii_space(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0d) || (b >= 0x1c && b <= 0x1f); }

// py_strip, without decoding a text whose first and last bytes are ASCII other than white space.
std::string_view strip(std::string_view text) {
  if (!text.empty()) {
    const auto first = static_cast<unsigned char>(text.front()), last = static_cast<unsigned char>(text.back());
    if (first < 0x80 && last < 0x80 && !ascii_space(first) && !ascii_space(last)) return text;
  }
  return py_strip(text);
}

std::vector<std::string_view> split_vector_pieces(std::string_view text) {
  std::string_view s = strip(text);
  if (s.size() > 1 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  std::vector<std::string_view> out;
  std::size_t i = 0, start = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) out.push_back(s.substr(start, end - start));
  };
  while (i < s.size()) {
    std::size_t at = i;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // ASCII needs no decoding.
    if (b < 0x80) {
      ++i;
      if (b == ',' || b == ';' || ascii_space(b)) {
        flush(at);
        start = i;
      }
      continue;
    }
    char32_t c = utf8_next(s, i);
    if (c == ',' || c == ';' || py_space(c)) {
      flush(at);
      start = i;
    }
  }
  flush(s.size());
  return out;
}

// The rows of a matrix text starting with "[[": brackets stripped from both ends, then cut at
// every "]" followed by optional white space, an optional ",", optional white space and "[".
std::vector<std::string_view> split_matrix_rows(std::string_view s) {
  while (!s.empty() && (s.front() == '[' || s.front() == ']')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '[' || s.back() == ']')) s.remove_suffix(1);
  std::vector<std::string_view> rows;
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    if (s[i] == ']') {
      std::size_t j = skip_space(s, i + 1);
      if (j < s.size() && s[j] == ',') j = skip_space(s, j + 1);
      if (j < s.size() && s[j] == '[') {
        rows.push_back(s.substr(start, i - start));
        start = i = j + 1;
        continue;
      }
    }
    ++i;
  }
  rows.push_back(s.substr(start));
  return rows;
}

bool blank(std::string_view s) { return py_strip(s).empty(); }

// ---------------------------------------------------------------------------------------------
// Edge texts: "A-B 4" (a dash, optionally surrounded by blanks) or "A B 4", the weight optional.

bool is_dash_at(std::string_view s, std::size_t i, std::size_t& len) {
  if (s[i] == '-') return len = 1, true;
  if (s[i] == kEnDash[0] && s.substr(i, kEnDash.size()) == kEnDash) return len = kEnDash.size(), true;
  return false;
}

// Python's \\d in a text pattern: any Unicode decimal digit.
bool unicode_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// The weight pattern [-+−]?[\d.]+(?:[eE][-+]?\d+)? over a whole token.
bool weight_token(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    ++i;
  } else if (t.substr(0, kMinus.size()) == kMinus) {
    i += kMinus.size();
  }
  std::size_t run = 0;
  while (i < t.size()) {
    // ASCII digits and points byte by byte; other characters decoded.
    if (const char b = t[i]; b == '.' || (b >= '0' && b <= '9')) {
      ++i, ++run;
      continue;
    }
    std::size_t j = i;
    char32_t c = utf8_next(t, j);
    if (c != '.' && !unicode_digit(c)) break;
    i = j, ++run;
  }
  if (run == 0) return false;
  if (i == t.size()) return true;
  if (t[i] != 'e' && t[i] != 'E') return false;
  ++i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < t.size()) {
    std::size_t j = i;
    if (!unicode_digit(utf8_next(t, j))) return false;
    i = j, ++digits;
  }
  return digits > 0;
}

// The white-space separated tokens of a text.
std::vector<std::string_view> tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = 0;
  bool in_token = false;
  while (i < s.size()) {
    std::size_t at = i;
    char32_t c = utf8_next(s, i);
    if (py_space(c)) {
      if (in_token) out.push_back(s.substr(start, at - start));
      in_token = false;
    } else if (!in_token) {
      in_token = true;
      start = at;
    }
  }
  if (in_token) out.push_back(s.substr(start));
  return out;
}

// The two or three groups of an edge read from a piece of text: the names and the weight.
struct EdgeGroups {
  std::array<std::string_view, 3> text;
  std::size_t count = 0;
};

// The groups of an edge written with a dash, or none: a name, optional blanks, "-" or an en
// dash, optional blanks, a name, and optionally blanks and a weight. Names hold no blank and no
// dash, so the longest run is the only one that can match.
std::optional<EdgeGroups> dash_edge(std::string_view piece) {
  std::string_view s = py_strip(piece);
  std::size_t len = 0;
  auto name_end = [&](std::size_t i) {
    while (i < s.size() && !is_dash_at(s, i, len)) {
      std::size_t j = i;
      if (py_space(utf8_next(s, j))) break;
      i = j;
    }
    return i;
  };
  std::size_t a_end = name_end(0);
  if (a_end == 0) return std::nullopt;
  std::size_t i = skip_space(s, a_end);
  if (i >= s.size() || !is_dash_at(s, i, len)) return std::nullopt;
  std::size_t b_start = skip_space(s, i + len);
  std::size_t b_end = name_end(b_start);
  if (b_end == b_start) return std::nullopt;
  EdgeGroups groups{{s.substr(0, a_end), s.substr(b_start, b_end - b_start)}, 2};
  if (b_end == s.size()) return groups;
  std::size_t w_start = skip_space(s, b_end);
  if (w_start == b_end) return std::nullopt;  // a dash right after the second name
  std::string_view weight = s.substr(w_start);  // s is stripped: the weight runs to its end
  if (!weight_token(weight)) return std::nullopt;
  groups.text[2] = weight;
  groups.count = 3;
  return groups;
}

// The groups of an edge written with blanks, or none.
std::optional<EdgeGroups> space_edge(std::string_view piece) {
  std::vector<std::string_view> t = tokens(piece);
  if (t.size() == 2) return EdgeGroups{{t[0], t[1]}, 2};
  if (t.size() == 3 && weight_token(t[2])) return EdgeGroups{{t[0], t[1], t[2]}, 3};
  return std::nullopt;
}

// The number of edges is checked before any edge is read.
CoerceResult coerce_edges(const InputSpec& spec, const InputValue& raw) {
  std::vector<std::vector<InputValue>> rows;
  if (input_kind(raw) == InputKind::Text) {
    std::string_view s = py_strip(std::get<std::string>(raw));
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && s[i] != ';' && s[i] != ',') continue;
      std::string_view piece = s.substr(start, i - start);
      start = i + 1;
      if (!blank(piece)) pieces.push_back(piece);
    }
    if (auto m = check_count(spec, pieces.size())) return refuse(std::move(*m));
    // Every piece is read before any edge is made of its groups (two or three texts, the names
    // without blanks), so a piece that does not read is reported first, as the rows' checks
    // below would find it; the edges are then made straight from the texts.
    std::vector<EdgeGroups> groups_of;
    groups_of.reserve(pieces.size());
    for (std::string_view piece : pieces) {
      auto groups = dash_edge(piece);
      if (!groups) groups = space_edge(piece);
      if (!groups)
        return refuse(spec.symbol + ": cannot read the edge " + text_for_message(py_strip(piece), true) +
                      "; write 'A-B 4' or 'A B 4'");
      groups_of.push_back(std::move(*groups));
    }
    std::vector<Edge> edges;
    edges.reserve(groups_of.size());
    std::size_t weighted = 0;
    for (const EdgeGroups& g : groups_of) {
      Edge& e = edges.emplace_back();
      e.from.assign(py_strip(g.text[0]));
      e.to.assign(py_strip(g.text[1]));
      if (e.from.empty() || e.to.empty()) {
        std::vector<InputValue> row;
        for (std::size_t k = 0; k < g.count; ++k) row.push_back(InputValue(std::in_place_index<1>, std::string(g.text[k])));
        return refuse(spec.symbol + ": an edge needs two node names; got " + list_text(row));
      }
      if (g.count == 3) {
        NumberElement w = coerce_number_text(spec, g.text[2]);
        if (w.message) return refuse(std::move(*w.message));
        e.weight = w.value;
        ++weighted;
      }
    }
    if (weighted != 0 && weighted != edges.size()) return refuse(spec.symbol + ": give a weight for every edge or for none");
    return CoerceResult{proc_arg_edges(std::move(edges)), std::nullopt};
  } else {
    const std::optional<std::size_t> count = json_item_count(raw);
    if (!count) return refuse_shape();
    if (auto m = check_count(spec, *count)) return refuse(std::move(*m));
    auto items = json_rows(raw);
    if (!items) return refuse_shape();
    rows = std::move(*items);
  }
  std::vector<Edge> edges;
  std::size_t weighted = 0;
  for (const auto& row : rows) {
    if (row.size() != 2 && row.size() != 3)
      return refuse(spec.symbol + ": each edge is (u, v) or (u, v, weight); got " + list_text(row));
    Edge e;
    e.from = std::string(py_strip(plain_text(row[0])));
    e.to = std::string(py_strip(plain_text(row[1])));
    if (e.from.empty() || e.to.empty()) return refuse(spec.symbol + ": an edge needs two node names; got " + list_text(row));
    if (row.size() == 3) {
      NumberElement w = coerce_number(spec, row[2]);
      if (w.message) return refuse(std::move(*w.message));
      e.weight = w.value;
      ++weighted;
    }
    edges.push_back(std::move(e));
  }
  if (weighted != 0 && weighted != edges.size()) return refuse(spec.symbol + ": give a weight for every edge or for none");
  return CoerceResult{proc_arg_edges(std::move(edges)), std::nullopt};
}

// The number of a vector or matrix item written as a piece of text, as coerce_number reads it: a
// piece with no "," and no minus sign U+2212 to rewrite is read as it stands, once.
NumberElement text_item_number(const InputSpec& spec, std::string_view piece) {
  // Only digits, signs, points and exponent letters: float() of the piece is the decimal reading.
  const bool literal = !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
  });
  if (literal) {
    if (std::optional<double> d = decimal_to_f64(piece); d && std::isfinite(*d)) return {*d, std::nullopt};
  } else if (piece.find_first_of(",\xe2") == std::string_view::npos) {
    if (std::optional<double> d = parse_float_text(piece); d && std::isfinite(*d)) return {*d, std::nullopt};
  }
  return coerce_number(spec, InputValue(std::in_place_index<1>, std::string(piece)));
}

// The number of a vector or matrix item of a JSON list, as coerce_number reads json_item of it: a
// JSON number straight from its text (an integer text as its int, else the nearest double).
NumberElement json_item_number(const InputSpec& spec, const Json& j) {
  if (j.is_number()) {
    if (std::optional<std::int64_t> i = j.as_i64()) return {static_cast<double>(*i), std::nullopt};
    if (std::optional<double> d = j.as_f64(); d && std::isfinite(*d)) return {*d, std::nullopt};
  }
  return coerce_number(spec, json_item(j));
}

// Appends the numbers of one row of items to `out`; the refusal of the first item that is not a
// number.
template <class Items, class ItemNumber>
std::optional<std::string> append_numbers(const Items& items, ItemNumber item_number, std::vector<double>& out) {
  for (const auto& item : items) {
    NumberElement n = item_number(item);
    if (n.message) return std::move(n.message);
    out.push_back(n.value);
  }
  return std::nullopt;
}

// The number of elements is checked before any element is read, so a long list beyond the bound
// is refused at the cost of splitting it.
CoerceResult coerce_vector(const InputSpec& spec, const InputValue& raw) {
  std::vector<double> out;
  std::optional<std::string> refused;
  if (input_kind(raw) == InputKind::Text) {
    const std::vector<std::string_view> pieces = split_vector_pieces(std::get<std::string>(raw));
    if (auto m = check_count(spec, pieces.size())) return refuse(std::move(*m));
    out.reserve(pieces.size());
    refused = append_numbers(pieces, [&](std::string_view p) { return text_item_number(spec, p); }, out);
  } else if (input_kind(raw) == InputKind::Json && std::get<Json>(raw).is_array()) {
    const std::vector<Json>& items = std::get<Json>(raw).items();
    if (auto m = check_count(spec, items.size())) return refuse(std::move(*m));
    out.reserve(items.size());
    refused = append_numbers(items, [&](const Json& j) { return json_item_number(spec, j); }, out);
  } else {
    const std::optional<std::size_t> count = json_item_count(raw);
    if (!count) return refuse_shape();
    if (auto m = check_count(spec, *count)) return refuse(std::move(*m));
    auto j = json_items(raw);
    out.reserve(j->size());
    refused = append_numbers(*j, [&](const InputValue& v) { return coerce_number(spec, v); }, out);
  }
  if (refused) return refuse(std::move(*refused));
  return CoerceResult{proc_arg_vector(std::move(out)), std::nullopt};
}

// A matrix's rows are counted against `min_length` and `max_length` (the bound a capability
// puts on the size of its problem) before any row is split or read.
CoerceResult coerce_matrix(const InputSpec& spec, const InputValue& raw) {
  ProcMatrix out;
  auto text_number = [&](std::string_view p) { return text_item_number(spec, p); };
  auto value_number = [&](const InputValue& v) { return coerce_number(spec, v); };
  if (input_kind(raw) == InputKind::Text) {
    std::string_view s = py_strip(std::get<std::string>(raw));
    std::vector<std::string_view> texts;
    if (s.substr(0, 2) == "[[") {
      texts = split_matrix_rows(s);
    } else {
      std::size_t start = 0;
      for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != ';') continue;
        texts.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    }
    std::erase_if(texts, blank);
    if (auto m = check_count(spec, texts.size())) return refuse(std::move(*m));
    for (std::string_view t : texts) {
      if (auto m = append_numbers(split_vector_pieces(t), text_number, out.values)) return refuse(std::move(*m));
      out.row_ends.push_back(out.values.size());
    }
  } else {
    const std::optional<std::size_t> count = json_item_count(raw);
    if (!count) return refuse_shape();
    if (auto m = check_count(spec, *count)) return refuse(std::move(*m));
    // Rows that are JSON lists are read item by item in place; any other row through its items.
    std::vector<std::vector<InputValue>> other_rows;
    const Json* array = input_kind(raw) == InputKind::Json && std::get<Json>(raw).is_array() ? &std::get<Json>(raw) : nullptr;
    bool in_place = array != nullptr;
    if (array)
      for (const Json& row : array->items()) in_place = in_place && row.is_array();
    if (in_place) {
      for (const Json& row : array->items()) {
        auto json_number = [&](const Json& j) { return json_item_number(spec, j); };
        if (auto m = append_numbers(row.items(), json_number, out.values)) return refuse(std::move(*m));
        out.row_ends.push_back(out.values.size());
      }
    } else {
      auto items = json_rows(raw);
      if (!items) return refuse_shape();
      for (const auto& row : *items) {
        if (auto m = append_numbers(row, value_number, out.values)) return refuse(std::move(*m));
        out.row_ends.push_back(out.values.size());
      }
    }
  }
  const std::optional<std::size_t> columns = out.columns();
  const bool rectangular = out.rows() > 0 && columns && *columns > 0;
  if (!rectangular) return refuse(spec.symbol + ": expected a rectangular matrix (rows of equal length)");
  return CoerceResult{proc_arg_block_matrix(std::move(out)), std::nullopt};
}

// A text written as a whole number: [+-−] digit, then digits, "," and "_".
bool whole_number_text(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    s.remove_prefix(1);
  } else if (s.substr(0, kMinus.size()) == kMinus) {
    s.remove_prefix(kMinus.size());
  }
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  for (char c : s)
    if (!(c >= '0' && c <= '9') && c != ',' && c != '_') return false;
  return true;
}

std::optional<std::int64_t> read_i64(std::string_view s) {
  Json n = Json::number(std::string(s));
  return n.as_i64();
}

CoerceResult coerce_integer(const InputSpec& spec, const InputValue& raw) {
  auto not_exact = [&] { return refuse(spec.symbol + ": expected a whole number written exactly, got " + input_value_text(raw)); };
  std::optional<std::int64_t> value;
  switch (input_kind(raw)) {
    case InputKind::Json: {
      const Json& j = std::get<Json>(raw);
      if (j.is_bool())
        return refuse(spec.symbol + ": expected a whole number, got " + (j.as_bool() ? "True" : "False"));
      if (j.is_number()) value = j.as_i64();
      break;
    }
    case InputKind::Int: value = std::get<std::int64_t>(raw); break;
    case InputKind::Text: {
      std::string_view t = py_strip(std::get<std::string>(raw));
      if (whole_number_text(t)) {
        value = read_i64(remove_chars(str_replace_all(t, kMinus, "-"), ",_"));
        if (!value) return not_exact();
      }
      break;
    }
    case InputKind::Float: break;
  }
  if (!value) {
    NumberElement n = coerce_number(spec, raw);
    if (n.message) return refuse(std::move(*n.message));
    if (n.value != std::trunc(n.value) || std::fabs(n.value) > 9007199254740992.0) return not_exact();
    value = static_cast<std::int64_t>(n.value);
  }
  double x = static_cast<double>(*value);
  if (spec.min && x < spec.min->value)
    return refuse(spec.symbol + ": must be at least " + spec.min->text + ", got " + format_sig(x, 6));
  if (spec.max && x > spec.max->value)
    return refuse(spec.symbol + ": must be at most " + spec.max->text + ", got " + format_sig(x, 6));
  return CoerceResult{proc_arg_integer(*value), std::nullopt};
}

CoerceResult coerce_text(const InputSpec& spec, const InputValue& raw) {
  if (input_kind(raw) == InputKind::Text) {
    const std::string& s = std::get<std::string>(raw);
    if (auto m = check_count(spec, utf8_char_count(s))) return refuse(std::move(*m));
    return CoerceResult{proc_arg_text(s), std::nullopt};
  }
  if (input_kind(raw) == InputKind::Json && std::get<Json>(raw).is_string())
    return CoerceResult{proc_arg_text(std::get<Json>(raw).text()), std::nullopt};
  return refuse(spec.symbol + ": expected text, got " + text_for_message(plain_text(raw), false));
}

CoerceResult coerce_boolean(const InputSpec& spec, const InputValue& raw) {
  if (input_kind(raw) == InputKind::Json && std::get<Json>(raw).is_bool())
    return CoerceResult{proc_arg_bool(std::get<Json>(raw).as_bool()), std::nullopt};
  std::string word = str_change_case(py_strip(plain_text(raw)), false);
  if (word == "1" || word == "yes" || word == "true") return CoerceResult{proc_arg_bool(true), std::nullopt};
  if (word == "0" || word == "no" || word == "false") return CoerceResult{proc_arg_bool(false), std::nullopt};
  return refuse(spec.symbol + ": expected true or false, got " + input_value_text(raw));
}

CoerceResult refuse_choice(const InputSpec& spec, const InputValue& raw) {
  std::string all;
  for (std::size_t i = 0; i < spec.choices.size(); ++i) {
    if (i > 0) all += ", ";
    all += spec.choices[i];
  }
  return refuse(spec.symbol + ": one of " + all + "; got " + input_value_text(raw));
}

bool all_ascii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

CoerceResult coerce_choice(const InputSpec& spec, const InputValue& raw) {
  if (const std::optional<std::size_t> at = choice_position(spec, raw))
    return CoerceResult{proc_arg_text(spec.choices[*at]), std::nullopt};
  return refuse_choice(spec, raw);
}

}  // namespace

std::optional<std::size_t> choice_position(const InputSpec& spec, const InputValue& raw) {
  // A text and choices all in ASCII (the usual case): the lower case of ASCII letters is the
  // Unicode one, so the words compare without new strings.
  if (const std::string* text = std::get_if<std::string>(&raw); text != nullptr && all_ascii(*text)) {
    // An ASCII byte above the blank is no white space: such ends leave nothing to strip.
    const bool bare = !text->empty() && static_cast<unsigned char>(text->front()) > ' ' &&
                      static_cast<unsigned char>(text->back()) > ' ';
    const std::string_view word = bare ? std::string_view(*text) : py_strip(*text);
    bool ascii_choices = true;
    for (std::size_t i = 0; i < spec.choices.size(); ++i) {
      // A choice equal to the ASCII word but for case is ASCII itself; the choices before it
      // were found ASCII on the way.
      if (ascii_iequals(spec.choices[i], word)) return i;
      if (!all_ascii(spec.choices[i])) {
        ascii_choices = false;
        break;
      }
    }
    if (ascii_choices) return std::nullopt;
  }
  std::string word = str_change_case(py_strip(plain_text(raw)), false);
  for (std::size_t i = 0; i < spec.choices.size(); ++i)
    if (str_change_case(spec.choices[i], false) == word) return i;
  return std::nullopt;
}

std::string json_value_text(const Json& v) {
  switch (v.type()) {
    case JsonType::Null: return "None";
    case JsonType::Bool: return v.as_bool() ? "True" : "False";
    case JsonType::Number: {
      if (auto i = v.as_i64()) return int_to_text(*i);
      auto d = v.as_f64();
      return float_repr(d && std::isfinite(*d) ? *d : NAN);
    }
    case JsonType::String: return str_repr(v.text());
    case JsonType::Array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.items().size(); ++i) {
        if (i > 0) out += ", ";
        out += json_value_text(v.items()[i]);
      }
      return out + "]";
    }
    case JsonType::Object: {
      std::string out = "{";
      for (std::size_t i = 0; i < v.members().size(); ++i) {
        if (i > 0) out += ", ";
        out += str_repr(v.members()[i].first);
        out += ": ";
        out += json_value_text(v.members()[i].second);
      }
      return out + "}";
    }
  }
  return {};
}

std::string input_value_text(const InputValue& v) {
  if (input_kind(v) == InputKind::Text) return text_for_message(std::get<std::string>(v), true);
  return text_for_message(plain_text(v), false);
}

CoerceResult coerce_input(const InputSpec& spec, const InputValue& raw) {
  const std::string_view t = spec.type;
  if (t == "choice") return coerce_choice(spec, raw);  // the most common, tried first
  if (t == "text") return coerce_text(spec, raw);
  if (t == "edges") return coerce_edges(spec, raw);
  if (t == "vector") return coerce_vector(spec, raw);
  if (t == "matrix") return coerce_matrix(spec, raw);
  if (t == "integer") return coerce_integer(spec, raw);
  if (t == "boolean") return coerce_boolean(spec, raw);
  return refuse(spec.symbol + ": unknown input type " + str_repr(t));
}
