// Pattern presets: step levels from a list of dB values.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "tessik/core/processor.h"

namespace vorlix {
namespace {

TEST(TessikPatternFromLevels, TakesUpToSixteenLevelsAndKeepsTheFlags) {
  struct Case {
    std::size_t count;
    std::uint64_t steps;
  };
  // An empty list still leaves one step, and a list longer than sixteen keeps only its first
  // sixteen levels.
  for (const Case c : {Case{0, 1}, Case{3, 3}, Case{16, 16}, Case{20, 16}}) {
    SCOPED_TRACE(c.count);
    std::vector<float> levels(c.count);
    // The levels -1, -2, -3 … dB are all distinct, so a step that takes the wrong entry shows up.
    for (std::size_t i = 0; i < c.count; ++i) levels[i] = -1.0f - static_cast<float>(i);
    TessikSettings s = TessikSettings::defaults();
    s.grit_flags[2] = false;
    s.edge = 33.0f;
    // Steps past the end of the list must come back at 0 dB, not keep this -24.
    s.levels.fill(-24.0f);
    TessikSettings expected = s;
    pattern_from_levels(s, levels);

    EXPECT_EQ(s.steps, c.steps);
    for (std::size_t i = 0; i < tessik_step_count; ++i) {
      EXPECT_EQ(s.levels[i], i < c.count ? -1.0f - static_cast<float>(i) : 0.0f) << "step " << i;
    }
    // Copying the two changed fields lets the whole-record comparison check that nothing else
    // moved.
    expected.levels = s.levels;
    expected.steps = s.steps;
    EXPECT_EQ(s, expected);  // grit flags and every other field untouched
  }
}

}  // namespace
}  // namespace vorlix
