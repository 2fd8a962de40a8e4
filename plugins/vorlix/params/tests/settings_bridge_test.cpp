/*
 * Tests settings_from_params and refresh_settings, which build a ChainSettings record from the
 * parameter values and the persisted arrays. The cases are the defaults, an out-of-range order
 * index, zeroing of small Grisk floor and bright values, and cleaning of stored arrays. They also
 * check the non-waiting fallback when another thread holds a field's write lock, that the
 * audio-thread path allocates nothing, and that refresh keeps its last cleaned arrays for later
 * fallbacks. The fixture stores gains and a pattern unlike the fallback set, so each test can tell
 * which source a record's arrays came from.
 */
#include "vorlix/params/settings_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/dsp/tests/alloc_count.h"
#include "vorlix/params/tests/lock_holder.h"

namespace vorlix {
namespace {

using test::LockHolder;

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

class SettingsBridge : public ::testing::Test {
 protected:
  SettingsBridge() {
    // Fallback arrays (-6, -12, no grit) differ from the stored ones (4.5, -2 and default grit but
    // for step 1), so each record shows where its arrays came from.
    fallback.gains.fill(-6.0f);
    fallback.pattern.gains.fill(-12.0f);
    fallback.pattern.grit.fill(false);
    stored_gains.fill(4.5f);
    stored_pattern.gains.fill(-2.0f);
    stored_pattern.grit[1] = false;
    params.fields.helvane_gains.write(stored_gains);
    params.fields.tessik_pattern.write(stored_pattern);
  }

  StripParams params;
  PersistedArrays fallback;
  HelvaneGains stored_gains{};
  Pattern stored_pattern;
};

TEST_F(SettingsBridge, DefaultParametersGiveTheDefaultRecord) {
  const StripParams fresh;
  const ChainSettings s = settings_from_params(fresh, PersistedArrays::defaults());
  EXPECT_EQ(s, ChainSettings::defaults());
  EXPECT_TRUE(s.validate().ok());
}

// An order index past the list, which the parameter never holds, reads the
// first order; every index the parameter can hold reaches its own order
// (param_fields_test).
TEST_F(SettingsBridge, AnOrderIndexPastTheListReadsTheFirstOrder) {
  EXPECT_EQ(order_stages(6), default_order);
}

TEST_F(SettingsBridge, SmallGriskFloorAndBrightAreOffAndTheRecordStaysValid) {
  struct Case {
    float floor, bright, floor_out, bright_out;
  };
  // Floor 0.1 with bright 3.9 both come out as 0, while 0.25 and 4.0 pass unchanged and zero stays
  // zero. The drive check shows that the zeroing leaves the rest of the Grisk block alone.
  for (const Case& c : {Case{0.1f, 3.9f, 0.0f, 0.0f}, Case{0.25f, 4.0f, 0.25f, 4.0f},
                        Case{0.0f, 0.0f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.floor);
    params.grisk.floor.set_value(c.floor);
    params.grisk.bright.set_value(c.bright);
    params.grisk.drive.set_value(30.0f);  // another change of the same block
    const ChainSettings s = settings_from_params(params, fallback);
    EXPECT_EQ(s.grisk.floor, c.floor_out);
    EXPECT_EQ(s.grisk.bright, c.bright_out);
    EXPECT_EQ(s.grisk.drive, 30.0f);
    EXPECT_TRUE(s.validate().ok());
  }
}

TEST_F(SettingsBridge, PersistedArraysAreSanitisedOnTheWayIn) {
  HelvaneGains gains{};
  gains[0] = 20.0f;
  gains[1] = nan_value;
  gains[2] = -30.0f;
  gains[3] = -inf_value;
  gains[4] = 11.5f;
  Pattern pattern;
  pattern.gains[0] = 3.0f;
  pattern.gains[1] = -30.0f;
  pattern.gains[2] = nan_value;
  pattern.gains[3] = -7.25f;
  params.fields.helvane_gains.write(gains);
  params.fields.tessik_pattern.write(pattern);

  const ChainSettings s = settings_from_params(params, fallback);
  // Gains above the range are clamped (20 to 12), those below it are raised (-30 to -24), and NaN
  // or -inf become 0. Levels are treated the same way: 3 becomes 0 and -30 becomes -24.
  EXPECT_EQ((std::array{s.helvane.gains[0], s.helvane.gains[1], s.helvane.gains[2],
                        s.helvane.gains[3], s.helvane.gains[4]}),
            (std::array{12.0f, 0.0f, -24.0f, 0.0f, 11.5f}));
  EXPECT_EQ((std::array{s.tessik.levels[0], s.tessik.levels[1], s.tessik.levels[2],
                        s.tessik.levels[3]}),
            (std::array{0.0f, -24.0f, 0.0f, -7.25f}));
  EXPECT_EQ(s.tessik.grit_flags, pattern.grit);
  EXPECT_TRUE(s.validate().ok());
  // The field itself keeps what was stored.
  EXPECT_EQ(params.fields.helvane_gains.read().value()[0], 20.0f);
}

TEST_F(SettingsBridge, AHeldWriteLockGivesTheFallbackWithoutWaiting) {
  {
    // The other thread holds the gains' write lock for the whole scope. A false timed_out() shows
    // the read did not wait for the holder's timeout before using the fallback gains.
    LockHolder editor(params.fields.helvane_gains.lock(), LockHolder::Mode::Write);
    const ChainSettings s = settings_from_params(params, fallback);
    EXPECT_FALSE(editor.timed_out());
    EXPECT_EQ(s.helvane.gains, fallback.gains);
    // The pattern is still read from its field.
    EXPECT_EQ(s.tessik.levels, stored_pattern.gains);
    EXPECT_EQ(s.tessik.grit_flags, stored_pattern.grit);
  }
  {
    LockHolder load(params.fields.tessik_pattern.lock(), LockHolder::Mode::Write);
    const ChainSettings s = settings_from_params(params, fallback);
    EXPECT_FALSE(load.timed_out());
    EXPECT_EQ(s.helvane.gains, stored_gains);
    EXPECT_EQ(s.tessik.levels, fallback.pattern.gains);
    EXPECT_EQ(s.tessik.grit_flags, fallback.pattern.grit);
  }
}

TEST_F(SettingsBridge, AudioThreadPathNeverAllocates) {
  PersistedArrays last_read;
  {
    // AllocationScope counts heap allocations made while it lives. Both the fallback read and the
    // refresh must make none.
    test::AllocationScope scope;
    (void)settings_from_params(params, fallback);
    (void)refresh_settings(params, last_read);
    EXPECT_EQ(scope.allocations(), 0u);
  }
  LockHolder editor(params.fields.helvane_gains.lock(), LockHolder::Mode::Write);
  test::AllocationScope scope;
  // With the gains locked, refresh falls back to last_read, which the refresh above filled with
  // the stored gains.
  const ChainSettings s = refresh_settings(params, last_read);
  EXPECT_EQ(scope.allocations(), 0u);
  EXPECT_EQ(s.helvane.gains, stored_gains);  // the copy of the previous refresh
}

TEST_F(SettingsBridge, RefreshKeepsTheSanitisedArraysForTheNextFallback) {
  HelvaneGains gains{};
  gains.fill(nan_value);
  gains[0] = 40.0f;
  Pattern pattern;
  pattern.gains.fill(5.0f);
  params.fields.helvane_gains.write(gains);
  params.fields.tessik_pattern.write(pattern);

  PersistedArrays last_read;
  // Refresh writes the cleaned arrays into last_read: 40 is kept as 12 and NaN as 0, matching the
  // record it returns.
  const ChainSettings first = refresh_settings(params, last_read);
  EXPECT_EQ(last_read.gains, first.helvane.gains);
  EXPECT_EQ(last_read.gains[0], 12.0f);
  EXPECT_EQ(last_read.gains[1], 0.0f);
  EXPECT_EQ(last_read.pattern.gains, first.tessik.levels);
  EXPECT_EQ(last_read.pattern.grit, pattern.grit);

  LockHolder gains_lock(params.fields.helvane_gains.lock(), LockHolder::Mode::Write);
  // With the gains locked, the second refresh falls back to those cleaned copies, so it returns
  // exactly the first record.
  const ChainSettings second = refresh_settings(params, last_read);
  EXPECT_EQ(second, first);
}

TEST_F(SettingsBridge, EditorAndAudioRecordsAgree) {
  params.grisk.drive.set_value(3.0f);
  params.pitch.note.set_value(60);
  HelvaneGains gains{};
  gains[7] = 30.0f;
  params.fields.helvane_gains.write(gains);
  PersistedArrays last_read;
  const ChainSettings audio = refresh_settings(params, last_read);
  // The editor's blocking read of the arrays must give the same record as the audio path's
  // refresh.
  const ChainSettings editor = settings_from_params(params, read_persisted_arrays(params));
  EXPECT_EQ(editor, audio);
}

TEST_F(SettingsBridge, BlockingReadOfABrokenFieldGivesItsDefault) {
  // A throwing update breaks the pattern field's lock. A blocking read then gives the pattern's
  // default, while the gains field is read as stored.
  EXPECT_THROW(params.fields.tessik_pattern.update([](Pattern&) { throw 1; }), int);
  const PersistedArrays arrays = read_persisted_arrays(params);
  EXPECT_EQ(arrays.pattern, Pattern::defaults());
  EXPECT_EQ(arrays.gains, stored_gains);
}

}  // namespace
}  // namespace vorlix
