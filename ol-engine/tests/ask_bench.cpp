// The capability search and the question index over a generated pack of the model's 79
// capability keys. Each takes the inputs, outputs and texts of the built capabilities in turn and
// names of its own, so that the vocabulary holds at least 1500 words; the pack holds 250
// documented forms.
#include <benchmark/benchmark.h>

#include <set>

#include "ask/ask.h"
#include "ask/index.h"
#include "embed.h"
#include "json.h"
#include "pack/pack.h"

using namespace ask;

// Makes the embedded pack document known to this file; formula_pack() reads its text with
// OL_EMBEDDED(pack).
OL_EMBED_DECLARE(pack)

namespace {

// The position of a key matters: entry k is built from source capability k modulo their number,
// and generated_forms() relies on the same rule to find a matching key. Each entry has to start
// with "energy_", because procedure_json() cuts off the first seven characters. The literal 79 is
// repeated in the functions below and must change along with the list; a shorter list would leave
// null pointers at its end.
constexpr const char* kKeys[79] = {
    "energy_actuator_disc", "energy_air_mass", "energy_angle_of_incidence", "energy_battery_pack_sizing",
    "energy_battery_rc_discharge", "energy_cell_temperature_faiman", "energy_cell_temperature_noct",
    "energy_cell_temperature_sapm", "energy_clear_sky_haurwitz", "energy_clear_sky_ineichen", "energy_coulomb_counting",
    "energy_critical_clearing", "energy_dc_power_flow", "energy_desoto_parameters", "energy_disc_dni", "energy_dlg_fault",
    "energy_droop_sharing", "energy_economic_dispatch", "energy_electrolyser", "energy_equation_of_time",
    "energy_erbs_decomposition", "energy_extraterrestrial_irradiance", "energy_fuel_cell_stack",
    "energy_geometric_mean_distance", "energy_hub_air_density", "energy_hydrogen_isentropic_compression",
    "energy_hydrogen_isothermal_compression", "energy_hydrogen_tank", "energy_iam_ashrae", "energy_iam_physical",
    "energy_induction_max_torque", "energy_induction_motor", "energy_line_parameters", "energy_ll_fault",
    "energy_long_line", "energy_medium_line", "energy_newton_load_flow", "energy_parallel_transformers",
    "energy_per_unit_change_of_base", "energy_per_unit_impedance", "energy_peukert", "energy_poa_haydavies",
    "energy_poa_isotropic", "energy_poa_klucher", "energy_poa_perez", "energy_poa_reindl", "energy_power_angle",
    "energy_power_curve_density_corrected", "energy_power_curve_output", "energy_pv_array_output",
    "energy_pv_module_at_conditions", "energy_pvwatts_dc", "energy_pvwatts_inverter", "energy_pvwatts_losses",
    "energy_short_line", "energy_single_diode_current", "energy_single_diode_mpp", "energy_single_diode_voltage",
    "energy_slg_fault", "energy_solar_declination", "energy_solar_position", "energy_solar_time_hour_angle",
    "energy_stack_electrical_power", "energy_sun_angles", "energy_sunrise_sunset", "energy_symmetrical_fault",
    "energy_synchronous_generator", "energy_synchronous_speed", "energy_three_phase_power",
    "energy_transformer_loading", "energy_transformer_max_efficiency", "energy_transformer_performance",
    "energy_transformer_tests", "energy_two_bus_load_flow", "energy_weibull_aep", "energy_weibull_wind",
    "energy_wind_power", "energy_wind_shear_log", "energy_wind_shear_power_law"};

// Made-up words of 5 to 9 letters, distinct, from a fixed sequence.
class WordMaker {
 public:
  // A word is two to four consonant-vowel pairs and a closing consonant, so its length is 5, 7 or
  // 9.
  std::string next() {
    static constexpr const char* kCons = "bcdfghklmnprstvz";
    static constexpr const char* kVow = "aeiou";
    for (;;) {
      // A linear congruential step modulo 2^64; the unsigned overflow is intended and well
      // defined.
      state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
      // The low bits of such a generator repeat after short periods, so they are dropped. The 44
      // bits left are enough for the longest word, which uses up a factor of 3 * 80^4 * 16, about
      // 2^31.
      std::uint64_t r = state_ >> 20;
      const int syllables = 2 + static_cast<int>(r % 3);
      r /= 3;
      std::string w;
      for (int s = 0; s < syllables; ++s) {
        // The number is read like digits of mixed base: the remainder by 16 picks a consonant and
        // the remainder by 5 a vowel, and each division removes the digit just used.
        w += kCons[r % 16], r /= 16;
        w += kVow[r % 5], r /= 5;
      }
      w += kCons[r % 16];
      // A word already given out is dropped and the loop goes on from the advanced state, so the
      // words of one maker never repeat.
      if (seen_.insert(w).second) return w;
    }
  }

 private:
  // The fixed start gives the same words on every run, which keeps timings comparable between
  // runs.
  std::uint64_t state_ = 12345;
  std::set<std::string> seen_;
};

Json text_list(const std::vector<std::string>& texts) {
  Json a = Json::array();
  for (const std::string& t : texts) a.push(Json::string(t));
  return a;
}

// Builds one generated capability: inputs, outputs, templates and questions are copied from the
// source, while key, name and keywords are new. One maker has to be shared by all calls, or the
// capabilities would get the same made-up words. With 4 + 16 = 20 words each, 79 capabilities
// bring 1580 distinct words, which already passes the 1500 asked for.
Json procedure_json(const ProcedureSpec& src, std::string key, WordMaker& words) {
  // A name of its own: the key's words and four made-up words; sixteen made-up keywords.
  std::string name;
  // "energy_wind_power" becomes "wind power" before the made-up words are added. This has to come
  // before the key is moved into the object below.
  for (char c : key.substr(7)) name += c == '_' ? ' ' : c;
  for (int k = 0; k < 4; ++k) name += " " + words.next();
  std::vector<std::string> keywords;
  for (int k = 0; k < 16; ++k) keywords.push_back(words.next());
  Json inputs = Json::array();
  for (const InputSpec& in : src.inputs)
    inputs.push(Json::object({{"symbol", Json::string(in.symbol)},
                              {"kind", Json::string(in.kind)},
                              {"meaning", Json::string(in.meaning)},
                              {"type", Json::string(in.type)},
                              {"required", Json::boolean(in.required)},
                              {"choices", text_list(in.choices)}}));
  Json outputs = Json::array();
  for (const OutputSpec& out : src.outputs)
    outputs.push(Json::object(
        {{"symbol", Json::string(out.symbol)}, {"kind", Json::string(out.kind)}, {"meaning", Json::string(out.meaning)}}));
  return Json::object({{"key", Json::string(std::move(key))},
                       {"name", Json::string(name)},
                       {"topic", Json::string(src.topic)},
                       {"method", Json::string(src.method)},
                       {"primary", Json::string(src.primary)},
                       {"inputs", std::move(inputs)},
                       {"outputs", std::move(outputs)},
                       {"native", Json::boolean(true)},
                       {"keywords", text_list(keywords)},
                       {"templates", text_list(src.templates)},
                       {"questions", text_list(src.questions)}});
}

// 250 forms: the built-in forms in turn, each on a generated capability that took the inputs of
// the form's own capability.
Json generated_forms(const Pack& built) {
  Json forms = Json::array();
  const std::size_t sources = built.procedures.size();
  // Each pass adds one form, so the loop ends at 250 however many built-in forms there are; i runs
  // through them again and again. There must be at least one form and between 1 and 79 source
  // capabilities, as both counts are used as divisors.
  for (std::size_t i = 0; forms.items().size() < 250; ++i) {
    // A copy, because the key is replaced below while the built-in pack stays as it is.
    Json form = built.forms[i % built.forms.size()];
    const Json* key = form.find("key");
    if (key != nullptr && key->is_string()) {
      std::size_t src = 0;
      while (src < sources && built.procedures[src].key != key->text()) ++src;
      // Each full pass through the built-in forms moves on to the next copy of the sources,
      // starting over after the last complete copy. With 10 sources there are 79 / 10 = 7 copies,
      // so round runs from 0 to 6 and the highest index is 9 + 10 * 6 = 69. Keys from an
      // incomplete last copy get no form.
      const std::size_t round = (i / built.forms.size()) % (79 / sources);
      // Index src + sources * round leaves src when divided by sources, so the new key belongs to
      // a capability generated from the form's own. The pointer key must not be used once the
      // entry has been replaced.
      form.set("key", Json::string(kKeys[src + sources * round]));
    }
    forms.push(std::move(form));
  }
  return forms;
}

std::string generated_pack_text() {
  // A pack that fails to load makes std::get throw, so a benchmark cannot go on with a broken one.
  const Pack built = std::get<Pack>(load_pack());
  WordMaker words;
  Json procedures = Json::array();
  for (std::size_t k = 0; k < 79; ++k)
    procedures.push(procedure_json(built.procedures[k % built.procedures.size()], kKeys[k], words));
  // Kinds and relations are left empty, so this pack has capabilities and forms but no formula
  // relations; those are measured with formula_pack().
  Json doc = Json::object({{"model", Json::string("energy_systems")},
                           {"version", Json::string("bench")},
                           {"kinds", Json::object()},
                           {"relations", Json::array()},
                           {"procedures", std::move(procedures)},
                           {"forms", generated_forms(built)}});
  return json_to_text(doc);
}

const Pack& generated_pack() {
  // Built on the first call and shared by the benchmarks after that, so the cost is paid once. It
  // goes through text and the loader, and is deliberately kept until the process ends.
  static const Pack* pack = new Pack(std::get<Pack>(load_pack_text(generated_pack_text())));
  return *pack;
}

void BM_BuildQuestionIndex79(benchmark::State& state) {
  // Fetched before the loop, so that generating and loading the pack are not timed.
  const Pack& pack = generated_pack();
  std::size_t words = 0, forms = 0;
  for (auto _ : state) {
    QuestionIndex ix = build_question_index(pack);
    words = ix.vocabulary.size();
    forms = ix.forms.size();
    benchmark::DoNotOptimize(ix);
  }
  // Guards the size promised for the vocabulary: a smaller one would give flattering times, so the
  // run is reported as an error.
  if (words < 1500) state.SkipWithError("the generated vocabulary is too small");
  state.counters["vocabulary"] = static_cast<double>(words);
  state.counters["forms"] = static_cast<double>(forms);
}
BENCHMARK(BM_BuildQuestionIndex79)->Unit(benchmark::kMillisecond);

// Three words, the last still being typed; the index is cached.
void BM_SearchAsYouType79(benchmark::State& state) {
  const Pack& pack = generated_pack();
  // An untimed search first, so that the index is already in the cache; the timed query is a
  // different one.
  search_capabilities(pack, "energy", 1);
  for (auto _ : state) benchmark::DoNotOptimize(search_capabilities(pack, "transformer efficiency maxim", 20));
}
BENCHMARK(BM_SearchAsYouType79)->Unit(benchmark::kMicrosecond);

// 200 characters: twelve misspelt words of seven letters or more, then more text.
void BM_SearchLongQuery79(benchmark::State& state) {
  const Pack& pack = generated_pack();
  search_capabilities(pack, "energy", 1);
  std::string q =
      "transfromer efficeincy synchronus generatr regulaton armatrue reactnce maximun currnets "
      "circiut voltaeg frequncy";
  while (q.size() < 200) q += " padding";
  // The misspelt words take 112 characters and eleven times " padding" adds 88, which is exactly
  // 200. The cut keeps that length if the words are changed.
  q.resize(200);
  for (auto _ : state) benchmark::DoNotOptimize(search_capabilities(pack, q, 20));
}
BENCHMARK(BM_SearchLongQuery79)->Unit(benchmark::kMicrosecond);

// A question of 40 words with three numbers: read freely by the 12 best candidates, no solve.
void BM_AnswerFreeQuestion79(benchmark::State& state) {
  const Pack& pack = generated_pack();
  const std::string q =
      "A synchronous generator with a terminal line voltage of 480 V delivers an armature current of 60 A at a "
      "lagging power factor of 0.8 into a balanced three-phase load; what is the "
      "internal EMF and power angle of the machine per phase?";
  // An untimed first answer, so that one-time work such as filling caches stays out of the
  // measured loop.
  answer_question(pack, q);
  for (auto _ : state) benchmark::DoNotOptimize(answer_question(pack, q));
}
BENCHMARK(BM_AnswerFreeQuestion79)->Unit(benchmark::kMicrosecond);

// 40 relations on the built-in kinds, labels and terms, each with three or four symbols (a third
// of them ask for the kinetic energy of a mass moving at a speed).
const Pack& formula_pack() {
  // Starts from the embedded document and replaces its relations, procedures and forms, so the
  // kinds and the other entries stay the real ones while the question can be matched to generated
  // relations alone.
  static const Pack* pack = [] {
    JsonParseResult doc = json_parse(OL_EMBEDDED(pack).text());
    Json d = std::move(*doc.value);
    struct Sym {
      const char* kind;
      const char* role;
      const char* desc;
    };
    // The order counts: relations take entry 1 (mass) and entry 2 (speed) by index, and entry 0 is
    // the kinetic energy the benchmark asks for.
    static constexpr Sym kSyms[] = {
        {"energy", "kinetic", "kinetic energy of the body"}, {"mass", "", "mass of the body"},
        {"speed", "", "speed of the body"},                  {"length", "distance", "distance travelled"},
        {"time", "", "time taken"},                          {"force", "", "applied force"},
        {"acceleration", "", "acceleration of the body"},    {"power", "", "power delivered"},
        {"energy", "potential", "potential energy"},        {"length", "height", "height above the ground"},
        {"speed", "final", "final speed"},                   {"speed", "initial", "initial speed"}};
    Json relations = Json::array();
    for (int k = 0; k < 40; ++k) {
      Json symbols = Json::object(), order = Json::array();
      // An even k gives three symbols and an odd k four. For k = 0 they are kinetic energy, mass
      // and speed; for k = 1 they are mass, mass, speed and the potential... entry 6,
      // acceleration.
      for (int j = 0; j < 3 + k % 2; ++j) {
        // The first symbol in turn, then a mass and a speed, then (every other relation) one more.
        const Sym& sy = j == 0 ? kSyms[k % 12] : j == 1 ? kSyms[1] : j == 2 ? kSyms[2] : kSyms[(k + 5) % 12];
        // Symbols are named by position because a kind can occur twice in one relation: with k = 1
        // both x0 and x1 are the mass.
        const std::string name = "x" + std::to_string(j);
        Json s = Json::object({{"kind", Json::string(sy.kind)}, {"desc", Json::string(sy.desc)}});
        // A symbol without a role gets no such entry at all, rather than an empty one.
        if (*sy.role) s.add("role", Json::string(sy.role));
        symbols.add(name, std::move(s));
        order.push(Json::string(name));
      }
      relations.push(Json::object({{"key", Json::string("rel_bench_" + std::to_string(k))},
                                   {"name", Json::string(std::string("Relation of the ") + kSyms[k % 12].desc)},
                                   {"family", Json::string("mechanics")},
                                   {"symbols", std::move(symbols)},
                                   {"order", std::move(order)},
                                   {"forms", Json::object()},
                                   {"residual_terms", Json::array()},
                                   {"residual_bounded", Json::array()},
                                   {"requires", Json::array({Json::string("free_fall")})}}));
    }
    // Done after the list is complete, since it is moved into the document and must not be filled
    // any further.
    d.set("relations", std::move(relations));
    d.set("procedures", Json::array());
    d.set("forms", Json::array());
    return new Pack(std::get<Pack>(load_pack_text(json_to_text(d))));
  }();
  return *pack;
}

// A question of 30 words against the 40 relations.
void BM_AnswerFormulaQuestion40(benchmark::State& state) {
  const Pack& pack = formula_pack();
  const std::string q =
      "A small body with a mass of 3 kg slides along a smooth level floor and moves at a steady 4 m/s; "
      "what is the kinetic energy of the body at that moment?";
  // This untimed answer warms up the caches and also serves for the check below.
  const Json a = answer_question(pack, q);
  const Json* cap = a.find("capability");
  // A question not matched to a relation could be turned down quickly and would give a meaningless
  // time. After the error is set, the loop below runs no iterations.
  if (cap == nullptr || !cap->is_string()) state.SkipWithError("the question is read as no formula");
  for (auto _ : state) benchmark::DoNotOptimize(answer_question(pack, q));
}
BENCHMARK(BM_AnswerFormulaQuestion40)->Unit(benchmark::kMicrosecond);

}  // namespace
