// The photovoltaic module constants, read in two threads at once: each thread builds its own copy
// with the published values in their order.
#include <bit>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "procedures/pvwatts.h"
#include "procedures/single_diode.h"
#include "py/runtime.h"

namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// body(0) and body(1) on two threads at once.
template <class Body>
void in_two_threads(const Body& body) {
  std::thread first(body, 0), second(body, 1);
  first.join();
  second.join();
}

bool is_float(const Value& v, double expected) { return v.is(ValueKind::Float) && bits(v.as_float()) == bits(expected); }

// The Sandia parameter sets (King et al. 2004) as (mount, a, b, dT), dT a float.
struct Mount {
  const char* name;
  double a, b, dT;
};
constexpr Mount MOUNTS[] = {
    {"open_rack_glass_glass", -3.47, -0.0594, 3.0},
    {"close_mount_glass_glass", -2.98, -0.0471, 1.0},
    {"open_rack_glass_polymer", -3.56, -0.075, 3.0},
    {"insulated_back_glass_polymer", -2.81, -0.0455, 0.0},
};

// The number of entries that differ from the table (1000 when the constant is not a 4-entry dict).
int sapm_mounts_mismatches() {
  PyResult d = sapm_mounts_get();
  if (!d.ok() || !d.value().is(ValueKind::Dict) || d.value().dict().items.size() != 4) return 1000;
  int wrong = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& [key, set] = d.value().dict().items[k];
    if (!key.is(ValueKind::Str) || value_to_str(key) != MOUNTS[k].name) ++wrong;
    if (!set.is(ValueKind::Tuple) || set.tuple().items.size() != 3) {
      ++wrong;
      continue;
    }
    const auto& abdT = set.tuple().items;
    wrong += !is_float(abdT[0], MOUNTS[k].a) + !is_float(abdT[1], MOUNTS[k].b) + !is_float(abdT[2], MOUNTS[k].dT);
  }
  return wrong;
}

TEST(PvConstants, EveryThreadReadsItsOwnSapmMounts) {
  int bad[2] = {-1, -1};
  auto body = [&](int t) {
    // The first read through a computation, then directly.
    PyResult r = energy_cell_temperature_sapm_compute(value_float(1000.0), value_float(283.15), value_float(0.0),
                                                      value_new_str("insulated_back_glass_polymer"));
    bad[t] = (r.ok() ? 0 : 1) + sapm_mounts_mismatches();
  };
  in_two_threads(body);
  EXPECT_EQ(bad[0], 0);
  EXPECT_EQ(bad[1], 0);
}

// The PVWatts default losses in percent, in their order.
struct Loss {
  const char* name;
  double percent;
};
constexpr Loss LOSSES[] = {{"soiling", 2.0}, {"shading", 3.0},         {"snow", 0.0},  {"mismatch", 2.0},
                           {"wiring", 2.0},  {"connections", 0.5},     {"lid", 1.5},   {"nameplate_rating", 1.0},
                           {"age", 0.0},     {"availability", 3.0}};

int default_losses_mismatches() {
  PyResult l = pvwatts_default_losses_get();
  if (!l.ok() || !l.value().is(ValueKind::List) || l.value().list().items.size() != 10) return 1000;
  int wrong = 0;
  for (std::size_t k = 0; k < 10; ++k) {
    const Value& entry = l.value().list().items[k];
    if (!entry.is(ValueKind::Tuple) || entry.tuple().items.size() != 2) {
      ++wrong;
      continue;
    }
    const auto& pair = entry.tuple().items;
    wrong += !pair[0].is(ValueKind::Str) || value_to_str(pair[0]) != LOSSES[k].name;
    wrong += !is_float(pair[1], LOSSES[k].percent);
  }
  return wrong;
}

TEST(PvConstants, EveryThreadReadsItsOwnDefaultLosses) {
  int bad[2] = {-1, -1};
  auto body = [&](int t) {
    PyResult r = energy_pvwatts_losses_compute(value_new_dict({}));
    bad[t] = (r.ok() ? 0 : 1) + default_losses_mismatches();
  };
  in_two_threads(body);
  EXPECT_EQ(bad[0], 0);
  EXPECT_EQ(bad[1], 0);
}

TEST(PvConstants, EveryThreadReadsItsOwnBoltzmannConstant) {
  bool ok[2] = {false, false};
  auto body = [&](int t) {
    PyResult a = boltzmann_ev_get();
    PyResult b = boltzmann_ev_get();
    ok[t] = a.ok() && b.ok() && is_float(a.value(), 8.617333262145179e-05) && is_float(b.value(), 8.617333262145179e-05);
  };
  in_two_threads(body);
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
}

}  // namespace
