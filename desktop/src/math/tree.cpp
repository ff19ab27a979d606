// The formula tree notation: validation and group construction.
#include <cmath>

#include "json.h"
#include "math/formula.h"

namespace {

using Error = std::optional<std::string>;

// The count n leaves out the kind itself.
std::string kind_error(std::string_view k, std::size_t n) {
  return "unknown node " + std::string(k) + " with " + std::to_string(n) + " arguments";
}

std::string text_error(std::string_view k) { return std::string(k) + ": text"; }

Error validate(const Json& v);

// A node argument that may be null (an absent limit).
Error validate_optional(const Json& v) { return v.is_null() ? Error() : validate(v); }

// Returns nothing for a valid tree, else the first error met depth first. It recurses once per
// nesting level, so the tree's depth sets the stack use.
Error validate(const Json& v) {
  if (!v.is_array() || v.items().empty() || !v.items()[0].is_string()) return "not a node: " + json_to_text(v);
  const std::vector<Json>& a = v.items();
  const std::string& k = a[0].text();
  const std::size_t n = a.size() - 1;
  // The one kind longer than a byte, so it must be handled before the size test below.
  if (k == "^_") {
    if (n != 3) return kind_error(k, n);
    for (std::size_t i = 1; i <= 3; ++i)
      if (Error e = validate(a[i])) return e;
    return {};
  }
  // Also turns away an empty kind, which makes k[0] valid in the switch.
  if (k.size() != 1) return kind_error(k, n);
  switch (k[0]) {
    case 'i':
    case 'k':
    case 'n':
    case 'o':
    case 'p':
    case 'r':
    case 't':
      // The count is tested first so that a[1] exists. Further arguments are accepted unchecked.
      if (n < 1 || !a[1].is_string()) return text_error(k);
      return {};
    case '^':
    case '_':
      if (n != 2) return kind_error(k, n);
      if (Error e = validate(a[1])) return e;
      return validate(a[2]);
    case 'f':
      // Unlike the scripts above, this kind tolerates extra arguments, which are not validated.
      if (n < 2) return kind_error(k, n);
      if (Error e = validate(a[1])) return e;
      return validate(a[2]);
    case 'L':
      if (n != 3) return kind_error(k, n);
      if (!a[1].is_string()) return text_error(k);
      // Either limit may be null; layout_optional handles that case.
      if (Error e = validate_optional(a[2])) return e;
      return validate_optional(a[3]);
    case 'g':
      // An empty row passes; a missing one and one that is not an array get the same message.
      if (n < 1 || !a[1].is_array()) return std::string("g: row");
      for (const Json& item : a[1].items())
        if (Error e = validate(item)) return e;
      return {};
    case 'a':
      if (n != 2) return kind_error(k, n);
      if (!a[1].is_string()) return text_error(k);
      return validate(a[2]);
    case 'd':
      if (n != 3) return kind_error(k, n);
      if (!a[1].is_string() || !a[2].is_string()) return text_error(k);
      return validate(a[3]);
    case 'q':
      if (n < 1) return kind_error(k, n);
      if (Error e = validate(a[1])) return e;
      // The second argument may be left out, but if present it must be a node: null is refused
      // here.
      return n >= 2 ? validate(a[2]) : Error();
    case 's': {
      // The count guards a[1], and a number that yields no finite value is refused so that it
      // cannot spoil the widths.
      const std::optional<double> em = n >= 1 && a[1].is_number() ? a[1].as_f64() : std::nullopt;
      if (!em || !std::isfinite(*em)) return std::string("s: em");
      return {};
    }
    // Needs the rows and two delimiter texts, which may be empty. Rows need not have equal
    // lengths, and arguments after the third are not checked.
    case 'm':
      if (n < 3) return kind_error(k, n);
      if (!a[1].is_array()) return std::string("m: rows");
      for (const Json& row : a[1].items()) {
        if (!row.is_array()) return std::string("m: row");
        for (const Json& cell : row.items())
          if (Error e = validate(cell)) return e;
      }
      if (!a[2].is_string() || !a[3].is_string()) return text_error(k);
      return {};
    default:
      return kind_error(k, n);
  }
}

}  // namespace

std::optional<std::string> validate_formula(const Json& v) { return validate(v); }

// Wraps the nodes as ["g", [...]] without validating them; an empty list gives a group that
// validate accepts.
Json formula_group(const std::vector<Json>& nodes) {
  return Json::array({Json::string("g"), Json::array(nodes)});
}
