// The standalone Helvane engine: its latency, creation errors, settings
// refusal, note handling and real-time behaviour.
#include "helvane/core/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "common/dsp/errors.h"
#include "common/dsp/tests/alloc_count.h"

namespace vorlix {
namespace {

HelvaneEngine make_engine(float sample_rate, std::uint64_t channels = 2) {
  Result<HelvaneEngine> made = HelvaneEngine::create(sample_rate, channels);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(made).value();  // throws (and fails the test) without a value
}

void run_silence(HelvaneEngine& engine, std::uint64_t samples) {
  for (std::uint64_t i = 0; i < samples; ++i) (void)engine.process_sample({});
}

float hz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

TEST(HelvaneEngineLatency, TheViewReportsTheLookaheadAndTheAudioIsDelayedByIt) {
  HelvaneEngine engine = make_engine(48000.0f);
  EXPECT_EQ(engine.snapshot().latency, 3224u);
  HelvaneSettings off = HelvaneSettings::defaults();
  off.off = true;
  ASSERT_TRUE(engine.set_settings(off).ok());

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<Frame> in(8000);
  for (Frame& f : in) f = {dist(rng), dist(rng)};
  const std::uint32_t latency = engine.snapshot().latency;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Frame out = engine.process_sample(in[i]);
    const Frame expected = i >= latency ? in[i - latency] : Frame{};
    ASSERT_EQ(out, expected) << "sample " << i;
  }
}

TEST(HelvaneEngineCreate, RefusesBeforeBuildingAnyTracker) {
  struct Case {
    float sample_rate;
    std::uint64_t channels;
    std::string_view error;
  };
  const std::array<Case, 5> cases{{
      {7999.0f, 2, errors::unsupported_sample_rate.text},
      {std::numeric_limits<float>::quiet_NaN(), 1, errors::unsupported_sample_rate.text},
      {48000.0f, 3, errors::unsupported_channel_count.text},
      {48000.0f, 0, errors::unsupported_channel_count.text},
      // Would pass as 1 if the count were narrowed to 32 bits.
      {48000.0f, (std::uint64_t{1} << 32) + 1, errors::unsupported_channel_count.text},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sample_rate << " Hz, " << c.channels << " channels");
    const test::AllocationScope scope;
    const Result<HelvaneEngine> made = HelvaneEngine::create(c.sample_rate, c.channels);
    EXPECT_EQ(made.error(), c.error);
    EXPECT_EQ(scope.allocations(), 0u);
  }
}

TEST(HelvaneEngineSettings, ARefusedRecordChangesNeitherModuleNorTracker) {
  HelvaneEngine engine = make_engine(48000.0f);
  HelvaneSettings good = HelvaneSettings::defaults();
  good.threshold = -30.0f;
  good.pitch = {.bends = true, .scale = Scale::Major, .note = 40};
  good.source = Source::Midi;
  good.smooth = 0.0f;
  good.gains[2] = 6.0f;
  ASSERT_TRUE(engine.set_settings(good).ok());

  HelvaneSettings changed = HelvaneSettings::defaults();
  changed.threshold = -50.0f;
  changed.pitch = {.bends = false, .scale = Scale::Minor, .note = 50};
  changed.source = Source::Note;
  std::array<HelvaneSettings, 3> bad{changed, changed, changed};
  bad[0].mix = 150.0f;
  bad[1].tilt = std::numeric_limits<float>::quiet_NaN();
  bad[2].pitch.note = 80;
  for (const HelvaneSettings& record : bad) {
    const Status refused = engine.set_settings(record);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), record.validate().error());
    EXPECT_EQ(engine.module.settings, good);
    const dsp::Tracker& t = engine.tracker.tracker;
    EXPECT_EQ(t.threshold_db, -30.0f);
    EXPECT_EQ(t.note, 40);
    EXPECT_EQ(t.scale, Scale::Major);
    EXPECT_TRUE(t.follow_bends);
    EXPECT_EQ(t.source, Source::Midi);
    EXPECT_FALSE(t.legato_stamp);
  }
}

// With no glide the bands move to every new note at once, legato or not; with
// a glide a held-note change slides there.
TEST(HelvaneEngineNotes, WithoutAGlideEveryPitchChangeRedesignsTheBandsAtOnce) {
  HelvaneEngine engine = make_engine(48000.0f);
  HelvaneSettings s = HelvaneSettings::defaults();
  s.source = Source::Midi;
  s.smooth = 0.0f;
  s.gains[0] = 6.0f;
  ASSERT_TRUE(engine.set_settings(s).ok());
  EXPECT_FALSE(engine.tracker.tracker.legato_stamp);
  const std::uint64_t lookahead = engine.tracker.tracker.lookahead;

  engine.note_on(40);
  run_silence(engine, lookahead + 1);
  ASSERT_FLOAT_EQ(engine.module.f0, hz(40.0f));
  run_silence(engine, 100);

  // Changes 5 samples apart: at most one of them can meet a regular 16-sample
  // band update.
  const std::array<std::uint8_t, 4> notes{43, 45, 47, 48};
  for (std::uint8_t note : notes) {
    engine.note_on(note);
    run_silence(engine, 5);
  }
  run_silence(engine, lookahead + 1 - 5 * notes.size());
  for (std::uint8_t note : notes) {
    SCOPED_TRACE(testing::Message() << "note " << int{note});
    ASSERT_FLOAT_EQ(engine.module.target_f0, hz(note));
    EXPECT_EQ(engine.module.f0, engine.module.target_f0);
    EXPECT_EQ(engine.module.update_countdown, helvane_update_interval - 1);
    run_silence(engine, 5);
  }

  s.smooth = 10.0f;
  ASSERT_TRUE(engine.set_settings(s).ok());
  EXPECT_TRUE(engine.tracker.tracker.legato_stamp);
  engine.note_on(50);
  run_silence(engine, lookahead + 1);
  EXPECT_FLOAT_EQ(engine.module.target_f0, hz(50.0f));
  EXPECT_GT(engine.module.f0, hz(48.0f));
  EXPECT_LT(engine.module.f0, hz(50.0f));
}

TEST(HelvaneEngineInput, ANonFiniteSampleEntersAsSilence) {
  HelvaneEngine engine = make_engine(48000.0f);
  HelvaneSettings off = HelvaneSettings::defaults();
  off.off = true;
  ASSERT_TRUE(engine.set_settings(off).ok());
  const std::uint64_t latency = engine.snapshot().latency;
  for (std::uint64_t i = 0; i < latency + 20; ++i) {
    Frame in{0.25f, -0.25f};
    if (i == 3) in = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    const Frame out = engine.process_sample(in);
    ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right)) << i;
    if (i == latency + 3) {
      EXPECT_EQ(out, Frame{});
    }
    if (i == latency + 4) {
      EXPECT_EQ(out, (Frame{0.25f, -0.25f}));
    }
  }
}

TEST(HelvaneEngineRealTime, NothingAfterCreateAllocates) {
  for (std::uint64_t channels : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    HelvaneEngine engine = make_engine(44100.0f, channels);
    HelvaneSettings s = HelvaneSettings::defaults();
    s.gains.fill(3.0f);
    s.harmonics = 32;
    HelvaneSettings midi = s;
    midi.source = Source::Midi;
    HelvaneSettings bad = s;
    bad.width = -1.0f;

    const test::AllocationScope scope;
    for (const HelvaneSettings& record : {s, bad, midi}) {
      (void)engine.set_settings(record);
      engine.note_on(45);
      for (int i = 0; i < 8000; ++i) {
        const float x = 0.4f * std::sin(0.016f * static_cast<float>(i));
        if (i == 4000) engine.note_on(52);
        if (i == 6000) engine.note_off(52);
        (void)engine.process_sample({x, -x});
      }
      (void)engine.snapshot();
      engine.reset();
    }
    EXPECT_EQ(scope.allocations(), 0u);
  }
}

}  // namespace
}  // namespace vorlix
