// The processor allocates nothing after create: every heap allocation in this
// test program is counted.
#include "grisk/core/processor.h"

#include <gtest/gtest.h>

#include "common/dsp/tests/alloc_count.h"

namespace vorlix {
namespace {

// The allocation count is taken only after create and the settings setup, so it covers just the
// settings changes, events, processing, snapshots and resets in the loop below.
TEST(GriskRealTime, NothingAllocatesAfterCreate) {
  for (std::uint32_t channels : {1u, 2u}) {
    Result<GriskProcessor> created = GriskProcessor::create(44100.0f, channels);
    ASSERT_TRUE(created.ok());
    GriskProcessor p = std::move(created).value();
    GriskSettings s = GriskSettings::defaults();
    s.floor = 0.5f;
    s.push = 6.0f;
    s.bright = 8.0f;
    // Only push_at differs from s, so set_settings turns this copy down for its push_at alone; the
    // test expects one refusal per curve, four in all, and the refusal must allocate nothing.
    GriskSettings bad = s;
    bad.push_at = 0;

    const std::uint64_t before = test::allocation_count();
    std::size_t refused = 0;
    for (Curve curve : {Curve::Soft, Curve::Hard, Curve::Fold, Curve::Tube}) {
      s.curve = curve;
      const bool accepted = p.set_settings(s).ok();
      refused += p.set_settings(bad).ok() ? 0 : 1;
      p.on_event({TrackerEventKind::NoteStart, false, 45.0f});
      for (int i = 0; i < 10000; ++i) {
        // A ramp repeating every 100 samples: i = 0 gives -0.5, i = 99 gives 0.49.
        const float x = (i % 100) * 0.01f - 0.5f;
        p.observe_input(x);
        // Halfway through each curve's run, a pitch move to 47.5 follows the note start at 45.
        if (i == 5000) p.on_event({TrackerEventKind::PitchMove, true, 47.5f});
        const Frame out = p.process({x, -x}, true, true);
        (void)out;
        (void)accepted;
      }
      const GriskView view = p.snapshot();
      (void)view;
      p.reset();
    }
    EXPECT_EQ(test::allocation_count(), before) << channels << " channels";
    EXPECT_EQ(refused, 4u);
  }
}

}  // namespace
}  // namespace vorlix
