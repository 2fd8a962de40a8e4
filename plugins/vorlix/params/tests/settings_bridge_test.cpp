#include "vorlix/params/settings_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "common/dsp/tests/alloc_count.h"
#include "vorlix/params/tests/lock_holder.h"

namespace vorlix {
namespace {

using framework::Param;
using test::LockHolder;

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

class SettingsBridge : public ::testing::Test {
 protected:
  SettingsBridge() {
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

// Every field comes from its own parameter: each is set to a value unlike
// any default and unlike its neighbours, so a crossed wire shows.
TEST_F(SettingsBridge, EachParameterReachesItsOwnField) {
  struct Case {
    std::string_view id;
    Param& param;
    float value;
    std::function<float(const ChainSettings&)> field;
  };
  auto& h = params.helvane;
  auto& g = params.grisk;
  auto& t = params.tessik;
  const std::array<Case, 29> cases{{
      {"helvane_tilt", h.tilt, -3.5f, [](auto& s) { return s.helvane.tilt; }},
      {"helvane_odd-even", h.odd_even, 2.25f, [](auto& s) { return s.helvane.odd_even; }},
      {"helvane_between", h.between, -7.0f, [](auto& s) { return s.helvane.between; }},
      {"helvane_width", h.width, 33.0f, [](auto& s) { return s.helvane.width; }},
      {"helvane_smooth", h.smooth, 41.0f, [](auto& s) { return s.helvane.smooth; }},
      {"helvane_mix", h.mix, 62.0f, [](auto& s) { return s.helvane.mix; }},
      {"helvane_output", h.output, -1.5f, [](auto& s) { return s.helvane.output; }},
      {"helvane_harmonics", h.harmonics, 17.0f,
       [](auto& s) { return static_cast<float>(s.helvane.harmonics); }},
      {"grisk_drive", g.drive, 27.0f, [](auto& s) { return s.grisk.drive; }},
      {"grisk_bias", g.bias, 14.0f, [](auto& s) { return s.grisk.bias; }},
      {"grisk_normalize", g.normalize, 55.0f, [](auto& s) { return s.grisk.normalize; }},
      {"grisk_floor", g.floor, 1.75f, [](auto& s) { return s.grisk.floor; }},
      {"grisk_push", g.push, 8.5f, [](auto& s) { return s.grisk.push; }},
      {"grisk_bright", g.bright, 48.0f, [](auto& s) { return s.grisk.bright; }},
      {"grisk_mix", g.mix, 71.0f, [](auto& s) { return s.grisk.mix; }},
      {"grisk_output", g.output, -9.5f, [](auto& s) { return s.grisk.output; }},
      {"grisk_push-at", g.push_at, 11.0f,
       [](auto& s) { return static_cast<float>(s.grisk.push_at); }},
      {"tessik_steps", t.steps, 13.0f, [](auto& s) { return static_cast<float>(s.tessik.steps); }},
      {"tessik_edge", t.edge, 44.0f, [](auto& s) { return s.tessik.edge; }},
      {"tessik_level-jitter", t.level_jitter, 5.5f, [](auto& s) { return s.tessik.level_jitter; }},
      {"tessik_time-jitter", t.time_jitter, 9.0f, [](auto& s) { return s.tessik.time_jitter; }},
      {"tessik_grit", t.grit, -31.0f, [](auto& s) { return s.tessik.grit; }},
      {"tessik_tone", t.tone, 37.0f, [](auto& s) { return s.tessik.tone; }},
      {"tessik_position", t.position, 66.0f, [](auto& s) { return s.tessik.position; }},
      {"tessik_length", t.length, 29.0f, [](auto& s) { return s.tessik.length; }},
      {"tessik_mix", t.mix, 23.0f, [](auto& s) { return s.tessik.mix; }},
      {"tessik_output", t.output, 6.5f, [](auto& s) { return s.tessik.output; }},
      {"note", params.pitch.note, 47.0f, [](auto& s) { return static_cast<float>(s.pitch.note); }},
      {"gate", params.gate, -25.0f, [](auto& s) { return s.gate; }},
  }};
  for (const Case& c : cases) ASSERT_TRUE(c.param.set_value(c.value)) << c.id;
  ASSERT_TRUE(params.source.set_value(2));
  ASSERT_TRUE(params.pitch.scale.set_value(1));
  ASSERT_TRUE(params.pitch.bends.set_value(1));
  ASSERT_TRUE(params.grisk.curve.set_value(3));
  ASSERT_TRUE(params.tessik.seed.set_value(1));
  ASSERT_TRUE(params.order.set_value(4));
  for (Param* p : {&h.on, &g.auto_gain, &t.snap}) ASSERT_TRUE(p->set_value(0));
  ASSERT_TRUE(params.bypass.set_value(1));

  const ChainSettings s = settings_from_params(params, fallback);
  for (const Case& c : cases) EXPECT_EQ(c.field(s), c.value) << c.id;

  const Pitch pitch{true, Scale::Minor, 47};
  EXPECT_EQ(s.pitch, pitch);
  EXPECT_EQ(s.source, Source::Note);
  EXPECT_EQ(s.order, (std::array{Stage::Tessik, Stage::Helvane, Stage::Grisk}));
  EXPECT_TRUE(s.bypass);
  EXPECT_EQ(s.grisk.curve, Curve::Tube);
  EXPECT_EQ(s.tessik.seed, Seed::Free);
  EXPECT_TRUE(s.helvane.off);
  EXPECT_FALSE(s.grisk.off);
  EXPECT_FALSE(s.tessik.off);
  EXPECT_TRUE(s.helvane.snap);
  EXPECT_FALSE(s.tessik.snap);
  EXPECT_FALSE(s.grisk.auto_gain);
  // Every module carries the shared gate, source and pitch.
  for (const float threshold : {s.helvane.threshold, s.grisk.threshold, s.tessik.threshold}) {
    EXPECT_EQ(threshold, -25.0f);
  }
  for (const Source source : {s.helvane.source, s.grisk.source, s.tessik.source}) {
    EXPECT_EQ(source, Source::Note);
  }
  for (const Pitch& p : {s.helvane.pitch, s.grisk.pitch, s.tessik.pitch}) EXPECT_EQ(p, pitch);
  EXPECT_TRUE(s.validate().ok());
}

TEST_F(SettingsBridge, EnumeratedIndexesMapToTheirMembers) {
  for (std::uint32_t i = 0; i < chain_order_count; ++i) {
    ASSERT_TRUE(params.order.set_value(i));
    EXPECT_EQ(settings_from_params(params, fallback).order, chain_order_stages[i]) << i;
  }
  // Past the list (not reachable through the parameter) reads the first row.
  EXPECT_EQ(order_stages(6), default_order);

  const std::array<Source, 3> sources{Source::Audio, Source::Midi, Source::Note};
  const std::array<Curve, 4> curves{Curve::Soft, Curve::Hard, Curve::Fold, Curve::Tube};
  const std::array<Scale, 4> scales{Scale::Off, Scale::Minor, Scale::Major, Scale::RootOnly};
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i < 3) {
      ASSERT_TRUE(params.source.set_value(i));
    }
    ASSERT_TRUE(params.grisk.curve.set_value(i));
    ASSERT_TRUE(params.pitch.scale.set_value(i));
    const ChainSettings s = settings_from_params(params, fallback);
    if (i < 3) {
      EXPECT_EQ(s.source, sources[i]);
    }
    EXPECT_EQ(s.grisk.curve, curves[i]);
    EXPECT_EQ(s.pitch.scale, scales[i]);
  }
}

TEST_F(SettingsBridge, NoteIsHeldWithin12To72) {
  for (const auto& [set, expected] : {std::pair{80.0f, 72}, {5.0f, 12}, {72.0f, 72}}) {
    params.pitch.note.set_value(set);
    EXPECT_EQ(settings_from_params(params, fallback).pitch.note, expected) << set;
  }
}

TEST_F(SettingsBridge, SmallGriskFloorAndBrightAreOffAndTheRecordStaysValid) {
  struct Case {
    float floor, bright, floor_out, bright_out;
  };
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
    test::AllocationScope scope;
    (void)settings_from_params(params, fallback);
    (void)refresh_settings(params, last_read);
    EXPECT_EQ(scope.allocations(), 0u);
  }
  LockHolder editor(params.fields.helvane_gains.lock(), LockHolder::Mode::Write);
  test::AllocationScope scope;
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
  const ChainSettings first = refresh_settings(params, last_read);
  EXPECT_EQ(last_read.gains, first.helvane.gains);
  EXPECT_EQ(last_read.gains[0], 12.0f);
  EXPECT_EQ(last_read.gains[1], 0.0f);
  EXPECT_EQ(last_read.pattern.gains, first.tessik.levels);
  EXPECT_EQ(last_read.pattern.grit, pattern.grit);

  LockHolder gains_lock(params.fields.helvane_gains.lock(), LockHolder::Mode::Write);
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
  const ChainSettings editor = settings_from_params(params, read_persisted_arrays(params));
  EXPECT_EQ(editor, audio);
}

TEST_F(SettingsBridge, BlockingReadOfABrokenFieldGivesItsDefault) {
  EXPECT_THROW(params.fields.tessik_pattern.update([](Pattern&) { throw 1; }), int);
  const PersistedArrays arrays = read_persisted_arrays(params);
  EXPECT_EQ(arrays.pattern, Pattern::defaults());
  EXPECT_EQ(arrays.gains, stored_gains);
}

}  // namespace
}  // namespace vorlix
