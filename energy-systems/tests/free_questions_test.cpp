// Questions in free words (fixtures/free_questions.json), answered by the question reader and
// computed by the model. A question computes right when it is solved as the capability it belongs
// to, with exactly the values it states (compared in SI units) and the output it asks for as the
// target. The test prints every question that does not, and the share that does; it fails when
// that share falls below 80%.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ask/ask.h"
#include "engine/solve.h"
#include "lib/model.h"
#include "question_rows.h"

namespace {

constexpr double kShareRequired = 0.8;
constexpr std::size_t kRowsRequired = 60;
constexpr std::size_t kRowsPerTopic = 4;

using question_rows::asked_outputs;
using question_rows::difference;
using question_rows::field;
using question_rows::named_inputs;
using question_rows::outcome_value;
using question_rows::same_value;

const Json& table() { return question_rows::free_questions(); }

// The answer's capability, outcome and target as a row states them ("" for any target, "-" for
// none).
void expect_heading(const Json& a, const std::string& q, const char* capability, const char* outcome, const char* target) {
  const std::string all = json_to_text(a);
  EXPECT_EQ(field(a, "capability").text(), capability) << q << "\n" << all;
  EXPECT_EQ(field(a, "outcome").text(), outcome) << q << "\n" << all;
  if (std::string_view(target) == "-") {
    EXPECT_TRUE(field(a, "target").is_null()) << q << "\n" << all;
  } else if (*target) {
    EXPECT_EQ(json_to_text(field(a, "target")), json_to_text(Json::string(target))) << q << "\n" << all;
  }
}

// The inputs of an answer's form hold each value of a JSON object (compared in SI; texts exactly).
void expect_form_holds(const Json& form, const std::string& q, const char* values) {
  const JsonParseResult want = json_parse(values);
  ASSERT_TRUE(want.ok()) << values;
  for (const auto& [name, value] : want.value->members()) {
    const Json* g = form.find(name);
    EXPECT_TRUE(g != nullptr && same_value(*g, value)) << q << ": " << name << " holds " << (g ? json_to_text(*g) : "nothing");
  }
}

TEST(FreeQuestions, TableCoversEveryTopicWithCapabilitiesOfThePack) {
  const Pack& pack = model_data().pack;
  const auto& rows = field(table(), "rows").items();
  EXPECT_GE(rows.size(), kRowsRequired);
  std::map<std::string, std::size_t> per_topic;
  std::set<std::string> questions;
  for (const Json& row : rows) {
    const std::string& q = field(row, "q").text();
    EXPECT_TRUE(questions.insert(q).second) << "twice: " << q;
    ++per_topic[field(row, "topic").text()];
    const ProcedureSpec* p = find_procedure(pack.procedures, field(row, "capability").text());
    ASSERT_NE(p, nullptr) << q;
    for (const JsonMember& member : field(row, "inputs").members()) {
      const std::string& name = member.first;
      EXPECT_TRUE(std::any_of(p->inputs.begin(), p->inputs.end(), [&](const InputSpec& in) { return in.symbol == name; }))
          << q << ": no input " << name;
    }
    const std::vector<std::string> asked = asked_outputs(row);
    EXPECT_FALSE(asked.empty()) << q;
    for (const std::string& t : asked)
      EXPECT_TRUE(std::any_of(p->outputs.begin(), p->outputs.end(), [&](const OutputSpec& o) { return o.symbol == t; }))
          << q << ": no output " << t;
    // A documented question would be read from its form; the table holds free words only.
    for (const Json& form : pack.forms) EXPECT_NE(field(form, "q").text(), q);
  }
  EXPECT_EQ(per_topic.size(), 10u);
  for (const auto& [topic, count] : per_topic) EXPECT_GE(count, kRowsPerTopic) << topic;
}

TEST(FreeQuestions, EnoughComputeRight) {
  const Pack& pack = model_data().pack;
  const auto& rows = field(table(), "rows").items();
  std::size_t right = 0;
  std::string report;
  for (const Json& row : rows) {
    const std::string why = difference(row, answer_question(pack, field(row, "q").text()));
    if (why.empty()) {
      ++right;
    } else {
      report += "  " + field(row, "q").text() + "\n    " + why + "\n";
    }
  }
  const double share = rows.empty() ? 0.0 : static_cast<double>(right) / static_cast<double>(rows.size());
  std::printf("free questions computed right: %zu of %zu (%.1f%%)\n%s", right, rows.size(), 100.0 * share, report.c_str());
  EXPECT_GE(share, kShareRequired) << right << " of " << rows.size() << " compute right";
}

// An integer input takes any finite whole number, saturated to 64 bits, and its own range check
// refuses one out of range; a number with a fraction stays unplaced.
TEST(FreeQuestions, IntegerInputsAreRefusedByTheirRange) {
  const Pack& pack = model_data().pack;
  struct Case {
    const char* q;
    const char* outcome;
    const char* n;  // the value read, as JSON; "" when none
  };
  for (const Case& c : {Case{"what is the solar declination on day 1e16", "INVALID_INPUT", "10000000000000000"},
                        Case{"what is the solar declination on day 1e30", "INVALID_INPUT", "9223372036854775807"},
                        Case{"what is the solar declination on day 400", "INVALID_INPUT", "400"},
                        Case{"what is the solar declination on day 3.5", "NEEDS_INPUT", ""}}) {
    const Json a = answer_question(pack, c.q);
    EXPECT_EQ(field(a, "capability").text(), "energy_solar_declination") << c.q;
    EXPECT_EQ(field(a, "outcome").text(), c.outcome) << c.q;
    const Json& n = field(field(a, "inputs"), "n");
    EXPECT_EQ(n.is_null() ? std::string() : json_to_text(n), c.n) << c.q;
    if (std::string(c.outcome) == "INVALID_INPUT") {
      EXPECT_NE(field(a, "message").text().find("must be at most 366"), std::string::npos) << field(a, "message").text();
    }
  }
}

// Outputs that the asked words fit alike (declination in degrees and in radians): the first is the
// target, or the one named by what the answer is asked in or per, and the message names the others.
TEST(FreeQuestions, TiedOutputsComputeWithANote) {
  const Pack& pack = model_data().pack;
  struct Case {
    const char* q;
    const char* target;
    const char* message;
  };
  for (const Case& c :
       {Case{"what's the solar declination on day 172", "declination_deg",
             "Solar declination on a day of the year (declination_deg is taken; the asked words fit declination_rad as "
             "well)."},
        Case{"solar declination in radians on day 172", "declination_rad",
             "Solar declination on a day of the year (declination_rad is taken; the asked words fit declination_deg as "
             "well)."},
        Case{"what is the power of a balanced three-phase star load with 400 V line voltage, 10 A line current and pf 0.8",
             "P", "Balanced three-phase power from line quantities (P is taken; the asked words fit Q, S as well)."},
        Case{"emf per phase of a synchronous generator at 11 kV, 200 A, pf 0.9 and Xs 2 ohm", "E_phase",
             "Synchronous generator internal EMF, power angle and regulation (E_phase is taken; the asked words fit "
             "E_line as well)."},
        Case{"equation of time in seconds on day 100", "eot_s",
             "Equation of time (eot_s is taken; the asked words fit eot_min as well)."}}) {
    const Json a = answer_question(pack, c.q);
    EXPECT_EQ(field(a, "outcome").text(), "SOLVED") << c.q << "\n" << json_to_text(a);
    EXPECT_EQ(field(a, "target").text(), c.target) << c.q;
    EXPECT_EQ(field(a, "message").text(), c.message) << c.q;
  }
}

// A doubt of the reader quotes each text of the question it names cut: a text of more than 200
// characters by its first 200, "…" and its length (in quotes where the doubt quotes it), so that
// a long value never makes a long message; one row for each kind of doubt that quotes the question.
TEST(FreeQuestions, DoubtsQuoteTheQuestionCut) {
  const Pack& pack = model_data().pack;
  const auto repeated = [](const std::string& piece, std::size_t n) {
    std::string out;
    for (std::size_t k = 0; k < n; ++k) out += piece;
    return out;
  };
  const std::string digits = repeated("7", 300);
  struct Case {
    std::string q;
    std::string quoted;  // the text of the question the doubt names
    bool in_quotes;
    std::string before, after;  // the doubt around it
  };
  const std::string groups = "10" + repeated(" 000", 99) + " V";  // 400 characters
  const Case cases[] = {
      {"what is the real power of a three-phase star load at VL = " + groups + ", 10 A line current and pf 0.8", groups,
       false, "(", " is written in a form this reader does not read"},
      {"air density at hub height for temperature " + digits + " to 22 degC and pressure 1000 hPa",
       digits + " to 22 degC", false, "; ", " is a range, not one value"},
      {"what is the real power of a three-phase star load at " + repeated("1.2", 150) + " V, 10 A line current and pf 0.8",
       repeated("1.2", 150), false, "; ", " is written in a form this reader does not read"},
      {"Sun angles: latitude = 40, declination = 10, hour_angle = 1" + repeated("0", 400), "1" + repeated("0", 400),
       false, "the value ", " of hour_angle is not a finite number"},
      {"How many cells for a " + digits + " V, 5 kWh pack of 3.2 V, 100 Ah cells?", digits + " V", false,
       "the words around ", " and 3.2 V do not tell which is V_target and which is V_cell"},
      {"Faiman cell temperature: poa 800 W/m^2, wind speed 2 m/s, cell temperature " + digits +
           " degC. What is the cell temperature?",
       digits, false, "the words before ", " describe a result, not T_air"},
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, pf 0.8, Xs 1 ohm and armature resistance 0." +
           digits + " Ohm",
       "0." + digits + " Ohm", false, "Ra is written as ", ", which this reader does not read"},
      {"peukert run time at 5 A for test currents and times of [1, 10] and [100, 10] with exponent 1" +
           repeated(",000", 80),
       "1" + repeated(",000", 80), false, "; ", " is read as the number 1" + repeated("0", 199) + "\u2026 (241 characters)"},
      // An abbreviation the capability does not mention is named in index form (lower case).
      {"what is the real power of a three-phase load " + repeated("ABCD", 80) + " in star", repeated("abcd", 80), true,
       "the question asks about ", ", which this capability does not mention"},
      {"what is the " + repeated("wibble", 60) + " of a three-phase load at 400 V, 10 A and pf 0.8",
       repeated("wibble", 60), true, "the asked ", " is not a word of this capability"},
  };
  for (const Case& c : cases) {
    const std::string head = c.quoted.substr(0, 200);
    const std::string cut = (c.in_quotes ? "'" + head + "'" : head) + "\u2026 (" + std::to_string(c.quoted.size()) +
                            " characters)";
    const Json a = answer_question(pack, c.q);
    const std::string& message = field(a, "message").text();
    EXPECT_EQ(field(a, "outcome").text(), "NEEDS_INPUT") << c.q.substr(0, 80) << "\n" << message;
    EXPECT_NE(message.find(c.before + cut + c.after), std::string::npos) << c.q.substr(0, 80) << "\n" << message;
    EXPECT_EQ(message.find(c.quoted), std::string::npos) << c.q.substr(0, 80) << "\n" << message;
  }
}

// Questions the reader must never answer with a value the question does not state: each is read
// right and computed, or ends with a doubt (the values read stay in the answer's inputs for the
// form), or is refused by the capability itself. The answer's inputs and its request's inputs are
// one object, which is what the window fills its form from.
TEST(FreeQuestions, NeverSolvedWithAnotherValue) {
  const Pack& pack = model_data().pack;
  struct Case {
    const char* q;
    const char* capability;
    const char* outcome;
    const char* inputs;   // JSON object: values the answer's inputs must hold (compared in SI)
    const char* absent;   // inputs that must not be read, blank-separated
    const char* target;   // "" for any
    const char* message;  // a part of the message, "" for any
  };
  const char* short_line = "{\"Vr\": \"11 kV\", \"P\": \"2 MW\", \"pf\": 0.9, \"R\": \"1 ohm\", \"X\": \"2 ohm\"}";
  const Case cases[] = {
      // Values of one kind: a symbol before each, in either order, or "=" or a name and a comma;
      // names that follow the values, or a name between two values, give a doubt.
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagging, R 1 ohm X 2 ohm. What is the sending "
       "end voltage?",
       "energy_short_line", "SOLVED", short_line, "", "Vs", ""},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagging, X 2 ohm R 1 ohm. What is the sending "
       "end voltage?",
       "energy_short_line", "SOLVED", short_line, "", "Vs", ""},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagging, R = 1 ohm, X = 2 ohm. What is the "
       "sending end voltage?",
       "energy_short_line", "SOLVED", short_line, "", "Vs", ""},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagging, resistance 1 ohm reactance 2 ohm. What "
       "is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "{}", "", "Vs",
       "the words around 1 ohm and 2 ohm do not tell which is R and which is X"},
      {"How many cells for a 48 V, 5 kWh pack of 3.2 V, 100 Ah cells?", "energy_battery_pack_sizing", "NEEDS_INPUT",
       "{\"E_target\": \"5 kWh\", \"Q_cell\": \"100 Ah\"}", "", "",
       "the words around 48 V and 3.2 V do not tell which is V_target and which is V_cell"},
      {"How many cells for a 3.2 V, 100 Ah cell in a 48 V, 5 kWh pack?", "energy_battery_pack_sizing", "NEEDS_INPUT",
       "{}", "", "", "the words around 3.2 V and 48 V do not tell which is V_target and which is V_cell"},
      {"total cells for a 400 V pack of 3.7 V cells with 60 kWh pack energy and 50 Ah cell capacity",
       "energy_battery_pack_sizing", "SOLVED", "{\"V_target\": \"400 V\", \"V_cell\": \"3.7 V\"}", "", "N_cells", ""},
      // Numbers with digit groups and exponents glued to their unit are read whole, or not at all.
      {"slip of a 4 pole motor at 60 Hz running at 1,746 rpm", "energy_synchronous_speed", "SOLVED",
       "{\"n_r\": \"1746 rpm\"}", "", "slip", ""},
      {"what is the real power of a three-phase star load at 12,500.5 V line voltage, 10 A line current and pf 0.8",
       "energy_three_phase_power", "SOLVED", "{\"VL\": \"12500.5 V\"}", "", "P", ""},
      {"slip of a 4 pole motor at 60 Hz running at 1,74 rpm", "energy_synchronous_speed", "NEEDS_INPUT",
       "{\"n_r\": \"1,74 rpm\"}", "", "", "1,74 rpm is written in a form this reader does not read"},
      {"what is the voltage at 2 A of a single-diode model with photocurrent 5 A, saturation current 2e-10A, series "
       "resistance 0.1 ohm, shunt resistance 1000 ohm and nNsVth 1.3 V",
       "energy_single_diode_voltage", "SOLVED", "{\"I0\": \"2e-10 A\", \"I\": \"2 A\"}", "", "V", ""},
      {"what is the voltage at 2 A of a single-diode model with photocurrent 5 A, saturation current 2e-1.5A, series "
       "resistance 0.1 ohm, shunt resistance 1000 ohm and nNsVth 1.3 V",
       "energy_single_diode_voltage", "NEEDS_INPUT", "{}", "I0", "", "2e-1.5A is written in a form this reader does not read"},
      // The asked output: a fault's current is its phase current, a qualifier or a unit picks a twin.
      {"what is the fault current of a single line-to-ground fault with X1 0.1, X2 0.1 and X0 0.05", "energy_slg_fault",
       "SOLVED", "{\"X1\": 0.1}", "", "Ia", ""},
      {"what is the phase a current of a single line-to-ground fault with X1 0.1, X2 0.1 and X0 0.05",
       "energy_slg_fault", "SOLVED", "{}", "", "Ia", ""},
      {"what is the fault current of a line-to-line fault with X1 0.2, X2 0.2 and X0 0.1", "energy_ll_fault", "SOLVED",
       "{}", "", "Ib", ""},
      {"what is the fault current of a double line-to-ground fault with X1 0.1, X2 0.15 and X0 0.05",
       "energy_dlg_fault", "SOLVED", "{}", "", "Ib", ""},
      {"what is the neutral current of a single line-to-ground fault with X1 0.1, X2 0.1 and X0 0.05",
       "energy_slg_fault", "SOLVED", "{}", "", "In", ""},
      {"apparent power of transformer 1 with S1 630 kVA, vk1 6%, vkr1 1%, S2 400 kVA, vk2 4%, vkr2 1.5%, V_lv 400 V, P "
       "800 kW, Q 400 kvar",
       "energy_parallel_transformers", "SOLVED", "{\"S1\": \"630 kVA\"}", "", "S1_share", ""},
      {"apparent power delivered by transformer 2 with S1 630 kVA, vk1 6%, vkr1 1%, S2 400 kVA, vk2 4%, vkr2 1.5%, "
       "V_lv 400 V, P 800 kW, Q 400 kvar",
       "energy_parallel_transformers", "SOLVED", "{}", "", "S2_share", ""},
      {"what is the absolute air mass at zenith 60 and 850 hPa site pressure", "energy_air_mass", "SOLVED", "{}", "",
       "AM_absolute", ""},
      {"isothermal compression work in kWh per kg for hydrogen at 300 K, initial pressure 1 bar, final pressure 700 bar",
       "energy_hydrogen_isothermal_compression", "SOLVED", "{}", "", "w_kWh_per_kg", ""},
      {"turbine output in W at 7 m/s from the power curve wind speeds [3, 5, 8, 12, 25] and outputs [0, 150, 800, 2000, "
       "2000]",
       "energy_power_curve_output", "SOLVED", "{}", "", "P", ""},
      {"turbine output in kW at 7 m/s from the power curve wind speeds [3, 5, 8, 12, 25] and outputs [0, 150, 800, "
       "2000, 2000]",
       "energy_power_curve_output", "SOLVED", "{}", "", "P_kW", ""},
      // Clock times, as a row reads them.
      {"Solar position: latitude = 40, longitude = -105, n = 172, clock = 14:30, utc_offset = -7",
       "energy_solar_position", "SOLVED", "{\"clock\": \"14:30\"}", "", "", ""},
      {"Solar position: latitude = 40, longitude = -105, n = 172, clock = 9:45, utc_offset = -7",
       "energy_solar_position", "SOLVED", "{\"clock\": \"9:45\"}", "", "", ""},
      {"Solar position: latitude = 40, longitude = -105, n = 172, clock = 14:75, utc_offset = -7",
       "energy_solar_position", "INVALID_INPUT", "{\"clock\": \"14:75\"}", "", "", "its minutes must be from 00 to 59"},
      // A number that is not finite is kept as written and doubted, never replaced by a default.
      {"Sun angles: latitude = 40, declination = 10, hour_angle = 1e309", "energy_sun_angles", "NEEDS_INPUT",
       "{\"hour_angle\": \"1e309\"}", "", "", "the value 1e309 of hour_angle is not a finite number"},
      {"PVWatts losses: shading = 1e366%", "energy_pvwatts_losses", "NEEDS_INPUT", "{\"shading\": \"1e366%\"}", "", "",
       "the value 1e366% of shading is not a finite number"},
      // "%" only where a fraction is meant.
      {"sun elevation at latitude 2%, declination 10 and hour angle 30", "energy_sun_angles", "NEEDS_INPUT", "{}",
       "latitude", "", "latitude is a number in degrees: '%' after its value is not read"},
      {"Sun angles: latitude = 2%, declination = 10, hour_angle = 30", "energy_sun_angles", "NEEDS_INPUT", "{}",
       "latitude", "", "latitude is a number in degrees: '%' after its value is not read"},
      {"air mass at zenith 60%", "energy_air_mass", "NEEDS_INPUT", "{}", "zenith", "",
       "zenith is a number in degrees: '%' after its value is not read"},
      {"Solar position: latitude = 40, longitude = 10%, n = 172, clock = 12, utc_offset = 1", "energy_solar_position",
       "NEEDS_INPUT", "{}", "longitude", "", "longitude is a number in degrees"},
      {"Solar position: latitude = 40, longitude = 10, n = 172, clock = 12, utc_offset = 5%", "energy_solar_position",
       "NEEDS_INPUT", "{}", "utc_offset", "", "utc_offset is a number in hours"},
      {"frequency deviation with droops [0.05, 0.05], ratings [500, 500] and a load increase dP = 10%",
       "energy_droop_sharing", "NEEDS_INPUT", "{}", "dP", "", "dP is a number in MW"},
      {"single line-to-ground fault current with X1 = 10%, X2 = 0.1 and X0 = 0.05", "energy_slg_fault", "NEEDS_INPUT",
       "{}", "X1", "", "X1 is a number in per unit"},
      {"PVWatts losses: soiling = 2%, shading = 3%", "energy_pvwatts_losses", "SOLVED",
       "{\"soiling\": 0.02, \"shading\": 0.03}", "", "", ""},
      // Units the reader does not read are not taken for others.
      {"what is the dc power of a 3 kW array at 700 W/m2 effective irradiance, 40 degC cell temperature and gamma "
       "-0.004",
       "energy_pvwatts_dc", "NEEDS_INPUT", "{\"pdc0\": \"3 kW\"}", "G_eff", "", ""},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at 700 bar and 288 K with density 40 kg/m3",
       "energy_hydrogen_tank", "NEEDS_INPUT", "{\"V\": \"0.05 m^3\"}", "", "", ""},
      {"what is the real power of a three-phase load at 400 volts, 10 A and pf 0.8 in star", "energy_three_phase_power",
       "NEEDS_INPUT", "{\"IL\": \"10 A\"}", "VL", "", ""},
      {"what is the synchronous speed of a 4 pole machine at 50 hz", "energy_synchronous_speed", "NEEDS_INPUT", "{}", "f",
       "", ""},
  };
  for (const Case& c : cases) {
    const Json a = answer_question(pack, c.q);
    const std::string all = json_to_text(a);
    EXPECT_EQ(field(a, "capability").text(), c.capability) << c.q << "\n" << all;
    EXPECT_EQ(field(a, "outcome").text(), c.outcome) << c.q << "\n" << all;
    if (*c.target) { EXPECT_EQ(json_to_text(field(a, "target")), json_to_text(Json::string(c.target))) << c.q; }
    if (*c.message) { EXPECT_NE(field(a, "message").text().find(c.message), std::string::npos) << c.q << "\n" << all; }
    const Json& got = field(a, "inputs");
    EXPECT_TRUE(json_equal(got, field(field(a, "request"), "inputs"))) << c.q;
    expect_form_holds(got, c.q, c.inputs);
    std::istringstream absent(c.absent);
    for (std::string name; absent >> name;) EXPECT_EQ(got.find(name), nullptr) << c.q << ": " << name;
  }
}

// No question is answered with a wrong value or headline a user would take for right, and no
// value the reader doubts is a number in the answer: names listed before values pair with them
// in the order written; a sign written against a number is its sign; the target is an output of
// the quantity and unit asked, or none; a value read in part, a range, a power of ten written
// out, values of one kind the words do not tell apart, and a value written for an optional input
// in a unit not read, are each held as the text written, so that the form filled from the answer
// (its request's inputs) is refused by the capability when computed once.
TEST(FreeQuestions, NoWrongAnswerShownAsRight) {
  const Pack& pack = model_data().pack;
  struct Case {
    const char* q;
    const char* capability;
    const char* outcome;
    const char* inputs;  // JSON object: values the answer's inputs must hold (compared in SI; texts exactly)
    const char* absent;  // inputs that must not be read, blank-separated
    const char* target;  // "" for any, "-" for none
    bool refused;        // the request's inputs, computed once, are refused
  };
  const char* short_rx = "{\"R\": \"2 ohm\", \"X\": \"7 ohm\", \"Vr\": \"33 kV\", \"P\": \"10 MW\", \"pf\": 0.8}";
  const char* two_bus = "{\"R\": \"3 ohm\", \"X\": \"12 ohm\", \"Vs\": \"33 kV\", \"P\": \"10 MW\", \"Q\": \"5 Mvar\"}";
  const char* motor = "{\"R1\": \"0.5 ohm\", \"R2\": \"0.4 ohm\", \"X1\": \"1 ohm\", \"X2\": \"1.2 ohm\", \"Xm\": \"30 ohm\"}";
  const char* losses = "{\"S\": \"100 kVA\", \"P_core\": \"500 W\", \"P_cu_fl\": \"2000 W\"}";
  const char* peukert = "{\"currents\": [1, 10], \"times\": [100, 10], \"I\": \"5 A\"}";
  const std::string short_line = "Short line: receiving end voltage 33 kV, load 10 MW at pf 0.8, R 5 ohm, X 20 ohm. ";
  const std::string medium_line =
      "Medium line: receiving end voltage 132 kV, load 50 MW at pf 0.8, R 10 ohm, X 40 ohm, B 0.0003 S. ";
  const std::string long_line =
      "Long line: receiving end voltage 400 kV, load 500 MW at pf 0.95, R 10 ohm, X 120 ohm, B 0.0012 S. ";
  std::vector<std::string> asked;  // the questions of the three lines, kept for the table's pointers
  for (const std::string* line : {&short_line, &medium_line, &long_line})
    for (const char* end : {"Sending end current?", "Sending end voltage?", "Sending end power?", "Is?"})
      asked.push_back(*line + end);
  const Case cases[] = {
      // Names listed before values of one kind, in either order, with "respectively", with the
      // unit written once or the head of the last name shared.
      {"Short line: the line's resistance and reactance are 2 ohm and 7 ohm, receiving end voltage 33 kV, load 10 MW "
       "at pf 0.8. What is the sending end voltage?",
       "energy_short_line", "SOLVED", short_rx, "", "Vs", false},
      {"Short line: the line's reactance and resistance are 7 ohm and 2 ohm, receiving end voltage 33 kV, load 10 MW "
       "at pf 0.8. What is the sending end voltage?",
       "energy_short_line", "SOLVED", short_rx, "", "Vs", false},
      {"short line with receiving end voltage 33 kV and load 10 MW at pf 0.8; X and R are 7 ohm and 2 ohm "
       "respectively. What is the sending end voltage?",
       "energy_short_line", "SOLVED", short_rx, "", "Vs", false},
      {"R and X are 2 and 7 ohm for a short line with receiving end voltage 33 kV and load 10 MW at pf 0.8. What is "
       "the sending end voltage?",
       "energy_short_line", "SOLVED", short_rx, "", "Vs", false},
      {"two-bus load flow: sending end voltage 33 kV, line resistance and reactance of 3 ohm and 12 ohm, load 10 MW "
       "and 5 Mvar. What is the receiving end voltage?",
       "energy_two_bus_load_flow", "SOLVED", two_bus, "", "Vr", false},
      {"two-bus load flow: sending end voltage 33 kV, line reactance and resistance of 12 ohm and 3 ohm, load 10 MW "
       "and 5 Mvar. What is the receiving end voltage?",
       "energy_two_bus_load_flow", "SOLVED", two_bus, "", "Vr", false},
      {"what is the receiving end voltage of a line with 33 kV sending end voltage whose reactance and resistance are "
       "12 ohm and 3 ohm respectively, feeding 10 MW and 5 Mvar",
       "energy_two_bus_load_flow", "SOLVED", two_bus, "", "Vr", false},
      {"torque of a 4 pole induction motor at 400 V 50 Hz, stator and rotor resistances of 0.5 ohm and 0.4 ohm, X1 1 "
       "ohm, X2 1.2 ohm, Xm 30 ohm, slip 3%, star",
       "energy_induction_motor", "SOLVED", motor, "", "T", false},
      {"torque of a 4 pole induction motor at 400 V 50 Hz, rotor and stator resistances of 0.4 ohm and 0.5 ohm, X1 1 "
       "ohm, X2 1.2 ohm, Xm 30 ohm, slip 3%, star",
       "energy_induction_motor", "SOLVED", motor, "", "T", false},
      {"torque of a 4 pole induction motor at 400 V 50 Hz, stator and rotor resistances of 0.5 ohm and 0.4 ohm "
       "respectively, X1 1 ohm, X2 1.2 ohm, Xm 30 ohm, slip 3%, star",
       "energy_induction_motor", "SOLVED", motor, "", "T", false},
      {"A 100 kVA transformer has copper and core losses of 2000 W and 500 W. What is its maximum efficiency at pf 0.8?",
       "energy_transformer_max_efficiency", "SOLVED", losses, "", "efficiency_max_pct", false},
      {"A 100 kVA transformer has core and copper losses of 500 W and 2000 W respectively. What is its maximum "
       "efficiency at pf 0.8?",
       "energy_transformer_max_efficiency", "SOLVED", losses, "", "efficiency_max_pct", false},
      {"peukert run time at 5 A for test currents and times of [1, 10] and [100, 10]", "energy_peukert", "SOLVED",
       peukert, "", "runtime_h", false},
      {"peukert run time at 5 A for test times and currents of [100, 10] and [1, 10]", "energy_peukert", "SOLVED",
       peukert, "", "runtime_h", false},
      // Names that do not pair with the values one to one, and values or lists no words tell
      // apart: each input holds them all as written.
      {"Short line: resistance, reactance and length are 2 ohm and 7 ohm, receiving end voltage 33 kV, load 10 MW at pf "
       "0.8. What is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "{\"R\": \"2 ohm or 7 ohm\", \"X\": \"2 ohm or 7 ohm\"}", "", "Vs", true},
      {"How many cells for a 48 V, 5 kWh pack of 3.2 V, 100 Ah cells?", "energy_battery_pack_sizing", "NEEDS_INPUT",
       "{\"V_target\": \"48 V or 3.2 V\", \"V_cell\": \"48 V or 3.2 V\", \"E_target\": \"5 kWh\"}", "", "", true},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagging, resistance 1 ohm reactance 2 ohm. What "
       "is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "{\"R\": \"1 ohm or 2 ohm\", \"X\": \"1 ohm or 2 ohm\"}", "", "Vs", true},
      {"cell temperature by the Faiman model at 800 W/m^2, air from 18 degC to 22 degC and wind 2 m/s",
       "energy_cell_temperature_faiman", "NEEDS_INPUT", "{\"T_air\": \"18 degC or 22 degC\"}", "", "", true},
      {"peukert run time at 5 A from [1, 10] and [100, 10]", "energy_peukert", "NEEDS_INPUT",
       "{\"currents\": \"[1, 10] or [100, 10]\", \"times\": \"[1, 10] or [100, 10]\"}", "", "", true},
      // A sign written against a number after a name.
      {"sunrise at latitude 40, longitude -75 on day 172, UTC-5", "energy_sunrise_sunset", "SOLVED",
       "{\"utc_offset\": -5, \"longitude\": -75}", "", "sunrise_h", false},
      {"sunrise at latitude 40, longitude 77 on day 172, UTC+5.5", "energy_sunrise_sunset", "SOLVED",
       "{\"utc_offset\": 5.5}", "", "sunrise_h", false},
      // The sending-end current, voltage and power asked tersely of the three lines (the short
      // line's current is the one current it gives); a bare "Is?" names no quantity the reader
      // reads, so the reading asks.
      {asked[0].c_str(), "energy_short_line", "SOLVED", "{}", "", "I", false},
      {asked[1].c_str(), "energy_short_line", "SOLVED", "{}", "", "Vs", false},
      {asked[2].c_str(), "energy_short_line", "SOLVED", "{}", "", "Ps", false},
      {asked[3].c_str(), "energy_short_line", "NEEDS_INPUT", "{}", "", "-", false},
      {asked[4].c_str(), "energy_medium_line", "SOLVED", "{}", "", "Is", false},
      {asked[5].c_str(), "energy_medium_line", "SOLVED", "{}", "", "Vs", false},
      {asked[6].c_str(), "energy_medium_line", "SOLVED", "{}", "", "Ps", false},
      {asked[7].c_str(), "energy_medium_line", "NEEDS_INPUT", "{}", "", "-", false},
      {asked[8].c_str(), "energy_long_line", "SOLVED", "{}", "", "Is", false},
      {asked[9].c_str(), "energy_long_line", "SOLVED", "{}", "", "Vs", false},
      {asked[10].c_str(), "energy_long_line", "SOLVED", "{}", "", "Ps", false},
      {asked[11].c_str(), "energy_long_line", "NEEDS_INPUT", "{}", "", "-", false},
      // The unit asked in picks among the outputs of one quantity; in a unit none is in, none.
      {"how much hydrogen does an electrolyser produce in kg/h at 1000 A with 100 cells at 1.9 V",
       "energy_electrolyser", "SOLVED", "{\"I\": \"1000 A\"}", "", "H2_kg_h", false},
      {"how much hydrogen does an electrolyser produce in g/h at 1000 A with 100 cells at 1.9 V",
       "energy_electrolyser", "NEEDS_INPUT", "{}", "", "-", false},
      // "How much" of a thing asks for its amount: its mass, never its density.
      {"how much hydrogen is in a 50L tank at 700bar and 15degC", "energy_hydrogen_tank", "NEEDS_INPUT",
       "{\"V\": \"50 L\"}", "", "mass", false},
      // A value read in part, ranges and a power of ten written out: the text as written, never
      // one of its numbers (the lower end of "6-9 m/s" is no other input's value).
      {"maximum efficiency of a 2 000 kVA transformer with 500 W core loss, 2000 W full-load copper loss and pf 0.8",
       "energy_transformer_max_efficiency", "NEEDS_INPUT", "{\"S\": \"2 000 kVA\"}", "", "", true},
      {"cell temperature by the Faiman model at 800 W/m^2, 18 to 22 degC air and wind 2 m/s",
       "energy_cell_temperature_faiman", "NEEDS_INPUT", "{\"T_air\": \"18 to 22 degC\"}", "", "", true},
      {"cell temperature by the Faiman model at 800 W/m^2, 20 degC air and wind 6-9 m/s",
       "energy_cell_temperature_faiman", "NEEDS_INPUT", "{\"wind\": \"6-9 m/s\"}", "u0 u1", "", true},
      {"sunrise at latitude 40, longitude -75 on day 172, utc offset -5 to -4", "energy_sunrise_sunset", "NEEDS_INPUT",
       "{\"utc_offset\": \"-5 to -4\"}", "", "", true},
      {"single-diode voltage at 8 A with photocurrent 9 A, saturation current 3x10^-9 A, series resistance 0.3 ohm, "
       "shunt resistance 400 ohm and nNsVth 1.9 V",
       "energy_single_diode_voltage", "NEEDS_INPUT", "{\"I0\": \"3x10^-9 A\", \"I\": \"8 A\"}", "", "", true},
      // A value written for an optional input in a unit this reader does not read: that input holds
      // the text, so its default is never taken in its place.
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, pf 0.8, Xs 1 ohm and armature resistance 0.2 "
       "Ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "{\"Ra\": \"0.2 Ohm\"}", "", "", true},
      // One input given two values: it holds both, as written.
      {"Three-phase power: VL = 400 V, VL = 415 V, IL = 10 A, pf = 0.8, star. What is the real power?",
       "energy_three_phase_power", "NEEDS_INPUT", "{\"VL\": \"400 V or 415 V\", \"IL\": \"10 A\"}", "", "P", true},
      // A value whose words name the result is not taken for a required input, which stays to be
      // given.
      {"Faiman cell temperature: poa 800 W/m^2, wind speed 2 m/s, cell temperature 45 degC. What is the cell temperature?",
       "energy_cell_temperature_faiman", "NEEDS_INPUT", "{\"poa\": \"800 W/m^2\", \"wind\": \"2 m/s\"}", "T_air", "",
       false},
  };
  for (const Case& c : cases) {
    const Json a = answer_question(pack, c.q);
    expect_heading(a, c.q, c.capability, c.outcome, c.target);
    const Json& got = field(field(a, "request"), "inputs");
    expect_form_holds(got, c.q, c.inputs);
    std::istringstream absent(c.absent);
    for (std::string name; absent >> name;) EXPECT_EQ(got.find(name), nullptr) << c.q << ": " << name;
    if (!c.refused) continue;
    std::vector<NamedInput> inputs;
    for (const auto& [name, value] : got.members()) inputs.push_back(NamedInput{name, json_to_input(value)});
    const SolveOutcome o = solve(pack, c.capability, inputs, std::nullopt);
    EXPECT_EQ(o.outcome, "INVALID_INPUT") << c.q << ": " << o.message;
  }
}

// A row of a table of questions with what their answer and its form must be: the outcome, what the
// form holds, and the meaning one press of Compute on that form must compute.
struct EvidenceRow {
  const char* q;
  const char* capability;
  const char* outcome;
  const char* target;  // the answer's target, "" for any, "-" for none
  const char* form;    // JSON object: values the form must hold (compared in SI; texts exactly)
  const char* meant;   // JSON object: the inputs of the question's meaning; "" when one press must refuse
  const char* unsaid = "";  // a text the answer's message must not hold ("" for none)
};

// Each row's answer, its form, and one press of Compute on the form against the meaning's own solve.
void expect_evidence_rows(std::span<const EvidenceRow> cases) {
  const Pack& pack = model_data().pack;
  for (const EvidenceRow& c : cases) {
    const Json a = answer_question(pack, c.q);
    expect_heading(a, c.q, c.capability, c.outcome, c.target);
    if (*c.unsaid) {
      EXPECT_EQ(field(a, "message").text().find(c.unsaid), std::string::npos) << c.q << "\n" << json_to_text(a);
    }
    const Json& form = field(field(a, "request"), "inputs");
    expect_form_holds(form, c.q, c.form);
    // One press of Compute on the form.
    const SolveOutcome pressed = solve(pack, c.capability, named_inputs(form), std::nullopt);
    if (!*c.meant) {
      EXPECT_NE(pressed.outcome, "SOLVED") << c.q << ": one press computes the form";
      continue;
    }
    const JsonParseResult meant = json_parse(c.meant);
    ASSERT_TRUE(meant.ok()) << c.meant;
    const SolveOutcome right = solve(pack, c.capability, named_inputs(*meant.value), std::nullopt);
    ASSERT_EQ(right.outcome, "SOLVED") << c.q << ": " << right.message;
    ASSERT_EQ(pressed.outcome, "SOLVED") << c.q << ": " << pressed.message;
    for (const OutputRow& row : right.values) {
      const std::optional<Json> got = outcome_value(pressed, row.name);
      // A result that is a truth value ("clipped") compares as written.
      const bool same = got && (same_value(*got, row.value) || (row.value.is_bool() && json_to_text(*got) == json_to_text(row.value)));
      EXPECT_TRUE(same) << c.q << ": " << row.name << " = " << (got ? json_to_text(*got) : "nothing") << ", meant "
                        << json_to_text(row.value);
    }
  }
}

// A question is SOLVED only on evidence the reader can name, and the form it fills is never one
// press of Compute away from a value the question withdrew, negated or did not write: same-kind
// values listed after their names whatever stands between, choices in the words engineers write
// them in, negations and corrections, the headline told by what the question says happens to the
// quantity, characters that show nothing, numbers run together or given as "a or b", counts of
// what an input counts. Each row states the outcome, what the form holds, and the meaning the one
// press of Compute on that form must compute (none: it must refuse).
TEST(FreeQuestions, SolvedOnlyOnEvidence) {
  const char* short_line = R"({"Vr": "11 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})";
  const char* short_lead = R"({"Vr": "11 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm", "pf_type": "leading"})";
  const char* star_lead = R"({"VL": "400 V", "IL": "10 A", "pf": 0.8, "connection": "star", "pf_type": "leading"})";
  const char* gen_lead = R"({"VL": "480 V", "IL": "60 A", "pf": 0.8, "Xs": "1 ohm", "pf_type": "leading"})";
  const char* stack = R"({"I": "200 A", "N": 100, "V_cell": "0.7 V"})";
  const EvidenceRow cases[] = {
      // Names listed, then values of one kind, in the order written whatever stands between.
      {"Short line: the resistance and reactance of the line are 1 \u03a9 and 2 \u03a9, receiving end voltage 11 kV, "
       "load 2 MW at pf 0.9. What is the sending end voltage?",
       "energy_short_line", "SOLVED", "Vs", short_line, short_line},
      {"per-unit impedance of a line whose resistance and reactance per phase are 5 ohm and 20 ohm on a 100 MVA 132 kV "
       "base",
       "energy_per_unit_impedance", "SOLVED", "Z_pu", R"({"R": "5 ohm", "X": "20 ohm"})",
       R"({"R": "5 ohm", "X": "20 ohm", "S_base": "100 MVA", "V_base": "132 kV"})"},
      {"A 100 kVA transformer: the core loss and the full-load copper loss are 800 W and 1500 W. What is the load for "
       "its maximum efficiency at pf 0.8?",
       "energy_transformer_max_efficiency", "SOLVED", "load_fraction", R"({"P_core": "800 W", "P_cu_fl": "1500 W"})",
       R"({"S": "100 kVA", "P_core": "800 W", "P_cu_fl": "1500 W", "pf": 0.8})"},
      {"two-bus load flow: sending end voltage 33 kV, the reactance and the resistance of the line are 12 ohm and 3 "
       "ohm, load 10 MW and 5 Mvar. What is the receiving end voltage?",
       "energy_two_bus_load_flow", "SOLVED", "Vr", R"({"R": "3 ohm", "X": "12 ohm"})",
       R"({"Vs": "33 kV", "R": "3 ohm", "X": "12 ohm", "P": "10 MW", "Q": "5 Mvar"})"},
      {"terminal voltage of a battery with 4 V open-circuit voltage, series and polarization resistances of 10 mohm and "
       "20 mohm, 1000 F polarization capacitance, at 10 A after 60 s",
       "energy_battery_rc_discharge", "SOLVED", "V_terminal", R"({"R0": "10 mohm", "R1": "20 mohm"})",
       R"({"OCV": "4 V", "R0": "10 mohm", "R1": "20 mohm", "C1": "1000 F", "I": "10 A", "t": "60 s"})"},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9, the reactance of the line is 2 ohm and 1 ohm. "
       "What is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"R": "2 ohm or 1 ohm", "X": "2 ohm or 1 ohm"})", ""},
      // A choice written in another word, or in a short form next to its quantity.
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lead, R 1 ohm X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"pf_type": "leading"})", short_lead},
      {"Medium line: receiving end voltage 132 kV, load 50 MW at pf 0.8 (ldg), R 10 ohm, X 40 ohm, B 0.0003 S. What is "
       "the sending end voltage?",
       "energy_medium_line", "SOLVED", "Vs", R"({"pf_type": "leading"})",
       R"({"Vr": "132 kV", "P": "50 MW", "pf": 0.8, "R": "10 ohm", "X": "40 ohm", "B": "0.0003 S", "pf_type": "leading"})"},
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, 0.8 pf capacitive and Xs 1 ohm",
       "energy_synchronous_generator", "SOLVED", "E_line", R"({"pf_type": "leading"})", gen_lead},
      {"what is the reactive power of a three-phase star load at 400 V line voltage, 10 A line current and pf 0.8 lead",
       "energy_three_phase_power", "SOLVED", "Q", R"({"pf_type": "leading"})", star_lead},
      {"what is the real power of a three-phase wye load at 400 V line voltage, 10 A line current and pf 0.8",
       "energy_three_phase_power", "SOLVED", "P", R"({"connection": "star"})",
       R"({"VL": "400 V", "IL": "10 A", "pf": 0.8, "connection": "star"})"},
      {"torque of a 4 pole mesh connected induction motor at 400 V 50 Hz, R1 0.5 ohm, X1 1.2 ohm, R2 0.4 ohm, X2 1.2 "
       "ohm, Xm 30 ohm, slip 4%",
       "energy_induction_motor", "SOLVED", "T", R"({"connection": "delta"})",
       R"({"VL": "400 V", "f": "50 Hz", "poles": 4, "R1": "0.5 ohm", "X1": "1.2 ohm", "R2": "0.4 ohm", "X2": "1.2 ohm",
           "Xm": "30 ohm", "slip": 0.04, "connection": "delta"})"},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagg, R 1 ohm X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"pf_type": "lagg"})", ""},
      {"air mass at zenith 60 by the Gueymard model", "energy_air_mass", "NEEDS_INPUT", "", R"({"model": "gueymard"})", ""},
      // A negated choice: the stated one, or the row holds what the question writes.
      {"what is the reactive power of a three-phase star load at 400 V, 10 A and pf 0.8, not lagging but leading",
       "energy_three_phase_power", "SOLVED", "Q", R"({"pf_type": "leading"})", star_lead},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 leading (not lagging), R 1 ohm X 2 ohm. What is "
       "the sending end voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"pf_type": "leading"})", short_lead},
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, pf 0.8 which is leading, not lagging, and Xs 1 "
       "ohm",
       "energy_synchronous_generator", "SOLVED", "E_line", R"({"pf_type": "leading"})", gen_lead},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9, not lagging, R 1 ohm X 2 ohm. What is the sending "
       "end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"pf_type": "not lagging"})", ""},
      // A correction: the corrected value, named in the message.
      {"terminal voltage of a battery with OCV 4 V, R0 = 0.5 ohm, I mean 0.05 ohm, R1 20 mohm, C1 1000 F at 10 A after "
       "60 s",
       "energy_battery_rc_discharge", "SOLVED", "V_terminal", R"({"R0": "0.05 ohm"})",
       R"({"OCV": "4 V", "R0": "0.05 ohm", "R1": "20 mohm", "C1": "1000 F", "I": "10 A", "t": "60 s"})"},
      {"Short line: Vr = 11 kV, sorry, 33 kV, load 2 MW at pf 0.9, R 1 ohm, X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"Vr": "33 kV"})",
       R"({"Vr": "33 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})"},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at p = 200 bar, sorry, 300 bar and 288 K",
       "energy_hydrogen_tank", "SOLVED", "mass", R"({"p": "300 bar"})", R"({"V": "0.05 m^3", "p": "300 bar", "T": "288 K"})"},
      {"real power of a three-phase star load with VL = 400 V, IL = 16 A, I mean 18 A, pf 0.8", "energy_three_phase_power",
       "SOLVED", "P", R"({"IL": "18 A"})", R"({"VL": "400 V", "IL": "18 A", "pf": 0.8, "connection": "star"})"},
      {"what is the solar declination on day 172, I mean day 173", "energy_solar_declination", "SOLVED", "", R"({"n": 173})",
       R"({"n": 173})"},
      {"air mass at zenith 60 degrees, no wait, 65", "energy_air_mass", "SOLVED", "", R"({"zenith": 65})",
       R"({"zenith": 65})"},
      // A negated number: the stated one, or the row holds what the question writes.
      {"air mass at zenith not 30 but 20", "energy_air_mass", "SOLVED", "", R"({"zenith": 20})", R"({"zenith": 20})"},
      {"sun elevation at latitude 40, declination 10 (not 12) and hour angle 30", "energy_sun_angles", "SOLVED",
       "elevation_deg", R"({"declination": 10})", R"({"latitude": 40, "declination": 10, "hour_angle": 30})"},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9, R not 1 ohm, X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"R": "not 1 ohm"})", ""},
      // The headline: the output whose meaning holds what the question says happens to it.
      {"how much hydrogen is fed to a fuel cell stack of 100 cells at 200 A and 0.7 V", "energy_fuel_cell_stack", "SOLVED",
       "H2_fed_kg_s", stack, stack},
      {"how much hydrogen must be supplied to a fuel cell stack with 100 cells at 200 A and 0.7 V",
       "energy_fuel_cell_stack", "SOLVED", "H2_fed_kg_s", stack, stack},
      {"how much hydrogen does a fuel cell stack with 100 cells use at 200 A and 0.7 V", "energy_fuel_cell_stack",
       "SOLVED", "H2_kg_s", stack, stack},
      {"how much hydrogen is stored in a 50 L tank at 700 bar and 288 K", "energy_hydrogen_tank", "SOLVED", "mass",
       R"({"V": "50 L"})", R"({"V": "50 L", "p": "700 bar", "T": "288 K"})"},
      {"how much hydrogen does an electrolyser with 100 cells produce at 1000 A and 1.9 V", "energy_electrolyser",
       "SOLVED", "H2_kg_s", R"({"N": 100})", R"({"I": "1000 A", "N": 100, "V_cell": "1.9 V"})"},
      {"how much hydrogen is released by a fuel cell stack with 100 cells at 200 A and 0.7 V", "energy_fuel_cell_stack",
       "NEEDS_INPUT", "-", stack, stack},
      // Characters that show nothing are dropped; numbers run together or given as "a or b" are held
      // as written.
      {"real power of a three-phase star load with VL = 4\u200b15 V, IL = 10 A, pf 0.\u200b8", "energy_three_phase_power",
       "SOLVED", "P", R"({"VL": "415 V", "pf": 0.8})",
       R"({"VL": "415 V", "IL": "10 A", "pf": 0.8, "connection": "star"})"},
      {"Short line: receiving end voltage 1\ufeff1 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"Vr": "11 kV"})", short_line},
      {"internal emf of a synchronous generator with VL 48\u00ad0 V, IL 60 A, pf 0.8 and Xs 1 ohm",
       "energy_synchronous_generator", "SOLVED", "E_line", R"({"VL": "480 V"})",
       R"({"VL": "480 V", "IL": "60 A", "pf": 0.8, "Xs": "1 ohm"})"},
      {"real power of a three-phase star load with VL = 4 15 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "4 15 V"})", ""},
      {"real power of a three-phase star load with VL = 4\u2009""15 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "4 15 V"})", ""},
      {"real power of a three-phase star load with VL = 400 V or 415 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "400 V or 415 V"})", ""},
      {"what is the mass of hydrogen in a tank of V = 0.05 m^3 or 0.06 m^3 at 700 bar and 288 K", "energy_hydrogen_tank",
       "NEEDS_INPUT", "mass", R"({"V": "0.05 m^3 or 0.06 m^3"})", ""},
      {"Short line: Vr = 11 kV, load 2 MW at pf 0.9, R = 1 ohm or 2 ohm, X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"R": "1 ohm or 2 ohm"})", ""},
      {"Short line: receiving end voltage 1 1 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"Vr": "1 1 kV"})", ""},
      {"internal emf of a synchronous generator with VL 48\u00a00 V, IL 60 A, pf 0.8 and Xs 1 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "", R"({"VL": "48 0 V"})", ""},
      // A count before the word for what an input counts.
      {"how much hydrogen does a stack of 60 cells use at 200 A and 0.7 V", "energy_fuel_cell_stack", "SOLVED", "H2_kg_s",
       R"({"N": 60})", R"({"I": "200 A", "N": 60, "V_cell": "0.7 V"})"},
      {"how much hydrogen does a fuel cell stack made of 50 cells use at 200 A and 0.7 V", "energy_fuel_cell_stack",
       "SOLVED", "H2_kg_s", R"({"N": 50})", R"({"I": "200 A", "N": 50, "V_cell": "0.7 V"})"},
      {"electrical power of a stack of 60 cells at 0.7 V and 200 A", "energy_stack_electrical_power", "SOLVED", "",
       R"({"N": 60})", R"({"I": "200 A", "N": 60, "V_cell": "0.7 V"})"},
  };
  expect_evidence_rows(cases);
}

// Every word that states a quantity is accounted for: a value restated more than once is the one
// that stands last; a duration goes to an input that counts hours, converted exactly, and in words
// it is held as written; a part or multiple of another value, a number in words and a bound or a
// peak in place of a value are held as written on the input they concern, so that one press of
// Compute refuses them and never computes with the value they qualify or the input's default.
TEST(FreeQuestions, EveryQuantityWordAccountedFor) {
  const char* star = R"({"VL": "400 V", "IL": "10 A", "pf": 0.8, "connection": "star"})";
  const char* aep = R"({"speeds": [3, 6, 9, 12, 25], "powers": [0, 200, 900, 1500, 1500], "k": 2, "c": "8 m/s"})";
  const std::string weibull = " from a weibull with k 2, c 8 m/s and the power curve speeds [3, 6, 9, 12, 25] and outputs "
                              "[0, 200, 900, 1500, 1500]";
  const std::string q_days = "how much energy over 3 days" + weibull + "?", q_week = "energy in a week" + weibull,
                    q_minutes = "energy in 90 minutes" + weibull, q_hours = "energy over 12 hours" + weibull,
                    q_words = "energy over three days" + weibull, q_for_one = "energy for one day" + weibull;
  const auto with_hours = [&](const char* hours) { return std::string(aep).substr(0, std::string(aep).size() - 1) + ", \"hours\": " + hours + "}"; };
  const std::string h72 = with_hours("72"), h168 = with_hours("168"), h15 = with_hours("1.5"), h12 = with_hours("12"),
                    h24 = with_hours("24");
  const EvidenceRow cases[] = {
      // Restatements composed: the value that stands last.
      {"real power of a three-phase star load with VL = 400 V, sorry, 415 V, I mean 440 V, IL = 10 A, pf 0.8",
       "energy_three_phase_power", "SOLVED", "P", R"({"VL": "440 V"})",
       R"({"VL": "440 V", "IL": "10 A", "pf": 0.8, "connection": "star"})"},
      {"air mass at zenith not 30 but 20, sorry, 25", "energy_air_mass", "SOLVED", "", R"({"zenith": 25})", R"({"zenith": 25})"},
      {"Short line: Vr = 11 kV (not 33 kV), sorry, 22, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"Vr": "22 kV"})",
       R"({"Vr": "22 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})"},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at p = 200 bar, I mean 300 bar, sorry, 350 bar and 288 K",
       "energy_hydrogen_tank", "SOLVED", "mass", R"({"p": "350 bar"})", R"({"V": "0.05 m^3", "p": "350 bar", "T": "288 K"})"},
      {"sun elevation at latitude 40, declination 10 (not 12), sorry, 11 and hour angle 30", "energy_sun_angles", "SOLVED",
       "elevation_deg", R"({"declination": 11})", R"({"latitude": 40, "declination": 11, "hour_angle": 30})"},
      // Restated in other words than a correction: the input holds both, joined by "or".
      {"Short line: Vr = 11 kV, well, 33 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"Vr": "11 kV or 33 kV"})", ""},
      {"Short line: receiving end voltage 11 kV, well, 33 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending "
       "end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"Vr": "11 kV or 33 kV"})", ""},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at p = 200 bar, perhaps 300 bar and 288 K",
       "energy_hydrogen_tank", "NEEDS_INPUT", "mass", R"({"p": "200 bar or 300 bar"})", ""},
      {"real power of a three-phase star load with VL = 400 V, IL = 16 A, hmm, 18 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "16 A or 18 A"})", ""},
      // A duration on an input that counts hours, converted exactly; in words, held as written.
      {q_days.c_str(), "energy_weibull_aep", "SOLVED", "AEP_MWh", R"({"hours": 72})", h72.c_str()},
      {q_week.c_str(), "energy_weibull_aep", "SOLVED", "AEP_MWh", R"({"hours": 168})", h168.c_str()},
      {q_minutes.c_str(), "energy_weibull_aep", "SOLVED", "AEP_MWh", R"({"hours": 1.5})", h15.c_str()},
      {q_hours.c_str(), "energy_weibull_aep", "SOLVED", "AEP_MWh", R"({"hours": 12})", h12.c_str()},
      {q_for_one.c_str(), "energy_weibull_aep", "SOLVED", "AEP_MWh", R"({"hours": 24})", h24.c_str()},
      {q_words.c_str(), "energy_weibull_aep", "NEEDS_INPUT", "AEP_MWh", R"({"hours": "three days"})", ""},
      // A part or multiple of another value: the input it concerns holds the words as written.
      {"what is the internal emf of an 11 kV synchronous generator rated 250 A running at half its rated current, pf "
       "0.8 and Xs 2 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "", R"({"IL": "250 A, half its rated current"})", ""},
      {"real power of a three-phase star load at 400 V for a motor rated 40 A drawing a quarter of its rated current, pf "
       "0.85",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "40 A, a quarter of its rated current"})", ""},
      {"how much hydrogen does a fuel cell stack of 100 cells at 0.7 V use, rated 250 A at two thirds of its rating",
       "energy_fuel_cell_stack", "NEEDS_INPUT", "", R"({"I": "250 A, two thirds of its rating"})", ""},
      {"real power of a three-phase star load at 400 V, full-load current 180 A, at 75 % load, pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "180 A, 75 % load"})", ""},
      {"real power of a three-phase star load at 400 V line voltage, 80 A line current at 75 % load and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "80 A, 75 % load", "VL": "400 V"})", ""},
      {"real power of a three-phase star load at 400 V, IL = half of 120 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "half of 120 A"})", ""},
      {"real power of a three-phase star load at 400 V, line current 3 times 20 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "3 times 20 A"})", ""},
      {"terminal voltage of a battery with OCV 4 V, R0 10 mohm, R1 20 mohm, C1 1000 F at double 5 A after 60 s",
       "energy_battery_rc_discharge", "NEEDS_INPUT", "V_terminal", R"({"I": "double 5 A"})", ""},
      {"Short line: receiving end voltage 11 kV, load twice 1 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"P": "twice 1 MW"})", ""},
      {"how much hydrogen is in a tank of 0.05 m^3 at 50 % of 700 bar and 288 K", "energy_hydrogen_tank", "NEEDS_INPUT",
       "", R"({"p": "50 % of 700 bar"})", ""},
      // A number in words.
      {"how much hydrogen does a stack of five cells use at 200 A and 0.7 V", "energy_fuel_cell_stack", "NEEDS_INPUT", "",
       R"({"N": "five cells"})", ""},
      {"real power of a three-phase star load at eleven kV, 10 A line current and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "eleven kV"})", ""},
      {"electrical power of an electrolyser stack of twenty cells at 1.9 V and 500 A", "energy_stack_electrical_power",
       "NEEDS_INPUT", "", R"({"N": "twenty cells"})", ""},
      // A bound or a peak in place of the value.
      {"real power of a three-phase star load at 400 V, at least 100 A and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "at least 100 A"})", ""},
      {"real power of a three-phase star load at 400 V, a peak current of 100 A and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "peak current of 100 A"})", ""},
      {"what is the hydrogen mass in a 0.05 m^3 tank at more than 700 bar and 288 K", "energy_hydrogen_tank",
       "NEEDS_INPUT", "", R"({"p": "more than 700 bar"})", ""},
      {"terminal voltage of a battery with OCV 4 V, R0 10 mohm, R1 20 mohm, C1 1000 F at up to 10 A after 60 s",
       "energy_battery_rc_discharge", "NEEDS_INPUT", "V_terminal", R"({"I": "up to 10 A"})", ""},
      // Words of the capability itself state no quantity of their own.
      {"what is the double line-to-ground fault current with X1 0.1, X2 0.15 and X0 0.05", "energy_dlg_fault", "SOLVED",
       "Ib", R"({"X1": 0.1})", R"({"X1": 0.1, "X2": 0.15, "X0": 0.05})"},
      {"real power of a three-phase star load with VL = 400 V, IL = 10 A, pf 0.8", "energy_three_phase_power", "SOLVED", "P",
       star, star},
  };
  expect_evidence_rows(cases);
}

// Numbers with a character inside them or with their digits grouped: a character that shows
// nothing is dropped and the number read whole; any other character between two digits, and digit
// groups that are not those of thousands, keep the whole text as written, doubted, never its
// tail; digits grouped by apostrophes are one number; a point that may group thousands ("5.000
// W") gives the input both readings, which one press refuses, unless another number of the
// question writes a decimal point ("0.8", "1,500"). Each row: the outcome, what the form holds,
// and one press of Compute against the meaning ("" when one press must refuse).
TEST(FreeQuestions, NumbersWithCharactersInsideOrGroupedDigits) {
  const char* star = R"({"VL": "415 V", "IL": "10 A", "pf": 0.8, "connection": "star"})";
  const char* short_line = R"({"Vr": "11 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})";
  const char* generator = R"({"VL": "480 V", "IL": "60 A", "pf": 0.8, "Xs": "1 ohm"})";
  const char* tank = R"({"V": "0.05 m^3", "p": "700 bar", "T": "288 K"})";
  const EvidenceRow cases[] = {
      // A sign of an expression between digits: the whole text, never its tail.
      {"real power of a three-phase star load with VL = 4*15 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "4*15 V"})", ""},
      {"internal emf of a synchronous generator with VL 480 V, IL 6/10 A, pf 0.8 and Xs 1 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "", R"({"IL": "6/10 A"})", ""},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at 7*100 bar and 288 K", "energy_hydrogen_tank", "NEEDS_INPUT",
       "", R"({"p": "7*100 bar"})", ""},
      // Characters that show nothing (Default_Ignorable_Code_Point) between digits.
      {"real power of a three-phase star load with VL = 4\ufe0f15 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "SOLVED", "P", R"({"VL": "415 V"})", star},
      {"Short line: receiving end voltage 1\ufe001 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"Vr": "11 kV"})", short_line},
      {"internal emf of a synchronous generator with VL 48\U000e01000 V, IL 60 A, pf 0.8 and Xs 1 ohm",
       "energy_synchronous_generator", "SOLVED", "E_line", R"({"VL": "480 V"})", generator},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at 7\u180b00 bar and 288 K", "energy_hydrogen_tank", "SOLVED",
       "mass", R"({"p": "700 bar"})", tank},
      {"real power of a three-phase star load with VL = 41\u034f5 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "SOLVED", "P", R"({"VL": "415 V"})", star},
      {"how much hydrogen does an electrolyser with 100 cells produce at 10\u200b00 A and 1.9 V", "energy_electrolyser",
       "SOLVED", "H2_kg_s", R"({"I": "1000 A"})", R"({"I": "1000 A", "N": 100, "V_cell": "1.9 V"})"},
      // Any other character between two digits: a combining mark, an enclosing mark, U+2800.
      {"real power of a three-phase star load with VL = 4\u030115 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "4\u030115 V"})", ""},
      {"Short line: receiving end voltage 1\u20dd1 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"Vr": "1\u20dd1 kV"})", ""},
      {"internal emf of a synchronous generator with VL 48\u28000 V, IL 60 A, pf 0.8 and Xs 1 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "", R"({"VL": "48\u28000 V"})", ""},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at 7\u030100 bar and 288 K", "energy_hydrogen_tank",
       "NEEDS_INPUT", "mass", R"({"p": "7\u030100 bar"})", ""},
      // Digits grouped by apostrophes: one number.
      {"A 1'500 kVA transformer has 1\u2019200 W core loss and 12'000 W full-load copper loss. What is its maximum "
       "efficiency at pf 0.8?",
       "energy_transformer_max_efficiency", "SOLVED", "efficiency_max_pct",
       R"({"S": "1500 kVA", "P_core": "1200 W", "P_cu_fl": "12000 W"})",
       R"({"S": "1500 kVA", "P_core": "1200 W", "P_cu_fl": "12000 W", "pf": 0.8})"},
      {"real power of a three-phase star load at 11'000 V line voltage, 10 A line current and pf 0.8",
       "energy_three_phase_power", "SOLVED", "P", R"({"VL": "11000 V"})",
       R"({"VL": "11 kV", "IL": "10 A", "pf": 0.8, "connection": "star"})"},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at 1'000 bar and 288 K", "energy_hydrogen_tank", "SOLVED",
       "mass", R"({"p": "1000 bar"})", R"({"V": "0.05 m^3", "p": "1000 bar", "T": "288 K"})"},
      {"how much hydrogen does an electrolyser with 100 cells produce at 1'000.5 A and 1.9 V", "energy_electrolyser",
       "SOLVED", "H2_kg_s", R"({"I": "1000.5 A"})", R"({"I": "1000.5 A", "N": 100, "V_cell": "1.9 V"})"},
      // Apostrophes between groups of other than three digits: the text as written.
      {"real power of a three-phase star load with VL = 4'15 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "4'15 V"})", ""},
      {"A 1'50 kVA transformer has 1200 W core loss and 12'0000 W full-load copper loss. What is its maximum efficiency "
       "at pf 0.8?",
       "energy_transformer_max_efficiency", "NEEDS_INPUT", "efficiency_max_pct",
       R"({"S": "1'50 kVA", "P_core": "1200 W", "P_cu_fl": "12'0000 W"})", ""},
      {"how much hydrogen does an electrolyser with 100 cells produce at 1'00 A and 1.9 V", "energy_electrolyser",
       "NEEDS_INPUT", "H2_kg_s", R"({"I": "1'00 A"})", ""},
      // A point that may group thousands, and nothing else in the question tells: both readings.
      {"maximum efficiency of a 100 kVA transformer with 5.000 W core loss, 20000 W full-load copper loss and pf 1",
       "energy_transformer_max_efficiency", "NEEDS_INPUT", "efficiency_max_pct", R"({"P_core": "5 W or 5000 W"})", ""},
      {"real power of a three-phase star load at 400 V, a current of 1.200 A and pf 1", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "1.2 A or 1200 A"})", ""},
      {"what is the mass of hydrogen in a tank of 1.000 L at 700 bar and 288 K", "energy_hydrogen_tank", "NEEDS_INPUT",
       "mass", R"({"V": "1 L or 1000 L"})", ""},
      {"air mass at zenith 60 and 1.000 hPa site pressure", "energy_air_mass", "NEEDS_INPUT", "",
       R"({"pressure": "1 hPa or 1000 hPa"})", ""},
      {"what is the synchronous speed of a 4 pole machine at 50.000 Hz", "energy_synchronous_speed", "NEEDS_INPUT", "",
       R"({"f": "50 Hz or 50000 Hz"})", ""},
      {"real power of a three-phase star load at 400 V and 10 A with pf 1.000", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"pf": "1 or 1000"})", ""},
      // Withdrawn, it does not matter how it reads; standing, its doubt goes with it.
      {"air mass at zenith not 30.000 but 20", "energy_air_mass", "SOLVED", "", R"({"zenith": 20})", R"({"zenith": 20})"},
      {"Short line: Vr = 11.000 kV, sorry, 33 kV, load 2 MW at pf 1, R 1 ohm X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"Vr": "33 kV"})",
       R"({"Vr": "33 kV", "P": "2 MW", "pf": 1, "R": "1 ohm", "X": "2 ohm"})"},
      {"air mass at zenith 60, no wait, 65.000", "energy_air_mass", "NEEDS_INPUT", "", R"({"zenith": "65 or 65000"})", ""},
      // A point followed by other than three digits elsewhere in the question: a decimal point.
      {"maximum efficiency of a 100 kVA transformer with 5.000 W core loss, 20000 W full-load copper loss and pf 0.8",
       "energy_transformer_max_efficiency", "SOLVED", "efficiency_max_pct", R"({"P_core": "5 W"})",
       R"({"S": "100 kVA", "P_core": "5 W", "P_cu_fl": "20000 W", "pf": 0.8})"},
      {"real power of a three-phase star load at 400 V, a current of 1.200 A and pf 0.8", "energy_three_phase_power",
       "SOLVED", "P", R"({"IL": "1.2 A"})", R"({"VL": "400 V", "IL": "1.2 A", "pf": 0.8, "connection": "star"})"},
      {"what is the mass of hydrogen in a tank of 1.000 L at 700 bar and 288.15 K", "energy_hydrogen_tank", "SOLVED",
       "mass", R"({"V": "1 L"})", R"({"V": "1 L", "p": "700 bar", "T": "288.15 K"})"},
      // Digits grouped by commas elsewhere: a decimal point too.
      {"maximum efficiency of a 1,500 kVA transformer with 5.000 W core loss, 20000 W full-load copper loss and pf 1",
       "energy_transformer_max_efficiency", "SOLVED", "efficiency_max_pct", R"({"S": "1500 kVA", "P_core": "5 W"})",
       R"({"S": "1500 kVA", "P_core": "5 W", "P_cu_fl": "20000 W", "pf": 1})"},
      {"real power of a three-phase star load at 11,000 V line voltage, 1.200 A line current and pf 1",
       "energy_three_phase_power", "SOLVED", "P", R"({"VL": "11000 V", "IL": "1.2 A"})",
       R"({"VL": "11 kV", "IL": "1.2 A", "pf": 1, "connection": "star"})"},
      {"what is the mass of hydrogen in a tank of 1,000 L at 1.200 bar and 288 K", "energy_hydrogen_tank", "SOLVED",
       "mass", R"({"V": "1000 L", "p": "1.2 bar"})", R"({"V": "1000 L", "p": "1.2 bar", "T": "288 K"})"},
      // Three digits after a point that do not end in "00", or after a lone "0": decimals.
      {"mean wind speed of a weibull distribution with shape factor 2 and scale factor 8 m/s at 1.225 kg/m^3",
       "energy_weibull_wind", "SOLVED", "v_mean", R"({"rho": "1.225 kg/m^3"})",
       R"({"k": 2, "c": "8 m/s", "rho": "1.225 kg/m^3"})"},
      {"what is the mass of hydrogen in a tank of 1.225 m^3 at 700 bar and 288 K", "energy_hydrogen_tank", "SOLVED",
       "mass", R"({"V": "1.225 m^3"})", R"({"V": "1.225 m^3", "p": "700 bar", "T": "288 K"})"},
      {"real power of a three-phase star load at 400 V, 10 A and pf 0.500", "energy_three_phase_power", "SOLVED", "P",
       R"({"pf": 0.5})", R"({"VL": "400 V", "IL": "10 A", "pf": 0.5, "connection": "star"})"},
      {"how much hydrogen does a fuel cell stack with 100 cells use at 200 A and 0.700 V", "energy_fuel_cell_stack",
       "SOLVED", "H2_kg_s", R"({"V_cell": "0.7 V"})", R"({"I": "200 A", "N": 100, "V_cell": "0.7 V"})"},
  };
  expect_evidence_rows(cases);
}


// A choice written in its own words with marks between them ("open-rack glass/glass",
// "PV/CDROM", "Kasten/Young") is that choice, and its marks are no words the question asks with;
// words that write no choice of the input leave it empty.
TEST(FreeQuestions, ChoiceWordsAcrossMarks) {
  const char* sapm = R"({"poa": "1000 W/m^2", "T_air": "10 degC", "wind": "1 m/s", "mount": "%s"})";
  static std::string meant[3];
  const char* mounts[] = {"open_rack_glass_glass", "close_mount_glass_glass", "insulated_back_glass_polymer"};
  for (std::size_t i = 0; i < 3; ++i) {
    meant[i] = sapm;
    meant[i].replace(meant[i].find("%s"), 2, mounts[i]);
  }
  const EvidenceRow rows[] = {
      {"cell temperature by the Sandia SAPM model at 1000 W/m^2 poa, 10 degC air, wind speed 1 m/s and an open-rack "
       "glass/glass array",
       "energy_cell_temperature_sapm", "SOLVED", "", R"({"mount": "open_rack_glass_glass"})", meant[0].c_str(), "'/'"},
      {"cell temperature by the Sandia SAPM model at 1000 W/m^2 poa, 10 degC air, wind speed 1 m/s for close-mount "
       "glass/glass modules",
       "energy_cell_temperature_sapm", "SOLVED", "", R"({"mount": "close_mount_glass_glass"})", meant[1].c_str()},
      {"cell temperature by the Sandia SAPM model at 1000 W/m^2 poa, 10 degC air, wind speed 1 m/s, insulated-back "
       "glass/polymer",
       "energy_cell_temperature_sapm", "SOLVED", "", R"({"mount": "insulated_back_glass_polymer"})", meant[2].c_str()},
      // No choice of the pack is "close mount glass polymer".
      {"cell temperature by the Sandia SAPM model at 1000 W/m^2 poa, 10 degC air, wind speed 1 m/s for close-mount "
       "glass/polymer modules",
       "energy_cell_temperature_sapm", "NEEDS_INPUT", "", R"({"wind": "1 m/s"})", ""},
      {"equation of time on day 100 by the PV/CDROM formula", "energy_equation_of_time", "SOLVED", "",
       R"({"method": "pvcdrom"})", R"({"n": 100, "method": "pvcdrom"})", "'/'"},
      {"air mass at zenith 60 by the Kasten/Young model", "energy_air_mass", "SOLVED", "AM_relative",
       R"({"model": "kastenyoung1989"})", R"({"zenith": 60, "model": "kastenyoung1989"})", "'/'"},
  };
  expect_evidence_rows(rows);
}

// Values of one kind whose words before them name no input are told apart by the words after
// them, up to the next value ("11 kV on the high-voltage side and 415 V on the low-voltage
// side"); a name written right before a value still binds first.
TEST(FreeQuestions, WordsAfterAValueTellItApart) {
  const char* loading = R"({"sn": "500 kVA", "V_hv": "11 kV", "V_lv": "415 V", "vk": 0.05, "vkr": 0.01, "P0": "1 kW",
                            "i0": 0.005, "P": "300 kW", "Q": "150 kvar"})";
  const EvidenceRow rows[] = {
      {"A 500 kVA transformer rated 11 kV on the high-voltage side and 415 V on the low-voltage side, vk 5%, vkr 1%, "
       "no-load loss 1 kW, no-load current 0.5%, carries 300 kW and 150 kvar. What is the low-voltage side voltage "
       "under load?",
       "energy_transformer_loading", "SOLVED", "", R"({"V_hv": "11 kV", "V_lv": "415 V"})", loading},
      {"A 500 kVA transformer has 11 kV on its high-voltage side and 415 V on its low-voltage side, vk 5%, vkr 1%, P0 1 "
       "kW, i0 0.5%, P 300 kW and Q 150 kvar. What is the low-voltage side voltage under load?",
       "energy_transformer_loading", "SOLVED", "", R"({"V_hv": "11 kV", "V_lv": "415 V"})", loading},
      {"By the power law, what is the wind speed at another height if the wind is 6 m/s with 20 m for the measurement "
       "height and 100 m for the target height?",
       "energy_wind_shear_power_law", "SOLVED", "v2", R"({"h1": "20 m", "h2": "100 m"})",
       R"({"v1": "6 m/s", "h1": "20 m", "h2": "100 m"})"},
      {"Wind speed by the logarithmic profile: 6 m/s measured, 20 m as the measurement height and 100 m as the target "
       "height, roughness length 0.1 m. What is the wind speed at h2?",
       "energy_wind_shear_log", "SOLVED", "v2", R"({"h1": "20 m", "h2": "100 m", "z0": "0.1 m"})",
       R"({"v1": "6 m/s", "h1": "20 m", "h2": "100 m", "z0": "0.1 m"})"},
      {"With 12 kV at the generator and 11 kV at the infinite bus, a transfer reactance of 5 ohm and 10 MW transferred, "
       "what is the power angle?",
       "energy_power_angle", "SOLVED", "delta_deg", R"({"V1": "11 kV", "V2": "12 kV"})",
       R"({"V1": "11 kV", "V2": "12 kV", "X": "5 ohm", "P": "10 MW"})"},
      {"PVWatts inverter: an inverter rated 6 kW DC fed with 4.2 kW DC from the array. What is the AC output?",
       "energy_pvwatts_inverter", "SOLVED", "", R"({"pdc": "4.2 kW", "pdc0": "6 kW"})", R"({"pdc": "4.2 kW", "pdc0": "6 kW"})"},
      // A name right before a value binds first, and words after it that name another input leave
      // it untold.
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9, resistance 1 ohm reactance 2 ohm. What is the "
       "sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"R": "1 ohm or 2 ohm", "X": "1 ohm or 2 ohm"})", ""},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "SOLVED", "Vs", R"({"R": "1 ohm", "X": "2 ohm"})",
       R"({"Vr": "11 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})"},
  };
  expect_evidence_rows(rows);
}

// A symbol written with a prime or an apostrophe right after it ("R2'", "X2′", "R2’": values
// referred to the other side) is that symbol, with "=" or without.
TEST(FreeQuestions, SymbolsWrittenWithAPrime) {
  const char* motor = R"({"VL": "400 V", "f": "50 Hz", "poles": 4, "R1": "0.5 ohm", "X1": "1.2 ohm", "R2": "0.25 ohm",
                          "X2": "0.9 ohm", "Xm": "30 ohm", "slip": 0.04, "connection": "star"})";
  const char* breakdown = R"({"VL": "400 V", "f": "50 Hz", "poles": 4, "R1": "0.5 ohm", "X1": "1.2 ohm", "R2": "0.25 ohm",
                              "X2": "0.9 ohm", "Xm": "30 ohm", "connection": "star"})";
  const char* rotor = R"({"R2": "0.25 ohm", "X2": "0.9 ohm"})";
  const EvidenceRow rows[] = {
      {"induction motor torque at 400 V 50 Hz, 4 poles, R1 = 0.5 \u03a9, X1 = 1.2 \u03a9, R2' = 0.25 \u03a9, X2' = 0.9 "
       "\u03a9, Xm 30 ohm, slip 4%, star connected",
       "energy_induction_motor", "SOLVED", "T", rotor, motor},
      {"induction motor torque at 400 V 50 Hz, 4 poles, R1 = 0.5 \u03a9, X1 = 1.2 \u03a9, R2\u2032 = 0.25 \u03a9, "
       "X2\u2032 = 0.9 \u03a9, Xm 30 ohm, slip 4%, star connected",
       "energy_induction_motor", "SOLVED", "T", rotor, motor},
      {"induction motor torque at 400 V 50 Hz, 4 poles, R1 0.5 ohm, X1 1.2 ohm, R2' 0.25 ohm, X2' 0.9 ohm, Xm 30 ohm, "
       "slip 4%, star connected",
       "energy_induction_motor", "SOLVED", "T", rotor, motor},
      {"breakdown torque of a 4 pole induction motor at 400 V 50 Hz, R1 0.5 ohm, X1 1.2 ohm, R2\u2019 0.25 ohm, "
       "X2\u2019 0.9 ohm, Xm 30 ohm, star connected",
       "energy_induction_max_torque", "SOLVED", "", rotor, breakdown},
      {"Transformer regulation from its equivalent circuit: S = 10 kVA, V1 = 1000 V, V2 = 100 V, Req' = 1 ohm, Xeq' = 2 "
       "ohm, Rc = 10000 ohm, Xm = 5000 ohm, load = 0.75, pf = 0.8. What is the voltage regulation?",
       "energy_transformer_performance", "SOLVED", "regulation_pct", R"({"Req": "1 ohm", "Xeq": "2 ohm"})",
       R"({"S": "10 kVA", "V1": "1000 V", "V2": "100 V", "Req": "1 ohm", "Xeq": "2 ohm", "Rc": "10000 ohm",
           "Xm": "5000 ohm", "load": 0.75, "pf": 0.8})"},
  };
  expect_evidence_rows(rows);
}

// What the reader doubts is true: a word of the capability's inputs' or results' meanings, or a
// unit it writes, is no foreign word ("real" of its real power, "kilogram" of "per kg"), a stop
// word is no asked word ("does"), a hyphenated word negates nothing ("no-load loss"), and a choice
// written in other words ("Y-connected") names its input's words ("load"), which then describe no
// result.
TEST(FreeQuestions, OnlyTrueDoubts) {
  const char* loading = R"({"sn": "630 kVA", "V_hv": "20 kV", "V_lv": "400 V", "vk": 0.06, "vkr": 0.012, "P0": "1.5 kW",
                            "i0": 0.003, "P": "400 kW", "Q": "150 kvar"})";
  const char* max_eff = R"({"S": "100 kVA", "P_core": "500 W", "P_cu_fl": "2000 W", "pf": 1})";
  const char* electrolyser = R"({"I": "1000 A", "N": 100, "V_cell": "1.9 V"})";
  const EvidenceRow rows[] = {
      // "does" is no asked word.
      {"How much does the cell temperature rise above 25 degC air at 1000 W/m^2 poa with 45 degC noct?",
       "energy_cell_temperature_noct", "NEEDS_INPUT", "-", R"({"noct": "45 degC"})",
       R"({"poa": "1000 W/m^2", "T_air": "25 degC", "noct": "45 degC"})", "'doe'"},
      {"How much does a 100 kVA transformer with 500 W core loss and 2000 W full-load copper loss at pf 0.8 lose at "
       "maximum efficiency?",
       "energy_transformer_max_efficiency", "NEEDS_INPUT", "-", R"({"P_core": "500 W"})",
       R"({"S": "100 kVA", "P_core": "500 W", "P_cu_fl": "2000 W", "pf": 0.8})", "'doe'"},
      {"How much does the wind speed change from 6 m/s at 10 m to a hub height of 100 m by the power law?",
       "energy_wind_shear_power_law", "NEEDS_INPUT", "-", R"({"v1": "6 m/s"})",
       R"({"v1": "6 m/s", "h1": "10 m", "h2": "100 m"})", "'doe'"},
      // "real" of a capability's real power.
      {"What is the real efficiency of a short line with receiving end voltage 11 kV, load 2 MW at pf 0.9, R 1 ohm and X "
       "2 ohm?",
       "energy_short_line", "SOLVED", "efficiency_pct", R"({"R": "1 ohm", "X": "2 ohm"})",
       R"({"Vr": "11 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})"},
      {"How much real power does a 500 kVA transformer with 11 kV on the high-voltage side and 415 V on the low-voltage "
       "side, vk 5%, vkr 1%, P0 1 kW, i0 0.5%, P 300 kW and Q 150 kvar lose?",
       "energy_transformer_loading", "NEEDS_INPUT", "", R"({"V_hv": "11 kV", "V_lv": "415 V"})",
       R"({"sn": "500 kVA", "V_hv": "11 kV", "V_lv": "415 V", "vk": 0.05, "vkr": 0.01, "P0": "1 kW", "i0": 0.005,
           "P": "300 kW", "Q": "150 kvar"})",
       "'real'"},
      {"What is the real power loss of a parallel transformer pair with S1 500 kVA, vk1 5%, vkr1 1%, S2 300 kVA, vk2 6%, "
       "vkr2 1.2%, V_lv 400 V, P 600 kW and Q 200 kvar?",
       "energy_parallel_transformers", "NEEDS_INPUT", "-", R"({"S1": "500 kVA", "S2": "300 kVA"})",
       R"({"S1": "500 kVA", "vk1": 0.05, "vkr1": 0.01, "S2": "300 kVA", "vk2": 0.06, "vkr2": 0.012, "V_lv": "400 V",
           "P": "600 kW", "Q": "200 kvar"})",
       "'real'"},
      // "no-load" negates nothing.
      {"For a 100 kVA transformer with a no-load loss of 500 W and a full-load copper loss of 2000 W at pf 1, what is the "
       "load for maximum efficiency?",
       "energy_transformer_max_efficiency", "SOLVED", "", R"({"P_core": "500 W"})", max_eff},
      {"A 630 kVA transformer, 20 kV on the high-voltage side and 400 V on the low-voltage side, vk 6%, vkr 1.2%, no-load "
       "loss 1.5 kW, no-load current 0.3%, supplies P 400 kW and Q 150 kvar. What is the total real loss?",
       "energy_transformer_loading", "SOLVED", "P_loss", R"({"P0": "1.5 kW", "i0": 0.003})", loading},
      {"SLG fault with X1 = 0.1, X2 = 0.1, X0 = 0.1 and a no-load voltage Vf = 1.0: what is the fault current Ia?",
       "energy_slg_fault", "NEEDS_INPUT", "Ia", R"({"Vf": 1.0})", R"({"X1": 0.1, "X2": 0.1, "X0": 0.1, "Vf": 1.0})", "'no'"},
      // "kilogram" of a capability that writes "per kg" and "kWh/kg".
      {"What is the isothermal work in kWh per kilogram to compress hydrogen with p1 1 bar, p2 700 bar at 300 K?",
       "energy_hydrogen_isothermal_compression", "SOLVED", "", R"({"p1": "1 bar", "p2": "700 bar"})",
       R"({"p1": "1 bar", "p2": "700 bar", "T": "300 K"})"},
      {"What is the isentropic compression work in kWh per kilogram for hydrogen with p1 30 bar, T1 300 K and p2 100 "
       "bar?",
       "energy_hydrogen_isentropic_compression", "SOLVED", "", R"({"p1": "30 bar", "p2": "100 bar"})",
       R"({"p1": "30 bar", "T1": "300 K", "p2": "100 bar"})"},
      {"Electrolyser: how much electricity per kilogram does it take with 100 cells at 1000 A and 1.9 V?",
       "energy_electrolyser", "SOLVED", "specific_energy_kWh_per_kg", R"({"N": 100})", electrolyser},
      // The connection's words ("load") name the choice written as "Y-connected".
      {"A Y-connected 11 kV load takes 200 A at pf 0.9. What is its real power?", "energy_three_phase_power", "SOLVED", "P",
       R"({"VL": "11 kV", "IL": "200 A", "connection": "star"})",
       R"({"VL": "11 kV", "IL": "200 A", "pf": 0.9, "connection": "star"})"},
      {"A Y-connected 400 V load takes 10 A at pf 0.8 leading. What is its reactive power?", "energy_three_phase_power",
       "SOLVED", "Q", R"({"VL": "400 V", "IL": "10 A", "connection": "star"})",
       R"({"VL": "400 V", "IL": "10 A", "pf": 0.8, "connection": "star", "pf_type": "leading"})"},
  };
  expect_evidence_rows(rows);
}

// Names tell values of one kind apart wherever they stand: a name after the second of two values
// joined by "and" or a comma, a list of names after words that name none of the values' inputs,
// a symbol that is a stop word ("I"), a unit word that begins an input's name ("30 hour angle");
// and "a, not b but c" says what the next value is.
TEST(FreeQuestions, NamesTellValuesApart) {
  const char* aoi = R"({"tilt": 30, "surface_azimuth": 180, "zenith": 50, "azimuth": 120})";
  const EvidenceRow cases[] = {
      {"isothermal compression work for hydrogen, initial pressure and final pressure are 20 bar and 700 bar, "
       "temperature 298 K",
       "energy_hydrogen_isothermal_compression", "SOLVED", "w", R"({"p1": "20 bar", "p2": "700 bar"})",
       R"({"p1": "20 bar", "p2": "700 bar", "T": "298 K"})"},
      {"efficiency of a 4 pole star-connected induction motor at 400V 50Hz with 3% slip, R1 and X1 are 0.4 ohm and 1 "
       "ohm, R2 0.3 ohm, X2 1 ohm and Xm 25 ohm",
       "energy_induction_motor", "SOLVED", "efficiency_pct", R"({"R1": "0.4 ohm", "X1": "1 ohm"})",
       R"({"VL": "400 V", "f": "50 Hz", "poles": 4, "R1": "0.4 ohm", "X1": "1 ohm", "R2": "0.3 ohm", "X2": "1 ohm",
           "Xm": "25 ohm", "slip": 0.03, "connection": "star"})"},
      {"angle of incidence where surface tilt and surface azimuth are 30 and 180, solar zenith 50 and solar azimuth 120",
       "energy_angle_of_incidence", "SOLVED", "aoi_deg", aoi, aoi},
      {"angle of incidence for surface tilt 30, surface azimuth 180, solar zenith 50 and 120 solar azimuth",
       "energy_angle_of_incidence", "SOLVED", "aoi_deg", aoi, aoi},
      {"isothermal compression work for hydrogen at 300 K, initial pressure 1 bar, 700 bar final pressure",
       "energy_hydrogen_isothermal_compression", "SOLVED", "w", R"({"p1": "1 bar", "p2": "700 bar"})",
       R"({"p1": "1 bar", "p2": "700 bar", "T": "300 K"})"},
      {"terminal voltage of a single-diode pv module where I and IL are 2 A and 5 A, saturation current 1e-10 A, series "
       "resistance 0 ohm, shunt resistance 1000 ohm and ideality factor 1 V",
       "energy_single_diode_voltage", "SOLVED", "V", R"({"I": "2 A", "IL": "5 A"})",
       R"({"I": "2 A", "IL": "5 A", "I0": "1e-10 A", "Rs": "0 ohm", "Rsh": "1000 ohm", "nNsVth": "1 V"})"},
      {"load fraction for maximum efficiency of a transformer where S and P_core are 100 kVA and 500 W, 2000 W full-load "
       "copper loss and pf 1",
       "energy_transformer_max_efficiency", "SOLVED", "load_fraction", R"({"S": "100 kVA", "P_core": "500 W", "P_cu_fl": "2000 W"})",
       R"({"S": "100 kVA", "P_core": "500 W", "P_cu_fl": "2000 W", "pf": 1})"},
      {"sun elevation at latitude 40 with declination 23.45 and 30 hour angle", "energy_sun_angles", "SOLVED",
       "elevation_deg", R"({"hour_angle": 30})", R"({"latitude": 40, "declination": 23.45, "hour_angle": 30})"},
      {"sunrise at latitude 60, 10 longitude, utc offset 1 on day 172", "energy_sunrise_sunset", "SOLVED", "",
       R"({"latitude": 60, "longitude": 10})", R"({"latitude": 60, "longitude": 10, "n": 172, "utc_offset": 1})"},
      {"thrust on the rotor of an actuator disc with axial induction factor 0.3, not 1.3475 kg/m^3 but 1.225 kg/m^3 air, "
       "80 m diameter and 12 m/s free-stream speed",
       "energy_actuator_disc", "SOLVED", "T", R"({"a": 0.3, "rho": "1.225 kg/m^3"})",
       R"({"a": 0.3, "rho": "1.225 kg/m^3", "D": "80 m", "v": "12 m/s"})"},
  };
  expect_evidence_rows(cases);
}

// Durations are values like any other on an input that counts hours: in seconds, minutes, hours,
// days, weeks, fortnights or years (of 8760 hours), converted exactly, a sum of two added, a
// range or a duration in words held as written, corrected, negated or given as "a or b" as volts
// are; and restatements compose through nested brackets. Each row: the outcome, what the form
// holds, and one press of Compute against the meaning ("" when one press must refuse).
TEST(FreeQuestions, DurationsAndNestedCorrections) {
  const std::string weibull = " from a weibull with k 2, c 8 m/s and the power curve speeds [3, 6, 9, 12, 25] and outputs "
                              "[0, 200, 900, 1500, 1500]";
  const std::string aep = R"({"speeds": [3, 6, 9, 12, 25], "powers": [0, 200, 900, 1500, 1500], "k": 2, "c": "8 m/s")";
  const auto q = [&](const char* period) { return "energy " + std::string(period) + weibull; };
  const auto hours = [&](const char* h) { return aep + ", \"hours\": " + h + "}"; };
  const auto held = [](const char* text) { return std::string(R"({"hours": ")") + text + "\"}"; };
  struct Row {
    std::string q;
    const char* outcome;
    std::string form, meant;
  };
  const Row rows[] = {
      // Units beyond days and weeks, converted exactly.
      {q("over a fortnight"), "SOLVED", R"({"hours": 336})", hours("336")},
      {q("in 2 fortnights"), "SOLVED", R"({"hours": 672})", hours("672")},
      {q("over 30 seconds"), "SOLVED", R"({"hours": 0.008333333333333333})", hours("0.008333333333333333")},
      {q("over 1 year"), "SOLVED", R"({"hours": 8760})", hours("8760")},
      {q("over 30 s"), "SOLVED", R"({"hours": 0.008333333333333333})", hours("0.008333333333333333")},
      {q("over 1 yr"), "SOLVED", R"({"hours": 8760})", hours("8760")},
      // A sum of two durations, added exactly.
      {q("over 3 days and 12 hours"), "SOLVED", R"({"hours": 84})", hours("84")},
      {q("over 1 hour and 10 minutes"), "SOLVED", R"({"hours": 1.1666666666666667})", hours("1.1666666666666667")},
      {q("over 2 h and 30 s"), "SOLVED", R"({"hours": 2.0083333333333333})", hours("2.0083333333333333")},
      // Corrected: the duration that stands, in the unit written with it or with the one it restates.
      {q("over 3 days, sorry, 2 days"), "SOLVED", R"({"hours": 48})", hours("48")},
      {q("over 8760 hours, sorry, 3 days"), "SOLVED", R"({"hours": 72})", hours("72")},
      {q("over 3 days, not 3 days but 4"), "SOLVED", R"({"hours": 96})", hours("96")},
      {q("over 3 days (sorry, 2 days (sorry, 1 day))"), "SOLVED", R"({"hours": 24})", hours("24")},
      // A range, a duration in words, a negation and two durations: held as written.
      {q("over 3-4 days"), "NEEDS_INPUT", held("3-4 days"), ""},
      {q("over 3 to 4 days"), "NEEDS_INPUT", held("3 to 4 days"), ""},
      {q("over two weeks"), "NEEDS_INPUT", held("two weeks"), ""},
      {q("over not 3 days"), "NEEDS_INPUT", held("not 3 days"), ""},
      {q("over 3 days or 4 days"), "NEEDS_INPUT", held("3 days or 4 days"), ""},
      // Corrections in nested brackets; arithmetic on a value held with its words.
      {"real power of a three-phase star load with VL = 400 V (sorry, 415 V (sorry, 440 V)), IL = 10 A, pf 0.8", "SOLVED",
       R"({"VL": "440 V"})", R"({"VL": "440 V", "IL": "10 A", "pf": 0.8, "connection": "star"})"},
      // (the percentage by which it changes is the value's: no number is left unplaced)
      {"real power of a three-phase star load with VL = 400 V, IL = 120 A reduced by 10 %, pf 0.8", "NEEDS_INPUT",
       R"({"IL": "120 A reduced by 10 %"})", ""},
  };
  std::vector<EvidenceRow> cases;
  for (const Row& r : rows) {
    const bool power = r.q.starts_with("real power");
    cases.push_back(EvidenceRow{r.q.c_str(), power ? "energy_three_phase_power" : "energy_weibull_aep", r.outcome,
                                power ? "P" : "AEP_MWh", r.form.c_str(), r.meant.c_str()});
  }
  expect_evidence_rows(cases);
}

// Numbers that label a thing or write a date state no value ("Site 7:", "ticket 4471", "bus 3",
// "21 June", "21.06.2024", "2024-06-21", "21/06"), and where an input takes a day of the year or a
// clock time the reading asks; two choices of one input written together or as alternatives leave
// it to the user (an optional one holds both); a name written right before or right after a value
// places it ("a hub at 80 m", "5 kW DC input rating", "roughness length 0.05 m"); the words of a
// part or multiple of a value hold on the input they concern, or on none ("at 75% load" where no
// input takes a load). Each row: the outcome, what the form holds and one press of Compute; the
// inputs the form must leave empty and a text the message must say.
TEST(FreeQuestions, IdentifiersDatesChoicesAndNames) {
  struct Row {
    EvidenceRow row;
    const char* absent;  // inputs the form must not hold, blank-separated
    const char* said;    // a text the message must hold ("" for none)
  };
  const char* sun = R"({"latitude": 40, "longitude": -3.7, "n": 172, "clock": 14.5, "utc_offset": 1})";
  const char* sunrise = R"({"latitude": 60, "longitude": 10, "n": 172, "utc_offset": 1})";
  const char* hour_angle = R"({"n": 172, "clock": 14.5, "longitude": 10, "utc_offset": 1})";
  const char* base = R"({"R_pu": 0.1, "X_pu": 0.2, "S_old": "50 MVA", "V_old": "11 kV", "S_new": "100 MVA", "V_new": "11 kV"})";
  const std::string sapm = "cell temperature by the Sandia SAPM model at 1000 W/m^2 poa, 10 degC air, wind speed 1 m/s for ";
  const std::string sapm_close_open = sapm + "close-mount open-rack glass/glass modules",
                    sapm_open_close = sapm + "open-rack close-mount glass/glass modules",
                    sapm_or = sapm + "open-rack or close-mount glass/glass modules",
                    sapm_either = sapm + "either open-rack or close-mount glass/glass modules",
                    sapm_slash = sapm + "open-rack/close-mount glass/glass modules",
                    sapm_and_or = sapm + "close-mount and/or open-rack glass/glass modules",
                    sapm_shared_first = sapm + "open-rack glass/glass or glass/polymer modules",
                    sapm_one = sapm + "open-rack glass/glass modules",
                    sapm_versus = sapm + "open-rack versus close-mount glass/glass modules",
                    sapm_neither = sapm + "neither open-rack nor close-mount glass/glass modules";
  const char* sapm_values = R"({"poa": "1000 W/m^2", "T_air": "10 degC", "wind": "1 m/s"})";
  const char* sapm_open_rack = R"({"poa": "1000 W/m^2", "T_air": "10 degC", "wind": "1 m/s", "mount": "open_rack_glass_glass"})";
  const Row rows[] = {
      // Labels: not placed, not counted as values no input takes; the word of a label is plain.
      {{"Site 7: sun position at latitude 40, longitude -3.7, day 172, clock 14.5 and utc offset 1. What is the solar "
        "elevation?",
        "energy_solar_position", "SOLVED", "", sun, sun, "could not be placed"},
       "", ""},
      {{"ticket 4471: sunrise at latitude 60, longitude 10, utc offset 1 on day 172", "energy_sunrise_sunset",
        "NEEDS_INPUT", "", sunrise, sunrise, "could not be placed"},
       "", ""},
      {{"bus 3: per-unit resistance and reactance on a new base: R_pu 0.1, X_pu 0.2, S_old 50 MVA, V_old 11 kV, S_new "
        "100 MVA, V_new 11 kV",
        "energy_per_unit_change_of_base", "NEEDS_INPUT", "", base, base, "could not be placed"},
       "", ""},
      {{"Case 2 - sunrise at latitude 60, longitude 10, utc offset 1 on day 172", "energy_sunrise_sunset", "NEEDS_INPUT",
        "", sunrise, sunrise, "could not be placed"},
       "", ""},
      {{"bus 3 has a per-unit resistance of 0.1 and a per-unit reactance of 0.2 on a 50 MVA, 11 kV old base and a 100 "
        "MVA, 11 kV new base. What are they on the new base?",
        "energy_per_unit_change_of_base", "NEEDS_INPUT", "", R"({"R_pu": 0.1, "X_pu": 0.2})", ""},
       "", "2 stated value(s) could not be placed"},
      {{"Problem 4: A 6 pole motor runs at 960 rpm on a 50 Hz supply. What is the slip?", "energy_synchronous_speed",
        "SOLVED", "", R"({"poles": 6, "n_r": "960 rpm", "f": "50 Hz"})",
        R"({"poles": 6, "n_r": "960 rpm", "f": "50 Hz"})", "could not be placed"},
       "", ""},
      // A word of the capability's result is no label: its value is one no input takes.
      {{"peukert run time at 5 A for test currents and times of [1, 10] and [100, 10] with exponent 2", "energy_peukert",
        "NEEDS_INPUT", "", R"({"I": "5 A"})", R"({"currents": [1, 10], "times": [100, 10], "I": "5 A"})"},
       "", "1 stated value(s) could not be placed"},
      // Dates: no clock time, no value of another input.
      {{"solar time and hour angle on June 21 at longitude 10, utc offset 1, day 172", "energy_solar_time_hour_angle",
        "NEEDS_INPUT", "", R"({"n": 172, "longitude": 10, "utc_offset": 1})", ""},
       "clock", ""},
      {{"hour angle from clock time on 21 June at longitude 10 with utc offset 1", "energy_solar_time_hour_angle",
        "NEEDS_INPUT", "", R"({"longitude": 10, "utc_offset": 1})", ""},
       "clock n", ""},
      {{"hour angle from clock time on the 21st of June at longitude 10 with utc offset 1",
        "energy_solar_time_hour_angle", "NEEDS_INPUT", "", R"({"longitude": 10, "utc_offset": 1})", ""},
       "clock n", ""},
      {{"sunrise on 21 June at latitude 60, longitude 10, utc offset 1 and day 172", "energy_sunrise_sunset",
        "NEEDS_INPUT", "", sunrise, sunrise, "could not be placed"},
       "", "the date '21 June' is not read for n"},
      // A date in digits is no clock time and no day of the year either: where an input takes one
      // the reading asks, and the form holds only the values stated.
      {{"hour angle from clock time on 21.06. at longitude 10 with utc offset 1", "energy_solar_time_hour_angle",
        "NEEDS_INPUT", "", R"({"longitude": 10, "utc_offset": 1})", ""},
       "clock n", "the date '21.06.' is not read for n or clock"},
      {{"hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5 on 21.06.", "energy_solar_time_hour_angle",
        "NEEDS_INPUT", "", hour_angle, hour_angle, "could not be placed"},
       "", "the date '21.06.' is not read for n or clock"},
      {{"on 21.06.2024 the hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5",
        "energy_solar_time_hour_angle", "NEEDS_INPUT", "", hour_angle, hour_angle, "could not be placed"},
       "", "the date '21.06.2024' is not read for n or clock"},
      {{"hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5 on 2024-06-21",
        "energy_solar_time_hour_angle", "NEEDS_INPUT", "", hour_angle, hour_angle, "could not be placed"},
       "", "the date '2024-06-21' is not read for n or clock"},
      {{"hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5 on 21/06", "energy_solar_time_hour_angle",
        "NEEDS_INPUT", "", hour_angle, hour_angle, "could not be placed"},
       "", "the date '21/06' is not read for n or clock"},
      {{"hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5 on 21/06/2024",
        "energy_solar_time_hour_angle", "NEEDS_INPUT", "", hour_angle, hour_angle, "could not be placed"},
       "", "the date '21/06/2024' is not read for n or clock"},
      {{"hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5 on 06/21", "energy_solar_time_hour_angle",
        "NEEDS_INPUT", "", hour_angle, hour_angle, "could not be placed"},
       "", "the date '06/21' is not read for n or clock"},
      {{"hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5 on June 21, 2024",
        "energy_solar_time_hour_angle", "NEEDS_INPUT", "", hour_angle, hour_angle, "could not be placed"},
       "", "the date 'June 21, 2024' is not read for n or clock"},
      {{"sunrise at latitude 60, longitude 10, utc offset 1 on 2024-06-21", "energy_sunrise_sunset", "NEEDS_INPUT", "",
        R"({"latitude": 60, "longitude": 10, "utc_offset": 1})", ""},
       "n", "the date '2024-06-21' is not read for n"},
      {{"what is the solar declination on 21/06/2024", "energy_solar_declination", "NEEDS_INPUT", "", "{}", ""},
       "n", "the date '21/06/2024' is not read for n"},
      // Where no input takes a date, a date in digits leaves the reading as it is; a number with a
      // point at the end of a sentence is no date.
      {{"On 21.06.2024 a 6 pole motor runs at 960 rpm on a 50 Hz supply. What is the slip?", "energy_synchronous_speed",
        "SOLVED", "", R"({"poles": 6, "n_r": "960 rpm", "f": "50 Hz"})", R"({"poles": 6, "n_r": "960 rpm", "f": "50 Hz"})"},
       "", ""},
      {{"hour angle at longitude 10.05 with utc offset 1, day 172 and clock 14.10.", "energy_solar_time_hour_angle",
        "SOLVED", "", R"({"n": 172, "clock": 14.1, "longitude": 10.05, "utc_offset": 1})",
        R"({"n": 172, "clock": 14.1, "longitude": 10.05, "utc_offset": 1})"},
       "", ""},
      // Two choices of one input, in either order, or written as alternatives with the words they
      // share written once: a required input is left to the user, an optional one holds both.
      {{sapm_close_open.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "(it needs: mount; several values of mount are written; "},
      {{sapm_open_close.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "(it needs: mount; several values of mount are written; "},
      {{sapm_or.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "(it needs: mount; several values of mount are written; "},
      {{sapm_either.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "several values of mount are written;"},
      {{sapm_slash.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "several values of mount are written;"},
      {{sapm_and_or.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "several values of mount are written;"},
      {{sapm_shared_first.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "several values of mount are written;"},
      {{sapm_versus.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "several values of mount are written;"},
      {{sapm_neither.c_str(), "energy_cell_temperature_sapm", "NEEDS_INPUT", "", sapm_values, ""},
       "mount", "several values of mount are written;"},
      {{"air mass at zenith 60 by the Gueymard 1993 or 2003 model", "energy_air_mass", "NEEDS_INPUT", "",
        R"({"zenith": 60, "model": "gueymard1993 or gueymard2003"})", ""},
       "", "(several values of model are written)"},
      {{"air mass at zenith 60 by the Kasten-Young or Kasten 1966 model", "energy_air_mass", "NEEDS_INPUT", "",
        R"({"zenith": 60, "model": "kastenyoung1989 or kasten1966"})", ""},
       "", "(several values of model are written)"},
      // One choice, with its words or marks between them, reads as it did.
      {{sapm_one.c_str(), "energy_cell_temperature_sapm", "SOLVED", "",
        R"({"mount": "open_rack_glass_glass"})", sapm_open_rack},
       "", ""},
      {{"air mass at zenith 60 by the Gueymard 2003 model", "energy_air_mass", "SOLVED", "",
        R"({"zenith": 60, "model": "gueymard2003"})", R"({"zenith": 60, "model": "gueymard2003"})"},
       "", ""},
      // A name right before or right after a value.
      {{"wind speed by the power law at a hub at 80 m from 6 m/s measured at 10 m", "energy_wind_shear_power_law",
        "SOLVED", "", R"({"h1": "10 m", "h2": "80 m"})", R"({"v1": "6 m/s", "h1": "10 m", "h2": "80 m"})"},
       "", ""},
      {{"wind speed at the hub by the power law: 6 m/s measured by an anemometer at 10 m, a hub at 80 m",
        "energy_wind_shear_power_law", "SOLVED", "", R"({"v1": "6 m/s", "h1": "10 m", "h2": "80 m"})",
        R"({"v1": "6 m/s", "h1": "10 m", "h2": "80 m"})"},
       "", ""},
      {{"PVWatts inverter output at 4 kW DC input and 5 kW DC input rating", "energy_pvwatts_inverter", "SOLVED", "",
        R"({"pdc": "4 kW", "pdc0": "5 kW"})", R"({"pdc": "4 kW", "pdc0": "5 kW"})"},
       "", ""},
      {{"PVWatts inverter output with a 5 kW DC input rating at 4 kW DC input", "energy_pvwatts_inverter", "SOLVED", "",
        R"({"pdc": "4 kW", "pdc0": "5 kW"})", R"({"pdc": "4 kW", "pdc0": "5 kW"})"},
       "", ""},
      {{"log profile wind speed at 80 m from 6 m/s at 10 m, roughness length 0.05 m", "energy_wind_shear_log",
        "NEEDS_INPUT", "", R"({"v1": "6 m/s", "z0": "0.05 m"})", ""},
       "h1 h2", ""},
      // The input a part or multiple concerns, or none.
      {{"real power of a three-phase star load at 400 V, line current one and a half times 20 A, pf 0.8",
        "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "400 V", "IL": "one and a half times 20 A"})", "",
        "does not mention"},
       "", "one and a half times 20 A states IL as a part"},
      {{"A 500 kVA transformer with 11 kV on the high-voltage side and 415 V on the low-voltage side, vk 5%, vkr 1%, "
        "no-load loss 1 kW and no-load current 0.5%. At 75% load it carries 300 kW and 150 kvar. What is the "
        "low-voltage side voltage?",
        "energy_transformer_loading", "NEEDS_INPUT", "", R"({"i0": 0.005, "vk": 0.05})", ""},
       "", "75% load states a part or multiple of another value"},
      {{"At 75% load, what is the synchronous speed of a 4 pole machine at 50 Hz?", "energy_synchronous_speed",
        "NEEDS_INPUT", "", R"({"f": "50 Hz", "poles": 4})", R"({"f": "50 Hz", "poles": 4})"},
       "", "75% load states a part or multiple of another value"},
  };
  std::vector<EvidenceRow> evidence;
  for (const Row& r : rows) evidence.push_back(r.row);
  expect_evidence_rows(evidence);
  const Pack& pack = model_data().pack;
  for (const Row& r : rows) {
    const Json a = answer_question(pack, r.row.q);
    const Json& form = field(field(a, "request"), "inputs");
    std::istringstream absent(r.absent);
    for (std::string name; absent >> name;) EXPECT_EQ(form.find(name), nullptr) << r.row.q << ": " << name;
    if (*r.said) {
      EXPECT_NE(field(a, "message").text().find(r.said), std::string::npos) << r.row.q << "\n" << json_to_text(a);
    }
  }
}

// Dates written in every way a date is written (digits with points, slashes or hyphens, in any
// order of day, month and year; the month's name or its abbreviation with the day before or after
// it, an ordinal, a year), for days and months of one and two digits, set into questions at their
// start, middle and end: no input takes a number of the date, a capability with an input that takes
// a day of the year or a clock time asks (quoting the date), and one press of Compute on the form
// computes only from the values the question states, or refuses. A capability without such an
// input reads the question as it would without the date. A number with a point at the end of a
// sentence stays a number.
TEST(FreeQuestions, DatesAreNoValuesInAnyShape) {
  const Pack& pack = model_data().pack;
  struct Date {
    int d, m, y;
  };
  const Date dates[] = {{21, 6, 2024}, {3, 11, 1999}, {30, 1, 2031}, {9, 9, 2024}, {12, 5, 2010}};
  const char* months[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                          "October", "November", "December"};
  const char* shorts[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  const auto ordinal = [](int d) {
    const char* suffix = (d % 10 == 1 && d != 11) ? "st" : (d % 10 == 2 && d != 12) ? "nd" : (d % 10 == 3 && d != 13) ? "rd" : "th";
    return std::to_string(d) + suffix;
  };
  const auto texts_of = [&](const Date& x) {
    char b[16][40];
    const std::string mon = months[x.m - 1], abbr = shorts[x.m - 1];
    std::snprintf(b[0], 40, "%02d.%02d.", x.d, x.m);
    std::snprintf(b[1], 40, "%d.%d.", x.d, x.m);
    std::snprintf(b[2], 40, "%02d.%02d.%d", x.d, x.m, x.y);
    std::snprintf(b[3], 40, "%d.%d.%02d", x.d, x.m, x.y % 100);
    std::snprintf(b[4], 40, "%d-%02d-%02d", x.y, x.m, x.d);
    std::snprintf(b[5], 40, "%02d-%02d-%d", x.d, x.m, x.y);
    std::snprintf(b[6], 40, "%02d/%02d", x.d, x.m);
    std::snprintf(b[7], 40, "%02d/%02d", x.m, x.d);
    std::snprintf(b[8], 40, "%02d/%02d/%d", x.d, x.m, x.y);
    std::snprintf(b[9], 40, "%d/%d/%02d", x.m, x.d, x.y % 100);
    std::snprintf(b[10], 40, "%d/%02d/%02d", x.y, x.m, x.d);
    std::snprintf(b[11], 40, "%02d-%02d", x.d, x.m);
    std::snprintf(b[12], 40, "%02d.%02d", x.d, x.m);  // after "on"
    std::snprintf(b[13], 40, "%d.%d.%d", x.y, x.m, x.d);
    std::snprintf(b[14], 40, "%02d/%d", x.m, x.y);
    std::snprintf(b[15], 40, "%d-%02d", x.y, x.m);
    std::vector<std::string> out(std::begin(b), std::begin(b) + 16);
    for (std::string t : {mon + " " + std::to_string(x.d) + ", " + std::to_string(x.y), std::to_string(x.d) + " " + mon + " " + std::to_string(x.y),
                          "the " + ordinal(x.d) + " of " + mon, mon + " " + ordinal(x.d), abbr + (abbr == mon ? " " : ". ") + std::to_string(x.d),
                          std::to_string(x.d) + " " + abbr + " " + std::to_string(x.y), mon + " " + std::to_string(x.y),
                          std::to_string(x.d) + ". " + mon + " " + std::to_string(x.y),
                          std::to_string(x.d) + "-" + abbr + "-" + std::to_string(x.y)})
      out.push_back(t);
    return out;
  };
  struct Template {
    std::string before, after;  // the question around the date
    const char* capability;
    const char* stated;  // the values the question states, as JSON
    bool dated;          // the capability has an input a date may state
  };
  const Template templates[] = {
      {"hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5 on ", "", "energy_solar_time_hour_angle",
       R"({"n": 172, "clock": 14.5, "longitude": 10, "utc_offset": 1})", true},
      {"on ", " the hour angle at longitude 10 with utc offset 1, day 172 and clock 14.5", "energy_solar_time_hour_angle",
       R"({"n": 172, "clock": 14.5, "longitude": 10, "utc_offset": 1})", true},
      {"hour angle from clock time on ", " at longitude 10 with utc offset 1", "energy_solar_time_hour_angle",
       R"({"longitude": 10, "utc_offset": 1})", true},
      {"sun position at latitude 40, longitude -3.7, utc offset 1, clock 14:30 on ", "", "energy_solar_position",
       R"({"latitude": 40, "longitude": -3.7, "utc_offset": 1, "clock": "14:30"})", true},
      {"sunrise on ", " at latitude 60, longitude 10, utc offset 1", "energy_sunrise_sunset",
       R"({"latitude": 60, "longitude": 10, "utc_offset": 1})", true},
      {"what is the solar declination on ", "?", "energy_solar_declination", "{}", true},
      {"On ", " a 6 pole motor runs at 960 rpm on a 50 Hz supply. What is the slip?", "energy_synchronous_speed",
       R"({"poles": 6, "n_r": "960 rpm", "f": "50 Hz"})", false},
  };
  std::size_t asked = 0;
  for (const Date& x : dates)
    for (const std::string& date : texts_of(x))
      for (const Template& t : templates) {
        const bool in_digits = date.find_first_not_of("0123456789./-") == std::string::npos;
        const std::string q = t.before + date + t.after;
        const Json a = answer_question(pack, q);
        const std::string all = json_to_text(a);
        ASSERT_EQ(field(a, "capability").text(), t.capability) << q << "\n" << all;
        const JsonParseResult stated = json_parse(t.stated);
        ASSERT_TRUE(stated.ok());
        const Json& form = field(field(a, "request"), "inputs");
        // The form holds only what the question states, with the values it states.
        for (const auto& [name, value] : form.members()) {
          const Json* want = stated.value->find(name);
          EXPECT_TRUE(want != nullptr && same_value(value, *want)) << q << ": " << name << " holds " << json_to_text(value);
        }
        const SolveOutcome pressed = solve(pack, t.capability, named_inputs(form), std::nullopt);
        const bool all_stated = form.members().size() == stated.value->members().size();
        if (t.dated) {
          ++asked;
          EXPECT_EQ(field(a, "outcome").text(), "NEEDS_INPUT") << q << "\n" << all;
          EXPECT_NE(field(a, "message").text().find("the date '"), std::string::npos) << q << "\n" << all;
        }
        if (!all_stated) {
          EXPECT_NE(pressed.outcome, "SOLVED") << q << ": one press computes the form";
          continue;
        }
        const SolveOutcome right = solve(pack, t.capability, named_inputs(*stated.value), std::nullopt);
        ASSERT_EQ(pressed.outcome, right.outcome) << q;
        for (const OutputRow& row : right.values) {
          const std::optional<Json> got = outcome_value(pressed, row.name);
          EXPECT_TRUE(got && same_value(*got, row.value)) << q << ": " << row.name;
        }
        // A date in digits leaves a capability that takes none as it is; a month's name is a word
        // the reading may ask about.
        if (!t.dated && in_digits) {
          EXPECT_EQ(field(a, "outcome").text(), "SOLVED") << q << "\n" << all;
        }
      }
  EXPECT_GT(asked, 500u);
  // A number with a point at the end of a sentence, whatever its digits, is the number.
  for (const char* clock : {"14.10", "21.06", "9.05", "12.12"}) {
    const std::string q = std::string("hour angle at longitude 10 with utc offset 1, day 172 and clock ") + clock + ".";
    const Json a = answer_question(pack, q);
    EXPECT_EQ(field(a, "outcome").text(), "SOLVED") << q << "\n" << json_to_text(a);
    EXPECT_TRUE(same_value(field(field(a, "inputs"), "clock"), Json::number(clock))) << q << "\n" << json_to_text(a);
  }
}

// Questions as long as the reader reads (values joined by "or", words no table holds, corrections,
// dates, lists, written again and again): the answer, its form and one press of Compute are those
// of the question's first words, and the message says each doubt once and stays short: a doubt
// it must say once, and at most 800 characters.
TEST(FreeQuestions, LongQuestionsGiveShortMessages) {
  struct Row {
    EvidenceRow row;
    std::string once;  // a doubt the message says exactly once
  };
  const auto repeated = [](int times, const std::function<std::string(int)>& part, const char* between) {
    std::string out;
    for (int k = 0; k < times; ++k) out += (k > 0 ? between : "") + part(k);
    return out;
  };
  const std::string ors = "VL = " + repeated(120, [](int) { return std::string("1 V"); }, " or ");
  const std::string unknown = "real power of a three-phase star load at 400 V, 10 A and pf 0.8 " +
                              repeated(120, [](int k) { return "zorb" + std::to_string(k) + " the"; }, " ");
  const std::string corrected = "real power of a three-phase star load at " +
                                repeated(60, [](int k) { return std::to_string(400 + k) + " V"; }, ", sorry, ") +
                                ", 10 A and pf 0.8";
  const std::string dated = "sun position at latitude 40, longitude -3.7, utc offset 1, clock 14.5 on " +
                            repeated(28, [](int k) { return std::to_string(k + 1) + ".06.2024"; }, ", ");
  const std::string lists = "peukert run time at 5 A for test currents and times of [1, 10] and [100, 10] " +
                            repeated(60, [](int k) { return "and [" + std::to_string(k) + ", " + std::to_string(k + 1) + "]"; }, " ");
  const Row rows[] = {
      {{ors.c_str(), "energy_synchronous_generator", "NEEDS_INPUT", "", R"({"VL": "1 V or 1 V"})", ""},
       "the words around 1 V and 1 V do not tell which is VL"},
      {{unknown.c_str(), "energy_three_phase_power", "NEEDS_INPUT", "",
        R"({"VL": "400 V", "IL": "10 A", "pf": 0.8, "connection": "star", "pf_type": "zorb0"})", ""},
       "the word 'zorb0' reads as no value of pf_type"},
      {{corrected.c_str(), "energy_three_phase_power", "SOLVED", "",
        R"({"VL": "459 V", "IL": "10 A", "pf": 0.8, "connection": "star"})",
        R"({"VL": "459 V", "IL": "10 A", "pf": 0.8, "connection": "star"})"},
       "459 V is taken for 400 V, 401 V"},
      {{dated.c_str(), "energy_solar_position", "NEEDS_INPUT", "",
        R"({"latitude": 40, "longitude": -3.7, "utc_offset": 1, "clock": 14.5})", ""},
       "the date '1.06.2024' is not read for n or clock"},
      {{lists.c_str(), "energy_peukert", "NEEDS_INPUT", "", R"({"I": "5 A"})", ""},
       "which list is which is not clear from the words before them"},
  };
  std::vector<EvidenceRow> evidence;
  for (const Row& r : rows) evidence.push_back(r.row);
  expect_evidence_rows(evidence);
  const Pack& pack = model_data().pack;
  for (const Row& r : rows) {
    const std::string m = field(answer_question(pack, r.row.q), "message").text();
    std::size_t said = 0;
    for (std::size_t at = m.find(r.once); at != std::string::npos; at = m.find(r.once, at + 1)) ++said;
    EXPECT_EQ(said, 1u) << r.row.q << "\n" << m;
    EXPECT_LE(m.size(), 800u) << r.row.q << "\n" << m;
  }
}

// Numbers written in decimal digits of other scripts, or mixing scripts, are read as the digits
// they stand for and then as any number: assigned, corrected, negated, with their unit, never a
// part of them ("4\u06615 V" is 415 V); a number that is no one value in them is held as written.
// Two numbers joined by a comma that are no digit groups ("pf 0,8": a decimal comma) are held as
// written, so that one press refuses them and never takes an optional input's default; digit
// groups ("1,746") stay one number. Each row: the outcome, what the form holds, and one press of
// Compute against the meaning ("" when one press must refuse).
TEST(FreeQuestions, DigitsOfOtherScriptsAndADecimalComma) {
  const char* star400 = R"({"VL": "400 V", "IL": "10 A", "pf": 0.8, "connection": "star"})";
  const char* star415 = R"({"VL": "415 V", "IL": "10 A", "pf": 0.8, "connection": "star"})";
  const char* tank350 = R"({"V": "0.05 m^3", "p": "350 bar", "T": "288 K"})";
  const EvidenceRow rows[] = {
      // Digits of other scripts: mathematical bold, full-width, Arabic-Indic, one inside ASCII digits.
      {"synchronous speed of a machine at 50 Hz with poles = 4, I mean poles = 𝟔", "energy_synchronous_speed",
       "NEEDS_INPUT", "", R"({"poles": "4 or 6", "f": "50 Hz"})", ""},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at p = 300 bar, I mean p = ３５０ bar and 288 K",
       "energy_hydrogen_tank", "NEEDS_INPUT", "", R"({"p": "300 bar or 350 bar"})", ""},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at p = 300 bar, sorry, ３５０ bar and 288 K",
       "energy_hydrogen_tank", "SOLVED", "mass", R"({"p": "350 bar"})", tank350},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at ３５０ bar and 288 K", "energy_hydrogen_tank", "SOLVED",
       "mass", R"({"p": "350 bar"})", tank350},
      {"synchronous speed of a 4 pole machine at 50 Hz, correction: poles = ٦", "energy_synchronous_speed",
       "NEEDS_INPUT", "", R"({"poles": 6, "f": "50 Hz"})", R"({"poles": 6, "f": "50 Hz"})"},
      {"real power of a three-phase star load with VL = 4١5 V, IL = 10 A, pf 0.8", "energy_three_phase_power", "SOLVED",
       "P", R"({"VL": "415 V"})", star415},
      {"real power of a three-phase star load with VL = 400 V, sorry, ４１５ V, IL = 10 A, pf 0.8",
       "energy_three_phase_power", "SOLVED", "P", R"({"VL": "415 V"})", star415},
      {"real power of a three-phase star load with VL = 400 V, IL = １０ A and pf ０.８", "energy_three_phase_power",
       "SOLVED", "P", star400, star400},
      {"air mass at zenith not ٣٠ but ٢٠", "energy_air_mass", "SOLVED", "", R"({"zenith": 20})", R"({"zenith": 20})"},
      {"sunrise at latitude 40, longitude -٧٥ on day 172, utc offset -5", "energy_sunrise_sunset", "SOLVED", "",
       R"({"longitude": -75})", R"({"latitude": 40, "longitude": -75, "n": 172, "utc_offset": -5})"},
      {"slip of a 4 pole motor at 60 Hz running at ١,٧٤٦ rpm", "energy_synchronous_speed", "SOLVED", "slip",
       R"({"n_r": "1746 rpm"})", R"({"f": "60 Hz", "poles": 4, "n_r": "1746 rpm"})"},
      // A bracketed list in digits of other scripts: read as written in ASCII digits.
      {"annual energy production with speeds [٣, ٦, ٩] and powers [0, 100, 400], k = 2, c 8 m/s",
       "energy_weibull_aep", "SOLVED", "AEP_MWh", R"({"speeds": [3, 6, 9], "powers": [0, 100, 400]})",
       R"({"speeds": [3, 6, 9], "powers": [0, 100, 400], "k": 2, "c": "8 m/s"})"},
      // No one value in digits of other scripts: held as written.
      {"cell temperature by the Faiman model at 800 W/m^2, 20 degC air and wind ٦-٩ m/s",
       "energy_cell_temperature_faiman", "NEEDS_INPUT", "", R"({"wind": "٦-٩ m/s"})", ""},
      {"what is the mass of hydrogen in a tank of 0.05 m^3 at p = ３．５ bar and 288 K", "energy_hydrogen_tank",
       "NEEDS_INPUT", "", R"({"p": "３．５ bar"})", ""},
      // A decimal comma: held as written, on a required input and on an optional one.
      {"real power of a three-phase star load with VL = 400 V, IL = 10 A, pf 0,8", "energy_three_phase_power",
       "NEEDS_INPUT", "", R"({"pf": "0,8"})", ""},
      {"real power of a three-phase star load with VL = 400 V, IL = 10 A, pf 0,800", "energy_three_phase_power",
       "NEEDS_INPUT", "", R"({"pf": "0,800"})", ""},
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, pf 0.8, Xs 1 ohm and armature resistance 0,2 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "", R"({"Ra": "0,2 ohm"})", ""},
      {"single line to ground fault current with X1 0.1, X2 0.1, X0 0.05 and prefault voltage Vf 1,05",
       "energy_slg_fault", "NEEDS_INPUT", "", R"({"Vf": "1,05"})", ""},
      // In brackets too, where it was read as a list of two.
      {"real power of a three-phase star load with VL = 400 V, IL = 10 A, pf (0,8)", "energy_three_phase_power",
       "NEEDS_INPUT", "", R"({"pf": "0,8"})", ""},
      {"internal emf of a synchronous generator with VL 480 V, IL 60 A, pf 0.8, Xs 1 ohm and Ra (0,2) ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "", R"({"Ra": "0,2"})", ""},
      // Digit groups stay one number.
      {"slip of a 4 pole motor at 60 Hz running at 1,746 rpm", "energy_synchronous_speed", "SOLVED", "slip",
       R"({"n_r": "1746 rpm"})", R"({"f": "60 Hz", "poles": 4, "n_r": "1746 rpm"})"},
  };
  expect_evidence_rows(rows);
}

}  // namespace

// Every word of a question covered: a word no table of the reader holds, written next to a value,
// makes it ask with the value's input holding the words as written, so that one press refuses
// (words that bound, change, relate or date a value; a word of the capability standing there; a
// bracket after the value); a condition on a stated input holds its clause; a neutral word, an
// abbreviation of a word of the capability, the words linking values and names leave it solved.
// Each row: the outcome, what the form holds, and one press of Compute against the meaning ("" when
// one press must refuse).
TEST(FreeQuestions, EveryWordCovered) {
  const char* star = R"({"VL": "400 V", "IL": "50 A", "pf": 0.8, "connection": "star"})";
  const char* tx = " transformer with 500 W core loss and 2000 W full-load copper loss at pf 0.8, what is the load for maximum efficiency?";
  const std::string q_over = std::string("For an over 100 kVA") + tx, q_nearly = std::string("For a nearly 100 kVA") + tx,
                    q_or_more = std::string("For a 100 kVA or more") + tx, q_peak = std::string("For a 100 kVA (peak)") + tx,
                    q_prev = std::string("For last year's 100 kVA") + tx, q_plain = std::string("For a 100 kVA") + tx;
  const EvidenceRow cases[] = {
      // Words that bound a value, before it or after it.
      {"real power of a three-phase star load at just under 400 V line voltage, 50 A line current and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "just under 400 V"})", ""},
      {"real power of a three-phase star load at 400 V line voltage, 50 A or more line current and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50 A or more"})", ""},
      {"real power of a three-phase star load at 400 V line voltage, 50 A max line current and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50 A max"})", ""},
      {"real power of a three-phase star load at 400 V line voltage, 50 A (upper limit) line current and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "50 A (upper limit)"})j", ""},
      {q_over.c_str(), "energy_transformer_max_efficiency", "NEEDS_INPUT", "", R"({"S": "over 100 kVA"})", ""},
      {q_nearly.c_str(), "energy_transformer_max_efficiency", "NEEDS_INPUT", "", R"({"S": "nearly 100 kVA"})", ""},
      {q_or_more.c_str(), "energy_transformer_max_efficiency", "NEEDS_INPUT", "", R"({"S": "100 kVA or more"})", ""},
      {q_peak.c_str(), "energy_transformer_max_efficiency", "NEEDS_INPUT", "", R"j({"S": "100 kVA (peak)"})j", ""},
      // Words that change, relate or date a value.
      {q_prev.c_str(), "energy_transformer_max_efficiency", "NEEDS_INPUT", "", R"({"S": "last year's 100 kVA"})", ""},
      {"real power of a three-phase star load at 400 V line voltage, an extra 50 A line current and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "extra 50 A"})", ""},
      {"real power of a three-phase star load with VL = 400 V, IL = 120 A reduced by 10 % and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "120 A reduced by 10 %"})", ""},
      // A word of the capability among a value's own words is no name of it.
      {"real power of a three-phase star load with a maximum of 400 V, 50 A line current and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "maximum of 400 V"})", ""},
      // A bracket that does not close, and a bare number joined to a value by "and", are the value's
      // words.
      {"real power of a three-phase star load with VL = 400 V (sorry, 415 V, IL = 10 A, pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V (sorry"})j", ""},
      {"energy over 3 days and 12 from a weibull with k 2, c 8 m/s and the power curve speeds [3, 6, 9, 12, 25] and "
       "outputs [0, 200, 900, 1500, 1500]",
       "energy_weibull_aep", "NEEDS_INPUT", "AEP_MWh", R"({"hours": "3 days and 12"})", ""},
      // A condition on a stated input holds its clause.
      {"What would the real power of a three-phase star load at 400 V line voltage, 50 A line current and pf 0.8 be if "
       "the line current were halved?",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50 A, if the line current were halved"})", ""},
      {"real power of a three-phase star load at 400 V line voltage, 50 A line current and pf 0.8, if the line current "
       "tripled",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50 A, if the line current tripled"})", ""},
      // Neutral words, linking words and an abbreviation of the capability's word leave it solved.
      {"Please, what is the real power of a three-phase star load that draws 50 A from a 400 V line voltage with "
       "pf 0.8?",
       "energy_three_phase_power", "SOLVED", "P", R"({"VL": "400 V", "IL": "50 A"})", star},
      {q_plain.c_str(), "energy_transformer_max_efficiency", "SOLVED", "",
       R"({"S": "100 kVA", "P_core": "500 W", "P_cu_fl": "2000 W"})",
       R"({"S": "100 kVA", "P_core": "500 W", "P_cu_fl": "2000 W", "pf": 0.8})"},
      {"What's the minimum work to compress hydrogen at 300 K from an initial pressure of 1 bar to a 350 bar final "
       "pressure?",
       "energy_hydrogen_isothermal_compression", "SOLVED", "", R"({"p1": "1 bar", "p2": "350 bar"})",
       R"({"p1": "1 bar", "p2": "350 bar", "T": "300 K"})"},
  };
  expect_evidence_rows(cases);
}

// Plain English is passed over wherever it stands; a word that bounds, changes, compares, dates,
// negates, conditions or multiplies a value counts, and the input of the value it stands by holds
// it with the value, or the input its clause names or points back to; an operation between a
// value and a number, and a bracket that holds such a word, count as well.
TEST(FreeQuestions, WordsThatCanChangeAValueCount) {
  const char* star = R"({"VL": "400 V", "IL": "50 A", "pf": 0.8, "connection": "star"})";
  const std::string tail = " line current at 400 V line voltage and pf 0.8";
  const std::string drawn = "real power of a three-phase star load that draws ";
  const std::string at = "real power of a three-phase star load at 400 V line voltage, 50 A ";
  const std::string asked = "what is the real power of a three-phase star load at 400 V line voltage, 50 A line current and pf 0.8";
  const std::string q[] = {drawn + "above 50 A" + tail, drawn + "not above 50 A" + tail, drawn + "a touch above 50 A" + tail,
                           drawn + "in excess of 50 A" + tail, at + "(cap) line current and pf 0.8",
                           at + "(not to exceed) line current and pf 0.8", at + "x 1.1 line current and pf 0.8",
                           at + "* 0.9 line current and pf 0.8", at + "/ 2 line current and pf 0.8",
                           "For the Hudson project: " + asked + "?", asked + "? This is for my thesis.",
                           "At the substation, " + asked + "?", "real power of a three-phase star load at 400 V line "
                                                                 "voltage - 50 A line current and pf 0.8"};
  const EvidenceRow cases[] = {
      {q[0].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "above 50 A"})", ""},
      {q[1].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "not above 50 A"})", ""},
      {q[2].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "above 50 A"})", ""},
      {q[3].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "in excess of 50 A"})", ""},
      {q[4].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "50 A (cap)"})j", ""},
      {q[5].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "50 A (not to exceed)"})j", ""},
      {q[6].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50 A x 1.1"})", ""},
      {q[7].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50 A * 0.9"})", ""},
      {q[8].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50 A / 2"})", ""},
      {"real power of a three-phase star load at 400 V line voltage squared, 50 A line current and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "400 V line voltage squared"})", ""},
      // Plain words around a question, a dash between two clauses.
      {q[9].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      {q[10].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      {q[11].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      {q[12].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      // A per-item word beside a value of one item, and "pu" after a per-unit value, are plain.
      {"electrical power of a fuel cell stack of 100 cells at 0.7 V each and 200 A", "energy_stack_electrical_power",
       "SOLVED", "", R"({"N": 100, "V_cell": "0.7 V", "I": "200 A"})", R"({"N": 100, "V_cell": "0.7 V", "I": "200 A"})"},
      {"what is the electrical power of a 100-cell stack at 200 A with 0.7 V per cell", "energy_stack_electrical_power",
       "SOLVED", "", R"({"V_cell": "0.7 V", "I": "200 A"})", R"({"N": 100, "V_cell": "0.7 V", "I": "200 A"})"},
      // A condition, a clause pointing back, a bound before a value.
      {"what is the synchronous speed of a 4 pole machine at 50 Hz if the frequency were doubled",
       "energy_synchronous_speed", "NEEDS_INPUT", "", R"({"f": "50 Hz, if the frequency were doubled"})", ""},
      {"what is the synchronous speed of a 4 pole machine at 50 Hz. Next year it doubles.", "energy_synchronous_speed",
       "NEEDS_INPUT", "", R"({"f": "50 Hz, Next year it doubles"})", ""},
      {"what is the synchronous speed of a 4 pole machine at maximum 50 Hz", "energy_synchronous_speed", "NEEDS_INPUT",
       "", R"({"f": "maximum 50 Hz"})", ""},
  };
  expect_evidence_rows(cases);
}

// Where a word stands decides what it qualifies: in a value's own places every word holds the value
// (bounds and tolerances of any part of speech, a phrase after the unit whose head bounds it); a
// qualifier of an input's name holds that input; one of the values together asks; one in the
// setting is passed over, as is an approximation or a word calling a value the ordinary one.
TEST(FreeQuestions, WhereAWordStandsDecidesWhatItQualifies) {
  const char* star = R"({"VL": "415 V", "IL": "50 A", "pf": 0.8, "connection": "star"})";
  const std::string head = "What is the real power of a three-phase star load with ";
  const std::string tail = ", IL = 50 A and pf 0.8?";
  const auto with = [&](const char* vl) { return head + vl + tail; };
  const std::string q[] = {with("VL = north of 415 V"),      with("VL = a shade shy of 415 V"), with("a floor of 415 V"),
                           with("VL = 415 V tops"),          with("VL = 415 V or under"),       with("VL = 415 V give or take"),
                           with("VL = 415 V at the most"),   with("VL = 415 V to the limit"),   with("VL = 415 V plus"),
                           with("VL = about 415 V"),         with("a typical 415 V"),           with("VL = 415 V in the new building"),
                           "For our new workshop: a star load draws 50 A at 415 V with a power factor of 0.8. What is the real "
                           "power?",
                           "Quick one from the planning desk: a star load draws 50 A at 415 V with a power factor of 0.8. What "
                           "is the real power?",
                           "A star load: the maximum current is 50 A, the line voltage is 415 V, power factor 0.8. What is the "
                           "real power?",
                           "A star load draws 50 A at 415 V with a power factor of 0.8. Peak values. What is the real power?"};
  const EvidenceRow cases[] = {
      // A value's own places.
      {q[0].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "north of 415 V"})", ""},
      {q[1].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "shy of 415 V"})", ""},
      {q[2].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "floor of 415 V"})", ""},
      {q[3].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V tops"})", ""},
      {q[4].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V or under"})", ""},
      {q[5].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V give or take"})", ""},
      {q[6].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V at the most"})", ""},
      {q[7].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V to the limit"})", ""},
      {q[8].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V plus"})", ""},
      {"What is the real power of a three-phase star load at 415 V, give or take 5 %, 50 A and pf 0.8?",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V, give or take 5 %"})", ""},
      // Stated all the same: an approximation, the ordinary value, a noun phrase of the setting.
      {q[9].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      {q[10].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      {q[11].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      // The setting.
      {q[12].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      {q[13].c_str(), "energy_three_phase_power", "SOLVED", "P", star, star},
      // An input's name; the values together (the reading asks, the form holds the values).
      {q[14].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "maximum current is 50 A", "VL": "415 V"})", ""},
      {q[15].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", star, star},
  };
  expect_evidence_rows(cases);
}

// A value whose words name another quantity than the input it fills, a count taken per item, a
// duration or a time of year the reader does not know, a correction in other words and a symbol
// with a word joined to it: the input holds the words as written, so that one press refuses.
TEST(FreeQuestions, ValuesWhoseWordsSayMoreThanTheirInput) {
  const std::string weibull = " from a weibull with k 2, c 8 m/s and the power curve speeds [3, 6, 9, 12, 25] and outputs [0, 200, "
                              "900, 1500, 1500]";
  const std::string durations[] = {"annual energy over a decade" + weibull, "energy over a month" + weibull,
                                   "energy over the summer" + weibull,      "daily energy" + weibull,
                                   "energy over half a day" + weibull,      "energy over a week and a half" + weibull,
                                   "energy over 2 months" + weibull};
  const EvidenceRow cases[] = {
      {"real power of a delta load with a phase current of 50 A, 400 V line voltage and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "phase current of 50 A", "VL": "400 V"})", ""},
      {"real power of a delta load with 12 A in each phase winding, 400 V line voltage and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "12 A in each phase winding"})", ""},
      {"real power of a star load with a phase voltage of 240 V, 10 A line current and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "phase voltage of 240 V", "IL": "10 A"})", ""},
      {"sending-end voltage of a short line with a sending-end voltage of 33 kV, 10 MW load at pf 0.8, R 5 ohm and X 20 ohm",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"Vr": "sending-end voltage of 33 kV"})", ""},
      {"relative air mass at a sun elevation angle of 30 degrees", "energy_air_mass", "NEEDS_INPUT", "",
       R"({"zenith": "sun elevation angle of 30 degrees"})", ""},
      {"power of a fuel cell stack of 5 modules with 24 cells per module at 0.7 V per cell and 200 A",
       "energy_stack_electrical_power", "NEEDS_INPUT", "", R"({"N": "24 cells per module", "V_cell": "0.7 V"})", ""},
      {"power of a fuel cell stack of 3 stacks \u00d7 40 cells at 0.7 V per cell and 200 A", "energy_stack_electrical_power",
       "NEEDS_INPUT", "", R"({"N": "3 stacks * 40"})", ""},
      {durations[0].c_str(), "energy_weibull_aep", "NEEDS_INPUT", "", R"({"hours": "over a decade"})", ""},
      {durations[1].c_str(), "energy_weibull_aep", "NEEDS_INPUT", "", R"({"hours": "over a month"})", ""},
      {durations[2].c_str(), "energy_weibull_aep", "NEEDS_INPUT", "", R"({"hours": "over the summer"})", ""},
      {durations[3].c_str(), "energy_weibull_aep", "NEEDS_INPUT", "", R"({"hours": "daily"})", ""},
      {durations[4].c_str(), "energy_weibull_aep", "NEEDS_INPUT", "", R"({"hours": "half a day"})", ""},
      {durations[5].c_str(), "energy_weibull_aep", "NEEDS_INPUT", "", R"({"hours": "a week and a half"})", ""},
      // (A number of a unit of time the reader does not convert is held once, its unit with it.)
      {durations[6].c_str(), "energy_weibull_aep", "NEEDS_INPUT", "", R"({"hours": "over 2 months"})", ""},
      {"real power of a three-phase star load with VL = 400 V, sorry, max 415 V, IL = 10 A, pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "400 V, sorry, max 415 V", "IL": "10 A"})", ""},
      {"real power of a three-phase star load with VLmax = 415 V, IL = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "VLmax = 415 V"})", ""},
      {"real power of a three-phase star load with VL = 400 V, Imin = 10 A, pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "Imin = 10 A"})", ""},
      // Another quantity named after another value, or by words the field tells apart in another
      // capability of the machines; a per-phase word after a value per phase.
      {"what is the real power of a delta load at 400 V and a phase current of 28.8675 A with pf 0.85",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "phase current of 28.8675 A", "VL": "400 V"})", ""},
      {"output power of a star-connected 4 pole induction motor at a phase voltage of 230.94 V, 50 Hz, R1 0.5 ohm, X1 "
       "1.2 ohm, R2 0.4 ohm, X2 1.2 ohm, Xm 30 ohm and 4% slip",
       "energy_induction_motor", "NEEDS_INPUT", "", R"({"VL": "phase voltage of 230.94 V"})", ""},
      {"starting torque of a delta-connected 6-pole induction motor, 415V 50Hz, R1 0.3 ohm per phase, X1 0.9 ohm, R2 "
       "0.25 ohm, X2 0.9 ohm, Xm 25 ohm",
       "energy_induction_max_torque", "SOLVED", "T_start", R"({"R1": "0.3 ohm"})",
       R"({"VL": "415 V", "f": "50 Hz", "poles": 6, "R1": "0.3 ohm", "X1": "0.9 ohm", "R2": "0.25 ohm", "X2": "0.9 ohm",
           "Xm": "25 ohm", "connection": "delta"})"},
      // A value no input takes asks for itself: the words of an input's name among its words hold
      // no other value ("limit" of "transfer limit", "increase" of "load increase").
      {"critical clearing angle for mechanical input power 1 pu, pre-fault transfer limit 2, transfer limit during the "
       "fault 0 and post-fault transfer limit 2",
       "energy_critical_clearing", "NEEDS_INPUT", "", R"({"Pm": 1, "Pmax_pre": 2, "Pmax_post": 2})", "", "'limit'"},
      {"frequency deviation with droops [0.05, 0.05], ratings [500, 500], a load increase of 100 MW and 50 Hz nominal",
       "energy_droop_sharing", "NEEDS_INPUT", "", R"({"f0": "50 Hz"})", "", "'increase'"},
      // A clause that takes a value back in words the reader does not know is held with that value,
      // never with the value after it; where the value holds both already, nothing else holds it.
      {"Short line: Vr = 11 kV, no wait, I think it was 33 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the "
       "sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"Vr": "11 kV, no wait, I think it was 33 kV", "X": "2 ohm"})", ""},
      {"Short line: Vr = 11 kV, well, 33 kV, load 2 MW at pf 0.9, R 1 ohm X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"Vr": "11 kV or 33 kV", "X": "2 ohm"})", ""},
      // A condition on an input that holds values the words do not tell apart follows them.
      {"cell temperature from NOCT 45 degC at 800 W/m^2 and 25 degC ambient if the nominal operating cell temperature "
       "rose by 10 %",
       "energy_cell_temperature_noct", "NEEDS_INPUT", "",
       R"({"noct": "45 degC or 25 degC, if the nominal operating cell temperature rose by 10 %"})", ""},
  };
  expect_evidence_rows(cases);
}

// A value named as another quantity of the model, or assigned to another's symbol, fills no input
// with its bare value: the input it would fill holds its words, or is left to the user where it is
// required; the input's own names, a unit written as a word among them too, still fill it.
TEST(FreeQuestions, ValuesNamedAsAnotherQuantity) {
  const EvidenceRow cases[] = {
      {"real power of a star-connected three-phase load with phase volts of 240 V, a line current of 10 A and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "phase volts of 240 V", "IL": "10 A"})", ""},
      {"real power of a star-connected three-phase load with line volts of 415 V, IL = 50 A and pf 0.8",
       "energy_three_phase_power", "SOLVED", "P", R"({"VL": "415 V"})",
       R"({"VL": "415 V", "IL": "50 A", "pf": 0.8, "connection": "star"})"},
      {"real power of a star-connected three-phase load with V_phase = 240 V, IL = 10 A and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"IL": "10 A"})", ""},
      {"real power of a star-connected three-phase load with a line-to-neutral voltage of 240 V, IL = 10 A and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "line-to-neutral voltage of 240 V"})", ""},
      {"real power of a delta-connected three-phase load with VL = 415 V, a winding current of 14 A and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V", "IL": "winding current of 14 A"})", ""},
      {"real power of a star-connected three-phase load with VL = 415 V, a reactive current of 50 A and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "reactive current of 50 A"})", ""},
      {"real power of a star-connected three-phase load with 415 V over-voltage, IL = 50 A and pf 0.8",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V over-voltage"})", ""},
      {"real power of a star-connected three-phase load losing 415 V, IL = 50 A and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "losing 415 V"})", ""},
      {"sun elevation at latitude 40 with a solar zenith angle of 23.45 and hour angle 30", "energy_sun_angles", "NEEDS_INPUT",
       "", R"({"declination": "solar zenith angle of 23.45", "hour_angle": 30})", ""},
      {"Inverter output (PVWatts): pdc = 2 kW, 5 kW air-gap power", "energy_pvwatts_inverter", "NEEDS_INPUT", "",
       R"({"pdc": "2 kW", "pdc0": "5 kW air-gap power"})", ""},
      // An optional input of the value's kind holds a value whose words name no input, never its
      // default in its place.
      {"rotor speed of a 4 pole machine at 50 Hz with an age loss of 3%", "energy_synchronous_speed", "NEEDS_INPUT", "",
       R"({"s": "an age loss of 3%"})", ""},
      {"absolute air mass at zenith 60 and p1 = 850 hPa", "energy_air_mass", "NEEDS_INPUT", "",
       R"({"zenith": 60, "pressure": "p1 = 850 hPa"})", ""},
      // A breaker's rating in its short form is the breaker's.
      {"real power of a three-phase star load at 400 V, pf 0.8, on a 63 A MCB", "energy_three_phase_power", "NEEDS_INPUT",
       "P", R"({"VL": "400 V", "IL": "63 A MCB"})", ""},
      {"real power of a three-phase star load at 400 V and pf 0.8 behind a 40 A RCBO", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"VL": "400 V", "IL": "40 A RCBO"})", ""},
  };
  expect_evidence_rows(cases);
}

// Whose value a value is and which words change it, one row for each way a question writes it: a
// value is stated where plain words stand around it, and held with the words that make it another
// quantity's, another thing's or a value the input does not take (one press refuses), the doubt
// saying so. The text each row's message must hold ("" for none) and must not hold.
TEST(FreeQuestions, WhoseAValueIsAndWhatChangesIt) {
  struct Row {
    const char* q;
    const char* capability;
    const char* outcome;
    const char* target;
    const char* form;
    const char* meant;
    const char* said = "";
    const char* unsaid = "";
  };
  const Row rows[] = {
      // Plain words leave a value stated: the clause's verb, the machine's or the capability's own
      // nouns, an aside that says what a value is, a subject and its verb between a name and its value,
      // a possessive of the object or its supply, a time that names no value, a word that shares a
      // lemma with a qualifier, a device or an instrument that is the object's own or reads the
      // quantity in place, an owner that is the object itself.
      {"A generator at 138 kV sends 120 MW to a load at pf 0.9 over a short line with R 5 ohm and X 20 ohm. What is the "
       "sending-end voltage?",
       "energy_short_line", "SOLVED", "Vs", R"j({"Vr": "138 kV", "P": "120 MW", "pf": 0.9, "R": "5 ohm", "X": "20 ohm"})j",
       R"j({"Vr": "138 kV", "P": "120 MW", "pf": 0.9, "R": "5 ohm", "X": "20 ohm"})j"},
      {"What is the real power of a three-phase star load where the motor draws 20 A at 400 V and pf 0.85?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.85, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.85, "connection": "star"})j"},
      {"A vessel of 2 m³ holds hydrogen at 350 bar and 288 K. How much hydrogen is stored?",
       "energy_hydrogen_tank", "SOLVED", "mass", R"j({"V": "2 m³", "p": "350 bar", "T": "288 K"})j",
       R"j({"V": "2 m³", "p": "350 bar", "T": "288 K"})j"},
      {"The meter reads 400 V line voltage and 20 A line current at pf 0.9 on a star load. What is the real power?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"Alternator 11 kV star, 300 A, pf 0.8 lagging, Xs 12 ohm: what is the internal EMF?",
       "energy_synchronous_generator", "SOLVED", "E_line",
       R"j({"VL": "11 kV", "IL": "300 A", "pf": 0.8, "Xs": "12 ohm", "pf_type": "lagging"})j",
       R"j({"VL": "11 kV", "IL": "300 A", "pf": 0.8, "Xs": "12 ohm", "pf_type": "lagging"})j"},
      {"A 132 kV medium-length line supplies 50 MW at pf 0.9 with R 10 ohm, X 40 ohm and shunt susceptance 500 uS. "
       "Sending-end voltage?",
       "energy_medium_line", "SOLVED", "Vs",
       R"j({"Vr": "132 kV", "P": "50 MW", "pf": 0.9, "R": "10 ohm", "X": "40 ohm", "B": "500 uS"})j",
       R"j({"Vr": "132 kV", "P": "50 MW", "pf": 0.9, "R": "10 ohm", "X": "40 ohm", "B": "500 uS"})j"},
      {"The transformer rating is 630 kVA, core loss 1.5 kW, full-load copper loss 6 kW. At what load fraction is the "
       "efficiency maximum at pf 1?",
       "energy_transformer_max_efficiency", "SOLVED", "load_fraction",
       R"j({"S": "630 kVA", "P_core": "1.5 kW", "P_cu_fl": "6 kW", "pf": 1.0})j",
       R"j({"S": "630 kVA", "P_core": "1.5 kW", "P_cu_fl": "6 kW", "pf": 1.0})j"},
      {"Sunrise at latitude 48.1, longitude 11.6, UTC+2 (summer time) on day 172?",
       "energy_sunrise_sunset", "SOLVED", "sunrise_h",
       R"j({"latitude": 48.1, "longitude": 11.6, "n": 172, "utc_offset": 2.0})j",
       R"j({"latitude": 48.1, "longitude": 11.6, "n": 172, "utc_offset": 2.0})j"},
      {"Transformer: V_hv 11 kV, V_lv 415 V, rating 1000 kVA (from the data sheet), vk 5%, vkr 1%, P0 2 kW, i0 0.5%, P 800 "
       "kW, Q 300 kvar. Total real loss?",
       "energy_transformer_loading", "SOLVED", "P_loss",
       R"j({"sn": "1000 kVA", "V_hv": "11 kV", "V_lv": "415 V", "vk": 0.05, "vkr": 0.01, "P0": "2 kW", "i0": 0.005, "P": "800 kW", "Q": "300 kvar"})j",
       R"j({"sn": "1000 kVA", "V_hv": "11 kV", "V_lv": "415 V", "vk": 0.05, "vkr": 0.01, "P0": "2 kW", "i0": 0.005, "P": "800 kW", "Q": "300 kvar"})j"},
      {"Irradiance on a tilted plane, isotropic: tilt 30, surface azimuth 180, zenith 30, azimuth 180, dni 800 W/m^2, ghi "
       "790 W/m^2, dhi 100 W/m^2; the albedo we measured is 0.2",
       "energy_poa_isotropic", "SOLVED", "poa_global",
       R"j({"tilt": 30.0, "surface_azimuth": 180.0, "zenith": 30.0, "azimuth": 180.0, "dni": "800 W/m^2", "ghi": "790 W/m^2", "dhi": "100 W/m^2", "albedo": 0.2})j",
       R"j({"tilt": 30.0, "surface_azimuth": 180.0, "zenith": 30.0, "azimuth": 180.0, "dni": "800 W/m^2", "ghi": "790 W/m^2", "dhi": "100 W/m^2", "albedo": 0.2})j"},
      {"Power in the wind for a rotor diameter of 80 m and air density 1.225 kg/m^3; wind speed: the logger showed 7 m/s.",
       "energy_wind_power", "SOLVED", "P_wind", R"j({"rho": "1.225 kg/m^3", "D": "80 m", "v": "7 m/s"})j",
       R"j({"rho": "1.225 kg/m^3", "D": "80 m", "v": "7 m/s"})j"},
      {"real power of a three-phase star load on the supply's 415 V with 20 A and pf 0.9",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "415 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "415 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"Over the evening peak a three-phase star load takes 20 A at 400 V and pf 0.9. What is its real power?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"An old motor takes 20 A at 400 V, pf 0.85, star connected. What is its real power?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.85, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.85, "connection": "star"})j"},
      {"Last year's survey gave a wind speed of 7 m/s. What is the power in the wind for a rotor diameter of 80 m and air "
       "density 1.225 kg/m^3?",
       "energy_wind_power", "SOLVED", "P_wind", R"j({"rho": "1.225 kg/m^3", "D": "80 m", "v": "7 m/s"})j",
       R"j({"rho": "1.225 kg/m^3", "D": "80 m", "v": "7 m/s"})j"},
      {"What is the power in the wind for a rotor diameter of 80 m and air density 1.225 kg/m^3 with a wind speed of 7 m/s "
       "recorded at the mast?",
       "energy_wind_power", "SOLVED", "P_wind", R"j({"rho": "1.225 kg/m^3", "D": "80 m", "v": "7 m/s"})j",
       R"j({"rho": "1.225 kg/m^3", "D": "80 m", "v": "7 m/s"})j"},
      {"bus voltage: the 400 V busbar feeds a three-phase star load of 20 A at pf 0.9. What is the real power?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"sending-end voltage of a short line: an 11 kV cable delivers 2 MW at pf 0.9 with R 1 ohm and X 2 ohm",
       "energy_short_line", "SOLVED", "Vs", R"j({"Vr": "11 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})j",
       R"j({"Vr": "11 kV", "P": "2 MW", "pf": 0.9, "R": "1 ohm", "X": "2 ohm"})j"},
      {"PV array output at operating temperature: a radiometer reading of 650 W/m^2, 30 degC ambient, NOCT 45 degC, 5 kW DC "
       "rating, gamma -0.4 %/K",
       "energy_pv_array_output", "SOLVED", "pdc",
       R"j({"poa": "650 W/m^2", "T_air": "30 degC", "noct": "45 degC", "pdc0": "5 kW", "gamma": -0.004})j",
       R"j({"poa": "650 W/m^2", "T_air": "30 degC", "noct": "45 degC", "pdc0": "5 kW", "gamma": -0.004})j"},
      {"PV array output at operating temperature: a pyranometer in the plane of the array reads 800 W/m^2, 30 degC ambient, "
       "NOCT 45 degC, 5 kW DC rating, gamma -0.4 %/K",
       "energy_pv_array_output", "SOLVED", "pdc",
       R"j({"poa": "800 W/m^2", "T_air": "30 degC", "noct": "45 degC", "pdc0": "5 kW", "gamma": -0.004})j",
       R"j({"poa": "800 W/m^2", "T_air": "30 degC", "noct": "45 degC", "pdc0": "5 kW", "gamma": -0.004})j"},
      {"real power of a three-phase star load at 400 V, pf 0.9, 40 A, belonging to the old motor",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "40 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "40 A", "pf": 0.9, "connection": "star"})j"},
      {"real power of a three-phase star load at 400 V — I ask — 20 A, pf 0.9",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"What is the real power of a three-phase star load drawing 50 A at 415 V, pf 0.8, over the evening peak?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "415 V", "IL": "50 A", "pf": 0.8, "connection": "star"})j",
       R"j({"VL": "415 V", "IL": "50 A", "pf": 0.8, "connection": "star"})j"},
      // Another quantity's or state's name, before or after the value, and a phase's or a line's
      // words after it: the input holds them and the doubt names the quantity.
      {"real power of a three-phase star load: the inrush current comes to 40 A at 400 V, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "inrush current comes to 40 A"})j", "",
       "'40 A' is the inrush current, not the line current"},
      {"real power of a three-phase star load: an inrush current of 40 A at 400 V, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "inrush current of 40 A"})j", "",
       "'40 A' is the inrush current, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9; 40 A is the starting current",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "40 A is the starting current"})j", "",
       "'40 A' is the starting current, not the line current"},
      {"real power of a three-phase star load with 240 V of no-load voltage, 20 A and pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "240 V of no-load voltage"})j", "",
       "'240 V' is the no-load voltage, not the line-to-line rms voltage"},
      {"real power of a three-phase star load at 400 V and pf 0.9; the standby current was 2 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "standby current was 2 A"})j", "",
       "'2 A' is the standby current, not the line current"},
      {"real power of a three-phase delta load at 400 V, pf 0.9: each winding carries 12 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "winding carries 12 A"})j", "",
       "'12 A' is the winding's, not the line current"},
      {"real power of a three-phase delta load at 400 V, pf 0.9: each phase draws 15 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "phase draws 15 A"})j", "",
       "'15 A' is the phase's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, 40 A starting current",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "40 A starting current"})j", "",
       "'40 A' is the starting current, not the line current"},
      {"synchronous generator internal EMF with the no-load line voltage 11.5 kV, 300 A, pf 0.8 lagging, Xs 12 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "E_line", R"j({"VL": "no-load line voltage 11.5 kV"})j", "",
       "'11.5 kV' is the no-load line voltage, not the terminal line voltage"},
      {"real power of a three-phase star load: the voltage under open-circuit conditions, 420 V, 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "voltage under open-circuit conditions, 420 V"})j", "",
       "'420 V' is the voltage under open-circuit conditions, not the line-to-line rms voltage"},
      {"real power of a three-phase star load at 254 V phase-to-neutral, 20 A and pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "254 V phase-to-neutral"})j", "",
       "'254 V' is phase-to-neutral, not the line-to-line rms voltage"},
      {"synchronous generator internal EMF: 6.35 kV line to neutral, 300 A, pf 0.8 lagging, Xs 12 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "E_line", R"j({"VL": "6.35 kV line to neutral"})j", "",
       "'6.35 kV' is line to neutral, not the terminal line voltage"},
      {"sending-end voltage of a short line at 7.2 kV line to neutral receiving end, 5 MW, pf 0.9, R 1 ohm, X 2 ohm",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"j({"Vr": "7.2 kV line to neutral"})j", "",
       "'7.2 kV' is line to neutral, not the receiving-end line-to-line voltage"},
      // Another thing's value: a device that protects, switches or feeds, one item of a count, another
      // named system, an instrument reading something else; the doubt says whose.
      {"real power of a three-phase star load at 400 V, pf 0.9, on a 40 A OCPD",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "40 A OCPD"})j", "",
       "'40 A' is the OCPD's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, with a 32 A CB",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "32 A CB"})j", "",
       "'32 A' is the CB's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, behind a 25 A contactor",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "25 A contactor"})j", "",
       "'25 A' is the contactor's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, fed through a 40 A isolator",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "40 A isolator"})j", "",
       "'40 A' is the isolator's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, through a 63 A disconnector",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "63 A disconnector"})j", "",
       "'63 A' is the disconnector's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, behind a 100 A recloser",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "100 A recloser"})j", "",
       "'100 A' is the recloser's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, on 630 A switchgear",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "630 A switchgear"})j", "",
       "'630 A' is the switchgear's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, with a 20 A surge protector",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "20 A surge protector"})j", "",
       "'20 A' is the surge protector's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, on a 30 A UPS",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "30 A UPS"})j", "", "'UPS'"},
      {"real power of a three-phase star load at 400 V, pf 0.9, with a generator set rated 50 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "generator set rated 50 A"})j", "",
       "'50 A' is the generator's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, an overload relay set to 25 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "overload relay set to 25 A"})j", "",
       "'25 A' is the overload relay's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, a timer set to 25 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "timer set to 25 A"})j", "",
       "'25 A' is the timer's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, a charger's 16 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "a charger's 16 A"})j", "",
       "'16 A' is the charger's, not the line current"},
      {"real power of a three-phase star load at 400 V and pf 0.9 with a 200/5 CT whose secondary shows 2.4 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "CT whose secondary shows 2.4 A"})j", "",
       "'2.4 A' is the CT's, not the line current"},
      {"pvwatts dc power of a roof of 20 panels rated 380 W at 900 W/m^2 effective irradiance, 50 degC cell temperature and "
       "gamma -0.0035",
       "energy_pvwatts_dc", "NEEDS_INPUT", "pdc", R"j({"pdc0": "panels rated 380 W"})j", "",
       "'380 W' is one panel's, not the array's DC rating at 1000 W/m^2 and 25 degC"},
      {"pvwatts dc power for 2 strings of 8 modules of 400 W at 900 W/m^2 effective irradiance, 50 degC cell temperature "
       "and gamma -0.0035",
       "energy_pvwatts_dc", "NEEDS_INPUT", "pdc", R"j({"pdc0": "8 modules of 400 W"})j", "",
       "'400 W' is one module's, not the array's DC rating at 1000 W/m^2 and 25 degC"},
      {"real power of a three-phase star load at 400 V, pf 0.9, 32 A of the other load",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "32 A of the other load"})j", "",
       "'32 A' is the other load's, not the line current"},
      {"synchronous generator internal EMF: 11 kV on the spare alternator, 300 A, pf 0.8 lagging, Xs 12 ohm",
       "energy_synchronous_generator", "NEEDS_INPUT", "E_line", R"j({"VL": "11 kV on the spare alternator"})j", "",
       "'11 kV' is the spare alternator's, not the generator's terminal line voltage"},
      {"real power of a three-phase star load at 400 V, pf 0.9; the neighbouring feeder's current, 200 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "the neighbouring feeder's current, 200 A"})j", "",
       "'200 A' is the neighbouring feeder's, not the line current"},
      {"real power of a three-phase star load at 400 V and pf 0.9; the neighbour's load draws 30 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "neighbour's load draws 30 A"})j", "",
       "'30 A' is the neighbour's load's, not the line current"},
      // Two objects of one kind: each value is its object's, and the one the asked sentence names is
      // the capability's; where it names neither, both values stay offered and the reading asks.
      {"Line A has R = 4 ohm and X = 9 ohm; line B has R = 2 ohm and X = 6 ohm. Line B delivers 12 MW at 33 kV, pf 0.85 "
       "lagging. What is the sending-end voltage of line B?",
       "energy_short_line", "SOLVED", "Vs",
       R"j({"Vr": "33 kV", "P": "12 MW", "pf": 0.85, "R": "2 ohm", "X": "6 ohm", "pf_type": "lagging"})j",
       R"j({"Vr": "33 kV", "P": "12 MW", "pf": 0.85, "R": "2 ohm", "X": "6 ohm", "pf_type": "lagging"})j",
       "the values of line A are set aside: the question asks about line B"},
      {"Line A has R = 4 ohm and X = 9 ohm and delivers 12 MW at 33 kV, pf 0.85 lagging; line B has R = 2 ohm and X = 6 "
       "ohm and delivers 10 MW at 33 kV, pf 0.9 lagging. What is the sending-end voltage of line A?",
       "energy_short_line", "SOLVED", "Vs",
       R"j({"Vr": "33 kV", "P": "12 MW", "pf": 0.85, "R": "4 ohm", "X": "9 ohm", "pf_type": "lagging"})j",
       R"j({"Vr": "33 kV", "P": "12 MW", "pf": 0.85, "R": "4 ohm", "X": "9 ohm", "pf_type": "lagging"})j",
       "the values of line B are set aside: the question asks about line A"},
      {"Three-phase star loads at 400 V and pf 0.9: a 40 A load A and a 30 A load B. Real power of load B?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "30 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "30 A", "pf": 0.9, "connection": "star"})j"},
      {"The old star load drew 30 A at 400 V, pf 0.8; the new one draws 25 A at 400 V, pf 0.9. What real power does the "
       "new three-phase load take?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "25 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "25 A", "pf": 0.9, "connection": "star"})j",
       "the values of the old star load are set aside"},
      {"With gamma -0.004: our array gets 900 W/m² at 45 degC cell temperature with a 5 kW DC rating; the neighbour's gets "
       "800 W/m² at 40 degC cell temperature with a 4 kW DC rating. What is the pvwatts dc power of the neighbour's array?",
       "energy_pvwatts_dc", "SOLVED", "pdc", R"j({"G_eff": "800 W/m²", "T_cell": "40 degC", "pdc0": "4 kW", "gamma": -0.004})j",
       R"j({"G_eff": "800 W/m²", "T_cell": "40 degC", "pdc0": "4 kW", "gamma": -0.004})j",
       "the values of our array are set aside: the question asks about the neighbour's array"},
      {"Line A has R = 4 ohm and X = 9 ohm; line B has R = 2 ohm and X = 6 ohm. Both deliver 12 MW at 33 kV, pf 0.85 "
       "lagging. What is the sending-end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"j({"R": "4 ohm or 2 ohm", "X": "9 ohm or 6 ohm"})j", "", "R is given twice"},
      // An instrument reads the quantity where it stands: across the line, the line voltage; across one
      // winding of a star, a winding's.
      {"A voltmeter across the line reads 400 V; the star load draws 20 A at pf 0.9. What is the three-phase real power?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"A voltmeter across one winding of the star load reads 230 V; the load draws 20 A at pf 0.9. What is the three-phase "
       "real power?",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "one winding of the star load reads 230 V"})j", "",
       "'230 V' is one winding's"},
      {"An ammeter in each winding of the delta load reads 12 A; the line voltage is 400 V, pf 0.9. What is the three-phase "
       "real power?",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V", "pf": 0.9, "connection": "delta"})j", "",
       "'12 A' is one winding's"},
      // A unit the question defines states no value.
      {"What is the real power of a three-phase star load drawing 20 A at 400 V, pf 0.9? (1 hp = 746 W)",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"Taking 746 W = 1 hp, what is the real power of a three-phase star load drawing 20 A at 400 V, pf 0.9?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      // The capability's name written apart before its object classes the object, no quantity.
      {"A three phase load draws 40 A at 415 V, pf 0.85, star. What is the real power?",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "415 V", "IL": "40 A", "pf": 0.85, "connection": "star"})j",
       R"j({"VL": "415 V", "IL": "40 A", "pf": 0.85, "connection": "star"})j"},
      {"Short line: Vr 33 kV, P 10 MW, pf 0.9 lagging, R 3 ohm, while the circuit breaker has 8 ohm. Sending-end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"j({"Vr": "33 kV", "R": "3 ohm"})j", "", "'8 ohm' is the circuit breaker's"},
      {"Battery RC: the resistor, which sees 3.6 V, R0 0.05 ohm, R1 0.02 ohm, C1 1500 F, I 5 A, t 30 s. Terminal voltage?",
       "energy_battery_rc_discharge", "NEEDS_INPUT", "V_terminal", R"j({"R0": "0.05 ohm", "C1": "1500 F"})j", "",
       "'3.6 V' is the resistor's"},
      {"Battery RC: OCV 3.6 V, R0 0.05 ohm, R1 0.02 ohm, C1 1500 F on the conducting wire discharges at 5 A for 30 s. "
       "Terminal voltage?",
       "energy_battery_rc_discharge", "NEEDS_INPUT", "V_terminal", R"j({"OCV": "3.6 V", "I": "5 A"})j", "", "wire's"},
      {"Induction motor 415 V 50 Hz 6 poles delta, R1=0.4 ohm X1=1.1 ohm R2=0.35 ohm 1.2 ohm of stray rotor leakage "
       "reactance Xm=40 ohm: maximum torque?",
       "energy_induction_max_torque", "NEEDS_INPUT", "T_max", R"j({"R2": "0.35 ohm", "Xm": "40 ohm"})j", "", "stray"},
      {"Battery RC: OCV 3.6 V, R0 0.05 ohm, R1 0.02 ohm, C1 1500 F, I 5 A, and 30 s is the standby time. Terminal voltage?",
       "energy_battery_rc_discharge", "NEEDS_INPUT", "V_terminal", R"j({"OCV": "3.6 V", "I": "5 A"})j", "", "standby time"},
      {"sending-end voltage of a short line with R 5 ohm, X 20 ohm, 50 MW at pf 0.9; the sister line, which sees 132 kV",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"j({"Vr": "sister line, which sees 132 kV"})j", "",
       "'132 kV' is the sister line's, not the line's receiving-end line-to-line voltage"},
      {"real power of a three-phase star load at 400 V, pf 0.9: the ammeter on the CT shows 4 A",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "the CT shows 4 A"})j", "",
       "'4 A' is the CT's, not the line current"},
      {"real power of a three-phase star load at 20 A, pf 0.9; a VT's 110 V",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "a VT's 110 V"})j", "",
       "'110 V' is the VT's, not the line's line-to-line rms voltage"},
      {"PV array output at operating temperature: a pyranometer lying flat reads 800 W/m^2, 30 degC ambient, NOCT 45 degC, "
       "5 kW DC rating, gamma -0.4 %/K",
       "energy_pv_array_output", "NEEDS_INPUT", "pdc", R"j({"poa": "pyranometer lying flat reads 800 W/m^2"})j", "",
       "'800 W/m^2' is the pyranometer's, not the array's plane-of-array irradiance"},
      // A convention's number is no stated value.
      {"solar declination on 15 March, where 1 January is day 1",
       "energy_solar_declination", "NEEDS_INPUT", "declination_deg", R"j({})j", "", "'15 March' is not read for n"},
      // Qualifiers over several values, between a name's colon and its value, in a fragment or a
      // relative clause after it, before "at"; a function word of a qualifier class beside the number;
      // an operation in words or marks on a value or a count, with or without an operand; a device's
      // bracket or dotted abbreviation.
      {"Peak figures: 690 V, 120 A, pf 0.9, star. What is the apparent power of the three-phase load?",
       "energy_three_phase_power", "NEEDS_INPUT", "S", R"j({"VL": "Peak 690 V", "IL": "Peak 120 A", "pf": "Peak 0.9"})j", "",
       "'Peak'"},
      {"real power of a three-phase star load. Rated values (peak): 566 V, 28 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "peak 566 V", "IL": "peak 28 A", "pf": "peak 0.9"})j",
       "", ""},
      {"real power of a three-phase star load: IL 20 A, pf 0.9. Worst case - 440 V",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "Worst case - 440 V"})j", "", ""},
      {"real power of a three-phase star load: VL: at most, 400 V, IL 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "at most, 400 V"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V. Max. IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V. Max"})j", "", ""},
      {"real power of a three-phase star load at 400 V which is the maximum, 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V which is the maximum"})j", "", ""},
      {"real power of a three-phase star load whose current peaks at 20 A at 400 V, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "peaks at 20 A"})j", "", ""},
      {"fuel cell stack power with a stack of 30 cells plus 6 more at 0.7 V each and 100 A",
       "energy_stack_electrical_power", "NEEDS_INPUT", "P_kW", R"j({"N": "30 cells plus 6", "V_cell": "more at 0.7 V"})j",
       "", ""},
      {"real power of a three-phase star load: VL = two 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "two 400 V"})j", "", ""},
      {"real power of a three-phase star load: VL = zero 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "zero 400 V"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V unless, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V unless"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V nothing, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V nothing"})j", "", ""},
      {"real power of a three-phase star load: IL = 20 A, pf 0.9, VL = 400 V. Or more.",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V. Or more"})j", "", ""},
      {"real power of a three-phase star load: IL = 20 A, pf 0.9, VL = 400 V! At most.",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V! At most"})j", "", ""},
      {"real power of a three-phase star load: IL = 20 A, pf 0.9, VL = 400 V - or more.",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V - or more"})j", "", ""},
      {"real power of a three-phase star load: VL = (400 V) x 2, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "(400 V) x 2"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V x2, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V x2"})j", "", ""},
      {"real power of a three-phase star load: VL times 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "times 400 V"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V ＋ 10 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V ＋ 10 V"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V － 10 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V － 10 V"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V ∕ 2, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V ∕ 2"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V ⁄ 2, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V ⁄ 2"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V ∗ 2, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V ∗ 2"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V ⨯ 2, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V ⨯ 2"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V x, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V x"})j", "", ""},
      {"real power of a three-phase star load at 400 V, pf 0.9, a fuse (32 A)",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "fuse (32 A)"})j", "",
       "'32 A' is the fuse's, not the line current"},
      {"real power of a three-phase star load at 400 V, pf 0.9, a 32 A M.C.B.",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "32 A M.C.B."})j", "",
       "'32 A' is the M.C.B.'s, not the line current"},
      // A duration in words, a corrected choice, a hedge, a bound in plain words, an aside, a
      // percentage of a value, and doubts that quote the question's text whole.
      {"annual energy of a wind turbine over ten years from a weibull with k 2, c 8 m/s and the power curve speeds [3, 6, "
       "9, 12, 25] and outputs [0, 200, 900, 1500, 1500]",
       "energy_weibull_aep", "NEEDS_INPUT", "AEP_MWh", R"j({})j", "", ""},
      {"real power of a delta, sorry, star load at 400 V, 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"connection": "star or delta"})j", "", ""},
      {"real power of a three-phase star load: VL would be 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "would be 400 V"})j", "", ""},
      // "from" between a value's name and its number starts a range; a verb's "from" and an initial
      // value's are plain.
      {"real power of a three-phase star load: VL from 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "from 400 V"})j", "", ""},
      {"real power of a three-phase star load: VL starting from 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "from 400 V"})j", "", ""},
      {"I want a 48 V, 10 kWh pack from 3.6 V, 5 Ah cells. How many cells in total?",
       "energy_battery_pack_sizing", "NEEDS_INPUT", "N_cells", R"j({"V_target": "48 V or 3.6 V", "V_cell": "48 V or 3.6 V"})j", "",
       ""},
      {"real power of a three-phase star load supplied from 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      {"What is the isothermal compression work for hydrogen: p1 from 20 bar, p2 700 bar, 300 K?",
       "energy_hydrogen_isothermal_compression", "SOLVED", "w", R"j({"p1": "20 bar", "p2": "700 bar", "T": "300 K"})j",
       R"j({"p1": "20 bar", "p2": "700 bar", "T": "300 K"})j"},
      {"real power of a three-phase star load: VL = 400 V at a push, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V at a push"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V, if that, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V, if that"})j", "", ""},
      {"real power of a three-phase star load: VL = 400 V, IL 40 % of 250 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "40 % of 250 A"})j", "", ""},
      // (a percentage of a value where an optional input takes a percentage of its own)
      {"oxygen produced by an electrolyser with 80 cells at 1.85 V and 50 % of 1200 A",
       "energy_electrolyser", "NEEDS_INPUT", "O2_kg_s", R"j({"I": "50 % of 1200 A", "V_cell": "1.85 V"})j", "", ""},
      // A condition right after a value holds it; one that states a value of its own is the setting.
      {"real power of a three-phase star load: VL = 400 V, supposing the tap is central, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V, supposing the tap is central"})j", "", ""},
      {"real power of a three-phase star load at 400 V and 20 A, if the power factor is 0.9",
       "energy_three_phase_power", "SOLVED", "P", R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j",
       R"j({"VL": "400 V", "IL": "20 A", "pf": 0.9, "connection": "star"})j"},
      // "state" asks only where it opens a clause.
      {"final SOC after currents [0.5, 0.5, 0.5] over 30 min steps from 80% initial state of charge with a 2000 mAh "
       "capacity, if the initial state tripled",
       "energy_coulomb_counting", "NEEDS_INPUT", "SOC", R"j({"SOC0": "80%, if the initial state tripled"})j", "", ""},
      {"real power of a three-phase star load: VL >= 400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": ">= 400 V"})j", "", "'>='"},
      {"real power of a three-phase star load: VL sub-400 V, IL = 20 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "sub-400 V"})j", "", "'sub-400 V'"},
      {"real power of a three-phase star load at 400 V, IL = (1-0.3)·40 A, pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "(1-0.3)*40 A"})j", "", "", "is a range"},
      {"real power of a three-phase star load at 400 V; the load draws a maximum of 40 A at pf 0.9",
       "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "maximum of 40 A"})j", "", ""},
  };
  const Pack& pack = model_data().pack;
  std::vector<EvidenceRow> cases;
  for (const Row& r : rows) {
    cases.push_back({r.q, r.capability, r.outcome, r.target, r.form, r.meant, r.unsaid});
    if (*r.said) {
      const Json a = answer_question(pack, r.q);
      EXPECT_NE(field(a, "message").text().find(r.said), std::string::npos) << r.q << "\n" << json_to_text(a);
    }
  }
  expect_evidence_rows(cases);
}

// A tolerance, an operation, a mark of order, a word or a sign joined to a number, markup around a
// value, a take-back with no value read: the input holds the value with them as written, and one
// press refuses; a choice input holds only its choice; an edge's hyphen makes no doubt of pieces of
// the edge.
TEST(FreeQuestions, MarksAroundAValueHoldIt) {
  const std::string load = "real power of a star-connected three-phase load with ";
  const std::string tail = ", IL = 50 A and pf 0.8";
  const std::string q[] = {load + "VL = 400 \u00b1 10 V" + tail,        load + "VL = 400 V +/- 10 V" + tail,
                           load + "VL = 400 V +10/-5 %" + tail,          load + "VL = 400 V (\u00b12 %)" + tail,
                           load + "VL = 400 V plus or minus 10 V" + tail, load + "VL = 2x 415 V" + tail,
                           load + "VL = \u221a3 x 230 V" + tail,          load + "VL = sub-415 V" + tail,
                           load + "VL \u2272 415 V" + tail,                load + "VL != 415 V" + tail,
                           load + "VL (max) = 415 V" + tail,             load + "VL = `415 V`" + tail,
                           load + "VL = 415 V, IL = 50 A - Ic and pf 0.8", load + "VL = 415 V, IL = (1-0.2)\u00b750 A and pf 0.8",
                           load + "VL = 415 V, IL = 50+ A and pf 0.8",    load + "VL = 415 V, IL = 50 A and pf = 0.3 + x"};
  const EvidenceRow cases[] = {
      {q[0].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "400 \u00b1 10 V", "IL": "50 A"})", ""},
      {q[1].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "400 V +/- 10 V"})", ""},
      {q[2].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "400 V +10/-5 %"})", ""},
      {q[3].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "400 V (\u00b12 %)"})j", ""},
      {q[4].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "400 V plus or minus 10 V"})", ""},
      {q[5].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "2x 415 V"})", ""},
      {q[6].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "\u221a3 x 230 V"})", ""},
      {q[7].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "sub-415 V"})", ""},
      {q[8].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "\u2272 415 V"})", ""},
      {q[9].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "!= 415 V"})", ""},
      {q[10].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"VL": "(max) = 415 V"})j", ""},
      {q[11].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "`415 V`"})", ""},
      {q[12].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"VL": "415 V", "IL": "50 A - Ic"})", ""},
      {q[13].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"j({"IL": "(1-0.2)*50 A"})j", ""},
      {q[14].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"IL": "50+ A"})", ""},
      {q[15].c_str(), "energy_three_phase_power", "NEEDS_INPUT", "P", R"({"pf": "0.3 + x"})", ""},
      // A blank "x" between a bare number and a value is an operation where the capability has a
      // symbol "X", but where the number is listed with another input's name before it.
      {"what's the power angle with receiving voltage 220 kV, sending voltage 230 kV, transfer reactance 2 x 80 ohm and "
       "200 MW transferred",
       "energy_power_angle", "NEEDS_INPUT", "delta_deg", R"({"X": "2 x 80 ohm", "P": "200 MW"})", ""},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagging, X 2 ohm R 2 x 1 ohm. What is the sending end "
       "voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"R": "2 x 1 ohm", "X": "2 ohm"})", ""},
      {"Short line: receiving end voltage 11 kV, load 2 MW at pf 0.9 lagging, R 1 X 2 ohm. What is the sending end voltage?",
       "energy_short_line", "NEEDS_INPUT", "Vs", R"({"X": "2 ohm"})", ""},
      // A word joined to a number by a hyphen is no minus sign where the input may be negative.
      {"absolute air mass at zenith 60 and site pressure near-850 hPa", "energy_air_mass", "NEEDS_INPUT", "",
       R"({"pressure": "near-850 hPa"})", ""},
      // A choice input holds its choice, never the question's words with it.
      {"real power of a star load with a voltage per phase of 240 V, IL = 50 A and pf 0.8", "energy_three_phase_power",
       "NEEDS_INPUT", "P", R"({"connection": "star"})", ""},
      // A take-back whose new value the reader does not read, or reads as no value of the input,
      // holds the words with the value it takes back, never that value alone.
      {"synchronous speed of a machine with 2 poles, correction: \u2463 poles, at 50 Hz", "energy_synchronous_speed",
       "NEEDS_INPUT", "", R"({"poles": "2, correction: \u2463 poles", "f": "50 Hz"})", ""},
      {"synchronous speed of a machine with 2 poles, correction: 4 poles, at 50 Hz", "energy_synchronous_speed", "NEEDS_INPUT",
       "", R"({"poles": "2, correction: 4 poles"})", ""},
      // An edge list the lists step does not read makes no doubt of pieces of its edges.
      {"DC power flow: lines = 1-2 0.15; 2-3 0.2, P = [0, -1]", "energy_dc_power_flow", "NEEDS_INPUT", "", R"({})", "", "'-2'"},
  };
  expect_evidence_rows(cases);
}
