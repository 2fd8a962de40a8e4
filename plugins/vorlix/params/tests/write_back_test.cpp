/*
 * Drives write_back_edits through editor frames on a StripParams and a RecordingContext that logs
 * each begin, value and end call, then checks the calls and the gesture flags left behind. Covers
 * drags held across frames, a gesture left open by an earlier window, one-frame changes, the fixed
 * order of discrete sends, persisted arrays written with no host call, unchanged frames that must
 * not take a lock, and the bit-for-bit comparison of continuous values.
 */
#include "vorlix/params/write_back.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vorlix/params/settings_bridge.h"
#include "vorlix/params/tests/lock_holder.h"
#include "vorlix/params/tests/recording_context.h"

namespace vorlix {
namespace {

using framework::Param;
using test::Call;
using test::LockHolder;
using test::Recorded;
using test::RecordingContext;

class WriteBack : public ::testing::Test {
 protected:
  // One editor frame: before from the parameters, edit a copy, write it back.
  template <class Edit>
  void frame(bool pointer_down, Edit&& edit) {
    // before is rebuilt each frame from the parameters and persisted fields, so an array stored in
    // an earlier frame already appears in before.
    const ChainSettings before = settings_from_params(params, read_persisted_arrays(params));
    ChainSettings edited = before;
    edit(edited);
    write_back_edits(params, context, before, edited, pointer_down, gesture_open);
  }
  void idle_frame(bool pointer_down) {
    frame(pointer_down, [](ChainSettings&) {});
  }

  StripParams params;
  RecordingContext context;
  // Zero-initialised, so every continuous gesture starts closed; it persists across a test's
  // frames as it would across editor frames.
  GestureFlags gesture_open{};
};

TEST_F(WriteBack, DragKeepsOneGestureOpenUntilThePointerIsReleased) {
  // Ten frames set drive to 13.5, 15, ... 27 dB; each sends one value, and only the first opens a
  // gesture.
  for (int i = 1; i <= 10; ++i) {
    frame(true, [i](ChainSettings& s) { s.grisk.drive = 12.0f + 1.5f * static_cast<float>(i); });
  }
  for (int i = 0; i < 3; ++i) idle_frame(true);  // button held still on the knob

  // One begin plus ten values; the held idle frames add nothing, not even an end.
  ASSERT_EQ(context.calls.size(), 11u);
  EXPECT_EQ(context.calls[0].call, Call::Begin);
  for (int i = 1; i <= 10; ++i) {
    const Recorded& r = context.calls[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.call, Call::Value);
    EXPECT_EQ(r.param, &params.grisk.drive);
    // Drive spans 0..36 dB, so the normalised value is plain / 36, e.g. 27 / 36 = 0.75 in frame
    // 10.
    EXPECT_DOUBLE_EQ(r.normalized, (12.0 + 1.5 * i) / 36.0);
  }
  // Flag 8 is drive: after the gate and seven Helvane values it is the first Grisk continuous row.
  EXPECT_TRUE(gesture_open[8]);  // grisk drive

  // The first frame with the button up closes the gesture without sending a value.
  idle_frame(false);
  ASSERT_EQ(context.calls.size(), 12u);
  EXPECT_EQ(context.calls[11].call, Call::End);
  EXPECT_EQ(context.calls[11].param, &params.grisk.drive);
  EXPECT_FALSE(gesture_open[8]);
}

TEST_F(WriteBack, GestureLeftOpenByAClosedWindowEndsInTheFirstFrameWithoutAButton) {
  // Flag 0 is the gate, set by hand as if a previous window had closed mid-drag.
  gesture_open[0] = true;
  idle_frame(true);
  EXPECT_TRUE(context.calls.empty());
  idle_frame(false);
  ASSERT_EQ(context.calls.size(), 1u);
  EXPECT_EQ(context.calls[0].call, Call::End);
  EXPECT_EQ(context.calls[0].param, &params.gate);
}

TEST_F(WriteBack, ChangeWithThePointerUpIsACompleteGestureInOneFrame) {
  frame(false, [](ChainSettings& s) {
    s.tessik.threshold = -30.0f;  // changed on a panel; only the shared gate is sent
    s.gate = -30.0f;
    s.tessik.tone = 19.0f;  // the middle of its skewed range
  });
  // The Tessik threshold has no host parameter of its own, so the three edits give two full
  // gestures: gate and tone.
  ASSERT_EQ(context.calls.size(), 6u);
  const std::array<Call, 6> kinds{Call::Begin, Call::Value, Call::End,
                                  Call::Begin, Call::Value, Call::End};
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(context.calls[i].call, kinds[i]);
  EXPECT_EQ(context.calls[1].param, &params.gate);
  // Gate -30 in -60..-20 normalises to (-30 + 60) / 40 = 0.75.
  EXPECT_DOUBLE_EQ(context.calls[1].normalized, 0.75);
  EXPECT_EQ(context.calls[4].param, &params.tessik.tone);
  EXPECT_DOUBLE_EQ(context.calls[4].normalized, 0.5);
  // Both one-frame gestures closed themselves, so every flag is back to false.
  EXPECT_EQ(gesture_open, GestureFlags{});
}

TEST_F(WriteBack, DiscreteChangesAreCompleteGesturesInTheirFixedOrder) {
  struct Expected {
    const Param* param;
    double plain;
  };
  // Listed in the sender's fixed order; the edit lambda below assigns them in reverse, so the
  // match shows the order comes from write_back, not from the edit.
  const std::array<Expected, 17> expected{{
      {&params.bypass, 1},
      {&params.helvane.on, 0},
      {&params.grisk.on, 0},
      {&params.tessik.on, 0},
      {&params.helvane.snap, 0},
      {&params.tessik.snap, 0},
      {&params.grisk.auto_gain, 0},
      {&params.helvane.harmonics, 9},
      {&params.grisk.push_at, 16},
      {&params.tessik.steps, 7},
      {&params.source, 1},
      {&params.pitch.note, 72},
      {&params.pitch.scale, 3},
      {&params.pitch.bends, 1},
      {&params.order, 5},
      {&params.grisk.curve, 2},
      {&params.tessik.seed, 1},
  }};
  // Held pointer: a switch or a choice is never left half open.
  frame(true, [](ChainSettings& s) {
    s.tessik.seed = Seed::Free;
    s.grisk.curve = Curve::Fold;
    s.order = {Stage::Tessik, Stage::Grisk, Stage::Helvane};
    s.pitch = {true, Scale::RootOnly, 72};
    s.source = Source::Midi;
    s.tessik.steps = 7;
    s.grisk.push_at = 16;
    s.helvane.harmonics = 9;
    s.grisk.auto_gain = false;
    s.tessik.snap = false;
    s.helvane.snap = false;
    // off = true means the module's on switch is sent as 0.
    s.tessik.off = true;
    s.grisk.off = true;
    s.helvane.off = true;
    s.bypass = true;
  });
  // Each discrete change is a Begin, Value, End triple even with the pointer held.
  ASSERT_EQ(context.calls.size(), 3 * expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Param* p = expected[i].param;
    SCOPED_TRACE(p->name());
    const Recorded* r = &context.calls[3 * i];
    EXPECT_EQ(r[0].call, Call::Begin);
    EXPECT_EQ(r[1].call, Call::Value);
    EXPECT_EQ(r[2].call, Call::End);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r[k].param, p);
    // from_normalized of the sent value recovers the plain target, e.g. 72 for the note.
    EXPECT_EQ(p->from_normalized(r[1].normalized), expected[i].plain);
  }
}

TEST_F(WriteBack, ModuleSwapSendsOrderIndexOne) {
  // Swapping the first two stages of the default order gives row 1 of the order table.
  frame(false, [](ChainSettings& s) { s.order = {Stage::Grisk, Stage::Helvane, Stage::Tessik}; });
  ASSERT_EQ(context.calls.size(), 3u);
  EXPECT_EQ(context.calls[1].param, &params.order);
  EXPECT_EQ(params.order.from_normalized(context.calls[1].normalized), 1.0);
}

TEST_F(WriteBack, ArraysGoStraightIntoTheirFieldsWithoutAGesture) {
  // The pointer is held, yet the array is stored at once and nothing goes to the host.
  frame(true, [](ChainSettings& s) { s.tessik.grit_flags[3] = false; });
  Pattern expected;
  expected.grit[3] = false;
  EXPECT_EQ(params.fields.tessik_pattern.read(), expected);

  // The first frame's pattern edit is already in before, so only the gains differ and the pattern
  // field keeps grit step 3 off.
  frame(true, [](ChainSettings& s) {
    s.helvane.gains[2] = 5.0f;
    s.helvane.gains[3] = -8.0f;
  });
  HelvaneGains gains{};
  gains[2] = 5.0f;
  gains[3] = -8.0f;
  EXPECT_EQ(params.fields.helvane_gains.read(), gains);
  EXPECT_EQ(params.fields.tessik_pattern.read(), expected);

  // Tessik levels become the pattern's gains; pointer up makes no difference for arrays.
  frame(false, [](ChainSettings& s) { s.tessik.levels[0] = -20.0f; });
  expected.gains[0] = -20.0f;
  EXPECT_EQ(params.fields.tessik_pattern.read(), expected);
  EXPECT_TRUE(context.calls.empty());
}

TEST_F(WriteBack, UnchangedFrameMakesNoCallAndTakesNoLock) {
  // A reader on another thread holds both fields: a write would have to wait.
  LockHolder gains(params.fields.helvane_gains.lock(), LockHolder::Mode::Read);
  LockHolder pattern(params.fields.tessik_pattern.lock(), LockHolder::Mode::Read);
  const ChainSettings before = settings_from_params(params, PersistedArrays::defaults());
  // Identical before and edited, with the pointer up and then down: no array differs, so neither
  // field is written, and no flag is open, so no end is sent.
  write_back_edits(params, context, before, before, false, gesture_open);
  write_back_edits(params, context, before, before, true, gesture_open);
  gains.release();
  pattern.release();
  EXPECT_FALSE(gains.timed_out());
  EXPECT_FALSE(pattern.timed_out());
  EXPECT_TRUE(context.calls.empty());
}

TEST_F(WriteBack, ContinuousValuesAreComparedBitForBit) {
  ChainSettings before = settings_from_params(params, PersistedArrays::defaults());
  // NaN on both sides has the same bits, so it is no change although NaN != NaN.
  before.grisk.push = std::numeric_limits<float>::quiet_NaN();
  ChainSettings edited = before;
  write_back_edits(params, context, before, edited, false, gesture_open);
  EXPECT_TRUE(context.calls.empty());

  edited.helvane.tilt = -0.0f;  // equal as a number, not as bits
  write_back_edits(params, context, before, edited, false, gesture_open);
  // Sent as a one-frame gesture; -0 lies in the middle of -12..12, so it normalises to 0.5.
  ASSERT_EQ(context.calls.size(), 3u);
  EXPECT_EQ(context.calls[1].param, &params.helvane.tilt);
  EXPECT_DOUBLE_EQ(context.calls[1].normalized, 0.5);
}

}  // namespace
}  // namespace vorlix
