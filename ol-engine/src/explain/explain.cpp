#include "explain/explain.h"

#include <array>
#include <cmath>
#include <limits>

#include "decimal.h"
#include "num.h"

namespace {

double number_value(const Json& n) {
  auto d = decimal_to_f64(n.text());
  return d ? *d : std::numeric_limits<double>::quiet_NaN();
}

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

}  // namespace

std::optional<std::string> value_text(const Json& value) {
  switch (value.type()) {
    case JsonType::Null: return std::nullopt;
    case JsonType::Bool: return std::string(value.as_bool() ? "yes" : "no");
    case JsonType::String: return value.text();
    case JsonType::Number: {
      const std::string& t = value.text();
      if (t.find_first_of(".eE") != std::string::npos) {
        // The same numbers come back within one result (its rows, then its explanation): the
        // last few texts are kept with their shown form on each thread.
        struct Shown {
          std::string text, shown;
        };
        thread_local std::array<Shown, 8> recent;
        thread_local std::size_t next = 0;
        for (const Shown& s : recent)
          if (!s.text.empty() && s.text == t) return s.shown;
        Shown& slot = recent[next++ % recent.size()];
        slot.text = t;
        slot.shown = format_sig(number_value(value), 6);
        return slot.shown;
      }
      if (t == "-0") return std::string("0");
      return t;
    }
    case JsonType::Array: {
      std::string out = "[";
      bool first = true;
      for (const Json& item : value.items()) {
        auto t = value_text(item);
        if (!t) return std::nullopt;
        if (!first) out += ", ";
        first = false;
        out += *t;
      }
      return out + "]";
    }
    case JsonType::Object: {
      const Json* re = complex_part(value, "re");
      const Json* im = complex_part(value, "im");
      if (re && im) return complex_text(*re, *im);
      std::string out = "{";
      bool first = true;
      for (const auto& [key, item] : value.members()) {
        auto t = value_text(item);
        if (!t) return std::nullopt;
        if (!first) out += ", ";
        first = false;
        out += key;
        out += ": ";
        out += *t;
      }
      return out + "}";
    }
  }
  return std::nullopt;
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
  std::string out;
  out.reserve(tmpl.size() + tmpl.size() / 2);
  bool failed = false;
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    std::size_t brace = tmpl.find('{', pos);
    if (brace == std::string_view::npos) {
      out.append(tmpl.substr(pos));
      break;
    }
    out.append(tmpl.substr(pos, brace - pos));
    std::size_t colon = tmpl.find(':', brace + 1);
    std::size_t close = colon == std::string_view::npos ? colon : tmpl.find('}', colon + 1);
    std::string_view prefix, name;
    if (close != std::string_view::npos) {
      prefix = tmpl.substr(brace + 1, colon - brace - 1);
      name = tmpl.substr(colon + 1, close - colon - 1);
    }
    bool in = prefix == "in", outp = prefix == "out", val = prefix == "val", unit = prefix == "unit";
    if (close == std::string_view::npos || !(in || outp || val || unit) || !is_name(name)) {
      out += '{';  // ordinary text
      pos = brace + 1;
      continue;
    }
    pos = close + 1;
    std::optional<ExplainEntry> entry;
    if (in) {
      entry = find(true, name);
    } else if (outp) {
      entry = find(false, name);
    } else {
      entry = find(false, name);
      if (!entry) entry = find(true, name);
    }
    if (!entry || !entry->is_entry) {
      failed = true;
      continue;
    }
    const std::string_view u = entry->unit == "1" ? std::string_view() : entry->unit;
    if (unit) {
      if (u.empty()) failed = true;
      out += u;
      continue;
    }
    std::optional<std::string> t = entry->value ? value_text(*entry->value) : std::nullopt;
    if (!t) {
      failed = true;
      continue;
    }
    out += *t;
    if (!u.empty()) {
      out += ' ';
      out += u;
    }
  }
  if (failed) return std::nullopt;
  return out;
}
