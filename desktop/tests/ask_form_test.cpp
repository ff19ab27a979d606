// A question in words carried into the capability's form: a value the reader doubts is in its row
// as the question writes it, never as one of its numbers, and one computation of that form is
// refused by the row's own message rather than solved.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "compute/bridge.h"
#include "data/model_data.h"

namespace {

// An App whose worker threads are held back: what a question starts is counted, not run.
struct HeldApp {
  std::unique_ptr<App> app = std::make_unique<App>(true);
  std::size_t started = 0;
  HeldApp() {
    app->start_thread = [this](std::function<void()>) {
      ++started;
      return true;
    };
    app->request_redraw = [] {};
  }
  // Asks the question as the top bar does; the capability view it opens, or none.
  const CapabilityState* ask(const char* q) {
    app->ask_text = q;
    ask_question(*app);
    return app->view.cap();
  }
};

// The row of an input in a capability's form; none without it.
const InputRow* row_of(const CapabilityState& s, std::string_view symbol) {
  const auto row = std::find_if(s.form.rows.begin(), s.form.rows.end(), [&](const InputRow& r) { return r.symbol == symbol; });
  return row == s.form.rows.end() ? nullptr : &*row;
}

TEST(AskForm, ADoubtedValueIsTheRowsTextAndComputeRefusesIt) {
  struct Row {
    const char* symbol;
    const char* value;  // the value box; the unit box is empty
  };
  struct Case {
    const char* q;
    const char* key;
    std::vector<Row> rows;
    const char* refused;  // the part of the refusal that names the row and its text
  };
  const Case cases[] = {
      {"maximum efficiency of a 2 000 kVA transformer with 500 W core loss, 2000 W full-load copper loss and pf 0.8",
       "energy_transformer_max_efficiency", {{"S", "2 000 kVA"}}, "S='2 000 kVA'"},
      {"cell temperature by the Faiman model at 800 W/m^2, 18 to 22 degC air and wind 2 m/s",
       "energy_cell_temperature_faiman", {{"T_air", "18 to 22 degC"}}, "T_air='18 to 22 degC'"},
      {"cell temperature by the Faiman model at 800 W/m^2, 20 degC air and wind 6-9 m/s",
       "energy_cell_temperature_faiman", {{"wind", "6-9 m/s"}, {"u0", ""}, {"u1", ""}}, "wind='6-9 m/s'"},
      {"sunrise at latitude 40, longitude -75 on day 172, utc offset -5 to -4", "energy_sunrise_sunset",
       {{"utc_offset", "-5 to -4"}}, "utc_offset='-5 to -4'"},
      {"single-diode voltage at 8 A with photocurrent 9 A, saturation current 3x10^-9 A, series resistance 0.3 ohm, "
       "shunt resistance 400 ohm and nNsVth 1.9 V",
       "energy_single_diode_voltage", {{"I0", "3x10^-9 A"}}, "I0='3x10^-9 A'"},
      {"How many cells for a 48 V, 5 kWh pack of 3.2 V, 100 Ah cells?", "energy_battery_pack_sizing",
       {{"V_target", "48 V or 3.2 V"}, {"V_cell", "48 V or 3.2 V"}}, "V_target='48 V or 3.2 V'"},
      {"peukert run time at 5 A from [1, 10] and [100, 10]", "energy_peukert",
       {{"currents", "[1, 10] or [100, 10]"}, {"times", "[1, 10] or [100, 10]"}}, "currents"},
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, pf 0.8, Xs 1 ohm and armature resistance 0.2 "
       "Ohm",
       "energy_synchronous_generator", {{"Ra", "0.2 Ohm"}}, "Ra='0.2 Ohm'"},
      // A choice the question negates, or writes in a word that reads as none of its values, and a
      // value given twice or negated: the row holds what the question writes.
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9, not lagging, R 1 ohm X 2 ohm. What is the sending "
       "end voltage?",
       "energy_short_line", {{"pf_type", "not lagging"}}, "got 'not lagging'"},
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, pf 0.8 lagg and Xs 1 ohm",
       "energy_synchronous_generator", {{"pf_type", "lagg"}}, "got 'lagg'"},
      {"real power of a three-phase star load with VL = 400 V or 415 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       {{"VL", "400 V or 415 V"}}, "VL='400 V or 415 V'"},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9, R not 1 ohm, X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", {{"R", "not 1 ohm"}}, "R='not 1 ohm'"},
  };
  for (const Case& c : cases) {
    HeldApp t;
    const CapabilityState* s = t.ask(c.q);
    ASSERT_NE(s, nullptr) << c.q;
    ASSERT_EQ(s->key, c.key) << c.q;
    EXPECT_EQ(t.started, 0u) << c.q;  // a doubted reading is not computed
    for (const Row& want : c.rows) {
      const InputRow* row = row_of(*s, want.symbol);
      ASSERT_NE(row, nullptr) << c.q << ": " << want.symbol;
      EXPECT_EQ(row->value, want.value) << c.q << ": " << want.symbol;
      if (*want.value) { EXPECT_EQ(row->unit, "") << c.q << ": " << want.symbol; }
    }
    const DisplayResult r = run_computation(builtin_model_record(), s->form);
    EXPECT_EQ(r.outcome, "INVALID_INPUT") << c.q << ": " << r.message;
    EXPECT_NE(r.message.find(c.refused), std::string::npos) << c.q << ": " << r.message;
  }
}

// A question read right is computed at once, as a press of Compute would, with the values it
// states in its rows: names listed before their values, a choice written in a short form, a
// corrected value.
TEST(AskForm, AQuestionReadRightIsComputed) {
  struct Case {
    const char* q;
    std::vector<std::pair<const char*, const char*>> rows;  // symbol, value and unit as the row holds them
  };
  const Case cases[] = {
      {"Short line: the line's reactance and resistance are 7 ohm and 2 ohm, receiving end voltage 33 kV, load 10 MW "
       "at pf 0.8. What is the sending end voltage?",
       {{"R", "2 ohm"}, {"X", "7 ohm"}}},
      {"Short line: the resistance and reactance of the line are 1 ohm and 2 ohm, receiving end voltage 11 kV, load 2 MW "
       "at pf 0.9 lead. What is the sending end voltage?",
       {{"R", "1 ohm"}, {"X", "2 ohm"}, {"pf_type", "leading "}}},
      {"Short line: Vr = 11 kV, sorry, 33 kV, load 2 MW at pf 0.9, R 1 ohm, X 2 ohm. What is the sending end voltage?",
       {{"Vr", "33 kV"}}},
  };
  for (const Case& c : cases) {
    HeldApp t;
    const CapabilityState* s = t.ask(c.q);
    ASSERT_NE(s, nullptr) << c.q;
    EXPECT_EQ(t.started, 1u) << c.q;
    for (const auto& [symbol, value] : c.rows) {
      const InputRow* row = row_of(*s, symbol);
      ASSERT_NE(row, nullptr) << c.q << ": " << symbol;
      EXPECT_EQ(row->value + " " + row->unit, value) << c.q << ": " << symbol;
    }
    EXPECT_EQ(run_computation(builtin_model_record(), s->form).outcome, "SOLVED") << c.q;
  }
}

}  // namespace
