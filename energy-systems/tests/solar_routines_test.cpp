// The shared solar routines called directly, against fixtures/solar_routines.json (written by
// fixtures/gen_solar_position.py from a transcription of their steps): every routine over
// values of the kinds the capabilities hand them and the edge angles, the checks' refusals, the
// relative air mass under every model name; and the per-thread solar constant and Perez tables.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proc_fixture.h"
#include "procedures/irradiance.h"
#include "procedures/solar.h"

namespace {

using proc_fixture::bits;
using proc_fixture::f64;
using proc_fixture::status_result;

using Routine = std::function<PyResult(const std::vector<Value>&)>;

// Maps the fixture's function names to calls with one common signature. The check routines return
// a status, which status_result turns into a PyResult. The arguments are indexed without a length
// check, so a fixture row must supply as many as its routine reads.
const std::map<std::string, Routine>& routines() {
  static const std::map<std::string, Routine> table = {
      {"solar_cosd", [](const auto& a) { return solar_cosd(a[0]); }},
      {"solar_sind", [](const auto& a) { return solar_sind(a[0]); }},
      {"solar_day_angle", [](const auto& a) { return solar_day_angle(a[0], a[1]); }},
      {"solar_declination_spencer", [](const auto& a) { return solar_declination_spencer(a[0]); }},
      {"solar_equation_of_time", [](const auto& a) { return solar_equation_of_time(a[0]); }},
      {"solar_extraterrestrial", [](const auto& a) { return solar_extraterrestrial(a[0]); }},
      {"solar_pressure_from_altitude", [](const auto& a) { return solar_pressure_from_altitude(a[0]); }},
      {"solar_cos_aoi", [](const auto& a) { return solar_cos_aoi(a[0], a[1], a[2], a[3]); }},
      {"solar_sun_angles", [](const auto& a) { return solar_sun_angles(a[0], a[1], a[2]); }},
      {"solar_check_day", [](const auto& a) { return status_result(solar_check_day(a[0])); }},
      {"solar_check_location", [](const auto& a) { return status_result(solar_check_location(a[0], a[1], a[2])); }},
      {"solar_check_surface", [](const auto& a) { return status_result(solar_check_surface(a[0], a[1])); }},
      {"solar_relative_airmass", [](const auto& a) { return solar_relative_airmass(a[0], a[1]); }},
  };
  return table;
}

// Floats must agree bit for bit, with no tolerance. The ASSERT leaves this helper alone, so the
// calling test goes on to its next check.
void expect_float(const Value& got, const Json& expected, const std::string& where) {
  ASSERT_TRUE(got.is(ValueKind::Float)) << where;
  EXPECT_EQ(bits(got.as_float()), bits(f64(expected))) << where << ": got " << got.as_float();
}

TEST(SolarRoutines, AnswerAsTheTranscription) {
  Json fx = proc_fixture::load("fixtures/solar_routines.json");
  int calls = 0;
  for (const Json& c : fx.find("calls")->items()) {
    ++calls;
    const std::string where = json_to_text(c);
    std::vector<Value> args;
    for (const Json& a : c.find("args")->items()) args.push_back(proc_fixture::typed_value(a));
    auto routine = routines().find(c.find("fn")->text());
    // An unknown name ends the test here, before the end iterator would be dereferenced.
    ASSERT_NE(routine, routines().end()) << where;
    PyResult r = routine->second(args);
    const Json& expected = *c.find("result");
    // The key present in the result selects the check: refused, error, none, tuple, complex, and
    // otherwise float. The two failure cases continue the loop, because the code after them
    // requires a success.
    if (const Json* text = expected.find("refused")) {
      ASSERT_FALSE(r.ok()) << where;
      EXPECT_EQ(r.error().kind, PyErrKind::Value) << where;
      EXPECT_EQ(r.error().message, text->text()) << where;
      continue;
    }
    if (const Json* kind = expected.find("error")) {
      ASSERT_FALSE(r.ok()) << where;
      // ZeroDivision is the one error kind handled here. A fixture row with another kind fails on
      // this line until a mapping is added.
      EXPECT_EQ(kind->text(), "ZeroDivision") << where;
      EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision) << where;
      continue;
    }
    ASSERT_TRUE(r.ok()) << where << ": " << r.error().message;
    const Value& v = r.value();
    if (expected.find("none")) {
      EXPECT_TRUE(v.is(ValueKind::None)) << where;
    } else if (const Json* pair = expected.find("tuple")) {
      ASSERT_TRUE(v.is(ValueKind::Tuple)) << where;
      ASSERT_EQ(v.tuple().items.size(), 2u) << where;
      expect_float(v.tuple().items[0], pair->items()[0], where + " zenith");
      expect_float(v.tuple().items[1], pair->items()[1], where + " azimuth");
    } else if (const Json* parts = expected.find("complex")) {
      ASSERT_TRUE(v.is(ValueKind::Complex)) << where;
      EXPECT_EQ(bits(v.complex_re()), bits(f64(parts->items()[0]))) << where;
      EXPECT_EQ(bits(v.complex_im()), bits(f64(parts->items()[1]))) << where;
    } else {
      expect_float(v, *expected.find("float"), where);
    }
  }
  // Keeps an empty or shortened fixture from passing without having tested much.
  EXPECT_GT(calls, 150);
}

// Each thread creates its own SOLAR_CONSTANT on its first read (here through the extraterrestrial
// irradiance, then directly); both threads read 1366.1.
TEST(SolarRoutines, EveryThreadReadsItsOwnSolarConstant) {
  // Runs on the worker threads and reports a problem as nullopt, leaving the assertions to the
  // main thread. The extraterrestrial call comes first so that it, not the direct getter, triggers
  // the thread's first read.
  auto read = []() -> std::optional<double> {
    PyResult g_on = solar_extraterrestrial(value_int(1));
    PyResult a = solar_constant_get();
    PyResult b = solar_constant_get();
    // The order matters: ok() and the kind are tested before as_float() reads the value, and &&
    // stops at the first failure.
    bool ok = g_on.ok() && g_on.value().is(ValueKind::Float) && bits(g_on.value().as_float()) == bits(1413.981805) &&
              a.ok() && b.ok() && a.value().is(ValueKind::Float) && b.value().is(ValueKind::Float) &&
              bits(a.value().as_float()) == bits(b.value().as_float());
    if (!ok) return std::nullopt;
    return a.value().as_float();
  };
  for (const std::optional<double>& got : proc_fixture::read_on_two_threads(read)) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(bits(*got), bits(1366.1));
  }
}

// The Perez tables as published (all-sites composite set, Perez et al. 1990), read in two threads
// at once: each thread builds its own lists of floats.
TEST(SolarRoutines, EveryThreadReadsItsOwnPerezTables) {
  const double edges[8] = {0.0, 1.065, 1.23, 1.5, 1.95, 2.8, 4.5, 6.2};
  const double coefficients[8][6] = {
      {-0.008, 0.588, -0.062, -0.06, 0.072, -0.022}, {0.130, 0.683, -0.151, -0.019, 0.066, -0.029},
      {0.330, 0.487, -0.221, 0.055, -0.064, -0.026}, {0.568, 0.187, -0.295, 0.109, -0.152, -0.014},
      {0.873, -0.392, -0.362, 0.226, -0.462, 0.001}, {1.132, -1.237, -0.412, 0.288, -0.823, 0.056},
      {1.060, -1.600, -0.359, 0.264, -1.127, 0.131}, {0.678, -0.327, -0.25, 0.156, -1.377, 0.251},
  };
  auto float_at = [](const Value& list, std::size_t k, double expected) {
    const Value& x = list.list().items[k];
    return x.is(ValueKind::Float) && bits(x.as_float()) == bits(expected);
  };
  // -1 marks a thread that has not reported, so a body that never stored its count cannot pass for
  // one with no mismatches.
  int bad[2] = {-1, -1};
  // Each thread writes just its own slot of bad and only reads the expected arrays, so no lock is
  // needed.
  auto body = [&](int t) {
    int wrong = 0;
    PyResult e = perez_epsilon_bins_get();
    PyResult c = perez_coefficients_get();
    // Both shapes are checked before any element is indexed. The mark 1000 cannot be mistaken for
    // a count of mismatches, which reaches at most 8 + 8 * 6 = 56.
    if (!e.ok() || !c.ok() || !e.value().is(ValueKind::List) || !c.value().is(ValueKind::List) ||
        e.value().list().items.size() != 8 || c.value().list().items.size() != 8) {
      bad[t] = 1000;
      return;
    }
    for (std::size_t k = 0; k < 8; ++k) {
      if (!float_at(e.value(), k, edges[k])) ++wrong;
      const Value& row = c.value().list().items[k];
      // A row of the wrong shape counts as one mismatch and is skipped, since its six elements
      // could not be read.
      if (!row.is(ValueKind::List) || row.list().items.size() != 6) {
        ++wrong;
        continue;
      }
      for (std::size_t j = 0; j < 6; ++j)
        if (!float_at(row, j, coefficients[k][j])) ++wrong;
    }
    bad[t] = wrong;
  };
  // Both threads start before either is joined, so their reads can overlap. The body refers to
  // locals of this test, so both joins must come before those go out of scope and before bad is
  // read.
  std::thread first(body, 0), second(body, 1);
  first.join();
  second.join();
  EXPECT_EQ(bad[0], 0);
  EXPECT_EQ(bad[1], 0);
}

}  // namespace
