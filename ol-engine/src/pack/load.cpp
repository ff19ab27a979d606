// The pack loader. The document is read leniently: a missing key, or a value of another JSON
// type, gives the key's default; only a handful of conditions make the load fail, and the first
// one met, in the order of the steps below, names the failure.
#include <cmath>

#include "decimal.h"
#include "embed.h"
#include "pack/pack.h"
#include "text.h"
#include "units.h"
#include "py/repr.h"

// Turns the pack's JSON document into a Pack in one pass: kinds first, then relations, procedures,
// the key index and labels. Readers nest from read_pack down to field(), and a failure at any
// depth is thrown as LoadFailure and becomes the returned text in load_pack_text. Kinds must be
// complete before procedures, because each procedure gets prebuilt outcome fragments and an input
// plan that look up its kinds. The find functions then search the finished pack by name and hand
// out pointers into its vectors.
OL_EMBED_DECLARE(pack)

namespace {

// The first failure of a load; it unwinds the whole load, so no partial pack survives.
struct LoadFailure {
  std::string text;
};

// A missing key, a non-object parent and an explicit JSON null all come back as the same shared
// null value, so calls can be chained without checks. Otherwise the reference points into the
// document and must not outlive it.
const Json& field(const Json& v, std::string_view key) {
  static const Json null_value;
  if (!v.is_object()) return null_value;
  const Json* f = v.find(key);
  return f ? *f : null_value;
}

bool flag_field(const Json& v, std::string_view key) {
  const Json& f = field(v, key);
  return f.is_bool() && f.as_bool();
}

// Bridges the result style of expr_from_json to the exceptions used by the readers. A missing key
// arrives here as null and is still handed to the parser, so callers with an optional formula test
// the field first.
FormulaExpr formula(const Json& v) {
  auto r = expr_from_json(v);
  if (!r.ok()) throw LoadFailure{std::move(r.error)};
  return std::move(*r.value);
}

// Stricter than the text lists: a missing key is null, not an array, and fails the load with
// "expected a list". A record without such formulas therefore has to carry an empty list.
std::vector<FormulaExpr> formula_list(const Json& v) {
  auto r = pack_expect_list(v);
  if (auto* e = std::get_if<std::string>(&r)) throw LoadFailure{*e};
  return std::move(std::get<std::vector<FormulaExpr>>(r));
}

// An integer input's bound: an integer text is kept as written, any other finite number gets
// the engine's float text.
std::optional<InputBound> bound_field(const Json& v, std::string_view key) {
  const Json& f = field(v, key);
  if (!f.is_number()) return std::nullopt;
  // The integer reading is tried first so that the text stays exact where the double cannot:
  // 9007199254740993 is kept in the text while the double rounds to 9007199254740992.
  if (auto i = f.as_i64()) return InputBound{static_cast<double>(*i), int_to_text(*i)};
  auto d = f.as_f64();
  // A bound that is not finite is dropped, leaving the input unbounded on that side, and the load
  // goes on.
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return InputBound{*d, float_repr(*d)};
}

// A list length limit: an optional "+" and decimal digits only, within the unsigned 64-bit range.
std::optional<std::uint64_t> count_field(const Json& v, std::string_view key) {
  const Json& f = field(v, key);
  if (!f.is_number()) return std::nullopt;
  std::string_view s = f.text();
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    // A sign, point or exponent, as in -1, 2.5 or 1e3, means no limit at all; it does not fail the
    // load.
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With n =
    // 1844674407370955161 a next digit 5 gives exactly UINT64_MAX and passes; for 6 the quotient
    // drops to 1844674407370955160, so n is larger and the text is refused.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

PackKind read_kind(const std::string& name, const Json& v) {
  PackKind k;
  k.name = name;
  std::vector<std::string> dim = pack_string_list(v, "dim");
  // Stops at the shorter of the two: places without a text keep the exponent PackKind starts with,
  // and surplus texts are ignored.
  for (std::size_t i = 0; i < k.dim.size() && i < dim.size(); ++i) {
    auto e = parse_dim_exponent(dim[i]);
    if (!e) throw LoadFailure{"bad dimension of " + name};
    k.dim[i] = *e;
  }
  k.unit = pack_string_field(v, "unit");
  k.difference = flag_field(v, "difference");
  return k;
}

// The relation is passed along only so that a failure can name its key.
SymbolDefault read_default(const Json& d, const Json& relation) {
  SymbolDefault out;
  const Json& value = field(d, "value");
  if (value.is_number()) {
    auto x = value.as_f64();
    // A JSON number that has no finite double becomes 0.0, whereas a text that does not read as a
    // number fails the load below.
    out.value = x && std::isfinite(*x) ? *x : 0.0;
  } else if (value.is_string()) {
    FloatLiteral lit = read_float_literal(trim_unicode_white_space(value.text()));
    if (!lit.ok()) throw LoadFailure{lit.error};
    out.value = lit.value;
  } else {
    // Reached when "value" is missing, null, a boolean, a list or an object: once a default object
    // is present, it must hold a number or a text.
    throw LoadFailure{pack_string_field(relation, "key") + ": bad default"};
  }
  out.unit = pack_string_field(d, "unit");
  const Json& assumption = field(d, "assumption");
  if (assumption.is_string()) out.assumption = assumption.text();
  out.unless = pack_string_list(d, "unless");
  return out;
}

// "alt" and "variants" are optional and ignored when of another type; "terms" and "bounded_terms"
// must be lists. The statements run in the order that decides which failure is reported when a
// variant has several.
FormVariant read_variant(const Json& v) {
  const Json& alt = field(v, "alt");
  std::optional<FormulaExpr> alt_expr;
  if (alt.is_object()) alt_expr = formula(alt);
  std::vector<FormulaExpr> variants;
  const Json& vs = field(v, "variants");
  if (vs.is_array()) variants = formula_list(vs);
  FormulaExpr form = formula(field(v, "form"));
  std::vector<FormulaExpr> terms = formula_list(field(v, "terms"));
  std::vector<FormulaExpr> bounded = formula_list(field(v, "bounded_terms"));
  return FormVariant{std::move(form), std::move(alt_expr), std::move(variants), std::move(terms), std::move(bounded)};
}

RelationSpec read_relation(const Json& v) {
  RelationSpec r;
  const Json& symbols = field(v, "symbols");
  if (!symbols.is_object()) throw LoadFailure{"no symbols"};
  // "order" decides both which symbols are loaded and their sequence. An entry of "symbols" not
  // listed there is left out without a failure.
  for (const std::string& name : pack_string_list(v, "order")) {
    const Json* s = symbols.find(name);
    if (!s) throw LoadFailure{"unknown symbol " + name + " in the order of " + pack_string_field(v, "key")};
    RelationSymbol sym;
    const Json& d = field(*s, "default");
    // Read before the other fields, so a bad default is reported first. A "default" that is not an
    // object counts as none.
    if (d.is_object()) sym.default_value = read_default(d, v);
    sym.role = pack_string_field(*s, "role");
    // An empty text stands for missing, for another JSON type and for a written "", so all three
    // give "plain"; the sign below falls back to "any" in the same way.
    if (sym.role.empty()) sym.role = "plain";
    sym.sign = pack_string_field(*s, "sign");
    if (sym.sign.empty()) sym.sign = "any";
    sym.name = name;
    sym.kind = pack_string_field(*s, "kind");
    sym.desc = pack_string_field(*s, "desc");
    r.symbols.push_back(std::move(sym));
  }
  const Json& forms = field(v, "forms");
  if (!forms.is_object()) throw LoadFailure{"no forms"};
  for (const auto& [name, list] : forms.members()) {
    if (!list.is_array()) throw LoadFailure{"bad forms"};
    std::vector<FormVariant> variants;
    for (const Json& item : list.items()) variants.push_back(read_variant(item));
    // If a name comes up again, the later list replaces the earlier one as a whole; the two are
    // not merged.
    r.forms.insert_or_assign(name, std::move(variants));
  }
  r.key = pack_string_field(v, "key");
  r.name = pack_string_field(v, "name");
  r.equation = pack_string_field(v, "equation");
  r.lhs = pack_string_field(v, "lhs");
  r.assumptions = pack_string_list(v, "assumptions");
  r.requires_ = pack_string_list(v, "requires");
  r.excludes = pack_string_list(v, "excludes");
  r.dimensions_consistent = flag_field(v, "dimensions_consistent");
  // Both residual lists are mandatory, even when empty, unlike the text lists around them.
  r.residual_terms = formula_list(field(v, "residual_terms"));
  r.residual_bounded = formula_list(field(v, "residual_bounded"));
  r.family = pack_string_field(v, "family");
  r.examples = pack_string_list(v, "examples");
  return r;
}

InputSpec read_input(const Json& v) {
  InputSpec in;
  in.symbol = pack_string_field(v, "symbol");
  in.kind = pack_string_field(v, "kind");
  in.meaning = pack_string_field(v, "meaning");
  const Json& required = field(v, "required");
  // An input is required unless the document says false. flag_field would not do here, as it turns
  // a missing key into false.
  in.required = required.is_bool() ? required.as_bool() : true;
  in.type = pack_string_field(v, "type");
  in.choices = pack_string_list(v, "choices");
  in.min = bound_field(v, "min");
  in.max = bound_field(v, "max");
  in.min_length = count_field(v, "min_length");
  in.max_length = count_field(v, "max_length");
  return in;
}

ProcedureSpec read_procedure(const Json& v) {
  ProcedureSpec p;
  const Json& inputs = field(v, "inputs");
  if (inputs.is_array())
    for (const Json& item : inputs.items()) p.inputs.push_back(read_input(item));
  const Json& outputs = field(v, "outputs");
  if (outputs.is_array()) {
    for (const Json& item : outputs.items()) {
      OutputSpec out;
      const Json& expr = field(item, "expr");
      // Only null or a missing key means an output without a formula; any other value has to parse
      // or the load fails.
      if (!expr.is_null()) out.expr = formula(expr);
      out.symbol = pack_string_field(item, "symbol");
      out.kind = pack_string_field(item, "kind");
      out.meaning = pack_string_field(item, "meaning");
      p.outputs.push_back(std::move(out));
    }
  }
  const Json& conditions = field(v, "conditions");
  if (conditions.is_array()) {
    for (const Json& item : conditions.items()) {
      std::string text = pack_string_field(item, "text");
      FormulaExpr diff = formula(field(item, "diff"));
      p.conditions.push_back(ConditionSpec{std::move(text), std::move(diff), pack_string_field(item, "op")});
    }
  }
  const Json& equations = field(v, "equations");
  if (equations.is_array()) {
    for (const Json& item : equations.items()) {
      FormulaExpr lhs = formula(field(item, "lhs"));
      FormulaExpr rhs = formula(field(item, "rhs"));
      p.equations.push_back(EquationSpec{std::move(lhs), std::move(rhs)});
    }
  }
  p.key = pack_string_field(v, "key");
  p.name = pack_string_field(v, "name");
  p.method = pack_string_field(v, "method");
  p.primary = pack_string_field(v, "primary");
  p.structured_example = pack_string_field(v, "structured_example");
  p.topic = pack_string_field(v, "topic");
  p.assumptions = pack_string_list(v, "assumptions");
  p.keywords = pack_string_list(v, "keywords");
  p.templates = pack_string_list(v, "templates");
  p.questions = pack_string_list(v, "questions");
  p.native = flag_field(v, "native");
  return p;
}

// "kinds" must be an object and "relations" a list or the load fails; procedures, labels and forms
// may be missing and then stay empty.
Pack read_pack(const Json& doc) {
  Pack pack;
  const Json& kinds = field(doc, "kinds");
  if (!kinds.is_object()) throw LoadFailure{"no kinds"};
  for (const auto& [name, value] : kinds.members()) pack.kinds.insert_or_assign(name, read_kind(name, value));

  const Json& relations = field(doc, "relations");
  if (!relations.is_array()) throw LoadFailure{"no relations"};
  for (const Json& item : relations.items()) pack.relations.push_back(read_relation(item));

  const Json& procedures = field(doc, "procedures");
  if (procedures.is_array())
    for (const Json& item : procedures.items()) {
      pack.procedures.push_back(read_procedure(item));
      // Built from the finished record and the filled kinds map. Both results are snapshots: a
      // later change to the procedure or to a kind does not reach them, so they would have to be
      // built again.
      pack.procedures.back().outcome_tail = pack_outcome_tail(pack.procedures.back(), pack.kinds);
      pack.procedures.back().input_plan = pack_input_plan(pack.procedures.back(), pack.kinds);
    }

  {
    auto index = std::make_shared<ProcedureIndex>();
    // emplace keeps the first position when a key repeats: keys a, b, a give a at 0 and b at 1.
    // That agrees with the front-to-back scan in find_procedure. Positions are stored, not
    // pointers, so they hold when the vector is moved or copied.
    for (std::size_t i = 0; i < pack.procedures.size(); ++i) index->first.emplace(pack.procedures[i].key, i);
    pack.procedure_index = std::move(index);
  }

  const Json& labels = field(doc, "labels");
  if (labels.is_object()) {
    for (const auto& [phrase, value] : labels.members()) {
      // A label is exactly a pair, kind then role; an entry of another shape is skipped. Within a
      // pair, an element that is not a text becomes an empty text.
      if (!value.is_array() || value.items().size() != 2) continue;
      const Json& kind = value.items()[0];
      const Json& role = value.items()[1];
      pack.labels.insert_or_assign(phrase, std::pair(kind.is_string() ? kind.text() : std::string(),
                                                     role.is_string() ? role.text() : std::string()));
    }
  }
  pack.model = pack_string_field(doc, "model");
  pack.distribution = pack_string_field(doc, "distribution");
  pack.version = pack_string_field(doc, "version");
  // Terms and forms are kept as raw JSON, so their contents are not checked during the load.
  pack.terms = field(doc, "terms");
  const Json& forms = field(doc, "forms");
  if (forms.is_array()) pack.forms = forms.items();
  return pack;
}

}  // namespace

std::string pack_string_field(const Json& v, std::string_view key) {
  const Json& f = field(v, key);
  return f.is_string() ? f.text() : std::string();
}

// Items that are not texts are dropped and later ones move up, so positions in the result can
// differ from those in the document: ["a", 1, "b"] gives a, b.
std::vector<std::string> pack_string_list(const Json& v, std::string_view key) {
  std::vector<std::string> out;
  const Json& f = field(v, key);
  if (!f.is_array()) return out;
  for (const Json& item : f.items())
    if (item.is_string()) out.push_back(item.text());
  return out;
}

// The form of formula_list that does not throw LoadFailure: the text alternative of the result is
// the error message.
std::variant<std::vector<FormulaExpr>, std::string> pack_expect_list(const Json& v) {
  if (!v.is_array()) return std::string("expected a list");
  auto r = formula_list_from_items(v.items());
  if (!r.ok()) return std::move(r.error);
  return std::move(*r.value);
}

// Renders ahead of time the JSON that stays the same for each outcome of the procedure, so that
// only the changing values have to be put between the pieces. The pieces are fragments, not whole
// JSON values, and must be joined in the right places.
std::shared_ptr<const OutcomeTail> pack_outcome_tail(const ProcedureSpec& spec,
                                                     const std::unordered_map<std::string, PackKind>& kinds) {
  auto tail = std::make_shared<OutcomeTail>();
  tail->target = spec.primary;
  if (!spec.outputs.empty()) tail->phrase = spec.outputs.front().meaning;
  tail->name = spec.name;
  tail->equation = spec.method;
  tail->assumptions = spec.assumptions;
  std::string& out = tail->json;
  // Each member starts with its comma, so the fragment can only follow an earlier member of an
  // object. The key is written unescaped and must be a plain literal; the text is escaped.
  auto member = [&out](const char* key, std::string_view text) {
    out += ",\"";
    out += key;
    out += "\":";
    json_write_escaped_str(out, text);
  };
  // The target is written even when empty; the members after it are left out when they have no
  // content.
  member("target", tail->target);
  if (!tail->phrase.empty()) member("phrase", tail->phrase);
  if (!tail->assumptions.empty()) {
    out += ",\"assumptions\":[";
    for (std::size_t i = 0; i < tail->assumptions.size(); ++i) {
      if (i > 0) out += ',';
      json_write_escaped_str(out, tail->assumptions[i]);
    }
    out += ']';
  }
  if (!tail->name.empty()) member("name", tail->name);
  if (!tail->equation.empty()) member("equation", tail->equation);
  // The unit text of a kind as the outcome shows it: none for "number" or a kind not in the pack.
  auto unit_of = [&kinds](const std::string& kind) -> std::string_view {
    // The returned view points into the kinds map, so it is used only within this call and copied
    // into the strings of the tail.
    if (kind == "number") return {};
    auto it = kinds.find(kind);
    return it == kinds.end() ? std::string_view() : std::string_view(it->second.unit);
  };
  std::string_view primary_unit;
  // The first output whose symbol equals the primary one decides. Without a match the unit stays
  // empty and is written as "".
  for (const OutputSpec& o : spec.outputs)
    if (o.symbol == spec.primary) {
      primary_unit = unit_of(o.kind);
      break;
    }
  tail->unit_solved_for = ",\"unit\":";
  json_write_escaped_str(tail->unit_solved_for, primary_unit);
  tail->unit_solved_for += ",\"solved_for\":";
  json_write_escaped_str(tail->unit_solved_for, spec.primary);
  tail->refusal_head = "{\"outcome\":\"INVALID_INPUT\",\"message\":\"";
  // Writes no quotes of its own, because the message string opened just above is still open. The
  // reason placed between head and end falls inside that string too, so it must already be
  // escaped.
  json_write_escaped_chars(tail->refusal_head, spec.name);
  tail->refusal_head += ": ";
  // Ends the sentence and closes the message string, but leaves the object open: its closing brace
  // is not part of this piece.
  tail->refusal_end = ".\",\"value\":null,\"unit\":null,\"solved_for\":";
  json_write_escaped_str(tail->refusal_end, spec.primary);
  for (const OutputSpec& o : spec.outputs) {
    // Head and end enclose one value: symbol v with unit m/s gives ["v", and ,"m/s"], so a value
    // of 3 between them makes ["v",3,"m/s"].
    OutcomeTail::Row row{o.symbol, std::string(unit_of(o.kind)), "[", ","};
    json_write_escaped_str(row.head, o.symbol);
    row.head += ',';
    json_write_escaped_str(row.end, unit_of(o.kind));
    row.end += ']';
    tail->rows.push_back(std::move(row));
  }
  auto ascii = [](std::string_view text) {
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  };
  // The flag must cover each text that goes into the fragments, so a new member needs its text
  // added here. Input symbols count as well, although the fragments do not contain them.
  bool all_ascii = ascii(spec.primary) && ascii(tail->phrase) && ascii(spec.name) && ascii(spec.method) &&
                   ascii(primary_unit);
  for (const std::string& a : spec.assumptions) all_ascii = all_ascii && ascii(a);
  for (const InputSpec& in : spec.inputs) all_ascii = all_ascii && ascii(in.symbol);
  for (const OutcomeTail::Row& row : tail->rows) all_ascii = all_ascii && ascii(row.symbol) && ascii(row.unit);
  tail->ascii = all_ascii;
  return tail;
}

namespace {

// Whether a unit text reads with a dimension, or its symbol before the first "/", "(", "^" or
// blank does ("W/(m^2 K)": "W").
bool names_dimensioned_unit(std::string_view text) {
  const auto dimensioned = [](std::string_view t) {
    const UnitParseResult u = units_parse(t);
    if (!u.ok()) return false;
    // One exponent other than zero is enough; a text that parses as a pure number or ratio has
    // none and is refused.
    for (const DimExponent& e : u.dim->exponents)
      if (e.num != 0) return true;
    return false;
  };
  if (text.empty()) return false;
  if (dimensioned(text)) return true;
  const std::size_t cut = text.find_first_of("/(^ ");
  // The cut must leave something in front: "/h" has its separator at 0 and gives false.
  return cut != std::string_view::npos && cut > 0 && dimensioned(text.substr(0, cut));
}

}  // namespace

// Finds the unit that a plain number's description names in words, or an empty text. The tests run
// by priority and the first hit returns, so their order matters.
std::string plain_number_unit(std::string_view meaning) {
  // Its words between blanks, commas, semicolons and brackets: "degrees", "hours", "pu", "per unit".
  std::vector<std::string_view> words;
  // Runs until start passes the end, and skips empty pieces between neighbouring separators:
  // "angle (degrees)" gives angle and degrees. The hyphen does not separate, so "per-unit" stays
  // one word.
  for (std::size_t start = 0; start <= meaning.size();) {
    std::size_t end = meaning.find_first_of(" ,;()", start);
    if (end == std::string_view::npos) end = meaning.size();
    if (end > start) words.push_back(meaning.substr(start, end - start));
    start = end + 1;
  }
  const auto has_word = [&](std::string_view a, std::string_view b) {
    for (std::string_view w : words)
      if (ascii_iequals(w, a) || ascii_iequals(w, b)) return true;
    return false;
  };
  // A share has no unit, so this comes first and wins over a later word such as "hours". A percent
  // sign counts anywhere in the text, while the words must match whole, in any letter case.
  if (meaning.find('%') != std::string_view::npos || has_word("fraction", "fractions") ||
      has_word("percent", "percentage"))
    return {};
  // Degrees before hours: "hour angle in degrees" is in degrees.
  if (has_word("degrees", "degree")) return "degrees";
  // "pu" and "per-unit" are single words; "per unit" is two, and the loop looks for that
  // neighbouring pair. Writing i + 1 < size keeps an empty list from wrapping below zero.
  bool per_unit = has_word("pu", "per-unit");
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    per_unit = per_unit || (ascii_iequals(words[i], "per") && ascii_iequals(words[i + 1], "unit"));
  if (per_unit) return "per unit";
  if (has_word("hours", "hour")) return "hours";
  // A unit written after " in ", up to a comma, a semicolon, " or " or a bracket after a blank
  // ("load increase in MW (negative for a load decrease)": "MW").
  for (std::size_t at = meaning.find(" in "); at != std::string_view::npos; at = meaning.find(" in ", at + 1)) {
    std::string_view rest = meaning.substr(at + 4);
    std::size_t end = rest.size();
    // A stop that does not occur gives npos, the largest value, so the minimum leaves the end
    // alone. The bracket needs a blank before it, which keeps "W/(m^2 K)" in one piece.
    for (std::string_view stop : {",", ";", " or ", " ("}) end = std::min(end, rest.find(stop));
    rest = rest.substr(0, end);
    // If the text after this " in " is no unit, the search moves on to the next one. The whole
    // piece is returned, even when only its leading symbol was recognised.
    if (names_dimensioned_unit(rest)) return std::string(rest);
  }
  return {};
}

bool takes_clock_time(const InputSpec& in) { return in.meaning.find("hh:mm") != std::string::npos; }

// Works out once per procedure how each input is to be read. The plan keeps the order of
// spec.inputs, one entry for each, so the same position serves both.
std::shared_ptr<const InputPlan> pack_input_plan(const ProcedureSpec& spec,
                                                 const std::unordered_map<std::string, PackKind>& kinds) {
  auto plan = std::make_shared<InputPlan>();
  plan->inputs.reserve(spec.inputs.size());
  for (const InputSpec& in : spec.inputs) {
    InputPlan::Input& p = plan->inputs.emplace_back();
    // A missing type counts as a number.
    p.number = in.type == "number" || in.type.empty();
    // A kind not in the pack leaves p.kind unset, so the input is handled below like a plain
    // number, with its unit taken from the description.
    if (p.number && in.kind != "number")
      if (auto it = kinds.find(in.kind); it != kinds.end()) p.kind = it->second;
    // Only a number without a kind can take a clock time. The named unit is set independently:
    // "start in hours (hh:mm)" gives both clock_time and "hours".
    p.clock_time = p.number && !p.kind && takes_clock_time(in);
    if (p.number && !p.kind) p.named_unit = plain_number_unit(in.meaning);
    p.si_head = "[";
    json_write_escaped_str(p.si_head, in.symbol);
    p.si_head += ',';
  }
  return plan;
}

// Returns either the pack or the failure text. Only LoadFailure is caught, so other exceptions,
// such as running out of memory, pass through to the caller.
PackLoad load_pack_text(std::string_view text) {
  JsonParseResult parsed = json_parse(text);
  if (!parsed.ok()) return json_error_text(parsed.error);
  try {
    return read_pack(*parsed.value);
  } catch (LoadFailure& f) {
    return std::move(f.text);
  }
}

// Parses the embedded text anew at each call and keeps nothing, so a caller that needs the pack
// repeatedly should hold on to the result.
PackLoad load_pack() { return load_pack_text(OL_EMBEDDED(pack).text()); }

// The first record that same_name accepts wins, and nullptr means none. The pointer goes into the
// caller's vector and is lost when that vector is reallocated or destroyed.
const ProcedureSpec* find_procedure(const std::vector<ProcedureSpec>& procedures, std::string_view name) {
  for (const ProcedureSpec& p : procedures)
    if (same_name(p.key, name)) return &p;
  return nullptr;
}

// An exact key is tried first, so it is preferred to an earlier record that matches only by
// same_name.
const ProcedureSpec* find_procedure(const Pack& pack, std::string_view name) {
  if (pack.procedure_index) {
    // The index finds the key's first record; a key it does not know is looked for as usual.
    const auto it = pack.procedure_index->first.find(name);
    // The position is checked against the current vector, since procedures can be changed after
    // the index was built. A stale entry then falls through to the scan and does not return the
    // wrong record.
    if (it != pack.procedure_index->first.end() && it->second < pack.procedures.size() &&
        pack.procedures[it->second].key == name)
      return &pack.procedures[it->second];
  }
  return find_procedure(pack.procedures, name);
}

// Relations have no index, so each lookup scans from the front; with repeated keys the first one
// is found.
const RelationSpec* find_relation(const std::vector<RelationSpec>& relations, std::string_view name) {
  for (const RelationSpec& r : relations)
    if (same_name(r.key, name)) return &r;
  return nullptr;
}
