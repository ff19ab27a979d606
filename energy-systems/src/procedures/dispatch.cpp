// The procedures' file map. The capabilities fall into sixteen code groups: networks, operation,
// solar_position, irradiance, clearsky, single_diode, pvwatts, wind, lines, faults, threephase,
// machines, transformers, batteries, fuel_cells and hydrogen. A capability's compute function and
// the comment stating its equation live in its group's file, procedures/<group>.{h,cpp}; its
// pack data in ol-engine/data/pack/<group>.json, its model-document entry in
// desktop/data/model/<group>.json. Helpers used by one group stay file-local in the group's .cpp;
// coefficient tables are named constexpr arrays, apart from the calculation that reads them; only
// checks used across groups go in procedures/shared.{h,cpp}, and the solar constant and routines
// the solar groups share in procedures/solar.{h,cpp}. Each capability is one row of the
// table below, in id order, binding its compute function with proc_compute<...>().
#include "procedures/dispatch.h"

#include <array>
#include <initializer_list>

#include "procedures/batteries.h"
#include "procedures/clearsky.h"
#include "procedures/faults.h"
#include "procedures/fuel_cells.h"
#include "procedures/hydrogen.h"
#include "procedures/irradiance.h"
#include "procedures/lines.h"
#include "procedures/machines.h"
#include "procedures/networks.h"
#include "procedures/operation.h"
#include "procedures/pvwatts.h"
#include "procedures/run.h"
#include "procedures/shared.h"
#include "procedures/single_diode.h"
#include "procedures/solar_position.h"
#include "procedures/threephase.h"
#include "procedures/transformers.h"
#include "procedures/wind.h"
#include "text.h"
#include "py/boundary.h"
#include "py/runtime.h"

namespace {

// Builds an input with no default. The kind is what matters: proc_run_row asks required() when the
// caller gave no argument, and answers RunNotHandled instead of calling the compute function. The
// 0.0 and the empty text only fill the fields.
DispatchInput req(const char* s) { return DispatchInput{s, DefaultKind::Required, 0.0, {}}; }
DispatchInput opt_none(const char* s) { return DispatchInput{s, DefaultKind::None, 0.0, {}}; }
// The number is the default itself, in the same unit as a given argument would have, such as
// 101325.0 for a pressure in Pa.
DispatchInput opt_float(const char* s, double x) { return DispatchInput{s, DefaultKind::Float, x, {}}; }
// The integer shares the double field with the float defaults, so the kind Int has to record that
// it was an integer: n_bundle is stored as 1.0 with kind Int. A double holds integers exactly up
// to 2^53, far above the one default used in the table.
DispatchInput opt_int(const char* s, std::int64_t i) { return DispatchInput{s, DefaultKind::Int, static_cast<double>(i), {}}; }
// The default is carried in the text field and the number is unused. The table passes string
// literals here, which live as long as the program, so the pointer stays good whenever the default
// is built.
DispatchInput opt_str(const char* s, const char* text) { return DispatchInput{s, DefaultKind::Str, 0.0, text}; }
// This default has a kind of its own and carries no number, so the table does not state its value;
// proc_build_default has to act on the kind. The two helpers below work the same way, for dEgdT
// and for solar_constant.
DispatchInput opt_shear_exponent(const char* s) { return DispatchInput{s, DefaultKind::ShearExponent, 0.0, {}}; }
DispatchInput opt_degdt(const char* s) { return DispatchInput{s, DefaultKind::DegDT, 0.0, {}}; }
DispatchInput opt_solar_constant(const char* s) { return DispatchInput{s, DefaultKind::SolarConstant, 0.0, {}}; }

// Builds the plain row. The pair from proc_compute<...>() gives the function and its arity, which
// proc_run_row later compares with the number of inputs listed here. The order of the list is the
// order of the positional arguments, so it has to follow the parameters of the compute function.
CapabilityRow row(const char* id, std::pair<ComputeFn, std::size_t> compute, std::initializer_list<DispatchInput> inputs) {
  // The closing false is the losses_dict flag: the inputs are passed as separate arguments, not
  // gathered into one dict.
  return CapabilityRow{id, compute.first, compute.second, std::vector<DispatchInput>(inputs), false};
}
// The same for a compute function with a typed form.
CapabilityRow row(const char* id, std::pair<ComputeFn, std::size_t> compute, std::initializer_list<DispatchInput> inputs,
                  TypedComputeFn typed, std::span<const std::string_view> typed_outputs) {
  // Starts from the plain row, so the generic compute function stays bound as well. proc_run_row
  // needs it even here: it refuses a row whose compute is null, and it falls back to compute when
  // the typed form gives no result.
  CapabilityRow r = row(id, compute, inputs);
  r.typed = typed;
  // The span does not own the names. It has to refer to storage that outlives the table, as the
  // inline constexpr arrays such as AIR_MASS_OUTPUTS do. The order of the names has to match the
  // order in which the typed form fills its outputs.
  r.typed_outputs = typed_outputs;
  return r;
}

// The same for a typed form whose outputs depend on which optional inputs are given.
CapabilityRow row(const char* id, std::pair<ComputeFn, std::size_t> compute, std::initializer_list<DispatchInput> inputs,
                  TypedComputeFn typed, std::span<const std::string_view> typed_outputs,
                  std::size_t (*typed_output_count)(const TypedArgs&)) {
  CapabilityRow r = row(id, compute, inputs, typed, typed_outputs);
  // The function counts the outputs from the arguments of the call. The four rows that use it,
  // energy_critical_clearing, energy_line_parameters, energy_synchronous_speed and
  // energy_wind_power, each have at least one opt_none input, so their number of outputs is not
  // fixed by the row alone.
  r.typed_output_count = typed_output_count;
  return r;
}

// Builds the row of a compute function that takes one dict instead of one argument per input. Its
// inputs list the names that may appear in the dict, so their number says nothing about the arity:
// energy_pvwatts_losses has ten names and is called with a single argument.
template <class... Names>
CapabilityRow losses_row(const char* id, std::pair<ComputeFn, std::size_t> compute, Names... names) {
  // The true sets losses_dict, which makes proc_run_row expect arity 1 and hand the row to
  // proc_run_losses. The input list starts empty; the fold over the comma operator then appends
  // the names from left to right, and that order becomes the order of the dict's entries.
  CapabilityRow r{id, compute.first, compute.second, {}, true};
  (r.inputs.push_back(DispatchInput{names, DefaultKind::GatheredByName, 0.0, {}}), ...);
  return r;
}

// Every capability of the model: id, compute function, inputs in the pack's order with the defaults of the optional ones.
const std::vector<CapabilityRow>& capability_table() {
  // The table is built once, on the first call, and C++ makes that initialisation safe when
  // several threads arrive together. It is const and never resized, so pointers and spans to its
  // rows stay valid afterwards. Two inputs swapped in a row would still pass the arity check and
  // reach the compute function in the wrong places; energy_air_mass, for example, has to list
  // zenith, model, pressure, as its declaration does.
  static const std::vector<CapabilityRow> table = {
      row("energy_actuator_disc", proc_compute<energy_actuator_disc_compute>(), {req("a"), req("rho"), req("D"), req("v")}, energy_actuator_disc_typed, ACTUATOR_DISC_OUTPUTS),
      row("energy_air_mass", proc_compute<energy_air_mass_compute>(), {req("zenith"), opt_str("model", "kastenyoung1989"), opt_float("pressure", 101325.0)}, energy_air_mass_typed, AIR_MASS_OUTPUTS),
      row("energy_angle_of_incidence", proc_compute<energy_angle_of_incidence_compute>(), {req("tilt"), req("surface_azimuth"), req("zenith"), req("azimuth")}, energy_angle_of_incidence_typed, ANGLE_OF_INCIDENCE_OUTPUTS),
      row("energy_battery_pack_sizing", proc_compute<energy_battery_pack_sizing_compute>(), {req("V_target"), req("E_target"), req("V_cell"), req("Q_cell")}),
      row("energy_battery_rc_discharge", proc_compute<energy_battery_rc_discharge_compute>(), {req("OCV"), req("R0"), req("R1"), req("C1"), req("I"), req("t")}, energy_battery_rc_discharge_typed, BATTERY_RC_OUTPUTS),
      row("energy_cell_temperature_faiman", proc_compute<energy_cell_temperature_faiman_compute>(), {req("poa"), req("T_air"), req("wind"), opt_float("u0", 25.0), opt_float("u1", 6.84)}, energy_cell_temperature_faiman_typed, CELL_TEMPERATURE_FAIMAN_OUTPUTS),
      row("energy_cell_temperature_noct", proc_compute<energy_cell_temperature_noct_compute>(), {req("poa"), req("T_air"), req("noct")}, energy_cell_temperature_noct_typed, CELL_TEMPERATURE_NOCT_OUTPUTS),
      row("energy_cell_temperature_sapm", proc_compute<energy_cell_temperature_sapm_compute>(), {req("poa"), req("T_air"), req("wind"), req("mount")}, energy_cell_temperature_sapm_typed, CELL_TEMPERATURE_SAPM_OUTPUTS),
      row("energy_clear_sky_haurwitz", proc_compute<energy_clear_sky_haurwitz_compute>(), {req("zenith")}, energy_clear_sky_haurwitz_typed, CLEAR_SKY_HAURWITZ_OUTPUTS),
      row("energy_clear_sky_ineichen", proc_compute<energy_clear_sky_ineichen_compute>(), {req("zenith"), req("linke_turbidity"), req("altitude"), req("n")}, energy_clear_sky_ineichen_typed, CLEAR_SKY_INEICHEN_OUTPUTS),
      row("energy_coulomb_counting", proc_compute<energy_coulomb_counting_compute>(), {req("SOC0"), req("Q"), req("currents"), req("dt")}, energy_coulomb_counting_typed, COULOMB_COUNTING_OUTPUTS),
      row("energy_critical_clearing", proc_compute<energy_critical_clearing_compute>(), {req("Pm"), req("Pmax_pre"), req("Pmax_fault"), req("Pmax_post"), opt_none("H"), opt_none("f")}, energy_critical_clearing_typed, CRITICAL_CLEARING_OUTPUTS, energy_critical_clearing_output_count),
      row("energy_dc_power_flow", proc_compute<energy_dc_power_flow_compute>(), {req("lines"), req("P")}),
      row("energy_desoto_parameters", proc_compute<energy_desoto_parameters_compute>(), {req("G"), req("T_cell"), req("alpha_sc"), req("a_ref"), req("IL_ref"), req("I0_ref"), req("Rsh_ref"), req("Rs"), opt_float("EgRef", 1.121), opt_degdt("dEgdT")}, energy_desoto_parameters_typed, DESOTO_OUTPUTS),
      row("energy_disc_dni", proc_compute<energy_disc_dni_compute>(), {req("ghi"), req("zenith"), req("n"), opt_float("pressure", 101325.0)}, energy_disc_dni_typed, DISC_OUTPUTS),
      row("energy_dlg_fault", proc_compute<energy_dlg_fault_compute>(), {req("X1"), req("X2"), req("X0"), opt_float("Rf", 0.0), opt_float("Xf", 0.0), opt_float("Vf", 1.0)}, energy_dlg_fault_typed, UNSYMMETRICAL_FAULT_OUTPUTS),
      row("energy_droop_sharing", proc_compute<energy_droop_sharing_compute>(), {req("R"), req("ratings"), req("dP"), req("f0"), opt_float("D", 0.0)}),
      row("energy_economic_dispatch", proc_compute<energy_economic_dispatch_compute>(), {req("costs"), req("demand")}),
      row("energy_electrolyser", proc_compute<energy_electrolyser_compute>(), {req("I"), req("N"), req("V_cell"), opt_float("faradaic", 1.0)}, energy_electrolyser_typed, ELECTROLYSER_OUTPUTS),
      row("energy_equation_of_time", proc_compute<energy_equation_of_time_compute>(), {req("n"), opt_str("method", "spencer")}, energy_equation_of_time_typed, EQUATION_OF_TIME_OUTPUTS),
      row("energy_erbs_decomposition", proc_compute<energy_erbs_decomposition_compute>(), {req("ghi"), req("zenith"), req("n")}, energy_erbs_decomposition_typed, ERBS_OUTPUTS),
      row("energy_extraterrestrial_irradiance", proc_compute<energy_extraterrestrial_irradiance_compute>(), {req("n"), opt_str("method", "spencer"), opt_solar_constant("solar_constant")}, energy_extraterrestrial_irradiance_typed, EXTRATERRESTRIAL_OUTPUTS),
      row("energy_fuel_cell_stack", proc_compute<energy_fuel_cell_stack_compute>(), {req("I"), req("N"), req("V_cell"), opt_float("utilization", 1.0)}, energy_fuel_cell_stack_typed, FUEL_CELL_STACK_OUTPUTS),
      row("energy_geometric_mean_distance", proc_compute<energy_geometric_mean_distance_compute>(), {req("D_ab"), req("D_bc"), req("D_ca")}, energy_geometric_mean_distance_typed, GEOMETRIC_MEAN_DISTANCE_OUTPUTS),
      row("energy_hub_air_density", proc_compute<energy_hub_air_density_compute>(), {req("p"), req("h_p"), req("T"), req("h_T"), req("hub"), opt_str("model", "barometric")}, energy_hub_air_density_typed, HUB_AIR_DENSITY_OUTPUTS),
      row("energy_hydrogen_isentropic_compression", proc_compute<energy_hydrogen_isentropic_compression_compute>(), {req("p1"), req("T1"), req("p2")}),
      row("energy_hydrogen_isothermal_compression", proc_compute<energy_hydrogen_isothermal_compression_compute>(), {req("p1"), req("p2"), req("T")}),
      row("energy_hydrogen_tank", proc_compute<energy_hydrogen_tank_compute>(), {req("V"), req("p"), req("T")}),
      row("energy_iam_ashrae", proc_compute<energy_iam_ashrae_compute>(), {req("aoi"), opt_float("b0", 0.05)}, energy_iam_ashrae_typed, IAM_ASHRAE_OUTPUTS),
      row("energy_iam_physical", proc_compute<energy_iam_physical_compute>(), {req("aoi"), opt_float("n", 1.526), opt_float("K", 4.0), opt_float("L", 0.002)}, energy_iam_physical_typed, IAM_PHYSICAL_OUTPUTS),
      row("energy_induction_max_torque", proc_compute<energy_induction_max_torque_compute>(), {req("VL"), req("f"), req("poles"), req("R1"), req("X1"), req("R2"), req("X2"), req("Xm"), req("connection")}, energy_induction_max_torque_typed, INDUCTION_MAX_TORQUE_OUTPUTS),
      row("energy_induction_motor", proc_compute<energy_induction_motor_compute>(), {req("VL"), req("f"), req("poles"), req("R1"), req("X1"), req("R2"), req("X2"), req("Xm"), req("slip"), req("connection"), opt_float("P_rot", 0.0)}, energy_induction_motor_typed, INDUCTION_MOTOR_OUTPUTS),
      row("energy_line_parameters", proc_compute<energy_line_parameters_compute>(), {req("D_ab"), req("D_bc"), req("D_ca"), req("r"), req("f"), opt_none("gmr"), opt_int("n_bundle", 1), opt_none("spacing"), opt_none("V")}, energy_line_parameters_typed, LINE_PARAMETERS_OUTPUTS, energy_line_parameters_output_count),
      row("energy_ll_fault", proc_compute<energy_ll_fault_compute>(), {req("X1"), req("X2"), req("X0"), opt_float("Rf", 0.0), opt_float("Xf", 0.0), opt_float("Vf", 1.0)}, energy_ll_fault_typed, UNSYMMETRICAL_FAULT_OUTPUTS),
      row("energy_long_line", proc_compute<energy_long_line_compute>(), {req("Vr"), req("P"), req("pf"), req("R"), req("X"), req("B"), opt_str("pf_type", "lagging")}),
      row("energy_medium_line", proc_compute<energy_medium_line_compute>(), {req("Vr"), req("P"), req("pf"), req("R"), req("X"), req("B"), opt_str("pf_type", "lagging")}),
      row("energy_newton_load_flow", proc_compute<energy_newton_load_flow_compute>(), {req("lines"), req("loads"), opt_none("gens"), opt_float("V1", 1.0)}),
      row("energy_parallel_transformers", proc_compute<energy_parallel_transformers_compute>(), {req("S1"), req("vk1"), req("vkr1"), req("S2"), req("vk2"), req("vkr2"), req("V_lv"), req("P"), req("Q")}, energy_parallel_transformers_typed, PARALLEL_TRANSFORMERS_OUTPUTS),
      row("energy_per_unit_change_of_base", proc_compute<energy_per_unit_change_of_base_compute>(), {req("R_pu"), req("X_pu"), req("S_old"), req("V_old"), req("S_new"), req("V_new")}, energy_per_unit_change_of_base_typed, PER_UNIT_CHANGE_OF_BASE_OUTPUTS),
      row("energy_per_unit_impedance", proc_compute<energy_per_unit_impedance_compute>(), {req("R"), req("X"), req("S_base"), req("V_base")}, energy_per_unit_impedance_typed, PER_UNIT_IMPEDANCE_OUTPUTS),
      row("energy_peukert", proc_compute<energy_peukert_compute>(), {req("currents"), req("times"), req("I")}, energy_peukert_typed, PEUKERT_OUTPUTS),
      row("energy_poa_haydavies", proc_compute<energy_poa_haydavies_compute>(), {req("tilt"), req("surface_azimuth"), req("zenith"), req("azimuth"), req("dni"), req("ghi"), req("dhi"), req("albedo"), req("n")}, energy_poa_haydavies_typed, POA_OUTPUTS),
      row("energy_poa_isotropic", proc_compute<energy_poa_isotropic_compute>(), {req("tilt"), req("surface_azimuth"), req("zenith"), req("azimuth"), req("dni"), req("ghi"), req("dhi"), req("albedo")}, energy_poa_isotropic_typed, POA_OUTPUTS),
      row("energy_poa_klucher", proc_compute<energy_poa_klucher_compute>(), {req("tilt"), req("surface_azimuth"), req("zenith"), req("azimuth"), req("dni"), req("ghi"), req("dhi"), req("albedo")}, energy_poa_klucher_typed, POA_OUTPUTS),
      row("energy_poa_perez", proc_compute<energy_poa_perez_compute>(), {req("tilt"), req("surface_azimuth"), req("zenith"), req("azimuth"), req("dni"), req("ghi"), req("dhi"), req("albedo"), req("n")}, energy_poa_perez_typed, POA_OUTPUTS),
      row("energy_poa_reindl", proc_compute<energy_poa_reindl_compute>(), {req("tilt"), req("surface_azimuth"), req("zenith"), req("azimuth"), req("dni"), req("ghi"), req("dhi"), req("albedo"), req("n")}, energy_poa_reindl_typed, POA_OUTPUTS),
      row("energy_power_angle", proc_compute<energy_power_angle_compute>(), {req("V1"), req("V2"), req("X"), req("P")}, energy_power_angle_typed, POWER_ANGLE_OUTPUTS),
      row("energy_power_curve_density_corrected", proc_compute<energy_power_curve_density_corrected_compute>(), {req("speeds"), req("powers"), req("v"), req("rho")}, energy_power_curve_density_corrected_typed, POWER_CURVE_OUTPUTS),
      row("energy_power_curve_output", proc_compute<energy_power_curve_output_compute>(), {req("speeds"), req("powers"), req("v")}, energy_power_curve_output_typed, POWER_CURVE_OUTPUTS),
      row("energy_pv_array_output", proc_compute<energy_pv_array_output_compute>(), {req("poa"), req("T_air"), req("noct"), req("pdc0"), req("gamma")}, energy_pv_array_output_typed, PV_ARRAY_OUTPUTS),
      row("energy_pv_module_at_conditions", proc_compute<energy_pv_module_at_conditions_compute>(), {req("G"), req("T_cell"), req("alpha_sc"), req("a_ref"), req("IL_ref"), req("I0_ref"), req("Rsh_ref"), req("Rs"), opt_float("EgRef", 1.121), opt_degdt("dEgdT")}),
      row("energy_pvwatts_dc", proc_compute<energy_pvwatts_dc_compute>(), {req("G_eff"), req("T_cell"), req("pdc0"), req("gamma")}, energy_pvwatts_dc_typed, PVWATTS_DC_OUTPUTS),
      row("energy_pvwatts_inverter", proc_compute<energy_pvwatts_inverter_compute>(), {req("pdc"), req("pdc0"), opt_float("eta_nom", 0.96), opt_float("eta_ref", 0.9637)}),
      losses_row("energy_pvwatts_losses", proc_compute<energy_pvwatts_losses_compute>(), "soiling", "shading", "snow", "mismatch", "wiring", "connections", "lid", "nameplate_rating", "age", "availability"),
      row("energy_short_line", proc_compute<energy_short_line_compute>(), {req("Vr"), req("P"), req("pf"), req("R"), req("X"), opt_str("pf_type", "lagging")}, energy_short_line_typed, SHORT_LINE_OUTPUTS),
      row("energy_single_diode_current", proc_compute<energy_single_diode_current_compute>(), {req("V"), req("IL"), req("I0"), req("Rs"), req("Rsh"), req("nNsVth")}),
      row("energy_single_diode_mpp", proc_compute<energy_single_diode_mpp_compute>(), {req("IL"), req("I0"), req("Rs"), req("Rsh"), req("nNsVth")}),
      row("energy_single_diode_voltage", proc_compute<energy_single_diode_voltage_compute>(), {req("I"), req("IL"), req("I0"), req("Rs"), req("Rsh"), req("nNsVth")}),
      row("energy_slg_fault", proc_compute<energy_slg_fault_compute>(), {req("X1"), req("X2"), req("X0"), opt_float("Rf", 0.0), opt_float("Xf", 0.0), opt_float("Vf", 1.0)}, energy_slg_fault_typed, UNSYMMETRICAL_FAULT_OUTPUTS),
      row("energy_solar_declination", proc_compute<energy_solar_declination_compute>(), {req("n"), opt_str("method", "cooper")}, energy_solar_declination_typed, SOLAR_DECLINATION_OUTPUTS),
      row("energy_solar_position", proc_compute<energy_solar_position_compute>(), {req("latitude"), req("longitude"), req("n"), req("clock"), req("utc_offset")}, energy_solar_position_typed, SOLAR_POSITION_OUTPUTS),
      row("energy_solar_time_hour_angle", proc_compute<energy_solar_time_hour_angle_compute>(), {req("n"), req("clock"), req("longitude"), req("utc_offset")}, energy_solar_time_hour_angle_typed, SOLAR_TIME_HOUR_ANGLE_OUTPUTS),
      row("energy_stack_electrical_power", proc_compute<energy_stack_electrical_power_compute>(), {req("I"), req("N"), req("V_cell")}, energy_stack_electrical_power_typed, STACK_POWER_OUTPUTS),
      row("energy_sun_angles", proc_compute<energy_sun_angles_compute>(), {req("latitude"), req("declination"), req("hour_angle")}, energy_sun_angles_typed, SUN_ANGLES_OUTPUTS),
      row("energy_sunrise_sunset", proc_compute<energy_sunrise_sunset_compute>(), {req("latitude"), req("longitude"), req("n"), req("utc_offset")}, energy_sunrise_sunset_typed, SUNRISE_SUNSET_OUTPUTS),
      row("energy_symmetrical_fault", proc_compute<energy_symmetrical_fault_compute>(), {req("network"), req("fault_bus"), opt_float("Vf", 1.0), opt_float("Xf", 0.0), opt_none("S_base"), opt_none("V_base")}),
      row("energy_synchronous_generator", proc_compute<energy_synchronous_generator_compute>(), {req("VL"), req("IL"), req("pf"), req("Xs"), opt_float("Ra", 0.0), opt_str("pf_type", "lagging")}, energy_synchronous_generator_typed, SYNCHRONOUS_GENERATOR_OUTPUTS),
      row("energy_synchronous_speed", proc_compute<energy_synchronous_speed_compute>(), {req("f"), req("poles"), opt_none("s"), opt_none("n_r")}, energy_synchronous_speed_typed, SYNCHRONOUS_SPEED_OUTPUTS, energy_synchronous_speed_output_count),
      row("energy_three_phase_power", proc_compute<energy_three_phase_power_compute>(), {req("VL"), req("IL"), req("pf"), req("connection"), opt_str("pf_type", "lagging")}, energy_three_phase_power_typed, THREE_PHASE_OUTPUTS),
      row("energy_transformer_loading", proc_compute<energy_transformer_loading_compute>(), {req("sn"), req("V_hv"), req("V_lv"), req("vk"), req("vkr"), req("P0"), req("i0"), req("P"), req("Q")}, energy_transformer_loading_typed, TRANSFORMER_LOADING_OUTPUTS),
      row("energy_transformer_max_efficiency", proc_compute<energy_transformer_max_efficiency_compute>(), {req("S"), req("P_core"), req("P_cu_fl"), req("pf")}, energy_transformer_max_efficiency_typed, TRANSFORMER_MAX_EFFICIENCY_OUTPUTS),
      row("energy_transformer_performance", proc_compute<energy_transformer_performance_compute>(), {req("S"), req("V1"), req("V2"), req("Req"), req("Xeq"), req("Rc"), req("Xm"), req("load"), req("pf"), opt_str("pf_type", "lagging")}, energy_transformer_performance_typed, TRANSFORMER_PERFORMANCE_OUTPUTS),
      row("energy_transformer_tests", proc_compute<energy_transformer_tests_compute>(), {req("Voc"), req("Ioc"), req("Poc"), req("Vsc"), req("Isc"), req("Psc")}, energy_transformer_tests_typed, TRANSFORMER_TESTS_OUTPUTS),
      row("energy_two_bus_load_flow", proc_compute<energy_two_bus_load_flow_compute>(), {req("Vs"), req("R"), req("X"), req("P"), req("Q")}, energy_two_bus_load_flow_typed, TWO_BUS_OUTPUTS),
      row("energy_weibull_aep", proc_compute<energy_weibull_aep_compute>(), {req("speeds"), req("powers"), req("k"), req("c"), opt_float("hours", 8760.0)}),
      row("energy_weibull_wind", proc_compute<energy_weibull_wind_compute>(), {req("k"), req("c"), req("rho")}, energy_weibull_wind_typed, WEIBULL_WIND_OUTPUTS),
      row("energy_wind_power", proc_compute<energy_wind_power_compute>(), {req("rho"), req("D"), req("v"), opt_none("cp")}, energy_wind_power_typed, WIND_POWER_OUTPUTS, energy_wind_power_output_count),
      row("energy_wind_shear_log", proc_compute<energy_wind_shear_log_compute>(), {req("v1"), req("h1"), req("h2"), req("z0"), opt_float("d", 0.0)}, energy_wind_shear_log_typed, WIND_SHEAR_LOG_OUTPUTS),
      row("energy_wind_shear_power_law", proc_compute<energy_wind_shear_power_law_compute>(), {req("v1"), req("h1"), req("h2"), opt_shear_exponent("alpha")}, energy_wind_shear_power_law_typed, WIND_SHEAR_POWER_LAW_OUTPUTS),
  };
  return table;
}

// The size of the argument array in proc_run_row. The longest row, energy_induction_motor, has
// exactly 11 inputs. A row with 12 would be answered RunNotHandled until this number is raised,
// because the length is checked before the array is filled. The losses row counts as one argument
// here.
constexpr std::size_t MAX_ARGS = 11;

}  // namespace

// The span views the static table directly, so it stays valid after the call and nothing is
// copied. The first use of this function or of proc_find_capability builds the table.
std::span<const CapabilityRow> proc_capabilities() { return capability_table(); }

// Finds a row by a linear scan, with a shortcut for a caller that asks for the same id repeatedly.
// The scan does not rely on the rows being in id order. The pointer returned refers to the static
// table, so the caller must not free it and may keep it.
const CapabilityRow* proc_find_capability(std::string_view id) {
  // The table never changes: the row found last on this thread is tried first.
  thread_local const CapabilityRow* last = nullptr;
  // The remembered row is compared by name before it is used, so a different id goes on to the
  // scan. Because the pointer is thread_local, threads do not share it and no lock is needed.
  if (last != nullptr && same_name(last->id, id)) return last;
  for (const CapabilityRow& r : capability_table()) {
    // Remembers the row and returns it in one step. If two rows had the same id, the first in the
    // table would be the one found.
    if (same_name(r.id, id)) return last = &r;
  }
  // An unknown id gives null and leaves the remembered row as it was, so a failed lookup does not
  // cost the next call its shortcut.
  return nullptr;
}

// The pointer refers into inputs, so it is good only while inputs lives and is not changed. Null
// means that the symbol was not given, which lets proc_run_losses tell an omitted loss from one
// given as zero.
const ProcArg* proc_input_get(const ProcInputs& inputs, const std::string& symbol) {
  auto it = inputs.find(symbol);
  return it == inputs.end() ? nullptr : &it->second;
}

namespace {

// The losses capability: its given losses, in the row's order, make one dict argument; the
// self-check's re-run receives the dict of every given input instead.
RunResult proc_run_losses(const CapabilityRow& row, const ProcInputs& inputs) {
  // Collects the given losses as key and value pairs before the dict is made from them.
  std::vector<std::pair<Value, Value>> pairs;
  // Walks the row's names rather than the caller's inputs, which fixes the order of the entries:
  // wiring and soiling given in that order still come out as soiling, wiring. A loss that was not
  // given gets no entry, and no default is built for it here.
  for (const DispatchInput& in : row.inputs) {
    if (const ProcArg* arg = proc_input_get(inputs, in.symbol)) pairs.emplace_back(proc_str(in.symbol), proc_arg_value(*arg));
  }
  // With no loss given this is an empty dict, and the compute function is still called with it.
  Value losses = value_new_dict(std::move(pairs));
  // The span covers the single local value, which matches the arity of 1 that proc_run_row has
  // checked before coming here.
  PyResult first = row.compute(std::span<Value>(&losses, 1));
  // The first result is moved into the wrapper along with a callable that can repeat the
  // computation. The callable captures by reference, so it may be used only while row and inputs
  // are alive.
  return proc_wrap_result(std::move(first), [&] {
    // A new dict is made for the re-run instead of using losses again. It is built from inputs
    // directly, so it is not filtered or ordered by the row's names as the first one was.
    Value arg = proc_inputs_dict(inputs);
    return row.compute(std::span<Value>(&arg, 1));
  });
}

}  // namespace

// Joins the lookup and the run. The id is used for the lookup alone; from there on the row carries
// everything the call needs.
RunResult proc_run(std::string_view id, const ProcInputs& inputs) {
  const CapabilityRow* row = proc_find_capability(id);
  // An unknown id is reported with the same answer as a row that cannot be run, so the caller sees
  // no difference between the two.
  if (row == nullptr) return RunNotHandled{};
  return proc_run_row(*row, inputs);
}

// Runs a row in a fixed order: check its shape, branch off the losses row, try the typed form, and
// otherwise build the Value arguments and call the compute function. The row need not come from
// the table, so its shape is checked on each call rather than assumed.
RunResult proc_run_row(const CapabilityRow& row, const ProcInputs& inputs) {
  // The number of arguments the compute function must take. A losses row counts as one however
  // many names it lists, since they all travel in one dict.
  const std::size_t params = row.losses_dict ? 1 : row.inputs.size();
  // These checks come before everything else because the later steps rely on them. The limit keeps
  // args[i] inside the array, and the arity equal to params means that the loop below fills
  // exactly the slots the compute function will read. A row with a typed form but a null compute
  // is refused here too.
  if (row.compute == nullptr || row.arity != params || params > MAX_ARGS) return RunNotHandled{};
  // Has to come before the general loop, which would treat each loss as a separate argument and
  // ask for a default for each one left out.
  if (row.losses_dict) return proc_run_losses(row, inputs);
  // The typed form is tried first, and a result from it ends the call. An empty optional means
  // that it did not take these inputs, and the run goes on with the Value arguments as if the row
  // had no typed form.
  if (row.typed != nullptr)
    if (std::optional<RunResult> typed = proc_run_typed(row, inputs)) return std::move(*typed);
  // A fixed array on the stack, so the argument list itself needs no allocation. Slots past the
  // row's inputs keep their default value and are not passed on.
  std::array<Value, MAX_ARGS> args;
  // Fills the slots in the row's order. For energy_air_mass with only zenith given as 60, slot 0
  // takes the given 60, slot 1 the default "kastenyoung1989" and slot 2 the default 101325.0.
  for (std::size_t i = 0; i < row.inputs.size(); ++i) {
    const DispatchInput& in = row.inputs[i];
    // A given argument takes precedence over the default, which is not even built in that case.
    if (const ProcArg* arg = inputs.find_at(i, in.symbol)) {
      args[i] = proc_arg_value(*arg);
    } else if (in.required()) {
      // Leaves before the compute function is called, so a required input that was not given shows
      // up as RunNotHandled and not as an error from the calculation.
      return RunNotHandled{};
    } else {
      // Defaults are built for each call from the kind stored in the row, and only for the inputs
      // left out.
      PyResult d = proc_build_default(in);
      // Building a default can fail. The error in d is dropped and the caller gets RunNotHandled,
      // so value() is reached only on a result that holds one.
      if (!d.ok()) return RunNotHandled{};
      args[i] = std::move(d).value();
    }
  }
  // The span is cut to row.arity, not to the whole array: energy_clear_sky_haurwitz sees one
  // argument, not eleven. The compute function gets mutable access to the slots, so args should
  // not be counted on to hold the same values after this call.
  PyResult first = row.compute(std::span<Value>(args.data(), row.arity));
  // The wrapper receives the caller's inputs, not args, so the defaults filled in above are not
  // among what it is given. The result is moved into it, and first must not be used afterwards.
  return proc_run_wrapper(row, std::move(first), inputs);
}
