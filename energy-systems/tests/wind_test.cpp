// What the wind fixtures cannot show: the per-thread Betz limit.
#include <optional>

#include <gtest/gtest.h>

#include "proc_fixture.h"
#include "procedures/wind.h"
#include "py/runtime.h"

namespace {

using proc_fixture::bits;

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
