// What a user types where the labels invite it ("fraction or %", "Ah accepted", pressures in hPa,
// "decimal hours or hh:mm", "rpm"), read three ways: by the unit reader, by an input row of the
// window (the built-in capability's form with one row edited, computed as the Compute button
// computes it) and by the question reader. Each case gives the SI value the reading arrives at, or
// the refusal that says why not. The values are the units' definitions (1 Ah = 3600 C, 1 hPa =
// 100 Pa, 1 rpm = 2 pi / 60 rad/s, 2% = 2/100, 14:30 = 14 + 30/60 hours).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ask/ask.h"
#include "compute/bridge.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "engine/quantity.h"
#include "engine/solve.h"
#include "figures/cache.h"
#include "lib/model.h"
#include "units.h"

namespace {

enum class Reader { Unit, Row, Question };

struct Case {
  Reader reader;
  std::string key;     // the capability (row and question)
  std::string symbol;  // the input whose reading is checked (row and question)
  std::string text;    // the unit text, the row's value text, or the question
  std::optional<std::string> unit_box;  // row: the unit box's text; none keeps the row's own
  std::optional<double> si;             // the SI value read
  std::string refusal;                  // else: the refusal, or a part of the reader's message
};

const Pack& pack() { return builtin_model_record().model().pack; }

std::optional<double> si_of(const SolveOutcome& o, const std::string& symbol) {
  for (const auto& [name, x] : o.si)
    if (name == symbol) return x;
  return std::nullopt;
}

// The SI value a reading gave the input, or its message.
struct Reading {
  std::optional<double> si;
  std::string message;
};

Reading read_unit(const Case& c) {
  const UnitParseResult u = units_parse(c.text);
  if (!u.ok()) return {std::nullopt, u.error};
  return {u.dim->factor, ""};
}

Reading read_row(const Case& c) {
  std::optional<CapForm> form = build_input_rows(c.key);
  if (!form) return {std::nullopt, "no form for " + c.key};
  InputRow* row = nullptr;
  for (InputRow& r : form->rows)
    if (r.symbol == c.symbol) row = &r;
  if (!row) return {std::nullopt, "no row " + c.symbol};
  row->value = c.text;
  if (c.unit_box) row->unit = *c.unit_box;
  last_result_slot().reset();
  const DisplayResult r = run_computation(builtin_model_record(), *form);
  if (!r.solved) return {std::nullopt, r.message};
  return {si_of(last_result_slot()->outcome, c.symbol), ""};
}

// The value the question reader placed on the input, in SI (a number as read, a quantity through
// its unit); the reader's message when it placed none.
Reading read_question(const Case& c) {
  const Json answer = answer_question(pack(), c.text);
  const Json* request = answer.find("request");
  const Json* key = request ? request->find("key") : nullptr;
  if (!key || key->text() != c.key) return {std::nullopt, json_to_text(answer)};
  const Json* value = request->find("inputs")->find(c.symbol);
  if (!value) return {std::nullopt, answer.find("message")->text()};
  const std::optional<StatedQuantity> q = quantity_from_input(json_to_input(*value), "1");
  const UnitParseResult u = units_parse(q ? q->unit : "");
  if (!q || !u.ok()) return {std::nullopt, "read as " + json_to_text(*value)};
  return {q->number * u.dim->factor, ""};
}

const Case kCases[] = {
    // The unit reader: the three whole symbols, "%", and the texts next to them that stay unknown.
    {Reader::Unit, "", "", "Ah", {}, 3600.0, ""},
    {Reader::Unit, "", "", "mAh", {}, 3.6, ""},
    {Reader::Unit, "", "", "hPa", {}, 100.0, ""},
    {Reader::Unit, "", "", "%", {}, 0.01, ""},
    {Reader::Unit, "", "", "hP", {}, {}, "unknown unit: hP"},
    {Reader::Unit, "", "", "kAh", {}, {}, "unknown unit: kAh"},
    {Reader::Unit, "", "", "hW", {}, {}, "unknown unit: hW"},

    // Rows of plain numbers labelled "fraction or %": a percentage arrives as the fraction.
    {Reader::Row, "energy_pvwatts_losses", "soiling", "2%", {}, 0.02, ""},
    {Reader::Row, "energy_pvwatts_losses", "shading", "3 %", {}, 0.03, ""},
    {Reader::Row, "energy_fuel_cell_stack", "utilization", "95%", {}, 0.95, ""},
    {Reader::Row, "energy_coulomb_counting", "SOC0", "90%", {}, 0.9, ""},
    {Reader::Row, "energy_transformer_loading", "vk", "6%", {}, 0.06, ""},
    {Reader::Row, "energy_pvwatts_dc", "gamma", "-0.4%", {}, -0.004, ""},
    {Reader::Row, "energy_pvwatts_losses", "soiling", "%", {}, {}, "soiling='%' is not a number."},
    {Reader::Row, "energy_pvwatts_losses", "soiling", "2%%", {}, {}, "soiling='2%%' is not a number."},
    // "%" on an input of a physical kind says what the unit must be like, and so on a plain number
    // whose meaning names its unit; a plain number whose meaning names none takes the fraction.
    {Reader::Row, "energy_wind_shear_power_law", "h1", "2%", "", {}, "h1 is a length: its unit must be like m, not '%'."},
    {Reader::Row, "energy_sun_angles", "latitude", "2%", {}, {},
     "latitude is a number in degrees: its unit must be like degrees, not '%'."},
    {Reader::Row, "energy_air_mass", "zenith", "60%", {}, {},
     "zenith is a number in degrees: its unit must be like degrees, not '%'."},
    {Reader::Row, "energy_solar_position", "longitude", "10 %", {}, {},
     "longitude is a number in degrees: its unit must be like degrees, not '%'."},
    {Reader::Row, "energy_solar_position", "utc_offset", "5%", {}, {},
     "utc_offset is a number in hours: its unit must be like hours, not '%'."},
    {Reader::Row, "energy_economic_dispatch", "demand", "50%", {}, {},
     "demand is a number in MW: its unit must be like MW, not '%'."},
    {Reader::Row, "energy_slg_fault", "X1", "10%", {}, {},
     "X1 is a number in per unit: its unit must be like per unit, not '%'."},
    {Reader::Row, "energy_poa_isotropic", "albedo", "20%", {}, 0.2, ""},
    {Reader::Row, "energy_three_phase_power", "pf", "80%", {}, 0.8, ""},
    // Capacities in Ah and mAh, pressures in hPa, in the unit box.
    {Reader::Row, "energy_battery_pack_sizing", "Q_cell", "100", "Ah", 360000.0, ""},
    {Reader::Row, "energy_coulomb_counting", "Q", "50000", "mAh", 180000.0, ""},
    {Reader::Row, "energy_hub_air_density", "p", "1013", "hPa", 101300.0, ""},
    {Reader::Row, "energy_hub_air_density", "p", "1013", "hP", {},
     "cannot read p='1013 hP': give a number and a unit of pressure (e.g. '3 Pa')."},

    // A clock row takes hh:mm; the capability's own range check refuses 25:00.
    {Reader::Row, "energy_solar_position", "clock", "13:30", {}, 13.5, ""},
    {Reader::Row, "energy_solar_time_hour_angle", "clock", "14:30", {}, 14.5, ""},
    {Reader::Row, "energy_solar_time_hour_angle", "clock", "9:05", {}, 9 + 5 / 60.0, ""},
    {Reader::Row, "energy_solar_position", "clock", "14:60", {}, {},
     "clock='14:60' is not a clock time: its minutes must be from 00 to 59."},
    {Reader::Row, "energy_solar_position", "clock", "25:00", {}, {},
     "the clock time must be from 0 to 24 hours (decimal hours or hh:mm)."},
    // The rotor-speed row starts in the unit its label names: 1450 typed as asked is 1450 rpm.
    {Reader::Row, "energy_synchronous_speed", "n_r", "1450", {}, 1450 * (2 * 3.141592653589793 / 60), ""},
    // A value typed with its unit while the unit box holds a unit: the value box's unit is read.
    {Reader::Row, "energy_synchronous_speed", "f", "50 Hz", {}, 50.0, ""},
    {Reader::Row, "energy_synchronous_speed", "f", "0.06 kHz", "Hz", 60.0, ""},
    {Reader::Row, "energy_battery_pack_sizing", "V_target", "48 V", {}, 48.0, ""},
    {Reader::Row, "energy_battery_pack_sizing", "V_target", "48V", "kV", 48.0, ""},
    {Reader::Row, "energy_per_unit_impedance", "V_base", "11kV", {}, 11000.0, ""},
    {Reader::Row, "energy_battery_pack_sizing", "Q_cell", "100 Ah", {}, 360000.0, ""},
    {Reader::Row, "energy_hub_air_density", "p", "1013 hPa", {}, 101300.0, ""},
    {Reader::Row, "energy_hub_air_density", "T", "15 degC", {}, 288.15, ""},
    // A unit of another kind in the value box is refused naming both units; one that does not read
    // is refused as the engine refuses it, each unit shown once.
    {Reader::Row, "energy_synchronous_speed", "f", "50 V", {}, {},
     "f: the value 50 V is in V, which is not a unit of the same kind as Hz in the unit box."},
    {Reader::Row, "energy_wind_shear_power_law", "h1", "2%", {}, {},
     "h1: the value 2% is in %, which is not a unit of the same kind as m in the unit box."},
    {Reader::Row, "energy_synchronous_speed", "f", "50 Hzz", {}, {},
     "cannot read f='50 Hzz': give a number and a unit of frequency (e.g. '3 Hz')."},
    {Reader::Row, "energy_battery_pack_sizing", "Q_cell", "Ah", {}, {},
     "cannot read Q_cell='Ah': give a number and a unit of charge (e.g. '3 C')."},
    {Reader::Row, "energy_hub_air_density", "p", "1013 hP", {}, {},
     "cannot read p='1013 hP': give a number and a unit of pressure (e.g. '3 Pa')."},

    // The question reader: assignments and stated numbers.
    {Reader::Question, "energy_coulomb_counting", "SOC0",
     "Coulomb counting: SOC0 = 90%, Q = 50 Ah, currents = [10, 20, -5], dt = 1 h", {}, 0.9, ""},
    {Reader::Question, "energy_coulomb_counting", "Q",
     "Coulomb counting: SOC0 = 90%, Q = 50 Ah, currents = [10, 20, -5], dt = 1 h", {}, 180000.0, ""},
    {Reader::Question, "energy_coulomb_counting", "Q",
     "Coulomb counting: SOC0 = 90%, Q = 5000 mAh, currents = [1, 2, -0.5], dt = 1 h", {}, 18000.0, ""},
    {Reader::Question, "energy_battery_pack_sizing", "Q_cell",
     "Battery pack sizing: V_target = 48 V, E_target = 10 kWh, V_cell = 3.2 V, Q_cell = 100 Ah", {}, 360000.0, ""},
    {Reader::Question, "energy_hub_air_density", "p",
     "Air density at hub height: p = 1013 hPa, h_p = 0 m, T = 15 degC, h_T = 2 m, hub = 100 m", {}, 101300.0, ""},
    {Reader::Question, "energy_hub_air_density", "p",
     "What is the air density at hub height 100 m for a pressure of 1013 hPa measured at 0 m and a temperature of "
     "15 degC measured at 2 m?",
     {}, 101300.0, ""},
    // A percentage stated for a loss that the meaning calls "a fraction or a percentage".
    {Reader::Question, "energy_pvwatts_losses", "soiling",
     "What are the total PV system losses with a soiling loss of 5% and a shading loss of 3%?", {}, 0.05, ""},
    {Reader::Question, "energy_pvwatts_losses", "shading", "PVWatts losses: soiling = 2%, shading = 3%", {}, 0.03, ""},
    {Reader::Question, "energy_hub_air_density", "p",
     "Air density at hub height: p = 1013 hP, h_p = 0 m, T = 15 degC, h_T = 2 m, hub = 100 m", {}, {},
     "p needs a unit of its kind"},
    {Reader::Question, "energy_wind_shear_power_law", "h1", "Wind shear: v1 = 5 m/s, h1 = 2%, h2 = 80 m", {}, {},
     "h1 needs a unit of its kind"},
    {Reader::Question, "energy_sun_angles", "latitude", "Sun angles: latitude = 2%, declination = 10, hour_angle = 30",
     {}, {}, "latitude is a number in degrees: '%' after its value is not read"},
    {Reader::Question, "energy_solar_position", "utc_offset",
     "sun elevation at latitude 40, longitude -105, clock time 13 and utc offset 5% on day 172", {}, {},
     "utc_offset is a number in hours: '%' after its value is not read"},
    {Reader::Question, "energy_poa_isotropic", "albedo",
     "poa irradiance for an isotropic sky with surface tilt 30, surface azimuth 180, solar zenith 30, solar azimuth "
     "180, dni 800 W/m^2, ghi 790 W/m^2, dhi 100 W/m^2 and albedo 20%",
     {}, 0.2, ""},
};

TEST(LabelledInputs, EachFormReadsToItsSiValueOrSaysWhyNot) {
  for (const Case& c : kCases) {
    const Reading r = c.reader == Reader::Unit ? read_unit(c) : c.reader == Reader::Row ? read_row(c) : read_question(c);
    const std::string what = c.key + " " + c.symbol + " '" + c.text + "'" + (c.unit_box ? " [" + *c.unit_box + "]" : "");
    if (c.si) {
      EXPECT_EQ(r.si, c.si) << what << ": " << r.message;
    } else {
      EXPECT_FALSE(r.si.has_value()) << what << ": read as " << r.si.value_or(0);
      EXPECT_NE(r.message.find(c.refusal), std::string::npos) << what << ": " << r.message;
    }
  }
}

}  // namespace
