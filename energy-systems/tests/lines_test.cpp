// The long line raises the thread's working precision for its constants only: whatever way the
// computation ends, the precision it found is in force afterwards. The line constants MU0 and
// EPS0 are made once per thread.
#include <bit>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "procedures/lines.h"
#include "pympf/mpf.h"

namespace {

struct LongLineCall {
  const char* what;
  double Vr, P, pf, R, X, B;
  // The result: a dict, a refusal (kind Value) or another error.
  enum { Solved, Refused, Failed } ends;
};

TEST(LongLine, LeavesTheWorkingPrecisionAsItFoundIt) {
  const LongLineCall calls[] = {
      {"worked example", 400e3, 1e6, 1.0, 0.0, 100.0, 4e-4, LongLineCall::Solved},
      {"refused before the constants", 400e3, 1e6, 1.0, 0.0, 0.0, 4e-4, LongLineCall::Refused},
      {"refused after the constants (power factor)", 400e3, 1e6, 1.2, 10.0, 120.0, 1.2e-3, LongLineCall::Refused},
      // Z Y = -inf: the square root fails inside the block of raised precision.
      {"failed inside the constants", 400e3, 1e6, 1.0, 0.0, 1e200, 1e200, LongLineCall::Failed},
      // cosh of a real part near 7071 overflows inside the block.
      {"overflow inside the constants", 400e3, 1e6, 1.0, 1e4, 0.0, 1e4, LongLineCall::Failed},
  };
  for (std::uint64_t before : {std::uint64_t{53}, std::uint64_t{80}, std::uint64_t{200}}) {
    for (const LongLineCall& c : calls) {
      working_precision() = before;
      PyResult r = energy_long_line_compute(value_float(c.Vr), value_float(c.P), value_float(c.pf), value_float(c.R),
                                            value_float(c.X), value_float(c.B), value_new_str("lagging"));
      const std::string where = std::string(c.what) + " at " + std::to_string(before) + " bits";
      EXPECT_EQ(working_precision(), before) << where;
      switch (c.ends) {
        case LongLineCall::Solved:
          EXPECT_TRUE(r.ok()) << where;
          break;
        case LongLineCall::Refused:
          ASSERT_FALSE(r.ok()) << where;
          EXPECT_EQ(r.error().kind, PyErrKind::Value) << where;
          break;
        case LongLineCall::Failed:
          ASSERT_FALSE(r.ok()) << where;
          EXPECT_NE(r.error().kind, PyErrKind::Value) << where;
          break;
      }
    }
  }
  working_precision() = 53;
}

// Each thread reads its own MU0 and EPS0, the exact doubles, again and again (the first read
// makes them; here the first is through a line-parameter computation on one thread and direct
// on the other).
TEST(LineConstants, EveryThreadReadsItsOwnMu0AndEps0) {
  bool ok[2] = {false, false};
  auto body = [&](int k) {
    if (k == 0) {
      PyResult lp = energy_line_parameters_compute(value_float(5.0), value_float(5.0), value_float(5.0),
                                                   value_float(0.01), value_float(50.0), value_float(0.005),
                                                   value_int(1), Value(), Value());
      if (!lp.ok()) return;
    }
    bool all = true;
    for (int i = 0; i < 3; ++i) {
      PyResult mu0 = mu0_get();
      PyResult eps0 = eps0_get();
      all = all && mu0.ok() && eps0.ok() && mu0.value().is(ValueKind::Float) && eps0.value().is(ValueKind::Float) &&
            std::bit_cast<std::uint64_t>(mu0.value().as_float()) ==
                std::bit_cast<std::uint64_t>(1.2566370614359173e-06) &&
            std::bit_cast<std::uint64_t>(eps0.value().as_float()) == std::bit_cast<std::uint64_t>(8.8541878188e-12);
    }
    ok[k] = all;
  };
  std::thread first(body, 0), second(body, 1);
  first.join();
  second.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
}

}  // namespace
