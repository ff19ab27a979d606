// The operator a of the unsymmetrical faults: the parts double cos and sin give for 2 pi / 3
// (not -0.5 and the double nearest sqrt(3)/2), the same on every read.
#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "procedures/faults.h"

namespace {

TEST(FaultOperator, HoldsTheExactPartsOfCosAndSin) {
  for (int i = 0; i < 3; ++i) {
    PyResult a = op_a_get();
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(a.value().is(ValueKind::Complex));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.value().complex_re()), std::bit_cast<std::uint64_t>(-0.4999999999999998));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.value().complex_im()), std::bit_cast<std::uint64_t>(0.8660254037844387));
  }
}

}  // namespace
