/*
 * Checks saturate_cast from float to integer: NaN gives 0, fractions truncate toward zero (-2.9 to
 * -2, 255.9 to 255), and out-of-range values and infinities clamp to the target's limits. It also
 * checks that nearest rounds halves away from zero.
 */
#include "common/dsp/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vorlix::dsp {
namespace {

TEST(SaturateCast, TruncatesTowardZeroAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(saturate_cast<std::uint8_t>(nan), 0);
  EXPECT_EQ(saturate_cast<std::uint8_t>(-3.5f), 0);
  EXPECT_EQ(saturate_cast<std::uint8_t>(255.9f), 255);
  EXPECT_EQ(saturate_cast<std::uint8_t>(1e9f), 255);
  EXPECT_EQ(saturate_cast<std::int32_t>(-2.9f), -2);
  EXPECT_EQ(saturate_cast<std::int32_t>(-inf), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturate_cast<std::int32_t>(inf), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturate_cast<std::uint64_t>(1e30f), std::numeric_limits<std::uint64_t>::max());
  // 4294967296 is 2^32 and exact in float, so this value must pass into 64 bits unclamped.
  EXPECT_EQ(saturate_cast<std::uint64_t>(4294967296.0f), 4294967296ull);
}

TEST(Nearest, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(nearest(2.5f), 3.0f);
  EXPECT_EQ(nearest(-2.5f), -3.0f);
  EXPECT_EQ(nearest_as<std::uint64_t>(5.5f), 6u);
}

}  // namespace
}  // namespace vorlix::dsp
