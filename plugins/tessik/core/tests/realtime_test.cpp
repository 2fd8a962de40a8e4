// Every operation after create runs on the audio thread: none may allocate.
#include <gtest/gtest.h>

#include "common/dsp/tests/alloc_count.h"
#include "tessik/core/tests/harness.h"

namespace vorlix {
namespace {

// Every call after construction is bracketed by two readings of the allocation counter. The final
// EXPECT_EQ needs them equal across accepted and refused settings, input, events, 20000 samples,
// snapshots, read_cubic, reset, a move and further calls on the moved-to processor.
TEST(TessikRealTime, NothingAfterCreateAllocates) {
  const std::uint64_t before_create = test::allocation_count();
  TessikProcessor p = tessik_test::make_processor(48000.0f, 2);
  EXPECT_GT(test::allocation_count(), before_create);  // the counter sees the rings

  TessikSettings s = TessikSettings::defaults();
  s.level_jitter = 6.0f;
  s.time_jitter = 10.0f;
  s.grit = 0.0f;
  TessikSettings bad = s;
  // Setting steps to 0 makes a record that set_settings must refuse, returning false, still
  // without allocating.
  bad.steps = 0;

  const std::uint64_t before = test::allocation_count();
  EXPECT_TRUE(p.set_settings(s));
  EXPECT_FALSE(p.set_settings(bad));
  p.observe_input(0.5f);
  p.on_event(tessik_test::note_start(45.0f));
  float x = 0.1f;
  for (int n = 0; n < 20000; ++n) {
    if (n == 9000) p.on_event({TrackerEventKind::PitchMove, false, 46.0f});
    // The third argument of process turns false at this same sample, n = 12000, when the Release
    // event is sent.
    if (n == 12000) p.on_event({TrackerEventKind::Release, false, 0.0f});
    x = -x;
    (void)p.process({x, 0.5f * x}, true, n < 12000);
    // n runs 0, 1600, …, 19200, so this takes 13 snapshots during the run.
    if (n % 1600 == 0) (void)p.snapshot();
  }
  (void)p.read_cubic(17.25f);
  p.reset();
  TessikProcessor moved = std::move(p);
  EXPECT_TRUE(moved.set_settings(s));
  (void)moved.process({x, x}, false, false);
  EXPECT_EQ(test::allocation_count(), before);
}

}  // namespace
}  // namespace vorlix
