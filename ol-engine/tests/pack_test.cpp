/*
 * Tests the loader that turns a JSON pack document into typed records, first on small documents
 * built in place and then on the built-in pack. Helper functions wrap a fragment in the smallest
 * valid document, so that a test shows just the part it is about. Broken documents are checked by
 * the exact error they give, including which of several defects is reported first. Loadable
 * documents show how lenient the reader is, since a member of the wrong type often falls back to a
 * default. The last tests fix the size, consistency and ordering of the built-in pack, so a change
 * to its content may need new numbers here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pack/pack.h"
#include "units.h"

namespace {

// Loads a document that must be valid. A failure is recorded with the error and the document, and
// an empty Pack is returned, because the fatal ASSERT macros cannot be used in a function that
// returns a value. The calling test therefore goes on and may report further failures caused by
// the empty pack.
Pack load_ok(const std::string& doc) {
  PackLoad r = load_pack_text(doc);
  if (auto* e = std::get_if<std::string>(&r)) {
    ADD_FAILURE() << "load failed: " << *e << "\n" << doc;
    return Pack{};
  }
  return std::move(std::get<Pack>(r));
}

using Label = std::pair<std::string, std::string>;

std::string load_error(const std::string& doc) {
  PackLoad r = load_pack_text(doc);
  if (auto* e = std::get_if<std::string>(&r)) return *e;
  // A marker in place of an error text, so a document that loads when it should not appears as a
  // plain mismatch in EXPECT_EQ.
  return "(loaded)";
}

// A document with the two required top-level keys around the given members.
std::string doc_with(const std::string& members) {
  // The comma is added just when there are members, since a trailing comma is not valid JSON.
  return "{\"kinds\": {}, \"relations\": []" + (members.empty() ? "" : ", " + members) + "}";
}

std::string relation_doc(const std::string& relation) { return "{\"kinds\": {}, \"relations\": [" + relation + "]}"; }

// The argument may hold several procedures separated by commas, because it is pasted between the
// brackets as it stands.
std::string procedure_doc(const std::string& procedure) { return doc_with("\"procedures\": [" + procedure + "]"); }

// The smallest form and residual members that pass the loader. Cases use them to get past these
// checks, so that the defect under test is the one reported.
constexpr const char* kGoodForms = "\"forms\": {\"f\": [{\"form\": {\"s\": \"x\"}, \"terms\": [], \"bounded_terms\": []}]}";
constexpr const char* kGoodResiduals = "\"residual_terms\": [], \"residual_bounded\": []";

struct Failure {
  const char* what;
  std::string doc;
  std::string error;
};

// Many of these documents have more than one defect, and the expected text fixes which is
// reported. Dimensions of kinds are checked before relations, a bad default before missing forms,
// and the expressions of outputs before those of conditions. Changing the order of checks in the
// loader changes these answers even if each check stays the same.
TEST(PackLoader, FirstFailingConditionNamesTheFailure) {
  // One symbol with a valid default, named in order, so that loading gets as far as the forms and
  // residuals.
  const std::string sym_x = "\"symbols\": {\"x\": {\"default\": {\"value\": 1}}}, \"order\": [\"x\"]";
  // Builds one relation with the key r1, which is the prefix seen in errors such as "r1: bad
  // default". An empty rest leaves out the members after the symbols.
  auto relation = [&](const std::string& symbols, const std::string& rest) {
    return relation_doc("{\"key\": \"r1\", " + symbols + (rest.empty() ? "" : ", " + rest) + "}");
  };
  // Forms and residuals are valid here, so the default is the sole defect.
  auto with_default = [&](const std::string& def) {
    return relation("\"symbols\": {\"x\": {\"default\": " + def + "}}, \"order\": [\"x\"]",
                    std::string(kGoodForms) + ", " + kGoodResiduals);
  };
  const Failure cases[] = {
      {"top level a list", "[]", "no kinds"},
      {"no kinds", "{\"relations\": []}", "no kinds"},
      {"kinds a list", "{\"kinds\": [], \"relations\": []}", "no kinds"},
      {"no relations", "{\"kinds\": {}}", "no relations"},
      {"relations an object", "{\"kinds\": {}, \"relations\": {}}", "no relations"},
      {"refused exponent", "{\"kinds\": {\"len\": {\"dim\": [\"0\", \"m\"]}}, \"relations\": []}", "bad dimension of len"},
      {"refused exponent wins over a relation without symbols",
       "{\"kinds\": {\"ok\": {\"dim\": [\"1/2\"]}, \"bad\": {\"dim\": [\"x\"]}}, \"relations\": [{}]}", "bad dimension of bad"},
      {"relation not an object", relation_doc("5"), "no symbols"},
      {"symbols a list", relation("\"symbols\": []", ""), "no symbols"},
      {"default text of letters", with_default("{\"value\": \"abc\"}"), "invalid float literal"},
      {"default text of blanks", with_default("{\"value\": \"   \"}"), "cannot parse float from empty string"},
      {"default true", with_default("{\"value\": true}"), "r1: bad default"},
      {"default without value", with_default("{\"unit\": \"m\"}"), "r1: bad default"},
      {"bad default wins over missing forms", relation("\"symbols\": {\"x\": {\"default\": {}}}, \"order\": [\"x\"]", ""),
       "r1: bad default"},
      {"no forms", relation(sym_x, kGoodResiduals), "no forms"},
      {"form entry not a list", relation(sym_x, "\"forms\": {\"f\": 5}"), "bad forms"},
      {"variant alt refused", relation(sym_x, "\"forms\": {\"f\": [{\"alt\": {\"k\": \"tau\"}}]}"), "unknown constant tau"},
      {"variant variants refused", relation(sym_x, "\"forms\": {\"f\": [{\"variants\": [{\"n\": \"2\"}]}]}"), "bad number"},
      {"variant without form", relation(sym_x, "\"forms\": {\"f\": [{\"terms\": [], \"bounded_terms\": []}]}"),
       "an expression node must be an object"},
      {"variant without terms", relation(sym_x, "\"forms\": {\"f\": [{\"form\": {\"n\": 1}, \"bounded_terms\": []}]}"),
       "expected a list"},
      {"variant bounded term refused",
       relation(sym_x, "\"forms\": {\"f\": [{\"form\": {\"n\": 1}, \"terms\": [], \"bounded_terms\": [5]}]}"),
       "an expression node must be an object"},
      {"no residual terms", relation(sym_x, std::string(kGoodForms) + ", \"residual_bounded\": []"), "expected a list"},
      {"residual bounded refused",
       relation(sym_x, std::string(kGoodForms) + ", \"residual_terms\": [], \"residual_bounded\": [{\"^\": []}]"),
       "bad power"},
      {"output expr not a tree", procedure_doc("{\"key\": \"a\"}, {\"key\": \"b\", \"outputs\": [{\"expr\": 5}]}"),
       "an expression node must be an object"},
      {"condition without diff", procedure_doc("{\"conditions\": [{\"text\": \"x > 0\", \"op\": \">\"}]}"),
       "an expression node must be an object"},
      {"equation rhs refused", procedure_doc("{\"equations\": [{\"lhs\": {\"n\": 1}, \"rhs\": {\"f\": \"sqrt\", \"a\": []}}]}"),
       "unsupported function sqrt"},
      {"output error before condition error",
       procedure_doc("{\"outputs\": [{\"expr\": {\"c\": 1}}], \"conditions\": [{}]}"), "bad complex"},
  };
  for (const auto& c : cases) EXPECT_EQ(load_error(c.doc), c.error) << c.what << "\n" << c.doc;
}

TEST(PackLoader, ParseErrorsNameLineAndColumn) {
  EXPECT_NE(load_error("{\"kinds\": {},\n \"relations\": [}").find("line 2"), std::string::npos);
  EXPECT_NE(load_error("{\"kinds\": {}, \"relations\": []} x").find("line"), std::string::npos);
  EXPECT_NE(load_error("").find("line"), std::string::npos);
}

TEST(PackLoader, OrderNamingAnUnknownSymbolIsRefused) {
  std::string doc = relation_doc("{\"key\": \"r\", \"symbols\": {\"x\": {}}, \"order\": [\"x\", \"y\"], " +
                                 std::string(kGoodForms) + ", " + kGoodResiduals + "}");
  // The wording is left open; the test asks just for a refusal that mentions the unknown symbol.
  std::string e = load_error(doc);
  EXPECT_NE(e, "(loaded)");
  EXPECT_NE(e.find("y"), std::string::npos) << e;
}

// Whitespace after the document is accepted. Optional sections that are absent stay empty, terms
// is a JSON null and not an empty object, and the pack has no run function.
TEST(PackLoader, MinimalDocumentLoadsEmpty) {
  Pack p = load_ok("{\"kinds\": {}, \"relations\": []}\n  ");
  EXPECT_TRUE(p.kinds.empty());
  EXPECT_TRUE(p.procedures.empty());
  EXPECT_TRUE(p.relations.empty());
  EXPECT_TRUE(p.labels.empty());
  EXPECT_TRUE(p.forms.empty());
  EXPECT_TRUE(p.terms.is_null());
  EXPECT_EQ(p.model, "");
  EXPECT_FALSE(p.run);
}

// Each text in dim fills the next slot, starting with kg, m and s and reaching rad as the eighth.
// The ninth text of "nine" is "x", which would be refused as an exponent if it were read, so a
// successful load already shows it is ignored.
TEST(PackLoader, KindDimensionsFillSlotsInOrder) {
  Pack p = load_ok(
      "{\"kinds\": {"
      "\"two\": {\"dim\": [\"0\", \"1\"], \"unit\": \"m\"},"
      "\"three\": {\"dim\": [\"1\", \"-2\", \"1/2\"]},"
      "\"nine\": {\"dim\": [\"0\", \"0\", \"0\", \"0\", \"0\", \"0\", \"0\", \"1\", \"x\"]},"
      "\"skip\": {\"dim\": [1, \"2\"]},"
      "\"decimal\": {\"dim\": [\"0.5\", \"-1.25\"]},"
      "\"none\": {\"unit\": 5, \"difference\": \"yes\"},"
      "\"diff\": {\"dim\": [\"0\", \"0\", \"0\", \"0\", \"1\"], \"unit\": \"K\", \"difference\": true}"
      "}, \"relations\": []}");
  ASSERT_EQ(p.kinds.size(), 7u);
  // at() throws for a missing kind, so a lost entry fails the test and is not taken for a zero
  // dimension.
  auto dim = [&](const char* k) { return p.kinds.at(k).dim; };
  DimExponents zero{};
  DimExponents e = zero;
  // Exponents are numerator and denominator pairs: {1, 1} is 1, and "1/2" below becomes {1, 2}.
  e[kDimM] = {1, 1};
  EXPECT_EQ(dim("two"), e);
  EXPECT_EQ(p.kinds.at("two").unit, "m");
  EXPECT_EQ(p.kinds.at("two").name, "two");
  e = zero;
  e[kDimKg] = {1, 1};
  e[kDimM] = {-2, 1};
  e[kDimS] = {1, 2};
  EXPECT_EQ(dim("three"), e);
  e = zero;
  e[kDimRad] = {1, 1};
  EXPECT_EQ(dim("nine"), e) << "texts after the eighth are not read";
  e = zero;
  e[kDimKg] = {2, 1};
  EXPECT_EQ(dim("skip"), e) << "a non-text element is skipped and the next moves up";
  e = zero;
  // Decimal texts become reduced fractions: "0.5" gives 1/2 and "-1.25" gives -5/4, with the sign
  // on the numerator.
  e[kDimKg] = {1, 2};
  e[kDimM] = {-5, 4};
  EXPECT_EQ(dim("decimal"), e);
  EXPECT_EQ(dim("none"), zero);
  // The unit 5 is not a text and the difference "yes" is not a boolean, so both keep their
  // defaults and the load still succeeds.
  EXPECT_EQ(p.kinds.at("none").unit, "");
  EXPECT_FALSE(p.kinds.at("none").difference);
  EXPECT_TRUE(p.kinds.at("diff").difference);
}

// An input with members of the wrong type still loads: each unusable member keeps its default or
// stays unset. The five objects cover missing, mistyped, boundary and ordinary values, and the
// bare 5 at the end stands for an element that is no object at all.
TEST(PackLoader, InputsReadLeniently) {
  Pack p = load_ok(procedure_doc(
      "{\"key\": \"k\", \"native\": true, \"inputs\": ["
      "{\"symbol\": \"a\"},"
      "{\"symbol\": \"b\", \"required\": \"no\", \"type\": 7},"
      "{\"symbol\": \"c\", \"required\": false, \"min\": 2, \"max\": 2.0, \"min_length\": 2.0, \"max_length\": -1},"
      "{\"symbol\": \"d\", \"min\": 1e999, \"max\": \"5\", \"min_length\": 18446744073709551615,"
      " \"max_length\": 18446744073709551616},"
      "{\"symbol\": \"e\", \"min\": -3, \"max\": 1e3, \"min_length\": 0, \"max_length\": 40,"
      " \"choices\": [\"lagging\", 3, \"leading\"]},"
      "5]}"));
  ASSERT_EQ(p.procedures.size(), 1u);
  const auto& in = p.procedures[0].inputs;
  ASSERT_EQ(in.size(), 6u);
  EXPECT_TRUE(in[0].required);
  EXPECT_EQ(in[0].type, "");
  EXPECT_TRUE(in[1].required) << "a text is not a boolean";
  EXPECT_FALSE(in[2].required);
  ASSERT_TRUE(in[2].min && in[2].max);
  EXPECT_EQ(in[2].min->value, 2.0);
  // A bound keeps a text beside its value, and the text follows the way the number was written: 2
  // stays "2" and 2.0 stays "2.0", although both have the value 2. An exponent is expanded, so 1e3
  // below reads "1000.0".
  EXPECT_EQ(in[2].min->text, "2");
  EXPECT_EQ(in[2].max->value, 2.0);
  EXPECT_EQ(in[2].max->text, "2.0");
  // Lengths must be written as non-negative integers, so 2.0 and -1 both leave the field unset.
  EXPECT_FALSE(in[2].min_length);
  EXPECT_FALSE(in[2].max_length);
  // 1e999 has no finite double and "5" is a text, so neither gives a bound.
  EXPECT_FALSE(in[3].min);
  EXPECT_FALSE(in[3].max);
  // 18446744073709551615 is 2^64 - 1, the largest value that fits; the maximum length in the
  // document is one more and is dropped.
  EXPECT_EQ(in[3].min_length, std::optional<std::uint64_t>(18446744073709551615ull));
  EXPECT_FALSE(in[3].max_length) << "beyond the unsigned 64-bit range";
  EXPECT_EQ(in[4].min->text, "-3");
  EXPECT_EQ(in[4].max->text, "1000.0");
  EXPECT_EQ(in[4].min_length, std::optional<std::uint64_t>(0));
  EXPECT_EQ(in[4].max_length, std::optional<std::uint64_t>(40));
  // The number 3 among the choices is skipped, and the texts around it keep their order.
  EXPECT_EQ(in[4].choices, (std::vector<std::string>{"lagging", "leading"}));
  EXPECT_EQ(in[5].symbol, "") << "an element that is not an object is a record of defaults";
  EXPECT_TRUE(in[5].required);
  EXPECT_TRUE(p.procedures[0].native);
}

TEST(PackLoader, ProcedureFieldsAndFormulas) {
  Pack p = load_ok(procedure_doc(
      "{\"key\": \"energy_x\", \"name\": \"X\", \"method\": \"y = 2 x\", \"primary\": \"y\", \"topic\": \"t / s\","
      " \"structured_example\": \"solve('energy_x', x=1)\", \"native\": 1,"
      " \"assumptions\": [\"one\", null, \"two\"], \"keywords\": [], \"templates\": [\"q1\"], \"questions\": \"q\","
      " \"outputs\": [{\"symbol\": \"y\", \"kind\": \"length\", \"meaning\": \"m\", \"expr\": null},"
      "              {\"symbol\": \"z\"},"
      "              {\"symbol\": \"w\", \"expr\": {\"*\": [{\"n\": 2}, {\"s\": \"x\"}]}}],"
      " \"conditions\": [{\"text\": \"x > 0\", \"diff\": {\"s\": \"x\"}, \"op\": \">\"}],"
      " \"equations\": [{\"lhs\": {\"s\": \"y\"}, \"rhs\": {\"s\": \"w\"}, \"op\": \"==\"}]},"
      "\"not an object\""));
  // The string in the list still takes up a place as a record of defaults, so positions in the
  // list match positions in the document. Its key is checked at the end of the test.
  ASSERT_EQ(p.procedures.size(), 2u);
  const ProcedureSpec& s = p.procedures[0];
  EXPECT_EQ(s.key, "energy_x");
  EXPECT_EQ(s.name, "X");
  EXPECT_EQ(s.method, "y = 2 x");
  EXPECT_EQ(s.primary, "y");
  EXPECT_EQ(s.topic, "t / s");
  EXPECT_EQ(s.structured_example, "solve('energy_x', x=1)");
  EXPECT_FALSE(s.native) << "only JSON true sets a flag";
  // The null between the two texts is skipped and does not become an empty entry.
  EXPECT_EQ(s.assumptions, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(s.templates, (std::vector<std::string>{"q1"}));
  // The document gives a bare text here, which is not taken as a list of one.
  EXPECT_TRUE(s.questions.empty());
  ASSERT_EQ(s.outputs.size(), 3u);
  // An expr of null and an absent expr both mean that the output has no formula. Any other value
  // that is not an object is refused, as the failure cases show.
  EXPECT_FALSE(s.outputs[0].expr);
  EXPECT_EQ(s.outputs[0].kind, "length");
  EXPECT_FALSE(s.outputs[1].expr);
  ASSERT_TRUE(s.outputs[2].expr);
  EXPECT_EQ(s.outputs[2].expr->kind, FormulaKind::Product);
  ASSERT_EQ(s.conditions.size(), 1u);
  EXPECT_EQ(s.conditions[0].op, ">");
  EXPECT_EQ(s.conditions[0].diff.kind, FormulaKind::Symbol);
  ASSERT_EQ(s.equations.size(), 1u);
  EXPECT_EQ(s.equations[0].rhs.name, "w");
  EXPECT_EQ(p.procedures[1].key, "");
}

TEST(PackLoader, RelationsLabelsTermsAndForms) {
  Pack p = load_ok(
      "{\"kinds\": {}, \"model\": \"m\", \"distribution\": \"d\", \"version\": 3,"
      " \"labels\": {\"absolute pressure\": [\"pressure\", \"absolute\"], \"only kind\": [\"pressure\"],"
      "              \"numbered role\": [\"force\", 3], \"three\": [\"a\", \"b\", \"c\"], \"text\": \"x\"},"
      " \"terms\": {\"sign\": [\"brakes at\"]}, \"forms\": [{\"q\": \"Q\"}, 5],"
      " \"relations\": [{\"key\": \"r\", \"name\": \"R\", \"family\": \"f\", \"dimensions_consistent\": true,"
      "   \"requires\": [\"a\"], \"excludes\": [\"b\"], \"examples\": [\"e\"],"
      "   \"symbols\": {\"y\": {\"role\": \"\", \"kind\": \"length\", \"desc\": \"why\"},"
      "                 \"x\": {\"role\": \"initial\", \"sign\": \"positive\","
      "                       \"default\": {\"value\": \" 2.5 \", \"unit\": \"m\", \"unless\": [\"y\", 1]}},"
      "                 \"z\": {\"default\": {\"value\": 1e999, \"assumption\": \"\"}},"
      "                 \"unused\": {}},"
      "   \"order\": [\"x\", \"y\", \"z\"],"
      "   \"forms\": {\"x\": [{\"form\": {\"s\": \"y\"}, \"alt\": 5, \"variants\": 7, \"terms\": [{\"n\": 1}],"
      "                      \"bounded_terms\": []}]},"
      "   \"residual_terms\": [{\"s\": \"x\"}], \"residual_bounded\": []}]}");
  EXPECT_EQ(p.model, "m");
  EXPECT_EQ(p.distribution, "d");
  // The version is given as the number 3, which is not converted to text.
  EXPECT_EQ(p.version, "");
  // Five labels are given and two stay. A label needs a list of exactly two elements, so those
  // with one or three elements and the bare text are dropped without an error.
  ASSERT_EQ(p.labels.size(), 2u);
  EXPECT_EQ(p.labels.at("absolute pressure"), Label("pressure", "absolute"));
  // The second element is the number 3; the label is kept, with an empty text in its place.
  EXPECT_EQ(p.labels.at("numbered role"), Label("force", ""));
  ASSERT_TRUE(p.terms.is_object());
  EXPECT_EQ(json_to_text(p.terms), "{\"sign\":[\"brakes at\"]}");
  ASSERT_EQ(p.forms.size(), 2u);
  // Forms are kept as raw JSON, so even an element that is not an object survives unchanged.
  EXPECT_EQ(json_to_text(p.forms[1]), "5");

  ASSERT_EQ(p.relations.size(), 1u);
  const RelationSpec& r = p.relations[0];
  EXPECT_EQ(r.key, "r");
  EXPECT_EQ(r.family, "f");
  EXPECT_TRUE(r.dimensions_consistent);
  EXPECT_EQ(r.requires_, (std::vector<std::string>{"a"}));
  ASSERT_EQ(r.symbols.size(), 3u) << "only the symbols that order names, in its order";
  EXPECT_EQ(r.symbols[0].name, "x");
  EXPECT_EQ(r.symbols[0].role, "initial");
  EXPECT_EQ(r.symbols[0].sign, "positive");
  ASSERT_TRUE(r.symbols[0].default_value);
  // The default is the text " 2.5 ", which is parsed with the blanks around it ignored.
  EXPECT_EQ(r.symbols[0].default_value->value, 2.5);
  EXPECT_EQ(r.symbols[0].default_value->unit, "m");
  // No assumption was given, so it is unset. The third symbol gives an empty one, which is kept as
  // a present but empty text.
  EXPECT_FALSE(r.symbols[0].default_value->assumption);
  EXPECT_EQ(r.symbols[0].default_value->unless, (std::vector<std::string>{"y"}));
  // An empty role reads as "plain" and an absent sign as "any", so code using a symbol does not
  // meet an empty text for these two.
  EXPECT_EQ(r.symbols[1].role, "plain");
  EXPECT_EQ(r.symbols[1].sign, "any");
  EXPECT_EQ(r.symbols[1].desc, "why");
  EXPECT_FALSE(r.symbols[1].default_value);
  ASSERT_TRUE(r.symbols[2].default_value);
  EXPECT_EQ(r.symbols[2].default_value->value, 0.0) << "a number without a finite double";
  EXPECT_EQ(r.symbols[2].default_value->assumption, std::optional<std::string>(""));
  ASSERT_EQ(r.forms.count("x"), 1u);
  const FormVariant& v = r.forms.at("x").at(0);
  // An alt of 5 and variants of 7 have the wrong JSON type and are ignored. An alt that is an
  // object but holds an unknown constant is refused, as in the failure cases.
  EXPECT_FALSE(v.alt);
  EXPECT_TRUE(v.variants.empty());
  EXPECT_EQ(v.terms.size(), 1u);
  EXPECT_EQ(r.residual_terms.size(), 1u);
}

// The key must match in full and in case, so neither "ENERGY_A" nor the prefix "energy_" finds
// anything. With two records of the same key, the earlier one is returned.
TEST(PackLoader, LookupByKeyIsExactAndFirstWins) {
  Pack p = load_ok(procedure_doc("{\"key\": \"energy_a\", \"name\": \"first\"}, {\"name\": \"keyless\"},"
                                 "{\"key\": \"energy_a\", \"name\": \"second\"}"));
  ASSERT_NE(find_procedure(p.procedures, "energy_a"), nullptr);
  EXPECT_EQ(find_procedure(p.procedures, "energy_a")->name, "first");
  EXPECT_EQ(find_procedure(p.procedures, "ENERGY_A"), nullptr);
  EXPECT_EQ(find_procedure(p.procedures, "energy_"), nullptr);
  // A procedure without a key has an empty key, so an empty search finds it. In an empty list the
  // same search gives null.
  ASSERT_NE(find_procedure(p.procedures, ""), nullptr);
  EXPECT_EQ(find_procedure(p.procedures, "")->name, "keyless");
  EXPECT_EQ(find_procedure(std::vector<ProcedureSpec>{}, ""), nullptr);
  EXPECT_EQ(find_relation(p.relations, ""), nullptr);
  // Through the pack's index: the same records.
  for (std::string_view key : {"energy_a", "ENERGY_A", "energy_", "", "energy_b"})
    EXPECT_EQ(find_procedure(p, key), find_procedure(p.procedures, key)) << key;
  // A default-made Pack was not filled by the loader, and a lookup in it must still give null.
  EXPECT_EQ(find_procedure(Pack{}, "energy_a"), nullptr);
}

// The built-in document: its identity, kinds and question vocabulary are fixed; procedures and
// forms grow with the capabilities that compute.
// The unit a plain number's meaning names, which takes no "%"; none where the meaning offers a
// fraction or a percentage or names no unit.
TEST(PackLoader, PlainNumberUnitOfAMeaning) {
  // The spellings "pu", "per-unit" and "per unit" all give "per unit". Where two units appear, the
  // one after "in" counts: the band gap "at 25 degC in eV" gives eV. Remarks in brackets such as
  // "(default 25)" are left out of the unit, and "in the plane" shows that the word "in" alone is
  // not enough.
  const std::pair<const char*, const char*> cases[] = {
      {"latitude in degrees (north positive)", "degrees"},
      {"hour angle in degrees (negative in the morning)", "degrees"},
      {"solar zenith angle in degrees (apparent zenith for the refraction-based models)", "degrees"},
      {"time zone as hours from UTC", "hours"},
      {"local clock (standard) time in decimal hours or hh:mm", "hours"},
      {"hours in the period (default 8760)", "hours"},
      {"fault resistance (pu, default 0)", "per unit"},
      {"mechanical input power (pu)", "per unit"},
      {"per-unit resistance on the old base", "per unit"},
      {"prefault voltage in per unit (default 1.0)", "per unit"},
      {"total demand in MW", "MW"},
      {"load increase in MW (negative for a load decrease)", "MW"},
      {"load damping in MW/Hz (default 0)", "MW/Hz"},
      {"band gap at 25 degC in eV (default 1.121, silicon)", "eV"},
      {"constant heat-loss coefficient in W/(m^2 K) (default 25)", "W/(m^2 K)"},
      {"glazing extinction coefficient in 1/m (default 4)", "1/m"},
      {"initial state of charge (fraction or %)", ""},
      {"soiling loss as a fraction or a percentage (default 2.0%)", ""},
      {"load as a fraction of the rating (or a percentage)", ""},
      {"power temperature coefficient per K (e.g. -0.004, or -0.4%)", ""},
      {"power factor (0 < pf <= 1)", ""},
      {"ground reflectance (0 to 1)", ""},
      {"Linke turbidity factor (1 to 10; about 2 to 5 for clear skies)", ""},
      {"slip (0 < s <= 1)", ""},
      {"hours", "hours"},
      {"in the plane", ""},
  };
  for (const auto& [meaning, unit] : cases) EXPECT_EQ(plain_number_unit(meaning), unit) << meaning;
}

TEST(BuiltInPack, LoadsWithItsKindsAndVocabulary) {
  PackLoad r = load_pack();
  // The streamed message is evaluated just when the check fails. That matters here, because
  // std::get for the string would throw if the variant held a Pack.
  ASSERT_TRUE(std::holds_alternative<Pack>(r)) << std::get<std::string>(r);
  const Pack& p = std::get<Pack>(r);
  EXPECT_EQ(p.model, "energy_systems");
  EXPECT_EQ(p.distribution, "energy-systems-olvena");
  EXPECT_EQ(p.version, "1.0.3");
  EXPECT_TRUE(p.relations.empty());
  EXPECT_FALSE(p.run);

  ASSERT_EQ(p.kinds.size(), 57u);
  int differences = 0;
  for (const auto& [name, kind] : p.kinds) {
    // The flag adds 0 or 1, so the sum is the number of kinds marked as differences. Exactly one
    // is expected, temperature_difference.
    differences += kind.difference;
    // Every kind's unit reads back to the kind's own dimension.
    UnitParseResult u = units_parse(kind.unit);
    ASSERT_TRUE(u.ok()) << name << ": " << u.error;
    EXPECT_EQ(u.dim->exponents, kind.dim) << name;
    // A factor of 1 means that a value in the kind's own unit is already in base units and needs
    // no scaling.
    EXPECT_EQ(u.dim->factor, 1.0) << name;
  }
  EXPECT_EQ(differences, 1);
  EXPECT_TRUE(p.kinds.at("temperature_difference").difference);

  // Each label maps a phrase to a kind and a role, as "weighs" maps to force and weight. The loop
  // requires that the kind exists in the pack, so a label cannot point at a kind that was renamed
  // or removed.
  ASSERT_EQ(p.labels.size(), 317u);
  int plain = 0;
  std::set<std::string> label_kinds;
  for (const auto& [phrase, kr] : p.labels) {
    plain += kr.second == "plain";
    label_kinds.insert(kr.first);
    EXPECT_EQ(p.kinds.count(kr.first), 1u) << phrase;
  }
  EXPECT_EQ(plain, 92);
  // Fewer than the 57 kinds, so some kinds have no phrase that leads to them.
  EXPECT_EQ(label_kinds.size(), 45u);
  EXPECT_EQ(p.labels.at("absolute pressure"), Label("pressure", "absolute"));
  EXPECT_EQ(p.labels.at("weighs"), Label("force", "weight"));

  ASSERT_TRUE(p.terms.is_object());
  const std::pair<const char*, std::size_t> term_counts[] = {{"context", 442}, {"implied", 20}, {"kind_tags", 6},
                                                             {"refine", 46},   {"role_default_tags", 16},
                                                             {"sign", 7},      {"unsupported", 0}};
  // With exactly seven members and each of the seven names found below, there is no room for an
  // extra section.
  ASSERT_EQ(p.terms.members().size(), 7u);
  for (const auto& [key, n] : term_counts) {
    const Json* t = p.terms.find(key);
    ASSERT_NE(t, nullptr) << key;
    // Sections can be objects or arrays, so the size is taken from members or items to suit.
    EXPECT_EQ(t->is_object() ? t->members().size() : t->items().size(), n) << key;
  }
  std::set<std::string> tags;
  for (const Json& c : p.terms.find("context")->items()) tags.insert(c.find("tag")->text());
  // The 442 context entries share 57 distinct tags.
  EXPECT_EQ(tags.size(), 57u);
}

// Checks references within the pack that the type of a field cannot guarantee: a kind named by an
// input or output must exist, the primary symbol must be a declared output, and a form marked
// SOLVED must name an existing procedure. The names "number" and "boolean" are allowed for outputs
// without being kinds, but inputs may use just "number".
TEST(BuiltInPack, EveryProcedureAndFormIsWellFormed) {
  PackLoad r = load_pack();
  ASSERT_TRUE(std::holds_alternative<Pack>(r));
  const Pack& p = std::get<Pack>(r);
  for (const ProcedureSpec& s : p.procedures) {
    EXPECT_TRUE(s.native) << s.key;
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(s.key.rfind("energy_", 0), 0u) << s.key;
    bool primary_declared = false;
    for (const OutputSpec& o : s.outputs) {
      primary_declared = primary_declared || o.symbol == s.primary;
      // "boolean" names an output that is true or false (no unit).
      EXPECT_TRUE(o.kind == "number" || o.kind == "boolean" || p.kinds.count(o.kind)) << s.key << " " << o.symbol;
    }
    // Also fails for a procedure with no outputs, since the flag then stays false.
    EXPECT_TRUE(primary_declared) << s.key;
    for (const InputSpec& in : s.inputs) EXPECT_TRUE(in.kind == "number" || p.kinds.count(in.kind)) << s.key << " " << in.symbol;
  }
  // A documented question that must compute names a capability of the pack.
  for (const Json& f : p.forms) {
    const Json* outcome = f.find("outcome");
    // Each form needs an outcome, even one that is not SOLVED. The ASSERT also stops the test
    // before the null pointer would be read.
    ASSERT_NE(outcome, nullptr);
    if (outcome->text() != "SOLVED") continue;
    const Json* key = f.find("key");
    ASSERT_NE(key, nullptr);
    EXPECT_NE(find_procedure(p.procedures, key->text()), nullptr) << key->text();
  }
}

// The merged document: procedures in byte order of their keys; forms grouped by capability in
// the same order, a form without a key belonging to the capability of the form before it.
TEST(BuiltInPack, ProceduresAndFormsStandInKeyOrder) {
  PackLoad r = load_pack();
  ASSERT_TRUE(std::holds_alternative<Pack>(r));
  const Pack& p = std::get<Pack>(r);
  // Starting at 1 leaves an empty or single-entry list with nothing to compare. The strict
  // comparison below rules out duplicate keys as well as wrong order, so the first-match rule of
  // find_procedure has no ties to settle in this pack.
  for (std::size_t i = 1; i < p.procedures.size(); ++i)
    EXPECT_LT(p.procedures[i - 1].key, p.procedures[i].key) << i;
  std::string capability;
  for (const Json& f : p.forms) {
    if (const Json* key = f.find("key")) {
      // Equality is allowed because several forms may belong to one capability. With keys a, a,
      // none, b the remembered value goes a, a, a, b, and a later a would fail.
      EXPECT_LE(capability, key->text()) << key->text() << " after " << capability;
      capability = key->text();
    }
    // The remembered key is empty until the first form with a key, so this fails for a form that
    // has no capability before it to belong to.
    EXPECT_FALSE(capability.empty()) << "a form without a key comes first: " << f.find("q")->text();
  }
}

}  // namespace
