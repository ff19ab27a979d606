// What the capability fixtures cannot show: the shared wind routines called directly, against
// fixtures/wind_routines.json (written by fixtures/gen_wind_statistics.py from a transcription of
// their steps), the annual energy production on threads at raised working precisions, and the
// per-thread Betz limit.
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "proc_fixture.h"
#include "procedures/wind.h"
#include "py/runtime.h"
#include "pympf/mpf.h"

namespace {

using proc_fixture::bits;
using proc_fixture::f64;
using proc_fixture::status_result;

using Routine = std::function<PyResult(const std::vector<Value>&)>;

const std::map<std::string, Routine>& routines() {
  static const std::map<std::string, Routine> table = {
      {"wind_check_weibull", [](const auto& a) { return status_result(wind_check_weibull(a[0], a[1])); }},
      {"wind_check_power_curve", [](const auto& a) { return status_result(wind_check_power_curve(a[0], a[1])); }},
      {"wind_power_curve_interp", [](const auto& a) { return wind_power_curve_interp(a[0], a[1], a[2]); }},
      {"wind_weibull_cdf_fn",
       [](const auto& a) { return value_call(wind_weibull_cdf_fn(a[0], a[1]), std::span<const Value>(&a[2], 1)); }},
      {"energy_weibull_aep_compute",
       [](const auto& a) { return energy_weibull_aep_compute(a[0], a[1], a[2], a[3], a[4]); }},
  };
  return table;
}

PyErrKind kind_named(const std::string& name) {
  if (name == "Type") return PyErrKind::Type;
  if (name == "Overflow") return PyErrKind::Overflow;
  if (name == "Index") return PyErrKind::Index;
  return PyErrKind::Other;
}

// The expected float as its repr, or "nan", "inf", "-inf".
void expect_float(const Value& got, const Json& expected, const std::string& where) {
  ASSERT_TRUE(got.is(ValueKind::Float)) << where;
  if (std::isnan(f64(expected))) {
    EXPECT_TRUE(std::isnan(got.as_float())) << where << ": got " << got.as_float();
    return;
  }
  EXPECT_EQ(bits(got.as_float()), bits(f64(expected))) << where << ": got " << got.as_float();
}

// Every call runs on a thread of its own at the working precision the table gives (53 bits when
// it gives none), as a compute worker whose precision was raised would run it.
TEST(WindRoutines, AnswerAsTheTranscription) {
  Json fx = proc_fixture::load("fixtures/wind_routines.json");
  int calls = 0, raised = 0;
  for (const Json& c : fx.find("calls")->items()) {
    ++calls;
    const std::string where = json_to_text(c).substr(0, 300);
    auto routine = routines().find(c.find("fn")->text());
    ASSERT_NE(routine, routines().end()) << where;
    const Json* prec = c.find("prec");
    raised += prec != nullptr;
    std::optional<PyResult> answer;
    std::thread worker([&] {
      std::vector<Value> args;
      for (const Json& a : c.find("args")->items()) args.push_back(proc_fixture::typed_value(a));
      PrecisionScope scope;
      if (prec) working_precision() = static_cast<std::uint64_t>(*prec->as_i64());
      PyResult r = routine->second(args);
      // Floats and dicts of floats: nothing of the thread's own survives it.
      answer.emplace(std::move(r));
    });
    worker.join();
    const PyResult& r = *answer;
    const Json& expected = *c.find("result");
    if (const Json* text = expected.find("refused")) {
      ASSERT_FALSE(r.ok()) << where;
      EXPECT_EQ(r.error().kind, PyErrKind::Value) << where;
      EXPECT_EQ(r.error().message, text->text()) << where;
    } else if (const Json* kind = expected.find("error")) {
      ASSERT_FALSE(r.ok()) << where;
      EXPECT_EQ(r.error().kind, kind_named(kind->text())) << where << ": " << r.error().message;
    } else if (expected.find("none")) {
      ASSERT_TRUE(r.ok()) << where << ": " << r.error().message;
      EXPECT_TRUE(r.value().is(ValueKind::None)) << where;
    } else if (const Json* outputs = expected.find("outputs")) {
      ASSERT_TRUE(r.ok()) << where << ": " << r.error().message;
      for (const Json& pair : outputs->items()) {
        PyResult v = value_getitem(r.value(), value_new_str(pair.items()[0].text()));
        ASSERT_TRUE(v.ok()) << where;
        expect_float(v.value(), pair.items()[1], where + " " + pair.items()[0].text());
      }
      PyResult n = builtin_len(r.value());
      ASSERT_TRUE(n.ok());
      EXPECT_TRUE(value_eq(n.value(), value_int(static_cast<std::int64_t>(outputs->items().size())))) << where;
    } else {
      ASSERT_TRUE(r.ok()) << where << ": " << r.error().message;
      expect_float(r.value(), *expected.find("float"), where);
    }
  }
  EXPECT_GT(calls, 50);
  EXPECT_GE(raised, 5);
}

// Each thread creates its own BETZ_LIMIT on its first read (here through the power in the wind,
// whose P_betz uses it, then directly); both threads read the float 16/27.
TEST(WindConstants, EveryThreadReadsItsOwnBetzLimit) {
  auto read = []() -> std::optional<double> {
    PyResult out = energy_wind_power_compute(value_float(1.2), value_float(1.1283791670955126), value_float(10.0),
                                             value_none());
    if (!out.ok()) return std::nullopt;
    PyResult p_betz = value_getitem(out.value(), value_new_str("P_betz"));
    PyResult a = betz_limit_get();
    PyResult b = betz_limit_get();
    bool ok = p_betz.ok() && p_betz.value().is(ValueKind::Float) &&
              bits(p_betz.value().as_float()) == bits(355.555555556) && a.ok() && b.ok() &&
              a.value().is(ValueKind::Float) && b.value().is(ValueKind::Float) &&
              bits(a.value().as_float()) == bits(b.value().as_float());
    if (!ok) return std::nullopt;
    return a.value().as_float();
  };
  for (const std::optional<double>& got : proc_fixture::read_on_two_threads(read)) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(bits(*got), bits(0.5925925925925926));
  }
}

}  // namespace
