// Shows that nothing after create allocates, by counting every operator new.
#include <gtest/gtest.h>

#include <cmath>

#include "common/dsp/tests/alloc_count.h"
#include "helvane/core/processor.h"

namespace vorlix {
namespace {

// Runs a processor made for one and then for two channels through settings changes, a refused
// setting, note, pitch, legato and release events, 10000 processed frames, a snapshot, a reset and
// one more settings change. It checks that the global allocation count stays the same across all
// of these calls. A known allocation then confirms that the counter really counts.
TEST(HelvaneRealTime, NothingAfterCreateAllocates) {
  for (std::uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    Result<HelvaneProcessor> made = HelvaneProcessor::create(48000.0f, channels);
    ASSERT_TRUE(made.ok());
    HelvaneProcessor& p = made.value();
    HelvaneSettings s = HelvaneSettings::defaults();
    s.harmonics = 32;
    s.gains.fill(3.0f);
    s.between = -2.0f;
    s.snap = false;
    HelvaneSettings bad = s;
    // The test expects 40 harmonics to be refused, so the refusal path is measured as well.
    bad.harmonics = 40;

    // Everything built above this point is left out of the counted span.
    std::uint64_t start = test::allocation_count();
    const bool accepted = p.set_settings(s).ok();
    const bool refused = !p.set_settings(bad).ok();
    float sum = 0.0f;
    p.on_event({TrackerEventKind::NoteStart, false, 45.0f});
    for (int i = 0; i < 10000; ++i) {
      if (i == 3000) p.on_event({TrackerEventKind::PitchMove, false, 45.3f});
      if (i == 6000) p.on_event({TrackerEventKind::NoteStart, true, 52.0f});
      if (i == 8000) p.on_event({TrackerEventKind::Release, false, 0.0f});
      p.observe_input(0.1f);
      const Frame out = p.process({0.1f * static_cast<float>(i % 7), -0.05f}, true, i < 9000);
      sum += out.left + out.right;
    }
    const HelvaneView view = p.snapshot();
    p.reset();
    s.off = true;
    const bool accepted_after_reset = p.set_settings(s).ok();

    EXPECT_EQ(test::allocation_count() - start, 0u);
    start = test::allocation_count();
    ::operator delete(::operator new(16));
    // A single 16-byte new/delete pair must raise the count by one; without this, the zero above
    // could come from a counter that never moves.
    EXPECT_EQ(test::allocation_count() - start, 1u) << "the counter sees allocations";
    EXPECT_TRUE(accepted && refused && accepted_after_reset);
    EXPECT_TRUE(std::isfinite(sum));
    EXPECT_GT(view.f0, 0.0f);
  }
}

}  // namespace
}  // namespace vorlix
