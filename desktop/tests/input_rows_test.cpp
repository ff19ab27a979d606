#include <gtest/gtest.h>

#include "data/input_rows.h"
#include "data/model_data.h"
#include "lib/model.h"
#include "pack/pack.h"

namespace {

InputSpec spec(std::string symbol, std::string kind, std::string type, bool required = true,
               std::vector<std::string> choices = {}) {
  InputSpec s;
  s.symbol = std::move(symbol);
  s.kind = std::move(kind);
  s.meaning = "meaning of " + s.symbol;
  s.type = std::move(type);
  s.required = required;
  s.choices = std::move(choices);
  return s;
}

// A small pack: kinds with units, one procedure, one relation, and a relation and a procedure
// that share a key.
Pack small_pack() {
  Pack p;
  p.kinds["length"] = PackKind{"length", "m", {}, false};
  p.kinds["efficiency"] = PackKind{"efficiency", "1", {}, false};
  p.kinds["mass_flow_rate"] = PackKind{"mass_flow_rate", "kg/s", {}, false};
  ProcedureSpec proc;
  proc.key = "proc";
  proc.inputs = {spec("L", "length", "number"), spec("eta", "efficiency", ""), spec("n", "number", "integer", false),
                 spec("mode", "number", "choice", true, {"a", "b"}), spec("x", "unknown_kind", "vector", false)};
  p.procedures.push_back(proc);
  RelationSpec rel;
  rel.key = "rel";
  rel.lhs = "y";
  RelationSymbol y{"y", "length", "", "", "output length", std::nullopt};
  RelationSymbol m{"m_dot", "mass_flow_rate", "", "", "", std::nullopt};
  RelationSymbol k{"k", "efficiency", "", "", "factor", SymbolDefault{}};
  rel.symbols = {y, m, k};
  p.relations.push_back(rel);
  RelationSpec shared = rel;
  shared.key = "proc_or_rel";
  p.relations.push_back(shared);
  proc.key = "proc_or_rel";
  p.procedures.push_back(proc);
  return p;
}

ModelDocument small_doc() {
  ModelDocument d;
  CapData proc;
  proc.name = "Procedure";
  proc.example.put("L", ExampleEntry{" 12.5 ", ""});
  proc.example.put("eta", ExampleEntry{"0.9", "%"});
  proc.example.put("mode", ExampleEntry{"b", ""});
  proc.example.put("undeclared", ExampleEntry{"1", ""});
  d.caps.put("proc", proc);
  CapData rel;
  rel.name = "Relation";
  rel.target = "m_dot";
  rel.example.put("y", ExampleEntry{"3", "km"});
  d.caps.put("rel", rel);
  CapData other = rel;
  other.target = "nothing";
  d.caps.put("proc_or_rel", other);
  return d;
}

struct RowView {
  std::string symbol, si_unit, input_type, value, unit;
  bool required;
};

void expect_rows(const CapForm& form, const std::vector<RowView>& want) {
  ASSERT_EQ(form.rows.size(), want.size()) << form.key;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const InputRow& r = form.rows[i];
    const RowView& w = want[i];
    EXPECT_EQ(r.symbol, w.symbol) << i;
    EXPECT_EQ(r.si_unit, w.si_unit) << r.symbol;
    EXPECT_EQ(r.input_type, w.input_type) << r.symbol;
    EXPECT_EQ(r.value, w.value) << r.symbol;
    EXPECT_EQ(r.unit, w.unit) << r.symbol;
    EXPECT_EQ(r.example_value, w.value) << r.symbol;
    EXPECT_EQ(r.example_unit, w.unit) << r.symbol;
    EXPECT_EQ(r.required, w.required) << r.symbol;
  }
}

TEST(InputRows, ProcedureRowsFollowTheDeclarationWithTheWorkedExample) {
  const Pack pack = small_pack();
  const ModelDocument doc = small_doc();
  auto form = build_input_rows_from(pack, doc, "proc");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->key, "proc");
  EXPECT_EQ(form->model_id, "energy_systems");
  EXPECT_FALSE(form->target);
  EXPECT_FALSE(form->default_target);
  EXPECT_FALSE(form->solve_for);
  // Example texts verbatim; an empty example unit falls back to the kind's unit.
  expect_rows(*form, {{"L", "m", "number", " 12.5 ", "m", true},
                      {"eta", "1", "number", "0.9", "%", true},
                      {"n", "", "integer", "", "", false},
                      {"mode", "", "choice", "b", "", true},
                      {"x", "", "vector", "", "", false}});
  EXPECT_EQ(form->rows[0].meaning, "meaning of L");
  EXPECT_EQ(form->rows[3].choices, (std::vector<std::string>{"a", "b"}));

  // Without a document record every row is empty, with its kind's unit.
  auto bare = build_input_rows_from(pack, ModelDocument{}, "proc");
  ASSERT_TRUE(bare);
  expect_rows(*bare, {{"L", "m", "number", "", "m", true},
                      {"eta", "1", "number", "", "1", true},
                      {"n", "", "integer", "", "", false},
                      {"mode", "", "choice", "", "", true},
                      {"x", "", "vector", "", "", false}});

  EXPECT_FALSE(build_input_rows_from(pack, doc, "pro"));
  EXPECT_FALSE(build_input_rows_from(pack, doc, "Proc"));
  EXPECT_EQ(*build_input_rows_from(pack, doc, "proc"), *form);
}

TEST(InputRows, RelationRowsChooseTheTarget) {
  const Pack pack = small_pack();
  const ModelDocument doc = small_doc();
  auto form = build_input_rows_from(pack, doc, "rel");
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->solve_for);
  EXPECT_EQ(form->target, "m_dot");
  EXPECT_EQ(form->default_target, "m_dot");
  expect_rows(*form, {{"y", "m", "number", "3", "km", true},
                      {"m_dot", "kg/s", "number", "", "kg/s", true},
                      {"k", "1", "number", "", "1", false}});
  EXPECT_EQ(form->rows[0].meaning, "output length");
  EXPECT_EQ(form->rows[1].meaning, "mass flow rate");  // the kind's name when there is no description

  // A relation comes before a procedure of the same key; a target naming no symbol gives the lhs.
  auto shared = build_input_rows_from(pack, doc, "proc_or_rel");
  ASSERT_TRUE(shared);
  EXPECT_TRUE(shared->solve_for);
  EXPECT_EQ(shared->target, "y");
  EXPECT_EQ(build_input_rows_from(pack, ModelDocument{}, "rel")->target, "y");
}

TEST(InputRows, BuiltinThreePhasePower) {
  auto form = build_input_rows("energy_three_phase_power");
  ASSERT_TRUE(form);
  expect_rows(*form, {{"VL", "V", "number", "400", "V", true},
                      {"IL", "A", "number", "50", "A", true},
                      {"pf", "", "number", "0.8", "", true},
                      {"connection", "", "choice", "star", "", true},
                      {"pf_type", "", "choice", "", "", false}});
  EXPECT_EQ(form->rows[3].choices, (std::vector<std::string>{"star", "delta"}));
  EXPECT_EQ(form->rows[4].choices, (std::vector<std::string>{"lagging", "leading"}));
  EXPECT_FALSE(build_input_rows("energy_three_phase_powe"));
}

// A row that starts empty starts in the unit its meaning names, when the unit reader reads that
// unit with the input's dimension; a worked-example value keeps the kind's unit it is written in.
TEST(InputRows, AnEmptyRowStartsInTheUnitItsMeaningNames) {
  struct Case {
    const char* key;
    const char* symbol;
    const char* unit;  // with the built-in document
    const char* bare_unit;  // without any document record
  };
  const Case cases[] = {
      {"energy_synchronous_speed", "n_r", "rpm", "rpm"},            // "rotor speed (rpm, optional)"
      {"energy_synchronous_speed", "f", "Hz", "Hz"},
      {"energy_iam_physical", "L", "mm", "mm"},                     // "glazing thickness (default 2 mm)"
      {"energy_critical_clearing", "H", "MJ/MVA", "MJ/MVA"},        // "(MJ/MVA, i.e. seconds)": a time
      {"energy_air_mass", "pressure", "Pa", "Pa"},                  // "(default 101325 Pa)"
      {"energy_symmetrical_fault", "S_base", "VA", "VA"},           // "in amperes" names no unit
      {"energy_battery_pack_sizing", "Q_cell", "C", "Ah"},          // "(Ah accepted)"; the example is in C
      {"energy_battery_pack_sizing", "E_target", "J", "Wh"},        // "(Wh or kWh)": the first one
      {"energy_coulomb_counting", "Q", "C", "Ah"},                  // "(Ah, mAh, C)"
      {"energy_electrolyser", "V_cell", "V", "V"},                  // "(1.23 to 3 V)"
      {"energy_wind_shear_log", "d", "m", "m"},                     // "0.7 d": d is no unit
  };
  const Model& model = builtin_model_record().model();
  for (const auto& c : cases) {
    for (bool bare : {false, true}) {
      auto form = bare ? build_input_rows_from(model.pack, ModelDocument{}, c.key) : build_input_rows(c.key);
      ASSERT_TRUE(form) << c.key;
      const InputRow* row = nullptr;
      for (const InputRow& r : form->rows)
        if (r.symbol == c.symbol) row = &r;
      ASSERT_NE(row, nullptr) << c.symbol;
      EXPECT_EQ(row->unit, bare ? c.bare_unit : c.unit) << c.key << " " << c.symbol << (bare ? " bare" : "");
      EXPECT_EQ(row->example_unit, row->unit) << c.symbol;
    }
  }
}

}  // namespace
