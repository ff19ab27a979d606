#include "explain/explain.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "decimal.h"
#include "num.h"
#include "text.h"

namespace {

bool is_name(std::string_view s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (s.empty() || !letter(s[0])) return false;
  for (char c : s.substr(1))
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// A complex number is an object of exactly the two members "re" and "im".
const Json* complex_part(const Json& v, std::string_view key) {
  const auto& m = v.members();
  if (m.size() != 2) return nullptr;
  bool ok = (m[0].first == "re" && m[1].first == "im") || (m[0].first == "im" && m[1].first == "re");
  return ok ? v.find(key) : nullptr;
}

std::optional<std::string> complex_text(const Json& re, const Json& im) {
  if (!re.is_number() || !im.is_number()) return std::nullopt;
  auto r = decimal_to_f64(re.text());
  auto i = decimal_to_f64(im.text());
  if (!r || !i) return std::nullopt;
  const char* sign = std::signbit(*i) && !std::isnan(*i) ? " - " : " + ";
  return format_sig(*r, 6) + sign + format_sig(std::fabs(*i), 6) + "i";
}


// A unit as texts name it: its own text, the names prose gives it (matched without regard to
// letter case) and the symbols written for it (matched exactly).
struct UnitNames {
  std::string_view unit;
  std::vector<std::string_view> names;
  std::vector<std::string_view> symbols;
};

const std::vector<UnitNames>& unit_names() {
  static const std::vector<UnitNames> table = {
      {"W", {"watts", "watt"}, {"W"}},
      {"kW", {"kilowatts", "kilowatt"}, {"kW"}},
      {"MW", {"megawatts", "megawatt"}, {"MW"}},
      {"V", {"volts", "volt"}, {"V"}},
      {"kV", {"kilovolts", "kilovolt"}, {"kV"}},
      {"A", {"amperes", "ampere", "amps", "amp"}, {"A"}},
      {"ohm", {"ohms", "ohm"}, {"\u03a9", "\u2126"}},
      {"Hz", {"hertz"}, {"Hz"}},
      {"K", {"kelvins", "kelvin"}, {"K"}},
      {"\u00b0C", {"degrees celsius", "degree celsius"}, {"\u00b0C", "degC"}},
      {"C", {"coulombs", "coulomb"}, {"C"}},
      {"kg", {"kilograms", "kilogram"}, {"kg"}},
      {"g", {"grams", "gram"}, {"g"}},
      {"m", {"meters", "metres", "meter", "metre"}, {"m"}},
      {"m/s", {"meters per second", "metres per second"}, {"m/s"}},
      {"W/m^2", {"watts per square meter", "watts per square metre"}, {"W/m^2", "W/m\u00b2"}},
      {"Wh", {"watt-hours", "watt hours"}, {"Wh"}},
      {"kWh", {"kilowatt-hours", "kilowatt hours"}, {"kWh"}},
      {"MWh", {"megawatt-hours", "megawatt hours"}, {"MWh"}},
      {"Ah", {"ampere-hours", "amp-hours", "ampere hours", "amp hours"}, {"Ah"}},
      {"A^k h", {}, {"A^k h"}},  // a Peukert capacity, k its exponent
      {"h", {"decimal hours", "hours", "hour"}, {"h"}},
      {"min", {"minutes", "minute"}, {"min"}},
      {"s", {"seconds", "second"}, {"s"}},
      {"degrees", {"degrees", "degree"}, {"deg", "\u00b0"}},
      {"rad", {"radians", "radian"}, {"rad"}},
      {"%", {"percent", "per cent"}, {"%"}},
      {"pu", {"per unit", "per-unit"}, {"pu", "p.u."}},
      {"rpm", {"revolutions per minute"}, {"rpm"}},
      {"VA", {"volt-amperes"}, {"VA"}},
      {"var", {"vars"}, {"var"}},
      {"J", {"joules", "joule"}, {"J"}},
      {"Pa", {"pascals", "pascal"}, {"Pa"}},
      {"1/m", {"per meter", "per metre"}, {"1/m"}},
      {"Np", {"nepers", "neper"}, {"Np"}},
      {"kg/h", {"kilograms per hour"}, {"kg/h"}},
      {"g/h", {"grams per hour"}, {"g/h"}},
      {"kWh/kg", {"kilowatt-hours per kilogram"}, {"kWh/kg"}},
      {"$/MWh", {}, {"$/MWh"}},
      {"$/h", {}, {"$/h"}},
      {"mH/km", {}, {"mH/km"}},
      {"nF/km", {}, {"nF/km"}},
      {"uS/km", {}, {"uS/km"}},
      {"ohm/km", {}, {"ohm/km"}},
  };
  return table;
}

// A unit's name or symbol ends where no letter, digit, "/", "^" or "_" follows.
bool ends_word(std::string_view text, std::size_t at) {
  if (at >= text.size()) return true;
  const char c = text[at];
  const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return !alnum && c != '/' && c != '^' && c != '_';
}

// The unit whose name or symbol `text` begins with (the longest one), and its length.
struct Mention {
  const UnitNames* unit = nullptr;
  std::size_t length = 0;
};

// A text that stands for a unit of the table, matched in any case (a name) or exactly.
struct UnitWord {
  const UnitNames* unit;
  std::string_view word;
  bool any_case;
};

// Every name (any case) and symbol (exact) of the table, and with `own_texts` each unit's own text
// (exact), in table order, filed by the lower case of its first byte: a text can only begin with
// those filed under its own first byte.
std::array<std::vector<UnitWord>, 256> unit_words_filed(bool own_texts) {
  std::array<std::vector<UnitWord>, 256> t;
  auto file = [&t](const UnitNames& u, std::string_view w, bool any_case) {
    if (!w.empty()) t[static_cast<unsigned char>(ascii_lower(w[0]))].push_back(UnitWord{&u, w, any_case});
  };
  for (const UnitNames& u : unit_names()) {
    if (own_texts) file(u, u.unit, false);
    for (std::string_view n : u.names) file(u, n, true);
    for (std::string_view sym : u.symbols) file(u, sym, false);
  }
  return t;
}

const std::array<std::vector<UnitWord>, 256>& unit_words_by_first_byte() {
  static const std::array<std::vector<UnitWord>, 256> table = unit_words_filed(false);
  return table;
}

Mention unit_at(std::string_view text) {
  Mention best;
  if (text.empty()) return best;
  for (const UnitWord& w : unit_words_by_first_byte()[static_cast<unsigned char>(ascii_lower(text[0]))]) {
    if (w.word.size() <= best.length || w.word.size() > text.size()) continue;
    const std::string_view head = text.substr(0, w.word.size());
    if ((w.any_case ? ascii_iequals(head, w.word) : head == w.word) && ends_word(text, w.word.size()))
      best = Mention{w.unit, w.word.size()};
  }
  return best;
}

// The unit of the table that a unit text is: its own text or one of its symbols, or one of its
// names in any case; of two units the first in the table. Looked for only among the texts filed
// under the lower case of the unit text's first byte (each unit's own text and symbols exactly,
// its names in any case), which are in table order.
const UnitNames* unit_of(std::string_view unit) {
  static const std::array<std::vector<UnitWord>, 256> table = unit_words_filed(true);
  if (unit.empty()) return nullptr;
  for (const UnitWord& w : table[static_cast<unsigned char>(ascii_lower(unit[0]))])
    if (w.word.size() == unit.size() && (w.any_case ? ascii_iequals(w.word, unit) : w.word == unit)) return w.unit;
  return nullptr;
}

// The unit the template names right after a placeholder: a blank, an optional "in " and a unit's
// name or symbol ("{out:P} watts", "{in:v} m/s and", "{out:P_kW} in kilowatts"). `length` counts
// all of it, the blank included.
Mention unit_after(std::string_view rest) {
  if (rest.empty() || rest[0] != ' ') return {};
  std::size_t skip = 1;
  Mention m = unit_at(rest.substr(skip));
  if (m.unit == nullptr && rest.size() > 4 && ascii_iequals(rest.substr(1, 3), "in ")) {
    skip = 4;
    m = unit_at(rest.substr(skip));
  }
  if (m.unit != nullptr) m.length += skip;
  return m;
}

}  // namespace

namespace {

const UnitNames* unit_named_by(std::string_view meaning) {
  for (std::size_t i = 0; i < meaning.size(); ++i) {
    const char c = meaning[i];
    if (c != ' ' && c != ',' && c != '(') continue;
    std::size_t at = std::string_view::npos;
    if (c == ' ' && meaning.substr(i, 4) == " in ") at = i + 4;
    else if (c == ',' && meaning.substr(i, 2) == ", ") at = i + 2;
    else if (c == '(') at = i + 1;
    if (at == std::string_view::npos) continue;
    const Mention m = unit_at(meaning.substr(at));
    if (m.unit == nullptr) continue;
    // In brackets only the per-unit mark ("(pu)"), which stands for the whole quantity.
    if (meaning[i] == '(' && m.unit->unit != "pu") continue;
    return m.unit;
  }
  return nullptr;
}

}  // namespace

std::string unit_named_in(std::string_view meaning) {
  // The meanings asked about are a capability's outputs, asked again at each computation of it:
  // the last few are kept on each thread with the unit they name.
  struct Named {
    std::string meaning;
    const UnitNames* unit = nullptr;
  };
  thread_local std::array<Named, 8> recent;
  thread_local std::size_t next = 0;
  const UnitNames* unit = nullptr;
  bool found = false;
  for (const Named& n : recent)
    if (!n.meaning.empty() && n.meaning == meaning) {
      unit = n.unit;
      found = true;
      break;
    }
  if (!found) {
    unit = unit_named_by(meaning);
    if (!meaning.empty()) {
      Named& slot = recent[next++ % recent.size()];
      slot.meaning.assign(meaning);
      slot.unit = unit;
    }
  }
  return unit != nullptr ? std::string(unit->unit) : std::string();
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number text in the plain form -?D+(.D+)?([eE][+-]?D+)?: its sign, where its significant digits
// stand (from the first that is not zero to the last that is not zero, the point skipped), and the
// decimal exponent of the first of them.
struct PlainDecimal {
  bool negative = false;
  bool written_as_float = false;  // a "." or an exponent in the text
  const char* first = nullptr;    // the first significant digit (none for a zero)
  const char* point = nullptr;    // the point, or the end of the digits without one
  int count = 0;                  // how many significant digits
  int exponent = 0;
};

[[gnu::always_inline]] inline bool plain_decimal(std::string_view t, PlainDecimal& d) {
  const char* p = t.data();
  const char* const end = p + t.size();
  if (p < end && *p == '-') d.negative = true, ++p;
  const char* const int_begin = p;
  while (p < end && is_digit(*p)) ++p;
  if (p == int_begin) return false;
  const char* const int_end = p;
  const char* frac_end = int_end;
  if (p < end && *p == '.') {
    d.written_as_float = true;
    const char* const frac_begin = ++p;
    while (p < end && is_digit(*p)) ++p;
    if (p == frac_begin) return false;
    frac_end = p;
  }
  int exp = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    d.written_as_float = true;
    ++p;
    const bool exp_negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* const exp_begin = p;
    for (; p < end && is_digit(*p); ++p) exp = exp < 100000 ? exp * 10 + (*p - '0') : exp;
    if (p == exp_begin) return false;
    if (exp_negative) exp = -exp;
  }
  if (p != end) return false;
  d.point = int_end;
  const char* first = int_begin;
  while (first < int_end && *first == '0') ++first;
  if (first == int_end && int_end != frac_end) {
    first = int_end + 1;
    while (first < frac_end && *first == '0') ++first;
  }
  const char* last = frac_end;  // one past the last significant digit
  while (last > first && (last[-1] == '0' || last[-1] == '.')) --last;
  if (last == first) return true;  // a zero
  d.first = first;
  const bool in_int = first < int_end;
  d.count = static_cast<int>(last - first) - (in_int && last > int_end ? 1 : 0);
  d.exponent = (in_int ? static_cast<int>(int_end - first) - 1 : -static_cast<int>(first - int_end)) + exp;
  return true;
}

// format_sig(x, 6) of the double x that a plain decimal text reads as, from the text's own
// digits, where they give it: a text of at most 15 significant digits (no two such decimals read
// as the same double, so no rounding boundary of 6 digits lies between the text and its double)
// within the normal range, and not exactly on such a boundary. False when they do not.
[[gnu::always_inline]] inline bool shown_from_digits(const PlainDecimal& d, std::string& out) {
  if (d.count == 0) {
    out += d.negative ? "-0" : "0";
    return true;
  }
  if (d.count > 15 || d.exponent < -307 || d.exponent > 307) return false;
  constexpr int N = 6;
  char g[N + 1];  // the first N + 1 digits, zeros after the last
  {
    const char* p = d.first;
    for (int i = 0; i <= N; ++i) {
      if (i < d.count) {
        if (p == d.point) ++p;
        g[i] = *p++;
      } else {
        g[i] = '0';
      }
    }
  }
  int e = d.exponent;
  if (d.count > N) {
    if (d.count == N + 1 && g[N] == '5') return false;  // exactly half way: the double decides
    if (g[N] >= '5') increment_decimal_digits(g, N, e);
  }
  int keep = N;  // without trailing zeros
  while (keep > 1 && g[keep - 1] == '0') --keep;
  char buf[24];
  char* p = buf;
  if (d.negative) *p++ = '-';
  if (e < -4 || e >= N) {
    *p++ = g[0];
    if (keep > 1) {
      *p++ = '.';
      for (int i = 1; i < keep; ++i) *p++ = g[i];
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    const int ae = e < 0 ? -e : e;
    if (ae >= 100) *p++ = static_cast<char>('0' + ae / 100);
    *p++ = static_cast<char>('0' + ae / 10 % 10);
    *p++ = static_cast<char>('0' + ae % 10);
  } else if (e < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int z = -e - 1; z > 0; --z) *p++ = '0';
    for (int i = 0; i < keep; ++i) *p++ = g[i];
  } else {
    for (int i = 0; i <= e; ++i) *p++ = g[i];
    if (keep > e + 1) {
      *p++ = '.';
      for (int i = e + 1; i < keep; ++i) *p++ = g[i];
    }
  }
  out.append(buf, static_cast<std::size_t>(p - buf));
  return true;
}

// A text's first and last eight bytes (overlapping in a shorter text; of a text below eight bytes,
// its bytes and none) and its size: two texts of at most sixteen bytes with the same mark are the
// same text.
struct TextMark {
  std::uint64_t head = 0, tail = 0;
  std::size_t size = 0;
  friend bool operator==(const TextMark&, const TextMark&) = default;
};

TextMark mark_of(std::string_view t) {
  TextMark m;
  m.size = t.size();
  if (t.size() >= 8) {
    std::memcpy(&m.head, t.data(), 8);
    std::memcpy(&m.tail, t.data() + t.size() - 8, 8);
  } else {
    std::memcpy(&m.head, t.data(), t.size());
  }
  return m;
}

// value_text of a number written as `t`, appended (made part of both callers: it is the display's
// per-number step).
[[gnu::always_inline]] inline void number_shown_to(std::string& out, std::string_view t) {
  // The same numbers come back within one result (its rows, then its explanation) and from one
  // computation to the next: the last few texts written as floats are kept with their shown form
  // on each thread, found by their marks.
  struct Shown {
    TextMark mark;
    std::string text, shown;
  };
  thread_local std::array<Shown, 8> recent;
  thread_local std::size_t next = 0;
  const TextMark mark = mark_of(t);
  for (const Shown& s : recent)
    if (s.mark == mark && !s.text.empty() && (t.size() <= 16 || s.text == t)) {
      out += s.shown;
      return;
    }

  PlainDecimal d;
  bool written_as_float;
  const std::size_t at = out.size();
  bool shown = false;
  if (plain_decimal(t, d)) {
    written_as_float = d.written_as_float;
    shown = written_as_float && shown_from_digits(d, out);
  } else {
    written_as_float = false;  // a ".", "e" or "E" in the text
    for (char c : t) written_as_float = written_as_float || c == '.' || c == 'e' || c == 'E';
  }
  if (!written_as_float) {
    out += t == "-0" ? std::string_view("0") : std::string_view(t);
    return;
  }
  // What the digits do not give is read as a double.
  if (!shown) {
    const std::optional<double> x = decimal_to_f64(t);
    format_sig_into(out, x ? *x : std::numeric_limits<double>::quiet_NaN(), 6);
  }
  Shown& slot = recent[next++ % recent.size()];
  slot.mark = mark;
  slot.text = t;
  slot.shown.assign(out, at);
}

}  // namespace

void number_text_to(std::string& out, std::string_view text) { number_shown_to(out, text); }

bool value_text_to(std::string& out, const Json& value) {
  switch (value.type()) {
    case JsonType::Null: return false;
    case JsonType::Bool: out += value.as_bool() ? "yes" : "no"; return true;
    case JsonType::String: out += value.text(); return true;
    case JsonType::Number: number_shown_to(out, value.text()); return true;
    case JsonType::Array: {
      const std::size_t at = out.size();
      out += '[';
      bool first = true;
      for (const Json& item : value.items()) {
        if (!first) out += ", ";
        first = false;
        if (!value_text_to(out, item)) {
          out.resize(at);
          return false;
        }
      }
      out += ']';
      return true;
    }
    case JsonType::Object: {
      const Json* re = complex_part(value, "re");
      const Json* im = complex_part(value, "im");
      if (re && im) {
        std::optional<std::string> t = complex_text(*re, *im);
        if (!t) return false;
        out += *t;
        return true;
      }
      const std::size_t at = out.size();
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.members()) {
        if (!first) out += ", ";
        first = false;
        out += key;
        out += ": ";
        if (!value_text_to(out, item)) {
          out.resize(at);
          return false;
        }
      }
      out += '}';
      return true;
    }
  }
  return false;
}

std::optional<std::string> value_text(const Json& value) {
  std::string out;
  if (!value_text_to(out, value)) return std::nullopt;
  return out;
}

std::optional<ExplainEntry> explain_entry_of(const Json* entry, std::string& unit_buffer) {
  if (!entry) return std::nullopt;
  ExplainEntry e;
  if (!entry->is_object()) return e;
  e.is_entry = true;
  e.value = entry->find("value");
  const Json* u = entry->find("unit");
  if (u && u->is_string()) {
    e.unit = u->text();
  } else if (u && !u->is_null()) {
    unit_buffer = json_to_text(*u);
    e.unit = unit_buffer;
  }
  return e;
}

std::optional<std::string> fill_explanation(std::string_view tmpl, const Json& result) {
  static const Json empty_object = Json::object();
  const Json* inputs = result.find("inputs");
  const Json* outputs = result.find("outputs");
  if (!inputs || !inputs->is_object()) inputs = &empty_object;
  if (!outputs || !outputs->is_object()) outputs = &empty_object;
  std::string unit_buffer;
  return fill_explanation_by(tmpl, [&](bool input, std::string_view symbol) {
    return explain_entry_of((input ? inputs : outputs)->find(symbol), unit_buffer);
  });
}

std::optional<std::string> fill_explanation_by(std::string_view tmpl, const ExplainFind& find) {
  return ExplanationTemplate(std::string(tmpl)).fill(find);
}

ExplanationTemplate::ExplanationTemplate(std::string text) : text_(std::move(text)) {
  const std::string_view tmpl = text_;
  auto row_of = [](const UnitNames* u) { return u == nullptr ? -1 : static_cast<int>(u - unit_names().data()); };
  // A "{" that does not begin a placeholder is ordinary text: a run ends only before a placeholder.
  std::size_t run = 0, pos = 0;
  while (true) {
    const std::size_t brace = tmpl.find('{', pos);
    if (brace == std::string_view::npos) {
      segments_.push_back(Segment{run, tmpl.size()});
      break;
    }
    const std::size_t colon = tmpl.find(':', brace + 1);
    const std::size_t close = colon == std::string_view::npos ? colon : tmpl.find('}', colon + 1);
    std::string_view prefix, name;
    if (close != std::string_view::npos) {
      prefix = tmpl.substr(brace + 1, colon - brace - 1);
      name = tmpl.substr(colon + 1, close - colon - 1);
    }
    const Kind kind = close == std::string_view::npos ? Kind::None
                      : prefix == "in"                ? Kind::In
                      : prefix == "out"               ? Kind::Out
                      : prefix == "val"               ? Kind::Val
                      : prefix == "unit"              ? Kind::Unit
                                                      : Kind::None;
    if (kind == Kind::None || !is_name(name)) {
      pos = brace + 1;
      continue;
    }
    Segment p{run, brace, kind, colon + 1, name.size(), close + 1};
    const std::string_view rest = tmpl.substr(close + 1);
    const Mention named = unit_after(rest);
    p.named = row_of(named.unit);
    p.named_length = named.length;
    if (rest.substr(0, 5) == " per ") p.per = row_of(unit_at(rest.substr(5)).unit);
    segments_.push_back(p);
    run = pos = close + 1;
  }
}

std::optional<std::string> ExplanationTemplate::fill(const ExplainFind& find) const {
  // A placeholder that cannot be filled leaves nothing at all: the first one ends the filling.
  const std::string_view tmpl = text_;
  std::string out;
  out.reserve(tmpl.size() + tmpl.size() / 2);
  std::size_t skip = 0;  // the unit name after the last placeholder that its value's unit replaced
  for (const Segment& p : segments_) {
    out.append(tmpl.substr(p.text_begin + skip, p.text_end - p.text_begin - skip));
    skip = 0;
    if (p.kind == Kind::None) break;
    const std::string_view name = tmpl.substr(p.name_begin, p.name_size);
    // {in:x} among the inputs, {out:x} among the outputs, {val:x} and {unit:x} in both, the
    // outputs first.
    std::optional<ExplainEntry> entry = find(p.kind == Kind::In, name);
    if (!entry && p.kind != Kind::In && p.kind != Kind::Out) entry = find(true, name);
    if (!entry || !entry->is_entry) return std::nullopt;
    const std::string_view u = entry->unit == std::string_view("1") ? std::string_view() : entry->unit;
    if (p.kind == Kind::Unit) {
      if (u.empty()) return std::nullopt;
      out += u;
      continue;
    }
    if (entry->shown != nullptr) {
      out += *entry->shown;
    } else if (!entry->value || !value_text_to(out, *entry->value)) {
      return std::nullopt;
    }
    if (u.empty()) continue;
    // The number is written with its unit once: where the template goes on with the name of the
    // value's unit, the name stands for it; where it names another unit (an input given in
    // another one), the value's own unit stands instead of that name.
    const std::string_view rest = tmpl.substr(p.rest);
    if (rest.size() > u.size() && rest[0] == ' ' && rest.substr(1, u.size()) == u && ends_word(rest, 1 + u.size()))
      continue;
    const UnitNames* named = p.named < 0 ? nullptr : &unit_names()[static_cast<std::size_t>(p.named)];
    if (named != nullptr && named == unit_of(u)) continue;
    out += ' ';
    // A unit "X/Y" followed by " per " and a name of Y ("{out:w} per kilogram" with kWh/kg): X
    // alone before the template's own "per ...".
    if (const std::size_t slash = p.per >= 0 ? u.find('/') : std::string_view::npos;
        slash != std::string_view::npos && slash != 0 &&
        unit_of(u.substr(slash + 1)) == &unit_names()[static_cast<std::size_t>(p.per)]) {
      out += u.substr(0, slash);
      continue;
    }
    out += u;
    skip = p.named_length;
  }
  return out;
}
