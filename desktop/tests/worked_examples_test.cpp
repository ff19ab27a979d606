// The worked examples as the window computes them: each capability's input rows as the form
// fills them from the model document, sent through the compute bridge, give the results its
// documentation states and show its explanation as written.
#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "compute/bridge.h"
#include "data/input_rows.h"
#include "data/model_data.h"
#include "json.h"

namespace {

// The worked example of `key` with the given rows changed (values in the units the rows start
// with), computed as the window computes it.
DisplayResult compute_example(const std::string& key, const std::vector<std::pair<std::string, std::string>>& changed) {
  // The form is built afresh on each call, so a value changed for one case never carries over into
  // the next one. The result is an optional, and both the check and the early return below depend
  // on the empty state meaning that no form came back for the key.
  const std::optional<CapForm> form = build_input_rows(key);
  // This has to be an EXPECT and not an ASSERT: a fatal GoogleTest assertion expands to a bare
  // return, which does not compile in a function that returns a DisplayResult. The failure is
  // therefore only recorded here, and the next line does the leaving.
  EXPECT_TRUE(form) << key;
  // Dereferencing an empty optional would be undefined behaviour, so a missing form ends the call
  // before the copy below. The caller receives a value-initialized result, and the test fails
  // whatever that result holds because the expectation above has already been recorded.
  if (!form) return {};
  // The form behind the optional is const, so the rows are edited in a copy. Every row that the
  // caller does not name keeps the value it was filled with.
  CapForm f = *form;
  // The changes are applied in the order given, so if a symbol were listed twice the later value
  // would stand. An empty list skips the loop and computes the example exactly as the rows were
  // filled. Values are text in the row's own starting unit: for energy_iam_physical the change L =
  // "2" comes back in the explanation as a thickness of 2 mm, so writing it in metres would
  // compute another case.
  for (const auto& [symbol, value] : changed) {
    // The flag starts again at false for each change, so one symbol that matches cannot hide
    // another that does not.
    bool found = false;
    // The rows are taken by reference so that the assignment lands in f and not in a temporary
    // copy. The loop does not stop at the first match, so every row with this symbol gets the
    // value. The comma operator keeps both assignments under the one if; splitting them into two
    // statements without braces would set found for every row.
    for (InputRow& row : f.rows)
      if (row.symbol == symbol) row.value = value, found = true;
    // Without this check a misspelt symbol would leave the form untouched, and the unchanged
    // example would be computed in its place. The failure is not fatal, so the computation still
    // runs and its own mismatches are reported as well, with the key and symbol named here to
    // explain them.
    EXPECT_TRUE(found) << key << " has no row " << symbol;
  }
  // The edited form goes through the bridge together with the built-in model record, so the tests
  // see the same DisplayResult that the display works from: the solved flag, the outcome and
  // message, the output rows and the optional explanation. No number is calculated on the way in
  // this helper.
  return run_computation(builtin_model_record(), f);
}

// Reads a decimal number from text with std::from_chars, which does not depend on the locale, so
// the decimal point is a point on every machine. Fixed and exponent forms are both accepted, such
// as "-7.53" and "1e-10". Leading spaces and a leading plus sign are not accepted. Parsing stops
// at the first character that cannot belong to the number, and what follows it is not looked at.
double number(std::string_view text) {
  // from_chars leaves its target unchanged when it fails, for text that is no number as well as
  // for a value out of range, so the starting NaN is what a failed read returns. Every comparison
  // with NaN is false, which makes the tolerance tests in agrees refuse the value. A starting
  // value of 0 would instead let unreadable text agree with a stated zero.
  double v = std::nan("");
  // The returned error code is not needed because v itself tells success from failure. The end
  // pointer is built from data and size, since a string_view need not be followed by a terminating
  // null.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Whether a shown exact value is the stated one. A stated number is the 12-digit result, so it
// must agree to about its last digit; one marked "~" is the result rounded to the digits written,
// so it must lie within half a unit of its last written digit. Lists agree entry by entry.
bool agrees(const std::string& stated, const Json& shown) {
  // The mark counts only as the very first character, ahead of any minus sign, as in "~-2.025".
  // The emptiness test comes first so that the first character is looked at only when there is
  // one.
  const bool rounded = !stated.empty() && stated[0] == '~';
  // The mark is cut off so that the rest reads as a plain value: "~40.1722" becomes "40.1722".
  // Everything below works on text, and the digit counting for rounded values relies on the mark
  // being gone and on the digits standing exactly as they were written in the table.
  const std::string text = rounded ? stated.substr(1) : stated;
  // An opening bracket selects the list comparison. Indexing is allowed even if the text is empty,
  // because a std::string then yields its terminating null; such text falls through to the number
  // branch, reads as NaN and does not agree.
  if (text[0] == '[') {
    // The stated list is parsed as JSON, so its entries must be valid JSON values. A "~" in front
    // of a single entry would not parse, and one in front of the whole list is already stripped
    // here without being handed on. List entries are thus always compared with the tight
    // tolerance, not the half-unit one.
    JsonParseResult list = json_parse(text);
    // The order of these tests matters: the parsed value is read only once the parse is known to
    // have succeeded, and the items of the shown value only once it is known to be an array. Lists
    // of different length never agree. For the stated "[]" of Q_gen, an empty shown array passes
    // with sizes 0 and 0, while a shown number or an array with one entry fails.
    if (!list.ok() || !shown.is_array() || list.value->items().size() != shown.items().size()) return false;
    // The lengths are equal by now, so one index is valid in both lists. Each stated entry goes
    // back through this function as text, so it gets the same boolean and number rules as a single
    // value. For theta_deg, "-17.1887338539" is held against the third shown angle, and the first
    // entry that differs settles the answer.
    for (std::size_t i = 0; i < shown.items().size(); ++i)
      if (!agrees(list.value->items()[i].text(), shown.items()[i])) return false;
    // Reached when no entry disagreed, which includes two empty lists, for which the loop body
    // never runs.
    return true;
  }
  // A stated boolean needs a shown JSON boolean: the number 1 does not agree with "true". The type
  // test stands first, so as_bool is called only on a boolean. For clipped, stated as "true", the
  // right-hand comparison gives true and the shown value must match it; for a stated "false" it
  // gives false and the shown value must be false too.
  if (text == "true" || text == "false") return shown.is_bool() && shown.as_bool() == (text == "true");
  // Whatever is left is stated as a number. A shown string, list, boolean or null is refused here,
  // before its text could be read as if it were numeric.
  if (!shown.is_number()) return false;
  // Here s is the stated value and v the shown one. Both are read from decimal text by the same
  // function, so the same digits give the same double and a difference of exactly zero.
  const double s = number(text), v = number(shown.text());
  // For a 12-digit number the relative part is between one and ten units of the last digit,
  // depending on the leading digits. For 157.079632679 the last digit is worth 1e-9 and the
  // tolerance is about 1.57e-9; for 0.558581231828 the digit is worth 1e-12 and the tolerance is
  // about 5.6e-12. With a stated zero the relative part vanishes, and the added 1e-15 lets
  // rounding residue pass where an exact zero would otherwise be demanded.
  if (!rounded) return std::fabs(v - s) <= 1e-11 * std::fabs(s) + 1e-15;
  // These positions serve only the rounded case, where the tolerance comes from how the number is
  // written and not from its size. Either may be npos: "19031" has neither a point nor an
  // exponent, "40.1722" has a point only, and "1.83321e6" has both, at positions 1 and 7.
  const std::size_t point = text.find('.'), e = text.find_first_of("eE");
  // Counts the digits between the point and the exponent, or the end of the text if there is no
  // exponent. "40.1722" gives 7 - 2 - 1 = 4, "1.83321e6" gives 7 - 1 - 1 = 5, and "19031" without
  // a point gives 0. Trailing zeros count, so adding one in the table tightens the test tenfold.
  // The cast to int matters because the count is subtracted below: an unsigned result would wrap
  // around instead of going negative.
  const int decimals = point == std::string::npos ? 0 : static_cast<int>((e == std::string::npos ? text.size() : e) - point - 1);
  // The exponent is the text after the marker, so "1.83321e6" gives 6, and a number without a
  // marker gives 0. As number accepts no plus sign, a rounded value in the table is written as e6
  // and not e+6.
  const int exponent = e == std::string::npos ? 0 : static_cast<int>(number(text.substr(e + 1)));
  // The last written digit is worth ten to the power of exponent minus decimals. For "~40.1722"
  // that is 10^-4, so values within 0.00005 agree. For "~1.83321e6" it is 10^(6-5) = 10, so values
  // within 5 of 1833210 agree, and for "~19031" the margin is 0.5. The factor lies a hair above
  // one half so that a value sitting exactly on the rounding boundary is not refused because of
  // binary rounding in the subtraction.
  return std::fabs(v - s) <= 0.5000001 * std::pow(10.0, exponent - decimals);
}

// What each capability's worked example gives, as its documentation states it: (output, value),
// a null value for an output the example does not give.
TEST(WorkedExamples, GiveTheStatedResults) {
  // One capability with the outputs to look up in its result. Values are kept as text and not as
  // doubles because agrees takes its tolerance from the way they are written: "~5120.8" and
  // "5120.8" are the same number but are held to very different margins.
  struct Case {
    // Serves both to find the input form and to label failures through the trace, so it must be
    // spelt exactly as build_input_rows expects it. An unknown key fails inside compute_example.
    const char* key;
    // Pairs of output symbol and stated text. Plain character pointers are used so that nullptr
    // can stand for an output that must be absent, which a std::string could not express. The list
    // need not be complete: the loop goes through these pairs and not through the displayed rows,
    // so an output that is shown but not listed passes unnoticed.
    std::vector<std::pair<const char*, const char*>> outputs;
  };
  // Every entry is computed with its rows unchanged. The battery pack shows how the figures hang
  // together: 48 V / 3.2 V gives 15 in series, one string stores 15 * 3.2 V * 360000 C = 17.28 MJ,
  // and 36 MJ needs 2.08 strings, hence 3 strings, 45 cells and 51.84 MJ or 14.4 kWh. Values such
  // as 80.0000000001 are results to 12 digits; tidying one to 80 moves the centre of its
  // tolerance. An output that depends on an input left blank, such as slip without a rotor speed,
  // is entered as nullptr.
  const Case cases[] = {
      {"energy_battery_pack_sizing",
       {{"N_series", "15"}, {"N_parallel", "3"}, {"N_cells", "45"}, {"V_pack", "48.0"}, {"E_pack_kWh", "14.4"},
        {"Q_pack_Ah", "300.0"}}},
      {"energy_battery_rc_discharge",
       {{"V_terminal", "3.9"}, {"V_rc", "0.0"}, {"E_delivered", "0.0"}, {"E_Wh", "0.0"}, {"heat", "0.0"},
        {"tau", "20.0"}}},
      {"energy_peukert", {{"k", "1"}, {"C_p", "100"}, {"runtime_h", "20"}, {"capacity_Ah", "100"}}},
      {"energy_coulomb_counting",
       {{"SOC", "0.4"}, {"SOC_min", "0.3"}, {"SOC_max", "0.9"}, {"charge_out", "90000"}, {"charge_out_Ah", "25"}}},
      {"energy_stack_electrical_power", {{"P", "14000.0"}, {"P_kW", "14.0"}, {"V_stack", "70.0"}}},
      {"energy_fuel_cell_stack",
       {{"H2_kg_s", "0.00201588"}, {"H2_g_h", "7257.168"}, {"H2_fed_kg_s", "0.00201588"}, {"O2_kg_s", "0.0159994"},
        {"H2O_kg_s", "0.01801528"}, {"efficiency_LHV", "0.558581231828"}, {"efficiency_HHV", "0.472593343391"},
        {"heat_LHV", "106746.535032"}}},
      {"energy_electrolyser",
       {{"H2_kg_s", "0.00201588"}, {"H2_kg_h", "7.257168"}, {"O2_kg_s", "0.0159994"}, {"H2O_kg_s", "0.01801528"},
        {"specific_energy_kWh_per_kg", "53.1807074716"}, {"efficiency_HHV", "0.740594434718"},
        {"efficiency_LHV", "0.626587468495"}}},
      {"energy_hydrogen_tank",
       {{"rho", "~40.1722"}, {"Z", "1.46616963797"}, {"mass", "~40.1722"}, {"rho_ideal", "~58.8992"},
        {"mass_ideal", "~58.8992"}, {"ideal_over_real", "1.46616963797"}, {"energy_LHV_kWh", "~1338.63"}}},
      {"energy_hydrogen_isentropic_compression",
       {{"T2", "~423.294"}, {"w", "~1.83321e6"}, {"w_kWh_per_kg", "~0.509226"}}},
      {"energy_hydrogen_isothermal_compression", {{"w_kWh_per_kg", "~0.238441"}, {"real_over_ideal", "~1.00084"}}},
      {"energy_induction_max_torque",
       {{"s_maxT", "0.1"}, {"T_max", "763.94372684"}, {"T_start", "151.275985513"}, {"I_start", "199.007438042"},
        {"V_th", "400.0"}, {"R_th", "0.0"}, {"X_th", "0.999999999999"}}},
      {"energy_induction_motor",
       {{"I_line", "80.0000000001"}, {"I2", "79.9999999999"}, {"pf", "0.599999999998"}, {"P_in", "57599.9999998"},
        {"P_ag", "57599.9999998"}, {"P_conv", "28799.9999999"}, {"T", "366.692988883"}, {"P_out", "28799.9999999"},
        {"efficiency_pct", "50.0"}}},
      {"energy_synchronous_generator",
       {{"E_line", "244.948974278"}, {"E_phase", "141.421356237"}, {"delta_deg", "45"},
        {"regulation_pct", "41.4213562373"}, {"P", "3000"}, {"Q", "0"}}},
      {"energy_synchronous_speed",
       {{"n_sync_rpm", "1500"}, {"omega_sync", "157.079632679"}, {"n_rotor_rpm", nullptr}, {"slip", nullptr},
        {"slip_frequency", nullptr}}},
      {"energy_pvwatts_losses",
       {{"total_loss", "0.140756606883"}, {"performance_factor", "0.859243393117"},
        {"total_loss_pct", "14.0756606883"}}},
      {"energy_iam_ashrae", {{"iam", "0.95"}}},
      {"energy_iam_physical", {{"iam", "1.0"}}},
      {"energy_pvwatts_inverter", {{"pac", "4800"}, {"efficiency", "0.96"}, {"clipped", "true"}}},
      {"energy_pvwatts_dc", {{"pdc", "3680"}, {"pdc_kW", "3.68"}}},
      {"energy_pv_array_output", {{"T_cell", "323.15"}, {"T_cell_C", "50"}, {"pdc", "7200"}, {"derate", "0.9"}}},
      {"energy_cell_temperature_sapm",
       {{"T_module_C", "41.1170306611"}, {"T_cell_C", "44.1170306611"}, {"T_cell", "317.267030661"}}},
      {"energy_cell_temperature_noct", {{"T_cell", "323.15"}, {"T_cell_C", "50.0"}}},
      {"energy_desoto_parameters", {{"IL", "9"}, {"I0", "1e-10"}, {"Rs", "0.3"}, {"Rsh", "400"}, {"nNsVth", "1.9"}}},
      {"energy_cell_temperature_faiman", {{"T_cell", "338.15"}, {"T_cell_C", "65.0"}}},
      {"energy_single_diode_current", {{"I", "5.0"}, {"P", "0.0"}}},
      {"energy_single_diode_mpp",
       {{"Isc", "8.99325505839"}, {"Voc", "47.8983940745"}, {"Imp", "8.46542140962"}, {"Vmp", "39.6025119317"},
        {"Pmp", "335.251952381"}, {"FF", "0.778275666973"}}},
      {"energy_single_diode_voltage", {{"V", "41.1302081792"}, {"P", "329.041665434"}}},
      {"energy_newton_load_flow",
       {{"V", "[1.0, 1.0]"}, {"angle_deg", "[0.0, 0.0]"}, {"P_slack", "0"}, {"Q_slack", "0"}, {"P_loss", "0"},
        {"Q_gen", "[]"}}},
      {"energy_per_unit_impedance",
       {{"Z_base", "174.24"}, {"I_base", "437.386567568"}, {"R_pu", "0.0286960514233"}, {"X_pu", "0.114784205693"},
        {"Z_pu", "0.118316851057"}}},
      {"energy_critical_clearing",
       {{"delta0_deg", "30.0"}, {"delta_max_deg", "150.0"}, {"delta_cr_deg", "79.5619584835"}, {"t_cr", nullptr}}},
      {"energy_dc_power_flow",
       {{"theta_deg", "[0.0, -5.72957795131, -17.1887338539]"}, {"flows", "[1.0, 1.0]"}, {"P_slack", "1.0"}}},
      {"energy_dlg_fault",
       {{"Ia", "0.0"}, {"Ib", "10.0"}, {"Ic", "10.0"}, {"In", "10.0"}, {"I1", "6.66666666667"},
        {"I2", "3.33333333333"}, {"I0", "3.33333333333"}, {"Va", "1.0"}, {"Vb", "0.0"}, {"Vc", "0.0"}}},
      {"energy_economic_dispatch", {{"lambda_", "8.5"}, {"P", "[400.0, 250.0, 150.0]"}, {"cost", "6682.5"}}},
      {"energy_droop_sharing",
       {{"df", "-0.25"}, {"f", "49.75"}, {"dP_gen", "[50.0, 50.0]"}, {"dP_load_damping", "0.0"}}},
      {"energy_geometric_mean_distance", {{"GMD", "~5.0396842"}, {"ratio_to_mean", "~0.944940787"}}},
      {"energy_line_parameters",
       {{"GMR", "0.005"}, {"L_mH_per_km", "~1.38155106"}, {"C_nF_per_km", "~8.95189237"},
        {"X_ohm_per_km", "~0.434027065"}, {"B_uS_per_km", "~2.81231993"}, {"Zc", "~392.849354"}, {"SIL_MW", nullptr}}},
      {"energy_ll_fault",
       {{"Ia", "0.0"}, {"Ib", "8.66025403784"}, {"Ic", "8.66025403784"}, {"In", "0.0"}, {"I0", "0.0"}, {"I1", "5.0"},
        {"I2", "5.0"}, {"Va", "1.0"}, {"Vb", "0.5"}, {"Vc", "0.5"}}},
      {"energy_long_line",
       {{"Zc_mag", "500.0"}, {"Zc_angle_deg", "0.0"}, {"alpha_l", "0.0"}, {"beta_l", "0.2"},
        {"A_mag", "0.980066577841"}, {"A_angle_deg", "0.0"}, {"B_mag", "99.3346653975"}, {"B_angle_deg", "90.0"},
        {"Ps", "1000000.0"}, {"losses", "0.0"}, {"efficiency_pct", "100.0"}, {"Vs", "392026.709793"},
        {"regulation_pct", "~0.00002"}}},
      {"energy_medium_line",
       {{"A_mag", "0.99"}, {"A_angle_deg", "0.0"}, {"B_mag", "40.0"}, {"B_angle_deg", "90.0"}, {"Ps", "50000000.0"},
        {"losses", "0.0"}, {"efficiency_pct", "100.0"}, {"Vs", "131555.428666"}, {"delta_deg", "6.61355168182"},
        {"Is", "219.801083482"}, {"regulation_pct", "0.669902560138"}}},
      {"energy_per_unit_change_of_base",
       {{"R_pu_new", "0.0"}, {"X_pu_new", "0.182986767486"}, {"Z_pu_new", "0.182986767486"}}},
      {"energy_power_angle",
       {{"delta_deg", "30.0"}, {"Pmax", "100000000.0"}, {"Q_sent", "13397459.6216"},
        {"Q_received", "-13397459.6216"}, {"margin_pct", "50.0"}}},
      {"energy_two_bus_load_flow",
       {{"Vr", "33000.0"}, {"delta_deg", "0.0"}, {"I", "0.0"}, {"P_loss", "0.0"}, {"Q_loss", "0.0"},
        {"voltage_drop_pct", "0.0"}}},
      {"energy_short_line",
       {{"Vs", "33000.0"}, {"delta_deg", "0.0"}, {"I", "174.954627027"}, {"losses", "0.0"}, {"Ps", "10000000.0"},
        {"regulation_pct", "0.0"}, {"efficiency_pct", "100.0"}}},
      {"energy_slg_fault",
       {{"Ia", "10.0"}, {"Ib", "0.0"}, {"Ic", "0.0"}, {"In", "10.0"}, {"I1", "3.33333333333"},
        {"I2", "3.33333333333"}, {"I0", "3.33333333333"}, {"Va", "0.0"}, {"Vb", "1.0"}, {"Vc", "1.0"}}},
      {"energy_symmetrical_fault", {{"If", "2.0"}, {"X_th", "0.5"}, {"V", "[0.6, 0.0]"}, {"If_A", nullptr}}},
      {"energy_angle_of_incidence", {{"aoi_deg", "0.0"}, {"cos_aoi", "1.0"}}},
      {"energy_clear_sky_haurwitz", {{"ghi", "~1035.092"}}},
      {"energy_clear_sky_ineichen",
       {{"ghi", "~1180.759"}, {"dni", "~1148.986"}, {"dhi", "~31.7724"}, {"AM_absolute", "~0.999712"}}},
      {"energy_erbs_decomposition",
       {{"kt", "0.8"}, {"diffuse_fraction", "0.1652696"}, {"dhi", "87.3696809979"}, {"dni", "882.559512061"}}},
      {"energy_disc_dni", {{"dni", "163.644861552"}, {"kt", "0.5"}, {"airmass", "0.999493932591"}}},
      {"energy_equation_of_time", {{"eot_min", "-7.53"}, {"eot_s", "-451.8"}}},
      {"energy_extraterrestrial_irradiance", {{"G_on", "~1412.111"}, {"distance_factor", "1.033"}}},
      {"energy_poa_haydavies",
       {{"aoi_deg", "0"}, {"poa_direct", "800"}, {"poa_ground_diffuse", "10.6217782649"},
        {"poa_sky_diffuse", "106.7203912"}, {"poa_global", "917.342169465"}}},
      {"energy_poa_isotropic",
       {{"aoi_deg", "0"}, {"poa_direct", "800"}, {"poa_ground_diffuse", "10.6217782649"},
        {"poa_sky_diffuse", "93.3012701892"}, {"poa_global", "903.923048454"}}},
      {"energy_poa_klucher",
       {{"aoi_deg", "0"}, {"poa_direct", "800"}, {"poa_ground_diffuse", "10.6217782649"},
        {"poa_sky_diffuse", "106.566088143"}, {"poa_global", "917.187866408"}}},
      {"energy_poa_perez",
       {{"aoi_deg", "0.0"}, {"poa_direct", "800.0"}, {"poa_sky_diffuse", "~113.156287"},
        {"poa_ground_diffuse", "~10.6217783"}, {"poa_global", "~923.778065"}}},
      {"energy_poa_reindl",
       {{"aoi_deg", "0"}, {"poa_direct", "800"}, {"poa_ground_diffuse", "10.6217782649"},
        {"poa_sky_diffuse", "107.317218408"}, {"poa_global", "917.938996672"}}},
      {"energy_air_mass", {{"AM_relative", "2.0"}, {"AM_absolute", "2.0"}}},
      {"energy_solar_declination", {{"declination_deg", "23.4497828468"}, {"declination_rad", "0.409275919555"}}},
      {"energy_solar_time_hour_angle",
       {{"eot_min", "-1.32825487122"}, {"hour_angle_deg", "37.1679362822"}, {"solar_time_h", "14.4778624188"}}},
      {"energy_sun_angles", {{"zenith_deg", "40.0"}, {"elevation_deg", "50.0"}, {"azimuth_deg", "180.0"}}},
      {"energy_sunrise_sunset", {{"sunset_hour_angle_deg", "90.0"}, {"day_length_h", "12.0"}}},
      {"energy_three_phase_power",
       {{"P", "27712.8129211"}, {"Q", "20784.6096908"}, {"S", "34641.0161514"}, {"V_phase", "230.940107676"},
        {"I_phase", "50.0"}}},
      {"energy_transformer_max_efficiency",
       {{"load_fraction", "0.5"}, {"S_at_max", "50000"}, {"efficiency_max_pct", "98.0392156863"},
        {"efficiency_full_load_pct", "97.5609756098"}}},
      {"energy_parallel_transformers",
       {{"P1", "300000.0"}, {"P2", "300000.0"}, {"Q1", "100000.0"}, {"Q2", "100000.0"}}},
      {"energy_transformer_tests",
       {{"Rc", "166.666666667"}, {"Xm", "125"}, {"Req", "3"}, {"Xeq", "4"}, {"Zeq", "5"}, {"pf_oc", "0.6"},
        {"pf_sc", "0.6"}}},
      {"energy_transformer_performance",
       {{"V1_required", "1010.0"}, {"regulation_pct", "1.0"}, {"I1", "10.00101"}, {"pf_in", "1.0"},
        {"P_out", "10000.0"}, {"P_cu", "100.0"}, {"P_core", "1.0201"}, {"efficiency_pct", "98.999902"}}},
      {"energy_transformer_loading",
       {{"V_lv_actual", "~390.876"}, {"V_lv_pu", "0.977188783296"}, {"delta_deg", "~-2.025"}, {"P_loss", "~5120.8"},
        {"Q_loss", "~19031"}, {"efficiency_pct", "~98.736"}, {"loading_pct", "~69.68"}}},
      {"energy_actuator_disc", {{"Cp", "0.592592592593"}, {"Ct", "0.888888888889"}}},
      {"energy_hub_air_density", {{"T_hub", "288.15"}, {"p_hub", "101330.0"}, {"rho", "1.225"}}},
      {"energy_weibull_aep", {{"mean_power_kW", "1000.0"}, {"AEP_MWh", "8760.0"}, {"capacity_factor", "1.0"}}},
      {"energy_wind_power",
       {{"area", "1.0"}, {"P_wind", "600"}, {"power_density", "600"}, {"P_betz", "355.555555556"}, {"P", nullptr}}},
      {"energy_power_curve_density_corrected", {{"P_kW", "475.0"}}},
      {"energy_power_curve_output", {{"P_kW", "475.0"}, {"P", "4.75e5"}}},
      {"energy_weibull_wind",
       {{"v_mean", "7.08981540362"}, {"power_density", "416.881145733"}, {"energy_pattern_factor", "1.9098593171"},
        {"v_most_probable", "5.65685424949"}, {"v_max_energy", "11.313708499"}}},
      {"energy_wind_shear_log", {{"v2", "10.0"}}},
      {"energy_wind_shear_power_law", {{"v2", "10.0"}}},
  };
  // The cases share no state in this loop: the form, the result and the row pointer all belong to
  // one pass. Entries can therefore be added or reordered freely, but a fatal assertion in one of
  // them ends the whole test, so the cases after it are not run.
  for (const Case& c : cases) {
    // Attaches the key to every failure reported until the end of this pass, including those
    // raised inside compute_example. The checks below name just the output symbol, and symbols
    // such as P or efficiency_pct occur under many capabilities, so without the trace a failure
    // could not be placed.
    SCOPED_TRACE(c.key);
    // The empty list leaves the rows just as they were filled, which is what makes this a test of
    // the worked example itself and of the values that the form starts with.
    const DisplayResult r = compute_example(c.key, {});
    // An unsolved computation has no outputs worth comparing, so this check is fatal and prints
    // the outcome and message as the reason. It is also where a result left empty by a failed form
    // lookup arrives, after the lookup has reported its own failure.
    ASSERT_TRUE(r.solved) << r.outcome << ": " << r.message;
    // Outputs are looked up by symbol and not by position, so the order in which the result lists
    // its rows does not matter, nor does the order of the pairs in the table.
    for (const auto& [symbol, stated] : c.outputs) {
      // Null stands for "no such row", which is a failure for a stated value and the wanted
      // outcome for a nullptr entry. When set, the pointer leads into r.rows, which lives
      // unchanged until the end of this pass.
      const DisplayRow* row = nullptr;
      // The loop variable must be a reference: its address is kept after the loop, and the address
      // of a copy would dangle as soon as the step ended. There is no break, so if two rows had
      // the same symbol the last one would be compared.
      for (const DisplayRow& d : r.rows)
        if (d.symbol == symbol) row = &d;
      // This must come before the call to agrees, which takes a std::string: building one from a
      // null pointer is undefined. The entries concerned are outputs whose optional input the
      // example leaves out, such as t_cr of energy_critical_clearing, whose explanation mentions a
      // clearing time once H and f are given.
      if (stated == nullptr) {
        // The message dereferences row although the expectation is that row is null. That works
        // because GoogleTest evaluates the streamed part only when the check fails, and it fails
        // only when row points to something. Moving the text into a variable ahead of the check
        // would dereference the null pointer in the normal case.
        EXPECT_EQ(row, nullptr) << symbol << " is given: " << row->exact_text;
        // Nothing is left to parse for an output that should be absent. Without this the fatal
        // check below would demand the very row that has just been required to be missing.
        continue;
      }
      // Fatal because the lines below read through row. A renamed or dropped output stops the test
      // here with its symbol, instead of crashing on a null pointer.
      ASSERT_NE(row, nullptr) << symbol;
      // The exact text is a JSON value: a number, a boolean or a list. Parsing it gives agrees a
      // type to check as well as digits to compare. It has to be this text and not the wording of
      // the explanation, which shows the same efficiency as 0.558581 where the table states
      // 0.558581231828.
      JsonParseResult shown = json_parse(row->exact_text);
      // Guards the dereference of the parsed value on the next line. The raw text is printed
      // because there is no parsed value to show when this fails.
      ASSERT_TRUE(shown.ok()) << symbol << ": " << row->exact_text;
      // Not fatal, so the remaining outputs of the same capability are still compared and one run
      // shows every value that moved. The message gives the shown text and the stated one side by
      // side, with the "~" still in place, which tells the reader which of the two tolerances
      // applied.
      EXPECT_TRUE(agrees(stated, *shown.value)) << symbol << ": " << row->exact_text << ", stated " << stated;
    }
  }
}

// The explanation each worked example shows, word for word, and, for the capabilities whose
// explanation tells of optional inputs, the one shown with them given.
TEST(WorkedExamples, ShowTheirExplanations) {
  // One explanation to be shown for one set of inputs. The same key may appear more than once with
  // different changes: energy_wind_power is checked both as filled and with cp given, and the two
  // texts differ throughout, not just by an added sentence.
  struct Case {
    // Goes to the trace without the changes. For a key listed twice, the compared texts in the
    // failure message are therefore what tells the plain case from the one with inputs added.
    const char* key;
    // Holds std::string pairs because this is the very type compute_example takes, so the list is
    // passed on without conversion. With n_r = 1450 against a synchronous speed of 1500 rpm, the
    // text must report a slip of 50 / 1500 = 0.0333333 and a rotor frequency of 50 Hz * 0.0333333
    // = 1.66667 Hz. With cp = 0.4, the 600 W in the wind must give 240 W.
    std::vector<std::pair<std::string, std::string>> changed;
    // The complete expected text. Adjacent string literals are joined with nothing between them,
    // so each piece has to end with its own space; one lost while rewrapping the lines would fuse
    // two words and fail the comparison. The degree sign in the energy_cell_temperature_sapm text
    // is compared byte by byte too, so the encoding of this source matters.
    const char* explanation;
  };
  // Numbers inside the sentences are matched as characters, with no tolerance: 5e+07, 1.83321e+06
  // and 2.00641e-05 must appear in just that form, and whole values appear without a decimal part,
  // so 48.0 in the table of results reads 48 here. This table does not cover the same keys as the
  // other one: energy_solar_position and energy_pv_module_at_conditions stand only here,
  // energy_induction_max_torque and energy_two_bus_load_flow only there. A new capability needs an
  // entry in each table to have both its numbers and its wording checked.
  const Case cases[] = {
      {"energy_battery_pack_sizing", {},
       "This calculation determines the minimum number of identical cells needed to meet the target "
       "voltage of 48 V and energy of 36000000 J. Using a nominal cell voltage of 3.2 V and capacity of "
       "360000 C, the algorithm first rounds up the series count to satisfy the voltage requirement, "
       "yielding 15 cells in series. It then calculates the necessary parallel strings to meet the "
       "energy demand with those series cells, resulting in 3 strings. The final configuration provides "
       "a nominal pack voltage of 48 V and stores 14.4 kWh of energy, ensuring all targets are met or "
       "exceeded with the fewest total cells possible."},
      {"energy_battery_rc_discharge", {},
       "This calculation determines the battery's terminal voltage after a constant current discharge of "
       "duration 0 s. It starts with the open circuit voltage 4 V and subtracts the immediate ohmic drop "
       "caused by series resistance 0.01 ohm as well as the gradual polarization voltage 0 V from the RC "
       "branch. The resulting terminal voltage is 3.9 V. During this process, the system delivered "
       "energy of 0 J to the load while generating 0 J of internal heat due to resistive losses."},
      {"energy_peukert", {},
       "This calculation determines how long a battery will last under a new discharge condition by "
       "applying Peukert's law. Using least squares regression on logarithmic data from previous tests, "
       "we derive the Peukert capacity 100 A^k h and the exponent 1. These parameters allow us to "
       "predict that at the specific current 5 A, the run time will be 20 hours, delivering a total "
       "capacity of 100 amp-hours."},
      {"energy_coulomb_counting", {},
       "This calculation determines the battery's state of charge by tracking the current flow over "
       "time. Starting from an initial value of 0.9, the system subtracts the total charge removed from "
       "the capacity 180000 C. The result shows that the state of charge ended at 0.4, having varied "
       "between 0.3 and 0.9 during the interval, while a net amount of 90000 coulombs was delivered to "
       "the load."},
      {"energy_stack_electrical_power", {},
       "This calculation determines the electrical power generated by a fuel-cell stack or consumed by "
       "an electrolyser stack. It uses the number of cells in series, the current flowing through them, "
       "and the average voltage per cell. The result shows that the total power is 14000 W, which "
       "converts to 14 kilowatts. The overall voltage across the entire stack is calculated as 70 V, "
       "derived from multiplying the individual cell voltage by the count of cells."},
      {"energy_fuel_cell_stack", {},
       "This calculation determines the mass flow rates of reactants and products for a hydrogen "
       "fuel-cell stack using Faraday's law. By inputting the stack current, number of cells, and "
       "average cell voltage, it computes the hydrogen consumption rate as 0.00201588 kg/s and the "
       "corresponding oxygen usage. The electrical power is compared against the lower heating value of "
       "the consumed fuel to yield an efficiency of 0.558581, while also calculating the heat released "
       "during operation."},
      {"energy_electrolyser", {},
       "This calculation determines the hydrogen output rate, water consumption, and electrical "
       "efficiency of an electrolyser stack based on the applied current and cell voltage. By applying "
       "Faraday's law, it computes that the system generates 0.00201588 kg/s of hydrogen while consuming "
       "0.0180153 kg/s of water. The resulting specific energy is 53.1807 kWh/kg, indicating how much "
       "electricity is required for each kilogram of hydrogen produced, which directly influences the "
       "overall efficiency values."},
      {"energy_hydrogen_tank", {},
       "This calculation determines the actual physical state of compressed hydrogen in a tank using the "
       "Leachman equation of state. Given the internal volume of 1 m^3, absolute pressure of 70000000 "
       "Pa, and temperature of 288.15 K, it computes the real gas density as 40.1722 kg/m^3. This "
       "results in a total stored mass of 40.1722 kg and chemical energy (lower heating value) of "
       "1338.63 kWh. The compressibility factor Z is found to be 1.46617, indicating that the ideal gas "
       "law would predict a density of 58.8992 kg/m^3 and a mass of 58.8992 kg, which is an overestimate "
       "by a factor of 1.46617."},
      {"energy_hydrogen_isentropic_compression", {},
       "This calculation determines the thermodynamic state after a reversible adiabatic compression of "
       "hydrogen. Starting at inlet pressure 3000000 Pa and temperature 300 K, the gas is compressed to "
       "outlet pressure 10000000 Pa. By enforcing constant entropy, the method solves for the final "
       "temperature, which is found to be 423.294 K. The specific work input required for this process, "
       "calculated as the change in enthalpy, is 1.83321e+06 J/kg. This value represents the energy "
       "needed per kilogram of hydrogen under ideal conditions."},
      {"energy_hydrogen_isothermal_compression", {},
       "This calculation determines the theoretical minimum energy required to compress hydrogen gas "
       "reversibly and isothermally. Starting at an initial pressure of 100000 Pa and ending at a final "
       "pressure of 200000 Pa, while maintaining a constant temperature of 300 K, the real-gas work is "
       "found to be 858386 J/kg. This value represents the increase in Gibbs free energy per unit mass "
       "for the actual hydrogen state, accounting for non-ideal behavior via the Leachman equation of "
       "state. For comparison, the ideal-gas approximation yields 857663 J/kg, showing that the real "
       "process requires 1.00084 times the ideal work under these conditions."},
      {"energy_induction_motor", {},
       "This calculation determines the performance of a three-phase induction motor based on its "
       "per-phase equivalent circuit. Using inputs such as line voltage, frequency, pole count, and "
       "impedance parameters, the model computes key outputs including rotor current, air-gap power, "
       "induced torque, and overall efficiency. For instance, the resulting line current is 80 A, which "
       "contributes to an input power of 57600 W. The converted mechanical power is 28800 W, leading to "
       "a final shaft output of 28800 W. These values allow engineers to assess whether the motor meets "
       "the specific load requirements under steady-state conditions."},
      {"energy_synchronous_generator", {},
       "This calculation determines the synchronous generator's internal excitation voltage, load angle, "
       "and voltage regulation. Using a terminal line voltage of 173.205 V, an armature current of 10 A, "
       "and a power factor of 1, the model computes the per-phase internal EMF as 141.421 V and the "
       "corresponding line value as 244.949 V. The resulting power angle is 45 degrees, while the "
       "voltage regulation is calculated to be 41.4214 %. These values indicate the required field "
       "strength to maintain terminal voltage under the specified load conditions."},
      {"energy_pvwatts_losses", {},
       "This calculation determines the total energy loss for a photovoltaic system by combining "
       "individual loss percentages multiplicatively. Using the values for soiling, shading, snow, "
       "mismatch, wiring, connections, light-induced degradation, nameplate rating, age, and "
       "availability, the model computes a total loss fraction of 0.140757 and its percentage equivalent "
       "14.0757 %. The resulting performance factor, which represents the portion of energy remaining "
       "after all losses are applied, is 0.859243. This approach ensures that overlapping or sequential "
       "losses are not simply added together, but rather compounded to reflect real-world system "
       "efficiency."},
      {"energy_pvwatts_inverter", {},
       "This calculation determines the alternating current output and conversion efficiency for a solar "
       "inverter given its direct current input. Using the PVWatts part-load efficiency curve, the "
       "system computes the efficiency based on the load factor derived from the DC input of 5000 W "
       "relative to the rated capacity of 5000 W. The resulting AC output is 4800 W, which reflects the "
       "applied efficiency of 0.96. If this value reaches the maximum limit defined by the nominal "
       "efficiency and rating, the status indicates clipping as yes."},
      {"energy_pvwatts_dc", {},
       "This calculation determines the direct current power generated by a photovoltaic array. It uses "
       "the effective irradiance on the cells, the cell temperature, the rated power at standard "
       "conditions, and the power temperature coefficient. The result shows that under these specific "
       "environmental conditions, the array produces 3680 W."},
      {"energy_pv_array_output", {},
       "This calculation determines the direct current output of a photovoltaic array by first "
       "estimating the operating cell temperature using the Nominal Operating Cell Temperature concept. "
       "The resulting power, 7200 W, reflects the combined effect of plane-of-array irradiance and "
       "thermal derating based on the ambient air temperature and module characteristics."},
      {"energy_cell_temperature_sapm", {},
       "This calculation determines the thermal state of a photovoltaic module using the Sandia Array "
       "Performance Model. It takes the plane-of-array irradiance, which is 1000 W/m^2, along with the "
       "ambient air temperature of 283.15 K and wind speed at 0 m/s, to compute the back-of-module "
       "temperature as 41.117 °C. Using specific parameter sets for the chosen mounting configuration, "
       "it then derives the internal cell temperature, resulting in 44.117 °C or 317.267 in Kelvin. "
       "These values indicate how hot the solar cells are operating, which directly affects their "
       "voltage output and overall efficiency."},
      {"energy_cell_temperature_noct", {},
       "This calculation determines the operating temperature of a photovoltaic cell using the Ross "
       "model. It starts with the ambient air temperature of 298.15 K and adds a heating term derived "
       "from the module's nominal operating cell temperature of 318.15 K and the current plane-of-array "
       "irradiance of 800 W/m^2. The resulting cell temperature is 323.15 K, which equals 50 in degrees "
       "Celsius. This value is critical because solar panel efficiency typically drops as the cell gets "
       "hotter than the surrounding air."},
      {"energy_pv_module_at_conditions", {},
       "This calculation determines the performance of a photovoltaic module under specific "
       "environmental conditions. It begins by translating reference parameters to the current "
       "irradiance of 800 W/m^2 and cell temperature of 318.15 K using the De Soto method. These "
       "translated values feed into a single-diode model to find the short-circuit current of 7.25964 "
       "amperes and open-circuit voltage of 44.2796 volts. The system then solves for the point where "
       "power is maximized, yielding a current at maximum power of 6.79029 amperes and a voltage at "
       "maximum power of 36.3735 volts. The final result, 246.987 watts, represents the usable "
       "electrical output, while the fill factor of 0.768342 indicates how effectively the module "
       "converts its theoretical potential into actual power."},
      {"energy_desoto_parameters", {},
       "This calculation determines the five single-diode model parameters for a photovoltaic module at "
       "specific operating conditions. Using the effective irradiance of 1000 W/m^2 and cell temperature "
       "of 298.15 K, it adjusts reference values to produce a photocurrent of 9 A, a saturation current "
       "of 1e-10 A, a series resistance of 0.3 ohm, a shunt resistance of 400 ohm, and a modified "
       "ideality factor of 1.9 V. These values describe how the module behaves electrically under the "
       "given environmental conditions."},
      {"energy_cell_temperature_faiman", {},
       "The module temperature is 338.15 Kelvin, or 65 degrees Celsius."},
      {"energy_single_diode_current", {},
       "This calculation determines the operating point of a photovoltaic cell by solving the implicit "
       "single-diode equation. Given a terminal voltage of 0 V, the model finds the corresponding "
       "current 5 A that satisfies the balance between the photocurrent 5 A, diode saturation current "
       "1e-10 A, series resistance 0 ohm, shunt resistance 1000000000 ohm, and thermal voltage factor 1 "
       "V. The resulting electrical power delivered to the load is calculated as the product of this "
       "voltage and current, yielding 0 W. This approach ensures high precision by using bisection to "
       "resolve the non-linear relationship where current appears on both sides of the equation."},
      {"energy_single_diode_mpp", {},
       "This calculation determines the key operating characteristics of a photovoltaic cell using the "
       "single-diode model. It computes the short-circuit current, which is 8.99326 A, and the "
       "open-circuit voltage, which is 47.8984 V. By finding where the derivative of power with respect "
       "to voltage equals zero, it identifies the current at maximum power as 8.46542 A and the voltage "
       "at maximum power as 39.6025 V, resulting in a maximum power output of 335.252 W. The efficiency "
       "of this extraction relative to the ideal square product of current and voltage is quantified by "
       "the fill factor, calculated here as 0.778276."},
      {"energy_single_diode_voltage", {},
       "This calculation determines the operating point of a photovoltaic device by solving the implicit "
       "single-diode equation for voltage given a specific current. Using bisection to ensure full "
       "precision, the method balances the photocurrent against the diode and shunt currents to find the "
       "unique terminal voltage that satisfies the circuit laws. The resulting voltage of 41.1302 V "
       "yields a power output of 329.042 W, representing the electrical power available at this "
       "constrained current level."},
      {"energy_newton_load_flow", {},
       "The load flow yields voltage magnitudes of [1, 1] pu and angles of [0, 0] degrees, with slack "
       "power at 0 pu."},
      {"energy_per_unit_impedance", {},
       "This calculation determines the base impedance and current for a three-phase system using the "
       "specified base voltage and power. The actual resistance and reactance are converted into "
       "per-unit values by dividing them by the calculated base impedance. This normalization allows for "
       "easier comparison across different equipment ratings and voltage levels, resulting in a base "
       "impedance of 174.24 ohms and a base current of 437.387 amperes."},
      {"energy_critical_clearing", {},
       "The critical clearing angle is 79.562 degrees, meaning the fault must be cleared before the "
       "rotor reaches this point to maintain stability."},
      {"energy_dc_power_flow", {},
       "This calculation determines the steady-state operating point of the power network using a "
       "linearized model. By solving the system of equations relating net injections to voltage angles, "
       "we find that the bus angles are [0, -5.72958, -17.1887] degrees. These angles drive the active "
       "power flow through each transmission line, calculated as [1, 1] pu. The difference between total "
       "generation and load is balanced by the slack bus, which provides an injection of 1 pu. This "
       "method assumes flat voltage magnitudes and ignores losses, providing a quick approximation "
       "suitable for planning studies."},
      {"energy_dlg_fault", {},
       "The computed fault currents show phase A at 0 pu, with the neutral carrying 10 pu."},
      {"energy_economic_dispatch", {},
       "This calculation determines the least-cost generation schedule for thermal units with quadratic "
       "cost curves. By equating the incremental costs of all unconstrained units to a common system "
       "value, lambda, the method finds the optimal output for each generator within its minimum and "
       "maximum limits. The result shows that meeting the specified demand requires a system incremental "
       "cost of 8.5 $/MWh, which leads to specific power outputs for each unit and a total operating "
       "cost of 6682.5 $ per hour."},
      {"energy_droop_sharing", {},
       "This calculation determines the steady-state frequency deviation and individual generator power "
       "adjustments following a load change. By aggregating the inverse of droop settings scaled by "
       "generator ratings and adding load damping, it computes the area frequency response "
       "characteristic. The resulting frequency drop is -0.25 Hz, leading to a new operating frequency "
       "of 49.75 Hz. Each generator increases or decreases its output by [50, 50] MW in proportion to "
       "its capability, while load damping contributes 0 MW to the balance."},
      {"energy_geometric_mean_distance", {},
       "This calculation determines the equivalent spacing for a fully transposed three-phase line by "
       "taking the cube root of the product of the distances between phases. Using the input spacings of "
       "4 m, 4 m, and 8 m, the resulting geometric mean distance is 5.03968 m. This value simplifies the "
       "computation of inductance and capacitance per phase. The output also includes the ratio of this "
       "geometric mean to the arithmetic mean, which is 0.944941, indicating how much the effective "
       "spacing deviates from a simple average."},
      {"energy_line_parameters", {},
       "This calculation determines the electrical characteristics of a three-phase overhead "
       "transmission line based on its physical geometry and conductor properties. It computes the "
       "geometric mean radius for bundled conductors if applicable, then uses phase spacings to find the "
       "geometric mean distance. From these, it derives the inductance per unit length, which is 1.38155 "
       "mH/km, and the capacitance to neutral, which is 8.95189 nF/km. These values are further used to "
       "calculate the series reactance, shunt susceptance, and the surge impedance of the lossless line, "
       "found here as 392.849 ohm. If a voltage was provided, the surge-impedance loading is also "
       "computed."},
      {"energy_ll_fault", {},
       "The calculation determines currents and voltages for a fault between phases b and c. By "
       "connecting the positive and negative sequence networks in opposition, the model yields a "
       "positive-sequence current of 5 pu and a negative-sequence current of 5 pu. The resulting phase "
       "currents are 0 pu, 8.66025 pu, and 8.66025 pu, with the neutral current calculated as 0 pu. This "
       "approach assumes no ground path exists, so the zero-sequence network is effectively "
       "disconnected."},
      {"energy_long_line", {},
       "This calculation determines the precise electrical behavior of a long transmission line by "
       "treating resistance, reactance, and susceptance as uniformly distributed rather than lumped. "
       "Using the receiving-end voltage 400000 V, load power 1000000 W, and line parameters 0 ohm, 100 "
       "ohm, and 0.0004 S, it computes the propagation constant and characteristic impedance to find the "
       "ABCD constants. The resulting sending-end voltage is 392027 V, with a phase angle shift of "
       "0.0362951 degrees. The calculated voltage regulation is 2.00641e-05 percent, which may be "
       "negative under light loads due to the Ferranti effect, while the total line losses are 0 watts."},
      {"energy_medium_line", {},
       "This calculation determines the performance of a medium-length transmission line using the "
       "nominal-pi equivalent circuit. Given the receiving-end voltage 132000 V, load power 50000000 W, "
       "and line parameters, it computes the ABCD constants to find the sending-end voltage 131555 V, "
       "current 219.801 A, and real power 5e+07 W. The result indicates how much the voltage changes "
       "along the line, with a regulation of 0.669903 percent and an efficiency of 100 percent."},
      {"energy_per_unit_change_of_base", {},
       "This calculation converts equipment impedance values from their rated base to the system base. "
       "Starting with a per-unit resistance of 0 and reactance of 0.1, the method scales these by the "
       "square of the voltage ratio and the power ratio. The resulting per-unit resistance on the new "
       "base is 0, while the reactance becomes 0.182987. This standardization allows components with "
       "different ratings to be analyzed together within a unified network model."},
      {"energy_power_angle", {},
       "This calculation determines the operating point for real power transfer between a generator bus "
       "and an infinite bus connected by a lossless reactance. Given the sending voltage 100000 V, "
       "receiving voltage 100000 V, reactance 100 ohm, and target power 50000000 W, it computes the "
       "required power angle 30 in degrees. It also finds the maximum possible transfer capability 1e+08 "
       "in watts, the reactive power supplied by the generator 1.33975e+07 in vars, the reactive power "
       "absorbed at the receiving end -1.33975e+07 in vars, and the percentage of headroom remaining "
       "before instability occurs, known as the stability margin 50 %."},
      {"energy_short_line", {},
       "This calculation determines the performance of a short three-phase transmission line modeled as "
       "a series impedance. Given a receiving-end line-to-line voltage of 33000 V, a total real power "
       "load of 10000000 W, and a power factor of 1, the model computes the line current 174.955 A and "
       "the resulting sending-end voltage 33000 V. The difference between these voltages yields a "
       "voltage regulation of 0 %, while the comparison of input and output power reveals an efficiency "
       "of 100 %. These metrics indicate how much the voltage drops along the line and how effectively "
       "energy is transmitted."},
      {"energy_slg_fault", {},
       "The fault current is 10 pu, with zero-sequence current 3.33333 pu flowing through the ground "
       "path."},
      {"energy_symmetrical_fault", {},
       "This calculation determines the symmetrical three-phase fault current at the specified bus using "
       "the bus impedance matrix. The result, 2 per unit, represents the magnitude of the short-circuit "
       "current flowing into the fault location. The associated Thevenin equivalent reactance seen from "
       "the faulted bus is 0.5 per unit, which characterizes the network's strength against faults."},
      {"energy_angle_of_incidence", {},
       "This calculation determines the angle between the sun's rays and the normal to a tilted surface. "
       "Using the surface tilt of 30 degrees and azimuth of 180 degrees, along with the solar zenith of "
       "30 degrees and azimuth of 180 degrees, it finds that the angle of incidence is 0 degrees. The "
       "resulting cosine of this angle, 1, represents the beam projection factor, indicating how "
       "directly sunlight strikes the panel for energy estimation."},
      {"energy_clear_sky_haurwitz", {},
       "This calculation determines the theoretical solar power reaching a horizontal surface under "
       "clear skies, using only the apparent solar zenith angle. With an input zenith of 0, the "
       "resulting clear-sky global horizontal irradiance is computed as 1035.09 W/m^2. This value "
       "represents the maximum potential irradiance available from direct and diffuse sunlight before "
       "accounting for clouds or atmospheric variations."},
      {"energy_clear_sky_ineichen", {},
       "This calculation determines the theoretical maximum solar radiation reaching a horizontal "
       "surface under cloudless conditions. Using the apparent solar zenith angle 0, Linke turbidity "
       "factor 1, site altitude 0 m, and day of year 1, it computes the clear-sky global horizontal "
       "irradiance as 1180.76 W/m^2, direct normal irradiance as 1148.99 W/m^2, and diffuse horizontal "
       "irradiance as 31.7724 W/m^2. The absolute air mass, calculated via the Kasten-Young formula, is "
       "0.999712. These values represent the upper limit of solar energy available at this location and "
       "time, assuming no cloud cover or unusual atmospheric aerosols beyond those captured by the "
       "turbidity index."},
      {"energy_erbs_decomposition", {},
       "This calculation decomposes the measured global horizontal irradiance into its diffuse and "
       "direct components using the Erbs correlation. By comparing the observed sunlight to the "
       "theoretical maximum, it determines the clearness index 0.8. This index drives the estimation of "
       "the diffuse fraction 0.16527, which allows for the derivation of diffuse horizontal irradiance "
       "87.3697 W/m^2 and direct normal irradiance 882.56 W/m^2. These values are essential for "
       "accurately sizing photovoltaic systems and predicting energy yield under varying sky conditions."},
      {"energy_disc_dni", {},
       "This calculation determines the direct normal irradiance using the DISC model. It takes the "
       "global horizontal irradiance of 709.009 W/m^2 and the solar zenith angle to compute a clearness "
       "index of 0.5 and an absolute air mass of 0.999494. These values are used in empirical "
       "correlations to estimate that the direct beam component of sunlight is 163.645 W/m^2."},
      {"energy_equation_of_time", {},
       "This calculation determines the difference between apparent solar time and mean solar time for a "
       "specific day of the year. Using the provided day number 81, the algorithm computes the equation "
       "of time, resulting in a value of -7.53 minutes or -451.8 seconds. This offset is necessary to "
       "convert standard clock time into true solar time, which is critical for accurately determining "
       "the sun's position relative to an observer on that date."},
      {"energy_extraterrestrial_irradiance", {},
       "This calculation determines the solar power density on a surface perpendicular to the sun's rays "
       "at the top of the atmosphere for day 365, yielding an irradiance of 1412.11 W/m^2. The result "
       "depends directly on the assumed solar constant of 1367 W/m^2 and the orbital position defined by "
       "the day number. Additionally, the Earth-Sun distance factor, which represents the square of the "
       "ratio of mean distance to actual distance, is computed as 1.033. The irradiance serves as the "
       "theoretical maximum available solar power before atmospheric attenuation occurs."},
      {"energy_poa_haydavies", {},
       "This calculation determines the solar energy available on a tilted surface by combining direct "
       "beam, diffuse sky, and ground-reflected irradiance. Using the Hay-Davies model, the sky-diffuse "
       "component is adjusted for circumsolar radiation based on the ratio of direct normal to "
       "extraterrestrial irradiance. The resulting total irradiance is 917.342 W/m^2, with the beam "
       "contribution being 800 W/m^2 and the sky-diffuse contribution 106.72 W/m^2."},
      {"energy_poa_isotropic", {},
       "This calculation determines the solar energy received by a surface tilted at 30 degrees with an "
       "azimuth of 180 degrees. It combines the direct beam, which contributes 800 W/m^2 based on an "
       "angle of incidence of 0 degrees, with isotropic sky diffuse radiation of 93.3013 W/m^2 derived "
       "from 100 W/m^2. The result also includes ground-reflected light of 10.6218 W/m^2, calculated "
       "using 792.82 W/m^2 and an albedo of 0.2. The sum yields a total plane-of-array irradiance of "
       "903.923 W/m^2."},
      {"energy_poa_klucher", {},
       "This calculation determines the total solar irradiance on a tilted surface using the Klucher "
       "model. It sums the beam component, which depends on the angle of incidence, with an adjusted "
       "sky-diffuse term that accounts for horizon brightening and circumsolar radiation based on "
       "clearness index derived from global and diffuse horizontal irradiances. The result, 917.188 "
       "W/m^2, represents the effective irradiance available to a collector at this orientation, "
       "incorporating contributions from the sun's position and ground reflectance."},
      {"energy_poa_perez", {},
       "This calculation determines the total solar energy reaching a tilted surface by summing three "
       "distinct contributions. The direct beam component, calculated as 800 W/m^2, depends on the angle "
       "of incidence between the sun and the panel. The sky-diffuse component, valued at 113.156 W/m^2, "
       "uses the Perez model to account for anisotropic scattering, where brightness varies with "
       "proximity to the sun and horizon. Finally, the ground-reflected component, measured as 10.6218 "
       "W/m^2, scales with the surface tilt and albedo. Together, these yield a total plane-of-array "
       "irradiance of 923.778 W/m^2."},
      {"energy_poa_reindl", {},
       "This calculation determines the total solar energy reaching a tilted surface by summing direct "
       "beam, sky-diffuse, and ground-reflected components. Using the Reindl model for diffuse "
       "radiation, which accounts for horizon brightening, the method combines inputs such as global "
       "horizontal irradiance of 792.82 W/m^2 and diffuse horizontal irradiance of 100 W/m^2 with "
       "geometric factors derived from the tilt of 30 degrees and solar zenith angle of 30 degrees. The "
       "resulting total irradiance on the plane is 917.939 W/m^2, indicating the potential power "
       "generation capacity for photovoltaic or thermal collectors at this specific orientation."},
      {"energy_air_mass", {},
       "The relative optical air mass is 2 and the pressure-corrected absolute air mass is 2."},
      {"energy_solar_declination", {},
       "This calculation determines the latitude where the sun is directly overhead at solar noon on day "
       "172 of the year. Using the selected method, the resulting solar declination is 23.4498 degrees, "
       "which is also expressed as 0.409276 rad. This value indicates the seasonal position of the sun "
       "relative to the equator, influencing how high the sun appears in the sky and affecting solar "
       "energy availability."},
      {"energy_solar_time_hour_angle", {},
       "This calculation determines the local apparent solar time and the sun's hour angle from your "
       "clock reading. Using the day of year 172, it first finds the equation of time, which is -1.32825 "
       "min. Then, combining the clock time 14.5, longitude -75, and UTC offset -5, it computes the hour "
       "angle as 37.1679 degrees. This results in an apparent solar time of 14.4779 h, indicating "
       "exactly where the sun stands relative to noon."},
      {"energy_sun_angles", {},
       "This calculation determines the precise direction of the sun relative to a specific location. "
       "Using the provided latitude, solar declination, and hour angle, it computes the zenith angle as "
       "40 degrees, the elevation angle as 50 degrees, and the azimuth angle as 180 degrees measured "
       "clockwise from true north. These geometric values define the incident angle of sunlight, which "
       "is critical for assessing how much solar energy reaches a surface at that moment."},
      {"energy_solar_position", {},
       "This calculation finds the sun's exact location in the sky using the day number, local time, and "
       "geographic coordinates. It computes the solar declination as 23.452 degrees and the equation of "
       "time as -1.32825 min to adjust for orbital eccentricity. The hour angle is calculated as 14.6679 "
       "degrees, which leads to a solar zenith angle of 20.662 degrees, an elevation of 69.338 degrees, "
       "and an azimuth of 221.174 degrees. These values describe where the sun is relative to the "
       "observer at that specific moment."},
      {"energy_sunrise_sunset", {},
       "This calculation determines the local clock times for sunrise, sunset, and solar noon based on "
       "the site's latitude, longitude, and time zone offset. It also computes the total length of "
       "daylight and the sunset hour angle. For example, with a latitude of 0 and day number 81, the sun "
       "rises at 6.12582 h and sets at 18.1258 h, resulting in a day length of 12 h. Solar noon happens "
       "at 12.1258 h, when the sun is highest in the sky."},
      {"energy_three_phase_power", {},
       "This calculation determines the total power consumed by a balanced three-phase load using the "
       "line voltage, line current, and power factor. The apparent power is derived as 34641 VA, which "
       "splits into real power 27712.8 W that performs useful work and reactive power 20784.6 var that "
       "sustains magnetic or electric fields. Depending on the connection type, the phase voltage is "
       "230.94 V and the phase current is 50 A. A lagging power factor indicates an inductive load where "
       "current trails voltage, while a leading factor suggests capacitance."},
      {"energy_transformer_max_efficiency", {},
       "This calculation identifies the specific operating point where copper losses equal core losses, "
       "resulting in maximum efficiency. The optimal load fraction is computed as 0.5, which translates "
       "to an apparent power demand of 50000 VA for this 100000 VA rated transformer. At this point, the "
       "efficiency reaches 98.0392 %, compared to the full-load efficiency of 97.561 %. Engineers use "
       "these values to size transformers for typical daily loads rather than just peak capacity."},
      {"energy_parallel_transformers", {},
       "This calculation determines how a total load is split between two parallel transformers based on "
       "their individual impedances. By converting short-circuit data into ohmic values, the model "
       "computes the complex power share for each unit. The result shows that transformer one handles "
       "316228 VA while transformer two handles 316228 VA. This distribution reflects the inverse "
       "relationship between impedance and current share, ensuring we understand which unit bears more "
       "stress relative to its capacity."},
      {"energy_transformer_tests", {},
       "This calculation determines the transformer's equivalent circuit parameters using open-circuit "
       "and short-circuit test data. The open-circuit test yields the core-loss resistance of 166.667 "
       "ohm and the magnetizing reactance of 125 ohm, representing the shunt branch on the low-voltage "
       "side. The short-circuit test provides the equivalent series resistance of 3 ohm and leakage "
       "reactance of 4 ohm, which combine to form a total impedance magnitude of 5 ohm. These values "
       "allow for accurate modeling of voltage regulation and efficiency under load conditions."},
      {"energy_transformer_performance", {},
       "This calculation determines the operating characteristics of a single-phase transformer using "
       "its approximate equivalent circuit referred to the primary side. By applying the load fraction "
       "and power factor, we compute the necessary primary voltage, which results in 1010 V. The "
       "analysis also yields the voltage regulation of 1 %, the primary current of 10.001 A, and the "
       "input power factor of 1. Losses are separated into copper loss of 100 W and core loss of 1.0201 "
       "W, leading to a final efficiency of 98.9999 % for the delivered output power of 10000 W."},
      {"energy_transformer_loading", {},
       "This calculation determines the operating state of a two-winding transformer using its nameplate "
       "data. It computes the actual secondary voltage, which is found to be 390.876 V, along with the "
       "resulting phase shift of -2.02483 degrees. The model also evaluates power losses, showing a real "
       "loss of 5120.79 W and reactive absorption of 19030.9 var. Based on these values, the overall "
       "efficiency is calculated as 98.736 %, while the loading percentage indicates how close the "
       "transformer is to its rated capacity."},
      {"energy_actuator_disc", {},
       "This calculation determines the performance of an actuator disc model for a wind turbine. Using "
       "an axial induction factor of 0.333333, the method computes a power coefficient and a thrust "
       "coefficient, which are then applied to the swept area defined by diameter 10 m and free-stream "
       "speed 8 m/s. The resulting extracted power is 14297.7 W and the mechanical thrust on the rotor "
       "is 2680.83 N. The flow slows to 5.33333 m/s at the disc plane and further decelerates to a "
       "far-wake speed of 2.66667 m/s. These values represent the theoretical maximum performance under "
       "momentum theory assumptions."},
      {"energy_hub_air_density", {},
       "This calculation determines the air temperature, pressure, and density at the turbine's hub "
       "height using measurements taken at different altitudes. Starting with a measured pressure of "
       "101330 Pa and temperature of 288.15 K, the model adjusts these values for the height difference "
       "to find the hub pressure of 101330 Pa and hub temperature of 288.15 K. These adjusted values are "
       "then used to compute the final air density of 1.225 kg/m^3, which is critical for estimating "
       "wind power potential."},
      {"energy_weibull_aep", {},
       "This calculation determines the average electrical output of a wind turbine by integrating its "
       "piecewise linear power curve against a Weibull distribution of wind speeds. The resulting mean "
       "power is 1000 kW, which leads to an annual energy production of 8760 MWh over the specified "
       "period. This value represents the expected energy yield assuming the site's wind conditions "
       "follow the provided statistical model."},
      {"energy_wind_power", {},
       "The kinetic power in the wind is 600 W, while the maximum extractable power under the Betz limit "
       "is 355.556 W."},
      {"energy_power_curve_density_corrected", {},
       "This calculation determines the expected power output by adjusting the standard power curve for "
       "actual atmospheric conditions. The input wind speed of 6.5 m/s is corrected using the air "
       "density of 1.225 kg/m^3 to find an equivalent speed on the reference curve, which then yields a "
       "predicted output of 475 kW. This method ensures that power estimates remain accurate even when "
       "the air is denser or thinner than the standard value used by manufacturers."},
      {"energy_power_curve_output", {},
       "This calculation determines the electrical output by linearly interpolating between points on "
       "the manufacturer's power curve. At the specific wind speed of 6.5 m/s, the resulting power is "
       "475000 W. If the speed falls outside the range defined by the curve data, the output is zero. "
       "The value in kilowatts is 475 kW."},
      {"energy_weibull_wind", {},
       "This calculation determines key statistical properties of the wind resource using the Weibull "
       "probability distribution. Given a shape factor of 2 and a scale factor of 8 m/s, along with an "
       "air density of 1.225 kg/m^3, it computes the mean wind speed as 7.08982 m/s and the mean wind "
       "power density as 416.881 W/m^2. It also identifies the most probable wind speed at 5.65685 m/s "
       "and the speed carrying the maximum energy at 11.3137 m/s. The energy pattern factor, calculated "
       "as 1.90986, indicates how much more energetic the variable wind is compared to a steady wind at "
       "the average speed."},
      {"energy_wind_shear_log", {},
       "The wind speed at height 100 m is calculated as 10 m/s, based on a measurement of 5 m/s at 10 m."},
      {"energy_wind_shear_power_law", {},
       "This calculation determines the estimated wind speed at a specific target height, such as a "
       "turbine hub, using a power law relationship. Starting with a measured wind speed of 5 m/s at a "
       "reference height of 10 m, the model applies a shear exponent of 0.333333 to account for vertical "
       "wind gradients caused by surface friction. The resulting wind speed at the target height of 80 m "
       "is 10 m/s. This method assumes stable atmospheric conditions and consistent terrain roughness "
       "between the two heights."},
      {"energy_synchronous_speed", {{"n_r", "1450"}},
       "This calculation determines the rotational speed of the magnetic field generated by the stator "
       "windings, known as the synchronous speed. Using the supply frequency 50 Hz and the number of "
       "poles 4, the synchronous speed is found to be 1500 rpm. The actual rotor speed 1450 rpm is "
       "related to this value by the slip 0.0333333, which represents the relative difference between "
       "the rotating magnetic field and the rotor. Consequently, the frequency of currents induced in "
       "the rotor is calculated as 1.66667 Hz."},
      {"energy_wind_power", {{"cp", "0.4"}},
       "This calculation determines the total kinetic power available in the wind passing through the "
       "rotor's swept area, which equals 600 W. It then applies the theoretical Betz limit to find the "
       "absolute maximum power that can be extracted, resulting in 355.556 W. Finally, it computes the "
       "actual power output for a specific efficiency coefficient, yielding 240 W. The swept area used "
       "for these calculations is 1 m^2, and the power density of the wind is 600 W/m^2. These values "
       "illustrate the gap between raw wind energy and practical mechanical extraction limits."},
      {"energy_critical_clearing", {{"H", "5"}, {"f", "50"}},
       "This calculation determines the transient stability limit for a generator connected to an "
       "infinite bus. Using the equal-area criterion, it compares the accelerating area during the fault "
       "with the decelerating area after the fault is cleared. The initial rotor angle is 30 degrees and "
       "the maximum allowable angle is 150 degrees. If the rotor swings past the critical clearing angle "
       "of 79.562 degrees before the fault is cleared, the system loses synchronism. For a total power "
       "outage during the fault, the corresponding critical clearing time is 0.234668 s."},
      {"energy_iam_ashrae", {{"b0", "0.05"}},
       "This calculation determines the fraction of beam sunlight transmitted through the photovoltaic "
       "module's cover glass. It uses the ASHRAE model, which adjusts for optical losses at oblique "
       "angles based on the angle of incidence 60 and the empirical coefficient 0.05. The resulting "
       "modifier 0.95 indicates how much direct irradiance effectively reaches the cell compared to "
       "normal incidence."},
      {"energy_iam_physical", {{"n", "1.526"}, {"K", "4"}, {"L", "2"}},
       "This calculation determines how much light passes through a glass cover at a specific angle "
       "compared to straight-on incidence. It uses the angle of incidence 0 degrees, the glass "
       "refractive index 1.526, the extinction coefficient 4 per meter, and the thickness 2 mm. The "
       "result, the incidence angle modifier 1, represents the fraction of normal-incidence transmission "
       "that remains when light hits the surface at an oblique angle."},
  };
  // The entries are independent of one another, because each pass builds its own form and result.
  // An entry with changed inputs thus leaves no mark on a plain entry for the same key, whichever
  // of them comes first.
  for (const Case& c : cases) {
    // Names the capability in any failure of this pass. It matters most for the check that an
    // explanation exists, which prints no message of its own.
    SCOPED_TRACE(c.key);
    // Unlike the test of the results, the case's own changes are passed along here. For the
    // entries that carry none the call is the same as there, so the explanation belongs to the
    // same computation whose numbers the other test compares.
    const DisplayResult r = compute_example(c.key, c.changed);
    // Checked ahead of the explanation so that a computation that failed is reported with its
    // outcome and message, and not as a missing or differing text.
    ASSERT_TRUE(r.solved) << r.outcome << ": " << r.message;
    // A result can be solved and still carry no explanation, so its presence is checked
    // separately. The check is fatal because the next line dereferences it.
    ASSERT_TRUE(r.explanation);
    // The whole text is compared, so a changed digit, space or full stop is enough to fail. This
    // makes the test sensitive to the numbers as well as to the wording: a result that moves
    // within its first six digits shows up here too. The check is not fatal, so one run lists
    // every explanation that differs, each with the expected and the actual text.
    EXPECT_EQ(*r.explanation, c.explanation);
  }
}

}  // namespace
